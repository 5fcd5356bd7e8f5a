/*
 * Keeps the authoritative settings of an effect volume on the server and passes them to clients. A
 * level chunk fills the parameters, and the create message carries the same parameter block, so a
 * change to that layout affects both level data and network traffic. Every instance is in the
 * shared list from construction to destruction.
 */
#include "kelto/independent/entity/triggers/effectvolume/kelto_serverentity_effectvolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

// A function-local static is built on first use, so the list exists before the first volume joins
// it, whatever the order of static initialisation.
Kelto_HashedList<Kelto_ServerEntity_EffectVolume>& Kelto_ServerEntity_EffectVolume::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_EffectVolume> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_EffectVolume::Kelto_ServerEntity_EffectVolume(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid)
{
    // The volume never sends state updates.
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

// Leaving the list here keeps it from holding a pointer to a destroyed volume.
Kelto_ServerEntity_EffectVolume::~Kelto_ServerEntity_EffectVolume() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_EffectVolume::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_EffectVolume(KeltoEntityClass_EffectVolume, uGuid);
}

// An unknown version returns before anything is read into the entity, so it keeps its earlier
// state. Otherwise the base block must be read before the parameters, in the order they are
// written.
void Kelto_ServerEntity_EffectVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CHUNK_VERSION)
    {
        KELTO_ASSERTF(uVersion <= CHUNK_VERSION, "Unknown chunk version %d for Server EffectVolume entity", (int)uVersion);
        return;
    }
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    m_xParameters.ReadFromChunkStream(xStream);
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_EffectVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_xParameters.WriteToChunkStream(xStream);
}

void Kelto_ServerEntity_EffectVolume::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    // Rewinding makes the write start at the front of the reused buffer, so the position
    // afterwards is the payload length of this message alone.
    rxStream.SetPosition(0);
    m_xParameters.WriteToChunkStream(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

// The parameters own the new effect; the caller may fill it in through the returned pointer but
// must not delete it. Nothing is sent from here: the effect reaches a client with the next create
// message.
Kelto_EffectVolume_Effect* Kelto_ServerEntity_EffectVolume::AddEffect(u32 uTypeHash)
{
    Kelto_EffectVolume_Effect* pxEffect = Kelto_EffectVolume_Effect::CreateOfType(uTypeHash);
    if (!pxEffect)
    {
        KELTO_ASSERT(pxEffect, "Unknown type of effect to add in Kelto_ServerEntity_EffectVolume::AddEffect.");
        return nullptr;
    }
    m_xParameters.AddEffect(pxEffect);
    return pxEffect;
}
