#pragma once
// The Atlas tab of the results view: twelve zone check boxes on panels coloured
// by the zone's class, and the body picture whose zone overlays fade in and out
// while the tab shows.
#include "review/ResultsDisplay.h"
#include "review/atlas/AtlasPerson.h"
#include "review/atlas/AtlasPictures.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QScrollArea;
class QTimer;

namespace pulvex {

class TAtlasPaintBox;

class TAtlasDisplay : public QWidget, public TResultsDisplay {
    Q_OBJECT
public:
    explicit TAtlasDisplay(QWidget* parent = nullptr);
    ~TAtlasDisplay() override;

    // Where the participant's age and sex come from; by default the card texts
    // as the main window shows them.
    std::function<TAtlasPerson()> PersonSource;

    // The zones of every analysis (the spectrum's points), then the pictures.
    void ShowAnalysis(const TSignalsViewModel& view) override;
    void UpdateMeridians(const std::vector<QPointF>& spectrum, const TAtlasPerson& person);
    void AtlasSetParams(const QString& sex, const QString& age);
    // The fading runs only while the tab shows.
    void SetTimerRunning(bool on);
    void AtlasTimerTimer();
    void sAtlasCheckBox1Click();
    void tsAtlasResize();

    // Reads "Atlas.cfg" again (the program folder's "Atlas/" by default).
    void LoadConfig(const QString& atlasDir);

    int AtlasAlpha = 0;
    int AtlasAlphaInc = 11;
    QString AtlasPicPath;
    QString AtlasSex;
    QImage AtlasPic1, AtlasPic2;
    TAtlasConfig AtlasCfgList;
    TMeridians Meridians{};
    TMeridianZones MeridiansZone;
    TAtlasColors Colors;

    QScrollArea* AtlasScrollBox;
    std::array<QWidget*, kAtlasZoneCount> sAtlasPanel{};
    std::array<QCheckBox*, kAtlasZoneCount> sAtlasCheckBox{};
    TAtlasPaintBox* pbAtlas;
    QTimer* AtlasTimer;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // The panels' heights are known once the tab is polished and shown.
    void showEvent(QShowEvent* e) override;

private:
    void InitAtlas();
    void LoadAtlasColors();
    void RebuildPictures();
};

// pbAtlas: both pictures stretched over the box, the second at AtlasAlpha.
class TAtlasPaintBox : public QWidget {
public:
    explicit TAtlasPaintBox(TAtlasDisplay* atlas, QWidget* parent);
    // Drops the pictures scaled to the box (after a rebuild).
    void PicturesChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TAtlasDisplay* m_atlas;
    QImage m_scaled1, m_scaled2;
};

} // namespace pulvex
