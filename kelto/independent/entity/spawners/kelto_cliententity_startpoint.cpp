/*
 * Loads a start point's position, orientation and blueprint hashes on the client from a record
 * laid out for the server entity. The server's base part is skipped except for the two hashes. An
 * active flag found in an old record is only remembered while reading and is applied in
 * PostLoadInitialise. On a machine that is also the server, the result is compared with the server
 * entity of the same GUID.
 */
#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Taken from the server class, so both halves accept the same range of versions.
const s32 iCURRENT_VERSION = Kelto_ServerEntity_StartPoint::CURRENT_CHUNK_VERSION;
const s32 iLAST_VERSION_WITH_ACTIVE_FLAG = 1;
} // namespace

Kelto_ClientEntity_StartPoint::Kelto_ClientEntity_StartPoint(u32 uGuid, u16 usClassification)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, true),
      m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_bActivateAfterLoad(false)
{
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_StartPoint::~Kelto_ClientEntity_StartPoint()
{
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_StartPoint::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ClientEntity_StartPoint* pxEntity = KELTO_NEW Kelto_ClientEntity_StartPoint(uGuid, KeltoEntityClass_StartPoint);
    pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

Kelto_HashedList<Kelto_ClientEntity_StartPoint>& Kelto_ClientEntity_StartPoint::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_StartPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ClientEntity_StartPoint* Kelto_ClientEntity_StartPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ClientEntity_StartPoint::PostLoadInitialise()
{
    // The state is set before the base class initialises, so that step already sees an active
    // entity. Clearing the flag makes this happen once per load.
    if (m_bActivateAfterLoad)
    {
        SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        m_bActivateAfterLoad = false;
    }
    Kelto_Entity_Client::PostLoadInitialise();
}

void Kelto_ClientEntity_StartPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // Version 0 records have no base part and go straight on to the position, so skipping one
    // there would eat the position's bytes.
    if (iVersion > 0)
    {
        // The server's part is the server entity's; only which blueprint it names matters here.
        Kelto_EntityEventTable xTable;
        Kelto_Entity_Server::SkipChunkData(xStream, &xTable);
        SetBlueprintHash(xTable.m_uBlueprintHashID);
        SetBlueprintTypeHash(xTable.m_uBlueprintTypeHashID);
        // The hashes have been copied out by now, so the table's contents can be released.
        xTable.Free();
    }
    if (iVersion < 0 || iVersion > iCURRENT_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk buffer version for start point.\n");
        // The position and orientation keep their earlier values, which on a new entity are the
        // origin and the identity matrix.
        return;
    }
    xStream >> m_xPosition >> m_xOrientation;
    // Versions 0 and 1 end with a u32 active flag, where any nonzero value counts as active. It
    // has to be read whenever it is present, or the stream would stop four bytes short.
    if (iVersion <= iLAST_VERSION_WITH_ACTIVE_FLAG)
    {
        u32 uActive = 0;
        xStream >> uActive;
        if (uActive)
            m_bActivateAfterLoad = true;
    }
    if (!Kelto_Network::IsServer())
        return;
    // Both halves come from one chunk: on the server they must agree.
    const Kelto_ServerEntity_StartPoint* pxServerEntity = Kelto_ServerEntity_StartPoint::FindByGUID(GetGuid());
    // The server entity must already exist and have read its data by now. Exact comparison is
    // enough, since both halves read the same stored values without any arithmetic.
    KELTO_ASSERT(pxServerEntity, "failed to find corresponding server entity start point");
    if (pxServerEntity)
        KELTO_ASSERT(pxServerEntity->GetPosition() == m_xPosition && pxServerEntity->GetOrientation() == m_xOrientation,
                     "client and server start point entities don't match");
}
