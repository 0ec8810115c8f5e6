/*
 * Uploads one session to a web server: the login and upload addresses start at local defaults and
 * can be replaced from "PHPServer.ini", Login posts the typed e-mail and password, and
 * SendObservation posts the session's signal, RR, data and conclusion files. SendData runs the two
 * in that order between the before and after hooks. Every step reports through AddLog with texts
 * looked up by key, and a failed post or an unexpected reply ends the step with false rather than
 * an exception.
 */
#include "sync/PHPServerSync.h"

#include "platform/core/ColorText.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"

#include <QFileInfo>

namespace pulvex {

namespace {

// The empty default means a key missing from the language tables yields an empty string in the
// log.
QString Text(const char* key)
{
    return GetLangText(QString::fromLatin1(key), QString());
}

const QString CRLF = QStringLiteral("\r\n");

// A reply that is not the expected answer goes to the log, but only its start:
// an error page can be long and the log is read by people.
constexpr qsizetype kReplyExcerptChars = 2000;

// Keeps the first kReplyExcerptChars characters and appends a note with both lengths; e.g. a
// 5000-character reply keeps 2000 characters, then the note formatted with 2000 and 5000.
QString ReplyExcerpt(const QString& reply)
{
    if (reply.size() <= kReplyExcerptChars)
        return reply;
    return reply.left(kReplyExcerptChars) +
           SafeFormat(Text("PHPSync.ReplyCut"), int(kReplyExcerptChars), int(reply.size()));
}

} // namespace

TWebAddresses DefaultWebAddresses()
{
    const QString server = QString::fromLatin1(kDefaultWebServer);
    return {server + QStringLiteral("/login/"), server + QStringLiteral("/members/home?m=2")};
}

// Returns false only when ReadSettingsLines does; keys that are absent or blank after trimming
// leave the caller's address as it was.
bool ReadPHPServerIni(const QString& appDir, TWebAddresses& addresses, QString* error)
{
    QStringList lines;
    if (!ReadSettingsLines(appDir + QStringLiteral("PHPServer.ini"), lines, error))
        return false;
    // A blank "PostURL=" line therefore keeps the default instead of clearing it.
    const auto take = [&lines](const char* key, QString& address) {
        const QString value = Trim(NameValueOf(lines, QString::fromLatin1(key)));
        if (!value.isEmpty())
            address = value;
    };
    take("AuthURL", addresses.AuthURL);
    take("PostURL", addresses.PostURL);
    return true;
}

// The defaults stand until a caller reads "PHPServer.ini" over them.
TPHPServerExchange::TPHPServerExchange()
{
    const TWebAddresses a = DefaultWebAddresses();
    AuthURL = a.AuthURL;
    PostURL = a.PostURL;
}

bool TPHPServerExchange::Login()
{
    AddLog(Text("PHPSync.log1"));
    QString reply;
    try {
        reply = IdHTTP1.Post(QUrl(AuthURL), {{QStringLiteral("email"), UserEMail()},
                                             {QStringLiteral("password"), UserPassword()},
                                             {QStringLiteral("EmptyField"), QString()}});
    } catch (const EWebPostError& e) {
        // The post's exception is turned into a log line and false, so SendData skips the upload.
        AddLog(Text("PHPSync.log6") + CRLF + QString::fromUtf8(e.what()));
        return false;
    }
    // Success is judged only by "<OK>" anywhere in the reply; a failed reply can log both the
    // no_pass and no_user texts.
    if (!reply.contains(QStringLiteral("<OK>"))) {
        AddLog(Text("PHPSync.log3"));
        if (reply.contains(QStringLiteral("no_pass")))
            AddLog(Text("PHPSync.log4"));
        if (reply.contains(QStringLiteral("no_user")))
            AddLog(Text("PHPSync.log5"));
        return false;
    }
    // A reply without a user element still logs in, with no name to show.
    UserName.clear();
    const QString open = QStringLiteral("<user>");
    // The name is the text between the first "<user>" and the next "</user>" after it; e.g.
    // "<OK><user>X</user>" gives "X". An unclosed tag leaves UserName empty.
    const qsizetype at = reply.indexOf(open);
    if (at >= 0) {
        const QString rest = reply.mid(at + open.size());
        const qsizetype end = rest.indexOf(QStringLiteral("</user>"));
        if (end >= 0)
            UserName = rest.left(end);
    }
    AddLog(Text("PHPSync.log2") + QLatin1Char(' ') + UserName);
    return true;
}

bool TPHPServerExchange::CheckObservationFile(const QString& Name, QString& Path)
{
    // Path is set even on failure, so the log line names the path that was looked for.
    Path = ObservationPath + Name;
    // Without a session there is no file to send, whatever the current folder holds.
    if (!ObservationPath.isEmpty() && QFileInfo(Path).isFile())
        return true;
    AddLog(Text("PHPSync.log7") + QLatin1Char(' ') + Path);
    return false;
}

bool TPHPServerExchange::SendObservation()
{
    AddLog(Text("PHPSync.log8"));
    // The same test as CheckObservationFile, but without logging, so trying ECG before PPG logs
    // nothing for the first miss.
    const auto exists = [this](const char* name) {
        return !ObservationPath.isEmpty() &&
               QFileInfo(ObservationPath + QString::fromLatin1(name)).isFile();
    };
    QString signal;
    // An ECG signal wins over a PPG one; either is sent under the "filenameEKG" field.
    if (exists("ECG.bfd"))
        signal = ObservationPath + QStringLiteral("ECG.bfd");
    else if (exists("PPG.bfd"))
        signal = ObservationPath + QStringLiteral("PPG.bfd");
    else {
        AddLog(Text("PHPSync.log9"));
        return false;
    }
    QString rr, data, summary;
    // The checks stop at the first missing file, which is the only one logged.
    if (!CheckObservationFile(QStringLiteral("RR.bfd"), rr) ||
        !CheckObservationFile(QStringLiteral("Data.xml"), data) ||
        !CheckObservationFile(QStringLiteral("Conclusion.rtf"), summary))
        return false;
    AddLog(Text("PHPSync.log10"));
    QString reply;
    try {
        // The entries marked true carry the paths checked above; the rest are plain values.
        reply = IdHTTP1.Post(QUrl(PostURL), {{QStringLiteral("user_m_i"), Patient_Identificator},
                                             {QStringLiteral("user_m_name"), Patient_Name},
                                             {QStringLiteral("email"), UserEMail()},
                                             {QStringLiteral("password"), UserPassword()},
                                             {QStringLiteral("date"), ObservationDate},
                                             {QStringLiteral("sid"), ObservationUID},
                                             {QStringLiteral("key"), UserKeyNo},
                                             {QStringLiteral("filenameEKG"), signal, true},
                                             {QStringLiteral("filenameKIG"), rr, true},
                                             {QStringLiteral("data"), data, true},
                                             {QStringLiteral("summary"), summary, true},
                                             {QStringLiteral("EmptyField"), QString()}});
    } catch (const EWebPostError& e) {
        AddLog(Text("PHPSync.log13") + CRLF + QString::fromUtf8(e.what()));
        return false;
    }
    // The upload counts as done only when the reply contains "OKEY"; any other reply is logged
    // through ReplyExcerpt.
    if (reply.contains(QStringLiteral("OKEY"))) {
        AddLog(Text("PHPSync.log11"));
        return true;
    }
    AddLog(Text("PHPSync.log12") + QStringLiteral(" \"") + CRLF + ReplyExcerpt(reply) +
           QLatin1Char('"'));
    return false;
}

void TPHPServerExchange::SendData()
{
    ClearLog();
    if (OnBeforeDataSend)
        OnBeforeDataSend();
    // The upload runs only after a successful login, while the after hook runs either way.
    if (Login())
        SendObservation();
    if (OnAfterDataSend)
        OnAfterDataSend();
}

} // namespace pulvex
