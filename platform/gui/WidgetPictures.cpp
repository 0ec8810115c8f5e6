#include "platform/gui/WidgetPictures.h"

#include "platform/core/ProgramModule.h"
#include "platform/gui/SvgModule.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include <functional>
#include <string>

namespace pulvex {

namespace {

// The SVG writer is a module loaded with the first drawing copied: Qt Svg would
// cost every start for a rare copy.
PaintSvg SvgWriter()
{
    static TProgramModuleEntry<PaintSvg> writer(PULVEX_SVG_NAME, "PulvexPaintSvg",
                                                kSvgModuleInterface);
    std::string reason;
    const PaintSvg paint = writer.Get(&reason);
    if (!paint)
        qWarning("The SVG writer did not load, drawings are copied as bitmaps only: %s",
                 reason.c_str());
    return paint;
}

// Layout and resize events of a hidden widget wait for it to be shown: it is
// shown off screen for the moment of the picture, at the asked size, and put
// back as it was.
class PictureSession {
public:
    PictureSession(QWidget* widget, const QSize& size) : m_widget(widget)
    {
        m_hidden = !widget->isVisible();
        m_size = size.isEmpty() ? widget->size() : size;
        if (m_hidden) {
            m_wasOffScreen = widget->testAttribute(Qt::WA_DontShowOnScreen);
            widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        }
        if (m_size != widget->size()) {
            m_oldSize = widget->size();
            widget->resize(m_size);
        }
        if (m_hidden)
            widget->show();
    }
    ~PictureSession()
    {
        if (m_hidden) {
            m_widget->hide();
            m_widget->setAttribute(Qt::WA_DontShowOnScreen, m_wasOffScreen);
        }
        if (m_oldSize.isValid())
            m_widget->resize(m_oldSize);
    }
    QSize size() const { return m_size; }

private:
    QWidget* m_widget;
    QSize m_size;
    QSize m_oldSize;
    bool m_hidden = false;
    bool m_wasOffScreen = false;
};

} // namespace

QImage RenderWidgetImage(QWidget* widget, const QSize& size)
{
    if (!widget)
        return {};
    PictureSession session(widget, size);
    QImage image(session.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    widget->render(&p);
    return image;
}

QByteArray RenderWidgetSvg(QWidget* widget, const QSize& size)
{
    const PaintSvg paint = widget ? SvgWriter() : nullptr;
    if (!paint)
        return {};
    PictureSession session(widget, size);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QSize at = session.size();
    const std::function<void(QPainter&)> render = [widget](QPainter& p) { widget->render(&p); };
    paint(&buffer, &at, &render);
    return buffer.data();
}

void PaintWidgetScaled(QPainter& painter, QWidget* widget, const QRectF& target)
{
    if (!widget || target.isEmpty())
        return;
    PictureSession session(widget, QSize());
    if (session.size().isEmpty())
        return;
    // A widget rendered straight onto a printer goes through a bitmap; recorded
    // into a picture first, it reaches the printer as lines and text.
    QPicture picture;
    {
        QPainter p(&picture);
        widget->render(&p);
    }
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / session.size().width(),
                  target.height() / session.size().height());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

QMimeData* WidgetPictureMimeData(QWidget* widget, bool withSvg, const QSize& size)
{
    auto* data = new QMimeData;
    const QImage image = RenderWidgetImage(widget, size);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    if (withSvg) {
        // Without the SVG writer the bitmap still goes: the copy is not lost.
        const QByteArray svg = RenderWidgetSvg(widget, size);
        if (!svg.isEmpty())
            data->setData(QStringLiteral("image/svg+xml"), svg);
    }
    return data;
}

void CopyWidgetPicture(QWidget* widget, bool withSvg, const QSize& size)
{
    if (!widget)
        return;
    QApplication::clipboard()->setMimeData(WidgetPictureMimeData(widget, withSvg, size));
}

} // namespace pulvex
