/*
 * Stores where a start point stands and how it is turned, and reads and writes the level record
 * that the client half also parses. The entity is passive: it takes no updates, sends no periodic
 * ones, and is found through its list by GUID. Activation from an old record waits for
 * PostLoadInitialise.
 */
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const s32 iLAST_VERSION_WITH_ACTIVE_FLAG = 1;
} // namespace

Kelto_ServerEntity_StartPoint::Kelto_ServerEntity_StartPoint(u32 uGuid, u16 usClassification)
    : Kelto_Entity_Server(usClassification, uGuid), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_bActivateAfterLoad(false)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_StartPoint::~Kelto_ServerEntity_StartPoint()
{
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_StartPoint::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_StartPoint(uGuid, KeltoEntityClass_StartPoint);
}

Kelto_HashedList<Kelto_ServerEntity_StartPoint>& Kelto_ServerEntity_StartPoint::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_StartPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_StartPoint* Kelto_ServerEntity_StartPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerEntity_StartPoint::PostLoadInitialise()
{
    if (m_bActivateAfterLoad)
    {
        // Done before the base class's step, so that step runs with the final state.
        SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        m_bActivateAfterLoad = false;
    }
    Kelto_Entity_Server::PostLoadInitialise();
}

void Kelto_ServerEntity_StartPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // Version 0 has no base class part, so its position follows the version number directly.
    if (iVersion > 0)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // For a version that is too new, the base class has already read its part by this point; only
    // the position and orientation stay unchanged.
    if (iVersion < 0 || iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk buffer version for start point.\n");
        return;
    }
    xStream >> m_xPosition >> m_xOrientation;
    // For example, a version 1 record has a base part and a trailing flag, a version 0 record has
    // just the flag, and a version 2 record would have just the base part.
    if (iVersion <= iLAST_VERSION_WITH_ACTIVE_FLAG)
    {
        u32 uActive = 0;
        xStream >> uActive;
        if (uActive)
            m_bActivateAfterLoad = true;
    }
}

void Kelto_ServerEntity_StartPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_CHUNK_VERSION;
    // Version, base part, position, orientation: the client half skips through this same order, so
    // a change here must be matched in both readers.
    xStream << iVersion;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xPosition << m_xOrientation;
}
