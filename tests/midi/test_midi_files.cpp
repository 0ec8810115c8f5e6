/*
 * Tests TMIDI_Container's file writer and reader: the exact bytes of saved files, the
 * time-signature exponent, and that a failed or full-disk save leaves the previous file as it was.
 * It also loads fixtures and hand-made byte strings and checks their events, dump lines or error
 * texts, and checks that damaged files either load or fail with EMIDI_In_File_Error. Where the
 * external midicsv tool is installed, its listing of a written file is compared with stored CSV
 * fixtures. haveMidicsv skips those checks otherwise, and reports a failure when CI is "true".
 */
#include "midi/MSC_Container.h"
#include "midi/MSC_File.h"

#include "platform/core/Cp1251.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MidiTestUtil.h"
#include "common/FullDisk.h"

using namespace pulvex;
using namespace pulvex::test;

namespace {

const QString Fixtures = QStringLiteral(PULVEX_SOURCE_DIR "/tests/midi/fixtures/");

// Yields an empty array when the file can't be opened, so a missing file simply compares unequal.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns only from this helper, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// midicsv's reading of a file; empty (and a failure under CI) without the tool.
QString midicsv(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("midicsv"));
    if (tool.isEmpty())
        return {};
    // Waits at most ten seconds. A nonzero exit gives "midicsv failed", which never equals a
    // fixture.
    QProcess p;
    p.start(tool, {path});
    p.waitForFinished(10000);
    return p.exitCode() == 0 ? QString::fromLatin1(p.readAllStandardOutput()) : QStringLiteral("midicsv failed");
}

bool haveMidicsv()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("midicsv")).isEmpty())
        return true;
    if (qgetenv("CI") == "true")
        ADD_FAILURE() << "midicsv is not installed (scripts/setup.sh installs it)";
    return false;
}

// Builds an event and sets its port; the writer tests show the port chooses the event's track.
std::unique_ptr<TMIDI_Event> note(std::uint32_t t, int channel, int type, int key, int velocity, int port)
{
    auto e = std::make_unique<TMIDI_Event>(t, channel, type, key, velocity);
    e->SetPort(port);
    return e;
}

// Loads raw bytes; the error text, or "" when it loaded.
QString loadBytes(const QByteArray& data, TMIDI_Container& c, QStringList* dump = nullptr)
{
    // The temporary folder and its file are removed when dir leaves scope, after loading. Only
    // EMIDI_In_File_Error is turned into text; any other exception reaches the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.mid"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    try {
        c.LoadFromFile(path, dump);
    } catch (const EMIDI_In_File_Error& e) {
        return e.text();
    }
    return {};
}

// The exact 41 bytes an empty container saves: a header and one track holding the 0x58, 0x51 and
// 0x2F meta events.
const QByteArray EmptyFile = ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0, 8,
                                    0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 19,
                                    0, 0xFF, 0x58, 4, 4, 2, 32, 8,
                                    0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
                                    0, 0xFF, 0x2F, 0});

} // namespace

TEST(MidiFileWriter, EmptyContainer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.mid"));
    TMIDI_Container c;
    c.SaveToFile(path);
    const QByteArray written = readAll(path);
    EXPECT_EQ(written.size(), 41);
    EXPECT_EQ(written, EmptyFile);
    if (haveMidicsv()) {
        EXPECT_EQ(midicsv(path), QString::fromLatin1(readAll(Fixtures + QStringLiteral("writer_empty.csv"))));
    }
}

TEST(MidiFileWriter, SongOnChannelsOneAndTen)
{
    TMIDI_Container c;
    c.SetTrack_Name(1, QStringLiteral("Песня"));
    c.store_event(note(0, 1, 0xC0, 5, 0, 1));
    c.store_event(note(0, 1, 0x90, 60, 100, 1));
    c.store_event(note(4, 10, 0x90, 36, 127, 10));
    c.store_event(note(8, 1, 0x80, 60, 0, 1));
    c.store_event(note(8, 10, 0x90, 38, 90, 1));   // channel 10 but port 1: track of channel 1
    c.store_event(note(9, 3, 0x90, 40, 90, 3));    // port 3: channel 3 has a note, so its own track
    c.store_event(note(12, 5, 0xB0, 7, 90, 7));    // port 7: no note on channel 7, not written
    c.store_event(note(140, 10, 0x80, 36, 0, 10)); // delta 136: two bytes
    // Rythm 8 is written as exponent 3 (2^3 = 8), and Beats 6 as the numerator, in the first
    // track's time-signature meta.
    c.SetRythm(8);
    c.SetBeats(6);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mid"));
    c.SaveToFile(path);
    const QByteArray name = ToCp1251(QStringLiteral("Песня"));
    // The header counts four tracks: the meta track, then one per written port in ascending order,
    // 1, 3 and 10. A port with no name set gets its number as the track name, and delta times
    // restart within each track.
    QByteArray expected = ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 4, 0, 8,
                                 0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 19,
                                 0, 0xFF, 0x58, 4, 6, 3, 32, 8,
                                 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
                                 0, 0xFF, 0x2F, 0});
    expected += ByteString({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 28, 0, 0xFF, 3, 5}) + name
                + ByteString({0, 0xC0, 5, 0, 0x90, 60, 100, 8, 0x80, 60, 0, 0, 0x99, 38, 90, 0, 0xFF, 0x2F, 0});
    expected += ByteString({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 13, 0, 0xFF, 3, 1, '3',
                       9, 0x92, 40, 90, 0, 0xFF, 0x2F, 0});
    expected += ByteString({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 19, 0, 0xFF, 3, 2, '1', '0',
                       4, 0x99, 36, 127, 0x81, 0x08, 0x89, 36, 0, 0, 0xFF, 0x2F, 0});
    // Comparing hex strings makes a mismatch print readable byte lists.
    EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));
    if (haveMidicsv()) {
        EXPECT_EQ(midicsv(path), QString::fromLatin1(readAll(Fixtures + QStringLiteral("writer_song.csv"))));
    }
}

TEST(MidiFileWriter, TimeSignatureExponent)
{
    struct Row { int rythm, dd; };
    // The exponent is the whole part of log2(rythm): 6 gives 2 and 255 gives 7, while 0 and 1 both
    // give 0. Byte 27 is that exponent: 14 header bytes, 8 track-header bytes, the delta, FF 58
    // 04, then the numerator at 26.
    for (const Row& r : {Row{0, 0}, Row{1, 0}, Row{2, 1}, Row{4, 2}, Row{6, 2}, Row{8, 3}, Row{255, 7}}) {
        TMIDI_Container c;
        c.SetRythm(r.rythm);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.mid"));
        c.SaveToFile(path);
        EXPECT_EQ(int(readAll(path).at(27)), r.dd) << r.rythm;
    }
}

TEST(MidiFileWriter, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mid"));
    writeAll(path, "old content");
    TMIDI_Container c;
    c.store_event(note(10, 1, 0x90, 60, 100, 1));
    // add_event leaves the time-4 event after the time-10 one, at index 1, as the error text
    // shows. SaveToFile then throws EMSC_Error and does not touch the existing file.
    c.add_event(note(4, 1, 0x80, 60, 0, 1));
    try {
        c.SaveToFile(path);
        ADD_FAILURE();
    } catch (const EMSC_Error& e) {
        EXPECT_EQ(e.text(), "events out of time order at index 1");
    }
    EXPECT_EQ(readAll(path), "old content");
    // Saving into a folder that doesn't exist throws EInOutError.
    EXPECT_THROW(c.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.mid"))), EInOutError);
}

// A full disk is reported and the old song stays whole, never a 0-byte file.
TEST(MidiFileWriter, AFullDiskIsAnErrorAndKeepsTheOldFile)
{
    // The disk's Path is used as a folder whose free space Fill uses up and Free gives back. The
    // first save must succeed so there is an old file to protect.
    FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString path = disk.Path() + QStringLiteral("/song.mid");
    TMIDI_Container c;
    c.SaveToFile(path);
    const QByteArray old = readAll(path);
    ASSERT_EQ(old, EmptyFile);
    disk.Fill();
    for (std::uint32_t t = 0; t < 200; ++t)
        c.store_event(note(t, 1, 0x90, 60, 100, 1));
    EXPECT_THROW(c.SaveToFile(path), EInOutError);
    EXPECT_EQ(readAll(path), old);
    disk.Free();
    c.SaveToFile(path);
    EXPECT_GT(readAll(path).size(), old.size());
}

TEST(MidiFileReader, CsvmidiFixture)
{
    TMIDI_Container c;
    // Listing's strings are time:status:data1:data2. Every event read from this file has port 0.
    c.LoadFromFile(Fixtures + QStringLiteral("reader_div96.mid"));
    EXPECT_EQ(c.Division(), 96);
    const std::vector<std::string> got = Listing(c, true);
    for (int i = 0; i < c.Count(); ++i)
        EXPECT_EQ(c.Event(i)->Port(), 0);
    // Division 96: a unit is 12 ticks. The second track is not read (the header says one).
    const std::vector<std::string> expected = {
        "0:255:3:4",    "0:255:81:3",  "0:255:88:4",  "0:255:89:2", "0:192:5:0",
        "16:144:60:100", "24:144:64:90", "32:128:64:0", "32:128:60:0", "33:255:240:3",
        "34:255:247:2", "40:255:1:200", "41:255:47:0"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(c.Track_Name(16), "Song");
    // 60,000,000 µs a minute / 600,000 µs a quarter = 100 BPM.
    EXPECT_EQ(c.Micro_SPQ(), 600000);
    EXPECT_EQ(c.BPM(), 100);
    EXPECT_EQ(c.Beats(), 3);
    EXPECT_EQ(c.Rythm(), 4);
    EXPECT_EQ(c.Ticks_Per_Quarter(), 24);
    EXPECT_EQ(c.Key(), 3);
    EXPECT_FALSE(c.Major());
    // Event 9 ("33:255:240:3") is the sysex record, stored with status 255 and data1 240, and its
    // text is the bytes after the opening 0xF0.
    EXPECT_EQ(c.Event(9)->Text(), ByteString({0x43, 0x10, 0xF7}));
    EXPECT_EQ(c.Event(11)->Text().size(), 200);
    EXPECT_EQ(c.Event(11)->Text().left(3), "abc");
    EXPECT_EQ(c.Voice_Count(1), 2);
}

TEST(MidiFileReader, RawCopyLineForLine)
{
    TMIDI_Container c;
    QStringList dump;
    c.LoadFromFile(Fixtures + QStringLiteral("reader_dump.mid"), &dump);
    // The dump repeats each chunk header and event in hex. The third event has no status byte and
    // reuses 0x92, and since the events before it are at time 0, its delta of 130 becomes time
    // 130.
    const QStringList expected = {
        " 4D 54 68 64 00 00 00 06 ; header chunk",
        " 00 00 00 01 00 08 ; Format = 0, tracks = 1, division = 8",
        " 4D 54 72 6B 00 00 00 11 ; Track header, size = 17",
        "    0: FF 03 01[1 = 1]  41 ; Track name: A",
        "    0: 92 3C 64",
        "  130: 3C 00",
        "    0: FF 2F 00[1 = 0]  ; EOT",
    };
    EXPECT_EQ(dump, expected);
    EXPECT_EQ(c.Event(2)->Time(), 130u);
}

TEST(MidiFileReader, HandMadeBytesAndErrors)
{
    // A one-track, division-8 header. The track lambda writes the body size only into the lowest
    // length byte, so bodies must stay under 256 bytes.
    const QByteArray header = ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 8});
    auto track = [](const QByteArray& body) {
        return ByteString({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, int(body.size())}) + body;
    };
    struct Row { const char* what; QByteArray file; const char* error; int events; };
    // A stray data byte after a meta only adds a dump line, and the load still keeps one event. A
    // data byte with no earlier status fails. left(24) keeps only the delta and 0x90 of the note.
    // The last row's length quantity is far larger than the file.
    const Row rows[] = {
        {"data byte after a meta event", header + track(ByteString({0, 0xFF, 1, 1, 'x', 0, 0x40})), "", 1},
        {"track starting with a data byte", header + track(ByteString({0, 0x40, 0x40})), "Unexpected running status", 0},
        {"no MThd", ByteString({'R', 'I', 'F', 'F', 0, 0, 0, 6}), "This is not a legal MIDI file. MThd header lacks", 0},
        {"header length 7", ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 7}), "This is not a legal MIDI file. MThd header lacks", 0},
        {"no MTrk", header + ByteString({'M', 'T', 'r', 'x', 0, 0, 0, 0}), "This is not a legal MIDI file. Track header lacks", 0},
        {"cut inside an event", (header + track(ByteString({0, 0x90, 60, 100}))).left(24), "Unexpected EOF in MIDI file.", 0},
        {"division 4", ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 4}), "Division 4 is not supported", 0},
        {"division 0", ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0}), "Division 0 is not supported", 0},
        {"SMPTE division taken as ticks", ByteString({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28})
                                              + track(ByteString({0x83, 0x9C, 0x50, 0x90, 60, 100})), "", 1},
        {"meta length beyond the file", header + track(ByteString({0, 0xFF, 1, 0x8F, 0xFF, 0xFF, 0x7F, 'a'})),
         "Unexpected EOF in MIDI file.", 0},
    };
    for (const Row& r : rows) {
        TMIDI_Container c;
        QStringList dump;
        EXPECT_EQ(loadBytes(r.file, c, &dump), QString::fromLatin1(r.error)) << r.what << "\n" << dump.join(u'\n').toStdString();
        EXPECT_EQ(c.Count(), r.events) << r.what;
        // For each error row the dump's final line ends with the same error text, so the dump
        // shows where reading stopped.
        if (*r.error) {
            EXPECT_TRUE(dump.last().endsWith(QString::fromLatin1(r.error))) << r.what;
        }
    }
    TMIDI_Container c;
    QStringList dump;
    loadBytes(rows[0].file, c, &dump);
    EXPECT_EQ(dump.last(), "    0: 40; Unrecognized uInt8");
    TMIDI_Container smpte;
    loadBytes(rows[8].file, smpte);
    // The delta 0x83 0x9C 0x50 is 3·16384+28·128+80 = 52816 ticks. A division with the top bit set
    // is still taken as ticks and divided by division/8 = 7397, giving time 7; division 96 gives
    // 12 ticks a unit the same way.
    EXPECT_EQ(smpte.Event(0)->Time(), 52816u / (0xE728 >> 3));
}

TEST(MidiFileReader, WriterThenReaderKeepsTheTimes)
{
    TMIDI_Container c;
    // The times straddle each length boundary (127/128, 16383/16384) up to the largest four-byte
    // quantity. All notes are on port 2, so they form one track, which is named "2".
    const std::uint32_t times[] = {0, 1, 127, 128, 5000, 16383, 16384, 2000000, 0x0FFFFFFF};
    for (std::uint32_t t : times)
        c.store_event(note(t, 2, 0x90, 60, 100, 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("times.mid"));
    c.SaveToFile(path);
    TMIDI_Container back;
    back.LoadFromFile(path);
    std::vector<std::uint32_t> notes;
    // Only note-ons are gathered, since the reloaded container also holds meta events.
    for (int i = 0; i < back.Count(); ++i)
        if (is_note_on(*back.Event(i)))
            notes.push_back(back.Event(i)->Time());
    EXPECT_EQ(notes, std::vector<std::uint32_t>(std::begin(times), std::end(times)));
    EXPECT_EQ(back.Division(), 8);
    EXPECT_EQ(back.Track_Name(16), "2");
    if (haveMidicsv()) {
        EXPECT_FALSE(midicsv(path).isEmpty());
    }
}

// Runs under AddressSanitizer in CI: damaged files load or fail cleanly.
TEST(MidiFileReader, EveryCutAndFlipLoadsOrFails)
{
    // Each fixture is tried at every shorter prefix, and with each byte XORed by 0x80, 0xFF and
    // 0x01. A load must either succeed or throw EMIDI_In_File_Error; any other exception or a
    // crash fails the test.
    for (const char* fixture : {"reader_div96.mid", "reader_dump.mid"}) {
        const QByteArray good = readAll(Fixtures + QString::fromLatin1(fixture));
        ASSERT_FALSE(good.isEmpty());
        std::vector<QByteArray> damaged;
        for (int n = 0; n < good.size(); ++n)
            damaged.push_back(good.left(n));
        for (int i = 0; i < good.size(); ++i)
            for (int flip : {0x80, 0xFF, 0x01}) {
                QByteArray b = good;
                b[i] = char(b[i] ^ flip);
                damaged.push_back(b);
            }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.mid"));
        for (const QByteArray& b : damaged) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(b);
            f.close();
            TMIDI_Container c;
            QStringList dump;
            try {
                c.LoadFromFile(path, &dump);
            } catch (const EMIDI_In_File_Error&) {
            }
        }
    }
}
