#include "shell/Errors.h"
#include "shell/InfoFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

static QByteArray utf16(const char16_t* s)
{
    QByteArray b;
    for (; *s; ++s)
        b.append(char(*s & 0xFF)).append(char(*s >> 8));
    return b;
}

TEST(InfoFile, BytesOfTheExamples)
{
    const QByteArray one = EncodeInfoFile({"Name=Ann"});
    EXPECT_EQ(one.size(), 28);
    EXPECT_EQ(one, QByteArray("BFD1.0\xFF\xFE", 8) + utf16(u"Name=Ann\r\n"));
    EXPECT_EQ(EncodeInfoFile({}), QByteArray("BFD1.0\xFF\xFE", 8));
    EXPECT_TRUE(DecodeInfoFile(EncodeInfoFile({})).isEmpty());
}

TEST(InfoFile, DecodingRules)
{
    struct Row { QByteArray bytes; QStringList lines; } rows[] = {
        {QByteArray("N=1\r\n"), {"N=1"}},
        {utf16(u"A=1\r\nB=2\r\n"), {"A=1", "B=2"}}, // unsigned UTF-16: 00 bytes vanish
        {QByteArray("BFD1.0\xFF\xFE", 8) + utf16(u"A=1\r\nB=2"), {"A=1", "B=2"}},
        {QByteArray("BFD1.0", 6) + utf16(u"A=1"), {"A=1"}},              // no BOM
        {QByteArray("BFD1.0\xFF\xFE", 8) + utf16(u"A=1") + "x", {"A=1"}}, // odd byte
        {QByteArray("A=1\rB=2\nC=3\r\n\r\nD"), {"A=1", "B=2", "C=3", "", "D"}},
        {QByteArray("BFD1.0\xFF\xFE", 8) + utf16(u"A=1\r\n") + QByteArray(2, '\0') + utf16(u"B=2"), {"A=1"}},
        {QByteArray("BFD"), {"BFD"}},
        {QByteArray(), {}},
        {QByteArray("\xC8\xEC\xFF=\xC0\xED\xED\xE0"), {QString::fromUtf8("Имя=Анна")}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DecodeInfoFile(r.bytes), r.lines) << r.bytes.toHex().constData();
}

TEST(InfoFile, EscapeCodec)
{
    struct Row { QString value; QString stored; QString back; } rows[] = {
        {"a\r\nb", "a^nb", "a\r\nb"},
        {"x^ny", "x^^y", "x^ny"},
        {"x^Ny", "x^^y", "x^ny"},
        {"a\tb", "a^tb", "a\tb"},
        {QString("a") + QChar(0) + "b", "a^zb", QString("a") + QChar(0) + "b"},
        {"p^^q", "p^^q", "p^nq"},
        {"p^Tq", "p^Tq", "p\tq"},
        // A lone CR or LF is stored as the line break it stands for.
        {"a\rb\nc", "a^nb^nc", "a\r\nb\r\nc"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(EscapeInfoValue(r.value), r.stored);
        EXPECT_EQ(UnescapeInfoValue(EscapeInfoValue(r.value)), r.back);
    }
}

TEST(InfoFile, LoneLineBreakCannotInjectAName)
{
    QStringList rec;
    InfoSetValue(rec, "Comment", EscapeInfoValue("hello\nStatus=1"));
    const QStringList back = DecodeInfoFile(EncodeInfoFile(rec));
    EXPECT_EQ(back.size(), 1);
    EXPECT_TRUE(InfoGetValue(back, "Status").isEmpty());
}

TEST(InfoFile, RecordAccessRules)
{
    QStringList rec{"Name=Ann", "no equals sign", "AGE=30", "age=31"};
    EXPECT_EQ(InfoGetValue(rec, "name"), "Ann");
    EXPECT_EQ(InfoGetValue(rec, "Age"), "30");
    EXPECT_EQ(InfoGetValue(rec, "missing"), "");
    EXPECT_EQ(InfoGetValue(rec, "no equals sign"), "");
    InfoSetValue(rec, "age", "40");
    EXPECT_EQ(rec, (QStringList{"Name=Ann", "no equals sign", "age=40", "age=31"}));
    InfoSetValue(rec, "New", "v=w");
    EXPECT_EQ(rec.last(), "New=v=w");
    EXPECT_EQ(InfoGetValue(rec, "new"), "v=w");
    InfoSetValue(rec, "NAME", "");
    EXPECT_EQ(rec.first(), "no equals sign");
    EXPECT_EQ(InfoGetValue(QStringList{QString::fromUtf8("Имя=1")}, QString::fromUtf8("ИМЯ")), "1");
}

TEST(InfoFile, SaveAndLoadOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Info.txt";
    const QStringList lines{QString::fromUtf8("Name=Анна"), "Sex=1"};
    SaveInfoFile(path, lines);
    QStringList back{"stale"};
    LoadInfoFile(path, back);
    EXPECT_EQ(back, lines);
    EXPECT_THROW(LoadInfoFile(dir.path() + "/missing.txt", back), EFileError);
    EXPECT_THROW(SaveInfoFile(dir.path() + "/no/such/folder/Info.txt", lines), EFileError);
}
