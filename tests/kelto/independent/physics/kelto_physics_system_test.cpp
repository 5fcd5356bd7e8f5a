#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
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

namespace
{
u32 g_uSolvedIslands = 0;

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
    EXPECT_EQ(pxActor->m_xPosition.y, 0.0f);
    EXPECT_FALSE(Kelto_Physics_System::IsFirstSubStep());
    // Each sub-step gives every awake dynamic body, actors too, an island of its own.
    EXPECT_EQ(g_uSolvedIslands, 4u);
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
