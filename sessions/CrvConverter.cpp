#include "sessions/CrvConverter.h"

#include "acquisition/dsp/PulseFinder2.h"
#include "shell/BFDFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <bit>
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
constexpr size_t WriteChunk = 1 << 16;

// The seance's two output files, written in blocks. A record is whole in the file
// or not there at all, as with the program's own .bfd writer.
class TCrvOutput {
public:
    ~TCrvOutput() { CloseOutputFiles(); }

    static TBFDHandle CreateECGDataFile(const QString& fileName)
    {
        return CreateRRDataFile(fileName);
    }
    bool OpenOutputFiles(const QString& ecgName, const QString& rrName)
    {
        m_file[0] = {CreateECGDataFile(ecgName), ecgName, {}};
        m_file[1] = {CreateECGDataFile(rrName), rrName, {}};
        for (File& f : m_file) {
            if (f.fd == INVALID_BFD_HANDLE) {
                m_failed = f.name;
                return false;
            }
            f.buf.reserve(WriteChunk);
        }
        return true;
    }
    bool WriteDataRecord(int which, float time, float value)
    {
        File& f = m_file[which];
        char rec[8];
        const auto t = std::bit_cast<uint32_t>(time);
        const auto v = std::bit_cast<uint32_t>(value);
        std::memcpy(rec, &t, 4);
        std::memcpy(rec + 4, &v, 4);
        f.buf.insert(f.buf.end(), rec, rec + 8);
        return f.buf.size() < WriteChunk || Flush(f);
    }
    // Closes both; false (FailedFile) when what was written did not all reach the disk.
    bool CloseOutputFiles()
    {
        bool ok = true;
        for (File& f : m_file) {
            if (f.fd == INVALID_BFD_HANDLE)
                continue;
            ok = Flush(f) && ok;
            if (::close(f.fd) != 0 && ok) {
                m_failed = f.name;
                ok = false;
            }
            f.fd = INVALID_BFD_HANDLE;
        }
        return ok;
    }
    void Remove()
    {
        CloseOutputFiles();
        for (File& f : m_file)
            if (!f.name.isEmpty())
                QFile::remove(f.name);
    }
    const QString& FailedFile() const { return m_failed; }

private:
    struct File {
        TBFDHandle fd = INVALID_BFD_HANDLE;
        QString name;
        std::vector<char> buf;
    };
    bool Flush(File& f)
    {
        const char* p = f.buf.data();
        size_t left = f.buf.size();
        while (left > 0) {
            const ssize_t n = ::write(f.fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (m_failed.isEmpty())
                    m_failed = f.name;
                return false;
            }
            p += n;
            left -= size_t(n);
        }
        f.buf.clear();
        return true;
    }
    File m_file[2];
    QString m_failed;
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
    const QString rrTemp = outDir + QStringLiteral(".RR.bfd.converting");
    TCrvOutput out;
    if (!out.OpenOutputFiles(ecgTemp, rrTemp)) {
        out.Remove();
        r.Result = TCrvResult::WriteFailed;
        r.File = out.FailedFile() == ecgTemp ? ecgName : rrName;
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
        const QString failed = out.FailedFile();
        out.Remove();
        if (r.Result != TCrvResult::ReadFailed) {
            r.Result = TCrvResult::WriteFailed;
            r.File = failed == ecgTemp ? ecgName : rrName;
        }
        return r;
    }

    bool busyE = false, busyR = false;
    const int lockE = LockOld(ecgName, busyE);
    const int lockR = LockOld(rrName, busyR);
    const auto unlock = [&] {
        if (lockE >= 0)
            ::close(lockE);
        if (lockR >= 0)
            ::close(lockR);
    };
    if (busyE || busyR) {
        unlock();
        out.Remove();
        r.Result = TCrvResult::WriteFailed;
        r.File = busyE ? ecgName : rrName;
        return r;
    }
    // Both new files are whole before either old one goes; renames within one
    // folder fail only when the folder itself is gone or read-only.
    const QByteArray e = QFile::encodeName(ecgName), et = QFile::encodeName(ecgTemp);
    const QByteArray rr = QFile::encodeName(rrName), rt = QFile::encodeName(rrTemp);
    const bool ok = std::rename(et.constData(), e.constData()) == 0 &&
                    std::rename(rt.constData(), rr.constData()) == 0;
    unlock();
    if (!ok) {
        out.Remove();
        r.Result = TCrvResult::WriteFailed;
        r.File = ecgName;
    }
    return r;
}

} // namespace pulvex
