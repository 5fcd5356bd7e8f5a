/*
 * Turns a placed trap's byte record into a server entity, then runs it until it blows up or is
 * removed. CreateFromMessage checks the record, picks the class from the blueprint, and then
 * places, configures and announces the entity, in that order. From then on Update does the work:
 * it looks for a victim through the virtual GetTriggerBox, and it checks health. OnDamageApplied
 * only records who gets the credit; the blast itself comes from Update calling Explode, which ends
 * in DestroyAndNotify. Entity lists, the damage hook and the refusal limiter live in one shared
 * structure reached through S().
 */
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"

namespace
{
// State shared by all traps in the process. A trip mine is in both lists, because its base
// constructor adds it to xTraps before its own adds it to xTripMines.
struct TrapStatics
{
    Kelto_HashedList<Talmor_ServerEntity_Trap> xTraps{4};
    Kelto_HashedList<Talmor_ServerEntity_TripMine> xTripMines{2};
    // Null means that Explode lets the request apply itself; otherwise the request goes to this
    // function instead.
    Talmor_ServerEntity_Trap::RadialApplier pfnApply = nullptr;
    bool bDebugDraw = false;
    // One limiter serves every reason for refusal, so its count of unreported refusals mixes
    // senders and causes.
    Kelto_ReportLimiter xRefusedCreate;
};

// The structure is built on the first call, so code that runs during static initialisation of
// another source can use the lists without depending on link order.
TrapStatics& S()
{
    static TrapStatics s_x;
    return s_x;
}

// Extents in the actor's own axes; FindVictim turns and moves them with the actor. From lying to
// crouching to standing the Y extent grows from 0.47 to 1.32 to 1.92, while the Z extent shrinks
// from 2.0 to 0.75 to 0.65.
const Kelto_Bounding_Box s_xLyingBox(-0.3f, 0.3f, -0.45f, 0.02f, -1.0f, 1.0f);
const Kelto_Bounding_Box s_xCrouchingBox(-0.25f, 0.35f, -1.3f, 0.02f, -0.2f, 0.55f);
const Kelto_Bounding_Box s_xStandingBox(-0.2f, 0.3f, -1.9f, 0.02f, -0.25f, 0.4f);

// Reads 12 bytes without a length check; Talmor_TrapPlacement::Read tests the size before calling
// it. LoadQuat works the same way on 16 bytes, with w last.
Kelto_Vector_3 LoadVector(const u8* puc)
{
    return Kelto_Vector_3(Kelto_Endian_LoadLEF32(puc), Kelto_Endian_LoadLEF32(puc + 4), Kelto_Endian_LoadLEF32(puc + 8));
}

Kelto_Quat LoadQuat(const u8* puc)
{
    return Kelto_Quat(Kelto_Endian_LoadLEF32(puc), Kelto_Endian_LoadLEF32(puc + 4), Kelto_Endian_LoadLEF32(puc + 8),
                      Kelto_Endian_LoadLEF32(puc + 12));
}

void StoreVector(u8* puc, const Kelto_Vector_3& x)
{
    Kelto_Endian_StoreLEF32(puc, x.x);
    Kelto_Endian_StoreLEF32(puc + 4, x.y);
    Kelto_Endian_StoreLEF32(puc + 8, x.z);
}

void StoreQuat(u8* puc, const Kelto_Quat& x)
{
    Kelto_Endian_StoreLEF32(puc, x.x);
    Kelto_Endian_StoreLEF32(puc + 4, x.y);
    Kelto_Endian_StoreLEF32(puc + 8, x.z);
    Kelto_Endian_StoreLEF32(puc + 12, x.w);
}

// uValue is whatever the reason text ends with: a byte count for a bad size, a hash for an unknown
// blueprint. When the limiter lets a report through, it also fills in how many were held back, so
// the log still shows the volume.
void RefuseCreate(u32 uOwnerGuid, const char* szWhy, u32 uValue)
{
    u32 uUnwritten = 0;
    if (S().xRefusedCreate.Allow(&uUnwritten))
        KELTO_ASSERTF(false, "Trap creation by %u refused: %s %u (%u more not reported)", uOwnerGuid, szWhy, uValue,
                      uUnwritten);
}

// The order is each axis's minimum, then its maximum, and it has to stay the mirror of WriteBox:
// the stream holds bare values, so a swapped pair would load without any error.
void ReadBox(Kelto_Chunk_Stream& xStream, Kelto_Bounding_Box& rxBox)
{
    xStream >> rxBox.MinX >> rxBox.MaxX >> rxBox.MinY >> rxBox.MaxY >> rxBox.MinZ >> rxBox.MaxZ;
}

void WriteBox(Kelto_Chunk_Stream& xStream, const Kelto_Bounding_Box& xBox)
{
    xStream << xBox.MinX << xBox.MaxX << xBox.MinY << xBox.MaxY << xBox.MinZ << xBox.MaxZ;
}

void ReadVector(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rx) { xStream >> rx.x >> rx.y >> rx.z; }
void ReadQuat(Kelto_Chunk_Stream& xStream, Kelto_Quat& rx) { xStream >> rx.x >> rx.y >> rx.z >> rx.w; }
} // namespace

// ---------------------------------------------------------------------------
// The placement record

bool Talmor_TrapPlacement::Read(const u8* pucData, u32 uSize)
{
    // A refused record leaves all fields as they were, since nothing is assigned before this test.
    if (!pucData || uSize < uTRAP_SIZE)
        return false;
    // Fixed layout: position at 0, orientation at 12, blueprint hash at 28, wire end at 32, wire
    // orientation at 44, ending at 60.
    m_xPosition = LoadVector(pucData);
    m_xOrientation = LoadQuat(pucData + 12);
    m_uBlueprintHash = Kelto_Endian_LoadLE32(pucData + 28);
    // Sizes from 32 to 59 count as a plain trap and any bytes past 32 are ignored. With 59 bytes
    // there is no wire; with 60 or more there is, and bytes past 60 are not read.
    m_bHasWire = uSize >= uTRIPMINE_SIZE;
    if (m_bHasWire)
    {
        m_xWireEnd = LoadVector(pucData + 32);
        m_xWireOrientation = LoadQuat(pucData + 44);
    }
    return true;
}

// The buffer must have room for uTRIPMINE_SIZE bytes even for a plain trap. Such a record reads
// back with m_bHasWire set, which does not make it a trip mine: CreateFromMessage decides that
// from the blueprint.
void Talmor_TrapPlacement::Write(u8* pucOut) const
{
    StoreVector(pucOut, m_xPosition);
    StoreQuat(pucOut + 12, m_xOrientation);
    Kelto_Endian_StoreLE32(pucOut + 28, m_uBlueprintHash);
    StoreVector(pucOut + 32, m_xWireEnd);
    StoreQuat(pucOut + 44, m_xWireOrientation);
}

// ---------------------------------------------------------------------------
// The trap

const Kelto_Bounding_Box& Talmor_ServerEntity_Trap::GetPostureBox(s32 iPosture)
{
    if (iPosture == Talmor_ServerEntity_Actor::STANCE_PRONE)
        return s_xLyingBox;
    if (iPosture == Talmor_ServerEntity_Actor::STANCE_CROUCHING)
        return s_xCrouchingBox;
    // Any value other than prone or crouching gets the standing box, so there is no failure result
    // to check for.
    return s_xStandingBox;
}

Talmor_ServerEntity_Trap::Talmor_ServerEntity_Trap(u16 usClassification, u32 uGuid, u32 uOwnerGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived), m_uOwnerGuid(KELTO_GUID_UNREGISTERED),
      m_uExplosionEffectHash(0), m_uDamageTypeHash(0), m_xTriggerBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      m_bShootable(true), m_bUseTriggerBox(false), m_bExploded(false), m_fRadiusFor100PercentDamage(0.0f),
      m_fRadiusFor0PercentDamage(0.0f), m_fDamage(0.0f), m_fPlacementTime(0.0f), m_fArmingDelay(0.0f),
      m_uDamagerPlayerInfoGuid(KELTO_GUID_UNREGISTERED), m_uDamagerGuid(KELTO_GUID_UNREGISTERED), m_uSequenceId(0),
      m_iTrapType(TYPE_DEFAULT)
{
    // Goes through the setter rather than the initialiser list so that the trap also takes over
    // its owner's allegiance, which FindVictim compares with that of each actor.
    SetOwnerGuid(uOwnerGuid);
    // A trap never moves by itself: its clients need only the create message.
    RemoveFromPeriodicClientUpdateList();
    S().xTraps.AddToList(this, true);
}

Talmor_ServerEntity_Trap::~Talmor_ServerEntity_Trap()
{
    // Removes the entry only if the list holds this very object under the GUID, so a different
    // trap registered under the same GUID stays listed.
    if (S().xTraps.FindEntity(GetGuid(), false) == this)
        S().xTraps.RemoveFromList(this);
}

void Talmor_ServerEntity_Trap::SetOwnerGuid(u32 uOwnerGuid)
{
    // The GUID is stored even when no actor has it. DestroyAllOwnedBy relies on this, as it also
    // accepts a player's GUID as the owner.
    m_uOwnerGuid = uOwnerGuid;
    // An owner that is gone leaves the allegiance as it is.
    if (Talmor_ServerEntity_Actor* pxOwner = Talmor_ServerEntity_Actor::FindByGUID(uOwnerGuid))
        SetAllegiance(pxOwner->GetAllegiance());
}

// Makes a bare trap: unlike CreateFromMessage, it applies no blueprint, sets no position and sends
// no create message.
Kelto_Entity_Server* Talmor_ServerEntity_Trap::Create(u32 uGuid)
{
    Talmor_ServerEntity_Trap* pxTrap =
        KELTO_NEW Talmor_ServerEntity_Trap(TALMOR_ENTITYCLASS_TRAP, uGuid, KELTO_GUID_UNREGISTERED, true);
    return pxTrap;
}

Talmor_ServerEntity_Trap* Talmor_ServerEntity_Trap::FindByGUID(u32 uGuid) { return S().xTraps.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ServerEntity_Trap>& Talmor_ServerEntity_Trap::GetList() { return S().xTraps; }

void Talmor_ServerEntity_Trap::DestroyAllOwnedBy(u32 uPlayerGuid)
{
    for (Kelto_HashedList_It<Talmor_ServerEntity_Trap> it(&S().xTraps, true); !it.IsFinished(); it.Next())
    {
        Talmor_ServerEntity_Trap* pxTrap = it.GetCurrent();
        const u32 uOwner = pxTrap->GetOwnerGuid();
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uOwner);
        // An owner can be the player's GUID itself or an actor whose player info is that GUID. The
        // second match needs the actor to be found still. Traps removed here deal no damage,
        // because DestroyAndNotify is called without Explode.
        if (uOwner == uPlayerGuid || (pxActor && pxActor->GetPlayerInfoGuid() == uPlayerGuid))
            pxTrap->DestroyAndNotify();
    }
}

bool Talmor_ServerEntity_Trap::IsDebugDrawEnabled() { return S().bDebugDraw; }

void Talmor_ServerEntity_Trap::SetDebugDrawEnabled(bool bEnabled) { S().bDebugDraw = bEnabled; }

void Talmor_ServerEntity_Trap::SetRadialApplier(RadialApplier pfnApply) { S().pfnApply = pfnApply; }

Talmor_ServerEntity_Trap* Talmor_ServerEntity_Trap::CreateFromMessage(const Kelto_Message* pxMessage)
{
    // A null message is dropped without a report. A message without data goes on with size 0,
    // which the placement record refuses and RefuseCreate reports.
    if (!pxMessage)
        return nullptr;
    return CreateFromMessage(pxMessage->GetConstData(), pxMessage->GetConstData() ? pxMessage->GetDataSize() : 0,
                             pxMessage->GetFromGuid());
}

Talmor_ServerEntity_Trap* Talmor_ServerEntity_Trap::CreateFromMessage(const void* pvPayload, u32 uSize, u32 uOwnerGuid,
                                                               u32 uGuidWanted)
{
    // The record is read at fixed offsets: a short one would be read past its end.
    Talmor_TrapPlacement xPlacement;
    if (!xPlacement.Read(static_cast<const u8*>(pvPayload), uSize))
    {
        RefuseCreate(uOwnerGuid, "placement record of size", uSize);
        return nullptr;
    }
    // The lookup uses the trap blueprint type, so a hash that exists only under another type is
    // refused here, before any entity is made.
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, xPlacement.m_uBlueprintHash);
    if (!pxBlueprint)
    {
        RefuseCreate(uOwnerGuid, "no trap blueprint", xPlacement.m_uBlueprintHash);
        return nullptr;
    }
    // The class must be known before construction, so the type is read here and again in
    // ApplyBlueprint. Both fall back to TYPE_DEFAULT on a new trap, which keeps class and
    // m_iTrapType in step.
    const bool bTripMine = pxBlueprint->GetBlueprintValueInt(uTRAP_TYPE, TYPE_DEFAULT) == TYPE_TRIPMINE;
    // A 32-byte record that names a trip mine blueprint stops here. Without this test the mine
    // would take the record's default wire end, the world origin.
    if (bTripMine && !xPlacement.m_bHasWire)
    {
        RefuseCreate(uOwnerGuid, "trip mine placement of size", uSize);
        return nullptr;
    }
    const u32 uGuid =
        uGuidWanted != KELTO_GUID_UNREGISTERED ? uGuidWanted : Kelto_Entity_System::GenerateGameCreatedGuid();
    Talmor_ServerEntity_Trap* pxTrap =
        bTripMine ? KELTO_NEW Talmor_ServerEntity_TripMine(TALMOR_ENTITYCLASS_TRIPMINE, uGuid, uOwnerGuid, true)
                  : KELTO_NEW Talmor_ServerEntity_Trap(TALMOR_ENTITYCLASS_TRAP, uGuid, uOwnerGuid, true);
    if (!pxTrap)
        return nullptr;
    // ApplyOwnBlueprint is given no blueprint, so type and hash have to be on the entity first.
    // Place is virtual and stores the wire as well for a trip mine. The create message goes last,
    // when pose, wire and blueprint values are all in.
    pxTrap->SetBlueprintTypeHash(uBLUEPRINT_TYPE);
    pxTrap->SetBlueprintHash(xPlacement.m_uBlueprintHash);
    pxTrap->Place(xPlacement);
    pxTrap->ApplyOwnBlueprint();
    pxTrap->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    return pxTrap;
}

// Each lookup passes the current value as its default, so a parameter missing from the blueprint
// leaves the field alone. That allows a blueprint to be applied over values already set.
void Talmor_ServerEntity_Trap::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    if (pxBlueprint)
    {
        const Kelto_Blueprint& x = *pxBlueprint;
        m_bUseTriggerBox = x.GetBlueprintValueBool(uUSE_TRIGGER_BOX, m_bUseTriggerBox);
        m_fArmingDelay = x.GetBlueprintValueFloat(uARMING_DELAY, m_fArmingDelay);
        // With the flag off, the extents in the blueprint are not read and the box keeps what it
        // had, all zeros on a new trap.
        if (m_bUseTriggerBox)
        {
            m_xTriggerBox.MinX = x.GetBlueprintValueFloat(uTRIGGER_BOX_MIN_X, m_xTriggerBox.MinX);
            m_xTriggerBox.MaxX = x.GetBlueprintValueFloat(uTRIGGER_BOX_MAX_X, m_xTriggerBox.MaxX);
            m_xTriggerBox.MinY = x.GetBlueprintValueFloat(uTRIGGER_BOX_MIN_Y, m_xTriggerBox.MinY);
            m_xTriggerBox.MaxY = x.GetBlueprintValueFloat(uTRIGGER_BOX_MAX_Y, m_xTriggerBox.MaxY);
            m_xTriggerBox.MinZ = x.GetBlueprintValueFloat(uTRIGGER_BOX_MIN_Z, m_xTriggerBox.MinZ);
            m_xTriggerBox.MaxZ = x.GetBlueprintValueFloat(uTRIGGER_BOX_MAX_Z, m_xTriggerBox.MaxZ);
        }
        if (x.FindParameter(uHEALTH, true))
        {
            const f32 fHealth = x.GetBlueprintValueFloat(uHEALTH, GetHealth());
            SetHealth(fHealth);
            SetDestructible(fHealth != 0.0f);
        }
        m_uExplosionEffectHash = x.GetBlueprintValueHash(uEXPLOSION_EFFECT, m_uExplosionEffectHash);
        m_fRadiusFor100PercentDamage = x.GetBlueprintValueFloat(uRADIUS_FULL_DAMAGE, m_fRadiusFor100PercentDamage);
        m_fRadiusFor0PercentDamage = x.GetBlueprintValueFloat(uRADIUS_NO_DAMAGE, m_fRadiusFor0PercentDamage);
        m_fDamage = x.GetBlueprintValueFloat(uDAMAGE, m_fDamage);
        m_uDamageTypeHash = x.GetBlueprintValueHash(uDAMAGE_TYPE, m_uDamageTypeHash);
        if (x.FindParameter(uSKIN, true))
            SetSkinID(0, x.GetBlueprintValueHash(uSKIN, GetSkinID(0)));
        m_iTrapType = x.GetBlueprintValueInt(uTRAP_TYPE, m_iTrapType);
    }
    // Outside the null test, so every application restarts the arming delay, even one without a
    // blueprint. Applied at time 10 with a delay of 2, the trap looks for victims once the time is
    // past 12, not at exactly 12.
    m_fPlacementTime = Kelto_Timers::GetGameTime();
}

void Talmor_ServerEntity_Trap::Place(const Talmor_TrapPlacement& xPlacement)
{
    Kelto_Matrix_3x3 xOrientation;
    xPlacement.m_xOrientation.ToMatrix(xOrientation);
    Teleport(xPlacement.m_xPosition, xOrientation, false);
}

void Talmor_ServerEntity_Trap::Update()
{
    Talmor_ServerEntity_PhysicalObject::Update();
    // The base update may have marked the trap already. Going on could explode it and send a
    // second destruct message.
    if (IsMarkedForDestruction())
        return;
    // A trap that finds a victim while it is already shot to pieces still goes off only once.
    if (!m_bExploded && Kelto_Timers::GetGameTime() > m_fPlacementTime + m_fArmingDelay &&
        FindVictim() != KELTO_GUID_UNREGISTERED)
        Explode();
    // Not tied to the arming delay: a trap shot to no health before it is armed still goes off.
    // The flag keeps this from firing a second time when the victim test above has just exploded
    // it.
    if (!m_bExploded && GetHealth() <= 0.0f)
        Explode();
}

Kelto_OBB Talmor_ServerEntity_Trap::GetTriggerBox()
{
    return Kelto_OBB(m_xTriggerBox, Kelto_AVector3(GetPosition()), Kelto_AMatrix3x3(GetOrientation()));
}

u32 Talmor_ServerEntity_Trap::FindVictim()
{
    // Such a trap skips the actor scan altogether and is left to the health test in Update.
    if (m_iTrapType == TYPE_SHOT_ONLY)
        return KELTO_GUID_UNREGISTERED;
    // A virtual call, so a trip mine is tested with its wire box. It is worked out once, before
    // the loop, as it does not depend on the actor.
    const Kelto_OBB xTrigger = GetTriggerBox();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true); !it.IsFinished();
         it.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        // Equal allegiance is the only test for friend or foe. The owner has no exemption of its
        // own: it is spared because the trap took over its allegiance.
        if (pxActor->IsDead() || pxActor->GetAllegiance() == GetAllegiance())
            continue;
        const Kelto_OBB xPosture(GetPostureBox(pxActor->GetStance()), Kelto_AVector3(pxActor->GetPosition()),
                                 Kelto_AMatrix3x3(pxActor->GetOrientation()));
        // The scan stops at the first match in list order, which need not be the nearest actor.
        // Update uses the result only to learn that there is a victim.
        if (xPosture.Intersects(xTrigger))
            return pxActor->GetGuid();
    }
    return KELTO_GUID_UNREGISTERED;
}

bool Talmor_ServerEntity_Trap::IsInBox(const Kelto_Bounding_Box& xBox)
{
    if (!m_bShootable)
        return false;
    const Kelto_Vector_3 xPosition = GetPosition();
    // Only the position is added, so the trap's box stays on the world axes. Limits that just
    // touch count as overlap: a box of -1 to 1 placed at x = 10 covers 9 to 11, and meets one that
    // starts at 11.
    const Kelto_Bounding_Box xPlaced(m_xTriggerBox.MinX + xPosition.x, m_xTriggerBox.MaxX + xPosition.x,
                                     m_xTriggerBox.MinY + xPosition.y, m_xTriggerBox.MaxY + xPosition.y,
                                     m_xTriggerBox.MinZ + xPosition.z, m_xTriggerBox.MaxZ + xPosition.z);
    return xPlaced.MinX <= xBox.MaxX && xBox.MinX <= xPlaced.MaxX && xPlaced.MinY <= xBox.MaxY &&
           xBox.MinY <= xPlaced.MaxY && xPlaced.MinZ <= xBox.MaxZ && xBox.MinZ <= xPlaced.MaxZ;
}

void Talmor_ServerEntity_Trap::Explode()
{
    // Set before the damage goes out, because OnDamageApplied leaves the credit alone once it is
    // set, and DestroyAndNotify sends it to the clients.
    m_bExploded = true;
    // Whoever shot the trap answers for the blast; the owner does so only if no damager was
    // recorded.
    const u32 uInstigator = m_uDamagerGuid != KELTO_GUID_UNREGISTERED ? m_uDamagerGuid : m_uOwnerGuid;
    // A trap that was shot carries the sequence of the shot that broke it, so its blast joins that
    // group. A new group is opened only for a player instigator with no sequence yet.
    if (Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(uInstigator) && m_uSequenceId == 0)
        m_uSequenceId = Talmor_MessageBuffer::NewGroup();
    Talmor_EntityDamage_RequestRadial xRadial;
    xRadial.m_uDamageTypeHash = m_uDamageTypeHash;
    xRadial.m_pxItemBlueprint = GetBlueprint();
    // The attacker is the trap, while the instigator is the one behind it. OnDamageApplied prefers
    // the instigator, so a trap broken by such a request credits that one and not the neighbouring
    // trap.
    xRadial.m_uAttackerGuid = GetGuid();
    xRadial.m_uInstigatorGuid = uInstigator;
    xRadial.m_uSequenceId = m_uSequenceId;
    xRadial.m_fDamage = m_fDamage;
    xRadial.m_fTime = Kelto_Timers::GetGameTime();
    xRadial.m_uWeaponHash = 0;
    xRadial.m_fImpulse = 1.0f;
    xRadial.m_uIgnoreGuid = GetGuid();
    xRadial.m_uCollisionEffectHash = 0;
    xRadial.m_fRadiusFor100PercentDamage = m_fRadiusFor100PercentDamage;
    xRadial.m_fRadiusFor0PercentDamage = m_fRadiusFor0PercentDamage;
    xRadial.m_bRequireLineOfSight = true;
    xRadial.m_xCentre = GetPosition();
    if (S().pfnApply)
        S().pfnApply(xRadial);
    else
        xRadial.Apply();
    DestroyAndNotify();
}

void Talmor_ServerEntity_Trap::DestroyAndNotify()
{
    // Marking comes first and does not depend on the message: if none can be allocated, the trap
    // still goes away on the server.
    MarkForDestruction();
    const u8 ucExploded = m_bExploded ? 1 : 0;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 1, GetClassification(), &ucExploded);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// Handles the hit that takes the last health: it notes the damager and sequence for Explode and
// sends the reward. The explosion waits for Update, so no radial damage starts from inside this
// call.
void Talmor_ServerEntity_Trap::OnDamageApplied(const Talmor_PhysicalObject_DamageReport& xReport)
{
    Talmor_ServerEntity_PhysicalObject::OnDamageApplied(xReport);
    // Its own explosion reaches the trap too: that is no kill to credit.
    if (GetHealth() > 0.0f || m_bExploded)
        return;
    const Talmor_PhysicalObject_DamageRequest& xRequest = xReport.m_xRequest;
    m_uDamagerGuid =
        xRequest.m_uInstigatorGuid != KELTO_GUID_UNREGISTERED ? xRequest.m_uInstigatorGuid : xRequest.m_uAttackerGuid;
    if (const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_uDamagerGuid))
        m_uDamagerPlayerInfoGuid = pxActor->GetPlayerInfoGuid();
    m_uSequenceId = xRequest.m_uSequenceId;
    const Kelto_Blueprint* pxType = Kelto_Blueprint_System::GetBlueprint(uDAMAGE_TYPE_BLUEPRINT_TYPE, xRequest.m_uDamageTypeHash);
    // The credit above is already stored at this point. An unknown damage type or one that rules
    // out the reward only skips the message.
    if (!pxType || pxType->GetBlueprintValueBool(uNO_TRAP_REWARD, false))
        return;
    const Kelto_Blueprint* pxOwn = GetBlueprint();
    u8 aucData[8];
    // Eight bytes, little-endian: the event hash at 0 and the blueprint's reward value at 4.
    // Without a blueprint the value sent is 0.
    Kelto_Endian_StoreLE32(aucData, uREWARD_TRAP_DESTROYED);
    Kelto_Endian_StoreLE32(aucData + 4, static_cast<u32>(pxOwn ? pxOwn->GetBlueprintValueInt(uREWARD_VALUE, 0) : 0));
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucData), GetClassification(), aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, m_uDamagerPlayerInfoGuid);
}

bool Talmor_ServerEntity_Trap::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
    {
        // Answers only the client that asked, whereas CreateFromMessage announces a new trap with
        // no particular recipient. Other messages, and a null one, go to the base class.
        SendCreateMessage(pxMessage->GetFromGuid(), true);
        return true;
    }
    return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

bool Talmor_ServerEntity_Trap::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    if (!m_bShootable)
        return false;
    // The ray is tested against the box turned by the trap's orientation, unlike in IsInBox. A
    // trip mine does not override this, so it is hit on this box and not along its wire.
    const Kelto_CollisionObject_Box xBox(m_xTriggerBox);
    if (!xBox.RayTest(GetPosition(), GetOrientation(), xInput, rxResult))
        return false;
    rxResult.m_uEntityHit = GetGuid();
    return true;
}

bool Talmor_ServerEntity_Trap::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    if (Talmor_ServerEntity_PhysicalObject::GetBoundingSphere(rxCentre, rfRadius))
        return true;
    // A box with a minimum above its maximum on any axis yields no sphere. A box of zero size
    // passes and gives a sphere centred on the trap's position.
    if (m_xTriggerBox.MinX > m_xTriggerBox.MaxX || m_xTriggerBox.MinY > m_xTriggerBox.MaxY ||
        m_xTriggerBox.MinZ > m_xTriggerBox.MaxZ)
        return false;
    // The centre is local, so it is turned first and moved afterwards; adding the position before
    // the turn would swing the sphere around the world origin.
    rxCentre = m_xTriggerBox.GetCentre() * GetOrientation() + GetPosition();
    rfRadius = m_xTriggerBox.GetRadius();
    return true;
}

void Talmor_ServerEntity_Trap::ReadTrapRecord(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    u32 uOwner = KELTO_GUID_UNREGISTERED;
    xStream >> uOwner;
    // Uses the setter after the base record is read, so the allegiance of an owner that can be
    // found has the last word.
    SetOwnerGuid(uOwner);
    xStream >> m_uExplosionEffectHash >> m_uDamageTypeHash;
    ReadBox(xStream, m_xTriggerBox);
    xStream >> m_bShootable >> m_bUseTriggerBox >> m_bExploded;
    xStream >> m_fRadiusFor100PercentDamage >> m_fRadiusFor0PercentDamage;
    // Version 0 records hold four more bytes between the radii and the damage. Without the skip,
    // every later field would be read four bytes early.
    if (uVersion == 0)
        xStream.SkipBytes(4);
    xStream >> m_fDamage >> m_fPlacementTime >> m_fArmingDelay >> m_uDamagerPlayerInfoGuid >> m_iTrapType;
}

// The field order is the format that ReadTrapRecord expects. Adding or moving a field calls for a
// higher uCHUNK_VERSION and a branch in the reader, or older records load shifted. The damager's
// GUID and the sequence are not part of the record.
void Talmor_ServerEntity_Trap::WriteTrapRecord(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    xStream << m_uOwnerGuid << m_uExplosionEffectHash << m_uDamageTypeHash;
    WriteBox(xStream, m_xTriggerBox);
    xStream << m_bShootable << m_bUseTriggerBox << m_bExploded;
    xStream << m_fRadiusFor100PercentDamage << m_fRadiusFor0PercentDamage;
    xStream << m_fDamage << m_fPlacementTime << m_fArmingDelay << m_uDamagerPlayerInfoGuid << m_iTrapType;
}

void Talmor_ServerEntity_Trap::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERTF(uVersion <= uCHUNK_VERSION, "Unsupported trap chunk version %u", uVersion);
    ReadTrapRecord(xStream, uVersion);
}

void Talmor_ServerEntity_Trap::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    WriteTrapRecord(xStream);
}

void Talmor_ServerEntity_Trap::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    xStream << m_uOwnerGuid << m_fPlacementTime;
}

// ---------------------------------------------------------------------------
// The trip mine

Talmor_ServerEntity_TripMine::Talmor_ServerEntity_TripMine(u16 usClassification, u32 uGuid, u32 uOwnerGuid,
                                                           bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Trap(usClassification, uGuid, uOwnerGuid, bMostDerived), m_xWireEnd(0.0f, 0.0f, 0.0f),
      m_xWireOrientation(0.0f, 0.0f, 0.0f, 1.0f)
{
    // The base constructor has already listed the mine among the traps, so lookups and
    // DestroyAllOwnedBy on the trap list cover mines too.
    S().xTripMines.AddToList(this, true);
}

Talmor_ServerEntity_TripMine::~Talmor_ServerEntity_TripMine()
{
    if (S().xTripMines.FindEntity(GetGuid(), false) == this)
        S().xTripMines.RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_TripMine::Create(u32 uGuid)
{
    Talmor_ServerEntity_TripMine* pxMine =
        KELTO_NEW Talmor_ServerEntity_TripMine(TALMOR_ENTITYCLASS_TRIPMINE, uGuid, KELTO_GUID_UNREGISTERED, true);
    return pxMine;
}

Kelto_HashedList<Talmor_ServerEntity_TripMine>& Talmor_ServerEntity_TripMine::GetList() { return S().xTripMines; }

void Talmor_ServerEntity_TripMine::Place(const Talmor_TrapPlacement& xPlacement)
{
    Talmor_ServerEntity_Trap::Place(xPlacement);
    // The wire end is a world position, not an offset from the mine: GetTriggerBox subtracts the
    // mine's position from it.
    m_xWireEnd = xPlacement.m_xWireEnd;
    m_xWireOrientation = xPlacement.m_xWireOrientation;
}

// Builds the box from the two ends of the wire; neither m_xTriggerBox nor m_xWireOrientation plays
// a part. It is computed anew on each call, so it follows the mine's current position.
Kelto_OBB Talmor_ServerEntity_TripMine::GetTriggerBox()
{
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xOffset = m_xWireEnd - xPosition;
    KELTO_ASSERTF(xOffset.MagnitudeSquared() > 1.0e-6f, "%s", "Trip mine with no wire length.");
    const f32 fLength = xOffset.Magnitude();
    const f32 d = fWIRE_HALF_THICKNESS;
    // The box runs along local Z, which the matrix from the offset turns onto the wire. For a mine
    // at (0, 1, 0) with its wire end at (3, 1, 4) the length is 5, so Z spans -0.025 to 5.025, X
    // and Y span -0.025 to 0.025, and the origin drops to y = 0.8.
    const Kelto_Bounding_Box xLocal(-d, d, -d, d, -d, fLength + d);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xOffset);
    const Kelto_Vector_3 xLowered(xPosition.x, xPosition.y - fWIRE_DROP, xPosition.z);
    return Kelto_OBB(xLocal, Kelto_AVector3(xLowered), Kelto_AMatrix3x3(xOrientation));
}

void Talmor_ServerEntity_TripMine::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERTF(uVersion <= uCHUNK_VERSION, "Unsupported trip mine chunk version %u", uVersion);
    // Two version words stand in a row: the mine's own, just read, and the trap's, which this call
    // reads itself. Each class can therefore change its format separately.
    Talmor_ServerEntity_Trap::ReadFromChunkStream(xStream);
    ReadVector(xStream, m_xWireEnd);
    ReadQuat(xStream, m_xWireOrientation);
}

void Talmor_ServerEntity_TripMine::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Inside this class the name means the mine's constant, 0, which hides the trap's 1. The base
    // call writes its own version next.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_Trap::WriteToChunkStream(xStream);
    xStream << m_xWireEnd.x << m_xWireEnd.y << m_xWireEnd.z;
    xStream << m_xWireOrientation.x << m_xWireOrientation.y << m_xWireOrientation.z << m_xWireOrientation.w;
}

void Talmor_ServerEntity_TripMine::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_Trap::WriteClientCreateData(xStream);
    // The wire follows the base data, seven floats in all, in the same order as in
    // WriteToChunkStream.
    xStream << m_xWireEnd.x << m_xWireEnd.y << m_xWireEnd.z;
    xStream << m_xWireOrientation.x << m_xWireOrientation.y << m_xWireOrientation.z << m_xWireOrientation.w;
}
