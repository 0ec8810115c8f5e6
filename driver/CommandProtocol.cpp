#include "driver/DriverLog.h"
#include "driver/DriverState.h"
#include "driver/QorvelDriver.h"
#include "driver/ReplyDecoder.h"

#include <string>

namespace qorvel {

namespace {

constexpr DWORD ReplyReadSize = 80;
constexpr DWORD MaskReplyReadSize = 4;
constexpr std::uint8_t MaskAcknowledged = 0x80;

// Purges the bridge, sends the command and reads the reply; logs a failed write or read
// as "<prefix>FT_Write returned: <status>". False on either failure.
bool Exchange(DEVCB* cb, const std::string& prefix, const std::uint8_t* command, DWORD length,
              std::uint8_t* reply, DWORD wanted, DWORD& received)
{
    received = 0;
    FT_Purge(cb->UsbHandle, FT_PURGE_RX | FT_PURGE_TX);
    DWORD written = 0;
    if (FT_STATUS status = FT_Write(cb->UsbHandle, command, length, &written); status != FT_OK) {
        LogText(prefix + "FT_Write returned: " + StatusText(status) + "\n");
        return false;
    }
    if (FT_STATUS status = FT_Read(cb->UsbHandle, reply, wanted, &received); status != FT_OK) {
        LogText(prefix + "FT_Read returned: " + StatusText(status) + "\n");
        return false;
    }
    return true;
}

} // namespace

const char* StatusText(FT_STATUS status)
{
    static const char* const Texts[] = {
        "None",
        "Invalid handle",
        "Device not found",
        "Device not opened",
        "Input/output error",
        "Insufficient resources",
        "Invalid parameter",
        "Invalid baud rate",
        "Device not opened for erase",
        "Device not opened for write",
        "Failed to write device",
        "EEPROM read failed",
        "EEPROM write failed",
        "EEPROM erase failed",
        "EEPROM not present",
        "EEPROM not programmed",
        "Invalid arguments",
        "Operation not supported",
        "Other error",
    };
    return status < std::size(Texts) ? Texts[status] : "Unknown error";
}

DEVINFO* QueryDevice(void* handle)
{
    if (!Driver().Loaded)
        return nullptr;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? QueryDevice error: invalid device handle\n");
        return nullptr;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    if (cb->Running) {
        LogPrintf("Device %d QueryDevice error: device is busy\n", index);
        return nullptr;
    }
    const std::uint8_t command[] = {CMD_QUERYDEVICE};
    std::uint8_t reply[ReplyReadSize];
    DWORD received = 0;
    if (!Exchange(cb, FormatInt("Device %d QueryDevice error: ", index), command, sizeof command, reply,
                  sizeof reply, received))
        return nullptr;
    if (DecodePairs(reply, received, reinterpret_cast<std::uint8_t*>(&cb->DevInfo),
                    sizeof cb->DevInfo) != sizeof cb->DevInfo) {
        LogPrintf("Device %d QueryDevice error: invalid DEVINFO data size\n", index);
        return nullptr;
    }
    return &cb->DevInfo;
}

CHANINFO* QueryChannel(void* handle, std::uint32_t channel)
{
    if (!Driver().Loaded)
        return nullptr;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? QueryChannel error: invalid device handle\n");
        return nullptr;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    if (cb->Running) {
        LogPrintf("Device %d QueryChannel error: device is busy\n", index);
        return nullptr;
    }
    if (channel >= cb->DevInfo.ChannelCount || channel >= MAXCHANNELS) {
        LogPrintf("Device %d QueryChannel error: invalid channel number\n", index);
        return nullptr;
    }
    const std::uint8_t command[] = {CMD_QUERYCHANNEL, static_cast<std::uint8_t>(channel), 0x00};
    std::uint8_t reply[ReplyReadSize];
    DWORD received = 0;
    if (!Exchange(cb, FormatInt("Device %d QueryChannel error: ", index), command, sizeof command, reply,
                  sizeof reply, received))
        return nullptr;
    CHANINFO& info = cb->ChanInfo[channel];
    if (DecodePairs(reply, received, info.Data, sizeof info.Data) != sizeof info.Data) {
        LogPrintf("Device %d QueryChannel error: invalid CHANINFO data size\n", index);
        return nullptr;
    }
    return &info;
}

bool SendChannelMask(DEVCB* cb, int index, std::uint32_t mask)
{
    const std::uint8_t command[] = {CMD_SETMASK, static_cast<std::uint8_t>(mask & 0xFF),
                                    static_cast<std::uint8_t>((mask >> 8) & 0xFF)};
    std::uint8_t reply[MaskReplyReadSize];
    DWORD received = 0;
    if (!Exchange(cb, FormatInt("Device %d start error: ", index), command, sizeof command, reply,
                  sizeof reply, received))
        return false;
    if (received == 0) {
        LogPrintf("Device %d start error: no reply from device\n", index);
        return false;
    }
    if (reply[0] != MaskAcknowledged) {
        LogPrintf("Device %d start error: setting channel mask failed\n", index);
        return false;
    }
    return true;
}

} // namespace qorvel
