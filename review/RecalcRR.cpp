#include "review/RecalcRR.h"

#include "acquisition/devices/DeviceBase.h"
#include "platform/core/MessageBoxes.h"
#include "review/ECGParameters.h"
#include "review/ModalResults.h"
#include "review/SignalsView.h"
#include "platform/gui/WaitCursor.h"
#include "shell/lang/LangTables.h"

#include <QDoubleSpinBox>
#include <QRadioButton>

#include <memory>

namespace pulvex {
namespace {

void ShowError(TfmSignalsview& view, const QString& text)
{
    ShowMessage(MsgKind::Error, QString(), text, mbOK, &view);
}

} // namespace

void btnRecalcRRClick(TfmSignalsview& view, const TRRRecordWriter& writeRecord)
{
    TSignalsViewModel& model = view.Model;
    const QString id = model.PrevSessionID;
    if (model.DataViewType != dvtECG || id.isEmpty() || id == QStringLiteral(" "))
        return;
    if (ShowMessage(MsgKind::Confirmation, QString(),
                    GetLangText(QStringLiteral("svf.msg3"),
                                QStringLiteral("Вся информация о предыдущих вычислениях и\r\n"
                                               "исправлениях будет заменена. Продолжить?")),
                    mbYes | mbNo, &view) != mbYes)
        return;

    std::unique_ptr<TfmECGParameters> own;
    TfmECGParameters* dlg = fmECGParameters;
    if (!dlg) {
        own = std::make_unique<TfmECGParameters>(&view);
        dlg = own.get();
    }
    TDetectorSettings settings = ReadDetectorSettings(Database, id);
    dlg->EnsureBuilt();
    dlg->edtAlgorithmThreshold->setValue(settings.Threshold);
    dlg->edtAlgorithmSkipTime->setValue(settings.SkipTime);
    // Cancel or the close box leaves everything as it was.
    if ((view.ExecDialog ? view.ExecDialog(*dlg) : dlg->exec()) != mrOk)
        return;
    settings.Threshold = float(dlg->edtAlgorithmThreshold->value());
    settings.SkipTime = float(dlg->edtAlgorithmSkipTime->value());
    const bool adaptive = dlg->sRadioButton1->isChecked();
    if (!StoreDetectorSettings(Database, id, settings))
        ShowError(view, GetLangText(QStringLiteral("svf.msg.ecgparams_error"),
                                    QStringLiteral("Не удалось сохранить параметры обнаружения "
                                                   "R-зубцов у пациента.")));

    WaitCursor wait;
    const TBFDMapping* signal = model.SignalMapping();
    if (!signal) {
        ShowError(view, GetLangText(QStringLiteral("svf.msg.redetect_nosignal"),
                                    QStringLiteral("ЭКГ сеанса не загружена: RR-интервалы "
                                                   "пересчитать нельзя.")));
        return;
    }
    // The file's own rate: the device used last in this run may have another.
    const int rate = RecordingSampleRate(*signal, DeviceFrequency);
    QByteArray records;
    const bool detected =
        adaptive ? DetectRPeaksAdaptive(*signal, model.InverseSignal, rate, records, writeRecord)
                 : DetectRPeaksThreshold(*signal, model.InverseSignal, rate, settings, records,
                                         writeRecord);
    QString reason;
    if (!detected || !ReplaceRRDataFile(id, records, &reason)) {
        QString text = GetLangText(QStringLiteral("svf.msg.redetect_error"),
                                   QStringLiteral("Не удалось записать пересчитанные "
                                                  "RR-интервалы. Файлы сеанса остались прежними."));
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n") + reason;
        ShowError(view, text);
        return;
    }
    view.ReloadSession();
    model.FSetModified(false);
    model.IgnoreInvalidRR = false;
}

} // namespace pulvex
