#include "review/SessionInvalidRR.h"

#include "review/ModalResults.h"
#include "shell/lang/LangTables.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace pulvex {

TfmSessionInvalidRR* fmSessionInvalidRR = nullptr;

namespace {
constexpr int kMargin = 16;
constexpr int kWidth = 420;
} // namespace

TfmSessionInvalidRR::TfmSessionInvalidRR(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(QStringLiteral("Внимание!!!"));
    setWindowTitle(GetLangText(QStringLiteral("SV.ArtefactsCaption"), QString()));
}

void TfmSessionInvalidRR::Build()
{
    sLabel1 = new QLabel(this);
    sLabel1->setWordWrap(true);
    sLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sButton1 = new QPushButton(this);
    sButton2 = new QPushButton(this);
    connect(sButton1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(sButton2, &QPushButton::clicked, this, [this] { done(mrYes); });
    Prepare(windowTitle(), QString(), QString(), QString());
}

void TfmSessionInvalidRR::Prepare(const QString& caption, const QString& text,
                                  const QString& button1, const QString& button2)
{
    EnsureBuilt();
    setWindowTitle(caption);
    sLabel1->setText(text);
    sButton1->setText(button1);
    sButton2->setText(button2);
    const int inner = kWidth - 2 * kMargin;
    const int textHeight =
        std::max(sLabel1->heightForWidth(inner), sLabel1->fontMetrics().height());
    sLabel1->setGeometry(kMargin, kMargin, inner, textHeight);
    const int buttonHeight = std::max(28, sButton1->sizeHint().height());
    sButton1->setGeometry(kMargin, sLabel1->geometry().bottom() + 1 + kMargin, inner, buttonHeight);
    sButton2->setGeometry(kMargin, sButton1->geometry().bottom() + 1 + kMargin, inner,
                          buttonHeight);
    setFixedSize(kWidth, sButton2->geometry().bottom() + 1 + kMargin);
}

void TfmSessionInvalidRR::reject()
{
    done(mrCancel);
}

} // namespace pulvex
