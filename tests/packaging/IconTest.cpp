// The theme icons are the window's icon scaled by whole factors with no smoothing: every pixel of the
// source picture is a square block of exactly its colour.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace {

// A picture that cannot be read comes back as a null image of size 0 by 0, so the size checks in
// the test fail on it before a pixel is looked up. The common format puts both pictures' colours
// in the same form.
QImage Load(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

TEST(DesktopIcons, EverySizeRepeatsEachSourcePixelAsABlock) {
    const QImage source = Load(TABULIX_ICON_SOURCE);
    ASSERT_EQ(source.size(), QSize(32, 32));
    for (const int size : {32, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon =
            Load(QString("%1/%2x%2/%3.png").arg(TABULIX_ICON_DIR).arg(size).arg(TABULIX_ICON_NAME));
        ASSERT_EQ(icon.size(), QSize(size, size));
        // For size 128 the factor is 4: icon pixels 0 to 3 come from source pixel 0, and 124 to
        // 127 from pixel 31. The size check above keeps these lookups inside the source.
        const int factor = size / source.width();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(icon.pixel(x, y), source.pixel(x / factor, y / factor)) << "at " << x << "," << y;
    }
}

TEST(DesktopIcons, ScalerRefusesSizesThatAreNoWholeMultiple) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The source is 32 pixels wide, so 48 would need a factor of 1.5 and 16 a factor below one.
    for (const char* size : {"48", "16", "0", "big"}) {
        SCOPED_TRACE(size);
        const QString output = dir.filePath(QString("icon-%1.png").arg(size));
        QProcess scaler;
        scaler.start(TABULIX_ICON_SCALE, {TABULIX_ICON_SOURCE, size, output});
        ASSERT_TRUE(scaler.waitForFinished());
        // An exit code means something only after a normal exit, so a crash must not pass for a
        // refusal.
        EXPECT_EQ(scaler.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(scaler.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(output));
    }
}

}  // namespace
