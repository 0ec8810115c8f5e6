#pragma once
// The results view's text exports: the kept RR intervals and the session's
// signal as plain text files (Windows-1251, CR LF lines), and the names the
// save dialog offers for them.
#include "acquisition/analysis/RRData.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pulvex {

struct TBFDMapping;

// The lines of the RR export: the interval of every beat but the last whose
// interval is not excluded, in ms. With checkRange, a value outside low..high
// (ms) drops itself and both neighbours, and the check goes on after the right
// neighbour. What is left above 0 is rounded to whole ms, ties to even.
std::vector<int64_t> RRExportValues(const RRList& list, bool checkRange, double lowMs,
                                    double highMs);

// Writes the RR export to fileName (the check as in the options). False with
// the reason in *error; the old file is then as it was.
bool ExportRRText(const QString& fileName, const RRList& list, bool checkRange, double lowMs,
                  double highMs, QString* error = nullptr);

// Writes "Samples per second=" with the rate of the first two records, then the
// value of every record as stored, in the program's general number format with
// the display separator. Fewer than two records give an empty file. The lines
// are made while the file is written, so a day-long signal is never held as text.
// No mapping: nothing is written and the result is true.
bool ExportSignalText(const QString& fileName, const TBFDMapping* signal, QString* error = nullptr);

// The save dialog's default: prefix + nickname + "_" + the seance's date, made a
// valid file name, + ".txt".
QString ExportFileName(const QString& prefix, const QString& nickName, const QString& date);

} // namespace pulvex
