#pragma once
// The RR-only device's replay: "device_mini.emu" in the program folder, one interval in ms per
// line, replayed at the pace of the intervals themselves. Program-wide: one device at a time.
#include <QString>

#include <cstdint>

namespace pulvex {

QString MiniEmuFileName(); // AppDir + "device_mini.emu"

// Closes "device.emu", loads the interval lines and starts the replay clock. The line index
// is kept: a new replay continues where the last one stopped.
void LoadMiniEmu();
// The interval of the next line, or -1 when that line is not a whole number; the index then
// moves on, wrapping at the end. False when there are no lines.
bool NextMiniEmuInterval(int& value);
void FreeMiniEmu();

// The next interval's 16-bit word when it is due: once the intervals replayed so far have
// passed. Nothing is delivered without lines; a line that is no interval of 1 to 65535 ms
// delivers 0, which the device reads as no interval.
bool NextMiniEmuReplayWord(std::uint16_t& word);

} // namespace pulvex
