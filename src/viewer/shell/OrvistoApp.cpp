/*
 * Starts the library, builds the main window and takes both down in reverse order. initialized_ is
 * set only after a successful start and cleared by ExitInstance, so the destructor stops the
 * library only if that hasn't been done yet.
 */
#include "OrvistoApp.h"

#include <QGuiApplication>
#include <QSessionManager>

#include "Icons.h"
#include "MainFrame.h"
#include "Messages.h"

namespace orvisto {

COrvistoApp::COrvistoApp(Initializer initialize) : initialize_(std::move(initialize))
{
}

COrvistoApp::~COrvistoApp()
{
    if (initialized_)
        ExitInstance(0);
}

bool COrvistoApp::InitInstance()
{
    RegisterMessages();
    if (initialize_() != TcErrNone) {
        CMainFrame::PresentBox(nullptr, QMessageBox::Critical, tr("Error!"),
                               tr("The Corvane API failed to be initialised!"));
        return false;
    }
    initialized_ = true;
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));

    main_ = new CMainFrame;
    main_->setAttribute(Qt::WA_DeleteOnClose);
    main_->setWindowIcon(WindowIcon(kIconMain));
    main_->showNormal();
    main_->update();
    // The session ends: close the tool windows and let it end.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The window is the connection's context, so the lambda is disconnected with it and
        // doesn't run on a null main_.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, main_.data(),
                         [this](QSessionManager&) { main_->CloseToolWindows(); });
    }
    main_->CreateListWindow();
    return true;
}

CMainFrame* COrvistoApp::MainWindow() const
{
    return main_;
}

int COrvistoApp::ExitInstance(int code)
{
    // Comes before TcUnInitialize because closing those cameras needs the running library. A
    // window that has already deleted itself left main_ null, and the delete does nothing.
    delete main_.data(); // closes every camera still open
    if (initialized_) {
        TcUnInitialize();
        initialized_ = false;
    }
    return code;
}

} // namespace orvisto
