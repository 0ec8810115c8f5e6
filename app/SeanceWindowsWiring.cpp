#include "app/SeanceWindowsWiring.h"

#include "mainwindow/RtfExport.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmMain.h"
#include "midi/musicframe/MusicFrameUnit.h"
#include "platform/richtext/RichTextFile.h"
#include "review/ConclusionToolbar.h"
#include "review/SignalsView.h"
#include "review/SignalsViewExports.h"
#include "review/analysis/AnalysisResultsDisplay.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "review/conclusion/ConclusionTexts.h"
#include "review/dynamics/Dynamics.h"
#include "review/indexes/IntIndexesBars.h"
#include "review/indexes/IntIndexesDisplay.h"
#include "sessions/fmSesDuration.h"
#include "sessions/fmSesDurationMon.h"
#include "sessions/fmTraining.h"
#include "sessions/fmTrainingMini.h"
#include "sessions/fmTrainingType.h"
#include "sessions/game/fmTrainingGame.h"
#include "sessions/game/fmTrainingGameMini.h"
#include "sessions/monitor/fmTrainingMon.h"
#include "sessions/monitor/fmTrainingMonMini.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pulvex {

namespace {
class TProgramSeanceWindows : public ISeanceWindows {
public:
    int ChooseSeanceKind() override { return fmTrainingType ? fmTrainingType->Execute() : 0; }
    bool AskMonitoringParameters(QString& time) override
    {
        return fmSesDurationMon && fmSesDurationMon->Execute(time);
    }
    bool AskTrainingParameters(QString& time, QString& baseTime, float& level) override
    {
        return fmSesDuration && fmSesDuration->Execute(time, baseTime, level);
    }
    bool ExecuteMonitoring(const QString& id, const QString& time) override
    {
        if (DeviceKind == dtMini)
            return fmTrainingMonMini && fmTrainingMonMini->Execute(id, time);
        return fmTrainingMon && fmTrainingMon->Execute(id, time);
    }
    bool ExecuteTraining(const QString& id, const QString& time, const QString& baseTime,
                         float level) override
    {
        if (DeviceKind == dtMini)
            return fmTrainingMini && fmTrainingMini->Execute(id, time, baseTime, level);
        return fmTraining && fmTraining->Execute(id, time, baseTime, level);
    }
    bool ExecuteGame(const QString& id, const QString& nickName) override
    {
        if (DeviceKind == dtMini)
            return fmTrainingGameMini && fmTrainingGameMini->Execute(id, nickName);
        return fmTrainingGame && fmTrainingGame->Execute(id, nickName);
    }
};
// The results tab's content until a seance is first shown on it: the view's charts and
// tabs are most of a start-up's work, and a run may never open a seance.
class TResultsViewHost : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> OnFirstShow;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (OnFirstShow)
            std::exchange(OnFirstShow, nullptr)();
    }
};

// The view's save button stores the card and the conclusion before the view.
bool SaveMainWindow()
{
    return !fmMain || fmMain->SaveChanges(false);
}

class TProgramResultsView : public IResultsView {
public:
    explicit TProgramResultsView(QWidget* parent) : FHost(new TResultsViewHost(parent))
    {
        auto* fill = new QVBoxLayout(FHost);
        fill->setContentsMargins(0, 0, 0, 0);
        FHost->OnFirstShow = [this] { View(); };
    }
    ~TProgramResultsView() override
    {
        if (FHost)
            FHost->OnFirstShow = nullptr;
        if (FView && fmSignalsView == FView)
            fmSignalsView = nullptr;
    }
    QWidget* Widget() override { return FHost; }
    // Emptying a view not built yet leaves nothing to do.
    void SetSessionView(const QString& id) override
    {
        if (FView || !id.isEmpty())
            View()->SetSessionView(id);
    }
    void SetSessionID(const QString& id) override
    {
        if (FView || !id.isEmpty())
            View()->SetSessionID(id);
    }
    bool SaveChanges(bool ask) override { return !FView || FView->SaveChanges(ask); }
    bool sbSaveClick() override { return FView ? FView->sbSaveClick() : SaveMainWindow(); }
    void StopAtlasTimer() override
    {
        if (FView)
            FView->StopAtlasTimer();
    }
    // The view follows renamed folders through the database itself.
    void FollowIDChange(const QString&, const QString&) override {}
    QString ShownSessionID() override { return FView ? FView->PrevSessionID() : QString(); }
    TResultsSummary Summary() override
    {
        TResultsSummary s;
        if (!FView)
            return s;
        if (FView->AnalysisDisplays) {
            s.Spectrum = FView->AnalysisDisplays->SpectrumLine();
            for (const THistogramBar& bar : FView->AnalysisDisplays->HistogramBars())
                s.Histogram.emplace_back(bar.From, bar.Height);
        }
        if (TIntIndexesDisplay* bars = FView->IntIndexes) {
            s.Health = bars->VB->Position();
            s.Adaptation = bars->HB->Position();
            s.Aging = bars->HBS->Position();
            s.Stress = bars->VBS->Position();
        }
        return s;
    }
    bool SaveConclusion(const QString& fileName, QString* error) override
    {
        QTextDocument empty;
        const QTextDocument* doc =
            FView && FView->rvECGConclusion ? FView->rvECGConclusion->Conclusion() : &empty;
        return SaveRtfFile(fileName, *doc, error);
    }

private:
    TfmSignalsview* View()
    {
        if (FView)
            return FView;
        FHost->OnFirstShow = nullptr;
        FView = new TfmSignalsview(FHost);
        fmSignalsView = FView;
        FView->SaveAllHook = SaveMainWindow;
        if (FView->frMusic)
            FView->frMusic->GetInfo = [](const QString& what) {
                return fmMain ? fmMain->GetInfo(what) : QString();
            };
        // The exports' default names carry the nickname as the card shows it.
        FView->Exports->CardNickName = [] {
            return fmMain && fmMain->ENickName ? fmMain->ENickName->text() : QString();
        };
        // The conclusion is saved and printed through the main window's dialogs.
        if (TConclusionToolbar* bar = FView->Exports->StatToolbar) {
            bar->SaveDocument = [](QWidget* owner, const QTextDocument& doc) {
                SaveDocumentAsRtf(owner, doc);
            };
            bar->AskPrinter = [](QPrinter& printer, QWidget* owner) {
                return fmMain && fmMain->AskPrinter && fmMain->AskPrinter(printer, owner);
            };
        }
        FHost->layout()->addWidget(FView);
        FView->show();
        return FView;
    }

    QPointer<TResultsViewHost> FHost; // owned by its parent tab
    QPointer<TfmSignalsview> FView;   // owned by the host
};
} // namespace

void InstallProgramResultsView()
{
    // The conclusion and the reports read the card as shown, unsaved edits included.
    SetCardTextsSource([]() -> TCardTexts {
        if (!fmMain)
            return {};
        return {fmMain->ENickName->text(), fmMain->ESurname->text(),
                fmMain->EAge->text(),      fmMain->EAntro1->text(),
                fmMain->EAntro5->text(),   fmMain->GetCurrentPatientSex()};
    });
    InstallResultsViewFactory(
        [](QWidget* parent) { return std::make_unique<TProgramResultsView>(parent); });
    // Created on first use and kept with the main window until the program ends.
    InstallDynamicsReport([](const QString& seanceID) {
        if (!fmDynamics)
            fmDynamics = new TfmDynamics(fmMain);
        fmDynamics->Execute(seanceID);
    });
}

void InstallProgramSeanceWindows()
{
    static TProgramSeanceWindows windows;
    InstallSeanceWindows(&windows);
}

} // namespace pulvex
