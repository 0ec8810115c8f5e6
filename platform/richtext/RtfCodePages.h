#pragma once
// Single-byte code pages that RTF text arrives in. Windows-1251 and 1252 are
// decoded exactly; any other page falls back to 1252, which keeps ASCII intact.
#include <array>

namespace pulvex::rtf {

using ByteTable = std::array<char16_t, 256>;

// Table for a Windows code page number (\ansicpg).
const ByteTable& CodePageTable(int codePage);
// Code page of a font's \fcharset; 0 when the charset leaves the document's page.
int CharsetCodePage(int charset);
// The Symbol font's charset (2): Word writes its bullet there as 0xB7.
const ByteTable& SymbolTable();

} // namespace pulvex::rtf
