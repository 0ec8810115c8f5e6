// The main window's side of the web upload: "Data.xml" and "Conclusion.rtf"
// from the shown session, sent through the hidden frame to a local server.
#include "ManageFixture.h"
#include "common/FakeWebServer.h"
#include "common/Requirements.h"
#include "shell/Errors.h"
#include "shell/options/Options.h"
#include "sync/fmPHPServerSync.h"

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pulvex::fixtures {
namespace {

using test::FakeWebServer;
using test::HttpReply;
using test::ParseForm;
using test::TFormPart;

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so that comparing
// an absent file against an empty expectation fails with a readable difference instead of passing.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Adds a way to put one seance of the test participant on show and remembers its ID, which the
// tests treat as the seance's folder path by joining file names such as "Data.xml" to it.
class WebUploadWindow : public ManageWindow {
protected:
    // Opens the participant's course, focuses the seance at the given index and records its ID;
    // the last assertion checks that focusing alone made the results take that seance as their
    // session.
    void ShowSeance(int index)
    {
        OpenCourse("Белов И.");
        // QList::value gives a default, null node for an index past the end, which the next
        // assertion turns into a failure.
        PVirtualNode node = Seances().value(index);
        ASSERT_TRUE(node);
        window->CourseTV->SetFocusedNode(node);
        seance = SeanceData(node)->ID;
        ASSERT_EQ(results->Session, seance);
    }
    QString seance;
};

// The frame sits on a tab that is never shown and points at the local login address by default;
// EnsureBuilt has to run before its button or edits are touched.
TEST_F(WebUploadWindow, FrameFillsTheHiddenTab)
{
    Open();
    TfmPHPServerSync* frame = window->fmPHPServerSync;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->parentWidget(), window->tsSolwen);
    EXPECT_FALSE(
        window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->tsSolwen)));
    EXPECT_EQ(frame->AuthURL, "http://127.0.0.1/login/");
    // Its widgets wait for their first need.
    EXPECT_FALSE(frame->IsBuilt());
    frame->EnsureBuilt();
    EXPECT_EQ(frame->btnSend->text(), "Отправить информацию об обследовании на сервер");
}

TEST_F(WebUploadWindow, WithoutAShownSessionOnlyABox)
{
    Open();
    TfmPHPServerSync* frame = window->fmPHPServerSync;
    // An earlier send's session must not go out instead.
    frame->ObservationPath = DBDir + "earlier/";
    struct Case {
        const char* name;
        bool listShown;
        bool session;
    } cases[] = {{"participant list shown", true, true}, {"no session", false, false}};
    for (const Case& c : cases) {
        ShowSeance(0);
        if (!c.session)
            results->Session.clear();
        if (c.listShown)
            window->sbPatientViewClick();
        Settle();
        ASSERT_EQ(window->IsPatientListShown(), c.listShown) << c.name;
        // Cleared so that the count below sees only the boxes raised by this call.
        boxes.requests.clear();
        window->WriteSyncDataXml();
        ASSERT_EQ(boxes.requests.size(), 1) << c.name;
        EXPECT_EQ(boxes.requests[0].kind, MsgKind::Warning) << c.name;
        EXPECT_EQ(boxes.requests[0].text, "Не выбрано обследование...") << c.name;
        EXPECT_EQ(boxes.requests[0].buttons, mbOK) << c.name;
        EXPECT_FALSE(QFile::exists(seance + "Data.xml")) << c.name;
        EXPECT_FALSE(QFile::exists(seance + "Conclusion.rtf")) << c.name;
        EXPECT_TRUE(frame->ObservationPath.isEmpty()) << c.name;
    }
}

// Removing the seance folder makes writing the files fail; the error leaves the click handler as
// EFileError, the after-send callback never runs and no request reaches the server.
TEST_F(WebUploadWindow, FilesThatCannotBeWrittenEndTheSendWithTheirError)
{
    Open();
    ShowSeance(0);
    ASSERT_TRUE(QDir(seance).removeRecursively());
    FakeWebServer server;
    TfmPHPServerSync* frame = window->fmPHPServerSync;
    frame->AuthURL = server.Url("/login/");
    bool after = false;
    frame->OnAfterDataSend = [&] { after = true; };
    EXPECT_THROW(frame->btnSendClick(), EFileError);
    EXPECT_FALSE(after);
    EXPECT_TRUE(server.Requests.isEmpty());
}

// The shared seance cursor stands on another seance of the participant while
// the send runs: the date and identifier sent are still the shown seance's.
TEST_F(WebUploadWindow, SendPostsTheShownSeanceWithItsOwnDateAndIdentifier)
{
    // The Russian locale makes the display's decimal separator a comma, which the golden Data.xml
    // must not contain.
    test::ScopedLocale russian("ru_RU.UTF-8");
    PULVEX_REQUIRE(russian.ok(), "the locale ru_RU.UTF-8 is not installed");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    ShowSeance(0);
    EXPECT_EQ(DecimalSeparator, u',');
    // The shared cursor is moved to the participant's second seance, whose date differs, so a send
    // that read the cursor instead of the shown seance would post the wrong date.
    const QString other = SeanceData(Seances().value(1))->ID;
    ASSERT_TRUE(Database->Seance->Find(other));
    ASSERT_NE(RecordValue(seance, "Date"), RecordValue(other, "Date"));
    // Distinct contents let the posted file part be matched to the shown seance's own recording.
    for (const char* f : {"ECG.bfd", "RR.bfd"}) {
        QFile file(seance + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f) + " of the shown seance");
    }
    // Fractions and large values exercise the decimal formatting written into Data.xml.
    results->Shown.Spectrum = {{0, 0}, {0.00390625, 12.5}, {0.1, 1234.5678}};
    results->Shown.Histogram = {{300, 0}, {350, 0.25}, {400, 0.75}};
    results->Shown.Health = 57.25f;
    results->Shown.Adaptation = 0.1f;
    results->Shown.Aging = 3.5f;
    results->Shown.Stress = 1234;
    results->ConclusionText = "Заключение";

    FakeWebServer server;
    // Replies are given in order: the first answers the login request, the second the post.
    server.Replies = {HttpReply("<OK><user>Белов</user>"), HttpReply("OKEY")};
    TfmPHPServerSync* frame = window->fmPHPServerSync;
    frame->AuthURL = server.Url("/login/");
    frame->PostURL = server.Url("/members/home?m=2");
    frame->EnsureBuilt();
    frame->edtUserName->setText("belov@example.org");
    frame->edtUserPwd->setText("x");
    frame->btnSend->click();

    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(frame->mLog->toPlainText().split('\n').last(),
              GetLangText("PHPSync.log11", QString()));
    // One login request and one post; the form fields are read from the second.
    ASSERT_EQ(server.Requests.size(), 2);
    QMap<QByteArray, TFormPart> form;
    for (const TFormPart& p : ParseForm(server.Requests[1]))
        form.insert(p.Name, p);
    EXPECT_EQ(form["date"].Content, RecordValue(seance, "Date").toUtf8());
    EXPECT_EQ(form["sid"].Content, RecordValue(seance, "GUID").toUtf8());
    EXPECT_TRUE(form["sid"].Content.startsWith('S'));
    EXPECT_EQ(form["user_m_i"].Content, QString("Белов И.").toUtf8());
    EXPECT_EQ(form["user_m_name"].Content, QString("Белов Игорь Петрович").toUtf8());
    EXPECT_EQ(form["key"].Content, "");
    EXPECT_EQ(form["filenameEKG"].Content, "ECG.bfd of the shown seance");
    EXPECT_EQ(form["summary"].Content, FileBytes(seance + "Conclusion.rtf"));
    EXPECT_TRUE(form["summary"].Content.contains(QString("Заключение").toUtf8()));

    // Numbers with "." while the display writes ",", Russian names in UTF-8.
    const QByteArray golden =
        FileBytes(QStringLiteral(PULVEX_SOURCE_DIR "/tests/mainwindow/fixtures/web_Data.xml"));
    // The file written to disk and the posted form part must both match the golden file byte for
    // byte.
    EXPECT_EQ(FileBytes(seance + "Data.xml"), golden);
    EXPECT_EQ(form["data"].Content, golden);
    // Restores the default locale so later tests do not inherit the Russian one.
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace pulvex::fixtures
