/*
 * Loads and saves the slots of the two variable-changing decorators, Set Variable and Expr. Set
 * Variable. Both readers take the version and the base block first, then have one shared function
 * check the slot count against the bytes left before they loop over the slots. Both writers store
 * all four slots in the current layout, so data read in an older form is saved in the new one.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_setvariable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The fewest bytes a stored meta value and a stored expression take: their version word.
const u32 uMIN_META_VALUE_BYTES = 4;
const u32 uMIN_EXPRESSION_BYTES = 4;
} // namespace

const char* Vesk_BTD_GetVariableEventName(u32 uEvent)
{
    // The order must follow VESK_BTD_VARIABLE_EVENT, whose values index this table; an index of 4
    // or more gives the empty string.
    static const char* const s_aszNames[VESK_BTD_VARIABLE_EVENT_COUNT] = {"On Entry", "On Exit", "On Success", "On Failure"};
    return uEvent < VESK_BTD_VARIABLE_EVENT_COUNT ? s_aszNames[uEvent] : "";
}

// The minimum size is only a lower bound: a count that passes can still meet a slot that fails to
// read, so callers go on checking each one. On refusal ruCount keeps the stored count and must not
// be used.
bool Vesk_BTD_ReadSlotCount(Kelto_Chunk_Stream& xStream, u32 uMinSlotBytes, const char* szClass, u32& ruCount)
{
    ruCount = 0;
    xStream >> ruCount;
    // Widened to 64 bits so that a huge count cannot wrap round to a small product.
    if (static_cast<u64>(ruCount) * uMinSlotBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %u slots do not fit in the %u bytes left", szClass, ruCount,
                      xStream.GetBytesLeft());
        return false;
    }
    return true;
}

bool Vesk_BehaviourParams_BTD_SetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_SET_VARIABLE || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_SetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_SetVariable", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // A version 0 slot takes at least 8 + 4 = 12 bytes, two hash IDs and a value; a version 1 slot
    // takes at least 4 + 4 = 8. Four slots thus need 48 or 32 bytes.
    const u32 uMinSlotBytes = (uVersion == 0 ? 8 : uMIN_META_VALUE_BYTES) + uMIN_META_VALUE_BYTES;
    u32 uCount = 0;
    if (!Vesk_BTD_ReadSlotCount(xStream, uMinSlotBytes, "Vesk_BehaviourParams_BTD_SetVariable", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // Slots beyond the fourth have nowhere to go: read to stay in step, then dropped.
        Vesk_BTD_Assignment xDropped;
        Vesk_BTD_Assignment& rxSlot = u < VESK_BTD_VARIABLE_EVENT_COUNT ? m_axAssignments[u] : xDropped;
        if (uVersion == 0)
        {
            // The first blocks named the target by its variable reference alone.
            Kelto_Any_BlackboardVar xReference;
            xStream >> xReference.m_uBlackboardHashID;
            xStream >> xReference.m_uVariableHashID;
            // Clears whatever the target held, then stores the reference as its value, so later
            // code meets the same type of target from either version.
            rxSlot.m_xTarget = Vesk_MetaValue();
            rxSlot.m_xTarget.SetValueAny(Kelto_Any_Type(xReference));
        }
        else if (!rxSlot.m_xTarget.ReadFromChunkStream(xStream))
            return false;
        // The value follows the target in both versions. A failure here returns with the earlier
        // slots already overwritten.
        if (!rxSlot.m_xValue.ReadFromChunkStream(xStream))
            return false;
    }
    return true;
}

void Vesk_BehaviourParams_BTD_SetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << static_cast<u32>(VESK_BTD_VARIABLE_EVENT_COUNT);
    for (const Vesk_BTD_Assignment& rxSlot : m_axAssignments)
    {
        rxSlot.m_xTarget.WriteToChunkStream(xStream);
        rxSlot.m_xValue.WriteToChunkStream(xStream);
    }
}

bool Vesk_BehaviourParams_BTD_ExprSetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_ExprSetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_ExprSetVariable", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    u32 uCount = 0;
    // The smallest slot is 5 bytes: one for the enabled flag and four for the expression.
    if (!Vesk_BTD_ReadSlotCount(xStream, 1 + uMIN_EXPRESSION_BYTES, "Vesk_BehaviourParams_BTD_ExprSetVariable", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Vesk_BTD_ExpressionSlot xDropped;
        Vesk_BTD_ExpressionSlot& rxSlot = u < VESK_BTD_VARIABLE_EVENT_COUNT ? m_axExpressions[u] : xDropped;
        // The expression is stored whether or not the flag is set, so it is read in both cases to
        // reach the next slot.
        xStream >> rxSlot.m_bEnabled;
        if (!rxSlot.m_xExpression.ReadFromChunkStream(xStream))
            return false;
    }
    return true;
}

void Vesk_BehaviourParams_BTD_ExprSetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << static_cast<u32>(VESK_BTD_VARIABLE_EVENT_COUNT);
    for (const Vesk_BTD_ExpressionSlot& rxSlot : m_axExpressions)
    {
        xStream << rxSlot.m_bEnabled;
        rxSlot.m_xExpression.WriteToChunkStream(xStream);
    }
}
