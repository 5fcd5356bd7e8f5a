/*
 * Keeps three handle-addressed pools of wind influences and reduces them to a few file-level
 * totals that the getters hand out. Initialise must make the pools before a create call can
 * succeed; until then, and after Shutdown, creates return the invalid handle and walks visit
 * nothing. Update recounts the active entries, sums the strength of the global ones and advances
 * the phase, so those getters show the state of the last Update. The union of directional ranges
 * takes another path: SetBounds on an entry rebuilds it, and Update leaves it alone. The wind sum
 * and the box search walk their pools at call time.
 */
#include "kelto/independent/affectors/kelto_affector_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_TrackingHandlePool<Kelto_Affector>* s_pxDynamicAffectorList = nullptr;
Kelto_TrackingHandlePool<Kelto_Affector_Global>* s_pxGlobalAffectorList = nullptr;
Kelto_TrackingHandlePool<Kelto_Affector_Directional>* s_pxDirectionalAffectorList = nullptr;

Kelto_Bounding_Box s_xDirectionalBounds(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
float s_fTotalStrength = 0.0f;
// Builds up from frame to frame, unlike the strength and the counts, which Update starts again
// from zero. ClearAggregates is what sets it back.
float s_fPhase = 0.0f;
u32 s_uNumActive = 0;
u32 s_uNumActiveGlobal = 0;
u32 s_uNumActiveDynamic = 0;
u32 s_uNumActiveDirectional = 0;

// A handle returned from here has already been resolved to an element once, which is why the
// public create methods dereference the lookup without testing it again.
template <typename T> int Create(Kelto_TrackingHandlePool<T>* pxPool)
{
    if (!pxPool)
        return KELTO_INVALID_HANDLE;
    const int iHandle = pxPool->AllocateHandle();
    if (iHandle == KELTO_INVALID_HANDLE)
        return KELTO_INVALID_HANDLE;
    T* pxElement = pxPool->GetElementFromHandle(iHandle);
    if (!pxElement)
    {
        // The handle was taken but has no element behind it, so it goes back to the pool;
        // otherwise it would stay allocated with no caller knowing of it.
        pxPool->FreeHandle(iHandle);
        return KELTO_INVALID_HANDLE;
    }
    return iHandle;
}

// An invalid handle or an absent pool is ignored, so callers may destroy a handle whose creation
// failed, or do so after Shutdown.
template <typename T> void Destroy(Kelto_TrackingHandlePool<T>* pxPool, int iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE || !pxPool)
        return;
    pxPool->FreeHandle(iHandle);
}

template <typename T> T* Get(Kelto_TrackingHandlePool<T>* pxPool, int iHandle)
{
    // Stricter than Destroy: asking for the invalid handle is reported as a caller's mistake. A
    // missing pool is not reported and just gives null.
    KELTO_ASSERT(iHandle != KELTO_INVALID_HANDLE, "Invalid handle!");
    if (!pxPool)
        return nullptr;
    return pxPool->GetElementFromHandle(iHandle);
}

// Visits entries whether or not their active flag is set; a visitor that cares must test IsActive
// itself. A return inside the visitor skips one entry and does not end the walk.
template <typename T, typename F> void ForEach(Kelto_TrackingHandlePool<T>* pxPool, F fnVisit)
{
    if (!pxPool)
        return;
    Kelto_HandleMemPool_Iterator<T> xIterator;
    pxPool->GetIterator(xIterator);
    for (xIterator.First(); !xIterator.IsFinished(); xIterator.Next())
        fnVisit(*xIterator.GetCurrent());
}

void ReportVersion() { KELTO_ASSERT(false, "Unexepcted version number for affector."); }
} // namespace

void Kelto_Affector::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Older versions pass this test and are read with the same layout. A newer one leaves the
    // fields as they were, with the stream standing just after the version number.
    if (uVersion > CURRENT_VERSION)
    {
        ReportVersion();
        return;
    }
    float x = 0.0f, y = 0.0f, z = 0.0f;
    xStream >> x >> y >> z >> m_fRadius >> m_fParameter >> m_uFlags;
    m_xPosition = Kelto_AVector3(x, y, z);
}

void Kelto_Affector::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The order must match ReadFromChunkStream field for field, since nothing in the data names
    // the fields. A changed layout needs a higher CURRENT_VERSION and a branch in the reader.
    xStream << CURRENT_VERSION << m_xPosition.x << m_xPosition.y << m_xPosition.z << m_fRadius << m_fParameter
            << m_uFlags;
}

void Kelto_Affector_Global::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CURRENT_VERSION)
    {
        ReportVersion();
        return;
    }
    xStream >> m_fStrength >> m_uFlags;
    // Data of versions 0 and 1 ends at the flags. Reading a rate there would swallow four bytes of
    // whatever follows, so the neutral rate 1 is set instead.
    if (uVersion >= 2)
        xStream >> m_fRate;
    else
        m_fRate = 1.0f;
}

void Kelto_Affector_Global::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << CURRENT_VERSION << m_fStrength << m_uFlags << m_fRate;
}

void Kelto_Affector_Directional::SetBounds(const Kelto_Bounding_Box& xBounds)
{
    m_xBounds = xBounds;
    // The whole union is rebuilt instead of being widened by the new range, because this entry's
    // range may have shrunk or moved.
    Kelto_Affector_System::RecomputeDirectionalBounds();
}

void Kelto_Affector_Directional::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The range is not part of the stored data, so after a load m_xBounds still holds what it held
    // before.
    if (uVersion != CURRENT_VERSION)
    {
        ReportVersion();
        return;
    }
    xStream >> m_uFlags >> m_xVector.x >> m_xVector.y >> m_xVector.z;
}

void Kelto_Affector_Directional::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << CURRENT_VERSION << m_uFlags << m_xVector.x << m_xVector.y << m_xVector.z;
}

void Kelto_Affector_System::ClearAggregates()
{
    s_fTotalStrength = 0.0f;
    s_fPhase = 0.0f;
    s_uNumActive = s_uNumActiveGlobal = s_uNumActiveDynamic = s_uNumActiveDirectional = 0;
    s_xDirectionalBounds.SetZero();
}

// A second call keeps the existing pools and their entries, because each is made only when absent,
// but it still zeroes the totals and the union.
void Kelto_Affector_System::Initialise()
{
    if (!s_pxDynamicAffectorList)
        s_pxDynamicAffectorList = KELTO_NEW Kelto_TrackingHandlePool<Kelto_Affector>(DYNAMIC_BLOCK_SIZE, 0);
    if (!s_pxGlobalAffectorList)
        s_pxGlobalAffectorList = KELTO_NEW Kelto_TrackingHandlePool<Kelto_Affector_Global>(GLOBAL_BLOCK_SIZE, 0);
    if (!s_pxDirectionalAffectorList)
        s_pxDirectionalAffectorList =
            KELTO_NEW Kelto_TrackingHandlePool<Kelto_Affector_Directional>(DIRECTIONAL_BLOCK_SIZE, 0);
    ClearAggregates();
}

// Setting each pointer to null makes a repeated Shutdown harmless and lets the null tests in the
// helpers work. Strength, phase and union keep their last values until ClearAggregates runs in the
// next Initialise or Reset.
void Kelto_Affector_System::Shutdown()
{
    delete s_pxDynamicAffectorList;
    s_pxDynamicAffectorList = nullptr;
    delete s_pxGlobalAffectorList;
    s_pxGlobalAffectorList = nullptr;
    delete s_pxDirectionalAffectorList;
    s_pxDirectionalAffectorList = nullptr;
    s_uNumActive = s_uNumActiveGlobal = s_uNumActiveDynamic = s_uNumActiveDirectional = 0;
}

// Empties the pools without deleting them, so new entries can be made straight afterwards without
// another Initialise.
void Kelto_Affector_System::Reset()
{
    KELTO_ASSERT(s_pxDynamicAffectorList, "Reset called when not Initialised - crash imminent.");
    // Each pool is emptied only where it exists: a reset before start-up must not
    // make pools that nobody shuts down, nor touch ones that are absent.
    if (s_pxDynamicAffectorList)
        s_pxDynamicAffectorList->Clear();
    if (s_pxGlobalAffectorList)
        s_pxGlobalAffectorList->Clear();
    if (s_pxDirectionalAffectorList)
        s_pxDirectionalAffectorList->Clear();
    ClearAggregates();
}

bool Kelto_Affector_System::IsInitialised() { return s_pxDynamicAffectorList != nullptr; }

void Kelto_Affector_System::Update()
{
    const float fFrameTime = Kelto_Timers::GetGameFrameTime();
    s_uNumActive = s_uNumActiveGlobal = s_uNumActiveDynamic = s_uNumActiveDirectional = 0;
    ForEach(s_pxDynamicAffectorList, [](Kelto_Affector& x) {
        if (x.IsActive())
        {
            ++s_uNumActive;
            ++s_uNumActiveDynamic;
        }
    });
    // Cleared before the walk because the visitor adds to the static directly.
    s_fTotalStrength = 0.0f;
    float fRateSum = 0.0f;
    ForEach(s_pxGlobalAffectorList, [&fRateSum](Kelto_Affector_Global& x) {
        if (x.IsActive())
        {
            s_fTotalStrength += x.m_fStrength;
            fRateSum += x.m_fRate;
            ++s_uNumActive;
            ++s_uNumActiveGlobal;
        }
    });
    ForEach(s_pxDirectionalAffectorList, [](Kelto_Affector_Directional& x) {
        if (x.IsActive())
        {
            ++s_uNumActive;
            ++s_uNumActiveDirectional;
        }
    });
    // The phase moves at the mean rate of the active global entries, so adding entries of equal
    // rate does not speed it up. With rates 1 and 3 and a frame time of 0.02, the mean is 2 and
    // the phase grows by 0.04. With no active entry it moves at rate 1, which also avoids dividing
    // by zero.
    if (s_uNumActiveGlobal > 0)
        s_fPhase += (fRateSum / static_cast<float>(s_uNumActiveGlobal)) * fFrameTime;
    else
        s_fPhase += fFrameTime;
}

int Kelto_Affector_System::CreateAffector()
{
    const int iHandle = Create(s_pxDynamicAffectorList);
    if (iHandle != KELTO_INVALID_HANDLE)
    {
        Kelto_Affector& rx = *s_pxDynamicAffectorList->GetElementFromHandle(iHandle);
        // The fields are set here by hand so that a reused entry cannot carry over values from its
        // former owner.
        rx.m_uFlags = 0;
        rx.m_uFlags |= Kelto_Affector::FLAG_ACTIVE;
        rx.m_fRadius = 1.0f;
        rx.m_fParameter = 1.0f;
        rx.m_xPosition = Kelto_AVector3(0.0f, 0.0f, 0.0f);
    }
    return iHandle;
}

void Kelto_Affector_System::DestroyAffector(int iHandle) { Destroy(s_pxDynamicAffectorList, iHandle); }

Kelto_Affector* Kelto_Affector_System::GetAffector(int iHandle) { return Get(s_pxDynamicAffectorList, iHandle); }

int Kelto_Affector_System::CreateGlobalAffector()
{
    const int iHandle = Create(s_pxGlobalAffectorList);
    if (iHandle != KELTO_INVALID_HANDLE)
    {
        Kelto_Affector_Global& rx = *s_pxGlobalAffectorList->GetElementFromHandle(iHandle);
        rx.m_uFlags = 0;
        rx.m_uFlags |= Kelto_Affector_Global::FLAG_ACTIVE;
        rx.m_fStrength = 1.0f;
        rx.m_fRate = 1.0f;
    }
    return iHandle;
}

void Kelto_Affector_System::DestroyGlobalAffector(int iHandle) { Destroy(s_pxGlobalAffectorList, iHandle); }

Kelto_Affector_Global* Kelto_Affector_System::GetGlobalAffector(int iHandle)
{
    return Get(s_pxGlobalAffectorList, iHandle);
}

int Kelto_Affector_System::CreateDirectionalAffector()
{
    const int iHandle = Create(s_pxDirectionalAffectorList);
    if (iHandle != KELTO_INVALID_HANDLE)
    {
        Kelto_Affector_Directional& rx = *s_pxDirectionalAffectorList->GetElementFromHandle(iHandle);
        rx.m_uFlags = 0;
        rx.m_uFlags |= Kelto_Affector_Directional::FLAG_ACTIVE;
        rx.m_xVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // A reused entry may still hold an old range. The empty range adds nothing to the union, which is
        // left as it was until the next SetBounds or reset.
        rx.m_xBounds.SetEmpty();
    }
    return iHandle;
}

void Kelto_Affector_System::DestroyDirectionalAffector(int iHandle) { Destroy(s_pxDirectionalAffectorList, iHandle); }

Kelto_Affector_Directional* Kelto_Affector_System::GetDirectionalAffector(int iHandle)
{
    return Get(s_pxDirectionalAffectorList, iHandle);
}

void Kelto_Affector_System::RecomputeDirectionalBounds()
{
    // Starts from a fresh local box and stores it only once the walk is done, so no range from an
    // earlier union survives.
    Kelto_Bounding_Box xUnion(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ForEach(s_pxDirectionalAffectorList, [&xUnion](Kelto_Affector_Directional& x) { xUnion.Enclose(x.GetBounds()); });
    s_xDirectionalBounds = xUnion;
}

// The reference is to the shared box itself, so a caller that keeps it sees later rebuilds; copy
// it to hold on to one state.
const Kelto_Bounding_Box& Kelto_Affector_System::GetDirectionalBounds() { return s_xDirectionalBounds; }

// Adds the vectors without averaging or normalising: (1, 0, 0) and (2, 0, 3) give (3, 0, 3). An
// empty or missing pool gives zero.
Kelto_AVector3 Kelto_Affector_System::GetDirectionalWind()
{
    Kelto_AVector3 xWind(0.0f, 0.0f, 0.0f);
    ForEach(s_pxDirectionalAffectorList, [&xWind](Kelto_Affector_Directional& x) {
        xWind.x += x.m_xVector.x;
        xWind.y += x.m_xVector.y;
        xWind.z += x.m_xVector.z;
    });
    xWind.w = 0.0f;
    return xWind;
}

void Kelto_Affector_System::FindAffectorsInBox(const Kelto_Bounding_Box& xBox, u32 uCapacity,
                                               Kelto_Affector** ppxAffectors, u32& ruCount)
{
    ruCount = 0;
    ForEach(s_pxDynamicAffectorList, [&](Kelto_Affector& x) {
        if (!x.IsActive())
            return;
        const float r = x.m_fRadius;
        const Kelto_AVector3& c = x.m_xPosition;
        // Touching counts as a hit. An entry at x = 10 with radius 2 spans 8 to 12, so a box whose
        // MaxX is exactly 8 still meets it on that axis. Near a corner the cube can meet the box
        // where the sphere would not.
        const bool bHit = xBox.MaxX >= c.x - r && xBox.MinX <= c.x + r && xBox.MaxY >= c.y - r &&
                          xBox.MinY <= c.y + r && xBox.MaxZ >= c.z - r && xBox.MinZ <= c.z + r;
        if (!bHit)
            return;
        const u32 uAffectorArraySize = ruCount;
        const u32 uAffectorArraySizeMax = uCapacity;
        // Hits beyond the capacity are dropped and not counted, so ruCount never exceeds
        // uCapacity. A null array stores nothing and leaves the count at 0; the assertion below
        // then fires only if the capacity is 0.
        if (!(uAffectorArraySize < uAffectorArraySizeMax) || !ppxAffectors)
        {
            KELTO_ASSERTF(uAffectorArraySize < uAffectorArraySizeMax,
                          "Supplied Array (%d) not large enough to store all of the found Affectors",
                          static_cast<int>(uCapacity));
            return;
        }
        // The caller gets pointers into the pool, not copies, and does not own them.
        ppxAffectors[ruCount++] = &x;
    });
}

// Zero when the last Update found no active global entry.
float Kelto_Affector_System::GetTotalStrength() { return s_fTotalStrength; }
float Kelto_Affector_System::GetPhase() { return s_fPhase; }
// Equals the sum of the three counts below, since Update raises it together with exactly one of
// them.
u32 Kelto_Affector_System::GetNumActive() { return s_uNumActive; }
u32 Kelto_Affector_System::GetNumActiveGlobal() { return s_uNumActiveGlobal; }
u32 Kelto_Affector_System::GetNumActiveDynamic() { return s_uNumActiveDynamic; }
u32 Kelto_Affector_System::GetNumActiveDirectional() { return s_uNumActiveDirectional; }
