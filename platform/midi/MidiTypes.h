#pragma once
// What the port layer and its backends both speak: result codes, a port's
// capabilities, the length of a short message. Plain C++, no Qt.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pulvex {

using MidiResult = std::uint16_t;

enum : MidiResult {
    MidiNoError = 0,
    MidiErrUnspecified = 1,
    MidiErrBadDeviceId = 2,
    MidiErrNotEnabled = 3,
    MidiErrAllocated = 4,
    MidiErrInvalidHandle = 5,
    MidiErrNoDriver = 6,
    MidiErrNoMem = 7,
    MidiErrNotSupported = 8,
    MidiErrInvalidFlag = 10,
    MidiErrInvalidParam = 11,
    MidiErrUnprepared = 64,
    MidiErrStillPlaying = 65,
    MidiErrNotReady = 67,
};

// Technology codes of an output port, the engine's OutPortTech values.
enum : int {
    MidiTechNone = 0,
    MidiTechPort = 1,
    MidiTechSynth = 2,
    MidiTechSquare = 3,
    MidiTechFM = 4,
    MidiTechMapper = 5
};

struct MidiPortCaps {
    std::string productName;
    std::uint32_t driverVersion = 0;
    std::uint16_t mid = 0, pid = 0;
    int technology = MidiTechPort;
    std::uint16_t voices = 0, notes = 0, channelMask = 0xFFFF;
    std::uint32_t support = 0;
};

// Bytes a short message with this status byte carries; 0 for a data byte.
inline std::size_t MidiShortLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

} // namespace pulvex
