#include "platform/richtext/RtfPlaceholders.h"

#include "platform/richtext/RtfImages.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace pulvex {
namespace {

class Filler {
public:
    explicit Filler(QTextDocument* doc) : doc_(doc) {}
    int replace(const PlaceholderValue& value);

private:
    bool overlapsInserted(int start, int end) const;
    void recordInsertion(int start, int removed, int added);
    void insert(QTextCursor& at, const QTextCharFormat& fmt, const PlaceholderValue& value);

    QTextDocument* doc_;
    // Where the values inserted so far lie: disjoint [start, end) ranges in
    // document order. (Cursors would follow the edits by themselves, but the
    // document adjusts every cursor at every edit, which turns a large fill
    // quadratic.)
    std::vector<std::pair<int, int>> inserted_;
    QString imageName_;
};

bool Filler::overlapsInserted(int start, int end) const
{
    // The first range ending after start is the only one that can overlap.
    auto it =
        std::lower_bound(inserted_.begin(), inserted_.end(), start,
                         [](const std::pair<int, int>& r, int pos) { return r.second <= pos; });
    return it != inserted_.end() && it->first < end;
}

void Filler::recordInsertion(int start, int removed, int added)
{
    auto it = std::lower_bound(inserted_.begin(), inserted_.end(), start,
                               [](const std::pair<int, int>& r, int pos) { return r.first < pos; });
    for (auto later = it; later != inserted_.end(); ++later) {
        later->first += added - removed;
        later->second += added - removed;
    }
    inserted_.insert(it, {start, start + added});
}

void Filler::insert(QTextCursor& at, const QTextCharFormat& fmt, const PlaceholderValue& value)
{
    if (value.image.isNull()) {
        at.insertText(value.text, fmt);
        return;
    }
    if (imageName_.isEmpty()) {
        imageName_ = rtf::NewImageName();
        doc_->addResource(QTextDocument::ImageResource, QUrl(imageName_), value.image);
    }
    QTextImageFormat img;
    img.merge(fmt);
    img.setName(imageName_);
    img.setWidth(value.image.width() / value.image.devicePixelRatio());
    img.setHeight(value.image.height() / value.image.devicePixelRatio());
    at.insertImage(img);
}

int Filler::replace(const PlaceholderValue& value)
{
    if (value.placeholder.isEmpty())
        return 0;
    imageName_.clear();
    int count = 0;
    QTextCursor from(doc_);
    for (;;) {
        // QTextDocument::find matches within a paragraph across formatting runs
        // and, without FindCaseSensitively, ignores letter case.
        QTextCursor found = doc_->find(value.placeholder, from);
        if (found.isNull())
            break;
        const int start = found.selectionStart();
        const int end = found.selectionEnd();
        if (overlapsInserted(start, end)) {
            from.setPosition(start + 1);
            continue;
        }
        QTextCursor first(doc_);
        first.setPosition(start + 1);
        const QTextCharFormat fmt = first.charFormat();
        found.removeSelectedText();
        insert(found, fmt, value);
        recordInsertion(start, end - start, found.position() - start);
        from = found;
        ++count;
    }
    return count;
}

} // namespace

int FillPlaceholders(QTextDocument* doc, const QList<PlaceholderValue>& values)
{
    Filler filler(doc);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    for (const PlaceholderValue& value : values)
        count += filler.replace(value);
    edit.endEditBlock();
    return count;
}

int ReplacePlaceholderText(QTextDocument* doc, const QString& placeholder, const QString& value)
{
    return FillPlaceholders(doc, {PlaceholderValue{placeholder, value, {}}});
}

int ReplacePlaceholderImage(QTextDocument* doc, const QString& placeholder, const QImage& image)
{
    if (image.isNull())
        return 0;
    return FillPlaceholders(doc, {PlaceholderValue{placeholder, {}, image}});
}

} // namespace pulvex
