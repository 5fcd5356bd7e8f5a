#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_clock.h"

// Crates through the whole physics update: pairings, pair tests and the
// island solver together, on a floor of the static environment. Up is -y.
namespace
{
std::vector<Kelto_Vector_3> FloorVertices()
{
    return {{-40.0f, 0.0f, -40.0f}, {40.0f, 0.0f, -40.0f}, {40.0f, 0.0f, 40.0f}, {-40.0f, 0.0f, 40.0f}};
}

class KeltoPhysicsStacking : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void LoadFloor() { ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3)}, FloorVertices())); }
    Kelto_Physics_RigidBodyInstance* Crate(const Kelto_AVector3& xAt,
                                           int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xCrate);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->Wake();
        return p;
    }
    void Frame()
    {
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    Kelto_CollisionObject_Box m_xCrate{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    Kelto_TestClock m_xClock;
};

// The angle between the body's up axis and the world's.
float Tilt(const Kelto_Physics_RigidBodyInstance* p)
{
    const float c = p->m_xOrientation.GetElement(1, 1);
    return std::acos(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c));
}

bool Finite(const Kelto_AVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

TEST_F(KeltoPhysicsStacking, TenSecondsOnTheFloor)
{
    LoadFloor();
    // A crate at rest, woken every frame; a stack of ten; a crate dropped from 2 m; a pile of ten.
    Kelto_Physics_RigidBodyInstance* pxResting = Crate(Kelto_AVector3(-10.0f, -0.5f, 0.0f));
    std::vector<Kelto_Physics_RigidBodyInstance*> apxStack;
    for (int i = 0; i < 10; ++i)
        apxStack.push_back(Crate(Kelto_AVector3(0.0f, -0.5f - 1.0f * static_cast<float>(i), 0.0f)));
    const float fDropHeight = -2.5f;
    Kelto_Physics_RigidBodyInstance* pxDropped = Crate(Kelto_AVector3(10.0f, fDropHeight, 0.0f));
    std::vector<Kelto_Physics_RigidBodyInstance*> apxPile;
    std::mt19937 xRandom(68u);
    std::uniform_real_distribution<float> xJitter(-0.3f, 0.3f);
    for (int i = 0; i < 10; ++i)
        apxPile.push_back(Crate(Kelto_AVector3(20.0f + xJitter(xRandom), -1.0f - 1.2f * static_cast<float>(i),
                                               xJitter(xRandom))));
    float fPileStartHeight = 0.0f;
    for (const Kelto_Physics_RigidBodyInstance* p : apxPile)
        fPileStartHeight -= p->m_xPosition.y;

    const Kelto_AVector3 xRestingAt = pxResting->m_xPosition;
    const float fStep = Kelto_Physics_System::GetFixedTimeStep();
    float fHighest = 0.0f;
    for (int uFrame = 0; uFrame < 900; ++uFrame)
    {
        pxResting->Wake();
        Frame();
        ASSERT_LE((pxResting->m_xPosition - xRestingAt).Magnitude(), 0.005f) << "frame " << uFrame;
        ASSERT_LE(Tilt(pxResting), 0.01f) << "frame " << uFrame;
        // Once it has touched the floor the dropped crate never climbs back to where it fell from.
        if (pxDropped->HasFlag(KELTO_RB_TOUCHED_ANYTHING) || uFrame > 60)
            fHighest = std::max(fHighest, -pxDropped->m_xPosition.y);
        ASSERT_LT(fHighest, -fDropHeight) << "frame " << uFrame;
        float fKinetic = 0.0f;
        float fReleased = 0.0f;
        for (const Kelto_Physics_RigidBodyInstance* p : apxPile)
        {
            const Kelto_AVector3 v = p->m_xLinearVelocity * (1.0f / fStep);
            fKinetic += 0.5f * v.MagnitudeSquared() / p->GetInverseMass(true);
            fReleased += p->m_xPosition.y;
        }
        fReleased = (fReleased + fPileStartHeight) * 10.0f; // mass 1, g 10
        ASSERT_LE(fKinetic, fReleased + 1e-3f) << "frame " << uFrame;
        for (Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_System::s_pxDynamicList; p; p = p->m_pxNextInstance)
            ASSERT_TRUE(Finite(p->m_xPosition) && Finite(p->m_xLinearVelocity) && Finite(p->m_xAngularVelocity));
    }
    // The stack settles and sleeps as one; its top crates slide a little (about 0.1 m) before it does.
    for (int i = 0; i < 10; ++i)
    {
        const Kelto_Physics_RigidBodyInstance* p = apxStack[static_cast<size_t>(i)];
        EXPECT_NEAR(p->m_xPosition.x, 0.0f, 0.15f) << i;
        EXPECT_NEAR(p->m_xPosition.z, 0.0f, 0.15f) << i;
        EXPECT_NEAR(p->m_xPosition.y, -0.5f - static_cast<float>(i), 0.05f) << i;
        EXPECT_LT(Tilt(p), 0.05f) << i;
    }
    EXPECT_NEAR(pxDropped->m_xPosition.y, -0.5f, 0.02f);
    for (const Kelto_Physics_RigidBodyInstance* p : apxPile)
        EXPECT_GT(p->m_xPosition.y, -12.0f);
}

// Piles of ten crates, each 1.2 m above the last with a seeded offset, dropped in 0.1 s frames (seven steps
// each). The crates land on one another a degree or two askew; touching at one corner each, the piles used to
// sink into themselves under their own weight and drive their bottom crates into the floor.
TEST_F(KeltoPhysicsStacking, TenthSecondFramesLandPilesOfTenOnTheFloorAndRest)
{
    LoadFloor();
    std::mt19937 xRandom(0x13572468u);
    std::uniform_real_distribution<float> xOffset(-0.2f, 0.2f);
    std::vector<Kelto_Physics_RigidBodyInstance*> apxCrates;
    for (int iPile = 0; iPile < 2; ++iPile)
        for (int i = 0; i < 10; ++i)
            apxCrates.push_back(Crate(Kelto_AVector3(-5.0f + 10.0f * static_cast<float>(iPile) + xOffset(xRandom),
                                                     -1.0f - 1.2f * static_cast<float>(i), xOffset(xRandom))));
    auto Height = [](const Kelto_Physics_RigidBodyInstance* p) { return -p->m_xPosition.y; };
    // Two 1 m crates whose centres are nearer than 1 m overlap at least by the difference.
    auto Nearest = [&]() {
        float fNearest = 1e30f;
        for (size_t i = 0; i < apxCrates.size(); ++i)
            for (size_t j = i + 1; j < apxCrates.size(); ++j)
                fNearest = std::min(fNearest, (apxCrates[i]->m_xPosition - apxCrates[j]->m_xPosition).Magnitude());
        return fNearest;
    };
    // The piles land within 2 s. A bottom crate meets the floor at 3 m/s, 3.5 cm in a step, and may end that
    // step so far in; a crate of a pile that falls over later may strike it at 13 m/s, so only the landing is
    // held to the tighter bound.
    u32 uFrame = 0;
    for (; uFrame < 30; ++uFrame)
    {
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Physics_System::Update();
        for (const Kelto_Physics_RigidBodyInstance* p : apxCrates)
            ASSERT_GT(Height(p), 0.5f - 0.04f) << "frame " << uFrame << ", crate " << p->GetHandle();
        ASSERT_GT(Nearest(), 0.95f) << "frame " << uFrame;
    }
    auto Resting = [&]() {
        for (const Kelto_Physics_RigidBodyInstance* p : apxCrates)
            if (!p->IsAsleep())
                return false;
        return true;
    };
    for (; uFrame < 400 && !Resting(); ++uFrame)
    {
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Physics_System::Update();
        for (const Kelto_Physics_RigidBodyInstance* p : apxCrates)
            ASSERT_GT(Height(p), 0.5f - 0.1f) << "frame " << uFrame << ", crate " << p->GetHandle();
    }
    EXPECT_TRUE(Resting()) << "still moving after " << uFrame << " frames";
    for (const Kelto_Physics_RigidBodyInstance* p : apxCrates)
    {
        // On the floor or on other crates, no more than 5 mm into the floor, and not thrown off it.
        EXPECT_GT(Height(p), 0.5f - 0.005f) << p->GetHandle();
        EXPECT_LT(Height(p), 12.0f) << p->GetHandle();
        EXPECT_LT(p->m_xPosition.x * p->m_xPosition.x + p->m_xPosition.z * p->m_xPosition.z, 40.0f * 40.0f);
    }
    EXPECT_GT(Nearest(), 0.99f);
}

namespace
{
// Piles, a stack of ten and crates on a lift that slides every frame, for 900 steps: every crate's pose,
// velocities, flags and rest time bit by bit, and the handles each body reported touching as a set.
std::string RunSeededCrates(Kelto_TestClock& xClock)
{
    Kelto_CollisionObject_Box xCrate(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_CollisionObject_Box xDeck(-2.0f, 2.0f, -0.25f, 0.25f, -2.0f, 2.0f);
    auto Make = [](Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xAt, int (*pfnCreate)()) {
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->SetFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS, true);
        p->Wake();
        return p;
    };
    std::mt19937 xRandom(900u);
    std::uniform_real_distribution<float> xJitter(-0.25f, 0.25f);
    for (int iPile = 0; iPile < 3; ++iPile)
        for (int i = 0; i < 8; ++i)
            Make(xCrate,
                 Kelto_AVector3(-12.0f + 6.0f * static_cast<float>(iPile) + xJitter(xRandom),
                                -1.0f - 1.2f * static_cast<float>(i), xJitter(xRandom)),
                 &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    for (int i = 0; i < 10; ++i)
        Make(xCrate, Kelto_AVector3(8.0f, -0.5f - static_cast<float>(i), 8.0f), &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    Kelto_Physics_RigidBodyInstance* pxLift =
        Make(xDeck, Kelto_AVector3(0.0f, -1.25f, 12.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    pxLift->SetOwnRestFrame(true);
    for (int i = 0; i < 3; ++i)
        Make(xCrate, Kelto_AVector3(-1.2f + 1.2f * static_cast<float>(i), -2.05f, 12.0f),
             &Kelto_Physics_RigidBodyInstance::CreateDynamic);
    for (u32 uFrame = 0; uFrame < 300; ++uFrame)
    {
        pxLift->TeleportPosition(pxLift->GetOrigin() + Kelto_AVector3(0.005f, 0.0f, 0.0f));
        xClock.StepFrames(1, 3.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    std::string sState;
    for (Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_System::s_pxDynamicList; p; p = p->m_pxNextInstance)
    {
        const Kelto_AVector3* apxVectors[] = {&p->m_xPosition, &p->m_xLinearVelocity, &p->m_xAngularVelocity};
        for (const Kelto_AVector3* v : apxVectors)
            sState.append(reinterpret_cast<const char*>(v), 3 * sizeof(float));
        const u32 uFlags = p->GetFlags();
        sState.append(reinterpret_cast<const char*>(&uFlags), sizeof(uFlags));
        sState.append(reinterpret_cast<const char*>(&p->m_fRestTime), sizeof(float));
        std::set<int> aiTouched;
        for (const Kelto_Physics_ObjectCollisionReport* r = p->GetObjectCollisionReportList(); r; r = r->m_pxNextReport)
            aiTouched.insert(r->m_iHandle);
        for (int i : aiTouched)
            sState += std::to_string(i) + ',';
        sState += '|';
    }
    std::set<int> aiLiftTouched;
    for (const Kelto_Physics_ObjectCollisionReport* r = pxLift->GetObjectCollisionReportList(); r; r = r->m_pxNextReport)
        aiLiftTouched.insert(r->m_iHandle);
    EXPECT_FALSE(aiLiftTouched.empty());
    for (int i : aiLiftTouched)
        sState += std::to_string(i) + ',';
    return sState;
}
} // namespace

TEST_F(KeltoPhysicsStacking, SeededCratesAreBitIdenticalRunTwiceAndWithFourWorkers)
{
    Kelto_Task_System::Initialise();
    // The step's tasks and solver blocks are made again now that there are workers.
    Kelto_Physics_System::Initialise();
    const std::string* psFirst = nullptr;
    std::vector<std::string> asRuns;
    asRuns.reserve(3);
    for (int iRun = 0; iRun < 3; ++iRun)
    {
        Kelto_Task_System::SetMultithreaded(iRun == 2);
        Kelto_Physics_System::SetMaxTaskPieces(iRun == 2 ? 4 : 0);
        Kelto_Physics_System::Reset();
        LoadFloor();
        asRuns.push_back(RunSeededCrates(m_xClock));
        while (Kelto_Physics_System::s_pxDynamicList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
        while (Kelto_Physics_System::s_pxExternallyControlledList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxExternallyControlledList->GetHandle());
        psFirst = &asRuns.front();
    }
    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Task_System::Shutdown();
    EXPECT_TRUE(asRuns[1] == *psFirst) << "run twice on one thread";
    EXPECT_TRUE(asRuns[2] == *psFirst) << "four workers";
    // After the workers are gone the update still steps, on the main thread.
    const u32 uStep = Kelto_Physics_System::GetStepNumber();
    m_xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();
    EXPECT_EQ(Kelto_Physics_System::GetStepNumber(), uStep + 1u);
}

