// The program's windows as an English-speaking user meets them: no Russian text left
// in captions, labels, buttons, tabs, menus, tips or chart titles.
#include "app/Startup.h"

#include "platform/core/MessageBoxes.h"
#include "plots/PlotCanvas.h"
#include "review/analysis/IntervalogramDisplay.h"
#include "sessions/TrainingCommon.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/ui/FormContainer.h"
#include "shell/ui/fmAboutPatient.h"
#include "shell/ui/fmMain.h"
#include "shell/ui/fmTextInput.h"
#include "../shell/ui/SmallDatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

QStringList RussianTexts()
{
    QStringList found;
    const auto check = [&found](const QObject* o, const QString& text) {
        if (HasCyrillic(text))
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
    ASSERT_TRUE(fixtures::LayOutLanguage(dir.path(), "English"));
    InitializeModules();
    SetAppDir(dir.path());
    fixtures::MakeSmallDatabase(DBDir);
    InitLanguage(dir.path());
    InitTrainingCommon();
    ASSERT_EQ(LanguageName, "English");

    CreateApplicationWindows();
    fmMain->setWindowState(Qt::WindowNoState);
    fmMain->resize(1180, 740);
    fmMain->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->fcTV->IsAnimating(); }, 3000));
    const QStringList found = RussianTexts();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // Texts made as the user points at things.
    TIntervalogramPoint point;
    point.X = 21;
    point.Y = 821;
    EXPECT_EQ(IntervalogramLabel(point), QStringLiteral("No. 21\rRR=821 ms"));
    FinalizeModules();
}
