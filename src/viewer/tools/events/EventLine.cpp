#include "EventLine.h"

namespace orvisto {

std::uint64_t EventTimestamp(const sTcCameraEvent& event)
{
    return static_cast<std::uint64_t>(event.TimeHigh) << 32 | event.TimeLow;
}

double CEventClock::Elapsed(std::uint64_t timestamp)
{
    if (reference_ == 0) {
        reference_ = timestamp;
        return 0;
    }
    // Each side converted on its own: an event older than the reference
    // shows a negative time rather than a wrapped one.
    const double ticks = static_cast<double>(timestamp) - static_cast<double>(reference_);
    return frequency_ > 0 ? ticks / frequency_ : ticks;
}

QString EventLine(double seconds, const sTcCameraEvent& event)
{
    // QString::asprintf formats numbers in the C locale whatever the user's is.
    return QString::asprintf("% 10.2f : %u [0x%08X,0x%08X,0x%08X,0x%08X]", seconds, event.Id,
                             event.Words[0], event.Words[1], event.Words[2], event.Words[3]);
}

} // namespace orvisto
