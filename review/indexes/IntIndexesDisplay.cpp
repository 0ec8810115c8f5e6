/*
 * Builds the Indexes tab: a scroll area holding a 700×500 design panel that grows with the
 * viewport but never shrinks, with each part placed by an anchor. The constructor creates the four
 * headings, the four bars with their regions from RegionDefs, a rich-text view and a copy button.
 * FillIntegralIndexes takes the body data through GetCard, scores health, positions the bars, and
 * writes the paragraphs from IntIndexesParagraphs into the view. Hover events from every bar go to
 * OnIndShowHint, which places one lazily created balloon beside the bar that sent them.
 */
#include "review/indexes/IntIndexesDisplay.h"

#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "platform/richtext/RichClipboard.h"
#include "review/SignalsViewModel.h"
#include "review/analysis/DisplayNumbers.h"
#include "review/indexes/IntIndexesBars.h"
#include "review/indexes/MyHintControls.h"
#include "shell/lang/LangTables.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pulvex {

// The category keys are numbered from 1, and their counts of 4, 5, 7 and 4 match the category
// ranges. The second key family is adaptation and the third is stress, as in the headings. NoBody
// is not filled here: FillIntegralIndexes sets it.
TIndexTexts LangIndexTexts()
{
    TIndexTexts t;
    auto list = [](const QString& prefix, int count) {
        QStringList texts;
        for (int i = 1; i <= count; ++i)
            texts << GetLangText(prefix + QString::number(i), QString());
        return texts;
    };
    t.Health = list(QStringLiteral("svf.intind1."), 4);
    t.Adaptation = list(QStringLiteral("svf.intind2."), 5);
    t.Stress = list(QStringLiteral("svf.intind3."), 7);
    t.Aging = list(QStringLiteral("svf.intind4."), 4);
    t.FmtHealth = GetLangText(QStringLiteral("svf.intind.fmt1"), QString());
    t.FmtAdaptation = GetLangText(QStringLiteral("svf.intind.fmt2"), QString());
    t.FmtStress = GetLangText(QStringLiteral("svf.intind.fmt3"), QString());
    t.FmtAging = GetLangText(QStringLiteral("svf.intind.fmt4"), QString());
    return t;
}

namespace {

// The panel's design size and where each part stands in it; the panel never
// gets smaller, and the parts follow its growth by their anchors.
constexpr QSize designSize(700, 500);
// The letters name the edges an anchor keeps at their distance from the panel's sides. For a
// 900×600 panel, dw = 200 and dh = 100, so VBSpb under TRB becomes (770, 44, 120, 546).
enum Anchor { LTR, LTB, TRB, LTRB, LT, TR };

QRect Anchored(const QRect& design, Anchor a, const QSize& size)
{
    const int dw = size.width() - designSize.width();
    const int dh = size.height() - designSize.height();
    QRect r = design;
    switch (a) {
    case LTR:
        r.setWidth(r.width() + dw);
        break;
    case LTB:
        r.setHeight(r.height() + dh);
        break;
    case TRB:
        r.translate(dw, 0);
        r.setHeight(r.height() + dh);
        break;
    case LTRB:
        r.setSize(r.size() + QSize(dw, dh));
        break;
    case LT:
        break;
    case TR:
        r.translate(dw, 0);
        break;
    }
    return r;
}

// Placeholders of the bars, their titles and the text.
const QRect VBpb(10, 44, 120, 446), VBSpb(570, 44, 120, 446);
const QRect HBpb(140, 30, 420, 100), HBSpb(140, 160, 420, 100);
const QRect L1pb(10, 4, 120, 38), L3pb(570, 4, 120, 38);
const QRect L2pb(140, 6, 420, 22), L4pb(140, 136, 420, 22);
const QRect RVpb(140, 268, 420, 222);

// The headings wrap, because the side titles are only 120 pixels wide.
void SetHeading(QLabel* l)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
}

} // namespace

TIntIndexesDisplay::TIntIndexesDisplay(QWidget* parent) : QWidget(parent)
{
    // GetTexts may be replaced, and FillIntegralIndexes falls back to empty texts when it is null.
    GetTexts = LangIndexTexts;
    IntIndSB = new QScrollArea(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(IntIndSB);
    IntIndSB->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size the panel. The viewport filter does, so the panel can stay
    // larger than the viewport and scroll.
    IntIndSB->setWidgetResizable(false);
    IntIndPanel = new QWidget;
    IntIndSB->setWidget(IntIndPanel);
    IntIndSB->viewport()->installEventFilter(this);
    IntIndPanel->installEventFilter(this);
    IntIndPanel->resize(designSize);

    LIntIndexes1 = new QLabel(GetLangText(QStringLiteral("svf.intind1"), QStringLiteral("Индекс здоровья")), IntIndPanel);
    LIntIndexes2 = new QLabel(GetLangText(QStringLiteral("svf.intind2"), QStringLiteral("Цена адаптации")), IntIndPanel);
    LIntIndexes3 = new QLabel(GetLangText(QStringLiteral("svf.intind3"), QStringLiteral("Индекс напряжения")), IntIndPanel);
    LIntIndexes4 = new QLabel(GetLangText(QStringLiteral("svf.intind4"), QStringLiteral("Скорость старения")), IntIndPanel);
    for (QLabel* l : {LIntIndexes1, LIntIndexes2, LIntIndexes3, LIntIndexes4})
        SetHeading(l);

    HB = new TsAdaptBar(IntIndPanel);
    HBS = new TsBiolStarBar(IntIndPanel);
    VB = new TsIndZdorovBar(IntIndPanel);
    VBS = new TsIndStressBar(IntIndPanel);
    // Each bar is paired with its index kind, so it receives that kind's regions, with their hint
    // texts looked up by language key.
    const std::pair<TIndBar*, TIndexKind> bars[] = {{HB, TIndexKind::Adaptation},
                                                    {HBS, TIndexKind::Aging},
                                                    {VB, TIndexKind::Health},
                                                    {VBS, TIndexKind::Stress}};
    for (const auto& [bar, kind] : bars) {
        // The bars are children of the panel and die with this widget, so capturing this cannot
        // outlive it.
        bar->OnShowHint = [this](TIndBar* s, int x, int y, const TRegionInfo* ri) {
            OnIndShowHint(s, x, y, ri);
        };
        for (const TRegionDef& d : RegionDefs(kind))
            bar->AddRegion(d.V1, d.V2, d.Color,
                           GetLangText(QLatin1String(d.Key), QString::fromUtf8(d.Default)));
    }

    RVIntIndexes1 = new QTextBrowser(IntIndPanel);
    RVIntIndexes1->setReadOnly(true);
    RVIntIndexes1->setOpenLinks(false);

    IntIndPCopy = new QWidget(IntIndPanel);
    sbIntIndCopy = new QToolButton(IntIndPCopy);
    sbIntIndCopy->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    sbIntIndCopy->setAutoRaise(true);
    sbIntIndCopy->setToolTip(GetLangText(QStringLiteral("svf.btn.copy_to_clipboard"),
                                         QStringLiteral("Скопировать график в буфер обмена")));
    sbIntIndCopy->adjustSize();
    // The container matches the button's size so that LayoutPanel can place it by its width.
    IntIndPCopy->resize(sbIntIndCopy->size());
    connect(sbIntIndCopy, &QToolButton::clicked, this, &TIntIndexesDisplay::sbIntIndCopyClick);

    LayoutPanel();
    ClearDisplay();
}

bool TIntIndexesDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Each dimension is the larger of the design size and the viewport. A smaller viewport
        // therefore gets scrollbars, and a larger one stretches the panel, whose own resize reruns
        // LayoutPanel.
        if (watched == IntIndSB->viewport())
            IntIndPanel->setGeometry(0, 0, std::max(designSize.width(), IntIndSB->viewport()->width()),
                                     std::max(designSize.height(), IntIndSB->viewport()->height()));
        else if (watched == IntIndPanel)
            LayoutPanel();
    }
    // The base result is returned, so the events still reach their widgets.
    return QWidget::eventFilter(watched, event);
}

void TIntIndexesDisplay::LayoutPanel()
{
    const QSize s = IntIndPanel->size();
    auto place = [&s](TIndBar* bar, const QRect& design, Anchor a) {
        const QRect r = Anchored(design, a, s);
        // SetBounds is used instead of setGeometry so that each bar recomputes its rectangles at
        // once.
        bar->SetBounds(r.x(), r.y(), r.width(), r.height());
    };
    place(HB, HBpb, LTR);
    place(HBS, HBSpb, LTR);
    place(VB, VBpb, LTB);
    place(VBS, VBSpb, TRB);
    LIntIndexes1->setGeometry(Anchored(L1pb, LT, s));
    LIntIndexes2->setGeometry(Anchored(L2pb, LTR, s));
    LIntIndexes3->setGeometry(Anchored(L3pb, TR, s));
    LIntIndexes4->setGeometry(Anchored(L4pb, LTR, s));
    RVIntIndexes1->setGeometry(Anchored(RVpb, LTRB, s));
    const QRect text = RVIntIndexes1->geometry();
    // QRect::right is x + width - 1, hence the +1. The button sits 4 pixels inside the text view's
    // top-right corner.
    IntIndPCopy->move(text.right() + 1 - 4 - IntIndPCopy->width(), text.top() + 4);
    IntIndPCopy->raise();
}

void TIntIndexesDisplay::ClearDisplay()
{
    // Bar positions are kept; only the balloon and the text go.
    HideHint();
    RVIntIndexes1->clear();
}

void TIntIndexesDisplay::ShowAnalysis(const TSignalsViewModel& view)
{
    FillIntegralIndexes(view.Indices);
}

void TIntIndexesDisplay::FillIntegralIndexes(const TRRIndices& Ind)
{
    // Without GetCard the card is empty, and the health bar then shows whatever CalcHealthIndex
    // returns for blank fields.
    const TCardTexts body = GetCard ? GetCard() : TCardTexts{};
    const float health =
        float(CalcHealthIndex(body.Height, body.Weight, body.Sex, Ind.HR, Ind.TP, Ind.IN));
    VBS->SetPosition(Ind.IN);
    VB->SetPosition(health);
    HB->SetPosition(Ind.AMo);
    HBS->SetPosition(Ind.LF_HF);

    TIndexTexts texts = GetTexts ? GetTexts() : TIndexTexts{};
    // NoBody always comes from the language table, overriding anything GetTexts returned.
    texts.NoBody = GetLangText(QStringLiteral("svf.intind1.nobody"),
                               QStringLiteral("Индекс здоровья не рассчитан: в карточке участника "
                                              "не указаны рост и вес."));
    QTextDocument* doc = RVIntIndexes1->document();
    doc->clear();
    QTextCursor c(doc);
    QTextCharFormat normal, heading;
    normal.setFontFamilies({QStringLiteral("Arial")});
    normal.setFontPointSize(10);
    normal.setFontWeight(QFont::Normal);
    heading = normal;
    heading.setFontPointSize(11);
    heading.setFontWeight(QFont::Bold);
    bool first = true;
    for (const TIndexParagraph& p : IntIndexesParagraphs(texts, health, Ind.IN, Ind.AMo, Ind.LF_HF)) {
        // The cleared document already holds one empty block. The first paragraph reuses it, and
        // only later ones open new blocks, so the text has no leading blank line.
        if (!first)
            c.insertBlock(QTextBlockFormat(), p.Heading ? heading : normal);
        else
            c.setBlockCharFormat(p.Heading ? heading : normal);
        first = false;
        c.insertText(p.Text, p.Heading ? heading : normal);
    }
}

TMyHintWindow* TIntIndexesDisplay::IndHintWindow()
{
    // One balloon is created on first use and reused by every bar and by ShowTextHint.
    if (!m_hint)
        m_hint = new TMyHintWindow(this);
    return m_hint;
}

void TIntIndexesDisplay::HideHint()
{
    if (m_hint)
        m_hint->HideHint();
}

void TIntIndexesDisplay::OnIndShowHint(TIndBar* Sender, int X, int Y, const TRegionInfo* RI)
{
    TMyHintWindow* hint = IndHintWindow();
    // A null region means the mouse left every region, so the balloon hides.
    if (!RI) {
        hint->HideHint();
        return;
    }
    // The ageing bar's ranges have fractional bounds and show one decimal. The others are rounded
    // to whole numbers.
    const QString title = Sender == HBS
                              ? DisplayDecimal(SafeFormat(QStringLiteral("%2.1f - %2.1f"),
                                                          double(RI->V1), double(RI->V2)))
                              : SafeFormat(QStringLiteral("%d - %d"), int(RoundHalfEven(RI->V1)),
                                           int(RoundHalfEven(RI->V2)));
    const int h = hint->CalcHintHeight(300, title, RI->Text);
    // The balloon stays inside the window; its bottom stands in for the screen's.
    const int bottom = window()->mapToGlobal(QPoint(0, window()->height())).y();
    QPoint at;
    // The stress bar stands at the right edge, so its 300-pixel balloon opens 320 pixels to the
    // left; the health bar's opens 20 to the right. Both are centred on the pointer but kept above
    // the window's bottom: with h = 120, a pointer at 900 and a bottom at 950, y = min(840, 830) =
    // 830.
    if (Sender == VBS || Sender == VB) {
        at = Sender->mapToGlobal(QPoint(Sender == VBS ? X - 320 : X + 20, Y));
        at.setY(std::min(at.y() - h / 2, bottom - h));
    } else if (Sender == HB) {
        // This balloon is centred on the pointer and placed 20 pixels below it.
        at = Sender->mapToGlobal(QPoint(X - 150, Y + 20));
    } else {
        // The ageing bar's balloon sits 2 pixels above the bar's top, centred on the pointer.
        at = Sender->mapToGlobal(
            QPoint(X - 150, int(RoundHalfEven(Sender->BarRect.top())) - 2 - h));
    }
    hint->ActivateHint(at.x(), at.y(), 300, RI->Color, title, RI->Text);
}

void TIntIndexesDisplay::ShowTextHint(const QString& Text, const QPoint& TopLeft, int Width)
{
    // Colour 0 and an empty title give a plain text balloon.
    IndHintWindow()->ActivateHint(TopLeft.x(), TopLeft.y(), Width, 0, QString(), Text);
}

void TIntIndexesDisplay::sbIntIndCopyClick()
{
    // The document is copied with its formatting, headings included.
    CopyRichTextToClipboard(*RVIntIndexes1->document());
}

} // namespace pulvex
