/*
 * Keeps each teleport destination in one shared hashed list from construction to destruction, so
 * that FindByGUID can turn a GUID into a live entity. Create makes a heap instance, and reading
 * its chunk then fills in position and orientation and switches its updates off.
 */
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ServerEntity_TeleportDestination::Kelto_ServerEntity_TeleportDestination(u32 uGuid, u16 usClassification)
    : Kelto_Entity_Server(usClassification, uGuid), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(Kelto_Maths::IdentityQuat)
{
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_TeleportDestination::~Kelto_ServerEntity_TeleportDestination()
{
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_TeleportDestination::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_TeleportDestination(uGuid, KeltoEntityClass_TeleportDestination);
}

// The list is built on first use, so the constructor can register an entity however early it runs.
Kelto_HashedList<Kelto_ServerEntity_TeleportDestination>& Kelto_ServerEntity_TeleportDestination::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_TeleportDestination> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_TeleportDestination* Kelto_ServerEntity_TeleportDestination::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerEntity_TeleportDestination::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Version 0 holds no base-class data: position and orientation follow the version word at
    // once. From version 1 on, the base entity's data comes between.
    if (uVersion > 0)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // Newer writers only ever appended: read what this version knows.
    KELTO_ASSERT(uVersion <= CURRENT_CHUNK_VERSION, "Unexpected chunk version found for teleport destination.");
    xStream >> m_xPosition >> m_xOrientation;
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_TeleportDestination::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadFromChunkStream; a version above 0 tells the reader to expect base
    // data next.
    xStream << static_cast<unsigned int>(CURRENT_CHUNK_VERSION);
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xPosition << m_xOrientation;
}
