#include "sessions/CrvConverter.h"

#include "acquisition/dsp/PulseFinder2.h"
#include "shell/BFDFile.h"
#include "shell/RRDataFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace pulvex {

namespace {

constexpr qint64 ProgressStepMs = 25;
constexpr size_t ReadChunk = 1 << 20;

// The seance's two output files: the signal streamed into a file beside the old
// one, the few beats kept until the end and written whole with it.
class TCrvOutput {
public:
    ~TCrvOutput() { CloseOutputFiles(); }

    static TBFDHandle CreateECGDataFile(const QString& fileName)
    {
        return OpenRRDataFile(fileName);
    }
    bool OpenOutputFiles(const QString& ecgTemp)
    {
        m_ecgTemp = ecgTemp;
        m_ecg = CreateECGDataFile(ecgTemp);
        return m_ecg != INVALID_BFD_HANDLE;
    }
    // Record of the signal (0) or of the beats (1).
    bool WriteDataRecord(int which, float time, float value)
    {
        return which == 0 ? WriteBFDRecord(m_ecg, value, time)
                          : AppendRRDataRecord(m_rr, time, value);
    }
    // False when what was written did not all reach the disk.
    bool CloseOutputFiles()
    {
        if (m_ecg == INVALID_BFD_HANDLE)
            return true;
        const bool ok = CloseBFDFile(m_ecg);
        m_ecg = INVALID_BFD_HANDLE;
        return ok;
    }
    void Remove()
    {
        CloseOutputFiles();
        if (!m_ecgTemp.isEmpty())
            QFile::remove(m_ecgTemp);
    }
    const QByteArray& BeatRecords() const { return m_rr; }

private:
    TBFDHandle m_ecg = INVALID_BFD_HANDLE;
    QString m_ecgTemp;
    QByteArray m_rr;
};

// A whole decimal number, blanks around it allowed, within the 32-bit range.
bool ParseWholeNumber(const char* s, size_t n, int& out)
{
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > qint64(1) << 31)
            return false;
    }
    v = neg ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    out = int(v);
    return true;
}

bool BlankLine(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (s[i] != ' ' && s[i] != '\t')
            return false;
    return true;
}

// An old file of the folder that someone has open (written or mapped) is not
// replaced under them; the lock is held until the new file took its name.
int LockOld(const QString& name, bool& busy)
{
    busy = false;
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TCrvConversion ConvertCrvFile(const QString& crvFile, const QString& outDir,
                              const TCrvCancelCheck& checkCancel)
{
    TCrvConversion r;
    QFile in(crvFile);
    if (!in.open(QIODevice::ReadOnly)) {
        r.Result = TCrvResult::ReadFailed;
        r.File = crvFile;
        return r;
    }
    const qint64 total = in.size();
    std::vector<char> chunk(ReadChunk);
    std::string line;
    line.reserve(256);
    qint64 bytesRead = 0;
    qint64 lineNo = 0;
    bool pendingCR = false;
    bool haveLine = false;
    bool eof = false;
    size_t pos = 0, have = 0;

    // The next line without its end (CR, LF or CR LF); false at the end of the input.
    auto nextLine = [&]() -> bool {
        line.clear();
        haveLine = false;
        for (;;) {
            if (pos == have) {
                if (eof)
                    return false;
                const qint64 n = in.read(chunk.data(), qint64(chunk.size()));
                if (n < 0) {
                    r.Result = TCrvResult::ReadFailed;
                    r.File = crvFile;
                    return false;
                }
                if (n == 0) {
                    eof = true;
                    lineNo += haveLine ? 1 : 0;
                    return haveLine;
                }
                bytesRead += n;
                pos = 0;
                have = size_t(n);
            }
            const char c = chunk[pos++];
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                pendingCR = c == '\r';
                ++lineNo;
                return true;
            }
            line.push_back(c);
            haveLine = true;
        }
    };

    if (!nextLine()) {
        if (r.Result == TCrvResult::Done)
            r.Result = TCrvResult::Empty;
        return r;
    }
    if (line != CrvSignature) {
        r.Result = TCrvResult::WrongSignature;
        return r;
    }
    if (checkCancel && checkCancel(0, total)) {
        r.Result = TCrvResult::Cancelled;
        return r;
    }

    const QString ecgName = outDir + QStringLiteral("ECG.bfd");
    const QString rrName = outDir + QStringLiteral("RR.bfd");
    const QString ecgTemp = outDir + QStringLiteral(".ECG.bfd.converting");
    TCrvOutput out;
    if (!out.OpenOutputFiles(ecgTemp)) {
        out.Remove();
        r.Result = TCrvResult::WriteFailed;
        r.File = ecgName;
        return r;
    }

    TPulseFinder2 pf(CrvFrequency);
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgress = 0;
    qint64 k = 0;
    bool writeOk = true;
    while (nextLine()) {
        if (!line.empty() && line[0] != ';' && !BlankLine(line.data(), line.size())) {
            int n = 0;
            if (!ParseWholeNumber(line.data(), line.size(), n)) {
                out.Remove();
                r.Result = TCrvResult::BadLine;
                r.BadLineNo = lineNo;
                return r;
            }
            const float v = float(double(n) * CrvValueScale);
            writeOk = out.WriteDataRecord(0, float(double(k) * 0.0005), v);
            if (writeOk && pf.Put(v, float(double(k) * 0.5))) {
                writeOk = out.WriteDataRecord(1, float(double(pf.R_Time) * 0.001), pf.RR_Value);
                ++r.Beats;
            }
            if (!writeOk)
                break;
            ++k;
        }
        const qint64 now = clock.elapsed();
        if (now - lastProgress > ProgressStepMs) {
            lastProgress = now;
            if (checkCancel && checkCancel(bytesRead, total)) {
                out.Remove();
                r.Result = TCrvResult::Cancelled;
                return r;
            }
        }
    }
    r.Samples = k;
    if (r.Result == TCrvResult::ReadFailed || !writeOk || !out.CloseOutputFiles()) {
        out.Remove();
        if (r.Result != TCrvResult::ReadFailed) {
            r.Result = TCrvResult::WriteFailed;
            r.File = ecgName;
        }
        return r;
    }

    bool busyE = false, busyR = false;
    const int lockE = LockOld(ecgName, busyE);
    const int lockR = LockOld(rrName, busyR);
    const auto fail = [&](const QString& file) {
        out.Remove();
        r.Result = TCrvResult::WriteFailed;
        r.File = file;
    };
    if (busyE || busyR) {
        fail(busyE ? ecgName : rrName);
    } else if (!CreateRRDataFile(rrName, out.BeatRecords())) {
        // Written beside the old beats and renamed over them only when whole.
        fail(rrName);
    } else if (std::rename(QFile::encodeName(ecgTemp).constData(),
                           QFile::encodeName(ecgName).constData()) != 0) {
        // Only a folder gone or made read-only just now comes here.
        fail(ecgName);
    }
    if (lockE >= 0)
        ::close(lockE);
    if (lockR >= 0)
        ::close(lockR);
    return r;
}

} // namespace pulvex
