#pragma once
// The program's rich-text editor: Qt's, drawing the markers of the lists Qt
// would number from 1 with the numbers they start at (see RtfListMarkers.h).
// Its vertical scroll bar is always there: Qt lays a table out whole at once,
// and a scroll bar appearing after it would have the whole table laid out again
// at the narrower width. The layout helper shows documents in one of these.
#include <QTextEdit>

namespace pulvex {

class RichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pulvex
