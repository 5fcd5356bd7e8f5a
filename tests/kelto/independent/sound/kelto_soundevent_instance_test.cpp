/*
 * Plays sound events through the static SoundEvents interface and checks what an instance does as
 * time passes: range culling, waiting under an instance limit, and the linked start and stop
 * events. The cases build an event with Simple, set its public fields, play it into a handle and
 * step the clock with Frame or Frames, since culling, fades and the end of a sound are settled in
 * the update. State is read back through the handle, its instance and the instance's controllers.
 * Sounds are stopped before the handle count is compared with zero.
 */
#include "kelto/independent/sound/kelto_soundevent_instance.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

namespace
{
class SoundEventInstanceTest : public SoundEventTest
{
protected:
    // The instances whose event is the given one.
    static u32 PlayingOf(const Kelto_SoundEvent* pxEvent)
    {
        // Goes through every possible handle. An index without an instance gives null and is
        // skipped, and an instance that is kept by its owner after its sound ended fails IsPlaying
        // and is not counted.
        u32 uCount = 0;
        for (s32 i = 0; i < static_cast<s32>(uKELTO_SOUND_EVENT_MAX_INSTANCES); ++i)
            if (const Kelto_SoundEvent_Instance* px = SoundEvents::GetInstance(i))
                uCount += px->GetEvent() == pxEvent && px->IsPlaying() ? 1u : 0u;
        return uCount;
    }
};
} // namespace

TEST_P(SoundEventInstanceTest, ALoopingPositionedSoundIsSilentOutOfRangeAndStillPlaying)
{
    Kelto_SoundEvent* px = Simple("Fountain", true);
    px->m_fOuterRadius = 10.0f;
    PlaceListener(Kelto_Vector_3(50.0f, 0.0f, 0.0f));
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, &xAt);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    const struct
    {
        f32 fListenerX;
        bool bRangeCulled;
    } axSteps[] = {{50.0f, true}, {50.0f, true}, {5.0f, false}, {9.0f, false}, {10.5f, true}, {3.0f, false}};
    for (const auto& c : axSteps)
    {
        PlaceListener(Kelto_Vector_3(c.fListenerX, 0.0f, 0.0f));
        Frame();
        SCOPED_TRACE(c.fListenerX);
        EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
        EXPECT_EQ(SoundEvents::IsEventRangeCulled(iHandle), c.bRangeCulled);
        // With no instance group set, the event's own hash is the key of the count. A culled play
        // gives up its place in the count and its controller, while its handle stays valid.
        EXPECT_EQ(SoundEvents::GetInstanceCount(px->GetHashID()), c.bRangeCulled ? 0u : 1u);
        EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), c.bRangeCulled ? 0u : 1u);
        EXPECT_EQ(SoundEvents::GetInstance(iHandle)->CountControllers(), c.bRangeCulled ? 0u : 1u);
    }
    // The last step left the sound in range, so this fades a sound that is being heard. It keeps
    // its place in the count until the fade has run out, and the handle is freed with it.
    SoundEvents::StopEvent(&iHandle, 0.5f);
    EXPECT_EQ(SoundEvents::GetInstanceCount(px->GetHashID()), 1u);
    Frames(30);
    EXPECT_EQ(SoundEvents::GetInstanceCount(px->GetHashID()), 0u);
    EXPECT_EQ(ActiveHandles(), 0u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(SoundEventInstanceTest, ARangeCulledSoundWaitsForRoomUnderItsLimit)
{
    Kelto_SoundEvent* px = Simple("Torch", true);
    px->m_fOuterRadius = 10.0f;
    px->m_uMaxInstances = 1;
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    s32 aiHandles[2] = {KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE};
    SoundEvents::PlayEvent(px, &aiHandles[0], &xAt);
    SoundEvents::PlayEvent(px, &aiHandles[1], &xAt);
    // Both plays get a handle, as looping positioned sounds are kept when they can't be heard. The
    // limit of 1 lets in the first, and the second is marked as culled although it stands at the
    // same place.
    Frame();
    EXPECT_FALSE(SoundEvents::IsEventRangeCulled(aiHandles[0]));
    EXPECT_TRUE(SoundEvents::IsEventRangeCulled(aiHandles[1]));
    // Stopping without a fade gives back the only place, and the next update lets the waiting
    // sound in.
    SoundEvents::StopEvent(&aiHandles[0], 0.0f);
    Frame();
    EXPECT_FALSE(SoundEvents::IsEventRangeCulled(aiHandles[1]));
    EXPECT_EQ(SoundEvents::GetInstanceCount(px->GetHashID()), 1u);
    SoundEvents::StopEvent(&aiHandles[1], 0.0f);
}

TEST_P(SoundEventInstanceTest, AStopEventPlaysOnlyWithAFade)
{
    Kelto_SoundEvent* pxStop = Simple("Thud");
    Kelto_SoundEvent* px = Simple("Motor", true);
    px->m_uStopEvent = pxStop->GetHashID();
    const struct
    {
        f32 fFade;
        bool bPlayStopEvent;
        // A fade of 0 cuts the sound off and plays no stop event. A negative fade asks for the
        // event's own fade-out and counts as a fade, and the last case turns the stop event off by
        // the argument.
        u32 uStopEvents;
    } axCases[] = {{0.0f, true, 0}, {0.5f, true, 1}, {-1.0f, true, 1}, {0.5f, false, 0}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.fFade);
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(px, &iHandle, nullptr);
        SoundEvents::StopEvent(&iHandle, c.fFade, c.bPlayStopEvent);
        EXPECT_EQ(PlayingOf(pxStop), c.uStopEvents);
        // The stop event is a one-shot nobody owns, so its voice has to end and the fade has to
        // run out before the next case counts from zero again.
        EndVoices();
        Frames(40);
        EXPECT_EQ(ActiveHandles(), 0u);
    }
}

TEST_P(SoundEventInstanceTest, LinkedEventsThatLoopOrChainAreNotPlayed)
{
    Kelto_SoundEvent* pxPlain = Simple("Plain");
    Kelto_SoundEvent* pxLooping = Simple("Looping", true);
    Kelto_SoundEvent* pxWithStart = Simple("WithStart");
    pxWithStart->m_uStartEvent = pxPlain->GetHashID();
    Kelto_SoundEvent* pxWithStop = Simple("WithStop");
    pxWithStop->m_uStopEvent = pxPlain->GetHashID();
    Kelto_SoundEvent* pxMain = Simple("Main", true);
    const struct
    {
        const Kelto_SoundEvent* pxLinked;
        bool bPlayed;
    } axCases[] = {{pxPlain, true}, {pxLooping, false}, {pxWithStart, false}, {pxWithStop, false}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pxLinked->GetName());
        // The same event takes both roles, so each case checks the refusal at the start and at the
        // stop.
        pxMain->m_uStartEvent = c.pxLinked->GetHashID();
        pxMain->m_uStopEvent = c.pxLinked->GetHashID();
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(pxMain, &iHandle, nullptr);
        EXPECT_EQ(SoundEvents::GetInstance(iHandle)->GetChildHandle() != KELTO_INVALID_HANDLE, c.bPlayed);
        // For pxPlain this is 2, the main play and its child, and 3 just after the stop, as the
        // fading sounds still hold their handles. For a refused event it is 1 both times.
        const u32 uBefore = ActiveHandles();
        SoundEvents::StopEvent(&iHandle, 0.5f);
        // The child goes with the play; the stop event is one more sound.
        EXPECT_EQ(ActiveHandles(), uBefore + (c.bPlayed ? 1u : 0u));
        EndVoices();
        Frames(40);
        EXPECT_EQ(ActiveHandles(), 0u);
    }
}

TEST_P(SoundEventInstanceTest, MovesVolumeAndPitchReachTheStartEvent)
{
    Kelto_SoundEvent* pxStart = Simple("Ignition");
    Kelto_SoundEvent* px = Simple("Car", true);
    px->m_uStartEvent = pxStart->GetHashID();
    const Kelto_Vector_3 xAt(1.0f, 0.0f, 0.0f);
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, &xAt, 0.8f);
    const s32 iChild = SoundEvents::GetInstance(iHandle)->GetChildHandle();
    ASSERT_NE(iChild, KELTO_INVALID_HANDLE);
    EXPECT_FLOAT_EQ(SoundEvents::GetEventVolume(iChild), 0.8f);
    const Kelto_Vector_3 xMoved(3.0f, 0.0f, 0.0f);
    // Only the parent's handle is given to the setters. No frame runs before the checks, so the
    // child and its voice must be changed within these calls and not at the next update.
    SoundEvents::SetEventPosition(iHandle, &xMoved);
    SoundEvents::SetEventVolume(iHandle, 0.5f);
    SoundEvents::SetEventPitch(iHandle, 1.5f);
    const Kelto_SoundEvent_Instance* pxChild = SoundEvents::GetInstance(iChild);
    EXPECT_TRUE(pxChild->GetPosition().IsWithinDistanceSquared(xMoved, 1e-6f));
    EXPECT_FLOAT_EQ(pxChild->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(pxChild->GetPitch(), 1.5f);
    if (Voiced())
    {
        const kelto_audio_test::FakeVoice* pxVoice =
            kelto_audio_test::FakePlatform::Voice(pxChild->GetFirstController(0)->GetVoiceHandle());
        EXPECT_TRUE(pxVoice->GetPosition().IsWithinDistanceSquared(xMoved, 1e-6f));
        EXPECT_FLOAT_EQ(pxVoice->GetVolume(), 0.5f);
        EXPECT_FLOAT_EQ(pxVoice->GetPitch(), 1.5f);
    }
    // Without a fade the child is released together with its parent, in the call itself.
    SoundEvents::StopEvent(&iHandle, 0.0f);
    EXPECT_EQ(ActiveHandles(), 0u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

// Flag 0x40: the playables wait for the start event, and the play counts as playing meanwhile.
TEST_P(SoundEventInstanceTest, PlayablesWaitingForTheStartEventKeepThePlayGoing)
{
    Kelto_SoundEvent* pxStart = Simple("Windup");
    // Equal ends of the range make the delay exactly 0.5 seconds.
    pxStart->m_afDelayRange[0] = pxStart->m_afDelayRange[1] = 0.5f;
    Kelto_SoundEvent* pxStop = Simple("Release");
    Kelto_SoundEvent* px = Simple("Spin", true);
    px->m_uFlags |= KELTO_SOUNDEVENT_FLAG_START_EVENT_FIRST;
    px->m_uStartEvent = pxStart->GetHashID();
    px->m_uStopEvent = pxStop->GetHashID();
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    const Kelto_SoundEvent_Instance* pxInstance = SoundEvents::GetInstance(iHandle);
    EXPECT_EQ(pxInstance->GetFirstController(0), nullptr);
    // Ten frames of 0.02 are 0.2 seconds, still inside the delay. The play has no controller yet,
    // and that must not be taken for its end, which would play the stop event.
    Frames(10, 0.02f);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    EXPECT_EQ(pxInstance->GetFirstController(0), nullptr);
    EXPECT_EQ(PlayingOf(pxStop), 0u);
    // The start event's sample starts after its delay and ends; then the playables start.
    Frames(25, 0.02f);
    EndVoices();
    // By now 0.7 seconds have passed and the start event's voice has ended. The playables may need
    // a few updates to follow, so the wait is bounded at five frames and the assertion below
    // catches a play that never starts.
    for (int i = 0; i < 5 && !pxInstance->GetFirstController(0); ++i)
        Frame();
    ASSERT_NE(pxInstance->GetFirstController(0), nullptr);
    EXPECT_EQ(pxInstance->GetChildHandle(), KELTO_INVALID_HANDLE);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    EXPECT_EQ(PlayingOf(pxStop), 0u);
    SoundEvents::StopEvent(&iHandle, 0.5f);
    EXPECT_EQ(PlayingOf(pxStop), 1u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

INSTANTIATE_TEST_SUITE_P(Platforms, SoundEventInstanceTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
