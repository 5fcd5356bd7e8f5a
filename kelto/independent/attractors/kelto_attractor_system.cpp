/*
 * Keeps a level's attractors, finds those that a ray or box query meets, and applies flag and link
 * messages to them. Compiled attractors are reached through the box tree, which hands bare leaf
 * indices to RayLeaf or BoxLeaf; relative ones are refreshed and tested one by one afterwards. The
 * tree callbacks take the system, the ray and the user's callback from statics and members that
 * the query sets first, so a user callback must not start another query. Tree leaves are positions
 * in the compiled array and the index holds pointers into both arrays, so replacing an array means
 * renewing both.
 */
#include "kelto/independent/attractors/kelto_attractor_system.h"

#include <new>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_Attractor_System* Kelto_Attractor_System::s_pxInstance = nullptr;
// Set only while a query walks the tree and null otherwise; RayLeaf and BoxLeaf check it before
// use.
Kelto_Attractor_System* Kelto_Attractor_System::s_pxHandlerForCallback = nullptr;
// The segment of the running ray query, with its start already moved to the near distance. RayLeaf
// and the loop over relative attractors both read it, so it has to stay unchanged until the last
// callback has returned.
Kelto_Vector_3 Kelto_Attractor_System::s_xRayStart(0.0f, 0.0f, 0.0f);
Kelto_Vector_3 Kelto_Attractor_System::s_xRayDirection(0.0f, 0.0f, 0.0f);
f32 Kelto_Attractor_System::s_fRayLength = 0.0f;

namespace
{
// The messages come from the server, but a malformed one must not flood the log.
Kelto_ReportLimiter& MessageReports()
{
    // One limiter is shared by all attractor messages, built on first use.
    static Kelto_ReportLimiter s_x;
    return s_x;
}

// The bytes a message of a fixed head and uCount words needs, or 0 when that cannot be.
u32 NeededBytes(u32 uHead, u32 uCount)
{
    // The sum is made in 64 bits because a count from the message could wrap 32. With a head of 12
    // and a count of 0x40000000 the words alone take 0x100000000 bytes, so the answer is 0; in 32
    // bits it would have come out as 12 and passed the size check.
    const u64 uNeeded = static_cast<u64>(uHead) + static_cast<u64>(uCount) * 4u;
    return uNeeded > 0xFFFFFFFFull ? 0 : static_cast<u32>(uNeeded);
}

bool HasWords(const Kelto_Message* pxMessage, u32 uHead, u32 uCount)
{
    // Zero can only mean an impossible size here, as the callers pass heads of 12 and 8. Once this
    // passes, the read offsets in the callers' loops stay inside the message and cannot wrap.
    const u32 uNeeded = NeededBytes(uHead, uCount);
    if (uNeeded != 0 && pxMessage->GetDataSize() >= uNeeded)
        return true;
    KELTO_LIMITED_ASSERTF(MessageReports(), "Attractor message %u with %u IDs or links has %u bytes; ignored.",
                          static_cast<u32>(pxMessage->GetID()), uCount, pxMessage->GetDataSize());
    return false;
}
} // namespace

Kelto_Attractor_System::Kelto_Attractor_System()
    : m_pfnQueryCallback(nullptr), m_pQueryUserValue(nullptr), m_iNumCompiledAttractors(0),
      m_pxCompiledAttractors(nullptr), m_iNumRelativeAttractors(0), m_pxRelativeAttractors(nullptr),
      m_xIndex(INDEX_LOG2_BINS, true), m_uNumLinks(0), m_puLinks(nullptr), m_bIncludeDisabled(false)
{
}

Kelto_Attractor_System::~Kelto_Attractor_System()
{
    // After a full Clear the table pointer is null, so the delete below does nothing.
    Clear();
    // A link table loaded without attractors outlives Clear.
    delete[] m_puLinks;
    m_puLinks = nullptr;
    m_uNumLinks = 0;
    m_xIndex.Clear();
}

void Kelto_Attractor_System::Create()
{
    // A second call keeps the existing instance and its attractors. The allocation does not throw,
    // so the instance may still be null afterwards.
    if (s_pxInstance)
        return;
    s_pxInstance = new (std::nothrow) Kelto_Attractor_System;
}

void Kelto_Attractor_System::Destroy()
{
    delete s_pxInstance;
    s_pxInstance = nullptr;
}

void Kelto_Attractor_System::Reset()
{
    // Empties the instance but keeps it, so pointers to the system stay valid while pointers to
    // its attractors do not.
    if (s_pxInstance)
        s_pxInstance->Clear();
}

Kelto_Attractor_System* Kelto_Attractor_System::GetInstance()
{
    KELTO_ASSERT(s_pxInstance != NULL, "Kelto_Attractor_System not created");
    return s_pxInstance;
}

void Kelto_Attractor_System::Clear()
{
    if (m_iNumCompiledAttractors == 0 && m_iNumRelativeAttractors == 0 && !m_pxCompiledAttractors &&
        !m_pxRelativeAttractors)
        return;
    // The index points into the arrays: empty it before they go.
    m_xIndex.Clear();
    delete[] m_pxCompiledAttractors;
    m_pxCompiledAttractors = nullptr;
    m_iNumCompiledAttractors = 0;
    delete[] m_pxRelativeAttractors;
    m_pxRelativeAttractors = nullptr;
    m_iNumRelativeAttractors = 0;
    // The table goes after the attractors, whose link pointers may lead into it.
    delete[] m_puLinks;
    m_puLinks = nullptr;
    m_uNumLinks = 0;
    m_xTree.Clear();
}

bool Kelto_Attractor_System::AllocateCompiledAttractors(s32 iCount)
{
    // An existing array is refused rather than replaced, since the index may point into it; Clear
    // has to come first. The new attractors have default values and are not in the index yet.
    if (m_pxCompiledAttractors || iCount <= 0)
        return false;
    m_pxCompiledAttractors = new Kelto_Attractor_Compiled[static_cast<u32>(iCount)];
    if (!m_pxCompiledAttractors)
        return false;
    m_iNumCompiledAttractors = iCount;
    return true;
}

bool Kelto_Attractor_System::AllocateRelativeAttractors(s32 iCount)
{
    if (m_pxRelativeAttractors || iCount <= 0)
        return false;
    m_pxRelativeAttractors = new Kelto_Attractor_Relative[static_cast<u32>(iCount)];
    if (!m_pxRelativeAttractors)
        return false;
    m_iNumRelativeAttractors = iCount;
    return true;
}

void Kelto_Attractor_System::SetLinkTable(u32 uNumLinks, u32* puLinks)
{
    // Frees the previous table, so attractors pointed into it with SetLinks must be given new
    // links. The new table must come from new[], and a null one forces the count to 0.
    delete[] m_puLinks;
    m_puLinks = puLinks;
    m_uNumLinks = puLinks ? uNumLinks : 0;
}

bool Kelto_Attractor_System::AddToIndex(Kelto_Attractor* pxAttractor)
{
    return m_xIndex.AddToList(pxAttractor, true);
}

void Kelto_Attractor_System::RebuildIndex()
{
    // Compiled attractors go in first, in array order. When two share an ID the later one is
    // refused: it can still be found by queries, but FindAttractor returns the earlier one.
    m_xIndex.Clear();
    for (s32 i = 0; i < m_iNumCompiledAttractors; ++i)
        AddToIndex(&m_pxCompiledAttractors[i]);
    for (s32 i = 0; i < m_iNumRelativeAttractors; ++i)
        AddToIndex(&m_pxRelativeAttractors[i]);
}

void Kelto_Attractor_System::BuildTree()
{
    // The compiled attractors must have their nodes and radii before this runs, because the boxes
    // are taken from them once. Pointers to compiled attractors obtained earlier are invalid
    // afterwards, as the array is replaced.
    m_xTree.Clear();
    if (m_iNumCompiledAttractors <= 0)
        return;
    const u32 uCount = static_cast<u32>(m_iNumCompiledAttractors);
    std::vector<Kelto_Bounding_Box> axBoxes(uCount);
    std::vector<Kelto_Vector_3> axCentres(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        axBoxes[u] = m_pxCompiledAttractors[u].GetBounds();
        axCentres[u] = (m_pxCompiledAttractors[u].GetNode(0) + m_pxCompiledAttractors[u].GetNode(1)) * 0.5f;
    }
    Kelto_LBAABB_Tree xBuilder(uCount, axBoxes.data(), axCentres.data());
    // The run-time tree goes through its stored form, as a level carries it.
    Kelto_Chunk_Memory_Stream xStream(1024, true);
    xBuilder.GetRunTimeTree()->WriteToChunkStream(xStream, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // Reading has to begin at the first byte written.
    xStream.SetPosition(0);
    m_xTree.ReadFromChunkStream(xStream);

    // The leaf table gives the old index for each leaf. With a table of 2, 0, 1 the new attractor
    // 0 takes over old 2, new 1 takes old 0 and new 2 takes old 1, so a leaf number can index the
    // array directly. Taking over moves owned links too, so deleting the old array does not free
    // them.
    Kelto_Attractor_Compiled* pxOrdered = new Kelto_Attractor_Compiled[uCount];
    for (u32 uLeaf = 0; uLeaf < uCount; ++uLeaf)
        pxOrdered[uLeaf].TakeOverCompiled(m_pxCompiledAttractors[xBuilder.GetLeafTable()[uLeaf]]);
    m_xIndex.Clear();
    delete[] m_pxCompiledAttractors;
    m_pxCompiledAttractors = pxOrdered;
    RebuildIndex();
}

bool Kelto_Attractor_System::RayLeaf(u32 uLeaf)
{
    Kelto_Attractor_System* pxSystem = s_pxHandlerForCallback;
    KELTO_ASSERT(s_pxHandlerForCallback, "s_pxHandlerForCallback");
    // The tree comes from level data: a leaf past the attractors names nothing.
    if (!pxSystem || uLeaf >= static_cast<u32>(pxSystem->m_iNumCompiledAttractors))
        return false;
    Kelto_Attractor_Compiled& rxAttractor = pxSystem->m_pxCompiledAttractors[uLeaf];
    if (!pxSystem->m_bIncludeDisabled && !rxAttractor.IsEnabled())
        return false;
    // The tree only compares boxes, so the capsule itself is tested here. False is returned for
    // hit and miss alike; a hit is told only through the user's callback.
    if (rxAttractor.IntersectsRay(s_xRayStart, s_xRayDirection, s_fRayLength))
        pxSystem->m_pfnQueryCallback(pxSystem->m_pQueryUserValue, &rxAttractor);
    return false;
}

bool Kelto_Attractor_System::BoxLeaf(u32 uLeaf)
{
    Kelto_Attractor_System* pxSystem = s_pxHandlerForCallback;
    KELTO_ASSERT(s_pxHandlerForCallback, "s_pxHandlerForCallback");
    if (!pxSystem || uLeaf >= static_cast<u32>(pxSystem->m_iNumCompiledAttractors))
        return false;
    // Unlike RayLeaf, this makes no test of the capsule: an enabled attractor is reported as soon
    // as the tree offers its leaf. Disabled ones are skipped whatever the last ray query asked
    // for.
    Kelto_Attractor_Compiled& rxAttractor = pxSystem->m_pxCompiledAttractors[uLeaf];
    if (rxAttractor.IsEnabled())
        pxSystem->m_pfnQueryCallback(pxSystem->m_pQueryUserValue, &rxAttractor);
    return false;
}

void Kelto_Attractor_System::QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fNear,
                                      f32 fFar, QueryCallback pfnCallback, void* pUserValue, bool bIncludeDisabled)
{
    if (m_iNumCompiledAttractors == 0 && m_iNumRelativeAttractors == 0)
        return;
    m_pfnQueryCallback = pfnCallback;
    m_pQueryUserValue = pUserValue;
    m_bIncludeDisabled = bIncludeDisabled;
    // The direction must have unit length for near and far to be distances. With near 2 and far 10
    // the segment starts 2 along the direction and is 8 long.
    s_xRayDirection = xDirection;
    s_fRayLength = fFar - fNear;
    s_xRayStart = xOrigin + xDirection * fNear;

    s_pxHandlerForCallback = this;
    // Without a tree the compiled attractors are not found at all; there is no fallback loop over
    // them.
    if (m_iNumCompiledAttractors > 0 && m_xTree.GetNumberOfNodes() > 0)
        m_xTree.QueryRay(s_xRayStart, s_xRayDirection, s_fRayLength, &RayLeaf);
    s_pxHandlerForCallback = nullptr;

    for (s32 i = 0; i < m_iNumRelativeAttractors; ++i)
    {
        Kelto_Attractor_Relative& rxAttractor = m_pxRelativeAttractors[i];
        // The order matters: a disabled attractor is dropped before the cost of finding its
        // parent, and Refresh must place the world nodes before they are tested. One whose parent
        // is missing is skipped.
        if ((rxAttractor.IsEnabled() || bIncludeDisabled) && rxAttractor.Refresh() &&
            rxAttractor.IntersectsRay(s_xRayStart, s_xRayDirection, s_fRayLength))
            pfnCallback(pUserValue, &rxAttractor);
    }
}

void Kelto_Attractor_System::QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Matrix_3x3& xOrientation, f32 fNear,
                                      f32 fFar, QueryCallback pfnCallback, void* pUserValue, bool bIncludeDisabled)
{
    const Kelto_Vector_3 xDirection(xOrientation[0].z, xOrientation[1].z, xOrientation[2].z);
    QueryRay(xOrigin, xDirection, fNear, fFar, pfnCallback, pUserValue, bIncludeDisabled);
}

void Kelto_Attractor_System::QueryBox(const Kelto_Bounding_Box& xBox, QueryCallback pfnCallback, void* pUserValue)
{
    if (m_iNumCompiledAttractors == 0 && m_iNumRelativeAttractors == 0)
        return;
    m_pfnQueryCallback = pfnCallback;
    m_pQueryUserValue = pUserValue;
    s_pxHandlerForCallback = this;
    if (m_iNumCompiledAttractors > 0 && m_xTree.GetNumberOfNodes() > 0)
        m_xTree.QueryBox(xBox, &BoxLeaf);
    s_pxHandlerForCallback = nullptr;

    for (s32 i = 0; i < m_iNumRelativeAttractors; ++i)
    {
        Kelto_Attractor_Relative& rxAttractor = m_pxRelativeAttractors[i];
        // Relative attractors are not in the tree, so their capsules are tested against the box
        // directly.
        if (rxAttractor.IsEnabled() && rxAttractor.Refresh() && rxAttractor.IntersectsBox(xBox))
            pfnCallback(pUserValue, &rxAttractor);
    }
}

void Kelto_Attractor_System::HandleMessage(Kelto_Message* pxMessage)
{
    Kelto_Attractor_System* pxHandler = s_pxInstance;
    if (!pxHandler)
    {
        KELTO_ASSERT(pxHandler, "Failed to get attractor (env hook) handler");
        return;
    }
    if (!pxMessage)
        return;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_ATTRACTOR_FLAGS:
    {
        u32 uMask = 0;
        u32 uValue = 0;
        u32 uCount = 0;
        // The head of mask, value and count must be there before it is read; only then can the
        // count be checked against the size.
        if (!Kelto_Network::CheckDataSize(pxMessage, 12))
            return;
        pxMessage->ReadU32(0, uMask);
        pxMessage->ReadU32(4, uValue);
        pxMessage->ReadU32(8, uCount);
        if (!HasWords(pxMessage, 12, uCount))
            return;
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uID = 0;
            pxMessage->ReadU32(12 + u * 4, uID);
            // Only bits in the mask change. Flags 5 with mask 3 and value 2 keep 4 and gain 2,
            // giving 6, which also disables the attractor as bit 0 is cleared. Unknown IDs are
            // passed over and the rest still apply.
            if (Kelto_Attractor* pxAttractor = pxHandler->FindAttractor(uID))
                pxAttractor->SetFlags((pxAttractor->GetFlags() & ~uMask) | (uValue & uMask));
        }
        return;
    }
    case KELTO_MSG_SET_ATTRACTOR_LINKS:
    {
        u32 uID = 0;
        u32 uCount = 0;
        if (!Kelto_Network::CheckDataSize(pxMessage, 8))
            return;
        pxMessage->ReadU32(0, uID);
        pxMessage->ReadU32(4, uCount);
        if (!HasWords(pxMessage, 8, uCount))
            return;
        Kelto_Attractor* pxAttractor = pxHandler->FindAttractor(uID);
        if (!pxAttractor)
            return;
        if (uCount == 0)
        {
            // A count of zero leaves the attractor without links, including any it had in the
            // level's table.
            pxAttractor->SetOwnLinks(0, nullptr);
            return;
        }
        // HasWords has already bounded the count by the message size, so the message cannot ask
        // for more memory than it carries. If the allocation fails the old links stay.
        u32* puLinks = new (std::nothrow) u32[uCount];
        if (!puLinks)
            return;
        for (u32 u = 0; u < uCount; ++u)
            pxMessage->ReadU32(8 + u * 4, puLinks[u]);
        // The attractor owns the array from here on and frees it.
        pxAttractor->SetOwnLinks(uCount, puLinks);
        return;
    }
    default:
        KELTO_ASSERT(0, "Unexpected message.");
        return;
    }
}
