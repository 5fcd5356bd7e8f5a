/*
 * Gives the tree's actions their shared type test, start outcome, save block and debug text. A
 * derived action calls these from its own overrides, so its saved block nests this class's version
 * and the base's block inside it.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_ACTION || Vesk_Behaviour_BT_Base::IsBaseOrDerivativeOf(uType);
}

int Vesk_Behaviour_BTA_Base::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BT_Base::GetStartOutcome();
    // A pass from the base becomes a run, since an action that may start is expected to act; other
    // outcomes go through unchanged.
    return iOutcome == VESK_EVAL_PASS ? VESK_EVAL_RUN : iOutcome;
}

bool Vesk_Behaviour_BTA_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Just the current version is accepted. An unknown one is reported and the load stops before
    // the base's block is touched.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTA_Base::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    return Vesk_Behaviour_BT_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTA_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BT_Base::WriteToChunkStream(xStream);
}

bool Vesk_Behaviour_BTA_Base::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    return true;
}
