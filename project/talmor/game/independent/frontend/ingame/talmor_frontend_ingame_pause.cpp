/*
 * Runs the pause page through console commands and asks the server for pause changes. Going back
 * only sends a request to end the pause; the page stays until an update finds that no player is
 * paused, and then it closes. Opening the page turns the HUD off, and closing it saves the profile
 * and turns the HUD on again.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_pause.h"

#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// Has the same value as TEXT_BACK_QUESTION of the class; a change to one must be made to the
// other.
const u32 PAUSE_BACK_QUESTION_TEXT_ID = 0xA3560DB8;

// Bound to a console variable, through which it is set; the code here only reads and clears it.
bool s_bPauseOtherPlayerPaused = false;

bool PauseOnInit(bool bHelp)
{
    if (!bHelp)
        Talmor_Actor_HUDHandler::SetHUDEnabled(false, Talmor_Actor_HUDHandler::PAGE_DISABLED);
    return true;
}

bool PauseOnUpdate(bool bHelp)
{
    // The page stays while anyone is paused. After that it goes in steps: an update that finds a
    // message box closes the boxes, and a later one that finds none closes the page.
    if (bHelp || Talmor_Game_Core::IsAnyPlayerPaused())
        return true;
    // A box that closed this frame still counts, so the press that closed it leaves the page.
    if (Talmor_GUIMenu_MessageBox_Generic::IsAnyMessageBoxShown())
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    else
        Talmor_FrontEnd_InGame::ClosePause(false);
    return true;
}

bool PauseOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_PlayerProfileLoadAndSave::AutosaveProfile();
    Talmor_Actor_HUDHandler::SetHUDEnabled(true, Talmor_Actor_HUDHandler::PAGE_MAIN);
    return true;
}

// Does nothing because PauseOnBackRequest sends the request and PauseOnUpdate closes the page.
bool PauseOnBack(bool) { return true; }

bool PauseOnBackRequest(bool bHelp)
{
    if (bHelp)
        return true;
    // Without a local player no request is sent, but the command still succeeds.
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        pxPlayer->SendPauseRequest(false);
    // The request to end the pause is already sent when the box appears, so No has to send a new
    // pause request. The callback object is handed to the box and no pointer to it is kept here.
    if (Talmor_Settings::IsMultiplayer())
        // The pause-back question of the page "Menu": answering No pauses the local player again.
        Talmor_GUIMenu_MessageBox_Generic::Create(PAUSE_BACK_QUESTION_TEXT_ID, Kelto_GUIMenu_MessageBox::DEFAULT_TEXT_PAGE_ID,
                                                  2, nullptr,
                                                  KELTO_NEW Kelto_Callback_Function(&Talmor_FrontEnd_Pause::PauseLocalPlayer),
                                                  0x50, nullptr);
    return true;
}

} // namespace

// Static and without arguments, so that it can also serve as the message box's callback.
void Talmor_FrontEnd_Pause::PauseLocalPlayer()
{
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        pxPlayer->SendPauseRequest(true);
}

void Talmor_FrontEnd_Pause::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"Frontend.InGame.Pause.OnInit", &PauseOnInit);
    C::AddCmd_Void(u"Frontend.InGame.Pause.OnUpdate", &PauseOnUpdate);
    C::AddCmd_Void(u"Frontend.InGame.Pause.OnDeInit", &PauseOnDeInit);
    C::AddCmd_Void(u"Frontend.InGame.Pause.OnBack", &PauseOnBack);
    C::AddCmd_Void(u"Frontend.InGame.Pause.OnBackRequest", &PauseOnBackRequest);
}

void Talmor_FrontEnd_Pause::RegisterConsoleVariables()
{
    Kelto_CommandConsole::AddVar_Bool(u"FrontEnd.InGame.Pause.OtherPlayerPaused", &s_bPauseOtherPlayerPaused);
}

bool Talmor_FrontEnd_Pause::IsOtherPlayerPaused() { return s_bPauseOtherPlayerPaused; }

void Talmor_FrontEnd_Pause::ResetState() { s_bPauseOtherPlayerPaused = false; }
