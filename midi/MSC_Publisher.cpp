#include "midi/MSC_Publisher.h"

#include <algorithm>

namespace pulvex {

bool TraceEnabled = false;

TPublisher::~TPublisher()
{
    for (std::size_t i = FSubscribers.size(); i-- > 0;)
        if (i < FSubscribers.size())
            FSubscribers[i]->Update(true);
}

void TPublisher::pbBeginUpdate()
{
    ++FUpdates;
}

void TPublisher::pbEndUpdate()
{
    if (FUpdates-- == 1)
        Publish();
}

void TPublisher::Subscribe(ISubscribe* Subscriber)
{
    FSubscribers.push_back(Subscriber);
    Subscriber->Update(false);
}

void TPublisher::Unsubscribe(ISubscribe* Subscriber)
{
    auto it = std::find(FSubscribers.begin(), FSubscribers.end(), Subscriber);
    if (it != FSubscribers.end())
        FSubscribers.erase(it);
}

void TPublisher::Publish()
{
    // From the last to the first: a subscriber that unsubscribes itself in
    // Update removes an entry already passed, so nobody is skipped.
    for (std::size_t i = FSubscribers.size(); i-- > 0;)
        if (i < FSubscribers.size())
            FSubscribers[i]->Update(false);
}

// With the switch off (always, in this program) the trace calls return at once.
void trace_write(const QString&) {}
void trace_line(const QString&) {}
void trace_fmt(const QString&, const QVariantList&) {}

} // namespace pulvex
