// The attribute window against a simulated camera on a private lab network:
// editing as master, the read-only window of a monitor open, the warning after
// a write that left the attribute invalid, the live view held around it.
#include "ShellFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <arpa/inet.h>

#include "CtrlFrame.h"
#include "EnumValueView.h"
#include "FloatValueView.h"
#include "Messages.h"
#include "NetLab.h"
#include "StringValueView.h"
#include "UintValueView.h"
#include "ValueText.h"

namespace orvisto::test {
namespace {

// Records the live view messages a window receives, and whether its
// receiver had already seen the write when each came.
class LiveSpy : public QObject {
public:
    // The camera handle is borrowed and must stay open as long as messages can come, since each
    // one triggers a read of the camera.
    LiveSpy(QObject* watched, hTcCamera camera) : camera_(camera)
    {
        watched->installEventFilter(this);
    }
    // A filter runs before the watched window handles the event, so the width recorded is the one
    // the camera had before the window reacted. Returning false lets the message go on; true would
    // swallow it and the live view would neither stop nor start.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (MessageAs<LiveStopMessage>(event))
            seen.push_back({"stop", Width()});
        else if (MessageAs<LiveStartMessage>(event))
            seen.push_back({"start", Width()});
        return false;
    }
    struct Seen {
        std::string message;
        std::uint32_t width;
    };
    std::vector<Seen> seen;

private:
    std::uint32_t Width() const
    {
        std::uint32_t width = 0;
        TcAttrUint32Get(camera_, "Width", &width);
        return width;
    }
    hTcCamera camera_;
};

// Rows with children are passed over, so a category of the same name is not taken for the
// attribute as long as it has content. The first match in tree order wins; null means there is
// none.
QTreeWidgetItem* FindAttribute(QTreeWidget* tree, const QString& name)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->childCount() == 0 && (*it)->text(0) == name)
            return *it;
    }
    return nullptr;
}

class AttributeLabTest : public ShellTest {
protected:
    // Does nothing, because Start() does the work in an order of its own: the camera joins the lab
    // before the library is initialized.
    void SetUp() override {}
    void TearDown() override
    {
        if (started)
            ShellTest::TearDown();
    }
    // One camera, listed, and its attribute window opened from the camera list.
    void Start()
    {
        camera = lab.addCamera("cam-a");
        ASSERT_EQ(TcInitialize(), TcErrNone);
        // Set directly after the library starts, so that TearDown() also runs the base clean-up
        // when a later step of Start() fails, and skips it when the library never started.
        started = true;
        // The camera is found by discovery, which takes time; the main window is made only
        // afterwards, so that the list has the camera when its single row is checked.
        ASSERT_TRUE(PumpUntil([&] { return TcCameraCount() >= 1; }));
        CreateMainWindow();
        ASSERT_EQ(List().HostItem()->childCount(), 1);
        id = List().HostItem()->child(0)->data(0, Qt::UserRole).toUInt();
    }
    // Selects the attribute; its editor, or null.
    CValueView* Select(CCtrlFrame& window, const char* name)
    {
        // Setting the current item makes the window swap its editor at once, which is why Editor()
        // can be read right after it. Null covers two cases, no such attribute and no editor for
        // it.
        QTreeWidgetItem* item = FindAttribute(window.Tree(), QLatin1String(name));
        if (!item)
            return nullptr;
        window.Tree()->setCurrentItem(item);
        return window.Editor();
    }
    static void Apply(CValueView& editor)
    {
        // The editor's button is found by its object name; the pump after the click delivers
        // whatever the write posted, so callers can check the camera, the tree and the boxes
        // straight away.
        editor.findChild<QToolButton*>(QStringLiteral("button1003"))->click();
        Pump();
    }
    CCtrlFrame* OpenAttributes()
    {
        Press(kActionAttributes);
        Pump();
        const CameraEntry* entry = main->Entry(id);
        // A box shown while opening counts as a failure even if a window exists, and tests can
        // then print its text.
        if (!boxes.empty() || !entry)
            return nullptr;
        return qobject_cast<CCtrlFrame*>(entry->attributes);
    }
    hTcCamera Handle() const { return main->Entry(id)->handle; }
    // Selects "Width" and applies the value typed into its editor.
    void WriteWidth(CCtrlFrame& window, std::uint32_t width)
    {
        auto* editor = qobject_cast<CUintValueView*>(Select(window, "Width"));
        ASSERT_NE(editor, nullptr) << "no unsigned editor for Width";
        editor->Box()->setText(QString::number(width));
        Apply(*editor);
    }

    tessra::test::NetLab lab;
    tessra::test::SimCamera camera;
    std::uint32_t id = 0;
    bool started = false;
};

// An ASSERT inside Start() returns from Start() only, so the macro checks for a fatal failure and
// returns from the test body itself. It must therefore stand in the test and not in another
// helper.
#define START_LAB()                                                                                \
    do {                                                                                           \
        Start();                                                                                   \
        if (HasFatalFailure())                                                                     \
            return;                                                                                \
    } while (false)

TEST_F(AttributeLabTest, MasterWindowWritesWidthAndShowsItWithTheImpactedCategories)
{
    START_LAB();
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    EXPECT_FALSE(window->IsReadOnly());
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1String("- Controls")));
    EXPECT_EQ(window->widget()->size(), QSize(400, 350));
    // Categories are the root's sorted branches, expanded.
    QTreeWidgetItem* root = window->Tree()->Root();
    ASSERT_GT(root->childCount(), 2);
    for (int i = 1; i < root->childCount(); ++i)
        EXPECT_LT(root->child(i - 1)->text(0), root->child(i)->text(0));
    EXPECT_TRUE(root->child(0)->isExpanded());
    EXPECT_EQ(window->Tree()->currentItem(), root);

    std::uint32_t width = 0, minimum = 0, maximum = 0, frameBytes = 0;
    ASSERT_EQ(TcAttrUint32Get(Handle(), "Width", &width), TcErrNone);
    ASSERT_EQ(TcAttrRangeUint32(Handle(), "Width", &minimum, &maximum), TcErrNone);
    // Picks a value that differs from the current one and respects the minimum: a width of 1360
    // with a minimum of 64 gives 680, while a minimum of 1000 gives 1359.
    const std::uint32_t wanted = width / 2 >= minimum ? width / 2 : width - 1;
    WriteWidth(*window, wanted);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    ASSERT_EQ(TcAttrUint32Get(Handle(), "Width", &width), TcErrNone);
    EXPECT_EQ(width, wanted);
    EXPECT_EQ(FindAttribute(window->Tree(), QStringLiteral("Width"))->text(1),
              QString::number(wanted));
    // "/ImageFormat" was read again at once: the frame size follows the width.
    ASSERT_EQ(TcAttrUint32Get(Handle(), "TotalBytesPerFrame", &frameBytes), TcErrNone);
    EXPECT_EQ(FindAttribute(window->Tree(), QStringLiteral("TotalBytesPerFrame"))->text(1),
              QString::number(frameBytes));

    // Typing past the maximum writes the maximum and shows it in the box.
    WriteWidth(*window, maximum + 1000);
    ASSERT_EQ(TcAttrUint32Get(Handle(), "Width", &width), TcErrNone);
    EXPECT_EQ(width, maximum);
    EXPECT_EQ(qobject_cast<CUintValueView*>(window->Editor())->Box()->text(),
              QString::number(maximum));
}

TEST_F(AttributeLabTest, EnumerationFloatAndStringEditorsWriteTheCameraAndTheTree)
{
    START_LAB();
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr);
    const auto text = [&](const char* name) {
        char buffer[256] = {};
        EXPECT_EQ(TcAttrStringGet(Handle(), name, buffer, sizeof buffer, nullptr), TcErrNone);
        return QString::fromLatin1(buffer);
    };
    {
        SCOPED_TRACE("enumeration");
        auto* editor = qobject_cast<CEnumValueView*>(Select(*window, "MirrorX"));
        ASSERT_NE(editor, nullptr);
        ASSERT_GE(editor->List()->count(), 2);
        // Moves between the first two entries: from index 0 to 1, from 1 to 0, from 2 to 1. The
        // result always differs from the current index, so the write is a real change.
        editor->List()->setCurrentIndex((editor->List()->currentIndex() + 1) % 2);
        const QString chosen = editor->List()->currentText();
        Apply(*editor);
        EXPECT_EQ(text("MirrorX"), chosen);
        EXPECT_EQ(FindAttribute(window->Tree(), QStringLiteral("MirrorX"))->text(1), chosen);
    }
    {
        SCOPED_TRACE("float");
        auto* editor = qobject_cast<CFloatValueView*>(Select(*window, "FrameRate"));
        ASSERT_NE(editor, nullptr);
        editor->Box()->setText(QStringLiteral("10"));
        Apply(*editor);
        float rate = 0.0f;
        ASSERT_EQ(TcAttrFloat32Get(Handle(), "FrameRate", &rate), TcErrNone);
        EXPECT_NEAR(rate, 10.0f, 0.1f);
        // The tree must show the rate read back, which may differ a little from the 10 that was
        // typed.
        EXPECT_EQ(FindAttribute(window->Tree(), QStringLiteral("FrameRate"))->text(1),
                  FloatTreeText(rate));
    }
    {
        SCOPED_TRACE("string");
        auto* editor = qobject_cast<CStringValueView*>(Select(*window, "MulticastIPAddress"));
        ASSERT_NE(editor, nullptr);
        editor->Box()->setText(QStringLiteral("239.255.0.7"));
        Apply(*editor);
        EXPECT_EQ(text("MulticastIPAddress"), QStringLiteral("239.255.0.7"));
        EXPECT_EQ(FindAttribute(window->Tree(), QStringLiteral("MulticastIPAddress"))->text(1),
                  QStringLiteral("239.255.0.7"));
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
}

TEST_F(AttributeLabTest, AnEnumerationWhoseValueIsNoneOfItsNamesGetsNoEditor)
{
    START_LAB();
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Select(*window, "PixelFormat"), nullptr);
    // The camera switches to a format code it never offered.
    ASSERT_EQ(lab.control("cam-a", "reg 0x12120 0x12345678").rfind("ok", 0), 0u);
    // Selecting the current item again changes nothing, so another attribute has to come between
    // for the editor to be built anew.
    Select(*window, "Width");
    EXPECT_EQ(Select(*window, "PixelFormat"), nullptr);
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error ..."));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Failed to create attribute edition field"));
}

TEST_F(AttributeLabTest, MonitorWindowIsReadOnlyWithoutEditor)
{
    START_LAB();
    // Has to come before the window opens, because access is settled at opening: with control
    // taken, the camera opens as monitor.
    ASSERT_EQ(lab.control("cam-a", "take-control").rfind("ok", 0), 0u);
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    EXPECT_EQ(main->Entry(id)->openedAsMaster, 0);
    EXPECT_TRUE(window->IsReadOnly());
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1String("- Controls (RO)")));
    // Select() is not used here, as its null could also mean that the attribute is missing.
    QTreeWidgetItem* item = FindAttribute(window->Tree(), QStringLiteral("Width"));
    ASSERT_NE(item, nullptr);
    window->Tree()->setCurrentItem(item);
    EXPECT_EQ(window->Editor(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AttributeLabTest, WriteThatLeavesTheAttributeInvalidWarnsOnce)
{
    START_LAB();
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr);
    std::uint32_t width = 0;
    ASSERT_EQ(TcAttrUint32Get(Handle(), "Width", &width), TcErrNone);
    // First write with the region valid, to show that the later box comes from the flag and not
    // from writing as such.
    WriteWidth(*window, width - 1);
    EXPECT_TRUE(boxes.empty()) << "a valid write warned";

    // The camera flags its region as invalid (status register bit 1).
    ASSERT_EQ(lab.control("cam-a", "reg 0x12010 2").rfind("ok", 0), 0u);
    WriteWidth(*window, width - 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Warning ..."));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Some side effects have made this attribute invalid."));
}

TEST_F(AttributeLabTest, GeometryWriteStopsTheLiveViewBeforeAndRestartsItAfter)
{
    START_LAB();
    CCtrlFrame* window = OpenAttributes();
    ASSERT_NE(window, nullptr);
    Press(kActionLiveView);
    Pump(); // delivers the attribute window's notice of the live view
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    // The live window is deleted after closing; the guarded pointer turns null then, which the end
    // of the test waits for.
    QPointer<CChildFrame> live(main->Entry(id)->live);
    ASSERT_FALSE(live.isNull());
    LiveSpy spy(live, Handle());
    std::uint32_t width = 0;
    ASSERT_EQ(TcAttrUint32Get(Handle(), "Width", &width), TcErrNone);
    WriteWidth(*window, width - 8);
    ASSERT_EQ(spy.seen.size(), 2u);
    EXPECT_EQ(spy.seen[0].message, "stop");
    // The old width here and the new one at the start message prove that the write fell between
    // them: 1360 at the stop, for example, and 1352 at the start.
    EXPECT_EQ(spy.seen[0].width, width);
    EXPECT_EQ(spy.seen[1].message, "start");
    EXPECT_EQ(spy.seen[1].width, width - 8);

    // Without a live view, the same write sends nothing.
    live->RequestClose();
    Pump();
    ASSERT_TRUE(PumpUntil([&] { return live.isNull(); }));
    WriteWidth(*window, width);
    EXPECT_EQ(spy.seen.size(), 2u);
}

} // namespace
} // namespace orvisto::test
