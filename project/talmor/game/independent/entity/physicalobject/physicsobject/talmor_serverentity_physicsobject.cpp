/*
 * Runs the server's side of a physics object: loading, saving, replicating it and deciding when it
 * goes. The chunk stream restores the flags and settles whether the body is static; Update then
 * watches the owning actor and Kill reacts to death. Clients get the state through create data and
 * through update records, and both must match what the client entity reads. The entities share one
 * hashed list and one limiter for error reports.
 */
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"

namespace
{
struct ServerPhysicsObjectStatics
{
    Kelto_HashedList<Talmor_ServerEntity_PhysicsObject> xList{5};
    Kelto_ReportLimiter xReports;
};

ServerPhysicsObjectStatics& S()
{
    static ServerPhysicsObjectStatics s_x;
    return s_x;
}
} // namespace

Talmor_ServerEntity_PhysicsObject::Talmor_ServerEntity_PhysicsObject(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Kelto_ServerEntity_PhysicsObject(usClassification, uGuid, false), m_uOwnerActorGuid(KELTO_GUID_UNREGISTERED),
      m_bDestroyWhenDead(true), m_bIgnoreForMoves(false), m_bIgnoreForCover(false), m_bIgnoreForProne(true),
      m_bUseForNearMiss(false)
{
    S().xList.AddToList(this, true);
}

Talmor_ServerEntity_PhysicsObject::~Talmor_ServerEntity_PhysicsObject()
{
    if (S().xList.FindEntity(GetGuid(), false) == this)
        S().xList.RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_PhysicsObject::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGuid, true);
}

Talmor_ServerEntity_PhysicsObject* Talmor_ServerEntity_PhysicsObject::FindByGUID(u32 uGuid)
{
    return S().xList.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerEntity_PhysicsObject>& Talmor_ServerEntity_PhysicsObject::GetList() { return S().xList; }

bool Talmor_ServerEntity_PhysicsObject::IsStaticAndUndamageable() const
{
    return (GetFlags() & FLAG_STATIC_PHYSICS_OBJECT) != 0 && !IsDestructible();
}

Kelto_Vector_3 Talmor_ServerEntity_PhysicsObject::GetNearMissPoint() const
{
    // The point is the centre of the bounding box, not the body's origin: a box from 2 to 6 on X
    // gives 4.
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (!pxBody)
        return GetPosition();
    const Kelto_Bounding_Box& xBounds = pxBody->GetBoundingBox();
    return Kelto_Vector_3((xBounds.MinX + xBounds.MaxX) * 0.5f, (xBounds.MinY + xBounds.MaxY) * 0.5f,
                          (xBounds.MinZ + xBounds.MaxZ) * 0.5f);
}

Kelto_ReportLimiter& Talmor_ServerEntity_PhysicsObject::GetReportLimiter() { return S().xReports; }

void Talmor_ServerEntity_PhysicsObject::PostLoadInitialise()
{
    Kelto_ServerEntity_PhysicalObject::PostLoadInitialise();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        pxBody->SetEnvironmentCollisionEffects(true);
        // The OR keeps the ignore flags the body already has: 0x003 becomes 0x203.
        pxBody->SetPolygonFlagsToIgnore(static_cast<u16>(pxBody->GetPolygonFlagsToIgnore() | uENVIRONMENT_POLYGON_FLAG));
    }
}

bool Talmor_ServerEntity_PhysicsObject::HandleMessage(Kelto_Message* pxMessage)
{
    // Both halves get the message even when the first handles it. Calling them inside the || would
    // skip the second.
    const bool bEngine = Kelto_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
    const bool bGame = Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    return bEngine || bGame;
}

void Talmor_ServerEntity_PhysicsObject::Update()
{
    // The mark test keeps Destroy from being called again if another update comes before the
    // object is removed. Both base updates still run after it.
    if (m_uOwnerActorGuid != KELTO_GUID_UNREGISTERED && !IsMarkedForDestruction() &&
        !Talmor_ServerEntity_PhysicalObject::FindDamageActor(m_uOwnerActorGuid))
        Destroy();
    Kelto_ServerEntity_PhysicsObject::Update();
    Talmor_ServerEntity_PhysicalObject::Update();
}

void Talmor_ServerEntity_PhysicsObject::Kill()
{
    // With the switch off, the dead object gets just the base handling below.
    if (m_bDestroyWhenDead && !IsMarkedForDestruction())
        Destroy();
    Talmor_ServerEntity_PhysicalObject::Kill();
}

void Talmor_ServerEntity_PhysicsObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A block newer than this code is reported, then read with the version 6 layout.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_LIMITED_ASSERTF(S().xReports, "uVersion <= g_uCurrentChunkVersion - Unsupported chunk version (%u)",
                              uVersion);
        uVersion = uCHUNK_VERSION;
    }
    Kelto_ServerEntity_PhysicsObject::ReadFromChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);

    // Old blocks stored the first two flags as words: any non-zero word is set.
    u32 uIgnoreForMoves = m_bIgnoreForMoves ? 1 : 0;
    u32 uIgnoreForCover = m_bIgnoreForCover ? 1 : 0;
    // What follows the base data depends on the version. Version 0 adds nothing and leaves the
    // flags as they are. Version 1 has the moves word and forces destroy-when-dead on. Version 3
    // reads the moves word, destroy-when-dead, then near-miss; version 4 puts the cover word after
    // the moves word. From 5 on those two are bools, and 6 appends the prone flag. Any other order
    // would misread the rest of the stream.
    if (uVersion >= 5)
    {
        xStream >> m_bIgnoreForMoves >> m_bIgnoreForCover >> m_bDestroyWhenDead >> m_bUseForNearMiss;
        if (uVersion >= 6)
            xStream >> m_bIgnoreForProne;
    }
    else if (uVersion >= 1)
    {
        xStream >> uIgnoreForMoves;
        m_bIgnoreForMoves = uIgnoreForMoves != 0;
        if (uVersion == 1)
            m_bDestroyWhenDead = true;
        if (uVersion >= 4)
        {
            xStream >> uIgnoreForCover;
            m_bIgnoreForCover = uIgnoreForCover != 0;
        }
        if (uVersion >= 2)
            xStream >> m_bDestroyWhenDead;
        if (uVersion >= 3)
            xStream >> m_bUseForNearMiss;
    }

    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // The entity's flag wins over the body's type. Without a body bBodyStatic is false, so a
    // static entity lacking one also goes through the repair, while a non-static one doesn't.
    const bool bBodyStatic = pxBody && pxBody->GetType() == KELTO_PHYSICS_OBJECT_STATIC;
    const bool bFlagStatic = (GetFlags() & FLAG_STATIC) != 0;
    if (bBodyStatic != bFlagStatic)
    {
        KELTO_LIMITED_ASSERTF(S().xReports,
                              "Physics object with GUID %u static state corrupt. Repairing, but needs fixing in tools",
                              GetGuid());
        SetPhysicsType(bFlagStatic ? KELTO_PHYSICS_OBJECT_STATIC : KELTO_PHYSICS_OBJECT_DYNAMIC, true);
    }
}

void Talmor_ServerEntity_PhysicsObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = uCHUNK_VERSION;
    xStream << uVersion;
    Kelto_ServerEntity_PhysicsObject::WriteToChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // This order must stay that of the version 5 and 6 branch in ReadFromChunkStream. A new field
    // needs a higher uCHUNK_VERSION and its own version test there, or older blocks will be
    // misread.
    xStream << m_bIgnoreForMoves << m_bIgnoreForCover << m_bDestroyWhenDead << m_bUseForNearMiss << m_bIgnoreForProne;
}

void Talmor_ServerEntity_PhysicsObject::SendClientUpdate()
{
    // A static object only needs its state once, unless it died or others watch it over the network.
    if ((GetFlags() & FLAG_STATIC) && GetHealth() != 0.0f && !Kelto_Network::IsExternalNetworkActive() &&
        WasClientUpdateSent())
        return;
    Talmor_Msg_PhysicsObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.SetFromObject(*this);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(xRecord), GetClassification(), &xRecord);
    if (!pxMessage)
        return;
    // Marked as sent only once a message exists, so a static object whose allocation failed tries
    // again on the next call.
    SetClientUpdateSent(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Talmor_ServerEntity_PhysicsObject::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // Without a body a 0 is still written, because the client reads this byte in every case.
    const u8 ucProxy = pxBody ? static_cast<u8>(pxBody->GetCollisionProxy()) : 0;
    xStream << ucProxy << m_bIgnoreForMoves << m_bIgnoreForCover << m_bIgnoreForProne;
}
