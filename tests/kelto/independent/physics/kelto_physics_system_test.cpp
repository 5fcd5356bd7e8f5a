#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_collisionmesh.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// Shared islands are solved on the task workers, so the count is atomic.
std::atomic<u32> g_uSolvedIslands = 0;

void CountIsland(Kelto_Physics_Island*)
{
    ++g_uSolvedIslands;
}

class KeltoPhysicsSystem : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
        g_uSolvedIslands = 0;
        Kelto_Physics_System::SetIslandSolver(&CountIsland);
    }
    void TearDown() override
    {
        Kelto_Physics_System::SetIslandSolver(nullptr);
        Kelto_Physics_SpatialHash::SetPairReportFunction(nullptr);
        Kelto_Timers::SetGameTimeScale(1.0f);
        KeltoPhysicsTest::TearDown();
    }
    // One frame of the given real length at the given game time scale.
    void Frame(float fSeconds, float fScale)
    {
        Kelto_Timers::SetGameTimeScale(fScale);
        m_xClock.StepFrames(1, fSeconds);
        Kelto_Physics_System::Update();
    }
    Kelto_Physics_RigidBodyInstance* Body(const Kelto_AVector3& xPosition, int (*pfnCreate)() =
                                                                                &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xPosition);
        return pxBody;
    }
    Kelto_TestClock m_xClock;
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};
} // namespace

TEST_F(KeltoPhysicsSystem, AccumulatorTurnsFrameTimeIntoWholeStepsOfANinetieth)
{
    const float dt = 1.0f / 90.0f;
    struct Case
    {
        const char* szName;
        float fSeconds;
        float fScale;
        u32 uSubSteps;
        float fLeft;
    };
    const Case axCases[] = {
        {"a tenth of a second runs seven and drops the rest", 0.1f, 1.0f, 7, 0.0f},
        {"half speed adds the real seconds", 1.0f / 45.0f, 0.5f, 2, 0.0f},
        {"double speed adds the scaled seconds", 1.0f / 90.0f, 2.0f, 2, 0.0f},
        {"less than a step runs nothing", 0.5f / 90.0f, 1.0f, 0, 0.5f / 90.0f},
        {"a paused game runs nothing", 0.1f, 0.0f, 0, 0.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_System::Reset();
        Kelto_Physics_RigidBodyInstance* pxActor = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
        pxActor->SetFlag(KELTO_RB_ACTOR, true);
        const u32 uBefore = Kelto_Physics_System::GetStepCounter();
        Kelto_Physics_System::SetStepsThisFrame(-1.0f);
        Frame(c.fSeconds, c.fScale);
        EXPECT_EQ(Kelto_Physics_System::GetStepCounter() - uBefore, c.uSubSteps) << c.szName;
        EXPECT_NEAR(Kelto_Physics_System::GetTimeAccumulator(), c.fLeft, 1e-5f) << c.szName;
        EXPECT_LT(Kelto_Physics_System::GetTimeAccumulator(), dt) << c.szName;
        // The pre-pass takes the frame's step count; without a step it does not run.
        EXPECT_EQ(Kelto_Physics_System::GetStepsThisFrame(), c.uSubSteps ? static_cast<float>(c.uSubSteps) : -1.0f)
            << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxActor->GetHandle());
    }
    // A paused game keeps what was due for later frames.
    Kelto_Physics_System::Reset();
    Frame(0.5f / 90.0f, 1.0f);
    const float fDue = Kelto_Physics_System::GetTimeAccumulator();
    Frame(0.1f, 0.0f);
    EXPECT_EQ(Kelto_Physics_System::GetTimeAccumulator(), fDue);
    EXPECT_EQ(Kelto_Physics_System::GetTimeScale(), 0.0f);
}

TEST_F(KeltoPhysicsSystem, StepIntegratesFallingBodiesButNotActorsAndSolvesEachIsland)
{
    Kelto_Physics_RigidBodyInstance* pxFalling = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxFalling->Wake();
    Kelto_Physics_RigidBodyInstance* pxActor = Body(Kelto_AVector3(20.0f, 0.0f, 0.0f));
    pxActor->SetFlag(KELTO_RB_ACTOR, true);
    pxActor->Wake();
    Kelto_Physics_RigidBodyInstance* pxStatic = Body(Kelto_AVector3(40.0f, 0.0f, 0.0f),
                                                     &Kelto_Physics_RigidBodyInstance::CreateStatic);
    (void)pxStatic;
    Frame(2.0f / 90.0f, 1.0f);
    EXPECT_EQ(Kelto_Physics_System::GetStepCounter(), 2u);
    // Gravity acts along +y: one step's velocity change is g dt^2 per step.
    EXPECT_GT(pxFalling->m_xPosition.y, 0.0f);
    // Gravity adds g dt^2 per step, less a little damping.
    EXPECT_NEAR(pxFalling->m_xLinearVelocity.y, 2.0f * 10.0f / (90.0f * 90.0f), 2e-6f);
    // The actor is not integrated: it falls once for the frame by its actor velocity, 10 x 2 steps x dt in m/s.
    const float fActorVelocity = 10.0f * 2.0f / 90.0f;
    EXPECT_NEAR(pxActor->m_xActorVelocity.y, fActorVelocity, 1e-6f);
    EXPECT_NEAR(pxActor->m_xPosition.y, fActorVelocity * 2.0f / 90.0f, 1e-6f);
    EXPECT_FALSE(Kelto_Physics_System::IsFirstSubStep());
    // Each sub-step gives every awake dynamic body, actors too, an island of its own.
    EXPECT_EQ(g_uSolvedIslands.load(), 4u);
}

namespace
{
std::vector<std::pair<int, int>> g_axSystemPairs;

void RecordPairPhysicsSystem(Kelto_Physics_RigidBodyInstance* pxA, Kelto_Physics_RigidBodyInstance* pxB)
{
    g_axSystemPairs.emplace_back(pxA->GetHandle(), pxB->GetHandle());
}

bool Reported(const Kelto_Physics_RigidBodyInstance* x, const Kelto_Physics_RigidBodyInstance* y)
{
    const std::pair<int, int> xPair(std::min(x->GetHandle(), y->GetHandle()), std::max(x->GetHandle(), y->GetHandle()));
    return std::find(g_axSystemPairs.begin(), g_axSystemPairs.end(), xPair) != g_axSystemPairs.end();
}
} // namespace

TEST_F(KeltoPhysicsSystem, ExclusionFlagsChooseTheHashesADynamicBodyMeets)
{
    Kelto_Physics_SpatialHash::SetPairReportFunction(&RecordPairPhysicsSystem);
    struct Case
    {
        u32 uFlags;
        bool bMeetsExternal;
        bool bMeetsDynamic;
    };
    const Case axCases[] = {{0, true, true},
                            {KELTO_RB_EXCLUDED_FROM_BROADPHASE_B, false, true},
                            {KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, true, false},
                            {KELTO_RB_EXCLUDED_FROM_BROADPHASE_B | KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, false, false}};
    const Kelto_AVector3 xHere(0.0f, 0.0f, 0.0f);
    for (const Case& c : axCases)
    {
        // Bodies link at the head of their list, so the order of creation sets who is walked first.
        for (bool bTestedFirst : {false, true})
        {
            Kelto_Physics_System::Reset();
            Kelto_Physics_RigidBodyInstance* pxStatic = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateStatic);
            Kelto_Physics_RigidBodyInstance* pxExternal =
                Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
            Kelto_Physics_RigidBodyInstance* pxOther = bTestedFirst ? nullptr : Body(xHere);
            Kelto_Physics_RigidBodyInstance* pxTested = Body(xHere);
            if (bTestedFirst)
                pxOther = Body(xHere);
            pxTested->SetFlag(c.uFlags, c.uFlags != 0);
            g_axSystemPairs.clear();
            Frame(1.0f / 90.0f, 1.0f);
            EXPECT_TRUE(Reported(pxTested, pxStatic)) << c.uFlags;
            EXPECT_EQ(Reported(pxTested, pxExternal), c.bMeetsExternal) << c.uFlags;
            EXPECT_EQ(Reported(pxTested, pxOther), c.bMeetsDynamic) << c.uFlags << " first " << bTestedFirst;
            // The other body meets all three kinds.
            EXPECT_TRUE(Reported(pxOther, pxStatic) && Reported(pxOther, pxExternal));
            for (Kelto_Physics_RigidBodyInstance* p : {pxStatic, pxExternal, pxOther, pxTested})
                Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
        }
    }
    // An externally controlled body with the second flag is never paired with anything.
    Kelto_Physics_System::Reset();
    Kelto_Physics_RigidBodyInstance* pxExternal = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    pxExternal->SetFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, true);
    Kelto_Physics_RigidBodyInstance* pxDynamic = Body(xHere);
    g_axSystemPairs.clear();
    Frame(1.0f / 90.0f, 1.0f);
    EXPECT_FALSE(Reported(pxDynamic, pxExternal));
}

TEST_F(KeltoPhysicsSystem, CollisionFXReportsReadNewestFirstAndLastOneUpdate)
{
    const Kelto_AVector3 xZero(0.0f, 0.0f, 0.0f);
    const Kelto_AVector3 xUp(0.0f, 1.0f, 0.0f);
    Kelto_Physics_CollisionFXReport::AddTwoBodyReport(xZero, xUp, 1, 10, 2, 20, xUp);
    Kelto_Physics_CollisionFXReport::AddEnvironmentReport(xUp, xUp, xUp, 3, 30, 77);
    Kelto_Physics_CollisionFXReport::AddTwoBodyReport(xZero, xUp, 4, 40, 5, 50, xUp);
    std::vector<u32> auGuids;
    for (const Kelto_Physics_CollisionFXReport* r = Kelto_Physics_CollisionFXReport::GetFirst(); r; r = r->GetNext())
        auGuids.push_back(r->GetFirstGuid());
    EXPECT_EQ(auGuids, (std::vector<u32>{4, 3, 1}));
    const Kelto_Physics_CollisionFXReport* pxEnvironment = Kelto_Physics_CollisionFXReport::GetFirst()->GetNext();
    EXPECT_EQ(pxEnvironment->GetSecondGuid(), 0u);
    EXPECT_EQ(pxEnvironment->GetSecondHandle(), 0);
    EXPECT_EQ(pxEnvironment->GetSurfaceValue(), 77u);
    const Kelto_Physics_CollisionFXReport xDefault;
    EXPECT_EQ(xDefault.GetFirstGuid(), 999u);
    EXPECT_EQ(xDefault.GetFirstHandle(), -1);
    EXPECT_EQ(xDefault.GetNormal().y, -1.0f);

    // A paused update runs no step, yet must not hand the same impacts to the effects again.
    Frame(1.0f / 90.0f, 0.0f);
    EXPECT_EQ(Kelto_Physics_CollisionFXReport::GetFirst(), nullptr);
    EXPECT_EQ(Kelto_Physics_CollisionFXReport::GetNumPoolBlocks(), 0u);
}

TEST_F(KeltoPhysicsSystem, ConsoleItemsAndWakeAllObjects)
{
    Kelto_CommandConsole::Initialise();
    Kelto_Physics_System::Initialise();
    for (const char16_t* wszName : {u"Physics.Render", u"Physics.RenderCollisionFX", u"Physics.RenderCanPlaceAtTests",
                                    u"Physics.Solver.AngPositionCoeff", u"Physics.Solver.RagdollJointAlpha"})
        EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Physics.WakeAllObjects"));
    EXPECT_FALSE(Kelto_Physics_System::IsRenderEnabled());

    Kelto_Physics_RigidBodyInstance* pxBody = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxBody->SetFlag(KELTO_RB_ASLEEP, true);
    bool bResult = false;
    EXPECT_TRUE(Kelto_CommandConsole::ExecuteCommand(u"Physics.WakeAllObjects", u"", false, &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_FALSE(pxBody->IsAsleep());
    Kelto_CommandConsole::Shutdown();
}

TEST_F(KeltoPhysicsSystem, PlacementTestsMeetTheBodiesOfTheHashes)
{
    Body(Kelto_AVector3(0.0f, 0.0f, 0.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_CollisionObject_Box xObject(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    Kelto_TestEnvironmentCache xCache;
    struct Case
    {
        float x;
        bool bStatic;
        bool bFits;
    };
    const Case axCases[] = {{0.5f, true, false}, {0.5f, false, true}, {1.5f, true, true}};
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Kelto_Physics_System::CanPlaceAt(Kelto_Vector_3(c.x, 0.0f, 0.0f), xIdentity, xObject, 0, 0xFFFFFFFFu,
                                                   0xFFFF, c.bStatic, false, xCache),
                  c.bFits)
            << c.x << c.bStatic;
        EXPECT_EQ(Kelto_Physics_System::CanPlaceBoxAt(Kelto_Vector_3(c.x, 0.0f, 0.0f), xObject, 0, 0xFFFFFFFFu, 0xFFFF,
                                                      c.bStatic, false, xCache),
                  c.bFits)
            << c.x << c.bStatic;
    }
}

namespace
{
// Counts the threads that solved islands in one run.
u32 g_uRun = 0;

// The pairing stage's stand-in: overlapping pairs share an island.
void JoinOverlapping(Kelto_Physics_RigidBodyInstance* pxA, Kelto_Physics_RigidBodyInstance* pxB)
{
    if (pxA->IsDynamic() && pxB->IsDynamic() && pxA->GetBoundingBox().Intersects(pxB->GetBoundingBox()))
        Kelto_Physics_Island::Join(pxA, pxB);
}

// The solver's stand-in: the bodies of an island share their mean velocity, so
// the outcome depends on which bodies were grouped and in what order.
std::atomic<u32> g_uSolverThreads(0);

void ShareVelocity(Kelto_Physics_Island* pxIsland)
{
    thread_local u32 s_uSeenInRun = 0;
    if (s_uSeenInRun != g_uRun)
    {
        s_uSeenInRun = g_uRun;
        g_uSolverThreads.fetch_add(1, std::memory_order_relaxed);
    }
    Kelto_AVector3 xSum(0.0f, 0.0f, 0.0f);
    float fCount = 0.0f;
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
    {
        xSum += n->m_pxBody->m_xLinearVelocity;
        fCount += 1.0f;
    }
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
        n->m_pxBody->m_xLinearVelocity = xSum * (1.0f / fCount);
}

// Every body's state bit by bit, then the islands of the last sub-step.
std::string RunSeededScene(Kelto_CollisionObject& xShape, u32 uBodies, u32 uFrames)
{
    // A ground of 20 x 20 quads across the fall (gravity acts along +y), so that the bodies'
    // environment caches gather faces on the workers too.
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (u32 z = 0; z <= 20; ++z)
        for (u32 x = 0; x <= 20; ++x)
            axVertices.push_back(Kelto_Vector_3(-50.0f + 5.0f * static_cast<float>(x), 45.0f + 0.1f * static_cast<float>((x * z) % 7),
                                                -50.0f + 5.0f * static_cast<float>(z)));
    for (u32 z = 0; z < 20; ++z)
        for (u32 x = 0; x < 20; ++x)
            axPolys.push_back(Kelto_TestQuad(z * 21 + x, z * 21 + x + 1, (z + 1) * 21 + x + 1, (z + 1) * 21 + x));
    EXPECT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));

    std::mt19937 xRandom(20261217u);
    std::uniform_real_distribution<float> xPlace(-40.0f, 40.0f);
    std::uniform_real_distribution<float> xSpeed(-0.05f, 0.05f);
    for (u32 i = 0; i < uBodies; ++i)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        pxBody->SetDefinition();
        const float x = xPlace(xRandom);
        const float y = xPlace(xRandom);
        const float z = xPlace(xRandom);
        pxBody->TeleportPosition(Kelto_AVector3(x, y, z));
        pxBody->SetLinearVelocity(Kelto_AVector3(xSpeed(xRandom), xSpeed(xRandom), xSpeed(xRandom)));
        pxBody->Wake();
        pxBody->SetFlag(KELTO_RB_ACTOR, i % 50 == 0);
    }
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    for (u32 uFrame = 0; uFrame < uFrames; ++uFrame)
    {
        xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    std::string sState;
    u32 uCachedFaces = 0;
    for (Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_System::GetFirstDynamicBody(); p; p = p->m_pxNextInstance)
    {
        for (const Kelto_Physics_EnvironmentCache_Face* f = p->GetEnvironmentCache().GetFirst(); f; f = f->m_pxNext)
            ++uCachedFaces;
        const Kelto_AVector3* apxVectors[] = {&p->m_xPosition, &p->m_xLinearVelocity, &p->m_xAngularVelocity};
        for (const Kelto_AVector3* v : apxVectors)
            sState.append(reinterpret_cast<const char*>(v), 3 * sizeof(float));
        const u32 uFlags = p->GetFlags();
        sState.append(reinterpret_cast<const char*>(&uFlags), sizeof(uFlags));
    }
    u32 uIslandsWithSeveral = 0;
    for (Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::GetFirst(); pxIsland; pxIsland = pxIsland->GetNext())
    {
        sState += '|';
        u32 uBodiesInIsland = 0;
        for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext, ++uBodiesInIsland)
            sState += std::to_string(n->m_pxBody->GetHandle()) + ',';
        uIslandsWithSeveral += uBodiesInIsland > 1;
    }
    // The scene must exercise the joins and the caches, or the comparison proves little.
    EXPECT_GT(uIslandsWithSeveral, 10u);
    EXPECT_GT(uCachedFaces, 0u);
    sState += std::to_string(uCachedFaces);
    while (Kelto_Physics_System::s_pxDynamicList)
        Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    return sState;
}
} // namespace

TEST_F(KeltoPhysicsSystem, SeededSceneIsBitIdenticalWithAndWithoutWorkers)
{
    Kelto_Physics_System::SetIslandSolver(&ShareVelocity);
    Kelto_Physics_SpatialHash::SetPairReportFunction(&JoinOverlapping);
    Kelto_Task_System::Initialise();
    // The step's tasks are made again now that there are workers to hand them to.
    Kelto_Physics_System::Initialise();
    const u32 uWorkers = Kelto_Task_System::GetNumWorkerThreads();
    // Slabs: past a fall of a second and a half a step moves them further than their half height,
    // and from then on every step gathers their environment cache.
    Kelto_CollisionObject_Box xSlab(-0.5f, 0.5f, -0.15f, 0.15f, -0.5f, 0.5f);

    Kelto_Task_System::SetMultithreaded(false);
    Kelto_Physics_System::Reset();
    g_uRun = 1;
    g_uSolverThreads = 0;
    const std::string sAlone = RunSeededScene(xSlab, 2000, 300);
    EXPECT_EQ(g_uSolverThreads.load(), 1u);

    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Physics_System::SetMaxTaskPieces(4);
    Kelto_Physics_System::Reset();
    g_uRun = 2;
    g_uSolverThreads = 0;
    const std::string sShared = RunSeededScene(xSlab, 2000, 300);
    if (uWorkers >= 2)
    {
        EXPECT_GT(g_uSolverThreads.load(), 1u);
    }

    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::Shutdown();
    EXPECT_EQ(sAlone.size(), sShared.size());
    EXPECT_TRUE(sAlone == sShared);
}

TEST_F(KeltoPhysicsSystem, TheBodyPassWakesWorkersOnlyForListsWorthSharing)
{
    // Workers to wake, however few CPUs the run is given.
    Platform_SetNumHardwareThreadsForTest(4);
    Kelto_Task_System::Initialise();
    Platform_SetNumHardwareThreadsForTest(0);
    Kelto_Physics_System::Initialise();
    if (Kelto_Task_System::GetNumWorkerThreads() < 2)
    {
        Kelto_Task_System::Shutdown();
        GTEST_SKIP() << "needs task workers";
    }
    // Sleeping bodies: the body pass walks them all, and no island, actor move or
    // solve hands anything out.
    struct Case
    {
        u32 uBodies;
        bool bWorkersWoken;
    } axCases[] = {{0, false}, {6, false}, {40, false}, {400, true}};
    for (const Case& rxCase : axCases)
    {
        for (u32 i = 0; i < rxCase.uBodies; ++i)
        {
            // A new body starts asleep.
            ASSERT_TRUE(Body(Kelto_AVector3(3.0f * static_cast<float>(i), 0.0f, 0.0f))->IsAsleep());
        }
        const u64 uBefore = Kelto_Task_System::GetNumPiecesHandedOut();
        for (int iFrame = 0; iFrame < 30; ++iFrame)
            Frame(1.0f / 60.0f, 1.0f);
        EXPECT_EQ(Kelto_Task_System::GetNumPiecesHandedOut() > uBefore, rxCase.bWorkersWoken) << rxCase.uBodies;
        EXPECT_EQ(g_uSolvedIslands.load(), 0u) << rxCase.uBodies;
        while (Kelto_Physics_System::s_pxDynamicList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    }
    Kelto_Task_System::Shutdown();
}

TEST_F(KeltoPhysicsSystem, IslandsWakeWorkersOnlyOnceTheyHoldWorkWorthSharing)
{
    Platform_SetNumHardwareThreadsForTest(4);
    Kelto_Task_System::Initialise();
    Platform_SetNumHardwareThreadsForTest(0);
    Kelto_Physics_System::Initialise();
    if (Kelto_Task_System::GetNumWorkerThreads() < 2)
    {
        Kelto_Task_System::Shutdown();
        GTEST_SKIP() << "needs task workers";
    }
    // Awake actors far apart, each an island of its own, as the players' actors of an empty
    // match or a match with 32 soldiers: the actor moves and the solves of two, six or forty
    // wake no worker (a wake-up costs more than their work); fifty-six do. Too few bodies for
    // the body pass to share in every case.
    struct Case
    {
        u32 uActors;
        bool bWorkersWoken;
    } axCases[] = {{2, false}, {6, false}, {40, false}, {56, true}};
    for (const Case& rxCase : axCases)
    {
        for (u32 i = 0; i < rxCase.uActors; ++i)
        {
            Kelto_Physics_RigidBodyInstance* pxActor = Body(Kelto_AVector3(3.0f * static_cast<float>(i), 0.0f, 0.0f));
            pxActor->SetFlag(KELTO_RB_ACTOR, true);
            pxActor->Wake();
        }
        g_uSolvedIslands = 0;
        const u64 uBefore = Kelto_Task_System::GetNumPiecesHandedOut();
        Frame(2.0f / 90.0f, 1.0f);
        EXPECT_EQ(Kelto_Task_System::GetNumPiecesHandedOut() > uBefore, rxCase.bWorkersWoken) << rxCase.uActors;
        // Every island is solved, shared or not.
        EXPECT_EQ(g_uSolvedIslands.load(), 2u * rxCase.uActors) << rxCase.uActors;
        while (Kelto_Physics_System::s_pxDynamicList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    }
    Kelto_Task_System::Shutdown();
}
