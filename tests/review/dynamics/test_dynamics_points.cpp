// The points of the dynamics report: one per analysed session, equal to that
// session's analysis, none for sessions that are missing or too short.
#include "DynamicsFixture.h"

#include "acquisition/analysis/RRIndices.h"
#include "review/RRFiles.h"
#include "review/dynamics/DynamicsPoints.h"

#include <memory>

using namespace pulvex;

namespace {

// Extracts the x coordinates, which are the session numbers of the points.
QList<double> Xs(const QList<QPointF>& points)
{
    QList<double> xs;
    for (const QPointF& p : points)
        xs.append(p.x());
    return xs;
}

} // namespace

TEST_F(DynamicsTest, EachAnalysedSessionGivesItsOwnIndices)
{
    RRList list;
    QStringList lvkm;
    // list and lvkm are filled as outputs. Session 2 has too few beats to analyse, and session 4
    // has no file, so neither gives a point.
    const TDynamicsPoints p = CollectDynamicsPoints(seanceID, list, lvkm);
    const QList<double> sessions{1, 3, 5, 6};
    for (const QList<QPointF>* s : {&p.RR, &p.Pulse, &p.TP, &p.IN, &p.LF, &p.HF, &p.AMo, &p.BP})
        EXPECT_EQ(Xs(*s), sessions);
    // The empty prefix is session 1. Each index k lines up with the k-th point of every series.
    const char* prefixes[] = {"", "3_", "5_", "6_"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(prefixes[k]);
        RRList beats;
        LoadRRFile(seanceID + prefixes[k], "RR.bfd", beats);
        auto ind = std::make_unique<TRRIndices>();
        std::string text;
        CalcRRIndices(beats, *ind, text);
        // Each fixture session must analyse cleanly, or comparing its indices would mean nothing.
        ASSERT_TRUE(text.empty());
        EXPECT_FLOAT_EQ(p.RR[k].y(), ind->RRNN);
        // Pulse is beats per minute from the mean interval in milliseconds: 60000 / RRNN.
        EXPECT_DOUBLE_EQ(p.Pulse[k].y(), 60000.0 / double(ind->RRNN));
        EXPECT_FLOAT_EQ(p.TP[k].y(), ind->TP);
        EXPECT_FLOAT_EQ(p.IN[k].y(), ind->IN);
        EXPECT_FLOAT_EQ(p.LF[k].y(), ind->LFnu);
        EXPECT_FLOAT_EQ(p.HF[k].y(), ind->HFnu);
        EXPECT_FLOAT_EQ(p.AMo[k].y(), ind->AMo);
        EXPECT_FLOAT_EQ(p.BP[k].y(), ind->MxDMn);
    }
    // The sessions really differ, so a point cannot have come from another one.
    EXPECT_LT(p.RR[3].y(), p.RR[0].y());
    EXPECT_LT(p.RR[0].y(), p.RR[1].y());
    EXPECT_LT(p.RR[1].y(), p.RR[2].y());
    // The last session read was 6, analysed without complaint.
    EXPECT_FALSE(list.empty());
    EXPECT_TRUE(lvkm.isEmpty());
}

TEST_F(DynamicsTest, OnlyTheFirstSessionGivesOnePointPerSeries)
{
    // With every other session's RR file removed, only session 1 remains, at x = 1.
    for (const char* p : {"2_", "3_", "5_", "6_"})
        ASSERT_TRUE(QFile::remove(seanceID + p + "RR.bfd"));
    RRList list;
    QStringList lvkm;
    const TDynamicsPoints p = CollectDynamicsPoints(seanceID, list, lvkm);
    for (const QList<QPointF>* s : {&p.RR, &p.Pulse, &p.TP, &p.IN, &p.LF, &p.HF, &p.AMo, &p.BP})
        EXPECT_EQ(Xs(*s), QList<double>{1});
}

TEST(DynamicsPoints, SessionAnalysisErrorAddsNoPointAndMinusOneLeavesAGap)
{
    TRRIndices ind;
    ind.RRNN = 800;
    ind.TP = -1;
    ind.IN = 120;
    ind.LFnu = -1;
    ind.HFnu = 40;
    ind.AMo = 30;
    ind.MxDMn = -1;
    TDynamicsPoints p;
    // A non-empty error text drops the whole session from every series.
    AddSessionPoints(p, 2, ind, cRRSmallSampleError);
    for (const QList<QPointF>* s : {&p.RR, &p.Pulse, &p.TP, &p.IN, &p.LF, &p.HF, &p.AMo, &p.BP})
        EXPECT_TRUE(s->isEmpty());
    // Without an error, a value of -1 leaves a gap in its own series only. Here that affects TP,
    // LF and BP. Pulse is 60000 / 800 = 75.
    AddSessionPoints(p, 2, ind, "");
    EXPECT_EQ(p.RR, QList<QPointF>{QPointF(2, 800)});
    EXPECT_EQ(p.Pulse, QList<QPointF>{QPointF(2, 75)});
    EXPECT_TRUE(p.TP.isEmpty());
    EXPECT_TRUE(p.LF.isEmpty());
    EXPECT_TRUE(p.BP.isEmpty());
    EXPECT_EQ(p.IN.size(), 1);
    EXPECT_EQ(p.HF.size(), 1);
    EXPECT_EQ(p.AMo.size(), 1);
    // No pulse from a mean interval that is no interval, and no RR point of -1.
    for (float rrnn : {0.0f, -1.0f}) {
        TDynamicsPoints q;
        ind.RRNN = rrnn;
        AddSessionPoints(q, 3, ind, "");
        EXPECT_TRUE(q.Pulse.isEmpty());
        EXPECT_EQ(q.RR.size(), rrnn == 0 ? 1 : 0);
    }
}

TEST_F(DynamicsTest, BadBeatListIsComparedAsText)
{
    struct Case {
        QByteArray lines;
        int badIndex; // -1: none
    } cases[] = {{"007\r\n", -1}, {"7\r\n", 6}, {"7", 6}, {" 7\r\n", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        QFile f(seanceID + "3_badrr.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.lines);
        f.close();
        RRList list;
        ASSERT_TRUE(LoadSessionRR(seanceID, "3_", list));
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].IsBad, int(i) == c.badIndex) << i;
    }
    // The first session's list is its own, not the third's.
    RRList first;
    ASSERT_TRUE(LoadSessionRR(seanceID, "", first));
    EXPECT_FALSE(first[6].IsBad);
}

TEST_F(DynamicsTest, MissingRRFileIsNoSession)
{
    // The list starts non-empty, to show that a missing file also empties it.
    RRList list{TRRData{}};
    EXPECT_FALSE(LoadSessionRR(seanceID, "4_", list));
    EXPECT_TRUE(list.empty());
}
