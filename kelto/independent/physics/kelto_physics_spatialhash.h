#ifndef KELTO_PHYSICS_SPATIALHASH_H
#define KELTO_PHYSICS_SPATIALHASH_H

// A uniform grid of 8 m cells hashed into 511 buckets. A body whose box
// covers at most 16 cells sits in each of its cells and on the small-object
// list; a larger one only on the large-object list, so no operation walks
// more than 16 cells. Entries point at bodies without owning them and are
// dropped all at once by Clear. Main thread only.

#include <emmintrin.h>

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

// A body held in a cell or on an object list, with the bounds it was entered with: most
// bodies met in a cell are not near, and testing them here spares reading each one's own
// record. Two to a cache line.
struct alignas(32) Kelto_Physics_SpatialHashEntry
{
    Kelto_Bounding_Box m_xBounds;
    Kelto_Physics_RigidBodyInstance* m_pxBody; // null once the body was removed

    // The body's definition half extents at its position and orientation; zero extents without a definition.
    Kelto_OBB GetOBB() const;
};

// Entries of one cell (or object list) sit side by side in blocks, so a walk reads them in
// a row instead of following a pointer per entry. A block's header shares the cache line of
// its first entries. Blocks double from 2 entries, so a cell is given at most twice the
// entries it holds (and a header per block).
struct alignas(32) Kelto_Physics_SpatialHashBlock
{
    Kelto_Physics_SpatialHashBlock* m_pxOlder; // full
    u32 m_uCapacity;

    Kelto_Physics_SpatialHashEntry* GetEntries() { return reinterpret_cast<Kelto_Physics_SpatialHashEntry*>(this + 1); }
    const Kelto_Physics_SpatialHashEntry* GetEntries() const
    {
        return reinterpret_cast<const Kelto_Physics_SpatialHashEntry*>(this + 1);
    }
};

// One per distinct cell hash met in a bucket (the first held in the bucket itself); the two
// object lists are cells of their own.
struct Kelto_Physics_SpatialHashCell
{
    Kelto_Physics_SpatialHashBlock* m_pxNewest; // null: nothing held
    u32 m_uHash;
    u32 m_uCount; // entries in the newest block
    Kelto_Physics_SpatialHashCell* m_pxNext;

    // Newest entry first; stops when the visit returns true, and then returns true.
    template <typename Visit>
    bool VisitNewestFirst(Visit fnVisit) const;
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
    // The same for boxes with a bound past the int range or not a number, axis by axis.
    static bool ComputeCellRangeFar(const Kelto_Bounding_Box& xBox, float fInverseCellSize,
                                    Kelto_Physics_CellRange& xOut);
    static u32 CellHash(s32 x, s32 y, s32 z);
    // The largest edge of the box; false when it is too large or not a number.
    inline static bool IsSizeUsable(const Kelto_Bounding_Box& xBox, float& fMaxEdge);

    // Tests take the candidate pairs in place of the pairings (null: the pairings).
    static void SetPairReportFunction(Kelto_Physics_PairReportFunction pfnReport) { s_pfnPairReport = pfnReport; }

private:
    // 32-byte units of block storage. A block of c entries takes c + 1 of them, and a cell's
    // blocks hold at least half the entries they have room for: three units per entry are
    // never exceeded before the entry count is.
    struct alignas(32) Unit
    {
        unsigned char m_aucBytes[32];
    };
    static const u32 s_uMaxUnits = 3 * s_uMaxEntries;
    static const u32 s_uMaxOverflowCells = s_uMaxEntries;

    // Null when the bucket holds no such cell.
    const Kelto_Physics_SpatialHashCell* FindCell(u32 uBucket, u32 uHash) const;
    Kelto_Physics_SpatialHashCell* FindCell(u32 uBucket, u32 uHash);
    // Made on its first entry: false when the hash is full.
    Kelto_Physics_SpatialHashCell* MakeCell(u32 uBucket, u32 uHash);
    bool Push(Kelto_Physics_SpatialHashCell& xCell, Kelto_Physics_RigidBodyInstance* pxBody,
              const Kelto_Bounding_Box& xBounds);
    bool AddBlock(Kelto_Physics_SpatialHashCell& xCell);
    template <typename Visit>
    void VisitAllCells(Visit fnVisit);
    static void ReportPair(Kelto_Physics_RigidBodyInstance* pxNew, Kelto_Physics_RigidBodyInstance* pxHeld);
    template <typename Visit>
    void VisitBox(const Kelto_Physics_CellRange& xRange, bool bLarge, Visit fnVisit) const;

    Kelto_Physics_SpatialHashCell m_axBuckets[s_uNumBuckets];
    Kelto_Physics_SpatialHashCell m_xLargeObjects;
    Kelto_Physics_SpatialHashCell m_xSmallObjects;
    u32 m_uNumEntries;
    u32 m_uNumUnits;
    u32 m_uNumOverflowCells;
    // Both in one block of zeroed pages taken from the system, which become resident only as blocks
    // and cells are handed out: a hash holds room for 10,922 entries (1.3 MB), of which a level
    // uses a few hundred, and the three hashes live as long as the program.
    Unit* m_pxUnits;
    Kelto_Physics_SpatialHashCell* m_pxOverflowCells;
    void* m_pStorage;
    float m_fInverseCellSize;

    static Kelto_Physics_PairReportFunction s_pfnPairReport;
};

template <typename Visit>
bool Kelto_Physics_SpatialHashCell::VisitNewestFirst(Visit fnVisit) const
{
    u32 uCount = m_uCount;
    for (const Kelto_Physics_SpatialHashBlock* pxBlock = m_pxNewest; pxBlock; pxBlock = pxBlock->m_pxOlder)
    {
        const Kelto_Physics_SpatialHashEntry* pxEntries = pxBlock->GetEntries();
        for (u32 i = uCount; i-- > 0;)
            if (fnVisit(pxEntries[i]))
                return true;
        // Older blocks are full: a block's capacity is half the next one's.
        uCount = pxBlock->m_uCapacity / 2;
    }
    return false;
}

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
    // Rounding to nearest, ties to even, as lrintf in the default mode. All six at once when
    // every one is well inside the int range, as nearly all are.
    const __m128 xScale = _mm_set1_ps(fInverseCellSize);
    const __m128 xXY = _mm_mul_ps(_mm_setr_ps(xBox.MinX, xBox.MaxX, xBox.MinY, xBox.MaxY), xScale);
    const __m128 xZ = _mm_mul_ps(_mm_setr_ps(xBox.MinZ, xBox.MaxZ, 0.0f, 0.0f), xScale);
    const __m128 xAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 xLimit = _mm_set1_ps(2.0e9f);
    // A value that is not a number fails its comparison.
    const int iInRange = _mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(xXY, xAbs), xLimit)) |
                         (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(xZ, xAbs), xLimit)) << 4);
    if ((iInRange & 0x3F) == 0x3F)
    {
        alignas(16) s32 aiCells[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(aiCells), _mm_cvtps_epi32(xXY));
        _mm_store_si128(reinterpret_cast<__m128i*>(aiCells + 4), _mm_cvtps_epi32(xZ));
        for (int i = 0; i < 3; ++i)
        {
            xOut.m_aiMin[i] = aiCells[2 * i];
            xOut.m_aiMax[i] = aiCells[2 * i + 1];
        }
        return (aiCells[1] >= aiCells[0]) & (aiCells[3] >= aiCells[2]) & (aiCells[5] >= aiCells[4]);
    }
    return ComputeCellRangeFar(xBox, fInverseCellSize, xOut);
}

#endif
