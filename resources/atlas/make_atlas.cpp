// Draws the atlas pictures: for each set ("Child", "Man", "Woman") a plain
// front outline of the body and, for each of the twelve zones, three overlays
// of the organs the zone stands for: "N" (neutral), "Y" (low value) and "R"
// (high value). The classes differ by more than colour, so they read without
// colour vision: "N" a thin solid outline, "Y" a dashed outline over a dotted
// fill, "R" a heavy outline over a cross-hatched fill. Each overlay is cut to
// its organs and placed by its ".X"/".Y" lines of the "Atlas.cfg" written
// beside the pictures.
//
//     make_atlas <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextStream>

#include <cstdio>

namespace {

// Proportions of one set; lengths in pixels of its picture.
struct Body {
    const char* Name;
    int W, H;
    double HeadRX, HeadRY, HeadCY;
    double NeckHalf, NeckBottom;
    double ShoulderY, ShoulderHalf;
    double ArmpitY, ArmpitHalf;
    double WaistY, WaistHalf;
    double HipY, HipHalf;
    double CrotchY;
    double AnkleY, AnkleOuter, AnkleInner;
    double ArmWidth, ElbowY, ElbowOut, WristY, WristOut;

    double Cx() const { return W / 2.0; }
    // Torso frame: u across (-1 the body's right, on the viewer's left), v down
    // from the shoulders (0) to the crotch (1).
    QPointF T(double u, double v) const
    {
        return {Cx() + u * WaistHalf, ShoulderY + v * (CrotchY - ShoulderY)};
    }
    double Du(double u) const { return u * WaistHalf; }
    double Dv(double v) const { return v * (CrotchY - ShoulderY); }
};

// clang-format off
const Body kBodies[] = {
    // name     W    H  headRX RY  CY neck neckB shY shH  apY apH waY waH hiY hiH crY anY anO anI arW elY elO wrY wrO
    {"Man",   360, 800, 36,   46, 64, 17, 150, 168, 102, 236, 80, 400, 66, 486, 80, 530, 770, 42, 12, 30, 360, 128, 500, 142},
    {"Woman", 360, 800, 33,   43, 66, 15, 152, 170, 86,  236, 70, 392, 54, 486, 90, 526, 770, 38, 12, 25, 352, 112, 490, 126},
    {"Child", 300, 560, 44,   50, 66, 16, 136, 150, 70,  196, 66, 290, 62, 344, 68, 372, 540, 34, 10, 26, 280, 98,  370, 108},
};
// clang-format on

QPainterPath Ellipse(QPointF c, double rx, double ry)
{
    QPainterPath p;
    p.addEllipse(c, rx, ry);
    return p;
}

// A tube of `width` along the polyline.
QPainterPath Tube(const QList<QPointF>& points, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPath line(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(cap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(line).simplified();
}

QPainterPath Silhouette(const Body& b)
{
    const double cx = b.Cx();
    QPainterPath body = Ellipse({cx, b.HeadCY}, b.HeadRX, b.HeadRY);
    QPainterPath neck;
    neck.addRect(QRectF(cx - b.NeckHalf, b.HeadCY + b.HeadRY * 0.7, 2 * b.NeckHalf,
                        b.ShoulderY - b.HeadCY - b.HeadRY * 0.7 + 8));
    body = body.united(neck);
    QPainterPath torso;
    torso.moveTo(cx - b.NeckHalf, b.NeckBottom);
    torso.cubicTo(cx - b.NeckHalf - 20, b.ShoulderY - 4, cx - b.ShoulderHalf + 14, b.ShoulderY - 6,
                  cx - b.ShoulderHalf, b.ShoulderY + 14);
    torso.cubicTo(cx - b.ShoulderHalf - 4, b.ShoulderY + 40, cx - b.ArmpitHalf - 4, b.ArmpitY - 20,
                  cx - b.ArmpitHalf, b.ArmpitY);
    torso.cubicTo(cx - b.ArmpitHalf + 4, b.ArmpitY + 60, cx - b.WaistHalf, b.WaistY - 50,
                  cx - b.WaistHalf, b.WaistY);
    torso.cubicTo(cx - b.WaistHalf, b.WaistY + 30, cx - b.HipHalf, b.HipY - 40, cx - b.HipHalf,
                  b.HipY);
    // Left leg down the outside, back up the inside.
    torso.cubicTo(cx - b.HipHalf - 2, b.HipY + 90, cx - b.AnkleOuter - 12, b.AnkleY - 160,
                  cx - b.AnkleOuter, b.AnkleY);
    torso.lineTo(cx - b.AnkleOuter - 14, b.AnkleY + 14);
    torso.lineTo(cx - b.AnkleInner, b.AnkleY + 16);
    torso.lineTo(cx - b.AnkleInner, b.AnkleY);
    torso.cubicTo(cx - b.AnkleInner, b.AnkleY - 160, cx - 8, b.CrotchY + 80, cx - 3, b.CrotchY);
    torso.lineTo(cx + 3, b.CrotchY);
    torso.cubicTo(cx + 8, b.CrotchY + 80, cx + b.AnkleInner, b.AnkleY - 160, cx + b.AnkleInner,
                  b.AnkleY);
    torso.lineTo(cx + b.AnkleInner, b.AnkleY + 16);
    torso.lineTo(cx + b.AnkleOuter + 14, b.AnkleY + 14);
    torso.lineTo(cx + b.AnkleOuter, b.AnkleY);
    torso.cubicTo(cx + b.AnkleOuter + 12, b.AnkleY - 160, cx + b.HipHalf + 2, b.HipY + 90,
                  cx + b.HipHalf, b.HipY);
    torso.cubicTo(cx + b.HipHalf, b.HipY - 40, cx + b.WaistHalf, b.WaistY + 30, cx + b.WaistHalf,
                  b.WaistY);
    torso.cubicTo(cx + b.WaistHalf, b.WaistY - 50, cx + b.ArmpitHalf - 4, b.ArmpitY + 60,
                  cx + b.ArmpitHalf, b.ArmpitY);
    torso.cubicTo(cx + b.ArmpitHalf + 4, b.ArmpitY - 20, cx + b.ShoulderHalf + 4, b.ShoulderY + 40,
                  cx + b.ShoulderHalf, b.ShoulderY + 14);
    torso.cubicTo(cx + b.ShoulderHalf - 14, b.ShoulderY - 6, cx + b.NeckHalf + 20, b.ShoulderY - 4,
                  cx + b.NeckHalf, b.NeckBottom);
    torso.closeSubpath();
    body = body.united(torso);
    for (const int side : {-1, 1}) {
        const double sx = cx + side * (b.ShoulderHalf - b.ArmWidth * 0.45);
        body = body.united(Tube({{sx, b.ShoulderY + 22},
                                 {cx + side * b.ElbowOut, b.ElbowY},
                                 {cx + side * b.WristOut, b.WristY}},
                                b.ArmWidth));
        body = body.united(Ellipse({cx + side * (b.WristOut + 3), b.WristY + b.ArmWidth * 0.9},
                                   b.ArmWidth * 0.45, b.ArmWidth * 0.8));
    }
    return body.simplified();
}

QImage BasePicture(const Body& b)
{
    QImage img(b.W, b.H, QImage::Format_ARGB32);
    img.fill(QColor(252, 252, 250));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 104, 92), 2.5));
    p.setBrush(QColor(244, 232, 220));
    p.drawPath(Silhouette(b));
    // The navel as the one landmark.
    p.setPen(QPen(QColor(160, 140, 126), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(b.T(0, 0.74), 2.5, 2.5);
    return img;
}

// The organs of zone 1..12 in picture coordinates.
QPainterPath Organs(const Body& b, int zone)
{
    const double cx = b.Cx();
    switch (zone) {
    case 1: { // lungs
        QPainterPath p;
        for (const int side : {-1, 1}) {
            QPainterPath lobe;
            const QPointF top = b.T(side * 0.42, 0.07);
            lobe.moveTo(top);
            lobe.cubicTo(b.T(side * 0.95, 0.1), b.T(side * 0.92, 0.36), b.T(side * 0.82, 0.4));
            lobe.cubicTo(b.T(side * 0.6, 0.42), b.T(side * 0.2, 0.41), b.T(side * 0.17, 0.36));
            lobe.cubicTo(b.T(side * 0.12, 0.25), b.T(side * 0.2, 0.08), top);
            p = p.united(lobe);
        }
        return p;
    }
    case 2: // large intestine: up the right, across, down the left, sigmoid to the middle
        return Tube({b.T(-0.38, 0.94), b.T(-0.66, 0.91), b.T(-0.7, 0.73), b.T(-0.56, 0.69),
                     b.T(0.56, 0.69), b.T(0.7, 0.73), b.T(0.7, 0.9), b.T(0.4, 0.96),
                     b.T(0.12, 0.94)},
                    b.Du(0.16));
    case 3: { // stomach: a J on the body's left
        QPainterPath p;
        p.moveTo(b.T(0.2, 0.43));
        p.cubicTo(b.T(0.55, 0.4), b.T(0.7, 0.5), b.T(0.55, 0.58));
        p.cubicTo(b.T(0.4, 0.64), b.T(0.05, 0.62), b.T(-0.05, 0.56));
        p.cubicTo(b.T(0.05, 0.56), b.T(0.35, 0.56), b.T(0.35, 0.5));
        p.cubicTo(b.T(0.36, 0.46), b.T(0.22, 0.47), b.T(0.2, 0.43));
        p.closeSubpath();
        return p;
    }
    case 4: { // spleen beside the stomach, pancreas across below it
        QPainterPath p = Ellipse(b.T(0.8, 0.47), b.Du(0.13), b.Dv(0.06));
        p = p.united(Tube({b.T(-0.15, 0.6), b.T(0.2, 0.585), b.T(0.55, 0.56)}, b.Dv(0.035)));
        return p;
    }
    case 5: { // heart
        const QPointF c = b.T(0.12, 0.3);
        const double s = b.Du(0.2);
        QPainterPath p;
        p.moveTo(c.x(), c.y() + s * 0.9);
        p.cubicTo(c.x() - s * 1.2, c.y() + s * 0.1, c.x() - s * 0.7, c.y() - s * 0.9, c.x(),
                  c.y() - s * 0.35);
        p.cubicTo(c.x() + s * 0.7, c.y() - s * 0.9, c.x() + s * 1.2, c.y() + s * 0.1, c.x(),
                  c.y() + s * 0.9);
        p.closeSubpath();
        return p;
    }
    case 6: // small intestine: loops inside the large intestine's frame
        return Tube({b.T(-0.4, 0.76), b.T(0.4, 0.76), b.T(0.4, 0.81), b.T(-0.4, 0.81),
                     b.T(-0.4, 0.86), b.T(0.4, 0.86), b.T(0.4, 0.91), b.T(-0.2, 0.91)},
                    b.Dv(0.026));
    case 7: // bladder
        return Ellipse(b.T(0, 0.97), b.Du(0.2), b.Dv(0.045));
    case 8: { // kidneys, beans with the notch inwards
        QPainterPath p;
        for (const int side : {-1, 1}) {
            QPainterPath k = Ellipse(b.T(side * 0.55, 0.625), b.Du(0.12), b.Dv(0.05));
            k = k.subtracted(Ellipse(b.T(side * 0.41, 0.625), b.Du(0.05), b.Dv(0.018)));
            p = p.united(k);
        }
        return p;
    }
    case 9: { // vessels: aorta and the main arteries to head, arms and legs
        const double w = std::max(3.0, b.Du(0.05));
        QPainterPath p = Tube({b.T(0.05, 0.28),
                               b.T(0.05, 0.12),
                               {cx, b.NeckBottom},
                               {cx - 6, b.HeadCY + b.HeadRY * 0.4}},
                              w);
        p = p.united(Tube({b.T(0.05, 0.28),
                           b.T(0.02, 0.8),
                           b.T(-0.3, 0.98),
                           {cx - b.AnkleOuter * 0.7, b.AnkleY - 10}},
                          w));
        p = p.united(
            Tube({b.T(0.02, 0.8), b.T(0.3, 0.98), {cx + b.AnkleOuter * 0.7, b.AnkleY - 10}}, w));
        for (const int side : {-1, 1})
            p = p.united(Tube({b.T(0.05, 0.14),
                               {cx + side * (b.ShoulderHalf - 10), b.ShoulderY + 24},
                               {cx + side * b.ElbowOut, b.ElbowY},
                               {cx + side * b.WristOut, b.WristY}},
                              w * 0.8));
        return p;
    }
    case 10: { // hypothalamus, thyroid, adrenals
        QPainterPath p =
            Ellipse({cx, b.HeadCY - b.HeadRY * 0.05}, b.HeadRX * 0.22, b.HeadRY * 0.14);
        const double ty = b.NeckBottom - 6;
        p = p.united(Ellipse({cx - b.NeckHalf * 0.5, ty}, b.NeckHalf * 0.5, 7));
        p = p.united(Ellipse({cx + b.NeckHalf * 0.5, ty}, b.NeckHalf * 0.5, 7));
        for (const int side : {-1, 1}) {
            QPainterPath cap;
            cap.moveTo(b.T(side * 0.44, 0.585));
            cap.lineTo(b.T(side * 0.58, 0.55));
            cap.lineTo(b.T(side * 0.7, 0.59));
            cap.closeSubpath();
            p = p.united(cap);
        }
        return p;
    }
    case 11: // gall bladder under the liver
        return Ellipse(b.T(-0.3, 0.545), b.Du(0.08), b.Dv(0.035));
    case 12: { // liver on the body's right
        QPainterPath p;
        p.moveTo(b.T(-0.9, 0.43));
        p.cubicTo(b.T(-0.6, 0.38), b.T(0.1, 0.39), b.T(0.3, 0.44));
        p.cubicTo(b.T(0.1, 0.5), b.T(-0.4, 0.56), b.T(-0.85, 0.55));
        p.cubicTo(b.T(-0.95, 0.52), b.T(-0.95, 0.46), b.T(-0.9, 0.43));
        p.closeSubpath();
        return p;
    }
    }
    return {};
}

// A fill, a texture over it and an outline: the classes differ in all three.
void Marked(QPainter& p, const QPainterPath& organs, QColor fill, const QBrush& texture,
            const QPen& outline)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(organs);
    p.setBrush(texture);
    p.drawPath(organs);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.drawPath(organs);
}

void DrawClass(QPainter& p, const QPainterPath& organs, char cls)
{
    switch (cls) {
    case 'N':
        Marked(p, organs, QColor(120, 205, 120, 190), Qt::NoBrush, QPen(QColor(40, 110, 50), 1.5));
        break;
    case 'Y':
        Marked(p, organs, QColor(250, 228, 80, 210), QBrush(QColor(130, 100, 0), Qt::Dense6Pattern),
               QPen(QColor(120, 90, 0), 2.5, Qt::DashLine, Qt::FlatCap));
        break;
    default: // 'R'
        Marked(p, organs, QColor(235, 80, 80, 210), QBrush(QColor(110, 0, 0), Qt::DiagCrossPattern),
               QPen(QColor(120, 0, 0), 3.5));
        break;
    }
}

bool Save(const QImage& img, const QString& path)
{
    if (img.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_atlas <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QString cfg = QStringLiteral(
        "; Atlas pictures: base of each set, then set+zone.class with its position\r\n");
    for (const Body& b : kBodies) {
        const QString set = QString::fromLatin1(b.Name);
        if (!out.mkpath(set))
            return 1;
        if (!Save(BasePicture(b), out.filePath(set + "/Base.png")))
            return 1;
        cfg += QStringLiteral("%1=%1\\Base.png\r\n").arg(set);
        for (int zone = 1; zone <= 12; ++zone) {
            const QPainterPath organs = Organs(b, zone);
            const QRect box = organs.boundingRect().toAlignedRect().adjusted(-4, -4, 4, 4);
            for (const char cls : {'N', 'Y', 'R'}) {
                QImage img(box.size(), QImage::Format_ARGB32);
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(-box.topLeft());
                DrawClass(p, organs, cls);
                p.end();
                const QString name = QStringLiteral("%1%2.%3").arg(set).arg(zone).arg(QChar(cls));
                const QString file = QStringLiteral("%1\\Zone%2%3.png")
                                         .arg(set)
                                         .arg(zone, 2, 10, QChar('0'))
                                         .arg(QChar(cls));
                if (!Save(img, out.filePath(QString(file).replace('\\', '/'))))
                    return 1;
                cfg += QStringLiteral("%1=%2\r\n%1.X=%3\r\n%1.Y=%4\r\n")
                           .arg(name, file)
                           .arg(box.left())
                           .arg(box.top());
            }
        }
    }
    QFile f(out.filePath("Atlas.cfg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    f.write(cfg.toUtf8());
    return 0;
}
