/*
 * Builds JSON as text, call by call, without a tree. Keys and values go through BeforeValue, which
 * writes the comma and line break they need; filled_ has one entry per open container, and
 * afterKey_ marks a name still waiting for its value. Nesting is not checked: the caller pairs
 * each Begin with its End and gives each object member a Key first.
 */
#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t Utf8Length(std::string_view text, size_t at)
{
    // Plain char may be signed; 0xE2 would then be negative and miss the ranges below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // its second byte is read. E2 82 AC passes; E0 80 80 fails because 80 is below A0.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

void AppendEscaped(std::string& out, unsigned char c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
        return;
    }
    out += static_cast<char>(c);
}

} // namespace

std::string JsonQuoted(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            AppendEscaped(out, c);
            ++i;
        } else if (size_t length = Utf8Length(text, i); length != 0) {
            out.append(text, i, length);
            i += length;
        } else {
            // Just one byte is skipped, so reading resumes at the next: a text ending in a cut-off
            // E2 82 gets two replacement characters.
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

void JsonWriter::NewLine()
{
    if (layout_ != Layout::Pretty)
        return;
    text_ += '\n';
    text_.append(2 * filled_.size(), ' ');
}

// Behind a key the separator is already written, so just the flag is cleared. Otherwise a
// container's first element gets a line break and later ones a comma before it; a top-level value
// gets neither.
void JsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (filled_.empty())
        return;
    if (filled_.back())
        text_ += ',';
    filled_.back() = true;
    NewLine();
}

void JsonWriter::Open(char bracket)
{
    // Must come before the push: the new container is an element of its parent, not of itself.
    BeforeValue();
    text_ += bracket;
    filled_.push_back(false);
}

void JsonWriter::Close(char bracket)
{
    const bool filled = !filled_.empty() && filled_.back();
    // Popped before NewLine, so the closing bracket is indented like the line that opened it. An
    // empty container closes on the same line, as {}.
    if (!filled_.empty())
        filled_.pop_back();
    if (filled)
        NewLine();
    text_ += bracket;
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    BeforeValue();
    text_ += JsonQuoted(name);
    text_ += layout_ == Layout::Pretty ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    text_ += JsonQuoted(text);
    return *this;
}

JsonWriter& JsonWriter::Number(uint64_t value)
{
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value)
{
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

template <class Real>
JsonWriter& JsonWriter::Shortest(Real value)
{
    // Tested before BeforeValue, because Null calls that itself and a second call would add a
    // stray comma.
    if (!std::isfinite(value))
        return Null();
    BeforeValue();
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    return Shortest(value);
}

// Stays a float down to to_chars: widened to double, 0.1f would print as 0.10000000149011612
// instead of 0.1.
JsonWriter& JsonWriter::Float32(float value)
{
    return Shortest(value);
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    text_ += "null";
    return *this;
}

void JsonWriter::Print() const
{
    std::fwrite(text_.data(), 1, text_.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace cli
