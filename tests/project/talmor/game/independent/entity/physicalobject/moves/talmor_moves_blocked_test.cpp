// A game move's blocked-ahead test: the actor's collision box swept a hundredth of a metre along
// its facing meets a body that moves by itself or is moved by the game, but not the static world,
// the first object grid or the actor's own body.

#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/physics/kelto_physics_test_support.h"

namespace
{
class TalmorMovesBlockedTest : public KeltoPhysicsTest
{
protected:
    // A box 1 m wide and deep, centred where it is put, made by the way the body is created.
    Kelto_Physics_RigidBodyInstance* Body(int iHandle, const Kelto_Vector_3& xCentre)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(iHandle);
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xBlock);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(Kelto_AVector3(xCentre));
        return pxBody;
    }
    // One physics frame, which sorts the game-moved bodies into their grid.
    void PhysicsFrame()
    {
        m_xClock.StepFrames(1, 1.0f / 30.0f);
        Kelto_Physics_System::Update();
    }
    Kelto_CollisionObject_Box m_xBlock{-0.5f, 0.5f, -1.0f, 1.0f, -0.5f, 0.5f};
    Kelto_TestClock m_xClock;
};

// The actor's box: 0.6 m wide and deep around its position.
const Kelto_Bounding_Box s_xMovesBlockedActorBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);

Kelto_Matrix_3x3 MovesBlockedYaw(f32 fRadians)
{
    const f32 c = std::cos(fRadians);
    const f32 s = std::sin(fRadians);
    Kelto_Matrix_3x3 m;
    m.SetColumns(Kelto_Vector_3(c, 0.0f, -s), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(s, 0.0f, c));
    return m;
}
} // namespace

TEST_F(TalmorMovesBlockedTest, OnlyAMovingOrGameMovedBodyJustInFrontBlocksTheActor)
{
    // Each body's near face 0.005 m beyond the front of the actor's box (at z = 0.3 facing +z).
    Kelto_Physics_RigidBodyInstance* pxAhead =
        Body(Kelto_Physics_RigidBodyInstance::CreateExternallyControlled(), Kelto_Vector_3(0.0f, -1.0f, 0.805f));
    // A static body as near on the actor's right.
    Body(Kelto_Physics_RigidBodyInstance::CreateStatic(), Kelto_Vector_3(0.805f, -1.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxBehind =
        Body(Kelto_Physics_RigidBodyInstance::CreateExternallyControlled(), Kelto_Vector_3(0.0f, -1.0f, -0.805f));
    PhysicsFrame();
    const s32 iAhead = pxAhead->GetHandle();
    struct
    {
        const char* szName;
        f32 fYaw;
        s32 iOwnHandle;
        s32 iHit;
    } const axCases[] = {
        {"facing the body", 0.0f, -1, iAhead},
        {"the body is the actor's own", 0.0f, iAhead, -1},
        {"facing the static body", 1.5707963f, -1, -1},
        {"facing the body behind", 3.1415927f, -1, pxBehind->GetHandle()},
        {"facing away from every body", -1.5707963f, -1, -1},
    };
    for (const auto& c : axCases)
    {
        s32 iHandle = 12345;
        const bool bBlocked = Talmor_Move::IsBoxBlockedAhead(Kelto_Vector_3(0.0f, 0.0f, 0.0f), MovesBlockedYaw(c.fYaw),
                                                              s_xMovesBlockedActorBox, c.iOwnHandle, 0, iHandle);
        EXPECT_EQ(iHandle, c.iHit) << c.szName;
        EXPECT_EQ(bBlocked, c.iHit != -1) << c.szName;
    }
    // A body farther than the sweep's hundredth does not count.
    pxAhead->TeleportPosition(Kelto_AVector3(0.0f, -1.0f, 0.85f));
    PhysicsFrame();
    s32 iHandle = 0;
    EXPECT_FALSE(Talmor_Move::IsBoxBlockedAhead(Kelto_Vector_3(0.0f, 0.0f, 0.0f), MovesBlockedYaw(0.0f),
                                                s_xMovesBlockedActorBox, -1, 0, iHandle));
    EXPECT_EQ(iHandle, -1);
}
