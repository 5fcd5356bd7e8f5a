/*
 * Tests how a vehicle body follows the ground and how a body's environment contacts are solved, by
 * calling those steps directly instead of running the whole physics update. The fixture loads
 * floors and builds a box-shaped vehicle with gravity off, so that a change in its pose comes from
 * the call under test. Two tests drive FollowGround, one with the ground query and one with the
 * contact method, chosen by a global switch. The last adds contacts by hand and checks which of
 * them the solver used.
 */
#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// Up is -y. 0-3: a level floor at y = 0; 4-7: a floor falling away by 0.0524 m per m towards +z.
std::vector<Kelto_Vector_3> SceneVerticesPhysicsVehicle()
{
    return {{-10.0f, 0.0f, -10.0f}, {10.0f, 0.0f, -10.0f},    {10.0f, 0.0f, 10.0f},    {-10.0f, 0.0f, 10.0f},
            {-10.0f, -0.524f, -10.0f}, {10.0f, -0.524f, -10.0f}, {10.0f, 0.524f, 10.0f}, {-10.0f, 0.524f, 10.0f}};
}

class KeltoPhysicsVehicle : public KeltoPhysicsSceneTest
{
protected:
    // A failed ASSERT returns from this function only; the calling test carries on.
    void Load(std::vector<Kelto_TestEnvironmentPolygon> axPolys)
    {
        ASSERT_TRUE(LoadScene(axPolys, SceneVerticesPhysicsVehicle()));
    }
    Kelto_Physics_RigidBodyInstance* Vehicle(const Kelto_AVector3& xCentre)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        // The definition is given the address of the fixture's shape, so the fixture must outlive
        // the body. It does, since TearDown destroys any bodies left before the members go.
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xCentre);
        pxBody->SetFlag(KELTO_RB_ACTOR | KELTO_RB_VEHICLE_MOVEMENT, true);
        pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        // The cache the vehicle query walks is the one the actor move refreshed.
        pxBody->UpdateBounds(true);
        return pxBody;
    }
    // With up at -y, the underside is the face at y = +0.5: a centre at -0.505 leaves it 0.005
    // above a floor at 0.
    Kelto_CollisionObject_Box m_xShape{-1.0f, 1.0f, -0.5f, 0.5f, -2.0f, 2.0f};
};
} // namespace

TEST_F(KeltoPhysicsVehicle, QueryMethodTiltsTowardsTheGroundBySmallStepsAndStaysLevelOnFlatGround)
{
    struct Case
    {
        const char* szName;
        Kelto_TestEnvironmentPolygon xGround;
        float fCentreY;
        float fSteps;
        u32 uFrames;
        float fExpectedTilt;
    };
    // On the falling floor the back corners touch: the box may tilt 0.005 n s a frame.
    const float fBack = -2.0f * 0.0524f - 0.5f - 0.005f;
    // fBack is -0.1048 - 0.5 - 0.005 = -0.6098. At the back corners, z = -2, the floor is at
    // -0.1048 and the underside at -0.1098, a gap of 0.005. At the front, z = 2, the floor is at
    // +0.1048, about 0.215 below the box, which leaves it room to tilt.
    const Case axCases[] = {
        {"level on flat ground", Kelto_TestQuad(0, 1, 2, 3), -0.505f, 1.0f, 3, 0.0f},
        {"falling floor, one step a frame", Kelto_TestQuad(4, 5, 6, 7), fBack, 1.0f, 1, 0.005f},
        {"falling floor, two steps a frame", Kelto_TestQuad(4, 5, 6, 7), fBack, 2.0f, 1, 0.01f},
    };
    for (const Case& c : axCases)
    {
        // The ground has to be in place before Vehicle runs, because the bounds update in there
        // refreshes the cache that the query walks.
        Load({c.xGround});
        Kelto_Physics_System::SetStepsThisFrame(c.fSteps);
        Kelto_Physics_RigidBodyInstance* pxVehicle = Vehicle(Kelto_AVector3(0.0f, c.fCentreY, 0.0f));
        for (u32 i = 0; i < c.uFrames; ++i)
            pxVehicle->FollowGround();
        // The angle between the body's y axis and world y.
        const float fTilt = std::acos(Kelto_Maths::Min(1.0f, pxVehicle->m_xOrientation.GetElement(1, 1)));
        // Min caps the cosine at 1, as acos of anything greater is NaN. One float step below 1
        // already gives about 3.5e-4 rad, more than the tolerance, so the flat case needs the
        // element to be no less than 1.
        EXPECT_NEAR(fTilt, c.fExpectedTilt, 2e-4f) << c.szName;
        EXPECT_NEAR(pxVehicle->m_xOrientation.GetElement(1, 0), 0.0f, 1e-6f) << c.szName; // no roll
        EXPECT_TRUE(pxVehicle->HasFlag(KELTO_RB_GROUND_CONTACT)) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxVehicle->GetHandle());
    }
}

TEST_F(KeltoPhysicsVehicle, ContactMethodDropsSpinAboutGravity)
{
    // The switch is global and the fixture does not set it by name, so the test turns it back on
    // at its end. The checks are EXPECTs, which carry on after a failure, so that line is still
    // reached.
    Kelto_Physics_System::SetNewVehicleMethod(false);
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xSpin;
        bool bTurns;
        Kelto_AVector3 xSpinAfter;
    };
    // The y part of the spin is dropped and the rest is scaled by 0.8: 0.001 becomes 0.0008, and
    // 0.0004 becomes 0.00032. The scaling applies even where the spin is too small to turn the
    // body.
    const Case axCases[] = {
        {"about gravity", Kelto_AVector3(0.0f, 0.0003f, 0.0f), false, Kelto_AVector3(0.0f, 0.0f, 0.0f)},
        {"below the dead band", Kelto_AVector3(0.0004f, 0.0f, 0.0f), false, Kelto_AVector3(0.00032f, 0.0f, 0.0f)},
        {"pitching", Kelto_AVector3(0.001f, 0.0003f, 0.0f), true, Kelto_AVector3(0.0008f, 0.0f, 0.0f)},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* pxVehicle = Vehicle(Kelto_AVector3(0.0f, -5.0f, 0.0f));
        pxVehicle->m_xAngularVelocity = c.xSpin;
        pxVehicle->FollowGround();
        EXPECT_VEC_NEAR(pxVehicle->m_xAngularVelocity, c.xSpinAfter, 1e-7f);
        // An exact comparison works here: turning by 0.001 about x brings this cosine about 5e-7
        // below 1, several float steps.
        EXPECT_EQ(pxVehicle->m_xOrientation.GetElement(1, 1) != 1.0f, c.bTurns) << c.szName;
        // It drops and rises back, a millimetre higher.
        EXPECT_NEAR(pxVehicle->m_xPosition.y, -5.001f, 1e-5f) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxVehicle->GetHandle());
    }
    Kelto_Physics_System::SetNewVehicleMethod(true);
}

TEST_F(KeltoPhysicsVehicle, ContactSolveTakesTheFirstFiftyPoints)
{
    struct Case
    {
        u32 uUpPoints;
        float fSidewaysAfter;
    };
    // Points lie on the lines of their normals through the centre, so no contact turns the body.
    const Case axCases[] = {{50, -0.5f}, {10, 0.0f}};
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        pxBody->SetDefinition();
        // The ten sideways points come first, so they end the list.
        for (u32 i = 0; i < 10; ++i)
            pxBody->AddEnvironmentContact(Kelto_AVector3(-0.01f * static_cast<float>(i + 1), 0.0f, 0.0f),
                                          Kelto_AVector3(1.0f, 0.0f, 0.0f), 0.0f);
        // Added last, these stand at the front of the list. With 50 of them the limit is used up
        // before any sideways point; with 10, all 20 points fit within it.
        for (u32 i = 0; i < c.uUpPoints; ++i)
            pxBody->AddEnvironmentContact(Kelto_AVector3(0.0f, 0.01f * static_cast<float>(i + 1), 0.0f),
                                          Kelto_AVector3(0.0f, -1.0f, 0.0f), 0.0f);
        pxBody->m_xLinearVelocity = Kelto_AVector3(-0.5f, 0.5f, 0.0f);
        pxBody->SolveEnvironmentContacts(true);
        EXPECT_NEAR(pxBody->m_xLinearVelocity.y, 0.0f, 1e-6f) << c.uUpPoints;
        // The body starts out moving against both sets of normals at 0.5. The upward points are
        // solved in both cases, so y ends at 0, but x keeps its -0.5 when the sideways points lie
        // beyond the fiftieth.
        EXPECT_NEAR(pxBody->m_xLinearVelocity.x, c.fSidewaysAfter, 1e-6f) << c.uUpPoints;
        // Exactly zero: each point's offset is parallel to its normal, so the cross product that
        // would give spin vanishes.
        EXPECT_EQ(pxBody->m_xAngularVelocity, Kelto_AVector3(0.0f, 0.0f, 0.0f));
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}
