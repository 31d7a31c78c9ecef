// Reads the shared library's dynamic symbol table and checks it against the
// ordinal table of the public header: the same 48 names, nothing more, the
// aliases on one entry point each.
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <set>
#include <string>

#include "tessra.h"

namespace {

std::string libraryPath;

// Returns an empty set when nm cannot be started, which then fails the comparison with the table
// instead of passing unnoticed.
std::set<std::string> DefinedDynamicSymbols()
{
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + libraryPath + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // The name is what follows the last space. In "00001139 T TcVersion" that space is at 10
        // and the last character of the name at 19, so 19 - 10 gives its nine characters, without
        // the line end.
        auto last = text.find_last_of(' ');
        if (last != std::string::npos)
            names.insert(text.substr(last + 1, text.find_last_not_of("\r\n") - last));
    }
    pclose(pipe);
    return names;
}

std::map<std::string, int> Table()
{
    std::map<std::string, int> table;
#define TC_ADD(name, ordinal) table[#name] = ordinal;
    TC_EXPORT_TABLE(TC_ADD)
#undef TC_ADD
    return table;
}

} // namespace

TEST(ExportList, SymbolsAreExactlyTheOrdinalTable)
{
    std::set<std::string> expected;
    std::set<int> ordinals;
    for (const auto& [name, ordinal] : Table()) {
        expected.insert(name);
        ordinals.insert(ordinal);
    }
    // A name listed twice in the table collapses into one map entry, so the size would fall short
    // of TC_EXPORT_COUNT.
    EXPECT_EQ(expected.size(), static_cast<size_t>(TC_EXPORT_COUNT));
    EXPECT_EQ(ordinals.size(), expected.size()) << "ordinals must be unique";
    EXPECT_EQ(DefinedDynamicSymbols(), expected);
}

TEST(ExportList, AliasPairsShareOneEntryPoint)
{
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(dlsym(library, "TcAttrStringGet"), dlsym(library, "TcAttrEnumGet"));
    EXPECT_EQ(dlsym(library, "TcAttrStringSet"), dlsym(library, "TcAttrEnumSet"));
    // dlsym gives null for a missing name and two nulls compare equal; this line fails if all four
    // are missing.
    EXPECT_NE(dlsym(library, "TcAttrStringGet"), dlsym(library, "TcAttrStringSet"));
    dlclose(library);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own options out of argc, so what remains is the program
    // name and the path.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-libtessra.so\n", argv[0]);
        return 2;
    }
    libraryPath = argv[1];
    return RUN_ALL_TESTS();
}
