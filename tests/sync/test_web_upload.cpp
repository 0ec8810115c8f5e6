// The web upload without its frame: the addresses file, the login and the
// upload against a local server that records what it was sent.
#include "SyncTestFiles.h"
#include "common/FakeWebServer.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"
#include "sync/PHPServerSync.h"
#include "sync/SyncDataXml.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QString T(const char* key)
{
    return GetLangText(QString::fromLatin1(key), QString());
}

class TestExchange : public TPHPServerExchange {
public:
    QStringList Log;
    QString EMail = "ann@example.org";
    QString Password = "секрет";
    void AddLog(const QString& s) override { Log << s; }
    void ClearLog() override { Log << "<clear>"; }
    QString UserEMail() const override { return EMail; }
    QString UserPassword() const override { return Password; }
    using TPHPServerExchange::SendData;
};

class WebUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.Server.isListening());
        ASSERT_FALSE(T("PHPSync.log1").isEmpty()) << "the language tables give the log its words";
        ex.AuthURL = server.Url("/login/");
        ex.PostURL = server.Url("/members/home?m=2");
        ex.IdHTTP1.TimeoutMs = 5000;
        session = dir.path() + "/Student0001_Ann/Testblock2024-03-10-10-15-00/";
    }
    void PutSession(const QStringList& names)
    {
        for (const QString& n : names)
            Put(session + n, "<" + n.toUtf8() + " bytes>\r\n\x01\x02");
        ex.ObservationPath = session;
    }
    QTemporaryDir dir;
    FakeWebServer server;
    TestExchange ex;
    QString session;
};

TEST(PHPServerIni, AddressesTable)
{
    const TWebAddresses d = DefaultWebAddresses();
    EXPECT_EQ(d.AuthURL, "http://127.0.0.1/login/");
    EXPECT_EQ(d.PostURL, "http://127.0.0.1/members/home?m=2");
    struct Case {
        const char* name;
        const char* file; // nullptr: no file
        const char* auth;
        const char* post;
    } cases[] = {
        {"no file", nullptr, "http://127.0.0.1/login/", "http://127.0.0.1/members/home?m=2"},
        {"empty AuthURL keeps the default", "AuthURL=   \r\nPostURL=https://web.example/up\r\n",
         "http://127.0.0.1/login/", "https://web.example/up"},
        {"names ignore case, values trimmed, BOM",
         "\xEF\xBB\xBF"
         "authurl= https://web.example/in \npostURL=\tx\t\n",
         "https://web.example/in", "x"},
        {"first line wins", "PostURL=a\nPostURL=b\n", "http://127.0.0.1/login/", "a"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        if (c.file)
            Put(dir.filePath("PHPServer.ini"), c.file);
        TWebAddresses a = DefaultWebAddresses();
        QString error;
        EXPECT_TRUE(ReadPHPServerIni(dir.path() + "/", a, &error)) << c.name;
        EXPECT_EQ(a.AuthURL, c.auth) << c.name;
        EXPECT_EQ(a.PostURL, c.post) << c.name;
    }
    // A file that cannot be read: the reason, and the addresses stay.
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("PHPServer.ini");
    TWebAddresses a = DefaultWebAddresses();
    QString error;
    EXPECT_FALSE(ReadPHPServerIni(dir.path() + "/", a, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(a.AuthURL, d.AuthURL);
}

TEST_F(WebUpload, LoginReplies)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusedUrl =
        "http://127.0.0.1:" + QString::number(closed.serverPort()) + "/login/";
    closed.close();
    struct Case {
        const char* name;
        QByteArray reply; // "refused", or empty for a server that never answers
        bool ok;
        QStringList log; // after log1; "log6+" is log6, a line break and any message
        QString user;
    } cases[] = {
        {"user named",
         HttpReply("<html><OK><user>Ann</user></html>"),
         true,
         {T("PHPSync.log2") + " Ann"},
         "Ann"},
        {"no user element", HttpReply("<OK>"), true, {T("PHPSync.log2") + " "}, ""},
        {"wrong password",
         HttpReply("error: no_pass"),
         false,
         {T("PHPSync.log3"), T("PHPSync.log4")},
         ""},
        {"unknown user",
         HttpReply("error: no_user"),
         false,
         {T("PHPSync.log3"), T("PHPSync.log5")},
         ""},
        {"refused", "refused", false, {"log6+"}, ""},
        {"server error",
         HttpReply("<OK><user>Ann</user>", "500 Internal Server Error"),
         false,
         {"log6+HTTP/1.1 500"},
         ""},
        {"never answers", QByteArray(), false, {"log6+" + T("PHPSync.TimeOut")}, ""},
    };
    for (const Case& c : cases) {
        TestExchange e;
        e.AuthURL = c.reply == "refused" ? refusedUrl : QString(server.Url("/login/"));
        e.UserName = "earlier";
        e.IdHTTP1.TimeoutMs = 400;
        server.Requests.clear();
        server.Replies = {c.reply};
        // The time-out ends the wait before the hanging server drops the line:
        // the log names the time-out, not a closed connection.
        EXPECT_EQ(e.Login(), c.ok) << c.name;
        ASSERT_EQ(e.Log.size(), 1 + c.log.size())
            << c.name << ": " << e.Log.join(" | ").toStdString();
        EXPECT_EQ(e.Log[0], T("PHPSync.log1")) << c.name;
        for (int i = 0; i < c.log.size(); ++i) {
            if (c.log[i].startsWith("log6+")) {
                EXPECT_TRUE(e.Log[1 + i].startsWith(T("PHPSync.log6") + "\r\n" + c.log[i].mid(5)))
                    << c.name << ": " << e.Log[1 + i].toStdString();
                EXPECT_GT(e.Log[1 + i].size(), T("PHPSync.log6").size() + 2) << c.name;
            } else {
                EXPECT_EQ(e.Log[1 + i], c.log[i]) << c.name;
            }
        }
        if (c.ok) {
            EXPECT_EQ(e.UserName, c.user) << c.name;
        }
    }
}

TEST_F(WebUpload, LoginPostsTheFormWithTheClientsHeaders)
{
    server.Replies = {HttpReply("<OK><user>Ann</user>")};
    ASSERT_TRUE(ex.Login());
    ASSERT_EQ(server.Requests.size(), 1);
    const TWebRequest& r = server.Requests[0];
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/login/");
    EXPECT_EQ(r.Headers.value("accept"), "text/html, */*");
    EXPECT_EQ(r.Headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_TRUE(r.Headers.value("content-type").startsWith("multipart/form-data"));
    const QList<TFormPart> form = ParseForm(r);
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(form[0].Name, "email");
    EXPECT_EQ(form[0].Content, "ann@example.org");
    EXPECT_EQ(form[1].Name, "password");
    EXPECT_EQ(form[1].Content, QString("секрет").toUtf8());
    EXPECT_EQ(form[2].Name, "EmptyField");
    EXPECT_EQ(form[2].Content, "");
}

TEST_F(WebUpload, RedirectedLoginAndItsCookieReachTheUpload)
{
    PutSession({"ECG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    server.Replies = {
        HttpReply("", "302 Found", "Location: /login/done\r\n"),
        HttpReply("<OK><user>Ann</user>", "200 OK", "Set-Cookie: PHPSESSID=s3cr3t; Path=/\r\n"),
        HttpReply("OKEY")};
    ex.SendData();
    ASSERT_EQ(server.Requests.size(), 3);
    EXPECT_EQ(server.Requests[1].Path, "/login/done");
    EXPECT_EQ(server.Requests[2].Path, "/members/home?m=2");
    EXPECT_EQ(server.Requests[2].Headers.value("cookie"), "PHPSESSID=s3cr3t");
    EXPECT_EQ(ex.Log.back(), T("PHPSync.log11"));
    EXPECT_EQ(ex.UserName, "Ann");
}

TEST_F(WebUpload, UploadSendsFieldsAndFilesInOrder)
{
    PutSession({"ECG.bfd", "PPG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    ex.Patient_Identificator = "Орлова М.";
    ex.Patient_Name = "Орлова Мария Сергеевна";
    ex.ObservationDate = "10-03-2024 10:15:00";
    ex.ObservationUID = "S0123456789ABCDEF0123456789ABCDEF";
    ex.UserKeyNo = "";
    server.Replies = {HttpReply("OKEY")};
    EXPECT_TRUE(ex.SendObservation());
    EXPECT_EQ(ex.Log, QStringList({T("PHPSync.log8"), T("PHPSync.log10"), T("PHPSync.log11")}));
    ASSERT_EQ(server.Requests.size(), 1);
    const QList<TFormPart> form = ParseForm(server.Requests[0]);
    struct Expected {
        const char* name;
        QByteArray content;
        const char* file; // nullptr for a text field
    } expected[] = {
        {"user_m_i", QString("Орлова М.").toUtf8(), nullptr},
        {"user_m_name", QString("Орлова Мария Сергеевна").toUtf8(), nullptr},
        {"email", "ann@example.org", nullptr},
        {"password", QString("секрет").toUtf8(), nullptr},
        {"date", "10-03-2024 10:15:00", nullptr},
        {"sid", "S0123456789ABCDEF0123456789ABCDEF", nullptr},
        {"key", "", nullptr},
        {"filenameEKG", "<ECG.bfd bytes>\r\n\x01\x02", "ECG.bfd"},
        {"filenameKIG", "<RR.bfd bytes>\r\n\x01\x02", "RR.bfd"},
        {"data", "<Data.xml bytes>\r\n\x01\x02", "Data.xml"},
        {"summary", "<Conclusion.rtf bytes>\r\n\x01\x02", "Conclusion.rtf"},
        {"EmptyField", "", nullptr},
    };
    ASSERT_EQ(form.size(), int(std::size(expected)));
    for (int i = 0; i < form.size(); ++i) {
        EXPECT_EQ(form[i].Name, expected[i].name) << i;
        EXPECT_EQ(form[i].Content, expected[i].content) << expected[i].name;
        EXPECT_EQ(form[i].FileName, expected[i].file ? expected[i].file : "") << expected[i].name;
        EXPECT_EQ(form[i].ContentType, expected[i].file ? "text/plain" : "") << expected[i].name;
    }
}

TEST_F(WebUpload, PulseSessionSendsItsSignalAsTheECGFile)
{
    PutSession({"PPG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    server.Replies = {HttpReply("OKEY")};
    EXPECT_TRUE(ex.SendObservation());
    ASSERT_EQ(server.Requests.size(), 1);
    const QList<TFormPart> form = ParseForm(server.Requests[0]);
    ASSERT_GT(form.size(), 7);
    EXPECT_EQ(form[7].Name, "filenameEKG");
    EXPECT_EQ(form[7].FileName, "PPG.bfd");
}

TEST_F(WebUpload, MissingFilesEndTheUploadBeforeAnyPost)
{
    struct Case {
        QStringList files;
        QString lastLog;
    } cases[] = {
        {{"RR.bfd", "Data.xml", "Conclusion.rtf"}, T("PHPSync.log9")},
        {{"ECG.bfd", "Data.xml", "Conclusion.rtf"}, T("PHPSync.log7") + " " + session + "RR.bfd"},
        {{"ECG.bfd", "RR.bfd", "Conclusion.rtf"}, T("PHPSync.log7") + " " + session + "Data.xml"},
        {{"ECG.bfd", "RR.bfd", "Data.xml"}, T("PHPSync.log7") + " " + session + "Conclusion.rtf"},
    };
    for (const Case& c : cases) {
        QDir(session).removeRecursively();
        PutSession(c.files);
        ex.Log.clear();
        EXPECT_FALSE(ex.SendObservation());
        EXPECT_EQ(ex.Log, QStringList({T("PHPSync.log8"), c.lastLog}));
    }
    // No session at all: nothing is taken from the current folder.
    ex.ObservationPath.clear();
    ex.Log.clear();
    EXPECT_FALSE(ex.SendObservation());
    EXPECT_EQ(ex.Log.value(1), T("PHPSync.log9"));
    EXPECT_TRUE(server.Requests.isEmpty());
}

TEST_F(WebUpload, UploadRepliesAndErrors)
{
    PutSession({"ECG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    ex.IdHTTP1.TimeoutMs = 400;
    struct Case {
        QByteArray reply;
        bool ok;
        QString last; // "log13+" is log13, a line break and the message
    } cases[] = {
        {HttpReply("<p>OKEY</p>"), true, T("PHPSync.log11")},
        {HttpReply("quota exceeded"), false, T("PHPSync.log12") + " \"\r\nquota exceeded\""},
        {HttpReply("OKEY", "404 Not Found"), false, "log13+HTTP/1.1 404"},
        {QByteArray(), false, "log13+" + T("PHPSync.TimeOut")},
    };
    for (const Case& c : cases) {
        server.Replies = {c.reply};
        ex.Log.clear();
        EXPECT_EQ(ex.SendObservation(), c.ok) << c.reply.constData();
        if (c.last.startsWith("log13+")) {
            EXPECT_TRUE(ex.Log.back().startsWith(T("PHPSync.log13") + "\r\n" + c.last.mid(6)))
                << ex.Log.back().toStdString();
        } else {
            EXPECT_EQ(ex.Log.back(), c.last);
        }
    }
}

TEST_F(WebUpload, SendRunsTheHandlersAroundLoginAndUpload)
{
    PutSession({"ECG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    QStringList order;
    ex.OnBeforeDataSend = [&] { order << "before:" + QString::number(ex.Log.size()); };
    ex.OnAfterDataSend = [&] { order << "after:" + QString::number(ex.Log.size()); };
    server.Replies = {HttpReply("no_user")};
    ex.Log = {"old line"};
    ex.SendData();
    // The log was cleared first; a failed login posts nothing more.
    EXPECT_EQ(order, QStringList({"before:2", "after:5"}));
    EXPECT_EQ(ex.Log.mid(0, 2), QStringList({"old line", "<clear>"}));
    EXPECT_EQ(server.Requests.size(), 1);
}

} // namespace

namespace {

QByteArray Chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Writes `head`, then the body at about 32 MB/s, a line faster than the
// program will meet: `body` bytes of 'x' (as chunks when `chunked`), then the
// chunked end. The line is dropped once `cap` bytes are out, so a client that
// reads without end still ends the test (with another error than the bound's).
void WriteLongReply(QTcpSocket* s, const QByteArray& head, qint64 body, bool chunked, qint64 cap,
                    qint64* sentOut)
{
    s->write(head + "\r\n");
    auto* pace = new QTimer(s);
    QObject::connect(pace, &QTimer::timeout, s, [=, left = body, sent = qint64(0)]() mutable {
        if (s->state() != QAbstractSocket::ConnectedState) {
            pace->stop();
        } else if (sent >= cap) {
            pace->stop();
            s->abort();
        } else if (left > 0) {
            if (s->bytesToWrite() < 256 * 1024) {
                const QByteArray piece(int(std::min<qint64>(left, 32 * 1024)), 'x');
                s->write(chunked ? Chunk(piece) : piece);
                left -= piece.size();
                sent += piece.size();
                *sentOut = sent;
            }
        } else {
            pace->stop();
            if (chunked)
                s->write("0\r\n\r\n");
            s->disconnectFromHost();
        }
    });
    pace->start(1);
}

// The resident memory now and its peak since the last ResetPeakMemory, in KB.
qint64 MemoryKB(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool ResetPeakMemory()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

// A post may take as long as it takes while bytes keep moving either way; only
// silence for the time-out ends it.
TEST_F(WebUpload, OnlySilenceEndsAPost)
{
    PutSession({"RR.bfd", "Data.xml", "Conclusion.rtf"});
    Put(session + "ECG.bfd", QByteArray(12 << 20, 'e'));
    ASSERT_TRUE(server.ListenAsNetwork());
    ex.PostURL = server.Url("/members/home?m=2");
    ex.IdHTTP1.TimeoutMs = 800;
    struct Case {
        const char* name;
        bool slowLine;   // the server reads 64 KB every 10 ms: about 2 s for the form
        qint64 readStop; // the server reads no more after this many bytes (-1: reads all)
        int replyPieces; // the reply comes as one piece every 100 ms
        bool replyStops; // and stops after them
        bool ok;
    } cases[] = {
        {"slow upload that keeps moving", true, -1, 0, false, true},
        {"slow reply that keeps moving", false, -1, 20, false, true},
        {"upload stops moving", true, 1 << 20, 0, false, false},
        {"reply stops moving", false, -1, 3, true, false},
    };
    // What shows a post outlived the time-out is counted, not timed: the whole
    // form read at the slow pace, every piece of the slow reply written.
    int written = 0;
    for (const Case& c : cases) {
        written = 0;
        server.Requests.clear();
        server.ReadPiece = c.slowLine ? 64 * 1024 : 0;
        server.ReadEveryMs = 10;
        server.ReadLimit = c.readStop;
        server.Replies = {HttpReply("OKEY")};
        server.Writer = nullptr;
        if (c.replyPieces > 0) {
            server.Writer = [&c, &written](QTcpSocket* s, const TWebRequest&) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                         "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                auto* timer = new QTimer(s);
                QObject::connect(timer, &QTimer::timeout, s, [&c, &written, s, timer]() {
                    if (written < c.replyPieces) {
                        ++written;
                        s->write(Chunk("."));
                    } else if (!c.replyStops) {
                        timer->stop();
                        s->write(Chunk("OKEY") + "0\r\n\r\n");
                        s->disconnectFromHost();
                    }
                });
                timer->start(100);
            };
        }
        ex.Log.clear();
        EXPECT_EQ(ex.SendObservation(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(written, c.replyPieces) << c.name;
            EXPECT_EQ(ex.Log.back(), T("PHPSync.log11")) << c.name;
            ASSERT_EQ(server.Requests.size(), 1) << c.name;
            EXPECT_GT(server.Requests[0].Body.size(), 12 << 20) << c.name;
        } else {
            // The client's own time-out, not the server giving up on the line.
            EXPECT_EQ(ex.Log.back(), T("PHPSync.log13") + "\r\n" + T("PHPSync.TimeOut"))
                << c.name << ": " << ex.Log.back().toStdString();
        }
    }
}

// The replies are short texts: a long or endless one is cut at the bound,
// whatever it declares, and only the bound's worth ever reaches memory; what
// goes to the log is an excerpt.
TEST_F(WebUpload, RepliesAreBounded)
{
    PutSession({"ECG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    const qint64 bound = ex.IdHTTP1.MaxReplyBytes;
    ASSERT_EQ(bound, 256 * 1024);
    const qint64 cap = 64 << 20;
    const QString tooLong = SafeFormat(T("PHPSync.ReplyTooLong"), 256);
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        QByteArray head;
        qint64 body;
        bool chunked;
        QString last; // "log12+" is log12 and an excerpt of the reply
    } cases[] = {
        {"declares 1 GB", ok + "Content-Length: 1073741824\r\n", qint64(1) << 30, false,
         T("PHPSync.log13") + "\r\n" + tooLong},
        {"chunked without end", ok + "Transfer-Encoding: chunked\r\n", qint64(1) << 40, true,
         T("PHPSync.log13") + "\r\n" + tooLong},
        {"a byte past the bound", ok + "Content-Length: 262145\r\n", bound + 1, false,
         T("PHPSync.log13") + "\r\n" + tooLong},
        {"at the bound", ok + "Content-Length: 262144\r\n", bound, false, "log12+"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ResetPeakMemory());
        const qint64 before = MemoryKB("VmRSS:");
        ASSERT_GT(before, 0);
        qint64 sent = 0;
        server.Writer = [&](QTcpSocket* s, const TWebRequest&) {
            WriteLongReply(s, c.head, c.body, c.chunked, cap, &sent);
        };
        ex.Log.clear();
        EXPECT_FALSE(ex.SendObservation()) << c.name;
        // The client ended the post: the server never reached its own cap.
        EXPECT_LT(sent, cap) << c.name;
        // The bound and a piece, not the megabytes the server got out.
        EXPECT_LT(MemoryKB("VmHWM:") - before, 16 * 1024) << c.name;

        if (c.last == "log12+") {
            const QString start = T("PHPSync.log12") + " \"\r\n" + QString(2000, 'x');
            EXPECT_TRUE(ex.Log.back().startsWith(start)) << c.name;
            EXPECT_LT(ex.Log.back().size(), start.size() + 200) << c.name;
            EXPECT_TRUE(ex.Log.back().contains(QString::number(bound))) << c.name;
        } else {
            EXPECT_EQ(ex.Log.back(), c.last)
                << c.name << ": " << ex.Log.back().left(300).toStdString();
        }
    }
}

// A server that keeps the line barely moving never meets the silence bound;
// the post's overall bound ends it, and says so. The server gives up after a
// minute's worth of pieces, so a client without the bound still ends the test.
TEST_F(WebUpload, ABarelyMovingPostEndsAtItsOverallBound)
{
    PutSession({"ECG.bfd", "RR.bfd", "Data.xml", "Conclusion.rtf"});
    ex.IdHTTP1.TimeoutMs = 10000;
    ex.IdHTTP1.LeastOverallMs = 500;
    ex.IdHTTP1.SlowestBytesPerSecond = qint64(1) << 40; // the form itself adds nothing
    constexpr int lastPiece = 1200;
    auto pieces = std::make_shared<int>(0);
    server.Writer = [pieces](QTcpSocket* s, const TWebRequest&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                 "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, s, [pieces, s, timer] {
            if (s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
            } else if (++*pieces < lastPiece) {
                s->write(Chunk("."));
            } else {
                timer->stop();
                s->write(Chunk("OKEY") + "0\r\n\r\n");
                s->disconnectFromHost();
            }
        });
        timer->start(50);
    };
    EXPECT_FALSE(ex.SendObservation());
    EXPECT_EQ(ex.Log.back(), T("PHPSync.log13") + "\r\n" + SafeFormat(T("PHPSync.TooSlow"), 1))
        << ex.Log.back().toStdString();
    EXPECT_GT(*pieces, 0);
    EXPECT_LT(*pieces, lastPiece);
}
