/*
 * Copies a fidget override from the node's parameters to the brain. Everything happens within
 * Activate, and the saved data is only a version and the base block.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_setfidgetoverride.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setfidgetoverride.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE, Talmor_Behaviour_BTA_SetFidgetOverride)

Talmor_Behaviour_BTA_SetFidgetOverride::Talmor_Behaviour_BTA_SetFidgetOverride(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTA_SetFidgetOverride::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// The parameters are checked for their type before the cast. The base result is kept until the
// override is set, so the brain gets the value even when the base refuses the start; the node then
// finishes as failed.
bool Talmor_Behaviour_BTA_SetFidgetOverride::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE))
        return false;
    m_pxProjectBrain->SetFidgetOverride(static_cast<const Talmor_BehaviourParams_BTA_SetFidgetOverride*>(pxParams)->m_iFidgetOverride);
    SetFinished(true);
    SetFailed(!bStarted);
    return bStarted;
}

// Reads the version and then the base block, the order in which WriteToChunkStream puts them; a
// refused version stops the read.
bool Talmor_Behaviour_BTA_SetFidgetOverride::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_SetFidgetOverride") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_SetFidgetOverride::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
