#pragma once
// The exchange service as the program sees it: three calls and a factory that
// makes a fresh client for every routine. The shipped client is the folder
// stand-in of FolderService.h; tests install a scriptable fake.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pulvex {

// A failed call of the service or of the archive program; its message is what
// the user reads in the error box.
class ESyncError : public std::runtime_error {
public:
    explicit ESyncError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An answer refused for what it holds (not for a fault of this computer): the
// receive confirms it as refused and goes on with the next one.
class EAnswerRefused : public ESyncError {
public:
    using ESyncError::ESyncError;
};

class ISyncServiceClient {
public:
    virtual ~ISyncServiceClient() = default;
    virtual void SendFileChunk(const QString& name, const QByteArray& data, qint64 offset) = 0;
    // std::nullopt: the service returned no array at all.
    virtual std::optional<QByteArray> ReceiveFileChunk(const QString& name, qint64 offset,
                                                       qint32 count) = 0;
    virtual void CallOperation(const QString& operation, const QString& arg1, const QString& arg2,
                               const QString& arg3, const QString& arg4, qint32 int1, qint32 int2,
                               bool& success, QString& result) = 0;
};

using SyncClientFactory = std::function<std::unique_ptr<ISyncServiceClient>()>;

// Replaces the factory (tests); an empty one restores the folder stand-in.
void SetSyncClientFactory(SyncClientFactory factory);
// A new client; throws ESyncError when none can be made.
std::unique_ptr<ISyncServiceClient> CreateSyncClient();

} // namespace pulvex
