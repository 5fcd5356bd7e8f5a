#include "kelto/independent/sound/kelto_soundevent_services.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

namespace
{
class SoundEventServicesTest : public SoundEventTest
{
};
} // namespace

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
    EXPECT_FALSE(pxEffects->HasSoundEvent(0x51A7B0BCu));
    const s32 iLoop = pxEffects->PlaySound(pxLoop->GetHashID(), xAt, 0.5f, 7001, 1.0f);
    ASSERT_NE(iLoop, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(pxEffects->IsSoundLooping(iLoop));
    EXPECT_TRUE(pxEffects->IsSoundActive(iLoop));
    EXPECT_EQ(pxEffects->GetSoundEventHash(iLoop), pxLoop->GetHashID());
    EXPECT_FLOAT_EQ(SoundEvents::GetEventVolume(iLoop), 0.5f);
    EXPECT_EQ(SoundEvents::GetInstance(iLoop)->GetSourceGuid(), 7001);
    const Kelto_Vector_3 xMoved(4.0f, 0.0f, 0.0f);
    pxEffects->SetSoundPosition(iLoop, xMoved);
    EXPECT_TRUE(SoundEvents::GetInstance(iLoop)->GetPosition().IsWithinDistanceSquared(xMoved, 1e-6f));
    s32 iShot = pxEffects->PlaySound(pxShot->GetHashID(), xAt, 1.0f, 7001, 1.0f);
    EXPECT_FALSE(pxEffects->IsSoundLooping(iShot));
    pxEffects->FinishSound(iShot);
    EXPECT_EQ(iShot, KELTO_INVALID_HANDLE);
    pxEffects->StopSound(iLoop, 0.0f, 1);
    EndVoices();
    Frame();
    EXPECT_EQ(ActiveHandles(), 0u);

    EXPECT_TRUE(pxAnimation->FindEvent(pxLoop->GetHashID()));
    EXPECT_TRUE(pxAnimation->IsEventLooping(pxLoop->GetHashID()));
    EXPECT_STREQ(pxAnimation->GetEventName(pxShot->GetHashID()), "LiftClank");
    EXPECT_EQ(pxAnimation->GetEventName(0x51A7B0BCu), nullptr);
    s32 iMarker = KELTO_INVALID_HANDLE;
    pxAnimation->PlayEvent(pxLoop->GetHashID(), &iMarker, xAt, 1.0f, 7002, 1.0f);
    EXPECT_TRUE(pxAnimation->IsEventPlaying(iMarker));
    pxAnimation->SetEventPosition(iMarker, xMoved);
    pxAnimation->StopEvent(iMarker, 0.0f, true);
    EXPECT_EQ(iMarker, KELTO_INVALID_HANDLE);
    // A sound marker without a handle plays out by itself.
    pxAnimation->PlayEvent(pxShot->GetHashID(), nullptr, xAt, 1.0f, 7002, 1.0f);
    EXPECT_EQ(ActiveHandles(), 1u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // They go with the system.
    SoundEvents::Shutdown();
    EXPECT_EQ(Kelto_ClientEntity_PhysicalObject::GetEffects(), nullptr);
    EXPECT_EQ(Kelto_Animation_Services::GetAudio(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Platforms, SoundEventServicesTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
