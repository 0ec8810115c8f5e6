#pragma once
// Builds a QTextDocument from what the RTF reader decoded: runs of text,
// paragraphs, lists, tables and pictures, always appended at the end.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextOption>

#include <array>
#include <map>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace pulvex::rtf {

// Character properties in effect (scoped by groups).
struct CharState {
    int font = -1;
    int sizeHalfPoints = 24;
    int fg = 0; // colour table index; 0 is "auto"
    int bg = 0;
    signed char vpos = 0; // 1 superscript, -1 subscript
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    bool operator==(const CharState&) const = default;
};

enum class ListKind : char { None, Bullet, Number };

constexpr int kListLevels = 9;

// One level of a list as the list table defines it. A style left undefined
// marks a level without a marker: its paragraphs are read as plain ones.
struct ListLevelDef {
    QTextListFormat::Style style = QTextListFormat::ListDecimal;
    int start = 1;
    QString prefix;
    QString suffix = QStringLiteral(".");
};
using ListDef = std::array<ListLevelDef, kListLevels>;

// The number a list's first item shows. Qt 6.4 counts every list from 1: the
// start travels in the format, a save writes it back, and the program draws
// such a list's markers itself (RtfListMarkers.h).
int ListStart(const QTextListFormat& fmt);
void SetListStart(QTextListFormat* fmt, int start);

// Paragraph properties in effect; lengths in twips.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    bool inTable = false;
    bool pageBreakBefore = false;
    int listId = 0; // \ls number, or -1 for an old-style \pn list
    int listLevel = 0;
    ListKind pnKind = ListKind::None;
    QTextListFormat::Style pnStyle = QTextListFormat::ListStyleUndefined; // \pndec, \pnlcltr...
    int pnStart = 1;
    QTextOption::TabType pendingTab = QTextOption::LeftTab;
    QList<QTextOption::Tab> tabs;
};

enum class Side { Top, Left, Bottom, Right };

struct Border {
    int widthTwips = 0;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int color = 0;
};

// One \cellx of a row definition and the cell properties before it.
struct CellDef {
    int right = 0;
    Border border[4];
    int bg = 0;
    int hmerge = 0; // 1 first, 2 continued
    int vmerge = 0;
};

// The latest \trowd ... \cellx row definition.
struct RowDef {
    std::vector<CellDef> cells;
    int gap = 108;
    int left = 0;
    bool centered = false;
};

constexpr int kMaxColumns = 63; // Word's own limit

// What a document would make, counted by a first reading that builds nothing:
// enough to refuse a document that Qt's layout could not finish, and the rows
// of each table, so that the second reading makes every table at its size once.
struct LayoutTally {
    double height = 0; // laid-out height in pixels, estimated on the high side
    qint64 paragraphs = 0;
    qint64 pictures = 0;
    qint64 picturePixels = 0;
    std::vector<int> tableRows; // in document order
    int longestList = 0;        // items
    qint64 mergeWork = 0;       // merges, each weighed by its table's cells

    // True once the document passed a budget; *reason then says which.
    bool overBudget(QString* reason = nullptr) const;
};

class DocumentBuilder {
public:
    // Builds into doc, making each table with the rows `plan` counted (when
    // given); with doc null it builds nothing and counts into `plan` instead.
    DocumentBuilder(QTextDocument* doc, LayoutTally* plan);

    QTextDocument* document() const { return doc_; }
    void setFontName(int number, const QString& name) { fontNames_[number] = name; }
    // The colour table grows in place: copying it at every entry made a large
    // table cost its square.
    void clearColors() { colors_.clear(); }
    void addColor(const QColor& c) { colors_.append(c); }
    QColor color(int index) const;
    // A dry run stops reading once this is true.
    bool overBudget() const { return !doc_ && plan_->overBudget(); }

    RowDef rowDef; // filled by the reader's table keywords
    // Between \trowd and \row every paragraph belongs to the row, \intbl or
    // not: some generators and hand-edited templates leave the mark out.
    bool rowDefined = false;
    QString listText; // marker text of the current list paragraph (\listtext, \pntext)
    // The list table's lists by their \ls number; a \ls without one is told
    // from its \listtext.
    void setListDef(int ls, const ListDef& def) { listDefs_[ls] = def; }

    void appendChar(QChar c, const CharState& ch, const ParaState& para);
    void insertImage(const QTextImageFormat& fmt, const CharState& ch, const ParaState& para);
    void endParagraph(const CharState& ch, const ParaState& para);
    void pageBreak(const CharState& ch, const ParaState& para);
    void endCell(const CharState& ch, const ParaState& para);
    void endRow();
    // The document ends here: pending text, an open table, the last paragraph.
    void finish(const CharState& ch, const ParaState& para);

private:
    struct MergeMark {
        int row, col;
        bool vertical, first;
    };

    bool inRow(const ParaState& para) const { return para.inTable || rowDefined; }
    void flushText();
    void ensureFlow(bool inTable);
    void openTable();
    void applyBlockFormat(const CharState& ch, const ParaState& para);
    void closeTable();
    // Calls merge(row, col, rows, cols) for each span the marks make; their count.
    template <typename Merge> qint64 forEachMerge(const Merge& merge) const;
    void mergeCells();
    void endList();
    void noteContent(const ParaState& para);
    QTextCharFormat charFormat(const CharState& ch);
    QTextBlockFormat blockFormat(const ParaState& para, bool listed) const;

    // The dry run's estimate: each run of text and each picture fills the
    // width it has; a paragraph ends as its lines and spacing, in a row as the
    // tallest cell.
    double availableWidth(const ParaState& para) const;
    void tallyFill(double width, double height, const ParaState& para);
    void tallyParagraph(const CharState& ch, const ParaState& para);
    void tallyRow();

    QTextDocument* doc_;
    LayoutTally* plan_;
    size_t nextTable_ = 0; // the plan's entry for the next table
    QTextCursor cur_;
    QHash<int, QString> fontNames_;
    QList<QColor> colors_;

    QString pending_;
    CharState pendingState_;
    std::vector<std::pair<CharState, QTextCharFormat>> formatCache_;
    bool needBlock_ = false; // a paragraph ended; the next content starts a new one
    bool breakBeforeNext_ = false;
    // The open paragraph's properties when its text came, for a last
    // paragraph that ends with the document.
    ParaState contentPara_;
    bool paraHasContent_ = false;

    // The lists items still join, per \ls number (-1 for \pn lists) and level.
    struct OpenList {
        QTextList* list = nullptr; // when building
        int items = 0;             // 0: none open
        QTextListFormat::Style style = QTextListFormat::ListStyleUndefined;
    };
    std::map<int, std::array<OpenList, kListLevels>> openLists_;
    std::map<int, ListDef> listDefs_;

    bool tableOpen_ = false;
    QTextTable* table_ = nullptr; // the open table, when building
    int tableRows_ = 0, tableColumns_ = 0;
    int row_ = 0, col_ = 0;
    bool rowOpen_ = false, placed_ = false, widthsSet_ = false;
    std::vector<MergeMark> merges_;

    double paraFill_ = 0, paraLine_ = 0; // the dry run's open paragraph
    double cellHeight_ = 0, rowHeight_ = 0;
};

} // namespace pulvex::rtf
