#pragma once
// Keeps a horizontal QScrollBar and a SignalPlot's visible window in step, in
// milliseconds of the data's time span: moving either moves the other.
#include <QObject>
#include <QPointer>

class QScrollBar;

namespace pulvex {

class SignalPlot;

class PlotScrollLink : public QObject {
    Q_OBJECT
public:
    // The bar's line step is a tenth of the window, its page step the window.
    PlotScrollLink(SignalPlot* plot, QScrollBar* bar, QObject* parent = nullptr);
    void sync();

private:
    void barMoved(int value);

    QPointer<SignalPlot> m_plot;
    QPointer<QScrollBar> m_bar;
    bool m_syncing = false;
};

} // namespace pulvex
