#pragma once
// The entries of the module that posts with Qt Network. The module holds no
// state of the program's (no language tables, no settings): it reports how a
// post ended and the program words it.
#include "sync/WebHttp.h"

namespace pulvex {

enum class TWebPostEnd { Done, Failed, TimedOut, TooLong, TooSlow };

// Bumped whenever TWebHttpModule or its entry changes.
inline constexpr unsigned kWebHttpModuleInterface = 1;

struct TWebHttpModule {
    // A client with cookies of its own, for the posts of one TWebHttp.
    void* (*OpenClient)();
    void (*CloseClient)(void* client);
    // `text`: the reply's text when Done, the reason when Failed. `timeoutMs`
    // bounds silence, `overallMs` the whole post.
    TWebPostEnd (*Post)(void* client, const QUrl& url, const QList<TFormField>& fields,
                        int timeoutMs, qint64 overallMs, qint64 maxReplyBytes, QString& text);
};

} // namespace pulvex

// The module's one entry point.
extern "C" const pulvex::TWebHttpModule* PulvexWebHttp();
