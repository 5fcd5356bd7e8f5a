/*
 * Runs lists of console commands for button inputs, plays an accept or error sound for the
 * outcome, and loads these lists from chunk data. The button settings manager picks entries by
 * input mask, and the command manager inside each entry runs its commands in order. Both managers
 * keep the count in use apart from the count allocated and loop over the smaller of the two.
 * Loading builds a temporary object and hands it over once the whole block has been read. Nested
 * blocks continue on the same stream, so the order of the reads is the file layout.
 */
#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"

namespace
{
// Shared by both managers' blocks. The version changes how button settings are laid out; the
// command manager checks it and then reads every accepted version the same way.
const u32 HIGHEST_MANAGER_VERSION = 2;
// The version of the button settings' old layout.
const u32 OLD_LAYOUT_VERSION = 1;
// The smallest command block: version, empty name, empty arguments.
const u32 MIN_COMMAND_BYTES = 12;
// The smallest entry: hot link, input mask, a command manager block without commands.
const u32 MIN_ENTRY_BYTES = 4 + 4 + 8;
// The smallest record of the old layout: input mask, the unused word, a command block.
const u32 MIN_OLD_RECORD_BYTES = 4 + 4 + MIN_COMMAND_BYTES;
// The "Disable Sound Effects" bit that silences the sound of a command list.
const s32 DISABLE_COMMAND_SOUND = 0x2;
// "%d" of any int and its terminator.
const u32 VALUE_TEXT_LENGTH = 12;

const char* MANAGER_BLOCK_NAME = "GUIMenu Command Manager";
} // namespace

// ---------------------------------------------------------------------------
// Command manager.

Kelto_GUIMenu_CommandManager& Kelto_GUIMenu_CommandManager::operator=(const Kelto_GUIMenu_CommandManager& xOther)
{
    // Copy duplicates the commands one by one, so the two managers own separate arrays.
    Copy(xOther);
    return *this;
}

void Kelto_GUIMenu_CommandManager::AllocateCommands(u32 uMaxCommands)
{
    KELTO_ASSERT(uMaxCommands > 0, "");
    // Existing commands are dropped even when the new size is 0. The count in use is not touched
    // here, so it can exceed the allocation until the caller sets it.
    m_pxCommands.reset();
    m_uNumAllocated = 0;
    if (uMaxCommands == 0)
        return;
    m_pxCommands.reset(KELTO_NEW Kelto_GUIMenu_ConsoleCmd[uMaxCommands]);
    m_uNumAllocated = m_pxCommands ? uMaxCommands : 0;
}

void Kelto_GUIMenu_CommandManager::SetActionButtonCount(u32 uCount)
{
    // A refused count leaves the previous one in force. The limit belongs to this setter:
    // ReadFromChunkStream stores the count of its block directly.
    if (uCount > KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_CommandManager::SetActionButtonCount - Max allowed action buttons is 4.");
        return;
    }
    m_uNumActionButtonCommands = uCount;
}

u32 Kelto_GUIMenu_CommandManager::GetUsableCount() const
{
    // With a count of 3 and nothing allocated this gives 0, so the loops that use it never index a
    // null array.
    return m_uNumActionButtonCommands < m_uNumAllocated ? m_uNumActionButtonCommands : m_uNumAllocated;
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_CommandManager::GetActionButtonCommandData(u32 uIndex)
{
    KELTO_ASSERT(uIndex < m_uNumActionButtonCommands,
                 "Kelto_GUIMenu_CommandManager::GetActionButtonCommandData - passed index is invalid.  Returning NULL "
                 "pointer.");
    if (uIndex >= m_uNumActionButtonCommands)
        return nullptr;
    // An index can lie inside the count and still have no command behind it: with a count of 3 and
    // 2 allocated, index 2 passes the first test and yields null here.
    KELTO_ASSERTF(uIndex < m_uNumAllocated, "Kelto_GUIMenu_CommandManager: command %u of %u is not allocated", uIndex,
                  m_uNumActionButtonCommands);
    return uIndex < m_uNumAllocated ? &m_pxCommands[uIndex] : nullptr;
}

void Kelto_GUIMenu_CommandManager::Run(const char* szArguments, u32& ruSucceeded, u32& ruFailed)
{
    const u32 uCount = GetUsableCount();
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_GUIMenu_ConsoleCmd& rxCommand = m_pxCommands[u];
        // Blank commands count as neither success nor failure, so a list of nothing but blanks
        // plays no sound.
        if (rxCommand.IsBlank())
            continue;
        if (rxCommand.Execute(szArguments, nullptr))
            ++ruSucceeded;
        else
            ++ruFailed;
    }
}

void Kelto_GUIMenu_CommandManager::PlayOutcome(u32 uSucceeded, u32 uFailed)
{
    // One success outweighs any number of failures: 1 success and 3 failures play the accept
    // sound. With both counts 0 nothing plays.
    if (uSucceeded > 0)
        Kelto_GUIMenu_Audio::PlayAudioType(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
    else if (uFailed > 0)
        Kelto_GUIMenu_Audio::PlayAudioType(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
}

void Kelto_GUIMenu_CommandManager::ExecuteCommands(bool bPlayAudio, Kelto_GUIMenu_ModifierOwner* pxOwner)
{
    u32 uSucceeded = 0;
    u32 uFailed = 0;
    // The commands run whatever bPlayAudio says; the flag and the modifier below affect the sound
    // alone.
    Run(nullptr, uSucceeded, uFailed);
    if (!bPlayAudio)
        return;
    if (pxOwner)
    {
        // Looked up after the commands have run, so the modifier's value at that moment decides. A
        // value of 0x3 silences the sound, a value of 0x1 does not.
        const Kelto_GUIMenu_Modifier* pxMask = pxOwner->FindModifier(KELTO_GUIMENU_MODIFY_TYPE_DISABLE_SOUND_EFFECTS);
        if (pxMask && (pxMask->GetIntData() & DISABLE_COMMAND_SOUND) != 0)
            return;
    }
    PlayOutcome(uSucceeded, uFailed);
}

void Kelto_GUIMenu_CommandManager::ExecuteCommandsWithValue(s32 iValue, bool bPlayAudio)
{
    char acValue[VALUE_TEXT_LENGTH];
    // The longest text is "-2147483648", 11 characters, which fills the buffer exactly together
    // with its terminator.
    Kelto_PrintfToBfr(acValue, "%d", VALUE_TEXT_LENGTH, true, iValue);
    u32 uSucceeded = 0;
    u32 uFailed = 0;
    Run(acValue, uSucceeded, uFailed);
    // No owner is passed to this variant, so the modifier that can silence ExecuteCommands is not
    // consulted.
    if (bPlayAudio)
        PlayOutcome(uSucceeded, uFailed);
}

bool Kelto_GUIMenu_CommandManager::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, MANAGER_BLOCK_NAME);
    u32 uVersion = 0;
    u32 uCount = 0;
    // At 12 bytes per command, a count of 5 needs 60 bytes left. Checking this first keeps a
    // damaged count from causing a huge allocation.
    if (!xReader.ReadVersion(HIGHEST_MANAGER_VERSION, uVersion) || !xReader.ReadU32(uCount) ||
        !xReader.CheckCount(uCount, MIN_COMMAND_BYTES, "commands"))
        return false;
    // Commands are read into this temporary, so any failure below leaves the current list as it
    // was.
    Kelto_GUIMenu_CommandManager xRead;
    if (uCount > 0)
    {
        xRead.AllocateCommands(uCount);
        if (xRead.m_uNumAllocated != uCount)
            return false;
    }
    for (u32 u = 0; u < uCount; ++u)
        if (!xRead.m_pxCommands[u].ReadFromChunkStream(rxStream))
            return false;
    // A block with a count of 0 arrives here with no array, which empties this manager.
    m_pxCommands = std::move(xRead.m_pxCommands);
    m_uNumAllocated = uCount;
    m_uNumActionButtonCommands = uCount;
    return true;
}

void Kelto_GUIMenu_CommandManager::Copy(const Kelto_GUIMenu_CommandManager& xOther)
{
    // Without this test the reset below would destroy the commands that are about to be copied.
    if (&xOther == this)
        return;
    // Spare capacity is not carried over: a source with 4 allocated and 2 in use gives a copy with
    // exactly 2.
    const u32 uCount = xOther.GetUsableCount();
    m_pxCommands.reset();
    m_uNumAllocated = 0;
    m_uNumActionButtonCommands = uCount;
    // An empty source must return here, because AllocateCommands asserts on a size of 0.
    if (uCount == 0)
        return;
    AllocateCommands(uCount);
    // The loop runs to the allocated count and not to uCount, so a failed allocation copies
    // nothing.
    for (u32 u = 0; u < m_uNumAllocated; ++u)
        m_pxCommands[u].Copy(&xOther.m_pxCommands[u]);
}

// ---------------------------------------------------------------------------
// One entry of button settings.

void Kelto_GUIMenu_ButtonSettings::Copy(const Kelto_GUIMenu_ButtonSettings& xOther)
{
    if (&xOther == this)
        return;
    m_uInputMask = xOther.m_uInputMask;
    m_uHotLinkID = xOther.m_uHotLinkID;
    m_xCommands.Copy(xOther.m_xCommands);
}

bool Kelto_GUIMenu_ButtonSettings::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu button settings");
    u32 uHotLinkID = 0;
    u32 uInputMask = 0;
    Kelto_GUIMenu_CommandManager xCommands;
    // The order is the file layout: hot link, input mask, then the nested command block. All three
    // go into locals, so a refused entry keeps its old values.
    if (!xReader.ReadU32(uHotLinkID) || !xReader.ReadU32(uInputMask) || !xCommands.ReadFromChunkStream(rxStream))
        return false;
    m_uHotLinkID = uHotLinkID;
    m_uInputMask = uInputMask;
    m_xCommands = xCommands;
    return true;
}

// ---------------------------------------------------------------------------
// Button settings manager.

Kelto_GUIMenu_ButtonSettings_Manager& Kelto_GUIMenu_ButtonSettings_Manager::operator=(
    const Kelto_GUIMenu_ButtonSettings_Manager& xOther)
{
    Copy(xOther);
    return *this;
}

void Kelto_GUIMenu_ButtonSettings_Manager::AllocateButtonSettings(u32 uCount)
{
    // Unlike AllocateCommands, this keeps an existing array and ignores the new size. Code that
    // wants another size has to reset the array first, as Copy does.
    if (uCount == 0 || m_pxEntries)
        return;
    m_pxEntries.reset(KELTO_NEW Kelto_GUIMenu_ButtonSettings[uCount]);
    m_uNumAllocated = m_pxEntries ? uCount : 0;
    // Entries start out reacting to the accept input until a mask is read or set for them.
    for (u32 u = 0; u < m_uNumAllocated; ++u)
        m_pxEntries[u].SetInputMask(Kelto_GUIMenu_ButtonSettings::ACCEPT_INPUT_MASK);
}

void Kelto_GUIMenu_ButtonSettings_Manager::SetButtonSettingsCount(u32 uCount)
{
    if (uCount > KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_CommandManager::SetActionButtonCount - Max allowed action buttons is 4.");
        return;
    }
    m_uNumButtonSettings = uCount;
}

u32 Kelto_GUIMenu_ButtonSettings_Manager::GetUsableCount() const
{
    return m_uNumButtonSettings < m_uNumAllocated ? m_uNumButtonSettings : m_uNumAllocated;
}

Kelto_GUIMenu_ButtonSettings* Kelto_GUIMenu_ButtonSettings_Manager::GetButtonSettingsData(u32 uIndex)
{
    KELTO_ASSERT(uIndex < m_uNumButtonSettings,
                 "Kelto_GUIMenu_ButtonSettings_Manager::GetButtonSettingsData - passed index is invalid.  Returning NULL "
                 "pointer.");
    if (uIndex >= m_uNumButtonSettings)
        return nullptr;
    KELTO_ASSERTF(uIndex < m_uNumAllocated, "Kelto_GUIMenu_ButtonSettings_Manager: entry %u of %u is not allocated",
                  uIndex, m_uNumButtonSettings);
    return uIndex < m_uNumAllocated ? &m_pxEntries[uIndex] : nullptr;
}

Kelto_GUIMenu_ButtonSettings* Kelto_GUIMenu_ButtonSettings_Manager::FindButtonSettings(u32 uInputMask)
{
    const u32 uCount = GetUsableCount();
    for (u32 u = 0; u < uCount; ++u)
        if (m_pxEntries[u].GetInputMask() == uInputMask)
            return &m_pxEntries[u];
    return nullptr;
}

Kelto_GUIMenu_ButtonSettings* Kelto_GUIMenu_ButtonSettings_Manager::AddButtonSettings(u32 uInputMask)
{
    if (m_uNumButtonSettings >= m_uNumAllocated)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_ButtonSettings_Manager::AddButtonSettings - all %u entries are in use",
                      m_uNumAllocated);
        return nullptr;
    }
    // The new entry is the first slot behind those in use. The array does not grow, so pointers to
    // earlier entries stay valid.
    Kelto_GUIMenu_ButtonSettings& rxEntry = m_pxEntries[m_uNumButtonSettings++];
    rxEntry.SetInputMask(uInputMask);
    return &rxEntry;
}

void Kelto_GUIMenu_ButtonSettings_Manager::ExecuteCommands(u32 uInputMask, bool bPlayAudio,
                                                           Kelto_GUIMenu_ModifierOwner* pxOwner)
{
    const u32 uCount = GetUsableCount();
    for (u32 u = 0; u < uCount; ++u)
        if ((m_pxEntries[u].GetInputMask() & uInputMask) != 0)
            m_pxEntries[u].GetCommands().ExecuteCommands(bPlayAudio, pxOwner);
}

void Kelto_GUIMenu_ButtonSettings_Manager::ExecuteCommandsWithValue(u32 uInputMask, s32 iValue, bool bPlayAudio)
{
    const u32 uCount = GetUsableCount();
    for (u32 u = 0; u < uCount; ++u)
        if ((m_pxEntries[u].GetInputMask() & uInputMask) != 0)
            m_pxEntries[u].GetCommands().ExecuteCommandsWithValue(iValue, bPlayAudio);
}

bool Kelto_GUIMenu_ButtonSettings_Manager::ReadOldLayout(Kelto_Chunk_Stream& rxStream, u32 uRecordCount)
{
    // The old layout is a flat list of records, one command each, which is grouped here by input
    // mask. Records with masks 0x1, 0x2, 0x1 become two entries, the first with two commands. How
    // many entries result is unknown beforehand, so the maximum is allocated.
    AllocateButtonSettings(KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS);
    if (m_uNumAllocated != KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS)
        return false;
    m_uNumButtonSettings = 0;
    // This second reader carries on where the caller's reader stopped, right after the version and
    // the count.
    Kelto_GUIMenu_BlockReader xReader(rxStream, MANAGER_BLOCK_NAME);
    for (u32 uRecord = 0; uRecord < uRecordCount; ++uRecord)
    {
        u32 uInputMask = 0;
        u32 uUnused = 0;
        Kelto_GUIMenu_ConsoleCmd xCommand;
        // The command is read before its place is known, so that a refused record leaves the
        // stream at the next one.
        if (!xReader.ReadU32(uInputMask) || !xReader.ReadU32(uUnused) || !xCommand.ReadFromChunkStream(rxStream))
            return false;
        Kelto_GUIMenu_ButtonSettings* pxEntry = FindButtonSettings(uInputMask);
        // Testing for a full table here means that AddButtonSettings below has a free slot and
        // cannot return null.
        if (!pxEntry && m_uNumButtonSettings >= m_uNumAllocated)
        {
            KELTO_ASSERTF(false, "%s: input mask 0x%08X finds all %u entries in use; its command is dropped",
                          MANAGER_BLOCK_NAME, uInputMask, m_uNumAllocated);
            continue;
        }
        if (!pxEntry)
            pxEntry = AddButtonSettings(uInputMask);
        Kelto_GUIMenu_CommandManager& rxCommands = pxEntry->GetCommands();
        const u32 uIndex = rxCommands.GetActionButtonCount();
        if (uIndex >= KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS)
        {
            KELTO_ASSERTF(false, "%s: input mask 0x%08X already has %u commands; its next one is dropped",
                          MANAGER_BLOCK_NAME, uInputMask, uIndex);
            continue;
        }
        // Space is allocated with an entry's first command and for the maximum at once, since
        // allocating again would drop the commands already stored.
        if (uIndex == 0)
            rxCommands.AllocateCommands(KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS);
        // Catches a failed allocation, so that the pointer dereferenced below is not null.
        if (rxCommands.GetAllocatedCommandCount() <= uIndex)
            return false;
        // The count has to rise first, because GetActionButtonCommandData refuses an index that is
        // not below it.
        rxCommands.SetActionButtonCount(uIndex + 1);
        rxCommands.GetActionButtonCommandData(uIndex)->Copy(&xCommand);
    }
    return true;
}

bool Kelto_GUIMenu_ButtonSettings_Manager::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, MANAGER_BLOCK_NAME);
    u32 uVersion = 0;
    u32 uCount = 0;
    if (!xReader.ReadVersion(HIGHEST_MANAGER_VERSION, uVersion) || !xReader.ReadU32(uCount))
        return false;
    // Read whole into a new manager, then taken: a refused block leaves this one as it was.
    Kelto_GUIMenu_ButtonSettings_Manager xRead;
    if (uVersion == OLD_LAYOUT_VERSION)
    {
        // The old count is a number of records and not of entries, so it may exceed the entry
        // limit; it is checked at 20 bytes per record.
        if (!xReader.CheckCount(uCount, MIN_OLD_RECORD_BYTES, "records") || !xRead.ReadOldLayout(rxStream, uCount))
            return false;
        Take(xRead);
        return true;
    }
    // An entry takes at least 16 bytes, so a count of 3 needs 48 bytes left.
    if (!xReader.CheckCount(uCount, MIN_ENTRY_BYTES, "button settings"))
        return false;
    if (uCount > 0)
    {
        xRead.AllocateButtonSettings(uCount);
        if (xRead.m_uNumAllocated != uCount)
            return false;
    }
    // Set directly, as the setter would refuse a count above its limit.
    xRead.m_uNumButtonSettings = uCount;
    for (u32 u = 0; u < uCount; ++u)
        if (!xRead.m_pxEntries[u].ReadFromChunkStream(rxStream))
            return false;
    Take(xRead);
    return true;
}

void Kelto_GUIMenu_ButtonSettings_Manager::Take(Kelto_GUIMenu_ButtonSettings_Manager& rxOther)
{
    m_pxEntries = std::move(rxOther.m_pxEntries);
    m_uNumAllocated = rxOther.m_uNumAllocated;
    m_uNumButtonSettings = rxOther.m_uNumButtonSettings;
    // Moving the array leaves the other manager without entries, but its counts are plain numbers
    // that keep their values; they are cleared to match.
    rxOther.m_uNumAllocated = 0;
    rxOther.m_uNumButtonSettings = 0;
}

void Kelto_GUIMenu_ButtonSettings_Manager::Copy(const Kelto_GUIMenu_ButtonSettings_Manager& xOther)
{
    if (&xOther == this)
        return;
    const u32 uCount = xOther.GetUsableCount();
    // The reset is required and not just tidy: with an array still present, AllocateButtonSettings
    // would return without doing anything.
    m_pxEntries.reset();
    m_uNumAllocated = 0;
    m_uNumButtonSettings = uCount;
    if (uCount == 0)
        return;
    AllocateButtonSettings(uCount);
    // Each entry copies its own command list in turn, so the two managers share no commands
    // afterwards.
    for (u32 u = 0; u < m_uNumAllocated; ++u)
        m_pxEntries[u].Copy(xOther.m_pxEntries[u]);
}
