/*
 * Asks for an IPv4 address in four separate fields and packs them into one 32-bit number. The
 * validators limit typing to 0 to 255, and accept reads the fields from left to right when OK is
 * pressed. OK closes the dialog even with incomplete input, so the caller has to treat an address
 * of 0 as no address.
 */
#include "IPInput.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <arpa/inet.h>

namespace orvisto {

CIPInput::CIPInput(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Please enter the IP address of the camera"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("IP Address"), this));
    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("ipaddress"));
    auto* fields = new QHBoxLayout(control);
    fields->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0)
            fields->addWidget(new QLabel(QStringLiteral("."), control));
        auto* field = new QLineEdit(control);
        field->setObjectName(QStringLiteral("field%1").arg(i));
        // A plain integer validator would let "999" through as unfinished input.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]")),
            field));
        field->setMaxLength(3);
        field->setFixedWidth(40);
        field->setAlignment(Qt::AlignCenter);
        fields->addWidget(field);
        // Kept in reading order, which accept relies on: field 0 becomes the highest byte.
        fields_[i] = field;
    }
    row->addWidget(control);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIPInput::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIPInput::reject);
    layout->addWidget(buttons);
}

void CIPInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fields_[0]->setFocus();
}

void CIPInput::accept()
{
    std::uint32_t host = 0;
    bool complete = true;
    for (QLineEdit* field : fields_) {
        // An empty field fails the conversion and marks the whole address incomplete.
        bool ok = false;
        const uint value = field->text().toUInt(&ok);
        complete = complete && ok && value <= 255;
        host = (host << 8) | (value & 0xFF);
    }
    // Assigned on every OK, so an incomplete second try does not leave the earlier address behind.
    address_ = complete ? htonl(host) : 0;
    QDialog::accept();
}

} // namespace orvisto
