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

ByteTable makeSymbol()
{
    ByteTable t = makeLatin1();
    t[0xB7] = 0x2022; // bullet
    t[0xA7] = 0x2663;
    t[0xA8] = 0x2666;
    t[0xA9] = 0x2665;
    t[0xAA] = 0x2660;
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

const ByteTable& SymbolTable()
{
    static const ByteTable symbol = makeSymbol();
    return symbol;
}

} // namespace pulvex::rtf
