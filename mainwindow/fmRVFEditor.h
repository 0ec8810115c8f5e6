#pragma once
// The card editor: the participant's anamnesis as rich text, with bold, italic
// and underline, undo and redo, printing, and closing with or without saving.
// Built when first needed: most runs never open it.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

#include <functional>

class QTextDocument;
class QTextEdit;
class QTextCharFormat;
class QToolButton;
class QPrinter;

namespace pulvex {

class TfmRVFEditor : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmRVFEditor(QWidget* parent = nullptr);

    // The editor works on its own copy; the caller takes the edited document
    // back from Document() after an OK close.
    void LoadDocument(const QTextDocument& source);
    QTextDocument* Document();
    // A document the program could not read (or has yet to judge), so the
    // editor is empty: nothing can be typed, formatted, saved over it or printed.
    void SetReadOnly(bool readOnly);

    // Converts the selection's (or the typing position's) style for the button
    // with this tag: 1 bold, 2 italic, 3 underline, each set when its button is down.
    void ConvertStyle(int tag);
    void btnPrintClick();

    // Asks for the printer; replaced by tests so no dialog blocks them.
    std::function<bool(QPrinter&, QWidget*)> AskPrinter;

    // Null until the editor is built.
    QToolButton *sSpeedButton1 = nullptr, *btnUnderline = nullptr, *btnItalic = nullptr,
                *btnBold = nullptr, *btnRedo = nullptr, *btnUndo = nullptr, *btnPrint = nullptr,
                *btnSave = nullptr;
    QTextEdit* RichViewEdit1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void Build() override;

private:
    void FollowFormat(const QTextCharFormat& format);
};

extern TfmRVFEditor* fmRVFEditor;

// The print job title of the card.
QString AnamnesisJobTitle();

} // namespace pulvex
