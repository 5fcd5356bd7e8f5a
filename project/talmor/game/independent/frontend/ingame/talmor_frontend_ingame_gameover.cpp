/*
 * Answers the console commands of the game-over page. The subtitle command prints the text whose
 * hash ShowMissionEndPage stored, so that hash must be set before the page asks; the page's other
 * commands print nothing.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_gameover.h"

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"

namespace
{

constexpr u32 GAMEOVER_TEXTPAGE_MENU = 0x0033155Fu;

// Init, update and de-init need no work, but the commands must exist and report success.
bool GameOverSucceeds(bool) { return true; }

// The title comes from the menu data.
bool GameOverTitle(unsigned, bool, bool) { return false; }

bool GameOverSubtitle(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    const u32 uText = Talmor_FrontEnd_InGame::GetGameOverText();
    // No stored text makes the command fail. A hash without a string on the menu text page still
    // succeeds and prints an empty line of text.
    if (uText == 0)
        return false;
    const Kelto_UnicodeChar* wszText = Kelto_HashedLocalisedText::HasString(GAMEOVER_TEXTPAGE_MENU, uText)
                                           ? Kelto_HashedLocalisedText::GetString(GAMEOVER_TEXTPAGE_MENU, uText)
                                           : u"";
    Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return true;
}

} // namespace

void Talmor_FrontEnd_GameOver::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"Frontend.InGame.GameOver.OnInit", &GameOverSucceeds);
    C::AddCmd_Void(u"Frontend.InGame.GameOver.OnUpdate", &GameOverSucceeds);
    C::AddCmd_Void(u"Frontend.InGame.GameOver.OnDeInit", &GameOverSucceeds);
    C::AddCmd_UInt(u"FrontEnd.InGame.GameOver.PopulateTitleText", &GameOverTitle);
    C::AddCmd_UInt(u"FrontEnd.InGame.GameOver.PopulateSubtitleText", &GameOverSubtitle);
}
