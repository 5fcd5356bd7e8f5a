#ifndef TALMOR_FRONTEND_INGAME_LOADINGSCREEN_H
#define TALMOR_FRONTEND_INGAME_LOADINGSCREEN_H

// The loading-screen page: the hint, the level's title, the player's loadout choice and a map
// with the level's objectives. It keeps the objectives and the player markers that the level's
// "oinf" chunk lists (read on every machine: unless the game continues from a checkpoint they
// also set the game's objective counters and placements), and answers the page's console items.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_FrontEnd_LoadingScreen_Objective
{
    static constexpr u32 MAX_POSITIONS = 8;
    u32 uSortKey = 0;
    u32 uTextPage = 0;
    u32 uTextHash = 0;
    // 0: no target.
    u32 uTargetCount = 0;
    u32 uNumPositions = 0;
    Kelto_Vector_3 axPositions[MAX_POSITIONS];
};

struct Talmor_FrontEnd_LoadingScreen_Marker
{
    Kelto_Vector_3 xPosition;
    Kelto_Vector_3 xDirection;
    u32 uPlayer = 0;
};

class Talmor_FrontEnd_LoadingScreen
{
public:
    static constexpr u32 NUM_ITEMS = 6;
    static constexpr u32 TEXTPAGE_MENU = 0x0033155Fu;
    static constexpr u32 TEXTPAGE_HINTS = 0x200EB5ABu;
    static constexpr u32 TEXTPAGE_DESCRIPTIONS = 0x9372777Fu;

    // The "oinf" chunk, as its reader hands it over: the counts first, then each record.
    static void BeginObjectives(u32 uVersion, u32 uNumObjectives, u32 uRevealed);
    static void AddObjective(const Talmor_FrontEnd_LoadingScreen_Objective& rxObjective);
    static void BeginMarkers(u32 uNumMarkers);
    static void AddMarker(const Talmor_FrontEnd_LoadingScreen_Marker& rxMarker);
    static void EndMarkers();

    static u32 GetNumObjectives();
    static const Talmor_FrontEnd_LoadingScreen_Objective& GetObjective(u32 uIndex);
    static const std::vector<Talmor_FrontEnd_LoadingScreen_Marker>& GetMarkers();
    static u32 GetRevealedObjectives();
    static u32 GetCompletedObjectives();

    // Set by the checkpoint reader when a checkpoint was read.
    static void OnCheckpointRestored();
    static bool IsLoadoutConfirmed();
    static bool IsFirstInit();
    // The tactical difficulty's hints and the one drawn for this screen.
    static const std::vector<u32>& GetHints();
    static u32 GetHintIndex();
    // 0 rifle, 1 secondary weapon, 2 pistol, 3 to 8 items 1 to 6.
    static u32 GetFocusedSlot();
    static s32 GetDialogueHandle();

    // The game's clean-up: objectives, markers and hints emptied.
    static void ClearLists();

    static void RegisterConsoleCommands();
    static void RegisterConsoleVariables();

    // Start values, for tests.
    static void ResetState();
};

#endif
