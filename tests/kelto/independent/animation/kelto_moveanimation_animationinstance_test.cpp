// Move animation tracks started on a real animation instance through the adapter: the
// controller they make plays, loops, finishes and is destroyed in the controller tree, and
// what moves set and read (duration, range, parametric time, blends) reaches the controller.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

const char* const MOVEADAPTER_SKIN = "moveadapter_test_skin";
const char* const MOVEADAPTER_ANIM = "moveadapter_test_1s";
typedef Kelto_MoveData_Animation MoveAdapterTrack;

// One second: bone 0 turns a quarter about y, every bone travels 10 along x.
void MoveAdapterMakeAnim()
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The animation belongs to the animation system and is found again by name, so it outlives a
    // single test. Keys already present mean that an earlier test built it, and building again is
    // skipped.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(MOVEADAPTER_ANIM, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(3, 1.0f, true);
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(Kelto_Maths::Pi * 0.5f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // Three bones plus the root track make four tracks, the root being track 3. Track t runs from
    // x = t to x = t + 10, so the tracks can be told apart by position.
    for (s32 t = 0; t < 4; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 10.0f, 0.0f, 0.0f), t == 0 ? xQuarter : Kelto_Quat(0, 0, 0, 1),
                            1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
}

class MoveAnimationAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin has to exist before the animation instance, which is made from the hash of the
        // skin's name.
        Kelto_TestAnimationSkin(MOVEADAPTER_SKIN, 3);
        MoveAdapterMakeAnim();
        m_pxAnimation.reset(new Kelto_Animation(Kelto_GetHashID(MOVEADAPTER_SKIN)));
        m_pxAdapter.reset(new Kelto_MoveAnimation_AnimationInstance(*m_pxAnimation));
        m_xClock.StepFrames(1);
    }
    void TearDown() override
    {
        // The adapter was built on the animation instance, so it goes first.
        m_pxAdapter.reset();
        m_pxAnimation.reset();
    }
    void Step(f32 fSeconds)
    {
        // The clock moves on before the controllers update, so every update falls in a frame of
        // its own, whatever number of seconds is passed.
        m_xClock.StepFrames(1);
        m_pxAnimation->GetRootControllerGroup()->Update(fSeconds, false);
    }
    // The cast gives null both when the lookup finds nothing and when the controller found is of
    // another kind, so callers check the result.
    Kelto_AnimationController_Animation* Controller(u32 uHash) const
    {
        return dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uHash));
    }
    static u32 AnimHash() { return Kelto_GetHashID(MOVEADAPTER_ANIM); }

    Kelto_TestClock m_xClock;
    // Tracks without a parent move report it at every start.
    Kelto_TestAssertCapture m_xAsserts;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    std::unique_ptr<Kelto_MoveAnimation_AnimationInstance> m_pxAdapter;
};

} // namespace

TEST_F(MoveAnimationAdapterTest, TrackPlaysLoopsAndFinishesItsController)
{
    for (bool bLoop : {false, true})
    {
        SCOPED_TRACE(bLoop ? "looped" : "unlooped");
        MoveAdapterTrack xTrack(AnimHash(), 0, 3, 0);
        ASSERT_TRUE(xTrack.Start(bLoop, m_pxAdapter.get()));
        const u32 uController = xTrack.GetControllerHash();
        Kelto_AnimationController_Animation* pxController = Controller(uController);
        ASSERT_NE(pxController, nullptr);
        EXPECT_EQ(pxController->IsLooped(), bLoop);
        EXPECT_EQ(pxController->GetPriority(), 3u);

        if (!bLoop)
        {
            // Playing up to the end at 1 s, finished at the update after: the track runs until then.
            int iSteps = 0;
            do
            {
                // The controller updates before the track, so the track sees within the same step
                // that its controller has finished.
                Step(0.25f);
                ++iSteps;
            } while (xTrack.Update(0.25f) && iSteps < 20);
            // Four steps of 0.25 s reach the end at 1 s and the fifth finishes the controller. The
            // bound of 20 keeps a track that never ends from hanging the test.
            EXPECT_EQ(iSteps, 5);
            EXPECT_TRUE(m_pxAdapter->IsControllerFinished(uController));
            Step(0.25f);
            EXPECT_FALSE(m_pxAdapter->HasController(uController)) << "destroyed an update after it finished";
            EXPECT_FALSE(m_xAsserts.Has("Cannot find the required animation for this move"));
            xTrack.Reset();
            continue;
        }
        // 2.5 s of a 1 s animation: half way round its third loop.
        for (int i = 0; i < 10; ++i)
            Step(0.25f);
        EXPECT_TRUE(xTrack.Update(0.25f));
        // Ten steps make 2.5 s; two whole loops drop out and 0.5 remains.
        EXPECT_NEAR(m_pxAdapter->GetControllerParametricTime(uController), 0.5f, 1e-4f);
        // Ending the track finishes a looping controller at the next update.
        xTrack.End();
        // End alone does not stop the controller; this update has to run before the track reports
        // that it is done.
        Step(0.25f);
        EXPECT_FALSE(xTrack.Update(0.25f));
        // Here the reset itself removes the controller, whereas the unlooped one had already gone
        // an update after finishing.
        xTrack.Reset();
        EXPECT_FALSE(m_pxAdapter->HasController(uController)) << "the track's reset destroys it";
    }
}

TEST_F(MoveAnimationAdapterTest, DurationRangeAndParametricTimeReachTheController)
{
    MoveAdapterTrack xTrack(AnimHash(), 0, 0, 0);
    xTrack.m_fDuration = 4.0f;
    xTrack.m_fStartTime = 0.25f;
    xTrack.m_fEndTime = 0.75f;
    ASSERT_TRUE(xTrack.Start(false, m_pxAdapter.get()));
    const u32 uController = xTrack.GetControllerHash();
    const Kelto_AnimationController_Animation* pxController = Controller(uController);
    ASSERT_NE(pxController, nullptr);
    // The track's 4 s replaces the animation's own length of 1 s, so the parametric time passes
    // four times more slowly.
    EXPECT_EQ(pxController->GetDuration(), 4.0f);
    EXPECT_EQ(pxController->GetStartTime(), 0.25f);
    EXPECT_EQ(pxController->GetEndTime(), 0.75f);

    m_pxAdapter->SetControllerParametricTime(uController, 0.5f);
    EXPECT_EQ(m_pxAdapter->GetControllerParametricTime(uController), 0.5f);
    // One second of a 4 s duration adds 0.25: from 0.5 to 0.75, which is also the end of the
    // range.
    Step(1.0f);
    EXPECT_NEAR(m_pxAdapter->GetControllerParametricTime(uController), 0.75f, 1e-5f) << "a quarter a second";

    // A range wholly past the current one is taken in either order.
    m_pxAdapter->SetControllerRange(uController, 0.8f, 0.9f);
    // The new start of 0.8 lies beyond the old end of 0.75, so a start checked against the old end
    // would be refused or cut short.
    EXPECT_EQ(pxController->GetStartTime(), 0.8f);
    EXPECT_EQ(pxController->GetEndTime(), 0.9f);

    // The mirror bit is added to the flags read back, since setting it alone would drop those
    // already there.
    m_pxAdapter->SetControllerFlags(uController, m_pxAdapter->GetControllerFlags(uController) | KACA_FLAG_MIRRORED);
    EXPECT_TRUE(pxController->IsMirrored());
}

TEST_F(MoveAnimationAdapterTest, BlendWeightsTweensAndWhatABlendComesFrom)
{
    // Lower priorities come later in the chain, each blended over those before it.
    MoveAdapterTrack xBase(AnimHash(), 0, 2, 0);
    ASSERT_TRUE(xBase.Start(true, m_pxAdapter.get()));
    MoveAdapterTrack xOver(AnimHash(), 0, 1, 0);
    xOver.m_fTweenInDuration = 1.0f;
    ASSERT_TRUE(xOver.Start(true, m_pxAdapter.get()));
    const u32 uBase = xBase.GetControllerHash();
    const u32 uOver = xOver.GetControllerHash();
    ASSERT_NE(uBase, uOver);

    EXPECT_EQ(m_pxAdapter->GetBlendedFromController(uOver), uBase);
    // 0 stands for no controller: the base comes first in the chain and has nothing before it.
    EXPECT_EQ(m_pxAdapter->GetBlendedFromController(uBase), 0u);
    f32 fWeight = -1.0f;
    EXPECT_FALSE(m_pxAdapter->GetControllerBlendWeight(uBase, fWeight)) << "the first child has no blend";

    Step(0.5f);
    // Half way through a tween-in of 1 s the weight has to lie strictly between the ends, whatever
    // curve the tween follows.
    ASSERT_TRUE(m_pxAdapter->GetControllerBlendWeight(uOver, fWeight));
    EXPECT_GT(fWeight, 0.0f);
    EXPECT_LT(fWeight, 1.0f);

    // A tween-out from the weight fades at once, whatever the controller does.
    const f32 fFrom = fWeight;
    m_pxAdapter->StartControllerTweenOut(uOver, 1.0f, fFrom);
    Step(0.5f);
    ASSERT_TRUE(m_pxAdapter->GetControllerBlendWeight(uOver, fWeight));
    // The fade starts from the weight handed in, not from 1: after half of its 1 s, half of that
    // weight is left.
    EXPECT_NEAR(fWeight, fFrom * 0.5f, 1e-4f);
    // Brings the fade to 0.5 + 0.75 = 1.25 s, past its length of 1 s.
    Step(0.75f);
    EXPECT_TRUE(m_pxAdapter->IsControllerFinished(uOver)) << "the end of the fade finishes it";
    EXPECT_FALSE(m_pxAdapter->HasController(uBase))
        << "a tween-in cut short counts as tweened in: the controller it blended from was overridden";
}

TEST_F(MoveAnimationAdapterTest, GroupsUnknownAnimationsAndRootQueries)
{
    Kelto_MoveAnimation_Blend xBlend;
    EXPECT_FALSE(m_pxAdapter->HasControllerGroup(0x5151));
    // A group has to exist before a controller can be added to it; until then the answer is 0, the
    // hash that means no controller.
    EXPECT_EQ(m_pxAdapter->AddController(KAC_FLAG_ENABLED, 0, AnimHash(), xBlend, 0x5151), 0u);
    m_pxAnimation->CreateControllerGroup(0x5151, KAC_FLAG_ENABLED, 5, nullptr, nullptr);
    EXPECT_TRUE(m_pxAdapter->HasControllerGroup(0x5151));
    const u32 uInGroup = m_pxAdapter->AddController(KAC_FLAG_ENABLED, 0, AnimHash(), xBlend, 0x5151);
    ASSERT_NE(uInGroup, 0u);
    EXPECT_EQ(Controller(uInGroup)->GetParentHashID(), 0x5151u);

    const u32 uUnknown = m_pxAdapter->AddController(KAC_FLAG_ENABLED, 0, 0xBAD0BAD, xBlend, 0);
    // Two outcomes are accepted for an unknown animation: no controller at all, or one that
    // reports having no animation.
    EXPECT_TRUE(uUnknown == 0 || !m_pxAdapter->ControllerHasHierarchyAnim(uUnknown));
    EXPECT_TRUE(m_pxAdapter->ControllerHasHierarchyAnim(uInGroup));
    EXPECT_FALSE(m_pxAdapter->HasHierarchyAnim(0xBAD0BAD));
    EXPECT_EQ(m_pxAdapter->GetHierarchyAnimLength(AnimHash()), 1.0f);
    EXPECT_TRUE(m_pxAdapter->HasSkin());

    Kelto_Quat xOrientation;
    // Half way through the quarter turn of bone 0 is an eighth. The root track, track 3, does not
    // turn at all, so this result shows that the query reads bone 0 and not the root motion.
    ASSERT_TRUE(m_pxAdapter->GetRootBoneOrientation(AnimHash(), 0.5f, xOrientation));
    Kelto_Quat xEighth;
    xEighth.FromAxisAngle(Kelto_Maths::Pi * 0.25f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, since q
    // and -q turn alike; hence the absolute value.
    EXPECT_NEAR(std::fabs(xOrientation.x * xEighth.x + xOrientation.y * xEighth.y + xOrientation.z * xEighth.z +
                          xOrientation.w * xEighth.w),
                1.0f, 1e-3f);
    EXPECT_FALSE(m_pxAdapter->GetRootBoneOrientation(0xBAD0BAD, 0.5f, xOrientation));

    m_pxAdapter->DestroyController(uInGroup);
    EXPECT_FALSE(m_pxAdapter->HasController(uInGroup));
    EXPECT_TRUE(m_pxAdapter->IsControllerFinished(uInGroup)) << "a controller that is gone plays nothing";
}
