#include "review/TextExports.h"

#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"
#include "shell/options/Options.h"

#include <algorithm>
#include <string>

namespace pulvex {

namespace {

// Big enough that a day-long signal takes few writes, small enough to stay flat.
constexpr size_t kChunkBytes = 1 << 20;

// A number of the general format (ASCII) with the display separator, then CR LF.
void AppendNumberLine(std::string& out, const QString& dotText)
{
    const char separator = char(DecimalSeparator.toLatin1());
    for (QChar c : dotText)
        out += c == u'.' ? separator : char(c.toLatin1());
    out += "\r\n";
}

// The same for a sample, without a QString each: a day's signal is tens of millions of them.
void AppendNumberLine(std::string& out, float value)
{
    char buf[kDotTextMax];
    char* end = DoubleToDotChars(double(value), buf);
    std::replace(buf, end, '.', char(DecimalSeparator.toLatin1()));
    out.append(buf, end);
    out += "\r\n";
}

} // namespace

std::vector<int64_t> RRExportValues(const RRList& list, bool checkRange, double lowMs,
                                    double highMs)
{
    std::vector<double> values;
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (!list[i].IsBad)
            values.push_back(double(list[i + 1].Rtime) - double(list[i].Rtime));
    std::vector<bool> dropped(values.size(), false);
    if (checkRange) {
        for (size_t j = 0; j < values.size();) {
            if (values[j] < lowMs || values[j] > highMs) {
                if (j > 0)
                    dropped[j - 1] = true;
                dropped[j] = true;
                if (j + 1 < values.size())
                    dropped[j + 1] = true;
                // The right neighbour goes without being looked at.
                j += 2;
            } else {
                ++j;
            }
        }
    }
    std::vector<int64_t> kept;
    for (size_t j = 0; j < values.size(); ++j)
        if (!dropped[j] && values[j] > 0)
            kept.push_back(RoundHalfEven(values[j]));
    return kept;
}

bool ExportRRText(const QString& fileName, const RRList& list, bool checkRange, double lowMs,
                  double highMs, QString* error)
{
    QByteArray text;
    for (int64_t v : RRExportValues(list, checkRange, lowMs, highMs))
        text += QByteArray::number(qlonglong(v)) + "\r\n";
    return WriteWholeFile(fileName, text, error, kKeepFileMode);
}

bool ExportSignalText(const QString& fileName, const TBFDMapping* signal, QString* error)
{
    if (!signal)
        return true;
    const qsizetype count = signal->Count;
    return WriteWholeFileFrom(
        fileName,
        [signal, count](const TFileSink& write, QString*) {
            if (count < 2)
                return true;
            std::string chunk;
            chunk.reserve(kChunkBytes + 64);
            chunk += "Samples per second=";
            AppendNumberLine(chunk,
                             DoubleToDotText(1 / (double(signal->Time(1)) - signal->Time(0))));
            for (qsizetype i = 0; i < count; ++i) {
                AppendNumberLine(chunk, signal->Value(i));
                if (chunk.size() >= kChunkBytes) {
                    if (!write(chunk.data(), qint64(chunk.size())))
                        return false;
                    chunk.clear();
                }
            }
            return write(chunk.data(), qint64(chunk.size()));
        },
        error, kKeepFileMode);
}

QString ExportFileName(const QString& prefix, const QString& nickName, const QString& date)
{
    return MakeValidFileName(prefix + nickName + QStringLiteral("_") + date) +
           QStringLiteral(".txt");
}

} // namespace pulvex
