// The program's windows as an English-speaking user meets them: no Russian text left
// in captions, labels, buttons, tabs, menus, tips or chart titles; and the mirror:
// no English sentence of ours in the Russian interface's windows, boxes and logs.
#include "ProgramWindow.h"

#include "../mainwindow/SmallDatabase.h"
#include "platform/core/MessageBoxes.h"
#include "plots/PlotCanvas.h"
#include "review/analysis/IntervalogramDisplay.h"
#include "sessions/TrainingCommon.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmMain.h"
#include "mainwindow/fmTextInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

using namespace pulvex;

namespace {

bool HasCyrillic(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The windows whose texts stay Russian by design: the password dialogs and the
// text-input window show the texts of their forms untranslated.
bool KeptRussian(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const TfmTextInput*>(w) || qobject_cast<const TfmAboutPatient*>(w))
            return true;
    return false;
}

QString Where(const QObject* o)
{
    QString path;
    for (; o; o = o->parent())
        path = QString::fromLatin1(o->metaObject()->className()) +
               (o->objectName().isEmpty() ? QString() : "(" + o->objectName() + ")") +
               (path.isEmpty() ? QString() : "/" + path);
    return path;
}

// Two English words in a row, once what may stay English is taken out: quoted
// names, the system's own error texts and product names.
bool HasEnglishSentence(const QString& text)
{
    QString s = text;
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression sentence(
        QStringLiteral("\\b[A-Za-z]{2,}[ ,']+[A-Za-z]{2,}\\b"));
    s.remove(quoted);
    for (int err = 1; err < 134; ++err)
        s.remove(QString::fromLocal8Bit(std::strerror(err)));
    for (const char* key : {"mf.caption", "mf.tavix.caption"})
        s.remove(GetLangText(QString::fromLatin1(key), QString()));
    s.remove(QStringLiteral("Microsoft Word"));
    return s.contains(sentence);
}

using TTextCheck = bool (*)(const QString&);

QStringList TextsIn(TTextCheck wrong)
{
    QStringList found;
    const auto check = [&found, wrong](const QObject* o, const QString& text) {
        if (wrong(text))
            found << Where(o) + ": " + text;
    };
    for (QWidget* w : QApplication::allWidgets()) {
        if (KeptRussian(w))
            continue;
        if (w->isWindow())
            check(w, w->windowTitle());
        check(w, w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(w, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            check(w, g->title());
        if (auto* m = qobject_cast<QMenu*>(w))
            check(w, m->title());
        // Hidden tabs too, as the windows show them when the lists change; only
        // the main window's second results tab is never shown.
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->widget(i) != fmMain->sTabSheet1)
                    check(w, t->tabText(i));
        if (auto* c = qobject_cast<PlotCanvas*>(w))
            check(w, c->title());
        if (auto* log = qobject_cast<QPlainTextEdit*>(w); log && log->isReadOnly())
            check(w, log->toPlainText());
        for (QAction* a : w->actions()) {
            if (!a->isVisible())
                continue;
            check(a, a->text());
            check(a, a->toolTip());
        }
    }
    return found;
}

} // namespace

TEST(EnglishTexts, NoRussianTextInTheProgramsWindows)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, "English"));
    const QStringList found = TextsIn(&HasCyrillic);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // Texts made as the user points at things.
    TIntervalogramPoint point;
    point.X = 21;
    point.Y = 821;
    EXPECT_EQ(IntervalogramLabel(point), QStringLiteral("No. 21\rRR=821 ms"));
    FinalizeModules();
}

TEST(RussianTexts, NoEnglishSentenceInTheRussianWindowsBoxesAndLogs)
{
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ASSERT_FALSE(HasEnglishSentence("Не удалось записать файл \"/tmp/x y\": " +
                                    QString::fromLocal8Bit(std::strerror(ENOSPC))));
    ASSERT_TRUE(HasEnglishSentence("Cannot write file \"/tmp/x\""));
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, "Russian"));
    const QStringList found = TextsIn(&HasEnglishSentence);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // A record that cannot be written: the box carries the file writer's reason.
    TPatientTV* patients = fmMain->PatientTV;
    PVirtualNode node = patients->GetFirst();
    ASSERT_TRUE(node);
    patients->SetFocusedNode(node);
    const QString id = patients->GetPatientData(node)->ID;
    ASSERT_TRUE(QFile::remove(id + "Info.txt"));
    ASSERT_TRUE(QDir().mkdir(id + "Info.txt"));
    boxes.requests.clear();
    fmMain->EAge->setText("48");
    fmMain->SaveChanges(false);
    ASSERT_FALSE(boxes.requests.isEmpty());
    for (const MessageRequest& r : boxes.requests)
        EXPECT_FALSE(HasEnglishSentence(r.caption + "\n" + r.text)) << r.text.toStdString();
    FinalizeModules();
}
