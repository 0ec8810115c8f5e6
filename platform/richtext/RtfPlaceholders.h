#pragma once
// Filling a template: every occurrence of a placeholder such as "$NAME$" is
// replaced, letters compared without regard to case, also where the template's
// author formatted parts of the placeholder differently. Inserted values are never
// searched again: neither by the rest of the same search nor by the searches for
// the placeholders after it, so a nickname "$AGE$" put in for "$NAME$" stays.
#include <QImage>
#include <QList>
#include <QString>

class QTextDocument;

namespace pulvex {

struct PlaceholderValue {
    QString placeholder;
    QString text; // inserted in the formatting of the placeholder's first character
    QImage image; // when not null, inserted instead of text at its pixel size
};

// Replaces the placeholders in the order given. Returns the number of
// occurrences replaced, all placeholders together.
int FillPlaceholders(QTextDocument* doc, const QList<PlaceholderValue>& values);

// One placeholder on its own; return the number of occurrences replaced.
int ReplacePlaceholderText(QTextDocument* doc, const QString& placeholder, const QString& value);
int ReplacePlaceholderImage(QTextDocument* doc, const QString& placeholder, const QImage& image);

} // namespace pulvex
