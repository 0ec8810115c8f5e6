#pragma once
// The statistics conclusion without widgets: the participant's card texts, the
// verbal assessments chosen by thresholds, the number formats, the template's
// name and the placeholder table. The conclusion display, the exports and the
// reports fill their documents from here.
#include "acquisition/analysis/RRData.h"
#include "platform/richtext/RtfPlaceholders.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace pulvex {

class TDB;

// The card as the main window shows it, unsaved edits included.
struct TCardTexts {
    QString NickName; // ENickName
    QString Surname;  // ESurname
    QString Age;      // EAge
    QString Height;   // EAntro1, cm
    QString Weight;   // EAntro5, kg
    QString Sex;      // "M", "W" or empty
};

// Set by the program's wiring to read the main window's card; unset gives an
// empty card, so the views never reach into the main window.
using TCardTextsSource = std::function<TCardTexts()>;
void SetCardTextsSource(TCardTextsSource source);
TCardTexts CurrentCardTexts();

// "Date" of the seance record of a session (its seance folder); empty when the
// record is not found.
QString SeanceDateText(TDB* db, const QString& sessionID);

// Body-mass index with its category, "22,5 (Норма)" with the display
// separator; empty for a height that is no positive whole number or a weight
// that is no whole number.
QString BodyMassIndexText(const QString& height, const QString& weight);
// "3 мин. 05 сек. (185 сек.)".
QString SessionDurationText(int seconds);
// FloatToShortText, but 0 and below written with three decimals too.
QString SecondsText(float seconds);

enum class TAssessment { HR, Adapt, RegHF, RegLF, RegVLF, Balance, IC, IN };
// The verbal assessment of the analysis; empty for a value of exactly 0 (where
// the scale has no zero class) and for an analysis without data.
QString AssessmentText(TAssessment kind, const TRRIndices& ind, bool valid = true);

// The template of a session in the language folder: "Conclusion." or, for a
// training sub-session, "Conclusion1." + language + ".rtf", found in any letter
// case. Empty when there is none.
QString ConclusionTemplate(const QString& sessionID, const QString& langDir,
                           const QString& languageName);
QString ConclusionTemplate(const QString& sessionID); // LangDir, LanguageName
// The same lookup for any template stem ("ConclusionAll").
QString FindLanguageTemplate(const QString& stem, const QString& langDir,
                             const QString& languageName);

// Everything a conclusion needs, gathered by the caller.
struct TConclusionData {
    TCardTexts Card;
    int DurationSeconds = 0;
    TRRIndices Indices;
    bool IndicesValid = false;
    QImage RRPicture;
    QImage SpectrumPicture;
};

// The placeholders in their replacement order with their values. Without a
// valid analysis the assessments are empty.
QList<PlaceholderValue> ConclusionPlaceholders(const TConclusionData& data);

// Loads the template into doc and fills it; false with *error when the
// template cannot be read (doc then holds what could be read).
bool FillConclusionDocument(QTextDocument* doc, const QString& templateFile,
                            const TConclusionData& data, QString* error = nullptr);

} // namespace pulvex
