#pragma once
// A web server on 127.0.0.1 for the web upload's tests: it records every
// request as it arrived and answers from a script of raw replies. A reply left
// empty is never sent, as a server that hangs; the connection then drops after
// HangMs so a client without a time-out still ends the test. It can also read
// at the pace of a slow line, stop reading, or write its reply over time.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace pulvex::test {

struct TWebRequest {
    QByteArray Method, Path;
    QMap<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
};

struct TFormPart {
    QByteArray Name, FileName, ContentType, Content;
};

inline QByteArray HttpReply(const QByteArray& body, const QByteArray& status = "200 OK",
                            const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// The parts of a multipart/form-data body, in their order.
inline QList<TFormPart> ParseForm(const TWebRequest& r)
{
    QList<TFormPart> parts;
    QByteArray type = r.Headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = r.Body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (r.Body.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF after the delimiter
        const qsizetype headEnd = r.Body.indexOf("\r\n\r\n", pos);
        const qsizetype next = r.Body.indexOf("\r\n" + delimiter, headEnd);
        if (headEnd < 0 || next < 0)
            break;
        TFormPart part;
        for (const QByteArray& line : r.Body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            const QByteArray name = l.left(colon).toLower(), value = l.mid(colon + 1).trimmed();
            if (name == "content-type")
                part.ContentType = value;
            if (name != "content-disposition")
                continue;
            for (const QByteArray& param : value.split(';')) {
                const QByteArray p = param.trimmed();
                const auto unquote = [](QByteArray v) { return v.mid(1, v.size() - 2); };
                if (p.startsWith("name="))
                    part.Name = unquote(p.mid(5));
                else if (p.startsWith("filename="))
                    part.FileName = unquote(p.mid(9));
            }
        }
        part.Content = r.Body.mid(headEnd + 4, next - headEnd - 4);
        parts << part;
        pos = next + 2;
    }
    return parts;
}

class FakeWebServer : public QObject {
public:
    FakeWebServer()
    {
        Server.listen(QHostAddress::LocalHost);
        QObject::connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = Server.nextPendingConnection())
                Serve(s);
        });
    }

    // Listens again as a network path would carry the requests rather than the
    // loopback: Ethernet-sized segments and a small receive window, so neither
    // kernel takes megabytes of a request ahead of the server's reading.
    bool ListenAsNetwork()
    {
        Server.close();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 32 * 1024, segment = 1460, reuse = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window) != 0 ||
            ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0 || !Server.setSocketDescriptor(fd)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        return true;
    }

    QByteArray Url(const char* path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(Server.serverPort()) + path;
    }

    // The reply to the request, by default one per request in order from Replies.
    std::function<QByteArray(const TWebRequest&)> Answer = [this](const TWebRequest&) {
        return Replies.isEmpty() ? HttpReply("") : Replies.takeFirst();
    };
    QList<QByteArray> Replies;
    QList<TWebRequest> Requests;
    int HangMs = 5000;
    // A slow line: at most ReadPiece bytes of a request every ReadEveryMs (0:
    // as fast as they come), and none after ReadLimit bytes (-1: no limit).
    qint64 ReadPiece = 0;
    int ReadEveryMs = 0;
    qint64 ReadLimit = -1;
    // Writes the reply itself (over time, without end...) instead of Answer.
    std::function<void(QTcpSocket*, const TWebRequest&)> Writer;
    QTcpServer Server;

private:
    void Serve(QTcpSocket* s)
    {
        const auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // Returns false once the request is whole (and answered).
        const auto consume = [this, s, buffer](const QByteArray& data) {
            buffer->append(data);
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return true;
            TWebRequest r;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.Method = first.value(0);
            r.Path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = r.Headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return true;
            r.Body = buffer->mid(headEnd + 4, length);
            buffer->remove(0, headEnd + 4 + length);
            Requests << r;
            if (Writer) {
                Writer(s, r);
                return false;
            }
            const QByteArray reply = Answer(r);
            if (reply.isEmpty()) {
                QTimer::singleShot(HangMs, s, [s] { s->abort(); });
                return false;
            }
            s->write(reply);
            s->disconnectFromHost();
            return false;
        };
        if (ReadPiece <= 0) {
            QObject::connect(s, &QTcpSocket::readyRead, this,
                             [s, consume] { consume(s->readAll()); });
            return;
        }
        s->setReadBufferSize(ReadPiece);
        auto* pace = new QTimer(s);
        QObject::connect(pace, &QTimer::timeout, s,
                         [this, s, pace, consume, taken = qint64(0)]() mutable {
                             qint64 room = ReadPiece;
                             if (ReadLimit >= 0)
                                 room = std::min(room, ReadLimit - taken);
                             if (room <= 0) {
                                 pace->stop();
                                 QTimer::singleShot(HangMs, s, [s] { s->abort(); });
                                 return;
                             }
                             const QByteArray data = s->read(room);
                             taken += data.size();
                             if (!consume(data))
                                 pace->stop();
                         });
        pace->start(ReadEveryMs);
    }
};

} // namespace pulvex::test
