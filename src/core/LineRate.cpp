#include "core/LineRate.h"

#include <cstdio>
#include <string>

uint32_t TcLinkSpeedMbits(const char* interfaceName)
{
    // An interface name never holds a '/', so the path stays in its folder.
    if (!interfaceName || *interfaceName == 0 ||
        std::string(interfaceName).find('/') != std::string::npos)
        return kTcAssumedLinkMbits;
    std::string path = std::string("/sys/class/net/") + interfaceName + "/speed";
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return kTcAssumedLinkMbits;
    long speed = 0;
    // A link that is down reads as an error or -1.
    if (fscanf(file, "%ld", &speed) != 1 || speed <= 0 || speed > 1000000)
        speed = kTcAssumedLinkMbits;
    fclose(file);
    return static_cast<uint32_t>(speed);
}

uint64_t TcLineBytes(uint32_t megabits, std::chrono::milliseconds span)
{
    // Mbit/s is bits per microsecond: bytes = Mbit/s * 1000 * ms / 8.
    return uint64_t{megabits} * 1000u * static_cast<uint64_t>(span.count()) / 8u;
}
