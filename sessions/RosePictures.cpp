#include "sessions/RosePictures.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QWidget>

#include "platform/core/ResourcePath.h"
#include "platform/core/RtlText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace pulvex {

namespace {

// LoadRoseImage: the rose at its own size over the stretched background.
QImage LoadRoseImage(const QString& fileName, const QImage& back)
{
    const QImage rose(fileName);
    if (rose.isNull())
        return {};
    QImage bmp(rose.size(), QImage::Format_ARGB32_Premultiplied);
    bmp.fill(Qt::white);
    QPainter p(&bmp);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!back.isNull())
        p.drawImage(bmp.rect(), back);
    p.drawImage(0, 0, rose);
    return bmp;
}

} // namespace

TRosePictures LoadGamePictures(const QString& picsDir)
{
    TRosePictures pics;
    const QString back = FindPathNoCase(picsDir, QStringLiteral("fon.png"));
    if (!back.isEmpty())
        pics.GameBack.load(back);
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("R%1.png").arg(i, 2, 10, QChar(u'0'));
        const QString path = FindPathNoCase(picsDir, name);
        if (path.isEmpty())
            break;
        QImage bmp = LoadRoseImage(path, pics.GameBack);
        if (bmp.isNull())
            break;
        pics.GameRoses.append(std::move(bmp));
    }
    return pics;
}

void PaintRose(QPainter& p, const QRect& box, const TRosePictures& pics, int index)
{
    if (index < 0 || index >= pics.GameRoses.size())
        return;
    const QImage& img = pics.GameRoses[index];
    const double s =
        std::min(double(box.width()) / img.width(), double(box.height()) / img.height());
    const int w = int(RoundHalfEven(img.width() * s));
    const int h = int(RoundHalfEven(img.height() * s));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h),
                img);
}

namespace {

QPixmap Grayed(const QPixmap& pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

const TRosePictures& SharedGamePictures(const QString& picsDir)
{
    static std::map<QString, TRosePictures> decoded;
    auto it = decoded.find(picsDir);
    if (it == decoded.end())
        it = decoded.emplace(picsDir, LoadGamePictures(picsDir)).first;
    return it->second;
}

int GameRoseCount(const QString& picsDir)
{
    int count = 0;
    for (int i = 1;; ++i) {
        const QString path =
            FindPathNoCase(picsDir, QStringLiteral("R%1.png").arg(i, 2, 10, QChar(u'0')));
        if (path.isEmpty() || !QImageReader(path).canRead())
            return count;
        ++count;
    }
}

bool PaintRoseOn(QWidget* box, QObject* o, QEvent* e, const QString& picsDir, int index)
{
    if (o != box || e->type() != QEvent::Paint)
        return false;
    QPainter p(box);
    PaintRose(p, box->rect(), SharedGamePictures(picsDir), index);
    return true;
}

namespace {

// Calls back once, when the watched widget is first shown.
class FirstShow : public QObject {
public:
    FirstShow(QWidget* watched, std::function<void()> shown) : m_shown(std::move(shown))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && m_shown) {
            o->removeEventFilter(this);
            std::exchange(m_shown, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

void TRoseIndicator::Load(const QString& picsDir)
{
    m_dir = picsDir;
    m_decoded = false;
    m_green = m_gray = QPixmap();
}

void TRoseIndicator::Decode()
{
    m_decoded = true;
    const TRosePictures& pics = SharedGamePictures(m_dir);
    if (pics.GameRoses.isEmpty())
        return;
    QPixmap& green = m_green;
    green = QPixmap::fromImage(
        QImage(QStringLiteral("%1R%2.png").arg(m_dir).arg(pics.GameRoses.size(), 2, 10, QChar(u'0')))
            .scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (green.isNull())
        green = QPixmap::fromImage(
            pics.GameRoses.last().scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_gray = Grayed(green);
}

void TRoseIndicator::Show(QLabel* label, bool green)
{
    if (!m_decoded) {
        if (!label->isVisible()) {
            m_greenWanted = green;
            if (!m_firstShow)
                m_firstShow = std::make_unique<FirstShow>(
                    label, [this, label] { Show(label, m_greenWanted); });
            return;
        }
        Decode();
    }
    if (green != m_greenShown || label->pixmap().isNull()) {
        m_greenShown = green;
        label->setPixmap(green ? m_green : m_gray);
    }
}

} // namespace pulvex
