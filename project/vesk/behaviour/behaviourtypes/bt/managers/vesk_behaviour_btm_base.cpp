/*
 * Gives managers their execution policy, a forecast of their own start, and helpers to save
 * references to children. The policy comes from the params or a saved block and steers
 * GetStartOutcome, which asks the children without starting them. ChildAt and IndexOf translate
 * between child pointers and the indices used in saved data.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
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
    // With at least one child this policy forecasts a run without asking the children.
    if (GetFirstChild() && m_iExecutionMode == EXECUTE_CONTINUOUSLY)
        return VESK_EVAL_RUN;
    // Asks in child order, and the first child that would run settles the answer. Until success,
    // fail then run gives run, fail then pass gives pass, and pass then fail gives fail because
    // the last child failed.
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
        // Under the other policies, such as until failure, the first failing child decides, even
        // if a later one would run.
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

Vesk_Behaviour* Vesk_Behaviour_BTM_Base::ChildAt(u32 uIndex) const
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    for (u32 u = 0; pxChild && u < uIndex; ++u)
        pxChild = pxChild->GetSibling();
    return pxChild;
}

// With three children a missing one yields 3, and ChildAt(3) walks off the end and returns null,
// so the reader can drop it.
u32 Vesk_Behaviour_BTM_Base::IndexOf(const Vesk_Behaviour* pxChild) const
{
    u32 uIndex = 0;
    for (Vesk_Behaviour* pxEach = GetFirstChild(); pxEach && pxEach != pxChild; pxEach = pxEach->GetSibling())
        ++uIndex;
    return uIndex;
}

bool Vesk_Behaviour_BTM_Base::ReadChildIndexCount(Kelto_Chunk_Stream& xStream, const char* szClass, u32& ruCount) const
{
    ruCount = 0;
    xStream >> ruCount;
    const u32 uNumChildren = CountChildren(true);
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 12 bytes left at most 3 indices fit, so a count of 5 is refused before
    // anything loops over it.
    if (ruCount <= xStream.GetBytesLeft() / sizeof(u32) && ruCount <= uNumChildren)
        return true;
    KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %u finished children do not fit the data or the %u children",
                  szClass, ruCount, uNumChildren);
    return false;
}
