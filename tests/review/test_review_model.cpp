// The results view's data: loading a seance, corrections and their analysis,
// and writing the beats back.
#include "ReviewFixture.h"

#include "platform/core/MessageBoxes.h"
#include "review/RRFiles.h"
#include "review/SessionRecords.h"
#include "review/SignalsViewModel.h"
#include "shell/BFDFile.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <limits>

using namespace pulvex;

namespace {

// One record of a BFD file as the mapping returns it; the defaulted == lets whole files be
// compared as vectors.
struct Record {
    float time, value;
    bool operator==(const Record&) const = default;
};

// Reads every record of a BFD file and closes the mapping again, so the file is not left held. A
// file that cannot be mapped gives an empty vector.
std::vector<Record> Records(const QString& file)
{
    std::vector<Record> r;
    TBFDMapping* m = OpenBFDMapping(file);
    if (!m)
        return r;
    for (qsizetype i = 0; i < m->Count; ++i)
        r.push_back({m->Time(i), m->Value(i)});
    CloseBFDMapping(m);
    return r;
}

// A beat list at the given times in ms, with every other field false or zero, so no beat is
// excluded.
RRList BeatsAt(std::initializer_list<float> times)
{
    RRList l;
    for (float t : times)
        l.push_back({t, false, false, 0});
    return l;
}

// Counts what the analysis handed to a display.
struct CountingDisplay : TResultsDisplay {
    int clears = 0, shows = 0;
    TIVGLimits limits;
    void ClearDisplay() override { ++clears; }
    void ApplyIVGLimits(const TIVGLimits& l) override { limits = l; }
    void ShowAnalysis(const TSignalsViewModel&) override { ++shows; }
};

} // namespace

TEST_F(ReviewTest, RewrittenRRFileHoldsSecondsAndMilliseconds)
{
    // Beats at 1000, 1800 and 2500 ms are stored as times in seconds, each with the interval to
    // the next beat in ms: 800, 700, and 0 for the last beat, which has none.
    RRList l = BeatsAt({1000, 1800, 2500});
    ASSERT_EQ(SaveRRFiles(seanceID, l, &db), TRRFilesSaved::Both);
    EXPECT_EQ(Records(seanceID + "RR.bfd"),
              (std::vector<Record>{{1.0f, 800}, {1.8f, 700}, {2.5f, 0}}));
    EXPECT_TRUE(Bytes(seanceID + "RR.bfd")
                    .startsWith("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Ivanov\r\n<DATA>"));
    // With no excluded beat no exclusion list is written, and no temporary "saving" file is left
    // behind.
    EXPECT_FALSE(QFile::exists(seanceID + "badrr.dat"));
    EXPECT_EQ(QDir(seanceID).entryList({"*saving*"}, QDir::Files), QStringList());
}

TEST_F(ReviewTest, ExcludedBeatsGoToBadRRAndBack)
{
    RRList l = BeatsAt({0, 800, 1600, 2400, 3200, 4000});
    l[1].IsBad = l[4].IsBad = true; // beats 2 and 5 counted from 1
    ASSERT_EQ(SaveRRFiles(seanceID, l, &db), TRRFilesSaved::Both);
    // The exclusion list holds 1-based beat numbers, one per CRLF line, so indices 1 and 4 give
    // "2" and "5".
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), QByteArray("2\r\n5\r\n"));
    RRList back;
    // Loading the RR file also reads the exclusion list back into IsBad.
    LoadRRFile(seanceID, "RR.bfd", back);
    ASSERT_EQ(back.size(), l.size());
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(back[i].Rtime, l[i].Rtime);
        EXPECT_EQ(back[i].IsBad, l[i].IsBad);
    }
    l[1].IsBad = l[4].IsBad = false;
    ASSERT_EQ(SaveRRFiles(seanceID, l, &db), TRRFilesSaved::Both);
    // Clearing all exclusions removes the list file rather than leaving it empty.
    EXPECT_FALSE(QFile::exists(seanceID + "badrr.dat"));
    ASSERT_EQ(SaveRRFiles(seanceID, {}, &db), TRRFilesSaved::Both);
    // An empty beat list removes the RR file.
    EXPECT_FALSE(QFile::exists(seanceID + "RR.bfd"));
}

// Saves of a beat list over a pair already on disk.
class RRPairTest : public ReviewTest {
protected:
    // The bytes of the RR file and of the exclusion list as last saved.
    struct OldPair {
        QByteArray rr, bad;
    };
    // A pair on disk (beat 3 excluded) and the bytes it was saved as.
    OldPair SaveOldPair()
    {
        RRList l = BeatsAt({0, 800, 1600, 2400});
        l[2].IsBad = true;
        // EXPECT rather than ASSERT, since ASSERT only works in functions returning void.
        EXPECT_EQ(SaveRRFiles(seanceID, l, &db), TRRFilesSaved::Both);
        return {Bytes(seanceID + "RR.bfd"), Bytes(seanceID + "badrr.dat")};
    }
    // Other beats, beat 1 excluded, to save over it.
    static RRList ChangedBeats()
    {
        // Five beats instead of four and a different excluded beat, so both files must change for
        // a save to count.
        RRList changed = BeatsAt({0, 700, 1500, 2300, 3100});
        changed[0].IsBad = true;
        return changed;
    }
};

TEST_F(RRPairTest, InterruptedSaveKeepsTheOldFiles)
{
    const OldPair old = SaveOldPair();
    const RRList changed = ChangedBeats();
    int written = 0;
    // Records one and two are written; on the third call ++written reaches 3 and the write is
    // refused.
    auto failing = [&](TBFDHandle h, float v, float t) {
        return ++written < 3 && WriteBFDRecord(h, v, t);
    };
    // A failed write leaves both old files byte for byte and no temporary files.
    EXPECT_EQ(SaveRRFiles(seanceID, changed, &db, failing), TRRFilesSaved::Neither);
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), old.rr);
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), old.bad);
    EXPECT_EQ(QDir(seanceID).entryList({"*saving*"}, QDir::Files), QStringList());

    // Someone holds the RR file mapped: nothing is replaced.
    TBFDMapping* held = OpenBFDMapping(seanceID + "RR.bfd");
    ASSERT_TRUE(held);
    // While the RR file is mapped elsewhere, the save gives Neither and both files keep their old
    // bytes.
    EXPECT_EQ(SaveRRFiles(seanceID, changed, &db), TRRFilesSaved::Neither);
    CloseBFDMapping(held);
    EXPECT_EQ(Bytes(seanceID + "RR.bfd"), old.rr);
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), old.bad);
}

// Renames through the file system, failing the ones whose number (from 1) is listed.
TRenameFile FailingRenames(std::vector<int> failing, int& count)
{
    // count is shared by reference and numbers every rename of one save from 1. A listed number
    // returns false without touching the files; any other is carried out by RenameFileOver. The
    // caller's count must outlive the returned function.
    return [failing, &count](const QString& from, const QString& to) {
        ++count;
        return std::find(failing.begin(), failing.end(), count) == failing.end() &&
               RenameFileOver(from, to);
    };
}

TEST_F(RRPairTest, PairSaveIsAllOrNothing)
{
    // The RR file is replaced first; when the exclusion list cannot follow, the old RR file
    // goes back, or the result says that only the RR file is new.
    struct Row {
        std::vector<int> failing; // 1: RR file, 2: exclusion list, 3: putting the old RR back
        TRRFilesSaved expected;
    } rows[] = {{{2}, TRRFilesSaved::Neither}, {{2, 3}, TRRFilesSaved::RRFileOnly}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.expected));
        // Each row starts from a freshly saved old pair.
        const OldPair old = SaveOldPair();
        const RRList changed = ChangedBeats();
        int renames = 0;
        EXPECT_EQ(SaveRRFiles(seanceID, changed, &db, WriteBFDRecord, FailingRenames(r.failing, renames)),
                  r.expected);
        // In both rows the exclusion list keeps its old bytes.
        EXPECT_EQ(Bytes(seanceID + "badrr.dat"), old.bad);
        if (r.expected == TRRFilesSaved::Neither) {
            EXPECT_EQ(Bytes(seanceID + "RR.bfd"), old.rr);
            // A full rollback leaves no temporary or ".kept" files.
            EXPECT_EQ(QDir(seanceID).entryList({"*saving*", "*.kept"}, QDir::Files), QStringList());
        } else {
            EXPECT_EQ(Records(seanceID + "RR.bfd").size(), changed.size());
        }
        // The next save writes the pair whole.
        ASSERT_EQ(SaveRRFiles(seanceID, changed, &db), TRRFilesSaved::Both);
        // Whatever the failed save left, a plain save writes both files; the list then holds "1"
        // because the first beat is excluded.
        EXPECT_EQ(Bytes(seanceID + "badrr.dat"), QByteArray("1\r\n"));
        EXPECT_EQ(QDir(seanceID).entryList({"*saving*", "*.kept"}, QDir::Files), QStringList());
    }
}

TEST_F(ReviewTest, LoadsTheSessionAndEmptiesForAnEmptyIdentifier)
{
    TSignalsViewModel v;
    CountingDisplay d;
    v.AddDisplay(&d);
    float lo = 0, hi = 0;
    // SetSessionView reports an ECG view and sets the amplitude bounds to -800 and 800.
    EXPECT_EQ(v.SetSessionView(seanceID, lo, hi), dvtECG);
    EXPECT_EQ(lo, -800);
    EXPECT_EQ(hi, 800);
    ASSERT_TRUE(v.SetSessionID(seanceID));
    ASSERT_EQ(v.RRList.size(), beats.size());
    for (size_t i = 0; i < beats.size(); ++i)
        EXPECT_NEAR(v.RRList[i].Rtime, beats[i], 0.01);
    // The signal has 500 samples per second for kSeconds seconds.
    EXPECT_EQ(v.SignalCount(), size_t(kSeconds * 500));
    EXPECT_EQ(v.ScrollLength, qsizetype(kSeconds * 500));
    EXPECT_EQ(v.RealSessionDuration, int(kSeconds) - 1);
    // LastSampleTime is in days, so times 86400 gives seconds; the last of kSeconds*500 samples at
    // 500 Hz lies 0.002 s before kSeconds.
    EXPECT_NEAR(v.LastSampleTime * 86400, kSeconds - 0.002, 1e-5);
    EXPECT_TRUE(v.IndicesValid);
    // Beats about 800 ms apart give an RRNN near 800.
    EXPECT_NEAR(v.Indices.RRNN, 800, 5);
    EXPECT_FALSE(v.InvalidRR);
    EXPECT_EQ(v.IIRR_ParamName, "IgnoreInvalidRR");
    // Exactly one analysis was shown after the load.
    EXPECT_EQ(d.shows, 1);

    // The same identifier loads nothing again.
    EXPECT_FALSE(v.SetSessionID(seanceID));
    EXPECT_EQ(d.shows, 1);

    // The view holds the signal file while it shows it.
    EXPECT_EQ(OpenBFDMapping(seanceID + "ECG.bfd"), nullptr);
    // An empty identifier counts as a change and returns true. It empties beats, signal and
    // indices and releases the signal file.
    ASSERT_TRUE(v.SetSessionID(QString()));
    EXPECT_TRUE(v.RRList.empty());
    EXPECT_EQ(v.SignalCount(), 0u);
    EXPECT_EQ(v.PrevSessionID, QString());
    TBFDMapping* free = OpenBFDMapping(seanceID + "ECG.bfd");
    EXPECT_TRUE(free);
    CloseBFDMapping(free);
    EXPECT_FALSE(v.IndicesValid);
    EXPECT_EQ(v.Indices.RRNN, 0);
}

TEST_F(ReviewTest, SubSessionAndSessionWithoutSignal)
{
    TSignalsViewModel v;
    float lo = 0, hi = 0;
    // The "2_" prefix selects a sub-session, and its flag name takes the same prefix.
    v.SetSessionView(seanceID + "2_", lo, hi);
    ASSERT_TRUE(v.SetSessionID(seanceID + "2_"));
    EXPECT_EQ(v.RRList.size(), subBeats.size());
    EXPECT_EQ(v.IIRR_ParamName, "2_IgnoreInvalidRR");

    // RR only: a flat line over the beats' span.
    ASSERT_TRUE(QFile::remove(seanceID + "2_ECG.bfd"));
    // With its ECG file gone, the "3_" session reports no signal view.
    EXPECT_EQ(v.SetSessionView(seanceID + "3_", lo, hi), dvtNone);
    ASSERT_TRUE(reviewtest::WriteRR(seanceID + "3_RR.bfd", {1000, 1800, 2500}));
    ASSERT_TRUE(v.SetSessionID(seanceID + "3_"));
    // The scroll length is the last beat's time in ms, 2500, and the duration its whole seconds,
    // 2.
    EXPECT_EQ(v.ScrollLength, 2500);
    EXPECT_EQ(v.RealSessionDuration, 2);
    ASSERT_EQ(v.SignalCount(), 2u);
    // The flat line is two (time, value) pairs; float 2 is the second pair's time, 2.5 s, the last
    // beat.
    EXPECT_EQ(static_cast<const float*>(v.SignalPairs())[2], 2.5f);
}

TEST_F(ReviewTest, CorrectionsChangeBeatsAndAnalysis)
{
    TSignalsViewModel v;
    CountingDisplay d;
    v.AddDisplay(&d);
    float lo, hi;
    v.SetSessionView(seanceID, lo, hi);
    v.SetSessionID(seanceID);
    // Set so the test can see that an edit clears the acceptance flag.
    v.IgnoreInvalidRR = true;
    const size_t n = v.RRList.size();
    const float rrnn = v.Indices.RRNN;

    // Drag: the beat moves, the analysis waits for the release.
    const int shows = d.shows;
    // Moving beat 10 300 ms later lengthens interval 9, which becomes yellow once the move is
    // finished.
    v.MoveBeat(10, v.RRList[10].Rtime + 300);
    EXPECT_TRUE(v.FIsModified());
    // Any correction withdraws an earlier acceptance of invalid intervals.
    EXPECT_FALSE(v.IgnoreInvalidRR);
    EXPECT_EQ(d.shows, shows);
    v.FinishMove();
    EXPECT_EQ(d.shows, shows + 1);
    EXPECT_TRUE(v.InvalidRR);
    EXPECT_TRUE(v.RRList[9].IsYellow);

    // Insert in time order, then delete it again.
    const float mid = (v.RRList[20].Rtime + v.RRList[21].Rtime) / 2;
    // A time halfway between beats 20 and 21 is inserted at index 21. Its two equal halves make
    // points 20 and 21 of the intervalogram nearly equal.
    EXPECT_EQ(v.InsertBeat(mid), 21);
    EXPECT_EQ(v.RRList.size(), n + 1);
    EXPECT_EQ(v.RRList[21].Rtime, mid);
    EXPECT_NEAR(v.Intervalogram.Points[21].Y, v.Intervalogram.Points[20].Y, 0.01);
    EXPECT_EQ(v.InsertBeat(-5), 0); // left of all markers: the first beat
    EXPECT_TRUE(v.DeleteBeat(0));
    EXPECT_TRUE(v.DeleteBeat(21));
    // After both deletions, index n is past the end, so nothing is deleted.
    EXPECT_FALSE(v.DeleteBeat(int(n)));
    EXPECT_EQ(v.RRList.size(), n);

    // Excluding the moved beat's intervals takes them out of the analysis.
    EXPECT_TRUE(v.SetIntervalBad(9, true));
    // Excluding intervals 9 and 10, the two around the moved beat, clears InvalidRR and brings
    // RRNN back within 2 ms.
    EXPECT_TRUE(v.SetIntervalBad(10, true));
    EXPECT_FALSE(v.InvalidRR);
    EXPECT_NEAR(v.Indices.RRNN, rrnn, 2);
    // n beats give n-1 intervals; two excluded leave n-3.
    EXPECT_EQ(v.Indices.Count, int(n) - 3);
}

TEST_F(ReviewTest, SavedCorrectionsReloadToTheSameBeats)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TSignalsViewModel v;
    float lo, hi;
    v.SetSessionView(seanceID, lo, hi);
    v.SetSessionID(seanceID);
    v.DeleteBeat(5);
    // Index 7 of the list left after deleting index 5 is written to the exclusion list as 8,
    // counted from 1.
    v.SetIntervalBad(7, true);
    v.InsertBeat(30000.5f);
    const RRList edited = v.RRList;

    // "No" keeps the corrections on screen but not on disk.
    boxes.QueueAnswer(mbNo);
    // With "No", SaveChanges still returns true and clears the modified flag, while the RR file
    // keeps its original beat count.
    EXPECT_TRUE(v.SaveChanges(true));
    EXPECT_FALSE(v.FIsModified());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text,
              QStringLiteral("Данные ЭКГ были изменены.\r\nСохранить изменения?"));
    EXPECT_EQ(Records(seanceID + "RR.bfd").size(), beats.size());

    // Marked modified again, so the next call asks once more.
    v.FSetModified(true);
    boxes.QueueAnswer(mbYes);
    EXPECT_TRUE(v.SaveChanges(true));
    EXPECT_EQ(Bytes(seanceID + "badrr.dat"), QByteArray("8\r\n"));
    const auto recs = Records(seanceID + "RR.bfd");
    ASSERT_EQ(recs.size(), edited.size());
    // Each record's value is the interval from its beat to the next.
    EXPECT_EQ(recs[1].value, edited[2].Rtime - edited[1].Rtime);
    EXPECT_EQ(recs.back().value, 0);

    // A fresh model loads the same beats and exclusions from disk.
    TSignalsViewModel again;
    again.SetSessionView(seanceID, lo, hi);
    again.SetSessionID(seanceID);
    ASSERT_EQ(again.RRList.size(), edited.size());
    for (size_t i = 0; i < edited.size(); ++i) {
        EXPECT_NEAR(again.RRList[i].Rtime, edited[i].Rtime, 0.01) << i;
        EXPECT_EQ(again.RRList[i].IsBad, edited[i].IsBad) << i;
    }
}

TEST_F(ReviewTest, FailedSaveKeepsTheCorrectionsPendingAndSaysWhatIsOnDisk)
{
    struct Row {
        // Each row fails the save differently: every record write failing, the exclusion-list
        // rename failing, or that and putting back the old RR file. text is what the error must
        // contain, and beatsOnDisk is the beat count left in the RR file.
        bool recordsFail;
        std::vector<int> failingRenames;
        const char* text;
        size_t beatsOnDisk;
    } rows[] = {
        {true, {}, "Файлы сеанса остались прежними", beats.size()},
        {false, {2}, "Файлы сеанса остались прежними", beats.size()},
        {false, {2, 3}, "список исключённых интервалов остался прежним", beats.size() - 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Rewritten in every row, because the last row leaves the new RR file on disk.
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "RR.bfd", beats));
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        TSignalsViewModel v;
        float lo, hi;
        v.SetSessionView(seanceID, lo, hi);
        v.SetSessionID(seanceID);
        v.DeleteBeat(3);
        v.SetIntervalBad(1, true);
        if (r.recordsFail)
            v.WriteRecord = [](TBFDHandle, float, float) { return false; };
        int renames = 0;
        v.RenameFile = FailingRenames(r.failingRenames, renames);
        // A failed save returns false and keeps the corrections pending, with one error box.
        EXPECT_FALSE(v.SaveChanges(false));
        EXPECT_TRUE(v.FIsModified());
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        EXPECT_TRUE(boxes.requests[0].text.contains(QString::fromUtf8(r.text))) << boxes.requests[0].text.toStdString();
        // Only in the last row is the new RR file, with one beat deleted, left on disk.
        EXPECT_EQ(Records(seanceID + "RR.bfd").size(), r.beatsOnDisk);
    }
}

TEST_F(ReviewTest, AcceptanceFlagPerSession)
{
    TSignalsViewModel v;
    float lo, hi;
    v.SetSessionView(seanceID + "3_", lo, hi);
    v.SetSessionID(seanceID + "3_");
    // The flag set for "3_" is saved under that session's prefixed name and does not reach the
    // seance itself, whose load gives false.
    v.IgnoreInvalidRR = true;
    v.SaveChanges(false);
    v.SetSessionView(seanceID, lo, hi);
    v.SetSessionID(seanceID);
    EXPECT_FALSE(v.IgnoreInvalidRR);
    v.IgnoreInvalidRR = true;
    v.SaveChanges(false);
    ASSERT_TRUE(FindSeanceRecord(&db, seanceID));
    // The seance record holds "1" under both names.
    EXPECT_EQ(db.Seance->GetValue("3_IgnoreInvalidRR"), "1");
    EXPECT_EQ(db.Seance->GetValue("IgnoreInvalidRR"), "1");
    // Clearing first makes the seance load again, and the flag comes back from the record.
    v.SetSessionID(QString());
    v.SetSessionID(seanceID);
    EXPECT_TRUE(v.IgnoreInvalidRR);
}

TEST_F(ReviewTest, IntervalogramLimitsBySeanceOrParticipant)
{
    EXPECT_FALSE(ReadIVGLimits(&db, seanceID + "2_").Scope); // a sub-session has no record
    // Limits for the observation store UseIVG as "1" together with the bounds in the seance
    // record.
    SaveIVGLimits(&db, seanceID, TIVGScope::Observation, {400, 1200});
    ASSERT_TRUE(FindSeanceRecord(&db, seanceID));
    EXPECT_EQ(db.Seance->GetValue("UseIVG"), "1");
    EXPECT_EQ(db.Seance->GetValue("IVG_Min"), "400");
    TIVGSetting s = ReadIVGLimits(&db, seanceID);
    EXPECT_EQ(s.Scope, TIVGScope::Observation);
    EXPECT_EQ(s.Limits.Low, 400);
    EXPECT_EQ(s.Limits.High, 1200);

    // Patient scope stores UseIVG as "0"; the limits read back are then the participant's.
    SaveIVGLimits(&db, seanceID, TIVGScope::Patient, {350, 1500});
    ASSERT_TRUE(FindSeanceRecord(&db, seanceID));
    EXPECT_EQ(db.Seance->GetValue("UseIVG"), "0");
    s = ReadIVGLimits(&db, seanceID);
    EXPECT_EQ(s.Scope, TIVGScope::Patient);
    EXPECT_EQ(s.Limits.High, 1500);

    TSignalsViewModel v;
    CountingDisplay d;
    v.AddDisplay(&d);
    v.SetSessionID(seanceID);
    // The display gets the seance's limits on load; the sub-session, with no record of its own,
    // gets 300 and 1400.
    EXPECT_EQ(d.limits.Low, 350);
    v.SetSessionID(seanceID + "2_");
    EXPECT_EQ(d.limits.Low, 300);
    EXPECT_EQ(d.limits.High, 1400);
}

TEST_F(ReviewTest, InverseECGTogglesAndLoads)
{
    EXPECT_FALSE(ReadInverseECG(&db, seanceID));
    // Each toggle returns true on success and flips the stored flag.
    EXPECT_TRUE(ToggleInverseECG(&db, seanceID));
    TSignalsViewModel v;
    float lo, hi;
    v.SetSessionView(seanceID + "2_", lo, hi);
    v.SetSessionID(seanceID + "2_"); // the seance's flag covers its sessions
    EXPECT_TRUE(v.InverseSignal);
    EXPECT_TRUE(ToggleInverseECG(&db, seanceID));
    EXPECT_FALSE(ReadInverseECG(&db, seanceID));
}

TEST_F(ReviewTest, InversionFlipsOnlyWhatTheRecordStored)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TSignalsViewModel v;
    float lo, hi;
    v.SetSessionView(seanceID, lo, hi);
    v.SetSessionID(seanceID);
    // A toggle that succeeds shows no box.
    ASSERT_TRUE(v.ToggleInverseSignal());
    EXPECT_TRUE(v.InverseSignal);
    EXPECT_TRUE(boxes.requests.isEmpty());

    // The record's file cannot be replaced (a folder took its name): nothing flips, and the
    // next load agrees with what is shown.
    const QString info = seanceID + "Info.txt";
    const QByteArray stored = Bytes(info);
    ASSERT_TRUE(QFile::remove(info));
    // A directory under the file's name keeps the file from being written.
    ASSERT_TRUE(QDir().mkdir(info));
    // The toggle fails, InverseSignal stays as it was, and one error box is shown.
    EXPECT_FALSE(v.ToggleInverseSignal());
    EXPECT_TRUE(v.InverseSignal);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    ASSERT_TRUE(QDir().rmdir(info));
    QFile f(info);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The stored bytes go back, so the reload below reads the same flag that is shown.
    f.write(stored);
    f.close();
    v.SetSessionID(QString());
    v.SetSessionID(seanceID);
    EXPECT_TRUE(v.InverseSignal);
}

TEST_F(ReviewTest, RenamedParticipantDoesNotLoseCorrections)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TSignalsViewModel v;
    float lo, hi;
    v.SetSessionView(seanceID, lo, hi);
    v.SetSessionID(seanceID);
    v.DeleteBeat(0);
    v.IgnoreInvalidRR = true;

    ASSERT_TRUE(db.Patient->Find(patientID));
    // Renaming the participant changes its identifier and moves the seance folder away from its
    // old path.
    db.Patient->SetValue("Name", "Petrov");
    const QString newPatient = db.Patient->ID();
    ASSERT_NE(newPatient, patientID);
    ASSERT_FALSE(QDir(seanceID).exists());
    const QString moved = newPatient + seanceID.mid(patientID.size());
    // The model follows the move: its session identifier now carries the new participant prefix,
    // with the rest unchanged.
    EXPECT_EQ(v.PrevSessionID, moved);

    // Saving goes to the moved folder, with beat 0 deleted and the acceptance flag stored.
    EXPECT_TRUE(v.SaveChanges(false));
    EXPECT_FALSE(QDir(seanceID).exists()); // nothing recreated at the old place
    EXPECT_EQ(Records(moved + "RR.bfd").size(), beats.size() - 1);
    ASSERT_TRUE(FindSeanceRecord(&db, moved));
    EXPECT_EQ(db.Seance->GetValue("IgnoreInvalidRR"), "1");
}

namespace {
// Overwrites the time of record `index` in place, as a damaged disk or a bad
// copy would leave it.
void DamageTime(const QString& file, qsizetype index, float time)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    // The header ends at the first NUL byte, and after it come 8-byte records with the time in
    // their first four bytes.
    const qsizetype records = all.indexOf('\0') + 1;
    ASSERT_GT(records, 0);
    const qsizetype count = (all.size() - records) / 8;
    // A negative index counts from the end: with 10 records, -1 is record 9, at the header's
    // length plus 72.
    ASSERT_TRUE(f.seek(records + (index < 0 ? count + index : index) * 8));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&time), sizeof time), qint64(sizeof time));
}
} // namespace

TEST_F(ReviewTest, DamagedTimesLeaveTheirFileOutAndSaySo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* file;
        qsizetype index;
        float time;
        bool withSignal;
    };
    // Each case damages one time with NaN, an infinity or a value far beyond the session, in the
    // signal or the RR file, with or without a signal file.
    const Case cases[] = {
        {"ECG.bfd", -1, nan, true},  {"ECG.bfd", 100, 1e30f, true}, {"ECG.bfd", 0, -inf, true},
        {"RR.bfd", 3, nan, true},    {"RR.bfd", -1, 3e38f, false},  {"RR.bfd", 0, -1e20f, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own sub-session, "10_", "11_" and so on, so cases share no files.
        const QString id = seanceID + QString("%1_").arg(10 + n++);
        if (c.withSignal) {
            ASSERT_TRUE(reviewtest::WriteECG(id + "ECG.bfd", 10, 500, reviewtest::MakeBeats(10)));
        }
        ASSERT_TRUE(reviewtest::WriteRR(id + "RR.bfd", reviewtest::MakeBeats(10)));
        DamageTime(id + c.file, c.index, c.time);

        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        TSignalsViewModel v;
        float lo = 0, hi = 0;
        v.SetSessionView(id, lo, hi);
        ASSERT_TRUE(v.SetSessionID(id));
        // Only the damaged file is listed, and one error box names it.
        EXPECT_EQ(v.DamagedFiles, QStringList{id + c.file}) << c.file << " " << c.time;
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
        EXPECT_TRUE(boxes.requests[0].text.contains(id + c.file));
        if (QString(c.file) == "ECG.bfd") {
            // A damaged signal is replaced by the flat line over the sound beats, and its file is
            // not held.
            EXPECT_EQ(v.SignalMapping(), nullptr);
            EXPECT_EQ(v.SignalCount(), 2u); // the flat line over the beats
            EXPECT_FALSE(v.RRList.empty()); // the beats are sound and shown
            // Not held: the damaged file is free for others.
            TBFDMapping* m = OpenBFDMapping(id + "ECG.bfd");
            EXPECT_TRUE(m);
            CloseBFDMapping(m);
        } else {
            // A damaged RR file leaves no beats and no indices, while a sound signal is still
            // shown in full: 10 s at 500 Hz.
            EXPECT_TRUE(v.RRList.empty());
            EXPECT_EQ(v.SignalCount(), c.withSignal ? size_t(10 * 500) : 0u);
            EXPECT_FALSE(v.IndicesValid);
        }
        // The damaged time must not stretch the duration or the scroll length beyond the 10 s
        // written.
        EXPECT_LE(v.RealSessionDuration, 10);
        EXPECT_LE(v.ScrollLength, 10000);
    }
}

// A FIFO in the place of "badrr.dat" is refused instead of waited on.
TEST_F(RRPairTest, AFifoNamedBadRRIsNotWaitedOn)
{
    const QString bad = seanceID + "badrr.dat";
    QFile::remove(bad);
    // Replaces the exclusion list with a FIFO, which an open for reading would block on until a
    // writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    ::alarm(20); // a hang becomes a failure of this program instead of a stuck run
    RRList list;
    LoadRRFile(seanceID, "RR.bfd", list);
    ::alarm(0);
    // The beats load and none is marked excluded, so the FIFO was not read as a list.
    EXPECT_FALSE(list.empty());
    for (const TRRData& r : list)
        EXPECT_FALSE(r.IsBad);
}
