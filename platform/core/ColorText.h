#pragma once
// The colour texts of the settings files the heart song ("music.ini") and the
// atlas ("moptions.ini") read: "(r, g, b)" with decimal components.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pulvex {

// The text after the first "(" holds three numbers, each made of the digits met
// (anything else skipped) and ended by ",", ")" or the end of the text; each is
// taken modulo 256 as its digits are read, so no text overflows it. A number
// without digits, or a text without "(", gives nothing. The result is a system
// colour $00BBGGRR.
std::optional<uint32_t> ParseColorText(QStringView text);

// Text of a settings file: UTF-8 when it is valid UTF-8, else Windows-1251.
QString DecodeSettingsText(const QByteArray& bytes);

// The value of the first Name=Value line whose name equals `name` without regard
// to case; empty when there is none.
QString NameValueOf(const QStringList& lines, QStringView name);

// The lines of a Name=Value settings file; none for a missing file. False with
// the reason in `error` when the file exists but cannot be read.
bool ReadSettingsLines(const QString& fileName, QStringList& lines, QString* error = nullptr);

struct TColorSetting {
    QString Key;
    uint32_t Color = 0; // the default in, the colour read out
};

// Reads the colour keys of a Name=Value file; a missing file, key or readable
// colour keeps the defaults. False with the reason in `error` when the file
// exists but cannot be read (the defaults then stay).
bool ReadColorSettings(const QString& fileName, std::vector<TColorSetting>& settings,
                       QString* error = nullptr);

} // namespace pulvex
