// Icons made on first use draw, measure and take pictures exactly as the icon made at
// once, and are made once however often they are copied and used.
#include "platform/gui/IconMadeOnFirstUse.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

QIcon Drawn()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(38, 128, 140));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.end();
    return QIcon(pm);
}

QImage PaintedInto(const QIcon& icon, const QRect& rect, QIcon::Mode mode)
{
    QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    icon.paint(&p, rect, Qt::AlignCenter, mode);
    return out;
}

TEST(IconMadeOnFirstUse, SameAsTheIconMadeAtOnce)
{
    const QIcon eager = Drawn();
    const QIcon lazy = IconMadeOnFirstUse(&Drawn);
    EXPECT_FALSE(lazy.isNull());
    EXPECT_EQ(lazy.availableSizes(), eager.availableSizes());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const int side : {16, 24, 32, 48}) {
            EXPECT_EQ(lazy.actualSize(QSize(side, side), mode),
                      eager.actualSize(QSize(side, side), mode));
            EXPECT_EQ(lazy.pixmap(side, mode).toImage(), eager.pixmap(side, mode).toImage())
                << mode << ' ' << side;
            EXPECT_EQ(lazy.pixmap(QSize(side, side), 2.0, mode).toImage(),
                      eager.pixmap(QSize(side, side), 2.0, mode).toImage())
                << mode << ' ' << side << " at 2x";
        }
    for (const QRect& rect : {QRect(0, 0, 40, 40), QRect(4, 6, 16, 16), QRect(0, 0, 24, 30)})
        EXPECT_EQ(PaintedInto(lazy, rect, QIcon::Normal), PaintedInto(eager, rect, QIcon::Normal));
}

TEST(IconMadeOnFirstUse, MadeOnceWhenFirstUsed)
{
    int made = 0;
    const QIcon icon = IconMadeOnFirstUse([&made] {
        ++made;
        return Drawn();
    });
    const QIcon copy = icon;
    // Buttons and menus ask whether an icon is empty when they are given it, a menu not
    // yet opened included.
    EXPECT_FALSE(icon.isNull());
    QToolButton button;
    button.setIcon(icon);
    QAction action(icon, QStringLiteral("Справка"));
    QMenu menu;
    menu.addAction(&action);
    (void)button.sizeHint();
    EXPECT_EQ(made, 0);
    (void)copy.pixmap(16);
    (void)icon.pixmap(32, QIcon::Disabled);
    (void)icon.availableSizes();
    EXPECT_EQ(made, 1);

    // A picture added later lands in the made icon, beside its own.
    QIcon withSelected = IconMadeOnFirstUse(&Drawn);
    QPixmap red(32, 32);
    red.fill(Qt::red);
    withSelected.addPixmap(red, QIcon::Selected);
    EXPECT_EQ(withSelected.pixmap(32, QIcon::Selected).toImage(), red.toImage());
    EXPECT_EQ(withSelected.pixmap(32).toImage(), Drawn().pixmap(32).toImage());
}

} // namespace
