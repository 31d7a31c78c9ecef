// The event log, the setup export and the tool actions' failure paths with
// simulated cameras on a private lab network.
#include "ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <string>

#include "ChildFrame.h"
#include "EventsFrame.h"
#include "EventsView.h"
#include "Messages.h"
#include "NetLab.h"
#include "SetupExportDialog.h"

namespace orvisto::test {
namespace {

// Start() fails inside a helper: the test must stop there too.
#define START_LAB(profile)                                                                         \
    do {                                                                                           \
        Start(profile);                                                                            \
        if (HasFatalFailure())                                                                     \
            return;                                                                                \
    } while (false)

class EventsLabTest : public ShellTest {
protected:
    void SetUp() override {}

    // One camera of the profile, listed and selected in the camera list.
    void Start(const char* profile)
    {
        lab.addCamera("cam-a", profile);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        started = true;
        ASSERT_TRUE(PumpUntil([] { return TcCameraCount() == 1; }))
            << "the library does not list the lab's camera";
        CreateMainWindow();
        ASSERT_EQ(List().HostItem()->childCount(), 1);
        id = List().HostItem()->child(0)->data(0, Qt::UserRole).toUInt();
        List().SelectCamera(id);
    }
    void TearDown() override
    {
        CMainFrame::SetFailingToolStep(std::nullopt);
        SetSetupPathPresenter({});
        if (started)
            ShellTest::TearDown();
        started = false;
    }

    // The box texts shown so far, for failure messages.
    std::string Boxes() const
    {
        std::string texts;
        for (const ShownBox& box : boxes)
            texts += box.text.toStdString() + "; ";
        return texts;
    }
    const CameraEntry& Entry() { return *main->Entry(id); }
    // The main window holds no handle and nobody else does either: this
    // process may open the camera as master again. On a busy machine a
    // command may go unanswered long enough for the library to count the
    // camera gone, until discovery hears from it again and the camera's
    // heartbeat timeout ends the lost session; a handle left open refuses
    // every open, however long this waits.
    void ExpectCameraClosed()
    {
        ASSERT_NE(main->Entry(id), nullptr);
        EXPECT_EQ(Entry().handle, nullptr);
        hTcCamera again = nullptr;
        eTcError opened = TcErrNone;
        EXPECT_TRUE(PumpUntil(
            [&] {
                opened = TcCameraOpen(id, TcAccessMaster, &again);
                return opened == TcErrNone;
            },
            15000))
            << "last open: " << opened;
        if (again) {
            EXPECT_EQ(TcCameraClose(again), TcErrNone);
        }
    }
    // Exports the setup to `path`, answering the Save-as dialog with it;
    // `during` runs while the dialog would be up.
    void Export(const QString& path, const std::function<void()>& during = {})
    {
        SetSetupPathPresenter([&](QWidget*, const QString& suggested) {
            suggestedName = suggested;
            if (during)
                during();
            return path;
        });
        Press(kActionExportSetup);
    }
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    tessra::test::NetLab lab;
    bool started = false;
    std::uint32_t id = 0;
    QString suggestedName;
    QTemporaryDir folder;
};

TEST_F(EventsLabTest, TheCamerasEventsAppearInTheLogUntilItCloses)
{
    START_LAB("events");
    Press(kActionEvents);
    ASSERT_TRUE(boxes.empty()) << Boxes();
    auto* window = qobject_cast<CEventsFrame*>(Entry().events);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Entry().handle, nullptr);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(") - Events")));

    // Acquisition start and end come with the commands alone (ids 40001, 40002).
    const hTcCamera handle = Entry().handle;
    ASSERT_EQ(TcAttrUint32Set(handle, "EventsEnable", 0x6), TcErrNone);
    ASSERT_EQ(TcCommandRun(handle, "AcquisitionStart"), TcErrNone);
    ASSERT_EQ(TcCommandRun(handle, "AcquisitionStop"), TcErrNone);
    QListWidget* list = window->View()->List();
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; })) << list->count();
    EXPECT_EQ(list->item(0)->text(),
              QStringLiteral("      0.00 : 40001 [0x00000000,0x00000000,0x00000000,0x00000000]"));
    const QString second = list->item(1)->text();
    EXPECT_TRUE(second.mid(10).startsWith(QStringLiteral(" : 40002 [0x"))) << second.toStdString();
    bool isNumber = false;
    const double seconds = second.left(10).trimmed().toDouble(&isNumber);
    EXPECT_TRUE(isNumber && seconds >= 0 && seconds < 60) << second.toStdString();
    EXPECT_EQ(list->currentRow(), 1);

    // The log was what held the camera open.
    window->RequestClose();
    Pump();
    ExpectCameraClosed();
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(EventsLabTest, AnEventLogLeftOpenWhenTheMainWindowGoesLeavesNoCallbackBehind)
{
    START_LAB("events");
    Press(kActionEvents);
    ASSERT_NE(Entry().events, nullptr);
    // The library keeps a registration by camera until it is withdrawn
    // through an open handle; a second window's events must reach it.
    delete main;
    main = nullptr;
    Pump();
    CreateMainWindow();
    List().SelectCamera(id);
    Press(kActionEvents);
    auto* window = qobject_cast<CEventsFrame*>(Entry().events);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(TcAttrUint32Set(Entry().handle, "EventsEnable", 0x6), TcErrNone);
    ASSERT_EQ(TcCommandRun(Entry().handle, "AcquisitionStart"), TcErrNone);
    ASSERT_TRUE(PumpUntil([&] { return window->View()->List()->count() == 1; }));
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(EventsLabTest, AToolActionThatFailsAfterTheOpenLeavesTheCameraClosed)
{
    START_LAB("mono");
    const struct {
        std::uint32_t action;
        ToolStep step;
        const char* box;
    } cases[] = {
        {kActionEvents, ToolStep::Allocate,
         "The following error occured : System/network resources or memory not available"},
        {kActionEvents, ToolStep::Create, "Failed to create the events window"},
        {kActionLiveView, ToolStep::Prepare, "Failed to open the camera : Camera was unplugged"},
        {kActionLiveView, ToolStep::Create, "Failed to create the live window"},
        {kActionAttributes, ToolStep::Create, "Failed to create the control window"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message()
                     << "action " << row.action << ", step " << static_cast<int>(row.step));
        boxes.clear();
        CMainFrame::SetFailingToolStep(row.step);
        Press(row.action);
        CMainFrame::SetFailingToolStep(std::nullopt);
        ASSERT_EQ(boxes.size(), 1u) << Boxes();
        EXPECT_EQ(boxes[0].text, QLatin1String(row.box));
        EXPECT_FALSE(Entry().HasWindows());
        ExpectCameraClosed();
    }
}

TEST_F(EventsLabTest, AFailedToolActionLeavesACameraHeldByAnotherWindowOpen)
{
    START_LAB("mono");
    Press(kActionEvents);
    ASSERT_NE(Entry().events, nullptr);
    const hTcCamera handle = Entry().handle;
    ASSERT_NE(handle, nullptr);
    CMainFrame::SetFailingToolStep(ToolStep::Create);
    Press(kActionLiveView);
    CMainFrame::SetFailingToolStep(std::nullopt);
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(Entry().handle, handle);
    EXPECT_EQ(Entry().live, nullptr);
    std::uint32_t width = 0;
    EXPECT_EQ(TcAttrUint32Get(handle, "Width", &width), TcErrNone);
}

TEST_F(EventsLabTest, ExportingTheSetupOfAnUnopenedCameraWritesItsLinesAndClosesIt)
{
    START_LAB("mono");
    const QString path = folder.filePath(QStringLiteral("setup.txt"));
    {
        QFile old(path); // an older export is replaced whole
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    bool openDuringDialog = true;
    Export(path, [&] { openDuringDialog = Entry().handle != nullptr; });
    EXPECT_TRUE(boxes.empty()) << Boxes();
    EXPECT_FALSE(openDuringDialog); // opened only once a file was chosen
    ExpectCameraClosed();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("setup.txt")});

    // The lines, checked against the camera read by the library itself.
    const QByteArray text = Contents(path);
    ASSERT_TRUE(text.endsWith('\n'));
    EXPECT_FALSE(text.contains('\r'));
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    const char* const* names = nullptr;
    std::uint32_t count = 0;
    ASSERT_EQ(TcAttrList(camera, &names, &count), TcErrNone);
    qsizetype next = 0; // the lines follow the library's order
    for (std::uint32_t i = 0; i < count; ++i) {
        sTcAttrInfo info{};
        ASSERT_EQ(TcAttrInfo(camera, names[i], &info), TcErrNone);
        const QByteArray prefix = QByteArray(names[i]) + " = ";
        if (info.type == TcAttrTypeCommand) {
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [&](const QByteArray& l) {
                return l.startsWith(prefix);
            })) << names[i];
            continue;
        }
        if (next < lines.size() && lines[next].startsWith(prefix))
            ++next;
    }
    EXPECT_EQ(next, lines.size()) << "line out of order or unknown: "
                                  << (next < lines.size() ? lines[next].toStdString() : "");
    for (const char* line : {"Width = 1360", "Height = 1024", "PixelFormat = Mono8",
                             "ExposureValue = 10000", "GainValue = 0"})
        EXPECT_TRUE(lines.contains(QByteArray(line))) << line;
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
    EXPECT_FALSE(suggestedName.isEmpty());
    EXPECT_FALSE(suggestedName.contains(QLatin1Char('/')));
}

TEST_F(EventsLabTest, ExportingWhileAWindowHoldsTheCameraLeavesItOpen)
{
    START_LAB("mono");
    Press(kActionEvents);
    const hTcCamera handle = Entry().handle;
    ASSERT_NE(handle, nullptr);
    // A line break in a camera's text must not forge a line of its own.
    ASSERT_EQ(TcAttrStringSet(handle, "CameraName", "two\nWidth = 1"), TcErrNone);
    const QString path = folder.filePath(QStringLiteral("held.txt"));
    Export(path);
    EXPECT_TRUE(boxes.empty()) << Boxes();
    EXPECT_EQ(Entry().handle, handle);
    EXPECT_NE(Entry().events, nullptr);
    const QByteArray text = Contents(path);
    EXPECT_TRUE(text.contains("\nWidth = 1360\n"));
    EXPECT_TRUE(text.contains("\nCameraName = two Width = 1\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("\nWidth = 1\n"));
}

TEST_F(EventsLabTest, ACancelledOrUnwritableExportLeavesNoFileAndNoOpenCamera)
{
    START_LAB("mono");
    const QString cases[] = {
        QString(),                                            // the dialog was cancelled
        folder.filePath(QStringLiteral("missing/setup.txt")), // a folder that is not there
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        Export(path);
        EXPECT_TRUE(boxes.empty()) << Boxes();
        EXPECT_EQ(Entry().handle, nullptr);
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
    ExpectCameraClosed();
}

TEST_F(EventsLabTest, ACameraUnpluggedDuringTheExportDialogWritesNothing)
{
    START_LAB("mono");
    const QString path = folder.filePath(QStringLiteral("gone.txt"));
    // The dialog's event loop sees the camera go, entry and all.
    Export(path, [&] {
        lab.removeCamera("cam-a");
        EXPECT_TRUE(PumpUntil([&] { return main->Entry(id) == nullptr; }, 30000));
    });
    ASSERT_EQ(boxes.size(), 1u) << Boxes();
    EXPECT_EQ(boxes[0].text, QStringLiteral("Failed to open the camera : Camera was unplugged"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(main->Entry(id), nullptr);
}

} // namespace
} // namespace orvisto::test
