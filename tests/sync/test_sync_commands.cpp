#include "FakeSyncClient.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Database.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "sync/FolderService.h"
#include "SyncTestFiles.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncCommands.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

QString RecordValue(const QString& id, const char* name)
{
    QStringList lines;
    LoadInfoFile(id + "Info.txt", lines);
    return UnescapeInfoValue(InfoGetValue(lines, QLatin1String(name)));
}

QString Text(const char* key)
{
    return GetLangText(QLatin1String(key), QString());
}

// A program folder with one participant and one recorded seance, the commands'
// ports over them, and the message boxes recorded.
class SyncCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindSevenZipProgram().isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "7-Zip is required under CI";
            GTEST_SKIP() << "7-Zip is not installed";
        }
        SetAppDir(tmp.path());
        QDir().mkpath(DBDir + "DATA");
        Database = new TDB();
        Database->Open(DBDir);
        ASSERT_TRUE(Database->Patient->Add(QStringLiteral("Орлова М.")));
        patientID = Database->Patient->ID();
        seance.Caption = "01.12.2026";
        seance.Date = "01-12-2026 10:00:00";
        seance.Status = "1";
        ASSERT_TRUE(CreateSeanceRecord(patientID, seance));
        Put(seance.ID + "PPG.bfd", QByteArray(50000, 'p'));
        Put(seance.ID + "RR.bfd", "beats");

        ports.Owner = nullptr;
        ports.ClearLog = [this] { log.clear(); };
        ports.Log = [this](const QString& s) { log << s; };
        ports.PatientEMail = [this] { return patientMail; };
        ports.DoctorEMail = [this] { return doctorMail; };
        ports.FocusedSeanceNode = [this]() -> TDataObject* { return focused; };
        ports.FocusedCaption = [this] { return seance.Caption; };
        ports.CoursePatientID = [this] { return patientID; };
        ports.FillCourse = [this] { events << "fill"; };
        ports.EmptyResultsView = [this] {
            events << "empty";
            emptiedBeforeUnpack = emptiedBeforeUnpack || !QFile::exists(seance.ID + "answer.txt");
        };
        focused = &seance;
    }
    void TearDown() override
    {
        delete Database;
        Database = nullptr;
    }
    QString ExchangeFolder()
    {
        const QString folder = tmp.filePath("exchange");
        QDir().mkpath(folder);
        Put(AppDir + "exchange.ini", ("Folder=" + folder + "\n").toUtf8());
        return folder;
    }

    QTemporaryDir tmp;
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope{&boxes};
    QString patientID;
    TSeanceData seance;
    TDataObject* focused = nullptr;
    QString patientMail = " me@mail.ru ", doctorMail = "doctor@clinic.ru";
    QStringList log, events;
    bool emptiedBeforeUnpack = false;
    SyncPorts ports;
};

int RunDoctor(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(PULVEX_APP_DIR "/exchange-doctor"), args);
    p.waitForFinished(60000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

} // namespace

TEST_F(SyncCommands, RoundTripThroughTheFolderAndTheDoctorsTool)
{
    const QString exchange = ExchangeFolder();
    SyncSendSeance(ports);
    EXPECT_TRUE(boxes.requests.isEmpty());
    const QString guid = RecordValue(seance.ID, "GUID");
    ASSERT_TRUE(IsSeanceGUID(guid)) << guid.toStdString();
    EXPECT_EQ(seance.GUID, guid);
    EXPECT_TRUE(QFile::exists(exchange + "/" + guid + ".1"));
    EXPECT_FALSE(QFile::exists(AppDir + "TEMP/" + guid + ".1")) << "the local archive is deleted";
    EXPECT_EQ(QFileInfo(AppDir + "TEMP").permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions()) << "archives of health records are the owner's alone";
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateTo").size(), 14);
    EXPECT_EQ(log.last(), "=====================================\r\n");

    // A second send is refused.
    SyncSendSeance(ports);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log20"));

    QString listing;
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    EXPECT_TRUE(listing.contains(guid + "\t")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("me@mail.ru\tdoctor@clinic.ru\twaiting")) << listing.toStdString();
    const QString doc = tmp.filePath("doctor");
    ASSERT_EQ(RunDoctor({"unpack", exchange, guid, doc + "/seance"}), 0);
    EXPECT_EQ(Get(doc + "/seance/PPG.bfd"), Get(seance.ID + "PPG.bfd"));
    Put(doc + "/answer/answer.txt", "Всё хорошо");
    Put(doc + "/answer/RR.bfd", "corrected beats");
    ASSERT_EQ(RunDoctor({"answer", exchange, guid, doc + "/answer"}), 0);

    SyncReceiveAnswers(ports);
    EXPECT_EQ(boxes.requests.size(), 1) << boxes.requests.last().text.toStdString();
    EXPECT_EQ(Get(seance.ID + "answer.txt"), "Всё хорошо");
    EXPECT_EQ(Get(seance.ID + "RR.bfd"), "corrected beats");
    EXPECT_EQ(Get(seance.ID + "PPG.bfd"), QByteArray(50000, 'p'));
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateFrom").size(), 14);
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncViewed"), "0");
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateTo").size(), 14) << "the send stamp survives";
    EXPECT_TRUE(emptiedBeforeUnpack);
    EXPECT_EQ(events.last(), "empty");
    EXPECT_TRUE(events.contains("fill"));
    EXPECT_EQ(QDir(AppDir + "TEMP").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    EXPECT_TRUE(listing.contains("answered, taken")) << listing.toStdString();

    // Nothing more is waiting.
    SyncReceiveAnswers(ports);
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[1].text, Text("Sync.Log12"));
}

TEST_F(SyncCommands, UnusableAddressesAndMissingSeanceStopWithTheirBox)
{
    struct Row {
        const char* patient;
        const char* doctor;
        bool haveFocus;
        const char* key;
    };
    const Row rows[] = {
        {"a@b", "doctor@clinic.ru", true, "Sync.Log10"},
        {"me@mail.ru", "doctor.clinic.ru", true, "Sync.Log11"},
        {"me@mail.ru", "doctor@clinic.ru", false, "Sync.Log18"},
    };
    ScopedFakeService fake;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        boxes.requests.clear();
        patientMail = row.patient;
        doctorMail = row.doctor;
        focused = row.haveFocus ? &seance : nullptr;
        SyncSendSeance(ports);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].text, Text(row.key));
        if (row.haveFocus) {
            boxes.requests.clear();
            SyncReceiveAnswers(ports);
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].text, Text(row.key));
        }
    }
    EXPECT_TRUE(fake.service.calls.isEmpty());
    EXPECT_TRUE(RecordValue(seance.ID, "GUID").isEmpty() || IsSeanceGUID(RecordValue(seance.ID, "GUID")));
    EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
}

TEST_F(SyncCommands, ThreeAnswersTheSecondAbsentAndAFailedConfirmation)
{
    // The answer archive the fake hands out.
    const QString src = tmp.filePath("answer");
    Put(src + "/answer.txt", "ok");
    const QString archive = tmp.filePath("a.7z");
    ASSERT_TRUE(PackSeanceArchive(src, archive));
    const QByteArray bytes = Get(archive);
    ASSERT_LT(bytes.size(), 16384);

    // The seance carries a known GUID.
    const QString guid1 = "S00000000000000000000000000000001";
    Database->Seance->SetParentID(patientID);
    ASSERT_TRUE(Database->Seance->Find(seance.ID));
    Database->Seance->SetValue("GUID", guid1);
    ASSERT_TRUE(Database->Seance->Update());
    const QString absent = "S0000000000000000000000000000000A";

    const QStringList all = {"PatGetRecCnt",
                             "PatGetSes",
                             "PatUpdateSeanceStatus:",
                             "PatGetSes",
                             "PatUpdateSeanceStatus:absent",
                             "PatGetSes",
                             "PatUpdateSeanceStatus:"};
    struct Row {
        const char* name;
        int failingConfirmation; // of answer 1 or 3; 0: none
        QStringList ops;
    };
    const Row rows[] = {
        {"all confirmed", 0, all},
        {"the last confirmation fails", 3, all},
        {"the first confirmation fails and ends the loop", 1, all.mid(0, 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedFakeService fake;
        auto& r = fake.service.replies;
        r.push_back({true, "3"});                        // PatGetRecCnt
        r.push_back({true, guid1});                      // PatGetSes 1
        r.push_back({row.failingConfirmation != 1, ""}); // confirmation 1
        r.push_back({true, absent});                     // PatGetSes 2
        r.push_back({false, "not ok"}); // "absent": its failure does not end the loop
        r.push_back({true, guid1});     // PatGetSes 3
        r.push_back({row.failingConfirmation != 3, "no"}); // confirmation 3
        fake.service.chunks = {bytes, bytes};
        events.clear();
        SyncReceiveAnswers(ports);
        QStringList ops;
        for (const SyncCall& c : fake.service.calls)
            if (c.what != "receive")
                ops << c.what + (c.what == "PatUpdateSeanceStatus" ? ":" + c.args[3] : QString());
        EXPECT_EQ(ops, row.ops);
        EXPECT_EQ(Get(seance.ID + "answer.txt"), "ok");
        EXPECT_EQ(log.join("\n").contains(Text("Sync.Log13") + " " + absent),
                  row.failingConfirmation != 1);
        EXPECT_EQ(events.last(), "empty");
    }
}

TEST_F(SyncCommands, AGUIDThatIsNotASeanceIdentifierNeverNamesAFile)
{
    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, "../../etc/x"}};
    EXPECT_THROW(SyncReceiveAnswers(ports), ESyncError);
    for (const SyncCall& c : fake.service.calls)
        EXPECT_NE(c.what, "receive");
}

TEST(FolderService, RefusesNamesThatAreNotSeanceArchives)
{
    QTemporaryDir tmp;
    TFolderService service(tmp.path());
    for (const char* bad : {"../x.1", "S0123456789ABCDEF0123456789ABCDEF.3", "Info.txt", ""})
        EXPECT_THROW(service.SendFileChunk(bad, "x", 0), ESyncError) << bad;
    EXPECT_NO_THROW(service.SendFileChunk("S0123456789ABCDEF0123456789ABCDEF.1", "x", 0));
}

TEST(FolderService, WithoutSettingsNoClientIsMade)
{
    QTemporaryDir tmp;
    SetAppDir(tmp.path());
    EXPECT_THROW(CreateFolderServiceClient(), ESyncError);
}
