// The parallel map: every item once, results in the items' order however
// uneven the work, and a call from a pool thread while the pool is full still
// ends (it works alone rather than waits for helpers that cannot start).
#include "platform/core/ParallelMap.h"

#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

using namespace pulvex;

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
