#ifndef TALMOR_GUIMENU_MESSAGEBOX_TEST_SUPPORT_H
#define TALMOR_GUIMENU_MESSAGEBOX_TEST_SUPPORT_H

// The game's message boxes over the real menu system with a message-box page in the table, the
// frame clocks moved by the test, and the game, lobby and frontend state they read reset around
// each test.

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

class TalmorMessageBoxTest : public GUIMenuWidgetTest
{
protected:
    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        // The frame clocks' console items join the console just brought up.
        m_pxClock = std::make_unique<Kelto_TestClock>();
        ResetGame();
        Kelto_Timers::UpdateSyncedTime(100.0f, 0.0f, true);
        m_pxMessageBoxPage = LoadPage("messagebox");
    }
    void TearDown() override
    {
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        ResetGame();
        m_pxClock.reset();
        GUIMenuWidgetTest::TearDown();
    }
    static void ResetGame()
    {
        Kelto_HashedLocalisedText::ReleaseAll();
        Talmor_Game::ResetState();
        Talmor_Game_Core::ResetState();
        Talmor_Settings::ResetState();
        Talmor_Core::ResetState();
        Talmor_Multiplayer_Game::ResetState();
        Talmor_FrontEnd_Lobby::ResetState();
        Kelto_Lobby_System::ResetState();
    }
    // One frame of that length on the frame clocks, then the menu update (which asks the boxes).
    void Step(f32 fSeconds)
    {
        m_pxClock->StepFrames(1, fSeconds);
        Frame(fSeconds);
    }
    // Texts of the bank "Menu" (the strings stay the test's).
    static void AddMenuTexts(std::initializer_list<std::pair<u32, const Kelto_UnicodeChar*>> axTexts,
                             u32 uPageID = Kelto_GUIMenu_MessageBox::DEFAULT_TEXT_PAGE_ID)
    {
        Kelto_HashedLocalisedText_Page* pxPage =
            Kelto_HashedLocalisedText::AddPage(uPageID, static_cast<u32>(axTexts.size()), 1024);
        for (const auto& rxText : axTexts)
            pxPage->AddString(rxText.first, rxText.second);
    }
    // What a box writes for the dialog, its lines joined with "|".
    static std::string Populated(Kelto_GUIMenu_MessageBox& rxBox)
    {
        IO().TakeLines();
        rxBox.PopulateDialog();
        std::string sText;
        for (const std::string& rsLine : IO().TakeLines())
            sText += (sText.empty() ? "" : "|") + rsLine;
        return sText;
    }
    static bool Run(const Kelto_UnicodeChar* wszCommand)
    {
        bool bResult = false;
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteCommand(wszCommand, u"", false, &bResult));
        return bResult;
    }
    static bool Yes() { return Run(u"GUIMenu.Messagebox.AcceptXButtonYes"); }
    static bool No() { return Run(u"GUIMenu.Messagebox.AcceptXButtonNo"); }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
    Kelto_GUIMenu_Menu_Page* m_pxMessageBoxPage = nullptr;
};

#endif
