/*
 * Builds a fixed-size About dialog from a picture, a plain-text label and a close button. The
 * label carries the version, the contact line and the site address. The label's mouse events pass
 * through the dialog's event filter, which opens the site in the system's browser on a left click.
 * ShowAboutBox makes, runs and frees one dialog per call.
 */
#include "mainwindow/fmAbout.h"

#include "shell/lang/LangTables.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef PULVEX_VERSION
// Used when the build defines no version, so the label then starts with "Pulvex 0".
#define PULVEX_VERSION "0"
#endif

namespace pulvex {

const char* const ProgramSiteAddress = "https://pulvex.example.org/";

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(GetLangText(QStringLiteral("fabout.caption"), QStringLiteral("О программе")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto* col = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/about/about.png")));
    Image1->setAlignment(Qt::AlignCenter);
    col->addWidget(Image1, 1);

    sLabelFX1 = new QLabel(this);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    sLabelFX1->setAlignment(Qt::AlignCenter);
    sLabelFX1->setCursor(Qt::PointingHandCursor);
    sLabelFX1->setToolTip(GetLangText(QStringLiteral("fabout.site.hint"), QStringLiteral("Нажмите, чтобы попасть на сайт программы")));
    // Plain text keeps "\n" as a line break and shows the address literally, never as markup.
    sLabelFX1->setTextFormat(Qt::PlainText);
    sLabelFX1->setText(QStringLiteral("Pulvex %1\n%2\n%3")
                           .arg(QStringLiteral(PULVEX_VERSION),
                                GetLangText(QStringLiteral("fabout.contact"), QStringLiteral("Команда разработчиков Pulvex")),
                                QString::fromLatin1(ProgramSiteAddress)));
    sLabelFX1->installEventFilter(this);
    col->addWidget(sLabelFX1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    sButton1 = new QPushButton(GetLangText(QStringLiteral("fabout.close"), QStringLiteral("Закрыть")), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setDefault(true);
    row->addWidget(sButton1);
    col->addLayout(row);
    // Close accepts the dialog, which ends exec in ShowAboutBox.
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(649, 366);
}

void TfmAbout::sLabelFX1Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(ProgramSiteAddress)));
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on the release of the left button. Returning true keeps the label from handling
    // that click itself, and every other event goes on to QDialog.
    if (watched == sLabelFX1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        sLabelFX1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* parent)
{
    // Lives on the stack: exec blocks until the dialog closes, and the box is destroyed when the
    // function returns.
    TfmAbout box(parent);
    box.exec();
}

} // namespace pulvex
