// The web upload frame as the user would see it: captions in both languages,
// the password box, the log, and an addresses file that cannot be read.
#include "../mainwindow/SmallDatabase.h"
#include "SyncTestFiles.h"
#include "common/FakeWebServer.h"
#include "common/GrabPicture.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/fmPHPServerSync.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

class PHPServerFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetAppDir(dir.path());
    }
    void TearDown() override { FinalizeLanguage(); }
    void Language(const char* name)
    {
        ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), name));
        InitLanguage(dir.path());
    }
    QTemporaryDir dir;
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
};

TEST_F(PHPServerFrame, CaptionsInBothLanguages)
{
    struct Case {
        const char* language;
        const char* send;
        const char* picture;
    } cases[] = {
        {"Russian", "Отправить информацию об обследовании на сервер", "web_upload_frame_ru.png"},
        {"English", "Send the examination data to the server", "web_upload_frame_en.png"},
    };
    for (const Case& c : cases) {
        Language(c.language);
        TfmPHPServerSync frame;
        frame.EnsureBuilt();
        EXPECT_EQ(frame.btnSend->text(), c.send) << c.language;
        for (QLabel* l : {frame.lblUserName, frame.lblUserPwd, frame.lblStatus})
            EXPECT_FALSE(l->text().isEmpty()) << c.language;
        frame.edtUserName->setText("ann@example.org");
        frame.edtUserPwd->setText("secret");
        frame.AddLog(GetLangText("PHPSync.log1", QString()));
        frame.AddLog(GetLangText("PHPSync.log6", QString()) + "\r\nConnection refused");
        frame.resize(640, 420);
        frame.show();
        test::GrabPicture(frame, c.picture);
        FinalizeLanguage();
    }
    EXPECT_TRUE(boxes.requests.isEmpty());
}

TEST_F(PHPServerFrame, PasswordShownOnlyWhileTheBoxIsChecked)
{
    TfmPHPServerSync frame;
    frame.EnsureBuilt();
    EXPECT_EQ(frame.edtUserPwd->echoMode(), QLineEdit::Password);
    frame.cbShowPassword->click();
    EXPECT_EQ(frame.edtUserPwd->echoMode(), QLineEdit::Normal);
    frame.cbShowPassword->click();
    EXPECT_EQ(frame.edtUserPwd->echoMode(), QLineEdit::Password);
}

TEST_F(PHPServerFrame, LogKeepsLineBreaksAndClears)
{
    TfmPHPServerSync frame;
    frame.AddLog("one");
    frame.AddLog("two\r\nthree");
    EXPECT_EQ(frame.mLog->toPlainText(), "one\ntwo\nthree");
    frame.ClearLog();
    EXPECT_EQ(frame.mLog->toPlainText(), "");
}

TEST_F(PHPServerFrame, AddressesFromTheProgramFolder)
{
    test::Put(dir.filePath("PHPServer.ini"), "PostURL=https://web.example/up\r\n");
    TfmPHPServerSync frame;
    EXPECT_EQ(frame.AuthURL, "http://127.0.0.1/login/");
    EXPECT_EQ(frame.PostURL, "https://web.example/up");
    EXPECT_TRUE(boxes.requests.isEmpty());
}

TEST_F(PHPServerFrame, UnreadableAddressesFileShowsItsErrorWithAClosebutton)
{
    QDir(dir.path()).mkdir("PHPServer.ini");
    TfmPHPServerSync frame;
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_EQ(boxes.requests[0].buttons, mbClose);
    EXPECT_FALSE(boxes.requests[0].text.isEmpty());
    EXPECT_EQ(frame.AuthURL, "http://127.0.0.1/login/");
}

// A click on "Send" that arrives while a send waits for the server is dropped,
// neither run inside the wait nor kept for when it ends: one send, one login.
TEST_F(PHPServerFrame, ClickDuringASendIsDropped)
{
    test::FakeWebServer server;
    ASSERT_TRUE(server.Server.isListening());
    server.Replies = {QByteArray()}; // the login is never answered

    TfmPHPServerSync frame;
    frame.AuthURL = server.Url("/login/");
    frame.IdHTTP1.TimeoutMs = 400;
    frame.show();
    int clicks = 0;
    QObject::connect(frame.btnSend, &QPushButton::clicked, [&clicks] { ++clicks; });
    bool clickedMeanwhile = false;
    QTimer::singleShot(100, &frame, [&] {
        clickedMeanwhile = true;
        // As the platform delivers it: to the window first.
        QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {},
                          frame.btnSend->mapTo(&frame, frame.btnSend->rect().center()));
    });
    QTest::mouseClick(frame.btnSend, Qt::LeftButton);
    EXPECT_TRUE(clickedMeanwhile);
    // Whatever was held back would arrive now.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(server.Requests.size(), 1);
}

} // namespace
