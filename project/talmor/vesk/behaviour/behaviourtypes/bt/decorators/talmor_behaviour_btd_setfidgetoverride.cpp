/*
 * Passes fidget overrides to the brain at up to three points of one run: at the start, when the
 * child ends, and at the stop. The parameters hold a flag and a value for each moment, and
 * ApplyMoment is the one place that reads them. FinishWithChild turns the child's end into the
 * decorator's own and is reached from Activate or Update, whichever sees the end first.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_setfidgetoverride.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_setfidgetoverride.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE, Talmor_Behaviour_BTD_SetFidgetOverride)

namespace
{
typedef Talmor_BehaviourParams_BTD_SetFidgetOverride FidgetDecoratorParams;
}

Talmor_Behaviour_BTD_SetFidgetOverride::Talmor_Behaviour_BTD_SetFidgetOverride(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTD_Base(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTD_SetFidgetOverride::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Indexes both parameter arrays with uMoment unchecked, so it has to be one of the MOMENT_
// constants. Without parameters of this type, or with the flag off, the brain's override stays as
// it is.
void Talmor_Behaviour_BTD_SetFidgetOverride::ApplyMoment(u32 uMoment)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE))
        return;
    const FidgetDecoratorParams& xParams = *static_cast<const FidgetDecoratorParams*>(pxParams);
    if (xParams.m_abApply[uMoment])
        m_pxProjectBrain->SetFidgetOverride(xParams.m_aiOverride[uMoment]);
}

void Talmor_Behaviour_BTD_SetFidgetOverride::FinishWithChild(const Vesk_Behaviour& xChild)
{
    if (xChild.HasFailed())
    {
        ApplyMoment(FidgetDecoratorParams::MOMENT_CHILD_FAILED);
        SetFailed(true);
    }
    else
    {
        ApplyMoment(FidgetDecoratorParams::MOMENT_CHILD_SUCCEEDED);
    }
    SetFinished(true);
}

bool Talmor_Behaviour_BTD_SetFidgetOverride::Activate()
{
    if (!Vesk_Behaviour_BTD_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE))
        return false;
    // Set before the child starts, so the child's own start already comes after it. With 3 chosen
    // for the start, 5 for success and 0 for the stop, a run that succeeds hands the brain 3, 5
    // and 0 in that order.
    ApplyMoment(FidgetDecoratorParams::MOMENT_START);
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
    if (pxChild->IsFinished())
        FinishWithChild(*pxChild);
    return true;
}

void Talmor_Behaviour_BTD_SetFidgetOverride::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // Keeps the end moment to one use: without this, a finished child would have its override
    // applied again at each further update.
    if (IsFinished())
        return;
    const Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return;
    }
    if (pxChild->IsFinished())
        FinishWithChild(*pxChild);
}

bool Talmor_Behaviour_BTD_SetFidgetOverride::OnStop()
{
    // Comes after any end moment, so when both are chosen the stop's value is the last one this
    // node sets.
    ApplyMoment(FidgetDecoratorParams::MOMENT_STOP);
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Talmor_Behaviour_BTD_SetFidgetOverride::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTD_SetFidgetOverride") &&
           Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTD_SetFidgetOverride::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}
