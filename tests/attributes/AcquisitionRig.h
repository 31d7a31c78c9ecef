// A camera's acquisition registers in memory and the maps a build fills,
// with the attribute set it built as rows that can be compared to a table.
#pragma once

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

#include "FakeRegisters.h"
#include "attributes/AttributeMap.h"
#include "attributes/Catalogue.h"
#include "attributes/FeatureMap.h"
#include "attributes/catalogue/AcquisitionGroup.h"
#include "attributes/catalogue/TriggerFeatures.h"

namespace tctest {

struct AttributeRow {
    uint32_t type;
    uint32_t flags;
    std::string category;
    std::string impact; // empty: none
    bool operator==(const AttributeRow& other) const
    {
        return type == other.type && flags == other.flags && category == other.category &&
               impact == other.impact;
    }
};
inline std::ostream& operator<<(std::ostream& out, const AttributeRow& row)
{
    return out << "{type " << row.type << ", flags " << row.flags << ", " << row.category << ", "
               << (row.impact.empty() ? "no impact" : row.impact) << "}";
}
using tAttributeSet = std::map<std::string, AttributeRow>;

// Registers of the acquisition block and every trigger block, as a camera
// offering everything would hold them.
struct AcquisitionRig {
    static constexpr uint32_t kBlocks[] = {0x13400, 0x134C0, 0x13500, 0x13580};

    AcquisitionRig()
    {
        regs.regs[0x13000] = 0;    // trigger features, none offered
        regs.regs[0x130F0] = 0x7;  // start, stop, abort
        regs.regs[0x13100] = 0x1E; // continuous, single, multi-frame, recorder
        regs.regs[0x13104] = 1;
        regs.regs[0x13130] = 100;      // 10000 frames per second at most
        regs.regs[0x13134] = 10000000; // 0.1 at least
        regs.regs[0x13138] = 40000;
        regs.regs[0x13120] = 0x7F;
        regs.regs[0x13144] = 1000;
        regs.regs[0x13164] = 5000;
        for (uint32_t block : kBlocks) {
            regs.regs[block] = 0x3; // event and delay
            regs.regs[block + 0x08] = 0x7F;
            regs.regs[block + 0x10] = 0;
            regs.regs[block + 0x14] = 0x1F;
        }
    }

    // The acquisition group and the trigger features, as the catalogue
    // builds them.
    tTcStatus Build()
    {
        tTcStatus acquisition = TcBuildAcquisitionGroup(target);
        return acquisition.Failed() ? acquisition : TcBuildTriggerFeatures(target);
    }

    tAttributeSet Built() const
    {
        tAttributeSet set;
        attributes.ForEach([&](pTcAttribute& attribute) {
            set[attribute.Name()] = {attribute.Type(), attribute.Flags(), attribute.Category(),
                                     attribute.Impact() ? attribute.Impact() : ""};
        });
        return set;
    }

    pTcAttribute& At(const char* name)
    {
        pTcAttribute* found = attributes.Find(name);
        if (!found)
            throw std::runtime_error(std::string("not built: ") + name);
        return *found;
    }

    FakeRegisters regs;
    cTcAttributeMap attributes{true};
    cTcFeatureMap features;
    sTcCatalogueTarget target{attributes, features, regs};
};

} // namespace tctest
