/*
 * SaveFrameAsTiff turns the frame into file samples, then lets libtiff write them through the
 * callbacks below into a QSaveFile. The target is replaced by the final commit, so each earlier
 * return leaves it as it was.
 */
#include "TiffFile.h"

#include <QSaveFile>

#include <tiffio.h>

#include <vector>

#include "FilePixels.h"

namespace orvisto {
namespace {

// libtiff writes through these into the save file, which does the
// temporary-file-and-rename part.
QSaveFile& FileOf(thandle_t handle)
{
    return *static_cast<QSaveFile*>(handle);
}

tmsize_t ReadNothing(thandle_t, void*, tmsize_t)
{
    // The file is opened for writing from scratch, so there is nothing to read back.
    return 0;
}

tmsize_t Write(thandle_t handle, void* data, tmsize_t size)
{
    return FileOf(handle).write(static_cast<const char*>(data), size);
}

toff_t Seek(thandle_t handle, toff_t offset, int whence)
{
    QSaveFile& file = FileOf(handle);
    qint64 target = static_cast<qint64>(offset);
    // libtiff passes offsets relative to whence, while QSaveFile seeks from the start: SEEK_CUR
    // with 8 at position 100 becomes 108.
    if (whence == SEEK_CUR)
        target += file.pos();
    else if (whence == SEEK_END)
        target += file.size();
    return file.seek(target) ? static_cast<toff_t>(file.pos()) : static_cast<toff_t>(-1);
}

int CloseNothing(thandle_t)
{
    // TIFFClose calls this. The file has to stay open, because SaveFrameAsTiff commits it
    // afterwards.
    return 0;
}

toff_t Size(thandle_t handle)
{
    return static_cast<toff_t>(FileOf(handle).size());
}

int MapNothing(thandle_t, void**, toff_t*)
{
    // 0 tells libtiff that the file cannot be mapped, so it uses the read and write callbacks.
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t)
{
}

void SetFields(TIFF* tiff, const sTcFrame& frame, const TiffLayout& layout)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, frame.Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, frame.Height);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 1.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 1.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    if (layout.samplesPerPixel > 1)
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    if (layout.samplesPerPixel == 4) {
        // The fourth byte is the camera's own; say so, or readers guess.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNSPECIFIED};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
}

bool WriteRows(TIFF* tiff, std::vector<std::uint8_t>& pixels, std::size_t rowBytes,
               std::uint32_t height)
{
    for (std::uint32_t row = 0; row < height; ++row) {
        // libtiff takes one scanline from the pointer, so rowBytes must match the width, samples
        // and bit depth set in SetFields.
        if (TIFFWriteScanline(tiff, pixels.data() + row * rowBytes, row, 0) < 0)
            return false;
    }
    return true;
}

} // namespace

bool SaveFrameAsTiff(const sTcFrame& frame, const QString& path)
{
    TiffLayout layout;
    std::vector<std::uint8_t> pixels;
    // Checked before the file is opened, so a refused frame creates no temporary file.
    if (!TiffLayoutOf(frame.Format, layout) || !TiffPixels(frame, pixels))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name = path.toLocal8Bit();
    TIFF* tiff = TIFFClientOpen(name.constData(), "w", &file, ReadNothing, Write, Seek,
                                CloseNothing, Size, MapNothing, UnmapNothing);
    if (!tiff)
        return false;
    SetFields(tiff, frame, layout);
    // TIFFFlush is called for its result: TIFFClose returns nothing, so an error there would go
    // unnoticed.
    const bool written =
        WriteRows(tiff, pixels, std::size_t{layout.bytesPerPixel} * frame.Width, frame.Height) &&
        TIFFFlush(tiff) != 0;
    // Closed on failure too, to free the handle, and before the commit, while the callbacks still
    // have an open file.
    TIFFClose(tiff);
    return written && file.commit();
}

} // namespace orvisto
