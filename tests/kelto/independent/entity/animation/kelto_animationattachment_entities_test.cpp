/*
 * Checks that an entity follows the marker its animation is attached to. The child animation knows
 * its owner by guid alone; UpdateAttachedEntities combines the parent's position with the marker's
 * place in the skin and moves that owner. Nothing is moved when the parent moves, so the test
 * calls the update itself after each change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_markerskin.h"

using namespace kelto_network_test;

namespace
{
// The entity that owns a carried animation.
class AttachedEntityRenderable : public Kelto_Entity_Renderable
{
public:
    explicit AttachedEntityRenderable(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_Objective)
    {
    }
    void Render() override {}
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    }
};

class AttachedEntitiesTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
    }
};
} // namespace

// The entity whose animation rides on a marker is moved to the marker, without the attachment's offset.
TEST_F(AttachedEntitiesTest, TheOwnerOfACarriedAnimationStandsAtTheMarker)
{
    // A one-bone skin with its marker at (0, 0, 2) in the model.
    const Kelto_Hierarchy* pxSkin = Kelto_TestMarkerSkin("ae_skin", 0x10u, Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    ASSERT_NE(pxSkin, nullptr);
    const u32 uSkin = pxSkin->GetHashID();
    Kelto_Animation xParent(uSkin);
    xParent.SetPositionAndOrientation(Kelto_Vector_3(3.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    Kelto_Animation xChild(uSkin);
    AttachedEntityRenderable* pxOwner = new AttachedEntityRenderable(20401);
    xChild.SetEntityGuid(pxOwner->GetGuid());
    Kelto_AnimationAttachment_Animation xCarrier(&xChild, false);
    ASSERT_TRUE(xCarrier.LinkToAnimation(&xParent, 0x10u, false));
    // If the offset counted, the owner would stand at x = 8. Expected is the parent's (3, 0, 0)
    // plus the marker's (0, 0, 2).
    xCarrier.SetOffset(Kelto_Vector_3(5.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat);
    xCarrier.UpdateAttachedEntities();
    EXPECT_EQ(pxOwner->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 2.0f));

    // An owner marked for destruction is left alone.
    xParent.SetPositionAndOrientation(Kelto_Vector_3(9.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    // The parent has already moved, so an update that still reached the owner would put it at (9,
    // 0, 2).
    pxOwner->MarkForDestruction();
    xCarrier.UpdateAttachedEntities();
    EXPECT_EQ(pxOwner->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 2.0f));
    // The link is undone while both animations still exist.
    xCarrier.Unlink();
}
