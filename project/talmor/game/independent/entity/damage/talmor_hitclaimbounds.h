#ifndef TALMOR_HITCLAIMBOUNDS_H
#define TALMOR_HITCLAIMBOUNDS_H

// What a client's hit claim may name. The owner's client reports its own hits, and the server
// takes its word, but only within what the claimant's actor could have done: a victim within the
// range of a weapon it holds (with room for both to have moved while the claim travelled), seen
// from its eyes unless one of its weapons passes through the world, at most the damage one hit of
// those weapons deals with every multiplier the shot applies before the victim's own response,
// and a blast no wider than the level's items (or the actor's explosive rounds) make. A claim on the claimant's own
// actor (a fall) harms nobody else and is taken as it is.
//
// The weapons counted are every one the actor holds, and the turret it is mounted on: a shot
// fired before a weapon change may arrive after it. Server-side only; no state of its own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Kelto_ReportLimiter;
class Talmor_EntityDamage_RequestRadial;
class Talmor_EntityDamage_RequestVictim;
class Talmor_Inventory_System;
class Talmor_ServerEntity_Actor;

class Talmor_HitClaimBounds
{
public:
    // Room for the claimant's and the victim's moves between the shot and the server's copies.
    static constexpr f32 fMOVE_SLACK = 10.0f;
    // Rounding between the client's product of factors and the server's.
    static constexpr f32 fDAMAGE_SLACK = 1.001f;
    // How far short of its target a sight ray may stop and still count as reaching it.
    static constexpr f32 fSIGHT_SLACK = 0.5f;

    enum class Verdict
    {
        TAKEN,
        // The machine plays no actor that could have hit anything.
        NO_ACTOR,
        // The victim stands beyond the range of every weapon the actor holds.
        BEYOND_RANGE,
        // The world hides the victim from the actor's eyes and no weapon held passes through.
        NO_SIGHT,
        // More damage than one hit of any weapon held deals, or less than none.
        DAMAGE_TOO_HIGH,
        // A blast wider than any the level's items make.
        RADIUS_TOO_LARGE,
    };

    // What the weapons of one inventory can do in one hit.
    struct Reach
    {
        f32 fRange = 0.0f;
        f32 fHitDamage = 0.0f;
        f32 fBlastDamage = 0.0f;
        f32 fBlastRadius = 0.0f;
        bool bPassesThrough = false;
        bool bArmed = false;
        void Take(const Reach& xOther);
    };

    // Judges a victim request a remote machine sent; TAKEN for the server's own. rfMeasure is
    // what the refusal measured (the distance, or the damage), for its report.
    static Verdict JudgeVictim(const Kelto_Message& xMessage, const Talmor_EntityDamage_RequestVictim& xRequest,
                               f32& rfMeasure);
    // Judges a radial request a remote machine sent: its radii against the actor's weapons'
    // blasts and the widest blast the level's thrown items and traps make.
    static Verdict JudgeRadial(const Kelto_Message& xMessage, const Talmor_EntityDamage_RequestRadial& xRequest,
                               f32& rfMeasure);
    static const char* Describe(Verdict eVerdict);
    // The one limiter of every refusal these bounds make, victim and radial alike.
    static Kelto_ReportLimiter& Reports();

    // What the weapons an inventory holds can do (nothing for null).
    static Reach MeasureInventory(const Talmor_Inventory_System* pxInventory);
    // The actor's own weapons and those of the turret it is mounted on.
    static Reach MeasureActor(const Talmor_ServerEntity_Actor& xActor);
    // The strongest and widest blast any item of the level's blueprints makes.
    static Reach MeasureLevelBlasts();
};

#endif
