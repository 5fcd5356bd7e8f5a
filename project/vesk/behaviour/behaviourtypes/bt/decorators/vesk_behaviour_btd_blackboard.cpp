/*
 * Owns an optional blackboard and answers variable lookups from it, while its run mirrors the
 * first child's. HandleParams fills the blackboard from the params. The lookup methods go through
 * FindOwnBlackboard, which matches on the blackboard's hash, so a key meant for another blackboard
 * is reported as not found. Activate does not reset the variables.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_blackboard.h"

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_BLACKBOARD, Vesk_Behaviour_BTD_Blackboard, Vesk_BehaviourParams_BTD_Blackboard)

Vesk_Behaviour_BTD_Blackboard::~Vesk_Behaviour_BTD_Blackboard()
{
    // Still null when neither params nor a chunk brought a blackboard; delete accepts null.
    delete m_pxBlackboard;
}

bool Vesk_Behaviour_BTD_Blackboard::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_BLACKBOARD || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_Blackboard::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTD_Base::HandleParams(pxParams);
    // The type test has to come before the static_cast below, which checks nothing itself.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_BLACKBOARD))
        return;
    const Kelto_Blackboard* pxInitial = static_cast<const Vesk_BehaviourParams_BTD_Blackboard*>(pxParams)->m_pxBlackboard;
    // Params without a blackboard leave an earlier copy in place.
    if (!pxInitial)
        return;
    // The object is created once and then assigned over, so a later call replaces its contents
    // while its address stays the same.
    if (!m_pxBlackboard)
        m_pxBlackboard = new Kelto_Blackboard();
    *m_pxBlackboard = *pxInitial;
}

bool Vesk_Behaviour_BTD_Blackboard::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    return MirroredStart();
}

void Vesk_Behaviour_BTD_Blackboard::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    MirroredUpdate();
}

Kelto_Blackboard* Vesk_Behaviour_BTD_Blackboard::FindOwnBlackboard(u32 uHashID) const
{
    // Null both when there is no blackboard and when the hash belongs to another, so callers need
    // just one test.
    return m_pxBlackboard && m_pxBlackboard->GetHashID() == uHashID ? m_pxBlackboard : nullptr;
}

Kelto_Any_Type* Vesk_Behaviour_BTD_Blackboard::FindOwnVariable(const Kelto_Any_BlackboardVar& xKey)
{
    Kelto_Blackboard* pxBlackboard = FindOwnBlackboard(xKey.m_uBlackboardHashID);
    return pxBlackboard ? pxBlackboard->FindValue(xKey.m_uVariableHashID) : nullptr;
}

bool Vesk_Behaviour_BTD_Blackboard::GetOwnVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue)
{
    Kelto_Blackboard* pxBlackboard = FindOwnBlackboard(xKey.m_uBlackboardHashID);
    return pxBlackboard && pxBlackboard->GetValue(xKey.m_uVariableHashID, rxValue);
}

bool Vesk_Behaviour_BTD_Blackboard::SetOwnVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue)
{
    Kelto_Blackboard* pxBlackboard = FindOwnBlackboard(xKey.m_uBlackboardHashID);
    return pxBlackboard && pxBlackboard->SetValue(xKey.m_uVariableHashID, xValue);
}

bool Vesk_Behaviour_BTD_Blackboard::GetOwnVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText)
{
    Kelto_Blackboard* pxBlackboard = FindOwnBlackboard(xKey.m_uBlackboardHashID);
    const Kelto_String* psName = pxBlackboard ? pxBlackboard->GetValueName(xKey.m_uVariableHashID) : nullptr;
    // rsText is left untouched when the blackboard or the variable's name is not found.
    if (!psName)
        return false;
    rsText = *psName;
    return true;
}

bool Vesk_Behaviour_BTD_Blackboard::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Blackboard", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Comes after the base's data, matching the order in WriteToChunkStream.
    return Vesk_BTD_ReadOptionalBlackboard(xStream, m_pxBlackboard);
}

void Vesk_Behaviour_BTD_Blackboard::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteOptionalBlackboard(xStream, m_pxBlackboard);
}
