/*
 * Checks what an animation answers about its pose: model-space transforms, bone and marker
 * positions, bounds, line of sight, marker velocity and root motion. A test registers a small skin
 * under its own name, makes an animation on it, then starts a new change of the controller tree or
 * writes pose entries by hand, and compares the answers with points worked out on paper. Many
 * answers are cached against a change count, so version numbers and call counters are checked as
 * well as values. A pose written by hand lasts only until the next change is posed, which makes
 * the order of refresh, write and query matter throughout.
 */
#include "kelto/independent/animation/kelto_animation.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation_roottransformsource.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// The sine and cosine of 45°, the half angle that a quaternion for a 90° turn is built from.
const f32 QT_S45 = 0.70710678f;
// 90° about z: (x, y, z) -> (-y, x, z); 90° about x: (x, y, z) -> (x, -z, y).
const Kelto_Quat QT_RZ90(0.0f, 0.0f, QT_S45, QT_S45);
const Kelto_Quat QT_RX90(QT_S45, 0.0f, 0.0f, QT_S45);
const Kelto_Quat QT_ID(0.0f, 0.0f, 0.0f, 1.0f);

// One bone of a test skin, placed relative to its parent; -1 marks the root.
struct QueryTestBone
{
    s32 iParent;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xRotation;
};

// A marker in the space of its bone. With iBone at -1 it hangs from the animation itself, so no
// bone moves it.
struct QueryTestMarker
{
    u32 uHash;
    s32 iBone;
    Kelto_Vector_3 xPosition;
};

// A skin of the skin set (names are unique per test) with its bones' rest pose, markers, one
// section box per bone and a model box.
Kelto_Hierarchy* QueryTestSkin(const char* szName, const std::vector<QueryTestBone>& axBones,
                               const std::vector<QueryTestMarker>& axMarkers = {}, f32 fSectionSize = 0.25f)
{
    // When the call answers false, the skin is returned as it stands and none of the arguments
    // below are applied. Reusing a name with other bones would therefore silently test the old
    // skin.
    Kelto_Hierarchy* pxSkin = nullptr;
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    pxSkin->Initialise(0, static_cast<s32>(axBones.size()));
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    pxSkin->m_axSectionBoundingBoxes.resize(axBones.size());
    pxSkin->m_auBoneHashes.resize(axBones.size());
    for (std::size_t i = 0; i < axBones.size(); ++i)
    {
        const QueryTestBone& b = axBones[i];
        xSkeleton.m_aiParentBones[i] = b.iParent;
        xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{
            {b.xPosition.x, b.xPosition.y, b.xPosition.z}, {b.xRotation.x, b.xRotation.y, b.xRotation.z, b.xRotation.w}};
        Kelto_Hierarchy_SectionBoundingBox& xBox = pxSkin->m_axSectionBoundingBoxes[i];
        xBox.m_xBB = Kelto_Bounding_Box(-fSectionSize, fSectionSize, -fSectionSize, fSectionSize, -fSectionSize,
                                        fSectionSize);
        xBox.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
        // Predictable hashes for lookups by hash: bone 2 is 0x1002, and nothing in a small skin
        // answers to 0x2002.
        pxSkin->m_auBoneHashes[i] = 0x1000u + static_cast<u32>(i);
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    // The same box for each skin, unless a test replaces it: centred on the origin, with a half
    // diagonal of √3.
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    for (const QueryTestMarker& m : axMarkers)
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[0] = m.xPosition.x;
        xMarker.m_afPosition[1] = m.xPosition.y;
        xMarker.m_afPosition[2] = m.xPosition.z;
        // No turn of its own, so a marker's orientation is that of whatever it hangs from.
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        xMarker.m_iBoneIndex = m.iBone;
        xMarker.m_uNameHash = m.uHash;
        xSkeleton.m_axMarkerPoints.push_back(xMarker);
    }
    return pxSkin;
}

// The pose as a controller leaves it, then written over with the given entries.
void QueryTestWritePose(Kelto_Animation& rxAnimation, const std::vector<Kelto_Hierarchy_Tween_Bone>& axEntries,
                        bool bWorldSpace)
{
    // Refreshing first brings the pose up to the current change. Without it, the next query would
    // pose the animation itself and overwrite the entries written below.
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 0);
    Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
    ASSERT_NE(pxPose, nullptr);
    for (std::size_t i = 0; i < axEntries.size(); ++i)
        pxPose->SetBone(static_cast<u32>(i), axEntries[i].m_xPosition, axEntries[i].m_xRotation);
    // Tells readers how to take the entries: as transforms already in the world, or as offsets
    // from the parent bone.
    pxPose->SetPositionDataInWorldspace(bWorldSpace);
}

// A change of the controller tree: every derived value is due again.
void QueryTestNewChange(Kelto_Animation& rxAnimation)
{
    // The step is zero, so no controller time passes; only the change count moves on and cached
    // results become stale.
    rxAnimation.Update(0.0f, true);
}

// Uses w = 1, so the translation of the matrix applies as well as its rotation.
Kelto_Vector_3 QueryTestApply(const Kelto_AMatrix4x4& m, const Kelto_Vector_3& p)
{
    Kelto_AVector4 xOut;
    m.Multiply(Kelto_AVector4(p.x, p.y, p.z, 1.0f), xOut);
    return Kelto_Vector_3(xOut.x, xOut.y, xOut.z);
}

Kelto_Matrix_3x3 QueryTestMatrix(const Kelto_Quat& q)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

// Copies its first argument, because that is often a query that should run only once per check. A
// tolerance of 0 demands equal values.
#define EXPECT_VEC_NEAR(a, bx, by, bz, tol)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        const Kelto_Vector_3 xA_ = (a);                                                                                \
        EXPECT_NEAR(xA_.x, (bx), (tol));                                                                               \
        EXPECT_NEAR(xA_.y, (by), (tol));                                                                               \
        EXPECT_NEAR(xA_.z, (bz), (tol));                                                                               \
    } while (0)

// Starts each test one frame into a test clock and owns the animations it makes.
class AnimationQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override { m_xClock.StepFrames(1); }
    Kelto_Animation& Make(const Kelto_Hierarchy* pxSkin)
    {
        // Held by pointer, so the references handed out stay valid when a later Make grows the
        // vector.
        m_apxAnimations.emplace_back(new Kelto_Animation(pxSkin->GetHashID()));
        return *m_apxAnimations.back();
    }
    // A chain: bone 0 off the origin (never part of the model-space products), bone 1 turned
    // about z, bone 2 turned about x: the two turns do not commute.
    const Kelto_Hierarchy* Chain(const char* szName, const std::vector<QueryTestMarker>& axMarkers = {})
    {
        return QueryTestSkin(szName,
                             {{-1, Kelto_Vector_3(5.0f, 0.0f, 0.0f), QT_RZ90},
                              {0, Kelto_Vector_3(1.0f, 0.0f, 0.0f), QT_RZ90},
                              {1, Kelto_Vector_3(0.0f, 2.0f, 0.0f), QT_RX90}},
                             axMarkers);
    }

    Kelto_TestClock m_xClock;
    // Declared after the clock and so destroyed before it. A test may also clear the vector to end
    // its animations early.
    std::vector<std::unique_ptr<Kelto_Animation>> m_apxAnimations;
};
} // namespace

// ---------------------------------------------------------------------------
// Model-space transforms

TEST_F(AnimationQueriesTest, ModelSpaceOfOneBoneIsOneIdentity)
{
    // The single bone is displaced and turned, yet its transform leaves (1, 2, 3) where it is:
    // bone 0 is the origin of model space, and its own placement goes into the root transform
    // instead.
    Kelto_Animation& rxAnim = Make(QueryTestSkin("qt_ms_one", {{-1, Kelto_Vector_3(3.0f, 0.0f, 0.0f), QT_RZ90}}));
    const Kelto_Animation_ModelSpaceTransforms& xMST = rxAnim.GetModelSpaceTransforms();
    ASSERT_EQ(xMST.GetNumValidTransforms(), 1u);
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(0), Kelto_Vector_3(1.0f, 2.0f, 3.0f)), 1.0f, 2.0f, 3.0f, 1e-6f);
}

TEST_F(AnimationQueriesTest, ModelSpaceMultipliesAlongTheParentChainWithoutBoneZero)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_ms_chain"));
    const Kelto_Animation_ModelSpaceTransforms& xMST = rxAnim.GetModelSpaceTransforms();
    ASSERT_EQ(xMST.GetNumValidTransforms(), 3u);
    // Bone 1: Rz90 then +(1, 0, 0).
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(1), Kelto_Vector_3(1.0f, 0.0f, 0.0f)), 1.0f, 1.0f, 0.0f, 1e-5f);
    // Bone 2: Rx90, +(0, 2, 0), then bone 1's transform (the other order gives other points).
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(2), Kelto_Vector_3(1.0f, 0.0f, 0.0f)), -1.0f, 1.0f, 0.0f, 1e-5f);
    // Traced: Rx90 gives (0, 0, 1), the offset (0, 2, 1), Rz90 (-2, 0, 1), and bone 1's offset
    // (-1, 0, 1).
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(2), Kelto_Vector_3(0.0f, 1.0f, 0.0f)), -1.0f, 0.0f, 1.0f, 1e-5f);
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(0), Kelto_Vector_3(0.0f, 1.0f, 0.0f)), 0.0f, 1.0f, 0.0f, 1e-6f);
    // The root is bone 0 placed by the animation: turned about z and raised.
    Kelto_Matrix_3x3 xTurn = QueryTestMatrix(QT_RZ90);
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 5.0f), xTurn);
    const Kelto_Animation_ModelSpaceTransforms& xMoved = rxAnim.GetModelSpaceTransforms();
    // Bone 0 sits at (5, 0, 0). The animation's turn takes that to (0, 5, 0) and its position
    // raises it to (0, 5, 5); the inverse below must bring the point back to the origin.
    EXPECT_VEC_NEAR(QueryTestApply(xMoved.GetRootTransform(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0.0f, 5.0f, 5.0f, 1e-5f);
    EXPECT_VEC_NEAR(QueryTestApply(xMoved.GetInverseRootTransform(), Kelto_Vector_3(0.0f, 5.0f, 5.0f)), 0.0f, 0.0f, 0.0f,
                    1e-5f);
}

TEST_F(AnimationQueriesTest, ModelSpaceOfAWorldSpacePoseIsEachBoneAfterTheInverseOfBoneZero)
{
    // In a world-space pose the bones are independent of each other, so the parent chain is not
    // multiplied. The root is bone 0's entry alone, without the animation's own placement.
    Kelto_Animation& rxAnim = Make(Chain("qt_ms_world"));
    QueryTestWritePose(rxAnim,
                       {{Kelto_Vector_3(10.0f, 0.0f, 0.0f), QT_RZ90}, {Kelto_Vector_3(10.0f, 3.0f, 0.0f), QT_ID},
                        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), QT_ID}},
                       true);
    const Kelto_Animation_ModelSpaceTransforms& xMST = rxAnim.GetModelSpaceTransforms();
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetRootTransform(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 10.0f, 0.0f, 0.0f, 1e-5f);
    // (1, 0, 0) -> bone 1: (11, 3, 0) -> back by bone 0: (1, 3, 0) turned by -90°: (3, -1, 0).
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(1), Kelto_Vector_3(1.0f, 0.0f, 0.0f)), 3.0f, -1.0f, 0.0f, 1e-5f);
}

// The pose is written over behind the controller data's back: an element that follows it was rebuilt.
TEST_F(AnimationQueriesTest, ModelSpaceRebuildsOncePerPoseChangeAndFollowsSkinsAndCopies)
{
    const Kelto_Hierarchy* pxSmall = QueryTestSkin("qt_ms_small", {{-1, {}, QT_ID}, {0, {}, QT_ID}});
    const Kelto_Hierarchy* pxLarge = QueryTestSkin(
        "qt_ms_large", {{-1, {}, QT_ID}, {0, {}, QT_ID}, {1, {}, QT_ID}, {2, {}, QT_ID}, {3, {}, QT_ID}});
    Kelto_Animation& rxAnim = Make(pxSmall);
    rxAnim.GetModelSpaceTransforms();
    // Written after the transforms were built and without a new change, so bone 1 must still be
    // reported at the origin below.
    rxAnim.GetPose()->SetBone(1, Kelto_Vector_3(0.0f, 3.0f, 0.0f), QT_ID);
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(4.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    const Kelto_Animation_ModelSpaceTransforms& xAgain = rxAnim.GetModelSpaceTransforms();
    // No pose change: the bones are not recomputed, the root follows the animation at every update.
    EXPECT_VEC_NEAR(QueryTestApply(xAgain.GetTransform(1), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_VEC_NEAR(QueryTestApply(xAgain.GetRootTransform(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 4.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_VEC_NEAR(QueryTestApply(xAgain.GetInverseRootTransform(), Kelto_Vector_3(4.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f,
                    1e-6f);
    QueryTestNewChange(rxAnim);
    // The refresh has to come between the change and the write. Written before it, the 3 would be
    // replaced by the rest pose.
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    rxAnim.GetPose()->SetBone(1, Kelto_Vector_3(0.0f, 3.0f, 0.0f), QT_ID);
    // A pose change rebuilds.
    EXPECT_VEC_NEAR(QueryTestApply(rxAnim.GetModelSpaceTransforms().GetTransform(1), Kelto_Vector_3(0.0f, 0.0f, 0.0f)),
                    0.0f, 3.0f, 0.0f, 1e-6f);

    EXPECT_EQ(rxAnim.GetModelSpaceTransforms().GetNumTransforms(), 2u);
    rxAnim.SetSkin(pxLarge->GetHashID(), 0);
    EXPECT_EQ(rxAnim.GetModelSpaceTransforms().GetNumTransforms(), 5u);
    rxAnim.SetSkin(pxSmall->GetHashID(), 0);
    // The array grew to 5 for the large skin and stays that size, so callers must take the number
    // of bones from the valid count, which drops back to 2.
    EXPECT_EQ(rxAnim.GetModelSpaceTransforms().GetNumTransforms(), 5u) << "the array never shrinks";
    EXPECT_EQ(rxAnim.GetModelSpaceTransforms().GetNumValidTransforms(), 2u);

    // A copy made from one animation and updated for another whose bone-data version has the same
    // number must rebuild: it belongs to the other tree now.
    Kelto_Animation& rxSource = Make(pxSmall);
    Kelto_Animation& rxTarget = Make(pxSmall);
    rxSource.GetModelSpaceTransforms();
    rxTarget.GetControllerData().RefreshBoneData(rxTarget, 0);
    // Establishes the trap: with equal version numbers, a copy that compared only the number would
    // take itself for current and keep the source's bones.
    ASSERT_EQ(rxSource.GetControllerData().GetBoneDataVersion(), rxTarget.GetControllerData().GetBoneDataVersion());
    rxTarget.GetPose()->SetBone(1, Kelto_Vector_3(0.0f, 0.0f, 6.0f), QT_ID);
    for (int iForm = 0; iForm < 2; ++iForm)
    {
        SCOPED_TRACE(iForm == 0 ? "assigned" : "copy-constructed");
        Kelto_Animation_ModelSpaceTransforms xAssigned;
        xAssigned = rxSource.GetModelSpaceTransforms();
        Kelto_Animation_ModelSpaceTransforms xConstructed(rxSource.GetModelSpaceTransforms());
        Kelto_Animation_ModelSpaceTransforms& rxCopy = iForm == 0 ? xAssigned : xConstructed;
        EXPECT_EQ(rxCopy.GetNumTransforms(), 2u);
        // Updated for the other animation, the copy must show bone 1 at z = 6, which exists only
        // in the target's pose.
        rxCopy.Update(rxTarget);
        EXPECT_VEC_NEAR(QueryTestApply(rxCopy.GetTransform(1), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 6.0f,
                        1e-6f);
    }
}

TEST_F(AnimationQueriesTest, ModelSpaceWithoutAValidBoneZeroReportsAndKeepsItsContents)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_ms_invalid"));
    // Noted before the damage, to show later that the failed rebuild kept the old version as well
    // as the old matrices.
    const u32 uVersion = rxAnim.GetModelSpaceTransforms().GetBoneDataVersion();
    const Kelto_Vector_3 xBefore =
        QueryTestApply(rxAnim.GetModelSpaceTransforms().GetTransform(2), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    QueryTestNewChange(rxAnim);
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    // Clears the marks that say which bones have been written, so bone 0 counts as missing
    // although the pose itself exists.
    rxAnim.GetPose()->ResetMarks();
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Animation_ModelSpaceTransforms& xMST = rxAnim.GetModelSpaceTransforms();
    EXPECT_TRUE(xAsserts.Has("Code Error - bone zero data not valid"));
    EXPECT_EQ(xMST.GetBoneDataVersion(), uVersion);
    EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(2), Kelto_Vector_3(1.0f, 0.0f, 0.0f)), xBefore.x, xBefore.y,
                    xBefore.z, 1e-6f);

    // Without a root group there is no pose at all.
    rxAnim.GetControllerData().DestroyRootControllerGroup();
    ASSERT_EQ(rxAnim.GetPose(), nullptr);
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 8.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    // Read after the animation moved but before the next query. With no pose that query leaves
    // even the root alone, unlike the case of an unchanged pose, where the root follows each move.
    const Kelto_Vector_3 xRootBefore = QueryTestApply(xMST.GetRootTransform(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const Kelto_Animation_ModelSpaceTransforms& xNoPose = rxAnim.GetModelSpaceTransforms();
    EXPECT_TRUE(xAsserts.Has("Code Error - no tween store"));
    EXPECT_EQ(xNoPose.GetBoneDataVersion(), uVersion);
    EXPECT_VEC_NEAR(QueryTestApply(xNoPose.GetRootTransform(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), xRootBefore.x,
                    xRootBefore.y, xRootBefore.z, 0.0f);
    EXPECT_VEC_NEAR(QueryTestApply(xNoPose.GetTransform(2), Kelto_Vector_3(1.0f, 0.0f, 0.0f)), xBefore.x, xBefore.y,
                    xBefore.z, 1e-6f);
}

// A parent that does not precede its bone, and a skin of more bones than a pose holds, must not
// walk forward or out of the 128-entry arrays.
TEST_F(AnimationQueriesTest, BadParentsAndOversizedSkinsAreBounded)
{
    // Bone 2 names itself as its parent, which would make a walk up the chain loop.
    Kelto_Animation& rxAnim = Make(QueryTestSkin(
        "qt_bad_parent", {{-1, {}, QT_ID}, {0, Kelto_Vector_3(1.0f, 0.0f, 0.0f), QT_ID},
                          {2, Kelto_Vector_3(0.0f, 3.0f, 0.0f), QT_ID}},
        {{0x77, 2, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}}));
    {
        Kelto_TestAssertCapture xAsserts;
        const Kelto_Animation_ModelSpaceTransforms& xMST = rxAnim.GetModelSpaceTransforms();
        EXPECT_TRUE(xAsserts.Has("iParentIndex >= 0 && iParentIndex < i"));
        // After the report, bone 2 is treated as having no parent: its offset (0, 3, 0) stands
        // alone and bone 1's (1, 0, 0) is not added. The bone and marker queries have walks of
        // their own and must come to the same place.
        EXPECT_VEC_NEAR(QueryTestApply(xMST.GetTransform(2), Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0.0f, 3.0f, 0.0f, 1e-6f);
        Kelto_Vector_3 xPosition;
        EXPECT_TRUE(rxAnim.GetBoneTransform(2, &xPosition, nullptr, false));
        EXPECT_VEC_NEAR(xPosition, 0.0f, 3.0f, 0.0f, 1e-6f);
        EXPECT_TRUE(rxAnim.GetMarkerPointTransform(0x77, &xPosition, nullptr, false));
        EXPECT_VEC_NEAR(xPosition, 0.0f, 3.0f, 1.0f, 1e-6f);
    }

    std::vector<QueryTestBone> axMany;
    // Each bone lies 0.1 further along z than its parent, so bone i sits at z = 0.1 * (i + 1).
    for (int i = 0; i < 130; ++i)
        axMany.push_back({i - 1, Kelto_Vector_3(0.0f, 0.0f, 0.1f), QT_ID});
    Kelto_Animation& rxBig = Make(QueryTestSkin("qt_130_bones", axMany, {}, 0.05f));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(rxBig.GetPosedBoneCount(), 128u);
    EXPECT_EQ(rxBig.GetModelSpaceTransforms().GetNumValidTransforms(), 128u);
    // Aimed at z = 12.8, where bone 127 sits, the last one a pose holds. The boxes reach only 0.05
    // to each side, so neither bone 126 at 12.7 nor bone 128 at 12.9 could be hit in its place.
    Kelto_LOS_InputData xQuery(Kelto_Vector_3(0.0f, -5.0f, 12.8f), Kelto_Vector_3(0.0f, 10.0f, 0.0f), 0);
    Kelto_LOS_Result xResult;
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    EXPECT_TRUE(rxBig.TestLineOfSight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, xQuery, xResult));
    EXPECT_EQ(xResult.m_iSectionIndex, 127);
    // Nothing is compared here; the call has to get through a skin with more section boxes than
    // posed bones.
    rxBig.GetBoundsData().UpdateSectionSpheres(rxBig);
    Kelto_Vector_3 xPosition;
    EXPECT_FALSE(rxBig.GetBoneTransform(129, &xPosition, nullptr, false)) << "a bone the pose does not hold";
}

// ---------------------------------------------------------------------------
// Bone-data modifiers

namespace
{
// Records the modifiers by address in the order they are called, so that one comparison checks
// both order and number of calls.
struct QueryTestModifierLog
{
    std::vector<const void*> apUpdates;
    std::vector<const void*> apBoneData;
    u32 uLastBone = 0;
};

// Changes no bone and only logs its calls. The log is held by reference and must outlive the
// modifier.
class QueryTestModifier : public Kelto_Animation_BoneDataModifier
{
public:
    QueryTestModifier(Kelto_Animation* pxAnimation, s32 iUpdate, s32 iBoneData, QueryTestModifierLog& rxLog)
        : Kelto_Animation_BoneDataModifier(pxAnimation, iUpdate, iBoneData), m_rxLog(rxLog)
    {
    }
    void Update(f32) override { m_rxLog.apUpdates.push_back(this); }
    void UpdateBoneData(u32, u32 uLastBone) override
    {
        m_rxLog.apBoneData.push_back(this);
        m_rxLog.uLastBone = uLastBone;
    }
    QueryTestModifierLog& m_rxLog;
};
} // namespace

TEST_F(AnimationQueriesTest, ModifiersAreCalledByAddressAndForgetTheirAnimation)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_modifiers"));
    QueryTestModifierLog xLog;
    // Storage in one array fixes the address order: construct the later one first.
    alignas(QueryTestModifier) unsigned char aucStorage[2][sizeof(QueryTestModifier)];
    QueryTestModifier* pxHigh = new (aucStorage[1]) QueryTestModifier(&rxAnim, 0x1000, 0x1000, xLog);
    QueryTestModifier* pxLow = new (aucStorage[0]) QueryTestModifier(&rxAnim, 0x1000, 0x1000, xLog);
    // Registered with -1 for both callbacks, so it must show up in neither list.
    QueryTestModifier xNowhere(&rxAnim, -1, -1, xLog);

    // The change and the refresh together must call each registered modifier once for Update and
    // once for UpdateBoneData, lowest address first although the higher one was registered first.
    QueryTestNewChange(rxAnim);
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    const std::vector<const void*> apExpected = {pxLow, pxHigh};
    EXPECT_EQ(xLog.apUpdates, apExpected);
    EXPECT_EQ(xLog.apBoneData, apExpected);
    // Three bones, so the last one passed on is bone 2.
    EXPECT_EQ(xLog.uLastBone, 2u);

    // Placement new needs the destructor called by hand, and there is nothing to free. Being
    // destroyed must also take the modifier off the animation's list, or the next change would
    // call into a dead object.
    pxLow->~QueryTestModifier();
    // Assigned rather than replaced, because the modifiers still refer to this object.
    xLog = QueryTestModifierLog();
    QueryTestNewChange(rxAnim);
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    EXPECT_EQ(xLog.apUpdates, std::vector<const void*>{pxHigh});

    // The animation goes first: the modifier's destructor must not touch it.
    m_apxAnimations.clear();
    // The animation cleared the back pointer when it went, so the modifier's own destructor has
    // nothing left to unregister from.
    EXPECT_EQ(pxHigh->GetAnimation(), nullptr);
    pxHigh->~QueryTestModifier();

    Kelto_TestAssertCapture xAsserts;
    QueryTestModifier xInert(nullptr, 0, 0, xLog);
    EXPECT_TRUE(xAsserts.Has("No animation specified"));
    EXPECT_EQ(xInert.GetAnimation(), nullptr);
}

// ---------------------------------------------------------------------------
// Marker points

TEST_F(AnimationQueriesTest, MarkersResolveFromTheFirstSkinThatHasThem)
{
    // Marker 0x20 exists in both skin 1 and skin 2 at different places, so the position returned
    // tells which skin answered.
    const Kelto_Hierarchy* pxSkin0 = Chain("qt_mk_0", {{0x10, -1, Kelto_Vector_3(1.0f, 2.0f, 3.0f)},
                                                       {0x11, 2, Kelto_Vector_3(1.0f, 0.0f, 0.0f)}});
    const Kelto_Hierarchy* pxSkin1 = Chain("qt_mk_1", {{0x20, 1, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}});
    const Kelto_Hierarchy* pxSkin2 = Chain("qt_mk_2", {{0x20, 0, Kelto_Vector_3(0.0f, 0.0f, 9.0f)}});
    Kelto_Animation& rxAnim = Make(pxSkin0);
    rxAnim.SetSkin(pxSkin1->GetHashID(), 1);
    rxAnim.SetSkin(pxSkin2->GetHashID(), 2);
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 5.0f), QueryTestMatrix(QT_RZ90));

    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x10, &xPosition, &xOrientation, false));
    EXPECT_VEC_NEAR(xPosition, 1.0f, 2.0f, 3.0f, 1e-6f);
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x10, &xPosition, &xOrientation, true));
    // The marker has no bone, so only the animation applies: Rz90 takes (1, 2, 3) to (-2, 1, 3),
    // and the position adds 5 along z.
    EXPECT_VEC_NEAR(xPosition, -2.0f, 1.0f, 8.0f, 1e-5f);
    EXPECT_NEAR(xOrientation.e21, 1.0f, 1e-5f);

    // Bone 2 of the chain: (1, 0, 0) -> (-1, 1, 0) in bone 0's space, then bone 0: Rz90, +(5, 0, 0).
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x11, &xPosition, nullptr, false));
    EXPECT_VEC_NEAR(xPosition, 4.0f, -1.0f, 0.0f, 1e-5f);
    // Skin 1's marker on bone 1: (0, 0, 1) -> (1, 0, 1) -> (5, 1, 1).
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x20, &xPosition, nullptr, false));
    // Skin 2's marker, at (0, 0, 9) on bone 0, would have given (5, 0, 9).
    EXPECT_VEC_NEAR(xPosition, 5.0f, 1.0f, 1.0f, 1e-5f);

    // A failed lookup must not leave an entry behind, so the number of cached markers has to stay
    // the same.
    const u32 uCached = rxAnim.GetMarkerPointData().GetNumCached();
    EXPECT_FALSE(rxAnim.GetMarkerPointTransform(0x99, &xPosition, nullptr, false));
    EXPECT_FALSE(rxAnim.GetMarkerPointData().IsCached(0x99));
    EXPECT_EQ(rxAnim.GetMarkerPointData().GetNumCached(), uCached);

    // Empties slot 2. The whole cache goes, not just that slot's markers, since the skin a marker
    // resolves from depends on all slots.
    rxAnim.SetSkin(0, 2);
    EXPECT_EQ(rxAnim.GetMarkerPointData().GetNumCached(), 0u) << "a skin change clears the cache";

    Kelto_TestAssertCapture xAsserts;
    // Slots run from 0 to 2, so 3 is just past the end and must be refused before it is used as an
    // index.
    EXPECT_FALSE(rxAnim.GetMarkerPointTransformByIndex(0, 3, &xPosition, nullptr, true));
    EXPECT_TRUE(xAsserts.Has("iSkinIndex >= 0 && iSkinIndex < KELTO_ANIMATION_SKIN_COUNT"));
}

TEST_F(AnimationQueriesTest, MarkersOfAWorldSpacePoseAnswerAlikeInBothSpaces)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_mk_world", {{0x31, 1, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}}));
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(7.0f, 0.0f, 0.0f), QueryTestMatrix(QT_RX90));
    QueryTestWritePose(rxAnim,
                       {{Kelto_Vector_3(0.0f, 0.0f, 0.0f), QT_ID}, {Kelto_Vector_3(2.0f, 2.0f, 2.0f), QT_RZ90},
                        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), QT_ID}},
                       true);
    Kelto_Vector_3 xModel, xWorld;
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x31, &xModel, nullptr, false));
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x31, &xWorld, nullptr, true));
    // Bone 1 turns (0, 1, 0) into (-1, 0, 0) and adds (2, 2, 2). The animation's own turn and its
    // offset of 7 appear in neither answer. Bone queries differ here: for model space they go back
    // through the animation's inverse.
    EXPECT_VEC_NEAR(xModel, 1.0f, 2.0f, 2.0f, 1e-5f);
    EXPECT_VEC_NEAR(xWorld, xModel.x, xModel.y, xModel.z, 1e-6f);
}

TEST_F(AnimationQueriesTest, MarkerCacheResolvesOncePerBoneDataVersionAndDropsVanishedMarkers)
{
    Kelto_Hierarchy* pxSkin = QueryTestSkin("qt_mk_cache", {{-1, {}, QT_ID}, {0, Kelto_Vector_3(1.0f, 0.0f, 0.0f), QT_ID}},
                                            {{0x41, 1, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}});
    Kelto_Animation& rxAnim = Make(pxSkin);
    Kelto_Animation_MarkerPointData& xData = rxAnim.GetMarkerPointData();
    Kelto_Vector_3 xPosition;
    // Other work may have resolved markers already, so the checks below compare against this
    // starting count.
    const u32 uStart = xData.GetResolveCount();
    // Five questions within one change cost a single resolve. The cached variant below adds none.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x41, &xPosition, nullptr, false));
    EXPECT_EQ(xData.GetResolveCount(), uStart + 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rxAnim.GetCachedMarkerPointTransform(0x41, &xPosition, nullptr, false));
    EXPECT_EQ(xData.GetResolveCount(), uStart + 1);

    QueryTestNewChange(rxAnim);
    ASSERT_TRUE(rxAnim.GetMarkerPointTransform(0x41, &xPosition, nullptr, false));
    EXPECT_EQ(xData.GetResolveCount(), uStart + 2) << "a new change of the tree resolves again";

    // The skin loses the marker without the cache being told.
    pxSkin->GetSkeleton().m_axMarkerPoints[0].m_uNameHash = 0x42;
    QueryTestNewChange(rxAnim);
    // Brings the pose up to date first, so the failures below come from the missing marker and not
    // from a stale pose.
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(rxAnim.GetCachedMarkerPointTransform(0x41, &xPosition, nullptr, false));
        EXPECT_FALSE(rxAnim.GetCachedMarkerPointTransform(0x41, &xPosition, nullptr, false));
        EXPECT_FALSE(rxAnim.GetMarkerPointTransform(0x41, &xPosition, nullptr, false));
        // The first question reports the loss and drops the entry. The other two find nothing
        // cached and nothing in the skin, and fail quietly.
        EXPECT_EQ(xAsserts.Count("Cached marker point 00000041 no longer exists!"), 1u);
        EXPECT_FALSE(xData.IsCached(0x41));
    }
    // Skins live in a shared set beyond this test, so the name is put back.
    pxSkin->GetSkeleton().m_axMarkerPoints[0].m_uNameHash = 0x41;

    Kelto_TestAssertCapture xAsserts;
    // Without an animation the data can only look in its own cache, where 0x41 no longer is: a
    // quiet failure. Asking for world space needs the animation's placement, so that is reported.
    EXPECT_FALSE(xData.GetTransform(0x41, &xPosition, nullptr, nullptr, false));
    EXPECT_FALSE(xAsserts.Has("without parent anim"));
    EXPECT_FALSE(xData.GetTransform(0x41, &xPosition, nullptr, nullptr, true));
    EXPECT_TRUE(xAsserts.Has("Unable to get worldspace marker point without parent anim!"));
}

TEST_F(AnimationQueriesTest, AMarkerPosesTheBodyOnlyAsFarAsItsBoneAndIsNeverOlderThanTheChange)
{
    // A head (bone 2) above a neck and a leg off the hips (bone 4, the last): the eye on the
    // head, the foot on the leg.
    const Kelto_Hierarchy* pxSkin =
        QueryTestSkin("qt_mk_part",
                      {{-1, {}, QT_ID},
                       {0, Kelto_Vector_3(0.0f, 1.0f, 0.0f), QT_ID},
                       {1, Kelto_Vector_3(0.0f, 1.0f, 0.0f), QT_ID},
                       {2, Kelto_Vector_3(0.0f, 1.0f, 0.0f), QT_ID},
                       {1, Kelto_Vector_3(1.0f, 0.0f, 0.0f), QT_ID}},
                      {{0x51, 2, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}, {0x52, 4, Kelto_Vector_3(0.5f, 0.0f, 0.0f)}});
    // Two equal animations: one is asked only for the marker and may pose part of the body, the
    // other is posed in full and supplies the expected values.
    Kelto_Animation& rxPart = Make(pxSkin);
    Kelto_Animation& rxWhole = Make(pxSkin);
    Kelto_TestAnimController* pxPart = Kelto_TestAnimController::Add(rxPart, 0x71, 10, nullptr);
    Kelto_TestAnimController* pxWhole = Kelto_TestAnimController::Add(rxWhole, 0x71, 10, nullptr);
    ASSERT_NE(pxPart, nullptr);
    ASSERT_NE(pxWhole, nullptr);
    for (Kelto_Animation* pxAnim : {&rxPart, &rxWhole})
        pxAnim->SetPositionAndOrientation(Kelto_Vector_3(3.0f, 0.0f, -2.0f), QueryTestMatrix(QT_RZ90));
    Kelto_Animation_ControllerData& xData = rxPart.GetControllerData();
    const Kelto_Quat axTurns[] = {QT_RX90, QT_RZ90, QT_ID};
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        // A new pose every frame: the eye must follow it.
        for (Kelto_TestAnimController* pxController : {pxPart, pxWhole})
        {
            pxController->m_xBone.m_xPosition = Kelto_Vector_3(0.25f * static_cast<f32>(iFrame), 0.5f, 0.0f);
            pxController->m_xBone.m_xRotation = axTurns[iFrame];
        }
        QueryTestNewChange(rxPart);
        QueryTestNewChange(rxWhole);
        rxWhole.GetControllerData().RefreshBoneData(rxWhole, 0);
        Kelto_Vector_3 xExpected, xEye;
        Kelto_Matrix_3x3 xExpectedOrientation, xEyeOrientation;
        ASSERT_TRUE(rxWhole.GetMarkerPointTransform(0x51, &xExpected, &xExpectedOrientation, true));
        // Taken after the expected values are worked out and just before the three questions, so
        // the difference counts only the walks they cause.
        const int iApplied = pxPart->m_iApplyBones;
        SCOPED_TRACE(iFrame);
        for (int iAsk = 0; iAsk < 3; ++iAsk)
        {
            ASSERT_TRUE(rxPart.GetMarkerPointTransform(0x51, &xEye, &xEyeOrientation, true));
            EXPECT_VEC_NEAR(xEye, xExpected.x, xExpected.y, xExpected.z, 1e-5f);
            EXPECT_VEC_NEAR(xEyeOrientation.GetColumn2(), xExpectedOrientation.GetColumn2().x,
                            xExpectedOrientation.GetColumn2().y, xExpectedOrientation.GetColumn2().z, 1e-5f);
        }
        // The root bone and bones 1 to 2 in one walk, once for the three questions; no whole pose.
        EXPECT_EQ(pxPart->m_iApplyBones - iApplied, 1);
        // The eye hangs from bone 2, whose parents are bones 1 and 0, so posing can stop there.
        // Bones 3 and 4 stay unposed.
        EXPECT_EQ(pxPart->m_uLastBoneAsked, 2u);
        // The two numbers match only when the whole pose is current. A partial pose must not claim
        // that, or later readers of bones 3 and 4 would get old data.
        EXPECT_NE(xData.GetBoneDataVersion(), xData.GetChangeCount());
    }

    // The foot needs the whole body: it is posed, and the eye comes from that pose.
    Kelto_Vector_3 xFoot, xExpectedFoot, xEye, xExpected;
    ASSERT_TRUE(rxPart.GetMarkerPointTransform(0x52, &xFoot, nullptr, false));
    ASSERT_TRUE(rxWhole.GetMarkerPointTransform(0x52, &xExpectedFoot, nullptr, false));
    EXPECT_VEC_NEAR(xFoot, xExpectedFoot.x, xExpectedFoot.y, xExpectedFoot.z, 1e-5f);
    EXPECT_EQ(pxPart->m_uLastBoneAsked, 4u);
    EXPECT_EQ(xData.GetBoneDataVersion(), xData.GetChangeCount());
    const int iApplied = pxPart->m_iApplyBones;
    ASSERT_TRUE(rxPart.GetMarkerPointTransform(0x51, &xEye, nullptr, true));
    ASSERT_TRUE(rxWhole.GetMarkerPointTransform(0x51, &xExpected, nullptr, true));
    EXPECT_VEC_NEAR(xEye, xExpected.x, xExpected.y, xExpected.z, 1e-5f);
    // The whole pose already covers bone 2, so this question starts no further walk.
    EXPECT_EQ(pxPart->m_iApplyBones, iApplied);

    // An IK solver with no chain and no root shift leaves the pose alone: the eye is still posed alone.
    Kelto_Animation_IK_Solver xIdle;
    rxPart.SetIKSolver(&xIdle);
    rxPart.SetIKEnabled(true);
    QueryTestNewChange(rxPart);
    ASSERT_TRUE(rxPart.GetMarkerPointTransform(0x51, &xEye, nullptr, true));
    // A solver that is set and enabled does not force the full pose by itself; what counts is
    // whether it may change the pose.
    EXPECT_EQ(pxPart->m_uLastBoneAsked, 2u);
    EXPECT_NE(xData.GetBoneDataVersion(), xData.GetChangeCount());

    // One that moves bones works on the whole pose: with it on, the eye is read from the whole pose.
    class QueryTestIK : public Kelto_Animation_IK_Solver
    {
    public:
        void Update(Kelto_Animation&, Kelto_Hierarchy_Tween&) override { ++m_iUpdates; }
        // Forces the full walk even though Update moves nothing, because the solver could change a
        // bone that the marker depends on.
        bool MayChangePose() const override { return true; }
        int m_iUpdates = 0;
    } xSolver;
    rxPart.SetIKSolver(&xSolver);
    QueryTestNewChange(rxPart);
    ASSERT_TRUE(rxPart.GetMarkerPointTransform(0x51, &xEye, nullptr, true));
    EXPECT_EQ(pxPart->m_uLastBoneAsked, 4u);
    EXPECT_EQ(xSolver.m_iUpdates, 1);
    // The solvers are locals while the animation belongs to the fixture and lives longer, so the
    // pointer is taken back before they go.
    rxPart.SetIKSolver(nullptr);
}

TEST_F(AnimationQueriesTest, OneWalkPosesTheRootAndTheBodyExactlyAsTheirOwnWalksDo)
{
    // Forty bones, so that the walk from the root samples in other blocks than the one from bone 1.
    const u32 uBONES = 40;
    std::vector<QueryTestBone> axBones;
    for (u32 b = 0; b < uBONES; ++b)
        axBones.push_back({static_cast<s32>(b) - 1, Kelto_Vector_3(0.1f * static_cast<f32>(b), 1.0f, 0.0f), QT_ID});
    const Kelto_Hierarchy* pxSkin =
        QueryTestSkin("qt_onewalk", axBones, {{0x61, 20, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}});
    // A whole-body cycle and one that moves only the first twelve bones, each turning between uneven keys.
    const char* const aszAnims[2] = {"qt_onewalk_body", "qt_onewalk_upper"};
    // The shorter cycle leaves bones from 12 on to the other layers, so bones with and without a
    // contribution meet in one walk.
    const s32 aiTracks[2] = {static_cast<s32>(uBONES), 12};
    for (int a = 0; a < 2; ++a)
    {
        Kelto_HierarchyAnim* pxAnim = nullptr;
        // Animations are shared by name; one that already has its tracks is left alone instead of
        // being filled twice.
        if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(aszAnims[a], pxAnim) || !pxAnim->BoneAnims.empty())
            continue;
        pxAnim->Initialise(aiTracks[a], 1.0f, true);
        // Runs up to and including the count, so one more track than the count is filled.
        for (s32 t = 0; t <= aiTracks[a]; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(6, false);
            for (s32 k = 0; k < 6; ++k)
            {
                const f32 fAngle = 0.7f * static_cast<f32>(k) + 0.2f * static_cast<f32>(t + a);
                const Kelto_Vector_3 xAt(0.1f * static_cast<f32>(t), std::sin(fAngle), 0.05f * static_cast<f32>(k));
                // Key times are 0, then (k + 0.3) / 5.5, then 1: about 0, 0.24, 0.42, 0.6, 0.78
                // and 1. The gaps differ, so an error in finding the key or the fraction between
                // keys cannot hide behind even spacing. The quaternion is a turn about y by
                // fAngle.
                pxAnim->SetKeyFrame(xAt, Kelto_Quat(0.0f, std::sin(0.5f * fAngle), 0.0f, std::cos(0.5f * fAngle)),
                                    k == 0 ? 0.0f : (k == 5 ? 1.0f : (static_cast<f32>(k) + 0.3f) / 5.5f), k, t);
            }
        }
        // Comes after all keys are set, since the compressed keys are made from them.
        pxAnim->MakeCompressedKeyFrames();
    }
    // Four animations, each of the same tree: a body cycle; at half weight a group of the body cycle
    // at another phase with the upper-body cycle over it at 0.4; and a test controller through an
    // additive blend at half weight.
    struct Tree
    {
        Kelto_Animation* pxAnimation;
        Kelto_TestAnimController* pxAdditive;
    };
    auto Build = [&] {
        Kelto_Animation& rx = Make(pxSkin);
        // Starts a looped cycle at a given phase. It answers null when no such controller could be
        // made, and the caller's checks then report that.
        auto Play = [&](u32 uHash, int iAnim, Kelto_AnimationBlend* pxBlend, Kelto_AnimationController_Group* pxParent,
                        f32 fStart) {
            auto* px = dynamic_cast<Kelto_AnimationController_Animation*>(rx.CreateControllerAnimation(
                uHash, KAC_FLAG_ENABLED | KACA_FLAG_LOOPED, 1, Kelto_GetHashID(aszAnims[iAnim]), pxBlend, pxParent));
            if (px)
            {
                px->Play();
                px->SetParametricTime(fStart, false);
            }
            return px;
        };
        EXPECT_TRUE(Play(0x81, 0, nullptr, nullptr, 0.0f));
        Kelto_AnimationController_Group* pxGroup =
            rx.CreateControllerGroup(0x82, KAC_FLAG_ENABLED, 5, new Kelto_AnimationBlend(0.5f), nullptr);
        EXPECT_TRUE(pxGroup);
        EXPECT_TRUE(Play(0x83, 0, nullptr, pxGroup, 0.55f));
        EXPECT_TRUE(Play(0x84, 1, new Kelto_AnimationBlend(0.4f), pxGroup, 0.1f));
        Kelto_AnimationBlend* pxAdditiveBlend = new Kelto_AnimationBlend(0.5f);
        pxAdditiveBlend->SetAdditive(true);
        Kelto_TestAnimController* pxAdditive = Kelto_TestAnimController::Add(rx, 0x85, 1, pxAdditiveBlend);
        EXPECT_TRUE(pxAdditive);
        if (pxAdditive)
            pxAdditive->m_xBone.m_xRotation = QT_RX90;
        return Tree{&rx, pxAdditive};
    };
    // Root then body in walks of their own (the bounds asked first), both at once; the same for a
    // marker's part of the body.
    Tree xApart = Build(), xTogether = Build(), xPartApart = Build(), xPartTogether = Build();
    ASSERT_TRUE(xApart.pxAdditive && xTogether.pxAdditive && xPartApart.pxAdditive && xPartTogether.pxAdditive);
    // Compares bones bit by bit instead of within a tolerance: one walk must do the same
    // arithmetic as two, not merely come close. Marks and header are compared as well, since they
    // tell later readers which bones hold data.
    auto Same = [](const Kelto_Hierarchy_Tween& xA, const Kelto_Hierarchy_Tween& xB, u32 uLast) {
        EXPECT_EQ(xA.GetHeader(), xB.GetHeader());
        for (u32 b = 0; b <= uLast; ++b)
        {
            SCOPED_TRACE(b);
            EXPECT_TRUE(xA.IsBoneWritten(b) == xB.IsBoneWritten(b) && xA.IsBoneDeltaOnly(b) == xB.IsBoneDeltaOnly(b));
            EXPECT_EQ(std::memcmp(&xA.GetBone(b), &xB.GetBone(b), sizeof(Kelto_Hierarchy_Tween_Bone)), 0);
        }
    };
    const f32 afSteps[] = {1.0f / 60.0f, 0.3f, 0.45f, 1.0f / 60.0f};
    for (f32 fStep : afSteps)
    {
        SCOPED_TRACE(fStep);
        // All four trees take the same step, so that they differ only in the order of the
        // questions below.
        for (const Tree* px : {&xApart, &xTogether, &xPartApart, &xPartTogether})
            px->pxAnimation->Update(fStep, true);
        const int iApart = xApart.pxAdditive->m_iApplyBones;
        const int iTogether = xTogether.pxAdditive->m_iApplyBones;
        xApart.pxAnimation->GetControllerData().UpdateRootBoneData(*xApart.pxAnimation);
        xApart.pxAnimation->GetControllerData().RefreshBoneData(*xApart.pxAnimation, 0);
        xTogether.pxAnimation->GetControllerData().RefreshBoneData(*xTogether.pxAnimation, 0);
        // The root asked on its own costs a walk and the refresh a second one. The other tree
        // poses both in the first.
        EXPECT_EQ(xApart.pxAdditive->m_iApplyBones - iApart, 2);
        EXPECT_EQ(xTogether.pxAdditive->m_iApplyBones - iTogether, 1);
        Same(*xApart.pxAnimation->GetPose(), *xTogether.pxAnimation->GetPose(), uBONES - 1);
        // The full refresh must record the root as current too, or the bounds would walk the tree
        // again for a bone that is already posed.
        EXPECT_EQ(xTogether.pxAnimation->GetControllerData().GetRootBoneVersion(),
                  xTogether.pxAnimation->GetControllerData().GetChangeCount());

        const int iPartTogether = xPartTogether.pxAdditive->m_iApplyBones;
        // Only this tree has its root posed beforehand. The other one gets root and bones up to 20
        // from the marker question alone.
        xPartApart.pxAnimation->GetControllerData().UpdateRootBoneData(*xPartApart.pxAnimation);
        Kelto_Vector_3 xApartEye, xTogetherEye;
        ASSERT_TRUE(xPartApart.pxAnimation->GetMarkerPointTransform(0x61, &xApartEye, nullptr, true));
        ASSERT_TRUE(xPartTogether.pxAnimation->GetMarkerPointTransform(0x61, &xTogetherEye, nullptr, true));
        EXPECT_EQ(xPartTogether.pxAdditive->m_iApplyBones - iPartTogether, 1);
        EXPECT_EQ(xPartTogether.pxAdditive->m_uLastBoneAsked, 20u);
        Same(*xPartApart.pxAnimation->GetPose(), *xPartTogether.pxAnimation->GetPose(), 20);
        EXPECT_EQ(std::memcmp(&xApartEye, &xTogetherEye, sizeof(xApartEye)), 0);
        // The bounds read the root the walk posed, without a walk of their own.
        xPartTogether.pxAnimation->GetControllerData().UpdateRootBoneData(*xPartTogether.pxAnimation);
        EXPECT_EQ(xPartTogether.pxAdditive->m_iApplyBones - iPartTogether, 1);
    }
}

// ---------------------------------------------------------------------------
// Bounds

TEST_F(AnimationQueriesTest, BoundsFollowTheRootBoneTheSkinsAndTheMovement)
{
    // A radius of -1 marks bounds that have not been worked out, which no real sphere can have.
    EXPECT_EQ(Kelto_Animation_BoundsData().GetRadius(), -1.0f);
    EXPECT_EQ(Kelto_Animation_BoundsData().GetSectionRadius(), -1.0f);

    Kelto_Hierarchy* pxSkin0 = QueryTestSkin("qt_bd_0", {{-1, Kelto_Vector_3(0.5f, 0.0f, 0.0f), QT_ID}});
    Kelto_Hierarchy* pxSkin2 = QueryTestSkin("qt_bd_2", {{-1, {}, QT_ID}});
    // Far larger than skin 0's box, so it would show at once if slot 2 were counted in spite of
    // the gap at slot 1.
    pxSkin2->SetCollisionBox(Kelto_Bounding_Box(-9.0f, 9.0f, -9.0f, 9.0f, -9.0f, 9.0f));
    Kelto_Animation& rxAnim = Make(pxSkin0);
    rxAnim.SetSkin(pxSkin2->GetHashID(), 2);
    Kelto_Animation_BoundsData& xBounds = rxAnim.GetBoundsData();
    xBounds.UpdateBoundingSpheres(rxAnim);
    EXPECT_EQ(xBounds.GetBoundingBox(), Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f))
        << "an empty slot 1 stops the box at skin 0";
    EXPECT_NEAR(xBounds.GetRadius(), std::sqrt(3.0f), 1e-5f);

    const u32 uBoxes = xBounds.GetBoxRebuildCount();
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 4.0f), Kelto_Maths::IdentityMatrix3x3);
    xBounds.UpdateBoundingSpheres(rxAnim);
    // Moving the animation shifts only the sphere's centre; the model-space box is kept.
    EXPECT_EQ(xBounds.GetBoxRebuildCount(), uBoxes);
    EXPECT_VEC_NEAR(xBounds.GetCentre(), 0.0f, 0.0f, 4.0f, 1e-6f);

    // Bone 0 moved 2.5 along x from its bind position carries the skins' boxes.
    QueryTestNewChange(rxAnim);
    // Poses the root for the new change first, so the update below takes the hand-written bone 0
    // instead of posing it again.
    rxAnim.GetControllerData().UpdateRootBoneData(rxAnim);
    rxAnim.GetPose()->SetBone(0, Kelto_Vector_3(3.0f, 0.0f, 0.0f), QT_ID);
    xBounds.UpdateBoundingSpheres(rxAnim);
    // Bone 0 is bound at x = 0.5 and now at 3, a shift of 2.5: -1 to 1 becomes 1.5 to 3.5.
    EXPECT_EQ(xBounds.GetBoundingBox(), Kelto_Bounding_Box(1.5f, 3.5f, -1.0f, 1.0f, -1.0f, 1.0f));
    EXPECT_VEC_NEAR(xBounds.GetCentre(), 2.5f, 0.0f, 4.0f, 1e-6f);

    Kelto_Bounding_Box xWorldBox;
    rxAnim.GetBoundingBox(xWorldBox);
    // The world box encloses the bounding sphere, so its side is 2 * √3 and not the 2 of the model
    // box. It need not change when the animation turns.
    EXPECT_NEAR(xWorldBox.MaxZ - xWorldBox.MinZ, 2.0f * std::sqrt(3.0f), 1e-5f);

    // An IK root offset of some weight shifts the box; none leaves it.
    class QueryTestIK : public Kelto_Animation_IK_Solver
    {
    public:
        void Update(Kelto_Animation&, Kelto_Hierarchy_Tween&) override {}
    } xSolver;
    xSolver.SetRootBoneOffset(Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    // At weight 0 the offset of 10 must have no effect on the box.
    xSolver.SetWeight(0.0f);
    rxAnim.SetIKSolver(&xSolver);
    QueryTestNewChange(rxAnim);
    xBounds.UpdateBoundingBox(rxAnim);
    EXPECT_NEAR(xBounds.GetBoundingBox().MinZ, -1.0f, 1e-6f);
    xSolver.SetWeight(0.5f);
    QueryTestNewChange(rxAnim);
    xBounds.UpdateBoundingBox(rxAnim);
    // -1 + 10 = 9: at half weight the box still moves by the full offset, not by 5. The weight
    // only decides whether the offset counts.
    EXPECT_NEAR(xBounds.GetBoundingBox().MinZ, 9.0f, 1e-6f);
    // Detached before the local solver goes out of scope, as the fixture's animation lives on.
    rxAnim.SetIKSolver(nullptr);
}

TEST_F(AnimationQueriesTest, SectionSphereReachesTheFarthestCornerOfEverySectionBox)
{
    Kelto_Hierarchy* pxSkin = QueryTestSkin("qt_bd_section", {{-1, {}, QT_ID}});
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f));
    // Reaches to x = 4 while the model box ends at 2, so a sphere fitted to the model box alone
    // would leave part of the section outside.
    pxSkin->m_axSectionBoundingBoxes[0].m_xBB = Kelto_Bounding_Box(0.0f, 4.0f, 0.0f, 2.0f, 0.0f, 2.0f);
    Kelto_Animation& rxAnim = Make(pxSkin);
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), QueryTestMatrix(QT_RZ90));
    Kelto_Animation_BoundsData& xBounds = rxAnim.GetBoundsData();
    xBounds.UpdateSectionSpheres(rxAnim);
    // The centre (1, 1, 1) lies inside the section box; its farthest corner is (4, 2, 2).
    EXPECT_NEAR(xBounds.GetSectionRadius(), std::sqrt(11.0f), 1e-5f);
    // The section sphere replaces the smaller model sphere, whose radius would be √3. From the
    // centre, the corner (4, 2, 2) is (3, 1, 1) away, hence √11.
    EXPECT_EQ(xBounds.GetRadius(), xBounds.GetSectionRadius());
    // The model centre (1, 1, 1) turns to (-1, 1, 1) and moves by 10 along x.
    EXPECT_VEC_NEAR(xBounds.GetCentre(), 9.0f, 1.0f, 1.0f, 1e-5f);
    const Kelto_Bounding_Box& b = pxSkin->m_axSectionBoundingBoxes[0].m_xBB;
    // The bits of k choose max or min for x, y and z; k = 5, for example, is (MaxX, MinY, MaxZ).
    for (int k = 0; k < 8; ++k)
    {
        const Kelto_Vector_3 xCorner((k & 1) ? b.MaxX : b.MinX, (k & 2) ? b.MaxY : b.MinY, (k & 4) ? b.MaxZ : b.MinZ);
        EXPECT_LE((xCorner - Kelto_Vector_3(1.0f, 1.0f, 1.0f)).Magnitude(), xBounds.GetSectionRadius() + 1e-5f);
    }
}

// ---------------------------------------------------------------------------
// Transform queries

TEST_F(AnimationQueriesTest, BoneTransformsConvertBetweenModelAndWorldSpace)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_q_bones"));
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 5.0f), QueryTestMatrix(QT_RZ90));
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    ASSERT_TRUE(rxAnim.GetBoneTransform(0, &xPosition, &xOrientation, false));
    // Bone 0 of a model-space pose is its entry.
    EXPECT_VEC_NEAR(xPosition, 5.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(xOrientation.e21, 1.0f, 1e-6f);
    // Bone 2's origin: (0, 2, 0) in bone 1 -> turned (-2, 0, 0) + (1, 0, 0) -> turned by bone 0
    // (0, -1, 0) + (5, 0, 0).
    ASSERT_TRUE(rxAnim.GetBoneTransform(2, &xPosition, nullptr, false));
    EXPECT_VEC_NEAR(xPosition, 5.0f, -1.0f, 0.0f, 1e-5f);
    // World: turned about z by the animation and raised by 5.
    ASSERT_TRUE(rxAnim.GetBoneTransform(2, &xPosition, nullptr, true));
    EXPECT_VEC_NEAR(xPosition, 1.0f, 5.0f, 5.0f, 1e-5f);
    EXPECT_TRUE(rxAnim.GetBoneTransformByHash(0x1002, &xPosition, nullptr, true));
    EXPECT_VEC_NEAR(xPosition, 1.0f, 5.0f, 5.0f, 1e-5f);
    // A hash that no bone has fails without touching the assert count checked later.
    EXPECT_FALSE(rxAnim.GetBoneTransformByHash(0x2002, &xPosition, nullptr, true));

    // A world-space pose answers model space through the animation's inverse.
    QueryTestWritePose(rxAnim,
                       {{Kelto_Vector_3(2.0f, 4.0f, 5.0f), QT_ID}, {Kelto_Vector_3(0.0f, 0.0f, 0.0f), QT_ID},
                        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), QT_ID}},
                       true);
    ASSERT_TRUE(rxAnim.GetBoneTransform(0, &xPosition, &xOrientation, false));
    // Taking off the animation's position leaves (2, 4, 0), and turning back by 90° gives (4, -2,
    // 0).
    EXPECT_VEC_NEAR(xPosition, 4.0f, -2.0f, 0.0f, 1e-5f);
    EXPECT_NEAR(xOrientation.e12, 1.0f, 1e-5f) << "the animation's turn undone";

    Kelto_TestAssertCapture xAsserts;
    // With three bones, 3 is the first index past the end and -1 the first before the start; both
    // are reported.
    EXPECT_FALSE(rxAnim.GetBoneTransform(3, &xPosition, nullptr, true));
    EXPECT_FALSE(rxAnim.GetBoneTransform(-1, &xPosition, nullptr, true));
    EXPECT_EQ(xAsserts.Count("Invalid bone requested"), 2u);
}

TEST_F(AnimationQueriesTest, TransformRelativeToABoneKeepsThePointInPlace)
{
    Kelto_Animation& rxAnim = Make(Chain("qt_q_relative"));
    const Kelto_Vector_3 p(1.0f, 2.0f, 3.0f);
    const Kelto_Quat q = QT_RX90;
    Kelto_Vector_3 xOffset;
    Kelto_Quat xOffsetRotation;
    ASSERT_TRUE(rxAnim.GetTransformRelativeToBone(p, q, 2, xOffset, xOffsetRotation));
    Kelto_Vector_3 B;
    Kelto_Matrix_3x3 M;
    ASSERT_TRUE(rxAnim.GetBoneTransform(2, &B, &M, false));
    const Kelto_Quat Rb(M);
    // Checks by going back: the offset, turned by the bone and added to its position, must land on
    // p again. The expected offset itself need not be known.
    EXPECT_VEC_NEAR(Rb.RotateVector(xOffset) + B, p.x, p.y, p.z, 1e-5f);
    const Kelto_Quat xBack = Rb * xOffsetRotation;
    // q and -q are the same rotation, so the sign of the dot product is ignored.
    EXPECT_NEAR(std::fabs(xBack.Dot(q)), 1.0f, 1e-5f);

    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(rxAnim.GetTransformRelativeToBone(p, q, 3, xOffset, xOffsetRotation));
    EXPECT_TRUE(xAsserts.Has("Invalid bone ID"));
}

TEST_F(AnimationQueriesTest, LineOfSightTestsTheSphereThenTheBoneBoxes)
{
    Kelto_Animation& rxAnim = Make(QueryTestSkin(
        "qt_q_los", {{-1, {}, QT_ID}, {0, Kelto_Vector_3(0.0f, 0.0f, 0.5f), QT_ID}}, {}, 0.25f));
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    const Kelto_Matrix_3x3 xTurn = QueryTestMatrix(QT_RZ90);

    // One ray and what it should meet. iBone is -1 for the sphere, and -2 where nothing is hit.
    // fDistance is a fraction of the ray's length of 10, and is compared only for box hits.
    struct LOSCase
    {
        const char* szName;
        Kelto_Vector_3 xStart;
        bool bSphereOnly;
        bool bScale;
        bool bExcludeBone1;
        bool bHit;
        s32 iBone;
        f32 fDistance;
    };
    // Boxes reach 0.25 from each bone, with bone 1 at z = 0.5. The first ray meets its face at x =
    // -0.25 after 4.75 of 10 units, so 0.475. Excluding bone 1 leaves bone 0's box, which ends at
    // z = 0.25, below the ray. Scaled by 3, bone 1's face moves out to -0.75, so 0.425, while bone
    // 0's box ends at z = 0.75 and still misses the ray at 0.8.
    const LOSCase axCases[] = {
        {"bone 1's box", Kelto_Vector_3(-5.0f, 0.0f, 0.5f), false, false, false, true, 1, 0.475f},
        {"bone 1 excluded", Kelto_Vector_3(-5.0f, 0.0f, 0.5f), false, false, true, false, -2, 0.0f},
        {"beside the boxes", Kelto_Vector_3(-5.0f, 0.4f, 0.8f), false, false, false, false, -2, 0.0f},
        // Three times the size: the same ray meets bone 1's box, at its larger face.
        {"scaled boxes", Kelto_Vector_3(-5.0f, 0.4f, 0.8f), false, true, false, true, 1, 0.425f},
        {"sphere only", Kelto_Vector_3(-5.0f, 0.0f, 0.5f), true, false, false, true, -1, 0.0f},
        {"past the sphere", Kelto_Vector_3(-5.0f, 0.0f, 9.0f), false, false, false, false, -2, 0.0f},
    };
    for (const LOSCase& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        rxAnim.SetBoneExcludedFromLOS(1, c.bExcludeBone1);
        Kelto_LOS_InputData xQuery(c.xStart, Kelto_Vector_3(10.0f, 0.0f, 0.0f), 0);
        xQuery.m_bBoundingSphereOnly = c.bSphereOnly ? 1u : 0u;
        xQuery.m_bScaleBoneBoxes = c.bScale ? 1u : 0u;
        xQuery.m_xBoxScale = Kelto_Vector_3(3.0f, 3.0f, 3.0f);
        Kelto_LOS_Result xResult;
        xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
        // Set to a value the test itself does not produce on a hit, so a miss is seen to leave the
        // result alone and is not mistaken for the sphere's -1.
        xResult.m_iSectionIndex = -2;
        EXPECT_EQ(rxAnim.TestLineOfSight(xAt, xTurn, xQuery, xResult), c.bHit);
        EXPECT_EQ(xResult.m_iSectionIndex, c.iBone);
        if (c.bSphereOnly)
        {
            // Rebuilds the hit point from the fraction returned; the normal must point from the
            // sphere's centre to it.
            const Kelto_Vector_3 xHit = c.xStart + xQuery.m_xDirection * xResult.m_fDistanceToIntersection;
            Kelto_Vector_3 xExpected = xHit - rxAnim.GetBoundingSphereCentre();
            xExpected.Normalise();
            EXPECT_VEC_NEAR(xResult.m_xNormal, xExpected.x, xExpected.y, xExpected.z, 1e-5f);
            EXPECT_EQ(xResult.m_iPartID, -1);
        }
        else if (c.bHit)
        {
            // Bone 1's box face towards the ray, turned with the animation.
            EXPECT_NEAR(xResult.m_fDistanceToIntersection, c.fDistance, 1e-4f);
            EXPECT_VEC_NEAR(xResult.m_xNormal, -1.0f, 0.0f, 0.0f, 1e-5f);
        }
    }
    rxAnim.SetBoneExcludedFromLOS(1, false);
}

namespace
{
// Moves its bones along x at one unit a second while it plays, and asks for root motion.
class QueryTestMovingController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    void Update(f32 fTimeStep, bool) override { m_xBone.m_xPosition.x += fTimeStep; }
    // The clone takes over the bone's position reached so far, so that it moves on from there.
    // m_xDelta is not copied.
    Kelto_AnimationController* CloneInto(Kelto_Animation& rxAnimation) const override
    {
        QueryTestMovingController* pxClone = new QueryTestMovingController(GetHashID(), GetFlags(), GetPriority());
        pxClone->m_xBone = m_xBone;
        rxAnimation.GetControllerData().AddControllerAnimation(pxClone, nullptr, nullptr, rxAnimation);
        return pxClone;
    }
};
} // namespace

TEST_F(AnimationQueriesTest, MarkerVelocityAndRootMotion)
{
    Kelto_Animation& rxAnim = Make(QueryTestSkin("qt_q_velocity", {{-1, {}, QT_ID}, {0, {}, QT_ID}},
                                                 {{0x51, 1, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}}));
    Kelto_Vector_3 xUntouched(7.0f, 7.0f, 7.0f);
    // On failure the output keeps the caller's value, so callers must test the result or set a
    // default first.
    EXPECT_FALSE(rxAnim.GetRootMotion(xUntouched)) << "no controller gives root motion";
    EXPECT_VEC_NEAR(xUntouched, 7.0f, 7.0f, 7.0f, 0.0f);

    // Bone 1 (the marker's) moves at 1 m/s; bone 0 with it, turned with the animation.
    QueryTestMovingController* pxMoving = new QueryTestMovingController(0x61, KAC_FLAG_ENABLED, 10);
    ASSERT_TRUE(rxAnim.GetControllerData().AddControllerAnimation(pxMoving, nullptr, nullptr, rxAnim));
    rxAnim.SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 0.0f), QueryTestMatrix(QT_RZ90));
    QueryTestNewChange(rxAnim);
    // Asking for a velocity looks ahead in time, and that must not count as playing: the last
    // sound frame has to be the same afterwards.
    const u32 uSoundFrame = rxAnim.GetLastSoundFrame();
    Kelto_Vector_3 xVelocity;
    ASSERT_TRUE(rxAnim.GetMarkerPointVelocity(0x51, xVelocity, false));
    // Bone 1 hangs from bone 0 and both move: 2 m/s along x in model space.
    EXPECT_VEC_NEAR(xVelocity, 2.0f, 0.0f, 0.0f, 1e-3f);
    ASSERT_TRUE(rxAnim.GetMarkerPointVelocity(0x51, xVelocity, true));
    // The same 2 m/s along x, turned by the animation's Rz90 onto y.
    EXPECT_VEC_NEAR(xVelocity, 0.0f, 2.0f, 0.0f, 1e-3f);
    EXPECT_EQ(rxAnim.GetLastSoundFrame(), uSoundFrame);

    // Root motion of 1 m/s carries the prediction: world space turns it with the animation.
    pxMoving->m_xDelta = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    QueryTestNewChange(rxAnim);
    Kelto_Vector_3 xMotion;
    ASSERT_TRUE(rxAnim.GetRootMotion(xMotion));
    EXPECT_VEC_NEAR(xMotion, 1.0f, 0.0f, 0.0f, 1e-6f);
    ASSERT_TRUE(rxAnim.GetMarkerPointVelocity(0x51, xVelocity, true));
    // The bones' 2 m/s and the root's 1 m/s both point along x and are turned together, which
    // makes 3 along y.
    EXPECT_VEC_NEAR(xVelocity, 0.0f, 3.0f, 0.0f, 1e-3f);
    EXPECT_FALSE(rxAnim.GetMarkerPointVelocity(0x52, xVelocity, true));
}

TEST_F(AnimationQueriesTest, RootMotionIsGatheredOnceAChangeAndAgainWhenTheTreeChanges)
{
    Kelto_Animation& rxAnim = Make(QueryTestSkin("qt_q_rootonce", {{-1, {}, QT_ID}, {0, {}, QT_ID}}));
    QueryTestMovingController* pxWalk = new QueryTestMovingController(0x71, KAC_FLAG_ENABLED, 10);
    pxWalk->m_xDelta = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(rxAnim.GetControllerData().AddControllerAnimation(pxWalk, nullptr, nullptr, rxAnim));
    m_xClock.StepFrames(1);
    rxAnim.Update(1.0f / 60.0f, false);
    // Counted after the update, so the differences below belong to the queries alone.
    const int iBefore = pxWalk->m_iApplyDeltas;

    // Every query of the frame reads one gathering: motion twice, the turn and the delta transform.
    Kelto_Vector_3 xMotion;
    ASSERT_TRUE(rxAnim.GetRootMotion(xMotion));
    EXPECT_VEC_NEAR(xMotion, 1.0f, 0.0f, 0.0f, 1e-6f);
    // Filled with 9s so that a query answered from the stored gathering is seen to write its
    // output as well.
    Kelto_Vector_3 xAgain(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(rxAnim.GetRootMotion(xAgain));
    EXPECT_VEC_NEAR(xAgain, 1.0f, 0.0f, 0.0f, 1e-6f);
    Kelto_Vector_3 xAxis;
    f32 fRate = 0.0f;
    rxAnim.GetRootRotation(xAxis, fRate);
    rxAnim.GetRootDeltaTransform(nullptr, nullptr);
    // Four queries, one call to the controller. A second gathering would make the controller give
    // its deltas twice in a frame.
    EXPECT_EQ(pxWalk->m_iApplyDeltas, iBefore + 1);

    // The next frame's motion is its own.
    pxWalk->m_xDelta = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    m_xClock.StepFrames(1);
    rxAnim.Update(1.0f / 60.0f, false);
    ASSERT_TRUE(rxAnim.GetRootMotion(xMotion));
    EXPECT_VEC_NEAR(xMotion, 3.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_EQ(pxWalk->m_iApplyDeltas, iBefore + 2);

    // A controller dropped in the frame takes its motion with it; one started gives its own, in the same frame.
    ASSERT_TRUE(rxAnim.GetControllerData().DestroyController(0x71));
    EXPECT_FALSE(rxAnim.GetRootMotion(xMotion)) << "the dropped controller's motion is still read: " << xMotion.x;
    QueryTestMovingController* pxSide = new QueryTestMovingController(0x72, KAC_FLAG_ENABLED, 10);
    pxSide->m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    ASSERT_TRUE(rxAnim.GetControllerData().AddControllerAnimation(pxSide, nullptr, nullptr, rxAnim));
    ASSERT_TRUE(rxAnim.GetRootMotion(xMotion));
    EXPECT_VEC_NEAR(xMotion, 0.0f, 0.0f, 2.0f, 1e-6f);
    ASSERT_TRUE(rxAnim.GetRootMotion(xMotion));
    // Two queries after the controller was added gather only once, so the new gathering is stored
    // in its turn.
    EXPECT_EQ(pxSide->m_iApplyDeltas, 1);
}

namespace
{
// A node of a controller tree: a group or a leaf under the node iParent (-1: the root group),
// joining its siblings at fWeight; a leaf gives a root delta of (fDelta, 0, 0) or none at all.
struct RootWalkNode
{
    int iParent;
    bool bGroup;
    f32 fWeight;
    f32 fDelta;
    bool bGives;
};

// Keeps the controllers that were made, in list order, so their counters can be read after each
// walk.
struct RootWalkTree
{
    std::vector<Kelto_AnimationController_Group*> apxGroups;
    std::vector<Kelto_TestAnimController*> apxLeaves;
};

RootWalkTree RootWalkBuild(Kelto_Animation& rxAnim, const std::vector<RootWalkNode>& axNodes)
{
    RootWalkTree xTree;
    std::vector<Kelto_AnimationController_Group*> apxByNode(axNodes.size(), nullptr);
    for (std::size_t i = 0; i < axNodes.size(); ++i)
    {
        const RootWalkNode& n = axNodes[i];
        Kelto_AnimationController_Group* pxParent = n.iParent < 0 ? nullptr : apxByNode[n.iParent];
        // Earlier siblings first: priorities fall with the index.
        const u32 uPriority = 100 - static_cast<u32>(i);
        const u32 uHash = 0x900u + static_cast<u32>(i);
        if (n.bGroup)
        {
            apxByNode[i] = rxAnim.CreateControllerGroup(uHash, KAC_FLAG_ENABLED, uPriority,
                                                        new Kelto_AnimationBlend(n.fWeight), pxParent);
            xTree.apxGroups.push_back(apxByNode[i]);
            continue;
        }
        Kelto_TestAnimController* pxLeaf =
            Kelto_TestAnimController::Add(rxAnim, uHash, uPriority, new Kelto_AnimationBlend(n.fWeight), pxParent);
        if (pxLeaf)
        {
            pxLeaf->m_xDelta = Kelto_Vector_3(n.fDelta, 0.0f, 0.0f);
            pxLeaf->m_bGivesRootDeltas = n.bGives;
        }
        xTree.apxLeaves.push_back(pxLeaf);
    }
    return xTree;
}

// The walk that visits every subtree: a root flag changed (and changed back) after the update
// leaves the groups' findings unused until the next update.
void RootWalkVisitAll(Kelto_AnimationController* pxAny)
{
    const u32 uFlags = pxAny->GetFlags();
    // The flag ends as it was, so the result of the walk is unchanged; only the shortcut is lost.
    pxAny->SetFlags(uFlags ^ KACA_FLAG_ROOT_VELOCITY);
    pxAny->SetFlags(uFlags);
}
} // namespace

TEST_F(AnimationQueriesTest, TheRootMotionWalkPassingByQuietSubtreesGivesWhatTheFullWalkGives)
{
    const std::vector<std::vector<RootWalkNode>> aaxCases = {
        // 0: a quiet group of two beside a walking leaf.
        {{-1, false, 1.0f, 1.0f, true}, {-1, true, 1.0f, 0.0f, false}, {1, false, 1.0f, 0.0f, false},
         {1, false, 0.5f, 0.0f, false}},
        // 1: two walking groups blended half and half, with a quiet group between them.
        {{-1, true, 1.0f, 0.0f, false}, {0, false, 1.0f, 2.0f, true}, {-1, true, 1.0f, 0.0f, false},
         {2, false, 1.0f, 0.0f, false}, {-1, true, 0.5f, 0.0f, false}, {4, false, 1.0f, -4.0f, true}},
        // 2: weights 0 and 1: a walking group weighed out, a quiet one at full weight, a walking leaf last.
        {{-1, false, 1.0f, 3.0f, true}, {-1, true, 0.0f, 0.0f, false}, {1, false, 1.0f, 5.0f, true},
         {-1, true, 1.0f, 0.0f, false}, {3, false, 1.0f, 0.0f, false}, {-1, false, 0.25f, 1.0f, true}},
        // 3: nested: a quiet group inside a walking group, a walking leaf deep in a quiet group's sibling.
        {{-1, true, 1.0f, 0.0f, false}, {0, true, 1.0f, 0.0f, false}, {1, false, 1.0f, 0.0f, false},
         {0, false, 0.5f, 2.0f, true}, {0, true, 0.5f, 0.0f, false}, {4, true, 1.0f, 0.0f, false},
         {5, false, 1.0f, 6.0f, true}},
        // 4: nothing walks.
        {{-1, true, 1.0f, 0.0f, false}, {0, false, 1.0f, 0.0f, false}, {-1, false, 0.5f, 0.0f, false}},
        // 5: more walking children in a group than it keeps, among quiet ones; a group of three and a quiet one.
        {{-1, false, 1.0f, 1.0f, true}, {-1, false, 0.5f, 0.0f, false}, {-1, false, 0.5f, 2.0f, true},
         {-1, false, 0.5f, 3.0f, true}, {-1, false, 0.25f, 4.0f, true}, {-1, false, 0.5f, 5.0f, true},
         {-1, true, 1.0f, 0.0f, false}, {6, false, 1.0f, 1.0f, true}, {6, false, 0.5f, 0.0f, false},
         {6, false, 0.5f, 3.0f, true}, {6, false, 0.5f, -2.0f, true}},
    };
    const Kelto_Hierarchy* pxSkin = QueryTestSkin("qt_q_rootwalk", {{-1, {}, QT_ID}, {0, {}, QT_ID}});
    // Builds each case twice. One tree may pass by groups found quiet in the update, the other is
    // made to visit everything, and both must give the same motion.
    for (std::size_t c = 0; c < aaxCases.size(); ++c)
    {
        Kelto_Animation& rxSkipping = Make(pxSkin);
        Kelto_Animation& rxFull = Make(pxSkin);
        RootWalkTree xSkipping = RootWalkBuild(rxSkipping, aaxCases[c]);
        RootWalkTree xFull = RootWalkBuild(rxFull, aaxCases[c]);
        // A quiet group (where there is one) with a walking leaf added after the update, then the next frame's update.
        bool bLateJoined = false;
        // Step 0 queries after an update, step 1 after a leaf joined without one, and step 2 after
        // the next update, when the findings hold again and include the late leaf.
        for (int iStep = 0; iStep < 3; ++iStep)
        {
            if (iStep != 1)
            {
                m_xClock.StepFrames(1);
                rxSkipping.Update(1.0f / 60.0f, false);
                rxFull.Update(1.0f / 60.0f, false);
            }
            else
            {
                for (RootWalkTree* pxTree : {&xSkipping, &xFull})
                {
                    Kelto_Animation& rxAnim = pxTree == &xSkipping ? rxSkipping : rxFull;
                    // The last group that the update found quiet is taken. A case without one,
                    // such as case 5, goes through step 1 unchanged.
                    Kelto_AnimationController_Group* pxQuiet = nullptr;
                    for (Kelto_AnimationController_Group* pxGroup : pxTree->apxGroups)
                        if (pxGroup && !pxGroup->MayGiveRootDeltas())
                            pxQuiet = pxGroup;
                    if (!pxQuiet)
                        continue;
                    Kelto_TestAnimController* pxLate = Kelto_TestAnimController::Add(
                        rxAnim, 0x990u, 1, new Kelto_AnimationBlend(1.0f), pxQuiet);
                    ASSERT_TRUE(pxLate);
                    // Motion along z, which no other leaf gives, so any z in the result must come
                    // from this one.
                    pxLate->m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 7.0f);
                    pxTree->apxLeaves.push_back(pxLate);
                    bLateJoined = true;
                }
            }
            ASSERT_FALSE(xFull.apxLeaves.empty());
            // Needed again in each step, because an update makes the groups' findings usable once
            // more.
            RootWalkVisitAll(xFull.apxLeaves.front());
            std::vector<int> aiBefore;
            for (const Kelto_TestAnimController* pxLeaf : xSkipping.apxLeaves)
                aiBefore.push_back(pxLeaf->m_iApplyDeltas);
            int iFullQuietBefore = 0;
            for (const Kelto_TestAnimController* pxLeaf : xFull.apxLeaves)
                iFullQuietBefore += pxLeaf->m_bGivesRootDeltas ? 0 : pxLeaf->m_iApplyDeltas;
            // Both start from the same 9s, so the comparison also holds where neither walk gives
            // motion, as in case 4.
            Kelto_Vector_3 xSkipped(9.0f, 9.0f, 9.0f);
            Kelto_Vector_3 xAll(9.0f, 9.0f, 9.0f);
            const bool bSkipped = rxSkipping.GetRootMotion(xSkipped);
            const bool bAll = rxFull.GetRootMotion(xAll);
            EXPECT_EQ(bSkipped, bAll) << "case " << c << " step " << iStep;
            SCOPED_TRACE(::testing::Message() << "case " << c << " step " << iStep);
            EXPECT_VEC_NEAR(xSkipped, xAll.x, xAll.y, xAll.z, 1e-6f);
            // The late leaf walks along z, every other along x: its group's finding from the update is not used.
            if (iStep == 1 && bLateJoined)
            {
                // Had the group still counted as quiet, the late leaf would have been passed by
                // and z would be 0.
                EXPECT_GT(std::fabs(xSkipped.z), 0.1f);
            }
            // The full walk does visit the quiet groups' leaves (the changed flag kept it from passing them by).
            int iFullQuiet = 0;
            for (const Kelto_TestAnimController* pxLeaf : xFull.apxLeaves)
                iFullQuiet += pxLeaf->m_bGivesRootDeltas ? 0 : pxLeaf->m_iApplyDeltas;
            if (iStep == 0)
            {
                EXPECT_GT(iFullQuiet, iFullQuietBefore);
            }
            // After an update (not after the late join), the walk passes by every quiet leaf, but for those whose
            // group has more walking children than it keeps: it follows that group's whole chain.
            if (iStep == 1)
                continue;
            int iPassedBy = 0;
            for (std::size_t l = 0; l < xSkipping.apxLeaves.size(); ++l)
            {
                const Kelto_TestAnimController* pxLeaf = xSkipping.apxLeaves[l];
                if (pxLeaf->m_bGivesRootDeltas)
                    continue;
                // A leaf directly under the root finds no group by its parent's hash, so the root
                // group stands in.
                const Kelto_AnimationController_Group* pxParent = rxSkipping.GetControllerGroup(pxLeaf->GetParentHashID());
                if (!pxParent)
                    pxParent = rxSkipping.GetRootControllerGroup();
                int iWalking = 0;
                // Siblings are linked through their blends, so the walk ends at a controller
                // without one.
                for (const Kelto_AnimationController* pxSibling = pxParent->GetFirstChild(); pxSibling;
                     pxSibling = pxSibling->GetBlend() ? pxSibling->GetBlend()->GetNextController() : nullptr)
                    iWalking += pxSibling->MayGiveRootDeltas() ? 1 : 0;
                // In case 5 the root has six walking children, so the quiet leaf beside them may
                // be visited and is left out. The group of three there stays within the limit, and
                // its quiet leaf is still checked.
                if (iWalking > 4)
                    continue;
                EXPECT_EQ(pxLeaf->m_iApplyDeltas, aiBefore[l]) << "case " << c << " step " << iStep << " leaf " << l;
                ++iPassedBy;
            }
            // Guards against a check that passes because no leaf qualified for it.
            EXPECT_GT(iPassedBy, 0) << "case " << c << " step " << iStep;
        }
    }
}

TEST_F(AnimationQueriesTest, GroundRootSourceNeedsAWorldSpacePoseAndFlattensTheFacing)
{
    Kelto_Animation& rxAnim = Make(QueryTestSkin("qt_q_ground", {{-1, {}, QT_ID}}));
    Kelto_Animation_RootTransformSource_Ground xSource;
    Kelto_Vector_3 xPosition(9.0f, 9.0f, 9.0f);
    Kelto_Quat xRotation = QT_ID;
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    // The refreshed pose is in model space, which this source refuses; position and rotation keep
    // the caller's values.
    EXPECT_FALSE(xSource.GetRootTransform(xPosition, xRotation, *rxAnim.GetPose(), rxAnim));
    EXPECT_VEC_NEAR(xPosition, 9.0f, 9.0f, 9.0f, 0.0f);

    // Facing tipped up by 45° about x: the answer faces along the ground.
    Kelto_Quat xTipped;
    // A turn of π/4 about x tips the facing (0, 0, 1) to about (0, -0.71, 0.71). Dropping the y
    // part and normalising gives back (0, 0, 1).
    xTipped.FromAxisAngle(0.78539816f, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    QueryTestWritePose(rxAnim, {{Kelto_Vector_3(1.0f, 2.0f, 3.0f), xTipped}}, true);
    ASSERT_TRUE(xSource.GetRootTransform(xPosition, xRotation, *rxAnim.GetPose(), rxAnim));
    // No static world: nothing to lift onto.
    EXPECT_VEC_NEAR(xPosition, 1.0f, 2.0f, 3.0f, 1e-6f);
    const Kelto_Vector_3 xFacing = xRotation.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_VEC_NEAR(xFacing, 0.0f, 0.0f, 1.0f, 1e-5f);

    // Gravity runs along +y, so up is -y: a surface of the static world 0.4 above bone 0, facing
    // it, lifts the answer onto it.
    Kelto_Physics_System::Initialise();
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3)};
    const std::vector<Kelto_Vector_3> axVertices = {
        Kelto_Vector_3(-10.0f, 1.6f, -10.0f), Kelto_Vector_3(-10.0f, 1.6f, 10.0f), Kelto_Vector_3(10.0f, 1.6f, 10.0f),
        Kelto_Vector_3(10.0f, 1.6f, -10.0f)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    // The result is kept and checked only after both shutdowns, since a failed ASSERT leaves the
    // test at once and would leave the static world standing for later tests.
    const bool bLifted = xSource.GetRootTransform(xPosition, xRotation, *rxAnim.GetPose(), rxAnim);
    Kelto_Physics_Environment::Shutdown();
    Kelto_Physics_System::Shutdown();
    ASSERT_TRUE(bLifted);
    // Only the height changes: y goes from 2 to the surface at 1.6, while x and z stay with bone
    // 0.
    EXPECT_VEC_NEAR(xPosition, 1.0f, 1.6f, 3.0f, 1e-5f);
}
