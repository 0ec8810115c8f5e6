#include "sessions/TrainingCommon.h"

#include "acquisition/devices/DeviceBase.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"

#include <algorithm>

namespace pulvex {

namespace {

TTrainingCommonTexts g_texts;
bool g_textsRead = false;

} // namespace

void InitTrainingCommon()
{
    TTrainingCommonTexts& t = g_texts;
    t.RRChartTT = GetLangText("tf.common.rr.chart.tt", "(RR = %d мс; Пульс = %d уд./мин.)");
    t.SesCaption1 = GetLangText("tf.common.ses_caption1", "Сессия %d из %d");
    t.SesCaption3 = GetLangText("tf.common.ses_caption3", "тренинг");
    t.DeviceInitError =
        GetLangText("tf.common.device_init_error", "Не удалось проинициализировать устройство...");
    t.GameStartError =
        GetLangText("tf.common.game_start_error", "Ошибка запуска исполняемого файла:%s");
    t.GameLinkRefused = GetLangText(
        "tf.common.game_link_refused",
        "Сообщение игры не удалось прочесть, связь с игрой восстановлена. Записанное сохраняется.");
    t.FileError = GetLangText("tf.common.file_error", "Не удалось записать файл:\r\n%s");
    t.DeviceLost = GetLangText("tf.common.device_lost",
                               "Устройство перестало передавать данные (отключено?).");
    t.RecordingKept =
        GetLangText("tf.common.rec_kept", "Запись остановлена, записанные данные сохранены.");
    t.RecordingNone = GetLangText("tf.common.rec_none", "Запись остановлена, данные не сохранены.");
    t.BtnStart1 = GetLangText("tf.common.btn.start1", "Начать запись");
    t.BtnStart2 = GetLangText("tf.common.btn.start2", "Прервать");
    t.LblSetup = GetLangText("tf.common.lbl.setup", "Настройки");
    t.LblPPGScale = GetLangText("tf.common.lbl.ppg_scale", " Шкала ФПГ ");
    t.LblECGScale = GetLangText("tf.common.lbl.ecg_scale", " Шкала ЭКГ ");
    t.LblTimeScale = GetLangText("tf.common.lbl.time_scale", "Время, сек");
    t.LblRRScale = GetLangText("tf.common.lbl.rr_scale", " Шкала RR ");
    t.LblRRScaleMin = GetLangText("tf.common.lbl.rr_scale_min", "RR - минимум");
    t.LblRRScaleMax = GetLangText("tf.common.lbl.rr_scale_max", "RR - максимум");
    t.LblBeep = GetLangText("tf.common.lbl.beep", "Озвучивать R-зубец");
    t.LblAlg = GetLangText("tf.common.lbl.alg", " Алгоритм ");
    t.LblAlg2 = GetLangText("tf.common.lbl.alg2", "Задать параметры");
    t.LblAlg3 = GetLangText("tf.common.lbl.alg3", "Порог, мкВ");
    t.LblAlg4 = GetLangText("tf.common.lbl.alg4", "Пропуск, мс");
    t.LblInv = GetLangText("tf.common.lbl.inv", "Инвертировать ");
    t.LblFlowers = GetLangText("tf.common.lbl.flowers", "Выращено\r\nцветков");
    t.BtnSave = GetLangText("tf.common.btn.save", "Сохранить настройки");
    t.BtnSetup = GetLangText("tf.common.btn.setup", "Настройки");
    t.BtnSetupHint =
        GetLangText("tf.common.btn.setup.hint", "Сохранить настройки на уровне пациента");
    t.ScaleAuto = GetLangText("tf.common.scale.auto", "Автоматически");
    t.ScaleMin = GetLangText("tf.common.scale.min", "Минимум, мкВ");
    t.ScaleMax = GetLangText("tf.common.scale.max", "Максимум, мкВ");
    g_textsRead = true;
}

const TTrainingCommonTexts& TrainingTexts()
{
    if (!g_textsRead)
        InitTrainingCommon();
    return g_texts;
}

QString DeviceInitMessage()
{
    QString text = TrainingTexts().DeviceInitError;
    switch (LastDeviceOpenFailure()) {
    case TDeviceOpenFailure::NoDevice:
        text += QStringLiteral("\r\n") +
                GetLangText("tf.common.device_none",
                            "Устройство не найдено: подключите его к порту USB компьютера.");
        break;
    case TDeviceOpenFailure::NoAccess:
        text += QStringLiteral("\r\n") +
                GetLangText("tf.common.device_access",
                            "Нет доступа к USB-устройству: добавьте правило udev из файла README "
                            "(раздел «A real device») и подключите устройство заново.");
        break;
    case TDeviceOpenFailure::Unknown:
        break;
    }
    return text;
}

QString FormatSessionCaption(int n)
{
    return SafeFormat(TrainingTexts().SesCaption1, n, 6) + QStringLiteral(" - ") +
           TrainingTexts().SesCaption3;
}

QString FormatMinSec(float x)
{
    const int64_t s = RoundHalfEven(x);
    const int64_t sec = s % 60;
    return QString::number(s / 60) + u':' + (sec < 10 ? QStringLiteral("0") : QString()) +
           QString::number(sec);
}

QString FormatRRPulse(float rr)
{
    const double a = double(rr) * 1000.0;
    if (a > 0)
        return SafeFormat(TrainingTexts().RRChartTT, qint64(RoundHalfEven(a)),
                          qint64(RoundHalfEven(60000.0 / a)));
    return QStringLiteral(" ");
}

int CompareSingles(float a, float b)
{
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

float TrimmedMeanRR(QList<float>& values)
{
    const qsizetype n = values.size();
    if (n <= 0)
        return 0;
    std::sort(values.begin(), values.end(),
              [](float a, float b) { return CompareSingles(a, b) < 0; });
    const qsizetype lo = qsizetype(RoundHalfEven(double(n) * 0.05));
    const qsizetype hi = std::max<qsizetype>(qsizetype(RoundHalfEven(double(n) * 0.95)) - 1, 0);
    float sum = 0;
    for (qsizetype i = lo; i <= hi; ++i)
        sum += values[i];
    return float(double(sum) / double(hi - lo + 1));
}

} // namespace pulvex
