/*
 * Resolves a knowledge ID from the node's parameters and writes a state for it into the brain, all
 * within Activate. The debug text resolves the ID through the same helper, so it reports the
 * problem that would make the action fail.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_setknowledgestate.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setknowledgestate.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE, Talmor_Behaviour_BTA_SetKnowledgeState)

namespace
{
typedef Talmor_BehaviourParams_BTA_SetKnowledgeState KnowledgeStateParams;

// The type test makes the downcast valid; null stands for missing parameters as well as for those
// of another node type.
const KnowledgeStateParams* KnowledgeStateParamsOf(const Vesk_BehaviourParams* pxParams)
{
    return pxParams && pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE)
               ? static_cast<const KnowledgeStateParams*>(pxParams)
               : nullptr;
}
} // namespace

Talmor_Behaviour_BTA_SetKnowledgeState::Talmor_Behaviour_BTA_SetKnowledgeState(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTA_SetKnowledgeState::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Takes three steps, each of which can fail: find the parameters, get the value for this node, and
// read it as an integer.
bool Talmor_Behaviour_BTA_SetKnowledgeState::ResolveKnowledgeID(s32& riID)
{
    const KnowledgeStateParams* pxParams = KnowledgeStateParamsOf(GetParams());
    Kelto_Any_Type xID;
    return pxParams && pxParams->m_xKnowledgeID.GetValue(this, xID, Kelto_Any_Type()) && xID.GetValue(riID);
}

bool Talmor_Behaviour_BTA_SetKnowledgeState::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Set before the work, so the failure path below only has to add the failed flag.
    SetFinished(true);
    const KnowledgeStateParams* pxParams = KnowledgeStateParamsOf(GetParams());
    if (!pxParams)
        return false;
    s32 iID = 0;
    // Only the ID is resolved here; the state goes to the brain as the parameters hold it. The ||
    // keeps the brain untouched when the ID does not resolve.
    if (!ResolveKnowledgeID(iID) ||
        !m_pxProjectBrain->SetProperty(Vesk_Project_Brain::uPROPERTY_KNOWLEDGE_STATE, pxParams->m_xKnowledgeState,
                                       Kelto_Any_Type(iID)))
    {
        SetFailed(true);
        return false;
    }
    return true;
}

// Resolves the ID again on each call, so the error shows the present state and not that of the
// last start.
bool Talmor_Behaviour_BTA_SetKnowledgeState::GetDebugText(Kelto_String& rsText)
{
    Vesk_Behaviour_BTA_Base::GetDebugText(rsText);
    s32 iID = 0;
    if (!ResolveKnowledgeID(iID))
        rsText += " - ERROR - can't resolve knowledge ID to a value";
    return true;
}

bool Talmor_Behaviour_BTA_SetKnowledgeState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_SetKnowledgeState") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

// The version goes first because the reader checks it before handing the stream to the base.
void Talmor_Behaviour_BTA_SetKnowledgeState::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
