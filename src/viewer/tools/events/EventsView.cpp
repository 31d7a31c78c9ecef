/*
 * Builds the log's form and keeps the list's font small enough for the widest expected line.
 * FitFont runs once during construction and again on each resize, starting from the system's fixed
 * font every time, so the text can grow back when the list widens.
 */
#include "EventsView.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "EventLine.h"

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
    // A permanent scroll bar keeps the text width constant as lines arrive; FitFont deducts it.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The time column is right-aligned with blanks: a fixed font.
    FitFont();

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, 1, 4);
    layout->addWidget(clear_, 1, 0);
    layout->addWidget(pause_, 1, 1);
    // The empty third column takes the spare width, which pushes the check box to the right edge.
    layout->setColumnStretch(2, 1);
    layout->addWidget(autoScroll_, 1, 3);
}

void CEventsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitFont();
}

void CEventsView::FitFont()
{
    constexpr double kSmallestPoints = 6;
    // The data words print at eight digits whatever they hold, and the time is padded to ten
    // characters, so the five-digit id is what sets the sample's width.
    sTcCameraEvent widest{};
    widest.Id = 65535;
    for (std::uint32_t& word : widest.Words)
        word = 0xFFFFFFFF;
    const QString sample = EventLine(99999.99, widest);
    const int room = list_->width() - list_->verticalScrollBar()->sizeHint().width() -
                     2 * list_->frameWidth() - 8;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Shrinks by half a point until the sample fits or the floor is reached. A font sized in
    // pixels reports -1 points and is left as it is.
    while (font.pointSizeF() > kSmallestPoints &&
           QFontMetrics(font).horizontalAdvance(sample) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != list_->font())
        list_->setFont(font);
}

} // namespace orvisto
