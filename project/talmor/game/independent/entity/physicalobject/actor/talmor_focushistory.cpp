/*
 * Keeps a short ring of recent focus distances and eases the actor's low and high focus limits
 * towards the smallest and largest of them. Initialise sizes and fills the ring, and AddSample
 * writes into it and stamps the time that IsSampleDue measures from. UpdateFocus reads the
 * extremes through m_pxFocusHistory, which must exist by then, and moves the limits by one
 * smoothed step per call.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_focushistory.h"

#include <cmath>
#include <new>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"

namespace
{
const f32 MINIMUM_SAMPLE_RATE = 0.33f;
const f32 DEFAULT_TOLERANCE = 0.5f;
const f32 DEFAULT_SMOOTHING_TIME = 0.2f;

Kelto_Blueprint* FindCameraBlueprint(u32 uHash)
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_ClientEntity_Actor::uBLUEPRINT_TYPE_PLAYER, uHash);
}
} // namespace

Talmor_FocusHistory::~Talmor_FocusHistory() { delete[] m_pSamples; }

// Can be called again: the old ring is freed and the counters are reset before the new one is
// allocated, so a failed allocation leaves a consistent empty ring. The time of the last sample is
// kept.
Talmor_FocusHistory& Talmor_FocusHistory::Initialise(u32 uNumSamples, f32 fFill, f32 fSampleRate)
{
    delete[] m_pSamples;
    m_pSamples = nullptr;
    m_uNumSamples = 0;
    m_uWriteIndex = 0;
    if (uNumSamples == 0)
    {
        static Kelto_ReportLimiter s_xZero;
        KELTO_LIMITED_ASSERTF(s_xZero, "Focus history set to 0, should be at least 1 (setting to 1 now)");
        uNumSamples = 1;
    }
    // A blueprint can ask for any length: a ring that cannot be allocated stays empty.
    m_pSamples = new (std::nothrow) f32[uNumSamples];
    if (m_pSamples)
    {
        m_uNumSamples = uNumSamples;
        for (u32 u = 0; u < m_uNumSamples; ++u)
            m_pSamples[u] = fFill;
    }
    // The negated comparison also catches NaN. The floor keeps the division below away from zero
    // and limits the interval to about 3.03 seconds.
    if (!(fSampleRate >= MINIMUM_SAMPLE_RATE))
    {
        static Kelto_ReportLimiter s_xRate;
        KELTO_LIMITED_ASSERTF(s_xRate,
                              "Focus history sample rate in Player.ScopeCamera blueprint is set to %f which is very low. "
                              "Setting to once every 3 seconds (sample rate of 0.33).",
                              static_cast<f64>(fSampleRate));
        fSampleRate = MINIMUM_SAMPLE_RATE;
    }
    m_fSampleInterval = 1.0f / fSampleRate;
    return *this;
}

// An empty ring gives 1e30 here and -1 from GetMaximum, the starting values of the two searches.
f32 Talmor_FocusHistory::GetMinimum() const
{
    f32 fMinimum = 1e30f;
    for (u32 u = 0; u < m_uNumSamples; ++u)
        if (m_pSamples[u] < fMinimum)
            fMinimum = m_pSamples[u];
    return fMinimum;
}

f32 Talmor_FocusHistory::GetMaximum() const
{
    f32 fMaximum = -1.0f;
    for (u32 u = 0; u < m_uNumSamples; ++u)
        if (m_pSamples[u] > fMaximum)
            fMaximum = m_pSamples[u];
    return fMaximum;
}

bool Talmor_FocusHistory::IsSampleDue() const
{
    return !(m_fSampleInterval > Kelto_Timers::GetSyncedTime() - m_fLastSampleTime);
}

// Drops a distance that is close to one already held, the fill values included. With 10 in the
// ring and a tolerance of 0.5, 10.3 is dropped and 10.5 is stored. A dropped sample does not move
// the time, so IsSampleDue stays true.
void Talmor_FocusHistory::AddSample(f32 fDistance)
{
    if (m_uNumSamples == 0)
        return;
    const Kelto_Blueprint* pxScope = FindCameraBlueprint(uSCOPE_CAMERA_BLUEPRINT);
    const f32 fTolerance = pxScope ? pxScope->GetBlueprintValueFloat(uPARAM_TOLERANCE, DEFAULT_TOLERANCE)
                                   : DEFAULT_TOLERANCE;
    for (u32 u = 0; u < m_uNumSamples; ++u)
        if (std::fabs(m_pSamples[u] - fDistance) < fTolerance)
            return;
    // The write index points at the oldest entry, which is the one replaced, and wraps to 0 at the
    // end.
    m_pSamples[m_uWriteIndex] = fDistance;
    if (++m_uWriteIndex >= m_uNumSamples)
        m_uWriteIndex = 0;
    m_fLastSampleTime = Kelto_Timers::GetSyncedTime();
}

// Moves the value by the fraction frame time over smoothing time. From 10 towards 20 with 0.05 and
// 0.2 the factor is 0.25, giving 12.5. A smoothing time of zero or less jumps straight to the
// target.
f32 Talmor_FocusHistory::Smooth(f32 fValue, f32 fTarget, f32 fFrameTime, f32 fSmoothingTime)
{
    // Unclamped, a frame longer than twice the smoothing time would overshoot further every frame.
    f32 fFactor = fSmoothingTime > 0.0f ? fFrameTime / fSmoothingTime : 1.0f;
    if (!(fFactor > 0.0f))
        fFactor = 0.0f;
    else if (fFactor > 1.0f)
        fFactor = 1.0f;
    return fValue + fFactor * (fTarget - fValue);
}

void Talmor_ClientEntity_Actor::UpdateFocus()
{
    const u32 uCamera = IsUsingBinoculars() ? Talmor_FocusHistory::uBINOCULARS_CAMERA_BLUEPRINT
                                            : Talmor_FocusHistory::uSCOPE_CAMERA_BLUEPRINT;
    const Kelto_Blueprint* pxCamera = FindCameraBlueprint(uCamera);
    const f32 fSmoothing = pxCamera ? pxCamera->GetBlueprintValueFloat(Talmor_FocusHistory::uPARAM_SMOOTHING_TIME,
                                                                       DEFAULT_SMOOTHING_TIME)
                                    : DEFAULT_SMOOTHING_TIME;
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    const f32 fMinimum = m_pxFocusHistory->GetMinimum();
    const f32 fMaximum = m_pxFocusHistory->GetMaximum();
    m_fFocusLow = Talmor_FocusHistory::Smooth(m_fFocusLow, fMinimum, fFrameTime, fSmoothing);
    m_fFocusHigh = Talmor_FocusHistory::Smooth(m_fFocusHigh, fMaximum, fFrameTime, fSmoothing);

    // Outside aiming mode 3 and without binoculars the local player's limits are held at zero,
    // overriding the step above, so the easing starts from zero when either begins.
    if (IsLocalPlayersActor() && m_pxFrameServices && m_pxFrameServices->HasInputHandler() &&
        m_pxFrameServices->GetAimingMode() != 3 && !IsUsingBinoculars())
    {
        m_fFocusLow = 0.0f;
        m_fFocusHigh = 0.0f;
    }
}
