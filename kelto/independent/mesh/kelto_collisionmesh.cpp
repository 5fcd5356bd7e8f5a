/*
 * Holds a mesh of triangles and quads, loads it from a chunk stream, and answers ray tests and
 * requests for triangles. Loading reads a header and arrays, checks the vertex indices, then takes
 * the stored tree or builds a new one; damaged arrays leave the mesh empty. Flags, materials and
 * material responses may be stored per polygon, and the accessors fall back to one mesh-wide value
 * where they are not. Tree leaves name runs of polygon indices, so building a tree also reorders
 * the per-polygon arrays. A ray goes through sphere, box, tree and polygon tests in turn, each
 * polygon hit shrinking the distance later ones must beat.
 */
#include "kelto/independent/mesh/kelto_collisionmesh.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_material_system.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"

namespace
{
// Stored material indices at or above this are special values kept as they are.
const s16 s_iFirstUnmappedMaterial = 1000;

// With bRemap set, 999 goes through the conversion, while -1 and 1000 come back as stored.
s16 RemapMaterial(s16 iStored, bool bRemap)
{
    if (!bRemap || iStored == -1 || iStored >= s_iFirstUnmappedMaterial)
        return iStored;
    return static_cast<s16>(Kelto_Material_System::ConvertOriginalIndex(iStored));
}

void ReadElement(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& x)
{
    xStream >> x;
}
// The indices are read one by one in corner order; the fourth is present in the stream for
// triangles too.
void ReadElement(Kelto_Chunk_Stream& xStream, Kelto_CollisionMesh_Polygon& x)
{
    xStream >> x.m_auIndices[0] >> x.m_auIndices[1] >> x.m_auIndices[2] >> x.m_auIndices[3];
}
// Exact non-template overloads win over this one, so here it serves the plain number arrays of
// u16, s16 and u32.
template <class T>
void ReadElement(Kelto_Chunk_Stream& xStream, T& x)
{
    xStream >> x;
}

// Reads uCount elements into a new array, or refuses
// (null, nothing read) when the stream holds fewer bytes than that.
template <class T>
T* ReadArray(Kelto_Chunk_Stream& xStream, u32 uCount)
{
    // The product is taken in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits
    // and pass the check below.
    const u64 uBytes = static_cast<u64>(uCount) * sizeof(T);
    // Checked before allocating, so a damaged count cannot ask for more memory than the stream
    // could fill.
    if (uBytes > xStream.GetBytesLeft())
        return nullptr;
    // Ownership passes to the caller, who must release the array with delete[].
    T* pxArray = KELTO_NEW T[uCount];
    if (!pxArray)
        return nullptr;
    for (u32 u = 0; u < uCount; ++u)
        ReadElement(xStream, pxArray[u]);
    return pxArray;
}

// The deepest level of a stored tree whose links all point forward (checked
// by the tree's reader), so that a parent always comes before its child.
u32 GetTreeDepth(const Kelto_StaticBVH& xBVH)
{
    const u32 uNodes = xBVH.GetNumberOfNodes();
    if (uNodes == 0)
        return 0;
    u32* puDepth = KELTO_NEW u32[uNodes];
    std::memset(puDepth, 0, sizeof(u32) * static_cast<u64>(uNodes));
    // The root counts as level 1, so a tree of one node has depth 1 and only an empty tree has
    // depth 0.
    puDepth[0] = 1;
    u32 uMax = 1;
    const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
    for (u32 i = 0; i < uNodes; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            if (!pxNodes[i].IsChildInner(j))
                continue;
            const u32 uChild = pxNodes[i].GetChildIndex(j);
            // One pass is enough because the parent's depth is already final. If node 0 links to 3
            // and 3 links to 5, their depths become 1, 2 and 3.
            puDepth[uChild] = puDepth[i] + 1;
            if (puDepth[uChild] > uMax)
                uMax = puDepth[uChild];
        }
    }
    delete[] puDepth;
    return uMax;
}
} // namespace

// Starts as a valid empty mesh. The null pointers matter because both the first load and the
// destructor call FreeArrays.
Kelto_CollisionMesh::Kelto_CollisionMesh()
    : m_uMaterialResponse(0), m_uNumberOfVertices(0), m_pxVertices(nullptr), m_uNumberOfPolys(0),
      m_pxPolygons(nullptr), m_puFlags(nullptr), m_puMaterialResponses(nullptr), m_piMaterials(nullptr)
{
    m_iMaterialIndex = -1;
}

// Delegates to the default constructor first, since the read begins by freeing the arrays and must
// find null pointers. No failure is reported here: refused data simply leaves a mesh without
// polygons.
Kelto_CollisionMesh::Kelto_CollisionMesh(const void* pData, u32 uSize) : Kelto_CollisionMesh()
{
    Kelto_Chunk_Memory_Stream xStream(uSize, pData);
    ReadFromChunkStream(xStream, true, nullptr);
}

Kelto_CollisionMesh::~Kelto_CollisionMesh()
{
    FreeArrays();
}

// Runs before each load, after a failed one and on destruction, so pointers and counts are cleared
// to make a repeated call harmless. The tree goes too, because its leaves index the freed
// polygons. The box, radius and mesh-wide values are left alone.
void Kelto_CollisionMesh::FreeArrays()
{
    delete[] m_pxVertices;
    delete[] m_pxPolygons;
    delete[] m_puFlags;
    delete[] m_puMaterialResponses;
    delete[] m_piMaterials;
    m_pxVertices = nullptr;
    m_pxPolygons = nullptr;
    m_puFlags = nullptr;
    m_puMaterialResponses = nullptr;
    m_piMaterials = nullptr;
    m_uNumberOfVertices = 0;
    m_uNumberOfPolys = 0;
    m_xBVH.Clear();
}

// Expects the two counts to be set from the header already. The order of the reads is the stream's
// layout and cannot be changed on its own. On false, some arrays may be filled; the caller frees
// them.
bool Kelto_CollisionMesh::ReadArrays(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uHasFlags, u32 uHasMaterials,
                                     u32 uHasMaterialResponses, bool bRemapMaterials)
{
    if (m_uNumberOfPolys > MAX_POLYGONS)
    {
        KELTO_ASSERTF(false, "Collision mesh of %u polygons refused (at most %u)", m_uNumberOfPolys, MAX_POLYGONS);
        return false;
    }
    // A count of zero leaves the pointer null and is not a failure, whereas a null from ReadArray
    // is.
    if (m_uNumberOfVertices)
    {
        m_pxVertices = ReadArray<Kelto_Vector_3>(xStream, m_uNumberOfVertices);
        if (!m_pxVertices)
            return false;
    }
    if (m_uNumberOfPolys)
    {
        m_pxPolygons = ReadArray<Kelto_CollisionMesh_Polygon>(xStream, m_uNumberOfPolys);
        if (!m_pxPolygons)
            return false;
        // An array the header does not announce stays null, which the accessors take as the sign
        // to use the mesh-wide value.
        if (uHasFlags && !(m_puFlags = ReadArray<u16>(xStream, m_uNumberOfPolys)))
            return false;
        if (uHasMaterials)
        {
            if (!(m_piMaterials = ReadArray<s16>(xStream, m_uNumberOfPolys)))
                return false;
            // Converted once at load, so lookups can return the index directly.
            for (u32 u = 0; u < m_uNumberOfPolys; ++u)
                m_piMaterials[u] = RemapMaterial(m_piMaterials[u], bRemapMaterials);
        }
        if (uHasMaterialResponses && !(m_puMaterialResponses = ReadArray<u32>(xStream, m_uNumberOfPolys)))
            return false;
    }
    u32 uToolsFlags = 0;
    u32 uHasToolsFlags = 0;
    // These two values are read even for a mesh without polygons; leaving them would put the tree
    // read at the wrong place.
    xStream >> uToolsFlags >> uHasToolsFlags;
    if (uHasToolsFlags && m_uNumberOfPolys)
    {
        // The per-polygon tools flags are not kept, only stepped over to reach the tree: 100
        // polygons skip 400 bytes.
        const u64 uBytes = static_cast<u64>(m_uNumberOfPolys) * 4;
        if (uBytes > xStream.GetBytesLeft())
            return false;
        xStream.Skip(static_cast<u32>(uBytes));
    }
    // Has to come before the tree is built, because the build fetches corners through these
    // indices without checking them again, as do the ray tests.
    if (!CheckPolygonIndices())
        return false;

    // A version 13 tree is used as read, so the polygons keep their stored order.
    if (uVersion == 13)
    {
        if (!m_xBVH.ReadFromChunkStream(xStream, m_uNumberOfPolys))
            return false;
        // The ray walk has a stack of fixed size, so a tree that could overrun it is refused at
        // load. A depth of 10 is counted as 3 * 10 + 1 = 31 entries.
        const u32 uDepth = GetTreeDepth(m_xBVH);
        // Each level below the root leaves at most three siblings waiting on the stack.
        if (3 * static_cast<u64>(uDepth) + 1 > RAY_STACK_SIZE)
        {
            KELTO_ASSERTF(false, "Collision mesh BVH of depth %u is too deep for the ray walk", uDepth);
            return false;
        }
        return true;
    }
    if (uVersion == 12)
    {
        // The older kind of tree is read only to move the stream past it and to notice damage. It
        // is dropped here and a new tree is built below.
        Kelto_LBAABB_RunTimeTree xOldTree;
        if (!xOldTree.ReadFromChunkStream(xStream))
            return false;
    }
    BuildBVH();
    return true;
}

bool Kelto_CollisionMesh::CheckPolygonIndices() const
{
    for (u32 u = 0; u < m_uNumberOfPolys; ++u)
    {
        const u16* puIndices = m_pxPolygons[u].m_auIndices;
        for (int k = 0; k < 4; ++k)
        {
            // The fourth index may be 0xFFFF in place of a vertex, for a polygon of three corners.
            // Any other index must be below the vertex count: with 8 vertices, 7 passes and 8 is
            // refused.
            if (k == 3 && puIndices[k] == 0xFFFFu)
                continue;
            if (puIndices[k] >= m_uNumberOfVertices)
            {
                KELTO_ASSERTF(false, "Collision mesh polygon %u names vertex %u of %u", u, puIndices[k],
                              m_uNumberOfVertices);
                return false;
            }
        }
    }
    return true;
}

// Replaces whatever the mesh held. Nothing is returned, so a caller sees a failure as a mesh
// without polygons. puVersion may be null.
void Kelto_CollisionMesh::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bRemapMaterials, u32* puVersion)
{
    FreeArrays();
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(xStream);
    const bool bKnown = xReader.ReadVersion(NEWEST_VERSION, 0xFFFFFFFFu);
    // Written before the version is judged, so the caller learns it even when the data is refused.
    if (puVersion)
        *puVersion = xReader.GetVersion();
    if (!bKnown)
        return;

    u32 uHasFlags = 0;
    u32 uHasMaterials = 0;
    u32 uHasMaterialResponses = 0;
    u16 uFlags = 0;
    s16 iMaterial = -1;
    u32 uMaterialResponse = 0;
    Kelto_Bounding_Box xBox;
    float fRadius = 0.0f;
    xStream >> m_uNumberOfVertices >> m_uNumberOfPolys >> uHasFlags >> uHasMaterials >> uHasMaterialResponses >>
        uFlags >> iMaterial >> uMaterialResponse >> xBox >> fRadius;
    m_uCollisionFlags = uFlags;
    // The mesh-wide material gets the same conversion as the per-polygon ones, so
    // GetPolygonMaterial returns one kind of index from either source.
    m_iMaterialIndex = RemapMaterial(iMaterial, bRemapMaterials);
    m_uMaterialResponse = uMaterialResponse;
    SetBoxAndRadius(xBox);
    // Must follow SetBoxAndRadius, so that the stored radius is the one that stays.
    m_fBoundingRadius = fRadius;

    if (!ReadArrays(xStream, xReader.GetVersion(), uHasFlags, uHasMaterials, uHasMaterialResponses, bRemapMaterials))
    {
        KELTO_ASSERT(false, "Damaged collision mesh refused");
        // Drops the arrays read before the failure. Box and radius are zeroed as well, so the
        // empty mesh does not keep the extent of the refused one.
        FreeArrays();
        m_xBox = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        m_fBoundingRadius = 0.0f;
    }
}

// The functor copies the arrays first and then writes them back in the tree's order, so a polygon
// index kept from before this call may name another polygon afterwards.
void Kelto_CollisionMesh::BuildBVH()
{
    Kelto_CollisionMesh_CreationFunctor xFunctor(*this);
    Kelto_StaticBVH_Creator xCreator;
    xCreator.Create(m_xBVH, xFunctor, true);
}

// ---------------------------------------------------------------------------
// Per-polygon accessors

bool Kelto_CollisionMesh::IsPolygonIndexValid(u32 uPolyIndex) const
{
    // Asserts and also returns the answer, which lets the accessors give a neutral value for a bad
    // index instead of reading past the arrays.
    KELTO_ASSERTF(uPolyIndex<m_uNumberOfPolys, "Invalid polygon-index %d (max %d)", static_cast<int>(uPolyIndex),
                  static_cast<int>(m_uNumberOfPolys));
    return uPolyIndex < m_uNumberOfPolys;
}

// A bad index gives 3 here, because IsQuad answers false for it; GetPolygonVertices returns 0
// instead.
u32 Kelto_CollisionMesh::GetPolygonVertexCount(u32 uPolyIndex) const
{
    return IsQuad(uPolyIndex) ? 4 : 3;
}

bool Kelto_CollisionMesh::IsQuad(u32 uPolyIndex) const
{
    return IsPolygonIndexValid(uPolyIndex) && m_pxPolygons[uPolyIndex].IsQuad();
}

// axOut needs room for four corners, which come in the mesh's own frame. A bad index returns 0 and
// leaves axOut untouched.
u32 Kelto_CollisionMesh::GetPolygonVertices(Kelto_Vector_3* axOut, u32 uPolyIndex) const
{
    if (!IsPolygonIndexValid(uPolyIndex))
        return 0;
    const Kelto_CollisionMesh_Polygon& xPoly = m_pxPolygons[uPolyIndex];
    const u32 uCount = xPoly.IsQuad() ? 4 : 3;
    for (u32 k = 0; k < uCount; ++k)
        axOut[k] = m_pxVertices[xPoly.m_auIndices[k]];
    return uCount;
}

void Kelto_CollisionMesh::GetPolygonNormal(u32 uPolyIndex, Kelto_Vector_3& xOut) const
{
    Kelto_Vector_3 axCorners[4];
    if (!GetPolygonVertices(axCorners, uPolyIndex))
    {
        xOut.Zero();
        return;
    }
    // Only the first three corners count, also for a quad, and their winding picks the side.
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    xOut = (axCorners[1] - axCorners[0]) ^ (axCorners[2] - axCorners[0]);
    xOut.Normalise();
}

u16 Kelto_CollisionMesh::GetPolygonFlags(u32 uPolyIndex) const
{
    if (!IsPolygonIndexValid(uPolyIndex))
        return 0;
    // The polygon's own flags replace the mesh-wide ones, but the material response can only add
    // bits: own 0x1 with response 0x4 gives 0x5.
    const u16 uOwn = m_puFlags ? m_puFlags[uPolyIndex] : m_uCollisionFlags;
    return static_cast<u16>(uOwn | Kelto_MaterialResponse_System::GetPolygonFlags(GetPolygonMaterialResponse(uPolyIndex)));
}

u32 Kelto_CollisionMesh::GetPolygonMaterialResponse(u32 uPolyIndex) const
{
    if (!IsPolygonIndexValid(uPolyIndex))
        return 0;
    return m_puMaterialResponses ? m_puMaterialResponses[uPolyIndex] : m_uMaterialResponse;
}

s16 Kelto_CollisionMesh::GetPolygonMaterial(u32 uPolyIndex) const
{
    if (!IsPolygonIndexValid(uPolyIndex))
        return -1;
    return m_piMaterials ? m_piMaterials[uPolyIndex] : m_iMaterialIndex;
}

// The per-polygon array has to go, or GetPolygonMaterial would keep answering from it. The index
// is stored as given, without the conversion done at load.
void Kelto_CollisionMesh::SetMaterial(s16 iMaterial)
{
    delete[] m_piMaterials;
    m_piMaterials = nullptr;
    m_iMaterialIndex = iMaterial;
}

// Also changes what GetPolygonFlags reports, since that adds the flags of the response.
void Kelto_CollisionMesh::SetMaterialResponse(u32 uMaterialResponse)
{
    delete[] m_puMaterialResponses;
    m_puMaterialResponses = nullptr;
    m_uMaterialResponse = uMaterialResponse;
}

// ---------------------------------------------------------------------------
// Rays

bool Kelto_CollisionMesh::RayTestPolygon(u32 uPolyIndex, const Kelto_Vector_3& xOrigin,
                                         const Kelto_Vector_3& xDirection, u32 uFlagsToIgnore,
                                         float& fDistance) const
{
    // fDistance is the limit on entry and the hit distance on success; on false it is unchanged.
    // Calling this for many polygons with one variable therefore ends at the nearest hit.
    if (!IsPolygonIndexValid(uPolyIndex))
        return false;
    // The flags are widened as a signed 16-bit value, so bit 15 also matches the upper half.
    const u32 uFlags = static_cast<u32>(static_cast<s32>(static_cast<s16>(GetPolygonFlags(uPolyIndex))));
    // One shared bit is enough to skip the polygon. Flags of 0x8000 widen to 0xFFFF8000, so an
    // ignore mask of 0x10000 matches them.
    if (uFlags & uFlagsToIgnore)
        return false;
    const Kelto_CollisionMesh_Polygon& xPoly = m_pxPolygons[uPolyIndex];
    const Kelto_Vector_3& p0 = m_pxVertices[xPoly.m_auIndices[0]];
    const Kelto_Vector_3& p2 = m_pxVertices[xPoly.m_auIndices[2]];
    bool bFront = false;
    float t = Kelto_Maths::RayIntersectsTri(xOrigin, xDirection, p0, m_pxVertices[xPoly.m_auIndices[1]], p2, bFront);
    // A quad is cut along the diagonal from corner 0 to corner 2, and the second half is tried
    // only when the first gave no nearer hit. With a limit of 10, a hit at 4 is taken and one at
    // exactly 10 is not.
    if (!(t >= 0.0f && t < fDistance) && xPoly.IsQuad())
        t = Kelto_Maths::RayIntersectsTri(xOrigin, xDirection, p2, m_pxVertices[xPoly.m_auIndices[3]], p0, bFront);
    if (!(t >= 0.0f && t < fDistance))
        return false;
    fDistance = t;
    return true;
}

void Kelto_CollisionMesh::TraverseRay(const Kelto_StaticBVH& xBVH, RayState& xState) const
{
    if (xBVH.GetNumberOfNodes() == 0)
        return;
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, xState.m_xOrigin, xState.m_xDirection);
    const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
    u32 auStack[RAY_STACK_SIZE];
    u32 uTop = 0;
    // The walk starts at the root, node 0, and keeps the nodes still to visit on this local stack.
    auStack[uTop++] = 0;
    while (uTop > 0)
    {
        const Kelto_StaticBVH_Node& xNode = pxNodes[auStack[--uTop]];
        // Uses the best distance so far, so each hit lets later nodes drop children that lie
        // beyond it.
        const u32 uMask = Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, *xState.m_pfBestDistance);
        for (int j = 0; j < 4; ++j)
        {
            if (!(uMask & (1u << j)))
                continue;
            // A count above zero marks a leaf: index 12 with count 3 covers polygons 12, 13 and
            // 14. With a count of zero the index names an inner node, and 0 is passed over, as the
            // root is never a child.
            const u32 uCount = xNode.GetChildItemCount(j);
            const u32 uIndex = xNode.GetChildIndex(j);
            if (uCount)
            {
                for (u32 p = uIndex; p < uIndex + uCount; ++p)
                {
                    if (RayTestPolygon(p, xState.m_xOrigin, xState.m_xDirection, xState.m_uFlagsToIgnore,
                                       *xState.m_pfBestDistance))
                    {
                        // RayTestPolygon succeeds only for a nearer hit, so the last polygon
                        // recorded is the nearest.
                        xState.m_bHit = true;
                        xState.m_uHitPolygon = p;
                    }
                }
            }
            else if (uIndex != 0)
            {
                // Stored trees are refused when deeper than the stack allows; built ones never are.
                KELTO_ASSERT(uTop < RAY_STACK_SIZE, "Collision mesh ray stack full");
                if (uTop < RAY_STACK_SIZE && uIndex < xBVH.GetNumberOfNodes())
                    auStack[uTop++] = uIndex;
            }
        }
    }
}

bool Kelto_CollisionMesh::RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                  const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult) const
{
    // Tested before the box flag, so the sphere wins when both are set.
    if (xInput.m_bBoundingSphereOnly)
        return SphereRayTest(xPosition, xInput, xResult);
    if (xInput.m_bBoundingBoxOnly)
        return Kelto_CollisionObject::RayTest(xPosition, xOrientation, xInput, xResult);

    float fDistance = 0.0f;
    // This test works in world space, so the box centre is first turned by the orientation and
    // moved to the mesh's position.
    if (!PassesSphere(xPosition + m_xBox.GetCentre() * xOrientation, xInput, xResult, fDistance))
        return false;
    // Into the mesh's frame: the transposed orientation undoes the rotation.
    const Kelto_Vector_3 xOrigin = xOrientation * (xInput.m_xStart - xPosition);
    // A direction is only rotated, not moved. Rotation keeps lengths, so distances found in the
    // mesh's frame compare directly with those in xResult.
    const Kelto_Vector_3 xDirection = xOrientation * xInput.m_xDirection;
    // A box reached at 12 is not searched when xResult already holds a hit at 10.
    if (!Kelto_Maths::RayIntersectsBoundingBox(xOrigin, xDirection, m_xBox, &fDistance, nullptr, nullptr, nullptr) ||
        !(fDistance < xResult.m_fDistanceToIntersection))
        return false;

    // Starting from the distance in xResult means only a nearer hit replaces an earlier one. The
    // walk lowers this copy, and xResult gets it only after a hit.
    float fBest = xResult.m_fDistanceToIntersection;
    RayState xState;
    xState.m_xOrigin = xOrigin;
    xState.m_xDirection = xDirection;
    xState.m_uFlagsToIgnore = xInput.m_uPolyFlagsToIgnore;
    xState.m_pfBestDistance = &fBest;
    xState.m_bHit = false;
    xState.m_uHitPolygon = 0;
    TraverseRay(m_xBVH, xState);
    if (!xState.m_bHit)
        return false;

    Kelto_Vector_3 xNormal;
    // The normal is worked out once, for the winning polygon, rather than at every hit on the way.
    GetPolygonNormal(xState.m_uHitPolygon, xNormal);
    xResult.m_fDistanceToIntersection = fBest;
    xResult.m_iSectionIndex = -1;
    xResult.m_iPartID = -1;
    xResult.m_uSurfaceFlags = GetPolygonFlags(xState.m_uHitPolygon);
    // The result record has no material-response field; it carries the owner value as for every collision object.
    xResult.m_pxMaterial = m_pOwnerValue;
    // Vector times matrix turns the normal back to world space, the reverse of the matrix times
    // vector used for the ray.
    xResult.m_xNormal = xNormal * xOrientation;
    return true;
}

// ---------------------------------------------------------------------------
// Triangles for the dynamics

int Kelto_CollisionMesh::GetPolygons(int iMaxTriangles, u8** ppCursor, const Kelto_Vector_3* pPosition,
                                     const Kelto_Matrix_3x3* pOrientation) const
{
    // The buffer at *ppCursor must have room for iMaxTriangles records. The cursor is left just
    // past the last one written, so calls for several meshes can follow one another. A null
    // position or orientation means no move or no rotation.
    if (iMaxTriangles < 1 || !ppCursor || !*ppCursor)
        return 0;
    const Kelto_Vector_3 xPosition = pPosition ? *pPosition : Kelto_Maths::ZeroVector3;
    KELTO_ASSERTF(m_uNumberOfPolys < 200,
                  "ARTIST WARNING: Collision mesh of object at (X: %f Y: %f Z: %f) has large number of polygons. "
                  "This will cause huge slowdown in the dynamics.",
                  xPosition.x, xPosition.y, xPosition.z);
    int iWritten = 0;
    for (u32 u = 0; u < m_uNumberOfPolys && iWritten < iMaxTriangles; ++u)
    {
        // The flags tested include those added by the material response, so a response alone can
        // keep a polygon out.
        if (GetPolygonFlags(u) & FLAG_NO_DYNAMICS)
            continue;
        Kelto_Vector_3 axCorners[4];
        const u32 uCorners = GetPolygonVertices(axCorners, u);
        for (u32 k = 0; k < uCorners; ++k)
        {
            // Rotation comes before the move; the other way round, the position would be rotated
            // too.
            if (pOrientation)
                axCorners[k] = axCorners[k] * *pOrientation;
            axCorners[k] += xPosition;
        }
        // Taken from the world-space corners, so it needs no turning of its own. Both halves of a
        // quad share it.
        Kelto_Vector_3 n = (axCorners[1] - axCorners[0]) ^ (axCorners[2] - axCorners[0]);
        n.Normalise();
        static const int s_aaiHalves[2][3] = {{0, 1, 2}, {2, 3, 0}};
        // The limit is checked per triangle, so a quad can be cut short: with a limit of 5, two
        // quads fill 4 places and a third adds only its first half.
        for (u32 h = 0; h < (uCorners == 4 ? 2u : 1u) && iWritten < iMaxTriangles; ++h)
        {
            const Kelto_Vector_3& a = axCorners[s_aaiHalves[h][0]];
            const Kelto_Vector_3& b = axCorners[s_aaiHalves[h][1]];
            const Kelto_Vector_3& c = axCorners[s_aaiHalves[h][2]];
            const float afTriangle[12] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, n.x, n.y, n.z};
            // Copied as bytes, so the u8 cursor needs no float alignment. Each record is three
            // corners followed by the normal.
            std::memcpy(*ppCursor, afTriangle, TRIANGLE_BYTES);
            *ppCursor += TRIANGLE_BYTES;
            ++iWritten;
        }
    }
    return iWritten;
}

// ---------------------------------------------------------------------------
// BVH build adaptor

Kelto_CollisionMesh_CreationFunctor::Kelto_CollisionMesh_CreationFunctor(Kelto_CollisionMesh& xMesh)
    : m_pxMesh(&xMesh), m_uCount(xMesh.m_uNumberOfPolys), m_pxPolygons(nullptr), m_puFlags(nullptr),
      m_puMaterialResponses(nullptr), m_piMaterials(nullptr), m_pxBoxes(nullptr)
{
    // For an empty mesh the copies stay null, which the destructor and the loop in Reorder handle
    // without a special case.
    if (m_uCount == 0)
        return;
    // Reorder overwrites the mesh's arrays while it still needs the old order, so it reads from
    // these copies.
    m_pxPolygons = KELTO_NEW Kelto_CollisionMesh_Polygon[m_uCount];
    m_pxBoxes = KELTO_NEW Kelto_Bounding_Box[m_uCount];
    std::memcpy(m_pxPolygons, xMesh.m_pxPolygons, sizeof(Kelto_CollisionMesh_Polygon) * static_cast<u64>(m_uCount));
    if (xMesh.m_puFlags)
    {
        m_puFlags = KELTO_NEW u16[m_uCount];
        std::memcpy(m_puFlags, xMesh.m_puFlags, sizeof(u16) * static_cast<u64>(m_uCount));
    }
    if (xMesh.m_puMaterialResponses)
    {
        m_puMaterialResponses = KELTO_NEW u32[m_uCount];
        std::memcpy(m_puMaterialResponses, xMesh.m_puMaterialResponses, sizeof(u32) * static_cast<u64>(m_uCount));
    }
    if (xMesh.m_piMaterials)
    {
        m_piMaterials = KELTO_NEW s16[m_uCount];
        std::memcpy(m_piMaterials, xMesh.m_piMaterials, sizeof(s16) * static_cast<u64>(m_uCount));
    }
    for (u32 u = 0; u < m_uCount; ++u)
    {
        Kelto_Vector_3 axCorners[4];
        const u32 uCorners = xMesh.GetPolygonVertices(axCorners, u);
        // The box starts as a point at the first corner and grows: (0,0,0), (2,0,0), (0,3,0) end
        // as a box from (0,0,0) to (2,3,0).
        Kelto_Bounding_Box xBox(axCorners[0]);
        for (u32 k = 1; k < uCorners; ++k)
            xBox.Enclose(axCorners[k]);
        m_pxBoxes[u] = xBox;
    }
}

// Frees only the copies; the mesh keeps its own arrays.
Kelto_CollisionMesh_CreationFunctor::~Kelto_CollisionMesh_CreationFunctor()
{
    delete[] m_pxPolygons;
    delete[] m_puFlags;
    delete[] m_puMaterialResponses;
    delete[] m_piMaterials;
    delete[] m_pxBoxes;
}

// uItem counts in the order the polygons had at construction, even after Reorder, because the
// boxes are not moved. A bad index yields a default box.
void Kelto_CollisionMesh_CreationFunctor::GetBounds(u32 uItem, Kelto_Bounding_Box& xOut) const
{
    KELTO_ASSERT(uItem < m_uCount, "Index out of range");
    xOut = uItem < m_uCount ? m_pxBoxes[uItem] : Kelto_Bounding_Box();
}

// puNewOrder[k] is the old index of the polygon that moves to place k: with {2, 0, 1}, polygons A,
// B, C become C, A, B. It must hold an entry for each polygon. Vertices stay put, as polygons
// refer to them by index.
void Kelto_CollisionMesh_CreationFunctor::Reorder(const u32* puNewOrder)
{
    for (u32 k = 0; k < m_uCount; ++k)
    {
        const u32 uOld = puNewOrder[k];
        KELTO_ASSERT(uOld < m_uCount, "Index out of range");
        // An entry out of range leaves place k as it was.
        if (uOld >= m_uCount)
            continue;
        m_pxMesh->m_pxPolygons[k] = m_pxPolygons[uOld];
        // The optional arrays move together with the polygons, or flags, responses and materials
        // would end up on the wrong ones. A copy exists only if the mesh had that array at
        // construction.
        if (m_puFlags)
            m_pxMesh->m_puFlags[k] = m_puFlags[uOld];
        if (m_puMaterialResponses)
            m_pxMesh->m_puMaterialResponses[k] = m_puMaterialResponses[uOld];
        if (m_piMaterials)
            m_pxMesh->m_piMaterials[k] = m_piMaterials[uOld];
    }
}
