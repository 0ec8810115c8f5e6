/*
 * Counts a rich-text document's inline pictures: each text fragment whose character format is an
 * image format counts once.
 */
#pragma once
// Counting the pictures of a rich-text document.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

inline int ImageCount(const QTextDocument& doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++n;
    return n;
}
