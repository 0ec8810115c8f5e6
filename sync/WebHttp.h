#pragma once
// The web upload's HTTP client: multipart form posts that keep the server's
// cookies between the login and the upload, follow redirects, and block the
// caller until the reply is complete (user input is dropped meanwhile). Qt
// Network and the libraries behind it sit in a module of their own, loaded
// with the first post (see WebHttpModule.h): few runs ever post.
#include <QList>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace pulvex {

struct TWebHttpModule;

// A post that failed: no connection, an HTTP error status, silence for the
// time-out, a post past its overall bound, a reply past its bound, or no
// module to post with.
class EWebPostError : public std::runtime_error {
public:
    explicit EWebPostError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct TFormField {
    QString Name;
    QString Value; // a text field's text, or the path of a file to send
    bool IsFile = false;
};

class TWebHttp {
public:
    TWebHttp() = default;
    ~TWebHttp();
    TWebHttp(const TWebHttp&) = delete;
    TWebHttp& operator=(const TWebHttp&) = delete;

    // Posts the fields in their order as multipart/form-data and returns the
    // reply's text. Throws EWebPostError.
    QString Post(const QUrl& url, const QList<TFormField>& fields);

    // How long a post may go without a byte moving either way; tests shorten it.
    int TimeoutMs = 60000;
    // The whole post may take what its form takes at the slowest rate, and the
    // least bound on top: far beyond any real upload, but not for ever.
    qint64 SlowestBytesPerSecond = 4096;
    qint64 LeastOverallMs = 5 * 60 * 1000;
    // The overall bound of a post of these fields.
    qint64 OverallBoundMs(const QList<TFormField>& fields) const;
    // The replies are short status texts; a longer one ends the post.
    qint64 MaxReplyBytes = 256 * 1024;

    static constexpr char UserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
    static constexpr char Accept[] = "text/html, */*";

private:
    const TWebHttpModule* FModule = nullptr;
    void* FClient = nullptr; // the module's client, made with the first post
};

// The module's entries, loaded by the first call that finds it; null with the
// user's text of why in `error` when it cannot be loaded.
const TWebHttpModule* WebHttpModule(QString* error = nullptr);

} // namespace pulvex
