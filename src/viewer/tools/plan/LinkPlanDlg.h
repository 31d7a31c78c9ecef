// "Share link ...": how the open cameras share the link to this host. A
// table of each camera's need, its share of the usable link and the byte
// rate that holds it there; the link speed (prefilled from the adapter when
// it reports one) can be changed; Apply writes the rates through the library.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BandwidthPlan.h"
#include "CameraLink.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orvisto {

class CLinkPlanDlg : public QDialog {
    Q_OBJECT

public:
    // Writes camera `index`'s setting; tests replace the library.
    using Applier = std::function<eTcError(std::size_t index, std::uint64_t bytesPerSecond,
                                           plan::sApplied& applied, std::string& failed)>;

    // The table's columns.
    enum Column { kCamera, kNeeds, kShare, kSetting, kTook, kColumns };
    static constexpr std::uint32_t kReservePercent = 10;

    // `linkMbps` 0: the adapter reports no speed, the field starts empty.
    CLinkPlanDlg(QWidget* parent, std::vector<plan::sCameraDemand> demands, std::uint32_t linkMbps,
                 Applier applier);

    void SetLinkMbps(std::uint32_t linkMbps);
    // The "Apply" button: writes each camera's setting and reads it back.
    void OnApply();

    const plan::sLinkPlan& Plan() const { return plan_; }
    QTableWidget* Table() const { return table_; }
    QString Verdict() const;
    bool CanApply() const;

private:
    void Replan();
    void FillRow(int row, const plan::sCameraShare& share);
    QString Summary() const;

    std::vector<plan::sCameraDemand> demands_;
    Applier applier_;
    plan::sLinkPlan plan_;
    QSpinBox* link_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* verdict_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace orvisto
