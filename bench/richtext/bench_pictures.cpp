// A note of 40 large JPEGs (2400 x 1800 px each, shown 160 x 120 px, about
// 20 MB of RTF) below a screen of text: what reading it, repainting a screen
// of its pictures, typing a letter among them and drawing all of it (as the
// layout helper does) cost with the pictures kept decoded at the size they are
// shown, and, for comparison, with the pictures' bytes as the document's
// resources, which Qt decodes whole at every paint (--quick: 8 pictures).
#include "bench/richtext/BenchMedian.h"
#include "platform/richtext/DrawDocument.h"
#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pulvex;
using bench::MedianMs;

namespace {

// A photograph's worth of detail, so that the JPEG is as large as a real one.
QByteArray Photo(int seed)
{
    QImage image(2400, 1800, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(12));
            line[x] = qRgb((x / 10 + seed * 20 + n) & 0xFF, (y / 8 + n) & 0xFF,
                           (int(96 + 60 * std::sin((x + y) / 90.0)) + n) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

QByteArray Note(int pictures)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs20\r\n";
    for (int i = 0; i < 40; ++i)
        rtf += "Notes of the seance, written before the pictures were added.\\par\r\n";
    const QByteArray photo = Photo(0).toHex(); // one photograph: the bench is about drawing
    for (int i = 0; i < pictures; ++i)
        rtf +=
            "{\\pict\\jpegblip\\picw2400\\pich1800\\picwgoal2400\\pichgoal1800\r\n" + photo + "} ";
    return rtf + "\\par}";
}

// The pictures' bytes as the resources, as the reader kept them before.
void UndecodePictures(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                doc->addResource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()),
                                 rtf::EncodedPicture(*doc, f.toImageFormat()));
        }
    doc->markContentsDirty(0, doc->characterCount());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    const int pictures = quick ? 8 : 40;
    const int runs = quick ? 1 : 5;
    const QByteArray rtf = Note(pictures);

    QTextEdit editor;
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    const double readMs = MedianMs(runs, [&] { ReadRtf(rtf, editor.document()); });
    editor.document()->documentLayout()->documentSize();
    QScrollBar* bar = editor.verticalScrollBar();
    bar->setValue(bar->maximum()); // the pictures
    QCoreApplication::processEvents();
    const auto measure = [&](const char* how) {
        const double paintMs = MedianMs(runs, [&] { editor.viewport()->repaint(); });
        const double keyMs = MedianMs(runs, [&] {
            QTextCursor at(editor.document());
            at.movePosition(QTextCursor::End);
            at.insertText(QStringLiteral("x"));
            editor.viewport()->repaint();
        });
        const double allMs = MedianMs(runs, [&] {
            DrawWholeDocument(editor.document(), editor.viewport()->size(), editor.palette());
        });
        std::printf("%-34s repaint %8.2f ms, a letter typed there %8.2f ms, "
                    "the whole document drawn %8.2f ms\n",
                    how, paintMs, keyMs, allMs);
        return paintMs;
    };
    const QByteArray photo = Photo(0);
    const double decodeMs = MedianMs(runs, [&] {
        for (int i = 0; i < pictures; ++i)
            rtf::DecodeShownPicture(photo, "jpeg", QSizeF(160, 120), 1.0);
    });
    std::printf("note: %d JPEGs of 2400x1800 shown 160x120, %lld KB RTF, read %.2f ms, "
                "of which decoding the pictures %.2f ms\n",
                pictures, static_cast<long long>(rtf.size() / 1024), readMs, decodeMs);
    const double decodedMs = measure("pictures decoded once:");
    UndecodePictures(editor.document());
    editor.document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    const double encodedMs = measure("pictures as bytes (decoded per paint):");
    std::printf("repaint %.1fx faster\n", encodedMs / std::max(decodedMs, 0.01));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("z.rvf"));
    QFile out(file);
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size())
        return 1;
    out.close();
    TRtfLayoutGuard guard;
    QElapsedTimer timer;
    timer.start();
    TRtfLayoutGuard::Judgement got;
    QEventLoop loop;
    guard.Judge(file, editor.size(), editor.font(), &loop,
                [&](const TRtfLayoutGuard::Judgement& j) {
                    got = j;
                    loop.quit();
                });
    loop.exec();
    std::printf("the layout helper, drawing all of it: %s in %.2f ms (with its start), "
                "%lld ms of processor time of %lld allowed\n",
                got.verdict == TRtfLayoutGuard::Verdict::Fits        ? "shown"
                : got.verdict == TRtfLayoutGuard::Verdict::TooCostly ? "refused"
                                                                     : "unjudged",
                timer.nsecsElapsed() / 1e6, static_cast<long long>(got.cpuMs),
                static_cast<long long>(got.allowanceMs));
    return 0;
}
