#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QTextDocument* Template(const QByteArray& body)
{
    auto* doc = new QTextDocument;
    EXPECT_TRUE(ReadRtf(
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}" + body + "}", doc));
    return doc;
}

} // namespace

TEST(RtfPlaceholders, TextReplacementCases)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString placeholder, value;
        int count;
        QString text;
    };
    const Case cases[] = {
        {"plain", "Name: $NAME$.", "$NAME$", "Ivan", 1, "Name: Ivan."},
        {"split across runs", "Name: {\\b $NA}{\\i M}E$.", "$NAME$", "Ivan", 1, "Name: Ivan."},
        {"other letter case", "$name$ and $Name$", "$NAME$", "Ivan", 2, "Ivan and Ivan"},
        {"repeated, several paragraphs", "$AGE$ $AGE$\\par x$AGE$x", "$AGE$", "42", 3,
         "42 42\nx42x"},
        {"value holds the placeholder", "[$NAME$] [$NAME$]", "$NAME$", "$NAME$$NAME$", 2,
         "[$NAME$$NAME$] [$NAME$$NAME$]"},
        {"empty value", "a$RR_MIN$b", "$RR_MIN$", "", 1, "ab"},
        {"absent", "nothing here", "$NAME$", "x", 0, "nothing here"},
        {"in a table cell", "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell $SDNN$\\cell\\row",
         "$SDNN$", "42.5", 1, "\na\n42.5\n"},
        {"Cyrillic around it", "\\'c8\\'ec\\'ff: $NAME$", "$NAME$", "Пётр", 1, "Имя: Пётр"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QTextDocument> doc(Template(c.body));
        EXPECT_EQ(ReplacePlaceholderText(doc.get(), c.placeholder, c.value), c.count) << c.name;
        EXPECT_EQ(doc->toPlainText(), c.text) << c.name;
    }
}

TEST(RtfPlaceholders, ValueTakesThePlaceholdersFormatting)
{
    std::unique_ptr<QTextDocument> doc(Template("x {\\b\\cf0\\fs32 $N}{\\i AME$} y"));
    ReplacePlaceholderText(doc.get(), "$NAME$", "Ivan");
    const QTextCharFormat fmt = FragmentFormat(*doc, "Ivan");
    EXPECT_EQ(fmt.fontWeight(), QFont::Bold);
    EXPECT_EQ(fmt.fontPointSize(), 16);
    EXPECT_FALSE(fmt.fontItalic());
}

// A nickname "$AGE$" put in for $NAME$ is not replaced by the age afterwards.
TEST(RtfPlaceholders, InsertedValuesAreNeverSearchedAgain)
{
    std::unique_ptr<QTextDocument> doc(
        Template("$NAME$, $AGE$; $AGE$$NAME$$AGE$ {\\b $A}$NAME${\\b GE$}"));
    const int n = FillPlaceholders(doc.get(), {{"$NAME$", "$AGE$", {}}, {"$AGE$", "33", {}}});
    EXPECT_EQ(doc->toPlainText(), "$AGE$, 33; 33$AGE$33 $A$AGE$GE$");
    EXPECT_EQ(n, 3 + 3);
}

TEST(RtfPlaceholders, PictureReplacement)
{
    std::unique_ptr<QTextDocument> doc(
        Template("Chart:\\par $CHART_RR$\\par and {\\i $chart_rr$}"));
    QImage chart(120, 80, QImage::Format_RGB32);
    chart.fill(Qt::blue);
    EXPECT_EQ(ReplacePlaceholderImage(doc.get(), "$CHART_RR$", chart), 2);
    const QList<QTextImageFormat> images = Images(*doc);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].width(), 120);
    EXPECT_EQ(images[0].height(), 80);
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(images[1].name())).value<QImage>(),
              chart);
    EXPECT_FALSE(doc->toPlainText().contains("$", Qt::CaseInsensitive));
    // The filled conclusion saves with its pictures.
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(*doc), &back));
    EXPECT_EQ(Images(back).size(), 2);
    EXPECT_EQ(ReplacePlaceholderImage(doc.get(), "$CHART_RR$", QImage()), 0);
}
