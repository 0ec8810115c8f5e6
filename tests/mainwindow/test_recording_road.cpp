// The whole road on the simulated pulse oximeter: a participant is added and
// filled in, a training seance is recorded through the main window's commands,
// its session is opened and a beat corrected, and a new main window over the
// same program folder finds everything again.
#include "RoadFixture.h"
#include "common/GrabPicture.h"

#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/indexes/IntIndexesBars.h"
#include "review/indexes/IntIndexesDisplay.h"
#include "sessions/fmSesDuration.h"
#include "sessions/fmTrainingType.h"
#include "shell/Paths.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QXmlStreamReader>

using namespace pulvex;
using namespace pulvex::fixtures;

using RecordingRoad = ProgramRoad;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each child of "Data" with its rows, a row's attribute values joined by a blank.
QMap<QString, QStringList> DataXmlRows(const QByteArray& bytes)
{
    QMap<QString, QStringList> out;
    QXmlStreamReader xml(bytes);
    QString section;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() == u"Data")
            continue;
        if (xml.name() != u"Row") {
            section = xml.name().toString();
            out[section];
            continue;
        }
        QStringList values;
        for (const QXmlStreamAttribute& a : xml.attributes())
            values << a.value().toString();
        out[section] << values.join(' ');
    }
    return out;
}

} // namespace

TEST_F(RecordingRoad, TrainingOnTheSimulatedOximeterIsFoundAgainAfterARestart)
{
    StartProgram();
    EXPECT_EQ(DeviceKind, dtPPG);
    window->ActPatientAdd->trigger();
    window->ENickName->setText("Ann");
    window->EAge->setText("30");
    window->sRadioButton2->click();

    // The user's part in the modal windows: the training kind, the parameters,
    // then start and, a few seconds into the recording, stop.
    fmTrainingType->EnsureBuilt();
    EXPECT_FALSE(fmTrainingType->sButton1->isHidden()); // monitoring is offered
    EXPECT_FALSE(fmTrainingType->sButton4->isHidden()); // the game seance is offered
    QElapsedTimer recording;
    bool started = false;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == fmTrainingType)
            fmTrainingType->sButton2->click();
        else if (modal == fmSesDuration)
            fmSesDuration->sButton1->click();
        else if (modal == fmTraining && !started) {
            started = true;
            fmTraining->sbStart->click();
        } else if (modal == fmTraining && fmTraining->Controller().IsRecorded()) {
            if (!recording.isValid())
                recording.start();
            else if (recording.elapsed() > 2500)
                fmTraining->sbStart->click(); // stops and closes
        }
    });
    user.start();
    window->ActSeanceAdd->trigger();
    user.stop();

    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    ASSERT_EQ(window->CourseTV->TopLevelCount(), 1);
    PVirtualNode node = window->CourseTV->FocusedNode();
    ASSERT_EQ(node, window->CourseTV->GetFirst());
    const TSeanceData* seance = window->CourseTV->GetSeanceData(node);
    EXPECT_EQ(seance->Status, "1");
    EXPECT_EQ(seance->DataType, 1);
    const QString id = seance->ID;
    // The card was saved before the session window opened: the new nickname
    // moved the folder then, and the seance was recorded in its new place.
    EXPECT_TRUE(id.contains("_Ann/Testblock")) << id.toStdString();
    EXPECT_TRUE(QFile::exists(id + "PPG.bfd"));
    EXPECT_TRUE(QFile::exists(id + "RR.bfd"));

    // Session 1 is on show in the results view; one beat is taken out.
    window->ActionList1Update();
    EXPECT_EQ(window->PageControl1->currentWidget(), window->tsResultsRR);
    EXPECT_TRUE(window->bSesRR[0]->isEnabled());
    ASSERT_TRUE(fmSignalsView);
    EXPECT_EQ(fmSignalsView->Model.PrevSessionID, id);
    const qsizetype beats = fmSignalsView->Model.RRList.size();
    ASSERT_GT(beats, 4) << "beats in about 20 s of simulated signal";
    test::GrabPicture(*window, "main_window_recorded.png");

    // The web upload's files: what the shown session's displays show.
    window->WriteSyncDataXml();
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_TRUE(ReadBytes(id + "Conclusion.rtf").startsWith("{\\rtf"));
    const QMap<QString, QStringList> xml = DataXmlRows(ReadBytes(id + "Data.xml"));
    const auto& spectrum = fmSignalsView->AnalysisDisplays->SpectrumLine();
    ASSERT_FALSE(spectrum.empty());
    ASSERT_EQ(xml["Spectrum"].size(), qsizetype(spectrum.size()));
    EXPECT_EQ(xml["Spectrum"].last(),
              DoubleToDotText(spectrum.back().x()) + " " + DoubleToDotText(spectrum.back().y()));
    EXPECT_EQ(xml["Histogram"].size(),
              qsizetype(fmSignalsView->AnalysisDisplays->HistogramBars().size()));
    const TIntIndexesDisplay* bars = fmSignalsView->IntIndexes;
    EXPECT_EQ(
        xml["Indexes"],
        QStringList({"Индекс жизненных сил " + FloatToDotText(bars->VB->Position()),
                     "Цена адаптации " + FloatToDotText(bars->HB->Position()),
                     "Скорость биологического старения " + FloatToDotText(bars->HBS->Position()),
                     "Уровень напряжения " + FloatToDotText(bars->VBS->Position())}));
    EXPECT_EQ(xml["PersonalData"], QStringList({"Идентификатор Ann", "Возраст 30", "Пол W"}));
    ASSERT_TRUE(fmSignalsView->Model.DeleteBeat(2));
    boxes.QueueAnswer(mbYes); // "save the changes?" when the program closes
    CloseProgram();

    StartProgram();
    PVirtualNode ann = Patient("Ann");
    ASSERT_TRUE(ann);
    window->PatientTV->SetFocusedNode(ann);
    EXPECT_EQ(window->EAge->text(), "30");
    EXPECT_EQ(window->GetCurrentPatientSex(), "W");
    window->sbPatientViewClick();
    ASSERT_EQ(window->CourseTV->TopLevelCount(), 1);
    const TSeanceData* again = window->CourseTV->GetSeanceData(window->CourseTV->FocusedNode());
    ASSERT_TRUE(again);
    const QString moved = id;
    EXPECT_EQ(again->ID, moved);
    EXPECT_FALSE(QDir(window->PatientTV->GetPatientData(ann)->ID).path().contains("Безымянный"));
    EXPECT_EQ(QDir(DBDir + "DATA").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(again->Status, "1");
    EXPECT_EQ(fmSignalsView->Model.PrevSessionID, moved);
    EXPECT_EQ(fmSignalsView->Model.RRList.size(), beats - 1);
}
