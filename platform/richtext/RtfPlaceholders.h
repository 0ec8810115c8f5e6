#pragma once
// Filling a template: every occurrence of a placeholder such as "$NAME$" is
// replaced, letters compared without regard to case, also where the template's
// author formatted parts of the placeholder differently. Inserted values are never
// searched again: neither by the rest of the same search nor by the searches for
// the placeholders after it, so a nickname "$AGE$" put in for "$NAME$" stays.
#include <QImage>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextDocument;

namespace pulvex {

struct PlaceholderValue {
    QString placeholder;
    QString text; // inserted in the formatting of the placeholder's first character
    QImage image; // when not null, inserted instead of text at its pixel size
};

// Where a fill put its values. Since inserted values are never searched again, where the
// placeholders are found depends on the template alone: the same template filled with other
// values differs only inside these ranges.
struct FilledPlaceholders {
    struct Slot {
        int start = 0;
        int length = 0;
        int value = 0;          // index into values
        QTextCharFormat format; // the placeholder's first character's
        QString imageName;      // the picture's resource; empty for a text
    };
    QList<PlaceholderValue> values;
    std::vector<Slot> inserted; // in document order
};

// Replaces the placeholders in the order given. Returns the number of
// occurrences replaced, all placeholders together. With `filled`, records where
// the values went.
int FillPlaceholders(QTextDocument* doc, const QList<PlaceholderValue>& values,
                     FilledPlaceholders* filled = nullptr);

// Puts new values where a fill of doc put its own, as a fill of its template with them
// would, and replaces only the values that differ, so that the document is laid out and
// drawn again only there. doc must be as that fill (or the last refill) left it. False,
// with doc untouched, when a value differs in kind (another placeholder, a picture for a
// text or one of another size): only a fill from the template can put it in.
bool RefillPlaceholders(QTextDocument* doc, FilledPlaceholders& filled,
                        const QList<PlaceholderValue>& values);

// One placeholder on its own; return the number of occurrences replaced.
int ReplacePlaceholderText(QTextDocument* doc, const QString& placeholder, const QString& value);
int ReplacePlaceholderImage(QTextDocument* doc, const QString& placeholder, const QImage& image);

} // namespace pulvex
