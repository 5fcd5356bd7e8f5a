/*
 * Builds stored blackboard records byte by byte, reads them through a memory stream, and checks
 * the resulting board through its accessors or by writing it back and comparing bytes. Record and
 * the value helpers make the input, Read and Written carry it in and out, and IntAt and ObjectAt
 * look up single entries. The tests on Kelto_Blackboard_System share one static registry of
 * templates, so their fixture has to empty it after each test. The last test runs without that
 * fixture, because it creates and shuts down the system's own instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blackboard/kelto_engine_expressionservices.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
using namespace Kelto_Any_Types;

// One entry of a stored record: key, value record, name.
struct StoredEntry
{
    u32 uKey;
    // Holds a complete value record, type tag included, so a test can also plant bytes that the
    // value reader refuses.
    std::vector<u8> aucValue;
    const char* szName;
};

// A value record is a leading word of 1, the type tag, then the payload: one word for an integer
// or a float, two for an object (guid, then classification).
std::vector<u8> IntValue(s32 i) { return Kelto_TestBytes().U32(1).U32(TYPE_INT).S32(i).Get(); }
std::vector<u8> FloatValue(f32 f) { return Kelto_TestBytes().U32(1).U32(TYPE_FLOAT).F32(f).Get(); }
std::vector<u8> ObjectValue(u32 uGuid, u32 uClassification)
{
    return Kelto_TestBytes().U32(1).U32(TYPE_OBJECT).U32(uGuid).U32(uClassification).Get();
}

// Lays out one board record: version, hash, three strings, entry count, entries. A negative iCount
// stores the real number of entries; zero or more is stored as given, so a test can make the count
// disagree with the data. The reader drops the string szIgnored, and the writer puts "dummy" in
// its place.
Kelto_TestBytes Record(u32 uVersion, u32 uHash, const std::vector<StoredEntry>& axEntries, u32 uVersion5Word = 0,
                       s32 iCount = -1, const char* szIgnored = "ignored")
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32(uHash);
    // The extra word exists in version 5 alone and sits between the hash and the strings, so a
    // reader that missed it would take it for the start of "Prefix".
    if (uVersion == 5)
        x.U32(uVersion5Word);
    x.String("Prefix").String("Board").String(szIgnored);
    x.S32(iCount >= 0 ? iCount : static_cast<s32>(axEntries.size()));
    for (const StoredEntry& e : axEntries)
        x.U32(e.uKey).Bytes(e.aucValue).String(e.szName);
    return x;
}

// The stream is built over the caller's bytes, which outlive it because it ends with this call.
// The answer is the reader's own, so tests can expect failure as well as success.
bool Read(Kelto_Blackboard& xBoard, const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    return xBoard.ReadFromChunkStream(xStream);
}

// A refused write is recorded as a test failure, but the bytes written so far are still returned
// for the caller's comparison.
std::vector<u8> Written(const Kelto_Blackboard& xBoard)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { EXPECT_TRUE(xBoard.WriteToChunkStream(x)); });
}

// Both expectations are non-fatal, so a missing entry or one of another type still returns, with
// -999. The tests store no such number, so the caller's comparison fails too.
s32 IntAt(const Kelto_Blackboard& xBoard, u32 uKey)
{
    Kelto_Any_Type xValue;
    s32 i = -999;
    EXPECT_TRUE(xBoard.GetValue(uKey, xValue));
    EXPECT_TRUE(xValue.GetValue(i));
    return i;
}

Kelto_Any_Object ObjectAt(const Kelto_Blackboard& xBoard, u32 uKey)
{
    Kelto_Any_Object xObject;
    const Kelto_Any_Type* pxValue = xBoard.FindValue(uKey);
    EXPECT_NE(pxValue, nullptr);
    // EXPECT_NE records a failure without leaving the function, so the pointer needs its own check
    // before it is used.
    if (pxValue)
    {
        EXPECT_TRUE(pxValue->GetValue(xObject));
    }
    return xObject;
}

// Empties the template registry when a test ends.
class BlackboardSystemTest : public ::testing::Test
{
protected:
    // GoogleTest also runs this after a failed ASSERT has left the test body, so templates and
    // installed expression services do not leak into the next test.
    void TearDown() override
    {
        m_xSystem.ResetThis();
        Kelto_Any_ExpressionServices::Install(nullptr);
    }
    // Feeds one template-list chunk to the shared system object. The answer is false when the
    // import stops early, even if some templates were registered before that point.
    static bool Import(const std::vector<u8>& auc)
    {
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        return m_xSystem.ImportFromChunkStream(xStream);
    }
    // Templates imported through this object are visible through the static functions of
    // Kelto_Blackboard_System, which the tests use for their lookups.
    static Kelto_Blackboard_System m_xSystem;
};
Kelto_Blackboard_System BlackboardSystemTest::m_xSystem;
} // namespace

TEST(BlackboardTest, AnEmptyVersion7RecordRoundTripsWithTheDummyString)
{
    Kelto_Blackboard xBoard;
    ASSERT_TRUE(Read(xBoard, Record(7, 0x1234, {}).Get()));
    EXPECT_EQ(xBoard.GetHashID(), 0x1234u);
    EXPECT_STREQ(xBoard.GetPrefix().GetString(), "Prefix");
    EXPECT_STREQ(xBoard.GetName().GetString(), "Board");
    EXPECT_EQ(xBoard.GetNumEntries(), 0u);

    // The record was read with "ignored" as its third string, so finding "dummy" here shows that
    // the writer supplies that string itself and does not keep the one it read.
    Kelto_TestBytes xExpected;
    xExpected.U32(7).U32(0x1234).String("Prefix").String("Board").String("dummy").S32(0);
    EXPECT_EQ(Written(xBoard), xExpected.Get());
}

TEST(BlackboardTest, Version5SkipsItsExtraWordAndReadsLikeVersion6)
{
    // The keys are stored out of order, and the object carries the old type number 2, so the
    // comparison covers sorting and conversion as well as the skipped word.
    const std::vector<StoredEntry> axEntries = {{7, IntValue(70), "seven"}, {5, ObjectValue(1234, 2), "five"}};
    Kelto_Blackboard xFrom5, xFrom6;
    ASSERT_TRUE(Read(xFrom5, Record(5, 99, axEntries, 0xDEADBEEF).Get()));
    ASSERT_TRUE(Read(xFrom6, Record(6, 99, axEntries).Get()));
    // Comparing the written bytes checks hash, strings, keys, values and entry names at once. It
    // works because the writer's output does not depend on the version that was read.
    EXPECT_EQ(Written(xFrom5), Written(xFrom6));
    EXPECT_EQ(IntAt(xFrom5, 7), 70);
    // The stored 2 was converted on reading, as happens for records older than version 7.
    EXPECT_EQ(ObjectAt(xFrom5, 5).m_uClassification, static_cast<u32>(KeltoEntityClass_Node));
}

TEST(BlackboardTest, OldRecordsConvertObjectTypesToClassificationsAndVersion7KeepsThem)
{
    struct Case
    {
        u32 uStored;
        // The classification expected after reading uStored from a version 6 record; version 7
        // must hand back uStored itself.
        u32 uOld;
    };
    // The old number is compared with all 32 bits. 0xABCD0001 ends in 1, yet it does not become a
    // volume trigger as plain 1 does: it falls through to the physical object class, and its upper
    // half 0xABCD stays.
    const Case axCases[] = {
        {1, KeltoEntityClass_VolumeTrigger}, {2, KeltoEntityClass_Node},  {5, 89},
        {7, KeltoEntityClass_PhysicalObject}, {1000, 0x8001},             {1001, 0x800F},
        // Only the low 16 bits are replaced: the number 0xABCD0001 is none of the known ones.
        {0xABCD0001u, 0xABCD0000u | KeltoEntityClass_PhysicalObject},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uStored);
        // The two records differ only in their version word, so any difference in the result comes
        // from the conversion.
        for (u32 uVersion : {6u, 7u})
        {
            Kelto_Blackboard xBoard;
            ASSERT_TRUE(Read(xBoard, Record(uVersion, 1, {{3, ObjectValue(1234, c.uStored), "object"}}).Get()));
            const Kelto_Any_Object xObject = ObjectAt(xBoard, 3);
            EXPECT_EQ(xObject.m_uGuid, 1234u);
            EXPECT_EQ(xObject.m_uClassification, uVersion == 7 ? c.uStored : c.uOld);
        }
    }
}

TEST(BlackboardTest, DuplicateKeysKeepTheFirstAndEntriesAreWrittenInUnsignedKeyOrder)
{
    Kelto_Blackboard xBoard;
    // Key 0x80000001 would be negative as a signed number and sort first; unsigned, it comes last,
    // after 5 and 7. Key 7 appears twice with different values and names, so the checks can tell
    // which entry was kept.
    ASSERT_TRUE(Read(xBoard, Record(7, 1,
                                    {{0x80000001u, IntValue(3), "top"},
                                     {7, IntValue(1), "first seven"},
                                     {5, IntValue(2), "five"},
                                     {7, IntValue(9), "second seven"}})
                                 .Get()));
    EXPECT_EQ(xBoard.GetNumEntries(), 3u);
    EXPECT_EQ(IntAt(xBoard, 7), 1);
    // The name has to come from the same entry as the value: the later duplicate replaces neither.
    EXPECT_STREQ(xBoard.GetValueName(7)->GetString(), "first seven");

    // One entry fewer than the source's count, in ascending unsigned key order, the third string "dummy".
    const std::vector<u8> aucExpected =
        Record(7, 1, {{5, IntValue(2), "five"}, {7, IntValue(1), "first seven"}, {0x80000001u, IntValue(3), "top"}}, 0,
               -1, "dummy")
            .Get();
    EXPECT_EQ(Written(xBoard), aucExpected);
}

TEST(BlackboardTest, ValuesAreAssignedOnlyWithTheirOwnKindAndAbsentKeysChangeNothing)
{
    Kelto_Blackboard xBoard;
    ASSERT_TRUE(Read(xBoard, Record(7, 1, {{4, IntValue(40), "count"}}).Get()));
    // The entry holds an integer, so a float is refused and the 40 stays. The accepted 41 that
    // follows shows that the refusal depends on the type of the value.
    EXPECT_FALSE(xBoard.SetValue(4, Kelto_Any_Type(1.5f)));
    EXPECT_EQ(IntAt(xBoard, 4), 40);
    EXPECT_TRUE(xBoard.SetValue(4, Kelto_Any_Type(41)));
    EXPECT_EQ(IntAt(xBoard, 4), 41);
    // SetValue does not create entries: the keys of a board come from its record.
    EXPECT_FALSE(xBoard.SetValue(5, Kelto_Any_Type(1)));

    // The output starts as a float of 12, so a failed GetValue that cleared or retyped it would
    // show up in the checks below.
    Kelto_Any_Type xOut(12.0f);
    EXPECT_FALSE(xBoard.GetValue(5, xOut));
    f32 f = 0.0f;
    EXPECT_TRUE(xOut.GetValue(f));
    EXPECT_EQ(f, 12.0f);
    EXPECT_EQ(xBoard.FindValue(5), nullptr);
    EXPECT_EQ(xBoard.GetValueName(5), nullptr);
}

TEST(BlackboardTest, UnknownVersionsAndUnreadableRecordsAnswerFalse)
{
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Blackboard xBoard;
        // A hash that differs from the record's 1 shows that an unknown version is refused before
        // the board's own fields are overwritten.
        xBoard.SetHashID(77);
        EXPECT_FALSE(Read(xBoard, Record(8, 1, {{4, IntValue(40), "count"}}).Get()));
        EXPECT_TRUE(xAsserts.Has("Kelto_Blackboard::ReadFromChunkStream - unhandled chunk version (8)"));
        EXPECT_EQ(xBoard.GetHashID(), 77u);
        EXPECT_EQ(xBoard.GetNumEntries(), 0u);
    }
    {
        // A value the typed-value reader refuses: the entries after it would be read from
        // inside it, so reading stops there.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Blackboard xBoard;
        // The outline of an integer value, but with type tag 0x77, which the value reader does not
        // accept.
        const std::vector<u8> aucBad = Kelto_TestBytes().U32(1).U32(0x77).U32(5).Get();
        // Entry 3 is well formed and missing only because reading stopped at entry 2. Nothing is
        // asserted about entry 1, which was read before the bad one.
        EXPECT_FALSE(Read(xBoard, Record(7, 1, {{1, IntValue(1), "one"}, {2, aucBad, "bad"}, {3, IntValue(3), "three"}})
                                      .Get()));
        EXPECT_EQ(xBoard.FindValue(2), nullptr);
        EXPECT_EQ(xBoard.FindValue(3), nullptr);
    }
    {
        // A count the bytes left cannot hold is refused before anything is read.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Blackboard xBoard;
        // The record claims 0x7FFFFFFF entries and holds one. Even that valid entry must not
        // arrive, since the count is checked first.
        EXPECT_FALSE(Read(xBoard, Record(7, 1, {{1, IntValue(1), "one"}}, 0, 0x7FFFFFFF).Get()));
        EXPECT_EQ(xBoard.GetNumEntries(), 0u);
    }
}

TEST_F(BlackboardSystemTest, ATemplateListRegistersTheFirstOfDuplicateHashes)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_TestBytes x;
    // A template list is a version word of 0, a count, then the records one after another. Both
    // records have hash 10 and differ only in their value, 1 or 2, which shows which of them was
    // registered.
    x.U32(0).S32(2).Bytes(Record(7, 10, {{1, IntValue(1), "one"}}).Get()).Bytes(Record(7, 10, {{1, IntValue(2), "one"}}).Get());
    // A duplicate is reported and dropped, but the import goes on and still succeeds.
    EXPECT_TRUE(Import(x.Get()));
    EXPECT_EQ(Kelto_Blackboard_System::GetNumBBTemplates(), 1u);
    EXPECT_TRUE(xAsserts.Has("discarding duplicate BB template with hash ID 10"));
    ASSERT_NE(Kelto_Blackboard_System::GetBBTemplate(10), nullptr);
    EXPECT_EQ(IntAt(*Kelto_Blackboard_System::GetBBTemplate(10), 1), 1);
}

TEST_F(BlackboardSystemTest, ImportsRefuseUnknownVersionsDamagedRecordsAndImpossibleCounts)
{
    Kelto_TestAssertCapture xAsserts;
    // The record behind the bad list version is itself valid, so an empty registry shows that
    // nothing after the version word was used.
    EXPECT_FALSE(Import(Kelto_TestBytes().U32(1).S32(1).Bytes(Record(7, 10, {}).Get()).Get()));
    EXPECT_TRUE(xAsserts.Has("Kelto_Blackboard_System::ImportFromChunkStream - unhandled chunk version (1)"));
    EXPECT_EQ(Kelto_Blackboard_System::GetNumBBTemplates(), 0u);

    // A count of zero is a valid list: it succeeds and registers nothing.
    EXPECT_TRUE(Import(Kelto_TestBytes().U32(0).S32(0).Get()));
    EXPECT_EQ(Kelto_Blackboard_System::GetNumBBTemplates(), 0u);

    // The second record's version is unknown: the third is never reached.
    Kelto_TestBytes x;
    x.U32(0).S32(3).Bytes(Record(7, 10, {}).Get()).Bytes(Record(9, 11, {}).Get()).Bytes(Record(7, 12, {}).Get());
    EXPECT_FALSE(Import(x.Get()));
    // A failed import is not rolled back: template 10 was complete before the bad record and stays
    // registered.
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(10), nullptr);
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(11), nullptr);
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(12), nullptr);

    // The count is held against the remaining bytes before any record is read, so the one valid
    // record, 13, is not registered either.
    EXPECT_FALSE(Import(Kelto_TestBytes().U32(0).S32(1000000).Bytes(Record(7, 13, {}).Get()).Get()));
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(13), nullptr);
}

TEST_F(BlackboardSystemTest, BlackboardsAreCopiesOfTheirTemplate)
{
    // Without a template of that hash there is nothing to copy, and the answer is null.
    EXPECT_EQ(Kelto_Blackboard_System::CreateBlackboard(10), nullptr);
    ASSERT_TRUE(Import(Kelto_TestBytes().U32(0).S32(1).Bytes(Record(7, 10, {{1, IntValue(1), "one"}, {2, FloatValue(2.0f), "two"}}).Get()).Get()));
    const Kelto_Blackboard* pxTemplate = Kelto_Blackboard_System::GetBBTemplate(10);
    Kelto_Blackboard* pxBoard = Kelto_Blackboard_System::CreateBlackboard(10);
    ASSERT_NE(pxBoard, nullptr);
    EXPECT_NE(pxBoard, pxTemplate);
    // Different pointers with equal written bytes mean a separate object with the same hash, names
    // and entries.
    EXPECT_EQ(Written(*pxBoard), Written(*pxTemplate));
    EXPECT_TRUE(pxBoard->SetValue(1, Kelto_Any_Type(100)));
    // The write of 100 went to the copy, so the template still holds 1 for the next board made
    // from it.
    EXPECT_EQ(IntAt(*pxTemplate, 1), 1);
    EXPECT_EQ(IntAt(*pxBoard, 1), 100);
    // The caller owns a created board; the registry keeps only the template.
    delete pxBoard;
}

TEST_F(BlackboardSystemTest, TemplatesMadeFromNamesAreRegisteredOnceAndRemovable)
{
    const u32 uHash = Kelto_Blackboard_System::AddBBTemplate("A", "B");
    // The hash is taken from prefix, dot and name joined together, here "A.B".
    EXPECT_EQ(uHash, Kelto_GetHashID("A.B"));
    // Zero is the answer when the hash is already registered; the existing template remains, as
    // the lookup below shows.
    EXPECT_EQ(Kelto_Blackboard_System::AddBBTemplate("A", "B"), 0u);
    ASSERT_NE(Kelto_Blackboard_System::GetBBTemplate(uHash), nullptr);
    EXPECT_STREQ(Kelto_Blackboard_System::GetBBTemplate(uHash)->GetName().GetString(), "B");
    EXPECT_TRUE(Kelto_Blackboard_System::RemoveBBTemplate(uHash));
    EXPECT_FALSE(Kelto_Blackboard_System::RemoveBBTemplate(uHash));
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(uHash), nullptr);
}

TEST_F(BlackboardSystemTest, AVariableReferencePrintsItsTemplateAndEntryNames)
{
    ASSERT_TRUE(Import(Kelto_TestBytes().U32(0).S32(1).Bytes(Record(7, 10, {{1, IntValue(1), "one"}}).Get()).Get()));
    struct Case
    {
        Kelto_Any_BlackboardVar xVar;
        const char* szText;
    };
    // "Board" is the name that Record gives its boards, and its prefix is not printed. A missing
    // entry (10, 2) and a missing template (11, 1) give the same text, with no partial name, while
    // a reference of zeros counts as unset.
    const Case axCases[] = {{{10, 1}, "Board.one"}, {{10, 2}, "NOT FOUND"}, {{11, 1}, "NOT FOUND"}, {{0, 0}, "*unset*"}};
    for (const Case& c : axCases)
    {
        Kelto_String xText;
        Kelto_Any_Type(c.xVar).AppendToString(xText);
        EXPECT_STREQ(xText.GetString(), c.szText);
    }
}

// A flow graph given a blackboard as if it had read one.
class BoardGraph : public Kelto_FlowGraph
{
public:
    // Sets the inherited pointer without releasing an earlier board, so call it once per graph.
    void Give(u32 uHash)
    {
        m_pxBlackboard = new Kelto_Blackboard;
        m_pxBlackboard->SetHashID(uHash);
    }
};

TEST_F(BlackboardSystemTest, FlowGraphFetchersWalkTheGraphChainAndHandlesCopyTheirFetcher)
{
    Kelto_Any_ExpressionServices::Install(&Kelto_Engine_ExpressionServices::Get());
    BoardGraph xParent, xChild, xBare;
    // The chain runs from xBare, which has no board, to xChild with board 20 and on to xParent
    // with board 10.
    xParent.Give(10);
    xChild.Give(20);
    xChild.SetParentFlowGraph(&xParent);
    xBare.SetParentFlowGraph(&xChild);

    // A handle without a fetcher answers null, and copying it gives another empty handle.
    Kelto_Blackboard_FetcherHandle xEmpty;
    EXPECT_EQ(xEmpty.Fetch(10), nullptr);
    Kelto_Blackboard_FetcherHandle xCopyOfEmpty(xEmpty);
    EXPECT_EQ(xCopyOfEmpty.GetFetcher(), nullptr);

    // Allocated on the heap so that it can be destroyed below while its copy is still in use.
    Kelto_Blackboard_FetcherHandle* pxHandle = new Kelto_Blackboard_FetcherHandle;
    Kelto_Blackboard_Fetcher_FlowGraph::Make(*pxHandle, &xBare);
    ASSERT_NE(pxHandle->GetFetcher(), nullptr);
    EXPECT_EQ(pxHandle->GetFetcher()->GetType(), 2u);
    // The search starts at xBare, passes xChild, whose board has hash 20, and ends at xParent.
    // Hash 30 is found nowhere on the chain, so that fetch gives null.
    EXPECT_EQ(pxHandle->Fetch(10), xParent.GetBlackboard());
    EXPECT_EQ(pxHandle->Fetch(20), xChild.GetBlackboard());
    EXPECT_EQ(pxHandle->Fetch(30), nullptr);
    Kelto_Blackboard_FetcherHandle xCopy(*pxHandle);
    // The copy must have a fetcher of its own; sharing the pointer would leave it dangling once
    // the original handle is deleted.
    EXPECT_NE(xCopy.GetFetcher(), pxHandle->GetFetcher());
    delete pxHandle;
    EXPECT_EQ(xCopy.Fetch(10), xParent.GetBlackboard());
    // Assigning a handle to itself must not destroy the fetcher before it has been copied.
    // Afterwards it still exists and still targets xBare.
    const auto& rxSame = xCopy;
    xCopy = rxSame;
    ASSERT_NE(xCopy.GetFetcher(), nullptr);
    EXPECT_EQ(static_cast<const Kelto_Blackboard_Fetcher_FlowGraph*>(xCopy.GetFetcher())->GetTarget(), &xBare);

    Kelto_Blackboard_FetcherHandle xOther;
    // This fetcher finds nothing, although the graph it is given has board 10 further up its
    // chain.
    Kelto_Blackboard_Fetcher_Empty::Make(xOther, &xBare);
    EXPECT_EQ(xOther.GetFetcher()->GetType(), 4u);
    EXPECT_EQ(xOther.Fetch(10), nullptr);
    // Assignment replaces a fetcher of one type with a copy of another: the type goes from 4 to 2,
    // and fetching works again.
    xOther = xCopy;
    EXPECT_EQ(xOther.GetFetcher()->GetType(), 2u);
    EXPECT_EQ(xOther.Fetch(20), xChild.GetBlackboard());
}

namespace
{
// The game AI's system object: it counts its initialisations and its own destruction.
struct GameBlackboardSystem : Kelto_Blackboard_System
{
    // The counters live outside the object, so the destruction count can still be read after
    // Shutdown has deleted it.
    static int& Initialised() { static int i = 0; return i; }
    static int& Destroyed() { static int i = 0; return i; }
    void InitialiseThis() override { ++Initialised(); }
    ~GameBlackboardSystem() override { ++Destroyed(); }
};
// Ownership passes to the system, which deletes the object in Shutdown.
Kelto_Blackboard_System* CreateGameSystem() { return KELTO_NEW GameBlackboardSystem(); }
Kelto_Blackboard_System* CreateNothing() { return nullptr; }
} // namespace

TEST(BlackboardSystemLifeTest, InitialiseMakesTheGamesObjectOrTheEnginesOwnAndShutdownDeletesItWithTheTemplates)
{
    struct Case
    {
        const char* szWhat;
        Kelto_Blackboard_System::CreateHook pfnCreate;
        bool bGameObject;
    } axCases[] = {
        {"no hook", nullptr, false},
        {"a hook that answers nothing", &CreateNothing, false},
        {"the game's hook", &CreateGameSystem, true},
    };
    for (const Case& x : axCases)
    {
        // The counters are static and would otherwise carry over from the previous case.
        GameBlackboardSystem::Initialised() = 0;
        GameBlackboardSystem::Destroyed() = 0;
        Kelto_Blackboard_System::SetProjectCreateHook(x.pfnCreate);
        Kelto_Blackboard_System::Initialise();
        // The hook matters only while Initialise runs. Clearing it here leaves the new instance
        // alone and keeps the hook from affecting later code.
        Kelto_Blackboard_System::SetProjectCreateHook(nullptr);
        Kelto_Blackboard_System* pxInstance = Kelto_Blackboard_System::GetInstance();
        ASSERT_NE(pxInstance, nullptr) << x.szWhat;
        // A null hook and a hook that answers null both have to end in the engine's own object, so
        // the cast fails in those two cases.
        EXPECT_EQ(dynamic_cast<GameBlackboardSystem*>(pxInstance) != nullptr, x.bGameObject) << x.szWhat;
        // InitialiseThis must have run once on the game's object. The engine's own object does not
        // touch this counter, so 0 is expected there.
        EXPECT_EQ(GameBlackboardSystem::Initialised(), x.bGameObject ? 1 : 0) << x.szWhat;

        // An import-form chunk reaches the instance.
        const std::vector<u8> auc = Kelto_TestBytes().U32(0).S32(1).Bytes(Record(7, 77, {}).Get()).Get();
        Kelto_Chunk_Memory_Stream xImport(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_TRUE(pxInstance->ImportFromChunkStream(xImport)) << x.szWhat;
        EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(77), nullptr) << x.szWhat;

        // One call has to clear the instance pointer, drop template 77 and destroy the object
        // through its virtual destructor, which the destruction count confirms for the game's
        // type.
        Kelto_Blackboard_System::Shutdown();
        EXPECT_EQ(Kelto_Blackboard_System::GetInstance(), nullptr) << x.szWhat;
        EXPECT_EQ(Kelto_Blackboard_System::GetNumBBTemplates(), 0u) << x.szWhat;
        EXPECT_EQ(GameBlackboardSystem::Destroyed(), x.bGameObject ? 1 : 0) << x.szWhat;
    }
}
