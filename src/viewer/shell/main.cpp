// Orvisto: desktop viewer for the cameras Tessra finds.
#include <QApplication>

#include <clocale>

#include "Messages.h"
#include "OrvistoApp.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Qt sets the user's locale for the C library; numbers shown, parsed or
    // written to files use the C form whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Orvisto"));
    orvisto::RegisterMessages();
    orvisto::COrvistoApp orvisto;
    if (!orvisto.InitInstance())
        return 1;
    return orvisto.ExitInstance(QApplication::exec());
}
