/*
 * Runs the Qt side of the viewer tests without a display and drives the event loop by hand. A
 * global environment makes the application before the first test; the fixture then starts the
 * library, opens the main window and turns its message boxes into entries of a vector. Pump and
 * PumpUntil deliver queued work, so a test sees what a click or a posted message caused before it
 * checks. Teardown destroys the window before it stops the library.
 */
#include "ShellFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "Messages.h"

namespace orvisto::test {
namespace {

// One application object for the binary, made on the main thread before
// the first test.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // call.
        static int argc = 1;
        static char name[] = "viewer_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        RegisterMessages();
    }
    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

void Pump()
{
    // Handling one event may post another, so a single pass could leave work queued.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type, because processEvents outside a running event
        // loop leaves them waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool PumpUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        Pump();
        QTest::qWait(20);
    }
    return true;
}

void ShellTest::SetUp()
{
    ASSERT_EQ(TcInitialize(), TcErrNone);
    CreateMainWindow();
}

void ShellTest::CreateMainWindow()
{
    // Set before the window exists, so that a box shown during its creation is recorded too.
    CMainFrame::SetBoxPresenter(
        [this](QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) {
            boxes.push_back({icon, caption, text});
        });
    main = new CMainFrame;
    main->show();
    ASSERT_TRUE(main->CreateListWindow());
    Pump();
}

void ShellTest::TearDown()
{
    delete main;
    main = nullptr;
    Pump();
    TcUnInitialize();
    CMainFrame::SetBoxPresenter({});
}

void ShellTest::Press(std::uint32_t command)
{
    QToolButton* button = List().Button(command);
    ASSERT_NE(button, nullptr) << "command " << command;
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
}

} // namespace orvisto::test
