#include "project/talmor/game/independent/core/talmor_core.h"

#include <cstdio>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_ragdollview.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"
#include "project/talmor/game/independent/attractors/talmor_attractors_system.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/kelto_project_server.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

#include <cstdlib>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/frontend/talmor_developmentfrontend.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/rendering/talmor_font_system.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_pages.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_leaderboards.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_gameover.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_missioncomplete.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_pause.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_options.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_optionscontrols.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_campaign.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_challenge.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_difficulty.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto_build_settings.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_clientrelaygate.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_lookattrigger.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_dynamicextents.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_server.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
// The game's full-screen-effect handler, driven by its scripts and HUD.
Kelto_FSFX_Handler* s_pxFSFXHandler = nullptr;
} // namespace

Kelto_FSFX_Handler* Talmor_Core::GetFSFXHandler() { return s_pxFSFXHandler; }

namespace
{
const u32 LEVEL_PATH_SIZE = 260;
const u32 RESOURCEBANK_COMMON = 0xAF3F29EBu;
const u32 RESOURCEBANK_FRONTEND = 0xB5EC8E12u;
// "am", the language without its menu texts.
const u32 DEFAULT_LANGUAGE = 6;
bool s_bShowLegalNotices = false;

struct CoreState
{
    Talmor_Core_State eCurrent = TALMOR_CORESTATE_STARTUP;
    Talmor_Core_State ePending = TALMOR_CORESTATE_STARTUP;
    bool bQuit = false;
    bool bStartupHold = false;
    // The launcher chose the real frontend and its menus are loading.
    bool bDevFrontEndLoading = false;
    bool bFrontendMode = false;
    bool bExternalNetwork = false;
    bool bGameStarted = false;
    u32 uLastFrameNumber = 0;
    f32 fOverlayReadiness = 0.0f;
    u32 uNumLocalPlayers = 1;
    u32 uMaxPlayers = 2;
    Talmor_Core::StepObserver pfnObserver = nullptr;
    Kelto_HDR_Settings xHDR;
    bool bFlyCamera = false;
    bool bFixedCamera = false;
};
CoreState s;

// The core's debug variables: read by the actors' debug drawing and ragdolls.
struct DebugVariables
{
    bool bInfiltrate = false;
    bool bRenderSectionBBs = false;
    int iBodyPartToRenderBBFor = 13;
    bool bRenderDetailedLOSMesh = false;
    float fExistingRagdollImpulseModifier = 0.5f;
    float fRagdollImpulseToAllFraction = 0.5f;
};
DebugVariables s_xDebug;


void Observe(bool bEnter, Talmor_Core_State eState)
{
    if (s.pfnObserver)
        s.pfnObserver(bEnter, eState);
}

// ---------------------------------------------------------------------------
// Debug keys. No key produces these codes on the console server (the terminal
// feeds the console), but the table stays for builds with a keyboard.

void ShowDebugMessage(const char* szMessage)
{
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(0.0f, 0.0f), 0xFFFFFFFF, "%s", szMessage);
}

void SetCameras(bool bFly, bool bFixed, const char* szMessage)
{
    s.bFlyCamera = bFly;
    s.bFixedCamera = bFixed;
    ShowDebugMessage(szMessage);
}

void DebugKeyNormalCamera() { SetCameras(false, false, "Normal Camera"); }
void DebugKeyFlyCamera() { SetCameras(true, false, "FlyCam"); }
void DebugKeyFixedCamera() { SetCameras(false, true, "FixCam"); }
void DebugKeyPhysicsEntityRender()
{
    // The physics switch is its console variable, so the key and the operator's console agree.
    if (Kelto_Physics_System::IsRenderEnabled())
    {
        Kelto_CommandConsole::SetVar_Bool("Physics.Render", false);
        Kelto_Entity_System::SetDebugRenderEnabled(true);
        ShowDebugMessage("Entity Render");
    }
    else if (Kelto_Entity_System::IsDebugRenderEnabled())
    {
        Kelto_Entity_System::SetDebugRenderEnabled(false);
        ShowDebugMessage("Physics and Entity Render Off");
    }
    else
    {
        Kelto_CommandConsole::SetVar_Bool("Physics.Render", true);
        ShowDebugMessage("Physics Render");
    }
}
void DebugKeyAIRender()
{
    // The AI render category 0x4A170686 cycles on, on with its animation, off; a category
    // the AI has not registered stays as it is.
    const u32 uAIRenderCategory = 0x4A170686;
    if (!Kelto_Primitive_Render::FindCategory(uAIRenderCategory))
        return;
    static bool s_bAnimation = false;
    if (!Kelto_Primitive_Render::IsCategoryEnabled(uAIRenderCategory))
    {
        Kelto_Primitive_Render::SetCategoryEnabled(uAIRenderCategory, true);
        s_bAnimation = false;
        ShowDebugMessage("AI Actor Render : ON");
    }
    else if (!s_bAnimation)
    {
        s_bAnimation = true;
        ShowDebugMessage("AI Actor Render : ANIMATION");
    }
    else
    {
        Kelto_Primitive_Render::SetCategoryEnabled(uAIRenderCategory, false);
        s_bAnimation = false;
        ShowDebugMessage("AI Actor Render : OFF");
    }
}
// The local player's actor shows its animation's debug information, in full, then not at all.
void DebugKeyPlayerAnimationRender()
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    if (!pxActor)
        return;
    const u32 uActor = pxActor->GetGuid();
    if (Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid != uActor)
    {
        Kelto_Animation_System::SetDebugInfoGuid(uActor);
        Kelto_Animation_System::SetFullDebugInfo(false);
        ShowDebugMessage("Player Actor Animation Render : Simple");
    }
    else if (!Kelto_Animation_System::GetFullDebugInfo())
    {
        Kelto_Animation_System::SetFullDebugInfo(true);
        ShowDebugMessage("Player Actor Animation Render : Detailed");
    }
    else
    {
        Kelto_Animation_System::SetDebugInfoGuid(Kelto_Animation_DebugVariables::NO_ENTITY);
        ShowDebugMessage("Player Actor Animation Render : Off");
    }
}
// The entity the current camera looks at becomes the one whose animation shows its debug
// information; looking at it again, or at nothing, switches that off.
void DebugKeyAnimationRenderAtCamera()
{
    Kelto_Vector_3 xForward;
    Kelto_Camera::GetForwardVector(xForward, false);
    const Kelto_LOS_InputData xInput(Kelto_Camera::GetPosition(), xForward, 0);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
    const u32 uHit = pxResult ? pxResult->m_uEntityHit : 0;
    const u32 uNone = Kelto_Animation_DebugVariables::NO_ENTITY;
    const u32 uGuid = uHit == 0 || uHit == Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid ? uNone : uHit;
    Kelto_Animation_System::SetDebugInfoGuid(uGuid);
    char acMessage[64];
    if (uGuid == uNone)
        std::snprintf(acMessage, sizeof(acMessage), "Animation Render : OFF");
    else
        std::snprintf(acMessage, sizeof(acMessage), "Animation Render : %d", (int)uGuid);
    ShowDebugMessage(acMessage);
}

struct DebugKey
{
    u16 uKey;
    void (*pfnAct)();
};
const DebugKey DEBUG_KEYS[] = {
    {0xE01B, &DebugKeyNormalCamera},        {0xE01C, &DebugKeyFlyCamera},
    {0xE01D, &DebugKeyFixedCamera},         {0xE01E, &DebugKeyPhysicsEntityRender},
    {0xE01F, &DebugKeyAIRender},            {0xE021, &DebugKeyPlayerAnimationRender},
    {0xE022, &DebugKeyAnimationRenderAtCamera},
};

bool WasCharacterTyped(u16 uCharacter)
{
    return Kelto_Input::IsCharacterPressed(uCharacter, 0, 0);
}

// ---------------------------------------------------------------------------
// Enter, update and exit steps.

// Set-up that needs the engine fully up, done once when the program leaves start-up.
void LeaveStartup()
{
    Talmor_FrontEnd_OptionsControls::RegisterConsoleVariables();
    Talmor_FrontEnd_OptionsControls::RegisterConsoleCommands();
    g_xPlayerProfile.ResetToDefaults();
    Talmor_PlayerProfileLoadAndSave::Initialise(&g_xPlayerProfile);
    Talmor_Game::InstallCheckpointGameHooks();
    g_xPlayerProfile.SetValidMark(1);
    Talmor_MessageCompression::InitialiseDamageTypes();
    Talmor_LevelList::Rebuild();
    Talmor_Core::ReadHDRSettings();
}

void HandleServerMessage(Kelto_Message* pxMessage)
{
    Talmor_Server::HandleMessage(pxMessage);
}

// While the loader is busy only the loader runs; then the launcher runs until it has chosen:
// quit, the real frontend (once its menus have loaded) or the game.
void UpdateDevelopmentFrontEnd()
{
    if (s.bDevFrontEndLoading)
    {
        // The frontend's loading state finishes the load it finds done.
        if (Kelto_AsyncLoader::IsLoadFinished())
        {
            s.bDevFrontEndLoading = false;
            Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        }
        else
        {
            Kelto_AsyncLoader::Update();
        }
        return;
    }
    if (!Kelto_AsyncLoader::IsInactive())
    {
        Kelto_AsyncLoader::Update();
        return;
    }
    Talmor_DevelopmentFrontEnd::Update();
    if (!Talmor_DevelopmentFrontEnd::IsDone())
        return;
    if (Talmor_DevelopmentFrontEnd::IsQuitRequested())
    {
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_QUIT);
    }
    else if (Talmor_DevelopmentFrontEnd::IsLoadFrontEndRequested())
    {
        Talmor_FrontEnd::LoadMenus(true, false);
        s.bDevFrontEndLoading = true;
    }
    else
    {
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    }
}

void ExitState(Talmor_Core_State eState)
{
    Observe(false, eState);
    switch (eState)
    {
    case TALMOR_CORESTATE_STARTUP:
        LeaveStartup();
        break;
    case TALMOR_CORESTATE_INGAME:
        Talmor_Game::Shutdown();
        Talmor_Core::ShutdownNetwork();
        break;
    case TALMOR_CORESTATE_NEXTLEVEL:
        break;
    case TALMOR_CORESTATE_DEVFRONTEND:
        Talmor_DevelopmentFrontEnd::Shutdown();
        break;
    case TALMOR_CORESTATE_FRONTEND:
        Talmor_FrontEnd::Exit();
        break;
    case TALMOR_CORESTATE_DEDICATEDLOBBY:
        Talmor_DedicatedLobby::Exit();
        break;
    default:
        KELTO_ASSERT(false, "unhandled Talmor_Core state");
        break;
    }
}

void EnterState(Talmor_Core_State eState)
{
    Observe(true, eState);
    switch (eState)
    {
    case TALMOR_CORESTATE_STARTUP:
        KELTO_ASSERT(false, "Invalid pending game state");
        break;
    case TALMOR_CORESTATE_INGAME:
        // No memory checkpoint (Kelto_MemoryManagement_Checkpoint(0)) rides on the state: it reports any
        // change since the last entry, and entries differ by what a run keeps on purpose: the console
        // items, class-wide lists and queues that first use makes and nothing removes, the behaviour
        // trees and mixer channels registered once, and the blueprint types that the last level's
        // chunks left.
        Kelto_MemoryManager::SetState(0);
        if (!Kelto_Network::IsNetworkInitialised())
            Talmor_Core::InitialiseNetwork();
        Talmor_Game::Start();
        s.bGameStarted = true;
        break;
    case TALMOR_CORESTATE_NEXTLEVEL:
    case TALMOR_CORESTATE_QUIT:
        break;
    case TALMOR_CORESTATE_DEVFRONTEND:
        Kelto_MemoryManager::SetState(2);
        s.bFrontendMode = false;
        Talmor_DevelopmentFrontEnd::Initialise();
        break;
    case TALMOR_CORESTATE_FRONTEND:
        Kelto_MemoryManager::SetState(3);
        s.bFrontendMode = true;
        Talmor_Settings::SetIsServer(true);
        s.bExternalNetwork = false;
        Talmor_FrontEnd::Enter();
        break;
    case TALMOR_CORESTATE_DEDICATEDLOBBY:
        // The core still answers the state being left.
        Talmor_DedicatedLobby::Enter(s.eCurrent);
        break;
    default:
        KELTO_ASSERT(false, "unhandled Talmor_Core state");
        break;
    }
}

void UpdateState(Talmor_Core_State eState)
{
    switch (eState)
    {
    case TALMOR_CORESTATE_STARTUP:
        if (!s.bStartupHold && Kelto_PC_Steamworks::IsInitialised())
            Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEDICATEDLOBBY);
        break;
    case TALMOR_CORESTATE_INGAME:
        Talmor_Game::Update();
        Kelto_Primitive_Render::SetDrawParameters(1.0f, 0, true);
        Talmor_Core::UpdateDebugKeys(&WasCharacterTyped);
        break;
    case TALMOR_CORESTATE_NEXTLEVEL:
        Talmor_Core::ChooseNextLevel();
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
        break;
    case TALMOR_CORESTATE_QUIT:
        s.bQuit = true;
        break;
    case TALMOR_CORESTATE_DEVFRONTEND:
        UpdateDevelopmentFrontEnd();
        break;
    case TALMOR_CORESTATE_FRONTEND:
        Talmor_PlayerProfileLoadAndSave::Update();
        Talmor_FrontEnd::Update();
        break;
    case TALMOR_CORESTATE_DEDICATEDLOBBY:
        Talmor_DedicatedLobby::Update();
        break;
    default:
        KELTO_ASSERT(false, "unhandled game state");
        break;
    }
}

// ---------------------------------------------------------------------------
// Console commands.

// Prints a command's help text when help was asked for; true then.
bool ShowHelp(bool bHelp, const char* szText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", szText);
    return bHelp;
}

bool Command_Quit(bool bHelp)
{
    if (ShowHelp(bHelp, "Core.Quit: Quits to the front end"))
        return true;
    Talmor_Core::QuitToFrontend();
    return true;
}

bool Command_OnQuitPressed(bool bHelp)
{
    if (ShowHelp(bHelp, "Core.OnQuitPressed: Asks whether to quit to the front end"))
        return true;
    if (!Talmor_Game_Core::IsLeaveGameRequested())
    {
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        rxBox.ActivateWithCallbacks(&Talmor_Core::QuitToFrontend, nullptr, Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
        if (Talmor_Settings::IsSinglePlayer())
            rxBox.SetTextID(0x4ADB4B8Au);
    }
    return true;
}

bool Command_Restart(bool bHelp)
{
    if (ShowHelp(bHelp, "Core.Restart: Restarts the level"))
        return true;
    Talmor_Core::Restart();
    return true;
}

bool Command_StartGame(const char* szLevel, bool, bool bHelp)
{
    if (ShowHelp(bHelp, "Starts a single player game from the front end, using the given level name"))
        return true;
    if (!szLevel || !szLevel[0] || Talmor_Core::GetState() != TALMOR_CORESTATE_FRONTEND)
        return true;
    char szPath[LEVEL_PATH_SIZE];
    Kelto_PrintfToBfr(szPath, "%s%s%s", sizeof(szPath), true, Project_GetEnvironmentRoot(), szLevel,
                      Project_GetPlatformFileSuffix());
    Talmor_Settings::SetLevel(szPath);
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    return true;
}

bool Command_OnRestartPressed(bool bHelp)
{
    if (ShowHelp(bHelp, "Core.OnRestartPressed: Asks whether to restart the level"))
        return true;
    if (!Project_ConfirmsRestart())
    {
        Talmor_Core::Restart();
        return true;
    }
    Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
    rxBox.ActivateWithCallbacks(&Talmor_Core::Restart, nullptr, Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
    rxBox.SetTextID(0xCECA478Fu);
    return true;
}

bool Command_OnQuitApplicationPressed(bool bHelp)
{
    if (ShowHelp(bHelp, "Core.OnQuitApplicationPressed: Asks whether to quit the game"))
        return true;
    Talmor_GUIMenu_MessageBox_Confirm::Get().ActivateWithCallbacks(&Talmor_Core::RequestQuit, nullptr,
                                                                  Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
    return true;
}
// Players do not count as looking while the game shows them another camera.
bool LookAtLookerFilter(u32) { return Talmor_Core::CanLookAtTriggersFire(); }
// The debug cameras ("Player.FlyCam", "Player.FixCam") are not shaken.
bool SuppressShakes(const Kelto_Shake&, s32) { return Talmor_Core::IsDebugCameraActive(); }

// The mixer and the sound events run in every state but start-up and the frontend's waiting
// state, and not while the game runs the engine's update sequence, whose sound step updates
// everything (the playing, resetting and finishing game states): a second update in one frame
// would be reported as such.
bool RunsOwnAudioUpdate(Talmor_Core_State eState)
{
    switch (eState)
    {
    case TALMOR_CORESTATE_STARTUP:
        return false;
    case TALMOR_CORESTATE_FRONTEND:
        // Loading the menus is the only frontend state that updates the audio itself.
        return Talmor_FrontEnd::GetState() == 1;
    case TALMOR_CORESTATE_INGAME:
    {
        // The state the game runs this frame: its update takes a requested change first, and
        // a game entering play runs the update sequence's own sound step in this very frame.
        const Talmor_GameState eGame = Talmor_Game::GetPendingState();
        return eGame != TALMOR_GAMESTATE_PLAYING && eGame != TALMOR_GAMESTATE_RESETTING &&
               eGame != TALMOR_GAMESTATE_FINISHINGPLAYING;
    }
    default:
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Frame.

bool Talmor_Core::Update()
{
    if (s.ePending != s.eCurrent)
    {
        const Talmor_Core_State eNew = s.ePending;
        ExitState(s.eCurrent);
        EnterState(eNew);
        s.eCurrent = eNew;
    }

    Project_UpdatePlatform();
    if (RunsOwnAudioUpdate(s.eCurrent))
        Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_MIXER | KELTO_AUDIO_UPDATE_SOUND_EVENTS);
    Kelto_NetLinkManager::Update();
    UpdateState(s.eCurrent);

    Platform_Update();

    const u32 uFrameNumber = Kelto_Timers::GetFrameNumber();
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL) && s.eCurrent != TALMOR_CORESTATE_STARTUP)
        KELTO_ASSERT(uFrameNumber - s.uLastFrameNumber == 1, "Kelto_Timers::GetFrameNumber() - s_uFrameNumCheck == 1");
    s.uLastFrameNumber = uFrameNumber;

    // No frontend asks for the in-game overlay, so the readiness level stays 0.
    if (Project_KeepsIdleTimerReset())
        s.fOverlayReadiness = 0.0f;

    return !s.bQuit;
}

void Talmor_Core::SetPendingState(Talmor_Core_State eState) { s.ePending = eState; }
Talmor_Core_State Talmor_Core::GetPendingState() { return s.ePending; }
Talmor_Core_State Talmor_Core::GetState() { return s.eCurrent; }
void Talmor_Core::SetStartupHold(bool bHold) { s.bStartupHold = bHold; }
bool Talmor_Core::IsStartupHeld() { return s.bStartupHold; }
void Talmor_Core::RequestQuit() { SetPendingState(TALMOR_CORESTATE_QUIT); }

void Talmor_Core::QuitToFrontend()
{
    SetPendingState(s.bFrontendMode ? TALMOR_CORESTATE_FRONTEND : TALMOR_CORESTATE_DEVFRONTEND);
}

bool Talmor_Core::IsFrontendMode() { return s.bFrontendMode; }
bool Talmor_Core::HasGameStarted() { return s.bGameStarted; }

void Talmor_Core::ChooseNextLevel()
{
    const Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    const u32 uLevel =
        Talmor_Settings::IsSinglePlayer() ? rxGeneral.m_uLastSinglePlayerLevel : rxGeneral.m_uLastCoopLevel;
    Kelto_String xPath("");
    if (!Talmor_LevelList::GetLevelFilePath(uLevel, xPath, nullptr))
        return;
    if (!xPath.GetString() || !xPath.GetString()[0])
    {
        KELTO_ASSERT(false, "No idea what level I should progress to...");
        return;
    }
    Talmor_Settings::SetLevel(xPath.GetString());
}


void Talmor_Core::Restart()
{
    Talmor_Game_Core::SendActionQuery(0);
}

f32 Talmor_Core::GetOverlayReadiness() { return s.fOverlayReadiness; }

Talmor_PlayerProfile& Talmor_Core::GetPlayerProfile() { return g_xPlayerProfile; }

u32 Talmor_Core::UpdateDebugKeys(TypedQuery pfnWasTyped)
{
    for (const DebugKey& rxKey : DEBUG_KEYS)
    {
        if (pfnWasTyped(rxKey.uKey))
        {
            rxKey.pfnAct();
            return rxKey.uKey;
        }
    }
    return 0;
}

bool Talmor_Core::IsFlyCamera() { return s.bFlyCamera; }
bool Talmor_Core::IsFixedCamera() { return s.bFixedCamera; }

f32 Talmor_Core::GetRagdollImpulseToAllFraction() { return s_xDebug.fRagdollImpulseToAllFraction; }
f32 Talmor_Core::GetExistingRagdollImpulseModifier() { return s_xDebug.fExistingRagdollImpulseModifier; }
void Talmor_Core::SetRagdollImpulseVariables(f32 fToAllFraction, f32 fExistingModifier)
{
    s_xDebug.fRagdollImpulseToAllFraction = fToAllFraction;
    s_xDebug.fExistingRagdollImpulseModifier = fExistingModifier;
}

// ---------------------------------------------------------------------------
// HDR settings.

namespace
{
const u32 HDR_BLUEPRINT_TYPE = 0xE3810363u;
const u32 HDR_BLUEPRINT = 0x8A2C618Bu;
const u32 HDR_METERING_PARAMS[4] = {0xA4C6296Cu, 0xA4C6296Du, 0xA4C66DB8u, 0xA4C66DB9u};
const u32 HDR_VALUE5TO11_PARAMS[7] = {0x5C17B09Bu, 0x2BEF8E6Bu, 0xC37E32DEu, 0xA737080Cu,
                                      0x2BD2F0FFu, 0xBAC822E9u, 0xD484F9FCu};
const u32 HDR_VALUE12_PARAM = 0x875EF34Eu;
const u32 HDR_VALUE13_PARAM = 0xEF51155Eu;
const u32 HDR_VALUE14TO16_PARAMS[3] = {0x911D2A30u, 0x03B509C4u, 0xA994AAD5u};
const u32 HDR_VALUE17_PARAM = 0xF9FF1C69u;
const u32 HDR_VALUE18_PARAM = 0xFC63809Du;

// Each value keeps its current one when the blueprint lacks the parameter.
void ReadFloat(const Kelto_Blueprint& rxBlueprint, u32 uParam, f32& rfValue)
{
    rfValue = rxBlueprint.GetBlueprintValueFloat(uParam, rfValue);
}

// The game's cutscene time scale: -1 hands the scale back to the game's own rules.
class CutsceneTimeScale : public Kelto_Cutscene_TimeScaleHook
{
public:
    void SetTimeScale(f32 fScale) override { Talmor_Core::SetTimeScaleOverride(fScale); }
};
} // namespace

void Talmor_Core::ReadHDRSettings()
{
    s.xHDR.SetDefaults();
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HDR_BLUEPRINT_TYPE, HDR_BLUEPRINT);
    if (!pxBlueprint)
        return;
    for (u32 u = 0; u < 4; ++u)
        ReadFloat(*pxBlueprint, HDR_METERING_PARAMS[u], s.xHDR.afMeteringRect[u]);
    for (u32 u = 0; u < 7; ++u)
        ReadFloat(*pxBlueprint, HDR_VALUE5TO11_PARAMS[u], s.xHDR.afValue5To11[u]);
    s.xHDR.bValue12 = pxBlueprint->GetBlueprintValueBool(HDR_VALUE12_PARAM, s.xHDR.bValue12);
    s.xHDR.bValue13 = pxBlueprint->GetBlueprintValueBool(HDR_VALUE13_PARAM, s.xHDR.bValue13);
    for (u32 u = 0; u < 3; ++u)
        ReadFloat(*pxBlueprint, HDR_VALUE14TO16_PARAMS[u], s.xHDR.afValue14To16[u]);
    s.xHDR.iValue17 = pxBlueprint->GetBlueprintValueInt(HDR_VALUE17_PARAM, s.xHDR.iValue17);
    ReadFloat(*pxBlueprint, HDR_VALUE18_PARAM, s.xHDR.fValue18);
}

const Kelto_HDR_Settings& Talmor_Core::GetHDRSettings() { return s.xHDR; }

// ---------------------------------------------------------------------------
// Network.

void Talmor_Core::BuildNetworkParams(Kelto_Network_InitParams& rxParams)
{
    rxParams = Kelto_Network_InitParams();
    rxParams.bExternalNetwork = s.bExternalNetwork;
    rxParams.bServer = Talmor_Settings::IsServer();
    if (rxParams.bServer)
        rxParams.pfnProjectServerMessageHandler = &HandleServerMessage;
    rxParams.pfnProjectClientMessageHandler = &Talmor_Client::HandleMessage;
    rxParams.uNumberOfLocalPlayers = s.uNumLocalPlayers;
    rxParams.uMaxNumberOfPlayers = s.bExternalNetwork ? s.uMaxPlayers : s.uNumLocalPlayers;
    rxParams.uMaxNumberOfMachines = s.bExternalNetwork ? s.uMaxPlayers : 1;
    // A client connects to the address its launcher's direct join chose (none: the lobby's).
    const char* szAddress = Talmor_Settings::GetServerAddressText();
    rxParams.szIPAddressToConnectTo = !rxParams.bServer && szAddress && szAddress[0] ? szAddress : nullptr;
}

void Talmor_Core::InitialiseNetwork()
{
    if (Kelto_Network::IsNetworkInitialised())
    {
        KELTO_ASSERT(false, "Network already initialised");
        Kelto_Network::Shutdown();
    }
    Kelto_Network_InitParams xParams;
    BuildNetworkParams(xParams);
    Kelto_NetMsg_System::SetLODUpdatesAllowed(true);
    Kelto_NetMsg_System::SetUsingLODUpdates(true);
    Kelto_Network::Initialise(xParams);
    Talmor_MessageCompression::SetPositionCompression();
    if (Kelto_Network::IsServer())
    {
        Kelto_Network::SetClientCreationCompleteCallback(&Talmor_Server::OnCreateMessagesSent);
        // Players can join this network before its first level has loaded.
        Talmor_Server::HoldLoadoutConfirmations(true);
    }
}

void Talmor_Core::ShutdownNetwork()
{
    if (Kelto_Network::IsNetworkInitialised())
        Kelto_Network::Shutdown();
}

void Talmor_Core::SetExternalNetwork(bool bExternal) { s.bExternalNetwork = bExternal; }
bool Talmor_Core::IsExternalNetwork() { return s.bExternalNetwork; }
void Talmor_Core::SetNumLocalPlayers(u32 uNumLocalPlayers) { s.uNumLocalPlayers = uNumLocalPlayers; }
u32 Talmor_Core::GetNumLocalPlayers() { return s.uNumLocalPlayers; }
void Talmor_Core::SetMaxPlayers(u32 uMaxPlayers) { s.uMaxPlayers = uMaxPlayers; }
u32 Talmor_Core::GetMaxPlayers() { return s.uMaxPlayers; }

void Talmor_Core::ResetState()
{
    StepObserver pfnObserver = s.pfnObserver;
    s = CoreState();
    s.pfnObserver = pfnObserver;
    Talmor_Settings::ResetState();
    Talmor_DedicatedLobby::ResetState();
    Talmor_Game::ResetState();
    Talmor_Game_Core::ResetState();
    Talmor_Server::ResetState();
}

void Talmor_Core::SetStepObserver(StepObserver pfnObserver) { s.pfnObserver = pfnObserver; }

// ---------------------------------------------------------------------------
// Start-up and shutdown.

void Talmor_Core::PreInitialise()
{
    Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
    // Made by the engine's initialisation, which follows.
    Kelto_CollisionFX_System::SetProjectFactory(&Talmor_CollisionFX_System::Create);
    Kelto_NetMsg_System::SetPlayerEntityClassForProject(TALMOR_ENTITYCLASS_PLAYER);
    Project_GamePreInitialise();

    Project_DetectUserLanguage(&s_bShowLegalNotices);
    Kelto_LocalisedText::Initialise(Talmor_Core::ChooseLanguage(Project_GetForcedLanguage()));

    // The GUI audio menu file is not loaded at start-up.
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Talmor_RegisterContainerClasses();
    Kelto_AsyncLoader::Initialise(false);
    // Level loads keep the particle templates that the game's resource banks hold.
    Kelto_PFX_System::SetUnloadTemplatesOnReset(false);
    Kelto_Chunk_SetFileCallbacks(&OnChunkFileBegin, &OnChunkFileEnd);
    Project_FontSystemLoad();
    Kelto_Texture_Management::LoadFileInGroup("fonts\\dfont.klt", 1);
    Kelto_CommandConsole_AccessScope xScope(1);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.DisplayESRBNotices", &s_bShowLegalNotices);
}

u32 Talmor_Core::ChooseLanguage(u32 uLanguage)
{
    const char* szCode = Kelto_LocalisedText::GetLanguageCode(uLanguage);
    if (!szCode || !szCode[0])
        return uLanguage;
    char szPath[LEVEL_PATH_SIZE];
    Kelto_PrintfToBfr(szPath, "Text\\Menu\\Menu_%s.%s", sizeof(szPath), true, szCode, "klt");
    return Kelto_FileAccess::Platform_FileExists(szPath) ? uLanguage : DEFAULT_LANGUAGE;
}

bool Talmor_Core::ShowsLegalNotices()
{
    return s_bShowLegalNotices;
}

void Talmor_Core::InitialiseLocalPlayerMachine()
{
    Talmor_FrontEnd_InGame::RegisterConsoleCommands();
    Talmor_FrontEnd_InGame::RegisterConsoleVariables();
    Talmor_Font_System::Initialise();
}

void Talmor_Core::Initialise()
{
    // Sound markers of everyone but the local player choose their alternative events.
    Kelto_Animation::SetAlternateSoundEventCallback(&Talmor_Core::IsOtherThanLocalPlayer);
    // Actors go limp over their own animation instance.
    Talmor_Vertebrate_AnimationHandler::SetRagdollAnimationSource(&Kelto_Animation_RagdollView::Of);
    // A time-scale event of a cutscene the server plays sets the match's scale until it stops.
    Kelto_Cutscene_System::SetTimeScaleHook(KELTO_NEW CutsceneTimeScale());
    SetupFrameSequences();
    Project_GameInitialise();
    // The game's value provider and value lister (the local player's values the level logic
    // reads), held by the server module.
    Talmor_ServerVariables::Install();
    // Level-authored radial forces end in the game's radial damage.
    Kelto_Entity_System::SetRadialForceHook(&Talmor_EntityDamage::ApplyRadialForce);
    // What a client sends the engine's own server messages meets the game's gate and budget.
    Kelto_Server::SetClientMessageGate(&Talmor_ClientMessages::IsTakenByServer);
    // What a client sends an entity meets the client message table before the entity's own rule.
    Kelto_Entity_System::SetClientMessageList(&Talmor_ClientMessageTable::AdmitsToEntity);
    // What a server entity passes on, or fires, for a client's message meets the same budget.
    Kelto_ClientRelayGate::Install(&Talmor_ClientMessages::AllowRelay);
    // Anchor and sniper points reach the server actors only through this.
    Talmor_ServerEntity_Actor::InstallNodeActorAccess();
    Kelto_RunAllUnitTests();
    Kelto_ServerEntity_PhysicalObject::SetCollisionObjectCallback(&Talmor_GetDynamicExtents);
    Kelto_PhysicalObject_AttachmentManager::SetExtentsHook(&Talmor_GetDynamicExtents);
    Talmor_Attractors_System::Initialise();
    Kelto_Shake_System::SetProjectFunctions(&Talmor_Core::GetShakeCameraIndex, &SuppressShakes,
                                            &Talmor_Game_Core::IsLocalPlayerGuid);
    Talmor_CheckMessageIDNames();
    Kelto_Audio_System::SetGetOcclusionFunctions(&Talmor_Core::GetHitOcclusion, &Talmor_Core::GetHitOcclusion);
    Kelto_Audio_System::SetOcclusionQuota(AUDIO_OCCLUSION_QUOTA);

    RegisterCommands();

    // The game's cipher key is the engine's build setting: one key, chosen at build time.
    Kelto_TEA_SetKey(KELTO_TEA_DEFAULT_KEY, 16);

    Talmor_Player::RegisterConsoleItems();
    Talmor_Settings::RegisterConsoleItems();
    RegisterDebugItems();
    // The menu pages' items exist from the start, so the operator can type them before hosting.
    Talmor_FrontEnd_Lobby::RegisterConsoleItems();
    Talmor_FrontEnd::RegisterConsoleVariables();
    Talmor_FrontEnd::RegisterConsoleCommands();
    Talmor_FrontEnd_3DMenuHandler::RegisterConsoleItems();
    Talmor_FrontEnd_MainMenu::RegisterConsoleCommands();
    Talmor_FrontEnd_Start::RegisterConsoleCommands();
    Talmor_FrontEnd_NetworkError::RegisterConsoleCommands();
    Talmor_FrontEnd_Preferences::RegisterConsoleCommands();
    Talmor_FrontEnd_Results::RegisterConsoleCommands();
    Talmor_FrontEnd_SearchingGame::RegisterConsoleCommands();
    Talmor_FrontEnd_CareerStats::RegisterConsoleCommands();
    Talmor_FrontEnd_Coop::RegisterConsoleCommands();
    Talmor_FrontEnd_CreatingGame::RegisterConsoleCommands();
    Talmor_FrontEnd_MainMenu::RegisterMultiplayerCommands();
    Talmor_FrontEnd_Campaign::RegisterConsoleVariables();
    Talmor_FrontEnd_Campaign::RegisterConsoleCommands();
    Talmor_FrontEnd_Challenge::RegisterConsoleVariables();
    Talmor_FrontEnd_Challenge::RegisterConsoleCommands();
    Talmor_FrontEnd_Difficulty::RegisterConsoleCommands();
    Talmor_FrontEnd_MissionSelect::RegisterConsoleVariables();
    Talmor_FrontEnd_MissionSelect::RegisterConsoleCommands();
    Talmor_FrontEnd_Options::RegisterConsoleVariables();
    Talmor_FrontEnd_Options::RegisterConsoleCommands();
    Talmor_FrontEnd_Leaderboards::RegisterConsoleVariables();
    Talmor_FrontEnd_Leaderboards::RegisterConsoleCommands();
    Talmor_FrontEnd_GameOver::RegisterConsoleCommands();
    Talmor_FrontEnd_MissionComplete::RegisterConsoleCommands();
    Talmor_FrontEnd_Pause::RegisterConsoleCommands();
    Talmor_FrontEnd_Pause::RegisterConsoleVariables();
    if (s.uNumLocalPlayers > 0)
        Talmor_Core::InitialiseLocalPlayerMachine();
    Talmor_Game_Core::RegisterConsoleItems();
    Talmor_Vertebrate_AnimationHandler::RegisterConsoleItems();
    // The actor camera's and the bullet camera's, the AI vision's (below), then the actor's variables that the
    // server actor reads (below), then the body rig's and the ranged weapon's (below), then the multiplayer pages'.
    Talmor_Actor_Camera::RegisterConsoleItems();
    Talmor_Bullet_Camera::RegisterConsoleItems();
    Talmor_Sense_Vision_Actor::RegisterConsoleVariables();
    Talmor_ClientEntity_Actor::RegisterServerConsoleVariables();
    Talmor_Animation_BodyRig::RegisterConsoleVariables();
    Talmor_InventoryWeapon_RangedWeapon::RegisterConsoleItems();
    Talmor_RangedWeapon_ClientEffectsHandler::RegisterConsoleItems();
    Talmor_FrontEnd_MP::RegisterConsoleCommands();
    Talmor_Multiplayer_Game::RegisterConsoleItems();
    Talmor_Multiplayer_GameMessageSystem::RegisterConsoleCommands();
    Talmor_Stats::RegisterConsoleCommands();
    Talmor_Leaderboards::InstallProjectHooks();
    Talmor_ClientEntity_Affector_Wind::RegisterConsoleItems();
    // The physical object's one variable, "Talmor.PhysicalObject.VelocitySmoothSampleTime", is among the
    // core's debug variables.
    Talmor_ClientEntity_Actor::RegisterConsoleVariables();

    Kelto_Primitive_Render::SetActive(true);
    const u32 uDebugCategory = Kelto_Primitive_Render::RegisterDebugFlag("DEBUG", true);
    Kelto_Primitive_Render::RegisterDebugFlag("AnimationEvent", false);
    Kelto_Primitive_Render::SetCategoryEnabled(uDebugCategory, true);
    Kelto_Primitive_Render::ResetContext();
    Talmor_SkinEffect::InitialiseSystem();
    s_pxFSFXHandler = Kelto_FSFX_System::AddHandler(FSFX_HANDLER_ID);
    Kelto_ClientEntity_LookAtTrigger::SetLookerFilter(&LookAtLookerFilter);

    // Where a client loads its common data the server registers the level metadata of
    // every ".mdat" under "DLCData\", so console lines can name levels.
    Kelto_DLC_System::LoadAssets();
    Talmor_LevelList::Rebuild();
    // The permanent data is loaded: every material response from here on belongs to a level.
    Kelto_MaterialResponse_System::Mark();
}

void Talmor_Core::RegisterCommands()
{
    // The operator's console reaches the core's commands.
    Kelto_CommandConsole_AccessScope xScope(1);
    Kelto_CommandConsole::AddCmd_Void(u"Core.Quit", &Command_Quit);
    Kelto_CommandConsole::AddCmd_Void(u"Core.OnQuitPressed", &Command_OnQuitPressed);
    Kelto_CommandConsole::AddCmd_Void(u"Core.Restart", &Command_Restart);
    Kelto_CommandConsole::AddCmd_String(u"Core.StartGame", &Command_StartGame);
    Kelto_CommandConsole::AddCmd_Void(u"Core.OnRestartPressed", &Command_OnRestartPressed);
    Kelto_CommandConsole::AddCmd_Void(u"Core.OnQuitApplicationPressed", &Command_OnQuitApplicationPressed);
}

void Talmor_Core::RegisterDebugItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Unclassified.Infiltrate", &s_xDebug.bInfiltrate);
    Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderSectionBBs", &s_xDebug.bRenderSectionBBs);
    Kelto_CommandConsole::AddVar_Int(u"Animation.BodyPartToRenderBBFor", &s_xDebug.iBodyPartToRenderBBFor, 0, 13);
    Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderDetailedLOSMesh", &s_xDebug.bRenderDetailedLOSMesh);
    Kelto_CommandConsole::AddCmd_Void(u"Animation.SetDebugGuidToLocalPlayerGuid",
                                      &Talmor_Actor_AnimationHandler::Command_SetDebugGuidToLocalPlayerGuid);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.PhysicalObject.VelocitySmoothSampleTime",
                                       Talmor_ClientEntity_PhysicalObject::GetVelocitySmoothSampleTimeVariable(), 0.05f,
                                       1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.ExistingRagdollImpulseModifier",
                                       &s_xDebug.fExistingRagdollImpulseModifier, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.RagdollImpulseToAllFraction",
                                       &s_xDebug.fRagdollImpulseToAllFraction, 0.0f, 1.0f);
    Talmor_AnimationEvent_System::SetDebugRenderEnabled(false);
}

void Talmor_Core::Shutdown()
{
    if (Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Shutdown(false);
    if (Kelto_Lobby_System::IsInitialised())
        Kelto_Lobby_System::Shutdown();
    Talmor_SkinEffect::ShutdownSystem();
    Talmor_Attractors_System::Shutdown();
    ShutdownNetwork();
    Kelto_AsyncLoader::Shutdown();
    Talmor_MessageCompression::ShutdownDamageTypes();
    Talmor_LevelList::Clear();
    Kelto_Resource_System::DestroyResourceBank(RESOURCEBANK_COMMON);
    Kelto_Resource_System::DestroyResourceBank(RESOURCEBANK_FRONTEND);
    Talmor_PlayerProfileLoadAndSave::Shutdown();
    Kelto_Blueprint_System::ClearRuntimeOverrides();
    if (s_pxFSFXHandler)
        Kelto_FSFX_System::RemoveHandler(s_pxFSFXHandler);
    s_pxFSFXHandler = nullptr;
}

void Talmor_Core::ResetForLevel()
{
    if (Kelto_AsyncLoader::IsLoading())
    {
        Kelto_AsyncLoader::AbortLoad();
        while (Kelto_AsyncLoader::IsLoading())
            Kelto_AsyncLoader::Update();
    }
    Kelto_AsyncLoader::FinishLoad();
    // The next level's load starts from an empty queue: a finished queue left in place
    // would be loaded again in front of it.
    Kelto_AsyncLoader::ResetQueue();
    Kelto_Core::ResetForLevel();
    // The client lifts' reset (Kelto_ClientEntity_Lift::ResetForLevel()) has nothing to do here: no
    // Part gives the lift any state beyond its objects, and each client lift goes with the level's
    // entities, stopping its own sound and leaving the lift list as it goes.
    // What the level's play overrode (the HUD's low-health effect) does not carry into the next level.
    Kelto_Blueprint_System::ClearRuntimeOverrides();
    if (s_pxFSFXHandler)
        s_pxFSFXHandler->Clear();
}

bool Talmor_Core::IsLoading()
{
    return Kelto_AsyncLoader::IsLoading();
}
