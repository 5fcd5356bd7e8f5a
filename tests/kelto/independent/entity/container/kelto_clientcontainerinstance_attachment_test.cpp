// Attachment parts in real trees: binding to a mesh's marker or to the collection's body, the
// attached instance dropped and made again, the offset, and the questions passed on.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"

#include <gtest/gtest.h>

#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

namespace attachment_test
{
using namespace mesh_test;

const u32 DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;

class ClientContainerInstanceAttachmentTest : public MeshFixture
{
protected:
    Kelto_ClientContainerInstance_Attachment* Attachment(u32 uChild) const
    {
        return Kelto_ClientContainerInstance_Attachment::Cast(m_pxRoot->GetChild(uChild));
    }
};

TEST_F(ClientContainerInstanceAttachmentTest, AMarkerNoMeshHasDropsTheAttachedPartUntilTheNextStateUpdate)
{
    AddMesh(MESH_A, {SKIN_BIG, nullptr, 0});
    AddMesh(MESH_B, {SKIN_SMALL, nullptr, 0});
    AddAttachment(ATTACH, {MESH_B, MISSING_MARKER, 0});
    AddAttachment(INNER, {MESH_B, MARKER, 0});
    AddCollection(ROOT, {MESH_A, ATTACH, INNER});
    Kelto_TestAssertCapture xReports;
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(xReports.Count("Couldn't find container attachment marker point (0x51a7b18b) for entity 12250, attachment "
                             "0x51A7B183."),
              1u)
        << xReports.Text();
    EXPECT_EQ(Attachment(1)->GetAttachedInstance(), nullptr);
    EXPECT_EQ(Attachment(1)->GetLeafInstance(), nullptr);
    // The one whose marker the mesh has is bound to it, and its part moves with the mesh.
    Kelto_ClientContainerInstance_Attachment* pxBound = Attachment(2);
    ASSERT_NE(pxBound->GetAttachedInstance(), nullptr);
    EXPECT_TRUE(pxBound->IsBoundToMarker());
    EXPECT_EQ(pxBound->GetMarkerMesh(nullptr), m_pxRoot->GetChild(0));
    EXPECT_TRUE(pxBound->GetAttachedInstance()->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL));
    EXPECT_EQ(pxBound->GetAttachedInstance()->GetUniqueID(), pxBound->GetUniqueID());
    EXPECT_EQ(pxBound->GetAttachedInstance()->GetParent(), m_pxRoot) << "the collection, not the attachment";
    // A state update makes the dropped part again (and binding fails again at Initialise) ...
    Attachment(1)->UpdateState(On());
    pxBound->UpdateState(On());
    EXPECT_NE(Attachment(1)->GetAttachedInstance(), nullptr);
    EXPECT_FALSE(pxBound->IsBoundToMarker()) << "every update lets go of the marker";
    // ... except while the attachment is forced off.
    Initialise();
    EXPECT_EQ(Attachment(1)->GetAttachedInstance(), nullptr);
    Attachment(1)->SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF);
    Attachment(1)->UpdateState(On());
    EXPECT_EQ(Attachment(1)->GetAttachedInstance(), nullptr);
}

TEST_F(ClientContainerInstanceAttachmentTest, TheOffsetIsAppliedToTheCollectionsTransformOrToItsBody)
{
    const Kelto_Vector_3 xOffset(0.0f, 0.0f, 1.0f);
    // A quarter turn about y: x goes to -z, z to x.
    const Kelto_Quat xTurn(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    Kelto_Matrix_3x3 xTurnMatrix;
    xTurn.ToMatrix(xTurnMatrix);
    const u32 FOLLOW = Kelto_Container_Attachment::FLAG_ATTACH_TO_PHYSICS_OBJECT;
    const u32 BODY = Kelto_Container_Attachment::FLAG_PHYSICS_TRANSFORM_SWITCH;
    const u32 ABSOLUTE = Kelto_Container_Attachment::FLAG_ABSOLUTE_ORIENTATION;
    const u32 OFFSET = Kelto_Container_Attachment::FLAG_HAS_OFFSET;
    const Kelto_Matrix_3x3 xTwice = xTurnMatrix * xTurnMatrix;
    const Kelto_Matrix_3x3& xNone = Kelto_Maths::IdentityMatrix3x3;
    const Kelto_Vector_3 xAt(0.0f, 2.0f, 0.0f);
    struct Case
    {
        u32 uFlags;
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
    };
    // The collection was placed at (0, 2, 0) and then turned by the quarter turn; its dynamic
    // body stays where it was placed, unturned, its centre of mass half a unit above its origin.
    const Case axCases[] = {
        {0, xAt, xTurnMatrix},
        {OFFSET, xAt + xOffset * xTurnMatrix, xTwice},
        {OFFSET | ABSOLUTE, xAt + xOffset * xTurnMatrix, xTurnMatrix},
        {FOLLOW, xAt, xNone},
        {FOLLOW | OFFSET, xAt + xOffset, xTurnMatrix},
        {FOLLOW | BODY, xAt + Kelto_Vector_3(0.0f, 0.5f, 0.0f), xNone},
    };
    for (const Case& x : axCases)
    {
        AddMesh(MESH_A, {SKIN_RAISED, nullptr, DYNAMIC});
        AddMesh(MESH_B, {SKIN_SMALL, nullptr, 0});
        AddAttachment(ATTACH, {MESH_B, 0, x.uFlags, xOffset, xTurn});
        AddCollection(ROOT, {MESH_A, ATTACH});
        ASSERT_NE(Build(xAt), nullptr);
        m_pxRoot->SetTransform(xAt, xTurnMatrix, false);
        Kelto_ClientContainerInstance* pxPart = Attachment(1)->GetAttachedInstance();
        ASSERT_NE(pxPart, nullptr);
        EXPECT_NEAR((pxPart->GetPosition() - x.xPosition).Magnitude(), 0.0f, 1e-4f) << std::hex << x.uFlags;
        EXPECT_FALSE(pxPart->HasTransformChanged(pxPart->GetPosition(), x.xOrientation)) << std::hex << x.uFlags;
        Kelto_Vector_3 xGiven;
        Kelto_Matrix_3x3 xGivenOrientation;
        EXPECT_TRUE(Attachment(1)->GetTransformIfSet(xGiven, xGivenOrientation));
        EXPECT_FLOAT_EQ(xGiven.y, 2.0f) << "the attachment keeps the transform it was given";
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(ClientContainerInstanceAttachmentTest, QuestionsPassToTheAttachedPartExceptWhatTheAttachmentAnswersItself)
{
    AddMesh(MESH_A, {SKIN_BIG, nullptr, 0});
    AddMesh(MESH_B, {SKIN_BIG, nullptr, 0});
    AddAttachment(ATTACH, {MESH_B, 0, 0});
    AddAttachment(INNER, {MESH_B, MARKER, 0});
    AddCollection(ROOT, {MESH_A, ATTACH, INNER});
    ASSERT_NE(Build(), nullptr);
    Kelto_ClientContainerInstance_Attachment* pxPlain = Attachment(1);
    Kelto_ClientContainerInstance_Attachment* pxMarked = Attachment(2);
    ASSERT_TRUE(pxPlain->GetAttachedInstance() && pxMarked->GetAttachedInstance());
    // One path: the attachment's own ID reaches the attached part.
    EXPECT_EQ(m_pxRoot->FindInstance(pxPlain->GetUniqueID()), pxPlain->GetAttachedInstance());
    EXPECT_EQ(pxPlain->FindByRelativeUniqueID(0), pxPlain->GetAttachedInstance());
    EXPECT_EQ(pxPlain->FindByDefinitionHash(ATTACH), pxPlain);
    EXPECT_EQ(pxPlain->FindByDefinitionHash(MESH_B), pxPlain->GetAttachedInstance());
    // Marker questions: an attachment with a marker of its own never binds another; one without
    // asks its part, whose skin has the marker.
    EXPECT_FALSE(pxMarked->AttachToMarker(pxPlain));
    EXPECT_FALSE(pxPlain->AttachToMarker(pxPlain)) << "not itself";
    EXPECT_EQ(pxPlain->FindMarkerMesh(MARKER), pxPlain->GetAttachedInstance());
    EXPECT_EQ(m_pxRoot->FindMarkerMesh(MARKER), m_pxRoot->GetChild(0)) << "the first mesh in order";
    // Physics handles, boxes and spheres are the part's.
    Kelto_ClientContainerInstance_Mesh* pxPart = Kelto_ClientContainerInstance_Mesh::Cast(pxPlain->GetAttachedInstance());
    ASSERT_NE(pxPart->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxPlain->FindByPhysicsHandle(pxPart->GetPhysicsObject()->GetHandle()), pxPart);
    Kelto_Bounding_Box xBox;
    EXPECT_EQ(pxPlain->GetBoundingBox(xBox), pxPart->GetBoundingBox(xBox));
    EXPECT_TRUE(pxPlain->HasBounds());
    // Switching reaches the part.
    pxPlain->SwitchOff();
    EXPECT_TRUE(pxPart->IsOff());
    pxPlain->SwitchOn();
    EXPECT_FALSE(pxPart->IsOff());
}
} // namespace attachment_test
