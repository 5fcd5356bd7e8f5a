// The client container entity on the same machine answering the server side's questions: its
// bodies, the bodies a constraint key names, its blocking and force parts, its constraints' health
// and frames, and the radial impulse, with no stand-in set.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_blueprint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_constraint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_containerclienttwins.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

// Inside the helpers' namespace rather than opening it: this file shares a batch with others.
namespace mesh_test
{
namespace
{
const u32 T_ROOT = 0x51A7B230u;
const u32 T_MESH_A = 0x51A7B231u;
const u32 T_MESH_B = 0x51A7B232u;
const u32 T_CONSTRAINT = 0x51A7B233u;
const u32 T_BLOCKER = 0x51A7B234u;
const u32 T_HEALTH = 0x51A7B235u;
// Both meshes carry this key and the constraint names it for both of its bodies, so which mesh
// becomes which body depends on the search order alone.
const u32 T_KEY = 0x51A7B236u;
const u32 T_BLUEPRINT = 0x51A7B237u;
const u32 T_BLUEPRINT_TYPE = 0x51A7B238u;
const char* const T_SKIN = "TestLevel75_skin_crate";
const u32 T_GUID = 12800;
const u32 T_DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;
const u32 T_OWN_BLOCK = Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;

using ClientSide = Kelto_ServerEntity_Container_ClientSide;

// Builds the entity on request and not in SetUp, because a test first decides whether the machine
// is a server, and that decides what the entity may do with its bodies.
class ClientTwinsTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // The list system may already be up from an earlier test in the same program, and TearDown
        // here leaves it running.
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
        MakeSkin(T_SKIN, Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), false);
    }
    void TearDown() override
    {
        // The entity belongs to the entity system, which frees it in the next line, so the pointer
        // is dropped first.
        m_pxEntity = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        // The tests all reuse T_GUID, so a note that it was just destroyed must not carry over
        // into the next one.
        Kelto_Entity_System::ResetRecentlyDestroyed();
        MeshFixture::TearDown();
    }
    // A crate of two dynamic meshes joined by a constraint of health 40, a waypoint blocker, a
    // health part and a blueprint part, as the client container entity of the GUID builds it.
    void BuildEntity()
    {
        // The two meshes differ in nothing but their hash; the tests tell them apart by their
        // place in the collection.
        AddMesh(T_MESH_A, {T_SKIN, nullptr, T_DYNAMIC | T_OWN_BLOCK, 0x60000000u, 0x0000000D, T_KEY});
        AddMesh(T_MESH_B, {T_SKIN, nullptr, T_DYNAMIC | T_OWN_BLOCK, 0x60000000u, 0x0000000D, T_KEY});
        std::unique_ptr<Kelto_Container_TwoBodyConstraint> pxConstraint(static_cast<Kelto_Container_TwoBodyConstraint*>(
            Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_TwoBodyConstraint)));
        ASSERT_TRUE(pxConstraint);
        // Each part gets its hash before it is added, since the collection at the end refers to
        // the parts by hash.
        pxConstraint->SetHash(T_CONSTRAINT);
        pxConstraint->SetDefinitionVersion(1);
        pxConstraint->m_uFirstBodyHash = pxConstraint->m_uSecondBodyHash = T_KEY;
        // This is the value the constraint test later reads back as strength.
        pxConstraint->m_xParam.m_afValues[0] = 40.0f;
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxConstraint.release()));
        std::unique_ptr<Kelto_Container_WaypointBlocker> pxBlocker(static_cast<Kelto_Container_WaypointBlocker*>(
            Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_WaypointBlocker)));
        ASSERT_TRUE(pxBlocker);
        pxBlocker->SetHash(T_BLOCKER);
        pxBlocker->SetDefinitionVersion(1);
        Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere();
        pxSphere->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        pxSphere->SetRadius(0.5f);
        pxBlocker->m_xVolumes.AddVolume(pxSphere);
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxBlocker.release()));
        std::unique_ptr<Kelto_Container_Health> pxHealth(
            static_cast<Kelto_Container_Health*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Health)));
        ASSERT_TRUE(pxHealth);
        pxHealth->SetHash(T_HEALTH);
        pxHealth->SetDefinitionVersion(1);
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxHealth.release()));
        std::unique_ptr<Kelto_Container_Blueprint> pxBlueprint(
            static_cast<Kelto_Container_Blueprint*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Blueprint)));
        ASSERT_TRUE(pxBlueprint);
        pxBlueprint->SetHash(T_BLUEPRINT);
        pxBlueprint->SetDefinitionVersion(1);
        pxBlueprint->m_uBlueprintTypeHash = T_BLUEPRINT_TYPE;
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxBlueprint.release()));
        // The order fixes the index that Child takes: 0 and 1 are the meshes, 2 the constraint, 3
        // the blocker, 4 the health part and 5 the blueprint. A new part belongs at the end, or
        // the numbers in the tests shift.
        AddCollection(T_ROOT, {T_MESH_A, T_MESH_B, T_CONSTRAINT, T_BLOCKER, T_HEALTH, T_BLUEPRINT});

        Kelto_Entity_System::SetPendingCreationGuid(T_GUID);
        m_pxEntity = new Kelto_ClientEntity_Container();
        m_pxEntity->SetContainerHash(T_ROOT);
        // Setting the state is what builds the instance tree, so the hash has to be in place
        // before it.
        m_pxEntity->SetInputState(On(), 0.0f);
        ASSERT_NE(m_pxEntity->GetInstance(), nullptr);
    }
    // Goes down to the leaf, as the casts in the tests need the part itself and not an instance
    // that wraps it. A missing child gives null, but the entity must have its instance by then.
    Kelto_ClientContainerInstance* Child(u32 u) const
    {
        Kelto_ClientContainerInstance* px = m_pxEntity->GetInstance()->GetChild(u);
        return px ? px->GetLeafInstance() : nullptr;
    }
    Kelto_ClientContainerInstance_Mesh* EntityMesh(u32 u) const { return Kelto_ClientContainerInstance_Mesh::Cast(Child(u)); }
    // Neither the cast nor the mesh is checked, so this is for indices 0 and 1 and for an entity
    // that has been built.
    Kelto_Physics_Object* Body(u32 u) const { return EntityMesh(u)->GetPhysicsObject(); }

    Kelto_ClientEntity_Container* m_pxEntity = nullptr;
};
} // namespace

TEST_F(ClientTwinsTest, TheEntityOfTheGUIDAnswersForItsBodiesAndParts)
{
    BecomeServer();
    BuildEntity();
    ClientSide* pxClientSide = ClientSide::Get();
    ASSERT_EQ(pxClientSide, static_cast<ClientSide*>(&Kelto_ContainerClientTwins::Instance())) << "no stand-in set";
    ASSERT_NE(Body(0), nullptr);
    ASSERT_NE(Body(1), nullptr);

    std::vector<ClientSide::PhysicsEntry> axEntries;
    // Two entries from six children: parts without a body are left out, and the meshes come in
    // child order.
    ASSERT_TRUE(pxClientSide->GetPhysicsEntries(T_GUID, axEntries));
    ASSERT_EQ(axEntries.size(), 2u);
    EXPECT_EQ(axEntries[0].m_uUniqueID, EntityMesh(0)->GetUniqueID());
    EXPECT_EQ(axEntries[0].m_pxPhysics, Body(0));
    EXPECT_EQ(axEntries[1].m_pxPhysics, Body(1));
    std::vector<ClientSide::PhysicsEntry> axNone;
    EXPECT_FALSE(pxClientSide->GetPhysicsEntries(T_GUID + 1, axNone));

    // A constraint key names the last matching body first, the first one as the second.
    EXPECT_EQ(pxClientSide->GetPartPhysicsHandle(T_GUID, T_KEY, false), Body(1)->GetHandle());
    EXPECT_EQ(pxClientSide->GetPartPhysicsHandle(T_GUID, T_KEY, true), Body(0)->GetHandle());
    EXPECT_EQ(pxClientSide->GetPartPhysicsHandle(T_GUID, T_ROOT, false), -1);
    EXPECT_EQ(pxClientSide->GetPartPhysicsHandle(T_GUID + 1, T_KEY, false), -1);

    // The blocker hands over its volumes where it stands, the meshes their bodies.
    std::vector<ClientSide::BlockingPart> axBlocking;
    // ID 0 is the root and so asks for the whole entity: two meshes and the blocker make the three
    // parts.
    ASSERT_TRUE(pxClientSide->GetBlockingParts(T_GUID, 0, axBlocking));
    auto* pxBlocker = Kelto_ClientContainerInstance_WaypointBlocker::Cast(Child(3));
    ASSERT_NE(pxBlocker, nullptr);
    ASSERT_EQ(axBlocking.size(), 3u);
    // The blocker is looked up by ID because the order of the parts is not something this test
    // relies on.
    const auto itBlocker = std::find_if(axBlocking.begin(), axBlocking.end(),
                                        [&](const ClientSide::BlockingPart& x) { return x.m_uUniqueID == pxBlocker->GetUniqueID(); });
    ASSERT_NE(itBlocker, axBlocking.end());
    // The entry points at the blocker's own volume group and not at a copy, so it is good only
    // while that part lives.
    EXPECT_EQ(itBlocker->m_pxVolumes, &pxBlocker->GetVolumeGroup());
    EXPECT_EQ(itBlocker->m_pxDefinition, pxBlocker->GetDefinition());
    for (const ClientSide::BlockingPart& x : axBlocking)
    {
        if (x.m_uUniqueID != pxBlocker->GetUniqueID())
        {
            EXPECT_TRUE(x.m_pxPhysics == Body(0) || x.m_pxPhysics == Body(1));
        }
    }
    EXPECT_FALSE(pxClientSide->GetBlockingParts(T_GUID, 0x77, axBlocking)) << "no part of that ID";

    // Force parts: each mesh with its body's reach and its collection's health.
    std::vector<ClientSide::ForcePart> axForce;
    ASSERT_TRUE(pxClientSide->GetForceParts(T_GUID, axForce));
    ASSERT_EQ(axForce.size(), 2u);
    EXPECT_EQ(axForce[0].m_pxPhysics, Body(0));
    EXPECT_FLOAT_EQ(axForce[0].m_fRadius, Body(0)->GetCollisionProxyData()->GetBoundingRadius());
    EXPECT_GT(axForce[0].m_fRadius, 0.0f);
    EXPECT_EQ(axForce[0].m_uCollectionID, m_pxEntity->GetInstance()->GetUniqueID());
    EXPECT_TRUE(axForce[0].m_bCollectionHealthLive);
    // The health part stands beside the meshes in the same collection, so emptying it changes the
    // answer for both of them.
    Kelto_ClientContainerInstance_Health::Cast(Child(4))->SetFloatParam(0.0f);
    // Emptied first, so that entry 1 below is sure to come from the second query.
    axForce.clear();
    ASSERT_TRUE(pxClientSide->GetForceParts(T_GUID, axForce));
    EXPECT_FALSE(axForce[1].m_bCollectionHealthLive) << "a collection at 0 takes no more damage";

    // The part queries.
    EXPECT_EQ(pxClientSide->FindClientInstance(T_GUID, EntityMesh(1)->GetUniqueID()), EntityMesh(1));
    f32 fRadius = 0.0f, fOwnRadius = 0.0f;
    Kelto_Vector_3 xCentre, xOwnCentre;
    ASSERT_TRUE(pxClientSide->GetPartBoundingSphere(T_GUID, EntityMesh(0)->GetUniqueID(), fRadius, xCentre));
    ASSERT_TRUE(EntityMesh(0)->GetBoundingSphere(fOwnRadius, xOwnCentre));
    EXPECT_EQ(fRadius, fOwnRadius);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    f32 fTime = -1.0f;
    EXPECT_TRUE(pxClientSide->GetMeshAnimationTime(T_GUID, EntityMesh(0)->GetUniqueID(), fTime));
    EXPECT_EQ(fTime, 0.0f) << "no animation plays";
    EXPECT_FALSE(pxClientSide->GetMeshAnimationTime(T_GUID, pxBlocker->GetUniqueID(), fTime)) << "no mesh";
}

TEST_F(ClientTwinsTest, TheConstraintTwinGivesItsHealthAndItsFramesWhereTheBodiesHoldThem)
{
    BecomeServer();
    BuildEntity();
    Kelto_ServerContainerInstance_ClientTwins* pxTwins = Kelto_ServerContainerInstance_ClientTwins::Get();
    ASSERT_EQ(pxTwins, static_cast<Kelto_ServerContainerInstance_ClientTwins*>(&Kelto_ContainerClientTwins::Instance()));
    auto* pxConstraint = dynamic_cast<Kelto_ClientContainerInstance_TwoBodyConstraint*>(Child(2));
    ASSERT_NE(pxConstraint, nullptr);
    Kelto_Vector_3 axPosition[2];
    Kelto_Quat axOrientation[2];
    EXPECT_FALSE(pxTwins->GetConstraintBodyFrames(*pxConstraint, axPosition, axOrientation)) << "not set up yet";

    // The frames do not exist until the constraint has been set up, which happens in this first
    // stretch of simulated time and not while the tree is built.
    Run(0.02f);
    ASSERT_TRUE(pxConstraint->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP));
    EXPECT_FLOAT_EQ(pxTwins->GetConstraintStrength(*pxConstraint), 40.0f);
    // -1 lies outside the range of a health value, so a part without a constraint cannot be taken
    // for one worn down to 0.
    EXPECT_EQ(pxTwins->GetConstraintStrength(*Child(0)), -1.0f) << "a mesh holds no constraint";
    ASSERT_TRUE(pxTwins->GetConstraintBodyFrames(*pxConstraint, axPosition, axOrientation));
    // Both frames were set at the constraint part's place.
    for (u32 u = 0; u < 2; ++u)
        EXPECT_NEAR((axPosition[u] - pxConstraint->GetPosition()).Magnitude(), 0.0f, 1e-4f) << u;

    // A body that moves carries its frame along: body A is mesh B (the higher ID).
    const Kelto_Vector_3 xStep(0.0f, 0.0f, 3.0f);
    // Nothing is run after the teleport, so the solver gets no step in which it could pull the two
    // bodies back together.
    Body(1)->TeleportPosition(Body(1)->GetPosition() + xStep);
    ASSERT_TRUE(pxTwins->GetConstraintBodyFrames(*pxConstraint, axPosition, axOrientation));
    // Frame 0 belongs to mesh B for the same reason that the constraint key names the last match
    // first. Frame 1 stays put because mesh A was not moved.
    EXPECT_NEAR((axPosition[0] - (pxConstraint->GetPosition() + xStep)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((axPosition[1] - pxConstraint->GetPosition()).Magnitude(), 0.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the sign of w is ignored; a size of
    // 1 means no turn.
    EXPECT_NEAR(std::fabs(axOrientation[0].w), 1.0f, 1e-5f);
}

TEST_F(ClientTwinsTest, TheRadialImpulsePushesOnlyOnTheServer)
{
    Kelto_ApplyForceData xForce;
    xForce.m_fNearDistance = 1.0f;
    xForce.m_fFarDistance = 10.0f;
    // Near and far force are equal, so the push is 5 at whatever distance between 1 and 10 the
    // body lies. As a velocity change it does not depend on mass either, which is why the speed
    // checked below is exactly 5.
    xForce.m_fForceNear = 5.0f;
    xForce.m_fForceFar = 5.0f;
    xForce.m_bVelocityChange = true;
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    {
        // A client drives no bodies.
        BuildEntity();
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ClientSide::Get()->ApplyRadialImpulse(T_GUID, xZero, xZero, xZero, xForce, -1));
        EXPECT_TRUE(xReports.Has("Only server can call ApplyLinearImpulseFromMsg!"));
        // The entity and the definitions have to go before BuildEntity runs a second time, because
        // it uses the same GUID and the same hashes again.
        m_pxEntity = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Kelto_Container_System::GetSet().Clear();
    }
    BecomeServer();
    BuildEntity();
    ASSERT_NE(Body(0), nullptr);
    EXPECT_FALSE(ClientSide::Get()->ApplyRadialImpulse(T_GUID + 1, xZero, xZero, xZero, xForce, -1)) << "no entity";
    // Two units straight below the body: inside the force's range, and on a line that turns the
    // push into pure upward speed.
    const Kelto_Vector_3 xBelow = Body(0)->GetPosition() - Kelto_Vector_3(0.0f, 2.0f, 0.0f);
    EXPECT_TRUE(ClientSide::Get()->ApplyRadialImpulse(T_GUID, xBelow, xZero, xZero, xForce, Body(0)->GetHandle()));
    Kelto_Vector_3 xLinear, xAngular;
    Body(0)->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.y, 5.0f, 1e-4f) << "pushed away from the centre";
    Body(1)->GetVelocities(xLinear, xAngular);
    EXPECT_EQ(xLinear.y, 0.0f) << "only the body of the handle";
}
TEST_F(ClientTwinsTest, TheServerReadsABlueprintPartOfTheClientRootsCurrentChildren)
{
    BecomeServer();
    BuildEntity();
    // Client and server entity share one GUID, and that is how the server side finds the client
    // tree to search.
    Kelto_ServerEntity_Container* pxServer = new Kelto_ServerEntity_Container(T_GUID);
    ASSERT_NE(Child(5), nullptr);
    EXPECT_EQ(pxServer->GetBlueprintPart(T_BLUEPRINT_TYPE, false), Child(5)->GetDefinition());
    EXPECT_EQ(pxServer->GetBlueprintPart(0, false), Child(5)->GetDefinition()) << "0 takes the first";
    // A type that matches nothing gives null and does not fall back to the first blueprint as 0
    // does.
    EXPECT_EQ(pxServer->GetBlueprintPart(T_BLUEPRINT_TYPE + 1, false), nullptr);
    // The server entity names no definition of its own here: only the client tree has the part.
    EXPECT_EQ(pxServer->GetBlueprintPart(T_BLUEPRINT_TYPE), nullptr);
    // Without the client tree there are no current children.
    m_pxEntity->DestroyInstance();
    EXPECT_EQ(pxServer->GetBlueprintPart(T_BLUEPRINT_TYPE, false), nullptr);
}

} // namespace mesh_test
