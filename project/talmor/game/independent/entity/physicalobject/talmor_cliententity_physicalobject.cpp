#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_skinbonelosbody.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"
#include "project/talmor/vesk/animtemplates/talmor_gs2_animsequencedata_handler.h"

namespace
{
struct BulletTestState
{
    bool bPredictiveLOS = false;
    bool bDetailedBoneLOS = false;
    Kelto_Vector_3 xBulletOrigin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 fBulletSpeed = Talmor_ClientEntity_PhysicalObject::fDEFAULT_BULLET_SPEED;
    u32 uLOSIgnoreGuid = 0;
    bool bAISightTest = false;
    bool bTaggingLineTest = false;
    Kelto_Vector_3 xLastHitTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

struct ClientStatics
{
    Kelto_HashedList<Talmor_ClientEntity_PhysicalObject> xList{5};
    Kelto_ReportLimiter xReports;
    f32 fVelocitySmoothSampleTime = 0.2f;
    BulletTestState xBullet;
    s32 iRemainingTargets = -1;
};

ClientStatics& S()
{
    static ClientStatics s_x;
    return s_x;
}

// The four diagonal directions lie at 45 degrees.
const f32 s_fQuadrantComponent = std::cos(0.5f * (0.5f * 3.14159265358979f));

thread_local u32 t_uCreateBytesWanted = 0;

u32 ReadU32(const u8* pucData, u32 uOffset)
{
    u32 u = 0;
    std::memcpy(&u, pucData + uOffset, sizeof(u));
    return u;
}

f32 ReadF32(const u8* pucData, u32 uOffset)
{
    f32 f = 0.0f;
    std::memcpy(&f, pucData + uOffset, sizeof(f));
    return f;
}

// What both damage records carry for the hit's effects. The surface stays 0: a record's material
// travels as a response the receiver cannot resolve, so no surface value reaches this machine.
Talmor_ClientPhysicalObject_Hit HitOf(const Talmor_EntityDamage_Apply& xRecord)
{
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xPosition = xRecord.m_xPosition;
    xHit.m_xDirection = xRecord.m_xDirection;
    xHit.m_xNormal = xRecord.m_xNormal;
    xHit.m_uEffectHash = xRecord.m_uCollisionEffectHash;
    xHit.m_uAttackerGuid = xRecord.m_uAttackerGuid;
    return xHit;
}
} // namespace

Talmor_ClientPhysicalObject_MovementSystem::Talmor_ClientPhysicalObject_MovementSystem(
    Kelto_ClientEntity_PhysicalObject* pxOwner)
    : Kelto_Movement_System(pxOwner)
{
}

Talmor_ClientPhysicalObject_MovementSystem::~Talmor_ClientPhysicalObject_MovementSystem() {}

s32 Talmor_GetRemainingTargetCount() { return S().iRemainingTargets; }
void Talmor_SetRemainingTargetCount(s32 iCount) { S().iRemainingTargets = iCount; }
// The match's kill-tally reveal threshold: the same rules parameter.
s32 Talmor_GetAutoTagThreshold() { return Talmor_Multiplayer_Game::GetKillTallyRevealThreshold(); }

Talmor_ClientEntity_PhysicalObject::Talmor_ClientEntity_PhysicalObject(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      m_xSmoothedVelocity(0.0f, 0.0f, 0.0f), m_xLastSampledPosition(0.0f, 0.0f, 0.0f), m_uNextVelocitySample(2),
      m_fVelocitySampleTimer(0.0f), m_pxPhysicsObject(nullptr), m_uCollisionEffectHash(0), m_uSurfaceTypeHash(0),
      m_uAllegianceHash(0), m_uBulletCamOverrideBlueprintHash(0), m_pxBoneIntersectionList(nullptr),
      m_pxBoneLOSBody(nullptr), m_bRegisteredWithBulletCam(false), m_uClientObjectFlags(0),
      m_xPositionCache(0.0f, 0.0f, 0.0f), m_xInterpolatedVelocity(0.0f, 0.0f, 0.0f), m_uPositionFrame(0xFFFFFFFFu)
{
    m_axVelocitySamples[0] = m_axVelocitySamples[1] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xOrientationCache.SetIdentity();
    S().xList.AddToList(this, true);
}

Talmor_ClientEntity_PhysicalObject::~Talmor_ClientEntity_PhysicalObject()
{
    delete m_pxBoneIntersectionList;
    m_pxBoneIntersectionList = nullptr;
    if (m_pxBoneLOSBody == m_pxOwnBoneLOSBody)
        m_pxBoneLOSBody = nullptr;
    delete m_pxOwnBoneLOSBody;
    m_pxOwnBoneLOSBody = nullptr;
    SetMeshRenderEffect(nullptr);
    if (S().xList.FindEntity(GetGuid(), false) == this)
        S().xList.RemoveFromList(this);
}

void Talmor_ClientEntity_PhysicalObject::GiveSkinBoneLOSBody()
{
    if (!m_pxOwnBoneLOSBody)
        m_pxOwnBoneLOSBody = KELTO_NEW Talmor_SkinBoneLOSBody(*this);
    m_pxBoneLOSBody = m_pxOwnBoneLOSBody;
}

void Talmor_ClientEntity_PhysicalObject::SetMeshRenderEffect(Talmor_MeshRenderEffect* pxEffect)
{
    if (pxEffect == m_pxMeshRenderEffect)
        return;
    Talmor_MeshRenderEffect::Delete(m_pxMeshRenderEffect);
    m_pxMeshRenderEffect = pxEffect;
}

Talmor_ClientEntity_PhysicalObject* Talmor_ClientEntity_PhysicalObject::FindByGUID(u32 uGuid,
                                                                                   bool bSkipMarkedForDestruction)
{
    return S().xList.FindEntity(uGuid, bSkipMarkedForDestruction);
}

Kelto_HashedList<Talmor_ClientEntity_PhysicalObject>& Talmor_ClientEntity_PhysicalObject::GetList() { return S().xList; }

Kelto_ReportLimiter& Talmor_ClientEntity_PhysicalObject::GetReportLimiter() { return S().xReports; }

f32* Talmor_ClientEntity_PhysicalObject::GetVelocitySmoothSampleTimeVariable() { return &S().fVelocitySmoothSampleTime; }

void Talmor_ClientEntity_PhysicalObject::ResetBulletTestState() { S().xBullet = BulletTestState(); }

void Talmor_ClientEntity_PhysicalObject::AddCreateBytesWanted(u32 uBytes) { t_uCreateBytesWanted += uBytes; }

// ---------------------------------------------------------------------------
// Messages

bool Talmor_ClientEntity_PhysicalObject::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    switch (usID)
    {
    case KELTO_MSG_COLLISIONSON:
    case KELTO_MSG_COLLISIONSOFF:
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetDisabled(usID == KELTO_MSG_COLLISIONSOFF);
        return true;
    case KELTO_MSG_CLIENTUPDATE:
        if (CheckPayload(pxMessage, Talmor_Msg_PhysicalObject_ClientUpdate::uSIZE, "Client update"))
        {
            Talmor_Msg_PhysicalObject_ClientUpdate xRecord;
            std::memcpy(&xRecord, pxMessage->GetConstData(), sizeof(xRecord));
            ApplyClientUpdate(&xRecord, pxMessage->GetTime(), true);
        }
        return true;
    case KELTO_MSG_CLIENTCREATE:
        HandleCreateMessage(pxMessage);
        return true;
    case TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT:
        if (CheckPayload(pxMessage, 4, "Bullet-camera override"))
            m_uBulletCamOverrideBlueprintHash = ReadU32(static_cast<const u8*>(pxMessage->GetConstData()), 0);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED:
    {
        Talmor_EntityDamage_ApplyToEntity xRecord;
        if (Talmor_EntityDamage_Message_ApplyToEntity::Read(xRecord, *pxMessage))
        {
            Talmor_ClientPhysicalObject_Hit xHit = HitOf(xRecord);
            xHit.m_fHealth = xRecord.m_fHealth;
            xHit.m_iPart = xRecord.m_iHitPart;
            xHit.m_uDamageTypeHash = xRecord.m_uDamageTypeHash;
            xHit.m_uInstigatorGuid = xRecord.m_uInstigatorGuid;
            xHit.m_uWeaponHash = xRecord.m_pxItemBlueprint ? xRecord.m_pxItemBlueprint->GetHashID() : 0;
            xHit.m_fDamage = xRecord.m_fDamageApplied;
            xHit.m_fImpulse = xRecord.m_fImpulse;
            for (u32 u = 0; u < 3; ++u)
                xHit.m_abFlags[u] = xRecord.m_abFlags[u];
            ApplyDamage(xHit, pxMessage->GetTime());
        }
        return true;
    }
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED:
    {
        Talmor_EntityDamage_ApplyExitToEntity xRecord;
        if (Talmor_EntityDamage_Message_ApplyExitToEntity::Read(xRecord, *pxMessage))
            OnExitWound(HitOf(xRecord));
        return true;
    }
    case TALMOR_MSGID_TAGGED:
        HandleTagged(pxMessage);
        return true;
    case TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE:
        HandleTeleport(pxMessage);
        return true;
    default:
        break;
    }
    if (usID >= TALMOR_MSGID_INVENTORY_CHANGE_ITEM && usID <= TALMOR_MSGID_INVENTORY_REMOVE_ITEM)
    {
        Talmor_Inventory_System* pxInventory = GetInventorySystem();
        return pxInventory ? pxInventory->HandleMessage(pxMessage) : false;
    }
    return Kelto_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_PhysicalObject::HandleCreateMessage(Kelto_Message* pxMessage)
{
    if (m_uClientObjectFlags & CLIENTFLAG_CREATE_DATA_READ)
        return;
    const u32 uSize = pxMessage->GetConstData() ? pxMessage->GetDataSize() : 0;
    Kelto_Chunk_Memory_Stream xStream(uSize, pxMessage->GetConstData());
    t_uCreateBytesWanted = 0;
    ReadClientCreateData(xStream, pxMessage->GetTime());
    // A reader that met the end of the payload wanted more than there was: the difference is negative.
    const s64 iUnread = static_cast<s64>(uSize) - static_cast<s64>(t_uCreateBytesWanted > xStream.GetPosition()
                                                                        ? t_uCreateBytesWanted
                                                                        : xStream.GetPosition());
    if (iUnread != 0)
        KELTO_LIMITED_ASSERTF(S().xReports,
                              "Failed to read all data in client creation chunk for entity %d, %d bytes unread, this "
                              "is bad, call a coder",
                              static_cast<s32>(GetGuid()), static_cast<s32>(iUnread));
    m_uClientObjectFlags |= CLIENTFLAG_CREATE_DATA_READ;
}

void Talmor_ClientEntity_PhysicalObject::HandleTagged(Kelto_Message* pxMessage)
{
    if (pxMessage->GetDataSize() == 0 || !pxMessage->GetConstData())
        return;
    // A tag record too short to hold its flag word says nothing about the tag.
    if (!CheckPayload(pxMessage, uTAG_FLAGS_OFFSET + 4, "Tag"))
        return;
    const u32 uFlags = ReadU32(static_cast<const u8*>(pxMessage->GetConstData()), uTAG_FLAGS_OFFSET);
    if (uFlags & 0x1)
    {
        if (!IsTagged())
            SetTagged(true);
    }
    else
        SetTagged(false);
}

void Talmor_ClientEntity_PhysicalObject::HandleTeleport(Kelto_Message* pxMessage)
{
    if (pxMessage->GetDataSize() == 0 || !pxMessage->GetConstData())
        return;
    if (!CheckPayload(pxMessage, uTELEPORT_SIZE, "Teleport"))
        return;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    const Kelto_Vector_3 xPosition(ReadF32(pucData, 0), ReadF32(pucData, 4), ReadF32(pucData, 8));
    const Kelto_Quat xQuat(ReadF32(pucData, 12), ReadF32(pucData, 16), ReadF32(pucData, 20), ReadF32(pucData, 24));
    Kelto_Matrix_3x3 xOrientation;
    xQuat.ToMatrix(xOrientation);
    SetTransform(xPosition, xOrientation);
}

bool Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    Talmor_CreateDataReader xReader(xStream);
    Kelto_PhysicalObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xRecord.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    xRecord.m_uBlueprintHashID = GetBlueprintHash();
    xReader >> xRecord.m_xOrientation.x >> xRecord.m_xOrientation.y >> xRecord.m_xOrientation.z >>
        xRecord.m_xOrientation.w;
    xReader >> xRecord.m_xPosition.x >> xRecord.m_xPosition.y >> xRecord.m_xPosition.z >> xRecord.m_fHealth;
    xReader >> xRecord.m_auSkinID[0] >> xRecord.m_auSkinID[1] >> xRecord.m_auSkinID[2] >> xRecord.m_uAnimID >>
        xRecord.m_iAnimFlags >> xRecord.m_fAnimTimer >> xRecord.m_fAnimEndTime >> xRecord.m_uPhysicalObjectFlags >>
        xRecord.m_uParentGuid >> xRecord.m_uParentMarkerHashID >> xRecord.m_uBlueprintHashID >>
        xRecord.m_sTextureAnimSpeed >> xRecord.m_ucTextureAnimSequence;
    if (GetFlags() & FLAG_ANIMATION_LOCAL)
    {
        // A self-animated object is never linked to a parent by its creation data.
        xRecord.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        xRecord.m_uParentMarkerHashID = 0;
    }
    u32 uBlueprintType = GetBlueprintTypeHash();
    xReader >> uBlueprintType;
    SetBlueprintTypeHash(uBlueprintType);
    // Every field of the record is meant: no description of a sent record leaves one out.
    Kelto_ClientEntity_PhysicalObject::ApplyClientUpdate(&xRecord, fTime, true, KELTO_MSG_CLIENTCREATE);

    bool bMirror = false, bDestructible = false, bHasBrain = false, bTagged = false;
    xReader >> bMirror >> bDestructible;
    SetPhysicsMirrorFlag(bMirror);
    SetClientFlag(CLIENTFLAG_DESTRUCTIBLE, bDestructible);
    xReader >> m_uCollisionEffectHash >> m_uSurfaceTypeHash >> m_uAllegianceHash;
    xReader >> bHasBrain;
    if (bHasBrain && !HasMovementSystem())
        CreateMovementSystem();
    xReader >> m_uBulletCamOverrideBlueprintHash;
    xReader >> bTagged;
    SetClientFlag(CLIENTFLAG_TAGGED, bTagged);
    // A player who joins late sees the tags made before; there is no local player on the dedicated server.
    if (bTagged)
        if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
            pxTagging->CreateTag(GetGuid(), false);
    SetClientFlag(CLIENTFLAG_NO_AI_SIGHT_BLOCK, (xRecord.m_uPhysicalObjectFlags & uPO_FLAG_NOT_BLOCKING_AI_SIGHT) != 0);
    AddCreateBytesWanted(xReader.GetWanted());
    return SetupPhysics(xRecord.m_uPhysicalObjectFlags);
}

void Talmor_ClientEntity_PhysicalObject::ApplyClientUpdate(const Talmor_Msg_PhysicalObject_ClientUpdate* pxData,
                                                           f32 fTime, bool bApplyTransform)
{
    KELTO_ASSERT(pxData, "no data");
    if (!pxData)
        return;
    SetClientFlag(CLIENTFLAG_DESTRUCTIBLE, (pxData->m_uTalmorPhysicalObjectFlags & TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE) != 0);
    // The engine's record carries the same fields; what the game's record lacks keeps the object's state.
    Kelto_PhysicalObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xOrientation = pxData->m_xOrientation;
    xRecord.m_xPosition = pxData->m_xPosition;
    xRecord.m_fHealth = pxData->m_fHealth;
    xRecord.m_auSkinID[0] = pxData->m_uShapeFileID;
    xRecord.m_uAnimID = pxData->m_uAnimID;
    xRecord.m_iAnimFlags = Kelto_ClientEntity_PhysicalObject::iANIM_FLAG_DEFAULT_END;
    xRecord.m_uPhysicalObjectFlags = pxData->m_uPhysicalObjectFlags;
    xRecord.m_uParentGuid = pxData->m_uParentGuid;
    xRecord.m_uParentMarkerHashID = pxData->m_uParentMarkerHashID;
    // A blueprint of 0 leaves the entity's own.
    xRecord.m_uBlueprintHashID = pxData->m_uBlueprintHashID ? pxData->m_uBlueprintHashID : GetBlueprintHash();
    const u32 uPOFlags = pxData->m_uPhysicalObjectFlags;
    // The game's record has its own layout: every field of the engine's copy is meant.
    Kelto_ClientEntity_PhysicalObject::ApplyClientUpdate(&xRecord, fTime, bApplyTransform, KELTO_MSG_CLIENTCREATE);
    SetClientFlag(CLIENTFLAG_NO_AI_SIGHT_BLOCK, (uPOFlags & uPO_FLAG_NOT_BLOCKING_AI_SIGHT) != 0);
    if ((pxData->m_uTalmorPhysicalObjectFlags & TALMOR_PHYSICALOBJECT_FLAG_HAS_BRAIN) && !HasMovementSystem())
        CreateMovementSystem();
}

void Talmor_ClientEntity_PhysicalObject::ApplyCompactClientUpdate(
    const Talmor_Msg_PhysicalObject_ClientUpdateCompact* pxData, f32 fTime, bool bApplyTransform)
{
    KELTO_ASSERT(pxData, "no data");
    if (!pxData)
        return;
    SetClientFlag(CLIENTFLAG_DESTRUCTIBLE, (pxData->m_uTalmorPhysicalObjectFlags & TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE) != 0);
    SetHealth(pxData->m_fHealth, fTime);
    if (pxData->m_uBlueprintHashID != 0 && pxData->m_uBlueprintHashID != GetBlueprintHash())
    {
        SetBlueprintHash(pxData->m_uBlueprintHashID);
        ApplyOwnBlueprint();
    }
    if (bApplyTransform)
        SetPositionAndOrientation(pxData->m_xPosition, pxData->m_xOrientation, fTime);
    if (fTime > GetLinkTime() && pxData->m_uParentGuid != GetParentGuid())
    {
        if (pxData->m_uParentGuid == KELTO_GUID_UNREGISTERED)
            UnlinkFromParent(fTime);
        else if (pxData->m_uParentGuid != m_uRefusedParentGuid || pxData->m_uParentMarkerHashID != m_uRefusedParentMarker)
        {
            if (!LinkToParent(pxData->m_uParentGuid, pxData->m_uParentMarkerHashID, fTime,
                              (pxData->m_uPhysicalObjectFlags & PO_FLAG_LINK_WITH_PHYSICS) != 0))
            {
                // Both skins there and still no link: the parent's skin lacks the marker (or carries
                // this one), which every later update would try and report again.
                const Kelto_ClientEntity_PhysicalObject* pxParent = Kelto_ClientEntity_PhysicalObject::FindByGUID(pxData->m_uParentGuid);
                if (pxParent && pxParent->HasAnimation() && HasAnimation())
                {
                    m_uRefusedParentGuid = pxData->m_uParentGuid;
                    m_uRefusedParentMarker = pxData->m_uParentMarkerHashID;
                }
            }
            else
                m_uRefusedParentGuid = KELTO_GUID_UNREGISTERED;
        }
    }
}

void Talmor_ClientEntity_PhysicalObject::ApplyDamage(const Talmor_ClientPhysicalObject_Hit& xHit, f32 fTime)
{
    if (!IsDeadAtCreation() && GetHealth() != 0.0f)
    {
        const f32 fBefore = GetHealth();
        SetHealth(xHit.m_fHealth, fTime);
        const f32 fAfter = GetHealth();
        const bool bKilled = fBefore > 0.0f && fAfter <= 0.0f;
        OnDamage(xHit, bKilled);
        if (bKilled)
            OnKilled(xHit);
        return;
    }
    if (IsRagdollSettled())
        OnDamageWhileSettled();
    OnDamage(xHit, false);
}

void Talmor_ClientEntity_PhysicalObject::OnDamage(const Talmor_ClientPhysicalObject_Hit& xHit, bool)
{
    if (!CanBeDamaged(xHit))
        return;
    // The surface value is the material link of what was hit.
    Talmor_CollisionFX_System::StartLinkedImpactEffect(xHit.m_xPosition, xHit.m_xDirection, xHit.m_xNormal,
                                                       xHit.m_uEffectHash, xHit.m_uAttackerGuid, GetGuid(),
                                                       xHit.m_uSurface);
}

void Talmor_ClientEntity_PhysicalObject::OnExitWound(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    Talmor_CollisionFX_System::StartLinkedImpactEffect(xHit.m_xPosition, xHit.m_xDirection, xHit.m_xNormal,
                                                       xHit.m_uEffectHash, xHit.m_uAttackerGuid, GetGuid(),
                                                       xHit.m_uSurface);
}

// ---------------------------------------------------------------------------
// Frame

Vesk_GS2_AnimSequenceData_Handler* Talmor_ClientEntity_PhysicalObject::CreateAnimSequenceHandler()
{
    return KELTO_NEW Talmor_GS2_AnimSequenceData_Handler;
}

void Talmor_ClientEntity_PhysicalObject::Update()
{
    Kelto_ClientEntity_PhysicalObject::Update();
    UpdateVelocityEstimate(Kelto_Timers::GetGameFrameTime());
}

void Talmor_ClientEntity_PhysicalObject::UpdateVelocityEstimate(f32 fFrameTime)
{
    if (m_uNextVelocitySample == 2)
    {
        m_axVelocitySamples[0] = m_axVelocitySamples[1] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xSmoothedVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_fVelocitySampleTimer = 0.0f;
        m_uNextVelocitySample = 0;
        m_xLastSampledPosition = GetPosition();
        return;
    }
    if (!(fFrameTime > 0.0f))
        return;
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xVelocity = (xPosition - m_xLastSampledPosition) * (1.0f / fFrameTime);
    m_xLastSampledPosition = xPosition;
    m_xSmoothedVelocity = (xVelocity + m_axVelocitySamples[0] + m_axVelocitySamples[1]) * 0.33333334f;
    m_fVelocitySampleTimer += fFrameTime;
    if (m_fVelocitySampleTimer >= S().fVelocitySmoothSampleTime)
    {
        m_fVelocitySampleTimer = 0.0f;
        m_axVelocitySamples[m_uNextVelocitySample] = xVelocity;
        m_uNextVelocitySample = (m_uNextVelocitySample + 1) % 2;
    }
}

void Talmor_ClientEntity_PhysicalObject::PostCreateInitialise()
{
    m_uClientObjectFlags |= CLIENTFLAG_POST_CREATED;
    if (!HasAnimation())
        SetHidden(true);
    if (Talmor_Settings::IsMultiplayer() && Talmor_Settings::GetGameType() == 1)
    {
        const s32 iRemaining = Talmor_GetRemainingTargetCount();
        if (iRemaining > 0 && iRemaining <= Talmor_GetAutoTagThreshold() && !IsTagged() && IsValidTarget(true))
            if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
                pxTagging->CreateTag(GetGuid(), false);
    }
    Kelto_ClientEntity_PhysicalObject::PostCreateInitialise();
}

// ---------------------------------------------------------------------------
// Position, orientation and velocity

bool Talmor_ClientEntity_PhysicalObject::IsMoveDriven(bool bPosition)
{
    Kelto_Movement_System* pxMoves = GetMovementSystem();
    const Kelto_Move* pxMove = pxMoves ? pxMoves->GetCurrentMove() : nullptr;
    if (!pxMove)
        return false;
    return bPosition ? pxMove->GetPositionControl() == 2 : pxMove->GetOrientationControl() == 1;
}

void Talmor_ClientEntity_PhysicalObject::SampleInterpolatedPosition()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (uFrame == m_uPositionFrame)
        return;
    const Kelto_Vector_3 xBefore = m_xPositionCache;
    // Stamped first: the renderable's velocity asks the position again.
    m_uPositionFrame = uFrame;
    m_xPositionCache = Kelto_Entity_Renderable::GetPosition();
    Kelto_Entity_Renderable::GetVelocity(m_xInterpolatedVelocity);
    if (IsDeadRemotePlayer())
    {
        m_xPositionCache.x = xBefore.x;
        m_xPositionCache.z = xBefore.z;
    }
}

const Kelto_Vector_3& Talmor_ClientEntity_PhysicalObject::GetPosition()
{
    if (IsLinked())
        return Kelto_ClientEntity_PhysicalObject::GetPosition();
    if (!IsDead() && IsMoveDriven(true))
    {
        const Kelto_AVector3& xPosition = GetMovementSystem()->GetPosition();
        m_xPositionCache = Kelto_Vector_3(xPosition.x, xPosition.y, xPosition.z);
        return m_xPositionCache;
    }
    if (!m_pxPhysicsObject)
    {
        m_xPositionCache = Kelto_ClientEntity_PhysicalObject::GetPosition();
        return m_xPositionCache;
    }
    if (!GetInterpolator())
    {
        m_xPositionCache = m_pxPhysicsObject->GetPosition();
        return m_xPositionCache;
    }
    if (!IsRagdollSettled())
        SampleInterpolatedPosition();
    return m_xPositionCache;
}

const Kelto_Matrix_3x3& Talmor_ClientEntity_PhysicalObject::GetOrientation()
{
    if (IsLinked())
        return Kelto_ClientEntity_PhysicalObject::GetOrientation();
    if (!IsDead() && IsMoveDriven(false))
    {
        GetMovementSystem()->GetOrientation().ToMatrix(m_xOrientationCache);
        return m_xOrientationCache;
    }
    if (!m_pxPhysicsObject)
    {
        m_xOrientationCache = Kelto_ClientEntity_PhysicalObject::GetOrientation();
        return m_xOrientationCache;
    }
    if (!GetInterpolator() || IsLocalPlayer())
    {
        m_xOrientationCache = m_pxPhysicsObject->GetOrientation();
        return m_xOrientationCache;
    }
    if (!IsRagdollSettled())
        m_xOrientationCache = Kelto_Entity_Renderable::GetOrientation();
    return m_xOrientationCache;
}

void Talmor_ClientEntity_PhysicalObject::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    if (!IsDead() && IsMoveDriven(true))
    {
        const Kelto_AVector3& xVelocity = GetMovementSystem()->GetVelocity();
        rxVelocity = Kelto_Vector_3(xVelocity.x, xVelocity.y, xVelocity.z);
        return;
    }
    if (!m_pxPhysicsObject)
    {
        Kelto_ClientEntity_PhysicalObject::GetVelocity(rxVelocity);
        return;
    }
    if (!GetInterpolator())
    {
        Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
        m_pxPhysicsObject->GetVelocities(rxVelocity, xAngular);
        return;
    }
    if (IsRagdollSettled())
        return;
    SampleInterpolatedPosition();
    rxVelocity = m_xInterpolatedVelocity;
}

void Talmor_ClientEntity_PhysicalObject::SetTransform(const Kelto_Vector_3& xPosition,
                                                      const Kelto_Matrix_3x3& xOrientation)
{
    if (m_pxPhysicsObject)
    {
        m_pxPhysicsObject->TeleportPosition(xPosition);
        m_pxPhysicsObject->SetOrientation(xOrientation, false);
        m_pxPhysicsObject->ResetMotion();
    }
    Kelto_ClientEntity_PhysicalObject::SetTransform(xPosition, xOrientation);
    m_xPositionCache = xPosition;
    m_xOrientationCache = xOrientation;
}

bool Talmor_ClientEntity_PhysicalObject::GetMarkerTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition,
                                                            Kelto_Matrix_3x3* pxOrientation)
{
    Kelto_Animation* pxAnimation = GetAnimation();
    return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarkerHash, pxPosition, pxOrientation, true, -1);
}

Kelto_Physics_Object* Talmor_ClientEntity_PhysicalObject::GetPhysicsObjectOrServers()
{
    if (m_pxPhysicsObject)
        return m_pxPhysicsObject;
    Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(GetGuid());
    return pxServer ? pxServer->GetPhysicsObject() : nullptr;
}

s32 Talmor_ClientEntity_PhysicalObject::GetPhysicsHandle()
{
    return m_pxPhysicsObject ? m_pxPhysicsObject->GetHandle() : -1;
}

void Talmor_ClientEntity_PhysicalObject::SetPhysicsMirrorFlag(bool bSet)
{
    SetClientFlag(CLIENTFLAG_PHYSICS_MIRROR, bSet);
    if (m_pxPhysicsObject)
    {
        const u16 usFlags = m_pxPhysicsObject->GetFlags();
        m_pxPhysicsObject->SetFlags(bSet ? static_cast<u16>(usFlags | PHYSICS_FLAG_MIRROR)
                                         : static_cast<u16>(usFlags & ~PHYSICS_FLAG_MIRROR));
    }
}

u32 Talmor_ClientEntity_PhysicalObject::GetBulletCamBlueprintHash()
{
    if (m_uBulletCamOverrideBlueprintHash != 0)
        return m_uBulletCamOverrideBlueprintHash;
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uBULLETCAM_BLUEPRINT_PARAMETER, 0) : 0;
}

void Talmor_ClientEntity_PhysicalObject::GetQuadrantDirection(Kelto_Vector_3& rxDirection,
                                                              const Kelto_Vector_3& xReference)
{
    const Kelto_Matrix_3x3& xOrientation = GetOrientation();
    Kelto_Vector_3 xForward(xOrientation.e13, 0.0f, xOrientation.e33);
    if (xForward.MagnitudeSquared() < 1e-12f)
        xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 xToObject = GetPosition() - xReference;
    xToObject.y = 0.0f;
    const f32 c = s_fQuadrantComponent;
    const f32 fZ = xToObject.Dot(xForward) > 0.0f ? -c : c;
    const f32 fX = (xToObject ^ xForward).y > 0.0f ? c : -c;
    Kelto_Matrix_3x3 xRotation;
    Kelto_Matrix_3x3::FromDirection(xRotation, xForward);
    rxDirection = Kelto_Vector_3(fX, 0.0f, fZ) * xRotation;
}

bool Talmor_ClientEntity_PhysicalObject::CreateMovementSystem()
{
    if (HasMovementSystem())
        return true;
    Talmor_ClientPhysicalObject_MovementSystem* pxSystem = KELTO_NEW Talmor_ClientPhysicalObject_MovementSystem(this);
    if (!pxSystem)
    {
        KELTO_LIMITED_ASSERTF(S().xReports, "Failed to create movement-system for this client-side actor.");
        return false;
    }
    SetMovementSystem(pxSystem);
    // The move registers itself with the system, which owns it from then on.
    KELTO_NEW Kelto_Move_AnimTemplateAnim<Kelto_Move>(pxSystem);
    return true;
}

// ---------------------------------------------------------------------------
// Bullet tests

void Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(const Kelto_Vector_3& xOrigin, f32 fSpeed,
                                                            bool bDetailedBones)
{
    BulletTestState& s = S().xBullet;
    s.bPredictiveLOS = true;
    s.bDetailedBoneLOS = bDetailedBones;
    s.xBulletOrigin = xOrigin;
    s.fBulletSpeed = fSpeed;
}

void Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest() { S().xBullet.bPredictiveLOS = false; }
void Talmor_ClientEntity_PhysicalObject::SetLOSIgnoreGuid(u32 uGuid) { S().xBullet.uLOSIgnoreGuid = uGuid; }
void Talmor_ClientEntity_PhysicalObject::ClearLOSIgnoreGuid() { S().xBullet.uLOSIgnoreGuid = 0; }
const Kelto_Vector_3& Talmor_ClientEntity_PhysicalObject::GetLastHitTargetPosition()
{
    return S().xBullet.xLastHitTargetPosition;
}
void Talmor_ClientEntity_PhysicalObject::SetAISightTest(bool bOn) { S().xBullet.bAISightTest = bOn; }
bool Talmor_ClientEntity_PhysicalObject::IsAISightTest() { return S().xBullet.bAISightTest; }
void Talmor_ClientEntity_PhysicalObject::SetTaggingLineTest(bool bOn) { S().xBullet.bTaggingLineTest = bOn; }
bool Talmor_ClientEntity_PhysicalObject::IsTaggingLineTest() { return S().xBullet.bTaggingLineTest; }

Kelto_Vector_3 Talmor_ClientEntity_PhysicalObject::GetBulletLead()
{
    const BulletTestState& s = S().xBullet;
    // A weapon without a speed fires bullets that arrive at once.
    if (IsDead() || !(s.fBulletSpeed > 0.0f))
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const f32 fFlightTime = (GetPosition() - s.xBulletOrigin).Magnitude() / s.fBulletSpeed;
    return m_xSmoothedVelocity * fFlightTime;
}

bool Talmor_ClientEntity_PhysicalObject::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    const BulletTestState& s = S().xBullet;
    // Objects that do not block the AI's sight are transparent to the player's tagging ray too.
    const bool bTransparent = (s.bAISightTest || s.bTaggingLineTest) && (m_uClientObjectFlags & CLIENTFLAG_NO_AI_SIGHT_BLOCK);
    if (!HasLineOfSight() || bTransparent || GetGuid() == s.uLOSIgnoreGuid)
        return false;
    if (!s.bPredictiveLOS)
        return Kelto_ClientEntity_PhysicalObject::TestLineOfSight(xInput, rxResult);
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xLead = GetBulletLead();
    if (m_pxBoneLOSBody && m_pxBoneLOSBody->HasBodyPartData())
    {
        if (!DetailedBoneTest(xInput, rxResult, xLead))
            return false;
        S().xBullet.xLastHitTargetPosition = xPosition + xLead;
        return true;
    }
    Kelto_LOS_InputData xMoved = xInput;
    xMoved.m_xStart = xInput.m_xStart - xLead;
    if (!Kelto_ClientEntity_PhysicalObject::TestLineOfSight(xMoved, rxResult))
        return false;
    S().xBullet.xLastHitTargetPosition = xPosition + xLead;
    return true;
}

bool Talmor_ClientEntity_PhysicalObject::DetailedBoneTest(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult,
                                                          const Kelto_Vector_3& xOffset)
{
    Talmor_BoneLOSBody* pxBody = m_pxBoneLOSBody;
    const bool bDetailed = S().xBullet.bDetailedBoneLOS;
    const Kelto_Vector_3& xStart = xInput.m_xStart;
    Kelto_Vector_3 xDirection = xInput.m_xDirection;
    xDirection.Normalise();
    const f32 fLength = xInput.m_fInitialMaximumRange;

    const u32 uSkins = pxBody->GetNumSkins() < 2 ? pxBody->GetNumSkins() : 3;
    u32 uNumBones = 0;
    for (u32 k = 0; k < uSkins; ++k)
        if (pxBody->GetNumCollisionBones(k) > uNumBones)
            uNumBones = pxBody->GetNumCollisionBones(k);
    if (uNumBones == 0)
        return false;

    Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
    f32 fRadius = 0.0f;
    f32 fSphereDistance = 0.0f;
    if (!pxBody->GetBoundingSphere(xCentre, fRadius) ||
        !Kelto_Maths::RayIntersectsSphere(xStart - xOffset, xDirection, xCentre, fRadius, &fSphereDistance) ||
        fSphereDistance > rxResult.m_fDistanceToIntersection)
        return false;

    if (!m_pxBoneIntersectionList)
        m_pxBoneIntersectionList = KELTO_NEW Talmor_BoneSurfaceIntersectionList;
    Talmor_BoneSurfaceIntersectionList& rxList = *m_pxBoneIntersectionList;
    rxList.Reset(uNumBones);
    pxBody->PrepareBones(bDetailed);

    u32 uSkinSlot = bDetailed ? ApplyDetailedLOSSkin() : 3;
    bool bHit = false;
    const Kelto_Vector_3 xEnd = xStart + xDirection * fLength;
    const Kelto_Vector_3 xBack = -xDirection;
    for (u32 b = 0; b < uNumBones; ++b)
    {
        if (pxBody->IsBoneDisabled(b))
            continue;
        Kelto_Vector_3 xBonePosition(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xBoneOrientation;
        pxBody->GetBoneWorldTransform(b, bDetailed, xBonePosition, xBoneOrientation);
        xBonePosition += xOffset;
        for (u32 k = 0; k < uSkins; ++k)
        {
            if (uSkinSlot != 3 && k != uSkinSlot)
                continue;
            if (b >= pxBody->GetNumCollisionBones(k))
                continue;
            Talmor_BoneLOSBody::Hit xEntryHit, xExitHit;
            bool bEntry = false, bExit = false;
            if (pxBody->HasBoneShape(k, b))
            {
                bEntry = pxBody->RayTestBoneShape(k, b, xBonePosition, xBoneOrientation, xStart, xDirection, fLength,
                                                  xEntryHit);
                if (bEntry)
                    bExit = pxBody->RayTestBoneShape(k, b, xBonePosition, xBoneOrientation, xEnd, xBack, fLength,
                                                     xExitHit);
            }
            else
            {
                Kelto_Bounding_Box xBox;
                if (!pxBody->GetBoneTestBox(k, b, xBox))
                    continue;
                // The ray in the bone's frame.
                const Kelto_Vector_3 xLocalStart = xBoneOrientation * (xStart - xBonePosition);
                const Kelto_Vector_3 xLocalDirection = xBoneOrientation * xDirection;
                const Kelto_Vector_3 xLocalEnd = xBoneOrientation * (xEnd - xBonePosition);
                const Kelto_Vector_3 xLocalBack = xBoneOrientation * xBack;
                f32 fDistance = 0.0f;
                Kelto_Vector_3 xNormal(0.0f, 0.0f, 0.0f);
                bEntry = Kelto_Maths::RayIntersectsBoundingBox(xLocalStart, xLocalDirection, xBox, &fDistance, nullptr,
                                                               nullptr, &xNormal) &&
                         fDistance < fLength;
                if (bEntry)
                {
                    xEntryHit.m_fDistance = fDistance;
                    xEntryHit.m_xNormal = xNormal * xBoneOrientation;
                    bExit = Kelto_Maths::RayIntersectsBoundingBox(xLocalEnd, xLocalBack, xBox, &fDistance, nullptr,
                                                                  nullptr, &xNormal) &&
                            fDistance < fLength;
                    xExitHit.m_fDistance = fDistance;
                    xExitHit.m_xNormal = xNormal * xBoneOrientation;
                }
            }
            if (!bEntry)
                continue;
            rxList.MarkBoneHit(static_cast<s32>(b));
            Talmor_BoneSurfaceIntersection xEntry;
            xEntry.m_xPosition = xStart + xDirection * xEntryHit.m_fDistance;
            xEntry.m_xNormal = xEntryHit.m_xNormal;
            xEntry.m_uEffectHash = xEntryHit.m_bHasMaterial ? xEntryHit.m_uMaterialEffect : GetSurfaceType();
            xEntry.m_iBone = static_cast<s32>(b);
            xEntry.m_fDistance = xEntryHit.m_fDistance;
            xEntry.m_bExit = false;
            if (xEntryHit.m_fDistance < rxResult.m_fDistanceToIntersection)
            {
                rxResult.m_fDistanceToIntersection = xEntryHit.m_fDistance;
                rxResult.m_xNormal = xEntryHit.m_xNormal;
                rxResult.m_iPartID = static_cast<s32>(b);
                rxResult.m_iSectionIndex = -1;
                rxResult.m_uEntityHit = GetGuid();
                rxResult.m_uMaterialHash = xEntryHit.m_bHasMaterial ? xEntryHit.m_uMaterialEffect : 0;
                bHit = true;
            }
            const u32 uEntryIndex = rxList.Insert(xEntry, 0);
            Talmor_BoneSurfaceIntersection xExit = xEntry;
            xExit.m_bExit = true;
            if (bExit)
            {
                xExit.m_xPosition = xEnd - xDirection * xExitHit.m_fDistance;
                xExit.m_xNormal = xExitHit.m_xNormal;
                xExit.m_fDistance = fLength - xExitHit.m_fDistance;
                xExit.m_uEffectHash = xExitHit.m_bHasMaterial ? xExitHit.m_uMaterialEffect : GetSurfaceType();
            }
            else
                xExit.m_xNormal = -xEntry.m_xNormal;
            rxList.Insert(xExit, uEntryIndex + 1);
        }
    }
    rxList.Clean();
    if (bDetailed)
        RemoveDetailedLOSSkin();

    f32 fRemaining = fLength;
    if (const Talmor_BoneSurfaceIntersection* pxFirst = rxList.GetFirstEntry())
        rxList.m_uEntryEffect = pxFirst->m_uEffectHash;
    if (const Talmor_BoneSurfaceIntersection* pxLast = rxList.GetLastExit())
    {
        rxList.m_xExitPosition = pxLast->m_xPosition;
        fRemaining = fLength - pxLast->m_fDistance;
        rxList.m_uExitEffect = pxLast->m_uEffectHash;
    }

    const u32 uAttachments = pxBody->GetNumAttachments();
    for (u32 a = 0; a < uAttachments; ++a)
    {
        Talmor_BoneLOSBody::AttachmentHit xHit;
        if (!pxBody->RayTestAttachment(a, xOffset, xStart, xDirection, fLength, xHit))
            continue;
        if (xHit.m_iSecondID == -1)
            xHit.m_iSecondID = xHit.m_iAttachmentID;
        if (xHit.m_fDistance < rxResult.m_fDistanceToIntersection)
        {
            rxResult.m_fDistanceToIntersection = xHit.m_fDistance;
            rxResult.m_xNormal = xHit.m_xNormal;
            rxResult.m_uEntityHit = GetGuid();
            rxResult.m_iPartID = xHit.m_iMarkerBone;
            rxResult.m_iSectionIndex = xHit.m_iSecondID;
            rxList.m_uEntryEffect = 0;
            if (xHit.m_bHasMaterial)
            {
                rxResult.m_uMaterialHash = xHit.m_uMaterialEffect;
                rxList.m_uEntryEffect = xHit.m_uMaterialEffect;
            }
            bHit = true;
        }
        if (xHit.m_fDistance < rxList.m_fNearestAttachmentDistance)
        {
            rxList.m_fNearestAttachmentDistance = xHit.m_fDistance;
            rxList.m_iNearestAttachmentID = xHit.m_iSecondID;
        }
        Talmor_BoneLOSBody::AttachmentHit xExitHit;
        if (pxBody->RayTestAttachment(a, xOffset, xEnd, xBack, fLength, xExitHit) && xExitHit.m_fDistance < fRemaining)
        {
            fRemaining = xExitHit.m_fDistance;
            rxList.m_xExitPosition = xEnd - xDirection * xExitHit.m_fDistance;
            rxList.m_iExitAttachmentID = xExitHit.m_iSecondID != -1 ? xExitHit.m_iSecondID : xExitHit.m_iAttachmentID;
            rxList.m_uExitEffect = xExitHit.m_bHasMaterial ? xExitHit.m_uMaterialEffect : 0;
        }
    }
    return bHit;
}

bool Talmor_ClientEntity_PhysicalObject::TakeSkinCollisionProxy(Kelto_Physics_Object& rxBody)
{
    const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(GetModelSkinHash());
    Kelto_CollisionObject* pxProxy = pxSkin ? pxSkin->GetCollisionObject() : nullptr;
    KELTO_ASSERT(pxProxy, "No collision objects available?");
    if (!pxProxy)
        return false;
    rxBody.SetCollisionProxyData(pxProxy);
    return true;
}
