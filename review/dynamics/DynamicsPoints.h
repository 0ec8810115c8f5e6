#pragma once
// The points of the dynamics report: the indices of each of the six sessions of
// a training seance against the session number, without widgets.
#include "acquisition/analysis/RRData.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace pulvex {

inline constexpr int kDynamicsSessions = 6;

// One list per series; X is the session number, 1 to 6.
struct TDynamicsPoints {
    QList<QPointF> RR;    // RRNN, ms
    QList<QPointF> Pulse; // 60000 / RRNN, beats per minute
    QList<QPointF> TP;
    QList<QPointF> IN;
    QList<QPointF> LF; // LFnu
    QList<QPointF> HF; // HFnu
    QList<QPointF> AMo;
    QList<QPointF> BP; // MxDMn, ms
};

// The beats of sessionID + prefix + "RR.bfd" with the exclusions of its
// "badrr.dat"; true when there is at least one beat.
bool LoadSessionRR(const QString& sessionID, const QString& prefix, RRList& list);

// Adds the points of one session (X = n) from its analysis. An analysis that
// reported its error adds nothing: its fields are left over, not computed.
// A value of exactly -1 is skipped on its own series.
void AddSessionPoints(TDynamicsPoints& points, int n, const TRRIndices& ind,
                      const std::string& analysisText);

// Reads the six sessions of the seance folder sessionID (ending in the
// separator) and returns their points; rrList and lvkm hold the beats and the
// analysis messages of the last session read.
TDynamicsPoints CollectDynamicsPoints(const QString& sessionID, RRList& rrList,
                                      QStringList& lvkm);

} // namespace pulvex
