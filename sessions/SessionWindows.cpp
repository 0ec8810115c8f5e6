#include "sessions/SessionWindows.h"

#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmSesMessage.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingType.h"

namespace pulvex {

void CreateSessionWindows()
{
    fmTrainingType = new TfmTrainingType();
    fmSesDuration = new TfmSesDuration();
    fmSesDurationMon = new TfmSesDurationMon();
    // Before the training window, which hands it to its controller.
    fmSesMessage = new TfmSesMessage();
    fmTraining = new TfmTraining();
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
