#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RtfCodePages.h"
#include "platform/richtext/RtfImages.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pulvex {
namespace {

using rtf::kTwipsPerPixel;

// Word nests a few dozen groups at most; the limit keeps a hostile file from
// growing the state stack without bound.
constexpr int kMaxDepth = 512;
constexpr int kMaxColumns = 63;  // Word's own limit
constexpr int kMaxParam = 1 << 30; // numeric parameters are clamped to this

enum class Dest { Text, Skip, FontTable, ColorTable, Pict, ListText, Pn };

enum class Kw {
    Unknown,
    // destinations
    Rtf, FontTbl, ColorTbl, Pict, ShpPict, NonShpPict, Field, FldRslt, Object, Result, Pn,
    PnText, ListText, SkipDest,
    // document
    Ansi, AnsiCpg, Deff, Uc, U, Bin,
    // font and colour tables
    F, FCharset, Red, Green, Blue,
    // character
    Plain, Fs, B, I, Ul, UlNone, Strike, Cf, Cb, Highlight, ChCbPat, Super, Sub, NoSuperSub, Up, Dn,
    V,
    // paragraph
    Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqr, Tqc, Tqdec, InTbl, Itap,
    PageBb, Ls, Ilvl, PnLvlBlt, PnLvlBody, PnLvl,
    // breaks and special characters
    Par, Sect, Line, Tab, Page, Cell, Row, NestCell, NestRow, EmDash, EnDash, Bullet, LQuote,
    RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace,
    // tables
    Trowd, Cellx, Trgaph, Trleft, Trqc, ClBrdrT, ClBrdrL, ClBrdrB, ClBrdrR, OtherBrdr, BrdrNone,
    BrdrS, BrdrDb, BrdrDot, BrdrDash, BrdrW, BrdrCf, ClCbPat, ClMgf, ClMrg, ClVmgf, ClVmrg,
    // pictures
    PngBlip, JpegBlip, WMetafile, EmfBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX,
    PicScaleY,
};

const std::unordered_map<std::string_view, Kw>& keywords()
{
    static const std::unordered_map<std::string_view, Kw> map = {
        {"rtf", Kw::Rtf}, {"fonttbl", Kw::FontTbl}, {"colortbl", Kw::ColorTbl},
        {"pict", Kw::Pict}, {"shppict", Kw::ShpPict}, {"nonshppict", Kw::NonShpPict},
        {"field", Kw::Field}, {"fldrslt", Kw::FldRslt}, {"object", Kw::Object},
        {"result", Kw::Result}, {"pn", Kw::Pn}, {"pntext", Kw::PnText},
        {"listtext", Kw::ListText},
        // destinations whose text is not part of the document body
        {"stylesheet", Kw::SkipDest}, {"info", Kw::SkipDest}, {"header", Kw::SkipDest},
        {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest},
        {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest}, {"footerr", Kw::SkipDest},
        {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest}, {"fldinst", Kw::SkipDest},
        {"shp", Kw::SkipDest}, {"do", Kw::SkipDest}, {"xe", Kw::SkipDest},
        {"tc", Kw::SkipDest}, {"txe", Kw::SkipDest}, {"rxe", Kw::SkipDest},
        {"filetbl", Kw::SkipDest}, {"revtbl", Kw::SkipDest}, {"listtable", Kw::SkipDest},
        {"listoverridetable", Kw::SkipDest}, {"annotation", Kw::SkipDest},
        {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest}, {"template", Kw::SkipDest},
        {"objdata", Kw::SkipDest}, {"objclass", Kw::SkipDest}, {"private", Kw::SkipDest},
        {"ansi", Kw::Ansi}, {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::Deff}, {"uc", Kw::Uc},
        {"u", Kw::U}, {"bin", Kw::Bin},
        {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"red", Kw::Red}, {"green", Kw::Green},
        {"blue", Kw::Blue},
        {"plain", Kw::Plain}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
        {"uld", Kw::Ul}, {"uldb", Kw::Ul}, {"uldash", Kw::Ul}, {"uldashd", Kw::Ul},
        {"uldashdd", Kw::Ul}, {"ulth", Kw::Ul}, {"ulw", Kw::Ul}, {"ulwave", Kw::Ul},
        {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
        {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"highlight", Kw::Highlight}, {"chcbpat", Kw::ChCbPat},
        {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up},
        {"dn", Kw::Dn}, {"v", Kw::V},
        {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qr", Kw::Qr}, {"qc", Kw::Qc}, {"qj", Kw::Qj},
        {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri}, {"fi", Kw::Fi},
        {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"tx", Kw::Tx},
        {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec}, {"intbl", Kw::InTbl},
        {"itap", Kw::Itap}, {"pagebb", Kw::PageBb}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
        {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvl", Kw::PnLvl},
        {"par", Kw::Par}, {"sect", Kw::Sect}, {"line", Kw::Line}, {"tab", Kw::Tab},
        {"page", Kw::Page}, {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::NestCell},
        {"nestrow", Kw::NestRow}, {"emdash", Kw::EmDash}, {"endash", Kw::EnDash},
        {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote},
        {"ldblquote", Kw::LDblQuote}, {"rdblquote", Kw::RDblQuote}, {"emspace", Kw::EmSpace},
        {"enspace", Kw::EnSpace},
        {"trowd", Kw::Trowd}, {"cellx", Kw::Cellx}, {"trgaph", Kw::Trgaph},
        {"trleft", Kw::Trleft}, {"trqc", Kw::Trqc}, {"clbrdrt", Kw::ClBrdrT},
        {"clbrdrl", Kw::ClBrdrL}, {"clbrdrb", Kw::ClBrdrB}, {"clbrdrr", Kw::ClBrdrR},
        {"brdrt", Kw::OtherBrdr}, {"brdrl", Kw::OtherBrdr}, {"brdrb", Kw::OtherBrdr},
        {"brdrr", Kw::OtherBrdr}, {"box", Kw::OtherBrdr}, {"trbrdrt", Kw::OtherBrdr},
        {"trbrdrl", Kw::OtherBrdr}, {"trbrdrb", Kw::OtherBrdr}, {"trbrdrr", Kw::OtherBrdr},
        {"trbrdrh", Kw::OtherBrdr}, {"trbrdrv", Kw::OtherBrdr}, {"brdrnone", Kw::BrdrNone},
        {"brdrnil", Kw::BrdrNone}, {"brdrs", Kw::BrdrS}, {"brdrth", Kw::BrdrS},
        {"brdrsh", Kw::BrdrS}, {"brdrhair", Kw::BrdrS}, {"brdrdb", Kw::BrdrDb}, {"brdrdot", Kw::BrdrDot},
        {"brdrdash", Kw::BrdrDash}, {"brdrw", Kw::BrdrW}, {"brdrcf", Kw::BrdrCf},
        {"clcbpat", Kw::ClCbPat}, {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg},
        {"clvmgf", Kw::ClVmgf}, {"clvmrg", Kw::ClVmrg},
        {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"wmetafile", Kw::WMetafile},
        {"emfblip", Kw::EmfBlip}, {"macpict", Kw::OtherBlip}, {"dibitmap", Kw::OtherBlip},
        {"wbitmap", Kw::OtherBlip}, {"pmmetafile", Kw::OtherBlip}, {"picw", Kw::PicW},
        {"pich", Kw::PicH}, {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal},
        {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY},
    };
    return map;
}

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

struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    bool inTable = false;
    bool pageBreakBefore = false;
    int listId = 0; // \ls number, or -1 for an old-style \pn list
    int listLevel = 0;
    ListKind pnKind = ListKind::None;
    QTextOption::TabType pendingTab = QTextOption::LeftTab;
    QList<QTextOption::Tab> tabs;
};

struct GroupState {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    const rtf::ByteTable* table = nullptr;
};

struct FontEntry {
    QString name;
    int charset = -1;
};

enum class Side { Top, Left, Bottom, Right };

struct Border {
    int widthTwips = 0;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int color = 0;
};

struct CellDef {
    int right = 0;
    Border border[4];
    int bg = 0;
    int hmerge = 0; // 1 first, 2 continued
    int vmerge = 0;
};

struct RowDef {
    std::vector<CellDef> cells;
    int gap = 108;
    int left = 0;
    bool centered = false;
};

struct PictState {
    Kw kind = Kw::Unknown;
    QByteArray kindWord; // "wmetafile8" or "emfblip"
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    int nibble = -1;
};

struct MergeMark {
    int row, col;
    bool vertical;
    bool first;
};

class Reader {
public:
    Reader(const QByteArray& rtf, QTextDocument* doc) : p_(rtf.constData()),
        end_(rtf.constData() + rtf.size()), doc_(doc), cur_(doc) {}

    bool run(QString* error);

private:
    // tokens
    void controlWord();
    void controlSymbol();
    void keyword(Kw kw, std::string_view word, bool hasParam, int param);
    void textByte(uchar byte);
    void unicodeChar(int code);
    void commitFont();
    void finishDocument();
    bool pushGroup();
    bool popGroup();
    void skipText();
    void pictText();

    // body
    void appendChar(QChar ch);
    void flushText();
    void ensureFlow(bool inTable);
    void endParagraph();
    void applyBlockFormat();
    void endCell();
    void endRow();
    void closeTable();
    void pageBreak();
    void finishPicture();
    void insertPicture(const QTextImageFormat& fmt);

    const rtf::ByteTable* tableFor(int font) const;
    QTextCharFormat charFormat(const CharState& ch);
    QTextBlockFormat blockFormat(const ParaState& para) const;
    QColor color(int index) const;
    Border* borderTarget_ = nullptr;

    const char* p_;
    const char* end_;
    QTextDocument* doc_;
    QTextCursor cur_;
    QString error_;

    std::vector<GroupState> stack_;
    GroupState st_;
    bool starred_ = false;
    int ucSkip_ = 0;

    int docCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    int fontNumber_ = 0;
    QString fontName_;
    QList<QColor> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;

    QString pending_;
    CharState pendingState_;
    std::vector<std::pair<CharState, QTextCharFormat>> formatCache_;
    bool needBlock_ = false;
    bool breakBeforeNext_ = false;
    QTextList* list_ = nullptr;
    int listKey_ = 0, listLevelKey_ = 0;
    QString listText_;

    RowDef rowDef_;
    CellDef cellDef_;
    QTextTable* table_ = nullptr;
    int row_ = 0, col_ = 0;
    bool rowOpen_ = false, placed_ = false, widthsSet_ = false;
    std::vector<MergeMark> merges_;

    PictState pict_;
};

int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Reader::run(QString* error)
{
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t'))
        ++p_;
    if (end_ - p_ < 5 || std::string_view(p_, 5) != "{\\rtf") {
        if (error)
            *error = QStringLiteral("not an RTF document");
        return false;
    }
    st_.table = &rtf::CodePageTable(docCodePage_);
    const bool undo = doc_->isUndoRedoEnabled();
    doc_->setUndoRedoEnabled(false);
    cur_.beginEditBlock();

    bool closed = false;
    while (p_ < end_ && error_.isEmpty()) {
        const char c = *p_;
        if (c == '{') {
            ++p_;
            if (!pushGroup())
                break;
        } else if (c == '}') {
            ++p_;
            if (!popGroup()) {
                closed = true;
                break;
            }
        } else if (c == '\\') {
            ++p_;
            if (p_ >= end_)
                break;
            if (isLetter(*p_))
                controlWord();
            else
                controlSymbol();
        } else if (st_.dest == Dest::Skip) {
            skipText();
        } else if (st_.dest == Dest::Pict) {
            pictText();
        } else {
            ++p_;
            if (c != '\r' && c != '\n' && c != 0)
                textByte(static_cast<uchar>(c));
        }
    }
    if (error_.isEmpty() && !closed)
        error_ = QStringLiteral("unexpected end of document: %1 group(s) not closed")
                     .arg(stack_.size());

    if (!closed)
        finishDocument(); // whatever was read stays in the document
    cur_.endEditBlock();
    doc_->setUndoRedoEnabled(undo);
    if (error)
        *error = error_;
    return error_.isEmpty();
}

bool Reader::pushGroup()
{
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
        error_ = QStringLiteral("groups nested deeper than %1").arg(kMaxDepth);
        return false;
    }
    stack_.push_back(st_);
    starred_ = false;
    ucSkip_ = 0;
    return true;
}

void Reader::finishDocument()
{
    flushText();
    if (table_)
        closeTable();
    if (!needBlock_)
        applyBlockFormat();
}

bool Reader::popGroup()
{
    if (stack_.empty())
        return false;
    if (stack_.size() == 1)
        finishDocument(); // while the last paragraph's properties are still in effect
    const GroupState inner = st_;
    st_ = stack_.back();
    stack_.pop_back();
    ucSkip_ = 0;
    starred_ = false;
    if (inner.dest == Dest::Pict && st_.dest != Dest::Pict) {
        finishPicture();
    } else if (inner.dest == Dest::FontTable && !fontName_.isEmpty()) {
        commitFont(); // an entry closed without its ';'
    } else if (inner.dest == Dest::Pn && st_.dest == Dest::Text) {
        st_.para.pnKind = inner.para.pnKind;
        st_.para.listLevel = inner.para.listLevel;
        st_.para.listId = -1;
    }
    return !stack_.empty();
}

void Reader::skipText()
{
    while (p_ < end_ && *p_ != '{' && *p_ != '}' && *p_ != '\\')
        ++p_;
    ucSkip_ = 0;
}

void Reader::pictText()
{
    while (p_ < end_) {
        const char c = *p_;
        if (c == '{' || c == '}' || c == '\\')
            break;
        ++p_;
        const int v = hexValue(static_cast<uchar>(c));
        if (v < 0)
            continue;
        if (pict_.nibble < 0) {
            pict_.nibble = v;
        } else {
            pict_.data.append(static_cast<char>((pict_.nibble << 4) | v));
            pict_.nibble = -1;
        }
    }
}

void Reader::controlWord()
{
    const char* start = p_;
    while (p_ < end_ && isLetter(*p_))
        ++p_;
    std::string_view word(start, static_cast<size_t>(p_ - start));
    bool negative = false;
    bool hasParam = false;
    qint64 value = 0;
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && *(p_ + 1) >= '0' && *(p_ + 1) <= '9') {
        negative = true;
        ++p_;
    }
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        hasParam = true;
        if (value < kMaxParam)
            value = value * 10 + (*p_ - '0');
        ++p_;
    }
    if (value > kMaxParam)
        value = kMaxParam;
    if (p_ < end_ && *p_ == ' ')
        ++p_;
    const int param = static_cast<int>(negative ? -value : value);

    const bool starred = starred_;
    starred_ = false;
    if (word == "bin") {
        // Raw bytes follow; they must never be read as tokens.
        const qint64 n = std::min<qint64>(hasParam ? std::max(param, 0) : 0, end_ - p_);
        if (st_.dest == Dest::Pict)
            pict_.data.append(p_, n);
        p_ += n;
        return;
    }
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    auto it = keywords().find(word);
    const Kw kw = it == keywords().end() ? Kw::Unknown : it->second;
    if (starred && kw != Kw::ShpPict && kw != Kw::Pn) {
        st_.dest = Dest::Skip;
        return;
    }
    if (st_.dest == Dest::Skip)
        return;
    keyword(kw, word, hasParam, param);
}

void Reader::controlSymbol()
{
    const char c = *p_++;
    switch (c) {
    case '\'': {
        // A damaged escape drops the hex digits it has.
        const int hi = p_ < end_ ? hexValue(static_cast<uchar>(p_[0])) : -1;
        const int lo = end_ - p_ >= 2 ? hexValue(static_cast<uchar>(p_[1])) : -1;
        if (hi >= 0 && lo >= 0) {
            p_ += 2;
            textByte(static_cast<uchar>((hi << 4) | lo));
        } else if (hi >= 0) {
            ++p_;
        }
        return;
    }
    case '*':
        starred_ = true;
        return;
    case '\\':
    case '{':
    case '}':
        textByte(static_cast<uchar>(c));
        return;
    default:
        break;
    }
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    if (st_.dest != Dest::Text)
        return;
    switch (c) {
    case '~': appendChar(QChar(0x00A0)); break;
    case '-': appendChar(QChar(0x00AD)); break;
    case '_': appendChar(QChar(0x2011)); break;
    case '\r':
    case '\n': endParagraph(); break;
    default: break;
    }
}

void Reader::textByte(uchar byte)
{
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (st_.dest) {
    case Dest::Text:
        if (byte == '\t')
            appendChar(QChar('\t'));
        else
            appendChar(QChar((*st_.table)[byte]));
        return;
    case Dest::ListText:
        listText_.append(QChar((*st_.table)[byte]));
        return;
    case Dest::FontTable:
        if (byte == ';') {
            commitFont();
        } else {
            // Names follow their own charset; a Symbol font's name is plain Latin.
            const int charset = fonts_.value(fontNumber_).charset;
            const int cp = charset == 2 ? 1252 : rtf::CharsetCodePage(charset);
            fontName_.append(QChar(rtf::CodePageTable(cp ? cp : docCodePage_)[byte]));
        }
        return;
    case Dest::ColorTable:
        if (byte == ';') {
            colors_.append(red_ < 0 && green_ < 0 && blue_ < 0
                               ? QColor()
                               : QColor(qBound(0, red_, 255), qBound(0, green_, 255),
                                        qBound(0, blue_, 255)));
            red_ = green_ = blue_ = -1;
        }
        return;
    default:
        return;
    }
}

void Reader::unicodeChar(int code)
{
    ucSkip_ = st_.uc;
    if (code < -32768 || code > 65535 || code == 0)
        return;
    const char16_t ch = static_cast<char16_t>(code < 0 ? code + 65536 : code);
    if (st_.dest == Dest::Text)
        appendChar(QChar(ch));
    else if (st_.dest == Dest::ListText)
        listText_.append(QChar(ch));
    else if (st_.dest == Dest::FontTable)
        fontName_.append(QChar(ch));
}

void Reader::commitFont()
{
    fonts_[fontNumber_].name = fontName_.trimmed();
    fontName_.clear();
}

const rtf::ByteTable* Reader::tableFor(int font) const
{
    auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd()) {
        if (it->charset == 2)
            return &rtf::SymbolTable();
        if (const int cp = rtf::CharsetCodePage(it->charset))
            return &rtf::CodePageTable(cp);
    }
    return &rtf::CodePageTable(docCodePage_);
}

void Reader::keyword(Kw kw, std::string_view word, bool hasParam, int param)
{
    const bool on = !hasParam || param != 0;
    const auto twips = [&] { return std::clamp(param, -31680, 31680); }; // 22 inches

    switch (st_.dest) {
    case Dest::FontTable:
        if (kw == Kw::F) {
            fontNumber_ = param;
            fontName_.clear();
            fonts_[fontNumber_];
        } else if (kw == Kw::FCharset) {
            fonts_[fontNumber_].charset = param;
        }
        return;
    case Dest::ColorTable:
        if (kw == Kw::Red)
            red_ = param;
        else if (kw == Kw::Green)
            green_ = param;
        else if (kw == Kw::Blue)
            blue_ = param;
        return;
    case Dest::Pict:
        switch (kw) {
        case Kw::PngBlip:
        case Kw::JpegBlip:
        case Kw::OtherBlip:
            pict_.kind = kw;
            break;
        case Kw::WMetafile:
        case Kw::EmfBlip:
            pict_.kind = kw;
            pict_.kindWord = QByteArray(word.data(), static_cast<qsizetype>(word.size()));
            if (hasParam)
                pict_.kindWord += QByteArray::number(param);
            break;
        case Kw::PicW: pict_.picw = param; break;
        case Kw::PicH: pict_.pich = param; break;
        case Kw::PicWGoal: pict_.goalw = param; break;
        case Kw::PicHGoal: pict_.goalh = param; break;
        case Kw::PicScaleX: pict_.scalex = param; break;
        case Kw::PicScaleY: pict_.scaley = param; break;
        default: break;
        }
        return;
    case Dest::Pn:
        if (kw == Kw::PnLvlBlt)
            st_.para.pnKind = ListKind::Bullet;
        else if (kw == Kw::PnLvlBody)
            st_.para.pnKind = ListKind::Number;
        else if (kw == Kw::PnLvl) {
            st_.para.pnKind = ListKind::Number;
            st_.para.listLevel = std::clamp(param - 1, 0, 8);
        }
        return;
    case Dest::ListText:
        if (kw == Kw::U)
            unicodeChar(param);
        return;
    case Dest::Skip:
        return;
    case Dest::Text:
        break;
    }

    switch (kw) {
    case Kw::Unknown: return;
    // destinations
    case Kw::FontTbl:
        st_.dest = Dest::FontTable;
        return;
    case Kw::ColorTbl:
        st_.dest = Dest::ColorTable;
        colors_.clear();
        return;
    case Kw::Pict:
        st_.dest = Dest::Pict;
        pict_ = PictState{};
        return;
    case Kw::ShpPict:
    case Kw::Field:
    case Kw::FldRslt:
    case Kw::Object:
    case Kw::Result:
        return; // their content is the document's
    case Kw::Pn:
        st_.dest = Dest::Pn;
        st_.para.pnKind = ListKind::Bullet;
        return;
    case Kw::PnText:
    case Kw::ListText:
        st_.dest = Dest::ListText;
        listText_.clear();
        return;
    case Kw::NonShpPict:
    case Kw::SkipDest:
        st_.dest = Dest::Skip;
        return;
    // document
    case Kw::Ansi:
        docCodePage_ = 1252;
        st_.table = tableFor(st_.ch.font);
        return;
    case Kw::AnsiCpg:
        docCodePage_ = param;
        st_.table = tableFor(st_.ch.font);
        return;
    case Kw::Deff:
        defaultFont_ = param;
        st_.ch.font = param;
        return;
    case Kw::Uc:
        st_.uc = std::clamp(param, 0, 8);
        return;
    case Kw::U:
        unicodeChar(param);
        return;
    // character
    case Kw::Plain:
        st_.ch = CharState{};
        st_.ch.font = defaultFont_;
        st_.table = tableFor(st_.ch.font);
        return;
    case Kw::F:
        st_.ch.font = param;
        st_.table = tableFor(param);
        return;
    case Kw::Fs:
        st_.ch.sizeHalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
        return;
    case Kw::B: st_.ch.bold = on; return;
    case Kw::I: st_.ch.italic = on; return;
    case Kw::Ul: st_.ch.underline = on; return;
    case Kw::UlNone: st_.ch.underline = false; return;
    case Kw::Strike: st_.ch.strike = on; return;
    case Kw::V: st_.ch.hidden = on; return;
    case Kw::Cf: st_.ch.fg = param; return;
    case Kw::Cb:
    case Kw::Highlight:
    case Kw::ChCbPat:
        st_.ch.bg = param;
        return;
    case Kw::Super: st_.ch.vpos = on ? 1 : 0; return;
    case Kw::Sub: st_.ch.vpos = on ? -1 : 0; return;
    case Kw::NoSuperSub: st_.ch.vpos = 0; return;
    case Kw::Up: st_.ch.vpos = on ? 1 : 0; return; // raised text, as LibreOffice writes it
    case Kw::Dn: st_.ch.vpos = on ? -1 : 0; return;
    // paragraph
    case Kw::Pard: {
        st_.para = ParaState{};
        return;
    }
    case Kw::Ql: st_.para.align = Qt::AlignLeft; return;
    case Kw::Qr: st_.para.align = Qt::AlignRight; return;
    case Kw::Qc: st_.para.align = Qt::AlignHCenter; return;
    case Kw::Qj: st_.para.align = Qt::AlignJustify; return;
    case Kw::Li: st_.para.li = twips(); return;
    case Kw::Ri: st_.para.ri = twips(); return;
    case Kw::Fi: st_.para.fi = twips(); return;
    case Kw::Sb: st_.para.sb = std::clamp(param, 0, 31680); return;
    case Kw::Sa: st_.para.sa = std::clamp(param, 0, 31680); return;
    case Kw::Sl: st_.para.sl = twips(); return;
    case Kw::SlMult: st_.para.slMult = on; return;
    case Kw::Tqr: st_.para.pendingTab = QTextOption::RightTab; return;
    case Kw::Tqc: st_.para.pendingTab = QTextOption::CenterTab; return;
    case Kw::Tqdec: st_.para.pendingTab = QTextOption::DelimiterTab; return;
    case Kw::Tx:
        if (st_.para.tabs.size() < 64) {
            QTextOption::Tab tab(std::clamp(param, 0, 31680) / kTwipsPerPixel,
                                 st_.para.pendingTab,
                                 st_.para.pendingTab == QTextOption::DelimiterTab ? QChar('.')
                                                                                 : QChar());
            st_.para.tabs.append(tab);
        }
        st_.para.pendingTab = QTextOption::LeftTab;
        return;
    case Kw::InTbl: st_.para.inTable = true; return;
    case Kw::Itap: st_.para.inTable = param > 0; return;
    case Kw::PageBb: st_.para.pageBreakBefore = on; return;
    case Kw::Ls: st_.para.listId = std::max(param, 1); return;
    case Kw::Ilvl: st_.para.listLevel = std::clamp(param, 0, 8); return;
    // breaks and special characters
    case Kw::Par:
    case Kw::Sect:
        endParagraph();
        return;
    case Kw::Line: appendChar(QChar::LineSeparator); return;
    case Kw::Tab: appendChar(QChar('\t')); return;
    case Kw::Page: pageBreak(); return;
    case Kw::Cell: endCell(); return;
    case Kw::Row: endRow(); return;
    case Kw::NestCell: appendChar(QChar('\t')); return; // nested tables are read flat
    case Kw::NestRow: appendChar(QChar::LineSeparator); return;
    case Kw::EmDash: appendChar(QChar(0x2014)); return;
    case Kw::EnDash: appendChar(QChar(0x2013)); return;
    case Kw::Bullet: appendChar(QChar(0x2022)); return;
    case Kw::LQuote: appendChar(QChar(0x2018)); return;
    case Kw::RQuote: appendChar(QChar(0x2019)); return;
    case Kw::LDblQuote: appendChar(QChar(0x201C)); return;
    case Kw::RDblQuote: appendChar(QChar(0x201D)); return;
    case Kw::EmSpace: appendChar(QChar(0x2003)); return;
    case Kw::EnSpace: appendChar(QChar(0x2002)); return;
    // tables
    case Kw::Trowd:
        rowDef_ = RowDef{};
        cellDef_ = CellDef{};
        borderTarget_ = nullptr;
        return;
    case Kw::Cellx:
        if (static_cast<int>(rowDef_.cells.size()) < kMaxColumns) {
            cellDef_.right = twips();
            rowDef_.cells.push_back(cellDef_);
        }
        cellDef_ = CellDef{};
        borderTarget_ = nullptr;
        return;
    case Kw::Trgaph: rowDef_.gap = std::clamp(param, 0, 1440); return;
    case Kw::Trleft: rowDef_.left = twips(); return;
    case Kw::Trqc: rowDef_.centered = true; return;
    case Kw::ClBrdrT: borderTarget_ = &cellDef_.border[int(Side::Top)]; return;
    case Kw::ClBrdrL: borderTarget_ = &cellDef_.border[int(Side::Left)]; return;
    case Kw::ClBrdrB: borderTarget_ = &cellDef_.border[int(Side::Bottom)]; return;
    case Kw::ClBrdrR: borderTarget_ = &cellDef_.border[int(Side::Right)]; return;
    case Kw::OtherBrdr: borderTarget_ = nullptr; return;
    case Kw::BrdrNone:
        if (borderTarget_)
            borderTarget_->style = QTextFrameFormat::BorderStyle_None;
        return;
    case Kw::BrdrS:
    case Kw::BrdrDb:
    case Kw::BrdrDot:
    case Kw::BrdrDash:
        if (borderTarget_) {
            borderTarget_->style = kw == Kw::BrdrDb     ? QTextFrameFormat::BorderStyle_Double
                                   : kw == Kw::BrdrDot  ? QTextFrameFormat::BorderStyle_Dotted
                                   : kw == Kw::BrdrDash ? QTextFrameFormat::BorderStyle_Dashed
                                                        : QTextFrameFormat::BorderStyle_Solid;
            if (borderTarget_->widthTwips == 0)
                borderTarget_->widthTwips = 15;
        }
        return;
    case Kw::BrdrW:
        if (borderTarget_)
            borderTarget_->widthTwips = std::clamp(param, 0, 255);
        return;
    case Kw::BrdrCf:
        if (borderTarget_)
            borderTarget_->color = param;
        return;
    case Kw::ClCbPat: cellDef_.bg = param; return;
    case Kw::ClMgf: cellDef_.hmerge = 1; return;
    case Kw::ClMrg: cellDef_.hmerge = 2; return;
    case Kw::ClVmgf: cellDef_.vmerge = 1; return;
    case Kw::ClVmrg: cellDef_.vmerge = 2; return;
    default: return;
    }
}

QColor Reader::color(int index) const
{
    return index > 0 && index < colors_.size() ? colors_[index] : QColor();
}

QTextCharFormat Reader::charFormat(const CharState& ch)
{
    for (const auto& [state, fmt] : formatCache_)
        if (state == ch)
            return fmt;
    QTextCharFormat fmt;
    auto font = fonts_.constFind(ch.font);
    if (font != fonts_.constEnd() && !font->name.isEmpty())
        fmt.setFontFamilies({font->name});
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

QTextBlockFormat Reader::blockFormat(const ParaState& para) const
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
            fmt.setLineHeight(std::abs(para.sl) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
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

void Reader::appendChar(QChar ch)
{
    if (st_.ch.hidden)
        return;
    if (!pending_.isEmpty() && !(pendingState_ == st_.ch))
        flushText();
    if (pending_.isEmpty()) {
        ensureFlow(st_.para.inTable);
        pendingState_ = st_.ch;
    }
    pending_.append(ch);
}

void Reader::flushText()
{
    if (pending_.isEmpty())
        return;
    cur_.insertText(pending_, charFormat(pendingState_));
    pending_.clear();
}

void Reader::ensureFlow(bool inTable)
{
    if (inTable) {
        if (!table_) {
            QTextTableFormat fmt;
            fmt.setBorder(0);
            fmt.setBorderCollapse(true);
            fmt.setCellSpacing(0);
            fmt.setCellPadding(rowDef_.gap / kTwipsPerPixel);
            if (rowDef_.centered)
                fmt.setAlignment(Qt::AlignHCenter);
            const int columns = std::max<int>(1, static_cast<int>(rowDef_.cells.size()));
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

void Reader::applyBlockFormat()
{
    const ParaState& para = st_.para;
    QTextBlockFormat fmt = blockFormat(para);
    if (breakBeforeNext_) {
        fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        breakBeforeNext_ = false;
    }
    cur_.setBlockFormat(fmt);
    cur_.setBlockCharFormat(charFormat(st_.ch));

    ListKind kind = para.listId > 0 ? ListKind::Bullet : para.pnKind;
    if (para.listId == 0)
        kind = ListKind::None;
    if (kind != ListKind::None && para.listId > 0) {
        // \ls lists: the marker Word put in \listtext tells bullets from numbers
        for (QChar c : std::as_const(listText_))
            if (c.isDigit()) {
                kind = ListKind::Number;
                break;
            }
    }
    listText_.clear();
    if (kind == ListKind::None) {
        list_ = nullptr;
        return;
    }
    if (list_ && listKey_ == para.listId && listLevelKey_ == para.listLevel) {
        list_->add(cur_.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(kind == ListKind::Number ? QTextListFormat::ListDecimal
                                             : QTextListFormat::ListDisc);
        lf.setIndent(para.listLevel + 1);
        list_ = cur_.createList(lf);
        listKey_ = para.listId;
        listLevelKey_ = para.listLevel;
    }
}

void Reader::endParagraph()
{
    ensureFlow(st_.para.inTable);
    flushText();
    applyBlockFormat();
    needBlock_ = true;
}

void Reader::pageBreak()
{
    flushText();
    if (!needBlock_ && cur_.block().length() > 1)
        endParagraph();
    breakBeforeNext_ = true;
}

void Reader::endCell()
{
    ensureFlow(true);
    flushText();
    applyBlockFormat();
    list_ = nullptr;
    ++col_;
    placed_ = false;
    needBlock_ = false;
}

void Reader::endRow()
{
    if (!table_)
        return;
    if (!rowOpen_) {
        if (pending_.isEmpty())
            return;
        ensureFlow(true);
    }
    flushText();
    const int n = std::min<int>(static_cast<int>(rowDef_.cells.size()), table_->columns());
    for (int c = 0; c < n; ++c) {
        const CellDef& def = rowDef_.cells[static_cast<size_t>(c)];
        QTextTableCell cell = table_->cellAt(row_, c);
        QTextTableCellFormat fmt = cell.format().toTableCellFormat();
        const auto side = [&](Side s) -> const Border& { return def.border[int(s)]; };
        const auto px = [](const Border& b) {
            return b.style == QTextFrameFormat::BorderStyle_None
                       ? 0.0 : std::max(1.0, b.widthTwips / kTwipsPerPixel);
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
    if (!widthsSet_ && !rowDef_.cells.empty()) {
        QList<QTextLength> widths;
        int left = rowDef_.left;
        for (const CellDef& def : rowDef_.cells) {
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

void Reader::closeTable()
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

void Reader::insertPicture(const QTextImageFormat& fmt)
{
    if (st_.ch.hidden)
        return;
    flushText();
    ensureFlow(st_.para.inTable);
    cur_.insertImage(fmt);
}

void Reader::finishPicture()
{
    PictState pict = std::move(pict_);
    pict_ = PictState{};
    if (st_.dest != Dest::Text || pict.data.isEmpty())
        return;
    const double sx = std::clamp(pict.scalex, 1, 1000) / 100.0;
    const double sy = std::clamp(pict.scaley, 1, 1000) / 100.0;
    const auto sizeOf = [&](QSizeF natural) {
        double w = pict.goalw > 0 ? pict.goalw / kTwipsPerPixel : natural.width();
        double h = pict.goalh > 0 ? pict.goalh / kTwipsPerPixel : natural.height();
        return QSizeF(std::clamp(w * sx, 1.0, 20000.0), std::clamp(h * sy, 1.0, 20000.0));
    };

    QTextImageFormat fmt;
    if (pict.kind == Kw::PngBlip || pict.kind == Kw::JpegBlip) {
        QBuffer buffer(&pict.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader probe(&buffer, pict.kind == Kw::PngBlip ? "png" : "jpeg");
        const QSize natural = probe.size();
        if (natural.isValid()) {
            const QString name = rtf::NewImageName();
            doc_->addResource(QTextDocument::ImageResource, QUrl(name), pict.data);
            const QSizeF size = sizeOf(natural);
            fmt.setName(name);
            fmt.setWidth(size.width());
            fmt.setHeight(size.height());
            insertPicture(fmt);
            return;
        }
    }
    // A metafile, or a picture whose data is damaged or of a kind we do not
    // draw: a grey box of its size keeps the layout; a metafile's bytes travel
    // along so that saving does not lose it.
    const double himetricToPx = 96.0 / 2540.0;
    const QSizeF natural = (pict.kind == Kw::WMetafile || pict.kind == Kw::EmfBlip)
                               ? QSizeF(pict.picw * himetricToPx, pict.pich * himetricToPx)
                               : QSizeF(pict.picw, pict.pich);
    const QSizeF size = sizeOf(natural.isEmpty() ? QSizeF(32, 32) : natural);
    fmt.setName(rtf::MetafilePlaceholderName(doc_));
    fmt.setWidth(size.width());
    fmt.setHeight(size.height());
    if (pict.kind == Kw::WMetafile || pict.kind == Kw::EmfBlip) {
        fmt.setProperty(rtf::kMetafileKind, QString::fromLatin1(pict.kindWord));
        fmt.setProperty(rtf::kMetafileData, pict.data);
        fmt.setProperty(rtf::kMetafileWidth, pict.picw);
        fmt.setProperty(rtf::kMetafileHeight, pict.pich);
    }
    insertPicture(fmt);
}

} // namespace

bool LooksLikeRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' ||
                                bytes[i] == '\t'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

bool ReadRtf(const QByteArray& rtf, QTextDocument* doc, QString* error)
{
    doc->clear();
    Reader reader(rtf, doc);
    return reader.run(error);
}

} // namespace pulvex
