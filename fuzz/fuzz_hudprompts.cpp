// The local player's HUD prompts as the server and the menu pages drive them: the first byte
// picks what the rest is: the payload of a TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT or of a
// TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT handed to the local player's message handler, or one of
// the HUD's registered menu commands run with an integer parameter from the input. Every input
// ends with the prompt handler's frame (its update and the early update's clearing). After every
// input each prompt ID is up at most once, every live prompt's ID is below 64, the action list
// holds at most its limit, and every message is back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
typedef Talmor_Actor_HUDPromptHandler Prompts;

// The game as the prompts see it, with tutorials on and the profile's seen flags in memory.
class PromptFuzzWorld : public Talmor_Actor_HUD_World
{
public:
    bool AreTutorialsEnabled() override { return true; }
    bool IsTutorialSeen(u32 uID) override { return m_auSeen.count(uID) != 0; }
    void SetTutorialSeen(u32 uID, bool bSeen) override
    {
        if (bSeen)
            m_auSeen.insert(uID);
        else
            m_auSeen.erase(uID);
    }
    bool IsControlDisabled(u32) override { return false; }

private:
    // Lives as long as the world object, so a tutorial marked as seen by one input is still seen
    // in the next, until something clears its flag.
    std::set<u32> m_auSeen;
};

// The order matters: an input byte picks the entry by index, and the command seeds rely on entries
// 0 and 16. The input chooses only the index and the number, never the text of a command.
const char16_t* const s_apwcPromptFuzzCommands[] = {
    u"Talmor.HUDPrompt.RenderActionPrompt",   u"Talmor.HUDPrompt.RenderInfoPrompt",
    u"Talmor.HUDPrompt.RenderTutorialPrompt", u"Talmor.HUDPrompt.RenderPriorityTutorialPrompt",
    u"Talmor.HUD.PopulateExplosiveTimer",     u"Talmor.CMD.HeartRate",
    u"TLM.HUD.RemainingAmmo",                 u"TLM.HUD.RemainingAmmoInClip",
    u"TLM.HUD.RemainingItems",                u"TLM.HUD.ItemName",
    u"TLM.HUD.ItemImage",                     u"TLM.HUD.WeaponName",
    u"TLM.HUD.RenderAwarenessMeter",          u"TLM.HUD.UpdateAwarenessMeter",
    u"TLM.HUD.RenderObjectiveIndicator",      u"TLM.HUD.RenderObjectiveTimer",
    u"TLM.HUD.RenderObjectiveInfo",           u"TLM.HUD.CanRenderObjectiveInfo",
    u"TLM.HUD.ObjectiveIsTimed",              u"TLM.HUD.PopulateRewardPopupName",
    u"TLM.HUD.PopulateRewardPopupProgress",   u"TLM.HUD.RenderRewardPopup",
    u"TLM.HUD.RenderBuddyPosition",           u"TLM.HUD.RenderTagIndicators",
    u"TLM.HUD.RenderCoopAmmoIndicators",      u"TLM.HUD.PopulateProgressBarImage",
    u"TLM.HUD.WaveDescription_RenderImage",   u"TLM.HUD.WaveDescription_RenderCount",
    u"TLM.HUD.WaveDescription_CanDisplayDescription", u"TLM.HUD.RenderRemainingEnemeies",
    u"TLM.HUD.RenderBleedoutTimer",           u"TLM.HUD.RenderBleedoutText",
    u"TLM.HUD.ProgressBarText",               u"TLM.HUD.RenderWeaponInSlot",
    u"TLM.HUD.RenderShotScoreString",         u"TLM.HUD.RenderShotScore",
    u"TLM.HUD.RenderGrenadeIndicator",
};
// 37 entries, so an index byte of 40 wraps round to entry 3.
constexpr u32 uPROMPT_FUZZ_COMMANDS = sizeof(s_apwcPromptFuzzCommands) / sizeof(s_apwcPromptFuzzCommands[0]);

PromptFuzzWorld* g_pxPromptWorld = nullptr;
Talmor_Player* g_pxPromptPlayer = nullptr;
Talmor_Actor_HUDHandler* g_pxPromptHUD = nullptr;

// The first byte of each seed is the kind, so auc[1] is the first byte of the payload and 16
// payload bytes follow the kind.
void WritePromptSeeds()
{
    std::vector<u8> auc(17, 0);
    auc[1] = 33;
    auc[5] = 1;
    auc[6] = 1;
    auc[7] = 1;
    kelto_fuzz::WriteSeed("custom_request", auc);
    // The vector is reused: bytes 6 and 7 keep their 1 from the seed before.
    auc[1] = 4;
    auc[5] = 0;
    kelto_fuzz::WriteSeed("tutorial_request", auc);
    kelto_fuzz::WriteSeed("remove", {1, 4, 0, 0, 0});
    // Only two payload bytes, for a message that ends early.
    kelto_fuzz::WriteSeed("short_request", {0, 4, 0});
    kelto_fuzz::WriteSeed("command", {2, 0, 1, 0, 0, 0});
    // Entry 16 with four 0xFF bytes, which read as the parameter -1.
    kelto_fuzz::WriteSeed("command_negative", {2, 16, 0xFF, 0xFF, 0xFF, 0xFF});
}

// The HUD handler goes first, while the player and the world it was made after still exist. Each
// global pointer is cleared before its object is deleted, so nothing can reach a freed one through
// it.
void EndPromptTarget()
{
    delete g_pxPromptHUD;
    g_pxPromptHUD = nullptr;
    Talmor_Game_Core::SetPlayer(nullptr);
    delete g_pxPromptPlayer;
    g_pxPromptPlayer = nullptr;
    Talmor_Actor_HUD_World::Set(nullptr);
    delete g_pxPromptWorld;
    g_pxPromptWorld = nullptr;
    Kelto_CommandConsole::Shutdown();
    Kelto_Network::Shutdown();
}

void CheckPrompts()
{
    const Prompts* pxHandler = Prompts::Get();
    if (!pxHandler)
        __builtin_trap();
    std::vector<u32> auIDs = pxHandler->GetActionIDs();
    // A maximum of 0 skips this test. It must run before the info IDs are appended, while the list
    // holds action prompts alone.
    if (pxHandler->GetMaxActionPrompts() != 0 && auIDs.size() > pxHandler->GetMaxActionPrompts())
        __builtin_trap();
    const std::vector<u32> auInfo = pxHandler->GetInfoIDs();
    // All kinds go into one list, so an ID that is up as two different kinds counts as a duplicate
    // too.
    auIDs.insert(auIDs.end(), auInfo.begin(), auInfo.end());
    // Looks at the ordinary and the priority slot. A null slot or the ID HP_ID_NUM_PROMPT_IDS
    // means that no prompt is up there.
    for (bool bPriority : {false, true})
        if (const Talmor_HUDPrompt* px = pxHandler->GetTutorialSlot(bPriority))
            if (px->uID != Prompts::HP_ID_NUM_PROMPT_IDS)
                auIDs.push_back(px->uID);
    std::set<u32> auSeen;
    // insert reports false for an ID already in the set: with 3 in the action list and 3 in a
    // tutorial slot, the second insert fails and traps.
    for (u32 uID : auIDs)
        if (uID >= Prompts::HP_ID_NUM_PROMPT_IDS || !auSeen.insert(uID).second)
            __builtin_trap();
}
} // namespace

// The console must be running before commands are registered, and the world and the player are
// installed before the HUD handler is constructed.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartMessageNetwork(false, 4);
    kelto_fuzz::StartTarget(&WritePromptSeeds);
    Kelto_Platform_RecordMainThread();
    Kelto_CommandConsole::Initialise();
    g_pxPromptWorld = new PromptFuzzWorld();
    Talmor_Actor_HUD_World::Set(g_pxPromptWorld);
    g_pxPromptPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(g_pxPromptPlayer);
    // The same guid as the HUD handler gets below, which ties the two to one actor.
    g_pxPromptPlayer->SetActorGuid(20001);
    g_pxPromptHUD = new Talmor_Actor_HUDHandler(20001);
    Talmor_Actor_HUDHandler::RegisterMenuCommands();
    Talmor_Actor_HeartRate::RegisterHeartRateVariables();
    Talmor_Actor_HUDHandler::RegisterMenuVariables();
    std::atexit(&EndPromptTarget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > 4096)
        return 0;
    // 0 is a prompt request, 1 a removal and 2 a command; a first byte of 5 therefore runs a
    // command.
    const u8 ucKind = pucData[0] % 3;
    const uint8_t* pucRest = pucData + 1;
    const u32 uRest = static_cast<u32>(uSize - 1);
    if (ucKind < 2)
    {
        // Made before the delivery, so that Check has the earlier state to compare with.
        const kelto_fuzz::MessageLeakCheck xLeaks;
        kelto_fuzz::DeliverMessage(ucKind == 0 ? TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT : TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT,
                                   pucRest, uRest,
                                   [](Kelto_Message* pxMessage) { g_pxPromptPlayer->HandleMessage(pxMessage); });
        xLeaks.Check();
    }
    else if (uRest >= 5)
    {
        // One index byte and four parameter bytes are needed. A shorter input runs no command but
        // still goes through the update and the check below.
        s32 iParameter;
        // Copied because the bytes may not be aligned for an s32. Any value can result, negative
        // ones included.
        std::memcpy(&iParameter, pucRest + 1, 4);
        std::u16string sLine = s_apwcPromptFuzzCommands[pucRest[0] % uPROMPT_FUZZ_COMMANDS];
        const std::string sNumber = std::to_string(iParameter);
        sLine += u' ';
        // Digits and a minus sign are ASCII, so each char widens to the right char16_t by itself.
        sLine.append(sNumber.begin(), sNumber.end());
        bool bResult = false;
        // The result is not examined: a command may fail, as only the state of the prompts
        // afterwards counts.
        Kelto_CommandConsole::ExecuteLineAllAccess(sLine.c_str(), &bResult, nullptr);
    }
    Prompts::Update();
    // Only info and action prompts are cleared here; the tutorial slots are left to the handler
    // and can carry over to the next input.
    Prompts::ClearPromptsOfKind(Prompts::HP_TYPE_INFO);
    Prompts::ClearPromptsOfKind(Prompts::HP_TYPE_ACTION);
    CheckPrompts();
    return 0;
}
