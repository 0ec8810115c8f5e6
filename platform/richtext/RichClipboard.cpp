#include "platform/richtext/RichClipboard.h"

#include "platform/richtext/RtfWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocument>

namespace pulvex {

QMimeData* RichTextMimeData(const QTextDocument& doc)
{
    auto* data = new QMimeData;
    data->setHtml(doc.toHtml());
    data->setText(doc.toPlainText());
    const QByteArray rtf = WriteRtf(doc);
    // Both names are in use for RTF on X11 clipboards.
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    return data;
}

void CopyRichTextToClipboard(const QTextDocument& doc)
{
    QGuiApplication::clipboard()->setMimeData(RichTextMimeData(doc));
}

} // namespace pulvex
