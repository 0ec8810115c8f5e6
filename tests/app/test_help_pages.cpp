// The help pages quote the program's menus, buttons and tabs in bold; every
// caption they quote must be one the running main window shows in the page's
// language, so the help cannot drift from the program.
#include "ProgramWindow.h"

#include "../mainwindow/SmallDatabase.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmMain.h"
#include "platform/core/MessageBoxes.h"
#include "sessions/TrainingCommon.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "shell/options/Options.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

QString Clean(QString s)
{
    s.remove(u'&');
    return s.simplified();
}

// Every caption the main window (its visible menus) and the widgets below
// `root` show a user.
void AddCaptions(QSet<QString>& out, QWidget* root)
{
    const auto add = [&out](const QString& s) {
        if (!Clean(s).isEmpty())
            out << Clean(s);
    };
    for (QAction* a : fmMain->menuBar()->actions()) {
        if (!a->isVisible())
            continue;
        add(a->text());
        if (QMenu* m = a->menu())
            for (QAction* item : m->actions())
                if (item->isVisible())
                    add(item->text());
    }
    for (QWidget* w : root->findChildren<QWidget*>()) {
        add(w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(g->title());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        for (QAction* a : w->actions())
            if (a->isVisible()) {
                add(a->text());
                add(a->toolTip());
            }
    }
}

// The bold texts of a page, split at the menu arrows.
QStringList QuotedCaptions(const QString& html)
{
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto m = bold.globalMatch(html); m.hasNext();) {
        const QString text = QTextDocumentFragment::fromHtml(m.next().captured(1)).toPlainText();
        for (const QString& part : text.split(QStringLiteral("→")))
            out << Clean(part);
    }
    return out;
}

} // namespace

TEST(HelpPages, EveryCaptionTheyQuoteIsInTheMainWindow)
{
    struct Page {
        const char* file;
        const char* language;
    };
    for (const Page page : {Page{"index.html", "Russian"}, Page{"index.en.html", "English"}}) {
        SCOPED_TRACE(page.file);
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(fixtures::StartProgramWindows(dir, page.language));

        QFile file(QStringLiteral(PULVEX_SOURCE_DIR "/resources/help/") + page.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList quoted = QuotedCaptions(QString::fromUtf8(file.readAll()));
        EXPECT_GE(quoted.size(), 10); // the page does quote the program
        QSet<QString> captions;
        AddCaptions(captions, fmMain);
        // The online variant's results view has tabs of its own; the run command
        // starts that variant. Its view is built when first shown.
        OnlineVariant = true;
        std::unique_ptr<IResultsView> online = InstalledResultsViewFactory()(nullptr);
        ASSERT_TRUE(online);
        std::unique_ptr<QWidget> onlineWidget(online->Widget());
        onlineWidget->setAttribute(Qt::WA_DontShowOnScreen);
        onlineWidget->show();
        OnlineVariant = false;
        AddCaptions(captions, onlineWidget.get());
        online.reset();
        onlineWidget.reset();
        QStringList missing;
        for (const QString& q : quoted)
            if (!captions.contains(q))
                missing << q;
        EXPECT_TRUE(missing.isEmpty())
            << missing.join(" | ").toStdString()
            << "\n  shown: " << QStringList(captions.values()).join(" | ").toStdString();
        FinalizeModules();
    }
}
