#pragma once
// The monitoring seance of the RR-only device, without widgets: a live
// rhythmogram, and from the user's click 301 intervals into the seance's
// "RR.bfd", after which the window closes itself.
#include "sessions/MiniSessionController.h"

namespace pulvex {

class TTrainingMonMiniController : public TMiniSessionController {
public:
    explicit TTrainingMonMiniController(TMiniSessionEnvironment env);

    // Prepares the live view into the seance folder ID and opens the device. False
    // (after the warning box) when it does not open.
    bool Begin(const QString& ID);
    // After the window closed: frees the device. True only when an interval was
    // stored; a file that took none is removed.
    bool Finish() override;
    void ReadTick() override;
    void StartClick() override;

    QString StartButtonText() const;
    qint64 Stored() const { return m_stored; }

private:
    float m_startTime = -1;
};

} // namespace pulvex
