// The stand-in game's window against a window-side mailbox pair: what it shows of the
// player, the device and the RR values, and what its buttons send.
#include "sessions/game/MailboxNamespace.h"

#include "games/RundaleWindow.h"
#include "sessions/game/GameMessages.h"
#include "sessions/game/TrainingGameController.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pulvex;

TEST(Rundale, ShowsWhatTheWindowSendsAndItsButtonsSpeakTheLink)
{
    MailboxNamespace ns("rundale");
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);
    WriteGameDeviceSetting(QStringLiteral("Netvex"));
    TDataExchange toGame, fromGame;
    ASSERT_TRUE(toGame.Open(DataToGameName));
    ASSERT_TRUE(fromGame.Open(DataFromGameName));

    rundale::TRundaleLink link;
    link.Open(QString());
    EXPECT_EQ(link.Device, "Netvex");
    QByteArray got;
    ASSERT_TRUE(fromGame.Recv(got));
    EXPECT_EQ(SplitMailboxRecords(got).value(0), "CONTROL.STATE = LOAD;\n");

    rundale::TRundaleWindow w(link);
    w.resize(560, 420);
    w.show();
    toGame.Send(GameSetupMessage(QStringLiteral("Иван")));
    for (int i = 0; i < 60; ++i)
        toGame.Send(GameRRMessage(700 + (i * 37) % 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.RR.size() == 60; }, 3000));
    EXPECT_EQ(link.Player, "Иван");
    QTest::qWait(100);
    const QString grabs = QStringLiteral(PULVEX_BINARY_DIR "/grabs");
    QDir().mkpath(grabs);
    EXPECT_TRUE(w.grab().save(grabs + "/rundale.png"));

    const QList<QPushButton*> buttons = w.findChildren<QPushButton*>();
    auto button = [&](const QString& text) {
        for (QPushButton* b : buttons)
            if (b->text() == text)
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_TRUE(button("Start trial") && button("End trial") && button("Exit game"));
    button("Start trial")->click();
    button("End trial")->click();
    button("Exit game")->click();
    got.clear();
    ASSERT_TRUE(fromGame.Recv(got));
    QList<QByteArray> texts;
    for (QByteArrayView r : SplitMailboxRecords(got))
        texts.append(r.toByteArray());
    EXPECT_EQ(texts, (QList<QByteArray>{"BFB.CURRENT.TRIAL = 1\n", "BFB.CURRENT.TRIAL = \"\";\n",
                                        "CONTROL.STATE = EXIT;\n"}));

    // "SYS.EXIT = 1" closes it.
    rundale::TRundaleWindow again(link);
    again.show();
    toGame.Send(GameExitMessage());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again.isVisible(); }, 2000));
}
