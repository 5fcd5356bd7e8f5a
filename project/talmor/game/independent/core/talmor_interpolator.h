#ifndef TALMOR_INTERPOLATOR_H
#define TALMOR_INTERPOLATOR_H

// Smooths a value that arrives as samples stamped with the synced network
// clock: the newest samples are kept in a small ring, and the value glides from
// the older sample to the newest over one sample interval, so it lags the
// network by that interval. A sample more than 5 seconds old is never blended
// from; the value then holds the newest sample. The value is worked out at most
// once per frame. Main thread only.

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_types.h"

// Reports an interpolator read before any sample arrived (rate-limited: a
// value read every frame would repeat it).
void Talmor_Interpolator_ReportNoData();
class Kelto_ReportLimiter;
Kelto_ReportLimiter& Talmor_Interpolator_GetNoDataLimiter();

template <typename T, u32 NUM_SAMPLES> class Talmor_Interpolator
{
    static_assert(NUM_SAMPLES >= 2, "an interpolator blends two samples");

public:
    static constexpr f32 MAX_SAMPLE_AGE = 5.0f;

    // A negative time stamp means now.
    Talmor_Interpolator(const T& xInitial, f32 fTime) { Reset(xInitial, fTime); }
    virtual ~Talmor_Interpolator() {}

    void Reset(const T& xInitial, f32 fTime)
    {
        m_axValues[0] = xInitial;
        m_afTimes[0] = fTime < 0.0f ? Kelto_Timers::GetSyncedTime() : fTime;
        for (u32 u = 1; u < NUM_SAMPLES; ++u)
        {
            m_axValues[u] = xInitial;
            m_afTimes[u] = -1.0f;
        }
        m_xCurrent = xInitial;
        m_uLastFrame = 0;
        m_uNextSlot = 1;
    }

    // Taken only when later than the newest sample; a negative time stamp means now.
    void AddSample(const T& xValue, f32 fTime)
    {
        if (fTime < 0.0f)
            fTime = Kelto_Timers::GetSyncedTime();
        if (!(fTime > m_afTimes[Newest()]))
            return;
        m_axValues[m_uNextSlot] = xValue;
        m_afTimes[m_uNextSlot] = fTime;
        m_uNextSlot = (m_uNextSlot + 1) % NUM_SAMPLES;
    }

    const T& GetValue()
    {
        const u32 uFrame = Kelto_Timers::GetFrameNumber();
        if (uFrame == m_uLastFrame)
            return m_xCurrent;
        m_uLastFrame = uFrame;

        const u32 uNewest = Newest();
        if (!(m_afTimes[uNewest] > 0.0f))
        {
            Talmor_Interpolator_ReportNoData();
            return m_xCurrent;
        }
        const f32 fNow = Kelto_Timers::GetSyncedTime();
        for (u32 u = m_uNextSlot; u != uNewest; u = (u + 1) % NUM_SAMPLES)
        {
            if (m_afTimes[u] > 0.0f && m_afTimes[u] > fNow - MAX_SAMPLE_AGE)
            {
                m_xCurrent = Interpolate(m_axValues[u], m_axValues[uNewest], m_afTimes[u], m_afTimes[uNewest], fNow);
                return m_xCurrent;
            }
        }
        m_xCurrent = m_axValues[uNewest];
        return m_xCurrent;
    }

    // The older value at the newer sample's time, the newer one an interval later.
    virtual T Interpolate(const T& xOlder, const T& xNewer, f32 fOlderTime, f32 fNewerTime, f32 fNow)
    {
        f32 fT = (fNow - fNewerTime) / (fNewerTime - fOlderTime);
        fT = fT < 0.0f ? 0.0f : (fT > 1.0f ? 1.0f : fT);
        return xOlder * (1.0f - fT) + xNewer * fT;
    }

    const T& GetSampleValue(u32 uIndex) const { return m_axValues[uIndex]; }
    f32 GetSampleTime(u32 uIndex) const { return m_afTimes[uIndex]; }
    u32 GetNextSlot() const { return m_uNextSlot; }

private:
    u32 Newest() const { return m_uNextSlot == 0 ? NUM_SAMPLES - 1 : m_uNextSlot - 1; }

    T m_axValues[NUM_SAMPLES];
    f32 m_afTimes[NUM_SAMPLES];
    T m_xCurrent;
    u32 m_uLastFrame;
    u32 m_uNextSlot;
};

#endif
