// The doctor's side of the folder exchange: lists what participants sent,
// unpacks a seance to look at it, and answers it with a folder of files.
//
//   exchange-doctor list   <exchange folder>
//   exchange-doctor unpack <exchange folder> <GUID> <destination folder>
//   exchange-doctor answer <exchange folder> <GUID> <folder with the answer's files>
//
// An answer the participant took or refused ("answered, taken", "answered,
// refused: <the participant's reason>" in the list) may be followed by a
// corrected one.
#include "shell/Paths.h"
#include "sync/FolderService.h"
#include "sync/SeanceArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace pulvex;

namespace {

int Usage()
{
    std::fprintf(
        stderr,
        "usage:\n"
        "  exchange-doctor list   <exchange folder>\n"
        "  exchange-doctor unpack <exchange folder> <GUID> <destination folder>\n"
        "  exchange-doctor answer <exchange folder> <GUID> <folder with the answer's files>\n");
    return 2;
}

// The peer's text for a terminal line: no control characters, no tabs.
QString Plain(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            c = QLatin1Char(' ');
    }
    return text;
}

QString State(const TFolderService::Entry& e)
{
    if (!e.Answered)
        return QStringLiteral("waiting");
    if (e.Status.isEmpty())
        return QStringLiteral("answered");
    QString state = QStringLiteral("answered, ") + Plain(e.Status);
    if (!e.Reason.isEmpty())
        state += QStringLiteral(": ") + Plain(e.Reason);
    return state;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetAppDir(QCoreApplication::applicationDirPath());
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    QTextStream out(stdout);
    const QString command = args[0];
    TFolderService service(args[1]);
    const ExchangeFolderLogScope folderLog(
        [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line.trimmed())); });
    if (!QDir(args[1]).exists()) {
        std::fprintf(stderr, "no exchange folder %s\n", qPrintable(args[1]));
        return 1;
    }
    try {
        if (command == QLatin1String("list") && args.size() == 2) {
            for (const TFolderService::Entry& e : service.List())
                out << e.GUID << '\t' << e.Sent << '\t' << e.Patient << '\t' << e.Doctor << '\t'
                    << State(e) << '\n';
            return 0;
        }
        if (command == QLatin1String("unpack") && args.size() == 4) {
            if (!IsRemoteArchiveName(args[2] + QStringLiteral(".1")))
                throw ESyncError(QStringLiteral("\"%1\" is not a seance identifier.").arg(args[2]));
            const QString dest = QDir(args[3]).absolutePath();
            QDir().mkpath(dest);
            TUnpackReport report;
            UnpackSeanceArchive(service.Folder() + args[2] + QStringLiteral(".1"), dest, dest,
                                &report);
            for (const QString& s : report.Skipped)
                out << "skipped: " << s << '\n';
            for (const QString& s : report.Blocked)
                out << "not taken, its place is held: " << s << '\n';
            out << "unpacked into " << dest << '\n';
            return 0;
        }
        if (command == QLatin1String("answer") && args.size() == 4) {
            QTemporaryDir tmp;
            const QString archive = tmp.filePath(args[2] + QStringLiteral(".2"));
            PackSeanceArchive(QDir(args[3]).absolutePath(), archive);
            service.Answer(args[2], archive);
            out << "answered " << args[2] << '\n';
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return Usage();
}
