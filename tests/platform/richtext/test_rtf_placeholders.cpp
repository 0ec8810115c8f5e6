/*
 * Tests that fill RTF templates: placeholder text is swapped for text or pictures, and a document
 * filled once can be filled again with new values. Template parses an RTF body into a new
 * document, and each test hands the next steps the result. ReplacePlaceholderText and
 * ReplacePlaceholderImage return how many matches they replaced. FillPlaceholders can record where
 * its values went into a FilledPlaceholders. RefillPlaceholders then uses that record to swap in
 * new values, and reports whether it could do so in place.
 */
#include "platform/richtext/RtfPlaceholders.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "RichTextTestUtil.h"

#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QTextDocument* Template(const QByteArray& body)
{
    auto* doc = new QTextDocument;
    // The header sets code page 1251 and a font f0 of charset 204, so escaped bytes in a body read
    // as Cyrillic, as the Cyrillic case expects. A failed read is only reported, and the document
    // is returned anyway. The caller owns the heap document, and every test wraps it in a
    // unique_ptr.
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
    // Matching ignores letter case, so "other letter case" counts 2. A match may span runs, as in
    // "split across runs". In "value holds the placeholder" each of the 2 matches gets
    // "$NAME$$NAME$" once, so inserted text is not matched again. In the table case the newlines
    // come from the paragraphs that surround the cells.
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
    // \fs32 is in half-points, so the value is expected at 16 pt. It is bold like the run where
    // the placeholder starts, and not italic, although "AME$" was italic.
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
    // "$NAME$" matches 3 times: alone, inside "$AGE$$NAME$$AGE$", and between the two bold runs.
    // "$AGE$" matches 3 times: the first one and the two around the middle "$NAME$". The "$AGE$"
    // put in for a name stays as text, even where it joins "$A" and "GE$" into "$A$AGE$GE$".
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
    // Two matches, the upper-case one and the italic lower-case one, give two pictures at the
    // image's 120 by 80 size. The second picture's resource holds the same pixels.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].width(), 120);
    EXPECT_EQ(images[0].height(), 80);
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(images[1].name())).value<QImage>(),
              chart);
    // No "$" left means no placeholder text remains in either paragraph.
    EXPECT_FALSE(doc->toPlainText().contains("$", Qt::CaseInsensitive));
    // The filled conclusion saves with its pictures.
    QTextDocument back;
    // Writing the filled document and reading it back is expected to keep both pictures.
    ASSERT_TRUE(ReadRtf(WriteRtf(*doc), &back));
    EXPECT_EQ(Images(back).size(), 2);
    // A second call, with a null image and no placeholder text left, is expected to replace
    // nothing.
    EXPECT_EQ(ReplacePlaceholderImage(doc.get(), "$CHART_RR$", QImage()), 0);
}

// New values put in where a fill put its own give the document a fill of the template
// with them gives: text, formatting, pictures and the file a save writes. A value of
// another kind is refused and leaves the document as it was.
TEST(RtfPlaceholders, RefillEqualsAFillFromTheTemplate)
{
    const QByteArray body = "{\\b $NAME$}, $age$ years\\par x{\\i $N}AME$x $AGE$\\par "
                            "\\trowd\\cellx1000\\cellx2000\\intbl $SDNN$\\cell $CHART_RR$"
                            "\\cell\\row $NOTE$|$CHART_RR$";
    const QImage red = TestImage(40, 20), blue = red.mirrored(true, false),
                 wide = TestImage(80, 20);
    const auto values = [](const QString& name, const QString& age, const QString& note,
                           const QImage& chart, const char* agePlaceholder = "$AGE$") {
        return QList<PlaceholderValue>{{"$NAME$", name, {}},
                                       {agePlaceholder, age, {}},
                                       {"$SDNN$", "42.5", {}},
                                       {"$NOTE$", note, {}},
                                       {"$CHART_RR$", {}, chart}};
    };
    const auto html = [](const QTextDocument& doc) {
        // Image resource names carry a number after "rtfimage:" that differs between documents, so
        // it is masked before the HTML of a refilled and a freshly filled document is compared.
        return doc.toHtml().replace(QRegularExpression("rtfimage:\\d+"), "image");
    };
    struct Step {
        const char* name;
        QList<PlaceholderValue> values;
        bool inPlace;
    };
    const Step steps[] = {
        {"the same values", values("Анна", "30", "", red), true},
        {"longer and shorter", values("Анна Петровна", "7", "", red), true},
        {"an empty value filled, a filled one emptied", values("", "7", "a\nb", red), true},
        {"another picture of the same size", values("", "7", "a\nb", blue), true},
        {"the emptied one filled again", values("Анна", "7", "a\nb", blue), true},
        {"a picture of another size", values("", "7", "a\nb", wide), false},
        {"a text for the picture", values("", "7", "a\nb", QImage()), false},
        {"another placeholder", values("", "7", "a\nb", red, "$YEARS$"), false},
    };
    std::unique_ptr<QTextDocument> doc(Template(body));
    FilledPlaceholders filled;
    // 8 = $NAME$ 2 (bold, and split into italic) + $age$/$AGE$ 2 + $SDNN$ 1 + $NOTE$ 1 +
    // $CHART_RR$ 2. The fill records where each value went into `filled`, which RefillPlaceholders
    // needs on every later step.
    ASSERT_EQ(FillPlaceholders(doc.get(), values("Анна", "30", "", red), &filled), 8);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QString before = html(*doc);
        int changes = 0;
        // Only the contentsChange signals sent during the refill are counted. The connection is
        // dropped right after it.
        const auto counter =
            QObject::connect(doc.get(), &QTextDocument::contentsChange, [&] { ++changes; });
        const bool inPlace = RefillPlaceholders(doc.get(), filled, step.values);
        QObject::disconnect(counter);
        EXPECT_EQ(inPlace, step.inPlace);
        // A refused refill must leave the HTML unchanged and emit no change. The test then fills a
        // fresh template, so that `filled` matches the document again for the following steps.
        if (!inPlace) {
            EXPECT_EQ(html(*doc), before);
            EXPECT_EQ(changes, 0);
            doc.reset(Template(body));
            FillPlaceholders(doc.get(), step.values, &filled);
            continue;
        }
        if (&step == &steps[0]) {
            EXPECT_EQ(changes, 0); // nothing differs: nothing to lay out again
        }
        // A refill in place must match a fresh fill of the template in HTML, in the bytes WriteRtf
        // produces, and in the second picture's resource.
        std::unique_ptr<QTextDocument> fresh(Template(body));
        FillPlaceholders(fresh.get(), step.values);
        EXPECT_EQ(html(*doc), html(*fresh));
        EXPECT_TRUE(WriteRtf(*doc) == WriteRtf(*fresh));
        const QList<QTextImageFormat> images = Images(*doc);
        ASSERT_EQ(images.size(), 2);
        EXPECT_EQ(
            doc->resource(QTextDocument::ImageResource, QUrl(images[1].name())).value<QImage>(),
            step.values.back().image);
    }
}
