// The viewer shell without cameras: messages, texts, titles, the
// information window, the camera list's toolbar and seek, start-up failure
// and a clean exit. Runs in a private, empty network namespace.
#include "ShellFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <arpa/inet.h>

#include <cstring>
#include <set>

#include "AboutBox.h"
#include "ChildFrame.h"
#include "IPInput.h"
#include "Icons.h"
#include "InfoFrame.h"
#include "Messages.h"
#include "OrvistoApp.h"
#include "StatusTexts.h"

namespace orvisto::test {
namespace {

// A camera record that needs no library or network. Several tests spell out its values in their
// expected texts, so a change here must be carried into them: the serial and display name appear
// in window titles, and the id 0x00ABCDEF appears as decimal 11259375.
sTcCameraInfo SampleCamera()
{
    sTcCameraInfo info{};
    info.UniqueId = 0x00ABCDEF;
    std::strcpy(info.SerialString, "02-2100A-01234");
    info.PartNumber = 2100;
    info.PartVersion = 'A';
    info.InterfaceId = 3;
    info.InterfaceType = TcInterfaceEthernet;
    // Sixteen characters and no terminating zero, as a camera may send it.
    std::memcpy(info.DisplayName, "ABCDEFGHIJKLMNOP", 16);
    return info;
}

// Any of the sixteen, without fields.
class AnyMessage : public WindowMessage {
public:
    // Lets a test build a message from a loop index, where the concrete classes would each need
    // their own fields.
    explicit AnyMessage(Msg message) : WindowMessage(message) {}
};

// Walks the message numbers from 0 and checks that number, name and event type lead to one
// another. RegisterMessages has already run for the whole binary, so calling it again here also
// shows that a second call does no harm.
TEST(Messages, SixteenNamesRegisterOnceEachAsDistinctTypes)
{
    RegisterMessages();
    std::set<int> types;
    for (int i = 0; i < kMessageCount; ++i) {
        const auto message = static_cast<Msg>(i);
        const QEvent::Type type = MessageType(message);
        EXPECT_GE(type, QEvent::User);
        EXPECT_EQ(RegisteredType(MessageName(message)), type) << MessageName(message);
        // The set drops duplicates, so its final size of 16 proves that no two messages share an
        // event type.
        types.insert(type);
        AnyMessage event(message);
        const WindowMessage* seen = AsMessage(&event);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->message(), message);
    }
    EXPECT_EQ(types.size(), 16u);
    // An event of plain type QEvent::User belongs to no message and must be turned away, though it
    // lies in the range open to applications.
    QEvent ordinary(QEvent::User);
    EXPECT_EQ(AsMessage(&ordinary), nullptr);
    EXPECT_STREQ(MessageName(Msg::TcCameraEvent), "TcCameraEvent");
    EXPECT_STREQ(MessageName(Msg::CommandForwarding), "CommandForwarding");
}

// MessageAs gives the event back as the requested class when the kind fits and null when it does
// not. Receivers such as the removal spy in the lab tests depend on that null to skip foreign
// events.
TEST(Messages, AnEventIsReadOnlyAsItsOwnKindWithItsFields)
{
    const CameraActionMessage action({0x00ABCDEF, kActionLiveView});
    EXPECT_EQ(action.type(), RegisteredType("CameraAction"));
    const CameraActionMessage* seen = MessageAs<CameraActionMessage>(&action);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->uniqueId, 0x00ABCDEFu);
    EXPECT_EQ(seen->action, kActionLiveView);
    EXPECT_EQ(MessageAs<CameraRemovalMessage>(&action), nullptr);
    QEvent ordinary(QEvent::User);
    EXPECT_EQ(MessageAs<CameraActionMessage>(&ordinary), nullptr);
    // An unregistered name yields QEvent::None, a value that no registered message can have,
    // because their types start at QEvent::User.
    EXPECT_EQ(RegisteredType("NoSuchMessage"), QEvent::None);
}

// Code 0 leaves the text as it is; other codes append " : " and a description. Codes without a
// description of their own, such as 23, 25 and 0xFFFFFFFF, share "Unknown error". The blank at the
// end of the text for 19 is part of the expected string.
TEST(StatusTexts, ErrorBoxTextAppendsTheDescriptionOfANonZeroCode)
{
    const struct {
        std::uint32_t code;
        const char* expected;
    } cases[] = {
        {0, "Failed"},
        {1, "Failed : Unexpected camera fault"},
        {7, "Failed : Camera cannot be opened in the specified mode"},
        {10, "Failed : System/network resources or memory not available"},
        {19, "Failed : Attribute is not this type (wrong access function) "},
        {22, "Failed : Streaming port is blocked by the firewall"},
        {23, "Failed : Unknown error"},
        {25, "Failed : Unknown error"},
        {0xFFFFFFFF, "Failed : Unknown error"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ErrorBoxText("Failed", row.code), QString::fromLatin1(row.expected)) << row.code;
}

TEST(ChildFrameTitle, SerialNameAndTheKindsSuffix)
{
    const sTcCameraInfo info = SampleCamera();
    const char* const suffixes[] = {"- Controls",    "- Controls (RO)", "- View",
                                    "- Information", "- Histogram",     "- Events"};
    // The kind is an index into the suffixes, so their order in the array must match the numbering
    // of the window kinds. The display name has no terminating zero, and the title must still stop
    // after its sixteen characters.
    for (int kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(CChildFrame::Title(info, kind),
                  QStringLiteral("02-2100A-01234 (ABCDEFGHIJKLMNOP) ") +
                      QLatin1String(suffixes[kind]));
    }
    EXPECT_EQ(CListFrame::ItemText(info), QStringLiteral("02-2100A-01234 (ABCDEFGHIJKLMNOP)"));
}

TEST(Icons, EveryNamedPictureIsInTheResources)
{
    for (int id :
         {kIconInfo, kIconAttributes, kIconLiveView, kIconEvents, kIconMain, kIconHistogram})
        EXPECT_FALSE(WindowIcon(id).pixmap(16, 16).isNull()) << id;
    for (int id : {kBitmapInfo, kBitmapWrench, kBitmapEye, kBitmapTwoPeaks, kBitmapTarget,
                   kBitmapExport, kBitmapFilmStrip})
        EXPECT_FALSE(ToolbarBitmap(id).pixmap(16, 16).isNull()) << id;
    // An unknown id gives a null icon. Without this check the loops above could pass on a function
    // that returns some picture for whatever it is asked.
    EXPECT_TRUE(WindowIcon(1).isNull());
}

TEST(IPInput, AddressOnlyWhenAllFourFieldsAreFilled)
{
    const struct {
        const char* fields[4];
        std::uint32_t expected; // host order
    } cases[] = {
        {{"192", "168", "77", "11"}, 0xC0A84D0B},
        {{"10", "77", "0", "50"}, 0x0A4D0032},
        {{"192", "168", "", "11"}, 0},
        {{"", "", "", ""}, 0},
    };
    for (const auto& row : cases) {
        // A new dialog for each row, so that no field keeps text from the row before.
        CIPInput dialog;
        for (std::size_t i = 0; i < 4; ++i)
            dialog.AddressField(i)->setText(QString::fromLatin1(row.fields[i]));
        dialog.accept();
        EXPECT_EQ(dialog.Address(), htonl(row.expected)) << row.fields[0] << "." << row.fields[3];
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    CIPInput dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Please enter the IP address of the camera"));
    // Each field takes 0 to 255 only.
    QTest::keyClicks(dialog.AddressField(0), QStringLiteral("999"));
    EXPECT_NE(dialog.AddressField(0)->text(), QStringLiteral("999"));
}

TEST(AboutBox, TitleAndVersionLine)
{
    CAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Orvisto"));
    bool version = false;
    // The version may stand in any of the box's labels, so the test does not depend on their order
    // or names.
    for (QLabel* label : box.findChildren<QLabel*>())
        version = version || label->text() == QStringLiteral("Orvisto Version 1.21");
    EXPECT_TRUE(version);
}

// The application takes its library start as a function, which lets the test return an error
// without breaking the real library. InitInstance must then refuse, show one box and leave no main
// window.
TEST(Application, FailedLibraryStartShowsTheErrorAndCreatesNothing)
{
    std::vector<ShownBox> boxes;
    CMainFrame::SetBoxPresenter(
        [&](QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
            // No window exists yet at this point, so the box has to come without an owner.
            EXPECT_EQ(owner, nullptr);
            boxes.push_back({icon, caption, text});
        });
    COrvistoApp app([] { return TcErrInternalFault; });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainWindow(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("The Corvane API failed to be initialised!"));
    // The presenter is shared by the whole class and this one refers to the local vector, so it
    // must be gone before the vector is.
    CMainFrame::SetBoxPresenter({});
}

// Goes through a full run of the application on the real library: start, menu exit, window gone,
// library stopped. It uses no fixture, because the application object starts and stops the library
// itself.
TEST(Application, ExitFromTheMenuClosesTheWindowAndStopsTheLibrary)
{
    CMainFrame::SetBoxPresenter(
        [](QWidget*, QMessageBox::Icon, const QString&, const QString& text) {
            // This run expects no box, so any that appears is reported as a failure with its text.
            ADD_FAILURE() << "unexpected box: " << text.toStdString();
        });
    {
        COrvistoApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* window = app.MainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->ListWindow(), nullptr);
        EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Corvane"));
        auto* exit = window->findChild<QAction*>(QStringLiteral("exit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
        exit->trigger();
        // Triggering the action need not destroy the window at once, so the events are pumped
        // until the application has dropped its pointer.
        ASSERT_TRUE(PumpUntil([&] { return app.MainWindow() == nullptr; }));
        EXPECT_EQ(app.ExitInstance(0), 0);
        // The library is stopped: calls are out of sequence now.
        std::uint32_t connected = 0;
        sTcCameraInfo info{};
        // Asking the library is the proof that ExitInstance stopped it: the lookup reports a bad
        // sequence and the list call fills nothing.
        EXPECT_EQ(TcCameraInfo(1, &info), TcErrBadSequence);
        EXPECT_EQ(TcCameraList(&info, 1, &connected), 0u);
    }
    CMainFrame::SetBoxPresenter({});
}

TEST_F(ShellTest, MainWindowHasTheMenuTheCameraListAndReady)
{
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Orvisto"));
    EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
    QStringList menu;
    // The search also returns actions without an object name; these are skipped, since the names
    // are what the test compares.
    for (QAction* action : main->findChildren<QAction*>()) {
        if (!action->objectName().isEmpty())
            menu << action->objectName();
    }
    for (const char* name : {"saveNextFrame", "linkPlan", "about", "exit", "help"})
        EXPECT_TRUE(menu.contains(QLatin1String(name))) << name;
    EXPECT_EQ(List().windowTitle(), QStringLiteral("Cameras"));
    EXPECT_EQ(List().size(), QSize(220, 300));
    EXPECT_FALSE(List().windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(List().windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Makes twelve presses, six camera commands in each of two states, and each must give the same
// single warning. The seek button is left out because it works without a selected camera.
TEST_F(ShellTest, WithNoCameraTheTreeShowsOnlyHostAndEveryToolAsksForASelection)
{
    ASSERT_EQ(List().Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(List().HostItem()->text(0), QStringLiteral("Host"));
    EXPECT_EQ(List().HostItem()->data(0, Qt::UserRole).toUInt(), kHostItemData);
    EXPECT_EQ(List().HostItem()->childCount(), 0);
    EXPECT_EQ(List().Tree()->currentItem(), nullptr);

    // Nothing selected, then "Host" selected: the same answer.
    for (bool hostSelected : {false, true}) {
        if (hostSelected)
            List().Tree()->setCurrentItem(List().HostItem());
        for (std::uint32_t command : {kActionInformation, kActionAttributes, kActionLiveView,
                                      kActionHistogram, kActionEvents, kActionExportSetup}) {
            // Emptied before each press, so that the count of one belongs to this command alone.
            boxes.clear();
            Press(command);
            ASSERT_EQ(boxes.size(), 1u) << command;
            EXPECT_EQ(boxes[0].text, QStringLiteral("You must select a camera first.")) << command;
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Error ..."));
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        }
    }
    // After all these presses the main window must hold no camera entry, so the refusal comes
    // before any entry is made.
    EXPECT_EQ(main->EntryCount(), 0u);
}

// The array is in display order, which is not the order of the command numbers: 2 stands fifth and
// 1 last. Each position is checked through the action's object name, for example "command10" for
// the first.
TEST_F(ShellTest, ToolbarHasSevenButtonsInOrderWithTheirStatusTexts)
{
    const struct {
        std::uint32_t command;
        const char* text;
    } buttons[] = {
        {10, "Show camera's info"},
        {11, "Show camera's attributes"},
        {12, "Show live view from the camera"},
        {13, "Show camera's histogram"},
        {2, "Show camera's events"},
        {15, "Seek a camera by using its IP address"},
        {1, "Export the camera setup to a text file"},
    };
    const QList<QAction*> actions = List().ToolBar()->actions();
    ASSERT_EQ(actions.size(), 7);
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        EXPECT_EQ(actions[static_cast<qsizetype>(i)]->objectName(),
                  QStringLiteral("command%1").arg(buttons[i].command));
        QToolButton* button = List().Button(buttons[i].command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        EXPECT_TRUE(button->isEnabled());
        // Enter and leave are sent straight to the button, since the offscreen platform has no
        // real pointer to move. Delivery is immediate, so the status text can be read without
        // pumping.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(main->StatusText(), QLatin1String(buttons[i].text));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
    }
}

// Errors get the warning icon and a description of their code, warnings the information icon and
// their bare text. The second row shows that an error with code 0 appends nothing.
TEST_F(ShellTest, ErrorAndWarningReportsShowTheirBoxes)
{
    const struct {
        Msg message;
        const char* text;
        std::uint32_t code;
        const char* caption;
        QMessageBox::Icon icon;
        const char* shown;
    } cases[] = {
        {Msg::ErrorReport, "Something failed", 25, "Error ...", QMessageBox::Warning,
         "Something failed : Unknown error"},
        {Msg::ErrorReport, "Something failed", 0, "Error ...", QMessageBox::Warning,
         "Something failed"},
        {Msg::ErrorReport, "Failed to open the camera", 7, "Error ...", QMessageBox::Warning,
         "Failed to open the camera : Camera cannot be opened in the specified mode"},
        {Msg::WarningReport, "Mind this", 0, "Warning ...", QMessageBox::Information, "Mind this"},
    };
    for (const auto& row : cases) {
        // Each report must produce exactly one box, so those of the row before are removed first.
        boxes.clear();
        const QString text = QLatin1String(row.text);
        if (row.message == Msg::ErrorReport)
            PostMessage<ErrorReportMessage>(main, {text, row.code});
        else
            PostMessage<WarningReportMessage>(main, {text});
        Pump();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QLatin1String(row.caption));
        EXPECT_EQ(boxes[0].icon, row.icon);
        EXPECT_EQ(boxes[0].text, QLatin1String(row.shown));
    }
}

TEST_F(ShellTest, SeekingAnAddressWithoutACameraSaysSo)
{
    List().SeekAddress(0); // an incompletely filled address
    Pump();
    EXPECT_TRUE(boxes.empty());
    List().SeekAddress(htonl(0xC0A84D63));
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Sorry, no such camera was detected."));
    EXPECT_EQ(List().HostItem()->childCount(), 0);
}

// The id belongs to no camera, so fetching its details fails. The expected text ends in " : ",
// which means that an error code with a description came along, and the failed action must leave
// no entry behind.
TEST_F(ShellTest, ActionOnAnUnknownCameraReportsTheInfoFailureAndMakesNoEntry)
{
    PostMessage<CameraActionMessage>(main, {0x123456, kActionInformation});
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Failed to get camera's info : ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(main->EntryCount(), 0u);
}

// Such messages can arrive late, after a camera or window has gone. The main window and the list
// must drop them without a box, a new entry or a new tree item.
TEST_F(ShellTest, MessagesAboutUnknownWindowsAndCamerasAreIgnored)
{
    CInfoFrame stranger(main); // never created: in no camera's entry
    SendMessage<ChildEventMessage>(main, {ChildChange::Destroyed, &stranger, 0x42});
    PostMessage<CameraRemovalMessage>(main, {0x42});
    // The query starts with a handle that is not null, so the null found afterwards must have been
    // written by the main window and is not just the initial value.
    CommandGetHandleMessage query({0x42, reinterpret_cast<hTcCamera>(&stranger)});
    SendMessage(main, query);
    EXPECT_EQ(query.handle, nullptr);
    SendMessage<CommandForwardingMessage>(main, {kForwardToLiveView, 0x42});
    // A removal of an unlisted camera still reaches the main window.
    PostMessage<TcCameraEventMessage>(&List(), {TcLinkRemove, 0x42});
    PostMessage<TcCameraEventMessage>(&List(), {7, 0x42});
    Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(main->EntryCount(), 0u);
    EXPECT_EQ(List().HostItem()->childCount(), 0);
}

// Fills the window from a record in memory, so no camera is needed. The third row uses an
// interface type other than the two named ones and expects "Giga-Ethernet", the text used when the
// type is not Firewire.
TEST_F(ShellTest, InformationWindowShowsTheSixFieldsReadOnly)
{
    const struct {
        std::uint32_t interfaceType;
        std::uint32_t partVersion;
        const char* type;
        const char* version;
    } cases[] = {
        {TcInterfaceEthernet, 'A', "Giga-Ethernet", "A"},
        {TcInterfaceFirewire, 'C', "Firewire", "C"},
        {7, 'B', "Giga-Ethernet", "B"},
    };
    for (const auto& row : cases) {
        sTcCameraInfo info = SampleCamera();
        info.InterfaceType = row.interfaceType;
        info.PartVersion = row.partVersion;
        // The test does not delete the window: the close request at the end of the round does,
        // once its events are pumped.
        auto* window = new CInfoFrame(main);
        ASSERT_TRUE(window->Create(&info));
        window->Show(WindowIcon(kIconInfo));
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("02-2100A-01234 (ABCDEFGHIJKLMNOP) - Information"));
        CInfoView* view = window->View();
        EXPECT_EQ(view->objectName(), QStringLiteral("infoview"));
        EXPECT_FALSE(view->isEnabled());
        // The unique id is shown in decimal: 0x00ABCDEF is 11259375.
        EXPECT_EQ(view->Field(1000)->text(), QStringLiteral("11259375"));
        EXPECT_EQ(view->Field(1002)->text(), QStringLiteral("02-2100A-01234"));
        EXPECT_EQ(view->Field(1001)->text(), QStringLiteral("2100"));
        EXPECT_EQ(view->Field(1003)->text(), QLatin1String(row.version));
        EXPECT_EQ(view->Field(1004)->text(), QLatin1String(row.type));
        EXPECT_EQ(view->Field(1005)->text(), QStringLiteral("3"));
        // The six fields have the consecutive control numbers 1000 to 1005, so one loop reaches
        // them all.
        for (int control = 1000; control <= 1005; ++control) {
            EXPECT_TRUE(view->Field(control)->isReadOnly());
            EXPECT_EQ(view->Field(control)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        }
        window->RequestClose();
        Pump();
    }
    EXPECT_TRUE(boxes.empty());
}

// A close request during work is remembered and not carried out. The window survives the first
// pump with the close pending, and goes after the work is marked as ended and FinishPendingClose
// is called.
TEST_F(ShellTest, BusyWindowClosesOnlyWhenItsWorkEnds)
{
    sTcCameraInfo info = SampleCamera();
    auto* window = new CInfoFrame(main);
    ASSERT_TRUE(window->Create(&info));
    window->Show(WindowIcon(kIconInfo));
    // Turns null when the window is destroyed, so the test can ask whether it still exists without
    // using a pointer that may dangle.
    QPointer<CInfoFrame> alive(window);
    window->SetBusy();
    window->RequestClose();
    Pump();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(window->IsClosePending());
    // The busy mark has to go first, since a window that is still busy puts off its close.
    window->ClearBusy();
    window->FinishPendingClose();
    Pump();
    EXPECT_TRUE(alive.isNull());
}

// Asks for a size that fits and then for one that cannot. The main window gets a definite size
// first, so that 100 by 80 lies well inside the area and 5000 by 5000 well outside.
TEST_F(ShellTest, FitClientSizeKeepsTheWindowInsideTheMdiArea)
{
    main->resize(800, 600);
    Pump();
    sTcCameraInfo info = SampleCamera();
    auto* window = new CInfoFrame(main);
    ASSERT_TRUE(window->Create(&info));
    // Lifts the window's own size limits, so that the results come from FitClientSize and not from
    // a minimum or maximum set earlier.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->Show(WindowIcon(kIconInfo));
    window->FitClientSize(100, 80);
    // The requested size applies to the inner widget; the frame around it is added on top.
    EXPECT_EQ(window->widget()->size(), QSize(100, 80));
    window->FitClientSize(5000, 5000);
    const QSize area = main->MdiArea()->viewport()->size();
    // The outer size is what gets limited here, and it must stay at least 25 pixels below the
    // visible area in both directions.
    EXPECT_LE(window->width(), area.width() - 25);
    EXPECT_LE(window->height(), area.height() - 25);
    window->RequestClose();
    Pump();
}

} // namespace
} // namespace orvisto::test
