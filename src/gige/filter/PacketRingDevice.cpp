#include "gige/filter/FilterDevice.h"

// The packet-ring engine is not built yet: every stream uses the collector.
tTcStatus TcOpenPacketRingDevice(std::unique_ptr<pTcFilterDevice>&)
{
    return tTcStatus::NotFound;
}
