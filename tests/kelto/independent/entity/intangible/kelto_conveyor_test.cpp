/*
 * Builds conveyor entities from hand-written chunks and checks how their box-shaped force fields
 * move rigid bodies. Make creates, reads and initialises an entity; Crate places a body; Step runs
 * one pass of the force fields, after which positions are compared with velocity times the fixed
 * time step. The entities and crates depend on a physics system that the fixture starts before
 * each test and shuts down last. Other tests cover activation, older and unknown chunk versions,
 * repeated reads and box counts that the chunk cannot hold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_forcefield_conveyor.h"
#include "kelto/independent/physics/kelto_physics_forcefield.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_triggers_test;

namespace
{
// The six bounds are min and max pairs for x, y and z, and the quaternion is stored x, y, z, w.
// Both go into the chunk in this order, 40 bytes a box.
struct BoxData
{
    float afBox[6];
    float afQuat[4];
};
const BoxData UNIT_AT_ORIGIN = {{-1, 1, -1, 1, -1, 1}, {0, 0, 0, 1}};

// The conveyor's chunk: version, the activatable-with-position part at (px, 0, 0), velocity, angles, boxes.
std::vector<u8> Chunk(u32 uVersion, bool bActive, const Kelto_Vector_3& v, const std::vector<BoxData>& axBoxes,
                      float fX = 0.0f, u32 uCountOverride = 0xFFFFFFFFu)
{
    // The version number alone changes, not the layout: the three angles 0.25, 0.5 and 0.75 are
    // written for version 0 as well. uCountOverride replaces the box count without changing how
    // many boxes follow.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion << (s32)4;
        ServerEntityPart(x, bActive, false);
        x << (s32)0 << fX << 0.0f << 0.0f;
        for (int i = 0; i < 9; ++i)
            x << (i % 4 == 0 ? 1.0f : 0.0f);
        x << v.x << v.y << v.z << 0.25f << 0.5f << 0.75f;
        x << (uCountOverride != 0xFFFFFFFFu ? uCountOverride : (u32)axBoxes.size());
        for (const BoxData& b : axBoxes)
        {
            for (float f : b.afBox)
                x << f;
            for (float f : b.afQuat)
                x << f;
        }
    });
}

class ConveyorTest : public TriggerFixture
{
protected:
    // Physics has to run before a test makes a conveyor or a crate, since both create objects in
    // it.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        // The entities delete their fields before the physics system goes.
        TriggerFixture::TearDown();
        // Bodies are destroyed while the physics system that holds them is still up.
        for (s32 iHandle : m_aiBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(iHandle);
        Kelto_Physics_System::Shutdown();
    }
    // Makes a body half a unit wide. Gravity is switched off so that a change of position comes
    // from the fields alone. The definition has to be assigned before SetDefinition puts it to
    // use, and the crates share the fixture's one shape.
    Kelto_Physics_RigidBodyInstance* Crate(const Kelto_AVector3& xAt)
    {
        const s32 iHandle = Kelto_Physics_RigidBodyInstance::CreateDynamic();
        m_aiBodies.push_back(iHandle);
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(iHandle);
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        return p;
    }
    // The chunk is read before PostLoadInitialise, so that step works on the loaded boxes and
    // velocity.
    static Kelto_ServerEntity_ForceField_Conveyor* Make(u32 uGuid, const std::vector<u8>& auc)
    {
        Kelto_ServerEntity_ForceField_Conveyor* px =
            static_cast<Kelto_ServerEntity_ForceField_Conveyor*>(Kelto_ServerEntity_ForceField_Conveyor::Create(uGuid));
        Read(*px, auc);
        px->PostLoadInitialise();
        return px;
    }
    // One pass of the force fields, as each physics step makes.
    static float Step() { return (Kelto_Physics_ForceField::Update(), Kelto_Physics_System::GetFixedTimeStep()); }

    Kelto_CollisionObject_Box m_xShape{-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f};
    std::vector<s32> m_aiBodies;
};

// Velocity adds up over boxes: a body inside two of them moves twice as far in one pass.
TEST_F(ConveyorTest, ActiveFieldsCarryBodiesOncePerOverlappingBox)
{
    // Two overlapping boxes around x = 10 (the entity's position); the second one is turned about z.
    BoxData xTurned = UNIT_AT_ORIGIN;
    // The box spans 0 to 2 in x, so its centre is 1 and lands at 11 with the entity at 10. The
    // quaternion's sine and cosine of 22.5 degrees make a turn of 45 degrees.
    xTurned.afBox[0] = 0.0f;
    xTurned.afBox[1] = 2.0f;
    xTurned.afQuat[2] = 0.38268343f;
    xTurned.afQuat[3] = 0.92387953f;
    Kelto_ServerEntity_ForceField_Conveyor* px =
        Make(6610, Chunk(1, true, Kelto_Vector_3(9, 0, 0), {UNIT_AT_ORIGIN, xTurned}, 10.0f));
    ASSERT_NE(px->GetForceFields(), nullptr);
    EXPECT_EQ(px->GetForceFields()[0]->GetBox().GetCentre().x, 10.0f);
    EXPECT_EQ(px->GetForceFields()[1]->GetBox().GetCentre().x, 11.0f);
    EXPECT_EQ(px->GetDirectionAngles().y, 0.5f);

    // The first box covers x from 9 to 11. The turned one reaches about 1.41 to either side of 11,
    // so down to about 9.59. A crate at 10.6 is in both, while one at 9.1, ending at 9.35, touches
    // the first alone.
    Kelto_Physics_RigidBodyInstance* pxBoth = Crate(Kelto_AVector3(10.6f, 0, 0));
    Kelto_Physics_RigidBodyInstance* pxOne = Crate(Kelto_AVector3(9.1f, 0, 0));
    Kelto_Physics_RigidBodyInstance* pxOutside = Crate(Kelto_AVector3(0, 0, 0));
    const float fStep = Step();
    EXPECT_NEAR(pxBoth->m_xPosition.x, 10.6f + 2.0f * 9.0f * fStep, 1e-4f);
    EXPECT_NEAR(pxOne->m_xPosition.x, 9.1f + 9.0f * fStep, 1e-4f);
    EXPECT_EQ(pxOutside->m_xPosition.x, 0.0f);

    // Deactivated, the fields stay but move nothing.
    px->SetActive(false);
    EXPECT_FALSE(px->GetForceFields()[0]->IsEnabled());
    const float fStopped = pxOne->m_xPosition.x;
    Step();
    EXPECT_EQ(pxOne->m_xPosition.x, fStopped);
}

// Three boxes are used so that a change that reached only the first field would be caught.
TEST_F(ConveyorTest, InactiveAtLoadStaysDisabledUntilActivatedAllAtOnce)
{
    Kelto_ServerEntity_ForceField_Conveyor* px =
        Make(6611, Chunk(1, false, Kelto_Vector_3(1, 0, 0), {UNIT_AT_ORIGIN, UNIT_AT_ORIGIN, UNIT_AT_ORIGIN}));
    for (u32 u = 0; u < 3; ++u)
        EXPECT_FALSE(px->GetForceFields()[u]->IsEnabled()) << u;
    px->SetActive(true);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_TRUE(px->GetForceFields()[u]->IsEnabled()) << u;
}

TEST_F(ConveyorTest, NoBoxesOrZeroVelocityMoveNothing)
{
    // Having no boxes still gives a non-null field array, so callers must go by GetNumBoxes and
    // not by the pointer.
    Kelto_ServerEntity_ForceField_Conveyor* pxEmpty = Make(6612, Chunk(1, true, Kelto_Vector_3(5, 0, 0), {}));
    EXPECT_NE(pxEmpty->GetForceFields(), nullptr);
    EXPECT_EQ(pxEmpty->GetNumBoxes(), 0u);
    Kelto_ServerEntity_ForceField_Conveyor* pxStill = Make(6613, Chunk(1, true, Kelto_Vector_3(0, 0, 0), {UNIT_AT_ORIGIN}));
    ASSERT_NE(pxStill->GetForceFields(), nullptr);
    // A field with zero velocity is enabled like any other; it simply adds nothing to the crate at
    // 0.2, which lies inside it.
    EXPECT_TRUE(pxStill->GetForceFields()[0]->IsEnabled());
    Kelto_Physics_RigidBodyInstance* pxCrate = Crate(Kelto_AVector3(0.2f, 0, 0));
    Step();
    EXPECT_EQ(pxCrate->m_xPosition.x, 0.2f);
}

// The expected angles are worked out from the velocity (0, 0, 1) through the same matrix and Euler
// types, and the last check makes sure the 0.75 written in the chunk was not taken instead.
TEST_F(ConveyorTest, VersionZeroTakesItsAnglesFromTheVelocity)
{
    Kelto_ServerEntity_ForceField_Conveyor* px = Make(6614, Chunk(0, true, Kelto_Vector_3(0, 0, 1), {}));
    Kelto_Matrix_3x3 xDirection;
    Kelto_Matrix_3x3::FromDirection(xDirection, Kelto_Vector_3(0, 0, 1));
    Kelto_Euler_3 xExpected;
    xExpected.FromMatrix(xDirection);
    EXPECT_FLOAT_EQ(px->GetDirectionAngles().x, xExpected.x);
    EXPECT_FLOAT_EQ(px->GetDirectionAngles().y, xExpected.y);
    EXPECT_FLOAT_EQ(px->GetDirectionAngles().z, xExpected.z);
    EXPECT_NE(px->GetDirectionAngles().z, 0.75f);

    // What it writes is version 1 and reads back the same.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    px->WriteToChunkStream(xOut);
    // The version is the first value written, and with the low byte first it shows as 1 in byte 0.
    EXPECT_EQ(xOut.GetBuffer()[0], 1u);
    Kelto_ServerEntity_ForceField_Conveyor* pxCopy = Make(
        6615, std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()));
    EXPECT_EQ(pxCopy->GetDirectionAngles().x, px->GetDirectionAngles().x);
    EXPECT_EQ(pxCopy->GetVelocity().z, 1.0f);
}

// Fields left over from the first read would carry the crate twice, giving 18 times the step
// instead of 9. The second read is not followed by PostLoadInitialise, so it has to leave working
// fields by itself.
TEST_F(ConveyorTest, ASecondReadReplacesTheFirstReadsFields)
{
    Kelto_ServerEntity_ForceField_Conveyor* px = Make(6616, Chunk(1, true, Kelto_Vector_3(9, 0, 0), {UNIT_AT_ORIGIN}));
    Read(*px, Chunk(1, true, Kelto_Vector_3(9, 0, 0), {UNIT_AT_ORIGIN}));
    Kelto_Physics_RigidBodyInstance* pxCrate = Crate(Kelto_AVector3(0, 0, 0));
    const float fStep = Step();
    EXPECT_NEAR(pxCrate->m_xPosition.x, 9.0f * fStep, 1e-5f);
}

// In both cases the entity survives with a report and no boxes. An unknown version is refused
// before its boxes are used, though the field array is still there afterwards.
TEST_F(ConveyorTest, BadVersionsAndCountsLeaveNoBoxes)
{
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_ServerEntity_ForceField_Conveyor* px = Make(6617, Chunk(2, true, Kelto_Vector_3(9, 0, 0), {UNIT_AT_ORIGIN}));
        EXPECT_TRUE(xAsserts.Has("Kelto_ServerEntity_ForceField_Conveyor::ReadFromChunkStream - unhandled chunk version (2)"));
        EXPECT_EQ(px->GetNumBoxes(), 0u);
        EXPECT_NE(px->GetForceFields(), nullptr);
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // The claimed 0x20000000 boxes of 40 bytes make 5 times 2^32, which wraps to 0 in 32-bit
        // arithmetic, so the check has to hold without such a product.
        Kelto_ServerEntity_ForceField_Conveyor* px =
            Make(6618, Chunk(1, true, Kelto_Vector_3(9, 0, 0), {UNIT_AT_ORIGIN}, 0.0f, 0x20000000u));
        EXPECT_TRUE(xAsserts.Has("boxes do not fit the chunk"));
        EXPECT_EQ(px->GetNumBoxes(), 0u);
    }
}
} // namespace
