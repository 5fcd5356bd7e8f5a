/*
 * Keeps the client's airlocks in one list searched by guid and tracks which way each one points. A
 * create message builds the object, whose constructor enters it in the list, and ReadCreateData
 * fills in the stored state. The first trigger reverses the direction for good; an untrigger
 * clears the triggered flag and sends a message but leaves the direction alone.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"

Kelto_HashedList<Talmor_ClientEntity_Airlock>& Talmor_ClientEntity_Airlock::GetList()
{
    // Built on first use, so it exists before the first airlock registers itself, with 2^3 = 8
    // bins.
    static Kelto_HashedList<Talmor_ClientEntity_Airlock> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ClientEntity_Airlock* Talmor_ClientEntity_Airlock::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Client* Talmor_ClientEntity_Airlock::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(false, "can only create from create message");
        return nullptr;
    }
    Talmor_ClientEntity_Airlock* pxAirlock = KELTO_NEW Talmor_ClientEntity_Airlock(pxMessage->GetFromGuid());
    // The constructor sets only defaults, so the message is passed on to the new object. A failed
    // allocation returns null.
    if (pxAirlock)
        pxAirlock->HandleMessage(pxMessage);
    return pxAirlock;
}

// Kelto_Entity is a virtual base, so this class must initialise it directly.
Talmor_ClientEntity_Airlock::Talmor_ClientEntity_Airlock(u32 uGuid)
    : Kelto_Entity(TALMOR_ENTITYCLASS_AIRLOCK, uGuid),
      Kelto_ClientEntity_VolumeTrigger(TALMOR_ENTITYCLASS_AIRLOCK, uGuid, true), m_xDirection(0.0f, 0.0f, 1.0f),
      m_bBlocksPlayers(false), m_bUsed(false)
{
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_Airlock::~Talmor_ClientEntity_Airlock() { GetList().RemoveFromList(this); }

bool Talmor_ClientEntity_Airlock::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    // The base class's data comes first in the stream; if it fails, none of the fields below are
    // touched.
    if (!Kelto_ClientEntity_VolumeTrigger::ReadCreateData(xStream))
        return false;
    xStream >> m_xDirection.x >> m_xDirection.y >> m_xDirection.z >> m_bBlocksPlayers >> m_bUsed;
    // Gives a client that meets an already used airlock the same result as OnTrigger: (0, 0, 1)
    // becomes (0, 0, -1).
    if (m_bUsed)
        m_xDirection = m_xDirection * -1.0f;
    return true;
}

void Talmor_ClientEntity_Airlock::OnTrigger()
{
    // A second reversal would restore the original direction.
    if (m_bUsed)
        return;
    m_bUsed = true;
    m_xDirection = m_xDirection * -1.0f;
}

void Talmor_ClientEntity_Airlock::OnUntrigger()
{
    // Only a creation message can bring the triggered bit here.
    if (!(GetFlags() & FLAG_TRIGGERED))
        return;
    SetFlags(GetFlags() & ~u32(FLAG_TRIGGERED));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_UNTRIGGER, 0, 0);
    // The flag is already cleared at this point, so a failed allocation means that no message is
    // sent and no later call retries it.
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(GetGuid());
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

f32 Talmor_ClientEntity_Airlock::GetSignedDistance(const Kelto_Vector_3& xPoint)
{
    return GetVolumeGroup().GetSignedDistance(xPoint);
}
