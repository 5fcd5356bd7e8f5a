/*
 * Keeps outgoing messages in one fixed array, in the order they were added, and lets them go by
 * delay, by step or by group. AddMessage stamps an entry with the group last opened by NewGroup,
 * so a shot has to open its group before its messages are added. Update runs the delays down but
 * holds back the group of a running bullet camera, which ReleaseGroupUpTo or FlushGroup can let
 * out meanwhile. Sending and freeing first ask whether the network layer is still up, as the held
 * pointers die with it.
 */
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
struct Entry
{
    Kelto_Message* pxMessage;
    f32 fDelay;
    // Step 0 is not above any step ReleaseGroupUpTo can be given, so such an entry leaves with any
    // release of its group.
    u32 uStep;
    u32 uGroup;
};

struct BufferState
{
    Entry axEntries[Talmor_MessageBuffer::CAPACITY] = {};
    u32 uCount = 0;
    bool bActive = false;
    u32 uCurrentGroup = 0;
};

BufferState& S()
{
    static BufferState s_xState;
    return s_xState;
}

// Messages live in the network layer's pool, which takes them (and their data) with it when
// the layer shuts down: a held pointer is then dangling and is dropped without a touch, never
// sent later into a pool that may have been made anew.
bool DropAllWhenNetworkGone()
{
    BufferState& s = S();
    if (Kelto_Network::IsNetworkInitialised())
        return false;
    for (u32 u = 0; u < s.uCount; ++u)
        s.axEntries[u] = Entry();
    s.uCount = 0;
    return true;
}

// Sending hands the message to the network layer, which frees it afterwards.
void Send(Kelto_Message* pxMessage)
{
    if (pxMessage && Kelto_Network::IsNetworkInitialised())
        Kelto_Network::SendMessage(pxMessage, true, true);
}

// Keeps the later entries in their order.
void RemoveAt(u32 uIndex)
{
    BufferState& s = S();
    for (u32 u = uIndex + 1; u < s.uCount; ++u)
        s.axEntries[u - 1] = s.axEntries[u];
    --s.uCount;
    s.axEntries[s.uCount] = Entry();
}

// fnTake may change the entry even when it answers false; Update uses this to run the delay down.
template <class Predicate>
void SendAndRemoveIf(Predicate&& fnTake)
{
    BufferState& s = S();
    if (DropAllWhenNetworkGone())
        return;
    for (u32 u = 0; u < s.uCount;)
    {
        if (fnTake(s.axEntries[u]))
        {
            // The pointer is read before RemoveAt, which moves the next entry into slot u; for the
            // same reason u does not advance here.
            Kelto_Message* pxMessage = s.axEntries[u].pxMessage;
            RemoveAt(u);
            Send(pxMessage);
        }
        else
            ++u;
    }
}

bool HeldGroup(u32& ruGroup)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (!pxPlayer || !pxPlayer->IsBulletCameraActive())
        return false;
    ruGroup = pxPlayer->GetBulletCameraGroup();
    return true;
}

// Whether the flush sends the entry now; environment damage is first copied to the other player.
bool FlushNow(Entry& rxEntry)
{
    Kelto_Message* pxMessage = rxEntry.pxMessage;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED:
    {
        Talmor_EntityDamage_RequestVictim xRequest;
        if (!Talmor_EntityDamage_Message_RequestVictim::Read(xRequest, *pxMessage))
            return false;
        // It goes once the victim's client actor exists; until then it waits for its delay.
        return Talmor_ClientEntity_Actor::FindByGUID(xRequest.m_uVictimGuid) != nullptr;
    }
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
    {
        // The copy goes to the other player at once, while the original is readdressed to this
        // player and stays held, so the local effect keeps its delay.
        Kelto_Message* pxCopy = Kelto_Network::CopyMessage(pxMessage, false);
        if (pxCopy)
        {
            pxCopy->SetToGuid(Talmor_Game_Core::GetOtherPlayerGuid());
            Send(pxCopy);
        }
        pxMessage->SetToGuid(Talmor_Game_Core::GetPlayerGuid());
        return false;
    }
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED:
        return Talmor_ClientEntity_Actor::FindByGUID(pxMessage->GetToGuid()) != nullptr;
    default:
        return true;
    }
}
} // namespace

void Talmor_MessageBuffer::Initialise()
{
    S().bActive = true;
    S().uCurrentGroup = 0;
}

void Talmor_MessageBuffer::Shutdown()
{
    BufferState& s = S();
    if (s.bActive && !DropAllWhenNetworkGone())
    {
        // Held messages still belong to the buffer, so they are freed unsent while the pool
        // exists.
        for (u32 u = 0; u < s.uCount; ++u)
        {
            Kelto_Network::FreeMessage(s.axEntries[u].pxMessage);
            s.axEntries[u] = Entry();
        }
        s.uCount = 0;
    }
    s.bActive = false;
}

void Talmor_MessageBuffer::Update()
{
    if (DropAllWhenNetworkGone())
        return;
    u32 uHeld = 0;
    const bool bHeld = HeldGroup(uHeld);
    const f32 fFrame = Kelto_Timers::GetGameFrameTime();
    // The delay keeps running while the camera holds the group, so entries that ran out meanwhile
    // go at the first Update after the camera ends.
    SendAndRemoveIf([&](Entry& rxEntry) {
        rxEntry.fDelay -= fFrame;
        return rxEntry.fDelay <= 0.0f && !(bHeld && rxEntry.uGroup == uHeld);
    });
}

u32 Talmor_MessageBuffer::NewGroup()
{
    BufferState& s = S();
    // A counter at 0 is lifted to 1 and then incremented, giving 2, 3, 4 and so on; group 0 is
    // left to messages added before any NewGroup.
    if (s.uCurrentGroup == 0)
        s.uCurrentGroup = 1;
    return ++s.uCurrentGroup;
}

void Talmor_MessageBuffer::AddMessage(Kelto_Message* pxMessage, f32 fDelaySeconds, u32 uStep)
{
    BufferState& s = S();
    if (!pxMessage || DropAllWhenNetworkGone())
        return;
    // With 32 entries held the next message is sent at once instead of being lost, which puts it
    // ahead of those still waiting.
    if (s.uCount >= CAPACITY)
    {
        Kelto_DebugPrintf("%s\n", "Talmor_MessageBuffer overflowed, message not delayed");
        fDelaySeconds = 0.0f;
    }
    if (fDelaySeconds <= 0.0f)
    {
        Send(pxMessage);
        return;
    }
    s.axEntries[s.uCount++] = {pxMessage, fDelaySeconds, uStep, s.uCurrentGroup};
}

void Talmor_MessageBuffer::ReleaseGroupUpTo(u32 uStep, u32 uGroup)
{
    // Delays don't matter here: releasing up to step 2 sends steps 0, 1 and 2 of the group, in the
    // order they were added.
    SendAndRemoveIf([&](Entry& rxEntry) { return rxEntry.uGroup == uGroup && rxEntry.uStep <= uStep; });
}

void Talmor_MessageBuffer::ShiftGroupSteps(u32 uStep, u32 uGroup)
{
    BufferState& s = S();
    for (u32 u = 0; u < s.uCount; ++u)
    {
        Entry& rxEntry = s.axEntries[u];
        // With uStep 3, steps 3 and 4 become 2 and 3 while 2 stays as it is. The test against 0
        // keeps the unsigned step from wrapping.
        if (rxEntry.uGroup == uGroup && rxEntry.uStep != 0 && rxEntry.uStep >= uStep)
            --rxEntry.uStep;
    }
}

void Talmor_MessageBuffer::DiscardMessages(u16 usMessageID, u32 uGroup, u32 uStep)
{
    BufferState& s = S();
    if (DropAllWhenNetworkGone())
        return;
    for (u32 u = 0; u < s.uCount;)
    {
        Entry& rxEntry = s.axEntries[u];
        if (rxEntry.uGroup == uGroup && rxEntry.pxMessage->GetID() == usMessageID &&
            (uStep == 0 || rxEntry.uStep == uStep))
        {
            Kelto_Message* pxMessage = rxEntry.pxMessage;
            RemoveAt(u);
            Kelto_Network::FreeMessage(pxMessage);
        }
        else
            ++u;
    }
}

void Talmor_MessageBuffer::FlushGroup(u32 uGroup)
{
    // The group test comes first, as FlushNow copies and readdresses environment damage and must
    // not touch other groups.
    SendAndRemoveIf([&](Entry& rxEntry) { return rxEntry.uGroup == uGroup && FlushNow(rxEntry); });
}

bool Talmor_MessageBuffer::IsActive()
{
    return S().bActive;
}

u32 Talmor_MessageBuffer::GetNumHeld()
{
    return S().uCount;
}

bool Talmor_MessageBuffer::GetHeld(u32 uIndex, u32& ruStep, u32& ruGroup)
{
    if (uIndex >= S().uCount)
        return false;
    ruStep = S().axEntries[uIndex].uStep;
    ruGroup = S().axEntries[uIndex].uGroup;
    return true;
}
