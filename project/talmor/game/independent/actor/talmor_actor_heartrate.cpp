/*
 * Simulates a heart rate for one actor and derives the breath hold, the heartbeat and two view and
 * time factors from it. Update gathers the frame's damage, moves, stance and speed, advances the
 * hold or its cooldown, then calls ApplyFactors and finally Tick, which moves the rate towards its
 * target and times the beats. SetBreathHold may be called from outside or by Update when the hold
 * runs out. The two factors and the speed-up settings are shared by the whole process and outlive
 * any one object, while the rest is per object. The tuning comes from a blueprint, with built-in
 * defaults.
 */
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"

namespace
{
constexpr f32 fDEFAULT_RESTING = 60.0f;
constexpr f32 fDEFAULT_MAXIMUM = 180.0f;
constexpr f32 fDEFAULT_RISE = 3.0f;
constexpr f32 fDEFAULT_FALL = 2.5f;
constexpr f32 fDEFAULT_HOLD = 5.0f;
constexpr f32 fDEFAULT_KICK3 = 10.0f;
constexpr f32 fDEFAULT_KICK2 = 9.0f;
constexpr f32 fDEFAULT_KICK1 = 6.0f;
// In seconds of game time, since Tick counts it down with the game's frame time.
constexpr f32 fBEAT_PULSE_TIME = 0.25f;
constexpr u32 uAIMING_TYPE_SCOPED = 3;
enum : u32
{
    STANCE_CROUCHED = 0,
    STANCE_PRONE = 1,
    STANCE_STANDING = 2,
};

// Factors of 1 mean no effect. The structure is static, so a factor left below 1 stays so until
// ApplyFactors of some object or ResetGlobals changes it.
struct Talmor_HeartRateGlobals
{
    f32 fTimeFactor = 1.0f;
    f32 fFieldOfViewFactor = 1.0f;
    f32 fSpeedUpPerHundred = 0.2f;
    bool bSpeedUpEnabled = false;
};
Talmor_HeartRateGlobals s_xHeartRateGlobals;

Talmor_Actor_HUD_World& HeartRateW() { return Talmor_Actor_HUD_World::Get(); }
} // namespace

// The initialisers give each tuning value a default, so the object works without a blueprint. The
// last health is read here as well, so the first Update sees no drop from health lost earlier.
Talmor_Actor_HeartRate::Talmor_Actor_HeartRate(u32 uActorGuid)
    : m_uActorGuid(uActorGuid), m_fHeartRate(fDEFAULT_RESTING), m_fRestingRate(fDEFAULT_RESTING),
      m_fMinimumRate(fDEFAULT_RESTING - 5.0f), m_fCalmThreshold(fDEFAULT_RESTING), m_fHoldTimerStartRate(fDEFAULT_RESTING),
      m_fTargetRate(fDEFAULT_RESTING), m_fRiseRate(fDEFAULT_RISE), m_fFallRateStanding(fDEFAULT_FALL),
      m_fFallRateCrouched(fDEFAULT_FALL), m_fFallRateProne(fDEFAULT_FALL), m_fTargetSpeed2(fDEFAULT_RESTING),
      m_fTargetSpeed3(fDEFAULT_RESTING), m_fRiseRateSpeed2(fDEFAULT_RISE), m_fRiseRateSpeed3(fDEFAULT_RISE),
      m_fHoldDuration(fDEFAULT_HOLD), m_fCooldownDuration(3.0f), m_fHoldRiseRate(1.0f), m_fIdleDropRate(0.5f),
      m_fHoldPenaltyStep(10.0f), m_fHoldPenaltyFactor(0.1f), m_fCooldownPenaltyStep(10.0f),
      m_fCooldownPenaltyFactor(0.1f), m_fMoveKick3(fDEFAULT_KICK3), m_fMoveKick2(fDEFAULT_KICK2),
      m_fMoveKick1(fDEFAULT_KICK1), m_fDamageFactor(1.0f), m_fDamageKickCap(5.0f), m_fLastHealth(HeartRateW().GetHealth(uActorGuid)),
      m_fMaximumRate(fDEFAULT_MAXIMUM), m_fTimeFactorFloor(0.75f), m_fTimeFactorFallRate(0.5f),
      m_fTimeFactorRiseRate(1.0f), m_fFieldOfViewFloor(1.0f), m_fFieldOfViewRate(1.0f)
{
    const Kelto_Blueprint* pxBp = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE, BLUEPRINT);
    if (!pxBp)
        return;
    // A default that names another field takes that field's value once it has been read.
    m_fRestingRate = pxBp->GetBlueprintValueFloat(0xACDB004Cu, fDEFAULT_RESTING);
    // This default is the fixed 55 and does not follow the resting rate just read, unlike the two
    // after it.
    m_fMinimumRate = pxBp->GetBlueprintValueFloat(0xE024C71Bu, fDEFAULT_RESTING - 5.0f);
    m_fCalmThreshold = pxBp->GetBlueprintValueFloat(0x64D6A140u, m_fRestingRate);
    m_fHoldTimerStartRate = pxBp->GetBlueprintValueFloat(0x8FBD7927u, m_fRestingRate);
    m_fFallRateStanding = pxBp->GetBlueprintValueFloat(0x76FE3971u, fDEFAULT_FALL);
    // The fall rates chain: each stance defaults to the one read before it. A blueprint that sets
    // only the standing rate, say 4, gets 4 for all three, so the reads must stay in this order.
    m_fFallRateCrouched = pxBp->GetBlueprintValueFloat(0x74EEDC5Au, m_fFallRateStanding);
    m_fFallRateProne = pxBp->GetBlueprintValueFloat(0x9A4A7DB5u, m_fFallRateCrouched);
    m_fTargetSpeed2 = pxBp->GetBlueprintValueFloat(0xA12F81C7u, fDEFAULT_RESTING);
    m_fTargetSpeed3 = pxBp->GetBlueprintValueFloat(0x58E1215Eu, fDEFAULT_RESTING);
    m_fRiseRateSpeed2 = pxBp->GetBlueprintValueFloat(0xCA08354Eu, fDEFAULT_RISE);
    m_fRiseRateSpeed3 = pxBp->GetBlueprintValueFloat(0xB2A4EC77u, fDEFAULT_RISE);
    m_fHoldDuration = pxBp->GetBlueprintValueFloat(0xD18A6418u, fDEFAULT_HOLD);
    m_fCooldownDuration = pxBp->GetBlueprintValueFloat(0x5A1C5977u, 3.0f);
    m_fHoldRiseRate = pxBp->GetBlueprintValueFloat(0x31E2BB28u, 1.0f);
    m_fIdleDropRate = pxBp->GetBlueprintValueFloat(0x273E8447u, 0.5f);
    m_fHoldPenaltyStep = pxBp->GetBlueprintValueFloat(0x877FE81Au, 10.0f);
    m_fHoldPenaltyFactor = pxBp->GetBlueprintValueFloat(0x4234B257u, 0.1f);
    m_fCooldownPenaltyStep = pxBp->GetBlueprintValueFloat(0x72B20E79u, 10.0f);
    m_fCooldownPenaltyFactor = pxBp->GetBlueprintValueFloat(0x3104C418u, 0.1f);
    m_fMoveKick3 = pxBp->GetBlueprintValueFloat(0x87092024u, fDEFAULT_KICK3);
    m_fMoveKick2 = pxBp->GetBlueprintValueFloat(0x6A92B9C4u, fDEFAULT_KICK2);
    m_fMoveKick1 = pxBp->GetBlueprintValueFloat(0x88100BA1u, fDEFAULT_KICK1);
    m_fDamageFactor = pxBp->GetBlueprintValueFloat(0x29FC5CA2u, 1.0f);
    m_fDamageKickCap = pxBp->GetBlueprintValueFloat(0x5A525441u, 5.0f);
    m_fMaximumRate = pxBp->GetBlueprintValueFloat(0x3288B4B6u, fDEFAULT_MAXIMUM);
    m_fTimeFactorFloor = pxBp->GetBlueprintValueFloat(0xFBC3262Du, 0.75f);
    m_fTimeFactorFallRate = pxBp->GetBlueprintValueFloat(0x9EBF9D45u, 0.5f);
    m_fTimeFactorRiseRate = pxBp->GetBlueprintValueFloat(0xF0E99100u, 1.0f);
    m_fFieldOfViewFloor = pxBp->GetBlueprintValueFloat(0x5B2E2340u, 1.0f);
    m_fFieldOfViewRate = pxBp->GetBlueprintValueFloat(0x9DD5EA7Fu, 1.0f);
    // Set again because the initialisers used the default resting rate. Without this a blueprint
    // resting rate of 70 would begin with a heart at 60.
    m_fHeartRate = m_fRestingRate;
    m_fTargetRate = m_fRestingRate;
    m_fRiseRate = m_fRiseRateSpeed2;
}

// Runs in a fixed order: inputs to the rate first, then the hold, then the factors, then Tick.
// Beats, cooldown and hold time run on game time, while the factors and the accumulated hold time
// run on real time.
void Talmor_Actor_HeartRate::Update()
{
    Talmor_Actor_HUD_World& w = HeartRateW();
    const f32 fDt = w.GetGameFrameTime();
    const f32 fRealDt = w.GetRealFrameTime();

    const f32 fHealth = w.GetHealth(m_uActorGuid);
    if (fHealth < m_fLastHealth)
    {
        // The kick is the percentage of full health lost, scaled and then capped. With the
        // defaults, losing 20 of 200 is 10 percent and would add 10, but the cap allows 5.
        const f32 fMaxHealth = w.GetMaxHealth(m_uActorGuid);
        if (fMaxHealth > 0.0f)
            m_fHeartRate += std::min(m_fDamageKickCap, (m_fLastHealth - fHealth) / fMaxHealth * 100.0f * m_fDamageFactor);
    }
    // Stored each frame, also after healing, so one loss is counted once and a later loss is
    // measured from the healed value.
    m_fLastHealth = fHealth;

    // Held back for Tick, which adds it after the cutscene reset below has set the rate.
    f32 fPendingKick = 0.0f;
    const bool bPlayingMove = w.IsPlayingMove(m_uActorGuid);
    if (!bPlayingMove)
        m_bMoveKickApplied = false;
    else if (!m_bMoveKickApplied)
    {
        // The kick is given once per move; the flag clears only in a frame without a move, so
        // moves that follow each other without a gap share one kick. A type outside 1 to 3 adds
        // nothing and leaves the flag down.
        const u32 uType = w.GetMoveType(m_uActorGuid);
        const f32 afKicks[] = {0.0f, m_fMoveKick1, m_fMoveKick2, m_fMoveKick3};
        if (uType >= 1 && uType <= 3)
        {
            fPendingKick = afKicks[uType];
            m_bMoveKickApplied = true;
        }
    }

    const u32 uStance = w.GetStance(m_uActorGuid);
    const s32 iMoveSpeed = w.GetMoveSpeed(m_uActorGuid);
    // Only speeds 2 and 3 while not prone raise the target. The rise rate is left alone here, so a
    // rate below resting climbs back at the pace of the last such movement.
    if (uStance == STANCE_PRONE || iMoveSpeed < 2 || iMoveSpeed > 3)
        m_fTargetRate = m_fRestingRate;
    else if (iMoveSpeed == 2)
    {
        m_fTargetRate = m_fTargetSpeed2;
        m_fRiseRate = m_fRiseRateSpeed2;
    }
    else
    {
        m_fTargetRate = m_fTargetSpeed3;
        m_fRiseRate = m_fRiseRateSpeed3;
    }

    if (w.IsShowHeartRate())
        Kelto_DebugText_Printf(5, 10, 0xFFFFFFFFu, 0, "Heart Rate %f", static_cast<double>(m_fHeartRate));

    if (!m_bBreathHold)
    {
        // The cooldown runs only while no breath is held. It may end a little below 0, which
        // IsBreathHoldPossible accepts.
        if (m_fCooldownLeft > 0.0f)
            m_fCooldownLeft -= fDt;
        const Talmor_HUD_ItemFacts xItem = w.GetCurrentItem(m_uActorGuid);
        const bool bItemIdle = xItem.bExists && xItem.bIdleLoose;
        // A resting actor sinks below the resting rate down to the minimum. With the defaults, 60
        // falls by 0.5 a second and reaches 55 after 10 seconds.
        if (iMoveSpeed == 0 && !bPlayingMove && !bItemIdle && m_fHeartRate <= m_fRestingRate)
        {
            m_fHeartRate = std::max(m_fMinimumRate, m_fHeartRate - fDt * m_fIdleDropRate);
            // Without moving the target too, Tick would pull the rate straight back up to resting.
            m_fTargetRate = m_fHeartRate;
        }
    }
    else
    {
        // A hold makes the heart climb, and the target follows it so that Tick neither adds a rise
        // nor takes the climb away.
        m_fHeartRate += fDt * m_fHoldRiseRate;
        m_fTargetRate = m_fHeartRate;
        m_fAccumulatedHoldTime += fRealDt;
        // While the start was calm the hold timer stands still until the rate reaches this mark.
        // With the defaults, a hold begun at 55 climbs 1 a second, so it has 5 free seconds before
        // its own 5 begin to run.
        if (m_fHeartRate >= m_fHoldTimerStartRate)
            m_bCalmStart = false;
        if (!m_bCalmStart)
        {
            m_fHoldTimeLeft -= fDt;
            // Ends the hold in the middle of Update, so ApplyFactors already sees the calm flag
            // cleared and starts to recover in the same frame.
            if (m_fHoldTimeLeft <= 0.0f)
                SetBreathHold(false);
        }
    }

    // Takes real time so that the slow motion it causes does not slow its own ramps.
    ApplyFactors(fRealDt);

    if (w.IsCameraCutscenePlaying())
        m_fHeartRate = m_fTargetRate = m_fRestingRate;

    Tick(fDt, fPendingKick);
}

// Moves the shared factors towards what the current state wants: down to their floors during a
// calm start, otherwise back to normal or to the speed-up. At a time scale of 0 the ramps stand
// still.
void Talmor_Actor_HeartRate::ApplyFactors(f32 fRealDt)
{
    Talmor_HeartRateGlobals& g = s_xHeartRateGlobals;
    const bool bRunning = HeartRateW().GetGameTimeScale() != 0.0f;
    if (!m_bCalmStart)
    {
        // With the speed-up on, the setting is the gain per 100 beats above resting: 160 against
        // 60 at 0.2 wants 1.2. Without it the wanted value is 1.
        const f32 fWanted =
            g.bSpeedUpEnabled ? 1.0f + (m_fHeartRate - m_fRestingRate) * g.fSpeedUpPerHundred / 100.0f : 1.0f;
        // A lower value is taken at once, a higher one is approached step by step. With the
        // default rise of 1 a second, going from 0.75 back to 1 takes a quarter of a real second.
        if (fWanted <= g.fTimeFactor)
            g.fTimeFactor = fWanted;
        else if (bRunning)
            g.fTimeFactor = std::min(fWanted, g.fTimeFactor + fRealDt * m_fTimeFactorRiseRate);
        if (bRunning && g.fFieldOfViewFactor < 1.0f)
            g.fFieldOfViewFactor = std::min(1.0f, g.fFieldOfViewFactor + fRealDt * m_fFieldOfViewRate);
    }
    else if (bRunning)
    {
        // Ramps down and stops at the floor: from 1 to 0.75 at the default 0.5 a second takes half
        // a real second. The default view floor is 1, so the view narrows only when the blueprint
        // lowers it.
        if (g.fTimeFactor > m_fTimeFactorFloor)
            g.fTimeFactor = std::max(m_fTimeFactorFloor, g.fTimeFactor - fRealDt * m_fTimeFactorFallRate);
        if (g.fFieldOfViewFactor > m_fFieldOfViewFloor)
            g.fFieldOfViewFactor = std::max(m_fFieldOfViewFloor, g.fFieldOfViewFactor - fRealDt * m_fFieldOfViewRate);
    }
}

// Applies the kick, steps the rate towards the target without passing it, then handles the beat.
// It must stay the last step of Update, because it uses the target the earlier steps settled.
void Talmor_Actor_HeartRate::Tick(f32 fDt, f32 fPendingKick)
{
    m_fHeartRate += fPendingKick;
    if (m_fHeartRate >= m_fTargetRate)
    {
        const u32 uStance = HeartRateW().GetStance(m_uActorGuid);
        // A stance that is neither standing nor prone falls at the crouched rate.
        const f32 fFall = uStance == STANCE_STANDING ? m_fFallRateStanding
                          : uStance == STANCE_PRONE  ? m_fFallRateProne
                                                     : m_fFallRateCrouched;
        m_fHeartRate = std::max(m_fTargetRate, m_fHeartRate - fDt * fFall);
    }
    else
        m_fHeartRate = std::min(m_fTargetRate, m_fHeartRate + fDt * m_fRiseRate);
    // Tested before the timer is reduced, so a pulse stays visible for at least one whole frame
    // even when a frame is longer than the pulse.
    if (m_fPulseTimer <= 0.0f)
        m_bBeatPulse = false;
    m_fBeatCountdown -= fDt;
    m_fPulseTimer -= fDt;
    // A blueprint can bring the rate to 0 or below: no beat is due at such a rate.
    if (m_fBeatCountdown <= 0.0f && m_fHeartRate > 0.0f)
    {
        Heartbeat();
        m_bBeatPulse = true;
        m_fPulseTimer = fBEAT_PULSE_TIME;
        // Beats per minute become seconds to the next beat: 60 gives 1 second, 120 gives half. The
        // countdown starts at 0, so a new object beats in its first Tick.
        m_fBeatCountdown = 60.0f / m_fHeartRate;
    }
    // The cap comes last, so damage and kicks can pass the maximum within the frame but not after
    // it.
    m_fHeartRate = std::min(m_fHeartRate, m_fMaximumRate);
}

// The beat is heard only while the local actor looks through a scope. The shake is started only
// when PlayHeartbeat reports success.
void Talmor_Actor_HeartRate::Heartbeat()
{
    Talmor_Actor_HUD_World& w = HeartRateW();
    const u32 uPlayerActor = w.GetLocalActorGuid();
    if (!w.HasInputHandler(uPlayerActor) || w.GetAimingType(uPlayerActor) != uAIMING_TYPE_SCOPED)
        return;
    const u32 uSound = m_bBreathHold ? HEARTBEAT_HOLDING_SOUND : HEARTBEAT_SOUND;
    // The rate relative to resting: 90 against 60 gives 1.5. A resting rate of 0 would divide by
    // zero and gives 1 instead.
    const f32 fFactor = m_fRestingRate != 0.0f ? m_fHeartRate / m_fRestingRate : 1.0f;
    if (w.PlayHeartbeat(uSound, static_cast<s32>(m_uActorGuid), fFactor))
        w.StartShake(HEARTBEAT_SHAKE, m_uActorGuid);
}

// Asking for the state already held does nothing, so callers may repeat the request each frame
// without restarting the hold, its sound or its statistic.
void Talmor_Actor_HeartRate::SetBreathHold(bool bHold)
{
    if (bHold == m_bBreathHold)
        return;
    Talmor_Actor_HUD_World& w = HeartRateW();
    if (bHold)
    {
        // A refused hold gives no sign to the caller, who has to ask IsBreathHoldActive
        // afterwards.
        if (m_fCooldownLeft > 0.0f)
            return;
        m_bBreathHold = true;
        m_fHoldTimeLeft = m_fHoldDuration;
        // Set at the start but counted down only after release, since Update leaves it alone
        // during a hold.
        m_fCooldownLeft = m_fCooldownDuration;
        if (m_fHeartRate > m_fRestingRate)
        {
            // Each penalty step above resting multiplies the time by one minus the factor. With
            // the defaults, 80 against 60 is two steps, so 5 seconds become 5 x 0.9 x 0.9 = 4.05.
            const f32 e = m_fHeartRate - m_fRestingRate;
            // A step of 0 in the blueprint would divide by zero: such a penalty is not applied.
            if (m_fHoldPenaltyStep != 0.0f)
                m_fHoldTimeLeft *= std::pow(1.0f - m_fHoldPenaltyFactor, e / m_fHoldPenaltyStep);
            if (m_fCooldownPenaltyStep != 0.0f)
                m_fCooldownLeft *= std::pow(1.0f - m_fCooldownPenaltyFactor, e / m_fCooldownPenaltyStep);
        }
        m_fAccumulatedHoldTime = 0.0f;
        m_bBreathHoldMarker = true;
        // Strictly below the threshold: with the defaults a heart at exactly 60 gets no calm start
        // and has to settle first.
        m_bCalmStart = m_fCalmThreshold > m_fHeartRate;
        w.PlayVocal(m_uActorGuid, VOCAL_BREATH_HOLD);
    }
    else
    {
        m_bBreathHold = false;
        m_bBreathHoldMarker = false;
        m_bCalmStart = false;
        // The hold was summed in real seconds and the statistic is in minutes, so 9 seconds add
        // 0.15.
        w.AddFloatStat(STAT_BREATH_HOLD_MINUTES, m_fAccumulatedHoldTime / 60.0f);
        w.PlayVocal(m_uActorGuid, VOCAL_BREATH_RELEASE);
    }
}

// The factor is still computed in a multiplayer game, but callers there get 1, so game time is not
// bent.
f32 Talmor_Actor_HeartRate::GetTimeFactor() { return HeartRateW().IsSinglePlayer() ? s_xHeartRateGlobals.fTimeFactor : 1.0f; }
f32 Talmor_Actor_HeartRate::GetFieldOfViewFactor() { return s_xHeartRateGlobals.fFieldOfViewFactor; }
// Assigns into the same object, so the references and the console's addresses into it stay valid.
void Talmor_Actor_HeartRate::ResetGlobals() { s_xHeartRateGlobals = Talmor_HeartRateGlobals(); }
f32& Talmor_Actor_HeartRate::SpeedUpPerHundred() { return s_xHeartRateGlobals.fSpeedUpPerHundred; }
bool& Talmor_Actor_HeartRate::SpeedUpEnabled() { return s_xHeartRateGlobals.bSpeedUpEnabled; }

void Talmor_Actor_HeartRate::RegisterHeartRateVariables()
{
    Kelto_CommandConsole::AddVar_Float(u"Player.HR.HRSpeedU", &s_xHeartRateGlobals.fSpeedUpPerHundred, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Player.HR.EnableHRSpeedUp", &s_xHeartRateGlobals.bSpeedUpEnabled);
}
