#include "review/atlas/AtlasDisplay.h"

#include "platform/core/Colors.h"
#include "platform/core/MessageBoxes.h"
#include "review/SignalsViewModel.h"
#include "review/analysis/FrequencyDisplay.h"
#include "review/conclusion/ConclusionTexts.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pulvex {

namespace {

constexpr int kListLeft = 8;
constexpr int kListTop = 8;

// Check-box captions of zones 1 to 12.
const char* const kCaptions[kAtlasZoneCount][2] = {
    {"SV.Atlas.B1", "Бронхо-лёгочная система"},
    {"SV.Atlas.B2", "Толстый кишечник"},
    {"SV.Atlas.B3", "Желудок"},
    {"SV.Atlas.B4", "Селезёнка и поджелудочная железа"},
    {"SV.Atlas.B5", "Сердце"},
    {"SV.Atlas.B6", "Тонкий кишечник"},
    {"SV.Atlas.B7", "Мочевой пузырь"},
    {"SV.Atlas.B8", "Почки"},
    {"SV.Atlas.B9", "Сосуды"},
    {"SV.Atlas.B10", "Гипоталамус, щитовидная железа, надпочечники"},
    {"SV.Atlas.B11", "Желчный пузырь"},
    {"SV.Atlas.B12", "Печень"},
};

} // namespace

TAtlasDisplay::TAtlasDisplay(QWidget* parent) : QWidget(parent)
{
    PersonSource = [] {
        const TCardTexts card = CurrentCardTexts();
        return TAtlasPerson{card.Sex, card.Age};
    };
    AtlasScrollBox = new QScrollArea(this);
    AtlasScrollBox->setFrameShape(QFrame::StyledPanel);
    AtlasScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    int textWidth = 0;
    for (int i = 0; i < kAtlasZoneCount; ++i) {
        auto* panel = new QWidget(list);
        panel->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(6, 4, 6, 4);
        auto* box = new QCheckBox(panel);
        row->addWidget(box);
        column->addWidget(panel);
        sAtlasPanel[size_t(i)] = panel;
        sAtlasCheckBox[size_t(i)] = box;
        connect(box, &QCheckBox::clicked, this, &TAtlasDisplay::sAtlasCheckBox1Click);
    }
    column->addStretch(1);
    AtlasScrollBox->setWidget(list);
    AtlasScrollBox->setWidgetResizable(true);
    pbAtlas = new TAtlasPaintBox(this, this);
    AtlasTimer = new QTimer(this);
    AtlasTimer->setInterval(100);
    connect(AtlasTimer, &QTimer::timeout, this, &TAtlasDisplay::AtlasTimerTimer);
    InitAtlas();
    for (QCheckBox* box : sAtlasCheckBox)
        textWidth = std::max(textWidth, box->sizeHint().width());
    AtlasScrollBox->setGeometry(kListLeft, kListTop,
                                textWidth + 12 + 8 + AtlasScrollBox->frameWidth() * 2 +
                                    AtlasScrollBox->verticalScrollBar()->sizeHint().width(),
                                20);
}

TAtlasDisplay::~TAtlasDisplay() = default;

void TAtlasDisplay::InitAtlas()
{
    for (int i = 0; i < kAtlasZoneCount; ++i)
        sAtlasCheckBox[size_t(i)]->setText(
            GetLangText(QLatin1String(kCaptions[i][0]), QString::fromUtf8(kCaptions[i][1])));
    AtlasPicPath = AppDir + QStringLiteral("Atlas/");
    LoadConfig(AtlasPicPath);
    AtlasAlphaInc = 11;
    MeridiansZone = MakeMeridianZones();
    LoadAtlasColors();
}

void TAtlasDisplay::LoadConfig(const QString& atlasDir)
{
    AtlasPicPath = atlasDir;
    AtlasCfgList.Load(atlasDir);
}

void TAtlasDisplay::LoadAtlasColors()
{
    QString error;
    if (!pulvex::LoadAtlasColors(AppDir, Colors, &error))
        ShowMessage(MsgKind::Error, QString(), error, mbOK, this);
}

void TAtlasDisplay::ShowAnalysis(const TSignalsViewModel& view)
{
    UpdateMeridians(MakeSpectrum(view.Indices).Points,
                    PersonSource ? PersonSource() : TAtlasPerson{});
}

void TAtlasDisplay::UpdateMeridians(const std::vector<QPointF>& spectrum,
                                    const TAtlasPerson& person)
{
    Meridians = CalcMeridians(spectrum);
    AtlasSetParams(person.Sex, person.Age);
}

void TAtlasDisplay::AtlasSetParams(const QString& sex, const QString& age)
{
    const QString set = AtlasSetFor(sex, age);
    const bool changed = set != AtlasSex;
    AtlasSex = set;
    for (int i = 0; i < kAtlasZoneCount; ++i) {
        QWidget* panel = sAtlasPanel[size_t(i)];
        QPalette pal = panel->palette();
        const QColor c = ColorFromBGR(
            AtlasPanelColor(AtlasClassOf(Meridians[size_t(i)], MeridiansZone), Colors));
        pal.setColor(QPalette::Window, c);
        // The panel colours are light whatever the style's own.
        pal.setColor(QPalette::WindowText, Qt::black);
        panel->setPalette(pal);
    }
    RebuildPictures();
    if (changed)
        tsAtlasResize();
}

void TAtlasDisplay::RebuildPictures()
{
    std::array<bool, kAtlasZoneCount> ticked{};
    for (int i = 0; i < kAtlasZoneCount; ++i)
        ticked[size_t(i)] = sAtlasCheckBox[size_t(i)]->isChecked();
    TAtlasPictures p = BuildAtlasPictures(AtlasCfgList, AtlasSex, ticked, Meridians, MeridiansZone);
    AtlasPic1 = std::move(p.Pic1);
    AtlasPic2 = std::move(p.Pic2);
    pbAtlas->PicturesChanged();
}

void TAtlasDisplay::sAtlasCheckBox1Click()
{
    RebuildPictures();
    pbAtlas->update();
}

void TAtlasDisplay::SetTimerRunning(bool on)
{
    if (on == AtlasTimer->isActive())
        return;
    if (on)
        AtlasTimer->start();
    else
        AtlasTimer->stop();
}

void TAtlasDisplay::AtlasTimerTimer()
{
    const TAtlasFade f = NextAtlasFade({AtlasAlpha, AtlasAlphaInc});
    AtlasAlpha = f.Alpha;
    AtlasAlphaInc = f.Inc;
    pbAtlas->update();
}

void TAtlasDisplay::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    tsAtlasResize();
}

void TAtlasDisplay::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    tsAtlasResize();
}

void TAtlasDisplay::tsAtlasResize()
{
    if (AtlasPic1.isNull() || AtlasPic2.isNull())
        return;
    // The panels' own height, whatever the list was stretched to before.
    const int frame = AtlasScrollBox->frameWidth();
    const int panelsBottom = AtlasScrollBox->widget()->sizeHint().height() + frame;
    const int panel1Right = AtlasScrollBox->width() - frame;
    const QRect listRect = AtlasScrollBox->geometry();
    const TAtlasLayout l =
        AtlasLayout(size(), listRect, panelsBottom, panel1Right, AtlasPic1.size());
    AtlasScrollBox->resize(listRect.width(), l.ListHeight);
    pbAtlas->setGeometry(l.Picture);
}

TAtlasPaintBox::TAtlasPaintBox(TAtlasDisplay* atlas, QWidget* parent)
    : QWidget(parent), m_atlas(atlas)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TAtlasPaintBox::PicturesChanged()
{
    m_scaled1 = QImage();
    m_scaled2 = QImage();
}

void TAtlasPaintBox::paintEvent(QPaintEvent*)
{
    const QImage& pic1 = m_atlas->AtlasPic1;
    const QImage& pic2 = m_atlas->AtlasPic2;
    if (pic1.isNull() || pic2.isNull() || width() <= 0 || height() <= 0)
        return;
    // Ten paints a second: scale once per box size and picture, then only blend.
    if (m_scaled1.size() != size()) {
        m_scaled1 = pic1.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_scaled2 = pic2.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QPainter p(this);
    p.drawImage(0, 0, m_scaled1);
    p.setOpacity(m_atlas->AtlasAlpha / 100.0);
    p.drawImage(0, 0, m_scaled2);
}

} // namespace pulvex
