#pragma once
// Turns the device's data stream into frames in the ring. Each enabled channel, in
// ascending order, comes as two bytes whose top two bits tag them: 00 low and 01 high part
// of a channel that is not the last, 10 and 11 those of the last one (11 closes the frame);
// the low six bits carry the payload. A byte out of order drops the frame it falls in,
// and the decoder is back in step after the next frame-closing byte.

#include "driver/FrameRing.h"

#include <cstddef>
#include <cstdint>

namespace qorvel {

class TStreamDecoder {
public:
    // mask must select at least one channel.
    void Reset(std::uint32_t mask, TFrameRing& ring);
    void Put(const std::uint8_t* bytes, std::size_t count);

    // Frames dropped because the stream was out of step (the first frame-closing byte
    // after Reset only brings the decoder in step and is not counted).
    std::int32_t SyncLosses() const { return FSyncLosses; }
    // Frames lost because the ring was full.
    std::int32_t OverflowLosses() const { return FOverflowLosses; }

private:
    void Put(std::uint8_t byte);

    TFrameRing* FRing = nullptr;
    TDataFrame* FSlot = nullptr;
    int FChannels[32]{};
    int FLast = -1; // position of the last enabled channel
    int FPosition = 0;
    bool FLowSeen = false;
    bool FInSync = false;
    std::uint32_t FSequence = 0;
    std::int32_t FSyncLosses = 0;
    std::int32_t FOverflowLosses = 0;
};

} // namespace qorvel
