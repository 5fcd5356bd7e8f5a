// Wave descriptions as the local player's machine receives them from the server: the input is
// the payload of one TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION (a count, the remaining enemies and
// up to 15 records of 12 bytes, whatever the count says), handed to the local player's message
// handler, which passes it to the HUD. After every input the HUD holds no more records than the
// payload held and 15 at most, each record is the one at its place in the payload, the remaining
// enemies are the payload's, and every message is back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
Talmor_Player* g_pxWavePlayer = nullptr;
Talmor_Actor_HUDHandler* g_pxWaveHUD = nullptr;

u32 WaveWord(const uint8_t* puc)
{
    u32 u;
    std::memcpy(&u, puc, 4);
    return u;
}

void WriteWaveSeeds()
{
    std::vector<u8> auc(8 + 12 * 15, 0);
    auc[0] = 15;
    auc[4] = 9;
    for (u32 u = 0; u < 15; ++u)
        auc[8 + 12 * u + 8] = static_cast<u8>(u + 1);
    kelto_fuzz::WriteSeed("full", auc);
    auc.resize(8 + 12 * 2);
    auc[0] = 40;
    kelto_fuzz::WriteSeed("count_above_records", auc);
    kelto_fuzz::WriteSeed("empty", {});
}

// The HUD and the player go before the engine's lists and memory manager check what is left.
void EndWaveTarget()
{
    delete g_pxWaveHUD;
    g_pxWaveHUD = nullptr;
    Talmor_Game_Core::SetPlayer(nullptr);
    delete g_pxWavePlayer;
    g_pxWavePlayer = nullptr;
    Kelto_Network::Shutdown();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartMessageNetwork(false, 4);
    kelto_fuzz::StartTarget(&WriteWaveSeeds);
    Kelto_Platform_RecordMainThread();
    g_pxWavePlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(g_pxWavePlayer);
    g_pxWavePlayer->SetActorGuid(20001);
    g_pxWaveHUD = new Talmor_Actor_HUDHandler(20001);
    std::atexit(&EndWaveTarget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > 4096)
        return 0;
    const kelto_fuzz::MessageLeakCheck xLeaks;
    kelto_fuzz::DeliverMessage(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, pucData, static_cast<u32>(uSize),
                               [](Kelto_Message* pxMessage) { g_pxWavePlayer->HandleMessage(pxMessage); });
    xLeaks.Check();
    const std::vector<Talmor_HUD_WaveRecord>& raxRecords = g_pxWaveHUD->GetWaveDescriptions();
    const size_t uHeld = uSize >= 8 ? (uSize - 8) / 12 : 0;
    if (raxRecords.size() > 15 || raxRecords.size() > uHeld)
        __builtin_trap();
    if (uSize >= 8 && raxRecords.size() != std::min<size_t>({WaveWord(pucData), uHeld, 15}))
        __builtin_trap();
    for (size_t u = 0; u < raxRecords.size(); ++u)
    {
        const uint8_t* puc = pucData + 8 + 12 * u;
        if (raxRecords[u].uBlueprintHash != WaveWord(puc) || raxRecords[u].uBlueprintTypeHash != WaveWord(puc + 4) ||
            raxRecords[u].uCount != WaveWord(puc + 8))
            __builtin_trap();
    }
    if (uSize >= 8 && Talmor_GetRemainingTargetCount() != static_cast<s32>(WaveWord(pucData + 4)))
        __builtin_trap();
    return 0;
}
