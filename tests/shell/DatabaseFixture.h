#pragma once
// A database in a temporary folder with DB/DATA/ made and helpers to lay out
// record folders by hand.
#include "shell/Database.h"
#include "shell/InfoFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(DataDir()));
    }
    QString DBDirPath() const { return tmp.path() + QStringLiteral("/DB"); }
    QString DataDir() const { return tmp.path() + QStringLiteral("/DB/DATA/"); }
    // Makes DATA/<rel>/ (and its Info.txt when lines are given); returns its identifier.
    QString Folder(const QString& rel, const QStringList* lines = nullptr)
    {
        const QString id = DataDir() + rel + u'/';
        EXPECT_TRUE(QDir().mkpath(id));
        if (lines)
            pulvex::SaveInfoFile(id + QStringLiteral("Info.txt"), *lines);
        return id;
    }
    static QStringList Lines(const QString& id)
    {
        QStringList l;
        pulvex::LoadInfoFile(id + QStringLiteral("Info.txt"), l);
        return l;
    }
    static bool IsDir(const QString& id) { return QDir(id).exists(); }
    void Open() { db.Open(DBDirPath()); }

    QTemporaryDir tmp;
    pulvex::TDB db;
};
