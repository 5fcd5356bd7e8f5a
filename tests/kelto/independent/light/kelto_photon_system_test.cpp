/*
 * Follows the set of photons through its life: lights may be created, destroyed and switched until
 * UpdatePhotonBVH, are then frozen, and open up again once rendering has ended or the next frame
 * has begun. Refused calls report a code bug and change nothing, which keeps the tree in step with
 * the set. Handles are spread over blocks of 16, and lookups and destruction go through them. The
 * set, the freeze and the type toggles are static state of the system, so the order of calls
 * within a frame decides each outcome.
 */
#include "kelto/independent/light/kelto_photon_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/light/light_test_support.h"

namespace
{
class PhotonSystemTest : public ::testing::Test
{
protected:
    // Leaves the photon system initialised: the tests create lights at once, and the one about
    // Reset has to call Shutdown to get an uninitialised system.
    LightTestWorld m_xWorld;
};
} // namespace

TEST_F(PhotonSystemTest, TheSetIsFrozenFromUpdatePhotonBVHToTheEndOfRendering)
{
    Kelto_Photon* pxKept = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 5.0f);
    ASSERT_NE(pxKept, nullptr);
    // Read while the photon is alive, because the lookup after its destruction needs the number.
    const s32 iHandle = pxKept->GetHandle();
    Kelto_Photon_System::UpdatePhotonBVH();
    {
        // The scope ends this capture before the second one opens, so the later check for zero
        // reports covers only the calls made after the freeze.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_Photon_System::CreatePhoton(), nullptr);
        EXPECT_EQ(xAsserts.Count("Code bug: call to CreatePhoton during rendering (after UpdatePhotonBVH)"), 1u);
        Kelto_Photon_System::DestroyPhoton(pxKept);
        EXPECT_EQ(Kelto_Photon_System::GetPhoton(iHandle), pxKept);
        EXPECT_EQ(xAsserts.Count("Code bug: call to DestroyPhoton during rendering (after UpdatePhotonBVH)"), 1u);
        pxKept->SetAsActive(false);
        EXPECT_TRUE(pxKept->IsActive());
        EXPECT_EQ(xAsserts.Count("Code bug: call to SetAsActive during rendering (after UpdatePhotonBVH)"), 1u);
        EXPECT_FALSE(Kelto_Photon_System::IsTreeStale()) << "refused calls leave the tree current";
        // Moving and recolouring stay allowed.
        pxKept->SetColour(0.5f, 0.5f, 0.5f);
        EXPECT_FLOAT_EQ(pxKept->GetColour()[0], 0.5f);
        // Still the same frame, so this second update is the fourth report, after the three
        // refused calls.
        Kelto_Photon_System::UpdatePhotonBVH();
        EXPECT_EQ(xAsserts.Count("Code bug: UpdatePhotonBVH() called multiple times a frame"), 1u);
        EXPECT_EQ(xAsserts.Count(), 4u);
    }
    Kelto_TestAssertCapture xAsserts;
    // Opens the set again: the same kinds of call that were refused above now go through without a
    // report.
    m_xWorld.NextFrame();
    EXPECT_NE(Kelto_Photon_System::CreatePhoton(), nullptr);
    Kelto_Photon_System::DestroyPhoton(pxKept);
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(iHandle), nullptr);
    Kelto_Photon_System::UpdatePhotonBVH();
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(PhotonSystemTest, FramesThroughBothSequencesNeverRefuseTheLightsOwners)
{
    // The frame sequences' own steps stay out: the photon step runs as the update
    // sequence would run it, with frames that render and frames that do not.
    Kelto_Core::ClearFrameSequences();
    Kelto_TestAssertCapture xAsserts;
    std::vector<Kelto_Photon*> apxLights;
    for (u32 uFrame = 0; uFrame < 12; ++uFrame)
    {
        SCOPED_TRACE(uFrame);
        // Frames 2, 5 and 8 skip the render sequence, so the freeze from their UpdatePhotonBVH
        // must be gone by the time the next frame creates its light; otherwise the creation would
        // return null.
        Kelto_Core::RunUpdateSequence();
        Kelto_Photon* pxNew = MakeSphereLight(Kelto_Vector_3(static_cast<f32>(uFrame), 0.0f, 0.0f), 3.0f);
        ASSERT_NE(pxNew, nullptr);
        apxLights.push_back(pxNew);
        // The front light is off in even frames and on in odd ones. It is never the one destroyed,
        // so the switching is tried in each of the 12 frames.
        apxLights.front()->SetAsActive((uFrame & 1) != 0);
        EXPECT_EQ(apxLights.front()->IsActive(), (uFrame & 1) != 0);
        // From frame 3 on a light goes for each one that comes, which leaves 3 at the end. It has
        // to happen before the update, which freezes the set.
        if (apxLights.size() > 3)
        {
            Kelto_Photon_System::DestroyPhoton(apxLights[1]);
            apxLights.erase(apxLights.begin() + 1);
        }
        Kelto_Photon_System::UpdatePhotonBVH();
        // In frame 0 the only light is switched off, so a tree is handed out even when no light is
        // usable.
        EXPECT_NE(Kelto_Photon_System::GetPhotonBVH(), nullptr);
        // Every third frame only updates.
        if (uFrame % 3 != 2)
            Kelto_Core::RunRenderSequence();
        // Gives the next pass a new frame number; without it the next UpdatePhotonBVH would count
        // as a repeat within the frame.
        m_xWorld.m_xClock.StepFrames(1);
    }
    EXPECT_EQ(xAsserts.Count("Code bug"), 0u) << xAsserts.Text();
    EXPECT_EQ(apxLights.size(), 3u);
}

TEST_F(PhotonSystemTest, HandlesComeFromBlocksOfSixteen)
{
    std::vector<Kelto_Photon*> apx;
    for (s32 i = 0; i < 33; ++i)
    {
        Kelto_Photon* px = Kelto_Photon_System::CreatePhoton();
        ASSERT_NE(px, nullptr);
        // A handle is its block's base plus the slot: 33 lights fill 0 to 15 and 16 to 31 and take
        // the first slot of the block at 32.
        EXPECT_EQ(px->GetHandle(), i) << "the 17th opens base 16, the 33rd base 32";
        EXPECT_EQ(Kelto_Photon_System::GetPhoton(i), px);
        apx.push_back(px);
    }
    // A freed handle goes back to its own block; the newest block with room hands out
    // the next one, and the freed one comes back once the newer blocks are full.
    Kelto_Photon_System::DestroyPhoton(apx[3]);
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(3), nullptr);
    // Handles 33 to 47 use up the 15 slots left in the newest block; only then is the free slot 3
    // in the oldest block reached.
    for (s32 i = 33; i < 48; ++i)
    {
        Kelto_Photon* px = Kelto_Photon_System::CreatePhoton();
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetHandle(), i);
    }
    Kelto_Photon* pxAgain = Kelto_Photon_System::CreatePhoton();
    EXPECT_EQ(pxAgain, apx[3]) << "the memory stays in the block";
    EXPECT_EQ(pxAgain->GetHandle(), 3);

    Kelto_TestAssertCapture xAsserts;
    // Two different failures: a negative handle is invalid in itself, while 48 is well formed but
    // lies past the three blocks, which end at 47.
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(-1), nullptr);
    EXPECT_TRUE(xAsserts.Has("Invalid handle!"));
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(48), nullptr);
    EXPECT_TRUE(xAsserts.Has("Handle does not correspond to any in list"));
    // Null has to be survived; no particular report is expected for it.
    Kelto_Photon_System::DestroyPhoton(nullptr);
    Kelto_Photon xStranger;
    // Carries the number of a real light without living in a block. DestroyPhoton has to compare
    // the pointer it finds under handle 5 with the one passed in, or apx[5] would be freed
    // instead.
    xStranger.SetHandle(5);
    Kelto_Photon_System::DestroyPhoton(&xStranger);
    EXPECT_TRUE(xAsserts.Has("pointer mismatch"));
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(5), apx[5]) << "a stranger's handle frees nothing";

    // The level reset frees every block: handles start again at 0.
    Kelto_Photon_System::Reset();
    // Handle 20 lay in the second block, so this shows the reset reaching past the first. The
    // pointers in apx must not be used from here on.
    EXPECT_EQ(Kelto_Photon_System::GetPhoton(20), nullptr);
    Kelto_Photon* pxFirst = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(pxFirst->GetHandle(), 0);
}

// Without its list the system answers calls instead of crashing: Reset reports and returns, and
// CreatePhoton gives null rather than building the list on demand. Initialise then makes it usable
// again.
TEST_F(PhotonSystemTest, ResetBeforeInitialiseReportsAndTouchesNothing)
{
    Kelto_Photon_System::Shutdown();
    Kelto_TestAssertCapture xAsserts;
    Kelto_Photon_System::Reset();
    EXPECT_TRUE(xAsserts.Has("Reset called when not Initialised - crash imminent."));
    EXPECT_TRUE(xAsserts.Has("s_pxDynamicPhotonList"));
    EXPECT_FALSE(Kelto_Photon_System::IsInitialised());
    EXPECT_EQ(Kelto_Photon_System::CreatePhoton(), nullptr);
    Kelto_Photon_System::Initialise();
    EXPECT_NE(Kelto_Photon_System::CreatePhoton(), nullptr);
}

TEST_F(PhotonSystemTest, TheSixLightTypeTogglesAreConsoleItems)
{
    const char16_t* const awszNames[] = {
        u"Render.Deferred.LightTypes.Cuboid",    u"Render.Deferred.LightTypes.Sphere",
        u"Render.Deferred.LightTypes.SphereSegment", u"Render.Deferred.LightTypes.Sunlight",
        u"Render.Deferred.LightTypes.Spotlight", u"Render.Deferred.LightTypes.Projector"};
    // No light has been created in this test, so the items must exist independently of any light
    // of their type.
    for (const char16_t* wsz : awszNames)
    {
        Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(wsz);
        // An assert and not an expect, since the next line reads through the pointer.
        ASSERT_NE(pxVar, nullptr);
        EXPECT_EQ(pxVar->GetAccessFlags(), 2u);
    }
}
