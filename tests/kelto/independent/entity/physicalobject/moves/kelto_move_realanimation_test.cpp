// A move whose skin hands out a real animation instance: its animation plays in the
// instance's controller tree, and the move ends when that controller finished.

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

namespace
{
const u32 REALANIM_MOVE_GUID = 23101;
const char* const REALANIM_SKIN = "move_realanim_skin";
const char* const REALANIM_ANIM = "move_realanim_1s";

void RealAnimMakeAnim()
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(REALANIM_ANIM, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(2, 1.0f, false);
    for (s32 t = 0; t < 2; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
}

class MoveRealAnimationTest : public kelto_move_test::MoveFixture
{
};

TEST_F(MoveRealAnimationTest, MoveEndsWhenItsControllerFinished)
{
    Kelto_TestAnimationSkin(REALANIM_SKIN, 2);
    RealAnimMakeAnim();
    Kelto_Animation xInstance(Kelto_GetHashID(REALANIM_SKIN));
    Kelto_MoveAnimation_AnimationInstance xAdapter(xInstance);
    // The track outlives the owner, whose shutdown ends the move.
    Kelto_MoveData_Animation xTrack(Kelto_GetHashID(REALANIM_ANIM), 0, 0, 0);
    kelto_move_test::OwnerObj xOwner(REALANIM_MOVE_GUID);
    xOwner.m_xSkin.m_pxRealAnimation = &xAdapter;
    kelto_move_test::TestMove* pxMove = new kelto_move_test::TestMove(&xOwner.System(), 9);
    pxMove->m_pxAnimation = &xTrack;
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));

    // Frames of 0.125 s. The move starts its track in the first frame, after the animation's
    // update; the controller reaches the end of its second eight updates later (frame 9) and
    // has finished at the next (frame 10), the frame the move sees it and ends.
    int iFrames = 0;
    f32 fHalfWay = -1.0f;
    while (xOwner.System().GetCurrentMove() == pxMove && iFrames < 20)
    {
        Step();
        xInstance.GetRootControllerGroup()->Update(0.125f, false);
        xOwner.System().Update();
        ++iFrames;
        if (iFrames == 4)
        {
            const auto* pxController = dynamic_cast<const Kelto_AnimationController_Animation*>(
                xInstance.GetControllerAnimation(xTrack.GetControllerHash()));
            ASSERT_NE(pxController, nullptr);
            fHalfWay = pxController->GetParametricTimer();
        }
    }
    EXPECT_NEAR(fHalfWay, 0.375f, 1e-5f) << "started at the first frame, three frames played";
    EXPECT_EQ(iFrames, 10);
    EXPECT_TRUE(pxMove->HasFlags(KELTO_MOVEFLAG_ENDED));
}

} // namespace
