#pragma once
// The SVG writer's entry (SvgModule.cpp), loaded by WidgetPictures.cpp.
#include <functional>

class QIODevice;
class QPainter;
class QSize;

namespace pulvex {

using PaintSvg = void (*)(QIODevice* out, const QSize* size,
                          const std::function<void(QPainter&)>* paint);
// Bumped whenever PaintSvg changes.
inline constexpr unsigned kSvgModuleInterface = 1;

} // namespace pulvex
