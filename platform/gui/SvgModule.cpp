// The SVG writer, a module of its own (see WidgetPictures.cpp): Qt Svg comes
// with the first drawing copied, not with every start.
#include "platform/gui/SvgModule.h"
#include "platform/core/ProgramModule.h"

#include <QIODevice>
#include <QPainter>
#include <QSvgGenerator>

#include <functional>

PULVEX_MODULE_INTERFACE(PulvexPaintSvg, pulvex::kSvgModuleInterface);

extern "C" __attribute__((visibility("default"))) void
PulvexPaintSvg(QIODevice* out, const QSize* size, const std::function<void(QPainter&)>* paint)
{
    QSvgGenerator svg;
    svg.setOutputDevice(out);
    svg.setSize(*size);
    svg.setViewBox(QRect(QPoint(0, 0), *size));
    QPainter p(&svg);
    (*paint)(p);
}
