#pragma once
// Publish/subscribe without reference counting: subscribers are plain
// references that the publisher tells of news and of its own end.
#include <QString>
#include <QVariantList>

#include <vector>

namespace pulvex {

// Interfaces are plain abstract classes; objects are freed by their owners.
class TSimpleInterfacedObject {
public:
    virtual ~TSimpleInterfacedObject() = default;
};

// {00B94D44-B38D-4CA6-8288-1C63191F6D11}
class ISubscribe {
public:
    virtual ~ISubscribe() = default;
    virtual void Update(bool PublisherClosing) = 0;
};

// {653B3244-C428-404C-956E-A8ADF34FF53A}
class IPublisher {
public:
    virtual ~IPublisher() = default;
    virtual void Subscribe(ISubscribe* Subscriber) = 0;
    virtual void Unsubscribe(ISubscribe* Subscriber) = 0;
    virtual void Publish() = 0;
};

class TPublisher : public TSimpleInterfacedObject, public IPublisher {
public:
    TPublisher() = default;
    ~TPublisher() override;
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    void pbBeginUpdate();
    void pbEndUpdate();
    void Subscribe(ISubscribe* Subscriber) override;
    void Unsubscribe(ISubscribe* Subscriber) override;
    void Publish() override;

protected:
    int FUpdates = 0;
    std::vector<ISubscribe*> FSubscribers;
};

// The trace log stays switched off: nothing turns it on and no file is opened.
extern bool TraceEnabled;
void trace_write(const QString& text);
void trace_line(const QString& text);
void trace_fmt(const QString& format, const QVariantList& args);

} // namespace pulvex
