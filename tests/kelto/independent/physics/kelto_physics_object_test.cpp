/*
 * Creates physics objects through their pool and checks what each call leaves on the object, on
 * its rigid body and in the system's lists. An object is mostly a front: setters convert and clamp
 * a value and pass it to the body, so many checks write through the object and read the body, or
 * set body fields directly and read through the object. Velocities are per second at the object
 * and per step of 1/90 s on the body, which explains most expected numbers. Error paths are
 * checked by the text of captured asserts.
 */
#include <cmath>
#include <vector>

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
using KeltoPhysicsObject = KeltoPhysicsTest;

// Gives an answer that is easy to recognise: an object that ignores flags 2 after Create must have
// asked this provider.
u16 IgnoreTwo() { return 2; }
} // namespace

// Slots come in blocks of 16. The first 16 objects fill handles 0 to 15, so the seventeenth opens
// a second block at 16. A slot freed in the older block waits until the newer block is full.
TEST_F(KeltoPhysicsObject, HandlesComeFromTheNewestBlockFirst)
{
    std::vector<Kelto_Physics_Object*> axObjects;
    for (int i = 0; i < 17; ++i)
        axObjects.push_back(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    EXPECT_EQ(axObjects[16]->m_iPoolHandle, 16);
    EXPECT_EQ(axObjects[16]->GetHandle(), 16);
    // Handle 3 is free from here on, yet the next object gets 17, because the second block still
    // has room.
    Kelto_Physics_Object::Destroy(axObjects[3]);
    EXPECT_EQ(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC)->m_iPoolHandle, 17);
    for (int i = 18; i < 32; ++i)
        EXPECT_EQ(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC)->m_iPoolHandle, i);
    // Handles 16 to 31 are now taken, so the search falls back to the first block and reuses the
    // one hole in it.
    EXPECT_EQ(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC)->m_iPoolHandle, 3);
    // Destroying null must simply return; there is nothing to check afterwards.
    Kelto_Physics_Object::Destroy(nullptr);
}

TEST_F(KeltoPhysicsObject, CreateSetsEachTypeUp)
{
    struct Case
    {
        u32 uType;
        // The address of the list head, not the head itself: the head changes as bodies are added,
        // so it has to be read after Create and not when the table is built.
        Kelto_Physics_RigidBodyInstance* const* ppxList;
        bool bAsleep;
        u32 uRotationMode;
        float fFriction;
    };
    const Case axCases[] = {
        {KELTO_PHYSICS_OBJECT_STATIC, &Kelto_Physics_System::s_pxStaticList, true, KELTO_PHYSICS_ROTATION_FREE, 1.0f},
        {KELTO_PHYSICS_OBJECT_ACTOR, &Kelto_Physics_System::s_pxDynamicList, true, KELTO_PHYSICS_ROTATION_FIXED, 0.0f},
        {KELTO_PHYSICS_OBJECT_DYNAMIC, &Kelto_Physics_System::s_pxDynamicList, true, KELTO_PHYSICS_ROTATION_FREE, 1.0f},
        // Its SetPosition wakes an externally controlled body.
        {KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, &Kelto_Physics_System::s_pxExternallyControlledList, false,
         KELTO_PHYSICS_ROTATION_FREE, 1.0f},
    };
    // Set before the first Create, because the objects made below are expected to start with the
    // provider's flags.
    Kelto_Physics_Object::SetDefaultPolygonFlagsProvider(&IgnoreTwo);
    for (const Case& c : axCases)
    {
        Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(c.uType);
        // Stops here on null, as the checks below go through the pointer.
        ASSERT_NE(pxObject, nullptr);
        EXPECT_EQ(pxObject->GetType(), c.uType);
        EXPECT_TRUE(ListHolds(*c.ppxList, pxObject->GetRigidBodyInstance())) << c.uType;
        EXPECT_EQ(pxObject->IsAsleep(), c.bAsleep) << c.uType;
        EXPECT_EQ(pxObject->GetRotationMode(), c.uRotationMode) << c.uType;
        EXPECT_FLOAT_EQ(pxObject->GetFriction(), c.fFriction);
        EXPECT_EQ(pxObject->GetPolygonFlagsToIgnore(), 2);
        EXPECT_EQ(pxObject->GetRigidBodyInstance()->IsActor(), c.uType == KELTO_PHYSICS_OBJECT_ACTOR);
    }
    // The provider belongs to the class and not to one object, so it is taken out again once the
    // cases are done.
    Kelto_Physics_Object::SetDefaultPolygonFlagsProvider(nullptr);
}

// The known types are 0 to 3. The values tried are the first one past them, one further on and the
// largest u32.
TEST_F(KeltoPhysicsObject, CreateOfAnUnknownTypeGivesNoObject)
{
    Kelto_TestAssertCapture xCapture;
    for (u32 uType : {4u, 7u, 0xFFFFFFFFu})
        EXPECT_EQ(Kelto_Physics_Object::Create(uType), nullptr) << uType;
    EXPECT_TRUE(xCapture.Has("Fatal Error: Unable to allocate a rigid body!"));
    // No slot was kept.
    EXPECT_EQ(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC)->m_iPoolHandle, 0);
}

TEST_F(KeltoPhysicsObject, AnObjectWithoutBodyReportsAndAnswersSafeDefaults)
{
    // Built on the stack instead of through Create, to get an object that has a valid type but no
    // body behind it.
    Kelto_Physics_Object xObject{};
    xObject.m_uType = KELTO_PHYSICS_OBJECT_DYNAMIC;
    xObject.m_iRigidBodyHandle = -1;
    xObject.m_pxRigidBodyInstance = nullptr;
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(xObject.GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // The fallback orientation is the identity, not a zero matrix, so a caller that transforms by
    // it leaves its points where they are.
    EXPECT_EQ(xObject.GetOrientation(), Kelto_Maths::IdentityMatrix3x3);
    EXPECT_FALSE(xObject.IsAsleep());
    EXPECT_EQ(xObject.GetNoCollisionHandle(), -1);
    EXPECT_EQ(xObject.GetInverseMass(true), 0.0f);
    EXPECT_EQ(xObject.GetRotationMode(), KELTO_PHYSICS_ROTATION_FREE);
    xObject.SetLinearVelocity(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    xObject.ApplyImpulse(Kelto_Vector_3(1.0f, 0.0f, 0.0f), false);
    xObject.SetType(KELTO_PHYSICS_OBJECT_STATIC);
    // Nine calls were made above. The bound is a minimum, so a call may report more than once or
    // use other wording without breaking the test.
    EXPECT_GE(xCapture.Count("Fatal error: Rigid body instance not allocated!"), 7u);
    EXPECT_TRUE(xCapture.Has("Rigid body instance not allocated!"));
}

// Changing the type must move the body to the right list, fix its mass and mark the static
// broadphase when needed. The table shows the rules: the static broadphase becomes dirty only if
// the type changes and one side of the change is static, and a body wakes on any real change
// except one to static.
TEST_F(KeltoPhysicsObject, SetTypeMovesTheBodyBetweenLists)
{
    struct Case
    {
        const char* szName;
        u32 uFrom;
        u32 uTo;
        float fInverseMassBefore;
        Kelto_Physics_RigidBodyInstance* const* ppxList;
        bool bAsleepAfter;
        bool bStaticChanged;
        float fInverseMassAfter;
    };
    // A body that becomes dynamic or an actor needs a finite mass, so an inverse mass of 0 is
    // replaced by 1, while 0.5 is kept. Going to static leaves the stored value at 1.
    const Case axCases[] = {
        {"same type", 2, 2, 1.0f, &Kelto_Physics_System::s_pxDynamicList, true, false, 1.0f},
        {"dynamic to static", 2, 0, 1.0f, &Kelto_Physics_System::s_pxStaticList, true, true, 1.0f},
        {"static to dynamic", 0, 2, 0.5f, &Kelto_Physics_System::s_pxDynamicList, false, true, 0.5f},
        {"massless to dynamic", 3, 2, 0.0f, &Kelto_Physics_System::s_pxDynamicList, false, false, 1.0f},
        {"massless to actor", 0, 1, 0.0f, &Kelto_Physics_System::s_pxDynamicList, false, true, 1.0f},
        {"dynamic to external", 2, 3, 1.0f, &Kelto_Physics_System::s_pxExternallyControlledList, false, false, 1.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(c.uFrom);
        Kelto_Physics_RigidBodyInstance* pxBody = pxObject->GetRigidBodyInstance();
        pxBody->m_fInverseMass = c.fInverseMassBefore;
        pxBody->SetFlag(KELTO_RB_ASLEEP, true);
        // Cleared after Create and just before SetType, so that the dirty flag read below can only
        // come from the type change.
        Kelto_Physics_System::ClearStaticBroadphaseDirty();
        {
            Kelto_TestAssertCapture xCapture;
            pxObject->SetType(c.uTo);
        }
        EXPECT_TRUE(ListHolds(*c.ppxList, pxBody)) << c.szName;
        EXPECT_EQ(pxBody->IsAsleep(), c.bAsleepAfter) << c.szName;
        EXPECT_EQ(Kelto_Physics_System::IsStaticBroadphaseDirty(), c.bStaticChanged) << c.szName;
        EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), c.fInverseMassAfter) << c.szName;
        EXPECT_EQ(pxBody->IsStatic(), c.uTo == 0) << c.szName;
        EXPECT_EQ(pxBody->IsExternallyControlled(), c.uTo == 3) << c.szName;
        EXPECT_EQ(pxBody->IsActor(), c.uTo == 1) << c.szName;
        Kelto_Physics_Object::Destroy(pxObject);
    }

    // Only Create sets the actor's rotation mode and friction.
    Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxObject->SetType(KELTO_PHYSICS_OBJECT_ACTOR);
    EXPECT_EQ(pxObject->GetRotationMode(), KELTO_PHYSICS_ROTATION_FREE);
    EXPECT_FLOAT_EQ(pxObject->GetFriction(), 1.0f);
}

// Each row sends one value through a setter and reads it back. Restitution and linear damping are
// held to 0..1, friction only has the lower bound 0 (3 passes unchanged), and gravity scale may be
// negative.
TEST_F(KeltoPhysicsObject, ClampedSetters)
{
    Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    struct Case
    {
        // Member function pointers let one loop drive all the setter and getter pairs. They share
        // one object, and each row reads back just what it wrote.
        void (Kelto_Physics_Object::*pfnSet)(float);
        float (Kelto_Physics_Object::*pfnGet)() const;
        float fIn;
        float fOut;
    };
    const Case axCases[] = {
        {&Kelto_Physics_Object::SetRestitution, &Kelto_Physics_Object::GetRestitution, 1.5f, 1.0f},
        {&Kelto_Physics_Object::SetRestitution, &Kelto_Physics_Object::GetRestitution, -1.0f, 0.0f},
        {&Kelto_Physics_Object::SetRestitution, &Kelto_Physics_Object::GetRestitution, 0.25f, 0.25f},
        {&Kelto_Physics_Object::SetFriction, &Kelto_Physics_Object::GetFriction, 3.0f, 3.0f},
        {&Kelto_Physics_Object::SetFriction, &Kelto_Physics_Object::GetFriction, -2.0f, 0.0f},
        {&Kelto_Physics_Object::SetLinearDamping, &Kelto_Physics_Object::GetLinearDamping, 2.0f, 1.0f},
        {&Kelto_Physics_Object::SetLinearDamping, &Kelto_Physics_Object::GetLinearDamping, -1.0f, 0.0f},
        {&Kelto_Physics_Object::SetAngularDamping, &Kelto_Physics_Object::GetAngularDamping, 0.25f, 0.25f},
        {&Kelto_Physics_Object::SetGravityScale, &Kelto_Physics_Object::GetGravityScale, -3.0f, -3.0f},
    };
    for (const Case& c : axCases)
    {
        (pxObject->*c.pfnSet)(c.fIn);
        EXPECT_FLOAT_EQ((pxObject->*c.pfnGet)(), c.fOut) << c.fIn;
    }
    // Damping powers follow the time scale the factor was set at.
    Kelto_Physics_System::SetTimeScale(0.5f);
    pxObject->SetLinearDamping(0.19f);
    // A damping of 0.19 keeps 1 - 0.19 = 0.81 of the velocity over a full step. At time scale 0.5
    // the power is 0.81 ^ 0.5 = 0.9.
    EXPECT_NEAR(pxObject->GetRigidBodyInstance()->m_fLinearKeepPower, 0.9f, 1e-6f);
}

TEST_F(KeltoPhysicsObject, VelocitiesCrossTheInterfacePerSecond)
{
    Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxObject->SetVelocities(Kelto_Vector_3(9.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 4.5f, 0.0f));
    EXPECT_FALSE(pxObject->IsAsleep());
    // 9 per second over 90 steps per second is 0.1 per step, the unit the body stores.
    EXPECT_NEAR(pxObject->GetRigidBodyInstance()->m_xLinearVelocity.x, 0.1f, 1e-7f);
    Kelto_Vector_3 xLinear, xAngular;
    pxObject->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.x, 9.0f, 1e-5f);
    EXPECT_NEAR(xAngular.y, 4.5f, 1e-5f);

    // The velocity of the last move, per second of unscaled time.
    Kelto_Physics_RigidBodyInstance* pxBody = pxObject->GetRigidBodyInstance();
    pxBody->m_xPreviousPosition = Kelto_AVector3(0.0f, 0.0f, 0.0f);
    pxBody->m_xPosition = Kelto_AVector3(0.05f, 0.0f, 0.0f);
    Kelto_Physics_System::SetTimeScale(0.5f);
    // The last move was 0.05 in one step, which is 0.05 x 90 = 4.5 per second of scaled time.
    // Dividing by the time scale 0.5 gives 9.
    EXPECT_NEAR(pxObject->GetLinearVelocity().x, 9.0f, 1e-4f);

    // An actor asks for a displacement per step; a suspicious speed is reported and still used.
    Kelto_Physics_Object* pxActor = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR);
    pxActor->SetOwnerGuid(5);
    Kelto_TestAssertCapture xCapture;
    pxActor->SetLinearVelocity(Kelto_Vector_3(250.0f, 0.0f, 0.0f));
    EXPECT_TRUE(xCapture.Has("Suspiciously large velocity for entity 5."));
    // The time scale is still 0.5 here, but the request is divided by 90 alone: 250 / 90 = 2.78.
    // The ordinary linear velocity stays at zero.
    EXPECT_NEAR(pxActor->GetRigidBodyInstance()->m_xStepAcceleration.x, 250.0f / 90.0f, 1e-4f);
    EXPECT_EQ(pxActor->GetRigidBodyInstance()->m_xLinearVelocity.x, 0.0f);
}

TEST_F(KeltoPhysicsObject, ImpulsesMoveOnlyDynamicBodies)
{
    struct Case
    {
        u32 uType;
        bool bMoves;
    };
    const Case axCases[] = {{KELTO_PHYSICS_OBJECT_STATIC, false},
                            {KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, false},
                            {KELTO_PHYSICS_OBJECT_DYNAMIC, true}};
    for (const Case& c : axCases)
    {
        Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(c.uType);
        Kelto_Physics_RigidBodyInstance* pxBody = pxObject->GetRigidBodyInstance();
        pxBody->SetFlag(KELTO_RB_ASLEEP, true);
        // All three types get a finite mass, so a static or externally controlled body that stays
        // still does so because of its type and not because its inverse mass is 0.
        pxBody->m_fInverseMass = 0.5f;
        pxObject->ApplyImpulse(Kelto_Vector_3(9.0f, 0.0f, 0.0f), false);
        pxObject->ApplyImpulseAtPoint(Kelto_Vector_3(0.0f, 9.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), true);
        pxObject->ApplyAngularImpulse(Kelto_Vector_3(0.0f, 0.0f, 9.0f), true);
        EXPECT_EQ(pxBody->IsAsleep(), !c.bMoves) << c.uType;
        EXPECT_EQ(pxBody->m_xLinearVelocity.x != 0.0f, c.bMoves) << c.uType;
        if (c.bMoves)
        {
            // The last argument decides whether mass counts. With false the x velocity is 9 x 0.5
            // / 90 = 0.05; with true the inverse mass is left out and y becomes 9 / 90 = 0.1.
            EXPECT_NEAR(pxBody->m_xLinearVelocity.x, 0.05f, 1e-7f);
            EXPECT_NEAR(pxBody->m_xLinearVelocity.y, 0.1f, 1e-7f);
            EXPECT_NEAR(pxBody->m_xAngularVelocity.z, 0.1f, 1e-7f);
        }
    }

    // An actor's impulse goes to its actor velocity and does not wake it.
    Kelto_Physics_Object* pxActor = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR);
    pxActor->ApplyImpulse(Kelto_Vector_3(2.0f, 0.0f, 0.0f), true);
    Kelto_Vector_3 xActorVelocity;
    pxActor->GetActorVelocity(xActorVelocity);
    // The impulse arrives unchanged, with no division by 90 as for the dynamic body above.
    EXPECT_EQ(xActorVelocity, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxActor->IsAsleep());
}

TEST_F(KeltoPhysicsObject, CollisionShapeMakesTheDefinition)
{
    Kelto_Physics_Object* pxObject = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxObject->SetOwnerGuid(31);
    // The box runs from 0 to 2 in y, so its centre lies 1 away from the object's origin. That
    // offset is what separates the two positions checked below.
    Kelto_CollisionObject_Box xBox(-1.0f, 1.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    pxObject->SetPosition(Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    pxObject->SetCollisionProxyData(&xBox);
    EXPECT_EQ(pxObject->GetCollisionProxyData(), &xBox);
    // The body sits at the shape's centre: (4, 0, 0) plus the offset (0, 1, 0). The object's own
    // position must not shift when a shape is attached after it was placed.
    EXPECT_EQ(pxObject->GetBodyPosition(), Kelto_AVector3(4.0f, 1.0f, 0.0f));
    EXPECT_EQ(pxObject->GetPosition(), Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(pxObject->GetBoundingBox().MaxY, 2.0f);

    Kelto_CollisionObject_Box xTiny(-0.0004f, 0.0004f, -0.0004f, 0.0004f, -0.0004f, 0.0004f);
    Kelto_TestAssertCapture xCapture;
    pxObject->SetCollisionProxyData(&xTiny);
    EXPECT_TRUE(xCapture.Has("Physics Object belonging to entity '31' has a tiny collision object."));
    // The same shape is set again after clearing the capture, to show that the tiny size is
    // reported once and not on every call.
    xCapture.Clear();
    pxObject->SetCollisionProxyData(&xTiny);
    EXPECT_EQ(xCapture.Count(), 0u);
    EXPECT_NE(pxObject->GetRigidBodyInstance()->GetDefinition(), nullptr);
}

TEST_F(KeltoPhysicsObject, FixedRotationKeepsTheOrientationOnTheObject)
{
    Kelto_Physics_Object* pxActor = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR);
    Kelto_Quat q;
    q.FromAxisAngle(1.0f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxActor->SetOrientation(q);
    Kelto_Matrix_3x3 xExpected;
    q.ToMatrix(xExpected);
    EXPECT_EQ(pxActor->GetOrientation(), xExpected);
    // The body itself stays unturned. Had it taken a turn of 1 radian about y, this element would
    // be cos 1, about 0.54.
    EXPECT_EQ(pxActor->GetRigidBodyInstance()->m_xOrientation.GetElement(0, 0), 1.0f);

    pxActor->SetRotationMode(KELTO_PHYSICS_ROTATION_LIMITED_TILT);
    EXPECT_EQ(pxActor->GetRotationMode(), KELTO_PHYSICS_ROTATION_LIMITED_TILT);
    // 9 is not a known mode and falls back to free rotation. The orientation set next is therefore
    // read back with free rotation in force.
    pxActor->SetRotationMode(9);
    EXPECT_EQ(pxActor->GetRotationMode(), KELTO_PHYSICS_ROTATION_FREE);
    pxActor->SetOrientation(xExpected, false);
    EXPECT_TRUE(pxActor->GetOrientation().ApproxEquals(xExpected, 1e-6f));
}

TEST_F(KeltoPhysicsObject, SwitchesAndFlagsOfStaticBodies)
{
    Kelto_Physics_Object* pxStatic = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_STATIC);
    pxStatic->SetReportObjectCollisions(true);
    pxStatic->SetEnvironmentCollisionEffects(true);
    // For a static object the getters answer false although the setters did store the flags on the
    // body, as the check of the body's own flag shows.
    EXPECT_FALSE(pxStatic->GetReportObjectCollisions());
    EXPECT_FALSE(pxStatic->GetEnvironmentCollisionEffects());
    EXPECT_TRUE(pxStatic->GetRigidBodyInstance()->HasFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS));
    pxStatic->GetRigidBodyInstance()->SetFlag(KELTO_RB_TOUCHED_BODY, true);
    pxStatic->SetOwnerGuid(66);
    Kelto_TestAssertCapture xCapture;
    // This getter behaves differently from the two above: it reports the misuse and still returns
    // the stored flag.
    EXPECT_TRUE(pxStatic->HasTouchedBody());
    EXPECT_TRUE(xCapture.Has("Code Bug: The flag is not valid for static objects, guid '66'"));

    // Changing the ignore mask clears the cache; setting the same one does not.
    Kelto_Physics_EnvironmentCache& xCache = pxStatic->GetRigidBodyInstance()->GetEnvironmentCache();
    xCache.Update(Kelto_Bounding_Box(0, 1, 0, 1, 0, 1), 0.0f);
    pxStatic->SetPolygonFlagsToIgnore(KeltoPolygonFlag_NoCollisions);
    // The cached box survives, so a new static object already had this mask when no default
    // provider is installed.
    EXPECT_EQ(xCache.GetBoundingBox().MaxX, 1.0f);
    pxStatic->SetPolygonFlagsToIgnore(32);
    // A maximum below the minimum is an inverted box, which is how an emptied cache shows itself.
    EXPECT_LT(xCache.GetBoundingBox().MaxX, xCache.GetBoundingBox().MinX);
}
