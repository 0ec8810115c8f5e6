#pragma once
// A driver in memory for the device benchmarks: a prepared series of frames handed
// out over and over, one read tick (a tenth of a second of frames) at a time, as the
// device's queue holds them between two ticks of a session window.
#include "acquisition/devices/DeviceBase.h"

#include <vector>

namespace pulvex::bench {

struct TMemoryDriver {
    std::vector<TDataFrame> Frames;
    size_t Next = 0;
    long Left = 0;    // frames still to deliver in this run
    int TickLeft = 0; // frames left in the current tick
    int PerTick = 100;

    // The next run delivers `count` frames, starting from the first prepared one.
    void Deliver(long count)
    {
        Next = 0;
        Left = count;
        TickLeft = PerTick;
    }
};

inline TMemoryDriver Driver;

inline TDataFrame* MemoryRead(void*)
{
    if (Driver.Left <= 0 || Driver.Frames.empty())
        return nullptr;
    if (Driver.TickLeft == 0) {
        Driver.TickLeft = Driver.PerTick; // this tick is over; the next one's frames wait
        return nullptr;
    }
    --Driver.TickLeft;
    --Driver.Left;
    TDataFrame* f = &Driver.Frames[Driver.Next];
    Driver.Next = (Driver.Next + 1) % Driver.Frames.size();
    return f;
}

inline void AttachMemoryDriver(TDeviceBase& d)
{
    d._Open = [](const char*) -> void* { return &Driver; };
    d._Close = [](void*) -> std::int32_t { return 1; };
    d._Start = [](void*, std::uint32_t) -> std::int32_t { return 1; };
    d._Stop = [](void*) -> std::int32_t { return 1; };
    d._Read = MemoryRead;
    d.IsDLLLoaded = true;
}

// Reads as a session does: every frame the tick has, tick after tick, until the run's
// frames are delivered. Returns the samples read; beats counts the reported beats.
inline long ReadTicks(TDeviceBase& d, long& beats)
{
    float t, v, pv, pt, pe;
    long samples = 0;
    while (Driver.Left > 0)
        while (d.Read(t, v, pv, pt, pe)) {
            ++samples;
            beats += pv > 0;
        }
    return samples;
}

} // namespace pulvex::bench
