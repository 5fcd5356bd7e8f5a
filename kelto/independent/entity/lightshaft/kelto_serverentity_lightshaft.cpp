/*
 * Loads and saves a shaft's description on the server and sends it to clients, where it becomes
 * the client half. A chunk holds a version, the base entity's data and then the description; a
 * create message holds the description alone. The entity's GUID travels as the sender, and the
 * client builds its half under that GUID. The later client update is an empty message.
 */
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_ServerEntity_LightShaft>& Kelto_ServerEntity_LightShaft::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_LightShaft> s_xList(5);
    return s_xList;
}

Kelto_ServerEntity_LightShaft::Kelto_ServerEntity_LightShaft(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid)
{
    AddToPeriodicClientUpdateList(false);
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_LightShaft::~Kelto_ServerEntity_LightShaft() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_LightShaft::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_LightShaft(KeltoEntityClass_LightShaft, uGuid);
}

bool Kelto_ServerEntity_LightShaft::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    // The name is hashed once, on the first call. Properties other than the position are left to
    // the base class.
    static const u32 s_uPOSITION = Kelto_GetHashID("Position");
    if (uPropertyID == s_uPOSITION)
    {
        rxOut = Kelto_Any_Type(m_xDescription.m_xPosition);
        return true;
    }
    return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_LightShaft::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > LIGHTSHAFT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(uVersion <= LIGHTSHAFT_CHUNK_VERSION, "Unhandled Kelto_ServerEntity_LightShaft chunk version");
        // A chunk newer than this code is reported and then read with the newest layout known
        // here.
        uVersion = LIGHTSHAFT_CHUNK_VERSION;
    }
    // Older chunks have no base entity data; reading it from them would consume bytes of the
    // description.
    if (uVersion >= uFIRST_VERSION_WITH_SERVER_PART)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // The chunk's version also selects the description's layout, so the two share one numbering.
    m_xDescription.ReadFromChunkStream(xStream, uVersion);
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_LightShaft::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The description is written in its version 4 layout, so the number stored here must be at
    // least 4 for the reader to take every field.
    xStream << LIGHTSHAFT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_xDescription.WriteToChunkStream(xStream);
}

void Kelto_ServerEntity_LightShaft::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    // The scratch stream is reused, so it is rewound first. The position after writing is then the
    // payload size: if an earlier use left 500 bytes and this one writes 300, only 300 are sent.
    rxStream.SetPosition(0);
    m_xDescription.WriteToChunkStream(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    // CreateFromCreateMessage takes the new client entity's GUID from this field.
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

void Kelto_ServerEntity_LightShaft::SendClientUpdate()
{
    // A size of 0 is enough, since the client half accepts this message without looking at any
    // data. If no message can be allocated, the update is dropped.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 0, GetClassification());
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
