#pragma once
// A private dummy JACK server for the MIDI loopback test and benchmark: a real
// MIDI path between processes' ports without sound hardware or a desktop's server.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <vector>
#include <unistd.h>
#include <string>

namespace pulvex::test {

// What a test's RtMidi input receives, with the moment of each message.
struct ReceivedMidi {
    std::mutex mutex;
    std::vector<std::vector<unsigned char>> messages;
    std::vector<std::chrono::steady_clock::time_point> when;
    static void callback(double, std::vector<unsigned char>* m, void* data)
    {
        auto* self = static_cast<ReceivedMidi*>(data);
        std::lock_guard lock(self->mutex);
        self->messages.emplace_back(m->begin(), m->end());
        self->when.push_back(std::chrono::steady_clock::now());
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
    std::vector<std::vector<unsigned char>> all()
    {
        std::lock_guard lock(mutex);
        return messages;
    }
};

class JackServer {
public:
    // Empty when jackd is not installed.
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("jackd")); }

    // Starts jackd under a name of its own and points RtMidi's JACK clients at it.
    bool start()
    {
        // A JACK client that reaches a server still starting writes into a closed socket.
        std::signal(SIGPIPE, SIG_IGN);
        // jackd 0.126 keeps its metadata under the default server's folder and
        // dies at a client's close when a named server finds none there.
        QDir().mkpath(QStringLiteral("/dev/shm/jack-%1/default").arg(::getuid()));
        // A few fixed names: the server table in shared memory reclaims a dead
        // server's row only for its own name, and runs in parallel need others.
        for (int slot = 0; slot < 4; ++slot) {
            name_ = QStringLiteral("pulvex-test-%1").arg(slot);
            if (startAs(name_))
                return true;
        }
        return false;
    }

    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

    ~JackServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
        qunsetenv("JACK_DEFAULT_SERVER");
        qunsetenv("PULVEX_MIDI_API");
    }

private:
    bool startAs(const QString& name)
    {
        process_.setProgram(program());
        process_.setArguments({QStringLiteral("-n"), name, QStringLiteral("--no-realtime"),
                               // A loaded machine must not make the server drop its clients.
                               QStringLiteral("-t"), QStringLiteral("10000"), QStringLiteral("-d"),
                               QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                               QStringLiteral("-p"), QStringLiteral("128")});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        // A name in use makes jackd give up at once.
        if (process_.waitForFinished(300))
            return false;
        qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
        qputenv("PULVEX_MIDI_API", "jack");
        qputenv("PULVEX_MIDI_SYNTH", "off");
        const std::string server = name.toStdString();
        for (int i = 0; i < 100; ++i) {
            jack_status_t status;
            jack_client_t* c = jack_client_open(
                "pulvex-probe", jack_options_t(JackNoStartServer | JackServerName), &status, server.c_str());
            if (c) {
                jack_client_close(c);
                return process_.state() == QProcess::Running;
            }
            if (process_.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        process_.kill();
        process_.waitForFinished(2000);
        return false;
    }

    QString name_;
    QProcess process_;
};

} // namespace pulvex::test
