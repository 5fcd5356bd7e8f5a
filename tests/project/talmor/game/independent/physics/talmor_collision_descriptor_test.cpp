/*
 * Checks how collision descriptors are made from blueprints, kept in a shared table and used by
 * actors. Get looks a hash up in the table and, when it is absent, builds a descriptor from the
 * blueprint's values over a default box; CreateAll does this ahead of time for the descendants of
 * the base blueprint. Blueprints must therefore be in place before the first request, and a later
 * change shows only after Clear. The last test goes on to a server actor, which takes its
 * collision proxy from the table or falls back on a built-in box.
 */
#include <gtest/gtest.h>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;
typedef Talmor_CollisionDescriptor Descriptor;

const u32 DESCRIPTOR_STANDING = 0xD1FC336F;
// Never registered as a blueprint. The expected report spells this value out in lower-case hex, so
// the two must change together.
const u32 DESCRIPTOR_MISSING = 0x0BADF00D;

// Compares the six sides one by one. The expected box is given as minimum and maximum for X, then
// Y, then Z. A missing proxy ends only this helper, not the test that called it.
void ExpectDescriptorBox(const Descriptor& xDescriptor, const Kelto_Bounding_Box& xExpected)
{
    ASSERT_NE(xDescriptor.GetProxyData(), nullptr);
    const Kelto_Bounding_Box& xBox = xDescriptor.GetProxyData()->GetBoundingBox();
    EXPECT_FLOAT_EQ(xBox.MinX, xExpected.MinX);
    EXPECT_FLOAT_EQ(xBox.MaxX, xExpected.MaxX);
    EXPECT_FLOAT_EQ(xBox.MinY, xExpected.MinY);
    EXPECT_FLOAT_EQ(xBox.MaxY, xExpected.MaxY);
    EXPECT_FLOAT_EQ(xBox.MinZ, xExpected.MinZ);
    EXPECT_FLOAT_EQ(xBox.MaxZ, xExpected.MaxZ);
}

// A collision-proxy blueprint deriving from another (0: from none).
Kelto_Blueprint* AddProxyBlueprint(u32 uHash, u32 uParent, const std::vector<Param>& axParams)
{
    Kelto_Blueprint* pxBlueprint = AddBlueprint(Descriptor::uBLUEPRINT_TYPE, uHash, axParams);
    // AddBlueprint is given no parent, so the parent's hash is set afterwards. The test that
    // relies on inherited values calls EstablishLinkage once all its blueprints are added.
    pxBlueprint->SetHashes(uHash, uParent);
    return pxBlueprint;
}

// The descriptor table and the blueprint system are both static, so each is emptied before and
// after a test; a descriptor left over would be returned without its blueprint being read.
class CollisionDescriptorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Descriptor::Clear();
        Kelto_Blueprint_System::Reset();
    }
    void TearDown() override
    {
        Descriptor::Clear();
        Kelto_Blueprint_System::Reset();
    }
};
} // namespace

TEST_F(CollisionDescriptorTest, OneDescriptorPerBlueprintReadOnceUntilCleared)
{
    AddProxyBlueprint(DESCRIPTOR_STANDING, 0, {Param::Float("CollisionBoxYMax", 1.8f)});
    Kelto_TestAssertCapture xAsserts;
    Descriptor* pxFirst = Descriptor::Get(DESCRIPTOR_STANDING);
    ASSERT_NE(pxFirst, nullptr);
    // Only the box value the blueprint has is taken; the others keep the 0.1 margin.
    ExpectDescriptorBox(*pxFirst, Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 1.8f, -0.1f, 0.1f));
    EXPECT_EQ(pxFirst->GetCollisionProxy(), 0u);

    // The blueprint changes under it: a made descriptor is not read again.
    Kelto_Blueprint_System::Reset();
    AddProxyBlueprint(DESCRIPTOR_STANDING, 0, {Param::Float("CollisionBoxYMax", 2.5f)});
    // The same pointer and the old 1.8 show that the stored descriptor answered; a fresh read
    // would have given 2.5.
    EXPECT_EQ(Descriptor::Get(DESCRIPTOR_STANDING), pxFirst);
    ExpectDescriptorBox(*pxFirst, Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 1.8f, -0.1f, 0.1f));

    // After the game's shutdown it is made afresh from the blueprint as it is now.
    Descriptor::Clear();
    EXPECT_EQ(Descriptor::GetTable().GetNumberOfNodes(), 0);
    Descriptor* pxAgain = Descriptor::Get(DESCRIPTOR_STANDING);
    ASSERT_NE(pxAgain, nullptr);
    // The new descriptor is told by its 2.5, not by its address, since a new allocation may reuse
    // the old one.
    ExpectDescriptorBox(*pxAgain, Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 2.5f, -0.1f, 0.1f));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(CollisionDescriptorTest, AMissingBlueprintIsReportedOnceAndGivesTheSmallBox)
{
    Kelto_TestAssertCapture xAsserts;
    Descriptor* pxDescriptor = Descriptor::Get(DESCRIPTOR_MISSING);
    ASSERT_NE(pxDescriptor, nullptr);
    EXPECT_TRUE(xAsserts.Has("Unable to get collision proxy BP with hash ID 0x0badf00d")) << xAsserts.Text();
    ExpectDescriptorBox(*pxDescriptor, Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f));
    EXPECT_EQ(pxDescriptor->GetCollisionProxy(), 0u);
    // The second request finds it made: no second report.
    const std::size_t uReports = xAsserts.Count();
    EXPECT_EQ(Descriptor::Get(DESCRIPTOR_MISSING), pxDescriptor);
    // Compared with the count after the first request, so the test does not depend on how many
    // reports that one made.
    EXPECT_EQ(xAsserts.Count(), uReports);
}

TEST_F(CollisionDescriptorTest, OnlyTheFourProxyKindsAreTaken)
{
    struct Case
    {
        s32 iValue;
        u32 uExpectedKind;
        bool bReported;
    };
    // 4 and -1 lie just outside the range of 0 to 3. Both are reported and leave the kind at 0, so
    // a bad value looks like kind 0 except for the report.
    const Case axCases[] = {{0, 0, false}, {2, 2, false}, {3, 3, false}, {4, 0, true}, {-1, 0, true}};
    u32 uHash = 0x7A000001;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iValue);
        AddProxyBlueprint(uHash, 0, {Param::Int("CollisionProxy", c.iValue)});
        Kelto_TestAssertCapture xAsserts;
        // The hash moves on after the request, so the next case registers and asks for one of its
        // own. With a shared hash, Get would return the first case's descriptor and the later
        // values would never be read.
        const Descriptor* pxDescriptor = Descriptor::Get(uHash++);
        ASSERT_NE(pxDescriptor, nullptr);
        EXPECT_EQ(pxDescriptor->GetCollisionProxy(), c.uExpectedKind);
        EXPECT_EQ(xAsserts.Has("Not a CollisionProxy"), c.bReported) << xAsserts.Text();
    }
}

// Two separate trees are built: base, child and grandchild, and an orphan with its own child. Only
// the child and grandchild get descriptors; the base itself is left out, as is the whole orphan
// tree.
TEST_F(CollisionDescriptorTest, CreateAllMakesTheDescendantsOfBaseOnly)
{
    const u32 BASE = Descriptor::uBASE_BLUEPRINT;
    const u32 CHILD = 0x7B000001, GRANDCHILD = 0x7B000002, ORPHAN = 0x7B000003, ORPHANS_CHILD = 0x7B000004;
    AddProxyBlueprint(BASE, 0, {});
    AddProxyBlueprint(CHILD, BASE, {Param::Float("CollisionBoxXMax", 0.4f)});
    AddProxyBlueprint(GRANDCHILD, CHILD, {Param::Float("CollisionBoxZMax", 0.7f)});
    AddProxyBlueprint(ORPHAN, 0, {});
    AddProxyBlueprint(ORPHANS_CHILD, ORPHAN, {});
    // Must follow the last AddProxyBlueprint and precede CreateAll, which needs the parent links
    // to find descendants.
    Kelto_Blueprint_System::EstablishLinkage(Descriptor::uBLUEPRINT_TYPE);

    Kelto_TestAssertCapture xAsserts;
    Descriptor::CreateAll();
    EXPECT_EQ(Descriptor::GetTable().GetNumberOfNodes(), 2);
    EXPECT_NE(Descriptor::GetTable().Find(CHILD, false), nullptr);
    // The grandchild's 0.4 for X comes from its parent and its 0.7 for Z from itself; the other
    // four sides keep the margin.
    const Descriptor* pxGrandchild = Descriptor::GetTable().Find(GRANDCHILD, false);
    ASSERT_NE(pxGrandchild, nullptr);
    // A child reads its parent's values where it has none of its own.
    ExpectDescriptorBox(*pxGrandchild, Kelto_Bounding_Box(-0.1f, 0.4f, -0.1f, 0.1f, -0.1f, 0.7f));
    // Find with false answers null for an absent hash without a report, or the zero count below
    // would fail.
    for (u32 uHash : {BASE, ORPHAN, ORPHANS_CHILD})
        EXPECT_EQ(Descriptor::GetTable().Find(uHash, false), nullptr) << std::hex << uHash;
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

namespace
{
// Actors need a running server and physics, so this fixture starts both and empties the blueprints
// and descriptors as well.
class CollisionDescriptorActorTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // If the server does not start, the rest of SetUp and the test body are skipped, but
        // TearDown still runs.
        ASSERT_TRUE(StartServer(true));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        Descriptor::Clear();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        // The physics objects are destroyed before the system they belong to is shut down.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Descriptor::Clear();
    }
};
} // namespace

TEST_F(CollisionDescriptorActorTest, ARefusedEntryAnswersNullAndTheActorKeepsItsBuiltInBox)
{
    // The actor's blueprint exists, so the refusal below comes from the table and not from a
    // missing blueprint.
    AddProxyBlueprint(Talmor_ServerEntity_Actor::uCOLLISION_DESCRIPTOR_AI, 0, {Param::Float("CollisionBoxYMin", -1.8f)});
    Descriptor::Table& rxTable = Descriptor::GetTable();
    {
        Kelto_TestAssertCapture xAsserts;
        // While an iteration is open the table takes no new entries. That is how the test forces
        // the refusal, for a direct request and for the one made while the actor is created.
        rxTable.BeginIteration();
        EXPECT_EQ(Descriptor::Get(0x7C000001), nullptr);
        Talmor_ServerEntity_Actor::Create(30501);
        rxTable.EndIteration();
        EXPECT_TRUE(xAsserts.Has("Unable to add new collision descriptor to tree")) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Actor has no default collision object, physics won't be set up")) << xAsserts.Text();
    }
    const Talmor_ServerEntity_Actor* pxRefused = Talmor_ServerEntity_Actor::FindByGUID(30501);
    ASSERT_NE(pxRefused, nullptr);
    ASSERT_NE(pxRefused->GetPhysicsObject(), nullptr);
    // Addresses are compared: the refused actor points at the shared default box itself.
    EXPECT_EQ(pxRefused->GetPhysicsObject()->GetCollisionProxyData(), &Talmor_ServerEntity_Actor::GetDefaultCollisionBox());
    // A refused entry is dropped, not added once the iteration ends.
    EXPECT_EQ(rxTable.GetNumberOfNodes(), 0);

    // Once the table takes entries again the actor's own descriptor is its proxy.
    Talmor_ServerEntity_Actor::Create(30502);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(30502);
    ASSERT_NE(pxActor, nullptr);
    // The table was empty before this actor was created, so finding the entry shows that creation
    // made it.
    const Descriptor* pxDescriptor = rxTable.Find(Talmor_ServerEntity_Actor::uCOLLISION_DESCRIPTOR_AI, false);
    ASSERT_NE(pxDescriptor, nullptr);
    EXPECT_EQ(pxActor->GetPhysicsObject()->GetCollisionProxyData(), pxDescriptor->GetProxyData());
}
