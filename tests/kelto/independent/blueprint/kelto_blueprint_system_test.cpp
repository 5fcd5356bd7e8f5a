/*
 * Loads hand-built or helper-written blueprint chunks into the static Kelto_Blueprint_System and
 * checks what can be looked up afterwards. The tests cover the stored layouts, the linking of
 * parents, the order of the hashed tables and the refusal of damaged data. LoadTestBody returns
 * the number of unread bytes, so 0 means the reader consumed the layout exactly and a positive
 * number means it stopped early. Because the system is static, the fixture resets it before each
 * test, and tests that load the same types repeatedly reset it between rounds where old data could
 * hide a failure.
 */
#include "kelto/independent/blueprint/kelto_blueprint_system.h"

#include <gtest/gtest.h>
#include <string>

#include "blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_string.h"
#include "support/kelto_test_asserts.h"

using namespace Kelto_Value_Types;
using namespace Kelto_Value_OverrideTypes;

namespace
{
// The low three bits are 1, 2 and 3, so the types fall into different buckets and are walked in
// this order.
const u32 TYPE_A = 0xA0000001u;
const u32 TYPE_B = 0xB0000002u;
const u32 TYPE_C = 0xC0000003u;

class BlueprintSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Blueprint_System::Reset(); }
    void TearDown() override { Kelto_Blueprint_System::Shutdown(); }
};

// Returns the appended text as a std::string. A null text pointer becomes an empty string, because
// std::string cannot be built from null.
std::string AppendBlueprint(u32 uType, u32 uBlueprint, bool bWithParents, bool* pbFound = nullptr)
{
    Kelto_String xOut;
    const bool bFound = Kelto_Blueprint_System::AppendBlueprintToString(xOut, uType, uBlueprint, bWithParents);
    if (pbFound)
        *pbFound = bFound;
    return xOut.GetString() ? xOut.GetString() : "";
}
} // namespace

TEST_F(BlueprintSystemTest, AChunkWrittenHereReadsBackWithItsExactValues)
{
    // Every value kind, in every body version, with and without the tools' texts.
    const TestType xType = {TYPE_A,
                            {{0x10, 0x10, 0,
                              {TestParam::Int("I", -123456), TestParam::Float("F", 0.15625f), TestParam::Bool("B", true),
                               TestParam::Hash("H", 0xDEADBEEFu), TestParam::String("S", "hello"),
                               TestParam::String("E", ""), TestParam::Int("Add", 7, OVERRIDE_ADD)}},
                             {0x20, 0x20, 0x10, {TestParam::Int("Add", 5, OVERRIDE_ADD)}}}};
    // A second type after the first shows that the reader ended the first one, curves included, at
    // exactly the right byte.
    const TestType xOther = {TYPE_B, {{0x30, 0x30, 0, {TestParam::Int("I", 1)}}}};
    struct Case
    {
        u32 uBodyVersion;
        bool bTool;
    };
    // The tool flag varies only for version 3, since older bodies have the texts either way.
    const Case axCases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {3, true}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "body version " << xCase.uBodyVersion << " tool " << xCase.bTool);
        Kelto_Blueprint_System::Reset();
        Kelto_TestAssertCapture xAsserts;
        // No unread bytes and no asserts together show that every part of the layout was stepped
        // over correctly, including the curves that follow each type from version 2 on.
        EXPECT_EQ(LoadTestBody(WriteTestBody(xCase.uBodyVersion, xCase.bTool, {xType, xOther}), xCase.bTool), 0u);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        EXPECT_EQ(Kelto_Blueprint_System::GetNumTypes(), 2u);

        const Kelto_Blueprint* pxRoot = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10);
        const Kelto_Blueprint* pxChild = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x20);
        ASSERT_TRUE(pxRoot && pxChild);
        EXPECT_EQ(pxRoot->GetBlueprintValueInt(Kelto_GetHashID("I"), 0), -123456);
        // 0.15625 is 5/32 and has an exact binary form, so comparing for equality is sound.
        EXPECT_EQ(pxRoot->GetBlueprintValueFloat(Kelto_GetHashID("F"), 0), 0.15625f);
        EXPECT_TRUE(pxRoot->GetBlueprintValueBool(Kelto_GetHashID("B"), false));
        EXPECT_EQ(pxRoot->GetBlueprintValueHash(Kelto_GetHashID("H"), 0), 0xDEADBEEFu);
        EXPECT_STREQ(pxRoot->GetBlueprintValueString(Kelto_GetHashID("S"), "").GetString(), "hello");
        // The default "x" tells a stored empty string apart from a missing parameter.
        EXPECT_STREQ(pxRoot->GetBlueprintValueString(Kelto_GetHashID("E"), "x").GetString(), "");
        // A change on a root resolves to nothing; the child's change of it too.
        EXPECT_EQ(pxChild->GetBlueprintValueInt(Kelto_GetHashID("Add"), -1), -1);
        // The child does not store "I"; the value comes from its parent 0x10.
        EXPECT_EQ(pxChild->GetBlueprintValueInt(Kelto_GetHashID("I"), 0), -123456);
        EXPECT_EQ(pxChild->GetParent(), pxRoot);
        EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_B, 0x30)->GetBlueprintValueInt(Kelto_GetHashID("I"), 0), 1);
    }
}

TEST_F(BlueprintSystemTest, EveryRecordVersionReadsItsOwnLayout)
{
    for (u32 uVersion = 5; uVersion <= 10; ++uVersion)
    {
        for (bool bTool : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "record version " << uVersion << " tool " << bTool);
            std::vector<TestParam> axParams = {TestParam::Int("I", 4), TestParam::Float("F", 1.25f),
                                               TestParam::Bool("B", true), TestParam::Hash("H", 0x77)};
            // Strings exist from record version 8 on; in older records tag 4 would be reported as
            // a bad type.
            if (uVersion >= 8)
                axParams.push_back(TestParam::String("S", "abcde"));
            const TestType xType = {TYPE_A, {{0x10, 0x10, 0, axParams}}};
            Kelto_Blueprint_System::Reset();
            Kelto_TestAssertCapture xAsserts;
            // Body version 3 carries the tools' texts only when the chunk says so.
            EXPECT_EQ(LoadTestBody(WriteTestBody(3, bTool, {xType}, uVersion), bTool), 0u);
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
            const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10);
            ASSERT_NE(px, nullptr);
            EXPECT_EQ(px->GetBlueprintValueInt(Kelto_GetHashID("I"), 0), 4);
            EXPECT_EQ(px->GetBlueprintValueFloat(Kelto_GetHashID("F"), 0), 1.25f);
            EXPECT_TRUE(px->GetBlueprintValueBool(Kelto_GetHashID("B"), false));
            EXPECT_EQ(px->GetBlueprintValueHash(Kelto_GetHashID("H"), 0), 0x77u);
            if (uVersion >= 8)
            {
                EXPECT_STREQ(px->GetBlueprintValueString(Kelto_GetHashID("S"), "").GetString(), "abcde");
            }
        }
    }
}

TEST_F(BlueprintSystemTest, OldestLayoutKeepsTheLastOfItsValues)
{
    // Record version 5: a counted list of values.
    Kelto_TestBytes xBody;
    // Written by hand because WriteTestParam gives a version 5 parameter exactly one value, and
    // this test needs three and none.
    xBody.U32(1).S32(1).U32(TYPE_A).String("type").S32(1).U32(0x10);
    xBody.U32(5).U32(0x10).U32(0).String("bp").S32(2);
    // The final 3 is the number of values that follow for this parameter.
    xBody.U32(Kelto_GetHashID("Three")).String("a").String("b").S32(0).U32(0).U32(3);
    // Three pairs of tag 0 and an integer: 1, 2, 3. Each replaces the one before, so 3 remains.
    xBody.S32(0).S32(1).S32(0).S32(2).S32(0).S32(3);
    // With a count of 0 no pairs follow. The parameter still exists and holds integer 0.
    xBody.U32(Kelto_GetHashID("None")).String("a").String("b").S32(0).U32(0).U32(0);
    EXPECT_EQ(LoadTestBody(xBody, false), 0u);
    const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetBlueprintValueInt(Kelto_GetHashID("Three"), 0), 3);
    Kelto_Value xValue;
    // GetBlueprintValueInt with default 0 could not tell this parameter from a missing one, so its
    // presence is checked here first.
    ASSERT_TRUE(px->GetParameterValue(Kelto_GetHashID("None"), xValue));
    EXPECT_EQ(xValue.GetType(), u32(TYPE_INT));
    EXPECT_EQ(xValue.GetInt(), 0);
}

TEST_F(BlueprintSystemTest, StringValuesSkipTheirAlignment)
{
    // Length 5 at an aligned offset: 5 bytes of text, then 3 alignment bytes.
    Kelto_TestBytes xBody;
    xBody.U32(3).S32(1).U32(TYPE_A).S32(1).U32(0x10);
    xBody.U32(10).U32(0x10).U32(0).S32(2);
    // Hash, override, two words, tag 4 for a string, then its length of 5; the text has to follow
    // directly.
    xBody.U32(Kelto_GetHashID("S")).S32(0).U32(0).S32(0).S32(4).U32(5);
    // Guards the premise of the test: if the text did not start at a multiple of four, three
    // alignment bytes would be the wrong number.
    ASSERT_EQ(xBody.Size() % 4, 0u);
    // The alignment bytes are 0xEE, not zero, so that reading them as data would give visibly
    // wrong values.
    xBody.Raw("hello", 5).U8(0xEE).U8(0xEE).U8(0xEE);
    xBody.U32(Kelto_GetHashID("I")).S32(0).U32(0).S32(0).S32(0).S32(9);
    EXPECT_EQ(LoadTestBody(xBody, false), 0u);
    const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10);
    EXPECT_STREQ(px->GetBlueprintValueString(Kelto_GetHashID("S"), "").GetString(), "hello");
    // This parameter follows the alignment bytes, so it is found only if 5 + 3 = 8 bytes were
    // passed; a shorter step would take 0xEE bytes into its hash.
    EXPECT_EQ(px->GetBlueprintValueInt(Kelto_GetHashID("I"), 0), 9);
}

TEST_F(BlueprintSystemTest, BadVersionsAndTagsAreReportedWithTheirClass)
{
    {
        Kelto_TestAssertCapture xAsserts;
        // Version 3 is the newest body layout the reader accepts, so 4 must be refused.
        LoadTestBody(Kelto_TestBytes().U32(4).S32(0), false);
        EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_System::ReadFromChunkStream - unhandled chunk version (4)"));
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // The body is valid here; the bad version is the one in the chunk header, which a
        // different class checks and reports.
        LoadTestBody(Kelto_TestBytes().U32(3).S32(0), false, 1);
        EXPECT_TRUE(xAsserts.Has("Kelto_Chunk_Blueprints::Process - unhandled chunk version (1)"));
    }
    {
        // An unknown record version cannot be stepped over: the rest of the chunk is left.
        Kelto_TestAssertCapture xAsserts;
        const TestType xType = {TYPE_A, {{0x10, 0x10, 0, {TestParam::Int("I", 1)}}}};
        const TestType xNext = {TYPE_B, {{0x10, 0x10, 0, {TestParam::Int("I", 1)}}}};
        EXPECT_GT(LoadTestBody(WriteTestBody(3, false, {xType, xNext}, 11), false), 0u);
        EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint::ReadParameterFromStream - unhandled chunk version (11)"));
        // The type is registered before its blueprints are read, so it exists although its only
        // blueprint failed and was not stored.
        EXPECT_TRUE(Kelto_Blueprint_System::HasType(TYPE_A));
        EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10), nullptr);
        EXPECT_FALSE(Kelto_Blueprint_System::HasType(TYPE_B));
    }
    {
        // A tag the version does not know is read as an integer.
        Kelto_TestAssertCapture xAsserts;
        Kelto_TestBytes xBody;
        xBody.U32(3).S32(1).U32(TYPE_A).S32(1).U32(0x10);
        // Record version 7 comes before strings, so tag 4 is unknown to it and the following word,
        // 21, is taken as an integer. The value has a fixed size, so reading can go on to the end
        // of the chunk.
        xBody.U32(7).U32(0x10).U32(0).S32(1);
        xBody.U32(Kelto_GetHashID("X")).String("").String("").S32(0).U32(0).S32(4).S32(21);
        EXPECT_EQ(LoadTestBody(xBody, false), 0u);
        EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint::ReadFromChunkStream - bad value type"));
        EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10)->GetBlueprintValueInt(Kelto_GetHashID("X"), 0), 21);
    }
}

TEST_F(BlueprintSystemTest, ParentCyclesInDataAreCutWhenLinked)
{
    struct Case
    {
        const char* szLabel;
        std::vector<TestBlueprint> axBlueprints;
    };
    // In the first case 0x10 and 0x20 are each other's parents, while 0x30 points into the cycle
    // without being part of it. The second case is the shortest possible cycle, and the third
    // needs more than one step to come back to its start.
    const Case axCases[] = {
        {"two-cycle with a hanger-on",
         {{0x10, 0x10, 0x20, {TestParam::Int("A", 1)}},
          {0x20, 0x20, 0x10, {TestParam::Int("B", 2)}},
          {0x30, 0x30, 0x10, {TestParam::Int("C", 3)}}}},
        {"own parent", {{0x10, 0x10, 0x10, {TestParam::Int("A", 1, OVERRIDE_ADD)}}}},
        {"three-cycle",
         {{0x10, 0x10, 0x30, {TestParam::Int("A", 1)}},
          {0x20, 0x20, 0x10, {TestParam::Int("B", 2)}},
          {0x30, 0x30, 0x20, {TestParam::Int("C", 3)}}}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLabel);
        Kelto_Blueprint_System::Reset();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(LoadTestBody(WriteTestBody(3, false, {{TYPE_A, xCase.axBlueprints}}), false), 0u);
        // One report per case: cutting a single link opens the cycle, and blueprints examined
        // afterwards, such as the hanger-on, find a chain that ends.
        EXPECT_EQ(xAsserts.Count("form a parent cycle"), 1u) << xAsserts.Text();
        // Every lookup ends: missing names, changes and walks up the chain.
        for (const TestBlueprint& x : xCase.axBlueprints)
        {
            const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, x.uHash);
            ASSERT_NE(px, nullptr);
            Kelto_Value xValue;
            // A name that no blueprint has forces the lookup up to the end of the chain, where an
            // uncut cycle would keep it going.
            EXPECT_FALSE(px->GetParameterValue(Kelto_GetHashID("Missing"), xValue));
            // The results of these calls are not checked, because they depend on which link was
            // cut. What counts is that they return.
            px->GetParameterValue(Kelto_GetHashID("A"), xValue);
            px->GetNumParameters(true);
            // No blueprint has the hash 0x999, so the search cannot stop early on a match.
            px->IsChildOf(TYPE_A, 0x999, false);
            Kelto_String xName;
            px->AppendFullName(xName, true);
        }
        Kelto_Blueprint_System::GetNumChildBlueprints(TYPE_A, 0x999, false);
    }
}

TEST_F(BlueprintSystemTest, ParentChainsDeeperThanTheLimitAreCutWhenLinked)
{
    // Lookups recurse up the parents: a chain as long as the data allows would
    // overflow the stack, so the blueprint the limit's number of parents up loses
    // its own link. A chain exactly at the limit stays whole.
    const u32 uLimit = Kelto_Blueprint_System::MAX_PARENT_DEPTH;
    TestType xLong = {TYPE_A, {}};
    TestType xExact = {TYPE_B, {}};
    // Blueprint u has parent u - 1, and the first has parent 0, meaning none. The last of them
    // starts with 2 * uLimit + 4 parents above it.
    for (u32 u = 1; u <= 2 * uLimit + 5; ++u)
        xLong.axBlueprints.push_back({u, u, u - 1, {}});
    // With uLimit + 1 blueprints the last has exactly uLimit parents, the longest chain that must
    // survive uncut.
    for (u32 u = 1; u <= uLimit + 1; ++u)
        xExact.axBlueprints.push_back({u, u, u - 1, {}});
    xLong.axBlueprints.front().axParams.push_back(TestParam::Int("Root", 7));
    xExact.axBlueprints.front().axParams.push_back(TestParam::Int("Root", 7));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(LoadTestBody(WriteTestBody(3, false, {xLong, xExact}), false), 0u);
    // Pieces with at most uLimit parents hold at most uLimit + 1 blueprints, and two of them cover
    // 2 * uLimit + 2 of the 2 * uLimit + 5. So at least two links must go, yet the text is
    // expected once. The exact chain in the second type adds no report.
    EXPECT_EQ(xAsserts.Count("parents; the link of"), 1u) << xAsserts.Text();
    for (u32 u = 1; u <= 2 * uLimit + 5; ++u)
    {
        const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, u);
        ASSERT_NE(px, nullptr);
        u32 uParents = 0;
        // Counts the parents by walking the links themselves, so the limit is checked for
        // blueprints in the middle of the chain as well as for the last.
        for (const Kelto_Blueprint* pxUp = px->GetParent(); pxUp; pxUp = pxUp->GetParent())
            ++uParents;
        ASSERT_LE(uParents, uLimit) << u;
        // The answer depends on whether a cut lies between u and the root, so it is ignored; the
        // recursive lookup only has to return.
        px->GetBlueprintValueInt(Kelto_GetHashID("Root"), 0);
    }
    const Kelto_Blueprint* pxDeepest = Kelto_Blueprint_System::GetBlueprint(TYPE_B, uLimit + 1);
    ASSERT_NE(pxDeepest, nullptr);
    // The 7 is stored on blueprint 1, so it arrives here through all uLimit parents.
    EXPECT_EQ(pxDeepest->GetBlueprintValueInt(Kelto_GetHashID("Root"), 0), 7);
    EXPECT_TRUE(pxDeepest->IsChildOf(TYPE_B, 1, false));
}

TEST_F(BlueprintSystemTest, TooManyParametersEndTheChunk)
{
    // 70000 parameters cannot be indexed by the table: that blueprint and
    // everything after it in the chunk are left, the types before stay.
    const TestType xFirst = {TYPE_A, {{0x10, 0x10, 0, {TestParam::Int("I", 1)}}}};
    Kelto_TestBytes xBody = WriteTestBody(3, false, {xFirst});
    Kelto_TestBytes xWhole;
    // The first 8 bytes of a body are its version and type count. They are dropped, and a new
    // header announcing three types takes their place, so separately written types can be joined
    // into one body.
    xWhole.U32(3).S32(3).Raw(xBody.Get().data() + 8, xBody.Size() - 8);
    // Type B with one blueprint: key 0x10, then a record of version 10 with hash 0x10, no parent
    // and 70000 parameters. No curves are written after it, because reading must stop before them.
    xWhole.U32(TYPE_B).S32(1).U32(0x10).U32(10).U32(0x10).U32(0).S32(70000);
    // The parameters are really present, six words each, so the refusal comes from the table's
    // limit and not from a count that exceeds the data.
    for (u32 u = 0; u < 70000; ++u)
        xWhole.U32(u).S32(0).U32(0).S32(0).S32(0).S32(1);
    const TestType xLast = {TYPE_C, {{0x10, 0x10, 0, {TestParam::Int("I", 1)}}}};
    const Kelto_TestBytes xLastBody = WriteTestBody(3, false, {xLast});
    xWhole.Raw(xLastBody.Get().data() + 8, xLastBody.Size() - 8);

    Kelto_TestAssertCapture xAsserts;
    // The parameters take 70000 * 24 bytes. More than 70000 * 20 left over shows that the reader
    // stopped near the count and did not work through them.
    EXPECT_GT(LoadTestBody(xWhole, false), 70000u * 20u);
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_SmallHashedList::Preallocate - count is too large"));
    EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10), nullptr);
    EXPECT_TRUE(Kelto_Blueprint_System::HasType(TYPE_B));
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_B, 0x10), nullptr);
    EXPECT_FALSE(Kelto_Blueprint_System::HasType(TYPE_C));
}

TEST_F(BlueprintSystemTest, ParametersFromEveryBucketKeepTheTablesOrder)
{
    // Stored order mixes the table's buckets (the low three bits of the hash);
    // the table holds the records as adding them one by one in stored order does:
    // buckets ascending, stored order inside a bucket. Strings among them must
    // keep their own copies.
    const u32 auHashes[] = {0x17, 0x20, 0x0F, 0x08, 0x33, 0x10, 0x27, 0x1B, 0x40};
    // By low three bits, the expected order is 0x20, 0x08, 0x10, 0x40 (bucket 0), 0x33, 0x1B
    // (bucket 3), 0x17, 0x0F, 0x27 (bucket 7).
    std::vector<TestParam> axParams;
    // Filled through Add in stored order, this table is the reference for the order the chunk
    // reader has to reproduce. Only the hashes matter, so the records have no values.
    Kelto_Blueprint_SmallHashedList xExpected;
    ASSERT_TRUE(xExpected.Preallocate(KELTO_ARRAY_SIZE(auHashes)));
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(auHashes); ++u)
    {
        // Positions 0, 3 and 6 become strings, the rest integers holding their position. The text
        // is set for integers too, but the writer ignores it for tag 0.
        TestParam xParam = {auHashes[u], 0, u % 3 ? 0 : 4, u, "text" + std::to_string(u)};
        axParams.push_back(xParam);
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = auHashes[u];
        xExpected.Add(xRecord);
    }
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(LoadTestBody(WriteTestBody(3, false, {{TYPE_A, {{0x10, 0x10, 0, axParams}}}}), false), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->GetNumParameters(false), xExpected.GetCount());
    // Passing false leaves parents out, so the index runs over the blueprint's own table.
    for (u32 u = 0; u < xExpected.GetCount(); ++u)
        EXPECT_EQ(px->GetParameter(u, false)->m_uHashID, xExpected.GetByIndex(u)->m_uHashID) << u;
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(auHashes); ++u)
    {
        // Values are looked up by hash after the reordering, so a record that lost its value or
        // took another's string shows up here.
        if (u % 3)
            EXPECT_EQ(px->GetBlueprintValueInt(auHashes[u], -1), static_cast<s32>(u));
        else
            EXPECT_STREQ(px->GetBlueprintValueString(auHashes[u], "").GetString(), ("text" + std::to_string(u)).c_str());
    }
}

TEST_F(BlueprintSystemTest, CountsLargerThanTheDataAreRefused)
{
    struct Case
    {
        const char* szLabel;
        Kelto_TestBytes xBody;
        const char* szReport;
    };
    // Each body ends right after the oversized count or length, so nothing is there to back it.
    // 60000 parameters is less than the 70000 refused by the table in an earlier test, so here the
    // missing data is the reason. The reported numbers are the stored ones in decimal: 0x40000000
    // is 1073741824 and 0xFFFFFF00 is 4294967040.
    const Case axCases[] = {
        {"types", Kelto_TestBytes().U32(3).S32(0x7FFFFFFF), "2147483647 types"},
        {"blueprints", Kelto_TestBytes().U32(3).S32(1).U32(TYPE_A).S32(0x40000000), "1073741824 blueprints"},
        {"parameters", Kelto_TestBytes().U32(3).S32(1).U32(TYPE_A).S32(1).U32(0x10).U32(10).U32(0x10).U32(0).S32(60000),
         "60000 parameters"},
        {"string", Kelto_TestBytes().U32(3).S32(1).U32(TYPE_A).S32(1).U32(0x10).U32(10).U32(0x10).U32(0).S32(1).U32(1).S32(0).U32(0).S32(0).S32(4).U32(0xFFFFFF00u),
         "string of 4294967040 bytes"},
        {"curves", Kelto_TestBytes().U32(2).S32(1).U32(TYPE_A).String("t").S32(0).U32(0x10000000u), "268435456 curves"},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLabel);
        Kelto_TestAssertCapture xAsserts;
        LoadTestBody(xCase.xBody, false);
        EXPECT_TRUE(xAsserts.Has(xCase.szReport)) << xAsserts.Text();
        // Holds for the string case too: a blueprint whose parameter could not be read is not
        // stored.
        EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10), nullptr);
    }
}

TEST_F(BlueprintSystemTest, LookupsAndWalksOverTypes)
{
    // A chain of three: 0x08 has parent 0x21, which has parent 0x10.
    const TestType xType = {TYPE_A,
                            {{0x10, 0x10, 0, {}},
                             {0x21, 0x21, 0x10, {}},
                             {0x08, 0x08, 0x21, {}}}};
    const TestType xEmpty = {TYPE_B, {}};
    const TestType xForeign = {TYPE_C, {{0x40, 0x40, 0x10, {}}}};
    Kelto_TestAssertCapture xAsserts;
    LoadTestBody(WriteTestBody(3, false, {xType, xEmpty, xForeign}), false);
    // The parent of 0x40 lives in another type.
    EXPECT_EQ(xAsserts.Count("Kelto_Blueprint::EstablishLinkage - could not find parent"), 1u);
    // The report about the missing parent is expected and is cleared, so the count of 0 below
    // covers the lookups alone.
    xAsserts.Clear();

    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(0, 0x10), nullptr);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0), nullptr);
    // Buckets ascending: 0x08 and 0x10 share bucket 0 (newest first), 0x21 is in bucket 1.
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprintByIndex(TYPE_A, 0)->GetHashID(), 0x08u);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprintByIndex(TYPE_A, 1)->GetHashID(), 0x10u);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprintByIndex(TYPE_A, 2)->GetHashID(), 0x21u);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprintByIndex(TYPE_A, 3), nullptr);

    EXPECT_EQ(Kelto_Blueprint_System::GetNumRootBlueprints(TYPE_A), 1u);
    // With false, indirect children count as well, giving 0x21 and 0x08; with true only the direct
    // child 0x21 is left.
    EXPECT_EQ(Kelto_Blueprint_System::GetNumChildBlueprints(TYPE_A, 0x10, false), 2u);
    EXPECT_EQ(Kelto_Blueprint_System::GetNumChildBlueprints(TYPE_A, 0x10, true), 1u);
    // Children are numbered in walk order, so index 0 is 0x08 from bucket 0 and index 1 is 0x21
    // from bucket 1, although 0x21 is the nearer relative.
    EXPECT_EQ(Kelto_Blueprint_System::GetChildBlueprint(TYPE_A, 0x10, false, 1)->GetHashID(), 0x21u);
    EXPECT_EQ(Kelto_Blueprint_System::GetRootBlueprint(TYPE_A, 0)->GetHashID(), 0x10u);
    // Type A has one root but three blueprints. The index is checked against the blueprints, so 1
    // passes without a report and simply finds no second root.
    EXPECT_EQ(Kelto_Blueprint_System::GetRootBlueprint(TYPE_A, 1), nullptr);
    EXPECT_EQ(xAsserts.Count(), 0u);

    // The foreign child: not a root, nobody's child.
    EXPECT_EQ(Kelto_Blueprint_System::GetNumRootBlueprints(TYPE_C), 0u);
    EXPECT_EQ(Kelto_Blueprint_System::GetNumChildBlueprints(TYPE_C, 0x10, false), 0u);

    // A type without blueprints exists and holds nothing.
    EXPECT_TRUE(Kelto_Blueprint_System::HasType(TYPE_B));
    EXPECT_EQ(Kelto_Blueprint_System::GetNumBlueprintsInType(TYPE_B), 0u);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_B, 0x10), nullptr);
    EXPECT_EQ(xAsserts.Count(), 0u);
    // The same call as for type A, but here index 0 is not below the blueprint count of 0, so it
    // is reported as well as answered with null.
    EXPECT_EQ(Kelto_Blueprint_System::GetRootBlueprint(TYPE_B, 0), nullptr);
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_System::GetRootBlueprint - bad index"));
    EXPECT_TRUE(xAsserts.Has("uIndex < GetNumBlueprintsInType( uTypeHashID )"));

    xAsserts.Clear();
    // An unknown type also answers 0, like the empty type B, but it is reported.
    EXPECT_EQ(Kelto_Blueprint_System::GetNumBlueprintsInType(0x1234), 0u);
    EXPECT_TRUE(xAsserts.Has("Kelto_Blueprint_System::GetNumBlueprintsInType - bad type hash ID"));
    EXPECT_EQ(Kelto_Blueprint_System::GetNumRootBlueprints(0x1234), 0u);

    // Type hashes in walk order: 0xA0000001 (bucket 1), 0xB0000002 (2), 0xC0000003 (3).
    EXPECT_EQ(Kelto_Blueprint_System::GetNumTypes(), 3u);
    EXPECT_EQ(Kelto_Blueprint_System::GetTypeHashByIndex(0), TYPE_A);
    EXPECT_EQ(Kelto_Blueprint_System::GetTypeHashByIndex(2), TYPE_C);

    bool bFound = false;
    // A type hash of 0 counts as an unset reference and is a success, while a set reference that
    // leads nowhere is a failure.
    EXPECT_EQ(AppendBlueprint(0, 0x10, false, &bFound), "*unset*");
    EXPECT_TRUE(bFound);
    EXPECT_EQ(AppendBlueprint(TYPE_A, 0x99, false, &bFound), "NOT FOUND");
    EXPECT_FALSE(bFound);
    // With parents included the chain is printed from the root down, separated by dots, using the
    // hash as text for each blueprint.
    EXPECT_EQ(AppendBlueprint(TYPE_A, 0x08, true), "0x00000010.0x00000021.0x00000008");
    Kelto_String xTypeText;
    EXPECT_TRUE(Kelto_Blueprint_System::AppendTypeToString(xTypeText, TYPE_A));
    EXPECT_FALSE(Kelto_Blueprint_System::AppendTypeToString(xTypeText, 0x1234));
    EXPECT_TRUE(Kelto_Blueprint_System::AppendTypeToString(xTypeText, 0));
    // The three calls append to the same string, so the failed one in the middle leaves its text
    // there too.
    EXPECT_STREQ(xTypeText.GetString(), "0xA0000001NOT FOUND*unset*");
}

TEST_F(BlueprintSystemTest, KeysRepeatsAndReplacedTypes)
{
    // Body version 1: the key stores the blueprint, the record keeps its own hash.
    const TestType xKeyed = {TYPE_A, {{0x77, 0x10, 0, {}}, {0x88, 0x20, 0x77, {}}}};
    // Blueprint 0x88 names its parent as 0x77, which is the key of the first blueprint and not its
    // own hash 0x10.
    LoadTestBody(WriteTestBody(1, false, {xKeyed}), false);
    const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x77);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetHashID(), 0x10u);
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x10), nullptr);
    // Linking finds parents by key, so this works although no record has the hash 0x77.
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x88)->GetParent(), px);

    // A later chunk with the same type replaces the whole type.
    const TestType xAgain = {TYPE_A, {{0x99, 0x99, 0, {}}}};
    LoadTestBody(WriteTestBody(3, false, {xAgain}), false);
    // The new type is not merged with the old one: keys that are missing from the later chunk are
    // gone.
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x77), nullptr);
    EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x99), nullptr);

    // A repeated key in the second of three types: the first complete and
    // linked, the second partial and unlinked, the third not read.
    Kelto_Blueprint_System::Reset();
    const TestType xFirst = {TYPE_A, {{0x10, 0x10, 0, {}}, {0x20, 0x20, 0x10, {}}}};
    const TestType xSecond = {TYPE_B, {{0x10, 0x10, 0, {}}, {0x20, 0x20, 0x10, {}}, {0x20, 0x20, 0x10, {}}}};
    const TestType xThird = {TYPE_C, {{0x10, 0x10, 0, {}}}};
    // The repeated key 0x20 ends the reading, so the rest of the chunk stays unread.
    EXPECT_GT(LoadTestBody(WriteTestBody(3, false, {xFirst, xSecond, xThird}), false), 0u);
    EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TYPE_A, 0x20)->GetParent(), nullptr);
    // The blueprints read before the repeat remain stored.
    ASSERT_NE(Kelto_Blueprint_System::GetBlueprint(TYPE_B, 0x20), nullptr);
    // Parents are linked once a type has been read completely. Type B did not get that far, so
    // 0x20 has no parent although 0x10 is present, unlike the same pair in type A.
    EXPECT_EQ(Kelto_Blueprint_System::GetBlueprint(TYPE_B, 0x20)->GetParent(), nullptr);
    EXPECT_FALSE(Kelto_Blueprint_System::HasType(TYPE_C));
}
