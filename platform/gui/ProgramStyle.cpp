#include "platform/gui/ProgramStyle.h"

#include "platform/gui/IconMadeOnFirstUse.h"

#include <QApplication>
#include <QFontInfo>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace pulvex {

namespace {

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

} // namespace pulvex
