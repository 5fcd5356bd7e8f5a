#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

#include "support/kelto_test_lobby.h"

namespace
{
const u32 PLAYER = 1001;
const u32 OTHER = 1002;
const u32 ACTOR = 10000042;

typedef Kelto_TestLobby TestLobby;

// Destroys an entity at once, as the entity system would.
void KillPlayerinfo(Kelto_Entity* pxEntity)
{
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
}

std::u16string Repeat(u32 uCount, char16_t c = u'n') { return std::u16string(uCount, c); }

// The create data as the wire carries it.
std::vector<u8> CreateBytesPlayerinfo(u32 uPuppet, u32 uFlags, const std::u16string& sName, s32 iTeam, s32 iSlot)
{
    Kelto_TestBytes x;
    x.U32(uPuppet).U32(uFlags);
    for (u32 u = 0; u < 32; ++u)
        x.U16(u < sName.size() ? (u16)sName[u] : 0);
    x.S32(iTeam).S32(iSlot);
    return x.Get();
}

std::vector<u8> DataOf(const Kelto_Message* pxMessage)
{
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    return std::vector<u8>(puc, puc + pxMessage->GetDataSize());
}

Kelto_Message* MakeMessage(u16 usID, const std::vector<u8>& auData, u32 uTo, u32 uFrom)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)auData.size(), TALMOR_ENTITYCLASS_PLAYERINFO);
    if (!auData.empty())
        std::memcpy(pxMessage->GetData(), auData.data(), auData.size());
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    return pxMessage;
}

class PlayerInfoTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Lobby_System::ResetState();
        Talmor_Multiplayer_Game::Initialise();
        // Whatever relays a test before spent.
        Talmor_ClientMessages::ResetRelayBudgets();
        // A dedicated server with two client machines: 1001 on machine 1, 1002 on machine 2.
        ASSERT_TRUE(StartServer(true));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER, 1);
        Kelto_Network::AddPlayerToMachine(OTHER, 2);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        DropLobby();
        Kelto_Lobby_System::ResetState();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_Multiplayer_Game::Shutdown();
        Talmor_Server::ClearActionQuery();
    }
    static Talmor_ServerEntity_PlayerInfo* MakeServer(u32 uGuid, bool bBot = false)
    {
        return Talmor_ServerEntity_PlayerInfo::Create(uGuid, *Talmor_PlayerInfo_Stats::FindOrCreate(uGuid), bBot);
    }
    // A client mirror (GUID OTHER) made from the create message of a server player info of PLAYER.
    static Talmor_ClientEntity_PlayerInfo* MakeMirrorOfServer()
    {
        Talmor_Msg_PlayerInfo_ClientCreate xData;
        MakeServer(PLAYER)->FillCreateData(xData);
        Kelto_Message* pxCreate = MakeMessage(KELTO_MSG_CLIENTCREATE, std::vector<u8>(80, 0), 2, OTHER);
        xData.Write(*pxCreate);
        pxCreate->SetTime(1.0f);
        Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage(pxCreate);
        Kelto_Network::FreeMessage(pxCreate);
        return Talmor_ClientEntity_PlayerInfo::FindByGUID(OTHER);
    }
    static void DropLobby()
    {
        Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
        Kelto_Lobby_System::SetLobby(nullptr);
        delete pxLobby;
    }
    static TestLobby* MakeLobby()
    {
        TestLobby* pxLobby = new TestLobby;
        pxLobby->InitialisePlayers();
        Kelto_Lobby_System::SetLobby(pxLobby);
        return pxLobby;
    }
    static void AddMember(TestLobby* pxLobby, u32 uGuid, const std::u16string& sName)
    {
        Kelto_Lobby_PlayerData x;
        x.uGUID = uGuid;
        x.uClientID = uGuid;
        for (u32 u = 0; u < KELTO_LOBBY_NAME_LENGTH && u < sName.size(); ++u)
            x.awcName[u] = sName[u];
        ASSERT_NE(pxLobby->AddPlayer(x), nullptr);
    }
    // Every message that left for a machine, unpacked.
    std::vector<SeenMessage> TakeSent(s32 iMachine)
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<SeenMessage> ax;
        for (const SentMessage& xSent : m_xPlatform.m_axSent)
        {
            if (xSent.iMachine != iMachine)
                continue;
            ForEachMessageIn(xSent, [&](u16 usID, u32 uTo, u32 uFrom, const u8*, u32) {
                ax.push_back(SeenMessage{usID, uTo, uFrom, xSent.bGuaranteed, {}});
            });
        }
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};

TEST_F(PlayerInfoTest, CreateAndUpdateDataMatchTheWire)
{
    struct Case
    {
        const char* szName;
        bool bLobby;
        u32 uGuid;
        std::u16string sMember; // empty: no member
        bool bBot;
        std::u16string sExpected;
    };
    const Case axCases[] = {
        {"31-unit lobby name", true, PLAYER, Repeat(31), false, Repeat(31)},
        {"unterminated lobby name", true, PLAYER, Repeat(32, u'w'), false, Repeat(31, u'w')},
        {"bot without member", true, 1003, u"", true, u"BOT 1003"},
        {"player without member", true, PLAYER, u"", false, u""},
        {"no lobby, bot", false, 1003, u"", true, u""},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        DropLobby();
        if (x.bLobby)
        {
            TestLobby* pxLobby = MakeLobby();
            if (!x.sMember.empty())
                AddMember(pxLobby, x.uGuid, x.sMember);
        }
        Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(x.uGuid, x.bBot);
        ASSERT_NE(pxInfo, nullptr);
        pxInfo->SetPlayerSlot(Talmor_ServerEntity_PlayerInfo::ChoosePlayerSlot(x.uGuid, 2));
        pxInfo->SetTeam(4);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 80, TALMOR_ENTITYCLASS_PLAYERINFO);
        Talmor_Msg_PlayerInfo_ClientCreate xData;
        pxInfo->FillCreateData(xData);
        xData.Write(*pxMessage);
        EXPECT_EQ(DataOf(pxMessage), CreateBytesPlayerinfo(999, 1, x.sExpected, 4, (s32)(x.uGuid & 1)));
        Kelto_Network::FreeMessage(pxMessage);
        KillPlayerinfo(pxInfo);
        Talmor_PlayerInfo_Stats::DestroyAll();
    }

    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    pxInfo->SetCanRequestActor(false);
    pxInfo->SetHasPauseControl(true);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 8, TALMOR_ENTITYCLASS_PLAYERINFO);
    Talmor_Msg_PlayerInfo_ClientUpdate xUpdate;
    pxInfo->FillUpdateData(xUpdate);
    xUpdate.Write(*pxMessage);
    EXPECT_EQ(DataOf(pxMessage), Kelto_TestBytes().U32(999).U32(2).Get());
    Kelto_Network::FreeMessage(pxMessage);
    Talmor_ServerEntity_PlayerInfo::AllowAllActorRequests();
    EXPECT_TRUE(pxInfo->CanRequestActor());
}

// The server tells its players whether the checkpoint block holds a save; a client's
// pause menu offers the restart from the checkpoint only then.
TEST_F(PlayerInfoTest, UpdateBitTwoFollowsTheServersCheckpointBlock)
{
    Talmor_PlayerProfileLoadAndSave::ResetState();
    Talmor_PlayerProfileLoadAndSave::InstallLoadAndSaveHooks();
    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    const auto Flags = [&] {
        Talmor_Msg_PlayerInfo_ClientUpdate xUpdate;
        pxInfo->FillUpdateData(xUpdate);
        return xUpdate.m_uPlayerInfoFlags;
    };
    Talmor_Game_Core::ClearCheckpointBlock();
    Talmor_Game_Core::Update();
    EXPECT_EQ(Flags(), Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CAN_REQUEST_ACTOR);
    ASSERT_TRUE(Talmor_Game_Core::SaveCheckpointBlock());
    Talmor_Game_Core::Update();
    EXPECT_EQ(Flags(), Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CAN_REQUEST_ACTOR |
                           Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CHECKPOINT_SAVE_EXISTS);
    EXPECT_EQ(Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CHECKPOINT_SAVE_EXISTS, 4u);
    Talmor_Game_Core::ClearCheckpointBlock();
    Talmor_Game_Core::Update();
    EXPECT_EQ(Flags(), Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CAN_REQUEST_ACTOR);
    Talmor_PlayerProfileLoadAndSave::ResetState();
}

TEST_F(PlayerInfoTest, EachMachineGetsTheCreateMessageFromThePlayersGuid)
{
    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    pxInfo->SetPlayerSlot(1);
    pxInfo->SetTeam(4);
    pxInfo->SendCreateMessage(OTHER, true);
    Kelto_Network::FlushMessageBuffers();
    u32 uCreateBytes = 0;
    for (const SentMessage& xSent : m_xPlatform.m_axSent)
        ForEachMessageIn(xSent, [&](u16 usID, u32, u32, const u8*, u32 uSize) {
            if (usID == KELTO_MSG_CLIENTCREATE)
                uCreateBytes = uSize;
        });
    EXPECT_EQ(uCreateBytes, 80u);
    const std::vector<SeenMessage> axSent = TakeSent(2);
    ASSERT_EQ(axSent.size(), 1u);
    EXPECT_EQ(axSent[0].usID, KELTO_MSG_CLIENTCREATE);
    EXPECT_EQ(axSent[0].uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
    EXPECT_EQ(axSent[0].uFrom, PLAYER);
    EXPECT_TRUE(TakeSent(1).empty());

    // A request for the create message is answered to its sender.
    Kelto_Message* pxRequest = MakeMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, {}, PLAYER, PLAYER);
    EXPECT_TRUE(pxInfo->HandleMessage(pxRequest));
    Kelto_Network::FreeMessage(pxRequest);
    const std::vector<SeenMessage> axAnswer = TakeSent(1);
    ASSERT_EQ(axAnswer.size(), 1u);
    EXPECT_EQ(axAnswer[0].usID, KELTO_MSG_CLIENTCREATE);
}

TEST_F(PlayerInfoTest, RelaysByMessageAndSender)
{
    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    enum Sender
    {
        SERVER,
        OWNER,
        ANOTHER
    };
    const u32 TO = PLAYER;
    const u32 FROM = 77;
    struct Case
    {
        u16 usID;
        std::vector<u8> auData;
        Sender eSender;
        bool bPuppet;
        bool bRelayed;
        u32 uTo;
        u32 uFrom;
        bool bGuaranteed;
    };
    std::vector<u8> auToActor(13, 0);
    auToActor[12] = 1;
    const std::vector<u8> auToPlayers(13, 0);
    const Case axCases[] = {
        {KELTO_MSG_TRIGGER_REWARD_EVENT, {}, SERVER, true, true, 2, PLAYER, false},
        {KELTO_MSG_TRIGGER_REWARD_EVENT, {}, OWNER, true, false, 0, 0, false},
        {TALMOR_MSGID_ACTION_RESPONSE, {}, ANOTHER, false, true, 2, PLAYER, false},
        {TALMOR_MSGID_ACTION_QUERY, {}, OWNER, false, true, 2, PLAYER, false},
        {TALMOR_MSGID_FORCE_STATE, auToActor, SERVER, true, true, ACTOR, PLAYER, true},
        {TALMOR_MSGID_FORCE_STATE, auToActor, SERVER, false, false, 0, 0, false},
        {TALMOR_MSGID_FORCE_STATE, auToPlayers, SERVER, false, true, 3, TO, true},
        {TALMOR_MSGID_FORCE_STATE, {}, SERVER, true, true, 3, TO, true},
        {TALMOR_MSGID_FORCE_STATE, auToActor, OWNER, true, false, 0, 0, false},
        {TALMOR_MSGID_FORCE_STATE, auToPlayers, ANOTHER, true, false, 0, 0, false},
        {TALMOR_MSGID_CONVERT_PLAYER_TO_AI, {}, SERVER, true, true, ACTOR, FROM, false},
        {TALMOR_MSGID_CONVERT_AI_TO_PLAYER, {}, SERVER, false, false, 0, 0, false},
        {TALMOR_MSGID_CONVERT_AI_TO_PLAYER, {}, ANOTHER, true, false, 0, 0, false},
        {TALMOR_MSGID_DISABLECONTROLS, {}, SERVER, true, true, 2, ACTOR, false},
        {TALMOR_MSGID_GIVEWEAPON, {}, SERVER, false, true, 2, FROM, false},
        {TALMOR_MSGID_GIVEWEAPON, {}, OWNER, true, false, 0, 0, false},
        {TALMOR_MSGID_LOCKZOOM, {}, ANOTHER, true, false, 0, 0, false},
        {TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, {}, ANOTHER, true, true, 11, PLAYER, false},
        {TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, {}, SERVER, false, true, 11, PLAYER, false},
        {TALMOR_MSGID_START_MATCH, {}, SERVER, false, true, 11, TO, true},
        {TALMOR_MSGID_START_MATCH, {}, OWNER, true, false, 0, 0, false},
        {TALMOR_MSGID_START_MATCH, {}, ANOTHER, false, false, 0, 0, false},
        {TALMOR_MSGID_PLAYERCOMMANDS, {}, OWNER, true, false, 0, 0, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << x.usID << std::dec << " sender " << x.eSender << " puppet "
                                          << x.bPuppet);
        pxInfo->ChangePuppetGuid(x.bPuppet ? ACTOR : KELTO_GUID_UNREGISTERED);
        Kelto_Message* pxMessage = MakeMessage(x.usID, x.auData, TO, FROM);
        if (x.eSender != SERVER)
            pxMessage->SetReceivedFrom(x.eSender == OWNER ? 1 : 2);
        Talmor_PlayerInfo_Relay xRelay{0, 0, false};
        EXPECT_EQ(pxInfo->GetRelay(*pxMessage, xRelay), x.bRelayed);
        if (x.bRelayed)
        {
            EXPECT_EQ(xRelay.m_uTo, x.uTo);
            EXPECT_EQ(xRelay.m_uFrom, x.uFrom);
            EXPECT_EQ(xRelay.m_bGuaranteed, x.bGuaranteed);
        }
        Kelto_Network::FreeMessage(pxMessage);
    }

    // Through the network: the server's START_MATCH reaches the player's machine once, from
    // the server; a client's is dropped.
    pxInfo->ChangePuppetGuid(KELTO_GUID_UNREGISTERED);
    m_xPlatform.m_axSent.clear();
    const std::vector<u8> auStart = Kelto_TestBytes().F32(3.0f).S32(0).S32(0).Get();
    Kelto_Message* pxStart = MakeMessage(TALMOR_MSGID_START_MATCH, auStart, PLAYER, 0);
    EXPECT_TRUE(pxInfo->HandleMessage(pxStart));
    pxStart->SetReceivedFrom(2);
    EXPECT_TRUE(pxInfo->HandleMessage(pxStart));
    Kelto_Network::FreeMessage(pxStart);
    const std::vector<SeenMessage> axSent = TakeSent(1);
    ASSERT_EQ(axSent.size(), 1u);
    EXPECT_EQ(axSent[0].usID, TALMOR_MSGID_START_MATCH);
    EXPECT_EQ(axSent[0].uFrom, (u32)KELTO_GUID_SERVER) << "the server controls the match";
    EXPECT_TRUE(TakeSent(2).empty());
}

// Each row: a message a client machine sends the server player info of 1001 (on machine 1),
// whose actor logs what reaches it; what reaches the actor and what leaves for machines.
// What a client does not send a player info is dropped with a report and changes nothing.
TEST_F(PlayerInfoTest, AClientSteersOnlyItsOwnActorAndAsksOnlyForItself)
{
    // What the player info passes on stays the client's word; the actor double takes all of
    // it, as a player's actor takes its own controls from its player's machine.
    (new TestServerEntity(KeltoEntityClass_TimeTrigger, ACTOR))->m_pfnTakesFromClient = [](const Kelto_Message&) {
        return true;
    };
    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    pxInfo->ChangePuppetGuid(ACTOR);
    MakeServer(OTHER);
    std::vector<u8> aucForceActor(16, 0);
    aucForceActor[Talmor_ServerEntity_PlayerInfo::FORCE_STATE_ACTOR_FLAG_OFFSET] = 1;
    struct Case
    {
        const char* szName;
        u16 usID;
        u32 uFrom;
        s32 iMachine;
        std::vector<u8> aucData;
        std::vector<std::string> asSeen; // reached the actor, or left for a machine
    };
    auto Id = [](u16 usID) { return std::to_string(usID); };
    auto Actor = [](u16 usID) { return "server-entity-" + std::to_string(ACTOR) + " " + std::to_string(usID) + " to " + std::to_string(ACTOR); };
    // A plain environment hit record, its attacker at byte 12.
    auto Impact = [](u32 uAttacker) {
        std::vector<u8> auc(84, 0);
        for (u32 i = 0; i < 4; ++i)
            auc[12 + i] = static_cast<u8>(uAttacker >> (8 * i));
        return auc;
    };
    const Case axCases[] = {
        {"own controls", TALMOR_MSGID_PLAYERCOMMANDS, PLAYER, 1, std::vector<u8>(72, 0), {Actor(TALMOR_MSGID_PLAYERCOMMANDS)}},
        {"own damage request", TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, PLAYER, 1, {}, {Actor(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM)}},
        {"the partner's controls", TALMOR_MSGID_PLAYERCOMMANDS, OTHER, 2, std::vector<u8>(72, 0), {}},
        {"the partner's shot", TALMOR_MSGID_LAUNCH_PROJECTILE, OTHER, 2, {}, {}},
        {"own query", TALMOR_MSGID_ACTION_QUERY, PLAYER, 1, {1}, {"machine-1 " + Id(TALMOR_MSGID_ACTION_QUERY), "machine-2 " + Id(TALMOR_MSGID_ACTION_QUERY)}},
        // It would reach the partner in the partner's own name.
        {"the partner's query to this player", TALMOR_MSGID_ACTION_QUERY, OTHER, 2, {1}, {}},
        {"the partner's answer to this player", TALMOR_MSGID_ACTION_RESPONSE, OTHER, 2, {0, 0}, {}},
        {"a query from an entity GUID", TALMOR_MSGID_ACTION_QUERY, 2000000, 2, {1}, {}},
        {"a create request", KELTO_MSG_CLIENT_REQUESTCREATEMSG, OTHER, 2, {}, {"machine-2 " + Id(KELTO_MSG_CLIENTCREATE)}},
        // A shooter's game sends its impact to its partner's player info too, in its own name.
        {"the partner's environment damage", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, OTHER, 2, {}, {"machine-1 " + Id(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT)}},
        {"own environment damage", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, PLAYER, 1, {}, {"machine-1 " + Id(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED)}},
        // It would reach this player's machine in its own actor's name.
        {"environment damage in this player's actor's name from the partner's machine", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, ACTOR, 2, {}, {}},
        {"environment damage from an entity GUID", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, 2000000, 2, {}, {}},
        {"the partner's environment damage, its record naming the partner", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, OTHER, 2, Impact(OTHER), {"machine-1 " + Id(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT)}},
        {"the partner's environment damage, its record naming this player's actor", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, OTHER, 2, Impact(ACTOR), {}},
        {"a forced state", TALMOR_MSGID_FORCE_STATE, PLAYER, 1, aucForceActor, {}},
        {"a weapon", TALMOR_MSGID_GIVEWEAPON, PLAYER, 1, {}, {}},
        {"a match start", TALMOR_MSGID_START_MATCH, OTHER, 2, std::vector<u8>(12, 0), {}},
        {"a teleport", KELTO_MSGID_TELEPORT_ENTITY, OTHER, 2, {}, {}},
        {"a deactivation", KELTO_MSG_DEACTIVATE, PLAYER, 1, {}, {}},
        {"a hide", KELTO_MSG_HIDE, PLAYER, 1, {}, {}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xPlatform.m_axSent.clear();
        Events().clear();
        Talmor_Server::ClearActionQuery();
        const u32 uRefusedBefore = Kelto_Entity_System::GetNumRefusedClientMessages();
        Kelto_TestAssertCapture xCapture;
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = x.usID;
        xHeader.m_usClassification = TALMOR_ENTITYCLASS_PLAYERINFO;
        xHeader.m_uToGuid = PLAYER;
        xHeader.m_uFromGuid = x.uFrom;
        xHeader.SetDataSize((u32)x.aucData.size());
        Kelto_Network::ReceiveRawMessage(xHeader, x.aucData.empty() ? nullptr : x.aucData.data(), true, x.iMachine);
        Kelto_Network::Update();
        std::vector<std::string> asSeen = TakeEvents();
        Kelto_Network::FlushMessageBuffers();
        for (const SentMessage& xSent : m_xPlatform.m_axSent)
            ForEachMessageIn(xSent, [&](u16 usID, u32, u32, const u8*, u32) {
                asSeen.push_back("machine-" + std::to_string(xSent.iMachine) + " " + std::to_string(usID));
            });
        EXPECT_EQ(asSeen, x.asSeen) << xCapture.Text();
        const bool bDropped = x.asSeen.empty();
        EXPECT_EQ(Kelto_Entity_System::GetNumRefusedClientMessages() - uRefusedBefore, bDropped ? 1u : 0u);
        EXPECT_TRUE(pxInfo->IsActive());
        EXPECT_EQ(pxInfo->GetPuppetGUID(), ACTOR);
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
    Talmor_Server::ClearActionQuery();

    // The relays one machine causes are bounded: a flood of environment damage reaches the
    // player's machine only so fast.
    m_xPlatform.m_axSent.clear();
    Talmor_Server::ResetState();
    for (u32 u = 0; u < 100; ++u)
    {
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT;
        xHeader.m_uToGuid = PLAYER;
        xHeader.m_uFromGuid = OTHER;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 2);
    }
    Kelto_Network::Update();
    const std::vector<SeenMessage> axFlood = TakeSent(1);
    EXPECT_EQ(axFlood.size(), Talmor_ClientMessages::RELAYS_PER_SECOND);
    // Each in its shooter's name, never in this player's own.
    for (const SeenMessage& x : axFlood)
    {
        EXPECT_EQ(x.uFrom, OTHER);
        EXPECT_EQ(x.uTo, (u32)KELTO_GUID_CLIENT);
    }
}

// One query at a time: while the partner has not answered, a second one is not relayed.
TEST_F(PlayerInfoTest, ASecondPendingActionQueryIsDropped)
{
    // The server machine's own client side has no mirror to take the relayed query.
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
    m_xPlatform.m_axSent.clear();
    auto Ask = [&](u32 uFrom, s32 iMachine) {
        Kelto_Message* pxQuery = MakeMessage(TALMOR_MSGID_ACTION_QUERY, {1}, PLAYER, uFrom);
        pxQuery->SetReceivedFrom(iMachine);
        EXPECT_TRUE(pxInfo->HandleMessage(pxQuery));
        Kelto_Network::FreeMessage(pxQuery);
        std::vector<SeenMessage> ax = TakeSent(1);
        const std::vector<SeenMessage> axOther = TakeSent(2);
        ax.insert(ax.end(), axOther.begin(), axOther.end());
        return ax;
    };
    ASSERT_FALSE(Talmor_Server::IsActionQueryPending());
    const std::vector<SeenMessage> axFirst = Ask(OTHER, 2);
    ASSERT_FALSE(axFirst.empty());
    for (const SeenMessage& x : axFirst)
    {
        EXPECT_EQ(x.usID, TALMOR_MSGID_ACTION_QUERY);
        EXPECT_EQ(x.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
        EXPECT_EQ(x.uFrom, PLAYER);
    }
    EXPECT_TRUE(Talmor_Server::IsActionQueryPending());
    EXPECT_EQ(Talmor_Server::GetActionQueryRequester(), OTHER);

    // From the same requester or from the partner: nothing leaves, the requester stays.
    EXPECT_TRUE(Ask(OTHER, 2).empty());
    EXPECT_TRUE(Ask(PLAYER, 1).empty());
    EXPECT_EQ(Talmor_Server::GetActionQueryRequester(), OTHER);

    // Once the query has ended the next one goes out again.
    Talmor_Server::ClearActionQuery();
    EXPECT_EQ(Ask(PLAYER, 1).size(), axFirst.size());
    EXPECT_EQ(Talmor_Server::GetActionQueryRequester(), PLAYER);
}

TEST_F(PlayerInfoTest, DestructionReachesTheActorAndTheMirrorsOnce)
{
    for (bool bPuppet : {false, true})
    {
        SCOPED_TRACE(bPuppet);
        TestServerEntity* pxActor = new TestServerEntity(KeltoEntityClass_TimeTrigger, ACTOR);
        Talmor_ServerEntity_PlayerInfo* pxInfo = MakeServer(PLAYER);
        if (bPuppet)
            pxInfo->ChangePuppetGuid(ACTOR);
        m_xPlatform.m_axSent.clear();
        Events().clear();
        Kelto_Message* pxDestruct = MakeMessage(KELTO_MSG_DESTRUCT, {}, PLAYER, 0);
        EXPECT_TRUE(pxInfo->HandleMessage(pxDestruct));
        Kelto_Network::FreeMessage(pxDestruct);
        Kelto_Network::FlushMessageBuffers();
        // The actor when there is one, then each machine's mirror once.
        std::vector<std::string> asExpected = {"machine-1 2 to 2", "machine-2 2 to 2"};
        if (bPuppet)
            asExpected.insert(asExpected.begin(), "server-entity-10000042 2 to 10000042");
        EXPECT_EQ(TakeEvents(), asExpected);
        Kelto_Entity_System::ProcessDeletions();
        EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER), nullptr);
        KillPlayerinfo(pxActor);
    }
}

TEST_F(PlayerInfoTest, PlayerGuidsAndSlots)
{
    Talmor_ServerEntity_PlayerInfo* pxA = MakeServer(PLAYER);
    Talmor_ServerEntity_PlayerInfo* pxB = MakeServer(OTHER);
    ASSERT_NE(pxA, nullptr);
    ASSERT_NE(pxB, nullptr);
    pxA->ChangePuppetGuid(ACTOR);
    EXPECT_TRUE(Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(PLAYER));
    EXPECT_TRUE(Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(ACTOR));
    EXPECT_FALSE(Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(ACTOR + 1));
    // Player 1002 has no actor: an ownerless shot is still nobody's.
    EXPECT_FALSE(Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(KELTO_GUID_UNREGISTERED));
    EXPECT_FALSE(pxA->HasLivingActor());

    struct SlotCase
    {
        u32 uGuid;
        s32 iMemberSlot;
        s32 iSlot;
    };
    const SlotCase axSlots[] = {{1001, 2, 1}, {1002, 2, 0}, {1001, 0, 0}, {1002, 1, 1}, {1001, 7, 1}, {1002, -3, 0}};
    for (const SlotCase& x : axSlots)
        EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::ChoosePlayerSlot(x.uGuid, x.iMemberSlot), x.iSlot)
            << x.uGuid << " " << x.iMemberSlot;

    // A slot another player holds goes to the free one; the joiner's own entry does not hold it.
    struct FreeCase
    {
        s32 iSlotA, iSlotB; // what PLAYER and OTHER hold
        u32 uGuid;
        s32 iMemberSlot;
        s32 iSlot;
    };
    const FreeCase axFree[] = {
        {0, 0, OTHER, 0, 1},  {1, 1, OTHER, 1, 0},  {0, 0, OTHER, 2, 1}, {1, 1, OTHER, 2, 0},
        {1, 0, OTHER, 0, 0},  {0, 1, PLAYER, 0, 0}, {0, 1, PLAYER, 1, 0}, {0, 1, 1003, 0, 0},
        {1, 0, PLAYER, 0, 1}, {0, 0, PLAYER, 7, 1},
    };
    for (const FreeCase& x : axFree)
    {
        pxA->SetPlayerSlot(x.iSlotA);
        pxB->SetPlayerSlot(x.iSlotB);
        EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::ChooseFreePlayerSlot(x.uGuid, x.iMemberSlot), x.iSlot)
            << x.iSlotA << " " << x.iSlotB << " " << x.uGuid << " " << x.iMemberSlot;
    }
}

TEST_F(PlayerInfoTest, ListsRefuseDuplicatesAndSurviveRemovalWhileIterating)
{
    Talmor_ServerEntity_PlayerInfo* pxA = MakeServer(PLAYER);
    ASSERT_NE(pxA, nullptr);
    EXPECT_EQ(MakeServer(PLAYER), nullptr);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::CreateFromGuid(KELTO_GUID_UNREGISTERED), nullptr);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER), pxA);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(KELTO_GUID_UNREGISTERED), nullptr);
    for (u32 u = 0; u < 20; ++u)
        ASSERT_NE(MakeServer(2000 + u), nullptr);
    u32 uVisited = 0;
    {
        Talmor_ServerEntity_PlayerInfo_It it(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
        for (; !it.IsFinished(); it.Next())
        {
            ++uVisited;
            // Removing the next bin's entries under the walk: they are skipped, not read.
            Talmor_ServerEntity_PlayerInfo* pxCurrent = it.GetCurrent();
            if (pxCurrent->GetGuid() >= 2000 && pxCurrent->GetGuid() % 2 == 0)
                KillPlayerinfo(Talmor_ServerEntity_PlayerInfo::FindByGUID(pxCurrent->GetGuid() + 1));
        }
    }
    EXPECT_EQ(uVisited, 11u);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::GetList().GetNumEntries(), 11u);
}

TEST_F(PlayerInfoTest, ClientMirrorAppliesCreateAndUpdateData)
{
    TestLobby* pxLobby = MakeLobby();
    AddMember(pxLobby, PLAYER, u"Ann");
    Talmor_ServerEntity_PlayerInfo* pxServer = MakeServer(PLAYER);
    pxServer->SetPlayerSlot(1);
    pxServer->SetTeam(4);
    Talmor_Msg_PlayerInfo_ClientCreate xData;
    pxServer->FillCreateData(xData);
    EXPECT_FALSE(pxServer->IsFreezable());

    // The mirror is made from the create message, with its sender's GUID.
    Kelto_Message* pxCreate = MakeMessage(KELTO_MSG_CLIENTCREATE, std::vector<u8>(80, 0), 2, OTHER);
    xData.Write(*pxCreate);
    pxCreate->SetTime(1.0f);
    Kelto_Entity_Client* pxEntity = Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage(pxCreate);
    Kelto_Network::FreeMessage(pxCreate);
    Talmor_ClientEntity_PlayerInfo* pxClient = Talmor_ClientEntity_PlayerInfo::FindByGUID(OTHER);
    ASSERT_NE(pxEntity, nullptr);
    ASSERT_EQ(pxEntity, pxClient);
    EXPECT_EQ(std::u16string(pxClient->GetName()), u"Ann");
    EXPECT_EQ(std::u16string(Talmor_PlayerInfo_Stats::Find(OTHER)->GetPlayerName()), u"Ann");
    EXPECT_EQ(pxClient->GetPlayerSlot(), 1);
    EXPECT_EQ(pxClient->GetTeam(), 4);
    EXPECT_TRUE(pxClient->CanRequestActor());
    EXPECT_EQ(Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 0), OTHER);

    struct Case
    {
        u32 uSize;
        f32 fTime;
        u32 uFlags;
        bool bApplied;
        f32 fStamp;
    };
    const Case axCases[] = {
        {8, 2.0f, 6, true, 2.0f},
        // Older: the flags apply, the stamp and puppet stay.
        {8, 1.5f, 1, true, 2.0f},
        {7, 3.0f, 6, false, 2.0f},
        {0, 3.0f, 6, false, 2.0f},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uSize);
        Kelto_Message* pxUpdate = MakeMessage(KELTO_MSG_CLIENTUPDATE, std::vector<u8>(x.uSize, 0), 2, OTHER);
        pxUpdate->WriteU32(0, ACTOR);
        pxUpdate->WriteU32(4, x.uFlags);
        pxUpdate->SetTime(x.fTime);
        const bool bCanBefore = pxClient->CanRequestActor();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(pxClient->HandleMessage(pxUpdate));
        Kelto_Network::FreeMessage(pxUpdate);
        EXPECT_EQ(pxClient->GetLastUpdateTime(), x.fStamp);
        // No actor exists here, so the puppet stays 999.
        EXPECT_EQ(pxClient->GetPuppetGUID(), (u32)KELTO_GUID_UNREGISTERED);
        if (x.bApplied)
        {
            EXPECT_EQ(pxClient->CanRequestActor(), (x.uFlags & 1) != 0);
            EXPECT_EQ(pxClient->HasPauseControl(), (x.uFlags & 2) != 0);
            EXPECT_EQ(pxClient->CheckpointSaveExists(), (x.uFlags & 4) != 0);
        }
        else
            EXPECT_EQ(pxClient->CanRequestActor(), bCanBefore);
        EXPECT_EQ(xAsserts.Count() > 0, x.uSize > 0 && x.uSize < 8);
    }

    // Short create, kill-score and action messages are reported and not read.
    const struct
    {
        u16 usID;
        u32 uSize;
    } axShort[] = {{KELTO_MSG_CLIENTCREATE, 79}, {TALMOR_MSGID_KILLSCORE, 15}, {TALMOR_MSGID_ACTION_RESPONSE, 1}};
    for (const auto& x : axShort)
    {
        Kelto_Message* pxMessage = MakeMessage(x.usID, std::vector<u8>(x.uSize, 0x41), 2, OTHER);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(pxClient->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_TRUE(xAsserts.Has("needed; dropped")) << x.usID;
    }
    EXPECT_EQ(std::u16string(pxClient->GetName()), u"Ann");

    // A name the length of the field is cut so that it ends inside it.
    pxClient->SetName(Repeat(40).c_str());
    EXPECT_EQ(std::u16string(pxClient->GetName()), Repeat(31));

    // Destruction leaves the team list.
    KillPlayerinfo(pxClient);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetNumPlayersInTeam(0), 0u);
    EXPECT_EQ(Talmor_ClientEntity_PlayerInfo::FindByGUID(OTHER), nullptr);
}

TEST_F(PlayerInfoTest, ChunkVersions)
{
    Talmor_ServerEntity_PlayerInfo* pxWriter = MakeServer(PLAYER);
    pxWriter->ChangePuppetGuid(ACTOR);
    Talmor_Loadout xLoadout;
    const u32 auSelections[6] = {0xB1, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (u32 u = 0; u < 6; ++u)
        xLoadout.auSelections[u] = auSelections[u];
    xLoadout.uConfirmed = 1;
    xLoadout.SetItemCount(2);
    xLoadout.AppendItem(0x1A, 3);
    xLoadout.AppendItem(0x2B, -1); // an infinite quantity
    pxWriter->SetLoadout(xLoadout);
    const std::vector<u8> auChunk = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxWriter->WriteToChunkStream(s); });
    const std::vector<u8> auEntity = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxWriter->Kelto_Entity_Server::WriteToChunkStream(s); });
    const auto Head = [&](u32 uVersion) { return Kelto_TestBytes().U32(uVersion).U32(0).Bytes(auEntity).U32(ACTOR); };
    // The loadout record, version 4: six words, the count, the use byte, the pairs.
    const std::vector<u8> auLoadout = Kelto_TestBytes().U32(4).U32(0xB1).U32(0x11).U32(0x22).U32(0x33).U32(0x44)
                                          .U32(0x55).U32(2).U8(1).U32(0x1A).U32(3).U32(0x2B).U32(0xFFFFFFFFu).Get();
    EXPECT_EQ(auChunk, Head(3).U32(2).Bytes(auLoadout).Get());

    struct Case
    {
        const char* szName;
        std::vector<u8> auData;
        const char* szReport; // null: nothing reported
        bool bLoadout;        // the written loadout is read back; else the loadout stays empty
    };
    const Case axCases[] = {
        {"v3", auChunk, nullptr, true},
        {"v2 holds no loadout", Head(2).U32(2).Get(), nullptr, false},
        {"v1 with its extra word", Head(1).U32(0xDEAD).U32(2).Get(), nullptr, false},
        {"v4 read as v3", Head(4).U32(2).Bytes(auLoadout).Get(), "Invalid player info chunk version.", true},
        {"loadout of an unknown version", Head(3).U32(2).U32(5).Get(), "Unknown chunk version (5)", false},
        {"more items than a loadout holds",
         Head(3).U32(2).U32(4).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(33).U8(1).Get(), "Invalid loadout item count",
         false},
        {"items cut short", Head(3).U32(2).U32(4).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(3).U8(1).U32(7).Get(),
         "Invalid loadout item count", false},
    };
    u32 uGuid = 3000;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerEntity_PlayerInfo* pxReader = MakeServer(uGuid++);
        Kelto_Chunk_Memory_Stream xStream((u32)x.auData.size(), (const void*)x.auData.data());
        Kelto_TestAssertCapture xAsserts;
        pxReader->ReadFromChunkStream(xStream);
        if (x.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(x.szReport));
        }
        else
        {
            EXPECT_EQ(xAsserts.Count(), 0u);
        }
        EXPECT_EQ(pxReader->GetPuppetGUID(), ACTOR);
        const Talmor_Loadout& rxRead = pxReader->GetLoadout();
        const Talmor_Loadout xEmpty;
        const Talmor_Loadout& rxExpected = x.bLoadout ? xLoadout : xEmpty;
        EXPECT_EQ(rxRead.uConfirmed, rxExpected.uConfirmed);
        EXPECT_EQ(std::vector<u32>(rxRead.auSelections, rxRead.auSelections + 6),
                  std::vector<u32>(rxExpected.auSelections, rxExpected.auSelections + 6));
        ASSERT_EQ(rxRead.GetItemCount(), rxExpected.GetItemCount());
        for (u32 u = 0; u < rxRead.GetItemCount(); ++u)
        {
            EXPECT_EQ(rxRead.GetItemHash(u), rxExpected.GetItemHash(u));
            EXPECT_EQ(rxRead.GetItemQuantity(u), rxExpected.GetItemQuantity(u));
        }
        if (x.bLoadout || !x.szReport)
        {
            EXPECT_EQ(xStream.GetPosition(), (u32)x.auData.size());
        }
    }
}

// Records written by older builds: a field a version lacks reads as 0, version 2's
// obsolete byte is skipped.
TEST_F(PlayerInfoTest, OlderLoadoutRecordsRead)
{
    const std::vector<u8> auEntity =
        Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { MakeServer(PLAYER)->Kelto_Entity_Server::WriteToChunkStream(s); });
    struct Case
    {
        const char* szName;
        std::vector<u8> auLoadout;
        u32 auSelections[6];
        u32 uConfirmed;
        u32 uNumItems;
    };
    const Case axCases[] = {
        {"v0: blueprint, rifle, other", Kelto_TestBytes().U32(0).U32(7).U32(8).U32(9).Get(), {7, 8, 0, 9, 0, 0}, 0, 0},
        {"v2: pistol, count, use byte and the obsolete byte",
         Kelto_TestBytes().U32(2).U32(7).U32(8).U32(6).U32(9).U32(1).U8(1).U8(0xEE).U32(0x1A).U32(5).Get(),
         {7, 8, 6, 9, 0, 0},
         1,
         1},
        {"v3: bins", Kelto_TestBytes().U32(3).U32(7).U32(8).U32(6).U32(9).U32(5).U32(0).U8(0).Get(), {7, 8, 6, 9, 5, 0}, 0, 0},
    };
    u32 uGuid = 3100;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        const std::vector<u8> auData =
            Kelto_TestBytes().U32(3).U32(0).Bytes(auEntity).U32(ACTOR).U32(2).Bytes(x.auLoadout).Get();
        Talmor_ServerEntity_PlayerInfo* pxReader = MakeServer(uGuid++);
        Kelto_Chunk_Memory_Stream xStream((u32)auData.size(), (const void*)auData.data());
        Kelto_TestAssertCapture xAsserts;
        pxReader->ReadFromChunkStream(xStream);
        EXPECT_EQ(xAsserts.Count(), 0u);
        EXPECT_EQ(xStream.GetPosition(), (u32)auData.size());
        const Talmor_Loadout& rxRead = pxReader->GetLoadout();
        EXPECT_EQ(std::vector<u32>(rxRead.auSelections, rxRead.auSelections + 6),
                  std::vector<u32>(x.auSelections, x.auSelections + 6));
        EXPECT_EQ(rxRead.uConfirmed, x.uConfirmed);
        EXPECT_EQ(rxRead.GetItemCount(), x.uNumItems);
    }
}

TEST_F(PlayerInfoTest, TheClassIsRegisteredWithItsReplicationDescription)
{
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxServer = Kelto_EntityClass_Registry::GetServerClass(TALMOR_ENTITYCLASS_PLAYERINFO);
    const Kelto_EntityClass_Client* pxClient = Kelto_EntityClass_Registry::GetClientClass(TALMOR_ENTITYCLASS_PLAYERINFO);
    ASSERT_NE(pxServer, nullptr);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxServer->m_pfnCreateServer, &Talmor_ServerEntity_PlayerInfo::CreateFromGuid);
    EXPECT_EQ(pxClient->m_pfnCreateFromCreateMsg, &Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage);

    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(TALMOR_ENTITYCLASS_PLAYERINFO, PLAYER);
    ASSERT_NE(pxEntity, nullptr);
    EXPECT_EQ(pxEntity, Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER));
    EXPECT_NE(Talmor_PlayerInfo_Stats::Find(PLAYER), nullptr);

    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_PLAYERINFO);
    ASSERT_TRUE(Kelto_EntityClass_Registry::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_PLAYERINFO));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_PLAYERINFO);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 2u);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 8u);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(Talmor_Msg_PlayerInfo_ClientUpdate::RegisterFields(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_PLAYERINFO));
        EXPECT_TRUE(xAsserts.Has("already exists"));
    }
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_PLAYERINFO);
    Kelto_EntityClass_Registry::UnregisterAll();
}
} // namespace

TEST_F(PlayerInfoTest, TheMirrorOffersOtherMessagesToItsPuppetsClientActorFirst)
{
    Kelto_Physics_System::Initialise();
    Kelto_Entity_System::SetPendingCreationGuid(ACTOR);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);

    Talmor_ClientEntity_PlayerInfo* pxClient = MakeMirrorOfServer();
    ASSERT_NE(pxClient, nullptr);

    // A forced scope on the puppet shows that the actor's own handler took the message.
    std::vector<u8> aucScope(16, 0);
    aucScope[8] = 1;
    aucScope[10] = 1;
    const struct
    {
        const char* szName;
        u32 uPuppet;
        bool bScoped;
    } axCases[] = {{"no puppet", KELTO_GUID_UNREGISTERED, false}, {"the actor as puppet", ACTOR, true}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Attaching the mirror to the actor is not this test's business: the puppet is set directly.
        pxClient->Kelto_ClientEntity_ActorController::SetPuppetGuid(x.uPuppet);
        Kelto_Message* pxForce = MakeMessage(TALMOR_MSGID_FORCE_STATE, aucScope, OTHER, OTHER);
        pxClient->HandleMessage(pxForce);
        Kelto_Network::FreeMessage(pxForce);
        EXPECT_EQ(pxActor->IsScoped(), x.bScoped);
    }

    KillPlayerinfo(pxClient);
    pxActor->PreDestructionShutdown();
    delete pxActor;
    Kelto_Physics_System::Shutdown();
}

TEST_F(PlayerInfoTest, TheMirrorMakesItsPuppetsClientActorThePlayersOnceThatActorExists)
{
    Kelto_Physics_System::Initialise();
    Talmor_ClientEntity_PlayerInfo* pxClient = MakeMirrorOfServer();
    ASSERT_NE(pxClient, nullptr);

    f32 fTime = 1.0f;
    auto Update = [&](u32 uPuppet) {
        Kelto_Message* pxUpdate = MakeMessage(KELTO_MSG_CLIENTUPDATE, std::vector<u8>(8, 0), 2, OTHER);
        pxUpdate->WriteU32(0, uPuppet);
        fTime += 1.0f;
        pxUpdate->SetTime(fTime);
        pxClient->HandleMessage(pxUpdate);
        Kelto_Network::FreeMessage(pxUpdate);
    };
    // This machine gives actors no player physics; those reports are not this test's business.
    Kelto_TestAssertCapture xAsserts;

    // The actor is not here yet: the puppet waits, and is named again by the next update.
    Update(ACTOR);
    EXPECT_EQ(pxClient->GetPuppetGUID(), (u32)KELTO_GUID_UNREGISTERED);
    Kelto_Entity_System::SetPendingCreationGuid(ACTOR);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxActor->IsPlayer());
    Update(ACTOR);
    EXPECT_EQ(pxClient->GetPuppetGUID(), ACTOR);
    EXPECT_EQ(pxClient->GetActor(), pxActor);
    EXPECT_TRUE(pxActor->IsPlayer());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), OTHER);

    // Letting go of the puppet detaches the actor, which forgets it was a local player's.
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    Update(KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxClient->GetPuppetGUID(), (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxActor->IsLocalPlayer());
    EXPECT_FALSE(xAsserts.Has("Attached actor mismatch"));

    KillPlayerinfo(pxClient);
    pxActor->PreDestructionShutdown();
    delete pxActor;
    Kelto_Physics_System::Shutdown();
}
