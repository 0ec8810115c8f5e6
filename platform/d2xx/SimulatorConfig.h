#pragma once
// Configuration of the simulated acquisition device (a pulse oximeter "QORVEL3" with two
// channels at 1000 frames/s: channel 0 a frame counter, channel 1 a finger pulse wave).
//
// Text form, as in the environment variable QORVEL3_SIMULATOR: comma-separated key=value
// pairs; "1" or an empty text means the defaults.
//   hr=72          mean heart rate, beats per minute
//   var=1          beat-to-beat variability scale (0: a metronome)
//   seed=1         seed of the variability and noise
//   speed=1        stream speed factor (frames come speed times faster than real time)
//   bridges=1      bridges attached (serial numbers QV3SIM00, QV3SIM01, ...)
//   channels=2     channel count the device reports
//   file=PATH      channel 1 plays these samples (one value per line, repeated) instead
//   fault=KIND[:N] a fault to inject; repeat the key, or join kinds with "+"
// Fault kinds and their N (bridge index where marked, every bridge when N is absent):
//   nobridge, listfail, serial:N(bridge), open:N(bridge), baud, data, timeouts, latency,
//   querywrite, queryread, short, long, markers (harmless, between pairs), markerinpair,
//   chanwrite, chanread, chanshort (the same for channel queries only, so the device
//   still opens), wrongname:N(bridge), longname, maskwrite, maskread, masknoreply,
//   maskrefused, startwrite, lose:N (drop one byte every N frames, default 100), extra:N
//   (insert one byte every N frames, default 100), burst:N (N frames at once when
//   streaming starts, default 10000), unplug:N (the bridge is gone after N frames, default 500),
//   lockheld (the open lock is held by another owner while this configuration is active).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace d2xx {

enum class TSimulatorFaultKind {
    NoBridge,
    ListFail,
    SerialUnreadable,
    OpenRefused,
    BaudRefused,
    DataRefused,
    TimeoutsRefused,
    LatencyRefused,
    QueryWriteFails,
    QueryReadFails,
    ShortReply,
    LongReply,
    MarkersBetweenPairs,
    MarkerInsidePair,
    ChannelWriteFails,
    ChannelReadFails,
    ChannelShortReply,
    WrongName,
    LongName,
    MaskWriteFails,
    MaskReadFails,
    MaskNoReply,
    MaskRefused,
    StartWriteFails,
    LoseByte,
    ExtraByte,
    Burst,
    Unplug,
    LockHeld,
};

struct TSimulatorFault {
    TSimulatorFaultKind Kind{};
    // Bridge index, frame count or period; -1 when not given.
    std::int64_t Param = -1;
};

struct TSimulatorConfig {
    double HeartRate = 72.0;
    double Variability = 1.0;
    std::uint32_t Seed = 1;
    double Speed = 1.0;
    int Bridges = 1;
    std::uint32_t ChannelCount = 2;
    std::string SampleFile;
    std::vector<TSimulatorFault> Faults;

    static constexpr int FrameRate = 1000;

    bool Has(TSimulatorFaultKind kind) const;
    // The fault of this kind that applies to the bridge (a fault without a bridge index
    // applies to every bridge); nullptr when none does.
    const TSimulatorFault* ForBridge(TSimulatorFaultKind kind, int bridge) const;
    // The fault's N, or fallback when it was not given; fallback when the fault is absent too.
    std::int64_t Param(TSimulatorFaultKind kind, std::int64_t fallback) const;
};

// False (with a reason) for an unknown key or fault, or a value that is not a number.
bool ParseSimulatorConfig(std::string_view text, TSimulatorConfig& config,
                          std::string* error = nullptr);

// Serial number of simulated bridge i.
std::string SimulatedSerialNumber(int bridge);

// In-process configuration for tests: while set it wins over the environment. Bridges
// already open keep the configuration they were opened with.
void SetSimulatorConfig(const TSimulatorConfig& config);
void ClearSimulatorConfig();

// First byte of every command the simulated devices received since the configuration was
// last set or cleared (0x90, 0xA2, 0xB2, 0xC0, 0xD0).
std::vector<std::uint8_t> SimulatorCommands();

} // namespace d2xx
