// The heart song's MIDI file and notes document, saved through the frame.
#include "common/FileBytes.h"
#include "common/FullDisk.h"
#include "common/Unrtf.h"
#include "midi/MemoryPortsFixture.h"

#include "midi/musicframe/MusicFrameUnit.h"
#include "platform/core/MessageBoxes.h"
#include "platform/richtext/RichTextFile.h"
#include "review/conclusion/DocumentImages.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Fixture that builds a 900×600 laid-out frame and replaces its two outside hooks, so each export
// runs without dialogs or real observation data; the suggested names and filters the frame asks
// with are recorded for checking.
class MusicExports : public MemoryPortsFixture {
protected:
    void SetUp() override
    {
        MemoryPortsFixture::SetUp();
        frame = std::make_unique<TfrMusic>();
        frame->resize(900, 600);
        frame->FrameResize();
        // A key missing from `info` yields an empty QString, which is how the tests take away the
        // surname or the observation name.
        frame->GetInfo = [this](const QString& what) { return info.value(what); };
        // Each save-dialog request is logged as (filter, suggested name) and answered with
        // `answer`; an empty `answer` acts as a cancelled dialog.
        frame->AskSaveFileName = [this](const QString& filter, const QString& name) {
            asked.append({filter, name});
            return answer;
        };
    }
    void TearDown() override
    {
        // The frame is destroyed before the base TearDown, so its closing traffic still reaches
        // the fixture's in-memory ports.
        frame.reset();
        MemoryPortsFixture::TearDown();
    }
    std::unique_ptr<TfrMusic> frame;
    QMap<QString, QString> info{{"Observation.FileName", "Ivanov_2026"}};
    QList<QPair<QString, QString>> asked;
    QString answer;
    QTemporaryDir dir;
};

// Builds intervals of 700 to 949 ms that cycle in steps of 37 modulo 250 (700, 737, 774, …) until
// their sum reaches n minutes; the last interval may overshoot, and n = 0 gives an empty list.
std::vector<int> Minutes(int n)
{
    std::vector<int> rr;
    for (int t = 0, i = 0; t < n * 60000; ++i) {
        rr.push_back(700 + (i * 37) % 250);
        t += rr.back();
    }
    return rr;
}

} // namespace

TEST_F(MusicExports, MidiFileThroughTheDialog)
{
    frame->LoadIVG(std::vector<int>{800, 1000});
    frame->SetInstrument(48);
    // The answer has no extension; the frame appends ".midi", so the file is read back from answer
    // + ".midi".
    answer = dir.filePath("song.mid");
    frame->btnSave2MidiClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].second, "Ivanov_2026.midi");
    EXPECT_TRUE(asked[0].first.endsWith("|*.midi"));
    EXPECT_EQ(ReadFileBytes(answer + ".midi"), HeartSongMidiFile(frame->Song, 48));
    EXPECT_EQ(frame->CurrentNote, 0); // playback state untouched
    // With the answer cleared and no GetInfo, the dialog is offered an empty name and the folder
    // must still hold only the first file.
    answer.clear();                   // cancelled: nothing written
    frame->GetInfo = nullptr;
    frame->btnSave2MidiClick();
    EXPECT_EQ(asked[1].second, QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Two beats make an 84-byte file on the small disk; after the disk is filled, an hour-long song
// cannot be written, and the test expects one error box naming the path and the earlier file left
// byte for byte.
TEST_F(MusicExports, AFailedMidiWriteKeepsTheOldFileAndSaysSo)
{
    FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString path = disk.Path() + "/song.midi";
    frame->LoadIVG(std::vector<int>{800, 1000});
    answer = path;
    frame->btnSave2MidiClick();
    const QByteArray old = ReadFileBytes(path);
    ASSERT_EQ(old.size(), 84);
    disk.Fill();
    frame->LoadIVG(Minutes(60));
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    frame->btnSave2MidiClick();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.contains(path));
    EXPECT_EQ(ReadFileBytes(path), old);
    disk.Free();
}

// Decodes the saved file with the external midicsv tool and compares every event, so the file's
// layout is checked by a reader other than the frame's own code.
TEST_F(MusicExports, MidicsvReadsTheFile)
{
    const QString midicsv = QStandardPaths::findExecutable("midicsv");
    PULVEX_REQUIRE(!midicsv.isEmpty(),
                   "midicsv is not installed (scripts/setup.sh --test installs it)");
    std::vector<int> rr;
    for (int i = 0; i < 20; ++i)
        rr.push_back(400 + i * 53);
    frame->LoadIVG(rr);
    answer = dir.filePath("song.midi");
    frame->btnSave2MidiClick();
    QProcess p;
    p.start(midicsv, {answer});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Format 1, one track and 96 ticks per quarter at 1,000,000 µs per quarter; program 48 is the
    // default, as SetInstrument is never called here.
    QStringList expected = {"0, 0, Header, 1, 1, 96",
                            "1, 0, Start_track",
                            "1, 0, Text_t, \"Marvend Heart Song\"",
                            "1, 0, Title_t, \"Cardio\"",
                            "1, 0, Program_c, 0, 48",
                            "1, 0, Tempo, 1000000"};
    int t = 0;
    // Unlike live playback, the file holds a note for every beat, the last included: each note-on
    // at the running time t, its note-off MidiDuration(val) ticks later.
    for (int val : rr) {
        const int note = NoteForInterval(val);
        expected << QString("1, %1, Note_on_c, 0, %2, 127").arg(t).arg(note);
        t += MidiDuration(val);
        expected << QString("1, %1, Note_off_c, 0, %2, 0").arg(t).arg(note);
    }
    expected << QString("1, %1, End_track").arg(t) << "0, 0, End_of_file";
    const QStringList got =
        QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(got, expected);
}

TEST_F(MusicExports, NotesDocument)
{
    info["Patient.Surname"] = "Ivanov";
    info["Patient.Nickname"] = "vanya";
    frame->LoadIVG(std::vector<int>(30, 1000));
    const QList<QImage> pictures = frame->NotesPictures();
    // Thirty equal beats lay out on three pages, each 600×108 pixels.
    ASSERT_EQ(pictures.size(), 3);
    for (const QImage& p : pictures)
        EXPECT_EQ(p.size(), QSize(600, 108));
    answer = dir.filePath("notes.RTF");
    frame->btnSaveNotesClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].second, "Ivanov_2026.rtf");
    // Even though the answer ends in ".RTF", the frame still appends ".rtf".
    const QString saved = answer + ".rtf";
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(saved, &doc));
    EXPECT_EQ(ImageCount(doc), 3);
    EXPECT_EQ(doc.begin().next().text(), "Ivanov");
    // The kept document holds each page as PNG, not as pixels (a day's song is
    // some 7,000 pages), and the file carries the very pages.
    ASSERT_NE(frame->NotesEditor, nullptr);
    const QTextDocument* kept = frame->NotesEditor->document();
    QList<QImage> savedPages;
    // Walks the editor's kept document and the reloaded file together: kept images must be stored
    // as encoded bytes, while the reloaded ones may come back either as QImage or as bytes and are
    // decoded either way.
    for (const QTextDocument* d : {kept, static_cast<const QTextDocument*>(&doc)})
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                if (!f.isValid())
                    continue;
                const QVariant r = d->resource(QTextDocument::ImageResource, QUrl(f.name()));
                if (d == kept)
                    EXPECT_EQ(r.userType(), QMetaType::QByteArray);
                else
                    savedPages << (r.userType() == QMetaType::QImage
                                       ? r.value<QImage>()
                                       : QImage::fromData(r.toByteArray()));
            }
    ASSERT_EQ(savedPages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(savedPages[i].convertToFormat(QImage::Format_RGB32), pictures[i]) << i;

    PULVEX_REQUIRE_UNRTF();
    const test::UnrtfRun unrtf = test::RunUnrtf(saved, "--text");
    ASSERT_TRUE(unrtf.finished);
    EXPECT_EQ(unrtf.exitCode, 0);
    EXPECT_TRUE(unrtf.output.contains("Ivanov"));
}

TEST_F(MusicExports, NotesNameLinesAndASingleBeat)
{
    info["Patient.Nickname"] = "vanya";
    frame->LoadIVG(std::vector<int>{800});
    answer = dir.filePath("one.rtf");
    frame->btnSaveNotesClick();
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(answer, &doc));
    // A single beat makes no page images; the document is a first block plus the nickname line.
    EXPECT_EQ(ImageCount(doc), 0);
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.begin().next().text(), "vanya"); // no surname: the nickname
    frame->GetInfo = nullptr;
    frame->btnSaveNotesClick();
    ASSERT_TRUE(LoadRtfFile(answer, &doc));
    // Saving again to the same path without GetInfo leaves only one block: the name line is
    // dropped.
    EXPECT_EQ(doc.blockCount(), 1);
}

// Pages are drawn at a fixed size, so a minute of song renders identically at 1600 and 800 px
// wide.
TEST_F(MusicExports, NotesPagesDoNotDependOnTheWindow)
{
    frame->LoadIVG(Minutes(1));
    frame->resize(1600, 600);
    frame->FrameResize();
    const QList<QImage> wide = frame->NotesPictures();
    frame->resize(800, 600);
    frame->FrameResize();
    EXPECT_EQ(frame->NotesPictures(), wide);
    ASSERT_GE(wide.size(), 5);
}

TEST_F(MusicExports, ChartCopiesLeaveTheLayoutAlone)
{
    frame->show();
    frame->LoadIVG(Minutes(1));
    QApplication::processEvents();
    const QRect chart1 = frame->Chart1->geometry(), chart2 = frame->Chart2->geometry();
    const struct {
        QToolButton* button;
        QSize size;
    } cases[] = {{frame->btnCopy1, {600, 400}}, {frame->btnCopy2, {300, 300}}};
    // Each copy button must put a fixed-size bitmap and an SVG on the clipboard; events are
    // processed afterwards so any deferred relayout would show up in the geometry checks.
    for (const auto& c : cases) {
        QApplication::clipboard()->clear();
        c.button->click();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data && data->hasImage());
        EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), c.size);
        EXPECT_TRUE(data->hasFormat("image/svg+xml"));
        QApplication::processEvents();
        EXPECT_EQ(frame->Chart1->geometry(), chart1);
        EXPECT_EQ(frame->Chart2->geometry(), chart2);
        EXPECT_TRUE(c.button->isVisible());
    }
}
