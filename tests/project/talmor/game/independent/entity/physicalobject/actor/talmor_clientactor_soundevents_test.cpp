#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_soundevents.h"

#include <gtest/gtest.h>

#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace
{
using kelto_soundevent_test::SoundEvents;

class ClientActorSoundEventsTest : public kelto_soundevent_test::SoundEventTest
{
protected:
    Talmor_ClientActor_SoundEvents m_xSounds;
};
} // namespace

// The actor's sounds through the sound events, on the server's platform and a voiced one: an
// event the data lacks starts nothing; a looping vocal keeps its handle and its source until
// stopped, and a release after the stop leaves its fade-out alone; a one-shot that ended is
// released by the actor and frees its handle; presets are queued and unqueued on the stack.
TEST_P(ClientActorSoundEventsTest, VocalsLoopsAndMixesPlayThroughTheSoundEvents)
{
    EXPECT_EQ(m_xSounds.StartEvent(0x51A7B1E5u, 12553u), -1);

    Kelto_SoundEvent* pxLoop = Simple("TestLevel70Breath", true);
    pxLoop->m_fFadeOutTime = 0.5f;
    const s32 iLoop = m_xSounds.StartEvent(pxLoop->GetHashID(), 12553u);
    ASSERT_NE(iLoop, -1);
    EXPECT_TRUE(m_xSounds.IsPlaying(iLoop));
    EXPECT_EQ(SoundEvents::GetInstance(iLoop)->GetSourceGuid(), 12553);
    m_xSounds.SetPosition(iLoop, Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(SoundEvents::GetInstance(iLoop)->GetPosition().IsWithinDistanceSquared(Kelto_Vector_3(3.0f, 0.0f, 0.0f), 1e-6f));
    Frames(10);
    EXPECT_TRUE(m_xSounds.IsPlaying(iLoop)) << "a looping vocal plays until it is stopped";
    m_xSounds.Stop(iLoop);
    m_xSounds.Release(iLoop);
    EXPECT_FALSE(m_xAsserts.Has("shouldn't finish with handle of looping event")) << m_xAsserts.Text();
    ASSERT_NE(SoundEvents::GetInstance(iLoop), nullptr) << "the stop's fade-out keeps the handle";
    EXPECT_TRUE(SoundEvents::GetInstance(iLoop)->IsPlaying()) << "the stop's fade-out goes on";
    EndVoices();
    Frames(40);
    EXPECT_EQ(ActiveHandles(), 0u);

    Kelto_SoundEvent* pxShout = Simple("TestLevel70Shout");
    const s32 iShout = m_xSounds.StartEvent(pxShout->GetHashID(), 12553u);
    ASSERT_NE(iShout, -1);
    EndVoices();
    Frames(2);
    EXPECT_FALSE(m_xSounds.IsPlaying(iShout));
    EXPECT_EQ(ActiveHandles(), 1u) << "the actor still owns the ended vocal";
    m_xSounds.Release(iShout);
    Frames(1);
    EXPECT_EQ(ActiveHandles(), 0u);
    // Calls on no handle do nothing.
    m_xSounds.Stop(-1);
    m_xSounds.Release(-1);
    m_xSounds.SetPosition(-1, Kelto_Vector_3(0.0f, 0.0f, 0.0f));

    Kelto_Sound_Mixer_System::CreatePreset("Default");
    Kelto_Sound_Mixer_System::CreatePreset("TestLevel70LowHealth");
    const u32 uPreset = Kelto_GetHashID("TestLevel70LowHealth");
    m_xSounds.QueueMixerPreset(uPreset);
    EXPECT_TRUE(Kelto_Sound_Mixer_System::IsPresetQueued(uPreset));
    m_xSounds.UnqueueMixerPreset(uPreset);
    EXPECT_FALSE(Kelto_Sound_Mixer_System::IsPresetQueued(uPreset));

    // The game installs it for every client actor.
    Talmor_ClientActor_SoundEvents::Install();
    EXPECT_NE(Talmor_ClientEntity_Actor::GetSounds(), nullptr);
    Talmor_ClientActor_SoundEvents::Uninstall();
    EXPECT_EQ(Talmor_ClientEntity_Actor::GetSounds(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Platforms, ClientActorSoundEventsTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
