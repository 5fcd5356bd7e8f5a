/*
 * Runs the profile's saves and loads and builds the checkpoint chunks, with all working state in
 * one file-local record, s. Initialise creates the in-memory profile image and installs the chunk
 * hooks, so it has to run before the image can be written. A save or load first checks that no
 * operation is running, then calls the platform layer with the current result and takes the new
 * one back. In the other direction, the engine calls the Project_ hooks, which write the running
 * game's counters, statistics and placements to a save block and later restore them in the same
 * order.
 */
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/pc-cli/loadandsave/playerprofile/talmor_project_profilestoragehooks.h"

namespace
{

const u32 CHUNK_CPNF = KELTO_CHUNK_ID('c', 'p', 'n', 'f');
// Statistics that belong to the whole play-through rather than to the checkpoint: a
// restart from a checkpoint keeps them unless the player is continuing a saved game.
const u32 KEPT_STAT_A = 6;
const u32 KEPT_STAT_B = 42;
const u32 KEPT_FLOAT_STAT = 1;

struct State
{
    // The value that StartProfileOperation tests: while it says in progress, no save, autosave or
    // load starts.
    s32 iResult = TALMOR_LOADSAVE_INACTIVE;
    bool bAutosaveNeedPrompt = false;
    s32 iPendingRequest = TALMOR_PROFILEREQUEST_NONE;
    // Owned here: made by Initialise, deleted by Shutdown and ResetState. Null means that
    // WriteProfileToStream does nothing.
    Kelto_Chunk_Memory_Stream* pxProfileStream = nullptr;
    // Borrowed from the caller of Initialise and not deleted here, so the profile has to outlive
    // its use through this record.
    Talmor_PlayerProfile* pxProfile = nullptr;
    u32 uCheckpointLevelID = 0;
    bool bCreatingProfile = false;
    bool bProfileReady = false;
    // Lets BeginProfileCreation do its work once; ResetState makes it true again.
    bool bFirstCreation = true;
    f32 fSavingShownTime = 0.0f;
    // The entries are null until SetCheckpointGameHooks is called, which is why the pointers are
    // tested before use.
    Talmor_CheckpointGameHooks xGameHooks = {};
};
State s;

// ---------------------------------------------------------------------------
// The platform's profile layer keeps its own copy of the operation's result; it is handed
// over around every call so that both always agree.

template <typename Operation> void RunPlatformOperation(Operation xOperation)
{
    Project_SetProfileStorageResult(s.iResult);
    xOperation();
    // Whatever result the platform holds now replaces iResult, so a value written to iResult
    // inside xOperation would be lost.
    s.iResult = Project_GetProfileStorageResult();
}

// This server's profile layer never saves in the background.
bool Platform_IsSaving() { return false; }

// ---------------------------------------------------------------------------

bool Command_IsSaving(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Profile / Checkpoint save in progress?");
        return true;
    }
    // The indicator stays up about 3 seconds after the save ended, so that it can be read.
    if (Talmor_PlayerProfileLoadAndSave::IsSaving() ||
        (s.fSavingShownTime > 0.0f && s.fSavingShownTime <= Talmor_PlayerProfileLoadAndSave::SAVING_SHOWN_SECONDS))
    {
        s.fSavingShownTime += Kelto_Timers::GetFrameTime();
        Kelto_CommandConsole::Printf("1");
    }
    else
    {
        s.fSavingShownTime = 0.0f;
        Kelto_CommandConsole::Printf("0");
    }
    return true;
}

// A save or load asked for by the player replaces whatever was pending.
bool PostRequest(bool bHelp, const char* szHelp, s32 iRequest)
{
    // Asking for help leaves the pending request untouched.
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", szHelp);
    else
        s.iPendingRequest = iRequest;
    return true;
}

// Guards the start of an operation. False tells the caller to leave at once, without changing
// iResult, because that value still belongs to the running operation.
bool StartProfileOperation()
{
    KELTO_ASSERT(s.iResult != TALMOR_LOADSAVE_IN_PROGRESS, "already in progress");
    return s.iResult != TALMOR_LOADSAVE_IN_PROGRESS;
}

// Gives the level ID that is stored at the front of a checkpoint, taken from the profile's last
// single-player or co-op level according to the current mode; 0 when no profile is set.
u32 CurrentLevelID()
{
    if (!s.pxProfile)
        return 0;
    const Talmor_GeneralGameSettings& rxGeneral = s.pxProfile->GetGeneralGameSettings();
    return Talmor_Settings::IsSinglePlayer() ? rxGeneral.m_uLastSinglePlayerLevel : rxGeneral.m_uLastCoopLevel;
}

// A short read counts as failure, so callers don't go on with a partly filled value.
bool ReadU32(Kelto_Chunk_Stream& rxStream, u32& ruValue)
{
    return rxStream.Read(sizeof(ruValue), &ruValue) == sizeof(ruValue);
}

// Without the game core's list the placements are passed over, as far as the chunk holds them.
bool SkipPlacements(Kelto_Chunk_Stream& rxStream)
{
    u32 uCount = 0;
    if (!ReadU32(rxStream, uCount))
        return false;
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // wrapping. With 100 bytes left, 100 / 28 allows 3 placements, so a count of 4 is refused.
    // Multiplied in 32 bits, a count of 153391690 would come to just 24 bytes and seem to fit.
    if (uCount > rxStream.GetBytesLeft() / Talmor_PlayerProfileLoadAndSave::PLACEMENT_BYTES)
    {
        KELTO_ASSERT(false, "Checkpoint placement count beyond the data");
        return false;
    }
    const u32 uBytes = uCount * Talmor_PlayerProfileLoadAndSave::PLACEMENT_BYTES;
    return rxStream.SkipBytes(uBytes) == uBytes;
}

// Reads the parts in the order Project_WriteFirstChunks writes them, each new part guarded by the
// version that introduced it: version 0 holds the level ID alone, 1 adds the two counters, 2 the
// statistics and 3 the placements. A new field therefore goes at the end, behind a higher version.
bool ReadCheckpointInfo(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    // The header is fetched only when the caller has not read it yet; fetching it twice would take
    // the chunk's first data bytes for a header.
    if (!rxStream.IsHeaderRead() && !rxStream.GetNewChunkHeader(puHeader, KELTO_CHUNK_HEADER_SIZE))
        return false;
    // Newer versions only add to the end; what this reader does not know is skipped.
    const u32 uVersion = puHeader[2];

    u32 uLevelID = 0;
    if (!ReadU32(rxStream, uLevelID))
        return false;
    if (uVersion >= 1)
    {
        u32 uBegun = 0;
        u32 uCompleted = 0;
        if (!ReadU32(rxStream, uBegun) || !ReadU32(rxStream, uCompleted))
            return false;
        if (s.xGameHooks.pfnSetObjectiveCounters)
            s.xGameHooks.pfnSetObjectiveCounters(uBegun, uCompleted);
    }
    if (uVersion >= 2)
    {
        Talmor_PlayerStats_Table& rxStats = Talmor_PlayerStats::GetGameStats();
        // The current values have to be taken before the read, which fills the same table.
        const s32 iKeptA = rxStats.GetStat(KEPT_STAT_A);
        const s32 iKeptB = rxStats.GetStat(KEPT_STAT_B);
        const f32 fKept = rxStats.GetFloatStat(KEPT_FLOAT_STAT);
        Talmor_PlayerStats::ReadFromChunkStream(rxStats, rxStream);
        // Without the hook the load counts as a restart, so the kept statistics survive.
        const bool bContinuing =
            s.xGameHooks.pfnIsContinuingFromCheckpoint && s.xGameHooks.pfnIsContinuingFromCheckpoint();
        if (!bContinuing)
        {
            // For example, if the statistic stands at 5 and the chunk holds 3, a restart from the
            // checkpoint leaves 5, while continuing a saved game leaves 3.
            rxStats.SetStat(KEPT_STAT_A, iKeptA);
            rxStats.SetStat(KEPT_STAT_B, iKeptB);
            rxStats.SetFloatStat(KEPT_FLOAT_STAT, fKept);
        }
    }
    if (uVersion >= 3)
    {
        const bool bRead = s.xGameHooks.pfnReadPlacements ? s.xGameHooks.pfnReadPlacements(rxStream)
                                                          : SkipPlacements(rxStream);
        if (!bRead)
            return false;
    }
    // Set after the last part has been read, so a chunk that fails earlier leaves the previous
    // checkpoint's level ID in place and the restored hook uncalled.
    s.uCheckpointLevelID = uLevelID;
    if (s.xGameHooks.pfnOnCheckpointRestored)
        s.xGameHooks.pfnOnCheckpointRestored();
    return true;
}

// Built on first use and kept until the program ends, so the reference stays valid.
Kelto_FixedSaveBlock& LevelStartBlock()
{
    static Kelto_FixedSaveBlock s_xBlock(Talmor_PlayerProfileLoadAndSave::LEVEL_START_BLOCK_SIZE);
    return s_xBlock;
}

// Because the level start block is constructed first, this one is destroyed first at program exit.
Kelto_FixedSaveBlock& CheckpointBlock()
{
    // The level start block is made first, as both are when the program starts.
    LevelStartBlock();
    static Kelto_FixedSaveBlock s_xBlock(Talmor_PlayerProfileLoadAndSave::CHECKPOINT_BLOCK_SIZE);
    return s_xBlock;
}

} // namespace

// ---------------------------------------------------------------------------
// The engine's load-and-save hooks.

bool Kelto_LoadAndSave::Project_WriteFirstChunks(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    xStream.BeginChunk(CHUNK_CPNF, Talmor_PlayerProfileLoadAndSave::CHECKPOINT_CHUNK_VERSION, 0);
    u32 uBegun = 0;
    u32 uCompleted = 0;
    // Without the hook both counters keep their zeros, so the layout stays the same for the
    // reader.
    if (s.xGameHooks.pfnGetObjectiveCounters)
        s.xGameHooks.pfnGetObjectiveCounters(uBegun, uCompleted);
    // This order is the format: ReadCheckpointInfo takes the level ID, then begun, then completed.
    // A change here needs the same change there and a new CHECKPOINT_CHUNK_VERSION.
    xStream << CurrentLevelID() << uBegun << uCompleted;
    Talmor_PlayerStats::WriteToChunkStream(Talmor_PlayerStats::GetGameStats(), xStream);
    if (s.xGameHooks.pfnWritePlacements)
        s.xGameHooks.pfnWritePlacements(xStream);
    else
        xStream << 0u;
    // The chunk is ended before the failure test, so the result also covers a write that fails
    // while closing it.
    xStream.EndChunk();
    return !xStream.HasWriteFailed();
}

bool Kelto_LoadAndSave::Project_WriteLastChunks(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Talmor_Chunk_InputState::WriteToChunkStream(xStream);
    Talmor_Chunk_RewardsState::WriteToChunkStream(xStream);
    // A block that ran out of room must not pass for a complete save.
    return !xStream.HasWriteFailed();
}

// Sends a chunk to its reader by the ID in the header's first word. An ID that is not handled here
// gives false, the same answer as a failed read.
bool Kelto_LoadAndSave::Project_ReadChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_Header xHeader;
    switch (puHeader[0])
    {
    case TALMOR_CHUNK_RWRD:
    case TALMOR_CHUNK_INPT:
        if (!xStream.IsHeaderRead() && !xStream.GetNewChunkHeader(puHeader, KELTO_CHUNK_HEADER_SIZE))
            return false;
        // The readers take a typed header, so the raw words are copied into one instead of being
        // reinterpreted in place.
        std::memcpy(&xHeader, puHeader, sizeof(xHeader));
        return puHeader[0] == TALMOR_CHUNK_RWRD ? Talmor_Chunk_RewardsState::ReadFromChunkStream(xHeader, xStream)
                                                : Talmor_Chunk_InputState::ReadFromChunkStream(xHeader, xStream);
    case CHUNK_CPNF:
        return ReadCheckpointInfo(puHeader, xStream);
    default:
        return false;
    }
}

void Kelto_LoadAndSave::Project_Reset() {}

// ---------------------------------------------------------------------------

void Talmor_PlayerProfileLoadAndSave::Initialise(Talmor_PlayerProfile* pxProfile)
{
    // Stored before WriteProfileToStream runs below, since that call serialises whatever profile
    // is set here. Talmor_Core resets the profile to its defaults before calling Initialise, so
    // the first image holds those defaults.
    s.pxProfile = pxProfile;
    s.iPendingRequest = TALMOR_PROFILEREQUEST_NONE;
    CheckpointBlock().Reset(false);
    KELTO_ASSERT(!s.pxProfileStream,
                 "Talmor_PlayerProfileLoadAndSave::Initialise s_pxProfileStream is initialised and it should't be!");
    // A second stream would leave the first without an owner.
    delete s.pxProfileStream;
    s.pxProfileStream = KELTO_NEW Kelto_Chunk_Memory_Stream(PROFILE_STREAM_SIZE, true);
    // Needs the stream made just above; without one the call returns at once.
    WriteProfileToStream();
    InstallLoadAndSaveHooks();
    Project_ProfileStorageInitialise();
}

// Clearing the pointer after the delete lets a later Initialise pass its assertion and turns
// WriteProfileToStream into a no-op meanwhile. The profile pointer and the save blocks are left as
// they are.
void Talmor_PlayerProfileLoadAndSave::Shutdown()
{
    Project_ProfileStorageShutdown();
    delete s.pxProfileStream;
    s.pxProfileStream = nullptr;
}

void Talmor_PlayerProfileLoadAndSave::Update()
{
    // The platform's profile layer has no per-frame work on this server.
}

void Talmor_PlayerProfileLoadAndSave::RegisterConsoleItems()
{
    // The menus' items: the operator's console reaches them too.
    Kelto_CommandConsole_AccessScope xScope(1);
    // The range is the whole of s32, so no result value is out of bounds. The lower end is written
    // as a subtraction because 2147483648 does not fit an int before the minus sign is applied.
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Int(
            u"Talmor.FE.ProfileLoadAndSaveResult", &s.iResult, -2147483647 - 1, 2147483647))
    {
        pxVar->SetReadOnly();
        pxVar->SetHelpText("0:inactive\n1:in progress\n2:complete\n3:failed\n4:canceled\n5:not needed");
    }
    if (Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::AddVar_Bool(u"Talmor.FE.ProfileAutosaveNeedPrompt", &s.bAutosaveNeedPrompt))
        pxVar->SetReadOnly();
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.Control.Save", &RequestProfileSave);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.Control.Load", &RequestProfileLoad);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.IsSaving", &Command_IsSaving);
    Project_ProfileCommandsRegistered();
}

// Rebuilds the image from the start of the buffer and rewinds afterwards, so that a reader begins
// at the first byte.
void Talmor_PlayerProfileLoadAndSave::WriteProfileToStream()
{
    if (!s.pxProfileStream)
        return;
    Kelto_Chunk_Memory_Stream& rxStream = *s.pxProfileStream;
    rxStream.SetPosition(0);
    // Clearing first keeps the tail of a longer earlier image from remaining behind a shorter new
    // one. The size test keeps the memset inside the buffer.
    if (rxStream.GetMemorySize() >= PROFILE_STREAM_SIZE)
        std::memset(rxStream.GetBuffer(), 0, PROFILE_STREAM_SIZE);
    if (s.pxProfile)
        s.pxProfile->WriteToChunkStream(rxStream);
    rxStream.SetPosition(0);
}

void Talmor_PlayerProfileLoadAndSave::SaveProfile()
{
    if (!StartProfileOperation())
        return;
    RunPlatformOperation([] { Project_ProfileStorageSave(s.pxProfile); });
}

// Saves only a profile that exists, carries its valid mark and has changed; otherwise the result
// becomes not needed, so a caller waiting on GetResult still sees an outcome.
void Talmor_PlayerProfileLoadAndSave::AutosaveProfile()
{
    // Has to come before the not-needed result below, which would otherwise overwrite the state of
    // a running operation.
    if (!StartProfileOperation())
        return;
    if (!s.pxProfile || !s.pxProfile->GetValidMark() || !s.pxProfile->IsChanged())
    {
        s.iResult = TALMOR_LOADSAVE_NOT_NEEDED;
        return;
    }
    // SaveProfile repeats the in-progress check, which passes because iResult has not changed
    // since the one above.
    if (s.bAutosaveNeedPrompt)
        SaveProfile();
    else
        RunPlatformOperation([] { Project_ProfileStorageSaveChanged(s.pxProfile); });
}

void Talmor_PlayerProfileLoadAndSave::LoadProfile()
{
    if (!StartProfileOperation())
        return;
    RunPlatformOperation([] { Project_ProfileStorageOperation3(s.pxProfile); });
}

// Gives way to a request that is already waiting: with SAVE (10) pending, the value stays 10.
// RequestProfileSave does the opposite and would replace a waiting CHECKPOINT_SAVED (5) with 10.
void Talmor_PlayerProfileLoadAndSave::PostCheckpointSavedRequest()
{
    if (s.iPendingRequest == TALMOR_PROFILEREQUEST_NONE)
        s.iPendingRequest = TALMOR_PROFILEREQUEST_CHECKPOINT_SAVED;
}

void Talmor_PlayerProfileLoadAndSave::PostCheckpointResumedRequest()
{
    if (s.iPendingRequest == TALMOR_PROFILEREQUEST_NONE)
        s.iPendingRequest = TALMOR_PROFILEREQUEST_CHECKPOINT_RESUMED;
}

bool Talmor_PlayerProfileLoadAndSave::RequestProfileSave(bool bHelp)
{
    return PostRequest(bHelp, "Requests that the system saves the profile data", TALMOR_PROFILEREQUEST_SAVE);
}

bool Talmor_PlayerProfileLoadAndSave::RequestProfileLoad(bool bHelp)
{
    return PostRequest(bHelp, "Requests that the system loads the profile data", TALMOR_PROFILEREQUEST_LOAD);
}

bool Talmor_PlayerProfileLoadAndSave::IsSaving()
{
    return Platform_IsSaving();
}

// Starts creation at most once until ResetState. The profile is put back to its defaults before
// the image is written, so the image holds the defaults and not earlier settings.
void Talmor_PlayerProfileLoadAndSave::BeginProfileCreation()
{
    if (!s.bFirstCreation)
        return;
    s.bFirstCreation = false;
    if (s.bCreatingProfile)
        return;
    s.bCreatingProfile = true;
    s.bProfileReady = false;
    if (s.pxProfile)
        s.pxProfile->ResetToDefaults();
    WriteProfileToStream();
    // AutosaveProfile skips a profile without this mark.
    if (s.pxProfile)
        s.pxProfile->SetValidMark(1);
}

// Meant to be called repeatedly: it gives false while nothing is being created or an operation
// still runs, then true once, because it clears bCreatingProfile on the way.
bool Talmor_PlayerProfileLoadAndSave::FinishProfileCreation()
{
    if (!s.bCreatingProfile || IsOperationInProgress())
        return false;
    s.bCreatingProfile = false;
    s.bProfileReady = true;
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC))
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET_BASIC);
    return true;
}

bool Talmor_PlayerProfileLoadAndSave::IsCreatingProfile() { return s.bCreatingProfile; }
bool Talmor_PlayerProfileLoadAndSave::IsOperationInProgress()
{
    // The platform layer answers from its own copy of the result, so it is given the current one
    // first. Nothing is read back, as this is only a question.
    Project_SetProfileStorageResult(s.iResult);
    return Project_IsProfileOperationInProgress();
}
bool Talmor_PlayerProfileLoadAndSave::IsProfileReady() { return s.bProfileReady; }
void Talmor_PlayerProfileLoadAndSave::SetProfileReady(bool bReady) { s.bProfileReady = bReady; }
Kelto_FixedSaveBlock& Talmor_PlayerProfileLoadAndSave::GetLevelStartBlock() { return LevelStartBlock(); }
Kelto_FixedSaveBlock& Talmor_PlayerProfileLoadAndSave::GetCheckpointBlock() { return CheckpointBlock(); }
u32 Talmor_PlayerProfileLoadAndSave::GetCheckpointLevelID() { return s.uCheckpointLevelID; }
s32 Talmor_PlayerProfileLoadAndSave::GetResult() { return s.iResult; }
s32 Talmor_PlayerProfileLoadAndSave::GetPendingRequest() { return s.iPendingRequest; }
const Kelto_Chunk_Memory_Stream* Talmor_PlayerProfileLoadAndSave::GetProfileStream() { return s.pxProfileStream; }
f32 Talmor_PlayerProfileLoadAndSave::GetSavingShownTime() { return s.fSavingShownTime; }

void Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks(const Talmor_CheckpointGameHooks& rxHooks)
{
    s.xGameHooks = rxHooks;
}

// Separate from the game hooks: these four functions are what the engine calls, and they in turn
// call the entries given to SetCheckpointGameHooks.
void Talmor_PlayerProfileLoadAndSave::InstallLoadAndSaveHooks()
{
    Kelto_LoadAndSave::SetProjectHooks({&Kelto_LoadAndSave::Project_WriteFirstChunks,
                                        &Kelto_LoadAndSave::Project_WriteLastChunks,
                                        &Kelto_LoadAndSave::Project_ReadChunk, &Kelto_LoadAndSave::Project_Reset});
}

void Talmor_PlayerProfileLoadAndSave::ResetState()
{
    // The game hooks are carried across the reset, so the game core does not have to install them
    // again.
    const Talmor_CheckpointGameHooks xHooks = s.xGameHooks;
    // Deleted before the assignment below, which sets the pointer to null and would lose the
    // stream.
    delete s.pxProfileStream;
    s = State();
    s.xGameHooks = xHooks;
    LevelStartBlock().Reset(true);
    CheckpointBlock().Reset(true);
}
