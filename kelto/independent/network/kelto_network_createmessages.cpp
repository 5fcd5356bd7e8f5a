// The server's bookkeeping for joining clients: who waits for the create
// messages of every entity, who is being served (at most four at a time, each
// only as fast as its connection drains), who is not yet sent replicated state,
// and the callback that tells the game a client has everything.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace
{
// The record of one client being served. The GUID list is a snapshot of what the client still has
// to be sent: it is filled once by MakeRecord and shortened from its head with each entity served.
// It holds GUIDs and not pointers because service can span many frames and an entity may be gone
// before its turn. The records are heap objects owned through s_xClientsInService, so whoever
// unlinks one must also delete it.
struct ClientInService
{
    u32 m_uPlayerGuid;
    Kelto_LinkList<u32> m_xEntityGuids;
};

// First come, first served: clients join at the tail and are taken from the head.
Kelto_LinkList<u32> s_xClientsAwaitingCreateMessages;
Kelto_LinkList<ClientInService*> s_xClientsInService;
Kelto_LinkList<u32> s_xClientsIgnoringNetMsgUpdates;
// The project's creations asked for before it was ready; the network's shutdown drops them with
// the other creation lists.
Kelto_LinkList<u32> s_xHeldEntityCreations;
// Gates QueueEntityCreations only; a direct call of QueueClientForCreateMessages does not look at
// it.
bool s_bEntityCreationReady = false;
Kelto_Network_CreationCompleteCallback s_pfnCreationComplete = nullptr;

// Asserts the role and also returns it, so that callers still back out where the assert does not
// stop the program.
bool CheckServer()
{
    KELTO_ASSERT(Kelto_Network::IsServer(), "Only the server should be using the client creation lists.");
    return Kelto_Network::IsServer();
}

void CallCreationComplete(u32 uPlayerGuid)
{
    if (s_pfnCreationComplete)
        s_pfnCreationComplete(uPlayerGuid);
}

// Lists the entities active at this moment. One that becomes active later is not added to the
// record. Returns null when the allocation fails, and the caller then leaves the client in the
// waiting list.
ClientInService* MakeRecord(u32 uPlayerGuid)
{
    ClientInService* pxRecord = KELTO_NEW ClientInService;
    if (!pxRecord)
        return nullptr;
    pxRecord->m_uPlayerGuid = uPlayerGuid;
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true);
    for (; !xIt.Done(); xIt.Next())
    {
        Kelto_Entity_Server* pxEntity = xIt.GetCurrent();
        if (pxEntity && pxEntity->IsActive())
            pxRecord->m_xEntityGuids.AddTail(pxEntity->GetGuid());
    }
    return pxRecord;
}
} // namespace

void Kelto_Network::SetClientCreationCompleteCallback(Kelto_Network_CreationCompleteCallback pfnCallback)
{
    s_pfnCreationComplete = pfnCallback;
}

u32 Kelto_Network::GetNumClientsAwaitingCreateMessages() { return s_xClientsAwaitingCreateMessages.GetCount(); }
u32 Kelto_Network::GetNumClientsInService() { return s_xClientsInService.GetCount(); }

void Kelto_Network::QueueClientForCreateMessages(u32 uPlayerGuid)
{
    if (!CheckServer())
        return;
    KELTO_ASSERTF(!s_xClientsAwaitingCreateMessages.Find(uPlayerGuid), "Sending create messages to client guid %d twice.",
                  (int)uPlayerGuid);
    // Before the game starts everyone waits, players on the server's own machine (machine 0)
    // included. Once it runs, only players on other machines wait.
    if (!IsGameStarted() || GetMachineOfPlayer(uPlayerGuid, false) != 0)
    {
        s_xClientsAwaitingCreateMessages.AddTail(uPlayerGuid);
        return;
    }
    // A local player has no connection to drain, so the whole set goes out in this one call and
    // completion is reported at once, without a service record.
    SendCreateMessagesTo(uPlayerGuid);
    CallCreationComplete(uPlayerGuid);
}

// Opening the gate passes on the held requests in the order they came; closing it only makes later
// requests wait.
void Kelto_Network::SetEntityCreationReady(bool bReady)
{
    s_bEntityCreationReady = bReady;
    if (!bReady)
        return;
    while (s_xHeldEntityCreations.GetCount() != 0)
    {
        // The GUID is copied and its node removed before the request is passed on, since that can
        // run the game's callback; the loop then starts again from whatever head the list has.
        const u32 uPlayerGuid = s_xHeldEntityCreations.GetHead()->GetValue();
        s_xHeldEntityCreations.RemoveNode(s_xHeldEntityCreations.GetHead());
        // Tested for each entry: a request held until after the network went down, or on a machine
        // that is not the server, is dropped.
        if (IsNetworkInitialised() && IsServer())
            QueueClientForCreateMessages(uPlayerGuid);
    }
}

bool Kelto_Network::IsEntityCreationReady() { return s_bEntityCreationReady; }

void Kelto_Network::QueueEntityCreations(u32 uPlayerGuid)
{
    if (!IsNetworkInitialised() || !IsServer())
        return;
    if (!s_bEntityCreationReady)
    {
        // Asking again while the gate is closed holds the player once, so the flush does not queue
        // it twice.
        if (!s_xHeldEntityCreations.Find(uPlayerGuid))
            s_xHeldEntityCreations.AddTail(uPlayerGuid);
        return;
    }
    QueueClientForCreateMessages(uPlayerGuid);
}

u32 Kelto_Network::GetNumHeldEntityCreations() { return s_xHeldEntityCreations.GetCount(); }

void Kelto_Network::IgnoreNetMsgUpdates(u32 uPlayerGuid)
{
    KELTO_ASSERT(IsServer(), "Only the server should be using the net message ignore list.");
    if (!IsServer())
        return;
    KELTO_ASSERTF(!s_xClientsIgnoringNetMsgUpdates.Find(uPlayerGuid), "Client %d set to ignore net message updates twice.",
                  (int)uPlayerGuid);
    // Players on machine 0 are never listed, so WantsMessage never withholds state from them.
    if (GetMachineOfPlayer(uPlayerGuid, false) != 0)
        s_xClientsIgnoringNetMsgUpdates.AddTail(uPlayerGuid);
}

void Kelto_Network::StopIgnoringNetMsgUpdates(u32 uPlayerGuid)
{
    KELTO_ASSERT(IsServer(), "Only the server should be using the net message ignore list.");
    // A player listed twice is listed no more.
    while (s_xClientsIgnoringNetMsgUpdates.Remove(uPlayerGuid))
    {
    }
}

bool Kelto_Network::WantsMessage(const Kelto_Message* pxMessage, u32 uPlayerGuid)
{
    // Both conditions must hold: a listed player still gets every message that is not a replicated
    // state update.
    if (IsNetMsgUpdateMessage(pxMessage->GetID(), pxMessage->GetEntityClassification()) &&
        s_xClientsIgnoringNetMsgUpdates.Find(uPlayerGuid))
        return false;
    return true;
}

void Kelto_Network::RemoveFromCreationLists(u32 uPlayerGuid)
{
    if (!CheckServer())
        return;
    // Queueing a client twice asserts but still adds it, so removal repeats until nothing is
    // found.
    while (s_xClientsAwaitingCreateMessages.Remove(uPlayerGuid))
    {
    }
    while (s_xClientsIgnoringNetMsgUpdates.Remove(uPlayerGuid))
    {
    }
    for (Kelto_LinkList<ClientInService*>::Node* pxNode = s_xClientsInService.GetHead(); pxNode;)
    {
        Kelto_LinkList<ClientInService*>::Node* pxNext = pxNode->GetNext();
        ClientInService* pxRecord = pxNode->GetValue();
        if (pxRecord->m_uPlayerGuid == uPlayerGuid)
        {
            // Unlinked before the callback and deleted after it, so the game never sees this
            // client still counted as in service. The callback also runs for a client removed
            // halfway, whereas one that was only waiting goes without a call.
            s_xClientsInService.RemoveNode(pxNode);
            CallCreationComplete(uPlayerGuid);
            delete pxRecord;
        }
        pxNode = pxNext;
    }
}

// Brings one entity to one player. A create message of its own is preferred; otherwise the entity
// sends its ordinary update, provided it announces activation to clients and is in the client
// update lists or carries the periodic flag.
void Kelto_Network::ServeEntity(Kelto_Entity_Server* pxEntity, u32 uPlayerGuid)
{
    if (pxEntity->HasClientCreateMessage())
    {
        pxEntity->SendCreateMessage(uPlayerGuid, true);
        return;
    }
    if (!pxEntity->SendsActivationToClients())
        return;
    if (!pxEntity->IsInClientUpdateLists() && !(pxEntity->GetServerFlags() & Kelto_Entity_Server::SERVER_FLAG_WAS_PERIODIC))
        return;
    // Whatever the entity sends meanwhile goes to this player's machine alone.
    SetRedirectGuid(uPlayerGuid);
    pxEntity->SendClientUpdate();
    // Must be reset here, or later messages meant for everyone would still go to this one player.
    SetRedirectGuid(KELTO_GUID_UNREGISTERED);
}

// The unpaced route for local players: it walks the live entity list directly and never asks
// whether the machine is ready.
void Kelto_Network::SendCreateMessagesTo(u32 uPlayerGuid)
{
    if (!CheckServer())
        return;
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true);
    for (; !xIt.Done(); xIt.Next())
    {
        Kelto_Entity_Server* pxEntity = xIt.GetCurrent();
        if (pxEntity && pxEntity->IsActive())
            ServeEntity(pxEntity, uPlayerGuid);
    }
}

void Kelto_Network::SendCreateMessages()
{
    // Comes before the role check so that a machine with empty lists can make this call without
    // being the server and raise no assert.
    if (s_xClientsAwaitingCreateMessages.GetCount() == 0 && s_xClientsInService.GetCount() == 0)
        return;
    if (!CheckServer())
        return;
    // With three clients in service and two waiting, one is admitted and the other waits until a
    // place is free.
    while (s_xClientsAwaitingCreateMessages.GetCount() != 0 && s_xClientsInService.GetCount() < MAX_CLIENTS_IN_SERVICE)
    {
        const u32 uPlayerGuid = s_xClientsAwaitingCreateMessages.GetHead()->GetValue();
        ClientInService* pxRecord = MakeRecord(uPlayerGuid);
        if (!pxRecord)
        {
            KELTO_ASSERTF(false, "Failed to set up data for create messages to send to client %d.", (int)uPlayerGuid);
            break;
        }
        // The client leaves the waiting list only once its record exists; after a failed
        // allocation it is still at the head and is tried again on the next call.
        s_xClientsInService.AddHead(pxRecord);
        s_xClientsAwaitingCreateMessages.RemoveNode(s_xClientsAwaitingCreateMessages.GetHead());
    }

    for (Kelto_LinkList<ClientInService*>::Node* pxNode = s_xClientsInService.GetHead(); pxNode;)
    {
        ClientInService* pxRecord = pxNode->GetValue();
        const u32 uPlayerGuid = pxRecord->m_uPlayerGuid;
        // Readiness is asked before each entity, so a full connection ends this client's turn and
        // the remaining GUIDs keep for the next call. An empty list needs no readiness: that
        // client completes below straight away.
        while (pxRecord->m_xEntityGuids.GetCount() != 0 && Platform_Network_IsMachineReadyForCreation(uPlayerGuid))
        {
            const u32 uEntityGuid = pxRecord->m_xEntityGuids.GetHead()->GetValue();
            // Taken off before serving, because serving may delete the record. A GUID that no
            // longer finds an entity is simply used up.
            pxRecord->m_xEntityGuids.RemoveNode(pxRecord->m_xEntityGuids.GetHead());
            if (Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uEntityGuid, true))
                ServeEntity(pxEntity, uPlayerGuid);
            // Serving may have removed this very player.
            if (!s_xClientsInService.Find(pxRecord))
                break;
        }
        Kelto_LinkList<ClientInService*>::Node* pxNext = nullptr;
        // Looks the record up by pointer value, without touching it, since it may already be
        // deleted. The next node is read only now, after serving, and before this one is removed.
        if (Kelto_LinkList<ClientInService*>::Node* pxStill = s_xClientsInService.Find(pxRecord))
        {
            pxNext = pxStill->GetNext();
            if (pxRecord->m_xEntityGuids.GetCount() == 0)
            {
                s_xClientsInService.RemoveNode(pxStill);
                CallCreationComplete(uPlayerGuid);
                delete pxRecord;
            }
        }
        else
        {
            // The record went while it was served (its player left); the rest wait for the
            // next frame rather than walk a list that changed under us.
            pxNext = nullptr;
        }
        pxNode = pxNext;
    }
}

// Serves the local players who queued before the game started; remote ones stay in the list for
// SendCreateMessages.
void Kelto_Network::ServeWaitingLocalClients()
{
    for (Kelto_LinkList<u32>::Node* pxNode = s_xClientsAwaitingCreateMessages.GetHead(); pxNode;)
    {
        Kelto_LinkList<u32>::Node* pxNext = pxNode->GetNext();
        const u32 uPlayerGuid = pxNode->GetValue();
        if (GetMachineOfPlayer(uPlayerGuid, false) == 0)
        {
            s_xClientsAwaitingCreateMessages.RemoveNode(pxNode);
            SendCreateMessagesTo(uPlayerGuid);
            CallCreationComplete(uPlayerGuid);
        }
        pxNode = pxNext;
    }
}

void Kelto_Network::ClearCreationLists()
{
    s_xClientsAwaitingCreateMessages.RemoveAll();
    // The list holds bare pointers, so the records are deleted first and the nodes dropped after.
    // No completion is reported for these clients, and the callback is forgotten too: it has to be
    // set again before the next use.
    for (Kelto_LinkList<ClientInService*>::Node* pxNode = s_xClientsInService.GetHead(); pxNode; pxNode = pxNode->GetNext())
        delete pxNode->GetValue();
    s_xClientsInService.RemoveAll();
    s_xClientsIgnoringNetMsgUpdates.RemoveAll();
    s_xHeldEntityCreations.RemoveAll();
    s_pfnCreationComplete = nullptr;
}
