/*
 * Maps numeric ids to icons by a linear search through one of two fixed tables, then loads the
 * matching pictures from the Qt resources. The tables stay separate because a number can occur in
 * both: 148 is the main icon in one and the film strip in the other.
 */
#include "Icons.h"

#include <QString>

namespace orvisto {
namespace {

struct Picture {
    int id;
    const char* file;
};

QIcon Load(const char* file)
{
    QIcon icon;
    // Both sizes go into one icon, and Qt picks by the size asked for; "eye" loads eye-16.png and
    // eye-32.png.
    icon.addFile(QStringLiteral(":/icons/%1-16.png").arg(QLatin1String(file)));
    icon.addFile(QStringLiteral(":/icons/%1-32.png").arg(QLatin1String(file)));
    return icon;
}

template <std::size_t N>
QIcon Find(const Picture (&table)[N], int id)
{
    for (const Picture& picture : table) {
        if (picture.id == id)
            return Load(picture.file);
    }
    return {};
}

constexpr Picture kWindowIcons[] = {
    {kIconInfo, "info"},        {kIconAttributes, "wrench"}, {kIconLiveView, "eye"},
    {kIconEvents, "filmstrip"}, {kIconMain, "orvisto"},      {kIconHistogram, "peaks"},
};

constexpr Picture kToolbarBitmaps[] = {
    {kBitmapInfo, "info"},           {kBitmapWrench, "wrench"}, {kBitmapEye, "eye"},
    {kBitmapTwoPeaks, "peaks"},      {kBitmapTarget, "target"}, {kBitmapExport, "export"},
    {kBitmapFilmStrip, "filmstrip"},
};

} // namespace

QIcon WindowIcon(int id)
{
    return Find(kWindowIcons, id);
}

QIcon ToolbarBitmap(int id)
{
    return Find(kToolbarBitmaps, id);
}

} // namespace orvisto
