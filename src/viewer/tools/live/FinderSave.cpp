// The live view's saves: the frame it set aside as TIFF, the shown picture
// as BMP.
#include <QApplication>
#include <QSaveFile>

#include <vector>

#include "FilePixels.h"
#include "FinderFrame.h"
#include "FrameLayout.h"
#include "ImageView.h"
#include "SavePath.h"
#include "TiffFile.h"
#include "WaitCursor.h"

namespace orvisto {
namespace {

bool WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    // Into a temporary file beside the target, renamed over it when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size && file.commit();
}

} // namespace

void CFinderFrame::OnGrabbed(sTcFrame& frame)
{
    SetBusy();
    {
        WaitCursor wait;
        if (IsYuv(frame.Format)) {
            ReportError(tr("Sorry, YUV formated frame cannot be saved."), 0);
        } else {
            const QString path = AskSavePath(this, QStringLiteral("tif"), tr("TIFF Files (*.tif)"));
            if (!path.isEmpty() && !SaveFrameAsTiff(frame, path))
                ReportError(tr("Failed to save the grabbed frame!"), 0);
        }
    }
    saving_ = nullptr;
    if (streaming_ && !stopping_ && !IsClosePending())
        Queue(frame);
    ClearBusy();
    FinishPendingClose();
}

void CFinderFrame::SaveShownAsBmp()
{
    if (!view_)
        return;
    std::vector<std::uint8_t> file;
    {
        WaitCursor wait;
        // Taken now: the picture changes while the dialog is open.
        if (!BmpFile(view_->Picture(), file))
            return;
    }
    SetBusy();
    const QString path = AskSavePath(this, QStringLiteral("bmp"), tr("BMP Files (*.bmp)"));
    if (!path.isEmpty()) {
        WaitCursor wait;
        WriteFile(path, file); // a file that cannot be written leaves no message
    }
    ClearBusy();
    FinishPendingClose();
}

} // namespace orvisto
