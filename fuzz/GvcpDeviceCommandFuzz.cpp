// Commands a device sends on its own: camera events on the message channel
// and loader announcements.
#include <cstddef>
#include <cstdint>

#include "gige/control/GvcpFormat.h"

using namespace gvcp;

// Runs the same bytes through the announcement and message parsers whatever those return. The
// event steps come after the header check, because ParseEvents starts behind the header and is
// given the length that the header states.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kBufferSize)
        return 0;
    auto datagramSize = static_cast<uint32_t>(size);
    LoaderAnnouncement announcement;
    ParseLoaderAnnouncement(data, datagramSize, announcement);
    CommandHeader message;
    EventEntry events[kMaxEventEntries];
    uint32_t count = 0;
    ParseMessage(data, datagramSize, message, events, count);
    CommandHeader header;
    if (!ParseCommandHeader(data, datagramSize, header))
        return 0;
    EventEntry entries[kMaxEventEntries];
    ParseEvents(data + kHeaderSize, header.length, entries);
    uint8_t ack[kHeaderSize];
    BuildEventAck(ack, sizeof ack, header.requestId);
    return 0;
}
