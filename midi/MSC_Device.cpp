#include "midi/MSC_Device.h"

#include <QCoreApplication>
#include <QHash>

namespace pulvex {
namespace {

// Touched only on the application's thread: devices are made and freed there,
// and the queued calls run there.
QHash<TWindowHandle, TMIDI_Device*>& windows()
{
    static QHash<TWindowHandle, TMIDI_Device*> w;
    return w;
}

std::atomic<TWindowHandle> nextWindow{1};

} // namespace

TWindowHandle AllocateUtilityWindow(TMIDI_Device* device)
{
    const TWindowHandle h = nextWindow++;
    windows().insert(h, device);
    return h;
}

void DeallocateUtilityWindow(TWindowHandle window)
{
    windows().remove(window);
}

void PostUtilityMessage(TWindowHandle window, unsigned message, std::uintptr_t param)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || window == 0)
        return;
    QMetaObject::invokeMethod(
        app,
        [window, message, param] {
            if (TMIDI_Device* d = windows().value(window))
                d->WindowMessage(message, param);
        },
        Qt::QueuedConnection);
}

void midi_callback(MidiHandle, MidiNotice notice, void* instance, std::uintptr_t param1, std::uintptr_t param2)
{
    auto* info = static_cast<TMidiCtlInfo*>(instance);
    switch (notice) {
    case MidiNotice::InData:
    case MidiNotice::InLongData:
    case MidiNotice::InLongError: {
        if (param1 == 0xFE || param1 == 0xF8)
            return;
        if (notice == MidiNotice::InData && info && info->SysexOnly.load())
            return;
        if (!info || !info->PBuffer)
            return;
        TMidiBufferItem item;
        item.timestamp = static_cast<std::uint32_t>(param2);
        if (notice == MidiNotice::InData)
            item.data = static_cast<std::uint32_t>(param1);
        else
            item.sysex = reinterpret_cast<void*>(param1);
        if (ring_put(info->PBuffer, item))
            PostUtilityMessage(info->hWindow, WM_MIDI_INPUT_DATA, 0);
        else
            PostUtilityMessage(info->hWindow, WM_MIDI_OVERFLOW, 0);
        return;
    }
    case MidiNotice::OutDone:
        if (info)
            PostUtilityMessage(info->hWindow, WM_MIDI_OUTPUT_DONE, param1);
        return;
    default:
        return;
    }
}

TMIDI_Device::TMIDI_Device(TMSC_Component* AOwner) : TMSC_Component(AOwner)
{
}

TMIDI_Device::~TMIDI_Device() = default;

} // namespace pulvex
