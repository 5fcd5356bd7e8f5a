/*
 * Runs projectiles on the server, from the hand that holds them to the blast or pickup that ends
 * them. CreateFromMessage checks a request and hands it to Create, which either links the
 * projectile to its owner's hand or launches it at once. For a held one, FindLaunchableBy and
 * BoundRemoteLaunch have to run before Launch, since both turn down a projectile that is already
 * launched. After that Update drives everything: it burns the fuse, turns the body's collision
 * reports into OnTouchObject and OnImpact calls, and ends in Explode or in an inert body that
 * becomes a pickup. Damage leaves through one replaceable sink, and the lists, the sink and the
 * report limiters are shared by all projectiles.
 */
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"

namespace
{
// The difference between two copies of one fuse time that is only their rounding.
const f32 fFUSE_ROUNDING = 0.01f;
// The speed a projectile leaves a felled holder's hand at: it is dropped, not thrown.
const f32 fDROP_SPEED = 1.0f;
// A launch speed within this share of the one wanted is that one, sent through a record's floats.
const f32 fSPEED_ROUNDING = 0.01f;
// A world hit this near the hand is the surface the hand rests on, not a wall before it.
const f32 fHAND_SURFACE = 0.1f;

// Whether the static world stands between the hand and the launch point.
bool IsHiddenFromHand(const Kelto_Vector_3& xHand, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xDirection = xPoint - xHand;
    const f32 fLength = xDirection.Magnitude();
    // The negated test also catches a length that is not a number, which then counts as not
    // hidden. A point within the slack of the hand is too near for a wall to matter, so the world
    // isn't queried.
    if (!(fLength > Talmor_HitClaimBounds::fSIGHT_SLACK))
        return false;
    const f32 fHit = Talmor_ServerActor_World::Get().QueryWorld(xHand, xDirection, fLength);
    // Only a hit strictly between the two ends hides the point. For a point 2 m away, a hit at
    // 0.05 m is the surface under the hand and is ignored, a hit at 0.5 m is a wall, and a hit
    // within the slack of 2 m is the surface the launch point itself touches.
    return fHit > fHAND_SURFACE && fHit < fLength - Talmor_HitClaimBounds::fSIGHT_SLACK;
}
// The key of a container blueprint part that names the container's material response.
const u32 uCONTAINER_MATERIAL_RESPONSE_KEY = 0xAC705D67u;
// The sink used while no other is set: it applies damage requests directly and sends environment
// effects over the network.
class RoadDamageSink : public Talmor_ProjectileDamageSink
{
public:
    // A projectile that strikes someone after the level has ended hurts nobody.
    void ApplyVictim(Talmor_EntityDamage_RequestVictim& rxRequest) override
    {
        if (!Talmor_Multiplayer_Game::IsMatchEnding())
            rxRequest.Apply();
    }
    // No test for the end of the match is needed here, because Explode makes it before it builds a
    // radial request.
    void ApplyRadial(Talmor_EntityDamage_RequestRadial& rxRequest) override { rxRequest.Apply(); }
    void SendToEnvironment(const Talmor_EntityDamage_ApplyToEnvironment& xRecord, u32 uFromGuid) override
    {
        // The record goes to all client machines under the GUID the caller passes, which in
        // Explode is the projectile's owner and not the projectile.
        Talmor_EntityDamage_Message_ApplyToEnvironment::Send(xRecord, uFromGuid, KELTO_GUID_ALL_CLIENTMACHINES, 0.0f, 0);
    }
};

// The state shared by all projectiles of this process, reached only through S().
struct ProjectileStatics
{
    // A generic projectile stands in both lists: the base constructor adds it here, the derived
    // one to xGeneric. Each destructor takes it out of its own list.
    Kelto_HashedList<Talmor_ServerEntity_Projectile> xProjectiles{6};
    Kelto_HashedList<Talmor_ServerProjectile_GenericProjectile> xGeneric{6};
    RoadDamageSink xRoad;
    // Null selects xRoad. The pointer is not owned, so whoever sets a sink has to keep it alive
    // until another one, or null, is set.
    Talmor_ProjectileDamageSink* pxSink = nullptr;
    // Shared by refused launches and bounded launches, so a flood of one kind can also silence the
    // reports of the other.
    Kelto_ReportLimiter xRefusedLaunch;
    Kelto_ReportLimiter xRefusedCreate;
};

ProjectileStatics& S()
{
    // Built on the first call, so the lists exist whenever the first projectile registers,
    // whatever order other static objects are constructed in.
    static ProjectileStatics s_x;
    return s_x;
}

Talmor_ProjectileDamageSink& Sink() { return S().pxSink ? *S().pxSink : S().xRoad; }

Kelto_Vector_3 ToVector(const Kelto_AVector3& v) { return Kelto_Vector_3(v.x, v.y, v.z); }
} // namespace

// ---------------------------------------------------------------------------
// The base

Talmor_ServerEntity_Projectile::Talmor_ServerEntity_Projectile(u16 usClassification, u32 uGuid, u32 uOwnerGuid,
                                                               bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived), m_fDamageMultiplier(1.0f),
      m_bLaunched(false), m_fFlightTime(0.0f), m_fFuseTime(1.0f), m_uOwnerGuid(uOwnerGuid)
{
    // When no body can be created the projectile still exists and is still listed; Launch later
    // finds the body missing and destroys it.
    if (Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC))
    {
        SetPhysicsObject(pxBody);
        // The body stays disabled while the projectile is held, and Launch enables it.
        pxBody->SetDisabled(true);
        pxBody->SetOwnerGuid(GetGuid());
        if (uOwnerGuid != KELTO_GUID_UNREGISTERED)
        {
            // The owner is looked up twice for different reasons: the handle may be -1 because the
            // owner has no body yet, while the assertion below is only about an owner that doesn't
            // exist at all.
            const s32 iOwnerHandle = FindBodyHandle(uOwnerGuid);
            const bool bOwnerExists = Kelto_ServerEntity_PhysicalObject::FindByGUID(uOwnerGuid) ||
                                      Talmor_ClientEntity_PhysicalObject::FindByGUID(uOwnerGuid, true);
            KELTO_ASSERT(bOwnerExists, "Cannot find owner-entity when creating projectile.");
            if (bOwnerExists)
                pxBody->SetNoCollisionHandle(iOwnerHandle);
        }
        pxBody->SetCollisionCategory(uCOLLISION_CATEGORY);
        pxBody->SetCollideWithMask(0xFFFFFFFFu);
        pxBody->SetPolygonFlagsToIgnore(usPOLYGON_FLAGS_TO_IGNORE);
        pxBody->SetEnvironmentCollisionEffects(true);
    }
    S().xProjectiles.AddToList(this, true);
}

Talmor_ServerEntity_Projectile::~Talmor_ServerEntity_Projectile()
{
    // The entry is removed only if it is this very object. A second object created under the same
    // GUID therefore can't take the registered one out of the list when it is destroyed.
    if (S().xProjectiles.FindEntity(GetGuid(), false) == this)
        S().xProjectiles.RemoveFromList(this);
}

Talmor_ServerEntity_Projectile* Talmor_ServerEntity_Projectile::FindByGUID(u32 uGuid)
{
    return S().xProjectiles.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerEntity_Projectile>& Talmor_ServerEntity_Projectile::GetList() { return S().xProjectiles; }

Kelto_ReportLimiter& Talmor_ServerEntity_Projectile::GetLaunchReportLimiter() { return S().xRefusedLaunch; }

// Returns the projectile only if it exists, is not launched yet and belongs to the given actor;
// otherwise it returns null and reports the first reason that applies, rate-limited.
Talmor_ServerEntity_Projectile* Talmor_ServerEntity_Projectile::FindLaunchableBy(u32 uProjectileGuid, u32 uActorGuid)
{
    Talmor_ServerEntity_Projectile* pxProjectile = FindByGUID(uProjectileGuid);
    // A projectile created without an owner carries the unregistered GUID, so without the explicit
    // test an actor GUID that is unregistered too would match it.
    if (pxProjectile && !pxProjectile->IsLaunched() && uActorGuid != KELTO_GUID_UNREGISTERED &&
        pxProjectile->GetOwnerGuid() == uActorGuid)
        return pxProjectile;
    // Only the holder may throw its own held projectile, and only once.
    u32 uUnwritten = 0;
    if (S().xRefusedLaunch.Allow(&uUnwritten))
        KELTO_ASSERTF(false, "Launch of projectile %u by %u refused: %s (%u more not reported)", uProjectileGuid,
                      uActorGuid,
                      !pxProjectile ? "no such projectile"
                                    : (pxProjectile->IsLaunched() ? "already launched" : "not its owner"),
                      uUnwritten);
    return nullptr;
}

// Corrects a launch record in place so that it fits the held projectile: its position, and for a
// generic projectile with data also its speed and fuse. True means that something was noticeably
// changed. False covers a record within its bounds as well as one that can't be judged here, such
// as an unknown projectile or the wrong owner, so it doesn't replace the refusal by
// FindLaunchableBy.
bool Talmor_ServerEntity_Projectile::BoundRemoteLaunch(Talmor_ProjectileLaunchData& rxLaunch, u32 uActorGuid)
{
    const Talmor_ServerEntity_Projectile* pxProjectile = FindByGUID(rxLaunch.m_uProjectileGuid);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (!pxProjectile || pxProjectile->IsLaunched() || pxProjectile->GetOwnerGuid() != uActorGuid || !pxActor)
        return false;
    // The record is overwritten step by step below, while the comparisons and the note still need
    // the values that were asked for.
    const Talmor_ProjectileLaunchData xAsked = rxLaunch;
    const Kelto_Vector_3 xHand = pxProjectile->GetPosition();
    const f32 fFromHand = (xAsked.m_xPosition - xHand).Magnitude();
    const f32 fReach = GetLaunchReach(pxActor->GetVelocity().Magnitude());
    // Written as a negated comparison so that a distance that is not a number counts as too far
    // and the position falls back to the hand.
    const bool bFar = !(fFromHand <= fReach);
    // The world is queried only for a point within reach, so a far or invalid position never gets
    // into the query.
    const bool bHidden = !bFar && IsHiddenFromHand(xHand, xAsked.m_xPosition);
    const bool bPlaced = bFar || bHidden;
    if (bPlaced)
        rxLaunch.m_xPosition = xHand;
    bool bSpeedBounded = false;
    bool bFused = false;
    const f32 fSpeed = xAsked.m_xVelocity.Magnitude();
    // A projectile of another class, or a generic one without data, has no known throw speed or
    // fuse, so only its position is bounded.
    const auto* pxGeneric = dynamic_cast<const Talmor_ServerProjectile_GenericProjectile*>(pxProjectile);
    if (const Talmor_GenericProjectileData* pxData = pxGeneric ? pxGeneric->GetProjectileData() : nullptr)
    {
        // A living holder's item throws at its data's throw speed exactly, aiming only its direction;
        // a holder dead or down lets it fall at the drop speed.
        const f32 fWanted = pxActor->IsDownForMatch() ? fDROP_SPEED : std::max(pxData->GetLaunchSpeed(), 0.0f);
        // The tolerance is a share of the wanted speed: for 20 m/s anything from 19.8 to 20.2
        // passes and keeps its velocity as sent. For a wanted speed of 0 only exactly 0 passes. A
        // speed that is not a number fails the comparison and is bounded.
        bSpeedBounded = !(std::fabs(fSpeed - fWanted) <= fWanted * fSPEED_ROUNDING);
        if (bSpeedBounded)
        {
            // Without a direction of its own it goes the way the actor aims.
            Kelto_Vector_3 xDirection = std::isfinite(fSpeed) && fSpeed > 0.0f ? xAsked.m_xVelocity * (1.0f / fSpeed)
                                                                               : pxActor->GetAimDirection();
            // The direction is checked and normalised a second time because the first step can
            // still fail: the reciprocal of a tiny speed can overflow to infinity, and an aim
            // direction may have no length. In those cases the projectile goes along +Z.
            const f32 fDirection = xDirection.Magnitude();
            xDirection = std::isfinite(fDirection) && fDirection > 0.0f ? xDirection * (1.0f / fDirection)
                                                                       : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
            rxLaunch.m_xVelocity = xDirection * fWanted;
        }
        // The thrower's item loads its data's fuse when the throw begins and hands it over as it is;
        // nothing burns it while the projectile is held.
        const f32 fFull = std::max(pxData->GetFuseTime(), 0.0f);
        // This decides only on the note and the return value, since the next line sets the full
        // fuse in either case. With a data fuse of 3 s, a request for 2.995 s becomes 3 s
        // silently, while one for 2.5 s becomes 3 s and is noted.
        bFused = !(std::fabs(xAsked.m_fFuseTime - fFull) <= fFUSE_ROUNDING);
        rxLaunch.m_fFuseTime = fFull;
    }
    if (!bPlaced && !bSpeedBounded && !bFused)
        return false;
    // What a client's launch asked beyond its hand is a note: the launch goes on within its bounds.
    KELTO_LIMITED_NOTEF(S().xRefusedLaunch,
                        "Launch of projectile %u by %u bounded:%s%s%s (%g m from its hand, %g m/s, fuse %g s)",
                        rxLaunch.m_uProjectileGuid, uActorGuid,
                        bFar      ? " placed at the hand it is held in;"
                        : bHidden ? " placed at the hand it is held in, the world hiding the launch point from it;"
                                  : "",
                        bSpeedBounded ? (pxActor->IsDownForMatch() ? " its speed set to its drop speed, its holder down;"
                                                                     : " its speed set to its throw speed;")
                                      : "",
                        bFused ? " its fuse given its data's full time;" : "", (double)fFromHand, (double)fSpeed,
                        (double)xAsked.m_fFuseTime);
    return true;
}

// The distance from the hand at which a launch point is still accepted: the reach of the hand plus
// the way the actor can cover during the allowed lag. The speed is never taken below the fastest
// speed on foot, so an actor seen standing still here gets the same margin as a running one, and
// only a faster one widens it.
f32 Talmor_ServerEntity_Projectile::GetLaunchReach(f32 fActorSpeed)
{
    // An infinite speed would make the reach unlimited, and one that is not a number would make it
    // meaningless, so both fall back to the speed on foot.
    const f32 fSpeed = std::isfinite(fActorSpeed) ? std::max(fActorSpeed, Talmor_ServerEntity_Actor::fFASTEST_ON_FOOT)
                                                  : Talmor_ServerEntity_Actor::fFASTEST_ON_FOOT;
    return fHAND_REACH + fSpeed * Talmor_HitClaimBounds::fHIT_LAG_SECONDS;
}

// Looks for the server entity's body first and tries the client entity when the server has no such
// entity or it has no body. Returns -1 when neither has one, which callers pass on as "no body to
// ignore".
s32 Talmor_ServerEntity_Projectile::FindBodyHandle(u32 uGuid)
{
    if (Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
        if (pxServer->GetPhysicsObject())
            return pxServer->GetPhysicsObjectHandle();
    if (Talmor_ClientEntity_PhysicalObject* pxClient = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true))
        if (Kelto_Physics_Object* pxBody = pxClient->GetPhysicsObject())
            return pxBody->GetHandle();
    return -1;
}

void Talmor_ServerEntity_Projectile::Update()
{
    Talmor_ServerEntity_PhysicalObject::Update();
    // Only time after the launch counts as flight time, and Launch sets it back to zero.
    if (m_bLaunched)
        m_fFlightTime += Kelto_Timers::GetGameFrameTime();
}

// Writes the record into the caller's buffer and returns its size, which SendClientUpdate uses as
// the length of the message. An override for a longer record has to return its own size.
u32 Talmor_ServerEntity_Projectile::FillUpdateRecord(u8* pucOut) const
{
    Talmor_ProjectileClientUpdate xRecord;
    Talmor_ProjectileClientUpdate::Fill(xRecord, *this);
    xRecord.Serialise(pucOut);
    return Talmor_ProjectileClientUpdate::uSIZE;
}

void Talmor_ServerEntity_Projectile::SendClientUpdate()
{
    // The buffer has the size of the generic record, 104 bytes, which also holds the base record
    // of 100. An override of FillUpdateRecord that writes more than this would run past its end,
    // so a longer record needs a larger buffer here.
    u8 aucData[Talmor_GenericProjectileClientUpdate::uSIZE] = {};
    const u32 uSize = FillUpdateRecord(aucData);
    // The message keeps its own copy of the record.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uSize, GetClassification());
    // Without a message this update is simply dropped; no retry is made here.
    if (!pxMessage)
        return;
    std::memcpy(pxMessage->GetData(), aucData, uSize);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// Releases the projectile from its parent, if it has one, and sets its body moving. The caller's
// values are taken as they are, so a launch asked for by a client has to be bounded beforehand.
void Talmor_ServerEntity_Projectile::Launch(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                            const Kelto_Vector_3& xVelocity, u32 uIgnoreGuid, f32 fDamageMultiplier,
                                            f32 fFuseTime)
{
    // Set before anything can fail, so a projectile counts as launched from here on and
    // FindLaunchableBy refuses a second launch.
    m_bLaunched = true;
    m_fFlightTime = 0.0f;
    const s32 iIgnoreHandle = FindBodyHandle(uIgnoreGuid);
    // A missing body is only reported. The launch goes on with a handle of -1 and no body is
    // ignored.
    KELTO_ASSERT(uIgnoreGuid == KELTO_GUID_UNREGISTERED || iIgnoreHandle >= 0,
                 "Projectiles GUID to ignore is set but has no physics object at time of launch!");
    // A linked projectile follows its parent's hand, and Update skips the collision reports of one
    // that has a parent, so the link must go before the flight begins.
    if (GetParentGuid() != KELTO_GUID_UNREGISTERED)
        UnlinkFromParent();
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // Without a body the projectile could neither move nor hit, so it is destroyed. OnLaunched is
    // not called and no update is sent.
    if (!pxBody)
    {
        KELTO_ASSERT(false, "Projectile being launched has a NULL dynamic object.");
        Destroy();
        return;
    }
    pxBody->SetDisabled(false);
    pxBody->SetPosition(xPosition);
    pxBody->SetOrientation(xOrientation, false);
    // Whatever motion the body still has from before the launch is cleared first. The launch
    // velocity goes in after the resets, so neither of them can touch it.
    pxBody->ZeroAngularVelocity();
    pxBody->ResetMotion();
    pxBody->SetLinearVelocity(xVelocity);
    // Replaces the exclusion that the constructor made for the owner; from now on the body ignored
    // is the one named by this launch.
    pxBody->SetNoCollisionHandle(iIgnoreHandle);
    // The flag is added to those already set, so a mask chosen earlier, such as the one Create
    // sets for flagged data, survives the launch.
    pxBody->SetPolygonFlagsToIgnore(static_cast<u16>(pxBody->GetPolygonFlagsToIgnore() | usPOLYGON_FLAG_LAUNCHED));
    Activate();
    m_fDamageMultiplier = fDamageMultiplier;
    m_fFuseTime = fFuseTime;
    // Called after the multiplier and the fuse are stored, so that OnLaunched and the client
    // update both see the final state.
    OnLaunched();
    SendClientUpdate();
}

// ---------------------------------------------------------------------------
// The generic projectile

Talmor_ServerProjectile_GenericProjectile::Talmor_ServerProjectile_GenericProjectile(
    u16 usClassification, u32 uGuid, const Talmor_GenericProjectileCreateData* pxData, u32 uOwnerGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Projectile(usClassification, uGuid, uOwnerGuid, bMostDerived), m_pxProjectileData(nullptr),
      m_uTargetGuid(KELTO_GUID_UNREGISTERED), m_bAlignToVelocity(true), m_bReverseAlignment(false), m_bInert(false),
      m_xLastImpactNormal(0.0f, -1.0f, 0.0f), m_fTimeSinceCreation(0.0f)
{
    // The constructor only checks that creation data was given. Its contents are used by Create,
    // which also sets the real blueprint hashes straight after construction.
    KELTO_ASSERT(pxData != nullptr, "No Data");
    if (pxData)
    {
        SetBlueprintHash(0);
        SetBlueprintTypeHash(0);
    }
    if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uOwnerGuid))
    {
        // The thrown item sends this GUID back in its launch record. The copy that throws is the
        // master: for an actor this machine runs (a soldier), that is its client copy here, which
        // would otherwise learn the GUID only from the create record the launch itself sends.
        if (Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem())
            if (auto* pxItem = dynamic_cast<Talmor_InventoryItem_Projectile*>(
                    pxInventory->FindItemByClass(uITEM_GROUP, iTHROWING_ITEM_CLASS)))
            {
                // Both copies of the item have to learn the GUID here: one that doesn't know it
                // could not name this projectile in its launch record.
                pxItem->SetProjectileGuid(uGuid);
                if (auto* pxMaster = dynamic_cast<Talmor_InventoryItem_Projectile*>(pxItem->GetCorrespondingClientItem()))
                    if (pxMaster->GetParentSystem() && pxMaster->GetParentSystem()->IsMaster())
                        pxMaster->SetProjectileGuid(uGuid);
            }
        // Taken from the owner once at creation. A projectile whose owner is not an actor keeps
        // the allegiance it was constructed with.
        SetAllegiance(pxActor->GetAllegiance());
    }
    S().xGeneric.AddToList(this, true);
}

Talmor_ServerProjectile_GenericProjectile::~Talmor_ServerProjectile_GenericProjectile()
{
    if (S().xGeneric.FindEntity(GetGuid(), false) == this)
        S().xGeneric.RemoveFromList(this);
}

Talmor_ServerProjectile_GenericProjectile* Talmor_ServerProjectile_GenericProjectile::FindByGUID(u32 uGuid)
{
    return S().xGeneric.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerProjectile_GenericProjectile>& Talmor_ServerProjectile_GenericProjectile::GetList()
{
    return S().xGeneric;
}

// Walks the whole list of generic projectiles, so the cost grows with all of them and not just
// with this owner's. Projectiles marked for destruction stay listed until they are deleted and
// have to be left out explicitly.
u32 Talmor_ServerProjectile_GenericProjectile::CountHeldBy(u32 uOwnerGuid)
{
    u32 uHeld = 0;
    for (Kelto_HashedList_It<Talmor_ServerProjectile_GenericProjectile> it(&S().xGeneric, true); !it.IsFinished(); it.Next())
    {
        const Talmor_ServerProjectile_GenericProjectile* px = it.GetCurrent();
        if (px->GetOwnerGuid() == uOwnerGuid && !px->IsLaunched() && !px->IsMarkedForDestruction())
            ++uHeld;
    }
    return uHeld;
}

// Null brings back the default sink. The change takes effect for every projectile at once,
// including those already in flight.
void Talmor_ServerProjectile_GenericProjectile::SetDamageSink(Talmor_ProjectileDamageSink* pxSink) { S().pxSink = pxSink; }

// Makes the projectile, applies its blueprint and then takes one of two ways: data that is not
// marked as launched links it to the owner, other data launches it immediately. Null is returned
// only when the allocation fails.
Talmor_ServerProjectile_GenericProjectile* Talmor_ServerProjectile_GenericProjectile::Create(
    const Talmor_GenericProjectileCreateData& xData, u32 uOwnerGuid)
{
    Talmor_ServerProjectile_GenericProjectile* pxProjectile = KELTO_NEW Talmor_ServerProjectile_GenericProjectile(
        TALMOR_ENTITYCLASS_GENERICPROJECTILE, Kelto_Entity_System::GenerateGameCreatedGuid(), &xData, uOwnerGuid, true);
    if (!pxProjectile)
        return nullptr;
    // Both hashes have to be set before ApplyBlueprint, which finds the projectile data by them.
    pxProjectile->SetBlueprintTypeHash(uBLUEPRINT_TYPE);
    pxProjectile->SetBlueprintHash(xData.m_uBlueprintHash);
    pxProjectile->ApplyBlueprint(pxProjectile->GetBlueprint());
    const Talmor_GenericProjectileData* pxData =
        Talmor_GenericProjectileData::Find(xData.m_uBlueprintHash, uBLUEPRINT_TYPE, xData.m_uBlueprintHash);
    // Without data the projectile is returned neither linked nor launched. CreateFromMessage looks
    // the data up beforehand, so a remote request doesn't end here.
    if (!pxData)
        return pxProjectile;
    Kelto_Physics_Object* pxBody = pxProjectile->GetPhysicsObject();
    // This replaces the flags set by the constructor instead of adding to them. It has to come
    // before Launch, which adds its own flag on top.
    if (pxBody && (pxData->GetFlags() & uFLAG_IGNORE_202))
        pxBody->SetPolygonFlagsToIgnore(0x202);
    if (!xData.m_bLaunched)
    {
        // Held in the hand until the launch message releases it.
        pxProjectile->LinkToParent(uOwnerGuid, pxData->GetHoldMarker(), false);
        return pxProjectile;
    }
    Kelto_Matrix_3x3 xOrientation;
    xData.m_xOrientation.ToMatrix(xOrientation);
    // The launch goes along the local Z axis: a launch speed of 20 with an identity orientation
    // gives a velocity of (0, 0, 20).
    const Kelto_Vector_3 xVelocity = Kelto_Vector_3(0.0f, 0.0f, pxData->GetLaunchSpeed()) * xOrientation;
    // Turned round only after the velocity is worked out, so the body faces backwards but still
    // flies forwards. The direction argument is evaluated before the call, so writing the result
    // into the same matrix is fine.
    if (pxProjectile->m_bReverseAlignment)
        Kelto_Matrix_3x3::FromDirection(xOrientation, Kelto_Vector_3(0.0f, 0.0f, -1.0f) * xOrientation);
    const f32 fFuse = xData.m_bNoFuse ? 0.0f : pxData->GetFuseTime();
    pxProjectile->Launch(xData.m_xPosition, xOrientation, xVelocity, uOwnerGuid, xData.m_fDamageMultiplier, fFuse);
    return pxProjectile;
}

// Creates a projectile for a remote request, or returns null when the payload is too short or its
// blueprint can't make one. The owner is the sender of the message and is not read from the
// record.
Talmor_ServerProjectile_GenericProjectile* Talmor_ServerProjectile_GenericProjectile::CreateFromMessage(
    const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    Talmor_GenericProjectileCreateData xData;
    if (!Talmor_ReadProjectileRecord(xData, *pxMessage))
        return nullptr;
    // A remote request may name anything: only a projectile blueprint with data makes a projectile,
    // never a dud that stays until the level ends.
    if (!Talmor_GenericProjectileData::Find(xData.m_uBlueprintHash, uBLUEPRINT_TYPE, xData.m_uBlueprintHash) ||
        !Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, xData.m_uBlueprintHash))
    {
        u32 uUnwritten = 0;
        if (S().xRefusedCreate.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Projectile creation by %u refused: no projectile blueprint 0x%08x (%u more not reported)",
                          pxMessage->GetFromGuid(), xData.m_uBlueprintHash, uUnwritten);
        return nullptr;
    }
    // Items send 1.0; a larger multiplier would scale the explosion's force without bound.
    const f32 fMultiplier = xData.m_fDamageMultiplier;
    // The comparison fails for a value that is not a number, which becomes 0 just as a negative
    // one does. A multiplier of 2.5 becomes 1, and 0.5 stays as it is.
    xData.m_fDamageMultiplier = (fMultiplier >= 0.0f) ? std::min(fMultiplier, 1.0f) : 0.0f;
    return Create(xData, pxMessage->GetFromGuid());
}

u32 Talmor_ServerProjectile_GenericProjectile::GetImpactDamageTypeHash() const
{
    // Zero means that there is no impact damage, and OnTouchObject then sends no request.
    return m_pxProjectileData ? m_pxProjectileData->GetImpactDamageType() : 0;
}

u32 Talmor_ServerProjectile_GenericProjectile::GetExplosionDamageTypeHash() const
{
    return m_pxProjectileData ? m_pxProjectileData->GetExplosionDamageType() : 0;
}

bool Talmor_ServerProjectile_GenericProjectile::IsReactedToByAI() const
{
    return m_pxProjectileData && (m_pxProjectileData->GetFlags() & uFLAG_AI_REACTS);
}

// Arming is timed from creation, not from the launch, so time spent in the hand counts. The moment
// of equality still belongs to it: with an arming time of 0.5 s the projectile is arming at
// exactly 0.5 s and armed after that. Without data it is never arming.
bool Talmor_ServerProjectile_GenericProjectile::IsArming() const
{
    return m_pxProjectileData && !(m_pxProjectileData->GetArmingTime() < m_fTimeSinceCreation);
}

// Finds the projectile data and sets up the body from it. It relies on the blueprint hashes being
// set already, and the data pointer it stores is what most later steps test before they do
// anything.
void Talmor_ServerProjectile_GenericProjectile::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    m_pxProjectileData = Talmor_GenericProjectileData::Find(GetBlueprintHash(), GetBlueprintTypeHash(), GetBlueprintHash());
    KELTO_ASSERT(m_pxProjectileData != nullptr, "No projectile data!");
    if (m_pxProjectileData)
    {
        SetFlags(GetFlags() | 0x1);
        const u32 uSkin = m_pxProjectileData->GetSkin();
        KELTO_ASSERTF(uSkin != 0, "Projectile %u has no skin", GetBlueprintHash());
        SetSkinID(0, uSkin);
        if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        {
            // The body was made before it had a skin: its shape (the data's box, or the skin's) is
            // asked for now, or the first step would find a body with a kind of shape but none.
            RefreshCollisionProxy();
            pxBody->SetCollisionProxy(m_pxProjectileData->GetCollisionProxy());
            pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_FREE);
            pxBody->SetGravityEnabled(true);
            const f32 fMass = m_pxProjectileData->GetMass();
            // A mass of 0.5 gives an inverse of 2. A mass of zero or less gives 0, which avoids
            // the division and stands for a body that forces can't move; Launch gives such a body
            // no spin.
            pxBody->SetInverseMass(fMass > 0.0f ? 1.0f / fMass : 0.0f);
            pxBody->SetGravityScale(m_pxProjectileData->GetGravityScale());
            pxBody->SetRestitution(m_pxProjectileData->GetRestitution());
            pxBody->SetFriction(m_pxProjectileData->GetFriction());
            pxBody->SetReportEnvironmentCollisions(true);
            pxBody->SetReportObjectCollisions(true);
            if (m_pxProjectileData->GetImpactType() == 0)
                pxBody->SetExcludedFromBroadphaseB(false);
        }
    }
    if (pxBlueprint)
    {
        // The defaults equal the values set by the constructor, so a projectile without a
        // blueprint behaves like one whose blueprint leaves both out: aligned to its velocity,
        // facing forwards.
        m_bAlignToVelocity = pxBlueprint->GetBlueprintValueBool(uALIGN_TO_VELOCITY, true);
        m_bReverseAlignment = pxBlueprint->GetBlueprintValueBool(uREVERSE_ALIGNMENT, false);
    }
}

void Talmor_ServerProjectile_GenericProjectile::Launch(const Kelto_Vector_3& xPosition,
                                                       const Kelto_Matrix_3x3& xOrientation,
                                                       const Kelto_Vector_3& xVelocity, u32 uIgnoreGuid,
                                                       f32 fDamageMultiplier, f32 fFuseTime)
{
    // The base launch has to come first: it places and enables the body, and it may destroy the
    // projectile, which is tested below.
    Talmor_ServerEntity_Projectile::Launch(xPosition, xOrientation, xVelocity, uIgnoreGuid, fDamageMultiplier, fFuseTime);
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // An aligned projectile has its orientation rewritten from its velocity in Update, so a spin
    // would be lost on it.
    if (m_bAlignToVelocity || !pxBody || IsMarkedForDestruction())
        return;
    // The spin that the launch momentum gives when it acts just below the centre.
    const f32 fInverseMass = pxBody->GetInverseMass(false);
    Kelto_Physics_RigidBodyInstance* pxInstance = pxBody->GetRigidBodyInstance();
    if (fInverseMass <= 0.0f || !pxInstance)
        return;
    Kelto_Matrix_3x3 xInverseInertia;
    pxInstance->GetInverseInertiaWorld().ToMatrix_3x3(xInverseInertia);
    // The offset of 0.01 below the centre crossed with the velocity: for (0, 0, 20) this is (-0.2,
    // 0, 0), a turn about the X axis. Multiplying by the mass, which is one over the inverse mass,
    // makes it an angular momentum, and the inverse inertia turns that into a spin.
    const Kelto_Vector_3 xTorque = Kelto_Vector_3(0.0f, -0.01f, 0.0f) ^ xVelocity;
    pxBody->SetAngularVelocity((xTorque * xInverseInertia) * (1.0f / fInverseMass));
}

// One step of the projectile: timers first, then alignment, then the collisions, and last the
// decision whether it ends. Any stage may mark it for destruction, so the mark is tested again
// before going on.
void Talmor_ServerProjectile_GenericProjectile::Update()
{
    // A projectile held in the hand goes with the hand: nobody will throw it once its owner is gone.
    // It goes before the base update, which would follow a hand that is no longer there.
    if (!m_bLaunched && !IsMarkedForDestruction() && !Talmor_ServerEntity_Actor::FindByGUID(m_uOwnerGuid))
    {
        Destroy();
        return;
    }
    Talmor_ServerEntity_Projectile::Update();
    if (IsMarkedForDestruction())
        return;
    // Without data there is nothing to arm, burn or explode, so the projectile only gets the base
    // update.
    if (!m_pxProjectileData)
        return;
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    m_fTimeSinceCreation += fFrameTime;
    // The fuse also runs down in the hand, but with no effect there: the test at the end asks for
    // a launched projectile, and Launch writes the fuse anew.
    m_fFuseTime = std::max(m_fFuseTime - fFrameTime, 0.0f);

    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (m_bAlignToVelocity && !m_bInert && pxBody)
    {
        Kelto_Vector_3 xVelocity, xSpin;
        pxBody->GetVelocities(xVelocity, xSpin);
        // A very slow body has no reliable direction of travel, so below this speed it keeps the
        // orientation it had.
        if (xVelocity.MagnitudeSquared() > fALIGN_MIN_SPEED_SQUARED)
        {
            if (m_bReverseAlignment)
                xVelocity.Negate();
            Kelto_Matrix_3x3 xOrientation;
            Kelto_Matrix_3x3::FromDirection(xOrientation, xVelocity);
            pxBody->SetOrientation(xOrientation, false);
        }
    }

    // A held projectile hits nothing, and the reports of a sleeping body are not looked at.
    if (GetParentGuid() == KELTO_GUID_UNREGISTERED && pxBody && !pxBody->IsAsleep())
    {
        // Both loops stop as soon as an impact has ended the projectile. Otherwise a later touch
        // report of the same step would still send impact damage for it.
        for (Kelto_Physics_EnvironmentCollisionReport* px = pxBody->GetEnvironmentCollisionReportList();
             px && !IsMarkedForDestruction(); px = px->m_pxNextReport)
            OnImpact(ToVector(px->m_xNormal));
        for (Kelto_Physics_ObjectCollisionReport* px = pxBody->GetObjectCollisionReportList();
             px && !IsMarkedForDestruction(); px = px->m_pxNextReport)
            OnTouchObject(px->m_uOwnerGuid, px->m_iHandle);
    }
    if (IsMarkedForDestruction())
        return;

    if (m_bInert)
    {
        pxBody = GetPhysicsObject();
        // An inert projectile is left to come to rest and is replaced once its body sleeps or is
        // gone.
        if (!pxBody || pxBody->IsAsleep())
        {
            // Position and orientation are copied before Destroy, as the pickup takes the
            // projectile's place. The member read after Destroy relies on the object outliving
            // that call and being only marked for deletion.
            const Kelto_Vector_3 xPosition = GetPosition();
            const Kelto_Matrix_3x3 xOrientation = GetOrientation();
            Destroy();
            // With no pickup blueprint the projectile just disappears.
            if (const u32 uPickup = m_pxProjectileData->GetPickupBlueprint())
            {
                const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
                Talmor_ServerEntity_Pickup::Create(Kelto_Entity_System::GenerateGameCreatedGuid(), xPosition,
                                                   xOrientation, xZero, xZero, uPickup, 1, false, false);
            }
        }
        // An inert projectile never gets to the test below, so neither lost health nor a burnt
        // fuse makes it explode.
        return;
    }
    // Lost health sets it off even in the hand, while the fuse counts only after the launch.
    if (GetHealth() <= 0.0f || (m_bLaunched && m_fFuseTime <= 0.0f))
        Explode();
}

// Handles a hit on the world or on an object, with the normal pointing away from what was hit. The
// impact type decides whether the projectile carries on or ends, and what survives is slowed to
// the data's limit.
void Talmor_ServerProjectile_GenericProjectile::OnImpact(const Kelto_Vector_3& xNormal)
{
    // Kept before anything else because an explosion caused by this very impact sends it on as the
    // surface normal.
    m_xLastImpactNormal = xNormal;
    if (!m_pxProjectileData)
        return;
    switch (m_pxProjectileData->GetImpactType())
    {
    // This kind survives its impacts and flies or bounces on until its fuse or its health ends it.
    case 0:
        break;
    case 1:
        // A projectile that hits before it is armed becomes a dud instead of exploding. One that
        // is already inert comes this way on each further bounce and just has the same values set
        // again.
        if (IsArming() || m_bInert)
            MakeInert();
        else
            Explode();
        break;
    default:
        KELTO_ASSERT(false, "Unhandled case");
        break;
    }
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (!pxBody || IsMarkedForDestruction())
        return;
    // The body's velocity state, which the next step moves it by (not the last step's displacement).
    Kelto_Vector_3 xVelocity, xSpin;
    pxBody->GetVelocities(xVelocity, xSpin);
    const f32 fMax = m_pxProjectileData->GetMaxSpeedAfterImpact();
    const f32 fSpeed = xVelocity.Magnitude();
    // Keeps the direction and scales the length: a speed of 20 with a limit of 5 is multiplied by
    // 0.25. With a limit of zero or more the division is sound, since the speed is greater than
    // the limit here.
    if (fSpeed > fMax)
        pxBody->SetLinearVelocity(xVelocity * (fMax / fSpeed));
}

// Turns the projectile into a dud: it deals no impact damage, can't explode, and Update replaces
// it once it rests. Nothing here makes it live again.
void Talmor_ServerProjectile_GenericProjectile::MakeInert()
{
    m_bInert = true;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        pxBody->SetExcludedFromBroadphaseC(true);
        pxBody->SetExcludedFromBroadphaseB(true);
        // Full gravity replaces the scale from the data, so a projectile that flew with less of it
        // now falls normally and can come to rest.
        pxBody->SetGravityScale(1.0f);
    }
}

// Sends the impact damage for one touched object and then treats the touch as an impact. The body
// may have gone since the report was written, hence the lookup of its handle before use.
void Talmor_ServerProjectile_GenericProjectile::OnTouchObject(u32 uGuid, s32 iHandle)
{
    if (uGuid == KELTO_GUID_UNREGISTERED || !Kelto_Physics_RigidBodyInstance::FromHandle(iHandle))
        return;
    const Kelto_Vector_3 xPosition = GetPosition();
    // The body's position serves an object that has no server entity; where there is one, its
    // position is used instead.
    Kelto_Vector_3 xOther = ToVector(Kelto_Physics_RigidBodyInstance::FromHandle(iHandle)->m_xPosition);
    if (Kelto_ServerEntity_PhysicalObject* pxOther = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
        xOther = pxOther->GetPosition();
    // The direction runs from the projectile to the other object's position, and its reverse
    // stands in for the contact normal, both in the request and in OnImpact.
    Kelto_Vector_3 xDirection = xOther - xPosition;
    xDirection.Normalise();
    // A hash other than zero also proves that the projectile data exists, which is why the lines
    // below use it without a test.
    if (GetImpactDamageTypeHash() != 0)
    {
        Talmor_EntityDamage_RequestVictim xRequest;
        xRequest.m_uDamageTypeHash = GetImpactDamageTypeHash();
        xRequest.m_pxItemBlueprint = GetBlueprint();
        xRequest.m_uAttackerGuid = GetGuid();
        xRequest.m_uInstigatorGuid = m_uOwnerGuid;
        xRequest.m_uSequenceId = 0;
        xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
        xRequest.m_uWeaponHash = 0;
        // An unarmed or inert projectile still pushes its victim through the impulse, but does no
        // damage. Otherwise impact damage of 40 with a multiplier of 0.5 gives 20.
        xRequest.m_fDamage =
            (IsArming() || m_bInert) ? 0.0f : m_pxProjectileData->GetImpactDamage() * m_fDamageMultiplier;
        xRequest.m_fImpulse = m_pxProjectileData->GetImpactForce() * m_fDamageMultiplier;
        xRequest.m_uVictimGuid = uGuid;
        xRequest.m_xPosition = xPosition;
        xRequest.m_xDirection = xDirection;
        xRequest.m_xNormal = Kelto_Vector_3(-xDirection.x, -xDirection.y, -xDirection.z);
        // A game physical object's surface type names its material response.
        xRequest.m_pxMaterialResponse = nullptr;
        // A surface type of 0 leaves the response null. The container lookup comes after this one,
        // so a container's own response wins when both are found.
        if (const Talmor_ServerEntity_PhysicalObject* pxVictim =
                dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_Entity_System::FindServerEntity(uGuid, true)))
            if (pxVictim->GetSurfaceType() != 0)
                xRequest.m_pxMaterialResponse =
                    Kelto_MaterialResponse_System::GetMaterialResponse(pxVictim->GetSurfaceType(), true);
        // A container victim names its material response in its blueprint part.
        if (const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, true))
            if (const Kelto_Container_Blueprint* pxPart = pxContainer->GetBlueprintPart(0))
                if (const u32 uResponse = pxPart->GetBlueprintU32(uCONTAINER_MATERIAL_RESPONSE_KEY, 0))
                    xRequest.m_pxMaterialResponse = Kelto_MaterialResponse_System::GetMaterialResponse(uResponse, true);
        xRequest.m_uCollisionEffectHash = GetCollisionEffect();
        xRequest.m_iHitPart = Talmor_ServerEntity_Actor::FindByGUID(uGuid) ? 4 : -1;
        xRequest.m_iSecondaryHitPart = -1;
        xRequest.m_iContainerPartId = -1;
        for (bool& b : xRequest.m_abHitFlags)
            b = false;
        // The victim is hit before OnImpact, which may explode and so end the projectile.
        Sink().ApplyVictim(xRequest);
    }
    // Applying the damage may already have ended this projectile, so that is tested first.
    if (!IsMarkedForDestruction())
        OnImpact(Kelto_Vector_3(-xDirection.x, -xDirection.y, -xDirection.z));
}

// Ends the projectile, with a blast if it is live and the match is still running. A second call
// does nothing because the first has marked it for destruction.
void Talmor_ServerProjectile_GenericProjectile::Explode()
{
    if (!m_pxProjectileData || IsMarkedForDestruction())
        return;
    // A projectile that goes off in the hand is still in use by its holder's item, so that use is
    // ended before the projectile goes.
    if (GetParentGuid() != KELTO_GUID_UNREGISTERED)
        if (Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(GetParentGuid()))
            if (Talmor_Inventory_System* pxInventory = pxHolder->GetInventorySystem())
                if (Talmor_Inventory_Item* pxItem = pxInventory->GetCurrentItem(uITEM_GROUP))
                    pxItem->RequestEndUsage(false, 3);
    // A grenade whose fuse runs out after the level has ended goes without its blast.
    if (!m_bInert && !Talmor_Multiplayer_Game::IsMatchEnding())
    {
        KELTO_ASSERTF(m_fDamageMultiplier <= 1.0f,
                      "Talmor_ServerProjectile_GenericProjectile::Explode - suspiciously high damage multiplier may "
                      "create quite a force. 0x%x",
                      GetBlueprintHash());
        const Kelto_Vector_3 xPosition = GetPosition();
        Talmor_EntityDamage_RequestRadial xRadial;
        xRadial.m_uDamageTypeHash = GetExplosionDamageTypeHash();
        xRadial.m_pxItemBlueprint = GetBlueprint();
        xRadial.m_uAttackerGuid = GetGuid();
        xRadial.m_uInstigatorGuid = m_uOwnerGuid;
        // A player's blast counts as a shot of its own: its hits are scored and rewarded together.
        xRadial.m_uSequenceId =
            Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(m_uOwnerGuid) ? Talmor_MessageBuffer::NewGroup() : 0;
        // Damage and force are both scaled by the multiplier, the radii are not: 80 damage with a
        // multiplier of 0.5 gives 40 over the same area.
        xRadial.m_fDamage = m_pxProjectileData->GetExplosionDamage() * m_fDamageMultiplier;
        xRadial.m_fTime = Kelto_Timers::GetSyncedTime();
        xRadial.m_uWeaponHash = 0;
        xRadial.m_fImpulse = m_pxProjectileData->GetExplosionForce() * m_fDamageMultiplier;
        xRadial.m_uIgnoreGuid = GetGuid();
        xRadial.m_uCollisionEffectHash = 0;
        xRadial.m_fRadiusFor100PercentDamage = m_pxProjectileData->GetExplosionInnerRadius();
        xRadial.m_fRadiusFor0PercentDamage = m_pxProjectileData->GetExplosionOuterRadius();
        xRadial.m_bRequireLineOfSight = true;
        xRadial.m_xCentre = xPosition;
        // Noted before the blast is applied, so the detonation is already on record when its hits
        // are dealt with.
        Talmor_HitClaimBounds::NoteDetonation(m_uOwnerGuid, xPosition, xRadial.m_fDamage,
                                              xRadial.m_fRadiusFor100PercentDamage, xRadial.m_fRadiusFor0PercentDamage);
        Sink().ApplyRadial(xRadial);
        // Data without an effect sends nothing to the environment; the damage above doesn't depend
        // on it.
        if (const u32 uEffect = m_pxProjectileData->GetCollisionEffectHash())
        {
            Talmor_EntityDamage_ApplyToEnvironment xRecord;
            xRecord.m_uDamageTypeHash = m_pxProjectileData->GetExplosionDamageType();
            xRecord.m_pxItemBlueprint = GetBlueprint();
            xRecord.m_fDamage = 100.0f;
            xRecord.m_uAttackerGuid = GetGuid();
            xRecord.m_uInstigatorGuid = m_uOwnerGuid;
            xRecord.m_uSequenceId = 0;
            xRecord.m_fTime = Kelto_Timers::GetSyncedTime();
            xRecord.m_xPosition = xPosition;
            xRecord.m_xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
            // The normal of the last impact, or the constructor's (0, -1, 0) when the projectile
            // went off without having hit anything.
            xRecord.m_xNormal = m_xLastImpactNormal;
            xRecord.m_uCollisionEffectHash = uEffect;
            xRecord.m_uHitEntityGuid = 0;
            xRecord.m_uSurfaceId = 0;
            xRecord.m_uCameraShakeHash = m_pxProjectileData->GetCameraShakeHash();
            Sink().SendToEnvironment(xRecord, m_uOwnerGuid);
        }
    }
    // Outside the condition on purpose of order: an inert projectile, or one whose fuse ends after
    // the match, is removed as well, just without a blast.
    Destroy();
}

// Replaces the base record by the longer one, which adds the target GUID; its 104 bytes fill the
// buffer in SendClientUpdate exactly.
u32 Talmor_ServerProjectile_GenericProjectile::FillUpdateRecord(u8* pucOut) const
{
    Talmor_GenericProjectileClientUpdate xRecord;
    Talmor_GenericProjectileClientUpdate::Fill(xRecord, *this);
    xRecord.Serialise(pucOut);
    return Talmor_GenericProjectileClientUpdate::uSIZE;
}

void Talmor_ServerProjectile_GenericProjectile::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= uCHUNK_VERSION, "Unsupported chunk version");
    // Streams before version 2 hold one more bool at this point. Its value is not used, but it has
    // to be read, or everything after it would be read from the wrong place.
    if (uVersion < 2)
    {
        bool bDropped = false;
        xStream >> bDropped;
    }
    // Goes straight to the physical object's reader, just as the writer does, so the two stay in
    // step.
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
}

void Talmor_ServerProjectile_GenericProjectile::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version comes first because the reader chooses the layout by it. A change to what is
    // written here needs a higher version and a branch in ReadFromChunkStream for the older
    // streams.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
}
