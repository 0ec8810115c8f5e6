// The main window's documents: the seance notes (rveRR), the anamnesis, help and About.
#include "mainwindow/fmMain.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/SafeFormat.h"
#include "platform/print/RichTextPrint.h"
#include "platform/richedit/RichTextEdit.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfLayoutGuard.h"
#include "platform/richtext/RtfReader.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/RtfExport.h"
#include "mainwindow/TreeRules.h"
#include "mainwindow/fmAbout.h"
#include "mainwindow/fmRVFEditor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace pulvex {

namespace {

QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

void ShowError(QWidget* owner, const char* key, const QString& def, const QString& reason)
{
    ShowMessage(MsgKind::Error, QString(), Lang(key, def).replace(QLatin1String("%s"), reason),
                mbOK, owner);
}

} // namespace

QString TfmMain::ProgramTitle() const
{
    return ApplicationTitle().isEmpty() ? windowTitle() : ApplicationTitle();
}

bool TfmMain::SaveRVEChanges(PVirtualNode node, bool clearContent)
{
    if (!rveRR || !rveRR->document()->isModified())
        return true;
    const TSeanceData* data = CourseTV ? CourseTV->GetSeanceData(node) : nullptr;
    // The editor may hold another seance's notes, or none it could read: never
    // written over this seance's file.
    if (!data || data->ID.isEmpty() || data->ID != FNotesSeance || FNotesUnreadable)
        return true;
    // A seance deleted meanwhile keeps no notes: its folder is not made again.
    if (QFileInfo(data->ID).isDir()) {
        // Notes that changed on disk since they were read (an answer received)
        // are replaced only on the user's word; otherwise the file stays and is shown.
        if (NotesChangedSince(data->ID, FNotesStamp) && !ReplaceChangedNotes(data->ID)) {
            rveRR->clear();
            rveRR->document()->setModified(false);
            FNotesSeance.clear();
            if (!clearContent)
                LoadConclusion(node);
            return true;
        }
        QString error;
        if (!SaveRtfFile(data->ID + QLatin1String(kConclusionFileName), *rveRR->document(),
                         &error)) {
            // The text stays on screen, edited, for the next try or a save elsewhere.
            // One user action may save twice (leaving the list saves, then empties
            // it); its failure is told once.
            if (!FNotesFailureTold) {
                ShowError(this, "mf.notes.savefail",
                          QStringLiteral("Не удалось сохранить заметки обследования:\r\n%s"),
                          error);
                FNotesFailureTold = true;
                QTimer::singleShot(0, this, [this] { FNotesFailureTold = false; });
            }
            return false;
        }
        FNotesStamp = NotesStamp(data->ID);
    }
    if (clearContent) {
        rveRR->clear();
        // Emptied while its seance may stay focused: what is typed next is no
        // longer that seance's notes.
        FNotesSeance.clear();
    }
    rveRR->document()->setModified(false);
    return true;
}

QString TfmMain::NotesSeanceName(const QString& id) const
{
    QString patient;
    for (PVirtualNode n = PatientTV ? PatientTV->GetFirst() : nullptr; n;
         n = PatientTV->GetNextSibling(n)) {
        const TPatientData* p = PatientTV->GetPatientData(n);
        if (p && !p->ID.isEmpty() && id.startsWith(p->ID, Qt::CaseInsensitive))
            patient = PatientTV->GetNodeCaption(n);
    }
    QString seance;
    for (PVirtualNode n = CourseTV ? CourseTV->GetFirst() : nullptr; n && seance.isEmpty();
         n = CourseTV->GetNextSibling(n))
        if (CourseTV->GetSeanceData(n)->ID == id)
            seance = CourseTV->GetCaption(n);
    if (seance.isEmpty()) {
        // No longer listed: its record tells its date.
        QStringList record;
        try {
            LoadInfoFile(id + QStringLiteral("Info.txt"), record);
        } catch (const std::exception&) {
            // Named by its folder below.
        }
        const QString date = InfoGetValue(record, QStringLiteral("Date"));
        seance = date.isEmpty()
                     ? QDir::toNativeSeparators(id)
                     : SeanceCaption(Lang("mf.msg23", QStringLiteral("Обследование от")),
                                     Lang("mf.msg24", QStringLiteral("[не завершено]")), date,
                                     InfoGetValue(record, QStringLiteral("Status")));
    }
    return patient.isEmpty() ? seance : patient + QStringLiteral(", ") + seance;
}

TfmMain::TNotesStamp TfmMain::NotesStamp(const QString& seanceID)
{
    // Only a file can hold someone's text.
    const QFileInfo file(seanceID + QLatin1String(kConclusionFileName));
    if (!file.isFile())
        return {};
    return {true, file.size(), file.lastModified().toMSecsSinceEpoch()};
}

// A file removed since replaces nobody's text.
bool TfmMain::NotesChangedSince(const QString& seanceID, const TNotesStamp& read)
{
    const TNotesStamp now = NotesStamp(seanceID);
    return now.Exists && now != read;
}

bool TfmMain::ReplaceChangedNotes(const QString& seanceID)
{
    MessageRequest r;
    r.kind = MsgKind::Confirmation;
    r.text = SafeFormat(
        Lang("mf.notes.changed",
             QStringLiteral("Заметки обследования «%s» изменились на диске после того, как был "
                            "набран текст (например, получен ответ врача).\r\n\r\nЗаменить "
                            "их набранным текстом? «Нет» оставит файл, а набранный текст "
                            "будет потерян.")),
        NotesSeanceName(seanceID));
    r.buttons = mbYes | mbNo;
    r.defaultButton = mbNo;
    r.owner = this;
    return MessageBoxes().Show(r) == mbYes;
}

QStringList TfmMain::WriteHeldNotes()
{
    QStringList failed;
    const auto write = [&](const QString& id, const QTextDocument& doc, const TNotesStamp& read) {
        QString error;
        // A missing folder is also what an unmounted data folder looks like:
        // the notes are not dropped for it.
        if (!QFileInfo(id).isDir())
            error = SafeFormat(Lang("mf.notes.nofolder",
                                    QStringLiteral("папка обследования не найдена: %s")),
                               QDir::toNativeSeparators(id));
        else if (NotesChangedSince(id, read))
            error = Lang("mf.notes.changedsince",
                         QStringLiteral("файл заметок изменился на диске после того, как был "
                                        "набран текст; откройте обследование, чтобы выбрать, "
                                        "какой текст оставить"));
        else if (SaveRtfFile(id + QLatin1String(kConclusionFileName), doc, &error))
            return true;
        failed << SafeFormat(Lang("mf.closefail.notes", QStringLiteral("Заметки: %s")),
                             NotesSeanceName(id)) +
                      QStringLiteral(":\r\n") + error;
        return false;
    };
    // The editor's own notes, whether or not their seance is still focused.
    if (rveRR && rveRR->document()->isModified() && !FNotesSeance.isEmpty() && !FNotesUnreadable &&
        write(FNotesSeance, *rveRR->document(), FNotesStamp)) {
        rveRR->document()->setModified(false);
        FNotesStamp = NotesStamp(FNotesSeance);
    }
    for (auto it = FUnsavedNotes.begin(); it != FUnsavedNotes.end();) {
        QTextDocument doc;
        doc.setHtml(it->Html);
        it = write(it.key(), doc, it->Stamp) ? FUnsavedNotes.erase(it) : std::next(it);
    }
    return failed;
}

void TfmMain::DropNotesUnder(const QString& folder)
{
    for (auto it = FUnsavedNotes.begin(); it != FUnsavedNotes.end();)
        it = it.key().startsWith(folder, Qt::CaseInsensitive) ? FUnsavedNotes.erase(it)
                                                              : std::next(it);
    if (rveRR && !FNotesSeance.isEmpty() && FNotesSeance.startsWith(folder, Qt::CaseInsensitive)) {
        rveRR->clear();
        rveRR->document()->setModified(false);
        FNotesSeance.clear();
    }
}

TRtfLayoutGuard& TfmMain::LayoutGuard()
{
    if (!FLayoutGuard)
        FLayoutGuard = new TRtfLayoutGuard(this);
    return *FLayoutGuard;
}

void TfmMain::LoadConclusion(PVirtualNode node)
{
    const TSeanceData* data = CourseTV ? CourseTV->GetSeanceData(node) : nullptr;
    if (!data)
        return;
    EnsureNotesBuilt();
    QTextDocument* doc = rveRR->document();
    if (doc->isModified() && !FNotesSeance.isEmpty()) {
        // Notes that could not be written stay with their seance.
        if (FNotesSeance == data->ID)
            return;
        FUnsavedNotes.insert(FNotesSeance, {doc->toHtml(), FNotesStamp});
    }
    // Emptied before every load: a failed load never leaves another seance's notes.
    rveRR->setReadOnly(false);
    rveRR->clear();
    FNotesSeance = data->ID;
    FNotesUnreadable = false;
    if (const auto kept = FUnsavedNotes.constFind(data->ID); kept != FUnsavedNotes.cend()) {
        const THeldNotes held = *kept;
        FUnsavedNotes.erase(kept);
        // Held text comes back over the file it was typed over; over one that
        // changed since (an answer received), only on the user's word.
        if (!NotesChangedSince(data->ID, held.Stamp) || ReplaceChangedNotes(data->ID)) {
            rveRR->setHtml(held.Html);
            doc->setModified(true);
            FNotesStamp = NotesStamp(data->ID);
            return;
        }
    }
    const QString file = data->ID + QLatin1String(kConclusionFileName);
    if (QFileInfo::exists(file)) {
        QString reason;
        // Read apart, then shown: built inside the shown document, the notes
        // cost the editor five times the work.
        auto* loaded = new QTextDocument(rveRR);
        loaded->setDefaultFont(doc->defaultFont());
        const TRtfLayoutGuard::Load load =
            LayoutGuard().LoadFile(file, loaded, rveRR->size(), &reason);
        if (load == TRtfLayoutGuard::Load::Loaded) {
            // The editor frees a document it made itself; one read here is freed here.
            const QPointer<QTextDocument> old = doc;
            rveRR->setDocument(loaded);
            if (old && old->parent() == rveRR)
                delete old.data();
            doc = loaded;
        } else {
            delete loaded;
            rveRR->setReadOnly(true);
            FNotesUnreadable = true;
        }
        if (load == TRtfLayoutGuard::Load::Failed) {
            QString text = Lang("mf.notes.loaderror", QStringLiteral("Error loading doc...\r\n"));
            if (!reason.contains(file))
                text += QDir::toNativeSeparators(file);
            if (!reason.isEmpty())
                text += QStringLiteral("\r(") + reason + u')';
            MessageRequest r;
            r.kind = MsgKind::Warning;
            r.text = text;
            r.buttons = mbCancel; // the Close button
            r.owner = this;
            MessageBoxes().Show(r);
        }
    }
    doc->setModified(false);
    FNotesStamp = NotesStamp(data->ID);
}

void TfmMain::tbSaveRVE_RRClick()
{
    if (rveRR)
        SaveDocumentAsRtf(this, *rveRR->document());
}

void TfmMain::tbPrintRRClick()
{
    if (!rveRR)
        return;
    const TPrinter printer = NewPrinter(false, this);
    if (!printer || !AskPrinter || !AskPrinter(*printer, this))
        return;
    PrintRichText(*printer, *rveRR->document(), ProgramTitle());
}

void TfmMain::tbConclusionCopyRRClick()
{
    if (rveRR)
        rveRR->copy();
}

void TfmMain::tbConclusionPasteClick()
{
    if (rveRR && !rveRR->isReadOnly())
        rveRR->paste();
}

void TfmMain::ActHelpExecute()
{
    const QString chm = AppDir + QStringLiteral("HELP/help.chm");
    QString html = AppDir + QStringLiteral("HELP/index.html");
    // The page of the interface's language comes before the compiled help, which
    // speaks the default language; the default page is the last resort.
    const QString own = FindPathNoCase(
        AppDir, QStringLiteral("HELP/") +
                    QFileInfo(Lang("mf.help.page", QStringLiteral("index.html"))).fileName());
    if (!own.isEmpty() && QFileInfo(own) != QFileInfo(html) && QFileInfo(own).isFile())
        html = own;
    // A compiled help file only when the desktop has something that opens it.
    else if (QFileInfo(chm).isFile() && OpenUrl && OpenUrl(QUrl::fromLocalFile(chm)))
        return;
    if (!QFileInfo(html).isFile())
        return;
    // Without a browser the press would do nothing visible; the page can still be opened by hand.
    if (!OpenUrl || !OpenUrl(QUrl::fromLocalFile(html)))
        ShowMessage(MsgKind::Information, QString(),
                    SafeFormat(Lang("mf.help.noviewer",
                                    QStringLiteral("Не найдена программа, которая открыла бы "
                                                   "справку. Откройте её в браузере:\r\n%s")),
                               QDir::toNativeSeparators(html)),
                    mbOK, this);
}

void TfmMain::ActHelpAboutExecute()
{
    ShowAboutBox(this);
}

bool TfmMain::bAnamnezClick()
{
    PVirtualNode node = PatientTV ? PatientTV->GetPatientNode(PatientTV->FocusedNode()) : nullptr;
    const TDataObject* patient = node ? PatientTV->GetPatientData(node) : nullptr;
    if (!patient || !fmRVFEditor)
        return false;
    const QString file = patient->ID + QLatin1String(kAnamnesisFileName);
    QTextDocument doc;
    // A document the program has not read is never written over: shown
    // read-only, with the reason at every opening.
    bool unread = false;
    if (QFileInfo::exists(file)) {
        QString reason;
        unread = LayoutGuard().LoadFile(file, &doc, fmRVFEditor->size(), &reason) !=
                 TRtfLayoutGuard::Load::Loaded;
        if (unread) {
            QString text = Lang("mf.notes.loaderror", QStringLiteral("Error loading doc...\r\n"));
            if (!reason.contains(file))
                text += QDir::toNativeSeparators(file);
            if (!reason.isEmpty())
                text += QStringLiteral("\r(") + reason + u')';
            text += QStringLiteral("\r\n\r\n") +
                    Lang("mf.anamnez.readonly",
                         QStringLiteral("Анамнез открыт только для просмотра: файл не будет "
                                        "перезаписан."));
            ShowMessage(MsgKind::Warning, QString(), text, mbCancel, this);
        }
    } else {
        QFile builtIn(QStringLiteral(":/documents/Anamnez.rtf"));
        if (builtIn.open(QIODevice::ReadOnly))
            ReadRtf(builtIn.readAll(), &doc);
    }
    fmRVFEditor->LoadDocument(doc);
    fmRVFEditor->SetReadOnly(unread);
    fmRVFEditor->Document()->setModified(false);
    const int result = ExecDialog ? ExecDialog(*fmRVFEditor) : fmRVFEditor->exec();
    if (result != QDialog::Accepted || unread)
        return false;
    QString error;
    if (!SaveRtfFile(file, *fmRVFEditor->Document(), &error)) {
        ShowError(this, "mf.anamnez.savefail", QStringLiteral("Не удалось сохранить анамнез:\r\n%s"),
                  error);
        return false;
    }
    return true;
}

void TfmMain::BuildNotesCommands()
{
    // The description and table items belong to no editor of this window.
    N6->setVisible(false);
    N7->setVisible(false);
    N5->setShortcut(QKeySequence::SelectAll);
    miCopy->setShortcut(QKeySequence::Copy);
    miPast->setShortcut(QKeySequence::Paste);
    connect(miPast, &QAction::triggered, this, &TfmMain::tbConclusionPasteClick);
    AskPrinter = AskPrinterWithDialog;
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void TfmMain::BuildNotesEditor(QVBoxLayout* page)
{
    rveRR = new RichTextEdit(tsECGConclusion);
    rveRR->setObjectName(QStringLiteral("rveRR"));
    rveRR->setAcceptRichText(true);
    rveRR->setContextMenuPolicy(Qt::CustomContextMenu);
    page->addWidget(rveRR, 1);
    connect(N5, &QAction::triggered, rveRR, &QTextEdit::selectAll);
    connect(miCopy, &QAction::triggered, rveRR, &QTextEdit::copy);
    connect(rveRR, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmEdits->popup(rveRR->viewport()->mapToGlobal(at)); });
    // Labelled buttons: the desktop's icon themes carry no copy, paste or print
    // pictures everywhere. The labels are the translated hints.
    const auto wire = [this](QToolButton* b, void (TfmMain::*run)()) {
        b->setEnabled(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, [this, run] { (this->*run)(); });
    };
    wire(tbSaveRVE_RR, &TfmMain::tbSaveRVE_RRClick);
    wire(tbConclusionCopyRR, &TfmMain::tbConclusionCopyRRClick);
    wire(tbConclusionPaste, &TfmMain::tbConclusionPasteClick);
    wire(tbPrintRR, &TfmMain::tbPrintRRClick);
}

} // namespace pulvex
