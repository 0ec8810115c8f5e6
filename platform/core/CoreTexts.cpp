#include "platform/core/CoreTexts.h"

#include <atomic>

namespace pulvex::core {
namespace {
// Files are written from worker threads too.
std::atomic<TLangLookup> Lookup{nullptr};
} // namespace

void SetLangLookup(TLangLookup lookup)
{
    Lookup.store(lookup, std::memory_order_release);
}

QString GetLangText(const QString& key, const QString& def)
{
    const TLangLookup lookup = Lookup.load(std::memory_order_acquire);
    return lookup ? lookup(key, def) : def;
}

} // namespace pulvex::core
