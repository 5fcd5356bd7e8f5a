#include "kelto/independent/physics/kelto_physics_spatialhash.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

Kelto_Physics_PairReportFunction Kelto_Physics_SpatialHash::s_pfnPairReport = nullptr;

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
    u32 uCells = 1;
    for (int i = 0; i < 3; ++i)
        uCells *= static_cast<u32>(m_aiMax[i] - m_aiMin[i] + 1);
    return uCells;
}

Kelto_Physics_SpatialHash::Kelto_Physics_SpatialHash()
    : m_pxBuffer(new Kelto_Physics_SpatialHashEntry[s_uMaxEntries])
{
    Clear();
}

Kelto_Physics_SpatialHash::~Kelto_Physics_SpatialHash() = default;

void Kelto_Physics_SpatialHash::Clear()
{
    for (Kelto_Physics_SpatialHashEntry*& pxBucket : m_apxBuckets)
        pxBucket = nullptr;
    m_pxLargeObjects = nullptr;
    m_pxSmallObjects = nullptr;
    m_uNumEntries = 0;
    m_fInverseCellSize = 0.125f;
}

u32 Kelto_Physics_SpatialHash::CellHash(s32 x, s32 y, s32 z)
{
    return static_cast<u32>(x) * 7u + static_cast<u32>(y) * 503u + static_cast<u32>(z) * 24847u;
}

Kelto_Physics_SpatialHashEntry* Kelto_Physics_SpatialHash::NewEntry()
{
    KELTO_ASSERT(m_uNumEntries < s_uMaxEntries, "spatial hash memory overrun");
    if (m_uNumEntries >= s_uMaxEntries)
        return nullptr;
    return &m_pxBuffer[m_uNumEntries++];
}

void Kelto_Physics_SpatialHash::Push(Kelto_Physics_SpatialHashEntry*& pxHead, Kelto_Physics_RigidBodyInstance* pxBody,
                                     u32 uHash, const s32* aiMinCell, const Kelto_Bounding_Box& xBounds)
{
    Kelto_Physics_SpatialHashEntry* pxEntry = NewEntry();
    if (!pxEntry)
        return;
    pxEntry->m_pxBody = pxBody;
    pxEntry->m_uHash = uHash;
    pxEntry->m_pxNext = pxHead;
    for (int i = 0; i < 3; ++i)
        pxEntry->m_aiMinCell[i] = aiMinCell ? aiMinCell[i] : 0;
    pxEntry->m_xBounds = xBounds;
    pxHead = pxEntry;
}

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

void Kelto_Physics_SpatialHash::AddRigidBody(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBox,
                                             bool bPair, bool bAdd)
{
    float fMaxEdge = 0.0f;
    Kelto_Physics_CellRange xRange;
    if (!IsSizeUsable(xBox, fMaxEdge) || !ComputeCellRange(xBox, m_fInverseCellSize, xRange))
    {
        KELTO_ASSERTF(false,
                      "Very large object (max edge length %.02f metres) being added to Physics spatial hash. This is "
                      "either a huge object and/or an object moving insanely fast. Entity guid is %d.",
                      static_cast<double>(fMaxEdge), static_cast<int>(pxBody->GetOwnerGuid()));
        return;
    }
    const bool bLarge = xRange.GetNumCells() > s_uMaxCellsForSmall;
    if (!bLarge)
    {
        for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
            for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                {
                    const u32 uHash = CellHash(x, y, z);
                    Kelto_Physics_SpatialHashEntry*& pxBucket = m_apxBuckets[uHash % s_uNumBuckets];
                    bool bAlreadyHere = false;
                    for (Kelto_Physics_SpatialHashEntry* e = pxBucket; e; e = e->m_pxNext)
                    {
                        if (e->m_uHash != uHash)
                            continue;
                        if (e->m_pxBody == pxBody)
                        {
                            bAlreadyHere = true;
                            break;
                        }
                        if (!bPair)
                            continue;
                        // The first cell the two ranges share is the corner of their
                        // overlap; any other shared cell would report the pair again.
                        // Bodies whose bounds are apart would only be refused by the pairing.
                        // Both tests go either way from one entry to the next, so they are
                        // evaluated whole rather than branched on term by term.
                        const bool bFirstShared = (x == std::max(xRange.m_aiMin[0], e->m_aiMinCell[0])) &
                                                  (y == std::max(xRange.m_aiMin[1], e->m_aiMinCell[1])) &
                                                  (z == std::max(xRange.m_aiMin[2], e->m_aiMinCell[2]));
                        const Kelto_Bounding_Box& xHeld = e->m_xBounds;
                        const bool bOverlap = (xHeld.MaxX >= xBox.MinX) & (xBox.MaxX >= xHeld.MinX) &
                                              (xHeld.MaxY >= xBox.MinY) & (xBox.MaxY >= xHeld.MinY) &
                                              (xHeld.MaxZ >= xBox.MinZ) & (xBox.MaxZ >= xHeld.MinZ);
                        if (bFirstShared & bOverlap)
                            ReportPair(pxBody, e->m_pxBody);
                    }
                    if (bAdd && !bAlreadyHere)
                        Push(pxBucket, pxBody, uHash, xRange.m_aiMin, xBox);
                }
    }
    if (bPair)
    {
        for (Kelto_Physics_SpatialHashEntry* e = m_pxLargeObjects; e; e = e->m_pxNext)
            ReportPair(pxBody, e->m_pxBody);
        if (bLarge)
        {
            for (Kelto_Physics_SpatialHashEntry* e = m_pxSmallObjects; e; e = e->m_pxNext)
                ReportPair(pxBody, e->m_pxBody);
        }
    }
    if (bAdd)
        Push(bLarge ? m_pxLargeObjects : m_pxSmallObjects, pxBody, 0, nullptr, xBox);
}

void Kelto_Physics_SpatialHash::RemoveRigidBody(const Kelto_Physics_RigidBodyInstance* pxBody)
{
    auto Unlink = [pxBody](Kelto_Physics_SpatialHashEntry*& pxHead) {
        Kelto_Physics_SpatialHashEntry** ppxLink = &pxHead;
        while (*ppxLink)
        {
            if ((*ppxLink)->m_pxBody == pxBody)
                *ppxLink = (*ppxLink)->m_pxNext;
            else
                ppxLink = &(*ppxLink)->m_pxNext;
        }
    };
    for (Kelto_Physics_SpatialHashEntry*& pxBucket : m_apxBuckets)
        Unlink(pxBucket);
    Unlink(m_pxLargeObjects);
    Unlink(m_pxSmallObjects);
}

bool Kelto_Physics_SpatialHash::Holds(const Kelto_Physics_RigidBodyInstance* pxBody) const
{
    auto ListHolds = [pxBody](const Kelto_Physics_SpatialHashEntry* e) {
        for (; e; e = e->m_pxNext)
            if (e->m_pxBody == pxBody)
                return true;
        return false;
    };
    for (const Kelto_Physics_SpatialHashEntry* pxBucket : m_apxBuckets)
        if (ListHolds(pxBucket))
            return true;
    return ListHolds(m_pxLargeObjects) || ListHolds(m_pxSmallObjects);
}

template <typename Visit>
void Kelto_Physics_SpatialHash::VisitBox(const Kelto_Physics_CellRange& xRange, bool bLarge, Visit fnVisit) const
{
    if (bLarge)
    {
        for (const Kelto_Physics_SpatialHashEntry* e = m_pxSmallObjects; e; e = e->m_pxNext)
            if (fnVisit(e))
                return;
    }
    else
    {
        for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
            for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                {
                    const u32 uHash = CellHash(x, y, z);
                    for (const Kelto_Physics_SpatialHashEntry* e = m_apxBuckets[uHash % s_uNumBuckets]; e;
                         e = e->m_pxNext)
                        if (e->m_uHash == uHash && fnVisit(e))
                            return;
                }
    }
    for (const Kelto_Physics_SpatialHashEntry* e = m_pxLargeObjects; e; e = e->m_pxNext)
        if (fnVisit(e))
            return;
}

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
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry* e) {
        if (!e->m_pxBody->IsDisabled() && e->m_pxBody->GetBoundingBox().Intersects(xBox))
            xResults.AddUnique(e->m_pxBody);
        return false;
    });
}

void Kelto_Physics_SpatialHash::TestRagdoll(Kelto_Physics_Ragdoll* pxRagdoll) const
{
    const Kelto_Bounding_Box& xBox = pxRagdoll->GetObjectBounds();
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
    Kelto_Physics_BroadphaseResults& xOverlaps = pxRagdoll->GetOverlapList();
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry* e) {
        Kelto_Physics_RigidBodyInstance* pxBody = e->m_pxBody;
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
    VisitBox(xRange, xRange.GetNumCells() > s_uMaxCellsForSmall, [&](const Kelto_Physics_SpatialHashEntry* e) {
        if (e->m_pxBody->GetHandle() == iExcludedHandle || e->m_pxBody->IsDisabled() ||
            !(e->m_pxBody->m_uCollisionCategory & uCategoryMask))
            return false;
        bHit = e->GetOBB().Intersects(xBox);
        return bHit;
    });
    return bHit;
}
