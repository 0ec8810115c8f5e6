// The web posts with Qt Network, a module of its own (see WebHttp.h). It links
// nothing of the program: the caller drops the input and words the errors.
#include "sync/WebHttpModule.h"

#include "platform/core/ProgramModule.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace pulvex {

namespace {

// What Qt may hold of a reply before we take it.
constexpr qint64 kReplyPieceBytes = 64 * 1024;

QString Quoted(const QString& s)
{
    // Names and file names are ours; a quote in one would end the parameter.
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("%22"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Null with the reason in `error` when a file cannot be opened.
QHttpMultiPart* MakeForm(const QList<TFormField>& fields, QString& error)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const TFormField& f : fields) {
        QHttpPart part;
        QString disposition = QStringLiteral("form-data; name=") + Quoted(f.Name);
        if (f.IsFile) {
            auto* file = new QFile(f.Value, form);
            if (!file->open(QIODevice::ReadOnly)) {
                error = f.Value + QStringLiteral(": ") + file->errorString();
                delete form;
                return nullptr;
            }
            disposition += QStringLiteral("; filename=") + Quoted(QFileInfo(f.Value).fileName());
            part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
            part.setBodyDevice(file);
        } else {
            part.setBody(f.Value.toUtf8());
        }
        part.setRawHeader("Content-Disposition", disposition.toUtf8());
        form->append(part);
    }
    return form;
}

// The reply in the character set its header names; UTF-8 when it names none
// or one we cannot decode.
QString ReplyText(QNetworkReply* reply, const QByteArray& body)
{
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = type.mid(at + 8);
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        name = name.trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder(body);
    }
    return QString::fromUtf8(body);
}

// The manager keeps the cookies of the login for the upload.
void* OpenClient()
{
    auto* manager = new QNetworkAccessManager;
    manager->setCookieJar(new QNetworkCookieJar(manager));
    return manager;
}

void CloseClient(void* client)
{
    delete static_cast<QNetworkAccessManager*>(client);
}

TWebPostEnd Post(void* client, const QUrl& url, const QList<TFormField>& fields, int timeoutMs,
                 qint64 overallMs, qint64 maxReplyBytes, QString& text)
{
    auto* manager = static_cast<QNetworkAccessManager*>(client);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(TWebHttp::UserAgent));
    request.setRawHeader("Accept", TWebHttp::Accept);

    QHttpMultiPart* form = MakeForm(fields, text);
    if (!form)
        return TWebPostEnd::Failed;
    QNetworkReply* reply = manager->post(request, form);
    form->setParent(reply);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    // The reply is read as it comes, so the bound holds whatever the server
    // sends (a 1 GB body, an endless chunked one), and Qt buffers no more than
    // a piece of it meanwhile. Its network thread hears of that limit only once
    // the request is under way: set before, it would be lost.
    reply->setReadBufferSize(kReplyPieceBytes);
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [reply] { reply->setReadBufferSize(kReplyPieceBytes); });
    QByteArray body;
    bool tooLong = false;
    const auto take = [&] {
        if (tooLong || !reply->isOpen())
            return;
        body += reply->read(maxReplyBytes + 1 - body.size());
        if (body.size() > maxReplyBytes) {
            tooLong = true;
            reply->abort();
        }
    };
    bool timedOut = false;
    bool tooSlow = false;
    if (!reply->isFinished()) {
        // The window waits for the server, as a modal wait would. Only silence
        // ends the post: the time-out starts again whenever a piece of the form
        // goes out or a piece of the reply comes in, so a slow line that keeps
        // moving is not an error.
        QEventLoop loop;
        QTimer silence;
        silence.setSingleShot(true);
        silence.setInterval(timeoutMs);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        const auto moved = [&silence] { silence.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, moved);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, moved);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            silence.start();
            take();
        });
        QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        // A server that keeps the line barely moving holds the window no longer
        // than a real upload could ever take.
        QTimer overall;
        overall.setSingleShot(true);
        overall.setInterval(int(std::clamp<qint64>(overallMs, 0, INT_MAX)));
        QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
            tooSlow = true;
            reply->abort();
            loop.quit();
        });
        silence.start();
        overall.start();
        loop.exec();
    }
    take();
    if (tooLong)
        return TWebPostEnd::TooLong;
    if (tooSlow)
        return TWebPostEnd::TooSlow;
    if (timedOut)
        return TWebPostEnd::TimedOut;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        text = QStringLiteral("HTTP/1.1 ") + QString::number(status.toInt()) +
               (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        return TWebPostEnd::Failed;
    }
    if (reply->error() != QNetworkReply::NoError) {
        text = reply->errorString();
        return TWebPostEnd::Failed;
    }
    text = ReplyText(reply, body);
    return TWebPostEnd::Done;
}

} // namespace

} // namespace pulvex

PULVEX_MODULE_INTERFACE(PulvexWebHttp, pulvex::kWebHttpModuleInterface);

extern "C" __attribute__((visibility("default"))) const pulvex::TWebHttpModule* PulvexWebHttp()
{
    static const pulvex::TWebHttpModule module{&pulvex::OpenClient, &pulvex::CloseClient,
                                               &pulvex::Post};
    return &module;
}
