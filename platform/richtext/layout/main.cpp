// The program's layout helper, laid beside it: reads the documents
// TRtfLayoutGuard sends into an editor like the one that will show them, so
// that one Qt cannot lay out in time is stopped by killing the helper.
#include "platform/richedit/RichTextEdit.h"
#include "platform/richtext/DrawDocument.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPointer>
#include <QTextEdit>

namespace {

// The window draws pictures below the first screen too, once scrolled to:
// all of it is drawn here, so that its cost is judged with the layout's.
void DrawAsScrolledThrough(QTextEdit& editor)
{
    pulvex::DrawWholeDocument(editor.document(), editor.viewport()->size(), editor.palette());
}

} // namespace

int main(int argc, char** argv)
{
    pulvex::EndWithParent(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pulvex::RichTextEdit editor;
    editor.show();
    // Fonts are loaded before the first document, whose time they would take.
    editor.setPlainText(QStringLiteral("Ready"));
    editor.document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    return pulvex::ServeRtfLayouts([&](const QByteArray& rtf, const QSize& size, const QFont& font,
                                       const std::function<void(const QTextDocument&)>& read,
                                       const std::function<void()>& shown) {
        // As the program does: read apart, then shown.
        editor.resize(size);
        auto* doc = new QTextDocument(&editor);
        doc->setDefaultFont(font);
        pulvex::ReadRtf(rtf, doc);
        read(*doc);
        const QPointer<QTextDocument> old = editor.document();
        editor.setDocument(doc);
        if (old && old->parent() == &editor)
            delete old.data();
        doc->documentLayout()->documentSize(); // the whole of it
        QCoreApplication::processEvents();
        shown();
        DrawAsScrolledThrough(editor);
    });
}
