// "Atlas.cfg" lookups and the two atlas pictures, on a small atlas folder made here.
#include "review/atlas/AtlasPictures.h"

#include "common/HangGuard.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pulvex;

namespace {

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open skips the write but
// does not stop the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every pixel gets the one fill colour, so a test can tell which overlay covers a point by
// comparing a single pixel with a QColor.
void WriteImage(const QString& path, QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path));
}

// Builds a throwaway atlas folder with a 40x40 white body and small single-colour zone pictures.
// Its Cp1251 "Atlas.cfg" mixes letter case, uses backslash paths, gives zone 9 a non-numeric Y and
// repeats the "Man" key on its last line.
class AtlasFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        atlas = dir.path() + "/Atlas/";
        ASSERT_TRUE(QDir().mkpath(atlas + "Man"));
        WriteImage(atlas + "Man/Body.PNG", {40, 40}, Qt::white);
        // Zone 1 at (2, 3): N grey, Y yellow, R red. Zone 9 lies under zone 12.
        WriteImage(atlas + "Man/z1n.png", {4, 4}, Qt::gray);
        WriteImage(atlas + "Man/z1y.png", {4, 4}, Qt::yellow);
        WriteImage(atlas + "Man/z1r.png", {4, 4}, Qt::red);
        WriteImage(atlas + "Man/z9.png", {10, 10}, Qt::blue);
        WriteImage(atlas + "Man/z12.png", {10, 10}, Qt::green);
        // The text is turned into Cp1251 because the comment line is Cyrillic, and lines end in
        // CRLF.
        WriteFile(atlas + "Atlas.cfg",
                  ToCp1251(QStringLiteral("; атлас\r\n"
                                          "MAN=man\\body.png\r\n"
                                          "man1.n=Man\\z1n.png\r\nMan1.N.x=2\r\nMan1.N.Y=3\r\n"
                                          "Man1.Y=Man\\z1y.png\r\nMan1.Y.X=2\r\nMan1.Y.Y=3\r\n"
                                          "Man1.R=Man\\z1r.png\r\nMan1.R.X=2\r\nMan1.R.Y=3\r\n"
                                          "Man9.N=Man\\z9.png\r\nMan9.N.X=20\r\nMan9.N.Y=abc\r\n"
                                          "Man12.N=Man\\z12.png\r\nMan12.N.X=25\r\n"
                                          "Man12.N.Y=5\r\nMan=other.png\r\n")));
    }
    QTemporaryDir dir;
    QString atlas;
    const TMeridianZones zones = MakeMeridianZones();
};

} // namespace

TEST_F(AtlasFolder, LookupsIgnoreLetterCase)
{
    TAtlasConfig cfg;
    ASSERT_TRUE(cfg.Load(atlas));
    // The raw value comes back unchanged, and the later "Man=other.png" line does not replace the
    // first one.
    EXPECT_EQ(cfg.Value("man"), "man\\body.png"); // the first line of a name wins
    // The backslash path, written in lower case, resolves to the file's real spelling on disk,
    // "Man/Body.PNG".
    EXPECT_EQ(cfg.PicturePath("mAn"), atlas + "Man/Body.PNG");
    EXPECT_EQ(cfg.Offset("MAN1.N"), QPoint(2, 3));
    EXPECT_EQ(cfg.Offset("Man9.N"), QPoint(20, 0)); // not a number
    EXPECT_EQ(cfg.Offset("Man5.N"), QPoint(0, 0));  // missing
    EXPECT_TRUE(cfg.PicturePath("Man5.N").isEmpty());
    EXPECT_TRUE(cfg.Picture("Woman").isNull());
}

TEST_F(AtlasFolder, PicturesByClassInDrawingOrder)
{
    TAtlasConfig cfg;
    ASSERT_TRUE(cfg.Load(atlas));
    // The array is zero-based, so indexes 0, 8 and 11 tick zones 1, 9 and 12.
    std::array<bool, kAtlasZoneCount> ticked{};
    ticked[0] = ticked[8] = ticked[11] = true;
    TMeridians values{};
    struct Case {
        float value;
        QColor pic2;
    } cases[] = {{0, Qt::yellow}, {10, Qt::gray}, {79.9f, Qt::gray}, {80, Qt::red}};
    for (const Case& c : cases) {
        values[0] = c.value;
        const TAtlasPictures p = BuildAtlasPictures(cfg, "Man", ticked, values, zones);
        ASSERT_EQ(p.Pic1.size(), QSize(40, 40));
        // Zone 1's 4x4 picture sits at (2, 3) and covers x 2..5 and y 3..6, so (3, 4) falls inside
        // it.
        EXPECT_EQ(p.Pic1.pixelColor(3, 4), QColor(Qt::gray)) << c.value;
        EXPECT_EQ(p.Pic2.pixelColor(3, 4), c.pic2) << c.value;
        EXPECT_EQ(p.Pic1.pixelColor(1, 1), QColor(Qt::white));
        // Zone 12 is laid over zone 9 where they overlap.
        EXPECT_EQ(p.Pic1.pixelColor(22, 2), QColor(Qt::blue));
        // Zone 9 at (20, 0) covers x 20..29 and y 0..9, and zone 12 at (25, 5) covers x 25..34 and
        // y 5..14. Point (22, 2) is in zone 9 only, while (27, 7) is in both and shows the
        // later-drawn green.
        EXPECT_EQ(p.Pic1.pixelColor(27, 7), QColor(Qt::green));
    }
    // Nothing ticked: the base alone.
    const TAtlasPictures bare = BuildAtlasPictures(cfg, "Man", {}, values, zones);
    // With nothing ticked, (3, 4) keeps the body's white.
    EXPECT_EQ(bare.Pic2.pixelColor(3, 4), QColor(Qt::white));
}

TEST_F(AtlasFolder, NoConfigDrawsNothing)
{
    ASSERT_TRUE(QFile::remove(atlas + "Atlas.cfg"));
    TAtlasConfig cfg;
    EXPECT_FALSE(cfg.Load(atlas));
    std::array<bool, kAtlasZoneCount> all;
    all.fill(true);
    // With no configuration, nothing is drawn even with every zone ticked, not even the body.
    const TAtlasPictures p = BuildAtlasPictures(cfg, "Man", all, {}, zones);
    EXPECT_TRUE(p.Pic1.isNull());
    EXPECT_TRUE(p.Pic2.isNull());
}

// A picture name may lead anywhere: a FIFO is skipped at once (the base alone
// is drawn), and a configuration of megabytes is not read at all.
TEST_F(AtlasFolder, AFifoPictureOrAHugeConfigIsRefused)
{
    ASSERT_TRUE(QFile::remove(atlas + "Man/z1n.png"));
    // The FIFO takes the name of zone 1's N picture. Opening a FIFO for reading with no writer
    // blocks under POSIX, so a loader that opened it would wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(atlas + "Man/z1n.png").constData(), 0600), 0);
    TAtlasConfig cfg;
    ASSERT_TRUE(cfg.Load(atlas));
    std::array<bool, kAtlasZoneCount> ticked{};
    ticked[0] = true;
    {
        test::HangGuard guard;
        EXPECT_TRUE(cfg.Picture("Man1.N").isNull());
        const TAtlasPictures p = BuildAtlasPictures(cfg, "Man", ticked, {}, zones);
        // Zone 1's N picture is refused, so the base white stays at (3, 4).
        EXPECT_EQ(p.Pic1.pixelColor(3, 4), QColor(Qt::white));
    }

    // The file is one byte over the limit. The failed Load also drops the values from the earlier
    // successful load.
    ASSERT_TRUE(QFile::resize(atlas + "Atlas.cfg", kMaxSettingsFileSize + 1));
    EXPECT_FALSE(cfg.Load(atlas));
    EXPECT_TRUE(cfg.Value("Man").isEmpty());
}
