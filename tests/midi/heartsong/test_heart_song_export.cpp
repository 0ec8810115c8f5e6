// The heart song's playback arithmetic, MIDI file, file names and notes pages.
#include "SongOf.h"
#include "midi/heartsong/HeartSong.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Turns hex text into the raw bytes of an expected MIDI file.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Fixed byte pieces every expected file is assembled from, in the order head, track length, lead,
// one three-byte piece, tempo, note pieces, end.
const QByteArray kHead = Hex("4d546864000000060001000100604d54726b");
const QByteArray kLead =
    Hex("00ff0112") + QByteArray("Marvend Heart Song") + Hex("00ff0306") + QByteArray("Cardio");
const QByteArray kTempo = Hex("00ff51030f4240");
const QByteArray kEnd = Hex("00ff2f00");

} // namespace

// A two-beat song adds one eight-byte piece per beat between the tempo and the end, so its file is
// 84 bytes against 68 for the empty song, and the track length field differs accordingly.
TEST(HeartSongMidiFile, TwoBeatsAndTheEmptySongByteForByte)
{
    const QByteArray two = HeartSongMidiFile(Song({800, 1000}), 48);
    EXPECT_EQ(two.size(), 84);
    EXPECT_EQ(two, kHead + Hex("0000003e") + kLead + Hex("00c030") + kTempo +
                       Hex("00903c7f4e803c00") + Hex("0090287f61802800") + kEnd);
    const QByteArray empty = HeartSongMidiFile(THeartSong{}, 5);
    EXPECT_EQ(empty.size(), 68);
    EXPECT_EQ(empty, kHead + Hex("0000002e") + kLead + Hex("00c005") + kTempo + kEnd);
}

// Each value is checked both through MidiDuration and as the byte at offset 68 of a one-beat file;
// the table shows the result held between 1 and 127, with 0 and 5 giving 1 and 1320 and 5000
// giving 127.
TEST(HeartSongMidiFile, DurationsInTicks)
{
    const struct {
        int val, ticks;
    } cases[] = {{5, 1}, {1320, 127}, {129, 12}, {387, 38}, {0, 1}, {5000, 127}, {800, 78}};
    for (const auto& c : cases) {
        EXPECT_EQ(MidiDuration(c.val), c.ticks) << c.val;
        EXPECT_EQ(quint8(HeartSongMidiFile(Song({c.val}), 0)[68]), c.ticks) << c.val;
    }
}

// A name ending in ".midi" in any letter case keeps it and any other gains it; the notes name
// gains ".rtf" unless it already ends in lower-case ".rtf", and a folder named x.midi does not
// count.
TEST(HeartSongMidiFile, FileNames)
{
    const struct {
        const char *chosen, *midi, *notes;
    } cases[] = {
        {"/tmp/a.midi", "/tmp/a.midi", "/tmp/a.midi.rtf"},
        {"/tmp/a.MIDI", "/tmp/a.MIDI", "/tmp/a.MIDI.rtf"},
        {"/tmp/a.mid", "/tmp/a.mid.midi", "/tmp/a.mid.rtf"},
        {"/tmp/a", "/tmp/a.midi", "/tmp/a.rtf"},
        {"/tmp/a.rtf", "/tmp/a.rtf.midi", "/tmp/a.rtf"},
        {"/tmp/a.RTF", "/tmp/a.RTF.midi", "/tmp/a.RTF.rtf"},
        {"/tmp/a.rtf.x.rtf", "/tmp/a.rtf.x.rtf.midi", "/tmp/a.rtf.x.rtf.rtf"},
        {"/tmp/x.midi/a", "/tmp/x.midi/a.midi", "/tmp/x.midi/a.rtf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MidiFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.midi));
        EXPECT_EQ(NotesFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.notes));
    }
}

// The saved file must equal the bytes HeartSongMidiFile builds; a folder that does not exist makes
// the save return false and fill the error text.
TEST(HeartSongMidiFile, SavedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("song.midi");
    const THeartSong song = Song({800, 1000});
    ASSERT_TRUE(SaveHeartSongMidiFile(path, song, 48));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), HeartSongMidiFile(song, 48));
    QString error;
    EXPECT_FALSE(SaveHeartSongMidiFile(dir.filePath("no/such/folder/song.midi"), song, 48, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Every page is drawn at the fixed notes staff size, and a one-beat or empty song yields no page
// at all.
TEST(HeartSongNotesPages, TwelveSecondPages)
{
    // 30 beats of 1 s: beats 1..11 s, then from 11 s and 22 s; the last never.
    const QList<TStaffDrawing> pages = NotesPages(Song(std::vector<int>(30, 1000)));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].heads.size(), 11);
    EXPECT_EQ(pages[1].heads.size(), 11);
    EXPECT_EQ(pages[2].heads.size(), 7);
    for (const TStaffDrawing& p : pages) {
        EXPECT_EQ(p.W, kNotesStaffWidth);
        EXPECT_EQ(p.H, kNotesStaffHeight);
    }
    EXPECT_TRUE(NotesPages(Song({800})).isEmpty());
    EXPECT_TRUE(NotesPages(THeartSong{}).isEmpty());
}

// Beats end at 1, 14, 26, 27 and 28 s: the 13 s and 12 s gaps each open a page, giving 1, 1 and 2
// heads, since the last beat is never drawn.
TEST(HeartSongNotesPages, AnIntervalOfTwelveSecondsOrMoreStartsItsOwnPage)
{
    const THeartSong song = Song({1000, 13000, 12000, 1000, 1000});
    const QList<TStaffDrawing> pages = NotesPages(song);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].heads.size(), 1);
    EXPECT_EQ(pages[1].heads.size(), 1);
    EXPECT_EQ(pages[2].heads.size(), 2);
    // The page starts at its beat: the head sits at the staff's left edge.
    const TStaffGeometry g = TStaffGeometry::For(kNotesStaffWidth, kNotesStaffHeight);
    EXPECT_EQ(pages[1].heads[0][0].x(), g.NoteX(0));
}

TEST(HeartSongPlayback, StepsSeeksAndTheVolume)
{
    const TStaffGeometry g = TStaffGeometry::For(900, 145);
    // A seek on an empty song only moves the knob; so does one on a ruler too
    // narrow to stand for a time (no division by zero).
    for (const auto& [song, Wr] : {std::pair{THeartSong{}, 690}, std::pair{Song({800, 900}), 0},
                                   std::pair{Song({800, 900}), -20}}) {
        // A nonzero starting position, so an unchanged result shows the seek moved nothing.
        TPlayPosition pos{3, 1234};
        const TSeekResult r = SeekSong(song, g, 100, Wr, 29, pos);
        EXPECT_FALSE(r.Moved);
        EXPECT_EQ(pos.SongTime, 1234);
        EXPECT_EQ(pos.CurBeat, 3);
    }
    // A step over an empty song sounds no note and leaves the time at zero.
    TPlayPosition pos;
    EXPECT_FALSE(PlaybackStep(THeartSong{}, g, 690, pos).NoteOn);
    EXPECT_EQ(pos.SongTime, 0);

    // The volume: 55 px of speaker, then 260 px of wedge for a 23 px knob.
    const struct {
        int x, left, velocity, percent;
    } cases[] = {{0, 44, 0, 0},
                 {55, 44, 0, 0},
                 {185, 174, 64, 50},
                 {315, 304, 127, 100},
                 {400, 304, 127, 100}};
    // With a 322 px control and a 23 px knob, x is held inside the wedge and the knob's left is 11
    // px before it: x = 185 gives left 174 and velocity 64, half of 127, i.e. 50 percent.
    for (const auto& c : cases) {
        const TVolumeSetting v = VolumeAt(c.x, 322, 23);
        EXPECT_EQ(v.KnobLeft, c.left) << c.x;
        EXPECT_EQ(v.Velocity, c.velocity) << c.x;
        EXPECT_EQ(v.Percent, c.percent) << c.x;
    }
    // The reverse mapping: velocity 102 of 127 lies about 209 px into the 260 px wedge, so the
    // knob's left is 55 + 209 - 11.
    EXPECT_EQ(VolumeKnobLeft(102, 322, 23), 55 + 209 - 11);
}
