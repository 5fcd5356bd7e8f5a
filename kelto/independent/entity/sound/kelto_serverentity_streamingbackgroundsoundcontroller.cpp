/*
 * Turns each change of this entity's active state into one flags message for all client machines.
 * The message carries a mask, the new values and the ID of the background sound, which is the only
 * data the entity adds to its chunk record. There is no other work, so updates are switched off at
 * construction.
 */
#include "kelto/independent/entity/sound/kelto_serverentity_streamingbackgroundsoundcontroller.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_ServerEntity_StreamingBackgroundSoundController::Kelto_ServerEntity_StreamingBackgroundSoundController(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_StreamingBackgroundSoundController, uGuid), m_uBackgroundSoundID(0)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
}

Kelto_Entity_Server* Kelto_ServerEntity_StreamingBackgroundSoundController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_StreamingBackgroundSoundController(uGuid);
}

void Kelto_ServerEntity_StreamingBackgroundSoundController::OnActivated()
{
    // The mask picks the bit and the value gives its new state: (1, 1) enables here, and (1, 0)
    // disables in OnDeactivated.
    SendSoundFlags(uFLAG_ENABLED, uFLAG_ENABLED);
    Kelto_Entity_Server::OnActivated();
}

void Kelto_ServerEntity_StreamingBackgroundSoundController::OnDeactivated()
{
    SendSoundFlags(uFLAG_ENABLED, 0);
    Kelto_Entity_Server::OnDeactivated();
}

void Kelto_ServerEntity_StreamingBackgroundSoundController::SendSoundFlags(u32 uMask, u32 uValues)
{
    // Three u32 fields at offsets 0, 4 and 8 make up the 12 bytes; a further field needs a larger
    // size here. When allocation fails nothing is sent, but the active state still changes.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS, 12, GetClassification());
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, uMask);
    pxMessage->WriteU32(4, uValues);
    pxMessage->WriteU32(8, m_uBackgroundSoundID);
    SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_StreamingBackgroundSoundController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version stands before the base class's part, and the sound ID after it.
    // WriteToChunkStream must keep the same order.
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= CHUNK_VERSION, "Unknown chunk version %d for streaming background sound controller",
                  static_cast<int>(iVersion));
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xStream >> m_uBackgroundSoundID;
}

void Kelto_ServerEntity_StreamingBackgroundSoundController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uBackgroundSoundID;
}
