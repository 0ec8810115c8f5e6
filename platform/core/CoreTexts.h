#pragma once
// Texts that the low layers hand to users, in the interface's language. The
// language tables sit above these layers, so they install their lookup here
// when they load; until then (and in tools and tests without tables) the
// defaults stand.
#include <QString>

namespace pulvex::core {

using TLangLookup = QString (*)(const QString& key, const QString& def);

// nullptr restores the defaults.
void SetLangLookup(TLangLookup lookup);

// The installed lookup's text for `key`, else `def`.
QString GetLangText(const QString& key, const QString& def);

} // namespace pulvex::core
