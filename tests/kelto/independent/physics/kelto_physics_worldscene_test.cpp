#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_clock.h"

// Runs after the other physics tests: it starts the task workers, and the
// physics updates of later tests in the same program stopped stepping after
// the workers were shut down.
namespace
{
// Up is -y. 0-3: the floor at y = 0; 4-7: a 60-degree ramp rising from x = 3 towards +x.
std::vector<Kelto_Vector_3> SceneVertices()
{
    return {{-20.0f, 0.0f, -20.0f}, {20.0f, 0.0f, -20.0f},    {20.0f, 0.0f, 20.0f},    {-20.0f, 0.0f, 20.0f},
            {3.0f, 0.0f, -10.0f},   {5.0f, -3.4641f, -10.0f}, {5.0f, -3.4641f, 10.0f}, {3.0f, 0.0f, 10.0f}};
}

class KeltoPhysicsWorldScene : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void Load() { ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3), Kelto_TestQuad(4, 5, 6, 7)}, SceneVertices())); }
    Kelto_TestClock m_xClock;
};
} // namespace

namespace
{
// One scene of every case, run through the physics update: the final poses.
std::string RunActorScene(Kelto_TestClock& xClock)
{
    Kelto_CollisionObject_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_CollisionObject_Box xSlab(-1.0f, 1.0f, -0.5f, 0.5f, -1.0f, 1.0f);
    std::vector<Kelto_Physics_RigidBodyInstance*> apxActors;
    auto Make = [&](Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xAt, int (*pfnCreate)()) {
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        return p;
    };
    struct Walker
    {
        Kelto_AVector3 xAt;
        Kelto_AVector3 xStep;
        bool bSteepSlopeCorrection;
    };
    // Standing, and up the ramp with and without the correction.
    const Walker axWalkers[] = {
        {Kelto_AVector3(-5.0f, -0.503f, 0.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f), true},
        {Kelto_AVector3(2.3f, -0.505f, -6.0f), Kelto_AVector3(0.02f, 0.0f, 0.0f), true},
        {Kelto_AVector3(2.3f, -0.505f, -3.0f), Kelto_AVector3(0.02f, 0.0f, 0.0f), false},
    };
    for (const Walker& w : axWalkers)
    {
        Kelto_Physics_RigidBodyInstance* p = Make(xBox, w.xAt, &Kelto_Physics_RigidBodyInstance::CreateDynamic);
        p->SetFlag(KELTO_RB_ACTOR, true);
        p->SetFlag(KELTO_RB_STEEP_SLOPE_CORRECTION, w.bSteepSlopeCorrection);
        p->m_xStepAcceleration = w.xStep;
        p->Wake();
        apxActors.push_back(p);
    }
    Kelto_Physics_RigidBodyInstance* pxSlab =
        Make(xSlab, Kelto_AVector3(-8.0f, -0.5f, 5.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    pxSlab->SetFlag(KELTO_RB_ACTORS_SLIDE_OFF, true);
    Kelto_Physics_RigidBodyInstance* pxShed =
        Make(xBox, Kelto_AVector3(-7.7f, -1.503f, 5.0f), &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    Kelto_Physics_RigidBodyInstance* pxLift =
        Make(xSlab, Kelto_AVector3(-8.0f, -0.5f, -5.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    pxLift->SetOwnRestFrame(true);
    Kelto_Physics_RigidBodyInstance* pxRider =
        Make(xBox, Kelto_AVector3(-8.0f, -1.503f, -5.0f), &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    for (Kelto_Physics_RigidBodyInstance* p : {pxShed, pxRider})
    {
        p->SetFlag(KELTO_RB_ACTOR, true);
        p->Wake();
        apxActors.push_back(p);
    }
    std::string sPoses;
    for (u32 uFrame = 0; uFrame < 40; ++uFrame)
    {
        if (uFrame >= 20)
            pxLift->TeleportPosition(pxLift->m_xPosition + Kelto_AVector3(0.01f, 0.0f, 0.0f));
        xClock.StepFrames(1, (uFrame % 3 + 1) / 90.0f);
        Kelto_Physics_System::Update();
    }
    for (Kelto_Physics_RigidBodyInstance* p : apxActors)
    {
        sPoses.append(reinterpret_cast<const char*>(&p->m_xPosition), 3 * sizeof(float));
        const u32 uFlags = p->GetFlags();
        sPoses.append(reinterpret_cast<const char*>(&uFlags), sizeof(uFlags));
    }
    // What the scene must show, whichever way it ran.
    EXPECT_TRUE(apxActors[0]->HasFlag(KELTO_RB_HAD_GROUND_CONTACT | KELTO_RB_GROUND_CONTACT));
    // Against the ramp under gravity only the push-out from the ramp's face lifts the corrected actor a little.
    EXPECT_GT(apxActors[1]->m_xPosition.y, -0.55f);
    EXPECT_GT(apxActors[1]->m_xPosition.x, 2.4f);
    EXPECT_GT(pxShed->m_xPosition.x, -7.7f);                  // pushed off the slab
    EXPECT_NEAR(pxRider->m_xPosition.x, -8.0f + 0.01f * 19.0f, 0.02f); // rode the lift
    while (Kelto_Physics_System::s_pxDynamicList)
        Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    Kelto_Physics_RigidBodyInstance::Destroy(pxSlab->GetHandle());
    Kelto_Physics_RigidBodyInstance::Destroy(pxLift->GetHandle());
    return sPoses;
}
} // namespace

TEST_F(KeltoPhysicsWorldScene, ActorsRunAlikeWithAndWithoutWorkers)
{
    Kelto_Task_System::Initialise();
    // The step's tasks are made again now that there are workers to hand them to.
    Kelto_Physics_System::Initialise();
    Kelto_Task_System::SetMultithreaded(false);
    Kelto_Physics_System::Reset();
    Load();
    const std::string sAlone = RunActorScene(m_xClock);
    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Physics_System::SetMaxTaskPieces(4);
    Kelto_Physics_System::Reset();
    Load();
    const std::string sShared = RunActorScene(m_xClock);
    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::Shutdown();
    EXPECT_TRUE(sAlone == sShared);
}
