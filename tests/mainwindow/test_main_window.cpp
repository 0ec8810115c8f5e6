/*
 * Tests the main window on a small database laid out in a temporary application directory. The
 * fixture points the application at that directory and builds the database; Open lays out one
 * language's tables, creates and shows the window, and waits for the form container's first
 * transition to end. RecordValue reads the database afresh, so a test sees only what has actually
 * been written. The tests check the first show, both languages' captions, saving on focus change
 * and on close, and the emulation menu item.
 */
#include "common/GrabPicture.h"
#include "mainwindow/fmMain.h"

#include "SmallDatabase.h"
#include "acquisition/devices/DeviceBase.h"
#include "mainwindow/FormContainer.h"
#include "mainwindow/ListForms.h"
#include "mainwindow/PatientTV.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"

#include <QAction>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace pulvex;
using namespace pulvex::fixtures;

namespace {
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application directory must be set before the database is built inside it.
        SetAppDir(dir.path());
        MakeSmallDatabase(DBDir);
    }
    void TearDown() override
    {
        // The window is destroyed before the language is finalized, so it never outlives the
        // tables it was built from.
        window.reset();
        FinalizeLanguage();
    }
    void Open(const QString& language)
    {
        // Tables are laid out and loaded before the window is built, because the window takes its
        // captions from them.
        ASSERT_TRUE(LayOutLanguage(dir.path(), language));
        InitLanguage(dir.path());
        window = std::make_unique<TfmMain>();
        fmMain = window.get();
        window->setWindowState(Qt::WindowNoState);
        // Clearing the window state first lets the fixed size apply, so grabbed pictures come out
        // the same each run.
        window->resize(1180, 740);
        window->show();
        // The window shows its first form with a transition; checks made while it runs would see a
        // half-switched container.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fcTV->IsAnimating(); }, 3000));
    }
    // Scans the Patient table for the first record whose Name equals name and returns its value
    // for key; the marker string tells a missing participant apart from an empty value.
    QString RecordValue(const QString& name, const QString& key)
    {
        TDB db;
        db.Open(DBDir);
        for (bool ok = db.Patient->First(); ok && !db.Patient->ReadEOF(); ok = db.Patient->Next())
            if (db.Patient->GetValue("Name") == name)
                return db.Patient->GetValue(key);
        return "<no participant>";
    }
    void Grab(const QByteArray& name) { test::GrabPicture(*window, name.constData()); }

    QTemporaryDir dir;
    std::unique_ptr<TfmMain> window;
};
} // namespace

TEST_F(MainWindow, FirstShowFillsTheSortedListAndTheCardOfTheFirstParticipant)
{
    Open("Russian");
    TPatientTV* tv = window->PatientTV;
    // The small database has three participants, shown as three top-level nodes.
    ASSERT_EQ(tv->TopLevelCount(), 3);
    QStringList names;
    for (PVirtualNode n = tv->GetFirst(); n; n = tv->GetNextSibling(n))
        names << tv->GetNodeCaption(n);
    // Expected in alphabetical order of the nicknames, whatever their order in the database.
    EXPECT_EQ(names, (QStringList{"Белов И.", "Кузнецова Е.", "Орлова М."}));
    EXPECT_EQ(tv->FocusedNode(), tv->GetFirst());
    EXPECT_EQ(window->ENickName->text(), "Белов И.");
    EXPECT_EQ(window->ESurname->text(), "Белов Игорь Петрович");
    EXPECT_EQ(window->GetCurrentPatientSex(), "M");
    EXPECT_EQ(window->fcTV->CurrentForm(), fmPatientTV);
    EXPECT_EQ(window->windowTitle(), "Cevrano oximeter");
    EXPECT_EQ(window->PageControl1->tabText(0), "Информация");
    EXPECT_FALSE(window->PageControl1->isTabVisible(1)); // results: shown by the seance list
    Grab("main_window_ru.png");
}

TEST_F(MainWindow, EnglishTables)
{
    Open("English");
    EXPECT_EQ(window->PageControl1->tabText(0), "Information");
    EXPECT_EQ(window->ActPatientAdd->text(), "Add a new participant");
    window->EnsureCourseBuilt();
    // The course caption with no node given is empty in the English tables.
    EXPECT_EQ(window->CourseTV->GetCaption(nullptr), "");
    Grab("main_window_en.png");
}

// The longest caption of the seance list, an unfinished seance's, shows whole.
TEST_F(MainWindow, SeanceCaptionsShowWholeInEitherLanguage)
{
    // Each language gets its own window; the window is reset and the language finalized at the end
    // of each pass, so the next Open starts clean.
    for (const char* language : {"Russian", "English"}) {
        SCOPED_TRACE(language);
        Open(language);
        TPatientTV* tv = window->PatientTV;
        for (PVirtualNode n = tv->GetFirst(); n; n = tv->GetNextSibling(n))
            if (tv->GetNodeCaption(n) == "Кузнецова Е.")
                tv->SetFocusedNode(n);
        window->sbPatientViewClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fcTV->IsAnimating(); }, 3000));
        QApplication::processEvents();
        TCourseTV* course = window->CourseTV;
        bool unfinished = false;
        for (PVirtualNode n = course->GetFirst(); n; n = course->GetNextSibling(n)) {
            // A status other than "1" marks an unfinished seance; the check below makes sure the
            // case was actually met.
            unfinished |= course->GetSeanceData(n)->Status != "1";
            const QModelIndex index = course->Model()->IndexOf(n);
            // The delegate's wanted width for each caption must fit the viewport, otherwise the
            // caption would be cut.
            EXPECT_LE(course->itemDelegate()->sizeHint(QStyleOptionViewItem(), index).width(),
                      course->viewport()->width())
                << course->GetCaption(n).toStdString();
        }
        EXPECT_TRUE(unfinished);
        Grab(QByteArray("main_window_seances_") + language + ".png");
        window.reset();
        FinalizeLanguage();
    }
}

TEST_F(MainWindow, CloseSavesTheCardEditsOfTheFocusedParticipant)
{
    Open("Russian");
    TPatientTV* tv = window->PatientTV;
    // Editing one participant and moving on stores the edit at once.
    window->EAntro5->setText("90");
    // Moving the focus to the next participant saves the previous one's card at once, before any
    // close.
    tv->SetFocusedNode(tv->GetNextSibling(tv->GetFirst()));
    EXPECT_EQ(RecordValue("Белов И.", "Antro5"), "90");
    EXPECT_EQ(window->ENickName->text(), "Кузнецова Е.");

    window->EAge->setText("30");
    window->ENickName->setText("Кузнецова Е. А.");
    // The node's caption follows the nickname field while it is being typed.
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Кузнецова Е. А.");
    // Closing the window saves the focused participant's pending edits.
    window->close();
    EXPECT_EQ(RecordValue("Кузнецова Е. А.", "Age"), "30");
    EXPECT_EQ(RecordValue("Кузнецова Е. А.", "Surname"), "Кузнецова Елена Андреевна");
    const QString id = window->PatientTV->GetPatientData(tv->FocusedNode())->ID;
    // The participant's folder is renamed to end with the new nickname, and the folder exists on
    // disk.
    EXPECT_TRUE(id.endsWith("_Кузнецова Е. А./")) << id.toStdString();
    EXPECT_TRUE(QDir(id).exists());
}

TEST_F(MainWindow, EmulationItemStartsUncheckedAndToggles)
{
    QFile options(dir.filePath("options.ini"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // The options file turns device emulation on and chooses the PPG device, in two CRLF-ended
    // lines.
    options.write("EmulationDevice=1\r\nDeviceType=PPG\r\n");
    options.close();
    Open("Russian");
    EXPECT_TRUE(IsEmulationDevice);
    EXPECT_EQ(DeviceKind, dtPPG);
    // Both lines of the options file are read into CfgFile.
    EXPECT_EQ(window->CfgFile.size(), 2);
    // The menu item starts unchecked although emulation is on; each trigger then flips both the
    // check and the flag.
    EXPECT_FALSE(window->miDeviceEmulation->isChecked());
    window->miDeviceEmulation->trigger();
    EXPECT_TRUE(window->miDeviceEmulation->isChecked());
    EXPECT_TRUE(IsEmulationDevice);
    window->miDeviceEmulation->trigger();
    EXPECT_FALSE(IsEmulationDevice);
}
