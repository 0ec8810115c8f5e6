// Playing the heart song over an in-memory MIDI port: every message, in order.
#include "midi/MemoryPortsFixture.h"

#include "common/Requirements.h"
#include "midi/musicframe/MusicFrameUnit.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace pulvex;
using namespace pulvex::test;

namespace {

Bytes On(int note, int velocity)
{
    return {0x90, uint8_t(note), uint8_t(velocity)};
}
Bytes Off(int note)
{
    return {0x80, uint8_t(note), 0};
}

// Intervals around 760 ms that swing slowly, for totalMs of song.
// The lines a legend label shows, as plain text (a long name is broken onto a
// second line in rich text).
QStringList LabelLines(const QString& label)
{
    if (!Qt::mightBeRichText(label))
        return {label};
    return QTextDocumentFragment::fromHtml(label)
        .toPlainText()
        .replace(QChar::LineSeparator, u'\n')
        .split(u'\n');
}

std::vector<int> WavyRR(int totalMs)
{
    std::vector<int> rr;
    for (int t = 0, i = 0; t < totalMs; ++i) {
        rr.push_back(760 + int(90 * std::sin(i / 4.0)) + (i * 37) % 60);
        t += rr.back();
    }
    return rr;
}

// A program folder whose language table is the shipped music table, in `language`.
bool LayOutMusicTable(const QTemporaryDir& program, const char* language)
{
    QDir().mkpath(program.filePath("Language"));
    QFile::link(QStringLiteral(PULVEX_APP_DIR "/Language/music.xls"),
                program.filePath("Language/music.xls"));
    QFile ini(program.filePath("Language/language.ini"));
    return ini.open(QIODevice::WriteOnly) &&
           ini.write(QByteArray("Language=") + language + "\r\n") > 0;
}

class MusicPlayback : public MemoryPortsFixture {
protected:
    void SetUp() override
    {
        MemoryPortsFixture::SetUp();
        ports->addOutput(MemPort("Synth"));
        Refresh();
        frame = std::make_unique<TfrMusic>();
        frame->resize(900, 600); // a ruler of 690 px
        frame->FrameResize();
        frame->show(); // the ports open when the frame is first shown
        ports->clearSent();
    }
    void TearDown() override
    {
        frame.reset();
        MemoryPortsFixture::TearDown();
    }
    std::vector<Bytes> Sent() const { return ports->sent("Synth"); }
    // Timer steps until the song stops or `limit` steps have run; the steps
    // are driven here, never by the event loop, so the test owns the clock.
    int Steps(int limit = 100000)
    {
        int n = 0;
        while (frame->Playing && n < limit) {
            frame->TimerMidiTimer();
            ++n;
        }
        return n;
    }
    void Seek(int x)
    {
        frame->imSong_scrollMouseDown({x, 5});
        frame->imSong_scrollMouseMove({x, 5});
        frame->imSong_scrollMouseUp({x, 5});
    }
    static int NoteOns(const std::vector<Bytes>& sent)
    {
        return int(
            std::count_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] == 0x90; }));
    }
    std::unique_ptr<TfrMusic> frame;
};

} // namespace

TEST_F(MusicPlayback, PlaysEachBeatButTheLastAfterANoteOff)
{
    const struct {
        std::vector<int> rr;
        int steps;
        std::vector<Bytes> sent;
    } cases[] = {
        {{800, 1000, 600}, 81, {Off(0), On(60, 102), Off(60), On(40, 102), Off(40)}},
        // The note of the song before is the one silenced at the start.
        {{800}, 27, {Off(40)}},                             // one beat plays nothing
        {{800, 1000}, 61, {Off(40), On(60, 102), Off(60)}}, // two beats: only the first
    };
    for (const auto& c : cases) {
        frame->LoadIVG(c.rr);
        ports->clearSent();
        frame->btnPlayPauseClick();
        EXPECT_TRUE(frame->TimerMidi->isActive());
        EXPECT_EQ(Steps(), c.steps) << c.rr.size();
        EXPECT_FALSE(frame->TimerMidi->isActive());
        EXPECT_EQ(Sent(), c.sent) << c.rr.size();
        EXPECT_EQ(frame->SongTime, 0);
        EXPECT_EQ(frame->CurBeat, 0);
    }
}

TEST_F(MusicPlayback, VolumeSliderSetsTheNextNoteOn)
{
    EXPECT_EQ(frame->NoteVelocity, 102);
    EXPECT_EQ(frame->vol_pos->x(), 12 + 55 + 209 - 11);
    // Moves without the button held change nothing.
    frame->reg_vol2MouseMove({185, 10});
    EXPECT_EQ(frame->NoteVelocity, 102);
    frame->reg_vol2MouseDown({185, 10});
    frame->reg_vol2MouseMove({185, 10});
    frame->reg_vol2MouseUp({185, 10});
    EXPECT_EQ(frame->NoteVelocity, 64);
    EXPECT_EQ(frame->vol_pos->x(), 12 + 185 - 11);
    EXPECT_TRUE(frame->Label4->text().endsWith(QStringLiteral(" 50%")));
    EXPECT_EQ(frame->reg_vol->toolTip(), frame->Label4->text());
    EXPECT_EQ(frame->reg_vol2->toolTip(), frame->Label4->text());
    frame->LoadIVG(std::vector<int>{800, 1000});
    ports->clearSent();
    frame->btnPlayPauseClick();
    Steps();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Off(0), On(60, 64), Off(60)}));
}

TEST_F(MusicPlayback, InstrumentMenu)
{
    QList<QAction*> sections = frame->PopupMenu1->actions();
    ASSERT_EQ(sections.size(), 16);
    for (QAction* s : sections)
        ASSERT_EQ(s->menu()->actions().size(), 8);
    frame->InstrumentItemClick(13);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 13}}));
    frame->PopupMenu1Popup();
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(sections[k]->isChecked(), k == 1);
        for (QAction* item : sections[k]->menu()->actions())
            EXPECT_EQ(item->isChecked(), item->data().toInt() == 13);
    }
    // The section's item, as a user clicks it.
    sections[2]->menu()->actions()[3]->trigger();
    EXPECT_EQ(frame->CurrentProgram, 19);
    EXPECT_EQ(Sent().back(), (Bytes{0xC0, 19}));
}

TEST_F(MusicPlayback, SixFoldSpeedPauseAndResume)
{
    frame->LoadIVG(std::vector<int>{800, 1000, 600});
    ports->clearSent();
    frame->btnPlaySpeedClick();
    EXPECT_EQ(frame->TimerMidi->interval(), 5);
    EXPECT_EQ(frame->TimerMidi->timerType(), Qt::PreciseTimer);
    frame->btnPlayPauseClick();
    Steps(30);
    EXPECT_EQ(frame->SongTime, 900);
    EXPECT_EQ(frame->CurBeat, 1);
    frame->btnPlayPauseClick(); // pause
    EXPECT_FALSE(frame->Playing);
    EXPECT_FALSE(frame->TimerMidi->isActive());
    frame->TimerMidiTimer(); // a late tick of a stopped timer does nothing
    EXPECT_EQ(frame->SongTime, 900);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Off(0), On(60, 102), Off(60)}));
    frame->btnPlaySpeedClick();
    EXPECT_EQ(frame->TimerMidi->interval(), 30);
    frame->btnPlayPauseClick(); // resume where it was
    Steps();
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Off(0), On(60, 102), Off(60), Off(60), On(40, 102), Off(40)}));
}

TEST_F(MusicPlayback, SeekSnapsBackToTheBeatBefore)
{
    ASSERT_EQ(frame->iSong_scroll->width(), 690);
    frame->LoadIVG(std::vector<int>(60, 1000)); // a minute
    // a = 40 - 17 = 23: 23 * 300000 div 656 = 10518 ms, in beat 10 (ends at 11 s).
    Seek(40);
    EXPECT_EQ(frame->CurBeat, 9);
    EXPECT_EQ(frame->SongTime, 10000);
    EXPECT_EQ(frame->iScroll_reg->x(), 206 + 23 + 14);
    EXPECT_FALSE(frame->LastStaff.heads.isEmpty());
    ports->clearSent();
    frame->btnPlayPauseClick();
    Steps(5);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Off(0), On(40, 102)}));

    // A point before the first beat goes back to the start.
    frame->btnStopClick();
    Seek(17);
    EXPECT_EQ(frame->SongTime, 0);
    EXPECT_EQ(frame->CurBeat, 0);

    // Within the last 5 s: the staff is cleared and the position kept.
    Seek(17 + 121); // 55335 ms
    EXPECT_EQ(frame->SongTime, 55335);
    EXPECT_EQ(frame->CurBeat, 0);
    EXPECT_TRUE(frame->LastStaff.heads.isEmpty());

    // Moves without the button held do not seek.
    frame->imSong_scrollMouseMove({40, 5});
    EXPECT_EQ(frame->SongTime, 55335);
}

TEST_F(MusicPlayback, SeekOnAnEmptySongOnlyMovesTheKnob)
{
    frame->LoadIVG({});
    const QList<QList<QPoint>> heads = frame->LastStaff.heads;
    const int lines = int(frame->LastStaff.lines.size());
    Seek(100);
    EXPECT_EQ(frame->SongTime, 0);
    EXPECT_EQ(frame->CurBeat, 0);
    EXPECT_EQ(frame->iScroll_reg->x(), 206 + 83 + 14);
    EXPECT_EQ(frame->LastStaff.lines.size(), lines);
    frame->btnPlayPauseClick();
    EXPECT_EQ(Steps(3), 3);
    EXPECT_EQ(frame->SongTime, 0);
}

TEST_F(MusicPlayback, KeepsSoundingAfterShortIntervalsAndALateSeek)
{
    // A run of 10 ms intervals, then ordinary beats: all of those still sound.
    std::vector<int> rr = {500};
    rr.insert(rr.end(), 20, 10);
    rr.insert(rr.end(), {600, 700, 800, 900});
    frame->LoadIVG(rr);
    ports->clearSent();
    frame->btnPlayPauseClick();
    Steps();
    const std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 7u);
    const std::vector<Bytes> tail(sent.end() - 7, sent.end());
    EXPECT_EQ(tail, (std::vector<Bytes>{Off(127), On(80, 102), Off(80), On(70, 102), Off(70),
                                        On(60, 102), Off(60)}))
        << "the beats after the run";
    // The first beat, beats 1..6 of the run and every third after (one a step), then three.
    EXPECT_EQ(NoteOns(sent), 1 + 10 + 3);

    // Play after a seek into the last 5 s of a 20-beat song: beats 15..18 sound.
    frame->LoadIVG(std::vector<int>(20, 1000));
    Seek(17 + 35); // 16006 ms
    EXPECT_EQ(frame->CurBeat, 0);
    ports->clearSent();
    frame->btnPlayPauseClick();
    Steps();
    EXPECT_EQ(NoteOns(Sent()), 4);
}

// A five-minute seance playing, in both languages, for a look at the frame;
// the grabs go to the build's grabs folder.
TEST_F(MusicPlayback, GrabWhilePlaying)
{
    const QString app = QStringLiteral(PULVEX_APP_DIR);
    PULVEX_REQUIRE(QFile::exists(app + "/Language/music.xls"),
                   "the program folder is not laid out");
    for (const char* language : {"Russian", "English"}) {
        QTemporaryDir program;
        ASSERT_TRUE(LayOutMusicTable(program, language));
        InitLanguage(program.path());
        MusicFolder = app + "/Music/";
        {
            TfrMusic f;
            f.resize(1200, 720);
            f.show();
            const std::vector<int> rr = WavyRR(300000);
            f.LoadIVG(rr);
            f.btnPlayPauseClick();
            for (int i = 0; i < 3000 && f.Playing; ++i) // 90 s in
                f.TimerMidiTimer();
            f.reg_vol2MouseDown({200, 10});
            f.reg_vol2MouseMove({200, 10});
            QCoreApplication::processEvents();
            const QString dir = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
            QDir().mkpath(dir);
            EXPECT_TRUE(f.grab().save(dir + "/music_frame_playing_" + language + ".png"));
            EXPECT_TRUE(f.NotesPictures().value(1).save(dir + "/music_notes_page.png"));
            f.btnPlayPauseClick();
        }
        FinalizeLanguage();
        MusicFolder.clear();
    }
}

// The frame is laid out first on a hidden tab; once shown, every legend label
// must fit its legend whole, or the chart cuts the values off.
TEST_F(MusicPlayback, LegendValuesShowWhenTheTabIsFirstShown)
{
    QTabWidget host;
    auto* page = new QWidget;
    host.addTab(new QWidget, QStringLiteral("a"));
    host.addTab(page, QStringLiteral("b"));
    auto* f = new TfrMusic(page);
    (new QVBoxLayout(page))->addWidget(f);
    // the Russian names, as the language table gives them
    f->sChart1S[0] = QStringLiteral("Диссонансы (секунды, тритон, септимы)");
    f->sChart1S[1] = QStringLiteral("Совершенные консонансы (кварта, квинта)");
    f->sChart1S[2] = QStringLiteral("Большие терция и секста");
    f->sChart1S[3] = QStringLiteral("Малые терция и секста");
    f->sChart1S[4] = QStringLiteral("Унисон и октава");
    f->sChart2S[0] = QStringLiteral("Мажор");
    f->sChart2S[1] = QStringLiteral("Минор");
    const std::vector<int> rr = WavyRR(40000);
    f->LoadIVG(rr);
    host.resize(1250, 760);
    host.show();
    QCoreApplication::processEvents();
    host.setCurrentIndex(1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    for (QChartView* chart : {f->Chart1, f->Chart2}) {
        QLegend* legend = chart->chart()->legend();
        const QFontMetrics fm(legend->font());
        ASSERT_FALSE(legend->markers().isEmpty());
        for (QLegendMarker* marker : legend->markers()) {
            const QStringList lines = LabelLines(marker->label());
            EXPECT_TRUE(lines.last().endsWith('%')) << marker->label().toStdString();
            // the marker's box and the gaps beside it take about two lines' height
            for (const QString& line : lines)
                EXPECT_GE(legend->geometry().width(), fm.horizontalAdvance(line) + 2 * fm.height())
                    << marker->label().toStdString();
        }
    }
    // at this width the short interval names show whole
    const auto pie = f->Chart1->chart()->legend()->markers();
    ASSERT_EQ(pie.size(), 5);
    EXPECT_TRUE(pie[4]->label().startsWith(f->sChart1S[4])) << pie[4]->label().toStdString();
    EXPECT_TRUE(pie[3]->label().startsWith(f->sChart1S[3])) << pie[3]->label().toStdString();
}

// In a small window the tonality chart is short: its left axis steps by more than
// 10 so each label keeps a line and a half, and by 10 again once there is room.
TEST_F(MusicPlayback, TonalityAxisStaysReadableInASmallFrame)
{
    const std::vector<int> rr{800, 900, 1000, 800, 700, 900, 1000};
    frame->LoadIVG(rr);
    frame->show();
    for (const int height : {560, 1000}) {
        frame->resize(900, height);
        frame->FrameResize();
        QCoreApplication::processEvents();
        QChart* chart = frame->Chart2->chart();
        const auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
        ASSERT_NE(axis, nullptr);
        const double labels = std::floor((axis->max() - axis->min()) / axis->tickInterval()) + 1;
        EXPECT_GE(chart->plotArea().height() / labels,
                  1.5 * QFontMetricsF(axis->labelsFont()).height())
            << height;
        if (height == 1000) {
            EXPECT_DOUBLE_EQ(axis->tickInterval(), 10) << height;
        }
    }
}

// The legend titles come from the language table and show above their markers;
// the pie's legend takes what room the chart gives it, and no more.
TEST_F(MusicPlayback, LegendTitlesAndRoom)
{
    PULVEX_REQUIRE(QFile::exists(PULVEX_APP_DIR "/Language/music.xls"),
                   "the program folder is not laid out");
    QTemporaryDir program;
    ASSERT_TRUE(LayOutMusicTable(program, "Russian"));
    InitLanguage(program.path());
    {
        TfrMusic f;
        const std::vector<int> rr = WavyRR(60000);
        f.LoadIVG(rr);
        f.show();
        struct Case {
            int width;
            bool wholeNames; // every interval name fits
        } cases[] = {{1200, true}, {1700, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.width);
            f.resize(c.width, 720);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            const struct {
                QChartView* view;
                QGraphicsSimpleTextItem* title;
                const char* text;
            } charts[] = {{f.Chart1, f.LegendTitle1, "Интервалы"},
                          {f.Chart2, f.LegendTitle2, "Трезвучия"}};
            for (const auto& chart : charts) {
                QLegend* legend = chart.view->chart()->legend();
                EXPECT_EQ(chart.title->text(), QString::fromUtf8(chart.text));
                EXPECT_TRUE(chart.title->isVisible());
                const QRectF title = chart.title->sceneBoundingRect();
                EXPECT_TRUE(legend->geometry().contains(title));
                ASSERT_FALSE(legend->markers().isEmpty());
                // above every marker, close to the first
                QRectF markers;
                for (QGraphicsItem* item : legend->childItems())
                    for (QGraphicsItem* marker : item->childItems())
                        if (marker != chart.title)
                            markers |= marker->sceneBoundingRect();
                EXPECT_LE(title.bottom(), markers.top());
                EXPECT_GE(title.bottom(), markers.top() - 2 * title.height());
                // the legend stays inside the chart's margins
                const QMargins m = chart.view->chart()->margins();
                EXPECT_LE(legend->geometry().right(), chart.view->width() - m.right() + 1);
            }
            const auto pie = f.Chart1->chart()->legend()->markers();
            ASSERT_EQ(pie.size(), 5);
            bool whole = true;
            for (int i = 0; i < 5; ++i)
                whole = whole && LabelLines(pie[i]->label())
                                     .join(' ')
                                     .simplified()
                                     .startsWith(f.sChart1S[i] + ' ');
            EXPECT_EQ(whole, c.wholeNames);
            if (!c.wholeNames) { // cut, but only at the chart's own limit for a side legend
                EXPECT_GE(f.Chart1->chart()->legend()->geometry().width(),
                          0.4 * (f.Chart1->width() - 40) - 1);
            }
        }
    }
    FinalizeLanguage();
}
