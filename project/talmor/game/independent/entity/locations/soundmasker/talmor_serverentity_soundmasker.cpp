/*
 * Answers sound queries from a static list that a masker joins in its constructor and leaves in
 * its destructor. IsSoundMasked walks that list, takes the first active masker whose region holds
 * the point and lets its flag bits settle the sound type. Update carries a masker along with its
 * followed entity, which moves the centre of the sphere that HoldsPosition tests. Loading and
 * saving share one field order and have to change together.
 */
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// The AI framework's sound types are 1 to 4, the game's start at 0x10000.
struct SoundTypeBit
{
    u32 uSoundType;
    u32 uBit;
};
// Bit 0 is taken by uMASK_ALL, so the entries start at bit 1. Types 1 and 0x10000 share bit 1 and
// can only be masked together, while 0x10003 sits on bit 7 and is hidden by flag 0x80.
const SoundTypeBit axSOUND_TYPE_BITS[] = {
    {1, 1},       {0x10000, 1}, {2, 2},       {3, 3},       {4, 4},
    {0x10001, 5}, {0x10002, 6}, {0x10003, 7}, {0x10004, 8}, {0x10005, 9},
};
} // namespace

Talmor_ServerEntity_SoundMasker::Talmor_ServerEntity_SoundMasker(u32 uGuid)
    : Kelto_ServerEntity_Node(uGuid, TALMOR_ENTITYCLASS_SOUNDMASKER), m_uData(0), m_bUseVolumes(false), m_fRadius(1.0f),
      m_uFollowGuid(KELTO_GUID_UNREGISTERED), m_uMaskFlags(0), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup)
{
    // Unlike other nodes it updates every frame, to follow its entity.
    SetUpdatesDisabled(false);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_SoundMasker::~Talmor_ServerEntity_SoundMasker()
{
    delete m_pxVolumeGroup;
    // A masker refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_SoundMasker::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_SoundMasker(uGuid);
}

Kelto_HashedList<Talmor_ServerEntity_SoundMasker>& Talmor_ServerEntity_SoundMasker::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_SoundMasker> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_SoundMasker* Talmor_ServerEntity_SoundMasker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ServerEntity_SoundMasker::PostLoadInitialise() { Kelto_Entity_Server::PostLoadInitialise(); }

void Talmor_ServerEntity_SoundMasker::Update()
{
    Kelto_Entity_Server::Update();
    if (!IsActive() || m_uFollowGuid == KELTO_GUID_UNREGISTERED)
        return;
    // An entity that is gone leaves the masker where it last was.
    if (Kelto_ServerEntity_PhysicalObject* pxFollowed = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uFollowGuid))
        SetPosition(pxFollowed->GetPosition());
}

bool Talmor_ServerEntity_SoundMasker::ContainsPoint(const Kelto_Vector_3& xPosition)
{
    return m_pxVolumeGroup->ContainsPoint(xPosition);
}

bool Talmor_ServerEntity_SoundMasker::HoldsPosition(const Kelto_Vector_3& xPosition)
{
    if (m_bUseVolumes)
        return ContainsPoint(xPosition);
    // Comparing squares spares a square root. The edge counts as outside: with radius 5, an offset
    // of (3, 4, 0) gives 25 < 25 and is not held.
    return (xPosition - m_xPosition).MagnitudeSquared() < m_fRadius * m_fRadius;
}

bool Talmor_ServerEntity_SoundMasker::IsMaskingSoundType(u32 uSoundType) const
{
    if (m_uMaskFlags & uMASK_ALL)
        return true;
    for (const SoundTypeBit& xEntry : axSOUND_TYPE_BITS)
        if (xEntry.uSoundType == uSoundType)
            return (m_uMaskFlags & (1u << xEntry.uBit)) != 0;
    // A type absent from the table is hidden only by uMASK_ALL.
    return false;
}

bool Talmor_ServerEntity_SoundMasker::IsSoundMasked(const Kelto_Vector_3& xPosition, u32 uSoundType)
{
    Kelto_HashedList_It<Talmor_ServerEntity_SoundMasker> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ServerEntity_SoundMasker* pxMasker = xIt.GetCurrent();
        if (!pxMasker->IsActive())
            continue;
        // Where maskers overlap, the one the iterator reaches first answers, and a second that
        // would hide the type is not asked.
        if (pxMasker->HoldsPosition(xPosition))
            return pxMasker->IsMaskingSoundType(uSoundType);
    }
    return false;
}

void Talmor_ServerEntity_SoundMasker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    InitialiseFromChunkStream(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    // Another version, or a failed volume read below, leaves the remaining fields as they were,
    // which for a new entity means the constructor's values.
    if (uVersion != uCHUNK_VERSION)
        return;
    if (!m_pxVolumeGroup->Read(xStream))
        return;
    // The GUID travels as a signed value and the casts keep its bits, so 0xFFFFFFFF is stored as
    // -1 and comes back unchanged.
    s32 iFollowGuid = 0;
    xStream >> m_uData >> m_bUseVolumes >> m_fRadius >> iFollowGuid >> m_uMaskFlags;
    m_uFollowGuid = static_cast<u32>(iFollowGuid);
}

void Talmor_ServerEntity_SoundMasker::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    xStream << uCHUNK_VERSION;
    m_pxVolumeGroup->Write(xStream, false);
    xStream << m_uData << m_bUseVolumes << m_fRadius << static_cast<s32>(m_uFollowGuid) << m_uMaskFlags;
}
