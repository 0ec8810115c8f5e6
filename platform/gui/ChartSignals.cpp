#include "platform/gui/ChartSignals.h"

namespace pulvex {

namespace {
// The slot a connection by name needs; it lives as long as its context.
class TChartSignalRelay : public QObject {
    Q_OBJECT
public:
    TChartSignalRelay(QObject* context, std::function<void()> call)
        : QObject(context), m_call(std::move(call))
    {
    }

public slots:
    void Relay() { m_call(); }

private:
    std::function<void()> m_call;
};
} // namespace

bool OnChartSignal(QObject* sender, const char* signal, QObject* context,
                   std::function<void()> call)
{
    auto* relay = new TChartSignalRelay(context, std::move(call));
    if (QObject::connect(sender, signal, relay, SLOT(Relay())))
        return true;
    delete relay;
    return false;
}

} // namespace pulvex

#include "ChartSignals.moc"
