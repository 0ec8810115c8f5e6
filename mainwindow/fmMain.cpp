/*
 * The program's main window. The constructor sets the style and builds the commands, menus and
 * tool bar, then the participant and course lists on the left and the card, results, sync and
 * Solwen pages on the right of a splitter. FormCreate then reads the options, applies the
 * variant's caption and colours, installs the results view, creates the list forms, the database
 * and the single windows, and starts a 100 ms timer for command updates. The first show opens the
 * database and fills the list. Closing saves the results view, notes and card, and asks before
 * losing anything.
 */
#include "mainwindow/fmMain.h"

#include "platform/richtext/RtfLayoutGuard.h"
#include "mainwindow/ApplyOptions.h"

#include "shell/Database.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/Icons.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/TreeRules.h"
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmFind.h"
#include "mainwindow/fmTextInput.h"
#include "mainwindow/fmRVFEditor.h"
#include "mainwindow/fmAlgorithmSetup.h"
#include "shell/SeanceData.h"
#include "shell/options/SeanceRules.h"
#include "sync/SyncPanel.h"
#include "sync/fmPHPServerSync.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "platform/gui/BuiltOnFirstNeed.h"
#include "platform/gui/ProgramStyle.h"
#include "platform/gui/TabVisibility.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace pulvex {

TfmMain* fmMain = nullptr;

namespace {
// The split between the lists and the pages before the window is maximised;
// the pages take what the window gains.
constexpr int kListsWidth = 330;
// Only the starting split: the stretch factors set in the constructor give any extra width to the
// pages side.
constexpr int kPagesWidth = 770;

// Passes the key as Latin-1 text and def as GetLangText's second argument. Most callers pass the
// widget's current text there.
QString Lang(const char* key, const QString& def)
{
    return GetLangText(QLatin1String(key), def);
}

// Fixed at 150 px and wrapped, so a long translated caption grows in height instead of pushing the
// fields aside.
QLabel* CaptionLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFixedWidth(150);
    l->setWordWrap(true);
    return l;
}

// A page most runs never show: its widgets come with its first show or first need.
class TPageOnFirstShow final : public TBuiltOnFirstNeed<QWidget> {
public:
    // The builder is kept and called once, from Build, with this page as its argument.
    explicit TPageOnFirstShow(std::function<void(QWidget*)> build) : FBuild(std::move(build)) {}

protected:
    void Build() override { FBuild(this); }

private:
    std::function<void(QWidget*)> FBuild;
};

// Every text field of the card takes at most 128 characters and is at least 260 px wide.
QLineEdit* CardEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(128);
    e->setMinimumWidth(260);
    return e;
}

// Non-negative whole numbers typed as plain digits: a locale's group or decimal
// separator would be let in and dropped later, silently making 72.5 into 725,
// and no measure of a body is below zero. A stored value is shown as it is (an
// empty value stays empty). A refused key is not refused in silence: the user
// who types "72.5" hears it and reads why at the field.
void AcceptDigits(QLineEdit* e)
{
    // The pattern matches the empty string too, so a field can be cleared. In "72.5" the dot is
    // refused and inputRejected fires.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    // Beeps, then shows the hint just below the field's left edge, tied to the field.
    QObject::connect(e, &QLineEdit::inputRejected, e, [e] {
        QApplication::beep();
        QToolTip::showText(
            e->mapToGlobal(QPoint(0, e->height())),
            Lang("mf.msg.wholenumbers", QStringLiteral("Поле принимает только целые числа")), e);
    });
}

// The card's white ground, painted under its controls, which keep the window's colours.
class TWhitePanel : public QWidget {
protected:
    // Fills the whole rect white on every paint; the child controls draw on top with their own
    // palette.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// A card field narrowed to 80–120 px that takes digits only.
QLineEdit* IntegerEdit(QWidget* parent)
{
    auto* e = CardEdit(parent);
    AcceptDigits(e);
    e->setMaximumWidth(120);
    e->setMinimumWidth(80);
    return e;
}
} // namespace

// The window caption for the online or the oximeter variant, each through its own language key.
QString VariantCaption(bool onlineVariant)
{
    return onlineVariant ? Lang("mf.tavix.caption", QStringLiteral("Cevrano-онлайн"))
                         : Lang("mf.caption", QStringLiteral("Cevrano oximeter"));
}

// The order matters: the style comes first, then the commands and both sides, and FormCreate comes
// last, because its caption translation reads every action, menu, label and tab made before.
TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent)
{
    // The style both looks build on, set before any widget is made: set later, every
    // widget made by then would be polished again.
    QApplication::setStyle(CreateProgramStyle());
    NameTheDefaultFontFamily();
    setObjectName(QStringLiteral("fmMain"));
    resize(1100, 720);
    BuildCommands();
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    layout->addWidget(Splitter1);
    setCentralWidget(central);
    BuildLeftSide();
    BuildRightSide();
    // The lists side gets no stretch, so resizing the window grows only the pages.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kListsWidth, kPagesWidth});
    FormCreate();
    // Started now, without waiting: the first notes shown need not wait for it.
    LayoutGuard().Start();
}

TfmMain::~TfmMain()
{
    // FormDestroy returns at once when it has already run.
    FormDestroy();
}

void TfmMain::BuildCommands()
{
    // Used only for commands with no handler here (ActSetup), which stay disabled.
    const auto action = [this](const QString& caption, TToolIcon icon) {
        auto* a = new QAction(MakeToolIcon(icon), caption, this);
        // Wired by the windows that carry these commands out; until then they do nothing.
        a->setEnabled(false);
        return a;
    };
    // Connects each action's trigger to the given member function of this window.
    const auto command = [this](const QString& caption, TToolIcon icon, void (TfmMain::*run)()) {
        auto* a = new QAction(MakeToolIcon(icon), caption, this);
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    ActPatientAdd = command(QStringLiteral("Добавить нового участника"), tiPatientAdd,
                            &TfmMain::ActPatientAddExecute);
    ActPatientDel = command(QStringLiteral("Удалить участника"), tiPatientDel,
                            &TfmMain::ActPatientDelExecute);
    ActPatientInfo = command(QStringLiteral("Информация об участнике"), tiPatientInfo,
                             &TfmMain::ActPatientInfoExecute);
    ActPatientFind = command(QStringLiteral("Найти участника"), tiPatientFind,
                             &TfmMain::ActPatientFindExecute);
    ActSeanceAdd = command(QStringLiteral("Новое обследование"), tiSeanceAdd,
                           &TfmMain::ActSeanceAddExecute);
    ActSeanceDel = command(QStringLiteral("Удалить обследование"), tiSeanceDel,
                           &TfmMain::ActSeanceDelExecute);
    ActSetup = action(QStringLiteral("Настройки программы"), tiSetup);
    ActHelp = command(QStringLiteral("Справка"), tiHelp, &TfmMain::ActHelpExecute);
    ActHelpAbout = command(QStringLiteral("О программе"), tiHelp, &TfmMain::ActHelpAboutExecute);
    // A checked item that carries the emulation state through miDeviceEmulationClick.
    miDeviceEmulation = new QAction(QStringLiteral("Эмуляция устройства"), this);
    miDeviceEmulation->setCheckable(true);
    miDeviceEmulation->setChecked(false);
    connect(miDeviceEmulation, &QAction::triggered, this, [this] { miDeviceEmulationClick(); });

    miPatients = new QMenu(QStringLiteral("Участники"), this);
    miPatients->addAction(ActPatientAdd);
    miPatients->addAction(ActPatientDel);
    // A hidden menu copy that forwards its trigger to ActPatientInfo.
    QAction* infoItem = miPatients->addAction(ActPatientInfo->icon(), ActPatientInfo->text());
    infoItem->setVisible(false);
    connect(infoItem, &QAction::triggered, ActPatientInfo, &QAction::trigger);
    miPatients->addAction(ActPatientFind);
    miSeance = new QMenu(QStringLiteral("Обследования"), this);
    miSeance->addAction(ActSeanceAdd);
    miSeance->addAction(ActSeanceDel);
    N1 = new QMenu(QStringLiteral("Настройки"), this);
    // A hidden menu copy of the setup command, connected to nothing.
    QAction* setupItem = N1->addAction(ActSetup->icon(), ActSetup->text());
    setupItem->setVisible(false);
    N1->addAction(miDeviceEmulation);
    miHelp = new QMenu(QStringLiteral("&?"), this);
    miHelp->addAction(ActHelp);
    miHelp->addSeparator();
    miHelp->addAction(ActHelpAbout);
    miPatientsMenu = menuBar()->addMenu(miPatients);
    miSeanceMenu = menuBar()->addMenu(miSeance);
    N1Menu = menuBar()->addMenu(N1);
    miHelpMenu = menuBar()->addMenu(miHelp);
    // The help menu is hidden, while Help stays reachable from the tool bar.
    miHelpMenu->setVisible(false);

    TB = new QToolBar(QStringLiteral("TB"), this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    TB->setIconSize(QSize(32, 32));
    TB->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TB->addAction(ActPatientAdd);
    TB->addAction(ActPatientDel);
    // Hidden, but its trigger is still wired to tbPatientAddFromTextClick.
    tbPatientAddFromText = TB->addAction(MakeToolIcon(tiMail), QString());
    tbPatientAddFromText->setVisible(false);
    connect(tbPatientAddFromText, &QAction::triggered, this, [this] { tbPatientAddFromTextClick(); });
    TB->addAction(ActPatientFind);
    tbPatientInfo = TB->addAction(ActPatientInfo->icon(), ActPatientInfo->text());
    tbPatientInfo->setVisible(false);
    connect(tbPatientInfo, &QAction::triggered, ActPatientInfo, &QAction::trigger);
    TB->addSeparator();
    // Hidden in FormCreate.
    tbNSImport = TB->addAction(MakeToolIcon(tiImport), QString());
    TB->addAction(ActSeanceAdd);
    TB->addAction(ActSeanceDel);
    tbSetup = TB->addAction(ActSetup->icon(), ActSetup->text());
    tbSetup->setVisible(false);
    TB->addAction(ActHelp);
    addToolBar(Qt::TopToolBarArea, TB);

    // The participant list's context menu, popped up at the click point by the connection made in
    // FormCreate.
    pmPatientTV = new QMenu(this);
    pmPatientTV->addAction(ActPatientAdd);
    pmPatientTV->addAction(ActPatientDel);
    // The conclusion editor's menus; the editor itself comes with the documents window.
    pmEdits = new QMenu(this);
    N6 = pmEdits->addAction(QStringLiteral("Описание"));
    N7 = pmEdits->addAction(QStringLiteral("Таблица"));
    N5 = pmEdits->addAction(QStringLiteral("Выделить все"));
    miCopy = pmEdits->addAction(QStringLiteral("Копировать"));
    miPast = pmEdits->addAction(QStringLiteral("Вставить"));
    pmEditsRO = new QMenu(this);
    // Texts are copied from N5 and miCopy; TranslateCaptions copies them again after translating
    // those two.
    N4 = pmEditsRO->addAction(N5->text());
    miCopyRO = pmEditsRO->addAction(miCopy->text());
}

void TfmMain::BuildLeftSide()
{
    // The left side is a header, with the list caption and the list/course toggle button, above
    // the form container that FormCreate adds.
    PatientsTab = new QWidget(Splitter1);
    PatientsTab->setObjectName(QStringLiteral("PatientsTab"));
    PatientsTab->setMinimumWidth(240);
    auto* col = new QVBoxLayout(PatientsTab);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QWidget(PatientsTab);
    header->setObjectName(QStringLiteral("PPatientHeader"));
    header->setFixedHeight(34);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    PPatientCaption = new QLabel(QStringLiteral("  Участники"), header);
    QFont f = PPatientCaption->font();
    f.setBold(true);
    // The caption font is 15% larger; a 9 pt font becomes 10.35 pt.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    PPatientCaption->setFont(f);
    sbPatientView = new QToolButton(header);
    sbPatientView->setIcon(MakeToolIcon(tiShowCourse));
    sbPatientView->setAutoRaise(true);
    sbPatientView->setIconSize(QSize(20, 20));
    sbPatientView->setObjectName(QStringLiteral("sbPatientView"));
    connect(sbPatientView, &QToolButton::clicked, this, [this] { sbPatientViewClick(); });
    row->addWidget(PPatientCaption, 1);
    row->addWidget(sbPatientView);
    col->addWidget(header);
    // The form container takes its place in FormCreate.
    Splitter1->addWidget(PatientsTab);
}

QWidget* TfmMain::BuildCard()
{
    // Made without a parent; BuildRightSide hands it to a scroll area, which then owns it.
    auto* card = new TWhitePanel;
    card->setObjectName(QStringLiteral("Card"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(24, 18, 24, 18);
    col->setSpacing(10);

    PPatientNick = new QWidget(card);
    auto* nick = new QGridLayout(PPatientNick);
    nick->setContentsMargins(0, 0, 0, 0);
    nick->setHorizontalSpacing(12);
    lblPatientNickName = CaptionLabel(QStringLiteral("Идентификатор"), PPatientNick);
    ENickName = CardEdit(PPatientNick);
    QFont big = ENickName->font();
    big.setBold(true);
    ENickName->setFont(big);
    lblPatientNickName->setBuddy(ENickName);
    ENickName->setObjectName(QStringLiteral("ENickName"));
    nick->addWidget(lblPatientNickName, 0, 0);
    nick->addWidget(ENickName, 0, 1);
    nick->setColumnStretch(2, 1);
    col->addWidget(PPatientNick);

    PPatientgeneralInfo = new QWidget(card);
    PPatientgeneralInfo->setObjectName(QStringLiteral("PPatientgeneralInfo"));
    auto* grid = new QGridLayout(PPatientgeneralInfo);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int r = 0;
    // The lambda holds r by reference and raises it, so rows follow the call order: the sex row
    // falls on row 7 and the section title on row 8.
    const auto addRow = [&](QLabel*& label, const QString& text, QLineEdit*& edit) {
        label = CaptionLabel(text, PPatientgeneralInfo);
        edit = CardEdit(PPatientgeneralInfo);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    };
    addRow(lblPatientName, QStringLiteral("Фамилия"), ESurname);
    addRow(lblPatientAge, QStringLiteral("Возраст"), EAge);
    EAge->setMaximumWidth(120);
    // Age takes digits only, like the measures below.
    AcceptDigits(EAge);
    addRow(lblPatientAddress, QStringLiteral("Адрес"), EAddress);
    addRow(lblPatientPhone, QStringLiteral("Телефон"), EPhone);
    addRow(lblPatientEducation, QStringLiteral("Образование"), EEducation);
    addRow(lblPatientOccupation, QStringLiteral("Профессия"), EOccupation);
    addRow(lblPatientJob, QStringLiteral("Место работы"), EJob);
    Label1 = CaptionLabel(QStringLiteral("Пол"), PPatientgeneralInfo);
    auto* sexRow = new QHBoxLayout;
    sRadioButton1 = new QRadioButton(QStringLiteral("мужской"), PPatientgeneralInfo);
    sRadioButton2 = new QRadioButton(QStringLiteral("женский"), PPatientgeneralInfo);
    sexRow->addWidget(sRadioButton1);
    sexRow->addWidget(sRadioButton2);
    sexRow->addStretch(1);
    grid->addWidget(Label1, r, 0);
    grid->addLayout(sexRow, r, 1);
    ++r;

    sLabel1 = new QLabel(QStringLiteral("Антропометрические данные"), PPatientgeneralInfo);
    QFont section = sLabel1->font();
    section.setBold(true);
    sLabel1->setFont(section);
    sLabel1->setContentsMargins(0, 12, 0, 2);
    // The section title spans both the caption and the field column.
    grid->addWidget(sLabel1, r++, 0, 1, 2);
    const auto addInt = [&](QLabel*& label, const QString& text, QLineEdit*& edit) {
        label = CaptionLabel(text, PPatientgeneralInfo);
        edit = IntegerEdit(PPatientgeneralInfo);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        // Left-aligned, so the narrowed number fields keep their limited width.
        grid->addWidget(edit, r, 1, Qt::AlignLeft);
        ++r;
    };
    addInt(LAntro1, QStringLiteral("Рост, см"), EAntro1);
    addInt(LAntro5, QStringLiteral("Вес, кг"), EAntro5);
    // Kept in the record but never shown.
    LAntro2 = new QLabel(QStringLiteral("Размах рук, см"), PPatientgeneralInfo);
    EAntro2 = IntegerEdit(PPatientgeneralInfo);
    LAntro4_1 = new QLabel(QStringLiteral("Расстояние между зрачками, мм"), PPatientgeneralInfo);
    LAntro4_2 = new QLabel(QStringLiteral("(измеряется линейкой перед зеркалом)"), PPatientgeneralInfo);
    EAntro4 = IntegerEdit(PPatientgeneralInfo);
    LAntro3_1 = new QLabel(QStringLiteral("Размах плеч, см"), PPatientgeneralInfo);
    LAntro3_2 = new QLabel(QStringLiteral("(измеряется «акушерским» тазомером)"), PPatientgeneralInfo);
    EAntro3_M = IntegerEdit(PPatientgeneralInfo);
    EAntro3_W = new QComboBox(PPatientgeneralInfo);
    for (QWidget* w : {static_cast<QWidget*>(LAntro2), static_cast<QWidget*>(EAntro2),
                       static_cast<QWidget*>(LAntro4_1), static_cast<QWidget*>(LAntro4_2),
                       static_cast<QWidget*>(EAntro4), static_cast<QWidget*>(LAntro3_1),
                       static_cast<QWidget*>(LAntro3_2), static_cast<QWidget*>(EAntro3_M),
                       static_cast<QWidget*>(EAntro3_W)})
        w->hide();
    // Column 2 takes any extra width, so the fields do not widen beyond their own limits.
    grid->setColumnStretch(2, 1);
    col->addWidget(PPatientgeneralInfo);
    col->addStretch(1);

    // Every field change reports to PatientInfoChange with the changed widget, so one handler
    // serves the whole card.
    for (QLineEdit* e : {ENickName, ESurname, EAge, EAddress, EPhone, EEducation, EOccupation, EJob,
                         EAntro1, EAntro5, EAntro2, EAntro4, EAntro3_M})
        connect(e, &QLineEdit::textChanged, this, [this, e] { PatientInfoChange(e); });
    connect(EAntro3_W, &QComboBox::currentIndexChanged, this, [this] { PatientInfoChange(EAntro3_W); });
    // Queued: a click that ends the edit lands on the row it was aimed at first.
    connect(
        ENickName, &QLineEdit::editingFinished, this, [this] { PatientTV->SortByName(); },
        Qt::QueuedConnection);
    // clicked fires only on the user's activation, so checking a button from code is not reported
    // as a change.
    for (QRadioButton* b : {sRadioButton1, sRadioButton2})
        connect(b, &QRadioButton::clicked, this, [this, b] { PatientInfoChange(b); });
    // Events of these fields and labels go to this window's event filter.
    for (QLineEdit* e : {ENickName, ESurname, EAge, EAddress, EPhone, EEducation, EOccupation, EJob})
        e->installEventFilter(this);
    for (QLabel* l : {lblPatientNickName, lblPatientName, lblPatientAge, lblPatientAddress,
                      lblPatientPhone, lblPatientEducation, lblPatientOccupation, lblPatientJob,
                      LAntro1, LAntro5})
        l->installEventFilter(this);
    return card;
}

void TfmMain::BuildRightSide()
{
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // The card scrolls when the window is too small to show it whole.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(BuildCard());
    TabSheet1 = scroll;
    PageControl1->addTab(TabSheet1, QStringLiteral("Информация"));

    tsResultsRR = new QWidget;
    auto* results = new QHBoxLayout(tsResultsRR);
    results->setContentsMargins(4, 4, 4, 4);
    // A column: each shown session button sits directly below the one before.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    // One hint for each of the six session buttons, by index.
    const char* const hints[6] = {"Базовая сессия", "Данные по 1-ой сессии",
                                  "Данные по 2-ой сессии", "Данные по 3-й сессии",
                                  "Данные по 4-ой сессии", "Данные по 5-ой сессии"};
    for (int i = 0; i < 6; ++i) {
        // bSesRR[0] shows "1", is named bSes0RR and carries Tag 0. Every button reports to
        // bSes0RRClick with itself as the argument.
        bSesRR[i] = new QPushButton(QString::number(i + 1), tsResultsRR);
        bSesRR[i]->setObjectName(QStringLiteral("bSes%1RR").arg(i));
        bSesRR[i]->setProperty("Tag", i);
        bSesRR[i]->setToolTip(QString::fromUtf8(hints[i]));
        bSesRR[i]->setFixedSize(52, 44);
        bSesRR[i]->setIconSize(QSize(16, 16));
        QPushButton* b = bSesRR[i];
        connect(b, &QPushButton::clicked, this, [this, b] { bSes0RRClick(b); });
        buttons->addWidget(bSesRR[i]);
    }
    // The stretch pushes the dynamics button to the bottom of the column.
    buttons->addStretch(1);
    // Disabled here; FormCreate enables it only when a dynamics report is installed.
    bSesDynamicsRR = new QPushButton(QStringLiteral("Σ"), tsResultsRR);
    bSesDynamicsRR->setFixedSize(52, 44);
    bSesDynamicsRR->setEnabled(false);
    connect(bSesDynamicsRR, &QPushButton::clicked, this, [this] { bSesDynamicsRRClick(); });
    buttons->addWidget(bSesDynamicsRR);
    results->addLayout(buttons);
    pcResults = new QTabWidget(tsResultsRR);
    tsECG = new QWidget;
    sTabSheet1 = new QWidget;
    BuildNotesCommands();
    // The notes page is built on its first show or need. FNotesPage keeps it so EnsureNotesBuilt
    // can force the build.
    auto* notes = new TPageOnFirstShow([this](QWidget* page) { BuildNotesPage(page); });
    tsECGConclusion = notes;
    FNotesPage = notes;
    pcResults->addTab(tsECG, QStringLiteral("ВРС"));
    pcResults->addTab(sTabSheet1, QStringLiteral("ВРС-TP"));
    // The second results tab is added but kept hidden.
    SetTabShown(pcResults, sTabSheet1, false);
    pcResults->addTab(tsECGConclusion, QStringLiteral("Заметки"));
    results->addWidget(pcResults, 1);
    PageControl1->addTab(tsResultsRR, QStringLiteral("Результаты обследования"));

    // Built with the window though its tab is hidden: its size hint sets the split
    // between the lists and the card.
    tsSyncPanel = SyncPanel = new TSyncPanel;
    PageControl1->addTab(tsSyncPanel, QStringLiteral("Синхронизация"));
    tsSolwen = new QWidget;
    PageControl1->addTab(tsSolwen, QStringLiteral("Solwen"));
    Splitter1->addWidget(PageControl1);
}

// Runs once, as the notes page's builder. It translates its own captions at the end, because
// TranslateCaptions skips them while the page is unbuilt.
void TfmMain::BuildNotesPage(QWidget* page)
{
    auto* notesPage = new QVBoxLayout(page);
    auto* notesBar = new QHBoxLayout;
    notesPage->addLayout(notesBar);
    // Creates the button through the reference, so the member is set, and returns it for the
    // layout; every button starts disabled.
    const auto noteButton = [page](QToolButton*& b) {
        b = new QToolButton(page);
        b->setEnabled(false);
        return b;
    };
    notesBar->addWidget(noteButton(tbSaveRVE_RR));
    notesBar->addWidget(noteButton(tbConclusionCopyRR));
    notesBar->addWidget(noteButton(tbConclusionPaste));
    notesBar->addWidget(noteButton(tbPrintRR));
    notesBar->addStretch(1);
    BuildNotesEditor(notesPage);
    TranslateNotesCaptions();
}

void TfmMain::EnsureNotesBuilt()
{
    FNotesPage->EnsureBuilt();
}

void TfmMain::TranslateNotesCaptions()
{
    tbSaveRVE_RR->setToolTip(Lang("mf.notes.btn1", tbSaveRVE_RR->toolTip()));
    tbConclusionCopyRR->setToolTip(Lang("mf.notes.btn2", tbConclusionCopyRR->toolTip()));
    tbConclusionPaste->setToolTip(Lang("mf.notes.btn3", tbConclusionPaste->toolTip()));
    tbPrintRR->setToolTip(Lang("mf.notes.btn4", tbPrintRR->toolTip()));
    // Each button's text becomes its translated tool tip.
    for (QToolButton* b : {tbSaveRVE_RR, tbConclusionCopyRR, tbConclusionPaste, tbPrintRR})
        b->setText(b->toolTip());
}

// Every caption passes its current text as the default, so a key with no translation keeps what
// the widget already shows.
void TfmMain::TranslateCaptions()
{
    SyncPanel->SyncLoadLang();
    PageControl1->setTabText(PageControl1->indexOf(tsSyncPanel),
                             GetLangText(QStringLiteral("Sync.Tab"), QString()));
    struct Cmd { QAction* action; const char* key; };
    const Cmd commands[] = {
        {ActPatientAdd, "mf.mm1.1"}, {ActPatientDel, "mf.mm1.2"}, {ActPatientInfo, "mf.mm1.3"},
        {ActPatientFind, "mf.mm1.4"}, {ActSeanceAdd, "mf.mm2.1"},  {ActSeanceDel, "mf.mm2.2"},
        {ActSetup, "mf.mm3.1"},       {miDeviceEmulation, "mf.mm3.2"}, {ActHelp, "mf.mm4.1"},
        {ActHelpAbout, "mf.mm4.2"}};
    for (const Cmd& c : commands) {
        c.action->setText(Lang(c.key, c.action->text()));
        // The tool tip always follows the action's translated text.
        c.action->setToolTip(c.action->text());
    }
    tbPatientInfo->setText(ActPatientInfo->text());
    tbSetup->setText(ActSetup->text());
    N6->setText(Lang("mf.pm1", N6->text()));
    N7->setText(Lang("mf.pm2", N7->text()));
    N5->setText(Lang("mf.pm3", N5->text()));
    miCopy->setText(Lang("mf.pm4", miCopy->text()));
    miPast->setText(Lang("mf.pm5", miPast->text()));
    // The read-only menu's items copy the translated texts of their editable twins.
    N4->setText(N5->text());
    miCopyRO->setText(miCopy->text());
    miPatients->setTitle(Lang("mf.mm1", miPatients->title()));
    miSeance->setTitle(Lang("mf.mm2", miSeance->title()));
    N1->setTitle(Lang("mf.mm3", N1->title()));
    miHelp->setTitle(Lang("mf.mm4", miHelp->title()));

    TextShowPatients = Lang("mf.l1", QStringLiteral("Показать список участников"));
    TextShowCourse = Lang("mf.l2", QStringLiteral("Показать список обследований\r\nдля указанного участника"));
    // The two leading spaces match the list caption set in BuildLeftSide.
    TextCourseCaption = QStringLiteral("  ") + Lang("mf.l3", QStringLiteral("Обследования"));
    TextPatientsCaption = QStringLiteral("  ") + Lang("mf.l4", QStringLiteral("Участники"));
    TextNewPatient = Lang("mf.msg1", QStringLiteral("Безымянный"));
    TextDeletePatient = Lang("mf.msg2", QStringLiteral("Участник \"%s\" будет удалён.Удалить?"));

    // Translates one tab found by its page, so the tab's position does not matter.
    const auto tab = [](QTabWidget* pages, QWidget* page, const char* key) {
        const int i = pages->indexOf(page);
        pages->setTabText(i, Lang(key, pages->tabText(i)));
    };
    tab(PageControl1, TabSheet1, "mf.tab1");
    tab(PageControl1, tsResultsRR, "mf.tab2");
    tab(pcResults, tsECG, "mf.tab1.1");
    struct Lbl { QLabel* label; const char* key; };
    const Lbl labels[] = {
        {lblPatientNickName, "mf.l5"}, {lblPatientName, "mf.l6"},      {lblPatientAge, "mf.l7"},
        {lblPatientAddress, "mf.l8"},  {lblPatientPhone, "mf.l9"},     {lblPatientEducation, "mf.l10"},
        {lblPatientOccupation, "mf.l11"}, {lblPatientJob, "mf.l12"},   {Label1, "mf.l13"},
        {sLabel1, "mf.l16"},           {LAntro1, "mf.l17"},            {LAntro5, "mf.l18"},
        {LAntro2, "mf.l19"},           {LAntro4_1, "mf.l20"},          {LAntro4_2, "mf.l21"},
        {LAntro3_1, "mf.l22"},         {LAntro3_2, "mf.l23"}};
    for (const Lbl& l : labels)
        l.label->setText(Lang(l.key, l.label->text()));
    sRadioButton1->setText(Lang("mf.l14", sRadioButton1->text()));
    sRadioButton2->setText(Lang("mf.l15", sRadioButton2->text()));

    const char* const sessionKeys[6] = {"mf.rr.btn0", "mf.rr.btn1", "mf.rr.btn2",
                                        "mf.rr.btn3", "mf.rr.btn4", "mf.rr.btn5"};
    for (int i = 0; i < 6; ++i)
        bSesRR[i]->setToolTip(Lang(sessionKeys[i], bSesRR[i]->toolTip()));
    bSesDynamicsRR->setToolTip(Lang("mf.rr.btn6", bSesDynamicsRR->toolTip()));
    // An unbuilt notes page translates itself when BuildNotesPage runs.
    if (FNotesPage->IsBuilt())
        TranslateNotesCaptions();
}

void TfmMain::ApplyVariantLook()
{
    // Two looks so the variants can be told apart at a glance.
    QPalette pal = QApplication::style()->standardPalette();
    // The online variant gets a warm grey window with a grey accent; the other gets a cool grey
    // with a blue accent.
    const QColor window = OnlineVariant ? QColor(238, 236, 232) : QColor(232, 236, 241);
    const QColor accent = OnlineVariant ? QColor(96, 104, 112) : QColor(52, 92, 138);
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::Button, window);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, accent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(pal);
    // Before the program runs, the application's palette reaches only the widgets made
    // from now on; the window's own widgets take it here.
    setPalette(pal);
    // The participants' header in the selection's colours just set (the accent, white);
    // the tool bar ruled off in the window's colour darkened.
    LookAsSelectedStrip(findChild<QWidget*>(QStringLiteral("PPatientHeader")));
    LookAsMainToolBar(TB);
}

void TfmMain::FormCreate()
{
    // The server sync form fills the Solwen page, and its send callbacks write the sync data
    // before sending and run SyncAfterDataSend after.
    fmPHPServerSync = new TfmPHPServerSync(tsSolwen);
    auto* solwen = new QVBoxLayout(tsSolwen);
    solwen->setContentsMargins(0, 0, 0, 0);
    solwen->addWidget(fmPHPServerSync);
    fmPHPServerSync->OnBeforeDataSend = [this] { WriteSyncDataXml(); };
    fmPHPServerSync->OnAfterDataSend = [this] { SyncAfterDataSend(); };
    TranslateCaptions();
    // The random generator is seeded once, from the current time.
    std::srand(unsigned(std::time(nullptr)));
    tbNSImport->setVisible(false);
    SetTabShown(PageControl1, tsResultsRR, false);
    SetTabShown(PageControl1, tsSyncPanel, false);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Read and applied before the caption, notes tab title and look below, all of which read
    // OnlineVariant.
    Options = ReadOptionsFile(OptionsFileName, AppDir, ProgramFileName(), &CfgFile);
    ApplyOptions(Options);

    const int notes = pcResults->indexOf(tsECGConclusion);
    setWindowTitle(VariantCaption(OnlineVariant));
    pcResults->setTabText(
        notes, Lang(OnlineVariant ? "mf.tab1.2_Tavix" : "mf.tab1.2", pcResults->tabText(notes)));
    ApplyVariantLook();
    SetApplicationTitle(windowTitle());
    SetTabShown(PageControl1, tsSolwen, false);

    // Before the results view is built: its edits, chart axes and bar labels take the
    // separator when they are made, and every number shown uses the display's comma.
    DecimalSeparator = u',';
    SeanceWindows = InstalledSeanceWindows();
    // Enabled only when a dynamics report is installed.
    bSesDynamicsRR->setEnabled(bool(InstalledDynamicsReport()));
    // With no factory, or a view with no widget, the first results tab stays empty.
    if (const TResultsViewFactory& factory = InstalledResultsViewFactory()) {
        fmSignalsView = factory(tsECG);
        if (fmSignalsView && fmSignalsView->Widget()) {
            auto* fill = new QVBoxLayout(tsECG);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(fmSignalsView->Widget());
            fmSignalsView->Widget()->show();
        }
    }
    // Placed under the header of the participants' side.
    fcTV = new TFormContainer(PatientsTab);
    fcTV->setObjectName(QStringLiteral("fcTV"));
    PatientsTab->layout()->addWidget(fcTV);

    fmPatientTV = fcTV->CreateForm<TfmPatientTV>();
    fmCourseTV = fcTV->CreateForm<TfmCourseTV>();
    // The course list is wired only when its form is built.
    fmCourseTV->OnBuilt = [this] { WireCourseTV(); };
    PatientTV = fmPatientTV->PatientTV;
    // Needs PatientTV's font, so it runs after the list form exists.
    FitListsWidth();
    PatientTV->SetImages(MakeTreeImages());
    PatientTV->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PatientTV, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPatientTV->popup(PatientTV->viewport()->mapToGlobal(at)); });
    connect(PatientTV, &TFennickTV::FocusChanging, this, &TfmMain::PatientTVFocusChanging);
    connect(PatientTV, &TFennickTV::FocusChanged, this, &TfmMain::PatientTVFocusChanged);
    // A double click on a participant switches the list to that participant's course.
    connect(PatientTV, &TFennickTV::NodeDblClick, this, [this] { sbPatientViewClick(); });

    Database = new TDB();
    connect(Database, &TDB::OnIDChanged, this, &TfmMain::DatabaseIDChanged);
    // Six fixed choices, with no selection at first.
    EAntro3_W->addItems({"44", "46", "48", "50", "52", "54"});
    EAntro3_W->setCurrentIndex(-1);
    pcResults->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);

    WireSyncPanel();
    // The program's order of its single windows.
    fmAboutPatient = new TfmAboutPatient(this);
    fmFind = new TfmFind(this);
    fmRVFEditor = new TfmRVFEditor(this);
    fmTextInput = new TfmTextInput(this);
    // The action list's update event runs while the program is idle.
    ActionListTimer.setInterval(100);
    connect(&ActionListTimer, &QTimer::timeout, this, &TfmMain::ActionList1Update);
    ActionListTimer.start();
}

// For example, a 200 px caption with a TextMargin of 4, a frame of 1 and a 16 px scroll bar needs
// 200+24+12+2+16+8 = 262 px. That is below 330, so the lists keep 330 px.
void TfmMain::FitListsWidth()
{
    // The widest caption the seance list shows: an unfinished seance, in the
    // interface's language, with its picture and the list's scroll bar.
    const QString caption =
        SeanceCaption(Lang("mf.msg23", QStringLiteral("Обследование от")),
                      Lang("mf.msg24", QStringLiteral("[не завершено]")),
                      SeanceDateText(QDateTime(QDate(2000, 10, 28), QTime(20, 28, 28))), QString());
    const int text = QFontMetrics(PatientTV->font()).horizontalAdvance(caption);
    const int need = text + 24 + 3 * TFennickTV::TextMargin + 2 * PatientTV->frameWidth() +
                     PatientTV->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    Splitter1->setSizes({std::max(kListsWidth, need), kPagesWidth});
}

void TfmMain::EnsureCourseBuilt()
{
    fmCourseTV->EnsureBuilt();
}

// The course list shares the participant list's pictures and lets items be dragged out only.
void TfmMain::WireCourseTV()
{
    CourseTV = fmCourseTV->CourseTV;
    CourseTV->SetImages(PatientTV->Images());
    CourseTV->setDragEnabled(true);
    CourseTV->setDragDropMode(QAbstractItemView::DragOnly);
    connect(CourseTV, &TFennickTV::FocusChanging, this, &TfmMain::CourseTVFocusChanging);
    connect(CourseTV, &TFennickTV::FocusChanged, this, &TfmMain::CourseTVFocusChanged);
    connect(CourseTV, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        CourseTVNodeClick(CourseTV->Model()->NodeOf(index));
    });
}

// Null while the course list is unbuilt or when no node maps to seance data.
TSeanceData* TfmMain::FocusedSeance() const
{
    return CourseTV ? CourseTV->GetSeanceData(CourseTV->FocusedNode()) : nullptr;
}

void TfmMain::WireSyncPanel()
{
    SyncPorts& p = SyncPanel->Ports;
    p.Owner = this;
    // Everything saved without a question, the notes left on screen; notes held
    // for seances no longer shown too, before an answer could replace their file.
    p.SaveAll = [this] {
        // The results view saves through its own save command when present. Otherwise
        // SaveChanges(false) saves the notes and card without the view.
        if (!(fmSignalsView ? fmSignalsView->sbSaveClick() : SaveChanges(false)))
            return false;
        const QStringList held = WriteHeldNotes();
        if (!held.isEmpty())
            ShowMessage(MsgKind::Error, QString(),
                        SafeFormat(Lang("mf.notes.heldfail",
                                        QStringLiteral("Не удалось сохранить:\r\n\r\n%s")),
                                   held.join(QStringLiteral("\r\n\r\n"))),
                        mbOK, this);
        // True only when the save above succeeded and every held note was written.
        return held.isEmpty();
    };
    // The commands run from the exchange tab, which comes with the course list.
    p.FocusedSeanceNode = [this]() -> TDataObject* {
        // Each of these callbacks builds the course list first, because CourseTV is null until
        // then.
        EnsureCourseBuilt();
        PVirtualNode node = CourseTV->FocusedNode();
        return node ? CourseTV->GetNodeObject(node) : nullptr;
    };
    p.FocusedCaption = [this] {
        EnsureCourseBuilt();
        return CourseTV->GetCaption(CourseTV->FocusedNode());
    };
    p.RepaintFocused = [this] {
        EnsureCourseBuilt();
        CourseTV->InvalidateNode(CourseTV->FocusedNode());
    };
    p.CoursePatientID = [this] {
        EnsureCourseBuilt();
        PVirtualNode patient = PatientTV->GetPatientNode(CourseTV->PatientNode);
        // Empty when the course list has no participant node.
        return patient ? PatientTV->GetPatientData(patient)->ID : QString();
    };
    p.FillCourse = [this] { FillCourse(); };
    // Lets go of the shown session's files, whatever seance stays focused.
    p.EmptyResultsView = [this] {
        if (fmSignalsView)
            fmSignalsView->SetSessionID(QString());
    };
    connect(SyncPanel, &TSyncPanel::EMailEdited, this, [this] { PatientInfoChange(SyncPanel); });
}

// Called once, from the first showEvent. The database is opened before the list is filled from it.
void TfmMain::FormShow()
{
    PPatientgeneralInfo->setVisible(true);
    sbPatientView->setToolTip(TextShowCourse);
    PPatientCaption->setText(TextPatientsCaption);
    fcTV->ShowForm(fmPatientTV, ftAlpha, 500);
    PatientTV->setFocus();
    Database->Open(DBDir);
    FillPatientTV();
    TB->update();
}

// Each of the three saves runs into its own constant before they are combined, so none is skipped.
// If the view fails, the notes and card are still saved and the result is false. With
// saveSignalsView false, the view is not saved.
bool TfmMain::SaveChanges(bool saveSignalsView)
{
    // The card goes last: a new nickname moves the participant's folder, and
    // what the results view holds must reach the folder it was loaded from.
    const bool view = !saveSignalsView || !fmSignalsView || fmSignalsView->SaveChanges(true);
    const bool notes =
        SaveRVEChanges(CourseTV ? CourseTV->FocusedNode() : nullptr, saveSignalsView);
    const bool card = SavePatientChanges(PatientTV->GetPatientNode(PatientTV->FocusedNode()));
    return view && notes && card;
}

bool TfmMain::FormClose()
{
    // Everything is tried before the window may close, and nothing is emptied:
    // what could not be written stays on screen when the user keeps it.
    QStringList failed;
    // Each step runs even when an earlier one failed. An exception stops the remaining steps, and
    // its text joins the list.
    try {
        if (fmSignalsView && !fmSignalsView->SaveChanges(true)) {
            const TSeanceData* seance = FocusedSeance();
            failed << SafeFormat(
                Lang("mf.closefail.rr", QStringLiteral("Исправления RR-интервалов: %s")),
                seance ? NotesSeanceName(seance->ID)
                       : QDir::toNativeSeparators(fmSignalsView->ShownSessionID()));
        }
        failed << WriteHeldNotes();
        QString error;
        PVirtualNode patient = PatientTV->GetPatientNode(PatientTV->FocusedNode());
        if (!SavePatientChanges(patient, &error))
            failed << SafeFormat(Lang("mf.closefail.card",
                                      QStringLiteral("Карточка участника %s")),
                                 PatientTV->GetNodeCaption(patient)) +
                          QStringLiteral(":\r\n") + error;
    } catch (const std::exception& e) {
        // What the failure cut short is unknown: the same question.
        failed << QString::fromUtf8(e.what());
    }
    if (!failed.isEmpty()) {
        MessageRequest r;
        r.kind = MsgKind::Warning;
        r.text = SafeFormat(
            Lang("mf.closefail",
                 QStringLiteral("Не удалось сохранить:\r\n\r\n%s\r\n\r\nЗакрыть программу "
                                "без них? Эти изменения будут потеряны.")),
            failed.join(QStringLiteral("\r\n\r\n")));
        r.buttons = mbYes | mbNo;
        // Escape or the window's cross keeps the program and the changes.
        r.defaultButton = mbNo;
        r.owner = this;
        // Anything but Yes keeps the window open.
        if (MessageBoxes().Show(r) != mbYes)
            return false;
        // On Yes, the held notes are dropped and the editor's modified flag is cleared.
        FUnsavedNotes.clear();
        if (rveRR)
            rveRR->document()->setModified(false);
    }
    // Disconnects every receiver of OnIDChanged, so no ID change reaches this window while it
    // closes.
    if (Database)
        QObject::disconnect(Database, &TDB::OnIDChanged, nullptr, nullptr);
    return true;
}

// Runs once, guarded by FDestroyed. It stops the timer and disconnects both lists before the
// globals are cleared.
void TfmMain::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    ActionListTimer.stop();
    if (PatientTV)
        PatientTV->disconnect(this);
    if (CourseTV)
        CourseTV->disconnect(this);
    // Only the global pointers are cleared here; the window objects themselves are not deleted.
    if (fmFind)
        fmFind = nullptr;
    fmTextInput = nullptr;
    fmRVFEditor = nullptr;
    fmAlgorithmSetup = nullptr;
    fmAboutPatient = nullptr;
    fmPatientTV = nullptr;
    fmCourseTV = nullptr;
    // The global goes first so nothing reaches a half-freed database.
    TDB* old = Database;
    Database = nullptr;
    // The database is the only object this method deletes.
    delete old;
    CfgFile.clear();
}

void TfmMain::miDeviceEmulationClick()
{
    // The menu's check state goes into the options, then to the device layer.
    Options.IsEmulationDevice = miDeviceEmulation->isChecked();
    SetEmulationDevice(Options.IsEmulationDevice);
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FShown makes FormShow run on the first show only.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user chose to keep unsaved changes.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

} // namespace pulvex
