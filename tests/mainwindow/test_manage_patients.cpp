/*
 * Drives participant management through the main window's actions, card fields and dialogs on the
 * fixture's small database, then reads the stored records back to see what reached disk. The
 * fixture's message boxes record every request and answer with queued replies, so a test both
 * answers a prompt and checks its text. Most tests focus a participant, edit the card, move the
 * focus or save, then read the record by the participant's folder ID. Switching between the
 * participant list and the seance list animates, so tests call Settle after a switch before
 * checking its result.
 */
#include "ManageFixture.h"

#include "platform/core/Cp1251.h"
#include "mainwindow/fmFind.h"
#include "mainwindow/fmTextInput.h"
#include "sync/SyncPanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace pulvex;
using namespace pulvex::fixtures;

TEST_F(ManageWindow, AddRenameFindAndDeleteParticipants)
{
    Open();
    TPatientTV* tv = window->PatientTV;
    window->ActPatientAdd->trigger();
    // Three seeded participants plus the new one make four.
    ASSERT_EQ(tv->TopLevelCount(), 4);
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Безымянный");
    EXPECT_EQ(window->ENickName->text(), "Безымянный");
    EXPECT_EQ(window->ESurname->text(), "");
    EXPECT_EQ(window->GetCurrentPatientSex(), "");
    // The new participant's folder is named from a numbered prefix and the nickname; the rename
    // below changes only the nickname part.
    EXPECT_TRUE(PatientID("Безымянный").endsWith("/Student0004_Безымянный/"));

    // A rename reaches the disk when the participant loses the focus.
    window->ENickName->setText("Ann");
    // Emitting editingFinished stands in for leaving the field, and processing events lets the
    // list re-sort.
    emit window->ENickName->editingFinished();
    QApplication::processEvents();
    // The Latin "Ann" now sorts before the Cyrillic names, so it is the first node.
    EXPECT_EQ(tv->GetNodeCaption(tv->GetFirst()), "Ann"); // sorted again as the edit ends
    // Moving the focus away is what stores the rename and renames the folder.
    FocusPatient("Белов И.");
    EXPECT_TRUE(PatientFolders().contains("Student0004_Ann"));
    EXPECT_FALSE(PatientFolders().contains("Student0004_Безымянный"));
    EXPECT_TRUE(QDir(PatientID("Ann")).exists());

    // Search: the first name that starts with the text, in either letter case.
    window->ActPatientFind->trigger();
    ASSERT_TRUE(fmFind && fmFind->isVisible());
    // "кУЗ" matches "Кузнецова Е." as a prefix despite the mixed case.
    fmFind->sEdit1->setText("кУЗ");
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Кузнецова Е.");
    // Text that matches nothing leaves the focus where the last match put it.
    fmFind->sEdit1->setText("нет такого");
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Кузнецова Е.");
    // Return closes the find dialog and keeps the found participant focused.
    QTest::keyClick(fmFind->sEdit1, Qt::Key_Return);
    EXPECT_FALSE(fmFind->isVisible());
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Кузнецова Е.");

    // Deleting asks near the node; No keeps everything.
    FocusPatient("Ann");
    const QString annID = PatientID("Ann");
    // The queued No answers the confirmation, so nothing is deleted and the count stays at four.
    boxes.QueueAnswer(mbNo);
    window->ActPatientDel->trigger();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, "Участник \"Ann\" будет удалён.Удалить?");
    // The prompt carries a position, so the box appears near the node rather than in the middle.
    EXPECT_TRUE(boxes.requests[0].position.has_value());
    EXPECT_EQ(tv->TopLevelCount(), 4);
    boxes.QueueAnswer(mbYes);
    window->ActPatientDel->trigger();
    EXPECT_EQ(tv->TopLevelCount(), 3);
    EXPECT_FALSE(QDir(annID).exists());
    // Ann was first in the list, so after her deletion the focus moves to her next sibling, Белов.
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Белов И."); // the next sibling
    EXPECT_EQ(window->ENickName->text(), "Белов И.");
}

TEST_F(ManageWindow, SearchSwitchesBackToTheParticipantList)
{
    Open();
    // The seance list of one participant is shown first, so the search has a list to switch back
    // from.
    OpenCourse("Белов И.");
    ASSERT_FALSE(window->IsPatientListShown());
    window->ActPatientFind->trigger();
    // "ор" matches Орлова as a prefix, and showing her brings the participant list back.
    fmFind->sEdit1->setText("ор");
    Settle();
    EXPECT_TRUE(window->IsPatientListShown());
    EXPECT_EQ(window->PatientTV->GetNodeCaption(window->PatientTV->FocusedNode()), "Орлова М.");
}

TEST_F(ManageWindow, CardRoundTripThroughTheRecord)
{
    {
        // A sex in the wrong letter case checks neither button.
        TDB db;
        // The inner scope ends this database object before the window opens the same files.
        db.Open(DBDir);
        for (bool ok = db.Patient->First(); ok && !db.Patient->ReadEOF(); ok = db.Patient->Next())
            if (db.Patient->GetValue("Name") == "Орлова М.")
                db.Patient->SetValue("Gender", "m");
    }
    Open();
    FocusPatient("Белов И.");
    window->ESurname->setText("Белов Иван");
    window->EAge->setText("48");
    window->EAddress->setText("Тверская, 1");
    window->EPhone->setText("+7 900");
    window->EEducation->setText("высшее");
    window->EOccupation->setText("врач");
    window->EJob->setText("клиника");
    // The second sex button stores "W", as the expected record below shows.
    window->sRadioButton2->click();
    window->EAntro1->setText("182");
    window->EAntro5->setText("87");
    window->EAntro2->setText("185");
    window->EAntro4->setText("63");
    window->EAntro3_M->setText("46");
    // The chest size is a combo box, chosen by its text rather than typed.
    window->EAntro3_W->setCurrentIndex(window->EAntro3_W->findText("50"));
    // Focusing another participant saves Белов's card.
    FocusPatient("Орлова М.");
    // A lowercase "m" matches neither button, so the sex reads as empty.
    EXPECT_EQ(window->GetCurrentPatientSex(), "");
    EXPECT_EQ(window->ESurname->text(), "Орлова Мария Сергеевна");

    // Losing the focus entirely empties the card but leaves the sex buttons.
    window->sRadioButton1->click();
    window->PatientTV->SetFocusedNode(nullptr);
    EXPECT_EQ(window->ENickName->text(), "");
    EXPECT_EQ(window->EAntro3_W->currentIndex(), -1);
    EXPECT_TRUE(window->sRadioButton1->isChecked());

    // Reopening builds a new window on the stored database, so every value checked below comes
    // from disk.
    Reopen();
    FocusPatient("Белов И.");
    const QString id = PatientID("Белов И.");
    const std::pair<const char*, const char*> stored[] = {
        {"Surname", "Белов Иван"}, {"Age", "48"},           {"Address", "Тверская, 1"},
        {"Phone", "+7 900"},       {"Education", "высшее"}, {"Occupation", "врач"},
        {"Job", "клиника"},        {"Gender", "W"},         {"Antro1", "182"},
        {"Antro5", "87"},          {"Antro2", "185"},       {"Antro4", "63"},
        {"Antro3_M", "46"},        {"Antro3_W", "50"}};
    // Each stored key is compared with the text typed above, converted from UTF-8.
    for (const auto& [key, value] : stored)
        EXPECT_EQ(RecordValue(id, key), QString::fromUtf8(value)) << key;
    EXPECT_EQ(window->ESurname->text(), "Белов Иван");
    EXPECT_TRUE(window->sRadioButton2->isChecked());
    EXPECT_EQ(window->EAntro3_W->currentText(), "50");
    EXPECT_EQ(window->EAntro4->text(), "63");
    // The click on Орлова's sex was stored when she lost the focus.
    EXPECT_EQ(RecordValue(PatientID("Орлова М."), "Gender"), "M");
}

// The card's addresses live on the exchange tab: a card saved while another tab is
// shown keeps them in the record.
TEST_F(ManageWindow, ExchangeAddressesOutlastCardSaves)
{
    {
        // Both addresses are written straight into the record before the window opens.
        TDB db;
        db.Open(DBDir);
        for (bool ok = db.Patient->First(); ok && !db.Patient->ReadEOF(); ok = db.Patient->Next())
            if (db.Patient->GetValue("Name") == "Белов И.") {
                db.Patient->SetValue("PatientEMail", "belov@mail.ru");
                db.Patient->SetValue("DoctorEMail", "doctor@clinic.ru");
            }
    }
    Open();
    FocusPatient("Белов И.");
    window->ESurname->setText("Белов Иван");
    // Moving the focus saves Белов's card while the exchange tab, which holds the address fields,
    // is not shown.
    FocusPatient("Орлова М.");
    const QString id = PatientID("Белов И.");
    EXPECT_EQ(RecordValue(id, "Surname"), "Белов Иван");
    // The card save kept both addresses even though their fields were not on screen.
    EXPECT_EQ(RecordValue(id, "PatientEMail"), "belov@mail.ru");
    EXPECT_EQ(RecordValue(id, "DoctorEMail"), "doctor@clinic.ru");

    OpenCourse("Белов И.");
    // Opening the course shows the exchange tab, whose fields were filled from the record.
    EXPECT_EQ(window->SyncPanel->EPatientEMail->text(), "belov@mail.ru");
    EXPECT_EQ(window->SyncPanel->EDoctorEMail->text(), "doctor@clinic.ru");
}

TEST_F(ManageWindow, ArrowKeysWalkTheCardAndLabelsFocusTheirFields)
{
    Open();
    window->activateWindow();
    // Key presses and focus changes reach the window only once it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Step {
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    };
    // Up and Down walk the card's fields in order and wrap: Up from the nickname goes to the job,
    // Down from the job to the nickname.
    const Step steps[] = {{window->ESurname, Qt::Key_Up, window->ENickName},
                          {window->EAge, Qt::Key_Up, window->ESurname},
                          {window->EAddress, Qt::Key_Down, window->EPhone},
                          {window->EJob, Qt::Key_Down, window->ENickName},
                          {window->ENickName, Qt::Key_Up, window->EJob},
                          {window->ENickName, Qt::Key_Down, window->ESurname}};
    for (const Step& s : steps) {
        s.from->setFocus();
        QTest::keyClick(s.from, s.key);
        EXPECT_EQ(QApplication::focusWidget(), s.to) << s.from->objectName().toStdString();
    }
    // With the general panel hidden the nickname keeps the focus.
    window->SetVisiblePatientInfo(false);
    window->ENickName->setFocus();
    QTest::keyClick(window->ENickName, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), window->ENickName);
    window->SetVisiblePatientInfo(true);
    // Events are processed so the shown panel is laid out before the label is clicked.
    QApplication::processEvents();
    // A click on a label moves the focus to its field.
    QTest::mouseClick(window->lblPatientAge, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), window->EAge);
}

TEST_F(ManageWindow, ListSwitchShowsTheSeancesWithASlideAndBack)
{
    Open();
    // The button's tooltip names the list it will switch to, not the one shown.
    EXPECT_EQ(window->sbPatientView->toolTip(), window->TextShowCourse);
    FocusPatient("Кузнецова Е.");
    window->sbPatientView->click();
    // The switch starts a slide at once, so the container is still animating right after the
    // click.
    EXPECT_TRUE(window->fcTV->IsAnimating());
    Settle();
    EXPECT_EQ(window->fcTV->CurrentForm(), fmCourseTV);
    EXPECT_EQ(fmCourseTV->lblPatientName->text(), "Кузнецова Е.");
    EXPECT_EQ(window->PPatientCaption->text(), "  Обследования");
    EXPECT_EQ(window->sbPatientView->toolTip(), window->TextShowPatients);
    // Кузнецова has four seances in the small database.
    EXPECT_EQ(Seances().size(), 4);
    EXPECT_EQ(window->CourseTV->FocusedNode(), window->CourseTV->GetFirst());
    // The exchange tab is visible only while the seance list is shown.
    EXPECT_TRUE(
        window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->tsSyncPanel)));
    Grab("main_window_seances.png");

    // A double click on a participant does the same as the button.
    window->sbPatientView->click();
    Settle();
    EXPECT_TRUE(window->IsPatientListShown());
    EXPECT_EQ(window->PPatientCaption->text(), "  Участники");
    // Going back to the participant list empties the seance list.
    EXPECT_EQ(window->CourseTV->TopLevelCount(), 0);
    EXPECT_FALSE(
        window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->tsSyncPanel)));
    // Emitting the double-click signal stands in for a real double click on the focused node.
    emit window->PatientTV->NodeDblClick(window->PatientTV->FocusedNode());
    Settle();
    EXPECT_FALSE(window->IsPatientListShown());

    // Without a focused participant the switch is hidden and does nothing.
    window->sbPatientView->click();
    Settle();
    window->PatientTV->SetFocusedNode(nullptr);
    window->ActionList1Update();
    EXPECT_TRUE(window->sbPatientView->isHidden());
    // Called directly, the handler does nothing without a focused participant, so the participant
    // list stays.
    window->sbPatientViewClick();
    EXPECT_TRUE(window->IsPatientListShown());
}

TEST_F(ManageWindow, PastedDataGoesToTheRemoteParticipantAndItsFirstSeance)
{
    Open();
    // tbPatientAddFromTextClick runs the text dialog modally, so a zero timer queued first fires
    // inside that dialog's loop, fills the memo and clicks OK.
    const auto paste = [&](const QString& text) {
        QTimer::singleShot(0, [text] {
            fmTextInput->sMemo1->setPlainText(text);
            fmTextInput->sButton1->click();
        });
        window->tbPatientAddFromTextClick();
        Settle();
    };
    // Lines are key=value pairs ended by CRLF; the paste creates a participant named REMOTE and
    // its first seance.
    paste("SEX=W\r\nAge=41\r\nИмя=Зоя");
    PVirtualNode remote = Patient("REMOTE");
    ASSERT_TRUE(remote);
    EXPECT_EQ(window->PatientTV->FocusedNode(), remote);
    // After a paste the seance list is shown with the new seance focused.
    EXPECT_FALSE(window->IsPatientListShown());
    ASSERT_EQ(Seances().size(), 1);
    EXPECT_EQ(window->CourseTV->FocusedNode(), Seances()[0]);
    EXPECT_EQ(window->EAge->text(), "41");
    // SEX=W checks the second sex button, the same one that stores "W" on the card.
    EXPECT_TRUE(window->sRadioButton2->isChecked());
    const QString seanceID = SeanceData(Seances()[0])->ID;
    // The pasted lines are the seance's record now.
    EXPECT_EQ(RecordValue(seanceID, "SEX"), "W");
    EXPECT_EQ(RecordValue(seanceID, "Имя"), "Зоя");

    // A second paste reuses both; a cancelled one changes nothing.
    paste("SEX=M\r\nAge=42");
    // The second paste adds no participant: still three seeded plus REMOTE.
    EXPECT_EQ(window->PatientTV->TopLevelCount(), 4);
    ASSERT_EQ(Seances().size(), 1);
    EXPECT_EQ(SeanceData(Seances()[0])->ID, seanceID);
    // SEX=M from the second paste now checks the first button.
    EXPECT_TRUE(window->sRadioButton1->isChecked());
    // The cancel button closes the dialog and leaves the card as the second paste left it.
    QTimer::singleShot(0, [] { fmTextInput->sButton2->click(); });
    window->tbPatientAddFromTextClick();
    EXPECT_EQ(window->EAge->text(), "42");
    window->close();
    // Closing saves REMOTE's card with the values of the last accepted paste.
    EXPECT_EQ(RecordValue(PatientID("REMOTE"), "Age"), "42");
    EXPECT_EQ(RecordValue(PatientID("REMOTE"), "Gender"), "M");
}

TEST_F(ManageWindow, ACardThatCannotBeWrittenIsReportedAndKeptForTheNextSave)
{
    Open();
    FocusPatient("Белов И.");
    const QString id = PatientID("Белов И.");
    // Something other than a file where the record is rewritten: the write must fail.
    ASSERT_TRUE(QFile::rename(id + "Info.txt", id + "Info.kept"));
    ASSERT_TRUE(QDir().mkdir(id + "Info.txt"));
    window->EAge->setText("48");
    window->SaveChanges(false);
    ASSERT_EQ(boxes.requests.size(), 1);
    // The failure is reported as an error box whose text begins with the card-save message.
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.startsWith("Не удалось сохранить карточку участника:"))
        << boxes.requests[0].text.toStdString();

    ASSERT_TRUE(QDir().rmdir(id + "Info.txt"));
    ASSERT_TRUE(QFile::rename(id + "Info.kept", id + "Info.txt"));
    // With the record file back, a second save succeeds without a new message.
    window->SaveChanges(false);
    EXPECT_EQ(boxes.requests.size(), 1);
    // The age typed before the failed save was kept and written now, while the untouched surname
    // stays as seeded.
    EXPECT_EQ(RecordValue(id, "Age"), "48");
    EXPECT_EQ(RecordValue(id, "Surname"), "Белов Игорь Петрович");
}

// What is typed into a number field of the card is what the record gets: a
// character that does not fit the number is refused as it is typed, in every
// locale, and nothing is changed once the edit ends. A refusal is told at the
// field (and heard).
TEST_F(ManageWindow, CardNumberFieldsNeverChangeATypedNumber)
{
    // Each case types keys into one field and gives the text that must remain and whether a key is
    // refused.
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;
        bool told; // a key was refused
    };
    // A character that is not a digit is dropped: "72.5" keeps "725", "1e3" keeps "13"; "034"
    // keeps its leading zero and nothing is refused.
    const Case cases[] = {
        {"Antro5", "72.5", "725", true},   {"Antro5", "72,5", "725", true},
        {"Antro5", "1 000", "1000", true}, {"Antro5", "-1", "1", true},
        {"Antro1", "-5", "5", true},
        {"Antro1", "1e3", "13", true},     {"Antro1", "181", "181", false},
        {"Antro2", "17.5", "175", true},   {"Antro4", "6,4", "64", true},
        {"Antro3_M", "4'2", "42", true},   {"Age", "4x5", "45", true},
        {"Age", "-47", "47", true},        {"Age", "4.5", "45", true},
        {"Age", "034", "034", false},
    };
    // Finds the visible tooltip window among the top-level widgets, or returns null when none is
    // shown.
    const auto tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    const QLocale before;
    // The destructor puts the default locale back even when an ASSERT ends the test early.
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};
    // The four locales differ in decimal and group separators, yet every case must keep the same
    // text.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        // The first pass opens the window; later passes reopen it so it is built under the new
        // default locale.
        if (window)
            Reopen();
        else
            Open();
        FocusPatient("Белов И.");
        const QString id = PatientID("Белов И.");
        const QHash<QString, QLineEdit*> fields = {
            {"Age", window->EAge},       {"Antro1", window->EAntro1},
            {"Antro2", window->EAntro2}, {"Antro4", window->EAntro4},
            {"Antro5", window->EAntro5}, {"Antro3_M", window->EAntro3_M}};
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.field + " " + c.typed);
            QLineEdit* e = fields.value(c.field);
            e->clear();
            QToolTip::hideText();
            // The tip is hidden and waited for, so a tip left from the previous case is not
            // counted for this one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !tip(); }, 5000));
            // Keys are typed one at a time, so each refused character is checked as it is typed.
            QTest::keyClicks(e, QString::fromUtf8(c.typed));
            EXPECT_EQ(e->text(), c.kept);
            if (c.told) {
                QWidget* shown = tip();
                ASSERT_TRUE(shown);
                // The refusal message stays the same in every locale.
                EXPECT_EQ(QToolTip::text(), "Поле принимает только целые числа");
                if (e->isVisible()) {
                    const QRect field(e->mapToGlobal(QPoint(0, 0)), e->size());
                    // Near the screen's right edge Qt puts the tip to the left of the point, touching the field.
                    EXPECT_TRUE(shown->geometry().intersects(field.adjusted(-2, 0, 2, 40)))
                        << "the tip is away from the field";
                }
            } else {
                EXPECT_FALSE(tip());
            }
            // Leaving the field must not change the kept text.
            emit e->editingFinished();
            e->setText(e->text()); // what a fixup on leaving would have made of it
            EXPECT_EQ(e->text(), c.kept);
            // Saving writes the field as it stands, and the record must hold exactly the kept
            // text.
            window->SavePatientChanges(Patient("Белов И."));
            EXPECT_EQ(RecordValue(id, c.field), c.kept);
        }
    }
    // No message box was raised in any locale or case.
    EXPECT_TRUE(boxes.requests.isEmpty());
}

// Typing a nickname leaves the list in its order until the edit ends, so the
// next click lands on the participant the user sees there.
TEST_F(ManageWindow, TypingANicknameKeepsTheListOrderUntilTheEditEnds)
{
    Open();
    TPatientTV* tv = window->PatientTV;
    // Collects the node captions in their list order.
    const auto captions = [tv] {
        QStringList out;
        for (PVirtualNode n = tv->GetFirst(); n; n = tv->GetNextSibling(n))
            out << tv->GetNodeCaption(n);
        return out;
    };
    const QStringList order = captions();
    ASSERT_EQ(order, (QStringList{"Белов И.", "Кузнецова Е.", "Орлова М."}));
    FocusPatient("Орлова М.");
    window->ENickName->setFocus();
    window->ENickName->selectAll();
    // The caption follows each typed key but the node stays in place, so the list order is
    // unchanged.
    QTest::keyClicks(window->ENickName, "Abramova");
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Abramova");
    EXPECT_EQ(captions(), (QStringList{"Белов И.", "Кузнецова Е.", "Abramova"}));
    // Return ends the edit; only then is the list sorted again, with the Latin name first.
    QTest::keyClick(window->ENickName, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(captions(), (QStringList{"Abramova", "Белов И.", "Кузнецова Е."}));
    // The focus stays on the renamed participant after the re-sort.
    EXPECT_EQ(tv->GetNodeCaption(tv->FocusedNode()), "Abramova");
}
