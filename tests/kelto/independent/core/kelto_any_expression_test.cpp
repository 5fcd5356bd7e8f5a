/*
 * Checks expression trees from building through evaluation, text and copying to their binary
 * records. Small builders make nodes with CreateTreeNode and link them with AddChild; SetRoot
 * hands the tree to a Kelto_Any_Expression, which evaluates it against a context. Blackboard and
 * property leaves reach their data through the FakeServices of the fixture, so its maps show what
 * an assignment did. Record tests go both ways: trees are written and read back, and hand-made
 * bytes show which records are refused and what the holder keeps. The fixture's Evaluate uses up
 * its tree, so tests build a new one per call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "expression_test_services.h"

namespace
{
typedef Kelto_Any_ExpressionElement Elem;

// The list order becomes the operand order: the first entry is GetChild(0). The number of operands
// is not checked here, so the caller must give as many as the operator takes.
Elem* Op(u32 uType, std::vector<Elem*> apxOperands = {})
{
    Elem* pxElement = CreateTreeNode(uType);
    for (Elem* p : apxOperands)
        pxElement->AddChild(p);
    return pxElement;
}

Elem* C(const Kelto_Any_Type& xValue)
{
    // The cast relies on CreateTreeNode returning the class that belongs to the type id; the
    // builders below rely on the same pairing.
    auto* p = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    p->SetValue(xValue);
    return p;
}

// Stores the two hashes without looking anything up. A name that does not exist therefore shows
// itself when the tree is evaluated or printed, not here.
Elem* Var(const char* szBoard, const char* szVariable)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    p->SetReference(Kelto_Any_BlackboardVar(Kelto_GetHashID(szBoard), Kelto_GetHashID(szVariable)));
    return p;
}

// Source kinds as the tests use them: 0 starts from an Object in a blackboard variable, 1 from
// uGUID, 2 from the context's owner, 3 from the server and 4 from the player address. The hashes
// form a path, each level but the last naming an Object to go on from.
Kelto_Any_ExpressionElement_Property* Prop(u32 uSourceKind, u32 uGUID, std::vector<u32> auHashes)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_Property*>(CreateTreeNode(KELTO_EXPRESSION_PROPERTY));
    p->m_uSourceKind = uSourceKind;
    p->m_uGUID = uGUID;
    // There is no bounds check, so the list must fit the node's array; the tests pass three hashes
    // at most. Levels that are not given keep the node's defaults.
    for (u32 u = 0; u < auHashes.size(); ++u)
        p->m_auPropertyHashes[u] = auHashes[u];
    return p;
}

Kelto_Vector_3 V(f32 x, f32 y, f32 z)
{
    return Kelto_Vector_3(x, y, z);
}

std::vector<u8> Write(const Kelto_Any_Expression& x)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); });
}

// Returns the reader's own verdict. After false, x may be empty or may still hold its old tree,
// depending on where the read stopped; the malformed record test checks both.
bool Read(Kelto_Any_Expression& x, const std::vector<u8>& au)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    return x.ReadFromChunkStream(xStream);
}

// Text beyond 255 characters would be cut, so expected strings must stay shorter. Without a
// context the blackboard names cannot be resolved.
std::string Text(const Kelto_Any_Expression& x, const Kelto_Any_ExpressionContext* pxContext = nullptr)
{
    char ac[256];
    x.GetDisplayString(ac, sizeof(ac), pxContext);
    return ac;
}

// Sets up a blackboard "bb" (x: Int 4, f: Float 1.5, flag: Bool true,
// obj: Object 500) and an entity 500 whose property "health" is Float 80
// and whose "target" is the Object 600, which has "armour" Int 3.
class ExpressionTest : public ::testing::Test
{
protected:
    // 700 is the owner GUID, which source kind 2 and blueprint parameters start from; SetOwnerGUID
    // replaces it in one test.
    ExpressionTest() : m_xContext(700, nullptr, 1)
    {
        m_xBoard.uHashID = Kelto_GetHashID("bb");
        m_xBoard.sName = "bb";
        m_xBoard.Set("x", Kelto_Any_Type(4));
        m_xBoard.Set("f", Kelto_Any_Type(1.5f));
        m_xBoard.Set("flag", Kelto_Any_Type(true));
        m_xBoard.Set("obj", Kelto_Any_Type(Kelto_Any_Object(500)));
        m_xBoard.Set("a", Kelto_Any_Type(V(1, 0, 0)));
        m_xBoard.Set("b", Kelto_Any_Type(V(0, 1, 0)));
        // This fetcher ends with the constructor, while the context is used throughout the test.
        // Later lookups of "bb" therefore count on the context keeping its own clone, which still
        // points at m_xBoard.
        FakeFetcher xFetcher({&m_xBoard});
        m_xContext.SetBlackboardFetcher(&xFetcher);
        m_xServices.m_axEntities[500][Kelto_GetHashID("health")] = Kelto_Any_Type(80.0f);
        m_xServices.m_axEntities[500][Kelto_GetHashID("target")] = Kelto_Any_Type(Kelto_Any_Object(600));
        m_xServices.m_axEntities[600][Kelto_GetHashID("armour")] = Kelto_Any_Type(3);
        // The owner's health differs from the 80 of entity 500, so a property read from the wrong
        // source gives a visibly wrong number.
        m_xServices.m_axEntities[700][Kelto_GetHashID("health")] = Kelto_Any_Type(50.0f);
        // Server properties sit under a GUID of their own: "clock" under 0, reached by source kind
        // 3, and "score" under 3, reached by source kind 4.
        m_xServices.m_axServer[{0, Kelto_GetHashID("clock")}] = Kelto_Any_Type(12.5f);
        m_xServices.m_axServer[{3, Kelto_GetHashID("score")}] = Kelto_Any_Type(9);
    }

    // The local holder takes pxRoot and is gone on return, so the pointer must not be used or
    // passed in again afterwards.
    bool Evaluate(Elem* pxRoot, Kelto_Any_Type& rxResult)
    {
        Kelto_Any_Expression x;
        x.SetRoot(pxRoot);
        return x.Evaluate(rxResult, &m_xContext);
    }

    // Declared first, so the services are installed before the other members are built and removed
    // after those are destroyed.
    FakeServices m_xServices;
    FakeBlackboard m_xBoard;
    Kelto_Any_ExpressionContext m_xContext;
};

// One row of the table below. The tree is kept as a builder function and not as a pointer, so it
// comes into being when its row runs and is handed straight to Evaluate.
struct ValueCase
{
    const char* szName;
    std::function<Elem*()> fnBuild;
    bool bSucceeds;
    // Compared when the evaluation succeeds; rows that should fail carry an unset value here.
    Kelto_Any_Type xExpected;
};
} // namespace

TEST_F(ExpressionTest, EveryElementKindEvaluatesToItsValue)
{
    const Kelto_Any_Type xUnset;
    // The rows below capture these hashes by copy, since each builder runs later, from the loop.
    const u32 HEALTH = Kelto_GetHashID("health");
    const u32 TARGET = Kelto_GetHashID("target");
    const u32 ARMOUR = Kelto_GetHashID("armour");
    // The kind of a result matters as much as its number: 2 + 3 on two Ints must give the Float 5,
    // and a Bool is refused where a number is needed. Some numbers traced: the distance from
    // (1,1,1) to (4,5,1) has steps of 3, 4 and 0 and so is 5; the dot product of (1,2,3) and
    // (4,5,6) is 4 + 10 + 18 = 32; the path target, armour on entity 500 goes through Object 600
    // to its Int 3.
    const std::vector<ValueCase> axCases = {
        // The absolute value is taken: -2.5 gives 2.5.
        {"Abs of -2.5", [] { return Op(KELTO_EXPRESSION_ABS, {C(-2.5f)}); }, true, Kelto_Any_Type(2.5f)},
        {"Abs of Int 3 is a Float", [] { return Op(KELTO_EXPRESSION_ABS, {C(3)}); }, true, Kelto_Any_Type(3.0f)},
        {"Abs of a Bool", [] { return Op(KELTO_EXPRESSION_ABS, {C(true)}); }, false, xUnset},
        {"Length", [] { return Op(KELTO_EXPRESSION_LENGTH, {C(V(3, 4, 0))}); }, true, Kelto_Any_Type(5.0f)},
        {"Length of a Float", [] { return Op(KELTO_EXPRESSION_LENGTH, {C(1.0f)}); }, false, xUnset},
        {"Distance", [] { return Op(KELTO_EXPRESSION_DISTANCE, {C(V(1, 1, 1)), C(V(4, 5, 1))}); }, true,
         Kelto_Any_Type(5.0f)},
        {"Not", [] { return Op(KELTO_EXPRESSION_NOT, {C(true)}); }, true, Kelto_Any_Type(false)},
        {"Not of an Int", [] { return Op(KELTO_EXPRESSION_NOT, {C(1)}); }, false, xUnset},
        {"Condition true", [] { return Op(KELTO_EXPRESSION_TERNARY, {C(true), C(1), C(2)}); }, true, Kelto_Any_Type(1)},
        // Only the chosen operand is evaluated: the Blank in operand 1 would fail.
        {"Condition false", [] { return Op(KELTO_EXPRESSION_TERNARY, {C(false), Op(KELTO_EXPRESSION_BLANK), C(2)}); },
         true, Kelto_Any_Type(2)},
        {"Condition on Int 1", [] { return Op(KELTO_EXPRESSION_TERNARY, {C(1), C(1), C(2)}); }, false, xUnset},
        {"Vector", [] { return Op(KELTO_EXPRESSION_VECTOR, {C(1), C(2.5f), C(3)}); }, true, Kelto_Any_Type(V(1, 2.5f, 3))},
        {"Vector of a Bool", [] { return Op(KELTO_EXPRESSION_VECTOR, {C(1), C(true), C(3)}); }, false, xUnset},
        {"Normalise", [] { return Op(KELTO_EXPRESSION_NORMALISE, {C(V(0, 3, 4))}); }, true,
         Kelto_Any_Type(V(0, 0.6f, 0.8f))},
        {"Normalise zero", [] { return Op(KELTO_EXPRESSION_NORMALISE, {C(V(0, 0, 0))}); }, true, Kelto_Any_Type(V(0, 0, 0))},
        {"Add Ints is a Float", [] { return Op(KELTO_EXPRESSION_ADD, {C(2), C(3)}); }, true, Kelto_Any_Type(5.0f)},
        {"Add Vectors", [] { return Op(KELTO_EXPRESSION_ADD, {C(V(1, 2, 3)), C(V(1, 1, 1))}); }, true,
         Kelto_Any_Type(V(2, 3, 4))},
        {"Add Vector and Float", [] { return Op(KELTO_EXPRESSION_ADD, {C(V(1, 2, 3)), C(1.0f)}); }, false, xUnset},
        {"Subtract", [] { return Op(KELTO_EXPRESSION_SUBTRACT, {C(5), C(7.5f)}); }, true, Kelto_Any_Type(-2.5f)},
        {"Subtract Vectors", [] { return Op(KELTO_EXPRESSION_SUBTRACT, {C(V(1, 2, 3)), C(V(1, 1, 1))}); }, true,
         Kelto_Any_Type(V(0, 1, 2))},
        {"Multiply Vectors is the dot product", [] { return Op(KELTO_EXPRESSION_MULTIPLY, {C(V(1, 2, 3)), C(V(4, 5, 6))}); },
         true, Kelto_Any_Type(32.0f)},
        {"Multiply Vector by Int", [] { return Op(KELTO_EXPRESSION_MULTIPLY, {C(V(1, 2, 3)), C(2)}); }, true,
         Kelto_Any_Type(V(2, 4, 6))},
        {"Multiply Float by Vector", [] { return Op(KELTO_EXPRESSION_MULTIPLY, {C(0.5f), C(V(2, 4, 6))}); }, true,
         Kelto_Any_Type(V(1, 2, 3))},
        {"Multiply numbers", [] { return Op(KELTO_EXPRESSION_MULTIPLY, {C(3), C(4.0f)}); }, true, Kelto_Any_Type(12.0f)},
        {"Divide by zero", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(1.0f), C(0.0f)}); }, false, xUnset},
        {"Divide Vector by Int", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(V(2, 4, 6)), C(2)}); }, true,
         Kelto_Any_Type(V(1, 2, 3))},
        {"Divide Vector by zero", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(V(2, 4, 6)), C(0)}); }, false, xUnset},
        {"Divide Vectors", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(V(2, 4, 6)), C(V(1, 1, 1))}); }, false, xUnset},
        {"Divide number by Vector", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(2), C(V(1, 1, 1))}); }, false, xUnset},
        {"Divide numbers", [] { return Op(KELTO_EXPRESSION_DIVIDE, {C(7), C(2)}); }, true, Kelto_Any_Type(3.5f)},
        {"And", [] { return Op(KELTO_EXPRESSION_AND, {C(true), C(false)}); }, true, Kelto_Any_Type(false)},
        // Both operands are evaluated: no short cut past a failing one.
        {"And false with a failing operand", [] { return Op(KELTO_EXPRESSION_AND, {C(false), Op(KELTO_EXPRESSION_BLANK)}); },
         false, xUnset},
        {"Or", [] { return Op(KELTO_EXPRESSION_OR, {C(false), C(true)}); }, true, Kelto_Any_Type(true)},
        {"Or of an Int", [] { return Op(KELTO_EXPRESSION_OR, {C(false), C(1)}); }, false, xUnset},
        {"Equals unset constants", [] { return Op(KELTO_EXPRESSION_EQUALS, {C(Kelto_Any_Type()), C(Kelto_Any_Type())}); },
         true, Kelto_Any_Type(true)},
        {"Equals Int 1 and Float 1", [] { return Op(KELTO_EXPRESSION_EQUALS, {C(1), C(1.0f)}); }, true,
         Kelto_Any_Type(false)},
        {"NotEquals", [] { return Op(KELTO_EXPRESSION_NOTEQUALS, {C(1), C(2)}); }, true, Kelto_Any_Type(true)},
        {"GreaterThan Int 2 and Float 1.5", [] { return Op(KELTO_EXPRESSION_GREATERTHAN, {C(2), C(1.5f)}); }, true,
         Kelto_Any_Type(true)},
        {"GreaterThanEquals", [] { return Op(KELTO_EXPRESSION_GREATERTHANEQUALS, {C(2), C(2.0f)}); }, true,
         Kelto_Any_Type(true)},
        {"LessThan", [] { return Op(KELTO_EXPRESSION_LESSTHAN, {C(2), C(1)}); }, true, Kelto_Any_Type(false)},
        {"LessThanEquals", [] { return Op(KELTO_EXPRESSION_LESSTHANEQUALS, {C(1), C(1)}); }, true, Kelto_Any_Type(true)},
        {"GreaterThan of a Bool", [] { return Op(KELTO_EXPRESSION_GREATERTHAN, {C(true), C(1)}); }, false, xUnset},
        {"Blank", [] { return Op(KELTO_EXPRESSION_BLANK); }, false, xUnset},
        {"Constant", [] { return C(7); }, true, Kelto_Any_Type(7)},
        {"Constant unset", [] { return C(Kelto_Any_Type()); }, true, xUnset},
        {"Blackboard variable", [] { return Var("bb", "f"); }, true, Kelto_Any_Type(1.5f)},
        {"Missing blackboard variable", [] { return Var("bb", "nothing"); }, false, xUnset},
        {"Variable of a missing blackboard", [] { return Var("other", "f"); }, false, xUnset},
        {"Property of the owner", [=] { return Prop(2, 0, {HEALTH}); }, true, Kelto_Any_Type(50.0f)},
        {"Property of entity 500", [=] { return Prop(1, 500, {HEALTH}); }, true, Kelto_Any_Type(80.0f)},
        {"Property along a path", [=] { return Prop(1, 500, {TARGET, ARMOUR}); }, true, Kelto_Any_Type(3)},
        // A 0 ends the path: the third level is never read.
        {"Property path ended by 0", [=] { return Prop(1, 500, {HEALTH, 0, ARMOUR}); }, true, Kelto_Any_Type(80.0f)},
        {"Property of a missing entity", [=] { return Prop(1, 501, {HEALTH}); }, false, xUnset},
        {"Property of the server", [] { return Prop(3, 0, {Kelto_GetHashID("clock")}); }, true, Kelto_Any_Type(12.5f)},
        {"Property of the player address", [] { return Prop(4, 0, {Kelto_GetHashID("score")}); }, true,
         Kelto_Any_Type(9)},
        {"Property of an unknown source", [=] { return Prop(5, 500, {HEALTH}); }, false, xUnset},
        {"Infix operators over leaves", [] { return Op(KELTO_EXPRESSION_ADD, {Var("bb", "x"), C(1)}); }, true,
         Kelto_Any_Type(5.0f)},
        {"Tree shape decides the order: (1 + 2) * 3",
         [] { return Op(KELTO_EXPRESSION_MULTIPLY, {Op(KELTO_EXPRESSION_ADD, {C(1.0f), C(2.0f)}), C(3.0f)}); }, true,
         Kelto_Any_Type(9.0f)},
        {"Tree shape decides the order: 1 + (2 * 3)",
         [] { return Op(KELTO_EXPRESSION_ADD, {C(1.0f), Op(KELTO_EXPRESSION_MULTIPLY, {C(2.0f), C(3.0f)})}); }, true,
         Kelto_Any_Type(7.0f)},
    };
    for (const ValueCase& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // No row expects -99, so a success that forgot to write its result is caught as well. The
        // row "Constant unset" depends on this: the evaluation succeeds and must replace -99 with
        // an empty value.
        Kelto_Any_Type xResult(-99);
        const bool bOk = Evaluate(xCase.fnBuild(), xResult);
        // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(bOk, xCase.bSucceeds);
        // A failure leaves the result untouched.
        if (bOk)
            EXPECT_TRUE(xResult == xCase.xExpected) << xResult.GetTypeName();
        else
            EXPECT_TRUE(xResult == Kelto_Any_Type(-99));
    }
}

TEST_F(ExpressionTest, AngleIsInDegreesAndNeverNaN)
{
    struct AngleCase
    {
        Kelto_Vector_3 a;
        Kelto_Vector_3 b;
        f32 fDegrees;
    };
    // A zero vector has no direction; the expected 90 degrees is the angle whose cosine is 0. The
    // parallel and opposite pairs put the cosine at 1 and -1, where rounding can push it out of
    // the range that acos accepts.
    const AngleCase axCases[] = {
        {V(1, 0, 0), V(0, 1, 0), 90.0f},
        {V(0, 0, 0), V(3, 0, 0), 90.0f},
        {V(1, 1, 1), V(2, 2, 2), 0.0f},
        {V(0.1f, 0.7f, 0.3f), V(0.1f, 0.7f, 0.3f), 0.0f},
        {V(3, 3, 1), V(-3, -3, -1), 180.0f},
    };
    for (const AngleCase& x : axCases)
    {
        Kelto_Any_Type xResult;
        ASSERT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ANGLE, {C(x.a), C(x.b)}), xResult));
        // -1 lies outside the 0 to 180 degrees an angle can have, so a value that was not read
        // cannot pass for one.
        f32 f = -1.0f;
        ASSERT_TRUE(xResult.GetValue(f));
        EXPECT_FALSE(std::isnan(f));
        // The tolerance is wide because acos is steep near 1: a cosine too small by 0.00000006,
        // one float step below 1, already gives about 0.02 degrees instead of 0.
        EXPECT_NEAR(f, x.fDegrees, 0.05f);
    }
    // Parallel unit vectors whose rounded dot product passes 1.
    int iAboveOne = 0;
    // Varies the direction from (0.013, 0.7, 0.31) at 1 to about (2.59, 0.7, 0.0016) at 199, so
    // that the lengths round in many different ways.
    for (int i = 1; i < 200; ++i)
    {
        Kelto_Vector_3 v(0.013f * i, 0.7f, 0.31f / i);
        Kelto_Vector_3 n = v;
        n.Normalise();
        // Repeats the unit vector arithmetic outside the expression to count the samples whose dot
        // product with themselves exceeds 1; acos of such a value is NaN.
        iAboveOne += n.Dot(n) > 1.0f;
        Kelto_Any_Type xResult;
        ASSERT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ANGLE, {C(v), C(v)}), xResult));
        f32 f = -1.0f;
        xResult.GetValue(f);
        EXPECT_FALSE(std::isnan(f)) << i;
    }
    // Guards the test itself: if no sample went above 1, the loop would have shown nothing about
    // the NaN case.
    EXPECT_GT(iAboveOne, 0);
}

TEST_F(ExpressionTest, RandomLiesBetweenItsOperandsInEitherOrder)
{
    // A fixed seed makes the 50 draws the same on each run, so a failure can be repeated.
    Kelto_Random::Seed(1234);
    for (int i = 0; i < 50; ++i)
    {
        Kelto_Any_Type xResult;
        // The larger operand comes first, and an Int is mixed with a Float. Both ends count as
        // allowed results.
        ASSERT_TRUE(Evaluate(Op(KELTO_EXPRESSION_RANDOM, {C(5), C(1.0f)}), xResult));
        f32 f = 0.0f;
        ASSERT_TRUE(xResult.GetValue(f));
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 5.0f);
    }
}

TEST_F(ExpressionTest, BlueprintParameterComesFromTheOwnerOrElseTheBlueprintSystem)
{
    // The blueprint system is reached through its class and not through the fixture, so the test
    // resets it before use and shuts it down at the end.
    Kelto_Blueprint_System::Reset();
    const u32 TYPE = 0x7001;
    const u32 BLUEPRINT = Kelto_GetHashID("soldier");
    // Gives the blueprint one Float and one string parameter; the string is there to show that a
    // parameter can be found and still have no usable value.
    TestBlueprint xBlueprint{BLUEPRINT, BLUEPRINT, 0, {TestParam::Float("speed", 2.5f), TestParam::String("name", "x")}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{TYPE, {xBlueprint}}}), false), 0u);

    // Returns a new node on each call, because Evaluate uses up the one it is given.
    auto Make = [&](const char* szParam) {
        auto* p = static_cast<Kelto_Any_ExpressionElement_BPParam*>(CreateTreeNode(KELTO_EXPRESSION_BPPARAM));
        p->SetParameter(Kelto_Any_BlueprintParam(TYPE, BLUEPRINT, Kelto_GetHashID(szParam)));
        return p;
    };
    // Owner 700 exists: its answer is final, even when it has no such property.
    Kelto_Any_Type xResult;
    // Owner 700 has only "health" at this point. The blueprint does hold speed 2.5, so falling
    // back to it would make this succeed.
    EXPECT_FALSE(Evaluate(Make("speed"), xResult));
    Kelto_Any_BlueprintParam xArgument;
    // The wanted parameter travels as the argument of the property request. FakeServices stores it
    // before its lookup, which is why it can be read after a failed evaluation.
    ASSERT_TRUE(m_xServices.m_xLastArgument.GetValue(xArgument));
    EXPECT_EQ(xArgument.m_uParamHashID, Kelto_GetHashID("speed"));
    // The element reads the owner's value from under this property hash, so 8.0 now wins over the
    // blueprint's 2.5.
    m_xServices.m_axEntities[700][0x139F0FABu] = Kelto_Any_Type(8.0f);
    EXPECT_TRUE(Evaluate(Make("speed"), xResult));
    EXPECT_TRUE(xResult == Kelto_Any_Type(8.0f));

    // Without an owner entity the blueprint system answers.
    m_xContext.SetOwnerGUID(KELTO_GUID_UNREGISTERED);
    // The owner GUID no longer names an entity in the fake, so the same parameter now yields the
    // loaded 2.5 instead of 8.0.
    EXPECT_TRUE(Evaluate(Make("speed"), xResult));
    EXPECT_TRUE(xResult == Kelto_Any_Type(2.5f));
    EXPECT_FALSE(Evaluate(Make("name"), xResult)) << "a string parameter has no value kind";
    EXPECT_FALSE(Evaluate(Make("missing"), xResult));
    Kelto_Blueprint_System::Shutdown();
}

TEST_F(ExpressionTest, AssignStoresIntoVariablesAndProperties)
{
    // Starts empty and is passed to each assignment, so one check can show that the value goes to
    // the target and not into the result.
    Kelto_Any_Type xUnused;
    // A Float into an Int variable is truncated toward zero.
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), C(2.7f)}), xUnused));
    // The Int 2 shows that the conversion comes before the store: FakeServices would refuse a
    // Float for an Int variable.
    EXPECT_TRUE(*m_xBoard.Find(Kelto_GetHashID("x")) == Kelto_Any_Type(2));
    EXPECT_TRUE(xUnused.IsEmpty()) << "assignment never writes the result";
    // Floats beyond the Int range saturate; NaN stores 0.
    const struct
    {
        // 2147483648 is one more than the largest s32, and a float holds it exactly, so it tests
        // the edge itself. A plain C++ cast of any of these values to s32 would be undefined. The
        // lowest s32 is written as -0x7FFFFFFF - 1 because the literal 0x80000000 has an unsigned
        // type.
        f32 fValue;
        s32 iStored;
    } axOutOfRange[] = {{3.0e9f, 0x7FFFFFFF}, {2147483648.0f, 0x7FFFFFFF}, {-3.0e9f, -0x7FFFFFFF - 1},
                        {std::numeric_limits<f32>::infinity(), 0x7FFFFFFF}, {std::numeric_limits<f32>::quiet_NaN(), 0}};
    for (const auto& xCase : axOutOfRange)
    {
        EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), C(xCase.fValue)}), xUnused)) << xCase.fValue;
        EXPECT_TRUE(*m_xBoard.Find(Kelto_GetHashID("x")) == Kelto_Any_Type(xCase.iStored)) << xCase.fValue;
    }
    // The loop ended with NaN and left 0 in x. Back to 2, so the refused Bool below can be seen to
    // change nothing.
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), C(2)}), xUnused));
    // A variable never changes its kind.
    EXPECT_FALSE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), C(true)}), xUnused));
    // Unlike a Float, a Bool is not converted for an Int variable.
    EXPECT_TRUE(*m_xBoard.Find(Kelto_GetHashID("x")) == Kelto_Any_Type(2));
    // The variable plus one, assigned to itself.
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), Op(KELTO_EXPRESSION_ADD, {Var("bb", "x"), C(1)})}),
                         xUnused));
    // The right side is computed from the old value before the store: 2 + 1 gives the Float 3,
    // which goes into x as the Int 3.
    EXPECT_TRUE(*m_xBoard.Find(Kelto_GetHashID("x")) == Kelto_Any_Type(3));
    // A constant is no place to store into, and a right side that fails makes the whole assignment
    // fail.
    EXPECT_FALSE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {C(1), C(2)}), xUnused));
    EXPECT_FALSE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), Op(KELTO_EXPRESSION_BLANK)}), xUnused));

    // Along a property path: entity 500's target (600) gets its armour set.
    const u32 TARGET = Kelto_GetHashID("target");
    const u32 ARMOUR = Kelto_GetHashID("armour");
    Kelto_Any_ExpressionElement_Property* pxPath = Prop(1, 500, {TARGET, ARMOUR});
    // Tells the element that the target is an Int, so 7.9 arrives as 7. FakeServices does not
    // compare kinds for entities; without this conversion nothing there would turn the Float into
    // an Int.
    pxPath->m_aiPropertyKinds[0] = Kelto_Any_Types::TYPE_INT;
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {pxPath, C(7.9f)}), xUnused));
    EXPECT_TRUE(m_xServices.m_axEntities[600][ARMOUR] == Kelto_Any_Type(7));

    // Source kind 1 with GUID 0 goes to the server's property service.
    m_xServices.m_axCalls.clear();
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {Prop(1, 0, {Kelto_GetHashID("clock")}), C(3.0f)}), xUnused));
    // Exactly one entry: the store reaches the server once, with no read before it and no entity
    // call.
    EXPECT_EQ(m_xServices.m_axCalls, std::vector<std::string>{"server set 0"});
    EXPECT_TRUE((m_xServices.m_axServer[{0, Kelto_GetHashID("clock")}] == Kelto_Any_Type(3.0f)));

    // Through a blackboard Object (source kind 0).
    Kelto_Any_ExpressionElement_Property* pxFromBoard = Prop(0, 0, {Kelto_GetHashID("health")});
    // The variable "obj" holds Object 500, so the path starts at that entity and its health goes
    // from 80 to 10.
    pxFromBoard->m_xReference = Kelto_Any_BlackboardVar(Kelto_GetHashID("bb"), Kelto_GetHashID("obj"));
    EXPECT_TRUE(Evaluate(Op(KELTO_EXPRESSION_ASSIGN, {pxFromBoard, C(10.0f)}), xUnused));
    EXPECT_TRUE(m_xServices.m_axEntities[500][Kelto_GetHashID("health")] == Kelto_Any_Type(10.0f));
}

TEST_F(ExpressionTest, WithoutTheSystemsLeavesFail)
{
    // The board and the entities still hold their data; just the way to them is gone. The leaves
    // must answer this with a failure and leave the result empty.
    Kelto_Any_ExpressionServices::Install(nullptr);
    Kelto_Any_Type xResult;
    EXPECT_FALSE(Evaluate(Var("bb", "f"), xResult));
    EXPECT_FALSE(Evaluate(Prop(2, 0, {Kelto_GetHashID("health")}), xResult));
    EXPECT_TRUE(xResult.IsEmpty());
    // Puts the fixture back as it was. The checks above are EXPECTs, so this line is reached even
    // if one of them fails.
    Kelto_Any_ExpressionServices::Install(&m_xServices);
}

TEST_F(ExpressionTest, ValidityFollowsTheLeaves)
{
    Kelto_Any_Expression x;
    // A holder without a tree is not valid, whatever level of detail the caller asks about.
    EXPECT_FALSE(x.IsValid(0));
    x.SetRoot(Op(KELTO_EXPRESSION_ADD, {C(1), C(2)}));
    EXPECT_TRUE(x.IsValid(0));
    // The Blank sits two levels down, so its invalidity has to travel up through NOT and ADD to
    // the root.
    x.SetRoot(Op(KELTO_EXPRESSION_ADD, {C(1), Op(KELTO_EXPRESSION_NOT, {Op(KELTO_EXPRESSION_BLANK)})}));
    EXPECT_FALSE(x.IsValid(0));
    // An unset constant is invalid although it evaluates successfully to an empty value; validity
    // and evaluation are separate questions.
    x.SetRoot(C(Kelto_Any_Type()));
    EXPECT_FALSE(x.IsValid(0));
    x.SetRoot(Var("bb", "x"));
    EXPECT_TRUE(x.IsValid(0));
    // Fresh from CreateTreeNode, without SetReference, a variable names nothing yet.
    x.SetRoot(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    EXPECT_FALSE(x.IsValid(0));
    x.SetRoot(CreateTreeNode(KELTO_EXPRESSION_PROPERTY));
    EXPECT_FALSE(x.IsValid(0)) << "a default property names GUID 999";
    // Source kind 2 needs no GUID, and an empty property path does not make the node invalid.
    x.SetRoot(Prop(2, 0, {}));
    EXPECT_TRUE(x.IsValid(0));
    x.SetRoot(CreateTreeNode(KELTO_EXPRESSION_BPPARAM));
    EXPECT_FALSE(x.IsValid(0));
}

TEST_F(ExpressionTest, TextRendersInReadOrderWithoutBrackets)
{
    struct TextCase
    {
        const char* szName;
        std::function<Elem*()> fnBuild;
        std::string sText;
    };
    // Each text starts with a space, and function operands follow the bracket after a further one,
    // hence the two spaces in "Abs(  -1)". Floats print with two decimals and Ints with none. The
    // nested case is (1 + 2) * 3 and evaluates to 9, yet its text reads like 1 + 2 * 3: text is
    // for display and cannot be turned back into the tree.
    const std::vector<TextCase> axCases = {
        {"add", [] { return Op(KELTO_EXPRESSION_ADD, {C(1.0f), C(2.0f)}); }, " 1.00 + 2.00"},
        {"nested infix", [] { return Op(KELTO_EXPRESSION_MULTIPLY, {Op(KELTO_EXPRESSION_ADD, {C(1.0f), C(2.0f)}), C(3.0f)}); },
         " 1.00 + 2.00 * 3.00"},
        {"function style", [] { return Op(KELTO_EXPRESSION_DISTANCE, {Var("bb", "a"), Var("bb", "b")}); },
         " VectorDistance(  bb.a, bb.b)"},
        {"function inside infix", [] { return Op(KELTO_EXPRESSION_LESSTHAN, {Op(KELTO_EXPRESSION_ABS, {C(-1)}), C(2)}); },
         " Abs(  -1) < 2"},
        {"vector constant", [] { return C(V(1, 2, 3)); }, " (1.00, 2.00, 3.00)"},
        {"leaves", [] { return Op(KELTO_EXPRESSION_TERNARY, {C(Kelto_Any_Type()), CreateTreeNode(KELTO_EXPRESSION_PROPERTY),
                                                           CreateTreeNode(KELTO_EXPRESSION_BPPARAM)}); },
         " Condition(  Constant..., Property..., BP Param...)"},
        {"blackboard names", [] { return Op(KELTO_EXPRESSION_ASSIGN, {Var("bb", "x"), Var("bb", "nothing")}); },
         " bb.x = Missing BBD Var"},
        {"unset variable", [] { return CreateTreeNode(KELTO_EXPRESSION_BBDVAR); }, " BBD Var..."},
        {"not and blank", [] { return Op(KELTO_EXPRESSION_NOT, {Op(KELTO_EXPRESSION_BLANK)}); }, " NOT(  ...)"},
    };
    for (const TextCase& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Kelto_Any_Expression x;
        x.SetRoot(xCase.fnBuild());
        // The context is needed for "bb.x": the node stores hashes, and the names come from the
        // board.
        EXPECT_EQ(Text(x, &m_xContext), xCase.sText);
    }
    Kelto_Any_Expression xEmpty;
    // The fixed text for an empty holder has no leading space, unlike the text of a tree.
    EXPECT_EQ(Text(xEmpty), "*unset*");
    // The caller's buffer bounds the text.
    Kelto_Any_Expression x;
    x.SetRoot(Op(KELTO_EXPRESSION_ADD, {C(1.0f), C(2.0f)}));
    // Room for five characters and the end mark, which is exactly " 1.00"; the rest, " + 2.00",
    // must be dropped without writing past the array.
    char ac[6];
    x.GetDisplayString(ac, sizeof(ac), nullptr);
    EXPECT_EQ(std::string(ac), " 1.00");
}

TEST(ExpressionWalker, StackOrderVisitsParentsFirstAndOperandsLastToFirst)
{
    Kelto_Any_Expression x;
    Elem* pxA = C(1);
    Elem* pxB = C(2);
    Elem* pxC = C(3);
    // The tree is (1 + 2) * 3. The nodes are kept in variables because the visits are compared by
    // address, not by value.
    Elem* pxAdd = Op(KELTO_EXPRESSION_ADD, {pxA, pxB});
    Elem* pxRoot = Op(KELTO_EXPRESSION_MULTIPLY, {pxAdd, pxC});
    x.SetRoot(pxRoot);
    std::vector<const Elem*> axVisited;
    // GetCurrent(true) also moves on to the next node, so the loop has no step of its own.
    for (Kelto_Any_ExpressionWalker w(pxRoot, EXPRESSION_WALK_STACK_ORDER); !w.IsFinished();)
        axVisited.push_back(w.GetCurrent(true));
    // Read backwards, this order is 1, 2, +, 3, *: operands come before the operator that uses
    // them, as evaluation on a stack needs.
    EXPECT_EQ(axVisited, (std::vector<const Elem*>{pxRoot, pxC, pxAdd, pxB, pxA}));
    axVisited.clear();
    for (Kelto_Any_ExpressionWalker w(pxRoot, EXPRESSION_WALK_READ_ORDER); !w.IsFinished();)
        axVisited.push_back(w.GetCurrent(true));
    // Here each operator stands between its operands, the order in which the display text is
    // built.
    EXPECT_EQ(axVisited, (std::vector<const Elem*>{pxA, pxAdd, pxB, pxRoot, pxC}));

    // Must exist before the walker below, since the null root is reported while that is
    // constructed.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Any_ExpressionWalker xNull(nullptr, EXPRESSION_WALK_READ_ORDER);
    EXPECT_TRUE(xNull.IsFinished());
    EXPECT_TRUE(xAsserts.Has("No expression provided to expression walker"));
}

TEST(ExpressionTree, OperandLinksKeepTheChainValid)
{
    Elem* pxA = C(1);
    Elem* pxB = C(2);
    Elem* pxC = C(3);
    // Ternary takes three operands but gets two for now; the middle one is inserted next, turning
    // 1, 3 into 1, 2, 3.
    Elem* pxRoot = Op(KELTO_EXPRESSION_TERNARY, {pxA, pxC});
    pxRoot->InsertChildBefore(pxB, pxC);
    EXPECT_EQ(pxRoot->GetChild(1), pxB);
    Elem* pxD = C(4);
    // The new node comes first, the one to be replaced second. pxD takes over position 0, and the
    // others keep theirs.
    pxRoot->ReplaceChild(pxD, pxA);
    EXPECT_EQ(pxRoot->GetChild(0), pxD);
    EXPECT_FALSE(pxA->HasParent());
    // pxA is no longer part of the tree and does not go with the root, so it is deleted by hand.
    delete pxA;
    // Deleting an operand detaches it first.
    delete pxB;
    // With pxB gone, pxC moves up from position 2 to 1 and the last place is empty. A link still
    // pointing at pxB would show here.
    EXPECT_EQ(pxRoot->GetChild(1), pxC);
    EXPECT_EQ(pxRoot->GetChild(2), nullptr);
    delete pxRoot;
}

TEST_F(ExpressionTest, TreesRoundTripThroughTheirRecord)
{
    Kelto_Any_Expression x;
    // The numbers differ from each other, so fields swapped between writing and reading would be
    // noticed. The node is never evaluated, and they need not name anything real.
    auto* pxProperty = Prop(0, 1234, {1, 2, 3});
    pxProperty->m_xReference = Kelto_Any_BlackboardVar(5, 6);
    pxProperty->m_aiPropertyKinds[0] = 2;
    auto* pxParam = static_cast<Kelto_Any_ExpressionElement_BPParam*>(CreateTreeNode(KELTO_EXPRESSION_BPPARAM));
    pxParam->SetParameter(Kelto_Any_BlueprintParam(7, 8, 9));
    x.SetRoot(Op(KELTO_EXPRESSION_TERNARY,
                 {Op(KELTO_EXPRESSION_AND, {Op(KELTO_EXPRESSION_NOT, {Var("bb", "flag")}), C(true)}),
                  Op(KELTO_EXPRESSION_VECTOR, {pxProperty, pxParam, Op(KELTO_EXPRESSION_RANDOM, {C(1), C(2)})}),
                  Op(KELTO_EXPRESSION_NORMALISE, {C(V(1, 2, 3))})}));
    const std::vector<u8> au = Write(x);
    Kelto_Any_Expression xRead;
    ASSERT_TRUE(Read(xRead, au));
    // Writing the tree that was read must give the same bytes, which compares each stored field at
    // once.
    EXPECT_EQ(Write(xRead), au);
    EXPECT_EQ(Text(xRead, &m_xContext), Text(x, &m_xContext));
    // Child 1 of the root is the Vector, and child 0 of that is the property.
    auto* pxReadProperty = static_cast<Kelto_Any_ExpressionElement_Property*>(
        xRead.GetRoot()->GetChild(1)->GetChild(0));
    // A field that is neither written nor read would pass the byte comparison, so some are checked
    // directly.
    EXPECT_EQ(pxReadProperty->m_uGUID, 1234u);
    EXPECT_EQ(pxReadProperty->m_auPropertyHashes[2], 3u);
    EXPECT_EQ(pxReadProperty->m_xReference.m_uVariableHashID, 6u);

    // An empty holder is 9 bytes.
    Kelto_Any_Expression xEmpty;
    // Four bytes of version, one that says whether a tree follows, and four of end word: 4 + 1 + 4
    // = 9, all zero here.
    EXPECT_EQ(Write(xEmpty), std::vector<u8>(9, 0));
    Kelto_Any_Type xResult;
    EXPECT_FALSE(xEmpty.Evaluate(xResult, nullptr));

    // The end word is skipped whatever it holds.
    std::vector<u8> auOddEnd = Write(xRead);
    // Changes the last byte of the end word. The tree still loads, and writing it again puts the 0
    // back, so the bytes equal the first record and not the changed one.
    auOddEnd[auOddEnd.size() - 1] = 0x7F;
    Kelto_Any_Expression xOdd;
    ASSERT_TRUE(Read(xOdd, auOddEnd));
    EXPECT_EQ(Write(xOdd), au);
}

TEST_F(ExpressionTest, CopiesAreIndependent)
{
    Kelto_Any_Expression x;
    x.SetRoot(Op(KELTO_EXPRESSION_ADD, {C(V(1, 2, 3)), C(V(1, 1, 1))}));
    Kelto_Any_Expression xCopy(x);
    // Changes the first operand in the copy alone. If both holders shared nodes, x would now give
    // (10,10,10) instead of (2,3,4).
    static_cast<Kelto_Any_ExpressionElement_Constant*>(xCopy.GetRoot()->GetChild(0))->SetValue(V(9, 9, 9));
    Kelto_Any_Type xResult;
    // A null context is enough here because the tree consists of constants and an operator.
    ASSERT_TRUE(x.Evaluate(xResult, nullptr));
    EXPECT_TRUE(xResult == Kelto_Any_Type(V(2, 3, 4)));
    // After clearing the copy, x must still evaluate; with shared nodes its tree would be gone.
    xCopy.Clear();
    ASSERT_TRUE(x.Evaluate(xResult, nullptr));
    const auto& rxSame = x;
    // Self-assignment through a second name for x. An assignment that dropped the old tree before
    // copying would lose the source as well.
    x = rxSame;
    ASSERT_TRUE(x.Evaluate(xResult, nullptr));
    EXPECT_TRUE(xResult == Kelto_Any_Type(V(2, 3, 4)));
    Kelto_Any_Expression xEmpty;
    // Assigning from an empty holder drops the tree held so far.
    x = xEmpty;
    EXPECT_TRUE(x.IsEmpty());

    auto* pxVar = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(Var("bb", "x"));
    auto* pxOther = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    // Copies between two nodes that belong to no holder, which is why both are deleted by hand
    // below.
    pxOther->CopyFrom(*pxVar);
    EXPECT_TRUE(pxOther->GetReference() == pxVar->GetReference());
    delete pxVar;
    delete pxOther;
}

namespace
{
// An element record: type, version 0 payload, operand count, then operands.
Kelto_TestBytes& OperatorRecord(Kelto_TestBytes& b, u32 uType, u32 uCount)
{
    // Writes the header alone. The caller appends the operand records, and nothing checks that
    // they match uCount; the malformed cases make use of that.
    return b.U32(uType).U32(0).U32(uCount);
}
Kelto_TestBytes& IntConstant(Kelto_TestBytes& b, s32 i)
{
    // Six words, 24 bytes. The last one is the operand count, 0 for a constant.
    return b.U32(KELTO_EXPRESSION_CONSTANT).U32(0).U32(1).U32(Kelto_Any_Types::TYPE_INT).S32(i).U32(0);
}
std::vector<u8> Holder(const Kelto_TestBytes& xTree)
{
    Kelto_TestBytes b;
    // Version 0, a 1 for "a tree follows", the tree and the end word: nine bytes around the tree.
    b.U32(0).U8(1).Bytes(xTree.Get()).S32(0);
    return b.Get();
}
} // namespace

TEST_F(ExpressionTest, MalformedRecordsAreRefusedWithoutATree)
{
    // The baseline, Add of 2 and 3. It has to load first, so that a refusal below can be put down
    // to the damage and not to the way the bytes are built. It is reused for the cut record and
    // the unknown version.
    Kelto_TestBytes xGood;
    OperatorRecord(xGood, KELTO_EXPRESSION_ADD, 2);
    IntConstant(xGood, 2);
    IntConstant(xGood, 3);
    {
        Kelto_Any_Expression x;
        ASSERT_TRUE(Read(x, Holder(xGood)));
        Kelto_Any_Type xResult;
        ASSERT_TRUE(x.Evaluate(xResult, nullptr));
        EXPECT_TRUE(xResult == Kelto_Any_Type(5.0f));
    }
    {
        // Operands beyond those the element takes are read and kept; the
        // element still works on its own.
        Kelto_TestBytes xExtra;
        // Claims three operands for an operator that takes two.
        OperatorRecord(xExtra, KELTO_EXPRESSION_ADD, 3);
        IntConstant(xExtra, 1);
        IntConstant(xExtra, 2);
        IntConstant(xExtra, 3);
        Kelto_TestAssertCapture xAsserts;
        Kelto_Any_Expression x;
        ASSERT_TRUE(Read(x, Holder(xExtra))) << xAsserts.Text();
        ASSERT_NE(x.GetRoot(), nullptr);
        // The third operand stays in the tree at position 2 but has no part in the sum: 1 + 2
        // gives 3, not 6.
        ASSERT_NE(x.GetRoot()->GetChild(2), nullptr);
        EXPECT_EQ(x.GetRoot()->GetChild(3), nullptr);
        Kelto_Any_Type xResult;
        ASSERT_TRUE(x.Evaluate(xResult, nullptr));
        EXPECT_TRUE(xResult == Kelto_Any_Type(3.0f));
    }

    Kelto_TestBytes xUnknown;
    OperatorRecord(xUnknown, KELTO_EXPRESSION_ADD, 2);
    IntConstant(xUnknown, 2);
    // The first operand is good and the second has an unknown type, so the reader must give up a
    // tree it has already begun. 0x12345678 is the 305419896 in the expected report.
    xUnknown.U32(0x12345678).U32(0).U32(0);
    Kelto_TestBytes xTooFew;
    OperatorRecord(xTooFew, KELTO_EXPRESSION_NOT, 0);
    Kelto_TestBytes xHuge;
    // Nothing but the four bytes of the end word follows, so the count has to be checked against
    // the data left before operands are read.
    OperatorRecord(xHuge, KELTO_EXPRESSION_LENGTH, 0xFFFFFFFFu);
    Kelto_TestBytes xBeyondData;
    // Two operands are announced and none follow; what is left is the end word, too short for even
    // one element record.
    OperatorRecord(xBeyondData, KELTO_EXPRESSION_ADD, 2);
    Kelto_TestBytes xDeep;
    // The records are complete down to a Bool constant at the bottom, so the depth limit of 64 is
    // the one reason to refuse them. Without it, data could drive the nesting as deep as it liked.
    for (int i = 0; i < 100; ++i)
        OperatorRecord(xDeep, KELTO_EXPRESSION_NOT, 1);
    xDeep.U32(KELTO_EXPRESSION_CONSTANT).U32(0).U32(1).U32(Kelto_Any_Types::TYPE_BOOL).U8(1).U32(0);
    Kelto_TestBytes xBadVariable;
    xBadVariable.U32(KELTO_EXPRESSION_BBDVAR).U32(1).U32(0).U32(1).U32(2).U32(0);
    Kelto_TestBytes xLongPath;
    // Announces four levels and stops soon after: the count must be refused before the levels are
    // read, as the element stores at most three.
    xLongPath.U32(KELTO_EXPRESSION_PROPERTY).U32(2).U32(4).U32(1);

    struct MalformedCase
    {
        const char* szName;
        std::vector<u8> au;
        // A piece of the expected report, so each row shows that its record was refused for the
        // intended reason and not for some other one.
        const char* szReport;
    };
    std::vector<u8> auCut = Holder(xGood);
    // Takes away the end word, the operand count of the last constant and half of its value: 69
    // bytes become 59.
    auCut.resize(auCut.size() - 10);
    const std::vector<MalformedCase> axCases = {
        {"unknown element type", Holder(xUnknown), "CreateTreeNode - unhandled type (305419896)"},
        {"fewer operands than the element takes", Holder(xTooFew), "has 0 operands in data, expected 1"},
        {"operand count beyond any data", Holder(xHuge), "4294967295 operands cannot fit in the data left"},
        {"operands missing from the data", Holder(xBeyondData), "cannot fit in the data left"},
        {"nesting without bound", Holder(xDeep), "Expression tree nested deeper than 64 elements"},
        {"cut short", auCut, "could not be read"},
        {"unreadable payload", Holder(xBadVariable), "could not be read"},
        {"property path longer than three", Holder(xLongPath), "Property path of 4 levels"},
    };
    for (const MalformedCase& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // A new capture for each row, so a report from an earlier row cannot satisfy the check.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Any_Expression x;
        // The holder starts with a tree, so the IsEmpty check shows that a failed read drops the
        // old tree as well as the partly read one.
        x.SetRoot(C(1));
        EXPECT_FALSE(Read(x, xCase.au));
        EXPECT_TRUE(x.IsEmpty());
        EXPECT_TRUE(xAsserts.Has(xCase.szReport)) << xAsserts.Text();
    }

    // An unknown holder version keeps the tree held before.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Any_Expression x;
    x.SetRoot(C(1));
    std::vector<u8> au = Holder(xGood);
    // Makes the low byte of the version 1. The version is refused before the old tree is touched,
    // which is why the holder is not empty here, unlike in the rows above.
    au[0] = 1;
    EXPECT_FALSE(Read(x, au));
    EXPECT_FALSE(x.IsEmpty());
    EXPECT_TRUE(xAsserts.Has("Unknown expression chunk version (need new code?)"));
    // Unknown types give null instead of a node, so code that creates nodes from data must check
    // the result.
    EXPECT_EQ(CreateTreeNode(0), nullptr);
}

TEST(ExpressionElements, PayloadVersionsAndOlderPropertyRecords)
{
    // A version 0 property record: one level, no count, no end word.
    Kelto_TestBytes b;
    // An element's own reader starts at the version; the type word and the operand count belong to
    // the tree record around it. The string at the end must be read past, though no field is
    // checked for it.
    b.U32(0).U32(1).U32(0xAAAA).U32(42).U32(0).U32(5).U32(6).S32(2).String("level name");
    Kelto_Chunk_Memory_Stream xStream(b.Size(), static_cast<const void*>(b.Get().data()));
    Kelto_Any_ExpressionElement_Property xProperty;
    ASSERT_TRUE(xProperty.ReadFromChunkStream(xStream));
    // All bytes must be used up: a reader that stopped before the string would leave the next
    // record starting in the wrong place.
    EXPECT_EQ(xStream.GetPosition(), b.Size());
    EXPECT_EQ(xProperty.m_auPropertyHashes[0], 0xAAAAu);
    // The old record has a single level, so the next one must be 0, which ends the path.
    EXPECT_EQ(xProperty.m_auPropertyHashes[1], 0u);
    EXPECT_EQ(xProperty.m_uGUID, 42u);
    EXPECT_EQ(xProperty.m_aiPropertyKinds[0], 2);

    Kelto_TestAssertCapture xAsserts;
    Kelto_TestBytes xNewer;
    // Version 3 is one above the newest known. The property has a payload whose layout depends on
    // the version, so the read has to fail.
    xNewer.U32(3).U32(3);
    Kelto_Chunk_Memory_Stream xNewerStream(xNewer.Size(), static_cast<const void*>(xNewer.Get().data()));
    EXPECT_FALSE(xProperty.ReadFromChunkStream(xNewerStream));
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version (3), max version recognised is 2"));

    // Operators report an odd version and go on.
    Kelto_TestBytes xOperator;
    // An operator's payload is the version word and nothing more. With no further fields to
    // misread, the odd version is reported and the read still succeeds.
    xOperator.U32(5);
    Kelto_Chunk_Memory_Stream xOperatorStream(xOperator.Size(), static_cast<const void*>(xOperator.Get().data()));
    Kelto_Any_ExpressionElement_Add xAdd;
    EXPECT_TRUE(xAdd.ReadFromChunkStream(xOperatorStream));
    EXPECT_TRUE(xAsserts.Has("Chunk error"));
}
