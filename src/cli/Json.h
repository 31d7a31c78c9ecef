// A small JSON writer for the commands' --json output: objects, arrays,
// strings, numbers, booleans and null, written in order into one text.
// Texts from cameras may hold any bytes: control characters are escaped and
// bytes that are not UTF-8 become U+FFFD, so the output always parses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class JsonWriter {
public:
    // Pretty output spreads containers over indented lines; compact output
    // is one line (JSON Lines).
    enum class Layout { Pretty, Compact };
    explicit JsonWriter(Layout layout = Layout::Pretty) : layout_(layout) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The member name of the value that follows (inside an object).
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(uint64_t value);
    JsonWriter& Number(int64_t value);
    JsonWriter& Number(uint32_t value) { return Number(uint64_t{value}); }
    // Shortest text that reads back as the same value; null when not finite.
    JsonWriter& Number(double value);
    // A float attribute: the shortest text that reads back as the same float.
    JsonWriter& Float32(float value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return text_; }
    // Writes the text and a newline to standard output, flushed.
    void Print() const;

private:
    void BeforeValue();
    // The shortest digits that read back as the same value; null when not finite.
    template <class Real>
    JsonWriter& Shortest(Real value);
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();

    Layout layout_;
    std::string text_;
    // Per open container: whether it holds an element yet.
    std::vector<bool> filled_;
    bool afterKey_ = false;
};

// The text as a JSON string, quotes included.
std::string JsonQuoted(std::string_view text);

} // namespace cli
