// Qt Charts is no dependency of the program file: the start-up does not map it, and
// the windows with charts load it when they open. This test program is linked and
// patched like the program, so a call into Charts that nothing loaded first ends it
// with "symbol lookup error"; the program file itself is read with binutils.
#include "common/GrabPicture.h"
#include "common/Requirements.h"
#include "mainwindow/ManageFixture.h"
#include "review/SyntheticSeance.h"

#include "app/Startup.h"
#include "platform/core/MessageBoxes.h"
#include "platform/gui/ChartsLibrary.h"
#include "review/SignalsView.h"
#include "review/dynamics/Dynamics.h"
#include "shell/Paths.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pulvex;

namespace {

constexpr char kCharts[] = "libQt6Charts.so.6";

// The standard output of a binutils tool; empty (and why in `error`) when it did not run.
QByteArray RunTool(const QString& tool, const QStringList& args, QString* error)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = tool + ' ' + args.join(' ') + ": " + p.errorString() + ' ' +
                 QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArray Unversioned(const QByteArray& symbol)
{
    const qsizetype at = symbol.indexOf('@');
    return at < 0 ? symbol : symbol.left(at);
}

bool ChartsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(kCharts);
}

} // namespace

// The dynamic section names no Qt Charts, and no relocation but a lazy call's refers
// to a symbol of Qt Charts: anything else is bound, and fails, when the program loads.
TEST(ChartsOnFirstNeed, TheProgramFileNeitherNeedsNorBindsQtCharts)
{
    QString error;
    const QByteArray dynamic =
        RunTool(QStringLiteral("readelf"),
                {QStringLiteral("-dW"), QStringLiteral(PULVEX_PROGRAM_FILE)}, &error);
    PULVEX_REQUIRE(!dynamic.isEmpty(), "readelf (binutils): " + error.toStdString());
    ASSERT_TRUE(dynamic.contains("(NEEDED)")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains(QByteArray("[") + kCharts + "]"));

    const QByteArray defined = RunTool(QStringLiteral("nm"),
                                       {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QStringLiteral(PULVEX_CHARTS_FILE)},
                                       &error);
    PULVEX_REQUIRE(!defined.isEmpty(), "nm (binutils): " + error.toStdString());
    QSet<QByteArray> charts;
    for (const QByteArray& line : defined.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 3)
            charts.insert(Unversioned(f[2]));
    }
    ASSERT_GT(charts.size(), 1000);

    const QByteArray relocations =
        RunTool(QStringLiteral("readelf"),
                {QStringLiteral("-rW"), QStringLiteral(PULVEX_PROGRAM_FILE)}, &error);
    ASSERT_FALSE(relocations.isEmpty()) << error.toStdString();
    int lazy = 0;
    QStringList eager;
    for (const QByteArray& line : relocations.split('\n')) {
        // offset, info, type, symbol value, symbol[@version], +, addend
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5 || !f[2].startsWith("R_X86_64_"))
            continue;
        const QByteArray symbol = Unversioned(f[4]);
        if (!charts.contains(symbol))
            continue;
        if (f[2] == "R_X86_64_JUMP_SLOT")
            ++lazy;
        else
            eager << QString::fromLatin1(f[2] + ' ' + symbol);
    }
    eager.removeDuplicates();
    EXPECT_TRUE(eager.isEmpty()) << eager.join('\n').toStdString();
    EXPECT_GT(lazy, 10); // the program does call into Charts: the check sees its symbols
}

// The real start-up leaves Qt Charts unmapped. Without the library, choosing a seance
// and asking for the dynamics report each say why in one error box and open nothing;
// with it, the results view is built over the seance and the report opens, Charts
// mapped by then.
TEST(ChartsOnFirstNeed, TheResultsViewAndTheDynamicsReportLoadChartsWhenTheyOpen)
{
    ASSERT_FALSE(ChartsMapped());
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
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    EXPECT_FALSE(ChartsMapped());
    const char* const real = ChartsLibraryName;
    ChartsLibraryName = "libQt6ChartsAbsent.so.6";

    // The course of a participant; the second seance holds a minute of beats.
    fmMain->PatientTV->SetFocusedNode(fixtures::PatientNode(fmMain->PatientTV, "Белов И."));
    if (fmMain->IsPatientListShown())
        fmMain->sbPatientViewClick();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    QList<PVirtualNode> seances;
    for (PVirtualNode n = fmMain->CourseTV->GetFirst(); n; n = fmMain->CourseTV->GetNextSibling(n))
        seances << n;
    ASSERT_GE(seances.size(), 2);
    const QString id = fmMain->CourseTV->GetSeanceData(seances[1])->ID;
    const std::vector<double> beats = reviewtest::MakeBeats(60);
    ASSERT_TRUE(reviewtest::WriteECG(id + "ECG.bfd", 60, 500, beats));
    ASSERT_TRUE(reviewtest::WriteRR(id + "RR.bfd", beats));
    boxes.requests.clear(); // anything the start-up said
    const auto openSeance = [&](PVirtualNode seance) {
        fmMain->CourseTV->SetFocusedNode(seance);
        fmMain->ActionList1Update();
        QApplication::processEvents();
    };
    // Closes the report's modal dialog as soon as it runs.
    bool reportShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal == fmDynamics) {
            reportShown = true;
            fmDynamics->reject();
        }
    });
    closer.start(20);

    ASSERT_NE(fmMain->CourseTV->FocusedNode(), seances[1]);
    openSeance(seances[1]);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.startsWith("Не удалось загрузить библиотеку диаграмм"))
        << boxes.requests[0].text.toStdString();
    EXPECT_TRUE(boxes.requests[0].text.contains("libQt6ChartsAbsent.so.6"));
    EXPECT_EQ(fmMain->fmSignalsView->ShownSessionID(), QString());
    EXPECT_EQ(pulvex::fmSignalsView, nullptr);
    boxes.requests.clear();
    fmMain->bSesDynamicsRR->click();
    EXPECT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(fmDynamics, nullptr);
    EXPECT_FALSE(reportShown);
    EXPECT_FALSE(ChartsMapped());

    // The library back: the next choice of the seance builds the view, no restart.
    ChartsLibraryName = real;
    boxes.requests.clear();
    openSeance(seances[0]);
    openSeance(seances[1]);
    EXPECT_TRUE(ChartsMapped());
    EXPECT_EQ(fmMain->fmSignalsView->ShownSessionID(), id);
    EXPECT_EQ(fmMain->PageControl1->currentWidget(), fmMain->tsResultsRR);
    const TResultsSummary shown = fmMain->fmSignalsView->Summary();
    EXPECT_FALSE(shown.Spectrum.empty());
    EXPECT_FALSE(shown.Histogram.empty());
    test::GrabPicture(*fmMain, "charts_on_first_need_results.png");
    fmMain->bSesDynamicsRR->click();
    EXPECT_TRUE(reportShown);
    EXPECT_NE(fmDynamics, nullptr);
    for (const MessageRequest& r : boxes.requests)
        ADD_FAILURE() << "unexpected message: " << r.text.toStdString();
    closer.stop();
    FinalizeModules();
}
