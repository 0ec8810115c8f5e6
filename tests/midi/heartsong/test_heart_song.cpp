#include "midi/heartsong/HeartSong.h"
#include "SongOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

using namespace pulvex;
using namespace pulvex::test;

namespace {

bool HasLine(const TStaffDrawing& d, QLine l)
{
    return std::any_of(d.lines.begin(), d.lines.end(),
                       [&](const TStaffLine& x) { return x.line == l; });
}

bool HasText(const TStaffDrawing& d, const QString& t)
{
    return std::any_of(d.texts.begin(), d.texts.end(),
                       [&](const TStaffText& x) { return x.text == t; });
}

// The staff of a 809 x 150 picture: s = 5, c = 75, m = 20, k = 29.
const TStaffGeometry kG = TStaffGeometry::For(809, 150);

} // namespace

TEST(HeartSongNotes, NoteOfEachInterval)
{
    const struct { int ms, note; } cases[] = {
        {800, 60}, {1000, 40}, {405, 100}, {395, 100}, {415, 98},
        {1390, 1}, {5000, 1}, {130, 127}, {0, 127}, {-50, 127}, {1385, 2}, {135, 126} /* 126.5 to even */,
    };
    for (auto c : cases)
        EXPECT_EQ(NoteForInterval(c.ms), c.note) << c.ms;
}

TEST(HeartSongNotes, BeatsTimesAndIntervalClasses)
{
    const THeartSong s = Song({800, 1000, 900, 800});
    ASSERT_EQ(s.Heart_Song.size(), 4u);
    EXPECT_EQ(s.Heart_Song[0].time, 800);
    EXPECT_EQ(s.Heart_Song[3].time, 3500);
    EXPECT_EQ(s.Heart_Song[0].int_, 0);
    EXPECT_EQ(s.Heart_Song[1].int_, 20 % 12);
    EXPECT_EQ(s.Heart_Song[2].note, 50);
    EXPECT_EQ(s.Heart_Song[2].int_, 10);
    EXPECT_EQ(s.MeanNote, 52); // 3500 / 4 = 875 ms
}

TEST(HeartSongNotes, MeanNoteChoosesTheOctaveShiftAndItsMark)
{
    const THeartSong low = Song(std::vector<int>(20, 1500));
    EXPECT_EQ(low.MeanNote, 0);
    TStaffDrawing d = PageView(low, kG, 0);
    EXPECT_TRUE(HasText(d, "24"));
    // The mark sits below the staff: the dashed line at c + 11s.
    EXPECT_TRUE(HasLine(d, QLine(70, 75 + 55, 809 - 20, 75 + 55)));
    // Note 1 drawn as 37 (C#2): o = 3, offset 0 -> y = Round(7.5 * 5) + 75.
    ASSERT_FALSE(d.heads.isEmpty());
    EXPECT_EQ(d.heads[0][0].y(), 113); // 37.5 rounds to the even 38

    const THeartSong high = Song(std::vector<int>(20, 400));
    EXPECT_EQ(high.MeanNote, 100);
    d = PageView(high, kG, 0);
    EXPECT_TRUE(HasLine(d, QLine(70, 75 - 55, 809 - 20, 75 - 55)));
    // Note 100 drawn as 64: the head's centre on the lowest treble line (c - s).
    EXPECT_EQ(d.heads[0][0].y(), 73); // Round(-2.5) = -2

    const THeartSong mid = Song(std::vector<int>(20, 800));
    EXPECT_FALSE(HasText(PageView(mid, kG, 0), "24"));
    EXPECT_FALSE(HasText(PageView(THeartSong{}, kG, 0), "24"));
}

TEST(HeartSongCharts, PieSlices)
{
    const THeartSong empty = Song({});
    EXPECT_TRUE(empty.empty());
    for (double v : empty.Intervals)
        EXPECT_EQ(v, 0);

    const THeartSong one = Song({800});
    EXPECT_EQ(one.Intervals[4], 100.0);
    EXPECT_EQ(one.Intervals[0] + one.Intervals[1] + one.Intervals[2] + one.Intervals[3], 0);
    EXPECT_EQ(one.Tonality[0], 0);
    EXPECT_EQ(one.Tonality[1], 0);

    // 16 beats: 15 unisons and one step of a fifth (800 -> 730 ms: 60 -> 67).
    std::vector<int> rr(15, 800);
    rr.push_back(730);
    const THeartSong s = Song(rr);
    EXPECT_DOUBLE_EQ(s.Intervals[1], 6.2); // 62.5 rounds to the even 62
    EXPECT_DOUBLE_EQ(s.Intervals[4], 93.8);
}

TEST(HeartSongCharts, Triads)
{
    const THeartSong s = Song({730, 780, 810});
    EXPECT_EQ(s.Heart_Song[0].note, 67);
    EXPECT_EQ(s.Heart_Song[1].note, 62);
    EXPECT_EQ(s.Heart_Song[2].note, 59);
    EXPECT_EQ(s.MajorCount, 1);
    EXPECT_EQ(s.MinorCount, 1);
    EXPECT_EQ(s.Tonality[0], 50.0);
    EXPECT_EQ(s.Tonality[1], 50.0);

    // The reverse order matches the same rows.
    const THeartSong r = Song({810, 780, 730});
    EXPECT_EQ(r.MajorCount, 1);
    EXPECT_EQ(r.MinorCount, 1);

    const THeartSong two = Song({730, 780});
    EXPECT_EQ(two.MajorCount + two.MinorCount, 0);
    EXPECT_EQ(two.Tonality[0], 0);

}

TEST(HeartSongCharts, TriadCountsOfLongSongsAreEveryTablesRowByRow)
{
    // Songs over every note, and songs held to a few intervals so that triads are frequent.
    std::mt19937 random(6101);
    for (const auto& [lowest, highest] : {std::pair{300, 1700}, std::pair{700, 860}}) {
        std::vector<int> rr(20000);
        for (int& v : rr)
            v = lowest + int(random() % unsigned(highest - lowest));
        const THeartSong s = Song(rr);
        int major = 0, minor = 0;
        for (const TTriadTable& t : TriadTables)
            count_triads(s.Heart_Song, t, major, minor);
        EXPECT_GT(major + minor, 100);
        EXPECT_EQ(s.MajorCount, major);
        EXPECT_EQ(s.MinorCount, minor);
    }
}

TEST(HeartSongStaff, EmptyStaff)
{
    TStaffDrawing d;
    DrawStaff(d, kG, 0, true);
    EXPECT_TRUE(d.filled);
    EXPECT_EQ(d.lines.size(), 12); // ten staff lines and the two left edges
    EXPECT_TRUE(HasLine(d, QLine(20, 50, 789, 50)));
    EXPECT_TRUE(HasLine(d, QLine(20, 100, 789, 100)));
    EXPECT_FALSE(HasLine(d, QLine(20, 75, 789, 75)));
    EXPECT_EQ(d.texts.size(), 4);
    EXPECT_EQ(d.texts[0].pos, QPoint(55, 49));
    EXPECT_EQ(d.trebleClef, QRect(18, 45, 25, 32)); // 32.5 rounds to 32
    EXPECT_EQ(d.bassClef, QRect(18, 77, 27, 20));
}

TEST(HeartSongStaff, HeadsStemsAndLedgers)
{
    struct Case {
        int note;
        int y;          // lower point of the head
        bool up;        // stem upward
        int ledgers;    // ledger lines
    };
    // s = 5, g = 2, x = k + m = 49 at t = 0.
    const Case cases[] = {
        {60, 77, true, 1}, {61, 77, true, 1}, {64, 73, true, 0}, {70, 65, true, 0},
        {71, 63, false, 0}, {48, 95, true, 0}, {49, 95, false, 0}, {40, 107, true, 3},
        {84, 43, false, 3}, // the outer staff line counts among them
    };
    for (const Case& c : cases) {
        TStaffDrawing d;
        DrawNote(d, kG, 60, c.note, 1, 0);
        ASSERT_EQ(d.heads.size(), 1) << c.note;
        EXPECT_EQ(d.heads[0][0], QPoint(49, c.y)) << c.note;
        EXPECT_EQ(d.heads[0].back(), d.heads[0][0]);
        const QLine up(49 + 2 + 1, c.y - 5, 49 + 2 + 1, c.y - 25);
        const QLine down(49 - 2 - 1 + 1, c.y - 1, 49 - 2 - 1 + 1, c.y + 20);
        EXPECT_EQ(HasLine(d, up), c.up) << c.note;
        EXPECT_EQ(HasLine(d, down), !c.up) << c.note;
        const int ledgers = int(std::count_if(d.lines.begin(), d.lines.end(), [](const TStaffLine& l) {
            return l.line.x1() == 49 + 6 && l.line.x2() == 49 - 6;
        }));
        EXPECT_EQ(ledgers, c.ledgers) << c.note;
    }
    TStaffDrawing d;
    DrawNote(d, kG, 60, 60, 1, 0);
    EXPECT_TRUE(HasLine(d, QLine(55, 75, 43, 75))); // at y - g
}

TEST(HeartSongStaff, BarLinesSharpsAndTheRightEdge)
{
    TStaffDrawing d;
    DrawNote(d, kG, 60, 60, 2, 0);
    EXPECT_TRUE(HasLine(d, QLine(34, 50, 34, 100)));
    d = {};
    DrawNote(d, kG, 60, 60, 0, 0);
    EXPECT_FALSE(HasLine(d, QLine(34, 50, 34, 100)));
    d = {};
    DrawNote(d, kG, 60, 61, 1, 0);
    EXPECT_TRUE(HasLine(d, QLine(49 - 2 - 4, 77 - 10, 49 - 2 - 4, 77 + 3)));
    EXPECT_EQ(d.lines.size(), 4 + 1 + 1);

    // W - W div 20 = 769; D = (769 - 29) / 12.5 = 59.2 px/s.
    const double lastT = (769 - 49) / 59.2 * 1000; // x exactly at the edge
    d = {};
    DrawNote(d, kG, 60, 60, 1, lastT);
    EXPECT_EQ(d.heads.size(), 1);
    d = {};
    DrawNote(d, kG, 60, 60, 1, lastT + 20);
    EXPECT_TRUE(d.heads.isEmpty());
    EXPECT_TRUE(d.lines.isEmpty());
}

TEST(HeartSongStaff, PageAndFollowViews)
{
    // Beats end at 1000, 2000, ... 14000 ms.
    const THeartSong s = Song(std::vector<int>(14, 1000));
    EXPECT_EQ(PageView(s, kG, 0).heads.size(), 11); // 1000 .. 11000 below 12000
    const THeartSong shortSong = Song({1000, 1000, 1000});
    EXPECT_EQ(PageView(shortSong, kG, 0).heads.size(), 3); // the last beat included

    // With no look-back at T = 4000 the beats at t <= 0 go (and 5000..13000 show).
    EXPECT_EQ(FollowView(s, kG, 0, 4000, 0).heads.size(), 9);
    // The right edge (t up to 12162 ms) and t = 700 exactly both cut.
    EXPECT_EQ(FollowView(s, kG, 0, 300, 0).heads.size(), 11);
    EXPECT_EQ(FollowView(s, kG, 0, 299, 0).heads.size(), 12);
    // Ten beats of look-back from the current one: beats 2..11.
    EXPECT_EQ(FollowView(s, kG, 12, 0, 0).heads.size(), 10);
    EXPECT_EQ(FollowView(s, kG, 13, 0, 0).heads.size(), 0);
    // The last beat never shows.
    EXPECT_EQ(FollowView(shortSong, kG, 0, 0, 0).heads.size(), 2);
    // Playback's look-back of 5 s.
    EXPECT_EQ(FollowView(s, kG, 0, 5000, 5000).heads.size(), 12);
}

TEST(HeartSongStaff, TinyPictureDrawsWithoutHanging)
{
    // Too low for a line spacing: the ledger lines must not loop forever.
    const THeartSong s = Song({1500, 1500, 1500, 400, 400});
    for (int W : {0, 10, 809})
        for (int H : {0, 20}) {
            const TStaffGeometry g = TStaffGeometry::For(W, H);
            PageView(s, g, 0);
            FollowView(s, g, 0, 0, 5000);
        }
    TStaffDrawing d;
    DrawNote(d, TStaffGeometry::For(809, 20), 60, 20, 1, 0);
    EXPECT_EQ(d.heads.size(), 1);
    // A note shifted below zero still lands on a real pitch class.
    d = {};
    DrawNote(d, kG, 100, 1, 1, 0); // drawn as -35: C# three octaves below octave 0
    ASSERT_EQ(d.heads.size(), 1);
    EXPECT_EQ(d.heads[0][0].y(), 75 + 142); // Round((8 * 3.5 + 0.5) * 5)
}

TEST(HeartSongRuler, TicksLabelsAndKnob)
{
    const TRulerDrawing r = DrawTimeRuler(400, 30, "%d мин");
    ASSERT_EQ(r.lines.size(), 7);
    EXPECT_EQ(r.lines[0], QLine(10, 10, 390, 10));
    EXPECT_EQ(r.lines[1], QLine(10, 4, 10, 16));
    EXPECT_EQ(r.lines[2], QLine(86, 4, 86, 16));
    EXPECT_EQ(r.lines[6], QLine(390, 4, 390, 16));
    ASSERT_EQ(r.texts.size(), 5);
    EXPECT_EQ(r.texts[0].text, "1 мин");
    EXPECT_EQ(r.texts[4].pos, QPoint(390, 16));
    EXPECT_TRUE(r.texts[4].rightAligned);

    EXPECT_EQ(RulerKnobCentre(400, 0), 10);
    EXPECT_EQ(RulerKnobCentre(400, 150000), 190);
    EXPECT_EQ(RulerKnobCentre(400, 900000), 390);
    // A ruler with no width or a negative one (the frame before it has a size).
    for (int Wr : {0, 1, -50, -206}) {
        EXPECT_EQ(RulerKnobCentre(Wr, 0), Wr / 40) << Wr;
        EXPECT_EQ(RulerKnobCentre(Wr, 150000), Wr / 40) << Wr;
        EXPECT_EQ(DrawTimeRuler(Wr, 0, "%d").texts.size(), 5);
    }
}
