/*
 * Parses an impact text to tell whether a write concerns the image and which categories have to be
 * read again.
 */
#include "ImpactList.h"

#include <cstring>

namespace orvisto {

bool ImpactsImage(const char* impact)
{
    return impact && (std::strstr(impact, "/Image") || std::strcmp(impact, "/") == 0);
}

QStringList ImpactPaths(const char* impact, const char* ownCategory)
{
    QStringList paths;
    if (!impact)
        return paths;
    const QString own = QString::fromLatin1(ownCategory ? ownCategory : "/");
    for (const QString& part : QString::fromLatin1(impact).split(QLatin1Char(','))) {
        if (part.isEmpty())
            continue;
        // With "/Acquisition" as own category, "/Image,Gain,Mode" gives "/Image" and
        // "/Acquisition", the latter only once.
        const QString path = part.startsWith(QLatin1Char('/')) ? part : own;
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

} // namespace orvisto
