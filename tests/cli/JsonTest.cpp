// The JSON writer: strings are escaped so any camera text stays one valid
// JSON string, containers nest with their commas, numbers keep their value.
#include "Json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace cli {
namespace {

// Expected texts are mostly raw strings, so R"("\b")" stands for a backslash and a letter rather
// than the control byte itself.
TEST(Json, StringsEscapeWhatJsonForbids)
{
    struct Case {
        const char* what;
        std::string text;
        const char* quoted;
    };
    const Case cases[] = {
        {"plain", "Mono8", R"("Mono8")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other control characters", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"a NUL inside", std::string("a\0b", 3), R"("a\u0000b")"},
        {"UTF-8 kept", "Kamera \xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\xB7",
         "\"Kamera \xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\xB7\""},
        {"a stray continuation byte", "a\x80z", R"("a\ufffdz")"},
        {"a cut sequence at the end", "ab\xE2\x82", R"("ab\ufffd\ufffd")"},
        {"an overlong form", "\xC0\xAF", R"("\ufffd\ufffd")"},
        {"a surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"Latin-1 bytes", "caf\xE9", R"("caf\ufffd")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonQuoted(c.text), c.quoted) << c.what;
}

TEST(Json, CompactContainersNestWithCommas)
{
    JsonWriter json(JsonWriter::Layout::Compact);
    // A comma goes only between siblings: none after an opening bracket, none between a key and
    // its value, one between 1360 and 1024. Empty containers close at once.
    json.BeginObject()
        .Key("name")
        .String("cam \"one\"")
        .Key("size")
        .BeginArray()
        .Number(uint32_t{1360})
        .Number(uint64_t{1024})
        .EndArray()
        .Key("empty")
        .BeginObject()
        .EndObject()
        .Key("none")
        .BeginArray()
        .EndArray()
        .Key("ok")
        .Bool(true)
        .Key("lost")
        .Null()
        .EndObject();
    EXPECT_EQ(
        json.Text(),
        R"({"name":"cam \"one\"","size":[1360,1024],"empty":{},"none":[],"ok":true,"lost":null})");
}

TEST(Json, PrettyLayoutIndentsEachMember)
{
    JsonWriter json;
    // The chain may be broken off and resumed, because the open containers are remembered in the
    // writer. Each depth adds two spaces, so false, two levels down, gets four.
    json.BeginObject().Key("a").Number(int64_t{-1}).Key("b").BeginArray().Bool(false).EndArray();
    json.EndObject();
    EXPECT_EQ(json.Text(), "{\n  \"a\": -1,\n  \"b\": [\n    false\n  ]\n}");
}

TEST(Json, NumbersReadBackAsTheSameValue)
{
    JsonWriter json(JsonWriter::Layout::Compact);
    // Float32 has to print the shortest text for a float: widened to double, 0.1f would read
    // 0.10000000149011612. The largest uint64_t must not pass through a double either, which would
    // round it up to 18446744073709551616. JSON has no NaN or infinity, so both become null.
    json.BeginArray()
        .Float32(0.1f)
        .Float32(1e-7f)
        .Number(2.5)
        .Number(std::numeric_limits<uint64_t>::max())
        .Number(std::nan(""))
        .Float32(std::numeric_limits<float>::infinity())
        .EndArray();
    EXPECT_EQ(json.Text(), "[0.1,1e-07,2.5,18446744073709551615,null,null]");
}

} // namespace
} // namespace cli
