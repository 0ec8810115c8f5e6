#include "platform/core/TextLines.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(TextLines, EveryLineEndOfEitherSystem)
{
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},            // a final line end starts no line
        {"a\n\r\nb", {"a", "", "b"}}, // LF then CR LF: one empty line between
        {"a\n\rb", {"a", "", "b"}},   // LF CR is two ends
        {"\r\n\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;
        QStringList fromBytes;
        ForEachTextLine(QByteArrayView(c.text),
                        [&](QByteArrayView line) { fromBytes << QString::fromLatin1(line); });
        EXPECT_EQ(fromBytes, c.lines) << c.text;
    }
}
