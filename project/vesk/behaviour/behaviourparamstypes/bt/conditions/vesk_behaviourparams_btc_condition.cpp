/*
 * Streams the Condition parameters and converts their older layouts. Saving uses version 4: left
 * operand, operator, right operand. Loading reads that form directly, accepts version 0 as a block
 * with no operands, and passes versions 1 to 3 to ReadOldOperands, which rebuilds the operands as
 * meta values.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_condition.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

namespace
{
// The old layouts named a left operand by one property of a variable's value.
void SetSingleProperty(Vesk_MetaValue& rxValue, u32 uProperty)
{
    // Slots 1 and 2 are cleared so that no property left from an earlier read stays behind the
    // single one.
    rxValue.SetPropertyHash(0, uProperty);
    rxValue.SetPropertyHash(1, 0);
    rxValue.SetPropertyHash(2, 0);
}

// Builds an operand from the raw keys of versions 1 and 2: which variable, and which property of
// its value.
Vesk_MetaValue BlackboardReference(u32 uBlackboard, u32 uVariable, u32 uProperty)
{
    Vesk_MetaValue xValue;
    xValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(uBlackboard, uVariable)));
    SetSingleProperty(xValue, uProperty);
    return xValue;
}
} // namespace

bool Vesk_BehaviourParams_BTC_Condition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CONDITION || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_Condition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_Condition", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Nothing follows the base block here, so a fresh object keeps the operator NONE.
    if (uVersion == 0)
        return true;
    if (uVersion == 4)
    {
        if (!m_xLeftValue.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_iOperator;
        return m_xRightValue.ReadFromChunkStream(xStream);
    }
    return ReadOldOperands(xStream, uVersion);
}

bool Vesk_BehaviourParams_BTC_Condition::ReadOldOperands(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    if (uVersion == 3)
    {
        // Both operands come together here, with the operator after them, unlike version 4, where
        // it sits between them.
        if (!m_xLeftValue.ReadFromChunkStream(xStream) || !m_xRightValue.ReadFromChunkStream(xStream))
            return false;
        u32 uDropped = 0, uProperty = 0;
        bool bDropped = false;
        // Only the property and the operator are kept; the five dropped numbers and the flag are
        // read to keep the stream in step.
        xStream >> uDropped >> uDropped >> uProperty >> m_iOperator >> bDropped >> uDropped >> uDropped >> uDropped;
        SetSingleProperty(m_xLeftValue, uProperty);
        Kelto_Any_Type xDropped;
        // This trailing value is unused, but it still has to be read, and a failure fails the
        // whole load.
        return xDropped.ReadCheckedFromChunkStream(xStream);
    }
    // Versions 1 and 2: both operands as raw variable keys, the right one possibly a constant.
    u32 uLeftBoard = 0, uLeftVariable = 0, uLeftProperty = 0;
    u32 uRightBoard = 0, uRightVariable = 0, uRightProperty = 0;
    bool bRightIsVariable = false;
    xStream >> uLeftBoard >> uLeftVariable >> uLeftProperty >> m_iOperator >> bRightIsVariable >> uRightBoard >>
        uRightVariable >> uRightProperty;
    Kelto_Any_Type xConstant;
    // The constant is in the stream even when the right operand is a variable, so it is read
    // before the flag is looked at. Version 1 stored it in an older form.
    const bool bRead = uVersion == 1 ? xConstant.OldReadFromChunkStream(xStream)
                                     : xConstant.ReadCheckedFromChunkStream(xStream);
    if (!bRead)
        return false;
    // Assigned only after the constant was read, so a failure above leaves both operands
    // untouched.
    m_xLeftValue = BlackboardReference(uLeftBoard, uLeftVariable, uLeftProperty);
    m_xRightValue = bRightIsVariable ? BlackboardReference(uRightBoard, uRightVariable, uRightProperty)
                                     : Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xConstant);
    return true;
}

void Vesk_BehaviourParams_BTC_Condition::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xLeftValue.WriteToChunkStream(xStream);
    xStream << m_iOperator;
    m_xRightValue.WriteToChunkStream(xStream);
}
