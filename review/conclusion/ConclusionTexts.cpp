/*
 * Builds the values that fill the conclusion template. These are the card texts from a source that
 * can be swapped, the body mass index with its category, the session length, numbers in short
 * form, and verbal assessments of the RR indices chosen by thresholds from the language tables. It
 * also finds the language folder's RTF template for a session: "Conclusion1" for sub-sessions,
 * "Conclusion" otherwise. FillConclusionDocument loads such a template and fills it. The card
 * source is one function-local static that SetCardTextsSource replaces and CurrentCardTexts calls,
 * so the source must be set before the card is read.
 */
#include "review/conclusion/ConclusionTexts.h"

#include "platform/core/RtlText.h"
#include "platform/richtext/RichTextFile.h"
#include "review/SessionIDs.h"
#include "review/SessionRecords.h"
#include "review/analysis/DisplayNumbers.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <cmath>

namespace pulvex {

namespace {

TCardTextsSource& CardSource()
{
    // A function-local static is built on first use and is the single source shared by
    // SetCardTextsSource and CurrentCardTexts.
    static TCardTextsSource source;
    return source;
}

QString Lang(const char* key, const char* def)
{
    // Passes the key with the UTF-8 default text to the language tables.
    return GetLangText(QLatin1String(key), QString::fromUtf8(def));
}

// A whole number as the card's edits hold it; nullopt-like false for anything else.
bool CardInteger(const QString& text, int& value)
{
    bool ok = false;
    // Surrounding spaces are allowed; toInt reports failure for empty text, fractions and words.
    value = text.trimmed().toInt(&ok);
    return ok;
}

struct Threshold {
    double below;
    const char* key;
    const char* def;
};

// The first class whose bound lies above v; the last row has no bound.
QString Classify(double v, std::initializer_list<Threshold> rows)
{
    // A value of exactly zero gets no class. A value below no bound, such as NaN, for which every
    // comparison is false, also falls through to empty text.
    if (v == 0)
        return QString();
    // The first matching row wins, so rows must rise. Heart rate 75 is not below 50 or 60 but is
    // below 80, so it takes "svf.concl.pulse3".
    for (const Threshold& t : rows)
        if (v < t.below)
            return Lang(t.key, t.def);
    return QString();
}

// The last row's bound, so every finite non-zero value finds a row.
constexpr double kTop = HUGE_VAL;

} // namespace

void SetCardTextsSource(TCardTextsSource source)
{
    // An empty function makes CurrentCardTexts return default-built texts.
    CardSource() = std::move(source);
}

TCardTexts CurrentCardTexts()
{
    return CardSource() ? CardSource()() : TCardTexts{};
}

QString SeanceDateText(TDB* db, const QString& sessionID)
{
    // The date is read from db->Seance only after FindSeanceRecord succeeded for the session's
    // folder; otherwise the text is empty.
    if (!FindSeanceRecord(db, SessionFolderOf(sessionID)))
        return QString();
    return db->Seance->GetValue(QStringLiteral("Date"));
}

QString BodyMassIndexText(const QString& height, const QString& weight)
{
    int h = 0, w = 0;
    // Height must be a positive whole number, which keeps the division below from dividing by
    // zero; weight only has to be a whole number.
    if (!CardInteger(height, h) || h <= 0 || !CardInteger(weight, w))
        return QString();
    // Weight over height in metres squared, with height in centimetres: 70 and 175 give 700000 /
    // 30625 ≈ 22.86, shown as "22.9" with category "svf.concl.imt3".
    const double bmi = double(w) * 10000.0 / (double(h) * double(h));
    QString category;
    if (bmi < 16.5)
        category = Lang("svf.concl.imt1", "Выраженный дефицит массы");
    else if (bmi < 18.5)
        category = Lang("svf.concl.imt2", "Недостаточная (дефицит) масса тела");
    else if (bmi < 25)
        category = Lang("svf.concl.imt3", "Норма");
    else if (bmi < 30)
        category = Lang("svf.concl.imt4", "Избыточная масса тела (предожирение)");
    else if (bmi < 35)
        category = Lang("svf.concl.imt5", "Ожирение первой степени");
    else if (bmi < 40)
        category = Lang("svf.concl.imt6", "Ожирение второй степени");
    else
        category = Lang("svf.concl.imt7", "Ожирение третьей степени (морбидное)");
    // "%3.1f": at least three characters, padded on the left.
    return QStringLiteral("%1 (%2)").arg(DisplayFixed(bmi, 1), 3).arg(category);
}

QString SessionDurationText(int seconds)
{
    const QString sec = Lang("svf.concl.sd.sec", "сек.");
    const QString min = Lang("svf.concl.sd.min", "мин.");
    QString s;
    // 125 seconds with the default units gives "2 мин. 05 сек. (125 сек.)". Whole minutes leave
    // the seconds part out, and under a minute the minutes part is left out.
    if (seconds % 60 != 0)
        s = QStringLiteral("%1 ").arg(seconds % 60, 2, 10, QLatin1Char('0')) + sec;
    if (seconds / 60 != 0)
        s = QString::number(seconds / 60) + u' ' + min + u' ' + s;
    return s + QStringLiteral(" (") + QString::number(seconds) + u' ' + sec + u')';
}

QString SecondsText(float seconds)
{
    // Zero, negatives and tiny values get three fixed decimals instead of the short form.
    if (double(seconds) < 0.000001)
        return FormatFixed(double(seconds), 3);
    return FloatToShortText(seconds);
}

QString AssessmentText(TAssessment kind, const TRRIndices& ind, bool valid)
{
    // Invalid indices give empty text for every kind of assessment.
    if (!valid)
        return QString();
    switch (kind) {
    case TAssessment::HR:
        return Classify(ind.HR,
                        {{50, "svf.concl.pulse1",
                          "значительное урежение сердечного ритма (выраженная брадикардия)"},
                         {60, "svf.concl.pulse2",
                          "умеренное урежение сердечного ритма (умеренная брадикардия)"},
                         {80, "svf.concl.pulse3",
                          "частота сердечного ритма в пределах условной нормы (нормакардия)"},
                         {90, "svf.concl.pulse4",
                          "умеренное учащение сердечного ритма (умеренная тахикардия)"},
                         {kTop, "svf.concl.pulse5",
                          "значительное учащение сердечного ритма (выраженная тахикардия)"}});
    case TAssessment::Adapt:
        return Classify(
            ind.TP,
            {{300, "svf.concl.tp1",
              "истощены (выраженное астеноневротическое состояние, требуется неотложное "
              "восстановление \"жизненных сил\", выбор оптимально режима труда и отдыха, "
              "компенсация течения основного заболевания)"},
             {700, "svf.concl.tp2",
              "значительно снижены (астения, состояние сопровождается снижением творческого "
              "потенциала личности и трудоспособности; время и ресурсы, необходимые для "
              "восстановления при заболеваниях, значительно увеличиваются, характерны "
              "гипоэргические варианты реагирования)"},
             {1500, "svf.concl.tp3", "снижены (тенденция к астении и снижению трудоспособности)"},
             {3000, "svf.concl.tp4",
              "в пределах условной нормы (оптимальный режим функционирования)"},
             {4000, "svf.concl.tp5",
              "повышены (хороший уровень тренированности, формирование резервов адаптации)"},
             {6000, "svf.concl.tp6",
              "значительно повышены (состояние избыточного реагирования - гиперэргии, "
              "требующие восстановления баланса расхода энергии)"},
             {kTop, "svf.concl.tp7",
              "избыточны (значительный дисбаланс расхода жизненных сил, состояния вегетативной "
              "дисфункции)"}});
    case TAssessment::RegHF:
        return Classify(ind.HF,
                        {{300, "svf.concl.hf1", "низким уровнем восстановительного потенциала"},
                         {700, "svf.concl.hf2", "умеренным уровнем восстановительного потенциала"},
                         {kTop, "svf.concl.hf3", "высоким уровнем восстановительного потенциала"}});
    case TAssessment::RegLF:
        return Classify(ind.LF,
                        {{300, "svf.concl.lf1", "низким уровнем мобилизирующего потенциала"},
                         {700, "svf.concl.lf2", "умеренным уровнем мобилизирующего потенциала"},
                         {kTop, "svf.concl.lf3", "высоким уровнем мобилизирующего потенциала"}});
    case TAssessment::RegVLF:
        return Classify(
            ind.VLF,
            {{300, "svf.concl.vlf1", "низким уровнем гормональной модуляции регуляторных механизмов"},
             {700, "svf.concl.vlf2",
              "умеренным уровнем гормональной модуляции регуляторных механизмов"},
             {kTop, "svf.concl.vlf3",
              "высоким уровнем гормональной модуляции регуляторных механизмов"}});
    case TAssessment::Balance:
        // Equal HF and LF count as "svf.concl.hf_lf2"; unlike Classify, zero values still get a
        // text here.
        return ind.HF > ind.LF
                   ? Lang("svf.concl.hf_lf1",
                          "преобладанием процесса восстановления энергетического потенциала")
                   : Lang("svf.concl.hf_lf2",
                          "преобладанием процесса истощения энергетического потенциала");
    case TAssessment::IC:
        // IC of exactly 1 takes "svf.concl.ic2".
        return ind.IC > 1
                   ? Lang("svf.concl.ic1",
                          "процесс регуляции физиологических функций характеризуется "
                          "преобладанием автономных (сегментарных) влияний в управлении, отражая "
                          "оптимальное функционирование системы")
                   : Lang("svf.concl.ic2",
                          "процесс регуляции физиологических функций характеризуется "
                          "преобладанием центральных влияний в управлении, отражая напряжение "
                          "функционирования системы и тенденции к дублированию контроля над "
                          "процессами");
    case TAssessment::IN:
        return Classify(
            ind.IN,
            {{30, "svf.concl.in1",
              "состояние выраженного дисстреса с преобладанием активности стресс-лимитирующих "
              "систем"},
             {60, "svf.concl.in2",
              "состояние компенсированного дисстреса с тенденцией к преобладанию активности "
              "стресс-лимитирующих систем"},
             {120, "svf.concl.in3",
              "состояние эустресса (оптимум приспособления с позиции физиологической регуляции)"},
             {200, "svf.concl.in4",
              "состояние напряжения механизмов адаптации, с тенденцией к повышению активности "
              "стресс-реализующих систем"},
             {kTop, "svf.concl.in5",
              "состояние выраженного дисстреса с возможностью повреждающего действия на системы "
              "и органы избыточной активности"}});
    }
    // Reached only for a kind outside the enum's listed values.
    return QString();
}

QString FindLanguageTemplate(const QString& stem, const QString& langDir,
                             const QString& languageName)
{
    // Without a folder or a language name there is no template.
    if (langDir.isEmpty() || languageName.isEmpty())
        return QString();
    const QString wanted = stem + u'.' + languageName + QStringLiteral(".rtf");
    const QString exact = QDir(langDir).filePath(wanted);
    // The exact name is tried first. Only on a miss is the folder listed, sorted by name, and the
    // first file whose name matches without regard to case is taken, so a differently cased file
    // is still found where names are case-sensitive.
    if (QFileInfo(exact).isFile())
        return exact;
    const QFileInfoList files =
        QDir(langDir).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& f : files)
        if (f.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return f.filePath();
    return QString();
}

QString ConclusionTemplate(const QString& sessionID, const QString& langDir,
                           const QString& languageName)
{
    // Sub-sessions use "Conclusion1"; every other ID uses "Conclusion".
    return FindLanguageTemplate(IsSubSessionID(sessionID) ? QStringLiteral("Conclusion1")
                                                          : QStringLiteral("Conclusion"),
                                langDir, languageName);
}

QString ConclusionTemplate(const QString& sessionID)
{
    // Uses the program's current language folder and language name.
    return ConclusionTemplate(sessionID, LangDir, LanguageName);
}

QList<PlaceholderValue> ConclusionPlaceholders(const TConclusionData& d)
{
    const TRRIndices& i = d.Indices;
    // Counts and heart rate are turned into float so that every number goes through the same short
    // form.
    const auto num = [](float v) { return FloatToShortText(v); };
    const auto text = [](const char* p, const QString& v) {
        // A text value leaves the image empty, and an image value leaves the text empty.
        return PlaceholderValue{QLatin1String(p), v, {}};
    };
    const auto image = [](const char* p, const QImage& v) {
        return PlaceholderValue{QLatin1String(p), {}, v};
    };
    // Captures the indices and data by reference; it is called only while the list is being built.
    const auto assess = [&](TAssessment k) { return AssessmentText(k, i, d.IndicesValid); };
    // Mo and MxDMn are divided by 1000 before SecondsText, so "$Mo$" and "$VR$" show seconds;
    // "$VR$" is the same MxDMn that "$MxDMn$" shows unscaled.
    return {
        text("$NAME$", d.Card.NickName),
        text("$AGE$", d.Card.Age),
        text("$HEIGHT$", d.Card.Height),
        text("$WEIGHT$", d.Card.Weight),
        text("$IMT$", BodyMassIndexText(d.Card.Height, d.Card.Weight)),
        text("$SESSION_DURATION$", SessionDurationText(d.DurationSeconds)),
        text("$RR_COUNT$", num(float(i.Count))),
        text("$MEAN_PULSE$", num(float(i.HR))),
        text("$RRNN$", num(i.RRNN)),
        image("$CHART_RR$", d.RRPicture),
        image("$CHART_SPECTRUM$", d.SpectrumPicture),
        text("$RR_MIN$", num(i.RRMin)),
        text("$RR_MAX$", num(i.RRMax)),
        text("$SDNN$", num(i.SDNN)),
        text("$MxDMn$", num(i.MxDMn)),
        text("$MxRMn$", num(i.MxRMn)),
        text("$RMSSD$", num(i.RMSSD)),
        text("$CV$", num(i.CV)),
        text("$Mo$", SecondsText(i.Mo / 1000)),
        text("$AMo$", num(i.AMo)),
        text("$VR$", SecondsText(i.MxDMn / 1000)),
        text("$IVR$", num(i.IVR)),
        text("$PAPR$", num(i.PAPR)),
        text("$VPR$", num(i.VPR)),
        text("$IC$", num(i.IC)),
        text("$IN$", num(i.IN)),
        text("$TP$", num(i.TP)),
        text("$VLF$", num(i.VLF)),
        text("$LF$", num(i.LF)),
        text("$HF$", num(i.HF)),
        text("$VLF%$", num(i.VLFPercent)),
        text("$LF%$", num(i.LFPercent)),
        text("$HF%$", num(i.HFPercent)),
        text("$LFnu$", num(i.LFnu)),
        text("$HFnu$", num(i.HFnu)),
        text("$CONCLUSION_HR$", assess(TAssessment::HR)),
        text("$CONCLUSION_ADAPT$", assess(TAssessment::Adapt)),
        text("$CONCLUSION_REG_HF$", assess(TAssessment::RegHF)),
        text("$CONCLUSION_REG_LF$", assess(TAssessment::RegLF)),
        text("$CONCLUSION_REG_VLF$", assess(TAssessment::RegVLF)),
        text("$CONCLUSION_BALANCE$", assess(TAssessment::Balance)),
        text("$CONCLUSION_IC$", assess(TAssessment::IC)),
        text("$CONCLUSION_IN$", assess(TAssessment::IN)),
    };
}

bool FillConclusionDocument(QTextDocument* doc, const QString& templateFile,
                            const TConclusionData& data, QString* error)
{
    // The load result is kept and the fill runs anyway, so the returned flag and error describe
    // only the loading of the template.
    const bool loaded = LoadRtfFile(templateFile, doc, error);
    // A template that parsed only in part is still filled where it can be.
    FillPlaceholders(doc, ConclusionPlaceholders(data));
    return loaded;
}

} // namespace pulvex
