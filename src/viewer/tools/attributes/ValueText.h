// How the value editors turn numbers into text and back. Pure functions, so
// the rules (saturation, clamping, slider offsets) are tested without widgets.
// Every number goes through the C locale, whatever the user's settings.
#pragma once

#include <QString>

#include <cstdint>

namespace orvisto {

// Decimal digits at the start of the text, saturating at 4294967295; no
// digit gives 0. `saturated` tells whether the text said more.
std::uint32_t ParseUnsigned(const QString& text, bool* saturated = nullptr);
// "%u".
QString UnsignedText(std::uint32_t value);

// The leading run of "0123456789." of the float box, and its value (a second
// dot ends the number, as a C conversion would; no number gives 0).
struct FloatInput {
    QString kept;
    float value = 0.0f;
};
FloatInput ParseFloatInput(const QString& text);
// "%.3f" for the float box, "%.3g" for the tree.
QString FloatBoxText(float value);
QString FloatTreeText(float value);

// Qt sliders take int: an unsigned range runs on offsets from its minimum,
// 0..span when the span is at most 65535, else 0..65535 with a scale of
// span / 65536 per step. A range whose maximum is below its minimum is taken
// as the minimum alone.
class SliderScale {
public:
    static constexpr int kMaxSteps = 65535;

    SliderScale() = default;
    SliderScale(std::uint32_t minimum, std::uint32_t maximum);

    std::uint32_t Minimum() const { return minimum_; }
    std::uint32_t Maximum() const { return maximum_; }
    bool IsScaled() const { return scaled_; }
    int Top() const { return top_; }
    // The slider position that shows the value (clamped to 0..Top).
    int PositionOf(std::uint32_t value) const;
    // The value a slider position stands for: the ends give exactly the
    // minimum and the maximum.
    std::uint32_t ValueAt(int position) const;
    // The value held within the range.
    std::uint32_t Clamp(std::uint32_t value) const;

private:
    std::uint32_t minimum_ = 0;
    std::uint32_t maximum_ = 0;
    double scale_ = 1.0;
    bool scaled_ = false; // a span of exactly 65536 is scaled by 1.0
    int top_ = 0;
};

} // namespace orvisto
