/*
 * Runs the effect, projector and corona attachments against test services that record each move,
 * restart, release and destruction. Most cases link an attachment to a parent animation with one
 * marker, drive it through Update, RenderAt or GetWorldTransform, and then read the records.
 * Linked attachments are destroyed with the parent, so resetting it is how a test observes what
 * they own being released. Stepping the clock matters because some work is limited to once per
 * frame.
 */
#include "kelto/independent/animation/kelto_animationattachment_effects.h"

#include <gtest/gtest.h>
#include <memory>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_animation_services_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
const u32 FX_MARKER = 0x10u;

// Holds the clock, the recording services and the parent animation that attachments link to.
class AnimationEffectAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xClock.StepFrames(1);
        // The marker sits one unit up the y axis and the parent starts at the origin, hence the
        // 1.0 expected for y in the tests below.
        m_pxParent.reset(new Kelto_Animation(
            Kelto_TestMarkerSkin("fx_parent", 2, {{FX_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}})->GetHashID()));
    }
    void TearDown() override { m_pxParent.reset(); }

    Kelto_TestClock m_xClock;
    Kelto_TestPFXService m_xPFX;
    Kelto_TestCoronaService m_xCoronas;
    Kelto_TestPhotonService m_xPhotons;
    // Declared after the services, so it is destroyed before them even without TearDown. Its
    // attachments call those services when they are destroyed.
    std::unique_ptr<Kelto_Animation> m_pxParent;
};
} // namespace

TEST_F(AnimationEffectAttachmentTest, TemplateEffectRestartsOnceAtTheFirstUpdateAfterItIsPlaced)
{
    // Never deleted here: once linked, the attachment goes when the parent does.
    auto* pxFX = new Kelto_AnimationAttachment_PFX(0x55u, static_cast<u16>(0x20), 42u);
    ASSERT_EQ(m_xPFX.m_auCreatedFlags.size(), 1u);
    // The constructor adds 0x10F to the caller's flags, so 0x20 reaches the service as 0x12F.
    EXPECT_EQ(m_xPFX.m_auCreatedFlags[0], 0x20u | 0x10Fu);
    EXPECT_EQ(m_xPFX.m_auCreatedTemplates[0], 0x55u);
    EXPECT_EQ(m_xPFX.m_auCreators[0], 42u);
    EXPECT_TRUE(pxFX->OwnsObject());
    EXPECT_EQ(pxFX->GetEffectFlags(), Kelto_AnimationAttachment_PFXState::WATCH_FOR_END |
                                          Kelto_AnimationAttachment_PFXState::RESTART_PENDING);
    const u32 uEffect = pxFX->GetEffectGuid();
    ASSERT_TRUE(pxFX->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));

    // Until the restart every move still says a restart is pending.
    Kelto_Vector_3 xPosition;
    // Asking for the transform also moves the effect, which is why a move is already recorded
    // before any Update.
    ASSERT_TRUE(pxFX->GetWorldTransform(&xPosition, nullptr));
    EXPECT_NEAR(xPosition.y, 1.0f, 1e-5f);
    ASSERT_FALSE(m_xPFX.m_axMoves.empty());
    EXPECT_TRUE(m_xPFX.m_axMoves.back().bRestart);
    EXPECT_TRUE(m_xPFX.m_auRestarts.empty());

    // Two updates but one restart: the first clears the pending state, so the second finds nothing
    // to do.
    m_pxParent->Update(0.02f, false);
    m_pxParent->Update(0.02f, false);
    ASSERT_EQ(m_xPFX.m_auRestarts.size(), 1u);
    EXPECT_EQ(m_xPFX.m_auRestarts[0], uEffect);
    m_xClock.StepFrames(1);
    m_pxParent->Update(0.02f, false);
    pxFX->RenderAt(0);
    EXPECT_EQ(m_xPFX.m_auRestarts.size(), 1u) << "restarted exactly once";
    EXPECT_FALSE(m_xPFX.m_axMoves.back().bRestart);

    // The parent's destruction releases the owned effect once.
    m_pxParent.reset();
    ASSERT_EQ(m_xPFX.m_auReleases.size(), 1u);
    EXPECT_EQ(m_xPFX.m_auReleases[0], uEffect);
}

TEST_F(AnimationEffectAttachmentTest, AnEndedEffectIsDetachedUnlessItsEndIsNotWatched)
{
    auto* pxWatched = new Kelto_AnimationAttachment_PFX(0x55u, static_cast<u16>(0), 1u);
    auto* pxUnwatched = new Kelto_AnimationAttachment_PFX(0x56u, static_cast<u16>(0), 1u);
    // Clears the pending restart as well as the end watch, leaving this attachment with no flags
    // at all.
    pxUnwatched->SetEffectFlags(0);
    const u32 uWatched = pxWatched->GetEffectGuid();
    ASSERT_TRUE(pxWatched->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    ASSERT_TRUE(pxUnwatched->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    m_pxParent->Update(0.02f, false);
    EXPECT_FALSE(pxWatched->IsFinished());

    // Ends both effects at once, so the different outcomes below come from the flags alone.
    m_xPFX.m_xAlive.clear();
    EXPECT_TRUE(pxWatched->IsFinished());
    EXPECT_FALSE(pxUnwatched->IsFinished());
    m_xClock.StepFrames(1);
    // This update destroys pxWatched, so the pointer must not be used from here on. The effect's
    // ID was saved earlier for that reason.
    m_pxParent->Update(0.02f, false);
    EXPECT_EQ(m_pxParent->GetFirstAttachment(), pxUnwatched) << "only the watched one is detached";
    EXPECT_EQ(pxUnwatched->GetNext(), nullptr);
    ASSERT_EQ(m_xPFX.m_auReleases.size(), 1u) << "its destructor released the dead handle";
    EXPECT_EQ(m_xPFX.m_auReleases[0], uWatched);
    // One more update shows that the list still works after the removal and that the unwatched
    // effect stays.
    m_xClock.StepFrames(1);
    m_pxParent->Update(0.02f, false);
    EXPECT_EQ(m_pxParent->GetFirstAttachment(), pxUnwatched);
}

TEST_F(AnimationEffectAttachmentTest, BoneRelativeEffectMovesThenRestarts)
{
    auto* pxFX = new Kelto_AnimationAttachment_BoneRelativePFX(0x57u, static_cast<u16>(0), 1u);
    ASSERT_TRUE(pxFX->LinkToBone(m_pxParent.get(), Kelto_Vector_3(0.0f, 0.0f, 2.0f), Kelto_Maths::IdentityQuat, -1,
                                 true));
    ASSERT_TRUE(pxFX->GetWorldTransform(nullptr, nullptr));
    // Linking and reading the transform may already have recorded events. Clearing them leaves
    // only what the next Update does.
    m_xPFX.m_asEvents.clear();
    m_xPFX.m_axMoves.clear();
    m_pxParent->Update(0.02f, false);
    ASSERT_EQ(m_xPFX.m_asEvents.size(), 2u);
    EXPECT_EQ(m_xPFX.m_asEvents[0], "move");
    EXPECT_EQ(m_xPFX.m_asEvents[1], "restart");
    // The move comes first, while the restart is still pending, so it carries the flag. The effect
    // is therefore in place before it restarts.
    EXPECT_TRUE(m_xPFX.m_axMoves[0].bRestart);
    EXPECT_NEAR(m_xPFX.m_axMoves[0].xPosition.z, 2.0f, 1e-5f);
    EXPECT_EQ(pxFX->GetEffectFlags(), Kelto_AnimationAttachment_PFXState::WATCH_FOR_END);
}

TEST_F(AnimationEffectAttachmentTest, ProjectorRecomputesItsPhotonOncePerFrameUnlessForced)
{
    // The photon must exist before the projector is constructed, or the constructor reports it
    // missing, as happens with 9 below.
    m_xPhotons.m_xAlive.insert(5);
    auto* pxLight = new Kelto_AnimationAttachment_Projector(5, true);
    ASSERT_TRUE(pxLight->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    pxLight->Update(0.02f, false);
    // Same frame and not forced, so the total stays at 1. The forced call makes it 2 without a new
    // frame, and the next frame makes it 3.
    pxLight->Update(0.02f, false);
    EXPECT_EQ(m_xPhotons.m_iProjections, 1);
    pxLight->Update(0.02f, true);
    EXPECT_EQ(m_xPhotons.m_iProjections, 2);
    EXPECT_NEAR(m_xPhotons.m_xLastPosition.y, 1.0f, 1e-5f);
    m_xClock.StepFrames(1);
    pxLight->Update(0.02f, false);
    EXPECT_EQ(m_xPhotons.m_iProjections, 3);

    // A missing photon is reported at construction and at an owned destruction.
    Kelto_TestAssertCapture xAsserts;
    auto* pxMissing = new Kelto_AnimationAttachment_Projector(9, true);
    EXPECT_TRUE(xAsserts.Has("Cannot find projector for attachment."));
    // Never linked, so the test deletes it. It was told that it owns photon 9, so its destructor
    // looks for it and reports the failure.
    delete pxMissing;
    EXPECT_TRUE(xAsserts.Has("Unable to find projector for destruction"));
    m_pxParent.reset();
    // Only photon 5 is listed; the failed attempt on 9 recorded no destruction.
    ASSERT_EQ(m_xPhotons.m_aiDestroyed.size(), 1u);
    EXPECT_EQ(m_xPhotons.m_aiDestroyed[0], 5);
}

TEST_F(AnimationEffectAttachmentTest, CoronaCloneMakesItsOwnCoronaAndOnlyReleaseObjectDestroysOne)
{
    const s32 iCorona = m_xCoronas.Make();
    auto* pxCorona = new Kelto_AnimationAttachment_Corona(iCorona, true);
    ASSERT_TRUE(pxCorona->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    // Moves the parent 3 along x. With the marker's offset of 1 in y, the corona should end at x 3
    // and y 1.
    m_pxParent->SetPositionAndOrientation(Kelto_Vector_3(3.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    pxCorona->RenderAt(0);
    EXPECT_NEAR(m_xCoronas.m_xPositions[iCorona].x, 3.0f, 1e-5f);
    EXPECT_NEAR(m_xCoronas.m_xPositions[iCorona].y, 1.0f, 1e-5f);
    EXPECT_NEAR(m_xCoronas.m_xDirections[iCorona].z, 1.0f, 1e-5f) << "the third column of the orientation";

    // Uses the same skin as the parent, so the clone's new animation has the marker too.
    Kelto_Animation xOther(m_pxParent->GetSkinHashID(0));
    Kelto_AnimationAttachment* pxClone = pxCorona->Clone(&xOther);
    ASSERT_NE(pxClone, nullptr);
    const s32 iCloned = static_cast<Kelto_AnimationAttachment_Corona*>(pxClone)->GetCoronaHandle();
    EXPECT_EQ(m_xCoronas.m_iClones, 1);
    EXPECT_NE(iCloned, iCorona);
    EXPECT_TRUE(m_xCoronas.HasCorona(iCloned));
    EXPECT_TRUE(pxClone->OwnsObject());
    // Called explicitly because deleting a corona attachment does not destroy its corona, unlike
    // the effects and projectors above.
    pxClone->ReleaseObject();
    EXPECT_FALSE(m_xCoronas.HasCorona(iCloned));
    EXPECT_TRUE(m_xCoronas.HasCorona(iCorona)) << "releasing the clone destroys only its own corona";
    delete pxClone;

    // Destroyed without ReleaseObject, a corona attachment leaves its corona alone.
    auto* pxLoose = new Kelto_AnimationAttachment_Corona(m_xCoronas.Make(), true);
    const s32 iLoose = pxLoose->GetCoronaHandle();
    delete pxLoose;
    EXPECT_TRUE(m_xCoronas.HasCorona(iLoose));
    EXPECT_EQ(m_xCoronas.m_aiDestroyed.size(), 1u) << "only the clone's corona was ever destroyed";

    Kelto_TestAssertCapture xAsserts;
    // Created and deleted in one statement, as only the report about the invalid handle matters.
    delete new Kelto_AnimationAttachment_Corona(-1, false);
    EXPECT_TRUE(xAsserts.Has("iCoronaHandle != KELTO_INVALID_HANDLE"));
}

TEST_F(AnimationEffectAttachmentTest, CopiesOfAnimationsNeverReleaseTheEffectsAndLightsTheyShare)
{
    m_xPhotons.m_xAlive.insert(5);
    auto* pxFX = new Kelto_AnimationAttachment_PFX(0x55u, static_cast<u16>(0), 1u);
    auto* pxBoneFX = new Kelto_AnimationAttachment_BoneRelativePFX(0x58u, static_cast<u16>(0), 1u);
    auto* pxLight = new Kelto_AnimationAttachment_Projector(5, true);
    const u32 uEffect = pxFX->GetEffectGuid();
    ASSERT_TRUE(pxFX->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    ASSERT_TRUE(pxBoneFX->LinkToBone(m_pxParent.get(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat,
                                     -1, true));
    ASSERT_TRUE(pxLight->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));

    // A marker velocity makes and destroys a copy of the whole animation.
    Kelto_Vector_3 xVelocity;
    EXPECT_TRUE(m_pxParent->GetMarkerPointVelocity(FX_MARKER, xVelocity, true));
    {
        // Kept in its own scope, so the copy is destroyed before the checks that nothing was
        // released.
        Kelto_Animation xCopy(*m_pxParent);
        int iCopies = 0;
        for (Kelto_AnimationAttachment* p = xCopy.GetFirstAttachment(); p; p = p->GetNext(), ++iCopies)
            EXPECT_FALSE(p->OwnsObject()) << "a copy sharing a handle never owns it";
        EXPECT_EQ(iCopies, 3);
        // The cast relies on list order: the effect was linked first of three, yet it is third in
        // the copy.
        auto* pxCopied = static_cast<Kelto_AnimationAttachment_PFX*>(xCopy.GetFirstAttachment()->GetNext()->GetNext());
        EXPECT_EQ(pxCopied->GetEffectGuid(), uEffect);
        // The restart flag that a new template effect starts with is absent, so the copy has no
        // restart pending for the effect it shares.
        EXPECT_EQ(pxCopied->GetEffectFlags(), Kelto_AnimationAttachment_PFXState::WATCH_FOR_END);
    }
    EXPECT_TRUE(m_xPFX.m_auReleases.empty()) << "the live effects stay with the original";
    EXPECT_TRUE(m_xPhotons.m_aiDestroyed.empty());
    EXPECT_TRUE(m_xPhotons.HasPhoton(5));

    // Now the originals go. Two effects and one photon were owned, giving two releases and one
    // destruction.
    m_pxParent.reset();
    EXPECT_EQ(m_xPFX.m_auReleases.size(), 2u) << "each effect released once, by its original";
    ASSERT_EQ(m_xPhotons.m_aiDestroyed.size(), 1u);
}

TEST_F(AnimationEffectAttachmentTest, AnExistingEffectIsCheckedAndHiddenWithItsAttachment)
{
    Kelto_TestAssertCapture xAsserts;
    // This constructor takes the ID of an existing effect and a flag for owning it, and creates
    // nothing. With false, the destructor leaves the effect alone.
    auto* pxMissing = new Kelto_AnimationAttachment_PFX(999u, false);
    EXPECT_TRUE(xAsserts.Has("Cannot find PFX effect for attachment."));
    delete pxMissing;
    EXPECT_TRUE(m_xPFX.m_auReleases.empty()) << "an effect it does not own is left to its creator";

    // Marks 300 as alive in the service by hand, so the constructor finds it and reports nothing
    // missing.
    m_xPFX.m_xAlive.insert(300u);
    auto* pxFX = new Kelto_AnimationAttachment_PFX(300u, false);
    EXPECT_EQ(pxFX->GetEffectFlags(), Kelto_AnimationAttachment_PFXState::WATCH_FOR_END);
    ASSERT_TRUE(pxFX->LinkToAnimation(m_pxParent.get(), FX_MARKER, true));
    // Hiding is requested on the parent, and the attachment passes it on to the service under the
    // effect's own ID.
    m_pxParent->SetAttachmentsHidden(true);
    ASSERT_EQ(m_xPFX.m_axHidden.size(), 1u);
    EXPECT_EQ(m_xPFX.m_axHidden[0].first, 300u);
    EXPECT_TRUE(m_xPFX.m_axHidden[0].second);
    m_pxParent->Update(0.02f, false);
    EXPECT_TRUE(m_xPFX.m_auRestarts.empty()) << "an existing effect is not restarted";
}
