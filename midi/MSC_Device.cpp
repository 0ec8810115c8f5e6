/*
 * Carries MIDI port notices from the driver's callback thread to devices on the application's
 * thread. midi_callback filters each notice, puts input into the device's ring buffer and posts a
 * message naming the device's utility window. post queues the message under a lock and wakes
 * UtilityDispatcher through an eventfd. deliverPosted then hands each message to the device
 * registered for that window, or runs a posted call. Messages posted before
 * EnsureApplicationPosting has made the dispatcher are dropped; AllocateUtilityWindow calls it
 * whenever it registers a device.
 */
#include "midi/MSC_Device.h"

#include "platform/core/CoreTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <mutex>

namespace pulvex {
namespace {

// Touched only on the application's thread: devices are made and freed there,
// and the posted messages are delivered there.
QHash<TWindowHandle, TMIDI_Device*>& windows()
{
    static QHash<TWindowHandle, TMIDI_Device*> w;
    return w;
}

// Starts at 1 so no window gets handle 0, which PostUtilityMessage treats as no window.
std::atomic<TWindowHandle> nextWindow{1};

struct PostedMessage {
    TWindowHandle window;
    unsigned message;
    std::uintptr_t param;
    std::function<void()> call; // set instead of a window
};
std::mutex postedMutex;
std::deque<PostedMessage> posted;

void deliverPosted();

// Lives on the application's thread and is woken through an eventfd: the
// callback thread touches no Qt object, only our queue under its lock.
class UtilityDispatcher : public QObject {
public:
    UtilityDispatcher() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), notifier_(fd_, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t n;
            // The descriptor is non-blocking, so this drains the counter until read fails, and the
            // next write fires the notifier again.
            while (::read(fd_, &n, sizeof n) > 0) {
            }
            deliverPosted();
        });
    }
    void wake()
    {
        const std::uint64_t one = 1;
        // Only fails when the counter is full, and then a wake-up is pending anyway.
        [[maybe_unused]] auto r = ::write(fd_, &one, sizeof one);
    }

private:
    int fd_;
    QSocketNotifier notifier_;
};

std::atomic<UtilityDispatcher*> dispatcher{nullptr};

void deliverPosted()
{
    std::deque<PostedMessage> batch;
    {
        std::lock_guard lock(postedMutex);
        // The queue is swapped out and delivered outside the lock, so a delivered message may post
        // again without deadlock, and the callback thread never waits on delivery.
        batch.swap(posted);
    }
    for (const PostedMessage& m : batch) {
        if (m.call)
            m.call();
        else if (TMIDI_Device* d = windows().value(m.window))
            d->WindowMessage(m.message, m.param);
    }
}

void post(PostedMessage m)
{
    UtilityDispatcher* d = dispatcher.load();
    // Before EnsureApplicationPosting has made the dispatcher, messages are dropped.
    if (!d)
        return;
    // The messages wait in our own queue; the application's thread is woken
    // once per batch and delivers them in order.
    bool wake;
    {
        std::lock_guard lock(postedMutex);
        // Only the first message into an empty queue writes the eventfd; later ones ride on that
        // pending wake-up, since delivery takes the whole queue.
        wake = posted.empty();
        posted.push_back(std::move(m));
    }
    if (wake)
        d->wake();
}

} // namespace

void EnsureApplicationPosting()
{
    // Without a QCoreApplication nothing is created, and posting stays off.
    if (!dispatcher.load() && QCoreApplication::instance()) {
        // Kept for the whole run: a callback may still wake it after the last device is gone.
        dispatcher = new UtilityDispatcher;
    }
}

void PostToApplication(std::function<void()> call)
{
    post({0, 0, 0, std::move(call)});
}

TWindowHandle AllocateUtilityWindow(TMIDI_Device* device)
{
    EnsureApplicationPosting();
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
    if (window != 0)
        post({window, message, param, {}});
}

void midi_callback(MidiHandle, MidiNotice notice, void* instance, std::uintptr_t param1, std::uintptr_t param2)
{
    auto* info = static_cast<TMidiCtlInfo*>(instance);
    switch (notice) {
    case MidiNotice::InData:
    case MidiNotice::InLongData:
    case MidiNotice::InLongError: {
        // Active sensing and timing clock are ignored.
        if (param1 == 0xFE || param1 == 0xF8)
            return;
        // With SysexOnly set, short messages are dropped and only system-exclusive data goes on.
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
        // A full ring buffer loses the item, and the device is sent an overflow message instead.
        if (ring_put(info->PBuffer, item))
            PostUtilityMessage(info->hWindow, WM_MIDI_INPUT_DATA, 0);
        else
            PostUtilityMessage(info->hWindow, WM_MIDI_OVERFLOW, 0);
        return;
    }
    case MidiNotice::OutDone:
        // param1 is passed on unchanged as the message's parameter.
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

QString MidiPortErrorText(MidiResult code, const std::string& def)
{
    const QString fallback = QString::fromStdString(def);
    switch (code) {
    case MidiErrUnspecified:
        return core::GetLangText(QStringLiteral("midi.port.unspecified"), fallback);
    case MidiErrBadDeviceId:
        return core::GetLangText(QStringLiteral("midi.port.baddevice"), fallback);
    case MidiErrNotEnabled:
        return core::GetLangText(QStringLiteral("midi.port.notenabled"), fallback);
    case MidiErrAllocated:
        return core::GetLangText(QStringLiteral("midi.port.allocated"), fallback);
    case MidiErrInvalidHandle:
        return core::GetLangText(QStringLiteral("midi.port.handle"), fallback);
    case MidiErrNoDriver:
        return core::GetLangText(QStringLiteral("midi.port.nodriver"), fallback);
    case MidiErrNoMem:
        return core::GetLangText(QStringLiteral("midi.port.nomem"), fallback);
    case MidiErrNotSupported:
        return core::GetLangText(QStringLiteral("midi.port.notsupported"), fallback);
    case MidiErrInvalidFlag:
        return core::GetLangText(QStringLiteral("midi.port.flag"), fallback);
    case MidiErrInvalidParam:
        return core::GetLangText(QStringLiteral("midi.port.param"), fallback);
    case MidiErrUnprepared:
        return core::GetLangText(QStringLiteral("midi.port.unprepared"), fallback);
    case MidiErrStillPlaying:
        return core::GetLangText(QStringLiteral("midi.port.stillplaying"), fallback);
    case MidiErrNotReady:
        return core::GetLangText(QStringLiteral("midi.port.busy"), fallback);
    default:
        // Codes without a text key return the caller's default text as it is.
        return fallback;
    }
}

} // namespace pulvex
