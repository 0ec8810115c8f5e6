/*
 * Reads the beats of each of the six sessions of a seance folder and analyses them with
 * CalcRRIndices. The indices of each analysis without a message become points at X = session
 * number. A session without beats, or with an analysis message, adds no points.
 */
#include "review/dynamics/DynamicsPoints.h"

#include "acquisition/analysis/RRIndices.h"
#include "review/RRFiles.h"
#include "shell/options/SeanceRules.h"

#include <memory>

namespace pulvex {

bool LoadSessionRR(const QString& sessionID, const QString& prefix, RRList& list)
{
    LoadRRFile(sessionID + prefix, QStringLiteral("RR.bfd"), list);
    // Success is judged by the list, not by LoadRRFile's result.
    return !list.empty();
}

void AddSessionPoints(TDynamicsPoints& points, int n, const TRRIndices& ind,
                      const std::string& analysisText)
{
    if (!analysisText.empty())
        return;
    const auto add = [n](QList<QPointF>& series, double value) {
        if (value != -1)
            series.append(QPointF(n, value));
    };
    add(points.RR, ind.RRNN);
    // RRNN 800 ms gives 60000 / 800 = 75 beats per minute; 0 or -1 gives no pulse point.
    if (ind.RRNN > 0)
        add(points.Pulse, 60000.0 / double(ind.RRNN));
    add(points.TP, ind.TP);
    add(points.IN, ind.IN);
    add(points.LF, ind.LFnu);
    add(points.HF, ind.HFnu);
    add(points.AMo, ind.AMo);
    add(points.BP, ind.MxDMn);
}

TDynamicsPoints CollectDynamicsPoints(const QString& sessionID, RRList& rrList,
                                      QStringList& lvkm)
{
    TDynamicsPoints points;
    // The record is large (the spectrum); one per call, cleared for each session.
    auto ind = std::make_unique<TRRIndices>();
    for (int n = 1; n <= kDynamicsSessions; ++n) {
        // Cleared for each session, so after the loop the lists hold what the sixth session's
        // attempt left.
        rrList.clear();
        lvkm.clear();
        if (!LoadSessionRR(sessionID, SessionPrefix(n - 1), rrList))
            continue;
        *ind = TRRIndices();
        std::string text;
        CalcRRIndices(rrList, *ind, text);
        if (!text.empty())
            lvkm.append(QString::fromStdString(text));
        AddSessionPoints(points, n, *ind, text);
    }
    return points;
}

} // namespace pulvex
