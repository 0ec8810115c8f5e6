// The seven exports of qorvel_v3.so and its load and unload hooks.

#include "driver/QorvelDriver.h"

#include <dlfcn.h>

#define QORVEL_EXPORT extern "C" __attribute__((visibility("default")))

QORVEL_EXPORT void* Open(const char* SerialNumber)
{
    return qorvel::Open(SerialNumber);
}

QORVEL_EXPORT std::int32_t Close(void* Handle)
{
    return qorvel::Close(Handle);
}

QORVEL_EXPORT void* QueryDevice(void* Handle)
{
    return qorvel::QueryDevice(Handle);
}

QORVEL_EXPORT void* QueryChannel(void* Handle, std::uint32_t Channel)
{
    return qorvel::QueryChannel(Handle, Channel);
}

QORVEL_EXPORT std::int32_t Start(void* Handle, std::uint32_t ChannelMask)
{
    return qorvel::Start(Handle, ChannelMask);
}

QORVEL_EXPORT std::int32_t Stop(void* Handle)
{
    return qorvel::Stop(Handle);
}

QORVEL_EXPORT PDataFrame Read(void* Handle)
{
    return qorvel::Read(Handle);
}

// Each export keeps the host's type, so a change on either side fails to build.
static_assert(std::is_same_v<decltype(&Open), TDLLOpen>);
static_assert(std::is_same_v<decltype(&Close), TDLLClose>);
static_assert(std::is_same_v<decltype(&Start), TDLLStart>);
static_assert(std::is_same_v<decltype(&Stop), TDLLStop>);
static_assert(std::is_same_v<decltype(&Read), TDLLRead>);
static_assert(std::is_same_v<decltype(&QueryDevice), TDLLQueryDevice>);
static_assert(std::is_same_v<decltype(&QueryChannel), TDLLQueryChannel>);

namespace {

__attribute__((constructor)) void LibraryLoaded()
{
    Dl_info info{};
    const char* path = nullptr;
    if (dladdr(reinterpret_cast<void*>(&LibraryLoaded), &info) != 0)
        path = info.dli_fname;
    qorvel::Attach(path);
}

__attribute__((destructor)) void LibraryUnloaded()
{
    qorvel::Detach();
    qorvel::ReleaseProcessState();
}

} // namespace
