#pragma once
// What a host program needs to use the qorvel_v3 driver library ("qorvel_v3.so"): the
// frame record and the types of the seven exports. The library exports them with C
// linkage under the names Open, Close, QueryDevice, QueryChannel, Start, Stop and Read.

#include <cstdint>

// One frame of channel samples. Values[ch] is the 12-bit sample (0 to 4095) of channel ch;
// a channel the device was not asked for holds all bits set (a NaN). Cycles numbers the
// frames from 0 after Start and skips the frames that were lost.
struct TDataFrame {
    float Values[32];
    std::uint32_t Cycles;
};
static_assert(sizeof(TDataFrame) == 132, "TDataFrame is shared with the driver library");
using PDataFrame = TDataFrame*;

// A device handle; null when Open fails. Results of 1 and 0 are 32-bit: true is any value
// whose low byte is not 0.
using TQorvelHandle = void*;

extern "C" {
// ComPort: the bridge's serial number, or null for the first device found.
using TDLLOpen = TQorvelHandle (*)(const char* ComPort);
using TDLLClose = std::int32_t (*)(TQorvelHandle Handle);
using TDLLStart = std::int32_t (*)(TQorvelHandle Handle, std::uint32_t CnannelMask);
using TDLLStop = std::int32_t (*)(TQorvelHandle Handle);
// The next frame, or null when none has arrived. It stays valid until the next Read on
// the same device or its Close.
using TDLLRead = PDataFrame (*)(TQorvelHandle Handle);
// The 32-byte device description, or null.
using TDLLQueryDevice = void* (*)(TQorvelHandle Handle);
// The 32-byte description of one channel, or null.
using TDLLQueryChannel = void* (*)(TQorvelHandle Handle, std::uint32_t Channel);
}

inline constexpr const char* QorvelLibraryFileName = "qorvel_v3.so";
// Channels of the pulse oximeter: 0 a frame counter, 1 the finger pulse wave; 1000 frames/s.
inline constexpr std::uint32_t QorvelPulseChannelMask = 3;
