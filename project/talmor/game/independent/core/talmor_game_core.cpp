/*
 * Takes a level from player initialisation through play to shutdown and drives the frame in
 * between. BeginPlayerInitialisation builds the game systems and inserts the game's own steps into
 * the engine's update and render sequences, EndPlayerInitialisation completes the start, and
 * Shutdown takes it all down again, so the three must run in that order. Update and Render run
 * those sequences, and the steps reach the players, the bullet trails, the time scale and the idle
 * skeletons. Checkpoint saves and restores are only flagged by their callers; Update acts on the
 * flags after its sequence has run. All of this shares one CoreState, reached through S().
 */
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_soundevents.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "project/vesk/core/vesk_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"

namespace
{
// The override map the game's own view renders with.
const u32 GAME_RENDER_OVERRIDE_MAP = 0x1F55802Cu;

// Everything this module remembers between calls. The defaults written here are what ResetState
// returns to, so a new field needs an initialiser that suits a program which has not started a
// level.
struct CoreState
{
    // 0 before a level starts, 1 between BeginPlayerInitialisation and EndPlayerInitialisation, 2
    // once the latter has run. Shutdown sets it back to 0, while a restart of the same level goes
    // from 2 to 1 directly.
    s32 iInitialisationState = 0;
    // True from the end of a fresh start until Shutdown. It also records that the frame steps are
    // in the sequences: they are added just before it is set, and both Shutdown and ResetState
    // consult it before removing them.
    bool bActive = false;
    Talmor_Player* pxLocalPlayer = nullptr;
    f32 fMatchStartTime = 0.0f;
    f32 fMatchEndTime = 0.0f;
    bool bLeaveGameRequested = false;
    bool bPendingCheckpointRestore = false;
    bool bCheckpointSaveRequested = false;
    f32 fCheckpointSaveRequestTime = 0.0f;
    f32 fUnpausedPlayTimer = 0.0f;
    s32 iTimeScalePercentage = 100;
    // A negative value means no override. Zero is a real override and stops game time.
    f32 fTimeScaleOverride = -1.0f;
    f32 fLastAppliedTimeScale = 1.0f;
    // Makes the next UpdateGameTimeScale call hand its result to the timers even when it equals
    // fLastAppliedTimeScale.
    bool bTimeScaleForced = true;
    // The music was held by this pause and is released when it ends.
    bool bMusicPausedByCore = false;
    // The share of entities whose skeletons the next RefreshSkeletons call brings up to date. It
    // runs from 0 to NUM_ANIMATION_SLOTS - 1 and then wraps.
    u32 uAnimationSlot = 0;
    bool bShowSubtitles = false;
    // The text the dialogue system last showed, for the console's pop command.
    std::u16string sSubtitle;
    bool bRenderStats = false;
    bool bRenderScores = false;
    bool bCheckpointSaveExists = false;
    bool bLastLevelPlayed = false;
};

CoreState& S()
{
    // Built on the first call and kept at one address for the rest of the process.
    // RegisterConsoleItems hands out pointers to several of its fields, so the object must be
    // assigned over, as ResetState does, and not moved elsewhere.
    static CoreState s_xState;
    return s_xState;
}

// The save blocks are the profile module's: they live for the whole process.
Kelto_SaveBlockBase& LevelStartBlock()
{
    return Talmor_PlayerProfileLoadAndSave::GetLevelStartBlock();
}

Kelto_SaveBlockBase& CheckpointBlock()
{
    return Talmor_PlayerProfileLoadAndSave::GetCheckpointBlock();
}

// The steps whose systems the program does not have yet keep their place in the sequences.
void WaitingStep() {}

// Every player of this machine; only the game's player class is ever built on the engine's.
template <class Step>
void ForEachPlayer(Step&& fnStep)
{
    // The registry lists the engine's base class, hence the downcast below. A second class derived
    // from Kelto_Player and registered there would make that cast invalid.
    Kelto_HashedList_It<Kelto_Player> xIt(Kelto_Player::GetRegistry(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        fnStep(*static_cast<Talmor_Player*>(xIt.GetCurrent()));
}

void UpdatePlayersControlMaps()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.UpdateControlMaps(); });
}
void UpdatePlayersEarly()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.UpdateEarly(); });
}
void UpdatePlayers()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.Update(); });
}
void SetPlayerCameras()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.SetCamera(); });
}
// The local player's recent kill scores, each fading out over the 10 game seconds after it was
// scored: the score as the statistics see it, and its kill count.
void RenderShotScores()
{
    const f32 fSHOWN_SECONDS = 10.0f;
    // The lookup gives null when there is no local player or no mirror of it yet, and the tracker
    // may be missing too. In each case nothing is drawn.
    const Talmor_ClientEntity_PlayerInfo* pxInfo =
        Talmor_ClientEntity_PlayerInfo::FindByGUID(Talmor_Game_Core::GetPlayerGuid());
    const Talmor_ShotScoreTracker* pxTracker = pxInfo ? pxInfo->GetStats().GetShotScoreTracker() : nullptr;
    if (!pxTracker)
        return;
    // Ages are measured in game time, so the scores stop fading while the time scale is 0.
    const f32 fNow = Kelto_Timers::GetGameTime();
    for (u32 u = 0; u < Talmor_ShotScoreTracker::NUM_ENTRIES; ++u)
    {
        const Talmor_ShotScoreTracker_Entry* pxEntry = pxTracker->GetRecentEntry(u);
        if (!pxEntry || pxEntry->m_fScore <= 0.0f)
            continue;
        const f32 fAge = fNow - pxEntry->m_fTime;
        // Written as a negated comparison so that an age that is not a number is skipped as well.
        // A score exactly 10 seconds old is already gone.
        if (!(fAge < fSHOWN_SECONDS))
            continue;
        // Opacity falls in a straight line with age. At 2.5 seconds it is (1 - 0.25) * 255 =
        // 191.25, which rounds to 191, or 0xBF, and gives the colour 0xBFFFFFFF.
        f32 fAlpha = (1.0f - fAge / fSHOWN_SECONDS) * 255.0f;
        // The lower bound keeps an entry that is about to expire at an alpha of at least 1. The
        // upper bound matters when an entry's time lies ahead of the clock: a negative age would
        // give more than 255 and overflow the alpha byte when shifted.
        fAlpha = fAlpha < 1.0f ? 1.0f : (fAlpha > 255.0f ? 255.0f : fAlpha);
        const u32 uColour = (static_cast<u32>(std::lround(fAlpha)) << 24) | 0x00FFFFFFu;
        Kelto_DebugText_Printf(2, 2, uColour, 0, "%u (%u)",
                               static_cast<u32>(Talmor_ShotScoreTracker::GetSteppedScore(pxEntry->m_fScore)),
                               pxEntry->m_uCount);
    }
}

void RenderPlayers()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.Render(); });
}
void RenderPlayersDeferred()
{
    ForEachPlayer([](Talmor_Player& rxPlayer) { rxPlayer.RenderBulletCamera(); });
}

// Where a step goes in its sequence. BEFORE and AFTER need a reference step to stand next to,
// AT_END takes none.
enum Placement
{
    BEFORE,
    AFTER,
    AT_END,
};

// One row of the step tables. The hash of szDisplayName is the step's identity: other rows name it
// through szReference and RemoveSteps finds it again by it, so a renamed step needs its references
// renamed too. szFunctionText is passed along as descriptive text only.
struct GameStep
{
    const char* szDisplayName;
    const char* szFunctionText;
    Placement ePlacement;
    const char* szReference;
    u32 uCPUProfileType;
    Kelto_FunctionSequencer::Function pfnFunction;
};

// Rows are added from top to bottom, so a row that refers to another row of this table must come
// after it, as "Set Player Camera" follows "Update Player". The AT_END rows are pushed in table
// order, which puts the time scale update behind the profile, message and multiplayer updates.
const GameStep g_axUpdateSteps[] = {
    {"Update Control Maps", "Talmor_Game_Core::UpdatePlayersControlMaps", BEFORE, "Control Manager Update", 1,
     &UpdatePlayersControlMaps},
    {"Update Player Early", "Talmor_Game_Core::UpdatePlayersEarly", BEFORE, "Entity Update", 1, &UpdatePlayersEarly},
    {"Reset Material Override", "Kelto_MaterialResponse_System::ResetCurrentOverrideMap", BEFORE, "Entity Update", 1,
     &Kelto_MaterialResponse_System::ResetCurrentOverrideMap},
    {"Update Message Buffer", "Talmor_MessageBuffer::Update", BEFORE, "Entity Update", 1,
     &Talmor_MessageBuffer::Update},
    {"Update Player", "Talmor_Game_Core::UpdatePlayers", BEFORE, "Menu Update", 1, &UpdatePlayers},
    {"Set Player Camera", "Talmor_Game_Core::SetPlayerCameras", AFTER, "Update Player", 70, &SetPlayerCameras},
    {"Update bullet trails", "Talmor_BulletTrail_Manager::Update", AFTER, "Special FX Update", 70,
     &Talmor_RangedWeapon_TrailPool::Update},
    {"Update player profile load/save", "Talmor_PlayerProfileLoadAndSave::Update", AT_END, nullptr, 70,
     &Talmor_PlayerProfileLoadAndSave::Update},
    {"Update MP game msg system", "Talmor_Multiplayer_GameMessageSystem::Update", AT_END, nullptr, 70,
     &Talmor_Multiplayer_GameMessageSystem::Update},
    {"Update MP game", "Talmor_Multiplayer_Game::Update", AT_END, nullptr, 70, &Talmor_Multiplayer_Game::Update},
    {"Update Cheats", "Talmor_Cheat_System::Update", AFTER, "Entity Update", 70, &Talmor_Cheat_System::Update},
    {"Update Game Time Scale", "UpdateGameTimeScale", AT_END, nullptr, 70, &Talmor_Game_Core::UpdateGameTimeScale},
    {"Update Reward System", "Talmor_Rewards_System::Update", AT_END, nullptr, 70, &WaitingStep},
};

// Several rows hang on earlier rows: the wind debug step follows the animation event one, and the
// score breakdown follows the tagging one. "Render Player AimingAid" does nothing yet but must
// stay, because "Render Player Scope Hit Indicators" uses it as its reference.
const GameStep g_axRenderSteps[] = {
    {"Render Player", "Talmor_Game_Core::RenderPlayers", AFTER, "Entity Render", 28, &RenderPlayers},
    {"Render Player Deferred", "Talmor_Game_Core::RenderPlayers_Deferred", BEFORE, "SortedRender End", 28,
     &RenderPlayersDeferred},
    {"Debug render for animation events", "Talmor_AnimationEvent_System::DebugRender", AFTER,
     "Physics Debug Render", 69, &Talmor_AnimationEvent_System::DebugRender},
    {"Debug render for wind affector", "Talmor_ClientEntity_Affector_Wind::DoRenderDebugInfo", AFTER,
     "Debug render for animation events", 69, &Talmor_ClientEntity_Affector_Wind::RenderDebug},
    {"Debug render for tagging system", "Talmor_Actor_Tagging_System::DoRenderDebug", AFTER, "GUI Menu Render", 69,
     &Talmor_Actor_Tagging_System::DoRenderDebug},
    {"Debug render for shot score breakdown", "Talmor_InventoryWeapon_RangedWeapon::RenderScoreBreakdown", AFTER,
     "Debug render for tagging system", 69, &Talmor_InventoryWeapon_RangedWeapon::RenderScoreBreakdown},
    {"Render Player AimingAid", "Talmor_Player::RenderPlayerAimingAid", AFTER, "GUI Menu Render", 28, &WaitingStep},
    {"Render Player Scope Hit Indicators", "Talmor_Player::RenderScopeHitIndicators", AFTER,
     "Render Player AimingAid", 28, &WaitingStep},
    {"Render Player Awareness Meter", "Talmor_Player::RenderPlayerAwarenessMeter", AFTER,
     "SpecialFX render post-tonemap", 28, &WaitingStep},
    {"Render Player coordinates", "Talmor_Player::RenderPlayerCoordinates", AFTER, "GUI Menu Render", 28,
     &Talmor_Player::RenderPlayerCoordinates},
    {"Update Non-Rendering Actors", "Talmor_Game_Core::UpdateActorAnimations", BEFORE, "End Frame", 28,
     &Talmor_Game_Core::UpdateActorAnimations},
};

// Inserts a table into a sequence, one row at a time. The reference steps must already be in the
// sequence, either as engine steps or through an earlier row.
void AddSteps(Kelto_FunctionSequencer& rxSequence, const GameStep* axSteps, u32 uNumSteps)
{
    for (u32 u = 0; u < uNumSteps; ++u)
    {
        const GameStep& xStep = axSteps[u];
        const u32 uID = Kelto_GetHashID(xStep.szDisplayName);
        const Kelto_Callback_Function xCallback(xStep.pfnFunction);
        switch (xStep.ePlacement)
        {
        case BEFORE:
            rxSequence.AddBefore(uID, xCallback, Kelto_GetHashID(xStep.szReference), xStep.szFunctionText,
                                 xStep.szDisplayName, xStep.uCPUProfileType);
            break;
        case AFTER:
            rxSequence.AddAfter(uID, xCallback, Kelto_GetHashID(xStep.szReference), xStep.szFunctionText,
                                xStep.szDisplayName, xStep.uCPUProfileType);
            break;
        // These rows hold a null szReference, so it must not be hashed here.
        case AT_END:
            rxSequence.PushBack(uID, xCallback, xStep.szFunctionText, xStep.szDisplayName, xStep.uCPUProfileType);
            break;
        }
    }
}

// Undoes AddSteps by hashing the same display names, so it has to be given the table that was used
// for adding.
void RemoveSteps(Kelto_FunctionSequencer& rxSequence, const GameStep* axSteps, u32 uNumSteps)
{
    for (u32 u = 0; u < uNumSteps; ++u)
        rxSequence.Remove(Kelto_GetHashID(axSteps[u].szDisplayName));
}

// Tells Update whether the play timer should stand still. A game that is ending does not count as
// paused.
bool IsGamePaused()
{
    if (Talmor_Settings::IsGameEnding())
        return false;
    // In single player the time scale itself is the test. An override or a percentage of 0
    // therefore counts as a pause here just as the pause page does.
    if (!Talmor_Settings::IsMultiplayer())
        return Kelto_Timers::GetGameTimeScale() <= 0.0f;
    // In multiplayer only this machine's own pause page counts, since the time scale can stand at
    // 0 or above 0 for reasons that come from another player.
    return Talmor_FrontEnd_InGame::IsPauseOpen(false);
}

// A player's pause request: on the server its own player infos hold it (a dedicated server
// has no mirrors of them), elsewhere the mirrors the server keeps up to date.
bool DoesAnyPlayerPause()
{
    if (Kelto_Network::IsServer())
    {
        for (Talmor_ServerEntity_PlayerInfo_It it(&Talmor_ServerEntity_PlayerInfo::GetList(), true); !it.IsFinished();
             it.Next())
            if (it.GetCurrent()->HasPauseControl())
                return true;
        return false;
    }
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
        if (it.GetCurrent()->HasPauseControl())
            return true;
    return false;
}

// What the skeleton task's pieces share. It only points at the caller's array and must stay alive
// until the task has finished.
struct SkeletonTaskData
{
    void* const* apEntities;
    Talmor_Game_Core::SkeletonRefresh pfnRefresh;
};

// The entity's skeleton brought up to date with its animation's current pose, as drawing it would
// (its bone matrices are rebuilt only when the pose changed since their last build); the
// animation's timers stay where they are.
void RefreshClientSkeleton(void* pEntity)
{
    if (Kelto_Animation* pxAnimation = static_cast<Kelto_ClientEntity_PhysicalObject*>(pEntity)->GetAnimation())
        pxAnimation->GetModelSpaceTransforms();
}

// Handles the indices from uFirst up to but not including uFirst + uCount: with 3 and 2 it
// refreshes entities 3 and 4. It may run on a worker thread, so the callback must not touch state
// that other entities share.
void RefreshSkeletonRange(u32 uFirst, u32 uCount, u32, void* pData)
{
    const SkeletonTaskData& xData = *static_cast<const SkeletonTaskData*>(pData);
    for (u32 u = uFirst; u < uFirst + uCount; ++u)
        xData.pfnRefresh(xData.apEntities[u]);
}

// Takes the same route as the restart question's Yes: the request is sent as action 1, and nothing
// is loaded from here. Asking for help returns false and has no effect.
bool Command_CheckpointLoad(bool bHelp)
{
    if (bHelp)
        return false;
    Talmor_Game_Core::SendActionQuery(1);
    return true;
}

// Only raises the request. The block is written by a later Update, once CanSaveCheckpoint allows
// it, so a returned true does not mean that a save exists.
bool Command_CheckpointSave(bool bHelp)
{
    if (bHelp)
        return false;
    Talmor_Game_Core::RequestCheckpointSave();
    return true;
}

// The checkpoint restart question's Yes: ask the other player (action 1).
void AskForCheckpointRestart()
{
    Talmor_Game_Core::SendActionQuery(1);
}

bool Command_OnCheckpointRestartPressed(bool bHelp)
{
    if (bHelp)
        return false;
    Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
    // The first callback sends the query and the second is null, so refusing the question triggers
    // nothing here.
    rxBox.ActivateWithCallbacks(&AskForCheckpointRestart, nullptr, Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
    rxBox.SetTextID(0x902DC4CBu);
    return true;
}

bool Command_SkipLevel(bool bHelp)
{
    if (bHelp)
        return false;
    // The record is 16 bytes long with only the first byte set to 1; the remaining bytes are sent
    // as zeros.
    u8 aucRecord[16] = {};
    aucRecord[0] = 1;
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_END_LEVEL, sizeof(aucRecord), 0,
                                                                 aucRecord))
    {
        // The message goes to the server, which leaves the decision to end the level there. When
        // no message can be allocated the command still reports true.
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(Talmor_Game_Core::GetPlayerGuid());
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    return true;
}

// Unlike the checkpoint commands, this one returns true when asked for help. It prints the stored
// text but leaves it in place, so a second call prints the same line again.
bool Command_SubtitlesPop(unsigned, bool, bool bHelp)
{
    if (bHelp)
        return true;
    std::string sText;
    // The console line is built as plain ASCII: each UTF-16 unit outside 0x20 to 0x7E turns into a
    // question mark. A character stored as a surrogate pair therefore prints as two of them.
    for (char16_t c : S().sSubtitle)
        sText += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    // The text goes through %s so that a percent sign in a subtitle is not read as a format.
    Kelto_CommandConsole::Printf("%s\n", sText.c_str());
    return true;
}


void SaveLog(const char* szWhich, const Kelto_SaveBlockBase& rxBlock)
{
    const u32 uUsed = rxBlock.GetSpaceUsed();
    const u32 uTotal = uUsed + rxBlock.GetFreeSpace();
    // With 3000 bytes used and 1000 free the total is 4000 and the line reports 75%. A block with
    // no room at all reports 0 instead of dividing by zero.
    const int iPercent = uTotal ? static_cast<int>(std::lround(100.0 * uUsed / uTotal)) : 0;
    Kelto_DebugPrintf("Saved %s block. Used %d bytes of %d (%d%% full).\n", szWhich, static_cast<int>(uUsed),
                      static_cast<int>(uTotal), iPercent);
}

// Shared by the level start and checkpoint saves. The block is reset before it is written, so what
// it held earlier is given up whether or not the new save succeeds. A failure returns false and
// prints no usage line.
bool SaveBlock(Kelto_SaveBlockBase& rxBlock, const char* szWhich)
{
    rxBlock.Reset(true);
    if (!Kelto_LoadAndSave::Save(&rxBlock))
        return false;
    SaveLog(szWhich, rxBlock);
    return true;
}

bool LoadBlock(Kelto_SaveBlockBase& rxBlock)
{
    // A block that was reset but never filled still counts some bytes as used, so emptiness is
    // judged against EMPTY_SAVE_BLOCK_SIZE and not against 0. DoesCheckpointBlockHoldData uses the
    // same limit, and the two must agree.
    if (rxBlock.GetSpaceUsed() <= Talmor_Game_Core::EMPTY_SAVE_BLOCK_SIZE)
    {
        KELTO_ASSERT(false, "Empty save block");
        return false;
    }
    // The same block can be loaded many times, for instance on repeated restarts, so reading has
    // to begin from its start each time.
    rxBlock.ResetRead();
    const bool bLoaded = Kelto_LoadAndSave::Load(&rxBlock, true);
    KELTO_ASSERT(bLoaded, "Failed to load from buffer");
    return bLoaded;
}

// Before the post-load step activates the soldiers' brains, which join their squads: a soldier the
// level put in no squad joins the default squad of its allegiance (its blueprint gives the allegiance).
void MakeDefaultSquads()
{
    if (Kelto_Network::IsServer())
        Talmor_ServerEntity_Squad_Infantry::CreateMissingDefaultSquads();
}

} // namespace

// Adds or removes the game's steps in both sequences. The calls must come in pairs: the fresh
// start adds, and the removals are guarded by bActive, so the steps are neither added twice nor
// removed when absent.
void Talmor_Game_Core::SetupFrameSequences(bool bAdd)
{
    if (bAdd)
    {
        AddSteps(UpdateSequence, g_axUpdateSteps, KELTO_ARRAY_SIZE(g_axUpdateSteps));
        UpdateSequence.Lock(Kelto_GetHashID("Update Player"));
        AddSteps(RenderSequence, g_axRenderSteps, KELTO_ARRAY_SIZE(g_axRenderSteps));
        // The squads' debug drawing is registered with the entity system and not through the
        // render table, so it needs its own removal in the other branch.
        Kelto_Entity_System::AddDebugRenderCategory(Talmor_ServerEntity_Squad::uDEBUG_RENDER_STEP,
                                                    &Talmor_ServerEntity_Squad::RenderAllSquads,
                                                    "Talmor_ServerEntity_Squad::RenderAllSquads", "Squads", 69);
    }
    else
    {
        Kelto_Entity_System::RemoveDebugRenderCategory(Talmor_ServerEntity_Squad::uDEBUG_RENDER_STEP);
        RemoveSteps(UpdateSequence, g_axUpdateSteps, KELTO_ARRAY_SIZE(g_axUpdateSteps));
        RemoveSteps(RenderSequence, g_axRenderSteps, KELTO_ARRAY_SIZE(g_axRenderSteps));
    }
}

// One frame of game logic. The sequence runs first, and everything after it reads what the steps
// have left behind, including the time scale that UpdateGameTimeScale has just applied.
void Talmor_Game_Core::Update()
{
    CoreState& s = S();
    Kelto_Core::RunUpdateSequence();
    // Every actor's light value, which the AI's vision reads, once the frame's lights
    // stand in their tree.
    if (Kelto_Network::IsServer())
    {
        // Sampled once for the whole loop, so the actors share one frame number.
        const u32 uFrame = Kelto_Timers::GetFrameNumber();
        Kelto_HashedList<Talmor_ServerEntity_Actor>& rxActors = Talmor_ServerEntity_Actor::GetList();
        for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&rxActors, true); !it.IsFinished(); it.Next())
            it.GetCurrent()->SampleLightLevel(uFrame);
    }
    // IsGamePaused looks at this frame's time scale, because the time scale step ran inside the
    // sequence above.
    if (!IsGamePaused())
        s.fUnpausedPlayTimer += Kelto_Timers::GetGameFrameTime();
    // A restore goes ahead of a save. When both are flagged, this frame sends the query and the
    // save is considered in the next Update at the earliest.
    if (s.bPendingCheckpointRestore)
    {
        SendActionQuery(1);
        s.bPendingCheckpointRestore = false;
    }
    else if (s.bCheckpointSaveRequested && CanSaveCheckpoint())
    {
        // The checkpoint state is recorded before the block is written, and only once saving is
        // known to be allowed.
        Talmor_Game::RecordCheckpointState();
        if (SaveCheckpointBlock())
            Talmor_PlayerProfileLoadAndSave::PostCheckpointSavedRequest();
        // Cleared even when the write failed, so one request leads to one attempt. While
        // CanSaveCheckpoint refuses, this branch is not entered and the request keeps waiting.
        s.bCheckpointSaveRequested = false;
    }
    // The server looks at its own block. A client relies on the flag in its mirrored player info,
    // and while it has no such info the last known value stands.
    if (Kelto_Network::IsServer())
        s.bCheckpointSaveExists = DoesCheckpointBlockHoldData();
    else if (const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(GetPlayerGuid()))
        s.bCheckpointSaveExists = pxInfo->CheckpointSaveExists();
    s.bShowSubtitles = false;
    // The "Cutscene" page is open exactly while a camera cutscene plays.
    static const u32 s_uCutscenePage = Kelto_GetHashID("Cutscene");
    // The page is opened or closed only when its state disagrees with the cutscene's. Without this
    // check a running cutscene would open the page again in every frame.
    const bool bPageOpen = Kelto_GUIMenu_System::IsMenuPageOpen(s_uCutscenePage);
    if (Kelto_Cutscene::IsCameraCutscenePlaying())
    {
        if (!bPageOpen)
            Kelto_GUIMenu_System::OpenMenuPage(s_uCutscenePage, false, false);
    }
    else if (bPageOpen)
        Kelto_GUIMenu_System::CloseMenuPage(s_uCutscenePage, false);
}

void Talmor_Game_Core::ResetRenderState() {}

// Draws one frame. The override map and the camera are set before the sequence because its steps
// render with them, and the two debug lists are printed once it has finished.
void Talmor_Game_Core::Render()
{
    // The entities' debug drawing would cover the pause page.
    static const u32 s_uEntityDebugRenderStep = Kelto_GetHashID("Entity Debug Render");
    RenderSequence.SetEnabled(s_uEntityDebugRenderStep, !Talmor_FrontEnd_InGame::IsPauseOpen(false));
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(GAME_RENDER_OVERRIDE_MAP);
    // The world is drawn from the first camera, whichever a shake or cutscene made current last.
    Kelto_Camera::SetCurrentCamera(0);
    // The console platform keeps no per-frame shadow settings, so there are none to reset here.
    Kelto_Core::RunRenderSequence();
    // One text row for each statistic. The whole-number ones take the rows from 0 to NUM_STATS - 1
    // and the float ones continue below them, so float statistic 3 stands in row NUM_STATS + 3 but
    // is still labelled 3.
    if (S().bRenderStats)
    {
        const u32 WHITE = 0xFFFFFFFFu;
        const Talmor_PlayerStats_Table& rxStats = Talmor_PlayerStats::GetGameStats();
        for (u32 u = 0; u < Talmor_PlayerStats_Table::NUM_STATS; ++u)
            Kelto_DebugText_Printf(2, static_cast<int>(u), WHITE, 0, "%u: %u", u, static_cast<u32>(rxStats.GetStat(u)));
        for (u32 u = 0; u < Talmor_PlayerStats_Table::NUM_FLOAT_STATS; ++u)
            Kelto_DebugText_Printf(2, static_cast<int>(Talmor_PlayerStats_Table::NUM_STATS + u), WHITE, 0, "%u: %0.2f",
                                   u, static_cast<double>(rxStats.GetFloatStat(u)));
    }
    if (S().bRenderScores)
        RenderShotScores();
}

// Asking again while a request is waiting changes nothing but the request time. A waiting request
// ends when Update attempts the save, when ClearCheckpointSaveRequest is called or when a level is
// freshly started.
void Talmor_Game_Core::RequestCheckpointSave()
{
    S().bCheckpointSaveRequested = true;
    S().fCheckpointSaveRequestTime = Kelto_Timers::GetGameTime();
}

void Talmor_Game_Core::ClearCheckpointSaveRequest()
{
    S().bCheckpointSaveRequested = false;
}

// Installed as the dialogue system's subtitle hook by BeginPlayerInitialisation. It copies the
// text into the shared state, so the caller's buffer is not needed afterwards.
void Talmor_Game_Core::ShowSubtitle(const char16_t* pcText)
{
    // A camera cutscene shows its own subtitles; this program draws none of them.
    if (Kelto_Cutscene::IsCameraCutscenePlaying())
        return;
    CoreState& s = S();
    // A null text clears the subtitle. Assigning a null pointer to the string directly would be
    // undefined behaviour.
    s.sSubtitle = pcText ? pcText : u"";
    // The limit counts UTF-16 units, not whole characters.
    if (s.sSubtitle.size() > uSUBTITLE_CHARACTERS)
        s.sSubtitle.resize(uSUBTITLE_CHARACTERS);
    s.bShowSubtitles = true;
}

bool Talmor_Game_Core::IsCheckpointSaveRequested()
{
    return S().bCheckpointSaveRequested;
}

// Decides whether this moment may be stored as a checkpoint. A single unsuitable player is enough
// to refuse, since a restore would bring everyone back into that situation. Update asks again each
// frame while a request waits.
bool Talmor_Game_Core::CanSaveCheckpoint()
{
    if (Talmor_Settings::IsGameEnding())
        return false;
    Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
    for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(it.GetCurrent()->GetPuppetGUID());
        // A player whose body does not exist counts like a dead one: there is nothing yet to place
        // back on a restore.
        if (!pxActor || pxActor->IsDead() || pxActor->IsIncapacitated())
            return false;
        // Nor before the player has reported its body, nor while its report has it in movement state 1 or 8.
        s32 iState = 0;
        if (!pxActor->GetReportedMovementState(iState) || iState == 1 || iState == 8)
            return false;
        // Nor while the client actor is busy or its physics is handed to the server actor.
        Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(pxActor->GetGuid());
        // A missing client actor is no obstacle, because a dedicated server has none.
        if (pxClient && (pxClient->IsBusy() || pxClient->IsPhysicsHandedOver()))
            return false;
    }
    if (Kelto_Cutscene::IsCameraCutscenePlaying())
        return false;
    // Looks at the local player only. Without a local player the bullet camera counts as inactive
    // and does not block the save.
    return !IsPlayerBulletCameraActive();
}

// Defers the restore to the end of the next Update's sequence, where it is sent as action 1 and
// the flag is lowered.
void Talmor_Game_Core::SetPendingCheckpointRestore()
{
    S().bPendingCheckpointRestore = true;
}

// 100 is normal speed and 50 is half. The value is taken as given, without a range check, and
// StartLevelPlay puts it back to 100.
void Talmor_Game_Core::SetTimeScalePercentage(s32 iPercentage)
{
    S().iTimeScalePercentage = iPercentage;
}

// From 0 upwards the value replaces the percentage, the heart rate factor and the bullet camera's
// slowdown, though a held pause still wins over it. It remains in force until a negative value is
// set or ResetState runs.
void Talmor_Game_Core::SetTimeScaleOverride(f32 fOverride)
{
    S().fTimeScaleOverride = fOverride;
}

f32 Talmor_Game_Core::GetTimeScaleOverride()
{
    return S().fTimeScaleOverride;
}

// Settles whether the game is paused, lets the music follow, then picks one scale: 0 for a held
// pause, else the override, else the percentage times a slowdown factor. It runs as the
// last-placed group of update steps, so a pause requested earlier in the frame takes effect in the
// same frame.
void Talmor_Game_Core::UpdateGameTimeScale()
{
    CoreState& s = S();
    bool bPaused = false;
    // A competitive multiplayer level skips this block entirely, so neither a player nor a page
    // can stop its clock.
    if (!(Talmor_Settings::IsMultiplayer() && Talmor_Settings::IsCompetitiveLevel()))
    {
        // A page that pauses the game pauses it as a pausing player does.
        if (DoesAnyPlayerPause() || Kelto_GUIMenu_System::IsPausingPageOpen())
        {
            // Only a local player's input handler drains the request queue.
            if (GetPlayer() && !Talmor_FrontEnd_InGame::IsPauseOpen(false))
                Talmor_FrontEnd_InGame::RequestPause();
            // Set for a remote player's pause as well, even on a machine with no local player to
            // show a pause page.
            bPaused = true;
        }
    }
    // In multiplayer the map page does not pause the game; another player's pause closes it.
    if (Talmor_Settings::IsMultiplayer() && Talmor_FrontEnd_InGame::IsMapOpen(false))
    {
        // The open map may itself have counted as a pausing page above, which is why bPaused is
        // taken back when no player is pausing. If one is, the map closes and the pause stands.
        if (DoesAnyPlayerPause())
            Talmor_FrontEnd_InGame::CloseMap(false);
        else
            bPaused = false;
    }
    f32 fScale;
    // A pause does not stop the clock while a fade runs, so that the fade ends. The music holds
    // with the game, unless something else holds it already or the game is ending.
    const bool bHold = bPaused && !Kelto_FullScreenSFX_System::IsFadeActive();
    // The music is taken over only when it is running. Had something else paused it already, the
    // flag stays false and the end of this pause leaves that other hold alone.
    if (bHold && !s.bMusicPausedByCore && Kelto_Dynamic_Music_System::IsInitialised() &&
        !Kelto_Dynamic_Music_System::IsPaused() && !Talmor_Settings::IsGameEnding())
    {
        Kelto_Dynamic_Music_System::Pause();
        s.bMusicPausedByCore = true;
    }
    else if (!bHold && s.bMusicPausedByCore)
    {
        // Reached only when this function did the pausing, so each Pause here is answered by one
        // Unpause.
        Kelto_Dynamic_Music_System::Unpause();
        s.bMusicPausedByCore = false;
    }
    // A held pause comes first, so an override cannot keep the clock running behind the pause
    // page.
    if (bHold)
        fScale = 0.0f;
    else if (s.fTimeScaleOverride >= 0.0f)
        fScale = s.fTimeScaleOverride;
    else
    {
        // The heart rate's factor is 1.0 outside a single-player game; a camera cutscene plays at its own
        // pace; a running bullet-camera sequence slows the game to its phase's time scale instead.
        f32 fFactor = Kelto_Cutscene::IsCameraCutscenePlaying() ? 1.0f : Talmor_Actor_HeartRate::GetTimeFactor();
        // A bullet camera scale of 1 or more means it asks for no slowdown. When it does ask, its
        // scale replaces the heart rate factor; the two are not multiplied.
        if (Talmor_Bullet_Camera::GetTimeScale() < 1.0f && !Kelto_Cutscene::IsCameraCutscenePlaying())
            fFactor = Talmor_Bullet_Camera::GetTimeScale();
        // The 0.01 turns the percentage into a fraction: 100 percent with a factor of 0.5 gives
        // 0.5, and 50 percent with the same factor gives 0.25.
        fScale = static_cast<f32>(s.iTimeScalePercentage) * fFactor * 0.01f;
    }
    // The timers are written only on a change, and the exact comparison is enough because the last
    // value is stored unaltered. A scale set directly on the timers from elsewhere is thus left
    // alone until the computed one changes or is forced.
    if (s.bTimeScaleForced || fScale != s.fLastAppliedTimeScale)
    {
        Kelto_Timers::SetGameTimeScale(fScale);
        s.fLastAppliedTimeScale = fScale;
        s.bTimeScaleForced = false;
    }
}

f32 Talmor_Game_Core::GetLastAppliedTimeScale()
{
    return S().fLastAppliedTimeScale;
}

f32 Talmor_Game_Core::GetUnpausedPlayTimer()
{
    return S().fUnpausedPlayTimer;
}

void Talmor_Game_Core::SetUnpausedPlayTimer(f32 fSeconds)
{
    S().fUnpausedPlayTimer = fSeconds;
}

// Spreads the work over several calls: each call serves one slot, and an entity belongs to the
// slot given by its GUID modulo the slot count. With 4 slots, for example, GUID 10 would fall into
// slot 2 and have its turn in every fourth call.
void Talmor_Game_Core::RefreshSkeletons(const Talmor_SkeletonCandidate* axCandidates, u32 uNumCandidates,
                                        SkeletonRefresh pfnRefresh)
{
    CoreState& s = S();
    // Without a callback there is nothing to run, but the slot still moves on, so the rotation
    // does not depend on it.
    if (!pfnRefresh)
    {
        s.uAnimationSlot = (s.uAnimationSlot + 1) % NUM_ANIMATION_SLOTS;
        return;
    }
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    std::vector<void*> apEntities;
    apEntities.reserve(uNumCandidates);
    for (u32 u = 0; u < uNumCandidates; ++u)
    {
        // An entity qualifies when it is active, alive and animated, was not animated in this
        // frame already, and has its turn. An animation updated in this frame carries the current
        // frame number and drops out here.
        const Talmor_SkeletonCandidate& c = axCandidates[u];
        if (c.bActive && !c.bDead && c.bHasAnimation && c.uLastAnimationFrame < uFrame &&
            c.uGuid % NUM_ANIMATION_SLOTS == s.uAnimationSlot)
            apEntities.push_back(c.pEntity);
    }
    if (!apEntities.empty())
    {
        // Both this record and the entity array are local, and the task holds pointers to them.
        SkeletonTaskData xData = {apEntities.data(), pfnRefresh};
        // One item a piece: each piece touches its own entity only.
        Kelto_Task_Range xTask(static_cast<u32>(apEntities.size()), 1, &RefreshSkeletonRange, &xData);
        Kelto_Task_System::RunTask(&xTask);
        // Waiting is required before the function returns: otherwise the pieces would go on
        // reading locals that no longer exist, and the entities could change under them.
        xTask.WaitForCompletion();
    }
    s.uAnimationSlot = (s.uAnimationSlot + 1) % NUM_ANIMATION_SLOTS;
}

// Lists each client actor and vehicle in a common form, without filtering, so that
// RefreshSkeletons can choose without knowing the entity classes. The pointers are borrowed and
// good only while the entities live, so the list is built anew for each use.
std::vector<Talmor_SkeletonCandidate> Talmor_Game_Core::GatherSkeletonCandidates()
{
    std::vector<Talmor_SkeletonCandidate> axCandidates;
    Kelto_HashedList<Talmor_ClientEntity_Actor>& rxActors = Talmor_ClientEntity_Actor::GetList();
    Kelto_HashedList<Talmor_ClientEntity_Vehicle>& rxVehicles = Talmor_ClientEntity_Vehicle::GetList();
    axCandidates.reserve(rxActors.GetNumEntries() + rxVehicles.GetNumEntries());
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&rxActors, true); !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Actor* pxActor = it.GetCurrent();
        const Kelto_Animation* pxAnimation = pxActor->GetAnimation();
        // Without an animation the last update frame is given as 0. The cast to the physical
        // object class comes before the pointer turns into void*, because RefreshClientSkeleton
        // casts it back to exactly that class; with another base in between, the address could
        // differ.
        axCandidates.push_back({pxActor->GetGuid(), pxActor->IsActive(), pxActor->IsDead(), pxActor->HasAnimation(),
                                pxAnimation ? pxAnimation->GetLastUpdateFrame() : 0,
                                static_cast<Kelto_ClientEntity_PhysicalObject*>(pxActor)});
    }
    for (Kelto_HashedList_It<Talmor_ClientEntity_Vehicle> it(&rxVehicles, true); !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Vehicle* pxVehicle = it.GetCurrent();
        // A vehicle keeps its animation in its skin instance, and being destroyed takes the place
        // of being dead.
        const Kelto_Animation* pxAnimation = pxVehicle->GetSkinInstance().GetAnimation();
        axCandidates.push_back({pxVehicle->GetGuid(), pxVehicle->IsActive(), pxVehicle->IsDestroyed(),
                                pxVehicle->HasAnimation(), pxAnimation ? pxAnimation->GetLastUpdateFrame() : 0,
                                static_cast<Kelto_ClientEntity_PhysicalObject*>(pxVehicle)});
    }
    return axCandidates;
}

// Runs as a render step before "End Frame". By then the animations that were updated in this frame
// have recorded it, so only entities left out so far are picked up.
void Talmor_Game_Core::UpdateActorAnimations()
{
    const std::vector<Talmor_SkeletonCandidate> axCandidates = GatherSkeletonCandidates();
    RefreshSkeletons(axCandidates.data(), static_cast<u32>(axCandidates.size()), &RefreshClientSkeleton);
}

u32 Talmor_Game_Core::GetAnimationSlot()
{
    return S().uAnimationSlot;
}

// Opens the initialisation, either fresh or as a restart of the running level. The projectile
// data, the subtitle hook and the sound events are set up again on both routes; the rest of the
// systems only on the fresh one.
void Talmor_Game_Core::BeginPlayerInitialisation()
{
    CoreState& s = S();
    Talmor_GenericProjectileData::ClearAll();
    Kelto_Dialogue_System::SetSubtitleHook(&Talmor_Game_Core::ShowSubtitle);
    Talmor_ClientActor_SoundEvents::Install();
    Kelto_DebugPrintf("Talmor_Game_Core::BeginPlayerInitialisation() - %.2f\n", Kelto_Timers::GetRealTime());
    // Two situations are valid: state 0 while inactive, for a fresh start, and state 2 while
    // active, for a restart. State 1 means the previous call was not yet answered by
    // EndPlayerInitialisation.
    const bool bValid = (s.iInitialisationState == 0 && !s.bActive) || (s.iInitialisationState == 2 && s.bActive);
    KELTO_ASSERT(bValid, "Invalid call");
    if (s.bActive)
    {
        // A restart of the same level: the frame steps stay in place.
        MakeDefaultSquads();
        Kelto_Entity_System::PostLoadInitialiseAll();
        Vesk_System::PostLoadInitialise();
        // Back to 1 so that EndPlayerInitialisation finds the state it insists on after a restart
        // too.
        s.iInitialisationState = 1;
        return;
    }
    Talmor_MessageBuffer::Initialise();
    Kelto_ClientEntity_Objective::SetStateChangedCallback(&Talmor_Actor_HUDHandler::OnObjectiveStateChanged);
    Kelto_ClientEntity_Objective::SetTimerChangedCallback(&Talmor_Actor_HUDHandler::OnObjectiveTimedChanged);
    // A player already stored through SetPlayer is kept. A machine with no local players, such as
    // a dedicated server, goes on with a null pointer, which the code below and the getters allow
    // for.
    if (Talmor_Core::GetNumLocalPlayers() > 0 && !s.pxLocalPlayer)
    {
        // Static because the player keeps a pointer to it: the links outlive the player object,
        // and the next level's player is given the same ones.
        static Talmor_Player_ActorLinks s_xLinks;
        s.pxLocalPlayer = new Talmor_Player();
        s.pxLocalPlayer->SetLinks(&s_xLinks);
    }
    s.fUnpausedPlayTimer = 999.0f;
    Talmor_Server::InstallEntityMessageHook();
    // Actors, vehicles and turrets take their bodies' proxies from the collision descriptors.
    Talmor_Actor_PhysicsObjectHandler::InstallActorPhysicsServices();
    // Animation events place collision effects and start camera shakes.
    Talmor_AnimationEvent_System::SetEffects(&Talmor_AnimationEvent_GameEffects::Get());
    Talmor_CollisionDescriptor::CreateAll();
    // The weapons read their shared settings again for the new game, with fresh effect records.
    Talmor_InventoryWeapon_RangedWeapon::ClearEffects();
    Talmor_MeshRenderEffect::InitialiseSystem();
    // The level's entities exist now; their blueprints give them what their records leave to the blueprint
    // (allegiance, health and the like) before anything initialises from those values. A restart loads its
    // entities from a save block, which applies each one's blueprint as it reads it.
    Kelto_Entity_System::ApplyAllBlueprints();
    // Needs the blueprints applied first, because the allegiance decides the squad, and must come
    // before the post-load step, because the brains look for their squads there.
    MakeDefaultSquads();
    Kelto_Entity_System::PostLoadInitialiseAll();
    Vesk_System::PostLoadInitialise();
    // Destination slot 0 belongs to the local player's actor. Without a local player it is given
    // the unregistered GUID.
    Kelto_Teleport_System::SetDestinationEntity(0, s.pxLocalPlayer ? s.pxLocalPlayer->GetActorGuid()
                                                                   : KELTO_GUID_UNREGISTERED);
    // The server fills the teleport slots with player GUIDs: the hook finds what they control.
    Kelto_Teleport_System::SetTeleportHook(&TeleportServerObject);
    Kelto_Movement_System::SetDeferUpdates(true);
    Talmor_Actor_MoveTestsHandler::LoadParameters(false);
    // Shutdown closes whichever of these two was opened here: the multiplayer game or the
    // single-player statistics.
    if (Talmor_Settings::IsMultiplayer())
        Talmor_Multiplayer_Game::Initialise();
    else
        Kelto_SinglePlayerStats::StartGame();
    Talmor_Multiplayer_GameMessageSystem::Initialise();
    // A level restart initialises the players again without a level reset: the bank made by
    // the first initialisation still holds the content.
    if (Talmor_Settings::IsMultiplayer() &&
        Kelto_Resource_System::FindResourceBankIndex(Kelto_DLC_System::RESOURCE_BANK_HASH) < 0)
        Kelto_DLC_System::LoadResources();
    Kelto_PFX_Group::LoadGroups();
    // Added once the systems above are initialised, since the steps call into them. bActive is
    // raised just below so that Shutdown knows to remove them.
    SetupFrameSequences(true);
    // Requests left over from an earlier level must not fire in the first Update of this one.
    s.bPendingCheckpointRestore = false;
    s.bCheckpointSaveRequested = false;
    s.bActive = true;
    Kelto_Network::SetGameRunning(true);
    s.iInitialisationState = 1;
    s.bCheckpointSaveExists = false;
}

// Answers BeginPlayerInitialisation, which must have run just before: the state has to be 1 and
// becomes 2. From then on IsPlayerInitialisationComplete reports true and a restart is allowed.
void Talmor_Game_Core::EndPlayerInitialisation()
{
    CoreState& s = S();
    Kelto_DebugPrintf("Talmor_Game_Core::EndPlayerInitialisation() - %.2f\n", Kelto_Timers::GetRealTime());
    KELTO_ASSERT(s.iInitialisationState == 1, "Invalid call");
    // Without a local player there is nobody to announce.
    if (s.pxLocalPlayer)
        s.pxLocalPlayer->SendPlayerConnected(false);
    s.iInitialisationState = 2;
}

bool Talmor_Game_Core::IsPlayerInitialisationComplete()
{
    return S().iInitialisationState == 2;
}

s32 Talmor_Game_Core::GetInitialisationState()
{
    return S().iInitialisationState;
}

bool Talmor_Game_Core::IsActive()
{
    return S().bActive;
}

// Starts play at normal speed, whatever percentage the previous level ended with. A time scale
// override is not cleared here and takes effect again at the next UpdateGameTimeScale.
void Talmor_Game_Core::StartLevelPlay()
{
    S().iTimeScalePercentage = 100;
    // The scale is set to 1 at once for the code below, and the forced flag makes the next time
    // scale step apply its own result even if that is 1 as well.
    S().bTimeScaleForced = true;
    Kelto_Timers::SetGameTimeScale(1.0f);
    S().fLastAppliedTimeScale = 1.0f;
    // The entities finish their initialisation before the node tree is built from them, and the
    // network game starts last, when both are ready.
    Kelto_Entity_System::PostCreateInitialise();
    // The node spatial index (the guard-zone lookup tree), over the post-load-initialised level.
    Kelto_ServerEntity_Node::BuildKDTree();
    Kelto_Network::StartGame();
}

// Ends the level and frees what it used. The order follows who still points at what: users go
// first, then the level's entities, then the stores and the resource bank they read from. It
// leaves state 0 and bActive false, which is what a fresh start requires.
void Talmor_Game_Core::Shutdown()
{
    // First: the cached elements point into the pages that the level reset frees.
    Talmor_FrontEnd_InGame::ClearElementCache();
    CoreState& s = S();
    Talmor_MessageBuffer::Shutdown();
    // The actor camera keeps nothing past the level to reset: its cameras are the local player's actor's and
    // the player's own, deleted with them below.
    Kelto_Shake_System::Reset();
    Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
    Talmor_GenericProjectileData::ClearAll();
    // Before the level reset and the bank release take the templates the groups point into.
    Kelto_PFX_Group::ReleaseGroups();
    // The player goes before the level reset, and the pointer is cleared at once so that GetPlayer
    // and the GUID lookups give null or unregistered for the remaining steps.
    delete s.pxLocalPlayer;
    s.pxLocalPlayer = nullptr;
    Talmor_Cheat_System::Shutdown();
    Talmor_Core::ResetForLevel();
    // The level's actors and their moves are gone: what the moves shared goes with them.
    Talmor_Moves_FreeSharedData();
    // What the stores below hold the server reads from each level's own chunks (it loads no
    // common data): the next level's copies take their place instead of being refused as second
    // ones. The ragdolls and the AI that used them went with the level reset.
    Talmor_Actor_AnimStateData::ClearAllWeaponData();
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    Kelto_Blackboard_System::Reset();
    // The level's fonts go with their pages' textures.
    Kelto_Font_System::RemoveFontsOfGroup(TALMOR_RESOURCEBANK_INGAME_TEXTURE_GROUP);
    // No body points at a descriptor's box any more.
    Talmor_CollisionDescriptor::Clear();
    Talmor_Actor_PhysicsObjectHandler::RemoveActorPhysicsServices();
    Talmor_AnimationEvent_System::SetEffects(nullptr);
    // The statistics records go after the level reset: the player infos it destroys still
    // read their records on the way out.
    Talmor_PlayerInfo_Stats::DestroyAll();
    Kelto_Resource_System::DestroyResourceBank(TALMOR_RESOURCEBANK_INGAME);
    // Asked first because a single-player level never initialises the multiplayer game.
    if (Talmor_Multiplayer_Game::IsInitialised())
        Talmor_Multiplayer_Game::Shutdown();
    if (Talmor_Settings::IsSinglePlayer())
        Kelto_SinglePlayerStats::EndGame();
    Talmor_Multiplayer_GameMessageSystem::Shutdown();
    Talmor_MeshRenderEffect::ShutdownSystem();
    Talmor_Server::FreeInitialisationList();
    // A Shutdown without a completed start has no steps to take out of the sequences.
    if (s.bActive)
        SetupFrameSequences(false);
    s.iInitialisationState = 0;
    s.bActive = false;
}

// The hook the teleport system calls with a slot's GUID. That GUID can name an object directly or
// name a player, in which case the player's puppet is moved. It returns true even when neither is
// found.
bool Talmor_Game_Core::TeleportServerObject(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation)
{
    Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
    if (!pxObject)
        if (const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
            pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxInfo->GetPuppetGUID());
    if (pxObject)
    {
        // Teleport takes a matrix, so the quaternion is converted first.
        Kelto_Matrix_3x3 xMatrix;
        xOrientation.ToMatrix(xMatrix);
        pxObject->Teleport(xPosition, xMatrix, true);
    }
    return true;
}

Talmor_Player* Talmor_Game_Core::GetPlayer()
{
    return S().pxLocalPlayer;
}

void Talmor_Game_Core::OnGameEvent(u32, u32) {}

// Looked up by GUID on each call, so no pointer to the actor is kept that could outlive it.
// Callers must expect null when there is no local player.
Talmor_ClientEntity_Actor* Talmor_Game_Core::GetPlayerActor()
{
    const Talmor_Player* pxPlayer = S().pxLocalPlayer;
    return pxPlayer ? Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
}

u32 Talmor_Game_Core::GetPlayerGuid()
{
    return S().pxLocalPlayer ? S().pxLocalPlayer->GetGuid() : KELTO_GUID_UNREGISTERED;
}

// Walks the mirrored player infos and returns the last one that is not the local player. That is
// the partner in a two-player game; with no second player the result is KELTO_GUID_UNREGISTERED,
// which SendActionQuery takes as a sign to ask the server.
u32 Talmor_Game_Core::GetOtherPlayerGuid()
{
    const u32 uLocal = GetPlayerGuid();
    u32 uOther = KELTO_GUID_UNREGISTERED;
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), false);
         !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetGuid() != uLocal)
            uOther = it.GetCurrent()->GetGuid();
    return uOther;
}

bool Talmor_Game_Core::IsLocalPlayerGuid(u32 uGuid)
{
    return S().pxLocalPlayer && S().pxLocalPlayer->IsOwnGuid(uGuid);
}

// Stores the pointer without deleting the one it replaces. Shutdown later deletes whatever is
// stored here, so the player must have been created with new and must not be deleted by the caller
// as well.
void Talmor_Game_Core::SetPlayer(Talmor_Player* pxPlayer)
{
    S().pxLocalPlayer = pxPlayer;
}

bool Talmor_Game_Core::IsMultiplayerClient()
{
    return Talmor_Settings::IsMultiplayer() && !Kelto_Network::IsServer();
}

bool Talmor_Game_Core::IsMultiplayerGame()
{
    return Talmor_Settings::IsMultiplayer();
}

bool Talmor_Game_Core::IsAnyPlayerPaused()
{
    return DoesAnyPlayerPause();
}

void Talmor_Game_Core::SetMatchStartTime(f32 fTime)
{
    S().fMatchStartTime = fTime;
}

f32 Talmor_Game_Core::GetMatchStartTime()
{
    return S().fMatchStartTime;
}

void Talmor_Game_Core::SetMatchEndTime(f32 fTime)
{
    S().fMatchEndTime = fTime;
}

f32 Talmor_Game_Core::GetMatchEndTime()
{
    return S().fMatchEndTime;
}

f32 Talmor_Game_Core::GetMatchElapsedTime()
{
    // A start time of 0 stands for a match that has not begun. With a start at 120 and a
    // synchronised time of 150 the result is 30.
    if (S().fMatchStartTime == 0.0f)
        return 0.0f;
    return Kelto_Timers::GetSyncedTime() - S().fMatchStartTime;
}

bool Talmor_Game_Core::IsLeaveGameRequested()
{
    return S().bLeaveGameRequested;
}

// The request stays raised until this is called, so whoever acts on it has to clear it.
void Talmor_Game_Core::ClearLeaveGameRequest()
{
    S().bLeaveGameRequested = false;
}

bool Talmor_Game_Core::SaveLevelStartBlock()
{
    return SaveBlock(LevelStartBlock(), "level start");
}

bool Talmor_Game_Core::SaveCheckpointBlock()
{
    return SaveBlock(CheckpointBlock(), "checkpoint");
}

bool Talmor_Game_Core::LoadLevelStartBlock()
{
    return LoadBlock(LevelStartBlock());
}

bool Talmor_Game_Core::LoadCheckpointBlock()
{
    return LoadBlock(CheckpointBlock());
}

void Talmor_Game_Core::ClearCheckpointBlock()
{
    CheckpointBlock().Reset(false);
}

bool Talmor_Game_Core::DoesCheckpointBlockHoldData()
{
    // A block of exactly the empty size holds nothing yet, hence the strict comparison.
    return CheckpointBlock().GetSpaceUsed() > EMPTY_SAVE_BLOCK_SIZE;
}

Kelto_SaveBlockBase& Talmor_Game_Core::GetLevelStartBlock()
{
    return LevelStartBlock();
}

Kelto_SaveBlockBase& Talmor_Game_Core::GetCheckpointBlock()
{
    return CheckpointBlock();
}

// Puts a question to the other player, or to the server when there is none, with the action as the
// single byte of data. In multiplayer this player then sees a waiting box for the same action.
void Talmor_Game_Core::SendActionQuery(u8 ucAction)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ACTION_QUERY, 1, 0, &ucAction);
    if (pxMessage)
    {
        const u32 uOther = GetOtherPlayerGuid();
        pxMessage->SetToGuid(uOther == KELTO_GUID_UNREGISTERED ? KELTO_GUID_SERVER : uOther);
        pxMessage->SetFromGuid(GetPlayerGuid());
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    // Must come before the waiting box is activated, which would otherwise be closed with the
    // rest. This happens even when no message could be allocated.
    Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    if (Talmor_Settings::IsMultiplayer())
        Talmor_GUIMenu_MessageBox_Restart::Get().Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_WAITING, ucAction);
}

// Sends the answer to the server as two bytes, the action and then the answer.
void Talmor_Game_Core::SendActionResponse(u8 ucAction, u8 ucAnswer)
{
    const u8 aucData[2] = {ucAction, ucAnswer};
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ACTION_RESPONSE, 2, 0, aucData))
    {
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(GetPlayerGuid());
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    // Answers 0 and 2 also raise the leave request on this machine, whether or not the message
    // could be sent. Other answers leave the flag as it was.
    if (ucAnswer == 0 || ucAnswer == 2)
        S().bLeaveGameRequested = true;
}

// Closes a level for the player. Single player always gets the mission end page with its result.
// In co-op the result arguments are not used, and the results page and profile save come only when
// bNotify is set.
void Talmor_Game_Core::OnLevelFinished(bool bCompleted, u32 uValue, u32 uReason, bool bNotify)
{
    const bool bCoop = Talmor_Settings::IsMultiplayer();
    const int iIndex = Talmor_LevelList::GetCampaignLevelIndex(Talmor_Settings::GetLevelID(), bCoop);
    // In a campaign of 8 levels the last has index 7, and 7 + 1 equals 8. The test for a negative
    // index comes first, because -1 converted to u32 and increased by 1 would wrap to 0.
    S().bLastLevelPlayed = iIndex >= 0 && static_cast<u32>(iIndex) + 1 == Talmor_LevelList::GetNumCampaignLevels(bCoop);
    Talmor_FrontEnd_InGame::SetLastMission(S().bLastLevelPlayed);
    if (!bCoop)
    {
        // The pause and map pages are closed first so that the mission end page does not open
        // behind them.
        Talmor_FrontEnd_InGame::ClosePause(true);
        Talmor_FrontEnd_InGame::CloseMap(true);
        Talmor_FrontEnd_InGame::ShowMissionEndPage(bCompleted, uValue, static_cast<s32>(uReason));
    }
    else if (bNotify)
    {
        Talmor_FrontEnd_MP::OpenResultsPage();
        Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false);
    }
}

bool Talmor_Game_Core::WasLastLevelPlayed()
{
    return S().bLastLevelPlayed;
}

// Connects the console's commands and variables to this module. The variables are bound by
// address, so the console reads and writes the CoreState fields directly and a change shows
// without a further call.
void Talmor_Game_Core::RegisterConsoleItems()
{
    CoreState& s = S();
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Checkpoint.Load", &Command_CheckpointLoad);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Checkpoint.Save", &Command_CheckpointSave);
    Kelto_CommandConsole::AddCmd_UInt(u"Talmor.HUD.SubtitlesPopFn", &Command_SubtitlesPop);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.HUD.ShowSubtitles", &s.bShowSubtitles);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Checkpoint.OnCheckpointRestartPressed",
                                      &Command_OnCheckpointRestartPressed);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Cheat.SkipLevel", &Command_SkipLevel);
    Talmor_Game::RegisterConsoleItems();
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Settings.RenderStats", &s.bRenderStats);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.RenderScores", &s.bRenderScores);
    Kelto_CommandConsole::AddVar_Bool(u"FrontEnd.InGame.Pause.DoesCheckpointSaveExist", &s.bCheckpointSaveExists);
}

void Talmor_Game_Core::ResetState()
{
    // Must come before the state is overwritten, because bActive is the only record that the steps
    // are in place.
    if (S().bActive)
        SetupFrameSequences(false);
    // Assigns over the existing object, which keeps the addresses registered with the console
    // valid.
    S() = CoreState();
    Talmor_PlayerInfo_Stats::DestroyAll();
    LevelStartBlock().Reset(false);
    CheckpointBlock().Reset(false);
}

// Makes the server's record of a player. Calling it again for a GUID that already exists is
// harmless and returns true, so a repeated join needs no special handling.
bool CreateServerPlayerInfo(u32 uGuid, u32 uPlayerSlot, u32 uTeam, u32 uFlag)
{
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (pxInfos->Exists(uGuid))
        return true;
    // The record outlives the player's entities: a player who joins again finds it.
    if (!Talmor_PlayerInfo_Stats::FindOrCreate(uGuid))
    {
        KELTO_ASSERT(false, "CreateServerPlayerInfo: Can not find stat for server player info!");
        return false;
    }
    // When no record can be made the player is also removed from the network with the server-full
    // reason, so no connection stays behind without its info. The statistics record found or
    // created above is kept.
    if (!pxInfos->Create(uGuid, uPlayerSlot, uTeam, uFlag))
    {
        KELTO_ASSERTF(false, "Failed to create player with GUID %d.", static_cast<int>(uGuid));
        Kelto_Network::RemovePlayer(uGuid, KELTO_NDR_SERVERFULL);
        return false;
    }
    return true;
}

bool Talmor_Game_Core::IsPlayerBulletCameraActive()
{
    const Talmor_Player* pxPlayer = GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

// True only when the local player has a bullet camera that is both running and synchronised.
// IsPlayerBulletCameraActive asks just for a running one.
bool Talmor_Game_Core::GetPlayerBulletCameraFlag()
{
    const Talmor_Player* pxPlayer = GetPlayer();
    const Talmor_Bullet_Camera* pxCamera = pxPlayer ? pxPlayer->GetBulletCamera() : nullptr;
    return pxCamera && pxCamera->IsActive() && pxCamera->IsSynchronised();
}
