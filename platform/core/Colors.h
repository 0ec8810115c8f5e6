#pragma once
// Two colour encodings that must never be mixed: window and settings colours are
// $00BBGGRR ($0000FF is red); antialiased drawings use $AARRGGBB.
#include <QColor>
#include <QString>
#include <cstdint>

namespace pulvex {

QColor ColorFromBGR(uint32_t bgr);
uint32_t ColorToBGR(const QColor& c);
QColor ColorFromARGB(uint32_t argb);
uint32_t ColorToARGB(const QColor& c);

// Settings files hold colours as "(r,g,b)"; returns def when the text is not one.
QColor ColorFromSettingsText(const QString& text, const QColor& def);
QString ColorToSettingsText(const QColor& c);

} // namespace pulvex
