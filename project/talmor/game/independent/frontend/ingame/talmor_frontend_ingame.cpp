/*
 * Turns requests for in-game pages into open pages and closes overlays that are no longer asked
 * for. The Request functions drop what does not fit the moment and queue the rest in one shared
 * state object; ProcessRequests then opens the pages, compares the requests with what was already
 * up, and empties the queue. Page indices are translated to menu page IDs through one table, and
 * elements inside the pages are found by name hash and cached per slot. The mission-end part
 * stores a text hash and opens the matching page, whose commands read the text back later.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mapandobjectives.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_pause.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_binoculars.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"

namespace
{

// Indexed by Talmor_FrontEnd_InGame_Page, so the order must follow the enum: index 2, the sniper
// scope, gives 0xC4C126C5. A new page needs an entry at the same position as its enum value.
constexpr u32 s_auInGamePageIDs[TALMOR_INGAMEPAGE_COUNT] = {
    0x000194F7u, 0xA558DA22u, 0xC4C126C5u, 0xFA612831u, 0x694B6D1Du, 0x9BC258A5u,
    0x9656E430u, 0xE844C9B8u, 0x205283BEu, 0xF1431C87u, 0x0C7CF6A8u,
};

// The name hash each element slot looks for. Only the sniper scope's damage element (slot 42)
// is fixed; the other slots hold the unset hash, which finds nothing, until the menu data names
// them (SetElementName).
constexpr u32 INGAME_ELEMENT_DAMAGE_SLOT = 42;
constexpr u32 INGAME_ELEMENT_DAMAGE_HASH = 0xB02E8B6Fu;
// The default constructor builds the start table, so assigning a fresh object, as ResetState does,
// undoes earlier SetElementName calls.
struct InGameElementHashes
{
    u32 au[Talmor_FrontEnd_InGame::NUM_ELEMENT_SLOTS] = {};
    constexpr InGameElementHashes() { au[INGAME_ELEMENT_DAMAGE_SLOT] = INGAME_ELEMENT_DAMAGE_HASH; }
};
InGameElementHashes s_xInGameElementHashes;

constexpr u32 INGAME_HUD_BLUEPRINT_TYPE = 0x000194F7u;
constexpr u32 INGAME_HUD_BLUEPRINT = 0x94FD5E8Fu;
constexpr u32 INGAME_GAMEOVER_MUSIC_PARAM = 0x692715B7u;
constexpr u32 INGAME_TUTORIAL_LEVEL = 0x047DF14Fu;

// A cached slot with a null pointer is a valid result: the search ran and found nothing, or the
// slot has no name. It is kept so that the page is not searched again on each call.
struct InGameElementSlot
{
    Kelto_GUIMenu_Root* pxElement = nullptr;
    bool bCached = false;
};

struct InGameState
{
    // Built once with its capacity and never grown: a full queue drops the request.
    Kelto_Collection_Vector<Talmor_FrontEnd_InGame_Request> xQueue;
    // Plain pointers to elements that the menu pages hold; nothing here owns or frees them.
    InGameElementSlot axSlots[Talmor_FrontEnd_InGame::NUM_ELEMENT_SLOTS];
    // Makes a successful mission end also mark the last mission as completed in the player's
    // profile.
    bool bLastMission = false;
    u32 uMissionCompleteText = 0;
    u32 uGameOverText = 0;
    Talmor_FrontEnd_InGame::GameStateQuery pfnGameState = nullptr;

    // With a capacity of 11, a twelfth request posted before the next ProcessRequests is lost.
    InGameState() { xQueue.Reserve(Talmor_FrontEnd_InGame::QUEUE_CAPACITY); }
};

InGameState& InGame()
{
    static InGameState s_xState;
    return s_xState;
}

// Page indices arrive as plain s32, so both ends are checked: 0 to 10 pass, -1 and 11 do not.
bool IsValidInGamePage(s32 iIndex)
{
    return iIndex >= 0 && iIndex < TALMOR_INGAMEPAGE_COUNT;
}

// Doesn't look for duplicates: the same page posted twice takes two places in the queue and is
// opened twice.
void PushInGameRequest(s32 iType, bool bFlag)
{
    Talmor_FrontEnd_InGame_Request xRequest;
    xRequest.iType = iType;
    xRequest.bFlag = bFlag;
    InGame().xQueue.PushBack(xRequest);
}

// A page that has begun to close counts as not open here, so a new request for it gets through
// while the old one is still going away.
bool IsOpenNotClosing(s32 iIndex)
{
    return Talmor_FrontEnd_InGame::IsPageOpen(iIndex, true);
}

bool HasCurrentMenuPage()
{
    return Kelto_GUIMenu_System::GetCurrentMenuPage() != nullptr;
}

void OpenInGamePage(s32 iIndex, bool bFlag)
{
    Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_InGame::GetPageID(iIndex), bFlag, true);
}

// Scope or binoculars: closed, and the HUD back when the HUD handler allows it.
void CloseOverlayPage(s32 iIndex, bool bImmediate, bool bRestoreHUD)
{
    // Asked with false, so the close call also goes through for a page that is already on its way
    // out. When the page is not open at all, the HUD is left alone too.
    if (!Talmor_FrontEnd_InGame::IsPageOpen(iIndex, false))
        return;
    Kelto_GUIMenu_System::CloseMenuPage(Talmor_FrontEnd_InGame::GetPageID(iIndex), bImmediate);
    if (bRestoreHUD && Talmor_Actor_HUDHandler::IsHUDAllowed())
    {
        // Opened directly and not through the queue: ProcessRequests gets here before it clears
        // the queue, so a request posted at this point would be thrown away unseen.
        OpenInGamePage(TALMOR_INGAMEPAGE_HUD, false);
        // Page 11 sets the handler's layer flag and opens nothing.
        Talmor_Actor_HUDHandler::SetHUDEnabled(true, Talmor_Actor_HUDHandler::PAGE_DISABLED);
    }
}

// The plain close for pages that did not replace the HUD: unlike CloseOverlayPage it brings
// nothing back.
void ClosePageWhenOpen(s32 iIndex, bool bImmediate)
{
    if (Talmor_FrontEnd_InGame::IsPageOpen(iIndex, false))
        Kelto_GUIMenu_System::CloseMenuPage(Talmor_FrontEnd_InGame::GetPageID(iIndex), bImmediate);
}

bool IsCurrentMissionTutorialCmd(bool bHelp)
{
    // A help call succeeds without output; printing the value then would mix it into the help.
    if (!bHelp)
        Kelto_CommandConsole::Printf(Talmor_Game::IsTutorial() ? "1" : "0");
    return true;
}

} // namespace

void Talmor_FrontEnd_InGame::RequestHUD(bool bFlag)
{
    // The HUD gives way to the pause, map and team pages. Those of the in-game pages that are
    // already closing do not block it, so the HUD can be asked for while they are still fading
    // from the screen.
    if (Talmor_Settings::IsGameEnding() || IsOpenNotClosing(TALMOR_INGAMEPAGE_HUD) ||
        IsOpenNotClosing(TALMOR_INGAMEPAGE_PAUSE) || IsOpenNotClosing(TALMOR_INGAMEPAGE_MAP_OBJECTIVES) ||
        Talmor_FrontEnd_MP::IsTeamPageOpen())
        return;
    PushInGameRequest(TALMOR_INGAMEPAGE_HUD, bFlag);
}

// Doesn't test whether the scope is already open, because the request also keeps it open: it has
// to be posted again before each ProcessRequests, or the scope is closed.
void Talmor_FrontEnd_InGame::RequestSniperScope(bool bFlag)
{
    // Asked with false, so a map that is still closing also blocks the scope, whereas RequestHUD
    // lets such a map pass.
    if (Talmor_Settings::IsGameEnding() || IsMapOpen(false) || Talmor_FrontEnd_MP::IsTeamPageOpen())
        return;
    PushInGameRequest(TALMOR_INGAMEPAGE_SNIPERSCOPE, bFlag);
}

// Follows the same rules as the scope, including the need to post again for as long as the
// binoculars should stay up.
void Talmor_FrontEnd_InGame::RequestBinoculars(bool bFlag)
{
    if (Talmor_Settings::IsGameEnding() || IsMapOpen(false) || Talmor_FrontEnd_MP::IsTeamPageOpen())
        return;
    PushInGameRequest(TALMOR_INGAMEPAGE_BINOCULARS, bFlag);
}

void Talmor_FrontEnd_InGame::RequestMap(bool bFlag)
{
    // Any current menu page blocks the map, not just the in-game ones, so the map does not open on
    // top of another menu.
    if (Talmor_Settings::IsGameEnding() || IsOpenNotClosing(TALMOR_INGAMEPAGE_MAP_OBJECTIVES) ||
        HasCurrentMenuPage() || Talmor_FrontEnd_MP::IsTeamPageOpen())
        return;
    PushInGameRequest(TALMOR_INGAMEPAGE_MAP_OBJECTIVES, bFlag);
}

// Takes two calls: the first pauses the local player and queues nothing, and a later one, made
// when a player counts as paused, queues the page.
void Talmor_FrontEnd_InGame::RequestPause()
{
    // Single player and co-op may pause even while the game is ending; another multiplayer game
    // may not.
    const bool bMayPause = Talmor_Settings::IsSinglePlayer() || Talmor_Settings::IsCoopGame() ||
                           (Talmor_Settings::IsMultiplayer() && !Talmor_Settings::IsGameEnding());
    if (!bMayPause)
        return;
    // The page follows once the game reports a paused player.
    if (!Talmor_Game_Core::IsAnyPlayerPaused())
    {
        Talmor_FrontEnd_Pause::PauseLocalPlayer();
        return;
    }
    if (IsOpenNotClosing(TALMOR_INGAMEPAGE_PAUSE) || HasCurrentMenuPage() || Talmor_FrontEnd_MP::IsTeamPageOpen())
        return;
    PushInGameRequest(TALMOR_INGAMEPAGE_PAUSE, true);
}

// Routes by page index, so each request still passes its page's own conditions. Pause ignores
// bFlag and is always queued with true. An index without a case, such as the loading screen, is
// dropped silently.
void Talmor_FrontEnd_InGame::PostRequest(s32 iType, bool bFlag)
{
    switch (iType)
    {
    case TALMOR_INGAMEPAGE_HUD:
        RequestHUD(bFlag);
        break;
    case TALMOR_INGAMEPAGE_SNIPERSCOPE:
        RequestSniperScope(bFlag);
        break;
    case TALMOR_INGAMEPAGE_PAUSE:
        RequestPause();
        break;
    case TALMOR_INGAMEPAGE_MAP_OBJECTIVES:
        RequestMap(bFlag);
        break;
    case TALMOR_INGAMEPAGE_BINOCULARS:
        RequestBinoculars(bFlag);
        break;
    default:
        break;
    }
}

void Talmor_FrontEnd_InGame::ProcessRequests()
{
    InGameState& s = InGame();
    // Taken before the queue is worked off: only an overlay that was up before this pass can have
    // lost its owner.
    const bool bScopeWasOpen = Kelto_GUIMenu_System::IsMenuPageOpen(GetPageID(TALMOR_INGAMEPAGE_SNIPERSCOPE));
    const bool bBinocularsWereOpen = Kelto_GUIMenu_System::IsMenuPageOpen(GetPageID(TALMOR_INGAMEPAGE_BINOCULARS));
    bool bScopeRequested = false;
    bool bBinocularsRequested = false;
    // Pause and map wait for full play, and for a fade back from colour to end.
    const s32 iGameState = s.pfnGameState ? s.pfnGameState() : static_cast<s32>(Talmor_Game::GetState());
    // A fade that is still marked active but has completed no longer holds the pages back.
    const bool bMayOpenAny = iGameState == TALMOR_GAMESTATE_PLAYING &&
                             (!Kelto_FullScreenSFX_System::IsFadeActive() || Kelto_FullScreenSFX_System::IsFadeComplete());
    // The size is read again on each turn, so a request pushed while a page opens is still handled
    // in this pass.
    for (u32 u = 0; u < s.xQueue.GetSize(); ++u)
    {
        const Talmor_FrontEnd_InGame_Request xRequest = s.xQueue[u];
        const bool bOverlay = xRequest.iType == TALMOR_INGAMEPAGE_HUD || xRequest.iType == TALMOR_INGAMEPAGE_SNIPERSCOPE ||
                              xRequest.iType == TALMOR_INGAMEPAGE_BINOCULARS;
        // HUD, scope and binoculars open in any game state. A pause or map request that comes too
        // early is skipped here and not kept for later.
        if (bOverlay || bMayOpenAny)
            OpenInGamePage(xRequest.iType, xRequest.bFlag);
        if (xRequest.iType == TALMOR_INGAMEPAGE_SNIPERSCOPE)
            bScopeRequested = true;
        else if (xRequest.iType == TALMOR_INGAMEPAGE_BINOCULARS)
            bBinocularsRequested = true;
    }
    // The overlays stay up only while their owner asks for them every frame, but the pause
    // page holds them as they are.
    if (!IsOpenNotClosing(TALMOR_INGAMEPAGE_PAUSE))
    {
        // Example: the scope is requested in frame 1 and opens. Frame 2 brings no request, so
        // bScopeWasOpen is true and bScopeRequested false, and the scope closes at once with the
        // HUD coming back.
        if (bScopeWasOpen && !bScopeRequested)
            CloseSniperScope(true, true);
        if (bBinocularsWereOpen && !bBinocularsRequested)
            CloseBinoculars(true, true);
    }
    // Empties the queue of skipped requests as well; whoever still wants the pause or map page has
    // to post again.
    s.xQueue.Clear();
}

u32 Talmor_FrontEnd_InGame::GetNumQueuedRequests()
{
    return InGame().xQueue.GetSize();
}

// With bNotClosing false a page counts as open until it is gone; with true it stops counting once
// its close has begun. An index outside the table is reported as not open.
bool Talmor_FrontEnd_InGame::IsPageOpen(s32 iIndex, bool bNotClosing)
{
    if (!IsValidInGamePage(iIndex))
        return false;
    const u32 uPage = GetPageID(iIndex);
    if (!Kelto_GUIMenu_System::IsMenuPageOpen(uPage))
        return false;
    return !bNotClosing || !Kelto_GUIMenu_System::IsMenuPageClosing(uPage);
}

bool Talmor_FrontEnd_InGame::IsHUDOpen(bool bNotClosing) { return IsPageOpen(TALMOR_INGAMEPAGE_HUD, bNotClosing); }
bool Talmor_FrontEnd_InGame::IsSniperScopeOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_SNIPERSCOPE, bNotClosing);
}
bool Talmor_FrontEnd_InGame::IsPauseOpen(bool bNotClosing) { return IsPageOpen(TALMOR_INGAMEPAGE_PAUSE, bNotClosing); }
bool Talmor_FrontEnd_InGame::IsMapOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_MAP_OBJECTIVES, bNotClosing);
}
bool Talmor_FrontEnd_InGame::IsBinocularsOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_BINOCULARS, bNotClosing);
}
bool Talmor_FrontEnd_InGame::IsLoadingScreenOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_LOADINGSCREEN, bNotClosing);
}
bool Talmor_FrontEnd_InGame::IsEndOfPlayPageOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_ENDOFPLAY, bNotClosing);
}
bool Talmor_FrontEnd_InGame::IsLoadingScreenMapOpen(bool bNotClosing)
{
    return IsPageOpen(TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, bNotClosing);
}

void Talmor_FrontEnd_InGame::CloseHUD(bool bImmediate, bool bRemove)
{
    if (!IsHUDOpen(false))
        return;
    const u32 uPage = GetPageID(TALMOR_INGAMEPAGE_HUD);
    Kelto_GUIMenu_System::CloseMenuPage(uPage, bImmediate);
    if (!bRemove)
        return;
    // With bRemove the page is also deactivated and taken off the render update list within this
    // call, even when bImmediate is false.
    if (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uPage))
    {
        Kelto_GUIMenu_System::SetMenuPageActive(uPage, false);
        Kelto_GUIMenu_System::RemoveMenuPageFromRenderUpdateList(pxPage, false);
        // Has to follow the removal, which is what leaves something to clean up.
        Kelto_GUIMenu_System::CleanUpRenderUpdateList();
    }
}

void Talmor_FrontEnd_InGame::CloseSniperScope(bool bImmediate, bool bRestoreHUD)
{
    CloseOverlayPage(TALMOR_INGAMEPAGE_SNIPERSCOPE, bImmediate, bRestoreHUD);
}

void Talmor_FrontEnd_InGame::CloseBinoculars(bool bImmediate, bool bRestoreHUD)
{
    CloseOverlayPage(TALMOR_INGAMEPAGE_BINOCULARS, bImmediate, bRestoreHUD);
}

void Talmor_FrontEnd_InGame::ClosePause(bool bImmediate) { ClosePageWhenOpen(TALMOR_INGAMEPAGE_PAUSE, bImmediate); }
void Talmor_FrontEnd_InGame::CloseMap(bool bImmediate)
{
    ClosePageWhenOpen(TALMOR_INGAMEPAGE_MAP_OBJECTIVES, bImmediate);
}

// Each page is checked on its own, so this may be called with any combination of the three open,
// or none.
void Talmor_FrontEnd_InGame::CloseEndOfPlayPages(bool bImmediate)
{
    ClosePageWhenOpen(TALMOR_INGAMEPAGE_LOADINGSCREEN, bImmediate);
    ClosePageWhenOpen(TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, bImmediate);
    ClosePageWhenOpen(TALMOR_INGAMEPAGE_ENDOFPLAY, bImmediate);
}

u32 Talmor_FrontEnd_InGame::GetPageID(s32 iIndex)
{
    return IsValidInGamePage(iIndex) ? s_auInGamePageIDs[iIndex] : 0;
}

u32 Talmor_FrontEnd_InGame::GetPausePageID() { return s_auInGamePageIDs[TALMOR_INGAMEPAGE_PAUSE]; }

// Returns the slot's element and searches the page only when the slot is not cached or bRefresh is
// set. If the page cannot be searched now, the slot's present pointer is returned and its cached
// mark stays as it was, so an uncached slot is tried again on the next call.
Kelto_GUIMenu_Root* Talmor_FrontEnd_InGame::GetElement(s32 iSlot, s32 iPageIndex, bool bOnlyWhenOpen, bool bRefresh)
{
    if (iSlot < 0 || static_cast<u32>(iSlot) >= NUM_ELEMENT_SLOTS)
        return nullptr;
    InGameElementSlot& rxSlot = InGame().axSlots[iSlot];
    // A cached slot answers without looking at iPageIndex or bOnlyWhenOpen, so a slot should be
    // used with one page only.
    if (rxSlot.bCached && !bRefresh)
        return rxSlot.pxElement;
    // After a refresh that cannot run, the caller gets the pointer found earlier, not null.
    if (!IsValidInGamePage(iPageIndex) || (bOnlyWhenOpen && !IsPageOpen(iPageIndex, false)))
        return rxSlot.pxElement;
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(GetPageID(iPageIndex));
    if (!pxPage)
        return rxSlot.pxElement;
    const u32 uHash = s_xInGameElementHashes.au[iSlot];
    // A slot without a name is cached as null without a search. SetElementName clears the slot, so
    // a name given later is still looked up.
    rxSlot.pxElement = uHash != KELTO_HASH_ID_UNSET ? pxPage->FindObjectByNameHash(uHash, true) : nullptr;
    rxSlot.bCached = true;
    return rxSlot.pxElement;
}

bool Talmor_FrontEnd_InGame::IsElementCached(s32 iSlot)
{
    return iSlot >= 0 && static_cast<u32>(iSlot) < NUM_ELEMENT_SLOTS && InGame().axSlots[iSlot].bCached;
}

void Talmor_FrontEnd_InGame::SetElementName(s32 iSlot, u32 uNameHash)
{
    if (iSlot < 0 || static_cast<u32>(iSlot) >= NUM_ELEMENT_SLOTS)
        return;
    s_xInGameElementHashes.au[iSlot] = uNameHash;
    // Drops the element found under the old name; without this GetElement would go on returning
    // it.
    InGame().axSlots[iSlot] = InGameElementSlot();
}

// The cache does not notice when a page's elements are destroyed or rebuilt. Clearing it makes the
// next GetElement on each slot search again.
void Talmor_FrontEnd_InGame::ClearElementCache()
{
    for (InGameElementSlot& rxSlot : InGame().axSlots)
        rxSlot = InGameElementSlot();
}

// Stores the text hash before opening the page, since the page's commands read it back from here.
// A success ends there; a failure may also change the music.
void Talmor_FrontEnd_InGame::ShowMissionEndPage(bool bSuccess, u32 uTextHash, s32 iReason)
{
    InGameState& s = InGame();
    if (bSuccess)
    {
        if (s.bLastMission)
        {
            // The profile is changed before the save is requested, so that the save includes the
            // completed mission.
            g_xPlayerProfile.SetCompletedLastMission(true);
            Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false);
        }
        s.uMissionCompleteText = uTextHash;
        Kelto_GUIMenu_System::OpenMenuPage(PAGE_MISSION_COMPLETE, true, true);
        return;
    }
    s.uGameOverText = uTextHash;
    Kelto_GUIMenu_System::OpenMenuPage(PAGE_GAME_OVER, true, true);
    if (iReason == REASON_KEEPS_MUSIC)
        return;
    // The HUD blueprint names the music trigger for a failed mission. Without the blueprint the
    // music stays as it is; with the blueprint but without the parameter, trigger 0 is activated.
    const Kelto_Blueprint* pxHUD = Kelto_Blueprint_System::GetBlueprint(INGAME_HUD_BLUEPRINT_TYPE, INGAME_HUD_BLUEPRINT);
    if (!pxHUD)
        return;
    Kelto_Value xValue;
    const u32 uTrigger = pxHUD->GetParameterValue(INGAME_GAMEOVER_MUSIC_PARAM, xValue) ? xValue.GetHash() : 0;
    Kelto_Dynamic_Music_System::ActivateTrigger(uTrigger);
}

void Talmor_FrontEnd_InGame::SetLastMission(bool bLast) { InGame().bLastMission = bLast; }
bool Talmor_FrontEnd_InGame::IsLastMission() { return InGame().bLastMission; }
void Talmor_FrontEnd_InGame::SetMissionCompleteText(u32 uTextHash) { InGame().uMissionCompleteText = uTextHash; }
u32 Talmor_FrontEnd_InGame::GetMissionCompleteText() { return InGame().uMissionCompleteText; }
void Talmor_FrontEnd_InGame::SetGameOverText(u32 uTextHash) { InGame().uGameOverText = uTextHash; }
u32 Talmor_FrontEnd_InGame::GetGameOverText() { return InGame().uGameOverText; }

// No start-up step runs these two: the in-game items exist only where a caller registers them.
void Talmor_FrontEnd_InGame::RegisterConsoleCommands()
{
    Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands();
    Talmor_FrontEnd_LoadingScreen::RegisterConsoleCommands();
    Talmor_Actor_HUDHandler::RegisterMenuCommands();
    Talmor_HUD_Scope::RegisterConsoleCommands();
    Talmor_HUD_Binoculars::RegisterConsoleCommands();
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.IsCurrentMissionTutorial", &IsCurrentMissionTutorialCmd);
}

void Talmor_FrontEnd_InGame::RegisterConsoleVariables()
{
    // Bound by address to the flag ShowMissionEndPage reads. This works because the state is a
    // function static and keeps its address until the program ends.
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.InGame.IsLastMission", &InGame().bLastMission);
    Talmor_Actor_FidgetAnimHandler::RegisterConsoleVariables();
    Talmor_Actor_HUDHandler::RegisterMenuVariables();
    Talmor_Actor_InputHandler::RegisterConsoleVariables();
    Talmor_Actor_MoveTestsHandler::RegisterConsoleVariables();
    Talmor_Actor_TaggingSystem::RegisterConsoleVariables();
    // The map and objectives page has no variables.
    Talmor_FrontEnd_LoadingScreen::RegisterConsoleVariables();
    Talmor_HUD_Scope::RegisterConsoleVariables();
    Talmor_HUD_Binoculars::RegisterConsoleVariables();
}

void Talmor_FrontEnd_InGame::SetGameStateQuery(GameStateQuery pfnQuery) { InGame().pfnGameState = pfnQuery; }

// Leaves the game state query in place; only SetGameStateQuery changes it.
void Talmor_FrontEnd_InGame::ResetState()
{
    InGameState& s = InGame();
    s.xQueue.Clear();
    // Names set from the menu data are dropped, so the cache is cleared with them: its elements
    // were found under those names.
    s_xInGameElementHashes = InGameElementHashes();
    ClearElementCache();
    s.bLastMission = false;
    s.uMissionCompleteText = 0;
    s.uGameOverText = 0;
}
