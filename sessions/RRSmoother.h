#pragma once
// Smooths the held RR value once per sample: Butterworth low-pass of order 1,
// cut-off 1 Hz at 512 samples per second. The state is never reset by a session.
namespace pulvex {

class RRSmoother {
public:
    RRSmoother();
    float Filter(float x);

private:
    double m_b = 0;  // both input coefficients
    double m_a = 0;  // output coefficient
    double m_x1 = 0;
    double m_y1 = 0;
};

} // namespace pulvex
