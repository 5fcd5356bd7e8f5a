/*
 * Sets up, identifies and streams the knowledge entry's ID and its new state. The ID starts as a
 * blackboard value holding the integer 0, while the state is a plain enumeration value, 0, tied to
 * uKNOWLEDGE_STATE_ENUMERATION.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setknowledgestate.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE, Talmor_BehaviourParams_BTA_SetKnowledgeState)

Talmor_BehaviourParams_BTA_SetKnowledgeState::Talmor_BehaviourParams_BTA_SetKnowledgeState(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE, uBehaviourType),
      m_xKnowledgeID(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(static_cast<s32>(0))),
      m_xKnowledgeState(Kelto_Any_Enumeration(0, uKNOWLEDGE_STATE_ENUMERATION))
{
}

bool Talmor_BehaviourParams_BTA_SetKnowledgeState::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_SetKnowledgeState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_SetKnowledgeState") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // If the ID fails, && skips the state, which then keeps its old value. The state's read gives
    // a result as well, so a failure there fails the whole load.
    return m_xKnowledgeID.ReadFromChunkStream(xStream) && m_xKnowledgeState.ReadCheckedFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_SetKnowledgeState::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xKnowledgeID.WriteToChunkStream(xStream);
    // Goes out through the stream operator but comes back through ReadCheckedFromChunkStream, so a
    // change to the format of one has to suit the other.
    xStream << m_xKnowledgeState;
}
