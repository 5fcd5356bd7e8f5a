/*
 * Pins down how single rigid bodies are created, listed, placed, turned, integrated and put to
 * sleep, and what inertia, hull, bounds and support points their shapes give. Many tests build a
 * body with MakeBody and then call one method or run Step, which repeats the order of the physics
 * step; others use a bare body with no definition. Two points matter throughout: the origin that
 * callers place, and the centre of mass kept in m_xPosition. Lists, gravity direction and time
 * scale belong to the system, so some tests set or clear them before they measure.
 */
#include <bit>
#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
typedef int (*CreateFunction)();

// Stores the definition before SetDefinition, which takes no argument and works on that member.
// The body is otherwise left as created, a dynamic one asleep and with gravity on, so tests that
// run steps wake it first.
Kelto_Physics_RigidBodyInstance* MakeBody(CreateFunction pfnCreate, Kelto_CollisionObject& xShape)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    pxBody->SetDefinition();
    return pxBody;
}

Kelto_AMatrix3x3 RotationAboutY(float fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return Kelto_AMatrix3x3(m);
}

// One fixed step of a dynamic body as the physics step runs it.
void Step(Kelto_Physics_RigidBodyInstance& xBody)
{
    // The touched flag is cleared first because it holds a body awake. A sleeping body is not
    // integrated, and the step acceleration is spent after one step, so it has to be set anew
    // before the next. UpdateSleep comes last, as it judges the movement that Integrate just made.
    xBody.SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, false);
    if (!xBody.IsAsleep())
    {
        xBody.Integrate();
        xBody.m_xStepAcceleration.Zero();
    }
    xBody.UpdateSleep();
}

using KeltoPhysicsRigidBody = KeltoPhysicsTest;
} // namespace

// Handles are given out in blocks of eight: the ninth body opens the block based at 8. Free places
// are sought in the newest block first, so the hole at 3 stays open while 9 to 15 are handed out
// and is filled only then, before any block at 16 is opened.
TEST_F(KeltoPhysicsRigidBody, HandlesComeFromTheNewestBlockFirst)
{
    int aiHandles[9];
    for (int i = 0; i < 9; ++i)
        aiHandles[i] = Kelto_Physics_RigidBodyInstance::CreateDynamic();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(aiHandles[i], i);
    Kelto_Physics_RigidBodyInstance::Destroy(3);
    EXPECT_EQ(Kelto_Physics_RigidBodyInstance::FromHandle(3), nullptr);
    // The block based at 8 is newer and still has room.
    EXPECT_EQ(Kelto_Physics_RigidBodyInstance::CreateDynamic(), 9);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(Kelto_Physics_RigidBodyInstance::CreateDynamic(), i);
    EXPECT_EQ(Kelto_Physics_RigidBodyInstance::CreateDynamic(), 3);

    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_Physics_RigidBodyInstance::FromHandle(-1), nullptr);
    EXPECT_TRUE(xCapture.Has("Invalid handle"));
    EXPECT_EQ(Kelto_Physics_RigidBodyInstance::FromHandle(1000), nullptr);
    EXPECT_TRUE(xCapture.Has("Handle does not correspond to any in list"));
}

TEST_F(KeltoPhysicsRigidBody, ListsLinkAtTheHeadAndUnlinkAnywhere)
{
    const int a = Kelto_Physics_RigidBodyInstance::CreateDynamic();
    const int b = Kelto_Physics_RigidBodyInstance::CreateDynamic();
    const int c = Kelto_Physics_RigidBodyInstance::CreateDynamic();
    const int s = Kelto_Physics_RigidBodyInstance::CreateStatic();
    const int e = Kelto_Physics_RigidBodyInstance::CreateExternallyControlled();
    Kelto_Physics_RigidBodyInstance* pxA = Kelto_Physics_RigidBodyInstance::FromHandle(a);
    Kelto_Physics_RigidBodyInstance* pxB = Kelto_Physics_RigidBodyInstance::FromHandle(b);
    Kelto_Physics_RigidBodyInstance* pxC = Kelto_Physics_RigidBodyInstance::FromHandle(c);
    // The newest body becomes the head, so the order is c, b, a. Static and externally controlled
    // bodies have lists of their own and do not appear among the dynamic ones.
    EXPECT_EQ(Kelto_Physics_System::GetFirstDynamicBody(), pxC);
    EXPECT_EQ(pxC->m_pxNextInstance, pxB);
    EXPECT_EQ(pxB->m_pxNextInstance, pxA);
    EXPECT_TRUE(Kelto_Physics_RigidBodyInstance::FromHandle(s)->IsStatic());
    EXPECT_EQ(Kelto_Physics_System::GetFirstStaticBody(), Kelto_Physics_RigidBodyInstance::FromHandle(s));
    EXPECT_TRUE(Kelto_Physics_RigidBodyInstance::FromHandle(e)->IsExternallyControlled());
    EXPECT_EQ(Kelto_Physics_System::GetFirstExternallyControlledBody(), Kelto_Physics_RigidBodyInstance::FromHandle(e));

    // Middle, then head, then the last one.
    Kelto_Physics_RigidBodyInstance::Destroy(b);
    // m_ppxPrevInstanceNextPointer holds the address of whichever pointer leads to this body, so
    // unlinking needs no walk through the list. For the head that address is the list variable
    // itself, which is why a must point at s_pxDynamicList once c is gone.
    EXPECT_EQ(pxC->m_pxNextInstance, pxA);
    EXPECT_EQ(pxA->m_ppxPrevInstanceNextPointer, &pxC->m_pxNextInstance);
    Kelto_Physics_RigidBodyInstance::Destroy(c);
    EXPECT_EQ(Kelto_Physics_System::GetFirstDynamicBody(), pxA);
    EXPECT_EQ(pxA->m_ppxPrevInstanceNextPointer, &Kelto_Physics_System::s_pxDynamicList);
    Kelto_Physics_RigidBodyInstance::Destroy(a);
    EXPECT_EQ(Kelto_Physics_System::GetFirstDynamicBody(), nullptr);

    // Destroying a static body marks the static set changed.
    Kelto_Physics_System::ClearStaticBroadphaseDirty();
    Kelto_Physics_RigidBodyInstance::Destroy(s);
    EXPECT_TRUE(Kelto_Physics_System::IsStaticBroadphaseDirty());
    Kelto_Physics_RigidBodyInstance::Destroy(s); // no body: nothing
}

TEST_F(KeltoPhysicsRigidBody, ConstructionDefaults)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    EXPECT_EQ(pxBody->m_uFlags, KELTO_RB_ASLEEP | KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED | KELTO_RB_GRAVITY_ENABLED);
    EXPECT_EQ(pxBody->m_uFlags2, 7u);
    EXPECT_EQ(pxBody->GetOwnerGuid(), 999u);
    EXPECT_EQ(pxBody->m_iNoCollisionHandle, -1);
    EXPECT_FLOAT_EQ(pxBody->m_fInverseMass, 1.0f);
    EXPECT_FLOAT_EQ(pxBody->m_fRestitution, 0.5f);
    EXPECT_FLOAT_EQ(pxBody->m_fLinearKeepPower, 0.999f);
    EXPECT_FLOAT_EQ(pxBody->m_fAngularKeepPower, 0.99f);
    EXPECT_EQ(pxBody->m_uCollisionCategory, 0xFFFFFFFFu);
    EXPECT_EQ(pxBody->GetEnvironmentCache().GetIgnoreFlags(), KeltoPolygonFlag_NoCollisions);
    EXPECT_EQ(pxBody->GetDefinition(), nullptr);
    EXPECT_GT(pxBody->GetBoundingBox().MinX, pxBody->GetBoundingBox().MaxX);
}

TEST_F(KeltoPhysicsRigidBody, BodyWithoutDefinitionIsReportedAndDisabled)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    pxBody->SetOwnerGuid(77);
    Kelto_TestAssertCapture xCapture;
    // The query itself notices the missing definition: it reports the handle in hex and the
    // owner's guid, and the body counts as disabled from then on.
    EXPECT_TRUE(pxBody->IsIgnored());
    EXPECT_TRUE(pxBody->IsDisabled());
    EXPECT_TRUE(xCapture.Has("Rigid body definition not yet set for object with handle 0x0 (entity guid 77). Flagging as ignore."));
}

// A step adds 1/90 s of rest time, so 67 steps make 0.744 s and 68 make 0.756 s: the limit for
// sleep lies between the two. The speed of 0.001 per step is below the rest threshold, so the
// count starts with the first step.
TEST_F(KeltoPhysicsRigidBody, FallsAsleepAtTheSixtyEighthStep)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
    pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
    pxBody->SetFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, false);
    pxBody->Wake();
    pxBody->SetLinearVelocity(Kelto_AVector3(0.001f, 0.0f, 0.0f));
    for (int iStep = 1; iStep <= 67; ++iStep)
    {
        Step(*pxBody);
        ASSERT_FALSE(pxBody->IsAsleep()) << "step " << iStep;
        EXPECT_TRUE(pxBody->HasFlag(KELTO_RB_AT_REST));
    }
    // At rest is not yet asleep: the body keeps its small speed through step 67, and only falling
    // asleep sets it to zero.
    EXPECT_NE(pxBody->m_xLinearVelocity.x, 0.0f);
    Step(*pxBody);
    EXPECT_TRUE(pxBody->IsAsleep());
    EXPECT_EQ(pxBody->m_xLinearVelocity, Kelto_AVector3(0.0f, 0.0f, 0.0f));

    // Something touching it keeps it awake whatever its rest time.
    pxBody->Wake();
    pxBody->m_fRestTime = 10.0f;
    pxBody->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);
    EXPECT_TRUE(pxBody->MustStayAwake());
}

// Speeds are distances per full step, and the distance actually covered shrinks with the time
// scale. The rest threshold shrinks alike, so 0.0045 counts as rest and 0.0055 as motion at either
// scale, while the rest time grows by the scaled step: 0.5 / 90 = 1/180 s.
TEST_F(KeltoPhysicsRigidBody, RestThresholdsFollowTheTimeScale)
{
    struct Case
    {
        float fTimeScale;
        float fVelocityPerStep;
        bool bAtRest;
        float fRestTime;
    };
    const Case axCases[] = {
        {1.0f, 0.0045f, true, 1.0f / 90.0f},
        {1.0f, 0.0055f, false, 0.0f},
        {0.5f, 0.0045f, true, 1.0f / 180.0f}, // moves 0.00225, under 0.0025
        {0.5f, 0.0055f, false, 0.0f},         // moves 0.00275
    };
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    for (const Case& c : axCases)
    {
        Kelto_Physics_System::SetTimeScale(c.fTimeScale);
        Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
        pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        pxBody->SetFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, false);
        // Without damping the distance is exactly speed times scale, 0.0045 * 0.5 = 0.00225; the
        // default keep factor would change it slightly.
        pxBody->SetLinearKeepFactor(1.0f);
        pxBody->Wake();
        pxBody->SetLinearVelocity(Kelto_AVector3(c.fVelocityPerStep, 0.0f, 0.0f));
        Step(*pxBody);
        EXPECT_EQ(pxBody->HasFlag(KELTO_RB_AT_REST), c.bAtRest) << c.fTimeScale << " " << c.fVelocityPerStep;
        EXPECT_NEAR(pxBody->m_fRestTime, c.fRestTime, 1e-7f);
        EXPECT_NEAR(pxBody->m_xPosition.x - pxBody->m_xPreviousPosition.x, c.fVelocityPerStep * c.fTimeScale, 1e-7f);
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

TEST_F(KeltoPhysicsRigidBody, InertiaOfSpheresAndBoxes)
{
    Kelto_CollisionObject_Box xTiny(-0.01f, 0.01f, -0.01f, 0.01f, -0.01f, 0.01f);
    Kelto_Physics_RigidBodyInstance* pxSphere = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xTiny);
    pxSphere->SetCollisionProxyKind(COLLISION_PROXY_SPHERE);
    pxSphere->SetInverseMass(2.0f);
    // For a solid sphere the inverse inertia is 2.5 * inverse mass / radius². The result 2000 =
    // 2.5 * 2 / 0.0025 shows that the radius counts as 0.05 although the box is far smaller;
    // without this floor a tiny body would get a huge inverse inertia.
    EXPECT_VEC_NEAR(pxSphere->GetInverseInertiaLocal(), Kelto_AVector3(2000.0f, 2000.0f, 2000.0f), 0.01f);

    Kelto_CollisionObject_Box xBox(-1.0f, 1.0f, -0.01f, 0.01f, -2.0f, 2.0f);
    // For a solid box the x entry is 3 * inverse mass / (hy² + hz²) with half extents h, and
    // likewise for the others. With mass 1 and half extents 1, 0.05 and 2 that is 3 / 4.0025 for
    // x.
    Kelto_Physics_RigidBodyInstance* pxBox = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xBox);
    // The thin axis counts as 0.05.
    EXPECT_VEC_NEAR(pxBox->GetInverseInertiaLocal(),
                    Kelto_AVector3(3.0f / (0.0025f + 4.0f), 3.0f / (1.0f + 4.0f), 3.0f / (1.0f + 0.0025f)), 1e-6f);
    // World inertia of a dynamic box turned about y: Rᵀ·D·R.
    pxBox->SetOrientation(RotationAboutY(0.5f * 3.14159265f), false);
    // The quarter turn swaps the roles of x and z: the world x entry is now the body's z value,
    // about 2.99, and the world z entry the body's x value, about 0.75.
    EXPECT_NEAR(pxBox->GetInverseInertiaWorld().GetElement(0, 0), 3.0f / (1.0f + 0.0025f), 1e-5f);
    EXPECT_NEAR(pxBox->GetInverseInertiaWorld().GetElement(2, 2), 3.0f / (0.0025f + 4.0f), 1e-5f);
}

// Zero inverse inertia means that no impulse can turn the body. Static and externally controlled
// bodies have it, and so do actors, unless they move as vehicles.
TEST_F(KeltoPhysicsRigidBody, WorldInertiaIsZeroForBodiesThatDoNotTurn)
{
    Kelto_CollisionObject_Box xShape(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    struct Case
    {
        const char* szName;
        CreateFunction pfnCreate;
        u32 uFlags;
        bool bZero;
    };
    const Case axCases[] = {
        {"static", &Kelto_Physics_RigidBodyInstance::CreateStatic, 0, true},
        {"external", &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled, 0, true},
        {"actor", &Kelto_Physics_RigidBodyInstance::CreateDynamic, KELTO_RB_ACTOR, true},
        {"vehicle actor", &Kelto_Physics_RigidBodyInstance::CreateDynamic, KELTO_RB_ACTOR | KELTO_RB_VEHICLE_MOVEMENT, false},
        {"dynamic", &Kelto_Physics_RigidBodyInstance::CreateDynamic, 0, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(c.pfnCreate, xShape);
        pxBody->SetFlag(c.uFlags, true);
        pxBody->UpdateInertia();
        EXPECT_EQ(pxBody->GetInverseInertiaWorld().GetElement(1, 1) == 0.0f, c.bZero) << c.szName;
        // An actor keeps its inverse mass: it can be pushed but not turned, whereas static and
        // external bodies report zero for both.
        EXPECT_EQ(pxBody->GetInverseMass(true) == 0.0f, c.pfnCreate != &Kelto_Physics_RigidBodyInstance::CreateDynamic)
            << c.szName;
    }
}

TEST_F(KeltoPhysicsRigidBody, NegativeOrNaNInverseMassIsNotStored)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    pxBody->SetInverseMass(0.25f);
    Kelto_TestAssertCapture xCapture;
    pxBody->SetInverseMass(-1.0f);
    EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), 0.25f);
    // NaN compares false with every number, so a plain test for less than zero would let it
    // through. Zero, by contrast, is a valid value and stands for infinite mass.
    pxBody->SetInverseMass(std::nanf(""));
    EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), 0.25f);
    EXPECT_TRUE(xCapture.Has("mass to infinite"));
    pxBody->SetInverseMass(0.0f);
    EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), 0.0f);
}

// The box reaches from y = 0 to 2, so its centre lies 1 above the point that SetPosition takes. A
// short jump keeps the old centre as the previous position, so the body counts as having moved; a
// very long one is reported and starts again with both positions equal.
TEST_F(KeltoPhysicsRigidBody, SetPositionTakesShortJumpsAsMotionAndLongOnesWithout)
{
    Kelto_CollisionObject_Box xShape(-1.0f, 1.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
    pxBody->SetOwnerGuid(12);
    Kelto_TestAssertCapture xCapture;
    pxBody->SetPosition(Kelto_AVector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(xCapture.Count(), 0u);
    EXPECT_EQ(pxBody->m_xPreviousPosition, Kelto_AVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(pxBody->m_xPosition, Kelto_AVector3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(pxBody->GetWorldVertices()[0], Kelto_AVector3(9.0f, 0.0f, -1.0f));

    pxBody->SetPosition(Kelto_AVector3(310.0f, 0.0f, 0.0f));
    EXPECT_TRUE(xCapture.Has("Object was just moved across a very large distance via SetPosition(). \nEntity guid is "
                             "12.Classification unknown\n Old centre of mass = 10.00,1.00,0.00\nNew centre of mass = "
                             "310.00,1.00,0.00"));
    EXPECT_EQ(pxBody->m_xPreviousPosition, pxBody->m_xPosition);
    // The bounds cover the previous and the current centre.
    EXPECT_FLOAT_EQ(pxBody->GetBoundingBox().MinX, 309.0f);

    // With its owner alive the report names the owner's class.
    struct Owner : Kelto_Entity_Server
    {
        Owner() : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, 12) {}
    };
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    new Owner;
    // Each report site speaks once per generation.
    Kelto_Assert_NewIgnoreGeneration();
    pxBody->SetPosition(Kelto_AVector3(10.0f, 0.0f, 0.0f));
    Kelto_Entity_System::DestroyAllEntities();
    EXPECT_TRUE(xCapture.Has("Entity guid is 12.Classification KeltoEntityClass_TimeTrigger\n")) << xCapture.Text();
}

TEST_F(KeltoPhysicsRigidBody, TeleportToTheSameOriginDoesNothing)
{
    Kelto_CollisionObject_Box xShape(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    Kelto_Physics_RigidBodyInstance* pxStatic = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateStatic, xShape);
    Kelto_Physics_RigidBodyInstance* pxExternal =
        MakeBody(&Kelto_Physics_RigidBodyInstance::CreateExternallyControlled, xShape);
    // The mark is cleared after the bodies are made, so that what follows can only come from the
    // teleports. Going to the present origin must leave it clear and the body asleep; otherwise a
    // repeated placement would wake a body for nothing.
    Kelto_Physics_System::ClearStaticBroadphaseDirty();
    pxStatic->TeleportPosition(pxStatic->GetOrigin());
    pxExternal->TeleportPosition(pxExternal->GetOrigin());
    EXPECT_FALSE(Kelto_Physics_System::IsStaticBroadphaseDirty());
    EXPECT_TRUE(pxExternal->IsAsleep());

    pxStatic->TeleportPosition(Kelto_AVector3(0.0f, 5.0f, 0.0f));
    pxExternal->TeleportPosition(Kelto_AVector3(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Kelto_Physics_System::IsStaticBroadphaseDirty());
    EXPECT_FALSE(pxExternal->IsAsleep());
    EXPECT_EQ(pxExternal->m_xPreviousPosition, pxExternal->m_xPosition);
}

TEST_F(KeltoPhysicsRigidBody, SetOrientationAboutTheCentreOrTheReferencePoint)
{
    // Centre of mass 1 m above the reference point.
    Kelto_CollisionObject_Box xShape(-1.0f, 1.0f, 0.0f, 2.0f, -3.0f, 3.0f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
    pxBody->SetPosition(Kelto_AVector3(5.0f, 0.0f, 0.0f));
    // Two placements, so that the previous centre trails by 0.5 in x; this motion has to survive
    // the turns below.
    pxBody->SetPosition(Kelto_AVector3(5.5f, 0.0f, 0.0f));
    const Kelto_AVector3 xMotion = pxBody->m_xPosition - pxBody->m_xPreviousPosition;
    // A quarter turn about z: the body's y axis points along -x.
    const Kelto_AMatrix3x3 xTurn(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    // True turns about the centre of mass, which stays at (5.5, 1, 0). The offset (0, 1, 0) from
    // origin to centre becomes (-1, 0, 0), and the origin is centre minus offset: (6.5, 1, 0).
    pxBody->SetOrientation(xTurn, true);
    EXPECT_VEC_NEAR(pxBody->m_xPosition, Kelto_AVector3(5.5f, 1.0f, 0.0f), 1e-6f);
    EXPECT_VEC_NEAR(pxBody->GetOrigin(), Kelto_AVector3(6.5f, 1.0f, 0.0f), 1e-6f);

    // False turns about the origin, which stays while the centre goes to (6.5, 1, 0) + (0, 1, 0) =
    // (6.5, 2, 0).
    pxBody->SetOrientation(Kelto_AMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    EXPECT_VEC_NEAR(pxBody->GetOrigin(), Kelto_AVector3(6.5f, 1.0f, 0.0f), 1e-6f);
    EXPECT_VEC_NEAR(pxBody->m_xPosition, Kelto_AVector3(6.5f, 2.0f, 0.0f), 1e-6f);
    // The previous centre is shifted along with the current one; otherwise the turn would look
    // like a movement of about 1.4 units.
    EXPECT_VEC_NEAR(pxBody->m_xPosition - pxBody->m_xPreviousPosition, xMotion, 1e-6f);
}

// World vertices are fixed by SetOrientation and TeleportPosition and stay as they are when
// position or orientation change by integration or direct writes. Code that reads them after a
// step gets the corners of the last turn or placement, not of the present pose.
TEST_F(KeltoPhysicsRigidBody, WorldVerticesAreThoseOfTheLastTurnOrPlacementWhateverMovedSince)
{
    struct Pose
    {
        Kelto_AMatrix3x3 m_xOrientation;
        Kelto_AVector3 m_xOrigin;
    };
    auto PoseOf = [](const Kelto_Physics_RigidBodyInstance& xBody) { return Pose{xBody.m_xOrientation, xBody.GetOrigin()}; };
    // Each case works on a body placed at (5, 0, 0) and answers the pose its vertices must show.
    struct Case
    {
        const char* szName;
        // The lambdas below capture nothing, as only then do they convert to function pointers;
        // that is why PoseOf is handed to them as an argument.
        Pose (*pfnRun)(Kelto_Physics_RigidBodyInstance& xBody, Pose (*pfnPoseOf)(const Kelto_Physics_RigidBodyInstance&));
    };
    const Case axCases[] = {
        {"a turn about the centre",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.3f), true);
             return PoseOf(b);
         }},
        {"a turn about the reference point",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(-1.1f), false);
             return PoseOf(b);
         }},
        {"a turn, then the centre moves and the bounds follow",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.7f), true);
             const Pose xTurned = PoseOf(b);
             b.m_xPosition += Kelto_AVector3(0.25f, -0.5f, 1.0f);
             b.UpdateBounds(false);
             return xTurned;
         }},
        {"a turn, then the orientation is written directly",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.7f), false);
             const Pose xTurned = PoseOf(b);
             // A direct write is no turn. Vertices worked out late from the live orientation would
             // show 2.0 rad instead of 0.7.
             b.m_xOrientation = RotationAboutY(2.0f);
             return xTurned;
         }},
        {"two turns: the later one",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.3f), true);
             b.SetOrientation(RotationAboutY(1.9f), false);
             return PoseOf(b);
         }},
        {"a turn, then a placement",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.3f), true);
             b.TeleportPosition(Kelto_AVector3(-4.0f, 2.0f, 7.5f));
             return PoseOf(b);
         }},
        {"a turn, then an integration step",
         [](Kelto_Physics_RigidBodyInstance& b, Pose (*PoseOf)(const Kelto_Physics_RigidBodyInstance&)) {
             b.SetOrientation(RotationAboutY(0.3f), true);
             const Pose xTurned = PoseOf(b);
             b.m_xLinearVelocity = Kelto_AVector3(0.01f, 0.02f, -0.03f);
             b.m_xAngularVelocity = Kelto_AVector3(0.0f, 0.05f, 0.0f);
             // Both velocities are non-zero, so the step moves and turns the body; the vertices
             // still have to show the pose from before it.
             Step(b);
             return xTurned;
         }},
    };
    // Centre of mass off the reference point, so that the turns move the origin.
    Kelto_CollisionObject_Box xShape(-1.0f, 1.5f, 0.0f, 2.0f, -3.0f, 0.5f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
        pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        pxBody->Wake();
        pxBody->TeleportPosition(Kelto_AVector3(5.0f, 0.0f, 0.0f));
        const Pose xPose = c.pfnRun(*pxBody, +PoseOf);
        // A placement computes the vertices there and then: the twin shows what the pose gives.
        Kelto_Physics_RigidBodyInstance* pxTwin = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
        // The orientation must be in place before the teleport, which computes the vertices from
        // it. The tested body may get there by another path, yet both must end in the same
        // numbers.
        pxTwin->m_xOrientation = xPose.m_xOrientation;
        pxTwin->TeleportPosition(xPose.m_xOrigin);
        ASSERT_EQ(pxBody->GetNumHullVertices(), 8u);
        for (u32 i = 0; i < pxBody->GetNumHullVertices(); ++i)
        {
            const Kelto_AVector3& a = pxBody->GetWorldVertices()[i];
            const Kelto_AVector3& b = pxTwin->GetWorldVertices()[i];
            // Compared as bits, so that even the last digit and the sign of a zero have to agree.
            EXPECT_EQ(std::bit_cast<u32>(a.x), std::bit_cast<u32>(b.x)) << "vertex " << i;
            EXPECT_EQ(std::bit_cast<u32>(a.y), std::bit_cast<u32>(b.y)) << "vertex " << i;
            EXPECT_EQ(std::bit_cast<u32>(a.z), std::bit_cast<u32>(b.z)) << "vertex " << i;
        }
        // Each corner of the hull is the pose's image of the definition's corner.
        for (u32 i = 0; i < pxBody->GetNumHullVertices(); ++i)
        {
            const Kelto_AVector3 xLocal = pxBody->GetHullVertex(i);
            const Kelto_AMatrix3x3& R = xPose.m_xOrientation;
            // Rows are the body's axes in the world, so a corner is x * row 0 + y * row 1 + z *
            // row 2 plus the origin. This works because GetHullVertex is measured from the
            // reference point, not from the centre of mass.
            const Kelto_AVector3 xExpected(
                xLocal.x * R.GetElement(0, 0) + xLocal.y * R.GetElement(1, 0) + xLocal.z * R.GetElement(2, 0),
                xLocal.x * R.GetElement(0, 1) + xLocal.y * R.GetElement(1, 1) + xLocal.z * R.GetElement(2, 1),
                xLocal.x * R.GetElement(0, 2) + xLocal.y * R.GetElement(1, 2) + xLocal.z * R.GetElement(2, 2));
            EXPECT_VEC_NEAR(pxBody->GetWorldVertices()[i], xExpected + xPose.m_xOrigin, 1e-5f);
        }
        Kelto_Physics_RigidBodyInstance::Destroy(pxTwin->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

TEST_F(KeltoPhysicsRigidBody, BoxHullTables)
{
    Kelto_CollisionObject_Box xShape(-1.0f, 1.0f, 0.0f, 2.0f, -3.0f, 3.0f);
    Kelto_Physics_RigidBodyDefinition xDefinition(&xShape);
    EXPECT_FLOAT_EQ(xDefinition.m_fHalfExtentX, 1.0f);
    EXPECT_FLOAT_EQ(xDefinition.m_fHalfExtentY, 1.0f);
    EXPECT_FLOAT_EQ(xDefinition.m_fHalfExtentZ, 3.0f);
    EXPECT_EQ(xDefinition.m_xCentreOffset, Kelto_AVector3(0.0f, 1.0f, 0.0f));
    const Kelto_Physics_RigidBodyHull& xHull = *xDefinition.m_pxHull;
    ASSERT_EQ(xHull.m_uNumVertices, 8u);
    // Corner 5 has x and z at their maximum and y at its minimum. Its normal is (1, -1, 1) / √3:
    // the signs of the corner count, not the uneven half extents 1, 1 and 3.
    EXPECT_EQ(xHull.m_pxVertices[5], Kelto_AVector3(1.0f, 0.0f, 3.0f));
    EXPECT_EQ(xHull.m_pxVertexNormals[5], Kelto_AVector3(0.57735056f, -0.57735056f, 0.57735056f));
    EXPECT_EQ(xHull.m_pxEdges[7].m_usVertexA, 6);
    EXPECT_EQ(xHull.m_pxEdges[7].m_usVertexB, 7);
    EXPECT_VEC_NEAR(xHull.m_pxEdges[7].m_xNormal, Kelto_AVector3(0.70710677f, 0.70710677f, 0.0f), 1e-6f);
    // Every triangle's normal agrees with its winding and points out of the box.
    for (u32 t = 0; t < xHull.m_uNumTriangles; ++t)
    {
        const Kelto_AVector3& a = xHull.m_pxVertices[xHull.m_pusTriangleIndices[t * 3]];
        const Kelto_AVector3& b = xHull.m_pxVertices[xHull.m_pusTriangleIndices[t * 3 + 1]];
        const Kelto_AVector3& c = xHull.m_pxVertices[xHull.m_pusTriangleIndices[t * 3 + 2]];
        Kelto_AVector3 n = (b - a) ^ (c - a);
        n.Normalise();
        EXPECT_VEC_NEAR(n, xHull.m_pxTriangleNormals[t], 1e-6f);
    }

    // Nine edges make a three-sided bipyramid: three around the middle and three to each tip.
    // Corner 4 is a tip at the given height 3, and the hull belongs to the caller, who deletes it.
    Kelto_Physics_RigidBodyHull* pxPyramid = Kelto_Physics_RigidBodyHull::CreateBipyramidHull(2.0f, 3.0f);
    EXPECT_EQ(pxPyramid->m_uNumEdges, 9u);
    EXPECT_EQ(pxPyramid->m_pxVertices[4], Kelto_AVector3(0.0f, 3.0f, 0.0f));
    delete pxPyramid;
}

TEST_F(KeltoPhysicsRigidBody, BoundsOfATurnedCubeAndOfSpheres)
{
    Kelto_CollisionObject_Box xCube(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xCube);
    pxBody->SetOrientation(RotationAboutY(0.25f * 3.14159265f), true);
    EXPECT_NEAR(pxBody->GetBoundingBox().MaxX, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(pxBody->GetBoundingBox().MinZ, -std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(pxBody->GetBoundingBox().MaxY, 1.0f, 1e-5f);

    // A sphere ignores the turn and uses radius 1. The bounds span the previous centre at x = 0
    // and the present one at 3, hence -1 to 4.
    pxBody->SetCollisionProxyKind(COLLISION_PROXY_SPHERE);
    pxBody->SetPosition(Kelto_AVector3(3.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(pxBody->GetBoundingBox().MinX, -1.0f);
    EXPECT_FLOAT_EQ(pxBody->GetBoundingBox().MaxX, 4.0f);
}

TEST_F(KeltoPhysicsRigidBody, SupportPointsOfBoxesAndCapsules)
{
    Kelto_CollisionObject_Box xBox(-1.0f, 1.0f, -2.0f, 2.0f, -3.0f, 3.0f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xBox);
    Kelto_AVector3 axPoints[4];
    // The points are those farthest against the given direction: with (0, -1, 0) the four corners
    // of the face at y = 2. The array needs room for such a full face.
    ASSERT_EQ(pxBody->GetSupportPoints(Kelto_AVector3(0.0f, -1.0f, 0.0f), axPoints), 4u);
    for (const Kelto_AVector3& p : axPoints)
    {
        EXPECT_FLOAT_EQ(p.y, 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.z), 3.0f);
    }
    const float r = 0.70710677f;
    ASSERT_EQ(pxBody->GetSupportPoints(Kelto_AVector3(r, r, 0.0f), axPoints), 2u);
    EXPECT_EQ(axPoints[0], Kelto_AVector3(-1.0f, -2.0f, 3.0f));
    EXPECT_EQ(axPoints[1], Kelto_AVector3(-1.0f, -2.0f, -3.0f));
    // A direction with three non-zero parts leaves one winner: the corner (-1, -2, -3) scores
    // -3.48 along it, the next one -2.28.
    ASSERT_EQ(pxBody->GetSupportPoints(Kelto_AVector3(0.6f, 0.48f, 0.64f), axPoints), 1u);
    EXPECT_EQ(axPoints[0], Kelto_AVector3(-1.0f, -2.0f, -3.0f));
    EXPECT_VEC_NEAR(pxBody->GetLongestAxis(), Kelto_AVector3(0.0f, 0.0f, 3.0f), 0.0f);

    // A capsule of radius 0.5 along y with half length 2: its ends are 2 m from the centre.
    Kelto_CollisionObject_Box xCapsule(-0.5f, 0.5f, -2.0f, 2.0f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxCapsule = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xCapsule);
    pxCapsule->SetCollisionProxyKind(COLLISION_PROXY_SPHERES);
    ASSERT_EQ(pxCapsule->GetSupportPoints(Kelto_AVector3(0.0f, -1.0f, 0.0f), axPoints), 1u);
    EXPECT_VEC_NEAR(axPoints[0], Kelto_AVector3(0.0f, 2.0f, 0.0f), 1e-6f);
    // The end spheres sit at y = ±1.5, as the half length 2 includes the radius 0.5. Both tie for
    // a sideways direction, yet the capsule gives one point, here from the lower end.
    ASSERT_EQ(pxCapsule->GetSupportPoints(Kelto_AVector3(1.0f, 0.0f, 0.0f), axPoints), 1u);
    EXPECT_VEC_NEAR(axPoints[0], Kelto_AVector3(-0.5f, -1.5f, 0.0f), 1e-6f);
    pxCapsule->UpdateBounds(false);
    // The bounds take the capsule as a sphere of radius 2, its half length, so they hold for any
    // orientation but are wide in x.
    EXPECT_FLOAT_EQ(pxCapsule->GetBoundingBox().MaxX, 2.0f);
    EXPECT_EQ(pxCapsule->GetLongestAxis(), Kelto_AVector3(0.0f, 0.0f, 0.0f));
}

TEST_F(KeltoPhysicsRigidBody, IntegrationMovesDampsAndTurnsTheBody)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
    pxBody->Wake();
    pxBody->SetLinearVelocity(Kelto_AVector3(0.1f, 0.0f, 0.0f));
    pxBody->SetAngularVelocity(Kelto_AVector3(0.0f, 0.01f, 0.0f));
    pxBody->m_xStepAcceleration = Kelto_AVector3(0.0f, -0.001f, 0.0f);
    // Velocity is updated before position: 0.1 * 0.999 = 0.0999, and the body moves by that, not
    // by 0.1. Gravity is switched on, yet y shows only the -0.001 handed in, so Integrate relies
    // on its caller for the acceleration.
    pxBody->Integrate();
    EXPECT_VEC_NEAR(pxBody->m_xLinearVelocity, Kelto_AVector3(0.0999f, -0.001f, 0.0f), 1e-7f);
    EXPECT_VEC_NEAR(pxBody->m_xPosition, Kelto_AVector3(0.0999f, -0.001f, 0.0f), 1e-7f);
    EXPECT_EQ(pxBody->m_xPreviousPosition, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    // Turned by 0.0099 rad about y and still orthonormal.
    const float fAngle = 0.0099f;
    EXPECT_NEAR(pxBody->m_xOrientation.GetElement(0, 2), -fAngle, 1e-4f);
    Kelto_AVector3 r0(pxBody->m_xOrientation.GetElement(0, 0), pxBody->m_xOrientation.GetElement(0, 1),
                      pxBody->m_xOrientation.GetElement(0, 2));
    EXPECT_NEAR(r0.Magnitude(), 1.0f, 1e-6f);

    // Fixed rotation holds identity.
    pxBody->SetFlag(KELTO_RB_FIXED_ROTATION, true);
    // The angular velocity is still there, but the first axis is exactly x again: the turn made
    // before is undone, not just stopped.
    pxBody->Integrate();
    EXPECT_EQ(pxBody->m_xOrientation.GetElement(0, 0), 1.0f);
}

TEST_F(KeltoPhysicsRigidBody, RotationModesKeepTheBodyUpright)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody = MakeBody(&Kelto_Physics_RigidBodyInstance::CreateDynamic, xShape);
    // Tilted by 60 degrees about z.
    const float c = 0.5f, s = 0.8660254f;
    const Kelto_AMatrix3x3 xTilted(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);

    pxBody->m_xOrientation = xTilted;
    pxBody->SetFlag(KELTO_RB_KEEP_UPRIGHT, true);
    pxBody->ApplyRotationMode();
    EXPECT_EQ(pxBody->m_xOrientation.GetElement(1, 1), 1.0f);
    EXPECT_EQ(pxBody->m_xOrientation.GetElement(2, 2), 1.0f);
    pxBody->SetFlag(KELTO_RB_KEEP_UPRIGHT, false);

    // Limited tilt leaves 22.5 degrees.
    pxBody->m_xOrientation = xTilted;
    pxBody->SetFlag(KELTO_RB_LIMITED_TILT, true);
    // Element (1, 1) is the cosine of the tilt, 0.5 before and about 0.924 after. The sign of (1,
    // 0) shows that the body still leans the same way.
    pxBody->ApplyRotationMode();
    EXPECT_NEAR(pxBody->m_xOrientation.GetElement(1, 1), std::cos(22.5f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(pxBody->m_xOrientation.GetElement(1, 0), -std::sin(22.5f * 3.14159265f / 180.0f), 1e-5f);
    pxBody->SetFlag(KELTO_RB_LIMITED_TILT, false);

    // Vehicles turn back by 0.006 rad per step while more than 60 degrees off.
    pxBody->m_xOrientation = Kelto_AMatrix3x3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    pxBody->SetFlag(KELTO_RB_VEHICLE_MOVEMENT, true);
    // From a tilt of 90 degrees, two steps in this frame turn the body back by 2 * 0.006 = 0.012
    // rad, which makes the cosine of the tilt sin(0.012).
    Kelto_Physics_System::SetStepsThisFrame(2.0f);
    pxBody->ApplyRotationMode();
    EXPECT_NEAR(pxBody->m_xOrientation.GetElement(1, 1), std::sin(0.012f), 1e-4f);
    pxBody->m_xOrientation = Kelto_AMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    pxBody->ApplyRotationMode();
    EXPECT_EQ(pxBody->m_xOrientation.GetElement(1, 1), 1.0f);
}

TEST_F(KeltoPhysicsRigidBody, FrameContactFlagsClearOnlyInTheFirstSubStep)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    pxBody->SetFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_ON_GROUND, true);
    Kelto_Physics_System::SetFirstSubStep(false);
    // Flags gathered in an earlier step of the same frame have to last until the frame ends, so a
    // later step clears nothing.
    pxBody->ClearFrameContactFlags();
    EXPECT_TRUE(pxBody->HasFlag(KELTO_RB_TOUCHED_ANYTHING));
    Kelto_Physics_System::SetFirstSubStep(true);
    pxBody->ClearFrameContactFlags();
    EXPECT_FALSE(pxBody->HasFlag(KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_ON_GROUND | KELTO_RB_GROUND_CONTACT));
    // Ground contact is not just cleared but carried over, so the new frame can tell that the body
    // had it before.
    EXPECT_TRUE(pxBody->HasFlag(KELTO_RB_HAD_GROUND_CONTACT));
}

TEST_F(KeltoPhysicsRigidBody, ConstraintListReportsAMissingEntry)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    // Made-up addresses are enough because the list only stores and compares pointers; nothing may
    // look inside them.
    Kelto_Physics_Constraint* pxA = reinterpret_cast<Kelto_Physics_Constraint*>(0x1000);
    pxBody->AddConstraint(pxA);
    EXPECT_TRUE(pxBody->HasConstraints());
    Kelto_TestAssertCapture xCapture;
    pxBody->RemoveConstraint(reinterpret_cast<Kelto_Physics_Constraint*>(0x2000));
    EXPECT_TRUE(xCapture.Has("Attempting to erase element that is not in this list"));
    pxBody->RemoveConstraint(pxA);
    EXPECT_FALSE(pxBody->HasConstraints());
}

TEST_F(KeltoPhysicsRigidBody, GravityDirectionIsTheBodysOwnOrTheSystems)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    // The direction is normalised on entry: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(3.0f, 4.0f, 0.0f));
    EXPECT_VEC_NEAR(pxBody->GetGravityDirection(), Kelto_AVector3(0.6f, 0.8f, 0.0f), 1e-6f);
    {
        Kelto_TestAssertCapture xCapture;
        // A zero vector has no direction to normalise, so it is reported once and the former
        // direction stays.
        Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(xCapture.Count(), 1u);
    }
    EXPECT_VEC_NEAR(Kelto_Physics_System::GetGravityDirection(), Kelto_AVector3(0.6f, 0.8f, 0.0f), 1e-6f);
    pxBody->SetOwnGravityDirection(Kelto_AVector3(0.0f, 0.0f, -5.0f));
    EXPECT_VEC_NEAR(pxBody->GetGravityDirection(), Kelto_AVector3(0.6f, 0.8f, 0.0f), 1e-6f);
    pxBody->SetFlag(KELTO_RB_OWN_GRAVITY_DIRECTION, true);
    EXPECT_EQ(pxBody->GetGravityDirection(), Kelto_AVector3(0.0f, 0.0f, -1.0f));
    // The direction belongs to the system and outlives the body, so the tilted one is not left to
    // later tests.
    Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, 1.0f, 0.0f));
}
