// Tabs shown and hidden while their tab widget is off screen take their places
// when it shows again.
#include "platform/gui/TabVisibility.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(TabVisibility, TabsShownWhileTheWidgetIsHiddenAreLaidOutWhenItShows)
{
    QTabWidget pages;
    QWidget* tab[5];
    const char* const names[5] = {"Кардиоинтервалография", "Спектр", "Гистограмма", "Индексы",
                                  "Статистика"};
    for (int i = 0; i < 5; ++i)
        pages.addTab(tab[i] = new QWidget, QString::fromUtf8(names[i]));
    pages.resize(700, 300);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    // The empty view: only the signal tab.
    for (int i = 1; i < 5; ++i)
        SetTabShown(&pages, tab[i], false);
    QApplication::processEvents();
    pages.hide();
    // A session while the view is off screen; the last tab (another variant's)
    // stays hidden, and is named after the ones that change.
    for (int i = 1; i < 5; ++i)
        SetTabShown(&pages, tab[i], i < 4);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    QApplication::processEvents();
    const QTabBar* bar = pages.tabBar();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages.isTabVisible(i));
        const QRect r = bar->tabRect(i);
        EXPECT_GT(r.width(), 0);
        EXPECT_TRUE(bar->rect().contains(r))
            << r.left() << "+" << r.width() << " in " << bar->width();
        // Each where its text needs, not stretched over the others' places.
        EXPECT_LE(r.width(), bar->fontMetrics().horizontalAdvance(pages.tabText(i)) + 60);
        if (i > 0) {
            EXPECT_GE(r.left(), bar->tabRect(i - 1).right());
        }
    }
    EXPECT_FALSE(pages.isTabVisible(4));
}
