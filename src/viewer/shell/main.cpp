// Orvisto: desktop viewer for the cameras Tessra finds.
#include <QApplication>

#include "Messages.h"
#include "OrvistoApp.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvisto"));
    orvisto::RegisterMessages();
    orvisto::COrvistoApp orvisto;
    if (!orvisto.InitInstance())
        return 1;
    return orvisto.ExitInstance(QApplication::exec());
}
