/*
 * Exercises the sync send and receive commands against a temporary program folder holding one
 * participant and one recorded seance. The SyncCommands fixture wires SyncPorts to lambdas that
 * capture log lines, view events and the focused seance, while RecordingMessageBoxes captures
 * every box. Each test drives SyncSendSeance or SyncReceiveAnswers in one of two ways: through a
 * real exchange folder, with the separate exchange-doctor tool playing the other side, or through
 * a ScopedFakeService whose scripted replies and chunks answer the commands' calls. Assertions
 * then read back the seance files, the record's sync fields, the TEMP folder, the log and the
 * calls the service received. The FolderService tests call TFolderService directly, with FIFOs,
 * links and oversized files planted in its folder.
 */
#include "FakeSyncClient.h"
#include "SyncTestFiles.h"
#include "common/FullDisk.h"
#include "common/Requirements.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "shell/Database.h"
#include "shell/InfoFile.h"
#include "shell/Paths.h"
#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"
#include "sync/FolderService.h"
#include "sync/SeanceArchive.h"
#include "sync/SyncCommands.h"
#include "sync/SyncRoutines.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Reads one field of a seance record: id is a seance folder path ending in a separator, as
// seance.ID is used throughout. The folder's Info.txt is loaded and the named key's value
// unescaped. Tests compare the result with an empty string to check that a field was never
// written.
QString RecordValue(const QString& id, const char* name)
{
    QStringList lines;
    LoadInfoFile(id + "Info.txt", lines);
    return UnescapeInfoValue(InfoGetValue(lines, QLatin1String(name)));
}

// Looks up a language string with an empty default, so the expected box and log texts follow the
// loaded language tables instead of fixed wording.
QString Text(const char* key)
{
    return GetLangText(QLatin1String(key), QString());
}

// A program folder with one participant and one recorded seance, the commands'
// ports over them, and the message boxes recorded.
class SyncCommands : public ::testing::Test {
protected:
    // Builds a fresh program folder for every test, so no test sees files or records left by
    // another.
    void SetUp() override
    {
        // Every send and receive packs or unpacks with 7-Zip, so that requirement is checked
        // before anything is created.
        PULVEX_REQUIRE(!FindSevenZipProgram().isEmpty(), "7-Zip is not installed");
        // Points AppDir into the temporary folder, so exchange.ini, TEMP and the database all lie
        // inside tmp and disappear with it.
        SetAppDir(tmp.path());
        QDir().mkpath(DBDir + "DATA");
        Database = new TDB();
        Database->Open(DBDir);
        // Creates the participant and one seance whose Status is "1". The refusal test later
        // checks that this "1" survives an answer that carries Status=0.
        ASSERT_TRUE(Database->Patient->Add(QStringLiteral("Орлова М.")));
        patientID = Database->Patient->ID();
        seance.Caption = "01.12.2026";
        seance.Date = "01-12-2026 10:00:00";
        seance.Status = "1";
        ASSERT_TRUE(CreateSeanceRecord(patientID, seance));
        // The two signal files whose bytes later tests compare after a receive, to prove they were
        // kept or replaced.
        Put(seance.ID + "PPG.bfd", ppg);
        Put(seance.ID + "RR.bfd", beats);

        // Each port records into the fixture, which lets a test change patientMail, doctorMail or
        // focused between calls and read back log and events afterwards.
        ports.Owner = nullptr;
        ports.ClearLog = [this] { log.clear(); };
        ports.Log = [this](const QString& s) { log << s; };
        ports.PatientEMail = [this] { return patientMail; };
        ports.DoctorEMail = [this] { return doctorMail; };
        ports.FocusedSeanceNode = [this]() -> TDataObject* { return focused; };
        ports.FocusedCaption = [this] { return seance.Caption; };
        ports.CoursePatientID = [this] { return patientID; };
        ports.FillCourse = [this] { events << "fill"; };
        // Records "empty" and remembers whether answer.txt was still absent when the view was
        // emptied. The round trip expects the flag to be set, that is, that the view was emptied
        // at least once before the answer's files landed.
        ports.EmptyResultsView = [this] {
            events << "empty";
            emptiedBeforeUnpack = emptiedBeforeUnpack || !QFile::exists(seance.ID + "answer.txt");
        };
        // Starts with the seance focused; a row of the address test sets this to null to reach the
        // no-seance box.
        focused = &seance;
    }
    void TearDown() override
    {
        delete Database;
        Database = nullptr;
    }
    // Stores a known GUID in the seance record, so that a fake PatGetSes reply carrying the same
    // GUID maps to this seance. A failing ASSERT here returns only from this helper, not from the
    // test.
    void GiveGUID(const QString& guid)
    {
        Database->Seance->SetParentID(patientID);
        ASSERT_TRUE(Database->Seance->Find(seance.ID));
        Database->Seance->SetValue("GUID", guid);
        ASSERT_TRUE(Database->Seance->Update());
    }
    // Creates the exchange folder and writes exchange.ini naming it, which gives the commands a
    // folder service to work with. Without this file a send fails with sync.err.noservice.
    QString ExchangeFolder()
    {
        const QString folder = tmp.filePath("exchange");
        QDir().mkpath(folder);
        Put(AppDir + "exchange.ini", ("Folder=" + folder + "\n").toUtf8());
        return folder;
    }

    // Declared first and therefore destroyed last, after every member that may refer to files
    // inside it.
    QTemporaryDir tmp;
    RecordingMessageBoxes boxes;
    // Routes message boxes to boxes for the fixture's lifetime. It is declared after boxes, so it
    // is destroyed before boxes.
    ScopedMessageBoxes scope{&boxes};
    QString patientID;
    TSeanceData seance;
    TDataObject* focused = nullptr;
    // The participant address carries surrounding spaces, yet the round trip's doctor listing
    // expects it without them.
    QString patientMail = " me@mail.ru ", doctorMail = "doctor@clinic.ru";
    QStringList log, events;
    bool emptiedBeforeUnpack = false;
    SyncPorts ports;
    // The seance's own signal bytes, kept to compare against after every receive.
    const QByteArray ppg = Bfd(6000, 0.004f), beats = Bfd(75);
};

// The chunks a service hands out for a file, the last one short.
std::deque<std::optional<QByteArray>> Chunks(const QByteArray& bytes)
{
    // Splits bytes into 16384-byte pieces and stops at the first piece that is shorter. For 40000
    // bytes this yields 16384, 16384 and 7232. A size that is an exact multiple ends with an empty
    // piece: 32768 yields 16384, 16384 and 0.
    std::deque<std::optional<QByteArray>> out;
    for (qsizetype at = 0;; at += 16384) {
        out.push_back(bytes.mid(at, 16384));
        if (out.back()->size() < 16384)
            return out;
    }
}

// Packs a folder the way a real answer is packed and returns the archive's bytes. Any archive left
// from an earlier row is removed first. EXPECT rather than ASSERT lets a failed pack be recorded
// while the caller still gets bytes.
QByteArray PackedAnswer(const QString& folder)
{
    const QString archive = folder + ".7z";
    QFile::remove(archive);
    EXPECT_TRUE(PackSeanceArchive(folder, archive));
    return Get(archive);
}

// The part of a language text before its first %s. For example, "X: %s" gives "X: ". It is used to
// match messages whose tail is a file name or a reason.
QString Head(const char* key)
{
    return Text(key).section("%s", 0, 0);
}

// -1 when the tool has not ended within timeoutMs (it is then killed).
int RunDoctor(const QStringList& args, QString* out = nullptr, int timeoutMs = 60000,
              QString* err = nullptr)
{
    // Runs the doctor's tool from the build's program folder. Its output is read only after it has
    // finished.
    QProcess p;
    p.start(QStringLiteral(PULVEX_APP_DIR "/exchange-doctor"), args);
    // On timeout the process is killed and waited for again, so it is reaped before the -1 is
    // returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

} // namespace

TEST_F(SyncCommands, RoundTripThroughTheFolderAndTheDoctorsTool)
{
    // Writing exchange.ini makes this a real round trip through a folder that the doctor's tool
    // also reads and writes.
    const QString exchange = ExchangeFolder();
    // Notes of the participant's own and a stray file, both present before the send: the answer
    // later replaces z.rvf and removes badrr.dat.
    Put(seance.ID + "z.rvf", "{\\rtf1 my own notes}");
    Put(seance.ID + "badrr.dat", "2\r\n");
    // The first send needs no box. It gives the seance a GUID, uploads the archive as GUID.1 and
    // stamps PatSyncDateTo.
    SyncSendSeance(ports);
    EXPECT_TRUE(boxes.requests.isEmpty());
    const QString guid = RecordValue(seance.ID, "GUID");
    ASSERT_TRUE(IsSeanceGUID(guid)) << guid.toStdString();
    EXPECT_EQ(seance.GUID, guid);
    EXPECT_TRUE(QFile::exists(exchange + "/" + guid + ".1"));
    EXPECT_FALSE(QFile::exists(AppDir + "TEMP/" + guid + ".1")) << "the local archive is deleted";
    // Masks the TEMP folder's permissions with group read, other read and other execute, and
    // expects none of these bits to be set.
    EXPECT_EQ(QFileInfo(AppDir + "TEMP").permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions())
        << "archives of health records are the owner's alone";
    // The send stamp is 14 characters, the same length as the Sent value that SentAndAnswered
    // writes.
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateTo").size(), 14);
    EXPECT_TRUE(log.contains("\t" + Text("sync.log.registered") + " " + guid))
        << log.join("\n").toStdString();
    // Every command ends its log with this separator line.
    EXPECT_EQ(log.last(), "=====================================\r\n");

    // A second send is refused.
    SyncSendSeance(ports);
    // Sending the same seance again stops with one box and leaves the archive already in the
    // folder alone.
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log20"));

    QString listing;
    // The listing has tab-separated columns: GUID, addresses and state. The participant's address
    // appears trimmed.
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    EXPECT_TRUE(listing.contains(guid + "\t")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("me@mail.ru\tdoctor@clinic.ru\twaiting")) << listing.toStdString();
    const QString doc = tmp.filePath("doctor");
    // The doctor unpacks the sent seance and gets the original PPG.bfd byte for byte.
    ASSERT_EQ(RunDoctor({"unpack", exchange, guid, doc + "/seance"}), 0);
    EXPECT_EQ(Get(doc + "/seance/PPG.bfd"), Get(seance.ID + "PPG.bfd"));
    // The doctor's answer brings a text, new beats and a conclusion in z.rvf, which collides with
    // the participant's own notes.
    Put(doc + "/answer/answer.txt", "Всё хорошо");
    Put(doc + "/answer/RR.bfd", Bfd(80));
    Put(doc + "/answer/z.rvf", "{\\rtf1 the doctor's conclusion}");
    ASSERT_EQ(RunDoctor({"answer", exchange, guid, doc + "/answer"}), 0);

    // Takes the answer: answer.txt and RR.bfd are replaced while PPG.bfd, absent from the answer,
    // keeps its bytes.
    SyncReceiveAnswers(ports);
    EXPECT_EQ(Get(seance.ID + "answer.txt"), "Всё хорошо");
    EXPECT_EQ(Get(seance.ID + "RR.bfd"), Bfd(80));
    EXPECT_EQ(Get(seance.ID + "PPG.bfd"), ppg);
    // Every file the answer replaced is named; the notes typed before are kept beside.
    for (const char* name : {"RR.bfd", "z.rvf"})
        EXPECT_TRUE(log.contains("\t" + Text("sync.log.replaced") + " " + name))
            << name << " in " << log.join("\n").toStdString();
    // Info.txt is only stamped with the receive fields, so it is not logged as replaced.
    EXPECT_FALSE(log.contains("\t" + Text("sync.log.replaced") + " Info.txt"))
        << "the record was only stamped";
    EXPECT_TRUE(log.contains("\t" + Text("sync.log.removed") + " badrr.dat"));
    EXPECT_EQ(Get(seance.ID + "z.rvf"), "{\\rtf1 the doctor's conclusion}");
    // The overwritten notes are kept under a name carrying eight digits, a dash and six digits;
    // exactly one such copy is expected.
    const QStringList kept = QDir(seance.ID).entryList({"z.before-answer-*.rvf"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(seance.ID).entryList().join(",").toStdString();
    EXPECT_TRUE(
        QRegularExpression("^z\\.before-answer-\\d{8}-\\d{6}\\.rvf$").match(kept[0]).hasMatch());
    EXPECT_EQ(Get(seance.ID + kept[0]), "{\\rtf1 my own notes}");
    // The second box, after the refused second send, tells where the participant's notes were
    // kept.
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_TRUE(boxes.requests[1].text.startsWith(Text("sync.box.keptnotes")));
    EXPECT_TRUE(boxes.requests[1].text.contains(kept[0])) << boxes.requests[1].text.toStdString();
    // Both stamps are 14 characters: receiving sets PatSyncDateFrom without clearing
    // PatSyncDateTo. PatSyncViewed is reset to "0".
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateFrom").size(), 14);
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncViewed"), "0");
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncDateTo").size(), 14) << "the send stamp survives";
    // The view was emptied before the unpack and is left empty as the last event. The course was
    // refilled at some point. TEMP holds nothing afterwards.
    EXPECT_TRUE(emptiedBeforeUnpack);
    EXPECT_EQ(events.last(), "empty");
    EXPECT_TRUE(events.contains("fill"));
    EXPECT_EQ(QDir(AppDir + "TEMP").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    EXPECT_TRUE(listing.contains("answered, taken")) << listing.toStdString();

    // Nothing more is waiting.
    SyncReceiveAnswers(ports);
    // A third receive finds nothing and shows Sync.Log12.
    ASSERT_EQ(boxes.requests.size(), 3);
    EXPECT_EQ(boxes.requests[2].text, Text("Sync.Log12"));
}

// A refused answer is marked so on the service: it stops no later receive,
// the doctor's tool lists it as refused and may send a corrected one.
TEST_F(SyncCommands, ARefusedAnswerIsMarkedSoAndACorrectedOneIsTaken)
{
    // The same real folder, but the doctor's first answer carries beats cut inside their header.
    const QString exchange = ExchangeFolder();
    SyncSendSeance(ports);
    const QString guid = RecordValue(seance.ID, "GUID");
    ASSERT_TRUE(IsSeanceGUID(guid));
    const QString answer = tmp.filePath("answer");
    Put(answer + "/RR.bfd", Bfd(80).left(30)); // cut inside its header
    // The doctor's tool accepts the damaged answer; only the participant's side judges it.
    ASSERT_EQ(RunDoctor({"answer", exchange, guid, answer}), 0);

    boxes.requests.clear();
    // A refusal is not an exception: the receive returns, the seance keeps its beats, and one box
    // starts with the refusal heading on its own line.
    EXPECT_NO_THROW(SyncReceiveAnswers(ports));
    EXPECT_EQ(Get(seance.ID + "RR.bfd"), beats);
    ASSERT_EQ(boxes.requests.size(), 1);
    const QString box = boxes.requests[0].text;
    EXPECT_TRUE(box.startsWith(Text("sync.box.refused") + "\n")) << box.toStdString();
    EXPECT_TRUE(box.contains(guid)) << box.toStdString();
    // The box names the GUID and the reason, which is the bad-signal text followed by the file
    // name.
    EXPECT_TRUE(box.contains(Head("sync.err.badsignal") + "RR.bfd")) << box.toStdString();
    QString listing;
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    // The doctor reads the participant's reason.
    EXPECT_TRUE(listing.contains("answered, refused: " + Head("sync.err.badsignal") + "RR.bfd"))
        << listing.toStdString();

    // Nothing stands in the way any more.
    boxes.requests.clear();
    // The refused answer was confirmed as refused, so the next receive finds nothing waiting.
    SyncReceiveAnswers(ports);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log12"));

    // A corrected answer for the same GUID is taken and listed as "answered, taken".
    Put(answer + "/RR.bfd", Bfd(80));
    ASSERT_EQ(RunDoctor({"answer", exchange, guid, answer}), 0);
    SyncReceiveAnswers(ports);
    EXPECT_EQ(Get(seance.ID + "RR.bfd"), Bfd(80));
    ASSERT_EQ(RunDoctor({"list", exchange}, &listing), 0);
    EXPECT_TRUE(listing.contains("answered, taken")) << listing.toStdString();
}

TEST_F(SyncCommands, UnusableAddressesAndMissingSeanceStopWithTheirBox)
{
    // Each row gives the two addresses, whether a seance is focused, and the language key of the
    // single box expected.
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
    // The fake service is in place only to prove, at the end, that no row reached it.
    ScopedFakeService fake;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        boxes.requests.clear();
        patientMail = row.patient;
        doctorMail = row.doctor;
        // The third row leaves no focused seance; the send must stop before it looks at anything
        // else.
        focused = row.haveFocus ? &seance : nullptr;
        SyncSendSeance(ports);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].text, Text(row.key));
        // Receive is checked with the same box only for the address rows.
        if (row.haveFocus) {
            boxes.requests.clear();
            SyncReceiveAnswers(ports);
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].text, Text(row.key));
        }
    }
    // None of the rows produced a single service call.
    EXPECT_TRUE(fake.service.calls.isEmpty());
    // The record may or may not hold a GUID afterwards, but if it holds one it is a valid seance
    // identifier; no send stamp is written.
    EXPECT_TRUE(RecordValue(seance.ID, "GUID").isEmpty() ||
                IsSeanceGUID(RecordValue(seance.ID, "GUID")));
    EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
}

TEST_F(SyncCommands, ThreeAnswersTheSecondAbsentAndAFailedConfirmation)
{
    // The answer archive the fake hands out.
    const QString src = tmp.filePath("answer");
    // A one-file answer packed once and handed out for both downloads.
    Put(src + "/answer.txt", "ok");
    const QString archive = tmp.filePath("a.7z");
    ASSERT_TRUE(PackSeanceArchive(src, archive));
    const QByteArray bytes = Get(archive);
    // Under 16384 bytes, the archive travels as one short chunk, so each download takes exactly
    // one entry of chunks.
    ASSERT_LT(bytes.size(), 16384);

    // The seance carries a known GUID.
    const QString guid1 = "S00000000000000000000000000000001";
    // Gives the seance the GUID that answers 1 and 3 carry; answer 2 names a GUID no seance has.
    Database->Seance->SetParentID(patientID);
    ASSERT_TRUE(Database->Seance->Find(seance.ID));
    Database->Seance->SetValue("GUID", guid1);
    ASSERT_TRUE(Database->Seance->Update());
    const QString absent = "S0000000000000000000000000000000A";

    // The calls expected when all three answers are reached. Each status update shows its fourth
    // argument: empty for a taken answer, "absent" for answer 2.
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
    // Rows differ in which confirmation fails. Only a failure on answer 1 ends the loop, leaving
    // the first three calls.
    const Row rows[] = {
        {"all confirmed", 0, all},
        {"the last confirmation fails", 3, all},
        {"the first confirmation fails and ends the loop", 1, all.mid(0, 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedFakeService fake;
        auto& r = fake.service.replies;
        // Replies are consumed in call order, one per non-receive call, matching the sequence in
        // all.
        r.push_back({true, "3"});                        // PatGetRecCnt
        r.push_back({true, guid1});                      // PatGetSes 1
        r.push_back({row.failingConfirmation != 1, ""}); // confirmation 1
        r.push_back({true, absent});                     // PatGetSes 2
        // The absent answer's confirmation fails, and yet the expected calls go on to answer 3.
        r.push_back({false, "not ok"}); // "absent": its failure does not end the loop
        r.push_back({true, guid1});     // PatGetSes 3
        r.push_back({row.failingConfirmation != 3, "no"}); // confirmation 3
        // Two copies of the archive, for answers 1 and 3; answer 2 downloads nothing.
        fake.service.chunks = {bytes, bytes};
        events.clear();
        SyncReceiveAnswers(ports);
        QStringList ops;
        // Collects every call except chunk receives, appending the status argument to each status
        // update.
        for (const SyncCall& c : fake.service.calls)
            if (c.what != "receive")
                ops << c.what + (c.what == "PatUpdateSeanceStatus" ? ":" + c.args[3] : QString());
        EXPECT_EQ(ops, row.ops);
        // Answer 1's file lands in every row, including the row whose confirmation of it fails.
        EXPECT_EQ(Get(seance.ID + "answer.txt"), "ok");
        // The absent GUID is logged only when the loop reached answer 2.
        EXPECT_EQ(log.join("\n").contains(Text("Sync.Log13") + " " + absent),
                  row.failingConfirmation != 1);
        EXPECT_EQ(events.last(), "empty");
    }
}

TEST_F(SyncCommands, AGUIDThatIsNotASeanceIdentifierNeverNamesAFile)
{
    ScopedFakeService fake;
    // The count says one answer, and the GUID reply is a relative path instead of a seance
    // identifier.
    fake.service.replies = {{true, "1"}, {true, "../../etc/x"}};
    // The receive stops with ESyncError before any chunk is requested, so the reply never becomes
    // part of a file path.
    EXPECT_THROW(SyncReceiveAnswers(ports), ESyncError);
    for (const SyncCall& c : fake.service.calls)
        EXPECT_NE(c.what, "receive");
}

// An answer is judged whole before anything of the seance changes: a refused
// one leaves every file of the seance as it was, its record included. It is
// confirmed as refused, the receive goes on with the next answer, and one box
// at the end names the seance and the reason.
TEST_F(SyncCommands, ARefusedAnswerLeavesTheSeanceAsItWas)
{
    const QString guid = "S00000000000000000000000000000001";
    const QString absent = "S0000000000000000000000000000000A";
    // The seance gets a known GUID, plus a stray badrr.dat that a taken answer would remove; it
    // must survive every refusal.
    GiveGUID(guid);
    Put(seance.ID + "badrr.dat", "2\r\n");
    // How each row's answer is packed: a normal 7z, a 7z cut in half, a zip, a 7z holding only a
    // link, or a 7z whose only file sits under the path of a seance file.
    enum class Pack { Whole, Cut, Zip, LinkOnly, OnlyUnderASeanceFile };
    struct Row {
        const char* name;
        QByteArray info; // the answer's Info.txt
        QByteArray rr;   // the answer's RR.bfd
        Pack pack;
        const char* key; // of the refusal
    };
    // A record naming a GUID other than the seance's own.
    const QStringList record = {"GUID=S0000000000000000000000000000000F", "Status=0"};
    // A well-formed record whose Status differs from the seance's "1", so a taken record would
    // show.
    const QByteArray good = EncodeInfoFile({"Status=0"});
    const QByteArray rr = Bfd(80);
    // A copy of good beats with four bytes at a fixed offset past the first zero byte overwritten
    // by 1e9, giving the beats-at-an-impossible-time row.
    QByteArray wrongTime = rr;
    const float never = 1e9f;
    std::memcpy(wrongTime.data() + rr.indexOf('\0') + 1 + 8 * 40, &never, sizeof never);
    const Row rows[] = {
        {"an identifier that names files elsewhere", EncodeInfoFile({"GUID=../../x", "Status=0"}),
         rr, Pack::Whole, "sync.err.badguid"},
        {"another seance's identifier", EncodeInfoFile(record), rr, Pack::Whole,
         "sync.err.badguid"},
        {"not a record", "BFD1.0\xff\xfe" + QByteArray("n\0o\0t\0 \0a\0 \0r\0e\0c\0o\0r\0d\0", 22),
         rr, Pack::Whole, "sync.err.badrecord"},
        {"a record far too large", EncodeInfoFile({"Status=0", "Note=" + QString(3 << 20, 'x')}),
         rr, Pack::Whole, "sync.err.toolarge"},
        {"a cut archive", good, rr, Pack::Cut, "sync.err.unpack"},
        {"beats cut inside their header", good, rr.left(30), Pack::Whole, "sync.err.badsignal"},
        {"beats cut inside a record", good, rr.chopped(3), Pack::Whole, "sync.err.badsignal"},
        {"beats without their header", good, rr.mid(rr.indexOf('\0') + 1), Pack::Whole,
         "sync.err.badsignal"},
        {"beats at an impossible time", good, wrongTime, Pack::Whole, "sync.err.badsignal"},
        {"a zip archive", good, rr, Pack::Zip, "sync.err.unpack"},
        {"nothing that can be taken", good, rr, Pack::LinkOnly, "sync.err.empty"},
        {"nothing that can land", good, rr, Pack::OnlyUnderASeanceFile, "sync.err.nowhere"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One answer folder per row, named by the row's index (0 to 11), so rows never share
        // files.
        const QString answer = tmp.filePath(QString("answer-%1").arg(&row - rows));
        QByteArray bytes;
        if (row.pack == Pack::LinkOnly) {
            QDir().mkpath(answer);
            // The answer holds only a symbolic link to the seance's own RR.bfd. Passing -snl makes
            // 7-Zip store the link itself instead of the file it points to.
            ASSERT_TRUE(QFile::link(seance.ID + "RR.bfd", answer + "/RR.bfd"));
            QProcess p;
            p.setWorkingDirectory(answer);
            p.start(FindSevenZipProgram(),
                    {"a", "-t7z", "-p", "-snl", "-bd", "--", "../link.7z", "RR.bfd"});
            // -p with no value makes 7-Zip ask for a password, which is written to its input. The
            // archive is encrypted, and only the link is inside it.
            p.write("mwrHoa71\n");
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(60000));
            ASSERT_EQ(p.exitCode(), 0);
            bytes = Get(tmp.filePath("link.7z"));
        } else if (row.pack == Pack::OnlyUnderASeanceFile) {
            // The seance holds PPG.bfd as a file: nothing of this answer has a place.
            Put(answer + "/PPG.bfd/inner", "x");
            bytes = PackedAnswer(answer);
        } else {
            Put(answer + "/Info.txt", row.info);
            Put(answer + "/RR.bfd", row.rr);
            // Each ordinary answer also carries a new PPG.bfd. The unchanged ppg checked below
            // shows that none of the answer landed.
            Put(answer + "/PPG.bfd", Bfd(10));
            if (row.pack == Pack::Zip) {
                QProcess p;
                p.setWorkingDirectory(answer);
                p.start(FindSevenZipProgram(), {"a", "-tzip", "-bd", "--", "../a.zip", "*"});
                ASSERT_TRUE(p.waitForFinished(60000));
                ASSERT_EQ(p.exitCode(), 0);
                bytes = Get(tmp.filePath("a.zip"));
            } else {
                bytes = PackedAnswer(answer);
            }
        }
        // Keeps the first half of the archive's bytes.
        if (row.pack == Pack::Cut)
            bytes.truncate(bytes.size() / 2);
        // The record's bytes before the receive, compared after it to show that the refusal
        // touched nothing.
        const QByteArray info = Get(seance.ID + "Info.txt");
        ScopedFakeService fake;
        // Two answers: this seance's, confirmed with an empty result, then an absent GUID. The
        // expected calls show the receive carrying on past the refusal.
        fake.service.replies = {{true, "2"}, {true, guid}, {true, ""}, {true, absent}};
        fake.service.chunks = Chunks(bytes);
        boxes.requests.clear();
        EXPECT_NO_THROW(SyncReceiveAnswers(ports));
        ASSERT_EQ(boxes.requests.size(), 1);
        const QString box = boxes.requests[0].text;
        // The reason is the text after the GUID and "): " up to the end of that line of the box.
        const QString reason = box.section(guid + "): ", 1).section('\n', 0, 0);
        EXPECT_TRUE(reason.startsWith(Head(row.key))) << box.toStdString();
        // The reason appears exactly once in the log, as a tab-indented line.
        EXPECT_EQ(log.filter(QRegularExpression("^\t" + QRegularExpression::escape(Head(row.key))))
                      .size(),
                  1)
            << log.join("\n").toStdString();
        // Every file of the seance, its record included, is unchanged, and TEMP holds nothing, not
        // even hidden files.
        EXPECT_EQ(Get(seance.ID + "Info.txt"), info);
        EXPECT_EQ(RecordValue(seance.ID, "Status"), "1");
        EXPECT_EQ(Get(seance.ID + "RR.bfd"), beats);
        EXPECT_EQ(Get(seance.ID + "badrr.dat"), "2\r\n");
        EXPECT_EQ(Get(seance.ID + "PPG.bfd"), ppg);
        EXPECT_EQ(
            QDir(AppDir + "TEMP").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QStringList ops;
        for (const SyncCall& c : fake.service.calls)
            if (c.what != "receive")
                ops << c.what + (c.what == "PatUpdateSeanceStatus"
                                     ? ":" + c.args[3].section('\n', 0, 0)
                                     : QString());
        // The refused answer is still confirmed, with a status starting "refused", and the absent
        // one follows.
        EXPECT_EQ(ops, QStringList({"PatGetRecCnt", "PatGetSes", "PatUpdateSeanceStatus:refused",
                                    "PatGetSes", "PatUpdateSeanceStatus:absent"}));
        // The service learns the reason the box gives.
        for (const SyncCall& c : fake.service.calls) {
            // Only this seance's confirmation is checked: its fourth argument is "refused", a
            // newline and the same reason the box shows.
            if (c.what == "PatUpdateSeanceStatus" && c.args[2] == guid) {
                EXPECT_EQ(c.args[3], "refused\n" + reason);
            }
        }
    }
}

// A fault of this computer never refuses the doctor's answer: the receive
// stops and says so with the reason, the answer stays waiting, the seance is
// as it was, and the next receive takes the answer.
TEST_F(SyncCommands, AFaultOfThisComputerLeavesTheAnswerWaiting)
{
    const QString guid = "S00000000000000000000000000000001";
    // The answer is good, so any failure comes only from what each row breaks locally.
    GiveGUID(guid);
    const QString answer = tmp.filePath("answer");
    Put(answer + "/RR.bfd", Bfd(80));
    Put(answer + "/z.rvf", "{\\rtf1 the doctor's conclusion}");
    const QByteArray bytes = PackedAnswer(answer);
    // TEMP is created up front because the rows with their own file system mount over it.
    const QString temp = SyncTempDir();
    QDir().mkpath(temp);
    const QString notes = seance.ID + "z.rvf";
    // The downloaded archive's path, which the killed-7-Zip reason names.
    const QString archive = temp + guid + ".2";
    struct Row {
        const char* name;
        const char* before7zip; // shell lines run before 7-Zip, with $T the TEMP folder
        bool ownTemp;           // TEMP on a small file system of its own
        QString reason;
        bool hugeNotes = false; // the seance's own notes past what is ever read
    };
    const Row rows[] = {
        {"7-Zip killed while it lists", "[ \"$1\" = l ] && kill -9 $$", false,
         SafeFormat(Text("sync.err.killed"), 9, archive)},
        {"7-Zip killed while it extracts", "[ \"$1\" = x ] && kill -9 $$", false,
         SafeFormat(Text("sync.err.killed"), 9, archive)},
        // Another program takes the last inode, with megabytes free.
        {"TEMP without inodes",
         "if [ \"$1\" = x ]; then i=0; while : > \"$T/.inode$i\" 2>/dev/null; do "
         "i=$((i+1)); done; fi",
         true, QString::fromLocal8Bit(std::strerror(ENOSPC))},
        // Another program fills TEMP while 7-Zip writes, and frees it before 7-Zip ends.
        {"TEMP full for a moment",
         "if [ \"$1\" = x ]; then cat /dev/zero > \"$T/.filler\" 2>/dev/null; \"$Z\" \"$@\"; "
         "rc=$?; rm -f \"$T/.filler\"; exit $rc; fi",
         true, QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {"the seance's own notes cannot be read", "", false, notes, true},
    };
    // Not in the program folder, where the program looks first.
    const QString wrapper = tmp.filePath("bin/7zz");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<FullDisk> disk;
        if (row.ownTemp) {
            disk.emplace();
            // A 50 MB file system with 64 inodes and mode 0700 is mounted on TEMP, named without
            // its trailing separator.
            PULVEX_MOUNT_FULL_DISK(*disk, "size=50m,nr_inodes=64,mode=0700", temp.chopped(1));
        }
        // The wrapper sets T to TEMP and Z to the real 7-Zip, runs the row's lines, then execs
        // 7-Zip with the same arguments.
        Put(wrapper, QString("#!/bin/sh\nT='%1'\nZ='%2'\n%3\nexec \"$Z\" \"$@\"\n")
                         .arg(temp.chopped(1), FindSevenZipProgram(), row.before7zip)
                         .toUtf8());
        // Owner read, write and execute, so the script can be run.
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (row.hugeNotes) {
            Put(notes, "{\\rtf1 my notes}");
            // The notes grow to 1 GiB plus one byte without data being written.
            ASSERT_TRUE(QFile::resize(notes, (qint64(1) << 30) + 1)); // sparse
        }
        const QByteArray info = Get(seance.ID + "Info.txt");
        // The commands run the wrapper until the empty string set after the receive.
        SetSevenZipProgram(wrapper);
        QString error;
        {
            ScopedFakeService fake;
            fake.service.replies = {{true, "1"}, {true, guid}};
            fake.service.chunks = Chunks(bytes);
            boxes.requests.clear();
            try {
                SyncReceiveAnswers(ports);
            } catch (const EAnswerRefused& e) {
                ADD_FAILURE() << "refused: " << e.what();
            } catch (const ESyncError& e) {
                error = QString::fromUtf8(e.what());
            }
            QStringList ops;
            for (const SyncCall& c : fake.service.calls)
                if (c.what != "receive")
                    ops << c.what;
            // Only count and answer lookup were called; with no status update, the answer stays
            // waiting on the service.
            EXPECT_EQ(ops, QStringList({"PatGetRecCnt", "PatGetSes"})) << "left waiting";
        }
        SetSevenZipProgram(QString());
        // The error's first line is the local-fault text naming the seance's date and GUID. The
        // row's reason comes after it.
        EXPECT_TRUE(error.startsWith(
            SafeFormat(Text("sync.err.localfault"), seance.Date + " (" + guid + ")") + "\n"))
            << error.toStdString();
        EXPECT_TRUE(error.contains(row.reason)) << error.toStdString();
        // None of these faults is reported as a staging failure.
        EXPECT_FALSE(error.contains(Head("sync.err.staging"))) << error.toStdString();
        EXPECT_TRUE(log.contains("\t" + error.section('\n', 0, 0))) << log.join("\n").toStdString();
        EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).text.toStdString();
        EXPECT_TRUE(Get(seance.ID + "RR.bfd") == beats);
        EXPECT_EQ(Get(seance.ID + "Info.txt"), info);
        // Neither the staged unpack nor the downloaded archive is left in TEMP.
        EXPECT_EQ(QDir(temp).entryList({"unpack-*", "*.2"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        // Drops the small file system, and the huge notes become small again, so the retry runs on
        // a sound computer.
        disk.reset();
        if (row.hugeNotes)
            Put(notes, "{\\rtf1 my notes}");

        // The next receive takes it.
        ScopedFakeService fake;
        fake.service.replies = {{true, "1"}, {true, guid}};
        fake.service.chunks = Chunks(bytes);
        EXPECT_NO_THROW(SyncReceiveAnswers(ports));
        EXPECT_TRUE(Get(seance.ID + "RR.bfd") == Bfd(80));
        ASSERT_FALSE(fake.service.calls.isEmpty());
        EXPECT_EQ(fake.service.calls.last().what, "PatUpdateSeanceStatus");
        EXPECT_EQ(fake.service.calls.last().args.value(3), "");
        // The next row starts from the seance's own beats.
        Put(seance.ID + "RR.bfd", beats);
        QFile::remove(notes);
        for (const QString& kept : QDir(seance.ID).entryList({"z.before-answer-*"}))
            QFile::remove(seance.ID + kept);
    }
}

// A file whose place the seance holds otherwise is named as such, not as an
// unsafe name; the rest of the answer is taken.
TEST_F(SyncCommands, AFileWhosePlaceIsHeldIsNamedAsSuch)
{
    const QString guid = "S00000000000000000000000000000001";
    // The answer's PPG.bfd/inner would need PPG.bfd to be a folder, while the seance holds it as a
    // file.
    GiveGUID(guid);
    const QString answer = tmp.filePath("answer");
    Put(answer + "/answer.txt", "ok");
    Put(answer + "/PPG.bfd/inner", "x");
    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, guid}};
    fake.service.chunks = Chunks(PackedAnswer(answer));
    // The rest of the answer is taken and the seance's PPG.bfd keeps its bytes.
    SyncReceiveAnswers(ports);
    EXPECT_EQ(Get(seance.ID + "answer.txt"), "ok");
    EXPECT_TRUE(Get(seance.ID + "PPG.bfd") == ppg);
    // The entry is logged with the blocked text, never with the skipped text.
    EXPECT_TRUE(log.contains("\t" + Text("sync.log.blocked") + " PPG.bfd/inner"))
        << log.join("\n").toStdString();
    EXPECT_TRUE(log.filter(Text("sync.log.skipped")).isEmpty()) << log.join("\n").toStdString();
    ASSERT_EQ(boxes.requests.size(), 1);
    // One box: the blocked heading, a newline, then the entry's path.
    EXPECT_EQ(boxes.requests[0].text, Text("sync.box.blocked") + "\nPPG.bfd/inner");
    // The answer is still confirmed as taken, with an empty status argument.
    EXPECT_EQ(fake.service.calls.last().args.value(3), "") << "taken";
}

// Every entry left out of an answer is named in the log and in one box at the
// end; the clean files are taken and the answer confirmed.
TEST_F(SyncCommands, SkippedNamesReachTheLogAndTheBox)
{
    const QString guid = "S00000000000000000000000000000001";
    GiveGUID(guid);
    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, guid}};
    // A prepared archive with one ordinary file and entries the receive must leave out.
    fake.service.chunks = Chunks(Get(PULVEX_SOURCE_DIR "/tests/sync/fixtures/hostile.7z"));
    SyncReceiveAnswers(ports);
    EXPECT_EQ(Get(seance.ID + "good.txt"), "an ordinary answer file\n");
    const QStringList skippedLines = log.filter("\t" + Text("sync.log.skipped") + " ");
    // Eight entries are left out, one log line each, including a path that climbs out of the
    // seance.
    EXPECT_EQ(skippedLines.size(), 8) << log.join("\n").toStdString();
    EXPECT_TRUE(skippedLines.contains("\t" + Text("sync.log.skipped") + " ../../escape.txt"));
    ASSERT_EQ(boxes.requests.size(), 1);
    // One box starts with the skipped heading on its own line and lists names, among them a path
    // under a subfolder that climbs out of it.
    EXPECT_TRUE(boxes.requests[0].text.startsWith(Text("sync.box.skipped") + "\n"));
    EXPECT_TRUE(boxes.requests[0].text.contains("Приложения/../../x.txt"));
    // The answer is confirmed and the record marked unviewed despite the skipped entries.
    EXPECT_EQ(fake.service.calls.last().what, "PatUpdateSeanceStatus");
    EXPECT_EQ(RecordValue(seance.ID, "PatSyncViewed"), "0");
}

TEST(FolderService, RefusesNamesThatAreNotSeanceArchives)
{
    QTemporaryDir tmp;
    TFolderService service(tmp.path());
    // Each of these names is refused with ESyncError: a relative path, a GUID with a .3 suffix, a
    // plain file name and the empty name.
    for (const char* bad : {"../x.1", "S0123456789ABCDEF0123456789ABCDEF.3", "Info.txt", ""})
        EXPECT_THROW(service.SendFileChunk(bad, "x", 0), ESyncError) << bad;
    // A seance GUID with a .1 suffix is accepted.
    EXPECT_NO_THROW(service.SendFileChunk("S0123456789ABCDEF0123456789ABCDEF.1", "x", 0));
}

// Without a service nothing is packed; with one that fails, the packed
// archive still leaves TEMP/.
TEST_F(SyncCommands, SendChecksTheServiceFirstAndNeverLeavesTheArchive)
{
    struct Row {
        const char* name;
        bool haveService;
        const char* reason;
    };
    // The first row has no exchange.ini. The second has a fake whose upload throws.
    for (const Row& row : {Row{"no exchange.ini", false, "sync.err.noservice"},
                           Row{"the upload fails", true, nullptr}}) {
        SCOPED_TRACE(row.name);
        // The fake exists only in the second row, so the first runs without any service.
        std::optional<ScopedFakeService> fake;
        if (row.haveService) {
            fake.emplace();
            fake->service.throwOnSend = true;
        }
        QString error;
        try {
            SyncSendSeance(ports);
        } catch (const ESyncError& e) {
            error = QString::fromUtf8(e.what());
        }
        if (row.reason) {
            // Without a service the error is the language text alone, and no packing was logged.
            EXPECT_EQ(error, Text(row.reason));
            EXPECT_FALSE(log.contains("\t" + Text("Sync.Log15"))) << "nothing was packed";
        } else {
            // The fake's upload error reaches the caller unchanged.
            EXPECT_EQ(error, "The connection was reset");
        }
        // In both rows TEMP holds nothing, hidden files included, and the record gets no send
        // stamp.
        EXPECT_EQ(
            QDir(AppDir + "TEMP").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
    }
}

namespace {

// Runs f on a thread; when it has not returned in time, whatever waits on the
// FIFOs is let go so the test ends, and the answer is false.
bool ReturnsInTime(const std::function<void()>& f, const QStringList& fifos)
{
    // Runs f on its own thread; get() rethrows anything f threw, so a failing EXPECT inside still
    // counts.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Opening a FIFO for writing releases a reader blocked in opening it, and closing it gives
    // that reader end of file. With no reader waiting, the non-blocking open fails and is skipped.
    for (const QString& fifo : fifos) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // Waits for f after the FIFOs are released, so the test never leaves a thread running.
    done.wait();
    return false;
}

void MakeFifo(const QString& path)
{
    // mkfifo fails on an existing path, so whatever was there is removed first; the FIFO is
    // owner-only.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// A name that FolderService accepts as a seance GUID, used by the folder tests below.
const QString Sent = "S0123456789ABCDEF0123456789ABCDEF";

// A folder where Sent was sent by me@mail.ru and answered.
void SentAndAnswered(const QString& folder)
{
    // The sent archive and its info carry a Sent stamp, then come the answer and its info. No
    // status file is written, so the answer is waiting.
    Put(folder + "/" + Sent + ".1", "archive");
    Put(folder + "/" + Sent + ".1.info",
        "Patient=me@mail.ru\nDoctor=doctor@clinic.ru\nSent=20261201100000\n");
    Put(folder + "/" + Sent + ".2", "answer");
    Put(folder + "/" + Sent + ".2.info", "Patient=me@mail.ru\nDoctor=doctor@clinic.ru\n");
}

} // namespace

// A peer's FIFO where a file of the folder is read freezes nothing.
TEST(FolderService, AFifoInTheFolderFreezesNothing)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    // Points AppDir at the same folder, so the exchange.ini row reads a file in it.
    SetAppDir(tmp.path());
    struct Row {
        const char* name;
        QString fifo;
        std::function<void()> op;
        bool inThisProcess = true;
    };
    TFolderService service(folder);
    bool ok = false;
    QString result;
    const Row rows[] = {
        {"the answer's info", folder + "/" + Sent + ".2.info",
         [&] {
             // Counting answers reads the answer's info file, here a FIFO.
             service.CallOperation("PatGetRecCnt", "doctor@clinic.ru", "me@mail.ru", "", "", 0, 0,
                                   ok, result);
         }},
        {"the answer itself", folder + "/" + Sent + ".2",
         [&] { EXPECT_THROW(service.ReceiveFileChunk(Sent + ".2", 0, 16384), ESyncError); }},
        {"the settings file", AppDir + "exchange.ini",
         [&] { EXPECT_EQ(ReadExchangeFolder(ExchangeIniFile()), ""); }},
        // The doctor's tool is a process of its own: it is timed here on this thread, as
        // a process started from another thread is more than ThreadSanitizer follows.
        {"the sent seance's info (doctor's list)", folder + "/" + Sent + ".1.info",
         [&] {
             // RunDoctor's own 5-second limit returns -1 on a hang, which fails the expected 0.
             EXPECT_EQ(RunDoctor({"list", folder}, nullptr, 5000), 0);
         },
         false},
        {"the status (doctor's list)", folder + "/" + Sent + ".2.status",
         [&] {
             EXPECT_EQ(RunDoctor({"list", folder}, nullptr, 5000), 0);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SentAndAnswered(folder);
        // Every row starts with the answer waiting, whatever an earlier row's operation wrote.
        QFile::remove(folder + "/" + Sent + ".2.status");
        MakeFifo(row.fifo);
        if (row.inThisProcess)
            EXPECT_TRUE(ReturnsInTime(row.op, {row.fifo}));
        else
            row.op();
        QFile::remove(row.fifo);
    }
}

// A link a peer planted is a foreign file: named in the log, never written
// through, and never taken for a confirmation.
TEST(FolderService, ALinkInTheFolderIsAForeignFile)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("exchange");
    const QString outside = tmp.filePath("outside");
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    QStringList log;
    // Captures the folder service's log lines.
    SetExchangeFolderLog([&](const QString& line) { log << line; });
    TFolderService service(folder);

    // A link to a confirmation elsewhere is no confirmation.
    SentAndAnswered(folder);
    const QString status = folder + "/" + Sent + ".2.status";
    Put(outside + "/taken", "Status=taken\n");
    // The status is a link to a file reading Status=taken outside the folder.
    ASSERT_TRUE(QFile::link(outside + "/taken", status));
    const QList<TFolderService::Entry> entries = service.List();
    ASSERT_EQ(entries.size(), 1);
    // The listed answer has no status: the link is not read as a confirmation.
    EXPECT_EQ(entries[0].Status, "");

    // The doctor's answer never writes through a planted info link.
    QFile::remove(folder + "/" + Sent + ".2");
    QFile::remove(folder + "/" + Sent + ".2.info");
    QFile::remove(status);
    ASSERT_TRUE(QFile::link(outside + "/info", folder + "/" + Sent + ".2.info"));
    Put(tmp.filePath("answer/answer.txt"), "ok");
    // The doctor's tool fails, and the link's target is never created.
    EXPECT_NE(RunDoctor({"answer", folder, Sent, tmp.filePath("answer")}), 0);
    EXPECT_FALSE(QFileInfo::exists(outside + "/info"));
    SetExchangeFolderLog({});

    // The doctor's list names a foreign file once, however often it meets it.
    const QString sentInfo = folder + "/" + Sent + ".1.info";
    // The sent seance's info becomes a link; the doctor's list must not follow it.
    QFile::remove(sentInfo);
    ASSERT_TRUE(QFile::link(outside + "/taken", sentInfo));
    QString err;
    ASSERT_EQ(RunDoctor({"list", folder}, nullptr, 60000, &err), 0);
    // However many times the list meets the link, the error output names it once.
    EXPECT_EQ(err.count(sentInfo), 1) << err.toStdString();
}

// Anything but a regular file where the confirmation goes is no confirmation:
// the answer is still waiting on both sides, and confirming it puts a real
// confirmation in that place, never through a link.
TEST(FolderService, AForeignEntryInPlaceOfTheStatusLeavesTheAnswerWaiting)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath("outside");
    QDir().mkpath(outside);
    Put(outside + "/taken", "Status=taken\n");
    struct Row {
        const char* name;
        std::function<void(const QString& status)> make;
        bool replaceable;
    };
    // Things planted where the confirmation goes. Only the folder holding a file cannot be
    // replaced by a confirmation.
    const Row rows[] = {
        {"a dangling link",
         [&](const QString& s) { ASSERT_TRUE(QFile::link(outside + "/status", s)); }, true},
        {"a link to a confirmation elsewhere",
         [&](const QString& s) { ASSERT_TRUE(QFile::link(outside + "/taken", s)); }, true},
        {"a FIFO", [](const QString& s) { MakeFifo(s); }, true},
        {"an empty folder", [](const QString& s) { ASSERT_TRUE(QDir().mkdir(s)); }, true},
        {"a folder holding a file", [](const QString& s) { Put(s + "/x", "x"); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One folder per row, so no planted entry outlives its row.
        const QString folder = tmp.filePath(QString("exchange-%1").arg(&row - rows));
        QDir().mkpath(folder);
        QStringList log;
        SetExchangeFolderLog([&](const QString& line) { log << line; });
        TFolderService service(folder);
        SentAndAnswered(folder);
        const QString status = folder + "/" + Sent + ".2.status";
        row.make(status);
        bool ok = false;
        QString count;
        // The answer still counts as waiting, and the log names the foreign entry.
        service.CallOperation("PatGetRecCnt", "doctor@clinic.ru", "me@mail.ru", "", "", 0, 0, ok,
                              count);
        EXPECT_EQ(count, "1");
        EXPECT_TRUE(log.join("\n").contains(status)) << log.join("\n").toStdString();
        ASSERT_EQ(service.List().size(), 1);
        EXPECT_EQ(service.List()[0].Status, "");
        QString error;
        try {
            QString result;
            // Confirming either succeeds or throws; the thrown text is kept for the checks below.
            service.CallOperation("PatUpdateSeanceStatus", "doctor@clinic.ru", "me@mail.ru", Sent,
                                  "", 0, 0, ok, result);
            EXPECT_TRUE(ok) << result.toStdString();
        } catch (const ESyncError& e) {
            error = QString::fromUtf8(e.what());
        }
        SetExchangeFolderLog({});
        // Nothing outside the folder was created or overwritten by the confirmation.
        EXPECT_FALSE(QFileInfo::exists(outside + "/status"));
        EXPECT_EQ(Get(outside + "/taken"), "Status=taken\n");
        if (!row.replaceable) {
            // An entry that cannot be replaced is named in the error, and the row ends there.
            EXPECT_TRUE(error.contains(status)) << error.toStdString();
            continue;
        }
        EXPECT_EQ(error, "");
        // The confirmation is now a regular file, not a link, and lists as taken.
        EXPECT_TRUE(QFileInfo(status).isFile() && !QFileInfo(status).isSymLink());
        EXPECT_EQ(service.List()[0].Status, "taken");
        service.CallOperation("PatGetRecCnt", "doctor@clinic.ru", "me@mail.ru", "", "", 0, 0, ok,
                              count);
        // After the confirmation nothing is waiting.
        EXPECT_EQ(count, "0");
    }
}

TEST(FolderService, WithoutSettingsNoClientIsMade)
{
    QTemporaryDir tmp;
    SetAppDir(tmp.path());
    // With no exchange.ini in the program folder, making a client throws ESyncError.
    EXPECT_THROW(CreateFolderServiceClient(), ESyncError);
}

// When the save fails, neither command empties, packs or sends anything; the
// log says why it stopped.
TEST_F(SyncCommands, AFailedSaveStopsBothCommandsBeforeAnything)
{
    const QString guid = "S00000000000000000000000000000001";
    GiveGUID(guid);
    ScopedFakeService fake;
    fake.service.replies = {{true, "1"}, {true, guid}};
    // Saving always fails, and the fake holds a waiting answer that must never be asked for.
    ports.SaveAll = [] { return false; };
    // Both commands are run in turn through the same checks.
    const std::pair<const char*, void (*)(const SyncPorts&)> commands[] = {
        {"send", &SyncSendSeance}, {"receive", &SyncReceiveAnswers}};
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        events.clear();
        // A failed save is not an exception: the log holds only the not-saved line and the view
        // gets no events.
        EXPECT_NO_THROW(command(ports));
        EXPECT_EQ(log, QStringList{"\t" + Text("sync.log.notsaved")});
        EXPECT_EQ(events, QStringList()) << "the view keeps its pending corrections";
    }
    // Neither command called the service, showed a box, or stamped the record.
    EXPECT_TRUE(fake.service.calls.isEmpty());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
}

// Settings and info files of the folder are read within the settings bound,
// and one past it is named instead of being read or silently passed over.
TEST_F(SyncCommands, OversizedFolderFilesAreNamedNotRead)
{
    const QString exchange = ExchangeFolder();
    const QString sent = "S0123456789ABCDEF0123456789ABCDEF";
    Put(exchange + "/" + sent + ".2", "answer");
    const QString info = exchange + "/" + sent + ".2.info";
    Put(info, "Patient=me@mail.ru\nDoctor=doctor@clinic.ru\n");
    // The info file grows to 8 MiB (8 << 20 bytes) without data being written.
    ASSERT_TRUE(QFile::resize(info, 8 << 20)); // sparse: nothing of it is written
    // The oversized info is logged by name, and the receive goes on to report that nothing is
    // waiting.
    SyncReceiveAnswers(ports);
    const QString tooLarge = SafeFormat(GetLangText("files.toolarge", QString()), info);
    EXPECT_TRUE(log.contains("\t" + tooLarge)) << log.join("\n").toStdString();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log12"));

    const QString ini = AppDir + "exchange.ini";
    Put(ini, ("Folder=" + exchange + "\n").toUtf8());
    // exchange.ini grown to 8 MiB stops the send with an error naming it, and no stamp is written.
    ASSERT_TRUE(QFile::resize(ini, 8 << 20));
    QString error;
    try {
        SyncSendSeance(ports);
    } catch (const ESyncError& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(error, SafeFormat(GetLangText("files.toolarge", QString()), ini));
    EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
}

// A full disk gives the system's own reason, and a send leaves no part of its
// archive in the shared folder.
TEST_F(SyncCommands, AFullDiskGivesItsReasonAndLeavesNothingInTheFolder)
{
    FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    // Room for part of a chunk: the write falls short, and only the next one
    // tells why.
    const auto almostFull = [&disk] {
        disk.Fill();
        const QString filler = disk.Path() + "/.filler";
        ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 8192));
    };
    // The exchange folder lives on the full disk, so the upload is what runs out of space.
    const QString exchange = disk.Path() + "/exchange";
    QDir().mkpath(exchange);
    Put(AppDir + "exchange.ini", ("Folder=" + exchange + "\n").toUtf8());
    almostFull();
    QString error;
    try {
        SyncSendSeance(ports);
    } catch (const ESyncError& e) {
        error = QString::fromUtf8(e.what());
    }
    // The error ends with the system's own no-space text.
    EXPECT_TRUE(error.endsWith(": " + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << error.toStdString();
    // The failed upload leaves no file, partial or hidden, in the shared folder.
    EXPECT_EQ(QDir(exchange).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(RecordValue(seance.ID, "PatSyncDateTo").isEmpty());
    disk.Free();

    // An answer downloaded onto a nearly full disk.
    ScopedFakeService fake;
    // Two full chunks then a one-byte one, which ends the download; the first chunk already meets
    // the space limit.
    fake.service.chunks = {QByteArray(16384, 'a'), QByteArray(16384, 'b'), QByteArray(1, 'c')};
    almostFull();
    error.clear();
    try {
        // The download is called directly, writing to the nearly full disk.
        DownloadFileChunks(Sent + ".2", disk.Path() + "/" + Sent + ".2");
    } catch (const ESyncError& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.endsWith(": " + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << error.toStdString();
}

// An unpack whose old files cannot all go back says so rather than that the
// seance is unchanged, and the next command tells it and stops until it is
// undone.
TEST_F(SyncCommands, AnUnpackThatCannotBeUndoneIsTold)
{
    const QString answer = tmp.filePath("answer");
    Put(answer + "/RR.bfd", Bfd(80));
    const QString archive = tmp.filePath("a.7z");
    // A one-file answer unpacked directly, not through a command.
    ASSERT_TRUE(PackSeanceArchive(answer, archive));
    const QString folder = QDir(seance.ID).absolutePath();
    // Just before the commit the new beats give way to a folder the old ones cannot replace.
    int renames = 0;
    // The counter makes the hook act on its third call. There it puts a folder holding a file
    // where RR.bfd was, so the old file cannot go back, and throws.
    SetUnpackRenameHook([&] {
        if (++renames == 3) {
            QFile::remove(folder + "/RR.bfd");
            Put(folder + "/RR.bfd/in-the-way", "x");
            throw ESyncError("interrupted");
        }
    });
    QDir().mkpath(SyncTempDir());
    QString error;
    try {
        UnpackSeanceArchive(archive, folder, SyncTempDir());
    } catch (const ESyncError& e) {
        error = QString::fromUtf8(e.what());
    }
    // The hook is cleared before any later command could run it.
    SetUnpackRenameHook({});
    // The error keeps the interruption on its first line, then names the stuck folder, and never
    // claims the seance is unchanged.
    EXPECT_TRUE(error.startsWith("interrupted\n" + Head("sync.err.stuck") + folder))
        << error.toStdString();
    EXPECT_FALSE(error.contains(Text("sync.err.unchanged")));

    ScopedFakeService fake;
    error.clear();
    try {
        // The next receive reports the stuck folder first, logs it, and never calls the service.
        SyncReceiveAnswers(ports);
    } catch (const ESyncError& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.startsWith(Head("sync.err.stuck") + folder)) << error.toStdString();
    EXPECT_TRUE(log.contains("\t" + error)) << log.join("\n").toStdString();
    EXPECT_TRUE(fake.service.calls.isEmpty());

    // Once the way is clear, the next command puts the old beats back.
    QDir(folder + "/RR.bfd").removeRecursively();
    fake.service.replies = {{true, "0"}};
    SyncReceiveAnswers(ports);
    EXPECT_EQ(Get(seance.ID + "RR.bfd"), beats);
}

// An unpack that can never be undone, its seance folder gone, stops nothing:
// the next command tells it, keeps the old files aside where it says, and
// goes on; the start of the program leaves it for that command to tell.
TEST_F(SyncCommands, AnUnpackWhoseSeanceIsGoneStopsNothing)
{
    const QString answer = tmp.filePath("answer");
    Put(answer + "/RR.bfd", Bfd(80));
    const QString archive = tmp.filePath("a.7z");
    ASSERT_TRUE(PackSeanceArchive(answer, archive));
    const QString folder = QDir(seance.ID).absolutePath();
    // Cut short after the old beats were put aside, and the seance deleted meanwhile.
    int renames = 0;
    // On the third call the hook deletes the whole seance folder, then throws.
    SetUnpackRenameHook([&] {
        if (++renames == 3) {
            QDir(folder).removeRecursively();
            throw ESyncError("interrupted");
        }
    });
    QDir().mkpath(SyncTempDir());
    EXPECT_THROW(UnpackSeanceArchive(archive, folder, SyncTempDir()), ESyncError);
    SetUnpackRenameHook({});
    // One staged unpack folder remains in TEMP.
    const QStringList staged = QDir(SyncTempDir()).entryList({"unpack-*"}, QDir::Dirs);
    ASSERT_EQ(staged.size(), 1);
    // Recovery at program start reports one unpack but leaves its folder in place.
    EXPECT_EQ(RecoverSeanceUnpacks(SyncTempDir()).size(), 1);
    EXPECT_EQ(QDir(SyncTempDir()).entryList({"unpack-*"}, QDir::Dirs), staged);

    ScopedFakeService fake;
    fake.service.replies = {{true, "0"}};
    // The receive runs without an exception and logs where the old files were kept: kept-, the
    // staged folder's name, then /old.
    EXPECT_NO_THROW(SyncReceiveAnswers(ports));
    const QString kept = SyncTempDir() + "kept-" + staged[0] + "/old";
    EXPECT_TRUE(log.contains("\t" + SafeFormat(Text("sync.log.gonekept"), folder, kept)))
        << log.join("\n").toStdString();
    // The old beats are there, and no journal sits beside them.
    EXPECT_TRUE(Get(kept + "/RR.bfd") == beats);
    EXPECT_FALSE(QFileInfo::exists(kept + "/../journal"));
    // The receive went on to count answers and showed that nothing is waiting, with no stuck
    // message in the log.
    ASSERT_FALSE(fake.service.calls.isEmpty()) << "the receive went on";
    EXPECT_EQ(fake.service.calls[0].what, "PatGetRecCnt");
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].text, Text("Sync.Log12"));
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(Head("sync.err.stuck"))) << line.toStdString();

    // Told once: the next command has nothing left to tell.
    fake.service.replies = {{true, "0"}};
    // The kept files are reported only once; a second receive logs nothing about them.
    SyncReceiveAnswers(ports);
    EXPECT_TRUE(log.filter(Head("sync.log.gonekept")).isEmpty()) << log.join("\n").toStdString();
}
