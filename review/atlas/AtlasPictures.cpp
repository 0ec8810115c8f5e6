#include "review/atlas/AtlasPictures.h"

#include "platform/core/ColorText.h"
#include "platform/core/DataFiles.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/RtlText.h"
#include "platform/core/TextLines.h"

#include <QPainter>

namespace pulvex {

bool TAtlasConfig::Load(const QString& atlasDir)
{
    m_dir = atlasDir;
    m_lines.clear();
    m_values.clear();
    m_pictures.clear();
    const QString file = FindPathNoCase(atlasDir, QStringLiteral("Atlas.cfg"));
    QByteArray bytes;
    if (file.isEmpty() || !ReadSettingsFile(file, bytes))
        return false;
    QString text = DecodeSettingsText(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    m_lines = SplitTextLines(text);
    for (const QString& line : m_lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).toLower();
        if (!m_values.contains(name))
            m_values.insert(name, line.mid(eq + 1));
    }
    return true;
}

QString TAtlasConfig::Value(const QString& name) const
{
    return m_values.value(name.toLower());
}

QString TAtlasConfig::PicturePath(const QString& name) const
{
    QString relative = Value(name);
    relative.replace(u'\\', u'/');
    if (relative.trimmed().isEmpty() || m_dir.isEmpty())
        return {};
    return FindPathNoCase(m_dir, relative);
}

QImage TAtlasConfig::Picture(const QString& name) const
{
    const QString path = PicturePath(name);
    if (path.isEmpty())
        return {};
    auto it = m_pictures.find(path);
    if (it == m_pictures.end()) {
        // A name may point at a FIFO or a device: only a regular file is read.
        QByteArray bytes;
        QImage img;
        if (ReadRegularFile(path, bytes))
            img = QImage::fromData(bytes);
        if (!img.isNull())
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        it = m_pictures.insert(path, img);
    }
    return *it;
}

QPoint TAtlasConfig::Offset(const QString& name) const
{
    return {StrToIntDef(Value(name + QStringLiteral(".X")), 0),
            StrToIntDef(Value(name + QStringLiteral(".Y")), 0)};
}

TAtlasPictures BuildAtlasPictures(const TAtlasConfig& cfg, const QString& set,
                                  const std::array<bool, kAtlasZoneCount>& ticked,
                                  const TMeridians& values, const TMeridianZones& zones)
{
    TAtlasPictures p;
    p.Pic1 = cfg.Picture(set);
    if (p.Pic1.isNull())
        return p;
    p.Pic2 = p.Pic1.copy();
    QPainter neutral(&p.Pic1);
    QPainter classed(&p.Pic2);
    const auto draw = [&cfg](QPainter& painter, const QString& name) {
        const QImage overlay = cfg.Picture(name);
        if (!overlay.isNull())
            painter.drawImage(cfg.Offset(name), overlay);
    };
    for (const int zone : kAtlasDrawOrder) {
        if (!ticked[size_t(zone - 1)])
            continue;
        const QString name = set + QString::number(zone) + u'.';
        draw(neutral, name + u'N');
        draw(classed, name + AtlasOverlaySuffix(AtlasClassOf(values[size_t(zone - 1)], zones)));
    }
    return p;
}

} // namespace pulvex
