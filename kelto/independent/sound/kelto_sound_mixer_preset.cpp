/*
 * Holds the mixer presets in a tree keyed by name hash and stacks queued ones in fixed slots,
 * bottom to top, with Default placed in slot 0 by a reset. Queueing finds a slot by priority, and
 * the preset is applied when the top hash changes. Unqueueing closes the gap and, if the top
 * changed, replays the remaining presets from the bottom up. Timed presets carry an expiry in game
 * time and leave through ExpirePresets, which goes through the same unqueue path. The slots, the
 * top index and the master compressor are shared through Stack().
 */
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"

#include <cstdio>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/sound/kelto_audio_system.h"

// Presets add themselves here in their constructor. The tree holds plain pointers, and
// DeleteAllPresets deletes what they point to.
Kelto_TemplateTree<u32, Kelto_Sound_Mixer_Preset*> g_xMixerPresetTree;

namespace
{
struct PresetStack
{
    // Filled from slot 0 without gaps: the first zero hash ends the stack, and the loops below
    // stop there.
    Kelto_Sound_Mixer_StackSlot axSlots[KELTO_SOUND_MIXER_LIST_SIZE];
    // Index of the last occupied slot, not a count, so it is 0 both for one entry and for an empty
    // stack.
    u32 uTop = 0;
    // ResetPresetStack leaves this alone, so a compressor set once outlasts resets of the stack.
    Kelto_Audio_CompressorParameters xMasterCompressor = Kelto_Audio_CompressorEffectParameters();
};
PresetStack& Stack()
{
    static PresetStack s_x;
    return s_x;
}

// Relies on the slots having no gaps: with slots 0 to 2 filled it returns 2, and anything beyond
// an empty slot would not be seen.
u32 LastOccupiedSlot()
{
    const PresetStack& s = Stack();
    u32 uLast = 0;
    for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE && s.axSlots[u].m_uPresetHash != 0; ++u)
        uLast = u;
    return uLast;
}

// Runs while the tree is being traversed. The preset's destructor removes its own node unless
// IsShuttingDown() is true, so that flag has to be set before this is used, or the tree would
// change under the traversal.
bool DeletePresetNode(u32, Kelto_Sound_Mixer_Preset** ppxPreset, void*)
{
    delete *ppxPreset;
    return true;
}

// Shared body of both console commands. Help or a missing name prints the usage and counts as
// success; otherwise the name is hashed, and the fade of -1 makes the preset's own fade times
// apply.
bool PresetCommand(const char* szName, bool bNoParameter, bool bHelp, bool bQueue)
{
    const char16_t* wszCommand = bQueue ? u"Audio.Mixer.Queue" : u"Audio.Mixer.Unqueue";
    if (bHelp || bNoParameter || !szName || !*szName)
    {
        Kelto_CommandConsole::Printf("Usage: %S [PresetName]", wszCommand);
        Kelto_CommandConsole::Printf("%s", bQueue ? "Adds the supplied mixer preset to the priority list"
                                                  : "Removes the supplied mixer preset from the priority list");
        return true;
    }
    const u32 uHash = Kelto_GetHashID(szName);
    const bool bResult = bQueue ? Kelto_Sound_Mixer_System::QueuePreset(uHash, -1.0f)
                                : Kelto_Sound_Mixer_System::UnqueuePreset(uHash, -1.0f);
    if (!bResult)
        Kelto_CommandConsole::Printf("%s", bQueue ? "Error queuing preset, see assert for details"
                                                  : "Error unqueuing preset, see assert for details");
    return bResult;
}
bool Command_Queue(const char* szName, bool bNoParameter, bool bHelp)
{
    return PresetCommand(szName, bNoParameter, bHelp, true);
}
bool Command_Unqueue(const char* szName, bool bNoParameter, bool bHelp)
{
    return PresetCommand(szName, bNoParameter, bHelp, false);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Presets

Kelto_Sound_Mixer_PresetEntry::Kelto_Sound_Mixer_PresetEntry(const Kelto_Sound_Mixer_ChannelSettings& xSettings,
                                                             const char* szChannelName)
    : m_xSettings(xSettings), m_uChannelKey(Kelto_GetHashID(szChannelName ? szChannelName : "")),
      m_xChannelName(szChannelName ? szChannelName : "")
{
}

Kelto_Sound_Mixer_Preset::Kelto_Sound_Mixer_Preset(const char* szName)
    : m_uHashID(Kelto_GetHashID(szName ? szName : "")), m_xName(szName ? szName : "")
{
    // Default gets the lowest priority, so presets left at 1 are queued above it.
    m_ucPriority = m_uHashID == uMIXER_HASHID_DEFAULT ? 0 : 1;
    KELTO_ASSERT(!g_xMixerPresetTree.Find(m_uHashID, false), "duplicate mixer preset entry");
    // A second preset of the same name stays out of the tree and keeps m_bInTree false, so its
    // destructor leaves the first one's node alone.
    if (!g_xMixerPresetTree.Find(m_uHashID, false))
    {
        g_xMixerPresetTree.Add(m_uHashID, this);
        m_bInTree = true;
    }
}

Kelto_Sound_Mixer_Preset::~Kelto_Sound_Mixer_Preset()
{
    if (!m_bInTree)
        return;
    Kelto_Sound_Mixer_Preset** ppxInTree = g_xMixerPresetTree.Find(m_uHashID, false);
    KELTO_ASSERT(ppxInTree, "mixer preset not in tree");
    // The node is removed just when it still points at this object, and not during shutdown, when
    // DeleteAllPresets clears the whole tree itself.
    if (ppxInTree && *ppxInTree == this && !Kelto_Sound_Mixer_System::IsShuttingDown())
    {
        const bool bOK = g_xMixerPresetTree.Remove(m_uHashID);
        KELTO_ASSERT(bOK, "failed to delete node from hash tree");
    }
}

// ---------------------------------------------------------------------------------------------
// The preset stack

void Kelto_Sound_Mixer_System::RegisterPresetCommands()
{
    if (!Kelto_CommandConsole::CmdExists(u"Audio.Mixer.Queue"))
        Kelto_CommandConsole::AddCmd_String(u"Audio.Mixer.Queue", &Command_Queue);
    if (!Kelto_CommandConsole::CmdExists(u"Audio.Mixer.Unqueue"))
        Kelto_CommandConsole::AddCmd_String(u"Audio.Mixer.Unqueue", &Command_Unqueue);
}

void Kelto_Sound_Mixer_System::RemovePresetCommands()
{
    Kelto_CommandConsole::RemoveCmd(u"Audio.Mixer.Queue");
    Kelto_CommandConsole::RemoveCmd(u"Audio.Mixer.Unqueue");
}

void Kelto_Sound_Mixer_System::DeleteAllPresets()
{
    g_xMixerPresetTree.Traverse(&DeletePresetNode, nullptr);
    // The nodes still hold pointers to the presets deleted by the traversal, so they must be
    // dropped before anything calls FindPreset again.
    g_xMixerPresetTree.RemoveAll();
}

Kelto_Sound_Mixer_Preset* Kelto_Sound_Mixer_System::FindPreset(u32 uHash)
{
    Kelto_Sound_Mixer_Preset** ppxPreset = g_xMixerPresetTree.Find(uHash, false);
    return ppxPreset ? *ppxPreset : nullptr;
}

Kelto_Sound_Mixer_Preset* Kelto_Sound_Mixer_System::CreatePreset(const char* szName)
{
    if (!s_pxInstance || FindPreset(Kelto_GetHashID(szName ? szName : "")))
        return nullptr;
    // The constructor puts the preset in the tree, so nothing has to be added here and the caller
    // does not own the result.
    return KELTO_NEW Kelto_Sound_Mixer_Preset(szName);
}

void Kelto_Sound_Mixer_System::SetMasterCompressor(const Kelto_Audio_CompressorParameters& xParameters)
{
    Stack().xMasterCompressor = xParameters;
}

const Kelto_Audio_CompressorParameters& Kelto_Sound_Mixer_System::GetMasterCompressor()
{
    return Stack().xMasterCompressor;
}

const Kelto_Sound_Mixer_StackSlot& Kelto_Sound_Mixer_System::GetStackSlot(u32 uIndex)
{
    // An index past the end answers with slot 0 instead of reading outside the array.
    return Stack().axSlots[uIndex < KELTO_SOUND_MIXER_LIST_SIZE ? uIndex : 0];
}

u32 Kelto_Sound_Mixer_System::GetTopSlotIndex()
{
    return Stack().uTop;
}

// The caller's array must have room for KELTO_SOUND_MIXER_LIST_SIZE hashes, as empty slots are
// written too.
void Kelto_Sound_Mixer_System::GetPresetStack(u32* puHashes)
{
    for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
        puHashes[u] = Stack().axSlots[u].m_uPresetHash;
}

void Kelto_Sound_Mixer_System::ResetPresetStack()
{
    PresetStack& s = Stack();
    for (Kelto_Sound_Mixer_StackSlot& rxSlot : s.axSlots)
        rxSlot = Kelto_Sound_Mixer_StackSlot();
    // Written straight into the slot because QueuePreset refuses Default. If the data holds no
    // Default, ApplyPreset returns false and the channels keep their settings, but the slot still
    // stands.
    s.axSlots[0].m_uPresetHash = uMIXER_HASHID_DEFAULT;
    s.uTop = 0;
    ApplyPreset(uMIXER_HASHID_DEFAULT, 0.0f);
    FreeDebugChannelList();
}

// Affects just the channels the preset has entries for; the others keep what earlier presets gave
// them, which is why UnqueuePreset has to replay the stack. Entries for unknown channels and for
// channels made by code are passed over.
bool Kelto_Sound_Mixer_System::ApplyPreset(u32 uHash, float fFadeTime)
{
    const Kelto_Sound_Mixer_Preset* pxPreset = FindPreset(uHash);
    if (!pxPreset)
        return false;
    for (const Kelto_Sound_Mixer_PresetEntry& rxEntry : pxPreset->m_axEntries)
    {
        Kelto_Sound_Mixer_Channel* pxChannel = FindChannel(rxEntry.m_uChannelKey);
        if (pxChannel && !pxChannel->m_bCodeChannel)
            pxChannel->ApplySettings(rxEntry.m_xSettings, fFadeTime);
    }
    // Set for presets without the master-DSP flag as well: they send default parameters, which
    // replace the compressor a previous preset switched on.
    Kelto_Audio_System::SetGlobalDSPStateB(pxPreset->m_bMasterDSP ? Stack().xMasterCompressor
                                                                  : Kelto_Audio_CompressorParameters(),
                                           fFadeTime);
    Kelto_Audio_System::SetMasterDSPPreset(pxPreset->m_uMasterDSPPreset, fFadeTime);
    return true;
}

// Moves the slots above the index down by one. With Default, A, B in slots 0 to 2, removing slot 1
// leaves Default, B and sets the top to 1.
void Kelto_Sound_Mixer_System::RemoveSlot(u32 uIndex)
{
    PresetStack& s = Stack();
    for (u32 u = uIndex; u + 1 < KELTO_SOUND_MIXER_LIST_SIZE && s.axSlots[u].m_uPresetHash != 0; ++u)
        s.axSlots[u] = s.axSlots[u + 1];
    // The loop never writes the last slot, so with a full stack its entry would otherwise remain
    // there as a duplicate of the one below.
    s.axSlots[KELTO_SOUND_MIXER_LIST_SIZE - 1] = Kelto_Sound_Mixer_StackSlot();
    s.uTop = LastOccupiedSlot();
}

// Returns true once the preset is in the stack, even if it lies below the top and is not applied
// yet. A negative fade time selects the preset's own fade-in.
bool Kelto_Sound_Mixer_System::QueuePreset(u32 uPreset, float fFadeTime)
{
    if (!s_pxInstance)
    {
        KELTO_ASSERTF(s_pxInstance, "Preset 0x%x requested while Kelto_Sound_Mixer_System inactive", uPreset);
        return false;
    }
    if (uPreset == uMIXER_HASHID_DEFAULT)
    {
        KELTO_ASSERT(uPreset != uMIXER_HASHID_DEFAULT, "Trying to queue default preset in mixer - illegal");
        return false;
    }
    const Kelto_Sound_Mixer_Preset* pxNewPreset = FindPreset(uPreset);
    if (!pxNewPreset)
    {
        KELTO_ASSERTF(pxNewPreset, "Couldn't find preset 0x%x in mixer system to queue", uPreset);
        return false;
    }
    PresetStack& s = Stack();
    // Kept as a hash, not an index, because the slots may shift before the comparison at the end.
    const u32 uOldTop = s.axSlots[s.uTop].m_uPresetHash;
    // Without a free slot nothing can be inserted, but a timed preset can still take over the slot
    // of another timed one.
    const bool bRoom = s.uTop != KELTO_SOUND_MIXER_LIST_SIZE - 1;

    u32 uAt = KELTO_SOUND_MIXER_LIST_SIZE;
    bool bReplace = false;
    u32 i = 0;
    while (i < KELTO_SOUND_MIXER_LIST_SIZE && s.axSlots[i].m_uPresetHash != 0)
    {
        const u32 uSlotHash = s.axSlots[i].m_uPresetHash;
        const Kelto_Sound_Mixer_Preset* pxSlotPreset = FindPreset(uSlotHash);
        u8 ucSlotPriority = 0;
        float fSlotDuration = 0.0f;
        if (pxSlotPreset)
        {
            ucSlotPriority = pxSlotPreset->m_ucPriority;
            fSlotDuration = pxSlotPreset->m_fDuration;
        }
        else if (!(i == 0 && uSlotHash == uMIXER_HASHID_DEFAULT))
        {
            // Unqueueing would refuse a preset it cannot find, so the stale slot goes here and
            // the entry that moves into it is looked at next.
            KELTO_ASSERTF(false, "Couldn't find queued preset 0x%x in sound mixer, deleting reference from queue",
                          uSlotHash);
            RemoveSlot(i);
            continue;
        }
        // A Default the data does not hold still stands at the bottom with priority 0.
        if (ucSlotPriority > pxNewPreset->m_ucPriority && bRoom)
        {
            // Inserts below the first slot of strictly higher priority, so equals stack up in
            // queueing order. With priorities 0, 1, 3 in place, a new 1 takes slot 2 and the 3
            // moves to slot 3.
            uAt = i;
            break;
        }
        // A timed preset takes the place of the first timed one it meets, whatever lower or equal
        // priority that has, and gets a fresh expiry. Slots of higher priority are checked first
        // while there is room.
        if (fSlotDuration != 0.0f && pxNewPreset->m_fDuration != 0.0f)
        {
            uAt = i;
            bReplace = true;
            break;
        }
        ++i;
    }
    if (uAt == KELTO_SOUND_MIXER_LIST_SIZE)
    {
        if (i == KELTO_SOUND_MIXER_LIST_SIZE)
        {
            KELTO_ASSERTF(false,
                          "Out of mixer stack space! Preset 0x%x will not be applied. Consider increasing "
                          "KELTO_SOUND_MIXER_LIST_SIZE.",
                          uPreset);
            return false;
        }
        // The walk ended on the first empty slot, so the preset becomes the new top.
        uAt = i;
    }
    if (!bReplace)
    {
        // Copies from the top down so that no entry is overwritten before it has moved. An
        // occupied target was chosen with bRoom true, so uLast + 1 is still a valid slot.
        const u32 uLast = LastOccupiedSlot();
        if (s.axSlots[uAt].m_uPresetHash != 0)
            for (u32 u = uLast + 1; u > uAt; --u)
                s.axSlots[u] = s.axSlots[u - 1];
    }
    Kelto_Sound_Mixer_StackSlot& rxSlot = s.axSlots[uAt];
    rxSlot.m_uPresetHash = uPreset;
    rxSlot.m_fExpiry = pxNewPreset->m_fDuration;
    // The fade-in does not eat into the duration: at game time 100, a duration of 5 with a fade-in
    // of 2 expires at 107. An untimed preset keeps an expiry of 0.
    if (pxNewPreset->m_fDuration > 0.0f)
        rxSlot.m_fExpiry = Kelto_Timers::GetGameTime() + pxNewPreset->m_fDuration +
                           (pxNewPreset->m_fFadeInTime > 0.0f ? pxNewPreset->m_fFadeInTime : 0.0f);
    s.uTop = LastOccupiedSlot();
    // The new preset went in below the top, or the same preset is on top again, so the channels
    // are left as they are. A preset below the top is applied when an unqueue replays the stack.
    if (s.axSlots[s.uTop].m_uPresetHash == uOldTop)
        return true;
    if (!ApplyPreset(uPreset, fFadeTime >= 0.0f ? fFadeTime : pxNewPreset->m_fFadeInTime))
    {
        KELTO_ASSERT(false, "Couldn't apply preset or preset doesn't exist");
        return false;
    }
    return true;
}

// Removes one slot per call, the lowest one holding this preset that is not still running on a
// timer. A preset queued twice therefore needs two calls.
bool Kelto_Sound_Mixer_System::UnqueuePreset(u32 uPreset, float fFadeTime)
{
    if (!s_pxInstance)
    {
        KELTO_ASSERTF(s_pxInstance, "Attempt to unqueue preset 0x%x while Kelto_Sound_Mixer_System inactive", uPreset);
        return false;
    }
    if (uPreset == uMIXER_HASHID_DEFAULT)
    {
        KELTO_ASSERT(uPreset != uMIXER_HASHID_DEFAULT, "Trying to unqueue default preset in mixer - illegal");
        return false;
    }
    const Kelto_Sound_Mixer_Preset* pxPreset = FindPreset(uPreset);
    if (!pxPreset)
    {
        KELTO_ASSERTF(pxPreset, "Can't find preset 0x%x in mixer system to unqueue", uPreset);
        return false;
    }
    PresetStack& s = Stack();
    const u32 uOldTop = s.axSlots[s.uTop].m_uPresetHash;
    const float fGameTime = Kelto_Timers::GetGameTime();
    bool bFoundUnexpiredPreset = false;
    u32 uEmptied = KELTO_SOUND_MIXER_LIST_SIZE;
    for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
    {
        if (s.axSlots[u].m_uPresetHash != uPreset)
            continue;
        // Untimed slots have an expiry of 0 and pass. A timed slot expiring at 107 is skipped at
        // game time 100 and can be removed from 107 on.
        if (s.axSlots[u].m_fExpiry > fGameTime)
        {
            bFoundUnexpiredPreset = true;
            continue;
        }
        uEmptied = u;
        break;
    }
    if (uEmptied == KELTO_SOUND_MIXER_LIST_SIZE)
    {
        KELTO_ASSERT(!bFoundUnexpiredPreset, "Trying to unqueue timed preset - illegal");
        return false;
    }
    RemoveSlot(uEmptied);
    // Something below the top was removed, or the same preset lies beneath it, so no fade is
    // started.
    if (s.axSlots[s.uTop].m_uPresetHash == uOldTop)
        return true;
    float fFade = fFadeTime;
    // Only a fade of 0 or more is taken as given: a NaN from a message would never end.
    if (!(fFade >= 0.0f))
    {
        // The top changed, so the removed slot was the old top and its fade-out governs the
        // return. If it cannot be found, a fade of 1 is used.
        const Kelto_Sound_Mixer_Preset* pxOldPreset = FindPreset(uOldTop);
        KELTO_ASSERT(pxOldPreset, "Couldn't find old top preset");
        fFade = pxOldPreset ? pxOldPreset->m_fFadeOutTime : 1.0f;
    }
    // Replays from the bottom up, so that channels the new top does not name fall back to the
    // presets beneath it and, where several name the same channel, the highest is applied last.
    for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE && s.axSlots[u].m_uPresetHash != 0; ++u)
    {
        const bool bResult = ApplyPreset(s.axSlots[u].m_uPresetHash, fFade);
        KELTO_ASSERT(bResult, "Preset applied in DeactivatePreset not found, this should be impossible");
    }
    return true;
}

bool Kelto_Sound_Mixer_System::IsPresetQueued(u32 uPreset)
{
    if (!s_pxInstance)
        return false;
    if (uPreset == uMIXER_HASHID_DEFAULT)
    {
        KELTO_ASSERT(uPreset != uMIXER_HASHID_DEFAULT, "Trying to find out whether default preset is queued - illegal");
        return false;
    }
    if (!FindPreset(uPreset))
        return false;
    for (const Kelto_Sound_Mixer_StackSlot& rxSlot : Stack().axSlots)
        if (rxSlot.m_uPresetHash == uPreset)
            return true;
    return false;
}

u32 Kelto_Sound_Mixer_System::GetTopPresetHash()
{
    // Gives 0 until a reset or a queued preset has filled slot 0.
    return Stack().axSlots[Stack().uTop].m_uPresetHash;
}

void Kelto_Sound_Mixer_System::GetTopPresetName(char* szBuffer, int iSize)
{
    // A negative size must not reach the cast below, where it would become a huge unsigned one.
    // Longer names are cut to fit and stay terminated.
    if (!szBuffer || iSize <= 0)
        return;
    const Kelto_Sound_Mixer_Preset* pxPreset = FindPreset(GetTopPresetHash());
    const char* szName = pxPreset && pxPreset->m_xName.GetString() ? pxPreset->m_xName.GetString() : "Unknown";
    std::snprintf(szBuffer, static_cast<size_t>(iSize), "%s", szName);
}

bool Kelto_Sound_Mixer_System::IsMasterDSPActive()
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    const Kelto_Sound_Mixer_Preset* pxPreset = FindPreset(GetTopPresetHash());
    // Judged by the top preset alone; the flag on presets further down does not count.
    return pxPreset && pxPreset->m_bMasterDSP;
}

void Kelto_Sound_Mixer_System::ExpirePresets()
{
    PresetStack& s = Stack();
    const float fGameTime = Kelto_Timers::GetGameTime();
    // Starts above slot 0, where the reset puts Default.
    for (u32 u = 1; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
    {
        const Kelto_Sound_Mixer_StackSlot xSlot = s.axSlots[u];
        // An expiry of 0 means untimed. Whatever passes this test is already past its time, so
        // UnqueuePreset does not refuse it as still running, and the -1 picks the fade-out time.
        if (xSlot.m_uPresetHash != 0 && xSlot.m_fExpiry > 0.0f && xSlot.m_fExpiry < fGameTime)
            UnqueuePreset(xSlot.m_uPresetHash, -1.0f);
    }
}
