#include "platform/d2xx/SimulatedDevice.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace d2xx {

namespace {

constexpr std::size_t QueueCapacity = 64 * 1024;
constexpr std::uint8_t CmdQueryDevice = 0x90;
constexpr std::uint8_t CmdQueryChannel = 0xA2;
constexpr std::uint8_t CmdSetMask = 0xB2;
constexpr std::uint8_t CmdStartData = 0xC0;
constexpr std::uint8_t CmdStopData = 0xD0;
constexpr std::uint8_t MaskAccepted = 0x80;

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

TSimulatedDevice::TSimulatedDevice(std::shared_ptr<const TSimulatorConfig> config, int bridge,
                                   std::shared_ptr<const std::vector<int>> fileSamples)
    : FConfig(std::move(config)), FBridge(bridge), FFileSamples(std::move(fileSamples)),
      FQueue(QueueCapacity)
{
}

bool TSimulatedDevice::Faulty(TSimulatorFaultKind kind) const
{
    return FConfig->ForBridge(kind, FBridge) != nullptr;
}

std::vector<std::uint8_t> TSimulatedDevice::DeviceInfo(const TSimulatorConfig& config, int bridge)
{
    std::vector<std::uint8_t> info(32, 0);
    const char* name = "QORVEL3";
    if (config.ForBridge(TSimulatorFaultKind::WrongName, bridge))
        name = "QORVEL2";
    else if (config.ForBridge(TSimulatorFaultKind::LongName, bridge))
        name = "QORVEL3X"; // fills all eight bytes, no terminator
    std::memcpy(info.data(), name, std::strlen(name));
    PutWord(info, 8, 0x0102, 2); // version 1.02
    PutWord(info, 10, 15, 2);
    PutWord(info, 12, 4, 2);
    PutWord(info, 14, 2014, 2);
    PutWord(info, 16, config.ChannelCount, 4);
    return info;
}

std::vector<std::uint8_t> TSimulatedDevice::EncodePairs(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> pairs;
    pairs.reserve(data.size() * 2);
    for (std::uint8_t d : data) {
        pairs.push_back(d & 0x7F);
        pairs.push_back(d >> 7);
    }
    return pairs;
}

FT_STATUS TSimulatedDevice::SetBaudRate(ULONG baud)
{
    std::lock_guard lock(FLock);
    if (FUnplugged)
        return FT_IO_ERROR;
    if (Faulty(TSimulatorFaultKind::BaudRefused))
        return FT_INVALID_BAUD_RATE;
    FBaudOk = baud == 125000;
    return FT_OK;
}

FT_STATUS TSimulatedDevice::SetDataCharacteristics(UCHAR bits, UCHAR stopBits, UCHAR parity)
{
    std::lock_guard lock(FLock);
    if (FUnplugged)
        return FT_IO_ERROR;
    if (Faulty(TSimulatorFaultKind::DataRefused))
        return FT_INVALID_PARAMETER;
    FCharacteristicsOk =
        bits == FT_BITS_8 && stopBits == FT_STOP_BITS_1 && parity == FT_PARITY_NONE;
    return FT_OK;
}

FT_STATUS TSimulatedDevice::SetTimeouts(ULONG readMs, ULONG /*writeMs*/)
{
    std::lock_guard lock(FLock);
    if (FUnplugged)
        return FT_IO_ERROR;
    if (Faulty(TSimulatorFaultKind::TimeoutsRefused))
        return FT_INVALID_PARAMETER;
    FReadTimeoutMs = readMs;
    return FT_OK;
}

FT_STATUS TSimulatedDevice::SetLatencyTimer(UCHAR /*ms*/)
{
    std::lock_guard lock(FLock);
    if (FUnplugged)
        return FT_IO_ERROR;
    if (Faulty(TSimulatorFaultKind::LatencyRefused))
        return FT_INVALID_PARAMETER;
    return FT_OK;
}

FT_STATUS TSimulatedDevice::Purge(ULONG mask)
{
    std::lock_guard lock(FLock);
    if (FUnplugged)
        return FT_IO_ERROR;
    Generate();
    if (mask & FT_PURGE_RX)
        FHead = FCount = 0;
    return FT_OK;
}

void TSimulatedDevice::QueueByte(std::uint8_t byte)
{
    if (FCount == FQueue.size())
        return;
    FQueue[(FHead + FCount) % FQueue.size()] = byte;
    ++FCount;
}

void TSimulatedDevice::Reply(std::vector<std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        QueueByte(byte);
}

FT_STATUS TSimulatedDevice::Write(const std::uint8_t* data, DWORD count, DWORD& written)
{
    std::lock_guard lock(FLock);
    written = 0;
    if (FUnplugged)
        return FT_IO_ERROR;
    if (count == 0)
        return FT_OK;
    std::uint8_t command = data[0];
    if (((command == CmdQueryDevice || command == CmdQueryChannel) &&
         Faulty(TSimulatorFaultKind::QueryWriteFails)) ||
        (command == CmdQueryChannel && Faulty(TSimulatorFaultKind::ChannelWriteFails)) ||
        (command == CmdSetMask && Faulty(TSimulatorFaultKind::MaskWriteFails)) ||
        (command == CmdStartData && Faulty(TSimulatorFaultKind::StartWriteFails)))
        return FT_IO_ERROR;
    written = count;
    // A link set to another speed or framing garbles every byte: the device hears nothing.
    if (FBaudOk && FCharacteristicsOk)
        Command(data, count);
    return FT_OK;
}

void TSimulatedDevice::Command(const std::uint8_t* data, DWORD count)
{
    std::uint8_t command = data[0];
    JournalCommand(command);
    switch (command) {
    case CmdQueryDevice: {
        FLastCommand = TLastCommand::Query;
        auto info = DeviceInfo(*FConfig, FBridge);
        if (Faulty(TSimulatorFaultKind::ShortReply))
            info.pop_back();
        if (Faulty(TSimulatorFaultKind::LongReply))
            info.push_back(0x20);
        auto pairs = EncodePairs(info);
        if (Faulty(TSimulatorFaultKind::MarkersBetweenPairs)) {
            for (std::size_t pair : {16u, 10u, 4u, 0u})
                pairs.insert(pairs.begin() + 2 * pair, static_cast<std::uint8_t>(0x80 + pair));
            pairs.push_back(0xBF);
        }
        if (Faulty(TSimulatorFaultKind::MarkerInsidePair))
            pairs.insert(pairs.begin() + 2 * 3 + 1, 0x85);
        Reply(std::move(pairs));
        break;
    }
    case CmdQueryChannel: {
        FLastCommand = TLastCommand::ChannelQuery;
        if (count < 3 || data[1] >= FConfig->ChannelCount)
            break;
        std::vector<std::uint8_t> info(32, 0);
        const char* name = data[1] == 0 ? "Counter" : data[1] == 1 ? "Pulse wave" : "Spare";
        std::memcpy(info.data(), name, std::strlen(name));
        PutWord(info, 16, 12, 2);                          // bits per sample
        PutWord(info, 18, TSimulatorConfig::FrameRate, 2); // samples per second
        PutWord(info, 20, 0xFFF, 2);                       // full scale
        if (Faulty(TSimulatorFaultKind::ChannelShortReply))
            info.pop_back();
        Reply(EncodePairs(info));
        break;
    }
    case CmdSetMask: {
        FLastCommand = TLastCommand::Mask;
        if (count < 3)
            break;
        FMask = data[1] | (data[2] << 8);
        if (Faulty(TSimulatorFaultKind::MaskNoReply))
            break;
        QueueByte(Faulty(TSimulatorFaultKind::MaskRefused) ? 0x7F : MaskAccepted);
        break;
    }
    case CmdStartData:
        FLastCommand = TLastCommand::None;
        StartStream();
        break;
    case CmdStopData:
        FLastCommand = TLastCommand::None;
        Generate();
        FStreaming = false;
        break;
    default:
        break;
    }
}

void TSimulatedDevice::StartStream()
{
    FChannels.clear();
    for (std::uint32_t ch = 0; ch < std::min<std::uint32_t>(FConfig->ChannelCount, 16); ++ch)
        if (FMask & (1u << ch))
            FChannels.push_back(static_cast<int>(ch));
    // Every stream starts over at frame 0; later streams of one opening get other beats.
    FWave.emplace(FConfig->HeartRate, FConfig->Variability, FConfig->Seed + FStreams,
                  TSimulatorConfig::FrameRate);
    ++FStreams;
    FStreaming = true;
    FStreamStart = TClock::now();
    FFrame = 0;
    FFilePos = 0;
    FFrameOffset = FConfig->Param(TSimulatorFaultKind::Burst, 0);
    if (FConfig->Has(TSimulatorFaultKind::Burst) && FFrameOffset == 0)
        FFrameOffset = 10000;
}

void TSimulatedDevice::Generate()
{
    if (!FStreaming || FUnplugged)
        return;
    double elapsed = std::chrono::duration<double>(TClock::now() - FStreamStart).count();
    auto due = static_cast<std::int64_t>(elapsed * TSimulatorConfig::FrameRate * FConfig->Speed) +
               FFrameOffset;
    std::int64_t unplugAt = FConfig->Has(TSimulatorFaultKind::Unplug)
                                ? FConfig->Param(TSimulatorFaultKind::Unplug, 500)
                                : -1;
    while (FFrame < due) {
        if (unplugAt >= 0 && FFrame >= unplugAt) {
            FUnplugged = true;
            FStreaming = false;
            return;
        }
        GenerateFrame();
    }
}

void TSimulatedDevice::GenerateFrame()
{
    std::int64_t n = FFrame++;
    int wave = FWave->NextSample();
    if (FFileSamples && !FFileSamples->empty()) {
        wave = std::clamp((*FFileSamples)[FFilePos], 0, 4095);
        FFilePos = (FFilePos + 1) % FFileSamples->size();
    }
    auto every = [&](TSimulatorFaultKind kind) {
        if (!FConfig->Has(kind))
            return false;
        std::int64_t period = std::max<std::int64_t>(FConfig->Param(kind, 100), 1);
        return n % period == period - 1;
    };
    bool lose = every(TSimulatorFaultKind::LoseByte);
    bool extra = every(TSimulatorFaultKind::ExtraByte);
    const std::size_t k = FChannels.size();
    for (std::size_t i = 0; i < k; ++i) {
        int ch = FChannels[i];
        int value = ch == 0 ? static_cast<int>(n & 0xFFF) : ch == 1 ? wave : 2048;
        bool last = i + 1 == k;
        auto low = static_cast<std::uint8_t>((last ? 0x80 : 0x00) | (value & 0x3F));
        auto high = static_cast<std::uint8_t>((last ? 0xC0 : 0x40) | ((value >> 6) & 0x3F));
        QueueByte(low);
        if (i == 0 && extra)
            QueueByte(low);
        if (!(i == 0 && lose))
            QueueByte(high);
    }
}

DWORD TSimulatedDevice::Take(std::uint8_t* data, DWORD count)
{
    DWORD taken = static_cast<DWORD>(std::min<std::size_t>(count, FCount));
    for (DWORD i = 0; i < taken; ++i) {
        data[i] = FQueue[FHead];
        FHead = (FHead + 1) % FQueue.size();
    }
    FCount -= taken;
    return taken;
}

FT_STATUS TSimulatedDevice::Read(std::uint8_t* data, DWORD count, DWORD& received)
{
    received = 0;
    std::unique_lock lock(FLock);
    auto deadline = TClock::now() + std::chrono::milliseconds(FReadTimeoutMs);
    for (;;) {
        if (FUnplugged)
            return FT_IO_ERROR;
        const bool anyQuery =
            FLastCommand == TLastCommand::Query || FLastCommand == TLastCommand::ChannelQuery;
        if ((anyQuery && Faulty(TSimulatorFaultKind::QueryReadFails)) ||
            (FLastCommand == TLastCommand::ChannelQuery &&
             Faulty(TSimulatorFaultKind::ChannelReadFails)) ||
            (FLastCommand == TLastCommand::Mask && Faulty(TSimulatorFaultKind::MaskReadFails)))
            return FT_IO_ERROR;
        Generate();
        // A device that is not streaming has said all it will say: waiting out the
        // timeout would only give the same bytes later.
        if (FCount >= count || !FStreaming || TClock::now() >= deadline) {
            received = Take(data, count);
            return FT_OK;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
}

FT_STATUS TSimulatedDevice::GetQueueStatus(DWORD& waiting)
{
    std::lock_guard lock(FLock);
    waiting = 0;
    if (FUnplugged)
        return FT_IO_ERROR;
    Generate();
    waiting = static_cast<DWORD>(FCount);
    return FT_OK;
}

} // namespace d2xx
