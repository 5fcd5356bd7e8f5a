#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_clock.h"

// One "PHEN" environment holding every case of actor movement, run through
// the physics update under gravity, frame lengths of one to three steps.
namespace
{
// Up is -y.
// 0-3: the floor at y = 0.
// 4-7: a 60-degree ramp rising from x = 3 towards +x, for z from -10 to -1.
// 8-11: a 0.4 m wall facing -x at x = -3 for z from 2 to 6, climbable (0x10); 12-15: the ledge on top of it.
// 16-19: a 0.3 m step: a platform at y = -0.3 for x from 8 to 12 and z from 8 to 12.
std::vector<Kelto_Vector_3> SceneVerticesPhysicsWorldscene()
{
    return {{-20.0f, 0.0f, -20.0f}, {20.0f, 0.0f, -20.0f},    {20.0f, 0.0f, 20.0f},    {-20.0f, 0.0f, 20.0f},
            {3.0f, 0.0f, -10.0f},   {5.0f, -3.4641f, -10.0f}, {5.0f, -3.4641f, -1.0f}, {3.0f, 0.0f, -1.0f},
            {-3.0f, 0.0f, 2.0f},    {-3.0f, -0.4f, 2.0f},     {-3.0f, -0.4f, 6.0f},    {-3.0f, 0.0f, 6.0f},
            {-3.0f, -0.4f, 2.0f},   {0.0f, -0.4f, 2.0f},      {0.0f, -0.4f, 6.0f},     {-3.0f, -0.4f, 6.0f},
            {8.0f, -0.3f, 8.0f},    {12.0f, -0.3f, 8.0f},     {12.0f, -0.3f, 12.0f},   {8.0f, -0.3f, 12.0f}};
}

class KeltoPhysicsWorldScene : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void Load()
    {
        ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3), Kelto_TestQuad(4, 5, 6, 7), Kelto_TestQuad(8, 9, 10, 11, 0x10),
                               Kelto_TestQuad(12, 13, 14, 15), Kelto_TestQuad(16, 17, 18, 19)},
                              SceneVerticesPhysicsWorldscene()));
    }
    Kelto_TestClock m_xClock;
};

struct Scene
{
    Kelto_Physics_RigidBodyInstance* pxStanding;
    Kelto_Physics_RigidBodyInstance* pxClimber;
    Kelto_Physics_RigidBodyInstance* pxCorrected;
    Kelto_Physics_RigidBodyInstance* pxUncorrected;
    Kelto_Physics_RigidBodyInstance* pxSlab;
    Kelto_Physics_RigidBodyInstance* pxShed;
    Kelto_Physics_RigidBodyInstance* pxLift;
    Kelto_Physics_RigidBodyInstance* pxRider;
    Kelto_Physics_RigidBodyInstance* pxStepVehicle;
    Kelto_Physics_RigidBodyInstance* pxFlatVehicle;
};

// The angle between the body's up axis and the world's.
float TiltPhysicsWorldscene(const Kelto_Physics_RigidBodyInstance* p)
{
    const float c = p->m_xOrientation.GetElement(1, 1);
    return std::acos(c > 1.0f ? 1.0f : c);
}

Kelto_Physics_RigidBodyInstance* Make(Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xAt, int (*pfnCreate)())
{
    Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
    p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    p->SetDefinition();
    p->TeleportPosition(xAt);
    return p;
}

Kelto_Physics_RigidBodyInstance* Actor(Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xAt,
                                       const Kelto_AVector3& xStep, bool bCorrection)
{
    Kelto_Physics_RigidBodyInstance* p = Make(xShape, xAt, &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    p->SetFlag(KELTO_RB_ACTOR, true);
    p->SetFlag(KELTO_RB_STEEP_SLOPE_CORRECTION, bCorrection);
    p->m_xStepAcceleration = xStep;
    p->Wake();
    return p;
}

const u32 s_uFrames = 40;

// The bodies' final poses and flags; every per-frame check of the scene's cases on the way.
std::string RunScene(Kelto_TestClock& xClock)
{
    Kelto_CollisionObject_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_CollisionObject_Box xSlab(-1.0f, 1.0f, -0.5f, 0.5f, -1.0f, 1.0f);
    Kelto_CollisionObject_Box xCar(-1.0f, 1.0f, -0.5f, 0.5f, -2.0f, 2.0f);
    const Kelto_AVector3 xStill(0.0f, 0.0f, 0.0f);
    const Kelto_AVector3 xUpRamp(0.02f, 0.0f, 0.0f);
    Scene s;
    s.pxStanding = Actor(xBox, Kelto_AVector3(-10.0f, -0.503f, -10.0f), xStill, true);
    s.pxClimber = Actor(xBox, Kelto_AVector3(-4.0f, -0.505f, 4.0f), xUpRamp, true);
    s.pxCorrected = Actor(xBox, Kelto_AVector3(2.3f, -0.505f, -6.0f), xUpRamp, true);
    s.pxUncorrected = Actor(xBox, Kelto_AVector3(2.3f, -0.505f, -3.0f), xUpRamp, false);
    s.pxSlab = Make(xSlab, Kelto_AVector3(-8.0f, -0.5f, 5.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    s.pxSlab->SetFlag(KELTO_RB_ACTORS_SLIDE_OFF, true);
    s.pxShed = Actor(xBox, Kelto_AVector3(-7.7f, -1.503f, 5.0f), xStill, true);
    s.pxLift = Make(xSlab, Kelto_AVector3(-8.0f, -0.5f, -5.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    s.pxLift->SetOwnRestFrame(true);
    s.pxRider = Actor(xBox, Kelto_AVector3(-8.0f, -1.6f, -5.0f), xStill, true); // lands on the lift
    // Vehicles: the back half on the step, the front over the floor 0.3 m lower; and one on flat ground.
    s.pxStepVehicle = Actor(xCar, Kelto_AVector3(10.0f, -0.3f - 0.505f, 12.0f), xStill, true);
    s.pxFlatVehicle = Actor(xCar, Kelto_AVector3(-12.0f, -0.505f, 12.0f), xStill, true);
    for (Kelto_Physics_RigidBodyInstance* p : {s.pxStepVehicle, s.pxFlatVehicle})
        p->SetFlag(KELTO_RB_VEHICLE_MOVEMENT, true);

    Kelto_AVector3 xStandingAt = s.pxStanding->m_xPosition;
    const float fCorrectedStartY = s.pxCorrected->m_xPosition.y;
    float fLandedX = 0.0f;
    float fLastTilt = 0.0f;
    u32 uTippingFrames = 0;
    bool bRode = false;
    for (u32 uFrame = 0; uFrame < s_uFrames; ++uFrame)
    {
        // The lift slides 0.01 m a frame from frame 20 on.
        if (uFrame >= 20)
            s.pxLift->TeleportPosition(s.pxLift->GetOrigin() + Kelto_AVector3(0.01f, 0.0f, 0.0f));
        const u32 uSteps = uFrame % 3 + 1;
        xClock.StepFrames(1, static_cast<float>(uSteps) / 90.0f);
        Kelto_Physics_System::Update();

        // Standing on flat ground, once down on it: grounded, no fall speed, not moved.
        if (uFrame == 3)
            xStandingAt = s.pxStanding->m_xPosition;
        if (uFrame > 3)
        {
            EXPECT_TRUE(s.pxStanding->HasFlag(KELTO_RB_GROUND_CONTACT) && s.pxStanding->HasFlag(KELTO_RB_ON_GROUND));
            EXPECT_EQ(s.pxStanding->m_xActorVelocity.MagnitudeSquared(), 0.0f);
            EXPECT_VEC_NEAR(s.pxStanding->m_xPosition, xStandingAt, 0.0f);
        }
        // Up the 60-degree ramp with the correction: never above where it started.
        EXPECT_GE(s.pxCorrected->m_xPosition.y, fCorrectedStartY - 1e-4f) << uFrame;
        // The vehicle over the step tips by 0.005 a step of the frame, forward or back towards the ground, in
        // each frame that it follows the ground (a frame whose move starts touching the step is spent getting
        // clear of it).
        const float fTipped = TiltPhysicsWorldscene(s.pxStepVehicle) - fLastTilt;
        if (std::fabs(fTipped) > 2e-4f)
        {
            EXPECT_NEAR(std::fabs(fTipped), 0.005f * static_cast<float>(uSteps), 1e-3f) << uFrame;
            ++uTippingFrames;
        }
        fLastTilt = TiltPhysicsWorldscene(s.pxStepVehicle);
        EXPECT_NEAR(TiltPhysicsWorldscene(s.pxFlatVehicle), 0.0f, 1e-6f) << uFrame;
        // The rider, once on the lift, moves with it the frame after the lift moved.
        if (uFrame == 19)
        {
            EXPECT_TRUE(s.pxRider->HasRestFrameFrom(s.pxLift));
            fLandedX = s.pxRider->m_xPosition.x;
        }
        if (uFrame == 20)
            bRode = std::fabs(s.pxRider->m_xPosition.x - (fLandedX + 0.01f)) < 1e-4f;
    }
    // The climbable wall turned the climber's move upward: it stands on the ledge, 0.4 m up.
    EXPECT_LT(s.pxClimber->m_xPosition.y, -0.85f);
    EXPECT_GT(s.pxClimber->m_xPosition.x, -3.0f);
    // Without the correction the same walk slides up the ramp.
    EXPECT_LT(s.pxUncorrected->m_xPosition.y, -0.6f);
    EXPECT_GT(s.pxUncorrected->m_xPosition.x, 2.6f);
    EXPECT_NEAR(s.pxCorrected->m_xPosition.x, 2.495f, 0.003f);
    // Pushed off the slab that sheds actors, away from its centre.
    EXPECT_GT(s.pxShed->m_xPosition.x, -7.0f);
    EXPECT_TRUE(bRode);
    EXPECT_GE(uTippingFrames, 5u);
    EXPECT_GT(fLastTilt, 0.05f);
    EXPECT_NEAR(s.pxRider->m_xPosition.x, -8.0f + 0.01f * static_cast<float>(s_uFrames - 20), 0.02f);

    std::string sPoses;
    for (Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_System::s_pxDynamicList; p; p = p->m_pxNextInstance)
    {
        sPoses.append(reinterpret_cast<const char*>(&p->m_xPosition), 3 * sizeof(float));
        sPoses.append(reinterpret_cast<const char*>(&p->m_xOrientation), sizeof(p->m_xOrientation));
        const u32 uFlags = p->GetFlags();
        sPoses.append(reinterpret_cast<const char*>(&uFlags), sizeof(uFlags));
    }
    while (Kelto_Physics_System::s_pxDynamicList)
        Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    Kelto_Physics_RigidBodyInstance::Destroy(s.pxSlab->GetHandle());
    Kelto_Physics_RigidBodyInstance::Destroy(s.pxLift->GetHandle());
    return sPoses;
}
} // namespace

TEST_F(KeltoPhysicsWorldScene, EveryActorCaseThroughTheUpdateAloneAndWithFourWorkers)
{
    Kelto_Task_System::Initialise();
    // The step's tasks are made again now that there are workers to hand them to.
    Kelto_Physics_System::Initialise();
    Kelto_Task_System::SetMultithreaded(false);
    Kelto_Physics_System::Reset();
    Load();
    const std::string sAlone = RunScene(m_xClock);
    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Physics_System::SetMaxTaskPieces(4);
    Kelto_Physics_System::Reset();
    Load();
    const std::string sShared = RunScene(m_xClock);
    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::Shutdown();
    EXPECT_TRUE(sAlone == sShared);
}
