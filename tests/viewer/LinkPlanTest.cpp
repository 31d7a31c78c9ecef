// "Share link ...": the dialog's table for a link that fits, its refusal
// for one that does not, Apply writing each camera's share, and the menu
// action with no camera open.
#include <QTableWidget>

#include "LinkPlanDlg.h"
#include "ShellFixture.h"

namespace orvisto::test {
namespace {

// Three cameras of a megabyte frame at 30 frames per second, 1500-byte
// packets: each needs 252.2 Mbit/s on the wire.
std::vector<plan::sCameraDemand> ThreeCameras()
{
    // At 1,000,000 bytes and 30 frames a second the images alone take 240 Mbit/s; packet overhead
    // makes up the rest of the 252.2. Three cameras need 756.6, which fits a 1000 Mbit/s link but
    // not one of 500, so the same list serves both outcomes.
    return {{"cam-a", 1'000'000, 30.0, 1500},
            {"cam-b", 1'000'000, 30.0, 1500},
            {"cam-c", 1'000'000, 30.0, 1500}};
}

struct Written {
    std::size_t index;
    std::uint64_t bytesPerSecond;
};

// A dialog whose Apply records what it writes; camera `refusing` refuses.
struct PlanDialog {
    // SIZE_MAX matches no camera's index, so by default none refuses. The writer keeps `this`, so
    // the object has to stay where it was built.
    explicit PlanDialog(std::uint32_t linkMbps, std::size_t refusing = SIZE_MAX)
        : dialog(nullptr, ThreeCameras(), linkMbps,
                 [this, refusing](std::size_t i, std::uint64_t rate, plan::sApplied& applied,
                                  std::string& failed) {
                     if (i == refusing) {
                         failed = "StreamBytesPerSecond";
                         return TcErrOutOfRange;
                     }
                     written.push_back({i, rate});
                     // One less than asked, so the table can be seen to show what the camera took
                     // and not the rate sent to it: 36569715 becomes 36569714.
                     applied.bytesPerSecond = static_cast<std::uint32_t>(rate - 1);
                     return TcErrNone;
                 })
    {
    }

    QStringList Column(int column) const
    {
        // Each row needs an item in this column, even one with empty text, since item() gives null
        // for a cell without one.
        QStringList texts;
        for (int row = 0; row < dialog.Table()->rowCount(); ++row)
            texts << dialog.Table()->item(row, column)->text();
        return texts;
    }

    // Declared before the dialog, so it exists before the dialog is built and outlives it; the
    // writer appends to it.
    std::vector<Written> written;
    CLinkPlanDlg dialog;
};

TEST(LinkPlanDialog, TableShowsEachCamerasNeedShareAndSettingOrTheRefusal)
{
    const QStringList needs = {"252.2", "252.2", "252.2"};
    const struct {
        std::uint32_t linkMbps;
        bool canApply;
        QStringList share, setting;
        QString verdict;
    } cases[] = {
        {1000,
         true,
         {"300.0", "300.0", "300.0"},
         {"36569715", "36569715", "36569715"},
         "The cameras need 756.6 of 900.0 Mbit/s usable (the link less 10% reserve)."},
        {500,
         false,
         {"-", "-", "-"},
         {"-", "-", "-"},
         "Refused: the cameras need 756.6 Mbit/s, more than the 450.0 Mbit/s usable. Lower "
         "their frame rates or image sizes, or close cameras on this link."},
        {0,
         false,
         {"-", "-", "-"},
         {"-", "-", "-"},
         "The adapter reports no link speed: enter the link's speed."},
    };
    // One dialog takes all the speeds in turn, so the refusal after the 1000 case also has to
    // replace the shares already in the table with dashes. 1000 less 10% is 900.0, a third of
    // which is 300.0; 500 leaves 450.0, short of 756.6.
    PlanDialog plan(1000);
    for (const auto& c : cases) {
        plan.dialog.SetLinkMbps(c.linkMbps);
        EXPECT_EQ(plan.Column(CLinkPlanDlg::kCamera), QStringList({"cam-a", "cam-b", "cam-c"}));
        EXPECT_EQ(plan.Column(CLinkPlanDlg::kNeeds), needs) << c.linkMbps;
        EXPECT_EQ(plan.Column(CLinkPlanDlg::kShare), c.share) << c.linkMbps;
        EXPECT_EQ(plan.Column(CLinkPlanDlg::kSetting), c.setting) << c.linkMbps;
        EXPECT_EQ(plan.dialog.Verdict(), c.verdict) << c.linkMbps;
        EXPECT_EQ(plan.dialog.CanApply(), c.canApply) << c.linkMbps;
        plan.dialog.OnApply(); // a refused plan writes nothing
        EXPECT_EQ(plan.written.empty(), !c.canApply) << c.linkMbps;
        // Otherwise the writes of the 1000 case would still be there when the next case expects
        // none.
        plan.written.clear();
    }
}

TEST(LinkPlanDialog, ApplyWritesEveryShareAndShowsWhatEachCameraTook)
{
    PlanDialog plan(1000);
    plan.dialog.OnApply();
    ASSERT_EQ(plan.written.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plan.written[i].index, i);
        EXPECT_EQ(plan.written[i].bytesPerSecond, 36'569'715u);
    }
    EXPECT_EQ(plan.Column(CLinkPlanDlg::kTook), QStringList({"36569714", "36569714", "36569714"}));
    EXPECT_TRUE(plan.dialog.Verdict().endsWith("Applied: each camera took the rate shown."));

    // cam-b, at index 1, refuses: cam-a has been written by then, and cam-c is not tried, so its
    // cell stays empty.
    PlanDialog refused(1000, 1);
    refused.dialog.OnApply();
    EXPECT_EQ(refused.written.size(), 1u); // it stops at the camera that refused
    EXPECT_EQ(refused.Column(CLinkPlanDlg::kTook), QStringList({"36569714", "failed", ""}));
    // The 18 is the number of the TcErrOutOfRange the writer returned, and the setting's name is
    // the text it left in `failed`.
    EXPECT_EQ(refused.dialog.Verdict(),
              QStringLiteral("Camera cam-b refused StreamBytesPerSecond (error 18); the cameras "
                             "above it took their settings."));
}

TEST_F(ShellTest, ShareLinkWithNoCameraOpenAsksToOpenThemFirst)
{
    main->ShowLinkPlanDialog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Share link ..."));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Open the cameras that share the link first: the plan "
                                            "covers the open cameras that stream at a fixed "
                                            "frame rate."));
    EXPECT_EQ(main->LinkPlanDialog(), nullptr);
}

} // namespace
} // namespace orvisto::test
