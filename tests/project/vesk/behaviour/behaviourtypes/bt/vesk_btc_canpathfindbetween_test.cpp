/*
 * Runs the path-find condition against a live navigation system that holds a graph of four
 * waypoints, and checks its answers, its bookkeeping and its saved forms. The base fixture
 * installs the graph before each test and shuts the system down after it, while a helper builds
 * conditions from params with constant positions. A derived fixture sets a create hook before the
 * base set-up, so that the system comes up as a subclass whose path searches count their starts
 * and can empty the path they found. Test and searches share one global script for this, which is
 * set before a condition is tested and read while it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canpathfindbetween.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canpathfindbetween.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
const Kelto_Any_BlackboardVar xPATH_START(0x8888, 0x1);

class CanPathfindBetweenTest : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        Kelto_AI_Navigation_System::Initialise();
        // A line of three waypoints 0-1-2 both ways, and waypoint 3 apart on a group of its own.
        std::vector<kelto_ai_test::WaypointDesc> ax(4);
        for (u16 u = 0; u < 3; ++u)
            ax[u].xPosition = Kelto_Vector_3(4.0f * u, 0.0f, 0.0f);
        // A link is listed at the waypoint it leaves, so 0-1 needs an entry at both ends. Waypoint
        // 3 gets no links at all, so no chain from the line leads to it.
        ax[0].ausTargets = {1};
        ax[1].ausTargets = {0, 2};
        ax[2].ausTargets = {1};
        ax[3].xPosition = Kelto_Vector_3(40.0f, 0.0f, 0.0f);
        ax[3].usGroup = 1;
        Kelto_AI_Navigation_System::Clear();
        // A failed install ends the set-up here; gtest then skips the test body but still runs
        // TearDown. The waypoint tree has to wait for the install, since it is built from the
        // installed waypoints.
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(ax)));
        Kelto_AI_Navigation_System::GetInstance()->BuildWaypointTree();
    }
    void TearDown() override
    {
        BTFixture::TearDown();
        Kelto_AI_Navigation_System::Shutdown();
    }
    Vesk_Behaviour_BTC_CanPathfindBetween* Condition(const Vesk_MetaValue& xStart, const Kelto_Vector_3& xEnd)
    {
        Vesk_BehaviourParams_BTC_CanPathfindBetween* pxParams =
            static_cast<Vesk_BehaviourParams_BTC_CanPathfindBetween*>(Node(906));
        pxParams->m_xStartPosition = xStart;
        pxParams->m_xEndPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xEnd));
        // An interval of -1 asks for a new test on every call instead of a cached answer. It also
        // fixes the range of the delay drawn later, because max(1, -1) is 1.
        pxParams->SetTestInterval(Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(-1.0f)));
        return static_cast<Vesk_Behaviour_BTC_CanPathfindBetween*>(Build(pxParams));
    }
    static Vesk_MetaValue At(const Kelto_Vector_3& x) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(x)); }
};

TEST_F(CanPathfindBetweenTest, ARealTestRunsOneWholeSearch)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xStart, xEnd;
        bool bFound;
    } axCases[] = {
        {"along the line", Kelto_Vector_3(0.2f, 0.0f, 0.0f), Kelto_Vector_3(8.1f, 0.0f, 0.0f), true},
        {"to a waypoint of another group", Kelto_Vector_3(0.2f, 0.0f, 0.0f), Kelto_Vector_3(40.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : axCases)
    {
        Vesk_Behaviour_BTC_CanPathfindBetween* pxCondition = Condition(At(c.xStart), c.xEnd);
        EXPECT_FALSE(pxCondition->HasResult()) << c.szName;
        EXPECT_TRUE(pxCondition->Activate()) << c.szName;
        EXPECT_EQ(pxCondition->HasFailed(), !c.bFound) << c.szName;
        EXPECT_TRUE(pxCondition->HasResult()) << c.szName;
        EXPECT_EQ(pxCondition->IsPathFound(), c.bFound) << c.szName;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumRegisteredSearches(), 0u) << "nothing left running";
    }
}

TEST_F(CanPathfindBetweenTest, AnUnresolvedPositionAnswersFalseAndRedrawsTheDelay)
{
    Vesk_Behaviour_BTC_CanPathfindBetween* pxCondition = Condition(At(Kelto_Vector_3(0.2f, 0.0f, 0.0f)), Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxCondition->DoTest(VESK_TEST_REASON_START));
    EXPECT_TRUE(pxCondition->HasResult());
    Vesk_BehaviourParams_BTC_CanPathfindBetween* pxParams = const_cast<Vesk_BehaviourParams_BTC_CanPathfindBetween*>(
        static_cast<const Vesk_BehaviourParams_BTC_CanPathfindBetween*>(pxCondition->GetParams()));
    // A default meta value refers to the blackboard, so this drops the constant source and the
    // variable set next is taken as a reference. Nothing in the test gives that variable a value.
    pxParams->m_xStartPosition = Vesk_MetaValue();
    pxParams->m_xStartPosition.SetValueAny(Kelto_Any_Type(xPATH_START));
    // The delay: first the jitter within a tenth of max(1, interval), then the draw up to both.
    Kelto_Random::SetSeed(33);
    // Replays with the same seed the draws that the condition takes from the global generator.
    // Order and ranges must match, and nothing else may draw between SetSeed and DoTest. With an
    // interval of -1 the jitter lies within 0.1 of zero, so the delay's upper end falls between
    // 0.9 and 1.1.
    Kelto_RandomGenerator xCopy(33);
    const f32 fJitter = xCopy.GetFloat(-0.1f, 0.1f);
    const f32 fDelay = xCopy.GetFloat(0.0f, 1.0f + fJitter);
    EXPECT_FALSE(pxCondition->DoTest(VESK_TEST_REASON_START));
    EXPECT_FALSE(pxCondition->IsPathFound());
    EXPECT_TRUE(pxCondition->HasResult()) << "the earlier search's mark stays";
    EXPECT_EQ(pxCondition->GetSearchDelay(), fDelay);
}

TEST_F(CanPathfindBetweenTest, SavedAndParamsBlocksOfEveryVersion)
{
    Vesk_Behaviour_BTC_CanPathfindBetween* pxCondition = Condition(At(Kelto_Vector_3(0.2f, 0.0f, 0.0f)), Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxCondition->WriteToChunkStream(xOut);
    const std::vector<u8> aucBlock(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    EXPECT_EQ(aucBlock[0], 2u);
    // The condition base block lies between the version and the four fields (4 + 4 + 1 + 1 bytes).
    const std::vector<u8> aucBase(aucBlock.begin() + 4, aucBlock.end() - 10);
    Kelto_Chunk_Memory_Stream xMetaOut(64, true);
    At(Kelto_Vector_3(1.0f, 2.0f, 3.0f)).WriteToChunkStream(xMetaOut);
    const std::vector<u8> aucMeta(xMetaOut.GetBuffer(), xMetaOut.GetBuffer() + xMetaOut.GetPosition());
    // What a version carries around the delay: 0 has both positions and no stamp, 1 adds the
    // stamp, 2 drops the positions. The base block before and the two flags behind are common to
    // all three.
    struct Case
    {
        u32 uVersion;
        bool bMetas;
        bool bStamp;
    } axCases[] = {{0, true, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : axCases)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(c.uVersion).Bytes(aucBase);
        if (c.bMetas)
            xBlock.Bytes(aucMeta).Bytes(aucMeta);
        xBlock.F32(0.75f);
        if (c.bStamp)
            xBlock.U32(77);
        xBlock.U8(1).U8(1);
        // Each version is read into a condition of its own, so a delay or stamp left by the case
        // before cannot make the next one pass.
        Vesk_Behaviour_BTC_CanPathfindBetween* pxRead = Condition(At(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), Kelto_Vector_3(8.0f, 0.0f, 0.0f));
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        ASSERT_TRUE(pxRead->ReadFromChunkStream(xIn)) << c.uVersion;
        EXPECT_EQ(xIn.GetPosition(), xBlock.Size()) << c.uVersion;
        EXPECT_EQ(pxRead->GetSearchDelay(), 0.75f);
        EXPECT_EQ(pxRead->GetSearchStamp(), c.bStamp ? 77u : 0u) << c.uVersion;
        EXPECT_TRUE(pxRead->HasResult());
        EXPECT_TRUE(pxRead->IsPathFound());
    }
    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xNewer;
    // Version 3 is one past the newest. Only the version word is consumed before the refusal,
    // hence position 4.
    xNewer.U32(3).Bytes(aucBase);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xNewer.Size()), static_cast<const void*>(xNewer.Get().data()));
    EXPECT_FALSE(pxCondition->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTC_CanPathfindBetween::ReadFromChunkStream - unhandled chunk version (3)"));
    EXPECT_EQ(xIn.GetPosition(), 4u);

    // Params: version 0 only, the two positions after the condition base.
    Vesk_BehaviourParams_BTC_CanPathfindBetween xParams(906, 906);
    EXPECT_STREQ(xParams.GetName(), "Can Pathfind Between");
    f32 fInterval = -5.0f;
    EXPECT_TRUE(xParams.GetTestInterval().GetValueAny().GetValue(fInterval));
    EXPECT_EQ(fInterval, 0.0f);
    xParams.m_xStartPosition = At(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    Kelto_Chunk_Memory_Stream xParamsOut(256, true);
    xParams.WriteToChunkStream(xParamsOut);
    std::vector<u8> aucParams(xParamsOut.GetBuffer(), xParamsOut.GetBuffer() + xParamsOut.GetPosition());
    Vesk_BehaviourParams_BTC_CanPathfindBetween xRead(906, 906);
    Kelto_Chunk_Memory_Stream xParamsIn(static_cast<u32>(aucParams.size()), static_cast<const void*>(aucParams.data()));
    ASSERT_TRUE(xRead.ReadFromChunkStream(xParamsIn));
    EXPECT_EQ(xParamsIn.GetPosition(), aucParams.size());
    Kelto_Vector_3 xStart(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(xRead.m_xStartPosition.GetValueAny().GetValue(xStart));
    EXPECT_TRUE(xStart == Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // Changes the low byte of the version word, so version 0 becomes 1 while the rest stays as
    // written; the version alone causes the refusal.
    aucParams[0] = 1;
    Vesk_BehaviourParams_BTC_CanPathfindBetween xRefused(906, 906);
    Kelto_Chunk_Memory_Stream xRefusedIn(static_cast<u32>(aucParams.size()), static_cast<const void*>(aucParams.data()));
    EXPECT_FALSE(xRefused.ReadFromChunkStream(xRefusedIn));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTC_CanPathfindBetween::ReadFromChunkStream - unhandled chunk version (1)"));
}
// A search of kind 10 that counts its starts and, when told, ends found with its path emptied,
// as a kind of the game's that finishes early may; the navigation system that builds it for
// kind 10.
struct CountedSearchScript
{
    u32 uStarts = 0;
    bool bEmptyThePath = false;
};
// Global because the functor is constructed without arguments and has no other way to reach the
// test. SetUp resets it, so no count or flag carries over.
CountedSearchScript g_xCountedSearchScript;

class CountedPathFind : public Kelto_Navigation::PathFindFunctor
{
public:
    u32 Start() override
    {
        ++g_xCountedSearchScript.uStarts;
        return PathFindFunctor::Start();
    }
    bool Finish() override
    {
        // The base has to finish first, since it leaves the path behind. Emptying it afterwards
        // keeps the returned outcome as it was: finished, but without points.
        const bool bFinished = PathFindFunctor::Finish();
        if (g_xCountedSearchScript.bEmptyThePath && GetPath())
            GetPath()->RemoveAll();
        return bFinished;
    }
};

class CountedSearchNavigation : public Kelto_AI_Navigation_System
{
public:
    static Kelto_AI_Navigation_System* Create() { return new CountedSearchNavigation; }
    // Belongs with CreateSearchFunctor, which constructs in memory handed in by its caller: the
    // size reported must fit the largest functor placed there, or the constructor would write past
    // the end.
    u32 GetSearchFunctorSize() const override
    {
        return std::max<u32>(Kelto_AI_Navigation_System::GetSearchFunctorSize(), sizeof(CountedPathFind));
    }
    Kelto_Navigation::NavigationFunctor* CreateSearchFunctor(u32 uTypeID, void* pMemory) override
    {
        if (uTypeID == Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND)
            return new (pMemory) CountedPathFind();
        return Kelto_AI_Navigation_System::CreateSearchFunctor(uTypeID, pMemory);
    }
    using Kelto_AI_Navigation_System::CreateSearchFunctor;
};

class CountedSearchTest : public CanPathfindBetweenTest
{
protected:
    void SetUp() override
    {
        m_pfnGameNavigation = Kelto_AI_Navigation_System::GetProjectCreateHook();
        // Set before the base set-up, because the system is created in there. The other way round
        // an ordinary system would come up and no start would be counted.
        Kelto_AI_Navigation_System::SetProjectCreateHook(&CountedSearchNavigation::Create);
        g_xCountedSearchScript = CountedSearchScript();
        CanPathfindBetweenTest::SetUp();
    }
    void TearDown() override
    {
        CanPathfindBetweenTest::TearDown();
        Kelto_AI_Navigation_System::SetProjectCreateHook(m_pfnGameNavigation);
    }
    Kelto_AI_Navigation_System::CreateHook m_pfnGameNavigation = nullptr;
};

TEST_F(CountedSearchTest, EachRealTestRunsOneSearchAndAFoundEmptyPathIsNoPath)
{
    struct Case
    {
        const char* szName;
        bool bEmptyThePath;
        bool bFound;
    } axCases[] = {{"a found path with its points", false, true}, {"found, but not a single point", true, false}};
    for (const Case& c : axCases)
    {
        g_xCountedSearchScript.bEmptyThePath = c.bEmptyThePath;
        Vesk_Behaviour_BTC_CanPathfindBetween* pxCondition =
            Condition(At(Kelto_Vector_3(0.2f, 0.0f, 0.0f)), Kelto_Vector_3(8.1f, 0.0f, 0.0f));
        Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
        const u32 uFunctorsHeld = pxSystem->GetNumSearchFunctors();
        for (u32 uTest = 1; uTest <= 3; ++uTest)
        {
            const u32 uStartsBefore = g_xCountedSearchScript.uStarts;
            // DoTest is called directly, so no cached answer can take the place of a search. In
            // the second case the search succeeds, but a path without points counts as no path.
            EXPECT_EQ(pxCondition->DoTest(VESK_TEST_REASON_START), c.bFound) << c.szName;
            EXPECT_EQ(g_xCountedSearchScript.uStarts, uStartsBefore + 1) << c.szName << ", test " << uTest;
            EXPECT_TRUE(pxCondition->HasResult()) << c.szName;
            EXPECT_EQ(pxCondition->IsPathFound(), c.bFound) << c.szName;
            EXPECT_EQ(pxSystem->GetNumSearchFunctors(), uFunctorsHeld) << "the search of a test is given back";
            EXPECT_EQ(pxSystem->GetNumRegisteredSearches(), 0u) << "nothing left running";
        }
    }
}

// The line-of-fire score item over the same graph: without line-of-fire data every line counts
// as clear, so the default (wanting a blocked line) passes none.
TEST_F(CanPathfindBetweenTest, LineOfFireItemWithoutDataTakesEveryLineAsClear)
{
    Vesk_ChooseNode_ScoreItem_LOF xLOF;
    xLOF.m_xTargetPosition = At(Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(xLOF.PrepareForScoring(nullptr));
    // The target at x = 8 is waypoint 2, at 4 * 2. PrepareForScoring looks it up once, so it has
    // to run before ScoreNode.
    EXPECT_EQ(xLOF.m_uCachedTargetWaypoint, 2u);
    Vesk_ChooseNode_ObjectData xCandidate;
    xCandidate.m_pxObject = nullptr;
    xCandidate.m_xPosition = Kelto_Vector_3(0.2f, 0.0f, 0.0f);
    xCandidate.m_fScore = 0.0f;
    // The flag still has its default here, so a clear line is the opposite of what is wanted and
    // scores -1. Setting it turns the same candidate into 1.
    EXPECT_EQ(xLOF.ScoreNode(nullptr, xCandidate), -1.0f);
    xLOF.m_bHasLineOfFire = true;
    EXPECT_EQ(xLOF.ScoreNode(nullptr, xCandidate), 1.0f);
}
} // namespace
