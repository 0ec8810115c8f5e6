#pragma once
// The web upload's HTTP client: multipart form posts that keep the server's
// cookies between the login and the upload, follow redirects, and block the
// caller until the reply is complete (user input is dropped meanwhile).
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <stdexcept>

class QNetworkAccessManager;

namespace pulvex {

// A post that failed: no connection, an HTTP error status, silence for the
// time-out, or a reply past its bound.
class EWebPostError : public std::runtime_error {
public:
    explicit EWebPostError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct TFormField {
    QString Name;
    QString Value; // a text field's text, or the path of a file to send
    bool IsFile = false;
};

class TWebHttp : public QObject {
    Q_OBJECT
public:
    explicit TWebHttp(QObject* parent = nullptr);

    // Posts the fields in their order as multipart/form-data and returns the
    // reply's text. Throws EWebPostError.
    QString Post(const QUrl& url, const QList<TFormField>& fields);

    // How long a post may go without a byte moving either way; tests shorten it.
    int TimeoutMs = 60000;
    // The replies are short status texts; a longer one ends the post.
    qint64 MaxReplyBytes = 256 * 1024;

    static const char UserAgent[];
    static const char Accept[];

private:
    QNetworkAccessManager* FManager;
};

} // namespace pulvex
