#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"

#include <cstring>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
const u32 uFLAG_IMPORT = 1u << 0;

bool ReadBehaviourTreesChunk(u32* puHeader, s32 iFileHandle)
{
    Vesk_Chunk_BehaviourTrees xChunk;
    std::memcpy(&xChunk.m_xHeader, puHeader, sizeof(xChunk.m_xHeader));
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, sizeof(xChunk.m_xHeader));
    const bool bResult = xChunk.Process(xBody);
    return bResult && !xBody.HasOverrun();
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), &ReadBehaviourTreesChunk);

bool ReadBlackboardsChunk(u32* puHeader, s32 iFileHandle)
{
    Vesk_Chunk_Blackboards xChunk;
    std::memcpy(&xChunk.m_xHeader, puHeader, sizeof(xChunk.m_xHeader));
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, sizeof(xChunk.m_xHeader));
    const bool bResult = xChunk.Process(xBody);
    return bResult && !xBody.HasOverrun();
}
const Kelto_Chunk_ReaderRegistrar g_xBlackboardsRegistrar(KELTO_CHUNK_ID('V', 'K', 'B', 'B'), &ReadBlackboardsChunk);
}

bool Vesk_Chunk_BehaviourTrees::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (%d)",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    if (m_xHeader.m_uFlags & uFLAG_IMPORT)
        return Vesk_BehaviourTree_System::Import(rxStream);
    return Vesk_BehaviourTree_System::ReadTrees(rxStream, "Vesk_Chunk_BehaviourTrees::Process");
}

bool Vesk_Chunk_Blackboards::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Process - unhandled chunk version (%d)", (int)m_xHeader.m_uVersion);
        return false;
    }
    if (m_xHeader.m_uFlags & uFLAG_IMPORT)
    {
        Kelto_Blackboard_System* pxSystem = Kelto_Blackboard_System::GetInstance();
        return pxSystem && pxSystem->ImportFromChunkStream(rxStream);
    }
    if (rxStream.GetBytesLeft() < sizeof(s32))
        return false;
    s32 iCount = 0;
    rxStream >> iCount;
    for (s32 i = 0; i < iCount; ++i)
        if (!Kelto_Blackboard_System::AddBBTemplateFromStream(rxStream))
            return false;
    return true;
}

bool Vesk_Chunk_AnimTemplates::Process(Kelto_Chunk_Stream&) const
{
    if (m_xHeader.m_uVersion > 3)
    {
        KELTO_ASSERTF(false, "Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (%d)",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    // Waiting for the game-scene AI: Vesk_AnimTemplate_System::AddTemplate of each Vesk_Gamescene_AnimTemplate or
    // Vesk_Gamescene_FidgetAnimTemplate read by its kind (versions 0-1: s32 count, kind 3 fidget, others an anim
    // template with the kind as old entry type; versions 2-3: u32 count, kind 0 anim template, others fidget, old
    // entry type -1); a template the system refuses is deleted; versions 1 and 2 then drop one s32.
    return false;
}
