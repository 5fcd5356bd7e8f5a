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
    // A crate at rest, woken every frame; a stack of two; a crate dropped from 2 m; a pile of ten.
    Kelto_Physics_RigidBodyInstance* pxResting = Crate(Kelto_AVector3(-10.0f, -0.5f, 0.0f));
    std::vector<Kelto_Physics_RigidBodyInstance*> apxStack;
    for (int i = 0; i < 2; ++i)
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
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(apxStack[static_cast<size_t>(i)]->m_xPosition.x, 0.0f, 0.05f) << i;
        EXPECT_NEAR(apxStack[static_cast<size_t>(i)]->m_xPosition.y, -0.5f - static_cast<float>(i), 0.05f) << i;
    }
    EXPECT_NEAR(pxDropped->m_xPosition.y, -0.5f, 0.02f);
    for (const Kelto_Physics_RigidBodyInstance* p : apxPile)
        EXPECT_GT(p->m_xPosition.y, -12.0f);
}
