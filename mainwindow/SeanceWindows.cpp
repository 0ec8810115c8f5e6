/*
 * Holds the program-wide session windows, results view factory and dynamics report, behind install
 * and read functions. The windows pointer is stored without ownership and starts null. The factory
 * and the report live in function-local statics, created on first use, and stay empty until
 * something is installed.
 */
#include "mainwindow/SeanceWindows.h"

namespace pulvex {

namespace {
ISeanceWindows* gSeanceWindows = nullptr;
TResultsViewFactory& ResultsViewFactory()
{
    static TResultsViewFactory factory;
    return factory;
}
TDynamicsReport& DynamicsReport()
{
    static TDynamicsReport report;
    return report;
}
} // namespace

void InstallSeanceWindows(ISeanceWindows* windows)
{
    gSeanceWindows = windows;
}

ISeanceWindows* InstalledSeanceWindows()
{
    return gSeanceWindows;
}

void InstallResultsViewFactory(TResultsViewFactory factory)
{
    // The moved-in factory replaces any earlier one.
    ResultsViewFactory() = std::move(factory);
}

const TResultsViewFactory& InstalledResultsViewFactory()
{
    return ResultsViewFactory();
}

void InstallDynamicsReport(TDynamicsReport report)
{
    // An empty report installed here leaves the read function returning an empty std::function.
    DynamicsReport() = std::move(report);
}

const TDynamicsReport& InstalledDynamicsReport()
{
    return DynamicsReport();
}

} // namespace pulvex
