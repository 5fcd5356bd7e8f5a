/*
 * Each frame UpdateLook turns the look controls into a new view direction, and UpdateAimingType
 * turns the aim controls into an aiming type, a camera mode and a zoom. Look input is scaled,
 * slowed near a target and added to the view's pitch and yaw, which UpdateScopeSway also shifts
 * while the scope is up. The result may be pulled toward a lock target before it is stored on the
 * actor. The two paths meet in m_uAimingType, which SetAimingType changes and which the look, sway
 * and zoom code read. Recoil arrives through AddRecoil and waits in m_fPendingRecoil until the
 * next sway update.
 */
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"

#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const f32 fAIM_PI = 3.14159265f;
const f32 fLOOK_MULTIPLIER = 1.5f;
// Works out at 75 degrees, and the limit below at 85. Both stop short of 90, where the view is
// vertical and its x and z parts no longer give a yaw.
const f32 fPITCH_UP_LIMIT = fAIM_PI * 0.5f - 15.0f * fAIM_PI / 180.0f;
const f32 fPITCH_DOWN_LIMIT = fAIM_PI * 0.5f - 5.0f * fAIM_PI / 180.0f;
// In seconds, compared with m_fTimeInAimingType.
const f32 fAIMING_CHANGE_TIME = 0.5f;
// The 16:9 ratio, at which the horizontal turn speed in UpdateLook is left unscaled.
const f32 fREFERENCE_ASPECT = 1.7777778f;

const u32 uACTION_SCOPE_UP = 0xE2F3A466;
const u32 uACTION_SCOPE_DOWN = 0xF49473AD;
const u32 uACTION_BINOCULARS_UP = 0x29A5E10A;
const u32 uACTION_BINOCULARS_DOWN = 0x57AA1751;
const u32 uSOUND_AIM_DOWN = 0xD4F61CCF;
const u32 uSOUND_AIM_UP = 0xD4F61B1D;

// These are compared with GetWeaponItemType, which gives 0 when there is no such item, so a
// missing weapon matches neither type.
const u32 uITEMTYPE_SCOPED = 1;
const u32 uITEMTYPE_BINOCULARS = 11;
const u32 uBINOCULARS_SLOT = 3;

f32 ClampAim(f32 f, f32 fLow, f32 fHigh) { return f < fLow ? fLow : (f > fHigh ? fHigh : f); }

// Brings an angle into -pi to pi by whole turns, so 3.5 becomes about -2.78. Either end of the
// range is left as it is.
f32 WrapAngle(f32 fAngle)
{
    while (fAngle > fAIM_PI)
        fAngle -= 2.0f * fAIM_PI;
    while (fAngle < -fAIM_PI)
        fAngle += 2.0f * fAIM_PI;
    return fAngle;
}

// A zero vector comes back unchanged instead of being divided by its zero length, so the result is
// not certain to have length one.
Kelto_Vector_3 NormaliseAim(const Kelto_Vector_3& x)
{
    const f32 fLength = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    return fLength > 0.0f ? Kelto_Vector_3(x.x / fLength, x.y / fLength, x.z / fLength) : x;
}

f32 DotAim(const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Parallel inputs give a zero vector; the lock code in UpdateLook tests for that before it uses
// the result as a side direction.
Kelto_Vector_3 CrossAim(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return Kelto_Vector_3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

// Gives 1 at the near range or closer, 0 at the full range or beyond, and a straight line between.
// With a range of 30 and a near range of 10, a distance of 20 gives (30 - 20) / (30 - 10) = 0.5.
f32 Talmor_Actor_InputHandler::GetAimAssistCloseness(f32 fRange, f32 fNearRange, f32 fDistance)
{
    // Tuning with no span between the ranges would divide by zero and turn the look input into NaN.
    if (!(fRange > fNearRange))
        return fDistance <= fNearRange ? 1.0f : 0.0f;
    return ClampAim((fRange - fDistance) / (fRange - fNearRange), 0.0f, 1.0f);
}

// Moves between three stops: 0, the middle and 1. With a middle of 0.5, stepping in from 0 gives
// 0.5 and then 1, and stepping out goes back the same way. A zoom between stops goes to the next
// one in the asked direction, so 0.3 steps in to 0.5. A weapon with one level or none stays at 1
// whichever way it is stepped.
f32 Talmor_Actor_InputHandler::StepZoom(f32 fZoom, f32 fMiddle, u32 uLevels, bool bIn)
{
    if (uLevels <= 1)
        return 1.0f;
    if (bIn)
        return fZoom < fMiddle ? fMiddle : 1.0f;
    return fZoom > fMiddle ? fMiddle : 0.0f;
}

// Runs on each look update outside the scope, so every scope view starts from rest, with full sway
// and no turn, recoil or suppression carried over.
void Talmor_Actor_InputHandler::ResetScopeSway()
{
    m_fAccumulatedTurn = 0.0f;
    m_xSwayOffset = Kelto_Vector_2(0.0f, 0.0f);
    m_fSwayPhaseYaw = 0.0f;
    m_fSwayPhasePitch = 0.0f;
    m_xRecoilOffset = Kelto_Vector_2(0.0f, 0.0f);
    m_xRecoilVelocity = Kelto_Vector_2(0.0f, 0.0f);
    m_fPendingRecoil = 0.0f;
    // Zero keeps the first scoped frame from looking like a hit: UpdateScopeSway kicks when health
    // is below this value, and it stores the real health straight after that test.
    m_fLastHealth = 0.0f;
    m_fSwayWeight = 1.0f;
    m_fSwaySuppressionTimer = 0.0f;
}

// Shots fired before the next sway update add up here and are applied as one impulse. Outside the
// scope the recoil is dropped, since ResetScopeSway would clear it anyway.
void Talmor_Actor_InputHandler::AddRecoil(f32 fAmount)
{
    if (m_uAimingType == AIM_SCOPE)
        m_fPendingRecoil += fAmount * GetConsoleValues().fScopeRecoilVelScale;
}

// Works in a fixed order: pick the controls for the camera mode, scale them, apply aim assist and
// momentum, split the view into pitch and yaw, add sway and input, rebuild the direction, then
// apply the lock and the turn limits. The limits come last so that neither input nor lock can get
// past them.
void Talmor_Actor_InputHandler::UpdateLook(Talmor_Actor_InputHandler_Actor& rxActor)
{
    if (Pressed(CAMERA_SWAP_SIDE) && rxActor.HasCamera() && m_uAimingType == AIM_SIGHTS)
        rxActor.ToggleCameraSide();

    f32 fPitchInput = 0.0f;
    f32 fYawInput = 0.0f;
    const u32 uCameraMode = rxActor.HasCamera() ? rxActor.GetCameraMode() : 0;
    if (uCameraMode == 1)
    {
        // Another requester's aim leaves the scope without look input.
        const s32 iAimMode = rxActor.GetActiveAimMode();
        if (m_pxCurrentControlMap && (iAimMode == 0 || iAimMode == 4))
        {
            // The breath state is asked for first because IsBreathHeld is meant for an actor that
            // has one. Holding the breath switches to a separate pair of look controls, and both
            // pairs are scaled by the zoom factor.
            const bool bHeld = rxActor.HasBreathState() && rxActor.IsBreathHeld();
            fPitchInput = GetControlValue(bHeld ? LOOK_UD_EMPTYLUNG : LOOK_UD_SCOPED) * GetZoomFactor();
            fYawInput = GetControlValue(bHeld ? LOOK_RL_EMPTYLUNG : LOOK_RL_SCOPED) * GetZoomFactor();
        }
    }
    else if (uCameraMode == 2)
    {
        fPitchInput = GetControlValue(LOOK_UD_ADS);
        fYawInput = GetControlValue(LOOK_RL_ADS);
    }
    else if (rxActor.IsOnTurret())
    {
        fPitchInput = GetControlValue(LOOK_UD_TURRET);
        fYawInput = GetControlValue(LOOK_RL_TURRET);
    }
    else
    {
        fPitchInput = GetControlValue(LOOK_UD);
        fYawInput = GetControlValue(LOOK_RL);
    }

    if (m_pxServices->IsLookInverted())
        fPitchInput = -fPitchInput;
    fPitchInput *= m_pxServices->GetLookSensitivityY() * fLOOK_MULTIPLIER;
    fYawInput *= m_pxServices->GetLookSensitivityX() * fLOOK_MULTIPLIER;

    const Tuning& t = GetTuning();
    const f32 fMagnitude = std::sqrt(fPitchInput * fPitchInput + fYawInput * fYawInput);
    // Counts steady turning: each frame above the threshold adds its magnitude, and one frame at
    // or below it starts the count again. UpdateScopeSway compares the sum with
    // fSwaySuppressionTurn. The magnitude is taken before the frame time is multiplied in, so the
    // threshold applies to a turn rate.
    if (fMagnitude > t.fTurnThreshold)
        m_fAccumulatedTurn += fMagnitude;
    else
        m_fAccumulatedTurn = 0.0f;

    const f32 fDt = m_pxServices->GetGameFrameTime();
    fPitchInput *= fDt;
    fYawInput *= fDt;

    // Assist only slows input that is already there, so it never moves the view by itself, and
    // with no input the target search is skipped.
    if (m_uAimingType != AIM_SCOPE && m_uAimingType != AIM_BINOCULARS && (fPitchInput != 0.0f || fYawInput != 0.0f))
    {
        // The best target near the view from the camera, found only when the camera sees its aim point.
        f32 fDistance = 0.0f;
        f32 fOffCentre = 1.0f;
        if (rxActor.FindAimAssistTarget(t.fAimAssistRange, fDistance, fOffCentre))
        {
            const f32 fWeight = (1.0f - fOffCentre) *
                                GetAimAssistCloseness(t.fAimAssistRange, t.fAimAssistNearRange, fDistance);
            // Blends from the far factor to the near factor by weight. With factors of 1.0 and
            // 0.6, a target 0.25 off centre at closeness 0.5 has weight 0.75 * 0.5 = 0.375, so the
            // input is multiplied by 1.0 - 0.4 * 0.375 = 0.85.
            const f32 fFactor = t.fAimAssistFarFactor + (t.fAimAssistNearFactor - t.fAimAssistFarFactor) * fWeight;
            fPitchInput *= fFactor;
            fYawInput *= fFactor;
        }
    }

    if (rxActor.GetMoveSpeed() == 3)
        fYawInput *= m_fSprintTurnScale;

    const ConsoleValues& c = GetConsoleValues();
    // Momentum decays, gains from this frame's input, and replaces the input on an axis where it
    // is the larger of the two, so the scope glides on after the control is let go. It gains from
    // the input before that replacement, so it does not feed on itself. When any condition fails
    // it is cleared, and the next glide starts from rest.
    if (rxActor.HasBreathState() && !rxActor.IsBreathHeld() && m_uAimingType == AIM_SCOPE && c.bScopeUseMomentum)
    {
        m_xScopeMomentum.x -= m_xScopeMomentum.x * c.fScopeMomentumDecay * fDt;
        m_xScopeMomentum.y -= m_xScopeMomentum.y * c.fScopeMomentumDecay * fDt;
        m_xScopeMomentum.x += fYawInput * c.fScopeMomentumTurn * fDt;
        m_xScopeMomentum.y += fPitchInput * c.fScopeMomentumTurn * fDt;
        if (std::fabs(m_xScopeMomentum.x) > std::fabs(fYawInput))
            fYawInput = m_xScopeMomentum.x;
        if (std::fabs(m_xScopeMomentum.y) > std::fabs(fPitchInput))
            fPitchInput = m_xScopeMomentum.y;
    }
    else
        m_xScopeMomentum = Kelto_Vector_2(0.0f, 0.0f);

    // The view turns with the body's physics object where it turned away from the stored orientation.
    Kelto_Vector_3 xView = rxActor.GetViewDirection();
    // A change of exactly zero means there is nothing to apply and skips the rotation. Otherwise
    // the view is turned about the Y axis by the same convention as GetHeading, where +Z is
    // heading 0 and +X is a quarter turn.
    if (const f32 fTurn = rxActor.GetPhysicsHeadingChange())
    {
        const f32 fTurnCos = std::cos(fTurn);
        const f32 fTurnSin = std::sin(fTurn);
        xView = Kelto_Vector_3(xView.x * fTurnCos + xView.z * fTurnSin, xView.y, -xView.x * fTurnSin + xView.z * fTurnCos);
    }
    const f32 fHeading = rxActor.GetHeading();
    const f32 fCos = std::cos(fHeading);
    const f32 fSin = std::sin(fHeading);
    // Into the frame of the actor's heading.
    const Kelto_Vector_3 xLocal(xView.x * fCos - xView.z * fSin, xView.y, xView.x * fSin + xView.z * fCos);
    // Rounding can leave the y part slightly outside -1 to 1, for which asin gives NaN, and that
    // would spread to the whole view direction.
    f32 fPitch = std::asin(ClampAim(-xLocal.y, -1.0f, 1.0f));
    f32 fYaw = std::atan2(xLocal.x, xLocal.z);
    // Kept from before sway and input, so the turn speed worked out below covers both.
    const f32 fOldPitch = fPitch;
    const f32 fOldYaw = fYaw;

    // Sway goes in ahead of the clamp, so that sway and recoil cannot push the pitch past its
    // limits either.
    UpdateScopeSway(fPitch, fYaw, rxActor);

    // Pitch is positive looking down (the world's Y points down).
    fPitch = ClampAim(fPitch + fPitchInput, -fPITCH_UP_LIMIT, fPITCH_DOWN_LIMIT);
    fYaw = WrapAngle(fYaw + fYawInput);

    // Turns this frame's change into degrees per second, divides it by the fast-turn value and
    // maps -1 to 1 onto 0 to 1, so 0.5 means no turn. At 16:9, 3 degrees in a thirtieth of a
    // second is 90 per second; with a fast-turn value of 180 that is 0.5, stored as 0.75. The
    // conditions keep both divisors from being zero.
    if (uCameraMode == 1 && fDt > 0.0f && c.fFastTurnSpeedValue != 0.0f)
    {
        const f32 fDegrees = 180.0f / fAIM_PI;
        f32 fX = (fYaw - fOldYaw) * fDegrees / fDt / c.fFastTurnSpeedValue *
                 (m_pxServices->GetAspectRatio() / fREFERENCE_ASPECT);
        f32 fY = (fPitch - fOldPitch) * fDegrees / fDt / c.fFastTurnSpeedValue;
        GetConsoleValues().fFirstPersonTurnSpeedX = (ClampAim(fX, -1.0f, 1.0f) + 1.0f) * 0.5f;
        GetConsoleValues().fFirstPersonTurnSpeedY = (ClampAim(fY, -1.0f, 1.0f) + 1.0f) * 0.5f;
    }

    // Rebuilds the direction from the angles, the reverse of the asin and atan2 above. The
    // rotation after it undoes the step into the heading's frame.
    const Kelto_Vector_3 xNewLocal(std::cos(fPitch) * std::sin(fYaw), -std::sin(fPitch),
                                   std::cos(fPitch) * std::cos(fYaw));
    Kelto_Vector_3 xDirection(xNewLocal.x * fCos + xNewLocal.z * fSin, xNewLocal.y,
                              -xNewLocal.x * fSin + xNewLocal.z * fCos);
    if (std::fabs(DotAim(xDirection, xDirection) - 1.0f) > 0.00001f)
        xDirection = NormaliseAim(xDirection);

    // The lock works on the finished direction, so it overrides the player's input and the sway.
    // If either position can't be found, the direction stays as the player left it for this frame.
    if ((m_bCameraLock || m_bZoomLock) && m_uLockTarget != NO_GUID)
    {
        Kelto_Vector_3 xFrom;
        Kelto_Vector_3 xTo;
        if (rxActor.GetPosition(xFrom) && m_pxServices->GetObjectPosition(m_uLockTarget, xTo))
        {
            const Kelto_Vector_3 xD = NormaliseAim(Kelto_Vector_3(xTo.x - xFrom.x, xTo.y - xFrom.y, xTo.z - xFrom.z));
            // A cone this narrow, in radians, snaps straight to the target. It also keeps the
            // division by 1 - cos * cos below away from zero.
            if (m_fLockCone < 0.01f)
                xDirection = xD;
            else
            {
                const f32 fConeCos = std::cos(m_fLockCone);
                const f32 fForward = DotAim(xDirection, xD);
                // A larger dot product means a smaller angle, so only a direction outside the cone
                // is changed; inside it the player aims freely.
                if (fForward < fConeCos)
                {
                    // Keep the sideways part and set the forward part so that the direction lies on the cone.
                    Kelto_Vector_3 xSide(xDirection.x - xD.x * fForward, xDirection.y - xD.y * fForward,
                                         xDirection.z - xD.z * fForward);
                    f32 fSide = std::sqrt(DotAim(xSide, xSide));
                    if (fSide < 1e-6f)
                    {
                        // Straight away from the target: any side will do.
                        xSide = CrossAim(xD, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
                        // The first cross product vanishes when the target lies straight along the
                        // Y axis, so the X axis is used instead.
                        if (DotAim(xSide, xSide) < 1e-6f)
                            xSide = CrossAim(xD, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
                        fSide = std::sqrt(DotAim(xSide, xSide));
                    }
                    // This equals the side length divided by the tangent of the cone. For a 30
                    // degree cone and a side of 0.5 it is sqrt(0.75 * 0.25 / 0.25) = 0.866, and
                    // 0.5 against 0.866 is 30 degrees. The positive root puts the result on the
                    // target's side, even if the view pointed away from it.
                    const f32 fNewForward = std::sqrt(fConeCos * fConeCos * fSide * fSide / (1.0f - fConeCos * fConeCos));
                    xDirection = NormaliseAim(Kelto_Vector_3(xD.x * fNewForward + xSide.x, xD.y * fNewForward + xSide.y,
                                                             xD.z * fNewForward + xSide.z));
                }
            }
        }
    }
    if (rxActor.IsProne() || rxActor.IsOnTurret())
        rxActor.LimitTurn(xDirection);
    rxActor.SetViewDirection(xDirection);
}

void Talmor_Actor_InputHandler::UpdateScopeSway(f32& rfPitch, f32& rfYaw, Talmor_Actor_InputHandler_Actor& rxActor)
{
    if (m_uAimingType != AIM_SCOPE)
    {
        ResetScopeSway();
        return;
    }
    if (!rxActor.HasBreathState())
        return;
    const Tuning& t = GetTuning();
    // The control flips the state. Leaving the scope also lets the breath go, in SetAimingType.
    if (Above0(EMPTY_LUNG))
        rxActor.SetBreathHeld(!rxActor.IsBreathHeld());
    // The timer is set to its full length on every frame that qualifies, so it counts down only
    // once the breath is released and the turning stops.
    if (rxActor.IsBreathHeld() || m_fAccumulatedTurn > t.fSwaySuppressionTurn)
        m_fSwaySuppressionTimer = t.fSwaySuppressionTime;
    const f32 fHeart = std::fmax(0.0f, rxActor.GetRaisedHeartRate());
    const bool bStanding = rxActor.IsStanding();
    // The offsets are zeroed before the removal step below, so the view keeps the spot it had
    // swayed to and the recoil starts from there. Sway weight drops to 0 and then needs a full
    // second to return.
    if (m_fPendingRecoil != 0.0f)
    {
        m_xRecoilOffset = Kelto_Vector_2(0.0f, 0.0f);
        m_xRecoilVelocity = Kelto_Vector_2(0.0f, 0.0f);
        m_xSwayOffset = Kelto_Vector_2(0.0f, 0.0f);
        m_fSwayWeight = 0.0f;
        // Standing and a raised heart rate each scale the impulse. A pending 2 with a standing
        // bonus of 0.5, a heart rate raised by 20 and a factor of 0.01 gives 2 * 1.5 * 1.2 = 3.6,
        // all on the pitch axis.
        f32 fImpulse = m_fPendingRecoil;
        if (bStanding)
            fImpulse *= 1.0f + t.fStandingRecoilBonus;
        fImpulse *= 1.0f + fHeart * t.fHeartRateRecoilFactor;
        m_xRecoilVelocity.y += fImpulse;
        m_fPendingRecoil = 0.0f;
    }
    const f32 fDt = m_pxServices->GetGameFrameTime();
    // The weight moves by one per second either way, so sway fades instead of switching on or off.
    if (m_fSwaySuppressionTimer > 0.0f)
    {
        m_fSwayWeight -= fDt;
        m_fSwaySuppressionTimer -= fDt;
    }
    else
        m_fSwayWeight += fDt;
    m_fSwayWeight = ClampAim(m_fSwayWeight, 0.0f, 1.0f);

    rfPitch -= m_xSwayOffset.y * m_fSwayWeight + m_xRecoilOffset.y;
    rfYaw -= m_xSwayOffset.x * m_fSwayWeight + m_xRecoilOffset.x;

    const f32 fHealth = rxActor.GetHealth();
    // A drop in health since the last scoped frame adds a kick in a random direction, on top of
    // any recoil still moving.
    if (fHealth < m_fLastHealth)
    {
        const f32 fKick = t.fHitKickMin + (t.fHitKickMax - t.fHitKickMin) * m_pxServices->Random();
        const f32 fAngle = 2.0f * fAIM_PI * m_pxServices->Random();
        m_xRecoilVelocity.x += std::sin(fAngle) * fKick;
        m_xRecoilVelocity.y += std::cos(fAngle) * fKick;
    }
    m_fLastHealth = fHealth;

    // A damped spring draws the offset back to zero. The offset moves first, and the spring then
    // uses the new offset. With velocity 1, a step of 0.1, spring 10 and damping 1, the offset
    // becomes 0.1 and the velocity 1 - 0.1 = 0.9, then 0.9 - 0.09 = 0.81.
    m_xRecoilOffset.x += m_xRecoilVelocity.x * fDt;
    m_xRecoilOffset.y += m_xRecoilVelocity.y * fDt;
    m_xRecoilVelocity.x -= m_xRecoilOffset.x * fDt * t.fSpring;
    m_xRecoilVelocity.y -= m_xRecoilOffset.y * fDt * t.fSpring;
    m_xRecoilVelocity.x -= m_xRecoilVelocity.x * fDt * t.fDamp;
    m_xRecoilVelocity.y -= m_xRecoilVelocity.y * fDt * t.fDamp;

    // Phases are built up step by step rather than computed from the time, so a change in heart
    // rate or stance alters the pace without making the sine jump. Heart rate quickens both axes
    // but widens only the yaw sway.
    m_fSwayPhaseYaw += fDt * (t.fXFreq + fHeart * t.fXFreqHeartRate) * (bStanding ? 1.0f + t.fXFreqStand : 1.0f);
    m_fSwayPhasePitch += fDt * (t.fYFreq + fHeart * t.fYFreqHeartRate) * (bStanding ? 1.0f + t.fYFreqStand : 1.0f);
    m_xSwayOffset.x = std::sin(m_fSwayPhaseYaw) * (t.fXAmp + fHeart * t.fXAmpHeartRate);
    m_xSwayOffset.y = std::sin(m_fSwayPhasePitch) * t.fYAmp;

    rfPitch += m_xSwayOffset.y * m_fSwayWeight + m_xRecoilOffset.y;
    rfYaw += m_xSwayOffset.x * m_fSwayWeight + m_xRecoilOffset.x;
}

// With the binoculars in hand, the weapon they replaced decides, so the scope toggle can still be
// taken up and the weapon change follows from UpdateAimingType.
bool Talmor_Actor_InputHandler::CanUseScope(Talmor_Actor_InputHandler_Actor& rxActor)
{
    const u32 uWeapon = rxActor.GetCurrentWeapon();
    if (uWeapon == 0)
        return false;
    const u32 uType = rxActor.GetWeaponItemType(uWeapon);
    if (uType == uITEMTYPE_SCOPED)
        return true;
    // The binoculars stand in for the rifle they replaced.
    return uType == uITEMTYPE_BINOCULARS && rxActor.GetWeaponItemType(rxActor.GetReplacedWeapon()) == uITEMTYPE_SCOPED;
}

// True means the change must wait. The tests run in order: going from sights to scope is let
// through while the camera is still blending from mode 0, and anything is let through after half a
// second. Before that, dropping the sights is allowed only while the camera is still on its way
// from mode 1.
bool Talmor_Actor_InputHandler::IsChangeTooSoon(Talmor_Actor_InputHandler_Actor& rxActor) const
{
    const bool bCamera = rxActor.HasCamera();
    const u32 uPrevious = bCamera ? rxActor.GetCameraPreviousMode() : 0;
    const bool bTransition = bCamera && rxActor.IsCameraInTransition();
    if (m_uRequestedAimingType == AIM_SCOPE && m_uAimingType == AIM_SIGHTS && uPrevious == 0 && bTransition)
        return false;
    if (m_fTimeInAimingType > fAIMING_CHANGE_TIME)
        return false;
    if (m_uRequestedAimingType == AIM_NONE && m_uAimingType == AIM_SIGHTS && uPrevious == 1)
        return !bTransition;
    return true;
}

// The weapon is reset first and its zoom read back, so the weapon, m_fCurrentZoom and the camera
// all hold the same value.
void Talmor_Actor_InputHandler::ResetDefaultZoom(Talmor_Actor_InputHandler_Actor& rxActor)
{
    rxActor.ResetWeaponZoom();
    m_fCurrentZoom = rxActor.GetWeaponZoom();
    rxActor.SetCameraZoom(m_fCurrentZoom, true);
}

// Works in two stages. The controls give a request, stored in m_uRequestedAimingType; then weapon,
// cover and movement decide what can be granted now. The request is kept apart from the type in
// use, so an aim that has to wait for a weapon change is tried again on later frames.
void Talmor_Actor_InputHandler::UpdateAimingType(Talmor_Actor_InputHandler_Actor& rxActor)
{
    m_fTimeInAimingType += m_pxServices->GetRealFrameTime();

    // While the bullet camera runs the controls are not read, and the last request stands.
    if (!m_pxServices->IsBulletCameraRunning())
    {
        u32 uRequest = AIM_NONE;
        if (rxActor.IsExternallyControlled() || rxActor.IsCarryingBody() || rxActor.IsOnTurret() ||
            rxActor.IsIncapacitated() || rxActor.GetMoveSpeed() == 3)
        {
            // Toggles are dropped as well, so the aim does not spring back by itself once the
            // sprint, turret or other state ends.
            m_bScopeToggle = m_bSightsToggle = m_bBinocularsToggle = false;
        }
        else
        {
            const bool bBinocularsHeld = Above0(BINOCULARS) && rxActor.GetWeaponInSlot(uBINOCULARS_SLOT) != 0;
            if (bBinocularsHeld)
                uRequest = AIM_BINOCULARS;
            else if (Above0(ADS_OR_SCOPE))
                uRequest = AIM_SCOPE;
            else if (Above0(ADS_ONLY))
                uRequest = AIM_SIGHTS;
            // A held control overrides the toggles and clears them, so letting go of it ends the
            // aim.
            if (uRequest != AIM_NONE)
                m_bScopeToggle = m_bSightsToggle = m_bBinocularsToggle = false;

            if (Above0(BINOCULARS_TOGGLE))
            {
                m_bBinocularsToggle = !m_bBinocularsToggle;
                m_bScopeToggle = m_bSightsToggle = false;
            }
            if (m_bBinocularsToggle)
                uRequest = AIM_BINOCULARS;
            const bool bScopeUsable = CanUseScope(rxActor);
            bool bSightsTap = Above0(ADS_TOGGLE);
            // Without a usable scope this press counts as a tap of the sights toggle, so the
            // button still does something on an ordinary weapon.
            if (Above0(SCOPE_TOGGLE))
            {
                if (bScopeUsable)
                {
                    m_bScopeToggle = !m_bScopeToggle;
                    m_bSightsToggle = false;
                }
                else
                    bSightsTap = true;
                m_bBinocularsToggle = false;
            }
            // A scope toggle can outlive the weapon it was set for; it then carries on as a sights
            // toggle.
            if (m_bScopeToggle)
            {
                if (bScopeUsable)
                    uRequest = AIM_SCOPE;
                else
                {
                    m_bScopeToggle = false;
                    m_bSightsToggle = true;
                }
            }
            if (bSightsTap)
            {
                m_bSightsToggle = !m_bSightsToggle;
                m_bScopeToggle = m_bBinocularsToggle = false;
            }
            if (m_bSightsToggle)
                uRequest = AIM_SIGHTS;
        }
        // While ADS_OR_SCOPE is held, a second control switches between scope and sights. The
        // switch is forgotten when the hold ends, so the next hold starts in the scope.
        if (uRequest == AIM_SCOPE && Above0(ADS_OR_SCOPE))
        {
            if (Above0(SCOPE_ADS_TOGGLE))
                m_bScopeToSightsSwitch = !m_bScopeToSightsSwitch;
            if (m_bScopeToSightsSwitch)
                uRequest = AIM_SIGHTS;
        }
        else
            m_bScopeToSightsSwitch = false;
        m_uRequestedAimingType = uRequest;
    }
    if (m_bZoomLock)
        m_uRequestedAimingType = AIM_SCOPE;

    const bool bTooSoon = IsChangeTooSoon(rxActor);
    const bool bMayChangeWeapon = !rxActor.IsWeaponsGroupBusy() && rxActor.IsWeaponUseAllowedByMove() &&
                                  !rxActor.IsItemInUse() && !rxActor.IsOnTurret() && !bTooSoon &&
                                  m_uPendingWeapon == 0;
    u32 uType = m_uRequestedAimingType;
    const u32 uBinoculars = rxActor.GetWeaponInSlot(uBINOCULARS_SLOT);
    const u32 uCurrent = rxActor.GetCurrentWeapon();
    const bool bBinocularsCurrent = uBinoculars != 0 && uCurrent == uBinoculars;
    // Aiming waits until the binoculars are in hand: the change is asked for and the type stays
    // AIM_NONE meanwhile. The branch below does the same the other way, putting the binoculars
    // away before any other aim.
    if (uType == AIM_BINOCULARS && !bBinocularsCurrent)
    {
        if (bMayChangeWeapon && uBinoculars != 0)
            rxActor.RequestWeapon(uBinoculars);
        uType = AIM_NONE;
    }
    else if (uType != AIM_BINOCULARS && bBinocularsCurrent)
    {
        if (bMayChangeWeapon)
            rxActor.ReturnToPreviousWeapon();
        uType = AIM_NONE;
    }
    if (uType == AIM_SCOPE && (uCurrent == 0 || rxActor.GetWeaponItemType(uCurrent) != uITEMTYPE_SCOPED ||
                               rxActor.HasNoScope(uCurrent)))
        uType = AIM_SIGHTS;
    // Emerging from cover, only a throw from cover or a move that forbids the weapon stops the aim.
    if (rxActor.IsEmergingFromCover())
    {
        if (rxActor.IsCoverThrowPending() || !rxActor.IsWeaponUseAllowedByMove())
            uType = AIM_NONE;
    }
    else if (rxActor.HasFallenPastThreshold() || !rxActor.IsWeaponUseAllowedByMove() || rxActor.IsItemInUse() ||
             rxActor.IsInCover() || rxActor.IsIncapacitated())
        uType = AIM_NONE;
    // Item aiming (type 5) is for a thrown item that asks for it, and no item's data asks.

    const bool bScopeOnWrongWeapon =
        m_uAimingType == AIM_SCOPE && (uCurrent == 0 || rxActor.GetWeaponItemType(uCurrent) != uITEMTYPE_SCOPED);
    // The scope is dropped at once when the weapon in hand is no longer a scoped one, without
    // waiting out the delay.
    if (!bTooSoon || m_bZoomLock || bScopeOnWrongWeapon)
        SetAimingType(uType);
    // Aiming up over low cover: the view rises with the actor to clear the cover's top.
    rxActor.SetAimingLowInCoverFlag(rxActor.IsEmergingOverCover() &&
                                    (m_uAimingType == AIM_SIGHTS || m_uAimingType == AIM_SCOPE));

    const bool bScopeWeapon =
        uCurrent != 0 && rxActor.GetWeaponItemType(uCurrent) == uITEMTYPE_SCOPED && !rxActor.HasNoScope(uCurrent);
    if (m_uAimingType == AIM_SIGHTS || m_uAimingType == AIM_SCOPE)
    {
        UpdateZoom(rxActor);
        // The scope page waits until the camera is more than halfway through its blend.
        if (rxActor.HasCamera() && rxActor.GetCameraMode() == 1 && rxActor.GetCameraBlend() > 0.5f)
            m_pxServices->ShowScopePage(false);
    }
    else if (uType == AIM_NONE && GetConsoleValues().bScopeUseDefaultZoom && bScopeWeapon)
        ResetDefaultZoom(rxActor);
    if (m_uAimingType == AIM_BINOCULARS && bBinocularsCurrent)
    {
        if (rxActor.HasCamera() && rxActor.GetCameraBlend() > 0.5f)
            m_pxServices->ShowScopePage(true);
        UpdateZoom(rxActor);
    }
    else if (bBinocularsCurrent && uType == AIM_NONE && GetConsoleValues().bScopeUseDefaultZoom)
        ResetDefaultZoom(rxActor);
}

// The triggers compare the old type with the new one, so they must run before m_uAimingType is
// written. Going from scope to binoculars fires both scope down and binoculars up.
void Talmor_Actor_InputHandler::SetAimingType(u32 uType)
{
    if (uType == m_uAimingType)
        return;
    if (uType == AIM_SCOPE)
        m_pxServices->FireActionTrigger(uACTION_SCOPE_UP);
    if (m_uAimingType == AIM_SCOPE)
        m_pxServices->FireActionTrigger(uACTION_SCOPE_DOWN);
    if (uType == AIM_BINOCULARS)
        m_pxServices->FireActionTrigger(uACTION_BINOCULARS_UP);
    if (m_uAimingType == AIM_BINOCULARS)
        m_pxServices->FireActionTrigger(uACTION_BINOCULARS_DOWN);
    m_fTimeInAimingType = 0.0f;

    Talmor_Actor_InputHandler_Actor* pxActor = m_pxFrameActor ? m_pxFrameActor : FindActor(m_uActorGuid);
    if (!pxActor || !pxActor->HasCamera())
        return;
    // Also keeps the index into the six-entry table below in range. The type is compared again
    // because falling back to AIM_NONE may leave nothing to change.
    if (uType < AIM_NONE || uType > AIM_ITEM)
    {
        KELTO_ASSERT(0, "Invalid aiming type, turning aiming off");
        uType = AIM_NONE;
        if (uType == m_uAimingType)
            return;
    }
    const u32 uOld = m_uAimingType;
    // Indexed by aiming type; types 3 and 4 share camera mode 1, the mode that UpdateZoom
    // requires.
    static const u32 s_auCameraModes[6] = {0, 0, 2, 1, 1, 3};
    m_uAimingType = uType;
    switch (uType)
    {
    case AIM_SIGHTS:
    case AIM_SCOPE:
        pxActor->SetAimingFlag(true);
        break;
    case AIM_BINOCULARS:
        pxActor->SetBinocularsFlag(true);
        pxActor->SetAimingFlag(false);
        break;
    default:
        pxActor->SetAimingFlag(false);
        pxActor->SetBinocularsFlag(false);
        break;
    }
    // The throw is aimed from before the camera turns to frame it until after it has turned back, so that
    // the camera animates both ways.
    if (uType == AIM_ITEM)
        pxActor->SetAimingThrowFlag(true);
    // The camera blends into every mode except the scope under a zoom lock, where it cuts.
    pxActor->SetCameraMode(s_auCameraModes[uType], !(uType == AIM_SCOPE && m_bZoomLock));
    if (uType != AIM_ITEM)
        pxActor->SetAimingThrowFlag(false);
    // Only moves between a scope view and an ordinary one set a breath state and play a sound;
    // going between scope and binoculars does neither.
    const bool bFromScopeView = uOld == AIM_SCOPE || uOld == AIM_BINOCULARS;
    if (bFromScopeView && (uType == AIM_SIGHTS || uType == AIM_NONE || uType == AIM_ITEM))
    {
        pxActor->SetBreathState(8);
        m_pxServices->PlaySound(uSOUND_AIM_DOWN);
    }
    else if ((uType == AIM_SCOPE && (uOld == AIM_NONE || uOld == AIM_SIGHTS || uOld == AIM_ITEM)) ||
             (uType == AIM_BINOCULARS && (uOld == AIM_NONE || uOld == AIM_ITEM)))
    {
        pxActor->SetBreathState(9);
        m_pxServices->PlaySound(uSOUND_AIM_UP);
    }
    // EMPTY_LUNG is read only in the scope, so a breath still held here could not be released by
    // the control.
    if (uType != AIM_SCOPE && pxActor->HasBreathState() && pxActor->IsBreathHeld())
        pxActor->SetBreathHeld(false);
}

// The weapon owns the zoom: it is read, changed, written back only if it differs, then read again
// for the camera. Outside camera mode 1 nothing happens, so plain sights do not zoom.
void Talmor_Actor_InputHandler::UpdateZoom(Talmor_Actor_InputHandler_Actor& rxActor)
{
    if (rxActor.IsExternallyControlled() || rxActor.IsCarryingBody() || !rxActor.HasCamera() ||
        rxActor.GetCameraMode() != 1 || rxActor.GetCurrentWeapon() == 0)
        return;
    const ConsoleValues& c = GetConsoleValues();
    const bool bContinuous = m_uAimingType == AIM_BINOCULARS || !c.bScopeThreeStepZoom;
    const f32 fBefore = rxActor.GetWeaponZoom();
    const f32 fMiddle = rxActor.GetWeaponMiddleZoom();
    const u32 uLevels = rxActor.GetWeaponZoomLevels();
    f32 fZoom = fBefore;
    bool bIn = true;
    // The lock steps in on every frame, so from 0 with a middle of 0.5 the zoom reaches 0.5, then
    // 1, and stays there.
    if (m_bZoomLock)
        fZoom = StepZoom(fZoom, fMiddle, uLevels, true);
    else if (bContinuous)
    {
        const f32 fIO = GetControlValue(ZOOM_IO);
        // The axis is a rate: 0.5 over a frame of 0.1 seconds adds 0.05. The step buttons count
        // only while the axis is at zero.
        if (fIO != 0.0f)
            fZoom = ClampAim(fZoom + fIO * m_pxServices->GetGameFrameTime(), 0.0f, 1.0f);
        else if (Pressed(ZOOM_IN))
            fZoom = StepZoom(fZoom, fMiddle, uLevels, true);
        else if (Pressed(ZOOM_OUT))
            fZoom = StepZoom(fZoom, fMiddle, uLevels, false);
        bIn = fIO >= 0.0f;
        if (fZoom != fBefore)
            rxActor.PlayWeaponZoomSound(bIn);
    }
    else
    {
        bool bStepIn = Pressed(ZOOM_IN_TAP);
        bool bStepOut = Pressed(ZOOM_OUT_TAP);
        // The tap controls come first, and the plain zoom buttons are read only if neither was
        // tapped. If in and out arrive together, in wins.
        if (!bStepIn && !bStepOut)
        {
            bStepIn = Pressed(ZOOM_IN);
            bStepOut = Pressed(ZOOM_OUT);
        }
        if (bStepIn)
            fZoom = StepZoom(fZoom, fMiddle, uLevels, true);
        else if (bStepOut)
        {
            fZoom = StepZoom(fZoom, fMiddle, uLevels, false);
            bIn = false;
        }
        if (fZoom != fBefore)
            rxActor.PlayWeaponZoomSound(bIn);
        // Reported on every frame of stepped zoom, so the flag is also cleared when nothing
        // changed.
        m_pxServices->SetZoomChanged(fZoom != fBefore);
    }
    if (fZoom != fBefore)
        rxActor.SetWeaponZoom(fZoom);
    m_fCurrentZoom = rxActor.GetWeaponZoom();
    rxActor.SetCameraZoom(m_fCurrentZoom, bContinuous || m_bZoomLock);
}
