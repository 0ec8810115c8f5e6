#include "sync/WebHttp.h"

#include "platform/core/InputDropper.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"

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

#include <memory>

namespace pulvex {

const char TWebHttp::UserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
const char TWebHttp::Accept[] = "text/html, */*";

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

QHttpMultiPart* MakeForm(const QList<TFormField>& fields)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const TFormField& f : fields) {
        QHttpPart part;
        QString disposition = QStringLiteral("form-data; name=") + Quoted(f.Name);
        if (f.IsFile) {
            auto* file = new QFile(f.Value, form);
            if (!file->open(QIODevice::ReadOnly)) {
                const QString error = file->errorString();
                delete form;
                throw EWebPostError(f.Value + QStringLiteral(": ") + error);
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

} // namespace

TWebHttp::TWebHttp(QObject* parent) : QObject(parent), FManager(new QNetworkAccessManager(this))
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
}

QString TWebHttp::Post(const QUrl& url, const QList<TFormField>& fields)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setRawHeader("Accept", Accept);

    QHttpMultiPart* form = MakeForm(fields);
    QNetworkReply* reply = FManager->post(request, form);
    form->setParent(reply);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    // The reply is read as it comes, so the bound holds whatever the server
    // sends (a 1 GB body, an endless chunked one), and Qt buffers no more than
    // a piece of it meanwhile. Its network thread hears of that limit only once
    // the request is under way: set before, it would be lost.
    reply->setReadBufferSize(kReplyPieceBytes);
    connect(reply, &QNetworkReply::requestSent, reply,
            [reply] { reply->setReadBufferSize(kReplyPieceBytes); });
    QByteArray body;
    bool tooLong = false;
    const auto take = [&] {
        if (tooLong || !reply->isOpen())
            return;
        body += reply->read(MaxReplyBytes + 1 - body.size());
        if (body.size() > MaxReplyBytes) {
            tooLong = true;
            reply->abort();
        }
    };
    bool timedOut = false;
    if (!reply->isFinished()) {
        // The window waits for the server, as a modal wait would. Only silence
        // ends the post: the time-out starts again whenever a piece of the form
        // goes out or a piece of the reply comes in, so a slow line that keeps
        // moving is not an error.
        QEventLoop loop;
        QTimer silence;
        silence.setSingleShot(true);
        silence.setInterval(TimeoutMs);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        const auto moved = [&silence] { silence.start(); };
        connect(reply, &QNetworkReply::uploadProgress, &silence, moved);
        connect(reply, &QNetworkReply::metaDataChanged, &silence, moved);
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            silence.start();
            take();
        });
        connect(&silence, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        silence.start();
        const InputDropper dropper;
        loop.exec();
    }
    take();
    if (tooLong)
        throw EWebPostError(
            SafeFormat(GetLangText(QStringLiteral("PHPSync.ReplyTooLong"), QString()),
                       int(MaxReplyBytes / 1024)));
    if (timedOut)
        throw EWebPostError(GetLangText(QStringLiteral("PHPSync.TimeOut"), QString()));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw EWebPostError(QStringLiteral("HTTP/1.1 ") + QString::number(status.toInt()) +
                            (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
    }
    if (reply->error() != QNetworkReply::NoError)
        throw EWebPostError(reply->errorString());
    return ReplyText(reply, body);
}

} // namespace pulvex
