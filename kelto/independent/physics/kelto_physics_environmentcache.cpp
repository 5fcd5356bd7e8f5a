/*
 * Keeps per-object lists of nearby static faces, edges and corners, and refills them when the
 * object's box leaves the region last gathered. A refill moves the old entries to spare lists,
 * lets the environment call back into the Add methods, which draw on those spares before the
 * shared pools, and then returns the leftovers. The spare lists are therefore empty between
 * updates, and clearing relies on that. The adapter at the end exposes the lists as opaque
 * entries; an entry pointer must not be kept across an update or a clear, since either may recycle
 * it.
 */
#include "kelto/independent/physics/kelto_physics_environmentcache.h"

#include <cmath>
#include <new>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

namespace
{
// In metres, measured before the growth margin is added; a side of exactly 257 still passes.
const float s_fLargestSide = 257.0f;

// One pool per entry kind, created on first use and never destroyed, so that
// caches of objects released late in static destruction can still return entries.
template <class T> Kelto_MemPool& EntryPool()
{
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    // Placement new into static storage means no destructor is registered for exit. The language
    // runs this initialiser once, even if two tasks arrive here together.
    static Kelto_MemPool* s_pxPool = new (s_aucStorage) Kelto_MemPool(32, sizeof(T), __FILE__, __LINE__);
    return *s_pxPool;
}
Kelto_MemPool& FacePool() { return EntryPool<Kelto_Physics_EnvironmentCache_Face>(); }
Kelto_MemPool& EdgePool() { return EntryPool<Kelto_Physics_EnvironmentCache_Edge>(); }
Kelto_MemPool& CornerPool() { return EntryPool<Kelto_Physics_EnvironmentCache_Corner>(); }

// Walks by the address of the link, so removing the head needs no special case. With entries 5, 7,
// 9 and only 7 in use, the list ends as 7 and the spares as 9, 5.
template <class T> void SweepList(T*& pxFirst, T*& pxSpares)
{
    T** ppxLink = &pxFirst;
    while (*ppxLink)
    {
        T* pxEntry = *ppxLink;
        if (pxEntry->m_uInUse == 0)
        {
            *ppxLink = pxEntry->m_pxNext;
            // The link is overwritten before this, because the entry's next pointer is about to
            // join the spare list. ppxLink stays put, as it already leads to the following entry.
            pxEntry->m_pxNext = pxSpares;
            pxSpares = pxEntry;
        }
        else
        {
            ppxLink = &pxEntry->m_pxNext;
        }
    }
}

// A spare entry of the cache's own, else one from the pool, else null.
template <class T> T* TakeEntry(T*& pxSpares, Kelto_MemPool& xPool)
{
    if (T* pxEntry = pxSpares)
    {
        pxSpares = pxEntry->m_pxNext;
        return pxEntry;
    }
    return static_cast<T*>(xPool.Allocate());
}

template <class T> void FreeList(T*& pxFirst, Kelto_MemPool& xPool)
{
    while (pxFirst)
    {
        // Read before the entry goes back, since its storage may then be handed to another cache.
        // The head ends null, so freeing an empty list does nothing.
        T* pxNext = pxFirst->m_pxNext;
        xPool.Deallocate(pxFirst);
        pxFirst = pxNext;
    }
}
} // namespace

// The list heads must be null and the options zero before Reset runs, because it walks the lists
// and masks the options in place.
Kelto_Physics_EnvironmentCache::Kelto_Physics_EnvironmentCache()
    : m_pxFirstFace(nullptr), m_pxFirstEdge(nullptr), m_pxFirstCorner(nullptr), m_pxSpareFaces(nullptr),
      m_pxSpareEdges(nullptr), m_pxSpareCorners(nullptr), m_uRequiredMaterial(0),
      m_uIgnoreFlags(KeltoPolygonFlag_NoCollisions), m_uOptions(0)
{
    Reset();
}

Kelto_Physics_EnvironmentCache::~Kelto_Physics_EnvironmentCache() { Clear(); }

void Kelto_Physics_EnvironmentCache::Reset()
{
    Clear();
    m_uRequiredMaterial = 0;
    // Clears just this bit and keeps any other option. The cast is there because ~ works on a
    // promoted int.
    m_uOptions &= static_cast<u16>(~OPTION_FACES_ONLY);
    m_uIgnoreFlags = KeltoPolygonFlag_NoCollisions;
}

void Kelto_Physics_EnvironmentCache::Clear()
{
    FreeList(m_pxFirstFace, FacePool());
    FreeList(m_pxFirstEdge, EdgePool());
    FreeList(m_pxFirstCorner, CornerPool());
    m_xBox = Kelto_Bounding_Box();
}

void Kelto_Physics_EnvironmentCache::SetFacesOnly(bool bFacesOnly)
{
    if (bFacesOnly)
        m_uOptions |= OPTION_FACES_ONLY;
    else
        m_uOptions &= static_cast<u16>(~OPTION_FACES_ONLY);
}

void Kelto_Physics_EnvironmentCache::Update(const Kelto_Bounding_Box& xBox, float fGrowthMargin)
{
    // Written as "not below" so that a box with a NaN side is never taken as inside.
    if (xBox.MinX >= m_xBox.MinX && xBox.MinY >= m_xBox.MinY && xBox.MinZ >= m_xBox.MinZ &&
        xBox.MaxX <= m_xBox.MaxX && xBox.MaxY <= m_xBox.MaxY && xBox.MaxZ <= m_xBox.MaxZ)
        return;

    // NaN is tested by component because a comparison with NaN is false, so the size limit alone
    // could let it through. A refused box leaves the previous box and lists as they were.
    const Kelto_Vector_3 xSize = xBox.GetSize();
    const float fLongest = Kelto_Maths::Max(xSize.x, Kelto_Maths::Max(xSize.y, xSize.z));
    const bool bNaN = std::isnan(xSize.x) || std::isnan(xSize.y) || std::isnan(xSize.z);
    if (bNaN || fLongest > s_fLargestSide)
    {
        KELTO_ASSERTF(false, "Kelto_Physics_EnvironmentCache::Update: Very large AABB being used (max length %.02f metres).",
                      static_cast<double>(bNaN ? NAN : fLongest));
        return;
    }

    // The box must be set before gathering, as AddEdge clips against it. With a margin of 1, a box
    // spanning 2 to 3 on an axis is cached as 1 to 4, so a later 1.5 to 3.5 gathers nothing.
    m_xBox = xBox;
    if (fGrowthMargin > 0.0f)
        m_xBox.Grow(fGrowthMargin);
    SweepUnused();
    Kelto_Physics_Environment::GatherIntoCache(*this);
    ReleaseSpares();
}

void Kelto_Physics_EnvironmentCache::SweepUnused()
{
    SweepList(m_pxFirstFace, m_pxSpareFaces);
    SweepList(m_pxFirstEdge, m_pxSpareEdges);
    SweepList(m_pxFirstCorner, m_pxSpareCorners);
}

void Kelto_Physics_EnvironmentCache::ReleaseSpares()
{
    FreeList(m_pxSpareFaces, FacePool());
    FreeList(m_pxSpareEdges, EdgePool());
    FreeList(m_pxSpareCorners, CornerPool());
}

void Kelto_Physics_EnvironmentCache::AddFace(u32 uFaceID)
{
    // Entries still in use survive the sweep, so this search also stops them being listed twice.
    // It is linear, so the cost of a gather grows with the square of the face count.
    for (const Kelto_Physics_EnvironmentCache_Face* pxFace = m_pxFirstFace; pxFace; pxFace = pxFace->m_pxNext)
    {
        if (pxFace->m_uFaceID == uFaceID)
            return;
    }
    Kelto_Physics_EnvironmentCache_Face* pxFace = TakeEntry(m_pxSpareFaces, FacePool());
    // When the pool has nothing to give, the face is silently left out and the gather goes on.
    if (!pxFace)
        return;
    // Every field is written, since a spare still holds its old values. Linking at the head makes
    // a walk meet the latest addition first.
    pxFace->m_uFaceID = uFaceID;
    pxFace->m_uInUse = 0;
    pxFace->m_uReserved = 0;
    pxFace->m_pxNext = m_pxFirstFace;
    m_pxFirstFace = pxFace;
}

void Kelto_Physics_EnvironmentCache::AddEdge(u32 uVertexA, u32 uVertexB)
{
    if (!Kelto_Physics_Environment::SegmentIntersectsBox(Kelto_Physics_Environment::GetVertex(uVertexA),
                                                         Kelto_Physics_Environment::GetVertex(uVertexB), m_xBox))
        return;
    for (const Kelto_Physics_EnvironmentCache_Edge* pxEdge = m_pxFirstEdge; pxEdge; pxEdge = pxEdge->m_pxNext)
    {
        // Direction does not matter: 4 to 9 from one polygon and 9 to 4 from its neighbour share
        // one entry, which keeps the order first added.
        if ((pxEdge->m_uVertexA == uVertexA && pxEdge->m_uVertexB == uVertexB) ||
            (pxEdge->m_uVertexA == uVertexB && pxEdge->m_uVertexB == uVertexA))
            return;
    }
    Kelto_Physics_EnvironmentCache_Edge* pxEdge = TakeEntry(m_pxSpareEdges, EdgePool());
    if (!pxEdge)
        return;
    pxEdge->m_uVertexA = uVertexA;
    pxEdge->m_uVertexB = uVertexB;
    pxEdge->m_uInUse = 0;
    pxEdge->m_pxNext = m_pxFirstEdge;
    m_pxFirstEdge = pxEdge;
}

// Unlike AddEdge, this makes no test against the box, so the caller decides which corners belong.
void Kelto_Physics_EnvironmentCache::AddVertex(u32 uVertexID)
{
    for (const Kelto_Physics_EnvironmentCache_Corner* pxCorner = m_pxFirstCorner; pxCorner; pxCorner = pxCorner->m_pxNext)
    {
        if (pxCorner->m_uVertexID == uVertexID)
            return;
    }
    Kelto_Physics_EnvironmentCache_Corner* pxCorner = TakeEntry(m_pxSpareCorners, CornerPool());
    if (!pxCorner)
        return;
    pxCorner->m_uVertexID = uVertexID;
    pxCorner->m_uReserved = 0;
    pxCorner->m_uInUse = 0;
    pxCorner->m_pxNext = m_pxFirstCorner;
    m_pxFirstCorner = pxCorner;
}

void Kelto_Physics_EnvironmentCacheFeatures::Update(const Kelto_Bounding_Box& xBox, float fMargin, u16 uFlagsToIgnore,
                                                    u32 uOptions)
{
    // Both filters are stored before the update so that a gather it starts finds them in place.
    // The flags replace the cache's mask rather than add to it, so passing 0 also drops the
    // default exclusion of render-only polygons.
    m_xCache.SetIgnoreFlags(uFlagsToIgnore);
    m_xCache.SetFacesOnly((uOptions & OPTION_FACES_ONLY) != 0);
    m_xCache.Update(xBox, fMargin);
}

// Looks corners up by face ID, not by entry, and writes three vectors, so the array needs room for
// three.
void Kelto_Physics_EnvironmentCacheFeatures::GetFaceVertices(u32 uFaceID, Kelto_AVector3* axCorners) const
{
    for (u32 k = 0; k < 3; ++k)
        axCorners[k] = Kelto_Physics_Environment::GetFaceVertex(uFaceID, k);
}

u16 Kelto_Physics_EnvironmentCacheFeatures::GetFaceFlags(u32 uFaceID) const
{
    return Kelto_Physics_Environment::GetFaceFlags(uFaceID);
}

void Kelto_Physics_EnvironmentCacheFeatures::GetEdge(const void* pEntry, Kelto_AVector3& xA, Kelto_AVector3& xB) const
{
    // The cast is unchecked: the entry must be a non-null one from the edge walk, not from the
    // face or corner lists.
    const Kelto_Physics_EnvironmentCache_Edge* pxEdge = static_cast<const Kelto_Physics_EnvironmentCache_Edge*>(pEntry);
    xA = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexA);
    xB = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexB);
}

Kelto_AVector3 Kelto_Physics_EnvironmentCacheFeatures::GetVertex(const void* pEntry) const
{
    return Kelto_Physics_Environment::GetVertex(static_cast<const Kelto_Physics_EnvironmentCache_Corner*>(pEntry)->m_uVertexID);
}
