// Constraint parts on real mesh bodies: which bodies they bind, the health they hand over, and
// what later placements change, on the server and on a client.

#include <gtest/gtest.h>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_constraint.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

using namespace mesh_test;

namespace
{
const u32 C_ROOT = 0x51A7B220u;
const u32 C_MESH_A = 0x51A7B221u;
const u32 C_MESH_B = 0x51A7B222u;
const u32 C_TWO_BODY = 0x51A7B223u;
const u32 C_ONE_BODY = 0x51A7B224u;
// Keys, not definition hashes: a mesh carries one as its timer key, and a constraint part names
// its bodies by the same value.
const u32 C_KEY = 0x51A7B225u;
const u32 C_OTHER_KEY = 0x51A7B226u;
const char* const C_SKIN = "TestLevel74_skin_crate";
const u32 C_DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;
const u32 C_OWN_BLOCK = Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;

// uFirst and uSecond are the timer keys of the meshes to bind. The part has a fixed hash, so the
// loops below clear the definition set before they add the next one.
void AddTwoBodyPart(u32 uFirst, u32 uSecond, f32 fHealth)
{
    std::unique_ptr<Kelto_Container_TwoBodyConstraint> px(static_cast<Kelto_Container_TwoBodyConstraint*>(
        Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_TwoBodyConstraint)));
    ASSERT_TRUE(px);
    px->SetHash(C_TWO_BODY);
    px->SetDefinitionVersion(1);
    px->m_uFirstBodyHash = uFirst;
    px->m_uSecondBodyHash = uSecond;
    // Entry 0 is the health: 50 is read back as 50 after set-up, and a negative value gives a
    // constraint that starts out broken.
    px->m_xParam.m_afValues[0] = fHealth;
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// The one-body counterpart, with its body named by key in the same way. With C_KEY on the first
// mesh alone, it binds that mesh's body.
void AddOneBodyPart(u32 uBody, f32 fHealth)
{
    std::unique_ptr<Kelto_Container_OneBodyConstraint> px(static_cast<Kelto_Container_OneBodyConstraint*>(
        Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_OneBodyConstraint)));
    ASSERT_TRUE(px);
    px->SetHash(C_ONE_BODY);
    px->SetDefinitionVersion(1);
    px->m_uBodyHash = uBody;
    px->m_xParam.m_afValues[0] = fHealth;
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// Two equal crates and a constraint part, in a collection with a root hash of its own, so
// BuildWith stands in for the fixture's Build. Server tests call BecomeServer before they build,
// because a client gets no physics constraint.
class ConstraintPartTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        MakeSkin(C_SKIN, Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), false);
    }
    // Two dynamic meshes of the timer keys and the constraint part last.
    Kelto_ClientContainerInstance_Constraint* BuildWith(u32 uConstraint, u32 uKeyA = C_KEY, u32 uKeyB = C_KEY)
    {
        AddMesh(C_MESH_A, {C_SKIN, nullptr, C_DYNAMIC | C_OWN_BLOCK, 0x60000000u, 0x0000000D, uKeyA});
        AddMesh(C_MESH_B, {C_SKIN, nullptr, C_DYNAMIC | C_OWN_BLOCK, 0x60000000u, 0x0000000D, uKeyB});
        // The order fixes the indices used below: the meshes are children 0 and 1, the constraint
        // is child 2.
        AddCollection(C_ROOT, {C_MESH_A, C_MESH_B, uConstraint});
        // Makes a new interface on each call, unlike Build, so a test that builds in a loop
        // deletes the old one and sets the pointer to null between rounds.
        m_pxInterface = new Kelto_ContainerInterface_ClientInstance();
        m_xBlocks.SetInterfaceHandle(m_pxInterface->GetHandle());
        m_pxRoot = Kelto_ClientContainerInstance_Collection::Cast(
            Kelto_Container_System::CreateClientInstance(C_ROOT, m_pxInterface, nullptr));
        if (!m_pxRoot)
            return nullptr;
        m_pxRoot->UpdateState(On());
        Initialise();
        m_pxInterface->SetInstance(m_pxRoot);
        // The placement does not bind the bodies yet. That waits for the container system's
        // timers, so a test calls Run before it looks at them.
        m_pxRoot->UpdateTransform(Kelto_Vector_3(0.0f, 2.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        Kelto_ClientContainerInstance* px = m_pxRoot->GetChild(2);
        // Null when the child has no leaf instance or the leaf is not a constraint; the tests
        // assert on it.
        return dynamic_cast<Kelto_ClientContainerInstance_Constraint*>(px ? px->GetLeafInstance() : nullptr);
    }
    // The mesh must exist and have its body, so call this only after a successful BuildWith.
    s32 Handle(u32 uChild) const { return Mesh(uChild)->GetPhysicsObject()->GetHandle(); }
};
} // namespace

// Both ends name the same key and both meshes carry it, so the keys alone cannot tell the ends
// apart and the unique IDs decide: mesh 1 becomes A and mesh 0 becomes B. With two different keys
// the ends follow the keys, as the test of later placements shows.
TEST_F(ConstraintPartTest, TwoBodiesOfOneKeyBindTheHigherIDAsAAndTheLowerAsBOnlyAfterTheTimer)
{
    BecomeServer();
    AddTwoBodyPart(C_KEY, C_KEY, 50.0f);
    Kelto_ClientContainerInstance_Constraint* pxPart = BuildWith(C_TWO_BODY);
    ASSERT_NE(pxPart, nullptr);
    auto* pxConstraint = static_cast<Kelto_ClientContainerInstance_TwoBodyConstraint*>(pxPart)->GetTwoBodyConstraint();
    ASSERT_NE(pxConstraint, nullptr);
    // The expected handles below rest on this order of the IDs.
    ASSERT_LT(Mesh(0)->GetUniqueID(), Mesh(1)->GetUniqueID());
    // Placed, not yet set up: the bodies come from the timer step.
    EXPECT_EQ(pxConstraint->m_xBodyA.GetHandle(), -1);
    EXPECT_FALSE(pxPart->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP));
    // A single frame is enough for the timer to fire.
    Run(0.02f);
    EXPECT_EQ(pxConstraint->m_xBodyA.GetHandle(), Handle(1));
    EXPECT_EQ(pxConstraint->m_xBodyB.GetHandle(), Handle(0));
    EXPECT_TRUE(pxConstraint->IsValid());
    EXPECT_FLOAT_EQ(pxPart->GetConstraintHealth(), 50.0f);
    EXPECT_TRUE(pxPart->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP));
}

TEST_F(ConstraintPartTest, HealthHandedOverAtSetUpAndShownInTheDebugLine)
{
    struct Case
    {
        f32 fHealth;
        bool bBroken;
        f32 fStrength;
        f32 fReported;
        const char* szLine;
    };
    // The two health values part ways for -1: the physics constraint is broken and has health 0,
    // while the part goes on reporting the -1 it was given.
    const Case axCases[] = {
        {30.0f, false, 30.0f, 30.0f, "Constraint, health = 30.0"},
        {-1.0f, true, 0.0f, -1.0f, "Constraint, health = -1.0"},
    };
    BecomeServer();
    Kelto_Container_System::SetRenderStates(true);
    Kelto_ContainerDebugText::Set(&m_xText);
    for (const Case& x : axCases)
    {
        AddTwoBodyPart(C_KEY, C_OTHER_KEY, x.fHealth);
        Kelto_ClientContainerInstance_Constraint* pxPart = BuildWith(C_TWO_BODY, C_KEY, C_OTHER_KEY);
        ASSERT_NE(pxPart, nullptr);
        Run(0.02f);
        Kelto_Physics_Constraint* pxConstraint = pxPart->GetPhysicsConstraint();
        ASSERT_NE(pxConstraint, nullptr);
        EXPECT_EQ(pxConstraint->IsBroken(), x.bBroken) << x.fHealth;
        EXPECT_FLOAT_EQ(pxConstraint->GetHealth(), x.fStrength) << x.fHealth;
        EXPECT_FLOAT_EQ(pxPart->GetConstraintHealth(), x.fReported) << x.fHealth;
        // Drops the text of the previous round, so a match can only come from the call below.
        m_xText.m_asLines.clear();
        Kelto_Vector_2 xAt(0.0f, 0.0f);
        pxPart->DebugDisplay(0, xAt);
        EXPECT_TRUE(m_xText.Has(x.szLine)) << m_xText.All();
        // Takes down the whole round by hand, definitions included, because the next one adds
        // parts under the same hashes.
        DestroyRoot();
        delete m_pxInterface;
        m_pxInterface = nullptr;
        Kelto_Container_System::GetSet().Clear();
    }
    // The sink is a member of the fixture but is registered globally, so it is taken out before
    // the fixture goes away.
    Kelto_ContainerDebugText::Set(nullptr);
    Kelto_Container_System::SetRenderStates(false);
}

TEST_F(ConstraintPartTest, LaterPlacementsOnlyRebindAndKeepTheFramesOfTheFirstSetUp)
{
    BecomeServer();
    for (u32 uPart : {C_TWO_BODY, C_ONE_BODY})
    {
        if (uPart == C_TWO_BODY)
            AddTwoBodyPart(C_KEY, C_OTHER_KEY, 10.0f);
        else
            AddOneBodyPart(C_KEY, 10.0f);
        Kelto_ClientContainerInstance_Constraint* pxPart = BuildWith(uPart, C_KEY, C_OTHER_KEY);
        ASSERT_NE(pxPart, nullptr);
        Run(0.02f);
        // Exactly one of these two casts succeeds in each round, and the checks below branch on
        // pxTwo.
        auto* pxTwo = dynamic_cast<Kelto_ClientContainerInstance_TwoBodyConstraint*>(pxPart);
        auto* pxOne = dynamic_cast<Kelto_ClientContainerInstance_OneBodyConstraint*>(pxPart);
        // A copy, so it still holds the anchor of the first set-up after the root has moved.
        const Kelto_Vector_3 xFirstAnchor(pxTwo ? pxTwo->GetTwoBodyConstraint()->m_xBodyA.m_xLocalAnchor
                                                : pxOne->GetOneBodyConstraint()->m_xWorldAnchor);
        // Without a physics constraint the part would report -1, so this also shows that the
        // set-up took place.
        EXPECT_FALSE(pxPart->GetConstraintHealth() < 0.0f);
        m_pxRoot->UpdateTransform(Kelto_Vector_3(4.0f, 2.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        Run(0.02f);
        const Kelto_Vector_3 xAnchor(pxTwo ? pxTwo->GetTwoBodyConstraint()->m_xBodyA.m_xLocalAnchor
                                           : pxOne->GetOneBodyConstraint()->m_xWorldAnchor);
        // The root has moved 4 units along x. A world anchor taken afresh at the new place would
        // be 4 away from the first one, not 0.
        EXPECT_NEAR((xAnchor - xFirstAnchor).Magnitude(), 0.0f, 1e-5f) << std::hex << uPart;
        if (pxTwo)
        {
            EXPECT_EQ(pxTwo->GetTwoBodyConstraint()->m_xBodyA.GetHandle(), Handle(0));
            EXPECT_EQ(pxTwo->GetTwoBodyConstraint()->m_xBodyB.GetHandle(), Handle(1));
        }
        else
            EXPECT_EQ(pxOne->GetOneBodyConstraint()->m_xBody.GetHandle(), Handle(0));
        DestroyRoot();
        delete m_pxInterface;
        m_pxInterface = nullptr;
        Kelto_Container_System::GetSet().Clear();
    }
}

// Only mesh 0 carries C_KEY here, so both ends of the constraint find the same body, unlike in the
// first test, where two meshes share the key.
TEST_F(ConstraintPartTest, SameBodyForBothEndsIsReportedAndStillSetUp)
{
    BecomeServer();
    AddTwoBodyPart(C_KEY, C_KEY, 10.0f);
    Kelto_ClientContainerInstance_Constraint* pxPart = BuildWith(C_TWO_BODY, C_KEY, C_OTHER_KEY);
    ASSERT_NE(pxPart, nullptr);
    // Starts after the build, because the report comes from the timer step inside Run.
    Kelto_TestAssertCapture xReports;
    Run(0.02f);
    EXPECT_TRUE(xReports.Has("Same physics handle")) << xReports.Text();
    EXPECT_TRUE(pxPart->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP));
}

// BecomeServer is left out on purpose, so the machine stays a client.
TEST_F(ConstraintPartTest, AClientMakesNoPhysicsConstraint)
{
    AddTwoBodyPart(C_KEY, C_OTHER_KEY, 10.0f);
    Kelto_ClientContainerInstance_Constraint* pxPart = BuildWith(C_TWO_BODY, C_KEY, C_OTHER_KEY);
    ASSERT_NE(pxPart, nullptr);
    Run(0.1f);
    EXPECT_EQ(pxPart->GetConstraintHandle(), -1);
    EXPECT_EQ(pxPart->GetPhysicsConstraint(), nullptr);
    // Even a direct call, without the timer, leaves the part not set up on a client.
    pxPart->SetupConstraint(pxPart->GetPosition(), pxPart->GetOrientation());
    EXPECT_FALSE(pxPart->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP));
    // The definition says 10, but with no physics constraint the part answers -1.
    EXPECT_FLOAT_EQ(pxPart->GetConstraintHealth(), -1.0f);
}
