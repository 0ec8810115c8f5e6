#pragma once
// "Data.xml", the summary of a session that the web upload sends beside its
// files: the spectrum line, the histogram, the four integral indexes as their
// bars show them and the participant's personal data.
#include <QByteArray>
#include <QPointF>
#include <QString>

#include <vector>

namespace pulvex {

struct TSyncDataXml {
    std::vector<QPointF> Spectrum;  // (frequency, power) per point of the line
    std::vector<QPointF> Histogram; // (X, share) per bar
    float Health = 0;               // "Индекс жизненных сил"
    float Adaptation = 0;           // "Цена адаптации"
    float Aging = 0;  // "Скорость биологического старения"
    float Stress = 0; // "Уровень напряжения"
    QString NickName; // the card's fields as shown
    QString Age;
    QString Sex; // "M", "W" or empty
};

// The document as UTF-8 bytes; numbers with "." whatever the display uses.
QByteArray MakeSyncDataXml(const TSyncDataXml& data);
// Writes it as one whole file; throws EFileError when that fails.
void SaveSyncDataXml(const QString& fileName, const TSyncDataXml& data);

} // namespace pulvex
