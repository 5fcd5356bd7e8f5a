/*
 * Checks when the particle, sound and decal parts of a collision effect start, restart and stop.
 * Each test makes an impact, passes the resulting report to Start or Update, and reads the parts
 * back through their IDs, handles and flags. Frames passed in between move the time on and empty
 * the report list, so reports are made at the point of use and not kept. Except where a refusal is
 * expected, the tests also check that no assert was raised.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/specialfx/kelto_collisionfx_testfixture.h"

using namespace kelto_cfx_test;

namespace
{
class CFXEffectTest : public CollisionFXTest
{
protected:
    // The newest report of the list, which the physics empties every frame.
    static const Kelto_Physics_CollisionFXReport& Report(u32 uGuid2 = 0,
                                                         const Kelto_Vector_3& xVelocity = Kelto_Vector_3(0.0f, -4.0f, 0.0f))
    {
        // The head of the list is read straight after the impact, so Impact must have put its
        // report there. The reference is good only until the list is emptied.
        Impact(12380, uGuid2, xVelocity);
        return *Kelto_Physics_CollisionFXReport::GetFirst();
    }
    static u32 Loop() { return Kelto_GetHashID("cfxtest_loop"); }
    static u32 Once() { return Kelto_GetHashID("cfxtest_once"); }
    // The particle effect dies (as the particle system notices one that has ended).
    static void EndParticles(Kelto_CFX_Effect& rxEffect)
    {
        Kelto_PFX_System::StopEffect(rxEffect.GetPFXPart()->m_uPFXEffectID, true);
        // The first takes the command, the second sweeps the dead effect away.
        Kelto_PFX_System::UpdateDependencies();
        Kelto_PFX_System::UpdateDependencies();
        ASSERT_FALSE(rxEffect.GetPFXPart()->IsRunning());
    }
    // The one-shot ends on its own, its handle still held.
    void EndSound(Kelto_CFX_Effect& rxEffect)
    {
        // Gives up after 40 frames, so a sound that never ends fails the assert below instead of
        // hanging the test.
        for (int i = 0; i < 40 && rxEffect.GetSoundPart()->IsPlaying(); ++i)
            Frame();
        ASSERT_FALSE(rxEffect.GetSoundPart()->IsPlaying());
        // A sound that has ended and a handle that has been given up are separate things: the
        // handle stays until the effect is stopped or restarted.
        ASSERT_NE(rxEffect.GetSoundPart()->m_iSoundHandle, -1);
    }
};

// Without this the TEST_P bodies below would not run at all. They run once each, with false.
INSTANTIATE_TEST_SUITE_P(Silent, CFXEffectTest, ::testing::Values(false));
} // namespace

TEST_P(CFXEffectTest, RestartRulesDecideWhatAnUpdateDoesToAFinishedEffect)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        bool bRestartsWhileRunning;
        bool bRestartsWhenFinished;
    } axCases[] = {
        {"no restart flag", 0, false, false},
        {"restart when finished", KELTO_CFX_RESTART_WHEN_FINISHED, false, true},
        {"restart after a delay of 0", KELTO_CFX_RESTART_AFTER_DELAY, true, true},
    };
    for (const Case& c : axCases)
    {
        Kelto_CFX_Effect_PFX_SoundEvent xEffect(uPFX_HIT, Once(), c.uFlags | KELTO_CFX_FOLLOW_POSITION, 1.0f);
        // Both delays are 0, so the after-delay rule is already due at the first Update, even
        // while both parts are running.
        xEffect.SetRestartDelays(0.0f, 0.0f);
        xEffect.Start(Report());
        // A restart makes a new particle effect, so a changed ID is the sign that one has
        // happened.
        const u32 uFirst = xEffect.GetPFXPart()->m_uPFXEffectID;
        ASSERT_NE(uFirst, 0u) << c.szName;
        ASSERT_TRUE(xEffect.GetSoundPart()->IsPlaying()) << c.szName;
        EXPECT_TRUE(xEffect.HasFlags(KELTO_CFX_ACTIVE | KELTO_CFX_PFX_STARTED | KELTO_CFX_SOUND_STARTED)) << c.szName;
        xEffect.Update(Report());
        EXPECT_EQ(xEffect.GetPFXPart()->m_uPFXEffectID != uFirst, c.bRestartsWhileRunning) << c.szName;
        const u32 uSecond = xEffect.GetPFXPart()->m_uPFXEffectID;

        // The particles end: the sound still plays, so nothing restarts on finishing yet.
        EndParticles(xEffect);
        // The after-delay case is left out, because with a delay of 0 this update would restart it
        // at once.
        if (!c.bRestartsWhileRunning)
        {
            xEffect.Update(Report());
            EXPECT_EQ(xEffect.GetPFXPart()->m_uPFXEffectID, uSecond) << c.szName;
        }
        EndSound(xEffect);
        // Only now have both parts ended, which is what the when-finished rule waits for.
        xEffect.Update(Report());
        EXPECT_EQ(xEffect.GetPFXPart()->IsRunning(), c.bRestartsWhenFinished) << c.szName;
        EXPECT_EQ(xEffect.GetSoundPart()->IsPlaying(), c.bRestartsWhenFinished) << c.szName;
        xEffect.Stop(true);
        Frame();
        Kelto_Physics_CollisionFXReport::ClearAll();
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CFXEffectTest, RestartDelaysAreDrawnUnlessBothEndsAreEqual)
{
    Kelto_CFX_Effect_PFX xEffect(uPFX_HIT, KELTO_CFX_RESTART_AFTER_DELAY);
    xEffect.SetRestartDelays(0.25f, 0.25f);
    Kelto_Random::Seed(77);
    const float fNow = Kelto_Timers::GetGameTime();
    xEffect.Start(Report());
    EXPECT_EQ(xEffect.GetNextStartTime(), fNow + 0.25f);
    // The first float after the start shows how far the generator has moved on. Replaying the seed
    // with a single raw draw must give the same float.
    const float fAfterEqual = Kelto_Random::GetFloat();
    // The particle effect it makes takes its own generator's seed from the engine's: that one
    // draw, and none for the delay.
    Kelto_Random::Seed(77);
    Kelto_Random::GetRawInt();
    EXPECT_EQ(Kelto_Random::GetFloat(), fAfterEqual) << "equal delays draw nothing";

    // Before the delay a running effect goes on; after it, it restarts.
    const u32 uFirst = xEffect.GetPFXPart()->m_uPFXEffectID;
    // 0.15 s is short of the 0.25 s delay. The second frame brings the total to 0.30 s, which is
    // past it.
    Frame(0.15f);
    xEffect.Update(Report());
    EXPECT_EQ(xEffect.GetPFXPart()->m_uPFXEffectID, uFirst);
    Frame(0.15f);
    xEffect.Update(Report());
    EXPECT_NE(xEffect.GetPFXPart()->m_uPFXEffectID, uFirst);

    xEffect.SetRestartDelays(0.25f, 0.5f);
    // A new range counts only from the next start, so the effect is stopped and started again to
    // draw from it.
    xEffect.Stop(true);
    xEffect.Start(Report());
    const float fDelay = xEffect.GetNextStartTime() - Kelto_Timers::GetGameTime();
    EXPECT_GE(fDelay, 0.25f);
    EXPECT_LE(fDelay, 0.5f);
    xEffect.Stop(true);
    EXPECT_FALSE(xEffect.IsActive());
}

TEST_P(CFXEffectTest, DecalsGoOnTheWorldAlongTheVelocityOnlyWhenItLeavesTheNormal)
{
    // The effect is given a pointer to these parameters, so they are declared outside the loop and
    // outlive each effect.
    const Kelto_DecalParameters xParameters(uDECAL_SET, 0, 1.0f, 0.0f, 0);
    struct Case
    {
        const char* szName;
        u32 uFlags;
        u32 uGuid2;
        Kelto_Vector_3 xVelocity;
        bool bMade;
        // Worked through: (2, -2, 0) has length 2.828, so its unit vector is (0.7071, -0.7071, 0).
        // A sideways part of 0.05 against 1 is about 2.9 degrees, too close to the normal to give
        // a direction, so no decal is made. Without the flag the velocity does not matter and the
        // tangent stays zero.
        Kelto_Vector_3 xTangent;
    } axCases[] = {
        {"along a velocity 3 degrees off the normal", KELTO_CFX_DECAL_ALONG_VELOCITY, 0, {0.0f, -1.0f, 0.05f}, false, {}},
        {"along a velocity 45 degrees off", KELTO_CFX_DECAL_ALONG_VELOCITY, 0, {2.0f, -2.0f, 0.0f}, true,
         {0.70710677f, -0.70710677f, 0.0f}},
        {"without the flag", 0, 0, {0.0f, -1.0f, 0.0f}, true, {0.0f, 0.0f, 0.0f}},
        {"between two entities", 0, 12381, {2.0f, -2.0f, 0.0f}, false, {}},
    };
    for (const Case& c : axCases)
    {
        // The count runs on across effects, so it is set back to 0 for each case.
        DecalsAskedFor() = 0;
        Kelto_CFX_Effect_PFX_SoundEvent_Decal xEffect(uPFX_HIT, 0, &xParameters, c.uFlags, 1.0f);
        xEffect.Start(Report(c.uGuid2, c.xVelocity));
        EXPECT_EQ(DecalsAskedFor(), c.bMade ? 1 : 0) << c.szName;
        EXPECT_EQ(xEffect.GetDecalPart().m_bCreated, c.bMade) << c.szName;
        if (c.bMade)
        {
            EXPECT_TRUE(Near(xEffect.GetTangent(), c.xTangent)) << c.szName;
        }
        EXPECT_TRUE(xEffect.IsActive()) << c.szName << ": the other parts start all the same";
        // A client start repeats only a decal that was made.
        xEffect.Stop(true);
        // This start has no report and no velocity to judge by, so it goes by what the first start
        // decided, which outlives the stop: 2 decals asked for in all, or still 0.
        xEffect.StartAt(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(DecalsAskedFor(), c.bMade ? 2 : 0) << c.szName;
        xEffect.Stop(true);
        Kelto_Physics_CollisionFXReport::ClearAll();
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CFXEffectTest, VolumesAreRefusedBelowZeroAndReachOnlyAPlayingSound)
{
    Kelto_CFX_Effect_SoundEvent xEffect(Loop(), 0, 0.75f);
    Kelto_CFX_SoundPart& rxSound = *xEffect.GetSoundPart();
    // The refused value must leave the 0.75 from the constructor in place.
    rxSound.SetVolume(xEffect, -0.5f, true);
    EXPECT_EQ(m_xAsserts.Count("Invalid volume scale"), 1u);
    EXPECT_FLOAT_EQ(rxSound.m_fVolume, 0.75f);
    rxSound.SetVolume(xEffect, 0.5f, true);
    EXPECT_FLOAT_EQ(rxSound.m_fVolume, 0.5f);
    EXPECT_FALSE(xEffect.HasFlags(KELTO_CFX_VOLUME_CHANGED)) << "not playing: only stored";

    xEffect.Start(Report());
    ASSERT_TRUE(rxSound.IsPlaying());
    // Starting may have set change bits itself, so they are cleared to make sure that a flag seen
    // later comes from SetVolume.
    xEffect.ClearFlags(KELTO_CFX_CHANGE_BITS);
    rxSound.SetVolume(xEffect, 0.5f, true);
    EXPECT_FALSE(xEffect.HasFlags(KELTO_CFX_VOLUME_CHANGED)) << "the same volume is no change";
    // The volume differs, but the last argument is false, so no change is flagged.
    rxSound.SetVolume(xEffect, 0.25f, false);
    EXPECT_FALSE(xEffect.HasFlags(KELTO_CFX_VOLUME_CHANGED));
    // 0.125 differs from both earlier volumes, so it counts as a change whichever of them is
    // stored.
    rxSound.SetVolume(xEffect, 0.125f, true);
    EXPECT_TRUE(xEffect.HasFlags(KELTO_CFX_VOLUME_CHANGED));
    xEffect.Stop(true);
}

TEST_P(CFXEffectTest, StoppingFadesAPlayingSoundOnlyAndFireAndForgetGivesUpItsHandle)
{
    {
        // A playing sound fades out over 0.3 s unless stopped at once.
        Kelto_CFX_Effect_SoundEvent xEffect(Loop(), 0, 1.0f);
        xEffect.Start(Report());
        xEffect.Stop(false);
        // The effect lets go of the handle at once, while the sound stays active for its fade. The
        // 0.3 s end somewhere between the 10th and the 20th frame.
        EXPECT_EQ(xEffect.GetSoundPart()->m_iSoundHandle, -1);
        Frames(10);
        EXPECT_EQ(ActiveHandles(), 1u) << "fading";
        Frames(10);
        EXPECT_EQ(ActiveHandles(), 0u);
    }
    {
        Kelto_CFX_Effect_SoundEvent xEffect(Loop(), 0, 1.0f);
        xEffect.Start(Report());
        // Stopped at once there is no fade, so one frame is enough for the active count to reach
        // 0.
        xEffect.Stop(true);
        Frame();
        EXPECT_EQ(ActiveHandles(), 0u);
    }
    {
        // A finished sound has nothing to fade: the held handle is dropped.
        Kelto_CFX_Effect_SoundEvent xEffect(Once(), 0, 1.0f);
        xEffect.Start(Report());
        EndSound(xEffect);
        xEffect.Stop(false);
        EXPECT_EQ(xEffect.GetSoundPart()->m_iSoundHandle, -1);
        Frame();
        EXPECT_EQ(ActiveHandles(), 0u);
    }
    {
        // With the handle given up at the start, the effect can no longer reach its sound, and a
        // later stop only makes the effect itself inactive.
        Kelto_CFX_Effect_SoundEvent xEffect(Once(), KELTO_CFX_FIRE_AND_FORGET, 1.0f);
        xEffect.Start(Report());
        EXPECT_EQ(xEffect.GetSoundPart()->m_iSoundHandle, -1) << "given up at the start";
        // Nothing is left for a later stop to cut.
        xEffect.Stop(true);
        EXPECT_FALSE(xEffect.IsActive());
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}
