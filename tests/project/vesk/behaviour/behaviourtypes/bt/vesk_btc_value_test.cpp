/*
 * Checks the conditions that compare values: two operands under an operator, an expression, a
 * distance between positions, and the owner's health. The fixture has a builder for each that
 * fills a params node and has it built; the tests then run tables of cases through Test. The
 * failed bit is checked beside the answer, except for health, because false can mean that a
 * comparison does not hold or that it could not be made. The last two tests lay out older blocks
 * by hand, once for params and once for behaviours. They check which values survive and that a
 * reader stops exactly at the end of its block.
 */
#include <functional>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_condition.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_exprcondition.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_healthcheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_healthcheck.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// The kind held follows from the argument's type. The operator table needs a U Short and a U Char,
// which a plain literal, an int, would not give.
Kelto_Any_Type ValueU16(u16 u)
{
    Kelto_Any_Type x;
    x = u;
    return x;
}

Kelto_Any_Type ValueU8(u8 u)
{
    Kelto_Any_Type x;
    x = u;
    return x;
}

Vesk_MetaValue ValueConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

// A blackboard reference with an empty key: it never resolves.
const Vesk_MetaValue xUNRESOLVABLE;

// The brain's owner as the entity system knows it, with the health the test gives it.
class ValueOwnerObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to construct it; both
    // initialisers are given the same class and GUID.
    explicit ValueOwnerObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    f32 GetHealth() const override { return m_fTestHealth; }
    f32 m_fTestHealth = 100.0f;
};

class ValueConditionTest : public BTFixture
{
protected:
    Vesk_Behaviour_BTC_Base* Condition(s32 iOperator, const Vesk_MetaValue& xLeft, const Vesk_MetaValue& xRight)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_Condition*>(Node(VESK_BT_TYPE_BTC_CONDITION));
        pxParams->m_iOperator = iOperator;
        pxParams->m_xLeftValue = xLeft;
        pxParams->m_xRightValue = xRight;
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    }
    // A null root leaves the expression as the params created it, which is the empty case.
    Vesk_Behaviour_BTC_Base* Expression(Kelto_Any_ExpressionElement* pxRoot)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_ExprCondition*>(Node(VESK_BT_TYPE_BTC_EXPR_CONDITION));
        if (pxRoot)
            pxParams->m_xExpression.SetRoot(pxRoot);
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    }
    static Kelto_Any_ExpressionElement* ExpressionConstant(const Kelto_Any_Type& xValue)
    {
        auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
        pxConstant->SetValue(xValue);
        return pxConstant;
    }
    // Sets all four thresholds, though not every case uses them: the sphere ignores both heights,
    // and the outer pair matters only for a between comparison. Such cases pass 0.
    Vesk_Behaviour_BTC_Base* Range(s32 iShape, s32 iComparison, const Kelto_Vector_3& xA, const Kelto_Vector_3& xB,
                                   f32 fRange, f32 fHeight, f32 fOuterRange, f32 fOuterHeight)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Node(VESK_BT_TYPE_BTC_RANGE_CHECK));
        pxParams->m_iShape = iShape;
        pxParams->m_iComparison = iComparison;
        pxParams->m_xPositionA = ValueConstant(Kelto_Any_Type(xA));
        pxParams->m_xPositionB = ValueConstant(Kelto_Any_Type(xB));
        pxParams->m_xRange.SetConstant(fRange);
        pxParams->m_xHeight.SetConstant(fHeight);
        pxParams->m_xOuterRange.SetConstant(fOuterRange);
        pxParams->m_xOuterHeight.SetConstant(fOuterHeight);
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    }
    // The thresholds are plain floats in percent of the maximum, not meta values as in the range
    // check, so they need no resolving.
    Vesk_Behaviour_BTC_HealthCheck* Health(s32 iComparison, f32 fPercent, f32 fUpperPercent)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_HealthCheck*>(Node(VESK_BT_TYPE_BTC_HEALTH_CHECK));
        pxParams->m_iComparison = iComparison;
        pxParams->m_fPercent = fPercent;
        pxParams->m_fUpperPercent = fUpperPercent;
        return static_cast<Vesk_Behaviour_BTC_HealthCheck*>(Build(pxParams));
    }
    static std::string DebugLine(Vesk_Behaviour_BTC_Base* pxCondition)
    {
        Kelto_String sLine;
        if (!pxCondition->GetDebugText(sLine))
            return "<none>";
        return sLine.GetString();
    }
};

// Operands are compared only within one kind and never converted: Int 3 against Float 5.0 answers
// false with the failed bit, as does a U Short against a U Char. A kind also limits the operators:
// two GUIDs can be equal but not less, and two Bools take neither EQUAL nor NOT_EQUAL.
TEST_F(ValueConditionTest, ConditionComparesByOperatorAndKindAndFailsOnWhatItCannotCompare)
{
    const Kelto_Any_Type xTrue(true), xFalse(false);
    const Kelto_Any_Type xInt3(s32(3)), xInt5(s32(5)), xIntMinus1(s32(-1)), xFloat5(5.0f);
    struct Case
    {
        const char* szName;
        // Values outside the known operators, here 0, 11 and -1, answer false and set the failed
        // bit.
        s32 iOperator;
        // IS_TRUE, IS_FALSE and the object operators look at the left operand only, so an
        // unresolvable right one does them no harm; for LESS it sets the failed bit. The unsigned
        // cases are chosen to go wrong under a signed comparison: 40000 would be -25536 in 16 bits
        // and 200 would be -56 in 8 bits, and neither would then be greater than its partner.
        Vesk_MetaValue xLeft, xRight;
        // Equality has a tolerance: floats 0.00005 apart are equal and 0.0002 apart are not,
        // vectors 0.0005 apart are equal and 0.002 apart are not. For floats NOT_EQUAL gives the
        // opposite answer, and the failed bit stays clear either way.
        bool bResult, bFailed;
    } axCases[] = {
        {"LESS Int 3 against Float 5.0", VESK_CONDITION_OP_LESS, ValueConstant(xInt3), ValueConstant(xFloat5), false, true},
        {"LESS Int 3 against Int 5", VESK_CONDITION_OP_LESS, ValueConstant(xInt3), ValueConstant(xInt5), true, false},
        {"LESS Int -1 against Int 3 (signed)", VESK_CONDITION_OP_LESS, ValueConstant(xIntMinus1), ValueConstant(xInt3), true,
         false},
        {"LESS_EQUAL Int 5 against Int 5", VESK_CONDITION_OP_LESS_EQUAL, ValueConstant(xInt5), ValueConstant(xInt5), true,
         false},
        {"GREATER_EQUAL Int 3 against Int 5", VESK_CONDITION_OP_GREATER_EQUAL, ValueConstant(xInt3), ValueConstant(xInt5),
         false, false},
        {"EQUAL Floats 1.0, 1.00005", VESK_CONDITION_OP_EQUAL, ValueConstant(1.0f), ValueConstant(1.00005f), true, false},
        {"EQUAL Floats 1.0, 1.0002", VESK_CONDITION_OP_EQUAL, ValueConstant(1.0f), ValueConstant(1.0002f), false, false},
        {"NOT_EQUAL Floats 1.0, 1.00005", VESK_CONDITION_OP_NOT_EQUAL, ValueConstant(1.0f), ValueConstant(1.00005f), false,
         false},
        {"NOT_EQUAL Floats 1.0, 1.0002", VESK_CONDITION_OP_NOT_EQUAL, ValueConstant(1.0f), ValueConstant(1.0002f), true,
         false},
        {"EQUAL two Bools", VESK_CONDITION_OP_EQUAL, ValueConstant(xTrue), ValueConstant(xTrue), false, true},
        {"NOT_EQUAL two Bools", VESK_CONDITION_OP_NOT_EQUAL, ValueConstant(xTrue), ValueConstant(xFalse), false, true},
        {"GREATER U Short 40000 against 1 (unsigned)", VESK_CONDITION_OP_GREATER, ValueConstant(ValueU16(40000)),
         ValueConstant(ValueU16(1)), true, false},
        {"GREATER U Char 200 against 100 (unsigned)", VESK_CONDITION_OP_GREATER, ValueConstant(ValueU8(200)),
         ValueConstant(ValueU8(100)), true, false},
        {"LESS U Short against U Char", VESK_CONDITION_OP_LESS, ValueConstant(ValueU16(1)), ValueConstant(ValueU8(2)), false,
         true},
        {"EQUAL Objects, GUID and class", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Any_Object(50, 3)),
         ValueConstant(Kelto_Any_Object(50, 3)), true, false},
        {"EQUAL Objects, class differs", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Any_Object(50, 3)),
         ValueConstant(Kelto_Any_Object(50, 4)), false, false},
        {"EQUAL Guids", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Any_Guid(50)), ValueConstant(Kelto_Any_Guid(50)), true,
         false},
        {"LESS Guids", VESK_CONDITION_OP_LESS, ValueConstant(Kelto_Any_Guid(5)), ValueConstant(Kelto_Any_Guid(50)), false,
         true},
        {"EQUAL Vectors 0.0005 apart", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Vector_3(1.0f, 2.0f, 3.0f)),
         ValueConstant(Kelto_Vector_3(1.0f, 2.0f, 3.0005f)), true, false},
        {"EQUAL Vectors 0.002 apart", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Vector_3(1.0f, 2.0f, 3.0f)),
         ValueConstant(Kelto_Vector_3(1.0f, 2.0f, 3.002f)), false, false},
        {"EQUAL Enumerations, both words", VESK_CONDITION_OP_EQUAL, ValueConstant(Kelto_Any_Enumeration(1, 7)),
         ValueConstant(Kelto_Any_Enumeration(1, 7)), true, false},
        {"NOT_EQUAL Enumerations, type differs", VESK_CONDITION_OP_NOT_EQUAL, ValueConstant(Kelto_Any_Enumeration(1, 7)),
         ValueConstant(Kelto_Any_Enumeration(1, 8)), true, false},
        {"IS_TRUE never resolves the right operand", VESK_CONDITION_OP_IS_TRUE, ValueConstant(xTrue), xUNRESOLVABLE, true,
         false},
        {"IS_FALSE of true", VESK_CONDITION_OP_IS_FALSE, ValueConstant(xTrue), xUNRESOLVABLE, false, false},
        {"IS_TRUE of an Int", VESK_CONDITION_OP_IS_TRUE, ValueConstant(xInt3), xUNRESOLVABLE, false, true},
        {"OBJECT_SET of none", VESK_CONDITION_OP_OBJECT_SET, ValueConstant(Kelto_Any_Object()), xUNRESOLVABLE, false, false},
        {"OBJECT_UNSET of none", VESK_CONDITION_OP_OBJECT_UNSET, ValueConstant(Kelto_Any_Object()), xUNRESOLVABLE, true,
         false},
        {"OBJECT_SET of 50", VESK_CONDITION_OP_OBJECT_SET, ValueConstant(Kelto_Any_Object(50)), xUNRESOLVABLE, true, false},
        {"left unresolvable", VESK_CONDITION_OP_IS_TRUE, xUNRESOLVABLE, xUNRESOLVABLE, false, true},
        {"right unresolvable", VESK_CONDITION_OP_LESS, ValueConstant(xInt3), xUNRESOLVABLE, false, true},
        {"operator 0", VESK_CONDITION_OP_NONE, ValueConstant(xTrue), ValueConstant(xTrue), false, true},
        {"operator 11", 11, ValueConstant(xTrue), ValueConstant(xTrue), false, true},
        {"operator -1", -1, ValueConstant(xTrue), ValueConstant(xTrue), false, true},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTC_Base* pxCondition = Condition(xCase.iOperator, xCase.xLeft, xCase.xRight);
        EXPECT_EQ(pxCondition->Test(VESK_TEST_REASON_EVALUATE), xCase.bResult) << xCase.szName;
        EXPECT_EQ(pxCondition->HasFailed(), xCase.bFailed) << xCase.szName;
    }
}

// The child cannot compare two Bools, so it answers false and marks itself failed; the NOT sees
// just the false and turns it into true. The bit stays on the child, because a parent's test does
// not start the child and so records no result over it.
TEST_F(ValueConditionTest, TheFailedBitOfAConditionShowsUnderALogicParentUntilItsOwnStartRecordsAResult)
{
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_Condition*>(Node(VESK_BT_TYPE_BTC_CONDITION));
    pxParams->m_iOperator = VESK_CONDITION_OP_EQUAL;
    pxParams->m_xLeftValue = ValueConstant(Kelto_Any_Type(true));
    pxParams->m_xRightValue = ValueConstant(Kelto_Any_Type(true));
    auto* pxNot = static_cast<Vesk_Behaviour_BTC_Base*>(Build(Node(VESK_BT_TYPE_BTC_NOT, {pxParams})));
    Vesk_Behaviour* pxCondition = pxNot->GetFirstChild();
    EXPECT_TRUE(pxNot->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_TRUE(pxCondition->HasFailed()) << "set inside the child's test";

    // Now a comparison that holds: the condition's own start overwrites the bit with its outcome.
    auto* pxStandalone = static_cast<Vesk_BehaviourParams_BTC_Condition*>(Node(VESK_BT_TYPE_BTC_CONDITION));
    pxStandalone->m_iOperator = VESK_CONDITION_OP_EQUAL;
    pxStandalone->m_xLeftValue = ValueConstant(Kelto_Any_Type(true));
    pxStandalone->m_xRightValue = ValueConstant(Kelto_Any_Type(true));
    auto* pxOwn = static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxStandalone));
    EXPECT_FALSE(pxOwn->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_TRUE(pxOwn->HasFailed());
    // The built condition reads its params at each test, so changing the operator takes effect
    // without a rebuild: IS_TRUE of true holds, while EQUAL of the same operands could not be
    // compared.
    pxStandalone->m_iOperator = VESK_CONDITION_OP_IS_TRUE;
    ASSERT_TRUE(pxOwn->Activate());
    EXPECT_TRUE(pxOwn->IsFinished());
    EXPECT_FALSE(pxOwn->HasFailed());
    EXPECT_EQ(DebugLine(pxOwn), "C(T): Condition");
}

// Int 1 does not pass for true; it answers false with the failed bit, as an empty expression does.
// Bool false leaves the bit clear, being an expression that was evaluated and does not hold.
TEST_F(ValueConditionTest, ExprConditionHoldsOnlyForABoolTrue)
{
    struct Case
    {
        const char* szName;
        Kelto_Any_ExpressionElement* pxRoot;
        bool bResult, bFailed;
    } axCases[] = {
        {"Int 1", ExpressionConstant(Kelto_Any_Type(s32(1))), false, true},
        {"empty", nullptr, false, true},
        {"Bool true", ExpressionConstant(Kelto_Any_Type(true)), true, false},
        {"Bool false", ExpressionConstant(Kelto_Any_Type(false)), false, false},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTC_Base* pxCondition = Expression(xCase.pxRoot);
        EXPECT_EQ(pxCondition->Test(VESK_TEST_REASON_EVALUATE), xCase.bResult) << xCase.szName;
        EXPECT_EQ(pxCondition->HasFailed(), xCase.bFailed) << xCase.szName;
    }
    // Built once more to be started rather than tested: the failure becomes the result, the node
    // finishes at once, and the text names the expression as unset.
    Vesk_Behaviour_BTC_Base* pxEmpty = Expression(nullptr);
    ASSERT_TRUE(pxEmpty->Activate());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_TRUE(pxEmpty->HasFailed());
    EXPECT_EQ(DebugLine(pxEmpty), "C(F): Expr. Condition: *unset*");
}

// For the sphere, lower than and higher than are strict and between includes both its bounds. At
// distance 20 with a range of 20 the first two are false, while between 20 and 50 holds at 20 and
// at 50.
TEST_F(ValueConditionTest, RangeCheckMeasuresInASphereOrAVerticalCylinder)
{
    const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* szName;
        s32 iShape, iComparison;
        // Position B is the origin in the whole table, so A is the offset itself. The cylinder
        // stands along y: {0, -1.9, 3} has distance 3 in the x-z plane and height 1.9.
        Kelto_Vector_3 xA;
        // In the cylinder, lower than needs both distance and height below their thresholds;
        // higher than is met by either one, as {1, 3, 0} against 5/2 shows with its height of 3.
        // Between means outside the inner and inside the outer: {6, 1, 0} leaves 5/2 by distance
        // and stays in 10/4, {6, 5, 0} is above the outer height of 4. A range of -20 counts like
        // 20 for the sphere, so 10 is lower.
        f32 fRange, fHeight, fOuterRange, fOuterHeight;
        bool bResult;
    } axCases[] = {
        {"sphere lower than 20 at 20", VESK_RANGE_SPHERE, VESK_RANGE_LOWER_THAN, {20, 0, 0}, 20, 0, 0, 0, false},
        {"sphere lower than 20 at 19.9", VESK_RANGE_SPHERE, VESK_RANGE_LOWER_THAN, {0, 19.9f, 0}, 20, 0, 0, 0, true},
        {"sphere between 20 and 50 at 20", VESK_RANGE_SPHERE, VESK_RANGE_BETWEEN, {0, 0, 20}, 20, 0, 50, 0, true},
        {"sphere between 20 and 50 at 50", VESK_RANGE_SPHERE, VESK_RANGE_BETWEEN, {50, 0, 0}, 20, 0, 50, 0, true},
        {"sphere between 20 and 50 at 50.5", VESK_RANGE_SPHERE, VESK_RANGE_BETWEEN, {50.5f, 0, 0}, 20, 0, 50, 0, false},
        {"sphere between 20 and 50 at 19", VESK_RANGE_SPHERE, VESK_RANGE_BETWEEN, {19, 0, 0}, 20, 0, 50, 0, false},
        {"sphere higher than 20 at 20", VESK_RANGE_SPHERE, VESK_RANGE_HIGHER_THAN, {20, 0, 0}, 20, 0, 0, 0, false},
        {"sphere higher than 20 at 21", VESK_RANGE_SPHERE, VESK_RANGE_HIGHER_THAN, {21, 0, 0}, 20, 0, 0, 0, true},
        {"sphere lower than -20 at 10", VESK_RANGE_SPHERE, VESK_RANGE_LOWER_THAN, {10, 0, 0}, -20, 0, 0, 0, true},
        {"cylinder lower than 5/2 at 3, 2", VESK_RANGE_CYLINDER, VESK_RANGE_LOWER_THAN, {3, 2, 0}, 5, 2, 0, 0, false},
        {"cylinder lower than 5/2 at 3, 1.9", VESK_RANGE_CYLINDER, VESK_RANGE_LOWER_THAN, {3, 1.9f, 0}, 5, 2, 0, 0, true},
        {"cylinder lower than 5/2 at 3 in z, -1.9", VESK_RANGE_CYLINDER, VESK_RANGE_LOWER_THAN, {0, -1.9f, 3}, 5, 2, 0, 0,
         true},
        {"cylinder higher than 5/2 at 1, 3", VESK_RANGE_CYLINDER, VESK_RANGE_HIGHER_THAN, {1, 3, 0}, 5, 2, 0, 0, true},
        {"cylinder higher than 5/2 at 1, 1", VESK_RANGE_CYLINDER, VESK_RANGE_HIGHER_THAN, {1, 1, 0}, 5, 2, 0, 0, false},
        {"cylinder between inside the inner", VESK_RANGE_CYLINDER, VESK_RANGE_BETWEEN, {3, 1, 0}, 5, 2, 10, 4, false},
        {"cylinder between, out by distance", VESK_RANGE_CYLINDER, VESK_RANGE_BETWEEN, {6, 1, 0}, 5, 2, 10, 4, true},
        {"cylinder between, out by height", VESK_RANGE_CYLINDER, VESK_RANGE_BETWEEN, {3, 3, 0}, 5, 2, 10, 4, true},
        {"cylinder between, beyond the outer", VESK_RANGE_CYLINDER, VESK_RANGE_BETWEEN, {6, 5, 0}, 5, 2, 10, 4, false},
        {"comparison 3", VESK_RANGE_SPHERE, 3, {1, 0, 0}, 20, 0, 50, 0, false},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTC_Base* pxRange = Range(xCase.iShape, xCase.iComparison, xCase.xA, xOrigin, xCase.fRange,
                                                 xCase.fHeight, xCase.fOuterRange, xCase.fOuterHeight);
        EXPECT_EQ(pxRange->Test(VESK_TEST_REASON_EVALUATE), xCase.bResult) << xCase.szName;
        // Out of range is an answer and not an error, so no row may set the failed bit, the
        // unknown comparison included.
        EXPECT_FALSE(pxRange->HasFailed()) << xCase.szName;
    }

    // Built but neither tested nor started, so the text still says F although 30 lies between 20
    // and 50. The distance is shown all the same.
    Vesk_Behaviour_BTC_Base* pxSphere =
        Range(VESK_RANGE_SPHERE, VESK_RANGE_BETWEEN, {30, 0, 0}, xOrigin, 20, 0, 50, 0);
    EXPECT_EQ(DebugLine(pxSphere), "C(F): Range Check. Range 30.0 ( 20.0 <-> 50.0 )");
    // The offset {3, -1.5, 4} gives a distance of sqrt(9 + 16) = 5 and a height of 1.5, since the
    // sign is dropped.
    Vesk_Behaviour_BTC_Base* pxCylinder =
        Range(VESK_RANGE_CYLINDER, VESK_RANGE_LOWER_THAN, {3, -1.5f, 4}, xOrigin, 5, 2, 0, 0);
    EXPECT_EQ(DebugLine(pxCylinder), "C(F): Range Check. Range {5.0,1.5} < {5.0,2.0}");

    // A threshold that does not resolve: false, without the failed bit, and shown as an error.
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Node(VESK_BT_TYPE_BTC_RANGE_CHECK));
    pxParams->m_xPositionA = ValueConstant(Kelto_Any_Type(xOrigin));
    pxParams->m_xPositionB = ValueConstant(Kelto_Any_Type(xOrigin));
    auto* pxUnresolved = static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    EXPECT_FALSE(pxUnresolved->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_FALSE(pxUnresolved->HasFailed());
    EXPECT_EQ(DebugLine(pxUnresolved), "C(F): Range Check - ERROR");
}

TEST_F(ValueConditionTest, HealthCheckComparesThePercentOfTheOwnersMaximumStrictly)
{
    // Carries the owner's GUID, because the condition finds the object whose health it reads by
    // that number. The orphan case at the end changes the GUID to break this link.
    ValueOwnerObject* pxOwner = new ValueOwnerObject(m_xOwner.m_uGuid);
    pxOwner->SetMaxHealth(200.0f);
    struct Case
    {
        const char* szName;
        s32 iComparison;
        // The percentage is health / maximum * 100: 198 of 200 is 99 and lies between 50 and 100,
        // while 100 of 200 is exactly 50 and is neither between nor lower, since both bounds are
        // exclusive. In the row with a maximum of 0 the health is -1, so an unguarded division
        // would give minus infinity, which is below 50, and answer true.
        f32 fPercent, fUpper, fHealth, fMax;
        bool bResult;
    } axCases[] = {
        {"between 50 and 100 at full health", VESK_RANGE_BETWEEN, 50, 100, 200, 200, false},
        {"between 50 and 100 at 99 %", VESK_RANGE_BETWEEN, 50, 100, 198, 200, true},
        {"between 50 and 100 at 50 %", VESK_RANGE_BETWEEN, 50, 100, 100, 200, false},
        {"higher than 50 at 100 %", VESK_RANGE_HIGHER_THAN, 50, 100, 200, 200, true},
        {"lower than 50 at 50 %", VESK_RANGE_LOWER_THAN, 50, 100, 100, 200, false},
        {"lower than 50 at 30 %", VESK_RANGE_LOWER_THAN, 50, 100, 60, 200, true},
        {"maximum 0", VESK_RANGE_LOWER_THAN, 50, 100, -1, 0, false},
        {"comparison 3", 3, 50, 100, 60, 200, false},
    };
    for (const Case& xCase : axCases)
    {
        pxOwner->m_fTestHealth = xCase.fHealth;
        pxOwner->SetMaxHealth(xCase.fMax);
        Vesk_Behaviour_BTC_HealthCheck* pxHealth = Health(xCase.iComparison, xCase.fPercent, xCase.fUpper);
        EXPECT_EQ(pxHealth->Test(VESK_TEST_REASON_EVALUATE), xCase.bResult) << xCase.szName;
    }

    // A node restored from its block keeps its thresholds without its params.
    pxOwner->m_fTestHealth = 150.0f;
    pxOwner->SetMaxHealth(200.0f);
    Vesk_Behaviour_BTC_HealthCheck* pxSaved = Health(VESK_RANGE_BETWEEN, 60.0f, 80.0f);
    EXPECT_EQ(DebugLine(pxSaved), "C(F): Health Check (60.00 <-> 80.00)");
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxSaved->WriteToChunkStream(xOut);
    // Constructed directly and never passed to Build, so it has no params: after the read, its
    // comparison and thresholds can only come from the block.
    Vesk_Behaviour_BTC_HealthCheck xRestored(VESK_BT_TYPE_BTC_HEALTH_CHECK, m_pxBrain);
    EXPECT_FALSE(xRestored.DoTest(VESK_TEST_REASON_EVALUATE)) << "never bound: no comparison";
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(xRestored.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xRestored.GetComparison(), VESK_RANGE_BETWEEN);
    EXPECT_EQ(xRestored.GetPercent(), 60.0f);
    EXPECT_EQ(xRestored.GetUpperPercent(), 80.0f);
    EXPECT_TRUE(xRestored.DoTest(VESK_TEST_REASON_EVALUATE)) << "75 % lies between";

    // No physical object of the owner's GUID: false.
    m_xOwner.m_uGuid = 54321;
    // The threshold is 0, so with an object the health of 150 would pass; the false comes from the
    // missing object alone.
    Vesk_Behaviour_BTC_HealthCheck* pxOrphan = Health(VESK_RANGE_HIGHER_THAN, 0.0f, 100.0f);
    EXPECT_FALSE(pxOrphan->Test(VESK_TEST_REASON_EVALUATE));
    m_xOwner.m_uGuid = 12345;
}

TEST_F(ValueConditionTest, ParamsReadTheirOldLayoutsAndRoundTripTheNewest)
{
    // The condition params base block as a fresh one writes it.
    Vesk_BehaviourParams_BTC_Base xBase(VESK_BP_TYPE_BT_NODE, 900);
    Kelto_Chunk_Memory_Stream xBaseOut(64, true);
    xBase.WriteToChunkStream(xBaseOut);

    // Range params of version 0 measure from the owner's own position.
    Kelto_TestBytes xV0;
    xV0.U32(0).Raw(xBaseOut.GetBuffer(), xBaseOut.GetPosition()).U32(77).S32(VESK_RANGE_BETWEEN).F32(4.0f).F32(9.0f);
    // This word lies behind the block. The read must end 4 bytes before the end of the stream, so
    // a field too many or too few shows up.
    xV0.U32(0xABCD1234u);
    auto* pxRange = static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(
        Vesk_BehaviourParams::Create(VESK_BT_TYPE_BTC_RANGE_CHECK, VESK_BT_TYPE_BTC_RANGE_CHECK));
    {
        Kelto_Chunk_Memory_Stream xIn(xV0.Size(), static_cast<const void*>(xV0.Get().data()));
        ASSERT_TRUE(pxRange->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xV0.Size() - 4);
    }
    EXPECT_EQ(pxRange->m_iComparison, VESK_RANGE_BETWEEN);
    // Version 0 has neither a shape nor a position B. The reader chooses the sphere and makes B a
    // reference to the owner with a single property, so slot 1 stays 0.
    EXPECT_EQ(pxRange->m_iShape, VESK_RANGE_SPHERE);
    EXPECT_EQ(pxRange->m_xPositionB.GetSource(), VESK_METAVALUE_SOURCE_OWNER);
    EXPECT_EQ(pxRange->m_xPositionB.GetPropertyHash(0), 0x02A6AF24u);
    EXPECT_EQ(pxRange->m_xPositionB.GetPropertyHash(1), 0u);
    EXPECT_EQ(pxRange->m_xPositionA.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD) << "A is not read";
    f32 fRange = 0.0f, fOuter = 0.0f;
    EXPECT_TRUE(pxRange->m_xRange.GetValueAny().GetValue(fRange));
    EXPECT_TRUE(pxRange->m_xOuterRange.GetValueAny().GetValue(fOuter));
    EXPECT_EQ(fRange, 4.0f);
    EXPECT_EQ(fOuter, 9.0f);

    // The newest layout is read back as written.
    pxRange->m_iShape = VESK_RANGE_CYLINDER;
    // Cylinder and 2.5 differ from what the version 0 read left behind, and a new params object
    // reads them back, so they can only come from the stream.
    pxRange->m_xHeight.SetConstant(2.5f);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxRange->WriteToChunkStream(xOut);
    auto* pxCopy = static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(
        Vesk_BehaviourParams::Create(VESK_BT_TYPE_BTC_RANGE_CHECK, VESK_BT_TYPE_BTC_RANGE_CHECK));
    {
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        ASSERT_TRUE(pxCopy->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    }
    f32 fHeight = 0.0f;
    EXPECT_EQ(pxCopy->m_iShape, VESK_RANGE_CYLINDER);
    EXPECT_TRUE(pxCopy->m_xHeight.GetValueAny().GetValue(fHeight));
    EXPECT_EQ(fHeight, 2.5f);
    EXPECT_EQ(pxCopy->m_xPositionB.GetPropertyHash(0), 0x02A6AF24u);
    delete pxRange;
    delete pxCopy;

    // Condition params of version 2: left a variable with one property, right a constant.
    Kelto_TestBytes xV2;
    xV2.U32(2).Raw(xBaseOut.GetBuffer(), xBaseOut.GetPosition());
    // The first three words return as the left operand's blackboard, variable and property hashes.
    // The right operand has both forms in the block, three words of a reference and a constant
    // behind them; with the byte at 0 the constant 9 is taken and 0x44 to 0x66 are not.
    xV2.U32(0x11).U32(0x22).U32(0x33).S32(VESK_CONDITION_OP_GREATER).U8(0).U32(0x44).U32(0x55).U32(0x66);
    Kelto_Chunk_Memory_Stream xConstantOut(64, true);
    Kelto_Any_Type(s32(9)).WriteToChunkStream(xConstantOut);
    xV2.Raw(xConstantOut.GetBuffer(), xConstantOut.GetPosition());
    auto* pxCondition = static_cast<Vesk_BehaviourParams_BTC_Condition*>(
        Vesk_BehaviourParams::Create(VESK_BT_TYPE_BTC_CONDITION, VESK_BT_TYPE_BTC_CONDITION));
    {
        Kelto_Chunk_Memory_Stream xIn(xV2.Size(), static_cast<const void*>(xV2.Get().data()));
        ASSERT_TRUE(pxCondition->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xV2.Size());
    }
    EXPECT_EQ(pxCondition->m_iOperator, VESK_CONDITION_OP_GREATER);
    Kelto_Any_BlackboardVar xLeft;
    EXPECT_EQ(pxCondition->m_xLeftValue.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
    EXPECT_TRUE(pxCondition->m_xLeftValue.GetValueAny().GetValue(xLeft));
    EXPECT_EQ(xLeft.m_uBlackboardHashID, 0x11u);
    EXPECT_EQ(xLeft.m_uVariableHashID, 0x22u);
    EXPECT_EQ(pxCondition->m_xLeftValue.GetPropertyHash(0), 0x33u);
    s32 iRight = 0;
    EXPECT_EQ(pxCondition->m_xRightValue.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    EXPECT_TRUE(pxCondition->m_xRightValue.GetValueAny().GetValue(iRight));
    EXPECT_EQ(iRight, 9);
    delete pxCondition;
}

// Bytes as the writer's WriteToChunkStream leaves them.
template <class T>
Kelto_TestBytes& ValueWritten(Kelto_TestBytes& rxBytes, const T& xWritable)
{
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xWritable.WriteToChunkStream(xOut);
    // Appends to the buffer passed in and returns it. Only the bytes up to the write position
    // belong to the block; the stream's buffer may be larger.
    return rxBytes.Raw(xOut.GetBuffer(), xOut.GetPosition());
}

// Older block versions repeat operands that the newest leaves to the params. A reader steps over
// these copies and goes on testing from its params.
TEST_F(ValueConditionTest, BehaviourBlocksReadPastTheCopiesOlderVersionsKept)
{
    // Placed behind each block. If it reads back unchanged, the reader took exactly the block; one
    // field more or less would deliver other bytes here.
    const u32 uMarker = 0xABCD1234u;
    Vesk_Behaviour_BTC_Base* pxCondition =
        Condition(VESK_CONDITION_OP_IS_TRUE, ValueConstant(Kelto_Any_Type(true)), xUNRESOLVABLE);
    Vesk_Behaviour_BTC_Base* pxExpression = Expression(ExpressionConstant(Kelto_Any_Type(true)));
    Vesk_Behaviour_BTC_Base* pxRange =
        Range(VESK_RANGE_SPHERE, VESK_RANGE_LOWER_THAN, {1, 0, 0}, {0, 0, 0}, 2.0f, 0.0f, 0.0f, 0.0f);
    // Each behaviour's own condition base block, as it writes it after its own version: the
    // block names the node, so a reader keeps its binding.
    auto BaseOf = [](Vesk_Behaviour_BTC_Base* pxWriter) {
        Kelto_Chunk_Memory_Stream xNewest(64, true);
        pxWriter->WriteToChunkStream(xNewest);
        // Raw returns a reference to the temporary it fills, but the lambda's deduced return type
        // is a plain value, so a copy leaves the function. Old and OldCopies rely on the same; a
        // reference return type would dangle.
        return Kelto_TestBytes().Raw(static_cast<const u8*>(xNewest.GetBuffer()) + 4, xNewest.GetPosition() - 4);
    };
    Kelto_TestBytes xMeta, xAny, xExpression;
    ValueWritten(xMeta, ValueConstant(Kelto_Any_Type(3.0f)));
    ValueWritten(xAny, Kelto_Any_Type(s32(7)));
    Kelto_Any_Expression xKept;
    xKept.SetRoot(ExpressionConstant(Kelto_Any_Type(s32(7))));
    ValueWritten(xExpression, xKept);
    auto Old = [&](u32 uVersion, Vesk_Behaviour_BTC_Base* pxReader) {
        return Kelto_TestBytes().U32(uVersion).Bytes(BaseOf(pxReader).Get());
    };
    // Versions 1 and 2 of the condition agree up to the right-hand constant: left reference,
    // operator, one byte, right reference. Version 2 then has a written any value, version 1 a
    // type and the raw value.
    auto OldCopies = [&](u32 uVersion) {
        return Old(uVersion, pxCondition).U32(1).U32(2).U32(3).S32(5).U8(1).U32(4).U32(5).U32(6);
    };
    // The three readers are shared by their rows, so each read must leave its node fit for the
    // next one. Rows without anything behind the base are versions that hold no copies, which is
    // true of the newest of each and of condition version 0.
    struct Case
    {
        const char* szName;
        Vesk_Behaviour_BTC_Base* pxReader;
        Kelto_TestBytes xBlock;
    } axCases[] = {
        {"Condition 4", pxCondition, Old(4, pxCondition)},
        {"Condition 3", pxCondition, Old(3, pxCondition).Bytes(xMeta.Get()).S32(5).Bytes(xMeta.Get())},
        {"Condition 2", pxCondition, OldCopies(2).Bytes(xAny.Get())},
        {"Condition 1", pxCondition, OldCopies(1).S32(Kelto_Any_Types::TYPE_INT).S32(7)},
        {"Condition 0", pxCondition, Old(0, pxCondition)},
        {"Expr. Condition 2", pxExpression, Old(2, pxExpression)},
        {"Expr. Condition 1", pxExpression, Old(1, pxExpression).Bytes(xExpression.Get())},
        {"Expr. Condition 0", pxExpression, Old(0, pxExpression).Bytes(xExpression.Get())},
        {"Range Check 3", pxRange, Old(3, pxRange)},
        {"Range Check 2", pxRange,
         Old(2, pxRange).Bytes(xMeta.Get()).S32(1).Bytes(xMeta.Get()).Bytes(xMeta.Get()).Bytes(xMeta.Get())},
        {"Range Check 1", pxRange, Old(1, pxRange).Bytes(xMeta.Get()).S32(1).F32(2.0f).F32(3.0f).Bytes(xMeta.Get())},
        {"Range Check 0", pxRange, Old(0, pxRange).U32(9).S32(1).F32(2.0f).F32(3.0f)},
    };
    // A non-const reference, because the marker is appended to the block; the stream is created
    // after that, over the final bytes and size.
    for (Case& xCase : axCases)
    {
        xCase.xBlock.U32(uMarker);
        Kelto_Chunk_Memory_Stream xIn(xCase.xBlock.Size(), static_cast<const void*>(xCase.xBlock.Get().data()));
        ASSERT_TRUE(xCase.pxReader->ReadFromChunkStream(xIn)) << xCase.szName;
        u32 uRead = 0;
        xIn >> uRead;
        EXPECT_EQ(uRead, uMarker) << xCase.szName << ": the reader did not stop at the block's end";
    }

    // Each number is one past the newest version its reader accepts: 4, 2 and 3 above.
    struct Refused
    {
        Vesk_Behaviour_BTC_Base* pxReader;
        u32 uVersion;
        const char* szReport;
    } axRefused[] = {
        {pxCondition, 5, "Vesk_Behaviour_BTC_Condition::ReadFromChunkStream - unhandled chunk version (5)"},
        {pxExpression, 3, "Vesk_Behaviour_BTC_ExprCondition::ReadFromChunkStream - unhandled chunk version (3)"},
        {pxRange, 4, "Vesk_Behaviour_BTC_RangeCheck::ReadFromChunkStream - unhandled chunk version (4)"},
    };
    for (const Refused& xRefused : axRefused)
    {
        // A capture for each row, so a report left by the row before cannot satisfy the check.
        Kelto_TestAssertCapture xReports;
        Kelto_TestBytes xBlock;
        xBlock.U32(xRefused.uVersion).Bytes(BaseOf(xRefused.pxReader).Get());
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_FALSE(xRefused.pxReader->ReadFromChunkStream(xIn)) << xRefused.szReport;
        EXPECT_TRUE(xReports.Has(xRefused.szReport)) << xRefused.szReport;
        EXPECT_EQ(xIn.GetPosition(), 4u) << "nothing more of the block is read";
    }
    // Still testing from their params after the reads.
    EXPECT_TRUE(pxCondition->Test(VESK_TEST_REASON_EVALUATE));
    // Position A is 1 from the origin and the range is 2, so lower than still holds from the
    // params. Neither the copies skipped nor the refused reads have changed that.
    EXPECT_TRUE(pxRange->Test(VESK_TEST_REASON_EVALUATE));
}
} // namespace
