/*
 * Changes variables at four points of a child's run: entry, success, failure and exit. The shared
 * base class drives the run and calls ApplySlot at each point; the two decorators supply it, one
 * by assigning a value to a target and the other by evaluating an expression. Entry is applied
 * before the child starts, the result slot once the child has finished, and exit when the node is
 * stopped. A slot answering false marks the node failed. Slots are read from the params as they
 * are needed, so current saved blocks hold only a version and the base's data.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_setvariable.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_setvariable.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_SET_VARIABLE, Vesk_Behaviour_BTD_SetVariable, Vesk_BehaviourParams_BTD_SetVariable)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE, Vesk_Behaviour_BTD_ExprSetVariable,
                      Vesk_BehaviourParams_BTD_ExprSetVariable)

// ---------------------------------------------------------------------------
// The slots around the child's run.

bool Vesk_Behaviour_BTD_VariableEvents::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    // Applied ahead of the child so that the child starts with the changed variables. On a refusal
    // the child has not been touched.
    if (!ApplySlot(VESK_BTD_VARIABLE_EVENT_ENTRY))
    {
        SetFailed(true);
        return false;
    }
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return true;
    }
    // A refused start applies neither the success nor the failure slot, since there was no run to
    // judge.
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    if (!pxChild->IsFinished())
        return true;
    return FinishWithChild();
}

// Handles a child that finished inside its own Activate; the caller has checked that there is one.
// The return value becomes the result of the start, so a refused slot fails the start. A child
// that failed with its slot accepted still returns true, with this node finished and failed.
bool Vesk_Behaviour_BTD_VariableEvents::FinishWithChild()
{
    const bool bChildFailed = GetFirstChild()->HasFailed();
    if (!ApplySlot(bChildFailed ? VESK_BTD_VARIABLE_EVENT_FAILURE : VESK_BTD_VARIABLE_EVENT_SUCCESS))
    {
        SetFailed(true);
        return false;
    }
    SetFailed(bChildFailed);
    SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTD_VariableEvents::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // Keeps the result slot from being applied a second time after Activate or an earlier Update
    // has closed the run.
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    // With no child there is no result to pick a slot by, so the run closes as failed. Activate
    // treats a missing child differently and finishes without failing.
    if (!pxChild)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    if (!pxChild->IsFinished())
        return;
    if (pxChild->HasFailed())
    {
        // Failed either way: a refused failure slot changes nothing.
        ApplySlot(VESK_BTD_VARIABLE_EVENT_FAILURE);
        SetFailed(true);
    }
    else if (!ApplySlot(VESK_BTD_VARIABLE_EVENT_SUCCESS))
        SetFailed(true);
    // Reached after success, failure or a refused slot alike, so a refusal here ends the run
    // instead of trying the slot again next update.
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_VariableEvents::OnStop()
{
    // A refused exit slot can mark a run failed that had succeeded until now. It does not hold up
    // the stop: the answer returned is the base's.
    if (!ApplySlot(VESK_BTD_VARIABLE_EVENT_EXIT))
        SetFailed(true);
    return Vesk_Behaviour_BTD_Base::OnStop();
}

// Each entry brings its own leading space and trailing comma, so callers need only add the closing
// " )", and the last entry keeps its comma.
void Vesk_Behaviour_BTD_VariableEvents::AppendSlotText(Kelto_String& rsText, const char* szSlot) const
{
    rsText += " ";
    rsText += szSlot;
    rsText += ",";
}

// ---------------------------------------------------------------------------
// Set Variable

bool Vesk_Behaviour_BTD_SetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    // The shared VariableEvents class has no type value of its own, so the check passes straight
    // on to the decorator base.
    return uType == VESK_BT_TYPE_BTD_SET_VARIABLE || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Resolves the target, then the value, then writes. True means written or nothing to do; false
// means wrong params, an event out of range, a value that did not resolve or a write that was
// refused.
bool Vesk_Behaviour_BTD_SetVariable::ApplyAssignment(u32 uEvent)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_SET_VARIABLE) || uEvent >= VESK_BTD_VARIABLE_EVENT_COUNT)
        return false;
    const Vesk_BTD_Assignment& rxSlot = static_cast<const Vesk_BehaviourParams_BTD_SetVariable*>(pxParams)->m_axAssignments[uEvent];
    // Only tests whether the target resolves; the value read is not used. A target that does not
    // resolve counts as an empty slot and answers true, so an unused slot never fails the run.
    Kelto_Any_Type xCurrent;
    if (!rxSlot.m_xTarget.GetValue(this, xCurrent, Kelto_Any_Type()))
        return true;
    Kelto_Any_Type xValue;
    // From here on the slot is in use, so a value that cannot be resolved is a refusal, not a
    // skip.
    if (!rxSlot.m_xValue.GetValue(this, xValue, Kelto_Any_Type()))
        return false;
    return rxSlot.m_xTarget.SetValue(this, xValue, Kelto_Any_Type());
}

bool Vesk_Behaviour_BTD_SetVariable::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_SET_VARIABLE))
        return false;
    const Vesk_BehaviourParams_BTD_SetVariable* pxSet = static_cast<const Vesk_BehaviourParams_BTD_SetVariable*>(pxParams);
    rsText = "D: ";
    rsText += GetName();
    rsText += ": (";
    for (u32 u = 0; u < VESK_BTD_VARIABLE_EVENT_COUNT; ++u)
    {
        Kelto_Any_Type xCurrent;
        // The same test ApplyAssignment uses to skip a slot, so the text lists the slots that
        // would be acted on now. With entry alone in use, the part in brackets holds one name and
        // a comma.
        if (pxSet->m_axAssignments[u].m_xTarget.GetValue(this, xCurrent, Kelto_Any_Type()))
            AppendSlotText(rsText, Vesk_BTD_GetVariableEventName(u));
    }
    rsText += " )";
    return true;
}

bool Vesk_Behaviour_BTD_SetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_SetVariable", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 1)
        return true;
    // The first blocks kept a copy of the assignments; they come from the params now.
    u32 uCount = 0;
    // The 8 is the size of the two u32 words read ahead of each value in the loop below.
    if (!Vesk_BTD_ReadSlotCount(xStream, 8 + 4, "Vesk_Behaviour_BTD_SetVariable", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // Both words go into the same variable because neither is kept. They and the value must
        // still be read to bring the stream to the end of the block.
        u32 uDropped = 0;
        xStream >> uDropped;
        xStream >> uDropped;
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
    }
    return true;
}

void Vesk_Behaviour_BTD_SetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Expr. Set Variable

bool Vesk_Behaviour_BTD_ExprSetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Evaluates the event's expression for its effects: the result goes into a scratch value and is
// dropped, and only whether the evaluation succeeded is returned. A disabled slot answers true, so
// it does not fail the run.
bool Vesk_Behaviour_BTD_ExprSetVariable::ApplyExpression(u32 uEvent)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE) ||
        uEvent >= VESK_BTD_VARIABLE_EVENT_COUNT)
        return false;
    const Vesk_BTD_ExpressionSlot& rxSlot =
        static_cast<const Vesk_BehaviourParams_BTD_ExprSetVariable*>(pxParams)->m_axExpressions[uEvent];
    if (!rxSlot.m_bEnabled)
        return true;
    // The expression sees this node's scoped variables.
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    // The context is given the fetcher's address, so xFetcher has to be declared first and stay in
    // scope until the evaluation is done. Without a brain the unregistered GUID takes the owner's
    // place.
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    Kelto_Any_Type xScratch;
    return rxSlot.m_xExpression.Evaluate(xScratch, &xContext);
}

bool Vesk_Behaviour_BTD_ExprSetVariable::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE))
        return false;
    const Vesk_BehaviourParams_BTD_ExprSetVariable* pxSet =
        static_cast<const Vesk_BehaviourParams_BTD_ExprSetVariable*>(pxParams);
    // Built the same way as in ApplyExpression, so the expression is displayed against the same
    // owner and scoped variables it is evaluated with.
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    rsText = "D: ";
    rsText += GetName();
    rsText += ": (";
    for (const Vesk_BTD_ExpressionSlot& rxSlot : pxSet->m_axExpressions)
    {
        if (!rxSlot.m_bEnabled)
            continue;
        // The text shows the expression itself, not the event's name as Set Variable does. Each
        // one gets a buffer of 64 characters.
        char acExpression[uDEBUG_EXPRESSION_LENGTH];
        rxSlot.m_xExpression.GetDisplayString(acExpression, sizeof(acExpression), &xContext);
        AppendSlotText(rsText, acExpression);
    }
    rsText += " )";
    return true;
}

bool Vesk_Behaviour_BTD_ExprSetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_ExprSetVariable", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 1 blocks end after the base's data; only version 0 has slots to read past.
    if (uVersion >= 1)
        return true;
    // The first blocks kept a copy of the expressions; they come from the params now.
    u32 uCount = 0;
    if (!Vesk_BTD_ReadSlotCount(xStream, 1 + 4, "Vesk_Behaviour_BTD_ExprSetVariable", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // An old slot is a bool followed by an expression. A failed expression read gives up at
        // once, since the start of the next slot is then unknown.
        bool bDropped = false;
        xStream >> bDropped;
        Kelto_Any_Expression xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
    }
    return true;
}

void Vesk_Behaviour_BTD_ExprSetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Raise the version if fields are added here: the reader decides by this number alone whether
    // more data follows the base's block.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}
