// CalcRRIndices runs on every mark change in the results view: a 5-minute
// seance must take well under a millisecond, a 24-hour series under 50 ms.
#include "acquisition/analysis/RRIndices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

using namespace pulvex;

namespace {

RRList MakeSeries(int beats, double meanRR)
{
    std::mt19937 gen(42);
    std::normal_distribution<double> noise(0.0, 15.0);
    RRList list;
    list.reserve(beats);
    double t = 0;
    for (int i = 0; i < beats; ++i) {
        list.push_back({float(t)});
        t += meanRR + 40 * std::sin(2 * std::numbers::pi * 0.1 * t / 1000) +
             20 * std::sin(2 * std::numbers::pi * 0.25 * t / 1000) + noise(gen);
    }
    // A few marked beats, as a corrected seance has.
    for (int i = 7; i < beats; i += 97)
        list[i].IsBad = true;
    return list;
}

bool Run(const char* name, const RRList& list, int iterations, double budgetMs)
{
    TRRIndices res;
    std::string text;
    CalcRRIndices(list, res, text); // warm-up
    if (!text.empty()) {
        std::printf("%s: unexpected error \"%s\"\n", name, text.c_str());
        return false;
    }
    double best = 1e30;
    double total = 0;
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        CalcRRIndices(list, res, text);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        total += took.count();
    }
    const double mean = total / iterations;
    std::printf("%-22s %7zu beats  %5d runs  mean %9.4f ms  best %9.4f ms  budget %g ms  %s\n",
                name, list.size(), iterations, mean, best, budgetMs,
                mean < budgetMs ? "ok" : "OVER");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const RRList seance = MakeSeries(400, 750);
    const RRList day = MakeSeries(100000, 864);
    bool ok = Run("5-minute seance", seance, quick ? 200 : 5000, 1.0);
    ok = Run("24-hour series", day, quick ? 3 : 50, 50.0) && ok;
    return ok ? 0 : 1;
}
