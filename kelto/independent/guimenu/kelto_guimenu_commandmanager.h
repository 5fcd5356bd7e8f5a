#ifndef KELTO_GUIMENU_COMMANDMANAGER_H
#define KELTO_GUIMENU_COMMANDMANAGER_H

// Command lists of the widgets. A command manager is a short list of console command bindings
// run together and answered with an interface sound (accept when one succeeded, error when all
// that ran failed). A button settings manager holds one command list per input: each entry names
// the input bits that select it, an optional hot-linked menu object and its commands.
//
// Counts read from menu data are checked against the bytes left before anything is allocated,
// and no list is ever run or indexed past the entries it has allocated. The old layout of the
// button settings (version 1) fills at most four entries of four commands; a record beyond
// that is refused with a report, its command read and dropped so that the stream stays in step.
//
// Threads: run on the main thread inside the widgets' input handling; read wherever their
// widget's data is read.

#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_ModifierOwner;

// The most commands, and the most button settings, a count may name.
static constexpr u32 KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS = 4;

class Kelto_GUIMenu_CommandManager
{
public:
    Kelto_GUIMenu_CommandManager() = default;
    Kelto_GUIMenu_CommandManager(const Kelto_GUIMenu_CommandManager& xOther) { Copy(xOther); }
    Kelto_GUIMenu_CommandManager& operator=(const Kelto_GUIMenu_CommandManager& xOther);

    // Frees the commands and allocates uMaxCommands empty ones (0 is reported); the count in
    // use is not changed.
    void AllocateCommands(u32 uMaxCommands);
    // Counts up to 4 are taken; a larger one is reported and ignored.
    void SetActionButtonCount(u32 uCount);
    u32 GetActionButtonCount() const { return m_uNumActionButtonCommands; }
    u32 GetAllocatedCommandCount() const { return m_uNumAllocated; }
    // Null, reported, for an index of the count or more (or past the allocated commands).
    Kelto_GUIMenu_ConsoleCmd* GetActionButtonCommandData(u32 uIndex);

    // Runs every bound command in use with its own arguments. With bPlayAudio, unless the
    // owner's "Disable Sound Effects" modifier has bit 0x2, plays the accept sound when one
    // succeeded, else the error sound when one failed. The owner may be null.
    void ExecuteCommands(bool bPlayAudio, Kelto_GUIMenu_ModifierOwner* pxOwner);
    // The same with the value's decimal text as every command's arguments; no modifier is asked.
    void ExecuteCommandsWithValue(s32 iValue, bool bPlayAudio);

    // The "GUIMenu Command Manager" block: version (0 to 2), count, that many command blocks.
    // False (the manager kept as it was) for an unknown version, a count the bytes left cannot
    // hold or a command block that fails.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void Copy(const Kelto_GUIMenu_CommandManager& xOther);

private:
    // The commands in use that exist.
    u32 GetUsableCount() const;
    // Runs the bound commands in use; answers the successes and failures.
    void Run(const char* szArguments, u32& ruSucceeded, u32& ruFailed);
    static void PlayOutcome(u32 uSucceeded, u32 uFailed);

    std::unique_ptr<Kelto_GUIMenu_ConsoleCmd[]> m_pxCommands;
    u32 m_uNumAllocated = 0;
    u32 m_uNumActionButtonCommands = 0;
};

class Kelto_GUIMenu_ButtonSettings
{
public:
    // The input bits of the accept input, which entries made by allocation answer to.
    static constexpr u32 ACCEPT_INPUT_MASK = 16;

    u32 GetHotLinkID() const { return m_uHotLinkID; }
    void SetHotLinkID(u32 uHotLinkID) { m_uHotLinkID = uHotLinkID; }
    u32 GetInputMask() const { return m_uInputMask; }
    void SetInputMask(u32 uInputMask) { m_uInputMask = uInputMask; }
    // What the widgets' debug listing shows for every entry.
    const char* GetInputName() const { return "Accept"; }
    Kelto_GUIMenu_CommandManager& GetCommands() { return m_xCommands; }
    const Kelto_GUIMenu_CommandManager& GetCommands() const { return m_xCommands; }

    void Copy(const Kelto_GUIMenu_ButtonSettings& xOther);
    // Hot link, input mask and the command manager block; false (the entry kept) when they fail.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

private:
    u32 m_uHotLinkID = 0;
    Kelto_GUIMenu_CommandManager m_xCommands;
    u32 m_uInputMask = 0;
};

class Kelto_GUIMenu_ButtonSettings_Manager
{
public:
    Kelto_GUIMenu_ButtonSettings_Manager() = default;
    Kelto_GUIMenu_ButtonSettings_Manager(const Kelto_GUIMenu_ButtonSettings_Manager& xOther) { Copy(xOther); }
    Kelto_GUIMenu_ButtonSettings_Manager& operator=(const Kelto_GUIMenu_ButtonSettings_Manager& xOther);

    // Nothing for 0 or when entries exist; otherwise uCount entries answering the accept input.
    // The count in use is not changed.
    void AllocateButtonSettings(u32 uCount);
    // Counts up to 4 are taken; a larger one is reported and ignored.
    void SetButtonSettingsCount(u32 uCount);
    u32 GetButtonSettingsCount() const { return m_uNumButtonSettings; }
    u32 GetAllocatedButtonSettingsCount() const { return m_uNumAllocated; }
    // Null, reported, for an index of the count or more (or past the allocated entries).
    Kelto_GUIMenu_ButtonSettings* GetButtonSettingsData(u32 uIndex);
    // The first entry in use whose input mask is exactly this one, null for none.
    Kelto_GUIMenu_ButtonSettings* FindButtonSettings(u32 uInputMask);
    // The next allocated entry after those in use, given the mask and counted in; null
    // (reported) when every allocated entry is in use.
    Kelto_GUIMenu_ButtonSettings* AddButtonSettings(u32 uInputMask);

    // Runs the commands of every entry in use whose input mask shares a bit with uInputMask, in order.
    void ExecuteCommands(u32 uInputMask, bool bPlayAudio, Kelto_GUIMenu_ModifierOwner* pxOwner);
    void ExecuteCommandsWithValue(u32 uInputMask, s32 iValue, bool bPlayAudio);

    // Versions 0 and 2: a count and the entries; version 1: the old layout, records of an input
    // mask, an unused word and one command, grouped into entries by mask. On success the entries
    // read replace the ones held; false (the manager kept as it was) for an unknown version, a
    // count the bytes left cannot hold or a block that fails.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void Copy(const Kelto_GUIMenu_ButtonSettings_Manager& xOther);

    // The names the widgets use.
    void Execute(u32 uInputBits, bool bPlaySound, Kelto_GUIMenu_ModifierOwner* pxOwner)
    {
        ExecuteCommands(uInputBits, bPlaySound, pxOwner);
    }
    void RunCommands(u32 uInputBits, s32 iValue, bool bPlaySound) { ExecuteCommandsWithValue(uInputBits, iValue, bPlaySound); }

private:
    u32 GetUsableCount() const;
    bool ReadOldLayout(Kelto_Chunk_Stream& rxStream, u32 uRecordCount);
    void Take(Kelto_GUIMenu_ButtonSettings_Manager& rxOther);

    std::unique_ptr<Kelto_GUIMenu_ButtonSettings[]> m_pxEntries;
    u32 m_uNumAllocated = 0;
    u32 m_uNumButtonSettings = 0;
};

#endif
