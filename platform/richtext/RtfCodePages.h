#pragma once
// Single-byte code pages that RTF text arrives in. Windows-1251 and 1252 are
// decoded exactly; any other page falls back to 1252, which keeps ASCII intact.
#include <QString>

#include <array>

namespace pulvex::rtf {

using ByteTable = std::array<char16_t, 256>;

// Table for a Windows code page number (\ansicpg).
const ByteTable& CodePageTable(int codePage);
// Code page of a font's \fcharset; 0 when the charset leaves the document's page.
int CharsetCodePage(int charset);
// A symbol-charset (2) font other than Symbol: Word writes its bullet there as 0xB7.
const ByteTable& SymbolCharsetTable();

// The Symbol font's codes as the characters they draw: 0x61 is alpha, 0xA3 "<=".
// With codePage 0 for its own charset (2); with the code page an entry of
// another charset declares, the bytes are decoded by it first.
const ByteTable& SymbolFontTable(int codePage);
// Whether a font is Symbol, by its name: LibreOffice and unrtf draw a font of
// this name by the Symbol codes of its text whatever charset its entry declares.
bool IsSymbolFontName(const QString& name);
// A character of a Symbol run as it is drawn: codes below 256, and Word's
// private-use U+F020..U+F0FF for them, through SymbolFontTable; others as they are.
char16_t SymbolFontCharacter(char16_t c);

} // namespace pulvex::rtf
