/*
 * Parses RTF bytes into a QTextDocument. A tokenizer walks braces, control words, control symbols
 * and text bytes, and keeps a stack of per-group character, paragraph and destination state. Each
 * token goes, by the current destination, either into the font, color, list and picture tables or
 * to the DocumentBuilder that makes the text. Font-table entries choose the byte table that
 * decodes text and decide whether Symbol-font codes are remapped. List definitions become ListDefs
 * keyed by \ls number once their overrides close, and PNG and JPEG pictures are sized while
 * reading but decoded only after the whole document is read. ReadRtf runs the Reader twice: a dry
 * run with no document only fills a LayoutTally that can refuse the file, then a second run builds
 * the document inside one edit block with undo off.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfCodePages.h"
#include "platform/richtext/RtfDocumentBuilder.h"
#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfKeywords.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace pulvex {
namespace {

using rtf::CharState;
using rtf::kTwipsPerPixel;
using rtf::Kw;
using rtf::ListKind;
using rtf::ParaState;

// Word nests a few dozen groups at most; the limit keeps a hostile file from
// growing the state stack without bound.
constexpr int kMaxDepth = 512;
constexpr int kMaxParam = 1 << 30; // numeric parameters are clamped to this

// How this program's writer has always begun a document.
constexpr std::string_view kOwnHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n{\\fonttbl{\\f0\\fnil\\fcharset204 ";

// Where the text of the current group goes. Nested groups inherit it, so a value set by a keyword
// lasts until the group that set it closes.
enum class Dest {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Pict,
    ListText,
    Pn,
    ListTable,
    LevelText,
    ListOverrideTable
};

// A \list of the list table as it is written; read into a ListDef once an
// override names it.
struct ListDefState {
    int id = 0;
    struct Level {
        // Numbering format code from \levelnfc; LevelDef maps it to a Qt list style.
        int nfc = 0;
        int start = 1;
        QString text; // \leveltext: its length, then text with a character below 9 per number
        // Set once a \leveltext group has closed for this level, even if its text was empty;
        // LevelDef then tells an empty marker apart from no marker.
        bool hasText = false;
    };
    std::array<Level, rtf::kListLevels> levels;
};

// A \listoverride: the \ls number a list goes by, and the starts it sets anew.
struct ListOverrideState {
    // listId links to a ListDefState through listIndex_; ls is the number paragraphs use in \ls.
    // An ls of 0 or less is never registered.
    int listId = 0, ls = 0;
    int level = -1; // the \lfolevel being read
    bool startOverride = false;
    unsigned restarted = 0; // a bit per level whose start is `start`
    // Indexed by level; only entries whose bit is set in restarted are used.
    std::array<int, rtf::kListLevels> start{};
};

// Word keeps at most 2047 lists; the limits keep a hostile file from
// growing the tables without bound.
constexpr size_t kMaxListDefs = 32768;
// Caps levelText_ so a long \leveltext cannot grow it without bound; characters past the cap are
// dropped.
constexpr qsizetype kMaxLevelText = 256;

// Turns one raw list level into the style, start, prefix and suffix Qt can show. Number
// placeholders are characters below kListLevels in the level text; the first and last of them
// split it into prefix and suffix.
rtf::ListLevelDef LevelDef(const ListDefState::Level& level)
{
    rtf::ListLevelDef def;
    def.start = level.start;
    // The first character is the text's length, and only that many characters after it count; mid
    // stops at the string's end if the length is larger. Example: length 2, then placeholder 0,
    // then '.' gives a text of two characters.
    const QString text = level.text.mid(1, level.text.isEmpty() ? 0 : level.text[0].unicode());
    // first and last are positions of the first and last placeholder, numbers is how many there
    // are; -1 means none seen.
    qsizetype first = -1, last = -1, numbers = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() < rtf::kListLevels) {
            if (first < 0)
                first = i;
            last = i;
            ++numbers;
        }
    // Codes 1 to 4 pick roman and alphabetic styles; 255 means no marker and returns at once;
    // every other code, 0 included, is decimal.
    switch (level.nfc) {
    case 1:
        def.style = QTextListFormat::ListUpperRoman;
        break;
    case 2:
        def.style = QTextListFormat::ListLowerRoman;
        break;
    case 3:
        def.style = QTextListFormat::ListUpperAlpha;
        break;
    case 4:
        def.style = QTextListFormat::ListLowerAlpha;
        break;
    case 255:
        def.style = QTextListFormat::ListStyleUndefined;
        return def;
    default:
        def.style = QTextListFormat::ListDecimal;
        break;
    }
    // Code 23, or a level whose text holds no placeholder, can only be shown as a bullet, so the
    // first character picks the bullet shape.
    if (level.nfc == 23 || (level.hasText && numbers == 0)) {
        // A bullet, or a marker without a number that Qt can only show as one.
        const char16_t c = text.isEmpty() ? 0 : text[0].unicode();
        // An empty \leveltext gives no marker at all. Code 23 with no \leveltext has c of 0 and
        // falls through to a disc.
        if (text.isEmpty() && level.hasText)
            def.style = QTextListFormat::ListStyleUndefined;
        else if (c == u'o')
            def.style = QTextListFormat::ListCircle;
        else if (c == 0x00A7 || c == 0xF0A7 || c == 0x25AA || c == 0x25A0)
            def.style = QTextListFormat::ListSquare; // Wingdings' square, read as it comes
        else
            def.style = QTextListFormat::ListDisc;
        return def;
    }
    // Example: placeholder 0, '.', placeholder 1, '.' has two numbers, so prefix is empty and
    // suffix is the '.' after the last one. With one number, a text "(" + placeholder + ")" gives
    // prefix "(" and suffix ")".
    if (numbers > 0) {
        // Qt shows a level's own number only: "1.1." becomes "1."
        def.prefix = numbers == 1 ? text.left(first) : QString();
        def.suffix = text.mid(last + 1);
    }
    return def;
}

// One font-table entry, keyed in fonts_ by its \f number.
struct FontEntry {
    QString name;
    // -1 until \fcharset is read; tableFor and commitFont treat a negative charset as unset.
    int charset = -1;
    bool symbolName = false;  // named Symbol
    bool symbolCodes = false; // its text is in the Symbol font's own codes
    bool earlierText = false; // but its paragraph text is in code page 1251
};

struct GroupState {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    // The byte table text bytes are decoded with, chosen by useFont for the current font; run sets
    // it before any byte is read.
    const rtf::ByteTable* table = nullptr;
    // The current font's FontEntry marks: a Symbol font's private-use \u
    // codes are Symbol codes and, when its text is in Symbol codes, so are
    // its \u codes below 256.
    bool symbolName = false;
    bool symbolCodes = false;
    bool earlierText = false;
};

// The picture being read; keyword fills the sizes and kind, pictText and \bin fill data,
// finishPicture consumes and resets it.
struct PictState {
    Kw kind = Kw::Unknown;
    QByteArray kindWord; // "wmetafile8" or "emfblip"
    // picw and pich are the picture's own size, goalw and goalh the wanted size in twips, scalex
    // and scaley percentages.
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    // A hex digit waiting for its partner: -1 when none is pending, otherwise the high nibble of
    // the next byte.
    int nibble = -1;
};

// One pass over one RTF byte string. run drives it; every other member is called from inside that
// loop and shares the group state st_.
class Reader {
public:
    // With doc null a dry run: nothing is built, `plan` gets the counts.
    Reader(const QByteArray& rtf, QTextDocument* doc, rtf::LayoutTally* plan)
        : p_(rtf.constData()), end_(rtf.constData() + rtf.size()),
          ownFile_(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size()))
                       .starts_with(kOwnHeader)),
          doc_(doc), cur_(doc ? QTextCursor(doc) : QTextCursor()), builder_(doc, plan), plan_(plan)
    {
    }

    // Returns false and sets error on a non-RTF start, too deep nesting or an unclosed document;
    // whatever was read is still finished into the document.
    bool run(QString* error);

private:
    // tokens
    void controlWord();
    void controlSymbol();
    void keyword(Kw kw, std::string_view word, bool hasParam, int param);
    void textByte(uchar byte);
    void unicodeChar(int code);
    void commitFont();
    void fontTableRead();
    void finishDocument();
    bool pushGroup();
    bool popGroup();
    void skipText();
    void pictText();

    void appendChar(QChar c) { builder_.appendChar(c, st_.ch, st_.para); }
    void finishPicture();
    void decodePictures();
    const rtf::ByteTable* tableFor(int font) const;
    void listKeyword(Kw kw, int param);
    void finishLevelText();
    void finishListOverride();
    void useFont(int font);

    // Read position, advanced by run and by every token reader; never past end_.
    const char* p_;
    const char* end_;
    // True when the bytes begin exactly with kOwnHeader; only then can a Symbol entry be marked
    // earlierText.
    const bool ownFile_;
    QTextDocument* doc_;
    QTextCursor cur_; // for the edit block only; the builder writes
    rtf::DocumentBuilder builder_;
    rtf::LayoutTally* plan_;
    QString error_;

    std::vector<GroupState> stack_;
    GroupState st_;
    // Set by \* and consumed by the next control word, which then opens a skipped destination
    // unless it is one of the four known ones.
    bool starred_ = false;
    int ucSkip_ = 0;

    // Code page for text whose font names no charset; \ansi and \ansicpg change it.
    int docCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    // The font-table entry being read; \f inside the table sets it and commitFont stores fontName_
    // under it.
    int fontNumber_ = 0;
    QString fontName_;
    // Components of the color-table entry being read; -1 means not given in this entry.
    int red_ = -1, green_ = -1, blue_ = -1;

    rtf::CellDef cellDef_;                // the cell being defined before its \cellx
    rtf::Border* borderTarget_ = nullptr; // the side \brdr... words describe

    PictState pict_;
    PageSetup page_;

    // Lists in the order read; list keywords always apply to the last one.
    std::vector<ListDefState> listDefs_;
    // Position in listDefs_ of the latest list with each id.
    QHash<int, size_t> listIndex_; // by \listid
    int listLevel_ = -1;           // the \listlevel being read, in the last list
    QString levelText_;
    ListOverrideState override_;
    // How many overrides were registered; capped at kMaxListDefs.
    size_t overrides_ = 0;
    // Pictures placed, to be decoded once the whole document is read.
    struct Pending {
        QString name;
        QByteArray bytes;
        // Qt image format name, "png" or "jpeg".
        const char* format;
        // natural is the encoded image's pixel size, shown the size it takes in the layout.
        QSize natural;
        QSizeF shown;
    };
    std::vector<Pending> pending_;
};

// Pictures are decoded for the sharpest screen the program shows them on.
qreal pictureRatio()
{
    // Only the GUI thread reads the application's device pixel ratio; with no application, or on
    // another thread, pictures are decoded at 1:1.
    return qGuiApp && QThread::currentThread() == qGuiApp->thread() ? qGuiApp->devicePixelRatio()
                                                                    : 1.0;
}

// Returns the digit's value 0 to 15, or -1 for any other byte, which callers skip.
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
    // Leading whitespace is allowed before the header, as LooksLikeRtf also allows.
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t'))
        ++p_;
    // At least five bytes must remain and spell the opening brace and \rtf; otherwise nothing is
    // parsed and the document stays as the caller left it.
    if (end_ - p_ < 5 || std::string_view(p_, 5) != "{\\rtf") {
        if (error)
            *error = core::GetLangText(QStringLiteral("rtf.notrtf"),
                                       QStringLiteral("not an RTF document"));
        return false;
    }
    // No font is known yet, so -1 selects the document code page's table and clears the Symbol
    // flags.
    useFont(-1);
    // Undo is switched off while building and restored at the end, so the whole import is one
    // block and leaves no undo steps.
    const bool undo = doc_ && doc_->isUndoRedoEnabled();
    if (doc_) {
        doc_->setUndoRedoEnabled(false);
        cur_.beginEditBlock();
    }

    bool closed = false;
    // Stops at the end of the bytes, at the first error, or once the builder reports the document
    // too large.
    while (p_ < end_ && error_.isEmpty() && !builder_.overBudget()) {
        const char c = *p_;
        if (c == '{') {
            ++p_;
            if (!pushGroup())
                break;
        } else if (c == '}') {
            ++p_;
            // popGroup is false when the outermost group has closed or a '}' came with nothing
            // open; trailing bytes after that are not read.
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
            // Bare CR, LF and NUL are not text in RTF; line breaks come only from \par, \line and
            // the like.
            if (c != '\r' && c != '\n' && c != 0)
                textByte(static_cast<uchar>(c));
        }
    }
    // Reached end of input, or stopped on the budget, with groups open; the message counts the
    // groups still on the stack.
    if (error_.isEmpty() && !closed)
        error_ =
            SafeFormat(core::GetLangText(QStringLiteral("rtf.unclosed"),
                                         QStringLiteral("unexpected end of document: %d group(s) "
                                                        "not closed")),
                       qint64(stack_.size()));

    if (!closed)
        finishDocument(); // whatever was read stays in the document
    if (doc_) {
        decodePictures();
        // Landscape paper given in portrait order, as some writers do.
        if (page_.landscape && page_.paperWidth < page_.paperHeight)
            std::swap(page_.paperWidth, page_.paperHeight);
        SetPageSetup(doc_, page_);
        cur_.endEditBlock();
        // Restores the undo setting saved before building, whatever the result.
        doc_->setUndoRedoEnabled(undo);
    }
    if (error)
        *error = error_;
    return error_.isEmpty();
}

bool Reader::pushGroup()
{
    // Depth counts groups pushed; at kMaxDepth reading stops with an error rather than pushing
    // further.
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
        error_ = SafeFormat(core::GetLangText(QStringLiteral("rtf.nested"),
                                              QStringLiteral("groups nested deeper than %d")),
                            kMaxDepth);
        return false;
    }
    // The saved copy is what popGroup restores, so anything set inside the group, destination
    // included, ends with it.
    stack_.push_back(st_);
    starred_ = false;
    ucSkip_ = 0;
    return true;
}

void Reader::finishDocument()
{
    builder_.finish(st_.ch, st_.para);
}

bool Reader::popGroup()
{
    // A '}' with no open group.
    if (stack_.empty())
        return false;
    if (stack_.size() == 1)
        finishDocument(); // while the last paragraph's properties are still in effect
    const GroupState inner = st_;
    st_ = stack_.back();
    stack_.pop_back();
    ucSkip_ = 0;
    starred_ = false;
    // Each destination's finisher runs only when the closing group leaves that destination; inner
    // groups inherit it, so closing one of them must not finish the whole table or picture.
    if (inner.dest == Dest::Pict && st_.dest != Dest::Pict) {
        finishPicture();
    } else if (inner.dest == Dest::FontTable) {
        if (!fontName_.isEmpty())
            commitFont(); // an entry closed without its ';'
        // Each font entry is usually its own group inside the table, and closing it only commits
        // that entry.
        if (st_.dest != Dest::FontTable)
            fontTableRead(); // once, on leaving the table
        // \deff and \ansicpg came before the fonts' charsets were known.
        useFont(st_.ch.font);
    } else if (inner.dest == Dest::LevelText && st_.dest != Dest::LevelText) {
        finishLevelText();
    } else if (inner.dest == Dest::ListOverrideTable && st_.dest != Dest::ListOverrideTable) {
        finishListOverride();
    } else if (inner.dest == Dest::Pn && st_.dest == Dest::Text && st_.para.listId <= 0) {
        // Beside \ls, Word's old-style marker is only for older readers.
        st_.para.pnKind = inner.para.pnKind;
        st_.para.pnStyle = inner.para.pnStyle;
        st_.para.pnStart = inner.para.pnStart;
        st_.para.listLevel = inner.para.listLevel;
        // -1 marks the paragraph as carrying an old-style marker rather than an \ls list; a
        // paragraph that already has a positive listId keeps it and ignores the marker.
        st_.para.listId = -1;
    }
    // False once the outermost group has closed.
    return !stack_.empty();
}

void Reader::skipText()
{
    // Consumes plain bytes of a skipped destination up to the next token.
    while (p_ < end_ && *p_ != '{' && *p_ != '}' && *p_ != '\\')
        ++p_;
    ucSkip_ = 0;
}

void Reader::pictText()
{
    // Hex data of a picture is read in pairs of digits; whitespace and other non-hex bytes are
    // dropped without breaking a pair.
    while (p_ < end_) {
        const char c = *p_;
        if (c == '{' || c == '}' || c == '\\')
            break;
        ++p_;
        const int v = hexValue(static_cast<uchar>(c));
        if (v < 0)
            continue;
        // Example: "8" then "9" gives byte 0x89; an odd digit left at the end stays in nibble and
        // is discarded with pict_.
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
    // Reads the letters, an optional signed number, and one space delimiter.
    const char* start = p_;
    while (p_ < end_ && isLetter(*p_))
        ++p_;
    std::string_view word(start, static_cast<size_t>(p_ - start));
    bool negative = false;
    bool hasParam = false;
    qint64 value = 0;
    // A '-' counts as a sign only when a digit follows it; otherwise it is left for the next
    // token.
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && *(p_ + 1) >= '0' && *(p_ + 1) <= '9') {
        negative = true;
        ++p_;
    }
    // Digits stop adding once the value reaches kMaxParam, so a very long number cannot overflow.
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        hasParam = true;
        if (value < kMaxParam)
            value = value * 10 + (*p_ - '0');
        ++p_;
    }
    // Example: "\fs99999999999" stops growing after a few more digits and is cut to kMaxParam
    // here.
    if (value > kMaxParam)
        value = kMaxParam;
    // One space ends a control word and is not text.
    if (p_ < end_ && *p_ == ' ')
        ++p_;
    const int param = static_cast<int>(negative ? -value : value);

    // The \* applies only to the control word right after it, so it is taken and cleared before
    // anything else.
    const bool starred = starred_;
    starred_ = false;
    // \bin is handled before ucSkip_ and Skip, so its raw bytes are stepped over in every
    // destination and kept only in a picture.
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
    const Kw kw = rtf::FindKeyword(word);
    // An unknown starred destination is skipped whole; the four listed ones are read.
    if (starred && kw != Kw::ShpPict && kw != Kw::Pn && kw != Kw::ListTable &&
        kw != Kw::ListOverrideTable) {
        st_.dest = Dest::Skip;
        return;
    }
    // Inside a skipped destination only group edges and \bin matter.
    if (st_.dest == Dest::Skip)
        return;
    keyword(kw, word, hasParam, param);
}

void Reader::controlSymbol()
{
    const char c = *p_++;
    switch (c) {
    // \'hh gives one byte that goes through textByte like any plain byte.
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
    // Marks the next control word as an optional destination.
    case '*':
        starred_ = true;
        return;
    // Escaped braces and backslash are literal text bytes.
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
    // Non-breaking space, soft hyphen and non-breaking hyphen exist only in body text.
    if (st_.dest != Dest::Text)
        return;
    switch (c) {
    case '~':
        appendChar(QChar(0x00A0));
        break;
    case '-':
        appendChar(QChar(0x00AD));
        break;
    case '_':
        appendChar(QChar(0x2011));
        break;
    // A backslash before a line break acts as \par.
    case '\r':
    case '\n':
        builder_.endParagraph(st_.ch, st_.para);
        break;
    default:
        break;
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
        // A tab byte is kept as a tab whatever the table says. A Symbol entry marked earlierText
        // decodes with code page 1251, other text with the current font's table.
        if (byte == '\t')
            appendChar(QChar('\t'));
        else
            appendChar(
                QChar(st_.earlierText ? rtf::CodePageTable(1251)[byte] : (*st_.table)[byte]));
        return;
    // The text of a marker written out for older readers; DocumentBuilder takes it from listText.
    case Dest::ListText:
        builder_.listText.append(QChar((*st_.table)[byte]));
        return;
    case Dest::LevelText:
        // Bytes below 9 are the places of the numbers.
        if (levelText_.size() < kMaxLevelText)
            levelText_.append(byte < 0x20 ? QChar(byte) : QChar((*st_.table)[byte]));
        return;
    // ';' ends an entry; every other byte is part of the font's name.
    case Dest::FontTable:
        if (byte == ';') {
            commitFont();
        } else {
            // Names follow their own charset; a Symbol font's name is plain Latin.
            const int charset = fonts_.value(fontNumber_).charset;
            // Charset 2 names are read as 1252. A charset with no code page (CharsetCodePage
            // returns 0) falls back to docCodePage_.
            const int cp = charset == 2 ? 1252 : rtf::CharsetCodePage(charset);
            fontName_.append(QChar(rtf::CodePageTable(cp ? cp : docCodePage_)[byte]));
        }
        return;
    // Components come as \red, \green and \blue words before the ';' that adds the entry.
    case Dest::ColorTable:
        if (byte == ';') {
            // An entry with no components, such as a lone ';', adds an invalid QColor for the
            // automatic color. Example: red 300 and no green or blue gives QColor(255, 0, 0),
            // since missing ones are -1 and clamp to 0.
            builder_.addColor(
                red_ < 0 && green_ < 0 && blue_ < 0
                    ? QColor()
                    : QColor(qBound(0, red_, 255), qBound(0, green_, 255), qBound(0, blue_, 255)));
            // Resets so that the next entry starts with no components.
            red_ = green_ = blue_ = -1;
        }
        return;
    default:
        return;
    }
}

void Reader::unicodeChar(int code)
{
    // The fallback count is set first, so the following characters are dropped even when the code
    // itself is refused.
    ucSkip_ = st_.uc;
    if (code < -32768 || code > 65535 || code == 0)
        return;
    // Negative values wrap into the upper half: -4064 becomes 61472, that is 0xF020.
    const char16_t ch = static_cast<char16_t>(code < 0 ? code + 65536 : code);
    QChar shown(ch);
    // Symbol codes below 0x100 are remapped except for earlierText body text, which is plain text.
    const bool codes = st_.symbolCodes && !(st_.earlierText && st_.dest == Dest::Text);
    // Private-use codes 0xF020 to 0xF0FF in a Symbol-named font are always mapped to the
    // characters they show.
    if (st_.symbolName && ((ch >= 0xF020 && ch <= 0xF0FF) || (codes && ch < 0x100)))
        shown = rtf::SymbolFontCharacter(ch);
    if (st_.dest == Dest::Text)
        appendChar(shown);
    else if (st_.dest == Dest::ListText)
        builder_.listText.append(shown);
    else if (st_.dest == Dest::LevelText && levelText_.size() < kMaxLevelText)
        levelText_.append(QChar(ch));
    else if (st_.dest == Dest::FontTable)
        fontName_.append(QChar(ch));
}

// Stores the name read so far under fontNumber_ and sets the entry's Symbol marks from its name
// and charset.
void Reader::commitFont()
{
    // operator[] makes the entry if no \f opened it.
    FontEntry& font = fonts_[fontNumber_];
    font.name = fontName_.trimmed();
    font.symbolName = rtf::IsSymbolFontName(font.name);
    // Earlier saves of this program wrote text typed into a Symbol run under
    // the bullets' symbol-charset entry, in code page 1251; the program writes
    // no text there now, so text there is that text. Its bullets stay Symbol.
    font.earlierText = ownFile_ && font.symbolName && font.charset == 2;
    // Word declares Symbol's own charset, LibreOffice the ANSI one; an entry of
    // another code page is how earlier saves of this program wrote text typed
    // into a Symbol run, and that text is what was typed.
    font.symbolCodes = font.symbolName && (font.charset == 2 || font.charset == 0 ||
                                           font.charset == 1 || font.charset < 0);
    // The builder keeps the name by number; fontTableRead may still replace it for Symbol fonts.
    builder_.setFontName(fontNumber_, font.name);
    fontName_.clear();
}

// Symbol text is read as the characters it shows, so it needs the Symbol font
// no more: it takes the document's default font, in which typing after it
// stays what is typed and a save writes it as plain characters.
void Reader::fontTableRead()
{
    // value() gives an empty entry when the default font is not in the table, so its name is
    // empty.
    const FontEntry deff = fonts_.value(defaultFont_);
    // If the default font is itself Symbol, the Symbol fonts get an empty name.
    const QString plain = deff.symbolName ? QString() : deff.name;
    for (auto it = fonts_.constBegin(); it != fonts_.constEnd(); ++it)
        if (it->symbolName)
            builder_.setFontName(it.key(), plain);
}

// Chooses how bytes under a font are decoded. Symbol codes use the Symbol font's table of the
// entry's code page (the document's when the charset gives none). Charset 2 without Symbol codes
// uses the symbol-charset table. Otherwise the charset's code page, and last the document code
// page.
const rtf::ByteTable* Reader::tableFor(int font) const
{
    auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd()) {
        const int cp = it->charset == 2 ? 0 : rtf::CharsetCodePage(it->charset);
        if (it->symbolCodes)
            return &rtf::SymbolFontTable((cp || it->charset == 2) ? cp : docCodePage_);
        if (it->charset == 2)
            return &rtf::SymbolCharsetTable();
        if (cp)
            return &rtf::CodePageTable(cp);
    }
    // Fonts missing from the table, and entries whose charset gives no code page, use the document
    // code page.
    return &rtf::CodePageTable(docCodePage_);
}

void Reader::useFont(int font)
{
    // Called on every font change and whenever the code page or the font table changes, since the
    // table depends on all three.
    st_.table = tableFor(font);
    auto it = fonts_.constFind(font);
    // A font number not in fonts_ clears all three marks.
    st_.symbolName = it != fonts_.constEnd() && it->symbolName;
    st_.symbolCodes = it != fonts_.constEnd() && it->symbolCodes;
    st_.earlierText = it != fonts_.constEnd() && it->earlierText;
}

void Reader::keyword(Kw kw, std::string_view word, bool hasParam, int param)
{
    // A toggle word with no parameter or a non-zero one turns on: \b is on, \b0 is off.
    const bool on = !hasParam || param != 0;
    const auto twips = [&] { return std::clamp(param, -31680, 31680); }; // 22 inches

    switch (st_.dest) {
    case Dest::FontTable:
        // \f starts a new entry; fonts_[fontNumber_] creates it so a later \fcharset has somewhere
        // to go.
        if (kw == Kw::F) {
            fontNumber_ = param;
            fontName_.clear();
            fonts_[fontNumber_];
        } else if (kw == Kw::FCharset) {
            fonts_[fontNumber_].charset = param;
        }
        return;
    case Dest::ColorTable:
        // Other words in the color table, and words in the font table other than \f and \fcharset,
        // are ignored.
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
        // Metafile kinds keep the word and its parameter so they can be written out again as they
        // came.
        case Kw::WMetafile:
        case Kw::EmfBlip:
            pict_.kind = kw;
            pict_.kindWord = QByteArray(word.data(), static_cast<qsizetype>(word.size()));
            // Example: \wmetafile8 has word "wmetafile" and parameter 8.
            if (hasParam)
                pict_.kindWord += QByteArray::number(param);
            break;
        // Sizes are stored raw; finishPicture clamps and converts them.
        case Kw::PicW:
            pict_.picw = param;
            break;
        case Kw::PicH:
            pict_.pich = param;
            break;
        case Kw::PicWGoal:
            pict_.goalw = param;
            break;
        case Kw::PicHGoal:
            pict_.goalh = param;
            break;
        case Kw::PicScaleX:
            pict_.scalex = param;
            break;
        case Kw::PicScaleY:
            pict_.scaley = param;
            break;
        default:
            break;
        }
        return;
    case Dest::Pn:
        // These words set the outer paragraph only through popGroup, which copies them when the
        // \pn group closes.
        if (kw == Kw::PnLvlBlt)
            st_.para.pnKind = ListKind::Bullet;
        else if (kw == Kw::PnLvlBody)
            st_.para.pnKind = ListKind::Number;
        else if (kw == Kw::PnLvl) {
            // \pnlvlN is one-based: \pnlvl3 gives level 2, clamped to 0 to 8.
            st_.para.pnKind = ListKind::Number;
            st_.para.listLevel = std::clamp(param - 1, 0, 8);
        } else if (kw == Kw::PnStyle)
            st_.para.pnStyle = word == "pnucrm"    ? QTextListFormat::ListUpperRoman
                               : word == "pnlcrm"  ? QTextListFormat::ListLowerRoman
                               : word == "pnucltr" ? QTextListFormat::ListUpperAlpha
                               : word == "pnlcltr" ? QTextListFormat::ListLowerAlpha
                                                   : QTextListFormat::ListDecimal;
        else if (kw == Kw::PnStart)
            st_.para.pnStart = std::clamp(param, 0, 32767);
        return;
    case Dest::ListText:
        if (kw == Kw::U)
            unicodeChar(param);
        return;
    // List tables and overrides are read by listKeyword.
    case Dest::ListTable:
    case Dest::LevelText:
    case Dest::ListOverrideTable:
        listKeyword(kw, param);
        return;
    case Dest::Skip:
        return;
    case Dest::Text:
        break;
    }

    // Body text: destinations, document and page settings, character and paragraph formatting,
    // breaks and tables.
    switch (kw) {
    case Kw::Unknown:
        return;
    // destinations
    case Kw::FontTbl:
        st_.dest = Dest::FontTable;
        return;
    case Kw::ColorTbl:
        st_.dest = Dest::ColorTable;
        builder_.clearColors();
        return;
    // A new picture starts from defaults; sizes and scales are reset.
    case Kw::Pict:
        st_.dest = Dest::Pict;
        pict_ = PictState{};
        return;
    // These are not destinations here; the text inside them is read as body text.
    case Kw::ShpPict:
    case Kw::Field:
    case Kw::FldRslt:
    case Kw::Object:
    case Kw::Result:
        return; // their content is the document's
    // A \pn group is a bullet unless \pnlvlbody or \pnlvl makes it numbered.
    case Kw::Pn:
        st_.dest = Dest::Pn;
        st_.para.pnKind = ListKind::Bullet;
        return;
    case Kw::ListTable:
        st_.dest = Dest::ListTable;
        return;
    case Kw::ListOverrideTable:
        st_.dest = Dest::ListOverrideTable;
        return;
    // The marker text is collected afresh for each paragraph.
    case Kw::PnText:
    case Kw::ListText:
        st_.dest = Dest::ListText;
        builder_.listText.clear();
        return;
    case Kw::NonShpPict:
    case Kw::SkipDest:
        st_.dest = Dest::Skip;
        return;
    // document
    case Kw::Ansi:
        docCodePage_ = 1252;
        useFont(st_.ch.font);
        return;
    case Kw::AnsiCpg:
        docCodePage_ = param;
        useFont(st_.ch.font);
        return;
    // Only the font number changes; its table is chosen when the font table closes and popGroup
    // calls useFont.
    case Kw::Deff:
        defaultFont_ = param;
        st_.ch.font = param;
        return;
    case Kw::Uc:
        st_.uc = std::clamp(param, 0, 8);
        return;
    // page; a keyword the file leaves out keeps our A4 default
    case Kw::PaperW:
        // Each page size is limited to 720 to 63360 twips, and each margin to 0 to 31680.
        page_.paperWidth = std::clamp(param, 720, 2 * 31680);
        return;
    case Kw::PaperH:
        page_.paperHeight = std::clamp(param, 720, 2 * 31680);
        return;
    case Kw::MargL:
        page_.marginLeft = std::clamp(param, 0, 31680);
        return;
    case Kw::MargR:
        page_.marginRight = std::clamp(param, 0, 31680);
        return;
    case Kw::MargT:
        page_.marginTop = std::clamp(param, 0, 31680);
        return;
    case Kw::MargB:
        page_.marginBottom = std::clamp(param, 0, 31680);
        return;
    // run swaps width and height afterwards if a landscape page was given with width below height.
    case Kw::Landscape:
        page_.landscape = on;
        return;
    case Kw::U:
        unicodeChar(param);
        return;
    // character
    case Kw::Plain:
        st_.ch = CharState{};
        st_.ch.font = defaultFont_;
        useFont(st_.ch.font);
        return;
    case Kw::F:
        st_.ch.font = param;
        useFont(param);
        return;
    case Kw::Fs:
        // \fs with no number means 24 half-points, 12 points; a given size is clamped to 2 to
        // 3276.
        st_.ch.sizeHalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
        return;
    case Kw::B:
        st_.ch.bold = on;
        return;
    case Kw::I:
        st_.ch.italic = on;
        return;
    case Kw::Ul:
        st_.ch.underline = on;
        return;
    case Kw::UlNone:
        st_.ch.underline = false;
        return;
    case Kw::Strike:
        st_.ch.strike = on;
        return;
    case Kw::V:
        st_.ch.hidden = on;
        return;
    case Kw::Cf:
        st_.ch.fg = param;
        return;
    // Shading, highlight and pattern background all set the same background index.
    case Kw::Cb:
    case Kw::Highlight:
    case Kw::ChCbPat:
        st_.ch.bg = param;
        return;
    case Kw::Super:
        st_.ch.vpos = on ? 1 : 0;
        return;
    case Kw::Sub:
        st_.ch.vpos = on ? -1 : 0;
        return;
    case Kw::NoSuperSub:
        st_.ch.vpos = 0;
        return;
    case Kw::Up:
        st_.ch.vpos = on ? 1 : 0;
        return; // raised text, as LibreOffice writes it
    case Kw::Dn:
        st_.ch.vpos = on ? -1 : 0;
        return;
    // paragraph
    case Kw::Pard: {
        st_.para = ParaState{};
        return;
    }
    case Kw::Ql:
        st_.para.align = Qt::AlignLeft;
        return;
    case Kw::Qr:
        st_.para.align = Qt::AlignRight;
        return;
    case Kw::Qc:
        st_.para.align = Qt::AlignHCenter;
        return;
    case Kw::Qj:
        st_.para.align = Qt::AlignJustify;
        return;
    case Kw::Li:
        st_.para.li = twips();
        return;
    case Kw::Ri:
        st_.para.ri = twips();
        return;
    case Kw::Fi:
        st_.para.fi = twips();
        return;
    case Kw::Sb:
        st_.para.sb = std::clamp(param, 0, 31680);
        return;
    case Kw::Sa:
        st_.para.sa = std::clamp(param, 0, 31680);
        return;
    // The line spacing value is stored as given; \slmult says how the builder reads it.
    case Kw::Sl:
        st_.para.sl = twips();
        return;
    case Kw::SlMult:
        st_.para.slMult = on;
        return;
    // A tab kind applies to the next \tx only.
    case Kw::Tqr:
        st_.para.pendingTab = QTextOption::RightTab;
        return;
    case Kw::Tqc:
        st_.para.pendingTab = QTextOption::CenterTab;
        return;
    case Kw::Tqdec:
        st_.para.pendingTab = QTextOption::DelimiterTab;
        return;
    case Kw::Tx:
        // At most 64 tab stops per paragraph; extra \tx words still reset the pending kind.
        if (st_.para.tabs.size() < 64) {
            // Twips become pixels. Example: \tqdec\tx1440 is a delimiter tab at 1440 twips divided
            // by kTwipsPerPixel, aligned on '.'.
            QTextOption::Tab tab(std::clamp(param, 0, 31680) / kTwipsPerPixel, st_.para.pendingTab,
                                 st_.para.pendingTab == QTextOption::DelimiterTab ? QChar('.')
                                                                                  : QChar());
            st_.para.tabs.append(tab);
        }
        st_.para.pendingTab = QTextOption::LeftTab;
        return;
    case Kw::InTbl:
        st_.para.inTable = true;
        return;
    // A nesting level of 0 means not in a table.
    case Kw::Itap:
        st_.para.inTable = param > 0;
        return;
    case Kw::PageBb:
        st_.para.pageBreakBefore = on;
        return;
    case Kw::Ls:
        // A positive listId marks an \ls list, so a \pn group in the same paragraph is ignored
        // when it closes.
        st_.para.listId = std::max(param, 1);
        return;
    case Kw::Ilvl:
        st_.para.listLevel = std::clamp(param, 0, 8);
        return;
    // breaks and special characters
    case Kw::Par:
    case Kw::Sect:
        builder_.endParagraph(st_.ch, st_.para);
        return;
    case Kw::Line:
        appendChar(QChar::LineSeparator);
        return;
    case Kw::Tab:
        appendChar(QChar('\t'));
        return;
    case Kw::Page:
        builder_.pageBreak(st_.ch, st_.para);
        return;
    case Kw::Cell:
        builder_.endCell(st_.ch, st_.para);
        return;
    // After a row ends, the next one needs a new \trowd.
    case Kw::Row:
        builder_.endRow();
        builder_.rowDefined = false;
        return;
    case Kw::NestCell:
        appendChar(QChar('\t'));
        return; // nested tables are read flat
    case Kw::NestRow:
        appendChar(QChar::LineSeparator);
        return;
    case Kw::EmDash:
        appendChar(QChar(0x2014));
        return;
    case Kw::EnDash:
        appendChar(QChar(0x2013));
        return;
    case Kw::Bullet:
        appendChar(QChar(0x2022));
        return;
    case Kw::LQuote:
        appendChar(QChar(0x2018));
        return;
    case Kw::RQuote:
        appendChar(QChar(0x2019));
        return;
    case Kw::LDblQuote:
        appendChar(QChar(0x201C));
        return;
    case Kw::RDblQuote:
        appendChar(QChar(0x201D));
        return;
    case Kw::EmSpace:
        appendChar(QChar(0x2003));
        return;
    case Kw::EnSpace:
        appendChar(QChar(0x2002));
        return;
    // tables
    case Kw::Trowd:
        builder_.rowDefined = true;
        builder_.rowDef = rtf::RowDef{};
        cellDef_ = rtf::CellDef{};
        borderTarget_ = nullptr;
        return;
    case Kw::Cellx:
        // Each \cellx ends a cell at the given right edge, with the borders, shading and merges
        // set before it; cells past kMaxColumns are dropped.
        if (static_cast<int>(builder_.rowDef.cells.size()) < rtf::kMaxColumns) {
            cellDef_.right = twips();
            builder_.rowDef.cells.push_back(cellDef_);
        }
        // The next cell starts with no borders or shading.
        cellDef_ = rtf::CellDef{};
        borderTarget_ = nullptr;
        return;
    case Kw::Trgaph:
        builder_.rowDef.gap = std::clamp(param, 0, 1440);
        return;
    case Kw::Trleft:
        builder_.rowDef.left = twips();
        return;
    case Kw::Trqc:
        builder_.rowDef.centered = true;
        return;
    // A side word directs the \brdr words after it to that side of the cell being defined.
    case Kw::ClBrdrT:
        borderTarget_ = &cellDef_.border[int(rtf::Side::Top)];
        return;
    case Kw::ClBrdrL:
        borderTarget_ = &cellDef_.border[int(rtf::Side::Left)];
        return;
    case Kw::ClBrdrB:
        borderTarget_ = &cellDef_.border[int(rtf::Side::Bottom)];
        return;
    case Kw::ClBrdrR:
        borderTarget_ = &cellDef_.border[int(rtf::Side::Right)];
        return;
    // Borders of something else: following \brdr words are dropped.
    case Kw::OtherBrdr:
        borderTarget_ = nullptr;
        return;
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
            // A style given with no width yet gets 15 twips; a later \brdrw overrides it.
            if (borderTarget_->widthTwips == 0)
                borderTarget_->widthTwips = 15;
        }
        return;
    // Width in twips, 0 to 255.
    case Kw::BrdrW:
        if (borderTarget_)
            borderTarget_->widthTwips = std::clamp(param, 0, 255);
        return;
    case Kw::BrdrCf:
        if (borderTarget_)
            borderTarget_->color = param;
        return;
    case Kw::ClCbPat:
        cellDef_.bg = param;
        return;
    // Horizontal merge: 1 is the first cell of a merged run, 2 a cell merged into it.
    case Kw::ClMgf:
        cellDef_.hmerge = 1;
        return;
    case Kw::ClMrg:
        cellDef_.hmerge = 2;
        return;
    // Vertical merge uses the same 1 and 2.
    case Kw::ClVmgf:
        cellDef_.vmerge = 1;
        return;
    case Kw::ClVmrg:
        cellDef_.vmerge = 2;
        return;
    default:
        return;
    }
}

// Reads keywords inside \listtable, \leveltext and \listoverridetable. Levels fill the last list
// read; overrides are gathered in override_ until finishListOverride registers them.
void Reader::listKeyword(Kw kw, int param)
{
    if (st_.dest == Dest::LevelText) {
        if (kw == Kw::U)
            unicodeChar(param);
        return;
    }
    // Names and number positions are not used.
    if (kw == Kw::SkipDest) { // \listname, \levelnumbers
        st_.dest = Dest::Skip;
        return;
    }
    if (st_.dest == Dest::ListOverrideTable) {
        switch (kw) {
        // Every \listoverride registers the one read before it; the last one is registered when
        // the table closes in popGroup.
        case Kw::ListOverride:
            finishListOverride();
            return;
        case Kw::ListId:
            override_.listId = param;
            return;
        case Kw::Ls:
            override_.ls = param;
            return;
        // \lfolevel moves to the next level, starting at 0, and cancels a start override of the
        // previous level.
        case Kw::LfoLevel:
            ++override_.level;
            override_.startOverride = false;
            return;
        // A \levelstartat counts here only after \listoverridestartat in the same level.
        case Kw::ListOverrideStartAt:
            override_.startOverride = true;
            return;
        case Kw::LevelStartAt:
            if (override_.startOverride && override_.level >= 0 &&
                override_.level < rtf::kListLevels) {
                override_.start[static_cast<size_t>(override_.level)] = std::clamp(param, 0, 32767);
                // Example: a first \lfolevel with \listoverridestartat\levelstartat5 sets bit 0
                // and start[0] to 5.
                override_.restarted |= 1u << override_.level;
            }
            return;
        default:
            return;
        }
    }
    // The level being read in the last list, or null before \listlevel, past level 8, or with no
    // list.
    ListDefState::Level* level =
        !listDefs_.empty() && listLevel_ >= 0 && listLevel_ < rtf::kListLevels
            ? &listDefs_.back().levels[static_cast<size_t>(listLevel_)]
            : nullptr;
    switch (kw) {
    case Kw::List:
        // At the cap the last list is reused: its id leaves the index and its slot is cleared.
        if (listDefs_.size() < kMaxListDefs) {
            listDefs_.emplace_back();
        } else {
            listIndex_.remove(listDefs_.back().id);
            listDefs_.back() = ListDefState{};
        }
        // The first \listlevel of a list makes this 0.
        listLevel_ = -1;
        return;
    case Kw::ListId:
        if (!listDefs_.empty()) {
            listDefs_.back().id = param;
            // The last list of an id counts, as Word reads a table that repeats one.
            listIndex_.insert(param, listDefs_.size() - 1);
        }
        return;
    // Levels are numbered by order of appearance; from the tenth on, their keywords are ignored.
    case Kw::ListLevel:
        ++listLevel_;
        return;
    case Kw::LevelNfc:
        if (level)
            level->nfc = param;
        return;
    case Kw::LevelStartAt:
        if (level)
            level->start = std::clamp(param, 0, 32767);
        return;
    // The level text group collects into levelText_; finishLevelText stores it when the group
    // closes.
    case Kw::LevelText:
        st_.dest = Dest::LevelText;
        levelText_.clear();
        return;
    default:
        return;
    }
}

// Saves the collected text into the level being read and clears the buffer, even when there is no
// level to take it.
void Reader::finishLevelText()
{
    if (!listDefs_.empty() && listLevel_ >= 0 && listLevel_ < rtf::kListLevels) {
        ListDefState::Level& level = listDefs_.back().levels[static_cast<size_t>(listLevel_)];
        level.text = levelText_;
        // hasText is set even for an empty text, which LevelDef shows as no marker.
        level.hasText = true;
    }
    levelText_.clear();
}

void Reader::finishListOverride()
{
    // override_ is reset whatever happens next, so a skipped override does not leak into the next
    // one.
    const ListOverrideState o = std::exchange(override_, ListOverrideState{});
    // An override with no positive \ls cannot be named by a paragraph; the cap bounds the
    // builder's table.
    if (o.ls <= 0 || overrides_ >= kMaxListDefs)
        return;
    const auto it = listIndex_.constFind(o.listId);
    if (it == listIndex_.constEnd())
        return;
    // An override of an unknown list is dropped; a list id defined later is not looked up again.
    const ListDefState& def = listDefs_[*it];
    rtf::ListDef levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        levels[i] = LevelDef(def.levels[i]);
        // Only restarted levels take the override's start; the others keep the list's own.
        if (o.restarted & (1u << i))
            levels[i].start = o.start[i];
    }
    // Registering an ls number again replaces its levels in the builder.
    builder_.setListDef(o.ls, levels);
    ++overrides_;
}

// Turns the finished picture into an image in the text. PNG and JPEG with a readable size are
// queued for decodePictures; anything else becomes a placeholder box of its declared size.
void Reader::finishPicture()
{
    // pict_ is cleared first, so every return below leaves it empty.
    PictState pict = std::move(pict_);
    pict_ = PictState{};
    // Pictures inside other destinations, empty pictures and hidden pictures add nothing.
    if (st_.dest != Dest::Text || pict.data.isEmpty() || st_.ch.hidden)
        return;
    // Scales are percentages clamped to 1 to 1000, so factors from 0.01 to 10.
    const double sx = std::clamp(pict.scalex, 1, 1000) / 100.0;
    const double sy = std::clamp(pict.scaley, 1, 1000) / 100.0;
    // A goal size in twips wins over the natural size; the result is scaled and kept within 1 to
    // 20000 pixels. Example: natural 200 by 100, no goal, \picscalex50 gives 100 by 100.
    const auto sizeOf = [&](QSizeF natural) {
        double w = pict.goalw > 0 ? pict.goalw / kTwipsPerPixel : natural.width();
        double h = pict.goalh > 0 ? pict.goalh / kTwipsPerPixel : natural.height();
        return QSizeF(std::clamp(w * sx, 1.0, 20000.0), std::clamp(h * sy, 1.0, 20000.0));
    };

    QTextImageFormat fmt;
    // The encoded image's own pixel size is read from the data; an unreadable size falls through
    // to the placeholder.
    if (pict.kind == Kw::PngBlip || pict.kind == Kw::JpegBlip) {
        QBuffer buffer(&pict.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader probe(&buffer, pict.kind == Kw::PngBlip ? "png" : "jpeg");
        const QSize natural = probe.size();
        if (natural.isValid()) {
            const QSizeF size = sizeOf(natural);
            // Building: the image gets a fresh resource name and its bytes are kept on the format;
            // decoding waits for decodePictures.
            if (doc_) {
                const QString name = rtf::NewImageName();
                pending_.push_back(
                    {name, pict.data, pict.kind == Kw::PngBlip ? "png" : "jpeg", natural, size});
                fmt.setName(name);
                fmt.setProperty(rtf::kPictureData, pict.data);
            } else {
                // Dry run: the pixels the picture would keep count toward the tally's budget.
                const QSize kept = rtf::KeptPictureSize(natural, size);
                plan_->picturePixels += qint64(kept.width()) * kept.height();
            }
            fmt.setWidth(size.width());
            fmt.setHeight(size.height());
            builder_.insertImage(fmt, st_.ch, st_.para);
            return;
        }
    }
    // A metafile, or a picture whose data is damaged or of a kind we do not
    // draw: a grey box of its size keeps the layout; a metafile's bytes travel
    // along so that saving does not lose it.
    const double himetricToPx = 96.0 / 2540.0;
    // Metafile sizes are in hundredths of a millimetre, shown at 96 pixels per inch: 2540 becomes
    // 96 pixels. Other kinds take picw and pich as pixels.
    const QSizeF natural = (pict.kind == Kw::WMetafile || pict.kind == Kw::EmfBlip)
                               ? QSizeF(pict.picw * himetricToPx, pict.pich * himetricToPx)
                               : QSizeF(pict.picw, pict.pich);
    // A picture with no declared size gets a 32 by 32 box.
    const QSizeF size = sizeOf(natural.isEmpty() ? QSizeF(32, 32) : natural);
    // The dry run has no document, so no name is set.
    if (doc_)
        fmt.setName(rtf::MetafilePlaceholderName(doc_));
    fmt.setWidth(size.width());
    fmt.setHeight(size.height());
    // A metafile keeps its kind word, bytes and declared size on the format so it can be written
    // back.
    if (pict.kind == Kw::WMetafile || pict.kind == Kw::EmfBlip) {
        fmt.setProperty(rtf::kMetafileKind, QString::fromLatin1(pict.kindWord));
        fmt.setProperty(rtf::kMetafileData, pict.data);
        fmt.setProperty(rtf::kMetafileWidth, pict.picw);
        fmt.setProperty(rtf::kMetafileHeight, pict.pich);
    }
    builder_.insertImage(fmt, st_.ch, st_.para);
}

// Each picture is decoded here once, at the size it is shown: kept encoded, Qt
// would decode it whole at every paint of it. One that does not decode is a
// grey box, its bytes kept for saving.
void Reader::decodePictures()
{
    // Decodes all queued pictures and registers each under its name as a document image resource.
    qreal ratio = pictureRatio();
    // The budget the first reading held the pictures to counts screen pixels
    // at 1:1; a sharper screen gets them sharper only within it.
    qint64 kept = 0;
    // Sums the pixels all pictures would keep at the screen ratio.
    for (const Pending& p : pending_) {
        const QSize size = rtf::KeptPictureSize(p.natural, p.shown * ratio);
        kept += qint64(size.width()) * size.height();
    }
    // Over budget, every picture is decoded at 1:1 instead.
    if (kept > rtf::kMaxPicturePixels)
        ratio = 1;
    for (const Pending& p : pending_) {
        // A picture that does not decode takes the placeholder image as its resource.
        const QVariant decoded = rtf::DecodeShownPicture(p.bytes, p.format, p.shown, ratio);
        doc_->addResource(QTextDocument::ImageResource, QUrl(p.name),
                          decoded.isValid()
                              ? decoded
                              : doc_->resource(QTextDocument::ImageResource,
                                               QUrl(rtf::MetafilePlaceholderName(doc_))));
    }
    // Emptied so a later call decodes nothing twice.
    pending_.clear();
}

} // namespace

// Tells whether bytes start like an RTF document, by the same test run uses: optional whitespace,
// then the opening brace and \rtf.
bool LooksLikeRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    // mid returns fewer than five bytes when the data is short, and the comparison then fails.
    return bytes.mid(i, 5) == "{\\rtf";
}

// Replaces doc's contents with the RTF. Returns false with error set when the document would be
// too large or the RTF cannot be read to its end.
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc, QString* error)
{
    // The document is cleared even when the file is then refused.
    doc->clear();
    // A dry run first: a document too large to lay out is refused before any
    // of it is built, and the tables' rows are known before they are made.
    rtf::LayoutTally plan;
    // The dry run's errors are dropped; the second run finds them again from the same bytes.
    Reader(rtf, nullptr, &plan).run(nullptr);
    // The tally of the dry run decides whether building is attempted.
    if (plan.overBudget(error))
        return false;
    // The same tally is handed to the building run, so the builder knows the counts before it
    // makes the tables.
    Reader reader(rtf, doc, &plan);
    return reader.run(error);
}

} // namespace pulvex
