/*
 * Holds the objectives and player markers of the level being loaded, and answers the menu commands
 * that fill the loading screen: title, picture, hint, loadout and map. The lists are filled from
 * outside, with Begin before the Add calls and EndMarkers last. OnInit, OnUpdate and OnDeInit then
 * work by stage number: stage 0 sets up title, picture and dialogue, stage 1 the map, and stage 2
 * keeps the loadout's limits current. Weapon and item choices live in the loadout selector, the
 * rest in one shared state object that outlasts a single page.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"

#include <algorithm>

#include "kelto/independent/core/kelto_anytype.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_numeric.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_map.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"

namespace
{

typedef Talmor_FrontEnd_LoadingScreen_Objective Objective;
typedef Talmor_FrontEnd_LoadingScreen_Marker Marker;
typedef Talmor_Actor_PlayerLoadoutSelector Selector;

constexpr u32 LOADING_SLOT_TEXT = 50;
constexpr u32 LOADING_SLOT_RIFLES = 55;
constexpr u32 LOADING_SLOT_SECONDARY = 56;
constexpr u32 LOADING_SLOT_PISTOLS = 57;
// The six items take consecutive slots, 58 to 63: item index u is found at this slot plus u.
constexpr u32 LOADING_SLOT_FIRST_ITEM = 58;
constexpr u32 LOADING_SLOT_PICTURE = 69;
constexpr u32 LOADING_ITEM_BLUEPRINT_TYPE = 0x2D6282F8u;
constexpr u32 LOADING_ITEM_MAXIMUM_PARAM = 0x28B065EFu;
constexpr u32 LOADING_SCREEN_BLUEPRINT_TYPE = 0x85253153u;
constexpr u32 LOADING_TITLE_STRING_PARAM = 0x84F165CBu;
constexpr u32 LOADING_TITLE_PAGE_PARAM = 0x84F34869u;
constexpr u32 LOADING_DIALOGUE_PARAM = 0xFDE0DF14u;
constexpr u32 LOADING_HINT_BLUEPRINT_TYPE = 0x54A17710u;
constexpr u32 LOADING_TACTICAL_HINTS_PARAM = 0x72A9EAC0u;
// The hint list's entries: "Hint01", "Hint02", ...
constexpr u32 LOADING_HINT_DIGITS = 2;
constexpr s32 LOADING_MAP_MODE = 9;
// The widget of each loadout slot, in slot order: rifle, secondary weapon, pistol, items 1 to 6.
constexpr u32 s_auLoadingSlotWidgets[3 + Talmor_FrontEnd_LoadingScreen::NUM_ITEMS] = {
    0x9C7BFC76u, 0x28762822u, 0xEF9FE989u, 0x6829977Fu, 0x68299780u,
    0x68299781u, 0x68299782u, 0x68299783u, 0x68299784u};

// Lives across loading screens. The default values are also what ResetState goes back to.
struct LoadingState
{
    // How many objectives are shown, counted from the front of the sorted list. It is set apart
    // from the list and may be larger than it.
    u32 uRevealed = 0;
    // Also counted from the front of the list: with 2 completed, positions 0 and 1 are done.
    u32 uCompleted = 0;
    // 0 is the rifle, 1 the secondary weapon, 2 the pistol, and 3 to 8 are the items.
    u32 uFocusedSlot = 0;
    u32 uHintIndex = 0;
    // Raised by OnCheckpointRestored. bCheckpointTaken records that LoadingOnUpdate has copied the
    // checkpoint's data, so the copy is made once and not on each update.
    bool bCheckpointRestored = false;
    bool bLoadoutConfirmed = false;
    bool bCheckpointTaken = false;
    // True before the first OnInit and again after a confirmed loadout, so the one-off setup runs
    // once per loading screen although OnInit is called for several stages.
    bool bFirstInit = true;
    // -1 means that no line is held. PlayEvent receives this member's address, so the state object
    // must not move.
    s32 iDialogueHandle = -1;
    // The remaining capacity for which the item maxima were last worked out.
    u32 uLastRemaining = 0;
    std::vector<u32> auHints;
    // Room for the count the chunk gave; records beyond it are dropped.
    u32 uObjectiveCapacity = 0;
    std::vector<Objective> axObjectives;
    std::vector<Marker> axMarkers;
    u32 uVersion = 0;
};

LoadingState& Loading()
{
    static LoadingState s_xState;
    return s_xState;
}

// Gives 0 for a missing blueprint as well as for a missing parameter, so callers can pass a
// lookup's result straight in and test once.
u32 LoadingHashParam(const Kelto_Blueprint* pxBlueprint, u32 uParam)
{
    Kelto_Value xValue;
    return pxBlueprint && pxBlueprint->GetParameterValue(uParam, xValue) ? xValue.GetHash() : 0;
}

// szSuffixFormat only switches the counter on; its characters are not printed. With a target of 5
// the output is the text followed by "(0 / 5)", with a target of 0 the text alone. A hash without
// a string prints as empty.
void PrintLoadingText(u32 uPage, u32 uHash, const char* szSuffixFormat, u32 uTarget)
{
    const Kelto_UnicodeChar* wszText =
        Kelto_HashedLocalisedText::HasString(uPage, uHash) ? Kelto_HashedLocalisedText::GetString(uPage, uHash) : u"";
    if (szSuffixFormat && uTarget)
        Kelto_CommandConsole::Printf_Wide(u"%s (0 / %u)", wszText, uTarget);
    else
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
}

void PrintLoadingName(const Kelto_UnicodeChar* wszName)
{
    Kelto_CommandConsole::Printf_Wide(u"%s", wszName ? wszName : u"");
}

// The row's objective, newest first: position revealed - row - 1; null for rows outside both
// the revealed count and the list, and for a negative row.
const Objective* ObjectiveOfRow(int iRow)
{
    const LoadingState& s = Loading();
    if (iRow < 0 || static_cast<u32>(iRow) >= s.uRevealed || static_cast<u32>(iRow) >= s.axObjectives.size())
        return nullptr;
    // With 3 revealed, row 0 gives index 2 and row 2 gives index 0. The subtraction cannot wrap,
    // because the row was found to be below uRevealed.
    const u32 uIndex = s.uRevealed - static_cast<u32>(iRow) - 1;
    // The revealed count may exceed the list: with 5 revealed and 3 listed, row 0 gives index 4
    // and so null, while row 2 gives index 2.
    return uIndex < s.axObjectives.size() ? &s.axObjectives[uIndex] : nullptr;
}

// Uses the same newest-first order as ObjectiveOfRow, but does not look at the list. With 3
// revealed and 2 completed, row 0 is index 2 and still open, and rows 1 and 2 are done.
bool IsRowCompleted(int iRow)
{
    const LoadingState& s = Loading();
    // Computed in s64 so that a row past the revealed count goes negative and is rejected, where
    // u32 would wrap to a large index.
    return iRow >= 0 && static_cast<s64>(s.uRevealed) - iRow - 1 >= 0 &&
           static_cast<s64>(s.uRevealed) - iRow - 1 < static_cast<s64>(s.uCompleted);
}

// Each item's widget may hold at most the blueprint's maximum and no more than its count and
// what the allowance has left.
void SetItemMaxima()
{
    const u32 uRemaining = Selector::GetRemainingItemCapacity();
    for (u32 u = 0; u < Talmor_FrontEnd_LoadingScreen::NUM_ITEMS; ++u)
    {
        auto* pxNumeric = dynamic_cast<Kelto_GUIMenu_Widget_Numeric*>(
            Talmor_FrontEnd_InGame::GetElement(static_cast<s32>(LOADING_SLOT_FIRST_ITEM + u), TALMOR_INGAMEPAGE_LOADINGSCREEN,
                                               false, false));
        // Covers a widget that was not found as well as an element of another type.
        if (!pxNumeric)
            continue;
        // Used when the item list is shorter than the six widgets or the blueprint gives no
        // maximum.
        f32 fMaximum = 1.0f;
        if (u < Selector::GetItems().GetSize())
        {
            const Kelto_Blueprint* pxItem = Kelto_Blueprint_System::GetBlueprint(LOADING_ITEM_BLUEPRINT_TYPE, Selector::GetItems()[u]);
            Kelto_Value xValue;
            if (pxItem && pxItem->GetParameterValue(LOADING_ITEM_MAXIMUM_PARAM, xValue))
                fMaximum = xValue.GetFloat();
        }
        // Example: 2 held and 3 left allow 5, but a blueprint maximum of 4 sets the widget to 4.
        // With nothing left, the widget cannot go above what it holds already.
        const f32 fAllowed = static_cast<f32>(Selector::GetItemCount(u) + uRemaining);
        pxNumeric->SetMaximumValue(std::min(fMaximum, fAllowed));
    }
}

// Checks the two text pages that LoadingPopulateHintText prints from, so a hint accepted here also
// has something to print there.
bool HintHasText(u32 uHint)
{
    return uHint && (Kelto_HashedLocalisedText::HasString(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_MENU, uHint) ||
                     Kelto_HashedLocalisedText::HasString(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_HINTS, uHint));
}

// The hints of the tactical difficulty, and a random one of them that has a text (the last draw
// when none has).
void FillHints()
{
    LoadingState& s = Loading();
    s.auHints.clear();
    s.uHintIndex = 0;
    // The difficulty's blueprint only names the hint list; the hints themselves are in a second
    // blueprint. If either is missing, the hint list stays empty.
    const u32 uHints = LoadingHashParam(Talmor_Settings::GetTacticalDifficultyBlueprint(), LOADING_TACTICAL_HINTS_PARAM);
    const Kelto_Blueprint* pxHints = uHints ? Kelto_Blueprint_System::GetBlueprint(LOADING_HINT_BLUEPRINT_TYPE, uHints) : nullptr;
    if (!pxHints)
        return;
    Kelto_Collection_Vector<Kelto_Hash_ID> xList;
    pxHints->ReadArrayParameter(Kelto_GetHashID("Hint"), LOADING_HINT_DIGITS, xList);
    for (u32 u = 0; u < xList.GetSize(); ++u)
        s.auHints.push_back(xList[u]);
    const u32 uCount = static_cast<u32>(s.auHints.size());
    // The number of draws is limited to the number of hints, so the loop ends even when none has a
    // text. The draws are independent and the same hint may come up twice.
    for (u32 u = 0; u < uCount; ++u)
    {
        // The body runs only with at least one hint, so the upper bound is always a valid index
        // and never -1.
        s.uHintIndex = static_cast<u32>(Kelto_Random::GetInt(0, static_cast<int>(uCount) - 1));
        if (HintHasText(s.auHints[s.uHintIndex]))
            break;
    }
}

// The level's loading picture, by the texture of its path; nothing without one.
void ShowLoadingPicture()
{
    auto* pxImage = dynamic_cast<Kelto_GUIMenu_Element_Image*>(Talmor_FrontEnd_InGame::GetElement(
        static_cast<s32>(LOADING_SLOT_PICTURE), TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, false, false));
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_Settings::FindLevelByID(Talmor_Settings::GetLevelID());
    if (!pxImage || !pxLevel)
        return;
    Kelto_String xPath("");
    pxLevel->GetImagePath(xPath, true);
    const char* szPath = xPath.GetString();
    // A level without a picture keeps whatever image the menu data put there.
    if (!szPath || !szPath[0])
        return;
    // Textures are looked up by the hash of their path without its extension, so the plain
    // Kelto_GetHashID would not match here.
    const s32 iTexture = Kelto_Texture_Management::GetTextureIndex(Kelto_GetHashID_NoExtension(szPath));
    if (iTexture != KELTO_TEXTURE_NONE)
        pxImage->SetTextureIndex(iTexture);
}

// The slot whose widget has the loading page's focus, among the weapons and the items there
// are; the slot stays when the focus is elsewhere.
void UpdateFocusedSlot()
{
    Kelto_GUIMenu_Menu_Page* pxPage =
        Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd_InGame::GetPageID(TALMOR_INGAMEPAGE_LOADINGSCREEN));
    if (!pxPage)
        return;
    const u32 uFocus = pxPage->GetActiveWidgetID();
    // Index of the last slot in use: 4 item entries give 4 + 2 = 6, which is three weapons and
    // four items. No entries give 2, the weapons alone, and the cap of 8 keeps the loop inside the
    // widget table.
    const u32 uLast = std::min<u32>(Selector::GetNumItemEntries() + 2, 3 + Talmor_FrontEnd_LoadingScreen::NUM_ITEMS - 1);
    for (u32 u = 0; u <= uLast; ++u)
        if (s_auLoadingSlotWidgets[u] == uFocus)
        {
            Loading().uFocusedSlot = u;
            return;
        }
}

u32 FocusedSlotImage()
{
    const u32 uSlot = Loading().uFocusedSlot;
    if (uSlot == 0)
        return Selector::GetSelectedRifleImage();
    if (uSlot == 1)
        return Selector::GetSelectedSMGImage();
    if (uSlot == 2)
        return Selector::GetSelectedPistolImage();
    // The weapon slots have returned by now, so the subtraction cannot wrap; slot 3 is item 0.
    return Selector::GetItemImage(uSlot - 3);
}

// Does nothing when the element is missing or is not a list box, so a page without one of the
// boxes can still be used.
void SetListEntries(u32 uSlot, u32 uCount)
{
    if (auto* pxList = dynamic_cast<Kelto_GUIMenu_Widget_ListBox*>(
            Talmor_FrontEnd_InGame::GetElement(static_cast<s32>(uSlot), TALMOR_INGAMEPAGE_LOADINGSCREEN, false, false)))
        pxList->SetMaxEntries(uCount);
}

void ShowObjectivesOnMap()
{
    Talmor_Actor_Map* pxMap = Talmor_Actor_Map::Get();
    const LoadingState& s = Loading();
    if (!pxMap)
        return;
    // The zero test guards uRevealed - 1 against wrapping, and the second test covers a revealed
    // count larger than the list. When either fails, the map keeps the positions it had.
    if (s.uRevealed > 0 && s.uRevealed - 1 < s.axObjectives.size())
    {
        // Only the newest revealed objective is marked, the one that row 0 of the list shows.
        const Objective& rxNewest = s.axObjectives[s.uRevealed - 1];
        pxMap->SetObjectivePositions(rxNewest.axPositions, rxNewest.uNumPositions);
    }
}

void ShowMarkersOnMap()
{
    Talmor_Actor_Map* pxMap = Talmor_Actor_Map::Get();
    const LoadingState& s = Loading();
    if (!pxMap || s.axMarkers.empty())
        return;
    // The map takes start points in its own type, so the markers are converted into a temporary
    // array, which lives only for this call. The player number is not passed on.
    std::vector<Talmor_Actor_Map_StartPoint> axPoints(s.axMarkers.size());
    for (u32 u = 0; u < s.axMarkers.size(); ++u)
    {
        axPoints[u].xPosition = s.axMarkers[u].xPosition;
        axPoints[u].xDirection = s.axMarkers[u].xDirection;
    }
    pxMap->SetStartPoints(axPoints.data(), static_cast<u32>(axPoints.size()));
}

// --- Commands -----------------------------------------------------------------------------

bool LoadingOnInit(int iStage, bool, bool bHelp)
{
    // Help calls leave before any work, so asking for help cannot start dialogue or use up the
    // first-time setup.
    if (bHelp)
        return true;
    LoadingState& s = Loading();
    // Stands outside the stage checks, so whichever stage is initialised first does this setup.
    if (s.bFirstInit)
    {
        // The loadout is selected before anything is derived from it: the list lengths, the item
        // maxima and the remaining capacity are all read from the selector below.
        Selector::SelectLoadout();
        SetListEntries(LOADING_SLOT_RIFLES, Selector::GetRifles().GetSize());
        SetListEntries(LOADING_SLOT_SECONDARY, Selector::GetSMGs().GetSize());
        SetListEntries(LOADING_SLOT_PISTOLS, Selector::GetPistols().GetSize());
        SetItemMaxima();
        // Matches the maxima just set, so that LoadingOnUpdate recomputes them only after a real
        // change.
        s.uLastRemaining = Selector::GetRemainingItemCapacity();
        s.bFirstInit = false;
        s.bLoadoutConfirmed = false;
        FillHints();
    }
    if (iStage == 0)
    {
        // The level ID doubles as the blueprint's hash, which gives each level its own title and
        // dialogue. Without such a blueprint both lookups give 0.
        const Kelto_Blueprint* pxScreen =
            Kelto_Blueprint_System::GetBlueprint(LOADING_SCREEN_BLUEPRINT_TYPE, Talmor_Settings::GetLevelID());
        const u32 uTitle = LoadingHashParam(pxScreen, LOADING_TITLE_STRING_PARAM);
        const u32 uDialogue = LoadingHashParam(pxScreen, LOADING_DIALOGUE_PARAM);
        if (auto* pxTitle = dynamic_cast<Kelto_GUIMenu_Element_Text*>(Talmor_FrontEnd_InGame::GetElement(
                static_cast<s32>(LOADING_SLOT_TEXT), TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, false, false)))
        {
            // The title's text lives on the page the blueprint names.
            if (const u32 uTitlePage = LoadingHashParam(pxScreen, LOADING_TITLE_PAGE_PARAM))
                pxTitle->SetTextPage(uTitlePage);
            // Set after the text page, on which this hash is to be looked up.
            pxTitle->SetTextID(uTitle);
        }
        ShowLoadingPicture();
        // A level without dialogue has hash 0 and skips the lookup. The handle test below keeps a
        // repeated OnInit from starting a second line while one is held.
        if (Kelto_Dialogue_Event* pxEvent = uDialogue ? Kelto_Dialogue_System::FindEvent(uDialogue) : nullptr)
            if (s.iDialogueHandle == -1)
                Kelto_Dialogue_System::PlayEvent(pxEvent, KELTO_GUID_UNREGISTERED, &s.iDialogueHandle);
    }
    else if (iStage == 1)
    {
        // A map that exists already is reused. Get is called again after Create, so the code copes
        // with there still being none.
        if (!Talmor_Actor_Map::Get())
            Talmor_Actor_Map::Create();
        if (Talmor_Actor_Map* pxMap = Talmor_Actor_Map::Get())
            pxMap->SetMode(LOADING_MAP_MODE);
        // The lists may have been filled before there was a map, so what they hold is handed over
        // now.
        ShowObjectivesOnMap();
        ShowMarkersOnMap();
    }
    return true;
}

bool LoadingOnUpdate(int iStage, bool, bool bHelp)
{
    if (bHelp)
        return true;
    LoadingState& s = Loading();
    if (iStage == 2)
    {
        // The focus is followed on each stage 2 update, because the display image and the
        // description both depend on this slot.
        UpdateFocusedSlot();
        Selector::UpdateRemainingItemCapacity();
        const u32 uRemaining = Selector::GetRemainingItemCapacity();
        // The items share one allowance, so raising one count lowers what the others may reach.
        // The maxima are therefore set for all of them whenever the remaining capacity changes.
        if (uRemaining != s.uLastRemaining)
        {
            SetItemMaxima();
            s.uLastRemaining = uRemaining;
        }
    }
    // Tied to no stage: the first update after the restore takes the data, and bCheckpointTaken
    // keeps later updates from repeating it.
    if (s.bCheckpointRestored && !s.bCheckpointTaken)
    {
        // Replaces the level's start values with the checkpoint's. Clamping at 0 keeps a negative
        // count from turning into a huge unsigned one.
        s.uRevealed = static_cast<u32>(std::max(0, Talmor_Game::GetTotalObjectives()));
        s.uCompleted = static_cast<u32>(std::max(0, Talmor_Game::GetCompletedObjectives()));
        // The restored records replace the level's markers; they are appended in record order, not
        // placed by player number as AddMarker does.
        s.axMarkers.clear();
        for (u32 u = 0; u < Talmor_Game::GetNumCheckpointRecords(); ++u)
        {
            const Talmor_CheckpointPlayerRecord& rxRecord = Talmor_Game::GetCheckpointRecord(u);
            Marker xMarker;
            xMarker.xPosition = rxRecord.xPosition;
            xMarker.xDirection = rxRecord.xFacing;
            xMarker.uPlayer = static_cast<u32>(rxRecord.iPlayerValue);
            s.axMarkers.push_back(xMarker);
        }
        // The map may have been given the old markers in stage 1, so the new ones are passed on
        // explicitly. Without a map this does nothing.
        ShowMarkersOnMap();
        s.bCheckpointTaken = true;
    }
    // The line ends by itself; a finished one frees the handle for the next loading screen.
    if (s.iDialogueHandle != -1 && !Kelto_Dialogue_System::IsLinePlaying(s.iDialogueHandle))
        s.iDialogueHandle = -1;
    return true;
}

bool LoadingOnDeInit(int iStage, bool, bool bHelp)
{
    if (bHelp)
        return true;
    LoadingState& s = Loading();
    // Counterpart of stage 1 in LoadingOnInit, which creates the map.
    if (iStage == 1)
    {
        Talmor_Actor_Map::Destroy();
        // Without a confirmed loadout the lists are kept, so that the page can be opened again and
        // still show them.
        if (s.bLoadoutConfirmed)
        {
            s.axObjectives.clear();
            s.axMarkers.clear();
        }
    }
    return true;
}

bool LoadingPopulateHintText(bool bHelp)
{
    if (bHelp)
        return true;
    const LoadingState& s = Loading();
    // The index is 0 even when there are no hints, so it has to be checked against the list before
    // use.
    const u32 uHint = s.uHintIndex < s.auHints.size() ? s.auHints[s.uHintIndex] : 0;
    // The menu text page wins when a hint has a string on both pages.
    if (uHint && Kelto_HashedLocalisedText::HasString(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_MENU, uHint))
        PrintLoadingText(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_MENU, uHint, nullptr, 0);
    else if (uHint && Kelto_HashedLocalisedText::HasString(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_HINTS, uHint))
        PrintLoadingText(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_HINTS, uHint, nullptr, 0);
    else
        Kelto_CommandConsole::Printf("");
    return true;
}

bool LoadingConfirmLoadout(bool bHelp)
{
    if (bHelp)
        return true;
    LoadingState& s = Loading();
    // Without a player there is nobody to confirm for. A repeated confirmation must not get
    // through either, as it would set bFirstInit again and make the next OnInit redo the setup.
    if (!Talmor_Game_Core::GetPlayer() || Talmor_Game::IsLoadoutConfirmed())
        return true;
    Talmor_Game::SetLoadoutConfirmed(true);
    // Prepares the next loading screen: its first OnInit selects the loadout and draws a hint
    // anew.
    s.bFirstInit = true;
    s.bLoadoutConfirmed = true;
    // A line that is still playing is told to stop but keeps its handle; LoadingOnUpdate frees the
    // handle once the line no longer plays. If nothing plays, the handle can be freed at once.
    if (s.iDialogueHandle != -1 && Kelto_Dialogue_System::IsLinePlaying(s.iDialogueHandle))
        Kelto_Dialogue_System::StopLine(s.iDialogueHandle);
    else
        s.iDialogueHandle = -1;
    return true;
}

bool LoadingConfirmedLoadout(bool bHelp)
{
    // Tests for the player first, so the answer is 0 while there is none.
    if (!bHelp)
        Kelto_CommandConsole::Printf(Talmor_Game_Core::GetPlayer() && Talmor_Game::IsLoadoutConfirmed() ? "1" : "0");
    return true;
}

bool LoadingAllConfirmedLoadout(bool bHelp)
{
    if (bHelp)
        return true;
    // Single player prints 1 whether or not the loadout has been confirmed, since there is no one
    // else to wait for.
    Kelto_CommandConsole::Printf(Talmor_Game::AreAllLoadoutsConfirmed() || Talmor_Settings::IsSinglePlayer() ? "1" : "0");
    return true;
}

// Has no effect; it lets the menu data name a command where one is needed but nothing should
// happen.
bool LoadingDummyCommand(bool) { return true; }

// uRow only decides whether such a row exists; the name printed is that of the selected weapon,
// the same for each valid row. A row past the end fails without output.
bool PopulateWeapon(unsigned uRow, bool bHelp, const Selector::List& rxList, const Kelto_UnicodeChar* wszName)
{
    if (bHelp)
        return true;
    if (uRow >= rxList.GetSize())
        return false;
    PrintLoadingName(wszName);
    return true;
}

// Like PopulateWeapon, answers for the selected weapon and uses the row only as a range check.
bool PopulateWeaponIsNew(unsigned uRow, bool bHelp, const Selector::List& rxList, bool bNew)
{
    if (bHelp)
        return true;
    if (uRow >= rxList.GetSize())
        return false;
    Kelto_CommandConsole::Printf(bNew ? "1" : "0");
    return true;
}

// These six adapt the shared helpers to the signature AddCmd_UInt takes. The unnamed middle flag
// is ignored and the last one is the help flag.
bool LoadingPopulateRifle(unsigned u, bool, bool b) { return PopulateWeapon(u, b, Selector::GetRifles(), Selector::GetSelectedRifleName()); }
bool LoadingPopulatePistol(unsigned u, bool, bool b) { return PopulateWeapon(u, b, Selector::GetPistols(), Selector::GetSelectedPistolName()); }
bool LoadingPopulateSecondary(unsigned u, bool, bool b) { return PopulateWeapon(u, b, Selector::GetSMGs(), Selector::GetSelectedSMGName()); }
bool LoadingPopulateRifleIsNew(unsigned u, bool, bool b) { return PopulateWeaponIsNew(u, b, Selector::GetRifles(), Selector::IsSelectedRifleNew()); }
bool LoadingPopulatePistolIsNew(unsigned u, bool, bool b) { return PopulateWeaponIsNew(u, b, Selector::GetPistols(), Selector::IsSelectedPistolNew()); }
bool LoadingPopulateSecondaryIsNew(unsigned u, bool, bool b) { return PopulateWeaponIsNew(u, b, Selector::GetSMGs(), Selector::IsSelectedSMGNew()); }

bool LoadingPopulateRemainingItemCount(unsigned, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%u", Selector::GetRemainingItemCapacity());
    return true;
}

// Items count from 1 to 6; anything else fails without output.
bool LoadingPopulateItemCount(unsigned uItem, bool, bool bHelp)
{
    if (bHelp)
        return true;
    if (uItem < 1 || uItem > Talmor_FrontEnd_LoadingScreen::NUM_ITEMS)
        return false;
    // The command counts items from 1 and the selector from 0, so item 1 reads entry 0. The range
    // check above keeps uItem - 1 from wrapping at 0.
    Kelto_CommandConsole::Printf("%u", Selector::GetItemCount(uItem - 1));
    return true;
}

bool LoadingPopulateItemName(unsigned uRow, bool, bool bHelp)
{
    if (bHelp)
        return true;
    // Rows count from 0 here, unlike the item numbers in LoadingPopulateItemCount.
    if (uRow >= Selector::GetNumItemEntries())
        return false;
    PrintLoadingName(Selector::GetItemName(uRow));
    return true;
}

bool LoadingPopulateItemIsNew(unsigned uRow, bool, bool bHelp)
{
    if (bHelp)
        return true;
    if (uRow >= Selector::GetNumItemEntries())
        return false;
    Kelto_CommandConsole::Printf(Selector::IsItemNew(uRow) ? "1" : "0");
    return true;
}

// The focused slot's picture into the image element whose command runs; only its texture.
bool LoadingPopulateDisplayImage(bool bHelp)
{
    if (bHelp)
        return true;
    const u32 uImage = FocusedSlotImage();
    const s32 iTexture = uImage ? Kelto_Texture_Management::GetTextureIndex(uImage) : KELTO_TEXTURE_NONE;
    // Nothing to show still counts as success; the element keeps the image it has.
    if (iTexture == KELTO_TEXTURE_NONE)
        return true;
    Kelto_GUIMenu_ImageSettings xImage;
    xImage.iTextureIndex = iTexture;
    ApplyImageSettings(xImage);
    return true;
}

bool LoadingPopulateDescription(bool bHelp)
{
    if (bHelp)
        return true;
    // Reads the slot in the same order as FocusedSlotImage, so the picture and the description
    // belong to the same weapon or item.
    const u32 uSlot = Loading().uFocusedSlot;
    u32 uText = 0;
    if (uSlot == 0)
        uText = Selector::GetSelectedRifleDescription();
    else if (uSlot == 1)
        uText = Selector::GetSelectedSMGDescription();
    else if (uSlot == 2)
        uText = Selector::GetSelectedPistolDescription();
    else
        uText = Selector::GetItemDescription(uSlot - 3);
    // A missing text prints an empty string, which clears the description of the slot focused
    // before.
    if (uText && Kelto_HashedLocalisedText::HasString(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_DESCRIPTIONS, uText))
        PrintLoadingText(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_DESCRIPTIONS, uText, nullptr, 0);
    else
        Kelto_CommandConsole::Printf("");
    return true;
}

bool LoadingDisplayItemNumeric(unsigned uItem, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(Selector::HasItemEntries(uItem) ? "1" : "0");
    return true;
}

// The three box commands tell the menu whether the selector has weapons of a kind at all, so that
// a box without entries can be left out.
bool LoadingDisplayRifleBox(unsigned, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(Selector::HasRifles() ? "1" : "0");
    return true;
}

bool LoadingDisplayPistolBox(unsigned, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(Selector::HasPistols() ? "1" : "0");
    return true;
}

bool LoadingDisplaySMGBox(unsigned, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(Selector::HasSMGs() ? "1" : "0");
    return true;
}

bool LoadingDisplayObjectiveNumber(int iRow, bool, bool bHelp)
{
    if (bHelp)
        return true;
    // The key that sorts the list is also the number shown beside the objective. Rows without an
    // objective print nothing and still succeed.
    if (const Objective* pxObjective = ObjectiveOfRow(iRow))
        Kelto_CommandConsole::Printf("%u", pxObjective->uSortKey);
    else
        Kelto_CommandConsole::Printf("");
    return true;
}

bool LoadingDisplayObjectiveText(int iRow, bool, bool bHelp)
{
    if (bHelp)
        return true;
    // Any non-null third argument turns on the "(0 / n)" counter, which then appears only for
    // objectives with a target count above 0.
    if (const Objective* pxObjective = ObjectiveOfRow(iRow))
        PrintLoadingText(pxObjective->uTextPage, pxObjective->uTextHash, "target", pxObjective->uTargetCount);
    else
        Kelto_CommandConsole::Printf("");
    return true;
}

// The exact opposite of LoadingIsObjectiveComplete, also for rows without an objective: those
// print 1 here and 0 there.
bool LoadingIsObjectiveReady(int iRow, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(IsRowCompleted(iRow) ? "0" : "1");
    return true;
}

bool LoadingIsObjectiveComplete(int iRow, bool, bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf(IsRowCompleted(iRow) ? "1" : "0");
    return true;
}

bool LoadingMapRender(bool bHelp)
{
    if (!bHelp)
        Talmor_Actor_Map::Render();
    return true;
}

} // namespace

// Starts a new list and must run before AddObjective, which drops records once the count given
// here is reached. The records may then come in any order.
void Talmor_FrontEnd_LoadingScreen::BeginObjectives(u32 uVersion, u32 uNumObjectives, u32 uRevealed)
{
    LoadingState& s = Loading();
    s.uVersion = uVersion;
    s.axObjectives.clear();
    s.axObjectives.reserve(uNumObjectives);
    s.uObjectiveCapacity = uNumObjectives;
    s.uRevealed = uRevealed;
    s.uCompleted = 0;
    // When the game continues from a checkpoint it holds the restored progress, which
    // LoadingOnUpdate copies from it; setting the start values here would overwrite that.
    if (!Talmor_Game::IsContinuingFromCheckpoint())
        Talmor_Game::SetObjectives(static_cast<s32>(uRevealed), 0);
}

void Talmor_FrontEnd_LoadingScreen::AddObjective(const Objective& rxObjective)
{
    LoadingState& s = Loading();
    // Checked against the announced count and not the vector's capacity, since reserve may
    // allocate more than was asked for.
    if (s.axObjectives.size() >= s.uObjectiveCapacity)
        return;
    // Sorted by key; a record goes after those of an equal key, so equal keys keep file order.
    const auto it = std::upper_bound(s.axObjectives.begin(), s.axObjectives.end(), rxObjective.uSortKey,
                                     [](u32 uKey, const Objective& rx) { return uKey < rx.uSortKey; });
    // A copy, so that the position count can be limited without changing the caller's record. The
    // limit matters to ShowObjectivesOnMap, which hands this count to the map together with the
    // fixed array.
    Objective xCopy = rxObjective;
    xCopy.uNumPositions = std::min(xCopy.uNumPositions, Objective::MAX_POSITIONS);
    s.axObjectives.insert(it, xCopy);
}

// Fills the list with default markers, one for each expected player, so that AddMarker can put
// every marker in its place whatever the order. Outside multiplayer there is always exactly one,
// even for a count of 0.
void Talmor_FrontEnd_LoadingScreen::BeginMarkers(u32 uNumMarkers)
{
    // Every player's marker in a multiplayer game, only player 0's otherwise.
    Loading().axMarkers.assign(Talmor_Settings::IsMultiplayer() ? uNumMarkers : 1, Marker());
}

void Talmor_FrontEnd_LoadingScreen::AddMarker(const Marker& rxMarker)
{
    LoadingState& s = Loading();
    // The player number is the index: player 2 goes to entry 2. Numbers past the end are dropped,
    // which outside multiplayer means everyone but player 0. A second marker for the same player
    // replaces the first.
    if (rxMarker.uPlayer < s.axMarkers.size())
        s.axMarkers[rxMarker.uPlayer] = rxMarker;
}

// Hands the level's markers to the game as its checkpoint records, so it must run after the last
// AddMarker. Players without a marker get a record with default values.
void Talmor_FrontEnd_LoadingScreen::EndMarkers()
{
    // When continuing, the game's records are the restored ones that LoadingOnUpdate reads, and
    // they must survive.
    if (Talmor_Game::IsContinuingFromCheckpoint())
        return;
    const LoadingState& s = Loading();
    // Cleared first, because the records are pushed one by one and would otherwise follow those of
    // an earlier level.
    Talmor_Game::ClearCheckpointRecords();
    Talmor_Game::ReserveCheckpointRecords(static_cast<u32>(s.axMarkers.size()));
    for (const Marker& rxMarker : s.axMarkers)
    {
        Talmor_CheckpointPlayerRecord xRecord;
        xRecord.xPosition = rxMarker.xPosition;
        xRecord.xFacing = rxMarker.xDirection;
        xRecord.iPlayerValue = static_cast<s32>(rxMarker.uPlayer);
        Talmor_Game::PushCheckpointRecord(xRecord);
    }
}

u32 Talmor_FrontEnd_LoadingScreen::GetNumObjectives() { return static_cast<u32>(Loading().axObjectives.size()); }
// Unchecked access: uIndex must be below GetNumObjectives. The reference is valid only until the
// list changes.
const Objective& Talmor_FrontEnd_LoadingScreen::GetObjective(u32 uIndex) { return Loading().axObjectives[uIndex]; }
const std::vector<Marker>& Talmor_FrontEnd_LoadingScreen::GetMarkers() { return Loading().axMarkers; }
u32 Talmor_FrontEnd_LoadingScreen::GetRevealedObjectives() { return Loading().uRevealed; }
u32 Talmor_FrontEnd_LoadingScreen::GetCompletedObjectives() { return Loading().uCompleted; }
// Only raises a flag; the records are read at the next LoadingOnUpdate, so they have to be in
// place by then.
void Talmor_FrontEnd_LoadingScreen::OnCheckpointRestored() { Loading().bCheckpointRestored = true; }
bool Talmor_FrontEnd_LoadingScreen::IsLoadoutConfirmed() { return Loading().bLoadoutConfirmed; }
bool Talmor_FrontEnd_LoadingScreen::IsFirstInit() { return Loading().bFirstInit; }
const std::vector<u32>& Talmor_FrontEnd_LoadingScreen::GetHints() { return Loading().auHints; }
u32 Talmor_FrontEnd_LoadingScreen::GetHintIndex() { return Loading().uHintIndex; }
u32 Talmor_FrontEnd_LoadingScreen::GetFocusedSlot() { return Loading().uFocusedSlot; }
s32 Talmor_FrontEnd_LoadingScreen::GetDialogueHandle() { return Loading().iDialogueHandle; }

// Empties the lists but keeps the counts, flags and hint index. The readers check those against
// the list sizes, so they show nothing until the lists are filled again.
void Talmor_FrontEnd_LoadingScreen::ClearLists()
{
    LoadingState& s = Loading();
    s.axObjectives.clear();
    // With a capacity of 0, AddObjective takes nothing until BeginObjectives sets a new count.
    s.uObjectiveCapacity = 0;
    s.axMarkers.clear();
    s.auHints.clear();
}

void Talmor_FrontEnd_LoadingScreen::RegisterConsoleCommands()
{
    // The menu reaches these functions by name only, so changing a string here cuts off the pages
    // that use it. Stages and objective rows are signed, and ObjectiveOfRow rejects negative ones;
    // loadout rows and item numbers are unsigned.
    typedef Kelto_CommandConsole C;
    C::AddCmd_Int(u"Frontend.LoadingScreen.OnInit", &LoadingOnInit);
    C::AddCmd_Int(u"Frontend.LoadingScreen.OnUpdate", &LoadingOnUpdate);
    C::AddCmd_Int(u"Frontend.LoadingScreen.OnDeInit", &LoadingOnDeInit);
    C::AddCmd_Void(u"Frontend.LoadingScreen.PopulateHintText", &LoadingPopulateHintText);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.ConfirmLoadout", &LoadingConfirmLoadout);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.ConfirmedLoadout", &LoadingConfirmedLoadout);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.AllConfirmedLoadout", &LoadingAllConfirmedLoadout);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.DummyCommand", &LoadingDummyCommand);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateRifle", &LoadingPopulateRifle);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateRifleIsNew", &LoadingPopulateRifleIsNew);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulatePistol", &LoadingPopulatePistol);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulatePistolIsNew", &LoadingPopulatePistolIsNew);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateScondary", &LoadingPopulateSecondary);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateSecondaryIsNew", &LoadingPopulateSecondaryIsNew);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateRemaingItemCount", &LoadingPopulateRemainingItemCount);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateItemCount", &LoadingPopulateItemCount);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateItemName", &LoadingPopulateItemName);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.PopulateItemIsNew", &LoadingPopulateItemIsNew);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.PopulateDisplayImage", &LoadingPopulateDisplayImage);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Loadout.PopulateDescription", &LoadingPopulateDescription);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.DisplayItemNumeric", &LoadingDisplayItemNumeric);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.DisplayRifleBox", &LoadingDisplayRifleBox);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.DisplayPistolBox", &LoadingDisplayPistolBox);
    C::AddCmd_UInt(u"Frontend.LoadingScreen.Loadout.DisplaySMGBox", &LoadingDisplaySMGBox);
    C::AddCmd_Int(u"Frontend.LoadingScreen.Map.DisplayObjectiveNumber", &LoadingDisplayObjectiveNumber);
    C::AddCmd_Int(u"Frontend.LoadingScreen.Map.DisplayObjectiveText", &LoadingDisplayObjectiveText);
    C::AddCmd_Int(u"Frontend.LoadingScreen.Map.IsObjectiveReady", &LoadingIsObjectiveReady);
    C::AddCmd_Int(u"Frontend.LoadingScreen.Map.IsObjectiveComplete", &LoadingIsObjectiveComplete);
    C::AddCmd_Void(u"Frontend.LoadingScreen.Map.Render", &LoadingMapRender);
}

void Talmor_FrontEnd_LoadingScreen::RegisterConsoleVariables()
{
    typedef Kelto_CommandConsole C;
    constexpr unsigned uMAX = 2147483647u;
    // The variables are bound to the selector's own fields, so a choice made in a list box takes
    // effect there directly. The upper bound does not follow the list lengths; the populate
    // commands check rows themselves.
    C::AddVar_UInt(u"Frontend.LoadingScreen.Loadout.CurrentRifle", &Selector::SelectedRifle(), 0, uMAX);
    C::AddVar_UInt(u"Frontend.LoadingScreen.Loadout.CurrentPistol", &Selector::SelectedPistol(), 0, uMAX);
    C::AddVar_UInt(u"Frontend.LoadingScreen.Loadout.CurrentSecondaryWeapon", &Selector::SelectedSMG(), 0, uMAX);
    static const Kelto_UnicodeChar* const s_awszItemCounts[NUM_ITEMS] = {
        u"Frontend.LoadingScreen.Loadout.ItemCount_1", u"Frontend.LoadingScreen.Loadout.ItemCount_2",
        u"Frontend.LoadingScreen.Loadout.ItemCount_3", u"Frontend.LoadingScreen.Loadout.ItemCount_4",
        u"Frontend.LoadingScreen.Loadout.ItemCount_5", u"Frontend.LoadingScreen.Loadout.ItemCount_6"};
    // Entry 0 is ItemCount_1, matching the 1-based numbers of LoadingPopulateItemCount. The range
    // of 0 to 20 belongs to the variable; the widgets get their own limits from SetItemMaxima.
    for (u32 u = 0; u < NUM_ITEMS; ++u)
        C::AddVar_UInt(s_awszItemCounts[u], &Selector::GetItemCounts()[u], 0, 20);
}

void Talmor_FrontEnd_LoadingScreen::ResetState()
{
    // Assigned over the existing object, so its address stays the same. This forgets a held
    // dialogue handle without stopping the line, and makes the next OnInit run the first-time
    // setup.
    Loading() = LoadingState();
}
