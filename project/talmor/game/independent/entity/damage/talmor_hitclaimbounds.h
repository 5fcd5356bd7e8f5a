#ifndef TALMOR_HITCLAIMBOUNDS_H
#define TALMOR_HITCLAIMBOUNDS_H

// What a client's hit claim may name. The owner's client reports its own hits, and the server
// takes its word, but only within what the claimant's actor could have done with the one weapon
// the claim names (as the game's shot names it: the gun's blueprint as the item token, the muzzle
// marker in the weapon field), which it must hold in hand: a victim the server has, within that weapon's range (with
// room for both to have moved while the claim travelled), a hit point on the victim where the
// claimant's machine drew it, that a clear line joins to the actor's eyes unless the weapon's
// rounds pass through the world, at most the damage one hit of that weapon deals with every
// multiplier the shot applies before the victim's own response. An actor is judged on its bones
// where its recent places put it at the claim's time less the playback offset a remote body is
// drawn behind and the link's delay (with room only for a limb and the records' precision); another object on its
// bounds grown by how far it can have moved. A claim the server can confirm only in part is taken
// for the part it confirms: a zone claim whose zone the bones do not show is a plain hit.
// The damage type a claim names picks the victim's multiplier: a hit names one its gun's shot names (its
// rounds', the scope's, a weak point's) or none, or, for rounds of a type the server's blueprints do not
// define, one they define; a blast one they define or none; and a type they do not define never reaches
// a victim whose response reads types (there the server's own request reports a fault of its data).
// A blast is the burst of an explosive the server knows of, no stronger and no wider than that
// explosive's blueprint names: a round of a weapon the actor holds that fires explosive rounds,
// charged as a hit of that weapon; a projectile of the actor's that the server itself set off
// there a moment ago, which backs one claim and has dealt its blast already; or an explosive
// another actor carries, struck a moment before, near the blast, by a scoped hit of the claimant's that the
// server took on the part that carries it (the part the server's twin shows on the hit's line, as the
// shot's own bone test finds it), which the blast spends (a hit that could have been, or a hit elsewhere
// on the carrier, backs nothing); the shot sends that
// blast just before the hit, so a shot's blast waits a moment for it. A thrown explosive the actor still holds backs nothing: it bursts only when the
// server sets it off. Whether the world shields a body from the blast is the server's test. A
// claim on the claimant's own actor (a fall) harms nobody else and is taken as it is.
//
// The gun a hit claim names is the one the server's copy of the actor holds in hand (its weapon
// group's current item, or the one that group is switching to), or, while it mans a turret, the
// turret's gun; a claim naming another gun the actor carries waits, as a claim ahead of its reload
// does, for the switch its machine sent before it.
//
// Claims are also bounded in number: per claimant actor, no more hits than the weapon each names
// fires in the time (its rate of fire, with room for its burst and for claims that a stalled link
// delivers together) by the server's clock, the actor's guns sharing that one time of fire (an
// actor fires one gun at a time), and each hit spends a round of its server copy: one
// the copy fired or was told its owner fired, else the next in its magazine, which then counts as
// fired. A round backs as many hits as one round may make (its pellets, and the bodies a piercing
// bullet passes through); an empty magazine backs none until a reload, which moves rounds from
// the reserve and makes none. A charge to a weapon the actor does not hold goes to its fastest.
// The ledgers this needs live here, the time of fire keyed by actor and the rounds by actor and
// weapon, and are read on the main thread only.

#include <functional>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Kelto_ReportLimiter;
class Talmor_EntityDamage_RequestRadial;
class Talmor_EntityDamage_RequestVictim;
class Talmor_InventoryWeapon_RangedWeapon;
class Talmor_ServerEntity_Actor;

class Talmor_HitClaimBounds
{
public:
    // Room for the claimant's and the victim's moves between the shot and the server's copies.
    static constexpr f32 fMOVE_SLACK = 10.0f;
    // How far a hit point may lie off the bounds of a victim that is no actor (whose recent places
    // the server does not keep), as the server holds them: the victim
    // moved between the copy the claimant's machine drew and the server's copy the claim meets,
    // for the playback offset a remote body is drawn behind its newest report (0.1 s) and the way
    // of that report to the claimant and of the claim back, over a link of up to 150 ms each way (a
    // player across a continent). It
    // moves at most as fast as a body on foot can, or as fast as the server sees it go (a
    // vehicle, or a body riding one). A limb the claimant's machine animates may also reach a
    // little past the server's bounds. A claim over a slower link is refused rather than let a
    // point beside a victim stand for it.
    // A player's body moves by its reports: until the claimant's machine draws the newest, it may
    // still draw the body where the one before left it, so a report's step, while it is recent
    // (reports held up by loss arrive together, as the movement bound allows), adds to the room.
    static constexpr f32 fHIT_LAG_SECONDS = 0.4f;
    static constexpr f32 fHIT_BODY_SLACK = 0.5f;
    // The room for a victim that moves at that speed (its server copy's), at least a body on foot's.
    static f32 HitPointMargin(f32 fVictimSpeed);
    // The room beside that victim's bounds, as the server's copy of it moves now.
    static f32 HitPointRoom(u32 uVictimGuid);
    // Where the claimant's machine drew an actor: a remote machine draws a body its records'
    // playback offset behind their stamps, or, drawing the newest record as it comes, up to that
    // much sooner. The newest record it had came over the link, maybe a record late for a lost
    // datagram, and the claim came back over it, maybe held behind a lost datagram until its
    // resend (the player's info passes the claim on stamped with the server's clock, which the
    // sender cannot move, so the claim's time is its arrival): the body stood on its recent path
    // up to fHIT_LINK_SECONDS before the claim's time less the offset, which covers a link of
    // 300 ms each way and one resend.
    static constexpr f32 fHIT_LINK_SECONDS = 1.4f;
    // How far a hit point may lie off the bones there: a limb the claimant's machine animated a
    // little otherwise, and the places as the records carry them.
    static constexpr f32 fHIT_LIMB_ROOM = 0.3f;
    static constexpr f32 fHIT_RECORD_ROOM = 0.1f;
    // The offset from the bones of the server's twin of an actor, as they stand now, to where the
    // claimant's machine drew them for a claim of fClaimTime: the place in that span nearest the
    // hit point. False when the victim is no actor with recent places and bones to test.
    static bool FindDrawnBody(u32 uVictimGuid, f32 fClaimTime, const Kelto_Vector_3& xHit, Kelto_Vector_3& rxOffset);
    // How far a point lies off the bones of the twin as they stand now (infinite: it has none).
    static f32 MeasureDistanceToBones(u32 uVictimGuid, const Kelto_Vector_3& xPoint);
    // Whether the server's blueprints define that damage type.
    static bool IsKnownDamageType(u32 uDamageTypeHash);
    // The most any zone multiplies a hit of that damage type by (at least 1).
    static f32 MostZoneMultiplier(u32 uDamageTypeHash);
    // Rounding between the client's product of factors and the server's.
    static constexpr f32 fDAMAGE_SLACK = 1.001f;
    // How far short of its target a sight ray may stop and still count as reaching it.
    static constexpr f32 fSIGHT_SLACK = 0.5f;
    // Rounds beyond the weapon's burst that may come at once: shots sent apart meet in one
    // datagram after a stall of the link.
    static constexpr u32 uJITTER_ROUNDS = 2;
    // The claimant's clock may run a little fast against the server's.
    static constexpr f32 fRATE_SLACK = 1.1f;
    // The rate of a weapon whose data name none (it fires as often as its item's use allows).
    static constexpr f32 fDEFAULT_ROUNDS_PER_SECOND = 10.0f;
    // Bodies one bullet may hit when its weapon's rounds pass through.
    static constexpr u32 uHITS_PER_PIERCING_BULLET = 4;
    // How far the claimant's copy of a projectile may have gone off from where the server's did,
    // and how long after it the claim may come.
    static constexpr f32 fDETONATION_SLACK = 2.0f;
    static constexpr f32 fDETONATION_SECONDS = 3.0f;
    // How long after a taken hit on a carrier, and how far from its hit point, the carried
    // explosive's blast may be claimed.
    static constexpr f32 fCARRIED_BLAST_SECONDS = 1.0f;
    static constexpr f32 fCARRIED_BLAST_REACH = 2.0f;
    // The game's shot sends a carried explosive's blast just before the victim request of the hit
    // that struck it, in the same frame's messages: a shot's blast that no taken hit backs waits
    // this long for its claimant's next taken hit, and is refused after. At most
    // uHELD_BLASTS_PER_MACHINE of one machine wait, so that one client's flood of unbacked blasts
    // pushes out only its own, never another machine's blast waiting for its hit.
    static constexpr f32 fHELD_BLAST_SECONDS = 0.25f;
    static constexpr u32 uHELD_BLASTS_PER_MACHINE = 16;

    // The sending machine as its claims must name it, resolved once from the message: its players
    // and their actors. Every attacker, instigator, firer or owner a client names is one of them, or
    // a projectile one of those actors owns.
    struct Claimant
    {
        static constexpr u32 uMAX_PLAYERS = 4;
        s32 iMachine = -1;
        u32 uNumPlayers = 0;
        u32 auPlayers[uMAX_PLAYERS] = {};
        const Talmor_ServerEntity_Actor* apxActors[uMAX_PLAYERS] = {};
        // Whether the GUID is one of its players, one of their actors, the turret or vehicle such an
        // actor mans, or a projectile such an actor owns.
        bool Names(u32 uGuid) const;
        // Whether the claim names it and nobody else: each of the GUIDs is its own or none, and one is its own.
        bool NamesOnlyItself(u32 uAttackerGuid, u32 uInstigatorGuid) const;
        // The same, with any turret or vehicle the server has counted as one of its actors could man: a vehicle's
        // gun names its vehicle, and the mount its machine sent before the claim may still be on its way.
        bool NamesOnlyItselfOnceMounted(u32 uAttackerGuid, u32 uInstigatorGuid) const;
        // Whether the GUID is one of its players' actors.
        bool PlaysActor(u32 uGuid) const;
        // The first of its actors that lives in the world; null when it plays none.
        const Talmor_ServerEntity_Actor* GetActor() const;
    };
    static Claimant ResolveClaimant(const Kelto_Message& xMessage);
    // The part of the victim a taken hit of the shooter's struck, as the game's shot would have
    // named it: the part the twin shows on the line from the shooter's eyes through the hit point,
    // the twin's bones where the claimant's machine drew them at fClaimTime. The shot sets off a
    // carried explosive only through the scope, so an unscoped hit, or a victim that carries no
    // explosive, strikes none (-1).
    static s32 MeasureStruckPart(const Talmor_ServerEntity_Actor& xShooter,
                                 const Talmor_EntityDamage_RequestVictim& xRequest, f32 fClaimTime);
    // The server took a hit of the shooter's actor on the victim at that point, striking that part
    // (-1: none): for fCARRIED_BLAST_SECONDS it backs one blast, near that point, of the explosive
    // the victim carries on that part.
    // A held blast of that shooter's (JudgeRadial's HELD) that the hit backs is applied now, and
    // held blasts past their hold are refused and noted.
    static void NoteTakenHit(u32 uShooterGuid, u32 uVictimGuid, const Kelto_Vector_3& xAt, s32 iStruckPart);
    // Refuses, and notes, the held blasts whose hold has passed. The claims' own roads call it
    // too, so a held blast never outlives its hold by more than the time to the next claim.
    static void DropHeldBlasts();

    enum class Verdict
    {
        TAKEN,
        // The machine plays no actor that could have hit anything.
        NO_ACTOR,
        // The victim is no entity the server has: nothing it saw backs the hit.
        NO_VICTIM,
        // The claim names no weapon the actor holds, or one that fires no bullets.
        NO_WEAPON,
        // The claim names a gun the actor carries but does not hold in hand (nor is switching to).
        NOT_IN_HAND,
        // The claim names a damage type the server's blueprints do not know: where the victim's response reads
        // types, or one that no claim of the game's own names (the gun's shot names its rounds', the scope's or
        // a weak point's; a fall and rounds that name none, none).
        UNKNOWN_DAMAGE_TYPE,
        // The gun it names fires rounds of a type the server knows, and the claim names another type its shot
        // does not.
        NOT_ITS_DAMAGE_TYPE,
        // The victim stands beyond the range of the weapon named.
        BEYOND_RANGE,
        // A blast centred beyond any shot's reach of the actor.
        CENTRE_TOO_FAR,
        // The world stands between the actor's eyes and the hit point, and the weapon's rounds
        // do not pass through.
        NO_SIGHT,
        // The hit point lies off the victim's bounds, beyond the room for its moves.
        OFF_VICTIM,
        // More damage than one hit of the weapon named deals, or less than none.
        DAMAGE_TOO_HIGH,
        // A blast wider than the explosive it could come from makes.
        RADIUS_TOO_LARGE,
        // More hits than the weapon fires in the time since the claimant's last ones.
        TOO_FAST,
        // The weapon's server copy holds no round, and fired none, the claim could come from.
        NO_ROUNDS,
        // No explosive round the actor holds, no projectile of its that went off there, and no
        // explosive a taken hit of its struck on its own part there a moment ago, that the blast could come from.
        NO_EXPLOSIVE,
        // A blast stronger than any explosive the actor holds of its width makes.
        BLAST_TOO_STRONG,
        // The claim is of a projectile of the actor's that the server set off there, whose blast the
        // server dealt when it went off: the claim is the thrower's honest word, and adds nothing.
        DEALT_AT_DETONATION,
        // A shot's blast that nothing backs yet, held for the hit right behind it (fHELD_BLAST_SECONDS):
        // NoteTakenHit applies it when that hit backs it.
        HELD,
        // A held blast whose hit did not come, or no hit of which backed it.
        NO_HIT_CAME,
        // The claim names as its attacker or instigator a turret or vehicle its actor does not man.
        NOT_MANNED,
    };

    // The zones the server's twin of a victim shows along a line, its bones moved by xBodyOffset, tested bone by
    // bone: each zone once, the bone met first (-1: none), the key of the nearest hittable attachment met
    // (-1: none), and whether a critical zone is among them.
    struct Zones
    {
        u32 auZones[16] = {};
        u32 uNum = 0;
        s32 iNearestBone = -1;
        s32 iNearestAttachment = -1;
        bool bCritical = false;
    };
    static Zones MeasureZones(u32 uVictimGuid, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xAt,
                              const Kelto_Vector_3& xBodyOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // A claim above a plain hit's damage (fPlainMax) of the weapon holds when the server's twin of the victim shows the
    // claimed line in a zone that allows it: a kill in a critical zone within the weapon's critical range, a kill
    // of a critical sphere (a gun of the first two slots, the line on from the point meeting the sphere about the
    // twin's marker, in a zone that sphere guards), or the zones' damage multiplier; the twin's bones moved by
    // xBodyOffset.
    static bool IsZoneHit(const Talmor_InventoryWeapon_RangedWeapon& xWeapon, const Talmor_EntityDamage_RequestVictim& xRequest,
                          const Kelto_Vector_3& xEyes, f32 fPlainMax,
                          const Kelto_Vector_3& xBodyOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f));

    // What one gun can do in one hit.
    struct Reach
    {
        f32 fRange = 0.0f;
        f32 fHitDamage = 0.0f;
        bool bPassesThrough = false;
        bool bArmed = false;
    };

    // Judges a victim request a remote machine sent; TAKEN for the server's own. rfMeasure is
    // what the refusal measured (the distance, or the damage), for its report. A zone claim whose
    // zone the victim's bones do not show is taken as a plain hit of its weapon: rxRequest is
    // left as that hit.
    static Verdict JudgeVictim(const Kelto_Message& xMessage, const Claimant& xClaimant,
                               Talmor_EntityDamage_RequestVictim& rxRequest, f32& rfMeasure);
    // A client's frame sends its unguaranteed messages ahead of its guaranteed ones, so a hit claim
    // reaches the server before the reload, the weapon switch, the pickup or the mount it follows. A received
    // victim request refused for what such a message changes (WaitsForEarlierMessages: no round in its weapon,
    // its gun carried but not in hand, or no gun of that name held at all) waits up to fHELD_CLAIM_SECONDS for
    // what its machine sent before it: JudgeHeldClaims hands it
    // to fnJudge again each frame (the handler's whole road, which takes it once backed), and refuses and
    // notes it when its hold ends. At most uHELD_CLAIMS_PER_MACHINE wait; a claim past them is refused at
    // once, so holding lets a forger do nothing it could not do without. True: held (neither taken nor
    // refused now). fnJudge answers false when it had nothing to judge the claim by.
    static constexpr f32 fHELD_CLAIM_SECONDS = 0.5f;
    static constexpr u32 uHELD_CLAIMS_PER_MACHINE = 8;
    static bool HoldVictimClaim(const Kelto_Message& xMessage, Verdict eVerdict, f32 fMeasure, u32 uVictimGuid,
                                f32 fDamage, std::function<bool(const Kelto_Message&)> fnJudge);
    static void JudgeHeldClaims();
    // Whether a guaranteed message its machine sent before the claim can turn that verdict into TAKEN. A
    // forged value, a victim out of reach or out of sight stays as it is.
    static bool WaitsForEarlierMessages(Verdict eVerdict);
    // Judges a radial request a remote machine sent: its centre within a shot's reach of the
    // claimant's actor, its damage and radii those of an explosive the server knows of (above),
    // whose round, detonation or carried item it spends. A claim of a detonation is
    // DEALT_AT_DETONATION: that blast has hurt its victims already, and is not applied again. A
    // shot's blast (its sequence id not 0) that nothing backs yet is HELD: the hit that struck the
    // carried explosive comes right behind it, and NoteTakenHit applies the blast then (its world
    // test the server's), or refuses it once its hold has passed.
    static Verdict JudgeRadial(const Kelto_Message& xMessage, const Claimant& xClaimant,
                               const Talmor_EntityDamage_RequestRadial& xRequest, f32& rfMeasure);
    // The server set off a projectile of that owner at that place, with that blast; it backs one
    // radial claim of the owner's for the next fDETONATION_SECONDS.
    static void NoteDetonation(u32 uOwnerGuid, const Kelto_Vector_3& xAt, f32 fDamage, f32 fInnerRadius,
                               f32 fOuterRadius);
    static const char* Describe(Verdict eVerdict);
    // The one limiter of every refusal these bounds make, victim and radial alike.
    static Kelto_ReportLimiter& Reports();

    // Charges one hit to the actor's weapon of that item hash (its fastest when it holds none of
    // it) at this frame's time: TAKEN, TOO_FAST or NO_ROUNDS (also for an actor that holds no
    // ranged weapon). rfRoundsPerSecond is the rate it was held to, for a report.
    static Verdict ChargeHit(const Talmor_ServerEntity_Actor& xActor, u32 uWeaponHash, f32& rfRoundsPerSecond);
    // The same for that gun of the actor's (its own, or the one it mans), as JudgeVictim found it.
    static Verdict ChargeGun(const Talmor_ServerEntity_Actor& xActor, Talmor_InventoryWeapon_RangedWeapon& rxGun,
                             f32& rfRoundsPerSecond);
    // Visits every gun (a ranged weapon that fires bullets, launchers aside) the actor holds, and
    // those of the turret or vehicle it mans, until the visit answers false.
    static void ForEachHeldGun(const Talmor_ServerEntity_Actor& xActor,
                               const std::function<bool(Talmor_InventoryWeapon_RangedWeapon&)>& fnVisit);
    // Forgets every claimant's ledger, every detonation, every taken hit and every held blast (a new match, or a test's next case).
    static void ForgetClaims();
};

#endif
