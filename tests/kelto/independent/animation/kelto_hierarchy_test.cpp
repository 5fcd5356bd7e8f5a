// Skins built in code: bone trees, rest-pose transforms, boxes, markers, mirroring, bone levels
// of detail and sound definitions.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"

namespace
{

// One bone of a test skin; its place in the list is its bone index, and iParent refers to those
// indices.
struct HierarchyBoneSpec
{
    s32 iParent;
    Kelto_Hierarchy_RestPose xPose;
};

// Builds a skin in the order the calls need: Initialise first, so the skeleton arrays exist for
// the given bone count, then parents and poses, and the transforms last because they are computed
// from both. No section boxes are set here.
std::unique_ptr<Kelto_Hierarchy> MakeHierarchySkin(const std::vector<HierarchyBoneSpec>& axBones, u32 uVertices = 0)
{
    std::unique_ptr<Kelto_Hierarchy> pxSkin(new Kelto_Hierarchy());
    pxSkin->SetName("skin");
    EXPECT_TRUE(pxSkin->Initialise(uVertices, (s32)axBones.size()));
    for (size_t u = 0; u < axBones.size(); ++u)
    {
        pxSkin->GetSkeleton().m_aiParentBones[u] = axBones[u].iParent;
        pxSkin->GetSkeleton().m_axRestPose[u] = axBones[u].xPose;
    }
    pxSkin->SetupBoneRestPoseTransforms();
    return pxSkin;
}

// A quarter turn about z: x goes to y.
const f32 HIERARCHY_S = 0.70710678f;
// Offset first, then the quaternion as x, y, z, w. Sine and cosine of 45 degrees are both about
// 0.7071, which makes a turn of 90 degrees.
const Kelto_Hierarchy_RestPose HIERARCHY_TURNED{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, HIERARCHY_S, HIERARCHY_S}};
const Kelto_Hierarchy_RestPose HIERARCHY_PLAIN{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// Boxes are matched to bones by index. The flag must be set along with them, as SetupBB reports an
// error and builds nothing when no section data is marked present.
void SetHierarchySections(Kelto_Hierarchy& rxSkin, const std::vector<Kelto_Hierarchy_SectionBoundingBox>& axBoxes)
{
    rxSkin.m_axSectionBoundingBoxes = axBoxes;
    rxSkin.m_bHasSectionBoundingBoxes = true;
}

} // namespace

TEST(HierarchySkin, ParentOfTheRootAndOutsideTheSkeletonIsMinusOne)
{
    // The root is given parent 5, which doesn't exist in a skeleton of three bones. GetParentBone
    // must answer -1 for bone 0 whatever is stored there.
    auto pxSkin = MakeHierarchySkin({{5, HIERARCHY_PLAIN}, {0, HIERARCHY_PLAIN}, {1, HIERARCHY_PLAIN}});
    EXPECT_EQ(pxSkin->GetParentBone(0), -1);
    EXPECT_EQ(pxSkin->GetParentBone(2), 1);
    // Index 3 is one past the last bone.
    EXPECT_EQ(pxSkin->GetParentBone(3), -1);
    EXPECT_EQ(pxSkin->GetParentBone(-4), -1);
}

TEST(HierarchySkin, RestPoseTransformsFollowTheTreeAndSkipUnreachableBones)
{
    // Bone 2 hangs under bone 1, bone 3 names itself: only 0..2 are reachable.
    auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_TURNED}, {0, HIERARCHY_PLAIN}, {1, HIERARCHY_PLAIN}, {3, HIERARCHY_PLAIN}});
    const auto& axT = pxSkin->GetSkeleton().m_axRestPoseTransforms;
    // Bone 1's offset (0, 1, 0) turned a quarter about z is (-1, 0, 0), then moved by (1, 2, 3).
    EXPECT_NEAR(axT[1].m[0][3], 0.0f, 1e-5f);
    EXPECT_NEAR(axT[1].m[1][3], 2.0f, 1e-5f);
    // Bone 2 is (0, 2, 0) away from the root before the turn, so (-2, 0, 0) after it; adding (1,
    // 2, 3) gives (-1, 2, 3). Translations sit in the last column.
    EXPECT_NEAR(axT[2].m[0][3], -1.0f, 1e-5f);
    EXPECT_NEAR(axT[2].m[2][3], 3.0f, 1e-5f);
    // Inverse times transform is the identity.
    const auto& axI = pxSkin->GetSkeleton().m_axRestPoseInverseTransforms;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Row r of the inverse times column c of the transform, for bone 2, whose matrix has
            // been through two parents.
            f32 f = 0.0f;
            for (int k = 0; k < 4; ++k)
                f += axI[2].m[r][k] * axT[2].m[k][c];
            EXPECT_NEAR(f, r == c ? 1.0f : 0.0f, 1e-5f);
        }
    // Bone 3 is never reached from the root, so its matrix keeps exact zeros and no tolerance is
    // needed.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(axT[3].m[r][c], 0.0f);
}

TEST(HierarchySkin, SkinBoxFromSectionBoxes)
{
    const Kelto_Hierarchy_SectionBoundingBox xValid{Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1), 1};
    const Kelto_Hierarchy_SectionBoundingBox xOffset{Kelto_Bounding_Box(0, 2, 0, 1, 0, 1), 1};
    // The trailing 0 marks the section as not valid. Its box is larger than the others, so
    // counting it by mistake would show in the results.
    const Kelto_Hierarchy_SectionBoundingBox xInvalid{Kelto_Bounding_Box(-9, 9, -9, 9, -9, 9), 0};
    {
        // No valid section: the zero box, radius 0 and a box object around it.
        auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}, {0, HIERARCHY_PLAIN}});
        SetHierarchySections(*pxSkin, {xInvalid, xInvalid});
        pxSkin->SetupBB();
        const Kelto_Bounding_Box& b = pxSkin->GetSkinBox();
        EXPECT_EQ(b.MinX, 0.0f);
        EXPECT_EQ(b.MaxZ, 0.0f);
        EXPECT_EQ(pxSkin->GetRadius(), 0.0f);
        ASSERT_NE(pxSkin->GetCollisionObject(), nullptr);
        // The collision object made here is a plain box, so there is no mesh to return.
        EXPECT_EQ(pxSkin->GetCollisionMesh(), nullptr);
        EXPECT_NEAR(pxSkin->GetBoundingBox().MaxX, 0.0f, 0.001f);
        EXPECT_EQ(pxSkin->GetCollisionFlags(), Kelto_Hierarchy::COLLISION_FLAG_OWN_BOX);
    }
    {
        // With vertices bone 0's section is ignored; bone 1's box is turned by the rest pose.
        auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_TURNED}, {0, HIERARCHY_PLAIN}}, 10);
        // If bone 0's box were counted, it would cover x 0..2, y 1..3 and z 2..4, pushing MaxX to
        // 2, MinY to 1 and MinZ to 2. The checks below would catch each of these.
        SetHierarchySections(*pxSkin, {xValid, xOffset});
        pxSkin->SetupBB();
        const Kelto_Bounding_Box& b = pxSkin->GetSkinBox();
        // Bone 1 sits at (0, 2, 3) turned a quarter: its x extent 0..2 becomes y 0..2.
        EXPECT_NEAR(b.MinX, -1.0f, 1e-5f);
        EXPECT_NEAR(b.MaxX, 0.0f, 1e-5f);
        EXPECT_NEAR(b.MinY, 2.0f, 1e-5f);
        EXPECT_NEAR(b.MaxY, 4.0f, 1e-5f);
        EXPECT_NEAR(b.MinZ, 3.0f, 1e-5f);
        // Half the diagonal of the box, whose sides are 1, 2 and 1: about 1.2247.
        EXPECT_NEAR(pxSkin->GetRadius(), 0.5f * std::sqrt(1.0f + 4.0f + 1.0f), 1e-5f);
    }
    {
        // An explicit box survives SetupBB.
        auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}});
        // Set before SetupBB, which must still work out the skin box from the sections (MaxX 1)
        // while leaving the collision box at 5. The two boxes are separate, and the explicit flag
        // records which case applies.
        pxSkin->SetCollisionBox(Kelto_Bounding_Box(-5, 5, -5, 5, -5, 5));
        SetHierarchySections(*pxSkin, {xValid});
        pxSkin->SetupBB();
        EXPECT_EQ(pxSkin->GetBoundingBox().MaxX, 5.0f);
        EXPECT_EQ(pxSkin->GetSkinBox().MaxX, 1.0f);
        EXPECT_EQ(pxSkin->GetCollisionFlags(),
                  Kelto_Hierarchy::COLLISION_FLAG_OWN_BOX | Kelto_Hierarchy::COLLISION_FLAG_EXPLICIT_BOX);
    }
    {
        // A later SetupBB updates the box it made itself.
        auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}});
        SetHierarchySections(*pxSkin, {xValid});
        pxSkin->SetupBB();
        const Kelto_CollisionObject* pxFirst = pxSkin->GetCollisionObject();
        SetHierarchySections(*pxSkin, {Kelto_Hierarchy_SectionBoundingBox{Kelto_Bounding_Box(0, 3, 0, 3, 0, 3), 1}});
        pxSkin->SetupBB();
        // The object is changed in place, so a pointer taken before the second SetupBB still
        // refers to the skin's box.
        EXPECT_EQ(pxSkin->GetCollisionObject(), pxFirst);
        EXPECT_EQ(pxSkin->GetBoundingBox().MaxX, 3.0f);
    }
    {
        Kelto_TestAssertCapture xReports;
        auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}});
        // No section boxes were set on this skin, so the call must only report and create no
        // collision object.
        pxSkin->SetupBB();
        EXPECT_TRUE(xReports.Has("Shouldn't be calling SetupBB() if section BB data hasn't been loaded/generated."));
        EXPECT_EQ(pxSkin->GetCollisionObject(), nullptr);
    }
}

TEST(HierarchySkin, BoneLevelsOfDetailByDistance)
{
    // Twenty bones, so 19 is the highest index that a level can yield.
    auto pxSkin = MakeHierarchySkin(std::vector<HierarchyBoneSpec>(20, {0, HIERARCHY_PLAIN}));
    // Defaults, clamped to the last bone.
    EXPECT_EQ(pxSkin->GetLastBoneForDistance(117.80972f), 0x7FFFFFFF);
    EXPECT_EQ(pxSkin->GetLastBoneForDistance(117.80973f), 19);
    EXPECT_EQ(pxSkin->GetLastBoneForDistance(1000.0f), 19);
    // Each level holds the distance it starts at and the last bone still used from there on, so
    // bones drop out as the distance grows.
    pxSkin->SetBoneLOD(0, {10.0f, 15});
    pxSkin->SetBoneLOD(1, {20.0f, 8});
    pxSkin->SetBoneLOD(2, {40.0f, 2});
    // A level starts exactly at its distance: 9.99 still has no limit, 10 gives 15. 25 lies
    // between the second and third level and gives 8, and beyond the last level its 2 stays in
    // force.
    const struct
    {
        f32 fDistance;
        s32 iLast;
    } axCases[] = {{0.0f, 0x7FFFFFFF}, {9.99f, 0x7FFFFFFF}, {10.0f, 15}, {25.0f, 8}, {40.0f, 2}, {1e9f, 2}};
    for (const auto& c : axCases)
        EXPECT_EQ(pxSkin->GetLastBoneForDistance(c.fDistance), c.iLast) << c.fDistance;
    Kelto_TestAssertCapture xReports;
    // Only indices 0 to 2 exist. A wrong index is reported and answered with level 0, whose
    // highest bone was set to 15 above.
    EXPECT_EQ(pxSkin->GetBoneLOD(3).m_iHighestBone, 15);
    EXPECT_TRUE(xReports.Has("Invalid LOD index 3"));
}

TEST(HierarchySkin, MarkerRestTransform)
{
    auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_TURNED}, {0, HIERARCHY_PLAIN}});
    Kelto_Hierarchy_MarkerPoint xModel;
    xModel.SetName("model");
    // With -1 the marker hangs on no bone, so its position and orientation come back unchanged.
    xModel.m_iBoneIndex = -1;
    xModel.m_afPosition[0] = 7.0f;
    // Row by row, a quarter turn about x: y goes to z, and z goes to minus y.
    const f32 afTilt[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    std::copy(afTilt, afTilt + 9, xModel.m_afOrientation);
    // The copy keeps the tilt, so both markers differ only in name, bone and position. It needs
    // its own name because markers are looked up by name hash.
    Kelto_Hierarchy_MarkerPoint xOnBone = xModel;
    xOnBone.SetName("onbone");
    xOnBone.m_iBoneIndex = 1;
    xOnBone.m_afPosition[0] = 1.0f;
    pxSkin->GetSkeleton().m_axMarkerPoints = {xModel, xOnBone};

    Kelto_Vector_3 p;
    Kelto_Matrix_3x3 m;
    EXPECT_FALSE(pxSkin->GetMarkerPointRestTransform(Kelto_GetHashID("none"), &p, &m));
    ASSERT_TRUE(pxSkin->GetMarkerPointRestTransform(Kelto_GetHashID("model"), &p, &m));
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(m.e23, -1.0f);

    // Either output may be null when the caller wants just the other one; the call for the
    // orientation below leaves out the position.
    ASSERT_TRUE(pxSkin->GetMarkerPointRestTransform(Kelto_GetHashID("onbone"), &p, nullptr));
    // Bone 1 is at (0, 2, 3), turned a quarter about z: the marker's (1, 0, 0) goes to (0, 3, 3).
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    ASSERT_TRUE(pxSkin->GetMarkerPointRestTransform(Kelto_GetHashID("onbone"), nullptr, &m));
    // R x M by hand: R = [[0, -1, 0], [1, 0, 0], [0, 0, 1]], M = the tilt above.
    const Kelto_Matrix_3x3 xExpected(0, 0, 1, 1, 0, 0, 0, 1, 0);
    // Multiplying the other way round would give a different matrix, so this also fixes the order:
    // bone rotation on the left, marker orientation on the right.
    EXPECT_TRUE(m.ApproxEquals(xExpected, 1e-5f));
}

TEST(HierarchySkin, MirroringWithAndWithoutATable)
{
    const Kelto_Quat q0(0.1f, 0.2f, 0.3f, 0.9f);
    const Kelto_Vector_3 p0(1.0f, 2.0f, 3.0f);
    auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}, {0, HIERARCHY_PLAIN}, {1, HIERARCHY_PLAIN}, {0, HIERARCHY_PLAIN}});
    // Works on fresh copies at each call and checks for a reflection in x: the position (1, 2, 3)
    // becomes (-1, 2, 3), and the quaternion keeps x but flips y and z.
    auto Mirrored = [&](s32 iBone) {
        Kelto_Quat q = q0;
        Kelto_Vector_3 p = p0;
        pxSkin->MirrorBoneTransform(iBone, false, q, p);
        return q.y == -q0.y && q.z == -q0.z && q.x == q0.x && p.x == -p0.x && p.y == p0.y;
    };
    // Without a table each bone is its own partner and is simply reflected.
    for (s32 i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Mirrored(i)) << i;
        EXPECT_EQ(pxSkin->GetMirrorBone(i), i);
    }
    // Bones 1 and 3 swap; bone 2 is on the centre line under bone 1, off the centre.
    pxSkin->GetSkeleton().m_aiBoneIndexTable = {0, 3, 2, 1};
    EXPECT_EQ(pxSkin->GetMirrorBone(1), 3);
    EXPECT_TRUE(Mirrored(0));
    EXPECT_TRUE(Mirrored(1));
    // Bone 2 maps to itself just as bone 0 does, but its parent is bone 1, which swaps with 3. The
    // plain reflection is therefore not the expected result for it.
    EXPECT_FALSE(Mirrored(2));
    // A table entry naming no bone mirrors the bone onto itself.
    pxSkin->GetSkeleton().m_aiBoneIndexTable = {0, 99, 2, -7};
    // 99 lies past the end and -7 below the start; both fall back to the bone's own index.
    EXPECT_EQ(pxSkin->GetMirrorBone(1), 1);
    EXPECT_EQ(pxSkin->GetMirrorBone(3), 3);
}

TEST(HierarchySkin, EqualSoundKeysAreDrawnEvenlyAndAUniqueKeyDrawsNothing)
{
    Kelto_Hierarchy xSkin;
    for (s32 iKey : {1, 5, 5, 5, 9})
    {
        Kelto_Hierarchy_SoundDefinition x;
        x.m_iSoundID = iKey;
        // Stores the entry's own position, read before it is added, so a result shows which entry
        // was picked: the three entries with key 5 carry 1, 2 and 3.
        x.m_uSoundHash = (u32)xSkin.m_axSoundDefinitions.size();
        xSkin.m_axSoundDefinitions.push_back(x);
    }
    Kelto_Random::Seed(1234);
    int aiCounts[5] = {};
    for (int i = 0; i < 3000; ++i)
    {
        const Kelto_Hierarchy_SoundDefinition* px = xSkin.FindSoundDefn(5);
        // Has to stop the test on null, since the pointer is read on the next line.
        ASSERT_NE(px, nullptr);
        ++aiCounts[px->m_uSoundHash];
    }
    // 3000 draws over three entries average 1000 each, and the fixed seed keeps the counts the
    // same from run to run.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(aiCounts[i], 1000, 120) << i;
    int iLow = 0, iHigh = 0, iLowAfter = 0, iHighAfter = 0;
    // The state must be the same after four lookups that leave no choice: keys 9 and 1 occur once,
    // 4 falls in the gap between 1 and 5, and 10 is past the last key.
    g_xRandomGenerator.GetState(iLow, iHigh);
    EXPECT_EQ(xSkin.FindSoundDefn(9)->m_uSoundHash, 4u);
    EXPECT_EQ(xSkin.FindSoundDefn(1)->m_uSoundHash, 0u);
    EXPECT_EQ(xSkin.FindSoundDefn(4), nullptr);
    EXPECT_EQ(xSkin.FindSoundDefn(10), nullptr);
    g_xRandomGenerator.GetState(iLowAfter, iHighAfter);
    EXPECT_EQ(iLow, iLowAfter);
    EXPECT_EQ(iHigh, iHighAfter);
}

TEST(HierarchySkin, CollisionMeshReplacesTheBox)
{
    auto pxSkin = MakeHierarchySkin({{-1, HIERARCHY_PLAIN}});
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1));
    // The skin takes ownership in the next call, so the test never deletes the mesh itself.
    Kelto_CollisionMesh* pxMesh = new Kelto_CollisionMesh();
    pxSkin->SetCollisionMesh(pxMesh);
    EXPECT_EQ(pxSkin->GetCollisionMesh(), pxMesh);
    // Compared for equality, which shows that both box flags from the earlier explicit box are
    // gone.
    EXPECT_EQ(pxSkin->GetCollisionFlags(), Kelto_Hierarchy::COLLISION_FLAG_MESH);
    // Back to a box: the mesh is freed (ASan sees a leak otherwise).
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-2, 2, -2, 2, -2, 2));
    EXPECT_EQ(pxSkin->GetCollisionMesh(), nullptr);
    EXPECT_EQ(pxSkin->GetBoundingBox().MaxX, 2.0f);
}
