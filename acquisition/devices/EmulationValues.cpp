#include "acquisition/devices/EmulationValues.h"

#include "acquisition/devices/EmuClock.h"
#include "acquisition/devices/EmuLines.h"
#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "shell/BFDFile.h"
#include "shell/Paths.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace pulvex {

namespace {

struct TEmulationState {
    std::uint32_t StartTime = 0;
    std::int64_t Index = 0;
    std::vector<float> Lines;       // "emulation.txt", parsed once when the replay starts
    TBFDMapping* Mapping = nullptr; // "emulation.dat" when there is no "emulation.txt"
    std::FILE* WriteFile = nullptr;
};

TEmulationState State;

void LoadEmulationLines()
{
    const QByteArray data = ReadWholeFile(EmulationTextFileName());
    ForEachTextLine(data, [](QByteArrayView line) {
        State.Lines.push_back(DotTextToFloatDef(QString::fromLatin1(line), 0));
    });
}

} // namespace

QString EmulationTextFileName()
{
    return AppDir + QStringLiteral("emulation.txt");
}

QString EmulationDataFileName()
{
    return AppDir + QStringLiteral("emulation.dat");
}

QString EmulationWriteFileName()
{
    return AppDir + QStringLiteral("emulation_w.txt");
}

void StartEmulationReplay()
{
    State.StartTime = EmuTimeGetTime();
    State.Index = 0;
    StopEmulationReplay();
    if (QFile::exists(EmulationTextFileName()))
        LoadEmulationLines();
    else
        State.Mapping = OpenBFDMapping(EmulationDataFileName());
}

bool NextEmulationReplayValue(int frequency, float& value)
{
    const std::uint32_t elapsed = EmuTimeGetTime() - State.StartTime;
    if (std::int64_t(elapsed) <= RoundHalfEven(double(State.Index) * (1000.0 / frequency)))
        return false;
    value = NextEmulationValue();
    ++State.Index;
    return true;
}

float NextEmulationValue()
{
    if (State.Mapping) {
        const std::int64_t records = State.Mapping->Count;
        return records > 0 ? State.Mapping->Value(qsizetype(State.Index % records)) : 0;
    }
    const auto n = std::int64_t(State.Lines.size());
    if (n == 0)
        return 0;
    return State.Lines[size_t(State.Index % n)];
}

void StopEmulationReplay()
{
    CloseBFDMapping(State.Mapping);
    State.Mapping = nullptr;
    State.Lines.clear();
    State.Lines.shrink_to_fit();
}

void WriteEmulationValue(float value)
{
    if (!State.WriteFile) {
        const int fd = OpenFileForWriting(EmulationWriteFileName());
        if (fd < 0)
            return;
        if (::ftruncate(fd, 0) != 0 || !(State.WriteFile = ::fdopen(fd, "wb"))) {
            ::close(fd);
            return;
        }
    }
    // The raw samples are whole numbers: written without the general formatter's text.
    char buf[32];
    if (std::fabs(value) < 1e15f && value == std::trunc(value)) {
        const auto r = std::to_chars(buf, buf + sizeof buf - 2, std::int64_t(value));
        char* end = r.ptr;
        *end++ = '\r';
        *end++ = '\n';
        std::fwrite(buf, 1, size_t(end - buf), State.WriteFile);
        return;
    }
    const QByteArray text = FloatToDotText(value).toLatin1() + "\r\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), State.WriteFile);
}

void CloseEmulationWrite()
{
    if (State.WriteFile)
        std::fclose(State.WriteFile);
    State.WriteFile = nullptr;
}

} // namespace pulvex
