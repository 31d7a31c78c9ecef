// The application: library start-up and shutdown around the main window.
#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <functional>

#include <tessra.h>

namespace orvisto {

class CMainFrame;

class COrvistoApp {
    Q_DECLARE_TR_FUNCTIONS(COrvistoApp)

public:
    using Initializer = std::function<eTcError()>;

    // `initialize` starts the library; tests hand in their own.
    explicit COrvistoApp(Initializer initialize = TcInitialize);
    ~COrvistoApp();
    COrvistoApp(const COrvistoApp&) = delete;
    COrvistoApp& operator=(const COrvistoApp&) = delete;

    // Starts the library and shows the main window with the camera list.
    // False when the program must end at once (the reason was shown).
    bool InitInstance();
    // After the main window has gone: stops the library. Returns the exit code.
    int ExitInstance(int code);

    CMainFrame* MainWindow() const;

private:
    Initializer initialize_;
    QPointer<CMainFrame> main_; // deletes itself when closed
    bool initialized_ = false;
};

} // namespace orvisto
