#pragma once
// One opened bridge of the simulated acquisition device. It answers the device's commands
// (query device 0x90, query channel 0xA2, set mask 0xB2, start 0xC0, stop 0xD0) and, while
// streaming, produces frames at the device's frame rate (times the speed factor) in the
// tagged two-bytes-per-channel format. Bytes are made when the host looks for them, so the
// device needs no thread of its own. Channel 0 carries the frame number (12 bits, from 0 at
// every start), channel 1 the pulse wave.

#include "platform/d2xx/BridgeBackend.h"
#include "platform/d2xx/PulseWaveModel.h"
#include "platform/d2xx/SimulatorConfig.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace d2xx {

class TSimulatedDevice : public TBridgePort {
public:
    TSimulatedDevice(std::shared_ptr<const TSimulatorConfig> config, int bridge,
                     std::shared_ptr<const std::vector<int>> fileSamples);

    FT_STATUS SetBaudRate(ULONG baud) override;
    FT_STATUS SetDataCharacteristics(UCHAR bits, UCHAR stopBits, UCHAR parity) override;
    FT_STATUS SetTimeouts(ULONG readMs, ULONG writeMs) override;
    FT_STATUS SetLatencyTimer(UCHAR ms) override;
    FT_STATUS Purge(ULONG mask) override;
    FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) override;
    FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) override;
    FT_STATUS GetQueueStatus(DWORD& waiting) override;

    // The 32 bytes the device describes itself with.
    static std::vector<std::uint8_t> DeviceInfo(const TSimulatorConfig& config, int bridge);
    // Each data byte d as the pair (d AND 0x7F, d >> 7).
    static std::vector<std::uint8_t> EncodePairs(const std::vector<std::uint8_t>& data);

private:
    enum class TLastCommand { None, Query, ChannelQuery, Mask };
    using TClock = std::chrono::steady_clock;

    bool Faulty(TSimulatorFaultKind kind) const;
    void Reply(std::vector<std::uint8_t> bytes);
    void QueueByte(std::uint8_t byte);
    void Command(const std::uint8_t* data, DWORD count);
    void StartStream();
    void Generate();
    void GenerateFrame();
    DWORD Take(std::uint8_t* data, DWORD count);

    std::shared_ptr<const TSimulatorConfig> FConfig;
    int FBridge;
    std::shared_ptr<const std::vector<int>> FFileSamples;

    std::mutex FLock;
    // Receive queue of the bridge; what does not fit is lost, as on a real one.
    std::vector<std::uint8_t> FQueue;
    std::size_t FHead = 0;
    std::size_t FCount = 0;

    ULONG FReadTimeoutMs = 0;
    bool FBaudOk = false;
    bool FCharacteristicsOk = false;
    TLastCommand FLastCommand = TLastCommand::None;
    bool FUnplugged = false;

    bool FStreaming = false;
    int FStreams = 0;
    std::uint32_t FMask = 0;
    std::vector<int> FChannels;
    TClock::time_point FStreamStart;
    std::int64_t FFrame = 0;
    std::int64_t FFrameOffset = 0;
    std::size_t FFilePos = 0;
    std::optional<TPulseWaveModel> FWave;
};

// Records the first byte of each command the simulated devices receive.
void JournalCommand(std::uint8_t command);

} // namespace d2xx
