#ifndef KELTO_GUIMENU_TRIGGER_H
#define KELTO_GUIMENU_TRIGGER_H

// Animator triggers: a list of entries, each saying which actions (play, pause, jump to the
// first or last frame, reset, play a sound, music or dialogue event, stop the owner's sounds)
// follow an event of the owner (a state entered or left, a page opened or closed, an object
// shown or hidden, a condition that became true). Every animator sequence carries a list, and
// so does every root object for its own sounds. Lists are read with their owner's data; the
// entries of the four condition events carry a condition manager.
//
// Threads: read where the owner's data is read (under the GUI lock); asked on the main thread.

#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_BlockReader;

// The owner's events.
enum Kelto_GUIMenu_TriggerEvent : u32
{
    KELTO_GUIMENU_TRIGGER_EVENT_INVALID = 0,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_DISABLED = 1,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_DISABLED = 2,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_DEFAULT = 3,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_DEFAULT = 4,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_CLICKED = 5,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_CLICKED = 6,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ROLL_ON = 7,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ROLL_ON = 8,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ROLL_OFF = 9,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ROLL_OFF = 10,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_HIGHLIGHTED = 11,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_HIGHLIGHTED = 12,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_EDITING = 13,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_EDITING = 14,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPEN = 15,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSED = 16,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS = 17,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_FORWARDS = 18,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_BACKWARDS = 19,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_BACKWARDS = 20,
    KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN = 21,
    KELTO_GUIMENU_TRIGGER_EVENT_SHOWN = 22,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_INITIALISE = 23,
    KELTO_GUIMENU_TRIGGER_EVENT_INITIAL_WIDGET_SELECTION = 24,
    // The four condition events; their entries carry conditions.
    KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 = 25,
    KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_4 = 28,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_STARTS_FADE_IN = 46,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_FINISHES_FADE_IN = 47,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_STARTS_FADE_OUT = 48,
    KELTO_GUIMENU_TRIGGER_EVENT_PAGE_FINISHED_FADE_OUT = 49,
    KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES = 50,
    KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ALL_STATES = 51,
    KELTO_GUIMENU_TRIGGER_EVENT_MAX = 52,
};

// Bit numbers of an action mask.
enum Kelto_GUIMenu_TriggerAction : u32
{
    KELTO_GUIMENU_TRIGGER_ACTION_PLAY = 0,
    KELTO_GUIMENU_TRIGGER_ACTION_PLAY_REVERSE = 1,
    KELTO_GUIMENU_TRIGGER_ACTION_PAUSE = 2,
    KELTO_GUIMENU_TRIGGER_ACTION_FIRST_FRAME = 3,
    KELTO_GUIMENU_TRIGGER_ACTION_LAST_FRAME = 4,
    KELTO_GUIMENU_TRIGGER_ACTION_RESET = 5,
    KELTO_GUIMENU_TRIGGER_ACTION_PLAY_SOUND = 6,
    KELTO_GUIMENU_TRIGGER_ACTION_PLAY_MUSIC = 7,
    KELTO_GUIMENU_TRIGGER_ACTION_STOP_SOUNDS = 8,
    KELTO_GUIMENU_TRIGGER_ACTION_PLAY_DIALOGUE = 9,
    // No action: what PopNextAction gives when none is left.
    KELTO_GUIMENU_TRIGGER_ACTION_MAX = 10,
};

class Kelto_GUIMenu_Trigger_Entry
{
public:
    Kelto_GUIMenu_Trigger_Entry() = default;
    Kelto_GUIMenu_Trigger_Entry(const Kelto_GUIMenu_Trigger_Entry&) = delete;
    Kelto_GUIMenu_Trigger_Entry& operator=(const Kelto_GUIMenu_Trigger_Entry&) = delete;

    // Every word 0, the conditions freed.
    void Clear();
    // A condition event gets a new empty condition manager, any other event none.
    void SetEventType(u32 eEvent);
    u32 GetEventType() const { return m_eEvent; }
    void SetActionBit(u32 uBit);
    void ClearActionBit(u32 uBit);
    bool HasActionBit(u32 uBit) const;
    u32 GetActionMask() const { return m_uActionMask; }
    void SetActionMask(u32 uMask) { m_uActionMask = uMask; }
    u32 GetSoundEventID() const { return m_uSoundEventID; }
    void SetSoundEventID(u32 uID) { m_uSoundEventID = uID; }
    // The one word that both the music and the dialogue action use.
    u32 GetMusicOrDialogueID() const { return m_uMusicOrDialogueID; }
    void SetMusicOrDialogueID(u32 uID) { m_uMusicOrDialogueID = uID; }
    // Null unless the event is a condition event.
    Kelto_GUIMenu_ConditionVar_Manager* GetConditions() { return m_pxConditions.get(); }
    void Copy(const Kelto_GUIMenu_Trigger_Entry& xOther);

    static bool IsConditionEvent(u32 eEvent);

private:
    u32 m_eEvent = KELTO_GUIMENU_TRIGGER_EVENT_INVALID;
    u32 m_uActionMask = 0;
    u32 m_uSoundEventID = 0;
    u32 m_uMusicOrDialogueID = 0;
    u32 m_uReserved = 0;
    std::unique_ptr<Kelto_GUIMenu_ConditionVar_Manager> m_pxConditions;
};

class Kelto_GUIMenu_Trigger
{
public:
    // "Pause Animation", "Set Animation to Last Frame" and "Reset Animation": what a list
    // without entries answers for every event.
    static constexpr u32 NO_ENTRIES_ACTIONS = 0x34;
    static constexpr u32 HIGHEST_VERSION = 6;

    Kelto_GUIMenu_Trigger() = default;
    Kelto_GUIMenu_Trigger(const Kelto_GUIMenu_Trigger& xOther) { Copy(xOther); }
    Kelto_GUIMenu_Trigger& operator=(const Kelto_GUIMenu_Trigger& xOther);

    // uCount cleared entries.
    void Allocate(u32 uCount);
    void ClearAll();
    void Copy(const Kelto_GUIMenu_Trigger& xOther);
    u32 GetEntryCount() const { return m_uNumEntries; }
    // Null past the count.
    Kelto_GUIMenu_Trigger_Entry* GetEntry(u32 uIndex);
    // The first entry of the event, null for none.
    Kelto_GUIMenu_Trigger_Entry* FindEntry(u32 eEvent);
    // NO_ENTRIES_ACTIONS without entries; else the first entry's mask for the event, 0 for none.
    u32 GetActions(u32 eEvent);
    bool IsEmpty() const;
    bool HasAction(u32 uBit) const;
    // Bit (event - 25) for each condition-event entry with actions whose conditions hold.
    u32 GetConditionBits();
    // The lowest action bit of 0 to 9 in the mask, cleared there; KELTO_GUIMENU_TRIGGER_ACTION_MAX for none.
    static u32 PopNextAction(u32& ruActionMask);

    // The trigger block (versions 0 to 6). False (the list kept as it was) for an unknown version
    // or a block that the bytes left cannot hold.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // Reads the same block and drops it.
    static bool SkipChunkData(Kelto_Chunk_Stream& rxStream);

    // The event of entering or leaving the first state of the word that the table knows; the
    // word without those bits in ruRest. 0 (ruRest untouched) for a word of none of them.
    static u32 GetEnterEvent(u32 uStateWord, u32& ruRest);
    static u32 GetExitEvent(u32 uStateWord, u32& ruRest);

private:
    // Reads one block into rxInto (a fresh list), or only past it.
    static bool ReadBlock(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Trigger* pxInto);

    std::unique_ptr<Kelto_GUIMenu_Trigger_Entry[]> m_pxEntries;
    u32 m_uNumEntries = 0;
};

#endif
