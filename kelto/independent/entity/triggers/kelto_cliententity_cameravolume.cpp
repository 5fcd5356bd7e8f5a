/*
 * Decides which camera volume holds a point for a given player, and loads the volumes' regions
 * from chunks. Constructors and destructors keep a machine-wide registry, which FindCameraVolume
 * walks, letting CheckPoint raise a running best priority. Loading accepts two layouts: a volume
 * group with a priority, or an older block of rotated boxes that is read into a temporary object
 * and converted to cuboids.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_cameravolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
Kelto_ReportLimiter s_xInUpdateList;
} // namespace

// ---------------------------------------------------------------------------
// The old multi-volume

Kelto_CameraMultiVolume::Kelto_CameraMultiVolume()
    : m_iNumBoxes(0), m_pxBoxes(nullptr), m_iPriority(Kelto_ClientEntity_CameraVolume::DEFAULT_PRIORITY)
{
}

Kelto_CameraMultiVolume::~Kelto_CameraMultiVolume() { FreeBoxes(); }

void Kelto_CameraMultiVolume::FreeBoxes()
{
    // Pointer and count are reset together, so the loops over the boxes stay valid and a second
    // call does no harm.
    delete[] m_pxBoxes;
    m_pxBoxes = nullptr;
    m_iNumBoxes = 0;
}

bool Kelto_CameraMultiVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // Versions 0 to 2 are accepted. A refused version leaves the object as it was, with only the
    // version word consumed.
    if (iVersion < 0 || iVersion > iCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Kelto_CameraMultiVolume: Unrecognised chunk version");
        return false;
    }
    FreeBoxes();
    if (iVersion >= 1)
    {
        s32 iCount = 0;
        xStream >> iCount;
        // A count of zero or less leaves the volume empty and is no error. Dividing the bytes
        // left, rather than multiplying the count, keeps a huge count from overflowing: with 100
        // bytes left, 100 / 40 allows 2 boxes and 3 are refused.
        if (iCount > 0)
        {
            // The count comes from level data: it must fit the bytes that follow.
            if (static_cast<u32>(iCount) > xStream.GetBytesLeft() / BOX_BYTES)
            {
                KELTO_ASSERTF(false, "Kelto_CameraMultiVolume: %d boxes do not fit in the %u bytes left",
                              static_cast<int>(iCount), xStream.GetBytesLeft());
                return false;
            }
            m_pxBoxes = KELTO_NEW Box[static_cast<u32>(iCount)];
            m_iNumBoxes = iCount;
            for (s32 i = 0; i < iCount; ++i)
                xStream >> m_pxBoxes[i].m_xBox >> m_pxBoxes[i].m_xRotation;
        }
    }
    // Version 1 blocks hold no priority, so the member keeps its value, which is 50 in a fresh
    // object.
    if (iVersion >= 2)
        xStream >> m_iPriority;
    return true;
}

void Kelto_CameraMultiVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match what the reader expects of version 2: version, count, boxes, priority.
    xStream << iCHUNK_VERSION << m_iNumBoxes;
    for (s32 i = 0; i < m_iNumBoxes; ++i)
        xStream << m_pxBoxes[i].m_xBox << m_pxBoxes[i].m_xRotation;
    xStream << m_iPriority;
}

void Kelto_CameraMultiVolume::ConvertTo(Kelto_VolumeGroup& rxGroup) const
{
    rxGroup.Clear();
    for (s32 i = 0; i < m_iNumBoxes; ++i)
    {
        Kelto_Volume_Cuboid* pxCuboid = KELTO_NEW Kelto_Volume_Cuboid(m_pxBoxes[i].m_xBox, m_pxBoxes[i].m_xRotation);
        pxCuboid->SetPosition(m_pxBoxes[i].m_xBox.GetCentre());
        rxGroup.AddVolume(pxCuboid);
    }
}

// ---------------------------------------------------------------------------
// The client camera volume

Kelto_HashedList<Kelto_ClientEntity_CameraVolume>& Kelto_ClientEntity_CameraVolume::GetList()
{
    // The list is built on the first call, so registering a volume does not depend on the order in
    // which static objects are initialised.
    static Kelto_HashedList<Kelto_ClientEntity_CameraVolume> s_xList(4);
    return s_xList;
}

Kelto_ClientEntity_CameraVolume::Kelto_ClientEntity_CameraVolume(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_Activatable(usClassification, uGuid, bMostDerived),
      m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup), m_uPlayerGuid(KELTO_GUID_UNREGISTERED), m_iPriority(DEFAULT_PRIORITY)
{
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_CameraVolume::~Kelto_ClientEntity_CameraVolume()
{
    // Leaving the registry comes first, so a lookup cannot reach a volume whose group is already
    // deleted.
    GetList().RemoveFromList(this);
    delete m_pxVolumeGroup;
}

Kelto_ClientEntity_CameraVolume* Kelto_ClientEntity_CameraVolume::FindByGUID(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetList().FindEntity(uGuid, true);
}

bool Kelto_ClientEntity_CameraVolume::CheckPoint(const Kelto_Vector_3& xPoint, s32& riBestPriority, u32 uPlayerGuid)
{
    if (!IsActive())
        return false;
    // An equal priority loses, so the earlier candidate keeps its place: against a best of 50, a
    // volume of 50 fails and one of 51 goes on. The region test comes last, after the simple
    // comparisons.
    if (m_iPriority <= riBestPriority)
        return false;
    // An unregistered player GUID on the volume opens it to all players.
    if (m_uPlayerGuid != KELTO_GUID_UNREGISTERED && m_uPlayerGuid != uPlayerGuid)
        return false;
    if (!m_pxVolumeGroup->ContainsPoint(xPoint))
        return false;
    riBestPriority = m_iPriority;
    return true;
}

Kelto_ClientEntity_CameraVolume* Kelto_ClientEntity_CameraVolume::FindCameraVolume(const Kelto_Vector_3& xPoint,
                                                                                   u32 uCurrentVolumeGuid,
                                                                                   u32 uPlayerGuid)
{
    // Starting at -1 lets priority 0 win, while a volume with a negative priority is never chosen.
    s32 iBest = -1;
    Kelto_ClientEntity_CameraVolume* pxResult = nullptr;
    // Testing the current volume first is what favours it in a tie: at 50 it holds against another
    // 50 but yields to a 60. This stops the camera flipping between equal overlapping volumes.
    if (Kelto_ClientEntity_CameraVolume* pxCurrent = FindByGUID(uCurrentVolumeGuid))
        if (pxCurrent->CheckPoint(xPoint, iBest, uPlayerGuid))
            pxResult = pxCurrent;
    Kelto_HashedList_It<Kelto_ClientEntity_CameraVolume> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ClientEntity_CameraVolume* pxVolume = xIt.GetCurrent();
        if (pxVolume->GetGuid() == uCurrentVolumeGuid || pxVolume->IsMarkedForDestruction())
            continue;
        if (pxVolume->CheckPoint(xPoint, iBest, uPlayerGuid))
            pxResult = pxVolume;
    }
    return pxResult;
}

void Kelto_ClientEntity_CameraVolume::Update()
{
    KELTO_LIMITED_ASSERTF(s_xInUpdateList, "%s", "CameraVolume shouldn't be in update list");
}

bool Kelto_ClientEntity_CameraVolume::ReadVolumePart(Kelto_Chunk_Stream& xStream, s32 iVersion,
                                                     Kelto_VolumeGroup& rxGroup, s32& riPriority)
{
    if (iVersion <= 0)
    {
        // The old block carries its own version word. If reading fails, the temporary has no
        // boxes, so the group ends up empty and the priority becomes the default 50.
        Kelto_CameraMultiVolume xOld;
        const bool bRead = xOld.ReadFromChunkStream(xStream);
        riPriority = xOld.GetPriority();
        xOld.ConvertTo(rxGroup);
        return bRead;
    }
    // On failure the caller's priority stays untouched.
    if (!rxGroup.Read(xStream))
        return false;
    xStream >> riPriority;
    return true;
}

void Kelto_ClientEntity_CameraVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= s_iCurrentChunkVersion, "Chunk version '%u' not yet supported", static_cast<u32>(iVersion));
    // A newer chunk is read as if it had the current layout.
    if (iVersion > s_iCurrentChunkVersion)
        iVersion = s_iCurrentChunkVersion;
    // The activatable part lies between the version word and the region, so this call cannot move.
    Kelto_ClientEntity_Activatable::ReadFromChunkStream(xStream);
    if (!ReadVolumePart(xStream, iVersion, *m_pxVolumeGroup, m_iPriority))
        KELTO_ASSERTF(false, "Camera volume %u: its region could not be read whole", GetGuid());
}
