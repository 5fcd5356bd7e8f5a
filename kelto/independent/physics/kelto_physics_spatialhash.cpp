/*
 * Finds which rigid bodies may touch by filing them under the 8 m grid cells their boxes cover, so
 * that a search reads a few cells instead of every body. AddRigidBody turns a box into a cell
 * range, reports pairs with bodies already filed there and then files the new one. The queries go
 * through VisitBox, which picks cells or object lists by the size of the range. Cells and entry
 * blocks are handed out in order from one mapped storage block by raising counters. Nothing is
 * given back singly: Clear resets the counters, and bodies must then be added again.
 */
#include "kelto/independent/physics/kelto_physics_spatialhash.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

// Static, so a function set here takes the pairs of all hashes at once; while it is null they go
// to Kelto_Physics_Pairing::Create.
Kelto_Physics_PairReportFunction Kelto_Physics_SpatialHash::s_pfnPairReport = nullptr;

// Built from the body's present position and orientation, not from m_xBounds, which keep the box
// it was entered with. A body that has moved since is therefore tested where it is now.
Kelto_OBB Kelto_Physics_SpatialHashEntry::GetOBB() const
{
    const Kelto_Physics_RigidBodyDefinition* pxDefinition = m_pxBody->GetDefinition();
    const Kelto_AVector3 xHalfExtents =
        pxDefinition ? Kelto_AVector3(pxDefinition->m_fHalfExtentX, pxDefinition->m_fHalfExtentY,
                                      pxDefinition->m_fHalfExtentZ)
                     : Kelto_AVector3(0.0f, 0.0f, 0.0f);
    // The body keeps its axes as the rows of its orientation, a box as the columns of its own.
    Kelto_AMatrix3x3 xAxes = m_pxBody->m_xOrientation;
    xAxes.Transpose();
    return Kelto_OBB(xHalfExtents, m_pxBody->m_xPosition, xAxes);
}

u32 Kelto_Physics_CellRange::GetNumCells() const
{
    // Both ends count, hence the + 1: a range of 0..1, 0..1, 0..3 is 2 * 2 * 4 = 16 cells, still
    // small. Expects a range that ComputeCellRange accepted. The 257 m edge limit keeps an axis to
    // about 34 cells, so the product stays far from overflowing.
    u32 uCells = 1;
    for (int i = 0; i < 3; ++i)
        uCells *= static_cast<u32>(m_aiMax[i] - m_aiMin[i] + 1);
    return uCells;
}

// The scalar path of ComputeCellRange, taken when one of the six scaled bounds is not a number or
// is 2e9 or more in size. Rounding centres the cells on multiples of 8 m: 3 m scales to 0.375 and
// cell 0, 5 m to 0.625 and cell 1, and the tie at 4 m (0.5) goes to the even cell 0.
bool Kelto_Physics_SpatialHash::ComputeCellRangeFar(const Kelto_Bounding_Box& xBox, float fInverseCellSize,
                                                    Kelto_Physics_CellRange& xOut)
{
    const float afMin[3] = {xBox.MinX, xBox.MinY, xBox.MinZ};
    const float afMax[3] = {xBox.MaxX, xBox.MaxY, xBox.MaxZ};
    for (int i = 0; i < 3; ++i)
    {
        const float fMin = afMin[i] * fInverseCellSize;
        const float fMax = afMax[i] * fInverseCellSize;
        // Cells past the int range keep lrintf's own conversion.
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
        // An inverted box is refused. The axes after this one are then left unset in xOut, so the
        // range must not be read after a false.
        if (xOut.m_aiMax[i] < xOut.m_aiMin[i])
            return false;
    }
    return true;
}

namespace
{
// 3 * 10922 * 32 is 1,048,512 bytes. The constructor's assertions tie it to the unit size and
// count, so a change to either has to be made here too.
const std::size_t uSPATIALHASH_UNIT_BYTES = 3 * 10922 * 32;

std::size_t SpatialHashStorageBytes(std::size_t uCellBytes)
{
    return uSPATIALHASH_UNIT_BYTES + uCellBytes;
}
} // namespace

Kelto_Physics_SpatialHash::Kelto_Physics_SpatialHash()
    : m_pxUnits(nullptr), m_pxOverflowCells(nullptr), m_pStorage(nullptr)
{
    static_assert(sizeof(Unit) * s_uMaxUnits == uSPATIALHASH_UNIT_BYTES, "the units lead the storage block");
    static_assert(uSPATIALHASH_UNIT_BYTES % alignof(Kelto_Physics_SpatialHashCell) == 0, "cells follow the units");
    const std::size_t uBytes = SpatialHashStorageBytes(sizeof(Kelto_Physics_SpatialHashCell) * s_uMaxOverflowCells);
    // Not through the heap, which would fill every byte, and so make every page resident, at once.
    void* pStorage = mmap(nullptr, uBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    KELTO_ASSERT(pStorage != MAP_FAILED, "Could not map the spatial hash's storage");
    if (pStorage != MAP_FAILED)
    {
        m_pStorage = pStorage;
        // A mapping starts on a page boundary, which meets the units' 32-byte alignment.
        m_pxUnits = static_cast<Unit*>(pStorage);
        m_pxOverflowCells =
            reinterpret_cast<Kelto_Physics_SpatialHashCell*>(static_cast<unsigned char*>(pStorage) + uSPATIALHASH_UNIT_BYTES);
    }
    // Also run when the mapping failed: the storage pointers stay null, AddBlock then hands out no
    // block, and the hash stays empty.
    Clear();
}

Kelto_Physics_SpatialHash::~Kelto_Physics_SpatialHash()
{
    // The length has to be worked out exactly as it was for mmap, or part of the storage would
    // stay mapped.
    if (m_pStorage)
        munmap(m_pStorage, SpatialHashStorageBytes(sizeof(Kelto_Physics_SpatialHashCell) * s_uMaxOverflowCells));
}

// Forgets the entries without visiting them. The storage stays mapped and is handed out again from
// its start, so pointers to cells, blocks or entries must not be kept across this call.
void Kelto_Physics_SpatialHash::Clear()
{
    // A null m_pxNewest marks a bucket as empty. Its hash, count and chain pointer keep their old
    // values, which is why FindCell, VisitAllCells and Holds test m_pxNewest before following the
    // chain, and why MakeCell overwrites the whole bucket.
    for (Kelto_Physics_SpatialHashCell& xBucket : m_axBuckets)
        xBucket.m_pxNewest = nullptr;
    m_xLargeObjects = Kelto_Physics_SpatialHashCell{nullptr, 0, 0, nullptr};
    m_xSmallObjects = Kelto_Physics_SpatialHashCell{nullptr, 0, 0, nullptr};
    m_uNumEntries = 0;
    m_uNumUnits = 0;
    m_uNumOverflowCells = 0;
    // This is 1/8, for 8 m cells. AddRigidBody works out the ranges of held entries again with
    // this value, so it must not change while the hash holds any.
    m_fInverseCellSize = 0.125f;
}

// The casts make negative cells wrap: (-1, 0, 0) hashes to 2^32 - 7 and falls in bucket 25.
// Distinct cells can share a hash, as (503, 0, 0) and (0, 7, 0) both give 3521. They then share
// one cell record, so finding a body in a cell does not prove that it is near.
u32 Kelto_Physics_SpatialHash::CellHash(s32 x, s32 y, s32 z)
{
    return static_cast<u32>(x) * 7u + static_cast<u32>(y) * 503u + static_cast<u32>(z) * 24847u;
}

// Compares the full hash because a bucket chains different hashes with the same remainder: cell
// (1, 0, 0) hashes to 7 and (74, 0, 0) to 518, and both belong to bucket 7.
const Kelto_Physics_SpatialHashCell* Kelto_Physics_SpatialHash::FindCell(u32 uBucket, u32 uHash) const
{
    const Kelto_Physics_SpatialHashCell* pxCell = &m_axBuckets[uBucket];
    if (!pxCell->m_pxNewest)
        return nullptr;
    for (; pxCell; pxCell = pxCell->m_pxNext)
        if (pxCell->m_uHash == uHash)
            return pxCell;
    return nullptr;
}

Kelto_Physics_SpatialHashCell* Kelto_Physics_SpatialHash::FindCell(u32 uBucket, u32 uHash)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away is valid because this object is not const here.
    return const_cast<Kelto_Physics_SpatialHashCell*>(std::as_const(*this).FindCell(uBucket, uHash));
}

// Expects that FindCell has just returned null for this hash, or the chain would hold the cell
// twice.
Kelto_Physics_SpatialHashCell* Kelto_Physics_SpatialHash::MakeCell(u32 uBucket, u32 uHash)
{
    // Tested before a cell is handed out, because the entry meant for it could not be stored
    // anyway.
    if (m_uNumEntries >= s_uMaxEntries)
    {
        KELTO_ASSERT(m_uNumEntries < s_uMaxEntries, "spatial hash memory overrun");
        return nullptr;
    }
    Kelto_Physics_SpatialHashCell& xBucket = m_axBuckets[uBucket];
    if (!xBucket.m_pxNewest)
    {
        // The bucket's own record is used first and stays the head of the chain. Writing all of it
        // also drops a chain pointer left from before Clear.
        xBucket = Kelto_Physics_SpatialHashCell{nullptr, uHash, 0, nullptr};
        return &xBucket;
    }
    // Every cell holds an entry, so this bound is never reached before the entry count's.
    KELTO_ASSERT(m_uNumOverflowCells < s_uMaxOverflowCells, "Code bug: spatial hash cells outgrew their bound");
    // No storage (the system refused the pages) is storage that is full.
    if (m_uNumOverflowCells >= s_uMaxOverflowCells || !m_pxOverflowCells)
        return nullptr;
    Kelto_Physics_SpatialHashCell* pxCell = &m_pxOverflowCells[m_uNumOverflowCells++];
    *pxCell = Kelto_Physics_SpatialHashCell{nullptr, uHash, 0, xBucket.m_pxNext};
    // Linked right behind the head, which lives in the bucket array and cannot move.
    xBucket.m_pxNext = pxCell;
    return pxCell;
}

// Call this only when the cell has no block or its newest one is full, since the walks take older
// blocks as full. Capacities run 2, 4, 8: the seventh entry finds 2 + 4 taken and opens a block of
// 8, which uses 9 units with its header.
bool Kelto_Physics_SpatialHash::AddBlock(Kelto_Physics_SpatialHashCell& xCell)
{
    const u32 uCapacity = xCell.m_pxNewest ? 2 * xCell.m_pxNewest->m_uCapacity : 2;
    static_assert(sizeof(Kelto_Physics_SpatialHashBlock) == sizeof(Unit) &&
                      sizeof(Kelto_Physics_SpatialHashEntry) == sizeof(Unit),
                  "a block header and each entry take one unit");
    KELTO_ASSERT(m_uNumUnits + 1 + uCapacity <= s_uMaxUnits, "Code bug: spatial hash blocks outgrew their bound");
    if (m_uNumUnits + 1 + uCapacity > s_uMaxUnits || !m_pxUnits)
        return false;
    Kelto_Physics_SpatialHashBlock* pxBlock = new (&m_pxUnits[m_uNumUnits]) Kelto_Physics_SpatialHashBlock;
    m_uNumUnits += 1 + uCapacity;
    pxBlock->m_pxOlder = xCell.m_pxNewest;
    pxBlock->m_uCapacity = uCapacity;
    xCell.m_pxNewest = pxBlock;
    xCell.m_uCount = 0;
    return true;
}

// Writes behind the last entry of the newest block, opening a block first when there is no room.
// On false the entry count and the cell's contents are unchanged. A small body covering 8 cells
// uses 9 entries of the limit, the ninth being on its object list.
inline bool Kelto_Physics_SpatialHash::Push(Kelto_Physics_SpatialHashCell& xCell, Kelto_Physics_RigidBodyInstance* pxBody,
                                            const Kelto_Bounding_Box& xBounds)
{
    if (m_uNumEntries >= s_uMaxEntries)
    {
        KELTO_ASSERT(m_uNumEntries < s_uMaxEntries, "spatial hash memory overrun");
        return false;
    }
    if ((!xCell.m_pxNewest || xCell.m_uCount == xCell.m_pxNewest->m_uCapacity) && !AddBlock(xCell))
        return false;
    new (&xCell.m_pxNewest->GetEntries()[xCell.m_uCount++]) Kelto_Physics_SpatialHashEntry{xBounds, pxBody};
    ++m_uNumEntries;
    return true;
}

// Makes the order independent of which body came first: handles 5 and 3 are reported as 3, 5
// whichever of them is new.
void Kelto_Physics_SpatialHash::ReportPair(Kelto_Physics_RigidBodyInstance* pxNew, Kelto_Physics_RigidBodyInstance* pxHeld)
{
    // Lower handle first; on equal handles the body already held.
    Kelto_Physics_RigidBodyInstance* pxA = pxNew->GetHandle() < pxHeld->GetHandle() ? pxNew : pxHeld;
    Kelto_Physics_RigidBodyInstance* pxB = pxA == pxNew ? pxHeld : pxNew;
    if (s_pfnPairReport)
        s_pfnPairReport(pxA, pxB);
    else
        Kelto_Physics_Pairing::Create(pxA, pxB, true);
}

// A small body meets small ones through the cells and large ones through their list; a large body
// meets both through the lists. The entries store xBox as given, so a body that moves stays filed
// under its old cells until Clear.
void Kelto_Physics_SpatialHash::AddRigidBody(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBox,
                                             bool bPair, bool bAdd)
{
    float fMaxEdge = 0.0f;
    Kelto_Physics_CellRange xRange;
    // A refused box is neither paired nor added, so later queries do not find the body through
    // this call.
    if (!IsSizeUsable(xBox, fMaxEdge) || !ComputeCellRange(xBox, m_fInverseCellSize, xRange))
    {
        KELTO_ASSERTF(false,
                      "Very large object (max edge length %.02f metres) being added to Physics spatial hash. This is "
                      "either a huge object and/or an object moving insanely fast. Entity guid is %d.",
                      static_cast<double>(fMaxEdge), static_cast<int>(pxBody->GetOwnerGuid()));
        return;
    }
    // A cube from 0 to 8 m on each axis covers 2 * 2 * 2 = 8 cells and is small; a 20 m cube
    // covers at least 27 and is large.
    const bool bLarge = xRange.GetNumCells() > s_uMaxCellsForSmall;
    if (!bLarge)
    {
        // A copy the pair reports cannot reach, so the walk keeps it in registers.
        const Kelto_Bounding_Box xQuery = xBox;
        for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
            for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                {
                    const u32 uHash = CellHash(x, y, z);
                    const u32 uBucket = uHash % s_uNumBuckets;
                    Kelto_Physics_SpatialHashCell* pxCell = FindCell(uBucket, uHash);
                    const bool bAlreadyHere =
                        pxCell && pxCell->VisitNewestFirst([&](const Kelto_Physics_SpatialHashEntry& e) {
                            // Meeting its own entry ends the walk of this cell and keeps the body
                            // from being entered here a second time.
                            if (e.m_pxBody == pxBody)
                                return true;
                            // Bodies whose bounds are apart would only be refused by the pairing;
                            // the test goes either way from one entry to the next, so it is
                            // evaluated whole rather than branched on term by term.
                            const Kelto_Bounding_Box& xHeld = e.m_xBounds;
                            const bool bOverlap = (xHeld.MaxX >= xQuery.MinX) & (xQuery.MaxX >= xHeld.MinX) &
                                                  (xHeld.MaxY >= xQuery.MinY) & (xQuery.MaxY >= xHeld.MinY) &
                                                  (xHeld.MaxZ >= xQuery.MinZ) & (xQuery.MaxZ >= xHeld.MinZ);
                            if (!bPair || !bOverlap || !e.m_pxBody)
                                return false;
                            // The first cell the two ranges share is the corner of their overlap;
                            // any other shared cell would report the pair again. The held range is
                            // found again from the bounds it was entered with.
                            Kelto_Physics_CellRange xHeldRange;
                            // The result can be ignored, because these bounds passed the same
                            // conversion when they were entered.
                            ComputeCellRange(xHeld, m_fInverseCellSize, xHeldRange);
                            // With x ranges 0..2 and 1..3 the shared cells are 1 and 2, and x = 1
                            // alone passes. Rounding keeps order, so bounds that overlap have
                            // ranges that overlap too, and this corner lies in both.
                            if (x == std::max(xRange.m_aiMin[0], xHeldRange.m_aiMin[0]) &&
                                y == std::max(xRange.m_aiMin[1], xHeldRange.m_aiMin[1]) &&
                                z == std::max(xRange.m_aiMin[2], xHeldRange.m_aiMin[2]))
                                ReportPair(pxBody, e.m_pxBody);
                            return false;
                        });
                    if (!bAdd || bAlreadyHere)
                        continue;
                    // Made after the walk and only when adding, so a call that just pairs leaves
                    // no cells behind.
                    if (!pxCell)
                        pxCell = MakeCell(uBucket, uHash);
                    if (pxCell)
                        Push(*pxCell, pxBody, xBox);
                }
    }
    if (bPair)
    {
        // Reports list entries without a bounds test, passing over removed ones.
        auto Report = [pxBody](const Kelto_Physics_SpatialHashEntry& e) {
            if (e.m_pxBody)
                ReportPair(pxBody, e.m_pxBody);
            return false;
        };
        m_xLargeObjects.VisitNewestFirst(Report);
        // The list holds a small body once however many cells it covers, so no corner test is
        // needed here.
        if (bLarge)
            m_xSmallObjects.VisitNewestFirst(Report);
    }
    // Entered after the lists were walked, so that a body does not meet its new entry in the same
    // call.
    if (bAdd)
        Push(bLarge ? m_xLargeObjects : m_xSmallObjects, pxBody, xBox);
}

template <typename Visit>
void Kelto_Physics_SpatialHash::VisitAllCells(Visit fnVisit)
{
    for (Kelto_Physics_SpatialHashCell& xBucket : m_axBuckets)
        if (xBucket.m_pxNewest)
            for (Kelto_Physics_SpatialHashCell* pxCell = &xBucket; pxCell; pxCell = pxCell->m_pxNext)
                fnVisit(*pxCell);
    fnVisit(m_xLargeObjects);
    fnVisit(m_xSmallObjects);
}

// Searches all cells rather than those under the body's box, so its entries are found even after
// it has moved. m_uNumEntries is not lowered: the room counts as used until Clear.
void Kelto_Physics_SpatialHash::RemoveRigidBody(const Kelto_Physics_RigidBodyInstance* pxBody)
{
    // The entry keeps its room until Clear; emptied bounds meet no box.
    VisitAllCells([pxBody](Kelto_Physics_SpatialHashCell& xCell) {
        for (Kelto_Physics_SpatialHashBlock* pxBlock = xCell.m_pxNewest; pxBlock; pxBlock = pxBlock->m_pxOlder)
        {
            // The newest block may be partly filled, and its slots from m_uCount on hold no entry
            // of this cell.
            const u32 uCount = pxBlock == xCell.m_pxNewest ? xCell.m_uCount : pxBlock->m_uCapacity;
            for (u32 i = 0; i < uCount; ++i)
            {
                Kelto_Physics_SpatialHashEntry& xEntry = pxBlock->GetEntries()[i];
                if (xEntry.m_pxBody == pxBody)
                {
                    xEntry.m_pxBody = nullptr;
                    xEntry.m_xBounds.SetEmpty();
                }
            }
        }
    });
}

// Removed entries hold null, so the answer has meaning for an actual body only.
bool Kelto_Physics_SpatialHash::Holds(const Kelto_Physics_RigidBodyInstance* pxBody) const
{
    auto CellHolds = [pxBody](const Kelto_Physics_SpatialHashCell& xCell) {
        return xCell.VisitNewestFirst([pxBody](const Kelto_Physics_SpatialHashEntry& e) { return e.m_pxBody == pxBody; });
    };
    for (const Kelto_Physics_SpatialHashCell& xBucket : m_axBuckets)
        if (xBucket.m_pxNewest)
            for (const Kelto_Physics_SpatialHashCell* pxCell = &xBucket; pxCell; pxCell = pxCell->m_pxNext)
                if (CellHolds(*pxCell))
                    return true;
    return CellHolds(m_xLargeObjects) || CellHolds(m_xSmallObjects);
}

// The walk shared by the queries. A visit that returns true ends the whole search, not just the
// current cell. A small body can be visited once for each cell it shares with the range, so
// visitors must cope with repeats.
template <typename Visit>
void Kelto_Physics_SpatialHash::VisitBox(const Kelto_Physics_CellRange& xRange, bool bLarge, Visit fnVisit) const
{
    // Removed bodies leave their entries behind until Clear.
    auto Held = [&fnVisit](const Kelto_Physics_SpatialHashEntry& e) { return e.m_pxBody && fnVisit(e); };
    if (bLarge)
    {
        // For a large range one pass over the list is used instead of looking up more than 16
        // cells.
        if (m_xSmallObjects.VisitNewestFirst(Held))
            return;
    }
    else
    {
        for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
            for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                {
                    const u32 uHash = CellHash(x, y, z);
                    const Kelto_Physics_SpatialHashCell* pxCell = FindCell(uHash % s_uNumBuckets, uHash);
                    if (pxCell && pxCell->VisitNewestFirst(Held))
                        return;
                }
    }
    // Large bodies are in no cell, so their list is searched whatever the size of the box.
    m_xLargeObjects.VisitNewestFirst(Held);
}

// Adds to xResults without emptying it first, and leaves it untouched when the box is refused.
void Kelto_Physics_SpatialHash::BroadphaseQuery(const Kelto_Bounding_Box& xBox,
                                                Kelto_Physics_BroadphaseResults& xResults) const
{
    float fMaxEdge = 0.0f;
    Kelto_Physics_CellRange xRange;
    if (!IsSizeUsable(xBox, fMaxEdge) || !ComputeCellRange(xBox, m_fInverseCellSize, xRange))
    {
        KELTO_ASSERTF(false, "BroadphaseQuery: Very large AABB being used (max length %.02f metres).",
                      static_cast<double>(fMaxEdge));
        return;
    }
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry& e) {
        // The cells come from the bounds at entry, but this test uses the body's present box.
        // AddUnique is needed because a body in several of the cells comes up several times.
        if (!e.m_pxBody->IsDisabled() && e.m_pxBody->GetBoundingBox().Intersects(xBox))
            xResults.AddUnique(e.m_pxBody);
        return false;
    });
}

void Kelto_Physics_SpatialHash::TestRagdoll(Kelto_Physics_Ragdoll* pxRagdoll) const
{
    const Kelto_Bounding_Box& xBox = pxRagdoll->GetObjectBounds();
    // Written as a negation so that bounds that are not a number leave here as well as inverted
    // ones, quietly, before the size check can raise its assertion.
    if (!(xBox.MinX <= xBox.MaxX))
        return;
    float fMaxEdge = 0.0f;
    Kelto_Physics_CellRange xRange;
    if (!IsSizeUsable(xBox, fMaxEdge) || !ComputeCellRange(xBox, m_fInverseCellSize, xRange))
    {
        KELTO_ASSERTF(false, "TestRagdoll: Very large ragdoll bounds (max length %.02f metres).",
                      static_cast<double>(fMaxEdge));
        return;
    }
    // The list is not emptied here. A body already on it is skipped below, so it is not joined to
    // the island again for each further cell it shares.
    Kelto_Physics_BroadphaseResults& xOverlaps = pxRagdoll->GetOverlapList();
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry& e) {
        Kelto_Physics_RigidBodyInstance* pxBody = e.m_pxBody;
        if (pxBody->IsDisabled() || !pxBody->GetBoundingBox().Intersects(xBox) || pxRagdoll->IsFilteredOut(pxBody) ||
            xOverlaps.Contains(pxBody))
            return false;
        xOverlaps.AddUnique(pxBody);
        Kelto_Physics_Island::Join(pxRagdoll, pxBody);
        return false;
    });
}

bool Kelto_Physics_SpatialHash::DoesOBBIntersectAnyObjects(const Kelto_OBB& xBox, s32 iExcludedHandle,
                                                           u32 uCategoryMask) const
{
    // The upright box around xBox serves to choose the cells; the hit itself is decided between
    // the two oriented boxes.
    Kelto_Bounding_Box xEnclosing;
    xBox.GetBounds(xEnclosing);
    float fMaxEdge = 0.0f;
    Kelto_Physics_CellRange xRange;
    if (!IsSizeUsable(xEnclosing, fMaxEdge) || !ComputeCellRange(xEnclosing, m_fInverseCellSize, xRange))
    {
        KELTO_ASSERTF(false, "DoesOBBIntersectAnyObjects: Very large AABB being used (max length %.02f metres).",
                      static_cast<double>(fMaxEdge));
        return false;
    }
    bool bHit = false;
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry& e) {
        if (e.m_pxBody->GetHandle() == iExcludedHandle || e.m_pxBody->IsDisabled() ||
            !(e.m_pxBody->m_uCollisionCategory & uCategoryMask))
            return false;
        // Returning the hit stops the walk at once. If it went on, a later miss would overwrite
        // bHit.
        bHit = e.GetOBB().Intersects(xBox);
        return bHit;
    });
    return bHit;
}
