// Loading the shipped language workbooks (once per start-up) and looking texts up
// (once per caption). Fails when the median load exceeds the 50 ms budget.
#include "platform/core/MessageBoxes.h"
#include "shell/lang/LangTables.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int loads = quick ? 5 : 100;
    const int lookupRounds = quick ? 20 : 2000;

    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    std::vector<double> ms;
    for (int i = 0; i < loads; ++i) {
        QElapsedTimer t;
        t.start();
        InitLanguage(QStringLiteral(PULVEX_APP_DIR));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!boxes.requests.isEmpty() || LangTable().isEmpty()) {
        std::fprintf(stderr, "the shipped language folder did not load\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("load: %lld rows, median %.2f ms, worst %.2f ms over %d loads\n",
                static_cast<long long>(LangTable().size()), median, ms.back(), loads);

    QStringList keys;
    for (const TData& d : LangTable())
        keys << d.Key.toUpper(); // the callers' spelling may differ in case
    keys << QStringLiteral("no.such.key");
    QElapsedTimer t;
    t.start();
    qsizetype hits = 0;
    for (int r = 0; r < lookupRounds; ++r)
        for (const QString& k : keys)
            hits += GetLangText(k, QString()).size();
    const double ns = double(t.nsecsElapsed()) / (double(lookupRounds) * keys.size());
    std::printf("lookup: %.0f ns per call (%lld chars)\n", ns, static_cast<long long>(hits));

    FinalizeLanguage();
    return median > 50.0 ? 1 : 0;
}
