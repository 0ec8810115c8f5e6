#include "platform/gui/ProgramStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace pulvex {

namespace {

// A standard icon of a style, asked of the style the first time the icon is drawn or
// measured, with what the option said of the widget then.
class TIconReadOnFirstUse : public QIconEngine {
public:
    TIconReadOnFirstUse(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option)
        : m_style(style), m_which(which), m_hasOption(option != nullptr)
    {
        if (option) {
            m_option.direction = option->direction;
            m_option.state = option->state;
            m_option.rect = option->rect;
            m_option.palette = option->palette;
            m_option.fontMetrics = option->fontMetrics;
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("pulvex.readOnFirstUse"); }
    QIconEngine* clone() const override { return new TIconReadOnFirstUse(*this); }

private:
    const QIcon& Icon()
    {
        if (!m_read) {
            m_read = true;
            // A style replaced since: the icon is the application's style's.
            QStyle* style = m_style ? m_style.data() : QApplication::style();
            m_icon =
                style ? style->standardIcon(m_which, m_hasOption ? &m_option : nullptr) : QIcon();
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_hasOption;
    QStyleOption m_option;
    bool m_read = false;
    QIcon m_icon;
};

class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        // These pictures depend on the option's direction alone.
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new TIconReadOnFirstUse(baseStyle(), which, option));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

QStyle* CreateProgramStyle()
{
    return new TProgramStyle;
}

} // namespace pulvex
