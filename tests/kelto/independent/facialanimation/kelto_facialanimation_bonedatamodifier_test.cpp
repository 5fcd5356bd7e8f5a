#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace FacialEyeTest
{
const u32 uEYE_BANK = 0x51A79EADu;
const u32 uEYE_FACE = 0x51A79EA4u;
// Bones: 0 root, 1 neck, 2 head, 3 and 4 the side-A and side-B eyeballs, 5 and 6 the side-A
// and side-B lids, all four on the head.
const s32 iEYE_A = 3, iEYE_B = 4, iLID_A = 5, iLID_B = 6;

f32 EyeDeg(f32 f)
{
    return f * Kelto_Maths::Pi / 180.0f;
}

Kelto_Quat Euler(f32 x, f32 y, f32 z)
{
    Kelto_Quat q;
    q.FromEuler(Kelto_Euler_3(x, y, z));
    return q;
}

// The same rotation: q and -q both count.
::testing::AssertionResult SameRotation(const Kelto_Quat& a, const Kelto_Quat& b)
{
    const f32 fDot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (std::fabs(std::fabs(fDot) - 1.0f) < 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") against ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

class FacialEyeBoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uEYE_BANK, "TestLevel37 eyes", 3));
        Kelto_Hierarchy* pxSkin = nullptr;
        if (Kelto_Animation_System::GetOrCreateSkin("facial_eye_skin", pxSkin))
            pxSkin->Initialise(0, 7);
        ASSERT_NE(pxSkin, nullptr);
        {
            Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
            const s32 aiParents[7] = {-1, 0, 1, 2, 2, 2, 2};
            for (std::size_t i = 0; i < 7; ++i)
            {
                xSkeleton.m_aiParentBones[i] = aiParents[i];
                xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{{0.0f, 0.1f, 0.0f}, {0, 0, 0, 1}};
            }
        }
        m_pxSkin = pxSkin;
        m_pxAnimation = std::make_unique<Kelto_Animation>(Kelto_GetHashID("facial_eye_skin"));
        m_pxAnimation->Update(0.0f, true);
        ASSERT_NE(m_pxAnimation->GetPose(), nullptr);
        m_pxFace = Kelto_FacialAnimation_System::FindOrCreateFace(uEYE_FACE);
        Kelto_FacialAnimation_EyeBone axBones[4] = {
            {iEYE_A, 0.0f, 0.0f, -1.0f, 1.0f, 3},
            {iEYE_B, 0.0f, 0.0f, -1.0f, 1.0f, 1},
            {iLID_A, 0.4f, 0.2f, -1.0f, 1.0f, 2},
            {iLID_B, 0.4f, 0.2f, -1.0f, 1.0f, 0},
        };
        m_pxFace->SetEyeBones(axBones, 4);
    }
    void TearDown() override
    {
        m_pxAnimation.reset();
        Kelto_Resource_System::DestroyResourceBank(uEYE_BANK);
    }
    // Marks every eye bone of the pose so that an untouched one can be told apart.
    void MarkPose()
    {
        for (s32 i = iEYE_A; i <= iLID_B; ++i)
            Pose(i) = Euler(0.0f, 0.0f, 1.0f);
    }
    Kelto_Quat& Pose(s32 iBone) { return m_pxAnimation->GetPose()->GetBone(static_cast<u32>(iBone)).m_xRotation; }

    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    Kelto_FacialAnimation_Face* m_pxFace = nullptr;
};
} // namespace FacialEyeTest

using namespace FacialEyeTest;

TEST_F(FacialEyeBoneTest, GazeAndLidsTurnTheEyeBones)
{
    Kelto_FacialAnimation_BoneDataModifier xModifier(m_pxAnimation.get(), uEYE_FACE);
    struct Case
    {
        const char* szName;
        f32 afParams[6];
        // Expected: eyeball yaw for sides A and B, lid pitch for sides A and B.
        f32 fYawA, fYawB, fLidA, fLidB;
    };
    const Case axCases[] = {
        {"full horizontal gaze", {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, EyeDeg(31.0f), EyeDeg(40.0f), 0.0f, 0.0f},
        {"convergence", {0.0f, 0.0f, 0.1f, 0.0f, 1.0f, 0.0f}, EyeDeg(10.0f), EyeDeg(-10.0f), 0.0f, 0.0f},
        {"lid balance halves side B", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f}, 0.0f, 0.0f, -0.4f, -0.2f},
        {"lid balance on side A", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -0.25f}, 0.0f, 0.0f, -0.15f, -0.2f},
        {"rest", {0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        const f32* p = c.afParams;
        xModifier.SetEyeParams(1.0f, p[0], p[1], p[2], p[3], p[4], p[5]);
        MarkPose();
        Kelto_TestAssertCapture xAsserts;
        xModifier.ModifyBoneData(0, 6);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        EXPECT_TRUE(SameRotation(Pose(iEYE_A), Euler(0.0f, -c.fYawA, 0.0f)));
        EXPECT_TRUE(SameRotation(Pose(iEYE_B), Euler(0.0f, -c.fYawB, 0.0f)));
        EXPECT_TRUE(SameRotation(Pose(iLID_A), Euler(c.fLidA, 0.0f, 0.0f)));
        EXPECT_TRUE(SameRotation(Pose(iLID_B), Euler(c.fLidB, 0.0f, 0.0f)));
    }

    // Vertical gaze: at horizontal 0 the upward limit is E2 = 24°.
    xModifier.SetEyeParams(1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    xModifier.ModifyBoneData(0, 6);
    EXPECT_TRUE(SameRotation(Pose(iEYE_A), Euler(EyeDeg(24.0f), 0.0f, 0.0f)));

    // Lids are clamped to their range: all parameters 0 give the clamped bind angle.
    Kelto_FacialAnimation_EyeBone axClamped[1] = {{iLID_A, 0.4f, 0.2f, 0.1f, 1.0f, 2}};
    m_pxFace->SetEyeBones(axClamped, 1);
    Kelto_FacialAnimation_BoneDataModifier xClamped(m_pxAnimation.get(), uEYE_FACE);
    xClamped.SetEyeParams(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    xClamped.ModifyBoneData(0, 6);
    EXPECT_TRUE(SameRotation(Pose(iLID_A), Euler(0.1f, 0.0f, 0.0f)));
}

// Faces may list more eye bones than the modifier turns in one go, with bones it skips among
// them: the side-B eyeball and lid come last here, after eight side-A eyeballs and a bone the
// skeleton does not have.
TEST_F(FacialEyeBoneTest, EveryListedEyeBoneTurnsHoweverManyThereAre)
{
    Kelto_FacialAnimation_EyeBone axBones[11];
    for (u32 u = 0; u < 9; ++u)
        axBones[u] = {iEYE_A, 0.0f, 0.0f, -1.0f, 1.0f, 3};
    axBones[3].m_iBoneIndex = 99;
    axBones[9] = {iEYE_B, 0.0f, 0.0f, -1.0f, 1.0f, 1};
    axBones[10] = {iLID_B, 0.4f, 0.2f, -1.0f, 1.0f, 0};
    m_pxFace->SetEyeBones(axBones, 11);
    Kelto_FacialAnimation_BoneDataModifier xModifier(m_pxAnimation.get(), uEYE_FACE);
    struct Case
    {
        const char* szName;
        f32 afParams[6];
        f32 fYawA, fYawB, fLidB;
    };
    const Case axCases[] = {
        {"full horizontal gaze", {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, EyeDeg(31.0f), EyeDeg(40.0f), 0.0f},
        {"lid balance halves side B", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f}, 0.0f, 0.0f, -0.2f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        const f32* p = c.afParams;
        xModifier.SetEyeParams(1.0f, p[0], p[1], p[2], p[3], p[4], p[5]);
        MarkPose();
        xModifier.ModifyBoneData(0, 6);
        EXPECT_TRUE(SameRotation(Pose(iEYE_A), Euler(0.0f, -c.fYawA, 0.0f)));
        EXPECT_TRUE(SameRotation(Pose(iEYE_B), Euler(0.0f, -c.fYawB, 0.0f)));
        EXPECT_TRUE(SameRotation(Pose(iLID_B), Euler(c.fLidB, 0.0f, 0.0f)));
        // Listed nowhere: left as it was.
        EXPECT_TRUE(SameRotation(Pose(iLID_A), Euler(0.0f, 0.0f, 1.0f)));
    }
}

TEST_F(FacialEyeBoneTest, PoseStaysWhenThereIsNothingToTurn)
{
    Kelto_FacialAnimation_BoneDataModifier xModifier(m_pxAnimation.get(), uEYE_FACE);
    struct Case
    {
        const char* szName;
        f32 fWeight;
        u32 uFirst, uLast;
    };
    const Case axCases[] = {
        {"weight 0", 0.0f, 0, 6},
        {"negative weight", -1.0f, 0, 6},
        {"range without eye bones", 1.0f, 0, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        xModifier.SetEyeParams(c.fWeight, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        MarkPose();
        xModifier.ModifyBoneData(c.uFirst, c.uLast);
        for (s32 i = iEYE_A; i <= iLID_B; ++i)
            EXPECT_TRUE(SameRotation(Pose(i), Euler(0.0f, 0.0f, 1.0f))) << i;
    }
    // Half a weight goes half way from the pose to the gaze.
    xModifier.SetEyeParams(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    MarkPose();
    xModifier.ModifyBoneData(0, 6);
    EXPECT_TRUE(SameRotation(Pose(iEYE_A), Euler(0.0f, 0.0f, 0.5f)));

    // A missing face is reported and leaves the pose.
    Kelto_TestAssertCapture xAsserts;
    Kelto_FacialAnimation_BoneDataModifier xLost(m_pxAnimation.get(), 0x51A79EACu);
    EXPECT_TRUE(xAsserts.Has("Can't find face with hash 0x51a79eac"));
    MarkPose();
    xLost.ModifyBoneData(0, 6);
    EXPECT_TRUE(SameRotation(Pose(iEYE_A), Euler(0.0f, 0.0f, 1.0f)));
}

TEST_F(FacialEyeBoneTest, HeadChainAndBindRotationsFrameTheGaze)
{
    // The head's chain: neck turned about z, head about x; the root's own rotation counts too.
    Kelto_Hierarchy_Skeleton& xSkeleton = m_pxSkin->GetSkeleton();
    const Kelto_Quat xRoot = Euler(0.0f, 0.3f, 0.0f), xNeck = Euler(0.0f, 0.0f, 0.5f), xHead = Euler(0.7f, 0.0f, 0.0f);
    const Kelto_Quat xEyeBind = Euler(0.0f, 0.0f, 0.2f);
    const Kelto_Quat axBinds[4] = {xRoot, xNeck, xHead, xEyeBind};
    const std::size_t auBones[4] = {0, 1, 2, static_cast<std::size_t>(iEYE_A)};
    for (u32 u = 0; u < 4; ++u)
    {
        f32* pf = xSkeleton.m_axRestPose[auBones[u]].m_afRotation;
        pf[0] = axBinds[u].x, pf[1] = axBinds[u].y, pf[2] = axBinds[u].z, pf[3] = axBinds[u].w;
    }
    Kelto_FacialAnimation_BoneDataModifier xModifier(m_pxAnimation.get(), uEYE_FACE);
    const Kelto_Quat xQ = xRoot * (xNeck * xHead);
    EXPECT_TRUE(SameRotation(xModifier.GetHeadOrientation(), xQ));

    // At rest the eyeball takes its bind rotation whatever the head does.
    xModifier.SetEyeParams(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    xModifier.ModifyBoneData(0, 6);
    EXPECT_TRUE(SameRotation(Pose(iEYE_A), xEyeBind));
    // A gaze is turned into the head's frame and then onto the bind rotation.
    xModifier.SetEyeParams(1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    xModifier.ModifyBoneData(0, 6);
    const Kelto_Quat xInverse(-xQ.x, -xQ.y, -xQ.z, xQ.w);
    EXPECT_TRUE(SameRotation(Pose(iEYE_A), ((xInverse * Euler(0.0f, -EyeDeg(20.0f), 0.0f)) * xQ) * xEyeBind));
}

TEST_F(FacialEyeBoneTest, ZeroHorizontalScaleKeepsTheVerticalLimitsFinite)
{
    // Version-3 data may carry E6 = 0: no horizontal share, the limits at horizontal 0 hold.
    m_pxFace->SetEyeLimit(6, 0.0f);
    Kelto_FacialAnimation_BoneDataModifier xModifier(m_pxAnimation.get(), uEYE_FACE);
    xModifier.SetEyeParams(1.0f, 1.0f, -1.0f, 0.2f, 0.0f, 1.0f, 0.0f);
    Kelto_TestAssertCapture xAsserts;
    xModifier.ModifyBoneData(0, 6);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    const Kelto_Quat& q = Pose(iEYE_A);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    // H = 0 + 20° convergence, V = −E3 = −28°.
    EXPECT_TRUE(SameRotation(q, Euler(-EyeDeg(28.0f), -EyeDeg(20.0f), 0.0f)));
}
