#pragma once
// A main window over the small database with stand-ins for the session windows
// and the results view, and helpers to look at the records on disk.
#include "SmallDatabase.h"
#include "common/GrabPicture.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "mainwindow/SeanceWindows.h"
#include "mainwindow/fmMain.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace pulvex::fixtures {

// The participant listed under `caption`; null when none is.
inline PVirtualNode PatientNode(TPatientTV* tv, const QString& caption)
{
    for (PVirtualNode n = tv->GetFirst(); n; n = tv->GetNextSibling(n))
        if (tv->GetNodeCaption(n) == caption)
            return n;
    return nullptr;
}

// Records what the main window asks; "records" by writing the given session
// files into the seance folder.
class FakeSeanceWindows : public ISeanceWindows {
public:
    int Kind = 0;
    bool ParametersOK = true;
    bool Records = false;
    QStringList SessionFiles{"RR.bfd"};
    QDateTime StartTime;
    QStringList Calls;
    // Runs as a session window opens: what is on disk then is what a crash keeps.
    std::function<void(const QString& id)> AtOpen;

    int ChooseSeanceKind() override
    {
        Calls << "type";
        return Kind;
    }
    bool AskMonitoringParameters(QString& time) override
    {
        Calls << "monitoring parameters";
        time = "05:00";
        return ParametersOK;
    }
    bool AskTrainingParameters(QString& time, QString& baseTime, float& level) override
    {
        Calls << "training parameters";
        time = baseTime = "02:00";
        level = 3;
        return ParametersOK;
    }
    bool ExecuteMonitoring(const QString& id, const QString& time) override
    {
        return Record("monitoring " + time, id);
    }
    bool ExecuteTraining(const QString& id, const QString& time, const QString&, float) override
    {
        return Record("training " + time, id);
    }
    bool ExecuteGame(const QString& id, const QString& nick) override
    {
        return Record("game " + nick, id);
    }

private:
    bool Record(const QString& what, const QString& id)
    {
        Calls << what;
        if (AtOpen)
            AtOpen(id);
        for (const QString& f : SessionFiles) {
            QFile file(id + f);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        if (StartTime.isValid())
            SeanceStartTime = StartTime;
        return Records;
    }
};

// Keeps a session identifier; with Pending set, saving writes "badrr.dat" into
// the session's folder the way the results view does, never making a folder.
class FakeResultsView : public IResultsView {
public:
    QWidget View;
    QString Session;
    bool Pending = false;
    QStringList Log;

    QWidget* Widget() override { return &View; }
    void SetSessionView(const QString& id) override { Log << "view " + id; }
    // A load drops what was pending, as the view's does.
    void SetSessionID(const QString& id) override
    {
        Session = id;
        Pending = false;
        Log << "session " + id;
    }
    // A file that cannot be written keeps the corrections pending, as the view does.
    bool SaveChanges(bool) override
    {
        if (!Pending || Session.isEmpty())
            return true;
        QFile f(Session + "badrr.dat");
        const bool saved = f.open(QIODevice::WriteOnly) && f.write("corrected") == 9 && f.flush();
        Log << (saved ? "saved " : "not saved ") + Session;
        Pending = !saved;
        return saved;
    }
    // As the program's view: the main window's saving, then its own, unasked.
    bool sbSaveClick() override
    {
        Log << "save button";
        const bool main = !fmMain || fmMain->SaveChanges(false);
        return SaveChanges(false) && main;
    }
    void StopAtlasTimer() override {}
    void FollowIDChange(const QString& oldID, const QString& newID) override
    {
        if (Session.startsWith(oldID))
            Session = newID + Session.mid(oldID.size());
    }
    QString ShownSessionID() override { return Session; }
    TResultsSummary Summary() override { return Shown; }
    bool SaveConclusion(const QString& fileName, QString* error) override
    {
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = f.errorString();
            return false;
        }
        f.write("{\\rtf1 " + ConclusionText.toUtf8() + "}");
        return true;
    }
    // What the analysis displays show for the web upload.
    TResultsSummary Shown;
    QString ConclusionText = "conclusion";
};

class ManageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetAppDir(dir.path());
        MakeSmallDatabase(DBDir);
        InstallSeanceWindows(&sessions);
        InstallResultsViewFactory([this](QWidget* parent) {
            auto view = std::make_unique<FakeResultsView>();
            view->View.setParent(parent);
            results = view.get();
            return std::unique_ptr<IResultsView>(std::move(view));
        });
    }
    void TearDown() override
    {
        window.reset();
        InstallSeanceWindows(nullptr);
        InstallResultsViewFactory({});
        FinalizeLanguage();
    }
    void Open()
    {
        if (!QDir(dir.filePath("Language")).exists()) {
            ASSERT_TRUE(LayOutLanguage(dir.path(), "Russian"));
        }
        InitLanguage(dir.path());
        window = std::make_unique<TfmMain>();
        fmMain = window.get();
        window->setWindowState(Qt::WindowNoState);
        window->resize(1180, 740);
        window->show();
        Settle();
    }
    void Reopen()
    {
        window->close();
        window.reset();
        FinalizeLanguage();
        Open();
    }
    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fcTV->IsAnimating(); }, 3000));
        window->ActionList1Update();
        QApplication::processEvents();
    }
    PVirtualNode Patient(const QString& caption) { return PatientNode(window->PatientTV, caption); }
    QString PatientID(const QString& caption)
    {
        PVirtualNode n = Patient(caption);
        return n ? window->PatientTV->GetPatientData(n)->ID : QString();
    }
    void FocusPatient(const QString& caption)
    {
        PVirtualNode n = Patient(caption);
        ASSERT_TRUE(n) << caption.toStdString();
        window->PatientTV->SetFocusedNode(n);
    }
    // Shows the seance list of the participant.
    void OpenCourse(const QString& caption)
    {
        if (!window->IsPatientListShown())
            window->sbPatientViewClick();
        FocusPatient(caption);
        if (window->IsPatientListShown())
            window->sbPatientViewClick();
        Settle();
    }
    // The participant's seance list with its first two seances, the first focused.
    void OpenTwoSeances(const QString& caption, PVirtualNode& first, PVirtualNode& second)
    {
        OpenCourse(caption);
        const QList<PVirtualNode> list = Seances();
        ASSERT_GE(list.size(), 2);
        first = list[0];
        second = list[1];
        window->CourseTV->SetFocusedNode(first);
        QApplication::processEvents();
    }
    static QStringList SubFolders(const QString& path)
    {
        return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList PatientFolders() { return SubFolders(DBDir + "DATA"); }
    QList<PVirtualNode> Seances()
    {
        QList<PVirtualNode> out;
        for (PVirtualNode n = window->CourseTV->GetFirst(); n;
             n = window->CourseTV->GetNextSibling(n))
            out << n;
        return out;
    }
    TSeanceData* SeanceData(PVirtualNode n) { return window->CourseTV->GetSeanceData(n); }
    static QString RecordValue(const QString& folder, const QString& key)
    {
        QStringList lines;
        QFile f(folder + "Info.txt");
        if (!f.open(QIODevice::ReadOnly))
            return "<no record>";
        TDB db;
        db.Open(DBDir);
        db.Seance->SetParentID(db.GetParentIDFromID(folder));
        if (db.Seance->Find(folder))
            return db.Seance->GetValue(key);
        db.Patient->SetParentID(QString());
        if (db.Patient->Find(folder))
            return db.Patient->GetValue(key);
        return "<not listed>";
    }
    void Grab(const char* name) { test::GrabPicture(*window, name); }

    QTemporaryDir dir;
    FakeSeanceWindows sessions;
    FakeResultsView* results = nullptr;
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
    std::unique_ptr<TfmMain> window;
};

} // namespace pulvex::fixtures
