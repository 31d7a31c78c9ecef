/*
 * Replan computes a plan from the demands and the link speed in the spin box, refills the table
 * and decides whether Apply is enabled. OnApply then hands each camera's setting to applier_, row
 * by row, and shows what was taken. Table rows, demands_ and plan_.cameras share one index, which
 * is also the index the applier receives.
 */
#include "LinkPlanDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace orvisto {

namespace {

// Upper end of the spin box; a faster reported link is clamped to it.
constexpr int kMostLinkMbps = 400'000;

QString MbpsText(double bitsPerSecond)
{
    return QString::number(plan::Mbps(bitsPerSecond), 'f', 1);
}

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Without the editable and selectable flags the table is for reading only.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

CLinkPlanDlg::CLinkPlanDlg(QWidget* parent, std::vector<plan::sCameraDemand> demands,
                           std::uint32_t linkMbps, Applier applier)
    : QDialog(parent), demands_(std::move(demands)), applier_(std::move(applier))
{
    setObjectName(QStringLiteral("linkplan"));
    setWindowTitle(tr("Share link ..."));
    link_ = new QSpinBox(this);
    link_->setObjectName(QStringLiteral("linkMbps"));
    link_->setRange(0, kMostLinkMbps);
    link_->setSuffix(tr(" Mbit/s"));
    // 0 stands for a speed not known yet: the adapter reported none.
    link_->setSpecialValueText(tr("unknown"));
    // Set before valueChanged is connected, because Replan uses the table, the label and the
    // button, which do not exist yet.
    link_->setValue(static_cast<int>(linkMbps));
    table_ = new QTableWidget(static_cast<int>(demands_.size()), kColumns, this);
    table_->setObjectName(QStringLiteral("plan"));
    table_->setHorizontalHeaderLabels({tr("Camera"), tr("Needs (Mbit/s)"), tr("Share (Mbit/s)"),
                                       tr("Setting (B/s)"), tr("Took (B/s)")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column in sight: the dialog grows with the table.
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setWordWrap(true);
    apply_ = new QPushButton(tr("Apply"), this);
    apply_->setObjectName(QStringLiteral("apply"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("close"));

    auto* form = new QFormLayout;
    form->addRow(tr("Link speed:"), link_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(table_);
    layout->addWidget(verdict_);
    layout->addLayout(buttons);

    connect(link_, &QSpinBox::valueChanged, this, [this] { Replan(); });
    connect(apply_, &QPushButton::clicked, this, &CLinkPlanDlg::OnApply);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The first plan has to be made explicitly, as the value was set before the connection.
    Replan();
}

void CLinkPlanDlg::SetLinkMbps(std::uint32_t linkMbps)
{
    // Replanning happens through valueChanged, so setting the speed already shown changes nothing
    // and keeps the "Took" column.
    link_->setValue(static_cast<int>(linkMbps));
}

QString CLinkPlanDlg::Verdict() const
{
    return verdict_->text();
}

bool CLinkPlanDlg::CanApply() const
{
    return apply_->isEnabled();
}

void CLinkPlanDlg::Replan()
{
    // Stored before the rows are filled, since FillRow reads plan_.fits.
    plan_ = plan::MakePlan(demands_, link_->value(), kReservePercent);
    // Needs one plan entry per demand in the same order; the index is not checked.
    for (int row = 0; row < table_->rowCount(); ++row)
        FillRow(row, plan_.cameras[static_cast<std::size_t>(row)]);
    const bool known = link_->value() > 0;
    apply_->setEnabled(known && plan_.fits);
    // Tested first: with the speed at 0 the result of the plan says nothing about the cameras.
    if (!known)
        verdict_->setText(tr("The adapter reports no link speed: enter the link's speed."));
    else if (!plan_.fits)
        verdict_->setText(
            tr("Refused: the cameras need %1 Mbit/s, more than the %2 Mbit/s "
               "usable. Lower their frame rates or image sizes, or close "
               "cameras on this link.")
                .arg(MbpsText(plan_.totalNeedsBitsPerSecond), MbpsText(plan_.usableBitsPerSecond)));
    else
        verdict_->setText(Summary());
}

QString CLinkPlanDlg::Summary() const
{
    // The first arg call fills %1 and %2 together and the second fills %3; the percent sign after
    // it stays as text.
    return tr("The cameras need %1 of %2 Mbit/s usable (the link less %3% reserve).")
        .arg(MbpsText(plan_.totalNeedsBitsPerSecond), MbpsText(plan_.usableBitsPerSecond))
        .arg(kReservePercent);
}

void CLinkPlanDlg::FillRow(int row, const plan::sCameraShare& share)
{
    // Without a known speed and a fitting plan there is no share to show, so those two cells get a
    // dash while the need stays visible.
    const bool shared = plan_.fits && link_->value() > 0;
    table_->setItem(row, kCamera, Cell(QString::fromStdString(share.demand.name)));
    table_->setItem(row, kNeeds, Cell(MbpsText(share.needsBitsPerSecond)));
    table_->setItem(row, kShare, Cell(shared ? MbpsText(share.shareBitsPerSecond) : tr("-")));
    table_->setItem(row, kSetting,
                    Cell(shared ? QString::number(share.bytesPerSecondSetting) : tr("-")));
    // Emptied on each replan, because rates taken under an earlier plan no longer belong to the
    // settings shown.
    table_->setItem(row, kTook, Cell(QString()));
}

void CLinkPlanDlg::OnApply()
{
    // OnApply is public and can be called without the button, so the button's state is checked
    // here as well.
    if (!CanApply())
        return;
    // Stops at the first refusal without undoing anything. If the second of three cameras refuses,
    // the first keeps its new rate, the second shows "failed" and the third is not written.
    for (std::size_t i = 0; i < plan_.cameras.size(); ++i) {
        plan::sApplied applied;
        std::string failed;
        const int row = static_cast<int>(i);
        const eTcError status =
            applier_(i, plan_.cameras[i].bytesPerSecondSetting, applied, failed);
        if (status != TcErrNone) {
            table_->setItem(row, kTook, Cell(tr("failed")));
            verdict_->setText(
                tr("Camera %1 refused %2 (error %3); the cameras above it took "
                   "their settings.")
                    .arg(table_->item(row, kCamera)->text(), QString::fromStdString(failed))
                    .arg(status));
            return;
        }
        // This is the rate the applier reports back, which may differ from the one requested in
        // the column beside it.
        table_->setItem(row, kTook, Cell(QString::number(applied.bytesPerSecond)));
    }
    verdict_->setText(Summary() + QLatin1Char(' ') +
                      tr("Applied: each camera took the rate shown."));
}

} // namespace orvisto
