/*
 * Works out, draws and writes out the markers of list items whose marker Qt has been told to leave
 * alone. ListNumberText formats a number in a list's style, and ListItemText counts an item from
 * its list's start. LeaveListMarkerToProgram sets that mark, but only before Qt 6.6, and
 * ListMarkerLeftToProgram recognises it. DrawListMarkers walks the frames from the root and draws
 * the marker of each marked, visible block within the clip, at Qt's own position.
 * WriteListMarkersOut instead takes each marked block out of its list and inserts its marker as
 * hanging text.
 */
#include "platform/richtext/RtfListMarkers.h"

#include "platform/richtext/RtfDocumentBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <utility>
#include <vector>

namespace pulvex::rtf {
namespace {

// Greedy subtraction over a table that includes the subtractive pairs: 1994 takes m (994 left), cm
// (94), xc (4), iv, giving "mcmxciv". Zero or a negative n gives an empty string.
QString Roman(int n, bool upper)
{
    static const std::pair<int, const char*> parts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto& [value, letters] : parts)
        for (; n >= value; n -= value)
            out += QLatin1String(letters);
    return upper ? out.toUpper() : out;
}

// Only these three styles are bullets; every other defined style is numbered.
bool IsBullet(int style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

} // namespace

QString ListNumberText(const QTextListFormat& fmt, int n)
{
    QString number = QString::number(n);
    switch (fmt.style()) {
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
        // Letters count without a zero digit, so 26 is "z", 27 is "aa" and 28 is "ab". Zero or a
        // negative n keeps the decimal form.
        if (n > 0) {
            const char16_t base = fmt.style() == QTextListFormat::ListLowerAlpha ? u'a' : u'A';
            number.clear();
            for (int c = n; c > 0; c /= 26) {
                // The decrement before each digit is what gives this base 26 no zero: for 27, c
                // becomes 26, which gives 'a', then 27/26 is 1, which becomes 0 and gives 'a'.
                --c;
                number.prepend(QChar(char16_t(base + c % 26)));
            }
        }
        break;
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        // Roman numerals are used only for 1 to 4999; outside that range the decimal number
        // stands.
        if (n > 0 && n < 5000)
            number = Roman(n, fmt.style() == QTextListFormat::ListUpperRoman);
        break;
    default:
        break;
    }
    // A list with no suffix of its own gets a full stop, so upper Roman item 4 reads "IV.".
    const QString suffix =
        fmt.hasProperty(QTextFormat::ListNumberSuffix) ? fmt.numberSuffix() : QStringLiteral(".");
    return fmt.numberPrefix() + number + suffix;
}

QString ListItemText(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    // A block outside a list, a bullet list and an undefined style all give no marker text.
    if (!list || IsBullet(list->format().style()) ||
        list->format().style() == QTextListFormat::ListStyleUndefined)
        return {};
    // itemNumber is the block's zero-based place in its list, so with a start of 3 the second item
    // is numbered 4.
    return ListNumberText(list->format(), ListStart(list->format()) + list->itemNumber(block));
}

void LeaveListMarkerToProgram(QTextBlockFormat* fmt)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    // Qt's layout takes a block's own list style before its list's.
    fmt->setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
#else
    Q_UNUSED(fmt);
#endif
}

bool ListMarkerLeftToProgram(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    const QTextBlockFormat fmt = block.blockFormat();
    // The block must carry its own undefined style under a list whose style is defined. From Qt
    // 6.6 nothing sets this mark, so the answer is false there and nothing is drawn or written
    // out.
    return list && list->format().style() != QTextListFormat::ListStyleUndefined &&
           fmt.hasProperty(QTextFormat::ListStyle) &&
           fmt.intProperty(QTextFormat::ListStyle) == QTextListFormat::ListStyleUndefined;
}

namespace {

void DrawMarker(QPainter* painter, const QTextBlock& block, const QRectF& bounds,
                QAbstractTextDocumentLayout* layout, const QPalette& palette,
                const QTextCursor& selection)
{
    const QTextLayout* text = block.layout();
    // A block that has not been laid out has no first line to hang the marker from.
    if (!text || text->lineCount() == 0)
        return;
    // Where and how Qt draws a marker: the block's font, left of the first
    // line's text by a space, centred on the font's height.
    const QTextListFormat lf = block.textList()->format();
    QFont font = block.charFormat().font();
    if (layout->paintDevice())
        font = QFont(font, layout->paintDevice());
    const QFontMetrics metrics(font);
    const Qt::LayoutDirection dir = block.textDirection();
    // The block's corner and the line's corner are each rounded to whole pixels before they are
    // added.
    QPointF pos = bounds.topLeft().toPoint();
    const QRectF first = text->lineAt(0).naturalTextRect();
    pos += first.topLeft().toPoint();
    // Right to left, the marker hangs off the right end of the first line's text.
    if (dir == Qt::RightToLeft)
        pos.rx() += first.width();
    const QString marker = ListItemText(block);
    QSizeF size;
    // A bullet is a square one third of the line spacing on a side. A number takes its text's
    // advance by the font's height.
    if (IsBullet(lf.style())) {
        size.setWidth(metrics.lineSpacing() / 3);
        size.setHeight(size.width());
    } else {
        size = QSizeF(metrics.horizontalAdvance(marker), metrics.height());
    }
    QRectF r(pos, size);
    qreal xoff = metrics.horizontalAdvance(u' ');
    // Left to right, the marker ends one space before the text; right to left, it starts one space
    // after it.
    if (dir == Qt::LeftToRight)
        xoff = -xoff - size.width();
    // This centres the marker on the font's height. With height 15 and a bullet of side 5, the
    // integer half 7 less 2.5 puts it 4.5 down.
    r.translate(xoff, (metrics.height() / 2) - (size.height() / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int at = block.position();
    // The marker is highlighted only when the selection starts before the block and runs past its
    // first position.
    if (selection.selectionStart() < at && selection.selectionEnd() > at) {
        painter->setPen(QPen(palette.brush(QPalette::HighlightedText), 0));
        painter->fillRect(r, palette.brush(QPalette::Highlight));
    } else {
        QBrush fg = block.charFormat().foreground();
        if (fg == Qt::NoBrush)
            fg = palette.text();
        painter->setPen(QPen(fg, 0));
    }
    switch (lf.style()) {
    case QTextListFormat::ListSquare:
        painter->fillRect(r, painter->pen().brush());
        break;
    case QTextListFormat::ListCircle:
        painter->drawEllipse(r.translated(0.5, 0.5));
        break;
    case QTextListFormat::ListDisc:
        painter->setBrush(painter->pen().brush());
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(r);
        break;
    default: {
        // A number is laid out as a single line, leading included, and drawn from the marker's
        // left at the first line's top.
        QTextLayout line(marker, font, layout->paintDevice());
        line.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(dir);
        line.setTextOption(option);
        line.beginLayout();
        QTextLine l = line.createLine();
        if (l.isValid())
            l.setLeadingIncluded(true);
        line.endLayout();
        line.draw(painter, QPointF(r.left(), pos.y()));
        break;
    }
    }
    painter->restore();
}

// The blocks of frame and its tables that reach into clip.
void DrawFrameMarkers(QPainter* painter, const QTextFrame* frame, const QRectF& clip,
                      QAbstractTextDocumentLayout* layout, const QPalette& palette,
                      const QTextCursor& selection)
{
    // In a table, the cells do not follow one another downwards, so the walk is stopped early only
    // in other frames.
    const bool flow = !qobject_cast<const QTextTable*>(frame); // blocks follow downwards
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // An empty clip draws everything; otherwise a child frame that misses the clip is
            // skipped whole.
            if (clip.isEmpty() || layout->frameBoundingRect(child).intersects(clip))
                DrawFrameMarkers(painter, child, clip, layout, palette, selection);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isVisible())
            continue;
        const QRectF bounds = layout->blockBoundingRect(block);
        // In a flowing frame, once a block starts below the clip, no later block can reach into
        // it.
        if (!clip.isEmpty() && flow && bounds.top() > clip.bottom())
            break;
        if ((clip.isEmpty() || bounds.intersects(clip)) && ListMarkerLeftToProgram(block))
            DrawMarker(painter, block, bounds, layout, palette, selection);
    }
}

} // namespace

void DrawListMarkers(QPainter* painter, const QTextDocument& doc, const QRectF& clip,
                     const QPalette& palette, const QTextCursor& selection)
{
    DrawFrameMarkers(painter, doc.rootFrame(), clip, doc.documentLayout(), palette, selection);
}

void WriteListMarkersOut(QTextDocument* copy, QPaintDevice* device)
{
    // The positions are gathered first because the insertions below shift every position after
    // them.
    std::vector<std::pair<int, QString>> items; // position, marker
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next())
        if (ListMarkerLeftToProgram(block))
            items.emplace_back(block.position(), ListItemText(block));
    // From the end, so that the positions before stay valid.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        QTextCursor cur(copy);
        cur.setPosition(it->first);
        const QTextBlock block = cur.block();
        QTextList* list = block.textList();
        const QTextListFormat lf = list->format();
        // Qt takes a text indent in the device's pixels.
        const QFontMetricsF metrics(block.charFormat().font(), device);
        QString marker = it->second;
        // A bullet has no marker text, so a bullet character chosen by the list's style is used
        // instead.
        if (marker.isEmpty()) // a bullet list made of such items in the editor
            marker = QChar(lf.style() == QTextListFormat::ListCircle   ? 0x25E6
                           : lf.style() == QTextListFormat::ListSquare ? 0x25AA
                                                                       : 0x2022);
        QTextBlockFormat fmt = block.blockFormat();
        // The block is removed from the list before its list properties are cleared, so it no
        // longer belongs to the list.
        list->remove(block);
        fmt.clearProperty(QTextFormat::ListStyle);
        fmt.clearProperty(QTextFormat::ObjectIndex);
        // The list's indent is added to the block's own, so that the text stays where the list had
        // placed it.
        fmt.setIndent(fmt.indent() + lf.indent()); // where the list put the item
        // The marker hangs left of the text by a space, as Qt draws it.
        fmt.setTextIndent(-(metrics.horizontalAdvance(marker + u' ')));
        cur.setBlockFormat(fmt);
        cur.insertText(marker + u' ', block.charFormat());
    }
}

} // namespace pulvex::rtf
