// The program started as a Russian user starts it: the application object takes the locale
// from the environment (a decimal comma for printf and strtod), and every number the program
// stores or shows must still come out right.
#include "app/Startup.h"

#include "../mainwindow/SmallDatabase.h"
#include "ProgramWindow.h"
#include "common/Requirements.h"
#include "mainwindow/fmMain.h"
#include "platform/core/MessageBoxes.h"
#include "review/SessionRecords.h"
#include "review/SignalsView.h"
#include "review/analysis/StatisticsTable.h"
#include "review/indexes/IntIndexesBars.h"
#include "shell/Database.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(StartupUnderRussianLocale, StoredSettingsAndStatisticsKeepTheirNumbers)
{
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    PULVEX_REQUIRE(numeric.rfind("ru_RU", 0) == 0,
                   "the locale ru_RU.UTF-8 is not installed (numbers run under " + numeric + ")");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the C library must really see the Russian locale";

    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    fixtures::StartOverSmallDatabase(dir);
    ASSERT_NE(Database, nullptr);

    // A participant setting: the intervalogram limits kept in the participant's record.
    ASSERT_TRUE(Database->Patient->First());
    const QString patient = Database->Patient->ID();
    Database->Seance->SetParentID(patient);
    ASSERT_TRUE(Database->Seance->First());
    const QString seance = Database->Seance->ID();
    SaveIVGLimits(Database, seance, TIVGScope::Patient, {401.5f, 1399.25f});
    QStringList stored;
    LoadInfoFile(patient + "Info.txt", stored);
    EXPECT_TRUE(stored.contains("IVG_Min=401.5")) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains("IVG_Max=1399.25")) << stored.join(' ').toStdString();
    const TIVGSetting back = ReadIVGLimits(Database, seance);
    EXPECT_EQ(back.Limits.Low, 401.5f);
    EXPECT_EQ(back.Limits.High, 1399.25f);

    // A statistics row, shown with the display's decimal comma.
    TRRIndices ind;
    ind.RRNN = 801.25f;
    ind.HR = 75;
    ind.MxDMn = 0.5f;
    ind.AMo = 66;
    ind.IN = 12.34f;
    const auto rows = MakeStatisticsTable(ind);
    EXPECT_EQ(rows[0].Value, "801,3");
    EXPECT_EQ(rows[1].Value, "75,0");
    EXPECT_EQ(rows[2].Value, "0,500");
    EXPECT_EQ(rows[3].Value, "66,0");
    EXPECT_EQ(rows[4].Value, "12,3");

    // The results view as built when its tab first shows: its edits, chart axes and bar
    // labels take the display's decimal comma, not the form's dot.
    fixtures::ShowResultsTab();
    ASSERT_NE(fmSignalsView, nullptr);
    const auto edits = fmSignalsView->findChildren<QDoubleSpinBox*>();
    ASSERT_FALSE(edits.isEmpty());
    for (QDoubleSpinBox* edit : edits)
        EXPECT_EQ(edit->textFromValue(1.5), "1,5") << edit->objectName().toStdString();
    const auto charts = fmSignalsView->findChildren<QChartView*>();
    ASSERT_FALSE(charts.isEmpty());
    for (QChartView* view : charts)
        EXPECT_EQ(view->chart()->locale().decimalPoint(), ",")
            << view->chart()->title().toStdString();
    const auto ageing = fmSignalsView->findChildren<TsBiolStarBar*>();
    ASSERT_EQ(ageing.size(), 1);
    ASSERT_FALSE(ageing[0]->Labels.empty());
    EXPECT_EQ(ageing[0]->Labels[0].L, "0,7");

    FinalizeModules();
}

int main(int argc, char** argv)
{
    // As the user's session would set it; the application object applies it at construction.
    qputenv("LC_ALL", "ru_RU.UTF-8");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
