/*
 * Lets one entity, the controller, stand in for another, its puppet, which it knows only by GUID.
 * On the server, a fixed set of messages and nearly all property access are passed on to the
 * puppet, and the GUID is saved with the controller and sent to its client counterpart.
 * ChangePuppetGuid keeps the GUID field and the puppet index in step; loading fills the field
 * alone, so PostLoadInitialise has to run afterwards to make the controller findable by puppet.
 * The client side takes over a GUID only from an update newer than the last one.
 */
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"

#include <list>
#include <utility>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
Kelto_HashedList<Kelto_ServerEntity_ActorController>& ServerList()
{
    // Built on first use, so a controller constructed during static initialisation still finds its
    // list ready.
    static Kelto_HashedList<Kelto_ServerEntity_ActorController> s_xList(4);
    return s_xList;
}

Kelto_HashedList<Kelto_ClientEntity_ActorController>& ClientList()
{
    static Kelto_HashedList<Kelto_ClientEntity_ActorController> s_xList(2);
    return s_xList;
}

// Controllers by puppet GUID: 16 rows (GUID & 15), new entries in front, so a
// lookup finds the newest controller of a puppet; each controller removes
// only its own entry.
typedef std::list<std::pair<u32, Kelto_ServerEntity_ActorController*>> PuppetRow;

PuppetRow& Row(u32 uPuppetGuid)
{
    static PuppetRow s_axRows[Kelto_ServerEntity_ActorController::PUPPET_ROWS];
    // The mask picks a valid row only while PUPPET_ROWS is a power of two. GUIDs 0x13 and 0x23
    // both land in row 3, which is why each entry also holds the full GUID for FindByPuppet to
    // compare.
    return s_axRows[uPuppetGuid & (Kelto_ServerEntity_ActorController::PUPPET_ROWS - 1)];
}

// Decides which messages the controller passes on. An ID that is not listed here goes to the
// controller's own base class, so a new message meant for puppets has to be added.
bool IsPuppetMessage(u16 usID)
{
    switch (usID)
    {
    case KELTO_MSG_VESK_CREATE_GOAL:
    case KELTO_MSG_VESK_SET_PAUSED:
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_SET_NODE_PARAMS:
    case KELTO_MSGID_TELEPORT_ENTITY:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    case KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_USE_NODE:
    case KELTO_MSG_ATTACHMENT_CREATE:
    case KELTO_MSG_ATTACHMENT_DESTROY:
    case KELTO_MSG_ATTACHMENT_DETACH:
    case KELTO_MSG_ATTACHMENT_HIDE:
    case KELTO_MSG_ATTACHMENT_UNHIDE:
    case KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL: return true;
    default: return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Server

Kelto_ServerEntity_ActorController::Kelto_ServerEntity_ActorController(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_uPuppetGuid(KELTO_GUID_UNREGISTERED)
{
    ServerList().AddToList(this, true);
}

Kelto_ServerEntity_ActorController::~Kelto_ServerEntity_ActorController()
{
    ServerList().RemoveFromList(this);
    if (m_uPuppetGuid != KELTO_GUID_UNREGISTERED)
        RemovePuppetEntry();
}

Kelto_ServerEntity_ActorController* Kelto_ServerEntity_ActorController::Find(u32 uGuid)
{
    return ServerList().FindEntity(uGuid, true);
}

Kelto_ServerEntity_ActorController* Kelto_ServerEntity_ActorController::FindByPuppet(u32 uPuppetGuid)
{
    for (const auto& rxEntry : Row(uPuppetGuid))
        if (rxEntry.first == uPuppetGuid)
            return rxEntry.second;
    return nullptr;
}

void Kelto_ServerEntity_ActorController::RemovePuppetEntry()
{
    // The field selects the row, so this has to run before the field changes: on a switch from
    // 0x21 to 0x35 the entry sits in row 1, while a search after the assignment would look in row
    // 5. A controller without an entry passes through with no effect.
    PuppetRow& rxRow = Row(m_uPuppetGuid);
    for (PuppetRow::iterator it = rxRow.begin(); it != rxRow.end(); ++it)
        if (it->second == this)
        {
            rxRow.erase(it);
            return;
        }
}

void Kelto_ServerEntity_ActorController::AddPuppetEntry() { Row(m_uPuppetGuid).emplace_front(m_uPuppetGuid, this); }

void Kelto_ServerEntity_ActorController::ChangePuppetGuid(u32 uGuid)
{
    if (m_uPuppetGuid != KELTO_GUID_UNREGISTERED)
        RemovePuppetEntry();
    m_uPuppetGuid = uGuid;
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return;
    // Checked before the entry is added, or the controller would find itself. Its own former entry
    // is already gone, so setting the same GUID again does not trip the assertion.
    KELTO_ASSERT(!FindByPuppet(uGuid), "Kelto_ServerEntity_ActorController::ChangePuppetGuid - puppet already being controlled");
    AddPuppetEntry();
}

void Kelto_ServerEntity_ActorController::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    // The index stays as it is when the puppet already has a controller, be it this one after an
    // earlier call or another.
    if (FindByPuppet(m_uPuppetGuid))
        return;
    const u32 uLoaded = m_uPuppetGuid;
    // Loading set the field without adding an index entry. Going back to unregistered matches that
    // state, so ChangePuppetGuid has no old entry to look for and only adds the new one; a loaded
    // GUID that is itself unregistered adds none.
    m_uPuppetGuid = KELTO_GUID_UNREGISTERED;
    ChangePuppetGuid(uLoaded);
}

bool Kelto_ServerEntity_ActorController::IsMessageForPuppet(const Kelto_Message* pxMessage)
{
    return pxMessage && IsPuppetMessage(pxMessage->GetID());
}

bool Kelto_ServerEntity_ActorController::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsMessageForPuppet(pxMessage))
    {
        // The sender and the delivery mode are taken from the original message. It counts as
        // handled from here on, whether or not the puppet can be found.
        Kelto_Network::ForwardMessage(pxMessage, m_uPuppetGuid, pxMessage->GetFromGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), true);
        return true;
    }
    return Kelto_Entity_Server::HandleMessage(pxMessage);
}

bool Kelto_ServerEntity_ActorController::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_ActorController || Kelto_Entity_Server::IsClassification(usClassification);
}

bool Kelto_ServerEntity_ActorController::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                     const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_PUPPET)
    {
        Kelto_Entity_Server* pxPuppet = Kelto_Entity_System::FindServerEntity(m_uPuppetGuid, true);
        // A missing puppet still gives an answer, the unregistered GUID with the class of a
        // physical object, and the method returns true. Callers have to look at the GUID to tell
        // the cases apart.
        rxOut = pxPuppet ? Kelto_Any_Type(Kelto_Any_Object(pxPuppet->GetGuid(), pxPuppet->GetClassification()))
                         : Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, KeltoEntityClass_PhysicalObject));
        return true;
    }
    // Has to come before the hand-over below, which would answer with the puppet's GUID instead of
    // the controller's.
    if (uPropertyID == PROPERTY_GUID)
        return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
    Kelto_Entity_Server* pxPuppet = Kelto_Entity_System::FindServerEntity(m_uPuppetGuid, true);
    return pxPuppet ? pxPuppet->GetProperty(uPropertyID, rxOut, xArgument) : false;
}

bool Kelto_ServerEntity_ActorController::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    Kelto_Entity_Server* pxPuppet = Kelto_Entity_System::FindServerEntity(m_uPuppetGuid, true);
    // The controller stores no value itself: without a puppet the value is dropped and the caller
    // gets false.
    return pxPuppet ? pxPuppet->SetProperty(uPropertyID, xValue) : false;
}

void Kelto_ServerEntity_ActorController::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_Entity_Server::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_PUPPET,
                       Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, KeltoEntityClass_PhysicalObject)), 3, 1,
                       "Puppet", "The object created by this controller at run-time.");
    // A puppet's properties are those of a physical object with its brain: a temporary one lists them.
    Kelto_ServerEntity_PhysicalObject* pxTemporary = Kelto_ServerEntity_PhysicalObject::FromEntity(
        Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_PhysicalObject, KELTO_GUID_UNREGISTERED));
    if (pxTemporary)
    {
        // The brain has to exist before the listing for its properties to appear in it.
        pxTemporary->CreateAndInitialiseBrain();
        pxTemporary->EnumerateProperties(rxSink);
        pxTemporary->MarkForDestruction();
    }
}

void Kelto_ServerEntity_ActorController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERT(false, "Kelto_ServerEntity_ActorController::ReadFromChunkStream - bad chunk version");
        // Leaves before the base class reads anything, so the puppet GUID keeps its former value.
        return;
    }
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // Fills the field only; FindByPuppet does not return this controller for the loaded GUID until
    // PostLoadInitialise has added the entry.
    xStream >> m_uPuppetGuid;
}

void Kelto_ServerEntity_ActorController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Version, base data and puppet GUID must be written in the order in which ReadFromChunkStream
    // takes them. It accepts version 0 alone, so a new layout means changing both methods
    // together.
    u32 uVersion = 0;
    xStream << uVersion;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uPuppetGuid;
}

void Kelto_ServerEntity_ActorController::SendClientUpdate()
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Kelto_Msg_ActorController_ClientUpdate::SIZE,
                                                              GetClassification());
    if (!pxMessage)
        return;
    // The client's HandleMessage reads the GUID from this same offset, and the record must have
    // exactly the size allocated above.
    pxMessage->WriteU32(0, m_uPuppetGuid);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// ---------------------------------------------------------------------------
// Client

Kelto_ClientEntity_ActorController::Kelto_ClientEntity_ActorController(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false),
      m_uPuppetGuid(KELTO_GUID_UNREGISTERED), m_fLastUpdateTime(0.0f)
{
    ClientList().AddToList(this, true);
}

Kelto_ClientEntity_ActorController::~Kelto_ClientEntity_ActorController() { ClientList().RemoveFromList(this); }

Kelto_ClientEntity_ActorController* Kelto_ClientEntity_ActorController::Find(u32 uGuid)
{
    return ClientList().FindEntity(uGuid, true);
}

bool Kelto_ClientEntity_ActorController::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // An update without data is not taken here and goes on to the base class.
    if (pxMessage->GetID() == KELTO_MSG_CLIENTUPDATE && pxMessage->GetDataSize() > 0)
    {
        // Anything but exactly one record is reported and dropped.
        if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_Msg_ActorController_ClientUpdate::SIZE))
            return true;
        Kelto_Msg_ActorController_ClientUpdate xUpdate;
        pxMessage->ReadU32(0, xUpdate.m_uPuppetGuid);
        // The result is not used: an outdated update is ignored but still counts as handled.
        ApplyPuppetUpdate(xUpdate.m_uPuppetGuid, pxMessage->GetTime());
        return true;
    }
    return Kelto_Entity::HandleMessage(pxMessage);
}

bool Kelto_ClientEntity_ActorController::ApplyPuppetUpdate(u32 uPuppetGuid, float fTime)
{
    // Only a strictly newer update counts: after one stamped 5.0, another at 5.0 or a late one at
    // 4.8 is dropped, while 5.2 is applied. Since the stored time starts at 0.0, a first update
    // must be stamped above zero.
    if (!(fTime > m_fLastUpdateTime))
        return false;
    m_fLastUpdateTime = fTime;
    SetPuppetGuid(uPuppetGuid);
    return true;
}
