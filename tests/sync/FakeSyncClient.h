#pragma once
// A scriptable exchange service: records every call and answers from queues.
#include "sync/SyncClient.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <memory>

namespace pulvex::test {

struct SyncCall {
    QString what; // "send", "receive" or the operation
    QStringList args;
    QByteArray data;
    qint64 offset = 0;
};

struct FakeService {
    QList<SyncCall> calls;
    std::deque<std::optional<QByteArray>> chunks; // answers of ReceiveFileChunk, then none
    std::deque<std::pair<bool, QString>> replies; // answers of CallOperation, then (true, "")
    bool throwOnCreate = false;
    bool throwOnSend = false;
};

class FakeSyncClient : public ISyncServiceClient {
public:
    explicit FakeSyncClient(FakeService& s) : s(s) {}
    void SendFileChunk(const QString& name, const QByteArray& data, qint64 offset) override
    {
        s.calls.append({QStringLiteral("send"), {name}, data, offset});
        if (s.throwOnSend)
            throw ESyncError(QStringLiteral("The connection was reset"));
    }
    std::optional<QByteArray> ReceiveFileChunk(const QString& name, qint64 offset,
                                               qint32 count) override
    {
        s.calls.append({QStringLiteral("receive"), {name, QString::number(count)}, {}, offset});
        if (s.chunks.empty())
            return std::nullopt;
        auto c = s.chunks.front();
        s.chunks.pop_front();
        return c;
    }
    void CallOperation(const QString& op, const QString& a1, const QString& a2, const QString& a3,
                       const QString& a4, qint32, qint32, bool& success, QString& result) override
    {
        s.calls.append({op, {a1, a2, a3, a4}, {}, 0});
        success = true;
        result.clear();
        if (!s.replies.empty()) {
            std::tie(success, result) = s.replies.front();
            s.replies.pop_front();
        }
    }
    FakeService& s;
};

// Installs the fake for the lifetime of the object.
struct ScopedFakeService {
    FakeService service;
    ScopedFakeService()
    {
        SetSyncClientFactory([this]() -> std::unique_ptr<ISyncServiceClient> {
            if (service.throwOnCreate)
                throw ESyncError(QStringLiteral("Class not registered"));
            return std::make_unique<FakeSyncClient>(service);
        });
    }
    ~ScopedFakeService() { SetSyncClientFactory({}); }
};

} // namespace pulvex::test
