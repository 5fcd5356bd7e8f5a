/*
 * Runs one carried item: its count, its attachment on the owner, and the states that lead from put
 * away through idle to in use and back. The Begin and Progress methods do not enter a state
 * themselves; they record the next one through ChangeState, and RunStateUpdate applies it before
 * it runs the server or client update. Origin and destination describe the whole movement, while
 * the current state is one step of it. The master copy announces the start and end of a use in a
 * packed message, and HandleMessage turns that into the same Begin calls on a slave.
 */
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_tripmine.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 uKEY_ATTACHMENT = 0x8AF75923;
const u32 uKEY_MAX_QUANTITY = 0x28B065EF;
const u32 uKEY_QUANTITY = 0x1A7037CF;
const u32 uKEY_ITEM_TYPE = 0x51DDE356;
const u32 uKEY_HASH_PARAMETER = 0x8B16AD2F;
const u32 uKEY_SLOT = 0xBA8879A4;
const u32 uKEY_DISPLAY_NAME = 0x07D3E1FD;

// The item type read from the blueprint is the index into the table below, so usable types run
// from 0 to 15.
const s32 iNUM_ITEM_TYPES = 16;
// A null entry means that CreateItem falls back on its built-in choice for the type. One table
// serves all items.
Talmor_Inventory_Item::CreateFunction s_apfnCreate[iNUM_ITEM_TYPES] = {};

// One limiter for all items, so reports of short messages are held down as a whole and not item by
// item.
Kelto_ReportLimiter s_xShortItemPayload;

// Counts read from blueprints and old saves are floats; nearest, ties to even, never wrapping.
u32 RoundCount(f32 fValue)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const f32 fRounded = std::nearbyint(fValue);
    // Negated on purpose: a comparison with NaN is false, so NaN also gives 0 here instead of
    // reaching the cast.
    if (!(fRounded > 0.0f))
        return 0;
    // The bound is 2^32 - 256, the largest float below 2^32. The next float is 2^32 itself, which
    // a u32 cannot hold, and casting it would be undefined.
    if (fRounded >= 4294967040.0f)
        return 0xFFFFFFFFu;
    return static_cast<u32>(fRounded);
}

// Compares with the room left before it adds, because a wrapped sum could no longer be told from a
// small one. With uA at 0xFFFFFFF0 the room is 15, so adding 32 gives 0xFFFFFFFF and not 16.
u32 SaturatingAdd(u32 uA, u32 uB) { return uB > 0xFFFFFFFFu - uA ? 0xFFFFFFFFu : uA + uB; }

const Kelto_UnicodeChar s_wszUnknownName[] = u"????";
// The container state an item's attachment takes: "On".
const u32 uATTACHMENT_STATE_ON = 3551;
} // namespace

// ---------------------------------------------------------------------------
// Message payload

u32 Talmor_ItemMessage_Payload::PackTransition(u32 uTransition)
{
    // The three Pack results are ORed into one word: transition in bits 0 to 7, usage in bits 8 to
    // 15, quantity in bits 16 to 31. Transition 2, usage 1 and quantity 30 give 0x001E0102. The
    // mask keeps an oversized value out of its neighbours' bits.
    KELTO_ASSERTF(uTransition < (1u << 8), "Not enough bits in message transition type %d", (int)uTransition);
    return uTransition & 0xFFu;
}

u32 Talmor_ItemMessage_Payload::PackUsage(u32 uUsageType)
{
    KELTO_ASSERTF(uUsageType < (1u << 8), "Not enough bits in message for usage type %d", (int)uUsageType);
    return (uUsageType & 0xFFu) << 8;
}

u32 Talmor_ItemMessage_Payload::PackQuantity(u32 uQuantity)
{
    // The count must stay below 65536. Only the low sixteen bits are packed, so 70000 would arrive
    // as 4464.
    KELTO_ASSERTF(uQuantity < (1u << 16), "Not enough bits in message for quantity %d", (int)uQuantity);
    return (uQuantity & 0xFFFFu) << 16;
}

// The offsets 0, 4 and 8 are those SendItemMessage writes to, so the two must change together. The
// size is tested first, which leaves the fields untouched when the message is too short.
bool Talmor_ItemMessage_Payload::Read(const Kelto_Message& xMessage)
{
    if (xMessage.GetDataSize() < uSIZE)
        return false;
    return xMessage.ReadU32(0, m_uGroupHash) && xMessage.ReadU32(4, m_uItemHash) && xMessage.ReadU32(8, m_uPacked);
}

// ---------------------------------------------------------------------------
// Construction and blueprint

Talmor_Inventory_Item::Talmor_Inventory_Item(s32 iItemClass, Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : m_pxGroup(pxGroup), m_uItemHash(uItemHash), m_uGuid(KELTO_GUID_UNREGISTERED), m_uSlot(0), m_uAttachmentHash(0),
      m_uAttachmentPoint(0), m_uAttachmentID(0), m_uHashParameter(0), m_iItemType(0), m_pwszDisplayName(nullptr), m_uPersistedWord(0),
      m_uQuantity(1), m_uMaxQuantity(1), m_bInfinite(false), m_iItemClass(iItemClass), m_fLastMessageTime(0.0f),
      m_uValidStates(0), m_fTimeInState(0.0f), m_ucPreviousState(INACTIVE), m_ucCurrentState(INACTIVE),
      m_ucNextState(INACTIVE), m_bChangePending(false), m_ucOriginState(INACTIVE), m_ucDestinationState(INACTIVE),
      m_bSuppressMessages(false), m_ucUsageType(UT_NONE), m_ucTransitionType(0), m_ucPendingUsageType(UT_NONE),
      m_ucPendingTransitionType(0), m_ucLastUsageType(UT_NONE)
{
    // A new item knows only these two states. Phases such as ACTIVATING or USING take part once
    // they are added as valid, and FirstValid steps over them until then. The item then enters its
    // group, unless its hash is 0; the derived part is not built yet at that point, so a virtual
    // call on the item from there would not reach a derived override.
    AddValidState(INACTIVE);
    AddValidState(IDLING);
    if (uItemHash != 0 && m_pxGroup)
        m_pxGroup->AddItem(uItemHash, this);
}

Talmor_Inventory_Item::~Talmor_Inventory_Item() {}

void Talmor_Inventory_Item::SetCreateFunction(s32 iItemType, CreateFunction pfnCreate)
{
    // An index outside the table is ignored. Passing null for a type brings its built-in create
    // function back.
    if (iItemType >= 0 && iItemType < iNUM_ITEM_TYPES)
        s_apfnCreate[iItemType] = pfnCreate;
}

// Returns null when the hash has no blueprint, when the type is not one of those listed, or when
// the create function itself returns null.
Talmor_Inventory_Item* Talmor_Inventory_Item::CreateItem(u32 uItemHash, Talmor_Inventory_Group* pxGroup)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uITEM_BLUEPRINT_TYPE, uItemHash);
    if (!pxBlueprint)
        return nullptr;
    const s32 iType = pxBlueprint->GetBlueprintValueInt(uKEY_ITEM_TYPE, 0);
    CreateFunction pfnDefault = nullptr;
    // Only the listed types get past this switch, and they are all below 16, which keeps the table
    // index after it in range.
    switch (iType)
    {
    case 0: pfnDefault = &Talmor_InventoryItem_Health::Create; break;
    case 5:
    case 7:
    case 12: pfnDefault = &Talmor_InventoryItem_Projectile::Create; break;
    case 8:
    case 10: pfnDefault = &Talmor_InventoryItem_Trap::Create; break;
    case 9: pfnDefault = &Talmor_InventoryItem_TripMine::Create; break;
    default:
        KELTO_ASSERT(false, "item has unexpected weapon type");
        return nullptr;
    }
    const CreateFunction pfnCreate = s_apfnCreate[iType] ? s_apfnCreate[iType] : pfnDefault;
    if (!pfnCreate)
        return nullptr;
    Talmor_Inventory_Item* pxItem = pfnCreate(pxGroup, uItemHash);
    // The blueprint values go in once the create function has returned, when the derived object is
    // complete.
    if (pxItem)
        pxItem->InitialiseFromBlueprint();
    return pxItem;
}

const Kelto_Blueprint* Talmor_Inventory_Item::FindBlueprint() const
{
    return Kelto_Blueprint_System::GetBlueprint(uITEM_BLUEPRINT_TYPE, m_uItemHash);
}

// Overwrites the quantity and maximum, so it has to run before a save or client-create stream is
// read into the item, or the restored counts would be lost. Without a blueprint it returns false
// and leaves the fields as they were.
bool Talmor_Inventory_Item::InitialiseFromBlueprint()
{
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Talmor_Inventory_Item::InitialiseFromBlueprint - could not find blueprint %u to initialise from.",
                      m_uItemHash);
        return false;
    }
    m_uAttachmentHash = pxBlueprint->GetBlueprintValueHash(uKEY_ATTACHMENT, 0);
    // RoundCount turns a negative count into 0. The infinite flag does not come from the blueprint
    // and keeps its value.
    m_uMaxQuantity = RoundCount(pxBlueprint->GetBlueprintValueFloat(uKEY_MAX_QUANTITY, 1.0f));
    m_uQuantity = RoundCount(pxBlueprint->GetBlueprintValueFloat(uKEY_QUANTITY, 1.0f));
    m_iItemType = pxBlueprint->GetBlueprintValueInt(uKEY_ITEM_TYPE, 0);
    m_uHashParameter = pxBlueprint->GetBlueprintValueHash(uKEY_HASH_PARAMETER, 0);
    m_uSlot = pxBlueprint->GetBlueprintValueUInt(uKEY_SLOT, 0);
    return true;
}

// Goes through the text pages by position and takes the first one that has the text, so an earlier
// page wins over a later one. Returns null when there is no blueprint or no page has the text.
const Kelto_UnicodeChar* Talmor_Inventory_Item::LookupDisplayName(const Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return nullptr;
    const u32 uTextID = pxBlueprint->GetBlueprintValueHash(uKEY_DISPLAY_NAME, 0);
    for (u32 u = 0; u < Kelto_HashedLocalisedText::GetNumPages(); ++u)
    {
        const Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::GetPageByPosition(u);
        if (pxPage && pxPage->HasString(uTextID))
            return pxPage->GetString(uTextID);
    }
    return nullptr;
}

const Kelto_UnicodeChar* Talmor_Inventory_Item::GetDisplayName()
{
    // Looked up on the first call only. The placeholder is kept in the same way, so the result is
    // never null, and a text page added after a failed lookup does not change the name.
    if (!m_pwszDisplayName)
    {
        m_pwszDisplayName = LookupDisplayName(FindBlueprint());
        if (!m_pwszDisplayName)
            m_pwszDisplayName = s_wszUnknownName;
    }
    return m_pwszDisplayName;
}

// ---------------------------------------------------------------------------
// Where the item lives

Talmor_Inventory_System* Talmor_Inventory_Item::GetParentSystem() const
{
    return m_pxGroup ? m_pxGroup->GetSystem() : nullptr;
}

// An item without a group, or whose group has no system, is neither master, server-side nor
// client-side: all three tests answer false, and the request methods then end in their asserts.
bool Talmor_Inventory_Item::IsMasterCopy() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem && pxSystem->IsMaster();
}

bool Talmor_Inventory_Item::IsServerSideCopy() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem && pxSystem->IsServerSide();
}

bool Talmor_Inventory_Item::IsClientSideCopy() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem && pxSystem->IsClientSide();
}

u32 Talmor_Inventory_Item::GetOwnerGuid() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem ? pxSystem->GetOwnerGuid() : KELTO_GUID_UNREGISTERED;
}

u32 Talmor_Inventory_Item::GetGroupHash() const { return m_pxGroup ? m_pxGroup->GetGroupHash() : 0; }

// uTo is the owner's own GUID when the master announces a change, and the client entities when a
// server-side slave asks for one. The sender is the owner in both cases.
void Talmor_Inventory_Item::SendItemMessage(u16 usID, u32 uPacked, u32 uTo) const
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, Talmor_ItemMessage_Payload::uSIZE, 0);
    // Without a message the transition still happens; the copies catch up with the next one.
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, GetGroupHash());
    pxMessage->WriteU32(4, m_uItemHash);
    pxMessage->WriteU32(8, uPacked);
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(GetOwnerGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// States

u32 Talmor_Inventory_Item::FirstValid(std::initializer_list<u32> xCandidates) const
{
    // The order of the list is the order of preference, which lets an item leave out optional
    // phases. If only INACTIVE and IDLING are valid, the list ACTIVATING, BEGIN_IDLING, IDLING
    // gives IDLING.
    for (u32 uState : xCandidates)
        if (IsValidState(uState))
            return uState;
    return uNO_STATE;
}

bool Talmor_Inventory_Item::ChangeState(u32 uState)
{
    if (!IsValidState(uState))
    {
        KELTO_ASSERT(false, "Cannot change state - the specified state is not valid for this inventory-item.");
        return false;
    }
    // Only a request: the current state stays as it is until ApplyPendingChange runs. There is
    // room for one, so a second call before that replaces the first.
    m_ucNextState = static_cast<u8>(uState);
    m_bChangePending = true;
    return true;
}

bool Talmor_Inventory_Item::ApplyPendingChange()
{
    if (!m_bChangePending)
        return false;
    // A change the hook asks for replaces the one being applied: the item never takes the
    // intermediate state.
    while (m_bChangePending)
    {
        // Cleared before the hook runs, so that the flag being set afterwards can only mean that
        // the hook asked for another change. A hook that asked every time would keep this loop
        // going for ever.
        m_bChangePending = false;
        m_fTimeInState = 0.0f;
        // Copied, because a ChangeState call inside the hook overwrites m_ucNextState. With a use
        // waiting, BEGIN_IDLING to IDLING becomes BEGIN_IDLING to, say, BEGIN_USING, and the
        // previous state is then BEGIN_IDLING.
        const u32 uTo = m_ucNextState;
        OnStateChange(m_ucCurrentState, uTo);
        if (!m_bChangePending)
        {
            m_ucPreviousState = m_ucCurrentState;
            m_ucCurrentState = static_cast<u8>(uTo);
        }
    }
    return true;
}

void Talmor_Inventory_Item::RunStateUpdate(bool bSkip)
{
    // Repeats while the state update asks for a further change, so an item can pass through
    // several states in one frame. Frame time is added only on a pass that applied no change, so a
    // state just entered starts at zero.
    do
    {
        if (!ApplyPendingChange() && !bSkip)
            m_fTimeInState += Kelto_Timers::GetGameFrameTime();

        // The server side is tested first, so a copy that answers yes to both runs the server
        // update only.
        if (IsServerSideCopy())
            bSkip ? SkipServerState() : UpdateServerState();
        else if (IsClientSideCopy())
            bSkip ? SkipClientState() : UpdateClientState();
        else
            KELTO_ASSERT(false, "Cannot find either client or server for this inventory-item.");
    } while (m_bChangePending);
}

bool Talmor_Inventory_Item::Update()
{
    RunStateUpdate(false);
    return true;
}

bool Talmor_Inventory_Item::Skip()
{
    // The old value is put back afterwards instead of false, so a caller that had already silenced
    // the item finds it still silent.
    const bool bWasSuppressed = m_bSuppressMessages;
    m_bSuppressMessages = true;
    RunStateUpdate(true);
    m_bSuppressMessages = bWasSuppressed;
    return true;
}

void Talmor_Inventory_Item::OnStateChange(u32 /*uFrom*/, u32 uTo)
{
    if (uTo != IDLING)
        return;
    // Has to be cleared before the waiting use begins, as BeginUsing asserts that no usage type is
    // set when it starts from IDLING.
    m_ucUsageType = UT_NONE;
    // IDLING is passed in because the current state is still the old one while the hook runs.
    // Passing BEGIN_IDLING, for example, would only put the use back to waiting.
    if (m_ucPendingUsageType != UT_NONE)
        BeginUsing(IDLING, m_ucPendingUsageType, m_ucPendingTransitionType);
}

// Starts the way to IDLING from uFrom and returns false when the item is already on that way, in
// IDLING, or in DEACTIVATING. True means that the first step was requested; ProgressIdling picks
// the later ones.
bool Talmor_Inventory_Item::BeginIdling(u32 uFrom, bool bInstant, u32 uTransition)
{
    if (!CanBeginIdling(bInstant, uTransition))
        return false;
    u32 uTarget = uNO_STATE;
    switch (uFrom)
    {
    case INACTIVE:
        uTarget = bInstant ? FirstValid({IDLING}) : FirstValid({ACTIVATING, BEGIN_IDLING, IDLING});
        break;
    case END_IDLING:
        uTarget = bInstant ? FirstValid({IDLING}) : FirstValid({BEGIN_IDLING, IDLING});
        break;
    case BEGIN_USING:
    case USING:
        // Only item classes below 2 in usage type 1 may drop from a use straight into IDLING. Any
        // other instant request asserts here and then takes the ordinary route through END_USING.
        if (bInstant && m_iItemClass < 2 && m_ucUsageType == 1)
        {
            if (!IsValidState(IDLING))
                return false;
            uTarget = IDLING;
        }
        else
        {
            if (bInstant)
            {
                if (uFrom == BEGIN_USING)
                    KELTO_ASSERT(!bInstant, "Cannot transition from \"BEGIN_USING\" state to \"IDLING\" instantly.");
                else
                    KELTO_ASSERT(!bInstant, "Cannot transition from \"USING\" state to \"IDLING\" instantly.");
            }
            // A server-side copy can cut a use short before it reaches USING. Other copies enter
            // USING first where that state is valid, so even a very short use passes through it
            // there.
            if (uFrom == BEGIN_USING)
                uTarget = IsServerSideCopy() ? FirstValid({END_USING, BEGIN_IDLING, IDLING})
                                             : FirstValid({USING, END_USING, BEGIN_IDLING, IDLING});
            else
                uTarget = FirstValid({END_USING, BEGIN_IDLING, IDLING});
        }
        // Kept now because the usage type is reset once IDLING is reached. A use left during
        // BEGIN_USING is not recorded.
        if (uFrom == USING && uTarget != uNO_STATE)
            m_ucLastUsageType = m_ucUsageType;
        break;
    case BEGIN_IDLING:
    case IDLING:
    case END_USING:
    case DEACTIVATING:
        return false;
    default:
        KELTO_ASSERT(false, "Unexpected state to commence idle from.");
        return false;
    }
    if (uTarget == uNO_STATE)
    {
        KELTO_ASSERT(false, "State \"IDLING\" is not valid - you cannot begin idling.");
        return false;
    }
    ChangeState(uTarget);
    // Coming from INACTIVE is a draw and not the end of a use, so nothing is sent for it. The
    // usage type in the message is still that of the use being ended.
    if (IsMasterCopy() && uFrom != INACTIVE && !m_bSuppressMessages)
        SendItemMessage(TALMOR_MSGID_ITEM_BEGIN_IDLING,
                        Talmor_ItemMessage_Payload::PackTransition(uTransition) |
                            Talmor_ItemMessage_Payload::PackUsage(m_ucUsageType) |
                            Talmor_ItemMessage_Payload::PackQuantity(GetSyncQuantity()),
                        GetOwnerGuid());
    // The origin and destination stay fixed while the current state moves through the steps
    // between; IsIdling and IsUsing rely on them to classify those steps.
    m_ucOriginState = static_cast<u8>(uFrom);
    m_ucDestinationState = IDLING;
    m_ucTransitionType = static_cast<u8>(uTransition & 0xF);
    return true;
}

// Chooses the next step towards IDLING from the current state. IDLING itself and BEGIN_USING are
// not expected here and assert.
bool Talmor_Inventory_Item::ProgressIdling()
{
    u32 uTarget = uNO_STATE;
    switch (m_ucCurrentState)
    {
    case INACTIVE:
        uTarget = FirstValid({ACTIVATING, BEGIN_IDLING, IDLING});
        break;
    case ACTIVATING:
    case END_USING:
        uTarget = FirstValid({BEGIN_IDLING, IDLING});
        break;
    case BEGIN_IDLING:
        uTarget = FirstValid({IDLING});
        break;
    case END_IDLING:
        // Drawn again while still leaving idle to be put away: back the way it came.
        uTarget = FirstValid({BEGIN_IDLING, IDLING});
        break;
    case USING:
        uTarget = FirstValid({END_USING, BEGIN_IDLING, IDLING});
        break;
    // INACTIVE is valid from construction on, so putting away is normally finished first, and the
    // next step leads from INACTIVE back up through ACTIVATING.
    case DEACTIVATING:
        uTarget = FirstValid({INACTIVE, ACTIVATING, BEGIN_IDLING, IDLING});
        break;
    default:
        KELTO_ASSERT(false, "Unexpected state to commence idling from.");
        return false;
    }
    if (uTarget == uNO_STATE)
    {
        KELTO_ASSERT(false, "State \"IDLING\" is not valid - you cannot begin idling.");
        return false;
    }
    return ChangeState(uTarget);
}

bool Talmor_Inventory_Item::BeginUsing(u32 uFrom, u32 uUsageType, u32 uTransition)
{
    // The check binds the master alone. A slave follows what the master has already decided, even
    // if its own check would refuse.
    if (!CanBeginUsing(uUsageType, uTransition) && IsMasterCopy())
        return false;
    const u8 ucUsage = static_cast<u8>(uUsageType & 0xF);
    const u8 ucTransition = static_cast<u8>(uTransition & 0xF);
    switch (uFrom)
    {
    // Not idle yet, so the use waits until OnStateChange sees IDLING. True here means accepted and
    // not begun: no message goes out until the use really starts. Only one use can wait, and a
    // later one replaces it.
    case BEGIN_IDLING:
    case END_USING:
        m_ucPendingUsageType = ucUsage;
        return true;
    case ACTIVATING:
        m_ucPendingUsageType = ucUsage;
        m_ucPendingTransitionType = ucTransition;
        return true;
    // An item that is put away is drawn without the draw phases, and the use then starts from
    // IDLING. The test leaves out a second draw when the step to IDLING is already pending.
    case INACTIVE:
    case DEACTIVATING:
        if (!(m_bChangePending && m_ucNextState == IDLING))
            Activate(true, TRANSITION_ORDINARY);
        m_ucPendingUsageType = ucUsage;
        m_ucPendingTransitionType = ucTransition;
        return true;
    // The one state from which a use starts directly; the phases END_IDLING and BEGIN_USING are
    // passed through when the item has them.
    case IDLING:
    {
        KELTO_ASSERT(GetCurrentUsageType() == UT_NONE, "Usage-type has not been reset.");
        const u32 uTarget = FirstValid({END_IDLING, BEGIN_USING, USING});
        if (uTarget == uNO_STATE)
        {
            KELTO_ASSERT(false, "State \"USING\" is not valid - you cannot begin usage.");
            return false;
        }
        ChangeState(uTarget);
        m_ucUsageType = ucUsage;
        // Without this the same use would start again the next time the item reached IDLING.
        m_ucPendingUsageType = UT_NONE;
        break;
    }
    // The same usage again changes no state. It drops any other use that was waiting, and the code
    // after the switch makes USING the destination again.
    case USING:
        if (ucUsage == m_ucUsageType)
        {
            m_ucPendingUsageType = UT_NONE;
            break;
        }
        {
            // A different usage has to end the present one first. It waits while the item goes
            // back to idle, where OnStateChange clears the old type and begins the new one.
            const u32 uTarget = FirstValid({END_USING, BEGIN_IDLING, IDLING, END_IDLING, BEGIN_USING, USING});
            if (uTarget == uNO_STATE)
            {
                KELTO_ASSERT(false, "State \"USING\" is not valid - you cannot begin usage.");
                return false;
            }
            ChangeState(uTarget);
            m_ucPendingUsageType = ucUsage;
        }
        break;
    // A use is already starting, so a second one is refused and not queued.
    case END_IDLING:
    case BEGIN_USING:
        return false;
    default:
        KELTO_ASSERT(false, "Unexpected state to commence usage from.");
        return false;
    }
    if (IsMasterCopy() && !m_bSuppressMessages)
        SendItemMessage(TALMOR_MSGID_ITEM_BEGIN_USING,
                        Talmor_ItemMessage_Payload::PackTransition(uTransition) |
                            Talmor_ItemMessage_Payload::PackUsage(uUsageType) |
                            Talmor_ItemMessage_Payload::PackQuantity(GetSyncQuantity()),
                        GetOwnerGuid());
    m_ucOriginState = static_cast<u8>(uFrom);
    m_ucDestinationState = USING;
    m_ucTransitionType = ucTransition;
    return true;
}

// Takes the next step into a use that BeginUsing started from IDLING. The usage type and
// destination must already be set, hence the asserts.
bool Talmor_Inventory_Item::ProgressUsage()
{
    KELTO_ASSERT(GetCurrentUsageType() != UT_NONE, "Usage-type has not been set.");
    KELTO_ASSERT(GetDestinationState() == USING, "Destination-state has not been set.");
    u32 uTarget = uNO_STATE;
    switch (m_ucCurrentState)
    {
    case END_IDLING:
        uTarget = FirstValid({BEGIN_USING, USING});
        break;
    case BEGIN_USING:
        uTarget = FirstValid({USING});
        break;
    default:
        KELTO_ASSERT(false, "Unexpected state to commence usage from.");
        return false;
    }
    if (uTarget == uNO_STATE)
    {
        KELTO_ASSERT(false, "State \"USING\" is not valid - you cannot begin usage.");
        return false;
    }
    return ChangeState(uTarget);
}

// Picks the first step towards INACTIVE. Unlike the other two Begin methods it sends no message.
bool Talmor_Inventory_Item::BeginDeactivating(u32 uFrom, bool bInstant, u32 uTransition)
{
    u32 uTarget = uNO_STATE;
    if (bInstant)
        uTarget = INACTIVE;
    else
    {
        u32 uPath = uFrom;
        // A use that is just starting is let into USING before it is ended. If the item has no
        // USING state, it is treated as if it were already there.
        if (uPath == BEGIN_USING)
        {
            if (IsValidState(USING))
                uTarget = USING;
            else
                uPath = USING;
        }
        if (uTarget == uNO_STATE)
        {
            switch (uPath)
            {
            // Still being drawn: the item settles in IDLING first if it can, and leaves from
            // there.
            case ACTIVATING:
                uTarget = FirstValid({IDLING, END_IDLING, DEACTIVATING, INACTIVE});
                break;
            case USING:
                // Ending the use comes first. The second list counts only for an item with none of
                // END_USING, BEGIN_IDLING and IDLING.
                uTarget = FirstValid({END_USING, BEGIN_IDLING, IDLING});
                if (uTarget == uNO_STATE)
                    uTarget = FirstValid({END_IDLING, DEACTIVATING, INACTIVE});
                break;
            case IDLING:
                uTarget = FirstValid({END_IDLING, DEACTIVATING, INACTIVE});
                break;
            // These short phases are not interrupted, so false means not now, and the caller has
            // to ask again. An instant request does not come this way and succeeds from here.
            case BEGIN_IDLING:
            case END_USING:
                return false;
            default:
                KELTO_ASSERTF(false, "Unexpected state to commence deactivation from (state %u, item 0x%08x)", uFrom,
                              m_uItemHash);
                return false;
            }
        }
    }
    if (uTarget == uNO_STATE)
    {
        KELTO_ASSERT(false, "State \"INACTIVE\" is not valid - you cannot begin deactivating.");
        return false;
    }
    ChangeState(uTarget);
    m_ucOriginState = static_cast<u8>(uFrom);
    m_ucDestinationState = INACTIVE;
    m_ucTransitionType = static_cast<u8>(uTransition & 0xF);
    return true;
}

// Covers only the phases that lead out. From IDLING or USING the next step is chosen by
// BeginDeactivating, and calling this there asserts.
bool Talmor_Inventory_Item::ProgressDeactivation()
{
    u32 uTarget = uNO_STATE;
    switch (m_ucCurrentState)
    {
    case END_IDLING:
    case END_USING:
        uTarget = FirstValid({DEACTIVATING, INACTIVE});
        break;
    case DEACTIVATING:
        uTarget = FirstValid({INACTIVE});
        break;
    default:
        KELTO_ASSERTF(false, "Unexpected state to progress deactivation from (state %u, item 0x%08x)",
                      (u32)m_ucCurrentState, m_uItemHash);
        return false;
    }
    if (uTarget == uNO_STATE)
    {
        KELTO_ASSERT(false, "State \"INACTIVE\" is not valid - you cannot begin deactivating.");
        return false;
    }
    return ChangeState(uTarget);
}

bool Talmor_Inventory_Item::Activate(bool bInstant, u32 uTransition)
{
    const u32 uCurrent = m_ucCurrentState;
    if (uCurrent == INACTIVE || uCurrent == DEACTIVATING)
        return BeginIdling(uCurrent, bInstant, uTransition);
    // Relies on the numeric order of the states: one numbered after END_USING would fall through
    // to the assert.
    if (uCurrent <= END_USING)
    {
        // The item was on its way out. Turning the destination round is enough: the running phase
        // goes on, and ProgressIdling can lead back from there.
        if (m_ucDestinationState == INACTIVE && CanBeginIdling(bInstant, uTransition))
            m_ucDestinationState = IDLING;
        return true;
    }
    KELTO_ASSERT(false, "Unexpected state found during activation.");
    return false;
}

bool Talmor_Inventory_Item::Deactivate(bool bInstant, u32 uTransition)
{
    const u32 uCurrent = m_ucCurrentState;
    if (uCurrent == INACTIVE)
    {
        // Calls off a draw that was requested but not yet applied. No state change will follow
        // from this, so the group is called directly when this is its current item.
        m_ucNextState = INACTIVE;
        m_bChangePending = false;
        if (m_pxGroup && m_pxGroup->GetCurrentItemHash() == m_uItemHash)
            m_pxGroup->CompletePendingActivation();
        return true;
    }
    if (uCurrent == DEACTIVATING)
    {
        // Already being put away counts as success, unless another change has been requested in
        // the meantime; then the request is refused.
        if (m_bChangePending)
        {
            KELTO_ASSERT(false, "Inventory-item deactivation is requested on the same frame as activation");
            return false;
        }
        return true;
    }
    if (uCurrent <= END_USING)
        return BeginDeactivating(uCurrent, bInstant, uTransition);
    KELTO_ASSERT(false, "Unexpected state found during deactivation.");
    return false;
}

// The master begins the use at once. A server-side slave can only ask, and true then means that it
// asked, or that messages are suppressed; the use itself starts when the master's announcement
// arrives.
bool Talmor_Inventory_Item::RequestBeginUsage(u32 uUsageType, u32 uTransition)
{
    if (IsMasterCopy())
        return BeginUsing(uUsageType, uTransition);
    if (IsServerSideCopy())
    {
        if (!m_bSuppressMessages)
            SendItemMessage(TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE,
                            Talmor_ItemMessage_Payload::PackTransition(uTransition) |
                                Talmor_ItemMessage_Payload::PackUsage(uUsageType),
                            KELTO_GUID_MY_CLIENT_ENTITIES);
        return true;
    }
    KELTO_ASSERT(false, "Cannot request begin-usage of an inventory-item from a client-side slave.");
    return false;
}

bool Talmor_Inventory_Item::RequestEndUsage(bool bInstant, u32 uTransition)
{
    if (IsMasterCopy())
        return BeginIdling(m_ucCurrentState, bInstant, uTransition);
    if (IsServerSideCopy())
    {
        // The instant flag takes the lowest bit of the usage byte, so this message carries no
        // usage type.
        if (!m_bSuppressMessages)
            SendItemMessage(TALMOR_MSGID_ITEM_REQUEST_END_USAGE,
                            Talmor_ItemMessage_Payload::PackTransition(uTransition) | (bInstant ? 0x100u : 0u),
                            KELTO_GUID_MY_CLIENT_ENTITIES);
        return true;
    }
    KELTO_ASSERT(false, "Cannot request end-usage of an inventory-item from a client-side slave.");
    return false;
}

// The loose test also counts an item that is still starting or ending a use. Without a client
// actor there is nobody to object, and the use is allowed.
bool Talmor_Inventory_Item::CanBeginUsing(u32 /*uUsageType*/, u32 /*uTransition*/)
{
    if (IsUsing(false))
        return false;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxClientActor = pxSystem ? pxSystem->GetClientActor() : nullptr;
    return !pxClientActor || pxClientActor->PermitsItemUse();
}

s32 Talmor_Inventory_Item::GetWeaponKind() const
{
    if (m_iItemClass != CLASS_WEAPON)
        return WEAPON_KIND_OTHER;
    // For weapons the slot decides the kind, so giving a weapon another slot in its blueprint also
    // changes its kind.
    switch (m_uSlot)
    {
    case 0: return WEAPON_KIND_RIFLE;
    case 1: return WEAPON_KIND_PISTOL;
    default: return WEAPON_KIND_OTHER;
    }
}

// The strict form means settled in IDLING; the loose one also takes in the phases around it. The
// loose forms of this and IsUsing overlap: in END_USING, on the way from USING to IDLING, both are
// true.
bool Talmor_Inventory_Item::IsIdling(bool bStrict) const
{
    if (bStrict)
        return m_ucCurrentState == IDLING && m_ucDestinationState == IDLING;
    return m_ucCurrentState == BEGIN_IDLING || m_ucCurrentState == IDLING || m_ucCurrentState == END_IDLING ||
           m_ucDestinationState == IDLING ||
           (m_ucOriginState == IDLING && m_ucCurrentState != USING && m_ucCurrentState != INACTIVE);
}

bool Talmor_Inventory_Item::IsUsing(bool bStrict) const
{
    if (bStrict)
        return m_ucCurrentState == USING && m_ucDestinationState == USING;
    return m_ucCurrentState == BEGIN_USING || m_ucCurrentState == USING || m_ucCurrentState == END_USING ||
           m_ucDestinationState == USING ||
           (m_ucOriginState == USING && m_ucCurrentState != IDLING && m_ucCurrentState != INACTIVE);
}

// ---------------------------------------------------------------------------
// Messages

bool Talmor_Inventory_Item::NamesOwnGroup(const Kelto_Message& rxMessage) const
{
    // A request reaches every group and, in each, the item of its hash: an owner may hold one
    // kind of item in two groups (a tank's two guns of one weapon), and only the named group's
    // item is asked.
    u32 uGroupHash = 0;
    // A message too short to hold the group hash counts as not meant for this item.
    return rxMessage.ReadU32(0, uGroupHash) && uGroupHash == GetGroupHash();
}

// Returns true when the message has been dealt with, which includes dropping it as late, malformed
// or not meant for this copy; false means that this class does not handle it.
bool Talmor_Inventory_Item::HandleMessage(Kelto_Message* pxMessage)
{
    const u16 usID = pxMessage->GetID();
    // A quick way out that relies on the order of the message IDs: a new item message has to be
    // numbered within this range to be seen here.
    if (usID < TALMOR_MSGID_ITEM_BEGIN_USING || usID > TALMOR_MSGID_INVENTORY_REMOVE_ITEM)
        return false;
    switch (usID)
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE:
    case TALMOR_MSGID_ITEM_REQUEST_END_USAGE:
        break;
    case TALMOR_MSGID_ATTACH_WEAPON:
    case TALMOR_MSGID_DETACH_WEAPON:
        return true;
    case TALMOR_MSGID_INVENTORY_REMOVE_ITEM:
        m_bInfinite = false;
        SetQuantity(0);
        return true;
    default:
        return false;
    }

    // Strictly older messages are dropped, and are not forwarded either. Equal times must pass,
    // since a begin and an end can be sent in the same frame: after 10.0, a message from 9.9 is
    // dropped and another from 10.0 is handled.
    if (pxMessage->GetTime() < m_fLastMessageTime)
        return true;
    Talmor_ItemMessage_Payload xPayload;
    const bool bHasData = pxMessage->GetDataSize() > 0;
    if (bHasData && !xPayload.Read(*pxMessage))
    {
        // Fields read at fixed places: a short payload would be read past its end.
        u32 uUnwritten = 0;
        if (s_xShortItemPayload.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Inventory-item message 0x%04x has %u bytes of data, not %u (%u more not reported)",
                          (u32)usID, pxMessage->GetDataSize(), Talmor_ItemMessage_Payload::uSIZE, uUnwritten);
        return true;
    }
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem)
        return true;

    switch (usID)
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
        // The master sent this and has already made the change, so only slaves act on it.
        if (pxSystem->IsSlave() && bHasData)
        {
            // A use as short as a frame (a vehicle gun's single round) is told as its begin and
            // its end together: the state the first asked for is taken before the second is
            // read, or the second would start from the state before it, fail, and leave the
            // copy in use for good.
            ApplyPendingChange();
            if (usID == TALMOR_MSGID_ITEM_BEGIN_USING)
                BeginUsing(xPayload.GetUsageType(), xPayload.GetTransition());
            else if (m_ucCurrentState == ACTIVATING)
                // Still being drawn when told the master's use is over (the burst a stalled
                // client sends once it runs again): the draw goes on into idle, without the use.
                m_ucPendingUsageType = UT_NONE;
            else
                BeginIdling(m_ucCurrentState, false, xPayload.GetTransition());
            // The master's count replaces the local one, even if the state change above was
            // refused.
            SetSyncQuantity(xPayload.GetQuantity());
            m_fLastMessageTime = pxMessage->GetTime();
        }
        // Every client copy of the owner, on every machine, follows the server's copy.
        if (pxSystem->IsServerSide())
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, pxSystem->GetOwnerGuid(),
                                          pxMessage->IsUsingGuaranteedDelivery(), false);
        return true;
    case TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE:
        if (!pxSystem->IsMaster() || !bHasData || !NamesOwnGroup(*pxMessage))
            return true;
        // A soldier's burst asked for in the frame the level ended begins no use after the end.
        if (Talmor_Multiplayer_Game::IsMatchEnding())
            return true;
        // On the master this goes straight to BeginUsing, which tells the slaves if the use
        // starts. A refusal sends no answer.
        RequestBeginUsage(xPayload.GetUsageType(), xPayload.GetTransition());
        m_fLastMessageTime = pxMessage->GetTime();
        return true;
    case TALMOR_MSGID_ITEM_REQUEST_END_USAGE:
        // Unlike a begin, an end is accepted while the match is ending, so a running use can still
        // stop.
        if (!pxSystem->IsMaster() || !bHasData || !NamesOwnGroup(*pxMessage))
            return true;
        RequestEndUsage(xPayload.GetInstant(), xPayload.GetTransition());
        m_fLastMessageTime = pxMessage->GetTime();
        return true;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// Quantity

u32 Talmor_Inventory_Item::RemoveQuantity(u32 uCount)
{
    const u32 uHeld = GetQuantity();
    // Compared before subtracting, as the unsigned result would wrap: with 5 held, removing 8
    // leaves 0.
    SetQuantity(uCount < uHeld ? uHeld - uCount : 0);
    return GetQuantity();
}

u32 Talmor_Inventory_Item::AddQuantity(u32 uCount)
{
    // Saturated first: a large count must fill the item, not wrap round to a few.
    const u32 uSum = SaturatingAdd(m_uQuantity, uCount);
    // With 25 held and a maximum of 30, adding 10 gives 35, which is cut to 30.
    SetQuantity(uSum < m_uMaxQuantity ? uSum : m_uMaxQuantity);
    return GetQuantity();
}

u32 Talmor_Inventory_Item::CollectQuantity(u32 uCount, bool /*bFlag*/)
{
    const u32 uBefore = GetQuantity();
    const u32 uAfter = AddQuantity(uCount);
    // Returns what was really taken: 25 held, a maximum of 30 and 10 offered give 5. If the item
    // held more than its maximum, AddQuantity would lower the count, and the test keeps the
    // difference from wrapping.
    return uAfter > uBefore ? uAfter - uBefore : 0;
}

// ---------------------------------------------------------------------------
// Streams

bool Talmor_Inventory_Item::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // On an unknown version only the version word has been read and the item is unchanged; the
    // caller has to deal with the rest of the block.
    if (uVersion < 3 || uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Inventory_Item::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uPersistedWord;
    // Versions 3 and 4 hold the counts as floats, and version 3 has four more bytes in front of
    // them that are passed over.
    if (uVersion <= 4)
    {
        if (uVersion == 3)
            xStream.Skip(4);
        f32 fQuantity = 0.0f, fMax = 0.0f;
        xStream >> fQuantity >> fMax;
        m_uQuantity = RoundCount(fQuantity);
        m_uMaxQuantity = RoundCount(fMax);
        return true;
    }
    xStream >> m_uQuantity >> m_uMaxQuantity;
    // Older saves have no such flag, and the item then keeps the value it had before.
    if (uVersion >= 6)
        xStream >> m_bInfinite;
    return true;
}

void Talmor_Inventory_Item::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The order must match the newest branch of ReadFromChunkStream. A change of layout needs a
    // higher version number and a new branch there, or existing saves would be misread.
    xStream << uCHUNK_VERSION << m_uPersistedWord << m_uQuantity << m_uMaxQuantity << m_bInfinite;
}

void Talmor_Inventory_Item::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    u32 uUsage = 0;
    // This block has no version number, so reader and writer must list the same fields in the same
    // order.
    xStream >> uUsage >> m_uPersistedWord >> m_uQuantity >> m_uMaxQuantity >> m_bInfinite;
    // Starting from INACTIVE requests IDLING at once and leaves the use waiting, so the copy takes
    // up the use when the change is next applied, without showing the draw.
    if (uUsage != UT_NONE)
        BeginUsing(INACTIVE, uUsage, TRANSITION_ORDINARY);
}

void Talmor_Inventory_Item::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<u32>(m_ucUsageType) << m_uPersistedWord << m_uQuantity << m_uMaxQuantity << m_bInfinite;
}

// ---------------------------------------------------------------------------
// Attachments

Kelto_PhysicalObject_AttachmentManager* Talmor_Inventory_Item::GetOwnerAttachmentManager() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    return pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
}

// Creates the attachment, switches it on and remembers its ID and marker. On failure it returns
// false and keeps the old values. Detach an earlier attachment first: its ID is overwritten here,
// and this item could not remove it afterwards.
bool Talmor_Inventory_Item::AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    if (!pxManager)
        return false;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uTypeHash, m_uAttachmentHash);
    if (!pxBlueprint)
        return false;
    const u32 uID = pxManager->CreateAttachment(pxBlueprint, 0, 0, 0);
    // 0 is the ID for no attachment, here and in the other attachment methods.
    if (uID == 0)
        return false;
    pxManager->SetAttachmentState(uID, uATTACHMENT_STATE_ON, 0);
    m_uAttachmentID = uID;
    m_uAttachmentPoint = pxManager->GetAttachmentMarker(uID);
    return true;
}

void Talmor_Inventory_Item::DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    // Without a manager the ID is kept, so that the attachment can still be removed later.
    if (!pxManager)
        return;
    // The test makes a second call harmless, as the ID is 0 by then.
    if (m_uAttachmentID != 0)
        pxManager->RemoveAttachment(m_uAttachmentID);
    m_uAttachmentID = 0;
    m_uAttachmentPoint = 0;
}

bool Talmor_Inventory_Item::MoveAttachment(u32 uMarkerHash)
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerAttachmentManager();
    if (!pxManager || !HasAttachment())
        return false;
    // Already at the marker counts as success, and the manager is not asked to move anything.
    if (pxManager->GetAttachmentMarker(m_uAttachmentID) == uMarkerHash)
        return true;
    if (!pxManager->SetAttachmentMarker(m_uAttachmentID, uMarkerHash))
        return false;
    m_uAttachmentPoint = uMarkerHash;
    return true;
}

bool Talmor_Inventory_Item::HasAttachment() const
{
    const Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerAttachmentManager();
    // The ID alone is not enough: the manager is asked too, since the attachment may be gone while
    // the item still holds its ID.
    return pxManager && m_uAttachmentID != 0 && pxManager->HasAttachment(m_uAttachmentID);
}

u32 Talmor_Inventory_Item::GetAttachmentPoint() const
{
    // Asks the manager for the present marker instead of using the remembered one. HasAttachment
    // has already established that there is a manager, so the second lookup needs no null test.
    return HasAttachment() ? GetOwnerAttachmentManager()->GetAttachmentMarker(m_uAttachmentID) : 0;
}

// Takes off the attachment only; the item stays in its group and keeps its count. Does nothing if
// any link from group to manager is absent.
void Talmor_Inventory_Item::RemoveFromOwner()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    if (Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr)
        DetachFromOwner(pxManager);
}
