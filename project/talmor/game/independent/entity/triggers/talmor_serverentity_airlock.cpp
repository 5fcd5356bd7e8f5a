/*
 * Fires once when the players' actors are gathered in the volume and records that in m_bUsed.
 * ShouldTrigger judges the actors each time it is asked, OnTrigger marks the airlock used and
 * tells the client copies, and the mark travels in both the chunk and the client creation data. A
 * reloaded airlock or a newly created client copy therefore learns that it has been spent.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{

void SendGuaranteedToClients(u32 uFromGuid, u16 usMessageID)
{
    // The message has no payload: its ID and the sending GUID say it all. If none can be
    // allocated, the clients are simply not told.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
} // namespace

Kelto_HashedList<Talmor_ServerEntity_Airlock>& Talmor_ServerEntity_Airlock::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_Airlock> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_Airlock* Talmor_ServerEntity_Airlock::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_Airlock::Create(u32 uGuid)
{
    Talmor_ServerEntity_Airlock* pxAirlock = KELTO_NEW Talmor_ServerEntity_Airlock(uGuid);
    if (pxAirlock)
        pxAirlock->SetFlags(pxAirlock->GetFlags() | FLAG_CLIENT_SIDE);
    return pxAirlock;
}

Talmor_ServerEntity_Airlock::Talmor_ServerEntity_Airlock(u32 uGuid)
    : Kelto_ServerEntity_VolumeTrigger(TALMOR_ENTITYCLASS_AIRLOCK, uGuid), m_xDirection(0.0f, 0.0f, 1.0f),
      m_bBlocksPlayers(false), m_bUsed(false)
{
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_Airlock::~Talmor_ServerEntity_Airlock() { GetList().RemoveFromList(this); }

bool Talmor_ServerEntity_Airlock::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // The client may report an untrigger, but a trigger message from it is not taken, which leaves
    // the firing to ShouldTrigger on the server.
    return rxMessage.GetID() == KELTO_MSG_UNTRIGGER;
}

// The qualified call goes directly to the trigger class, past any Update of the volume trigger
// class in between.
void Talmor_ServerEntity_Airlock::Update() { Kelto_ServerEntity_Trigger::Update(); }

bool Talmor_ServerEntity_Airlock::ShouldTrigger()
{
    // A used airlock stays shut to further firing, and one that blocks players does not fire while
    // the block lasts.
    if (m_bUsed || m_bBlocksPlayers)
        return false;
    // Guards the empty case: with no players, or none with an actor, the loop finds nobody
    // outside, and that must not pass for everybody being inside.
    bool bAnyTested = false;
    Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xIt.GetCurrent()->GetPuppetGUID());
        // A player without an actor does not hold the others back. With three players, one of them
        // without an actor, two inside are enough; if one of those two steps out, the answer is
        // false.
        if (!pxActor)
            continue;
        if (!ContainsPoint(pxActor->GetPosition()))
            return false;
        bAnyTested = true;
    }
    return bAnyTested;
}

void Talmor_ServerEntity_Airlock::OnTrigger()
{
    if (IsTriggered())
        return;
    // Set before the base call, so that whatever it runs already sees the airlock as used.
    m_bUsed = true;
    Kelto_ServerEntity_Trigger::OnTrigger();
    SetFlags(GetFlags() | FLAG_TRIGGERED);
    SendGuaranteedToClients(GetGuid(), KELTO_MSG_TRIGGER);
}

void Talmor_ServerEntity_Airlock::OnUntrigger()
{
    if (!IsTriggered())
        return;
    Kelto_ServerEntity_VolumeTrigger::OnUntrigger();
    // Only the triggered flag goes; m_bUsed stays, so an untrigger does not make the airlock ready
    // again.
    SetFlags(GetFlags() & ~u32(FLAG_TRIGGERED));
    SendGuaranteedToClients(GetGuid(), KELTO_MSG_UNTRIGGER);
}

void Talmor_ServerEntity_Airlock::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A chunk from a newer version is reported and then read with the newest layout known here.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "%s", "Unexpected version for Talmor airlock");
        uVersion = uCHUNK_VERSION;
    }
    Kelto_ServerEntity_VolumeTrigger::ReadFromChunkStream(xStream);
    xStream >> m_xDirection.x >> m_xDirection.y >> m_xDirection.z;
    // Version 0 chunks lack this flag. Reading it regardless would take the byte of m_bUsed for it
    // and shift what follows; without it the flag keeps its value, false from construction.
    if (uVersion >= 1)
        xStream >> m_bBlocksPlayers;
    xStream >> m_bUsed;
}

void Talmor_ServerEntity_Airlock::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes first because the reader needs it before it can choose a layout. The fields
    // after it must keep the order of ReadFromChunkStream.
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_VolumeTrigger::WriteToChunkStream(xStream);
    xStream << m_xDirection.x << m_xDirection.y << m_xDirection.z << m_bBlocksPlayers << m_bUsed;
}

void Talmor_ServerEntity_Airlock::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    // Unlike the chunk, this data has no version, so the client has to read exactly these fields
    // in this order.
    Kelto_ServerEntity_VolumeTrigger::WriteClientCreateData(xStream);
    xStream << m_xDirection.x << m_xDirection.y << m_xDirection.z << m_bBlocksPlayers << m_bUsed;
}
