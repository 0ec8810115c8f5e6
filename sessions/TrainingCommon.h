#pragma once
// What the session windows share: the common texts ("tf.common.") and the captions
// of the time, the RR interval and the session, and the threshold's trimmed mean.
#include <QList>
#include <QString>

namespace pulvex {

struct TTrainingCommonTexts {
    QString RRChartTT;       // tf.common.rr.chart.tt
    QString SesCaption1;     // tf.common.ses_caption1
    QString SesCaption3;     // tf.common.ses_caption3
    QString DeviceInitError; // tf.common.device_init_error
    QString GameStartError;  // tf.common.game_start_error
    QString GameLinkRefused; // tf.common.game_link_refused
    QString FileError;       // tf.common.file_error
    QString DeviceLost;      // tf.common.device_lost
    QString RecordingKept;   // tf.common.rec_kept
    QString RecordingNone;   // tf.common.rec_none
    QString BtnStart1;       // tf.common.btn.start1
    QString BtnStart2;       // tf.common.btn.start2
    QString LblSetup;        // tf.common.lbl.setup
    QString LblPPGScale;     // tf.common.lbl.ppg_scale
    QString LblECGScale;     // tf.common.lbl.ecg_scale
    QString LblTimeScale;    // tf.common.lbl.time_scale
    QString LblRRScale;      // tf.common.lbl.rr_scale
    QString LblRRScaleMin;   // tf.common.lbl.rr_scale_min
    QString LblRRScaleMax;   // tf.common.lbl.rr_scale_max
    QString LblBeep;         // tf.common.lbl.beep
    QString LblAlg;          // tf.common.lbl.alg
    QString LblAlg2;         // tf.common.lbl.alg2
    QString LblAlg3;         // tf.common.lbl.alg3
    QString LblAlg4;         // tf.common.lbl.alg4
    QString LblInv;          // tf.common.lbl.inv
    QString LblFlowers;      // tf.common.lbl.flowers
    QString BtnSave;         // tf.common.btn.save
    QString BtnSetup;        // tf.common.btn.setup
    QString BtnSetupHint;    // tf.common.btn.setup.hint
    QString ScaleAuto;       // tf.common.scale.auto
    QString ScaleMin;        // tf.common.scale.min
    QString ScaleMax;        // tf.common.scale.max
};

// Module initialisation: reads every common text once; runs after the language
// tables are loaded. Calling it again reads them again (a test that changed tables).
void InitTrainingCommon();
// The texts; read on first use when the module was not initialised.
const TTrainingCommonTexts& TrainingTexts();

// The device-init error, with the last driver's reason on a second line when it gave one.
QString DeviceInitMessage();
// "Сессия n из 6 - тренинг".
QString FormatSessionCaption(int n);
// Seconds, rounded (ties to even), as "m:ss".
QString FormatMinSec(float x);
// "(RR = ... мс; Пульс = ... уд./мин.)" for an interval in seconds; " " when not above 0.
QString FormatRRPulse(float rr);

int CompareSingles(float a, float b);
// Mean of the sorted values without the lowest and highest 5 %; 0 for no values.
// Sorts `values` in place.
float TrimmedMeanRR(QList<float>& values);

} // namespace pulvex
