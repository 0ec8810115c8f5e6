#pragma once
// "Atlas.cfg" of the atlas folder and the two pictures built from it: the
// base picture of the set with the neutral overlays of the ticked zones, and
// the same base with each ticked zone's overlay for its value class.
#include "review/atlas/AtlasZones.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace pulvex {

class TAtlasConfig {
public:
    // Reads atlasDir + "Atlas.cfg" (UTF-8 when valid, else Windows-1251); a
    // missing or unreadable file leaves the list empty (false).
    bool Load(const QString& atlasDir);
    const QStringList& Lines() const { return m_lines; }
    // The value of `name` (compared without regard to case); empty when missing.
    QString Value(const QString& name) const;
    // The picture file `name` names, relative to the atlas folder, "\" read as
    // "/", found without regard to letter case; empty when there is none.
    QString PicturePath(const QString& name) const;
    // The picture, decoded once and kept; null when it cannot be loaded.
    QImage Picture(const QString& name) const;
    // Position of an overlay: its ".X" and ".Y" values, 0 when missing or not a number.
    QPoint Offset(const QString& name) const;

private:
    QString m_dir;
    QStringList m_lines;
    QHash<QString, QString> m_values; // lower-case name -> value of its first line
    mutable QHash<QString, QImage> m_pictures;
};

struct TAtlasPictures {
    QImage Pic1; // base with the "N" overlays of the ticked zones
    QImage Pic2; // base with the class overlays of the ticked zones
};

// Both pictures for `set` ("Child", "Man" or "Woman"); null pictures when the
// set's base cannot be loaded. Overlays are laid in kAtlasDrawOrder.
TAtlasPictures BuildAtlasPictures(const TAtlasConfig& cfg, const QString& set,
                                  const std::array<bool, kAtlasZoneCount>& ticked,
                                  const TMeridians& values, const TMeridianZones& zones);

} // namespace pulvex
