// The image region: "Width", "Height", "RegionX", "RegionY".
// Their limits come from the camera's maximum registers (0x12110 across,
// 0x12114 down), which change with binning and pixel format: they are read
// again when a dependency tells, and lazily on the first get after an
// invalidation. A get that finds the camera holding a value outside the
// limits pulls it to the nearer limit and writes that back. Never cached.
#pragma once

#include "attributes/gige/GenericUint.h"

class cTcGigEAttrRegion : public pTcGigEAttrGenericUint {
public:
    struct sShape {
        uint32_t address;
        uint32_t maximumRegister;
        const char* impact;
        // A size runs from 1 to the maximum; an offset from 0 to the
        // maximum minus 1.
        bool isOffset;
        // Whether a failing limit read at construction fails the attribute.
        bool limitsMustRead;
    };

    cTcGigEAttrRegion(pTcRegInterface& registers, const sShape& shape);

    tTcStatus ReloadLimits() override;
    void Invalidate() override;
    tTcStatus GetUint(uint32_t& value) override;
    void OnDependencyChanged(uint32_t tag, pTcAttribute& changed) override;

protected:
    tTcStatus TakeOutsider(uint32_t read, uint32_t& value) override;

private:
    // Marks the limits stale when the read fails.
    tTcStatus ReadLimits();

    sShape shape;
    // Set by an invalidation, and while the limits could not be read.
    bool limitsStale = false;
};

// "Width" (0x12124): 1 to the value of 0x12110.
class cTcGigEAttrRegionWidth : public cTcGigEAttrRegion {
public:
    explicit cTcGigEAttrRegionWidth(pTcRegInterface& registers);
};

// "Height" (0x12128): 1 to the value of 0x12114.
class cTcGigEAttrRegionHeight : public cTcGigEAttrRegion {
public:
    explicit cTcGigEAttrRegionHeight(pTcRegInterface& registers);
};

// "RegionX" (0x1212C): 0 to the value of 0x12110 minus 1; builds even when
// that cannot be read.
class cTcGigEAttrRegionX : public cTcGigEAttrRegion {
public:
    explicit cTcGigEAttrRegionX(pTcRegInterface& registers);
};

// "RegionY" (0x12130): 0 to the value of 0x12114 minus 1.
class cTcGigEAttrRegionY : public cTcGigEAttrRegion {
public:
    explicit cTcGigEAttrRegionY(pTcRegInterface& registers);
};
