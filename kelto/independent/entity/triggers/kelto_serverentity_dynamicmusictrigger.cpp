/*
 * Turns a trigger into a single music message carrying a hash. The mode picks the form: a track
 * message for all client machines, or an automation message for the server. Hash and mode come
 * from the level chunk, and OnTrigger reads them when the trigger fires. Every instance is in a
 * shared list from construction to destruction.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 TRACK_MESSAGE_SIZE = 8;
const u32 AUTOMATION_MESSAGE_SIZE = 4;
// The flag byte after the hash that the dynamic music system reads.
const u8 TRACK_FLAG = 1;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_DynamicMusicTrigger>& Kelto_ServerEntity_DynamicMusicTrigger::GetList()
{
    // Built on the first call, so the list exists before the first trigger adds itself, whatever
    // the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_DynamicMusicTrigger> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_DynamicMusicTrigger::Kelto_ServerEntity_DynamicMusicTrigger(bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_DynamicMusicTrigger, bInitiallyActive), m_uMusicHash(0),
      m_iMode(MODE_PLAY_TRACK)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_DynamicMusicTrigger::Kelto_ServerEntity_DynamicMusicTrigger(u32 uGuid)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_DynamicMusicTrigger, uGuid), m_uMusicHash(0),
      m_iMode(MODE_PLAY_TRACK)
{
    GetList().AddToList(this, true);
}

// Has to undo the constructors' AddToList, or the list would keep a pointer to a dead trigger.
Kelto_ServerEntity_DynamicMusicTrigger::~Kelto_ServerEntity_DynamicMusicTrigger() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_DynamicMusicTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_DynamicMusicTrigger(uGuid);
}

bool Kelto_ServerEntity_DynamicMusicTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_DynamicMusicTrigger ||
           Kelto_ServerEntity_Trigger::IsClassification(usClassification);
}

void Kelto_ServerEntity_DynamicMusicTrigger::OnTrigger()
{
    // No level events of its own: the music message is all it does.
    Kelto_Message* pxMessage = nullptr;
    switch (m_iMode)
    {
    case MODE_PLAY_TRACK:
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER, TRACK_MESSAGE_SIZE, 0);
        if (!pxMessage)
            return;
        // The message is allocated without a body. The hash fills bytes 0 to 3 and the flag byte
        // 4, so clearing first leaves bytes 5 to 7 at zero.
        std::memset(pxMessage->GetData(), 0, TRACK_MESSAGE_SIZE);
        pxMessage->WriteU32(0, m_uMusicHash);
        static_cast<u8*>(pxMessage->GetData())[4] = TRACK_FLAG;
        pxMessage->SetToGuid(KELTO_GUID_ALL_CLIENTMACHINES);
        break;
    case MODE_RUN_AUTOMATION:
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, AUTOMATION_MESSAGE_SIZE, 0);
        if (!pxMessage)
            return;
        pxMessage->WriteU32(0, m_uMusicHash);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        break;
    // The mode is loaded without a range check; an unknown value ends here and sends nothing.
    default: return;
    }
    pxMessage->SetFromGuid(GetGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ServerEntity_DynamicMusicTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= DYNAMIC_MUSIC_CURRENT_TRIGGER_ENTITY_VERSION,
                 "Unknown dynamic music trigger chunk version, you need new code");
    xStream >> m_uMusicHash;
    // Chunks before version 3 hold no mode and mean a track. Setting it first also keeps an
    // earlier mode from surviving a reload.
    m_iMode = MODE_PLAY_TRACK;
    if (iVersion >= 3)
        xStream >> m_iMode;
}

void Kelto_ServerEntity_DynamicMusicTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    // Version, hash, mode: the reader depends on this order.
    xStream << DYNAMIC_MUSIC_CURRENT_TRIGGER_ENTITY_VERSION << m_uMusicHash << m_iMode;
}
