#include "sessions/SessionWindows.h"

#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingType.h"

namespace pulvex {

void CreateSessionWindows(const std::function<void()>& afterTraining)
{
    fmSesDuration = new TfmSesDuration();
    // Before the training window, which hands it to its controller.
    fmSesMessage = new TfmSesMessage();
    fmTrainingType = new TfmTrainingType();
    fmTraining = new TfmTraining();
    if (afterTraining)
        afterTraining();
    fmSesDurationMon = new TfmSesDurationMon();
}

void DestroySessionWindows()
{
    delete fmTraining;
    fmTraining = nullptr;
    delete fmSesMessage;
    fmSesMessage = nullptr;
    delete fmSesDurationMon;
    fmSesDurationMon = nullptr;
    delete fmSesDuration;
    fmSesDuration = nullptr;
    delete fmTrainingType;
    fmTrainingType = nullptr;
}

} // namespace pulvex
