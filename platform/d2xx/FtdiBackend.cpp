#include "platform/d2xx/BridgeBackend.h"

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace d2xx {

namespace {

using TClock = std::chrono::steady_clock;

struct TContextDeleter {
    void operator()(ftdi_context* context) const { ftdi_free(context); }
};
using TContext = std::unique_ptr<ftdi_context, TContextDeleter>;

struct TListDeleter {
    void operator()(ftdi_device_list* list) const { ftdi_list_free2(list); }
};
using TDeviceList = std::unique_ptr<ftdi_device_list, TListDeleter>;

// The FTDI bridges attached now (the chips' default vendor and product ids). A computer
// without any USB bus cannot start libusb; it has no bridge either.
FT_STATUS FindBridges(TContext& context, TDeviceList& list, int& count)
{
    count = 0;
    context.reset(ftdi_new());
    if (!context)
        return FT_OK;
    ftdi_device_list* found = nullptr;
    int result = ftdi_usb_find_all(context.get(), &found, 0, 0);
    list.reset(found);
    if (result < 0)
        return FT_IO_ERROR;
    count = result;
    return FT_OK;
}

std::string SerialOf(ftdi_context* context, libusb_device* device)
{
    char serial[16] = {};
    if (ftdi_usb_get_strings(context, device, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0)
        return {};
    serial[15] = '\0';
    return serial;
}

class TFtdiPort : public TBridgePort {
public:
    explicit TFtdiPort(TContext context) : FContext(std::move(context)) {}

    ~TFtdiPort() override { ftdi_usb_close(FContext.get()); }

    FT_STATUS SetBaudRate(ULONG baud) override
    {
        std::lock_guard lock(FLock);
        return ftdi_set_baudrate(FContext.get(), static_cast<int>(baud)) < 0 ? FT_INVALID_BAUD_RATE
                                                                             : FT_OK;
    }

    FT_STATUS SetDataCharacteristics(UCHAR bits, UCHAR stopBits, UCHAR parity) override
    {
        if ((bits != 7 && bits != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
            return FT_INVALID_PARAMETER;
        std::lock_guard lock(FLock);
        int result = ftdi_set_line_property(FContext.get(), bits == 8 ? BITS_8 : BITS_7,
                                            stopBits == 0 ? STOP_BIT_1 : STOP_BIT_2,
                                            static_cast<ftdi_parity_type>(parity));
        return result < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS SetTimeouts(ULONG readMs, ULONG writeMs) override
    {
        std::lock_guard lock(FLock);
        FReadTimeoutMs = readMs;
        // libusb takes 0 for "wait for ever"; one transfer never needs to wait long here.
        FContext->usb_read_timeout = static_cast<int>(std::clamp<ULONG>(readMs, 20, 5000));
        FContext->usb_write_timeout = static_cast<int>(writeMs ? writeMs : 5000);
        return FT_OK;
    }

    FT_STATUS SetLatencyTimer(UCHAR ms) override
    {
        std::lock_guard lock(FLock);
        return ftdi_set_latency_timer(FContext.get(), ms) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS Purge(ULONG mask) override
    {
        std::lock_guard lock(FLock);
        int result = 0;
        if ((mask & (FT_PURGE_RX | FT_PURGE_TX)) == (FT_PURGE_RX | FT_PURGE_TX))
            result = ftdi_tcioflush(FContext.get());
        else if (mask & FT_PURGE_RX)
            result = ftdi_tciflush(FContext.get());
        else if (mask & FT_PURGE_TX)
            result = ftdi_tcoflush(FContext.get());
        if (mask & FT_PURGE_RX)
            FFifo.clear();
        return result < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) override
    {
        std::lock_guard lock(FLock);
        written = 0;
        if (count == 0)
            return FT_OK;
        int result = ftdi_write_data(FContext.get(), data, static_cast<int>(count));
        if (result < 0)
            return FT_IO_ERROR;
        written = static_cast<DWORD>(result);
        return FT_OK;
    }

    FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) override
    {
        std::lock_guard lock(FLock);
        received = 0;
        auto deadline = TClock::now() + std::chrono::milliseconds(FReadTimeoutMs);
        while (FFifo.size() < count) {
            if (!Pull())
                return FT_IO_ERROR;
            if (TClock::now() >= deadline)
                break;
        }
        received = static_cast<DWORD>(std::min<std::size_t>(count, FFifo.size()));
        std::memcpy(data, FFifo.data(), received);
        FFifo.erase(FFifo.begin(), FFifo.begin() + received);
        return FT_OK;
    }

    FT_STATUS GetQueueStatus(DWORD& waiting) override
    {
        std::lock_guard lock(FLock);
        waiting = 0;
        if (!Pull())
            return FT_IO_ERROR;
        waiting = static_cast<DWORD>(FFifo.size());
        return FT_OK;
    }

private:
    // Moves what the chip holds into the FIFO; the chip answers within its latency time.
    bool Pull()
    {
        std::uint8_t chunk[512];
        int result = ftdi_read_data(FContext.get(), chunk, sizeof chunk);
        if (result == LIBUSB_ERROR_TIMEOUT)
            return true;
        if (result < 0)
            return false;
        FFifo.insert(FFifo.end(), chunk, chunk + result);
        return true;
    }

    TContext FContext;
    std::mutex FLock;
    std::vector<std::uint8_t> FFifo;
    ULONG FReadTimeoutMs = 0;
};

class TFtdiBackend : public TBridgeBackend {
public:
    FT_STATUS CreateDeviceInfoList(DWORD& count) override
    {
        TContext context;
        TDeviceList list;
        int found = 0;
        FT_STATUS status = FindBridges(context, list, found);
        count = static_cast<DWORD>(found);
        return status;
    }

    FT_STATUS SerialNumber(DWORD index, char* serial) override
    {
        TContext context;
        TDeviceList list;
        int found = 0;
        if (FT_STATUS status = FindBridges(context, list, found); status != FT_OK)
            return status;
        ftdi_device_list* entry = list.get();
        for (DWORD i = 0; entry && i < index; ++i)
            entry = entry->next;
        if (!entry)
            return FT_DEVICE_NOT_FOUND;
        std::string text = SerialOf(context.get(), entry->dev);
        if (text.empty())
            return FT_IO_ERROR;
        std::memcpy(serial, text.c_str(), text.size() + 1);
        return FT_OK;
    }

    FT_STATUS OpenBySerial(const char* serial, std::unique_ptr<TBridgePort>& port) override
    {
        TContext context;
        TDeviceList list;
        int found = 0;
        if (FT_STATUS status = FindBridges(context, list, found); status != FT_OK)
            return status;
        for (ftdi_device_list* entry = list.get(); entry; entry = entry->next) {
            if (SerialOf(context.get(), entry->dev) != serial)
                continue;
            // The device belongs to this context's libusb session: the port keeps both.
            if (ftdi_usb_open_dev(context.get(), entry->dev) < 0)
                return FT_DEVICE_NOT_OPENED;
            list.reset();
            port = std::make_unique<TFtdiPort>(std::move(context));
            return FT_OK;
        }
        return FT_DEVICE_NOT_FOUND;
    }
};

} // namespace

namespace {

std::shared_ptr<TBridgeBackend>*& BackendSlot()
{
    static auto* backend = new std::shared_ptr<TBridgeBackend>(std::make_shared<TFtdiBackend>());
    return backend;
}

} // namespace

std::shared_ptr<TBridgeBackend> FtdiBackend()
{
    return *BackendSlot();
}

void ReleaseFtdiBackend()
{
    delete BackendSlot();
    BackendSlot() = nullptr;
}

} // namespace d2xx
