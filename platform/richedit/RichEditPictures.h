#pragma once
// Pictures and charts inside the rich text of the program's editors.
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QByteArray;
class QImage;
class QSize;
class QTextCursor;
class QTextDocument;
class QWidget;

namespace pulvex {

// Puts a copy of image at the editor's selection (replacing the selected text).
// The document keeps its own copy, so the caller may free its image at once. A
// plain-text editor, or anything but a rich-text editor, is left unchanged.
void InsertBitmapIntoRichEdit(QWidget* editor, const QImage& image);
// The same for a picture already encoded as PNG or JPEG, shown at size: the
// document keeps the bytes (a fraction of the pixels' memory), and a saved RTF
// file takes them as they are, so long documents can be encoded beforehand.
void InsertBitmapIntoRichEdit(QWidget* editor, const QByteArray& encoded, const QSize& size);

// A chart living in a document: on screen (and wherever the painter draws into
// pixels) it is drawn through a picture of the chart; on a printer or into a PDF
// the chart paints itself, as lines and text, at the item's size. RTF cannot
// carry one, so only a document built in memory holds chart items.
class TRVChartItemInfo : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int StyleNo = -1001;
    // The object type of chart items in documents.
    static constexpr int ObjectType = QTextFormat::UserObject - StyleNo;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The one handler of the program.
    static TRVChartItemInfo& Instance();
};

// Lets doc show and print chart items (Qt keeps handlers per document); once
// per document is enough, more does no harm.
void RegisterChartItems(QTextDocument* doc);
// Inserts chart at the cursor as an item of size (pixels); the document is
// registered. The chart stays the caller's; a freed chart leaves an empty box.
void InsertChartItem(QTextCursor& cursor, QWidget* chart, const QSizeF& size);

} // namespace pulvex
