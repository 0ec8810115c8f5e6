#pragma once
// The card editor: the participant's anamnesis as rich text, with bold, italic
// and underline, undo and redo, printing, and closing with or without saving.
#include <QDialog>

#include <functional>

class QTextDocument;
class QTextEdit;
class QTextCharFormat;
class QToolButton;
class QPrinter;

namespace pulvex {

class TfmRVFEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmRVFEditor(QWidget* parent = nullptr);

    // The editor works on its own copy; the caller takes the edited document
    // back from Document() after an OK close.
    void LoadDocument(const QTextDocument& source);
    QTextDocument* Document() const;

    // Converts the selection's (or the typing position's) style for the button
    // with this tag: 1 bold, 2 italic, 3 underline, each set when its button is down.
    void ConvertStyle(int tag);
    void btnPrintClick();

    // Asks for the printer; replaced by tests so no dialog blocks them.
    std::function<bool(QPrinter&, QWidget*)> AskPrinter;

    QToolButton *sSpeedButton1, *btnUnderline, *btnItalic, *btnBold, *btnRedo, *btnUndo,
        *btnPrint, *btnSave;
    QTextEdit* RichViewEdit1;

protected:
    bool event(QEvent* event) override;

private:
    void FollowFormat(const QTextCharFormat& format);
};

extern TfmRVFEditor* fmRVFEditor;

// The print job title of the card.
QString AnamnesisJobTitle();

} // namespace pulvex
