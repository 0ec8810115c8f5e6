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
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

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

// The size w will have once shown. The notes page is built hidden, and a
// hidden page keeps its first size until its tab is shown.
QSize ShownSize(QWidget* w)
{
    QList<QWidget*> chain;
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        chain.prepend(p);
    for (QWidget* p : chain) {
        if (p->isVisible())
            continue;
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            p->setGeometry(stack->contentsRect());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget());
                   tabs && qobject_cast<QStackedWidget*>(p)) {
            // A hidden tab widget places its pages only once shown: as it will.
            QStyleOptionTabWidgetFrame option;
            option.initFrom(tabs);
            option.lineWidth =
                tabs->documentMode()
                    ? 0
                    : tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
            option.shape = tabs->tabBar()->shape();
            option.tabBarSize = tabs->tabBar()->sizeHint();
            option.tabBarRect = QRect(QPoint(0, 0), option.tabBarSize);
            p->setGeometry(
                tabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tabs));
        }
        if (p->layout())
            p->layout()->activate();
    }
    return w->size();
}

// Why a notes or anamnesis file is not shown, naming it once.
QString NotLoadedText(const QString& file, const QString& reason)
{
    QString text = Lang("mf.notes.loaderror", QStringLiteral("Error loading doc...\r\n"));
    if (!reason.contains(file))
        text += QDir::toNativeSeparators(file);
    if (!reason.isEmpty())
        text += QStringLiteral("\r(") + reason + u')';
    return text;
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
        const QString file = data->ID + QLatin1String(kConclusionFileName);
        if (SaveRtfFile(file, *rveRR->document(), &error)) {
            // What was on screen is never taken off it by a later check.
            LayoutGuard().Trust(file);
        } else {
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
        else if (SaveRtfFile(id + QLatin1String(kConclusionFileName), doc, &error)) {
            LayoutGuard().Trust(id + QLatin1String(kConclusionFileName));
            return true;
        }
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
    for (auto it = FUnsavedNotes.begin(); it != FUnsavedNotes.end();)
        it = write(it.key(), *it->Doc, it->Stamp) ? FUnsavedNotes.erase(it) : std::next(it);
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

bool TfmMain::ShowUnjudgedAnyway(const QString& file, const QString& reason)
{
    MessageRequest r;
    r.kind = MsgKind::Warning;
    r.text = SafeFormat(
        Lang("mf.notes.unjudged",
             QStringLiteral("Не удалось проверить документ перед показом:\r\n%s\r\n(%s)\r\n\r\n"
                            "Показать его всё равно? Документ, составленный со злым умыслом, "
                            "может надолго занять программу.")),
        QDir::toNativeSeparators(file), reason);
    r.buttons = mbYes | mbNo;
    r.defaultButton = mbNo;
    r.owner = this;
    return MessageBoxes().Show(r) == mbYes;
}

void TfmMain::ShowJudgedNotes(const QString& file, int load)
{
    if (load != FNotesLoad || !rveRR)
        return;
    QTextDocument* doc = rveRR->document();
    const QSize size = ShownSize(rveRR);
    const QFont font = doc->defaultFont();
    const TRtfLayoutGuard::Judgement* known = LayoutGuard().Known(file, size, font);
    if (!known) {
        // Waiting: the tab says so and takes no typing, which could go nowhere.
        SetNotesReadable(false);
        rveRR->setPlaceholderText(
            Lang("mf.notes.judging", QStringLiteral("Заметки проверяются перед показом…")));
        LayoutGuard().Judge(file, size, font, rveRR,
                            [this, file, load](const TRtfLayoutGuard::Judgement& judgement) {
                                if (judgement.verdict != TRtfLayoutGuard::Verdict::Unjudged)
                                    ShowJudgedNotes(file, load);
                                else if (load == FNotesLoad)
                                    ShowUnjudgedNotes(file, judgement.reason);
                            });
        return;
    }
    rveRR->setPlaceholderText(QString());
    QString reason;
    TRtfLayoutGuard::Load result = TRtfLayoutGuard::Load::Failed;
    if (known->verdict == TRtfLayoutGuard::Verdict::Fits) {
        // Read apart, then shown: built inside the shown document, the notes
        // cost the editor five times the work.
        auto* loaded = new QTextDocument(rveRR);
        loaded->setDefaultFont(font);
        result = LayoutGuard().LoadJudged(file, size, loaded, &reason);
        if (result == TRtfLayoutGuard::Load::Stale) {
            delete loaded;
            ShowJudgedNotes(file, load); // changed meanwhile: judged again
            return;
        }
        if (result == TRtfLayoutGuard::Load::Loaded)
            SetNotesDocument(loaded);
        else
            delete loaded;
    } else {
        reason = known->reason;
    }
    if (result != TRtfLayoutGuard::Load::Loaded)
        TellNotesNotShown(file, reason, LayoutGuard().FirstTelling(file));
}

void TfmMain::SetNotesDocument(QTextDocument* loaded)
{
    // The editor frees a document it made itself; one read here is freed here.
    const QPointer<QTextDocument> old = rveRR->document();
    rveRR->setDocument(loaded);
    if (old && old->parent() == rveRR)
        delete old.data();
    SetNotesReadable(true);
    rveRR->setPlaceholderText(QString());
    loaded->setModified(false);
    FNotesStamp = NotesStamp(FNotesSeance);
}

void TfmMain::SetNotesReadable(bool readable)
{
    FNotesUnreadable = !readable;
    rveRR->setReadOnly(!readable);
    for (QToolButton* b : {tbSaveRVE_RR, tbConclusionPaste, tbPrintRR})
        if (b)
            b->setEnabled(readable);
    if (miPast)
        miPast->setEnabled(readable);
}

void TfmMain::ShowUnjudgedNotes(const QString& file, const QString& why)
{
    const int load = FNotesLoad;
    rveRR->setPlaceholderText(QString());
    if (!ShowUnjudgedAnyway(file, why) || load != FNotesLoad)
        return; // stays empty and read-only
    auto* loaded = new QTextDocument(rveRR);
    loaded->setDefaultFont(rveRR->document()->defaultFont());
    QString reason;
    if (LoadRtfFile(file, loaded, &reason)) {
        SetNotesDocument(loaded);
        return;
    }
    delete loaded;
    TellNotesNotShown(file, reason, true);
}

void TfmMain::TellNotesNotShown(const QString& file, const QString& reason, bool tell)
{
    SetNotesReadable(false);
    rveRR->setPlaceholderText(QString());
    rveRR->document()->setModified(false);
    if (tell) {
        MessageRequest r;
        r.kind = MsgKind::Warning;
        r.text = NotLoadedText(file, reason);
        r.buttons = mbCancel; // the Close button
        r.owner = this;
        MessageBoxes().Show(r);
    }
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
        FUnsavedNotes.insert(FNotesSeance,
                             {std::shared_ptr<const QTextDocument>(doc->clone()), FNotesStamp});
    }
    // Emptied before every load: a failed load never leaves another seance's notes.
    ++FNotesLoad;
    SetNotesReadable(true);
    rveRR->setPlaceholderText(QString());
    rveRR->clear();
    FNotesSeance = data->ID;
    if (const auto kept = FUnsavedNotes.constFind(data->ID); kept != FUnsavedNotes.cend()) {
        const THeldNotes held = *kept;
        FUnsavedNotes.erase(kept);
        // Held text comes back over the file it was typed over; over one that
        // changed since (an answer received), only on the user's word.
        if (!NotesChangedSince(data->ID, held.Stamp) || ReplaceChangedNotes(data->ID)) {
            QTextDocument* back = held.Doc->clone(rveRR);
            SetNotesDocument(back);
            back->setModified(true);
            return;
        }
    }
    const QString file = data->ID + QLatin1String(kConclusionFileName);
    if (QFileInfo::exists(file))
        ShowJudgedNotes(file, FNotesLoad);
    rveRR->document()->setModified(false);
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
    // What the dialog shows: the file once judged, or nothing it may write over.
    // A document the program has not read is never written over: shown
    // read-only, with the reason at every opening.
    struct Shown {
        bool open = true;
        bool judging = false;
        bool failed = false;
    };
    const auto shown = std::make_shared<Shown>();
    QTextEdit* editor = fmRVFEditor->Document() ? fmRVFEditor->RichViewEdit1 : nullptr;
    const QSize size = ShownSize(editor);
    const QFont font = fmRVFEditor->Document()->defaultFont();
    const auto tell = [this, file](const QString& reason) {
        QString text = NotLoadedText(file, reason);
        text += QStringLiteral("\r\n\r\n") +
                Lang("mf.anamnez.readonly",
                     QStringLiteral("Анамнез открыт только для просмотра: файл не будет "
                                    "перезаписан."));
        ShowMessage(MsgKind::Warning, QString(), text, mbCancel, this);
    };
    // Reads the judged file into doc; false, told, when it is not to be shown. Null when its present version is yet to be judged.
    const auto read = [this, file, size, tell](const TRtfLayoutGuard::Judgement& known,
                                               QTextDocument* doc) -> std::optional<bool> {
        QString reason = known.reason;
        if (known.verdict == TRtfLayoutGuard::Verdict::Fits) {
            const TRtfLayoutGuard::Load load = LayoutGuard().LoadJudged(file, size, doc, &reason);
            if (load == TRtfLayoutGuard::Load::Stale)
                return std::nullopt;
            if (load == TRtfLayoutGuard::Load::Loaded)
                return true;
        }
        tell(reason);
        return false;
    };
    QTextDocument doc;
    doc.setDefaultFont(font);
    if (QFileInfo::exists(file)) {
        const TRtfLayoutGuard::Judgement* known = LayoutGuard().Known(file, size, font);
        const std::optional<bool> loaded = known ? read(*known, &doc) : std::nullopt;
        shown->judging = !loaded;
        shown->failed = loaded == false;
    } else {
        QFile builtIn(QStringLiteral(":/documents/Anamnez.rtf"));
        if (builtIn.open(QIODevice::ReadOnly))
            ReadRtf(builtIn.readAll(), &doc);
    }
    fmRVFEditor->LoadDocument(doc);
    fmRVFEditor->SetReadOnly(shown->failed);
    fmRVFEditor->Document()->setModified(false);
    // While the file is judged the dialog says so, takes no typing and cannot
    // be saved; the verdict fills it.
    const auto wait = [this, editor, shown](bool waiting) {
        fmRVFEditor->SetReadOnly(waiting || shown->failed);
        editor->setPlaceholderText(waiting ? Lang("mf.anamnez.judging",
                                                  QStringLiteral("Анамнез проверяется перед "
                                                                 "показом…"))
                                           : QString());
    };
    std::function<void(const TRtfLayoutGuard::Judgement&)> judged;
    judged = [this, file, size, font, shown, read, tell, wait,
              &judged](const TRtfLayoutGuard::Judgement& judgement) {
        if (!shown->open)
            return;
        QTextDocument doc;
        doc.setDefaultFont(font);
        std::optional<bool> loaded;
        if (judgement.verdict == TRtfLayoutGuard::Verdict::Unjudged) {
            QString reason;
            loaded = ShowUnjudgedAnyway(file, judgement.reason) && shown->open &&
                     LoadRtfFile(file, &doc, &reason);
            if (!*loaded && !reason.isEmpty())
                tell(reason);
        } else if (const TRtfLayoutGuard::Judgement* known =
                       LayoutGuard().Known(file, size, font)) {
            loaded = read(*known, &doc);
        }
        if (!loaded) { // the file changed meanwhile
            LayoutGuard().Judge(file, size, font, fmRVFEditor, judged);
            return;
        }
        if (!shown->open)
            return;
        shown->judging = false;
        shown->failed = !*loaded;
        if (*loaded)
            fmRVFEditor->LoadDocument(doc);
        fmRVFEditor->Document()->setModified(false);
        wait(false);
    };
    if (shown->judging) {
        wait(true);
        LayoutGuard().Judge(file, size, font, fmRVFEditor, judged);
    }
    const int result = ExecDialog ? ExecDialog(*fmRVFEditor) : fmRVFEditor->exec();
    shown->open = false;
    const bool judging = shown->judging;
    wait(false);
    if (result != QDialog::Accepted || judging || shown->failed)
        return false;
    QString error;
    if (!SaveRtfFile(file, *fmRVFEditor->Document(), &error)) {
        ShowError(this, "mf.anamnez.savefail", QStringLiteral("Не удалось сохранить анамнез:\r\n%s"),
                  error);
        return false;
    }
    LayoutGuard().Trust(file);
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
