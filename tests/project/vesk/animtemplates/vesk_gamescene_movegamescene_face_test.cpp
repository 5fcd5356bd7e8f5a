#include "project/vesk/animtemplates/vesk_gamescene_movegamescene.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
class MoveSceneFaceHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    MoveSceneFaceHandler() : Kelto_FacialAnimation_AnimationHandler(0x51A79EA0u, "FacialAnimation", 128, 0) {}
    void Update(f32) override {}
};
} // namespace

// A body animation started by a move takes the face animation of its hash along, on the
// owner's face only and only when that face animation exists.
TEST(MoveGameSceneFace, StartsTheFaceAnimationOfTheBodyAnimationsHash)
{
    const u32 uBank = 0x51A79EAEu, uKnown = 0x51A79EA4u, uUnknown = 0x51A79EA5u;
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBank, "TestLevel37 moves", 3));
    Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uKnown)->SetDuration(1.0f);
    MoveSceneFaceHandler xOwner;
    MoveSceneFaceHandler xOther;
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9950, &xOwner));
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9951, &xOther));
    Kelto_TestAssertCapture xAsserts;
    Vesk_Gamescene_MoveGameScene& rxScene = Vesk_Gamescene_MoveGameScene::Get();
    rxScene.StartFaceAnimation(9950, uKnown);
    rxScene.StartFaceAnimation(9950, uUnknown);
    rxScene.StartFaceAnimation(9952, uKnown);
    EXPECT_NE(xOwner.FindPlaying(uKnown), nullptr);
    EXPECT_FALSE(xOwner.FindPlaying(uKnown)->m_bLoop);
    EXPECT_EQ(xOwner.GetNumPlaying(), 1u);
    EXPECT_EQ(xOther.GetNumPlaying(), 0u);
    // An unknown face animation is passed over without the handler's report.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    Kelto_FacialAnimation_System::ResetForLevel();
    Kelto_Resource_System::DestroyResourceBank(uBank);
}
