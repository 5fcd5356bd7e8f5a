/*
 * Sends the request to play a movie and keeps the trigger's settings in the level chunk. OnTrigger
 * does the sending, and Update also calls it once for a movie set to play at level start.
 * Per-frame updates start switched off, so SetPlayAtLevelStart and ReadFromChunkStream switch them
 * on when an automatic play is wanted. The played flag prevents a second automatic play, and it is
 * saved so that this also holds after a load.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_fmvtrigger.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Bit of the oldest chunks' flags word.
const u32 OLD_FLAG_PLAY_AT_LEVEL_START = 1u << 8;
} // namespace

Kelto_ServerEntity_FMVTrigger::Kelto_ServerEntity_FMVTrigger(bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_FMVTrigger, bInitiallyActive)
{
    SetDefaults();
}

Kelto_ServerEntity_FMVTrigger::Kelto_ServerEntity_FMVTrigger(u32 uGuid)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_FMVTrigger, uGuid)
{
    SetDefaults();
}

// Both constructors call this before any chunk is read. Older chunk versions do not hold all of
// these members, which then keep the values set here.
void Kelto_ServerEntity_FMVTrigger::SetDefaults()
{
    m_iDisplayMode = DISPLAY_LETTERBOX;
    m_ucSecondsBeforeSkip = 2;
    m_bPlayAtLevelStart = false;
    m_bPlayedAtLevelStart = false;
    m_bLoop = false;
    // Only an automatic play needs the per-frame update.
    SetUpdatesDisabled(true);
}

Kelto_Entity_Server* Kelto_ServerEntity_FMVTrigger::Create(u32 uGuid) { return KELTO_NEW Kelto_ServerEntity_FMVTrigger(uGuid); }

void Kelto_ServerEntity_FMVTrigger::SetPlayAtLevelStart(bool bPlay)
{
    m_bPlayAtLevelStart = bPlay;
    if (bPlay)
        SetUpdatesDisabled(false);
}

void Kelto_ServerEntity_FMVTrigger::Update()
{
    if (IsDestroyed())
        return;
    // While the trigger is inactive the automatic play stays pending and updates stay on, so the
    // movie starts on the first update that finds it active.
    if (IsActive() && m_bPlayAtLevelStart && !m_bPlayedAtLevelStart)
    {
        OnTrigger();
        m_bPlayedAtLevelStart = true;
        SetUpdatesDisabled(true);
    }
    Kelto_ServerEntity_Trigger::Update();
}

void Kelto_ServerEntity_FMVTrigger::OnTrigger()
{
    // An empty name or a failed allocation sends no message, but the base class still handles the
    // trigger below.
    if (!m_xFMVName.IsEmpty())
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_PLAY_FULLSCREEN_FMV, Kelto_Message_Play_Fullscreen_FMV::uSIZE, 0);
        if (pxMessage)
        {
            KELTO_ASSERT(static_cast<u_int>(m_xFMVName.GetLength()) <
                             (Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME - 1),
                         "FMV filename is too long for FMV trigger entity, shorten the name or increase "
                         "Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME");
            u8* pucData = static_cast<u8*>(pxMessage->GetData());
            // With a name field of 64 bytes the data is 67 bytes: name in 0 to 63, display mode at
            // 64, skip seconds at 65, loop flag at 66. Clearing it first supplies the zeros after
            // the name.
            std::memset(pucData, 0, Kelto_Message_Play_Fullscreen_FMV::uSIZE);
            // Cut to fit, always zero-terminated.
            u32 uLength = m_xFMVName.GetLength();
            // A name of 70 characters is cut to 63, so byte 63 keeps its zero.
            if (uLength > Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME - 1)
                uLength = Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME - 1;
            std::memcpy(pucData, m_xFMVName.GetString(), uLength);
            pucData[Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME] = static_cast<u8>(m_iDisplayMode & 0xFF);
            pucData[Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME + 1] = m_ucSecondsBeforeSkip;
            pucData[Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME + 2] = m_bLoop ? 1 : 0;
            pxMessage->SetToGuid(KELTO_GUID_ALL_CLIENTMACHINES);
            pxMessage->SetFromGuid(GetGuid());
            Kelto_Network::SendMessage(pxMessage, true, true);
        }
    }
    Kelto_ServerEntity_Trigger::OnTrigger();
}

void Kelto_ServerEntity_FMVTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= iCHUNK_VERSION, "Unknown chunk version (need new code?)");
    switch (iVersion)
    {
    // The oldest layout has just a flags word and the name; the display mode, skip time and loop
    // flag keep their defaults.
    case 0:
    {
        u32 uOldFlags = 0;
        xStream >> uOldFlags >> m_xFMVName;
        m_bPlayAtLevelStart = (uOldFlags & OLD_FLAG_PLAY_AT_LEVEL_START) != 0;
        break;
    }
    case 1:
        xStream >> m_xFMVName >> m_iDisplayMode >> m_ucSecondsBeforeSkip >> m_bPlayAtLevelStart >> m_bLoop;
        break;
    case 2:
        // The played flag sits before the loop flag, not at the end, so version 1 cannot be read
        // with this sequence.
        xStream >> m_xFMVName >> m_iDisplayMode >> m_ucSecondsBeforeSkip >> m_bPlayAtLevelStart >>
            m_bPlayedAtLevelStart >> m_bLoop;
        break;
    default: break;
    }
    if (m_bPlayAtLevelStart)
        SetUpdatesDisabled(false);
}

void Kelto_ServerEntity_FMVTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    // The order must match case 2 of the reader.
    xStream << iCHUNK_VERSION << m_xFMVName << m_iDisplayMode << m_ucSecondsBeforeSkip << m_bPlayAtLevelStart
            << m_bPlayedAtLevelStart << m_bLoop;
}
