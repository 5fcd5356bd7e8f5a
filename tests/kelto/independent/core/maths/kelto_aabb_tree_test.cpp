/*
 * Builds, streams, loads and damages bounding box trees and compares their answers with plain
 * scans over all boxes. Most tests pass through BuildTree, which hands boxes to the builder by way
 * of a global, and CheckAgainstBruteForce, which runs seeded random queries whose callbacks record
 * into other globals. Those globals are shared by all the tests, so the report list has to be
 * cleared and the stop limit set before a query. Trees returned by Build and Load are deleted by
 * the test that asked for them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto_maths_test_support.h"
#include "kelto_tree_test_support.h"

namespace
{
// The callbacks are plain function pointers: they talk to the test through these.
std::vector<Kelto_Bounding_Box> g_axBoxes;
// Object numbers in the order the callbacks received them. The callbacks only append, so a test
// clears the list before each query it wants to judge.
std::vector<int> g_aiReported;
// A negative value means no limit. Tests that set a limit put -1 back, since later queries read
// the same variable.
int g_iStopAfter = -1;
// This pointer and the next two aim at locals of the running check, so they are valid only during
// the query started right after they are set.
const Kelto_Vector_3* g_pxRayOrigin = nullptr;
const Kelto_Vector_3* g_pxRayDirection = nullptr;
// Points at the very variable handed to QueryRay, so that writing through it shortens the search
// while it is running.
float* g_pfRange = nullptr;

// The count is trusted to be no larger than g_axBoxes, so that list must be filled before Build is
// called. The third argument is left unwritten.
bool FillBoxes(int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*)
{
    for (int i = 0; i < iCount; ++i)
        pxBoxes[i] = g_axBoxes[i];
    return false;
}

bool Collect(int iObject)
{
    // Recorded before the limit is tested: with a limit of 3, exactly three objects are listed and
    // the third call is the one that answers false.
    g_aiReported.push_back(iObject);
    return g_iStopAfter < 0 || static_cast<int>(g_aiReported.size()) < g_iStopAfter;
}

// Narrows the ray's range to the exact box of each object met.
bool ShortenToExact(int iObject)
{
    g_aiReported.push_back(iObject);
    // t goes in as the current range and comes back as the hit distance. A decoded box can be hit
    // where the exact one is missed, and then the range must stay as it is.
    float t = *g_pfRange;
    if (g_axBoxes[iObject].IntersectsRay(*g_pxRayOrigin, InverseDirection(*g_pxRayDirection), t) && t < *g_pfRange)
        *g_pfRange = t;
    // Never stops the query, because a nearer object may still follow. The shortened range does
    // the pruning.
    return true;
}

std::vector<Kelto_Bounding_Box> g_axLeafBoxes;
bool CollectLeafBox(const Kelto_Bounding_Box* pxBox)
{
    // Stored by value, so the list does not depend on how long the pointed-to box lives.
    g_axLeafBoxes.push_back(*pxBox);
    return true;
}

// The decoded box of every object, found by walking the stored nodes.
void DecodeObjects(const Kelto_AABB_Tree& xTree, u32 uNode, const Kelto_Bounding_Box& xBox,
                   std::vector<Kelto_Bounding_Box>& axOut)
{
    // A child's box is decoded relative to its parent's decoded box, so the walk has to carry xBox
    // down from the root and cannot decode a node alone. The recursion goes as deep as the tree.
    const Kelto_AABB_Tree_Node& xNode = xTree.GetNodes()[uNode];
    Kelto_Bounding_Box xA, xB;
    xNode.DecodeChildBoxes(xBox, xA, xB);
    if (xNode.IsChildAObject())
        axOut[xNode.m_uChildA] = xA;
    else
        DecodeObjects(xTree, xNode.m_uChildA, xA, axOut);
    if (xNode.IsChildBObject())
        axOut[xNode.m_uChildB] = xB;
    else
        DecodeObjects(xTree, xNode.m_uChildB, xB, axOut);
}

std::vector<Kelto_Bounding_Box> DecodedObjectBoxes(const Kelto_AABB_Tree& xTree)
{
    // Indexed by object number, not by visiting order, so it lines up with the list the tree was
    // built from.
    std::vector<Kelto_Bounding_Box> axOut(xTree.GetNumberOfObjects());
    // A tree of one object has no nodes, and its root box is that object's box.
    if (xTree.GetNumberOfNodes() == 0)
        axOut[0] = xTree.GetRootBox();
    else
        DecodeObjects(xTree, 0, xTree.GetRootBox(), axOut);
    return axOut;
}

Kelto_AABB_Tree* BuildTree(const std::vector<Kelto_Bounding_Box>& axBoxes)
{
    // Must be set before Build, which reads the boxes back through FillBoxes. The caller owns the
    // returned tree.
    g_axBoxes = axBoxes;
    return Kelto_AABB_Tree::Build(static_cast<int>(axBoxes.size()), FillBoxes);
}

void WriteBox(Kelto_Chunk_Stream& xStream, const Kelto_Bounding_Box& b)
{
    // Minimum and maximum alternate axis by axis: six floats, 24 bytes.
    xStream << b.MinX << b.MaxX << b.MinY << b.MaxY << b.MinZ << b.MaxZ;
}

// The owner's chunk part after its object count: root box, then the nodes.
void WriteTree(const Kelto_AABB_Tree& xTree, Kelto_Chunk_Stream& xStream)
{
    WriteBox(xStream, xTree.GetRootBox());
    // A tree of n objects has n - 1 nodes, so the whole form takes 24 + 12 * (n - 1) bytes from an
    // even position.
    for (u32 i = 0; i < xTree.GetNumberOfNodes(); ++i)
        xTree.GetNodes()[i].WriteToChunkStream(xStream);
}

// Box and ray queries answer exactly like a scan over the decoded boxes, and
// the decoded boxes hold the exact ones, so the callers' exact test afterwards
// gives what a scan of the exact boxes gives.
void CheckAgainstBruteForce(Kelto_AABB_Tree& xTree, const std::vector<Kelto_Bounding_Box>& axBoxes, int iSeed)
{
    // Indexed like axBoxes. The containment check comes first because without it the tree could
    // lose objects that the exact boxes would report.
    const std::vector<Kelto_Bounding_Box> axDecoded = DecodedObjectBoxes(xTree);
    for (size_t i = 0; i < axBoxes.size(); ++i)
        ASSERT_TRUE(axDecoded[i].Contains(axBoxes[i])) << "object " << i;

    // ShortenToExact reads the exact boxes from here. A tree that was read from a stream or file
    // did not pass through BuildTree, so the list is set again.
    g_axBoxes = axBoxes;
    // Seed 1 becomes 7920, so the queries are not drawn from the same seed as the boxes, yet each
    // run repeats the same ones.
    TreeTestRandom xRandom(iSeed * 7919 + 1);
    for (int q = 0; q < 60; ++q)
    {
        // Queries 0, 10, 20 and so on use the larger extent to cover much of the tree at once.
        const Kelto_Bounding_Box xQuery = xRandom.Box(120.0f, q % 10 == 0 ? 400.0f : 40.0f);
        g_aiReported.clear();
        g_iStopAfter = -1;
        EXPECT_TRUE(xTree.QueryBox(xQuery, Collect));
        EXPECT_EQ(Sorted(g_aiReported), BruteForceBoxQuery(axDecoded, xQuery)) << "box query " << q;

        const Kelto_Vector_3 o(xRandom.Float(-150, 150), xRandom.Float(-150, 150), xRandom.Float(-150, 150));
        const Kelto_Vector_3 d = xRandom.Direction();
        // Every third ray is practically endless. The others may be too short to reach anything.
        const float fRange = q % 3 == 0 ? 1.0e30f : xRandom.Float(0.0f, 300.0f);
        float fTreeRange = fRange;
        g_aiReported.clear();
        xTree.QueryRay(o, d, fTreeRange, Collect);
        // Collect never touches the range, so the query itself must leave it alone.
        EXPECT_EQ(fTreeRange, fRange);
        EXPECT_EQ(Sorted(g_aiReported), BruteForceRayQuery(axDecoded, o, d, fRange)) << "ray query " << q;

        fTreeRange = fRange;
        g_aiReported.clear();
        g_pxRayOrigin = &o;
        g_pxRayDirection = &d;
        g_pfRange = &fTreeRange;
        // If no exact box is hit, nothing writes the range and it must still equal fRange.
        // Otherwise it ends at the nearest exact hit, even though the tree walks the looser
        // decoded boxes.
        xTree.QueryRay(o, d, fTreeRange, ShortenToExact);
        EXPECT_EQ(fTreeRange, BruteForceNearest(axBoxes, o, d, fRange)) << "nearest hit " << q;
    }
}

TEST(KeltoAABBTree, BuiltTreesAnswerLikeABruteForceScan)
{
    for (int iSeed = 1; iSeed <= 5; ++iSeed)
    {
        // 1 is the tree without nodes, 2 the tree with a single node, and the odd counts cannot be
        // halved evenly.
        for (int iCount : {1, 2, 3, 17, 300})
        {
            TreeTestRandom xRandom(iSeed);
            const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(iCount, 100.0f, 20.0f);
            Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
            ASSERT_NE(pxTree, nullptr);
            EXPECT_EQ(pxTree->GetNumberOfObjects(), static_cast<u32>(iCount));
            SCOPED_TRACE(testing::Message() << "seed " << iSeed << " count " << iCount);
            CheckAgainstBruteForce(*pxTree, axBoxes, iSeed);
            delete pxTree;
        }
    }
}

// Identical centres peel one object per level: a tree as deep as it is wide,
// which must not exhaust any stack.
TEST(KeltoAABBTree, DegenerateDeepTreeStillAnswers)
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    // Each box spans 1 + i * 0.001 to either side of x 0, from 1 up to 3.999, so all centres
    // coincide while the boxes still differ.
    for (int i = 0; i < 3000; ++i)
        axBoxes.push_back(Kelto_Bounding_Box(-1.0f - i * 0.001f, 1.0f + i * 0.001f, -1, 1, -1, 1));
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    ASSERT_NE(pxTree, nullptr);
    CheckAgainstBruteForce(*pxTree, axBoxes, 11);
    delete pxTree;
}

TEST(KeltoAABBTree, TwoObjectsSplitOnX)
{
    const std::vector<Kelto_Bounding_Box> axBoxes = {Kelto_Bounding_Box(0, 1, 0, 1, 0, 1),
                                                     Kelto_Bounding_Box(2, 3, 0, 1, 0, 1)};
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    ASSERT_NE(pxTree, nullptr);
    const Kelto_AABB_Tree_Node& xNode = pxTree->GetNodes()[0];
    EXPECT_TRUE(xNode.IsChildAObject());
    EXPECT_TRUE(xNode.IsChildBObject());
    // Object 0 lies lower on x and is expected on side A.
    EXPECT_EQ(xNode.m_uChildA, 0);
    EXPECT_EQ(xNode.m_uChildB, 1);
    Kelto_Bounding_Box xA, xB;
    xNode.DecodeChildBoxes(pxTree->GetRootBox(), xA, xB);
    EXPECT_TRUE(xA.Contains(axBoxes[0]));
    EXPECT_TRUE(xB.Contains(axBoxes[1]));
    // Decoded boxes may be looser than the exact ones, but only into the gap between x 1 and x 2,
    // not past the start of the neighbour.
    EXPECT_LE(xA.MaxX, 2.0f);
    EXPECT_GE(xB.MinX, 1.0f);
    delete pxTree;
}

TEST(KeltoAABBTree, SingleObjectAndWholeTreeQueries)
{
    Kelto_AABB_Tree* pxOne = BuildTree({Kelto_Bounding_Box(0, 1, 0, 1, 0, 1)});
    ASSERT_NE(pxOne, nullptr);
    // With one object there is no node array at all, so code walking the nodes has to allow for
    // null.
    EXPECT_EQ(pxOne->GetNodes(), nullptr);
    g_aiReported.clear();
    g_iStopAfter = -1;
    pxOne->QueryBox(Kelto_Bounding_Box(1, 2, 1, 2, 1, 2), Collect); // touching corner
    EXPECT_EQ(g_aiReported, std::vector<int>({0}));
    delete pxOne;

    TreeTestRandom xRandom(3);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(64, 50.0f, 5.0f);
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    g_aiReported.clear();
    pxTree->QueryBox(Kelto_Bounding_Box(-1000, 1000, -1000, 1000, -1000, 1000), Collect);
    EXPECT_EQ(Sorted(g_aiReported).size(), 64u);
    EXPECT_EQ(Sorted(g_aiReported).back(), 63);

    // A callback answering false ends the query.
    g_aiReported.clear();
    // The third Collect call answers false, and QueryBox must pass that on as its own result.
    g_iStopAfter = 3;
    EXPECT_FALSE(pxTree->QueryBox(Kelto_Bounding_Box(-1000, 1000, -1000, 1000, -1000, 1000), Collect));
    EXPECT_EQ(g_aiReported.size(), 3u);
    g_iStopAfter = -1;

    g_axLeafBoxes.clear();
    pxTree->EnumerateLeafBoxes(CollectLeafBox);
    // One box per object, although the tree has only 63 nodes.
    EXPECT_EQ(g_axLeafBoxes.size(), 64u);
    delete pxTree;
}

TEST(KeltoAABBTree, RayVisitsNearerBoxesFirst)
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    // The boxes start at x 0, 10, up to 70. A ray from -5 going up meets object 0 first, and one
    // from 100 going down meets object 7 first.
    for (int i = 0; i < 8; ++i)
        axBoxes.push_back(Kelto_Bounding_Box(i * 10.0f, i * 10.0f + 1, 0, 1, 0, 1));
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    for (int iDirection : {1, -1})
    {
        const Kelto_Vector_3 o(iDirection > 0 ? -5.0f : 100.0f, 0.5f, 0.5f);
        const Kelto_Vector_3 d(static_cast<float>(iDirection), 0, 0);
        float fRange = 1e30f;
        g_aiReported.clear();
        g_iStopAfter = -1;
        pxTree->QueryRay(o, d, fRange, Collect);
        ASSERT_EQ(g_aiReported.size(), 8u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(g_aiReported[i], iDirection > 0 ? i : 7 - i);
        // Stopping at the first object leaves only the nearest.
        g_aiReported.clear();
        // This limit works only because nearer boxes come first: the single object recorded must
        // be the closest one from either side.
        g_iStopAfter = 1;
        EXPECT_FALSE(pxTree->QueryRay(o, d, fRange, Collect));
        EXPECT_EQ(g_aiReported, std::vector<int>({iDirection > 0 ? 0 : 7}));
        g_iStopAfter = -1;
    }
    delete pxTree;
}

TEST(KeltoAABBTree, BuildRefusesBadCounts)
{
    Kelto_MathsAssertWatch xWatch;
    EXPECT_EQ(Kelto_AABB_Tree::Build(0, FillBoxes), nullptr);
    // 65536 is the smallest count that no longer fits 16 bits. FillBoxes would read past its list
    // if Build called it here, so the refusal has to come first.
    EXPECT_EQ(Kelto_AABB_Tree::Build(65536, FillBoxes), nullptr);
    EXPECT_TRUE(xWatch.Reported("invalid number of objects"));
}

TEST(KeltoAABBTree, NodeStreamFormIsTwelveBytesAndRoundTrips)
{
    TreeTestRandom xRandom(9);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(40, 100.0f, 10.0f);
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    WriteTree(*pxTree, xOut);
    // 40 objects make 39 nodes, so 24 + 468 = 492 bytes.
    EXPECT_EQ(xOut.GetPosition(), 24u + 12u * 39u);
    // Each node's bytes are its memory image.
    EXPECT_EQ(std::memcmp(xOut.GetBuffer() + 24, pxTree->GetNodes(), 12u * 39u), 0);

    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    Kelto_AABB_Tree xRead;
    // The object count is not part of these bytes, so the reader must be told it.
    ASSERT_TRUE(xRead.ReadFromChunkStream(xIn, 40));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    CheckAgainstBruteForce(xRead, axBoxes, 9);

    // From an odd position every node is padded back to an even one.
    Kelto_Chunk_Memory_Stream xOdd(64, true);
    xOdd << static_cast<unsigned char>(0);
    pxTree->GetNodes()[0].WriteToChunkStream(xOdd);
    // After the single byte only 11 more are written, against 12 from an even position, so the end
    // is even in both cases.
    EXPECT_EQ(xOdd.GetPosition(), 12u);
    delete pxTree;
}

TEST(KeltoAABBTree, DamagedChunksAreRefused)
{
    TreeTestRandom xRandom(5);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(7, 100.0f, 10.0f);
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    // Seven objects make six nodes. Damage is done to copies, so the built tree stays intact for
    // the next case.
    std::vector<Kelto_AABB_Tree_Node> axNodes(pxTree->GetNodes(), pxTree->GetNodes() + 6);
    // Find an inner link to damage.
    int iLinkNode = -1;
    for (int i = 0; i < 6 && iLinkNode < 0; ++i)
        if (!axNodes[i].IsChildAObject())
            iLinkNode = i;
    // The link cases below index with iLinkNode, so the test stops here if no node has another
    // node as child A.
    ASSERT_GE(iLinkNode, 0);

    struct Case
    {
        // Shown when a case fails.
        const char* szName;
        void (*pfnDamage)(std::vector<Kelto_AABB_Tree_Node>&, int);
        // The count told to the reader, which need not match the nodes written.
        u32 uObjects;
        // Bytes cut from the end of the stream; 5 leaves the last node with 7 of its 12.
        u32 uDropBytes;
    };
    const Case axCases[] = {
        {"link back to the root", [](std::vector<Kelto_AABB_Tree_Node>& n, int i) { n[i].m_uChildA = 0; }, 7, 0},
        {"link to itself", [](std::vector<Kelto_AABB_Tree_Node>& n, int i) { n[i].m_uChildA = static_cast<u16>(i); }, 7, 0},
        {"link past the nodes", [](std::vector<Kelto_AABB_Tree_Node>& n, int i) { n[i].m_uChildA = 6; }, 7, 0},
        {"huge link", [](std::vector<Kelto_AABB_Tree_Node>& n, int i) { n[i].m_uChildA = 0xFFFF; }, 7, 0},
        {"object past the count",
         [](std::vector<Kelto_AABB_Tree_Node>& n, int) {
             // The flag is set as well, so that 7 is read as an object number, one past the valid
             // 0 to 6, and not as a link.
             n[5].m_ucFlags |= Kelto_AABB_Tree_Node::FLAG_CHILD_B_IS_OBJECT;
             n[5].m_uChildB = 7;
         },
         7, 0},
        {"two parents",
         [](std::vector<Kelto_AABB_Tree_Node>& n, int i) {
             // Both children now name the same node, which would then be reached twice. Clearing
             // the flag makes side B a link as well.
             n[i].m_uChildB = n[i].m_uChildA;
             n[i].m_ucFlags = static_cast<u8>(n[i].m_ucFlags & ~Kelto_AABB_Tree_Node::FLAG_CHILD_B_IS_OBJECT);
         },
         7, 0},
        {"count of zero", [](std::vector<Kelto_AABB_Tree_Node>&, int) {}, 0, 0},
        {"count beyond 16 bits", [](std::vector<Kelto_AABB_Tree_Node>&, int) {}, 70000, 0},
        {"count larger than the nodes", [](std::vector<Kelto_AABB_Tree_Node>&, int) {}, 9, 0},
        {"truncated node", [](std::vector<Kelto_AABB_Tree_Node>&, int) {}, 7, 5},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        std::vector<Kelto_AABB_Tree_Node> axDamaged = axNodes;
        xCase.pfnDamage(axDamaged, iLinkNode);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        WriteBox(xOut, pxTree->GetRootBox());
        for (const Kelto_AABB_Tree_Node& xNode : axDamaged)
            xNode.WriteToChunkStream(xOut);
        // The stream is given a shorter length while the buffer keeps all its bytes.
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition() - xCase.uDropBytes, static_cast<const void*>(xOut.GetBuffer()));
        Kelto_MathsAssertWatch xWatch;
        Kelto_AABB_Tree xRead;
        EXPECT_FALSE(xRead.ReadFromChunkStream(xIn, xCase.uObjects));
        EXPECT_TRUE(xWatch.ReportedAny());
        // A refused read must leave an empty tree, without nodes or objects, that can still be
        // queried and reports nothing.
        EXPECT_EQ(xRead.GetNodes(), nullptr);
        EXPECT_EQ(xRead.GetNumberOfObjects(), 0u);
        g_aiReported.clear();
        xRead.QueryBox(Kelto_Bounding_Box(-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f), Collect);
        float fRange = 1e30f;
        // Starts well outside the boxes and points through the origin, so a leftover tree would
        // have a good chance of being hit.
        xRead.QueryRay(Kelto_Vector_3(0, 0, -500), Kelto_Vector_3(0, 0, 1), fRange, Collect);
        EXPECT_TRUE(g_aiReported.empty());
    }
    delete pxTree;
}

// The platform layer reads files from disk only.
s32 OpenBytes(const std::vector<u8>& aucBytes)
{
    // Each call overwrites the same file in the working directory. The caller closes the returned
    // handle before the next call writes the file again.
    const char* szPath = "kelto_aabb_tree_test.bin";
    std::FILE* pFile = std::fopen(szPath, "wb");
    std::fwrite(aucBytes.data(), 1, aucBytes.size(), pFile);
    std::fclose(pFile);
    return Kelto_FileAccess::OpenRaw(szPath, false);
}

TEST(KeltoAABBTree, LoadFromRawFile)
{
    Kelto_FileAccess::Initialise();
    TreeTestRandom xRandom(21);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(12, 100.0f, 10.0f);
    Kelto_AABB_Tree* pxTree = BuildTree(axBoxes);
    // Twelve objects make eleven nodes: 24 + 132 = 156 bytes, the same layout WriteTree produces.
    std::vector<u8> aucFile(24 + 12 * 11);
    const Kelto_Bounding_Box& r = pxTree->GetRootBox();
    const float afRoot[6] = {r.MinX, r.MaxX, r.MinY, r.MaxY, r.MinZ, r.MaxZ};
    std::memcpy(aucFile.data(), afRoot, 24);
    std::memcpy(aucFile.data() + 24, pxTree->GetNodes(), 12 * 11);

    // Both versions must accept the same bytes.
    for (u32 uVersion : {0u, 1u})
    {
        // Opened afresh for each version so that both loads start at the first byte. Load leaves
        // the handle open, and the test closes it.
        const s32 iFile = OpenBytes(aucFile);
        Kelto_AABB_Tree* pxLoaded = Kelto_AABB_Tree::Load(uVersion, iFile, 12);
        Kelto_FileAccess::Close(iFile, false);
        ASSERT_NE(pxLoaded, nullptr);
        CheckAgainstBruteForce(*pxLoaded, axBoxes, 21);
        delete pxLoaded;
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // The handle is invalid, so the version has to be judged without reading the file. The
        // same holds for the zero count below.
        EXPECT_EQ(Kelto_AABB_Tree::Load(2, KELTO_INVALID_HANDLE, 12), nullptr);
        EXPECT_TRUE(xWatch.Reported("schema that is too new"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_AABB_Tree::Load(1, KELTO_INVALID_HANDLE, 0), nullptr);
        EXPECT_TRUE(xWatch.Reported("Trying to create a tree with no nodes!"));
    }
    {
        // A link pointing backwards in the file.
        std::vector<u8> aucBad = aucFile;
        Kelto_AABB_Tree_Node xNode;
        for (int i = 0; i < 11; ++i)
        {
            std::memcpy(&xNode, aucBad.data() + 24 + 12 * i, 12);
            if (!xNode.IsChildAObject())
            {
                // Only the first node whose child A is a link gets damaged. Node 0 is the root, so
                // the walk would run in a circle if the link were followed.
                xNode.m_uChildA = 0;
                std::memcpy(aucBad.data() + 24 + 12 * i, &xNode, 12);
                break;
            }
        }
        Kelto_MathsAssertWatch xWatch;
        const s32 iFile = OpenBytes(aucBad);
        EXPECT_EQ(Kelto_AABB_Tree::Load(1, iFile, 12), nullptr);
        Kelto_FileAccess::Close(iFile, false);
    }
    delete pxTree;
}
} // namespace
