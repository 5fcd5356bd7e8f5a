/*
 * Loads, saves and sends the objective marker's icon, each time behind the engine's own part of
 * the data. The level record puts a game version in front of the icon, while the create data for
 * clients has the bare value. Markers list themselves for lookup by GUID from construction to
 * destruction.
 */
#include "project/talmor/game/independent/entity/objective/talmor_serverentity_objectivemarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Talmor_ServerEntity_ObjectiveMarker>& Talmor_ServerEntity_ObjectiveMarker::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_ObjectiveMarker> s_xList(2);
    return s_xList;
}

Talmor_ServerEntity_ObjectiveMarker* Talmor_ServerEntity_ObjectiveMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Talmor_ServerEntity_ObjectiveMarker::Talmor_ServerEntity_ObjectiveMarker(u32 uGuid)
    : Kelto_ServerEntity_ObjectiveMarker(KeltoEntityClass_ObjectiveMarker, uGuid), m_iMarkerType(0)
{
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_ObjectiveMarker::~Talmor_ServerEntity_ObjectiveMarker() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Talmor_ServerEntity_ObjectiveMarker::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_ObjectiveMarker(uGuid);
}

void Talmor_ServerEntity_ObjectiveMarker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_ObjectiveMarker::ReadFromChunkStream(xStream);
    // A record written for the engine's marker ends there: it shows the standard icon.
    m_iMarkerType = 0;
    // Fewer than 4 bytes cannot hold the game version, so there is no game part to read.
    if (xStream.GetBytesLeft() < 4)
        return;
    u32 uVersion = 0;
    xStream >> uVersion;
    // Another version may lay out its fields differently, so nothing after it is read and the icon
    // stays 0.
    if (uVersion != GAME_CHUNK_VERSION)
        return;
    xStream >> m_iMarkerType;
    // A stored -3 becomes 0, but a high value such as 15 is kept.
    if (m_iMarkerType < 0)
        m_iMarkerType = 0;
}

void Talmor_ServerEntity_ObjectiveMarker::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_ObjectiveMarker::WriteToChunkStream(xStream);
    xStream << GAME_CHUNK_VERSION << m_iMarkerType;
}

void Talmor_ServerEntity_ObjectiveMarker::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    // No version goes with the icon here: a change of this layout must be made in the client
    // marker's ReadClientCreateData too.
    Kelto_ServerEntity_ObjectiveMarker::WriteClientCreateData(xStream);
    xStream << m_iMarkerType;
}
