#ifndef TALMOR_ACTOR_HEARTRATE_H
#define TALMOR_ACTOR_HEARTRATE_H

// The local player's heart rate in beats per minute and the breath hold with which he steadies
// a scoped shot. The rate rises with movement, moves and damage and falls at rest; it paces a
// heartbeat sound and camera shake while the player looks through the scope, limits how long
// and how often the breath can be held, and drives two process-wide factors: a game-time factor
// (slow motion while a hold starts with a calm heart, an optional speed-up at a high rate) and
// a field-of-view factor for the actor camera.
//
// The local player's client actor makes one, runs Update every frame and deletes it with
// itself; a machine without a local player (the dedicated server) never makes one, so both
// factors stay 1.0 there. The game is read through Talmor_Actor_HUD_World. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_Actor_HeartRate
{
public:
    static constexpr u32 BLUEPRINT_TYPE = 0xC53E9AE1u; // "Player"
    static constexpr u32 BLUEPRINT = 0x0C00AA26u;      // "HeartRate"
    static constexpr u32 HEARTBEAT_SOUND = 0x7EA30289u;
    static constexpr u32 HEARTBEAT_HOLDING_SOUND = 0xE02241EEu;
    static constexpr u32 HEARTBEAT_SHAKE = 0xE2697603u;
    static constexpr u32 VOCAL_BREATH_RELEASE = 10;
    static constexpr u32 VOCAL_BREATH_HOLD = 11;
    static constexpr u32 STAT_BREATH_HOLD_MINUTES = 2;

    // Reads the blueprint when there is one (no report when it is missing).
    explicit Talmor_Actor_HeartRate(u32 uActorGuid);

    void Update();
    void SetBreathHold(bool bHold);

    f32 GetHeartRate() const { return m_fHeartRate; }
    f32 GetRestingRate() const { return m_fRestingRate; }
    f32 GetTargetRate() const { return m_fTargetRate; }
    f32 GetAccumulatedHoldTime() const { return m_fAccumulatedHoldTime; }
    f32 GetHoldTimeLeft() const { return m_fHoldTimeLeft; }
    f32 GetCooldownLeft() const { return m_fCooldownLeft; }
    bool IsBeatPulse() const { return m_bBeatPulse; }
    bool IsBreathHoldActive() const { return m_bBreathHold; }
    bool IsBreathHoldMarker() const { return m_bBreathHoldMarker; }
    bool IsCalmStart() const { return m_bCalmStart; }
    bool IsFlashRequested() const { return m_bFlashRequest; }
    bool IsBreathHoldPossible() const { return m_fCooldownLeft <= 0.0f; }
    bool IsFocusPossible() const { return IsBreathHoldPossible() && m_fRestingRate > m_fHeartRate; }
    // Test access: the rate as a scene would have left it.
    void SetHeartRate(f32 fRate) { m_fHeartRate = fRate; }

    // The time factor in a single-player game, else 1.0.
    static f32 GetTimeFactor();
    static f32 GetFieldOfViewFactor();
    // Both factors and the speed-up variables back to their start (tests).
    static void ResetGlobals();
    static f32& SpeedUpPerHundred();
    static bool& SpeedUpEnabled();
    static void RegisterHeartRateVariables();

private:
    void ApplyFactors(f32 fRealDt);
    void Tick(f32 fDt, f32 fPendingKick);
    void Heartbeat();

    u32 m_uActorGuid;
    bool m_bBeatPulse = false;
    bool m_bBreathHold = false;
    bool m_bBreathHoldMarker = false;
    bool m_bCalmStart = false;
    bool m_bFlashRequest = false;
    bool m_bMoveKickApplied = false;
    f32 m_fHeartRate;
    f32 m_fRestingRate;
    f32 m_fMinimumRate;
    f32 m_fCalmThreshold;
    f32 m_fHoldTimerStartRate;
    f32 m_fTargetRate;
    f32 m_fBeatCountdown = 0.0f;
    f32 m_fRiseRate;
    f32 m_fFallRateStanding;
    f32 m_fFallRateCrouched;
    f32 m_fFallRateProne;
    f32 m_fTargetSpeed2;
    f32 m_fTargetSpeed3;
    f32 m_fRiseRateSpeed2;
    f32 m_fRiseRateSpeed3;
    f32 m_fPulseTimer = 0.0f;
    f32 m_fHoldTimeLeft = 0.0f;
    f32 m_fHoldDuration;
    f32 m_fCooldownLeft = 0.0f;
    f32 m_fCooldownDuration;
    f32 m_fHoldRiseRate;
    f32 m_fIdleDropRate;
    f32 m_fAccumulatedHoldTime = 0.0f;
    f32 m_fHoldPenaltyStep;
    f32 m_fHoldPenaltyFactor;
    f32 m_fCooldownPenaltyStep;
    f32 m_fCooldownPenaltyFactor;
    f32 m_fMoveKick3;
    f32 m_fMoveKick2;
    f32 m_fMoveKick1;
    f32 m_fDamageFactor;
    f32 m_fDamageKickCap;
    f32 m_fLastHealth;
    f32 m_fMaximumRate;
    f32 m_fTimeFactorFloor;
    f32 m_fTimeFactorFallRate;
    f32 m_fTimeFactorRiseRate;
    f32 m_fFieldOfViewFloor;
    f32 m_fFieldOfViewRate;
};

#endif
