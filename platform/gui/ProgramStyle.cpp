#include "platform/gui/ProgramStyle.h"

#include "platform/gui/IconMadeOnFirstUse.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QWidget>

namespace pulvex {

namespace {

constexpr char MainToolBarProperty[] = "pulvexMainToolBar";

bool IsMainToolBar(const QWidget* w)
{
    return qobject_cast<const QToolBar*>(w) && w->property(MainToolBarProperty).toBool();
}

class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (which != SP_ToolBarHorizontalExtensionButton &&
            which != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(which, option, widget);
        // These pictures depend on the option's direction alone: what the option said
        // of the widget is kept for the later call.
        QStyleOption said;
        if (option) {
            said.direction = option->direction;
            said.state = option->state;
            said.rect = option->rect;
            said.palette = option->palette;
            said.fontMetrics = option->fontMetrics;
        }
        return IconMadeOnFirstUse(
            [style = QPointer<QStyle>(baseStyle()), which, said, hasOption = option != nullptr] {
                // A style replaced since: the icon is the application's style's.
                QStyle* from = style ? style.data() : QApplication::style();
                return from ? from->standardIcon(which, hasOption ? &said : nullptr) : QIcon();
            });
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ToolBarFrameWidth: // the bar's layout keeps this much on every side
            if (IsMainToolBar(widget))
                return 6;
            break;
        case PM_ToolBarItemMargin:
            if (IsMainToolBar(widget))
                return 0;
            break;
        case PM_ToolBarItemSpacing:
            if (IsMainToolBar(widget))
                return 4;
            break;
        default:
            break;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ToolBar && IsMainToolBar(widget)) {
            const QRect& r = option->rect;
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1),
                              option->palette.color(QPalette::Window).darker(118));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The frame Fusion draws around a bar opened out over the window: the line at
        // its bottom is all the bar shows.
        if (element == PE_FrameMenu && IsMainToolBar(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QStyle* CreateProgramStyle()
{
    return new TProgramStyle;
}

void NameTheDefaultFontFamily()
{
    QFont font = QApplication::font();
    const QString drawnIn = QFontInfo(font).family();
    if (drawnIn.isEmpty() || drawnIn == font.family())
        return;
    font.setFamily(drawnIn);
    QApplication::setFont(font);
    // Before the program runs the new default reaches only the widgets made from now
    // on, and those inherit the font of the window they are made in.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->testAttribute(Qt::WA_SetFont))
            window->setFont(QFont());
}

void LookAsMainToolBar(QToolBar* bar)
{
    bar->setProperty(MainToolBarProperty, true);
    // The bar's layout took its margins and spacing from the style when it was made.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(bar, &changed);
}

void LookAsSelectedStrip(QWidget* strip)
{
    strip->setBackgroundRole(QPalette::Highlight);
    strip->setAutoFillBackground(true);
    for (QLabel* label : strip->findChildren<QLabel*>())
        label->setForegroundRole(QPalette::HighlightedText);
}

} // namespace pulvex
