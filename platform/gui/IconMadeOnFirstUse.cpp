#include "platform/gui/IconMadeOnFirstUse.h"

#include <QIconEngine>

namespace pulvex {

namespace {

class TIconEngineMadeOnFirstUse : public QIconEngine {
public:
    explicit TIconEngineMadeOnFirstUse(std::function<QIcon()> make) : m_make(std::move(make)) {}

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
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        Icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Asked by every button and menu an icon is given to: answered without making it.
    bool isNull() override { return !m_make && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("pulvex.madeOnFirstUse"); }
    QIconEngine* clone() const override { return new TIconEngineMadeOnFirstUse(*this); }

private:
    TIconEngineMadeOnFirstUse(const TIconEngineMadeOnFirstUse&) = default;

    QIcon& Icon()
    {
        if (m_make) {
            // Cleared first: what it captured goes with it.
            const std::function<QIcon()> make = std::move(m_make);
            m_make = nullptr;
            m_icon = make();
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

} // namespace

QIcon IconMadeOnFirstUse(std::function<QIcon()> make)
{
    return QIcon(new TIconEngineMadeOnFirstUse(std::move(make)));
}

} // namespace pulvex
