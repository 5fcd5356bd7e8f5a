/*
 * Checks how blueprint values are stored, inherited, changed and read back. The value tests apply
 * one override to a typed value and convert values to the variant, and the table test works on a
 * bare record list. The fixture tests write a small body of blueprints, load it into the static
 * blueprint system and then read through the pointers it hands out. A read starts at the blueprint
 * asked and goes up its parents, so a child's expected number follows from the root's. Reset
 * before a test and Shutdown after it keep one test's data from reaching the next.
 */
#include "kelto/independent/blueprint/kelto_blueprint.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

#include "blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "support/kelto_test_asserts.h"

using namespace Kelto_Value_Types;
using namespace Kelto_Value_OverrideTypes;

namespace
{
const u32 BP_TYPE = 0xBEEF0001u;
// The ids double as names in the results: ROOT reads back as "0x00000100".
const u32 ROOT = 0x100;
const u32 CHILD = 0x200;
const u32 GRANDCHILD = 0x300;

Kelto_Value IntValue(s32 i)
{
    Kelto_Value x;
    x.SetInt(i);
    return x;
}
Kelto_Value FloatValue(float f)
{
    Kelto_Value x;
    x.SetFloat(f);
    return x;
}

// Fixture for tests that need loaded blueprints. The system behind it is static, so pointers from
// Get belong to the current test and must not be kept past TearDown.
class BlueprintTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Blueprint_System::Reset(); }
    void TearDown() override { Kelto_Blueprint_System::Shutdown(); }

    static const Kelto_Blueprint* Get(u32 uHash) { return Kelto_Blueprint_System::GetBlueprint(BP_TYPE, uHash); }

    // Root, child and grandchild; the child and grandchild change some of the
    // root's values and add their own.
    static void LoadFamily()
    {
        // Listed grandchild first, then root, then child, so a blueprint comes before the parent
        // it names and linking cannot depend on list order. Down the family Count goes 3, 3 + 1 =
        // 4, 4 x 2 = 8, and Speed goes 2, 2 x 3 = 6, 6 + 0.5 = 6.5. Many expectations below rest
        // on these numbers.
        const TestType xType = {
            BP_TYPE,
            {
                {GRANDCHILD, GRANDCHILD, CHILD,
                 {TestParam::Int("Count", 2, OVERRIDE_MULTIPLY), TestParam::Float("Speed", 0.5f, OVERRIDE_ADD),
                  TestParam::String("Label", "grand", OVERRIDE_REPLACE)}},
                {ROOT, ROOT, 0,
                 {TestParam::Int("Count", 3), TestParam::Float("Speed", 2.0f), TestParam::Bool("Enabled", true),
                  TestParam::Hash("Model", 0xCAFEu), TestParam::String("Label", "root"),
                  TestParam::Int("Region.01", 11), TestParam::Int("Region.02", 12)}},
                {CHILD, CHILD, ROOT,
                 {TestParam::Int("Count", 1, OVERRIDE_ADD), TestParam::Float("Speed", 3, OVERRIDE_MULTIPLY),
                  TestParam::Bool("Enabled", false), TestParam::Int("Region.03", 13)}},
            }};
        // A failed ASSERT here returns from this helper but not from the test that called it.
        ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {xType}), false), 0u);
    }
};

// A record enumerator that keeps the hashes it was handed.
struct CollectingRecords : Kelto_Blueprint_RecordEnumerator
{
    // Begin and End write to the log and Add does not, so "BE" proves one call of each, in that
    // order, whatever the number of records.
    void Begin() override { sLog += "B"; }
    void Add(const Kelto_Blueprint_Parameter& x) override { au.push_back(x.m_uHashID); }
    bool End() override
    {
        sLog += "E";
        return true;
    }
    std::string sLog;
    std::vector<u32> au;
};

// Logs each parameter it is given and refuses the one at index uRefuse. An index beyond the list,
// such as 99, makes it accept everything. The log ends in E1 or E0 according to the flag passed to
// End.
struct RefusingEnumerator : Kelto_Blueprint_ParameterEnumerator
{
    explicit RefusingEnumerator(u32 uRefuse, const char* szFormat = nullptr) : uRefuse(uRefuse), szFormat(szFormat) {}
    void Begin() override { sLog += "B"; }
    bool Add(u32 uIndex, const char* szName, const Kelto_Value& xValue) override
    {
        // Logged before the answer is given, so a refused parameter still appears in the log
        // although it is not counted.
        sLog += std::string(" ") + szName + "=" + std::to_string(xValue.GetInt());
        return uIndex != uRefuse;
    }
    void End(bool bComplete) override { sLog += bComplete ? " E1" : " E0"; }
    // Without a format of its own it falls back to the base class, so a test can cover both the
    // default naming and a special one.
    const char* GetNameFormat() const override { return szFormat ? szFormat : Kelto_Blueprint_ParameterEnumerator::GetNameFormat(); }
    u32 uRefuse;
    const char* szFormat;
    std::string sLog;
};
} // namespace

TEST(ValueTest, OverridesChangeTheParentsValueByTypeAndKind)
{
    struct Case
    {
        const char* szLabel;
        // The base value's type decides the result's type: int changed by float stays int, and
        // float changed by int stays float.
        Kelto_Value xBase;
        s32 iOverride;
        Kelto_Value xChange;
        u32 uType;
        // A double holds every s32 and every float exactly, so one column serves both types and
        // the comparison can be exact.
        double dExpected;
    };
    // The two rounding rows belong together: 5 x 1.5 = 7.5 gives 8 and 3 x 1.5 = 4.5 gives 4.
    // Rounding halves up would give 5 in the second, and truncation would give 7 in the first.
    const Case axCases[] = {
        {"int x 1.5 rounds 7.5 to even", IntValue(5), OVERRIDE_MULTIPLY, FloatValue(1.5f), TYPE_INT, 8},
        {"int x 1.5 rounds 4.5 to even", IntValue(3), OVERRIDE_MULTIPLY, FloatValue(1.5f), TYPE_INT, 4},
        {"float + int", FloatValue(2.0f), OVERRIDE_ADD, IntValue(3), TYPE_FLOAT, 5.0},
        {"int + int wraps", IntValue(0x7FFFFFFF), OVERRIDE_ADD, IntValue(1), TYPE_INT, -2147483648.0},
        {"int x int", IntValue(-4), OVERRIDE_MULTIPLY, IntValue(3), TYPE_INT, -12},
        {"float x float", FloatValue(1.5f), OVERRIDE_MULTIPLY, FloatValue(2.0f), TYPE_FLOAT, 3.0},
        {"replace int by float", IntValue(1), OVERRIDE_REPLACE, FloatValue(2.5f), TYPE_INT, 2},
        {"replace float by int", FloatValue(1.0f), OVERRIDE_REPLACE, IntValue(7), TYPE_FLOAT, 7.0},
        {"none", IntValue(9), OVERRIDE_NONE, IntValue(1), TYPE_INT, 9},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLabel);
        // Works on a copy, because the table is const and ApplyOverride changes the value in
        // place.
        Kelto_Value x = xCase.xBase;
        x.ApplyOverride(xCase.iOverride, xCase.xChange);
        EXPECT_EQ(x.GetType(), xCase.uType);
        EXPECT_EQ(xCase.uType == TYPE_INT ? double(x.GetInt()) : double(x.GetFloat()), xCase.dExpected);
    }

    // From here on, changes that cannot be applied: a hash added to an int, then the override kind
    // 9. Both must raise an assert and leave the 4 as it was.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Value xHash;
    xHash.SetHash(5);
    Kelto_Value x = IntValue(4);
    x.ApplyOverride(OVERRIDE_ADD, xHash);
    EXPECT_EQ(x.GetInt(), 4);
    EXPECT_TRUE(xAsserts.Has("Kelto_Value::ApplyOverride - unhandled value type."));
    x.ApplyOverride(9, IntValue(1));
    EXPECT_EQ(x.GetInt(), 4);
    EXPECT_TRUE(xAsserts.Has("Vesk_Value_Base::ApplyOverride - unexpected override type"));

    // A replacing string takes over, type included; copies own their text.
    Kelto_Value xString;
    xString.SetString(Kelto_String("abc"));
    x.ApplyOverride(OVERRIDE_REPLACE, xString);
    EXPECT_EQ(x.GetType(), u32(TYPE_STRING));
    EXPECT_STREQ(x.GetString(), "abc");
    // Compares addresses, not text: equal pointers would mean that both values share one buffer.
    EXPECT_NE(x.GetString(), xString.GetString());
    x.SetInt(2);
    // Once the value is an int again, its text is gone and GetString gives null.
    EXPECT_EQ(x.GetString(), nullptr);
}

TEST(ValueTest, ConversionToTheVariant)
{
    // Starts as a float so that the first conversion has to change the variant's type as well as
    // its value.
    Kelto_Any_Type x(1.5f);
    EXPECT_TRUE(IntValue(4).ConvertToAnyType(x));
    EXPECT_TRUE(x == Kelto_Any_Type(s32(4)));
    EXPECT_TRUE(FloatValue(2.0f).ConvertToAnyType(x));
    EXPECT_TRUE(x == Kelto_Any_Type(2.0f));
    Kelto_Value xValue;
    xValue.SetBool(true);
    EXPECT_TRUE(xValue.ConvertToAnyType(x));
    EXPECT_TRUE(x == Kelto_Any_Type(true));
    xValue.SetHash(0x1234);
    EXPECT_TRUE(xValue.ConvertToAnyType(x));
    Kelto_Any_HashID xHash;
    ASSERT_TRUE(x.GetValue(xHash));
    EXPECT_EQ(xHash.m_uHashID, 0x1234u);
    EXPECT_EQ(xHash.m_uCategory, 0u);
    xValue.SetString(Kelto_String("text"));
    // Strings have no conversion. The call reports false and leaves the variant alone, which is
    // why the hash from the step before can still be read.
    EXPECT_FALSE(xValue.ConvertToAnyType(x));
    EXPECT_TRUE(x.GetValue(xHash));
}

TEST(BlueprintTableTest, RecordsKeepBucketAndInsertionOrder)
{
    Kelto_Blueprint_SmallHashedList xList;
    ASSERT_TRUE(xList.Preallocate(5));
    // 0x11, 0x21 and 0x01 leave 1 when divided by 8 and 0x08 leaves 0, so three different hashes
    // collide. 0x11 comes twice to show what happens to duplicates.
    const u32 auHashes[] = {0x11, 0x08, 0x21, 0x01, 0x11};
    s32 i = 0;
    for (u32 uHash : auHashes)
    {
        Kelto_Blueprint_Parameter x;
        x.m_uHashID = uHash;
        // The value is the position of insertion, which tells the two 0x11 records apart: the
        // first holds 0, the last 4.
        x.m_xValue.SetInt(i++);
        EXPECT_TRUE(xList.Add(x));
    }
    // Bucket 0 (0x08), bucket 1 (0x11, 0x21, 0x01, 0x11) in the order added.
    const u32 auOrder[] = {0x08, 0x11, 0x21, 0x01, 0x11};
    for (u32 u = 0; u < 5; ++u)
        EXPECT_EQ(xList.GetByIndex(u)->m_uHashID, auOrder[u]);
    // With duplicates, Find gives the one added first. Both are still stored and counted.
    EXPECT_EQ(xList.Find(0x11)->m_xValue.GetInt(), 0);
    // 0x09 also leaves 1 when divided by 8, so the search has to compare whole hashes and not
    // settle for the bucket.
    EXPECT_EQ(xList.Find(0x09), nullptr);

    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xList.GetByIndex(5), nullptr);
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_SmallHashedList::GetByIndex - bad index"));
    // A refused Preallocate must not disturb the list, so the five records are counted again
    // afterwards.
    EXPECT_FALSE(xList.Preallocate(65536));
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_SmallHashedList::Preallocate - count is too large"));
    EXPECT_EQ(xList.GetCount(), 5u);
    Kelto_Blueprint_Parameter xExtra;
    // The list does not grow by itself: with five places taken, a sixth Add returns false.
    EXPECT_FALSE(xList.Add(xExtra));
    EXPECT_EQ(xList.GetCount(), 5u);

    const Kelto_Blueprint_SmallHashedList xCopy(xList);
    EXPECT_EQ(xCopy.GetCapacity(), 5u);
    // 0x01 was the fourth record added, so its value is 3. The lookup must work in the copy too,
    // not just the count.
    EXPECT_EQ(xCopy.Find(0x01)->m_xValue.GetInt(), 3);
}

TEST_F(BlueprintTest, ThreeGenerationsResolveInheritedAndChangedValues)
{
    LoadFamily();
    const Kelto_Blueprint* pxRoot = Get(ROOT);
    const Kelto_Blueprint* pxChild = Get(CHILD);
    const Kelto_Blueprint* pxGrand = Get(GRANDCHILD);
    ASSERT_TRUE(pxRoot && pxChild && pxGrand);
    EXPECT_EQ(pxGrand->GetParent(), pxChild);
    EXPECT_EQ(pxChild->GetParent(), pxRoot);

    const u32 uCount = Kelto_GetHashID("Count");
    const u32 uSpeed = Kelto_GetHashID("Speed");
    // The default of -1 differs from the expected results, so a lookup that fails cannot pass by
    // chance. The other reads here choose their defaults the same way.
    EXPECT_EQ(pxRoot->GetBlueprintValueInt(uCount, -1), 3);
    EXPECT_EQ(pxChild->GetBlueprintValueInt(uCount, -1), 4);
    EXPECT_EQ(pxGrand->GetBlueprintValueInt(uCount, -1), 8);
    EXPECT_EQ(pxRoot->GetBlueprintValueFloat(uSpeed, -1), 2.0f);
    EXPECT_EQ(pxChild->GetBlueprintValueFloat(uSpeed, -1), 6.0f);
    EXPECT_EQ(pxGrand->GetBlueprintValueFloat(uSpeed, -1), 6.5f);
    EXPECT_TRUE(pxRoot->GetBlueprintValueBool(Kelto_GetHashID("Enabled"), false));
    // The child's plain false hides the root's true, and the grandchild, which has no record for
    // it, gets the child's.
    EXPECT_FALSE(pxGrand->GetBlueprintValueBool(Kelto_GetHashID("Enabled"), true));
    EXPECT_EQ(pxGrand->GetBlueprintValueHash(Kelto_GetHashID("Model"), 0), 0xCAFEu);
    EXPECT_EQ(pxGrand->GetBlueprintValueUInt(Kelto_GetHashID("Region.01"), 0), 11u);
    // The child has no Label and reads the root's. The grandchild's replacing record then gives
    // "grand".
    EXPECT_STREQ(pxChild->GetBlueprintValueString(Kelto_GetHashID("Label"), "x").GetString(), "root");
    EXPECT_STREQ(pxGrand->GetBlueprintValueString(Kelto_GetHashID("Label"), "x").GetString(), "grand");

    // The records as stored, overrides not applied.
    EXPECT_EQ(pxGrand->FindParameter(uCount, true)->m_iOverrideType, OVERRIDE_MULTIPLY);
    // With false the search stays in the blueprint's own records. With true it goes on to the
    // parents, and finds Model two levels up.
    EXPECT_EQ(pxGrand->FindParameter(Kelto_GetHashID("Model"), false), nullptr);
    EXPECT_EQ(pxGrand->FindParameter(Kelto_GetHashID("Model"), true)->m_xValue.GetHash(), 0xCAFEu);
    EXPECT_EQ(pxGrand->FindParameter(uCount, true)->m_uAuxiliary, 0xA5A5A5A5u);

    // Own plain records counted, then the parent's.
    EXPECT_EQ(pxRoot->GetNumParameters(true), 7u);
    EXPECT_EQ(pxChild->GetNumParameters(false), 4u);
    // Of the child's four records, Count and Speed are changes and not counted again, which leaves
    // Enabled and Region.03: 2 + 7 = 9. The grandchild has nothing but changes, so it adds 0 and
    // also stays at 9. Enabled is counted twice, once for the child and once for the root.
    EXPECT_EQ(pxChild->GetNumParameters(true), 9u);
    EXPECT_EQ(pxGrand->GetNumParameters(true), 9u);
    // Having no plain records of its own, the grandchild's index 0 is already the child's index 0,
    // down to the same pointer.
    EXPECT_EQ(pxGrand->GetParameter(0, true), pxChild->GetParameter(0, true));
    EXPECT_NE(pxChild->GetParameter(8, true), nullptr);
    EXPECT_EQ(pxChild->GetParameter(9, true), nullptr);

    Kelto_Value xValue;
    EXPECT_TRUE(pxGrand->GetParameterValueByIndex(0, xValue));
    Kelto_TestAssertCapture xAsserts;
    // Unlike the counts above, this index covers the blueprint's own records, changes included.
    // The grandchild has three, so 2 is the last valid index.
    EXPECT_FALSE(pxGrand->GetParameterValueByIndex(3, xValue));
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint::GetParameterValueByIndex - bad index"));

    Kelto_String xName;
    pxGrand->AppendFullName(xName, true);
    EXPECT_STREQ(xName.GetString(), "0x00000100.0x00000200.0x00000300");
    EXPECT_STREQ(pxGrand->GetName(), "0x00000300");
    EXPECT_TRUE(pxGrand->IsChildOf(BP_TYPE, ROOT, false));
    // With the last argument true, a grandparent no longer counts as a match.
    EXPECT_FALSE(pxGrand->IsChildOf(BP_TYPE, ROOT, true));
    // The root is stored with parent 0, and that must not make it a child of blueprint 0.
    EXPECT_FALSE(pxRoot->IsChildOf(BP_TYPE, 0, false));

    CollectingRecords xRecords;
    EXPECT_TRUE(pxGrand->EnumerateAllParameters(xRecords));
    EXPECT_EQ(xRecords.sLog, "BE");
    // Own records of the whole family, changes included: 3 + 4 + 7 = 14, against the 9 that
    // GetNumParameters gives.
    EXPECT_EQ(xRecords.au.size(), 14u);
}

TEST_F(BlueprintTest, GettersGiveTheDefaultForMissingOrMistypedValues)
{
    LoadFamily();
    const Kelto_Blueprint* pxChild = Get(CHILD);
    {
        // A missing parameter is an ordinary case: the default comes back and no assert is raised.
        // A value of the wrong type, below, gives the default too but does assert.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(pxChild->GetBlueprintValueInt(Kelto_GetHashID("Missing"), 17), 17);
        EXPECT_STREQ(pxChild->GetBlueprintValueString(Kelto_GetHashID("Missing"), "d").GetString(), "d");
        EXPECT_EQ(xAsserts.Count(), 0u);
    }
    struct Case
    {
        // Doubles as part of the expected assert text, so it must match the wording used by the
        // getter.
        const char* szKind;
        std::function<bool()> xCheck;
    };
    const u32 uCount = Kelto_GetHashID("Count");
    const u32 uSpeed = Kelto_GetHashID("Speed");
    // In the child Speed is a float and Count an int, so each getter meets a type it does not
    // read. The lambdas capture by reference and must run while this test's locals exist.
    const Case axCases[] = {
        {"as Int", [&] { return pxChild->GetBlueprintValueInt(uSpeed, 5) == 5; }},
        {"as UInt", [&] { return pxChild->GetBlueprintValueUInt(uSpeed, 5) == 5; }},
        {"as Float", [&] { return pxChild->GetBlueprintValueFloat(uCount, 0.5f) == 0.5f; }},
        {"as Bool", [&] { return pxChild->GetBlueprintValueBool(uCount, true); }},
        {"as Hash", [&] { return pxChild->GetBlueprintValueHash(uCount, 7) == 7; }},
        {"as String", [&] { return Kelto_String("d") == pxChild->GetBlueprintValueString(uCount, "d"); }},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(xCase.xCheck()) << xCase.szKind;
        EXPECT_TRUE(xAsserts.Has(std::string("GetBlueprintValue ") + xCase.szKind +
                                 ", value was found, but type was unexpected... wrong default value? "))
            << xCase.szKind;
    }
}

TEST_F(BlueprintTest, ChangesWithoutALinkedParentDoNotResolve)
{
    // A change needs a value to work on. The root has no parent, and the child names 0x999, which
    // is not in the data, so neither Count has one.
    const TestType xType = {BP_TYPE,
                            {{ROOT, ROOT, 0, {TestParam::Int("Count", 2, OVERRIDE_MULTIPLY), TestParam::Int("Plain", 1)}},
                             {CHILD, CHILD, 0x999, {TestParam::Int("Count", 1, OVERRIDE_ADD)}}}};
    // Must exist before loading, because the missing parent is reported while the body is loaded.
    Kelto_TestAssertCapture xAsserts;
    LoadTestBody(WriteTestBody(3, false, {xType}), false);
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint::EstablishLinkage - could not find parent"));
    Kelto_Value xValue;
    EXPECT_FALSE(Get(ROOT)->GetParameterValue(Kelto_GetHashID("Count"), xValue));
    EXPECT_FALSE(Get(CHILD)->GetParameterValue(Kelto_GetHashID("Count"), xValue));
    EXPECT_FALSE(Get(CHILD)->GetParameterValue(Kelto_GetHashID("Plain"), xValue));
    // The caller's default is no base for the change either: the result is 42, not 42 x 2 = 84.
    EXPECT_EQ(Get(ROOT)->GetBlueprintValueInt(Kelto_GetHashID("Count"), 42), 42);
}

TEST_F(BlueprintTest, NumberedParametersEndAtTheFirstGap)
{
    // Region.03 is left out of the root and supplied by the child. The root's run therefore ends
    // at 2, while the child's goes 01, 02, 03 and on to the root's 04.
    const TestType xType = {
        BP_TYPE,
        {{ROOT, ROOT, 0,
          {TestParam::Int("Region.01", 1), TestParam::Int("Region.02", 2), TestParam::Int("Region.04", 4),
           TestParam::Hash("Item.01", 0xA1), TestParam::Hash("Item.02", 0xA2), TestParam::Hash("Item.03", 0xA3),
           TestParam::Int("Move.01.Anim.01", 5)}},
         {CHILD, CHILD, ROOT, {TestParam::Int("Region.03", 3)}}}};
    LoadTestBody(WriteTestBody(3, false, {xType}), false);
    const Kelto_Blueprint* pxRoot = Get(ROOT);
    const Kelto_Blueprint* pxChild = Get(CHILD);

    EXPECT_EQ(pxRoot->CountParameters("Region.", 2), 2u);
    EXPECT_EQ(pxChild->CountParameters("Region.", 2), 4u);
    // The prefix's hash alone gives the same count as its text, so the number can be hashed on
    // from it.
    EXPECT_EQ(pxChild->CountHashedParameters(Kelto_GetHashID("Region."), 2), 4u);
    // The name Move.01 does not exist by itself, just with .Anim.01 after it, so the default
    // format finds nothing.
    EXPECT_EQ(pxRoot->CountParameters("Move.", 2), 0u);

    RefusingEnumerator xAll(99);
    EXPECT_EQ(pxRoot->EnumerateParameters("Region.", 2, xAll), 2u);
    EXPECT_EQ(xAll.sLog, "B Region.01=1 Region.02=2 E1");

    // The format takes the prefix, the digit count and the number: "Move." with 2 and 1 gives
    // "Move.01.Anim.01". Move.02.Anim.01 is missing, so the count is 1.
    RefusingEnumerator xWithFormat(99, "%s%0*d.Anim.01");
    EXPECT_EQ(pxRoot->EnumerateParameters("Move.", 2, xWithFormat), 1u);

    Kelto_TestAssertCapture xAsserts;
    // Index 1 is Region.02, since indices start at 0 and names at 01. The refusal stops the run:
    // the result is the one accepted parameter, and Region.03 is not offered.
    RefusingEnumerator xRefuse(1);
    EXPECT_EQ(pxChild->EnumerateParameters("Region.", 2, xRefuse), 1u);
    EXPECT_EQ(xRefuse.sLog, "B Region.01=1 Region.02=2 E0");
    EXPECT_TRUE(xAsserts.Has("Failed to enumerate parameter 1 \"Region.02\"."));

    // Hash lists land in a vector: overwritten where it has elements, else appended.
    Kelto_Collection_Vector<Kelto_Hash_ID> xArray;
    EXPECT_EQ(pxRoot->ReadArrayParameter(Kelto_GetHashID("Missing."), 2, xArray), 0u);
    // Nothing found means nothing reserved, so an empty result leaves the vector without storage.
    EXPECT_EQ(xArray.GetCapacity(), 0u);
    EXPECT_EQ(pxRoot->ReadArrayParameter(Kelto_GetHashID("Item."), 2, xArray), 3u);
    ASSERT_EQ(xArray.GetSize(), 3u);
    EXPECT_EQ(xArray[2], 0xA3u);
    Kelto_Collection_Vector<Kelto_Hash_ID> xFive;
    xFive.Reserve(5);
    for (u32 u = 0; u < 5; ++u)
        xFive.PushBack(u);
    // The child has no Item records and reads the root's three. They replace elements 0 to 2,
    // while 3 and 4 keep their old values and the size stays 5, so the return value, not the size,
    // tells how many were read.
    EXPECT_EQ(pxChild->ReadArrayParameter(Kelto_GetHashID("Item."), 2, xFive), 3u);
    EXPECT_EQ(xFive.GetSize(), 5u);
    EXPECT_EQ(xFive[0], 0xA1u);
    EXPECT_EQ(xFive[2], 0xA3u);
    EXPECT_EQ(xFive[3], 3u);

    EXPECT_EQ(pxRoot->CountHashedParameters(Kelto_GetHashID("Region."), 8), 0u);
    EXPECT_TRUE(xAsserts.Has("How many parameters are you expecting to enumerate?"));
}

TEST_F(BlueprintTest, TuningLookupsReachNoAllocator)
{
    LoadFamily();
    // Taken after loading, so that the allocations made by the load do not count.
    const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
    s32 iSum = 0;
    for (u32 u = 0; u < 100; ++u)
    {
        const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(BP_TYPE, GRANDCHILD);
        iSum += px->GetBlueprintValueInt(Kelto_GetHashID("Count"), 0);
        iSum += static_cast<s32>(px->GetBlueprintValueFloat(Kelto_GetHashID("Speed"), 0));
    }
    // The cast drops the half of 6.5, hence 6. The sum also proves that the lookups gave real
    // values and not the default 0.
    EXPECT_EQ(iSum, 100 * (8 + 6));
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore);
}

// A float set while the game runs wins for every reader of the blueprint and of the children that inherit it,
// a child's factor or addend applies to it, and the stored data come back once it is cleared.
TEST_F(BlueprintTest, RunTimeFloatsWinOverTheStoredValuesUntilCleared)
{
    LoadFamily();
    Kelto_Blueprint* pxRoot = Kelto_Blueprint_System::GetBlueprint(BP_TYPE, ROOT);
    Kelto_Blueprint* pxChild = Kelto_Blueprint_System::GetBlueprint(BP_TYPE, CHILD);
    const Kelto_Blueprint* pxGrand = Get(GRANDCHILD);
    ASSERT_TRUE(pxRoot && pxChild && pxGrand);
    const u32 uSpeed = Kelto_GetHashID("Speed");
    const u32 uGlow = Kelto_GetHashID("Glow");
    // afRead follows the override down the family. Speed set to 10 on the root gives 10 x 3 = 30
    // and 30 + 0.5 = 30.5. Set to 1 on the child, it stands in for the child's finished 6, not for
    // its factor, so the root keeps 2 and the grandchild reads 1.5. For Glow, -1 is the reader's
    // default: an override on the child is not seen by the root.
    struct Case
    {
        const char* szName;
        Kelto_Blueprint* pxOverridden;
        u32 uHash;
        f32 fValue;
        f32 afRead[3]; // root, child, grandchild while set
    } axCases[] = {
        {"the root's own value, changed by the children", pxRoot, uSpeed, 10.0f, {10.0f, 30.0f, 30.5f}},
        {"the child's changed value, the grandchild adding to it", pxChild, uSpeed, 1.0f, {2.0f, 1.0f, 1.5f}},
        {"a parameter the data do not have", pxRoot, uGlow, 0.25f, {0.25f, 0.25f, 0.25f}},
        {"a parameter the data do not have, below the root", pxChild, uGlow, 0.75f, {-1.0f, 0.75f, 0.75f}},
    };
    const Kelto_Blueprint* apxReaders[] = {pxRoot, pxChild, pxGrand};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        f32 afBefore[3];
        for (u32 u = 0; u < 3; ++u)
            afBefore[u] = apxReaders[u]->GetBlueprintValueFloat(c.uHash, -1.0f);
        // Set twice with different values: the second must replace the first, and the single clear
        // below must remove it entirely.
        c.pxOverridden->SetRuntimeFloat(c.uHash, c.fValue + 5.0f);
        c.pxOverridden->SetRuntimeFloat(c.uHash, c.fValue);
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(apxReaders[u]->GetBlueprintValueFloat(c.uHash, -1.0f), c.afRead[u]) << "reader " << u;
        // The override lives beside the records: Speed still has its own record and Glow still has
        // none.
        EXPECT_EQ(c.pxOverridden->FindParameter(c.uHash, false) == nullptr, c.uHash == uGlow)
            << "the stored records stay as they were";
        EXPECT_TRUE(c.pxOverridden->ClearRuntimeFloat(c.uHash));
        EXPECT_FALSE(c.pxOverridden->ClearRuntimeFloat(c.uHash)) << "nothing left to clear";
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(apxReaders[u]->GetBlueprintValueFloat(c.uHash, -1.0f), afBefore[u]) << "reader " << u;
    }

    // The own record read by index gives the override too.
    Kelto_Value xValue;
    u32 uSpeedIndex = 0;
    // Records are kept in bucket order, so the index has to be searched for. The root must own a
    // Speed record, as nothing else ends this loop.
    while (pxRoot->GetParameter(uSpeedIndex, false)->m_uHashID != uSpeed)
        ++uSpeedIndex;
    pxRoot->SetRuntimeFloat(uSpeed, 4.0f);
    ASSERT_TRUE(pxRoot->GetParameterValueByIndex(uSpeedIndex, xValue));
    EXPECT_EQ(xValue.GetFloat(), 4.0f);

    // Setting it every frame, as the HUD does, allocates nothing after the first time.
    const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
    // The override set to 4 above already made the entry, so these calls just rewrite its value.
    for (u32 u = 0; u < 100; ++u)
        pxRoot->SetRuntimeFloat(uSpeed, static_cast<f32>(u));
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore);

    // The system's clear (the level's end) removes every override of every blueprint.
    pxChild->SetRuntimeFloat(uGlow, 1.0f);
    Kelto_Blueprint_System::ClearRuntimeOverrides();
    EXPECT_FALSE(pxRoot->HasRuntimeFloats());
    EXPECT_FALSE(pxChild->HasRuntimeFloats());
    // Back to the stored 2 x 3 + 0.5, and Glow is once more unknown.
    EXPECT_EQ(pxGrand->GetBlueprintValueFloat(uSpeed, -1.0f), 6.5f);
    EXPECT_EQ(pxGrand->GetBlueprintValueFloat(uGlow, -1.0f), -1.0f);
}
