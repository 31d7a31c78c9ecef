/*
 * Puts grabbed frames on disk and makes the directories they go in. SaveFrame builds the name from
 * the frame count and hands over to SaveTiff or WritePnm; both fill in a path and, on failure, a
 * problem text that SaveFrame reports in one place.
 */
#include "FrameFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FrameImage.h"
#include "TiffImage.h"

namespace cli {

namespace {

bool WritePnm(const sGrabbed& grabbed, const std::string& stem, std::string& path,
              std::string& problem)
{
    sPnmImage image;
    if (!FrameToPnm(grabbed.frame, image)) {
        problem = "the frame (format " + std::to_string(grabbed.frame.Format) + ", " +
                  std::to_string(grabbed.frame.Width) + "x" + std::to_string(grabbed.frame.Height) +
                  ") cannot be saved";
        return false;
    }
    path = stem + "." + image.extension;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written =
        out != nullptr &&
        std::fwrite(image.header.data(), 1, image.header.size(), out) == image.header.size() &&
        std::fwrite(image.samples.data(), 1, image.samples.size(), out) == image.samples.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
    // every fwrite succeeded.
    if (out != nullptr && std::fclose(out) != 0)
        written = false;
    if (!written)
        problem = "writing " + path + ": " + std::strerror(errno);
    return written;
}

} // namespace

bool SaveFrame(const sGrabbed& grabbed, const std::string& directory, eFileFormat format,
               std::string& name)
{
    // Five digits at least, so names sort by count: 7 gives frame-00007. A ten-digit count still
    // fits.
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%05u", grabbed.frame.FrameCount);
    std::string path, problem;
    bool saved = false;
    if (format == eFileFormat::Tiff) {
        path = directory + "/" + stem + ".tif";
        saved = SaveTiff(grabbed.frame, path, problem);
    } else {
        saved = WritePnm(grabbed, directory + "/" + stem, path, problem);
    }
    if (!saved) {
        std::fprintf(stderr, "tessra: frame %u: %s\n", grabbed.frame.FrameCount, problem.c_str());
        return false;
    }
    // Drops the directory and its slash: for "out", "out/frame-00007.tif" is cut from position 4.
    name = path.substr(directory.size() + 1);
    return true;
}

bool MakeDirectories(const std::string& path)
{
    // Makes each parent before its child: "a/b/c" tries "a", "a/b", "a/b/c". The search starts at
    // 1 so that a leading slash does not yield an empty prefix.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "tessra: creating %s: %s\n", prefix.c_str(), std::strerror(errno));
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

} // namespace cli
