/*
 * Keeps damage areas in a shared list, moves each one with its parent object and stores it in
 * chunk streams. An update first calls ApplyDamage if the area is active, then lets FollowParent
 * bring the volume group to the parent's current pose. The stored parent pose is the one the
 * volumes were last fitted to, and movement is applied as the difference from it, so the two have
 * to change together. Reading handles three layouts, versions 0 to 2, and writing produces version
 * 2.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// Shared by all areas. FollowParent can fail on every update while a parent is missing, so its
// report has to be limited.
Kelto_ReportLimiter s_xMissingParent;
Kelto_ReportLimiter s_xBadChunk;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_MultiDamageVolume>& Kelto_ServerEntity_MultiDamageVolume::GetList()
{
    // A function-local static is built on first use, so the list exists before the first
    // constructor adds to it, whatever the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_MultiDamageVolume> s_xList(7);
    return s_xList;
}

// The volume group starts empty and is filled by ReadFromChunkStream. Position zero and the
// identity rotation are the pose that the first follow is measured from, unless a version 2 chunk
// supplies another.
Kelto_ServerEntity_MultiDamageVolume::Kelto_ServerEntity_MultiDamageVolume(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_iDamageBits(0),
      m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup), m_fDamageAmount(0.0f), m_uVolumeFlags(0),
      m_uParent(KELTO_GUID_UNREGISTERED), m_xParentPosition(0.0f, 0.0f, 0.0f),
      m_xParentOrientation(0.0f, 0.0f, 0.0f, 1.0f)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_MultiDamageVolume::Kelto_ServerEntity_MultiDamageVolume(u16 usClassification,
                                                                           const Kelto_Bounding_Box& xBox,
                                                                           bool bInitiallyActive)
    : Kelto_ServerEntity_Activatable(usClassification, bInitiallyActive), m_iDamageBits(0),
      m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup), m_fDamageAmount(0.0f), m_uVolumeFlags(0),
      m_uParent(KELTO_GUID_UNREGISTERED), m_xParentPosition(0.0f, 0.0f, 0.0f),
      m_xParentOrientation(0.0f, 0.0f, 0.0f, 1.0f)
{
    m_pxVolumeGroup->AddVolume(KELTO_NEW Kelto_Volume_Cuboid(xBox, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)));
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_MultiDamageVolume::~Kelto_ServerEntity_MultiDamageVolume()
{
    // Leaves the list first, so that nobody walking it can meet an area whose volume group is
    // already deleted.
    GetList().RemoveFromList(this);
    delete m_pxVolumeGroup;
}

bool Kelto_ServerEntity_MultiDamageVolume::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    return m_pxVolumeGroup->ContainsPoint(xPoint);
}

void Kelto_ServerEntity_MultiDamageVolume::FollowParent()
{
    Kelto_ServerEntity_PhysicalObject* pxParent = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uParent);
    if (!pxParent)
    {
        // The volumes stay where they are; later updates try again.
        KELTO_LIMITED_ASSERTF(s_xMissingParent, "%s",
                              "Could not find parent object from guid when updating volume trigger position");
        return;
    }
    const Kelto_Vector_3 xPosition = pxParent->GetPosition();
    if (m_uVolumeFlags & VOLUME_FLAG_FOLLOW_PARENT_ROTATION)
    {
        Kelto_Quat xOrientation;
        xOrientation.FromMatrix(pxParent->GetOrientation());
        if (xOrientation != m_xParentOrientation || xPosition != m_xParentPosition)
        {
            // Turned about the parent's old position, then carried to its new one.
            const Kelto_Quat xOldConjugate(-m_xParentOrientation.x, -m_xParentOrientation.y, -m_xParentOrientation.z,
                                           m_xParentOrientation.w);
            // The turn that leads from the old orientation to the new one: new times the inverse
            // of old. The conjugate equals the inverse only for a unit quaternion, so the stored
            // orientation has to keep length 1.
            const Kelto_Quat xTurn = xOrientation * xOldConjugate;
            // A point p must land at turn(p - old) + new, which is turn(p) plus the fixed offset
            // new - turn(old). If the parent goes from x = 10 to x = 12 while turning half round
            // about z, turn(old) is -10 and the offset is 22, so a point at x = 11 ends at -11 +
            // 22 = 11, one unit to the other side of the parent.
            m_pxVolumeGroup->Transform(xTurn, xPosition - xTurn.RotateVector(m_xParentPosition));
            // The pose is stored once the volumes have moved. Without this the next update would
            // apply the same movement again.
            m_xParentPosition = xPosition;
            m_xParentOrientation = xOrientation;
        }
    }
    else if (xPosition != m_xParentPosition)
    {
        // Without the rotation flag only the shift counts: a parent going from x = 10 to x = 12
        // moves the volumes by 2, and its turning is ignored.
        m_pxVolumeGroup->Translate(xPosition - m_xParentPosition);
        m_xParentPosition = xPosition;
    }
}

void Kelto_ServerEntity_MultiDamageVolume::Update()
{
    // Damage comes before the move, so ApplyDamage sees the volumes where the last update left
    // them. An inactive area still follows its parent.
    if (IsActive())
        ApplyDamage();
    if (m_uParent != KELTO_GUID_UNREGISTERED)
        FollowParent();
}

void Kelto_ServerEntity_MultiDamageVolume::RenderDebugInfo()
{
    Kelto_ServerEntity_Activatable::RenderDebugInfo();
    for (u32 u = 0; u < m_pxVolumeGroup->GetNumberOfVolumes(); ++u)
        if (const Kelto_Volume* pxVolume = m_pxVolumeGroup->GetVolume(u))
            pxVolume->RenderDebugPrimitive(uDEBUG_COLOUR);
}

void Kelto_ServerEntity_MultiDamageVolume::DoRenderDebugInfo()
{
    // The iterator fetches the next entry before the current one is drawn.
    Kelto_HashedList_It<Kelto_ServerEntity_MultiDamageVolume> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        if (!xIt.GetCurrent()->IsDestroyed())
            xIt.GetCurrent()->RenderDebugInfo();
}

// Version 0 has a volume count between the flags and the damage amount and ends in plain cuboids.
// Version 1 has no count and ends in a volume group. Version 2 adds the parent and its pose before
// the group.
void Kelto_ServerEntity_MultiDamageVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= ChunkData::CURRENT_VERSION, "Unknown chunk version in Kelto_ServerEntity_MultiDamageVolume.");
    if (iVersion > ChunkData::CURRENT_VERSION)
        iVersion = ChunkData::CURRENT_VERSION;
    s32 iOldCount = 0;
    xStream >> m_iDamageBits >> m_uVolumeFlags;
    if (iVersion == 0)
        xStream >> iOldCount;
    xStream >> m_fDamageAmount;
    if (iVersion >= 2)
    {
        xStream >> m_uParent;
        xStream >> m_xParentPosition.x >> m_xParentPosition.y >> m_xParentPosition.z;
        xStream >> m_xParentOrientation.x >> m_xParentOrientation.y >> m_xParentOrientation.z >> m_xParentOrientation.w;
    }
    // The mask keeps the higher bits: stored flags of 19 become 16, so the rotation flag survives.
    if (iVersion == 0)
    {
        // Bits 0 and 1 meant something else before.
        m_uVolumeFlags &= ~u32(3);
        // Tested before the cast, which would turn -1 into 4294967295 cuboids. The damage values
        // and flags read so far are kept.
        if (iOldCount < 0)
        {
            KELTO_LIMITED_ASSERTF(s_xBadChunk, "Multi-damage volume %u: old volume count %d refused", GetGuid(),
                                  (int)iOldCount);
            return;
        }
        if (!m_pxVolumeGroup->ReadCuboids(xStream, (u32)iOldCount))
            KELTO_LIMITED_ASSERTF(s_xBadChunk, "Multi-damage volume %u: its old volumes could not be read whole",
                                  GetGuid());
        return;
    }
    if (!m_pxVolumeGroup->Read(xStream))
        KELTO_LIMITED_ASSERTF(s_xBadChunk, "Multi-damage volume %u: its volume group could not be read whole", GetGuid());
}

void Kelto_ServerEntity_MultiDamageVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    // The order here has to match the version 2 path of ReadFromChunkStream, with the base class
    // data before the version number.
    xStream << ChunkData::CURRENT_VERSION << m_iDamageBits << m_uVolumeFlags << m_fDamageAmount << m_uParent;
    xStream << m_xParentPosition.x << m_xParentPosition.y << m_xParentPosition.z;
    xStream << m_xParentOrientation.x << m_xParentOrientation.y << m_xParentOrientation.z << m_xParentOrientation.w;
    m_pxVolumeGroup->Write(xStream, false);
}
