/*
 * Checks that a child animation hung on a container entity stays attached while state switches
 * rebuild the entity's meshes. The fixture registers one collection with three meshes, and a test
 * picks which of them exist by switching the input state. A link is made by node or by marker, the
 * entity keeps a record of it, and a rebuild uses that record to find a new parent. The later
 * tests go through physical objects instead of bare animations and also look at the collision
 * handle on the server copy. Links are undone before the child is freed, since the records hold
 * plain pointers to it.
 */
#include "kelto/independent/entity/container/kelto_containeranimationlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

// A named namespace: the batch files of this program join test files into one unit.
namespace animationlink_test
{
typedef Kelto_Vector_3 V;

const u32 ROOT = 0x51A7B290u;
const u32 MESH_SIX = 0x51A7B291u;
const u32 MESH_THREE = 0x51A7B292u;
const u32 MESH_BARE = 0x51A7B293u;
const u32 MARKER = 0x51A7B294u;
// States of ROOT: the six-node mesh (with the marker) or the three-node one, each with a mesh
// without a skin; and each of the two alone.
const u32 S_SIX = 0x51A7B295u;
const u32 S_THREE = 0x51A7B296u;
// Shares its mesh with S_SIX, so a switch between the two rebuilds the tree while that mesh stays
// on.
const u32 S_SIX_ONLY = 0x51A7B297u;
// No skin is made with this marker, so a search for it fails in whichever state the container is.
const u32 MISSING_MARKER = 0x51A7B298u;
const u32 S_THREE_ONLY = 0x51A7B299u;
const u32 BANK = 0x51A7B29Fu;
// The expected report texts spell this number out, so changing it means changing them too.
const u32 GUID = 13100;
const u32 CHILD_GUID = 13101;
// Unique IDs of ROOT's children.
const u32 ID_SIX = 1;
// These follow the order of the child list that SetUp passes to AddStateCollection: positions 0, 1
// and 2 under the root become 1, 2 and 3. Reordering that list changes the IDs.
const u32 ID_THREE = 2;
const u32 ID_BARE = 3;

const char* const SKIN_SIX = "TestLevel81_link_six";
const char* const SKIN_THREE = "TestLevel81_link_three";
const char* const SKIN_CHILD = "TestLevel81_link_child";

// The skins differ in node count and in whether they carry MARKER. Six nodes accept indices 0 to
// 5, three accept 0 to 2, and the tests pick their node numbers by that.
void MakeLinkSkin(const char* szName, s32 iBones, bool bMarker)
{
    mesh_test::MakeSkin(szName, Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), bMarker, iBones, MARKER);
}

// The empty list in the collection is written the same way as the child list. Three children give
// five words: 1, 3 and the three hashes.
void AnimationLinkWriteList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection whose one input names the state; each state switches on its children.
void AddStateCollection(u32 uHash, const std::vector<u32>& auChildren,
                        const std::vector<std::pair<u32, std::vector<u32>>>& axStates)
{
    const u32 uOn = Kelto_ContainerState::uON_STATE_HASH;
    // The definition is written as bytes and then parsed by the part reader, so the order of the
    // writes below is the format itself; a field moved or left out shifts all that follows it.
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u;
        AnimationLinkWriteList(s, auChildren);
        s << (u32)1 << 0u;
        AnimationLinkWriteList(s, {});
        s << (s32)1 << (u32)axStates.size() << 1u;
        for (const auto& x : axStates)
        {
            // One state is its hash, its number of children and three words per child. S_SIX with
            // two children takes ten words: three in front, two times three, and the closing 0.
            s << (s32)2 << x.first << (u32)x.second.size();
            for (u32 u : x.second)
                s << u << uOn << 0u;
            s << 0u;
        }
        container_test::WriteBase(s, uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    // A failed ASSERT leaves this helper but not the SetUp that called it, so the lines after the
    // call still run.
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    // The pointer is let go after AddContainer has accepted it. On a refusal the ASSERT returns
    // first and the unique_ptr still frees the collection.
    px.release();
}

class LinkEntity : public Kelto_ClientEntity_Container
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it itself. The
    // GUID passed here is a placeholder; the one in use is set as pending just before the entity
    // is created.
    LinkEntity() : Kelto_Entity(KeltoEntityClass_Container, KELTO_GUID_UNREGISTERED) {}
};

// A client physical object shown by its own skin instance, as on every machine.
class LinkedObject : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit LinkedObject(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
        // The skin is set during construction, so the object has an animation to link as soon as
        // it exists. SKIN_CHILD must have been made by then, which SetUp does.
        GetSkinInstance().SetSkinAndAnimID(Kelto_GetHashID(SKIN_CHILD), 0, 0, 0.0f);
    }
};

// Runs server and client on one machine, which lets a test look at a client object and its server
// copy side by side. Tests create their container with Make and change its meshes with Switch.
class ContainerAnimationLinkTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(BANK, "Container animation link tests", 3);
        // The bank is made current before the first skin or mesh is created, and TearDown destroys
        // it by the same ID.
        Kelto_Resource_System::SetCurrentResourceBank(BANK);
        ASSERT_TRUE(StartServer(false, 0, 4));
        Kelto_Physics_System::Initialise();
        MakeLinkSkin(SKIN_SIX, 6, true);
        MakeLinkSkin(SKIN_THREE, 3, false);
        MakeLinkSkin(SKIN_CHILD, 2, false);
        mesh_test::MeshSpec xSix;
        xSix.szSkin = SKIN_SIX;
        mesh_test::AddMesh(MESH_SIX, xSix);
        mesh_test::MeshSpec xThree;
        xThree.szSkin = SKIN_THREE;
        mesh_test::AddMesh(MESH_THREE, xThree);
        mesh_test::MeshSpec xBare;
        // Without a skin the mesh is a real child of the collection but has no animation, so it
        // can be switched on and still not carry a link.
        xBare.szSkin = nullptr;
        mesh_test::AddMesh(MESH_BARE, xBare);
        AddStateCollection(ROOT, {MESH_SIX, MESH_THREE, MESH_BARE},
                           {{S_SIX, {MESH_SIX, MESH_BARE}}, {S_THREE, {MESH_THREE, MESH_BARE}}, {S_SIX_ONLY, {MESH_SIX}},
                            {S_THREE_ONLY, {MESH_THREE}}});
        // The limiter is static and outlives a test. Starting it from zero is what lets a test
        // expect exactly 1 and then 2 reports.
        ClientObjectLinkReports().Reset();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_Container_System::Reset();
        // Physics objects go first, then the physics system, then its environment, so no object
        // outlasts what it runs in.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Container_System::GetSet().Clear();
    }

    static Kelto_ReportLimiter& ClientObjectLinkReports() { return Kelto_ClientEntity_PhysicalObject::GetLinkReportLimiter(); }

    LinkEntity* Make(u32 uState = S_SIX)
    {
        // The pending GUID has to be set right before the constructor runs. The container hash
        // comes before the first state, because the state is looked up in that collection.
        Kelto_Entity_System::SetPendingCreationGuid(GUID);
        LinkEntity* px = new LinkEntity();
        px->SetContainerHash(ROOT);
        Switch(px, uState);
        return px;
    }
    // Each switch is a newer state, so each one rebuilds the tree.
    void Switch(LinkEntity* px, u32 uState)
    {
        // Make goes through here as well, so the first state of a test carries time 1 and the next
        // switch time 2.
        m_fTime += 1.0f;
        px->SetInputState(Kelto_Container_InputState(uState), m_fTime);
    }
    // The test owns this animation; a link does not take it over unless it is made with the
    // delete-with-parent flag.
    std::unique_ptr<Kelto_Animation> Child() { return std::make_unique<Kelto_Animation>(Kelto_GetHashID(SKIN_CHILD)); }
    // Null for a mesh that is switched off and for one without a skin, which is how the tests tell
    // that a mesh is gone.
    static Kelto_Animation* MeshAnimation(LinkEntity* px, u32 uID) { return px->GetInstanceAnimation(uID); }
    // Null when the child has no record, so the tests assert on it before reading a field. They
    // ask again after a rebuild and do not keep the pointer.
    static const Kelto_ContainerAnimationLink* Record(LinkEntity* px, const Kelto_Animation* pxChild)
    {
        return px->GetAnimationLinks().Find(pxChild);
    }
    // How many of the animation's attachments carry the child.
    static int Carriers(const Kelto_Animation* pxParent, const Kelto_Animation* pxChild)
    {
        // A null parent counts as 0. The value expected after a rebuild is 1; a link made a second
        // time on a surviving mesh would give 2.
        int n = 0;
        for (Kelto_AnimationAttachment* px = pxParent ? pxParent->GetFirstAttachment() : nullptr; px; px = px->GetNext())
            n += px->GetAnimation() == pxChild ? 1 : 0;
        return n;
    }

    f32 m_fTime = 0.0f;
};

TEST_F(ContainerAnimationLinkTest, ABoneLinkFollowsEveryRebuildToAMeshOfTheSameCollection)
{
    LinkEntity* px = Make(S_SIX);
    ASSERT_NE(MeshAnimation(px, ID_SIX), nullptr);
    std::unique_ptr<Kelto_Animation> pxChild = Child();
    const V xOffset(0.0f, 0.25f, 0.0f);
    // Node 5 is the last of the six-node skin and has no counterpart on the three-node one, which
    // forces the fallback in the first switch.
    ASSERT_TRUE(px->LinkChildAnimation(pxChild.get(), xOffset, Kelto_Quat(0, 0, 0, 1), 5, ID_SIX, false));
    EXPECT_EQ(pxChild->GetParent(), MeshAnimation(px, ID_SIX));
    ASSERT_NE(Record(px, pxChild.get()), nullptr);
    EXPECT_FALSE(Record(px, pxChild.get())->IsMarkerLink());

    // The six-node mesh goes; the three-node mesh has no node 5, so the child takes its node 0.
    Kelto_TestAssertCapture xAsserts;
    Switch(px, S_THREE);
    ASSERT_EQ(MeshAnimation(px, ID_SIX), nullptr);
    // The bare mesh is on in this state too, but it has no animation, so the link goes to ID 2.
    // The record is rewritten to the new mesh and node, not just the parent pointer.
    EXPECT_EQ(pxChild->GetParent(), MeshAnimation(px, ID_THREE));
    EXPECT_EQ(Record(px, pxChild.get())->m_uUniqueID, ID_THREE);
    EXPECT_EQ(Record(px, pxChild.get())->m_iNodeIndex, 0);
    EXPECT_EQ(Record(px, pxChild.get())->m_xPosition.y, 0.25f) << "the offset is kept";

    // Back again: the recorded mesh went too, and the first mesh with node 0 takes it.
    Switch(px, S_SIX);
    // The first switch replaced node 5 with node 0 in the record, so this return starts from mesh
    // 2 and node 0 and knows nothing of the original node.
    EXPECT_EQ(pxChild->GetParent(), MeshAnimation(px, ID_SIX));
    EXPECT_EQ(Record(px, pxChild.get())->m_uUniqueID, ID_SIX);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // A mesh that survives a rebuild keeps the child once.
    Switch(px, S_SIX_ONLY);
    // Only the bare mesh left, so the relink meets a parent that already holds the child.
    EXPECT_EQ(Carriers(MeshAnimation(px, ID_SIX), pxChild.get()), 1);
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 1u);

    // The child rides on the mesh: moving the container moves it.
    px->SetTransform(V(10.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    // No frame runs here, so the attachments are brought up to date by hand before the child's
    // position is read.
    MeshAnimation(px, ID_SIX)->UpdateAttachmentTransforms();
    // The tolerance leaves room for the node's own place in the skin; the next check rules out a
    // child that stayed at the origin.
    EXPECT_NEAR(pxChild->GetPosition().x, MeshAnimation(px, ID_SIX)->GetPosition().x, 1.5f);
    EXPECT_GT(pxChild->GetPosition().x, 5.0f);

    // The link has to go before the test ends: pxChild is freed then, while the container lives on
    // until TearDown.
    EXPECT_TRUE(px->UnlinkChildAnimation(pxChild.get()));
    EXPECT_EQ(pxChild->GetParent(), nullptr);
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);
}

TEST_F(ContainerAnimationLinkTest, RefusedLinksReportAndAddNoRecord)
{
    LinkEntity* px = Make(S_SIX);
    std::unique_ptr<Kelto_Animation> pxChild = Child();
    // The rows share one container and one child, so a link accepted by mistake would also upset
    // the counts of the rows after it. Node 6 is one past the last index of the six-node skin, and
    // -1 is one below the first.
    const struct
    {
        const char* szName;
        bool bNullChild;
        u32 uUniqueID;
        s32 iNode;
        const char* szReport;
    } axCases[] = {
        {"no child", true, ID_SIX, 0, "Child animation is null, can't link."},
        {"invalid unique ID", false, 0xFFFFFFFFu, 0, "Invalid Unique ID (parent entity 13100)"},
        {"a mesh without an animation", false, ID_BARE, 0, "Failed to link to child entity 13100."},
        {"a mesh switched off", false, ID_THREE, 0, "Failed to link to child entity 13100."},
        {"node beyond the skin", false, ID_SIX, 6, "Failed to link to child entity 13100."},
        {"negative node", false, ID_SIX, -1, "Failed to link to child entity 13100."},
    };
    for (const auto& c : axCases)
    {
        // A capture per row keeps a report from an earlier row from satisfying a later one with
        // the same text.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(px->LinkChildAnimation(c.bNullChild ? nullptr : pxChild.get(), V(0, 0, 0), Kelto_Quat(0, 0, 0, 1),
                                            c.iNode, c.uUniqueID, false))
            << c.szName;
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName << ": " << xAsserts.Text();
        EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u) << c.szName;
        EXPECT_EQ(pxChild->GetParent(), nullptr) << c.szName;
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // The marker form answers with the attachment, so a refusal is a null pointer where the
        // bone form returns false.
        EXPECT_EQ(px->LinkChildAnimationToMarker(pxChild.get(), MISSING_MARKER), nullptr);
        EXPECT_TRUE(xAsserts.Has("Failed to link to child entity 13100.")) << xAsserts.Text();
        EXPECT_EQ(px->LinkChildAnimationToMarker(nullptr, MARKER), nullptr);
        EXPECT_TRUE(xAsserts.Has("Child animation is null, can't link."));
        EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);
    }

    // A child that goes with its parent is linked, reported and not recorded: the mesh owns it.
    Kelto_Animation* pxOwned = Child().release();
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(px->LinkChildAnimation(pxOwned, V(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 1, ID_SIX, true));
        EXPECT_TRUE(xAsserts.Has("bDeleteWithParent is not fully supported!"));
    }
    EXPECT_EQ(pxOwned->GetParent(), MeshAnimation(px, ID_SIX));
    // Without a record a rebuild has nothing from which to relink this child; its tie is to the
    // mesh that holds it now.
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);

    // Unlinking a child that was never linked searches every mesh and finds nothing.
    EXPECT_FALSE(px->UnlinkChildAnimation(pxChild.get()));
    EXPECT_FALSE(px->UnlinkChildAnimation(nullptr));
}

TEST_F(ContainerAnimationLinkTest, AMarkerLinkKeepsItsRecordWhileTheMarkerIsGoneAndReattachesWhenItIsBack)
{
    LinkEntity* px = Make(S_SIX);
    std::unique_ptr<Kelto_Animation> pxChild = Child();
    // The caller owns the returned attachment and the record just points at it. Declared after
    // pxChild, it is destroyed before the animation it carries.
    std::unique_ptr<Kelto_AnimationAttachment> pxAttachment(px->LinkChildAnimationToMarker(pxChild.get(), MARKER));
    ASSERT_NE(pxAttachment, nullptr);
    EXPECT_EQ(pxChild->GetParent(), MeshAnimation(px, ID_SIX));
    ASSERT_NE(Record(px, pxChild.get()), nullptr);
    EXPECT_TRUE(Record(px, pxChild.get())->IsMarkerLink());
    EXPECT_EQ(Record(px, pxChild.get())->m_pxAttachment, pxAttachment.get());

    // No mesh has the marker: one report per rebuild, and the record stays.
    for (u32 uState : {S_THREE, S_THREE_ONLY})
    {
        Kelto_TestAssertCapture xAsserts;
        Switch(px, uState);
        // S_THREE has two meshes to search and S_THREE_ONLY has one, yet both give a single
        // report: it stands for the link, not for the meshes tried.
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Failed to relink animation for container entity 13100"));
        EXPECT_EQ(pxChild->GetParent(), nullptr);
        EXPECT_EQ(px->GetAnimationLinks().GetCount(), 1u);
    }
    // The marker's mesh is back: the same attachment carries the child on the new mesh.
    {
        Kelto_TestAssertCapture xAsserts;
        Switch(px, S_SIX);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    EXPECT_EQ(pxChild->GetParent(), MeshAnimation(px, ID_SIX));
    // The attachment object is reused and given a new parent, so the pointer the caller holds
    // stays good across rebuilds.
    EXPECT_EQ(pxAttachment->GetParentAnimation(), MeshAnimation(px, ID_SIX));

    // The mesh survives: the link is not made twice.
    {
        Kelto_TestAssertCapture xAsserts;
        Switch(px, S_SIX_ONLY);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    EXPECT_EQ(Carriers(MeshAnimation(px, ID_SIX), pxChild.get()), 1);

    // The marker stands half a unit above the mesh, wherever the container goes; so does the child.
    px->SetTransform(V(0.0f, 0.0f, 4.0f), Kelto_Maths::IdentityMatrix3x3);
    V xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // With the container moved to z = 4, a z of 4 shows that this call answers in world space,
    // which makes it comparable with the attachment's world transform below.
    ASSERT_TRUE(px->GetMarkerTransform(ID_SIX, MARKER, xPosition, xOrientation, true));
    EXPECT_NEAR(xPosition.y, 0.5f, 1e-4f);
    EXPECT_NEAR(xPosition.z, 4.0f, 1e-4f);
    V xChild;
    Kelto_Matrix_3x3 xChildOrientation;
    ASSERT_TRUE(pxAttachment->GetWorldTransform(&xChild, &xChildOrientation));
    EXPECT_NEAR(xChild.y, 0.5f, 1e-4f);
    EXPECT_NEAR(xChild.z, 4.0f, 1e-4f);
    EXPECT_FALSE(px->GetMarkerTransform(ID_BARE, MARKER, xPosition, xOrientation, true)) << "no animation";
    EXPECT_FALSE(px->GetMarkerTransform(ID_THREE, MARKER, xPosition, xOrientation, true)) << "no instance";

    EXPECT_TRUE(px->UnlinkChildAnimation(pxChild.get()));
    // Unlinking takes the parent away but leaves the attachment itself to its owner.
    EXPECT_FALSE(pxAttachment->HasParentAnimation());
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);
}

TEST_F(ContainerAnimationLinkTest, AServerRelinkKeepsTheLinkedServerObjectFromCollidingWithTheMarkerMesh)
{
    LinkEntity* px = Make(S_SIX);
    Kelto_ServerEntity_PhysicalObject* pxServer =
        dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::Create(CHILD_GUID));
    ASSERT_NE(pxServer, nullptr);
    pxServer->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    ASSERT_TRUE(pxServer->LinkToParent(GUID, MARKER, true));
    std::unique_ptr<Kelto_Animation> pxChild = Child();
    // This GUID is what ties the animation to the server object created above, since the container
    // is handed nothing but the animation.
    pxChild->SetEntityGuid(CHILD_GUID);
    std::unique_ptr<Kelto_AnimationAttachment> pxAttachment(px->LinkChildAnimationToMarker(pxChild.get(), MARKER));
    ASSERT_NE(pxAttachment, nullptr);
    // Wipes what the first link may have set, so a matching handle further down can come only from
    // the relink.
    pxServer->GetPhysicsObject()->SetNoCollisionHandle(-1);

    Switch(px, S_THREE);
    Switch(px, S_SIX);
    // The handle is read after the switches and compared with the mesh as it stands now, because
    // the earlier mesh was dropped in S_THREE and its body with it.
    const s32 iHandle = px->GetPhysicsHandleOfMarker(MARKER);
    Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(px->FindInstance(ID_SIX));
    ASSERT_NE(pxMesh, nullptr);
    ASSERT_NE(pxMesh->GetPhysicsObject(), nullptr);
    EXPECT_EQ(iHandle, pxMesh->GetPhysicsObject()->GetHandle());
    // Without this check, -1 on both sides would pass as a match.
    EXPECT_NE(iHandle, -1);
    EXPECT_EQ(pxServer->GetPhysicsObject()->GetNoCollisionHandle(), iHandle);
    EXPECT_EQ(px->GetPhysicsHandleOfMarker(MISSING_MARKER), -1);
    EXPECT_TRUE(px->UnlinkChildAnimation(pxChild.get()));
}

// ---------------------------------------------------------------------------
// A client physical object hung on a container

TEST_F(ContainerAnimationLinkTest, AClientObjectLinksToAContainerAndUnlinksWhereItHangs)
{
    LinkEntity* px = Make(S_SIX);
    LinkedObject* pxObject = new LinkedObject(CHILD_GUID);
    Kelto_Animation* pxAnimation = pxObject->GetSkinInstance().GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    Kelto_ServerEntity_PhysicalObject* pxServer =
        dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::Create(CHILD_GUID));
    // The server copy has the client object's GUID, and it needs a physics object to hold the
    // no-collision handle checked below.
    ASSERT_NE(pxServer, nullptr);
    pxServer->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));

    // A marker that no mesh has is refused with the object's report.
    EXPECT_FALSE(pxObject->LinkToParent(GUID, MISSING_MARKER, 1.0f, true));
    EXPECT_FALSE(pxObject->IsLinked());
    EXPECT_EQ(ClientObjectLinkReports().GetCount(), 1u);

    // With physics on the server, the server copy stops colliding with the mesh that carries it.
    ASSERT_TRUE(pxObject->LinkToParent(GUID, MARKER, 2.0f, true));
    EXPECT_EQ(pxObject->GetParentGuid(), GUID);
    EXPECT_NE(pxObject->GetLinkAttachment(), nullptr);
    EXPECT_FALSE(pxObject->HasLineOfSight());
    EXPECT_EQ(pxAnimation->GetParent(), MeshAnimation(px, ID_SIX));
    EXPECT_EQ(pxServer->GetPhysicsObject()->GetNoCollisionHandle(), px->GetPhysicsHandleOfMarker(MARKER));
    Switch(px, S_THREE);
    Switch(px, S_SIX);
    EXPECT_EQ(pxAnimation->GetParent(), MeshAnimation(px, ID_SIX)) << "still linked after the rebuilds";

    ASSERT_TRUE(pxObject->UnlinkFromParent(3.0f));
    EXPECT_FALSE(pxObject->IsLinked());
    EXPECT_EQ(pxObject->GetLinkAttachment(), nullptr);
    EXPECT_EQ(pxAnimation->GetParent(), nullptr);
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);

    // Bone-relative: the extra value names the mesh; -1 names none, and the container is not
    // passed over for a physical object.
    EXPECT_FALSE(pxObject->LinkToParentBoneRelative(GUID, V(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 2, 4.0f, -1));
    EXPECT_EQ(ClientObjectLinkReports().GetCount(), 2u);
    // The same call works once a mesh is named, so the refusal before it left the object free to
    // be linked.
    ASSERT_TRUE(pxObject->LinkToParentBoneRelative(GUID, V(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 2, 5.0f, (s32)ID_SIX));
    EXPECT_EQ(pxAnimation->GetParent(), MeshAnimation(px, ID_SIX));
    Switch(px, S_THREE);
    EXPECT_EQ(pxAnimation->GetParent(), MeshAnimation(px, ID_THREE));
    ASSERT_TRUE(pxObject->UnlinkFromParent(6.0f));
    EXPECT_EQ(pxAnimation->GetParent(), nullptr);
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);

    // A physical object of the container's GUID does not take a bone-relative link from it.
    LinkedObject* pxNamesake = new LinkedObject(GUID);
    // Container and object now share GUID 13100. The namesake has an animation with a node 0 of
    // its own, so it could carry the link if it were picked by mistake.
    ASSERT_NE(pxNamesake->GetSkinInstance().GetAnimation(), nullptr);
    ASSERT_TRUE(pxObject->LinkToParentBoneRelative(GUID, V(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 0, 7.0f, (s32)ID_THREE));
    EXPECT_EQ(pxAnimation->GetParent(), MeshAnimation(px, ID_THREE));
    pxNamesake->PreDestructionShutdown();
    delete pxNamesake;
    ASSERT_TRUE(pxObject->UnlinkFromParent(8.0f));
    EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u);
}

TEST_F(ContainerAnimationLinkTest, AClientObjectDestroyedWhileLinkedLeavesTheContainerNoRecord)
{
    LinkEntity* px = Make(S_SIX);
    struct Case
    {
        const char* szName;
        bool bMarker;
    };
    for (const Case& c : {Case{"marker link", true}, Case{"bone link", false}})
    {
        LinkedObject* pxObject = new LinkedObject(CHILD_GUID);
        if (c.bMarker)
            ASSERT_TRUE(pxObject->LinkToParent(GUID, MARKER, 1.0f, false)) << c.szName;
        else
            ASSERT_TRUE(pxObject->LinkToParentBoneRelative(GUID, V(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 1, 1.0f, (s32)ID_SIX))
                << c.szName;
        // Shows that a record existed before the object goes; otherwise the 0 further down would
        // prove nothing.
        ASSERT_EQ(px->GetAnimationLinks().GetCount(), 1u) << c.szName;
        // The object goes as the entity system ends it: shut down, then freed.
        pxObject->PreDestructionShutdown();
        delete pxObject;
        EXPECT_EQ(px->GetAnimationLinks().GetCount(), 0u) << c.szName;
        // The mesh's animation must drop the child as well as the container's record, or its
        // attachment list would still lead to freed memory.
        EXPECT_EQ(MeshAnimation(px, ID_SIX)->GetFirstAttachment(), nullptr) << c.szName;
        // The next rebuilds touch nothing of the freed object (AddressSanitizer watches).
        Switch(px, S_THREE);
        // Ending in S_SIX puts the marker and mesh 1 back for the second case, which reuses both
        // the container and CHILD_GUID.
        Switch(px, S_SIX);
    }
}
} // namespace animationlink_test
