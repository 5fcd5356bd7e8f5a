/*
 * Evaluates the expression held by the bound parameters at each test, and renders the same
 * expression as text for debugging. Both paths give it the same surroundings, the GUID of the
 * brain's owner and a blackboard fetcher built on this node. The expression stays with the
 * parameters, so the saved block carries a version and the base's block.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_exprcondition.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_exprcondition.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_EXPR_CONDITION, Vesk_Behaviour_BTC_ExprCondition,
                      Vesk_BehaviourParams_BTC_ExprCondition)

bool Vesk_Behaviour_BTC_ExprCondition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_EXPR_CONDITION || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_ExprCondition::DoTest(s32)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    // Guards the static_cast below. A node without parameters of this type tests false without
    // being marked failed.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_EXPR_CONDITION))
        return false;
    // The expression sees this node's scoped variables.
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    // Without a brain the expression still runs, with the unregistered GUID as its owner. The
    // context is given the fetcher's address, so the fetcher is declared first and outlives it.
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    Kelto_Any_Type xResult;
    bool bResult = false;
    // Two things must succeed, the evaluation and the reading of its result as a bool. An
    // expression that yields false returns here as an ordinary answer and does not reach
    // SetFailed.
    if (static_cast<const Vesk_BehaviourParams_BTC_ExprCondition*>(pxParams)->m_xExpression.Evaluate(xResult, &xContext) &&
        xResult.GetValue(bResult))
        return bResult;
    SetFailed(true);
    return false;
}

bool Vesk_Behaviour_BTC_ExprCondition::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_EXPR_CONDITION))
        return false;
    const Kelto_Any_Expression& xExpression =
        static_cast<const Vesk_BehaviourParams_BTC_ExprCondition*>(pxParams)->m_xExpression;
    Vesk_Behaviour_BTC_Base::GetDebugText(rsText);
    rsText += ": ";
    // An empty expression is still reported as text, so the caller gets true; false is kept for
    // missing or foreign parameters.
    if (xExpression.IsEmpty())
    {
        rsText += "*unset*";
        return true;
    }
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    char acExpression[uDEBUG_EXPRESSION_LENGTH];
    // Terminated before the call so that the append below has a valid string even if nothing is
    // written into the buffer.
    acExpression[0] = '\0';
    xExpression.GetDisplayString(acExpression, sizeof(acExpression), &xContext);
    rsText += acExpression;
    return true;
}

bool Vesk_Behaviour_BTC_ExprCondition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_ExprCondition", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion < 2)
    {
        // The first blocks kept a copy of the expression.
        Kelto_Any_Expression xDropped;
        // The old copy is read just to move the stream past it, and a failed read still fails the
        // whole load.
        return xDropped.ReadFromChunkStream(xStream);
    }
    return true;
}

void Vesk_Behaviour_BTC_ExprCondition::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Must stay the first item written, since the reader uses it to decide whether an expression
    // follows the base block.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
