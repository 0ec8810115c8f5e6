#pragma once
// The results view on the fixture's database, shown offscreen at a fixed size.
#include "ReviewFixture.h"

#include "review/SignalsView.h"
#include "shell/options/Options.h"

#include <QApplication>

#include <memory>

class ReviewViewFixture : public ReviewTest {
protected:
    void SetUp() override
    {
        ReviewTest::SetUp();
        pulvex::OnlineVariant = false;
    }
    void TearDown() override
    {
        pulvex::OnlineVariant = false;
        ReviewTest::TearDown();
    }
    // A view showing a session, laid out at a fixed size.
    std::unique_ptr<pulvex::TfmSignalsview> Show(const QString& id)
    {
        auto v = std::make_unique<pulvex::TfmSignalsview>();
        v->resize(1280, 800);
        v->show();
        QApplication::processEvents();
        v->SetSessionView(id);
        v->SetSessionID(id);
        QApplication::processEvents();
        return v;
    }
};
