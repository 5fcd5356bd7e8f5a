/*
 * Runs the facial animation handler step by step and checks what reaches the animation it drives.
 * The fixture builds a resource bank with a two-group face and some face animations, and installs
 * audio hooks that answer from a static voice state. A typical test starts an entry, calls Update
 * with a chosen step, then compares the entry's time, the handler's group weights and the blend
 * weight on the animation's controllers. Most expected numbers follow from one ramp, where the
 * weight is half the entry's time. Assert captures confirm which problems are reported and that
 * nothing else is.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace FacialHandlerTest
{
const u32 uBANK = 0x51A79EAAu;
const u32 uFACE = 0x51A79EA4u;
const u32 uRAMP = 0x51A79EA5u;  // 2 s, weight of group 0 = t / 2
const u32 uZERO = 0x51A79EA6u;  // 0 s
const u32 uWIDE = 0x51A79EA7u;  // 2 s, five tracks
const u32 uLINE = 0x51A79EABu;  // a dialogue line's face animation

// Shared by all tests in the process, so a test that changes it has to put MISSING back.
Kelto_FacialAnimation_VoiceState s_eVoice = KELTO_FACIALANIMATION_VOICE_MISSING;
Kelto_FacialAnimation_VoiceState VoiceState(s32)
{
    return s_eVoice;
}
// The line's own name hash doubles as its face animation hash, so a test picks the animation by
// setting m_uNameHash.
u32 LineHash(const Kelto_Dialogue_Line& rxLine)
{
    return rxLine.m_uNameHash;
}

// Lets a test set the target animation and the cutscene clock by hand. It does not own the
// animation.
class Actor : public Kelto_FacialAnimation_CutsceneActor
{
public:
    Kelto_Animation* GetFacialAnimationTarget() override { return m_pxAnimation; }
    f32 GetCutsceneTime() override { return m_fTime; }
    Kelto_Animation* m_pxAnimation = nullptr;
    f32 m_fTime = 0.0f;
};

class FacialAnimationHandlerTest : public ::testing::Test
{
protected:
    // The bank comes first because the face and face animations live in it and go when it is
    // destroyed. Muscle group 0 drives m_uA and group 1 drives m_uB, which is why BlendA follows
    // the first weight.
    void SetUp() override
    {
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK, "TestLevel37 handlers", 3));
        m_pxAnimation = Kelto_FacialTest_MakeAnimation();
        m_uA = Kelto_FacialTest_Anim("facial_handler_a");
        m_uB = Kelto_FacialTest_Anim("facial_handler_b");
        Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindOrCreateFace(uFACE);
        pxFace->SetNumMuscleGroups(2);
        pxFace->GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
        pxFace->GetMuscleGroup(1)->Set(0, 1, m_uB, 0);
        Kelto_FacialAnimation_EyeBone xEye = {4, 0.0f, 0.0f, -1.0f, 1.0f, 1};
        pxFace->SetEyeBones(&xEye, 1);
        MakeAnimation(uRAMP, 2.0f, 1);
        MakeAnimation(uZERO, 0.0f, 1);
        MakeAnimation(uWIDE, 2.0f, 5);
        Kelto_FacialAnimation_AudioHooks xHooks;
        xHooks.m_pfnGetVoiceState = &VoiceState;
        xHooks.m_pfnGetLineFaceAnimationHash = &LineHash;
        Kelto_FacialAnimation_AnimationHandler::SetAudioHooks(xHooks);
        // The camera is global state and one test changes its field of view, so it is reset both
        // before and after each test.
        Kelto_Camera::ResetCurrentCamera();
    }
    // Default hooks replace the test's functions, and the animation is released before the bank
    // goes.
    void TearDown() override
    {
        Kelto_FacialAnimation_AnimationHandler::SetAudioHooks(Kelto_FacialAnimation_AudioHooks());
        Kelto_Camera::ResetCurrentCamera();
        m_pxAnimation.reset();
        Kelto_Resource_System::DestroyResourceBank(uBANK);
    }
    // The keys run from weight 0 at 0 s to weight 1 at 2 s whatever fDuration is, so half a second
    // gives 0.25 on each track. Calling it again with a known hash rewrites that animation instead
    // of adding a second.
    static void MakeAnimation(u32 uHash, f32 fDuration, u32 uTracks)
    {
        Kelto_FacialAnimation_FaceAnimation* px = Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uHash);
        px->SetDuration(fDuration);
        px->SetNumMuscleGroupAnimations(uTracks);
        const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}};
        for (u32 u = 0; u < uTracks; ++u)
            px->GetMuscleGroupAnimation(u)->SetKeys(axKeys, 2);
    }
    // Answers -1 for a hash that is not playing, which keeps a stopped entry apart from one
    // waiting at time 0.
    f32 Time(const Kelto_FacialAnimation_AnimationHandler& rx, u32 uHash) const
    {
        const Kelto_FacialAnimation_PlayingAnimation* px = rx.FindPlaying(uHash);
        return px ? px->m_fTime : -1.0f;
    }
    // Looked up afresh on each call, and null until an update of the handler has built the group.
    Kelto_AnimationController_Group* Group() const
    {
        return m_pxAnimation->GetControllerGroup(Kelto_GetHashID("FacialAnimation"));
    }
    // Follows two pointers without checks, so the controller for m_uA must exist: call it after an
    // update that built the group.
    f32 BlendA() const { return m_pxAnimation->GetControllerAnimation(m_uA)->GetTween()->GetWeight(); }

    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    u32 m_uA = 0, m_uB = 0;
};
} // namespace FacialHandlerTest

using namespace FacialHandlerTest;

TEST_F(FacialAnimationHandlerTest, StartingChecksTheHashAndKeepsARunningEntry)
{
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    Kelto_TestAssertCapture xAsserts;
    // Hash 0 is refused silently, while an unknown hash is refused with a report. The total of one
    // assert below depends on that difference.
    EXPECT_FALSE(xHandler.PlayFaceAnimation(0, false));
    EXPECT_FALSE(xHandler.PlayFaceAnimation(0x51A79EAFu, false));
    EXPECT_TRUE(xHandler.PlayFaceAnimation(uRAMP, false));
    xHandler.Update(0.5f);
    // Starting a running entry is refused without touching it: its time stays 0.5 and the loop
    // flag of the refused call is not taken over.
    EXPECT_FALSE(xHandler.PlayFaceAnimation(uRAMP, true));
    EXPECT_FLOAT_EQ(Time(xHandler, uRAMP), 0.5f);
    EXPECT_FALSE(xHandler.FindPlaying(uRAMP)->m_bLoop);
    EXPECT_EQ(xAsserts.Count("Failed to find face-animation to be played."), 1u);
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    EXPECT_TRUE(xHandler.StopFaceAnimation(uRAMP));
    EXPECT_FALSE(xHandler.StopFaceAnimation(uRAMP));

    // A face animation that vanishes while it plays is reported and stopped.
    Kelto_Dialogue_Line xLine;
    // No face animation has this hash. Dialogue entries are accepted without looking the animation
    // up, so the gap comes to light in the next update.
    xLine.m_uNameHash = 0x51A79EAEu;
    EXPECT_TRUE(xHandler.PlayDialogueFaceAnimation(xLine, -1));
    xHandler.Update(0.1f);
    EXPECT_TRUE(xAsserts.Has("Cannot find the face-animation to be updated."));
    EXPECT_EQ(xHandler.GetNumPlaying(), 0u);
}

TEST_F(FacialAnimationHandlerTest, EntriesRunToTheirEndLoopAndPause)
{
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uRAMP, false));
    // The first update builds the group, which enables the handler.
    for (f32 fTime : {0.5f, 1.0f, 1.5f, 2.0f})
    {
        xHandler.Update(0.5f);
        EXPECT_TRUE(xHandler.IsEnabled());
        EXPECT_FLOAT_EQ(Time(xHandler, uRAMP), fTime);
        // The step that lands exactly on the end, 2.0, still plays and gives the full weight of 1;
        // the entry stops only when a step goes past it.
        EXPECT_FLOAT_EQ(xHandler.GetWeights()[0], fTime / 2.0f);
        EXPECT_FLOAT_EQ(BlendA(), fTime / 2.0f);
        ASSERT_NE(Group(), nullptr);
        EXPECT_TRUE(Group()->IsEnabled());
    }
    // Past its end it stops and contributes nothing; the next update finds nothing to play and
    // switches the group off.
    xHandler.Update(0.5f);
    EXPECT_EQ(xHandler.FindPlaying(uRAMP), nullptr);
    // The weight drops from 1 to 0 in the same update that removes the entry, so no stale
    // expression is left behind.
    EXPECT_EQ(xHandler.GetWeights()[0], 0.0f);
    EXPECT_TRUE(Group()->IsEnabled());
    xHandler.Update(0.5f);
    EXPECT_FALSE(Group()->IsEnabled());

    struct Case
    {
        const char* szName;
        u32 uHash;
        // The position to pause at; a negative value skips pausing altogether.
        f32 fPausedAt;
        bool bStayPaused;
        f32 fStep;
        f32 fTime;
    };
    // The loop case starts from 1.8, steps 0.5 to 2.3 and wraps over the 2 s length to 0.3. An
    // animation of length 0 has nothing to wrap over and has to stay at 0.
    const Case axCases[] = {
        {"looping over the end", uRAMP, 1.8f, false, 0.5f, 0.3f},
        {"looping without length", uZERO, -1.0f, false, 0.5f, 0.0f},
        {"paused", uRAMP, 0.7f, true, 0.5f, 0.7f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(xHandler.PlayFaceAnimation(c.uHash, true));
        if (c.fPausedAt >= 0.0f)
        {
            // Pausing also moves the entry to the given time. Resuming ignores its time argument:
            // the loop case passes 0 there and still continues from 1.8, or it would end at 0.5.
            xHandler.SetFaceAnimationPaused(c.uHash, true, c.fPausedAt);
            EXPECT_FLOAT_EQ(Time(xHandler, c.uHash), c.fPausedAt);
            if (!c.bStayPaused)
                xHandler.SetFaceAnimationPaused(c.uHash, false, 0.0f);
        }
        xHandler.Update(c.fStep);
        // A step of zero adds no time, so the result is the same whether the wrap is done in the
        // update that crosses the end or in the following one.
        xHandler.Update(0.0f);
        EXPECT_NEAR(Time(xHandler, c.uHash), c.fTime, 1e-5f);
        EXPECT_TRUE(xHandler.StopFaceAnimation(c.uHash));
    }
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(FacialAnimationHandlerTest, DialogueEntriesWaitForTheirVoice)
{
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    // Five seconds is far longer than the steps below add up to, so the entry cannot end during
    // the test.
    MakeAnimation(uLINE, 5.0f, 1);
    Kelto_Dialogue_Line xLine;
    // The line has no hash set yet, so there is nothing to play.
    EXPECT_FALSE(xHandler.PlayDialogueFaceAnimation(xLine, 3));
    xLine.m_uNameHash = uLINE;
    ASSERT_TRUE(xHandler.PlayDialogueFaceAnimation(xLine, 3));
    EXPECT_FALSE(xHandler.PlayDialogueFaceAnimation(xLine, 3));
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::GetDialogueFaceAnimationHash(xLine), uLINE);
    for (Kelto_FacialAnimation_VoiceState eState : {KELTO_FACIALANIMATION_VOICE_PREPARING, KELTO_FACIALANIMATION_VOICE_MISSING})
    {
        s_eVoice = eState;
        // Neither state lets the clock start: two seconds of updates in total leave the entry at
        // exactly 0, and it is not dropped for waiting.
        xHandler.Update(0.5f);
        xHandler.Update(0.5f);
        EXPECT_EQ(Time(xHandler, uLINE), 0.0f) << eState;
    }
    s_eVoice = KELTO_FACIALANIMATION_VOICE_READY;
    // Once the voice is ready, just this step counts; the time spent waiting is not made up.
    xHandler.Update(0.5f);
    EXPECT_FLOAT_EQ(Time(xHandler, uLINE), 0.5f);
    // Without the audio systems no voice is ever found.
    Kelto_FacialAnimation_AnimationHandler::SetAudioHooks(Kelto_FacialAnimation_AudioHooks());
    // s_eVoice still says READY here, but without the hook it is not consulted. The entry holds at
    // 0.5 instead of running on or starting over.
    xHandler.Update(0.5f);
    EXPECT_FLOAT_EQ(Time(xHandler, uLINE), 0.5f);
    s_eVoice = KELTO_FACIALANIMATION_VOICE_MISSING;
}

TEST_F(FacialAnimationHandlerTest, LevelOfDetailFollowsTheCameraDistanceAndView)
{
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    // The default limit is so large that the first case, at a distance of 1e6 or 1e12 squared,
    // still animates.
    EXPECT_EQ(xHandler.GetMaxDistanceSquared(), 1.0e30f);
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uRAMP, true));
    // 53 degrees in radians, about 0.925.
    const f32 fView = 53.0f * Kelto_Maths::Pi / 180.0f;
    Kelto_Camera::SetVerticalFOV(fView, 1.0f);
    ASSERT_NEAR(Kelto_Camera::GetCurrentVerticalFOV(), fView, 1e-5f);
    struct Case
    {
        f32 fMaxDistance;
        f32 fDistance;
        bool bAnimates;
    };
    // The limit is set to 10 * 0.925 = 9.25 and the distance is scaled by the field of view before
    // the comparison. 9.9 becomes 9.16 and is in range; 10.1 becomes 9.34 and is not. Unscaled,
    // 9.9 would already be too far.
    const Case axCases[] = {
        {-1.0f, 1.0e6f, true},
        {10.0f * fView, 9.9f, true},
        {10.0f * fView, 10.1f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fDistance);
        if (c.fMaxDistance > 0.0f)
            xHandler.SetMaxDistance(c.fMaxDistance);
        m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(0.0f, c.fDistance, 0.0f), Kelto_Matrix_3x3());
        // The cases share one handler, so the time carries over from case to case and is compared
        // with its value before the step.
        const f32 fBefore = Time(xHandler, uRAMP);
        xHandler.Update(0.25f);
        EXPECT_EQ(xHandler.IsInRange(m_pxAnimation.get()), c.bAnimates);
        ASSERT_NE(Group(), nullptr);
        EXPECT_EQ(Group()->IsEnabled(), c.bAnimates);
        // Out of range the entry's clock stops as well, so it resumes from the same place and does
        // not jump ahead.
        EXPECT_FLOAT_EQ(Time(xHandler, uRAMP), c.bAnimates ? fBefore + 0.25f : fBefore);
    }
    // The stored limit is the plain square of the value set, 9.25 * 9.25 = 85.567, without the
    // field of view applied to it.
    EXPECT_NEAR(xHandler.GetMaxDistanceSquared(), 85.567f, 1e-2f);
}

TEST_F(FacialAnimationHandlerTest, EyeParametersStartNeutralAndMixWithTheDefaults)
{
    struct Case
    {
        f32 afDefaults[6];
        f32 afExpected[6];
    };
    // With nothing playing, the defaults pass through unchanged, except that the 2.0 in the second
    // case is limited to 1.0.
    const Case axCases[] = {
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -0.6f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -0.6f}},
        {{0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : axCases)
    {
        // A new handler per case keeps the defaults of one case out of the next.
        Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
        const f32* d = c.afDefaults;
        xHandler.SetDefaultEyeParams(d[0], d[1], d[2], d[3], d[4], d[5]);
        xHandler.Update(0.1f);
        const Kelto_FacialAnimation_BoneDataModifier* pxModifier = xHandler.GetBoneDataModifier();
        ASSERT_NE(pxModifier, nullptr);
        EXPECT_EQ(pxModifier->GetAnimation(), m_pxAnimation.get());
        EXPECT_EQ(pxModifier->GetWeight(), 1.0f);
        for (u32 u = 0; u < 6; ++u)
            EXPECT_FLOAT_EQ(pxModifier->GetEyeParam(u), c.afExpected[u]) << u;
    }

    // A playing animation's eye tracks against the defaults: parameter 6 at 0.25 takes three
    // quarters of the animation's gaze, lid closure keeps the larger magnitude, lid blend the
    // smaller value.
    Kelto_FacialAnimation_FaceAnimation* pxEyes = Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uLINE);
    pxEyes->SetDuration(1.0f);
    pxEyes->SetHasEyeParamAnimations(true);
    const f32 afTrack[7] = {0.4f, -0.4f, 0.0f, -0.8f, 0.3f, 0.1f, 0.25f};
    for (u32 j = 0; j < 7; ++j)
    {
        // One key at time 0 makes the track constant, so the length of the update below does not
        // affect the result.
        const Kelto_FacialAnimation_EyeParamKey xKey = {0.0f, afTrack[j]};
        pxEyes->GetEyeParamAnimation(j)->SetKeys(&xKey, 1);
    }
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    xHandler.SetDefaultEyeParams(0.0f, 0.4f, 0.0f, 0.5f, 0.6f, -0.2f);
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uLINE, true));
    xHandler.Update(0.1f);
    // The first gaze value is 0.75 * 0.4 + 0.25 * 0 = 0.3 and the second is 0.75 * -0.4 + 0.25 *
    // 0.4 = -0.2. After that -0.8 wins over 0.5 by magnitude, 0.3 over 0.6 as the smaller, and
    // -0.2 over 0.1.
    const f32 afExpected[6] = {0.3f, -0.2f, 0.0f, -0.8f, 0.3f, -0.2f};
    for (u32 u = 0; u < 6; ++u)
        EXPECT_NEAR(xHandler.GetBoneDataModifier()->GetEyeParam(u), afExpected[u], 1e-6f) << u;
}

TEST_F(FacialAnimationHandlerTest, CutsceneHandlerStepsByTheCutsceneClock)
{
    Actor xActor;
    xActor.m_pxAnimation = m_pxAnimation.get();
    {
        // The inner scope ends the handler's life before the last check, which needs its
        // destructor to have removed the group.
        Kelto_FacialAnimation_AnimationHandler_Cutscene xHandler(&xActor, uFACE);
        xHandler.SetFaceAnimation(uRAMP, 1.0f, false);
        EXPECT_EQ(xHandler.GetCurrentFaceAnimation(), uRAMP);
        struct Step
        {
            f32 fClock;
            f32 fTime;
        };
        // The animation was set to start at clock 1.0, so its time is the clock minus 1, held at 0
        // until then: a clock of 1.75 gives 0.75.
        const Step axSteps[] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.25f, 0.25f}, {1.75f, 0.75f}};
        for (const Step& s : axSteps)
        {
            xActor.m_fTime = s.fClock;
            // The step passed in must be ignored. If it were used, 99 seconds would run the 2 s
            // animation past its end at once.
            xHandler.Update(99.0f);
            EXPECT_FLOAT_EQ(Time(xHandler, uRAMP), s.fTime) << s.fClock;
        }
        // This handler's group is registered under another name than the one Group() looks for, so
        // it is fetched directly.
        ASSERT_NE(m_pxAnimation->GetControllerGroup(Kelto_GetHashID("FaceAnim")), nullptr);
        // Another face animation replaces the current one.
        xHandler.SetFaceAnimation(uZERO, 2.0f, true);
        EXPECT_EQ(xHandler.FindPlaying(uRAMP), nullptr);
        EXPECT_EQ(xHandler.GetCurrentFaceAnimation(), uZERO);
        // Hash 0 stops the current animation without starting another.
        xHandler.SetFaceAnimation(0, 0.0f, false);
        EXPECT_EQ(xHandler.GetNumPlaying(), 0u);
    }
    // The handler took its group with it.
    EXPECT_EQ(m_pxAnimation->GetControllerGroup(Kelto_GetHashID("FaceAnim")), nullptr);
}

TEST_F(FacialAnimationHandlerTest, ValuesCoverEveryGroupAndFollowAFaceReadAgain)
{
    // Two groups naming no animations: the arrays still hold a value per group.
    Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(uFACE);
    {
        // The groups find no controllers to drive, and say so.
        Kelto_TestAssertCapture xMismatch;
        Kelto_FacialAnimation_Face xEmptyGroups;
        xEmptyGroups.SetNumMuscleGroups(2);
        // The data is read into the existing face object, so pxFace and the hash stay valid while
        // the contents change.
        Kelto_FacialTest_Read(*pxFace, Kelto_FacialTest_Write(xEmptyGroups));
        Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
        ASSERT_TRUE(xHandler.PlayFaceAnimation(uWIDE, false));
        xHandler.Update(0.5f);
        EXPECT_EQ(xHandler.GetNumValues(), 2u);
        // The second weight is filled from the second of the five tracks, 0.5 / 2 = 0.25, although
        // its group has no controller to pass it to.
        EXPECT_FLOAT_EQ(xHandler.GetWeights()[1], 0.25f);
        EXPECT_TRUE(xMismatch.Has("Mismatch between the muscle-groups and animations for this face."));
    }
    Kelto_TestAssertCapture xAsserts;
    // A face animation of five tracks on a face of two: only two values are written (ASan
    // catches the rest); the face read again with three groups rebuilds the arrays.
    Kelto_FacialAnimation_Face xSource;
    xSource.SetNumMuscleGroups(2);
    xSource.GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xSource.GetMuscleGroup(1)->Set(0, 1, m_uB, 0);
    Kelto_FacialTest_Read(*pxFace, Kelto_FacialTest_Write(xSource));
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uWIDE, true));
    xHandler.Update(0.5f);
    EXPECT_EQ(xHandler.GetNumValues(), 2u);
    EXPECT_FLOAT_EQ(BlendA(), 0.25f);

    const u32 uC = Kelto_FacialTest_Anim("facial_handler_c");
    // All three groups are set after the count changes, so nothing here relies on the earlier
    // entries surviving it.
    xSource.SetNumMuscleGroups(3);
    xSource.GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xSource.GetMuscleGroup(1)->Set(0, 1, m_uB, 0);
    xSource.GetMuscleGroup(2)->Set(0, 1, uC, 0);
    Kelto_FacialTest_Read(*pxFace, Kelto_FacialTest_Write(xSource));
    xHandler.Update(0.5f);
    EXPECT_EQ(xHandler.GetNumValues(), 3u);
    // The entry kept its time across the rebuild: 0.5 + 0.5 = 1.0 s gives 0.5, and the new third
    // group takes the third track at once.
    EXPECT_FLOAT_EQ(xHandler.GetWeights()[2], 0.5f);
    ASSERT_NE(m_pxAnimation->GetControllerAnimation(uC), nullptr);
    EXPECT_FLOAT_EQ(m_pxAnimation->GetControllerAnimation(uC)->GetTween()->GetWeight(), 0.5f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // Without its face a handler reports and waits.
    Kelto_FacialTestHandler xFaceless(0x51A79EACu, m_pxAnimation.get());
    // No face has this hash, so the update stops before a bone data modifier is made.
    xFaceless.Update(0.1f);
    EXPECT_TRUE(xAsserts.Has("Failed to find the face to use for facial-animation."));
    EXPECT_EQ(xFaceless.GetBoneDataModifier(), nullptr);
}

TEST_F(FacialAnimationHandlerTest, ControllersFoundOnceFollowChangesToTheAnimationAndFace)
{
    Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(uFACE);
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    // One looping entry runs through the whole test and gains 0.5 s per update, so the weights go
    // 0.25, 0.5, 0.75, 1.0 and round again. An expected value tells how many updates came before
    // it.
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uWIDE, true));
    xHandler.Update(0.5f);
    ASSERT_FLOAT_EQ(BlendA(), 0.25f);
    Kelto_TestAssertCapture xAsserts;

    // A group that names another animation drives that one from the next frame on.
    pxFace->GetMuscleGroup(0)->Set(0, 1, m_uB, 0);
    xHandler.Update(0.5f);
    // Group 0 no longer writes to A, which therefore keeps 0.25 from the update before, while B
    // gets the new 0.5.
    EXPECT_FLOAT_EQ(BlendA(), 0.25f);
    EXPECT_FLOAT_EQ(m_pxAnimation->GetControllerAnimation(m_uB)->GetTween()->GetWeight(), 0.5f);
    pxFace->GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xHandler.Update(0.5f);
    EXPECT_FLOAT_EQ(BlendA(), 0.75f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // A controller destroyed by someone else is missed, not written through (ASan catches a
    // write to the freed one); one made again under its hash is driven again.
    Kelto_AnimationController_Group* pxGroup = Group();
    ASSERT_NE(pxGroup, nullptr);
    ASSERT_TRUE(m_pxAnimation->DestroyController(m_uA));
    xHandler.Update(0.5f);
    // The update that misses the controller reports it once. The totals further down stay at 1, so
    // no later step may report anything.
    EXPECT_EQ(xAsserts.Count("Mismatch between the muscle-groups and animations for this face."), 1u) << xAsserts.Text();
    ASSERT_NE(m_pxAnimation->CreateControllerAnimation(m_uA, 0x80001, 0x8000, m_uA, new Kelto_AnimationBlend(0.0f),
                                                       pxGroup),
              nullptr);
    xHandler.Update(0.5f);
    EXPECT_FLOAT_EQ(BlendA(), 0.25f);
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();

    // On another animation the handler looks its controllers up there.
    std::unique_ptr<Kelto_Animation> pxOther = Kelto_FacialTest_MakeAnimation();
    // The old animation's group is removed before the handler is pointed elsewhere, since
    // afterwards the handler works on the new animation.
    xHandler.DestroyAnimationGroup(m_pxAnimation.get());
    xHandler.m_pxAnimation = pxOther.get();
    xHandler.Update(0.5f);
    ASSERT_NE(pxOther->GetControllerAnimation(m_uA), nullptr);
    // The entry belongs to the handler and not to the animation, so its time runs on to 1.0 s
    // across the switch.
    EXPECT_FLOAT_EQ(pxOther->GetControllerAnimation(m_uA)->GetTween()->GetWeight(), 0.5f);
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    // pxOther is declared after xHandler and is destroyed before it, so the handler must be back
    // on the fixture's animation by the end of the test.
    xHandler.DestroyAnimationGroup(pxOther.get());
    xHandler.m_pxAnimation = m_pxAnimation.get();
    xHandler.Update(0.5f);
    ASSERT_FLOAT_EQ(BlendA(), 0.75f);

    // The blend a group writes is kept too: one replaced in place, as its controller's own tween
    // or as the blend out of the controller before it, is the one written from the next frame
    // on (ASan catches a write to the replaced one, which is freed).
    struct Replacement
    {
        const char* szWhat;
        bool bOwnTween;
    };
    for (const Replacement& r : {Replacement{"its tween", true}, Replacement{"the blend before it", false}})
    {
        SCOPED_TRACE(r.szWhat);
        // Fetched again in each round, because the first round has already replaced the tween.
        Kelto_AnimationController* pxA = m_pxAnimation->GetControllerAnimation(m_uA);
        ASSERT_NE(pxA->GetTween(), nullptr);
        Kelto_AnimationController* pxBefore = pxA->GetTween()->GetPreviousController();
        ASSERT_NE(pxBefore, nullptr);
        Kelto_AnimationBlend* pxNew = new Kelto_AnimationBlend(0.0f);
        if (r.bOwnTween)
            pxA->ReplaceTween(pxNew);
        else
            pxBefore->ReplaceBlend(pxNew);
        // Both ways must end with the new blend as the tween of A, including the one that goes
        // through the controller before it.
        ASSERT_EQ(pxA->GetTween(), pxNew);
        xHandler.Update(0.5f);
        // The new blend starts at 0, so the comparison below would prove nothing if the weight
        // were 0 too.
        EXPECT_GT(xHandler.GetWeights()[0], 0.0f);
        EXPECT_FLOAT_EQ(pxNew->GetWeight(), xHandler.GetWeights()[0]);
    }
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
}

TEST_F(FacialAnimationHandlerTest, FaceAndAnimationFoundBeforeAreLookedUpAgainOnceOneIsDestroyed)
{
    Kelto_FacialTestHandler xHandler(uFACE, m_pxAnimation.get());
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uRAMP, true));
    xHandler.Update(0.5f);
    ASSERT_FLOAT_EQ(BlendA(), 0.25f);
    ASSERT_NE(xHandler.GetBoneDataModifier(), nullptr);
    // Makes the modifier find the face now, so that its second call, after the bank is gone,
    // exercises a lookup that had already succeeded.
    xHandler.GetBoneDataModifier()->ModifyBoneData(0, 5);

    // The bank goes with the face and its animations: the handler and its modifier, which found
    // them before, miss them now and say so (ASan catches a use of the freed ones).
    ASSERT_TRUE(Kelto_Resource_System::DestroyResourceBank(uBANK));
    // An empty bank under the same hash gives the face made below a place to live, and leaves one
    // for TearDown to destroy.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK, "TestLevel37 handlers", 3));
    {
        Kelto_TestAssertCapture xAsserts;
        // Without a face the update reports and keeps the entry: the later update still has it to
        // report on and stop.
        xHandler.Update(0.5f);
        EXPECT_TRUE(xAsserts.Has("Failed to find the face to use for facial-animation.")) << xAsserts.Text();
        xHandler.GetBoneDataModifier()->ModifyBoneData(0, 5);
        EXPECT_TRUE(xAsserts.Has("Can't find face with hash")) << xAsserts.Text();
    }

    // A new face under the hash is found; the face animation, not made again, is missed and
    // its entry stopped.
    Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindOrCreateFace(uFACE);
    pxFace->SetNumMuscleGroups(2);
    pxFace->GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    pxFace->GetMuscleGroup(1)->Set(0, 1, m_uB, 0);
    {
        Kelto_TestAssertCapture xAsserts;
        xHandler.Update(0.5f);
        // Exactly one report means the new face was found without complaint and only the missing
        // animation is left.
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Cannot find the face-animation to be updated.")) << xAsserts.Text();
        EXPECT_EQ(xHandler.GetNumPlaying(), 0u);
    }

    // Made again, the face animation plays from the start on the new objects.
    MakeAnimation(uRAMP, 2.0f, 1);
    // Accepted because the old entry was stopped; had it still been there, the call would return
    // false.
    ASSERT_TRUE(xHandler.PlayFaceAnimation(uRAMP, true));
    Kelto_TestAssertCapture xAsserts;
    xHandler.Update(0.5f);
    // 0.5 s into a fresh entry gives 0.25, so no time from the earlier run was carried over.
    EXPECT_FLOAT_EQ(BlendA(), 0.25f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}
