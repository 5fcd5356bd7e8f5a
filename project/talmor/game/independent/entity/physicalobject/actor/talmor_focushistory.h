#ifndef TALMOR_FOCUSHISTORY_H
#define TALMOR_FOCUSHISTORY_H

// A small ring of focus distances (metres) that the local player's scope logic
// samples while it looks through a scope or binoculars; the actor smooths the
// ring's extremes every frame. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FocusHistory
{
public:
    static constexpr u32 uSCOPE_CAMERA_BLUEPRINT = 0xA4A1F279;
    static constexpr u32 uBINOCULARS_CAMERA_BLUEPRINT = 0xA440C355;
    static constexpr u32 uPARAM_SMOOTHING_TIME = 0x0FF2B6D2;
    static constexpr u32 uPARAM_TOLERANCE = 0xC34F627D;
    static constexpr u32 uPARAM_LENGTH = 0xFB06AAA2;
    static constexpr u32 uPARAM_SAMPLE_RATE = 0x30180F46;

    Talmor_FocusHistory() = default;
    ~Talmor_FocusHistory();
    Talmor_FocusHistory(const Talmor_FocusHistory&) = delete;
    Talmor_FocusHistory& operator=(const Talmor_FocusHistory&) = delete;

    Talmor_FocusHistory& Initialise(u32 uNumSamples, f32 fFill, f32 fSampleRate);
    f32 GetMinimum() const;
    f32 GetMaximum() const;
    bool IsSampleDue() const;
    void AddSample(f32 fDistance);
    bool IsRayCastTurn() const { return m_bSampleRayCast; }
    void ToggleSource() { m_bSampleRayCast = !m_bSampleRayCast; }

    u32 GetNumSamples() const { return m_uNumSamples; }
    u32 GetWriteIndex() const { return m_uWriteIndex; }
    f32 GetSample(u32 uIndex) const { return uIndex < m_uNumSamples ? m_pSamples[uIndex] : 0.0f; }
    f32 GetSampleInterval() const { return m_fSampleInterval; }
    f32 GetLastSampleTime() const { return m_fLastSampleTime; }

    // The first-order lag of one frame: fValue moves towards fTarget by dt / b of the way, at most all of it.
    static f32 Smooth(f32 fValue, f32 fTarget, f32 fFrameTime, f32 fSmoothingTime);

private:
    f32* m_pSamples = nullptr;
    u32 m_uWriteIndex = 0;
    u32 m_uNumSamples = 0;
    f32 m_fSampleInterval = 0.1f;
    f32 m_fLastSampleTime = 0.0f;
    bool m_bSampleRayCast = true;
};

#endif
