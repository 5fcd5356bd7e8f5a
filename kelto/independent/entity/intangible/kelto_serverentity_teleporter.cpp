/*
 * Runs a teleporter that starts out disabled and reacts to messages. Activate and deactivate flip
 * its enabled bit, and a trigger then gathers the fade settings and the destinations that exist
 * into one message for all client machines. A separate message moves a single entity straight to
 * the first destination. Destinations are kept as GUIDs and looked up when the trigger arrives, so
 * they need not exist when the teleporter loads.
 */
#include "kelto/independent/entity/intangible/kelto_serverentity_teleporter.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_ServerEntity_Teleporter::Kelto_ServerEntity_Teleporter(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_Teleporter, uGuid), m_uFlags(FLAG_FADE), m_fSecondTime(0.25f),
      m_fFadeTime(0.25f), m_uFadeColour(0xFF000000u)
{
    // The array has no initialiser, so each slot is set to the value that means no destination.
    for (u32& ruDestination : m_auDestinations)
        ruDestination = KELTO_GUID_UNREGISTERED;
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_Teleporter::~Kelto_ServerEntity_Teleporter() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_Teleporter::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Teleporter(uGuid);
}

Kelto_HashedList<Kelto_ServerEntity_Teleporter>& Kelto_ServerEntity_Teleporter::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_Teleporter> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

// Changes one bit and leaves the others alone: flags of 2 (fade) become 3 when enabled and 2 again
// when disabled.
bool Kelto_ServerEntity_Teleporter::SetEnabled(bool bEnabled)
{
    if (((m_uFlags & FLAG_ENABLED) != 0) == bEnabled)
        return false;
    if (bEnabled)
        m_uFlags |= FLAG_ENABLED;
    else
        m_uFlags &= ~static_cast<u32>(FLAG_ENABLED);
    return true;
}

bool Kelto_ServerEntity_Teleporter::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    // Taken here and not passed to the base, whose handling would change the entity's active state
    // instead.
    case KELTO_MSG_ACTIVATE:
        SetEnabled(true);
        return true;
    case KELTO_MSG_DEACTIVATE:
        SetEnabled(false);
        return true;
    case KELTO_MSG_TRIGGER:
        // A trigger while disabled still counts as handled; it is dropped, not kept for later.
        if (m_uFlags & FLAG_ENABLED)
            SendBeginTeleport();
        return true;
    case KELTO_MSGID_TELEPORT_ENTITY:
    {
        // A disabled teleporter or an empty message ends here quietly, before the size check.
        if (!(m_uFlags & FLAG_ENABLED) || pxMessage->GetDataSize() == 0)
            return true;
        // The payload is one u32, the GUID of the entity to move, so 4 bytes must be there before
        // the read.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uEntityGuid = 0;
        pxMessage->ReadU32(0, uEntityGuid);
        Kelto_Teleport_System::TeleportToDestination(uEntityGuid, m_auDestinations[0]);
        return true;
    }
    default:
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_Teleporter::SendBeginTeleport()
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSGID_BEGIN_PLAYER_TELEPORT,
                                                             Kelto_Teleport_BeginMessageData::SIZE, GetClassification());
    if (!pxMessage)
        return;
    Kelto_Teleport_BeginMessageData xData;
    // Without the fade flag these fields keep the defaults of the message data.
    if (m_uFlags & FLAG_FADE)
    {
        xData.m_uColour = m_uFadeColour;
        xData.m_fFadeTime = m_fFadeTime;
        xData.m_fSecondTime = m_fSecondTime;
    }
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
    {
        const Kelto_ServerEntity_TeleportDestination* pxDestination =
            Kelto_ServerEntity_TeleportDestination::FindByGUID(m_auDestinations[i]);
        if (!pxDestination)
            continue;
        // Bit i tells the receiver that slot i is filled. With slot 0 unset and slot 1 found the
        // mask is 2, so destinations keep their slot numbers and gaps are allowed.
        xData.m_uDestinationMask |= 1u << i;
        xData.m_axPosition[i] = pxDestination->GetPosition();
        xData.m_axOrientation[i] = pxDestination->GetOrientation();
    }
    xData.Write(*pxMessage);
    // The message is sent once per trigger, so a lost one would leave that client's players
    // behind.
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_Teleporter::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version for teleporter - aborting read.");
        return;
    }
    // Version 0 data has no base entity part, so reading one would consume the teleporter's own
    // fields.
    if (uVersion >= 1)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    u32 uNumDestinations = 0;
    xStream >> m_uFlags >> m_fSecondTime >> m_fFadeTime >> m_uFadeColour >> uNumDestinations;
    // Cleared before the list is read, so a shorter or rejected list leaves no earlier
    // destinations behind.
    for (u32& ruDestination : m_auDestinations)
        ruDestination = KELTO_GUID_UNREGISTERED;
    // Checks the count against the data left before looping on it. The product is taken in 64
    // bits: a count of 0x40000001 gives 0x100000004, whereas 32 bits would wrap to 4 and pass.
    if (static_cast<u64>(uNumDestinations) * 4u > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Teleporter %u lists %u destinations in %u bytes; none read.", GetGuid(), uNumDestinations,
                      xStream.GetBytesLeft());
        uNumDestinations = 0;
    }
    for (u32 u = 0; u < uNumDestinations; ++u)
    {
        u32 uGuid = KELTO_GUID_UNREGISTERED;
        xStream >> uGuid;
        // Entries beyond the array are still read, so the stream ends up after the whole list, but
        // they are not stored.
        if (u < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS)
            m_auDestinations[u] = uGuid;
    }
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_Teleporter::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    // The full array is written, unset slots included, so the count is constant and each GUID
    // returns to the same slot.
    xStream << m_uFlags << m_fSecondTime << m_fFadeTime << m_uFadeColour
            << static_cast<u32>(KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS);
    for (u32 uDestination : m_auDestinations)
        xStream << uDestination;
}
