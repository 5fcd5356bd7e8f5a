// Feeds arbitrary bytes to the full-screen movie module. The first byte picks the reader: even,
// the rest is the data of a play-movie message (212) handed to the message handler, whatever
// its size; odd, the rest is the text of the console command "GUIMenu.FMV.PlayFullscreen",
// one 16-bit character per two bytes. Every request ends in its first step on this server:
// afterwards no player is left, none is current, and every message is back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/fmv/kelto_fmv.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

void WriteSeeds()
{
    std::vector<u8> auc(1 + 67, 0);
    std::memcpy(&auc[1], "intro", 5);
    auc[1 + 64] = 1;
    auc[1 + 65] = 2;
    kelto_fuzz::WriteSeed("message", auc);
    std::vector<u8> aucText = {1};
    for (char c : std::string("-LOOP intro -skip=2"))
    {
        aucText.push_back(static_cast<u8>(c));
        aucText.push_back(0);
    }
    kelto_fuzz::WriteSeed("command", aucText);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    StartServer();
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const u8* pucRest = pucData + 1;
    const u32 uRest = (u32)(uSize - 1);
    if ((pucData[0] & 1) == 0)
    {
        if (uRest > 0xFFFF)
            return 0;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_PLAY_FULLSCREEN_FMV, uRest, 0);
        if (!pxMessage)
            return 0;
        if (uRest)
            std::memcpy(pxMessage->GetData(), pucRest, uRest);
        Kelto_FMV::HandlePlayFullscreenMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    else
    {
        std::vector<Kelto_UnicodeChar> awText(uRest / 2 + 1, 0);
        for (u32 u = 0; u + 1 < uRest; u += 2)
            awText[u / 2] = static_cast<Kelto_UnicodeChar>(pucRest[u] | (pucRest[u + 1] << 8));
        Kelto_FMV::Command_PlayFullscreen(awText.data(), false, false);
    }
    if (Kelto_VideoToTexture_System::GetNumPlayers() != 0 || Kelto_FMV::GetCurrentPlayer() != nullptr)
        __builtin_trap();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
