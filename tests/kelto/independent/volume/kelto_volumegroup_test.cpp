/*
 * Builds volume group chunks byte by byte, reads them into a Kelto_VolumeGroup and checks its
 * slots, its reports and where the stream stops. GroupWithTree lets the tree builder fix the slot
 * order first, because a tree's leaf numbers are slot numbers. Tree queries are judged against a
 * copy of the same group without a tree, whose slots are tried in turn. Callbacks gather slot
 * numbers in file-level variables, which have to be cleared or set before a query uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
const Kelto_Quat xIdentityVolumegroup(0.0f, 0.0f, 0.0f, 1.0f);

// Appends one slot of 48 bytes: the code 1, the shape's version, six bounds and an unturned
// quaternion (4 + 4 + 24 + 16). Expected stream positions are added up from this size.
Kelto_TestBytes& Cuboid(Kelto_TestBytes& x, const Kelto_Bounding_Box& b, u32 uVersion = 0)
{
    x.S32(1).U32(uVersion).F32(b.MinX).F32(b.MaxX).F32(b.MinY).F32(b.MaxY).F32(b.MinZ).F32(b.MaxZ);
    return x.F32(0).F32(0).F32(0).F32(1);
}

Kelto_TestBytes& Sphere(Kelto_TestBytes& x, const Kelto_Vector_3& c, float r)
{
    return x.S32(2).U32(0).F32(c.x).F32(c.y).F32(c.z).F32(r).F32(0).F32(0).F32(0).F32(1);
}

// Reports the stream position after a failed read too, since tests check where a refused read
// stopped. Volumes left in the group by an earlier read are replaced.
bool ReadGroup(Kelto_VolumeGroup& xGroup, const std::vector<u8>& au, u32* puPosition = nullptr)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    const bool bRead = xGroup.Read(xIn);
    if (puPosition)
        *puPosition = xIn.GetPosition();
    return bRead;
}

std::vector<u8> WriteGroup(const Kelto_VolumeGroup& xGroup)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xGroup.Write(s, false); });
}

Kelto_Volume* NewCube(const Kelto_Vector_3& c, float fHalf)
{
    return new Kelto_Volume_Cuboid(
        Kelto_Bounding_Box(c.x - fHalf, c.x + fHalf, c.y - fHalf, c.y + fHalf, c.z - fHalf, c.z + fHalf), xIdentityVolumegroup);
}

// The chunk of a version-1 group whose slots hold the volumes in the builder's
// leaf order (leaf i is slot i), followed by the tree; null volumes are empty
// slots (their boxes still take a leaf).
std::vector<u8> GroupWithTree(const std::vector<std::shared_ptr<Kelto_Volume>>& axVolumes)
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    std::vector<Kelto_Vector_3> axCentres;
    for (size_t i = 0; i < axVolumes.size(); ++i)
    {
        // An empty slot gets a box of no size at x = i, so the builder has a box and a separate
        // centre for its leaf; a real volume overwrites it.
        Kelto_Bounding_Box b(Kelto_Vector_3(static_cast<float>(i), 0.0f, 0.0f));
        if (axVolumes[i])
            axVolumes[i]->GetBoundingBox(b);
        axBoxes.push_back(b);
        axCentres.push_back(b.GetCentre());
    }
    Kelto_LBAABB_Tree xBuilder(static_cast<u32>(axVolumes.size()), axBoxes.data(), axCentres.data());
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) {
        s << 1u << 1u << static_cast<unsigned int>(axVolumes.size());
        for (size_t i = 0; i < axVolumes.size(); ++i)
        {
            // The leaf table leads from a leaf to the volume it was built from. Writing the
            // volumes in that order makes leaf i mean slot i; in their given order the tree could
            // name wrong slots.
            const Kelto_Volume* pxVolume = axVolumes[xBuilder.GetLeafTable()[i]].get();
            s << static_cast<int>(pxVolume ? pxVolume->GetClassification() : 0);
            if (pxVolume)
                pxVolume->Write(s);
        }
        xBuilder.GetRunTimeTree()->WriteToChunkStream(s, Kelto_Vector_3(0, 0, 0));
    });
}

// The callbacks are plain functions that get nothing but a slot number, so the slots are gathered
// here. Without a clear, the list still holds those of the last query.
std::vector<u32> s_auCalled;
void RecordSlot(u32 uSlot)
{
    s_auCalled.push_back(uSlot);
}

const Kelto_VolumeGroup* s_pxNested = nullptr;
// Starts a second query on the group that is calling back; s_pxNested has to be set first. The box
// spans a million units each way and would meet the volumes, so false comes from the refusal, not
// from a miss.
void NestedQuery(u32 uSlot)
{
    s_auCalled.push_back(uSlot);
    EXPECT_FALSE(s_pxNested->IntersectsBoundingBox(Kelto_Bounding_Box(-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f)));
}
} // namespace

TEST(KeltoVolumeGroup, ReadsSlotsByTheirCodes)
{
    const Kelto_Bounding_Box xBox(-1, 1, -1, 1, -1, 1);
    Kelto_TestAssertCapture xReports;

    // Version 0: the count follows the version directly.
    Kelto_TestBytes xV0;
    xV0.U32(0).U32(2);
    Sphere(Cuboid(xV0, xBox), {5, 0, 0}, 1.0f);
    Kelto_VolumeGroup xGroup;
    u32 uPosition = 0;
    ASSERT_TRUE(ReadGroup(xGroup, xV0.Get(), &uPosition));
    EXPECT_EQ(uPosition, xV0.Size());
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 2u);
    EXPECT_EQ(xGroup.GetVolume(1)->GetClassification(), KELTO_VOLUME_CLASSIFICATION_SPHERE);
    EXPECT_FALSE(xGroup.HasVolumeTree());

    // Code 0 is an empty slot without data, reported; it is written back as it came.
    Kelto_TestBytes xEmpty;
    xEmpty.U32(1).U32(0).U32(3);
    Cuboid(xEmpty, xBox).S32(0);
    Sphere(xEmpty, {5, 0, 0}, 1.0f);
    ASSERT_TRUE(ReadGroup(xGroup, xEmpty.Get()));
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 3u);
    EXPECT_EQ(xGroup.GetVolume(1), nullptr);
    EXPECT_NE(xGroup.GetVolume(2), nullptr);
    EXPECT_TRUE(xReports.Has("Bad volume classifiction, did you set it in your constructor?"));
    EXPECT_EQ(WriteGroup(xGroup), xEmpty.Get());

    // Code 4 stops reading there: false, the volumes before it kept, the stream after the code.
    Kelto_TestBytes xStop;
    xStop.U32(1).U32(0).U32(3);
    Cuboid(xStop, xBox).S32(4);
    Sphere(xStop, {5, 0, 0}, 1.0f);
    EXPECT_FALSE(ReadGroup(xGroup, xStop.Get(), &uPosition));
    // The 12 header bytes, one cuboid of 48 and the 4 of the code make 64. The sphere behind the
    // code is not reached, yet the group keeps the header's count of 3, with two empty slots.
    EXPECT_EQ(uPosition, 12u + 48u + 4u);
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 3u);
    EXPECT_NE(xGroup.GetVolume(0), nullptr);
    EXPECT_EQ(xGroup.GetVolume(1), nullptr);
    EXPECT_EQ(xGroup.GetVolume(2), nullptr);
    EXPECT_TRUE(xReports.Has("Kelto_VolumeGroup::Read from Chunk Stream, unknown volume type"));

    struct Case
    {
        const char* szWhat;
        std::vector<u8> au;
        const char* szReport;
    };
    Kelto_TestBytes xNewShape;
    xNewShape.U32(1).U32(0).U32(2);
    Cuboid(Cuboid(xNewShape, xBox), xBox, 1);
    // Each case pairs a damaged chunk with a part of the report it has to raise. The count
    // 0x40000000 times the 4 bytes of a code is 2^32, which wraps to 0 in 32 bits, so the size
    // check also has to withstand overflow.
    const Case axRefused[] = {
        {"group version 2", Kelto_TestBytes().U32(2).U32(0).U32(0).Get(),
         "Unknown chunk version loading Kelto_VolumeGroup"},
        {"count the bytes cannot hold", Kelto_TestBytes().U32(1).U32(0).U32(0x40000000u).S32(0).Get(), "do not fit"},
        {"negative code", Kelto_TestBytes().U32(1).U32(0).U32(1).S32(-1).Get(), "unknown volume type"},
        {"shape version 1", xNewShape.Get(), "Unknown chunk version loading Kelto_Volume_Cuboid"},
        {"cut inside the header", Kelto_TestBytes().U32(1).U32(0).Get(), "ends inside the header"},
    };
    for (const Case& c : axRefused)
    {
        // Reports pile up in the capture; without this, a text raised by an earlier chunk could
        // satisfy the check for this one.
        xReports.Clear();
        EXPECT_FALSE(ReadGroup(xGroup, c.au)) << c.szWhat;
        EXPECT_TRUE(xReports.Has(c.szReport)) << c.szWhat << "\n" << xReports.Text();
    }
    // The cuboid before the one of an unknown version stays; that one is not kept.
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 0u);
    ASSERT_FALSE(ReadGroup(xGroup, xNewShape.Get()));
    EXPECT_NE(xGroup.GetVolume(0), nullptr);
    EXPECT_EQ(xGroup.GetVolume(1), nullptr);

    xReports.Clear();
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xGroup.Write(xOut, true);
    EXPECT_TRUE(xReports.Has("Cannot add LBAABB tree to volume group outside tools"));
}

TEST(KeltoVolumeGroup, ATreeIsKeptOnlyWhenItsLeavesAreTheSlots)
{
    std::vector<std::shared_ptr<Kelto_Volume>> axVolumes;
    for (int i = 0; i < 7; ++i)
        axVolumes.emplace_back(i == 3 ? nullptr : NewCube({static_cast<float>(4 * i), 0, 0}, 1.0f));
    const std::vector<u8> au = GroupWithTree(axVolumes);
    Kelto_VolumeGroup xGroup;
    ASSERT_TRUE(ReadGroup(xGroup, au));
    ASSERT_TRUE(xGroup.HasVolumeTree());
    // Seven slots make seven leaves, the empty one included, and a binary tree over seven leaves
    // has six nodes.
    EXPECT_EQ(xGroup.GetVolumeTree()->GetNumberOfNodes(), 6u);
    EXPECT_EQ(WriteGroup(xGroup), au) << "written back byte for byte";

    // Five leaves for four slots: the tree is refused and reading goes on.
    Kelto_TestBytes xWrong;
    xWrong.U32(1).U32(1).U32(4);
    for (int i = 0; i < 4; ++i)
        Cuboid(xWrong, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1));
    // A node count of 4, the root box and 24 bytes of nodes. Four nodes make five leaves, one more
    // than the slots.
    xWrong.U32(4).F32(0).F32(1).F32(0).F32(1).F32(0).F32(1);
    for (int i = 0; i < 24; ++i)
        xWrong.U8(0);
    // Marks the data behind the group. The read has to end just before it: a dropped tree is still
    // consumed, or the next reader would start in the middle of it.
    xWrong.U32(0xDEADBEEFu);
    Kelto_TestAssertCapture xReports;
    u32 uPosition = 0;
    EXPECT_TRUE(ReadGroup(xGroup, xWrong.Get(), &uPosition));
    EXPECT_EQ(uPosition, xWrong.Size() - 4);
    EXPECT_FALSE(xGroup.HasVolumeTree());
    EXPECT_TRUE(xReports.Has("a volume tree of 5 leaves for 4 volumes is dropped"));
    EXPECT_TRUE(xGroup.ContainsPoint({0.5f, 0.5f, 0.5f}));

    // A damaged tree stops reading.
    std::vector<u8> auCut(au.begin(), au.end() - 3);
    // The volumes are whole and only the tree at the end is cut, yet the read fails, unlike with
    // an intact tree that has the wrong number of leaves.
    EXPECT_FALSE(ReadGroup(xGroup, auCut));
    EXPECT_FALSE(xGroup.HasVolumeTree());

    // Moving the volumes drops the tree, which no longer describes them.
    ASSERT_TRUE(ReadGroup(xGroup, au));
    xGroup.Translate({0, 100, 0});
    EXPECT_FALSE(xGroup.HasVolumeTree());
    EXPECT_TRUE(xGroup.ContainsPoint({0, 100, 0}));
    EXPECT_FALSE(xGroup.ContainsPoint({0, 0, 0}));
}

TEST(KeltoVolumeGroup, TreeQueriesAnswerLikeTheVolumesInTurn)
{
    std::mt19937 xRandom(99);
    std::uniform_real_distribution<float> xCoord(-40.0f, 40.0f), xSize(0.2f, 4.0f), xAngle(0.0f, 6.2831853f);
    // xSize gives 0.2 to 4, so the first cubes have centres between -1.8 and 2 in x and y; with a
    // half size of 2.5 each of them holds the origin.
    std::vector<std::shared_ptr<Kelto_Volume>> axVolumes;
    // 1100 volumes hold the origin, more than one batch of tree leaves.
    for (int i = 0; i < 1100; ++i)
        axVolumes.emplace_back(NewCube({xSize(xRandom) - 2.0f, xSize(xRandom) - 2.0f, 0}, 2.5f));
    for (int i = 0; i < 500; ++i)
    {
        const Kelto_Vector_3 c(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        Kelto_Quat q;
        q.FromAxisAngle(xAngle(xRandom), Kelto_Vector_3(0.0f, 0.6f, 0.8f));
        switch (i % 4)
        {
        case 0:
        {
            auto p = std::make_shared<Kelto_Volume_Sphere>();
            p->SetPosition(c);
            p->SetRadius(xSize(xRandom));
            axVolumes.push_back(p);
            break;
        }
        case 1:
            axVolumes.push_back(std::make_shared<Kelto_Volume_Cylinder>(c, q, xSize(xRandom), xSize(xRandom)));
            break;
        case 2:
            axVolumes.push_back(std::make_shared<Kelto_Volume_Cuboid>(
                Kelto_Bounding_Box(c.x, c.x + xSize(xRandom), c.y, c.y + xSize(xRandom), c.z, c.z + xSize(xRandom)), q));
            break;
        default:
            axVolumes.push_back(nullptr);
            break;
        }
    }
    std::shuffle(axVolumes.begin(), axVolumes.end(), xRandom);
    Kelto_VolumeGroup xTree;
    ASSERT_TRUE(ReadGroup(xTree, GroupWithTree(axVolumes)));
    ASSERT_TRUE(xTree.HasVolumeTree());
    Kelto_VolumeGroup xPlain;
    // The copy has the same volumes in the same slots but no tree, so it gives the answers that
    // the tree queries have to match.
    xPlain.CopyFrom(xTree);
    ASSERT_FALSE(xPlain.HasVolumeTree());

    s_auCalled.clear();
    EXPECT_TRUE(xTree.ContainsPoint({0, 0, 0}, &RecordSlot));
    std::vector<u32> auTree = s_auCalled;
    s_auCalled.clear();
    EXPECT_TRUE(xPlain.ContainsPoint({0, 0, 0}, &RecordSlot));
    ASSERT_GE(s_auCalled.size(), 1100u);
    // The plain group reports slots in rising order, the tree in the order of its walk, so only
    // the tree's list is sorted. A slot reported twice would stay in it twice and fail the
    // comparison.
    std::sort(auTree.begin(), auTree.end());
    EXPECT_EQ(auTree, s_auCalled) << "every holding slot once";

    int iSameSphere = 0;
    for (int q = 0; q < 300; ++q)
    {
        const Kelto_Vector_3 p(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        EXPECT_EQ(xTree.ContainsPoint(p), xPlain.ContainsPoint(p)) << q;
        EXPECT_EQ(xTree.GetSignedDistance(p), xPlain.GetSignedDistance(p)) << q;
        s_auCalled.clear();
        xTree.ContainsPoint(p, &RecordSlot);
        auTree = s_auCalled;
        std::sort(auTree.begin(), auTree.end());
        s_auCalled.clear();
        xPlain.ContainsPoint(p, &RecordSlot);
        EXPECT_EQ(auTree, s_auCalled) << q;

        const float h = xSize(xRandom);
        const Kelto_Bounding_Box b(p.x - h, p.x + h, p.y - h, p.y + h, p.z - h, p.z + h);
        EXPECT_EQ(xTree.IntersectsBoundingBox(b), xPlain.IntersectsBoundingBox(b)) << q;
        Kelto_Matrix_3x3 m;
        Kelto_Quat r;
        r.FromAxisAngle(xAngle(xRandom), Kelto_Vector_3(0.8f, 0.0f, 0.6f));
        r.ToMatrix(m);
        const Kelto_OBB o(Kelto_AVector3(h, 0.5f * h, 2.0f * h), Kelto_AVector3(p), Kelto_AMatrix3x3(m));
        EXPECT_EQ(xTree.IntersectsOBB(o), xPlain.IntersectsOBB(o)) << q;
        // The tree passes over volumes whose boxes miss the cube round the
        // sphere; only the cuboid's cube test in its own turned frame and the
        // cylinder's round ends reach further, so the tree can find less.
        float fTree = h, fPlain = h;
        // The radius goes in and the distance found comes out through one variable, so each group
        // gets its own copy of h.
        const bool bTreeHit = xTree.IntersectsSphere(p, fTree);
        const bool bPlainHit = xPlain.IntersectsSphere(p, fPlain);
        EXPECT_TRUE(!bTreeHit || bPlainHit) << q;
        EXPECT_GE(fTree, fPlain) << q;
        iSameSphere += bTreeHit == bPlainHit && fTree == fPlain;
    }
    // The sphere checks in the loop are one-sided, and a tree that found nothing could pass them.
    // Hence at least 271 of the 300 queries have to agree fully.
    EXPECT_GT(iSameSphere, 270);
    // Radius 0 on a point inside: a hit at distance 0, with the tree and without.
    for (Kelto_VolumeGroup* pxGroup : {&xTree, &xPlain})
    {
        float r = 0.0f;
        EXPECT_TRUE(pxGroup->IntersectsSphere({0, 0, 0}, r));
        EXPECT_EQ(r, 0.0f);
    }

    // A group query started from a callback is refused.
    Kelto_TestAssertCapture xReports;
    s_pxNested = &xTree;
    s_auCalled.clear();
    // The outer query still gives its own answer although the nested ones are refused. The query
    // after it works again, so the bar ends with the outer query.
    EXPECT_TRUE(xTree.ContainsPoint({0, 0, 0}, &NestedQuery));
    EXPECT_TRUE(xReports.Has("not re-entrant"));
    EXPECT_TRUE(xTree.IntersectsBoundingBox(Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1)));
}

TEST(KeltoVolumeGroup, QueriesWithoutATree)
{
    Kelto_VolumeGroup xGroup;
    Kelto_Bounding_Box b;
    xGroup.GetBoundingBox(b);
    EXPECT_EQ(b, Kelto_Bounding_Box(1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f));

    xGroup.AddVolume(NewCube({0, 0, 5}, 1.0f));
    xGroup.AddVolume(NewCube({0, 0, 0}, 1.0f));
    xGroup.AddVolume(NewCube({0, 0, -0.5f}, 2.0f));
    xGroup.GetBoundingBox(b);
    // In z the cubes span 4..6, -1..1 and -2.5..1.5, together -2.5..6; the third, with half size
    // 2, sets x and y.
    EXPECT_EQ(b, Kelto_Bounding_Box(-2, 2, -2, 2, -2.5f, 6));

    // From inside the second volume: distance 0, started inside.
    float t = -1.0f;
    bool bInside = false;
    Kelto_Vector_3 xHit, n;
    ASSERT_TRUE(xGroup.IntersectsRay({0, 0, 0.5f}, {0, 0, 1}, &t, &xHit, &bInside, &n));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(bInside);
    EXPECT_EQ(xHit, Kelto_Vector_3(0, 0, 0.5f));
    EXPECT_EQ(n, Kelto_Vector_3(0, 0, -1));
    // From outside: the nearest entry over all volumes.
    ASSERT_TRUE(xGroup.IntersectsRay({0, 0, 10}, {0, 0, -1}, &t, &xHit, &bInside, &n));
    // The first cube's top is at z = 6, so 10 - 6 = 4; the other two would be entered at 9 and
    // 8.5.
    EXPECT_EQ(t, 4.0f);
    EXPECT_FALSE(bInside);
    EXPECT_EQ(n, Kelto_Vector_3(0, 0, 1));
    EXPECT_FALSE(xGroup.IntersectsRay({0, 10, 10}, {0, 0, -1}, &t, &xHit, &bInside, &n));

    float r = 0.0f;
    EXPECT_TRUE(xGroup.IntersectsSphere({0, 0, 0}, r));
    EXPECT_EQ(r, 0.0f);
    r = 3.0f;
    EXPECT_TRUE(xGroup.IntersectsSphere({0, 0, 8}, r));
    EXPECT_EQ(r, 2.0f);

    // The third cube's nearest face is at z = 1.5, which gives -1.5. The second gives -1 and the
    // first, which does not hold the point, 4; the smallest wins.
    EXPECT_FLOAT_EQ(xGroup.GetSignedDistance({0, 0, 0}), -1.5f) << "the deepest of the holding volumes";
    EXPECT_FLOAT_EQ(xGroup.GetSignedDistance({0, 0, 8}), 2.0f);

    Kelto_TestAssertCapture xReports;
    r = -1.0f;
    EXPECT_FALSE(xGroup.IntersectsSphere({0, 0, 0}, r));
    EXPECT_TRUE(xReports.Has("Radius must be non-negative."));
    EXPECT_TRUE(xGroup.ContainsPoint({0, 0, 0}, nullptr));
    EXPECT_TRUE(xReports.Has("Must provide a callback"));

    // Moves reach every volume.
    Kelto_Matrix_3x3 m;
    Kelto_Quat q;
    q.FromAxisAngle(1.5707964f, Kelto_Vector_3(1, 0, 0));
    q.ToMatrix(m);
    // The volumes are taken relative to the old placement, turned, then moved to the new one. The
    // quarter turn about x carries the first centre (0, 0, 5) to (0, -5, 0), and the new position
    // adds 10 in x.
    xGroup.Reposition({0, 0, 0}, {10, 0, 0}, Kelto_Matrix_3x3().SetIdentity(), m);
    EXPECT_TRUE(xGroup.ContainsPoint({10, -5, 0})) << "the first cube, turned about the new position";
    xGroup.TransformByMatrix(Kelto_Matrix_3x3().SetIdentity(), {0, 0, 1});
    EXPECT_TRUE(xGroup.ContainsPoint({10, -5, 1}));
}

TEST(KeltoVolumeGroup, SlotsAreAddedRemovedAndCopied)
{
    Kelto_TestAssertCapture xReports;
    Kelto_VolumeGroup xGroup;
    xGroup.SetCapacity(2);
    // The empty slots count as volumes at once, so the next SetCapacity no longer finds an empty
    // group and is refused.
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 2u);
    xGroup.SetCapacity(5);
    EXPECT_EQ(xGroup.GetNumberOfVolumes(), 2u);
    EXPECT_TRUE(xReports.Has("Kelto_VolumeGroup::SetCapactiy can only be called on an empty group"));
    EXPECT_EQ(xGroup.GetVolumeOrient(0), nullptr);
    EXPECT_TRUE(xReports.Has("GetVolumeOrient, no orient to get"));
    EXPECT_EQ(xGroup.GetVolumeOrient(2), nullptr);
    EXPECT_TRUE(xReports.Has("GetVolumeOrient, index out of range"));

    Kelto_Volume* pxA = NewCube({0, 0, 0}, 1.0f);
    Kelto_Volume* pxB = NewCube({5, 0, 0}, 1.0f);
    Kelto_Volume* pxC = new Kelto_Volume_Sphere;
    xGroup.AddVolume(pxA);
    xGroup.AddVolume(pxB);
    xGroup.AddVolume(pxC);
    // The two empty slots take pxA and pxB; only pxC makes the group grow, from 2 to 3.
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 3u);
    EXPECT_EQ(xGroup.GetVolume(0), pxA);
    EXPECT_EQ(xGroup.GetVolume(2), pxC);
    EXPECT_EQ(xGroup.GetVolumeOrient(1), pxB->GetOrient());

    xGroup.RemoveAndDestroyVolume(pxB);
    ASSERT_EQ(xGroup.GetNumberOfVolumes(), 2u);
    // The gap is closed and pxC goes from slot 2 to slot 1, so a slot number kept across a removal
    // may name another volume.
    EXPECT_EQ(xGroup.GetVolume(1), pxC);
    xGroup.RemoveAndDestroyVolume(pxB);
    EXPECT_TRUE(xReports.Has("RemoveAndDestroyVolue: Volume not found"));
    xGroup.RemoveAndDestroyVolume(nullptr);
    EXPECT_TRUE(xReports.Has("Trying to remove a NULL volume, thats kind of pointless"));
    xGroup.RemoveAndDestroyVolumeAt(7);
    EXPECT_TRUE(xReports.Has("uIndex < m_uNumberOfVolumes"));

    Kelto_VolumeGroup xCopy;
    xCopy.AddVolume(NewCube({9, 9, 9}, 1.0f));
    xCopy.CopyFrom(xGroup);
    ASSERT_EQ(xCopy.GetNumberOfVolumes(), 2u);
    // The copy owns volumes of its own, so destroying those of xGroup below does not reach them.
    EXPECT_NE(xCopy.GetVolume(0), pxA);
    EXPECT_EQ(xCopy.GetVolume(1)->GetClassification(), KELTO_VOLUME_CLASSIFICATION_SPHERE);
    EXPECT_EQ(WriteGroup(xCopy), WriteGroup(xGroup));

    xGroup.RemoveAndDestroyVolume(pxA);
    xGroup.RemoveAndDestroyVolume(pxC);
    EXPECT_EQ(xGroup.GetNumberOfVolumes(), 0u);
    xReports.Clear();
    xGroup.RemoveAndDestroyVolume(pxC);
    EXPECT_TRUE(xReports.Has("Trying to remove a volume from a volume group, but none currently exist!"));
    xGroup.AddVolume(nullptr);
    EXPECT_TRUE(xReports.Has("Warning: adding a NULL volume"));
    EXPECT_EQ(xGroup.GetNumberOfVolumes(), 1u);

    // Plain cuboids of older chunks.
    Kelto_TestBytes xCuboids;
    // These records are 40 bytes of bounds and quaternion with neither code nor version; the
    // caller supplies the count.
    xCuboids.F32(0).F32(1).F32(0).F32(1).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    xCuboids.F32(4).F32(5).F32(0).F32(1).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    Kelto_VolumeGroup xOld;
    Kelto_Chunk_Memory_Stream xIn(xCuboids.Size(), static_cast<const void*>(xCuboids.Get().data()));
    ASSERT_TRUE(xOld.ReadCuboids(xIn, 2));
    EXPECT_TRUE(xOld.ContainsPoint({4.5f, 0.5f, 0.5f}));
    Kelto_Chunk_Memory_Stream xShort(xCuboids.Size(), static_cast<const void*>(xCuboids.Get().data()));
    Kelto_VolumeGroup xTooMany;
    // Three cuboids need 120 bytes and only 80 are there, so none is kept, not even the two that
    // would fit.
    EXPECT_FALSE(xTooMany.ReadCuboids(xShort, 3));
    EXPECT_EQ(xTooMany.GetNumberOfVolumes(), 0u);
}
