/*
 * Handles messages addressed to the server and answers property requests by GUID. A message passes
 * the gate for client messages, then the cases handled here, then the platform, and what is left
 * goes to the game's handler. Property calls ask the game's hook first and fall back to the entity
 * objects or the server's own two values. The hooks, the gate and the drop counter are static
 * state shared by all callers, so the game has to install its gate before clients send.
 */
#include "kelto/independent/network/kelto_server.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_presentationmessages.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace
{
// Owns one copy of a hook; the copies go when the program ends.
template <class THook> class HookHolder
{
public:
    ~HookHolder() { delete m_pxHook; }
    // Keeps a clone, so the caller still owns what it passed in. The old copy is deleted at once,
    // which means a hook must not replace itself from inside its own Call.
    void Install(const THook* pxHook)
    {
        delete m_pxHook;
        m_pxHook = (pxHook && !pxHook->IsEmpty()) ? pxHook->Clone() : nullptr;
    }
    THook* Get() const { return m_pxHook; }

private:
    THook* m_pxHook = nullptr;
};

HookHolder<Kelto_Server_GetPropertyHook> s_xGetHook;
HookHolder<Kelto_Server_SetPropertyHook> s_xSetHook;
HookHolder<Kelto_Server_EnumeratePropertiesHook> s_xEnumerateHook;
// Null until the game sets one, and null means that client messages handled here are dropped.
Kelto_Server_ClientMessageGate s_pfnClientGate = nullptr;
Kelto_ReportLimiter s_xUngated;

// The messages this class answers itself, before the game's handler sees them.
bool IsHandledHere(u16 usID)
{
    // This list has to match the cases in HandleMessage. A case added there and not here would act
    // on client messages without asking the gate.
    switch (usID)
    {
    case KELTO_MSG_APPLY_RADIAL_FORCE:
    case KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED:
    case KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION:
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
    case KELTO_MSG_SKIP_CUTSCENES:
    case KELTO_MSG_TRIGGER_ACTION: return true;
    default: return false;
    }
}

// A client's message meets the game's gate before anything here acts on it.
bool IsTakenFromClient(const Kelto_Message& rxMessage)
{
    // Messages made on this machine pass, and so do those that go on to the platform or the game.
    if (!rxMessage.IsReceived() || !IsHandledHere(rxMessage.GetID()))
        return true;
    if (s_pfnClientGate)
        return s_pfnClientGate(rxMessage);
    // The drop is counted as well as reported, and GetNumUngatedClientMessages reads the count
    // from the same limiter.
    KELTO_LIMITED_ASSERTF(s_xUngated, "Dropped %s from machine %d (From %u): no gate for client messages.",
                          Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)rxMessage.GetSourceMachine(),
                          rxMessage.GetFromGuid());
    return false;
}

// Both ends belong to the range.
bool IsPlayerRange(u32 uGuid)
{
    return uGuid >= KELTO_GUID_CLIENT_START && uGuid <= KELTO_GUID_CLIENT_END;
}

// The server object of a player or entity GUID.
Kelto_Entity* FindPropertyObject(u32 uGuid)
{
    // An entity with this GUID wins. Otherwise the GUID is tried as the puppet of an actor
    // controller, and the result can be null.
    if (Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true))
        return pxEntity;
    return Kelto_ServerEntity_ActorController::FindByPuppet(uGuid);
}
} // namespace

void Kelto_Server::SetGetPropertyHook(const Kelto_Server_GetPropertyHook* pxHook) { s_xGetHook.Install(pxHook); }
void Kelto_Server::SetSetPropertyHook(const Kelto_Server_SetPropertyHook* pxHook) { s_xSetHook.Install(pxHook); }
void Kelto_Server::SetEnumeratePropertiesHook(const Kelto_Server_EnumeratePropertiesHook* pxHook)
{
    s_xEnumerateHook.Install(pxHook);
}

void Kelto_Server::SetClientMessageGate(Kelto_Server_ClientMessageGate pfnGate) { s_pfnClientGate = pfnGate; }
u32 Kelto_Server::GetNumUngatedClientMessages() { return s_xUngated.GetCount(); }

// The first stage that takes the message ends its way. Null and gated messages are dropped before
// anything reads them further.
void Kelto_Server::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || !IsTakenFromClient(*pxMessage))
        return;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_APPLY_RADIAL_FORCE:
    case KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED:
        Kelto_Entity_System::ApplyRadialForce(pxMessage);
        return;
    case KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION:
        // The dynamic music system takes its messages from the slot it installs itself in.
        Kelto_PresentationMessages::ToDynamicMusic(pxMessage);
        return;
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, KELTO_GUID_UNREGISTERED, false, true);
        return;
    case KELTO_MSG_SKIP_CUTSCENES:
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES, KELTO_GUID_UNREGISTERED, false,
                                      true);
        return;
    case KELTO_MSG_TRIGGER_ACTION:
        // An empty message is left out before the size check, and one that fails the check is
        // ignored too, so the hash is read from a payload that holds its four bytes.
        if (pxMessage->GetDataSize() != 0 && Kelto_Network::CheckDataSize(pxMessage, 4))
        {
            u32 uActionHash = 0;
            pxMessage->ReadU32(0, uActionHash);
            Kelto_ServerEntity_ActionTrigger::TriggerAction(uActionHash);
        }
        return;
    default:
        break;
    }
    // True means the platform has consumed the message, so the game does not see it.
    if (Platform_Network_HandleServerMessage(pxMessage))
        return;
    Kelto_Network_MessageHandler pfnHandler = Kelto_Network::GetProjectServerMessageHandler();
    KELTO_ASSERT(pfnHandler, "This machine has been set to be server, but no server message handler has been provided "
                             "for this project.");
    if (pfnHandler)
        pfnHandler(pxMessage);
}

// Returns false when nobody knows the property, and the built-in paths then leave the value to
// whoever was asked.
bool Kelto_Server::GetProperty(u32 uGuid, u32 uPropertyID, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xContext)
{
    // A hook that returns false lets the built-in lookup run. It sees the GUID as the caller gave
    // it, before the player GUID is replaced.
    if (Kelto_Server_GetPropertyHook* pxHook = s_xGetHook.Get())
        if (pxHook->Call(uGuid, uPropertyID, rxValue, xContext))
            return true;
    // The general player GUID stands for the first client GUID here. This has to come before the
    // range test for the request to be taken as a player's.
    if (uGuid == KELTO_GUID_PLAYER)
        uGuid = KELTO_GUID_CLIENT_START;
    if (IsPlayerRange(uGuid))
    {
        Kelto_Entity* pxObject = FindPropertyObject(uGuid);
        return pxObject && pxObject->GetProperty(uPropertyID, rxValue, xContext);
    }
    if (uGuid != KELTO_GUID_SERVER)
        return false;
    if (uPropertyID == PROPERTY_GAME_TIME)
    {
        rxValue = Kelto_Any_Type(Kelto_Timers::GetSyncedTime());
        return true;
    }
    if (uPropertyID == PROPERTY_TIME_SCALE)
    {
        rxValue = Kelto_Any_Type(Kelto_Timers::GetGameTimeScale());
        return true;
    }
    return false;
}

// The server's own two properties cannot be written here unless the hook takes them, since a GUID
// outside the player range is refused. The context goes to the hook and not to the object.
bool Kelto_Server::SetProperty(u32 uGuid, u32 uPropertyID, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xContext)
{
    if (Kelto_Server_SetPropertyHook* pxHook = s_xSetHook.Get())
        if (pxHook->Call(uGuid, uPropertyID, xValue, xContext))
            return true;
    // Writing through GUID 3 reaches the same object that reading does.
    if (uGuid == KELTO_GUID_PLAYER)
        uGuid = KELTO_GUID_CLIENT_START;
    if (!IsPlayerRange(uGuid))
        return false;
    Kelto_Entity* pxObject = FindPropertyObject(uGuid);
    return pxObject && pxObject->SetProperty(uPropertyID, xValue);
}

void Kelto_Server::EnumerateProperties(u32 uGuid, Kelto_PropertySink& rxSink)
{
    // Unlike the get and set hooks, this one adds to the list and does not replace the built-in
    // part.
    if (Kelto_Server_EnumeratePropertiesHook* pxHook = s_xEnumerateHook.Get())
        pxHook->Call(uGuid, rxSink);
    // The list made here holds the server's two values. Properties of players and entities come
    // from the hook.
    if (uGuid != KELTO_GUID_SERVER)
        return;
    rxSink.AddProperty(PROPERTY_TIME_SCALE, Kelto_Any_Type(Kelto_Timers::GetGameTimeScale()), 3, 1, "Time Scale",
                       "The current game time scale.");
    rxSink.AddProperty(PROPERTY_GAME_TIME, Kelto_Any_Type(Kelto_Timers::GetSyncedTime()), 3, 1, "Game Time",
                       "The current game time.");
}
