// Reads arbitrary bytes as remote input to the player infos. The first byte picks
// the reader: the server player info's message handler, the client mirror's, the
// server player info's chunk reader or the statistics record's; for the handlers
// it also picks the sending machine and whether the player has an actor. For the
// handlers the next two bytes pick the message (an index into the IDs the player
// infos handle, or a raw ID) and the rest is the message's data. Every message must
// be back in the pool afterwards.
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
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

const u32 PLAYER = 1001;
const u32 OTHER = 1002;
// Given to the player as its puppet GUID when the mode byte has bit 0x20. This code creates no
// entity under it.
const u32 ACTOR = 10000042;

// The position in this table is part of the input format: the seeds name messages by index, such
// as 3 for KELTO_MSG_CLIENTCREATE and 16 for TALMOR_MSGID_KILLSCORE. Reordering it changes what
// saved inputs mean.
const u16 g_ausIDs[] = {
    KELTO_MSG_DESTRUCT, KELTO_MSG_TRIGGER_REWARD_EVENT, KELTO_MSG_CLIENTUPDATE, KELTO_MSG_CLIENTCREATE,
    KELTO_MSG_CLIENT_REQUESTCREATEMSG, KELTO_MSG_HIDE, KELTO_MSG_MOVE_START, TALMOR_MSGID_FORCE_STATE,
    TALMOR_MSGID_CONVERT_PLAYER_TO_AI, TALMOR_MSGID_CONVERT_AI_TO_PLAYER, TALMOR_MSGID_DISABLECONTROLS,
    TALMOR_MSGID_GIVEWEAPON, TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, TALMOR_MSGID_START_MATCH,
    TALMOR_MSGID_ACTION_QUERY, TALMOR_MSGID_ACTION_RESPONSE, TALMOR_MSGID_KILLSCORE, TALMOR_MSGID_PLAYERCOMMANDS,
};
const u32 NUM_IDS = sizeof(g_ausIDs) / sizeof(g_ausIDs[0]);

// Runs for each input, so every one starts with a new network holding the same two players, each
// on a machine of its own.
void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Network::AddPlayerToMachine(PLAYER, Kelto_Network::AddMachine(1));
    Kelto_Network::AddPlayerToMachine(OTHER, Kelto_Network::AddMachine(1));
}

// Undoes one input. The entities go first, while the network is still up and before the statistics
// records that the player info was created with. The multiplayer game is started again here
// because StartServer does not do it.
void StopServer()
{
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Network::Shutdown();
    Talmor_PlayerInfo_Stats::DestroyAll();
    Talmor_Multiplayer_Game::Shutdown();
    Talmor_Multiplayer_Game::Initialise();
}

// Builds the client's copy by the network's own route: the server fills its create data, the data
// is written into a message, and the client class creates itself from that. Returns null when no
// message can be allocated or the creation is refused.
Talmor_ClientEntity_PlayerInfo* MakeMirror(Talmor_ServerEntity_PlayerInfo& rxServer)
{
    Talmor_Msg_PlayerInfo_ClientCreate xData;
    rxServer.FillCreateData(xData);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, Talmor_Msg_PlayerInfo_ClientCreate::SIZE,
                                                             TALMOR_ENTITYCLASS_PLAYERINFO);
    if (!pxCreate)
        return nullptr;
    xData.Write(*pxCreate);
    pxCreate->SetFromGuid(rxServer.GetGuid());
    pxCreate->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    Kelto_Entity_Client* pxEntity = Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage(pxCreate);
    // Freed before the result is looked at, so the message returns to the pool on success and on
    // failure.
    Kelto_Network::FreeMessage(pxCreate);
    // The creation gives back a base pointer, so the typed one is found through the GUID the
    // mirror shares with the server entity.
    return pxEntity ? Talmor_ClientEntity_PlayerInfo::FindByGUID(rxServer.GetGuid()) : nullptr;
}

// Handler seeds start with the mode byte and a two-byte message pick, low byte first. The chunk
// seeds have no pick, so their data starts at the second byte.
void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    std::vector<u8> auCreate = {0x01, 3, 0};
    // Three header bytes and 80 zeroed data bytes. The indices below count the header, so
    // auCreate[11] is data byte 8.
    auCreate.resize(3 + 80, 0);
    auCreate[3] = 0xE7;
    auCreate[4] = 0x03;
    auCreate[7 + 1] = 1;
    auCreate[11] = 'A';
    Seed("client_create", auCreate);
    Seed("client_update", {0x01, 2, 0, 0x42, 0, 0x98, 0, 7, 0, 0, 0});
    Seed("client_killscore", {0x01, 16, 0, 7, 0, 0, 0, 0, 0, 0xC8, 0x42, 1, 0, 0, 0, 1, 0, 0, 0});
    // Mode 0x24 picks the server handler (low bits 0), gives the player an actor (0x20) and marks
    // the message as received from machine 1 (bit 4 set, bit 8 clear). Index 7 is
    // TALMOR_MSGID_FORCE_STATE.
    Seed("server_forcestate", {0x24, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // Mode 0x0C has bits 4 and 8 set, so the message counts as received from machine 2. Without
    // 0x20 the player has no actor.
    Seed("server_startmatch_remote", {0x0C, 13, 0, 0, 0, 0x40, 0x40});
    Seed("server_chunk_v1", {0x02, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0});
    Seed("stats_chunk_v1", {0x03, 1, 0, 0, 0, 5, 0, 0, 0});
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
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    // The bits overlap in use: 1 and 2 pick the reader, 4 and 8 the receiving machine, 0x20 the
    // actor and 0x40 the sender, while the whole upper half also becomes the message time.
    const u8 ucMode = pucData[0];
    Talmor_ServerEntity_PlayerInfo* pxServer =
        Talmor_ServerEntity_PlayerInfo::Create(PLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER), false);
    // Done before the mirror is made, so that its create data is filled from a player that already
    // has the puppet.
    if (ucMode & 0x20)
        pxServer->ChangePuppetGuid(ACTOR);
    Talmor_ClientEntity_PlayerInfo* pxClient = MakeMirror(*pxServer);

    const u8* pucRest = pucData + 1;
    size_t uRest = uSize - 1;
    switch (ucMode & 3)
    {
    case 0:
    case 1:
    {
        // Too short to name a message. The break still leads through the frame, the pool check and
        // StopServer.
        if (uRest < 2)
            break;
        const u16 usPick = (u16)(pucRest[0] | (pucRest[1] << 8));
        // Picks below 18 index the table and others are used as the ID itself: bytes 3, 0 give
        // KELTO_MSG_CLIENTCREATE, while 0x42, 0 gives raw ID 66. A raw ID below 18 can therefore
        // not be reached.
        const u16 usID = usPick < NUM_IDS ? g_ausIDs[usPick] : usPick;
        pucRest += 2;
        uRest -= 2;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)uRest, TALMOR_ENTITYCLASS_PLAYERINFO);
        if (!pxMessage)
            break;
        if (uRest)
            std::memcpy(pxMessage->GetData(), pucRest, uRest);
        pxMessage->SetToGuid(PLAYER);
        pxMessage->SetFromGuid((ucMode & 0x40) ? OTHER : PLAYER);
        pxMessage->SetTime((f32)(ucMode >> 4));
        // Without bit 4 the message keeps the origin it was allocated with, so that case is tried
        // as well.
        if (ucMode & 4)
            pxMessage->SetReceivedFrom((ucMode >> 3) & 1 ? 2 : 1);
        // When the mirror could not be made, a client message is handed to nobody but is still
        // freed below.
        if ((ucMode & 3) == 0)
            pxServer->HandleMessage(pxMessage);
        else if (pxClient)
            pxClient->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        break;
    }
    case 2:
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& xStream) { pxServer->ReadFromChunkStream(xStream); });
        break;
    default:
        kelto_fuzz::ReadInChunk(pucRest, uRest,
                                [&](Kelto_Chunk_Stream& xStream) { pxServer->GetStats().ReadFromChunkStream(xStream); });
        break;
    }
    g_xClock.m_iNow += 16000000;
    Platform_Update();
    Kelto_Network::Update();
    // Messages that the handlers queued, and entities they marked for deletion, have to be dealt
    // with before the count, or they would show up as leaks.
    Kelto_Network::FlushMessageBuffers();
    Kelto_Entity_System::ProcessDeletions();
    // Compared with zero rather than an earlier count, as the network was started for this input.
    // It must be read before StopServer shuts the network down.
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    StopServer();
    return 0;
}
