// The web upload when the module that posts is missing or will not load: the
// frame says so in an error box and sends nothing; without the frame the send
// logs it. A program of its own: a module once loaded stays, so the other web
// tests, which load it, cannot show its absence.
#include "../mainwindow/SmallDatabase.h"
#include "SyncTestFiles.h"
#include "common/FakeWebServer.h"
#include "common/ModuleFolder.h"
#include "common/NotAModule.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/WebHttpModule.h"
#include "sync/fmPHPServerSync.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

TEST(WebModuleMissing, ErrorBoxAndNothingSentUntilTheModuleIsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetAppDir(dir.path());
    ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), "English"));
    InitLanguage(dir.path());
    test::FakeWebServer server;
    ASSERT_TRUE(server.Server.isListening());
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
    // The program's folder without the module, and with a file in its place that is none.
    QTemporaryDir absent, broken;
    ASSERT_TRUE(absent.isValid() && broken.isValid());
    test::PutNotAModule(broken, "pulvex_web_http.so");

    struct Case {
        const char* name;
        const QTemporaryDir& folder;
    } cases[] = {{"missing", absent}, {"unloadable", broken}};
    for (const Case& c : cases) {
        const test::ScopedModuleFolder folder(c.folder.path());
        boxes.requests.clear();
        TfmPHPServerSync frame;
        frame.AuthURL = server.Url("/login/");
        frame.show();
        QTest::mouseClick(frame.btnSend, Qt::LeftButton);
        ASSERT_EQ(boxes.requests.size(), 1) << c.name;
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error) << c.name;
        EXPECT_EQ(boxes.requests[0].buttons, mbClose) << c.name;
        const QString text = boxes.requests[0].text;
        EXPECT_TRUE(text.startsWith("The module that sends to the server could not be loaded"))
            << c.name << ": " << text.toStdString();
        const QString reasonNames = c.folder.filePath("pulvex_web_http.so");
        EXPECT_TRUE(text.contains(reasonNames)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(frame.mLog->toPlainText(), "") << c.name;
        EXPECT_TRUE(server.Requests.isEmpty()) << c.name;

        // Without the frame: the login fails with the reason in its log.
        frame.AddLog("before");
        EXPECT_FALSE(frame.Login()) << c.name;
        EXPECT_TRUE(frame.mLog->toPlainText().endsWith(text)) << c.name;
        EXPECT_TRUE(server.Requests.isEmpty()) << c.name;
    }

    // The module put back is found by the next click, without a restart.
    boxes.requests.clear();
    server.Replies = {test::HttpReply("no_user")};
    TfmPHPServerSync frame;
    frame.AuthURL = server.Url("/login/");
    frame.show();
    QTest::mouseClick(frame.btnSend, Qt::LeftButton);
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(server.Requests.size(), 1);
    FinalizeLanguage();
}

} // namespace
