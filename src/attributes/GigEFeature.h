// A feature of a GigE camera: its attributes and its own reactions reach
// the camera's registers.
#pragma once

#include "attributes/Feature.h"
#include "attributes/RegInterface.h"

class pTcGigEFeature : public pTcFeature {
public:
    pTcRegInterface& Registers() const { return registers; }

protected:
    explicit pTcGigEFeature(pTcRegInterface& cameraRegisters) : registers(cameraRegisters) {}

private:
    pTcRegInterface& registers;
};
