/*
 * Checks the bookkeeping and tree walks behind entity handling: result GUID lists, per-class
 * timing records, ray queries and visible-leaf visits on the bounding volume tree. Trees are built
 * from box renderables through a bounds callback, or adopted node by node when a particular shape
 * is needed. Test renderables log the order in which rays test them, and that shared log has to be
 * cleared before a query whose order matters. Random scenes compare the tree with a plain loop
 * over the boxes, while hand-made cases pin down walk order, frame-based skipping and what happens
 * when a walk runs out of stack.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kelto/independent/entity/kelto_entityhandlingstats.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"

using namespace kelto_network_test;
using namespace kelto_los_test;

namespace
{
// Callback handed to Build, which takes each object's box from here. The nodes keep boxes of their
// own, so moving an object afterwards calls for another Build.
void BoundsEntityhandlingstats(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox) { pxObject->GetLineOfSightAABB(rxBox); }

class HandlingTest : public LOSFixture
{
};

TEST(PhysicsResultGuids, SortingBlanksAllButTheLastOfEachRun)
{
    struct Case
    {
        std::vector<u32> auIn;
        std::vector<u32> auOut;
    };
    // In the first row the sorted list is 3, 3, 5, 5, 999. Each earlier member of a run is
    // overwritten with 999, giving 999, 3, 999, 5, 999. The entries are blanked in place, so the
    // count stays at 5 and a reader has to skip the 999s.
    const Case axCases[] = {
        {{5, 3, 5, 999, 3}, {999, 3, 999, 5, 999}},
        {{7, 7, 7}, {999, 999, 7}},
        {{}, {}},
        {{42}, {42}},
    };
    for (const Case& x : axCases)
    {
        Kelto_PhysicsResultGuids xResults;
        // The slots are filled directly because Add would drop the 999 and neighbouring repeats,
        // and the sort would never see them.
        for (u32 u = 0; u < x.auIn.size(); ++u)
            xResults.m_axResults[u].m_uGuid = x.auIn[u];
        xResults.m_uNumResults = static_cast<u32>(x.auIn.size());
        xResults.SortAndRemoveDuplicates();
        EXPECT_EQ(xResults.m_uNumResults, x.auIn.size());
        for (u32 u = 0; u < x.auOut.size(); ++u)
            EXPECT_EQ(xResults.m_axResults[u].m_uGuid, x.auOut[u]) << u;
    }
    // Adding skips 999 and a repeat of the last GUID, and stops at 128.
    Kelto_PhysicsResultGuids xAdded;
    xAdded.Add(999);
    xAdded.Add(4);
    xAdded.Add(4);
    xAdded.Add(5);
    EXPECT_EQ(xAdded.m_uNumResults, 2u);
    Kelto_TestAssertCapture xAsserts;
    // Two entries are already held, so 126 of these 200 fit, 1000 to 1125, and the remaining 74
    // are turned away with a report.
    for (u32 u = 0; u < 200; ++u)
        xAdded.Add(1000 + u);
    EXPECT_EQ(xAdded.m_uNumResults, Kelto_PhysicsResultGuids::uMAX_NUM_PHYSICS_RESULTS);
    EXPECT_TRUE(xAsserts.Has("Too many physics results returned by query. Ignoring the rest."));
}

// Never hands out memory: a timings list that cannot grow.
class RefusingAllocator : public Kelto_CollectionAllocator
{
public:
    // Both allocation calls return null, so the deallocation calls have nothing to give back.
    void* Allocate(u32) override { return nullptr; }
    void Deallocate(void*) override {}
    void* AllocateArray(u32, u32) override { return nullptr; }
    void DeallocateArray(void*) override {}
};

TEST_F(HandlingTest, TimedHandlingCountsWhatTheFunctorTakesAndTimesEveryEntity)
{
    enum State
    {
        PLAIN,
        MARKED,
        INACTIVE_OR_HIDDEN,
    };
    u32 uGuid = 21000;
    // Each state runs once with a list that can grow and once with one that cannot. Being refused
    // by the functor and failing to store a timing are independent: the first decides the handled
    // count, the second the list size.
    for (State eState : {PLAIN, MARKED, INACTIVE_OR_HIDDEN})
    {
        for (bool bCanGrow : {true, false})
        {
            SCOPED_TRACE(std::to_string(eState) + (bCanGrow ? " growing" : " full"));
            // Declared ahead of the record that points to it, so it is destroyed after the record.
            RefusingAllocator xRefusing;
            Kelto_EntityClassificationStats xRecord(KeltoEntityClass_TimeTrigger, bCanGrow ? nullptr : &xRefusing);
            TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_TimeTrigger, ++uGuid);
            pxServer->PostLoadInitialise();
            TestClientEntity* pxClient = new TestClientEntity(KeltoEntityClass_TimeTrigger, ++uGuid);
            BoxRenderable* pxRenderable = new BoxRenderable(++uGuid, BoxAround(0, 0, 0));
            if (eState == MARKED)
            {
                pxServer->MarkForDestruction();
                pxClient->MarkForDestruction();
                pxRenderable->MarkForDestruction();
            }
            else if (eState == INACTIVE_OR_HIDDEN)
            {
                pxServer->SetActive(false);
                pxClient->SetActive(false);
                pxRenderable->SetHidden(true);
            }
            // The server entity's count is compared as a difference, so updates made before this
            // point, if there were any, do not matter.
            const u32 uUpdates = pxServer->m_uUpdates;
            const bool bTaken = eState == PLAIN;
            EXPECT_EQ(xRecord.HandleEntity(pxServer, Kelto_ServerEntityUpdater()), bTaken);
            EXPECT_EQ(xRecord.HandleEntity(pxClient, Kelto_ClientEntityUpdater()), bTaken);
            EXPECT_EQ(xRecord.HandleEntity(pxRenderable, Kelto_RenderableRenderer()), bTaken);
            EXPECT_EQ(pxServer->m_uUpdates - uUpdates, bTaken ? 1u : 0u);
            EXPECT_EQ(pxRenderable->m_uRenders, bTaken ? 1u : 0u);
            // Handling must still work and be counted when no timing can be stored: a plain entity
            // with the refusing allocator gives 3 handled and 0 timings.
            EXPECT_EQ(xRecord.m_uNumHandled, bTaken ? 3u : 0u);
            // The size is 3 even when the functor turned all three entities away, because a timing
            // is recorded for a refused entity as well.
            ASSERT_EQ(xRecord.m_xTimings.GetSize(), bCanGrow ? 3u : 0u);
            if (bCanGrow)
            {
                // The server entity was handled first, so its timing is at the front of the list.
                EXPECT_EQ(xRecord.m_xTimings.GetFront()->m_uGuid, pxServer->GetGuid());
            }
        }
    }
    // The statistics visitor refuses a hidden renderable before it times it.
    Kelto_EntityHandlingStats xStats("Test");
    BoxRenderable* pxHidden = new BoxRenderable(++uGuid, BoxAround(0, 0, 0));
    pxHidden->SetHidden(true);
    // The record must exist before the visit, because the check below reads the list size through
    // Find's result.
    xStats.FindOrCreate(pxHidden->GetClassification());
    const Kelto_RenderableRenderer xRenderer;
    Kelto_EntityStatsVisitor xVisitor(&xStats, &xRenderer);
    EXPECT_FALSE(xVisitor.Visit(pxHidden));
    EXPECT_EQ(xStats.Find(pxHidden->GetClassification())->m_xTimings.GetSize(), 0u);
    EXPECT_STREQ(xStats.GetVarName(2), "Entity.Test_TimeTaken");
}

// ---------------------------------------------------------------------------
// Ray walk

TEST_F(HandlingTest, TheRayWalkVisitsTheNearerChildFirstAndIgnoresBeforeTesting)
{
    // Built as two leaves: the second child holds B (above the centre), the first A.
    BoxRenderable xA(21001, BoxAround(0, 0, 5));
    BoxRenderable xB(21002, BoxAround(0, 0, 9));
    Kelto_DynamicBVH xBVH;
    Kelto_Entity_Renderable* apx[] = {&xA, &xB};
    xBVH.Build(apx, 2, &BoundsEntityhandlingstats);
    // Node 0 is the root, and nodes 1 and 2 are its children. The expected orders rest on this
    // layout, so it is confirmed first.
    ASSERT_EQ(xBVH.GetNodes()[1].m_pxObject, &xA);
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        u32 uIgnore;
        std::vector<u32> auOrder;
        u32 uHit;
    };
    // The boxes reach 0.5 from their centres. From the origin along +z, A is entered at 4.5 and B
    // at 8.5; from z = 20 downwards, B is entered at 10.5 and A at 14.5. The ray starting at x = 3
    // passes outside both, so not even the root is entered.
    const Case axCases[] = {
        // Both siblings were pushed before the nearer one hit, so the farther one is still walked.
        {"towards +z: A is nearer and tested first", {0, 0, 0}, {0, 0, 1}, 0, {21001, 21002}, 21001},
        {"towards -z: B first", {0, 0, 20}, {0, 0, -1}, 0, {21002, 21001}, 21002},
        {"ignored leaf is never tested", {0, 0, 0}, {0, 0, 1}, 21001, {21002}, 21002},
        {"a 5e-7 component counts as 0", {0, 0, 0}, {5e-7f, 0, 1}, 0, {21001, 21002}, 21001},
        {"the root is missed", {3, 0, 0}, {0, 0, 1}, 0, {}, 0},
        {"a box off the ray is not tested", {0, -5, 5}, {0, 1, 0}, 0, {21001}, 21001},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The order log is shared by all box renderables and would otherwise still hold the
        // previous row's entries.
        BoxRenderable::Order().clear();
        Kelto_LOS_InputData xInput(x.xStart, x.xDirection, x.uIgnore);
        Kelto_LOS_Result xResult;
        xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
        xBVH.QueryLOS(xInput, xResult);
        EXPECT_EQ(BoxRenderable::Order(), x.auOrder);
        EXPECT_EQ(xResult.m_uEntityHit, x.uHit);
    }
    // Equal entry distances: the second child (A) is walked first.
    xA.m_xBox = Kelto_Bounding_Box(-0.5f, 0.5f, -1.0f, 1.0f, 4.5f, 5.5f);
    xB.m_xBox = Kelto_Bounding_Box(-0.5f, 0.5f, 2.0f, 3.0f, 4.5f, 5.5f);
    xBVH.Build(apx, 2, &BoundsEntityhandlingstats);
    BoxRenderable::Order().clear();
    Kelto_LOS_InputData xAcross(Kelto_Vector_3(-5, 0, 5), Kelto_Vector_3(1, 0, 0), 0);
    // With the same box on both objects the ray along +x enters each at 4.5, so only the tie rule
    // decides the order. Either object might end up in node 2 after the rebuild, which is why the
    // check reads the GUID from the node.
    Kelto_Bounding_Box xWide(-0.5f, 0.5f, -1.0f, 3.0f, 4.5f, 5.5f);
    xB.m_xBox = xWide;
    xA.m_xBox = xWide;
    xBVH.Build(apx, 2, &BoundsEntityhandlingstats);
    Kelto_LOS_Result xResult;
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    xBVH.QueryLOS(xAcross, xResult);
    ASSERT_FALSE(BoxRenderable::Order().empty());
    EXPECT_EQ(BoxRenderable::Order().front(), xBVH.GetNodes()[2].m_pxObject->GetGuid());

    // An empty tree answers nothing.
    Kelto_DynamicBVH xEmpty;
    // Initialise clears the earlier hit, so the 0 below shows that the empty tree wrote nothing.
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    xEmpty.QueryLOS(xAcross, xResult);
    EXPECT_EQ(xResult.m_uEntityHit, 0u);
}

TEST_F(HandlingTest, RandomScenesAgreeWithTestingEveryBox)
{
    // A fixed seed lets the same build repeat a failing scene and ray, whose numbers are printed
    // with the failure.
    std::mt19937 xRandom(12345);
    std::uniform_real_distribution<float> xCoordinate(-50.0f, 50.0f);
    std::uniform_real_distribution<float> xSize(0.2f, 3.0f);
    for (u32 uScene = 0; uScene < 20; ++uScene)
    {
        std::vector<BoxRenderable*> apxBoxes;
        std::vector<Kelto_Entity_Renderable*> apxObjects;
        for (u32 u = 0; u < 200; ++u)
        {
            const float h = xSize(xRandom);
            apxBoxes.push_back(new BoxRenderable(30000 + uScene * 1000 + u,
                                                 BoxAround(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom), h)));
            apxObjects.push_back(apxBoxes.back());
        }
        Kelto_DynamicBVH xBVH;
        xBVH.Build(apxObjects.data(), static_cast<u32>(apxObjects.size()), &BoundsEntityhandlingstats);
        for (u32 uRay = 0; uRay < 50; ++uRay)
        {
            Kelto_Vector_3 xDirection(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom));
            xDirection = xDirection * (1.0f / xDirection.Magnitude());
            const Kelto_LOS_InputData xInput(Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom)),
                                             xDirection, 0, 120.0f);
            Kelto_LOS_Result xResult;
            xResult.Initialise(120.0f);
            xBVH.QueryLOS(xInput, xResult);
            u32 uBest = 0;
            // The loop starts at the ray's range and accepts only strictly smaller distances.
            // Without a hit it keeps GUID 0 and 120, the same values an untouched result holds.
            float fBest = 120.0f;
            for (BoxRenderable* px : apxBoxes)
            {
                const float f = BoxRenderable::HitDistance(px->m_xBox, xInput);
                if (f < fBest)
                {
                    fBest = f;
                    uBest = px->GetGuid();
                }
            }
            EXPECT_EQ(xResult.m_uEntityHit, uBest) << "scene " << uScene << " ray " << uRay;
            // Compared without a tolerance: the tree may skip boxes but has to arrive at exactly
            // the distance HitDistance gives for the winner.
            EXPECT_EQ(xResult.m_fDistanceToIntersection, fBest);
        }
        // Each box is shut down before it is deleted, and all are gone before the next scene is
        // built.
        for (BoxRenderable* px : apxBoxes)
        {
            px->PreDestructionShutdown();
            delete px;
        }
    }
}

// ---------------------------------------------------------------------------
// Visible-leaf walk

struct CountingVisitor
{
    bool Visit(Kelto_Entity_Renderable* px)
    {
        apxVisited.push_back(px);
        return true;
    }
    std::vector<Kelto_Entity_Renderable*> apxVisited;
};

std::vector<u32>& AskedFrames()
{
    static std::vector<u32> s_au;
    return s_au;
}

// Logs the frame number for leaves only, so tests of inner nodes do not show up in the list the
// test compares.
bool AlwaysVisible(const Kelto_Bounding_Box&, bool, bool bLeaf)
{
    if (bLeaf)
        AskedFrames().push_back(Kelto_Timers::GetFrameNumber());
    return true;
}

TEST_F(HandlingTest, AVisibleLeafIsNotAskedAgainForTenToTwentyFrames)
{
    BoxRenderable xA(21001, BoxAround(0, 0, 0));
    // With a single object the root is itself the leaf, so its next test frame can be read from
    // node 0.
    Kelto_Entity_Renderable* apx[] = {&xA};
    Kelto_DynamicBVH xBVH;
    xBVH.Build(apx, 1, &BoundsEntityhandlingstats);
    AskedFrames().clear();
    while (Kelto_Timers::GetFrameNumber() < 100)
        Frame(0.02);
    CountingVisitor xVisitor;
    xBVH.VisitVisibleLeaves(xVisitor, nullptr, &AlwaysVisible);
    ASSERT_EQ(AskedFrames(), std::vector<u32>{100});
    const u32 uNext = xBVH.GetNodes()[0].m_uNextVisibilityTest;
    EXPECT_GE(uNext, 110u);
    EXPECT_LE(uNext, 120u);
    // The leaf is visited on every frame but asked about only on the first and last. If uNext is
    // 115, the visits cover frames 100 to 116, which makes 17 or uNext + 2 - 100, and the
    // questions fall on 100 and 116. Frame 115 itself still relies on the old answer.
    while (Kelto_Timers::GetFrameNumber() <= uNext)
    {
        Frame(0.02);
        xBVH.VisitVisibleLeaves(xVisitor, nullptr, &AlwaysVisible);
    }
    EXPECT_EQ(AskedFrames(), (std::vector<u32>{100, uNext + 1}));
    EXPECT_EQ(xVisitor.apxVisited.size(), uNext + 2 - 100);
}
} // namespace

namespace
{
struct FirstVisitor
{
    bool Visit(Kelto_Entity_Renderable*)
    {
        ++uVisits;
        return true;
    }
    u32 uVisits = 0;
};

// A chain 40 levels deep whose continuation is always walked first, so every
// level leaves its sibling leaf pending: more than the walks' 32 entries.
TEST_F(HandlingTest, WalksOfATreeDeeperThanTheirStacksSkipWhatDoesNotFit)
{
    const u32 uDepth = 40;
    BoxRenderable xLeaf(21001, BoxAround(0, 0, 5));
    // Forty inner nodes and 41 leaves make 81 nodes. All start out as leaves, marked by a non-null
    // object, and the even ones below 80 are then turned into inner nodes.
    Kelto_DynamicBVH_Node* pxNodes = KELTO_NEW Kelto_DynamicBVH_Node[2 * uDepth + 1];
    for (u32 u = 0; u < 2 * uDepth + 1; ++u)
        pxNodes[u] = Kelto_DynamicBVH_Node{xLeaf.m_xBox, 0, &xLeaf, 0};
    // Node 2k is inner with children 2k + 1 (a leaf) and 2k + 2 (the chain).
    for (u32 k = 0; k < uDepth; ++k)
    {
        pxNodes[2 * k].m_uFirstChild = 2 * k + 1;
        pxNodes[2 * k].m_pxObject = nullptr;
    }
    // The leaves share one box, so a ray enters both children of a node at the same distance and
    // takes the second, the chain, first. One leaf is left waiting per level, and 40 of them
    // exceed the 32 entries.
    Kelto_DynamicBVH xBVH;
    xBVH.AdoptNodes(pxNodes, 2 * uDepth + 1, uDepth + 1);
    Kelto_TestAssertCapture xAsserts;
    FirstVisitor xVisitor;
    xBVH.VisitVisibleLeaves(xVisitor, nullptr, nullptr);
    EXPECT_LT(xVisitor.uVisits, uDepth + 1);
    EXPECT_GT(xVisitor.uVisits, 0u);
    Kelto_LOS_Result xResult;
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    BoxRenderable::Order().clear();
    xBVH.QueryLOS(Kelto_LOS_InputData(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 0), xResult);
    // Every leaf refers to the same object, so the hit is right whichever leaves were skipped.
    EXPECT_EQ(xResult.m_uEntityHit, 21001u);
    EXPECT_LT(BoxRenderable::Order().size(), uDepth + 1);
    // The capture spans both the visibility walk and the ray walk, so the single report covers the
    // two together.
    EXPECT_EQ(xAsserts.Count("BVH walk needs more than 32 pending nodes"), 1u) << "reported once";
}
} // namespace
