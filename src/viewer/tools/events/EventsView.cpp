#include "EventsView.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace orvisto {

CEventsView::CEventsView(QWidget* parent)
    : QWidget(parent),
      list_(new QListWidget(this)),
      clear_(new QPushButton(tr("Clear"), this)),
      pause_(new QPushButton(tr("Pause"), this)),
      autoScroll_(new QCheckBox(tr("Auto-scroll"), this))
{
    setObjectName(QStringLiteral("eventsview"));
    list_->setObjectName(QStringLiteral("list1020"));
    clear_->setObjectName(QStringLiteral("button1021"));
    pause_->setObjectName(QStringLiteral("button1022"));
    autoScroll_->setObjectName(QStringLiteral("check1023"));

    // Lines of one height: thousands of them stay cheap to lay out.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The time column is right-aligned with blanks.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, 1, 4);
    layout->addWidget(clear_, 1, 0);
    layout->addWidget(pause_, 1, 1);
    layout->setColumnStretch(2, 1);
    layout->addWidget(autoScroll_, 1, 3);
}

} // namespace orvisto
