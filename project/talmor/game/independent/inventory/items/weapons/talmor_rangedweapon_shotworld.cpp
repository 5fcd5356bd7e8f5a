/*
 * Answers a ranged weapon's questions about the game by looking entities up by GUID at each call,
 * and turns its shot records into network messages. Weapons reach these methods through one
 * replaceable pointer, so the virtual calls land either here or in a world a test has put in. The
 * object itself keeps no data: a shot's bullet-test state lives in statics of the client physical
 * object, which is why a traced bullet has to be opened with BeginCurrentShot, queried, and closed
 * with EndCurrentShot. Lookups that find nothing give a default view, false or no action. Records
 * tied to a bullet's arrival carry its flight time and path index, while notices and projectile
 * requests are sent at once.
 */
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_placement.h"

namespace
{
// Blueprint and property keys, given as ready-made hashes. The getter used with a key fixes the
// type of its value: the fuel cap score is read as a float, the two camera keys as hashes, and the
// position key goes to an entity's GetProperty.
const u32 uKEY_CAMERA_OVERRIDE = 0x3C3875A6;
const u32 uPROPERTY_POSITION = 0x02A6AF24;
const u32 uKEY_FUEL_CAP_SCORE = 0x2788F062;
const u32 uKEY_FUEL_CAP_CAMERA = 0x05400FEE;

// The default world has static storage, so the pointer below has a valid target from the start and
// can return to it whenever a replacement is withdrawn.
Talmor_RangedWeapon_ShotWorld s_xGameWorld;
Talmor_RangedWeapon_ShotWorld* s_pxWorld = &s_xGameWorld;
// One generator serves every caller of GetEffectsRandom, so each draw moves the sequence on for
// the next caller. Code that decides hits or damage should stay off it if its results must not
// depend on how many effects were drawn.
Kelto_RandomGenerator s_xEffectsRandom(0x5EED);
} // namespace

// Only the pointer is kept, with no ownership taken: a replacement world has to outlive its use
// here, and its owner should call Set with null before destroying it. Because null maps to the
// game's world, Get can dereference the pointer without a test.
void Talmor_RangedWeapon_ShotWorld::Set(Talmor_RangedWeapon_ShotWorld* pxWorld)
{
    s_pxWorld = pxWorld ? pxWorld : &s_xGameWorld;
}

Talmor_RangedWeapon_ShotWorld& Talmor_RangedWeapon_ShotWorld::Get() { return *s_pxWorld; }

// The pellet patterns and the spent cases draw from a generator of their own, so that what a shot looks like
// never moves the game's shared random sequence.
Kelto_RandomGenerator& Talmor_RangedWeapon_ShotWorld::GetEffectsRandom() { return s_xEffectsRandom; }

void Talmor_RangedWeapon_ShotWorld::QueryWorldAndEntities(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    // The query hands back a pointer, whose result is assigned into the caller's object. That lets
    // a replacement world fill rxResult directly, without keeping a result object alive after the
    // call. The zero counts and null lists mean that no extra lists go with the query; what to
    // ignore has to be set in xInput.
    rxResult = *Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 0, nullptr);
}

void Talmor_RangedWeapon_ShotWorld::QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    rxResult = *Kelto_LOS::QueryWorld(xInput);
}

Kelto_Vector_3 Talmor_RangedWeapon_ShotWorld::GetWorldWind()
{
    return Talmor_ClientEntity_Affector_Wind::GetWindVelocity();
}

// The actor search also reports a distance and a weight, which end here in locals: a caller learns
// only which target was found. ruTargetGuid means something only when the result is true.
bool Talmor_RangedWeapon_ShotWorld::FindAimAssistTarget(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                                        f32 fMaxDistance, u32 uIgnoreGuid, u32& ruTargetGuid)
{
    f32 fDistance = 0.0f, fWeight = 0.0f;
    return Talmor_ClientEntity_Actor::FindActorNearRay(xOrigin, xDirection, fMaxDistance, uIgnoreGuid, ruTargetGuid,
                                                       fDistance, fWeight);
}

// Finds the head from the actor's collision skeleton, not from a model marker. Every failure
// returns before rxCentre is written, so a caller may preset it with a fallback point.
bool Talmor_RangedWeapon_ShotWorld::GetTargetHeadCentre(u32 uTargetGuid, Kelto_Vector_3& rxCentre)
{
    const u32 uHEAD_BONE = 10;
    Talmor_ClientEntity_Actor* pxTarget = Talmor_ClientEntity_Actor::FindByGUID(uTargetGuid);
    Talmor_BoneLOSBody* pxBody = pxTarget ? pxTarget->GetBoneLOSBody() : nullptr;
    Kelto_Bounding_Box xBox;
    // The order of these tests matters: skin 0 must exist before its bone count is asked for, and
    // the bone index must be below that count before its box is read. A skin with 10 collision
    // bones has indices 0 to 9, so bone 10 is refused there, while one with 11 passes on to the
    // box test.
    if (!pxBody || pxBody->GetNumSkins() == 0 || uHEAD_BONE >= pxBody->GetNumCollisionBones(0) ||
        !pxBody->GetBoneTestBox(0, uHEAD_BONE, xBox))
        return false;
    // The box centre is an offset inside the bone's frame, so the bone's world position and
    // orientation are both needed to place it. Adding the centre to the position without turning
    // it would be right only for a bone aligned with the world axes.
    Kelto_Vector_3 xBone;
    Kelto_Matrix_3x3 xBoneOrientation;
    pxBody->GetBoneWorldTransform(uHEAD_BONE, true, xBone, xBoneOrientation);
    // The box is in the bone's frame (the matrix's product with a vector on its left undoes it).
    rxCentre = xBone + xBox.GetCentre() * xBoneOrientation;
    return true;
}

// Unlike GetTargetHeadCentre this needs no collision body, only the client actor, so it can still
// answer for a target whose head box can't be read. rxPoint is left untouched when the actor isn't
// found.
bool Talmor_RangedWeapon_ShotWorld::GetTargetAimPoint(u32 uTargetGuid, Kelto_Vector_3& rxPoint)
{
    Talmor_ClientEntity_Actor* pxTarget = Talmor_ClientEntity_Actor::FindByGUID(uTargetGuid);
    if (!pxTarget)
        return false;
    // The actor's head point is the chest point that others aim at.
    pxTarget->GetHeadPosition(rxPoint, false);
    return true;
}

Talmor_RangedWeapon_OwnerView Talmor_RangedWeapon_ShotWorld::GetOwnerView(u32 uOwnerGuid)
{
    Talmor_RangedWeapon_OwnerView xView;
    // The server actor is looked up first and on its own, because its aim direction and AI flag
    // have to reach the view even when the early return below is taken for want of a client actor.
    if (const Talmor_ServerEntity_Actor* pxServerActor = Talmor_ServerEntity_Actor::FindByGUID(uOwnerGuid))
    {
        xView.bHasAimDirection = true;
        xView.xAimDirection = pxServerActor->GetAimDirection();
        xView.bIgnoredByAI = pxServerActor->IsAIIgnored();
    }
    // An owner without a client actor gets at most a position and a forward direction, and
    // bClientObject tells whether even those are real. Stance, team, camera and synced time keep
    // their defaults on that path, so readers must test bClientActor before they trust a zero in
    // them.
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uOwnerGuid);
    if (!pxActor)
    {
        if (Kelto_ClientEntity_PhysicalObject* pxObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(uOwnerGuid))
        {
            xView.bClientObject = true;
            xView.xPosition = pxObject->GetPosition();
            xView.xForward = pxObject->GetOrientation().GetColumn2();
        }
        return xView;
    }
    xView.bClientActor = true;
    xView.bPlayerControlled = pxActor->IsPlayer();
    xView.bLocalPlayer = pxActor->IsLocalPlayer();
    xView.bHasCamera = pxActor->GetCamera() != nullptr;
    // Camera mode 0 is also the field's default, so bHasCamera is what separates a camera in mode
    // 0 from no camera at all. The camera's forward is the third column of its orientation, the
    // same convention as for the actor and object forwards.
    if (xView.bHasCamera)
    {
        const Talmor_Actor_Camera& rxCamera = *pxActor->GetCamera();
        xView.uCameraMode = rxCamera.GetMode();
        xView.xCameraPosition = rxCamera.GetPosition();
        xView.xCameraForward = rxCamera.GetOrientation().GetColumn2();
        xView.xCameraOrientation = rxCamera.GetOrientation();
    }
    xView.uStance = pxActor->GetStance(false);
    xView.uMovementState = pxActor->GetMovementState(false);
    // The aiming mode works the same way: a 0 counts only together with bHasInputHandler.
    if (const Talmor_Actor_InputHandler* pxInput = pxActor->GetInputHandler())
    {
        xView.bHasInputHandler = true;
        xView.uAimingMode = pxInput->GetAimingType();
    }
    xView.bOnTurret = pxActor->IsOnTurret();
    xView.fSyncedTime = Kelto_Timers::GetSyncedTime();
    // No client actor is given a rangefinder record to measure with, so the scoped prediction runs without one.
    xView.xPosition = pxActor->GetPosition();
    xView.xForward = pxActor->GetOrientation().GetColumn2();
    xView.uTeam = pxActor->GetAllegiance();
    // Only the local player's actor has a heart and so a breath to hold.
    const Talmor_Actor_HeartRate* pxHeart = pxActor->GetHeartRate();
    // An actor without a heart rate object reads as not holding its breath, which covers every
    // actor but the local player's.
    xView.bHoldingBreath = pxHeart && pxHeart->IsBreathHoldActive();
    return xView;
}

// Reads the same five values, through the same calls, as GetOwnerView, but skips the server
// lookup, the input handler and the heart. A change to how either method gets one of them must be
// made in both, or the spread would differ between a caller using this and one using
// OwnerStance::FromView. An unknown owner gives the defaults, which read as a crouching stance (0)
// without a camera.
Talmor_RangedWeapon_OwnerStance Talmor_RangedWeapon_ShotWorld::GetOwnerStance(u32 uOwnerGuid)
{
    Talmor_RangedWeapon_OwnerStance xStance;
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uOwnerGuid);
    if (!pxActor)
        return xStance;
    xStance.bPlayerControlled = pxActor->IsPlayer();
    if (const Talmor_Actor_Camera* pxCamera = pxActor->GetCamera())
    {
        xStance.bHasCamera = true;
        xStance.uCameraMode = pxCamera->GetMode();
    }
    xStance.uStance = pxActor->GetStance(false);
    xStance.uMovementState = pxActor->GetMovementState(false);
    return xStance;
}

bool Talmor_RangedWeapon_ShotWorld::GetOwnerMarkerTransform(u32 uOwnerGuid, u32 uMarkerHash, Kelto_Vector_3& rxPosition,
                                                            Kelto_Matrix_3x3& rxOrientation, u32& ruSkinHash)
{
    // Cleared before any return, so the caller never reads a stale hash from an earlier owner. The
    // marker comes from the server object and the hash from the client object of the same GUID, so
    // with no server object the method returns before the hash is looked up.
    ruSkinHash = 0;
    Kelto_ServerEntity_PhysicalObject* pxOwner = Kelto_ServerEntity_PhysicalObject::FindByGUID(uOwnerGuid);
    if (!pxOwner)
        return false;
    if (const Kelto_ClientEntity_PhysicalObject* pxClient = Kelto_ClientEntity_PhysicalObject::FindByGUID(uOwnerGuid))
        ruSkinHash = pxClient->GetModelSkinHash();
    // The same lookup the Fire Weapon node's friendly-fire test and the "Muzzle Position" property use.
    return pxOwner->GetMarkerTransform(uMarkerHash, &rxPosition, &rxOrientation, true, -1, false);
}

bool Talmor_RangedWeapon_ShotWorld::GetOwnerFallbackMuzzle(u32 uOwnerGuid, u32 uGroupHash, Kelto_Vector_3& rxPosition,
                                                           Kelto_Matrix_3x3& rxOrientation)
{
    // The cases run from the most specific to the most general. An actor is itself a physical
    // object, so testing for plain objects first would put its shots at its origin instead of its
    // eyes.
    if (const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uOwnerGuid))
    {
        pxActor->GetEyesPoint(rxPosition, false);
        rxOrientation = pxActor->GetOrientation();
        return true;
    }
    Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uOwnerGuid);
    // The cast gives null both for a missing object and for one that isn't a vehicle, so no
    // separate null test is needed. A vehicle that has no gun for the group isn't a failure: it
    // falls through to the plain object case and shoots from its origin.
    if (auto* pxVehicle = dynamic_cast<Talmor_ServerEntity_Vehicle*>(pxObject))
    {
        Kelto_Vector_3 xDirection(0.0f, 0.0f, 1.0f);
        if (pxVehicle->GetGunFallbackMuzzle(uGroupHash, rxPosition, xDirection))
        {
            // The gun supplies only a direction, while callers expect a full orientation, so one
            // is built around that direction.
            Kelto_Matrix_3x3::FromDirection(rxOrientation, xDirection);
            return true;
        }
    }
    if (pxObject)
    {
        rxPosition = pxObject->GetPosition();
        rxOrientation = pxObject->GetOrientation();
        return true;
    }
    return false;
}

Talmor_RangedWeapon_VictimView Talmor_RangedWeapon_ShotWorld::GetVictimView(u32 uVictimGuid)
{
    // The view starts from its defaults and is filled in layers: any physical object, then its
    // blueprint, then this frame's hit record, then what only an actor has. Each layer has a flag
    // or a default that shows it was absent, and an unknown GUID returns the untouched defaults
    // with bPhysicalObject false.
    Talmor_RangedWeapon_VictimView xView;
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uVictimGuid, true);
    if (!pxObject)
        return xView;
    xView.bPhysicalObject = true;
    xView.bDead = pxObject->IsDead();
    xView.fHealth = pxObject->GetHealth();
    xView.xVelocity = pxObject->GetSmoothedVelocity();
    xView.xPosition = pxObject->GetPosition();
    // The bullet test leads a moving object by the bullet's flight; that is where the bullet meets it.
    xView.xPredictedPosition = Talmor_ClientEntity_PhysicalObject::GetLastHitTargetPosition();
    xView.uCameraHash = pxObject->GetBulletCamBlueprintHash();
    xView.bTagged = pxObject->IsTagged();
    // Sides are told apart by allegiance.
    xView.uTeam = pxObject->GetAllegiance();
    if (const Kelto_Blueprint* pxBlueprint = pxObject->GetBlueprint())
    {
        xView.fScore = pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID("score"), 0.0f);
        xView.fFuelCapScore = pxBlueprint->GetBlueprintValueFloat(uKEY_FUEL_CAP_SCORE, 0.0f);
        xView.uFuelCapCamera = pxBlueprint->GetBlueprintValueHash(uKEY_FUEL_CAP_CAMERA, 0);
    }
    // The bone test's record of this frame's bullet.
    if (const Talmor_BoneSurfaceIntersectionList* pxList = pxObject->GetBoneIntersectionList())
    {
        // The list stays on the object between frames, so the frame number is what proves it
        // belongs to the present bullet. Without this test a victim struck by other means would
        // show the entry, exit and zones of an older hit.
        if (pxList->GetFrame() == Kelto_Timers::GetFrameNumber())
        {
            xView.bHitRecordThisFrame = true;
            xView.bHasSurfaceData = pxList->GetFirstEntry() != nullptr;
            xView.iRecordPartId = pxList->GetNearestAttachmentID();
            xView.fRecordPartDepth = pxList->GetNearestAttachmentDistance();
            xView.xRecordExitPoint = pxList->GetExitPosition();
            // This points into the victim's own list and isn't owned by the view, so the view
            // should be used up within the frame and not stored.
            xView.pxIntersections = pxList;
            xView.uRecordEntryMaterial = pxList->GetEntryEffect();
            xView.uRecordExitMaterial = pxList->GetExitEffect();
            xView.iRecordExitPartId = pxList->GetExitAttachmentID();
            // An actor's bones are its hit locations, and their hit regions are its zone classes; each class is
            // kept once, as every reader takes the most of any marked bone.
            if (Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid))
                for (u32 uBone = 0; uBone < pxList->GetNumBones(); ++uBone)
                    if (pxList->IsBoneHit(uBone))
                    {
                        const u32 uZone = Talmor_ClientEntity_Actor::GetHitRegion(uBone);
                        // HasZone keeps the classes distinct and the count test keeps the write
                        // inside the array. If the hit bones have regions 2, 2 and 5, the array
                        // gets 2 and 5 and uNumZones ends at 2. Once 16 distinct classes are held,
                        // a further one is dropped.
                        if (!xView.HasZone(uZone) && xView.uNumZones < Talmor_RangedWeapon_VictimView::uMAX_ZONES)
                            xView.auZoneClasses[xView.uNumZones++] = uZone;
                    }
        }
    }
    // No object's data clears the score flag: every victim counts for the score.
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid);
    if (!pxActor)
        return xView;
    xView.bActor = true;
    xView.bPlayerControlled = pxActor->IsPlayer();
    xView.bAIControlled = pxActor->IsAI();
    // Replaces the value taken from IsDead above: for an actor, being alive is decided by the
    // actor itself. The order matters, since the general value would win if it were written last.
    xView.bDead = !pxActor->IsAlive();
    xView.bIncapacitated = pxActor->IsIncapacitated();
    xView.uMovementState = pxActor->GetMovementState(false);
    // No actor's data marks it a target, so no kill is a target kill.
    return xView;
}

// Finds the carried item that matches the struck part, then collects what its explosion would
// need. The result is true as soon as an item is found, even if no projectile data exists for it.
// In that case the damage fields keep what the caller passed in, so rxOut should come in freshly
// constructed, with zero damage and radii.
bool Talmor_RangedWeapon_ShotWorld::FindCarriedExplosive(u32 uVictimGuid, s32 iPartId,
                                                         Talmor_RangedWeapon_CarriedExplosive& rxOut)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uVictimGuid, true);
    Talmor_Inventory_System* pxInventory = pxObject ? pxObject->GetInventorySystem() : nullptr;
    // The part id is signed while the inventory takes an unsigned key, so the default of -1 for no
    // part arrives as 0xFFFFFFFF.
    Talmor_Inventory_Item* pxItem = pxInventory ? pxInventory->FindMatchingItem(static_cast<u32>(iPartId)) : nullptr;
    if (!pxItem)
        return false;
    rxOut.uGroupHash = pxItem->GetGroup() ? pxItem->GetGroup()->GetGroupHash() : 0;
    rxOut.uItemHash = pxItem->GetBlueprint();
    const Kelto_Blueprint* pxBlueprint = pxItem->FindBlueprint();
    rxOut.uCameraOverride = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_CAMERA_OVERRIDE, 0) : 0;
    // The item's blueprint hash serves twice, as the projectile's key and as the blueprint it is
    // read from, because a carried explosive is its own projectile definition.
    if (const Talmor_GenericProjectileData* pxData = Talmor_GenericProjectileData::Find(
            rxOut.uItemHash, Talmor_GenericProjectileData::uBLUEPRINT_TYPE, rxOut.uItemHash))
    {
        rxOut.uDamageTypeHash = pxData->GetExplosionDamageType();
        rxOut.fDamage = pxData->GetExplosionDamage();
        rxOut.fInnerRadius = pxData->GetExplosionInnerRadius();
        rxOut.fOuterRadius = pxData->GetExplosionOuterRadius();
        rxOut.fImpulse = pxData->GetExplosionForce();
    }
    return true;
}

// Opens the bullet-test state that later entity queries use. It is held in statics and not per
// weapon, so only one shot can be open at a time, and the start point and speed given here apply
// to each query until EndCurrentShot.
void Talmor_RangedWeapon_ShotWorld::BeginCurrentShot(const Kelto_Vector_3& xStart, f32 fMuzzleSpeed,
                                                     bool bDetailedBones)
{
    Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(xStart, fMuzzleSpeed, bDetailedBones);
}

// The ignored occupant is separate from the entity named in the ray's own input, so a shot can
// pass both the turret and whoever sits in it.
void Talmor_RangedWeapon_ShotWorld::SetCurrentShotOccupant(u32 uOccupantGuid)
{
    Talmor_ClientEntity_PhysicalObject::SetLOSIgnoreGuid(uOccupantGuid);
}

// Undoes both BeginCurrentShot and SetCurrentShotOccupant. The occupant is cleared even if none
// was set, so a shot from a turret can't leave its occupant skipped by the next shooter's bullets.
void Talmor_RangedWeapon_ShotWorld::EndCurrentShot()
{
    Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    Talmor_ClientEntity_PhysicalObject::ClearLOSIgnoreGuid();
}

bool Talmor_RangedWeapon_ShotWorld::CanPlaceCollisionProxy(u32 uVictimGuid, const Kelto_Vector_3& xPosition)
{
    // Each step of this chain gives null if the one before did, so the single test of the proxy
    // also proves that pxObject is valid for the orientation read below.
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uVictimGuid, true);
    Kelto_Physics_Object* pxBody = pxObject ? pxObject->GetPhysicsObjectOrServers() : nullptr;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (!pxProxy)
        return false;
    Kelto_Physics_EnvironmentCache xCache;
    Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
    // Only the position is hypothetical: the proxy is tried with the orientation the victim has
    // now. A victim that would turn on its way to xPosition needs a different test.
    return Kelto_Physics_Placement::CanPlaceAt(xPosition, pxObject->GetOrientation(), *pxProxy, 0, 0xFFFFFFFFu, 0xFFFF,
                                               true, true, xFeatures);
}

bool Talmor_RangedWeapon_ShotWorld::GetEntityPosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
    Kelto_Any_Type xValue;
    // The three tests run in order and stop at the first failure: the entity must exist, it must
    // answer the property, and the answer must be readable as a vector. The last one catches a
    // property that is present but holds another type.
    return pxEntity && pxEntity->GetProperty(uPROPERTY_POSITION, xValue, Kelto_Any_Type()) && xValue.GetValue(rxPosition);
}

// Does nothing if the sound, the owner or the marker is missing, and the caller isn't told. The
// general entity lookup can return an entity with no model, so the cast comes before the marker is
// asked for.
void Talmor_RangedWeapon_ShotWorld::PlayOwnerSound(u32 uSound, u32 uOwnerGuid, u32 uMarkerHash)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSound);
    Kelto_ServerEntity_PhysicalObject* pxOwner =
        dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_Entity_System::FindServerEntity(uOwnerGuid, true));
    Kelto_Vector_3 xPosition;
    if (pxEvent && pxOwner && pxOwner->GetMarkerTransform(uMarkerHash, &xPosition, nullptr, true, -1, false))
        Kelto_SoundEvent_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f, static_cast<s32>(uOwnerGuid), 1.0f);
}

bool Talmor_RangedWeapon_ShotWorld::IsWeakPoint(u32 /*uVictimGuid*/, s32 /*iPartId*/)
{
    // No object's data names a bone of it a weak point.
    return false;
}

// False covers both a destroyed vehicle and a GUID that is no vehicle, so a false result must not
// be read as meaning a wreck.
bool Talmor_RangedWeapon_ShotWorld::IsIntactVehicle(u32 uVictimGuid)
{
    const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uVictimGuid);
    return pxVehicle && !pxVehicle->IsDestroyed();
}

bool Talmor_RangedWeapon_ShotWorld::GetVictimMarker(u32 uVictimGuid, u32 uMarkerHash, Kelto_Vector_3& rxPosition)
{
    // The victim's pose is its model's, which only its client half carries (an actor's handler gives its
    // animation to that model).
    Kelto_ClientEntity_PhysicalObject* pxVictim = Kelto_ClientEntity_PhysicalObject::FindByGUID(uVictimGuid);
    Kelto_Animation* pxAnimation = pxVictim ? pxVictim->GetAnimation() : nullptr;
    return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarkerHash, &rxPosition, nullptr, true);
}

void Talmor_RangedWeapon_ShotWorld::SendRemoveItem(u32 uFromGuid, u32 uToGuid, u32 uGroupHash, u32 uItemHash,
                                                   f32 fFlightTime, u32 uPathIndex)
{
    // The 8 bytes are two 4-byte hashes, the group at offset 0 and the item at offset 4. The
    // receiver reads by the same layout, so the size and both offsets have to change together with
    // it.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_INVENTORY_REMOVE_ITEM, 8, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, uGroupHash);
    pxMessage->WriteU32(4, uItemHash);
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetToGuid(uToGuid);
    pxMessage->SetGuaranteedDelivery(true);
    // Goes through the message buffer with the flight time instead of straight to the network, so
    // the explosive leaves the inventory when the bullet arrives and not when the trigger is
    // pulled.
    Talmor_MessageBuffer::AddMessage(pxMessage, fFlightTime, uPathIndex);
}

f32 Talmor_RangedWeapon_ShotWorld::GetDamageMultiplier(u32 uVictimGuid, u32 uDamageTypeHash)
{
    // Two lookups: the victim is first reduced to its response hash, then that hash and the damage
    // type select the multiplier. Victims that share a response hash therefore share their
    // multipliers.
    return Talmor_EntityDamage::GetDamageMultiplier(Talmor_EntityDamage_RequestVictim::GetVictimResponseHash(uVictimGuid),
                                                    uDamageTypeHash);
}

// An actor without an input handler, or a GUID with no client actor, takes no recoil. The kick
// goes to the handler and not the camera, so it acts on the aim itself.
void Talmor_RangedWeapon_ShotWorld::AddRecoil(u32 uActorGuid, f32 fKick)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    if (Talmor_Actor_InputHandler* pxInput = pxActor ? pxActor->GetInputHandler() : nullptr)
        pxInput->AddRecoil(fKick);
}

// Fills axOut from the front and returns how many entries are valid; the caller provides room for
// uMax. Players come first so that a full array loses AI actors before players: with uMax 4, three
// players and five living AI actors, the result is the three players and one AI actor.
u32 Talmor_RangedWeapon_ShotWorld::CollectNearMissActors(Talmor_RangedWeapon_NearMissActor* axOut, u32 uMax)
{
    // The players' actors, then every active AI actor still alive. A bullet is measured against
    // the actor's head point, the point that shooters aim at.
    u32 uCount = 0;
    // Add writes without checking the limit, so each loop has to test uCount against uMax before
    // it gets here. With uMax 0 neither loop runs its body and axOut isn't touched.
    auto Add = [&](Talmor_ClientEntity_Actor& rxActor, bool bAIControlled) {
        Talmor_RangedWeapon_NearMissActor& rxOut = axOut[uCount++];
        rxOut.uGuid = rxActor.GetGuid();
        rxActor.GetHeadPosition(rxOut.xReferencePoint, false);
        rxOut.bAIControlled = bAIControlled;
    };
    // A player info may have no actor, or one of another type; the cast gives null for both and
    // the entry is skipped without using up a slot. Unlike the AI loop, this one doesn't ask
    // whether the actor is alive.
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> xInfo(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !xInfo.IsFinished() && uCount < uMax; xInfo.Next())
        if (Talmor_ClientEntity_Actor* pxActor = dynamic_cast<Talmor_ClientEntity_Actor*>(xInfo.GetCurrent()->GetActor()))
            Add(*pxActor, false);
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> xIt(&Talmor_ClientEntity_Actor::GetList(), true);
         !xIt.IsFinished() && uCount < uMax; xIt.Next())
    {
        Talmor_ClientEntity_Actor* pxActor = xIt.GetCurrent();
        if (pxActor->IsActive() && pxActor->IsAI() && pxActor->IsAlive())
            Add(*pxActor, true);
    }
    return uCount;
}

void Talmor_RangedWeapon_ShotWorld::SendVictimDamage(const Talmor_EntityDamage_RequestVictim& xRecord, u32 uFromGuid,
                                                     f32 fFlightTime, u32 uPathIndex)
{
    // To the shooter's own entity, which the server takes a client's claim through; the record names the victim.
    Talmor_EntityDamage_Message_RequestVictim::Send(xRecord, uFromGuid, uFromGuid, fFlightTime, uPathIndex);
}

void Talmor_RangedWeapon_ShotWorld::SendRadialDamage(const Talmor_EntityDamage_RequestRadial& xRecord, u32 uFromGuid,
                                                     f32 fFlightTime, u32 uPathIndex)
{
    Talmor_EntityDamage_Message_RequestRadial::Send(xRecord, uFromGuid, fFlightTime, uPathIndex);
}

void Talmor_RangedWeapon_ShotWorld::SendEnvironmentRecord(const Talmor_EntityDamage_ApplyToEnvironment& xRecord,
                                                          u32 uFromGuid, f32 fFlightTime, u32 uPathIndex)
{
    Talmor_EntityDamage_Message_ApplyToEnvironment::Send(xRecord, uFromGuid, uFromGuid, fFlightTime, uPathIndex);
}

// This record goes to the GUID the caller names, not back to the shooter's entity, and takes no
// flight time, so any delay has to be handled before the call.
void Talmor_RangedWeapon_ShotWorld::SendEntityRecord(const Talmor_EntityDamage_ApplyToEntity& xRecord, u32 uFromGuid,
                                                     u32 uToGuid)
{
    Talmor_EntityDamage_Message_ApplyToEntity::Send(xRecord, uFromGuid, uToGuid);
}

void Talmor_RangedWeapon_ShotWorld::SendTrail(const Talmor_EntityDamage_Trail& xRecord, u32 uFromGuid)
{
    Talmor_EntityDamage_Message_Trail::Send(xRecord, uFromGuid, 0.0f);
}

void Talmor_RangedWeapon_ShotWorld::SendNearMiss(u32 uFromGuid, u32 uToGuid,
                                                 const u8 (&aucPayload)[uNEAR_MISS_PAYLOAD_SIZE])
{
    // The payload arrives as a reference to an array of exactly 28 bytes, so a buffer of another
    // size fails to compile and the length passed here always matches it. A notice is dropped
    // quietly if no message can be allocated.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(TALMOR_MSGID_NEAR_MISS_MESSAGE, uNEAR_MISS_PAYLOAD_SIZE, 0, aucPayload);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetToGuid(uToGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

bool Talmor_RangedWeapon_ShotWorld::SendCreateProjectile(u32 uOwnerGuid,
                                                         const u8 (&aucPayload)[uCREATE_PROJECTILE_SIZE])
{
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, uCREATE_PROJECTILE_SIZE, 0, aucPayload);
    // The assert reports the failure where asserts are active; the test after it still gives the
    // caller a false result if execution goes on, so that the caller can tell that no round was
    // requested.
    KELTO_ASSERT(pxMessage != nullptr, "Unable to create message");
    if (!pxMessage)
        return false;
    // Sender and receiver are both the owner, because its own server actor makes the round. True
    // means only that the request was sent, not that a projectile already exists.
    pxMessage->SetFromGuid(uOwnerGuid);
    pxMessage->SetToGuid(uOwnerGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}
