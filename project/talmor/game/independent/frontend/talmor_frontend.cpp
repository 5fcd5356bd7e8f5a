/*
 * Runs the menus as a small state machine: SetState only records a request, and the next
 * Talmor_FrontEnd::Update leaves the current state, enters the requested one and updates it. The
 * usual path goes from start through loading to the start page or the menus, and on to pre-game
 * once the full network link is up. Those last three states share UpdateMenus, which also drives
 * the lobby side and the wait for a match. Progress is kept in one object, s, which outlives a
 * single visit; Enter begins a visit and Exit ends it by releasing the loader, the menu step and
 * the resource bank.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"

namespace
{

constexpr u32 ENVIRONMENT_NAME_LENGTH = 64;
// Larger than the environment name because LoadMenus builds the texture set name from it: at most
// 63 characters plus ".ts" gives 66, which still fits with its terminator.
constexpr u32 TEXTURESET_NAME_LENGTH = 96;
constexpr char ENVIRONMENT_START_NAME[] = "Envs\\3D_FrontEnd\\3D_FrontEnd";
// The data-file suffix of this platform's environments.
constexpr char PLATFORM_DATA_SUFFIX[] = ".pc";
constexpr char FRONTEND_BANK_NAME[] = "Frontend";
constexpr int FRONTEND_BANK_KIND = 3;
constexpr u32 BLUEPRINT_TYPE_3DMENU = 0x5CBB6B70u;
constexpr u32 BLUEPRINT_MENUHEADERS = 0x25126147u;
constexpr u32 TEXTPAGE_MENU = 0x0033155Fu;
constexpr u32 CPU_PROFILE_3DMENU = 70;
constexpr u32 QUEUE_CREATIONS_MACHINE_GUID = 1000;

struct FrontEndState
{
    // Both states start equal, so the very first Update makes no transition; it runs the start
    // state's update, which requests loading.
    s32 iCurrent = TALMOR_FRONTENDSTATE_START;
    s32 iPending = TALMOR_FRONTENDSTATE_START;
    // True until the start page has been entered once. While it is true a finished load leads to
    // the start page, afterwards straight to the menus.
    bool bHasRequestedIIS = true;
    // Set by EnterMenus on each of its paths, also when the page it opens is a lobby page and not
    // the main menu.
    bool bEnteredMainMenu = false;
    // While set, UpdateMenus calls UpdateGameWait in place of the lobby side's update; EndGameWait
    // clears it.
    bool bWaitingForGame = false;
    f32 fWaitTime = 0.0f;
    // Keeps UpdateMenus from opening the pre-game page again on every frame of a pending join.
    bool bPregamePageOpened = false;
    // Holds the name without a suffix until GetEnvironmentFileName first appends one in place.
    char acEnvironment[ENVIRONMENT_NAME_LENGTH] = {};
    char acTextureSet[TEXTURESET_NAME_LENGTH] = {};
    int iBackToMenu = 0;
    bool bUnlockLevels = false;

    // Copies at most 63 characters into the zero-filled buffer, so the last byte stays a
    // terminator.
    FrontEndState() { std::strncpy(acEnvironment, ENVIRONMENT_START_NAME, sizeof(acEnvironment) - 1); }
};

FrontEndState s;

bool IsFullLinkUp() { return Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); }

// The two false arguments say that a name was given and no help was asked for; with either one
// true the handler would only print a text.
void ActivateCutscene(const char* szName) { Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szName, false, false); }

bool IsTransitionCutscenePlaying() { return Talmor_FrontEnd_3DMenuHandler::IsTransitionCutscene(); }

bool HasPendingLobbyJoin() { return Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin(); }

void Update3DMenu() { Talmor_FrontEnd_3DMenuHandler::Update(); }

// Opens a page over a cleared menu stack unless it is up already.
void OpenPageAlone(u32 uPage)
{
    if (Kelto_GUIMenu_System::IsMenuPageOpen(uPage))
        return;
    // Reached only when the page is not open, so a page that is already up keeps its place and
    // whatever is stacked with it.
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(uPage, true, true);
}

// With bOnlyWhenUnlinked a back link that already names a page is kept; without it the link is
// overwritten. Does nothing when the page cannot be found.
void LinkPregamePageBackToMultiplayer(bool bOnlyWhenUnlinked)
{
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd::PAGE_PREGAME);
    if (!pxPage)
        return;
    if (bOnlyWhenUnlinked)
    {
        u32 uBackPage = 0;
        u32 uBackWidget = 0;
        pxPage->GetBackLink(uBackPage, uBackWidget, false);
        if (uBackPage)
            return;
    }
    pxPage->SetBackLink(Talmor_FrontEnd::PAGE_MULTIPLAYER, 0);
}

// Ends the wait for the game; a failed wait also starts the networking afresh.
void EndGameWait(bool bRestartNetwork)
{
    if (bRestartNetwork)
        Talmor_Core::ShutdownNetwork();
    // Cleared after success and failure alike, so a later pending join can open the pre-game page
    // again.
    Talmor_FrontEnd::ClearPregamePageOpened();
    s.fWaitTime = 0.0f;
    s.bWaitingForGame = false;
    // The restart spans the whole function: the network goes down first, the wait is cleared, and
    // only then does it come up again.
    if (bRestartNetwork)
        Talmor_Core::InitialiseNetwork();
}

// Runs one frame of the wait. The order of the checks matters: a lobby error or a disconnect ends
// the wait before the lobby's state is looked at, so a match that reports both a failure and a
// start is not entered. The time limit comes last, so a match that starts on the very frame the
// limit passes is still entered.
void UpdateGameWait()
{
    s.fWaitTime += Kelto_Timers::GetFrameTime();
    const u32 uPendingReason = Kelto_Network::GetLastDisconnectReason();
    if (Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::GetErrorCode() != 0)
    {
        const char* szReason = Kelto_Network::GetNDRName(static_cast<u32>(Kelto_Lobby_System::GetErrorCode()));
        KELTO_ASSERTF(false, "%s", szReason ? szReason : "");
        EndGameWait(true);
    }
    else if (uPendingReason != KELTO_NDR_NOTDISCONNECTED)
    {
        // The disconnect reason is handed to the lobby before EndGameWait restarts the network.
        Kelto_Lobby_System::LeaveLobby(static_cast<s32>(uPendingReason));
        EndGameWait(true);
    }
    else if (!Kelto_Lobby_System::IsInitialised() ||
             Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_STARTING_GAME ||
             Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PLAYING_GAME)
    {
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
        EndGameWait(false);
    }
    else if (Talmor_FrontEnd::HasGameWaitTimedOut(s.fWaitTime))
    {
        KELTO_ASSERT(false, "Timeout waiting for game to load");
        EndGameWait(true);
    }
    // Comes after the checks, which may have just restarted the network, so it tests the network
    // as it stands now.
    if (Kelto_Network::IsNetworkInitialised())
        Kelto_Network::FlushMessageBuffers();
}

void Render(bool bStartPageShown)
{
    Platform_BeginRender();
    Kelto_Camera::SetCurrentCamera(0);
    Talmor_Game_Core::ResetRenderState();
    Kelto_Core::RunRenderSequence();
    // The clear hook runs after the render sequence and before the frame is ended. The caller
    // passes true only while the start page still waits for its first update.
    if (bStartPageShown)
        Platform_ClearScreenHook(0);
    Platform_EndRender();
}

// False when the page does not exist, when it has no render and update entry, or once that entry
// has been updated.
bool IsStartPageWaitingForItsFirstUpdate()
{
    const Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd::PAGE_START);
    const Kelto_GUIMenu_RenderUpdateEntry* pxEntry = pxPage ? Kelto_GUIMenu_System::FindRenderUpdateEntry(pxPage) : nullptr;
    return pxEntry && !pxEntry->bUpdated;
}

// The menus' frame, shared by the start page, the menus and the pre-game menus.
void UpdateMenus()
{
    // Runs first, so the checks below see the menus as this frame's input left them; the 3D menu
    // step that Enter registered is part of this sequence.
    Kelto_Core::RunUpdateSequence();
    bool bActivatePregame = false;
    // Without a ready profile no link, invitation or lobby work is done, but the frame is still
    // rendered.
    if (Talmor_PlayerProfileLoadAndSave::IsProfileReady())
    {
        if (IsFullLinkUp())
        {
            // An open message box holds back the move to pre-game. The request is made anew each
            // frame, so it goes through once the box is closed.
            if (!Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive())
                Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_PREGAME);
        }
        else if (Talmor_FrontEnd_Lobby::IsInvitationPending())
        {
            Kelto_NetLinkManager::Connect(0);
        }
        const bool bInvitationPending = Talmor_FrontEnd_Lobby::IsInvitationPending();
        if (Talmor_FrontEnd_Lobby::IsInitialised())
        {
            // A message box or a camera transition only postpones the page: the join stays pending
            // and is tested again next frame.
            if (!Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive() && !IsTransitionCutscenePlaying() &&
                HasPendingLobbyJoin() && !s.bPregamePageOpened)
            {
                OpenPageAlone(Talmor_FrontEnd::PAGE_PREGAME);
                // Overwrites the back link, whereas EnterPregame keeps one that is already set.
                LinkPregamePageBackToMultiplayer(false);
                Talmor_FrontEnd::SetPregamePageOpened();
                bActivatePregame = true;
            }
            if (s.bWaitingForGame)
            {
                UpdateGameWait();
            }
            else if (Talmor_FrontEnd_Lobby::Update())
            {
                if (Talmor_FrontEnd_Lobby::HasFailed())
                {
                    Talmor_FrontEnd_Lobby::Shutdown(false);
                }
                else
                {
                    s.bWaitingForGame = true;
                    s.fWaitTime = 0.0f;
                    Talmor_Core::ShutdownNetwork();
                    Talmor_Core::InitialiseNetwork();
                }
            }
        }
        else if (bInvitationPending && Kelto_NetLinkManager::GetStatus() == 0 && !IsFullLinkUp())
        {
            Kelto_NetLinkManager::Connect(0);
        }
    }
    Render(IsStartPageWaitingForItsFirstUpdate());
    // Starting a cutscene can shift the camera at once, so it is held back until this frame has
    // been rendered.
    if (bActivatePregame)
        ActivateCutscene("pregame");
}

// Polls the load once per frame. The frame that finds it finished renders nothing; it initialises
// the entities and requests the next state, which the next Update enters.
void UpdateLoading()
{
    if (Kelto_AsyncLoader::IsLoadFinished())
    {
        Kelto_AsyncLoader::FinishLoad();
        Kelto_Entity_System::PostLoadInitialiseAll();
        // Entity creations are allowed and queued only after the loaded entities have had their
        // post-load initialisation; the post-create pass then follows the queueing.
        Kelto_Network::SetEntityCreationReady(true);
        Kelto_Network::QueueEntityCreations(QUEUE_CREATIONS_MACHINE_GUID);
        Kelto_Entity_System::PostCreateInitialise();
        Talmor_FrontEnd::SetState(s.bHasRequestedIIS ? TALMOR_FRONTENDSTATE_STARTPAGE : TALMOR_FRONTENDSTATE_MENUS);
        return;
    }
    Kelto_AsyncLoader::Update();
    Platform_BeginRender();
    Kelto_AsyncLoader::RenderLoadingInfo();
    Platform_EndRender();
}

// Chooses the page by what is still running. Lobby system and lobby side both up means a return to
// an existing lobby, so pre-game opens; only the lobby system up means the lobby side is started
// and multiplayer opens. With neither, the game is set to single player and the after-game page or
// the main menu opens.
void EnterMenus()
{
    s.bEnteredMainMenu = true;
    u32 uPage = 0;
    if (Kelto_Lobby_System::IsInitialised())
    {
        if (Talmor_FrontEnd_Lobby::IsInitialised())
        {
            Talmor_FrontEnd_Lobby::ClearMatchStarted();
            // Only the host moves the map rotation on and resets the match start; a client just
            // clears its match-started mark.
            if (Kelto_Lobby_System::IsHost())
            {
                Talmor_MapRotation::AdvanceToNextMap();
                Talmor_FrontEnd_Lobby::ResetMatchStart();
                Talmor_FrontEnd_Lobby::SetTeamNames();
            }
            uPage = Talmor_FrontEnd::PAGE_PREGAME;
        }
        else
        {
            Talmor_FrontEnd_Lobby::Initialise();
            uPage = Talmor_FrontEnd::PAGE_MULTIPLAYER;
        }
    }
    else
    {
        const bool bPlayed = Talmor_FrontEnd::HasGameBeenPlayed();
        uPage = bPlayed ? Talmor_FrontEnd::PAGE_AFTERGAME : Talmor_FrontEnd::PAGE_MAINMENU;
        Talmor_Core::SetExternalNetwork(false);
        Talmor_Settings::SetIsSinglePlayer(true);
        if (!bPlayed)
        {
            Kelto_GUIMenu_System::CloseAllMenuPages(false);
            // The part after the dash, "mainmenu", is the location the camera moves to. With no
            // page focused the handler keeps the request and tries it again in its own Update, by
            // which time the page below has been opened.
            ActivateCutscene("start-mainmenu");
        }
    }
    Kelto_GUIMenu_System::OpenMenuPage(uPage, true, true);
}

// Switches to the external network and multiplayer settings before the lobby side starts. An
// existing lobby selects the pre-game page, otherwise the multiplayer page opens.
void EnterPregame()
{
    Talmor_Core::SetExternalNetwork(true);
    Talmor_Settings::SetIsSinglePlayer(false);
    const bool bLobby = Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::GetLobby();
    const u32 uPage = bLobby ? Talmor_FrontEnd::PAGE_PREGAME : Talmor_FrontEnd::PAGE_MULTIPLAYER;
    // Leaving the menus may have shut the lobby side down a moment earlier, since the exit step
    // runs before this one.
    if (!Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Initialise();
    // The page opens before the cutscene is requested because the 3D menu handler defers requests
    // made while no page is focused.
    OpenPageAlone(uPage);
    ActivateCutscene(uPage == Talmor_FrontEnd::PAGE_MULTIPLAYER ? "multiplayer" : "pregame");
    if (uPage == Talmor_FrontEnd::PAGE_PREGAME)
        LinkPregamePageBackToMultiplayer(true);
}

void EnterFrontEndState(s32 iState)
{
    switch (iState)
    {
    case TALMOR_FRONTENDSTATE_START:
        break;
    case TALMOR_FRONTENDSTATE_LOADING:
        // The development frontend's hand-over has loaded the menus already for the first visit.
        if (!(s.bHasRequestedIIS && !Talmor_FrontEnd::HasGameBeenPlayed()))
            Talmor_FrontEnd::LoadMenus(true, true);
        break;
    case TALMOR_FRONTENDSTATE_STARTPAGE:
        // From here on later loads skip the start page, and the start page's own update may move
        // on to the menus.
        s.bHasRequestedIIS = false;
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Kelto_GUIMenu_System::CloseAllMenuPages(false);
        Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd::PAGE_START, true, true);
        Talmor_Game::ClearTerminationReason();
        break;
    case TALMOR_FRONTENDSTATE_MENUS:
        EnterMenus();
        break;
    case TALMOR_FRONTENDSTATE_PREGAME:
        EnterPregame();
        break;
    default:
        KELTO_ASSERT(false, "Invalid frontend state");
        break;
    }
}

void UpdateFrontEndState(s32 iState)
{
    switch (iState)
    {
    case TALMOR_FRONTENDSTATE_START:
        Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_LOADING);
        break;
    case TALMOR_FRONTENDSTATE_LOADING:
        UpdateLoading();
        break;
    case TALMOR_FRONTENDSTATE_STARTPAGE:
        // FinishProfileCreation stands first in the condition so that it is called on every frame
        // of this state. UpdateMenus runs afterwards and may replace the request with pre-game, as
        // the last SetState of a frame wins.
        if (Talmor_PlayerProfileLoadAndSave::FinishProfileCreation() && !s.bHasRequestedIIS)
            Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
        UpdateMenus();
        break;
    case TALMOR_FRONTENDSTATE_MENUS:
        UpdateMenus();
        break;
    case TALMOR_FRONTENDSTATE_PREGAME:
        if (Talmor_FrontEnd_Lobby::IsInitialised() && Talmor_FrontEnd_Lobby::Update() &&
            Talmor_FrontEnd_Lobby::HasFailed())
            Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
        if (!IsFullLinkUp())
        {
            // Boxes and pages are closed here because EnterMenus clears the page stack on only one
            // of its paths.
            Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
            Kelto_GUIMenu_System::CloseAllMenuPages(false);
            Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
        }
        UpdateMenus();
        break;
    default:
        KELTO_ASSERT(false, "Invalid frontend state");
        break;
    }
}

void ExitFrontEndState(s32 iState)
{
    switch (iState)
    {
    case TALMOR_FRONTENDSTATE_START:
    case TALMOR_FRONTENDSTATE_LOADING:
        // A load still under way is not stopped here; Talmor_FrontEnd::Exit aborts it.
        break;
    case TALMOR_FRONTENDSTATE_STARTPAGE:
        Kelto_GUIMenu_System::CloseMenuPage(Talmor_FrontEnd::PAGE_START, false);
        break;
    case TALMOR_FRONTENDSTATE_MENUS:
        // Left for the game the lobby is starting, the lobby side stays up for the return to it.
        if (Talmor_FrontEnd_Lobby::IsInitialised() && !Kelto_Lobby_System::GetKeepLobby())
            Talmor_FrontEnd_Lobby::Shutdown(false);
        break;
    case TALMOR_FRONTENDSTATE_PREGAME:
        if (Talmor_FrontEnd_Lobby::IsInitialised())
            Talmor_FrontEnd_Lobby::Shutdown(false);
        break;
    default:
        KELTO_ASSERT(false, "Invalid frontend state");
        break;
    }
}

bool Command_SetBackToMenu(int iMenu, bool bNoParameter, bool bHelp)
{
    // Asking for help or giving no value prints the text, returns false and leaves the stored menu
    // as it was.
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Sets the menu to back to");
        return false;
    }
    s.iBackToMenu = iMenu;
    return true;
}

// Looks up the current page's ID as a parameter of the menu headers blueprint and prints the text
// its hash names. The number typed is ignored, yet leaving it out only prints the help. A missing
// page, blueprint, parameter or text prints nothing and still returns true.
bool Command_GetMenuHeader(unsigned, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Menu header");
        return false;
    }
    const Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetCurrentMenuPage();
    if (!pxPage)
        return true;
    const Kelto_Blueprint* pxHeaders = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_3DMENU, BLUEPRINT_MENUHEADERS);
    if (!pxHeaders)
        return true;
    Kelto_Value xValue;
    if (!pxHeaders->GetParameterValue(pxPage->GetID(), xValue))
        return true;
    const u32 uText = xValue.GetHash();
    if (uText && Kelto_HashedLocalisedText::HasString(TEXTPAGE_MENU, uText))
        Kelto_CommandConsole::Printf_Wide(u"%s", Kelto_HashedLocalisedText::GetString(TEXTPAGE_MENU, uText));
    return true;
}

} // namespace

// Rewinds only the requested state. The current one still holds where the last visit ended, so the
// first Update runs that state's exit step before starting over; this is when the menus decide
// whether the lobby side is kept after a game.
void Talmor_FrontEnd::Enter()
{
    s.iPending = TALMOR_FRONTENDSTATE_START;
    Kelto_Timers::SetGameTimeScale(1.0f);
    Register3DMenuUpdate(true);
    Talmor_Multiplayer_GameMessageSystem::Initialise();
    // Applies to a return from a game with the link still up. "pregame-multiplayer" is a
    // transition towards "multiplayer" and the one name the handler does not defer for want of a
    // focused page.
    if (HasGameBeenPlayed() && IsFullLinkUp() && !Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive())
        ActivateCutscene(Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME ? "pregame"
                                                                                      : "pregame-multiplayer");
}

void Talmor_FrontEnd::Update()
{
    if (s.iPending != s.iCurrent)
    {
        ExitFrontEndState(s.iCurrent);
        EnterFrontEndState(s.iPending);
        // The requested state is read again here, so an enter step must not call SetState: the new
        // state would become current without its own enter step having run.
        s.iCurrent = s.iPending;
    }
    UpdateFrontEndState(s.iCurrent);
}

void Talmor_FrontEnd::Exit()
{
    Talmor_Multiplayer_GameMessageSystem::Shutdown();
    // An active external network is left running, so a multiplayer session outlives the menus.
    if (!Kelto_Network::IsExternalNetworkActive())
        Talmor_Core::ShutdownNetwork();
    if (Kelto_AsyncLoader::IsLoading())
    {
        Kelto_AsyncLoader::AbortLoad();
        // The loader must be updated until it reports that it has stopped; only then is the load
        // finished and the bank destroyed.
        while (Kelto_AsyncLoader::IsLoading())
            Kelto_AsyncLoader::Update();
    }
    Kelto_AsyncLoader::FinishLoad();
    // Forgets the current location and any pending request before the bank is destroyed, so
    // neither carries over into the next visit.
    Talmor_FrontEnd_3DMenuHandler::Reset();
    Kelto_Resource_System::DestroyResourceBank(RESOURCEBANK);
    Register3DMenuUpdate(false);
}

void Talmor_FrontEnd::SetState(s32 iState) { s.iPending = iState; }
s32 Talmor_FrontEnd::GetState() { return s.iCurrent; }
s32 Talmor_FrontEnd::GetPendingState() { return s.iPending; }
bool Talmor_FrontEnd::IsLoading() { return s.iCurrent == TALMOR_FRONTENDSTATE_LOADING; }
bool Talmor_FrontEnd::GetHasRequestedIIS() { return s.bHasRequestedIIS; }
// Answered by the core, so ResetState does not change it.
bool Talmor_FrontEnd::HasGameBeenPlayed() { return Talmor_Core::HasGameStarted(); }
bool Talmor_FrontEnd::HasEnteredMainMenu() { return s.bEnteredMainMenu; }
bool Talmor_FrontEnd::IsWaitingForGame() { return s.bWaitingForGame; }
// Strictly greater: at exactly 25.0 seconds the wait goes on.
bool Talmor_FrontEnd::HasGameWaitTimedOut(f32 fWaitTime) { return fWaitTime > GAME_WAIT_LIMIT; }
f32 Talmor_FrontEnd::GetWaitTime() { return s.fWaitTime; }

// Queues the environment, its texture set and the three menu files, then starts one load into the
// frontend's bank, the one Exit destroys. The loader's queue is reset before the first file is
// added.
void Talmor_FrontEnd::LoadMenus(bool bResetLoader, bool bShowLoadingScreen)
{
    if (!Kelto_Network::IsNetworkInitialised())
        Talmor_Core::InitialiseNetwork();
    if (bResetLoader)
    {
        // A hold left by the game would keep the menus' load from finishing.
        Kelto_AsyncLoader::SetReadyToContinue(true);
        Kelto_AsyncLoader::ResetQueue();
    }
    if (bShowLoadingScreen)
        Kelto_AsyncLoader::SetLoadingScreen("GUIMenu\\loading.gui", PAGE_LOADING, false);
    const char* szEnvironment = GetEnvironmentFileName();
    Kelto_AsyncLoader::AddFileToQueue(szEnvironment);
    std::memset(s.acTextureSet, 0, sizeof(s.acTextureSet));
    std::strncpy(s.acTextureSet, szEnvironment, sizeof(s.acTextureSet) - 1);
    // Swaps the suffix: "Envs\3D_FrontEnd\3D_FrontEnd.pc" is cut at its last dot and becomes
    // "Envs\3D_FrontEnd\3D_FrontEnd.ts".
    if (char* pcDot = std::strrchr(s.acTextureSet, '.'))
        *pcDot = '\0';
    const size_t uLength = std::strlen(s.acTextureSet);
    std::strncat(s.acTextureSet, ".ts", sizeof(s.acTextureSet) - 1 - uLength);
    Kelto_AsyncLoader::AddFileToQueue(s.acTextureSet);
    Kelto_AsyncLoader::AddFileToQueue("GUIMenu\\Frontend.gui");
    Kelto_AsyncLoader::AddFileToQueue("GUIMenu\\Options.gui");
    Kelto_AsyncLoader::AddFileToQueue("GUIMenu\\global.gui");
    Kelto_AsyncLoader::StartLoad(RESOURCEBANK, FRONTEND_BANK_NAME, FRONTEND_BANK_KIND);
}

// Adds the platform suffix only when the name has no dot, so repeated calls do not append it
// twice. The pointer returned refers to the shared state and must not be freed.
const char* Talmor_FrontEnd::GetEnvironmentFileName()
{
    if (!std::memchr(s.acEnvironment, '.', strnlen(s.acEnvironment, sizeof(s.acEnvironment))))
    {
        const size_t uLength = strnlen(s.acEnvironment, sizeof(s.acEnvironment) - 1);
        std::strncat(s.acEnvironment, PLATFORM_DATA_SUFFIX, sizeof(s.acEnvironment) - 1 - uLength);
        s.acEnvironment[sizeof(s.acEnvironment) - 1] = '\0';
    }
    return s.acEnvironment;
}

void Talmor_FrontEnd::Register3DMenuUpdate(bool bAdd)
{
    if (bAdd)
    {
        const Kelto_Callback_Function xCallback(&Update3DMenu);
        // Placed ahead of the menu update because the handler suppresses menu input during a
        // transition, which has to happen before the pages read it in the same frame.
        UpdateSequence.AddBefore(UPDATE_3DMENU_STEP, xCallback, MENU_UPDATE_STEP,
                                 "Talmor_FrontEnd_3DMenuHandler::Update", "Update 3D Menu", CPU_PROFILE_3DMENU);
    }
    else
    {
        UpdateSequence.Remove(UPDATE_3DMENU_STEP);
    }
}

void Talmor_FrontEnd::SetPregamePageOpened() { s.bPregamePageOpened = true; }
void Talmor_FrontEnd::ClearPregamePageOpened() { s.bPregamePageOpened = false; }
bool Talmor_FrontEnd::IsPregamePageOpened() { return s.bPregamePageOpened; }

void Talmor_FrontEnd::RegisterConsoleVariables()
{
    // The menu pages read them, and on a server the operator can type them.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    // The console is given the addresses of members of s, so s has to stay where it is for as long
    // as the variables are registered.
    Kelto_CommandConsole::AddVar_Int(u"Frontend.BackToMenu", &s.iBackToMenu, 0, 2147483647);
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Cheat.UnlockLevels", &s.bUnlockLevels);
}

void Talmor_FrontEnd::RegisterConsoleCommands()
{
    // The menu pages read them, and on a server the operator can type them.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Int(u"FrontEnd.SetBackToMenu", &Command_SetBackToMenu);
    Kelto_CommandConsole::AddCmd_UInt(u"FrontEnd.GetMenuHeader", &Command_GetMenuHeader);
}

// Assigns into the existing object, so the addresses given to the console remain valid.
void Talmor_FrontEnd::ResetState() { s = FrontEndState(); }
