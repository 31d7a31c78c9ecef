// One block of the packet ring as the walk sees it: block descriptor, frame
// headers and frames of any content (the kernel writes them, but the walk
// trusts no offset it has not checked). The input is the block itself, in a
// buffer of exact size, so that a read past the block is seen; the stream's
// datagrams found must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <linux/if_packet.h>
#include <memory>

#include "gige/filter/PacketRingFrame.h"

namespace {

// A small ring block; the walk treats every size alike.
constexpr size_t kLargestBlock = 64 * 1024;

struct Bounds : pTcRingReader {
    const uint8_t* first;
    const uint8_t* end;
    void Datagram(const uint8_t* payload, uint32_t length) override
    {
        if (payload < first || payload + length > end)
            abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kLargestBlock)
        return 0;
    // Aligned as the kernel's mapping is.
    void* raw = nullptr;
    if (posix_memalign(&raw, TPACKET_ALIGNMENT, size == 0 ? 1 : size) != 0)
        return 0;
    std::unique_ptr<uint8_t, decltype(&free)> block(static_cast<uint8_t*>(raw), &free);
    if (size != 0)
        memcpy(block.get(), data, size);
    // The match every frame built for the stream would need: taken from the
    // data, so that some frames reach the reader.
    sTcRingMatch match;
    if (size >= 8) {
        match.cameraAddress = uint32_t{data[size - 8]} << 24 | uint32_t{data[size - 7]} << 16 |
                              uint32_t{data[size - 6]} << 8 | data[size - 5];
        match.streamPort = static_cast<uint16_t>(data[size - 4] << 8 | data[size - 3]);
    }
    Bounds bounds;
    bounds.first = block.get();
    bounds.end = block.get() + size;
    TcWalkRingBlock(block.get(), static_cast<uint32_t>(size), match, bounds);
    return 0;
}
