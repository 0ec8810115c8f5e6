#include "platform/richtext/RtfPlaceholders.h"

#include "platform/richtext/RtfImages.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <vector>

namespace pulvex {
namespace {

class Filler {
public:
    explicit Filler(QTextDocument* doc) : doc_(doc) {}
    int replace(const PlaceholderValue& value);

private:
    bool overlapsInserted(int start, int end) const;
    void insert(QTextCursor& at, const QTextCharFormat& fmt, const PlaceholderValue& value);

    QTextDocument* doc_;
    // Cursors move with the text, so these keep marking the inserted values
    // while later replacements shift them.
    std::vector<std::pair<QTextCursor, QTextCursor>> inserted_;
    QString imageName_;
};

bool Filler::overlapsInserted(int start, int end) const
{
    for (const auto& [from, to] : inserted_)
        if (start < to.position() && from.position() < end)
            return true;
    return false;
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
        if (overlapsInserted(start, found.selectionEnd())) {
            from.setPosition(start + 1);
            continue;
        }
        QTextCursor first(doc_);
        first.setPosition(start + 1);
        const QTextCharFormat fmt = first.charFormat();
        found.removeSelectedText();
        QTextCursor begin(doc_);
        begin.setPosition(start);
        insert(found, fmt, value);
        inserted_.emplace_back(begin, found);
        // The insertion pushed the start cursor past the value; put it back.
        inserted_.back().first.setPosition(start);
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
