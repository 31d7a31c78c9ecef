/*
 * Turns a frame into rows of samples with a layout, then writes them scanline by scanline to a
 * temporary file that takes the final name by rename. The samples are prepared before the file is
 * created, so a frame that cannot be converted leaves an existing file as it was. The descriptor
 * belongs to this code until libtiff has opened it, and to the TIFF handle from then on. The
 * message handlers are global to libtiff and stay silenced after the save.
 */
#include "TiffImage.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FilePixels.h"
#include "FrameImage.h"

namespace cli {

namespace {

struct sTiffImage {
    orvisto::TiffLayout layout;
    std::vector<uint8_t> pixels; // rows top to bottom, samples in host order
};

// The viewer's TIFF layout where it has one; YUV through the PNM colours.
bool Prepare(const sTcFrame& frame, sTiffImage& image)
{
    if (orvisto::TiffLayoutOf(frame.Format, image.layout))
        return orvisto::TiffPixels(frame, image.pixels);
    // WriteImage reads by row offset, so a sample count that differs from three bytes a pixel is
    // refused here: 640x480 must give exactly 921600. The leading 64-bit factor widens the product
    // beyond 32 bits.
    sPnmImage pnm;
    if (!FrameToPnm(frame, pnm) || std::strcmp(pnm.extension, "ppm") != 0 ||
        pnm.samples.size() != uint64_t{3} * frame.Width * frame.Height)
        return false;
    image.layout = {8, 3, PHOTOMETRIC_RGB, 3};
    image.pixels = std::move(pnm.samples);
    return true;
}

void SetFields(TIFF* tiff, const sTcFrame& frame, const orvisto::TiffLayout& layout)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, frame.Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, frame.Height);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    // libtiff derives the strip size from the scanline size, so width, bits and samples per pixel
    // must be set before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (layout.samplesPerPixel == 4) {
        // The fourth byte is the camera's own; say so, or readers guess.
        const uint16_t extra[] = {EXTRASAMPLE_UNSPECIFIED};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
}

bool WriteImage(TIFF* tiff, const sTcFrame& frame, sTiffImage& image)
{
    SetFields(tiff, frame, image.layout);
    const size_t rowBytes = size_t{image.layout.bytesPerPixel} * frame.Width;
    for (uint32_t row = 0; row < frame.Height; ++row)
        if (TIFFWriteScanline(tiff, image.pixels.data() + row * rowBytes, row, 0) < 0)
            return false;
    // TIFFClose returns nothing, so the flush is the last chance to learn of a failed write.
    return TIFFFlush(tiff) != 0;
}

// libtiff's own complaints would interleave with the tool's messages; the
// failure is reported once by the caller.
void Quiet(const char*, const char*, va_list)
{
}

} // namespace

bool SaveTiff(const sTcFrame& frame, const std::string& path, std::string& problem)
{
    sTiffImage image;
    if (!Prepare(frame, image)) {
        problem = "the frame (format " + std::to_string(frame.Format) + ", " +
                  std::to_string(frame.Width) + "x" + std::to_string(frame.Height) + ", " +
                  std::to_string(frame.ImageSize) + " bytes) cannot be saved";
        return false;
    }
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = "creating " + temporary + ": " + std::strerror(errno);
        return false;
    }
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    // libtiff takes over the descriptor only if this succeeds, hence the two ways of closing it
    // below; closing it in both would be a double close.
    TIFF* tiff = TIFFFdOpen(fd, temporary.c_str(), "w");
    bool written = tiff != nullptr && WriteImage(tiff, frame, image);
    if (tiff != nullptr)
        TIFFClose(tiff); // closes fd too
    else
        ::close(fd);
    // The rename comes after the close, so the final name gets the finished file and replaces an
    // older one in a single step.
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "renaming " + temporary + " to " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (!written) {
        problem = "writing " + temporary + " failed (is the disk full?)";
        ::unlink(temporary.c_str());
    }
    return written;
}

} // namespace cli
