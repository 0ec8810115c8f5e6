/*
 * Builds the paste window when first needed: a non-wrapping text area with Interpret, Cancel and
 * paste-from-clipboard buttons. Interpret accepts the dialog and Cancel rejects it; the caller
 * then reads the text from sMemo1. Each show empties the text area first, so an earlier entry
 * never comes back.
 */
#include "mainwindow/fmTextInput.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmTextInput* fmTextInput = nullptr;

TfmTextInput::TfmTextInput(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setObjectName(QStringLiteral("fmTextInput"));
    setWindowTitle(QStringLiteral("Ввод ЛМЦ"));
    resize(712, 390);
}

void TfmTextInput::Build()
{
    auto* col = new QVBoxLayout(this);
    sMemo1 = new QPlainTextEdit(this);
    // Lines are not wrapped, so each Name=Value line stays on one visual row.
    sMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    sMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    col->addWidget(sMemo1, 1);
    auto* row = new QHBoxLayout;
    sButton1 = new QPushButton(QStringLiteral("Интерпретировать"), this);
    sButton2 = new QPushButton(QStringLiteral("Отменить"), this);
    sButton3 = new QPushButton(QStringLiteral("Вставить информацию из буфера обмена"), this);
    row->addWidget(sButton3);
    row->addStretch(1);
    row->addWidget(sButton1);
    row->addWidget(sButton2);
    col->addLayout(row);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(sButton3, &QPushButton::clicked, this, &TfmTextInput::sButton3Click);
}

void TfmTextInput::sButton3Click()
{
    EnsureBuilt();
    // The clipboard's plain text replaces the current content rather than being added to it.
    sMemo1->setPlainText(QApplication::clipboard()->text());
}

void TfmTextInput::showEvent(QShowEvent* event)
{
    // The text is cleared before the base show, so the window never paints the previous text.
    sMemo1->clear();
    QDialog::showEvent(event);
}

} // namespace pulvex
