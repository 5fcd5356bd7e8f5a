#ifndef TALMOR_RANGEDWEAPON_SHOTWORLD_H
#define TALMOR_RANGEDWEAPON_SHOTWORLD_H

// Everything a ranged weapon's shot asks of the world around it: the line of
// sight of each bullet step, the wind, what the owner is doing, what a victim
// is, and where the shot's damage, effect and notice records go. The game's own
// answers are the default; a test puts its own world in their place.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_LOS_InputData;
class Kelto_Matrix_3x3;
class Kelto_LOS_Result;
class Kelto_RandomGenerator;
class Talmor_BoneSurfaceIntersectionList;
class Talmor_EntityDamage_ApplyToEntity;
class Talmor_EntityDamage_ApplyToEnvironment;
class Talmor_EntityDamage_RequestRadial;
class Talmor_EntityDamage_RequestVictim;
class Talmor_EntityDamage_Trail;
class Talmor_Rangefinder;

// What the firing code reads of the weapon owner's client actor on this machine.
struct Talmor_RangedWeapon_OwnerView
{
    bool bClientActor = false;
    // The owner is another object (a vehicle, a turret) of which this machine has a client copy.
    bool bClientObject = false;
    bool bPlayerControlled = false;
    bool bLocalPlayer = false;
    bool bHasCamera = false;
    u32 uCameraMode = 0;
    // Where the owner's camera is and looks, with a camera.
    Kelto_Vector_3 xCameraPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xCameraForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Matrix_3x3 xCameraOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // The client actor's stance: 0 crouching, 1 prone, 2 standing, 3 incapacitated.
    u32 uStance = 0;
    u32 uMovementState = 0;
    bool bHasInputHandler = false;
    u32 uAimingMode = 0;
    bool bOnTurret = false;
    Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    // The aim direction of the owner's server actor, when it has one.
    bool bHasAimDirection = false;
    Kelto_Vector_3 xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    // The owner's server actor is one the AI ignores (its blueprint says so).
    bool bIgnoredByAI = false;
    // The client actor's rangefinder record, null without one.
    Talmor_Rangefinder* pxRangefinder = nullptr;
    f32 fSyncedTime = 0.0f;
    // The owner's side (its allegiance), which its kills must not be on.
    u32 uTeam = 0;
    // The shooter holds its breath (its scope record's flag).
    bool bHoldingBreath = false;
};

// The part of the owner view that the spread follows, which every gun of every
// client actor reads every frame: the client actor's lookup alone.
struct Talmor_RangedWeapon_OwnerStance
{
    // As in the owner view: stance 0 crouching, 1 prone, 2 standing, 3 incapacitated.
    u32 uStance = 0;
    u32 uMovementState = 0;
    bool bPlayerControlled = false;
    bool bHasCamera = false;
    u32 uCameraMode = 0;

    static Talmor_RangedWeapon_OwnerStance FromView(const Talmor_RangedWeapon_OwnerView& xView)
    {
        Talmor_RangedWeapon_OwnerStance xStance;
        xStance.uStance = xView.uStance;
        xStance.uMovementState = xView.uMovementState;
        xStance.bPlayerControlled = xView.bPlayerControlled;
        xStance.bHasCamera = xView.bHasCamera;
        xStance.uCameraMode = xView.uCameraMode;
        return xStance;
    }
};

// What a bullet's hit handling reads of the entity it struck.
struct Talmor_RangedWeapon_VictimView
{
    bool bPhysicalObject = false;
    // A client container of the victim's GUID.
    bool bContainer = false;
    bool bActor = false;
    bool bPlayerControlled = false;
    bool bAIControlled = false;
    bool bDead = false;
    // The victim's hit record, written by this frame's line of sight.
    bool bHitRecordThisFrame = false;
    bool bHasSurfaceData = false;
    s32 iRecordPartId = -1;
    Kelto_Vector_3 xRecordExitPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const Talmor_BoneSurfaceIntersectionList* pxIntersections = nullptr;
    // How deep along the ray the record's part lies.
    f32 fRecordPartDepth = 0.0f;
    // The zone classes of the bones the hit record marks.
    static constexpr u32 uMAX_ZONES = 16;
    u32 auZoneClasses[uMAX_ZONES] = {};
    u32 uNumZones = 0;

    // The record's entry and exit materials and the part the bullet left by.
    u32 uRecordEntryMaterial = 0;
    u32 uRecordExitMaterial = 0;
    s32 iRecordExitPartId = -1;

    // What the bullet camera reads: where the victim is, where it will be when the bullet
    // arrives, and its camera blueprint hash (0: none).
    Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xPredictedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 uCameraHash = 0;
    bool bTagged = false;

    // What a kill and its score read.
    f32 fHealth = 0.0f;
    bool bIncapacitated = false;
    // The victim counts for the score (its score flag).
    bool bCountsForScore = true;
    bool bTarget = false;
    // The victim's side (its allegiance).
    u32 uTeam = 0;
    u32 uMovementState = 0;
    Kelto_Vector_3 xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The victim blueprint's "score", and what it gives a bullet in a vehicle's fuel cap: the score
    // (0x2788F062) and the bullet camera (0x05400FEE).
    f32 fScore = 0.0f;
    f32 fFuelCapScore = 0.0f;
    u32 uFuelCapCamera = 0;

    bool HasZone(u32 uZoneClass) const
    {
        for (u32 u = 0; u < uNumZones && u < uMAX_ZONES; ++u)
            if (auZoneClasses[u] == uZoneClass)
                return true;
        return false;
    }
};

// An explosive a victim carries, struck by a bullet.
struct Talmor_RangedWeapon_CarriedExplosive
{
    u32 uGroupHash = 0;
    u32 uItemHash = 0;
    // The explosive's blueprint hash 0x3C3875A6: the bullet camera it asks for.
    u32 uCameraOverride = 0;
    u32 uDamageTypeHash = 0;
    f32 fDamage = 0.0f;
    f32 fInnerRadius = 0.0f;
    f32 fOuterRadius = 0.0f;
    f32 fImpulse = 0.0f;
};

// An actor a passing bullet may startle.
struct Talmor_RangedWeapon_NearMissActor
{
    u32 uGuid = 0;
    Kelto_Vector_3 xReferencePoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool bAIControlled = false;
};

class Talmor_RangedWeapon_ShotWorld
{
public:
    static constexpr u32 uNEAR_MISS_PAYLOAD_SIZE = 28;
    static constexpr u32 uCREATE_PROJECTILE_SIZE = 60;

    virtual ~Talmor_RangedWeapon_ShotWorld() {}

    // The world and the entities along the ray, ignoring the ray's own entity.
    virtual void QueryWorldAndEntities(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    // The static world alone.
    virtual void QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    virtual Kelto_Vector_3 GetWorldWind();
    virtual Talmor_RangedWeapon_OwnerView GetOwnerView(u32 uOwnerGuid);
    // The same answers as the owner view's fields of that name, without the rest of the view.
    virtual Talmor_RangedWeapon_OwnerStance GetOwnerStance(u32 uOwnerGuid);
    // The aim assist's target: the client actor nearest along the ray that it passes close to, within
    // fMaxDistance and not uIgnoreGuid; false when there is none.
    virtual bool FindAimAssistTarget(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fMaxDistance,
                                     u32 uIgnoreGuid, u32& ruTargetGuid);
    // The centre of the target's head box (bone 10 of its skeleton) in the world; false without one.
    virtual bool GetTargetHeadCentre(u32 uTargetGuid, Kelto_Vector_3& rxCentre);
    // The point others aim at on the target; false without the target.
    virtual bool GetTargetAimPoint(u32 uTargetGuid, Kelto_Vector_3& rxPoint);
    virtual Talmor_RangedWeapon_VictimView GetVictimView(u32 uVictimGuid);
    // The marker's world transform on the owner's model (an actor's skin, a turret's or vehicle's
    // model); false when the owner has no model or its model no such marker. ruSkinHash gets the
    // model's skin hash (0 without one) either way.
    virtual bool GetOwnerMarkerTransform(u32 uOwnerGuid, u32 uMarkerHash, Kelto_Vector_3& rxPosition,
                                         Kelto_Matrix_3x3& rxOrientation, u32& ruSkinHash);
    // Where a shot leaves when the owner's model gives no muzzle: an actor's eyes, the point its
    // brain aims from, with its orientation; a vehicle's gun of the weapon's group from its turret,
    // along the turret's aim; or another object's origin. False when the owner is none of these.
    virtual bool GetOwnerFallbackMuzzle(u32 uOwnerGuid, u32 uGroupHash, Kelto_Vector_3& rxPosition,
                                        Kelto_Matrix_3x3& rxOrientation);
    // The victim's multiplier for a damage type.
    virtual f32 GetDamageMultiplier(u32 uVictimGuid, u32 uDamageTypeHash);
    // The victim's item of a carried explosive matching the part; false when it carries none there.
    virtual bool FindCarriedExplosive(u32 uVictimGuid, s32 iPartId, Talmor_RangedWeapon_CarriedExplosive& rxOut);
    // Whether the victim reports the part's bone as a weak point.
    virtual bool IsWeakPoint(u32 uVictimGuid, s32 iPartId);
    // An intact vehicle of that GUID, whose fuel cap a bullet may strike.
    virtual bool IsIntactVehicle(u32 uVictimGuid);
    // A marker's world position on the victim; false when it has none.
    virtual bool GetVictimMarker(u32 uVictimGuid, u32 uMarkerHash, Kelto_Vector_3& rxPosition);
    // The explosive's removal from the victim's inventory, delivered with the bullet's flight.
    virtual void SendRemoveItem(u32 uFromGuid, u32 uToGuid, u32 uGroupHash, u32 uItemHash, f32 fFlightTime,
                                u32 uPathIndex);
    // The current shot of a player: the bodies' bullet tests lead them by the bullet's flight from the
    // start and test their bones (in detail for a scoped slot-0 shot); an occupant its turret shoots past
    // is skipped. Ended after every traced bullet.
    virtual void BeginCurrentShot(const Kelto_Vector_3& xStart, f32 fMuzzleSpeed, bool bDetailedBones);
    virtual void SetCurrentShotOccupant(u32 uOccupantGuid);
    virtual void EndCurrentShot();
    // Whether the victim's collision proxy fits at a position.
    virtual bool CanPlaceCollisionProxy(u32 uVictimGuid, const Kelto_Vector_3& xPosition);
    // An entity's "Position" property; false when it has none.
    virtual bool GetEntityPosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    // A sound at the owner's marker, from the owner.
    virtual void PlayOwnerSound(u32 uSound, u32 uOwnerGuid, u32 uMarkerHash);
    // The actors a shot's notices go to: the players' actors, then the active AI actors.
    virtual u32 CollectNearMissActors(Talmor_RangedWeapon_NearMissActor* axOut, u32 uMax);
    // A shot's recoil kick on the aim of the shooter's actor (its input handler's pending recoil).
    virtual void AddRecoil(u32 uActorGuid, f32 fKick);

    virtual void SendVictimDamage(const Talmor_EntityDamage_RequestVictim& xRecord, u32 uFromGuid, f32 fFlightTime,
                                  u32 uPathIndex);
    virtual void SendRadialDamage(const Talmor_EntityDamage_RequestRadial& xRecord, u32 uFromGuid, f32 fFlightTime,
                                  u32 uPathIndex);
    virtual void SendEnvironmentRecord(const Talmor_EntityDamage_ApplyToEnvironment& xRecord, u32 uFromGuid,
                                       f32 fFlightTime, u32 uPathIndex);
    virtual void SendEntityRecord(const Talmor_EntityDamage_ApplyToEntity& xRecord, u32 uFromGuid, u32 uToGuid);
    virtual void SendTrail(const Talmor_EntityDamage_Trail& xRecord, u32 uFromGuid);
    virtual void SendNearMiss(u32 uFromGuid, u32 uToGuid, const u8 (&aucPayload)[uNEAR_MISS_PAYLOAD_SIZE]);
    // A launcher's round, to be made by the owner's server actor; false when no message could be made.
    virtual bool SendCreateProjectile(u32 uOwnerGuid, const u8 (&aucPayload)[uCREATE_PROJECTILE_SIZE]);

    // The world every weapon asks; null puts back the game's own.
    static void Set(Talmor_RangedWeapon_ShotWorld* pxWorld);
    static Talmor_RangedWeapon_ShotWorld& Get();
    // The generator the visual side of a shot draws from (the pellet pattern).
    static Kelto_RandomGenerator& GetEffectsRandom();
};

#endif
