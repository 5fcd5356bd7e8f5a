/*
 * Builds client markers out of create messages and moves the attached ones as they update.
 * CreateFromCreateMessage passes its message to HandleMessage, which lets ReadClientCreateData
 * fill in position, attachment, value and volumes before OnCreated marks the marker as finished.
 * SetAttachedEntity ties the attachment to the update list: a marker joins when it gets a guid to
 * follow and leaves when the guid is cleared. The markers share one lookup list and one position
 * hook.
 */
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// Create messages come from the network.
Kelto_ReportLimiter s_xUnreadCreateData;
Kelto_ReportLimiter s_xEmptyGroup;
// One hook serves all markers. While it is set, Update leaves the placement to it and does not
// look up the attached object.
Kelto_ClientEntity_ObjectiveMarker::PositionHook s_pfnMarkerPositionHook = nullptr;
} // namespace

Kelto_HashedList<Kelto_ClientEntity_ObjectiveMarker>& Kelto_ClientEntity_ObjectiveMarker::GetList()
{
    // Built on the first call, so the list exists before the first marker adds itself, whatever
    // the order of static initialisation.
    static Kelto_HashedList<Kelto_ClientEntity_ObjectiveMarker> s_xList(4);
    return s_xList;
}

Kelto_ClientEntity_ObjectiveMarker* Kelto_ClientEntity_ObjectiveMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ClientEntity_ObjectiveMarker::Kelto_ClientEntity_ObjectiveMarker(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(usClassification),
      m_uAttachedEntityGuid(KELTO_GUID_UNREGISTERED), m_fMarkerValue(0.0f), m_bCreated(false), m_pxVolumeGroup(nullptr)
{
    // The marker is placed directly, never smoothed from network samples.
    SetInterpolator(nullptr);
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_ObjectiveMarker::~Kelto_ClientEntity_ObjectiveMarker()
{
    // The marker owns its group. Deleting null does nothing, so a marker without volumes needs no
    // check.
    delete m_pxVolumeGroup;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_ObjectiveMarker::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "can only create from create message");
        return nullptr;
    }
    Kelto_ClientEntity_ObjectiveMarker* pxMarker =
        KELTO_NEW Kelto_ClientEntity_ObjectiveMarker(KeltoEntityClass_ObjectiveMarker);
    // Hidden before any data is read. OnCreated comes last, so an override of it finds the create
    // data already applied.
    pxMarker->SetHidden(true);
    pxMarker->HandleMessage(pxMessage);
    pxMarker->OnCreated();
    return pxMarker;
}

bool Kelto_ClientEntity_ObjectiveMarker::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY:
    {
        // A message too short for the guid counts as handled and leaves the attachment as it was.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uEntityGuid = KELTO_GUID_UNREGISTERED;
        pxMessage->ReadU32(0, uEntityGuid);
        // The attachment changes only if the physical object exists here at this moment. Create
        // data skips this check, so a new marker may name an object that arrives later; Update
        // looks for it each time.
        if (Kelto_ClientEntity_PhysicalObject::FindByGUID(uEntityGuid))
            SetAttachedEntity(uEntityGuid);
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
    {
        Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
        ReadClientCreateData(xStream, pxMessage->GetTime());
        // The stream must end exactly at the data size, which exposes a writer and reader that
        // disagree: 40 bytes sent and 36 read reports 4 unread.
        if (xStream.GetPosition() != pxMessage->GetDataSize())
            KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                                  "Failed to read all data in client creation chunk for entity %d, %d bytes unread, "
                                  "this is bad, call a coder",
                                  static_cast<int>(GetGuid()),
                                  static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition()));
        return true;
    }
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

void Kelto_ClientEntity_ObjectiveMarker::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32)
{
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    u32 uAttached = KELTO_GUID_UNREGISTERED;
    bool bHasVolumes = false;
    // This order is the wire format. Position and guid go through locals because their setters
    // also change the transform and the update list.
    xStream >> xPosition >> uAttached >> m_fMarkerValue >> bHasVolumes;
    SetPosition(xPosition);
    SetAttachedEntity(uAttached);
    if (!bHasVolumes)
        return;
    // Create data handled a second time replaces the group, so the old one is freed first.
    delete m_pxVolumeGroup;
    m_pxVolumeGroup = KELTO_NEW Kelto_VolumeGroup;
    m_pxVolumeGroup->Read(xStream);
}

// An override that does not call this one leaves IsCreated false.
void Kelto_ClientEntity_ObjectiveMarker::OnCreated() { m_bCreated = true; }

void Kelto_ClientEntity_ObjectiveMarker::SetAttachedEntity(u32 uGuid)
{
    // The IsInUpdateList checks prevent a second add when the guid changes from one object to
    // another, and a removal when the marker was not listed.
    m_uAttachedEntityGuid = uGuid;
    if (uGuid == KELTO_GUID_UNREGISTERED)
    {
        if (IsInUpdateList())
            RemoveFromUpdatableList();
    }
    else if (!IsInUpdateList())
        AddToUpdatableList();
}

void Kelto_ClientEntity_ObjectiveMarker::SetPosition(const Kelto_Vector_3& xPosition)
{
    SetTransform(xPosition, GetOrientation());
}

bool Kelto_ClientEntity_ObjectiveMarker::HasVolumes() const
{
    return m_pxVolumeGroup && m_pxVolumeGroup->GetNumberOfVolumes() > 0;
}

bool Kelto_ClientEntity_ObjectiveMarker::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    // Having no group is an ordinary case and contains no point. A group that exists but is empty
    // is reported, then still asked.
    if (!m_pxVolumeGroup)
        return false;
    if (m_pxVolumeGroup->GetNumberOfVolumes() == 0)
        KELTO_LIMITED_ASSERTF(s_xEmptyGroup, "%s",
                              "Checking activation by volumes on an objective marker that doesn't contain volumes");
    return m_pxVolumeGroup->ContainsPoint(xPoint);
}

void Kelto_ClientEntity_ObjectiveMarker::SetPositionHook(PositionHook pfnHook) { s_pfnMarkerPositionHook = pfnHook; }

Kelto_ClientEntity_ObjectiveMarker::PositionHook Kelto_ClientEntity_ObjectiveMarker::GetPositionHook()
{
    return s_pfnMarkerPositionHook;
}

void Kelto_ClientEntity_ObjectiveMarker::Update()
{
    // The object is looked up by guid each time and not held by pointer, so one that has gone
    // leaves the marker at its last position.
    if (s_pfnMarkerPositionHook)
        s_pfnMarkerPositionHook(*this);
    else if (Kelto_ClientEntity_PhysicalObject* pxObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(m_uAttachedEntityGuid))
    {
        Kelto_Bounding_Box xBox;
        pxObject->GetLineOfSightAABB(xBox);
        SetPosition(xBox.GetCentre());
    }
    Kelto_Entity::Update();
}

void Kelto_ClientEntity_ObjectiveMarker::Render()
{
    KELTO_ASSERT(false, "Kelto_ClientEntity_ObjectiveMarker::Render must be overriden if added to render list");
}
