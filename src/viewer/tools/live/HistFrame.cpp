/*
 * Shows brightness counts as a line plot in a small window of fixed size. The frame owns the bins
 * and its view holds a reference to them, so Count rewrites them in place and asks for a repaint,
 * and paintEvent builds the plot afresh from the current counts and widget size.
 */
#include "HistFrame.h"

#include <QPainter>

#include <new>
#include <vector>

namespace orvisto {

CHistView::CHistView(const HistogramBins& bins, QWidget* parent) : QWidget(parent), bins_(bins)
{
    setObjectName(QStringLiteral("histview"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void CHistView::paintEvent(QPaintEvent*)
{
    const std::vector<PlotPoint> plot = HistogramPlot(bins_, width(), height());
    // A widget without width or height yields no points.
    if (plot.empty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 0, 200), 1));
    std::vector<QPoint> points;
    points.reserve(plot.size());
    for (const PlotPoint& point : plot)
        points.emplace_back(point.x, point.y);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

CHistFrame::CHistFrame(CMainFrame* main) : CChildFrame(main)
{
}

bool CHistFrame::Create(const sTcCameraInfo* info)
{
    // No maximise or minimise box, no sizing border.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (!Initialise(info, kKindHistogram))
        return false;
    view_ = new (std::nothrow) CHistView(bins_, this);
    if (!view_)
        return false;
    view_->setFixedSize(kClientWidth, kClientHeight);
    setWidget(view_);
    adjustSize();
    return true;
}

void CHistFrame::Count(const sTcFrame& frame)
{
    CountHistogram(frame, bins_);
    // update only schedules a repaint, so several frames counted in quick succession may share
    // one.
    if (view_)
        view_->update();
}

} // namespace orvisto
