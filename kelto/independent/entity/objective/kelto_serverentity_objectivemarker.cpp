/*
 * Keeps the server's record of an objective marker and moves it between level chunks, the network
 * and the list of markers. The constructor joins that list and the destructor leaves it.
 * ReadFromChunkStream fills the members from level data and WriteToChunkStream stores them in the
 * newest layout, while SendCreateMessage packs them through WriteClientCreateData for one client.
 * An attach message is the only one handled here, and it is passed on so that the clients hear of
 * it too. The chunk and the create message are separate layouts: a change to one does not carry
 * over to the other.
 */
#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

Kelto_HashedList<Kelto_ServerEntity_ObjectiveMarker>& Kelto_ServerEntity_ObjectiveMarker::GetList()
{
    // Built on the first call, so even a marker constructed during static initialisation finds a
    // working list.
    static Kelto_HashedList<Kelto_ServerEntity_ObjectiveMarker> s_xList(2);
    return s_xList;
}

Kelto_ServerEntity_ObjectiveMarker* Kelto_ServerEntity_ObjectiveMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ServerEntity_ObjectiveMarker::Kelto_ServerEntity_ObjectiveMarker(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_xPosition(0.0f, 0.0f, 0.0f),
      m_uAttachedEntityGuid(KELTO_GUID_UNREGISTERED), m_fMarkerValue(0.0f), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup),
      m_bHasVolumes(false)
{
    // A marker never changes after its create message: nothing to update, nothing to refresh.
    SetUpdatesDisabled(true);
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_ObjectiveMarker::~Kelto_ServerEntity_ObjectiveMarker()
{
    // The group is made with the marker and dies with it, so a reference from GetVolumeGroup must
    // not be kept longer than the marker.
    delete m_pxVolumeGroup;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_ObjectiveMarker::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ObjectiveMarker(KeltoEntityClass_ObjectiveMarker, uGuid);
}

bool Kelto_ServerEntity_ObjectiveMarker::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    // A message that fails the size check counts as handled: it is neither read, nor given to the
    // base class, nor forwarded.
    if (!Kelto_Network::CheckDataSize(pxMessage, 4))
        return true;
    u32 uEntityGuid = KELTO_GUID_UNREGISTERED;
    pxMessage->ReadU32(0, uEntityGuid);
    // An unknown GUID leaves the earlier attachment in place. A known one is stored so that a
    // create message sent later carries it.
    if (Kelto_ServerEntity_PhysicalObject::FindByGUID(uEntityGuid))
        m_uAttachedEntityGuid = uEntityGuid;
    // The clients decide for themselves whether they know the object.
    Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                  pxMessage->IsUsingGuaranteedDelivery(), false);
    return true;
}

void Kelto_ServerEntity_ObjectiveMarker::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    rxStream.SetPosition(0);
    WriteClientCreateData(rxStream);
    // The position after writing is the payload size, which is why the stream was rewound first. A
    // derived class that writes more in WriteClientCreateData is measured the same way.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

void Kelto_ServerEntity_ObjectiveMarker::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    xStream << m_xPosition << m_uAttachedEntityGuid << m_fMarkerValue << m_bHasVolumes;
    // The group follows only when the flag just written is true, so a reader must take the flag
    // first and stop there when it is false.
    if (m_bHasVolumes)
        m_pxVolumeGroup->Write(xStream, false);
}

void Kelto_ServerEntity_ObjectiveMarker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(CURRENT_CHUNK_VERSION, 0xFFFFFFFFu))
        return;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xReader.ReadVector3IfVersion(0, m_xPosition);
    xReader.ReadU32IfVersion(0, m_uAttachedEntityGuid);
    xReader.ReadFloatIfVersion(0, m_fMarkerValue);
    xReader.ReadBoolIfVersion(2, m_bHasVolumes);
    // A version 0 chunk ends here, after position, GUID and value. Version 1 goes on to the group
    // and has the flag worked out from it; version 2 stores the flag before the group.
    if (xReader.GetVersion() < 1)
        return;
    m_pxVolumeGroup->Clear();
    if (!m_pxVolumeGroup->Read(xStream))
        KELTO_ASSERTF(false, "Objective marker %u: its volume group could not be read whole", GetGuid());
    // Before the flag was stored, a marker had volumes exactly when its group held some.
    if (xReader.GetVersion() == 1)
        m_bHasVolumes = m_pxVolumeGroup->GetNumberOfVolumes() > 0;
}

void Kelto_ServerEntity_ObjectiveMarker::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xPosition << m_uAttachedEntityGuid << m_fMarkerValue << m_bHasVolumes;
    // Unlike the create message, the chunk holds the group even when the flag is false, because
    // ReadFromChunkStream expects one in every chunk from version 1 on.
    m_pxVolumeGroup->Write(xStream, false);
}
