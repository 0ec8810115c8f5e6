#include "platform/richtext/RtfCodePages.h"

#include "platform/core/Cp1251.h"

namespace pulvex::rtf {
namespace {

ByteTable makeLatin1()
{
    ByteTable t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<char16_t>(i);
    return t;
}

ByteTable make1252()
{
    // 0x80..0x9F; the five unassigned bytes keep their C1 values, as Windows does.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    ByteTable t = makeLatin1();
    for (int i = 0; i < 32; ++i)
        t[0x80 + i] = high[i];
    return t;
}

ByteTable make1251()
{
    ByteTable t{};
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        t[i] = FromCp1251(&c, 1).at(0).unicode();
    }
    return t;
}

// A symbol-charset font of another name (a dingbat font): its codes keep
// their Latin-1 places, but for the few bullets Word writes there.
ByteTable makeSymbolCharset()
{
    ByteTable t = makeLatin1();
    t[0xB7] = 0x2022; // bullet
    t[0xA7] = 0x2663;
    t[0xA8] = 0x2666;
    t[0xA9] = 0x2665;
    t[0xAA] = 0x2660;
    return t;
}

// The Symbol font's standard encoding in Unicode. Codes the font leaves empty
// (0x7F..0x9F, 0xF0, 0xFF) keep the private-use place Windows gives symbol
// codes, so they survive a save; the bar and bracket pieces have their
// Unicode pieces instead of private-use ones.
ByteTable makeSymbolFont()
{
    // clang-format off
    static constexpr char16_t low[0x60] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 20
        0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 28
        0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
        0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 40
        0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 48
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 50
        0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 58
        0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 60
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 68
        0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 70
        0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0xF07F,  // 78
    };
    static constexpr char16_t high[0x60] = {
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // A0
        0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // A8
        0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // B0
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // B8
        0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // C0
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // C8
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // D0
        0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // D8
        0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // E0
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // E8
        0xF0F0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // F0
        0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0xF0FF,  // F8
    };
    // clang-format on
    ByteTable t = makeLatin1(); // control codes
    for (int i = 0; i < 0x60; ++i) {
        t[0x20 + i] = low[i];
        t[0xA0 + i] = high[i];
    }
    for (int b = 0x80; b < 0xA0; ++b)
        t[b] = static_cast<char16_t>(0xF000 + b);
    return t;
}

} // namespace

const ByteTable& CodePageTable(int codePage)
{
    static const ByteTable cp1251 = make1251();
    static const ByteTable cp1252 = make1252();
    return codePage == 1251 ? cp1251 : cp1252;
}

int CharsetCodePage(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 204:
        return 1251;
    case 238:
        return 1250;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    default:
        return 0;
    }
}

const ByteTable& SymbolCharsetTable()
{
    static const ByteTable symbol = makeSymbolCharset();
    return symbol;
}

const ByteTable& SymbolFontTable(int codePage)
{
    static const ByteTable symbol = makeSymbolFont();
    // The entry's code page first, then the Symbol code of what it gives.
    static const auto over = [](const ByteTable& cp) {
        ByteTable t{};
        for (int i = 0; i < 256; ++i)
            t[i] = cp[i] < 0x100 ? symbol[cp[i]] : cp[i];
        return t;
    };
    static const ByteTable over1251 = over(CodePageTable(1251));
    static const ByteTable over1252 = over(CodePageTable(1252));
    if (codePage == 0)
        return symbol;
    return codePage == 1251 ? over1251 : over1252;
}

bool IsSymbolFontName(const QString& name)
{
    return name.trimmed().compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

char16_t SymbolFontCharacter(char16_t c)
{
    if (c >= 0xF020 && c <= 0xF0FF)
        c -= 0xF000;
    return c < 0x100 ? SymbolFontTable(0)[c] : c;
}

} // namespace pulvex::rtf
