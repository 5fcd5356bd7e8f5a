#ifndef TALMOR_FRONTEND_INGAME_H
#define TALMOR_FRONTEND_INGAME_H

// The overlay pages of a running level (HUD, sniper scope, binoculars, map and objectives,
// pause) and the end-of-mission pages. Gameplay never opens these pages itself: it posts
// requests, and the local player's input handler drains them once per frame, opening each page
// when the game allows it. The class also holds the fixed table of in-game page IDs, a cache
// of elements inside those pages for the HUD code, and the mission-end display.
// Everything is static and runs on the main thread.

#include "kelto/independent/core/kelto_types.h"

class Kelto_GUIMenu_Root;

enum Talmor_FrontEnd_InGame_Page : s32
{
    TALMOR_INGAMEPAGE_HUD = 0,
    TALMOR_INGAMEPAGE_HUD_CODE = 1,
    TALMOR_INGAMEPAGE_SNIPERSCOPE = 2,
    TALMOR_INGAMEPAGE_PAUSE = 3,
    TALMOR_INGAMEPAGE_MAP_OBJECTIVES = 4,
    TALMOR_INGAMEPAGE_LOADINGSCREEN = 5,
    TALMOR_INGAMEPAGE_BINOCULARS = 6,
    TALMOR_INGAMEPAGE_ACTOR_A = 7,
    TALMOR_INGAMEPAGE_ACTOR_B = 8,
    TALMOR_INGAMEPAGE_ENDOFPLAY = 9,
    TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP = 10,
    TALMOR_INGAMEPAGE_COUNT = 11,
};

struct Talmor_FrontEnd_InGame_Request
{
    s32 iType = 0;
    // The page's first open option.
    bool bFlag = false;
};

class Talmor_FrontEnd_InGame
{
public:
    static constexpr u32 QUEUE_CAPACITY = 11;
    static constexpr u32 NUM_ELEMENT_SLOTS = 75;
    static constexpr u32 PAGE_MISSION_COMPLETE = 0x95F5FC00u;
    static constexpr u32 PAGE_GAME_OVER = 0x25AF8B28u;
    // The mission-end reason after which the game-over page leaves the music alone.
    static constexpr s32 REASON_KEEPS_MUSIC = 5;

    static void RequestHUD(bool bFlag);
    static void RequestSniperScope(bool bFlag);
    static void RequestPause();
    static void RequestMap(bool bFlag);
    static void RequestBinoculars(bool bFlag);
    static void PostRequest(s32 iType, bool bFlag);
    static void ProcessRequests();
    static u32 GetNumQueuedRequests();

    static bool IsPageOpen(s32 iIndex, bool bNotClosing);
    static bool IsHUDOpen(bool bNotClosing);
    static bool IsSniperScopeOpen(bool bNotClosing);
    static bool IsPauseOpen(bool bNotClosing);
    static bool IsMapOpen(bool bNotClosing);
    static bool IsBinocularsOpen(bool bNotClosing);
    static bool IsLoadingScreenOpen(bool bNotClosing);
    static bool IsEndOfPlayPageOpen(bool bNotClosing);
    static bool IsLoadingScreenMapOpen(bool bNotClosing);

    static void CloseHUD(bool bImmediate, bool bRemove);
    static void CloseSniperScope(bool bImmediate, bool bRestoreHUD);
    static void CloseBinoculars(bool bImmediate, bool bRestoreHUD);
    static void ClosePause(bool bImmediate);
    static void CloseMap(bool bImmediate);
    static void CloseEndOfPlayPages(bool bImmediate);

    // 0 outside the table.
    static u32 GetPageID(s32 iIndex);
    static u32 GetPausePageID();

    // Null outside the slots or the pages.
    static Kelto_GUIMenu_Root* GetElement(s32 iSlot, s32 iPageIndex, bool bOnlyWhenOpen, bool bRefresh);
    static bool IsElementCached(s32 iSlot);
    // The name of the element a slot finds, as the menu data gives it; the slot is looked up
    // again. Slots outside 0..74 are ignored.
    static void SetElementName(s32 iSlot, u32 uNameHash);
    static void ClearElementCache();

    static void ShowMissionEndPage(bool bSuccess, u32 uTextHash, s32 iReason);
    static void SetLastMission(bool bLast);
    static bool IsLastMission();
    static void SetMissionCompleteText(u32 uTextHash);
    static u32 GetMissionCompleteText();
    static void SetGameOverText(u32 uTextHash);
    static u32 GetGameOverText();

    static void RegisterConsoleCommands();
    static void RegisterConsoleVariables();

    // The game state that processing asks for; the game's unless a test replaces it (null restores it).
    typedef s32 (*GameStateQuery)();
    static void SetGameStateQuery(GameStateQuery pfnQuery);

    // Start values, for tests.
    static void ResetState();
};

#endif
