// Every console item of the frontend's entry pages (the frontend itself, the 3D menu handler,
// the main menu and its net-link commands, the start, network error, preferences, results,
// searching, career statistics, co-op and creating-game pages) with arbitrary parameters, in a
// console that holds only them and this target's own items. The link is the platform's direct
// one (the server's fake link), the menus run without data, and the core sits in its frontend
// state. The first byte chooses whether a test lobby stands in the lobby system (bit 0) and
// whether the menus, the link and the camera handler update between lines (bit 1). The rest is
// lines: a line's first byte chooses the item, its second the way it is called (with its
// text, without a value, or for its help), and the remaining bytes up to the line feed are
// its parameter, taken as 8-bit text. No item may read or write past what it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_pages.h"
#include "tests/support/kelto_test_lobby.h"

namespace
{

std::vector<std::u16string>& PageItems()
{
    static std::vector<std::u16string> s_aItems;
    return s_aItems;
}

std::vector<std::u16string> ConsoleNames()
{
    std::vector<std::u16string> aNames;
    for (const Kelto_CommandConsole_Cmd* pxCmd = Kelto_CommandConsole::GetFirstCmd(); pxCmd; pxCmd = pxCmd->m_pxNext)
        aNames.emplace_back(pxCmd->GetName());
    for (const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::GetFirstVar(); pxVar; pxVar = pxVar->m_pxNext)
        aNames.emplace_back(pxVar->GetName());
    return aNames;
}

void RegisterPages()
{
    Talmor_FrontEnd::RegisterConsoleVariables();
    Talmor_FrontEnd::RegisterConsoleCommands();
    Talmor_FrontEnd_3DMenuHandler::RegisterConsoleItems();
    Talmor_FrontEnd_MainMenu::RegisterConsoleCommands();
    Talmor_FrontEnd_MainMenu::RegisterMultiplayerCommands();
    Talmor_FrontEnd_MainMenu::RegisterNetLinkCommands();
    Talmor_FrontEnd_Start::RegisterConsoleCommands();
    Talmor_FrontEnd_NetworkError::RegisterConsoleCommands();
    Talmor_FrontEnd_Preferences::RegisterConsoleCommands();
    Talmor_FrontEnd_Results::RegisterConsoleCommands();
    Talmor_FrontEnd_SearchingGame::RegisterConsoleCommands();
    Talmor_FrontEnd_CareerStats::RegisterConsoleCommands();
    Talmor_FrontEnd_Coop::RegisterConsoleCommands();
    Talmor_FrontEnd_CreatingGame::RegisterConsoleCommands();
}

void BringLinkUp()
{
    if (Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        return;
    Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT);
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
}

void EnterFrontEnd()
{
    if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
        return;
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
}

void WriteSeeds()
{
    // Every item with "0", then with a text, a negative number and a format string.
    std::vector<u8> auc = {3};
    const char* aszValues[] = {"0", "mainmenu-multiplayer", "-1", "%s%n%s"};
    for (u32 u = 0; u < PageItems().size(); ++u)
        for (const char* sz : aszValues)
        {
            auc.push_back((u8)u);
            auc.push_back(0);
            for (const char* p = sz; *p; ++p)
                auc.push_back((u8)*p);
            auc.push_back('\n');
        }
    kelto_fuzz::WriteSeed("every_item", auc);
    kelto_fuzz::WriteSeed("help_and_empty", {0, 0, 1, '\n', 1, 2, '\n', 2, 1, '\n', 3, 2, '\n'});
}

void RunLine(const std::u16string& sName, u8 ucHow, const std::u16string& sParameter)
{
    bool bResult = false;
    switch (ucHow % 3)
    {
    case 0: {
        const std::u16string sLine = sName + u" " + sParameter;
        Kelto_CommandConsole::ExecuteLineAllAccess(sLine.c_str(), &bResult, nullptr);
        break;
    }
    case 1:
        Kelto_CommandConsole::ExecuteLineAllAccess(sName.c_str(), &bResult, nullptr);
        break;
    default:
        Kelto_CommandConsole::ExecuteCommand(sName.c_str(), sParameter.c_str(), true, &bResult);
        break;
    }
}

void Step()
{
    Kelto_NetLinkManager::Update();
    Talmor_FrontEnd_3DMenuHandler::Update();
    Kelto_GUIMenu_System::Update(0.0f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Assert_IgnoreAll(true);
    kelto_fuzz::StartConsole(-1);
    const std::vector<std::u16string> aBefore = ConsoleNames();
    RegisterPages();
    for (const std::u16string& sName : ConsoleNames())
    {
        bool bKnown = false;
        for (const std::u16string& sOld : aBefore)
            bKnown = bKnown || sOld == sName;
        if (!bKnown)
            PageItems().push_back(sName);
    }
    Kelto_AsyncLoader::Initialise(true);
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Talmor_Core::SetNumLocalPlayers(0);
    Kelto_NetLinkManager::Initialise();
    BringLinkUp();
    EnterFrontEnd();
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES || PageItems().empty())
        return 0;
    Talmor_FrontEnd_MainMenu::ResetState();
    Talmor_FrontEnd_3DMenuHandler::Reset();
    BringLinkUp();
    EnterFrontEnd();
    Kelto_TestLobby* pxLobby = nullptr;
    if (pucData[0] & 1)
    {
        pxLobby = KELTO_NEW Kelto_TestLobby();
        Kelto_Lobby_System::SetLobby(pxLobby);
    }
    const bool bStep = (pucData[0] & 2) != 0;
    u32 uLines = 0;
    for (size_t u = 1; u + 1 < uSize && uLines < 64; ++uLines)
    {
        const std::u16string& sName = PageItems()[pucData[u] % PageItems().size()];
        const u8 ucHow = pucData[u + 1];
        u += 2;
        std::u16string sParameter;
        for (; u < uSize && pucData[u] != '\n'; ++u)
            if (pucData[u])
                sParameter.push_back((char16_t)pucData[u]);
        ++u;
        RunLine(sName, ucHow, sParameter);
        if (bStep)
            Step();
    }
    // The lobby system deletes a lobby it ended itself.
    if (pxLobby && Kelto_Lobby_System::GetLobby() == pxLobby)
    {
        Kelto_Lobby_System::SetLobby(nullptr);
        delete pxLobby;
    }
    Kelto_Lobby_System::ResetState();
    Talmor_FrontEnd_Lobby::ResetState();
    return 0;
}
