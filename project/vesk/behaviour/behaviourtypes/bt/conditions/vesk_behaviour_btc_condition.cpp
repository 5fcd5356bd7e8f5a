/*
 * Resolves the operands of a comparison in DoTest, picks the operator's family in Apply, and lets
 * Ordered or Equal pick the C++ type from the left operand's kind. Refusal travels apart from the
 * answer, as a false return from the helpers and as rbAccepted from Apply, and DoTest turns it
 * into a failed node. The node keeps no operands of its own, so its saved block is a version
 * followed by the base's block.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_condition.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_condition.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_CONDITION, Vesk_Behaviour_BTC_Condition, Vesk_BehaviourParams_BTC_Condition)

namespace
{
// The difference must be strictly below this, so 1.0 and 1.00005 are equal while 1.0 and 1.001 are
// not. It is absolute and does not grow with the size of the operands.
const f32 fFLOAT_EQUAL_TOLERANCE = 0.0001f;
// Compared with a squared distance: 0.001 * 0.001, so vectors about a thousandth of a unit apart
// still count as equal.
const f32 fVECTOR_EQUAL_TOLERANCE_SQUARED = 0.000001f;

// -1, 0 or 1 for left below, equal to or above right, in the kind's own order.
template <class T>
bool OrderOf(const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight, int& riOrder)
{
    T tLeft{}, tRight{};
    // Both reads must succeed before riOrder is written; on a false return the caller's value is
    // untouched and must not be used.
    if (!xLeft.GetValue(tLeft) || !xRight.GetValue(tRight))
        return false;
    // Uses operator< alone, in both directions: 3 against 5 gives -1, 5 against 3 gives 1, 4
    // against 4 gives 0.
    riOrder = tLeft < tRight ? -1 : (tRight < tLeft ? 1 : 0);
    return true;
}

bool Ordered(const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight, int& riOrder)
{
    // Looks at the left kind alone because Apply has already checked that both kinds match. Floats
    // are ordered without the tolerance Equal uses, so 1.0 against 1.00005 is both less and equal.
    switch (xLeft.GetType())
    {
    case Kelto_Any_Types::TYPE_INT:
        return OrderOf<s32>(xLeft, xRight, riOrder);
    case Kelto_Any_Types::TYPE_FLOAT:
        return OrderOf<f32>(xLeft, xRight, riOrder);
    case Kelto_Any_Types::TYPE_USHORT:
        return OrderOf<u16>(xLeft, xRight, riOrder);
    case Kelto_Any_Types::TYPE_UCHAR:
        return OrderOf<u8>(xLeft, xRight, riOrder);
    // GUIDs, objects, enumerations and vectors have no order here, so the ordering operators
    // refuse them.
    default:
        return false;
    }
}

template <class T>
bool ExactlyEqual(const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight, bool& rbEqual)
{
    T tLeft{}, tRight{};
    if (!xLeft.GetValue(tLeft) || !xRight.GetValue(tRight))
        return false;
    rbEqual = tLeft == tRight;
    return true;
}

bool Equal(const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight, bool& rbEqual)
{
    // Covers more kinds than Ordered, since identity needs no order. The discrete kinds compare
    // exactly; floats and vectors go through the tolerances above.
    switch (xLeft.GetType())
    {
    case Kelto_Any_Types::TYPE_INT:
        return ExactlyEqual<s32>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_USHORT:
        return ExactlyEqual<u16>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_UCHAR:
        return ExactlyEqual<u8>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_GUID:
        return ExactlyEqual<Kelto_Any_Guid>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_OBJECT:
        return ExactlyEqual<Kelto_Any_Object>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_ENUMERATION:
        return ExactlyEqual<Kelto_Any_Enumeration>(xLeft, xRight, rbEqual);
    case Kelto_Any_Types::TYPE_FLOAT:
    {
        f32 fLeft = 0.0f, fRight = 0.0f;
        if (!xLeft.GetValue(fLeft) || !xRight.GetValue(fRight))
            return false;
        rbEqual = std::fabs(fLeft - fRight) < fFLOAT_EQUAL_TOLERANCE;
        return true;
    }
    case Kelto_Any_Types::TYPE_VECTOR:
    {
        Kelto_Vector_3 xA, xB;
        if (!xLeft.GetValue(xA) || !xRight.GetValue(xB))
            return false;
        rbEqual = xA.IsWithinDistanceSquared(xB, fVECTOR_EQUAL_TOLERANCE_SQUARED);
        return true;
    }
    default:
        return false;
    }
}
} // namespace

bool Vesk_Behaviour_BTC_Condition::IsBinaryOperator(s32 iOperator)
{
    // Relies on the binary operators being numbered without gaps, from less to not equal. A new
    // operator placed inside that range would be given a right operand by DoTest.
    return iOperator >= VESK_CONDITION_OP_LESS && iOperator <= VESK_CONDITION_OP_NOT_EQUAL;
}

bool Vesk_Behaviour_BTC_Condition::Apply(s32 iOperator, const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight,
                                         bool& rbAccepted)
{
    // Set up front so that each accepted case can return directly; a case that cannot use its
    // operands breaks out to the shared refusal at the end.
    rbAccepted = true;
    Kelto_Any_Object xObject;
    bool bValue = false;
    int iOrder = 0;
    switch (iOperator)
    {
    case VESK_CONDITION_OP_OBJECT_SET:
    case VESK_CONDITION_OP_OBJECT_UNSET:
        if (!xLeft.GetValue(xObject))
            break;
        // Comparing two bools serves both operators: an unregistered GUID makes the left side
        // false, which matches the false of the unset operator and so answers true.
        return (xObject.m_uGuid != KELTO_GUID_UNREGISTERED) == (iOperator == VESK_CONDITION_OP_OBJECT_SET);
    case VESK_CONDITION_OP_IS_TRUE:
    case VESK_CONDITION_OP_IS_FALSE:
        if (!xLeft.GetValue(bValue))
            break;
        // The same folding: a false value under the is-false operator gives false == false, which
        // is true.
        return bValue == (iOperator == VESK_CONDITION_OP_IS_TRUE);
    case VESK_CONDITION_OP_LESS:
    case VESK_CONDITION_OP_LESS_EQUAL:
    case VESK_CONDITION_OP_GREATER_EQUAL:
    case VESK_CONDITION_OP_GREATER:
        // Kinds are compared first, so nothing is converted: an int 3 against a float 3.0 is
        // refused rather than found equal in order.
        if (xLeft.GetType() != xRight.GetType() || !Ordered(xLeft, xRight, iOrder))
            break;
        if (iOperator == VESK_CONDITION_OP_LESS)
            return iOrder < 0;
        if (iOperator == VESK_CONDITION_OP_LESS_EQUAL)
            return iOrder <= 0;
        if (iOperator == VESK_CONDITION_OP_GREATER_EQUAL)
            return iOrder >= 0;
        return iOrder > 0;
    case VESK_CONDITION_OP_EQUAL:
    case VESK_CONDITION_OP_NOT_EQUAL:
        // A refused pair answers false for not-equal too; operands that cannot be compared are not
        // reported as different.
        if (xLeft.GetType() != xRight.GetType() || !Equal(xLeft, xRight, bValue))
            break;
        return bValue == (iOperator == VESK_CONDITION_OP_EQUAL);
    default:
        // No operator, or a value beyond the table: nothing to apply.
        break;
    }
    // Reached just by the breaks above. The false returned here means no answer, and rbAccepted is
    // what tells it from a real false.
    rbAccepted = false;
    return false;
}

bool Vesk_Behaviour_BTC_Condition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CONDITION || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_Condition::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    // The type check has to come before the static_cast. Missing or foreign parameters give a
    // plain false and do not mark the node failed, unlike the unresolved operands below.
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_CONDITION))
        return false;
    const Vesk_BehaviourParams_BTC_Condition* pxParams = static_cast<const Vesk_BehaviourParams_BTC_Condition*>(pxBase);
    Kelto_Any_Type xLeft, xRight;
    if (!pxParams->m_xLeftValue.GetValue(this, xLeft, Kelto_Any_Type()))
    {
        SetFailed(true);
        return false;
    }
    // The one-operand operators never look at the right operand, even one that cannot resolve.
    if (IsBinaryOperator(pxParams->m_iOperator) && !pxParams->m_xRightValue.GetValue(this, xRight, Kelto_Any_Type()))
    {
        SetFailed(true);
        return false;
    }
    bool bAccepted = false;
    const bool bResult = Apply(pxParams->m_iOperator, xLeft, xRight, bAccepted);
    // A refused comparison marks the node failed; an accepted one that is merely false does not.
    if (!bAccepted)
        SetFailed(true);
    return bResult;
}

bool Vesk_Behaviour_BTC_Condition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version comes first and the base block second, the order in which WriteToChunkStream
    // puts them. The reads below start where the base block ends.
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_Condition", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Older blocks kept copies of the parameters; they are read past and dropped.
    if (uVersion == 3)
    {
        Vesk_MetaValue xDropped;
        s32 iDropped = 0;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        // Version 3 held a value, an integer and a second value, so the integer must be consumed
        // between the two reads.
        xStream >> iDropped;
        return xDropped.ReadFromChunkStream(xStream);
    }
    if (uVersion == 1 || uVersion == 2)
    {
        u32 uDropped = 0;
        s32 iDropped = 0;
        bool bDropped = false;
        // Nothing is kept, but the count, order and types of these reads must stay as they are,
        // because each one moves the stream to the next field.
        xStream >> uDropped >> uDropped >> uDropped >> iDropped >> bDropped >> uDropped >> uDropped >> uDropped;
        Kelto_Any_Type xDropped;
        // Versions 1 and 2 share the fields above and differ in how the trailing value is read.
        return uVersion == 1 ? xDropped.OldReadFromChunkStream(xStream) : xDropped.ReadCheckedFromChunkStream(xStream);
    }
    return true;
}

void Vesk_Behaviour_BTC_Condition::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
