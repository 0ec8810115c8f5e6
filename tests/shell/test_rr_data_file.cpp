// RR files written by a detector over a recorded signal: the fixed header, the
// records, and a replacement that lands whole or not at all.
#include "common/FileBytes.h"
#include "shell/BFDFile.h"
#include "shell/RRDataFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(RRDataFile, FixedHeaderRecordsAndWholeReplacement)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.path() + "/RR.bfd";
    const QByteArray header("ECG DATA FILE\r\nVersion=1.01\r\nPatient=Neurosoft\r\n<DATA>\0", 55);
    EXPECT_EQ(RRDataFileHeader(), header);

    QByteArray records;
    EXPECT_TRUE(AppendRRDataRecord(records, 0.5f, 800));
    EXPECT_TRUE(AppendRRDataRecord(records, 1.25f, -3));
    ASSERT_TRUE(CreateRRDataFile(file, records));
    EXPECT_EQ(test::ReadFileBytes(file), header + records);
    // Read back as every .bfd file is.
    TBFDMapping* m = OpenBFDMapping(file);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 2);
    EXPECT_EQ(m->Time(1), 1.25f);
    EXPECT_EQ(m->Value(1), -3);
    CloseBFDMapping(m);

    // An empty run is a header alone; a record cut short leaves the old file.
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(CreateRRDataFile(file, QByteArray()));
    EXPECT_EQ(test::ReadFileBytes(file), header);
    EXPECT_TRUE(QFile::permissions(file) & QFile::ReadGroup); // a replaced file keeps them
    QString error;
    EXPECT_FALSE(CreateRRDataFile(file, records.left(12), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::ReadFileBytes(file), header);
}
