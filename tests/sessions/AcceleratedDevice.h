#pragma once
// A device running `speed` times faster than the wall clock (never delivering a
// sample at speed 0): beats whose intervals swing with a breathing rhythm, a wave
// drawn over each beat, and the beat reported at the first sample its mark allows.
#include "acquisition/devices/DeviceBase.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdint>
#include <functional>

class AcceleratedDevice : public pulvex::TDeviceBase {
public:
    // The signal at device time ts, x seconds into a beat of rr seconds.
    using Wave = std::function<double(double ts, double x, double rr)>;
    // Whether the beat's mark is reached x seconds into a beat of rr seconds.
    using Mark = std::function<bool(double x, double rr)>;

    // Intervals of rr + swing * sin(2 pi t / period) seconds.
    AcceleratedDevice(double speed, double rr, double swing, double period, Wave wave, Mark mark)
        : m_speed(speed), m_baseRR(rr), m_swing(swing), m_period(period), m_wave(std::move(wave)),
          m_mark(std::move(mark)), m_rr(rr), m_lastRR(rr)
    {
    }
    bool Open() override
    {
        m_clock.start();
        return true;
    }
    bool Close() override { return true; }
    void Reset() override {}
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override
    {
        const double ts = double(m_next) / 512;
        if (ts > m_clock.elapsed() / 1000.0 * m_speed)
            return false;
        ++m_next;
        if (ts >= m_beatStart + m_rr) {
            m_beatStart += m_rr;
            m_lastRR = m_rr;
            m_rr = m_baseRR + m_swing * std::sin(2 * M_PI * m_beatStart / m_period);
            m_beatDue = true;
        }
        const double x = ts - m_beatStart;
        Time = float(ts);
        ECGValue = float(m_wave(ts, x, m_rr));
        PulseValue = -1;
        if (m_beatDue && m_mark(x, m_rr)) {
            m_beatDue = false;
            PulseValue = float(m_lastRR);
            PulseTime = Time;
            PulseECGValue = ECGValue;
        }
        return true;
    }

private:
    double m_speed;
    double m_baseRR;
    double m_swing;
    double m_period;
    Wave m_wave;
    Mark m_mark;
    QElapsedTimer m_clock;
    int64_t m_next = 0;
    double m_beatStart = 0;
    double m_rr;
    double m_lastRR;
    bool m_beatDue = false;
};
