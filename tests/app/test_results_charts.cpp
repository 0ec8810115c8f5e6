// The windows with charts, reached from the real main window: choosing a seance builds
// the results view over it with its charts filled, and the dynamics report opens.
#include "common/GrabPicture.h"
#include "mainwindow/ManageFixture.h"
#include "review/SyntheticSeance.h"

#include "app/Startup.h"
#include "platform/core/MessageBoxes.h"
#include "review/SignalsView.h"
#include "review/dynamics/Dynamics.h"
#include "shell/Paths.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pulvex;

TEST(ResultsCharts, TheResultsViewAndTheDynamicsReportOpenOverASeance)
{
    // The recorder takes every message box the program asks for, and the scope keeps it installed
    // for the whole test. Any request still recorded after the start-up ones are cleared fails the
    // test at its end.
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    InitializeModules();
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);
    ASSERT_TRUE(LockDatabaseFolder());
    CreateApplicationWindows();
    fmMain->resize(1180, 740);
    fmMain->show();
    // Nodes are focused only after fcTV stops animating, waiting at most three seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    // No results view exists until a seance is chosen.
    EXPECT_EQ(pulvex::fmSignalsView, nullptr);

    // The course of a participant; the second seance holds a minute of beats.
    fmMain->PatientTV->SetFocusedNode(fixtures::PatientNode(fmMain->PatientTV, "Белов И."));
    // The seances are listed in CourseTV, so the patient list is switched away from only when it
    // is the one showing.
    if (fmMain->IsPatientListShown())
        fmMain->sbPatientViewClick();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    QList<PVirtualNode> seances;
    for (PVirtualNode n = fmMain->CourseTV->GetFirst(); n; n = fmMain->CourseTV->GetNextSibling(n))
        seances << n;
    ASSERT_GE(seances.size(), 2);
    // The second seance's ID is the prefix of its data files, as in id + "ECG.bfd".
    const QString id = fmMain->CourseTV->GetSeanceData(seances[1])->ID;
    // The same beats feed the ECG and the RR files, so both records describe one minute.
    const std::vector<double> beats = reviewtest::MakeBeats(60);
    ASSERT_TRUE(reviewtest::WriteECG(id + "ECG.bfd", 60, 500, beats));
    ASSERT_TRUE(reviewtest::WriteRR(id + "RR.bfd", beats));
    boxes.requests.clear(); // anything the start-up said
    // Closes the report's modal dialog as soon as it runs.
    bool reportShown = false;
    // click() on the report button blocks while its modal dialog runs, so this timer polls every
    // 20 ms and rejects it. Any other modal widget is left alone.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal == fmDynamics) {
            reportShown = true;
            fmDynamics->reject();
        }
    });
    closer.start(20);

    // Focus must really change here, or focusing the node would not build the results view.
    ASSERT_NE(fmMain->CourseTV->FocusedNode(), seances[1]);
    fmMain->CourseTV->SetFocusedNode(seances[1]);
    fmMain->ActionList1Update();
    // Pending events run before the view, page and charts are checked.
    QApplication::processEvents();
    EXPECT_EQ(fmMain->fmSignalsView->ShownSessionID(), id);
    EXPECT_EQ(fmMain->PageControl1->currentWidget(), fmMain->tsResultsRR);
    const TResultsSummary shown = fmMain->fmSignalsView->Summary();
    EXPECT_FALSE(shown.Spectrum.empty());
    EXPECT_FALSE(shown.Histogram.empty());
    test::GrabPicture(*fmMain, "results_charts.png");
    fmMain->bSesDynamicsRR->click();
    EXPECT_TRUE(reportShown);
    EXPECT_NE(fmDynamics, nullptr);
    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    closer.stop();
    FinalizeModules();
}
