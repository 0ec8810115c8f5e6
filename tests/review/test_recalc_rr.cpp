// The re-detection button of the results view: the question, the settings
// dialog, the new RR file, the reload, and that Cancel and failures change nothing.
#include "ReviewFixture.h"

#include "acquisition/devices/DeviceBase.h"
#include "platform/core/MessageBoxes.h"
#include "plots/SignalPlot.h"
#include "review/ECGParameters.h"
#include "review/ModalResults.h"
#include "review/RecalcRR.h"
#include "review/SessionRecords.h"
#include "review/SignalsView.h"
#include "shell/BFDFile.h"
#include "shell/options/Options.h"

#include <QApplication>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <unistd.h>

using namespace pulvex;

namespace {

using Snapshot = std::map<QString, QByteArray>;

// Every file below folder with its bytes.
Snapshot Files(const QString& folder)
{
    Snapshot s;
    // Hidden files and subfolders are included. A file that cannot be opened is marked with a
    // fixed text, so it still takes part in comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        s[f] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return s;
}

std::vector<float> Times(const RRList& l)
{
    std::vector<float> t;
    for (const TRRData& d : l)
        t.push_back(d.Rtime);
    return t;
}

// The length of 55 keeps the trailing zero byte that ends the header. Each RR file written by the
// re-detection must start with these bytes.
const QByteArray kHeader("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>\0", 55);

class RecalcRRTest : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        // The detection tests change DeviceFrequency. TearDown puts it back and clears
        // fmECGParameters, which one test points at a local dialog.
        oldFrequency = DeviceFrequency;
    }
    void TearDown() override
    {
        DeviceFrequency = oldFrequency;
        fmECGParameters = nullptr;
        ReviewTest::TearDown();
    }
    std::unique_ptr<TfmSignalsview> Show(const QString& id)
    {
        auto v = std::make_unique<TfmSignalsview>();
        v->resize(1280, 800);
        v->SetSessionView(id);
        v->SetSessionID(id);
        return v;
    }
    // The settings dialog answers with result after choosing the detector.
    void Answer(TfmSignalsview& v, int result, bool adaptive = true, double threshold = 100,
                double skip = 400)
    {
        // Stands in for the settings dialog. It records the values the dialog showed, chooses the
        // adaptive (first) or threshold (second) detector, and enters the threshold and skip time.
        // For mrCancel it closes the dialog and returns the dialog's own result; any other result,
        // 0 included, is returned as given.
        v.ExecDialog = [=, this](QDialog& d) {
            ++dialogs;
            auto& p = dynamic_cast<TfmECGParameters&>(d);
            shownThreshold = p.edtAlgorithmThreshold->value();
            shownSkip = p.edtAlgorithmSkipTime->value();
            (adaptive ? p.sRadioButton1 : p.sRadioButton2)->setChecked(true);
            p.edtAlgorithmThreshold->setValue(threshold);
            p.edtAlgorithmSkipTime->setValue(skip);
            if (result == mrCancel)
                p.reject(); // the close box
            return result == mrCancel ? p.result() : result;
        };
    }
    static void ExpectBeats(const RRList& shown, const std::vector<double>& known, size_t from,
                            double sampleMs)
    {
        // The shown beats must match the known ones from index `from` on, each within one sample,
        // and none may be marked bad.
        ASSERT_EQ(shown.size() + from, known.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(shown[i].Rtime, known[i + from], sampleMs) << i;
            EXPECT_FALSE(shown[i].IsBad) << i;
        }
    }

    int oldFrequency = 0;
    int dialogs = 0;
    double shownThreshold = 0, shownSkip = 0;
};

} // namespace

TEST_F(RecalcRRTest, EitherDetectorReplacesTheBeatsAndReloads)
{
    TfmECGParameters dlg;
    fmECGParameters = &dlg; // the one made at start-up, when there is one
    for (bool adaptive : {true, false}) {
        SCOPED_TRACE(adaptive ? "adaptive" : "threshold");
        // Each pass restores the original RR file and the bad-beat list, so both detectors start
        // from the same state.
        ASSERT_TRUE(reviewtest::WriteRR(seanceID + "RR.bfd", beats));
        {
            QFile bad(seanceID + "badrr.dat");
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bad.write("2\r\n5\r\n");
        }
        // The accepted flag makes the view ignore invalid beats. Re-detection must turn that off.
        StoreAcceptanceFlag(&db, seanceID, true);
        auto v = Show(seanceID);
        ASSERT_TRUE(v->btnRecalcRR->isVisibleTo(v.get()));
        ASSERT_TRUE(v->Model.IgnoreInvalidRR);
        ASSERT_TRUE(v->Model.RRList[1].IsBad);
        // The deleted beat leaves a pending change that the re-detection discards, so the model
        // reads as unmodified afterwards.
        v->Model.DeleteBeat(7); // a pending correction goes with the rest
        ASSERT_TRUE(v->Model.FIsModified());

        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        boxes.QueueAnswer(mbYes);
        Answer(*v, mrOk, adaptive, 100, 350.5);
        bool busy = true;
        // Passes each record to the real writer and checks, at every call, that the wait cursor is
        // shown while writing.
        const TRRRecordWriter watch = [&](QByteArray& r, float t, float value) {
            busy &= QApplication::overrideCursor() &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            return AppendRRDataRecord(r, t, value);
        };
        btnRecalcRRClick(*v, watch);

        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_TRUE(boxes.requests[0].text.startsWith(QStringLiteral("Вся информация")));
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(busy);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        const QByteArray rr = Bytes(seanceID + "RR.bfd");
        ASSERT_EQ(rr.left(55), kHeader);
        // The threshold detector does not report the first beat, so its file has one record fewer.
        const size_t from = adaptive ? 0 : 1;
        ASSERT_EQ(size_t(rr.size() - 55), (beats.size() - from) * 8);
        for (size_t i = 0; i < beats.size() - from; ++i) {
            float rec[2];
            std::memcpy(rec, rr.constData() + 55 + 8 * i, 8);
            // Each 8-byte record holds two floats: the beat time in seconds and a value. For the
            // threshold detector the value is the interval from the previous beat; for the
            // adaptive one it is about 700.
            EXPECT_NEAR(rec[0] * 1000, beats[i + from], 2.0) << i;
            if (adaptive)
                EXPECT_NEAR(rec[1], 700, 25) << i;
            else
                EXPECT_NEAR(rec[1], beats[i + 1] - beats[i], 4.0) << i;
        }
        ExpectBeats(v->Model.RRList, beats, from, 2.0);
        EXPECT_EQ(v->Chart1->markers().size(), v->Model.RRList.size());
        EXPECT_FALSE(v->Model.FIsModified());
        EXPECT_FALSE(v->sbSave->isEnabled());
        EXPECT_FALSE(v->Model.IgnoreInvalidRR);
        // The old list of bad beats is deleted along with the old beats.
        EXPECT_FALSE(QFile::exists(seanceID + "badrr.dat"));

        ASSERT_TRUE(db.Patient->Find(patientID));
        EXPECT_EQ(db.Patient->GetValue("Training.Algorithm.Threshold"), "100");
        // The settings are stored on the patient's record as text, keeping the 350.5 decimal.
        EXPECT_EQ(db.Patient->GetValue("Training.Algorithm.SkipTime"), "350.5");
        dialogs = 0;
    }
    // The stored settings fill the dialog next time.
    auto v = Show(seanceID);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    boxes.QueueAnswer(mbYes);
    // The dialog is cancelled here only to read the values it showed.
    Answer(*v, mrCancel);
    btnRecalcRRClick(*v);
    EXPECT_EQ(shownThreshold, 100);
    EXPECT_EQ(shownSkip, 350.5);
}

TEST_F(RecalcRRTest, NoAndCancelChangeNothing)
{
    ASSERT_TRUE(db.Patient->Find(patientID));
    db.Patient->SetValue("Training.Algorithm.Threshold", "120");
    ASSERT_TRUE(db.Patient->Update());
    {
        QFile bad(seanceID + "badrr.dat");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("3\r\n");
    }
    // The whole data folder is taken before the view opens, so any file written, removed or
    // changed by No or Cancel shows up.
    const Snapshot before = Files(DataDir());
    auto v = Show(seanceID);
    const auto shown = Times(v->Model.RRList);

    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    boxes.QueueAnswer(mbNo);
    Answer(*v, mrOk);
    btnRecalcRRClick(*v);
    // Answering No never opens the settings dialog.
    EXPECT_EQ(dialogs, 0);

    // A result of 0 stands for closing the dialog without pressing any button.
    for (int result : {int(mrCancel), 0 /* closed without a button */}) {
        boxes.QueueAnswer(mbYes);
        Answer(*v, result, false, 300, 900);
        btnRecalcRRClick(*v);
    }
    EXPECT_EQ(dialogs, 2);
    // The threshold comes from the patient's record, and the skip time, never stored, shows 400.
    EXPECT_EQ(shownThreshold, 120);      // from the participant
    EXPECT_EQ(shownSkip, 400);           // the default
    EXPECT_EQ(boxes.requests.size(), 3); // the questions, no error
    EXPECT_EQ(Files(DataDir()), before);
    EXPECT_EQ(Times(v->Model.RRList), shown);
    // The bad-beat list written above is still applied to the beats on show.
    EXPECT_TRUE(v->Model.RRList[2].IsBad);
}

TEST_F(RecalcRRTest, AFailedWriteKeepsTheOldFilesAndTheBeatsOnShow)
{
    {
        QFile bad(seanceID + "badrr.dat");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("3\r\n");
    }
    auto v = Show(seanceID);
    v->Model.DeleteBeat(7);
    const auto shown = Times(v->Model.RRList);
    const Snapshot before = Files(seanceID);

    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    Answer(*v, mrOk);
    int calls = 0;
    const TRRRecordWriter failing = [&](QByteArray& r, float t, float value) {
        // The writer fails on its tenth call. The detection must stop there and keep the old RR
        // file.
        return ++calls < 10 && AppendRRDataRecord(r, t, value);
    };
    boxes.QueueAnswer(mbYes);
    btnRecalcRRClick(*v, failing);
    EXPECT_EQ(calls, 10);

    // A folder nobody may write into; root writes anyway, so there only the
    // injected failure speaks.
    const bool readOnly = ::geteuid() != 0;
    if (readOnly) {
        // The session folder is made read-only so the real writer fails. Its write permission is
        // restored afterwards, so the temporary folder can be removed.
        ASSERT_TRUE(QFile::setPermissions(seanceID, QFile::ReadOwner | QFile::ExeOwner));
        boxes.QueueAnswer(mbYes);
        btnRecalcRRClick(*v);
        QFile::setPermissions(seanceID, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ASSERT_EQ(boxes.requests.size(), readOnly ? 4 : 2);
    // Each attempt leaves a question followed by an error, so the errors sit at the odd indices.
    for (int i = 1; i < boxes.requests.size(); i += 2) {
        EXPECT_EQ(boxes.requests[i].kind, MsgKind::Error);
        EXPECT_TRUE(boxes.requests[i].text.startsWith(QStringLiteral("Не удалось записать")));
    }
    EXPECT_EQ(Files(seanceID), before);
    EXPECT_EQ(Times(v->Model.RRList), shown);
    EXPECT_EQ(v->Chart1->markers().size(), shown.size());
    EXPECT_TRUE(v->Model.FIsModified()); // the correction is still there to save
}

TEST_F(RecalcRRTest, ARecordingIsDetectedAtItsOwnRate)
{
    // 512 Hz recordings while the last device of this run sampled at 1000 Hz. The
    // second, at 120 beats a minute with T waves taller than the R waves, puts
    // the previous T wave inside an R search span sized for the wrong rate.
    const auto fast = reviewtest::MakeBeats(kSeconds, 500, 10);
    const struct {
        const std::vector<double>& beats;
        double (*wave)(double);
    } recordings[] = {{beats, reviewtest::BeatWave}, {fast, reviewtest::TallTWave}};
    // The device rate differs from the recordings' 512 Hz. Detection must use the file's own rate,
    // which shows in the one-sample tolerance of 1000/512 ms.
    DeviceFrequency = 1000;
    for (const auto& r : recordings)
        for (bool adaptive : {true, false}) {
            SCOPED_TRACE(adaptive ? "adaptive" : "threshold");
            ASSERT_TRUE(
                reviewtest::WriteECG(seanceID + "ECG.bfd", kSeconds, 512, r.beats, "x", r.wave));
            auto v = Show(seanceID);
            RecordingMessageBoxes boxes;
            ScopedMessageBoxes scope(&boxes);
            boxes.QueueAnswer(mbYes);
            Answer(*v, mrOk, adaptive);
            btnRecalcRRClick(*v);
            ExpectBeats(v->Model.RRList, r.beats, adaptive ? 0 : 1, 1000.0 / 512);
        }
}

TEST_F(RecalcRRTest, AnInvertedECGIsDetectedAsShown)
{
    {
        TBFDMapping* m = OpenBFDMapping(seanceID + "ECG.bfd");
        ASSERT_NE(m, nullptr);
        // Each ECG record is 8 bytes, and byte 7 holds the sign bit of its value.
        for (qsizetype i = 0; i < m->Count; ++i)
            m->Records[i * 8 + 7] ^= 0x80; // the value's sign bit
        CloseBFDMapping(m);
    }
    // The stored inversion flag undoes the flipped sign on show. Detection works on the signal as
    // shown, so it finds the original beats.
    ASSERT_TRUE(ToggleInverseECG(&db, seanceID));
    auto v = Show(seanceID);
    ASSERT_TRUE(v->Model.InverseSignal);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    boxes.QueueAnswer(mbYes);
    Answer(*v, mrOk, true);
    btnRecalcRRClick(*v);
    ExpectBeats(v->Model.RRList, beats, 0, 2.0);
}

TEST_F(RecalcRRTest, ADetectionOfATrainingSubSession)
{
    // A sub-session is opened by the session ID followed by its prefix. Its RR file is written
    // under the same prefix, with the standard header.
    auto v = Show(seanceID + "2_");
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    boxes.QueueAnswer(mbYes);
    Answer(*v, mrOk, true, 90, 380);
    btnRecalcRRClick(*v);
    ExpectBeats(v->Model.RRList, subBeats, 0, 2.0);
    EXPECT_EQ(Bytes(seanceID + "2_RR.bfd").left(55), kHeader);
    ASSERT_TRUE(db.Patient->Find(patientID));
    EXPECT_EQ(db.Patient->GetValue("Training.Algorithm.Threshold"), "90");
}

// The settings window is made at start-up and built on its first use: its edits show
// the separator the display had when the window was made.
TEST(ECGParameters, EditsKeepTheSeparatorOfWhenTheWindowWasMade)
{
    const QChar saved = DecimalSeparator;
    DecimalSeparator = u',';
    TfmECGParameters dlg;
    // The separator changes between making the dialog and building it. The edits still show ',',
    // the separator that was current when the dialog was made.
    DecimalSeparator = u'.';
    dlg.EnsureBuilt();
    dlg.edtAlgorithmThreshold->setValue(12.5);
    EXPECT_EQ(dlg.edtAlgorithmThreshold->text(), QStringLiteral("12,5"));
    DecimalSeparator = saved;
}
