#include "acquisition/dsp/dspComplex.h"

#include <algorithm>
#include <cmath>

namespace pulvex {

TdspComplex CMake(long double re, long double im)
{
    return {re, im};
}
TdspComplex CNeg(TdspComplex a)
{
    return {-a.re, -a.im};
}
TdspComplex CConj(TdspComplex a)
{
    return {a.re, -a.im};
}
TdspComplex CAdd(TdspComplex a, TdspComplex b)
{
    return {a.re + b.re, a.im + b.im};
}
TdspComplex CSub(TdspComplex a, TdspComplex b)
{
    return {a.re - b.re, a.im - b.im};
}

TdspComplex CMul(TdspComplex a, TdspComplex b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

TdspComplex CDiv(TdspComplex a, TdspComplex b)
{
    const long double d = b.re * b.re + b.im * b.im;
    const TdspComplex n = CMul(a, CConj(b));
    return {n.re / d, n.im / d};
}

TdspComplex CScale(long double k, TdspComplex a)
{
    return {k * a.re, k * a.im};
}
TdspComplex CSqr(TdspComplex a)
{
    return CMul(a, a);
}

TdspComplex CSqrt(TdspComplex a)
{
    const long double r = CAbs(a);
    TdspComplex z{std::sqrt(std::max(0.0L, (r + a.re) / 2)),
                  std::sqrt(std::max(0.0L, (r - a.re) / 2))};
    if (a.im < 0)
        z.im = -z.im;
    return z;
}

TdspComplex CExpJ(long double theta)
{
    return {std::cos(theta), std::sin(theta)};
}
long double CAbs(TdspComplex a)
{
    return std::hypot(a.re, a.im);
}
long double CArg(TdspComplex a)
{
    return std::atan2(a.im, a.re);
}

TdspComplex CEval(const TdspComplex* c, int n, TdspComplex z)
{
    TdspComplex sum = c[n];
    for (int i = n - 1; i >= 0; --i)
        sum = CAdd(CMul(sum, z), c[i]);
    return sum;
}

TdspComplex CRatio(const TdspComplex* num, int numDegree, const TdspComplex* den, int denDegree,
                   TdspComplex z)
{
    return CDiv(CEval(num, numDegree, z), CEval(den, denDegree, z));
}

} // namespace pulvex
