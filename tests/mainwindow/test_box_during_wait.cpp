// A box raised while the program waits (7-Zip packing a seance, a day's signal
// written out, a web post) is answered by a key like any other, through the real
// main window; the wait then ends. The windows that were open when the wait began
// take no input meanwhile.
#include "ManageFixture.h"

#include "app/SeanceWindowsWiring.h"
#include "common/FakeWebServer.h"
#include "platform/gui/QtMessageBoxes.h"
#include "review/SignalsView.h"
#include "review/SignalsViewExports.h"
#include "review/SyntheticSeance.h"
#include "sync/FakeSyncClient.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncPanel.h"
#include "sync/fmPHPServerSync.h"
#include "tests/common/Requirements.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

#include <optional>

using namespace pulvex;
using namespace pulvex::fixtures;
using namespace pulvex::test;

namespace {

QByteArray FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Raises the program's own box from a timer once the wait is on, as an error in a
// handler or the MIDI player's posted error would, and answers it with a key. A box
// that cannot be answered is hidden after 20 s, so the test fails instead of hanging.
class BoxDuringWait {
public:
    BoxDuringWait(std::function<bool()> waitIsOn, Qt::Key key)
        : FWaitIsOn(std::move(waitIsOn)), FKey(key)
    {
        FGuard.setSingleShot(true);
        QObject::connect(&FGuard, &QTimer::timeout, &FContext, [] {
            ADD_FAILURE() << "the box took no key";
            if (QWidget* box = QApplication::activeModalWidget())
                box->hide();
        });
        QTimer::singleShot(0, &FContext, [this] { Poll(); });
    }
    std::function<void()> DuringWait; // before the box, the wait on
    std::function<void()> AfterBox;
    bool Raised = false;
    bool WaitCursor = false;
    std::optional<MsgButton> Answer;

private:
    void Poll()
    {
        if (!FWaitIsOn()) {
            if (++FPolls < 2000) { // 20 s
                QTimer::singleShot(10, &FContext, [this] { Poll(); });
            } else {
                ADD_FAILURE() << "the wait never began";
                if (AfterBox)
                    AfterBox();
            }
            return;
        }
        Raised = true;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        WaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        if (DuringWait)
            DuringWait();
        QTimer::singleShot(0, &FContext, [this] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box->windowHandle(), FKey);
        });
        FGuard.start(20000);
        QtMessageBoxes real;
        ScopedMessageBoxes shown(&real);
        Answer = ShowMessage(MsgKind::Error, QString(), QStringLiteral("Ошибка проигрывателя"),
                             mbYes | mbNo);
        FGuard.stop();
        if (AfterBox)
            AfterBox();
    }

    std::function<bool()> FWaitIsOn;
    Qt::Key FKey;
    int FPolls = 0;
    QObject FContext; // its timers end with the test
    QTimer FGuard;
};

class BoxDuringWaitTest : public ManageWindow {
protected:
    void SetUp() override
    {
        ManageWindow::SetUp();
        InstallProgramResultsView();
        Open();
        PVirtualNode first = nullptr, second = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenTwoSeances("Белов И.", first, second));
        seance = SeanceData(first)->ID;
        const std::vector<double> beats = reviewtest::MakeBeats(60);
        ASSERT_TRUE(reviewtest::WriteECG(seance + "ECG.bfd", 60, 250, beats));
        ASSERT_TRUE(reviewtest::WriteRR(seance + "RR.bfd", beats));
        window->CourseTV->SetFocusedNode(second);
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
        boxes.requests.clear();
    }
    void TearDown() override
    {
        SetSevenZipProgram(QString());
        ManageWindow::TearDown();
        fmMain = nullptr;
    }
    QString seance;
};

} // namespace

TEST_F(BoxDuringWaitTest, WhilePackingForTheExchange)
{
    PULVEX_REQUIRE(!FindSevenZipProgram().isEmpty(), "7-Zip is not installed");
    // 7-Zip, once started, waits for the box to be answered; it notes each run.
    const QString started = dir.filePath("started"), released = dir.filePath("released");
    const QString wrapper = dir.filePath("7zz");
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho run \"$1\" >> '%1'\n"
                         "while [ ! -e '%2' ]; do sleep 0.02; done\nexec '%3' \"$@\"\n")
                     .arg(started, released, FindSevenZipProgram())
                     .toUtf8());
    script.close();
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSevenZipProgram(wrapper);
    window->SyncPanel->EPatientEMail->setText("me@mail.ru");
    window->SyncPanel->EDoctorEMail->setText("doctor@clinic.ru");
    window->PageControl1->setCurrentWidget(window->tsSyncPanel);
    QApplication::setActiveWindow(window.get());
    window->SyncPanel->EPatientEMail->setFocus();

    ScopedFakeService fake;
    BoxDuringWait box([&] { return QFile::exists(started); }, Qt::Key_Escape);
    box.DuringWait = [&] {
        // Keys and a click on "Send" in the main window meanwhile come to nothing.
        QTest::keyClick(window->windowHandle(), 'z');
        QPushButton* send = window->SyncPanel->btnSyncSend;
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          send->mapTo(window.get(), send->rect().center()));
    };
    box.AfterBox = [&] {
        QFile f(released);
        f.open(QIODevice::WriteOnly);
    };
    window->SyncPanel->btnSyncSend->click();

    EXPECT_TRUE(box.Raised);
    EXPECT_TRUE(box.WaitCursor);
    EXPECT_EQ(box.Answer, mbNo);
    EXPECT_EQ(FileText(started).count("run a"), 1) << "a second send started";
    EXPECT_EQ(window->SyncPanel->EPatientEMail->text(), "me@mail.ru");
    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
    EXPECT_FALSE(RecordValue(seance, "PatSyncDateTo").isEmpty()) << "the send did not end";
}

TEST_F(BoxDuringWaitTest, WhileTheSignalIsWrittenOut)
{
    TSignalsViewExports* exports = pulvex::fmSignalsView->Exports;
    const QString out = dir.filePath("ecg.txt");
    exports->AskSaveFileName = [&](const QString&, const QString&, const QString&) { return out; };
    // Nothing else shows the hour-glass here, and the first event loop to run after
    // the click is the wait's.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    BoxDuringWait box([] { return true; }, Qt::Key_Return);
    exports->sSpeedButton2->click();

    EXPECT_TRUE(box.Raised);
    EXPECT_TRUE(box.WaitCursor) << "the box came before or after the wait";
    EXPECT_EQ(box.Answer, mbYes);
    EXPECT_TRUE(FileText(out).startsWith("Samples per second="));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
}

TEST_F(BoxDuringWaitTest, WhileAWebPostWaitsForItsReply)
{
    FakeWebServer server;
    // The login's reply waits for the box to be answered.
    QPointer<QTcpSocket> held;
    server.Writer = [&](QTcpSocket* s, const TWebRequest&) { held = s; };
    TfmPHPServerSync* frame = window->fmPHPServerSync;
    frame->AuthURL = server.Url("/login/");
    frame->PostURL = server.Url("/members/home?m=2");
    frame->EnsureBuilt();
    frame->edtUserName->setText("belov@example.org");
    frame->edtUserPwd->setText("x");
    BoxDuringWait box([&] { return !held.isNull(); }, Qt::Key_Escape);
    box.AfterBox = [&] {
        if (!held)
            return;
        held->write(HttpReply("no_user"));
        held->disconnectFromHost();
    };
    frame->btnSend->click();

    EXPECT_TRUE(box.Raised);
    EXPECT_TRUE(box.WaitCursor);
    EXPECT_EQ(box.Answer, mbNo);
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_TRUE(frame->mLog->toPlainText().contains(
        GetLangText(QStringLiteral("PHPSync.log5"), QString())));
}
