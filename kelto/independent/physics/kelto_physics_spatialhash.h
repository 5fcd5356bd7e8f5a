#ifndef KELTO_PHYSICS_SPATIALHASH_H
#define KELTO_PHYSICS_SPATIALHASH_H

// A uniform grid of 8 m cells hashed into 511 buckets. A body whose box
// covers at most 16 cells sits in each of its cells and on the small-object
// list; a larger one only on the large-object list, so no operation walks
// more than 16 cells. Entries point at bodies without owning them and are
// dropped all at once by Clear. Main thread only.

#include <cmath>
#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/pc/core/kelto_platformmaths.h"

class Kelto_OBB;
class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_BroadphaseResults;
class Kelto_Physics_Ragdoll;

// One cache line each: a bucket walk reads one line per entry met.
struct alignas(64) Kelto_Physics_SpatialHashEntry
{
    Kelto_Physics_RigidBodyInstance* m_pxBody;
    u32 m_uHash; // 0 on the two object lists
    Kelto_Physics_SpatialHashEntry* m_pxNext;
    // The lowest cell of the body's range: a body in several cells meets a partner in
    // every cell they share, and the pair is reported only from the first of them.
    s32 m_aiMinCell[3];
    // The bounds it was entered with: most bodies met in a cell are not near, and testing
    // them here spares reading each one's own record.
    Kelto_Bounding_Box m_xBounds;

    // The body's definition half extents at its position and orientation; zero extents without a definition.
    Kelto_OBB GetOBB() const;
};

// The inclusive cell range of a box, rounded half to even like the processor's own conversion.
struct Kelto_Physics_CellRange
{
    s32 m_aiMin[3];
    s32 m_aiMax[3];
    u32 GetNumCells() const;
};

// Receives every candidate pair, lower handle first.
typedef void (*Kelto_Physics_PairReportFunction)(Kelto_Physics_RigidBodyInstance* pxA,
                                                 Kelto_Physics_RigidBodyInstance* pxB);

class Kelto_Physics_SpatialHash
{
public:
    static const u32 s_uNumBuckets = 511;
    // The capacity the hash always had; the entries themselves grew with the pointers.
    static const u32 s_uMaxEntries = 10922;
    static const u32 s_uMaxCellsForSmall = 16;
    static constexpr float s_fMaxEdge = 257.0f;

    Kelto_Physics_SpatialHash();
    ~Kelto_Physics_SpatialHash();
    Kelto_Physics_SpatialHash(const Kelto_Physics_SpatialHash&) = delete;
    Kelto_Physics_SpatialHash& operator=(const Kelto_Physics_SpatialHash&) = delete;

    void Clear();
    // bPair reports every body met as a pair with this one; bAdd inserts it.
    void AddRigidBody(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBox, bool bPair, bool bAdd);
    // Unlinks every entry of the body (the entries themselves wait for Clear).
    void RemoveRigidBody(const Kelto_Physics_RigidBodyInstance* pxBody);
    void BroadphaseQuery(const Kelto_Bounding_Box& xBox, Kelto_Physics_BroadphaseResults& xResults) const;
    // Every body here that the ragdoll's pair filter lets through and whose bounds meet its part bounds goes on its
    // overlap list and into one island with it.
    void TestRagdoll(Kelto_Physics_Ragdoll* pxRagdoll) const;
    // Bodies whose category shares no bit with the mask are not looked at; -1 excludes no body.
    bool DoesOBBIntersectAnyObjects(const Kelto_OBB& xBox, s32 iExcludedHandle,
                                    u32 uCategoryMask = 0xFFFFFFFFu) const;

    u32 GetNumEntries() const { return m_uNumEntries; }
    // Whether some entry (cell or list) refers to the body.
    bool Holds(const Kelto_Physics_RigidBodyInstance* pxBody) const;

    inline static bool ComputeCellRange(const Kelto_Bounding_Box& xBox, float fInverseCellSize,
                                        Kelto_Physics_CellRange& xOut);
    static u32 CellHash(s32 x, s32 y, s32 z);
    // The largest edge of the box; false when it is too large or not a number.
    inline static bool IsSizeUsable(const Kelto_Bounding_Box& xBox, float& fMaxEdge);

    // Tests take the candidate pairs in place of the pairings (null: the pairings).
    static void SetPairReportFunction(Kelto_Physics_PairReportFunction pfnReport) { s_pfnPairReport = pfnReport; }

private:
    Kelto_Physics_SpatialHashEntry* NewEntry();
    void Push(Kelto_Physics_SpatialHashEntry*& pxHead, Kelto_Physics_RigidBodyInstance* pxBody, u32 uHash,
              const s32* aiMinCell, const Kelto_Bounding_Box& xBounds);
    static void ReportPair(Kelto_Physics_RigidBodyInstance* pxNew, Kelto_Physics_RigidBodyInstance* pxHeld);
    template <typename Visit>
    void VisitBox(const Kelto_Physics_CellRange& xRange, bool bLarge, Visit fnVisit) const;

    Kelto_Physics_SpatialHashEntry* m_apxBuckets[s_uNumBuckets];
    Kelto_Physics_SpatialHashEntry* m_pxLargeObjects;
    Kelto_Physics_SpatialHashEntry* m_pxSmallObjects;
    u32 m_uNumEntries;
    std::unique_ptr<Kelto_Physics_SpatialHashEntry[]> m_pxBuffer;
    float m_fInverseCellSize;

    static Kelto_Physics_PairReportFunction s_pfnPairReport;
};

// Both run twice for every body in every sub-step, so they are inline.
inline bool Kelto_Physics_SpatialHash::IsSizeUsable(const Kelto_Bounding_Box& xBox, float& fMaxEdge)
{
    const float fX = xBox.MaxX - xBox.MinX;
    const float fY = xBox.MaxY - xBox.MinY;
    const float fZ = xBox.MaxZ - xBox.MinZ;
    fMaxEdge = fX;
    if (fY > fMaxEdge)
        fMaxEdge = fY;
    if (fZ > fMaxEdge)
        fMaxEdge = fZ;
    // Infinite boxes fail the edge test; their size is not a number either way. A size that
    // is not a number fails its own comparison with itself.
    return fX == fX && fY == fY && fZ == fZ && fMaxEdge <= s_fMaxEdge;
}

inline bool Kelto_Physics_SpatialHash::ComputeCellRange(const Kelto_Bounding_Box& xBox, float fInverseCellSize,
                                                        Kelto_Physics_CellRange& xOut)
{
    const float afMin[3] = {xBox.MinX, xBox.MinY, xBox.MinZ};
    const float afMax[3] = {xBox.MaxX, xBox.MaxY, xBox.MaxZ};
    for (int i = 0; i < 3; ++i)
    {
        const float fMin = afMin[i] * fInverseCellSize;
        const float fMax = afMax[i] * fInverseCellSize;
        // Rounding to nearest, ties to even, as lrintf in the default mode; cells past the
        // int range keep lrintf's own conversion.
        if (Kelto_Maths::Abs(fMin) < 2.0e9f && Kelto_Maths::Abs(fMax) < 2.0e9f)
        {
            xOut.m_aiMin[i] = Kelto_Maths::FloatToInt_Near(fMin);
            xOut.m_aiMax[i] = Kelto_Maths::FloatToInt_Near(fMax);
        }
        else
        {
            xOut.m_aiMin[i] = static_cast<s32>(lrintf(fMin));
            xOut.m_aiMax[i] = static_cast<s32>(lrintf(fMax));
        }
        if (xOut.m_aiMax[i] < xOut.m_aiMin[i])
            return false;
    }
    return true;
}

#endif
