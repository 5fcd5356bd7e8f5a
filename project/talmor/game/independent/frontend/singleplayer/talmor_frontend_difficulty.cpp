/*
 * Stores the chosen difficulty and starts the game. Difficulties are hashes kept in the profile,
 * in one set of four for single player and one for co-op, and each change is passed on to
 * Talmor_Settings as well. A preset fills the whole set, while the custom page writes three
 * entries from its sliders and zeroes the overall one. A difficulty press then leads to the
 * pregame page, to the tutorial question or to StartGame, which takes its level from the mission
 * index or challenge level that earlier pages left behind.
 */
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_difficulty.h"

#include <cmath>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_challenge.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
typedef Talmor_FrontEnd_Difficulty Difficulty;

bool DifficultyShowHelp(bool bHelp, const Kelto_UnicodeChar* wszText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return bHelp;
}

// Points into the profile itself, so writing through it changes the profile at once. Index it only
// with the SLOT_ constants, 0 to 3, or it runs out of the current mode's set.
u32* DifficultyCurrentSet()
{
    return &g_xPlayerProfile.GetGeneralGameSettings().m_auDifficulties[Difficulty::GetCurrentSetSlot()];
}

// The tutorial question and the last mission's completion are the profile's two saved flags
// ahead of its sections.
bool& DifficultyTutorialQuestionAsked() { return g_xPlayerProfile.m_bSavedFlagA; }
bool DifficultyCompletedLastMission() { return g_xPlayerProfile.m_bSavedFlagB; }

// The type check is what makes the callers' static_cast to a slider valid. A null page, a missing
// widget and one of the wrong type all give null.
Kelto_GUIMenu_Root* DifficultyFindWidget(Kelto_GUIMenu_Menu_Page* pxPage, u32 uHash, u32 uType)
{
    Kelto_GUIMenu_Root* pxWidget = pxPage ? pxPage->FindObjectByNameHash(uHash, true) : nullptr;
    return pxWidget && pxWidget->GetType() == uType ? pxWidget : nullptr;
}

// A missing slider, or one of another kind, reads as position 0.
u32 DifficultySliderPosition(u32 uHash)
{
    Kelto_GUIMenu_Root* pxWidget =
        DifficultyFindWidget(Kelto_GUIMenu_System::GetFocusedMenuPage(), uHash, KELTO_GUIMENU_TYPEID_WIDGET_SLIDER);
    if (!pxWidget)
        return 0;
    // Maps the fraction 0 to 1 onto positions 0, 1 and 2, clamping before it rounds. 0.2 gives 0.4
    // and position 0; 0.3 gives 0.6 and position 1; 0.75 gives 1.5, which lround takes away from
    // zero to 2.
    const f32 fPosition = static_cast<Kelto_GUIMenu_Widget_Slider*>(pxWidget)->GetFraction() * 2.0f;
    return fPosition <= 0.0f ? 0 : fPosition >= 2.0f ? 2 : (u32)std::lround(fPosition);
}

// The inverse of DifficultySliderPosition: 0, 1 and 2 become 0.0, 0.5 and 1.0, which read back as
// the same positions. Without a matching slider on the focused page it does nothing.
void DifficultySetSlider(u32 uHash, u32 uPosition)
{
    if (Kelto_GUIMenu_Root* pxWidget = DifficultyFindWidget(Kelto_GUIMenu_System::GetFocusedMenuPage(), uHash,
                                                            KELTO_GUIMENU_TYPEID_WIDGET_SLIDER))
        static_cast<Kelto_GUIMenu_Widget_Slider*>(pxWidget)->SetFraction((f32)uPosition * 0.5f);
}

void DifficultyStartAfterTutorialAnswer(bool bTutorials)
{
    // Set before StartGame, because StartGame requests the profile save that has to include the
    // answer.
    g_xPlayerProfile.GetGeneralGameSettings().m_bTutorials = bTutorials;
    Difficulty::StartGame();
}

bool DifficultyCmd_OnInit(bool bHelp)
{
    if (bHelp)
        return true;
    const u32 uOverall = DifficultyCurrentSet()[Difficulty::SLOT_OVERALL];
    // The fallback for an overall value that matches no preset, such as the 0 the custom page
    // stores. Each mode has its own custom button.
    u32 uButton = Talmor_Settings::IsSinglePlayer() ? Difficulty::BUTTON_CUSTOM_SINGLEPLAYER : Difficulty::BUTTON_CUSTOM_COOP;
    if (uOverall == Difficulty::EASY)
        uButton = Difficulty::BUTTON_EASY;
    else if (uOverall == Difficulty::MEDIUM)
        uButton = Difficulty::BUTTON_MEDIUM;
    else if (uOverall == Difficulty::HARD)
        uButton = Difficulty::BUTTON_HARD;
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Difficulty::PAGE_DIFFICULTY);
    // A null page gives a null button, so pxPage is known to be valid inside this branch.
    if (Kelto_GUIMenu_Root* pxButton = DifficultyFindWidget(pxPage, uButton, KELTO_GUIMENU_TYPEID_WIDGET_BUTTON))
        pxPage->SetActiveWidgetByID(pxButton->GetID());
    return true;
}

// The sliders are looked up on the focused page, so the custom page must have the focus when this
// runs. A stored hash that is no preset puts its slider at position 0.
bool DifficultyCmd_OnCustomDiffInit(bool bHelp)
{
    if (bHelp)
        return true;
    const u32* puSet = DifficultyCurrentSet();
    DifficultySetSlider(Difficulty::SLIDER_AI, Difficulty::HashToPosition(puSet[Difficulty::SLOT_AI]));
    DifficultySetSlider(Difficulty::SLIDER_WEAPON, Difficulty::HashToPosition(puSet[Difficulty::SLOT_WEAPON]));
    DifficultySetSlider(Difficulty::SLIDER_TACTICAL, Difficulty::HashToPosition(puSet[Difficulty::SLOT_TACTICAL]));
    return true;
}

bool DifficultyCmd_Nothing(bool) { return true; }

bool DifficultyCmd_SetDifficulty(const char* szName, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue || !szName)
    {
        DifficultyShowHelp(true, u"Selects Difficulty Type");
        return false;
    }
    // The name has to hash to EASY, MEDIUM or HARD for DifficultyCmd_OnInit to find the matching
    // preset button later.
    const u32 uHash = Kelto_GetHashID(szName);
    u32* puSet = DifficultyCurrentSet();
    // A preset overwrites the three separate entries too, so the custom page afterwards opens with
    // its sliders at that preset.
    for (u32 u = 0; u < 4; ++u)
        puSet[u] = uHash;
    Talmor_Settings::SetDifficulty(uHash);
    return true;
}

bool DifficultyCmd_OnDifficultyPressed(bool bHelp)
{
    if (DifficultyShowHelp(bHelp, u"Responds to a difficulty selection button press"))
        return true;
    // Typed on a server in its hosting state it would leave the lobby behind: the game starts
    // only from the frontend, as "Core.StartGame" does.
    if (Talmor_Core::GetState() != TALMOR_CORESTATE_FRONTEND)
        return true;
    // In multiplayer nothing starts here: the press only moves on to the pregame page and its
    // cutscene.
    if (Talmor_Settings::IsMultiplayer())
    {
        Kelto_GUIMenu_System::CloseAllMenuPages(false);
        Kelto_GUIMenu_System::OpenMenuPage(Difficulty::PAGE_PREGAME, true, false);
        Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("multimodes-pregame", false, false);
        return true;
    }
    // The question comes up only while tutorials are on, only if it has not been asked before, and
    // only once the last mission has been completed.
    if (g_xPlayerProfile.GetGeneralGameSettings().m_bTutorials && !DifficultyTutorialQuestionAsked() &&
        DifficultyCompletedLastMission())
    {
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        rxBox.ActivateWithCallbacks(&Talmor_FrontEnd_Difficulty::OnTutorialQuestionYes,
                                    &Talmor_FrontEnd_Difficulty::OnTutorialQuestionNo,
                                    Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
        rxBox.SetTextID(Difficulty::TEXT_TUTORIAL_QUESTION);
        // Marked when the box opens, not when it is answered, so it won't come up again. The game
        // then starts from one of the two callbacks, which is why this path returns without
        // starting it.
        DifficultyTutorialQuestionAsked() = true;
        return true;
    }
    Difficulty::StartGame();
    return true;
}

bool DifficultyCmd_PopulateDiffList(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    // In the order of the slider positions, so row 0, 1 or 2 names what PositionToHash gives for
    // that number.
    static const u32 TEXTS[3] = {Difficulty::TEXT_EASY, Difficulty::TEXT_MEDIUM, Difficulty::TEXT_HARD};
    if (uRow >= 3)
        return false;
    // A missing text prints an error in its place but still counts as a row, so the list keeps its
    // three entries.
    if (Kelto_HashedLocalisedText::HasString(Difficulty::TEXTPAGE_MENU, TEXTS[uRow]))
        Kelto_CommandConsole::Printf_Wide(u"%s", Kelto_HashedLocalisedText::GetString(Difficulty::TEXTPAGE_MENU, TEXTS[uRow]));
    else
        Kelto_CommandConsole::Printf("%s", "Error, can't get diff from BP");
    return true;
}

bool DifficultyCmd_OnCustomDiffPressed(bool bHelp)
{
    if (bHelp)
        return true;
    // The sliders are read from the focused page, so all three reads must come before
    // CloseAllMenuPages below. A slider in the middle, at 0.5, gives position 1 and stores MEDIUM
    // in both the profile and the settings.
    u32* puSet = DifficultyCurrentSet();
    puSet[Difficulty::SLOT_AI] = Difficulty::PositionToHash(DifficultySliderPosition(Difficulty::SLIDER_AI));
    Talmor_Settings::SetAIDifficulty(puSet[Difficulty::SLOT_AI]);
    puSet[Difficulty::SLOT_WEAPON] = Difficulty::PositionToHash(DifficultySliderPosition(Difficulty::SLIDER_WEAPON));
    Talmor_Settings::SetWeaponDifficulty(puSet[Difficulty::SLOT_WEAPON]);
    puSet[Difficulty::SLOT_TACTICAL] = Difficulty::PositionToHash(DifficultySliderPosition(Difficulty::SLIDER_TACTICAL));
    Talmor_Settings::SetTacticalDifficulty(puSet[Difficulty::SLOT_TACTICAL]);
    // 0 marks a custom mix: the next DifficultyCmd_OnInit matches no preset and puts the focus on
    // the custom button.
    puSet[Difficulty::SLOT_OVERALL] = 0;
    Talmor_Settings::SetDifficulty(0);
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(Difficulty::PAGE_AFTER_CUSTOM, true, true);
    return true;
}
} // namespace

void Talmor_FrontEnd_Difficulty::RegisterConsoleCommands()
{
    // The access flags apply until this object goes out of scope, so it has to stand ahead of the
    // registrations.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnInit", &DifficultyCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnCustomDiffInit",
                                      &DifficultyCmd_OnCustomDiffInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnUpdate", &DifficultyCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnDeInit", &DifficultyCmd_Nothing);
    Kelto_CommandConsole::AddCmd_String(u"Frontend.SinglePlayer.Difficulty.SetDifficulty",
                                        &DifficultyCmd_SetDifficulty);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed",
                                      &DifficultyCmd_OnDifficultyPressed);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.SinglePlayer.Difficulty.PopulateDiffList",
                                      &DifficultyCmd_PopulateDiffList);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Difficulty.OnCustomDiffPressed",
                                      &DifficultyCmd_OnCustomDiffPressed);
}

// Any position other than 1 or 2 counts as EASY.
u32 Talmor_FrontEnd_Difficulty::PositionToHash(u32 uPosition)
{
    return uPosition == 2 ? HARD : uPosition == 1 ? MEDIUM : EASY;
}

// The inverse of PositionToHash for the three presets; any other hash, including 0, gives position
// 0.
u32 Talmor_FrontEnd_Difficulty::HashToPosition(u32 uHash)
{
    return uHash == HARD ? 2 : uHash == MEDIUM ? 1 : 0;
}

// The index in m_auDifficulties where the current mode's set begins. It follows the mode at the
// time of the call, so a pointer from DifficultyCurrentSet should not be kept across a mode
// change.
u32 Talmor_FrontEnd_Difficulty::GetCurrentSetSlot() { return Talmor_Settings::IsSinglePlayer() ? 0 : COOP_SET; }

void Talmor_FrontEnd_Difficulty::StartGame()
{
    // Only the frontend starts games: typed elsewhere (a server's hosting state) it does nothing.
    if (Talmor_Core::GetState() != TALMOR_CORESTATE_FRONTEND)
        return;
    // A negative index takes the challenge page's level, and an index below the campaign's level
    // count takes that mission's level. Anything higher leaves uLevel at 0.
    const s32 iMission = Talmor_FrontEnd_MissionSelect::GetMissionIndex();
    u32 uLevel = 0;
    if (iMission < 0)
        uLevel = Talmor_FrontEnd_Challenge::GetChallengeLevel();
    else if ((u32)iMission < Talmor_LevelList::GetNumCampaignLevels(false))
        uLevel = Talmor_LevelList::GetCampaignLevelHash((u32)iMission, false);
    Kelto_String xPath("");
    if (uLevel != 0)
        Talmor_LevelList::GetLevelFilePath(uLevel, xPath, nullptr);
    Talmor_Settings::SetLevel(xPath.GetString());
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetExternalNetwork(false);
    // Recorded before the save is requested, so that the save includes it.
    g_xPlayerProfile.GetGeneralGameSettings().SetLevelReached(uLevel);
    Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false);
    // Comes last, so the level, the server role and the network choice are settled before the game
    // state is entered.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
}

// Yes turns tutorials off and no leaves them on; both answers start the game.
void Talmor_FrontEnd_Difficulty::OnTutorialQuestionYes() { DifficultyStartAfterTutorialAnswer(false); }
void Talmor_FrontEnd_Difficulty::OnTutorialQuestionNo() { DifficultyStartAfterTutorialAnswer(true); }
