// The dialog that asks for a camera's IP address: four fields, each 0 to 255.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;

namespace orvisto {

class CIPInput : public QDialog {
    Q_OBJECT

public:
    explicit CIPInput(QWidget* parent = nullptr);
    // After "OK": the address in network byte order, or 0 unless all four
    // fields are filled.
    std::uint32_t Address() const { return address_; }
    QLineEdit* AddressField(std::size_t index) const { return fields_[index]; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QLineEdit*, 4> fields_{};
    std::uint32_t address_ = 0;
};

} // namespace orvisto
