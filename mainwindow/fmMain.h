#pragma once
// The main window: participant list and course list on the left, the participant
// card, the results and the exchange on the right.
#include "mainwindow/FennickTV.h"
#include "shell/options/Options.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QPrinter;
class QTextEdit;
class QUrl;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QPushButton;
class QTextDocument;

namespace pulvex {

class IBuiltOnFirstNeed;
class TRtfLayoutGuard;
class TFormContainer;
class TPatientTV;
class TCourseTV;
class TSyncPanel;
class TSeanceData;
class TfmPHPServerSync;
class TDBObject;
class IResultsView;
class ISeanceWindows;

// The add-seance command starts recording without the sex and anthropometry questions.
constexpr bool SkipSeanceChecks = true;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    void FormCreate();
    void FormShow();
    // False when the window stays open: something could not be written (one box
    // named it) and the user keeps it.
    bool FormClose();
    void FormDestroy();
    // Saves everything pending; with `saveSignalsView` also the results view.
    // False when something could not be saved (a box said why).
    bool SaveChanges(bool saveSignalsView);
    void miDeviceEmulationClick();

    // The participant list and the card.
    void ClearPatientTV();
    void FillPatientTV();
    void FillPatientInfo(const QString& id);
    // Writes the card into node's record when edited. False when it could not
    // be: the fields keep what was typed and the card stays edited. The reason
    // goes into *error when given, else into a box.
    bool SavePatientChanges(PVirtualNode node, QString* error = nullptr);
    QString GetCurrentPatientSex() const;
    // The heart-song frame's texts by key (card fields as shown, current seance).
    QString GetInfo(const QString& What) const;
    void PatientInfoChange(QObject* sender);
    void PatientTVFocusChanging(PVirtualNode oldNode, PVirtualNode newNode);
    void PatientTVFocusChanged(PVirtualNode node);
    void ActPatientAddExecute();
    void ActPatientDelExecute();
    void ActPatientFindExecute();
    void ActPatientInfoExecute();
    void SetVisiblePatientInfo(bool v);
    void SetPatientObservationView(bool patient, bool isRefresh);
    void sbPatientViewClick();
    void tbPatientAddFromTextClick();
    PVirtualNode AddRemotePatient();
    PVirtualNode AddRemoteSeance();
    // Arrow keys of the card's edits; true when the key was used.
    bool PatientKeyDown(QWidget* sender, int key);
    bool ENickNameKeyDown(int key);
    void LabelPatientNameClick(QLabel* sender);

    // The seance list and the recording road.
    void ActSeanceAddExecute();
    PVirtualNode AddSeanceRecord();
    bool RunMonitoringSeance(PVirtualNode node);
    bool RunTrainingSeance(PVirtualNode node);
    bool RunGameSeance(PVirtualNode node);
    void ActSeanceDelExecute();
    bool ConfirmNearNode(const QString& text, TFennickTV* tree, PVirtualNode node);
    void FillCourse();
    void CompletePendingSeances();
    void bSes0RRClick(QPushButton* sender);
    // The dynamics report of the focused seance; nothing without one.
    void bSesDynamicsRRClick();
    void CourseTVFocusChanging(PVirtualNode oldNode, PVirtualNode newNode);
    void CourseTVFocusChanged(PVirtualNode node);
    void CourseTVNodeClick(PVirtualNode node);
    void ActionList1Update();
    // Every holder of a path below a renamed record folder follows it.
    void DatabaseIDChanged(TDBObject* dbObject, const QString& oldID, const QString& newID);
    bool IsPatientListShown() const;

    // The web upload frame's handlers (fmMainSync.cpp): "Data.xml" and
    // "Conclusion.rtf" of the shown session before every send; nothing after it.
    void WriteSyncDataXml();
    void SyncAfterDataSend();

    // The seance notes, the anamnesis, help and About (fmMainNotes.cpp).
    // Writes the notes of node's seance when edited; with clearContent empties the
    // editor. False when they could not be written: the editor keeps them, edited.
    bool SaveRVEChanges(PVirtualNode node, bool clearContent);
    // Loads node's notes; nothing without a seance.
    void LoadConclusion(PVirtualNode node);
    // Writes every seance's notes still unwritten: the editor's, whatever is
    // focused, and those held for seances no longer shown. What cannot be written
    // (a missing folder, a file changed on disk since, a failed write) stays
    // held; each such seance comes back named, with the reason.
    QStringList WriteHeldNotes();
    void tbSaveRVE_RRClick();
    void tbPrintRRClick();
    void tbConclusionCopyRRClick();
    void tbConclusionPasteClick();
    void ActHelpExecute();
    void ActHelpAboutExecute();
    // True when the anamnesis was saved.
    bool bAnamnezClick();
    // The notes page's widgets, built when the page first shows or a seance's notes load.
    void EnsureNotesBuilt();
    // The course list's widgets and CourseTV, built with the first course view or fill.
    void EnsureCourseBuilt();
    QString ProgramTitle() const;
    // Tests replace the printer question, the desktop's opener and modal runs.
    std::function<bool(QPrinter&, QWidget*)> AskPrinter;
    std::function<bool(const QUrl&)> OpenUrl;
    std::function<int(QDialog&)> ExecDialog;

    // Own fields.
    TfmPHPServerSync* fmPHPServerSync = nullptr;
    bool SetPatientInfo = false;
    QStringList CfgFile;
    TFormContainer* fcTV = nullptr;
    TPatientTV* PatientTV = nullptr;
    // None until the course list is built.
    TCourseTV* CourseTV = nullptr;
    bool IsSexChanged = false;
    // The values read from the options file, as handed to the program.
    TOptions Options;
    // The results view on tsECG; none when the program has none installed.
    std::unique_ptr<IResultsView> fmSignalsView;
    // The session dialogs and windows; none when the program has none installed.
    ISeanceWindows* SeanceWindows = nullptr;
    // Brings the results tab to the front once when 1.
    int tsResultsRRTag = 0;
    QTimer ActionListTimer;

    // Commands.
    QAction *ActPatientAdd, *ActPatientDel, *ActPatientInfo, *ActPatientFind;
    QAction *ActSeanceAdd, *ActSeanceDel, *ActSetup, *miDeviceEmulation, *ActHelp, *ActHelpAbout;
    QMenu *miPatients, *miSeance, *N1, *miHelp;
    QAction *miPatientsMenu, *miSeanceMenu, *N1Menu, *miHelpMenu;
    QToolBar* TB;
    QAction *tbPatientAddFromText, *tbPatientInfo, *tbNSImport, *tbSetup;
    QMenu *pmPatientTV, *pmEdits, *pmEditsRO;
    QAction *N6, *N7, *N5, *miCopy, *miPast, *N4, *miCopyRO;

    // Left side.
    QWidget* PatientsTab;
    QLabel* PPatientCaption;
    QToolButton* sbPatientView;
    QSplitter* Splitter1;

    // Right side.
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *tsResultsRR, *tsSyncPanel, *tsSolwen;
    TSyncPanel* SyncPanel = nullptr;
    QTabWidget* pcResults;
    QWidget *tsECG, *sTabSheet1, *tsECGConclusion;
    QPushButton* bSesRR[6]; // bSes0RR to bSes5RR, Tag = index
    QPushButton* bSesDynamicsRR;
    // On the notes page: none until it is built.
    QToolButton *tbSaveRVE_RR = nullptr, *tbConclusionCopyRR = nullptr,
                *tbConclusionPaste = nullptr, *tbPrintRR = nullptr;
    QTextEdit* rveRR = nullptr;

    // The participant card.
    QWidget *PPatientNick, *PPatientgeneralInfo;
    QLineEdit *ENickName, *ESurname, *EAge, *EAddress, *EPhone, *EEducation, *EOccupation, *EJob;
    QLabel *lblPatientNickName, *lblPatientName, *lblPatientAge, *lblPatientAddress,
        *lblPatientPhone, *lblPatientEducation, *lblPatientOccupation, *lblPatientJob, *Label1;
    QRadioButton *sRadioButton1, *sRadioButton2;
    QLabel *sLabel1, *LAntro1, *LAntro5, *LAntro2, *LAntro4_1, *LAntro4_2, *LAntro3_1, *LAntro3_2;
    QLineEdit *EAntro1, *EAntro5, *EAntro2, *EAntro4, *EAntro3_M;
    QComboBox* EAntro3_W;

    // Module texts kept for the window's lifetime.
    QString TextShowPatients;  // "mf.l1"
    QString TextShowCourse;    // "mf.l2"
    QString TextCourseCaption; // "mf.l3"
    QString TextPatientsCaption; // "mf.l4"
    QString TextNewPatient;    // "mf.msg1"
    QString TextDeletePatient; // "mf.msg2"

    // Judges each version of the notes and the anamnesis before it is shown.
    TRtfLayoutGuard& LayoutGuard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommands();
    void BuildLeftSide();
    void BuildRightSide();
    void BuildNotesCommands();
    void BuildNotesPage(QWidget* page);
    void BuildNotesEditor(QVBoxLayout* page);
    void TranslateNotesCaptions();
    QWidget* BuildCard();
    void TranslateCaptions();
    void WireSyncPanel();
    void WireCourseTV();
    // The focused seance of the course list; none before the list is built.
    TSeanceData* FocusedSeance() const;
    void ApplyVariantLook();
    bool RunSeance(PVirtualNode node, int kind);
    // Reports a record folder that could not be removed entirely.
    void ReportDeleteFailure(const char* key, const QString& def, const QString& id);
    void DeleteFailedSeanceNode(PVirtualNode node);
    // Widens the lists' side so a seance's caption shows whole.
    void FitListsWidth();
    // The participant and the caption of a seance, for a box about its notes.
    QString NotesSeanceName(const QString& id) const;
    // Shows the notes file of the seance the editor holds once judged; the
    // load it belongs to must still be the latest.
    void ShowJudgedNotes(const QString& file, int load);
    // Asks whether a document that could not be judged is to be shown anyway.
    bool ShowUnjudgedAnyway(const QString& file, const QString& reason);
    void ShowUnjudgedNotes(const QString& file, const QString& why);
    // Shows a document read apart, editable.
    void SetNotesDocument(QTextDocument* loaded);
    // The notes file is not shown, for that reason: empty and read-only; told
    // when tell.
    void TellNotesNotShown(const QString& file, const QString& reason, bool tell);
    // Whether the editor holds the seance's notes: when not (being checked or
    // refused), it takes no typing and the tab's commands that would save,
    // print or paste into what is not there are off.
    void SetNotesReadable(bool readable);
    IBuiltOnFirstNeed* FNotesPage = nullptr;
    bool FShown = false;
    bool FDestroyed = false;
    // The seance folder whose notes the editor holds; they are written nowhere else.
    QString FNotesSeance;
    // Its "z.rvf" could not be read: the editor stays empty and read-only for it.
    bool FNotesUnreadable = false;
    // A failed save of the notes was told during this turn of the event loop.
    bool FNotesFailureTold = false;
    // Lays out each version of the notes and the anamnesis before they are shown.
    TRtfLayoutGuard* FLayoutGuard = nullptr;
    // Counts the loads of the notes: a verdict that comes after another load
    // began shows nothing.
    int FNotesLoad = 0;
    // The seance left unsaved as the focus left it (its notes or the results
    // view's corrections could not be written): the focus goes back to it.
    PVirtualNode FSeanceHeldNode = nullptr;
    // The focus is going back to the held seance: nothing is saved or loaded anew.
    bool FSeanceReturning = false;
    // The same for the participant whose card could not be written.
    PVirtualNode FPatientHeldNode = nullptr;
    bool FPatientReturning = false;
    // What a seance's notes file was when last read or written, so that text
    // typed over it never silently replaces a file changed since (an answer).
    struct TNotesStamp {
        bool Exists = false;
        qint64 Size = -1;
        qint64 Modified = 0;
        bool operator==(const TNotesStamp&) const = default;
    };
    static TNotesStamp NotesStamp(const QString& seanceID);
    static bool NotesChangedSince(const QString& seanceID, const TNotesStamp& read);
    TNotesStamp FNotesStamp;
    struct THeldNotes {
        // A copy of the document, not its HTML: that would lose what HTML
        // cannot say (a list's start, a picture's bytes).
        std::shared_ptr<const QTextDocument> Doc;
        TNotesStamp Stamp;
    };
    // Unwritten notes of seances no longer shown, by folder, until shown again.
    QHash<QString, THeldNotes> FUnsavedNotes;
    // Held notes and the editor's own below a folder that was deleted on purpose.
    void DropNotesUnder(const QString& folder);
    // Asks whether text typed over the seance's notes replaces the file that
    // changed on disk since; true for yes.
    bool ReplaceChangedNotes(const QString& seanceID);
};

extern TfmMain* fmMain;

// The main window's caption in the variant, which is also the program's title.
QString VariantCaption(bool onlineVariant);

} // namespace pulvex
