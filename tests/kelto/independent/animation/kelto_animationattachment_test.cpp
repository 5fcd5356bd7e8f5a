/*
 * Tests how attachments hang on an animation: linking by marker or bone, cloning, cached
 * transforms, bounds, line of sight, carried child animations and container instances. AttTestSkin
 * builds small skins with markers at round positions, so expected points can be worked out by
 * hand. The fixture's Make turns a skin into an animation that lives as long as the test. The
 * tests then link an attachment, pose or move the parent, refresh the transforms and compare the
 * result. The attachment and controller classes defined here count or record the calls that reach
 * them. Several tests share a static destruction counter, which has to be set to zero before it is
 * read.
 */
#include "kelto/independent/animation/kelto_animationattachment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// The sine and cosine of 45 degrees. A quaternion holds half the angle, so this value in one axis
// and in w makes a turn of 90 degrees.
const f32 AT_S45 = 0.70710678f;
// 90° about z: (x, y, z) -> (-y, x, z); 90° about x: (x, y, z) -> (x, -z, y).
const Kelto_Quat AT_RZ90(0.0f, 0.0f, AT_S45, AT_S45);
const Kelto_Quat AT_RX90(AT_S45, 0.0f, 0.0f, AT_S45);
const Kelto_Quat AT_ID(0.0f, 0.0f, 0.0f, 1.0f);

// A marker to be put on a test skin. Bone -1 means it hangs on the model itself, not on a bone.
struct AttTestMarker
{
    u32 uHash;
    s32 iBone;
    Kelto_Vector_3 xPosition;
};

// A two-bone skin of the skin set: bone 0 at the origin, bone 1 one unit along x turned 90° about z,
// with the given markers and a section box per bone.
Kelto_Hierarchy* AttTestSkin(const char* szName, const std::vector<AttTestMarker>& axMarkers, s32 iBones = 2)
{
    // Skins are shared by name. When the name is already known the existing skin comes back as it
    // is, and the markers and bone count passed in are ignored, so tests that need different
    // markers need different names.
    Kelto_Hierarchy* pxSkin = nullptr;
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    pxSkin->Initialise(0, iBones);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    pxSkin->m_axSectionBoundingBoxes.resize(static_cast<std::size_t>(iBones));
    for (s32 i = 0; i < iBones; ++i)
    {
        const std::size_t u = static_cast<std::size_t>(i);
        // Makes the bones a chain: the parent of bone 0 is -1, that of bone 1 is 0, that of bone 2
        // is 1.
        xSkeleton.m_aiParentBones[u] = i - 1;
        // Rest poses are relative to the parent. With three bones, bone 1 stands at (1, 0, 0)
        // turned 90 degrees, and bone 2 at (1, 1, 0) turned 180 degrees.
        xSkeleton.m_axRestPose[u] = i == 0 ? Kelto_Hierarchy_RestPose{{0.0f, 0.0f, 0.0f}, {0, 0, 0, 1}}
                                           : Kelto_Hierarchy_RestPose{{1.0f, 0.0f, 0.0f}, {0, 0, AT_S45, AT_S45}};
        pxSkin->m_axSectionBoundingBoxes[u].m_xBB = Kelto_Bounding_Box(-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f);
        pxSkin->m_axSectionBoundingBoxes[u].m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f));
    for (const AttTestMarker& m : axMarkers)
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[0] = m.xPosition.x;
        xMarker.m_afPosition[1] = m.xPosition.y;
        xMarker.m_afPosition[2] = m.xPosition.z;
        // Markers get no turn of their own, so an attachment's orientation comes from its bone,
        // its offset and its parent.
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        xMarker.m_iBoneIndex = m.iBone;
        // The hash is given directly and not computed from a name, so the tests can link with
        // plain numbers such as 0x10.
        xMarker.m_uNameHash = m.uHash;
        // The order of the list fixes the marker index that the tests expect from GetMarkerIndex.
        xSkeleton.m_axMarkerPoints.push_back(xMarker);
    }
    return pxSkin;
}

Kelto_Matrix_3x3 AttTestMatrix(const Kelto_Quat& q)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

// The pose written over with world-space entries for every bone.
void AttTestWriteWorldPose(Kelto_Animation& rxAnimation, const std::vector<Kelto_Hierarchy_Tween_Bone>& axEntries)
{
    // The pose is refreshed first so that there is one to write over. Writing before the refresh
    // would leave the entries open to being replaced.
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 0);
    Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
    // A fatal check in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(pxPose, nullptr);
    // Fewer entries than bones would leave the remaining bones in model space while the whole pose
    // is marked as world space, so callers pass one entry per bone.
    for (std::size_t i = 0; i < axEntries.size(); ++i)
        pxPose->SetBone(static_cast<u32>(i), axEntries[i].m_xPosition, axEntries[i].m_xRotation);
    pxPose->SetPositionDataInWorldspace(true);
}

// Copies the vector once, so an expression with a cost or side effect runs a single time. The
// do-while makes the macro one statement, usable in an if without braces. A tolerance of 0 demands
// exact equality.
#define EXPECT_ATT_VEC_NEAR(a, bx, by, bz, tol)                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        const Kelto_Vector_3 xA_ = (a);                                                                                \
        EXPECT_NEAR(xA_.x, (bx), (tol));                                                                               \
        EXPECT_NEAR(xA_.y, (by), (tol));                                                                               \
        EXPECT_NEAR(xA_.z, (bz), (tol));                                                                               \
    } while (0)

// A marker kind that counts its destructions and can answer a sphere of its own.
class AttTestKind : public Kelto_AnimationAttachment
{
public:
    AttTestKind() = default;
    AttTestKind(const AttTestKind& xSource) = default;
    ~AttTestKind() override { ++Destroyed(); }
    // A static inside a function, shared by every instance and by all tests in the process. Tests
    // that count set it to 0 first, and stack instances count as well when they go out of scope.
    static int& Destroyed()
    {
        static int s_iDestroyed = 0;
        return s_iDestroyed;
    }
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override
    {
        AttTestKind* pxClone = new AttTestKind(*this);
        pxClone->m_iTag = m_iTag;
        // The new parent reaches the clone only through this call. Cloning the head of a list
        // gives the whole chain although this method makes a single object, so the rest is left to
        // the base class.
        FinishClone(*pxClone, pxNewParent);
        return pxClone;
    }
    u32 GetTypeID() override { return 0xA77AC4u; }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        // The outputs are written even when the answer is false, so a caller has to look at the
        // return value before using them.
        rxCentre = m_xSphereCentre;
        rfRadius = m_fSphereRadius;
        // A negative radius means there is no sphere, and a radius of 0 still counts as one.
        return m_fSphereRadius >= 0.0f;
    }
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return GetBoundingSphere(rxCentre, rfRadius);
    }
    void UpdateAttachedEntities() override { ++m_iEntityUpdates; }
    bool TestLineOfSight(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData&,
                         Kelto_LOS_Result& rxResult) override
    {
        // Reports a hit for any ray and sets only the distance. Other result fields, such as the
        // part ID, must therefore be filled in by the caller.
        ++m_iLineTests;
        rxResult.m_fDistanceToIntersection = 0.5f;
        return true;
    }

    int m_iTag = 0;
    int m_iEntityUpdates = 0;
    int m_iLineTests = 0;
    Kelto_Vector_3 m_xSphereCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // No sphere by default, so a test has to opt in before this attachment affects any bounds.
    f32 m_fSphereRadius = -1.0f;
};

// A controller that records the time steps it is advanced by.
class AttTestStepController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    // Records the step and does not call the base, so nothing advances and the list shows exactly
    // which updates got through.
    void Update(f32 fTimeStep, bool) override { m_afSteps.push_back(fTimeStep); }
    std::vector<f32> m_afSteps;
};

// A controller whose pose carries a root delta transform.
class AttTestRootDeltaController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    u32 ApplyDeltas(const Kelto_Hierarchy&, f32 fWeight, bool, bool,
                    Kelto_AnimationController_Group* pxParentGroup) override
    {
        // The delta goes into the pose of the group the controller sits in. Without a group or a
        // pose there is nothing to blend into, and 0 is returned.
        Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
        if (!pxPose)
            return 0;
        pxPose->BlendDeltaTransform(m_xDelta, m_xDeltaRotation, false, fWeight);
        return 1;
    }
    Kelto_Quat m_xDeltaRotation = AT_ID;
};

// Members are destroyed in reverse order, the animations before the clock. Locals of a test body
// are gone before either, which is why stack attachments are unlinked at the end of each test.
class AnimationAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override { m_xClock.StepFrames(1); }
    Kelto_Animation& Make(const Kelto_Hierarchy* pxSkin)
    {
        // The vector holds pointers, so it may grow without moving the animations, and references
        // returned earlier stay valid.
        m_apxAnimations.emplace_back(new Kelto_Animation(pxSkin->GetHashID()));
        return *m_apxAnimations.back();
    }
    Kelto_TestClock m_xClock;
    std::vector<std::unique_ptr<Kelto_Animation>> m_apxAnimations;
};
} // namespace

// ---------------------------------------------------------------------------
// Linking

TEST_F(AnimationAttachmentTest, MarkerLinksToTheFirstSkinSlotThatHasIt)
{
    // 0x11 only on slot 1; 0x22 on slots 1 and 2; 0x33 only on slot 2 (after a marker of its own).
    Kelto_Animation& rxParent = Make(AttTestSkin("at_link_s0", {{0x44, -1, {}}}));
    // The slots are filled in order and overlap only in 0x22, at index 1 in both slots, so for
    // that marker it is the skin index that shows which slot was taken.
    rxParent.SetSkin(AttTestSkin("at_link_s1", {{0x11, -1, {}}, {0x22, -1, {}}})->GetHashID(), 1);
    rxParent.SetSkin(AttTestSkin("at_link_s2", {{0x55, -1, {}}, {0x22, -1, {}}, {0x33, -1, {}}})->GetHashID(), 2);
    struct Case
    {
        u32 uHash;
        s32 iSkin;
        s32 iMarker;
    };
    // 0x33 is the third marker of slot 2, hence index 2. Marker indices start again at 0 in each
    // slot.
    const Case axCases[] = {{0x44, 0, 0}, {0x11, 1, 0}, {0x22, 1, 1}, {0x33, 2, 2}};
    for (const Case& c : axCases)
    {
        // A fresh attachment per case, unlinked before it goes out of scope so that the parent's
        // list is empty again for the next one.
        AttTestKind xKind;
        ASSERT_TRUE(xKind.LinkToAnimation(&rxParent, c.uHash, false)) << std::hex << c.uHash;
        EXPECT_EQ(xKind.GetSkinIndex(), c.iSkin) << std::hex << c.uHash;
        EXPECT_EQ(xKind.GetMarkerIndex(), c.iMarker) << std::hex << c.uHash;
        EXPECT_EQ(rxParent.GetFirstAttachment(), &xKind);
        xKind.Unlink();
        EXPECT_EQ(rxParent.GetFirstAttachment(), nullptr);
    }
}

// The last argument of LinkToAnimation decides ownership. With true the attachment belongs to the
// link and must come from new, as a failed link or an unlink deletes it; with false it stays with
// the caller.
TEST_F(AnimationAttachmentTest, FailedLinksDestroyOnlyWhatIsDeletedWithItsParent)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_fail", {{0x10, -1, {}}}));
    AttTestKind::Destroyed() = 0;
    AttTestKind* pxDoomed = new AttTestKind;
    // The pointer is dangling after this call and is not used again.
    EXPECT_FALSE(pxDoomed->LinkToAnimation(&rxParent, 0x99u, true));
    EXPECT_EQ(AttTestKind::Destroyed(), 1) << "a failed delete-with-parent link destroys the attachment";

    // On the stack, so a delete here would be invalid. The unchanged count shows that none
    // happened.
    AttTestKind xKept;
    EXPECT_FALSE(xKept.LinkToAnimation(&rxParent, 0x99u, false));
    EXPECT_EQ(AttTestKind::Destroyed(), 1);
    EXPECT_FALSE(xKept.HasParentAnimation());
    EXPECT_EQ(rxParent.GetFirstAttachment(), nullptr);

    // Relinking a linked delete-with-parent attachment moves it and keeps it alive.
    Kelto_Animation& rxOther = Make(AttTestSkin("at_fail_other", {{0x20, -1, {}}}));
    AttTestKind* pxMoved = new AttTestKind;
    ASSERT_TRUE(pxMoved->LinkToAnimation(&rxParent, 0x10u, true));
    // Relinking leaves the old parent and joins the new one without the deletion that Unlink would
    // bring for an attachment linked with true.
    ASSERT_TRUE(pxMoved->Relink(&rxOther, 0x20u, true));
    EXPECT_EQ(AttTestKind::Destroyed(), 1);
    EXPECT_EQ(rxParent.GetFirstAttachment(), nullptr);
    EXPECT_EQ(rxOther.GetFirstAttachment(), pxMoved);
    EXPECT_EQ(pxMoved->GetParentAnimation(), &rxOther);

    // Unlinking deletes it; a second unlink of a kept one reports.
    pxMoved->Unlink();
    EXPECT_EQ(AttTestKind::Destroyed(), 2);
    ASSERT_TRUE(xKept.LinkToAnimation(&rxParent, 0x10u, false));
    xKept.Unlink();
    Kelto_TestAssertCapture xAsserts;
    xKept.Unlink();
    EXPECT_TRUE(xAsserts.Has("Unlinking attachment that has yet to be linked"));
    EXPECT_EQ(AttTestKind::Destroyed(), 2);

    // -1 is the value for having no ID, so it cannot be set as one; the attempt is reported and
    // the ID stays -1.
    xKept.SetID(-1);
    EXPECT_TRUE(xAsserts.Has("INVALID_ID != iID"));
    EXPECT_EQ(xKept.GetID(), -1);
}

// A search for a marker continues into carried animations, so linking to the parent can end on a
// child. Code that links must ask GetParentAnimation where it landed.
TEST_F(AnimationAttachmentTest, MarkerOfACarriedAnimationLinksToThatAnimation)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_carried_parent", {{0x10, -1, {}}}));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_carried_child", {{0x70, -1, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}}));
    // The false leaves rxChild with the fixture: the attachment carries it but does not delete it.
    Kelto_AnimationAttachment_Animation xCarrier(&rxChild, false);
    ASSERT_TRUE(xCarrier.LinkToAnimation(&rxParent, 0x10u, false));
    EXPECT_EQ(rxChild.GetParent(), &rxParent);
    EXPECT_TRUE(rxParent.HasMarker(0x70u)) << "a carried animation's markers are the parent's too";

    AttTestKind xRider;
    ASSERT_TRUE(xRider.LinkToAnimation(&rxParent, 0x70u, false));
    EXPECT_EQ(xRider.GetParentAnimation(), &rxChild);
    EXPECT_EQ(rxChild.GetFirstAttachment(), &xRider);
    // The rider did not join the parent's own list, which still holds the carrier alone.
    EXPECT_EQ(rxParent.GetFirstAttachment(), &xCarrier);

    // A child carried through a carried animation points at the animation it is really on.
    Kelto_Animation& rxGrandChild = Make(AttTestSkin("at_carried_grand", {}));
    Kelto_AnimationAttachment_Animation xDeep(&rxGrandChild, false);
    ASSERT_TRUE(xDeep.LinkToAnimation(&rxParent, 0x70u, false));
    EXPECT_EQ(rxGrandChild.GetParent(), &rxChild);
    // Unlinked from the innermost outwards, while the animations they hang on are still carried.
    xDeep.Unlink();
    EXPECT_EQ(rxGrandChild.GetParent(), nullptr);
    xRider.Unlink();
    xCarrier.Unlink();
    EXPECT_EQ(rxChild.GetParent(), nullptr);
}

// New links go to the head of the list, so tags 1, 2 and 3 stand as 3, 2, 1, and the clone must
// keep that order without reversing it.
TEST_F(AnimationAttachmentTest, CloningAListKeepsItsOrderAndTakesTheNewParent)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_clone", {{0x10, -1, {}}}));
    Kelto_Animation& rxNew = Make(AttTestSkin("at_clone_new", {{0x10, -1, {}}}));
    AttTestKind axKinds[3];
    for (int i = 0; i < 3; ++i)
    {
        axKinds[i].m_iTag = i + 1;
        ASSERT_TRUE(axKinds[i].LinkToAnimation(&rxParent, 0x10u, false));
    }
    AttTestKind::Destroyed() = 0;
    Kelto_AnimationAttachment* pxHead = rxParent.GetFirstAttachment()->Clone(&rxNew);
    std::vector<int> aiTags;
    for (Kelto_AnimationAttachment* p = pxHead; p; p = p->GetNext())
    {
        EXPECT_EQ(p->GetParentAnimation(), &rxNew);
        // The cast is valid because only AttTestKind was linked to the source.
        aiTags.push_back(static_cast<AttTestKind*>(p)->m_iTag);
    }
    EXPECT_EQ(aiTags, (std::vector<int>{3, 2, 1})) << "newest first, as in the source list";
    // Clone sets the parent on the clones but does not put them in the parent's list; handing over
    // the head is the caller's step.
    rxNew.SetFirstAttachment(pxHead);
    // Detaching with true destroys the three clones, although their sources were linked with
    // false.
    rxNew.DetachAllAttachments(true);
    EXPECT_EQ(AttTestKind::Destroyed(), 3);
    // Cloning and destroying the clones left the source list alone; its head is still the last one
    // linked.
    EXPECT_EQ(rxParent.GetFirstAttachment(), &axKinds[2]);
    rxParent.DetachAllAttachments(false);
    EXPECT_EQ(AttTestKind::Destroyed(), 3) << "attachments not deleted with their parent are only unlinked";
}

// ---------------------------------------------------------------------------
// Transforms

TEST_F(AnimationAttachmentTest, CachesFollowTheMarkerSpaceAndTheFixedFlags)
{
    // Marker 0x10 without a bone, 0x20 on bone 1.
    Kelto_Animation& rxParent = Make(AttTestSkin(
        "at_space", {{0x10, -1, Kelto_Vector_3(0.0f, 0.0f, 2.0f)}, {0x20, 1, Kelto_Vector_3(1.0f, 0.0f, 0.0f)}}));
    // The turn about z together with the shift makes a wrong order visible: turning first and
    // shifting second gives other numbers than the reverse.
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), AttTestMatrix(AT_RZ90));
    AttTestKind xFree;
    AttTestKind xOnBone;
    ASSERT_TRUE(xFree.LinkToAnimation(&rxParent, 0x10u, false));
    ASSERT_TRUE(xOnBone.LinkToAnimation(&rxParent, 0x20u, false));
    // Model-space pose: bone 1 at (1, 0, 0) turned 90° about z: its marker at (1, 1, 0) in model space.
    Kelto_Vector_3 P;
    Kelto_Matrix_3x3 M;
    // The parent turns the model point (1, 1, 0) to (-1, 1, 0), and its position then adds 10
    // along x, giving (9, 1, 0).
    ASSERT_TRUE(xOnBone.GetWorldTransform(&P, &M));
    EXPECT_ATT_VEC_NEAR(P, 9.0f, 1.0f, 0.0f, 1e-5f);
    ASSERT_TRUE(xOnBone.GetModelSpaceTransform(&P, nullptr));
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 1.0f, 0.0f, 1e-5f);

    // A world-space pose: the bone marker's cache is in world space, the free marker's stays in model space.
    AttTestWriteWorldPose(rxParent, {{Kelto_Vector_3(10.0f, 0.0f, 0.0f), AT_RZ90},
                                     {Kelto_Vector_3(10.0f, 5.0f, 0.0f), AT_RX90}});
    // Refreshes the cached transforms from the pose just written. The space is noted per
    // attachment, since a marker without a bone does not depend on the pose.
    rxParent.UpdateAttachmentTransforms();
    EXPECT_TRUE(xOnBone.GetFlags() & Kelto_AnimationAttachment::FLAG_WORLD_SPACE_CACHE);
    EXPECT_FALSE(xFree.GetFlags() & Kelto_AnimationAttachment::FLAG_WORLD_SPACE_CACHE);
    // The bone's turn about x leaves (1, 0, 0) alone, so the marker is at (10, 5, 0) + (1, 0, 0).
    // Applying the parent again to a point already in world space would move it elsewhere.
    ASSERT_TRUE(xOnBone.GetWorldTransform(&P, nullptr));
    EXPECT_ATT_VEC_NEAR(P, 11.0f, 5.0f, 0.0f, 1e-5f);
    // This cache is in model space and still needs the parent: (0, 0, 2) is on the turn axis, so
    // only the 10 along x is added.
    ASSERT_TRUE(xFree.GetWorldTransform(&P, nullptr));
    EXPECT_ATT_VEC_NEAR(P, 10.0f, 0.0f, 2.0f, 1e-5f);
    // The model-space form undoes the world form on the turned parent.
    ASSERT_TRUE(xOnBone.GetModelSpaceTransform(&P, &M));
    // Taking the parent's position from (11, 5, 0) leaves (1, 5, 0), and turning back 90 degrees
    // about z gives (5, -1, 0).
    EXPECT_ATT_VEC_NEAR(P, 5.0f, -1.0f, 0.0f, 1e-5f);
    Kelto_Vector_3 Pw;
    Kelto_Matrix_3x3 Mw;
    ASSERT_TRUE(xOnBone.GetWorldTransform(&Pw, &Mw));
    // Vectors are multiplied from the left of the matrix here, while orientations compose with the
    // parent's on the left.
    EXPECT_ATT_VEC_NEAR(P * rxParent.GetOrientation() + rxParent.GetPosition(), Pw.x, Pw.y, Pw.z, 1e-5f);
    EXPECT_TRUE((rxParent.GetOrientation() * M).ApproxEquals(Mw, 1e-5f));

    // A fixed position comes back unchanged, with the cached orientation not turned by the parent.
    xFree.SetFixedPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    rxParent.UpdateAttachmentTransforms();
    ASSERT_TRUE(xFree.GetWorldTransform(&P, &M));
    // The tolerance is 0 because a fixed position is handed through and not computed. Neither the
    // parent's turn nor its 10 along x is applied.
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_TRUE(M.ApproxEquals(Kelto_Maths::IdentityMatrix3x3, 1e-6f));

    Kelto_Vector_3 xUntouched(7.0f, 7.0f, 7.0f);
    xFree.Unlink();
    Kelto_TestAssertCapture xAsserts;
    // Without a parent the query fails and leaves the output as it was, so a caller keeps its old
    // value.
    EXPECT_FALSE(xFree.GetWorldTransform(&xUntouched, nullptr));
    EXPECT_TRUE(xAsserts.Has("no parent animation"));
    EXPECT_ATT_VEC_NEAR(xUntouched, 7.0f, 7.0f, 7.0f, 0.0f);
    xOnBone.Unlink();
}

TEST_F(AnimationAttachmentTest, OffsetTurnsWithTheMarkerEvenUnderAFixedOrientation)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_offset", {{0x20, 1, Kelto_Vector_3(0.0f, 0.0f, 0.0f)}}));
    AttTestKind xKind;
    ASSERT_TRUE(xKind.LinkToAnimation(&rxParent, 0x20u, false));
    xKind.SetOffset(Kelto_Vector_3(1.0f, 0.0f, 0.0f), AT_RX90);
    rxParent.UpdateAttachmentTransforms();
    // Bone 1 at (1, 0, 0) turned about z: the offset (1, 0, 0) lands at (1, 1, 0); the turns compose.
    Kelto_Vector_3 P;
    Kelto_Matrix_3x3 M;
    ASSERT_TRUE(xKind.GetModelSpaceTransform(&P, &M));
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 1.0f, 0.0f, 1e-5f);
    // The marker's turn comes first in the product and the offset's turn second. Swapped, these
    // two turns give another orientation.
    EXPECT_TRUE(M.ApproxEquals(AttTestMatrix(AT_RZ90 * AT_RX90), 1e-5f));
    // Only the resulting orientation is fixed. If the offset were turned by it as well, the point
    // would be (2, 0, 0) and not (1, 1, 0).
    xKind.SetFixedOrientation(AT_ID);
    rxParent.UpdateAttachmentTransforms();
    ASSERT_TRUE(xKind.GetModelSpaceTransform(&P, nullptr));
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 1.0f, 0.0f, 1e-5f);
    EXPECT_TRUE(xKind.GetCachedOrientation().ApproximatelyEquals(AT_ID));
    xKind.Unlink();
}

// The excess is the distance between the centres plus the attachment's radius minus the current
// radius. Half of it is added to the radius and the centre moves by the same amount, so the far
// side of the old sphere stays where it was.
TEST_F(AnimationAttachmentTest, SpheresGrowByHalfTheExcessTowardsTheAttachment)
{
    AttTestKind xKind;
    struct Case
    {
        Kelto_Vector_3 c;
        f32 r;
        Kelto_Vector_3 xCentre;
        f32 fRadius;
    };
    // In the first case the spheres reach from -1 to 1 and from 1 to 3 along x. The result, centre
    // 1 and radius 2, reaches from -1 to 3 and holds both.
    const Case axCases[] = {
        {Kelto_Vector_3(2.0f, 0.0f, 0.0f), 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 2.0f},  // 3 - 1 excess 2
        {Kelto_Vector_3(0.2f, 0.0f, 0.0f), 0.5f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f},  // inside
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), 3.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 2.0f},  // same centre
        {Kelto_Vector_3(0.0f, 9.0f, 0.0f), -1.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f}, // no sphere
    };
    for (const Case& k : axCases)
    {
        // Works without a link, since the test sphere comes from the attachment's own fields.
        xKind.m_xSphereCentre = k.c;
        xKind.m_fSphereRadius = k.r;
        Kelto_Vector_3 C(0.0f, 0.0f, 0.0f);
        f32 R = 1.0f;
        xKind.GrowBoundingSphere(C, R);
        EXPECT_ATT_VEC_NEAR(C, k.xCentre.x, k.xCentre.y, k.xCentre.z, 1e-6f);
        EXPECT_NEAR(R, k.fRadius, 1e-6f);
    }

    // The animation's coarse sphere takes its attachments in.
    Kelto_Animation& rxParent = Make(AttTestSkin("at_sphere", {{0x10, -1, {}}}));
    rxParent.GetBoundsData().UpdateBoundingSpheres(rxParent);
    // Measured before anything is attached, as the base for the comparison below.
    const f32 fAlone = rxParent.GetCoarseBoundingSphereRadius();
    AttTestKind xFar;
    xFar.m_xSphereCentre = Kelto_Vector_3(20.0f, 0.0f, 0.0f);
    xFar.m_fSphereRadius = 1.0f;
    ASSERT_TRUE(xFar.LinkToAnimation(&rxParent, 0x10u, false));
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Maths::IdentityMatrix3x3);
    rxParent.GetBoundsData().UpdateBoundingSpheres(rxParent);
    // The far sphere reaches to 21 along x. Half the excess over a small skin is much more than 5,
    // so the check needs no exact radius.
    EXPECT_GT(rxParent.GetCoarseBoundingSphereRadius(), fAlone + 5.0f);
    // So does the tight sphere of the section boxes: the excess is 20 + 1 - r, half of it added.
    rxParent.Update(0.0f, true);
    // Switches the attachment's sphere off while it stays linked, so the tight radius can be
    // measured for the skin alone.
    xFar.m_fSphereRadius = -1.0f;
    rxParent.GetBoundsData().UpdateSectionSpheres(rxParent);
    const f32 fTight = rxParent.GetBoundsData().GetSectionRadius();
    const Kelto_Vector_3 xTightCentre = rxParent.GetBoundingSphereCentre();
    rxParent.Update(0.0f, true);
    // Placed relative to the measured centre, so the distance is exactly 20 and the excess is 21 -
    // fTight whatever the tight sphere turns out to be.
    xFar.m_xSphereCentre = xTightCentre + Kelto_Vector_3(20.0f, 0.0f, 0.0f);
    xFar.m_fSphereRadius = 1.0f;
    rxParent.GetBoundsData().UpdateSectionSpheres(rxParent);
    EXPECT_NEAR(rxParent.GetBoundsData().GetSectionRadius(), fTight + (21.0f - fTight) * 0.5f, 1e-4f);
    EXPECT_NEAR(rxParent.GetBoundingSphereCentre().x, xTightCentre.x + (21.0f - fTight) * 0.5f, 1e-4f);
    xFar.Unlink();
}

// A parent that does not precede its bone is reported and the bone takes its own pose entry.
TEST_F(AnimationAttachmentTest, BoneTransformsForAttachmentsAreBoundedByTheSkinAndItsParents)
{
    Kelto_Hierarchy* pxSkin = AttTestSkin("at_bad_parent", {{0x10, 2, Kelto_Vector_3(1.0f, 0.0f, 0.0f)}}, 3);
    // Bones must come after their parents in the skin. Here bone 2 is its own parent, so a walk up
    // the chain would not reach a root.
    pxSkin->GetSkeleton().m_aiParentBones[2] = 2;
    // Capturing starts before the animation is made, so the report is caught at whichever step it
    // is raised.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Animation& rxParent = Make(pxSkin);
    AttTestKind xKind;
    ASSERT_TRUE(xKind.LinkToAnimation(&rxParent, 0x10u, false));
    rxParent.UpdateAttachmentTransforms();
    EXPECT_TRUE(xAsserts.Has("iParentIndex >= 0 && iParentIndex < i"));
    // Bone 2's own entry: (1, 0, 0) turned 90° about z, so the marker lands at (1, 1, 0).
    Kelto_Vector_3 P;
    // With bone 1 as a proper parent, bone 2 would be at (1, 1, 0) turned 180 degrees and the
    // marker at (0, 1, 0). The point (1, 1, 0) shows that the parent was left out.
    ASSERT_TRUE(xKind.GetModelSpaceTransform(&P, nullptr));
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 1.0f, 0.0f, 1e-5f);
    xKind.Unlink();
}

// Bone -1 hangs the attachment at its offset in model space; other bones outside the skin are refused.
TEST_F(AnimationAttachmentTest, BoneKindsTakeBoneMinusOneAsTheModelAndRefuseBonesOutsideTheSkin)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_bone", {}));
    // The parent is both moved and turned, so an offset left in model space could not pass for a
    // world position.
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 3.0f, 0.0f), AttTestMatrix(AT_RZ90));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_bone_child", {}));
    struct Case
    {
        s32 iBone;
        bool bPlaced;
        Kelto_Vector_3 xWorld;
    };
    // Offset (1, 0, 0): model (1, 0, 0) for bone -1 -> world (0, 4, 0); bone 1 at (1, 0, 0) turned
    // about z puts it at model (1, 1, 0) -> world (-1, 4, 0).
    const Case axCases[] = {{-1, true, Kelto_Vector_3(0.0f, 4.0f, 0.0f)},
                            {1, true, Kelto_Vector_3(-1.0f, 4.0f, 0.0f)},
                            {-2, false, {}},
                            {2, false, {}},
                            {128, false, {}}};
    for (const Case& c : axCases)
    {
        Kelto_AnimationAttachment_BoneRelativeAnimation xKind(&rxChild, false, false);
        // The link itself succeeds even for a bone the skin does not have. The refusal comes when
        // a transform is asked for, so a successful LinkToBone does not prove that the bone is
        // valid.
        ASSERT_TRUE(xKind.LinkToBone(&rxParent, Kelto_Vector_3(1.0f, 0.0f, 0.0f), AT_ID, c.iBone, false));
        Kelto_TestAssertCapture xAsserts;
        // A value no case expects, so an output that was left alone can be recognised.
        Kelto_Vector_3 P(7.0f, 7.0f, 7.0f);
        EXPECT_EQ(xKind.GetWorldTransform(&P, nullptr), c.bPlaced) << c.iBone;
        if (c.bPlaced)
        {
            EXPECT_ATT_VEC_NEAR(P, c.xWorld.x, c.xWorld.y, c.xWorld.z, 1e-5f);
            // The carried child is checked as well as the returned point, since both must agree on
            // where the attachment stands.
            EXPECT_ATT_VEC_NEAR(rxChild.GetPosition(), c.xWorld.x, c.xWorld.y, c.xWorld.z, 1e-5f);
        }
        else
        {
            // The skin has bones 0 and 1, so 2 is the first index past the end. The report names
            // the refused index.
            EXPECT_TRUE(xAsserts.Has("Invalid bone index (" + std::to_string(c.iBone) + ")")) << c.iBone;
            EXPECT_ATT_VEC_NEAR(P, 7.0f, 7.0f, 7.0f, 0.0f);
        }
        xKind.Unlink();
    }

    // A bone kind linked at a marker instead follows the marker, as the marker kinds do.
    Kelto_Animation& rxMarked = Make(AttTestSkin("at_bone_marked", {{0x10, 1, Kelto_Vector_3(0.0f, 0.0f, 2.0f)}}));
    Kelto_AnimationAttachment_BoneRelativeAnimation xAtMarker(&rxChild, false, false);
    ASSERT_TRUE(xAtMarker.LinkToAnimation(&rxMarked, 0x10u, false));
    Kelto_Vector_3 P;
    ASSERT_TRUE(xAtMarker.GetModelSpaceTransform(&P, nullptr));
    // Bone 1 stands at (1, 0, 0), and its turn about z leaves the marker's (0, 0, 2) unchanged.
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 0.0f, 2.0f, 1e-5f);
    // After linking at a marker the bone index is that of the marker's bone.
    EXPECT_EQ(xAtMarker.GetBoneIndex(), 1);
    xAtMarker.Unlink();
}

// ---------------------------------------------------------------------------
// Carried animations

TEST_F(AnimationAttachmentTest, CarriedChildAdvancesOncePerFrameAndTakesOnePendingStep)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_step", {{0x10, -1, {}}}));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_step_child", {}));
    AttTestStepController* pxController = new AttTestStepController(0x61, KAC_FLAG_ENABLED, 10);
    ASSERT_TRUE(rxChild.GetControllerData().AddControllerAnimation(pxController, nullptr, nullptr, rxChild));
    Kelto_AnimationAttachment_Animation xCarrier(&rxChild, false);
    ASSERT_TRUE(xCarrier.LinkToAnimation(&rxParent, 0x10u, false));
    // Drops whatever steps were recorded while linking, so the counts start from a known state.
    pxController->m_afSteps.clear();

    // Two updates in the same frame: the first goes through, the second is dropped, and its 0.1 is
    // not added to a later step.
    xCarrier.Update(0.1f, false);
    xCarrier.Update(0.1f, false);
    EXPECT_EQ(pxController->m_afSteps.size(), 1u) << "once per frame";
    // Forcing passes the gate even though the child has already advanced in this frame.
    xCarrier.Update(0.2f, true);
    EXPECT_EQ(pxController->m_afSteps.size(), 2u) << "forced";
    m_xClock.StepFrames(1);
    // The pending 0.5 replaces the 0.1 of the next update and is then used up, as the update in
    // the following frame gets its own 0.1 again.
    xCarrier.SetPendingTimeStep(0.5f);
    xCarrier.Update(0.1f, false);
    m_xClock.StepFrames(1);
    xCarrier.Update(0.1f, false);
    EXPECT_EQ(pxController->m_afSteps, (std::vector<f32>{0.1f, 0.2f, 0.5f, 0.1f}));

    // The parent's update reaches its attachments every call, so the gate is the attachment's.
    m_xClock.StepFrames(1);
    // The parent passes both calls on, but only one new step is recorded, taking the list from 4
    // to 5.
    rxParent.Update(0.25f, false);
    rxParent.Update(0.25f, false);
    EXPECT_EQ(pxController->m_afSteps.size(), 5u);
    xCarrier.Unlink();
}

// A child that is merely carried belongs to someone else, so a clone cannot share it. It makes its
// own copy, parented to the new animation, and takes that copy with it when deleted.
TEST_F(AnimationAttachmentTest, CloneOfABorrowedChildOwnsACopyAndDestroysOnlyThat)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_own", {{0x10, -1, {}}}));
    Kelto_Animation& rxNew = Make(AttTestSkin("at_own_new", {{0x10, -1, {}}}));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_own_child", {}));
    // Counts destroyed controllers, which shows whether the child, the copy or both were
    // destroyed.
    Kelto_TestAnimController::Destroyed() = 0;
    ASSERT_NE(Kelto_TestAnimController::Add(rxChild, 0x61, 10, nullptr), nullptr);
    Kelto_AnimationAttachment_Animation xCarrier(&rxChild, false);
    ASSERT_TRUE(xCarrier.LinkToAnimation(&rxParent, 0x10u, false));
    auto* pxClone = static_cast<Kelto_AnimationAttachment_Animation*>(xCarrier.Clone(&rxNew));
    ASSERT_NE(pxClone, nullptr);
    EXPECT_TRUE(pxClone->OwnsAnimationCopy());
    ASSERT_NE(pxClone->GetAnimation(), &rxChild);
    EXPECT_EQ(pxClone->GetAnimation()->GetParent(), &rxNew);
    EXPECT_EQ(rxChild.GetParent(), &rxParent);
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), 0);
    // The clone was not put in rxNew's list, so the test deletes it directly.
    delete pxClone;
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), 1) << "the copy's controller went with the copy";
    // The original child must keep its controller and its parent after the clone is gone.
    EXPECT_NE(rxChild.GetControllerAnimation(0x61), nullptr);
    EXPECT_EQ(rxChild.GetParent(), &rxParent);

    // A copy of the parent carries clones of its attachments, owned and deleted with it.
    {
        // Copying an animation clones its attachments along with it. The inner scope destroys the
        // copy, which brings the controller count from 1 to 2.
        Kelto_Animation xCopy(rxParent);
        ASSERT_NE(xCopy.GetFirstAttachment(), nullptr);
        EXPECT_NE(xCopy.GetFirstAttachment()->GetAnimation(), &rxChild);
        EXPECT_EQ(xCopy.GetFirstAttachment()->GetAnimation()->GetParent(), &xCopy);
    }
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), 2);
    xCarrier.Unlink();
    EXPECT_EQ(rxChild.GetParent(), nullptr);
}

// The link has to be undone from both ends. A dying child takes its attachment out of the parent's
// list, or the parent would hold a pointer to freed memory; a dying parent deletes the child it
// owns.
TEST_F(AnimationAttachmentTest, ChildDestroyedWhileCarriedLeavesItsParent)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_die", {{0x10, -1, {}}}));
    Kelto_Animation* pxChild = new Kelto_Animation(AttTestSkin("at_die_child", {})->GetHashID());
    ASSERT_TRUE(rxParent.AttachAnimation(pxChild, 0x10u, true, 3));
    ASSERT_NE(rxParent.FindAttachmentByID(3), nullptr);
    delete pxChild;
    // The attachment was made by AttachAnimation, so the test holds no pointer to it and can only
    // look at the list.
    EXPECT_EQ(rxParent.GetFirstAttachment(), nullptr);
    // An owned child goes with its parent.
    Kelto_Animation* pxParent = new Kelto_Animation(AttTestSkin("at_die", {})->GetHashID());
    // The skin at_die already exists with marker 0x10 from the start of this test. The empty list
    // in the repeated call changes nothing, and the attach below finds its marker.
    Kelto_Animation* pxOwned = new Kelto_Animation(AttTestSkin("at_die_child", {})->GetHashID());
    ASSERT_TRUE(pxParent->AttachAnimation(pxOwned, 0x10u, true, 4));
    // Only the parent is deleted here, since deleting pxOwned as well would free it twice.
    delete pxParent;
}

TEST_F(AnimationAttachmentTest, AttachedEntitiesRecurseThroughChildrenWithoutAnEntity)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_entities", {{0x10, -1, {}}}));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_entities_child", {{0x30, -1, {}}}));
    // The case depends on this: the child has no entity, so the call must go on to the child's own
    // attachments.
    ASSERT_EQ(rxChild.GetEntityGuid(), KELTO_ANIMATION_NO_ENTITY);
    Kelto_AnimationAttachment_Animation xCarrier(&rxChild, false);
    ASSERT_TRUE(xCarrier.LinkToAnimation(&rxParent, 0x10u, false));
    AttTestKind xGrandChild;
    ASSERT_TRUE(xGrandChild.LinkToAnimation(&rxChild, 0x30u, false));
    AttTestKind xUnlinked;
    xCarrier.UpdateAttachedEntities();
    // Exactly 1, so the grandchild was reached through the child and not visited twice.
    EXPECT_EQ(xGrandChild.m_iEntityUpdates, 1);
    xGrandChild.Unlink();
    xCarrier.Unlink();
}

TEST_F(AnimationAttachmentTest, CarriedChildFollowsTheMarkerWithRootMotionAndPivotsFallBack)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_root", {{0x10, -1, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}}));
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(5.0f, 0.0f, 0.0f), AttTestMatrix(AT_RZ90));
    Kelto_Animation& rxChild = Make(AttTestSkin("at_root_child", {}));
    AttTestRootDeltaController* pxMoving = new AttTestRootDeltaController(0x61, KAC_FLAG_ENABLED, 10);
    ASSERT_TRUE(rxChild.GetControllerData().AddControllerAnimation(pxMoving, nullptr, nullptr, rxChild));
    // Set before the update that blends it into the pose; a later change would not show until the
    // next update.
    pxMoving->m_xDelta = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    rxChild.Update(0.0f, true);
    Kelto_Vector_3 xDelta;
    // Confirms that the child has a root delta. Without one, both cases below would give the same
    // point.
    ASSERT_TRUE(rxChild.GetRootDeltaTransform(&xDelta, nullptr));

    struct Case
    {
        bool bApplyRootMotion;
        Kelto_Vector_3 xModel;
    };
    // The marker is at (0, 0, 1). With root motion the child's delta of 1 along x is added, giving
    // (1, 0, 1); without it the marker's own point remains.
    const Case axCases[] = {{true, Kelto_Vector_3(1.0f, 0.0f, 1.0f)}, {false, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}};
    for (const Case& c : axCases)
    {
        Kelto_AnimationAttachment_Animation xCarrier(&rxChild, false);
        // Set before linking, so the first placement already uses the right mode.
        xCarrier.SetApplyRootMotion(c.bApplyRootMotion);
        ASSERT_TRUE(xCarrier.LinkToAnimation(&rxParent, 0x10u, false));
        Kelto_Vector_3 P;
        ASSERT_TRUE(xCarrier.GetModelSpaceTransform(&P, nullptr));
        EXPECT_ATT_VEC_NEAR(P, c.xModel.x, c.xModel.y, c.xModel.z, 1e-5f);
        // The child stands at the world form of that point (turned about z, moved by 5 along x).
        EXPECT_ATT_VEC_NEAR(rxChild.GetPosition(), 5.0f - c.xModel.y, c.xModel.x, c.xModel.z, 1e-5f);
        xCarrier.Unlink();
    }

    // A pivot whose pivot bone the child does not have is placed as the plain kind.
    Kelto_AnimationAttachment_AnimationPivot xPivot(&rxChild, false, 9, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(xPivot.LinkToAnimation(&rxParent, 0x10u, false));
    // A missing pivot bone may be reported; the capture takes such reports, and the test does not
    // check them.
    Kelto_TestAssertCapture xAsserts;
    xPivot.Update(0.0f, true);
    rxParent.UpdateAttachmentTransforms();
    Kelto_Vector_3 P;
    ASSERT_TRUE(xPivot.GetModelSpaceTransform(&P, nullptr));
    // The same point as the plain attachment gives with root motion, since this one was not told
    // to leave it out.
    EXPECT_ATT_VEC_NEAR(P, 1.0f, 0.0f, 1.0f, 1e-5f);
    // The pivot offset is captured from the pivot bone, and without that bone the flag must stay
    // clear.
    EXPECT_FALSE(xPivot.GetPivotWord() & Kelto_AnimationAttachment_AnimationPivot::PIVOT_OFFSET_CAPTURED);
    EXPECT_NE(xPivot.GetTypeID(), Kelto_AnimationAttachment_Animation(&rxChild, false).GetTypeID());
    xPivot.Unlink();
}

// Changing one slot searches the markers of all attachments again, also those linked to other
// slots, and the lowest slot with the marker wins.
TEST_F(AnimationAttachmentTest, ReplacingASkinMovesAttachmentsToTheEarliestSlotWithTheirMarker)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_reskin0", {}));
    rxParent.SetSkin(AttTestSkin("at_reskin1_old", {{0x50, -1, {}}})->GetHashID(), 1);
    rxParent.SetSkin(AttTestSkin("at_reskin2", {{0x40, -1, {}}, {0x60, -1, {}}})->GetHashID(), 2);
    // Starts on slot 2 at index 1, behind 0x40.
    AttTestKind xOnSkin2;
    ASSERT_TRUE(xOnSkin2.LinkToAnimation(&rxParent, 0x60u, false));
    AttTestKind xLost;
    ASSERT_TRUE(xLost.LinkToAnimation(&rxParent, 0x50u, false));
    ASSERT_EQ(xOnSkin2.GetSkinIndex(), 2);
    Kelto_TestAssertCapture xAsserts;
    // The new skin has 0x60 but no 0x50. The first attachment moves to slot 1 although slot 2
    // still has its marker, and the second finds its marker nowhere.
    rxParent.SetSkin(AttTestSkin("at_reskin1_new", {{0x70, -1, {}}, {0x60, -1, {}}})->GetHashID(), 1);
    EXPECT_EQ(xOnSkin2.GetSkinIndex(), 1);
    EXPECT_EQ(xOnSkin2.GetMarkerIndex(), 1);
    EXPECT_EQ(xLost.GetSkinIndex(), 1) << "a marker no skin has keeps its old place";
    // The old index is kept as a plain number, so it now refers to 0x70, the first marker of the
    // new skin.
    EXPECT_EQ(xLost.GetMarkerIndex(), 0);
    EXPECT_TRUE(xAsserts.Has("iNewMarkerIndex != -1"));
    xLost.Unlink();
    xOnSkin2.Unlink();
}

// Marker 0x99 is on the parent and on both carried children at different places, so the returned
// point shows who answered. An ID of -1 asks without a filter.
TEST_F(AnimationAttachmentTest, MarkerQueriesWithAnIDAskOnlyThatAttachment)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_id", {{0x10, -1, Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
                                                           {0x11, -1, Kelto_Vector_3(0.0f, 2.0f, 0.0f)},
                                                           {0x99, -1, Kelto_Vector_3(9.0f, 0.0f, 0.0f)}}));
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 10.0f), AttTestMatrix(AT_RZ90));
    Kelto_Animation* pxFive =
        new Kelto_Animation(AttTestSkin("at_id_five", {{0x99, -1, Kelto_Vector_3(1.0f, 0.0f, 0.0f)}})->GetHashID());
    Kelto_Animation* pxSix =
        new Kelto_Animation(AttTestSkin("at_id_six", {{0x99, -1, Kelto_Vector_3(3.0f, 0.0f, 0.0f)}})->GetHashID());
    // Attached with true, so the children belong to the parent and the test does not delete them.
    ASSERT_TRUE(rxParent.AttachAnimation(pxFive, 0x10u, true, 5));
    ASSERT_TRUE(rxParent.AttachAnimation(pxSix, 0x11u, true, 6));
    struct Case
    {
        s32 iID;
        bool bWorld;
        Kelto_Vector_3 xExpected;
    };
    // For ID 5 the carrying marker at (0, 0, 1) plus the child's (1, 0, 0) gives (1, 0, 1). In
    // world space the turn makes it (0, 1, 1), and the parent's height of 10 gives (0, 1, 11).
    const Case axCases[] = {
        {-1, false, Kelto_Vector_3(9.0f, 0.0f, 0.0f)},  // own skin first
        {5, false, Kelto_Vector_3(1.0f, 0.0f, 1.0f)},   // only the attachment with ID 5
        {6, false, Kelto_Vector_3(3.0f, 2.0f, 0.0f)},
        {5, true, Kelto_Vector_3(0.0f, 1.0f, 11.0f)},   // turned about z, raised by 10
    };
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 P;
        ASSERT_TRUE(rxParent.GetMarkerPointTransform(0x99u, &P, nullptr, c.bWorld, c.iID)) << c.iID;
        EXPECT_ATT_VEC_NEAR(P, c.xExpected.x, c.xExpected.y, c.xExpected.z, 1e-5f);
        // The cached query must agree with the computed one for the same ID and space.
        ASSERT_TRUE(rxParent.GetCachedMarkerPointTransform(0x99u, &P, nullptr, c.bWorld, c.iID)) << c.iID;
        EXPECT_ATT_VEC_NEAR(P, c.xExpected.x, c.xExpected.y, c.xExpected.z, 1e-5f);
    }
    Kelto_Vector_3 xUntouched(7.0f, 7.0f, 7.0f);
    // No attachment has ID 8. The query fails and does not fall back to the parent's own marker,
    // which does exist.
    EXPECT_FALSE(rxParent.GetMarkerPointTransform(0x99u, &xUntouched, nullptr, false, 8));
    EXPECT_ATT_VEC_NEAR(xUntouched, 7.0f, 7.0f, 7.0f, 0.0f);
    // Marker index 1 is 0x11, where the attachment with ID 6 hangs.
    EXPECT_EQ(rxParent.FindAttachmentByMarkerIndex(1), rxParent.FindAttachmentByID(6));
    rxParent.DestroyAttachments();
    EXPECT_EQ(rxParent.GetFirstAttachment(), nullptr);
}

TEST_F(AnimationAttachmentTest, LineOfSightReachesOnlyAttachmentsThatAreTested)
{
    Kelto_Animation& rxParent = Make(AttTestSkin("at_los", {{0x10, -1, Kelto_Vector_3(0.0f, 0.0f, 5.0f)}}));
    AttTestKind xTested;
    AttTestKind xSkipped;
    xTested.SetID(12);
    // Testing is switched on per attachment; xSkipped keeps the default and must not be asked.
    xTested.SetLineOfSightTested(true);
    ASSERT_TRUE(xTested.LinkToAnimation(&rxParent, 0x10u, false));
    ASSERT_TRUE(xSkipped.LinkToAnimation(&rxParent, 0x10u, false));
    // A ray that misses the parent's own sphere still reaches the tested attachment.
    Kelto_LOS_InputData xQuery(Kelto_Vector_3(50.0f, 50.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0);
    Kelto_LOS_Result xResult;
    // Starts the result at the largest distance, so the hit at 0.5 counts as nearer.
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    EXPECT_TRUE(rxParent.TestLineOfSight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, xQuery,
                                         xResult));
    EXPECT_EQ(xTested.m_iLineTests, 1);
    EXPECT_EQ(xSkipped.m_iLineTests, 0);
    // The attachment's own test sets only the distance, so the parent filled in the ID of the
    // attachment that was hit.
    EXPECT_EQ(xResult.m_iPartID, 12);
    EXPECT_EQ(xResult.m_iSectionIndex, -1) << "the marker has no bone";
    xSkipped.Unlink();
    xTested.Unlink();
}

// Attaching at the offset GetTransformRelativeToBone gives leaves the child where it was.
TEST_F(AnimationAttachmentTest, AttachingAtTheRelativeTransformKeepsTheChildInPlace)
{
    // Three bones, so bone 2 stands at (1, 1, 0) turned 180 degrees and the offset has to undo a
    // real turn and shift.
    Kelto_Animation& rxParent = Make(AttTestSkin("at_relative", {}, 3));
    rxParent.SetPositionAndOrientation(Kelto_Vector_3(2.0f, 0.0f, 0.0f), AttTestMatrix(AT_RX90));
    Kelto_Animation* pxChild = new Kelto_Animation(AttTestSkin("at_relative_child", {})->GetHashID());
    // The wanted place in the parent's model space. From bone 2 this is (0, 1, 3) away, which the
    // bone's half turn makes (0, -1, 3) as an offset.
    const Kelto_Vector_3 p(1.0f, 2.0f, 3.0f);
    const Kelto_Quat q = AT_RX90 * AT_RZ90;
    ASSERT_TRUE(rxParent.AttachAnimationToBoneAtTransform(pxChild, p, q, 2, true, 7));
    Kelto_AnimationAttachment* pxAttachment = rxParent.FindAttachmentByID(7);
    ASSERT_NE(pxAttachment, nullptr);
    EXPECT_EQ(pxAttachment->GetBoneIndex(), 2);
    Kelto_Vector_3 P;
    Kelto_Matrix_3x3 M;
    // The attachment applies bone and offset together, and the result must be p and q again, not
    // the offset.
    ASSERT_TRUE(pxAttachment->GetModelSpaceTransform(&P, &M));
    EXPECT_ATT_VEC_NEAR(P, p.x, p.y, p.z, 1e-5f);
    EXPECT_TRUE(M.ApproxEquals(AttTestMatrix(q), 1e-5f));
    // The child itself stands at the world form.
    const Kelto_Vector_3 W = p * rxParent.GetOrientation() + rxParent.GetPosition();
    // The turn about x makes (1, 2, 3) into (1, -3, 2), and the parent's 2 along x gives (3, -3,
    // 2).
    EXPECT_ATT_VEC_NEAR(pxChild->GetPosition(), W.x, W.y, W.z, 1e-5f);
}

// ---------------------------------------------------------------------------
// Container instance on a container mesh's marker

namespace
{
// The "Attachment" part instance and its child instance, recording what reaches the child.
class AttTestContainerPart : public Kelto_AnimationAttachment_ContainerPart
{
public:
    bool HasDefinitionTransform() const override { return m_bDefinitionTransform; }
    void ApplyDefinitionTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const override
    {
        // Adds one unit along z without regard to the orientation, then turns on the right-hand
        // side, so the test can check each effect by itself.
        rxPosition = rxPosition + Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        rxOrientation = rxOrientation * AttTestMatrix(AT_RX90);
    }
    bool HasChildInstance() const override { return m_bChild; }
    // One entry per call, so the list's length shows whether an unchanged transform was held back.
    void SetChildWorldTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        m_axMoves.push_back(xPosition);
        m_xLastOrientation = xOrientation;
    }
    void RenderChild(u32 uRenderFlags) override { m_auRenders.push_back(uRenderFlags); }
    void VisitChild(Kelto_AnimationVisitor&, bool, u32) override {}
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        // Does not depend on m_bChild, so the sphere is answered even while the child is switched
        // off.
        rxCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rfRadius = 2.0f;
        return true;
    }
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return GetBoundingSphere(rxCentre, rfRadius);
    }

    bool m_bDefinitionTransform = false;
    bool m_bChild = true;
    std::vector<Kelto_Vector_3> m_axMoves;
    Kelto_Matrix_3x3 m_xLastOrientation = Kelto_Maths::IdentityMatrix3x3;
    std::vector<u32> m_auRenders;
};
} // namespace

// The attachment remembers the last transform it gave and compares before giving a new one. The
// cases go through the first update, a repeat, a tiny move, a real move, the definition's
// transform and a missing child.
TEST_F(AnimationAttachmentTest, ContainerInstanceMovesItsChildOnlyWhenTheMarkerMoves)
{
    Kelto_Animation& rxMesh = Make(AttTestSkin("at_container", {{0x10, -1, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
                                                                {0x20, -1, Kelto_Vector_3(2.0f, 0.0f, 0.0f)}}));
    AttTestContainerPart xPart;
    // The attachment points to a part on the stack, while the mesh belongs to the fixture and
    // outlives it. The attachments must therefore be destroyed before this test returns.
    auto* pxAttachment = new Kelto_AnimationAttachment_ContainerInstance_Internal(&xPart);
    EXPECT_FALSE(pxAttachment->IsLineOfSightTested());
    ASSERT_TRUE(pxAttachment->LinkToAnimation(&rxMesh, 0x10u, true));
    // At the origin with the identity: the first update moves the child all the same.
    rxMesh.UpdateAttachmentTransforms();
    // The identity at the origin equals a freshly initialised transform, so comparison alone would
    // skip it; the first update must be let through regardless.
    ASSERT_EQ(xPart.m_axMoves.size(), 1u);
    EXPECT_ATT_VEC_NEAR(xPart.m_axMoves[0], 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(xPart.m_xLastOrientation.ApproxEquals(Kelto_Maths::IdentityMatrix3x3, 1.0e-7f));
    rxMesh.UpdateAttachmentTransforms();
    // A shift of 5e-4 is longer than 1e-6, but its square is 2.5e-7, so the limit behaves like one
    // on the squared distance.
    rxMesh.SetPositionAndOrientation(Kelto_Vector_3(5.0e-4f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    rxMesh.UpdateAttachmentTransforms();
    EXPECT_EQ(xPart.m_axMoves.size(), 1u) << "the same transform within 1e-6 is not given again";
    // Three units are far over the limit, so the child gets its second transform.
    rxMesh.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 3.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    rxMesh.UpdateAttachmentTransforms();
    ASSERT_EQ(xPart.m_axMoves.size(), 2u);
    EXPECT_ATT_VEC_NEAR(xPart.m_axMoves[1], 0.0f, 3.0f, 0.0f, 1e-6f);

    // A definition with a transform of its own moves the child off the marker.
    xPart.m_bDefinitionTransform = true;
    // The marker's transform equals the last one, but the definition adds 1 along z and a turn, so
    // the child's transform differs and is given again.
    pxAttachment->Render(Kelto_Vector_3(0.0f, 3.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, 0x40u);
    ASSERT_EQ(xPart.m_axMoves.size(), 3u);
    EXPECT_ATT_VEC_NEAR(xPart.m_axMoves[2], 0.0f, 3.0f, 1.0f, 1e-6f);
    EXPECT_TRUE(xPart.m_xLastOrientation.ApproxEquals(AttTestMatrix(AT_RX90), 1e-6f));
    // The child is rendered once, with the flags passed through unchanged.
    EXPECT_EQ(xPart.m_auRenders, (std::vector<u32>{0x40u}));

    // Without a child instance nothing is moved or rendered.
    xPart.m_bChild = false;
    // The position differs from the last one, so only the missing child holds back the move and
    // the render.
    pxAttachment->Render(Kelto_Vector_3(9.0f, 9.0f, 9.0f), Kelto_Maths::IdentityMatrix3x3, 0x40u);
    // The new marker is at (2, 0, 0), a change that would have counted as a move with a child
    // present.
    pxAttachment->Relink(&rxMesh, 0x20u, true);
    rxMesh.UpdateAttachmentTransforms();
    EXPECT_EQ(xPart.m_axMoves.size(), 3u);
    EXPECT_EQ(xPart.m_auRenders.size(), 1u);

    // The mesh's sphere asks the part.
    Kelto_Vector_3 c;
    f32 r = 0.0f;
    EXPECT_TRUE(pxAttachment->GetBoundingSphere(c, r));
    // The value comes from the part unchanged, hence the exact comparison.
    EXPECT_EQ(r, 2.0f);

    // A clone reports and is hollow.
    Kelto_Animation& rxOther = Make(AttTestSkin("at_container_other", {{0x20, -1, {}}}));
    Kelto_TestAssertCapture xAsserts;
    auto* pxClone = static_cast<Kelto_AnimationAttachment_ContainerInstance_Internal*>(pxAttachment->Clone(&rxOther));
    EXPECT_TRUE(xAsserts.Has("Cloning of Kelto_AnimationAttachment_ContainerInstance_Internal not fully implemented"));
    ASSERT_NE(pxClone, nullptr);
    // The clone has the new parent but no part, so each of its methods has to cope with a null
    // part; the sphere query answers false.
    EXPECT_EQ(pxClone->GetAttachmentInstance(), nullptr);
    EXPECT_EQ(pxClone->GetParentAnimation(), &rxOther);
    EXPECT_FALSE(pxClone->GetBoundingSphere(c, r));
    // The clone is put in the list by hand and marked to go with its parent, so that detaching
    // deletes it.
    rxOther.SetFirstAttachment(pxClone);
    pxClone->SetDeleteWithParent(true);
    // Updating and rendering a clone without a part must simply do nothing.
    rxOther.UpdateAttachmentTransforms();
    pxClone->RenderAt(0);
    rxOther.DetachAllAttachments(true);
    // Removes the first attachment while xPart still exists. Left on the mesh, it would outlive
    // the part it points to.
    rxMesh.DestroyAttachments();
    EXPECT_EQ(rxMesh.GetFirstAttachment(), nullptr);
}
