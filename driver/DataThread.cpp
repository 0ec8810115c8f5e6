#include "driver/DriverFaults.h"
#include "driver/DriverLog.h"
#include "driver/DriverState.h"
#include "driver/QorvelDriver.h"
#include "driver/StreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace qorvel {

namespace {

constexpr DWORD UsbReadBufferSize = 256;
constexpr auto PollPeriod = std::chrono::milliseconds(10);

// The thread of one running device. It is given its table index by Start, so it never
// reads the table, which only the host thread may change.
void DataThreadProc(std::stop_token stop, DEVCB* cb, int index)
{
    LogPrintf("Device %d entering data thread\n", index);
    std::unique_ptr<std::uint8_t[]> buffer;
    if (!testing::ShouldFail(testing::TFailPoint::ThreadBuffer))
        buffer.reset(new (std::nothrow) std::uint8_t[UsbReadBufferSize]);
    if (!buffer) {
        LogPrintf("Device %d data thread function error: memory allocation failed\n", index);
        cb->Running = false;
        return;
    }
    // What the thread sleeps on between polls, woken early by Stop; making it allocates.
    std::mutex waitLock;
    std::optional<std::condition_variable_any> wake;
    try {
        if (testing::ShouldFail(testing::TFailPoint::StopEvent))
            throw std::bad_alloc();
        wake.emplace();
    } catch (const std::exception&) {
        LogPrintf("Device %d data thread function error: CreateEvent failed\n", index);
        cb->Running = false;
        return;
    }
    TStreamDecoder decoder;
    decoder.Reset(cb->EffectiveMask, cb->Ring);
    DWORD largestRead = 0;

    FT_Purge(cb->UsbHandle, FT_PURGE_RX | FT_PURGE_TX);
    const std::uint8_t start[] = {CMD_STARTDATA};
    DWORD written = 0;
    if (FT_STATUS status = FT_Write(cb->UsbHandle, start, sizeof start, &written);
        status != FT_OK) {
        LogText(FormatInt("Device %d thread function error: FT_Write returned: ", index) +
                StatusText(status) + "\n");
        cb->Running = false;
        return;
    }
    LogPrintf("Device %d data thread function: start command send success\n", index);

    const std::string readFailed =
        FormatInt("Device %d thread function error: FT_Read returned: ", index);
    // An unplugged bridge fails at every poll, 100 times a second: the failure is logged
    // once and then once per interval while it lasts, so the log does not fill the disk.
    std::optional<std::chrono::steady_clock::time_point> failureLogged;
    auto logReadFailure = [&](FT_STATUS status) {
        const auto now = std::chrono::steady_clock::now();
        if (failureLogged && now - *failureLogged < testing::RepeatedFailureInterval())
            return;
        failureLogged = now;
        LogText(readFailed + StatusText(status) + "\n");
    };
    for (;;) {
        {
            std::unique_lock lock(waitLock);
            wake->wait_for(lock, stop, PollPeriod, [] { return false; });
        }
        if (stop.stop_requested())
            break;
        DWORD waiting = 0;
        FT_STATUS status = FT_GetQueueStatus(cb->UsbHandle, &waiting);
        if (status != FT_OK) {
            logReadFailure(status);
            waiting = 0; // nothing is known to wait, so the read below does not block
        }
        DWORD received = 0;
        status =
            FT_Read(cb->UsbHandle, buffer.get(), std::min(waiting, UsbReadBufferSize), &received);
        if (status != FT_OK) {
            logReadFailure(status);
            received = 0;
        }
        largestRead = std::max(largestRead, received);
        decoder.Put(buffer.get(), received);
    }

    const std::uint8_t stopCommand[] = {CMD_STOPDATA};
    FT_Write(cb->UsbHandle, stopCommand, sizeof stopCommand, &written);
    LogPrintf("Device %d exiting data thread\n", index);
    LogPrintf("- frames lost due to synchronization problems: %d\n", decoder.SyncLosses());
    LogPrintf("- frames lost due to buffer overflow: %d\n", decoder.OverflowLosses());
    LogPrintf("- maximum bytes returned by FTRead: %d\n", static_cast<int>(largestRead));
    cb->Running = false;
}

} // namespace

std::string ReadStatisticsLine(std::uint32_t delivered, std::uint32_t calls)
{
    std::string line = FormatInt("- read %d data frames in ", static_cast<int>(delivered)) +
                       FormatInt("%d calls (efficiency ", static_cast<int>(calls));
    if (calls == 0)
        return line + "not measured)\n";
    // 64 bits: at 1000 frames/s the product passes 32 bits after 72 minutes.
    const std::uint64_t percent = (std::uint64_t{delivered} * 1000 / calls + 5) / 10;
    return line + FormatInt("%d%%)\n", static_cast<int>(percent));
}

std::int32_t Start(void* handle, std::uint32_t mask)
{
    if (!Driver().Loaded)
        return 0;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? start error: invalid device handle\n");
        return 0;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    if (cb->Running) {
        LogPrintf("Device %d start error: device is already running\n", index);
        return 0;
    }
    // A thread that ended on its own (its start command failed) is joined before the next.
    if (cb->DataThread.joinable())
        cb->DataThread.join();
    const std::uint32_t count = cb->DevInfo.ChannelCount;
    const std::uint32_t present = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    // The device is told channels 0 to 15 only; a higher bit would wait for a channel
    // that never comes.
    cb->EffectiveMask = mask & present & 0xFFFFu;
    cb->Ring.Reset();
    if (cb->EffectiveMask == 0) {
        LogPrintf("Device %d start error: no channel selected\n", index);
        return 0;
    }
    if (!SendChannelMask(cb, index, cb->EffectiveMask))
        return 0;
    // Running from here on, before the thread exists, so that a second Start or a Close
    // that follows at once always finds the thread.
    cb->Running = true;
    try {
        if (testing::ShouldFail(testing::TFailPoint::ThreadCreation))
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        cb->DataThread = std::jthread(DataThreadProc, cb, index);
    } catch (const std::system_error&) {
        cb->Running = false;
        LogPrintf("Device %d start error: CreateThread failed\n", index);
        return 0;
    }
    LogPrintf("Device %d Start success\n", index);
    cb->ReadCalls = 0;
    cb->DeliveredFrames = 0;
    return 1;
}

std::int32_t Stop(void* handle)
{
    if (!Driver().Loaded)
        return 0;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? close error: invalid device handle\n");
        return 0;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    if (!cb->Running) {
        LogPrintf("Device %d stop error: device is not running\n", index);
        return 0;
    }
    cb->DataThread.request_stop();
    cb->DataThread.join();
    LogPrintf("Device %d Stop success\n", index);
    LogText(ReadStatisticsLine(cb->DeliveredFrames, cb->ReadCalls));
    return 1;
}

TDataFrame* Read(void* handle)
{
    if (!Driver().Loaded)
        return nullptr;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? read error: invalid device handle\n");
        return nullptr;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    ++cb->ReadCalls;
    TDataFrame* frame = cb->Ring.Next();
    if (frame)
        ++cb->DeliveredFrames;
    return frame;
}

} // namespace qorvel
