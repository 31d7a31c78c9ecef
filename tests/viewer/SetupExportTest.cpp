// The setup export without a camera: the suggested file name, and a camera
// that cannot be listed writes nothing over an older export.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "SetupExportDialog.h"
#include "SetupFile.h"

namespace orvisto::test {
namespace {

TEST(SetupExport, SuggestedNameIsTheSerialWithoutFoldersOrLeadingDots)
{
    const struct {
        const char* serial;
        const char* name;
    } cases[] = {
        {"02-2100A-01234", "02-2100A-01234"},
        {"../../etc/passwd", "etcpasswd"},
        {".hidden", "hidden"},
        {"a/b.c.", "ab.c."},
        {"...", ""},
    };
    for (const auto& row : cases) {
        sTcCameraInfo info{};
        std::strcpy(info.SerialString, row.serial);
        EXPECT_EQ(SuggestedSetupFileName(info), QLatin1String(row.name)) << row.serial;
    }
    // A serial filling its field without a terminating zero.
    sTcCameraInfo full{};
    std::memset(full.SerialString, 'S', sizeof full.SerialString);
    EXPECT_EQ(SuggestedSetupFileName(full).size(),
              static_cast<qsizetype>(sizeof full.SerialString));
}

TEST(SetupExport, ACameraThatListsNothingLeavesTheOlderFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("setup.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("Width = 640\\n");
    old.close();
    EXPECT_FALSE(WriteSetupFile(nullptr, path)); // no such camera
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("Width = 640\\n"));
}

} // namespace
} // namespace orvisto::test
