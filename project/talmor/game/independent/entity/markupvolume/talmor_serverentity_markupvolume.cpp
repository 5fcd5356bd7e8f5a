/*
 * Keeps the server's markup volumes in one GUID-keyed list and finds the one that contains a
 * point, so a caller can read its indoor flag. The region itself is a volume group that the entity
 * owns and fills from the level chunk. The flag is not in the chunk: it comes from the blueprint,
 * after a successful read and again after loading.
 */
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

Talmor_ServerEntity_MarkupVolume::Talmor_ServerEntity_MarkupVolume(u32 uGuid)
    : Kelto_Entity_Server(TALMOR_ENTITYCLASS_MARKUPVOLUME, uGuid), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup),
      m_iLevelValue(0), m_xLevelPosition(0.0f, 0.0f, 0.0f), m_bIsIndoor(false)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_MarkupVolume::~Talmor_ServerEntity_MarkupVolume()
{
    delete m_pxVolumeGroup;
    // A volume refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_MarkupVolume::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_MarkupVolume(uGuid);
}

Kelto_HashedList<Talmor_ServerEntity_MarkupVolume>& Talmor_ServerEntity_MarkupVolume::GetList()
{
    // Built on the first call, so a volume can register however early it is constructed.
    static Kelto_HashedList<Talmor_ServerEntity_MarkupVolume> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_MarkupVolume* Talmor_ServerEntity_MarkupVolume::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Talmor_ServerEntity_MarkupVolume* Talmor_ServerEntity_MarkupVolume::FindContaining(const Kelto_Vector_3& xPoint,
                                                                                   u32 uHintGuid)
{
    // Trying the hint first keeps the answer steady where volumes overlap: with A listed before B
    // and a point in both, a caller hinting B keeps B, while one without a usable hint gets A.
    if (Talmor_ServerEntity_MarkupVolume* pxHint = FindByGUID(uHintGuid))
        if (pxHint->ContainsPoint(xPoint))
            return pxHint;
    Kelto_HashedList_It<Talmor_ServerEntity_MarkupVolume> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->ContainsPoint(xPoint))
            return xIt.GetCurrent();
    return nullptr;
}

bool Talmor_ServerEntity_MarkupVolume::ContainsPoint(const Kelto_Vector_3& xPoint)
{
    return m_pxVolumeGroup->ContainsPoint(xPoint);
}

u32 Talmor_ServerEntity_MarkupVolume::GetVolumeCount() const { return m_pxVolumeGroup->GetNumberOfVolumes(); }

void Talmor_ServerEntity_MarkupVolume::ApplyIndoorFromBlueprint()
{
    // Without a blueprint the flag keeps its value, false from the constructor; a blueprint
    // without the parameter gives false.
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
        m_bIsIndoor = pxBlueprint->GetBlueprintValueBool(uPARAM_IS_INDOOR, false);
}

void Talmor_ServerEntity_MarkupVolume::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    if (GetVolumeCount() == 0)
        KELTO_ASSERTF(false, "Game Play Volume with Guid %u has NO VOLUME!", GetGuid());
    // Needed besides the call in ReadFromChunkStream, which an unhandled version leaves before
    // reaching it.
    ApplyIndoorFromBlueprint();
}

void Talmor_ServerEntity_MarkupVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // Tested after the base class has read its part, so that part is loaded even when the version
    // is refused; position, value and shape then stay as they were.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_MarkupVolume::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return;
    }
    xStream >> m_xLevelPosition >> m_iLevelValue;
    m_pxVolumeGroup->Read(xStream);
    ApplyIndoorFromBlueprint();
}

void Talmor_ServerEntity_MarkupVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadFromChunkStream, which accepts this one version number alone.
    xStream << uCHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xLevelPosition << m_iLevelValue;
    m_pxVolumeGroup->Write(xStream, false);
}
