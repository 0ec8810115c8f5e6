#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTrainingType.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(SessionDialogs, TrainingTypeReturnsTheButtonsCode)
{
    TfmTrainingType dlg;
    dlg.EnsureBuilt();
    const struct {
        QPushButton* button;
        int code;
    } cases[] = {{dlg.sButton1, 1}, {dlg.sButton2, 2}, {dlg.sButton4, 3}, {dlg.sButton3, 0}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, c.button, &QPushButton::click);
        EXPECT_EQ(dlg.Execute(), c.code);
    }
    QTimer::singleShot(0, &dlg, &QDialog::close);
    EXPECT_EQ(dlg.Execute(), 0);
}

TEST(SessionDialogs, TrainingParametersWriteLevelAlsoOnCancel)
{
    TfmSesDuration dlg;
    QString time = "xx", base = "yy";
    float level = 0;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.cbLevel->setCurrentIndex(2);
        dlg.cbTrainingTime->setCurrentIndex(1);
        dlg.sButton1->click();
    });
    EXPECT_TRUE(dlg.Execute(time, base, level));
    EXPECT_EQ(time, "05:00");
    EXPECT_EQ(base, "05:00");
    EXPECT_EQ(level, 1.0f);

    time = "xx";
    base = "yy";
    level = 0;
    QTimer::singleShot(0, dlg.sButton2, &QPushButton::click);
    EXPECT_FALSE(dlg.Execute(time, base, level));
    EXPECT_EQ(time, "xx");
    EXPECT_EQ(base, "yy");
    EXPECT_EQ(level, 1.0f); // the choice stayed selected
}

TEST(SessionDialogs, MonitoringLengthIsHeldAtFiftyNine)
{
    DefaultMonitoringDuration = "10:00";
    TfmSesDurationMon dlg;
    dlg.EnsureBuilt();
    EXPECT_EQ(dlg.SESessionDuration->displayText(), "10:00");
    dlg.SESessionDuration->setText("75:80");
    EXPECT_EQ(dlg.SESessionDuration->displayText(), "55:50");
    dlg.SESessionDuration->setText("3");
    QString time;
    QTimer::singleShot(0, dlg.sButton1, &QPushButton::click);
    EXPECT_TRUE(dlg.Execute(time));
    EXPECT_EQ(time, "30:00");
    QTimer::singleShot(0, dlg.sButton2, &QPushButton::click);
    time = "kept";
    EXPECT_FALSE(dlg.Execute(time));
    EXPECT_EQ(time, "kept");
}

// Made at start-up, built when first shown: the edit starts from the length the options
// gave when the window was made.
TEST(SessionDialogs, MonitoringLengthStartsFromTheDefaultOfItsMaking)
{
    DefaultMonitoringDuration = "07:30";
    TfmSesDurationMon dlg;
    DefaultMonitoringDuration = "10:00";
    QString time;
    QTimer::singleShot(0, &dlg, &QDialog::accept);
    EXPECT_TRUE(dlg.Execute(time));
    EXPECT_EQ(time, "07:30");
}

TEST(SessionDialogs, MonitoringOfZeroLengthCannotContinue)
{
    // A program folder's options.ini without a length, or one the user cleared.
    for (const char* start : {"", "00:00"}) {
        DefaultMonitoringDuration = start;
        TfmSesDurationMon dlg;
        dlg.EnsureBuilt();
        EXPECT_FALSE(dlg.sButton1->isEnabled()) << start;
        dlg.SESessionDuration->setText("00:01");
        EXPECT_TRUE(dlg.sButton1->isEnabled()) << start;
        dlg.SESessionDuration->setText("0");
        EXPECT_FALSE(dlg.sButton1->isEnabled()) << start;
        QString time = "kept";
        QTimer::singleShot(0, &dlg, &QDialog::accept);
        EXPECT_FALSE(dlg.Execute(time)) << start;
        EXPECT_EQ(time, "kept");
    }
}

TEST(SessionDialogs, ShippedOptionsFileGivesTheMonitoringLength)
{
    QFile options(QStringLiteral(PULVEX_SOURCE_DIR "/app/options.ini"));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_TRUE(options.readAll().contains("\nDefSesTime=05:00\r\n"));
}

TEST(SessionDialogs, SessionMessageCountsDownAndClosesItself)
{
    TfmSesMessage box;
    EXPECT_FALSE(box.IsVisible());
    box.ShowMessage(); // returns at once: no nested loop
    EXPECT_TRUE(box.IsVisible());
    EXPECT_TRUE(box.Timer1.isActive());
    QStringList shown{box.L2->text()};
    for (int i = 0; i < 4; ++i) {
        box.CountdownStep();
        shown << box.L2->text();
    }
    EXPECT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown[0].contains("5 сек"));
    EXPECT_TRUE(shown[4].contains("1 сек"));
    EXPECT_TRUE(box.IsVisible());
    box.CountdownStep();
    EXPECT_FALSE(box.IsVisible());
    EXPECT_FALSE(box.Timer1.isActive());

    box.ShowMessage();
    box.sButton1->click();
    EXPECT_FALSE(box.IsVisible());
}

TEST(SessionDialogs, SessionMessageShowsItsWholeText)
{
    // The countdown line is filled as the box appears: the box must already be wide enough.
    TfmSesMessage box;
    box.ShowMessage();
    QCoreApplication::processEvents();
    EXPECT_GE(box.L2->width(), box.L2->sizeHint().width()) << box.L2->text().toStdString();
    EXPECT_GE(box.L1->width(), box.L1->sizeHint().width());
    box.sButton1->click();
}
