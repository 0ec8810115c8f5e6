#pragma once
// The statistics table beside the histogram (rvStat2): labels as links whose hint
// the view's balloon shows, values beside them.
#include "review/analysis/StatisticsTable.h"

#include <QTextBrowser>

namespace pulvex {

class TStatisticsTableView : public QTextBrowser {
    Q_OBJECT
public:
    explicit TStatisticsTableView(QWidget* parent = nullptr);

    void SetRows(const std::array<TStatisticsRow, 5>& rows);
    void Clear();
    // The table as shown, in HTML (the copy button and tests read it).
    QString TableHtml() const { return m_html; }

signals:
    // A hint for the link under the mouse: balloon of Width pixels at TopLeft (global).
    void HintRequested(const QString& Text, const QPoint& TopLeft, int Width);
    void HintHidden();

private:
    void LinkHovered(const QUrl& link);
    QString m_html;
};

} // namespace pulvex
