/*
 * Holds what decorators share: passing the start outcome on to the first child, this layer's chunk
 * version, the debug label, and a start and update pair that copy the child's finished and failed
 * flags. The mirrored pair is meant to run after the base Activate or Update, as the blackboard
 * decorator does.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_DECORATOR || Vesk_Behaviour_BT_Base::IsBaseOrDerivativeOf(uType);
}

int Vesk_Behaviour_BTD_Base::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BT_Base::GetStartOutcome();
    // The child is asked just when this node itself would pass; a childless node keeps its own
    // answer.
    if (iOutcome == VESK_EVAL_PASS && GetFirstChild())
        return GetFirstChild()->GetStartOutcome();
    return iOutcome;
}

bool Vesk_Behaviour_BTD_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Versions must match exactly; on a mismatch nothing after the version is read.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTD_Base::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    return Vesk_Behaviour_BT_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTD_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BT_Base::WriteToChunkStream(xStream);
}

bool Vesk_Behaviour_BTD_Base::GetDebugText(Kelto_String& rsText)
{
    rsText = "D: ";
    rsText += GetName();
    return true;
}

bool Vesk_Behaviour_BTD_Base::MirroredStart()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    // A child that finishes within its Activate ends the decorator in the same call.
    SetFinished(pxChild->IsFinished());
    SetFailed(pxChild->HasFailed());
    return true;
}

void Vesk_Behaviour_BTD_Base::MirroredUpdate()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return;
    }
    SetFinished(pxChild->IsFinished());
    SetFailed(pxChild->HasFailed());
}
