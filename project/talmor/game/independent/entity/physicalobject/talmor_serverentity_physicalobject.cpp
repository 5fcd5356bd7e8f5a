#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

Talmor_ServerEntity_PhysicalObject::Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid,
                                                                       bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived),
      m_uCollisionEffect(0),
      m_uSurfaceType(0),
      m_uAllegiance(uALLEGIANCE_NEUTRAL),
      m_uLastAttackerGuid(KELTO_GUID_UNREGISTERED),
      m_uBulletCamOverrideBlueprint(0),
      m_bTagged(false),
      m_uGameFlags(GAMEFLAG_PHYSICS_MARK)
{
}

Talmor_ServerEntity_PhysicalObject::~Talmor_ServerEntity_PhysicalObject() {}

Kelto_Entity_Server* Talmor_ServerEntity_PhysicalObject::Create(u32 uGuid)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        KELTO_NEW Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, true);
    return pxObject;
}

void Talmor_ServerEntity_PhysicalObject::SetPhysicsMark(bool bSet)
{
    m_uGameFlags = bSet ? (m_uGameFlags | GAMEFLAG_PHYSICS_MARK) : (m_uGameFlags & ~GAMEFLAG_PHYSICS_MARK);
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    if (!pxPhysics)
        return;
    const u16 usFlags = pxPhysics->GetFlags();
    pxPhysics->SetFlags(bSet ? u16(usFlags | PHYSICS_FLAG_GAME) : u16(usFlags & ~PHYSICS_FLAG_GAME));
}

void Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    xStream << m_uGameFlags << m_uCollisionEffect << m_uSurfaceType << m_uAllegiance << m_uBulletCamOverrideBlueprint
            << m_uLastAttackerGuid << m_bTagged;
}

void Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream - unsupported chunk version (%u)",
                      uVersion);
        return;
    }
    xStream >> m_uGameFlags;
    if (uVersion == 0)
        m_uGameFlags |= GAMEFLAG_PHYSICS_MARK;
    if (uVersion >= 2)
        xStream >> m_uCollisionEffect >> m_uSurfaceType;
    if (uVersion == 3)
        m_uGameFlags &= GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE | GAMEFLAG_PHYSICS_MARK;
    if (uVersion >= 3)
        xStream >> m_uAllegiance;
    if (uVersion >= 5)
        xStream >> m_uBulletCamOverrideBlueprint;
    if (uVersion >= 7)
        xStream >> m_uLastAttackerGuid;
    if (uVersion >= 6)
        xStream >> m_bTagged;
    if (uVersion == 7)
    {
        // Version 7 stored these two the other way round.
        if (m_uBulletCamOverrideBlueprint == KELTO_GUID_UNREGISTERED)
            m_uBulletCamOverrideBlueprint = m_uLastAttackerGuid;
        m_uLastAttackerGuid = KELTO_GUID_UNREGISTERED;
    }
    SetPhysicsMark((m_uGameFlags & GAMEFLAG_PHYSICS_MARK) != 0);
}

bool Talmor_ServerEntity_PhysicalObject::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_AUTO_TAG:
    {
        if (!IsActive() || IsPlayerControlled() || IsDead() || m_bTagged)
            return true;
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
        std::memcpy(&m_uBulletCamOverrideBlueprint, pxMessage->GetConstData(), 4);
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), true, true);
        return true;
    default:
        return Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Talmor_ServerEntity_PhysicalObject::Update()
{
    Kelto_ServerEntity_PhysicalObject::Update();
    Kelto_Physics_Object* pxPhysics = GetPhysicsObject();
    if (pxPhysics && pxPhysics->GetRigidBodyInstance() && !pxPhysics->IsAsleep() &&
        GetPosition().y > fSELF_DESTRUCT_HEIGHT)
        SelfDestruct();
}

void Talmor_ServerEntity_PhysicalObject::SelfDestruct()
{
    FireDestroyedEvent();
    Destroy();
}
