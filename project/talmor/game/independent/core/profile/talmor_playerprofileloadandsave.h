#ifndef TALMOR_PLAYERPROFILELOADANDSAVE_H
#define TALMOR_PLAYERPROFILELOADANDSAVE_H

// Keeps the player profile's serialised image, drives profile saves and loads through the
// platform's profile layer, and owns the two fixed save blocks the game core saves into when
// play of a level starts and at checkpoints. The checkpoint information chunk "cpnf" that
// opens every save, and the "inpt" and "rwrd" chunks that close it, are written and read here
// for the engine's load-and-save.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

class Kelto_Chunk_Memory_Stream;
class Kelto_Chunk_Stream;
class Kelto_FixedSaveBlock;
class Talmor_PlayerProfile;

// Results of a profile operation besides the platform's in progress (1) and failed (3).
enum
{
    TALMOR_LOADSAVE_INACTIVE = 0,
    TALMOR_LOADSAVE_COMPLETE = 2,
    TALMOR_LOADSAVE_CANCELED = 4,
    TALMOR_LOADSAVE_NOT_NEEDED = 5,
};

// Requests posted for the platform's profile layer.
enum Talmor_ProfileRequest : s32
{
    TALMOR_PROFILEREQUEST_NONE = 0,
    TALMOR_PROFILEREQUEST_CHECKPOINT_SAVED = 5,
    TALMOR_PROFILEREQUEST_CHECKPOINT_RESUMED = 7,
    TALMOR_PROFILEREQUEST_SAVE = 10,
    TALMOR_PROFILEREQUEST_LOAD = 12,
};

// What the checkpoint chunk carries of the running game, given by the game core. A missing
// entry writes zeros (or no placements) and drops what is read.
struct Talmor_CheckpointGameHooks
{
    void (*pfnGetObjectiveCounters)(u32& ruBegun, u32& ruCompleted);
    void (*pfnSetObjectiveCounters)(u32 uBegun, u32 uCompleted);
    bool (*pfnIsContinuingFromCheckpoint)();
    // The placement list: u32 count, then 28 bytes per placement (position, Euler angles,
    // the player-info value).
    void (*pfnWritePlacements)(Kelto_Chunk_Stream& rxStream);
    // False when the list is damaged (the load then fails).
    bool (*pfnReadPlacements)(Kelto_Chunk_Stream& rxStream);
    // The loading screen's checkpoint-restored flag.
    void (*pfnOnCheckpointRestored)();
};

class Talmor_PlayerProfileLoadAndSave
{
public:
    static constexpr u32 PROFILE_STREAM_SIZE = 4096;
    static constexpr u32 LEVEL_START_BLOCK_SIZE = 0x180000;
    static constexpr u32 CHECKPOINT_BLOCK_SIZE = 0x300000;
    static constexpr u32 CHECKPOINT_CHUNK_VERSION = 3;
    static constexpr u32 PLACEMENT_BYTES = 28;
    static constexpr f32 SAVING_SHOWN_SECONDS = 3.0f;

    static void Initialise(Talmor_PlayerProfile* pxProfile);
    static void Shutdown();
    static void Update();
    static void RegisterConsoleItems();

    static void WriteProfileToStream();
    static void SaveProfile();
    static void AutosaveProfile();
    static void LoadProfile();
    static void PostCheckpointSavedRequest();
    static void PostCheckpointResumedRequest();
    static bool RequestProfileSave(bool bHelp);
    static bool RequestProfileLoad(bool bHelp);
    static bool IsSaving();
    static void BeginProfileCreation();
    static bool FinishProfileCreation();
    static bool IsCreatingProfile();
    static bool IsOperationInProgress();
    static bool IsProfileReady();
    static void SetProfileReady(bool bReady);

    static Kelto_FixedSaveBlock& GetLevelStartBlock();
    static Kelto_FixedSaveBlock& GetCheckpointBlock();
    static u32 GetCheckpointLevelID();

    static s32 GetResult();
    static s32 GetPendingRequest();
    static const Kelto_Chunk_Memory_Stream* GetProfileStream();
    static f32 GetSavingShownTime();

    // The game core's side of the checkpoint chunk; installed once the game core is up.
    static void SetCheckpointGameHooks(const Talmor_CheckpointGameHooks& rxHooks);
    // Installs the game's chunks as the engine's load-and-save project hooks.
    static void InstallLoadAndSaveHooks();

    // Back to the state of a freshly started program, blocks emptied (used between tests).
    static void ResetState();
};

#endif
