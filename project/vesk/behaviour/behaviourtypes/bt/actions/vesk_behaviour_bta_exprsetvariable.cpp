/*
 * Evaluates the expression from the parameters once, at the start, and reports the outcome through
 * the finished and failed flags. Evaluation and debug text build the same kind of context, so the
 * text is made with the scope the expression runs in. The node stores nothing of its own, and its
 * chunk block is a version followed by the base block.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_exprsetvariable.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exprsetvariable.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE, Vesk_Behaviour_BTA_ExprSetVariable,
                      Vesk_BehaviourParams_BTA_ExprSetVariable)

bool Vesk_Behaviour_BTA_ExprSetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_ExprSetVariable::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Set ahead of the parameter test, so the node counts as finished whichever way the method
    // returns from here on.
    SetFinished(true);
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE))
        return false;
    // The expression sees this node's scoped variables.
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    // A node without a brain still evaluates, with KELTO_GUID_UNREGISTERED in place of the owner.
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    // Evaluate needs somewhere to put its result; the value is dropped, since only the
    // expression's side effects and its success matter.
    Kelto_Any_Type xScratch;
    const bool bOk =
        static_cast<const Vesk_BehaviourParams_BTA_ExprSetVariable*>(pxParams)->m_xExpression.Evaluate(xScratch, &xContext);
    SetFailed(!bOk);
    return bOk;
}

bool Vesk_Behaviour_BTA_ExprSetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_ExprSetVariable", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 0)
    {
        // The first blocks kept a copy of the expression.
        Kelto_Any_Expression xDropped;
        // The old expression has to be read although it is thrown away, because the stream must
        // end up past it for whatever is read next.
        return xDropped.ReadFromChunkStream(xStream);
    }
    return true;
}

void Vesk_Behaviour_BTA_ExprSetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

bool Vesk_Behaviour_BTA_ExprSetVariable::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE))
        return false;
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    char acExpression[uDEBUG_EXPRESSION_LENGTH];
    // The buffer's own size is passed along, so changing uDEBUG_EXPRESSION_LENGTH is enough to
    // allow longer text.
    static_cast<const Vesk_BehaviourParams_BTA_ExprSetVariable*>(pxParams)->m_xExpression.GetDisplayString(
        acExpression, sizeof(acExpression), &xContext);
    rsText = "A: ";
    rsText += GetName();
    rsText += ": ";
    rsText += acExpression;
    return true;
}
