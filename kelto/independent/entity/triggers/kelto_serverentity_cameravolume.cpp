/*
 * Applies activation on the server and then sends the matching message to the client entities.
 * Both the message handler and the activation hooks end in SetActiveAndTellClients, where a flag
 * stops the recursion that the state change causes. Chunk reading still has to walk over the
 * region and priority to stay aligned, and chunk writing takes both from the client half. Updates
 * are disabled at construction and again after a chunk read.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_cameravolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_cameravolume.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// The limiters are shared by all camera volumes, so reports from different entities count
// together.
Kelto_ReportLimiter s_xUnhandled;
Kelto_ReportLimiter s_xInUpdateList;
} // namespace

Kelto_ServerEntity_CameraVolume::Kelto_ServerEntity_CameraVolume(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_bSettingActive(false)
{
    SetUpdatesDisabled(true);
}

Kelto_ServerEntity_CameraVolume::~Kelto_ServerEntity_CameraVolume() {}

bool Kelto_ServerEntity_CameraVolume::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsMarkedForDestruction())
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_ACTIVATE:
        // The state test drops repeats: a second activate message while already active sends
        // nothing to the clients.
        if (!IsActive())
            OnActivate();
        return true;
    case KELTO_MSG_DEACTIVATE:
        if (IsActive())
            OnDeactivate();
        return true;
    default:
        KELTO_LIMITED_ASSERTF(s_xUnhandled, "%s", "Unhandled message for server CameraVolume!");
        return false;
    }
}

void Kelto_ServerEntity_CameraVolume::SetActiveAndTellClients(bool bActive)
{
    // Changing the state runs the hooks again: the outer call alone tells the clients.
    if (m_bSettingActive)
        return;
    // An activate message runs OnActivate, which comes here; SetActive then runs OnActivated and
    // OnActivate, and that inner call returns at the flag. Without the flag the two would call
    // each other again.
    m_bSettingActive = true;
    SetActive(bActive);
    m_bSettingActive = false;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(bActive ? KELTO_MSG_ACTIVATE : KELTO_MSG_DEACTIVATE, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    // The message goes out once per change, so a lost one would leave a client in the old state
    // until the next change.
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ServerEntity_CameraVolume::Update()
{
    // Updates are disabled for this class, so arriving here is itself the error. The limiter keeps
    // a per-frame call from flooding the log.
    KELTO_LIMITED_ASSERTF(s_xInUpdateList, "%s", "CameraVolume shouldn't be in update list");
}

void Kelto_ServerEntity_CameraVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= s_iCurrentChunkVersion, "Chunk version '%i' not yet supported", static_cast<int>(iVersion));
    // The clamped version is also what ReadVolumePart receives, so it selects the layout of the
    // region below.
    if (iVersion > s_iCurrentChunkVersion)
        iVersion = s_iCurrentChunkVersion;
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    // The clients hold the region: the server's copy is read past and dropped.
    Kelto_VolumeGroup xGroup;
    s32 iPriority = 0;
    if (!Kelto_ClientEntity_CameraVolume::ReadVolumePart(xStream, iVersion, xGroup, iPriority))
        KELTO_ASSERTF(false, "Camera volume %u: its region could not be read whole", GetGuid());
    // Repeated from the constructor so that it holds whatever the base part of the chunk
    // contained.
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_CameraVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << s_iCurrentChunkVersion;
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    if (Kelto_ClientEntity_CameraVolume* pxClient = Kelto_ClientEntity_CameraVolume::FindByGUID(GetGuid()))
    {
        // Region first, then priority: the fallback below writes the same sequence, so the layout
        // does not depend on whether the client half was found.
        pxClient->GetVolumeGroup().Write(xStream, false);
        xStream << pxClient->GetPriority();
        return;
    }
    KELTO_ASSERT(false, "Error: Kelto_ServerEntity_CameraVolume couldn't find client");
    // The reader expects a region and a priority whatever happened here.
    const Kelto_VolumeGroup xEmpty;
    xEmpty.Write(xStream, false);
    xStream << Kelto_ClientEntity_CameraVolume::DEFAULT_PRIORITY;
}
