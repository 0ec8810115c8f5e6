#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfCodePages.h"
#include "platform/richtext/RtfDocumentBuilder.h"
#include "platform/richtext/RtfImages.h"
#include "platform/richtext/RtfListMarkers.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace pulvex {
namespace {

using rtf::kTwipsPerPixel;

// Unicode -> Windows-1251 byte, 0 where the code page has no such character.
const std::array<uchar, 65536>& cp1251Bytes()
{
    // Built once, on the first call. Only bytes 0x80 and above are entered, because writeText
    // emits ASCII directly and looks in this table only for other characters.
    static const std::array<uchar, 65536> table = [] {
        std::array<uchar, 65536> t{};
        const rtf::ByteTable& cp = rtf::CodePageTable(1251);
        for (int b = 0x80; b < 256; ++b)
            if (b != 0x98) // unassigned in 1251
                t[cp[b]] = static_cast<uchar>(b);
        return t;
    }();
    return table;
}

// Rounds to the nearest whole twip rather than truncating, so a width a fraction under a whole
// twip does not lose one each time it is saved.
int twips(double px)
{
    return static_cast<int>(std::lround(px * kTwipsPerPixel));
}

bool IsBullet(QTextListFormat::Style style)
{
    // Discs, circles and squares are the bullet styles. All other list styles are numbered, and
    // the list table gives them a number format instead of a bullet.
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

QString Suffix(const QTextListFormat& fmt)
{
    // An unset suffix reads as ".", so a list that never set one and a list that set "." compare
    // equal in SameMarkers.
    return fmt.hasProperty(QTextFormat::ListNumberSuffix) ? fmt.numberSuffix()
                                                          : QStringLiteral(".");
}

// Circles and squares as word processors write them.
QString BulletText(QTextListFormat::Style style)
{
    // Discs never come here: writeListProps and writeListTables write them as a byte in the Symbol
    // font, so any style other than circle gets the square.
    return style == QTextListFormat::ListCircle ? QStringLiteral("o") : QString(QChar(0x25AA));
}

int LevelOf(const QTextListFormat& fmt)
{
    // Qt list indent 1 is level 0. Indent 0 or below also becomes level 0, and anything deeper
    // than kListLevels is held at the last level, so the result is always a valid index into
    // ListOut's arrays.
    return std::clamp(fmt.indent() - 1, 0, rtf::kListLevels - 1);
}

bool SameMarkers(const QTextListFormat& a, const QTextListFormat& b)
{
    // Decides whether a second Qt list may reuse a level already taken in a list-table entry. The
    // two must agree on style, prefix, suffix and start number, or a reader would number them
    // alike.
    return a.style() == b.style() && a.numberPrefix() == b.numberPrefix() &&
           Suffix(a) == Suffix(b) && rtf::ListStart(a) == rtf::ListStart(b);
}

// Holds all state for one write. It keeps a reference to the document, so it must not outlive it.
// A Writer is meant for a single run, because its font, colour and list tables only grow.
class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc), page_(GetPageSetup(doc)) {}
    QByteArray run();

private:
    void writeFrame(QTextFrame* frame);
    void writeTable(QTextTable* table);
    void writeBlock(const QTextBlock& block, const char* terminator, bool inTable);
    void writeParagraphProps(const QTextBlock& block, bool inTable);
    void writeListProps(const QTextBlock& block);
    int listFor(QTextList* list);
    void listsRestart();
    void writeListTables();
    void writeCharProps(const QTextCharFormat& fmt);
    void writeText(const QString& text);
    void writePicture(const QTextImageFormat& fmt);
    void writeHex(const QByteArray& bytes);
    void writeBorder(const char* side, double width, QTextFrameFormat::BorderStyle style,
                     const QBrush& brush);
    // Numbers are appended straight after the word. A following backslash, brace, space or
    // digit-free text ends the control word; letters would not, which is why callers add a space
    // before text.
    void word(const char* w) { out_.append(w); }
    void word(const char* w, qint64 n)
    {
        out_.append(w);
        out_.append(QByteArray::number(n));
    }

    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);

    // Read only. Every image and resource lookup goes through it.
    const QTextDocument& doc_;
    const PageSetup page_;
    QByteArray out_;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    QList<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    // Index of the Symbol entry in fonts_. It stays -1 until a disc bullet needs it, so documents
    // without discs get no Symbol font.
    int symbolFont_ = -1;

    // Each of Qt's lists is written as a level of a list of the list table: a
    // list that starts under an item of another is that one's next level, so
    // that every reader numbers the levels apart. \ls n is lists_[n - 1].
    struct ListOut {
        std::array<std::optional<QTextListFormat>, rtf::kListLevels> levels;
        // The Qt list whose item was last written at each level. A new list may join this entry
        // only beneath an open level, and only where its own level is not open.
        std::array<QTextList*, rtf::kListLevels> open{}; // what a reader's next item joins
    };
    std::vector<ListOut> lists_;
    QHash<QTextList*, int> listOf_;
    // Reset to -1 by listsRestart, so lists never join across a cell or table boundary.
    int lastList_ = -1; // the list of the last list paragraph
    QString defaultFamily_;
    // Used when the document's default font has no point size, for example when it is sized in
    // pixels.
    double defaultSize_ = 12;
};

int Writer::fontIndex(const QString& family)
{
    // Each family gets one index in first-use order. run registers the default family first, so it
    // is index 0, which matches \deff0 in the header.
    auto it = fontIndex_.constFind(family);
    if (it != fontIndex_.constEnd())
        return *it;
    fonts_.append(family);
    fontIndex_.insert(family, static_cast<int>(fonts_.size() - 1));
    return static_cast<int>(fonts_.size() - 1);
}

int Writer::colorIndex(const QColor& color)
{
    // Alpha is dropped, so colours that differ only in transparency share one entry.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    auto it = colorIndex_.constFind(rgb);
    if (it != colorIndex_.constEnd())
        return *it;
    colors_.append(rgb);
    // Indices start at 1 because run opens the colour table with an empty entry. For example, the
    // first colour used is written as \cf1.
    const int index = static_cast<int>(colors_.size()); // 0 is "auto"
    colorIndex_.insert(rgb, index);
    return index;
}

void Writer::writeText(const QString& text)
{
    const auto& cp = cp1251Bytes();
    static const char hex[] = "0123456789abcdef";
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // Printable ASCII passes through unchanged. Only backslash and braces are escaped, because
        // they would otherwise start control words or groups.
        if (c >= 0x20 && c < 0x80) {
            if (c == '\\' || c == '{' || c == '}')
                out_.append('\\');
            out_.append(static_cast<char>(c));
            continue;
        }
        switch (c) {
        case '\t':
            out_.append("\\tab ");
            continue;
        case 0x2028:
            out_.append("\\line ");
            continue;
        case 0x00A0:
            out_.append("\\~");
            continue;
        case 0x00AD:
            out_.append("\\-");
            continue;
        case 0x2011:
            out_.append("\\_");
            continue;
        default:
            break;
        }
        // Other control characters are dropped. The object replacement character is also dropped,
        // because images are written by writePicture instead.
        if (c < 0x20 || c == QChar::ObjectReplacementCharacter)
            continue;
        // Characters in Windows-1251 become one \'hh byte escape. The 0 in the table marks "not in
        // the code page", so no character is mapped to byte 0.
        if (const uchar b = cp[c]) {
            const char esc[4] = {'\\', '\'', hex[b >> 4], hex[b & 15]};
            out_.append(esc, 4);
        } else {
            // The fallback as an escape: unrtf takes a bare '?' and the
            // letters after it up to a space for the fallback and drops them.
            word("\\u", static_cast<qint16>(c));
            out_.append("\\'3f");
        }
    }
}

void Writer::writeCharProps(const QTextCharFormat& fmt)
{
    QString family = fmt.fontFamilies().toStringList().value(0);
    // Readers draw every Latin letter and sign of a font named Symbol as its
    // Symbol glyph, and the bullet's Symbol entry is symbol-charset: text is
    // written as the characters it shows, in the document's own font.
    if (family.isEmpty() || rtf::IsSymbolFontName(family))
        family = defaultFamily_;
    // Every run names its font, size and effects in full, because writeBlock puts each run in its
    // own group after \plain.
    word("\\f", fontIndex(family));
    const double size = fmt.fontPointSize() > 0 ? fmt.fontPointSize() : defaultSize_;
    // \fs counts half points. For example, 10.5 pt is written as 21.
    word("\\fs", std::lround(size * 2));
    if (fmt.fontWeight() >= QFont::DemiBold)
        word("\\b");
    if (fmt.fontItalic())
        word("\\i");
    if (fmt.fontUnderline())
        word("\\ul");
    if (fmt.fontStrikeOut())
        word("\\strike");
    if (fmt.foreground().style() != Qt::NoBrush)
        word("\\cf", colorIndex(fmt.foreground().color()));
    if (fmt.background().style() != Qt::NoBrush)
        word("\\chcbpat", colorIndex(fmt.background().color()));
    if (fmt.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        word("\\super");
    else if (fmt.verticalAlignment() == QTextCharFormat::AlignSubScript)
        word("\\sub");
}

void Writer::writeParagraphProps(const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat fmt = block.blockFormat();
    // \pard\plain resets the paragraph, so no property carries over from the paragraph before.
    word("\\pard\\plain");
    if (inTable)
        word("\\intbl");
    const Qt::Alignment align = fmt.alignment() & Qt::AlignHorizontal_Mask;
    // Justify is tested before the other alignments. Left, Leading and an unset alignment all fall
    // through to \ql.
    if (align & Qt::AlignJustify)
        word("\\qj");
    else if (align & Qt::AlignHCenter)
        word("\\qc");
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        word("\\qr");
    else
        word("\\ql");

    // List paragraphs take their indents from the list level, so the block's own margins and
    // indent are not written for them.
    if (block.textList()) {
        writeListProps(block);
    } else {
        // Qt's indent steps are added to the left margin. For example, margin 10 with indent 2 and
        // indentWidth 40 gives a left margin of 90 pixels before conversion.
        const double left = fmt.leftMargin() + fmt.indent() * doc_.indentWidth();
        if (left > 0)
            word("\\li", twips(left));
        if (fmt.textIndent() != 0)
            word("\\fi", twips(fmt.textIndent()));
    }
    if (fmt.rightMargin() > 0)
        word("\\ri", twips(fmt.rightMargin()));
    if (fmt.topMargin() > 0)
        word("\\sb", twips(fmt.topMargin()));
    if (fmt.bottomMargin() > 0)
        word("\\sa", twips(fmt.bottomMargin()));
    switch (fmt.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 240 is single spacing with \slmult1. For example, 150% gives \sl360.
        word("\\sl", std::lround(fmt.lineHeight() * 240 / 100));
        word("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        // A negative \sl marks an exact line height, as opposed to the at-least height written for
        // MinimumHeight.
        word("\\sl", -twips(fmt.lineHeight()));
        word("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        word("\\sl", twips(fmt.lineHeight()));
        word("\\slmult0");
        break;
    default:
        break;
    }
    for (const QTextOption::Tab& tab : fmt.tabPositions()) {
        // Left tabs need no type word. Only the stop position follows.
        if (tab.type == QTextOption::RightTab)
            word("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("\\tqdec");
        word("\\tx", twips(tab.position));
    }
    if (fmt.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("\\pagebb");
    // Ends the last control word, so the text that follows is not read as part of it.
    out_.append(' ');
}

int Writer::listFor(QTextList* list)
{
    if (const auto it = listOf_.constFind(list); it != listOf_.constEnd())
        return *it;
    const QTextListFormat fmt = list->format();
    const auto level = static_cast<size_t>(LevelOf(fmt));
    // Only the entry of the last list paragraph is a candidate to join. Any other Qt list gets a
    // new entry.
    int index = lastList_;
    if (index >= 0) {
        const ListOut& last = lists_[static_cast<size_t>(index)];
        // Checks whether the reader is inside an item at a shallower level. At level 0 the range
        // is empty, so every top-level Qt list starts a new entry.
        const bool under =
            std::any_of(last.open.begin(), last.open.begin() + level, [](auto* l) { return l; });
        // The level must not be open with another list, and it must be either unused or use the
        // same markers.
        const bool free =
            !last.open[level] && (!last.levels[level] || SameMarkers(*last.levels[level], fmt));
        // Example: an outer list at indent 1 is entry 0, level 0. A list at indent 2 begun under
        // its item finds open[0] set and level 1 free, so it becomes entry 0, level 1.
        if (!under || !free)
            index = -1;
    }
    if (index < 0) {
        index = static_cast<int>(lists_.size());
        lists_.emplace_back();
    }
    // Once a list is placed it keeps its entry, through listOf_, for every later paragraph, even
    // after a restart.
    lists_[static_cast<size_t>(index)].levels[level] = fmt;
    listOf_.insert(list, index);
    return index;
}

void Writer::listsRestart()
{
    // A reader starts its lists afresh in each cell and after a table.
    for (ListOut& l : lists_)
        l.open.fill(nullptr);
    lastList_ = -1;
}

void Writer::writeListProps(const QTextBlock& block)
{
    QTextList* list = block.textList();
    const QTextListFormat lf = list->format();
    const int index = listFor(list);
    const int level = LevelOf(lf);
    ListOut& out = lists_[static_cast<size_t>(index)];
    out.open[static_cast<size_t>(level)] = list;
    // Deeper levels are closed, so an item at a shallower level ends any nested list. A later
    // nested list then starts the deeper level afresh.
    std::fill(out.open.begin() + level + 1, out.open.end(), nullptr);
    lastList_ = index;
    // The marker as text too, for readers without list tables.
    if (lf.style() == QTextListFormat::ListDisc) {
        if (symbolFont_ < 0)
            symbolFont_ = fontIndex(QStringLiteral("Symbol"));
        word("{\\listtext\\f", symbolFont_);
        word("\\'b7\\tab}");
    } else if (IsBullet(lf.style())) {
        word("{\\listtext\\f", fontIndex(defaultFamily_));
        out_.append(' ');
        writeText(BulletText(lf.style()));
        word("\\tab}");
    } else {
        word("{\\listtext\\f", fontIndex(defaultFamily_));
        out_.append(' ');
        writeText(rtf::ListItemText(block));
        word("\\tab}");
    }
    word("\\ls", index + 1);
    word("\\ilvl", level);
    // The indent steps by 360 twips per level, with a 360-twip hanging marker. Level 0 gives
    // \li720, and level 1 gives \li1080. writeListTables uses the same numbers.
    word("\\fi-360\\li", 360 * (level + 2));
}

void Writer::writeListTables()
{
    if (lists_.empty())
        return;
    word("{\\*\\listtable\r\n");
    for (size_t i = 0; i < lists_.size(); ++i) {
        word("{\\list\\listtemplateid", qint64(i) + 1);
        // Up to the deepest level used: a document of many short lists stays small.
        const auto& used = lists_[i].levels;
        // Levels are written up to the deepest one that holds a format. Unused levels below it are
        // filled with decimal numbering, so every level a reader might reach is defined.
        const auto deepest =
            std::find_if(used.rbegin(), used.rend(), [](const auto& f) { return f.has_value(); });
        const int levels = static_cast<int>(used.rend() - deepest);
        for (int level = 0; level < levels; ++level) {
            QTextListFormat fmt;
            fmt.setStyle(QTextListFormat::ListDecimal);
            fmt = used[static_cast<size_t>(level)].value_or(fmt);
            int nfc = 0;
            switch (fmt.style()) {
            case QTextListFormat::ListUpperRoman:
                nfc = 1;
                break;
            case QTextListFormat::ListLowerRoman:
                nfc = 2;
                break;
            case QTextListFormat::ListUpperAlpha:
                nfc = 3;
                break;
            case QTextListFormat::ListLowerAlpha:
                nfc = 4;
                break;
            default:
                // 23 is the number format code this writer uses for every bullet level. It selects
                // the bullet branch below.
                nfc = IsBullet(fmt.style()) ? 23 : 0;
                break;
            }
            word("{\\listlevel\\levelnfc", nfc);
            word("\\levelnfcn", nfc);
            word("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat", rtf::ListStart(fmt));
            if (nfc == 23) {
                if (symbolFont_ < 0)
                    symbolFont_ = fontIndex(QStringLiteral("Symbol"));
                if (fmt.style() == QTextListFormat::ListDisc) {
                    // A disc is written as a single byte drawn from the Symbol font, matching the
                    // \listtext in writeListProps.
                    word("{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f", symbolFont_);
                } else {
                    word("{\\leveltext\\'01");
                    writeText(BulletText(fmt.style()));
                    word(";}{\\levelnumbers;}\\f", fontIndex(defaultFamily_));
                }
            } else {
                // The level's own number only, as Qt shows it.
                const QString prefix = fmt.numberPrefix();
                const QString suffix = Suffix(fmt);
                static const char hex[] = "0123456789abcdef";
                const auto byte = [&](qsizetype b) {
                    const char esc[4] = {'\\', '\'', hex[(b >> 4) & 15], hex[b & 15]};
                    out_.append(esc, 4);
                };
                word("{\\leveltext");
                // The first byte of \leveltext is its length: the prefix, one placeholder and the
                // suffix, capped at 255. For example, no prefix and "." gives 2.
                byte(std::min<qsizetype>(255, prefix.size() + 1 + suffix.size()));
                writeText(prefix);
                // The placeholder is the level's own index, so the reader puts this level's number
                // there and no parent numbers.
                byte(level);
                writeText(suffix);
                word(";}{\\levelnumbers");
                // \levelnumbers gives the placeholder's 1-based offset after the length byte. With
                // an empty prefix it is 1.
                byte(prefix.size() + 1);
                word(";}");
            }
            word("\\fi-360\\li", 360 * (level + 2));
            word("}");
        }
        word("\\listid", qint64(i) + 1);
        word("}\r\n");
    }
    word("}\r\n{\\*\\listoverridetable");
    // The override table links each \ls n straight to \listid n, one to one, which is what lists_
    // indices plus 1 rely on.
    for (size_t i = 0; i < lists_.size(); ++i) {
        word("{\\listoverride\\listid", qint64(i) + 1);
        word("\\listoverridecount0\\ls", qint64(i) + 1);
        word("}");
    }
    word("}\r\n");
}

void Writer::writeBlock(const QTextBlock& block, const char* terminator, bool inTable)
{
    writeParagraphProps(block, inTable);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat fmt = frag.charFormat();
        // A fragment holds one object character per image, so a run of identical images is written
        // once for each character.
        if (fmt.isImageFormat()) {
            for (int i = 0; i < frag.length(); ++i)
                writePicture(fmt.toImageFormat());
            continue;
        }
        // The group keeps this run's character properties from reaching the next run or the
        // paragraph mark.
        out_.append('{');
        writeCharProps(fmt);
        out_.append(' ');
        writeText(frag.text());
        out_.append('}');
    }
    // The paragraph mark's own formatting keeps the height of an empty line.
    writeCharProps(block.charFormat());
    out_.append(terminator);
    // The page break is written after the terminator, so it falls between this paragraph and the
    // next.
    if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        word("\\page");
    out_.append("\r\n");
}

void Writer::writeHex(const QByteArray& bytes)
{
    static const char hex[] = "0123456789abcdef";
    // The buffer is sized exactly: two hex digits per byte plus CRLF for every 64 bytes or part of
    // them. For example, 100 bytes take 200 + 4 characters. Empty input adds nothing.
    const qsizetype lines = (bytes.size() + 63) / 64;
    const qsizetype start = out_.size();
    out_.resize(start + bytes.size() * 2 + lines * 2);
    char* o = out_.data() + start;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        *o++ = hex[b[i] >> 4];
        *o++ = hex[b[i] & 15];
        if ((i & 63) == 63 || i + 1 == bytes.size()) {
            *o++ = '\r';
            *o++ = '\n';
        }
    }
}

void Writer::writePicture(const QTextImageFormat& fmt)
{
    // Metafiles are written back with their stored kind, picture size and bytes exactly as read.
    // Only the goal size comes from the displayed size.
    if (fmt.hasProperty(rtf::kMetafileData)) {
        word("{\\pict\\");
        out_.append(fmt.stringProperty(rtf::kMetafileKind).toLatin1());
        word("\\picw", fmt.intProperty(rtf::kMetafileWidth));
        word("\\pich", fmt.intProperty(rtf::kMetafileHeight));
        word("\\picwgoal", twips(fmt.width()));
        word("\\pichgoal", twips(fmt.height()));
        out_.append("\r\n");
        writeHex(fmt.property(rtf::kMetafileData).toByteArray());
        out_.append('}');
        return;
    }
    // A picture read from RTF is written back with the bytes it came with,
    // not with the image it is shown from.
    QByteArray bytes = rtf::EncodedPicture(doc_, fmt);
    const QVariant res = bytes.isEmpty()
                             ? doc_.resource(QTextDocument::ImageResource, QUrl(fmt.name()))
                             : QVariant();
    QImage image;
    // Stored bytes that are neither PNG nor JPEG are decoded here, so they are re-encoded as PNG
    // below.
    if (!bytes.isEmpty()) {
        if (!rtf::IsPngData(bytes) && !rtf::IsJpegData(bytes)) {
            image = QImage::fromData(bytes);
            bytes.clear();
        }
    } else if (res.userType() == QMetaType::QImage) {
        image = res.value<QImage>();
    } else if (res.userType() == QMetaType::QPixmap) {
        image = res.value<QPixmap>().toImage();
    }
    if (bytes.isEmpty()) {
        if (image.isNull())
            return; // nothing to show, nothing to keep
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Fast compression: charts are flat colours and compress well anyway.
        image.save(&buffer, "PNG", 80);
    }
    // Bytes kept as PNG or JPEG are not decoded; QImageReader reads only their size from the
    // header.
    QSize natural = image.size();
    if (image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        natural = QImageReader(&buffer).size();
    }
    // A picture whose size cannot be read is treated as 1x1, so the aspect calculations below
    // never divide by zero.
    if (!natural.isValid())
        natural = QSize(1, 1);
    double w = fmt.width() > 0 ? fmt.width() : 0;
    double h = fmt.height() > 0 ? fmt.height() : 0;
    // A missing side is derived from the other using the natural aspect ratio. For example,
    // 400x200 shown 100 wide gives a height of 50.
    if (w <= 0 && h <= 0) {
        w = natural.width();
        h = natural.height();
    } else if (w <= 0) {
        w = h * natural.width() / std::max(1, natural.height());
    } else if (h <= 0) {
        h = w * natural.height() / std::max(1, natural.width());
    }
    word("{\\pict\\picscalex100\\picscaley100");
    word("\\picw", natural.width());
    word("\\pich", natural.height());
    word("\\picwgoal", twips(w));
    word("\\pichgoal", twips(h));
    // Only JPEG bytes are tagged as JPEG. Everything else is PNG at this point, either kept or
    // just encoded.
    word(rtf::IsJpegData(bytes) ? "\\jpegblip\r\n" : "\\pngblip\r\n");
    writeHex(bytes);
    out_.append('}');
}

void Writer::writeBorder(const char* side, double width, QTextFrameFormat::BorderStyle style,
                         const QBrush& brush)
{
    // Zero width or no style writes no border at all, so no side word is left without its style.
    if (width <= 0 || style == QTextFrameFormat::BorderStyle_None)
        return;
    word(side);
    switch (style) {
    case QTextFrameFormat::BorderStyle_Double:
        word("\\brdrdb");
        break;
    case QTextFrameFormat::BorderStyle_Dotted:
        word("\\brdrdot");
        break;
    case QTextFrameFormat::BorderStyle_Dashed:
        word("\\brdrdash");
        break;
    default:
        word("\\brdrs");
        break;
    }
    // Widths are held between 1 and 255 twips, so even a border thinner than a twip stays visible.
    word("\\brdrw", std::clamp(twips(width), 1, 255));
    if (brush.style() != Qt::NoBrush)
        word("\\brdrcf", colorIndex(brush.color()));
}

void Writer::writeTable(QTextTable* table)
{
    // Lists before the table do not continue inside it, and lists after it do not continue what
    // was inside it.
    listsRestart();
    const QTextTableFormat tf = table->format();
    const int rows = table->rows();
    const int cols = table->columns();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    // right[c + 1] is the right edge of column c, measured from the row's left. right[0] is 0.
    std::vector<int> right(static_cast<size_t>(cols) + 1, 0);
    for (int c = 0; c < cols; ++c) {
        const QTextLength len = constraints.value(c);
        // Tables without fixed widths share the page's text width.
        const int textWidth = page_.TextWidth();
        int w = textWidth / cols;
        if (len.type() == QTextLength::FixedLength)
            w = twips(len.rawValue());
        else if (len.type() == QTextLength::PercentageLength)
            w = static_cast<int>(textWidth * len.rawValue() / 100);
        // Each column is at least 15 twips wide. For example, a text width of 9000 with 3
        // unconstrained columns gives \cellx 3000, 6000 and 9000. A 50% column adds 4500.
        right[static_cast<size_t>(c) + 1] = right[static_cast<size_t>(c)] + std::max(w, 15);
    }
    const double tableBorder = tf.border();
    const int gap = twips(std::max(0.0, tf.cellPadding()));

    for (int r = 0; r < rows; ++r) {
        word("\\trowd\\trgaph", gap);
        word("\\trleft0");
        if (tf.alignment() & Qt::AlignHCenter)
            word("\\trqc");
        for (int c = 0; c < cols; ++c) {
            // Each column of a span is a cell of its own, marked as merged: a
            // wider cell alone would read back as the row's first cells.
            const QTextTableCell cell = table->cellAt(r, c);
            // \clvmrg marks a cell under the top of a vertical span, and \clvmgf marks the top
            // cell of a span. The horizontal pair follows the same rule for columns.
            if (cell.row() != r)
                word("\\clvmrg");
            else if (cell.rowSpan() > 1)
                word("\\clvmgf");
            if (cell.column() != c)
                word("\\clmrg");
            else if (cell.columnSpan() > 1)
                word("\\clmgf");
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            const auto border = [&](const char* side, int prop, double w,
                                    QTextFrameFormat::BorderStyle s, const QBrush& b) {
                // A border the cell sets itself wins, even one with no style. Otherwise the
                // table's border applies to every side when it is wider than zero.
                if (cf.hasProperty(prop))
                    writeBorder(side, w, s, b);
                else if (tableBorder > 0)
                    writeBorder(side, tableBorder, tf.borderStyle(), tf.borderBrush());
            };
            border("\\clbrdrt", QTextFormat::TableCellTopBorder, cf.topBorder(),
                   cf.topBorderStyle(), cf.topBorderBrush());
            border("\\clbrdrl", QTextFormat::TableCellLeftBorder, cf.leftBorder(),
                   cf.leftBorderStyle(), cf.leftBorderBrush());
            border("\\clbrdrb", QTextFormat::TableCellBottomBorder, cf.bottomBorder(),
                   cf.bottomBorderStyle(), cf.bottomBorderBrush());
            border("\\clbrdrr", QTextFormat::TableCellRightBorder, cf.rightBorder(),
                   cf.rightBorderStyle(), cf.rightBorderBrush());
            if (cf.background().style() != Qt::NoBrush)
                word("\\clcbpat", colorIndex(cf.background().color()));
            word("\\cellx", right[static_cast<size_t>(c) + 1]);
        }
        out_.append("\r\n");
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Covered positions still get an empty \cell, so each row has as many cells as it has
            // \cellx definitions.
            if (cell.row() != r || cell.column() != c) {
                word("\\pard\\plain\\intbl\\cell\r\n");
                continue;
            }
            listsRestart();
            // Tables nested in a cell are written flat, paragraph by paragraph.
            QTextBlock block = doc_.findBlock(cell.firstPosition());
            // Blocks are taken in document order between the cell's first and last position. The
            // last one ends with \cell, and the others with \par.
            const int last = cell.lastPosition();
            while (block.isValid() && block.position() <= last) {
                const QTextBlock next = block.next();
                const bool isLast = !next.isValid() || next.position() > last;
                writeBlock(block, isLast ? "\\cell" : "\\par", true);
                block = next;
            }
        }
        word("\\row\r\n");
    }
    listsRestart();
}

void Writer::writeFrame(QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // Frames other than tables add no markup. Their blocks are written as ordinary
            // paragraphs where they stand.
            if (auto* table = qobject_cast<QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // Qt keeps an empty block before a table that starts the document;
        // writing it would add a blank line at every save.
        if (block.position() == 0 && block.length() == 1) {
            auto next = it;
            ++next;
            // The empty first block is skipped only when a frame follows it directly. An empty
            // document, or one that starts with text, is written in full.
            if (!next.atEnd() && next.currentFrame())
                continue;
        }
        writeBlock(block, "\\par", false);
    }
}

QByteArray Writer::run()
{
    // The default family is registered before the body, so it becomes font 0.
    const QFont font = doc_.defaultFont();
    defaultFamily_ = font.family();
    if (font.pointSizeF() > 0)
        defaultSize_ = font.pointSizeF();
    fontIndex(defaultFamily_);

    // The body is written first because it fills the font, colour and list tables that the header
    // must list.
    writeFrame(doc_.rootFrame());
    QByteArray body;
    body.swap(out_);
    writeListTables(); // may add the bullets' font
    QByteArray listTables;
    listTables.swap(out_);

    out_.reserve(body.size() + 1024);
    word("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n{\\fonttbl");
    for (int i = 0; i < fonts_.size(); ++i) {
        word("{\\f", i);
        // Only the Symbol entry is marked as a symbol font. All other families are written as text
        // in the document's code page.
        word(i == symbolFont_ ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset204 ");
        writeText(fonts_[i]);
        word(";}");
    }
    word("}\r\n{\\colortbl ;");
    for (QRgb rgb : std::as_const(colors_)) {
        word("\\red", qRed(rgb));
        word("\\green", qGreen(rgb));
        word("\\blue", qBlue(rgb));
        out_.append(';');
    }
    word("}\r\n");
    // The list tables must come before the page setup and body, where \ls and \ilvl refer to them.
    out_.append(listTables);
    word("\\paperw", page_.paperWidth);
    word("\\paperh", page_.paperHeight);
    word("\\margl", page_.marginLeft);
    word("\\margr", page_.marginRight);
    word("\\margt", page_.marginTop);
    word("\\margb", page_.marginBottom);
    if (page_.landscape)
        word("\\landscape");
    word("\r\n");
    out_.append(body);
    word("}\r\n");
    return out_;
}

} // namespace

// A fresh Writer each call, so no fonts, colours or lists carry over from one document to the
// next.
QByteArray WriteRtf(const QTextDocument& doc)
{
    return Writer(doc).run();
}

} // namespace pulvex
