/*
 * Checks one animation object end to end: its skins, transform, copying, controller tree, hash
 * lookups and bone steps. A fixture builds a fresh four-bone animation for each test, while the
 * skins sit in a shared set under fixed names and can outlive a test. Tests hang groups and stub
 * controllers in the tree, call Update to advance it, and only then ask for bones, root motion or
 * combined flags. Much of the checking compares counters: the change count moves with an update,
 * the bone versions catch up with it when bones are posed, and the store version moves when a hash
 * would find something else.
 */
#include "kelto/independent/animation/kelto_animation.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// Leaves the pose alone and counts its calls, so a test can tell whether a bone step went as far
// as solving.
class InstanceTestSolver : public Kelto_Animation_IK_Solver
{
public:
    void Update(Kelto_Animation&, Kelto_Hierarchy_Tween&) override { ++m_iSolves; }
    int m_iSolves = 0;
};

// Asking again for a name can hand back the skin made earlier. The flag then keeps its boxes as
// they are, so the size given on a later call for the same name has no effect. A null skin is
// passed straight back.
Kelto_Hierarchy* InstanceTestSkinWithBoxes(const char* szName, s32 iBones, f32 fSize)
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szName, iBones);
    if (pxSkin && !pxSkin->m_bHasSectionBoundingBoxes)
    {
        // One box per bone, so that a box can be indexed by its bone number.
        pxSkin->m_axSectionBoundingBoxes.resize(static_cast<std::size_t>(iBones));
        for (Kelto_Hierarchy_SectionBoundingBox& xBox : pxSkin->m_axSectionBoundingBoxes)
        {
            // The box has to start empty, so that the two opposite corners alone decide it: a size
            // of 2 gives -2 to 2 on every axis.
            xBox.m_xBB.SetEmpty();
            xBox.m_xBB.Enclose(Kelto_Vector_3(-fSize, -fSize, -fSize));
            xBox.m_xBB.Enclose(Kelto_Vector_3(fSize, fSize, fSize));
            xBox.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
        }
        pxSkin->m_bHasSectionBoundingBoxes = true;
    }
    return pxSkin;
}

// Holds what the tests share: a stepped clock, the first skin and an animation wearing it in slot
// 0.
class AnimationInstanceTest : public ::testing::Test
{
protected:
    // The skins come first because the animation is given a hash, not a pointer, and looks its
    // skin up. The second skin matches the first in bone count and can share an animation with it;
    // the third has five bones so that it can be refused.
    void SetUp() override
    {
        m_pxSkin = InstanceTestSkinWithBoxes("instance_test_skin", 4, 1.0f);
        InstanceTestSkinWithBoxes("instance_test_skin_b", 4, 2.0f);
        Kelto_TestAnimationSkin("instance_test_skin_c", 5);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        // Moves past the frame of construction, so a test's first unforced Update falls on a new
        // frame.
        m_xClock.StepFrames(1);
    }
    Kelto_Animation_ControllerData& Data() { return m_pxAnimation->GetControllerData(); }
    // Hands the blend over: if the hash is refused the helper deletes it and returns null, so
    // callers must not use the blend afterwards. A null parent means the root group.
    Kelto_TestAnimController* Add(u32 uHash, u32 uPriority, Kelto_AnimationBlend* pxBlend,
                                  Kelto_AnimationController_Group* pxParent = nullptr)
    {
        return Kelto_TestAnimController::Add(*m_pxAnimation, uHash, uPriority, pxBlend, pxParent);
    }

    // Declared before the animation, so it is destroyed after it and the clock is still there
    // while the animation is torn down.
    Kelto_TestClock m_xClock;
    // Not owned: the skin belongs to the skin set, and the fixture does not delete it.
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
};
} // namespace

// Pins the state the other tests start from: the root group exists without being asked for, and
// the skin given to the constructor already counts.
TEST_F(AnimationInstanceTest, ANewAnimationHoldsItsRootGroup)
{
    Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup();
    ASSERT_TRUE(pxRoot);
    EXPECT_EQ(pxRoot->GetHashID(), 0x003580E2u);
    EXPECT_EQ(pxRoot->GetFlags(), 0x20001u);
    EXPECT_EQ(pxRoot->GetPriority(), 0x4000u);
    EXPECT_EQ(pxRoot->GetOwner(), m_pxAnimation.get());
    // The same value is expected of a copy further down, which shows there that the source's guid
    // was not carried over.
    EXPECT_EQ(m_pxAnimation->GetEntityGuid(), 999u);
    EXPECT_EQ(m_pxAnimation->GetSkinCount(), 1u);
    EXPECT_EQ(Data().GetBoneDataVersion(), 0u);
}

// Slot 0 fixes the bone count that later slots must match, and a refused skin must leave its slot
// and the skin count as they were.
TEST_F(AnimationInstanceTest, SkinSlotsAreCheckedAndMergeTheirBoxes)
{
    {
        // The capture has to exist before the animation, because the report comes out of the
        // constructor.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Animation xNoSkin(0);
        EXPECT_TRUE(xAsserts.Has("Kelto_Animation::Initialise() called with no skin."));
        xAsserts.Clear();
        // The skin itself exists and is refused only because slot 0 is still empty.
        xNoSkin.SetSkin(Kelto_GetHashID("instance_test_skin_b"), 1);
        EXPECT_TRUE(xAsserts.Has("You must set skin 0 on an animation before setting any others"));
        EXPECT_EQ(xNoSkin.GetSkin(1), nullptr);
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // Five bones against the four of slot 0, so the slot stays null.
        m_pxAnimation->SetSkin(Kelto_GetHashID("instance_test_skin_c"), 1);
        EXPECT_TRUE(xAsserts.Has("All Skins on animation must contain the same number of bones"));
        EXPECT_EQ(m_pxAnimation->GetSkin(1), nullptr);
        // Clearing an empty slot is silent.
        xAsserts.Clear();
        m_pxAnimation->SetSkin(0, 2);
        EXPECT_EQ(xAsserts.Count(), 0u);
    }
    // With a single skin there is nothing to merge, so the answer is null rather than that skin's
    // own boxes.
    EXPECT_EQ(m_pxAnimation->GetMergedSectionBoxes(), nullptr);
    m_pxAnimation->SetSkin(Kelto_GetHashID("instance_test_skin_b"), 1);
    EXPECT_EQ(m_pxAnimation->GetSkinCount(), 2u);
    const Kelto_Bounding_Box* pxMerged = m_pxAnimation->GetMergedSectionBoxes();
    ASSERT_TRUE(pxMerged);
    // Half sizes of 1 and 2 merge to the wider reach, 2, on all four bones.
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(pxMerged[u].MaxX, 2.0f);
    // A hash of 0 empties the slot. That leaves one skin, and the merged boxes must go with the
    // second.
    m_pxAnimation->SetSkin(0, 1);
    EXPECT_EQ(m_pxAnimation->GetSkinCount(), 1u);
    EXPECT_EQ(m_pxAnimation->GetMergedSectionBoxes(), nullptr);

    Kelto_TestAssertCapture xAsserts;
    // A hash that finds no skin is reported and must not be counted as a filled slot.
    m_pxAnimation->SetSkin(0xDEADBEEFu, 1);
    EXPECT_TRUE(xAsserts.Has("Skin 'unknown' (0xdeadbeef) not found"));
    EXPECT_EQ(m_pxAnimation->GetSkinCount(), 1u);
}

TEST_F(AnimationInstanceTest, MarkersAreFoundOnAnySkin)
{
    Kelto_Hierarchy* pxSecond = Kelto_Animation_System::FindSkin(Kelto_GetHashID("instance_test_skin_b"));
    ASSERT_TRUE(pxSecond);
    // The skin may still carry the marker from an earlier run of this test; adding it again would
    // pile up duplicates.
    if (pxSecond->GetSkeleton().m_axMarkerPoints.empty())
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.SetName("instance_test_muzzle");
        pxSecond->GetSkeleton().m_axMarkerPoints.push_back(xMarker);
    }
    const u32 uMuzzle = Kelto_GetHashID("instance_test_muzzle");
    // The first skin has no such marker, so the later success can only come from slot 1.
    EXPECT_FALSE(m_pxAnimation->HasMarker(uMuzzle));
    m_pxAnimation->SetSkin(pxSecond->GetHashID(), 1);
    EXPECT_TRUE(m_pxAnimation->HasMarker(uMuzzle));
    // Guards against an answer that merely says whether the skins have markers at all.
    EXPECT_FALSE(m_pxAnimation->HasMarker(Kelto_GetHashID("instance_test_elsewhere")));
}

// Counts are taken relative to the start. One unforced update counts per frame, while a forced one
// counts even within the same frame.
TEST_F(AnimationInstanceTest, UpdatesAdvanceOncePerFrameUnlessForced)
{
    const u32 uStart = Data().GetChangeCount();
    m_pxAnimation->Update(-1.0f, false);
    // Same frame and not forced, so the count stays at one above the start.
    m_pxAnimation->Update(-1.0f, false);
    EXPECT_EQ(Data().GetChangeCount(), uStart + 1);

    m_xClock.StepFrames(1);
    m_pxAnimation->UpdateAndPlaySounds(0.1f, true);
    EXPECT_EQ(m_pxAnimation->GetLastSoundFrame(), Kelto_Timers::GetFrameNumber());
    // Forced again in the same frame: one from before plus two forced updates makes three.
    m_pxAnimation->UpdateAndPlaySounds(0.1f, true);
    EXPECT_EQ(Data().GetChangeCount(), uStart + 3);

    // An inactive root advances nothing, so no step runs again.
    Data().RefreshBoneData(*m_pxAnimation, 0);
    // Taken after the refresh, when the bones are already up to date with the change count.
    const u32 uVersion = Data().GetBoneDataVersion();
    m_pxAnimation->GetRootControllerGroup()->Disable();
    m_xClock.StepFrames(1);
    m_pxAnimation->Update(0.1f, false);
    EXPECT_EQ(Data().GetChangeCount(), uStart + 3);
    // Nothing has changed since the refresh, so there is nothing to pose: the call returns false
    // and the version stays.
    EXPECT_FALSE(Data().UpdateBoneData(*m_pxAnimation, 1, 3, 1));
    EXPECT_EQ(Data().GetBoneDataVersion(), uVersion);
}

// The transform count tells readers whether the animation has moved, so a shift of 0.0005 must not
// raise it, while a real move or a turn on the spot must.
TEST_F(AnimationInstanceTest, SmallMovesKeepTheTransformCount)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(0.0005f, 0.0f, 0.0f), xIdentity);
    EXPECT_EQ(m_pxAnimation->GetTransformChangeCount(), 0u);
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(1.0f, 2.0f, 3.0f), xIdentity);
    EXPECT_EQ(m_pxAnimation->GetTransformChangeCount(), 1u);
    EXPECT_EQ(m_pxAnimation->GetWorldPosition().y, 2.0f);
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetIdentity();
    // A quarter turn about z: the x axis (1, 0, 0) goes to (0, 1, 0).
    xTurned.e11 = 0.0f;
    xTurned.e12 = -1.0f;
    xTurned.e21 = 1.0f;
    xTurned.e22 = 0.0f;
    // The position is the same as before, so the rotation alone has to raise the count from 1 to
    // 2.
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(1.0f, 2.0f, 3.0f), xTurned);
    EXPECT_EQ(m_pxAnimation->GetTransformChangeCount(), 2u);
    EXPECT_NEAR(m_pxAnimation->GetOrientationQuat().RotateVector(Kelto_Vector_3(1.0f, 0.0f, 0.0f)).y, 1.0f, 1e-6f);
}

// The quaternion must match the latest matrix whenever it is read, whether or not it was read
// between moves, and a copy must not depend on its source having been read first.
TEST_F(AnimationInstanceTest, TheRotationFollowsEveryMoveAndACopyMadeBeforeItIsRead)
{
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetIdentity();
    xTurned.e11 = 0.0f;
    xTurned.e12 = -1.0f;
    xTurned.e21 = 1.0f;
    xTurned.e22 = 0.0f;
    // The opposite quarter turn, which takes the x axis to minus y, so the two turns differ in the
    // sign of y.
    Kelto_Matrix_3x3 xBack;
    xBack.SetIdentity();
    xBack.e11 = 0.0f;
    xBack.e12 = 1.0f;
    xBack.e21 = -1.0f;
    xBack.e22 = 0.0f;
    const Kelto_Vector_3 xAxis(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(m_pxAnimation->GetOrientationQuat().RotateVector(xAxis).x, 1.0f, 1e-6f) << "unmoved";
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(1.0f, 0.0f, 0.0f), xTurned);
    // Copied after the move but before anyone has read the new rotation from the source.
    Kelto_Animation xCopy(*m_pxAnimation);
    EXPECT_NEAR(xCopy.GetOrientationQuat().RotateVector(xAxis).y, 1.0f, 1e-6f);
    EXPECT_NEAR(m_pxAnimation->GetOrientationQuat().RotateVector(xAxis).y, 1.0f, 1e-6f);
    // Read once, moved again: the next read follows the second move; the copy keeps its own.
    m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(2.0f, 0.0f, 0.0f), xBack);
    EXPECT_NEAR(m_pxAnimation->GetOrientationQuat().RotateVector(xAxis).y, -1.0f, 1e-6f);
    EXPECT_NEAR(xCopy.GetOrientationQuat().RotateVector(xAxis).y, 1.0f, 1e-6f);
}

// Look and bone settings travel with a copy; the guid and the parent do not, and the controllers
// are cloned rather than shared.
TEST_F(AnimationInstanceTest, ACopyCarriesOwnerDataButNotIdentity)
{
    m_pxAnimation->SetEntityGuid(1234);
    m_pxAnimation->SetTintColour(0.25f, 0.5f, 0.75f, false);
    m_pxAnimation->SetAlpha(0.5f, false);
    // The array is handed over; the test does not free it.
    m_pxAnimation->SetSkinElements(new u8[3]{1, 0, 1}, 3);
    // Above the top of the range on purpose: the copy is expected to read 1.0.
    m_pxAnimation->SetBoneWeight(2, 1.5f);
    // Bone 70 lies beyond the first 64, so a copy that carried a single 64-bit word of flags would
    // lose it.
    m_pxAnimation->SetBoneExcludedFromLOS(70, true);
    Kelto_Animation xParent(m_pxSkin->GetHashID());
    m_pxAnimation->SetParent(&xParent);
    Kelto_TestAnimController* pxChild = Add(5, 10, nullptr);
    pxChild->m_xBone.m_xPosition = Kelto_Vector_3(0.0f, 3.0f, 0.0f);

    Kelto_Animation xCopy(*m_pxAnimation);
    // Cleared only after the copy, so the copy is made from a source with a parent. It must also
    // happen before the local parent goes out of scope, as the fixture's animation outlives it.
    m_pxAnimation->SetParent(nullptr);
    EXPECT_EQ(xCopy.GetEntityGuid(), 999u);
    EXPECT_EQ(xCopy.GetParent(), nullptr);
    EXPECT_EQ(xCopy.GetTintColour().b, 0.75f);
    EXPECT_EQ(xCopy.GetTintColour().a, 0.5f);
    ASSERT_EQ(xCopy.GetNumSkinElements(), 3);
    EXPECT_FALSE(xCopy.IsSkinElementEnabled(1));
    EXPECT_TRUE(xCopy.IsSkinElementEnabled(2));
    // Setting the weight of bone 2 alone gives weights for all four bones of the skin.
    EXPECT_EQ(xCopy.GetNumBoneWeights(), 4);
    EXPECT_EQ(xCopy.GetBoneWeight(2), 1.0f);
    EXPECT_TRUE(xCopy.AreBoneWeightsSet());
    EXPECT_TRUE(xCopy.IsBoneExcludedFromLOS(70));
    // The copy has its own tree: a clone of the child under its own root.
    Kelto_AnimationController* pxCloned = xCopy.GetControllerAnimation(5);
    // CloneInto builds a new controller with the same hash, flags and priority and adds it to the
    // copy's own data, so hash 5 finds a different object here.
    ASSERT_TRUE(pxCloned);
    EXPECT_NE(pxCloned, pxChild);
    EXPECT_EQ(xCopy.GetRootControllerGroup()->GetFirstChild(), pxCloned);
    EXPECT_EQ(pxCloned->GetOwner(), &xCopy);

    Kelto_TestAssertCapture xAsserts;
    // An index out of range is reported and still reads as enabled, so a bad index does not hide
    // geometry.
    EXPECT_TRUE(xCopy.IsSkinElementEnabled(-1));
    EXPECT_TRUE(xAsserts.Has("Skin element out of range!"));
    Kelto_Animation xNoElements(m_pxSkin->GetHashID());
    // With no element list set, even index 200 reads as enabled.
    EXPECT_TRUE(xNoElements.IsSkinElementEnabled(200));
}

TEST_F(AnimationInstanceTest, HashIDsAreCheckedOrMadeUnique)
{
    Kelto_TestAssertCapture xAsserts;
    // Zero is no valid hash, and without the make-unique flag no other is chosen in its place.
    EXPECT_EQ(m_pxAnimation->CreateControllerGroup(0, KAC_FLAG_ENABLED, 1, nullptr, nullptr), nullptr);
    EXPECT_TRUE(xAsserts.Has("Must specify a valid hash-ID when creating animation-controller groups."));
    // For animations a refusal is the value 0, which is what Add in the test support checks for
    // before building a controller.
    EXPECT_EQ(Data().ChooseControllerAnimationHashID(0, 0), 0u);
    EXPECT_TRUE(xAsserts.Has("Must specify a valid hash-ID when creating animation-controller animations."));

    // With the flag, 0 is only a starting point: the first group gets 1, and the second finds 1
    // taken and gets 2.
    Kelto_AnimationController_Group* pxFirst =
        m_pxAnimation->CreateControllerGroup(0, KAC_FLAG_ENABLED | KAC_FLAG_MAKE_UNIQUE_HASH_ID, 1, nullptr, nullptr);
    Kelto_AnimationController_Group* pxSecond = m_pxAnimation->CreateControllerGroup(
        0, KAC_FLAG_ENABLED | KAC_FLAG_MAKE_UNIQUE_HASH_ID, 1, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxFirst && pxSecond);
    EXPECT_EQ(pxFirst->GetHashID(), 1u);
    EXPECT_EQ(pxSecond->GetHashID(), 2u);
    xAsserts.Clear();
    EXPECT_EQ(m_pxAnimation->CreateControllerGroup(1, KAC_FLAG_ENABLED, 1, nullptr, nullptr), nullptr);
    EXPECT_TRUE(xAsserts.Has("Cannot create a new group - we already have one with the specified hash-ID."));

    // An animation of hash 0 is added under a hash of its own, then the next free one.
    EXPECT_EQ(Kelto_Animation_ControllerData::GetAutoIDForAnimation(0), 0xC1FF0752u);
    const u32 uAuto = Data().ChooseControllerAnimationHashID(Kelto_Animation_ControllerData::GetAutoIDForAnimation(0),
                                                             KAC_FLAG_MAKE_UNIQUE_HASH_ID);
    EXPECT_EQ(uAuto, 0xC1FF0752u);
    // Choosing a hash does not reserve it. Only once a controller is stored under it does the next
    // choice move on by one.
    ASSERT_TRUE(Add(uAuto, 5, nullptr));
    EXPECT_EQ(Data().ChooseControllerAnimationHashID(uAuto, KAC_FLAG_MAKE_UNIQUE_HASH_ID), 0xC1FF0753u);
    xAsserts.Clear();
    EXPECT_EQ(Data().ChooseControllerAnimationHashID(uAuto, 0), 0u);
    EXPECT_TRUE(xAsserts.Has("Cannot create a new animation - we already have one with the specified hash-ID (0xc1ff0752)."));

    // Renaming onto a taken hash fails; onto a free one it moves the entry.
    ASSERT_TRUE(Add(77, 4, new Kelto_AnimationBlend(1.0f)));
    // The failed rename must leave the entry under 77, or the rename after it would have nothing
    // to move.
    EXPECT_FALSE(Data().RenameControllerAnimation(77, uAuto));
    EXPECT_TRUE(Data().RenameControllerAnimation(77, 78));
    EXPECT_EQ(Data().FindControllerAnimation(77), nullptr);
    ASSERT_TRUE(Data().FindControllerAnimation(78));
    // The controller's own hash must follow the entry, since its destructor removes it from the
    // data by that hash.
    EXPECT_EQ(Data().FindControllerAnimation(78)->GetHashID(), 78u);
}

// The tree is group 40 holding group 41 and animation 43, with animations 40 and 42 inside group
// 41. Destroying the top must reach the inner level too.
TEST_F(AnimationInstanceTest, DestroyingAGroupEmptiesBothStoresBelowIt)
{
    Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation->CreateControllerGroup(40, KAC_FLAG_ENABLED, 10, nullptr, nullptr);
    Kelto_AnimationController_Group* pxInner =
        m_pxAnimation->CreateControllerGroup(41, KAC_FLAG_ENABLED, 10, nullptr, pxGroup);
    // Accepted although group 40 exists, because groups and animations are stored apart and may
    // share a hash.
    ASSERT_TRUE(Add(40, 3, nullptr, pxInner));
    ASSERT_TRUE(Add(42, 3, new Kelto_AnimationBlend(1.0f), pxInner));
    ASSERT_TRUE(Add(43, 2, new Kelto_AnimationBlend(1.0f), pxGroup));
    // The root group is not counted.
    EXPECT_EQ(Data().GetNumControllerGroups(), 2u);
    EXPECT_EQ(Data().GetNumControllerAnimations(), 3u);

    // Group 40 and animation 40 share a hash: the group goes, with everything below it.
    EXPECT_TRUE(m_pxAnimation->DestroyController(40));
    EXPECT_EQ(Data().GetNumControllerGroups(), 0u);
    EXPECT_EQ(Data().GetNumControllerAnimations(), 0u);
    EXPECT_EQ(m_pxAnimation->GetRootControllerGroup()->GetChildCount(), 0u);
}

TEST_F(AnimationInstanceTest, TheStoreVersionMovesWithEveryChangeOfTheStores)
{
    // Each step changes what a hash finds; a refused one and a plain update change nothing.
    u64 uLast = Data().GetStoreVersion();
    // Compares with the version at the previous call and then remembers the new one, so it must be
    // called once after each step; a skipped call would credit that step's change to the next.
    auto Moved = [&] {
        const u64 uNow = Data().GetStoreVersion();
        const bool bMoved = uNow != uLast;
        uLast = uNow;
        return bMoved;
    };
    Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation->CreateControllerGroup(50, KAC_FLAG_ENABLED, 10, nullptr, nullptr);
    ASSERT_TRUE(pxGroup);
    EXPECT_TRUE(Moved());
    Kelto_TestAnimController* pxFirst = Add(51, 3, new Kelto_AnimationBlend(1.0f), pxGroup);
    ASSERT_TRUE(pxFirst);
    EXPECT_TRUE(Moved());
    {
        // Takes in the report that the refused duplicate is expected to raise.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(m_pxAnimation->CreateControllerGroup(50, KAC_FLAG_ENABLED, 10, nullptr, nullptr), nullptr);
    }
    EXPECT_FALSE(Moved());
    m_pxAnimation->Update(0.1f, true);
    EXPECT_FALSE(Moved());
    EXPECT_TRUE(Data().RenameControllerAnimation(51, 52));
    EXPECT_TRUE(Moved());
    // A blend replaced in place changes what a controller found before links to; a replacement
    // with nothing to replace (the first child has no tween) changes nothing.
    Kelto_TestAnimController* pxSecond = Add(53, 3, new Kelto_AnimationBlend(1.0f), pxGroup);
    ASSERT_TRUE(pxSecond);
    EXPECT_TRUE(Moved());
    // The second child joined beside the first, so unlike the first it has a tween to replace.
    pxSecond->ReplaceTween(new Kelto_AnimationBlend(0.5f));
    EXPECT_TRUE(Moved());
    pxFirst->ReplaceBlend(new Kelto_AnimationBlend(0.25f));
    EXPECT_TRUE(Moved());
    // The blend given through the first child turns up as the second child's tween, whose weight
    // goes from 0.5 to 0.25.
    EXPECT_EQ(pxSecond->GetTween()->GetWeight(), 0.25f);
    pxFirst->ReplaceTween(new Kelto_AnimationBlend(0.5f));
    EXPECT_FALSE(Moved());
    // The controller added as 51 is now known only by its new hash.
    EXPECT_TRUE(m_pxAnimation->DestroyController(52));
    EXPECT_TRUE(Moved());
    EXPECT_TRUE(m_pxAnimation->DestroyController(50));
    EXPECT_TRUE(Moved());

    // Another tree, even one made in a destroyed one's place, starts on a version of its own.
    m_pxAnimation.reset();
    // The old animation is already destroyed here. Passing the new one to a single reset would
    // build it before deleting the old, and it could not land in the same memory.
    m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
    EXPECT_TRUE(Moved());
}

// Lookups may be answered from kept results, so a kept pointer must not outlive its group and a
// kept miss must not hide a group made later.
TEST_F(AnimationInstanceTest, AGroupFoundByHashIsAlwaysTheOneTheStoreHolds)
{
    // The kept answers are the main thread's: this one.
    Kelto_Platform_RecordMainThread();
    // Hashes 60 and 92 share a set of the kept answers, as do 61 and 93; 93 is never stored.
    auto Find = [&](u32 uHash) { return m_pxAnimation->GetControllerGroup(uHash); };
    // Each with a blend, so that a sibling joins beside it rather than in its place.
    Kelto_AnimationController_Group* pxA = m_pxAnimation->CreateControllerGroup(60, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), nullptr);
    Kelto_AnimationController_Group* pxB = m_pxAnimation->CreateControllerGroup(92, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxA && pxB);
    // Asked before the group exists, so that a miss can be kept and then has to give way once the
    // group is made.
    EXPECT_EQ(Find(61), nullptr);
    // The second round repeats the questions after 60, 92 and 93 have had the chance to push one
    // another out.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Find(60), pxA);
        EXPECT_EQ(Find(92), pxB);
        EXPECT_EQ(Find(93), nullptr);
    }
    // Asked for before it was made, a group is found once made; dropped, it is never given again.
    Kelto_AnimationController_Group* pxC = m_pxAnimation->CreateControllerGroup(61, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), pxA);
    ASSERT_TRUE(pxC);
    EXPECT_EQ(Find(61), pxC);
    EXPECT_TRUE(m_pxAnimation->DestroyController(61));
    EXPECT_EQ(Find(61), nullptr);
    // A group dropped with its parent goes too, and a new one of the same hash is the one found.
    Kelto_AnimationController_Group* pxInner = m_pxAnimation->CreateControllerGroup(62, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), pxA);
    ASSERT_TRUE(pxInner);
    EXPECT_EQ(Find(62), pxInner);
    EXPECT_TRUE(m_pxAnimation->DestroyController(60));
    EXPECT_EQ(Find(60), nullptr);
    // Only 60 was named in the destroy call; 62 went as its child, so its kept answer must go as
    // well.
    EXPECT_EQ(Find(62), nullptr);
    EXPECT_EQ(Find(92), pxB);
    Kelto_AnimationController_Group* pxAgain =
        m_pxAnimation->CreateControllerGroup(60, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxAgain);
    EXPECT_EQ(Find(60), pxAgain);
    // Another thread finds what the store holds too.
    Kelto_AnimationController_Group* pxFromThread = nullptr;
    std::thread xThread([&] { pxFromThread = Find(92); });
    // The join must come before the result is read, since the thread writes it through a
    // reference.
    xThread.join();
    EXPECT_EQ(pxFromThread, pxB);
}

// Covers kept answers under pressure: more hashes than fit, animations that share a group's hash,
// and groups dropped and made again.
TEST_F(AnimationInstanceTest, KeptGroupAnswersOutlastControllersAndMoreHashesThanTheyHoldAndFollowEveryGroupChange)
{
    Kelto_Platform_RecordMainThread();
    auto Find = [&](u32 uHash) { return m_pxAnimation->GetControllerGroup(uHash); };
    // Twenty groups and twenty hashes never stored: more answers than are kept at once.
    std::vector<Kelto_AnimationController_Group*> apxGroups;
    for (u32 u = 0; u < 20; ++u)
    {
        apxGroups.push_back(m_pxAnimation->CreateControllerGroup(70 + u, KAC_FLAG_ENABLED, 10,
                                                                 new Kelto_AnimationBlend(1.0f), nullptr));
        ASSERT_TRUE(apxGroups.back());
    }
    // Reads the vector by reference, so the last call checks the pointer put in slot 5 later on,
    // not the one from the start.
    auto AllFound = [&](const char* szWhen) {
        SCOPED_TRACE(szWhen);
        for (u32 uRound = 0; uRound < 3; ++uRound)
            for (u32 u = 0; u < 20; ++u)
            {
                // As 7 and 20 share no factor, a round visits all twenty indexes once in scattered
                // order: 0, 7, 14, 1, 8 and so on. The round number shifts the starting point.
                const u32 uAt = (u * 7 + uRound) % 20;
                EXPECT_EQ(Find(70 + uAt), apxGroups[uAt]) << uAt;
                EXPECT_EQ(Find(170 + uAt), nullptr) << uAt;
            }
    };
    AllFound("first asks");
    // A few asked every frame, as the handlers ask, while animation controllers come and go,
    // one of them under a group's hash.
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        // Animation 75 goes under group 71, while group 75 sits in slot 5; the group lookup must
        // keep giving the group.
        ASSERT_TRUE(Add(75, 3, new Kelto_AnimationBlend(1.0f), apxGroups[1]));
        EXPECT_EQ(Find(75), apxGroups[5]);
        EXPECT_EQ(Find(71), apxGroups[1]);
        EXPECT_EQ(Find(175), nullptr);
        // Group 71 has no other child, so its first child is the animation just added. Removing it
        // must also clear its entry in the animation store.
        EXPECT_TRUE(apxGroups[1]->RemoveChild(apxGroups[1]->GetFirstChild()));
        EXPECT_EQ(Data().FindControllerAnimation(75), nullptr);
        EXPECT_EQ(Find(75), apxGroups[5]);
    }
    // A group dropped while its answer is kept is not given again; one made under a hash once
    // asked for and not found is found.
    EXPECT_TRUE(m_pxAnimation->DestroyController(75));
    EXPECT_EQ(Find(75), nullptr);
    Kelto_AnimationController_Group* pxNew =
        m_pxAnimation->CreateControllerGroup(175, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxNew);
    EXPECT_EQ(Find(175), pxNew);
    // Dropped again because the final check expects 170 to 189 to find nothing.
    EXPECT_TRUE(m_pxAnimation->DestroyController(175));
    apxGroups[5] =
        m_pxAnimation->CreateControllerGroup(75, KAC_FLAG_ENABLED, 10, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(apxGroups[5]);
    AllFound("after the group changes");
}

// An update makes one change, and the first full ask poses and solves for it; later asks do
// nothing until the next change.
TEST_F(AnimationInstanceTest, BoneStepsRunOncePerChange)
{
    Kelto_TestAnimController* pxChild = Add(5, 10, nullptr);
    InstanceTestSolver xSolver;
    m_pxAnimation->SetIKSolver(&xSolver);
    m_pxAnimation->Update(0.1f, true);
    // Bones 1 to 3 are the whole body of a four-bone skin, bone 0 being the root, so this ask also
    // runs the solver.
    EXPECT_TRUE(Data().UpdateBoneData(*m_pxAnimation, 1, 3, 1));
    EXPECT_FALSE(Data().UpdateBoneData(*m_pxAnimation, 1, 3, 1));
    EXPECT_EQ(xSolver.m_iSolves, 1);

    // A range that ends before it starts does nothing and leaves the change to the next ask.
    m_pxAnimation->Update(0.1f, true);
    EXPECT_FALSE(Data().UpdateBoneData(*m_pxAnimation, 2, 1, 1));
    // The version still lags behind the count, which is what lets the next ask do the work.
    EXPECT_NE(Data().GetBoneDataVersion(), Data().GetChangeCount());
    // Part of the skeleton is posed without solving.
    EXPECT_TRUE(Data().UpdateBoneData(*m_pxAnimation, 1, 2, 1));
    EXPECT_EQ(xSolver.m_iSolves, 1);

    // A last bone past the skin is brought back to its last bone, with a report.
    m_pxAnimation->Update(0.1f, true);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(Data().UpdateBoneData(*m_pxAnimation, 1, 500, 1));
        EXPECT_TRUE(xAsserts.Has("static_cast<int>(uLastBone) < pxAnim->m_apxSkins[0]->NumberOfBones"));
    }
    // 500 was cut to 3 before the controller was asked. The cut range is the whole body again, so
    // the solver runs a second time.
    EXPECT_EQ(pxChild->m_uLastBoneAsked, 3u);
    EXPECT_EQ(xSolver.m_iSolves, 2);

    // Readers in one change pose once, the root in the same walk as the body.
    m_pxAnimation->Update(0.1f, true);
    // Taken relative to this point, because the earlier steps have already posed the child.
    const int iApplied = pxChild->m_iApplyBones;
    Data().RefreshBoneData(*m_pxAnimation, 0);
    Data().RefreshBoneData(*m_pxAnimation, 0);
    EXPECT_EQ(pxChild->m_iApplyBones, iApplied + 1);
    EXPECT_EQ(Data().GetRootBoneVersion(), Data().GetChangeCount());
    // The solver is a local and the fixture's animation outlives it, so the pointer must be taken
    // back before the test ends.
    m_pxAnimation->SetIKSolver(nullptr);
}

// The child's values are set before the update, which gathers the flags; root motion is then
// worked out by a call of its own.
TEST_F(AnimationInstanceTest, RootMotionAndFlagsComeFromTheTree)
{
    Kelto_TestAnimController* pxChild = Add(5, 10, nullptr);
    pxChild->m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    pxChild->m_uEventFlags = 0x10;
    m_pxAnimation->Update(0.1f, true);
    Data().UpdateRootMotion(*m_pxAnimation);
    Kelto_Vector_3 xDelta;
    // The child's ApplyDeltas blends its delta into the pose of the group above it, here the root,
    // which is where the 2 along z is read back.
    ASSERT_TRUE(m_pxAnimation->GetRootControllerGroup()->GetRootVelocity(&xDelta));
    EXPECT_EQ(xDelta.z, 2.0f);
    EXPECT_EQ(m_pxAnimation->GetCombinedControllerFlags(), 0x10u);
    pxChild->Disable();
    // Disabling alone does not touch the combined flags: they keep the value gathered by the last
    // update until the next one runs.
    EXPECT_EQ(m_pxAnimation->GetCombinedControllerFlags(), 0x10u);
    m_pxAnimation->Update(0.1f, true);
    EXPECT_EQ(m_pxAnimation->GetCombinedControllerFlags(), 0u);
}
