/*
 * Keeps a marker's position, loads and saves it with the level, and sends it to one client at a
 * time as a create message. The chunk functions and the create message use separate formats: the
 * chunk has a version and the base entity's data before the position, the message has the position
 * alone. A shared list holds the markers from construction to destruction.
 */
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Talmor_ServerEntity_AmmoMarker>& Talmor_ServerEntity_AmmoMarker::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_AmmoMarker> s_xList(4);
    return s_xList;
}

Talmor_ServerEntity_AmmoMarker* Talmor_ServerEntity_AmmoMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Talmor_ServerEntity_AmmoMarker::Talmor_ServerEntity_AmmoMarker(u32 uGuid)
    : Kelto_Entity_Server(TALMOR_ENTITYCLASS_AMMOMARKER, uGuid), m_xPosition(0.0f, 0.0f, 0.0f)
{
    SetUpdatesDisabled(true);
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_AmmoMarker::~Talmor_ServerEntity_AmmoMarker() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Talmor_ServerEntity_AmmoMarker::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_AmmoMarker(uGuid);
}

void Talmor_ServerEntity_AmmoMarker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // A refused version leaves the marker as constructed, at the origin, with the base data unread
    // too.
    if (!xReader.ReadVersion(CURRENT_CHUNK_VERSION, 0xFFFFFFFFu))
        return;
    // Same order as WriteToChunkStream: version, base entity, position. Changing one side alone
    // would misread saved levels.
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xStream >> m_xPosition;
}

void Talmor_ServerEntity_AmmoMarker::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xPosition;
}

void Talmor_ServerEntity_AmmoMarker::WriteClientCreateData(Kelto_Chunk_Stream& xStream) { xStream << m_xPosition; }

void Talmor_ServerEntity_AmmoMarker::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    // The write position after the next call is taken as the payload length.
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    WriteClientCreateData(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    // Without a message nothing is sent, and the caller is not told.
    if (!pxMessage)
        return;
    // The message goes to a general client address, as the client half does not exist yet; the
    // marker's own GUID travels as the sender. The machine is chosen by uToGuid in the send call.
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}
