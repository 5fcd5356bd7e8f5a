/*
 * Pins a ragdoll to a marker of a carrying animation and checks when its constraint is made,
 * dragged, dropped and removed. RagdollTestSystem installs itself as the ragdoll system, so the
 * attachment's calls land in its maps and lists, and the tests read those lists back. The fixture
 * registers one ragdoll under handle 4, whose animation is m_pxLimp. Each test links an attachment
 * to m_pxCarrier, moves the carrier or the ragdoll, then calls Update or renders. Attachments here
 * live on the stack, so the tests unlink them before they go out of scope.
 */
#include "kelto/independent/animation/kelto_animationattachment_ragdoll.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_animation_services_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
const u32 RG_CARRIER_MARKER = 0x20u;
const u32 RG_RAGDOLL_MARKER = 0x888u;

// Ragdolls by handle: their animation, bodies, flags, wake-ups and the constraints made in them.
class RagdollTestSystem : public Kelto_AnimationAttachment_RagdollSystem
{
public:
    // One entry per handle. Handle 4 is filled in by the fixture, and a handle without an entry
    // stands for a ragdoll that is gone.
    struct Ragdoll
    {
        // Borrowed: the fixture's m_pxLimp owns the animation.
        Kelto_Animation* pxAnimation = nullptr;
        std::vector<Kelto_Vector_3> axBodies;
        u32 uFlags = 0;
        int iWakes = 0;
        // Owned here. A constraint is deleted by RemoveConstraint, by Delete or by the system's
        // destructor, and it leaves the list at the same time.
        std::vector<Constraint*> apxConstraints;
    };
    // The arguments of one CreateConstraint call without its two orientations, so tests can check
    // the chosen body and both anchors.
    struct Made
    {
        s32 iRagdoll;
        u32 uBody;
        Kelto_Vector_3 xBodyAnchor;
        Kelto_Vector_3 xWorldAnchor;
    };

    // Installing in the constructor means the system must exist before an attachment links. The
    // destructor uninstalls it before freeing the constraints still held.
    RagdollTestSystem() { Install(this); }
    ~RagdollTestSystem() override
    {
        Install(nullptr);
        for (auto& xEntry : m_xRagdolls)
            for (Constraint* pxConstraint : xEntry.second.apxConstraints)
                delete pxConstraint;
    }
    // Looks the handle up with count, which adds nothing. The other calls use operator[], which
    // inserts an empty ragdoll for an unknown handle, after which this would answer true.
    bool Exists(s32 iRagdoll) override { return m_xRagdolls.count(iRagdoll) != 0; }
    Kelto_Animation* GetAnimation(s32 iRagdoll) override { return m_xRagdolls[iRagdoll].pxAnimation; }
    u32 GetNumBodies(s32 iRagdoll) override { return static_cast<u32>(m_xRagdolls[iRagdoll].axBodies.size()); }
    // The index is not checked, so it must be below GetNumBodies.
    Kelto_Vector_3 GetBodyPosition(s32 iRagdoll, u32 uBody) override { return m_xRagdolls[iRagdoll].axBodies[uBody]; }
    Constraint* CreateConstraint(s32 iRagdoll, u32 uBody, const Kelto_Vector_3& xBodyAnchor, const Kelto_Matrix_3x3&,
                                 const Kelto_Vector_3& xWorldAnchor, const Kelto_Matrix_3x3&) override
    {
        Constraint* pxConstraint = new Constraint(Kelto_Physics_Constraint_OneBody());
        m_xRagdolls[iRagdoll].apxConstraints.push_back(pxConstraint);
        m_axMade.push_back({iRagdoll, uBody, xBodyAnchor, xWorldAnchor});
        return pxConstraint;
    }
    void SetWorldAnchor(Constraint*, const Kelto_Vector_3& xWorldAnchor, const Kelto_Matrix_3x3&) override
    {
        // Ignores which constraint is meant and appends one entry per call, so the length of the
        // list is the number of drags.
        m_axAnchors.push_back(xWorldAnchor);
    }
    void RemoveConstraint(s32 iRagdoll, Constraint* pxConstraint) override
    {
        // Searches by pointer and returns straight after the erase, because the erase shifts the
        // later entries. Running off the end means the constraint was not held and fails the test.
        std::vector<Constraint*>& apxList = m_xRagdolls[iRagdoll].apxConstraints;
        for (std::size_t u = 0; u < apxList.size(); ++u)
            if (apxList[u] == pxConstraint)
            {
                delete pxConstraint;
                apxList.erase(apxList.begin() + static_cast<std::ptrdiff_t>(u));
                // Counts only removals asked for through the interface. Delete frees constraints
                // without counting them, which lets a test tell the two apart.
                ++m_iRemoved;
                return;
            }
        ADD_FAILURE() << "a constraint removed that the ragdoll does not hold";
    }
    // Clears just the given bits: 0x11 with 0x10 cleared leaves 0x1.
    void ClearFlags(s32 iRagdoll, u32 uFlags) override { m_xRagdolls[iRagdoll].uFlags &= ~uFlags; }
    void WakeUp(s32 iRagdoll) override { ++m_xRagdolls[iRagdoll].iWakes; }
    // The ragdoll goes, and the constraints it held with it.
    void Delete(s32 iRagdoll)
    {
        // The constraints are freed before the entry that lists them is erased. Afterwards Exists
        // answers false, and a pointer an attachment still holds to one of them is dangling.
        for (Constraint* pxConstraint : m_xRagdolls[iRagdoll].apxConstraints)
            delete pxConstraint;
        m_xRagdolls.erase(iRagdoll);
    }

    std::map<s32, Ragdoll> m_xRagdolls;
    std::vector<Made> m_axMade;
    std::vector<Kelto_Vector_3> m_axAnchors;
    int m_iRemoved = 0;
};

// A plain attachment that can be cloned, placed on either side of a ragdoll attachment. Its type
// ID lets a test recognise its clone in a copied list.
class RagdollTestRider : public Kelto_AnimationAttachment
{
public:
    RagdollTestRider() = default;
    RagdollTestRider(const RagdollTestRider&) = default;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override
    {
        RagdollTestRider* pxClone = new RagdollTestRider(*this);
        FinishClone(*pxClone, pxNewParent);
        return pxClone;
    }
    u32 GetTypeID() override { return 0x7A11u; }
};

class AnimationRagdollAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xClock.StepFrames(1);
        m_pxCarrier.reset(new Kelto_Animation(
            Kelto_TestMarkerSkin("rg_carrier", 2, {{RG_CARRIER_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}})->GetHashID()));
        m_pxLimp.reset(new Kelto_Animation(
            Kelto_TestMarkerSkin("rg_limp", 3, {{RG_RAGDOLL_MARKER, Kelto_Vector_3(0.0f, 2.0f, 0.0f)}})->GetHashID()));
        // operator[] creates the entry, and from here on handle 4 exists.
        RagdollTestSystem::Ragdoll& rxRagdoll = m_xRagdolls.m_xRagdolls[4];
        rxRagdoll.pxAnimation = m_pxLimp.get();
        // Measured from the ragdoll marker at y = 2 the bodies are 2, 0.5 and 0.5 away, so bodies
        // 1 and 2 tie.
        rxRagdoll.axBodies = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 2.5f, 0.0f),
                              Kelto_Vector_3(0.0f, 1.5f, 0.0f)};
        // Two bits are set so that unlinking can be seen to clear 0x10 and leave 0x1 alone.
        rxRagdoll.uFlags = 0x10 | 0x1;
    }
    void TearDown() override
    {
        // Both animations go while m_xRagdolls is still installed, since members are destroyed
        // only after TearDown.
        m_pxCarrier.reset();
        m_pxLimp.reset();
    }

    Kelto_TestClock m_xClock;
    RagdollTestSystem m_xRagdolls;
    std::unique_ptr<Kelto_Animation> m_pxCarrier;
    std::unique_ptr<Kelto_Animation> m_pxLimp;
};
} // namespace

// Handle 9 has no entry. The link must still succeed, because the marker is on the carrier, but it
// holds no constraint.
TEST_F(AnimationRagdollAttachmentTest, AGoneRagdollLinksWithoutAConstraintAndIsNeverDragged)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_AnimationAttachment_Ragdoll xPin(9, RG_RAGDOLL_MARKER, false);
    ASSERT_TRUE(xPin.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    EXPECT_EQ(xPin.GetConstraint(), nullptr);
    // A move of five units, far over the drag threshold, so only the lack of a constraint keeps
    // the anchor list empty.
    m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(5.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    xPin.Update(0.02f, false);
    EXPECT_TRUE(m_xRagdolls.m_axMade.empty());
    EXPECT_TRUE(m_xRagdolls.m_axAnchors.empty());
    EXPECT_EQ(xAsserts.Count(), 0u) << "nothing is reported for a ragdoll gone before the link";
    xPin.Unlink();
}

TEST_F(AnimationRagdollAttachmentTest, TheAnchorFollowsMovesOfAMillimetreOrMoreOnEveryUpdate)
{
    Kelto_AnimationAttachment_Ragdoll xPin(4, RG_RAGDOLL_MARKER, false);
    ASSERT_TRUE(xPin.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    ASSERT_NE(xPin.GetConstraint(), nullptr);
    ASSERT_EQ(m_xRagdolls.m_axMade.size(), 1u);
    // Bodies at 0, 2.5 and 1.5 along y, the marker at 2: the first of the two nearest wins.
    EXPECT_EQ(m_xRagdolls.m_axMade[0].uBody, 1u);
    EXPECT_EQ(xPin.GetBodyIndex(), 1);
    // The body anchor is the ragdoll's marker at y = 2, not the chosen body's own 2.5. The world
    // anchor is the carrier's marker at y = 1.
    EXPECT_NEAR(m_xRagdolls.m_axMade[0].xBodyAnchor.y, 2.0f, 1e-5f);
    EXPECT_NEAR(m_xRagdolls.m_axMade[0].xWorldAnchor.y, 1.0f, 1e-5f);

    // Distances are taken from the last anchor given, not from the previous update. At 0.0005
    // nothing moves, at 0.0015 the anchor is 0.0015 behind and follows, and at 0.0020 it is only
    // 0.0005 behind and stays.
    struct Step
    {
        f32 fX;
        bool bNewFrame;
        bool bMoves;
    };
    // The anchor starts at the origin, the attachment one unit up: the first update drags it.
    const Step axSteps[] = {{0.0f, false, true},   {0.0005f, false, false}, {0.0015f, false, true},
                            {0.0020f, false, false}, {0.5f, false, true},     {1.0f, false, true},
                            {1.0f, true, false}};
    // Running totals of the expected wake-ups and anchors; the table brings both to 4.
    int iWakes = 0;
    std::size_t uAnchors = 0;
    for (const Step& s : axSteps)
    {
        // Only the last step opens a new frame, so the six before it show that the drag is not
        // limited to once per frame.
        if (s.bNewFrame)
            m_xClock.StepFrames(1);
        m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(s.fX, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        xPin.Update(0.02f, false);
        if (s.bMoves)
        {
            ++iWakes;
            ++uAnchors;
            // A fatal check, because back() on an empty list is undefined.
            ASSERT_EQ(m_xRagdolls.m_axAnchors.size(), uAnchors) << s.fX;
            EXPECT_NEAR(m_xRagdolls.m_axAnchors.back().x, s.fX, 1e-6f);
            EXPECT_NEAR(m_xRagdolls.m_axAnchors.back().y, 1.0f, 1e-6f);
        }
        // Checked for quiet steps too: an update below the threshold must neither add an anchor
        // nor wake the ragdoll.
        EXPECT_EQ(m_xRagdolls.m_axAnchors.size(), uAnchors) << s.fX;
        EXPECT_EQ(m_xRagdolls.m_xRagdolls[4].iWakes, iWakes) << s.fX;
    }
    // The ragdoll's animation is placed at the attachment.
    m_pxCarrier->UpdateAttachmentTransforms();
    EXPECT_NEAR(m_pxLimp->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_pxLimp->GetPosition().y, 1.0f, 1e-5f);

    xPin.Unlink();
    EXPECT_EQ(xPin.GetConstraint(), nullptr);
    EXPECT_EQ(m_xRagdolls.m_iRemoved, 1);
    EXPECT_TRUE(m_xRagdolls.m_xRagdolls[4].apxConstraints.empty());
    EXPECT_EQ(m_xRagdolls.m_xRagdolls[4].uFlags, 0x1u) << "unlinking clears the ragdoll's flag 0x10";
}

// The list runs newest first: xLast, xPin, xFirst. Cloning copies xLast, gets nothing for xPin and
// stops, so xFirst is not copied either.
TEST_F(AnimationRagdollAttachmentTest, CloningAListStopsBeforeTheRagdollAttachment)
{
    RagdollTestRider xFirst;
    ASSERT_TRUE(xFirst.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    Kelto_AnimationAttachment_Ragdoll xPin(4, RG_RAGDOLL_MARKER, false);
    ASSERT_TRUE(xPin.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    RagdollTestRider xLast;
    ASSERT_TRUE(xLast.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));

    Kelto_TestAssertCapture xAsserts;
    Kelto_Animation xCopy(*m_pxCarrier);
    EXPECT_TRUE(xAsserts.Has("Cannot clone a ragdoll attachment."));
    ASSERT_NE(xCopy.GetFirstAttachment(), nullptr);
    EXPECT_EQ(xCopy.GetFirstAttachment()->GetTypeID(), 0x7A11u);
    EXPECT_EQ(xCopy.GetFirstAttachment()->GetNext(), nullptr) << "the cloned list ends before the ragdoll attachment";
    // The one entry comes from linking xPin itself.
    EXPECT_EQ(m_xRagdolls.m_axMade.size(), 1u) << "no second constraint";

    xLast.Unlink();
    xPin.Unlink();
    xFirst.Unlink();
}

TEST_F(AnimationRagdollAttachmentTest, ARagdollDeletedWhileLinkedIsReportedOnceAndItsConstraintForgotten)
{
    Kelto_AnimationAttachment_Ragdoll xPin(4, RG_RAGDOLL_MARKER, true);
    ASSERT_TRUE(xPin.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    ASSERT_NE(xPin.GetConstraint(), nullptr);
    // Frees the constraint behind the attachment's back; xPin still holds the old pointer until
    // its next update.
    m_xRagdolls.Delete(4);

    Kelto_TestAssertCapture xAsserts;
    xPin.Update(0.02f, false);
    EXPECT_TRUE(xAsserts.Has("Ragdoll attachment still exists but our ragdoll has been deleted."));
    // The count is checked as well as the text, so a second update that reported again would fail
    // below.
    EXPECT_EQ(xAsserts.Count(), 1u);
    EXPECT_EQ(xPin.GetConstraint(), nullptr);
    // Three units would be a drag if the constraint were still held.
    m_pxCarrier->SetPositionAndOrientation(Kelto_Vector_3(3.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    xPin.Update(0.02f, false);
    EXPECT_EQ(xAsserts.Count(), 1u);
    EXPECT_TRUE(m_xRagdolls.m_axAnchors.empty());
    xPin.Unlink();
    // Zero shows that Unlink did not hand back a pointer the ragdoll had already freed.
    EXPECT_EQ(m_xRagdolls.m_iRemoved, 0) << "the dropped constraint is never touched";
}

// The two attachments share one ragdoll and differ only in the last constructor argument: true
// renders and visits the ragdoll's animation, false does neither.
TEST_F(AnimationRagdollAttachmentTest, ADrivingAttachmentRendersAndVisitsTheRagdollsAnimation)
{
    Kelto_TestRenderService xRender;
    struct Visitor : Kelto_AnimationVisitor
    {
        void VisitAnimation(Kelto_Animation& rxAnimation, bool, u32 uFlags) override
        {
            // Keeps the address and the flags, so the test can see that 0x40 arrives unchanged.
            m_apxSeen.push_back(&rxAnimation);
            m_auFlags.push_back(uFlags);
        }
        std::vector<Kelto_Animation*> m_apxSeen;
        std::vector<u32> m_auFlags;
    };
    Kelto_AnimationAttachment_Ragdoll xDriving(4, RG_RAGDOLL_MARKER, true);
    Kelto_AnimationAttachment_Ragdoll xQuiet(4, RG_RAGDOLL_MARKER, false);
    ASSERT_TRUE(xDriving.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    ASSERT_TRUE(xQuiet.LinkToAnimation(m_pxCarrier.get(), RG_CARRIER_MARKER, false));
    m_pxCarrier->Render(0x10u, 0);
    // The carrier, then the ragdoll's animation once (the quiet one renders nothing).
    ASSERT_EQ(xRender.m_axRendered.size(), 2u);
    EXPECT_EQ(xRender.m_axRendered[1].first, m_pxLimp.get());
    Visitor xVisitor;
    xDriving.VisitAnimations(xVisitor, false, 0x40u);
    xQuiet.VisitAnimations(xVisitor, false, 0x40u);
    // Both attachments were visited, yet one animation was seen, and it came from xDriving. The
    // fatal check also guards the indexing that follows.
    ASSERT_EQ(xVisitor.m_apxSeen.size(), 1u);
    EXPECT_EQ(xVisitor.m_apxSeen[0], m_pxLimp.get());
    EXPECT_EQ(xVisitor.m_auFlags[0], 0x40u);
    xQuiet.Unlink();
    xDriving.Unlink();
}
