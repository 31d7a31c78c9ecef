// The kinds of the image-control features: values bounded by limits the
// camera states, settings with fixed ranges, and modes the camera offers
// through an inquiry register.
#pragma once

#include <cstddef>

#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"
#include "attributes/gige/Inquiry.h"

inline constexpr uint32_t TcRegControlsInquiry = 0x14000;
inline constexpr uint32_t TcRegControlsInvalid = 0x14010;

enum class eTcCaching { Off, On };

// A value between the minimum and maximum held in two camera registers,
// read at construction (a failing read is the attribute's status) and
// again by ReloadLimits.
class cTcGigEAttrControlValue : public pTcGigEAttrGenericUint {
public:
    struct Limits {
        uint32_t minimumRegister;
        uint32_t maximumRegister;
    };

    cTcGigEAttrControlValue(const sTcGigEPlace& place, Limits limits, eTcCaching caching);

    tTcStatus ReloadLimits() override;

private:
    Limits limits;
};

inline constexpr cTcGigEAttrControlValue::Limits TcExposureLimits{0x14108, 0x1410C};

// The exposure time: a frame rate or exposure change moves its limits, so
// it reads them again and forgets its value.
class cTcGigEAttrExposureValue : public cTcGigEAttrControlValue {
public:
    explicit cTcGigEAttrExposureValue(pTcRegInterface& registers);

    void OnDependencyChanged(uint32_t tag, pTcAttribute& changed) override;
};

// A setting with a fixed range.
class cTcGigEAttrControlParam : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrControlParam(const sTcGigEPlace& place, uint32_t min, uint32_t max,
                            eTcCaching caching);
};

// An enumeration of the entries the inquiry register offers; one that
// offers none of them fails the build. Uncached unless asked.
class cTcGigEAttrControlMode : public pTcGigEAttrGenericEnum {
public:
    cTcGigEAttrControlMode(const sTcGigEPlace& place, uint32_t inquiry,
                           const sTcInquiryEntry* table, size_t count,
                           eTcCaching caching = eTcCaching::Off);
    template <size_t N>
    cTcGigEAttrControlMode(const sTcGigEPlace& place, uint32_t inquiry,
                           const sTcInquiryEntry (&table)[N], eTcCaching caching = eTcCaching::Off)
        : cTcGigEAttrControlMode(place, inquiry, table, N, caching)
    {
    }

    bool Offers(const char* entry) const;
};
