/*
 * Applies damage on the server: one hit on one victim, a blast around a point, and the engine's
 * radial forces, which are turned into blasts. A blast works in a fixed order: rays along the axes
 * report environment hits to the clients, some actors are reached directly, then the physics
 * bodies in its box are gathered and struck, and traps come last. For each victim in reach it
 * works out distance, falloff and shielding, then builds a victim request. That request scales its
 * damage by the victim's response to the damage type and hands itself to a physical object or a
 * container. The blast asks most of its questions about the surroundings through one replaceable
 * world object. Victims are looked up by GUID shortly before use, because a reaction to damage may
 * destroy other entities.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicsobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{
// Keys for values read out of blueprints, except REWARD_LAST_DAMAGER, which is sent as the payload
// of a reward message.
const u32 AI_DIFFICULTY_DAMAGE = 0xFA77F999u;
const u32 WEAPON_DIFFICULTY_DAMAGE = 0x45B49973u;
const u32 FORCE_COLLISION_EFFECT = 0x00018075u;
const u32 REWARD_LAST_DAMAGER = 0x664C29C9u;
const u32 DAMAGE_TYPE_NO_REWARD = 0xE2AF55FBu;
// A state bit of the engine's physical object that keeps it out of radial damage.
const u32 STATE_BIT_4 = 1u << 4;

// Unit vectors, as ApplyToEnvironment multiplies them by a hit distance to get the hit position.
const Kelto_Vector_3 s_axAxisDirections[6] = {
    Kelto_Vector_3(1.0f, 0.0f, 0.0f),  Kelto_Vector_3(-1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
    Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),  Kelto_Vector_3(0.0f, 0.0f, -1.0f),
};

// Gate at the top of both Apply methods: on a client machine it reports the misuse and returns
// false, and the caller gives up before changing anything.
bool IsServerOrReport()
{
    if (Kelto_Network::IsServer())
        return true;
    KELTO_ASSERT(false, "Cannot call damage application functions on client-machines.");
    return false;
}

// The line-of-sight input's "ignore nothing" is 0, not 999.
u32 IgnoreForRays(u32 uGuid) { return uGuid == KELTO_GUID_UNREGISTERED ? Kelto_LOS::uNO_ENTITY : uGuid; }

// Where a blast meets a victim's sphere: the direction from the blast's centre, the face it meets,
// the hit part and the distance its falloff counts; a ray that meets the victim moves them to
// where it met it.
struct BlastReach
{
    // Starts with an estimate from the victim's bounding sphere, used as it stands when no ray
    // meets the victim. With the blast at the origin, a target at (3, 0, 4) and radius 1,
    // fDistance is 5, the direction (0.6, 0, 0.8) and fEffective 4. A blast inside the sphere
    // gives a negative fEffective.
    BlastReach(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xTarget, f32 fRadius) : xHitPosition(xTarget)
    {
        xDirection = xTarget - xCentre;
        fDistance = xDirection.Magnitude();
        // A victim centred on the blast has no direction away from it: it is pushed down.
        if (fDistance > 0.0f)
            xDirection = xDirection * (1.0f / fDistance);
        else
            xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        // Until a ray supplies a surface normal, the victim is taken to face straight back at the
        // blast.
        xNormal = xDirection * -1.0f;
        fEffective = fDistance - fRadius;
    }
    // The met distance can be larger than the sphere's estimate, say 4.6 instead of 4, so callers
    // must compare fEffective with the outer radius again afterwards. fDistance and xDirection
    // stay as the constructor set them.
    void TakeHit(const Kelto_Vector_3& xCentre, const Kelto_LOS_Result& xHit)
    {
        iHitPart = xHit.m_iPartID;
        xNormal = xHit.m_xNormal;
        xHitPosition = xCentre + xDirection * xHit.m_fDistanceToIntersection;
        fEffective = xHit.m_fDistanceToIntersection;
    }
    // With radii 2 and 6, an effective distance of 3 gives (6 - 3) / (6 - 2) = 0.75. Nothing is
    // clamped at the far end: callers must first turn away an fEffective that is not below fOuter,
    // or the factor could go negative. That same test keeps equal radii from dividing by zero,
    // since no distance is then above fInner and below fOuter.
    f32 Falloff(f32 fInner, f32 fOuter) const
    {
        return fEffective > fInner ? (fOuter - fEffective) / (fOuter - fInner) : 1.0f;
    }

    Kelto_Vector_3 xDirection;
    f32 fDistance = 0.0f;
    Kelto_Vector_3 xNormal;
    f32 fEffective = 0.0f;
    Kelto_Vector_3 xHitPosition;
    // -1 means that no ray has met a part.
    s32 iHitPart = -1;
};

// How far a blast's sight line must be clear: to where its ray met the victim, or to the point it aimed
// at when it met nothing of it (a blast inside the victim's bounds starts within its shapes). The ray
// runs on past the victim to find the far side of its shapes, but the floor or a wall beyond the
// victim, or someone standing behind it, does not shield it.
f32 SightLength(f32 fAimDistance, bool bMet, const Kelto_LOS_Result& xHit)
{
    // With an aim distance of 5, a hit at 4.2 gives 4.2, while a hit at 5.6 or no hit gives 5.
    return bMet && xHit.m_fDistanceToIntersection < fAimDistance ? xHit.m_fDistanceToIntersection : fAimDistance;
}

// Null covers an unregistered GUID, an unknown one and an entity of another kind. Apply relies on
// this to go on and try the GUID as a container.
Talmor_ServerEntity_PhysicalObject* FindGameObject(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_Entity_System::FindServerEntity(uGuid, true));
}

Talmor_ServerEntity_Container* FindGameContainer(u32 uGuid)
{
    return dynamic_cast<Talmor_ServerEntity_Container*>(Kelto_ServerEntity_Container::FindByGUID(uGuid, true));
}

// Falls back to 1, which leaves damage unchanged, both without a blueprint and where the blueprint
// has no value for the key.
f32 DifficultyFactor(const Kelto_Blueprint* pxBlueprint, u32 uKey)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uKey, 1.0f) : 1.0f;
}

// A body sink that hands each body to a callable.
template <class TCallable> class BodySinkOf final : public Talmor_EntityDamage_BodySink
{
public:
    explicit BodySinkOf(TCallable& rxCallable) : m_rxCallable(rxCallable) {}
    bool TakeBody(const Talmor_EntityDamage_Body& xBody) override { return m_rxCallable(xBody); }

private:
    // Held by reference, so the callable must outlive the sink.
    TCallable& m_rxCallable;
};

Talmor_EntityDamage_World s_xServerWorld;
// Null means that Get() answers with s_xServerWorld.
Talmor_EntityDamage_World* s_pxWorld = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// The server's world

Talmor_EntityDamage_World& Talmor_EntityDamage_World::Get() { return s_pxWorld ? *s_pxWorld : s_xServerWorld; }
// Keeps the bare pointer and takes no ownership: a replacement world must stay alive until another
// one, or null, is set. Null brings the server's own world back.
void Talmor_EntityDamage_World::Set(Talmor_EntityDamage_World* pxWorld) { s_pxWorld = pxWorld; }

void Talmor_EntityDamage_World::QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    // Copied into the caller's storage, so nothing here holds on to the pointer the query
    // returned.
    rxResult = *Kelto_LOS::QueryWorld(xInput);
}

// Unlike QueryWorld, this query can stop at entities too, so callers must look at both m_bHitWorld
// and m_uEntityHit to tell what is in the way.
void Talmor_EntityDamage_World::QueryLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    rxResult = *Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 0, nullptr);
}

bool Talmor_EntityDamage_World::HasRenderable(u32 uGuid) { return Kelto_Entity_Renderable::FindByGUID(uGuid) != nullptr; }

bool Talmor_EntityDamage_World::RayTestRenderable(u32 uGuid, const Kelto_LOS_InputData& xInput,
                                                  Kelto_LOS_Result& rxResult)
{
    Kelto_Entity_Renderable* pxRenderable = Kelto_Entity_Renderable::FindByGUID(uGuid);
    // False means either no renderable or a ray that missed; a caller that must tell them apart
    // asks HasRenderable first.
    return pxRenderable && pxRenderable->TestLineOfSight(xInput, rxResult);
}

// Turns each body the broadphase finds in the box into a plain record with a bounding sphere and
// hands it to the sink, one at a time. Nothing is filtered here: skipping owners is the sink's
// business.
void Talmor_EntityDamage_World::QueryBodies(const Kelto_Bounding_Box& xBox, Talmor_EntityDamage_BodySink& rxSink)
{
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(xBox, true, true, true, true);
    for (Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = pxNode->GetObject();
        const Kelto_Bounding_Box& xBounds = pxBody->GetBoundingBox();
        Talmor_EntityDamage_Body rx;
        rx.m_uOwnerGuid = pxBody->GetOwnerGuid();
        rx.m_xPosition = Kelto_Vector_3((xBounds.MinX + xBounds.MaxX) * 0.5f, (xBounds.MinY + xBounds.MaxY) * 0.5f,
                                        (xBounds.MinZ + xBounds.MaxZ) * 0.5f);
        const Kelto_Vector_3 xHalf((xBounds.MaxX - xBounds.MinX) * 0.5f, (xBounds.MaxY - xBounds.MinY) * 0.5f,
                                   (xBounds.MaxZ - xBounds.MinZ) * 0.5f);
        // Half the box's diagonal, so that the sphere encloses the whole box: sides of 2, 4 and 4
        // give halves of 1, 2 and 2 and a radius of 3.
        const f32 fRadius = xHalf.Magnitude();
        // A box without size counts as radius 1, so a ray whose length is based on the radius
        // still runs past the body's centre.
        rx.m_fRadius = fRadius > 0.0f ? fRadius : 1.0f;
        // The part of a container whose mesh owns the body; -1 for every other owner.
        rx.m_iContainerPartId = Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(rx.m_uOwnerGuid, pxBody->GetHandle());
        // The sink ends the walk by returning false, for instance when its list is full.
        if (!rxSink.TakeBody(rx))
            return;
    }
}

// Read from the client entity on this machine; an actor without one counts as not ragdolled.
bool Talmor_EntityDamage_World::IsRagdolled(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    return pxActor && pxActor->IsRagdoll();
}

// Tests the FLAGB_COMMANDS_RECEIVED bit, and gives false for a GUID that is not a server actor.
bool Talmor_EntityDamage_World::GetStateFlag5(u32 uGuid)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    return pxActor && (pxActor->GetFlagsB() & Talmor_ServerEntity_Actor::FLAGB_COMMANDS_RECEIVED) != 0;
}

// Must walk the list with the same arguments as GetActor, or the indices below this count would
// not match the actors GetActor returns.
u32 Talmor_EntityDamage_World::GetNumActors()
{
    u32 uCount = 0;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true);
         !it.IsFinished(); it.Next())
        ++uCount;
    return uCount;
}

// Returns null once the index is past the end, which happens when the list has shrunk since
// GetNumActors was called. Each call walks from the start, so a loop over all actors costs time
// with the square of their number.
Talmor_ServerEntity_PhysicalObject* Talmor_EntityDamage_World::GetActor(u32 uIndex)
{
    // Walked afresh each time: a victim's reaction may add or destroy actors between two calls, and the
    // caller then meets a shifted index rather than a freed actor.
    u32 u = 0;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true);
         !it.IsFinished(); it.Next(), ++u)
        if (u == uIndex)
            return it.GetCurrent();
    return nullptr;
}

bool Talmor_EntityDamage_World::IsActor(u32 uGuid) { return Talmor_ServerEntity_Actor::FindByGUID(uGuid) != nullptr; }

s32 Talmor_EntityDamage_World::FindStruckPart(u32 uVictimGuid, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xAt,
                                              const Kelto_Vector_3& xBodyOffset)
{
    return Talmor_HitClaimBounds::MeasureZones(uVictimGuid, xFrom, xAt, xBodyOffset).iNearestAttachment;
}

// When this returns false, rxPoint is left untouched, so callers set it beforehand. The same holds
// for GetSecondTargetPoint.
bool Talmor_EntityDamage_World::GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return false;
    pxActor->GetTargetPoint(rxPoint);
    return true;
}

bool Talmor_EntityDamage_World::GetSecondTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return false;
    pxActor->GetSecondTargetPoint(rxPoint);
    return true;
}

// ---------------------------------------------------------------------------
// Multipliers and victim requests

f32 Talmor_EntityDamage::GetDamageMultiplier(u32 uResponseHash, u32 uDamageTypeHash)
{
    // The response is looked up before the damage type: a victim without one takes unscaled damage
    // whatever the type, and an unknown type zeroes damage only for victims that have a response.
    const Kelto_Blueprint* pxResponse = Kelto_Blueprint_System::GetBlueprint(uRESPONSE_BLUEPRINT_TYPE, uResponseHash);
    if (!pxResponse)
        return 1.0f;
    const Kelto_Blueprint* pxType = Kelto_Blueprint_System::GetBlueprint(uDAMAGETYPE_BLUEPRINT_TYPE, uDamageTypeHash);
    if (!pxType)
    {
        KELTO_ASSERTF(false, "unknown damage type 0x%08x - zeroing damage", uDamageTypeHash);
        return 0.0f;
    }
    // The nearest level of the type's family that the response names wins.
    u32 uDepth = 0;
    // Climbs from the type itself towards its ancestors. If the response names the parent at 0.5
    // and the grandparent at 2, the result is 0.5. The depth limit ends the walk even if the
    // parents form a loop.
    for (const Kelto_Blueprint* pxLevel = pxType; pxLevel && uDepth < Kelto_Blueprint_System::MAX_PARENT_DEPTH;
         pxLevel = pxLevel->GetParent(), ++uDepth)
    {
        // Presence is asked for separately because a level named with the value 1 must stop the
        // climb, and the default of 1 in the read below could not be told from a missing entry.
        if (pxResponse->FindParameter(pxLevel->GetHashID(), true))
            return pxResponse->GetBlueprintValueFloat(pxLevel->GetHashID(), 1.0f);
    }
    return 1.0f;
}

// Plain copy of the arguments. The two pointers are kept as they are, so the item blueprint and
// the material response must outlive the request. m_bFromAnotherMachine is not an argument and has
// to be set before Apply where it matters.
Talmor_EntityDamage_RequestVictim::Talmor_EntityDamage_RequestVictim(
    u32 uDamageTypeHash, const Kelto_Blueprint* pxItemBlueprint, u32 uAttackerGuid, u32 uInstigatorGuid,
    u32 uSequenceId, f32 fDamage, f32 fTime, u32 uWeaponHash, u32 uVictimGuid, const Kelto_Vector_3& xPosition,
    const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xNormal, f32 fImpulse, const void* pxMaterialResponse,
    u32 uCollisionEffectHash, s32 iHitPart, s32 iSecondaryHitPart, s32 iContainerPartId, const bool abHitFlags[6])
{
    // The tolerance is on the squared length: a length of 1.0001 squares to about 1.0002 and
    // already trips it.
    KELTO_ASSERTF(Kelto_Maths::Abs(xDirection.MagnitudeSquared() - 1.0f) < 1e-4f, "Direction should be normalised");
    m_uDamageTypeHash = uDamageTypeHash;
    m_pxItemBlueprint = pxItemBlueprint;
    m_uAttackerGuid = uAttackerGuid;
    m_uInstigatorGuid = uInstigatorGuid;
    m_uSequenceId = uSequenceId;
    m_fDamage = fDamage;
    m_fTime = fTime;
    m_uWeaponHash = uWeaponHash;
    m_uVictimGuid = uVictimGuid;
    m_xPosition = xPosition;
    m_xDirection = xDirection;
    m_xNormal = xNormal;
    m_fImpulse = fImpulse;
    m_pxMaterialResponse = pxMaterialResponse;
    m_uCollisionEffectHash = uCollisionEffectHash;
    m_iHitPart = iHitPart;
    m_iSecondaryHitPart = iSecondaryHitPart;
    m_iContainerPartId = iContainerPartId;
    // A null array means that all six flags are clear.
    for (u32 i = 0; i < 6; ++i)
        m_abHitFlags[i] = abHitFlags ? abHitFlags[i] : false;
}

// Zero stands for no response. An entity found as a game object is settled there, even without a
// blueprint, and is not tried as a container.
u32 Talmor_EntityDamage_RequestVictim::GetVictimResponseHash(u32 uVictimGuid)
{
    if (Talmor_ServerEntity_PhysicalObject* pxObject = FindGameObject(uVictimGuid))
    {
        const Kelto_Blueprint* pxBlueprint = pxObject->GetBlueprint();
        return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uRESPONSE_BLUEPRINT_TYPE, 0) : 0u;
    }
    // Uses the engine's container lookup, so the response is read from containers that are not of
    // the game's own class as well.
    if (const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uVictimGuid, true))
    {
        const Kelto_Container_Blueprint* pxPart = pxContainer->GetBlueprintPart(uRESPONSE_BLUEPRINT_TYPE);
        return pxPart ? pxPart->GetBlueprintHash() : 0u;
    }
    return 0;
}

// The weapon hash, the material response and the container part are not carried over; only a
// container, which receives the whole request, can read them.
void Talmor_EntityDamage_RequestVictim::ToObjectRequest(Talmor_PhysicalObject_DamageRequest& rx) const
{
    rx.m_uDamageTypeHash = m_uDamageTypeHash;
    rx.m_uSourceBlueprintHash = m_pxItemBlueprint ? m_pxItemBlueprint->GetHashID() : 0u;
    rx.m_uAttackerGuid = m_uAttackerGuid;
    rx.m_uInstigatorGuid = m_uInstigatorGuid;
    // Apply scales m_fDamage before calling this, so the object receives the amount with its
    // response already counted.
    rx.m_fAmount = m_fDamage;
    rx.m_fTime = m_fTime;
    rx.m_uVictimGuid = m_uVictimGuid;
    rx.m_xHitPosition = m_xPosition;
    rx.m_xDirection = m_xDirection;
    rx.m_xSecondVector = m_xNormal;
    rx.m_fImpulse = m_fImpulse;
    rx.m_iHitPart = m_iHitPart;
    rx.m_iSecondaryHitPart = m_iSecondaryHitPart;
    rx.m_uSequenceId = m_uSequenceId;
    rx.m_uCollisionEffectHash = m_uCollisionEffectHash;
    for (u32 i = 0; i < 6; ++i)
        rx.m_abHitFlags[i] = m_abHitFlags[i];
    // A hit may leave an AI soldier lying hurt rather than dead, where its damage type can
    // incapacitate; the weapon's finishing shots (bullet camera, critical zone, critical sphere) kill.
    rx.m_bAllowsIncapacitation = true;
    // Blast victims are built with all flags clear, so none of the three forbids is set for them.
    rx.m_bForbidsIncapacitation = m_abHitFlags[uHIT_FLAG_BULLET_CAMERA];
    rx.m_bForbidsIncapacitationByWeapon = m_abHitFlags[uHIT_FLAG_ZONE_KILL];
    rx.m_bForbidsIncapacitationByScene = m_abHitFlags[uHIT_FLAG_SPHERE_B];
}

// True means that the request was handed to an object or a container, not that health was lost.
// The checks run before the first change, so a refused request keeps its damage as it was.
bool Talmor_EntityDamage_RequestVictim::Apply()
{
    if (!IsServerOrReport())
        return false;
    // A plain image carries any float: health and pushes that are not numbers are never applied.
    if (!std::isfinite(m_fDamage) || !std::isfinite(m_fImpulse) || !std::isfinite(m_xDirection.x) ||
        !std::isfinite(m_xDirection.y) || !std::isfinite(m_xDirection.z) || !std::isfinite(m_xPosition.x) ||
        !std::isfinite(m_xPosition.y) || !std::isfinite(m_xPosition.z))
    {
        // A client's claim can carry them: a note, as every refusal of what a peer sent.
        static Kelto_ReportLimiter s_xNotNumbers;
        KELTO_LIMITED_NOTEF(s_xNotNumbers, "Victim damage request with values that are not numbers; ignoring damage.");
        return false;
    }
    // A client's damage type that the victim's response would read and the server does not know (a blast's
    // of none, whose victims the gate could not see) hurts nobody: a note, as every refusal of what a peer sent.
    const u32 uResponse = GetVictimResponseHash(m_uVictimGuid);
    // The multiplier reads the type only when the victim has a response, so the refusal is tied to
    // the same condition; a victim without a response is still hit at full damage.
    if (m_bFromAnotherMachine && !Talmor_HitClaimBounds::IsKnownDamageType(m_uDamageTypeHash) &&
        Kelto_Blueprint_System::GetBlueprint(uRESPONSE_BLUEPRINT_TYPE, uResponse))
    {
        KELTO_LIMITED_NOTEF(Talmor_HitClaimBounds::Reports(),
                            "Damage request from another machine on %u of %g damage: unknown damage type 0x%08x; refused.",
                            m_uVictimGuid, (double)m_fDamage, m_uDamageTypeHash);
        return false;
    }
    // Scales the request in place, so a request is meant to be applied once: with a multiplier of
    // 0.5, 100 becomes 50, and a second call would make it 25.
    m_fDamage *= GetDamageMultiplier(uResponse, m_uDamageTypeHash);
    if (Talmor_ServerEntity_PhysicalObject* pxObject = FindGameObject(m_uVictimGuid))
    {
        Talmor_PhysicalObject_DamageRequest xRequest;
        ToObjectRequest(xRequest);
        pxObject->ApplyDamage(xRequest, false, true);
        return true;
    }
    if (Talmor_ServerEntity_Container* pxContainer = FindGameContainer(m_uVictimGuid))
    {
        // The container takes the request itself, since it still carries the part that was struck.
        pxContainer->ApplyDamage(*this, nullptr, true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Area and radial requests

bool Talmor_EntityDamage_RequestArea::ApplyToEnvironment(const Kelto_Vector_3& xStart,
                                                         const Kelto_Vector_3& xDirection,
                                                         const Kelto_LOS_Result& xResult)
{
    // No health changes here: the hit is described in a message to all client machines. The radial
    // caller tests m_bHitWorld already, so this check is for other callers.
    if (!xResult.m_bHitWorld)
    {
        KELTO_ASSERT(false, "The LOS-test didn't hit the environment - cannot apply to it.");
        return false;
    }
    Talmor_EntityDamage_ApplyToEnvironment xHit;
    xHit.m_uDamageTypeHash = m_uDamageTypeHash;
    xHit.m_pxItemBlueprint = m_pxItemBlueprint;
    xHit.m_uAttackerGuid = m_uAttackerGuid;
    // The instigator, the sequence and the camera shake are left out even where the request has
    // them.
    xHit.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
    xHit.m_uSequenceId = 0;
    // The full damage is sent, with no falloff for the distance to the surface.
    xHit.m_fDamage = m_fDamage;
    xHit.m_fTime = m_fTime;
    xHit.m_xPosition = xStart + xDirection * xResult.m_fDistanceToIntersection;
    xHit.m_xDirection = xDirection;
    xHit.m_xNormal = xResult.m_xNormal;
    xHit.m_uCollisionEffectHash = m_uCollisionEffectHash;
    xHit.m_uHitEntityGuid = xResult.m_uEntityHit;
    xHit.m_uSurfaceId = xResult.m_uSurfaceFlags;
    xHit.m_uCameraShakeHash = 0;
    Talmor_EntityDamage_Message_ApplyToEnvironment::Send(xHit, m_uAttackerGuid, KELTO_GUID_ALL_CLIENTMACHINES, 0.0f,
                                                         0);
    return true;
}

// True means that at least one victim other than a trap was in reach and not shielded, whether or
// not its own request was then accepted. Values are checked first, and nothing is sent or applied
// before they pass.
bool Talmor_EntityDamage_RequestRadial::Apply()
{
    if (!IsServerOrReport())
        return false;
    const f32 fInner = m_fRadiusFor100PercentDamage;
    const f32 fOuter = m_fRadiusFor0PercentDamage;
    // A plain image carries any float: a blast nowhere or of no size reaches nothing.
    if (!std::isfinite(fInner) || !std::isfinite(fOuter) || !std::isfinite(m_xCentre.x) ||
        !std::isfinite(m_xCentre.y) || !std::isfinite(m_xCentre.z))
    {
        static Kelto_ReportLimiter s_xNotNumbers;
        KELTO_LIMITED_NOTEF(s_xNotNumbers, "Radial damage with a centre or radius that is not a number; ignoring damage.");
        return false;
    }
    // Equal radii are allowed and mean full damage right up to the radius and none from there on.
    if (fOuter - fInner < 0.0f)
    {
        static Kelto_ReportLimiter s_xBadRadii;
        KELTO_LIMITED_NOTEF(s_xBadRadii, "Bad radius values - 100%% = %.3f -> 0%% = %.3f, ignoring damage.", fInner, fOuter);
        return false;
    }
    // A negative outer radius would turn the box inside out, so it shrinks to a point instead. The
    // box only preselects: with an outer radius of 5 its corners lie about 8.66 from the centre,
    // so each victim's distance is tested again later.
    const f32 fGrow = fOuter > 0.0f ? fOuter : 0.0f;
    const Kelto_Bounding_Box xBox(m_xCentre.x - fGrow, m_xCentre.x + fGrow, m_xCentre.y - fGrow, m_xCentre.y + fGrow,
                                  m_xCentre.z - fGrow, m_xCentre.z + fGrow);
    KELTO_ASSERTF(fOuter < 25.0f, "Very large radial damage radius (%0.1f), may cause issues", fOuter);

    Talmor_EntityDamage_World& rxWorld = Talmor_EntityDamage_World::Get();
    // Surfaces are looked for only within half the outer radius, 3 for a blast of 6, or within 0.2
    // for a blast of no size.
    const f32 fRayLength = fOuter > 0.0f ? fOuter * 0.5f : 0.2f;
    for (const Kelto_Vector_3& xDirection : s_axAxisDirections)
    {
        const Kelto_LOS_InputData xInput(m_xCentre, xDirection, IgnoreForRays(m_uIgnoreGuid), fRayLength);
        Kelto_LOS_Result xResult;
        xResult.Initialise(fRayLength);
        rxWorld.QueryWorld(xInput, xResult);
        if (xResult.m_bHitWorld)
            ApplyToEnvironment(m_xCentre, xDirection, xResult);
    }

    bool bApplied = false;
    // The actors reached by themselves here: a body of theirs the physics finds as well is not hit twice.
    std::vector<u32> auReached;
    // Read once before the loop. If a reaction shortens the list, GetActor returns null for the
    // last indices and the loop passes over them.
    const u32 uNumActors = rxWorld.GetNumActors();
    for (u32 u = 0; u < uNumActors; ++u)
    {
        Talmor_ServerEntity_PhysicalObject* pxActor = rxWorld.GetActor(u);
        if (!pxActor || pxActor->IsMarkedForDestruction() || !pxActor->IsActive())
            continue;
        const u32 uGuid = pxActor->GetGuid();
        if (uGuid == m_uIgnoreGuid)
            continue;
        // Only these actors are reached directly; the others have to turn up through their physics
        // bodies below.
        if (rxWorld.IsRagdolled(uGuid) || rxWorld.GetStateFlag5(uGuid))
        {
            bApplied |= ApplyToPhysicalObject(*pxActor);
            // Noted even when the blast did not reach the actor, so that a body of its own does
            // not give it a second try.
            auReached.push_back(uGuid);
        }
    }

    // This application's own list: a victim's reaction may start another radial application.
    // Every body is looked at: the skip rules run before a body takes one of the list's places.
    Talmor_EntityDamage_PhysicsResults xResults;
    // Returns true for a skipped body as well as for a recorded one, because false would end the
    // whole query. Only a full list returns false.
    auto Record = [&](const Talmor_EntityDamage_Body& xBody) {
        const u32 uGuid = xBody.m_uOwnerGuid;
        if (uGuid == KELTO_GUID_UNREGISTERED || uGuid == m_uIgnoreGuid ||
            std::find(auReached.begin(), auReached.end(), uGuid) != auReached.end())
            return true;
        Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
        if (!pxEntity || !pxEntity->IsActive() || pxEntity->IsMarkedForDestruction())
            return true;
        // -1 marks an entry to be struck as a physical object; the loop below picks the path by
        // it.
        s32 iPartId = -1;
        if (Talmor_ServerEntity_PhysicalObject* pxObject = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(pxEntity))
        {
            if (pxObject->GetStateBits() & STATE_BIT_4)
                return true;
            // Static objects that cannot be damaged are dropped here, so that scenery does not
            // fill the limited list.
            if (Kelto_ServerEntity_PhysicsObject::FindByGUID(uGuid) &&
                (pxObject->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_STATIC_PHYSICS_OBJECT) &&
                !pxObject->CanTakeDamage())
                return true;
        }
        else if (Kelto_ClientEntity_PhysicalObject::FindByGUID(uGuid) || Kelto_ClientEntity_Container::FindByGUID(uGuid, true))
        {
            // A container's body must name its part: left at -1, the entry would be taken for a
            // physical object. Parts get entries of their own, so a container can be struck once
            // for each part in reach.
            iPartId = xBody.m_iContainerPartId;
            if (iPartId == -1)
                return true;
        }
        // Tested before the write, so the index used below stays within the array.
        if (xResults.m_uNumResults >= Talmor_EntityDamage_PhysicsResults::uMAX_NUM_PHYSICS_RESULTS)
        {
            KELTO_ASSERT(false, "Too many physics results returned by query. Ignoring the rest.");
            return false;
        }
        Talmor_EntityDamage_PhysicsResult& rxEntry = xResults.m_axResults[xResults.m_uNumResults++];
        rxEntry.m_uGuid = uGuid;
        rxEntry.m_iContainerPartId = iPartId;
        rxEntry.m_xPosition = xBody.m_xPosition;
        rxEntry.m_fRadius = xBody.m_fRadius;
        return true;
    };
    BodySinkOf<decltype(Record)> xSink(Record);
    // The query is finished before the first victim is struck, so reactions that add or remove
    // bodies cannot disturb its walk.
    rxWorld.QueryBodies(xBox, xSink);

    for (u32 u = 0; u < xResults.m_uNumResults; ++u)
    {
        const Talmor_EntityDamage_PhysicsResult& xEntry = xResults.m_axResults[u];
        if (xEntry.m_iContainerPartId == -1)
        {
            // Looked up again: an earlier victim's reaction may have removed it.
            if (Talmor_ServerEntity_PhysicalObject* pxObject = FindGameObject(xEntry.m_uGuid))
                bApplied |= ApplyToPhysicalObject(*pxObject);
        }
        else
            bApplied |= ApplyToContainer(xEntry.m_uGuid, xEntry);
    }

    // Traps are reached whatever the ignored GUID, and do not count.
    const u32 uNumTraps = rxWorld.GetNumTraps();
    for (u32 u = 0; u < uNumTraps; ++u)
    {
        Talmor_ServerEntity_PhysicalObject* pxTrap = rxWorld.GetTrap(u);
        // Being in the box is only a first test; ApplyToPhysicalObject still measures the trap
        // against the outer radius.
        if (pxTrap && !pxTrap->IsMarkedForDestruction() && rxWorld.IsTrapInBox(u, xBox) && !pxTrap->IsDead())
            ApplyToPhysicalObject(*pxTrap);
    }
    return bApplied;
}

// Narrows the reach in steps: bounding sphere, then a ray against the victim's own shapes, then
// the sight line. False means no bounding sphere, out of range or fully shielded.
bool Talmor_EntityDamage_RequestRadial::ApplyToPhysicalObject(Talmor_ServerEntity_PhysicalObject& rxObject)
{
    Kelto_Vector_3 xSphereCentre(0.0f, 0.0f, 0.0f);
    f32 fSphereRadius = 0.0f;
    if (!rxObject.GetBoundingSphere(xSphereCentre, fSphereRadius))
        return false;
    const f32 fInner = m_fRadiusFor100PercentDamage;
    const f32 fOuter = m_fRadiusFor0PercentDamage;
    BlastReach xReach(m_xCentre, xSphereCentre, fSphereRadius);
    const Kelto_Vector_3& xDirection = xReach.xDirection;
    const f32 fDistance = xReach.fDistance;
    // Written as a negated "less than" so that a distance that is not a number is turned away too.
    if (!(xReach.fEffective < fOuter))
        return false;
    bool bHalve = false;

    Talmor_EntityDamage_World& rxWorld = Talmor_EntityDamage_World::Get();
    const u32 uGuid = rxObject.GetGuid();
    // A victim without a renderable gets neither the ray nor the sight test: its sphere alone
    // decides the falloff, and walls do not shield it.
    if (rxWorld.HasRenderable(uGuid))
    {
        const bool bActor = rxWorld.IsActor(uGuid);
        Kelto_Vector_3 xRayDirection = xDirection;
        f32 fRayDistance = fDistance;
        Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
        // For an actor the ray aims at its target point instead of the sphere's centre. If the
        // blast sits exactly on that point, the direction to the sphere is kept.
        if (bActor && rxWorld.GetTargetPoint(uGuid, xTarget))
        {
            const Kelto_Vector_3 xToTarget = xTarget - m_xCentre;
            fRayDistance = xToTarget.Magnitude();
            if (fRayDistance > 0.0f)
                xRayDirection = xToTarget * (1.0f / fRayDistance);
        }
        // Runs beyond the aimed point: at a distance of 5 and a radius of 1 the ray is 7 long.
        const f32 fRayLength = fRayDistance + 2.0f * fSphereRadius;
        const Kelto_LOS_InputData xRay(m_xCentre, xRayDirection, IgnoreForRays(m_uAttackerGuid), fRayLength);
        Kelto_LOS_Result xHit;
        xHit.Initialise(fRayLength);
        const bool bMet = rxWorld.RayTestRenderable(uGuid, xRay, xHit);
        // A miss does not spare the victim; the estimate from its sphere stays in force.
        if (bMet)
        {
            xReach.TakeHit(m_xCentre, xHit);
            if (!(xReach.fEffective < fOuter))
                return false;
        }
        if (m_bRequireLineOfSight)
        {
            const Kelto_LOS_InputData xSightRay(m_xCentre, xRayDirection, IgnoreForRays(m_uAttackerGuid),
                                                SightLength(fRayDistance, bMet, xHit));
            Kelto_LOS_Result xSight;
            xSight.Initialise(xSightRay.m_fInitialMaximumRange);
            rxWorld.QueryLineOfSight(xSightRay, xSight);
            // Meeting the victim itself is not a block; the world or any other entity is.
            bool bBlocked = xSight.m_bHitWorld || (xSight.m_uEntityHit != 0 && xSight.m_uEntityHit != uGuid);
            if (bBlocked && !bActor)
                return false;
            Kelto_Vector_3 xSecond(0.0f, 0.0f, 0.0f);
            if (bBlocked)
            {
                // An actor behind cover is not spared. It takes half, unless its second target
                // point turns out to be in clear sight; without a second point the half stands.
                bHalve = true;
                if (rxWorld.GetSecondTargetPoint(uGuid, xSecond))
                {
                    const Kelto_Vector_3 xToSecond = xSecond - m_xCentre;
                    const f32 fSecondDistance = xToSecond.Magnitude();
                    const Kelto_Vector_3 xSecondDirection =
                        fSecondDistance > 0.0f ? xToSecond * (1.0f / fSecondDistance) : xDirection;
                    const Kelto_LOS_InputData xSecondRay(m_xCentre, xSecondDirection, IgnoreForRays(m_uAttackerGuid),
                                                         fSecondDistance);
                    // Reset first, as xSight still holds what the first sight line met.
                    xSight.Initialise(fSecondDistance);
                    rxWorld.QueryLineOfSight(xSecondRay, xSight);
                    bHalve = xSight.m_bHitWorld || (xSight.m_uEntityHit != 0 && xSight.m_uEntityHit != uGuid);
                }
            }
        }
    }

    // The factor scales damage and push alike. At 0.75 with a blocked actor, 100 damage ends as
    // 100 * 0.75 * 0.5 = 37.5 before any difficulty factor.
    const f32 fFactor = xReach.Falloff(fInner, fOuter);
    f32 fDamage = m_fDamage * fFactor;
    f32 fImpulse = m_fImpulse * fFactor;
    // Difficulty changes the damage to players only, and never the push.
    if (rxObject.IsPlayerControlled())
    {
        // The instigator picks the factor: the AI's when it is not a player, the weapon's when it
        // is. In competitive multiplayer a player's blast gets no factor against other players,
        // but still gets it against the player who set it off.
        if (!Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(m_uInstigatorGuid))
            fDamage *= DifficultyFactor(Talmor_Settings::GetAIDifficultyBlueprint(), AI_DIFFICULTY_DAMAGE);
        else if (!(Talmor_Settings::IsMultiplayer() && Talmor_Settings::IsCompetitiveLevel()) ||
                 uGuid == m_uInstigatorGuid)
            fDamage *= DifficultyFactor(Talmor_Settings::GetWeaponDifficultyBlueprint(), WEAPON_DIFFICULTY_DAMAGE);
    }
    if (bHalve)
    {
        fDamage *= 0.5f;
        fImpulse *= 0.5f;
    }
    const bool abNoFlags[6] = {false, false, false, false, false, false};
    Talmor_EntityDamage_RequestVictim xVictim(m_uDamageTypeHash, m_pxItemBlueprint, m_uAttackerGuid, m_uInstigatorGuid,
                                              m_uSequenceId, fDamage, m_fTime, m_uWeaponHash, uGuid, xReach.xHitPosition,
                                              xDirection, xReach.xNormal, fImpulse, nullptr, 0, xReach.iHitPart, -1, -1,
                                              abNoFlags);
    // Passed on before Apply, which reads it to refuse damage types from other machines that the
    // server does not know.
    xVictim.m_bFromAnotherMachine = m_bFromAnotherMachine;
    xVictim.Apply();
    // True for having been reached, whatever the victim's own request returned.
    return true;
}

// Strikes a single part of the container. Unlike an actor, a part whose sight line is blocked
// takes nothing, and no difficulty factor is applied.
bool Talmor_EntityDamage_RequestRadial::ApplyToContainer(u32 uContainerGuid, const Talmor_EntityDamage_PhysicsResult& xEntry)
{
    // Looked up again: an earlier victim's reaction may have removed it.
    if (!FindGameContainer(uContainerGuid))
        return false;
    const f32 fInner = m_fRadiusFor100PercentDamage;
    const f32 fOuter = m_fRadiusFor0PercentDamage;
    // Uses the sphere recorded by the physics query, not a fresh one, so a part that has moved
    // since is measured where it was found.
    BlastReach xReach(m_xCentre, xEntry.m_xPosition, xEntry.m_fRadius);
    if (!(xReach.fEffective < fOuter))
        return false;

    // The container's client side on this machine holds the parts a ray can meet.
    if (Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(uContainerGuid, true))
    {
        const f32 fRayLength = xReach.fDistance + 2.0f * xEntry.m_fRadius;
        const Kelto_LOS_InputData xRay(m_xCentre, xReach.xDirection, IgnoreForRays(m_uAttackerGuid), fRayLength);
        Kelto_LOS_Result xHit;
        xHit.Initialise(fRayLength);
        // A hit counts only on the part this entry stands for; otherwise the sphere's estimate is
        // kept.
        const bool bMet =
            pxClient->LineTestPart((u32)xEntry.m_iContainerPartId, xRay, xHit) && xHit.m_iPartID == xEntry.m_iContainerPartId;
        if (bMet)
        {
            xReach.TakeHit(m_xCentre, xHit);
            if (!(xReach.fEffective < fOuter))
                return false;
        }
        if (m_bRequireLineOfSight)
        {
            // Cut where the ray met the part: a blast of the container's own sees none of its parts, so
            // the floor or a wall beyond the aimed part would shield it.
            const Kelto_LOS_InputData xSightRay(m_xCentre, xReach.xDirection, IgnoreForRays(m_uAttackerGuid),
                                                SightLength(xReach.fDistance, bMet, xHit));
            Kelto_LOS_Result xSight;
            xSight.Initialise(xSightRay.m_fInitialMaximumRange);
            Talmor_EntityDamage_World::Get().QueryLineOfSight(xSightRay, xSight);
            const bool bOtherEntity = xSight.m_uEntityHit != 0 && xSight.m_uEntityHit != uContainerGuid;
            // The container's other parts give cover as well: a part hidden behind another is
            // spared here and is judged apart from it.
            const bool bOtherPart = xSight.m_uEntityHit == uContainerGuid && xSight.m_iPartID != xEntry.m_iContainerPartId;
            if (xSight.m_bHitWorld || bOtherEntity || bOtherPart)
                return false;
        }
    }

    const f32 fFactor = xReach.Falloff(fInner, fOuter);
    const bool abNoFlags[6] = {false, false, false, false, false, false};
    // The part's index goes along as the container part, which is how the container learns which
    // piece to damage.
    Talmor_EntityDamage_RequestVictim xVictim(m_uDamageTypeHash, m_pxItemBlueprint, m_uAttackerGuid, m_uInstigatorGuid,
                                              m_uSequenceId, m_fDamage * fFactor, m_fTime, m_uWeaponHash, uContainerGuid,
                                              xReach.xHitPosition, xReach.xDirection, xReach.xNormal, m_fImpulse * fFactor,
                                              nullptr, 0, xReach.iHitPart, -1, xEntry.m_iContainerPartId, abNoFlags);
    xVictim.m_bFromAnotherMachine = m_bFromAnotherMachine;
    xVictim.Apply();
    return true;
}

// ---------------------------------------------------------------------------
// The engine's radial forces

void Talmor_EntityDamage::ApplyRadialForce(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xCentre,
                                           u32 uSourceGuid, u32 uIgnoreGuid)
{
    // Read only for its collision effect; the damage, push and distances come from xForce, so a
    // missing blueprint costs no more than the effect.
    const Kelto_Blueprint* pxForce =
        Kelto_Blueprint_System::GetBlueprint(Kelto_ApplyForceData::uFORCES_TYPE_HASH, xForce.m_uBlueprint);
    const u32 uCollisionEffect = pxForce ? pxForce->GetBlueprintValueHash(FORCE_COLLISION_EFFECT, 0) : 0u;
    u32 uInstigator = KELTO_GUID_UNREGISTERED;
    // Zero means no recorded damage, and SendLastDamagerReward then sends nothing.
    u32 uSequence = 0;
    // A container that goes off passes the blame to whoever damaged it last.
    if (const Talmor_ServerEntity_Container* pxSource = FindGameContainer(uSourceGuid))
    {
        // All that is needed from the container is read before the blast runs, since a reaction
        // may remove it; pxSource is not used after this block.
        uInstigator = pxSource->GetLastDamagerGuid();
        uSequence = pxSource->GetLastDamageSequenceId();
        SendLastDamagerReward(uSourceGuid, uInstigator, uSequence, pxSource->GetLastDamageTypeHash());
    }

    Talmor_EntityDamage_RequestRadial xRequest;
    xRequest.m_uDamageTypeHash = xForce.m_uDamageType;
    xRequest.m_pxItemBlueprint = nullptr;
    // As the attacker, the source is also what the rays towards each victim ignore, so it does not
    // shield victims from its own blast.
    xRequest.m_uAttackerGuid = uSourceGuid;
    xRequest.m_uInstigatorGuid = uInstigator;
    xRequest.m_uSequenceId = uSequence;
    xRequest.m_fDamage = xForce.m_fDamageNear;
    xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
    xRequest.m_uWeaponHash = 0;
    xRequest.m_fImpulse = xForce.m_fForceNear;
    xRequest.m_uIgnoreGuid = uIgnoreGuid;
    xRequest.m_uCollisionEffectHash = uCollisionEffect;
    xRequest.m_fRadiusFor100PercentDamage = xForce.m_fNearDistance;
    xRequest.m_fRadiusFor0PercentDamage = xForce.m_fFarDistance;
    xRequest.m_bRequireLineOfSight = true;
    xRequest.m_xCentre = xCentre;
    xRequest.Apply();
}

// Tells the last damager's machine about a reward. False means that there was nothing to reward or
// that no message could be allocated.
bool Talmor_EntityDamage::SendLastDamagerReward(u32 uSourceGuid, u32 uLastDamagerGuid, u32 uLastSequenceId,
                                                u32 uLastDamageTypeHash)
{
    if (uLastSequenceId == 0)
        return false;
    const Kelto_Blueprint* pxType = Kelto_Blueprint_System::GetBlueprint(uDAMAGETYPE_BLUEPRINT_TYPE, uLastDamageTypeHash);
    // The damage type has to be known and must not opt out of the reward.
    if (!pxType || pxType->GetBlueprintValueBool(DAMAGE_TYPE_NO_REWARD, false))
        return false;
    // Two words, the second unused: zero, never left over from an earlier message.
    u8 aucData[8] = {};
    const u32 uReward = REWARD_LAST_DAMAGER;
    // Written lowest byte first by shifting, so the payload does not depend on the machine's byte
    // order: 0x664C29C9 goes out as C9, 29, 4C, 66.
    for (u32 i = 0; i < 4; ++i)
        aucData[i] = static_cast<u8>(uReward >> (8 * i));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return false;
    pxMessage->SetGuaranteedDelivery(true);
    pxMessage->SetFromGuid(uSourceGuid);
    pxMessage->SetToGuid(uLastDamagerGuid);
    Kelto_Network::SendMessage(pxMessage, true, true);
    // The message has been handed to the network; this does not say that it has arrived.
    return true;
}
