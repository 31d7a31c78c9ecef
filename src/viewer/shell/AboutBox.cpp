/*
 * Fills a small modeless-or-modal dialog with an icon, three lines of text and an OK button that
 * ends it through QDialog::accept; the constructor does all the work and nothing is stored.
 */
#include "AboutBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "Icons.h"

namespace orvisto {

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Orvisto"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(WindowIcon(kIconMain).pixmap(32, 32));
    // Spans the three text rows in column 0, so the button box goes to row 3 and covers both
    // columns.
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(tr("Orvisto Version 1.21"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Viewer for GigE Vision cameras on the Tessra library"), this), 1,
                    1);
    grid->addWidget(new QLabel(tr("Built with Qt %1").arg(QLatin1String(qVersion())), this), 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, 3, 0, 1, 2);
}

} // namespace orvisto
