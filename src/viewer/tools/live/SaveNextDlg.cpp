/*
 * OnSave asks the current camera's live view to save a frame and starts a timer; OnTick then polls
 * that view until the request is gone and puts the dialog back to its idle text. The running timer
 * is the waiting state. The camera is remembered by id in armed_, and the view is looked up again
 * through liveView_ at each use.
 */
#include "SaveNextDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "FinderFrame.h"

namespace orvisto {

CSaveNextDlg::CSaveNextDlg(QWidget* parent, LiveViewOf liveView, CurrentCamera current,
                           NoLiveView noLive)
    : QDialog(parent),
      liveView_(std::move(liveView)),
      current_(std::move(current)),
      noLive_(std::move(noLive))
{
    setObjectName(QStringLiteral("savenext"));
    setWindowTitle(tr("Save next frame ..."));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("text1018"));
    text_->setAlignment(Qt::AlignCenter);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("ok"));
    save_->setDefault(true);
    // Reached through Escape and the close box only.
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &CSaveNextDlg::OnTick);
    connect(save_, &QPushButton::clicked, this, &CSaveNextDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Reset();
}

QString CSaveNextDlg::Text() const
{
    return text_->text();
}

QString CSaveNextDlg::ButtonText() const
{
    return save_->text();
}

bool CSaveNextDlg::IsWaiting() const
{
    return timer_->isActive();
}

void CSaveNextDlg::Reset()
{
    timer_->stop();
    text_->setText(tr("Click on 'Save' when ready ..."));
    save_->setText(tr("Save frame"));
}

void CSaveNextDlg::OnSave()
{
    // A second press only resets the dialog; the request stays armed.
    CFinderFrame* armedLive = armed_ ? liveView_(armed_) : nullptr;
    // While waiting, the button reads "Cancel" and the press ends here. If the armed view is gone
    // or its request is done, the press counts as a new one.
    if (timer_->isActive() && armedLive && armedLive->SaveRequested()) {
        Reset();
        return;
    }
    const std::uint32_t camera = current_();
    CFinderFrame* live = liveView_(camera);
    if (!live) {
        Reset();
        noLive_();
        return;
    }
    // A request left armed by an earlier press is not made a second time.
    if (live->SaveRequested()) {
        Reset();
        return;
    }
    // Kept apart from current_(), so the wait follows this camera even when another becomes
    // current.
    armed_ = camera;
    text_->setText(tr("Waiting for a frame ..."));
    live->RequestSave();
    timer_->start();
    save_->setText(tr("Cancel"));
}

void CSaveNextDlg::OnTick()
{
    // The live view may have gone meanwhile: look it up each time.
    CFinderFrame* live = liveView_(armed_);
    // A cleared request and a closed view both end the wait.
    if (!live || !live->SaveRequested())
        Reset();
}

} // namespace orvisto
