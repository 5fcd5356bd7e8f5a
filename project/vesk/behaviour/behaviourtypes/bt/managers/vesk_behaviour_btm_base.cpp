#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

bool Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_MANAGER || Vesk_Behaviour_BT_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Base::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BT_Base::HandleParams(pxParams);
    if (pxParams && pxParams->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_MANAGER))
        m_iExecutionMode = static_cast<const Vesk_BehaviourParams_BTM_Base*>(pxParams)->GetExecutionMode();
}

int Vesk_Behaviour_BTM_Base::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BT_Base::GetStartOutcome();
    if (iOutcome != VESK_EVAL_PASS)
        return iOutcome;
    if (GetFirstChild() && m_iExecutionMode == EXECUTE_CONTINUOUSLY)
        return VESK_EVAL_RUN;
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        const int iChild = pxChild->GetStartOutcome();
        if (iChild == VESK_EVAL_RUN)
            return VESK_EVAL_RUN;
        if (iChild != VESK_EVAL_FAIL)
            continue;
        switch (m_iExecutionMode)
        {
        case EXECUTE_UNTIL_SUCCESS:
        case EXECUTE_ALL:
            // Only a failure of the last child leaves nothing to try.
            if (!pxChild->GetSibling())
                return VESK_EVAL_FAIL;
            break;
        case EXECUTE_CONTINUOUSLY:
            break;
        default:
            return VESK_EVAL_FAIL;
        }
    }
    return VESK_EVAL_PASS;
}

bool Vesk_Behaviour_BTM_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Base", uVersion) ||
        !Vesk_Behaviour_BT_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_iExecutionMode;
    return true;
}

void Vesk_Behaviour_BTM_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BT_Base::WriteToChunkStream(xStream);
    xStream << m_iExecutionMode;
}

bool Vesk_Behaviour_BTM_Base::GetDebugText(Kelto_String& rsText)
{
    rsText = "M: ";
    rsText += GetName();
    rsText += ": ";
    rsText += Vesk_BT_NodeTypes::GetExecutionPolicyName(m_iExecutionMode);
    return true;
}
