#pragma once
// The main window: participant list and course list on the left, the participant
// card, the results and the exchange on the right.
#include "shell/ui/FennickTV.h"
#include "shell/ui/Options.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QPushButton;

namespace pulvex {

class TFormContainer;
class TPatientTV;
class TCourseTV;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // Saves everything pending; with `saveSignalsView` also the results view.
    void SaveChanges(bool saveSignalsView);
    void miDeviceEmulationClick();

    // The participant list and the card.
    void ClearPatientTV();
    void FillPatientTV();
    void FillPatientInfo(const QString& id);
    void SavePatientChanges(PVirtualNode node);
    QString GetCurrentPatientSex() const;
    void PatientInfoChange(QObject* sender);
    void PatientTVFocusChanging(PVirtualNode oldNode, PVirtualNode newNode);
    void PatientTVFocusChanged(PVirtualNode node);

    // Own fields.
    bool SetPatientInfo = false;
    QStringList CfgFile;
    TFormContainer* fcTV = nullptr;
    TPatientTV* PatientTV = nullptr;
    TCourseTV* CourseTV = nullptr;
    bool IsSexChanged = false;
    // The values read from the options file, as handed to the program.
    TOptions Options;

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
    QTabWidget* pcResults;
    QWidget *tsECG, *sTabSheet1, *tsECGConclusion;
    QPushButton* bSesRR[6];
    QPushButton* bSesDynamicsRR;
    QToolButton *tbSaveRVE_RR, *tbConclusionCopyRR, *tbConclusionPaste, *tbPrintRR;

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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommands();
    void BuildLeftSide();
    void BuildRightSide();
    QWidget* BuildCard();
    void TranslateCaptions();
    void ApplyVariantLook();
    bool FShown = false;
    bool FDestroyed = false;
};

extern TfmMain* fmMain;

} // namespace pulvex
