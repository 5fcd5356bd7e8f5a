/*
 * Turns three kinds of level chunk into registered behaviour trees, blackboard templates and anim
 * templates. A reader copies the header out of the raw words, opens a body stream behind it and
 * runs Process, which checks the version before it touches the body. The result counts only if the
 * stream did not run past its end. What was registered before a failure is not taken back here.
 */
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"

#include <cstring>
#include <new>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_fidgetanimtemplate.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
// Set when the body is in the import format of the system concerned instead of a bare count and
// records.
const u32 uFLAG_IMPORT = 1u << 0;

bool ReadBehaviourTreesChunk(u32* puHeader, s32 iFileHandle)
{
    Vesk_Chunk_BehaviourTrees xChunk;
    std::memcpy(&xChunk.m_xHeader, puHeader, sizeof(xChunk.m_xHeader));
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, sizeof(xChunk.m_xHeader));
    const bool bResult = xChunk.Process(xBody);
    // Process can return true although its last reads went past the data, so the overrun is
    // checked as well.
    return bResult && !xBody.HasOverrun();
}
// Constructing this object ties the chunk's tag to its reader; nothing else in the code here calls
// the reader.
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

bool ReadAnimTemplatesChunk(u32* puHeader, s32 iFileHandle)
{
    Vesk_Chunk_AnimTemplates xChunk;
    std::memcpy(&xChunk.m_xHeader, puHeader, sizeof(xChunk.m_xHeader));
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, sizeof(xChunk.m_xHeader));
    const bool bResult = xChunk.Process(xBody);
    return bResult && !xBody.HasOverrun();
}
const Kelto_Chunk_ReaderRegistrar g_xAnimTemplatesRegistrar(KELTO_CHUNK_ID('V', 'K', 'A', 'T'), &ReadAnimTemplatesChunk);
}

bool Vesk_Chunk_BehaviourTrees::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (%d)",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    // The import path goes through the importer object, so a game's own importer sees the data;
    // the plain path does not need one.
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
        // Without a blackboard system there is nowhere to import to, and the chunk fails.
        return pxSystem && pxSystem->ImportFromChunkStream(rxStream);
    }
    if (rxStream.GetBytesLeft() < sizeof(s32))
        return false;
    s32 iCount = 0;
    rxStream >> iCount;
    // A negative count runs no pass and is accepted as empty.
    for (s32 i = 0; i < iCount; ++i)
        if (!Kelto_Blackboard_System::AddBBTemplateFromStream(rxStream))
            return false;
    return true;
}

bool Vesk_Chunk_AnimTemplates::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > 3)
    {
        KELTO_ASSERTF(false, "Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (%d)", (int)uVersion);
        return false;
    }
    // Every template holds at least its kind and its block's version.
    if (rxStream.GetBytesLeft() < sizeof(u32))
        return false;
    u32 uCount = 0;
    rxStream >> uCount;
    // Versions 0 and 1 stored a signed count. 0xFFFFFFFF is -1 there and means no templates, while
    // in versions 2 and 3 it is a huge count that the size check below refuses.
    if (uVersion < 2 && (s32)uCount < 0)
        uCount = 0;
    // The product is taken in 64 bits: 0x20000000 templates of 8 bytes would wrap to 0 in 32 bits
    // and pass.
    if ((u64)uCount * 2 * sizeof(u32) > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Vesk_Chunk_AnimTemplates::Process - a count of %u templates cannot fit the %u bytes left",
                      uCount, rxStream.GetBytesLeft());
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uKind = 0;
        rxStream >> uKind;
        Vesk_Gamescene_AnimTemplate* pxTemplate = nullptr;
        u32 uOldType = Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE;
        // From version 2 on, kind 0 is the plain template and any other kind the fidget one.
        // Before that, 3 is the fidget template and every other number makes a plain one, with the
        // number handed on as its old type.
        if (uVersion >= 2)
        {
            if (uKind == 0)
                pxTemplate = new (std::nothrow) Vesk_Gamescene_AnimTemplate;
            else
                pxTemplate = new (std::nothrow) Vesk_Gamescene_FidgetAnimTemplate;
        }
        else if (uKind == 3)
        {
            pxTemplate = new (std::nothrow) Vesk_Gamescene_FidgetAnimTemplate;
        }
        else
        {
            pxTemplate = new (std::nothrow) Vesk_Gamescene_AnimTemplate;
            uOldType = uKind;
        }
        if (!pxTemplate)
            return false;
        // A block that stops early leaves the stream inside it: the template keeps what it
        // read, and the templates after it cannot be found.
        const bool bWhole = pxTemplate->ReadFromChunkStream(rxStream, uOldType);
        // A template that stopped early is still registered. If registration is refused, it still
        // belongs to this loop and is deleted.
        if (!Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxTemplate))
            delete pxTemplate;
        if (!bWhole)
            return false;
    }
    if (uVersion == 1 || uVersion == 2)
    {
        // Reading the closing value lets the caller's overrun check catch a body that ends without
        // it.
        s32 iDropped = 0;
        rxStream >> iDropped;
    }
    return true;
}
