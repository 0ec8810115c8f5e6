#pragma once
// Pictures of widgets for the clipboard and for documents: a bitmap, and for
// charts a drawing (SVG) beside it, so that a word processor can scale it
// without blur. A widget that is not shown (a hidden chart copy) is laid out
// off screen at the asked size for the moment of the picture.
#include <QImage>
#include <QSize>

class QMimeData;
class QPainter;
class QRectF;
class QWidget;

namespace pulvex {

// The widget drawn on white at size (its own size when size is empty).
QImage RenderWidgetImage(QWidget* widget, const QSize& size = QSize());
// The widget as an SVG document at size (its own size when size is empty);
// empty when the SVG writer's module cannot be loaded.
QByteArray RenderWidgetSvg(QWidget* widget, const QSize& size = QSize());
// Paints the widget into target on any painter as drawing commands, never as a
// bitmap (a printer gets lines and text).
void PaintWidgetScaled(QPainter& painter, QWidget* widget, const QRectF& target);

// Clipboard content: "image/png" and the image itself; with withSvg also
// "image/svg+xml" when the SVG writer's module loads.
QMimeData* WidgetPictureMimeData(QWidget* widget, bool withSvg, const QSize& size = QSize());
// Puts it on the clipboard.
void CopyWidgetPicture(QWidget* widget, bool withSvg, const QSize& size = QSize());

} // namespace pulvex
