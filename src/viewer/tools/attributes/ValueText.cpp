/*
 * Turns unsigned and float values into text and back for the editors, and maps an unsigned range
 * onto int slider positions. Both parsers read from the start of the text and stop at the first
 * character they do not accept, so the caller gets a value whatever was typed. SliderScale settles
 * its step count and scale once, in the constructor, and PositionOf and ValueAt then share them,
 * both rounding up when the range is scaled.
 */
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvisto {

std::uint32_t ParseUnsigned(const QString& text, bool* saturated)
{
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    bool over = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // The value is at most 4294967295 before this step, so times ten plus a digit still fits
        // 64 bits. Once saturated, each further digit overshoots again and the result stays at the
        // limit.
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
        if (value > kLimit) {
            value = kLimit;
            over = true;
        }
    }
    if (saturated)
        *saturated = over;
    return static_cast<std::uint32_t>(value);
}

QString UnsignedText(std::uint32_t value)
{
    return QString::number(value);
}

FloatInput ParseFloatInput(const QString& text)
{
    const auto isKept = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    };
    FloatInput input;
    qsizetype kept = 0;
    while (kept < text.size() && isKept(text[kept]))
        ++kept;
    // Further dots are kept here and cut from the number only: "1.2.3x" keeps "1.2.3" and has the
    // value 1.2.
    input.kept = text.left(kept);
    // The number itself ends at a second dot.
    const qsizetype firstDot = input.kept.indexOf(QLatin1Char('.'));
    const qsizetype secondDot =
        firstDot < 0 ? -1 : input.kept.indexOf(QLatin1Char('.'), firstDot + 1);
    const QString number = secondDot < 0 ? input.kept : input.kept.left(secondDot);
    bool ok = false;
    const double value = number.toLatin1().toDouble(&ok); // C locale
    // A double above the float range is capped first, because converting it directly would be
    // undefined. Text without a number, such as ".", fails the conversion and leaves the default
    // 0.
    if (ok && std::isfinite(value))
        input.value = value > std::numeric_limits<float>::max() ? std::numeric_limits<float>::max()
                                                                : static_cast<float>(value);
    return input;
}

QString FloatBoxText(float value)
{
    return QString::asprintf("%.3f", static_cast<double>(value));
}

QString FloatTreeText(float value)
{
    return QString::asprintf("%.3g", static_cast<double>(value));
}

SliderScale::SliderScale(std::uint32_t minimum, std::uint32_t maximum)
    : minimum_(minimum), maximum_(std::max(minimum, maximum))
{
    // Cannot wrap: maximum_ was raised to at least minimum_ above.
    const std::uint32_t span = maximum_ - minimum_;
    if (span <= kMaxSteps) {
        top_ = static_cast<int>(span);
        return;
    }
    top_ = kMaxSteps;
    scale_ = static_cast<double>(span) / 65536.0;
    scaled_ = true;
}

int SliderScale::PositionOf(std::uint32_t value) const
{
    if (value <= minimum_)
        return 0;
    const std::uint32_t offset = std::min(value, maximum_) - minimum_;
    if (!IsScaled())
        return static_cast<int>(offset);
    // With a span of 131072 the scale is 2, so offset 5 gives 2.5 and lands on position 3. The
    // maximum works out at 65536 steps, one past the top, hence the min below.
    const double steps = std::ceil(static_cast<double>(offset) / scale_);
    return static_cast<int>(std::min(steps, static_cast<double>(top_)));
}

std::uint32_t SliderScale::ValueAt(int position) const
{
    // Answered directly because the scaled formula falls short: 65535 steps of 2 reach 131070, not
    // 131072. Tested before the lower end, though a range of one value gives the same answer
    // either way.
    if (position >= top_)
        return maximum_;
    if (position <= 0)
        return minimum_;
    if (!IsScaled())
        return minimum_ + static_cast<std::uint32_t>(position);
    const double offset = std::ceil(scale_ * position);
    return std::min(maximum_, minimum_ + static_cast<std::uint32_t>(offset));
}

std::uint32_t SliderScale::Clamp(std::uint32_t value) const
{
    // std::clamp requires ordered bounds, which the constructor guarantees.
    return std::clamp(value, minimum_, maximum_);
}

} // namespace orvisto
