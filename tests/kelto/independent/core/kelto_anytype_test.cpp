/*
 * Exercises the variant type Kelto_Any_Type from construction through copying, typed reads,
 * comparison, text output and storage as bytes. Most tests walk tables of cases: AllKinds supplies
 * a value with its expected kind, name, record size and text, and the helpers turn a variant into
 * text or bytes and back again. The fixture registers one blueprint type, blueprint and parameter
 * before each test and shuts that system down afterwards, because blueprint text depends on what
 * is registered. Reports from the code under test are checked through Kelto_TestAssertCapture
 * objects, set up before the calls expected to report. The last two tests compare allocation
 * counts, so what is alive when a count is taken matters there.
 */
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_anytype_poolkeeper.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

using namespace Kelto_Any_Types;

namespace
{
// A null string from Kelto_String becomes "", so callers can compare against plain text. A variant
// that appends nothing and one that appends an empty string look the same here.
std::string TextAnytype(const Kelto_Any_Type& x)
{
    Kelto_String xOut;
    x.AppendToString(xOut);
    return xOut.GetString() ? xOut.GetString() : "";
}

std::vector<u8> RecordAnytype(const Kelto_Any_Type& x)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); });
}

// The stream is given the bytes of au, with nothing added around them. puConsumed receives the
// final stream position, which lets a test tell a record that was read whole from one abandoned
// partway.
Kelto_Any_Type ReadBack(const std::vector<u8>& au, u32* puConsumed = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Kelto_Any_Type x;
    xStream >> x;
    if (puConsumed)
        *puConsumed = xStream.GetPosition();
    return x;
}

Kelto_Any_Set MakeSet(const std::vector<Kelto_Any_Type>& axElements)
{
    Kelto_Any_Set xSet;
    xSet.Reserve(static_cast<u32>(axElements.size()));
    for (const Kelto_Any_Type& x : axElements)
        xSet.PushBack(x);
    return xSet;
}

// Goes through assignment, so the variant starts empty and then takes a set value. An empty list
// gives a variant of kind TYPE_SET with no elements, which differs from an empty variant.
Kelto_Any_Type SetValue(const std::vector<Kelto_Any_Type>& axElements)
{
    Kelto_Any_Type x;
    x = MakeSet(axElements);
    return x;
}

// Counts the fetchers alive so clones and deletes can be seen.
struct CountingFetcher : Kelto_BlackboardFetcher
{
    // A single counter shared by all instances. Tests should compare it with a value taken at
    // their start rather than with zero.
    static int& Alive()
    {
        static int s_iAlive = 0;
        return s_iAlive;
    }
    CountingFetcher() { ++Alive(); }
    ~CountingFetcher() override { --Alive(); }
    Kelto_Blackboard* Fetch(u32) const override { return nullptr; }
    // Builds the clone through the default constructor, so a clone raises Alive by one just as a
    // direct construction does.
    Kelto_BlackboardFetcher* Clone() const override { return KELTO_NEW CountingFetcher; }
};

struct KindCase
{
    const char* szLabel;
    // A factory rather than a stored value: a test gets a fresh variant with its own holder each
    // time it calls it, and no variant exists until then.
    std::function<Kelto_Any_Type()> xMake;
    u32 uKind;
    const char* szName;
    // Size of the whole stored record, including four bytes of version and four of kind. A Bool is
    // therefore 4 + 4 + 1 = 9 bytes.
    u32 uRecordBytes;
    const char* szText;
};

// These three hashes are what SetUp registers. Blueprint texts print them as eight hex digits, so
// changing one means changing the expected strings in the tables too.
const u32 TEST_TYPE = 0x1000;
const u32 TEST_BLUEPRINT = 0x2000;
const u32 TEST_PARAM = 0x3000;

// Lists kinds that survive a write and a read unchanged. Fetcher and generic values do not, so
// they have tests of their own. The Set entry shows how sizes nest: 12 bytes for version, kind and
// count, plus two full Int records of 12 bytes each, gives 36.
std::vector<KindCase> AllKinds()
{
    return {
        {"Int", [] { return Kelto_Any_Type(s32(-5)); }, TYPE_INT, "Int", 12, "-5"},
        {"Float", [] { return Kelto_Any_Type(2.0f); }, TYPE_FLOAT, "Float", 12, "2.00"},
        {"Bool", [] { return Kelto_Any_Type(true); }, TYPE_BOOL, "Bool", 9, "true"},
        {"Vector", [] { return Kelto_Any_Type(Kelto_Vector_3(1.0f, 2.0f, 3.0f)); }, TYPE_VECTOR, "Vector", 20,
         "1.00, 2.00, 3.00"},
        {"Blueprint", [] { return Kelto_Any_Type(Kelto_Any_Blueprint(TEST_TYPE, TEST_BLUEPRINT)); }, TYPE_BLUEPRINT,
         "Blueprint", 16, "0x00001000.0x00002000"},
        {"BlueprintParam",
         [] { return Kelto_Any_Type(Kelto_Any_BlueprintParam(TEST_TYPE, TEST_BLUEPRINT, TEST_PARAM)); },
         TYPE_BLUEPRINT_PARAM, "Blueprint Param", 20, "0x00001000.0x00002000.0x00003000"},
        {"UShort",
         [] {
             // The largest u16 value; it would print as -1 if the value were handled as signed
             // 16-bit.
             Kelto_Any_Type x;
             x = u16(65535);
             return x;
         },
         TYPE_USHORT, "U Short", 10, "65535"},
        {"UChar",
         [] {
             // 200 lies above the signed 8-bit range, so a signed reading would print -56, and a
             // character-style print would not give digits.
             Kelto_Any_Type x;
             x = u8(200);
             return x;
         },
         TYPE_UCHAR, "U Char", 9, "200"},
        {"Guid", [] { return Kelto_Any_Type(Kelto_Any_Guid(1234)); }, TYPE_GUID, "Guid", 12, "1234"},
        {"HashID", [] { return Kelto_Any_Type(Kelto_Any_HashID(0xAB, 0xC14CFFC2u)); }, TYPE_HASH_ID, "Hash ID", 16,
         "000000AB"},
        {"BlackboardVar", [] { return Kelto_Any_Type(Kelto_Any_BlackboardVar(0x11, 0x22)); }, TYPE_BLACKBOARD_VAR,
         "Blackboard Var", 16, "NOT FOUND"},
        {"Object", [] { return Kelto_Any_Type(Kelto_Any_Object(5000, 0x10007)); }, TYPE_OBJECT, "Object", 16,
         "KeltoEntityClass_PhysicsObject: 5000"},
        {"Orientation", [] { return Kelto_Any_Type(Kelto_Quat(0.5f, -0.5f, 0.25f, 1.0f)); }, TYPE_ORIENTATION,
         "Orientation", 24, "0.50, -0.50, 0.25, 1.00"},
        {"Enumeration", [] { return Kelto_Any_Type(Kelto_Any_Enumeration(1, 0x3A133CB4u)); }, TYPE_ENUMERATION,
         "Enumeration", 16, "Hearing"},
        {"Set", [] { return SetValue({Kelto_Any_Type(s32(1)), Kelto_Any_Type(s32(2))}); }, TYPE_SET, "Set", 36,
         "[2]: 1; 2; "},
    };
}

class AnyTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a reset system, so that lookups in one test do not depend on registrations
        // left by another.
        Kelto_Blueprint_System::Reset();
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(TEST_TYPE, 1);
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(TEST_BLUEPRINT, 0);
        pxBlueprint->GetParameterTable().Preallocate(1);
        // The parameter's value of 3 is not checked by these tests; what matters is that
        // TEST_PARAM can be found, since an unregistered parameter prints as NOT FOUND.
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = TEST_PARAM;
        xRecord.m_xValue.SetInt(3);
        pxBlueprint->GetParameterTable().Add(xRecord);
        pxType->GetBlueprints().Insert(TEST_BLUEPRINT, pxBlueprint);
    }
    void TearDown() override { Kelto_Blueprint_System::Shutdown(); }
};
} // namespace

// Runs one value of each listed kind through the full cycle. Adding a kind to AllKinds brings it
// under these checks, and under the typed-read and kind-tracking tests that walk the same table.
TEST_F(AnyTypeTest, EveryKindSetsReadsComparesStoresAndPrints)
{
    for (const KindCase& xCase : AllKinds())
    {
        SCOPED_TRACE(xCase.szLabel);
        const Kelto_Any_Type x = xCase.xMake();
        EXPECT_EQ(x.GetType(), xCase.uKind);
        EXPECT_STREQ(x.GetTypeName(), xCase.szName);

        // A copy is equal and owns a holder of its own.
        const Kelto_Any_Type xCopy(x);
        EXPECT_TRUE(xCopy == x);
        // Different holder addresses prove a deep copy; a shared holder would let a change to one
        // variant show up in the other.
        EXPECT_NE(xCopy.GetHolder(), x.GetHolder());

        const std::vector<u8> auRecord = RecordAnytype(x);
        ASSERT_EQ(auRecord.size(), xCase.uRecordBytes);
        u32 uConsumed = 0;
        const Kelto_Any_Type xRead = ReadBack(auRecord, &uConsumed);
        // The reader must stop exactly at the record's end. Set elements are stored one after
        // another, so reading a byte too many or too few would misplace whatever follows.
        EXPECT_EQ(uConsumed, xCase.uRecordBytes);
        EXPECT_TRUE(xRead == x);
        // The text is taken from the variant that was read back, so it also covers data that
        // equality may ignore, such as an object's classification name or an enumeration's type.
        EXPECT_EQ(TextAnytype(xRead), xCase.szText);

        // The holder fits the pool its size chose.
        const u32 uPool = AnyBase::GetPoolElementSize(x.GetHolderSize());
        EXPECT_NE(uPool, 0u);
        EXPECT_LE(x.GetHolderSize(), uPool);
    }
}

// A typed read succeeds only for the exact kind held. The destinations start with values that no
// table entry holds, so an overwrite by a failed read would be noticed.
TEST_F(AnyTypeTest, TypedReadsOfAnotherKindFailAndLeaveTheDestination)
{
    for (const KindCase& xCase : AllKinds())
    {
        SCOPED_TRACE(xCase.szLabel);
        const Kelto_Any_Type x = xCase.xMake();
        s32 i = 77;
        f32 f = 7.5f;
        bool b = true;
        Kelto_Any_HashID xHash(99, 98);
        Kelto_Any_Object xObject(55, 56);
        EXPECT_EQ(x.GetValue(i), xCase.uKind == TYPE_INT);
        EXPECT_EQ(x.GetValue(f), xCase.uKind == TYPE_FLOAT);
        EXPECT_EQ(x.GetValue(b), xCase.uKind == TYPE_BOOL);
        EXPECT_EQ(x.GetValue(xHash), xCase.uKind == TYPE_HASH_ID);
        EXPECT_EQ(x.GetValue(xObject), xCase.uKind == TYPE_OBJECT);
        // The matching kind is skipped because its read does overwrite the destination: for the
        // Int entry, i ends as -5 instead of 77.
        if (xCase.uKind != TYPE_INT)
        {
            EXPECT_EQ(i, 77);
        }
        if (xCase.uKind != TYPE_FLOAT)
        {
            EXPECT_EQ(f, 7.5f);
        }
        if (xCase.uKind != TYPE_HASH_ID)
        {
            EXPECT_EQ(xHash.m_uHashID, 99u);
        }
        if (xCase.uKind != TYPE_OBJECT)
        {
            EXPECT_EQ(xObject.m_uGuid, 55u);
        }
        // The pointer form follows the same rule as GetValue, with null in place of false.
        EXPECT_EQ(x.GetValuePointer<s32>() != nullptr, xCase.uKind == TYPE_INT);
        EXPECT_EQ(x.GetValuePointer<Kelto_Any_Set>() != nullptr, xCase.uKind == TYPE_SET);
    }

    const Kelto_Any_Type xEmpty;
    s32 i = 3;
    EXPECT_EQ(xEmpty.GetType(), 0u);
    EXPECT_FALSE(xEmpty.GetValue(i));
    EXPECT_EQ(i, 3);

    // No conversion between kinds.
    Kelto_Any_Type x(2.5f);
    // Assigning an int to a variant that held a float changes its kind. The float read then fails
    // even though 3 could be represented exactly as a float.
    x = s32(3);
    f32 f = 1.0f;
    EXPECT_FALSE(x.GetValue(f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(x.GetValue(i));
    EXPECT_EQ(i, 3);
}

// Assigning a value of the kind already held writes into the existing holder, so its address stays
// the same.
TEST_F(AnyTypeTest, AssignmentReusesTheHolderOfTheSameKindOnly)
{
    Kelto_Any_Type x(1.0f);
    const AnyBase* pxHolder = x.GetHolder();
    x = 2.0f;
    EXPECT_EQ(x.GetHolder(), pxHolder);
    const auto& rxSame = x;
    // Self-assignment must keep both the holder and the value. Dropping the old holder before
    // copying from the source would destroy the very value being copied, which the read of 2.0
    // below would reveal.
    x = rxSame;
    EXPECT_EQ(x.GetHolder(), pxHolder);
    f32 f = 0;
    EXPECT_TRUE(x.GetValue(f));
    EXPECT_EQ(f, 2.0f);

    // A hash needs a holder of another type, so pxHolder must not be used from here on.
    x = Kelto_Any_HashID(5);
    EXPECT_EQ(x.GetType(), u32(TYPE_HASH_ID));

    // Assigning another variant clones; an empty one empties.
    Kelto_Any_Type xOther(s32(8));
    x = xOther;
    EXPECT_TRUE(x == xOther);
    x = Kelto_Any_Type();
    EXPECT_TRUE(x.IsEmpty());
}

// The kind is kept beside the holder: every way of giving a variant a value must keep the
// two in step, or a typed read would take a holder for another type.
TEST_F(AnyTypeTest, TheKindReportedIsTheHoldersThroughEveryChange)
{
    // Compares three views of the kind: the variant's own record, the holder's answer, and whether
    // a typed int read succeeds. A missing holder counts as TYPE_NONE.
    const auto fnExpectInStep = [](const Kelto_Any_Type& x, u32 uKind, const char* szStep) {
        SCOPED_TRACE(szStep);
        EXPECT_EQ(x.GetType(), uKind);
        EXPECT_EQ(x.GetType(), x.GetHolder() ? x.GetHolder()->GetType() : u32(TYPE_NONE));
        EXPECT_EQ(x.IsEmpty(), uKind == TYPE_NONE);
        s32 i = 0;
        EXPECT_EQ(x.GetValue(i), uKind == TYPE_INT);
    };
    for (const KindCase& xCase : AllKinds())
    {
        SCOPED_TRACE(xCase.szLabel);
        Kelto_Any_Type x = xCase.xMake();
        fnExpectInStep(x, xCase.uKind, "made");
        const Kelto_Any_Type xCopy(x);
        fnExpectInStep(xCopy, xCase.uKind, "copied");
        // Starts as an int so that for the other kinds the assignment has to replace the holder as
        // well as the recorded kind.
        Kelto_Any_Type xAssigned(s32(3));
        xAssigned = x;
        fnExpectInStep(xAssigned, xCase.uKind, "assigned over an int");
        xAssigned = s32(4);
        fnExpectInStep(xAssigned, TYPE_INT, "given an int");
        fnExpectInStep(ReadBack(RecordAnytype(x)), xCase.uKind, "read back");
        // Starts with a bool, so the read has something to discard. The old layout has no version
        // word, which makes the four bytes of TYPE_NONE a complete record.
        Kelto_Any_Type xRead(true);
        const std::vector<u8> auNone = Kelto_TestBytes().S32(TYPE_NONE).Get();
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auNone.size()), static_cast<const void*>(auNone.data()));
        EXPECT_TRUE(xRead.OldReadFromChunkStream(xStream));
        fnExpectInStep(xRead, TYPE_NONE, "read as none in the old layout");
        // A reset changes the value but not the kind, unlike assigning an empty variant, which
        // drops the kind too.
        x.ResetToDefault();
        fnExpectInStep(x, xCase.uKind, "reset");
        x = Kelto_Any_Type();
        fnExpectInStep(x, TYPE_NONE, "emptied");
    }
    fnExpectInStep(Kelto_Any_Type::MakeGeneric(u32(7)), TYPE_UNKNOWN, "generic");
    // A refused record leaves the variant empty.
    Kelto_TestAssertCapture xAsserts;
    // The layouts read elsewhere in these tests carry version 0 or 1. Version 2 has to be refused
    // even though the kind and value after it would make a valid int.
    const std::vector<u8> auBadVersion = Kelto_TestBytes().U32(2).S32(TYPE_INT).S32(5).Get();
    // Starts with a float, so an empty result shows that the refused read discarded the old value
    // instead of leaving it in place.
    Kelto_Any_Type xRefused(1.0f);
    Kelto_Chunk_Memory_Stream xBad(static_cast<u32>(auBadVersion.size()), static_cast<const void*>(auBadVersion.data()));
    EXPECT_FALSE(xRefused.ReadCheckedFromChunkStream(xBad));
    fnExpectInStep(xRefused, TYPE_NONE, "refused");
}

// Kinds must match before values are compared, so int 1 and float 1 differ. A hash ignores its
// category, while an object counts its classification. Sets compare element by element in order,
// and two empty variants are equal.
TEST_F(AnyTypeTest, EqualityFollowsEachKindsRule)
{
    const float fNaN = std::nanf("");
    struct Case
    {
        const char* szLabel;
        Kelto_Any_Type xA;
        Kelto_Any_Type xB;
        bool bEqual;
    };
    const Case axCases[] = {
        {"two empties", Kelto_Any_Type(), Kelto_Any_Type(), true},
        {"empty and int", Kelto_Any_Type(), Kelto_Any_Type(s32(0)), false},
        {"int 1 and float 1", Kelto_Any_Type(s32(1)), Kelto_Any_Type(1.0f), false},
        {"hash categories", Kelto_Any_Type(Kelto_Any_HashID(7, 1)), Kelto_Any_Type(Kelto_Any_HashID(7, 2)), true},
        {"hashes", Kelto_Any_Type(Kelto_Any_HashID(7, 1)), Kelto_Any_Type(Kelto_Any_HashID(8, 1)), false},
        {"NaN", Kelto_Any_Type(fNaN), Kelto_Any_Type(fNaN), false},
        {"object classification", Kelto_Any_Type(Kelto_Any_Object(5, 1)), Kelto_Any_Type(Kelto_Any_Object(5, 2)),
         false},
        {"set order", SetValue({Kelto_Any_Type(s32(1)), Kelto_Any_Type(s32(2))}),
         SetValue({Kelto_Any_Type(s32(2)), Kelto_Any_Type(s32(1))}), false},
        {"set of empties", SetValue({Kelto_Any_Type()}), SetValue({Kelto_Any_Type()}), true},
        {"set sizes", SetValue({Kelto_Any_Type(s32(1))}), SetValue({Kelto_Any_Type(s32(1)), Kelto_Any_Type(s32(1))}),
         false},
    };
    // Each pair is compared both ways round, because a rule that looked only at the left operand
    // could pass in one direction.
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLabel);
        EXPECT_EQ(xCase.xA == xCase.xB, xCase.bEqual);
        EXPECT_EQ(xCase.xB == xCase.xA, xCase.bEqual);
    }
    // Comparing a variant with itself must still follow the float rule. A shortcut that returned
    // true for equal addresses would break this.
    const Kelto_Any_Type xNaN(fNaN);
    EXPECT_FALSE(xNaN == xNaN);
}

// For kinds made of a value and a qualifying word, a reset replaces only the value. An object goes
// from 1234 to 999 but keeps classification 7, and an enumeration goes from 5 to 0 but keeps its
// type.
TEST_F(AnyTypeTest, ResetToDefaultKeepsTheQualifyingWord)
{
    Kelto_Any_Type xObject(Kelto_Any_Object(1234, 7));
    xObject.ResetToDefault();
    Kelto_Any_Object xO;
    ASSERT_TRUE(xObject.GetValue(xO));
    EXPECT_EQ(xO.m_uGuid, 999u);
    EXPECT_EQ(xO.m_uClassification, 7u);

    Kelto_Any_Type xEnum(Kelto_Any_Enumeration(5, 0xD36B84F3u));
    xEnum.ResetToDefault();
    Kelto_Any_Enumeration xE;
    ASSERT_TRUE(xEnum.GetValue(xE));
    EXPECT_EQ(xE.m_iValue, 0);
    EXPECT_EQ(xE.m_uEnumerationType, 0xD36B84F3u);

    Kelto_Any_Type xHash(Kelto_Any_HashID(9, 0xEBEBFAEBu));
    xHash.ResetToDefault();
    Kelto_Any_HashID xH;
    ASSERT_TRUE(xHash.GetValue(xH));
    EXPECT_EQ(xH.m_uHashID, 0u);
    EXPECT_EQ(xH.m_uCategory, 0xEBEBFAEBu);

    // Pairs of a starting value and what it must equal after a reset. A Guid resets to 999 rather
    // than 0, an orientation to the identity (0, 0, 0, 1), and an empty variant stays empty.
    const std::pair<Kelto_Any_Type, Kelto_Any_Type> axDefaults[] = {
        {Kelto_Any_Type(s32(4)), Kelto_Any_Type(s32(0))},
        {Kelto_Any_Type(4.0f), Kelto_Any_Type(0.0f)},
        {Kelto_Any_Type(true), Kelto_Any_Type(false)},
        {Kelto_Any_Type(Kelto_Vector_3(1, 2, 3)), Kelto_Any_Type(Kelto_Vector_3(0, 0, 0))},
        {Kelto_Any_Type(Kelto_Any_Guid(5)), Kelto_Any_Type(Kelto_Any_Guid(999))},
        {Kelto_Any_Type(Kelto_Quat(1, 2, 3, 4)), Kelto_Any_Type(Kelto_Quat(0, 0, 0, 1))},
        {Kelto_Any_Type(Kelto_Any_Blueprint(1, 2)), Kelto_Any_Type(Kelto_Any_Blueprint())},
        {SetValue({Kelto_Any_Type(s32(1))}), SetValue({})},
        {Kelto_Any_Type(), Kelto_Any_Type()},
    };
    for (const auto& xPair : axDefaults)
    {
        // Works on a copy, since the table is const and ResetToDefault changes the variant in
        // place.
        Kelto_Any_Type x = xPair.first;
        x.ResetToDefault();
        EXPECT_TRUE(x == xPair.second) << x.GetTypeName();
    }
}

TEST_F(AnyTypeTest, HoldersComeFromPoolsByTheirSize)
{
    // Two-word values share the small pool with one-word values here (the
    // holders' table pointer is 8 bytes); orientations, vectors and
    // three-word references take the middle pool; sets the largest.
    struct Case
    {
        Kelto_Any_Type x;
        u32 uPool;
    };
    const Case axCases[] = {
        {Kelto_Any_Type(s32(1)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Any_Blueprint(1, 2)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Any_HashID(1)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Any_BlackboardVar(1, 2)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Any_Object(1)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Any_Enumeration(1, 2)), KELTO_ANY_POOL_SMALL},
        {Kelto_Any_Type(Kelto_Vector_3(1, 2, 3)), KELTO_ANY_POOL_MEDIUM},
        {Kelto_Any_Type(Kelto_Quat(1, 2, 3, 4)), KELTO_ANY_POOL_MEDIUM},
        {SetValue({}), KELTO_ANY_POOL_LARGE},
    };
    // GetPoolElementSize maps a holder's size to the element size of the pool that serves it. A
    // field added to a holder can move it to a larger pool and would show up here.
    for (const Case& xCase : axCases)
        EXPECT_EQ(AnyBase::GetPoolElementSize(xCase.x.GetHolderSize()), xCase.uPool) << xCase.x.GetTypeName();

    Kelto_TestAssertCapture xAsserts;
    // Eight bytes beyond the largest element size fits no pool. The request gives null and a
    // report, so code calling AllocateHolder must be ready for null.
    EXPECT_EQ(AnyBase::AllocateHolder(KELTO_ANY_POOL_LARGE + 8), nullptr);
    EXPECT_TRUE(xAsserts.Has("Any< T >::Create - need to add a larger mempool to support types of this size"));
}

TEST_F(AnyTypeTest, GenericValuesAreHeldAsUnknownAndReported)
{
    Kelto_TestAssertCapture xAsserts;
    // MakeGeneric still stores the value, as the comparisons of 42 with 42 and 43 below show, but
    // creating it raises both reports.
    const Kelto_Any_Type x = Kelto_Any_Type::MakeGeneric(u64(42));
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::Kelto_Any_Type - unknown type"));
    EXPECT_TRUE(xAsserts.Has("GetType() != Kelto_Any_Types::TYPE_UNKNOWN"));
    EXPECT_EQ(x.GetType(), u32(TYPE_UNKNOWN));
    EXPECT_STREQ(x.GetTypeName(), "unknown");
    EXPECT_TRUE(x == Kelto_Any_Type::MakeGeneric(u64(42)));
    EXPECT_FALSE(x == Kelto_Any_Type::MakeGeneric(u64(43)));
    EXPECT_EQ(TextAnytype(x), "");

    // Written as version and kind only; read back empty with a report.
    const std::vector<u8> auRecord = RecordAnytype(x);
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::WriteToChunkStream - type not recognised"));
    // The record is eight bytes long, version 1 and kind 1, and the 42 is not in it. A generic
    // value therefore cannot survive being stored.
    EXPECT_EQ(auRecord, Kelto_TestBytes().U32(1).S32(1).Get());
    EXPECT_TRUE(ReadBack(auRecord).IsEmpty());
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::ReadFromChunkStream - type not recognised"));
}

// Covers differences between stored versions and how far the reader gets before giving up on a
// record.
TEST_F(AnyTypeTest, StoredRecordsOfEveryVersionReadAsSpecified)
{
    EXPECT_EQ(RecordAnytype(Kelto_Any_Type()), Kelto_TestBytes().U32(1).U32(0).Get());
    EXPECT_TRUE(ReadBack(Kelto_TestBytes().U32(1).U32(0).Get()).IsEmpty());
    EXPECT_EQ(RecordAnytype(Kelto_Any_Type(true)), Kelto_TestBytes().U32(1).S32(TYPE_BOOL).U8(1).Get());

    struct Case
    {
        const char* szLabel;
        Kelto_TestBytes xBytes;
        Kelto_Any_Type xExpected;
        u32 uCategory;
    };
    // Version 0 records with hash category 1 are translated to 0xC14CFFC2, while version 1 keeps 1
    // as stored and other version 0 categories such as 5 pass unchanged. The old hash kind has no
    // category word, so 77 comes back as a HashID with category 0. A bool byte of 2 reads as true.
    const Case axCases[] = {
        {"bool byte 2", Kelto_TestBytes().U32(1).S32(TYPE_BOOL).U8(2), Kelto_Any_Type(true), 0},
        {"v0 category 1", Kelto_TestBytes().U32(0).S32(TYPE_HASH_ID).U32(9).U32(1), Kelto_Any_Type(Kelto_Any_HashID(9)),
         0xC14CFFC2u},
        {"v1 category 1", Kelto_TestBytes().U32(1).S32(TYPE_HASH_ID).U32(9).U32(1), Kelto_Any_Type(Kelto_Any_HashID(9)),
         1},
        {"v0 category 5", Kelto_TestBytes().U32(0).S32(TYPE_HASH_ID).U32(9).U32(5), Kelto_Any_Type(Kelto_Any_HashID(9)),
         5},
        {"old hash kind", Kelto_TestBytes().U32(1).S32(TYPE_OLD_HASH).U32(77), Kelto_Any_Type(Kelto_Any_HashID(77)), 0},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLabel);
        u32 uConsumed = 0;
        const Kelto_Any_Type x = ReadBack(xCase.xBytes.Get(), &uConsumed);
        EXPECT_EQ(uConsumed, xCase.xBytes.Size());
        EXPECT_TRUE(x == xCase.xExpected);
        Kelto_Any_HashID xHash;
        // Hash equality ignores the category, so the comparison above cannot detect a wrong one.
        // The bool case skips this check because its typed read fails.
        if (x.GetValue(xHash))
        {
            EXPECT_EQ(xHash.m_uCategory, xCase.uCategory);
        }
    }

    Kelto_TestAssertCapture xAsserts;
    u32 uConsumed = 0;
    EXPECT_TRUE(ReadBack(Kelto_TestBytes().U32(2).S32(TYPE_INT).S32(5).Get(), &uConsumed).IsEmpty());
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::ReadFromChunkStream - unhandled chunk version (2)"));
    // Reading stops right after the version word, leaving the kind and value unread. A caller
    // cannot expect the stream to stand at the record's end after a refusal.
    EXPECT_EQ(uConsumed, 4u);
    EXPECT_TRUE(ReadBack(Kelto_TestBytes().U32(1).S32(TYPE_BLACKBOARD_FETCHER).U32(0).Get(), &uConsumed).IsEmpty());
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::ReadFromChunkStream - type not recognised"));
    // Here the version is accepted, so the kind is read too, and reading stops at 4 + 4 = 8 bytes
    // with the last word untouched.
    EXPECT_EQ(uConsumed, 8u);
}

// The old layout begins directly with the kind, and its HashID stores one word instead of two. A
// hash record is thus 8 bytes, against 16 in the current layout.
TEST_F(AnyTypeTest, OldLayoutHasNoVersionAndAShortHash)
{
    struct Case
    {
        Kelto_TestBytes xBytes;
        Kelto_Any_Type xExpected;
    };
    const Case axCases[] = {
        {Kelto_TestBytes().S32(0), Kelto_Any_Type()},
        {Kelto_TestBytes().S32(TYPE_INT).S32(-3), Kelto_Any_Type(s32(-3))},
        {Kelto_TestBytes().S32(TYPE_VECTOR).F32(1).F32(2).F32(3), Kelto_Any_Type(Kelto_Vector_3(1, 2, 3))},
        {Kelto_TestBytes().S32(TYPE_GUID).U32(1001), Kelto_Any_Type(Kelto_Any_Guid(1001))},
        {Kelto_TestBytes().S32(TYPE_OLD_HASH).U32(6), Kelto_Any_Type(Kelto_Any_HashID(6))},
        {Kelto_TestBytes().S32(TYPE_HASH_ID).U32(6), Kelto_Any_Type(Kelto_Any_HashID(6))},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_Chunk_Memory_Stream xStream(xCase.xBytes.Size(), static_cast<const void*>(xCase.xBytes.Get().data()));
        // Starts as 99 so that the first case, kind 0, has to empty the variant actively.
        Kelto_Any_Type x(s32(99));
        x.OldReadFromChunkStream(xStream);
        EXPECT_TRUE(x == xCase.xExpected) << x.GetTypeName();
        EXPECT_EQ(xStream.GetPosition(), xCase.xBytes.Size());
    }

    Kelto_TestAssertCapture xAsserts;
    // BlackboardVar is readable in the current layout but not in the old one, where it empties the
    // variant and is reported.
    const Kelto_TestBytes xBytes = Kelto_TestBytes().S32(TYPE_BLACKBOARD_VAR).U32(1).U32(2);
    Kelto_Chunk_Memory_Stream xStream(xBytes.Size(), static_cast<const void*>(xBytes.Get().data()));
    Kelto_Any_Type x(s32(99));
    x.OldReadFromChunkStream(xStream);
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::OldReadFromChunkStream - type not recognised"));
}

TEST_F(AnyTypeTest, TextFormsOfSetsAndUnsetReferences)
{
    std::vector<Kelto_Any_Type> axFive;
    for (s32 i = 1; i <= 5; ++i)
        axFive.push_back(Kelto_Any_Type(i));
    struct Case
    {
        Kelto_Any_Type x;
        const char* szText;
    };
    // A set prints its count and at most three elements, with a separator after the first and
    // second but none after the third; " ..." marks that more follow. References distinguish a
    // zero hash, printed as *unset*, from a failed lookup, printed as NOT FOUND. A blueprint text
    // stops at the first part it cannot find: a known type with an unknown blueprint gives
    // "0x00001000.NOT FOUND".
    const Case axCases[] = {
        {SetValue({}), "*empty*"},
        {SetValue({Kelto_Any_Type(s32(1))}), "[1]: 1; "},
        {SetValue(axFive), "[5]: 1; 2; 3 ..."},
        {Kelto_Any_Type(Kelto_Any_HashID(0)), "*unset*"},
        {Kelto_Any_Type(Kelto_Any_Guid()), "*unset*"},
        {Kelto_Any_Type(Kelto_Any_Object()), "KeltoEntityClass_NotSet: *unset*"},
        {Kelto_Any_Type(Kelto_Any_Blueprint(TEST_TYPE, 0)), "*unset*"},
        {Kelto_Any_Type(Kelto_Any_Blueprint(TEST_TYPE, 0x9999)), "0x00001000.NOT FOUND"},
        {Kelto_Any_Type(Kelto_Any_Blueprint(0x7777, 0x9999)), "NOT FOUND"},
        {Kelto_Any_Type(Kelto_Any_BlueprintParam(TEST_TYPE, TEST_BLUEPRINT, 0x4444)), "0x00001000.0x00002000.NOT FOUND"},
        {Kelto_Any_Type(Kelto_Any_BlueprintParam(TEST_TYPE, 0x9999, 0x4444)), "0x00001000.NOT FOUND"},
        {Kelto_Any_Type(Kelto_Any_BlackboardVar(0, 1)), "*unset*"},
        {Kelto_Any_Type(Kelto_Any_Enumeration(3, 0x12345678)), "NOT FOUND"},
        {Kelto_Any_Type(false), "false"},
    };
    for (const Case& xCase : axCases)
        EXPECT_EQ(TextAnytype(xCase.x), xCase.szText) << xCase.x.GetTypeName();

    // Appending never clears.
    Kelto_String xOut("x=");
    Kelto_Any_Type(s32(4)).AppendToString(xOut);
    EXPECT_STREQ(xOut.GetString(), "x=4");
}

// Ownership is followed by counting live fetchers. Storing, copying and reading out a fetcher
// value each leave one more object alive, and each owner must delete its own.
TEST_F(AnyTypeTest, FetcherValuesOwnClonesOfTheirFetcher)
{
    const int iBefore = CountingFetcher::Alive();
    {
        Kelto_Any_Type x;
        // The count is checked after the full statement, when the temporary wrapper is gone.
        // Exactly one fetcher must remain, the one owned by x.
        x = Kelto_Any_BlackboardFetcher(KELTO_NEW CountingFetcher);
        EXPECT_EQ(x.GetType(), u32(TYPE_BLACKBOARD_FETCHER));
        EXPECT_EQ(CountingFetcher::Alive(), iBefore + 1);
        Kelto_Any_Type xCopy(x);
        EXPECT_EQ(CountingFetcher::Alive(), iBefore + 2);
        // Two clones are two objects.
        EXPECT_FALSE(xCopy == x);
        EXPECT_TRUE(x == x);
        Kelto_Any_BlackboardFetcher xOut;
        // Reading the value out clones it again, so xOut owns a third fetcher that is independent
        // of x.
        EXPECT_TRUE(x.GetValue(xOut));
        EXPECT_NE(xOut.GetFetcher(), nullptr);
        EXPECT_EQ(CountingFetcher::Alive(), iBefore + 3);
        EXPECT_EQ(xOut.GetBlackboard(1), nullptr);

        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(RecordAnytype(x), Kelto_TestBytes().U32(1).S32(TYPE_BLACKBOARD_FETCHER).Get());
        EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::WriteToChunkStream - type not recognised"));
        EXPECT_EQ(TextAnytype(x), "");
        EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::AppendToString - missing AppendToString implementation for type 19"));
    }
    // All three owners have left the scope. A missed delete would leave the count too high, and a
    // double delete would take it too low.
    EXPECT_EQ(CountingFetcher::Alive(), iBefore);
}

TEST_F(AnyTypeTest, SetsInDataAreBoundedInDepthAndCount)
{
    // A set claiming more elements than the chunk holds is refused before any
    // room is reserved, and the chunk's end is still found.
    {
        Kelto_TestAssertCapture xAsserts;
        // The count 0x40000000 is 1073741824, yet only one 12-byte Int record follows. Trusting
        // the count would mean reserving room for over a billion variants before the data ran out.
        const std::vector<u8> auChunk =
            Kelto_TestBytes().U32(1).S32(TYPE_SET).U32(0x40000000u).U32(1).S32(TYPE_INT).S32(1).AsChunk(
                KELTO_CHUNK_ID('T', 'E', 'S', 'T'), 0, 0);
        Kelto_Any_Type x(s32(5));
        Kelto_TestReadChunk(auChunk, [&](Kelto_Chunk_Stream& s, const u32*) { x.ReadFromChunkStream(s); });
        EXPECT_TRUE(x.IsEmpty());
        EXPECT_TRUE(xAsserts.Has("Kelto_Any_Type::ReadFromChunkStream - set of 1073741824 elements"));
    }
    // The same outside a chunk: the memory block's end bounds it.
    {
        Kelto_TestAssertCapture xAsserts;
        // Three elements are claimed, but only eight bytes follow the count, enough for a single
        // empty variant.
        EXPECT_TRUE(ReadBack(Kelto_TestBytes().U32(1).S32(TYPE_SET).U32(3).U32(1).S32(0).Get()).IsEmpty());
        EXPECT_TRUE(xAsserts.Has("set of 3 elements"));
    }
    // Sets nested deeper than the limit stop at the limit.
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_TestBytes xBytes;
        // Four levels beyond the limit, so the reader has to cut the nesting itself rather than
        // reach the innermost int.
        const u32 uLevels = Kelto_Any_Type::MAX_SET_DEPTH + 4;
        for (u32 u = 0; u < uLevels; ++u)
            xBytes.U32(1).S32(TYPE_SET).U32(1);
        xBytes.U32(1).S32(TYPE_INT).S32(1);
        const Kelto_Any_Type x = ReadBack(xBytes.Get());
        EXPECT_TRUE(xAsserts.Has("sets nested deeper than"));
        u32 uDepth = 0;
        // Follows the first element downwards and counts sets until something else appears.
        // Indexing with [0] relies on each set that was kept having at least one element.
        for (const Kelto_Any_Type* px = &x; px->GetType() == TYPE_SET; ++uDepth)
            px = &(*px->GetValuePointer<Kelto_Any_Set>())[0];
        EXPECT_EQ(uDepth, Kelto_Any_Type::MAX_SET_DEPTH);
    }
    // Legitimate nesting reads back whole.
    {
        const Kelto_Any_Type xInner = SetValue({Kelto_Any_Type(s32(1)), Kelto_Any_Type(true)});
        const Kelto_Any_Type xOuter = SetValue({xInner, Kelto_Any_Type(), Kelto_Any_Type(2.0f)});
        EXPECT_TRUE(ReadBack(RecordAnytype(xOuter)) == xOuter);
        // The inner set prints "[2]: 1; true; " with its own trailing separator, then comes the
        // outer one. The empty variant adds no text, only its separator, and 2.00 is the third
        // element, so nothing follows it.
        EXPECT_EQ(TextAnytype(xOuter), "[3]: [2]: 1; true; ; ; 2.00");
    }
}

TEST_F(AnyTypeTest, MakingAndDroppingValuesReachesNoAllocator)
{
    // One live holder per pool keeps its block; everything else comes and goes in it.
    const Kelto_Any_Type xSmall(s32(1));
    const Kelto_Any_Type xMedium(Kelto_Vector_3(0, 0, 0));
    // Taken after the two kept values exist, because creating them may itself need a block from
    // the allocator.
    const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
    for (s32 i = 0; i < 100; ++i)
    {
        Kelto_Any_Type x(i);
        x = 2.0f;
        x = Kelto_Any_HashID(static_cast<u32>(i));
        x = Kelto_Vector_3(1, 2, 3);
        Kelto_Any_Type xCopy(x);
        // Replaces a vector with an int, so the copy gives back a medium element and takes a small
        // one within the same round.
        xCopy = xSmall;
        EXPECT_FALSE(xCopy == x);
    }
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore);
}

TEST_F(AnyTypeTest, PoolKeepersKeepTheBlocksWhileNoValueIsHeld)
{
    // No value of this test lives across the rounds: without a keeper each round could take a
    // block from the allocator and give it back. Copies count as keepers of their own.
    struct Round
    {
        const char* szLabel;
        std::function<Kelto_Any_Type()> xMake;
    };
    const std::vector<Round> axRounds = {
        {"int", [] { return Kelto_Any_Type(s32(7)); }},
        {"vector", [] { return Kelto_Any_Type(Kelto_Vector_3(1, 2, 3)); }},
        {"orientation", [] { return Kelto_Any_Type(Kelto_Quat(0, 0, 0, 1)); }},
        {"blueprint param", [] { return Kelto_Any_Type(Kelto_Any_BlueprintParam(1, 2, 3)); }},
    };
    // Held by pointer so that it can be destroyed before its copy; two plain locals would be
    // destroyed in the reverse order, and the copy would never be left alone.
    std::unique_ptr<Kelto_Any_PoolKeeper> pxFirst = std::make_unique<Kelto_Any_PoolKeeper>();
    const Kelto_Any_PoolKeeper xCopy(*pxFirst);
    // The first keeper goes: the copy still keeps the blocks.
    pxFirst.reset();
    for (const Round& xRound : axRounds)
    {
        // Counted separately for each kind and after the table and keepers are built, so their own
        // allocations stay out of the comparison.
        const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
        for (s32 i = 0; i < 10; ++i)
        {
            Kelto_Any_Type x = xRound.xMake();
            // Two holders are alive at once, and both are gone at the end of the iteration,
            // leaving only the keeper to hold the block until the next one.
            Kelto_Any_Type xSame(x);
            EXPECT_TRUE(xSame == x) << xRound.szLabel;
        }
        EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore) << xRound.szLabel;
    }
}
