// The world as the vehicles' perception sees it: an object is posed once its model's animation has a pose.

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u16 PERCEPTION_WORLD_CLASS = 0x7011;

// A client object that a test can construct directly on the stack. Its constructor names the
// indirect bases as well, because virtual bases are initialised by the most derived class and not
// by the classes in between.
class PosedObject : public Talmor_ClientEntity_PhysicalObject
{
public:
    explicit PosedObject(u32 uGuid)
        : Kelto_Entity(PERCEPTION_WORLD_CLASS, uGuid), Kelto_ClientEntity_PhysicalObject(PERCEPTION_WORLD_CLASS),
          Talmor_ClientEntity_PhysicalObject(PERCEPTION_WORLD_CLASS, false)
    {
    }
};

class VehiclePerceptionWorldTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
    }
};

TEST_F(VehiclePerceptionWorldTest, AnObjectIsPosedOnlyOnceItsModelsAnimationHasAPose)
{
    Talmor_VehiclePerception_World& rxWorld = Talmor_VehiclePerception_World::Get();
    EXPECT_FALSE(rxWorld.HasAnimationPose(12502, false)) << "no such object";
    // The same GUID is asked for before and after this line, so the first refusal is for want of
    // an object and the second for want of an animation.
    PosedObject xObject(12502);
    EXPECT_FALSE(rxWorld.HasAnimationPose(12502, false)) << "no model";

    Kelto_Animation* pxAnimation = new Kelto_Animation(Kelto_TestAnimationSkin("TestLevel69_posed_skin", 3)->GetHashID());
    xObject.GetSkinInstance().SetAnimation(pxAnimation);
    // A step of zero time advances nothing, yet after it the animation is expected to have a pose.
    pxAnimation->Update(0.0f, true);
    Kelto_Hierarchy_Tween* pxPose = pxAnimation->GetPose();
    ASSERT_NE(pxPose, nullptr);
    // Validity is set by hand in both directions, so the two forms of the query can be told apart:
    // they agree on a valid pose and differ on one that is not valid.
    pxPose->SetValid(true);
    EXPECT_TRUE(rxWorld.HasAnimationPose(12502, false));
    EXPECT_TRUE(rxWorld.HasAnimationPose(12502, true));
    // A pose not valid yet still counts unless a valid one is asked for.
    pxPose->SetValid(false);
    EXPECT_TRUE(rxWorld.HasAnimationPose(12502, false));
    EXPECT_FALSE(rxWorld.HasAnimationPose(12502, true));
}
} // namespace
