#include "driver/StreamDecoder.h"

namespace qorvel {

void TStreamDecoder::Reset(std::uint32_t mask, TFrameRing& ring)
{
    FRing = &ring;
    FSlot = ring.WriteSlot();
    int count = 0;
    for (int ch = 0; ch < 32; ++ch)
        if (mask & (1u << ch))
            FChannels[count++] = ch;
    FLast = count - 1;
    FPosition = 0;
    FLowSeen = false;
    FInSync = false;
    FSequence = 0xFFFFFFFFu;
    FSyncLosses = -1;
    FOverflowLosses = 0;
}

void TStreamDecoder::Put(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Put(bytes[i]);
}

void TStreamDecoder::Put(std::uint8_t byte)
{
    const unsigned tag = byte >> 6;
    const float payload = static_cast<float>(byte & 0x3F);
    const bool last = FPosition == FLast;
    float& value = FSlot->Values[FChannels[FPosition]];
    switch (tag) {
    case 0: // low part, not the last channel
        if (FInSync)
            value = payload;
        if (last || FLowSeen)
            FInSync = false;
        FLowSeen = true;
        break;
    case 1: // high part, not the last channel
        if (FInSync)
            value += 64.0f * payload;
        if (last || !FLowSeen)
            FInSync = false;
        FLowSeen = false;
        if (FInSync)
            ++FPosition;
        break;
    case 2: // low part of the last channel
        if (FInSync)
            value = payload;
        if (!last || FLowSeen)
            FInSync = false;
        FLowSeen = true;
        break;
    default: // high part of the last channel: the frame is complete
        if (FInSync)
            value += 64.0f * payload;
        if (!last || !FLowSeen)
            FInSync = false;
        FPosition = 0;
        FLowSeen = false;
        if (!FInSync) {
            ++FSequence;
            ++FSyncLosses;
            FInSync = true;
            break;
        }
        FSlot->Cycles = FSequence++;
        if (FRing->Publish())
            FSlot = FRing->WriteSlot();
        else
            ++FOverflowLosses;
        break;
    }
}

} // namespace qorvel
