/*
 * Holds the static polygon world and answers box and ray queries against it. ReadFromChunkStream
 * replaces the whole world, and publishes its arrays only after the vertex indices, the features
 * and the depth of the tree have been checked; the queries rely on those checks. GatherIntoCache,
 * RayQuery and RayQueryAll all walk the tree through Traverse, giving it one function that selects
 * children and one that tests a polygon. A face ID is the polygon index times two, plus one for
 * the second triangle of a quad. Until a load succeeds the counts are zero and the queries find
 * nothing.
 */
#include "kelto/independent/physics/kelto_physics_environment.h"

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"

namespace
{
Kelto_StaticBVH s_xBVH;
const Kelto_AVector3 s_xNoVertex(0.0f, 0.0f, 0.0f);

// Bytes of one stored polygon, feature byte and vertex.
const u64 s_uPolygonBytes = 16;
const u64 s_uVertexBytes = 12;

// Assembles little-endian values byte by byte, so neither the host's byte order nor the alignment
// of the buffer matters: the bytes 34 12 give 0x1234.
u16 ReadU16(const u8* puc) { return static_cast<u16>(puc[0] | (puc[1] << 8)); }
u32 ReadU32(const u8* puc)
{
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}

// Explicit stack of pending nodes; a push that would overflow is reported and dropped.
struct NodeStack
{
    u32 m_auNodes[Kelto_Physics_Environment::TRAVERSAL_STACK_SIZE];
    u32 m_uCount = 0;

    void Push(u32 uNode)
    {
        // A dropped node would hide its whole subtree from the query. The depth limit in
        // ReadFromChunkStream keeps a loaded tree from getting that far.
        KELTO_ASSERT(m_uCount < Kelto_Physics_Environment::TRAVERSAL_STACK_SIZE, "Code bug: traversal stack full");
        if (m_uCount < Kelto_Physics_Environment::TRAVERSAL_STACK_SIZE)
            m_auNodes[m_uCount++] = uNode;
    }
    bool IsEmpty() const { return m_uCount == 0; }
    // The caller must check IsEmpty first; popping at zero would wrap the count.
    u32 Pop() { return m_auNodes[--m_uCount]; }
};

// The longest root-to-node path, counting nodes. Links were checked to point
// forward with one parent each, so parents come before their children.
u32 TreeDepth(const Kelto_StaticBVH& xBVH)
{
    const u32 uNodes = xBVH.GetNumberOfNodes();
    if (uNodes == 0)
        return 0;
    // Zero marks a node not reached from the root; the loop below skips such nodes.
    std::vector<u32> auDepth(uNodes, 0);
    auDepth[0] = 1;
    u32 uDepth = 1;
    const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
    // One pass in index order is enough, because a node's depth is final before its children are
    // reached.
    for (u32 i = 0; i < uNodes; ++i)
    {
        if (auDepth[i] == 0)
            continue;
        for (int j = 0; j < 4; ++j)
        {
            if (pxNodes[i].IsChildInner(j))
            {
                const u32 uChild = pxNodes[i].GetChildIndex(j);
                auDepth[uChild] = auDepth[i] + 1;
                if (auDepth[uChild] > uDepth)
                    uDepth = auDepth[uChild];
            }
        }
    }
    return uDepth;
}

// Calls xVisit(polygon index) for every polygon of every child that xMask(node) selects.
template <class M, class V> void Traverse(M&& xMask, V&& xVisit)
{
    if (s_xBVH.GetNumberOfNodes() == 0)
        return;
    const Kelto_StaticBVH_Node* pxNodes = s_xBVH.GetNodes();
    NodeStack xStack;
    xStack.Push(0);
    while (!xStack.IsEmpty())
    {
        const Kelto_StaticBVH_Node& xNode = pxNodes[xStack.Pop()];
        // The mask is worked out when the node is popped, not when it was pushed, so a ray range
        // shortened in the meantime already prunes here.
        const u32 uMask = xMask(xNode);
        for (int j = 0; j < 4; ++j)
        {
            if (!(uMask & (1u << j)))
                continue;
            const u32 uCount = xNode.GetChildItemCount(j);
            const u32 uIndex = xNode.GetChildIndex(j);
            // A child with items is a leaf, and its index is the first of a run of polygons: count
            // 3 at index 40 visits 40, 41 and 42. Without items the index names an inner node.
            // Index 0 then means an empty slot, as the root is nobody's child.
            if (uCount != 0)
            {
                for (u32 k = 0; k < uCount; ++k)
                    xVisit(uIndex + k);
            }
            else if (uIndex != 0)
            {
                xStack.Push(uIndex);
            }
        }
    }
}

bool AxisSeparates(const Kelto_AVector3& xAxis, const Kelto_AVector3& v0, const Kelto_AVector3& v1,
                   const Kelto_AVector3& v2, const Kelto_Vector_3& h)
{
    const float p0 = xAxis.Dot(v0);
    const float p1 = xAxis.Dot(v1);
    const float p2 = xAxis.Dot(v2);
    const float fMin = Kelto_Maths::Min(p0, Kelto_Maths::Min(p1, p2));
    const float fMax = Kelto_Maths::Max(p0, Kelto_Maths::Max(p1, p2));
    // How far the box, centred on the origin, reaches along the axis. The axis need not be unit
    // length, since both sides of the comparison scale with it. A zero axis from a degenerate edge
    // compares 0 with 0 and separates nothing.
    const float fRadius =
        Kelto_Maths::Abs(xAxis.x) * h.x + Kelto_Maths::Abs(xAxis.y) * h.y + Kelto_Maths::Abs(xAxis.z) * h.z;
    // Strict comparisons, so a triangle that just touches the box counts as intersecting.
    return fMin > fRadius || fMax < -fRadius;
}

// Separating axes of a triangle already moved to the box centre, box half extents h.
// Any separating axis decides, so the cheap box axes go first.
bool CentredTriangleIntersectsBox(const Kelto_AVector3& v0, const Kelto_AVector3& v1, const Kelto_AVector3& v2,
                                  const Kelto_Vector_3& h)
{
    for (int k = 0; k < 3; ++k)
    {
        // Indexing from x relies on x, y and z lying next to each other as floats.
        const float a = (&v0.x)[k];
        const float b = (&v1.x)[k];
        const float c = (&v2.x)[k];
        if (Kelto_Maths::Min(a, Kelto_Maths::Min(b, c)) > h[k] || Kelto_Maths::Max(a, Kelto_Maths::Max(b, c)) < -h[k])
            return false;
    }
    const Kelto_AVector3 axEdges[3] = {v1 - v0, v2 - v1, v0 - v2};
    // Left unnormalised, because only the signs of the dot products below are used.
    const Kelto_AVector3 n = axEdges[0] ^ axEdges[1];
    Kelto_AVector3 xNear(0.0f, 0.0f, 0.0f);
    Kelto_AVector3 xFar(0.0f, 0.0f, 0.0f);
    // Picks the box corners lying least and furthest along n, relative to v0. With n = (0, 1, 0),
    // half height 1 and v0.y = 2 they lie at -3 and -1; the far corner is still behind the plane,
    // so the box misses it.
    for (int k = 0; k < 3; ++k)
    {
        const float v = (&v0.x)[k];
        if ((&n.x)[k] > 0.0f)
        {
            (&xNear.x)[k] = -h[k] - v;
            (&xFar.x)[k] = h[k] - v;
        }
        else
        {
            (&xNear.x)[k] = h[k] - v;
            (&xFar.x)[k] = -h[k] - v;
        }
    }
    // The plane touches when its near corner is not in front and its far corner not behind.
    if (n.Dot(xNear) > 0.0f || n.Dot(xFar) < 0.0f)
        return false;
    // The nine cross products of the box axes with the edges, with their zero terms written out.
    // They catch the case where an edge passes a box edge although the box axes and the plane both
    // overlap.
    for (const Kelto_AVector3& e : axEdges)
    {
        if (AxisSeparates(Kelto_AVector3(0.0f, -e.z, e.y), v0, v1, v2, h) ||
            AxisSeparates(Kelto_AVector3(e.z, 0.0f, -e.x), v0, v1, v2, h) ||
            AxisSeparates(Kelto_AVector3(-e.y, e.x, 0.0f), v0, v1, v2, h))
            return false;
    }
    return true;
}

Kelto_Vector_3 HalfExtents(const Kelto_Bounding_Box& xBox)
{
    return Kelto_Vector_3((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f, (xBox.MaxZ - xBox.MinZ) * 0.5f);
}

// Accepts a hit on one face of polygon p: 1 accepted, 0 outside the range, -1 a back face refused.
int TestFace(const Kelto_LOS_InputData& xInput, u32 uFaceID, u16 uFlags, float fMaximum, float& fT)
{
    bool bFront = false;
    fT = Kelto_Maths::RayIntersectsTri(
        xInput.m_xStart, xInput.m_xDirection, Kelto_Vector_3(Kelto_Physics_Environment::GetFaceVertex(uFaceID, 0)),
        Kelto_Vector_3(Kelto_Physics_Environment::GetFaceVertex(uFaceID, 1)),
        Kelto_Vector_3(Kelto_Physics_Environment::GetFaceVertex(uFaceID, 2)), bFront);
    // Written as a negation so that a NaN is refused too. The strict upper bound means that a hit
    // at the same distance does not replace an earlier one.
    if (!(fT >= 0.0f && fT < fMaximum))
        return 0;
    // A back face counts if the polygon or its material is two-sided, or if the caller asked for
    // both sides.
    if (bFront || (uFlags & Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED) || xInput.m_bDoubleSidedPolys)
        return 1;
    return -1;
}

bool PassesRayFilters(const Kelto_LOS_InputData& xInput, u16 uFlags)
{
    // All bits set means no test, so even a polygon without flags passes. With any other mask one
    // shared bit is enough: flags 0x2 pass mask 0x6, unless 0x2 is also among the flags to ignore.
    if (xInput.m_uPolyFlagsToTestFor != 0xFFFFFFFFu && (uFlags & xInput.m_uPolyFlagsToTestFor) == 0)
        return false;
    return (uFlags & xInput.m_uPolyFlagsToIgnore) == 0;
}

// The face of polygon p that the ray hits nearer than fMaximum, or -1.
s64 HitPolygon(const Kelto_LOS_InputData& xInput, u32 uPoly, float fMaximum, float& fT)
{
    // Both triangles share the flags of their polygon, so the even face answers for both and the
    // filters run once.
    const u16 uFlags = Kelto_Physics_Environment::GetFaceFlags(uPoly * 2);
    if (!PassesRayFilters(xInput, uFlags))
        return -1;
    const int iFirst = TestFace(xInput, uPoly * 2, uFlags, fMaximum, fT);
    if (iFirst > 0)
        return uPoly * 2;
    // A back face of the first triangle ends the polygon: its second triangle lies in the same plane.
    if (iFirst < 0 || !Kelto_Physics_Environment::GetPolygon(uPoly)->IsQuad())
        return -1;
    // The face is signed 64-bit so that -1 stays apart from every face ID.
    return TestFace(xInput, uPoly * 2 + 1, uFlags, fMaximum, fT) > 0 ? static_cast<s64>(uPoly) * 2 + 1 : -1;
}
} // namespace

u32 Kelto_Physics_Environment::s_uTotalNumberOfPolys = 0;
u32 Kelto_Physics_Environment::s_uTotalNumberOfVertices = 0;
// The three arrays belong to this class: ReadFromChunkStream allocates them and Shutdown frees
// them. They change together with the counts above, which bound every access.
Kelto_Physics_EnvironmentPolygon* Kelto_Physics_Environment::s_pxPolygons = nullptr;
u8* Kelto_Physics_Environment::s_pucFeatures = nullptr;
Kelto_AVector3* Kelto_Physics_Environment::s_pxVertices = nullptr;

bool Kelto_Physics_EnvironmentPolygon::IsQuad() const
{
    return GetVertexIndex(3) != Kelto_Physics_Environment::TRIANGLE_MARKER;
}

void Kelto_Physics_EnvironmentRayHits::Insert(float fDistance, u32 uFaceID)
{
    // Keeps the nearest hits in rising order of distance. With capacity 3 and hits at 2, 5 and 9,
    // inserting 4 drops the 9, moves the 5 up and leaves 2, 4, 5.
    if (m_uCapacity == 0)
        return;
    if (m_uCount == m_uCapacity)
    {
        // When full, a hit must be strictly nearer than the last one to displace it; a NaN
        // distance fails this test as well.
        if (!(fDistance < m_pxHits[m_uCount - 1].m_fDistance))
            return;
        --m_uCount;
    }
    u32 i = m_uCount;
    // Hits at an equal distance move up too, so the newer one goes in front.
    while (i > 0 && m_pxHits[i - 1].m_fDistance >= fDistance)
    {
        m_pxHits[i] = m_pxHits[i - 1];
        --i;
    }
    m_pxHits[i].m_fDistance = fDistance;
    m_pxHits[i].m_uFaceID = uFaceID;
    ++m_uCount;
}

// Nothing to prepare: an empty world is null pointers and zero counts, which is how the statics
// start and how Shutdown leaves them.
void Kelto_Physics_Environment::Initialise() {}

void Kelto_Physics_Environment::Shutdown()
{
    // Deleting null does nothing, so this may run before any load and more than once.
    delete[] s_pxPolygons;
    delete[] s_pucFeatures;
    delete[] s_pxVertices;
    s_pxPolygons = nullptr;
    s_pucFeatures = nullptr;
    s_pxVertices = nullptr;
    s_uTotalNumberOfPolys = 0;
    s_uTotalNumberOfVertices = 0;
    s_xBVH.Clear();
}

void Kelto_Physics_Environment::Reset()
{
    Shutdown();
    Initialise();
}

bool Kelto_Physics_Environment::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The old world goes first, so a failed read leaves an empty environment rather than the
    // previous one.
    Reset();
    u32 uPolys = 0;
    u32 uVertices = 0;
    if (xStream.GetBytesLeft() < 8)
    {
        KELTO_ASSERT(false, "Physics environment: the chunk ends before its counts");
        return false;
    }
    xStream >> uPolys >> uVertices;
    // The byte sizes are 64-bit, so huge counts cannot wrap the sum. Checking before allocating
    // also keeps a damaged count from requesting memory the chunk could never fill. Two polygons
    // and six vertices need 2 * 17 + 6 * 12 = 106 bytes.
    const u64 uNeeded = uPolys * (s_uPolygonBytes + 1) + uVertices * s_uVertexBytes;
    if (uNeeded > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Physics environment: %u polygons and %u vertices do not fit the %u bytes left", uPolys,
                      uVertices, xStream.GetBytesLeft());
        return false;
    }

    // The chunk holds all polygon records, then one feature byte per polygon, then the vertices
    // and finally the tree, and must be read in that order. The records pass through a byte buffer
    // because their fields are decoded one at a time.
    std::vector<u8> aucRecords(static_cast<size_t>(uPolys * s_uPolygonBytes));
    Kelto_Physics_EnvironmentPolygon* pxPolygons = KELTO_NEW Kelto_Physics_EnvironmentPolygon[uPolys];
    u8* pucFeatures = KELTO_NEW u8[uPolys];
    Kelto_AVector3* pxVertices = KELTO_NEW Kelto_AVector3[uVertices];
    bool bValid = pxPolygons && pucFeatures && pxVertices;
    if (bValid && uPolys)
    {
        const u32 uRecordBytes = static_cast<u32>(aucRecords.size());
        bValid = xStream.Read(uRecordBytes, aucRecords.data()) == uRecordBytes && xStream.Read(uPolys, pucFeatures) == uPolys;
    }
    for (u32 v = 0; bValid && v < uVertices; ++v)
    {
        u8 aucVertex[12];
        bValid = xStream.Read(12, aucVertex) == 12;
        const u32 uX = ReadU32(aucVertex), uY = ReadU32(aucVertex + 4), uZ = ReadU32(aucVertex + 8);
        float afXYZ[3];
        // Copying the bits is the defined way to turn an integer into the float it encodes.
        std::memcpy(&afXYZ[0], &uX, 4);
        std::memcpy(&afXYZ[1], &uY, 4);
        std::memcpy(&afXYZ[2], &uZ, 4);
        pxVertices[v] = Kelto_AVector3(afXYZ[0], afXYZ[1], afXYZ[2]);
    }
    if (!bValid)
        KELTO_ASSERT(false, "Physics environment: the chunk ends inside the polygons or vertices");
    for (u32 p = 0; bValid && p < uPolys; ++p)
    {
        const u8* puc = &aucRecords[p * s_uPolygonBytes];
        Kelto_Physics_EnvironmentPolygon& xPoly = pxPolygons[p];
        for (u32 k = 0; k < 4; ++k)
            xPoly.m_ausVertexLow[k] = ReadU16(puc + 2 * k);
        xPoly.m_usVertexHigh = ReadU16(puc + 8);
        xPoly.m_usFlags = ReadU16(puc + 10);
        xPoly.m_uMaterialHash = ReadU32(puc + 12);
        for (u32 k = 0; k < 4 && bValid; ++k)
        {
            const u32 uIndex = xPoly.GetVertexIndex(k);
            // Only the fourth corner may hold the marker, which makes the polygon a triangle.
            // GatherIntoCache indexes the vertices directly on the strength of this check.
            if (uIndex >= uVertices && !(k == 3 && uIndex == TRIANGLE_MARKER))
            {
                KELTO_ASSERTF(false, "Physics environment: polygon %u names vertex %u of %u", p, uIndex, uVertices);
                bValid = false;
            }
        }
        // 0x88 is bit 3, the edge leaving corner 3, and bit 7, the vertex at corner 3. A triangle
        // has neither.
        if (bValid && !xPoly.IsQuad() && (pucFeatures[p] & 0x88u))
        {
            KELTO_ASSERTF(false, "Physics environment: triangle %u has features of a fourth vertex (0x%02X)", p,
                          pucFeatures[p]);
            bValid = false;
        }
    }
    if (bValid)
        bValid = s_xBVH.ReadFromChunkStream(xStream, uPolys);
    if (bValid)
    {
        const u32 uDepth = TreeDepth(s_xBVH);
        // Each level takes one node off the stack and pushes at most four, a gain of three, and
        // the deepest level pushes none. A tree of depth D therefore needs at most 3D - 2 entries:
        // ten levels need 28.
        if (uDepth * 3 > TRAVERSAL_STACK_SIZE + 2)
        {
            KELTO_ASSERTF(false, "Physics environment: the tree is %u nodes deep", uDepth);
            bValid = false;
        }
    }
    // The new arrays are still local here, so freeing them leaves no static pointer dangling. The
    // tree was read straight into its static and has to be cleared separately.
    if (!bValid)
    {
        delete[] pxPolygons;
        delete[] pucFeatures;
        delete[] pxVertices;
        s_xBVH.Clear();
        return false;
    }
    // From here on Shutdown owns the arrays.
    s_pxPolygons = pxPolygons;
    s_pucFeatures = pucFeatures;
    s_pxVertices = pxVertices;
    s_uTotalNumberOfPolys = uPolys;
    s_uTotalNumberOfVertices = uVertices;
    return true;
}

const Kelto_Physics_EnvironmentPolygon* Kelto_Physics_Environment::GetPolygon(u32 uPolyIndex)
{
    KELTO_ASSERT(s_uTotalNumberOfPolys > uPolyIndex, "Code bug: invalid index");
    // An index out of range gives null, so a caller that has not bounded its index must check the
    // result.
    return uPolyIndex < s_uTotalNumberOfPolys ? &s_pxPolygons[uPolyIndex] : nullptr;
}

u8 Kelto_Physics_Environment::GetFeatures(u32 uPolyIndex)
{
    KELTO_ASSERT(s_uTotalNumberOfPolys > uPolyIndex, "Code bug: invalid index");
    return uPolyIndex < s_uTotalNumberOfPolys ? s_pucFeatures[uPolyIndex] : 0;
}

const Kelto_StaticBVH& Kelto_Physics_Environment::GetBVH() { return s_xBVH; }

const Kelto_AVector3& Kelto_Physics_Environment::GetVertex(u32 uVertexID)
{
    KELTO_ASSERT(uVertexID < s_uTotalNumberOfVertices, "Code bug: invalid vertex");
    return uVertexID < s_uTotalNumberOfVertices ? s_pxVertices[uVertexID] : s_xNoVertex;
}

const Kelto_AVector3& Kelto_Physics_Environment::GetFaceVertex(u32 uFaceID, u32 uCorner)
{
    KELTO_ASSERT((uFaceID >> 1) < s_uTotalNumberOfPolys, "Code bug: invalid vertex");
    // A bad face or corner yields the zero vertex, so the returned reference is valid in either
    // case.
    if ((uFaceID >> 1) >= s_uTotalNumberOfPolys || uCorner > 2)
        return s_xNoVertex;
    const Kelto_Physics_EnvironmentPolygon& xPoly = s_pxPolygons[uFaceID >> 1];
    // An even face takes corners 0, 1, 2 and an odd one 2, 3, 0. The two share the diagonal from 0
    // to 2 and keep the same winding, so both face the same way.
    const u32 k = (uFaceID & 1) ? (uCorner + 2) & 3 : uCorner;
    const u32 uVertex = xPoly.GetVertexIndex(k);
    // Only an odd face of a triangle could name the marker; reading checked everything else.
    return uVertex < s_uTotalNumberOfVertices ? s_pxVertices[uVertex] : GetVertex(uVertex);
}

u16 Kelto_Physics_Environment::GetFaceFlags(u32 uFaceID)
{
    KELTO_ASSERT((uFaceID >> 1) < s_uTotalNumberOfPolys, "Code bug: invalid index");
    if ((uFaceID >> 1) >= s_uTotalNumberOfPolys)
        return 0;
    const Kelto_Physics_EnvironmentPolygon& xPoly = s_pxPolygons[uFaceID >> 1];
    // The material can add flags to those stored with the polygon but cannot take any away.
    return static_cast<u16>(xPoly.m_usFlags | GetMaterialFlags(xPoly.m_uMaterialHash));
}

u16 Kelto_Physics_Environment::GetMaterialFlags(u32 uMaterialHash)
{
    return Kelto_MaterialResponse_System::GetPolygonFlags(uMaterialHash);
}

void Kelto_Physics_Environment::GatherIntoCache(Kelto_Physics_EnvironmentCache& xCache)
{
    if (s_uTotalNumberOfPolys == 0)
        return;
    const Kelto_Bounding_Box xBox = xCache.GetBoundingBox();
    // The triangle test expects the box at the origin, so each corner is moved by the box centre
    // first.
    const Kelto_AVector3 xCentre(xBox.GetCentre());
    const Kelto_Vector_3 xHalf = HalfExtents(xBox);
    const u16 uIgnore = xCache.GetIgnoreFlags();
    const u32 uMaterial = xCache.GetRequiredMaterial();
    const bool bFacesOnly = xCache.IsFacesOnly();
    Kelto_StaticBVH_SplatBox xSplat;
    Kelto_StaticBVH::SplatQueryBox(xSplat, xBox);
    // Every vertex index was checked when the environment was read, so the corners are read directly.
    const Kelto_AVector3* pxVertices = s_pxVertices;
    Traverse([&](const Kelto_StaticBVH_Node& xNode) { return Kelto_StaticBVH::OverlapChildren(xNode, xSplat); },
             [&](u32 uPoly) {
                 const Kelto_Physics_EnvironmentPolygon& xPoly = s_pxPolygons[uPoly];
                 // Either source of flags can exclude the polygon. Its own flags go first, which
                 // saves the material lookup when they already decide.
                 if ((xPoly.m_usFlags & uIgnore) || (GetMaterialFlags(xPoly.m_uMaterialHash) & uIgnore))
                     return;
                 // A required material of 0 accepts every material.
                 if (uMaterial != 0 && xPoly.m_uMaterialHash != uMaterial)
                     return;
                 // Corners 0 and 2 are the diagonal that both triangles of a quad use, so they are
                 // moved once.
                 const Kelto_AVector3 v0 = pxVertices[xPoly.GetVertexIndex(0)] - xCentre;
                 const Kelto_AVector3 v2 = pxVertices[xPoly.GetVertexIndex(2)] - xCentre;
                 bool bAdded = false;
                 if (CentredTriangleIntersectsBox(v0, pxVertices[xPoly.GetVertexIndex(1)] - xCentre, v2, xHalf))
                 {
                     xCache.AddFace(uPoly * 2);
                     bAdded = true;
                 }
                 const bool bQuad = xPoly.IsQuad();
                 // Corners 2, 3, 0, the same order GetFaceVertex gives for an odd face, so the ID
                 // added below names the triangle tested here.
                 if (bQuad && CentredTriangleIntersectsBox(v2, pxVertices[xPoly.GetVertexIndex(3)] - xCentre, v0, xHalf))
                 {
                     xCache.AddFace(uPoly * 2 + 1);
                     bAdded = true;
                 }
                 // Edges and vertices follow only when one of the polygon's faces touched the box;
                 // they are not tested against it themselves.
                 if (!bAdded || bFacesOnly)
                     return;
                 const u8 ucFeatures = s_pucFeatures[uPoly];
                 const u32 uCorners = bQuad ? 4 : 3;
                 for (u32 k = 0; k < uCorners; ++k)
                 {
                     // Bits 0 to 3 mark the edge from corner k to the next, wrapping at the last
                     // one, so edge 2 of a triangle runs from corner 2 to corner 0. Bits 4 to 7
                     // mark the vertices. A value of 0x21 adds edge 0-1 and vertex 1.
                     if (ucFeatures & (1u << k))
                         xCache.AddEdge(xPoly.GetVertexIndex(k), xPoly.GetVertexIndex((k + 1) % uCorners));
                 }
                 for (u32 k = 0; k < uCorners; ++k)
                 {
                     if (ucFeatures & (0x10u << k))
                         xCache.AddVertex(xPoly.GetVertexIndex(k));
                 }
             });
}

bool Kelto_Physics_Environment::FaceIntersectsBox(u32 uFaceID, const Kelto_Bounding_Box& xBox)
{
    return TriangleIntersectsBox(GetFaceVertex(uFaceID, 0), GetFaceVertex(uFaceID, 1), GetFaceVertex(uFaceID, 2), xBox);
}

bool Kelto_Physics_Environment::FaceIntersectsOrientedBox(u32 uFaceID, const Kelto_Bounding_Box& xLocalBounds,
                                                          const Kelto_AVector3& xPosition,
                                                          const Kelto_AMatrix3x3& xOrientation)
{
    const Kelto_AVector3 a = GetFaceVertex(uFaceID, 0);
    const Kelto_AVector3 b = GetFaceVertex(uFaceID, 1);
    const Kelto_AVector3 c = GetFaceVertex(uFaceID, 2);
    // Positions are taken relative to the triangle's centroid before they are rotated. Far from
    // the world origin this keeps the numbers small, and the precision of the test with them.
    const Kelto_AVector3 xCentroid = (a + b + c) * (1.0f / 3.0f);
    // Into the box's frame: v · Rᵀ for rows-as-axes R, which is the column product R·v.
    const Kelto_AVector3 xCentre = (xPosition - xCentroid) * xOrientation + Kelto_AVector3(xLocalBounds.GetCentre());
    const Kelto_Vector_3 h = HalfExtents(xLocalBounds);
    // The corners end up relative to the box centre along the box's own axes, so the test for an
    // upright box applies unchanged.
    return CentredTriangleIntersectsBox((a - xCentroid) * xOrientation - xCentre, (b - xCentroid) * xOrientation - xCentre,
                                        (c - xCentroid) * xOrientation - xCentre, h);
}

bool Kelto_Physics_Environment::TriangleIntersectsBox(const Kelto_AVector3& xA, const Kelto_AVector3& xB,
                                                      const Kelto_AVector3& xC, const Kelto_Bounding_Box& xBox)
{
    const Kelto_AVector3 xCentre(xBox.GetCentre());
    return CentredTriangleIntersectsBox(xA - xCentre, xB - xCentre, xC - xCentre, HalfExtents(xBox));
}

bool Kelto_Physics_Environment::SegmentIntersectsBox(const Kelto_AVector3& xA, const Kelto_AVector3& xB,
                                                     const Kelto_Bounding_Box& xBox)
{
    const Kelto_Vector_3 e = HalfExtents(xBox);
    // The segment becomes a midpoint m relative to the box centre and a half vector h. The three
    // box axes are tested first, then their cross products with h. A segment of zero length makes
    // those products zero, so the first three tests alone decide, as for a point.
    const Kelto_Vector_3 h = Kelto_Vector_3(xB - xA) * 0.5f;
    const Kelto_Vector_3 m = Kelto_Vector_3(xA) + h - xBox.GetCentre();
    const Kelto_Vector_3 a(Kelto_Maths::Abs(h.x), Kelto_Maths::Abs(h.y), Kelto_Maths::Abs(h.z));
    for (int i = 0; i < 3; ++i)
    {
        if (Kelto_Maths::Abs(m[i]) > a[i] + e[i])
            return false;
    }
    if (Kelto_Maths::Abs(m.y * h.z - m.z * h.y) > e.y * a.z + e.z * a.y)
        return false;
    if (Kelto_Maths::Abs(m.z * h.x - m.x * h.z) > e.z * a.x + e.x * a.z)
        return false;
    if (Kelto_Maths::Abs(m.x * h.y - m.y * h.x) > e.x * a.y + e.y * a.x)
        return false;
    return true;
}

bool Kelto_Physics_Environment::RayQuery(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult)
{
    if (s_uTotalNumberOfPolys == 0)
        return false;
    // The search starts from the distance already in the result, so a nearer hit stored there
    // beforehand survives. On a miss the result is left untouched.
    float fMaximum = xResult.m_fDistanceToIntersection;
    s64 iHitPoly = -1;
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, xInput.m_xStart, xInput.m_xDirection);
    Traverse([&](const Kelto_StaticBVH_Node& xNode) { return Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, fMaximum); },
             [&](u32 uPoly) {
                 float fT;
                 if (HitPolygon(xInput, uPoly, fMaximum, fT) >= 0)
                 {
                     // Shortens the range for the polygons and nodes still to come, as the child
                     // selection reads the same variable. The tree is not walked in order of
                     // distance, so the last hit accepted is the nearest.
                     fMaximum = fT;
                     iHitPoly = uPoly;
                 }
             });
    if (iHitPoly < 0)
        return false;
    const u32 uPoly = static_cast<u32>(iHitPoly);
    const u16 uFlags = GetFaceFlags(uPoly * 2);
    const Kelto_AVector3 v0 = GetFaceVertex(uPoly * 2, 0);
    // The first triangle supplies the normal even when the second was hit, since both are taken to
    // lie in one plane.
    Kelto_AVector3 xNormal = (GetFaceVertex(uPoly * 2, 1) - v0) ^ (GetFaceVertex(uPoly * 2, 2) - v0);
    xNormal.NormaliseReturningMagnitude();
    // A two-sided polygon reports the normal of the side the ray came from. A back face accepted
    // only because of m_bDoubleSidedPolys keeps the normal of its winding.
    if ((uFlags & POLYGON_FLAG_TWO_SIDED) && xNormal.Dot(Kelto_AVector3(xInput.m_xDirection)) > 0.0f)
        xNormal = -xNormal;
    xResult.m_fDistanceToIntersection = fMaximum;
    xResult.m_uSurfaceFlags = uFlags;
    xResult.m_uMaterialHash = s_pxPolygons[uPoly].m_uMaterialHash;
    xResult.m_xNormal = Kelto_Vector_3(xNormal);
    return true;
}

void Kelto_Physics_Environment::RayQueryAll(const Kelto_LOS_InputData& xInput, Kelto_Physics_EnvironmentRayHits& xHits)
{
    if (s_uTotalNumberOfPolys == 0)
        return;
    // The range stays fixed here, unlike in RayQuery, because farther hits are wanted as well.
    // Insert sorts them and drops the farthest once the buffer is full.
    const float fLength = xInput.m_fInitialMaximumRange;
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, xInput.m_xStart, xInput.m_xDirection);
    Traverse([&](const Kelto_StaticBVH_Node& xNode) { return Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, fLength); },
             [&](u32 uPoly) {
                 float fT;
                 const s64 iFace = HitPolygon(xInput, uPoly, fLength, fT);
                 // HitPolygon returns at most one face, so a quad is never entered twice for the
                 // same ray.
                 if (iFace >= 0)
                     xHits.Insert(fT, static_cast<u32>(iFace));
             });
}
