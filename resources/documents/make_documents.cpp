// Turns the readable sources (HTML) of the shipped documents into the RTF the
// program reads: make_documents <source.html> <target.rtf> <title> ...
// "{{title}}" in the source becomes the title, so one source serves documents
// that differ only there.
#include "platform/core/DataFiles.h"
#include "platform/richtext/RtfWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fprintf(stderr, "usage: make_documents <source.html> <target.rtf> <title> ...\n");
        return 2;
    }
    for (int i = 1; i + 2 < argc; i += 3) {
        QFile source(QString::fromLocal8Bit(argv[i]));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(source.readAll())
                        .replace(QLatin1String("{{title}}"), QString::fromUtf8(argv[i + 2])));
        QString error;
        if (!pulvex::WriteWholeFile(QString::fromLocal8Bit(argv[i + 1]), pulvex::WriteRtf(doc),
                                    &error, 0644)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
