/*
 * Checks which debug colour a rigid body reports for its state, and that a body too far from the
 * camera reports none. Each body gets a definition built on one shared box, is placed by a
 * teleport, and is flagged or woken before it is asked for a colour.
 */
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"

TEST_F(KeltoPhysicsTest, DebugDrawColourByStateAndTheFiftyMetreCut)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    // The create function comes in as a pointer, so static and dynamic bodies pass through the
    // same set-up.
    auto Make = [&](int (*pfnCreate)(), const Kelto_AVector3& xAt) {
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        return p;
    };
    const Kelto_AVector3 xCamera(0.0f, 0.0f, 0.0f);
    Kelto_Physics_RigidBodyInstance* pxStatic = Make(&Kelto_Physics_RigidBodyInstance::CreateStatic, Kelto_AVector3(5, 0, 0));
    Kelto_Physics_RigidBodyInstance* pxAwake = Make(&Kelto_Physics_RigidBodyInstance::CreateDynamic, Kelto_AVector3(0, 0, 5));
    pxAwake->Wake();
    Kelto_Physics_RigidBodyInstance* pxAsleep = Make(&Kelto_Physics_RigidBodyInstance::CreateDynamic, Kelto_AVector3(0, 0, 8));
    pxAsleep->SetFlag(KELTO_RB_ASLEEP, true);
    Kelto_Physics_RigidBodyInstance* pxFar = Make(&Kelto_Physics_RigidBodyInstance::CreateDynamic, Kelto_AVector3(60, 0, 0));
    pxFar->Wake();
    u32 uColour = 0;
    ASSERT_TRUE(pxStatic->GetDebugDrawColour(&xCamera, uColour));
    EXPECT_EQ(uColour, 0xFF00FF00u);
    // The body is still static once it is disabled, so the colour shows which of the two states
    // takes precedence.
    pxStatic->SetFlag(KELTO_RB_DISABLED, true);
    ASSERT_TRUE(pxStatic->GetDebugDrawColour(&xCamera, uColour));
    EXPECT_EQ(uColour, 0xFF00007Fu) << "disabled wins over static";
    ASSERT_TRUE(pxAsleep->GetDebugDrawColour(&xCamera, uColour));
    EXPECT_EQ(uColour, 0xFFFF00FFu);
    ASSERT_TRUE(pxAwake->GetDebugDrawColour(&xCamera, uColour));
    EXPECT_EQ(uColour, 0xFFFF0000u);
    EXPECT_FALSE(pxFar->GetDebugDrawColour(&xCamera, uColour)) << "60 m away";
    // With no camera there is no distance to measure, so the same body 60 m away does get a
    // colour.
    EXPECT_TRUE(pxFar->GetDebugDrawColour(nullptr, uColour));
}
