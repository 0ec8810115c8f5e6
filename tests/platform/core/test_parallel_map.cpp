// The parallel map: every item once, results in the items' order however
// uneven the work, a call from a pool thread while the pool is full still
// ends (it works alone rather than waits for helpers that cannot start), and
// no helper is still inside the call's semaphore once the call has returned.
#include "platform/core/ParallelMap.h"

#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>

using namespace pulvex;

// Qt's semaphore, watched: this program's calls to release and to the destructor
// come here first, then go on to Qt's own. While armed, a release holds on after
// Qt's part until the caller it woke has returned, then notes whether its semaphore
// was destroyed meanwhile: what happens when a helper is slow to leave release().
namespace watch {
std::atomic<bool> armed{false};
std::atomic<bool> callerReturned{false};
std::atomic<int> releases{0}, lateReleases{0};
std::mutex lock;
std::map<const void*, int> destructions; // by address

int Destructions(const void* at)
{
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = destructions.find(at);
    return found == destructions.end() ? 0 : found->second;
}
} // namespace watch

void QSemaphore::release(int n)
{
    using Real = void (*)(QSemaphore*, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN10QSemaphore7releaseEi"));
    const bool armed = watch::armed;
    const int before = armed ? watch::Destructions(this) : 0;
    real(this, n);
    if (!armed)
        return;
    for (int i = 0; i < 10000 && !watch::callerReturned; ++i) // at most 10 s
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++watch::releases;
    if (watch::Destructions(this) != before)
        ++watch::lateReleases;
}

QSemaphore::~QSemaphore()
{
    using Real = void (*)(QSemaphore*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN10QSemaphoreD1Ev"));
    {
        const std::lock_guard<std::mutex> hold(watch::lock);
        ++watch::destructions[this];
    }
    real(this);
}

TEST(ParallelMap, EveryItemOnceInOrder)
{
    for (const int count : {0, 1, 2, 7, 1000}) {
        QList<int> in;
        for (int i = 0; i < count; ++i)
            in << i;
        std::vector<std::atomic<int>> calls(std::size_t(count) + 1);
        const QList<QString> out = ParallelMapped<QString>(in, [&](int x) {
            if (x % 97 == 0) // a few slow items, so others overtake them
                QThread::usleep(2000);
            ++calls[std::size_t(x)];
            return QString::number(x * 3);
        });
        ASSERT_EQ(out.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(out[i], QString::number(i * 3)) << count << ' ' << i;
            EXPECT_EQ(calls[std::size_t(i)], 1) << count << ' ' << i;
        }
    }
}

TEST(ParallelMap, CallsFromEveryThreadOfAFullPoolEnd)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    std::atomic<int> started{0};
    std::atomic<long> sum{0};
    for (int t = 0; t < threads; ++t)
        pool->start([&] {
            ++started;
            while (started < threads) // the pool full before anyone maps
                QThread::yieldCurrentThread();
            std::atomic<long> local{0};
            ParallelFor(64, [&](std::size_t i) {
                QThread::usleep(100);
                local += long(i);
            });
            sum += local;
        });
    ASSERT_TRUE(pool->waitForDone(20000)) << "a nested call waited for itself";
    EXPECT_EQ(sum, long(threads) * (63 * 64 / 2));
}

TEST(ParallelMap, NoHelperIsInsideTheSemaphoreOnceTheCallHasReturned)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(4); // helpers even on a single core
    std::atomic<int> done{0};
    watch::callerReturned = false;
    watch::releases = watch::lateReleases = 0;
    watch::armed = true;
    ParallelFor(8, [&](std::size_t) { ++done; });
    watch::callerReturned = true;
    ASSERT_TRUE(pool->waitForDone(20000));
    watch::armed = false;
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(done, 8);
    EXPECT_GT(watch::releases, 0) << "no helper took part";
    EXPECT_EQ(watch::lateReleases, 0) << "a helper released a semaphore the caller had destroyed";
}
