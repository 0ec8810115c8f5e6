#include "sessions/SeanceWindow.h"

#include "plots/PlotCanvas.h"
#include "sessions/SeanceLife.h"
#include "sessions/SessionRecords.h"
#include "shell/Database.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pulvex {

TSeanceWindow::TSeanceWindow(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Seance().ReadTick();
        // A seance that stopped reads no more.
        if (!Seance().IsReading())
            Timer1.stop();
    });
}

TSeanceWindow::~TSeanceWindow() = default;

void TSeanceWindow::Build()
{
    BuildWidgets();
    AttachController();
}

void TSeanceWindow::ControllerChanged()
{
    if (IsBuilt())
        AttachController();
}

void TSeanceWindow::MakeProgramRecords(ISessionFiles*& files, IParticipantSettings*& settings)
{
    m_files = std::make_unique<TBFDSessionFiles>();
    m_settings = std::make_unique<TPatientSettings>(&Database);
    files = m_files.get();
    settings = m_settings.get();
}

void TSeanceWindow::ShowThresholdLines(std::initializer_list<std::pair<PlotCanvas*, int>> lines,
                                       double value, bool active)
{
    for (auto [chart, id] : lines) {
        chart->setHorizontalLineValue(id, value);
        chart->setHorizontalLineVisible(id, active);
        chart->setHorizontalLineDraggable(id, active);
    }
}

QHBoxLayout* TSeanceWindow::LayOutColumn(QWidget* header)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(header);
    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    root->addLayout(body, 1);
    resize(1100, 720);
    return body;
}

QFrame* TSeanceWindow::MakeHeader(QHBoxLayout*& row)
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setStyleSheet(QStringLiteral("QFrame#header { background: rgb(244, 247, 251); }"));
    row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(14);
    return header;
}

QFrame* TSeanceWindow::MakeSetupPanel(QVBoxLayout*& column, QLabel*& heading)
{
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(270);
    column = new QVBoxLayout(panel);
    heading = new QLabel(panel);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    column->addWidget(heading);
    return panel;
}

void TSeanceWindow::AddStartAndSetup(QFrame* header, QHBoxLayout* h)
{
    sbStart = new QPushButton(header);
    sbStart->setMinimumSize(190, 46);
    QFont bf = sbStart->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    sbStart->setFont(bf);
    sbStart->setAutoDefault(false);
    connect(sbStart, &QPushButton::clicked, this, [this] {
        if (StartClickAccepted())
            Seance().StartClick();
    });
    h->addWidget(sbStart);
    bSetup = new QToolButton(header);
    bSetup->setMinimumHeight(46);
    bSetup->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bSetup, &QToolButton::clicked, this,
            [this] { pSetup->setVisible(!pSetup->isVisible()); });
    h->addWidget(bSetup);
}

void TSeanceWindow::ShowStartButton(const QString& text, bool countingDown, bool stops)
{
    if (sbStart->text() != text)
        sbStart->setText(text);
    const char* style = countingDown ? "QPushButton { background: rgb(240, 173, 40); color: white; "
                                       "border-radius: 6px; }"
                        : stops      ? "QPushButton { background: rgb(200, 45, 45); color: white; "
                                       "border-radius: 6px; }"
                                     : "QPushButton { background: rgb(40, 150, 70); color: white; "
                                       "border-radius: 6px; }";
    if (sbStart->styleSheet() != QLatin1String(style))
        sbStart->setStyleSheet(QLatin1String(style));
}

bool TSeanceWindow::RunModal()
{
    EnsureBuilt();
    Refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1.start();
    exec();
    return Seance().Finish();
}

void TSeanceWindow::done(int r)
{
    if (!m_closing) {
        m_closing = true;
        Timer1.stop();
        FormClose();
        Seance().Close();
    }
    QDialog::done(r);
}

void TSeanceWindow::keyPressEvent(QKeyEvent* e)
{
    // Escape must not end a recording by accident.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

bool TSeanceWindow::StartClickAccepted()
{
    if (m_lastStartClick.isValid() &&
        m_lastStartClick.elapsed() < QApplication::doubleClickInterval())
        return false;
    m_lastStartClick.start();
    return true;
}

void TSeanceWindow::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

} // namespace pulvex
