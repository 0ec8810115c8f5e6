/*
 * Holds one process-wide client factory, swappable by tests; CreateSyncClient calls it when set,
 * otherwise the folder-service client.
 */
#include "sync/SyncClient.h"

#include "sync/FolderService.h"

namespace pulvex {

namespace {
SyncClientFactory& Factory()
{
    static SyncClientFactory factory;
    return factory;
}
} // namespace

void SetSyncClientFactory(SyncClientFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<ISyncServiceClient> CreateSyncClient()
{
    // An empty factory, including one installed by SetSyncClientFactory({}), falls through to the
    // folder client.
    if (Factory())
        return Factory()();
    return CreateFolderServiceClient();
}

} // namespace pulvex
