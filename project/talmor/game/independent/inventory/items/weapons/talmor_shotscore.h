#ifndef TALMOR_SHOTSCORE_H
#define TALMOR_SHOTSCORE_H

// The scoring of the last traced bullet: each victim's factors, the shot's
// factors and the bullet-camera figures. One live record is rewritten by every
// traced bullet; the score breakdown shows a copy of it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_ShotScore_Victim
{
    f32 fBase = 0.0f;
    f32 fMove = 0.0f;
    f32 fRange = 0.0f;
    f32 fLocation = 0.0f;
    f32 fScored = 0.0f;
};

struct Talmor_ShotScore
{
    static const u32 NUM_VICTIMS = 4;

    u32 uShotID = 0; // player-controlled shots only
    Talmor_ShotScore_Victim axVictims[NUM_VICTIMS];
    u32 uScoredVictims = 0;
    f32 fTotal = 0.0f; // before the weapon factor
    f32 fDifficultyFactor = 0.0f;
    f32 fWeaponFactor = 0.0f;
    f32 fStreakFactor = 0.0f;
    f32 fMultiKillFactor = 0.0f;
    f32 fFinalScore = 0.0f; // final score x multikill factor
    // Written only when a bullet camera was chosen for a local player.
    f32 fBulletCamBase = 0.0f;
    f32 fRecentSequenceFactor = 0.0f;
    f32 fLungFactor = 0.0f;
    f32 fBulletCamScore = 0.0f;
    f32 fThresholdBefore = 0.0f;
    f32 fThresholdAfter = 0.0f;
    u32 uStatsValue = 0; // the display copy's, from the HUD
};

// What the bullet trace knows of one entity it hit, for the score.
struct Talmor_ShotScore_Hit
{
    bool bKilled = false;
    bool bCarriedExplosive = false;
    // The victim blueprint's "score".
    f32 fVictimScore = 0.0f;
    // With a victim physical object: its velocity.
    bool bHasVictimObject = false;
    Kelto_Vector_3 xVictimVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The bullet's unit direction.
    Kelto_Vector_3 xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    f32 fTravelled = 0.0f;
    // For a victim actor with a hit record: the zone classes of the bones it marks.
    bool bVictimActor = false;
    const u32* puZoneClasses = nullptr;
    u32 uNumZones = 0;
};

// What the trace knows of the whole bullet once it is done.
struct Talmor_ShotScore_Outcome
{
    u32 uKills = 0;
    // Kills of targets, for the bullet camera's synchronisation in game type 1.
    u32 uTargetKills = 0;
    bool bPlayerControlled = false;
    u32 uShooterGuid = 0;
    bool bScoped = false;
    // Any entity at all was hit.
    bool bHitEntity = false;
    // A victim actor was killed or a carried-explosive kill was made.
    bool bStreakKill = false;
    // The shooter holds its breath.
    bool bHoldingBreath = false;
    // The bullet camera chosen for the shot (0 none), the kills made after it was chosen, the first
    // actor killed (999 none) and whether the camera plays on every machine.
    u32 uBulletCamBlueprint = 0;
    u32 uKillsAfterChoice = 0;
    u32 uFirstKilledActor = 999;
    bool bSynchronised = false;
};

// Receives the score breakdown's text lines at their screen positions.
class Talmor_ShotScore_TextSink
{
public:
    virtual ~Talmor_ShotScore_TextSink() {}
    virtual void Print(f32 fX, f32 fY, u32 uColour, const char* szText) = 0;
};

#endif
