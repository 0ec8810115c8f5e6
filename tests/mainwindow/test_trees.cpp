/*
 * Tests the participant and course tree views: sorting, captions, picture indexes, typed node
 * data, how the selection is painted and the focus-change signal. Seance builds seance data with
 * only the date, status and type set. Captions walks the top-level nodes in order through GetFirst
 * and GetNextSibling.
 */
#include "mainwindow/PatientTV.h"

#include "shell/SeanceData.h"
#include "shell/lang/LangTables.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {
// By default status "1" and type 0, the finished plain seance that takes picture 1.
TSeanceData Seance(const char* date, const char* status = "1", int type = 0)
{
    TSeanceData s;
    s.Date = date;
    s.Status = status;
    s.DataType = type;
    return s;
}

QStringList Captions(const TFennickTV& tv)
{
    QStringList out;
    // Only siblings are visited, so child nodes never appear in the list.
    for (PVirtualNode n = tv.GetFirst(); n; n = tv.GetNextSibling(n))
        out << tv.NodeText(n);
    return out;
}
} // namespace

TEST(Trees, ParticipantsSortByNameFoldingOnlyAsciiLetters)
{
    TPatientTV tv;
    for (const char* name : {"bob", "Юлия", "Alice"}) {
        TPatientData p;
        p.Caption = QString::fromUtf8(name);
        // The ID is built from the caption, so after sorting each node's data can be matched to
        // its name.
        p.ID = "/db/" + p.Caption + "/";
        tv.AddPatient(p);
    }
    tv.SortByName();
    EXPECT_EQ(Captions(tv), (QStringList{"Alice", "bob", "Юлия"}));
    PVirtualNode first = tv.GetFirst();
    EXPECT_EQ(tv.GetPatientData(first)->ID, "/db/Alice/");
    EXPECT_EQ(tv.GetPatientNode(first), first);
    EXPECT_EQ(tv.NodeImageIndex(first), 1);
    EXPECT_EQ(tv.GetPatientData(nullptr), nullptr);
    EXPECT_EQ(tv.GetPatientNode(nullptr), nullptr);
    // A node added without participant data: GetPatientData throws for it, while GetPatientNode
    // still resolves it to its participant.
    PVirtualNode seance = tv.AddNode(first, "s", true);
    EXPECT_THROW(tv.GetPatientData(seance), EInvalidCast);
    EXPECT_EQ(tv.GetPatientNode(seance), first);
}

TEST(Trees, CourseNewestFirstWithCaptionsAndPictures)
{
    FinalizeLanguage(); // built-in texts
    TCourseTV tv;
    tv.AddSeance(Seance("04-12-2013 09:30:00"));
    tv.AddSeance(Seance("05-01-2014 10:00:00", "0"));
    tv.AddSeance(Seance("05-01-2014 10:00:30", "1", 1));
    // The two seances from the same minute compare equal, and they keep the order in which they
    // were added.
    tv.SortByDate();
    EXPECT_EQ(Captions(tv), (QStringList{"Обследование от 05-01-2014 10:00:00 [не завершено]",
                                         "Обследование от 05-01-2014 10:00:30",
                                         "Обследование от 04-12-2013 09:30:00"}));
    std::vector<int> images;
    for (PVirtualNode n = tv.GetFirst(); n; n = tv.GetNextSibling(n))
        images.push_back(tv.NodeImageIndex(n));
    // Unfinished gives 0, finished type 1 gives 9 and finished plain gives 1, as in the rule
    // table.
    EXPECT_EQ(images, (std::vector<int>{0, 9, 1}));

    TSeanceData viewed = Seance("01-01-2015 08:00:00");
    viewed.PatSyncDateFrom = "x";
    viewed.PatSyncViewed = true;
    viewed.GUID = "S1";
    PVirtualNode n = tv.AddSeance(viewed);
    // Viewed with only "from" set gives 4, matching the rule table.
    EXPECT_EQ(tv.NodeImageIndex(n), 4);
    EXPECT_EQ(tv.GetSeanceData(n)->GUID, "S1");
    EXPECT_EQ(tv.GetSeanceNode(n), n);
    PVirtualNode p = tv.AddNode(nullptr, "p", false);
    EXPECT_THROW(tv.GetSeanceData(p), EInvalidCast);
}

TEST(Trees, CourseSelectionStaysVisibleWithoutFocus)
{
    FinalizeLanguage();
    TCourseTV tv;
    tv.AddSeance(Seance("04-12-2013 09:30:00"));
    PVirtualNode second = tv.AddSeance(Seance("05-01-2014 10:00:00"));
    // The view is given a size so the rows have rectangles and the grab has pixels.
    tv.resize(300, 120);
    tv.SetFocusedNode(second);
    // The view never took keyboard focus, so what follows checks how the selection is painted
    // without focus.
    ASSERT_FALSE(tv.hasFocus());
    const QImage img = tv.viewport()->grab().toImage();
    const QRect row = tv.visualRect(tv.Model()->IndexOf(second));
    const QRect other = tv.visualRect(tv.Model()->IndexOf(tv.GetFirst()));
    // Sampled right of the captions, inside the rows.
    const QPoint inRow(row.right() - 20, row.center().y());
    const QPoint inOther(other.right() - 20, other.center().y());
    // Different colours at the same offset in the two rows show that the focused row is painted as
    // selected.
    EXPECT_NE(img.pixel(inRow), img.pixel(inOther));
}

TEST(Trees, FocusSelectsAndReportsOldAndNew)
{
    TPatientTV tv;
    PVirtualNode a = tv.AddNode(nullptr, "a", false);
    PVirtualNode b = tv.AddNode(nullptr, "b", false);
    QList<QPair<PVirtualNode, PVirtualNode>> changes;
    // Each change arrives as a (previous, new) pair, and a null side means no node.
    QObject::connect(&tv, &TFennickTV::FocusChanging,
                     [&](PVirtualNode o, PVirtualNode n) { changes.append(qMakePair(o, n)); });
    tv.SetFocusedNode(a);
    tv.SetFocusedNode(b);
    EXPECT_EQ(tv.FocusedNode(), b);
    EXPECT_TRUE(tv.selectionModel()->isSelected(tv.Model()->IndexOf(b)));
    // Deleting the focused node clears the focus and reports (b, null).
    tv.DeleteNode(b);
    EXPECT_EQ(tv.FocusedNode(), nullptr);
    EXPECT_EQ(tv.TopLevelCount(), 1);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0], qMakePair(PVirtualNode(nullptr), a));
    EXPECT_EQ(changes[1], qMakePair(a, b));
    EXPECT_EQ(changes[2], qMakePair(b, PVirtualNode(nullptr)));
    tv.SetFocusedNode(a);
    // Clear also reports the loss of focus, as (a, null).
    tv.Clear();
    EXPECT_EQ(tv.TopLevelCount(), 0);
    EXPECT_EQ(changes.last(), qMakePair(a, PVirtualNode(nullptr)));
}
