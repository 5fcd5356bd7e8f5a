/*
 * Keeps a list of guard point GUIDs and a set of oriented boxes for a zone, and picks a random
 * free guard point on request. Both arrays are owned by the zone, filled by ReadFromChunkStream
 * and released together with their counts, so a count above 0 goes with an allocated array. Guard
 * points are held as GUIDs and looked up on each request, so a node that no longer exists is
 * simply passed over.
 */
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const u32 uGUARD_POINT_BYTES = 4;
// Six floats of box, four of quaternion.
const u32 uBOX_BYTES = 40;

// Whether iCount records of uRecordBytes each fit the bytes left.
bool CountFits(s32 iCount, u32 uRecordBytes, u32 uBytesLeft)
{
    // The product is formed in 64 bits because it can exceed 32: a count of 1073741824 at 4 bytes
    // each would wrap to 0 and seem to fit. Testing the sign first keeps a negative count out of
    // the cast.
    return iCount >= 0 && (u64)iCount * uRecordBytes <= uBytesLeft;
}
} // namespace

Kelto_ServerNode_GuardZone::Kelto_ServerNode_GuardZone(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), m_iNumGuardPoints(0), m_puGuardPointGuids(nullptr),
      m_fZoneValue(5.0f), m_bHasBoxes(false), m_iNumBoxes(0), m_pxBoxes(nullptr)
{
}

Kelto_ServerNode_GuardZone::~Kelto_ServerNode_GuardZone()
{
    ReleaseGuardPoints();
    ReleaseBoxes();
}

Kelto_Entity_Server* Kelto_ServerNode_GuardZone::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_GuardZone(uGuid, KeltoEntityClass_GuardZone);
}

// Clears pointer and count together, so it can be called again, or on a zone that has no points,
// without effect.
void Kelto_ServerNode_GuardZone::ReleaseGuardPoints()
{
    delete[] m_puGuardPointGuids;
    m_puGuardPointGuids = nullptr;
    m_iNumGuardPoints = 0;
}

void Kelto_ServerNode_GuardZone::ReleaseBoxes()
{
    delete[] m_pxBoxes;
    m_pxBoxes = nullptr;
    m_iNumBoxes = 0;
}

bool Kelto_ServerNode_GuardZone::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GuardZone || Kelto_ServerEntity_Node::IsClassification(usClassification);
}

// Returns null when the list is empty or no point is free. The chosen node is not claimed here, so
// a second call made before it becomes occupied can return the same one.
Kelto_ServerEntity_Node* Kelto_ServerNode_GuardZone::GetRandomUnoccupiedGuardPoint()
{
    if (m_iNumGuardPoints <= 0 || !m_puGuardPointGuids)
        return nullptr;
    Kelto_ServerEntity_Node** ppxFree = KELTO_NEW Kelto_ServerEntity_Node*[m_iNumGuardPoints];
    if (!ppxFree)
        return nullptr;
    s32 iNumFree = 0;
    for (s32 i = 0; i < m_iNumGuardPoints; ++i)
    {
        Kelto_ServerEntity_Node* pxNode = FindByGUID(m_puGuardPointGuids[i]);
        if (pxNode && pxNode->IsFree())
        {
            // Free nodes keep their own index and the others leave a null, so the second pass has
            // to step over the gaps.
            ppxFree[i] = pxNode;
            ++iNumFree;
        }
        else
            ppxFree[i] = nullptr;
    }
    Kelto_ServerEntity_Node* pxChosen = nullptr;
    if (iNumFree > 0)
    {
        // Picks how many free points to pass over. With points 0, 2 and 3 free out of four, a skip
        // of 1 passes point 0, ignores the gap at 1 and chooses point 2.
        s32 iSkip = Kelto_Random::GetInt(0, iNumFree - 1);
        for (s32 i = 0; i < m_iNumGuardPoints && !pxChosen; ++i)
        {
            if (!ppxFree[i])
                continue;
            if (iSkip == 0)
                pxChosen = ppxFree[i];
            else
                --iSkip;
        }
        KELTO_ASSERT(pxChosen, "Kelto_ServerNode_GuardZone::GetRandomUnoccupiedGuardPoint - algorithm error");
    }
    delete[] ppxFree;
    return pxChosen;
}

void Kelto_ServerNode_GuardZone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The base part is read before the version is judged, so the node itself is still loaded when
    // the zone's data is refused.
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    if (iVersion < 0 || iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GuardZone::ReadFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    // Reading replaces the old contents, so a second read neither leaks the arrays nor mixes two
    // zones. The flag is reset too, as version 0 does not store one.
    ReleaseGuardPoints();
    ReleaseBoxes();
    m_bHasBoxes = false;
    s32 iNumGuardPoints = 0;
    xStream >> iNumGuardPoints;
    if (iNumGuardPoints > 0)
    {
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // Checked before allocating, so that a damaged count cannot ask for a huge array or run
        // the loop past the data. On failure the zone is left without points or boxes.
        if (!CountFits(iNumGuardPoints, uGUARD_POINT_BYTES, uBytesLeft))
        {
            KELTO_ASSERTF(false, "Kelto_ServerNode_GuardZone::ReadFromChunkStream - %d guard points but %u bytes left",
                          static_cast<int>(iNumGuardPoints), uBytesLeft);
            return;
        }
        m_puGuardPointGuids = KELTO_NEW u32[iNumGuardPoints];
        m_iNumGuardPoints = iNumGuardPoints;
        for (s32 i = 0; i < iNumGuardPoints; ++i)
            xStream >> m_puGuardPointGuids[i];
    }
    xStream >> m_fZoneValue;
    if (iVersion == 0)
        return;
    // Version 1 stores the flag in one byte and later versions in four; reading the wrong width
    // would shift everything that follows.
    if (iVersion == 1)
    {
        u8 ucHasBoxes = 0;
        xStream >> ucHasBoxes;
        m_bHasBoxes = ucHasBoxes != 0;
    }
    else
    {
        u32 uHasBoxes = 0;
        xStream >> uHasBoxes;
        m_bHasBoxes = uHasBoxes != 0;
    }
    // The boxes are stored whatever the flag says.
    s32 iNumBoxes = 0;
    xStream >> iNumBoxes;
    if (iNumBoxes <= 0)
        return;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Each box takes 40 bytes, so 3 boxes need 120 left in the stream. On failure the guard points
    // already read are kept.
    if (!CountFits(iNumBoxes, uBOX_BYTES, uBytesLeft))
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GuardZone::ReadFromChunkStream - %d boxes but %u bytes left",
                      static_cast<int>(iNumBoxes), uBytesLeft);
        return;
    }
    m_pxBoxes = KELTO_NEW Kelto_GuardZone_Box[iNumBoxes];
    m_iNumBoxes = iNumBoxes;
    for (s32 i = 0; i < iNumBoxes; ++i)
        xStream >> m_pxBoxes[i].m_xBox >> m_pxBoxes[i].m_xOrientation;
}

void Kelto_ServerNode_GuardZone::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    // The count comes from the array actually held, so the number written matches the GUIDs that
    // follow it.
    const s32 iNumGuardPoints = m_puGuardPointGuids ? m_iNumGuardPoints : 0;
    xStream << iNumGuardPoints;
    for (s32 i = 0; i < iNumGuardPoints; ++i)
        xStream << m_puGuardPointGuids[i];
    xStream << m_fZoneValue;
    const u32 uHasBoxes = m_bHasBoxes ? 1u : 0u;
    xStream << uHasBoxes;
    // A zone without its flag keeps its boxes in memory but does not write them.
    const s32 iNumBoxes = (m_bHasBoxes && m_pxBoxes) ? m_iNumBoxes : 0;
    // Written even when it is 0, because the reader expects a count whatever the flag says.
    xStream << iNumBoxes;
    for (s32 i = 0; i < iNumBoxes; ++i)
        xStream << m_pxBoxes[i].m_xBox << m_pxBoxes[i].m_xOrientation;
}
