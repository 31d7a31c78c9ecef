/*
 * Picks the device behind TcOpenFilterDevice: the installed opener if there is one, else the
 * packet-ring engine; the choice is one atomic pointer.
 */
#include "gige/filter/FilterDevice.h"

#include <atomic>

namespace {

std::atomic<tTcFilterDeviceOpener> installed{nullptr};

} // namespace

tTcStatus TcOpenFilterDevice(std::unique_ptr<pTcFilterDevice>& device)
{
    if (tTcFilterDeviceOpener opener = installed.load())
        return opener(device);
    return TcOpenPacketRingDevice(device);
}

void TcInstallFilterDevice(tTcFilterDeviceOpener opener)
{
    installed.store(opener);
}
