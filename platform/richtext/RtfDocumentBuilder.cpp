#include "platform/richtext/RtfDocumentBuilder.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfListMarkers.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

namespace pulvex::rtf {
namespace {

// Qt's layout stops finishing near 2^23 px of height. Real notes are a few
// pages; the budgets stand far above them and well below that.
constexpr double kMaxHeight = 1'000'000; // about 900 A4 pages
constexpr qint64 kMaxParagraphs = 200'000;
constexpr qint64 kMaxPictures = 20'000;

// The estimate assumes a narrow editor and every character an em wide, so a
// document is rather overestimated than laid out past the budget.
constexpr double kAssumedWidth = 400;
constexpr double kMinWidth = 20;

// A QTextList costs each block that joins it a pass over the blocks it has,
// and each merge makes Qt rebuild the table's grid: a list longer than this,
// or tables that would take more merging work, are refused rather than built
// in a part of their length, which would renumber or unmerge what was written.
constexpr qint64 kMaxListItems = 10'000;
constexpr qint64 kMaxMergeWork = 20'000'000;

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
constexpr int kListStartProperty = QTextFormat::UserProperty + 0x5400;
#endif

} // namespace

bool LayoutTally::overBudget(QString* reason) const
{
    QString why;
    if (height > kMaxHeight)
        why = SafeFormat(core::GetLangText(QStringLiteral("rtf.toolong"),
                                           QStringLiteral("the document is too long to lay out "
                                                          "(%d px and more)")),
                         qint64(kMaxHeight));
    else if (paragraphs > kMaxParagraphs)
        why = SafeFormat(core::GetLangText(QStringLiteral("rtf.paragraphs"),
                                           QStringLiteral("the document has more than %d "
                                                          "paragraphs")),
                         kMaxParagraphs);
    else if (pictures > kMaxPictures)
        why =
            SafeFormat(core::GetLangText(QStringLiteral("rtf.pictures"),
                                         QStringLiteral("the document has more than %d pictures")),
                       kMaxPictures);
    else if (picturePixels > kMaxPicturePixels)
        why = SafeFormat(core::GetLangText(QStringLiteral("rtf.picturepixels"),
                                           QStringLiteral("the document's pictures take more "
                                                          "than %d million pixels to show")),
                         kMaxPicturePixels / 1'000'000);
    else if (longestList > kMaxListItems)
        why = SafeFormat(core::GetLangText(QStringLiteral("rtf.listlong"),
                                           QStringLiteral("a list of the document has more than "
                                                          "%d items")),
                         kMaxListItems);
    else if (mergeWork > kMaxMergeWork)
        why = core::GetLangText(QStringLiteral("rtf.merges"),
                                QStringLiteral("the document's tables have too many merged cells"));
    if (reason)
        *reason = why;
    return !why.isEmpty();
}

int ListStart(const QTextListFormat& fmt)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return fmt.start();
#else
    return fmt.hasProperty(kListStartProperty) ? fmt.intProperty(kListStartProperty) : 1;
#endif
}

void SetListStart(QTextListFormat* fmt, int start)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    fmt->setStart(start);
#else
    fmt->setProperty(kListStartProperty, start);
#endif
}

DocumentBuilder::DocumentBuilder(QTextDocument* doc, LayoutTally* plan)
    : doc_(doc), plan_(plan), cur_(doc ? QTextCursor(doc) : QTextCursor())
{
}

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

QTextBlockFormat DocumentBuilder::blockFormat(const ParaState& para, bool listed) const
{
    QTextBlockFormat fmt;
    fmt.setAlignment(para.align);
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
    noteContent(para);
    if (!doc_) {
        const double em = ch.sizeHalfPoints / 1.5; // half-points to pixels at 96 dpi
        // A tab may reach as far as the line goes; a line break ends a line.
        const bool wide = c == u'\t' || c == QChar::LineSeparator;
        tallyFill(wide ? kAssumedWidth : em, em * 1.2, para);
    }
}

void DocumentBuilder::flushText()
{
    if (pending_.isEmpty())
        return;
    if (doc_)
        cur_.insertText(pending_, charFormat(pendingState_));
    pending_.clear();
}

void DocumentBuilder::openTable()
{
    if (!doc_ && paraFill_ > 0)
        tallyParagraph(pendingState_, ParaState{}); // the text before stays above the table
    tableOpen_ = true;
    tableColumns_ = std::max<int>(1, static_cast<int>(rowDef.cells.size()));
    tableRows_ = 1;
    if (doc_) {
        // Every row at once: each row added later makes Qt rebuild the grid.
        if (plan_ && nextTable_ < plan_->tableRows.size())
            tableRows_ = std::max(1, plan_->tableRows[nextTable_++]);
        QTextTableFormat fmt;
        fmt.setBorder(0);
        fmt.setBorderCollapse(true);
        fmt.setCellSpacing(0);
        fmt.setCellPadding(rowDef.gap / kTwipsPerPixel);
        if (rowDef.centered)
            fmt.setAlignment(Qt::AlignHCenter);
        table_ = cur_.insertTable(tableRows_, tableColumns_, fmt);
    }
    row_ = col_ = 0;
    rowOpen_ = true;
    placed_ = true;
    widthsSet_ = false;
    needBlock_ = false;
    endList();
}

void DocumentBuilder::ensureFlow(bool inTable)
{
    if (inTable) {
        if (!tableOpen_) {
            openTable();
        } else if (!rowOpen_) {
            ++row_;
            if (row_ >= tableRows_) {
                if (table_)
                    table_->appendRows(row_ - tableRows_ + 1);
                tableRows_ = row_ + 1;
            }
            col_ = 0;
            rowOpen_ = true;
            placed_ = false;
        }
        if (!placed_) {
            bool intoLast = false;
            if (col_ >= tableColumns_) {
                if (col_ < kMaxColumns) {
                    if (table_)
                        table_->appendColumns(col_ - tableColumns_ + 1);
                    tableColumns_ = col_ + 1;
                } else {
                    // Cells beyond the limit are read into the last one.
                    col_ = tableColumns_ - 1;
                    intoLast = true;
                }
            }
            if (table_) {
                const QTextTableCell cell = table_->cellAt(row_, col_);
                cur_ = intoLast ? cell.lastCursorPosition() : cell.firstCursorPosition();
            }
            placed_ = true;
            needBlock_ = intoLast;
        }
    } else if (tableOpen_) {
        closeTable();
    }
    if (needBlock_) {
        if (doc_) {
            // The new block is not yet in the last one's list: joining a list
            // and leaving it again costs a pass over the list's blocks each.
            QTextBlockFormat fmt = cur_.blockFormat();
            fmt.clearProperty(QTextFormat::ObjectIndex);
            cur_.insertBlock(fmt);
        }
        needBlock_ = false;
    }
}

void DocumentBuilder::applyBlockFormat(const CharState& ch, const ParaState& para)
{
    const int level = std::clamp(para.listLevel, 0, kListLevels - 1);
    // The level's marker: from the list table, the old-style \pn words, or
    // (a \ls without a table) the marker Word put in \listtext.
    ListLevelDef def;
    def.style = QTextListFormat::ListStyleUndefined;
    if (para.listId > 0) {
        if (const auto it = listDefs_.find(para.listId); it != listDefs_.end()) {
            def = it->second[static_cast<size_t>(level)];
        } else {
            def.style = QTextListFormat::ListDisc;
            for (QChar c : std::as_const(listText))
                if (c.isDigit()) {
                    def.style = QTextListFormat::ListDecimal;
                    break;
                }
        }
    } else if (para.listId < 0 && para.pnKind == ListKind::Bullet) {
        def.style = QTextListFormat::ListDisc;
    } else if (para.listId < 0 && para.pnKind == ListKind::Number) {
        def.style = para.pnStyle == QTextListFormat::ListStyleUndefined
                        ? QTextListFormat::ListDecimal
                        : para.pnStyle;
        def.start = para.pnStart;
    }
    listText.clear();
    const bool listed = def.style != QTextListFormat::ListStyleUndefined;

    OpenList* open = nullptr;
    bool sameList = false;
    if (!listed) {
        // An old-style list ends at a plain paragraph; a \ls list goes on
        // after it, as its numbers do.
        openLists_.erase(-1);
    } else {
        auto& levels = openLists_[para.listId];
        open = &levels[static_cast<size_t>(level)];
        sameList = open->items > 0 && open->style == def.style;
        if (sameList)
            ++open->items;
        else
            *open = OpenList{nullptr, 1, def.style};
        // Deeper levels count afresh after an item above them.
        for (size_t deeper = static_cast<size_t>(level) + 1; deeper < levels.size(); ++deeper)
            levels[deeper] = OpenList{};
        if (!doc_)
            plan_->longestList = std::max(plan_->longestList, open->items);
    }
    if (!doc_)
        return;

    QTextBlockFormat fmt = blockFormat(para, listed);
    if (breakBeforeNext_) {
        fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        breakBeforeNext_ = false;
    }
    if (sameList)
        fmt.setObjectIndex(open->list->objectIndex()); // joins the list in the same step
    if (open && (sameList ? ListStart(open->list->format()) : def.start) != 1)
        LeaveListMarkerToProgram(&fmt);
    cur_.setBlockFormat(fmt);
    cur_.setBlockCharFormat(charFormat(ch));
    if (open && !sameList) {
        QTextListFormat lf;
        lf.setStyle(def.style);
        if (!def.prefix.isEmpty())
            lf.setNumberPrefix(def.prefix);
        if (def.suffix != QStringLiteral("."))
            lf.setNumberSuffix(def.suffix);
        if (def.start != 1)
            SetListStart(&lf, def.start);
        lf.setIndent(level + 1);
        open->list = cur_.createList(lf);
    }
}

void DocumentBuilder::endList()
{
    openLists_.clear();
}

void DocumentBuilder::noteContent(const ParaState& para)
{
    // A whole copy only when the list changes: this runs for every character.
    if (!paraHasContent_ || para.listId != contentPara_.listId ||
        para.listLevel != contentPara_.listLevel)
        contentPara_ = para;
    paraHasContent_ = true;
}

void DocumentBuilder::endParagraph(const CharState& ch, const ParaState& para)
{
    paraHasContent_ = false;
    ensureFlow(inRow(para));
    flushText();
    if (!doc_)
        tallyParagraph(ch, para);
    applyBlockFormat(ch, para);
    needBlock_ = true;
}

void DocumentBuilder::pageBreak(const CharState& ch, const ParaState& para)
{
    flushText();
    // The dry run has no blocks: an open paragraph shows as a partly filled line.
    const bool blockHasText = doc_ ? cur_.block().length() > 1 : paraFill_ > 0;
    if (!needBlock_ && blockHasText)
        endParagraph(ch, para);
    breakBeforeNext_ = true;
}

void DocumentBuilder::endCell(const CharState& ch, const ParaState& para)
{
    paraHasContent_ = false;
    ensureFlow(true);
    flushText();
    if (!doc_) {
        tallyParagraph(ch, para);
        rowHeight_ = std::max(rowHeight_, cellHeight_);
        cellHeight_ = 0;
    }
    applyBlockFormat(ch, para);
    endList();
    ++col_;
    placed_ = false;
    needBlock_ = false;
}

void DocumentBuilder::endRow()
{
    if (!tableOpen_)
        return;
    if (!rowOpen_) {
        if (pending_.isEmpty())
            return;
        ensureFlow(true);
    }
    flushText();
    if (!doc_)
        tallyRow();
    const int n = std::min<int>(static_cast<int>(rowDef.cells.size()), tableColumns_);
    for (int c = 0; c < n; ++c) {
        const CellDef& def = rowDef.cells[static_cast<size_t>(c)];
        if (def.vmerge)
            merges_.push_back({row_, c, true, def.vmerge == 1});
        if (def.hmerge)
            merges_.push_back({row_, c, false, def.hmerge == 1});
        if (!table_)
            continue;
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
    }
    if (table_ && !widthsSet_ && !rowDef.cells.empty()) {
        QList<QTextLength> widths;
        int left = rowDef.left;
        for (const CellDef& def : rowDef.cells) {
            widths.append(QTextLength(QTextLength::FixedLength,
                                      std::max(1, def.right - left) / kTwipsPerPixel));
            left = std::max(left, def.right);
        }
        while (widths.size() < tableColumns_)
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

template <typename Merge> qint64 DocumentBuilder::forEachMerge(const Merge& merge) const
{
    // Merged cells: a first mark followed by continued marks along its column or row.
    const auto key = [](int row, int col, bool vertical) {
        return (quint64(quint32(row)) << 33) | (quint64(quint32(col)) << 1) | quint64(vertical);
    };
    std::unordered_set<quint64> continued;
    for (const MergeMark& m : merges_)
        if (!m.first)
            continued.insert(key(m.row, m.col, m.vertical));
    // A cell merged down and along (Word marks each of its cells both ways)
    // is merged once, at both spans.
    std::map<std::pair<int, int>, std::pair<int, int>> spans; // origin: rows, columns
    for (const MergeMark& m : merges_) {
        if (!m.first || m.row >= tableRows_ || m.col >= tableColumns_)
            continue;
        int span = 1;
        while (continued.count(m.vertical ? key(m.row + span, m.col, true)
                                          : key(m.row, m.col + span, false)))
            ++span;
        if (span > 1) {
            auto& [rows, cols] = spans.try_emplace({m.row, m.col}, 1, 1).first->second;
            (m.vertical ? rows : cols) = span;
        }
    }
    for (const auto& [origin, span] : spans)
        merge(origin.first, origin.second, span.first, span.second);
    return qint64(spans.size());
}

void DocumentBuilder::mergeCells()
{
    if (table_) {
        forEachMerge([this](int row, int col, int rows, int cols) {
            table_->mergeCells(row, col, rows, cols);
        });
    } else {
        plan_->mergeWork +=
            forEachMerge([](int, int, int, int) {}) * qint64(tableRows_) * tableColumns_;
    }
}

void DocumentBuilder::closeTable()
{
    if (rowOpen_) {
        rowOpen_ = false; // a row the file never ended keeps its cells
        if (!doc_)
            tallyRow();
    }
    if (table_) {
        if (row_ + 1 < tableRows_) // only when the plan was wrong; never in practice
            table_->removeRows(row_ + 1, tableRows_ - row_ - 1);
        tableRows_ = row_ + 1;
    } else {
        plan_->tableRows.push_back(tableRows_);
    }
    mergeCells();
    merges_.clear();
    tableOpen_ = false;
    table_ = nullptr;
    endList();
    if (doc_)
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
    noteContent(para);
    if (doc_) {
        cur_.insertImage(fmt);
    } else {
        ++plan_->pictures;
        tallyFill(fmt.width(), fmt.height(), para);
    }
}

void DocumentBuilder::finish(const CharState& ch, const ParaState& para)
{
    flushText();
    if (tableOpen_)
        closeTable();
    if (!needBlock_) {
        // The last paragraph has no mark of its own: like word processors, it
        // keeps the properties its text was written in, not a \pard after it.
        const ParaState& last = paraHasContent_ ? contentPara_ : para;
        if (!doc_)
            tallyParagraph(ch, last);
        applyBlockFormat(ch, last);
    }
}

double DocumentBuilder::availableWidth(const ParaState& para) const
{
    double width = kAssumedWidth - std::max(0, para.li) / kTwipsPerPixel -
                   std::max(0, para.ri) / kTwipsPerPixel;
    if (tableOpen_) {
        width = kMinWidth;
        const auto c = static_cast<size_t>(col_);
        if (c < rowDef.cells.size())
            width = (rowDef.cells[c].right - (c ? rowDef.cells[c - 1].right : rowDef.left)) /
                    kTwipsPerPixel;
    }
    return std::clamp(width, kMinWidth, kAssumedWidth);
}

void DocumentBuilder::tallyFill(double width, double height, const ParaState& para)
{
    // A piece wider than the line takes a line of its own.
    paraFill_ += height * std::min(1.0, width / availableWidth(para));
    paraLine_ = std::max(paraLine_, height);
}

void DocumentBuilder::tallyParagraph(const CharState& ch, const ParaState& para)
{
    const double line = std::max(paraLine_, ch.sizeHalfPoints / 1.5 * 1.2);
    double h = std::max(paraFill_, line);
    if (para.sl != 0) {
        const double lines = std::ceil(h / line);
        if (para.slMult)
            h *= std::max(1.0, std::abs(para.sl) / 240.0);
        else
            h = std::max(h, lines * std::abs(para.sl) / kTwipsPerPixel);
    }
    h += (para.sb + para.sa) / kTwipsPerPixel;
    paraFill_ = paraLine_ = 0;
    ++plan_->paragraphs;
    if (tableOpen_)
        cellHeight_ += h;
    else
        plan_->height += h;
}

void DocumentBuilder::tallyRow()
{
    if (paraFill_ > 0) {
        // The last cell's paragraph the file left open.
        tallyParagraph(pendingState_, ParaState{});
    }
    rowHeight_ = std::max(rowHeight_, cellHeight_);
    plan_->height += rowHeight_ + 2 * rowDef.gap / kTwipsPerPixel;
    rowHeight_ = cellHeight_ = 0;
}

} // namespace pulvex::rtf
