// The conclusion's texts and numbers, and the shipped templates filled.
#include "../analysis/BeatFixtures.h"
#include "acquisition/analysis/RRIndices.h"
#include "platform/richtext/RichTextFile.h"
#include "DocumentImages.h"
#include "review/conclusion/ConclusionTexts.h"
#include "shell/options/Options.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

// The shipped templates' folder. The trailing slash lets a bare file name be appended to it.
const QString kDocuments = QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/");

// Runs the real RR analysis on a beat list and keeps only the indices. The analysis's message text
// is dropped.
TRRIndices Indices(const RRList& beats)
{
    TRRIndices ind;
    std::string text;
    CalcRRIndices(beats, ind, text);
    return ind;
}

// Makes a picture of 128 by 48 pixels at device pixel ratio 2, so its logical size is 64 by 24. It
// is filled a plain gray, so only its presence in a document matters.
QImage Picture()
{
    QImage image(QSize(64, 24) * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::gray);
    return image;
}

} // namespace

TEST(ConclusionTexts, SessionDuration)
{
    // Seconds are padded to two digits only when minutes precede them or they stand alone. With
    // 185, that gives 3 min and 05 s. With 180, the empty seconds part leaves a double space. With
    // 0, only the parenthesised total remains.
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{185, "3 мин. 05 сек. (185 сек.)"},
                 {45, "45 сек. (45 сек.)"},
                 {180, "3 мин.  (180 сек.)"},
                 {0, " (0 сек.)"},
                 {6, "06 сек. (6 сек.)"}};
    for (const auto& c : cases)
        EXPECT_EQ(SessionDurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(ConclusionTexts, BodyMassIndexWithTheDisplaySeparator)
{
    // The separator is a global. It is put back to '.' at the end, so later tests format with a
    // point.
    DecimalSeparator = u',';
    const struct {
        const char* height;
        const char* weight;
        const char* text;
    } cases[] = {{"170", "65", "22,5 (Норма)"},
                 {"0", "65", ""},
                 {"abc", "65", ""},
                 {"-170", "65", ""},
                 {"170", "", ""},
                 {"170", "47", "16,3 (Выраженный дефицит массы)"},
                 {"100", "40", "40,0 (Ожирение третьей степени (морбидное))"},
                 {"100", "25", "25,0 (Избыточная масса тела (предожирение))"}};
    for (const auto& c : cases)
        EXPECT_EQ(BodyMassIndexText(c.height, c.weight), QString::fromUtf8(c.text))
            << c.height << " " << c.weight;
    DecimalSeparator = u'.';
    EXPECT_EQ(BodyMassIndexText("170", "65"), QString::fromUtf8("22.5 (Норма)"));
}

TEST(ConclusionTexts, AssessmentsAtTheirClassEdges)
{
    struct Case {
        TAssessment kind;
        double value;
        const char* key; // the default text's start, "" for empty
    };
    // Builds a record in which only the field the given assessment reads is set, and the rest keep
    // their defaults. Balance is steered here through HF alone. HR is truncated to int, so 49
    // stays 49.
    const auto set = [](TAssessment k, double v) {
        TRRIndices i;
        switch (k) {
        case TAssessment::HR: i.HR = int(v); break;
        case TAssessment::Adapt: i.TP = float(v); break;
        case TAssessment::RegHF: i.HF = float(v); break;
        case TAssessment::RegLF: i.LF = float(v); break;
        case TAssessment::RegVLF: i.VLF = float(v); break;
        case TAssessment::IC: i.IC = float(v); break;
        case TAssessment::IN: i.IN = float(v); break;
        case TAssessment::Balance: i.HF = float(v); break;
        }
        return i;
    };
    // Each group pairs values on both sides of a class edge. For HR, 49 and 50 fall into different
    // classes. For RegHF, 299.9 and 300 differ. For IC, 1 and 1.01 differ. A value of exactly 0
    // gives no text, while negative values are still classed, as with HR at -5 or Adapt at -1.
    const Case cases[] = {
        {TAssessment::HR, 0, ""},
        {TAssessment::HR, -5, "значительное урежение"},
        {TAssessment::HR, 49, "значительное урежение"},
        {TAssessment::HR, 50, "умеренное урежение"},
        {TAssessment::HR, 60, "частота сердечного ритма"},
        {TAssessment::HR, 80, "умеренное учащение"},
        {TAssessment::HR, 90, "значительное учащение"},
        {TAssessment::Adapt, 0, ""},
        {TAssessment::Adapt, -1, "истощены"},
        {TAssessment::Adapt, 300, "значительно снижены"},
        {TAssessment::Adapt, 700, "снижены"},
        {TAssessment::Adapt, 1500, "в пределах"},
        {TAssessment::Adapt, 3000, "повышены"},
        {TAssessment::Adapt, 3500, "повышены"},
        {TAssessment::Adapt, 4500, "значительно повышены"},
        {TAssessment::Adapt, 6000, "избыточны"},
        {TAssessment::RegHF, 0, ""},
        {TAssessment::RegHF, 299.9, "низким уровнем восстановительного"},
        {TAssessment::RegHF, 300, "умеренным уровнем восстановительного"},
        {TAssessment::RegHF, 700, "высоким уровнем восстановительного"},
        {TAssessment::RegLF, -3, "низким уровнем мобилизирующего"},
        {TAssessment::RegLF, 700, "высоким уровнем мобилизирующего"},
        {TAssessment::RegVLF, 300, "умеренным уровнем гормональной"},
        {TAssessment::Balance, 1, "преобладанием процесса восстановления"},
        {TAssessment::Balance, 0, "преобладанием процесса истощения"},
        {TAssessment::IC, 1, "процесс регуляции физиологических функций характеризуется преобладанием центральных"},
        {TAssessment::IC, 1.01, "процесс регуляции физиологических функций характеризуется преобладанием автономных"},
        {TAssessment::IN, 0, ""},
        {TAssessment::IN, -1, "состояние выраженного дисстреса с преобладанием"},
        {TAssessment::IN, 30, "состояние компенсированного"},
        {TAssessment::IN, 60, "состояние эустресса"},
        {TAssessment::IN, 120, "состояние напряжения"},
        {TAssessment::IN, 200, "состояние выраженного дисстреса с возможностью"},
    };
    for (const Case& c : cases) {
        const QString text = AssessmentText(c.kind, set(c.kind, c.value));
        // An empty key string means the assessment must give no text at all. Any other key only
        // has to begin the text.
        if (*c.key == 0)
            EXPECT_TRUE(text.isEmpty()) << int(c.kind) << " " << c.value;
        else
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.key)))
                << int(c.kind) << " " << c.value << ": " << text.toStdString();
    }
}

TEST(ConclusionTexts, NoAssessmentWithoutAnAnalysis)
{
    // A default-built record is paired with the flag saying no analysis exists. Every kind must
    // then stay silent.
    const TRRIndices zero;
    for (TAssessment k : {TAssessment::HR, TAssessment::Adapt, TAssessment::RegHF, TAssessment::RegLF,
                          TAssessment::RegVLF, TAssessment::Balance, TAssessment::IC, TAssessment::IN})
        EXPECT_TRUE(AssessmentText(k, zero, false).isEmpty()) << int(k);
    // The zeroed record alone would still judge balance and centralisation.
    EXPECT_FALSE(AssessmentText(TAssessment::Balance, zero, true).isEmpty());
}

TEST(ConclusionTexts, NumberFormats)
{
    // Mo is given in milliseconds and shown in seconds with three decimals: 825 becomes 0.825.
    // RRNN keeps one decimal, and the count gains ".0". VR comes from MxDMn. SDNN, left unset,
    // prints as a bare 0. The expected texts assume the '.' separator restored by the earlier
    // test.
    TConclusionData d;
    d.IndicesValid = true;
    d.Indices.Mo = 825;
    d.Indices.RRMin = 0.9f;
    d.Indices.RRNN = 812.4f;
    d.Indices.Count = 256;
    d.Indices.MxDMn = 0;
    QMap<QString, QString> values;
    for (const PlaceholderValue& v : ConclusionPlaceholders(d))
        values[v.placeholder] = v.text;
    EXPECT_EQ(values["$Mo$"], "0.825");
    EXPECT_EQ(values["$RR_MIN$"], "0.900");
    EXPECT_EQ(values["$RRNN$"], "812.4");
    EXPECT_EQ(values["$RR_COUNT$"], "256.0");
    EXPECT_EQ(values["$VR$"], "0.000");
    EXPECT_EQ(values["$SDNN$"], "0");
    EXPECT_EQ(SecondsText(-0.5f), "-0.500");
}

TEST(ConclusionTexts, TemplateByKindOfSessionInAnyLetterCase)
{
    // Empty template files are created just by opening them for writing. Only their names matter
    // to the lookup.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lang = dir.path() + "/";
    QFile(lang + "conclusion.RUSSIAN.RTF").open(QIODevice::WriteOnly);
    QFile(lang + "Conclusion1.Russian.rtf").open(QIODevice::WriteOnly);
    // The lookup ignores letter case in both the name and the extension. A session path ending in
    // "2_" selects the Conclusion1 template. An unknown language gives an empty path, and so does
    // an empty language folder.
    EXPECT_EQ(ConclusionTemplate("/db/p/s/", lang, "Russian"), lang + "conclusion.RUSSIAN.RTF");
    EXPECT_EQ(ConclusionTemplate("/db/p/s/2_", lang, "Russian"), lang + "Conclusion1.Russian.rtf");
    EXPECT_EQ(ConclusionTemplate("/db/p/s/", lang, "English"), "");
    EXPECT_EQ(ConclusionTemplate("/db/p/s/", "", "Russian"), "");
}

// Every shipped template, filled for the nine-beat fixture: no placeholder left,
// both pictures in.
TEST(ConclusionTexts, ShippedTemplatesFillCompletely)
{
    TConclusionData d;
    // The age, height and weight give a body mass index, so every body-mass placeholder of the
    // templates gets a value.
    d.Card = {"Анна", "Иванова", "30", "170", "65", "W"};
    d.DurationSeconds = 185;
    d.Indices = Indices(pulvex::testing::NineBeats());
    d.IndicesValid = true;
    d.RRPicture = Picture();
    d.SpectrumPicture = Picture();
    // Matches any placeholder still left in the text: dollar signs around letters, underscores or
    // percent signs.
    const QRegularExpression left(QStringLiteral("\\$[A-Za-z_%]+\\$"));
    for (const char* name : {"Conclusion.Russian.rtf", "Conclusion.English.rtf",
                             "Conclusion1.Russian.rtf", "Conclusion1.English.rtf"}) {
        QTextDocument doc;
        QString error;
        // ASSERT stops at the first template that cannot be filled, and the error names it.
        ASSERT_TRUE(FillConclusionDocument(&doc, kDocuments + name, d, &error))
            << name << ": " << error.toStdString();
        const QString text = doc.toPlainText();
        EXPECT_FALSE(left.match(text).hasMatch()) << name << ": " << left.match(text).captured().toStdString();
        // Exactly two pictures are expected, the RR chart and the spectrum. This shows each chart
        // placeholder was replaced by one picture.
        EXPECT_EQ(ImageCount(doc), 2) << name;
        EXPECT_TRUE(text.contains("Анна")) << name;
        // "(185 " comes from the session-duration text, so the duration placeholder was filled.
        EXPECT_TRUE(text.contains("(185 ")) << name;
    }
}

TEST(ConclusionTexts, PlaceholdersInOddLetterCaseAndValuesThatLookLikeOnes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.rtf");
    QTextDocument source;
    // The placeholders are written in lower and mixed case, and the template is saved as real RTF
    // through the project's writer.
    source.setPlainText("$name$ / $Age$ / $conclusion_in$ / $chart_rr$");
    ASSERT_TRUE(SaveRtfFile(file, source));
    TConclusionData d;
    // The nickname is itself a placeholder-like text. The expected output keeps it literal, so
    // substituted values are not scanned again.
    d.Card.NickName = "$AGE$";
    d.Card.Age = "41";
    // IN of 250 lies in the top class, at or above 200. That makes $conclusion_in$ read as severe
    // distress with possibility.
    d.Indices.IN = 250;
    d.IndicesValid = true;
    d.RRPicture = Picture();
    QTextDocument doc;
    ASSERT_TRUE(FillConclusionDocument(&doc, file, d));
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith("$AGE$ / 41 / состояние выраженного дисстреса с возможностью"))
        << text.toStdString();
    // Only the RR picture is set, so the single chart placeholder yields one image.
    EXPECT_EQ(ImageCount(doc), 1);
}

TEST(ConclusionTexts, AnAnalysisThatStoppedLeavesTheFindingsEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.rtf");
    QTextDocument source;
    source.setPlainText("[$CONCLUSION_BALANCE$][$CONCLUSION_IC$][$CONCLUSION_HR$][$RR_COUNT$]");
    ASSERT_TRUE(SaveRtfFile(file, source));
    TConclusionData d;
    // With IndicesValid false, every finding is empty, even balance and centralisation. Plain
    // numbers still print from the zeroed record, as the 0 for RR_COUNT shows.
    d.Indices = TRRIndices{}; // as the view hands it after the analysis stopped
    d.IndicesValid = false;
    QTextDocument doc;
    ASSERT_TRUE(FillConclusionDocument(&doc, file, d));
    EXPECT_EQ(doc.toPlainText(), "[][][][0]");
}

TEST(ConclusionTexts, ATemplateThatIsNoRtfFails)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.rtf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds plain text without an RTF header, so filling must fail and report why.
    f.write("plain $NAME$");
    f.close();
    QTextDocument doc;
    QString error;
    EXPECT_FALSE(FillConclusionDocument(&doc, file, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}
