/*
 * Runs the first child and reports failure once that child is done, whatever the child's own
 * result was. Activate handles a child that is missing, refuses to start or finishes at once;
 * Update picks up a child that finishes later.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_alwaysfail.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_alwaysfail.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_ALWAYS_FAIL, Vesk_Behaviour_BTD_AlwaysFail, Vesk_BehaviourParams_BTD_AlwaysFail)

bool Vesk_Behaviour_BTD_AlwaysFail::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_ALWAYS_FAIL || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTD_AlwaysFail::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    Vesk_Behaviour* pxChild = GetFirstChild();
    // Having no child still counts as a start: the call returns true, but the node is already
    // finished and failed.
    if (!pxChild)
    {
        SetFinished(true);
        SetFailed(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    SetFinished(pxChild->IsFinished());
    // IsFinished feeds both flags: a child that succeeds at once gives finished and failed, one
    // still running gives neither.
    SetFailed(pxChild->IsFinished());
    return true;
}

void Vesk_Behaviour_BTD_AlwaysFail::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    if (!GetFirstChild() || GetFirstChild()->IsFinished())
    {
        SetFinished(true);
        SetFailed(true);
    }
}

bool Vesk_Behaviour_BTD_AlwaysFail::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_AlwaysFail", uVersion) &&
           Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTD_AlwaysFail::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}
