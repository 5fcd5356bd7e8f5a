#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"
#include "kelto/independent/entity/animation/kelto_animpreviewobject_engineservices.h"
#include "kelto/independent/entity/cutscene/kelto_cliententity_cutscenecontroller.h"
#include "kelto/independent/entity/container/kelto_container_messages.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"

#include <algorithm>
#include <unordered_map>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entityhandlingstats.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_periodicclientupdatelist.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_player.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"

namespace
{
typedef Kelto_GuidRecord DestroyedGuid;
typedef Kelto_HashedList<DestroyedGuid> DestroyedGuidList;

struct EntitySystemState
{
    u32 uNextGameCreatedGuid = KELTO_GUID_GAMECREATEDENTITY_START;
    u32 uPendingCreationGuid = KELTO_GUID_UNREGISTERED;
    u32 uDeliveryDepth = 0;
    Kelto_Entity* apxDeletionQueue[Kelto_Entity_System::DELETION_QUEUE_SIZE] = {};
    u32 uNumQueued = 0;
    bool bDeletionQueueOverflowed = false;
    bool bDeletionPassRunning = false;
    u32 uCurrentDestroyedList = 0;
    f32 fDestroyedTimer = 0.0f;
    bool bHaveDonePostLoadInitialise = false;
    Kelto_Entity_System::DeliveryHook pfnServerDeliveryHook = nullptr;
    Kelto_Entity_System::ClientMessageList pfnClientMessageList = nullptr;
    Kelto_Entity_System::RadialForceHook pfnRadialForceHook = nullptr;
    // Counted over the whole run: a client repeating a refused message stays visible.
    Kelto_ReportLimiter xRefusedClientMessages;
    // When each (entity, requester) pair last had a create-message request answered, in ms.
    std::unordered_map<u64, u32> xCreateRequests;
    Kelto_ReportLimiter xPacedCreateRequests;
    // Counted over the whole run, like the refusals above.
    Kelto_ReportLimiter xMessagesBeforeCreation;
};

// A create message answers a client that lacks the entity: one a second for each requester of
// each entity is all a lost one needs, and more only fills the requester's own link.
constexpr u32 CREATE_REQUEST_INTERVAL_MS = 1000;
// Pairs older than the interval are forgotten once the table holds this many.
constexpr size_t CREATE_REQUEST_TABLE_PRUNE = 1024;

EntitySystemState s;

DestroyedGuidList& GetDestroyedList(u32 uIndex)
{
    static DestroyedGuidList s_axLists[2] = {DestroyedGuidList(5), DestroyedGuidList(5)};
    return s_axLists[uIndex & 1];
}

void EmptyDestroyedList(DestroyedGuidList& rxList)
{
    Kelto_HashedList_RemovingIt<DestroyedGuid> xIt(&rxList);
    while (!xIt.IsFinished())
    {
        DestroyedGuid* pxRecord = xIt.GetCurrent();
        xIt.RemoveCurrent();
        delete pxRecord;
    }
}

void ShutDownIfNeeded(Kelto_Entity* pxEntity)
{
    if (!pxEntity->HasBeenShutdown())
        pxEntity->PreDestructionShutdown();
}

template <class T> void ShutDownMarked(Kelto_Classified_List<T>* pxList)
{
    Kelto_Classified_List_It<T> xIt(pxList, false);
    for (; !xIt.Done(); xIt.Next())
        if (xIt.GetCurrent()->IsMarkedForDestruction())
            ShutDownIfNeeded(xIt.GetCurrent());
}

template <class T> void DeleteMarked(Kelto_Classified_List<T>* pxList)
{
    Kelto_Classified_List_It<T> xIt(pxList, false);
    for (; !xIt.Done(); xIt.Next())
    {
        T* pxEntity = xIt.GetCurrent();
        if (!pxEntity->IsMarkedForDestruction())
            continue;
        ShutDownIfNeeded(pxEntity);
        delete pxEntity;
    }
}

const char* ClassificationName(u16 usClassification)
{
    return Kelto_Network::GetEntityClassificationName(usClassification);
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

void Kelto_Entity_System::Initialise()
{
    s.uNextGameCreatedGuid = KELTO_GUID_GAMECREATEDENTITY_START;
    s.uPendingCreationGuid = KELTO_GUID_UNREGISTERED;
    Kelto_Primitive_Render::RegisterDebugFlag("Entities", true);
    // Debug waypoints show their marker models and labels through the engine's presentation unless
    // another was installed.
    if (!Kelto_DebugWaypointTrigger_Presentation::Get())
        Kelto_DebugWaypointTrigger_Presentation::Install(&Kelto_DebugWaypointTrigger_SkinPresentation::GetDefault());
    // Preview objects likewise build their models over the engine's skin instances.
    if (!Kelto_AnimPreviewObject_Services::Get())
        Kelto_AnimPreviewObject_Services::Install(&Kelto_AnimPreviewObject_EngineServices::GetDefault());
    RegisterConsoleItems();
    RegisterDebugRenderCategories();
    s.bHaveDonePostLoadInitialise = false;
}

void Kelto_Entity_System::Reset()
{
    DestroyAllEntities();
    s.bHaveDonePostLoadInitialise = false;
    Kelto_Entity_Renderable::ResetRenderableBVH();
    Kelto_ServerEntity_PickupObject::ClearTree();
    Kelto_ClientEntity_PickupObject::ClearTree();
    Kelto_ServerEntity_Node::ClearKDTree();
    s.uNextGameCreatedGuid = KELTO_GUID_GAMECREATEDENTITY_START;
    s.uPendingCreationGuid = KELTO_GUID_UNREGISTERED;
    if (Kelto_Network::IsExternalNetworkActive())
        ResetRecentlyDestroyed();
    GetPeriodicClientUpdateList()->Reset();
    Kelto_EntityClass_Registry::ResetRecentCreateRequests();
    ClearStatistics();
}

void Kelto_Entity_System::Shutdown()
{
    DestroyAllEntities();
    ResetRecentlyDestroyed();
    GetPeriodicClientUpdateList()->Reset();
    s.bHaveDonePostLoadInitialise = false;
    RemoveDebugRenderCategories();
}

void Kelto_Entity_System::DestroyAllEntities()
{
    s_bDestroyingAll = true;
    // The next level's entities may take these GUIDs again.
    s.xCreateRequests.clear();
    // No report may outlive the bodies of the entities about to go.
    Kelto_Physics_System::ClearCollisionReportLists();
    ProcessDeletions();
    Kelto_Entity_Client::DestroyAllEntities();
    Kelto_Entity_Server::DestroyAllEntities();
    if (Kelto_Network::IsServer())
        KELTO_ASSERT(Kelto_Entity_Server::GetUpdateableList()->GetNumEntries() == 0,
                     "Server entities remain in updateable list after DestroyAllEntities");
    if (Kelto_Network::IsClient())
        KELTO_ASSERT(Kelto_Entity_Client::GetUpdateableList()->GetNumEntries() == 0,
                     "Client entities remain in updateable list after DestroyAllEntities");
    if (Kelto_Network::IsClient())
        KELTO_ASSERT(Kelto_Entity_Renderable::GetRenderList()->GetNumEntries() == 0,
                     "Entities remain in renderable list after DestroyAllEntities");
    Kelto_Network::ResetNextClientGuid();
    s_bDestroyingAll = false;
}

void Kelto_Entity_System::ApplyAllBlueprints()
{
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), false);
    for (; !xIt.Done(); xIt.Next())
        xIt.GetCurrent()->ApplyOwnBlueprint();
}

void Kelto_Entity_System::PostLoadInitialiseAll()
{
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), false);
    for (; !xIt.Done(); xIt.Next())
        xIt.GetCurrent()->PostLoadInitialise();
}

bool Kelto_Entity_System::HasDonePostCreateInitialise() { return s.bHaveDonePostLoadInitialise; }

void Kelto_Entity_System::PostCreateInitialise()
{
    KELTO_ASSERT(!s.bHaveDonePostLoadInitialise,
                 "Should only call Kelto_Entity_System::PostCreateInitialise once between resets.\nThe registry system "
                 "will handle anything created after that.");
    Kelto_Classified_List_It<Kelto_Entity_Client> xIt(Kelto_Entity_Client::GetEntityList(), false);
    for (; !xIt.Done(); xIt.Next())
        xIt.GetCurrent()->PostCreateInitialise();
    s.bHaveDonePostLoadInitialise = true;
}

// ---------------------------------------------------------------------------
// GUIDs and lookup

u32 Kelto_Entity_System::GenerateGameCreatedGuid() { return s.uNextGameCreatedGuid++; }

void Kelto_Entity_System::AssignGameCreatedGuid(Kelto_Entity* pxEntity)
{
    KELTO_ASSERT(pxEntity, "Invalid pointer");
    if (!pxEntity)
        return;
    KELTO_ASSERT(pxEntity->m_uGuid == KELTO_GUID_UNREGISTERED, "Already Registered?");
    pxEntity->m_uGuid = GenerateGameCreatedGuid();
}

void Kelto_Entity_System::NoteLoadedGuid(u32 uGuid)
{
    KELTO_ASSERT(uGuid >= KELTO_GUID_GAMECREATEDENTITY_START, "guid>=KELTO_GUID_GAMECREATEDENTITY_START");
    if (uGuid >= s.uNextGameCreatedGuid)
        s.uNextGameCreatedGuid = uGuid + 1;
}

void Kelto_Entity_System::TakePendingCreationGuid(Kelto_Entity_Client* pxEntity)
{
    KELTO_ASSERT(pxEntity, "Invalid pointer");
    if (!pxEntity || pxEntity->GetGuid() != KELTO_GUID_UNREGISTERED)
        return;
    pxEntity->SetGuidOnce(s.uPendingCreationGuid);
    s.uPendingCreationGuid = KELTO_GUID_UNREGISTERED;
}

void Kelto_Entity_System::SetPendingCreationGuid(u32 uGuid) { s.uPendingCreationGuid = uGuid; }
u32 Kelto_Entity_System::GetPendingCreationGuid() { return s.uPendingCreationGuid; }

Kelto_Entity_Server* Kelto_Entity_System::FindServerEntity(u32 uGuid, bool bSkipMarked)
{
    return Kelto_Entity_Server::GetEntityList()->FindEntity(uGuid, bSkipMarked);
}

Kelto_Entity_Client* Kelto_Entity_System::FindClientEntity(u32 uGuid, bool bSkipMarked)
{
    return Kelto_Entity_Client::GetEntityList()->FindEntity(uGuid, bSkipMarked);
}

// ---------------------------------------------------------------------------
// Delivery

u32 Kelto_Entity_System::GetDeliveryDepth() { return s.uDeliveryDepth; }

bool Kelto_Entity_System::EnterDelivery(const Kelto_Message* pxMessage)
{
    if (s.uDeliveryDepth > MAX_DELIVERY_DEPTH)
    {
        KELTO_ASSERTF(false, "Probable infinite loop in messages sent from GUID %u to GUID %u", pxMessage->GetFromGuid(),
                      pxMessage->GetToGuid());
        return false;
    }
    ++s.uDeliveryDepth;
    return true;
}

void Kelto_Entity_System::LeaveDelivery() { --s.uDeliveryDepth; }

namespace
{
// True when this create-message request is the first of its pair within the interval.
bool PaceCreateRequest(const Kelto_Message& rxMessage)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    std::unordered_map<u64, u32>& rxTable = s.xCreateRequests;
    if (rxTable.size() >= CREATE_REQUEST_TABLE_PRUNE)
        for (auto it = rxTable.begin(); it != rxTable.end();)
            it = uNow - it->second >= CREATE_REQUEST_INTERVAL_MS ? rxTable.erase(it) : std::next(it);
    const u64 uKey = (static_cast<u64>(rxMessage.GetToGuid()) << 32) | rxMessage.GetFromGuid();
    auto it = rxTable.find(uKey);
    if (it != rxTable.end() && uNow - it->second < CREATE_REQUEST_INTERVAL_MS)
        return false;
    rxTable[uKey] = uNow;
    return true;
}
} // namespace

bool Kelto_Entity_System::IsTakenFromClient(const Kelto_Message& rxMessage)
{
    // Deny by default: only what the receiving class says its clients send gets through.
    // A message for no entity has nowhere to go, and no game hook sees it either.
    Kelto_Entity_Server* pxEntity = FindServerEntity(rxMessage.GetToGuid(), true);
    if (!pxEntity)
        return false;
    if (s.pfnClientMessageList && !s.pfnClientMessageList(rxMessage, *pxEntity))
        return false;
    if (pxEntity->TakesMessageFromClient(rxMessage))
    {
        if (rxMessage.GetID() != KELTO_MSG_CLIENT_REQUESTCREATEMSG || PaceCreateRequest(rxMessage))
            return true;
        u32 uUnwritten = 0;
        if (s.xPacedCreateRequests.Allow(&uUnwritten))
            Kelto_DebugPrintf("Dropped a create-message request from machine %d (From %u) for entity %u: one a second "
                              "is answered (%u more not shown).\n",
                              (int)rxMessage.GetSourceMachine(), rxMessage.GetFromGuid(), pxEntity->GetGuid(), uUnwritten);
        return false;
    }
    u32 uUnwritten = 0;
    if (s.xRefusedClientMessages.Allow(&uUnwritten))
        Kelto_DebugPrintf("Dropped %s from machine %d (From %u) to entity %u of type %s: not a message its clients "
                          "send (%u more not shown).\n",
                          Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)rxMessage.GetSourceMachine(),
                          rxMessage.GetFromGuid(), pxEntity->GetGuid(),
                          ClassificationName(pxEntity->GetClassification()), uUnwritten);
    return false;
}

u32 Kelto_Entity_System::GetNumRefusedClientMessages() { return s.xRefusedClientMessages.GetCount(); }
Kelto_ReportLimiter& Kelto_Entity_System::GetMessagesBeforeCreationLimiter() { return s.xMessagesBeforeCreation; }

bool Kelto_Entity_System::DeliverToServerEntity(Kelto_Message* pxMessage)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "hey, we're not server");
        return false;
    }
    if (pxMessage->IsReceived() && !IsTakenFromClient(*pxMessage))
        return false;
    if (s.pfnServerDeliveryHook && s.pfnServerDeliveryHook(pxMessage))
        return true;
    Kelto_Entity_Server* pxEntity = FindServerEntity(pxMessage->GetToGuid(), true);
    if (!pxEntity)
        return false;
    if (!EnterDelivery(pxMessage))
        return false;
    const bool bExpects = pxEntity->ExpectsBaseEventMessage(pxMessage->GetID());
    pxEntity->HandleMessage(pxMessage);
    KELTO_ASSERTF(!bExpects || pxEntity->SentBaseEventMessage(),
                  "entity with Guid %d of type %s should have sent message on Activation/Deactivation but didn't",
                  (int)pxEntity->GetGuid(), ClassificationName(pxEntity->GetClassification()));
    LeaveDelivery();
    return true;
}

bool Kelto_Entity_System::DeliverToClientEntities(Kelto_Message* pxMessage)
{
    if (!IsClientMessageAccepted(pxMessage))
        return true;
    const u32 uGuid = pxMessage->GetFromGuid();
    if (IsRecentlyDestroyed(uGuid))
    {
        Kelto_DebugPrintf("not delivering message %s for recently-destroyed %d.\n",
                          Kelto_Network::GetMsgIDName(pxMessage->GetID()), (int)uGuid);
        return false;
    }
    if (!EnterDelivery(pxMessage))
        return false;
    bool bResult = false;
    if (Kelto_Entity_Client* pxEntity = FindClientEntity(uGuid, false))
    {
        if (!pxEntity->IsMarkedForDestruction())
            pxEntity->HandleMessage(pxMessage);
        bResult = true;
    }
    else if (!s_bDestroyingAll)
    {
        s.uPendingCreationGuid = uGuid;
        bResult = CreateClientEntityFromMessage(pxMessage);
        s.uPendingCreationGuid = KELTO_GUID_UNREGISTERED;
    }
    LeaveDelivery();
    return bResult;
}

bool Kelto_Entity_System::DeliverToPlayer(Kelto_Message* pxMessage)
{
    Kelto_Player* pxPlayer = Kelto_Player::GetRegistry()->FindEntity(pxMessage->GetToGuid(), true);
    if (!pxPlayer)
    {
        KELTO_ASSERT(false, "No player with that ID");
        return false;
    }
    if (!EnterDelivery(pxMessage))
        return false;
    pxPlayer->HandleMessage(pxMessage);
    LeaveDelivery();
    return true;
}

namespace
{
// Every player, or every one but the sender, gets the message; a refused delivery ends
// the walk.
bool DeliverToPlayers(Kelto_Message* pxMessage, bool bSkipSender, bool (*pfnEnter)(const Kelto_Message*),
                      void (*pfnLeave)())
{
    Kelto_HashedList_It<Kelto_Player> xIt(Kelto_Player::GetRegistry(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_Player* pxPlayer = xIt.GetCurrent();
        if (bSkipSender && pxPlayer->GetGuid() == pxMessage->GetFromGuid())
            continue;
        if (!pfnEnter(pxMessage))
            return false;
        pxPlayer->HandleMessage(pxMessage);
        pfnLeave();
    }
    return true;
}
} // namespace

bool Kelto_Entity_System::DeliverToOtherPlayers(Kelto_Message* pxMessage)
{
    return DeliverToPlayers(pxMessage, true, &EnterDelivery, &LeaveDelivery);
}

bool Kelto_Entity_System::DeliverToAllPlayers(Kelto_Message* pxMessage)
{
    return DeliverToPlayers(pxMessage, false, &EnterDelivery, &LeaveDelivery);
}

bool Kelto_Entity_System::IsClientMessageAccepted(const Kelto_Message* pxMessage)
{
    return Project_AcceptClientMessage(pxMessage);
}

// ---------------------------------------------------------------------------
// Client creation

bool Kelto_Entity_System::CreateClientEntityFromMessage(Kelto_Message* pxMessage)
{
    const u16 usID = pxMessage->GetID();
    const u16 usClassification = pxMessage->GetEntityClassification();
    const u32 uFrom = pxMessage->GetFromGuid();
    if (Kelto_Network::IsServer() && !Kelto_Network::IsExternalNetworkActive() && usID == KELTO_MSG_DEACTIVATE)
        KELTO_ASSERTF(usClassification == KeltoEntityClass_LookAtTrigger ||
                          usClassification == KeltoEntityClass_CutsceneController,
                      "client entity of type %s with Guid %d received deactivate message when it doesn't exist",
                      ClassificationName(usClassification), (int)uFrom);

    if (Kelto_EntityClass_Registry::HandleClientCreationMessage(pxMessage))
        return true;

    if (Project_IsMessageIgnorableWithoutClientEntity(pxMessage))
    {
        KELTO_ASSERT(usID != KELTO_MSG_DESTRUCT, "Kelto destruct message shouldn't be handled by project code");
        return true;
    }

    const bool bUpdate = usID == KELTO_MSG_CLIENTUPDATE || usID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1 ||
                         usID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED;
    if (bUpdate && (usClassification == KeltoEntityClass_LookAtTrigger ||
                    usClassification == KeltoEntityClass_DebugWaypointTrigger ||
                    usClassification == KeltoEntityClass_Container))
    {
        RequestCreateMessage(uFrom, usClassification);
        return true;
    }

    switch (usID)
    {
    case KELTO_MSG_DESTRUCT:
        if (Kelto_Network::IsExternalNetworkActive())
            RememberDestroyedGuid(uFrom);
        return true;
    case KELTO_MSG_ACTIVATE:
    case KELTO_MSG_DEACTIVATE:
        if (usClassification == KeltoEntityClass_PFX_Effect || usClassification == KeltoEntityClass_ParticleGenerator)
            return true;
        break;
    case KELTO_MSG_HIDE:
    case KELTO_MSG_UNHIDE:
    case KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE:
        return true;
    case KELTO_MSG_CLIENTUPDATE:
    case KELTO_MSG_CLIENTCREATE:
        return Kelto_EntityClass_Registry::HandleClientCreationMessage(pxMessage);
    case KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE:
    case KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE:
    {
        // The first start message makes the client controller, with the pending GUID.
        Kelto_ClientEntity_CutsceneController* pxController =
            KELTO_NEW Kelto_ClientEntity_CutsceneController(KeltoEntityClass_CutsceneController);
        pxController->HandleMessage(pxMessage);
        return true;
    }
    default:
        break;
    }
    // A server's message can overtake the entity's creation here: a joiner's creations are spread
    // over frames and come with the entity's state updates, which travel apart from the
    // guaranteed stream and may be lost. From the wire that is the sender's timing, not a fault of
    // this machine: the entity arrives with its next update.
    if (pxMessage->IsReceived())
    {
        KELTO_LIMITED_DEBUGPRINTF(s.xMessagesBeforeCreation,
                                  "Dropped %s from machine %d for entity %u, which this machine has not created "
                                  "yet (To: %s).\n",
                                  Kelto_Network::GetMsgIDName(usID), (int)pxMessage->GetSourceMachine(), uFrom,
                                  Kelto_Network::GetGuidName(pxMessage->GetToGuid()));
        return false;
    }
    KELTO_ASSERTF(false,
                  "Cannot create client-entity with this message, Try sending an Activate message to the entity "
                  "first? (To: %s From: %s ID:%s)",
                  Kelto_Network::GetGuidName(pxMessage->GetToGuid()), Kelto_Network::GetGuidName(uFrom),
                  Kelto_Network::GetMsgIDName(usID));
    return false;
}

void Kelto_Entity_System::RequestCreateMessage(u32 uGuid, u16 usClassification)
{
    if (uGuid < KELTO_GUID_CLIENT_START)
    {
        KELTO_ASSERTF(false, "Invalid guid for create request (%u)", uGuid);
        return;
    }
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 0, usClassification);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(uGuid);
    pxMessage->SetFromGuid(Kelto_Network::GetInitialClientGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

bool Kelto_Entity_System::RegisterUpdateMessage(u16 usMessageID, u16 usClassification)
{
    if (Kelto_EntityClass_Registry::RegisterUpdateMessage(usMessageID, usClassification))
        return true;
    if (Project_RegisterUpdateMessage(usMessageID, usClassification))
        return true;
    if (usClassification == KeltoEntityClass_Container &&
        (usMessageID == KELTO_MSG_CLIENTUPDATE || usMessageID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1 ||
         usMessageID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED))
    {
        if (usMessageID == KELTO_MSG_CLIENTUPDATE)
            Kelto_Msg_Container_ClientUpdate::RegisterNetMsg(usMessageID, usClassification);
        else if (usMessageID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1)
            Kelto_Msg_Container_ClientUpdateExtended1::RegisterNetMsg(usMessageID, usClassification);
        else
            Kelto_Msg_Container_ClientUpdateExtended::RegisterNetMsg(usMessageID, usClassification);
        return true;
    }
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    if (usClassification == KeltoEntityClass_PhysicsObject || usClassification == KeltoEntityClass_Lift)
        return Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateNetMsg(usMessageID, usClassification);
    if (usClassification == KeltoEntityClass_DebugWaypointTrigger)
        return Kelto_ServerEntity_DebugWaypointTrigger::RegisterNetMsg(usMessageID, usClassification);
    return false;
}

f32 Kelto_Entity_System::GetUpdateMessageParameter(u16 usMessageID, u16 usClassification)
{
    const f32 fValue = Project_GetUpdateHeartbeatInterval(usMessageID, usClassification);
    return fValue == 0.0f ? 5.0f : fValue;
}

// ---------------------------------------------------------------------------
// Deletion

void Kelto_Entity_System::QueueForDeletion(Kelto_Entity* pxEntity)
{
    if (s.uNumQueued >= DELETION_QUEUE_SIZE)
    {
        // The pass then scans every entity, so no marked one is lost.
        s.bDeletionQueueOverflowed = true;
        return;
    }
    s.apxDeletionQueue[s.uNumQueued++] = pxEntity;
}

void Kelto_Entity_System::RemoveFromDeletionQueue(Kelto_Entity* pxEntity)
{
    if (s.bDeletionPassRunning || s.bDeletionQueueOverflowed)
        return;
    for (u32 u = 0; u < s.uNumQueued; ++u)
    {
        if (s.apxDeletionQueue[u] != pxEntity)
            continue;
        s.apxDeletionQueue[u] = s.apxDeletionQueue[--s.uNumQueued];
        return;
    }
}

void Kelto_Entity_System::ProcessDeletions()
{
    s.bDeletionPassRunning = true;
    if (!s.bDeletionQueueOverflowed)
    {
        for (u32 u = s.uNumQueued; u > 0; --u)
            ShutDownIfNeeded(s.apxDeletionQueue[u - 1]);
        // Entities queued by the shutdowns and destructors are taken too.
        while (s.uNumQueued > 0 && !s.bDeletionQueueOverflowed)
        {
            Kelto_Entity* pxEntity = s.apxDeletionQueue[--s.uNumQueued];
            ShutDownIfNeeded(pxEntity);
            delete pxEntity;
        }
    }
    if (s.bDeletionQueueOverflowed)
    {
        s.bDeletionQueueOverflowed = false;
        ShutDownMarked(Kelto_Entity_Server::GetEntityList());
        ShutDownMarked(Kelto_Entity_Client::GetEntityList());
        DeleteMarked(Kelto_Entity_Server::GetEntityList());
        DeleteMarked(Kelto_Entity_Client::GetEntityList());
    }
    s.uNumQueued = 0;
    s.bDeletionPassRunning = false;
}

// ---------------------------------------------------------------------------
// Recently destroyed GUIDs

void Kelto_Entity_System::RememberDestroyedGuid(u32 uGuid)
{
    DestroyedGuidList& rxList = GetDestroyedList(s.uCurrentDestroyedList);
    if (rxList.FindEntity(uGuid, false))
        return;
    DestroyedGuid* pxRecord = KELTO_NEW DestroyedGuid(uGuid);
    if (!pxRecord)
        return;
    rxList.AddToList(pxRecord, false);
}

bool Kelto_Entity_System::IsRecentlyDestroyed(u32 uGuid)
{
    if (!Kelto_Network::IsExternalNetworkActive())
        return false;
    return GetDestroyedList(0).FindEntity(uGuid, false) || GetDestroyedList(1).FindEntity(uGuid, false);
}

void Kelto_Entity_System::StepRecentlyDestroyed()
{
    s.fDestroyedTimer += Kelto_Timers::GetFrameTime();
    if (s.fDestroyedTimer <= RECENTLY_DESTROYED_PERIOD)
        return;
    s.fDestroyedTimer = 0.0f;
    s.uCurrentDestroyedList ^= 1u;
    EmptyDestroyedList(GetDestroyedList(s.uCurrentDestroyedList));
}

void Kelto_Entity_System::ResetRecentlyDestroyed()
{
    s.fDestroyedTimer = 0.0f;
    EmptyDestroyedList(GetDestroyedList(0));
    EmptyDestroyedList(GetDestroyedList(1));
    s.uCurrentDestroyedList = 0;
}

// ---------------------------------------------------------------------------
// Per frame

void Kelto_Entity_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(KELTO_CPU_PROFILE__ENTITY_UPDATES, "Entity Updates");
    // Delayed static messages that are due go out before any entity updates.
    Kelto_StaticMessage_System::Update();
    if (AreStatisticsActive())
    {
        Kelto_EntityHandlingStats& rxServer = GetStatistics(STATS_SERVER_UPDATE);
        Kelto_EntityHandlingStats& rxClient = GetStatistics(STATS_CLIENT_UPDATE);
        // The records keep adding up their times until the level resets.
        rxServer.Recount(Kelto_Entity_Server::GetEntityList());
        rxClient.Recount(Kelto_Entity_Client::GetEntityList());
        if (Kelto_Network::IsServer())
            rxServer.HandleList(Kelto_Entity_Server::GetUpdateableList(), Kelto_ServerEntityUpdater());
        rxClient.HandleList(Kelto_Entity_Client::GetUpdateableList(), Kelto_ClientEntityUpdater());
    }
    else
    {
        if (Kelto_Network::IsServer())
        {
            Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetUpdateableList(), true);
            for (; !xIt.Done(); xIt.Next())
                if (xIt.GetCurrent()->IsActive())
                    xIt.GetCurrent()->Update();
        }
        Kelto_Classified_List_It<Kelto_Entity_Client> xIt(Kelto_Entity_Client::GetUpdateableList(), true);
        for (; !xIt.Done(); xIt.Next())
            if (xIt.GetCurrent()->IsActive())
                xIt.GetCurrent()->Update();
    }
    ProcessDeletions();
    if (Kelto_Network::IsExternalNetworkActive())
        StepRecentlyDestroyed();
    Kelto_ClientEntity_DynamicLight::UpdateAllTransforms();
}

void Kelto_Entity_System::UpdateClients(bool bSendTick)
{
    if (bSendTick)
        GetPeriodicClientUpdateList()->ProcessAll();
    else
        GetPeriodicClientUpdateList()->ProcessSome();
    Kelto_HashedList_It<Kelto_Entity_Server> xIt(GetConstantClientUpdateList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->SendClientUpdate();
}

// ---------------------------------------------------------------------------
// Radial force

void Kelto_Entity_System::ApplyRadialForce(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(pxMessage, "Null message");
    if (!pxMessage)
        return;
    u32 uForceID = 0;
    u32 uIgnoreGuid = KELTO_GUID_UNREGISTERED;
    u32 uTargetGuid = KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (pxMessage->GetID() == KELTO_MSG_APPLY_RADIAL_FORCE)
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 8))
            return;
        u32 uSourceGuid = 0;
        pxMessage->ReadU32(0, uSourceGuid);
        pxMessage->ReadU32(4, uForceID);
        if (!FindForceSourcePosition(uSourceGuid, xPosition))
        {
            KELTO_ASSERTF(false,
                          "Can't find Source pos object in Apply Radial Impulse message! (Guid %d). Set it in Message "
                          "Editor.",
                          (int)uSourceGuid);
            if (!FindForceSourcePosition(pxMessage->GetFromGuid(), xPosition))
            {
                KELTO_ASSERTF(false,
                              "Can't even find the sender of Apply Radial Impulse message! (Guid %d). Apply Radial "
                              "Impulse will have no effect!",
                              (int)pxMessage->GetFromGuid());
                return;
            }
        }
    }
    else if (pxMessage->GetID() == KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED)
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 24))
            return;
        f32 afCentre[3] = {0.0f, 0.0f, 0.0f};
        for (u32 i = 0; i < 3; ++i)
            pxMessage->ReadF32(4 * i, afCentre[i]);
        xPosition = Kelto_Vector_3(afCentre[0], afCentre[1], afCentre[2]);
        pxMessage->ReadU32(12, uForceID);
        pxMessage->ReadU32(16, uIgnoreGuid);
        pxMessage->ReadU32(20, uTargetGuid);
    }
    else
    {
        KELTO_ASSERT(false, "Unknown message ID.");
        return;
    }
    Kelto_ApplyForceData xForce;
    if (!xForce.ReadFromBlueprint(uForceID))
        return;
    if (uTargetGuid == KELTO_GUID_UNREGISTERED)
    {
        ApplyRadialForceToAll(xForce, xPosition, pxMessage->GetFromGuid(), uIgnoreGuid);
        return;
    }
    KELTO_ASSERTF(uTargetGuid != uIgnoreGuid, "Target (%u) for ApplyRadialForce is also set to be ignored.", uTargetGuid);
    if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uTargetGuid, true))
        pxContainer->ApplyRadialForce(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), xForce,
                                      pxMessage->GetFromGuid(), -1);
    Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(uTargetGuid);
    if (pxTarget && (pxTarget->GetPosition() - xPosition).Magnitude() <= xForce.m_fFarDistance)
        pxTarget->ApplyForceFromPoint(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xForce, pxMessage->GetFromGuid());
}

bool Kelto_Entity_System::FindForceSourcePosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    if (Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
    {
        rxPosition = pxObject->GetPosition();
        return true;
    }
    if (const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, true))
    {
        rxPosition = pxContainer->GetAveragePhysicsPosition();
        return true;
    }
    return false;
}

void Kelto_Entity_System::SetServerDeliveryHook(DeliveryHook pfnHook) { s.pfnServerDeliveryHook = pfnHook; }

void Kelto_Entity_System::SetClientMessageList(ClientMessageList pfnList) { s.pfnClientMessageList = pfnList; }

void Kelto_Entity_System::SetRadialForceHook(RadialForceHook pfnHook) { s.pfnRadialForceHook = pfnHook; }

void Kelto_Entity_System::CollectRadialForceOwners(const Kelto_Vector_3& xPosition, f32 fRadius,
                                                   Kelto_PhysicsResultGuids& rxOwners)
{
    const Kelto_Bounding_Box xBox(xPosition.x - fRadius, xPosition.x + fRadius, xPosition.y - fRadius,
                                  xPosition.y + fRadius, xPosition.z - fRadius, xPosition.z + fRadius);
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(xBox, true, true, true, true);
    rxOwners.m_uNumResults = 0;
    for (Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
        rxOwners.Add(pxNode->GetObject()->GetOwnerGuid());
    rxOwners.SortAndRemoveDuplicates();
}

void Kelto_Entity_System::ApplyRadialForceToAll(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xPosition,
                                                u32 uSenderGuid, u32 uIgnoreGuid)
{
    if (s.pfnRadialForceHook)
    {
        s.pfnRadialForceHook(xForce, xPosition, uSenderGuid, uIgnoreGuid);
        return;
    }
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "ApplyRadialForce can only be done on the server!");
        return;
    }
    Kelto_PhysicsResultGuids xOwners;
    CollectRadialForceOwners(xPosition, xForce.m_fFarDistance, xOwners);
    for (u32 i = 0; i < xOwners.m_uNumResults; ++i)
    {
        const u32 uOwner = xOwners.m_axResults[i].m_uGuid;
        if (uOwner == KELTO_GUID_UNREGISTERED || uOwner == uIgnoreGuid)
            continue;
        if (Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uOwner))
            pxObject->ApplyForceFromPoint(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xForce, uSenderGuid);
        else if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uOwner, true))
            pxContainer->ApplyRadialForce(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                          xForce, uSenderGuid, -1);
    }
}
