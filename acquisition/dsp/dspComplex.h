#pragma once
// Complex numbers as pairs of extended reals, with the few operations the filter design needs.

namespace pulvex {

struct TdspComplex {
    long double re = 0;
    long double im = 0;
};

TdspComplex CMake(long double re, long double im);
TdspComplex CNeg(TdspComplex a);
TdspComplex CConj(TdspComplex a);
TdspComplex CAdd(TdspComplex a, TdspComplex b);
TdspComplex CSub(TdspComplex a, TdspComplex b);
TdspComplex CMul(TdspComplex a, TdspComplex b);
TdspComplex CDiv(TdspComplex a, TdspComplex b);
TdspComplex CScale(long double k, TdspComplex a);
TdspComplex CSqr(TdspComplex a);
TdspComplex CSqrt(TdspComplex a);
TdspComplex CExpJ(long double theta);
long double CAbs(TdspComplex a);
long double CArg(TdspComplex a);
// Polynomial c[0] + c[1] z + ... + c[n] z^n at z.
TdspComplex CEval(const TdspComplex* c, int n, TdspComplex z);
TdspComplex CRatio(const TdspComplex* num, int numDegree, const TdspComplex* den, int denDegree,
                   TdspComplex z);

} // namespace pulvex
