#include "acquisition/devices/MiniEmu.h"

#include "acquisition/devices/EmuClock.h"
#include "acquisition/devices/EmuFile.h"
#include "acquisition/devices/EmuLines.h"
#include "platform/core/RtlText.h"
#include "shell/Paths.h"

#include <QFile>

#include <vector>

namespace pulvex {

namespace {

struct TMiniEmuState {
    std::vector<int> Lines;
    size_t NextIndex = 0;
    std::int64_t Replayed = 0; // ms
    std::uint32_t StartTime = 0;
};

TMiniEmuState State;

} // namespace

QString MiniEmuFileName()
{
    return AppDir + QStringLiteral("device_mini.emu");
}

void LoadMiniEmu()
{
    CloseEmuFile();
    State.Lines.clear();
    const QByteArray data = ReadWholeFile(MiniEmuFileName());
    ForEachTextLine(data, [](QByteArrayView line) {
        State.Lines.push_back(StrToIntDef(QString::fromLatin1(line), -1));
    });
    State.Replayed = 0;
    State.StartTime = EmuTimeGetTime();
}

bool NextMiniEmuInterval(int& value)
{
    if (State.Lines.empty())
        return false;
    if (State.NextIndex >= State.Lines.size())
        State.NextIndex = 0; // a shorter file than the last replay's
    value = State.Lines[State.NextIndex];
    State.NextIndex = (State.NextIndex + 1) % State.Lines.size();
    return true;
}

void FreeMiniEmu()
{
    State.Lines.clear();
    State.Lines.shrink_to_fit();
}

bool NextMiniEmuReplayWord(std::uint16_t& word)
{
    const std::uint32_t elapsed = EmuTimeGetTime() - State.StartTime;
    if (std::int64_t(elapsed) <= State.Replayed)
        return false;
    int value;
    if (!NextMiniEmuInterval(value))
        return false;
    // Cut to 16 bits, -1 would become a 65 s interval.
    word = value >= 1 && value <= 0xFFFF ? std::uint16_t(value) : 0;
    State.Replayed += word;
    return true;
}

} // namespace pulvex
