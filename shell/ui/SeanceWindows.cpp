#include "shell/ui/SeanceWindows.h"

namespace pulvex {

namespace {
ISeanceWindows* gSeanceWindows = nullptr;
TResultsViewFactory& ResultsViewFactory()
{
    static TResultsViewFactory factory;
    return factory;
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
    ResultsViewFactory() = std::move(factory);
}

const TResultsViewFactory& InstalledResultsViewFactory()
{
    return ResultsViewFactory();
}

} // namespace pulvex
