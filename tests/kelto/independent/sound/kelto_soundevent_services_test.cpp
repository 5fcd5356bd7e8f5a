/*
 * Checks the services that connect other systems to the sound events: dialogue asking where a
 * speaker stands, physical objects playing their effects, and animation markers playing events or
 * raw samples. Calls go in through the interfaces fetched from those systems, and the results are
 * read back through SoundEvents or the fake audio platform. This shows that the handles given out
 * by the services are ordinary sound event handles. The services exist as long as the sound system
 * does, so Shutdown comes last in the tests that use it.
 */
#include "kelto/independent/sound/kelto_soundevent_services.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

namespace
{
class SoundEventServicesTest : public SoundEventTest
{
};

// A server physical object standing where the test puts it.
class Speaker : public Kelto_ServerEntity_PhysicalObject
{
public:
    Speaker(u32 uGuid, const Kelto_Vector_3& xPosition)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid), m_xPosition(xPosition)
    {
    }
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    // Public, so that a test can move the speaker between two lookups.
    Kelto_Vector_3 m_xPosition;
};
} // namespace

// Dialogue finds a line's speaker at its physical object; a GUID of no entity is nowhere (the line
// then waits for no sound).
TEST_P(SoundEventServicesTest, DialogueSpeakersStandWhereTheirPhysicalObjectsAre)
{
    // No hook is installed, so the positions found below come from the entities themselves.
    EXPECT_EQ(Kelto_Dialogue_System::GetSpeakerPositionHook(), nullptr);
    Kelto_Vector_3 xFound(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(Kelto_Dialogue_System::FindSpeakerPosition(12551u, xFound));
    {
        Speaker xSpeaker(12551u, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        ASSERT_TRUE(Kelto_Dialogue_System::FindSpeakerPosition(12551u, xFound));
        EXPECT_TRUE(xFound.IsWithinDistanceSquared(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 1e-6f));
        // Moved without telling anyone: the second lookup must ask the entity again and not return
        // a remembered position.
        xSpeaker.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
        ASSERT_TRUE(Kelto_Dialogue_System::FindSpeakerPosition(12551u, xFound));
        EXPECT_TRUE(xFound.IsWithinDistanceSquared(Kelto_Vector_3(4.0f, 0.0f, 0.0f), 1e-6f));
        // The neighbouring GUID is asked for while the speaker exists, so a lookup that took just
        // any physical object would fail here.
        EXPECT_FALSE(Kelto_Dialogue_System::FindSpeakerPosition(12552u, xFound));
    }
    Kelto_Entity_System::DestroyAllEntities();
    EXPECT_FALSE(Kelto_Dialogue_System::FindSpeakerPosition(12551u, xFound));
}

// An entity of the speaker's GUID that is no place in the world is reported, and the line has no
// position.
TEST_P(SoundEventServicesTest, ASpeakerThatIsNoPlaceInTheWorldIsReported)
{
    // Carries the class value of a physical object without deriving from that type, so the class
    // value alone must not be enough for the lookup to treat it as one.
    class Placeless : public Kelto_Entity_Server
    {
    public:
        explicit Placeless(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid) {}
    };
    Placeless xSpeaker(12553u);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Vector_3 xFound(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(Kelto_Dialogue_System::FindSpeakerPosition(12553u, xFound));
    // One lookup makes one report, and the report names the entity by its GUID.
    EXPECT_EQ(xAsserts.Count("Entity 12553 (Classification "), 1u);
    EXPECT_TRUE(xAsserts.Has("does not support character mappings"));
    Kelto_Entity_System::DestroyAllEntities();
}

TEST_P(SoundEventServicesTest, PhysicalObjectsAndAnimationsPlayThroughTheSoundEvents)
{
    Kelto_PhysicalObject_Effects* pxEffects = Kelto_ClientEntity_PhysicalObject::GetEffects();
    Kelto_Animation_AudioService* pxAnimation = Kelto_Animation_Services::GetAudio();
    ASSERT_NE(pxEffects, nullptr);
    ASSERT_NE(pxAnimation, nullptr);
    Kelto_SoundEvent* pxLoop = Simple("LiftHum", true);
    Kelto_SoundEvent* pxShot = Simple("LiftClank");
    const Kelto_Vector_3 xAt(2.0f, 0.0f, 0.0f);

    EXPECT_TRUE(pxEffects->HasSoundEvent(pxLoop->GetHashID()));
    // A hash that no event was made for.
    EXPECT_FALSE(pxEffects->HasSoundEvent(0x51A7B0BCu));
    const s32 iLoop = pxEffects->PlaySound(pxLoop->GetHashID(), xAt, 0.5f, 7001, 1.0f);
    ASSERT_NE(iLoop, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(pxEffects->IsSoundLooping(iLoop));
    EXPECT_TRUE(pxEffects->IsSoundActive(iLoop));
    EXPECT_EQ(pxEffects->GetSoundEventHash(iLoop), pxLoop->GetHashID());
    // The service's handle is passed straight to SoundEvents, which shows that volume and source
    // GUID arrived with the play.
    EXPECT_FLOAT_EQ(SoundEvents::GetEventVolume(iLoop), 0.5f);
    EXPECT_EQ(SoundEvents::GetInstance(iLoop)->GetSourceGuid(), 7001);
    const Kelto_Vector_3 xMoved(4.0f, 0.0f, 0.0f);
    pxEffects->SetSoundPosition(iLoop, xMoved);
    EXPECT_TRUE(SoundEvents::GetInstance(iLoop)->GetPosition().IsWithinDistanceSquared(xMoved, 1e-6f));
    s32 iShot = pxEffects->PlaySound(pxShot->GetHashID(), xAt, 1.0f, 7001, 1.0f);
    EXPECT_FALSE(pxEffects->IsSoundLooping(iShot));
    // Lets go of the one-shot and clears the caller's handle. The sound itself plays on until its
    // voice ends, which is why EndVoices and a frame come before the count below.
    pxEffects->FinishSound(iShot);
    EXPECT_EQ(iShot, KELTO_INVALID_HANDLE);
    // The handle is const here, so unlike FinishSound this call can't clear the caller's copy.
    pxEffects->StopSound(iLoop, 0.0f, 1);
    EndVoices();
    Frame();
    EXPECT_EQ(ActiveHandles(), 0u);

    EXPECT_TRUE(pxAnimation->FindEvent(pxLoop->GetHashID()));
    EXPECT_TRUE(pxAnimation->IsEventLooping(pxLoop->GetHashID()));
    EXPECT_STREQ(pxAnimation->GetEventName(pxShot->GetHashID()), "LiftClank");
    // An unknown event has a null name, not an empty one, so callers have to check before they
    // print it.
    EXPECT_EQ(pxAnimation->GetEventName(0x51A7B0BCu), nullptr);
    s32 iMarker = KELTO_INVALID_HANDLE;
    pxAnimation->PlayEvent(pxLoop->GetHashID(), &iMarker, xAt, 1.0f, 7002, 1.0f);
    EXPECT_TRUE(pxAnimation->IsEventPlaying(iMarker));
    pxAnimation->SetEventPosition(iMarker, xMoved);
    pxAnimation->StopEvent(iMarker, 0.0f, true);
    EXPECT_EQ(iMarker, KELTO_INVALID_HANDLE);
    // A sound marker without a handle plays out by itself.
    pxAnimation->PlayEvent(pxShot->GetHashID(), nullptr, xAt, 1.0f, 7002, 1.0f);
    // The looping marker was stopped without a fade and is gone at once, so the one handle left
    // belongs to the one-shot.
    EXPECT_EQ(ActiveHandles(), 1u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // They go with the system.
    SoundEvents::Shutdown();
    // Both getters give null after the shutdown, so a pointer fetched earlier must not be kept
    // across it.
    EXPECT_EQ(Kelto_ClientEntity_PhysicalObject::GetEffects(), nullptr);
    EXPECT_EQ(Kelto_Animation_Services::GetAudio(), nullptr);
}

// Old data's raw sample markers: a spatial voice at the marker with the marker's level,
// distances and rate where the platform has voices (none on this server); a finished one is
// given back when the next is made, sixteen playing refuse a seventeenth, and the rest go with
// the system.
TEST_P(SoundEventServicesTest, RawSampleMarkersStartAVoiceOnlyWhereThePlatformHasOne)
{
    Kelto_Animation_AudioService* pxAnimation = Kelto_Animation_Services::GetAudio();
    ASSERT_NE(pxAnimation, nullptr);
    // In order: the level, the minimum distance, the maximum distance and the rate. The voice
    // below must show 0.5, 2, 30 and 1.5 in the matching fields.
    const f32 afValues[4] = {0.5f, 2.0f, 30.0f, 1.5f};
    const Kelto_Vector_3 xAt(3.0f, 0.0f, 1.0f);
    const bool bStarted = pxAnimation->CreateAndStartVoice(0x51A7B283u, afValues, xAt);
    EXPECT_EQ(Voiced(), bStarted);
    if (!Voiced())
        return;
    kelto_audio_test::FakePlatform& rxPlatform = kelto_audio_test::FakePlatform::Get();
    ASSERT_FALSE(rxPlatform.m_axCreated.empty());
    EXPECT_EQ(0x51A7B283u, rxPlatform.m_axCreated.back().uHash);
    EXPECT_FALSE(rxPlatform.m_axCreated.back().bStream);
    // The platform appends a new voice to its list, so the index of the last entry is the handle
    // of the voice just made.
    const s32 iFirst = static_cast<s32>(rxPlatform.m_apxVoices.size()) - 1;
    kelto_audio_test::FakeVoice* pxVoice = kelto_audio_test::FakePlatform::Voice(iFirst);
    ASSERT_NE(pxVoice, nullptr);
    EXPECT_EQ(1u, pxVoice->m_uPlays);
    EXPECT_FLOAT_EQ(0.5f, pxVoice->GetVolume());
    EXPECT_FLOAT_EQ(1.5f, pxVoice->GetPitch());
    EXPECT_TRUE(pxVoice->HasPosition());
    EXPECT_EQ(u32(KELTO_SPEAKER_MAPPING_SPATIAL), pxVoice->GetSpeakerMappingType());
    EXPECT_TRUE(pxVoice->GetPosition().IsWithinDistanceSquared(xAt, 1e-6f));
    EXPECT_FLOAT_EQ(2.0f, pxVoice->GetMinimumDistance());
    EXPECT_FLOAT_EQ(30.0f, pxVoice->GetMaximumDistance());

    // Ends the voice by hand. Nothing is released at this moment; the next CreateAndStartVoice
    // finds the finished voice and gives it back before it makes its own.
    pxVoice->m_bPlaying = false;
    ASSERT_TRUE(pxAnimation->CreateAndStartVoice(0x51A7B283u, afValues, xAt));
    EXPECT_EQ(nullptr, kelto_audio_test::FakePlatform::Voice(iFirst)) << "the finished voice was given back";
    // The voice made just above is the first of the sixteen, so fifteen more fill the limit.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(pxAnimation->CreateAndStartVoice(0x51A7B283u, afValues, xAt)) << i;
    // Compared after the refusal: an unchanged size shows that the limit is checked before the
    // platform is asked for a voice.
    const std::size_t uMade = rxPlatform.m_axCreated.size();
    EXPECT_FALSE(pxAnimation->CreateAndStartVoice(0x51A7B283u, afValues, xAt)) << "sixteen play at once";
    EXPECT_EQ(uMade, rxPlatform.m_axCreated.size()) << "the refused one asked the platform for nothing";

    SoundEvents::Shutdown();
    u32 uLeft = 0;
    // A voice given back leaves a null entry in the list, so the entries that still hold a voice
    // are counted and not the size.
    for (const auto& rpxVoice : rxPlatform.m_apxVoices)
        uLeft += rpxVoice ? 1u : 0u;
    EXPECT_EQ(0u, uLeft) << "every raw voice is stopped and given back";
}

INSTANTIATE_TEST_SUITE_P(Platforms, SoundEventServicesTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
