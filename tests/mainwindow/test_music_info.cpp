/*
 * Checks that AnswerMusicInfo reads its answers from a TMusicInfoSource card, matching keys
 * regardless of ASCII letter case. An unknown key or an empty key gets an empty answer.
 */
#include "mainwindow/MusicInfo.h"

#include <gtest/gtest.h>

using namespace pulvex;

TEST(MusicInfo, AnswersByKey)
{
    const TMusicInfoSource card{" Smith ", "Ann/B", "42", "14-05-2013 10:22:33"};
    // Observation.FileName is the nickname, an underscore and the date-time, with each '/' and ':'
    // turned into '_'.
    const struct { const char* key; const char* answer; } cases[] = {
        {"Patient.Surname", " Smith "}, // as shown, nothing trimmed
        {"patient.surname", " Smith "},
        {"PATIENT.NICKNAME", "Ann/B"},
        {"Patient.Age", "42"},
        {"Observation.DateTime", "14-05-2013 10:22:33"},
        {"Observation.FileName", "Ann_B_14-05-2013 10_22_33"},
        {"Patient.Name", ""},
        {"", ""},
    };
    // Streaming the key names which case failed.
    for (auto c : cases)
        EXPECT_EQ(AnswerMusicInfo(QString::fromUtf8(c.key), card), QString::fromUtf8(c.answer)) << c.key;
    // Only ASCII letters fold: a Cyrillic look-alike is another key.
    EXPECT_EQ(AnswerMusicInfo(QStringLiteral("Patient.Аge"), card), QString());
}
