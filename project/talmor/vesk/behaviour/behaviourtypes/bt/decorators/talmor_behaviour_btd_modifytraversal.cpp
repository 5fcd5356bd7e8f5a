/*
 * Holds the run of a single child that decorators share, and one decorator built on it. StartChild
 * activates the child with the decorator and FollowChild copies its state on each update, so a
 * decorator using the pair ends when its child does. The decorator here adds one condition:
 * activation goes on to the child only if all its switches resolve to a bool.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_modifytraversal.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, Talmor_Behaviour_BTD_ModifyTraversal)

namespace Talmor_BTD_Mirror
{
namespace
{
// The failed flag follows the child both ways on each call, while the finished flag is only ever
// set here, so a child that is not finished does not reopen a finished decorator.
void CopyChildEnd(Vesk_Behaviour& rxDecorator, const Vesk_Behaviour& xChild)
{
    rxDecorator.SetFailed(xChild.HasFailed());
    if (xChild.IsFinished())
        rxDecorator.SetFinished(true);
}
} // namespace

bool StartChild(Vesk_Behaviour& rxDecorator)
{
    Vesk_Behaviour* pxChild = rxDecorator.GetFirstChild();
    if (!pxChild)
    {
        rxDecorator.SetFinished(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        rxDecorator.SetFailed(true);
        rxDecorator.SetFinished(true);
        return false;
    }
    // A child may finish within its own Activate, so its end is copied now rather than at the next
    // update.
    CopyChildEnd(rxDecorator, *pxChild);
    return true;
}

void FollowChild(Vesk_Behaviour& rxDecorator)
{
    if (const Vesk_Behaviour* pxChild = rxDecorator.GetFirstChild())
        CopyChildEnd(rxDecorator, *pxChild);
    else
        rxDecorator.SetFinished(true);
}
} // namespace Talmor_BTD_Mirror

Talmor_Behaviour_BTD_ModifyTraversal::Talmor_Behaviour_BTD_ModifyTraversal(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTD_Base(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, pxBrain)
{
}

bool Talmor_Behaviour_BTD_ModifyTraversal::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTD_ModifyTraversal::Activate()
{
    if (!Vesk_Behaviour_BTD_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL))
        return false;
    const Talmor_BehaviourParams_BTD_ModifyTraversal& xParams =
        *static_cast<const Talmor_BehaviourParams_BTD_ModifyTraversal*>(pxParams);
    // The values are read only to check them and are then dropped. With three switches of which
    // the second holds no bool, the loop returns at the second and the child is not started.
    for (const Vesk_MetaValue& rxSwitch : xParams.m_axSwitches)
    {
        Kelto_Any_Type xValue;
        bool bValue = false;
        if (!rxSwitch.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(bValue))
            return false;
    }
    return Talmor_BTD_Mirror::StartChild(*this);
}

void Talmor_Behaviour_BTD_ModifyTraversal::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    Talmor_BTD_Mirror::FollowChild(*this);
}

bool Talmor_Behaviour_BTD_ModifyTraversal::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTD_ModifyTraversal") &&
           Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream);
}

// Only the version and the base state are saved; the switches come from the parameters.
void Talmor_Behaviour_BTD_ModifyTraversal::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}
