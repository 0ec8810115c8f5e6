#pragma once
// The twelve USB bridge calls the device driver makes, with the vendor library's names,
// codes and argument order. The calls are routed at run time to the simulated acquisition
// device (environment variable QORVEL3_SIMULATOR, or an in-process configuration) or to
// real FTDI bridges through libftdi1.

#include <cstdint>

using FT_HANDLE = void*;
using FT_STATUS = std::uint32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UCHAR = std::uint8_t;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

constexpr DWORD FT_LIST_BY_INDEX = 0x40000000;
constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr UCHAR FT_BITS_8 = 8;
constexpr UCHAR FT_STOP_BITS_1 = 0;
constexpr UCHAR FT_PARITY_NONE = 0;
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

// Number of bridges attached.
FT_STATUS FT_CreateDeviceInfoList(DWORD* lpdwNumDevs);
// Only FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER: pvArg1 is the bridge index (as an
// integer), pvArg2 a buffer of 16 bytes that receives the NUL-terminated serial number.
FT_STATUS FT_ListDevices(void* pvArg1, void* pvArg2, DWORD dwFlags);
// Only FT_OPEN_BY_SERIAL_NUMBER: pvArg1 is the NUL-terminated serial number.
FT_STATUS FT_OpenEx(void* pvArg1, DWORD dwFlags, FT_HANDLE* pHandle);
FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, ULONG dwBaudRate);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR uWordLength, UCHAR uStopBits,
                                    UCHAR uParity);
FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, ULONG dwReadTimeout, ULONG dwWriteTimeout);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE ftHandle, UCHAR ucLatency);
FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG dwMask);
FT_STATUS FT_Write(FT_HANDLE ftHandle, const void* lpBuffer, DWORD dwBytesToWrite,
                   DWORD* lpdwBytesWritten);
// Blocks until dwBytesToRead bytes have arrived or the read timeout has passed; returns
// FT_OK with the bytes that arrived (possibly fewer, possibly none).
FT_STATUS FT_Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead,
                  DWORD* lpdwBytesReturned);
// Bytes received and not read yet.
FT_STATUS FT_GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes);
FT_STATUS FT_Close(FT_HANDLE ftHandle);
