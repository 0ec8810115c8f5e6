#include "platform/richtext/RtfDocumentBuilder.h"

#include "platform/richtext/RtfImages.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <utility>

namespace pulvex::rtf {

DocumentBuilder::DocumentBuilder(QTextDocument* doc) : doc_(doc), cur_(doc) {}

QColor DocumentBuilder::color(int index) const
{
    return index > 0 && index < colors_.size() ? colors_[index] : QColor();
}

QTextCharFormat DocumentBuilder::charFormat(const CharState& ch)
{
    for (const auto& [state, fmt] : formatCache_)
        if (state == ch)
            return fmt;
    QTextCharFormat fmt;
    if (const QString name = fontNames_.value(ch.font); !name.isEmpty())
        fmt.setFontFamilies({name});
    fmt.setFontPointSize(ch.sizeHalfPoints / 2.0);
    fmt.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    fmt.setFontItalic(ch.italic);
    fmt.setFontUnderline(ch.underline);
    fmt.setFontStrikeOut(ch.strike);
    if (const QColor fg = color(ch.fg); fg.isValid())
        fmt.setForeground(fg);
    if (const QColor bg = color(ch.bg); bg.isValid())
        fmt.setBackground(bg);
    if (ch.vpos)
        fmt.setVerticalAlignment(ch.vpos > 0 ? QTextCharFormat::AlignSuperScript
                                             : QTextCharFormat::AlignSubScript);
    if (formatCache_.size() >= 16)
        formatCache_.erase(formatCache_.begin());
    formatCache_.emplace_back(ch, fmt);
    return fmt;
}

QTextBlockFormat DocumentBuilder::blockFormat(const ParaState& para) const
{
    QTextBlockFormat fmt;
    fmt.setAlignment(para.align);
    const bool listed = para.listId != 0;
    fmt.setLeftMargin(listed ? 0 : std::max(0, para.li) / kTwipsPerPixel);
    fmt.setTextIndent(listed ? 0 : para.fi / kTwipsPerPixel);
    fmt.setRightMargin(std::max(0, para.ri) / kTwipsPerPixel);
    fmt.setTopMargin(para.sb / kTwipsPerPixel);
    fmt.setBottomMargin(para.sa / kTwipsPerPixel);
    if (para.sl != 0) {
        if (para.slMult)
            fmt.setLineHeight(std::abs(para.sl) * 100.0 / 240.0,
                              QTextBlockFormat::ProportionalHeight);
        else if (para.sl > 0)
            fmt.setLineHeight(para.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            fmt.setLineHeight(-para.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    if (!para.tabs.isEmpty())
        fmt.setTabPositions(para.tabs);
    if (para.pageBreakBefore)
        fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return fmt;
}

void DocumentBuilder::appendChar(QChar c, const CharState& ch, const ParaState& para)
{
    if (ch.hidden)
        return;
    if (!pending_.isEmpty() && !(pendingState_ == ch))
        flushText();
    if (pending_.isEmpty()) {
        ensureFlow(inRow(para));
        pendingState_ = ch;
    }
    pending_.append(c);
}

void DocumentBuilder::flushText()
{
    if (pending_.isEmpty())
        return;
    cur_.insertText(pending_, charFormat(pendingState_));
    pending_.clear();
}

void DocumentBuilder::ensureFlow(bool inTable)
{
    if (inTable) {
        if (!table_) {
            QTextTableFormat fmt;
            fmt.setBorder(0);
            fmt.setBorderCollapse(true);
            fmt.setCellSpacing(0);
            fmt.setCellPadding(rowDef.gap / kTwipsPerPixel);
            if (rowDef.centered)
                fmt.setAlignment(Qt::AlignHCenter);
            const int columns = std::max<int>(1, static_cast<int>(rowDef.cells.size()));
            table_ = cur_.insertTable(1, columns, fmt);
            row_ = col_ = 0;
            rowOpen_ = true;
            placed_ = true;
            widthsSet_ = false;
            needBlock_ = false;
            list_ = nullptr;
        } else if (!rowOpen_) {
            table_->appendRows(1);
            row_ = table_->rows() - 1;
            col_ = 0;
            rowOpen_ = true;
            placed_ = false;
        }
        if (!placed_) {
            if (col_ >= table_->columns()) {
                if (col_ < kMaxColumns) {
                    table_->appendColumns(col_ - table_->columns() + 1);
                } else {
                    // Cells beyond the limit are read into the last one.
                    col_ = table_->columns() - 1;
                    cur_ = table_->cellAt(row_, col_).lastCursorPosition();
                    placed_ = true;
                    needBlock_ = true;
                }
            }
            if (!placed_) {
                cur_ = table_->cellAt(row_, col_).firstCursorPosition();
                placed_ = true;
                needBlock_ = false;
            }
        }
    } else if (table_) {
        closeTable();
    }
    if (needBlock_) {
        cur_.insertBlock();
        needBlock_ = false;
    }
}

void DocumentBuilder::applyBlockFormat(const CharState& ch, const ParaState& para)
{
    QTextBlockFormat fmt = blockFormat(para);
    if (breakBeforeNext_) {
        fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        breakBeforeNext_ = false;
    }
    cur_.setBlockFormat(fmt);
    cur_.setBlockCharFormat(charFormat(ch));

    ListKind kind = para.listId > 0 ? ListKind::Bullet : para.pnKind;
    if (para.listId == 0)
        kind = ListKind::None;
    if (kind != ListKind::None && para.listId > 0) {
        // \ls lists: the marker Word put in \listtext tells bullets from numbers
        for (QChar c : std::as_const(listText))
            if (c.isDigit()) {
                kind = ListKind::Number;
                break;
            }
    }
    listText.clear();
    if (kind == ListKind::None) {
        list_ = nullptr;
        return;
    }
    if (list_ && listId_ == para.listId && listLevel_ == para.listLevel && listKind_ == kind) {
        list_->add(cur_.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(kind == ListKind::Number ? QTextListFormat::ListDecimal
                                             : QTextListFormat::ListDisc);
        lf.setIndent(para.listLevel + 1);
        list_ = cur_.createList(lf);
        listId_ = para.listId;
        listLevel_ = para.listLevel;
        listKind_ = kind;
    }
}

void DocumentBuilder::endParagraph(const CharState& ch, const ParaState& para)
{
    ensureFlow(inRow(para));
    flushText();
    applyBlockFormat(ch, para);
    needBlock_ = true;
}

void DocumentBuilder::pageBreak(const CharState& ch, const ParaState& para)
{
    flushText();
    if (!needBlock_ && cur_.block().length() > 1)
        endParagraph(ch, para);
    breakBeforeNext_ = true;
}

void DocumentBuilder::endCell(const CharState& ch, const ParaState& para)
{
    ensureFlow(true);
    flushText();
    applyBlockFormat(ch, para);
    list_ = nullptr;
    ++col_;
    placed_ = false;
    needBlock_ = false;
}

void DocumentBuilder::endRow()
{
    if (!table_)
        return;
    if (!rowOpen_) {
        if (pending_.isEmpty())
            return;
        ensureFlow(true);
    }
    flushText();
    const int n = std::min<int>(static_cast<int>(rowDef.cells.size()), table_->columns());
    for (int c = 0; c < n; ++c) {
        const CellDef& def = rowDef.cells[static_cast<size_t>(c)];
        QTextTableCell cell = table_->cellAt(row_, c);
        QTextTableCellFormat fmt = cell.format().toTableCellFormat();
        const auto side = [&](Side s) -> const Border& { return def.border[int(s)]; };
        const auto px = [](const Border& b) {
            return b.style == QTextFrameFormat::BorderStyle_None
                       ? 0.0
                       : std::max(1.0, b.widthTwips / kTwipsPerPixel);
        };
        const auto brush = [&](const Border& b) {
            const QColor c = color(b.color);
            return QBrush(c.isValid() ? c : QColor(Qt::black));
        };
        fmt.setTopBorder(px(side(Side::Top)));
        fmt.setTopBorderStyle(side(Side::Top).style);
        fmt.setTopBorderBrush(brush(side(Side::Top)));
        fmt.setLeftBorder(px(side(Side::Left)));
        fmt.setLeftBorderStyle(side(Side::Left).style);
        fmt.setLeftBorderBrush(brush(side(Side::Left)));
        fmt.setBottomBorder(px(side(Side::Bottom)));
        fmt.setBottomBorderStyle(side(Side::Bottom).style);
        fmt.setBottomBorderBrush(brush(side(Side::Bottom)));
        fmt.setRightBorder(px(side(Side::Right)));
        fmt.setRightBorderStyle(side(Side::Right).style);
        fmt.setRightBorderBrush(brush(side(Side::Right)));
        if (const QColor bg = color(def.bg); bg.isValid())
            fmt.setBackground(bg);
        cell.setFormat(fmt);
        if (def.vmerge)
            merges_.push_back({row_, c, true, def.vmerge == 1});
        if (def.hmerge)
            merges_.push_back({row_, c, false, def.hmerge == 1});
    }
    if (!widthsSet_ && !rowDef.cells.empty()) {
        QList<QTextLength> widths;
        int left = rowDef.left;
        for (const CellDef& def : rowDef.cells) {
            widths.append(QTextLength(QTextLength::FixedLength,
                                      std::max(1, def.right - left) / kTwipsPerPixel));
            left = std::max(left, def.right);
        }
        while (widths.size() < table_->columns())
            widths.append(QTextLength());
        QTextTableFormat tf = table_->format();
        tf.setColumnWidthConstraints(widths);
        table_->setFormat(tf);
        widthsSet_ = true;
    }
    rowOpen_ = false;
    placed_ = false;
    col_ = 0;
}

void DocumentBuilder::closeTable()
{
    if (rowOpen_) {
        rowOpen_ = false; // a row the file never ended keeps its cells
    }
    // Merged cells: a first mark followed by continued marks along its column or row.
    for (const MergeMark& m : merges_) {
        if (!m.first)
            continue;
        int span = 1;
        for (;;) {
            const int r = m.vertical ? m.row + span : m.row;
            const int c = m.vertical ? m.col : m.col + span;
            const bool cont = std::any_of(merges_.begin(), merges_.end(), [&](const MergeMark& o) {
                return o.vertical == m.vertical && !o.first && o.row == r && o.col == c;
            });
            if (!cont)
                break;
            ++span;
        }
        if (span > 1 && m.row < table_->rows() && m.col < table_->columns())
            table_->mergeCells(m.row, m.col, m.vertical ? span : 1, m.vertical ? 1 : span);
    }
    merges_.clear();
    table_ = nullptr;
    list_ = nullptr;
    cur_.movePosition(QTextCursor::End);
    needBlock_ = false;
}

void DocumentBuilder::insertImage(const QTextImageFormat& fmt, const CharState& ch,
                                  const ParaState& para)
{
    if (ch.hidden)
        return;
    flushText();
    ensureFlow(inRow(para));
    cur_.insertImage(fmt);
}

void DocumentBuilder::finish(const CharState& ch, const ParaState& para)
{
    flushText();
    if (table_)
        closeTable();
    if (!needBlock_)
        applyBlockFormat(ch, para);
}

} // namespace pulvex::rtf
