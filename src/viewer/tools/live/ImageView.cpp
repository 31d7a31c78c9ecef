/*
 * Accept converts a frame into the pixel buffer that image_ wraps, sets pending_ and requests a
 * repaint; paintEvent draws image_ and clears pending_. While pending_ is set, further frames are
 * dropped, so a fast stream costs at most one conversion per paint. Layout derives the scroll
 * ranges and the centring offset, and has to run again whenever the picture size, the viewport
 * size or the scale mode changes.
 */
#include "ImageView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <new>

#include "DisplayConversion.h"
#include "FrameLayout.h"

namespace orvisto {

CImageView::CImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("cntview"));
    setFrameShape(QFrame::NoFrame);
    // The picture covers what it paints; the rest is filled black.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    setContextMenuPolicy(Qt::NoContextMenu);
}

CImageView::~CImageView() = default;

bool CImageView::Prepare(std::uint32_t width, std::uint32_t height, bool colour)
{
    if (pixels_ && width == width_ && height == height_ && colour == colour_)
        return true;
    const std::uint64_t stride = DisplayStride(width, colour);
    const std::uint64_t size = stride * height;
    // With a stride of at most INT32_MAX and a 32-bit height the product stays below 2^63, so a
    // size that passes both tests has not wrapped.
    if (width == 0 || height == 0 || stride > INT32_MAX || size > SIZE_MAX / 2)
        return false;
    // The new picture first; the old one stays if it cannot be made.
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[size]());
    if (!pixels)
        return false;
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    stride_ = stride;
    colour_ = colour;
    // image_ borrows the buffer. Until this assignment it still refers to the one just released
    // above, so nothing may draw in between.
    image_ = QImage(pixels_.get(), static_cast<int>(width), static_cast<int>(height),
                    static_cast<qsizetype>(stride),
                    colour ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
    Layout();
    return true;
}

bool CImageView::Accept(sTcFrame& frame)
{
    // The buffer still holds a picture nobody has seen: this frame is dropped rather than
    // converted over it.
    if (pending_) {
        viewport()->update();
        return false;
    }
    const bool colour = IsColourDisplay(frame.Format);
    if (frame.Format <= TcFmtBgra32 && !HoldsWholeImage(frame))
        return false;
    if (!Prepare(frame.Width, frame.Height, colour))
        return false;
    const DisplayTarget target{pixels_.get(), static_cast<std::size_t>(stride_)};
    ConvertForDisplay(frame, target);
    // Qualified because the member ForceMono() would otherwise hide the free function.
    if (forceMono_ && colour)
        orvisto::ForceMono(target, width_, height_);
    pending_ = true;
    ++converted_;
    viewport()->update();
    return true;
}

void CImageView::SetScale(bool scale)
{
    scale_ = scale;
    Layout();
    viewport()->update();
}

DisplayPicture CImageView::Picture() const
{
    // The pixel pointer is borrowed: a later Accept overwrites the buffer or replaces it.
    return {pixels_.get(), width_, height_, stride_, colour_};
}

void CImageView::Layout()
{
    const QSize client = viewport()->size();
    const int width = static_cast<int>(width_);
    const int height = static_cast<int>(height_);
    if (scale_) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        offset_ = QPoint(0, 0);
        return;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A 1000 pixel wide picture in an 800 pixel viewport scrolls from 0 to 200.
    horizontalScrollBar()->setRange(0, std::max(0, width - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, height - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    // A 640 pixel wide picture in an 800 pixel viewport starts at 400 - 320 = 80. An axis on which
    // the picture is larger gets 0 and is moved by its scroll bar alone.
    offset_ = QPoint(client.width() > width ? client.width() / 2 - width / 2 : 0,
                     client.height() > height ? client.height() / 2 - height / 2 : 0);
}

void CImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    if (image_.isNull()) {
        painter.fillRect(client, Qt::black);
        return;
    }
    if (scale_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(client, image_);
    } else {
        const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const QRect picture(offset_ - scrolled, image_.size());
        // Black around the picture only, so the picture itself is drawn once.
        const QRegion around = QRegion(client).subtracted(picture);
        for (const QRect& part : around)
            painter.fillRect(part, Qt::black);
        painter.drawImage(picture.topLeft(), image_);
    }
    // Repaints caused by scrolling or resizing find pending_ clear and are not counted as painted
    // frames.
    if (pending_) {
        pending_ = false;
        ++painted_;
    }
}

void CImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Layout();
}

void CImageView::scrollContentsBy(int, int)
{
    // The deltas are not needed, since paintEvent reads the scroll bar positions itself.
    viewport()->update();
}

} // namespace orvisto
