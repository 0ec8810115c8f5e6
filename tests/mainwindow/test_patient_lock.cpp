/*
 * Drives the patient lock window and its change-password dialog through their buttons. The program
 * folder points at a temporary directory, and message boxes are recorded instead of shown. A
 * password is tried through the lock's entry field, and the exit code tells whether it was
 * accepted. Changes go through a dialog that a timer answers once it is open. A restart is
 * simulated by building a new lock over the same folder, which must read the stored password back
 * from Options.dat.
 */
#include "mainwindow/fmAboutPatient.h"
#include "mainwindow/fmChangePwd.h"

#include "common/FileBytes.h"
#include "common/FullDisk.h"
#include "mainwindow/PasswordLock.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Errors.h"
#include "shell/Paths.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {
using test::ReadFileBytes;

class PatientLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets a fresh directory, so no Options.dat from an earlier test takes part.
        SetAppDir(dir.path());
    }
    // Answers the change dialog as soon as it opens.
    void ChangeTo(TfmAboutPatient& lock, const QString& oldPwd, const QString& newPwd,
                  const QString& confirm)
    {
        // The zero-delay timer is queued before Button3Click opens the dialog, so it fires from
        // the dialog's event loop once the fields exist.
        QTimer::singleShot(0, [&lock, oldPwd, newPwd, confirm] {
            lock.fmChangePwd->OldPswd->setText(oldPwd);
            lock.fmChangePwd->NewPswd->setText(newPwd);
            lock.fmChangePwd->ConfirmNewPswd->setText(confirm);
            lock.fmChangePwd->OkBtn->click();
            // A rejected entry leaves the dialog open, and Cancel closes it so that Button3Click
            // returns and the test goes on.
            if (lock.fmChangePwd->isVisible())
                lock.fmChangePwd->CancelBtn->click();
        });
        lock.Button3Click();
    }
    bool Opens(TfmAboutPatient& lock, const QString& pwd)
    {
        // The exit code is reset first so that a value left by an earlier call cannot pass for
        // acceptance; 1 means the lock opened.
        lock.ExitCode = -1;
        lock.EnsureBuilt();
        lock.MaskEdit1->setText(pwd);
        lock.Button1Click();
        return lock.ExitCode == 1;
    }
    QTemporaryDir dir;
    RecordingMessageBoxes boxes;
    // The scope is declared after boxes, so it is destroyed before the recorder it points at.
    ScopedMessageBoxes scope{&boxes};
};
} // namespace

TEST_F(PatientLock, OnlyTheBuiltInPasswordOpensWithoutAFile)
{
    TfmAboutPatient lock;
    // With no Options.dat only the built-in "31337" opens, and each wrong try records one message
    // box.
    EXPECT_FALSE(Opens(lock, "31338"));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, "Неверный пароль...");
    EXPECT_TRUE(Opens(lock, "31337"));
    // Hiding needs no password.
    lock.MaskEdit1->setText("wrong");
    // Button2 gives exit code 2 and clears the entry field whatever it held.
    lock.Button2Click();
    EXPECT_EQ(lock.ExitCode, 2);
    EXPECT_TRUE(lock.MaskEdit1->text().isEmpty());
}

TEST_F(PatientLock, ChangedPasswordOpensAlsoAfterARestart)
{
    {
        TfmAboutPatient lock;
        ChangeTo(lock, "bad", "x", "x"); // the old password is checked first
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].text, "Неверный пароль");
        // A confirmation that differs from the new password is reported, and no Options.dat is
        // written.
        ChangeTo(lock, "31337", "new pass", "new pas");
        ASSERT_EQ(boxes.requests.size(), 2);
        EXPECT_EQ(boxes.requests[1].text, "Ошибка в написании пароля");
        EXPECT_FALSE(QFile::exists(AppDir + "Options.dat"));
        ChangeTo(lock, "31337", "new pass", "new pass");
        EXPECT_TRUE(QFile::exists(AppDir + "Options.dat"));
        EXPECT_TRUE(Opens(lock, "new pass"));
    }
    // The new lock reads Options.dat, so the built-in password no longer opens.
    TfmAboutPatient restarted;
    EXPECT_FALSE(Opens(restarted, "31337"));
    EXPECT_TRUE(Opens(restarted, "new pass"));
    // An empty new password empties the file, and the empty password opens.
    ChangeTo(restarted, "new pass", "", "");
    EXPECT_EQ(QFile(AppDir + "Options.dat").size(), 0);
    TfmAboutPatient again;
    EXPECT_TRUE(Opens(again, ""));
}

TEST_F(PatientLock, AFailedPasswordWriteKeepsTheOldPasswordAfterARestart)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    SetAppDir(disk.Path());
    {
        TfmAboutPatient lock;
        ChangeTo(lock, "31337", "old pass", "old pass");
    }
    const QByteArray old = ReadFileBytes(AppDir + "Options.dat");
    // The 16 bytes are the eight code units of the scrambled "old pass", at two bytes each.
    ASSERT_EQ(old.size(), 16);
    disk.Fill();
    {
        TfmAboutPatient lock;
        const QString longer = "a much longer new password";
        EXPECT_THROW(ChangeTo(lock, "old pass", longer, longer), EFileError);
        // The new password is in force in memory only.
        EXPECT_TRUE(Opens(lock, longer));
    }
    // The failed write left the old file byte for byte, so after a restart "old pass" opens again
    // and the empty password does not.
    EXPECT_EQ(ReadFileBytes(AppDir + "Options.dat"), old);
    TfmAboutPatient restarted;
    EXPECT_TRUE(Opens(restarted, "old pass"));
    EXPECT_FALSE(Opens(restarted, ""));
}
