#pragma once
// The MIDI engine over in-memory ports, and a way to let queued notices arrive.
#include "midi/MSC_Definitions.h"
#include "platform/midi/MemoryMidiBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pulvex::test {

inline MemoryMidiPort MemPort(const std::string& name, int technology = MidiTechPort)
{
    MemoryMidiPort p;
    p.caps.productName = name;
    p.caps.technology = technology;
    return p;
}

inline void Pump()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Pumps the event loop until the condition holds or five seconds pass.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class MemoryPortsFixture : public ::testing::Test {
protected:
    void SetUp() override { SetMidiBackends({ports}); }
    void TearDown() override
    {
        Pump();
        SetMidiBackends({std::make_shared<MemoryMidiBackend>()});
    }
    // Makes the layer read the configured ports again.
    void Refresh() { SetMidiBackends({ports}); }

    std::shared_ptr<MemoryMidiBackend> ports = std::make_shared<MemoryMidiBackend>();
};

using Bytes = std::vector<std::uint8_t>;

// The text of the engine's error that the call raises.
inline QString Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EMSC_Error& e) {
        return e.text();
    } catch (const EAbstractError& e) {
        return QString::fromLatin1(e.what());
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace pulvex::test
