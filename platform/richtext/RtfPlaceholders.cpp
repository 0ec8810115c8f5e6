#include "platform/richtext/RtfPlaceholders.h"

#include "platform/richtext/RtfImages.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace pulvex {
namespace {

using Slot = FilledPlaceholders::Slot;

// The size a picture takes in the document.
QSizeF ShownSize(const QImage& image)
{
    return QSizeF(image.width() / image.devicePixelRatio(),
                  image.height() / image.devicePixelRatio());
}

class Filler {
public:
    Filler(QTextDocument* doc, bool record) : doc_(doc), record_(record) {}
    int replace(int index, const PlaceholderValue& value);
    // The insertions in document order (when recorded).
    std::vector<Slot> recorded() const;

private:
    struct Range {
        int start, end;
        int insertion; // into insertions_
    };
    bool overlapsInserted(int start, int end) const;
    void recordInsertion(int start, int removed, int added);
    void insert(QTextCursor& at, const QTextCharFormat& fmt, const PlaceholderValue& value);

    QTextDocument* doc_;
    bool record_;
    // Where the values inserted so far lie: disjoint [start, end) ranges in
    // document order. (Cursors would follow the edits by themselves, but the
    // document adjusts every cursor at every edit, which turns a large fill
    // quadratic.)
    std::vector<Range> inserted_;
    std::vector<Slot> insertions_; // in the order made; their places are in inserted_
    QString imageName_;
};

bool Filler::overlapsInserted(int start, int end) const
{
    // The first range ending after start is the only one that can overlap.
    auto it = std::lower_bound(inserted_.begin(), inserted_.end(), start,
                               [](const Range& r, int pos) { return r.end <= pos; });
    return it != inserted_.end() && it->start < end;
}

void Filler::recordInsertion(int start, int removed, int added)
{
    auto it = std::lower_bound(inserted_.begin(), inserted_.end(), start,
                               [](const Range& r, int pos) { return r.start < pos; });
    for (auto later = it; later != inserted_.end(); ++later) {
        later->start += added - removed;
        later->end += added - removed;
    }
    inserted_.insert(it, {start, start + added, int(insertions_.size()) - 1});
}

std::vector<Slot> Filler::recorded() const
{
    std::vector<Slot> out;
    out.reserve(inserted_.size());
    for (const Range& r : inserted_) {
        Slot s = insertions_[size_t(r.insertion)];
        s.start = r.start;
        s.length = r.end - r.start;
        out.push_back(std::move(s));
    }
    return out;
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
    const QSizeF shown = ShownSize(value.image);
    img.setWidth(shown.width());
    img.setHeight(shown.height());
    at.insertImage(img);
}

int Filler::replace(int index, const PlaceholderValue& value)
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
        if (record_)
            insertions_.push_back({0, 0, index, fmt, imageName_});
        recordInsertion(start, end - start, found.position() - start);
        from = found;
        ++count;
    }
    return count;
}

} // namespace

int FillPlaceholders(QTextDocument* doc, const QList<PlaceholderValue>& values,
                     FilledPlaceholders* filled)
{
    Filler filler(doc, filled != nullptr);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    for (int i = 0; i < values.size(); ++i)
        count += filler.replace(i, values[i]);
    edit.endEditBlock();
    if (filled) {
        filled->values = values;
        filled->inserted = filler.recorded();
    }
    return count;
}

bool RefillPlaceholders(QTextDocument* doc, FilledPlaceholders& filled,
                        const QList<PlaceholderValue>& values)
{
    if (values.size() != filled.values.size())
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const PlaceholderValue& was = filled.values[i];
        const PlaceholderValue& now = values[i];
        if (now.placeholder != was.placeholder || now.image.isNull() != was.image.isNull() ||
            (!now.image.isNull() && ShownSize(now.image) != ShownSize(was.image)))
            return false;
    }
    std::vector<bool> changed(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const PlaceholderValue& was = filled.values[i];
        const PlaceholderValue& now = values[i];
        changed[size_t(i)] = now.image.isNull() ? now.text != was.text : now.image != was.image;
    }
    // A picture keeps its character and name; its resource is replaced.
    for (const Slot& slot : filled.inserted)
        if (!slot.imageName.isEmpty() && changed[size_t(slot.value)])
            doc->addResource(QTextDocument::ImageResource, QUrl(slot.imageName),
                             values[slot.value].image);
    // Each value in an edit of its own, unless the caller holds one open around the refill:
    // apart, the document lays out again only the paragraphs each touched; grouped, it lays
    // out once everything between the first and the last, which is cheaper where most
    // values stand in one table (the conclusion's).
    int shift = 0;
    for (Slot& slot : filled.inserted) {
        slot.start += shift;
        if (!changed[size_t(slot.value)])
            continue;
        if (!slot.imageName.isEmpty()) {
            // Of the same size, it leaves the layout as it is: only drawn again.
            if (QAbstractTextDocumentLayout* layout = doc->documentLayout())
                emit layout->update(layout->blockBoundingRect(doc->findBlock(slot.start)));
            continue;
        }
        QTextCursor at(doc);
        at.setPosition(slot.start);
        at.setPosition(slot.start + slot.length, QTextCursor::KeepAnchor);
        at.insertText(values[slot.value].text, slot.format);
        const int length = at.position() - slot.start;
        shift += length - slot.length;
        slot.length = length;
    }
    filled.values = values;
    return true;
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
