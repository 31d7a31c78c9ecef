// The histogram window: how many pixels of the last good frame of the
// camera's live view have each of 256 brightness levels.
#pragma once

#include <QWidget>

#include "ChildFrame.h"
#include "HistogramBins.h"

namespace orvisto {

class CHistView : public QWidget {
    Q_OBJECT

public:
    explicit CHistView(const HistogramBins& bins, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const HistogramBins& bins_;
};

class CHistFrame : public CChildFrame {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 234;
    static constexpr int kClientHeight = 104;

    explicit CHistFrame(CMainFrame* main);
    bool Create(const sTcCameraInfo* info) override;

    // Counts a good frame of the live view (user-interface thread).
    void Count(const sTcFrame& frame);
    const HistogramBins& Bins() const { return bins_; }
    CHistView* View() const { return view_; }

private:
    HistogramBins bins_{};
    CHistView* view_ = nullptr;
};

} // namespace orvisto
