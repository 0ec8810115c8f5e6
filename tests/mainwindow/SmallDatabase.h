/*
 * Fills a database folder with three participants and their seances, and lays out the language
 * tables with a language.ini naming the language. Participant n (0, 1, 2) gets 2 + n seances, so 9
 * in all. They are spread over different hours, days and months.
 */
#pragma once
// A program folder with three participants and a few seances, and the shipped
// language tables in the language asked for.
#include "shell/Database.h"
#include "shell/SeanceData.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace pulvex::fixtures {

struct TSmallPatient {
    const char* name;
    const char* surname;
    const char* age;
    const char* gender;
    const char* height;
    const char* weight;
};

inline void MakeSmallDatabase(const QString& dbDir)
{
    // Height and weight go into the Antro1 and Antro5 fields.
    const TSmallPatient patients[] = {
        {"Орлова М.", "Орлова Мария Сергеевна", "34", "W", "168", "61"},
        {"Белов И.", "Белов Игорь Петрович", "47", "M", "181", "86"},
        {"Кузнецова Е.", "Кузнецова Елена Андреевна", "29", "W", "172", "58"}};
    QDir().mkpath(dbDir);
    TDB db;
    db.Open(dbDir);
    int n = 0;
    for (const auto& p : patients) {
        db.Patient->Add(QString::fromUtf8(p.name));
        db.Patient->SetValue("Surname", QString::fromUtf8(p.surname));
        db.Patient->SetValue("Age", p.age);
        db.Patient->SetValue("Gender", p.gender);
        db.Patient->SetValue("Antro1", p.height);
        db.Patient->SetValue("Antro5", p.weight);
        // The last digit of the phone number is n, e.g. "+7 495 123-45-61" for the second
        // participant.
        db.Patient->SetValue("Phone", "+7 495 123-45-6" + QString::number(n));
        db.Patient->SetValue("Occupation", QString::fromUtf8(n == 1 ? "инженер" : "преподаватель"));
        db.Patient->Update();
        // Taken after Update, which stores the record the seances hang under.
        const QString id = db.Patient->ID();
        for (int s = 0; s < 2 + n; ++s) {
            TSeanceData seance;
            // Day 10 + s, month 3 + n, hour 10 + s; for n = 1 and s = 2 the date is "12-04-2024
            // 12:15:00".
            seance.Date = QString("%1-0%2-2024 1%3:15:00").arg(10 + s).arg(3 + n).arg(s);
            // Only the first seance of the third participant gets status "0".
            seance.Status = s == 0 && n == 2 ? "0" : "1";
            // Cycles 0, 1, 2; the fourth seance of the third participant (s = 3) is type 0 again.
            seance.DataType = s % 3;
            CreateSeanceRecord(id, seance, db.Seance.get());
        }
        ++n;
    }
}

// Copies the shipped workbooks into appDir + "Language/" with the language chosen.
inline bool LayOutLanguage(const QString& appDir, const QString& language)
{
    const QDir shipped(QStringLiteral(PULVEX_APP_DIR "/Language"));
    QDir(appDir).mkpath(QStringLiteral("Language"));
    bool any = false;
    for (const QString& f : shipped.entryList({"*.xls"}, QDir::Files)) {
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(appDir + "/Language/" + f);
        // True as soon as one workbook copies.
        any |= QFile::copy(shipped.filePath(f), appDir + "/Language/" + f);
    }
    QFile ini(appDir + "/Language/language.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The language name is written as Latin-1 with a CRLF line end.
    ini.write("Language=" + language.toLatin1() + "\r\n");
    return any;
}

} // namespace pulvex::fixtures
