// Animation controllers playing hierarchy animations built in code: play positions, finishing,
// looping, targets, delays, state requests, reversed and mirrored sampling, and captured poses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_generatedanimation.h"
#include "kelto_animation_services_test_support.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

// Name by which SetUp makes the skin and by which the instance finds it again, through its hash.
const char* const CONTROLLER_TEST_SKIN = "controller_test_skin";

// A three-bone animation (bone i at x = i + 10 t) of the given length with a root track and
// events: 0x1 over 0.2..0.3 both ways, 0x2 over 0.7..0.8 backwards only.
const Kelto_HierarchyAnim* ControllerTestAnim(const char* szName, f32 fLength)
{
    // The tracks are filled only while the animation has none. SetUp asks for the same names
    // before each test, and a name that is already built comes back as it stands; a second call
    // with another fLength would still get the first length.
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return pxAnim;
    pxAnim->Initialise(3, fLength, true);
    // Four tracks for three bones, because the root track asked for in Initialise takes one more.
    for (s32 t = 0; t < 4; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        // Key times are fractions of the length, not seconds, so the same two keys serve the 1 s
        // and the 2 s animation. Half way, track 1 stands at x = 1 + 5 = 6 whatever fLength is.
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 10.0f, 1.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
    pxAnim->m_axFlagRanges = {{0x1, 0.2f, 0.3f, 6}, {0x2, 0.7f, 0.8f, 4}};
    // Start and end are equal, which makes this an instant marker half way. 77 is the sound ID
    // that a skin's sound definition has to carry, and the closing 0 names no bone, so the sound
    // belongs at bone 0.
    pxAnim->m_axSoundMarkers = {{0.5f, 0.5f, 77, 6, 0}};
    return pxAnim;
}

// One row for RunSteps: the seconds to feed, then what must hold after that update. fPosition is a
// fraction of the length: 0.5 s of a 2 s animation is 0.25.
struct ControllerStep
{
    f32 fStep;
    f32 fPosition;
    u32 uState;
    bool bFinishing;
};

// Gives each test a fresh instance on a three-bone skin and two ready animations. Controllers come
// in two kinds: standing alone and owned by the test, or placed in the instance's tree and owned
// by it.
class AnimationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin has to exist before the instance, whose constructor is given nothing but the
        // skin's hash.
        Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(CONTROLLER_TEST_SKIN, 3);
        (void)pxSkin;
        ControllerTestAnim("controller_test_2s", 2.0f);
        ControllerTestAnim("controller_test_1s", 1.0f);
        m_pxAnimation.reset(new Kelto_Animation(Kelto_GetHashID(CONTROLLER_TEST_SKIN)));
        // A group updates its children once per frame number, so a test that updates through the
        // root begins on a new frame.
        m_xClock.StepFrames(1);
    }
    void TearDown() override { m_pxAnimation.reset(); }

    // The caller owns this controller and no group updates it: time passes for it only through
    // Update calls made by the test, several of which may fall in one frame.
    std::unique_ptr<Kelto_AnimationController_Animation> Standalone(const char* szAnim, u32 uFlags = KAC_FLAG_ENABLED)
    {
        return std::make_unique<Kelto_AnimationController_Animation>(0x1234, uFlags, 1, Kelto_GetHashID(szAnim));
    }
    // The null parent puts the controller under the root group, and the tree owns it together with
    // the blend, so a test must delete neither. The cast gives null if creation fails or yields
    // another type, hence the checks in the tests.
    Kelto_AnimationController_Animation* InTree(u32 uHash, const char* szAnim, u32 uFlags)
    {
        return dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->CreateControllerAnimation(
            uHash, uFlags, 1, Kelto_GetHashID(szAnim), new Kelto_AnimationBlend(1.0f), nullptr));
    }
    // Steps build on each other: a row's position is the sum of the steps up to it. Failed checks
    // don't stop the run and are named by row, so the first failing row is the one to look at.
    static void RunSteps(Kelto_AnimationController_Animation& rx, const std::vector<ControllerStep>& axSteps)
    {
        for (size_t u = 0; u < axSteps.size(); ++u)
        {
            rx.Update(axSteps[u].fStep, false);
            EXPECT_NEAR(rx.GetParametricTimer(), axSteps[u].fPosition, 1e-5f) << "step " << u;
            EXPECT_EQ(rx.GetCurrentState(), axSteps[u].uState) << "step " << u;
            EXPECT_EQ(rx.IsFinishing(), axSteps[u].bFinishing) << "step " << u;
        }
    }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
};

using S = Kelto_AnimationController_Animation;

} // namespace

TEST_F(AnimationControllerTest, UnloopedPlaybackFinishesAndIsDestroyedAUpdateLater)
{
    auto px = Standalone("controller_test_2s", KAC_FLAG_ENABLED | KAC_FLAG_DESTROY_WHEN_FINISHED);
    EXPECT_EQ(px->GetCurrentState(), S::PAUSED);
    EXPECT_EQ(px->GetDuration(), 2.0f);
    px->Play();
    // 0.5 s is a quarter of 2 s, and 1.5 s more reaches the end. The update that arrives there
    // only requests the finish, so the state still reads PLAYING while IsFinishing is true; the
    // next update turns it into FINISHED and the request is gone.
    RunSteps(*px, {{0.5f, 0.25f, S::PLAYING, false},
                   {1.5f, 1.0f, S::PLAYING, true},
                   {0.5f, 1.0f, S::FINISHED, false}});
    EXPECT_EQ(px->GetRemainingTime(), 0.0f);
    EXPECT_FALSE(px->IsReadyForDestruction());
    // Being finished isn't enough for destruction: the controller reports ready only after one
    // further update in the FINISHED state.
    px->Update(0.5f, false);
    EXPECT_TRUE(px->IsReadyForDestruction());

    // In a tree its group destroys it one update after it finished.
    Kelto_AnimationController_Animation* pxTree =
        InTree(0x77, "controller_test_2s", KAC_FLAG_ENABLED | KAC_FLAG_DESTROY_WHEN_FINISHED);
    ASSERT_NE(pxTree, nullptr);
    pxTree->Play();
    int iUpdates = 0;
    // The lookup by hash turns null once the group has destroyed the controller, and from then on
    // pxTree dangles. The limit of 10 keeps the test from hanging if that never happens.
    while (m_pxAnimation->GetControllerAnimation(0x77) && iUpdates < 10)
    {
        // Without a new frame the group would ignore the second and later updates, and the count
        // would run to the limit.
        m_xClock.StepFrames(1);
        m_pxAnimation->GetRootControllerGroup()->Update(1.25f, false);
        ++iUpdates;
    }
    // 2.5 s reach the end, the finish is taken at the third update and the fourth destroys it.
    EXPECT_EQ(iUpdates, 4);
}

TEST_F(AnimationControllerTest, LoopsRangesTargetsAndDelays)
{
    {
        // Looped over 0.25..0.75 of a 1 s animation: passing the end by 0.3 of the range lands
        // 0.3 of the range after the start.
        auto px = Standalone("controller_test_1s", KAC_FLAG_ENABLED | KACA_FLAG_LOOPED);
        px->SetEndTime(0.75f);
        px->SetStartTime(0.25f);
        px->SetParametricTime(0.5f, false);
        px->Play();
        // 0.5 + 0.2 gives 0.7. Another 0.2 gives 0.9, which is 0.15 past the end at 0.75, so the
        // position comes out at 0.25 + 0.15 = 0.4, not at 0.15 as it would in a loop over the
        // whole length.
        RunSteps(*px, {{0.2f, 0.7f, S::PLAYING, false}, {0.2f, 0.4f, S::PLAYING, false}});
        // A loop without a target has no end to count down to, and this huge value stands in for
        // the time left.
        EXPECT_EQ(px->GetRemainingTime(), 1.0e30f);
    }
    {
        auto px = Standalone("controller_test_1s", KAC_FLAG_ENABLED | KACA_FLAG_LOOPED);
        // The target counts whole loops as well as the position: 2.5 means two rounds and a half.
        // The total runs 0.6, 1.2, 1.8, 2.4 and would be 3.0 at the fifth step, but is held at
        // 2.5, position 0.5, with the finish requested.
        px->SetTargetTimer(2.5f);
        px->Play();
        RunSteps(*px, {{0.6f, 0.6f, S::PLAYING, false},
                       {0.6f, 0.2f, S::PLAYING, false},
                       {0.6f, 0.8f, S::PLAYING, false},
                       {0.6f, 0.4f, S::PLAYING, false},
                       {0.6f, 0.5f, S::PLAYING, true},
                       {0.6f, 0.5f, S::FINISHED, false}});
    }
    {
        auto px = Standalone("controller_test_1s", KAC_FLAG_ENABLED | KACA_FLAG_LOOPED);
        // A target on a whole number tells the two ends of the loop apart. Passing 1.0 on the way
        // wraps to position 0, while arriving at 2.0 stays at position 1.0, so the last pose shown
        // is the end and not the start.
        px->SetTargetTimer(2.0f);
        px->Play();
        RunSteps(*px, {{0.5f, 0.5f, S::PLAYING, false},
                       {0.5f, 0.0f, S::PLAYING, false},
                       {0.5f, 0.5f, S::PLAYING, false},
                       {0.5f, 1.0f, S::PLAYING, true}});
    }
    {
        auto px = Standalone("controller_test_1s");
        // The delay uses up step time first: 0.2 and 0.4 s fall inside it, and the third step
        // reaches 0.6 s, which leaves 0.1 s to play. The state reads PLAYING throughout the wait.
        px->SetDelay(0.5f);
        px->Play();
        RunSteps(*px, {{0.2f, 0.0f, S::PLAYING, false}, {0.2f, 0.0f, S::PLAYING, false}, {0.2f, 0.1f, S::PLAYING, false}});
        // A negative delay starts the position that far in.
        px->SetDelay(-0.25f);
        // The position was 0.1 before the call. It becomes 0.25, not 0.35: the delay sets the
        // position and doesn't add to it.
        EXPECT_NEAR(px->GetParametricTimer(), 0.25f, 1e-6f);
        EXPECT_NEAR(px->GetSampleTime(), 0.25f, 1e-6f);
    }
}

TEST_F(AnimationControllerTest, StateRequests)
{
    // Asking for the state already held succeeds and leaves no request, as long as nothing else is
    // pending. A pause doesn't undo a pending finish, whereas play replaces it. Pausing after the
    // finish and asking for an unknown state are refused, each with a report.
    const struct
    {
        u32 uCurrent;   // made current by an update first
        // 0 means that no earlier request is made for this row.
        u32 uRequested; // then requested without an update
        u32 uArgument;
        bool bResult;
        // The request left pending afterwards, which the next update would carry out; 0 means
        // none.
        u32 uRequestAfter;
        const char* szReport;
    } axCases[] = {
        {S::PAUSED, 0, S::PAUSED, true, 0, nullptr},
        {S::PLAYING, 0, S::PAUSED, true, S::PAUSED, nullptr},
        {S::FINISHED, 0, S::PAUSED, false, 0, "Incorrect state (3) for animation instance to be paused from."},
        {S::PAUSED, S::PLAYING, S::PAUSED, true, S::PAUSED, nullptr},
        {S::PAUSED, S::FINISHED, S::PAUSED, true, S::FINISHED, nullptr},
        {S::PLAYING, 0, S::PLAYING, true, 0, nullptr},
        {S::FINISHED, 0, S::PLAYING, true, S::PLAYING, nullptr},
        {S::PAUSED, S::FINISHED, S::PLAYING, true, S::PLAYING, nullptr},
        {S::PAUSED, 0, S::FINISHED, true, S::FINISHED, nullptr},
        {S::PAUSED, 0, 7, false, 0, "Unexpected state (7) to change to."},
    };
    for (const auto& c : axCases)
    {
        auto px = Standalone("controller_test_1s");
        // A zero-length update turns the request into the current state without moving the
        // position. The state is then asserted, because the rest of the row means nothing from
        // another starting state.
        px->ChangeState(c.uCurrent);
        px->Update(0.0f, false);
        ASSERT_EQ(px->GetCurrentState(), c.uCurrent);
        if (c.uRequested)
            px->ChangeState(c.uRequested);
        // Started after the preparation, so that it holds just the reports of the request under
        // test. Rows without a text must report nothing at all.
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(px->ChangeState(c.uArgument), c.bResult) << c.uCurrent << " " << c.uRequested << " " << c.uArgument;
        EXPECT_EQ(px->GetRequestedState(), c.uRequestAfter) << c.uCurrent << " " << c.uRequested << " " << c.uArgument;
        if (c.szReport)
            EXPECT_TRUE(xReports.Has(c.szReport)) << c.szReport;
        else
            EXPECT_EQ(xReports.Count(), 0u);
    }
}

TEST_F(AnimationControllerTest, MessagesSpeedAndDuration)
{
    {
        // Synchronising with a controller the animation does not have starts a paused one.
        Kelto_AnimationController_Animation* px = InTree(0x51, "controller_test_1s", KAC_FLAG_ENABLED);
        ASSERT_NE(px, nullptr);
        // No controller in the tree has this hash.
        u32 uNone = 0xDEAD;
        EXPECT_TRUE(px->HandleMessage(KAC_MESSAGE_SYNCHRONISE, &uNone));
        EXPECT_EQ(px->GetRequestedState(), S::PLAYING);
        // Naming one copies its position and pauses.
        Kelto_AnimationController_Animation* pxLeader = InTree(0x52, "controller_test_1s", KAC_FLAG_ENABLED);
        pxLeader->SetParametricTime(0.4f, false);
        // Takes up the play request without moving the position, so that the next message meets a
        // controller that is playing and has something to pause.
        px->Update(0.0f, false);
        u32 uLeader = 0x52;
        px->HandleMessage(KAC_MESSAGE_SYNCHRONISE, &uLeader);
        // Compared exactly: the leader's position is copied, not worked out again.
        EXPECT_EQ(px->GetParametricTimer(), 0.4f);
        EXPECT_EQ(px->GetRequestedState(), S::PAUSED);
        // Refused because this controller was made without KAC_FLAG_FINISH_WHEN_OVERRIDDEN.
        EXPECT_FALSE(px->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr));
        // Overridden without a finishing flag: taken, the pause request stays.
        EXPECT_TRUE(px->HandleMessage(KAC_MESSAGE_OVERRIDDEN, nullptr));
        EXPECT_EQ(px->GetRequestedState(), S::PAUSED);
    }
    {
        auto px = Standalone("controller_test_2s");
        // No natural speed: nothing changes.
        px->SetSpeed(nullptr, 3.0f);
        EXPECT_EQ(px->GetDuration(), 2.0f);
        // The speed belongs to the animation, which other controllers share, and the controller
        // hands it out as const. The duration then follows as length times natural speed over
        // wanted speed: 2 * 1.5 / 3 = 1 s.
        const_cast<Kelto_HierarchyAnim*>(px->GetHierarchyAnim())->m_fSpeed = 1.5f;
        px->SetSpeed(nullptr, 3.0f);
        EXPECT_EQ(px->GetDuration(), 1.0f);
        Kelto_TestAssertCapture xReports;
        // A negative speed would run the animation backwards past its start: refused.
        px->SetSpeed(nullptr, -3.0f);
        // The same sum with -3 gives -1 s. The call is refused and the duration set before it
        // stays, as it does for the negative SetDuration below.
        EXPECT_EQ(px->GetDuration(), 1.0f);
        EXPECT_GT(px->GetRate(), 0.0f);
        EXPECT_TRUE(xReports.Has("Invalid duration set for animation."));
        px->SetSpeed(nullptr, 0.0f);
        EXPECT_TRUE(xReports.Has("Invalid speed set for animation."));
        px->SetDuration(-1.0f);
        EXPECT_EQ(px->GetDuration(), 1.0f);
        // The animation outlives this controller and is found again by name, so the speed goes
        // back to 0, the value the first check of this block relies on.
        const_cast<Kelto_HierarchyAnim*>(px->GetHierarchyAnim())->m_fSpeed = 0.0f;
    }
    {
        Kelto_TestAssertCapture xReports;
        // The missing animation is reported while the controller is being constructed, so the
        // capture has to be there first. The controller still comes into being, with a null
        // animation.
        Kelto_AnimationController_Animation x(1, KAC_FLAG_ENABLED, 1, Kelto_GetHashID("controller_test_missing"));
        EXPECT_EQ(x.GetHierarchyAnim(), nullptr);
        EXPECT_TRUE(xReports.Has("Failed to find animation with hash-ID"));
    }
}

TEST_F(AnimationControllerTest, ReversedPlaybackSamplesBackwardsAndUsesTheBackwardEvents)
{
    Kelto_AnimationController_Animation* px = InTree(0x61, "controller_test_1s", KAC_FLAG_ENABLED | KACA_FLAG_REVERSED);
    ASSERT_NE(px, nullptr);
    px->Play();
    px->Update(0.25f, false);
    // The play position runs forwards to 0.25 as usual; only the time used for sampling is turned
    // round, to 1 - 0.25.
    EXPECT_NEAR(px->GetSampleTime(), 0.75f, 1e-6f);
    // Sample times 1 -> 0.75 pass the backward-only range 0.7..0.8.
    EXPECT_EQ(px->GetEventFlags(), 0x2u);
    m_xClock.StepFrames(1);
    Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup();
    const Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
    pxRoot->ApplyBones(*pxSkin, 0, 2, 2, 1.0f, false, nullptr);
    // Track 1 has x = 1 + 10 t, taken at the sample time 0.75. Sampled at the play position it
    // would be 3.5.
    EXPECT_NEAR(pxRoot->GetPose()->GetBone(1).m_xPosition.x, 1.0f + 7.5f, 1e-3f);

    // Forwards over the same times: the forward range 0.2..0.3 only.
    auto pxForward = Standalone("controller_test_1s");
    pxForward->Play();
    pxForward->Update(0.25f, false);
    EXPECT_EQ(pxForward->GetEventFlags(), 0x1u);
}

TEST_F(AnimationControllerTest, MirroredSamplingUsesTheMirrorBone)
{
    Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
    ASSERT_NE(pxSkin, nullptr);
    // Entry b is the bone whose track bone b takes when mirrored: bones 1 and 2 swap, bone 0 keeps
    // its own.
    pxSkin->GetSkeleton().m_aiBoneIndexTable = {0, 2, 1};
    Kelto_AnimationController_Animation* px = InTree(0x71, "controller_test_1s", KAC_FLAG_ENABLED | KACA_FLAG_MIRRORED);
    ASSERT_NE(px, nullptr);
    Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup();
    // The controller was never played or updated, so the tracks are read at time 0, where x equals
    // the track number.
    pxRoot->ApplyBones(*pxSkin, 0, 2, 2, 1.0f, false, nullptr);
    // Bone 1 takes bone 2's track (x = 2 at time 0), mirrored in x.
    EXPECT_NEAR(pxRoot->GetPose()->GetBone(1).m_xPosition.x, -2.0f, 1e-4f);
    EXPECT_NEAR(pxRoot->GetPose()->GetBone(2).m_xPosition.x, -1.0f, 1e-4f);
    // The table sits on the skin and not on the controller, so it is taken off again before the
    // skin serves anything else.
    pxSkin->GetSkeleton().m_aiBoneIndexTable.clear();
}

TEST_F(AnimationControllerTest, CapturedPoseKeysOnlyTheWrittenBones)
{
    // A quarter turn about z: 0.7071 is the sine and cosine of half of 90 degrees.
    const Kelto_Quat xTurn(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    // The same pose is captured once as parent-relative and once as model-space data, and both
    // must store bone 3 unchanged.
    const struct
    {
        bool bModelSpace;
        Kelto_Vector_3 xBone3;
    } axCases[] = {
        {false, Kelto_Vector_3(5.0f, 6.0f, 7.0f)},
        // Bone 3 hangs under bone 2, which the pose did not write: kept as it is, not made relative
        // to a stale entry.
        {true, Kelto_Vector_3(5.0f, 6.0f, 7.0f)},
    };
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("controller_capture_skin", 4);
    (void)pxSkin;
    for (const auto& c : axCases)
    {
        Kelto_Animation xAnimation(Kelto_GetHashID("controller_capture_skin"));
        Kelto_Hierarchy_Tween xPose;
        // Four bones, of which only 0 and 3 are set below. Bones 1 and 2 stay unwritten, and the
        // capture has to tell them apart from bones that were set.
        xPose.Initialise(4);
        xPose.SetBone(0, Kelto_Vector_3(1.0f, 2.0f, 3.0f), xTurn);
        xPose.SetBone(3, Kelto_Vector_3(5.0f, 6.0f, 7.0f), xTurn);
        xPose.SetPositionDataInWorldspace(c.bModelSpace);
        Kelto_AnimationController_GeneratedAnimation xController(0x99, KAC_FLAG_ENABLED, 1);
        Kelto_Vector_3 xRootPosition;
        Kelto_Quat xRootRotation;
        ASSERT_TRUE(xController.BuildFromPose(xPose, xAnimation, xRootPosition, xRootRotation, nullptr, "Stored Pose"));
        const Kelto_HierarchyAnim* pxAnim = xController.GetHierarchyAnim();
        // The animation built from the pose belongs to the controller and is the one it plays. Its
        // hash is 0, as it wasn't made under a name.
        ASSERT_EQ(pxAnim, xController.GetInternalAnimation());
        EXPECT_EQ(pxAnim->GetHashID(), 0u);
        // A pose is one moment, so a written bone gets one key and an unwritten bone none.
        for (s32 i = 0; i < 4; ++i)
            EXPECT_EQ(pxAnim->GetNumberOfKeyFrames(i), (i == 0 || i == 3) ? 1 : 0) << i;
        Kelto_Vector_3 p;
        Kelto_Quat q;
        // With a single key the time makes no difference; 0.5 gives the stored values as well as 0
        // would.
        ASSERT_TRUE(pxAnim->SampleBone(0, 0.5f, &p, &q, nullptr));
        // The animation stands at the origin unturned: bone 0 is stored as it is in both spaces.
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        EXPECT_NEAR(q.z, xTurn.z, 1e-5f);
        ASSERT_TRUE(pxAnim->SampleBone(3, 0.5f, &p, &q, nullptr));
        EXPECT_NEAR(p.x, c.xBone3.x, 1e-5f);
        EXPECT_NEAR(p.z, c.xBone3.z, 1e-5f);
        // Sampling a bone without keys fails instead of giving a default.
        EXPECT_FALSE(pxAnim->SampleBone(1, 0.5f, &p, &q, nullptr));

        // A second capture replaces the first; ASan sees a leak otherwise.
        Kelto_TestAssertCapture xReports;
        // Bone 1 had no key in the first capture, so finding one afterwards shows that the new
        // pose was taken and the old animation isn't still in use.
        xPose.SetBone(1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xTurn);
        ASSERT_TRUE(xController.BuildFromPose(xPose, xAnimation, xRootPosition, xRootRotation, nullptr, "Stored Pose"));
        EXPECT_TRUE(xReports.Has("Creating runtime-generated animation twice."));
        EXPECT_EQ(xController.GetHierarchyAnim()->GetNumberOfKeyFrames(1), 1);
    }
}

TEST_F(AnimationControllerTest, ModelSpaceCaptureStoresParentRelativeValues)
{
    // Four bones in a chain, as far as this test uses them: bone 2 hangs under bone 1. Unlike in
    // the test above, the parent is written here, so the child can be made relative to it.
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("controller_capture_skin", 4);
    (void)pxSkin;
    Kelto_Animation xAnimation(Kelto_GetHashID("controller_capture_skin"));
    const Kelto_Quat xTurn(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(4);
    xPose.SetBone(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1));
    xPose.SetBone(1, Kelto_Vector_3(1.0f, 0.0f, 0.0f), xTurn);
    // Bone 2, under bone 1, sits one unit along bone 1's turned x axis (world y) with the same turn.
    xPose.SetBone(2, Kelto_Vector_3(1.0f, 1.0f, 0.0f), xTurn);
    xPose.SetPositionDataInWorldspace(true);
    Kelto_AnimationController_GeneratedAnimation xController(0x98, KAC_FLAG_ENABLED, 1);
    Kelto_Vector_3 xRootPosition;
    Kelto_Quat xRootRotation;
    ASSERT_TRUE(xController.BuildFromPose(xPose, xAnimation, xRootPosition, xRootRotation, nullptr, "Stored Pose"));
    Kelto_Vector_3 p;
    Kelto_Quat q;
    // Bone 2 minus bone 1 is (0, 1, 0) in model space. Turned back by bone 1's quarter turn it
    // becomes (1, 0, 0), and as both bones have the same turn the relative rotation is the
    // identity, w = 1. Values stored unconverted would give y = 1 and w = 0.7071.
    ASSERT_TRUE(xController.GetHierarchyAnim()->SampleBone(2, 0.0f, &p, &q, nullptr));
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(q.w, 1.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, PoseSampledInOnePassMatchesTheTracksSampledOneByOne)
{
    // Three bones and a root track turning far between eight uneven keys.
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // Filled once under its name, like the animations of ControllerTestAnim.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim("controller_test_onepass", pxAnim) &&
        pxAnim->BoneAnims.empty())
    {
        pxAnim->Initialise(3, 1.0f, true);
        for (s32 t = 0; t < 4; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(8, false);
            for (s32 k = 0; k < 8; ++k)
            {
                // Neighbouring keys lie 0.8 radians apart and tracks are offset by 0.3, so a value
                // taken from a wrong key or a wrong track differs clearly.
                const f32 fAngle = 0.8f * (f32)k + 0.3f * (f32)t;
                // The first and last keys are pinned to 0 and 1. The others move by at most 0.2 of
                // a key's spacing, so they keep their order: key 3 lies no later than 3.2 / 7 and
                // key 4 no earlier than 3.8 / 7.
                pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 0.1f * (f32)k, std::sin(fAngle), 0.0f),
                                    Kelto_Quat(0.0f, std::sin(0.5f * fAngle), 0.0f, std::cos(0.5f * fAngle)),
                                    k == 0 ? 0.0f : (k == 7 ? 1.0f : ((f32)k + 0.2f * std::cos((f32)(k + t))) / 7.0f),
                                    k, t);
            }
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    ASSERT_NE(pxAnim, nullptr);
    Kelto_AnimationController_Animation* px =
        InTree(0x81, "controller_test_onepass", KAC_FLAG_ENABLED | KACA_FLAG_LOOPED);
    ASSERT_NE(px, nullptr);
    px->Play();
    px->Update(0.0f, false);
    Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup();
    const Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
    ASSERT_NE(pxSkin, nullptr);
    // Kept for the whole run, one to a track, so the tracks sampled one by one also meet a cache
    // left by an earlier position when time wraps or is set backwards.
    std::vector<Kelto_HierarchyAnim_BoneCache> axCaches(4);

    // Steps forward, over the end and round the loop; then play positions set backwards, on the
    // last key and back to the start.
    const struct
    {
        f32 fStep;
        // A negative value means that the row advances by fStep instead. The first six rows reach
        // about 0.017, 0.033, 0.333, 0.833, 0.083 after wrapping, and 0.1.
        f32 fSetPosition;
    } axSteps[] = {{1.0f / 60.0f, -1.0f}, {1.0f / 60.0f, -1.0f}, {0.3f, -1.0f}, {0.5f, -1.0f}, {0.25f, -1.0f},
                   {1.0f / 60.0f, -1.0f}, {0.0f, 0.35f},         {0.0f, 0.1f},  {0.0f, 1.0f},  {0.0f, 0.0f}};
    for (size_t uStep = 0; uStep < sizeof(axSteps) / sizeof(axSteps[0]); ++uStep)
    {
        if (axSteps[uStep].fSetPosition >= 0.0f)
            px->SetParametricTime(axSteps[uStep].fSetPosition, false);
        else
            px->Update(axSteps[uStep].fStep, false);
        pxRoot->ApplyBones(*pxSkin, 0, 2, 2, 1.0f, false, nullptr);
        for (s32 b = 0; b < 3; ++b)
        {
            Kelto_Vector_3 xPosition;
            Kelto_Quat xRotation;
            ASSERT_TRUE(pxAnim->SampleBone(b, px->GetSampleTime(), &xPosition, &xRotation, &axCaches[(size_t)b]));
            const Kelto_Hierarchy_Tween_Bone& xBone = pxRoot->GetPose()->GetBone((u32)b);
            // Seven floats copied side by side leave no padding, so memcmp compares values alone.
            // It asks for equal bits, stricter than ==: 0.0 and -0.0 would count as different.
            const f32 afPose[7] = {xBone.m_xPosition.x, xBone.m_xPosition.y, xBone.m_xPosition.z, xBone.m_xRotation.x,
                                   xBone.m_xRotation.y, xBone.m_xRotation.z, xBone.m_xRotation.w};
            const f32 afTrack[7] = {xPosition.x, xPosition.y, xPosition.z, xRotation.x,
                                    xRotation.y, xRotation.z, xRotation.w};
            EXPECT_EQ(std::memcmp(afPose, afTrack, sizeof(afPose)), 0)
                << "step " << uStep << " bone " << b << " at " << px->GetSampleTime();
        }
    }
}

TEST(AnimationControllerOnePass, PosesMatchAControllerSamplingThroughAnIdentityBoneMap)
{
    // One skin; two copies of an animation, one on the skin's own skeleton (sampled in one pass)
    // and one on another skeleton whose bone names map each bone to itself (sampled bone by bone).
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("controller_onepass_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    // Equal skeleton hashes let an animation's tracks be used directly for the skin's bones. The
    // first animation gets this hash below, the second another one, which sends it through the
    // bone map.
    pxSkin->m_uSkeletonHash = 0x5111;
    pxSkin->m_auBoneHashes = {0xA1, 0xA2, 0xA3};
    // Turned 45 degrees about z and set off from the origin, so adding rest positions or composing
    // rest rotations visibly changes the result.
    for (s32 b = 0; b < 3; ++b)
        pxSkin->GetSkeleton().m_axRestPose[(size_t)b] =
            Kelto_Hierarchy_RestPose{{0.5f, 0.1f * (f32)b, 0.0f}, {0.0f, 0.0f, 0.38268343f, 0.92387953f}};
    Kelto_HierarchyAnim* apxAnims[2] = {nullptr, nullptr};
    const char* const aszNames[2] = {"controller_onepass_direct", "controller_onepass_mapped"};
    for (s32 a = 0; a < 2; ++a)
    {
        Kelto_HierarchyAnim*& rpx = apxAnims[a];
        if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(aszNames[a], rpx) || !rpx->BoneAnims.empty())
            continue;
        rpx->Initialise(3, 1.0f, true);
        for (s32 t = 0; t < 4; ++t)
        {
            // Track 2 is set up with the other value of this switch, so both kinds of track go
            // through the comparison.
            rpx->GetBoneAnim(t)->Initialise(8, t == 2);
            for (s32 k = 0; k < 8; ++k)
            {
                const f32 fAngle = 0.8f * (f32)k + 0.3f * (f32)t;
                rpx->SetKeyFrame(Kelto_Vector_3((f32)t + 0.1f * (f32)k, std::sin(fAngle), 0.0f),
                                 Kelto_Quat(std::sin(0.5f * fAngle), 0.0f, 0.0f, std::cos(0.5f * fAngle)),
                                 k == 0 ? 0.0f : (k == 7 ? 1.0f : ((f32)k + 0.2f * std::cos((f32)(k + t))) / 7.0f),
                                 k, t);
            }
        }
        rpx->MakeCompressedKeyFrames();
        rpx->m_uSkeletonHash = a == 0 ? 0x5111 : 0x5222;
        // Four names for four tracks. The first three match the skin's bones in the same order,
        // which is what makes the map an identity.
        rpx->m_auBoneHashes = {0xA1, 0xA2, 0xA3, 0xA4};
    }
    ASSERT_TRUE(apxAnims[0] && apxAnims[1]);
    // If there were no map, both animations would be sampled the same way and their agreement
    // would prove nothing.
    ASSERT_NE(Kelto_Animation_System::GetBoneRemap(pxSkin, apxAnims[1]), nullptr);

    // Full and partial weights, with the animation's positions as they are, scaled to the skin's
    // bone lengths, or laid on the rest pose.
    const struct
    {
        f32 fWeight;
        u32 uFlags;
        std::vector<f32> afLengths;
    } axCases[] = {
        {1.0f, 0, {}},
        {0.5f, 0, {}},
        {1.0f, Kelto_HierarchyAnim::FLAG_ADD_REST_POSITIONS | Kelto_HierarchyAnim::FLAG_COMPOSE_REST_ROTATIONS, {}},
        {0.7f, Kelto_HierarchyAnim::FLAG_ADD_REST_POSITIONS, {2.0f, 0.005f, 1.5f}},
    };
    // The steps pass the end of the 1 s loop: the fifth goes from about 0.833 to 1.083, that is
    // 0.083.
    const f32 afSteps[] = {1.0f / 60.0f, 1.0f / 60.0f, 0.3f, 0.5f, 0.25f, 1.0f / 60.0f, 0.9f, 0.1f};
    for (size_t uCase = 0; uCase < sizeof(axCases) / sizeof(axCases[0]); ++uCase)
    {
        std::unique_ptr<Kelto_Animation> apxInstances[2];
        Kelto_AnimationController_Animation* apxControllers[2] = {nullptr, nullptr};
        for (s32 a = 0; a < 2; ++a)
        {
            // Flags and lengths sit on the shared animations, so they are rewritten for every
            // case, before the instances that play them are made.
            apxAnims[a]->m_uFlags = axCases[uCase].uFlags;
            apxAnims[a]->m_afBoneLengths = axCases[uCase].afLengths;
            // Separate instances let both controllers use the same hash and keep their poses
            // apart.
            apxInstances[a].reset(new Kelto_Animation(Kelto_GetHashID("controller_onepass_skin")));
            apxControllers[a] = dynamic_cast<Kelto_AnimationController_Animation*>(
                apxInstances[a]->CreateControllerAnimation(0x91, KAC_FLAG_ENABLED | KACA_FLAG_LOOPED, 1,
                                                           Kelto_GetHashID(aszNames[a]),
                                                           new Kelto_AnimationBlend(1.0f), nullptr));
            ASSERT_NE(apxControllers[a], nullptr);
            apxControllers[a]->Play();
        }
        for (size_t uStep = 0; uStep < sizeof(afSteps) / sizeof(afSteps[0]); ++uStep)
        {
            const Kelto_Hierarchy_Tween* apxPoses[2] = {nullptr, nullptr};
            for (s32 a = 0; a < 2; ++a)
            {
                // Updated directly and not through the group, so the steps count although the
                // frame number stays the same.
                apxControllers[a]->Update(afSteps[uStep], false);
                Kelto_AnimationController_Group* pxRoot = apxInstances[a]->GetRootControllerGroup();
                // Laid over the rest pose, so that a partial weight blends.
                pxRoot->GetPose()->Initialise(3);
                pxRoot->GetPose()->ResetMarks();
                pxRoot->GetPose()->FillFromRestPose(*pxSkin, 0, 2);
                // pxRoot is the group whose pose receives the bones. That pose was just refilled
                // from the rest pose, so nothing of the previous step is left in it: at weight 0.5
                // a bone ends between rest and sample.
                apxControllers[a]->ApplyBones(*pxSkin, 0, 2, 2, axCases[uCase].fWeight, false, pxRoot);
                apxPoses[a] = pxRoot->GetPose();
            }
            ASSERT_TRUE(apxPoses[0] && apxPoses[1]);
            EXPECT_EQ(apxPoses[0]->GetHeader(), apxPoses[1]->GetHeader()) << "case " << uCase << " step " << uStep;
            for (u32 b = 0; b < 3; ++b)
            {
                const Kelto_Hierarchy_Tween_Bone& x0 = apxPoses[0]->GetBone(b);
                const Kelto_Hierarchy_Tween_Bone& x1 = apxPoses[1]->GetBone(b);
                const f32 af0[7] = {x0.m_xPosition.x, x0.m_xPosition.y, x0.m_xPosition.z, x0.m_xRotation.x,
                                    x0.m_xRotation.y, x0.m_xRotation.z, x0.m_xRotation.w};
                const f32 af1[7] = {x1.m_xPosition.x, x1.m_xPosition.y, x1.m_xPosition.z, x1.m_xRotation.x,
                                    x1.m_xRotation.y, x1.m_xRotation.z, x1.m_xRotation.w};
                EXPECT_EQ(std::memcmp(af0, af1, sizeof(af0)), 0)
                    << "case " << uCase << " step " << uStep << " bone " << b;
            }
        }
    }
    // The bone map goes with the shared caches.
    Kelto_Animation_System::Reset();
}

// A playing animation's instant marker sounds once, in the frame whose step crosses it: at bone 0
// in the world, or at the bone it names; frames that cross no marker sound nothing.
TEST_F(AnimationControllerTest, AnInstantMarkerSoundsInTheFrameThatCrossesItAtBoneZeroOrItsNamedBone)
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("controller_sound_skin", 3);
    pxSkin->m_auBoneHashes = {0xB0, 0xB1, 0xB2};
    // Links the marker to the audio: the marker carries ID 77, and the definition turns it into
    // the event hash that the audio service is given below.
    Kelto_Hierarchy_SoundDefinition xDefinition;
    xDefinition.m_iSoundID = 77;
    xDefinition.m_uSoundEventHash = 0xE1;
    pxSkin->m_axSoundDefinitions = {xDefinition};
    pxSkin->m_bHasSoundDefinitions = true;
    Kelto_HierarchyAnim* pxNamed = nullptr;
    ControllerTestAnim("controller_sound_named", 2.0f);
    Kelto_Animation_System::GetOrCreateHierarchyAnim("controller_sound_named", pxNamed);
    ASSERT_NE(pxNamed, nullptr);
    // Replaces the marker that names no bone. 0xB2 is the hash of bone 2 in this skin.
    pxNamed->m_axSoundMarkers = {{0.5f, 0.5f, 77, 6, 0xB2}};
    Kelto_TestAudioService xAudio;
    xAudio.m_xEvents = {0xE1};

    for (const char* szAnim : {"controller_test_2s", "controller_sound_named"})
    {
        SCOPED_TRACE(szAnim);
        Kelto_Animation xAnimation(pxSkin->GetHashID());
        // Moved to z = 5 so that a position in the world can be told from one in the model, as the
        // keys have z = 0.
        xAnimation.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 5.0f), Kelto_Maths::IdentityMatrix3x3);
        auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(xAnimation.CreateControllerAnimation(
            0x91, KAC_FLAG_ENABLED, 1, Kelto_GetHashID(szAnim), new Kelto_AnimationBlend(1.0f), nullptr));
        ASSERT_NE(pxController, nullptr);
        pxController->Play();
        // Both rounds share one audio service, and the counts below start from none.
        xAudio.m_axPlays.clear();
        // 2 s long, its marker half way: steps to 0.2, 0.6 and 0.8 of it.
        for (const f32 fStep : {0.4f, 0.8f, 0.4f})
        {
            const std::size_t uBefore = xAudio.m_axPlays.size();
            m_xClock.StepFrames(1);
            xAnimation.UpdateAndPlaySounds(fStep, true);
            // True at 0.6 alone: at 0.2 the marker lies ahead, and at 0.8 the sound of the step
            // before is already counted. The assertion therefore also fails if the marker sounds
            // early or a second time.
            const bool bCrossed = pxController->GetParametricTimer() > 0.5f && uBefore == 0;
            ASSERT_EQ(xAudio.m_axPlays.size(), uBefore + (bCrossed ? 1u : 0u)) << "at " << pxController->GetParametricTimer();
        }
        ASSERT_EQ(xAudio.m_axPlays.size(), 1u);
        Kelto_Vector_3 xExpected;
        ASSERT_TRUE(xAnimation.GetBoneTransform(std::strcmp(szAnim, "controller_sound_named") == 0 ? 2 : 0, &xExpected, nullptr, true));
        const Kelto_Vector_3& xAt = xAudio.m_axPlays[0].xPosition;
        EXPECT_NEAR(xAt.x, xExpected.x, 1e-5f);
        EXPECT_NEAR(xAt.y, xExpected.y, 1e-5f);
        EXPECT_NEAR(xAt.z, xExpected.z, 1e-5f);
        EXPECT_NEAR(xAt.z, 5.0f, 1e-5f) << "in the world, not the model";
    }
}
