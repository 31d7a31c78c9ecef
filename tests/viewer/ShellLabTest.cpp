// The viewer shell with simulated cameras on a private lab network: the
// camera list, link events, the information window, opening and unplugging.
#include "ShellFixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTreeWidget>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "ChildFrame.h"
#include "InfoFrame.h"
#include "LinkPlanDlg.h"
#include "Messages.h"
#include "NetLab.h"

namespace orvisto::test {
namespace {

// Records the camera removals the main window receives.
class MessageSpy : public QObject {
public:
    // The spy filters the events of the watched object, so it sees a removal before that object
    // handles it and needs no hook in the window itself.
    explicit MessageSpy(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (const auto* removal = MessageAs<CameraRemovalMessage>(event))
            removed.push_back(removal->uniqueId);
        // False lets the event travel on: the main window must still act on the removal that was
        // just recorded.
        return false;
    }
    bool SawRemoval(std::uint32_t uniqueId) const
    {
        return std::find(removed.begin(), removed.end(), uniqueId) != removed.end();
    }
    std::vector<std::uint32_t> removed;
};

// Start() fails inside a helper: the test must stop there too.
#define START_LAB(...)                                                                             \
    do {                                                                                           \
        Start(__VA_ARGS__);                                                                        \
        if (HasFatalFailure())                                                                     \
            return;                                                                                \
    } while (false)

// Turns dotted text into the network byte order that the library's address lookup is given
// throughout these tests.
std::uint32_t Address(const std::string& text)
{
    return inet_addr(text.c_str());
}

// Delays the fixture's start until a test has named its cameras. Start adds them to the lab,
// starts the library, waits for the listing and then builds the window; a test reaches it through
// START_LAB. TearDown may run more than once, because the started flag lets the first call do the
// work and turns later ones into no-ops.
class ShellLabTest : public ShellTest {
protected:
    // Empty on purpose: the base version would start the library and create the window before the
    // test has added a camera.
    void SetUp() override {}

    // Adds the cameras and starts the library; the main window comes once
    // the library lists them all, so the list window finds them at creation.
    void Start(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            cameras.push_back(lab.addCamera(name));
        ASSERT_EQ(TcInitialize(), TcErrNone);
        // Set as soon as the library runs, so that a failure further down still gets a full
        // teardown, while a failed start gets none.
        started = true;
        ASSERT_TRUE(PumpUntil([&] { return TcCameraCount() >= names.size(); }))
            << "the library does not list the lab's cameras";
        CreateMainWindow();
        ASSERT_EQ(List().HostItem()->childCount(), static_cast<int>(names.size()));
        // Created last, since it installs itself on the main window, which exists only from here
        // on.
        spy = std::make_unique<MessageSpy>(main);
    }
    void TearDown() override
    {
        spy.reset();
        if (started)
            ShellTest::TearDown();
        started = false;
    }

    // The tree keeps each camera's unique id as user data of its item. The index is a position
    // under "Host" and shifts when an earlier item goes, so a test reads the ids it needs before
    // it unplugs anything.
    std::uint32_t IdOfItem(int index)
    {
        return List().HostItem()->child(index)->data(0, Qt::UserRole).toUInt();
    }

    tessra::test::NetLab lab;
    std::vector<tessra::test::SimCamera> cameras;
    std::unique_ptr<MessageSpy> spy;
    bool started = false;
};

TEST_F(ShellLabTest, TwoCamerasAppearAsSerialAndName)
{
    START_LAB({"cam-a", "cam-b"});
    std::vector<sTcCameraInfo> list(50);
    std::uint32_t connected = 0;
    const std::uint32_t filled = TcCameraList(list.data(), 50, &connected);
    ASSERT_EQ(filled, 2u);
    QStringList expected;
    for (std::uint32_t i = 0; i < filled; ++i)
        expected << CListFrame::ItemText(list[i]);
    // Both lists are sorted before the comparison, so the test does not depend on the order in
    // which the cameras were found.
    QStringList items = List().CameraItems();
    items.sort();
    expected.sort();
    EXPECT_EQ(items, expected);
    for (const QString& item : items)
        EXPECT_TRUE(item.endsWith(QLatin1Char(')')) && item.contains(QStringLiteral(" (")))
            << item.toStdString();
    EXPECT_EQ(List().Tree()->currentItem(), List().HostItem()->child(0));
    EXPECT_TRUE(List().HostItem()->isExpanded());
}

// Runs the same scene twice, once unplugging the selected second item and once the third. Each
// round builds its own lab contents, library session and window, and takes them down again at its
// end.
TEST_F(ShellLabTest, UnpluggingMovesTheSelectionOnlyWhenTheSelectedCameraGoes)
{
    for (bool selectedGoes : {true, false}) {
        SCOPED_TRACE(selectedGoes ? "selected camera unplugged" : "other camera unplugged");
        START_LAB({"cam-a", "cam-b", "cam-c"});
        // Select the second item; unplug it or the third.
        List().Tree()->setCurrentItem(List().HostItem()->child(1));
        const std::uint32_t selected = IdOfItem(1);
        const int goneIndex = selectedGoes ? 1 : 2;
        const std::uint32_t gone = IdOfItem(goneIndex);
        std::string goneName;
        // The lab removes a camera by name, while the tree knows it by unique id. The address
        // links the two: each lab camera is looked up by its address, and the one whose id matches
        // gives the name.
        for (const auto& camera : cameras) {
            sTcCameraInfo info{};
            if (TcCameraInfoByAddr(Address(camera.ip), &info, nullptr) == TcErrNone &&
                info.UniqueId == gone)
                goneName = camera.name;
        }
        ASSERT_FALSE(goneName.empty());
        lab.removeCamera(goneName);
        ASSERT_TRUE(PumpUntil([&] { return List().HostItem()->childCount() == 2; }, 30000));
        // The shorter tree does not prove that the main window has been told, so its own removal
        // message is awaited separately.
        ASSERT_TRUE(PumpUntil([&] { return spy->SawRemoval(gone); }));
        // With item 1 gone the selection is expected on item 0; with item 2 gone it stays on the
        // id selected at the start.
        const std::uint32_t expected = selectedGoes ? IdOfItem(0) : selected;
        EXPECT_EQ(List().SelectedCamera(), expected);
        // Called by hand so that the next round can start afresh. The framework's own call after
        // the last round finds started false and does nothing.
        TearDown();
        main = nullptr;
        // Start appends to this vector, so names from this round would otherwise be looked up
        // again in the next.
        cameras.clear();
        // The unplugged camera has already left the lab; the other two must go as well, because
        // the next round adds all three names again.
        for (const char* name : {"cam-a", "cam-b", "cam-c"}) {
            if (goneName != name)
                lab.removeCamera(name);
        }
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ShellLabTest, ASecondAddEventForAListedCameraAddsNothing)
{
    START_LAB({"cam-a", "cam-b"});
    const std::uint32_t id = IdOfItem(0);
    // Posts an add event for an id that the tree already holds. The count of two shows that the
    // list checks for the id before it adds an item.
    PostMessage<TcCameraEventMessage>(&List(), {TcLinkAdd, id});
    Pump();
    EXPECT_EQ(List().HostItem()->childCount(), 2);
}

TEST_F(ShellLabTest, ACameraSoughtOnAnotherSubnetIsListedOnlyByItsLinkEvent)
{
    START_LAB({"cam-a"});
    // The library pings a sought camera by the routing table. Without a
    // route to its subnet, four unanswered pings declare it missing about a
    // second after the seek, racing its add event; an on-link route keeps it
    // answering (by broadcast, as it has no route back). A neighbour entry
    // left by an earlier camera at this address would swallow the pings.
    ASSERT_EQ(std::system("ip route replace 10.77.0.0/24 dev lab0 && "
                          "ip neigh flush to 10.77.0.50"),
              0);
    lab.addCamera("far", "mono", "10.77.0.50/24");
    // Wait for the library without handling window messages, so the far
    // camera's add event stays queued.
    sTcCameraInfo info{};
    // Polls for at most 1000 times 20 ms, about 20 seconds. Sleeping instead of pumping is what
    // keeps the add event in the queue until after the seek.
    for (int i = 0;
         i < 1000 && TcCameraInfoByAddr(Address("10.77.0.50"), &info, nullptr) != TcErrNone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(TcCameraInfoByAddr(Address("10.77.0.50"), &info, nullptr), TcErrNone);

    List().SeekAddress(Address("10.77.0.50"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(List().HostItem()->childCount(), 1); // the seek itself lists nothing
    // Pumping now delivers the queued add event, and that is what brings the second item.
    ASSERT_TRUE(PumpUntil([&] { return List().HostItem()->childCount() == 2; }, 30000));
    EXPECT_EQ(List().HostItem()->child(1)->data(0, Qt::UserRole).toUInt(), info.UniqueId);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::system("ip route del 10.77.0.0/24 dev lab0"), 0);
}

// Relies on the first camera being selected when the list is created, so the button can be pressed
// without choosing an item.
TEST_F(ShellLabTest, InformationWindowShowsTheCameraWithoutOpeningIt)
{
    START_LAB({"cam-a"});
    const std::uint32_t id = IdOfItem(0);
    Press(kActionInformation);
    Pump();
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    const CameraEntry* entry = main->Entry(id);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->information, nullptr);
    // A null handle next to a live information window shows that the camera's details were read
    // without opening it.
    EXPECT_EQ(entry->handle, nullptr);
    auto* window = static_cast<CInfoFrame*>(entry->information);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("- Information")));
    EXPECT_EQ(window->View()->Field(1004)->text(), QStringLiteral("Giga-Ethernet"));
    const QString version = window->View()->Field(1003)->text();
    ASSERT_EQ(version.size(), 1);
    EXPECT_TRUE(version[0].isLetter()) << version.toStdString();
    EXPECT_EQ(window->View()->Field(1000)->text(), QString::number(id));

    // Pressing again activates the same window.
    Press(kActionInformation);
    EXPECT_EQ(main->Entry(id)->information, window);
}

TEST_F(ShellLabTest, ACameraControlledByAnotherHostOpensAsMonitor)
{
    START_LAB({"cam-a", "cam-b"});
    // The search is anchored at position 0, so the reply must begin with "ok" and not merely
    // contain it.
    ASSERT_EQ(lab.control("cam-a", "take-control").rfind("ok", 0), 0u);
    const struct {
        const char* camera;
        std::uint8_t master;
        const char* suffix;
    } cases[] = {
        {"cam-a", 0, "- Controls (RO)"},
        {"cam-b", 1, "- Controls"},
    };
    // The first row is the camera held by another host: it opens without master rights and its
    // title carries "(RO)". The second is free and opens as master, which shows that the
    // restriction belongs to the camera and not to the viewer.
    for (const auto& row : cases) {
        const auto& camera = *std::find_if(cameras.begin(), cameras.end(),
                                           [&](const auto& c) { return c.name == row.camera; });
        sTcCameraInfo info{};
        ASSERT_EQ(TcCameraInfoByAddr(Address(camera.ip), &info, nullptr), TcErrNone);
        List().SelectCamera(info.UniqueId);
        Press(kActionAttributes);
        Pump();
        ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
        const CameraEntry* entry = main->Entry(info.UniqueId);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->handle, nullptr);
        EXPECT_EQ(entry->openedAsMaster, row.master);
        ASSERT_NE(entry->attributes, nullptr);
        EXPECT_TRUE(entry->attributes->windowTitle().endsWith(QLatin1String(row.suffix)))
            << entry->attributes->windowTitle().toStdString();
        // Closing the last window that holds the camera closes it.
        entry->attributes->RequestClose();
        Pump();
        // The entry itself outlives the close, since the camera is still plugged in; just its
        // handle and window pointer are cleared.
        EXPECT_EQ(main->Entry(info.UniqueId)->handle, nullptr);
        EXPECT_EQ(main->Entry(info.UniqueId)->attributes, nullptr);
    }
}

// The lab's adapters are virtual and report no speed: the field starts
// empty, and Apply writes the shares of the speed entered.
TEST_F(ShellLabTest, ShareLinkPlansTheOpenCamerasAndAppliesTheirShares)
{
    START_LAB({"cam-a", "cam-b"});
    // Opening the attributes window is what opens a camera, and the plan covers open cameras, so
    // both get one first.
    for (int i = 0; i < 2; ++i) {
        List().SelectCamera(IdOfItem(i));
        Press(kActionAttributes);
        Pump();
    }
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    main->ShowLinkPlanDialog();
    CLinkPlanDlg* dialog = main->LinkPlanDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog->Verdict(), QStringLiteral("The adapter reports no link speed: enter the "
                                                "link's speed."));
    dialog->SetLinkMbps(500); // two full frames at 30 per second need 702.4 Mbit/s
    EXPECT_TRUE(dialog->Verdict().startsWith(QLatin1String("Refused: the cameras need 702.4")));
    EXPECT_FALSE(dialog->CanApply());

    // 1000 Mbit/s covers the 702.4 needed. The two equal cameras then get 450.0 each, 900
    // together, which is more than the 351.2 that each requires.
    dialog->SetLinkMbps(1000);
    ASSERT_TRUE(dialog->CanApply());
    dialog->OnApply();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(dialog->Table()->item(row, CLinkPlanDlg::kShare)->text(),
                  QStringLiteral("450.0"));
        // The value planned, the value shown as taken and the value read back from the camera's
        // handle must all agree, so a table that merely repeats its own plan would not pass.
        const QString setting = dialog->Table()->item(row, CLinkPlanDlg::kSetting)->text();
        EXPECT_EQ(dialog->Table()->item(row, CLinkPlanDlg::kTook)->text(), setting);
        std::uint32_t held = 0;
        ASSERT_EQ(
            TcAttrUint32Get(main->Entry(IdOfItem(row))->handle, "StreamBytesPerSecond", &held),
            TcErrNone);
        EXPECT_EQ(QString::number(held), setting);
    }
}

TEST_F(ShellLabTest, UnpluggingACameraClosesItsWindowsAndForgetsIt)
{
    START_LAB({"cam-a"});
    const std::uint32_t id = IdOfItem(0);
    Press(kActionInformation);
    Press(kActionEvents);
    Pump();
    ASSERT_NE(main->Entry(id), nullptr);
    // Taken while the entry exists, because unplugging removes the entry along with its pointers.
    // A QPointer turns null when its window is destroyed, so it can be checked afterwards without
    // touching a dead object.
    QPointer<CChildFrame> info(main->Entry(id)->information);
    QPointer<CChildFrame> events(main->Entry(id)->events);
    lab.removeCamera("cam-a");
    ASSERT_TRUE(PumpUntil([&] { return main->Entry(id) == nullptr; }, 30000));
    Pump();
    EXPECT_TRUE(info.isNull());
    EXPECT_TRUE(events.isNull());
    EXPECT_EQ(List().HostItem()->childCount(), 0);
}

} // namespace
} // namespace orvisto::test
