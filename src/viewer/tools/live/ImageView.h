// The live view's client: the converted picture, drawn centred at its own
// size (with scroll bars when it is larger) or stretched to the window.
// Lives on the user-interface thread like the frame handling that feeds it,
// so the picture needs no lock.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>
#include <memory>

#include <tessra.h>

#include "FilePixels.h"

namespace orvisto {

class CImageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CImageView(QWidget* parent = nullptr);
    ~CImageView() override;

    // Converts the frame into the picture unless the last one is still to
    // be painted; false when the frame is not shown (refused, too small, or
    // no memory for the picture).
    bool Accept(sTcFrame& frame);
    // A new stream starts: nothing waits to be painted.
    void ClearPending() { pending_ = false; }

    bool Scale() const { return scale_; }
    void SetScale(bool scale);
    bool ForceMono() const { return forceMono_; }
    void SetForceMono(bool forceMono) { forceMono_ = forceMono; }

    // The picture as shown (after any forced grey, before any scaling);
    // no pixels before the first frame.
    DisplayPicture Picture() const;
    // Frames converted and frames painted since the view was made.
    std::uint64_t ConvertedFrames() const { return converted_; }
    std::uint64_t PaintedFrames() const { return painted_; }
    QPoint ImageOffset() const { return offset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A picture of this geometry and depth, keeping the old one if the new
    // one cannot be made.
    bool Prepare(std::uint32_t width, std::uint32_t height, bool colour);
    void Layout();

    std::unique_ptr<std::uint8_t[]> pixels_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint64_t stride_ = 0;
    bool colour_ = false;
    QImage image_; // over pixels_, no copy
    bool scale_ = false;
    bool forceMono_ = false;
    bool pending_ = false; // converted, not yet painted
    QPoint offset_;
    std::uint64_t converted_ = 0;
    std::uint64_t painted_ = 0;
};

} // namespace orvisto
