#ifndef TALMOR_GAME_CORE_H
#define TALMOR_GAME_CORE_H

// Holds a running level together: the game's steps inside the engine's frame sequences,
// the per-frame game work (time scale, pause, checkpoint save, skeletons nobody renders),
// player initialisation and shutdown, the level-start and checkpoint save blocks, the co-op
// action queries and the server's player-info creation.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_SaveBlockBase;
class Talmor_Player;
class Talmor_ClientEntity_Actor;

// One entity whose skeleton may need a refresh although nobody renders it.
struct Talmor_SkeletonCandidate
{
    u32 uGuid;
    bool bActive;
    bool bDead;
    bool bHasAnimation;
    u32 uLastAnimationFrame;
    void* pEntity;
};

// The resource bank that holds what a level loaded ("InGame").
static const u32 TALMOR_RESOURCEBANK_INGAME = 0xB96B3E97u;
// The texture group of that bank.
static const s32 TALMOR_RESOURCEBANK_INGAME_TEXTURE_GROUP = 3;

class Talmor_Game_Core
{
public:
    static const u32 NUM_ANIMATION_SLOTS = 6;
    // A save block of this size or less holds its header only.
    static const u32 EMPTY_SAVE_BLOCK_SIZE = 24;

    // Frame steps.
    static void SetupFrameSequences(bool bAdd);
    static void Update();
    static void Render();
    // The platform's render states back to the game's defaults before a frame that is not the game's
    // own (the menus); this platform draws nothing, so it keeps no render state to reset.
    static void ResetRenderState();

    // Checkpoint save and restore.
    static void RequestCheckpointSave();
    static void ClearCheckpointSaveRequest();
    static bool IsCheckpointSaveRequested();
    static bool CanSaveCheckpoint();
    static void SetPendingCheckpointRestore();

    // The dialogue system's subtitle hook: outside a camera cutscene the line (its first 512
    // characters) is kept for "Talmor.HUD.SubtitlesPopFn" and "Talmor.HUD.ShowSubtitles" is set until
    // the next update.
    static constexpr u32 uSUBTITLE_CHARACTERS = 512;
    static void ShowSubtitle(const char16_t* pcText);

    // Time scale and pause.
    static void SetTimeScalePercentage(s32 iPercentage);
    static void SetTimeScaleOverride(f32 fOverride);
    static f32 GetTimeScaleOverride();
    static void UpdateGameTimeScale();
    // The scale the last update handed to the engine timers.
    static f32 GetLastAppliedTimeScale();
    static f32 GetUnpausedPlayTimer();
    static void SetUnpausedPlayTimer(f32 fSeconds);

    // Skeletons of unrendered actors: this frame's slot takes the candidates whose GUID falls
    // in it, and their refresh runs as task pieces.
    typedef void (*SkeletonRefresh)(void* pEntity);
    static void RefreshSkeletons(const Talmor_SkeletonCandidate* axCandidates, u32 uNumCandidates,
                                 SkeletonRefresh pfnRefresh);
    // Every client actor and client vehicle, as RefreshSkeletons reads them; each candidate's
    // entity is its Kelto_ClientEntity_PhysicalObject.
    static std::vector<Talmor_SkeletonCandidate> GatherSkeletonCandidates();
    static void UpdateActorAnimations();
    static u32 GetAnimationSlot();

    // Lifecycle.
    static void BeginPlayerInitialisation();
    static void EndPlayerInitialisation();
    static bool IsPlayerInitialisationComplete();
    static s32 GetInitialisationState();
    static bool IsActive();
    static void StartLevelPlay();
    static void Shutdown();

    // Players.
    static Talmor_Player* GetPlayer();
    // The client actor the local player controls; null without a local player or that actor.
    static Talmor_ClientEntity_Actor* GetPlayerActor();
    // Told of the local player's game events (an item used, a projectile thrown: key 0x1D110663
    // with the item type); nothing on this platform takes them.
    static void OnGameEvent(u32 uKeyHash, u32 uValue);
    // The local player's bullet camera runs a sequence; never on the dedicated server.
    static bool IsPlayerBulletCameraActive();
    // The running sequence is shared with the co-op partner.
    static bool GetPlayerBulletCameraFlag();
    // The player Shutdown deletes; the core makes it itself when it counts local players.
    static void SetPlayer(Talmor_Player* pxPlayer);
    static u32 GetPlayerGuid();
    static u32 GetOtherPlayerGuid();
    static bool IsLocalPlayerGuid(u32 uGuid);
    static bool IsMultiplayerClient();
    static bool IsMultiplayerGame();
    // Whether a player of the game asks for the pause.
    static bool IsAnyPlayerPaused();
    // The teleport hook: moves the server physical object of the GUID or, for a player's GUID,
    // the object that player controls. Always true: the engine has nothing to add.
    static bool TeleportServerObject(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation);

    // Match times (network-synchronised seconds; 0 = not started / not ended).
    static void SetMatchStartTime(f32 fTime);
    static f32 GetMatchStartTime();
    static void SetMatchEndTime(f32 fTime);
    static f32 GetMatchEndTime();
    static f32 GetMatchElapsedTime();

    static bool IsLeaveGameRequested();
    static void ClearLeaveGameRequest();

    // Save blocks.
    static bool SaveLevelStartBlock();
    static bool SaveCheckpointBlock();
    static bool LoadLevelStartBlock();
    static bool LoadCheckpointBlock();
    static void ClearCheckpointBlock();
    static bool DoesCheckpointBlockHoldData();
    static Kelto_SaveBlockBase& GetLevelStartBlock();
    static Kelto_SaveBlockBase& GetCheckpointBlock();

    // Co-op action queries: 0 restart the level, 1 restart from the checkpoint, 2 end the
    // game (query) or rotate the map (response).
    static void SendActionQuery(u8 ucAction);
    static void SendActionResponse(u8 ucAction, u8 ucAnswer);
    // The game state machine's notice that the level is over, with the end-of-level record.
    static void OnLevelFinished(bool bCompleted, u32 uValue, u32 uReason, bool bNotify);
    // Whether the level last finished is the last of its campaign list.
    static bool WasLastLevelPlayed();

    static void RegisterConsoleItems();

    // Back to the state of a freshly loaded program (used between test runs).
    static void ResetState();
};

// Creates the server player-info of a joining player (server only); false when it could not,
// after which the player has been removed from the network with reason 8.
bool CreateServerPlayerInfo(u32 uGuid, u32 uPlayerSlot, u32 uTeam, u32 uFlag);

#endif
