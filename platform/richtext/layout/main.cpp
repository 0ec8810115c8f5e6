// The program's layout helper, laid beside it: reads the documents
// TRtfLayoutGuard sends into an editor like the one that will show them, so
// that one Qt cannot lay out in time is stopped by killing the helper.
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextEdit>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A shown editor: it lays out again when its scroll bar comes, as the
    // program's does.
    QTextEdit editor;
    editor.setAcceptRichText(true);
    editor.show();
    return pulvex::ServeRtfLayouts(
        [&](const QByteArray& rtf, const QSize& size, const QFont& font) {
            editor.resize(size);
            editor.document()->setDefaultFont(font);
            pulvex::ReadRtf(rtf, editor.document());
            editor.document()->documentLayout()->documentSize(); // the whole of it
            QCoreApplication::processEvents();
            editor.clear();
        });
}
