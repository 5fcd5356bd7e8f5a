/*
 * Builds the nodes of an expression tree and gives each kind its evaluation, its text and its
 * chunk form. Evaluation is pull-based: an operator asks its operands for values through
 * GetOperandValue, converts them, and returns false as soon as one fails, so a failure climbs to
 * whoever asked. Leaves supply the values: constants from themselves, blackboard variables through
 * the context's fetcher, and properties and blueprint parameters mainly through the installed
 * services, which are looked up on each call and may be null. Assign is the one operator that
 * writes; it hands its value to the Store method of a blackboard variable or property leaf. Each
 * WriteToChunkStream fixes a field order that the matching ReadFromChunkStream relies on.
 */
#include "kelto/independent/core/kelto_any_expression_elements.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Shared by the operator, constant, blackboard variable, blackboard reference and blueprint
// parameter records, so changing it changes what all of them write and expect at once.
const u32 uCHUNK_VERSION = 0;
// From version 1 a property record carries its level count; from version 2 it also ends with two
// extra bytes. The reader still handles records without them.
const u32 PROPERTY_CHUNK_VERSION = 2;
// Property hash under which an owner entity is asked for a blueprint parameter; the parameter
// reference travels as the property's argument.
const u32 BLUEPRINT_PARAM_PROPERTY = 0x139F0FABu;
const u32 GUID_SERVER = 0;
// Used for source kind 4 only. IsPlayerOrServer does not accept it, so a property with source kind
// 1 and this GUID goes to the entity lookup.
const u32 GUID_PLAYER = 3;
const u32 GUID_FIRST_PLAYER = 1000;
const u32 GUID_LAST_PLAYER = 99999;
const f32 RADIANS_TO_DEGREES = 57.295776f;

// What a property that needs no argument is passed.
const Kelto_Any_Type s_xNoArgument;

// Reads an Int or a Float as a Float, trying Int first. An Int beyond 24 bits of magnitude may be
// rounded: 16777217 becomes 16777216.
bool GetNumeric(const Kelto_Any_Type& xValue, f32& fOut)
{
    s32 i = 0;
    if (xValue.GetValue(i))
    {
        fOut = static_cast<f32>(i);
        return true;
    }
    return xValue.GetValue(fOut);
}

// Both operands in order, each into a fresh value; the first failure ends it.
bool GetTwoOperands(const Kelto_Any_ExpressionElement& xElement, Kelto_Any_Type& a, Kelto_Any_Type& b,
                    const Kelto_Any_ExpressionContext* pxContext)
{
    // The short circuit means operand 1 is not evaluated when operand 0 fails, which matters when
    // operand 1 has an effect of its own, such as an Assign.
    return xElement.GetOperandValue(0, a, pxContext) && xElement.GetOperandValue(1, b, pxContext);
}

// Both operands are evaluated before either is converted, so a non-numeric first operand does not
// stop the second from being evaluated.
bool GetTwoNumerics(const Kelto_Any_ExpressionElement& xElement, f32& a, f32& b,
                    const Kelto_Any_ExpressionContext* pxContext)
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    return GetTwoOperands(xElement, xA, xB, pxContext) && GetNumeric(xA, a) && GetNumeric(xB, b);
}

bool GetTwoVectors(const Kelto_Any_ExpressionElement& xElement, Kelto_Vector_3& a, Kelto_Vector_3& b,
                   const Kelto_Any_ExpressionContext* pxContext)
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    return GetTwoOperands(xElement, xA, xB, pxContext) && xA.GetValue(a) && xB.GetValue(b);
}

// A null context finds no blackboard, which the callers treat like an unknown one: they fail, or
// show the missing text.
Kelto_Blackboard* FindBlackboard(const Kelto_Any_ExpressionContext* pxContext, u32 uBlackboardHashID)
{
    return pxContext ? pxContext->GetBlackboard(uBlackboardHashID) : nullptr;
}

// The entity whose reference the blackboard variable holds.
bool GetReferencedObject(Kelto_Any_ExpressionServices& xServices, const Kelto_Any_ExpressionContext* pxContext,
                         const Kelto_Any_BlackboardVar& xReference, Kelto_Any_Object& rxObject)
{
    // Three steps have to succeed: the blackboard is found, the variable has a value, and that
    // value is an object reference. Whether the entity still exists is not checked here.
    Kelto_Blackboard* pxBlackboard = FindBlackboard(pxContext, xReference.m_uBlackboardHashID);
    Kelto_Any_Type xVariable;
    return pxBlackboard && xServices.GetVariableValue(pxBlackboard, xReference.m_uVariableHashID, xVariable) &&
           xVariable.GetValue(rxObject);
}

bool IsPlayerOrServer(u32 uGUID)
{
    // Both ends of the player range are included: 1000 and 99999 are players, 999 and 100000 are
    // not.
    return uGUID == GUID_SERVER || (uGUID >= GUID_FIRST_PLAYER && uGUID <= GUID_LAST_PLAYER);
}

// An Int target takes a Float truncated toward zero; values beyond the Int
// range saturate and NaN becomes 0 (the plain conversion is undefined there).
Kelto_Any_Type ConvertForIntTarget(bool bTargetIsInt, const Kelto_Any_Type& xValue)
{
    // Only a Float headed for an Int target is changed: 2.9 becomes 2 and -2.9 becomes -2. Other
    // values pass through as they are, and the store decides whether to accept them.
    f32 f = 0.0f;
    if (!bTargetIsInt || !xValue.GetValue(f))
        return xValue;
    // NaN is the only value that differs from itself. It has to be caught first, because both
    // range tests below are false for it and it would reach the cast.
    if (f != f)
        return Kelto_Any_Type(static_cast<s32>(0));
    // The bound is 2^31 because 2147483647 has no exact Float; the largest Float below the bound
    // is 2147483520, which still fits an Int.
    if (f >= 2147483648.0f)
        return Kelto_Any_Type(static_cast<s32>(0x7FFFFFFF));
    // -2^31 itself fits an Int, so including it here gives the same result as the cast would.
    if (f <= -2147483648.0f)
        return Kelto_Any_Type(static_cast<s32>(-0x7FFFFFFF - 1));
    return Kelto_Any_Type(static_cast<s32>(f));
}

// Consumes the leading version word, or returns false and leaves both stream and uVersion alone
// when fewer than four bytes remain. Judging the version is left to the caller.
bool ReadOperatorVersion(Kelto_Chunk_Stream& xStream, u32& uVersion)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    xStream >> uVersion;
    return true;
}

// Blackboards, entities and the server live in systems above this one; they
// answer through the installed services.
Kelto_Any_ExpressionServices* Services()
{
    // Fetched anew on each use rather than kept, since Install can replace or remove the services
    // at any time. Callers have to test for null.
    return Kelto_Any_ExpressionServices::Get();
}
} // namespace

// ---------------------------------------------------------------------------
// Factory

Kelto_Any_ExpressionElement* CreateTreeNode(u32 uTypeID)
{
    // The caller owns the returned element, which still has its default payload and no operands. A
    // new element kind needs a case here, or its type yields null.
    switch (uTypeID)
    {
    case KELTO_EXPRESSION_ABS: return KELTO_NEW Kelto_Any_ExpressionElement_Abs;
    case KELTO_EXPRESSION_LENGTH: return KELTO_NEW Kelto_Any_ExpressionElement_Length;
    case KELTO_EXPRESSION_DISTANCE: return KELTO_NEW Kelto_Any_ExpressionElement_Distance;
    case KELTO_EXPRESSION_ANGLE: return KELTO_NEW Kelto_Any_ExpressionElement_Angle;
    case KELTO_EXPRESSION_NOT: return KELTO_NEW Kelto_Any_ExpressionElement_Not;
    case KELTO_EXPRESSION_RANDOM: return KELTO_NEW Kelto_Any_ExpressionElement_Random;
    case KELTO_EXPRESSION_TERNARY: return KELTO_NEW Kelto_Any_ExpressionElement_Ternary;
    case KELTO_EXPRESSION_VECTOR: return KELTO_NEW Kelto_Any_ExpressionElement_Vector;
    case KELTO_EXPRESSION_NORMALISE: return KELTO_NEW Kelto_Any_ExpressionElement_Normalise;
    case KELTO_EXPRESSION_ADD: return KELTO_NEW Kelto_Any_ExpressionElement_Add;
    case KELTO_EXPRESSION_SUBTRACT: return KELTO_NEW Kelto_Any_ExpressionElement_Subtract;
    case KELTO_EXPRESSION_MULTIPLY: return KELTO_NEW Kelto_Any_ExpressionElement_Multiply;
    case KELTO_EXPRESSION_DIVIDE: return KELTO_NEW Kelto_Any_ExpressionElement_Divide;
    case KELTO_EXPRESSION_AND: return KELTO_NEW Kelto_Any_ExpressionElement_And;
    case KELTO_EXPRESSION_OR: return KELTO_NEW Kelto_Any_ExpressionElement_Or;
    case KELTO_EXPRESSION_EQUALS: return KELTO_NEW Kelto_Any_ExpressionElement_Equals;
    case KELTO_EXPRESSION_NOTEQUALS: return KELTO_NEW Kelto_Any_ExpressionElement_NotEquals;
    case KELTO_EXPRESSION_GREATERTHAN: return KELTO_NEW Kelto_Any_ExpressionElement_GreaterThan;
    case KELTO_EXPRESSION_GREATERTHANEQUALS: return KELTO_NEW Kelto_Any_ExpressionElement_GreaterThanEquals;
    case KELTO_EXPRESSION_LESSTHAN: return KELTO_NEW Kelto_Any_ExpressionElement_LessThan;
    case KELTO_EXPRESSION_LESSTHANEQUALS: return KELTO_NEW Kelto_Any_ExpressionElement_LessThanEquals;
    case KELTO_EXPRESSION_ASSIGN: return KELTO_NEW Kelto_Any_ExpressionElement_Assign;
    case KELTO_EXPRESSION_BLANK: return KELTO_NEW Kelto_Any_ExpressionElement_Blank;
    case KELTO_EXPRESSION_CONSTANT: return KELTO_NEW Kelto_Any_ExpressionElement_Constant;
    case KELTO_EXPRESSION_BBDVAR: return KELTO_NEW Kelto_Any_ExpressionElement_BBDVar;
    case KELTO_EXPRESSION_PROPERTY: return KELTO_NEW Kelto_Any_ExpressionElement_Property;
    case KELTO_EXPRESSION_BPPARAM: return KELTO_NEW Kelto_Any_ExpressionElement_BPParam;
    default: break;
    }
    KELTO_ASSERTF(false, "CreateTreeNode - unhandled type (%u)", uTypeID);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Operators

bool Kelto_Any_ExpressionOperator::IsValid(u32 uArgument) const
{
    // One override serves the operators: Blank is refused by its type, and the others are left to
    // the base check.
    return GetTypeHash() != KELTO_EXPRESSION_BLANK && Kelto_Any_ExpressionElement::IsValid(uArgument);
}

// Gives the operator's name alone; operands are not rendered here and the context is not needed.
void Kelto_Any_ExpressionOperator::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                                    const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    if (pcBuffer && uBufferLength)
        Kelto_StringUtil::Copy(pcBuffer, GetOperatorName(), uBufferLength);
}

void Kelto_Any_ExpressionOperator::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // An operator has no payload of its own, so the version word is its whole record here.
    xStream << uCHUNK_VERSION;
}

bool Kelto_Any_ExpressionOperator::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // Too few bytes is the only thing that makes this read return false; a different version is
    // left to the assert below.
    if (!ReadOperatorVersion(xStream, uVersion))
        return false;
    KELTO_ASSERT(uVersion == uCHUNK_VERSION, "Chunk error");
    return true;
}

bool Kelto_Any_ExpressionElement_Abs::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    // The result is a Float even for an Int operand: Abs of Int -3 gives 3.0. On failure rxResult
    // is not touched.
    Kelto_Any_Type xValue;
    f32 f = 0.0f;
    if (!GetOperandValue(0, xValue, pxContext) || !GetNumeric(xValue, f))
        return false;
    rxResult = std::fabs(f);
    return true;
}

bool Kelto_Any_ExpressionElement_Length::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xValue;
    Kelto_Vector_3 v;
    // Accepts only a Vector; a plain number fails instead of being treated as its own length.
    if (!GetOperandValue(0, xValue, pxContext) || !xValue.GetValue(v))
        return false;
    rxResult = v.Magnitude();
    return true;
}

bool Kelto_Any_ExpressionElement_Distance::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Vector_3 a;
    Kelto_Vector_3 b;
    if (!GetTwoVectors(*this, a, b, pxContext))
        return false;
    // The order of the operands does not matter, since a - b and b - a have the same length.
    rxResult = (a - b).Magnitude();
    return true;
}

bool Kelto_Any_ExpressionElement_Angle::Evaluate(Kelto_Any_Type& rxResult,
                                                 const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Vector_3 a;
    Kelto_Vector_3 b;
    if (!GetTwoVectors(*this, a, b, pxContext))
        return false;
    // These are local copies, so normalising them does not alter the operands. Unit length is what
    // makes the dot product equal the cosine of the angle.
    a.Normalise();
    b.Normalise();
    // Rounding can carry the dot product of parallel unit vectors just past 1.
    f32 fDot = a.Dot(b);
    // std::acos returns NaN outside -1 to 1, so the clamp is needed at both ends: 1.0000001
    // becomes 1 and gives 0 degrees, -1.0000001 becomes -1 and gives about 180.
    fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
    // For (1,0,0) and (0,1,0) the dot product is 0, acos gives about 1.5708 and the result is
    // about 90 degrees. The angle is unsigned, so swapping the operands changes nothing.
    rxResult = std::acos(fDot) * RADIANS_TO_DEGREES;
    return true;
}

bool Kelto_Any_ExpressionElement_Not::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xValue;
    bool b = false;
    // Only a value readable as a bool is accepted; numbers are not passed through GetNumeric
    // first.
    if (!GetOperandValue(0, xValue, pxContext) || !xValue.GetValue(b))
        return false;
    rxResult = !b;
    return true;
}

bool Kelto_Any_ExpressionElement_Random::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    f32 a = 0.0f;
    f32 b = 0.0f;
    if (!GetTwoNumerics(*this, a, b, pxContext))
        return false;
    // The bounds may come in either order: operands 5 and 2 draw from 2 to 5. A new number is
    // drawn on each evaluation, so evaluating the same tree twice can give different results.
    rxResult = a < b ? Kelto_Random::GetFloatInRange(a, b) : Kelto_Random::GetFloatInRange(b, a);
    return true;
}

bool Kelto_Any_ExpressionElement_Ternary::Evaluate(Kelto_Any_Type& rxResult,
                                                   const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xCondition;
    bool b = false;
    if (!GetOperandValue(0, xCondition, pxContext) || !xCondition.GetValue(b))
        return false;
    // Only the chosen branch is evaluated, so a failure or a store in the other has no effect. The
    // result keeps whatever kind that branch produces, and the two branches may differ in kind.
    return GetOperandValue(b ? 1 : 2, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_Vector::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    // The components are gathered here first, so rxResult is written only once all three operands
    // have proved numeric. Int and Float operands may be mixed.
    f32 af[3];
    for (u32 u = 0; u < 3; ++u)
    {
        Kelto_Any_Type xValue;
        if (!GetOperandValue(u, xValue, pxContext) || !GetNumeric(xValue, af[u]))
            return false;
    }
    rxResult = Kelto_Vector_3(af[0], af[1], af[2]);
    return true;
}

bool Kelto_Any_ExpressionElement_Normalise::Evaluate(Kelto_Any_Type& rxResult,
                                                     const Kelto_Any_ExpressionContext* pxContext) const
{
    // The operand is evaluated straight into rxResult and normalised in place. If it turns out not
    // to be a Vector, the call fails with the operand's value left in rxResult, so callers must
    // not read it after false.
    if (!GetOperandValue(0, rxResult, pxContext))
        return false;
    Kelto_Vector_3* pxVector = rxResult.GetValuePointer<Kelto_Vector_3>();
    if (!pxVector)
        return false;
    pxVector->Normalise();
    return true;
}

namespace
{
// Add and Subtract: two Vectors, or two numerics; a Vector and a number fail.
bool EvaluateSum(const Kelto_Any_ExpressionElement& xElement, f32 fSign, Kelto_Any_Type& rxResult,
                 const Kelto_Any_ExpressionContext* pxContext)
{
    // Only whether fSign is positive matters: positive adds, anything else subtracts. Numbers are
    // summed as Floats, so Int 3 plus Int 4 gives Float 7.0.
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    if (!GetTwoOperands(xElement, xA, xB, pxContext))
        return false;
    Kelto_Vector_3 va;
    Kelto_Vector_3 vb;
    const bool bVectorA = xA.GetValue(va);
    const bool bVectorB = xB.GetValue(vb);
    if (bVectorA && bVectorB)
    {
        rxResult = fSign > 0.0f ? va + vb : va - vb;
        return true;
    }
    f32 a = 0.0f;
    f32 b = 0.0f;
    // At this point at most one operand is a Vector, and having one at all is the mixed case that
    // fails.
    if (bVectorA || bVectorB || !GetNumeric(xA, a) || !GetNumeric(xB, b))
        return false;
    rxResult = fSign > 0.0f ? a + b : a - b;
    return true;
}

// Both sides are compared as Floats, so Int 3 >= Float 3.0 is true. Large Ints can collapse to the
// same Float: 16777216 < 16777217 gives false. With NaN on either side each of these comparisons
// is false.
bool EvaluateComparison(const Kelto_Any_ExpressionElement& xElement, u32 uType, Kelto_Any_Type& rxResult,
                        const Kelto_Any_ExpressionContext* pxContext)
{
    f32 a = 0.0f;
    f32 b = 0.0f;
    if (!GetTwoNumerics(xElement, a, b, pxContext))
        return false;
    bool bResult = false;
    switch (uType)
    {
    case KELTO_EXPRESSION_GREATERTHAN: bResult = a > b; break;
    case KELTO_EXPRESSION_GREATERTHANEQUALS: bResult = a >= b; break;
    case KELTO_EXPRESSION_LESSTHAN: bResult = a < b; break;
    // Stands for LessThanEquals. Another type passed in would also end up here, so a new
    // comparison needs its own case.
    default: bResult = a <= b; break;
    }
    rxResult = bResult;
    return true;
}

// Compares the variants with their own operator, without the Float conversion the ordering
// comparisons use, so how differing kinds compare is decided there.
bool EvaluateEquality(const Kelto_Any_ExpressionElement& xElement, bool bEqual, Kelto_Any_Type& rxResult,
                      const Kelto_Any_ExpressionContext* pxContext)
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    if (!GetTwoOperands(xElement, xA, xB, pxContext))
        return false;
    // Comparing with bEqual flips the answer for NotEquals: for unequal values, false == false
    // gives true. An operand that fails to evaluate fails the whole element and does not count as
    // unequal.
    rxResult = (xA == xB) == bEqual;
    return true;
}

// And and Or evaluate both operands before looking at either.
bool EvaluateLogical(const Kelto_Any_ExpressionElement& xElement, bool bAnd, Kelto_Any_Type& rxResult,
                     const Kelto_Any_ExpressionContext* pxContext)
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    bool a = false;
    bool b = false;
    // Because both are needed, an Or whose first operand is true still fails when the second fails
    // or is not a bool. Use Ternary where one side must be skipped.
    if (!GetTwoOperands(xElement, xA, xB, pxContext) || !xA.GetValue(a) || !xB.GetValue(b))
        return false;
    rxResult = bAnd ? (a && b) : (a || b);
    return true;
}
} // namespace

bool Kelto_Any_ExpressionElement_Add::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    // The second argument is only a sign that selects addition; it does not scale the result.
    return EvaluateSum(*this, 1.0f, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_Subtract::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateSum(*this, -1.0f, rxResult, pxContext);
}

// The kinds of the operands choose the product: two Vectors give their dot product, a Vector and a
// number give a scaled Vector in either order, and two numbers give a Float.
bool Kelto_Any_ExpressionElement_Multiply::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    if (!GetTwoOperands(*this, xA, xB, pxContext))
        return false;
    Kelto_Vector_3 va(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 vb(0.0f, 0.0f, 0.0f);
    const bool bVectorA = xA.GetValue(va);
    const bool bVectorB = xB.GetValue(vb);
    if (bVectorA && bVectorB)
    {
        // The result is a Float here, not a Vector: (1,2,3) times (4,5,6) gives 4 + 10 + 18 = 32.
        rxResult = va.Dot(vb);
        return true;
    }
    f32 a = 0.0f;
    f32 b = 0.0f;
    // Once xA is a Vector, xB can only be a number, because the case of two Vectors has already
    // returned.
    if (bVectorA)
    {
        if (!GetNumeric(xB, b))
            return false;
        rxResult = va * b;
        return true;
    }
    if (!GetNumeric(xA, a))
        return false;
    // The number came first, as in 2 * (1,2,3), which gives (2,4,6).
    if (bVectorB)
    {
        rxResult = vb * a;
        return true;
    }
    if (!GetNumeric(xB, b))
        return false;
    rxResult = a * b;
    return true;
}

bool Kelto_Any_ExpressionElement_Divide::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xA;
    Kelto_Any_Type xB;
    if (!GetTwoOperands(*this, xA, xB, pxContext))
        return false;
    Kelto_Vector_3 va;
    f32 a = 0.0f;
    f32 b = 0.0f;
    // The divisor is checked before the dividend is looked at. It has to be a number, so dividing
    // by a Vector fails, and zero of either sign fails instead of producing an infinity or NaN.
    if (!GetNumeric(xB, b) || b == 0.0f)
        return false;
    if (xA.GetValue(va))
    {
        rxResult = va * (1.0f / b);
        return true;
    }
    if (!GetNumeric(xA, a))
        return false;
    // Int operands have already become Floats, so 7 / 2 gives 3.5 and not 3.
    rxResult = a / b;
    return true;
}

bool Kelto_Any_ExpressionElement_And::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateLogical(*this, true, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_Or::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateLogical(*this, false, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_Equals::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateEquality(*this, true, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_NotEquals::Evaluate(Kelto_Any_Type& rxResult,
                                                     const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateEquality(*this, false, rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_GreaterThan::Evaluate(Kelto_Any_Type& rxResult,
                                                       const Kelto_Any_ExpressionContext* pxContext) const
{
    // The element's own type hash selects the comparison inside the shared helper; the three
    // methods below work the same way.
    return EvaluateComparison(*this, GetTypeHash(), rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_GreaterThanEquals::Evaluate(Kelto_Any_Type& rxResult,
                                                             const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateComparison(*this, GetTypeHash(), rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_LessThan::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateComparison(*this, GetTypeHash(), rxResult, pxContext);
}

bool Kelto_Any_ExpressionElement_LessThanEquals::Evaluate(Kelto_Any_Type& rxResult,
                                                          const Kelto_Any_ExpressionContext* pxContext) const
{
    return EvaluateComparison(*this, GetTypeHash(), rxResult, pxContext);
}

// Operand 0 is the target and operand 1 the value. The target is not evaluated; it is only asked
// to store. rxResult is never written, so a true return means the store succeeded, not that a
// value was produced.
bool Kelto_Any_ExpressionElement_Assign::Evaluate(Kelto_Any_Type& /*rxResult*/,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_Type xValue;
    // Evaluated before the store, so an assignment whose value reads its own target sees the old
    // content: with x at 4, x = x + 1 computes from 4 and stores 5.
    if (!GetOperandValue(1, xValue, pxContext))
        return false;
    const Kelto_Any_ExpressionElement* pxTarget = GetChild(0);
    if (!pxTarget)
        return false;
    // The type hash has to identify the class exactly, since the cast relies on it with no further
    // check. Targets other than these two leaf kinds are refused.
    if (pxTarget->GetTypeHash() == KELTO_EXPRESSION_BBDVAR)
        return static_cast<const Kelto_Any_ExpressionElement_BBDVar*>(pxTarget)->Store(xValue, pxContext);
    if (pxTarget->GetTypeHash() == KELTO_EXPRESSION_PROPERTY)
        return static_cast<const Kelto_Any_ExpressionElement_Property*>(pxTarget)->Store(xValue, pxContext);
    return false;
}

bool Kelto_Any_ExpressionElement_Blank::Evaluate(Kelto_Any_Type& /*rxResult*/,
                                                 const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    // Fails without exception, so an operator that evaluates a Blank operand fails with it.
    return false;
}

// ---------------------------------------------------------------------------
// Constant

bool Kelto_Any_ExpressionElement_Constant::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    // Succeeds even for a constant that holds no value yet; IsValid is what reports that state.
    rxResult = m_xValue;
    return true;
}

bool Kelto_Any_ExpressionElement_Constant::IsValid(u32 uArgument) const
{
    return Kelto_Any_ExpressionElement::IsValid(uArgument) && m_xValue.GetType() != Kelto_Any_Types::TYPE_NONE;
}

void Kelto_Any_ExpressionElement_Constant::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                                            const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    if (!pcBuffer || !uBufferLength)
        return;
    if (m_xValue.IsEmpty())
    {
        Kelto_StringUtil::Copy(pcBuffer, "Constant...", uBufferLength);
        return;
    }
    Kelto_String xText;
    m_xValue.AppendToString(xText);
    // A null passed for %s is undefined, so an absent string is shown as empty text.
    const char* szText = xText.GetString() ? xText.GetString() : "";
    // Only Vectors get surrounding parentheses, which keep their components together as one value
    // in the text.
    Kelto_PrintfToBfr(pcBuffer, m_xValue.GetType() == Kelto_Any_Types::TYPE_VECTOR ? "(%s)" : "%s", uBufferLength, true,
                      szText);
}

void Kelto_Any_ExpressionElement_Constant::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    m_xValue.WriteToChunkStream(xStream);
}

bool Kelto_Any_ExpressionElement_Constant::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // Covers the version word and the smallest possible value record together, before anything is
    // consumed.
    if (xStream.GetBytesLeft() < 4 + Kelto_Any_Type::MIN_RECORD_BYTES)
        return false;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= uCHUNK_VERSION, "Unexpected chunk version");
    m_xValue.ReadFromChunkStream(xStream);
    return true;
}

// ---------------------------------------------------------------------------
// Blackboard variable

bool Kelto_Any_ExpressionElement_BBDVar::Evaluate(Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    // Blackboards are found through the context, while their variables are read through the
    // services, so both are required.
    Kelto_Blackboard* pxBlackboard = FindBlackboard(pxContext, m_xReference.m_uBlackboardHashID);
    Kelto_Any_ExpressionServices* pxServices = Services();
    if (!pxBlackboard || !pxServices)
        return false;
    // Read into a local first so that a failed lookup leaves rxResult unchanged.
    Kelto_Any_Type xValue;
    if (!pxServices->GetVariableValue(pxBlackboard, m_xReference.m_uVariableHashID, xValue))
        return false;
    rxResult = xValue;
    return true;
}

bool Kelto_Any_ExpressionElement_BBDVar::IsValid(u32 uArgument) const
{
    // Only the variable hash is required here, whereas a property with a blackboard source needs
    // both hashes. A valid element can still fail to evaluate when the variable cannot be found.
    return Kelto_Any_ExpressionElement::IsValid(uArgument) && m_xReference.m_uVariableHashID != 0;
}

void Kelto_Any_ExpressionElement_BBDVar::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                                          const Kelto_Any_ExpressionContext* pxContext) const
{
    if (!pcBuffer || !uBufferLength)
        return;
    if (m_xReference.m_uVariableHashID == 0)
    {
        Kelto_StringUtil::Copy(pcBuffer, "BBD Var...", uBufferLength);
        return;
    }
    Kelto_Blackboard* pxBlackboard = FindBlackboard(pxContext, m_xReference.m_uBlackboardHashID);
    Kelto_Any_ExpressionServices* pxServices = Services();
    // The name is looked up through the live blackboard, so the text depends on the context:
    // without one that finds the blackboard, a set reference is shown as missing.
    const char* szVariable =
        pxBlackboard && pxServices ? pxServices->GetVariableName(pxBlackboard, m_xReference.m_uVariableHashID) : nullptr;
    // A non-null szVariable proves that pxServices and pxBlackboard are non-null too, which is why
    // neither is tested again.
    const char* szBlackboard = szVariable ? pxServices->GetBlackboardName(pxBlackboard) : nullptr;
    if (szVariable)
        Kelto_PrintfToBfr(pcBuffer, "%s.%s", uBufferLength, true, szBlackboard ? szBlackboard : "", szVariable);
    else
        Kelto_StringUtil::Copy(pcBuffer, "Missing BBD Var", uBufferLength);
}

void Kelto_Any_ExpressionElement_BBDVar::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The first version belongs to the element and the second to the reference inside it. Both are
    // needed, since the reader consumes them in separate steps; the record is four words, 16
    // bytes.
    xStream << uCHUNK_VERSION << uCHUNK_VERSION << m_xReference.m_uBlackboardHashID << m_xReference.m_uVariableHashID;
}

namespace
{
// The blackboard-variable reference: version, blackboard hash, variable hash.
bool ReadBlackboardReference(Kelto_Chunk_Stream& xStream, Kelto_Any_BlackboardVar& rxReference)
{
    // Three words of four bytes each. The property reader uses this function too, so a change of
    // layout affects both kinds of record.
    if (xStream.GetBytesLeft() < 12)
        return false;
    u32 uVersion = 0;
    xStream >> uVersion;
    // The hashes are not read when the version is unknown, so rxReference keeps its earlier
    // content.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk version in BBD var ref");
        return false;
    }
    xStream >> rxReference.m_uBlackboardHashID >> rxReference.m_uVariableHashID;
    return true;
}
} // namespace

bool Kelto_Any_ExpressionElement_BBDVar::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // Unlike the plain operators, a different element version fails the read, because a payload
    // follows whose layout depends on it.
    if (!ReadOperatorVersion(xStream, uVersion) || uVersion != uCHUNK_VERSION)
        return false;
    return ReadBlackboardReference(xStream, m_xReference);
}

bool Kelto_Any_ExpressionElement_BBDVar::Store(const Kelto_Any_Type& xValue,
                                               const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Blackboard* pxBlackboard = FindBlackboard(pxContext, m_xReference.m_uBlackboardHashID);
    Kelto_Any_ExpressionServices* pxServices = Services();
    if (!pxBlackboard || !pxServices)
        return false;
    // Read only to learn whether the variable is an Int: storing 2.9 into an Int variable stores
    // 2. The outcome is not checked, because the set call that follows decides whether the store
    // succeeds.
    Kelto_Any_Type xCurrent;
    pxServices->GetVariableValue(pxBlackboard, m_xReference.m_uVariableHashID, xCurrent);
    return pxServices->SetVariableValue(pxBlackboard, m_xReference.m_uVariableHashID,
                                        ConvertForIntTarget(xCurrent.IsType<s32>(), xValue));
}

// ---------------------------------------------------------------------------
// Property

Kelto_Any_ExpressionElement_Property::Kelto_Any_ExpressionElement_Property()
    : m_uSourceKind(1), m_uGUID(KELTO_GUID_UNREGISTERED), m_xReference(0, 0)
{
    // A zero hash after the first level marks the end of the path, so clearing these makes unused
    // levels end it. With the unregistered GUID and source kind 1 set above, a new element is not
    // valid until it is filled in.
    for (u32 u = 0; u < NUM_LEVELS; ++u)
    {
        m_auPropertyHashes[u] = 0;
        m_aiPropertyKinds[u] = 0;
    }
}

bool Kelto_Any_ExpressionElement_Property::Evaluate(Kelto_Any_Type& rxResult,
                                                    const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_ExpressionServices* pxServices = Services();
    if (!pxServices)
        return false;
    const u32 uProperty = m_auPropertyHashes[0];
    bool bFound = false;
    // The source kind says where level 0 is read: 0 from the entity a blackboard variable refers
    // to, 1 from a fixed GUID, 2 from the context's owner, 3 from the server and 4 from
    // GUID_PLAYER. Further levels are read from entities.
    switch (m_uSourceKind)
    {
    case 0:
    {
        Kelto_Any_Object xObject;
        if (!GetReferencedObject(*pxServices, pxContext, m_xReference, xObject))
            return false;
        bFound = pxServices->GetEntityProperty(xObject.m_uGuid, uProperty, rxResult, s_xNoArgument);
        break;
    }
    case 1:
        // The server and players are answered by the server's property service; another GUID is
        // looked up as an entity.
        bFound = IsPlayerOrServer(m_uGUID) ? pxServices->GetServerProperty(m_uGUID, uProperty, rxResult, s_xNoArgument)
                                           : pxServices->GetEntityProperty(m_uGUID, uProperty, rxResult, s_xNoArgument);
        break;
    case 2:
        // Without a context the unregistered GUID stands in for the owner, and the result is
        // whatever the service answers for that.
        bFound = pxServices->GetEntityProperty(pxContext ? pxContext->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               uProperty, rxResult, s_xNoArgument);
        break;
    case 3: bFound = pxServices->GetServerProperty(GUID_SERVER, uProperty, rxResult, s_xNoArgument); break;
    case 4: bFound = pxServices->GetServerProperty(GUID_PLAYER, uProperty, rxResult, s_xNoArgument); break;
    default: return false;
    }
    if (!bFound)
        return false;
    // Each further level reads from the object the previous level returned. With hashes A, B, 0, A
    // is read from the source, B from the object in A, and the zero ends the path with B's value
    // in rxResult.
    for (u32 uLevel = 1; uLevel < NUM_LEVELS; ++uLevel)
    {
        if (m_auPropertyHashes[uLevel] == 0)
            return true;
        // The object is copied out before rxResult is overwritten by the next read. If a later
        // level fails, rxResult may still hold an intermediate object.
        Kelto_Any_Object xObject;
        if (!rxResult.GetValue(xObject) ||
            !pxServices->GetEntityProperty(xObject.m_uGuid, m_auPropertyHashes[uLevel], rxResult, s_xNoArgument))
            return false;
    }
    return true;
}

bool Kelto_Any_ExpressionElement_Property::IsValid(u32 /*uArgument*/) const
{
    // Checks only that the source is filled in. Property hashes are not examined, and the base
    // check is not called.
    switch (m_uSourceKind)
    {
    case 0: return m_xReference.m_uBlackboardHashID != 0 && m_xReference.m_uVariableHashID != 0;
    case 1: return m_uGUID != KELTO_GUID_UNREGISTERED;
    case 2:
    case 3:
    case 4: return true;
    default: return false;
    }
}

void Kelto_Any_ExpressionElement_Property::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                                            const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    if (pcBuffer && uBufferLength)
        Kelto_StringUtil::Copy(pcBuffer, "Property...", uBufferLength);
}

void Kelto_Any_ExpressionElement_Property::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The order here is the order ReadFromChunkStream expects. All levels are written even when
    // the path is shorter, with zero hashes for the unused ones.
    xStream << PROPERTY_CHUNK_VERSION << NUM_LEVELS << m_uSourceKind;
    for (u32 u = 0; u < NUM_LEVELS; ++u)
        xStream << m_auPropertyHashes[u];
    // The second word is the version of the blackboard reference, which ReadBlackboardReference
    // checks for itself.
    xStream << m_uGUID << uCHUNK_VERSION << m_xReference.m_uBlackboardHashID << m_xReference.m_uVariableHashID;
    for (u32 u = 0; u < NUM_LEVELS; ++u)
        xStream << m_aiPropertyKinds[u];
    // One empty string per level holds the place of a name that the element does not keep; the
    // reader skips as many as there are levels.
    for (u32 u = 0; u < NUM_LEVELS; ++u)
        xStream.WriteChunkString("", 0);
    // Fills the two closing bytes of a version 2 record, which the reader skips.
    xStream << static_cast<u16>(0);
}

// Fields are filled as they are read, so a false return can leave the element partly overwritten.
bool Kelto_Any_ExpressionElement_Property::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(PROPERTY_CHUNK_VERSION, 0xFFFFFFFFu))
        return false;
    // A version 0 record has no count and describes a single level.
    u32 uNumLevels = 1;
    if (xReader.GetVersion() >= 1)
    {
        if (xStream.GetBytesLeft() < 4)
            return false;
        xStream >> uNumLevels;
    }
    // This test has to come before the size sum and the loops: it keeps the array writes in range
    // and stops a huge count from wrapping the multiplication.
    if (uNumLevels > NUM_LEVELS)
    {
        KELTO_ASSERTF(uNumLevels <= NUM_LEVELS, "Property path of %u levels; at most %u are held", uNumLevels,
                      NUM_LEVELS);
        return false;
    }
    // Source kind, hashes, GUID, reference, kinds and at least one word per name.
    if (xStream.GetBytesLeft() < 4 + 4 * uNumLevels + 4 + 12 + 4 * uNumLevels + 4 * uNumLevels)
        return false;
    xStream >> m_uSourceKind;
    // Levels beyond the recorded count are not touched; in a newly made element they are zero and
    // so end the path.
    for (u32 u = 0; u < uNumLevels; ++u)
        xStream >> m_auPropertyHashes[u];
    xStream >> m_uGUID;
    // The bytes are already accounted for, but an unknown reference version still fails the read.
    if (!ReadBlackboardReference(xStream, m_xReference))
        return false;
    for (u32 u = 0; u < uNumLevels; ++u)
        xStream >> m_aiPropertyKinds[u];
    for (u32 u = 0; u < uNumLevels; ++u)
        xStream.SkipStringObject();
    if (xReader.GetVersion() >= 2)
    {
        // Names vary in length, so the earlier size check cannot vouch for these two bytes.
        if (xStream.GetBytesLeft() < 2)
            return false;
        xStream.Skip(2);
    }
    return true;
}

bool Kelto_Any_ExpressionElement_Property::Store(const Kelto_Any_Type& xValue,
                                                 const Kelto_Any_ExpressionContext* pxContext) const
{
    Kelto_Any_ExpressionServices* pxServices = Services();
    if (!pxServices)
        return false;
    // The conversion goes by the property kind held in the element, where a blackboard store reads
    // the current value to find out.
    const Kelto_Any_Type xStored = ConvertForIntTarget(m_aiPropertyKinds[0] == Kelto_Any_Types::TYPE_INT, xValue);
    // The sources match those in Evaluate, but here the path leads to the object that owns the
    // last property, which is then written instead of read.
    switch (m_uSourceKind)
    {
    case 0:
    {
        Kelto_Any_Object xObject;
        if (!GetReferencedObject(*pxServices, pxContext, m_xReference, xObject))
            return false;
        return SetAlongPath(0, xObject, xStored);
    }
    case 1:
        // An entity GUID is wrapped as an object so that it can start the same walk as a reference
        // taken from a variable.
        return IsPlayerOrServer(m_uGUID) ? SetThroughServer(m_uGUID, xStored)
                                         : SetAlongPath(0, Kelto_Any_Object(m_uGUID, 0), xStored);
    case 2:
        return SetAlongPath(0, Kelto_Any_Object(pxContext ? pxContext->GetOwnerGUID() : KELTO_GUID_UNREGISTERED, 0),
                            xStored);
    case 3: return SetThroughServer(GUID_SERVER, xStored);
    case 4: return SetThroughServer(GUID_PLAYER, xStored);
    default: return false;
    }
}

// Walks from xObject, reading a reference at each level until the last hash in use, which is set.
// With hashes A, B, 0 and a start at level 0, A is read to find the next object and B is written
// on that object.
bool Kelto_Any_ExpressionElement_Property::SetAlongPath(u32 uLevel, const Kelto_Any_Object& xObject,
                                                        const Kelto_Any_Type& xValue) const
{
    Kelto_Any_ExpressionServices* pxServices = Services();
    // Levels follow each other without recursion: at most three.
    Kelto_Any_Object xCurrent = xObject;
    for (; uLevel < NUM_LEVELS; ++uLevel)
    {
        // Repeated at each step because every reference read along the way may name an entity that
        // does not exist.
        if (!pxServices || !pxServices->ServerEntityExists(xCurrent.m_uGuid))
            return false;
        // The index is tested before the array is read, so the last slot never looks past the end.
        // No following hash means this level is the one to write.
        if (uLevel + 1 >= NUM_LEVELS || m_auPropertyHashes[uLevel + 1] == 0)
            return pxServices->SetEntityProperty(xCurrent.m_uGuid, m_auPropertyHashes[uLevel], xValue, s_xNoArgument);
        Kelto_Any_Type xNext;
        // A successful GetValue replaces xCurrent with the next object, which is what moves the
        // walk on.
        if (!pxServices->GetEntityProperty(xCurrent.m_uGuid, m_auPropertyHashes[uLevel], xNext, s_xNoArgument) ||
            !xNext.GetValue(xCurrent))
            return false;
    }
    // Reached only when the starting level is already past the end; inside the loop the last level
    // always returns.
    return false;
}

bool Kelto_Any_ExpressionElement_Property::SetThroughServer(u32 uGUID, const Kelto_Any_Type& xValue) const
{
    Kelto_Any_ExpressionServices* pxServices = Services();
    if (!pxServices)
        return false;
    // With a one-level path the server property itself is the target.
    if (m_auPropertyHashes[1] == 0)
        return pxServices->SetServerProperty(uGUID, m_auPropertyHashes[0], xValue, s_xNoArgument);
    Kelto_Any_Type xNext;
    Kelto_Any_Object xObject;
    if (!pxServices->GetServerProperty(uGUID, m_auPropertyHashes[0], xNext, s_xNoArgument) || !xNext.GetValue(xObject))
        return false;
    // Level 0 has been used up by the server read, so the walk goes on from level 1 with the
    // object it returned.
    return SetAlongPath(1, xObject, xValue);
}

// ---------------------------------------------------------------------------
// Blueprint parameter

bool Kelto_Any_ExpressionElement_BPParam::Evaluate(Kelto_Any_Type& rxResult,
                                                   const Kelto_Any_ExpressionContext* pxContext) const
{
    // Without a context there is no owner, so the unregistered GUID is tested like any other.
    const u32 uOwner = pxContext ? pxContext->GetOwnerGUID() : KELTO_GUID_UNREGISTERED;
    Kelto_Any_ExpressionServices* pxServices = Services();
    // An owner entity resolves the parameter itself (its own blueprint first),
    // and its answer is final.
    if (pxServices && pxServices->ServerEntityExists(uOwner))
        return pxServices->GetEntityProperty(uOwner, BLUEPRINT_PARAM_PROPERTY, rxResult, Kelto_Any_Type(m_xParameter));
    // Used when there are no services or the owner is not an existing server entity: the value
    // then comes directly from the blueprint the reference names.
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(m_xParameter.m_uTypeHashID, m_xParameter.m_uBlueprintHashID);
    Kelto_Value xValue;
    if (!pxBlueprint || !pxBlueprint->GetParameterValue(m_xParameter.m_uParamHashID, xValue))
        return false;
    // Finding the parameter is not enough; the call also fails when its value cannot be converted
    // to the variant.
    return xValue.ConvertToAnyType(rxResult);
}

bool Kelto_Any_ExpressionElement_BPParam::IsValid(u32 /*uArgument*/) const
{
    return m_xParameter.IsSet();
}

void Kelto_Any_ExpressionElement_BPParam::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                                           const Kelto_Any_ExpressionContext* /*pxContext*/) const
{
    if (pcBuffer && uBufferLength)
        Kelto_StringUtil::Copy(pcBuffer, "BP Param...", uBufferLength);
}

void Kelto_Any_ExpressionElement_BPParam::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Five words: the version, the three hashes of the reference and a closing zero that the
    // reader skips.
    xStream << uCHUNK_VERSION << m_xParameter.m_uTypeHashID << m_xParameter.m_uBlueprintHashID
            << m_xParameter.m_uParamHashID << static_cast<s32>(0);
}

bool Kelto_Any_ExpressionElement_BPParam::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version is consumed before the size test, so 16 covers what follows it: three hashes and
    // the skipped word.
    if (!ReadOperatorVersion(xStream, uVersion) || uVersion != uCHUNK_VERSION || xStream.GetBytesLeft() < 16)
        return false;
    xStream >> m_xParameter.m_uTypeHashID >> m_xParameter.m_uBlueprintHashID >> m_xParameter.m_uParamHashID;
    xStream.Skip(4);
    return true;
}
