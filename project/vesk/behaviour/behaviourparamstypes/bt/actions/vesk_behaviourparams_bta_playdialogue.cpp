/*
 * Loads and saves the Play Dialogue parameters: version, base block, dialogue metavalue and a
 * 32-bit flag word. Version 0 is the only one accepted.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playdialogue.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

Vesk_BehaviourParams_BTA_PlayDialogue::Vesk_BehaviourParams_BTA_PlayDialogue(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
{
    m_bWaitForFinish = 0;
}

Vesk_BehaviourParams_BTA_PlayDialogue::~Vesk_BehaviourParams_BTA_PlayDialogue() {}

bool Vesk_BehaviourParams_BTA_PlayDialogue::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_DIALOGUE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_PlayDialogue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        // This report has always named no class.
        KELTO_ASSERTF(false, "ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xDialogue.ReadFromChunkStream(xStream))
        return false;
    // A bit-field cannot bind to a reference, so the word is read into a local first. Only bit 0
    // is kept: 6 gives 0 and 7 gives 1.
    u32 uFlags = 0;
    xStream >> uFlags;
    m_bWaitForFinish = uFlags & 1u;
    return true;
}

void Vesk_BehaviourParams_BTA_PlayDialogue::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xDialogue.WriteToChunkStream(xStream);
    // Widened to a full u32 to match the reader; the other 31 bits are written as 0, even if the
    // loaded word had some set.
    xStream << static_cast<u32>(m_bWaitForFinish);
}
