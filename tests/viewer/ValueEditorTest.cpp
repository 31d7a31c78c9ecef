// The attribute window's value editors and number rules, offscreen and
// without a camera.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <clocale>
#include <cstdint>
#include <memory>
#include <vector>

#include "CmdValueView.h"
#include "EnumValueView.h"
#include "FloatValueView.h"
#include "StringValueView.h"
#include "UintValueView.h"
#include "ValueText.h"

namespace orvisto::test {
namespace {

// With this maximum and a minimum of 0, the range holds 2^32 values, a count that itself no longer
// fits in 32 bits.
constexpr std::uint32_t kMaxU32 = 4294967295u;

// Keeps the flags in call order, so a test can check the sequence of commands as well as their
// number.
class RecordingObserver : public PValueObserver {
public:
    void OnValueCommand(bool apply) override { commands.push_back(apply); }
    std::vector<bool> commands;
};

TEST(ValueText, UnsignedBoxSaturatesBeforeTheRangeClampsIt)
{
    // 4294967296 is 2^32 and would wrap to 0; 4294971392 is 2^32 + 4096 and would wrap to 4096, a
    // plausible value within 0..8192. Saturating first makes both exceed the maximum, so the clamp
    // picks the right end. Empty text ends at the minimum.
    const struct {
        const char* typed;
        std::uint32_t minimum, maximum;
        std::uint32_t value;
        const char* box; // after Get
    } cases[] = {
        {"100", 16, 4096, 100, "100"},
        {"5000", 16, 4096, 4096, "4096"},
        {"8", 16, 4096, 16, "16"},
        {"", 16, 4096, 16, "16"},
        // Past 32 bits: a wrapping parse would land inside the range.
        {"4294967296", 0, 4096, 4096, "4096"},
        {"4294971392", 0, 8192, 8192, "8192"},
        {"99999999999999999999", 0, kMaxU32, kMaxU32, "4294967295"},
        {"4294967295", 0, kMaxU32, kMaxU32, "4294967295"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        CUintValueView editor(nullptr, nullptr);
        editor.SetRange(row.minimum, row.maximum);
        editor.SetValue(row.minimum);
        editor.Box()->setText(QString::fromLatin1(row.typed));
        // Get has to come before the box check because it also rewrites the box: "5000" stays
        // there until Get clamps it to 4096.
        EXPECT_EQ(editor.Get(), row.value);
        EXPECT_EQ(editor.Box()->text(), QLatin1String(row.box));
        // The expected position goes through SliderScale because the rows up to 4294967295 have
        // more values than the slider has steps.
        EXPECT_EQ(editor.Slider()->value(),
                  SliderScale(row.minimum, row.maximum).PositionOf(row.value));
    }
}

TEST(ValueText, SliderRunsOnOffsetsFromTheMinimum)
{
    const struct {
        std::uint32_t minimum, maximum;
        // The highest slider position: the span itself up to 65535, then fixed at 65535. For
        // 0..65536 two neighbouring values must therefore share a position.
        int top;
        std::uint32_t value;
        int position;
    } cases[] = {
        {0, 4095, 4095, 100, 100},
        // Offsets: a large minimum with a small span still fits an int slider.
        {4000000000u, 4000000100u, 100, 4000000050u, 50},
        {100, 100, 0, 100, 0},
        // Maximum below minimum: the minimum alone, never a wrapped span.
        {500, 10, 0, 500, 0},
        {0, 65535, 65535, 65535, 65535},
        {0, 65536, 65535, 65536, 65535},
        {0, kMaxU32, 65535, 0, 0},
        {0, kMaxU32, 65535, kMaxU32, 65535},
        // Outside the range: the nearer end.
        {1000, 2000, 1000, 5, 0},
        {1000, 2000, 1000, 3000, 1000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message()
                     << row.minimum << ".." << row.maximum << " " << row.value);
        const SliderScale scale(row.minimum, row.maximum);
        EXPECT_EQ(scale.Top(), row.top);
        EXPECT_EQ(scale.PositionOf(row.value), row.position);
        EXPECT_EQ(scale.ValueAt(0), row.minimum);
        // Compared with the scale's own maximum, not the row's: for 500..10 the top is 0 and
        // ValueAt(0) is 500, so Maximum() must be 500 too.
        EXPECT_EQ(scale.ValueAt(scale.Top()), scale.Maximum());
    }
}

TEST(UintValueView, ScaledSliderWritesItsEndsExactlyAndTheMiddleAsHalfTheSpan)
{
    // Every span here is above 65535 (the smallest is 65536), so no row gets the one-to-one
    // mapping.
    const struct {
        std::uint32_t minimum, maximum;
    } ranges[] = {{0, kMaxU32}, {1000, 1000 + 1000000}, {7, 131072 + 7}, {0, 65536}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(::testing::Message() << range.minimum << ".." << range.maximum);
        CUintValueView editor(nullptr, nullptr);
        editor.SetRange(range.minimum, range.maximum);
        // Puts the slider at 0, so that the move to 65535 below is a real change; QSlider emits
        // valueChanged only when the value differs.
        editor.SetValue(range.minimum);
        ASSERT_EQ(editor.Slider()->minimum(), 0);
        ASSERT_EQ(editor.Slider()->maximum(), 65535);
        editor.Slider()->setValue(65535);
        EXPECT_EQ(editor.Box()->text(), QString::number(range.maximum));
        editor.Slider()->setValue(32768);
        // Dividing by 2.0 keeps the half of an odd span. Position 32768 lies half a step past the
        // middle of 0..65535, so the tolerance is about one step plus 1 for rounding: for 0..65536
        // the middle is 32768 and the allowance is 2.
        const double half = range.minimum + (range.maximum - range.minimum) / 2.0;
        EXPECT_NEAR(editor.Box()->text().toDouble(), half,
                    (range.maximum - range.minimum) / 65536.0 + 1);
        editor.Slider()->setValue(0);
        EXPECT_EQ(editor.Box()->text(), QString::number(range.minimum));
    }
}

TEST(UintValueView, SliderAndBoxFollowEachOther)
{
    CUintValueView editor(nullptr, nullptr);
    editor.SetRange(0, 4095);
    editor.SetValue(100);
    EXPECT_EQ(editor.Slider()->maximum(), 4095);
    EXPECT_EQ(editor.Slider()->value(), 100);
    EXPECT_EQ(editor.Box()->text(), QStringLiteral("100"));
    // Typing moves the slider and leaves the typed text alone.
    editor.Box()->clear();
    // Real key events, unlike setText, pass through the box's input filter. The leading zero shows
    // whether the slider's move writes back: if it did, the text would end as "250".
    QTest::keyClicks(editor.Box(), QStringLiteral("0250"));
    EXPECT_EQ(editor.Slider()->value(), 250);
    EXPECT_EQ(editor.Box()->text(), QStringLiteral("0250"));
    // Only digits get in.
    QTest::keyClicks(editor.Box(), QStringLiteral("-x"));
    EXPECT_EQ(editor.Box()->text(), QStringLiteral("0250"));
    // The slider writes the box.
    editor.Slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(editor.Box()->text(), QStringLiteral("4095"));
}

TEST(ValueText, FloatBoxKeepsTheLeadingNumberAndClampsIt)
{
    // The number ends at the first character that is neither digit nor point, so "12e3" is 12, not
    // 12000. In-range input keeps its own text up to there, while a clamped value is rewritten
    // with three decimals. "-5" leaves nothing, which reads as 0: valid from 0 with an empty box,
    // but raised to "1.000" when the minimum is 1.
    const struct {
        const char* typed;
        float minimum, maximum;
        float value;
        const char* box; // after Get
    } cases[] = {
        {"12e3", 0.0f, 100.0f, 12.0f, "12"},
        {"-5", 1.0f, 10.0f, 1.0f, "1.000"},
        {"-5", 0.0f, 10.0f, 0.0f, ""},
        {"3.25", 0.0f, 10.0f, 3.25f, "3.25"},
        {"1.5.7", 0.0f, 10.0f, 1.5f, "1.5.7"},
        {".5x", 0.0f, 10.0f, 0.5f, ".5"},
        {"20", 0.0f, 10.0f, 10.0f, "10.000"},
        {"1,5", 0.0f, 10.0f, 1.0f, "1"},
        {"abc", 2.0f, 10.0f, 2.0f, "2.000"},
        // Past float's range: the maximum, not infinity.
        {"9999999999999999999999999999999999999999999", 0.0f, 1e30f, 1e30f,
         "1000000015047466219876688855040.000"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        CFloatValueView editor(nullptr, nullptr);
        editor.SetRange(row.minimum, row.maximum);
        // setText bypasses key events, so text such as "abc" reaches Get even though it could not
        // be typed.
        editor.Box()->setText(QString::fromLatin1(row.typed));
        EXPECT_FLOAT_EQ(editor.Get(), row.value);
        EXPECT_EQ(editor.Box()->text(), QLatin1String(row.box));
    }
}

TEST(ValueText, NumbersIgnoreACommaDecimalLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because later setlocale calls may overwrite the string behind the returned pointer.
    const std::string saved = before ? before : "C";
    bool comma = false;
    // setlocale returns null and changes nothing for a locale that is not installed, so the loop
    // moves on to the next name.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
            comma = true;
            break;
        }
    }
    // Under a decimal comma, printf-style formatting would give "2,500" and strtod would stop at
    // the point in "2.5" and return 2.
    EXPECT_EQ(FloatBoxText(2.5f), QStringLiteral("2.500"));
    EXPECT_EQ(FloatTreeText(1234567.0f), QStringLiteral("1.23e+06"));
    EXPECT_FLOAT_EQ(ParseFloatInput(QStringLiteral("2.5")).value, 2.5f);
    // The locale is process-wide, so it is restored before the skip below, which returns from the
    // test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST(EnumValueView, ChoicesInOrderAndOnlyAnExactEntrySelects)
{
    RecordingObserver observer;
    CEnumValueView editor(&observer, nullptr);
    QString value;
    ASSERT_TRUE(editor.SetChoices(QStringLiteral("Mono8,Mono16")));
    ASSERT_EQ(editor.List()->count(), 2);
    EXPECT_EQ(editor.List()->itemText(0), QStringLiteral("Mono8"));
    EXPECT_EQ(editor.List()->itemText(1), QStringLiteral("Mono16"));
    // QComboBox makes the first item added to an empty list current by itself; the editor must
    // undo that, or Get would report Mono8 as if chosen.
    EXPECT_FALSE(editor.Get(value)); // nothing selected yet
    // Matching is case-sensitive and covers the whole entry: a prefix shared by both choices
    // selects neither.
    EXPECT_FALSE(editor.Select(QStringLiteral("mono16")));
    EXPECT_FALSE(editor.Select(QStringLiteral("Mono")));
    ASSERT_TRUE(editor.Select(QStringLiteral("Mono16")));
    ASSERT_TRUE(editor.Get(value));
    EXPECT_EQ(value, QStringLiteral("Mono16"));
    // A new range replaces the old one.
    ASSERT_TRUE(editor.SetChoices(QStringLiteral("Off")));
    EXPECT_EQ(editor.List()->count(), 1);
    EXPECT_TRUE(observer.commands.empty()); // choosing is not applying
}

TEST(ValueView, ApplyReloadAndCommandButtonsReachTheObserver)
{
    // Declared before the editors so that it outlives them, since they are given its address.
    RecordingObserver observer;
    CStringValueView text(&observer, nullptr);
    text.SetLabel(QStringLiteral("DeviceName"));
    text.SetValue(QStringLiteral("left"));
    EXPECT_EQ(text.findChild<QLabel*>(QStringLiteral("label1001"))->text(),
              QStringLiteral("DeviceName"));
    EXPECT_EQ(text.Get(), QStringLiteral("left"));
    // The buttons are found by object name, so these names must stay in step with the editor:
    // button1003 applies (true) and button1004 reloads (false).
    text.findChild<QToolButton*>(QStringLiteral("button1003"))->click();
    text.findChild<QToolButton*>(QStringLiteral("button1004"))->click();

    CCmdValueView command(&observer, nullptr);
    command.SetLabel(QStringLiteral("AcquisitionStart"));
    EXPECT_EQ(command.Button()->text(), QStringLiteral("AcquisitionStart"));
    command.Button()->click();
    // One observer serves both editors, so the order spans them: apply, reload, then the command
    // button, which reports true like an apply. The extra parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(observer.commands, (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace orvisto::test
