/*
 * Keeps lists that map an owner's events to masks of actions, and reads them from the menu data. A
 * state word becomes events through GetEnterEvent and GetExitEvent, an event becomes a mask
 * through GetActions, and PopNextAction takes the mask apart; condition events are polled with
 * GetConditionBits. One parser, ReadBlock, serves both loading and skipping, so both take the same
 * bytes. An entry's event decides whether it owns a condition manager, so the event has to be set
 * before conditions are filled in.
 */
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

namespace
{
struct StateEvents
{
    // May hold several bits; a row matches only a word that has all of them set.
    u32 uBits;
    u32 eEnter;
    u32 eExit;
};
// In the order a state word is matched.
const StateEvents g_axStateEvents[] = {
    {0x43F, KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES, KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ALL_STATES},
    {0x1, 1, 2},
    {0x2, 3, 4},
    {0x4, 5, 6},
    {0x8, 7, 8},
    {0x10, 9, 10},
    {0x20, 11, 12},
    {0x400, 13, 14},
    {0x2000, 15, 16},
    {0x800, 48, 46},
    {0x1000, 49, 47},
};

// Blocks of versions 0 to 2 numbered some events otherwise.
u32 TranslateOldEvent(u32 eEvent)
{
    // This is a single lookup, so an old 19 becomes 18 and does not go on to 15. Old 26 and 27
    // must move because these numbers now lie among the condition events 25 to 28, for which
    // SetEventType would create a condition manager.
    switch (eEvent)
    {
    case 18:
        return 15;
    case 19:
        return 18;
    case 20:
        return 16;
    case 26:
        return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES;
    case 27:
        return KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ALL_STATES;
    default:
        return eEvent;
    }
}

u32 StateEvent(u32 uStateWord, u32& ruRest, bool bEnter)
{
    // The first matching row wins, so the combined row must stay ahead of the single bits. 0x43F
    // gives one all-states event with rest 0, while 0x6 gives event 3 on entering with rest 0x4,
    // and a second call with 0x4 gives event 5.
    for (const StateEvents& rx : g_axStateEvents)
    {
        if ((uStateWord & rx.uBits) == rx.uBits)
        {
            ruRest = uStateWord & ~rx.uBits;
            return bEnter ? rx.eEnter : rx.eExit;
        }
    }
    // ruRest keeps its old value here, so a loop that feeds the rest back in has to end on a
    // result of 0 as well as on an empty rest.
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Entries.

bool Kelto_GUIMenu_Trigger_Entry::IsConditionEvent(u32 eEvent)
{
    // The range is closed at both ends: 26 and 27 are condition events too, though the enum has no
    // names for them.
    return eEvent >= KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 && eEvent <= KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_4;
}

void Kelto_GUIMenu_Trigger_Entry::Clear()
{
    // With the event back at INVALID, setting the same condition event again gets past the early
    // return in SetEventType and builds a new manager.
    m_eEvent = KELTO_GUIMENU_TRIGGER_EVENT_INVALID;
    m_uActionMask = 0;
    m_uSoundEventID = 0;
    m_uMusicOrDialogueID = 0;
    m_uReserved = 0;
    m_pxConditions.reset();
}

void Kelto_GUIMenu_Trigger_Entry::SetEventType(u32 eEvent)
{
    // Setting the event an entry already has keeps its conditions; any real change throws them
    // away.
    if (eEvent == m_eEvent)
        return;
    m_eEvent = eEvent;
    m_pxConditions.reset();
    if (IsConditionEvent(eEvent))
        m_pxConditions.reset(KELTO_NEW Kelto_GUIMenu_ConditionVar_Manager);
}

void Kelto_GUIMenu_Trigger_Entry::SetActionBit(u32 uBit)
{
    // Shifting a 32-bit value by 32 or more is undefined, so larger bit numbers are ignored.
    if (uBit < 32)
        m_uActionMask |= 1u << uBit;
}

void Kelto_GUIMenu_Trigger_Entry::ClearActionBit(u32 uBit)
{
    if (uBit < 32)
        m_uActionMask &= ~(1u << uBit);
}

bool Kelto_GUIMenu_Trigger_Entry::HasActionBit(u32 uBit) const
{
    return uBit < 32 && (m_uActionMask & (1u << uBit)) != 0;
}

void Kelto_GUIMenu_Trigger_Entry::Copy(const Kelto_GUIMenu_Trigger_Entry& xOther)
{
    // Copying onto itself would free the conditions below before they could be cloned.
    if (&xOther == this)
        return;
    m_eEvent = xOther.m_eEvent;
    m_uActionMask = xOther.m_uActionMask;
    m_uSoundEventID = xOther.m_uSoundEventID;
    m_uMusicOrDialogueID = xOther.m_uMusicOrDialogueID;
    m_pxConditions.reset();
    if (xOther.m_pxConditions)
        m_pxConditions.reset(KELTO_NEW Kelto_GUIMenu_ConditionVar_Manager(*xOther.m_pxConditions));
}

// ---------------------------------------------------------------------------
// Lists.

Kelto_GUIMenu_Trigger& Kelto_GUIMenu_Trigger::operator=(const Kelto_GUIMenu_Trigger& xOther)
{
    Copy(xOther);
    return *this;
}

void Kelto_GUIMenu_Trigger::Allocate(u32 uCount)
{
    m_pxEntries.reset(uCount ? KELTO_NEW Kelto_GUIMenu_Trigger_Entry[uCount] : nullptr);
    // The count follows the array, so the loops over m_uNumEntries never index a null list.
    m_uNumEntries = m_pxEntries ? uCount : 0;
}

void Kelto_GUIMenu_Trigger::ClearAll()
{
    // The entries stay allocated, so GetActions then answers 0 for an event, not
    // NO_ENTRIES_ACTIONS as it does after Allocate(0).
    for (u32 u = 0; u < m_uNumEntries; ++u)
        m_pxEntries[u].Clear();
}

void Kelto_GUIMenu_Trigger::Copy(const Kelto_GUIMenu_Trigger& xOther)
{
    if (&xOther == this)
        return;
    // This replaces the own entries first, which is why copying a list onto itself has to return
    // early.
    Allocate(xOther.m_uNumEntries);
    for (u32 u = 0; u < m_uNumEntries; ++u)
        m_pxEntries[u].Copy(xOther.m_pxEntries[u]);
}

Kelto_GUIMenu_Trigger_Entry* Kelto_GUIMenu_Trigger::GetEntry(u32 uIndex)
{
    return uIndex < m_uNumEntries ? &m_pxEntries[uIndex] : nullptr;
}

Kelto_GUIMenu_Trigger_Entry* Kelto_GUIMenu_Trigger::FindEntry(u32 eEvent)
{
    for (u32 u = 0; u < m_uNumEntries; ++u)
        if (m_pxEntries[u].GetEventType() == eEvent)
            return &m_pxEntries[u];
    return nullptr;
}

u32 Kelto_GUIMenu_Trigger::GetActions(u32 eEvent)
{
    if (!m_pxEntries)
        return NO_ENTRIES_ACTIONS;
    const Kelto_GUIMenu_Trigger_Entry* pxEntry = FindEntry(eEvent);
    return pxEntry ? pxEntry->GetActionMask() : 0;
}

bool Kelto_GUIMenu_Trigger::IsEmpty() const
{
    // Looks at masks, not at the count: a list of cleared entries is empty too.
    for (u32 u = 0; u < m_uNumEntries; ++u)
        if (m_pxEntries[u].GetActionMask() != 0)
            return false;
    return true;
}

bool Kelto_GUIMenu_Trigger::HasAction(u32 uBit) const
{
    for (u32 u = 0; u < m_uNumEntries; ++u)
        if (m_pxEntries[u].HasActionBit(uBit))
            return true;
    return false;
}

u32 Kelto_GUIMenu_Trigger::GetConditionBits()
{
    u32 uBits = 0;
    for (u32 u = 0; u < m_uNumEntries; ++u)
    {
        Kelto_GUIMenu_Trigger_Entry& rxEntry = m_pxEntries[u];
        const u32 eEvent = rxEntry.GetEventType();
        // Entries without actions are passed over before their conditions are evaluated.
        if (!Kelto_GUIMenu_Trigger_Entry::IsConditionEvent(eEvent) || rxEntry.GetActionMask() == 0)
            continue;
        Kelto_GUIMenu_ConditionVar_Manager* pxConditions = rxEntry.GetConditions();
        // An entry without a manager counts as met. Event 27 sets bit 2, which is 0x4.
        if (!pxConditions || pxConditions->IsConditionMet())
            uBits |= 1u << (eEvent - KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1);
    }
    return uBits;
}

u32 Kelto_GUIMenu_Trigger::PopNextAction(u32& ruActionMask)
{
    // NO_ENTRIES_ACTIONS (0x34) gives 2, 4, 5 and then ACTION_MAX. Bits from 10 up are neither
    // returned nor cleared, so a loop has to end on ACTION_MAX, not on a mask of 0.
    for (u32 uBit = 0; uBit < KELTO_GUIMENU_TRIGGER_ACTION_MAX; ++uBit)
    {
        if (ruActionMask & (1u << uBit))
        {
            ruActionMask &= ~(1u << uBit);
            return uBit;
        }
    }
    return KELTO_GUIMENU_TRIGGER_ACTION_MAX;
}

u32 Kelto_GUIMenu_Trigger::GetEnterEvent(u32 uStateWord, u32& ruRest)
{
    return StateEvent(uStateWord, ruRest, true);
}

u32 Kelto_GUIMenu_Trigger::GetExitEvent(u32 uStateWord, u32& ruRest)
{
    return StateEvent(uStateWord, ruRest, false);
}

bool Kelto_GUIMenu_Trigger::ReadBlock(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Trigger* pxInto)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Trigge");
    u32 uVersion = 0;
    u32 uCount = 0;
    if (!xReader.ReadVersion(HIGHEST_VERSION, uVersion) || !xReader.ReadU32(uCount))
        return false;
    // The least an entry can take: event and mask are 8 bytes, so version 0 needs 8, version 1
    // needs 12, versions 2 and 3 need 16, version 4 and 5 need 17 and version 6 needs 21.
    // Condition data comes on top.
    const u32 uEntryBytes = 8 + (uVersion >= 1 ? 4 : 0) + (uVersion >= 2 ? 4 : 0) + (uVersion >= 6 ? 4 : 0) +
                            (uVersion >= 4 ? 1 : 0);
    if (!xReader.CheckCount(uCount, uEntryBytes, "trigger entries"))
        return false;
    // Entries are gathered here first, so that a failure half way leaves the caller's list alone.
    Kelto_GUIMenu_Trigger xRead;
    u32 uNext = 0;
    for (u32 uEntry = 0; uEntry < uCount; ++uEntry)
    {
        u32 eEvent = 0;
        u32 uMask = 0;
        u32 uSound = 0;
        u32 uMusic = 0;
        u32 uDialogue = 0;
        if (!xReader.ReadU32(eEvent) || !xReader.ReadU32(uMask) || (uVersion >= 1 && !xReader.ReadU32(uSound)) ||
            (uVersion >= 2 && !xReader.ReadU32(uMusic)) || (uVersion >= 6 && !xReader.ReadU32(uDialogue)))
            return false;
        if (uVersion <= 2 && uMask != 0)
            eEvent = TranslateOldEvent(eEvent);
        // The has-conditions byte and its data belong to every entry of version 4 and up, with
        // actions or without: both readers take them, so that neither leaves the stream out of step.
        u8 ucHasConditions = 0;
        if (uVersion >= 4 && !xReader.ReadByte(ucHasConditions))
            return false;
        Kelto_GUIMenu_ConditionVar_Manager xConditions;
        if (ucHasConditions)
        {
            // Version 4 stores one bare condition, later versions a whole manager. Both read
            // straight from rxStream, between the reads of xReader.
            if (uVersion == 4)
            {
                Kelto_GUIMenu_ConditionVar xCondition;
                if (!xCondition.ReadFromChunkStream(rxStream))
                    return false;
                xConditions.SetSingleCondition(xCondition);
            }
            else if (!xConditions.ReadFromChunkStream(rxStream))
                return false;
        }
        // Entries without actions are dropped only after all their bytes have been read.
        if (uMask == 0 || !pxInto)
            continue;
        // Allocated at the first entry with actions; if there is none, the list ends up without
        // entries and answers NO_ENTRIES_ACTIONS.
        if (!xRead.m_pxEntries)
        {
            xRead.Allocate(uCount);
            if (xRead.m_uNumEntries != uCount)
                return false;
        }
        // Kept entries are packed to the front while the count stays uCount. Masks 0x1, 0 and 0x40
        // fill entries 0 and 1 and leave entry 2 blank.
        Kelto_GUIMenu_Trigger_Entry& rxEntry = xRead.m_pxEntries[uNext++];
        rxEntry.SetEventType(eEvent);
        rxEntry.SetActionMask(uMask);
        rxEntry.SetSoundEventID(uSound);
        rxEntry.SetMusicOrDialogueID(uMusic);
        if (uVersion >= 6)
            rxEntry.SetMusicOrDialogueID(uDialogue);
        if (ucHasConditions)
        {
            // SetEventType above has already made the manager if this is a condition event; for
            // other events the conditions read are dropped.
            if (Kelto_GUIMenu_ConditionVar_Manager* pxConditions = rxEntry.GetConditions())
                pxConditions->Copy(xConditions);
            else if (uVersion >= 5)
                KELTO_ASSERT(0, "Skipping unexpected condition variable in a GUIMenu trigger");
        }
    }
    if (pxInto)
    {
        pxInto->m_pxEntries = std::move(xRead.m_pxEntries);
        pxInto->m_uNumEntries = xRead.m_uNumEntries;
    }
    return true;
}

bool Kelto_GUIMenu_Trigger::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    return ReadBlock(rxStream, this);
}

bool Kelto_GUIMenu_Trigger::SkipChunkData(Kelto_Chunk_Stream& rxStream)
{
    return ReadBlock(rxStream, nullptr);
}
