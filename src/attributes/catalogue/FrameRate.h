// "FrameRate": frames per second over the camera's frame period register,
// which counts microseconds. Never cached: every get reads the camera.
#pragma once

#include "attributes/gige/GenericFloat.h"

class cTcGigEAttrFixedRateValue : public pTcGigEAttrGenericFloat {
public:
    explicit cTcGigEAttrFixedRateValue(pTcRegInterface& registers);

    // The rates of the shortest and longest period the camera accepts; they
    // move with the image geometry, so dependencies reload them.
    tTcStatus ReloadLimits() override;
    void OnDependencyChanged(uint32_t, pTcAttribute&) override { ReloadLimits().Ignore(); }

    tTcStatus SetFloat(float rate) override;
    // A period outside the limits (the geometry changed under it) is pulled
    // to the nearer limit, in the camera too.
    tTcStatus GetFloat(float& rate) override;

    // The period register value of a rate, rounded to the nearest
    // microsecond; 0 for 0.
    static uint32_t PeriodOf(float rate);
    // 0 for a period of 0.
    static float RateOf(uint32_t periodUs);
};
