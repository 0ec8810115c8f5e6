/*
 * Runs one CRV-to-BFD conversion from the progress dialog. ProcessIt checks the input file and the
 * output folder, and asks before using the program folder or adding to existing ECG data. It then
 * hands the work to ConvertCrvFile with a progress callback that moves the bar and pumps the event
 * queue through CheckCancel. A Cancel click or a window close sets IsCancel, which the next
 * callback returns to stop the conversion. Each result kind maps to one message box or a plain
 * return, and only Done yields true.
 */
#include "sessions/fmNSConvertor.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "sessions/CrvConverter.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmNSConvertor* fmNSConvertor = nullptr;

namespace {

// The bar counts from 0 to ProgressSteps, so progress is shown in tenths of a percent: done 250 of
// total 1000 gives 250 * 1000 / 1000 = 250.
constexpr int ProgressSteps = 1000;

} // namespace

TfmNSConvertor::TfmNSConvertor(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(GetLangText("nsconv.caption", "Ravelin - конвертор crv-файлов(ЭКГ, Нейрософт)"));
}

void TfmNSConvertor::Build()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    sProgressBar1 = new QProgressBar(this);
    sProgressBar1->setRange(0, ProgressSteps);
    sProgressBar1->setMinimumWidth(360);
    v->addWidget(sProgressBar1);
    sButton3 = new QPushButton(GetLangText("nsconv.btn.cancel", "Отменить"), this);
    sButton3->setAutoDefault(false);
    v->addWidget(sButton3, 0, Qt::AlignHCenter);
    // Cancel only raises IsCancel; the running conversion sees it at its next progress callback.
    connect(sButton3, &QPushButton::clicked, this, [this] { sButton3Click(); });
}

void TfmNSConvertor::closeEvent(QCloseEvent* e)
{
    // Closing the window during a conversion also raises IsCancel, so the conversion stops at its
    // next progress callback.
    FormClose();
    QDialog::closeEvent(e);
}

bool TfmNSConvertor::CheckCancel()
{
    // The conversion returns its result directly, so it runs on this thread; without this call the
    // Cancel click and the close event would not be delivered until it ends, and IsCancel could
    // not change.
    QCoreApplication::processEvents();
    return IsCancel;
}

bool TfmNSConvertor::ProcessIt()
{
    EnsureBuilt();
    // Blanks around the path are dropped; a missing path or one naming a folder ends the run with
    // an error box.
    const QString f = CRV_FN.trimmed();
    if (!QFileInfo(f).isFile()) {
        ShowMessage(MsgKind::Error, QString(),
                    GetLangText("nsconv.not_found", "Файл с таким именем не найден:\r\n") +
                        QDir::toNativeSeparators(f),
                    mbCancel, this);
        return false;
    }
    QString d = Out_DIR.trimmed();
    // An empty folder offers the program folder (AppDir) instead; any answer but Yes ends without
    // converting.
    if (d.isEmpty()) {
        if (ShowMessage(MsgKind::Confirmation, QString(),
                        GetLangText("nsconv.no_folder",
                                    "Вы не указали папку.\r\nКонвертировать в текущую папку?"),
                        mbYes | mbNo, this) != mbYes)
            return false;
        d = AppDir;
    }
    if (!QFileInfo(d).isDir()) {
        ShowMessage(
            MsgKind::Error, QString(),
            GetLangText("nsconv.folder_not_found", "Папка с таким названием не найдена:\r\n") +
                QDir::toNativeSeparators(d),
            mbCancel, this);
        return false;
    }
    // A trailing slash lets the file names below be appended directly: "/data/out" becomes
    // "/data/out/", and the check looks for "/data/out/ECG.bfd".
    if (!d.endsWith(u'/'))
        d += u'/';
    // The question is asked only when either output file already exists; without a Yes nothing is
    // converted.
    if ((QFileInfo::exists(d + QStringLiteral("ECG.bfd")) ||
         QFileInfo::exists(d + QStringLiteral("RR.bfd"))) &&
        ShowMessage(MsgKind::Confirmation, QString(),
                    GetLangText("nsconv.has_data",
                                "В данной папке уже имеются данные ЭКГ.\r\nВсе равно продолжить?"),
                    mbYes | mbNo, this) != mbYes)
        return false;

    // Cleared before each run, because a cancel or close left over from an earlier run would
    // otherwise stop this one at its first callback.
    IsCancel = false;
    sProgressBar1->setValue(0);
    const TCrvConversion r = ConvertCrvFile(f, d, [this](qint64 done, qint64 total) {
        // A zero or negative total keeps the bar at 0 instead of dividing by zero; the product is
        // formed in qint64 before the division.
        sProgressBar1->setValue(total > 0 ? int(done * ProgressSteps / total) : 0);
        return CheckCancel();
    });
    switch (r.Result) {
    case TCrvResult::Done:
        // Done fills the bar to ProgressSteps whatever fraction the last callback reported.
        sProgressBar1->setValue(ProgressSteps);
        return true;
    case TCrvResult::Cancelled:
        // A cancel gets no box; the call just reports failure.
        return false;
    case TCrvResult::Empty:
        ShowMessage(MsgKind::Information, QString(),
                    GetLangText("nsconv.empty", "Файл пустой...Конвертирование будет отменено."),
                    mbOK, this);
        return false;
    case TCrvResult::WrongSignature:
        ShowMessage(MsgKind::Information, QString(),
                    GetLangText("nsconv.signature", "Программа работает только с фалами\r\n"
                                                    "NeuroSoft CRV ASCII export file. Version 2.1"),
                    mbOK, this);
        return false;
    case TCrvResult::BadLine:
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(GetLangText("nsconv.bad_line",
                                           "Строка %d не является целым числом.\r\n"
                                           "Конвертирование отменено, данные папки не изменены."),
                               r.BadLineNo),
                    mbOK, this);
        return false;
    case TCrvResult::ReadFailed:
    case TCrvResult::WriteFailed:
        // Read and write failures share one box; the text key, the fallback text and the wording
        // depend on which one failed, and r.File names the file involved.
        ShowMessage(
            MsgKind::Error, QString(),
            SafeFormat(GetLangText(r.Result == TCrvResult::ReadFailed ? "nsconv.read_error"
                                                                      : "nsconv.write_error",
                                   r.Result == TCrvResult::ReadFailed
                                       ? "Не удалось прочитать файл:\r\n%s"
                                       : "Не удалось записать файл:\r\n%s\r\n"
                                         "Данные папки не изменены."),
                       QDir::toNativeSeparators(r.File)),
            mbOK, this);
        return false;
    }
    // Reached only for a result value outside the cases above, which counts as failure.
    return false;
}

} // namespace pulvex
