#pragma once
// The program's rich-text editor: Qt's, drawing the markers of the lists Qt
// would number from 1 with the numbers they start at (see RtfListMarkers.h).
#include <QTextEdit>

namespace pulvex {

class RichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pulvex
