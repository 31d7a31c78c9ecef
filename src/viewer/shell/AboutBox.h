// "About Orvisto".
#pragma once

#include <QDialog>

namespace orvisto {

class CAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit CAboutBox(QWidget* parent = nullptr);
};

} // namespace orvisto
