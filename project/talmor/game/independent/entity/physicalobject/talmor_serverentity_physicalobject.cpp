/*
 * Runs the server side of a physical object: its pose, its saved state, the messages sent to it,
 * the damage done to it and the data from which clients create their copy. Damage claims arrive in
 * HandleMessage, are judged in HandleVictimRequest and applied to the victim they name; blasts and
 * health-setting messages build a request here and go straight to ApplyDamage. ApplyDamage settles
 * the amount, lowers the health, then reports to the client entities, pushes the body and scores a
 * kill, in that order. Pose and velocity come from the physics object while there is one and
 * otherwise from copies kept here, so the setters write both. The chunk stream and the client
 * creation data are plain field sequences whose order is part of their format.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// One lookup serves all objects. While it is null no object counts as an actor in the damage code,
// so nothing is protected or incapacitated.
Talmor_ServerEntity_PhysicalObject::DamageActorLookup s_pfnDamageActorLookup = nullptr;

// Copies the bytes instead of casting the pointer, because a field inside message data need not be
// aligned for a u32. The caller must have checked that uOffset + 4 lies within the data.
u32 ReadU32At(const u8* pucData, u32 uOffset)
{
    u32 u = 0;
    std::memcpy(&u, pucData + uOffset, 4);
    return u;
}
} // namespace

// A later call replaces the earlier lookup, and null removes it.
void Talmor_ServerEntity_PhysicalObject::SetDamageActorLookup(DamageActorLookup pfnLookup)
{
    s_pfnDamageActorLookup = pfnLookup;
}

Talmor_PhysicalObject_DamageActor* Talmor_ServerEntity_PhysicalObject::FindDamageActor(u32 uGuid)
{
    return s_pfnDamageActorLookup ? s_pfnDamageActorLookup(uGuid) : nullptr;
}

// The physics mark starts set, which matches what ReadFromChunkStream assumes for version 0
// streams. GUID fields start as KELTO_GUID_UNREGISTERED, the value tested elsewhere for "nobody".
Talmor_ServerEntity_PhysicalObject::Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid,
                                                                       bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived),
      m_xVelocity(0.0f, 0.0f, 0.0f),
      m_xPreviousPosition(0.0f, 0.0f, 0.0f),
      m_xPosition(0.0f, 0.0f, 0.0f),
      m_uCollisionEffect(0),
      m_uSurfaceType(0),
      m_uAllegiance(uALLEGIANCE_NEUTRAL),
      m_uLastAttackerGuid(KELTO_GUID_UNREGISTERED),
      m_uBulletCamOverrideBlueprint(0),
      m_bTagged(false),
      m_uGameFlags(GAMEFLAG_PHYSICS_MARK),
      m_fDamageOverTimeRemaining(0.0f),
      m_fDamageOverTimeRate(0.0f),
      m_uDamageOverTimeSource(KELTO_GUID_UNREGISTERED)
{
    m_xOrientation.SetIdentity();
    SetBlueprintTypeHash(uBLUEPRINT_TYPE);
}

// The stored copy answers only without a physics object. With one, the body may have been moved by
// the simulation since the last SetPosition, so m_xPosition can lag behind; read the position
// through here and not from the member.
Kelto_Vector_3 Talmor_ServerEntity_PhysicalObject::GetPosition() const
{
    return HasPhysicsObject() ? Kelto_ServerEntity_PhysicalObject::GetPosition() : m_xPosition;
}

Kelto_Matrix_3x3 Talmor_ServerEntity_PhysicalObject::GetOrientation() const
{
    return HasPhysicsObject() ? Kelto_ServerEntity_PhysicalObject::GetOrientation() : m_xOrientation;
}

Kelto_Vector_3 Talmor_ServerEntity_PhysicalObject::GetVelocity() const
{
    return HasPhysicsObject() ? Kelto_ServerEntity_PhysicalObject::GetVelocity() : m_xVelocity;
}

// Both places are written so that GetVelocity gives the same answer whether or not there is a
// physics object.
void Talmor_ServerEntity_PhysicalObject::SetLinearVelocity(const Kelto_Vector_3& xVelocity)
{
    Kelto_ServerEntity_PhysicalObject::SetLinearVelocity(xVelocity);
    m_xVelocity = xVelocity;
}

void Talmor_ServerEntity_PhysicalObject::SetPosition(const Kelto_Vector_3& xPosition)
{
    // Must come before m_xPosition is overwritten. It keeps the last position that was set, not
    // where the simulation has since taken the body.
    m_xPreviousPosition = m_xPosition;
    Kelto_ServerEntity_PhysicalObject::SetPosition(xPosition);
    m_xPosition = xPosition;
}

void Talmor_ServerEntity_PhysicalObject::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_ServerEntity_PhysicalObject::SetOrientation(xOrientation);
    m_xOrientation = xOrientation;
}

// Unlike SetPosition this leaves m_xPreviousPosition alone, so the jump does not show up there as
// movement.
void Talmor_ServerEntity_PhysicalObject::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                  bool bTellClients)
{
    Kelto_ServerEntity_PhysicalObject::Teleport(xPosition, xOrientation, bTellClients);
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
}

// Copies the body's final pose into the members, so that GetPosition and GetOrientation still
// answer with the place of death if the physics object goes away later.
void Talmor_ServerEntity_PhysicalObject::Kill()
{
    Kelto_ServerEntity_PhysicalObject::Kill();
    if (Kelto_Physics_Object* pxPhysics = GetPhysicsObject())
    {
        m_xPosition = pxPhysics->GetPosition();
        m_xOrientation = pxPhysics->GetOrientation();
    }
}

// During an AI sight test an object with uPO_FLAG_AI_SIGHT_HIT counts as hit without any geometry
// being tested. Only the entity GUID is written to the result then; the other fields keep what the
// caller put there.
bool Talmor_ServerEntity_PhysicalObject::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    if (Talmor_ClientEntity_PhysicalObject::IsAISightTest() && (GetFlags() & uPO_FLAG_AI_SIGHT_HIT))
    {
        rxResult.m_uEntityHit = GetGuid();
        return true;
    }
    return Kelto_ServerEntity_PhysicalObject::TestLineOfSight(xInput, rxResult);
}

Talmor_ServerEntity_PhysicalObject::~Talmor_ServerEntity_PhysicalObject() {}

Kelto_Entity_Server* Talmor_ServerEntity_PhysicalObject::Create(u32 uGuid)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        KELTO_NEW Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, true);
    return pxObject;
}

// The mark lives in m_uGameFlags, which is saved, and is mirrored into the flags of the physics
// object. Without a physics object only the saved flag changes.
void Talmor_ServerEntity_PhysicalObject::SetPhysicsMark(bool bSet)
{
    m_uGameFlags = bSet ? (m_uGameFlags | GAMEFLAG_PHYSICS_MARK) : (m_uGameFlags & ~GAMEFLAG_PHYSICS_MARK);
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    if (!pxPhysics)
        return;
    const u16 usFlags = pxPhysics->GetFlags();
    // The casts are needed because the bit operations promote u16 to int.
    pxPhysics->SetFlags(bSet ? u16(usFlags | PHYSICS_FLAG_GAME) : u16(usFlags & ~PHYSICS_FLAG_GAME));
}

// The version goes first, then the base class's data, then the fields. ReadFromChunkStream must
// take them in exactly this order, so a new field needs a higher version and a matching version
// test there.
void Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    xStream << m_uGameFlags << m_uCollisionEffect << m_uSurfaceType << m_uAllegiance << m_uBulletCamOverrideBlueprint
            << m_uLastAttackerGuid << m_bTagged;
}

// Reads streams of older versions too: a field is taken only if the stream's version already had
// it, and otherwise keeps its present value. The tests follow the order of the fields in the
// stream, not the order of the version numbers.
void Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    // Tested after the base class has read its part. The fields of this class then keep their
    // values and the rest of the stream is left unread.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream - unsupported chunk version (%u)",
                      uVersion);
        return;
    }
    xStream >> m_uGameFlags;
    // Version 0 streams do not carry the mark, so it is set as the constructor would set it.
    if (uVersion == 0)
        m_uGameFlags |= GAMEFLAG_PHYSICS_MARK;
    if (uVersion >= 2)
        xStream >> m_uCollisionEffect >> m_uSurfaceType;
    // Of the flags in a version 3 stream only these two are kept; the other bits are cleared.
    if (uVersion == 3)
        m_uGameFlags &= GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE | GAMEFLAG_PHYSICS_MARK;
    if (uVersion >= 3)
        xStream >> m_uAllegiance;
    if (uVersion >= 5)
        xStream >> m_uBulletCamOverrideBlueprint;
    // The attacker stands before the tag in the stream although it came with a later version. A
    // version 6 stream therefore goes from the override blueprint straight to the tag, and
    // swapping these two reads would misread versions 7 and up.
    if (uVersion >= 7)
        xStream >> m_uLastAttackerGuid;
    if (uVersion >= 6)
        xStream >> m_bTagged;
    if (uVersion == 7)
    {
        // Version 7 stored these two the other way round.
        if (m_uBulletCamOverrideBlueprint == KELTO_GUID_UNREGISTERED)
            m_uBulletCamOverrideBlueprint = m_uLastAttackerGuid;
        // A version 7 stream restores no last attacker, whichever way the test above went.
        m_uLastAttackerGuid = KELTO_GUID_UNREGISTERED;
    }
    // The flags were read straight into the member, so the mark still has to be passed on to the
    // physics object.
    SetPhysicsMark((m_uGameFlags & GAMEFLAG_PHYSICS_MARK) != 0);
}

// Returns true for what is dealt with here, which includes messages dropped as too short or not
// applicable. Some cases run the base handler first and then add to it; whatever is not listed
// goes to the base class alone.
bool Talmor_ServerEntity_PhysicalObject::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH:
        ApplySetHealth(*pxMessage);
        return true;
    case KELTO_MSG_HIDE:
    {
        Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
        Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
        // Has to be read before SetCollisionsOff below, so that it tells the state from before
        // this hide. An object whose physics was already disabled is then not switched on by the
        // unhide.
        const bool bWasEnabled = pxPhysics && !pxPhysics->IsDisabled();
        m_uGameFlags = bWasEnabled ? (m_uGameFlags | GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE)
                                   : (m_uGameFlags & ~GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE);
        SetCollisionsOff(true);
        return true;
    }
    case KELTO_MSG_UNHIDE:
        Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
        // Collisions come back only if the hide found the physics enabled.
        if (m_uGameFlags & GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE)
            SetCollisionsOff(false);
        return true;
    case KELTO_MSG_COLLISIONSON:
    case KELTO_MSG_COLLISIONSOFF:
        Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), true, true);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED:
        HandleVictimRequest(*pxMessage);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
        // Goes on to all client machines with the delivery guarantee it arrived with, and changes
        // nothing on this object.
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, GetGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY:
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    case TALMOR_MSGID_AUTO_TAG:
    {
        // Inactive, player-controlled, dead and already tagged objects ignore the request.
        if (!IsActive() || IsPlayerControlled() || IsDead() || m_bTagged)
            return true;
        // The record holds the tagged object's GUID at 0, the tagger's at 4 and the flags at
        // uTAG_FLAGS_OFFSET; bytes not written stay zero. The tagger is unregistered because no
        // player did this.
        u8 aucTag[uTAG_RECORD_SIZE] = {};
        const u32 uGuid = GetGuid();
        const u32 uTagger = KELTO_GUID_UNREGISTERED;
        std::memcpy(aucTag, &uGuid, 4);
        std::memcpy(aucTag + 4, &uTagger, 4);
        const u32 uFlags = uTAG_FLAG_TAG;
        std::memcpy(aucTag + uTAG_FLAGS_OFFSET, &uFlags, 4);
        Kelto_Message* pxTag = Kelto_Network::AllocateMessage(TALMOR_MSGID_TAGGED, sizeof(aucTag), GetClassification(), aucTag);
        if (pxTag)
        {
            pxTag->SetGuaranteedDelivery(true);
            // m_bTagged is not set here. It changes when TALMOR_MSGID_TAGGED is handled, which
            // also fires the event.
            SendMessage(pxTag, KELTO_GUID_SERVER);
        }
        return true;
    }
    case TALMOR_MSGID_TAGGED:
    {
        // Without a payload there is nothing to apply; a short one is reported and dropped.
        if (pxMessage->GetDataSize() == 0 || !Kelto_Network::CheckDataSize(pxMessage, uTAG_RECORD_SIZE))
            return true;
        u32 uFlags = 0;
        std::memcpy(&uFlags, static_cast<const u8*>(pxMessage->GetConstData()) + uTAG_FLAGS_OFFSET, 4);
        // A record without the tag flag removes the tag. EVENT_TAGGED fires only on the change
        // from untagged to tagged, so a repeated tag is silent, and removing one fires nothing.
        if (!(uFlags & uTAG_FLAG_TAG))
            m_bTagged = false;
        else if (!m_bTagged)
        {
            FireEvent(EVENT_TAGGED);
            m_bTagged = true;
        }
        return true;
    }
    case TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT:
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        // Kept here as well as forwarded, because WriteClientCreateData hands the value to clients
        // that create their copy later.
        std::memcpy(&m_uBulletCamOverrideBlueprint, pxMessage->GetConstData(), 4);
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), true, true);
        return true;
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_COLLECT_ITEM:
    case TALMOR_MSGID_INVENTORY_REMOVE_ITEM:
        // The server's copy of the inventory follows, and every client copy of the object hears of it.
        if (Talmor_Inventory_System* pxInventory = GetInventorySystem())
            pxInventory->HandleMessage(pxMessage);
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    default:
        return Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

// After the base update, destroys an object whose body has passed the height limit, then applies
// one frame of damage over time.
void Talmor_ServerEntity_PhysicalObject::Update()
{
    Kelto_ServerEntity_PhysicalObject::Update();
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    // Only a body that is awake is checked, and the limit is crossed when y becomes greater than
    // it.
    if (pxPhysics && pxPhysics->GetRigidBodyInstance() && !pxPhysics->IsAsleep() &&
        GetPosition().y > fSELF_DESTRUCT_HEIGHT)
        SelfDestruct();
    if (m_fDamageOverTimeRemaining > 0.0f && m_fDamageOverTimeRate > 0.0f)
    {
        const f32 fFrame = Kelto_Timers::GetFrameTime();
        // The rate is per second: at 10 with a frame of 0.02 seconds this takes 0.2 health. It
        // calls Damage directly, so this step itself sends no damage report and no kill score.
        Damage(m_fDamageOverTimeRate * fFrame);
        // Clamped so that the time ends at exactly 0, which the comparison below relies on. With
        // 0.01 seconds left and a frame of 0.02 it becomes 0 and not -0.01.
        m_fDamageOverTimeRemaining = m_fDamageOverTimeRemaining > fFrame ? m_fDamageOverTimeRemaining - fFrame : 0.0f;
        if (m_fDamageOverTimeRemaining == 0.0f)
        {
            m_fDamageOverTimeRate = 0.0f;
            m_uDamageOverTimeSource = KELTO_GUID_UNREGISTERED;
        }
    }
}

// Replaces damage over time that is still running; nothing is added up. Zero seconds or a zero
// rate stops it, since Update wants both above zero.
void Talmor_ServerEntity_PhysicalObject::SetDamageOverTime(f32 fSeconds, f32 fRate, u32 uSourceGuid)
{
    m_fDamageOverTimeRemaining = fSeconds;
    m_fDamageOverTimeRate = fRate;
    m_uDamageOverTimeSource = uSourceGuid;
}

// A parameter the blueprint does not have leaves the present value in place, so an earlier
// blueprint or the loaded state shows through. With a null blueprint only the base class's part
// runs.
void Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    if (pxBlueprint->FindParameter(uSURFACE_TYPE, true))
        SetSurfaceType(pxBlueprint->GetBlueprintValueHash(uSURFACE_TYPE, m_uSurfaceType));
    if (pxBlueprint->FindParameter(uCOLLISION_EFFECT, true))
        SetCollisionEffect(pxBlueprint->GetBlueprintValueHash(uCOLLISION_EFFECT, m_uCollisionEffect));
    if (pxBlueprint->FindParameter(uALLEGIANCE, true))
        m_uAllegiance = pxBlueprint->GetBlueprintValueHash(uALLEGIANCE, m_uAllegiance);
}

void Talmor_ServerEntity_PhysicalObject::OnSpawned(u32 uSpawner, u32 uFlags)
{
    Kelto_ServerEntity_PhysicalObject::OnSpawned(uSpawner, uFlags);
    // Late in a kill-tally match the last targets are shown to the players as they appear.
    if (!Talmor_Settings::IsMultiplayer() || Talmor_Settings::GetGameType() != 1)
        return;
    const s32 iRemaining = Talmor_GetRemainingTargetCount();
    // With a threshold of 3, objects spawned while 3, 2 or 1 targets remain are tagged, and none
    // at 0. The tag is set directly, without EVENT_TAGGED; clients find it in the creation data.
    if (iRemaining > 0 && iRemaining <= Talmor_GetAutoTagThreshold() && !m_bTagged && CanBeAutoTagged(true))
        m_bTagged = true;
}

void Talmor_ServerEntity_PhysicalObject::TeleportFromStaticMessage(const Kelto_Vector_3& xPosition,
                                                                   const Kelto_Quat& xOrientation)
{
    Kelto_Matrix_3x3 xMatrix;
    xOrientation.ToMatrix(xMatrix);
    // Passes false for telling the clients, because the message below tells them, with the
    // orientation as a quaternion.
    Teleport(xPosition, xMatrix, false);
    const f32 afRecord[7] = {xPosition.x,    xPosition.y,    xPosition.z,   xOrientation.x,
                             xOrientation.y, xOrientation.z, xOrientation.w};
    // The record is seven packed floats, position and then quaternion, 28 bytes. The check stops
    // the build if the array and the message size drift apart.
    static_assert(sizeof(afRecord) == uTELEPORT_SIZE, "teleport record");
    SendToClientEntities(TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, afRecord, uTELEPORT_SIZE, true);
}

void Talmor_ServerEntity_PhysicalObject::SelfDestruct()
{
    // The event goes out first, while the object has not yet been destroyed.
    FireDestroyedEvent();
    Destroy();
}

// ---------------------------------------------------------------------------
// The damage road

bool Talmor_ServerEntity_PhysicalObject::IsImmune()
{
    // These two hold for any object, whoever controls it.
    if (!CanTakeDamage() || IsFrozen())
        return true;
    if (IsPlayerControlled())
    {
        // A player-controlled object is immune while the bullet camera of the player that
        // Talmor_Game_Core returns is running.
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        if (pxPlayer && pxPlayer->IsBulletCameraActive())
            return true;
    }
    // Objects that are no actors are controlled by nobody: the two cheats protect actors only.
    return (IsPlayerControlled() && Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE)) ||
           (IsAIControlled() && Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE));
}

// Applies one request to this object. An immune victim loses nothing but still gets the report,
// the wake-up and the impulse. bForceKill makes the hit lethal whatever its amount, unless the
// victim is immune or protected; the last parameter is not used.
void Talmor_ServerEntity_PhysicalObject::ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill,
                                                     bool)
{
    // Nothing at all happens past this point for an inactive object or a request it does not
    // accept, not even a report.
    if (!IsActive() || !CanBeDamagedBy(xRequest))
        return;
    // These are taken before anything changes. The kill score and the choice between dying and
    // being incapacitated both depend on the state before the hit.
    const bool bWasDead = IsDead();
    const f32 fHealth = GetHealth();
    Talmor_PhysicalObject_DamageActor* pxActor = s_pfnDamageActorLookup ? s_pfnDamageActorLookup(GetGuid()) : nullptr;
    const bool bWasIncapacitated = pxActor && pxActor->IsIncapacitated();
    // The instigator is credited when there is one, otherwise the attacker. It may still be
    // unregistered, as with ApplyRadialDamage, which names neither.
    const u32 uKiller =
        xRequest.m_uInstigatorGuid != KELTO_GUID_UNREGISTERED ? xRequest.m_uInstigatorGuid : xRequest.m_uAttackerGuid;

    f32 fAmount = 0.0f;
    if (!IsImmune())
    {
        // Frozen while the victim lies incapacitated, so the one who brought it down stays on
        // record; the report below names that attacker for a victim that is down.
        if (!bWasIncapacitated)
            m_uLastAttackerGuid = uKiller;
        fAmount = xRequest.m_fAmount;
        // A lethal damage area kills outright, whatever protects the victim.
        const Talmor_ServerEntity_MultiDamageVolume* pxVolume = Talmor_ServerEntity_MultiDamageVolume::FindByGUID(uKiller);
        const bool bInstantKill =
            pxVolume && (pxVolume->GetVolumeFlags() & Talmor_ServerEntity_MultiDamageVolume::uVOLUME_FLAG_LETHAL) != 0;
        // An amount equal to the health already kills: at 100 health a hit of 100 is lethal and
        // one of 99 is not.
        bool bKills = bForceKill || bInstantKill || fAmount >= fHealth;
        // Protection also overrides bForceKill. Only a lethal volume gets past it.
        if (!bInstantKill && pxActor && pxActor->IsProtected())
        {
            fAmount = 0.0f;
            bKills = false;
        }
        if (bKills)
        {
            // Cut to what the victim had left, so the report carries the health really lost: a hit
            // of 250 on 100 health becomes 100. Incapacitation below starts from this value and
            // takes some off again.
            fAmount = fHealth;
            if (!(Talmor_Settings::IsMultiplayer() && IsPlayerControlled()))
                OnKilledBy(uKiller);
            // A victim that is already down is not put down a second time, so the next lethal hit
            // finishes it. A lethal volume skips incapacitation altogether.
            if (pxActor && !bWasIncapacitated && !bInstantKill)
            {
                if (Talmor_Settings::IsCoopGame() && pxActor->IsPlayer())
                {
                    // Leaves the player with exactly fINCAPACITATED_PLAYER_HEALTH. If the health
                    // was no higher than that, the amount is not above zero and Damage is not
                    // called.
                    fAmount = fHealth - fINCAPACITATED_PLAYER_HEALTH;
                    pxActor->Incapacitate(nullptr);
                    const u8 ucIncapacitated = 1;
                    SendToClientEntities(TALMOR_MSGID_PLAYER_INCAPACITATED, &ucIncapacitated, 1, true);
                }
                else if (!pxActor->IsPlayer() && !pxActor->IsIgnoredByAI() && xRequest.m_bAllowsIncapacitation &&
                         !xRequest.m_bForbidsIncapacitation)
                {
                    // The chance is a percentage: at 30 a roll of 20 lets the victim go down and a
                    // roll of 45 blocks it. A chance of 0 blocks nearly every roll.
                    const f32 fRoll = Kelto_Random::GetFloatInRange(0.0f, 100.0f);
                    const bool bBlocked = pxActor->GetIncapacitationChance() < fRoll ||
                                          xRequest.m_bForbidsIncapacitationByWeapon ||
                                          pxActor->GetLinkedGuid() != KELTO_GUID_UNREGISTERED ||
                                          xRequest.m_bForbidsIncapacitationByScene ||
                                          pxActor->BrainRefusesIncapacitation();
                    Kelto_Vector_3 xFall(0.0f, 0.0f, 0.0f);
                    // The timer is set back to 0 whenever an AI actor goes down and is shared by
                    // all of them, so a cooldown of 20 bars this actor until 20 seconds after the
                    // last one fell. FindFallPosition is asked last, only when everything else
                    // allows it, and fills xFall.
                    if (!bBlocked && pxActor->GetIncapacitationCooldown() < Talmor_Game_Core::GetUnpausedPlayTimer() &&
                        pxActor->FindFallPosition(xFall))
                    {
                        const Kelto_Blueprint* pxType =
                            Kelto_Blueprint_System::GetBlueprint(uDAMAGE_TYPE_BLUEPRINT_TYPE, xRequest.m_uDamageTypeHash);
                        // The damage type has to permit it too. With an unknown type, or one
                        // without the setting, the victim simply dies.
                        if (pxType && pxType->GetBlueprintValueBool(uCAN_INCAPACITATE, false))
                        {
                            // The amount equals the whole health here, so this leaves the actor
                            // with fINCAPACITATED_AI_HEALTH.
                            fAmount -= fINCAPACITATED_AI_HEALTH;
                            pxActor->Incapacitate(&xFall);
                            Talmor_Game_Core::SetUnpausedPlayTimer(0.0f);
                        }
                    }
                }
            }
        }
        if (fAmount > 0.0f)
            Damage(fAmount);
        // Called for any hit that was not lethal, including one that protection reduced to 0. A
        // victim that was incapacitated counts as lethally hit and does not get it.
        if (!bKills)
            OnDamaged(xRequest.m_uAttackerGuid, fAmount, xRequest.m_uDamageTypeHash);
    }

    Talmor_PhysicalObject_DamageReport xReport;
    xReport.m_xRequest = xRequest;
    xReport.m_fAmount = fAmount;
    xReport.m_uVictimGuid = GetGuid();
    // Must be read after Damage, as the clients are given the health that remains.
    xReport.m_fHealthAfter = GetHealth();
    // Asked again after the hit, so a victim brought down just now counts as well. Such a victim
    // is reported with its recorded attacker and without an instigator, whoever fired this shot.
    const bool bReportLastAttacker = pxActor && pxActor->IsIncapacitated();
    xReport.m_uAttackerGuid = bReportLastAttacker ? m_uLastAttackerGuid : xRequest.m_uAttackerGuid;
    xReport.m_uInstigatorGuid = bReportLastAttacker ? KELTO_GUID_UNREGISTERED : xRequest.m_uInstigatorGuid;
    SendDamageReport(xReport);
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    // Wakes the body before the impulse below is applied to it.
    if (pxPhysics && pxPhysics->IsAsleep())
        pxPhysics->Wake();
    OnDamageApplied(xReport);

    if (GetPhysicsObject())
    {
        Kelto_Vector_3 xDirection = xRequest.m_xDirection;
        // A zero vector cannot be normalised; it stays zero and so gives no impulse.
        if (xDirection.MagnitudeSquared() > 0.0f)
            xDirection.Normalise();
        ApplyImpulseAtPoint(xDirection * xRequest.m_fImpulse, xRequest.m_xHitPosition, false);
    }

    // Comparing before with after keeps further hits on a dead object from scoring again.
    if (!bWasDead && IsDead())
        SendKillScore(xRequest, uKiller);
}

// Tries the client copy's skinned body, then the collision shape, then the body's world bounds.
// The outputs mean something only when it returns true; false means nothing could bound the
// object.
bool Talmor_ServerEntity_PhysicalObject::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    // A skinned body's animation bounds it better than its physics box.
    Talmor_ClientEntity_PhysicalObject* pxClient = Talmor_ClientEntity_PhysicalObject::FindByGUID(GetGuid(), true);
    if (pxClient)
        if (Talmor_BoneLOSBody* pxBody = pxClient->GetBoneLOSBody())
            if (pxBody->GetBoundingSphere(rxCentre, rfRadius))
                return true;
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    // A body its client twin on this machine holds (a player's actor, whose twin moves it) bounds it there.
    if ((!pxPhysics || !pxPhysics->GetRigidBodyInstance()) && pxClient)
        pxPhysics = pxClient->GetPhysicsObject();
    if (!pxPhysics || !pxPhysics->GetRigidBodyInstance())
        return false;
    // The collision shape's box is in the object's own space; the body's bounds are already in the world's and
    // must not be moved by the position again.
    if (const Kelto_CollisionObject* pxShape = pxPhysics->GetCollisionProxyData())
    {
        const Kelto_Bounding_Box& xLocal = pxShape->GetBoundingBox();
        // Rotates the local centre and then moves it: with no rotation, a local centre of (0, 1,
        // 0) at position (10, 0, 5) gives (10, 1, 5). The radius needs no such step, since neither
        // rotation nor translation changes it.
        rxCentre = xLocal.GetCentre() * GetOrientation() + GetPosition();
        rfRadius = xLocal.GetRadius();
        return true;
    }
    const Kelto_Bounding_Box& xBox = pxPhysics->GetBoundingBox();
    // A minimum above the maximum marks a box that holds nothing, so it has no centre to give.
    if (xBox.MinX > xBox.MaxX)
        return false;
    rxCentre = xBox.GetCentre();
    rfRadius = xBox.GetRadius();
    return true;
}

// Turns a blast into an ordinary damage request. An object that cannot be bounded is left
// unharmed.
void Talmor_ServerEntity_PhysicalObject::ApplyRadialDamage(const Kelto_Vector_3& xCentre, const Kelto_Vector_3&,
                                                           const Kelto_RadialDamageDescription& xDescription)
{
    const Kelto_Blueprint* pxType =
        Kelto_Blueprint_System::GetBlueprint(uDAMAGE_TYPE_BLUEPRINT_TYPE, xDescription.m_uDamageTypeHash);
    if (pxType && pxType->GetBlueprintValueBool(uDAMAGES_ATTACHMENTS, false))
    {
        // Damage of this type is for the object's attachments, not for the object itself.
        return;
    }
    Kelto_Vector_3 xHit(0.0f, 0.0f, 0.0f);
    f32 fRadius = 0.0f;
    if (!GetBoundingSphere(xHit, fRadius))
        return;
    Kelto_Vector_3 xDirection = xHit - xCentre;
    // A blast on the object's centre has no direction, so one is chosen to keep Normalise away
    // from a zero vector. The distance is measured after this and is therefore 1 in that case.
    if (xDirection.MagnitudeSquared() < 1e-12f)
        xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    const f32 fDistance = xDirection.Magnitude();
    xDirection.Normalise();
    f32 fDamage = 0.0f;
    f32 fImpulse = 0.0f;
    // The falloff is taken at the distance to the centre of the sphere, not to its surface; the
    // radius plays no part. A large object gets the value for its middle even when its edge is
    // nearer.
    xDescription.GetAt(fDistance, fDamage, fImpulse);

    // Attacker and instigator keep their unregistered defaults, so the kill is credited to nobody
    // by name.
    Talmor_PhysicalObject_DamageRequest xRequest;
    xRequest.m_uDamageTypeHash = xDescription.m_uDamageTypeHash;
    xRequest.m_fAmount = fDamage;
    xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
    xRequest.m_uVictimGuid = GetGuid();
    xRequest.m_xHitPosition = xHit;
    xRequest.m_xDirection = xDirection;
    xRequest.m_xSecondVector = -xDirection;
    xRequest.m_fImpulse = fImpulse;
    ApplyDamage(xRequest, false, true);
}

// Sends the killer the score for this object. If the request's source blueprint is not found, no
// message goes out at all.
void Talmor_ServerEntity_PhysicalObject::SendKillScore(const Talmor_PhysicalObject_DamageRequest& xRequest, u32 uKiller)
{
    const Kelto_Blueprint* pxSource = Kelto_Blueprint_System::GetBlueprint(uSCORE_BLUEPRINT_TYPE, xRequest.m_uSourceBlueprintHash);
    if (!pxSource)
        return;
    const Kelto_Blueprint* pxOwn = GetBlueprint();
    // The object's own score is multiplied by that of the source and of each difficulty blueprint
    // that exists: 100 with 1.5, 2, 1 and 0.5 gives 150. An object without a blueprint scores 0,
    // and the message is still sent.
    f32 fScore = pxOwn ? pxOwn->GetBlueprintValueFloat(uSCORE, 0.0f) : 0.0f;
    fScore *= pxSource->GetBlueprintValueFloat(uSCORE_MULTIPLIER, 1.0f);
    const Kelto_Blueprint* apxSettings[] = {Talmor_Settings::GetWeaponDifficultyBlueprint(),
                                            Talmor_Settings::GetAIDifficultyBlueprint(),
                                            Talmor_Settings::GetTacticalDifficultyBlueprint()};
    for (const Kelto_Blueprint* pxSettings : apxSettings)
        if (pxSettings)
            fScore *= pxSettings->GetBlueprintValueFloat(uSCORE_MULTIPLIER, 1.0f);

    // Score ID at 0, score at 4, a count of one at 8 and the flag byte at 12. The array is zeroed
    // first, so any bytes left over are defined.
    u8 aucScore[uKILL_SCORE_SIZE] = {};
    const u32 uOne = 1;
    std::memcpy(aucScore, &xRequest.m_uScoreID, 4);
    std::memcpy(aucScore + 4, &fScore, 4);
    std::memcpy(aucScore + 8, &uOne, 4);
    aucScore[12] = xRequest.m_ucScoreFlag;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_KILLSCORE, uKILL_SCORE_SIZE, GetClassification(), aucScore);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, uKiller);
}

namespace
{
// Dead, or lying incapacitated; false for what is no damageable object.
bool IsFelled(u32 uGuid)
{
    // Actors are asked first because an incapacitated one still has health, and the health test
    // below would miss it.
    if (const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid))
        return pxActor->IsDownForMatch();
    const Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<const Talmor_ServerEntity_PhysicalObject*>(Kelto_Entity_System::FindServerEntity(uGuid, true));
    return pxObject && pxObject->GetHealth() <= 0.0f;
}
} // namespace

// Judges a claim that some victim was hit and applies it if it stands. The checks run from cheap
// and general to specific: match state, readable record, pause, whose name is used, whether the
// actor could have done it, friendly fire. Each refusal returns before Apply, so a refused claim
// changes no health.
void Talmor_ServerEntity_PhysicalObject::HandleVictimRequest(const Kelto_Message& xMessage)
{
    // Holds a claim refused for what a message its machine sent before it may still change; it comes back here.
    const auto HoldVictimRequestForEarlierMessages = [uHandler = GetGuid()](const Kelto_Message& xClaim,
                                                                           Talmor_HitClaimBounds::Verdict eVerdict,
                                                                           f32 fMeasure,
                                                                           const Talmor_EntityDamage_RequestVictim& xClaimed) {
        // The callback captures the GUID and not this object, which may be destroyed while the
        // claim is held. It looks the object up again and returns false if it is gone; otherwise
        // the claim passes through all the checks once more.
        return Talmor_HitClaimBounds::HoldVictimClaim(
            xClaim, eVerdict, fMeasure, xClaimed.m_uVictimGuid, xClaimed.m_fDamage, [uHandler](const Kelto_Message& xHeld) {
                Talmor_ServerEntity_PhysicalObject* pxHandler = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(
                    Kelto_Entity_System::FindServerEntity(uHandler, true));
                if (!pxHandler)
                    return false;
                pxHandler->HandleVictimRequest(xHeld);
                return true;
            });
    };
    // The victim is the one the record names, which need not be this object.
    static Kelto_ReportLimiter s_xRefused;
    // Once the level has ended nothing is hurt any more: a shot still in flight at the end, or
    // fired after it, changes no result the end has told.
    if (Talmor_Multiplayer_Game::IsMatchEnding())
        return;
    Talmor_EntityDamage_RequestVictim xRequest;
    if (!Talmor_EntityDamage_Message_RequestVictim::Read(xRequest, xMessage))
        return;
    xRequest.m_bFromAnotherMachine = xMessage.IsReceived();
    // A paused partner cannot answer: nothing is hurt in its name while the pause holds. A shot
    // in flight as the pause began is refused too, so this is a note.
    if (xMessage.IsReceived() && Talmor_Server::IsMatchPaused())
    {
        static Kelto_ReportLimiter s_xPaused;
        KELTO_LIMITED_DEBUGPRINTF(s_xPaused,
                                  "Victim damage request from machine %d on %u of %g damage: a pause holds the match; "
                                  "refused.\n",
                                  (int)xMessage.GetSourceMachine(), xRequest.m_uVictimGuid, (double)xRequest.m_fDamage);
        return;
    }
    // The claimant is the sending machine: the attacker and the instigator the claim names are its
    // own (its player, its actor, what that actor mans or threw), or the claim is nobody's.
    const Talmor_HitClaimBounds::Claimant xClaimant = Talmor_HitClaimBounds::ResolveClaimant(xMessage);
    // Only messages received from another machine are tested for the names they use.
    if (xMessage.IsReceived() && !xClaimant.NamesOnlyItself(xRequest.m_uAttackerGuid, xRequest.m_uInstigatorGuid))
    {
        // A vehicle's gun fires in its vehicle's name, which is the claimant's once the mount it sent before
        // the claim is taken.
        if (xClaimant.NamesOnlyItselfOnceMounted(xRequest.m_uAttackerGuid, xRequest.m_uInstigatorGuid) &&
            HoldVictimRequestForEarlierMessages(xMessage, Talmor_HitClaimBounds::Verdict::NOT_MANNED, 0.0f, xRequest))
            return;
        KELTO_LIMITED_NOTEF(s_xRefused, "Victim damage request from machine %d for attacker %u and instigator %u; dropped.",
                            (int)xMessage.GetSourceMachine(), xRequest.m_uAttackerGuid, xRequest.m_uInstigatorGuid);
        return;
    }
    // The claimant's word holds only within what its actor could have done.
    f32 fMeasure = 0.0f;
    const Talmor_HitClaimBounds::Verdict eVerdict =
        Talmor_HitClaimBounds::JudgeVictim(xMessage, xClaimant, xRequest, fMeasure);
    if (eVerdict != Talmor_HitClaimBounds::Verdict::TAKEN)
    {
        // The reload, the switch, the pickup or the mount this claim follows may still be on its way behind it.
        if (HoldVictimRequestForEarlierMessages(xMessage, eVerdict, fMeasure, xRequest))
            return;
        KELTO_LIMITED_NOTEF(Talmor_HitClaimBounds::Reports(), "Victim damage request from machine %d on %u of %g damage: %s (%g); refused.",
                            (int)xMessage.GetSourceMachine(), xRequest.m_uVictimGuid, (double)xRequest.m_fDamage,
                            Talmor_HitClaimBounds::Describe(eVerdict), (double)fMeasure);
        return;
    }
    // The claimant's actor, which a hit on itself (a fall) does not name as a shooter.
    const Talmor_ServerEntity_Actor* pxShooter =
        xMessage.IsReceived() && !xClaimant.Names(xRequest.m_uVictimGuid) ? xClaimant.GetActor() : nullptr;
    // Sides are the sending machine's, whatever the claim names: a hit on its own side while
    // friendly fire is off hurts nobody, and backs nothing (no blast of what the partner carries).
    const Talmor_ServerEntity_Actor* pxVictimActor = Talmor_ServerEntity_Actor::FindByGUID(xRequest.m_uVictimGuid);
    if (pxShooter && pxVictimActor && pxVictimActor->IsSparedByFriendlyFireOf(pxShooter->GetGuid()))
    {
        KELTO_LIMITED_NOTEF(Talmor_HitClaimBounds::Reports(),
                            "Victim damage request from machine %d on %u of %g damage: the victim is on its own side "
                            "and friendly fire is off; refused.",
                            (int)xMessage.GetSourceMachine(), xRequest.m_uVictimGuid, (double)xRequest.m_fDamage);
        return;
    }
    // Taken before Apply and compared with the state after it, so a shot into a body that was
    // already down does not count as a kill.
    const bool bWasDown = IsFelled(xRequest.m_uVictimGuid);
    xRequest.Apply();
    if (pxShooter)
        Talmor_HitClaimBounds::NoteTakenHit(pxShooter->GetGuid(), xRequest.m_uVictimGuid, xRequest.m_xPosition,
                                            Talmor_HitClaimBounds::MeasureStruckPart(*pxShooter, xRequest, xMessage.GetTime()));
    // Only a kill shot starts a bullet camera: a hit that fells nothing backs none.
    const bool bKill = !bWasDown && IsFelled(xRequest.m_uVictimGuid);
    // Needs a shooter as well as a kill, so a fatal fall, where the claimant names itself as
    // victim, records nothing here.
    if (bKill && pxShooter)
        Talmor_BulletCamClaims::NoteTakenKill(pxShooter->GetGuid(), xRequest.m_uVictimGuid);
    // A kill shot that plays the bullet camera on its shooter's screen.
    if (bKill && xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_BULLET_CAMERA])
        Talmor_BulletCamClaims::NoteShotOf(xMessage, xRequest.m_uAttackerGuid);
}

// Translates the report into the message for the client entities. Attacker and instigator come
// from the report and not from its request, because ApplyDamage may have replaced them for a
// victim that is down.
void Talmor_ServerEntity_PhysicalObject::SendDamageReport(const Talmor_PhysicalObject_DamageReport& xReport)
{
    const Talmor_PhysicalObject_DamageRequest& xRequest = xReport.m_xRequest;
    Talmor_EntityDamage_ApplyToEntity xApply;
    xApply.m_uDamageTypeHash = xRequest.m_uDamageTypeHash;
    xApply.m_pxItemBlueprint = nullptr;
    xApply.m_uAttackerGuid = xReport.m_uAttackerGuid;
    xApply.m_uInstigatorGuid = xReport.m_uInstigatorGuid;
    xApply.m_uSequenceId = xRequest.m_uSequenceId;
    // This is the amount asked for, while m_fDamageApplied is what was taken: a hit of 250 that
    // kills at 100 health sends 250 and 100, with 0 health left.
    xApply.m_fDamage = xRequest.m_fAmount;
    xApply.m_fTime = xRequest.m_fTime;
    xApply.m_xPosition = xRequest.m_xHitPosition;
    xApply.m_xDirection = xRequest.m_xDirection;
    xApply.m_xNormal = xRequest.m_xSecondVector;
    xApply.m_uCollisionEffectHash = xRequest.m_uCollisionEffectHash;
    xApply.m_uVictimGuid = GetGuid();
    xApply.m_fHealth = xReport.m_fHealthAfter;
    xApply.m_fDamageApplied = xReport.m_fAmount;
    xApply.m_pxMaterialResponse = nullptr;
    xApply.m_fImpulse = xRequest.m_fImpulse;
    xApply.m_iHitPart = xRequest.m_iHitPart;
    // Negative means that no secondary part was given, and the struck part is used: -1 with hit
    // part 7 gives 7.
    xApply.m_iReactionPart = xRequest.m_iSecondaryHitPart >= 0 ? xRequest.m_iSecondaryHitPart : xRequest.m_iHitPart;
    xApply.m_auSkinElementFlags[0] = 0;
    xApply.m_auSkinElementFlags[1] = 0;
    xApply.m_iContainerPartId = -1;
    // The message carries only request flags 0, 3 and 4, packed into places 0, 1 and 2.
    xApply.m_abFlags[0] = xRequest.m_abHitFlags[0];
    xApply.m_abFlags[1] = xRequest.m_abHitFlags[3];
    xApply.m_abFlags[2] = xRequest.m_abHitFlags[4];
    Talmor_EntityDamage_Message_ApplyToEntity::Send(xApply, GetGuid(), KELTO_GUID_MY_CLIENT_ENTITIES);
}

// Turns a wish for a certain health into damage, so immunity, protection, death and the client
// report work as for any hit.
void Talmor_ServerEntity_PhysicalObject::ApplySetHealth(const Kelto_Message& xMessage)
{
    // A level message too short for its fields names a health and attacker it never held.
    if (!Kelto_Network::CheckDataSize(&xMessage, uSET_HEALTH_SIZE))
        return;
    const u8* pucData = static_cast<const u8*>(xMessage.GetConstData());
    f32 fValue = 0.0f;
    std::memcpy(&fValue, pucData, 4);
    // The message holds the value at 0, the method at 4, the damage type at 8 and the attacker at
    // 12.
    const u32 uMethod = ReadU32At(pucData, 4);
    const f32 fMax = GetMaxHealth();
    const f32 fHealth = GetHealth();
    f32 fTarget = fHealth;
    // The value is the new health itself (0), a fraction of the maximum (1) or a change to the
    // present health (2). With 80 health of 200, the values 50, 0.25 and -30 all give a target of
    // 50. An unknown method leaves the target at the present health.
    switch (uMethod)
    {
    case 0:
        fTarget = fValue;
        break;
    case 1:
        fTarget = fValue * fMax;
        break;
    case 2:
        fTarget = fValue + fHealth;
        break;
    default:
        KELTO_ASSERT(false, "Unhandled set method.");
        break;
    }
    Talmor_PhysicalObject_DamageRequest xRequest;
    xRequest.m_uDamageTypeHash = ReadU32At(pucData, 8);
    xRequest.m_uAttackerGuid = ReadU32At(pucData, 12);
    // The difference to the target: from 80 down to 50 is a hit of 30. A target of 0 asks for the
    // whole health and so counts as lethal.
    xRequest.m_fAmount = fHealth - fTarget;
    xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
    xRequest.m_uVictimGuid = GetGuid();
    xRequest.m_xHitPosition = GetPosition();
    xRequest.m_iHitPart = IsClassification(TALMOR_ENTITYCLASS_ACTOR) ? 4 : -1;
    ApplyDamage(xRequest, false, true);
}

// ---------------------------------------------------------------------------
// Activation

void Talmor_ServerEntity_PhysicalObject::ApplyActiveState(Kelto_Entity_StateFlags ucState)
{
    Kelto_ServerEntity_PhysicalObject::ApplyActiveState(ucState);
    ApplyPhysicsActivity(ucState == KELTO_ENTITY_STATE_ACTIVE);
}

void Talmor_ServerEntity_PhysicalObject::OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew)
{
    Kelto_ServerEntity_PhysicalObject::OnActiveStateChanged(ucOld, ucNew);
    // Acts only when the active state is entered or left. A change between two other states leaves
    // the physics as it is.
    if ((ucOld == KELTO_ENTITY_STATE_ACTIVE) != (ucNew == KELTO_ENTITY_STATE_ACTIVE))
        ApplyPhysicsActivity(ucNew == KELTO_ENTITY_STATE_ACTIVE);
}

// Brings the body in line with the activity. Becoming active does not by itself enable it: with
// collisions off, or with the flag that keeps the body disabled, it stays disabled.
void Talmor_ServerEntity_PhysicalObject::ApplyPhysicsActivity(bool bActive)
{
    if (!HasPhysicsObject())
        return;
    // An inactive object never simulates, whatever its flags say.
    SetPhysicsDisabled(!bActive || (GetFlags() & (FLAG_COLLISIONS_OFF | FLAG_BODY_STAYS_DISABLED)) != 0);
}

// ---------------------------------------------------------------------------
// Properties and the client's creation data

bool Talmor_ServerEntity_PhysicalObject::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == uPROPERTY_IS_PLAYER)
    {
        rxOut = false;
        return true;
    }
    if (uPropertyID == uPROPERTY_ALLEGIANCE)
    {
        // The stored value is an unsigned hash; the cast only changes its type to what the
        // enumeration takes and keeps the bits.
        rxOut = Kelto_Any_Type(Kelto_Any_Enumeration(s32(m_uAllegiance), uALLEGIANCE_ENUMERATION));
        return true;
    }
    return Kelto_ServerEntity_PhysicalObject::GetProperty(uPropertyID, rxOut, xArgument);
}

void Talmor_ServerEntity_PhysicalObject::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_PhysicalObject::EnumerateProperties(rxSink);
    rxSink.AddProperty(uPROPERTY_ALLEGIANCE, Kelto_Any_Type(Kelto_Any_Enumeration(s32(m_uAllegiance), uALLEGIANCE_ENUMERATION)),
                       3, 1, "Allegiance", "Its Current Allegiance");
    rxSink.AddProperty(uPROPERTY_IS_PLAYER, Kelto_Any_Type(false), 3, 1, "Is Player",
                       "Whether the physical object is controlled by a player");
}

// Writes the base state and then this class's own. Nothing in the stream names the fields, so the
// reader must take them in the same order and with the same types.
void Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Kelto_PhysicalObject_ClientUpdate xRecord;
    FillClientUpdate(xRecord);
    // The record goes out field by field and not as one block, so its layout in memory does not
    // matter to the reader.
    xStream << xRecord.m_xOrientation.x << xRecord.m_xOrientation.y << xRecord.m_xOrientation.z << xRecord.m_xOrientation.w;
    xStream << xRecord.m_xPosition.x << xRecord.m_xPosition.y << xRecord.m_xPosition.z << xRecord.m_fHealth;
    xStream << xRecord.m_auSkinID[0] << xRecord.m_auSkinID[1] << xRecord.m_auSkinID[2] << xRecord.m_uAnimID
            << xRecord.m_iAnimFlags << xRecord.m_fAnimTimer << xRecord.m_fAnimEndTime << xRecord.m_uPhysicalObjectFlags
            << xRecord.m_uParentGuid << xRecord.m_uParentMarkerHashID << xRecord.m_uBlueprintHashID
            << xRecord.m_sTextureAnimSpeed << xRecord.m_ucTextureAnimSequence;
    // The flags and the presence of a brain go out as plain bools; the client learns whether there
    // is a brain, not which one.
    xStream << GetBlueprintTypeHash() << ((m_uGameFlags & GAMEFLAG_PHYSICS_MARK) != 0) << IsDestructible()
            << m_uCollisionEffect << m_uSurfaceType << m_uAllegiance << (GetBrain() != nullptr)
            << m_uBulletCamOverrideBlueprint << m_bTagged;
}

// Sends the creation data to one player's machine, addressed there to this object's client
// entities. If no message can be allocated, nothing is sent.
void Talmor_ServerEntity_PhysicalObject::SendCreateMessage(u32 uToPlayerGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& xStream = GetScratchStream();
    // The scratch stream is reused, so it has to be rewound first. Its position after writing is
    // then exactly the size of the data, which the allocation below uses.
    xStream.SetPosition(0);
    WriteClientCreateData(xStream);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xStream.GetPosition(), GetClassification(), xStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToPlayerGuid, true);
}
