// Helpers of the catalogue group tests: a group built into a map of its own
// over a register space in memory, and the attribute set as one line per
// attribute, so a table of expectations reads like the Part's tables.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FakeRegisters.h"
#include "attributes/AttributeMap.h"
#include "attributes/Catalogue.h"
#include "attributes/FeatureMap.h"
#include "attributes/catalogue/Building.h"

namespace tctest {

// One attribute as the exports describe it.
struct sAttributeRow {
    const char* name;
    uint32_t type;
    uint32_t flags;
    const char* category;
    const char* impact; // null: none
};

inline std::string Describe(const char* name, uint32_t type, uint32_t flags, const char* category,
                            const char* impact)
{
    return std::string(name) + " type " + std::to_string(type) + " flags " + std::to_string(flags) +
           " " + category + " impact " + (impact ? impact : "(none)");
}

// The rows in map order (ascending names).
inline std::vector<std::string> DescribeAll(const cTcAttributeMap& map)
{
    std::vector<std::string> lines;
    sTcAttributeCursor cursor;
    for (tTcStatus more = map.First(cursor); more.Ok(); more = map.Next(cursor))
        lines.push_back(Describe(cursor.name, cursor.attribute->Type(), cursor.attribute->Flags(),
                                 cursor.attribute->Category(), cursor.attribute->Impact()));
    return lines;
}

// The expected rows, put in map order.
inline std::vector<std::string> DescribeAll(std::vector<sAttributeRow> rows)
{
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const sAttributeRow& row : rows)
        keyed.emplace_back(row.name,
                           Describe(row.name, row.type, row.flags, row.category, row.impact));
    std::sort(keyed.begin(), keyed.end());
    for (auto& [name, line] : keyed)
        lines.push_back(line);
    return lines;
}

using tGroupFrom = tTcStatus (*)(const sTcCatalogueTarget&, const sTcSessionFacts&);

// A group built alone into its own maps.
struct BuiltGroup {
    cTcAttributeMap attributes{true};
    cTcFeatureMap features;
    tTcStatus result;

    BuiltGroup(FakeRegisters& regs, tGroupFrom build, sTcSessionFacts facts = {})
    {
        result = build({attributes, features, regs}, facts);
    }
    pTcAttribute& operator[](const char* name) { return *attributes.Find(name); }
};

} // namespace tctest
