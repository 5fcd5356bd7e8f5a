/*
 * Defines both halves of a placed viewpoint, which take their state from chunk data and then sit
 * in a per-class registry keyed by GUID. The constructors list the object and the destructors take
 * it off again. The server half writes a version word, the base entity's data, position,
 * orientation and the tracking flag, and both readers must consume those fields in that same
 * order. The client half shares the server's version check, but from the base data it keeps just
 * the blueprint hashes.
 */
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// A version 0 chunk ends after the orientation; from version 1 on a u32 flag follows. Reading the
// flag from an older chunk would eat the bytes of whatever comes next in the stream.
const s32 iFIRST_VERSION_WITH_TRACK_TARGET = 1;

// A viewpoint refused as a duplicate GUID was never listed.
template <class T> void RemoveIfListed(Kelto_HashedList<T>& rxList, T* pxEntity)
{
    // The lookup goes by GUID and may return another entity with the same one. Comparing pointers
    // keeps a refused duplicate from unlisting the entity that was accepted.
    if (rxList.FindEntity(pxEntity->GetGuid(), false) == pxEntity)
        rxList.RemoveFromList(pxEntity);
}
} // namespace

// ---------------------------------------------------------------------------
// Server

Talmor_ServerEntity_ViewPoint::Talmor_ServerEntity_ViewPoint(u32 uGuid)
    : Kelto_Entity_Server(TALMOR_ENTITYCLASS_VIEWPOINT, uGuid), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_bTrackTarget(false)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_ViewPoint::~Talmor_ServerEntity_ViewPoint() { RemoveIfListed(GetList(), this); }

Kelto_Entity_Server* Talmor_ServerEntity_ViewPoint::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_ViewPoint(uGuid);
}

Kelto_HashedList<Talmor_ServerEntity_ViewPoint>& Talmor_ServerEntity_ViewPoint::GetList()
{
    // Built on first use, so it is ready even for an entity constructed before this unit's own
    // globals.
    static Kelto_HashedList<Talmor_ServerEntity_ViewPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_ViewPoint* Talmor_ServerEntity_ViewPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

s32 Talmor_ServerEntity_ViewPoint::ReadVersion(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion >= 0 && iVersion <= iCHUNK_VERSION)
        return iVersion;
    KELTO_ASSERT(false, "Unknown chunk buffer version for view point.\n");
    // Reading goes on with the nearest known layout: with a current version of 1, a stored 5 is
    // read as 1 and a stored -2 as 0.
    return iVersion > iCHUNK_VERSION ? iCHUNK_VERSION : 0;
}

void Talmor_ServerEntity_ViewPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = ReadVersion(xStream);
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xStream >> m_xPosition >> m_xOrientation;
    // Reset first, since a version 0 chunk has no flag to overwrite an earlier value.
    m_bTrackTarget = false;
    if (iVersion >= iFIRST_VERSION_WITH_TRACK_TARGET)
    {
        u32 uTrackTarget = 0;
        xStream >> uTrackTarget;
        m_bTrackTarget = uTrackTarget != 0;
    }
}

void Talmor_ServerEntity_ViewPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iCHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    // The flag goes out as a whole u32 because the readers extract a u32; writing the bool itself
    // would shift everything behind it.
    xStream << m_xPosition << m_xOrientation << static_cast<u32>(m_bTrackTarget ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Client

Talmor_ClientEntity_ViewPoint::Talmor_ClientEntity_ViewPoint(u32 uGuid)
    : Kelto_Entity(TALMOR_ENTITYCLASS_VIEWPOINT, uGuid), Kelto_Entity_Client(TALMOR_ENTITYCLASS_VIEWPOINT, uGuid, true),
      m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_bTrackTarget(false)
{
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_ViewPoint::~Talmor_ClientEntity_ViewPoint() { RemoveIfListed(GetList(), this); }

Kelto_Entity_Client* Talmor_ClientEntity_ViewPoint::Create(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Talmor_ClientEntity_ViewPoint* pxViewPoint = KELTO_NEW Talmor_ClientEntity_ViewPoint(uGuid);
    pxViewPoint->ReadFromChunkStream(xStream);
    return pxViewPoint;
}

Kelto_HashedList<Talmor_ClientEntity_ViewPoint>& Talmor_ClientEntity_ViewPoint::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_ViewPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ClientEntity_ViewPoint* Talmor_ClientEntity_ViewPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ClientEntity_ViewPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = Talmor_ServerEntity_ViewPoint::ReadVersion(xStream);
    // The server's part: only the blueprint it names matters here.
    Kelto_EntityEventTable xTable;
    // The server's base data has to be passed over to reach the position; the table picks up the
    // blueprint hashes on the way.
    Kelto_Entity_Server::SkipChunkData(xStream, &xTable);
    SetBlueprintHash(xTable.m_uBlueprintHashID);
    SetBlueprintTypeHash(xTable.m_uBlueprintTypeHashID);
    // Released only after both hashes have been copied out.
    xTable.Free();
    xStream >> m_xPosition >> m_xOrientation;
    m_bTrackTarget = false;
    if (iVersion >= iFIRST_VERSION_WITH_TRACK_TARGET)
    {
        u32 uTrackTarget = 0;
        xStream >> uTrackTarget;
        m_bTrackTarget = uTrackTarget != 0;
    }
}
