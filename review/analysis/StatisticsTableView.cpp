#include "review/analysis/StatisticsTableView.h"

#include <QCursor>
#include <QPalette>

namespace pulvex {

TStatisticsTableView::TStatisticsTableView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QTextBrowser::highlighted, this, &TStatisticsTableView::LinkHovered);
}

void TStatisticsTableView::Clear()
{
    m_html.clear();
    clear();
}

void TStatisticsTableView::SetRows(const std::array<TStatisticsRow, 5>& rows)
{
    const QString border = palette().color(QPalette::Button).name();
    QString html = QStringLiteral("<table border='1' cellspacing='0' cellpadding='3' "
                                  "style='border-collapse: collapse; border-color: %1'>")
                       .arg(border);
    for (size_t r = 0; r < rows.size(); ++r)
        html += QStringLiteral("<tr><td width='100'><a href='%1' style='color: #008000; "
                               "text-decoration: underline'>%2</a></td>"
                               "<td width='60'>%3</td></tr>")
                    .arg(r)
                    .arg(rows[r].Label.toHtmlEscaped(), rows[r].Value.toHtmlEscaped());
    html += QStringLiteral("</table>");
    m_html = html;
    setHtml(html);
}

void TStatisticsTableView::LinkHovered(const QUrl& link)
{
    if (link.isEmpty()) {
        emit HintHidden();
        return;
    }
    bool ok = false;
    const int id = link.toString().toInt(&ok);
    const QString text = StatisticsTableHint(ok ? id : -2);
    if (text.isEmpty())
        return;
    const QPoint mouse = QCursor::pos();
    emit HintRequested(text, QPoint(mouse.x() - 300, mouse.y() + 10), 300);
}

} // namespace pulvex
