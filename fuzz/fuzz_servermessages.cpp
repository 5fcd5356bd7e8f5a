// Feeds arbitrary game messages from the client machines of a dedicated server to the
// server's message handler, with the join handshake running between them: each record of
// the input is {ID choice, sender choice, flags, data length, data}. The sender may lie
// about who it is (the From GUID is chosen apart from the machine the message came from),
// the data may be short or long, and the flags run frames of the handshake and the
// engine's create messages in between. Player infos come and go as the messages ask.
// Every message must be back in the pool afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"

namespace
{

// Turns each input into a short session against Talmor_Server, with the server set up before the
// first record and taken down after the last. A record delivers one message and may then send the
// create messages, step the handshake or restart it, so the input also decides how the two
// interleave. Messages reach Talmor_Server::HandleMessage directly from the input loop, or through
// ServerHandler when the network layer dispatches them. Player infos live in g_xInfos, which the
// server works on and the closing checks read. Those checks must come after the message buffers
// are flushed and before StopServer.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
talmor_server_test::PlayerInfosDouble g_xInfos;

void ServerHandler(Kelto_Message* pxMessage)
{
    Talmor_Server::HandleMessage(pxMessage);
}

// The first byte of a record indexes this table, and WriteSeeds uses bare indices (29 is
// TALMOR_MSGID_LOADOUT_CONFIRM, 23 is TALMOR_MSGID_ACTION_QUERY). Add new IDs at the end: an
// insertion higher up changes the meaning of the seeds and of any stored input.
const u16 g_ausIDs[] = {
    KELTO_MSG_PLAYERCONNECTED,
    KELTO_MSG_PLAYERDISCONNECTED,
    TALMOR_MSGID_SAVECHECKPOINT,
    TALMOR_MSGID_FORCE_UNSCOPED,
    TALMOR_MSGID_FORCE_SCOPED,
    TALMOR_MSGID_FORCE_CROUCH,
    TALMOR_MSGID_FORCE_PRONE,
    TALMOR_MSGID_END_LEVEL,
    TALMOR_MSGID_FORCE_STATE,
    TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT,
    TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT,
    TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION,
    TALMOR_MSGID_DISPLAY_ROUND_STATS,
    TALMOR_MSGID_RETURN_TO_CHECKPOINT,
    TALMOR_MSGID_PLAYERCOMMANDS,
    TALMOR_MSGID_CREATEPLAYERACTOR,
    TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT,
    TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED,
    TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL,
    TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED,
    TALMOR_MSGID_ENTITYDAMAGE_TRAIL,
    TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED,
    TALMOR_MSGID_START_MATCH,
    TALMOR_MSGID_ACTION_QUERY,
    TALMOR_MSGID_ACTION_RESPONSE,
    TALMOR_MSGID_PAUSED,
    TALMOR_MSGID_UNPAUSED,
    TALMOR_MSGID_ROTATE_MAP,
    TALMOR_MSGID_TAGGED,
    TALMOR_MSGID_LOADOUT_CONFIRM,
    TALMOR_MSGID_SYNCHRONISED_BULLETCAM,
};
// StartServer places 1001 on the first machine and 1002 and 1003 on the second; it adds 5000 and
// 1004 to neither, so they act as senders without a machine. Seeds use indices 0 and 1, so those
// two must stay in front.
const u32 g_auSenders[] = {1001, 1002, 1003, KELTO_GUID_SERVER, KELTO_GUID_UNREGISTERED, 5000, 1004, 0xFFFFFFFFu};

void StartServer()
{
    Talmor_Core::ResetState();
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_Core::SetExternalNetwork(true);
    // A fresh double drops the infos and loadouts that the previous input left behind; the address
    // stays the same, so the pointer given to the server remains good.
    g_xInfos = talmor_server_test::PlayerInfosDouble();
    g_xInfos.m_uActorBase = 1000;
    g_xInfos.m_uCapacity = 6;
    Talmor_Server::SetPlayerInfos(&g_xInfos);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &ServerHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Network::AddPlayerToMachine(1001, Kelto_Network::AddMachine(1));
    const s32 iSecond = Kelto_Network::AddMachine(2);
    Kelto_Network::AddPlayerToMachine(1002, iSecond);
    Kelto_Network::AddPlayerToMachine(1003, iSecond);
    Kelto_Network::StartGame();
    // Links the two halves of the handshake: Kelto_Network::SendCreateMessages, run by flag 0x04,
    // reports back to the server through this callback.
    Kelto_Network::SetClientCreationCompleteCallback(&Talmor_Server::OnCreateMessagesSent);
    Talmor_Server::BeginClientInitialisation();
}

void StopServer()
{
    Talmor_Server::SetPlayerInfos(nullptr);
    Talmor_Core::ResetState();
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::Shutdown();
}

void WriteSeeds()
{
    // Writes the four header bytes and then each word with its low byte first. The length must fit
    // one byte, so a record holds at most 63 words (252 bytes); 64 would wrap to a length of 0.
    auto Record = [](std::vector<u8>& rauc, u8 ucID, u8 ucSender, u8 ucFlags, const std::vector<u32>& auWords) {
        rauc.push_back(ucID);
        rauc.push_back(ucSender);
        rauc.push_back(ucFlags);
        rauc.push_back((u8)(auWords.size() * 4));
        for (u32 u : auWords)
            for (u32 b = 0; b < 4; ++b)
                rauc.push_back((u8)(u >> (8 * b)));
    };
    std::vector<u8> aucJoin;
    // Loadout of 1001 from machine 1, a frame, creates sent, connected, frames to the start.
    Record(aucJoin, 29, 0, 0x01, {1001, 1, 2, 3, 4, 5, 6, 2, 0, 7, 1, 8, 2});
    // Flags 0x0D mean machine 1 (0x01), then send the creates (0x04), then run a handshake frame
    // (0x08), in that order after the message is handled.
    Record(aucJoin, 0, 0, 0x01 | 0x04 | 0x08, {1001});
    Record(aucJoin, 0, 0, 0x01 | 0x04 | 0x08, {1001});
    kelto_fuzz::WriteSeed("join", aucJoin);
    std::vector<u8> aucVote;
    Record(aucVote, 29, 0, 0x01, {1001, 0, 0, 0, 0, 0, 0, 0, 0});
    // Sender index 1 is 1002, and machine 2 is the one that holds it, so this seed's senders are
    // truthful; mutation supplies the mismatches.
    Record(aucVote, 29, 1, 0x02, {1002, 0, 0, 0, 0, 0, 0, 0, 0});
    Record(aucVote, 23, 0, 0x01, {2});
    Record(aucVote, 24, 1, 0x02, {0x0102});
    Record(aucVote, 25, 0, 0x01, {});
    Record(aucVote, 26, 1, 0x02, {});
    kelto_fuzz::WriteSeed("vote_and_pause", aucVote);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    size_t uPos = 0;
    // uPos never passes uSize, which keeps the subtraction below from wrapping. One to three bytes
    // left at the end are too few for a header and are ignored.
    while (uPos + 4 <= uSize)
    {
        const u8 ucID = pucData[uPos];
        const u8 ucSender = pucData[uPos + 1];
        const u8 ucFlags = pucData[uPos + 2];
        u32 uLength = pucData[uPos + 3];
        uPos += 4;
        // A length beyond the input is cut to what remains: in a 10-byte input, a first record
        // claiming 200 bytes gets 6, and the loop then ends.
        if (uLength > uSize - uPos)
            uLength = (u32)(uSize - uPos);
        // Bytes past the table become raw game IDs, so 40 gives 0x8028. This also reaches IDs that
        // the table does not name.
        const u16 usID = ucID < KELTO_ARRAY_SIZE(g_ausIDs) ? g_ausIDs[ucID] : (u16)(0x8000u + ucID);
        const u32 uFrom = g_auSenders[ucSender % KELTO_ARRAY_SIZE(g_auSenders)];
        // Set before the message is handled and again for each record, so a refused creation
        // (0x40) lasts for one record only.
        g_xInfos.m_bCreateSucceeds = (ucFlags & 0x40) == 0;
        if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0, uLength ? pucData + uPos : nullptr))
        {
            pxMessage->SetToGuid((ucFlags & 0x20) ? KELTO_GUID_CLIENT : KELTO_GUID_SERVER);
            pxMessage->SetFromGuid(uFrom);
            // Machines 1 and 2 hold the players; 3 is not connected; 0 a local message.
            const s32 iMachine = (ucFlags & 0x03) == 3 ? -1 : (s32)(ucFlags & 0x03);
            if (iMachine != 0)
                pxMessage->SetReceivedFrom(iMachine);
            pxMessage->SetGuaranteedDelivery((ucFlags & 0x10) != 0);
            Talmor_Server::HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        uPos += uLength;
        // Runs even if no message could be allocated. Creates go out before the frame below, so
        // that frame already sees what the callback changed.
        if (ucFlags & 0x04)
            Kelto_Network::SendCreateMessages();
        if (ucFlags & 0x08)
        {
            // The clock moves before the platform update and the handshake step, so both run after
            // the time has advanced.
            g_xClock.m_iNow += 200000000;
            Platform_Update();
            Talmor_Server::UpdateClientInitialisation();
        }
        // A restart comes last in the record, so it can interrupt a handshake at whatever stage
        // the earlier records left it.
        if (ucFlags & 0x80)
            Talmor_Server::BeginClientInitialisation();
    }
    // Messages still waiting in the buffers count as allocated, so they must be released before
    // the pool is counted.
    Kelto_Network::FlushMessageBuffers();
    Kelto_Entity_System::ProcessDeletions();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    // A loadout never holds more than the actor can carry.
    for (const auto& rxInfo : g_xInfos.m_xInfos)
        if (rxInfo.second.xLoadout.GetItemCount() > g_xInfos.m_uCapacity ||
            rxInfo.second.xLoadout.GetNumItemsHeld() > rxInfo.second.xLoadout.GetItemCount())
            __builtin_trap();
    StopServer();
    return 0;
}
