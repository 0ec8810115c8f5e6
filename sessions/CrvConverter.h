#pragma once
// Converts an ECG exported as CRV text (2000 samples per second, one whole number
// per line) into a seance folder's "ECG.bfd" and "RR.bfd", finding the beats on
// the way. Both files are written under temporary names and put in place only
// when the whole input converted: a cancel or a bad input leaves the folder as it
// was. The input is streamed; memory does not grow with its length.
#include <QString>

#include <functional>

namespace pulvex {

inline constexpr char CrvSignature[] = ";NeuroSoft CRV ASCII export file. Version 2.1";
inline constexpr int CrvFrequency = 2000;
// One CRV unit in µV.
inline constexpr double CrvValueScale = 2.8810788603143;

enum class TCrvResult {
    Done,
    Cancelled,
    Empty,          // the input has no line
    WrongSignature, // its first line is not CrvSignature
    BadLine,        // a data line that is not a whole number: BadLineNo
    ReadFailed,     // the input could not be read
    WriteFailed,    // an output file could not be made, written or put in place: File
};

struct TCrvConversion {
    TCrvResult Result = TCrvResult::Done;
    qint64 BadLineNo = 0; // 1-based
    QString File;         // the input or output file that failed
    qint64 Samples = 0;   // records of "ECG.bfd"
    qint64 Beats = 0;     // records of "RR.bfd"
};

// Asked before the conversion begins and then about every 25 ms with the bytes
// read so far; true stops the conversion.
using TCrvCancelCheck = std::function<bool(qint64 bytesRead, qint64 totalBytes)>;

// outDir ends with a '/'.
TCrvConversion ConvertCrvFile(const QString& crvFile, const QString& outDir,
                              const TCrvCancelCheck& checkCancel = {});

} // namespace pulvex
