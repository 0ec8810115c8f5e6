#pragma once
// Wire records and the per-device control block of the driver library.

#include "driver/FrameRing.h"
#include "driver/QorvelApi.h"
#include "platform/d2xx/D2xx.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace qorvel {

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");

constexpr int MAXDEVS = 8;
constexpr int MAXCHANNELS = 32;

// The device description as the device sends it.
struct DEVINFO {
    char Name[8];          // NUL-terminated unless all eight bytes are used
    std::uint16_t Version; // high byte major, low byte minor
    std::uint16_t Day;
    std::uint16_t Month;
    std::uint16_t Year;
    std::uint32_t ChannelCount;
    std::uint8_t Reserved[12];
};
static_assert(sizeof(DEVINFO) == 32);

// One channel's description, kept as received.
struct CHANINFO {
    std::uint8_t Data[32];
};
static_assert(sizeof(CHANINFO) == 32);

constexpr std::uint8_t CMD_QUERYDEVICE = 0x90;
constexpr std::uint8_t CMD_QUERYCHANNEL = 0xA2;
constexpr std::uint8_t CMD_SETMASK = 0xB2;
constexpr std::uint8_t CMD_STARTDATA = 0xC0;
constexpr std::uint8_t CMD_STOPDATA = 0xD0;

// The control block of an open device; its address is the device handle, and the
// description comes first so that the description's address is the handle too.
struct DEVCB {
    DEVINFO DevInfo{};
    CHANINFO ChanInfo[MAXCHANNELS]{};
    FT_HANDLE UsbHandle = nullptr;
    char SerialNumber[16]{};
    // True from a successful Start until the data thread has finished its last step.
    std::atomic<bool> Running{false};
    std::jthread DataThread;
    TFrameRing Ring;
    std::uint32_t EffectiveMask = 0;
    std::uint32_t ReadCalls = 0;
    std::uint32_t DeliveredFrames = 0;
};

} // namespace qorvel

namespace qorvel {
// DEVCB holds a std::jthread and a std::unique_ptr, which are not standard layout
// with every standard library (libstdc++ under Clang), so ask for the offset
// itself: both compilers give it for a class without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(DEVCB, DevInfo) == 0, "the handle is also the DEVINFO address");
#pragma GCC diagnostic pop
} // namespace qorvel
