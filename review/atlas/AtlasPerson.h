#pragma once
// Age and sex for choosing the atlas's picture set.
#include <QString>

namespace pulvex {

struct TAtlasPerson {
    QString Sex; // "M", "W" or empty
    QString Age; // as typed on the card
};

} // namespace pulvex
