// Physics blocks with real bodies and trees: networked state kept before and across the tree,
// samples, placement, the dynamic count and the external-movement list; impulses on the server.

#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"

#include <gtest/gtest.h>

#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

namespace physicsblock_test
{
using namespace mesh_test;

// By itself this option makes a mesh the body of the collection's block, under ID 0. Together with
// OWN_BLOCK the mesh gets a block under its own unique ID instead, so the flags a test passes
// decide which ID its later Find calls use.
const u32 DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;
const u32 OWN_BLOCK = Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;

// The tests mix two ways of counting. Mesh(n) counts meshes from 0, while unique IDs give the root
// collection 0 and its children 1 onwards. In a flat collection of meshes Mesh(0) is therefore ID
// 1 and Mesh(2) is ID 3.
class PhysicsBlockTest : public MeshFixture
{
protected:
    // The movement list belongs to the container system and not to m_xBlocks, so it can still hold
    // an entry after a block has let its body go. The lookup needs the whole identifier: the
    // container's handle, the part's ID, and a context hash of zero, under which these parts are
    // found.
    bool OnMovementList(u32 uUniqueID) const
    {
        Kelto_ContainerInstanceIdentifier xIdentifier;
        xIdentifier.m_xHandle = m_pxInterface->GetHandle();
        xIdentifier.m_uUniqueID = uUniqueID;
        xIdentifier.m_uContextHash = 0;
        return Kelto_Container_System::IsRegisteredForExternalMovement(xIdentifier);
    }
    // The body hands out both velocities in one call. The angular one is dropped, so checks made
    // through this helper say nothing about spin.
    static Kelto_Vector_3 Velocity(Kelto_Physics_Object* pxBody)
    {
        Kelto_Vector_3 xLinear, xAngular;
        pxBody->GetVelocities(xLinear, xAngular);
        return xLinear;
    }
};

TEST_F(PhysicsBlockTest, StateThatArrivesBeforeTheTreePlacesTheBodyWhenItRegisters)
{
    // The position is well away from the origin where the tree is built. If the collection's
    // transform won, the distance checks below would be off by about 7.5 units instead of 0.
    const Kelto_ContainerPhysicsRecord xRecord{1, Kelto_Vector_3(4.0f, 6.0f, -2.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)};
    m_xBlocks.SetBlockNetworkStates(1, &xRecord, 3.0f);
    // The state alone creates the block, with no body in it yet. The build then has to fill this
    // same block rather than start a new one, or the stored position would be lost.
    ASSERT_NE(m_xBlocks.Find(1), nullptr);
    EXPECT_EQ(m_xBlocks.Find(1)->GetPhysics(), nullptr);
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
    Kelto_Physics_Object* pxBody = Mesh(0)->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(m_xBlocks.Find(1)->GetPhysics(), pxBody);
    // Placed in the same build: the mesh took the body's transform, not its collection's.
    EXPECT_NEAR((pxBody->GetPosition() - xRecord.m_xPosition).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((Mesh(0)->GetPosition() - xRecord.m_xPosition).Magnitude(), 0.0f, 1e-4f);
    EXPECT_FALSE(Mesh(0)->GetFlag(Kelto_ClientContainerInstance_Mesh::FLAG_PHYSICS_BLOCK)) << "used by the placement";
    EXPECT_EQ(m_xBlocks.GetNumDynamic(), 1);
    EXPECT_TRUE(OnMovementList(1));
    // A body found by the physics is traced back to its part through the owner's GUID.
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(GUID, pxBody->GetHandle()), 1);
    // This and the next check change one key at a time, handle then GUID, so a match on just one
    // of them is not enough. A miss gives -1, which is why the result has to be read as signed.
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(GUID, pxBody->GetHandle() + 1), -1);
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(GUID + 1, pxBody->GetHandle()), -1);
    // The server side finds the part itself, whose box its waypoint blocking reads.
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindClientPart(GUID, 1), Mesh(0));
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindClientPart(GUID, 2), nullptr);
    EXPECT_EQ(Kelto_ContainerPhysicsBlockRegister::FindClientPart(GUID + 1, 1), nullptr);
}

TEST_F(PhysicsBlockTest, ASampleCloseToTheNewestIsTheSameStateSentAgain)
{
    struct Case
    {
        f32 fFirst;
        f32 fSecond;
        // The newest slot: -1 while one sample is held, 1 with two.
        s32 iLatest;
    };
    // Samples 0.03 apart count as one and samples 0.05 apart as two, so the limit lies between
    // them. Its exact value is not pinned here.
    const Case axCases[] = {{3.00f, 3.03f, Kelto_PosAndOriInterpolator::iONE_POSITION}, {3.00f, 3.05f, 1}};
    u32 uID = 0x100;
    for (const Case& x : axCases)
    {
        // The ID is raised first, so the cases use blocks 0x101 and 0x102 and neither sees the
        // other's samples. The positions differ in both cases, which shows that the times decide
        // and not the distance.
        m_xBlocks.SetBlockNetworkState(++uID, Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), x.fFirst);
        m_xBlocks.SetBlockNetworkState(uID, Kelto_Vector_3(2.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), x.fSecond);
        const Kelto_ContainerPhysicsBlock* pxBlock = m_xBlocks.Find(uID);
        ASSERT_NE(pxBlock, nullptr);
        ASSERT_NE(pxBlock->GetInterpolator(), nullptr);
        EXPECT_EQ(pxBlock->GetServerState(), nullptr) << "clients keep samples";
        EXPECT_EQ(pxBlock->GetInterpolator()->GetLatestEntry(), x.iLatest) << x.fSecond;
    }
    // Unique ID -1 makes no block.
    m_xBlocks.SetBlockNetworkState(0xFFFFFFFFu, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f);
    // The two blocks are those of the loop, so the call above added none.
    EXPECT_EQ(m_xBlocks.GetNumBlocks(), 2u);
}

TEST_F(PhysicsBlockTest, TheServerKeepsTheNewestStateAndPartsOfACollectionBodyShareItsBlock)
{
    // The role has to be set before the first state arrives, because it decides what a block
    // stores: a single server state here, an interpolator on a client.
    BecomeServer();
    // The second mesh shares the collection's body: its block is the collection's.
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
    AddCollection(ROOT, {MESH_A, MESH_B});
    AddMesh(MESH_B, {SKIN_BIG, nullptr, 0});
    m_xBlocks.SetBlockNetworkState(0, Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Quat(0, 0, 0, 1), 1.0f);
    // This is 0.01 after the first state, a gap a client would treat as a repeat. On the server it
    // replaces the first one, so y goes from 2 to 5.
    m_xBlocks.SetBlockNetworkState(0, Kelto_Vector_3(1.0f, 5.0f, 3.0f), Kelto_Quat(0, 0, 0, 1), 1.01f);
    const Kelto_ContainerPhysicsBlock* pxBlock = m_xBlocks.Find(0);
    ASSERT_NE(pxBlock, nullptr);
    ASSERT_NE(pxBlock->GetServerState(), nullptr);
    EXPECT_EQ(pxBlock->GetInterpolator(), nullptr);
    EXPECT_FLOAT_EQ(pxBlock->GetServerState()->m_xPosition.y, 5.0f) << "every state counts on the server";
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(m_xBlocks.Find(0)->GetPhysics(), Mesh(0)->GetPhysicsObject());
    EXPECT_EQ(m_xBlocks.Find(1), nullptr);
    // Block 1 does not exist, yet asking for part 1 succeeds: the search goes from the mesh to the
    // collection whose body it shares and returns block 0. The static mesh, ID 2, gets no such
    // fallback and yields null.
    EXPECT_EQ(Kelto_ContainerImpulses::FindBlock(m_pxRoot, m_xBlocks, 1), m_xBlocks.Find(0));
    EXPECT_TRUE(Kelto_ContainerImpulses::IsPhysicsSharedWithParent(m_pxRoot, 1));
    EXPECT_FALSE(Kelto_ContainerImpulses::IsPhysicsSharedWithParent(m_pxRoot, 2)) << "a static mesh";
    EXPECT_EQ(Kelto_ContainerImpulses::FindBlock(m_pxRoot, m_xBlocks, 2), nullptr);
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    // Starting from -1 shows that the call writes the time. On the server it reports 0, not the
    // 1.01 the state came with.
    f32 fTime = -1.0f;
    ASSERT_TRUE(Kelto_ContainerPhysicsBlockRegister::GetBlockState(*m_xBlocks.Find(0), xPosition, xOrientation, fTime));
    EXPECT_FLOAT_EQ(xPosition.y, 5.0f);
    EXPECT_EQ(fTime, 0.0f);
}

TEST_F(PhysicsBlockTest, ReleasingEveryBlockLeavesNoCountAndNoIdentifierOnTheMovementList)
{
    // Two meshes of the collection's block: the second is reported and wins; both leave the
    // movement list when the tree lets go, under the IDs they registered with.
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
    AddMesh(MESH_B, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
    AddCollection(ROOT, {MESH_A, MESH_A, MESH_B});
    // The capture has to exist before Build, since the duplicate is reported while the meshes
    // register.
    Kelto_TestAssertCapture xReports;
    ASSERT_NE(Build(), nullptr);
    EXPECT_TRUE(xReports.Has("Collection has more than one enabled mesh with shared dynamic physics turned on! (entity 12250)"))
        << xReports.Text();
    EXPECT_EQ(m_xBlocks.Find(0)->GetPhysics(), Mesh(1)->GetPhysicsObject());
    // Three meshes are dynamic but two blocks hold a body: block 0 with the mesh of ID 2, and
    // block 3. The movement list uses the mesh's ID, so the body of block 0 is listed under 2.
    EXPECT_EQ(m_xBlocks.GetNumDynamic(), 2);
    EXPECT_TRUE(OnMovementList(2));
    EXPECT_TRUE(OnMovementList(3));
    m_xBlocks.ReleaseAll();
    EXPECT_EQ(m_xBlocks.GetNumDynamic(), 0);
    EXPECT_EQ(m_xBlocks.GetNumBlocks(), 2u) << "the blocks stay";
    // IDs 0 and 1 are checked as well, so an entry left under the block's ID or under the mesh
    // that lost its place would show up.
    for (u32 uID : {0u, 1u, 2u, 3u})
        EXPECT_FALSE(OnMovementList(uID)) << uID;
    // After a rebuild the meshes are back on the list once, and a purge keeps their blocks.
    Rebuild(Off());
    Rebuild(On());
    // The exact total matters here, because a lookup by ID could not tell one registration from
    // two.
    EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), 2u);
    // No part of the tree has this ID, so the block holds a state but no body. Purge has to drop
    // it while keeping blocks 0 and 3.
    m_xBlocks.SetBlockNetworkState(0x300, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f);
    m_xBlocks.Purge();
    EXPECT_EQ(m_xBlocks.GetNumBlocks(), 2u);
    EXPECT_EQ(m_xBlocks.Find(0x300), nullptr);
}

TEST_F(PhysicsBlockTest, ABodyNeverPlacedIsTeleportedAndAPlacedOneDriven)
{
    AddMesh(MESH_A, {SKIN_BIG, nullptr, 0});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
    Kelto_Physics_Object* pxBody = Mesh(0)->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    pxBody->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    struct Case
    {
        Kelto_Vector_3 xTo;
        bool bTeleports;
    };
    // The order matters, as both cases move the same body. The first finds it never placed and the
    // second relies on that placement.
    const Case axCases[] = {{Kelto_Vector_3(0.0f, 1.0f, 0.0f), true}, {Kelto_Vector_3(0.0f, 1.5f, 0.0f), false}};
    for (const Case& x : axCases)
    {
        Kelto_ContainerPhysicsBlockRegister::MovePhysics(pxBody, x.xTo, Kelto_Maths::IdentityMatrix3x3);
        EXPECT_NEAR(pxBody->GetPosition().y, x.xTo.y, 1e-5f);
        // The position is right after either kind of move, so the previous position tells them
        // apart. A teleport leaves no gap between the two. A drive from 1.0 to 1.5 does, and a
        // full step of 0.5 is 0.25 squared, far above the limit.
        const Kelto_AVector3 xStep = pxBody->GetBodyPosition() - pxBody->GetRigidBodyInstance()->m_xPreviousPosition;
        EXPECT_EQ(xStep.MagnitudeSquared() < 1e-8f, x.bTeleports) << x.xTo.y;
    }
}

// ---------------------------------------------------------------------------
// Impulses

TEST_F(PhysicsBlockTest, ARadialImpulseReachesTheDynamicBodiesInRangeOrTheOneItNames)
{
    BecomeServer();
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
    AddMesh(MESH_B, {SKIN_BIG, nullptr, 0});
    AddCollection(ROOT, {MESH_A, MESH_A, MESH_B});
    ASSERT_NE(Build(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
    Kelto_Physics_Object* pxNear = Mesh(0)->GetPhysicsObject();
    Kelto_Physics_Object* pxFar = Mesh(1)->GetPhysicsObject();
    ASSERT_TRUE(pxNear && pxFar);
    // At 3 units from the centre this body is inside an outer distance of 5 and outside one of 2,
    // which separates the first two cases.
    pxFar->TeleportPosition(Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    Kelto_ApplyForceData xForce;
    xForce.m_fNearDistance = 1.0f;
    xForce.m_fFarDistance = 5.0f;
    xForce.m_fForceNear = 2.0f;
    xForce.m_fForceFar = 1.0f;
    // The strength is taken as a change of velocity, so the expected 2.0 does not depend on the
    // body's mass.
    xForce.m_bVelocityChange = true;
    struct Case
    {
        s32 iHandle;
        f32 fOuter;
        bool bNear;
        bool bFar;
    };
    // A handle of -1 means every dynamic body in range. The last case names the far body, so the
    // near one stays still although it sits right at the centre.
    const Case axCases[] = {{-1, 5.0f, true, true}, {-1, 2.0f, true, false}, {pxFar->GetHandle(), 5.0f, false, true}};
    for (const Case& x : axCases)
    {
        // Velocities would add up from case to case, so both bodies start each one at rest.
        pxNear->SetVelocities(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        pxFar->SetVelocities(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        xForce.m_fFarDistance = x.fOuter;
        const Kelto_AVector3& xCentre = pxNear->GetBodyPosition();
        Kelto_ContainerImpulses::ApplyRadial(m_pxRoot, Kelto_Vector_3(xCentre.x, xCentre.y, xCentre.z), Kelto_Vector_3(0, 0, 0),
                                             Kelto_Vector_3(0, 0, 0), xForce, x.iHandle);
        // The body at the centre goes up with the inner strength; the other away from it.
        const Kelto_Vector_3 xNear = Velocity(pxNear);
        const Kelto_Vector_3 xFar = Velocity(pxFar);
        if (x.bNear)
        {
            EXPECT_NEAR(xNear.y, 2.0f, 1e-3f);
            EXPECT_NEAR(xNear.x * xNear.x + xNear.z * xNear.z, 0.0f, 1e-6f);
        }
        else
            EXPECT_EQ(xNear.MagnitudeSquared(), 0.0f);
        // Just the direction is checked for the far body; how the strength falls off between the
        // two distances is not pinned.
        EXPECT_EQ(xFar.z > 0.0f, x.bFar) << x.iHandle << " outer " << x.fOuter;
        EXPECT_EQ(Velocity(Mesh(2)->GetPhysicsObject()).MagnitudeSquared(), 0.0f) << "a static body";
    }
}

TEST_F(PhysicsBlockTest, ImpulsesFindTheBodyThatMovesThePartAndAreRefusedOnClients)
{
    {
        Kelto_TestAssertCapture xReports;
        Kelto_ApplyForceData xForce;
        // The null root works because the role is tested before the tree is touched. The linear
        // and rotational messages carry the names of their calls, which leaves the FromMsg text
        // for the radial one.
        Kelto_ContainerImpulses::ApplyRadial(nullptr, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 0),
                                             xForce, -1);
        Kelto_ContainerImpulses::ApplyLinear(nullptr, Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 0), 1, true, true);
        Kelto_ContainerImpulses::ApplyRotational(nullptr, Kelto_Vector_3(0, 1, 0), 1, true);
        EXPECT_TRUE(xReports.Has("Only server can call ApplyLinearImpulseFromMsg!"));
        EXPECT_TRUE(xReports.Has("Only server can call ApplyLinearImpulse!"));
        EXPECT_TRUE(xReports.Has("Only server can call ApplyRotationalImpulse!"));
    }
    BecomeServer();
    // Child 0 owns the collection's body; child 1 follows it; child 2 hangs on child 0's marker.
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
    AddMesh(MESH_B, {SKIN_SMALL, nullptr, 0});
    AddMesh(MESH_C, {SKIN_SMALL, nullptr, DYNAMIC | OWN_BLOCK});
    AddAttachment(ATTACH, {MESH_B, 0, Kelto_Container_Attachment::FLAG_ATTACH_TO_PHYSICS_OBJECT});
    AddAttachment(INNER, {MESH_C, MARKER, 0});
    // The root takes ID 0, so the impulses below address the mesh as 1, the follower as 2 and the
    // marker-bound part as 3.
    AddCollection(ROOT, {MESH_A, ATTACH, INNER});
    ASSERT_NE(Build(), nullptr);
    Kelto_Physics_Object* pxShared = Mesh(0)->GetPhysicsObject();
    ASSERT_NE(pxShared, nullptr);
    // The part that follows the body passes its impulse to the body's mesh.
    Kelto_ContainerImpulses::ApplyLinear(m_pxRoot, Kelto_Vector_3(0, 3, 0), pxShared->GetPosition(), 2, true, true);
    EXPECT_NEAR(Velocity(pxShared).y, 3.0f, 1e-3f);
    // Without looking for the owner, the part's own static body takes nothing.
    pxShared->SetVelocities(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 0));
    Kelto_ContainerImpulses::ApplyLinear(m_pxRoot, Kelto_Vector_3(0, 3, 0), pxShared->GetPosition(), 2, true, false);
    EXPECT_EQ(Velocity(pxShared).MagnitudeSquared(), 0.0f);
    // A marker-bound part names itself as the instance that moves it.
    Kelto_TestAssertCapture xReports;
    // The search for the mover comes back to the part it started from. It has to stop with a
    // report there, or it would go round without end.
    Kelto_ContainerImpulses::ApplyLinear(m_pxRoot, Kelto_Vector_3(0, 3, 0), pxShared->GetPosition(), 3, true, true);
    EXPECT_TRUE(xReports.Has("Attached to self in infinite loop!")) << xReports.Text();
}
} // namespace physicsblock_test
