#ifndef KELTO_PHYSICS_SPATIALHASH_H
#define KELTO_PHYSICS_SPATIALHASH_H

// A uniform grid of 8 m cells hashed into 511 buckets. A body whose box
// covers at most 16 cells sits in each of its cells and on the small-object
// list; a larger one only on the large-object list, so no operation walks
// more than 16 cells. Entries point at bodies without owning them and are
// dropped all at once by Clear. Main thread only.

#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_OBB;
class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_BroadphaseResults;
class Kelto_Physics_Ragdoll;

struct Kelto_Physics_SpatialHashEntry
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

    static bool ComputeCellRange(const Kelto_Bounding_Box& xBox, float fInverseCellSize, Kelto_Physics_CellRange& xOut);
    static u32 CellHash(s32 x, s32 y, s32 z);
    // The largest edge of the box; false when it is too large or not a number.
    static bool IsSizeUsable(const Kelto_Bounding_Box& xBox, float& fMaxEdge);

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

#endif
