// Times the exchange of one seance through the folder stand-in: pack, upload,
// download and unpack, as the send and receive commands run them.
//
//   bench_sync           a 24-hour 1000 Hz pulse-wave seance (691 MB "PPG.bfd")
//   bench_sync --quick   a 10-minute one (CTest), and a 1-hour one for growth
#include "shell/Paths.h"
#include "sync/FolderService.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace pulvex;

namespace {

// A .bfd-like file of (time, value) float pairs with a pulse wave, so 7-Zip
// meets data that compresses as a real recording does.
void WriteSignal(const QString& path, qint64 samples)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("ECG DATA FILE\r\nVersion=1.01\r\nPatient=bench\r\n<DATA>") + '\0');
    std::vector<float> buf;
    buf.reserve(2 * 65536);
    for (qint64 i = 0; i < samples;) {
        buf.clear();
        for (int k = 0; k < 65536 && i < samples; ++k, ++i) {
            const double t = i / 1000.0;
            const double phase = std::fmod(t * 1.2, 1.0);
            buf.push_back(float(t));
            buf.push_back(float(600 + 300 * std::exp(-std::pow((phase - 0.2) / 0.08, 2))
                                + 5 * std::sin(i * 0.37)));
        }
        f.write(reinterpret_cast<const char*>(buf.data()), qint64(buf.size() * sizeof(float)));
    }
}

struct Times {
    double pack, upload, download, unpack;
    qint64 archive;
};

Times Run(const QString& root, qint64 samples)
{
    const QString seance = root + "/seance";
    const QString exchange = root + "/exchange";
    QDir().mkpath(seance);
    QDir().mkpath(exchange);
    WriteSignal(seance + "/PPG.bfd", samples);
    WriteSignal(seance + "/RR.bfd", samples / 800);
    QFile ini(AppDir + "exchange.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(("Folder=" + exchange + "\n").toUtf8());
    ini.close();

    const QString guid = "S0123456789ABCDEF0123456789ABCDEF";
    const QString out = root + "/" + guid + ".1";
    Times t{};
    QElapsedTimer clock;
    clock.start();
    PackSeanceArchive(seance, out);
    t.pack = clock.nsecsElapsed() / 1e9;
    t.archive = QFileInfo(out).size();
    clock.restart();
    UploadFileChunks(out, guid + ".1");
    QString result;
    SyncPatUpload(guid, "me@mail.ru", "doctor@clinic.ru", result);
    t.upload = clock.nsecsElapsed() / 1e9;
    // The doctor answers with the same archive; the download reads it back.
    TFolderService(exchange).Answer(guid, out);
    const QString in = root + "/" + guid + ".2";
    clock.restart();
    DownloadFileChunks(guid + ".2", in);
    t.download = clock.nsecsElapsed() / 1e9;
    const QString target = root + "/target";
    QDir().mkpath(target);
    clock.restart();
    UnpackSeanceArchive(in, target, root + "/TEMP");
    t.unpack = clock.nsecsElapsed() / 1e9;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (FindSevenZipProgram().isEmpty()) {
        std::printf("7-Zip is not installed\n");
        return quick ? 0 : 1;
    }
    const struct {
        const char* name;
        qint64 samples;
    } sizes[] = {{"10 min", 600'000}, {"1 h", 3'600'000}, {"24 h", 86'400'000}};
    std::printf("%-7s %10s %10s %8s %8s %9s %8s\n", "length", "signal MB", "archive MB", "pack s",
                "upload s", "download s", "unpack s");
    double first = 0;
    for (const auto& size : sizes) {
        if (quick && size.samples > 3'600'000)
            break;
        if (!quick && size.samples < 3'600'000)
            continue;
        QTemporaryDir root;
        SetAppDir(root.path());
        const Times t = Run(root.path(), size.samples);
        const double total = t.pack + t.upload + t.download + t.unpack;
        std::printf("%-7s %10.1f %10.1f %8.2f %8.2f %9.2f %8.2f\n", size.name, size.samples * 8 / 1e6,
                    t.archive / 1e6, t.pack, t.upload, t.download, t.unpack);
        if (first == 0)
            first = total;
        else
            std::printf("growth: %.1fx the time for %.0fx the signal\n", total / first,
                        double(size.samples) / (quick ? 600'000 : 3'600'000));
    }
    return 0;
}
