// A game seance on a simulated clock: 100 ms read ticks over a fake device, fake
// mailboxes and a fake game, writing real .bfd files into a temporary seance folder.
#include "sessions/SessionControllerFixture.h"
#include "sessions/game/MailboxNamespace.h"

#include "platform/core/MessageBoxes.h"
#include "sessions/game/TrainingGameController.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace pulvex;

namespace {

// Builds one mailbox record: a 4-byte length in host byte order that counts the text plus its
// terminating NUL, then the text, then the NUL. For "ab" the length is 3 and the record is 7 bytes
// long.
QByteArray Record(const QByteArray& text)
{
    const std::uint32_t n = std::uint32_t(text.size() + 1);
    return QByteArray(reinterpret_cast<const char*>(&n), 4) + text + '\0';
}

// The game's side: what it wrote waits in `pending`, one Recv batch per entry.
class FakeMailbox : public IGameMailbox {
public:
    // Keeps every script the controller writes, in order, and always reports success, so tests can
    // inspect `sent` afterwards.
    bool Send(const QByteArray& script) override
    {
        sent.append(script);
        return true;
    }
    // Appends rather than replaces, so anything already in `MS` stays ahead of the batch. Returns
    // false only when nothing is pending, which is an empty poll.
    bool Recv(QByteArray& MS) override
    {
        if (pending.empty())
            return false;
        MS.append(pending.front());
        pending.pop_front();
        return true;
    }
    // Only counts the calls; the tests check that Begin clears each mailbox exactly once.
    bool Clear() override
    {
        ++clears;
        return false;
    }
    // Packs several records into one batch so they all arrive in a single Recv. This is how a test
    // makes a trial's end and the next trial's start land in the same read tick.
    void Post(std::initializer_list<QByteArray> texts)
    {
        QByteArray batch;
        for (const QByteArray& t : texts)
            batch += Record(t);
        pending.push_back(batch);
    }
    QList<QByteArray> sent;
    std::deque<QByteArray> pending;
    int clears = 0;
};

// `startResult` decides whether Start succeeds and `alive` what IsAlive reports. `started` keeps
// the program path the controller asked to run.
class FakeGame : public IGameProcess {
public:
    bool Start(const QString& fileName) override
    {
        started = fileName;
        return startResult;
    }
    bool IsAlive() override { return alive; }
    bool startResult = true;
    bool alive = true;
    QString started;
};

// Counts each view callback and keeps every bar's index and value, so tests can check what was
// drawn and when the bars were reset.
class CountingView : public IGameView {
public:
    void CloseRequested() override { ++closeRequests; }
    void BringToFront() override { ++fronts; }
    void RRBar(int i, float ms) override { bars.append({i, ms}); }
    void BarsCleared() override { ++clearedBars; }
    int closeRequests = 0;
    int fronts = 0;
    int clearedBars = 0;
    QList<std::pair<int, float>> bars;
};

// The game reports an empty trial name; every test here uses it as the end of the current trial.
const QByteArray kTrialEnd = "BFB.CURRENT.TRIAL = \"\";\n";

class GameTest : public SessionControllerFixture {
protected:
    // DeviceKind is shared state, so its old value is saved here and restored in TearDown. The
    // game's DATA folder exists before the first controller is built, so the start tests have a
    // folder to empty.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeSeanceFolder());
        oldKind = DeviceKind;
        DeviceKind = dtPPG;
        app = tmp.path() + QStringLiteral("/app/");
        QDir().mkpath(app + QStringLiteral("GAMES/Velorun/DATA"));
        Make();
    }
    // Builds a fresh controller from the current DeviceKind, settings and mailbox pointers. Tests
    // call it again to change device kind or to start over within one test. GameLinkTest swaps
    // `readerBox` and `writerBox` before this runs.
    void Make()
    {
        TTrainingGameEnvironment env;
        FillEnvironment(env, [](TDeviceKind, FakeTrainingDevice&) {});
        env.Reader = readerBox;
        env.Writer = writerBox;
        env.Game = &game;
        env.AppFolder = app;
        env.WriteDeviceSetting = [this](const QString& d) { devices.append(d); };
        // Hands out queued Mini beats one per call as value and time. Returns false once the queue
        // is empty, so a tick reads only what a test has queued.
        env.ReadMini = [this](TDeviceBase&, float& value, float& time) {
            if (miniBeats.empty())
                return false;
            value = miniBeats.front().first;
            time = miniBeats.front().second;
            miniBeats.pop_front();
            return true;
        };
        ctl = std::make_unique<TTrainingGameController>(std::move(env));
        ctl->SetView(&view);
    }
    void TearDown() override { DeviceKind = oldKind; }

    // The player name is what the LOAD answer sends back to the game.
    void Begin() { ASSERT_TRUE(ctl->Begin(sid, QStringLiteral("Иван"))); }
    void StartGame()
    {
        ctl->StartClick();
        ASSERT_TRUE(ctl->IsGameRunning());
    }
    // Advances the simulated device by one 0.1 s tick before the read, but only when the fixture
    // has a device. Tests clear `dev` once Finish has freed it.
    void Tick()
    {
        if (dev)
            dev->Advance(0.1);
        ctl->ReadTick();
    }
    // Stops early once the controller stops reading, so a count larger than needed never reads
    // into a closed seance.
    void Ticks(int n)
    {
        for (int i = 0; i < n && ctl->IsReading(); ++i)
            Tick();
    }
    // Keeps only the RR messages, since the writer also carries the LOAD answer and the exit
    // message.
    QList<QByteArray> SentRR() const
    {
        QList<QByteArray> rr;
        for (const QByteArray& s : writer.sent)
            if (s.startsWith("BFB.RR1"))
                rr.append(s);
        return rr;
    }

    FakeMailbox reader, writer;
    IGameMailbox* readerBox = &reader;
    IGameMailbox* writerBox = &writer;
    FakeGame game;
    CountingView view;
    QStringList devices;
    std::deque<std::pair<float, float>> miniBeats;
    QString app;
    std::unique_ptr<TTrainingGameController> ctl;
    TDeviceKind oldKind{};
};

} // namespace

// Both mailboxes are cleared at Begin, before the game starts. The stale file is created
// afterwards, so its removal can only come from StartClick.
TEST_F(GameTest, BeginEmptiesBothMailboxesAndStartWritesTheDeviceAndStartsTheGame)
{
    Begin();
    EXPECT_EQ(reader.clears, 1);
    EXPECT_EQ(writer.clears, 1);
    QFile stale(app + QStringLiteral("GAMES/Velorun/DATA/old.txt"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    StartGame();
    // A PPG device is written to the game's settings as "Pulvex".
    EXPECT_EQ(devices, QStringList{"Pulvex"});
    EXPECT_EQ(game.started, app + QStringLiteral("GAMES/Velorun/Rundale"));
    // The folder's contents are emptied, but the DATA folder itself is kept.
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(QDir(app + QStringLiteral("GAMES/Velorun/DATA")).exists());
    EXPECT_EQ(ctl->StartButtonText(), TrainingTexts().BtnStart2);
    // The button now closes the window.
    ctl->StartClick();
    EXPECT_EQ(view.closeRequests, 1);
}

// DATA is replaced by a symbolic link to a folder outside the game. Starting the game must leave
// the file behind the link in place.
TEST_F(GameTest, ADataFolderThatIsALinkIsNotEmptiedThroughIt)
{
    // Whatever the link points at is not the game's to clear.
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QFile keep(elsewhere + QStringLiteral("keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QDir(app + QStringLiteral("GAMES/Velorun/DATA")).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, app + QStringLiteral("GAMES/Velorun/DATA")));
    Begin();
    StartGame();
    EXPECT_TRUE(keep.exists());
}

// The four escaped bytes are the four letters of the player name passed to Begin, one byte each,
// following the record type line.
TEST_F(GameTest, LoadIsAnsweredByteForByteInWindows1251)
{
    Begin();
    StartGame();
    reader.Post({"CONTROL.STATE = LOAD;\n"});
    Tick();
    ASSERT_FALSE(writer.sent.isEmpty());
    EXPECT_EQ(writer.sent.first(),
              QByteArray("BFB.TYPE = RR1\nCONTROL.PLAYER = \xC8\xE2\xE0\xED\n"));
}

// An RR of 0.857 s goes out as 857 whole milliseconds. The 20 ticks before the game starts must
// send none.
TEST_F(GameTest, RRIsSentInWholeMillisecondsOnlyWhileTheGameRuns)
{
    configure = [](FakeTrainingDevice& d) { d.rr = [](double) { return 0.857f; }; };
    Begin();
    Ticks(20);
    EXPECT_TRUE(SentRR().isEmpty());
    StartGame();
    Ticks(20);
    ASSERT_GE(SentRR().size(), 2);
    for (const QByteArray& s : SentRR())
        EXPECT_EQ(s, "BFB.RR1 = 857\n");
}

// The first trial's files have no prefix; later trials get "2_", "3_" and so on. At about 1536
// samples per 30 ticks, 20 ticks of trial 1 give about 1024 records, which clears the 900 bound.
TEST_F(GameTest, ThreeTrialsRecordedWithTheirPrefixesThenTheWindowCloses)
{
    Begin();
    StartGame();
    Ticks(10); // before the first trial: shown, not stored
    EXPECT_TRUE(BfdFiles().isEmpty());
    // With and without blanks around "=", and records sharing one poll.
    reader.Post({"BFB.CURRENT.TRIAL=1\n"});
    Ticks(20);
    reader.Post({kTrialEnd, "BFB.CURRENT.TRIAL = 2\n"});
    Ticks(20);
    EXPECT_EQ(ctl->TrialCnt(), 2);
    EXPECT_TRUE(ctl->IsTrialOpen());
    reader.Post({kTrialEnd, "BFB.CURRENT.TRIAL = 3\n", kTrialEnd});
    Tick();
    EXPECT_EQ(view.closeRequests, 1);
    EXPECT_EQ(view.fronts, 1);
    EXPECT_FALSE(ctl->IsReading());
    // Nothing after the third end is acted on.
    reader.Post({"BFB.CURRENT.TRIAL = 4\n"});
    // Tick is called directly because Ticks would stop at once now that reading has ended. This
    // shows a fourth trial start is ignored.
    Tick();
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_EQ(BfdFiles(),
              (QStringList{"2_PPG.bfd", "2_RR.bfd", "3_PPG.bfd", "3_RR.bfd", "PPG.bfd", "RR.bfd"}));
    EXPECT_GT(Records(sid + "PPG.bfd"), 900);
    EXPECT_GT(Records(sid + "2_RR.bfd"), 1);
    // The third trial began and ended in one poll: its files exist, empty.
    EXPECT_EQ(Records(sid + "3_PPG.bfd"), 0);
    // The last thing sent to the game is the exit request.
    EXPECT_EQ(writer.sent.last(), "SYS.EXIT = 1\n");
}

// What a tick read is on the disk in both trial files when the tick ends, and a disk
// that refuses it stops the seance in that same tick.
TEST_F(GameTest, EachReadTickReachesBothTrialFilesAndAFailedFlushStopsInThatTick)
{
    // Each device kind gets a fresh controller. The failure flag, the close count and the message
    // boxes are reset so the second pass sees none of the first.
    for (TDeviceKind kind : {dtPPG, dtMini}) {
        SCOPED_TRACE(kind == dtMini ? "Mini" : "PPG");
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        DeviceKind = kind;
        files.failFlush = false;
        view.closeRequests = 0;
        Make();
        Begin();
        StartGame();
        reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
        // One Mini beat at time 0, so the first tick has an RR to write.
        miniBeats = {{800, 0}};
        Tick();
        // The open file cannot be mapped: its size tells what reached the disk.
        const QString rr = sid + "RR.bfd";
        // The file size before the checked ticks; growth beyond it must match what was sent.
        const qint64 rrBytes = QFileInfo(rr).size();
        const qsizetype sent = SentRR().size();
        if (kind == dtPPG) {
            ExpectEachTickInFile(sid + "PPG.bfd", [this] { Tick(); });
            Ticks(20);
        } else {
            for (int tick = 1; tick <= 3; ++tick) {
                for (int i = 0; i < 3; ++i)
                    miniBeats.push_back({800, float((tick * 3 + i) * 800)});
                Tick();
            }
        }
        ASSERT_GT(SentRR().size() - sent, 2);
        // Each RR sent to the game adds exactly 8 bytes to RR.bfd within the same tick.
        EXPECT_EQ(QFileInfo(rr).size() - rrBytes, 8 * (SentRR().size() - sent));

        files.failFlush = true;
        // The next beat in the sequence, at 9600, so the failing tick has data to flush.
        miniBeats.push_back({800, 12 * 800});
        Tick();
        EXPECT_FALSE(ctl->IsReading());
        EXPECT_EQ(view.closeRequests, 1);
        ASSERT_EQ(boxes.requests.size(), 1);
        // The message names the file whose flush failed: PPG.bfd for the PPG device, RR.bfd for
        // Mini.
        EXPECT_TRUE(boxes.requests[0].text.contains(
            QDir::toNativeSeparators(sid + (kind == dtPPG ? "PPG.bfd" : "RR.bfd"))))
            << boxes.requests[0].text.toStdString();
        EXPECT_TRUE(boxes.requests[0].text.endsWith(TrainingTexts().RecordingKept));
        files.failFlush = false;
        ctl->Close();
        EXPECT_TRUE(ctl->Finish());
        // Finish after a failed flush shows no second message.
        EXPECT_EQ(boxes.requests.size(), 1);
        dev = nullptr; // Finish freed it
    }
}

// Trial 1 ends and trial 2 starts in one poll. Trial 2 must still be opened and get records.
TEST_F(GameTest, ATrialEndAndTheNextStartInOnePollLoseNoTrial)
{
    Begin();
    StartGame();
    reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
    Ticks(5);
    reader.Post({kTrialEnd, "BFB.CURRENT.TRIAL = 2\n"});
    Ticks(5);
    EXPECT_TRUE(ctl->IsTrialOpen());
    ctl->Close();
    // Checked after Close without Finish: trial 2's file already exists with records.
    EXPECT_TRUE(QFile::exists(sid + "2_PPG.bfd"));
    EXPECT_GT(Records(sid + "2_PPG.bfd"), 0);
}

// Sending the same trial number again discards what the first run recorded. The 30 ticks before
// give about 1536 samples, but only the 5 ticks after the restart remain, about 256, which is
// under the 300 bound.
TEST_F(GameTest, ARestartedTrialReplacesItsFiles)
{
    Begin();
    StartGame();
    reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
    Ticks(30); // about 1536 samples
    reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
    Ticks(5);
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_GT(Records(sid + "PPG.bfd"), 0);
    EXPECT_LT(Records(sid + "PPG.bfd"), 300);
    EXPECT_EQ(BfdFiles(), (QStringList{"PPG.bfd", "RR.bfd"}));
    // The new time base: the first record of the restarted trial is at 0.
    TBFDMapping* m = OpenBFDMapping(sid + "PPG.bfd");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Time(0), 0.0f);
    CloseBFDMapping(m);
}

// Without any trial start nothing is recorded, and Finish returns false.
TEST_F(GameTest, NoTrialMeansNoRecordingAndNoFile)
{
    Begin();
    StartGame();
    Ticks(30);
    reader.Post({"CONTROL.STATE = EXIT;\n"});
    Tick();
    EXPECT_EQ(view.closeRequests, 1);
    ctl->Close();
    EXPECT_FALSE(ctl->Finish());
    EXPECT_TRUE(BfdFiles().isEmpty());
    EXPECT_EQ(writer.sent.last(), "SYS.EXIT = 1\n");
}

// 10 ticks of trial 1 give about 512 records, above the 400 bound, and they survive the game
// dying.
TEST_F(GameTest, AGameThatEndedClosesTheWindowKeepingTheTrialsFiles)
{
    Begin();
    StartGame();
    reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
    Ticks(10);
    game.alive = false;
    Tick();
    EXPECT_EQ(view.closeRequests, 1);
    EXPECT_FALSE(ctl->IsReading());
    EXPECT_FALSE(ctl->IsGameRunning());
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    EXPECT_GT(Records(sid + "PPG.bfd"), 400);
}

// A failed start shows one message naming the program. The window stays open and keeps reading,
// and the button keeps its first text.
TEST_F(GameTest, AGameThatCannotStartShowsTheErrorAndTheWindowStays)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    game.startResult = false;
    Begin();
    ctl->StartClick();
    EXPECT_FALSE(ctl->IsGameRunning());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(boxes.requests[0].text.contains(app + "GAMES/Velorun/Rundale"));
    EXPECT_EQ(view.closeRequests, 0);
    EXPECT_TRUE(ctl->IsReading());
    EXPECT_EQ(ctl->StartButtonText(), TrainingTexts().BtnStart1);
}

TEST_F(GameTest, MiniWritesMillisecondsSendsThemRoundedAndDrawsBars)
{
    DeviceKind = dtMini;
    Make();
    Begin();
    StartGame();
    // A Mini device is written as "Ravelin".
    EXPECT_EQ(devices, QStringList{"Ravelin"});
    reader.Post({"BFB.CURRENT.TRIAL = 1\n"});
    miniBeats = {{812.4f, 5000}, {830.6f, 5830}};
    Tick();
    ctl->Close();
    EXPECT_TRUE(ctl->Finish());
    // 812.4 ms rounds to 812 and 830.6 ms to 831.
    EXPECT_EQ(SentRR(), (QList<QByteArray>{"BFB.RR1 = 812\n", "BFB.RR1 = 831\n"}));
    EXPECT_EQ(BfdFiles(), QStringList{"RR.bfd"});
    TBFDMapping* m = OpenBFDMapping(sid + "RR.bfd");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 2);
    // Times are stored in seconds from the first beat: (5830 − 5000) / 1000 = 0.83. Values stay in
    // milliseconds.
    EXPECT_FLOAT_EQ(m->Time(1), 0.83f);
    EXPECT_FLOAT_EQ(m->Value(1), 830.6f);
    CloseBFDMapping(m);
    ASSERT_EQ(view.bars.size(), 2);
    EXPECT_EQ(view.bars[1].first, 1);

    // The beat that finds all bars filled is not drawn; the bars start again.
    Make();
    Begin();
    const int cleared = view.clearedBars;
    view.bars.clear();
    for (int i = 0; i < 302; ++i)
        miniBeats.push_back({800, float(i * 800)});
    Tick();
    EXPECT_EQ(view.clearedBars, cleared + 1);
    ASSERT_EQ(view.bars.size(), 301);
    EXPECT_EQ(view.bars[299].first, 299);
    EXPECT_EQ(view.bars[300].first, 0);
}

TEST_F(GameTest, MiniScaleKeepsItsOwnSettings)
{
    DeviceKind = dtMini;
    // The RR scale has its own settings keys, apart from the general scale.
    settings.values["Training.Scale.RR.Minimum"] = "400";
    settings.values["Training.Scale.Minimum"] = "-300";
    Make();
    Begin();
    EXPECT_EQ(ctl->RRScaleMin(), 400);
    // With no maximum stored, the RR maximum is 1500.
    EXPECT_EQ(ctl->RRScaleMax(), 1500);
    ctl->SetRRScaleMax(1700);
    ctl->SaveSettings();
    EXPECT_EQ(settings.values["Training.Scale.RR.Maximum"], "1700");
    // Saving the RR scale leaves the general scale's stored minimum untouched.
    EXPECT_EQ(settings.values["Training.Scale.Minimum"], "-300");
}

namespace {

// Real mailboxes between the seance and a game that writes garbage into them.
class GameLinkTest : public GameTest {
protected:
    // Both ends of each mailbox are opened in this process before GameTest::SetUp calls Make, so
    // the controller gets the real mailboxes. `gameOut` and `gameIn` play the game's side.
    void SetUp() override
    {
        ASSERT_TRUE(fromGame.Open(DataFromGameName));
        ASSERT_TRUE(toGame.Open(DataToGameName));
        ASSERT_TRUE(gameOut.Open(DataFromGameName));
        ASSERT_TRUE(gameIn.Open(DataToGameName));
        readerBox = &fromGame;
        writerBox = &toGame;
        GameTest::SetUp();
    }
    // What the game may write anywhere in its objects, lock or no lock.
    static void Poke(const char* mailbox, std::size_t at, const QByteArray& bytes)
    {
        // Opens the shared memory object behind a mailbox directly and writes raw bytes at a byte
        // offset, bypassing the mailbox's own code.
        const int fd =
            ::shm_open(ipc::SharedObjectName(std::string("mem") + mailbox).c_str(), O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), off_t(at)),
                  bytes.size());
        ::close(fd);
    }
    // A 4-byte word in host byte order, matching the length prefix that Record writes.
    static QByteArray Word(std::uint32_t v) { return QByteArray(reinterpret_cast<char*>(&v), 4); }

    MailboxNamespace ns{"link"};
    TDataExchange fromGame, toGame; // the seance's
    TDataExchange gameOut, gameIn;  // the game's
};

} // namespace

// Garbage from the game is told once; the link goes on and the trials are recorded.
TEST_F(GameLinkTest, ARefusedLinkIsToldOnceAndRecoversKeepingTheTrials)
{
    // A well-formed LOAD record, placed before the broken record in the second case.
    const QByteArray load = Record("CONTROL.STATE = LOAD;\n");
    const struct {
        const char* what;
        std::function<void(GameLinkTest&)> garbage;
    } cases[] = {
        {"a Size word beyond the area from the game",
         [](GameLinkTest&) { Poke(DataFromGameName, 4, Word(0xFFFFFFF0u)); }},
        {"a record whose length runs past the bytes",
         [load](GameLinkTest&) {
             // A valid record, then a record claiming 0x7FFF bytes with only "xy" behind it.
             const QByteArray area = load + Word(0x7FFF) + "xy";
             Poke(DataFromGameName, 8, area);
             // The Size word is set to the true area length, so only the inner record overruns,
             // not the area.
             Poke(DataFromGameName, 4, Word(std::uint32_t(area.size())));
         }},
        {"a Size word beyond the area towards the game",
         [](GameLinkTest&) { Poke(DataToGameName, 4, Word(0xFFFFFFF0u)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        Make();
        Begin();
        StartGame();
        // Trial 1 starts from the game's side and is closed again before the garbage, so its files
        // hold real data.
        ASSERT_TRUE(gameOut.Send("BFB.CURRENT.TRIAL = 1\n"));
        Ticks(10);
        ASSERT_TRUE(ctl->IsTrialOpen());
        ASSERT_TRUE(gameOut.Send(kTrialEnd));
        Tick();
        // Drains what the seance has sent towards the game so far, so the later Recv sees only
        // messages sent after the reset.
        QByteArray got;
        gameIn.Recv(got);
        // The garbage is written twice, to show that the second refusal brings no second message.
        for (int round = 0; round < 2; ++round) {
            c.garbage(*this);
            Ticks(10);
        }
        EXPECT_TRUE(ctl->IsReading());
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].text, TrainingTexts().GameLinkRefused);
        // Reset: the game's next messages reach the seance, the seance's reach the game.
        EXPECT_TRUE(gameOut.Send("BFB.CURRENT.TRIAL = 2\n"));
        Ticks(10);
        EXPECT_TRUE(ctl->IsTrialOpen());
        EXPECT_EQ(ctl->TrialCnt(), 2);
        got.clear();
        EXPECT_TRUE(gameIn.Recv(got));
        // After recovery, RR messages reach the game's side again.
        EXPECT_TRUE(got.contains("BFB.RR1 = ")) << got.toStdString();
        ctl->Close();
        EXPECT_TRUE(ctl->Finish());
        EXPECT_GT(Records(sid + "PPG.bfd"), 400);
        EXPECT_GT(Records(sid + "2_PPG.bfd"), 400);
        EXPECT_EQ(boxes.requests.size(), 1);
        dev = nullptr; // Finish freed it
        // Removes this case's recordings so the next case starts with no .bfd files.
        for (const QString& f : BfdFiles())
            QFile::remove(sid + f);
    }
}
