#pragma once
// The re-detection of the shown ECG session's R peaks (the view's btnRecalcRR):
// a confirmation, the detector settings dialog, a detector run over the mapped
// signal, the session's beat files replaced, and the session loaded again.
#include "review/RRRedetection.h"

namespace pulvex {

class TfmSignalsview;

// writeRecord replaces the record writer of the new RR file in tests.
void btnRecalcRRClick(TfmSignalsview& view,
                      const TRRRecordWriter& writeRecord = AppendRRDataRecord);

} // namespace pulvex
