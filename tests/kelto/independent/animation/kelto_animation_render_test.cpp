/*
 * Checks what Kelto_Animation does when it is rendered: frame stamping, the flags passed to skins
 * and attachments, the debug overlay, skin render flags and lighting samples. A fixture builds one
 * animation on a two-bone skin with a single marker, and a recording render service, installed for
 * the fixture's lifetime, collects what the animation asks to be drawn. Tests set the global debug
 * variables or attach riders and child animations, call Render or UpdateLightingPosition, then
 * read the recorder. The debug variables are shared by the whole process, so they are saved before
 * each test and put back after it.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_animation_services_test_support.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_clock.h"

namespace
{
const u32 RN_MARKER = 0x61u;

// An attachment kind that records the render flags it is given.
class RenderTestRider : public Kelto_AnimationAttachment
{
public:
    // Gives no copy, so a rider cannot serve in a test that clones its animation.
    Kelto_AnimationAttachment* Clone(Kelto_Animation*) override { return nullptr; }
    u32 GetTypeID() override { return 0x5E1Du; }
    void Render(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uRenderFlags) override
    {
        m_auFlags.push_back(uRenderFlags);
    }
    // One entry per Render call, so the size counts the calls and back() is the latest flags.
    std::vector<u32> m_auFlags;
};

class AnimationRenderTest : public ::testing::Test
{
protected:
    // The skin comes before the animation, which is constructed from the skin's hash. GUID 1005 is
    // the value the tests put in uDebugInfoGuid to select this animation for the overlay.
    void SetUp() override
    {
        m_xClock.StepFrames(3);
        m_xSaved = Kelto_Animation_System::GetDebugVariables();
        m_pxSkin = Kelto_TestMarkerSkin("rn_skin", 2, {{RN_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}});
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        m_pxAnimation->SetEntityGuid(1005);
    }
    void TearDown() override
    {
        // The riders are held by value in the fixture's vector, so they are unlinked while both
        // they and the animation still exist. A test may have unlinked them already, hence the
        // parent check.
        for (RenderTestRider& r : m_axRiders)
            if (r.HasParentAnimation())
                r.Unlink();
        m_pxAnimation.reset();
        Kelto_Animation_System::GetDebugVariables() = m_xSaved;
    }
    Kelto_Animation_DebugVariables& Debug() { return Kelto_Animation_System::GetDebugVariables(); }
    // Sizes the vector before linking, so no rider is relocated once an animation knows it; a
    // second, larger call in the same test would break that. A failed ASSERT_TRUE leaves this
    // helper but not the calling test, which would go on with fewer riders linked.
    void AddRiders(std::size_t uCount)
    {
        m_axRiders.resize(uCount);
        for (RenderTestRider& r : m_axRiders)
            ASSERT_TRUE(r.LinkToAnimation(m_pxAnimation.get(), RN_MARKER, false));
    }
    // Matches a whole string, not a part of one, among the texts recorded since the list was last
    // cleared.
    bool Printed(const std::string& sText) const
    {
        for (const std::string& s : m_xRender.m_asTexts)
            if (s == sText)
                return true;
        return false;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestRenderService m_xRender;
    Kelto_Animation_DebugVariables m_xSaved;
    // Obtained from the animation system's skin set; the fixture never deletes it.
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    std::vector<RenderTestRider> m_axRiders;
};
} // namespace

TEST_F(AnimationRenderTest, SkippingTheDrawingStampsAndPrintsNothingButTheAttachmentsRender)
{
    AddRiders(3);
    // The overlay is fully requested here, so the empty records below show that the skipped
    // drawing suppressed it, not that it was switched off.
    Debug().uDebugInfoGuid = 1005;
    Debug().bRenderBoundingSpheres = true;
    Debug().bRenderAllMarkerPoints = true;
    const u32 uBefore = m_pxAnimation->GetLastRenderFrame();
    // Bits 25 and 27 plus two low bits go in. The riders must still be called, with 0x2000005 left
    // after bit 27 is taken out.
    m_pxAnimation->Render(0x2000000u | 0x8000000u | 0x5u, 0);
    EXPECT_EQ(m_pxAnimation->GetLastRenderFrame(), uBefore);
    EXPECT_TRUE(m_xRender.m_axRendered.empty());
    EXPECT_TRUE(m_xRender.m_asTexts.empty());
    EXPECT_EQ(m_xRender.m_iSpheres, 0);
    EXPECT_EQ(m_xRender.m_iAxes, 0);
    for (const RenderTestRider& r : m_axRiders)
    {
        ASSERT_EQ(r.m_auFlags.size(), 1u);
        EXPECT_EQ(r.m_auFlags[0], 0x2000000u | 0x5u) << "bit 27 is removed for every attachment";
    }

    // Drawn, the frame is stamped, the skin rendered and the debug target's overlay drawn.
    m_pxAnimation->Render(0x8000000u, 0);
    EXPECT_EQ(m_pxAnimation->GetLastRenderFrame(), Kelto_Timers::GetFrameNumber());
    ASSERT_EQ(m_xRender.m_axRendered.size(), 1u);
    EXPECT_EQ(m_xRender.m_axRendered[0].second, 0x8000000u) << "the skin renderer sees the caller's flags";
    EXPECT_EQ(m_xRender.m_iSpheres, 2);
    EXPECT_EQ(m_xRender.m_iBoxes, 1);
    EXPECT_TRUE(Printed("rn_skin"));
    EXPECT_TRUE(Printed("<not a skin>"));
    EXPECT_EQ(m_xRender.m_iAxes, 1) << "every marker of every skin";
    // Each rider now holds two entries. The last is 0, because bit 27 was the one flag passed to
    // the second Render.
    for (const RenderTestRider& r : m_axRiders)
        EXPECT_EQ(r.m_auFlags.back(), 0u);
}

TEST_F(AnimationRenderTest, TheDebugTargetMustBeNamedAndItsMarkerIndexUsed)
{
    struct Case
    {
        unsigned uGuidVariable;
        u32 uAnimationGuid;
        int iMarkerIndex;
        bool bPrinted;
    };
    const Case axCases[] = {
        {999, 999, -1, false},   // 999 names no animation, even one of GUID 999
        {1005, 1005, -1, true},  // the named animation prints itself
        {1006, 1005, -1, false}, // another animation's GUID
        {1005, 1005, 7, false},  // a marker index no attachment uses
    };
    for (const Case& c : axCases)
    {
        // The recorder accumulates, so text from the previous row would otherwise make this one
        // look printed.
        m_xRender.m_asTexts.clear();
        Debug().uDebugInfoGuid = c.uGuidVariable;
        Debug().iDebugInfoMarkerIndex = c.iMarkerIndex;
        m_pxAnimation->SetEntityGuid(c.uAnimationGuid);
        m_pxAnimation->Render(0, 0);
        EXPECT_EQ(!m_xRender.m_asTexts.empty(), c.bPrinted) << c.uGuidVariable << " " << c.iMarkerIndex;
    }
}

TEST_F(AnimationRenderTest, AMarkerIndexPrintsTheAnimationItsAttachmentCarries)
{
    Kelto_Animation* pxChild = new Kelto_Animation(Kelto_TestMarkerSkin("rn_child", 1, {})->GetHashID());
    ASSERT_TRUE(m_pxAnimation->AttachAnimation(pxChild, RN_MARKER, true, 4));
    Debug().uDebugInfoGuid = 1005;
    // The fixture's skin has a single marker, so RN_MARKER sits at index 0 of its marker list. The
    // GUID still names the parent, yet the printed tree starts at the child.
    Debug().iDebugInfoMarkerIndex = 0;
    m_pxAnimation->Render(0, 0);
    ASSERT_FALSE(m_xRender.m_asTexts.empty());
    EXPECT_EQ(m_xRender.m_asTexts[0], "rn_child");
    EXPECT_FALSE(Printed("rn_skin"));
    EXPECT_EQ(m_xRender.m_axRendered.size(), 2u) << "the parent, then the carried child";
}

TEST_F(AnimationRenderTest, TheScreenOffsetIsPulledBackWhenThePrintedTreeShrinks)
{
    Debug().uDebugInfoGuid = 1005;
    // With controller lines off, the printed text is the skin's name and one line per attachment,
    // which keeps the line count below predictable.
    Debug().bRenderAnimControllerDebugInfo = false;
    // Far beyond the end of the text, so the first Render has to pull it back to the limit.
    Debug().fDebugInfoScreenOffset = 10.0f;
    Debug().fSmoothedScreenOffset = 0.0f;
    AddRiders(60);
    m_pxAnimation->Render(0, 0);
    // Line 2, the skin's name, the gap, then one line per attachment: 64 lines of 14 pixels on 600.
    const f32 fLimit = 64.0f * 14.0f / 600.0f - 1.0f;
    // The limit is 896 / 600 - 1, about 0.4933: the part of the text, in screen heights, that does
    // not fit on one screen. The smoothed value covers a quarter of the distance per Render, from
    // 0 to about 0.1233.
    EXPECT_NEAR(Debug().fDebugInfoScreenOffset, fLimit, 1e-5f);
    EXPECT_NEAR(Debug().fSmoothedScreenOffset, fLimit * 0.25f, 1e-5f);
    EXPECT_EQ(m_xRender.m_asTexts.size(), 61u);

    for (RenderTestRider& r : m_axRiders)
        r.Unlink();
    // Without riders only 4 lines remain, and 56 / 600 - 1 is negative, so the offset stops at 0.
    // The smoothed value keeps three quarters of 0.1233, about 0.0925.
    m_pxAnimation->Render(0, 0);
    EXPECT_EQ(Debug().fDebugInfoScreenOffset, 0.0f) << "a short tree leaves no room to scroll";
    EXPECT_NEAR(Debug().fSmoothedScreenOffset, fLimit * 0.25f * 0.75f, 1e-5f);
}

TEST_F(AnimationRenderTest, SkinRenderFlagReachesTheWholeCarriedTree)
{
    Kelto_Animation* pxChild = new Kelto_Animation(
        Kelto_TestMarkerSkin("rn_mid", 1, {{0x62u, Kelto_Vector_3(0.0f, 0.0f, 0.0f)}})->GetHashID());
    Kelto_Animation* pxGrandChild = new Kelto_Animation(Kelto_TestMarkerSkin("rn_leaf", 1, {})->GetHashID());
    ASSERT_TRUE(m_pxAnimation->AttachAnimation(pxChild, RN_MARKER, true, 1));
    ASSERT_TRUE(pxChild->AttachAnimation(pxGrandChild, 0x62u, true, 2));
    m_pxAnimation->SetSkinRenderFlag(true, true);
    for (Kelto_Animation* p : {m_pxAnimation.get(), pxChild, pxGrandChild})
        EXPECT_EQ(p->GetRenderFlags() & 1u, 1u);
    m_pxAnimation->SetSkinRenderFlag(false, false);
    EXPECT_EQ(m_pxAnimation->GetRenderFlags() & 1u, 0u);
    EXPECT_EQ(pxGrandChild->GetRenderFlags() & 1u, 1u) << "without recursion only the animation itself";
    // The root's bit is already clear at this point, so the recursion must reach the descendants
    // even when the root itself has nothing to change.
    m_pxAnimation->SetSkinRenderFlag(false, true);
    for (Kelto_Animation* p : {m_pxAnimation.get(), pxChild, pxGrandChild})
        EXPECT_EQ(p->GetRenderFlags() & 1u, 0u);
}

TEST_F(AnimationRenderTest, LightingIsSampledWhereTheFlagsAndTheSkinsSay)
{
    // The controller and the Update below give the animation the pose that the second sample reads
    // bone 0 from.
    ASSERT_NE(Kelto_TestAnimController::Add(*m_pxAnimation, 0x71, 10, nullptr), nullptr);
    m_pxSkin->SetCollisionBox(Kelto_Bounding_Box(0.0f, 2.0f, 0.0f, 4.0f, -1.0f, 1.0f));
    m_pxSkin->m_xLightingOffset = Kelto_Vector_3(0.0f, 0.5f, 0.0f);
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    m_pxAnimation->Update(0.02f, true);

    m_pxAnimation->UpdateLightingPosition(0x400000u);
    ASSERT_EQ(m_xRender.m_axLit.size(), 1u);
    EXPECT_NEAR(m_xRender.m_axLit[0].second.x, 10.0f, 1e-5f) << "bit 22: at the animation's position";
    EXPECT_NEAR(m_xRender.m_axLit[0].second.y, 0.0f, 1e-5f);

    // Otherwise the box centre (1, 2, 0), plus bone 0 in the world, minus the skin's offset.
    m_pxAnimation->UpdateLightingPosition(0);
    ASSERT_EQ(m_xRender.m_axLit.size(), 2u);
    const Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
    ASSERT_NE(pxPose, nullptr);
    // The expected value adds the animation's position to the bone by hand; with a world-space
    // pose the 10 units would be counted twice. The orientation is the identity, so no rotation
    // enters.
    ASSERT_FALSE(pxPose->IsPositionDataInWorldspace());
    const Kelto_Vector_3 xBone = pxPose->GetBone(0).m_xPosition + Kelto_Vector_3(10.0f, 0.0f, 0.0f);
    EXPECT_NEAR(m_xRender.m_axLit[1].second.x, 1.0f + xBone.x, 1e-5f);
    EXPECT_NEAR(m_xRender.m_axLit[1].second.y, 2.0f + xBone.y - 0.5f, 1e-5f);
    EXPECT_NEAR(m_xRender.m_axLit[1].second.z, xBone.z, 1e-5f);

    // A carried animation asks its parent; bit 26 resets the lighting instead.
    Kelto_Animation* pxChild = new Kelto_Animation(Kelto_TestMarkerSkin("rn_lit_child", 1, {})->GetHashID());
    ASSERT_TRUE(m_pxAnimation->AttachAnimation(pxChild, RN_MARKER, true, 1));
    pxChild->UpdateLightingPosition(0x400000u);
    ASSERT_EQ(m_xRender.m_axLit.size(), 3u);
    EXPECT_EQ(m_xRender.m_axLit[2].first, m_pxAnimation.get());
    // Both bits are set, and bit 26 wins: the reset count rises while the list of samples stays at
    // three.
    pxChild->UpdateLightingPosition(0x4000000u | 0x400000u);
    EXPECT_EQ(m_xRender.m_iLightingResets, 1);
    EXPECT_EQ(m_xRender.m_axLit.size(), 3u);

    // The sample goes with its animation.
    m_pxAnimation.reset();
    EXPECT_EQ(m_xRender.m_iSamplesReleased, 1);
}
