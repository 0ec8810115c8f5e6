#include "acquisition/devices/DeviceFilters.h"

namespace pulvex {

namespace {
void Setup(TdspIIRFilter& f, float rate, int order, TdspIIRFilterResponse response, float f1,
           float f2)
{
    f.SetSampleRate(rate);
    f.SetKind(TdspIIRFilterKind::fkButterworth);
    f.SetOrder(order);
    f.SetResponse(response);
    f.SetFrequency1(f1);
    f.SetFrequency2(f2);
}
} // namespace

void SetupDeviceFilters(TdspIIRFilter& F1, TdspIIRFilter& F2, TdspIIRFilter& F3, TdspIIRFilter& F4,
                        float rate)
{
    Setup(F1, rate, 2, TdspIIRFilterResponse::ftBandstop, 40, 60);
    Setup(F4, rate, 2, TdspIIRFilterResponse::ftBandstop, 50, 70);
    Setup(F2, rate, 1, TdspIIRFilterResponse::ftHighpass, 0.2f, 0.2f);
    Setup(F3, rate, 4, TdspIIRFilterResponse::ftLowpass, 36, 36);
}

} // namespace pulvex
