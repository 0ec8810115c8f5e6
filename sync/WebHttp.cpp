#include "sync/WebHttp.h"

#include "platform/core/InputDropper.h"
#include "platform/core/ProgramModule.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"
#include "sync/WebHttpModule.h"

#include <QFileInfo>

#include <algorithm>
#include <string>

namespace pulvex {

const TWebHttpModule* WebHttpModule(QString* error)
{
    using Entry = const TWebHttpModule* (*)();
    static TProgramModuleEntry<Entry> entry(PULVEX_WEB_HTTP_NAME, "PulvexWebHttp",
                                            kWebHttpModuleInterface);
    std::string reason;
    if (const Entry found = entry.Get(&reason))
        return found();
    if (error)
        *error = SafeFormat(GetLangText(QStringLiteral("PHPSync.NoWebModule"), QString()),
                            QString::fromLocal8Bit(reason.c_str()));
    return nullptr;
}

TWebHttp::~TWebHttp()
{
    if (FClient)
        FModule->CloseClient(FClient);
}

qint64 TWebHttp::OverallBoundMs(const QList<TFormField>& fields) const
{
    qint64 bytes = 0;
    for (const TFormField& f : fields)
        bytes += f.IsFile ? std::max<qint64>(0, QFileInfo(f.Value).size()) : f.Value.size();
    return LeastOverallMs + bytes * 1000 / std::max<qint64>(1, SlowestBytesPerSecond);
}

QString TWebHttp::Post(const QUrl& url, const QList<TFormField>& fields)
{
    if (!FModule) {
        QString error;
        FModule = WebHttpModule(&error);
        if (!FModule)
            throw EWebPostError(error);
    }
    if (!FClient)
        FClient = FModule->OpenClient();
    QString text;
    TWebPostEnd end;
    const qint64 overallMs = OverallBoundMs(fields);
    {
        // The post waits in an event loop of its own; what the user does meanwhile is dropped.
        const InputDropper dropper;
        end = FModule->Post(FClient, url, fields, TimeoutMs, overallMs, MaxReplyBytes, text);
    }
    switch (end) {
    case TWebPostEnd::Done:
        return text;
    case TWebPostEnd::TooLong:
        throw EWebPostError(
            SafeFormat(GetLangText(QStringLiteral("PHPSync.ReplyTooLong"), QString()),
                       int(MaxReplyBytes / 1024)));
    case TWebPostEnd::TimedOut:
        throw EWebPostError(GetLangText(QStringLiteral("PHPSync.TimeOut"), QString()));
    case TWebPostEnd::TooSlow:
        throw EWebPostError(SafeFormat(GetLangText(QStringLiteral("PHPSync.TooSlow"), QString()),
                                       int(std::max<qint64>(1, overallMs / 1000))));
    case TWebPostEnd::Failed:
        break;
    }
    throw EWebPostError(text);
}

} // namespace pulvex
