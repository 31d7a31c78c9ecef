// Acknowledgements from a device: the header, then every payload parser the
// controller and the discoverer apply to what the header announces.
#include <cstddef>
#include <cstdint>

#include "gige/control/GvcpFormat.h"

using namespace gvcp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kBufferSize)
        return 0; // receive buffers are 548 bytes
    auto datagramSize = static_cast<uint32_t>(size);
    AckHeader header;
    if (!ParseAckHeader(data, datagramSize, header))
        return 0;
    const uint8_t* payload = data + kHeaderSize;
    uint32_t length = header.length;

    uint32_t values[kMaxReadRegisters];
    ParseReadRegisters(payload, length, values, kMaxReadRegisters);
    ParseWriteRegisters(payload, length, header.ackId % 68);
    uint32_t address = 0;
    const uint8_t* memory = nullptr;
    uint32_t memoryLength = 0;
    if (ParseReadMemory(payload, length, address, memory, memoryLength) && memoryLength > 0) {
        volatile uint8_t last = memory[memoryLength - 1];
        (void)last;
    }
    DiscoveryInfo info;
    ParseDiscovery(payload, length, info);
    CheckMakerAnswer(payload, length, Mac{0x0254, 0x43000001}, header.ackId % 64, header.answer);
    IpBlock block;
    ParseIpBlock(payload, length, block);
    StatusToInternal(header.status).Ignore(); // any code maps; nothing to check
    return 0;
}
