#pragma once
// The heart-song frame on the results view's Music tab.
#include "review/ResultsDisplay.h"

#include <functional>

class QWidget;

namespace pulvex {

class TfrMusic;

class TMusicDisplay : public TResultsDisplay {
public:
    // Reads the chart colours from the program folder, then makes the frame.
    explicit TMusicDisplay(QWidget* owner);
    TfrMusic* frMusic;

    void ClearDisplay() override;
    void ShowAnalysis(const TSignalsViewModel& view) override;
};

} // namespace pulvex
