/*
 * Exercises player objects on a client and on a server without an external network, then the
 * session table, then the static network utility calls with and without an instance behind them.
 * The player tests run in the shared fixture: a message sent through the network comes back as a
 * line in the event log or as an entry in the platform double's sent list, and the expectations
 * read those. The session and utility tests use no fixture, so they set up and release their own
 * static state. Failures are checked through captured assert texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/kelto_player.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

// A player that logs what it receives and stops there, without passing it to the base handler.
// Kelto_Entity is a virtual base, so this most derived class has to construct it itself, with the
// same class and GUID.
class TestPlayer : public Kelto_Player
{
public:
    TestPlayer(u32 uGuid, bool bAnnounce)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_Player(KeltoEntityClass_TimeTrigger, uGuid, bAnnounce)
    {
    }
    // The tests destroy players directly, by delete or at the end of a scope, so the shutdown step
    // has to run from here.
    ~TestPlayer() override { PreDestructionShutdown(); }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The name carries the player's own GUID and the end of the line the message's
        // destination, so a group message reads "player-1000 ... to 5".
        Events().push_back(Describe(("player-" + std::to_string(GetGuid())).c_str(), pxMessage));
        return true;
    }
};

TEST_F(NetworkFixture, PlayersBuiltWith999TakeConsecutiveGuidsAndAnnounceThemselves)
{
    StartClient(1001);
    // The placeholder GUID is swapped for the next one from the 1001 given to StartClient: 1001
    // here, 1002 for the second. Only this player announces itself, hence the single sent message
    // below.
    TestPlayer* pxFirst = new TestPlayer(KELTO_GUID_UNREGISTERED, true);
    TestPlayer* pxSecond = new TestPlayer(KELTO_GUID_UNREGISTERED, false);
    EXPECT_EQ(pxFirst->GetGuid(), 1001u);
    EXPECT_EQ(pxSecond->GetGuid(), 1002u);
    EXPECT_EQ(Kelto_Player::GetRegistry()->FindEntity(1002), pxSecond);
    Kelto_Network::FlushMessageBuffers();
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    const SentMessage& xSent = m_xPlatform.m_axSent[0];
    EXPECT_EQ(xSent.usID, KELTO_MSG_PLAYERCONNECTED);
    EXPECT_EQ(xSent.uTo, (u32)KELTO_GUID_SERVER);
    EXPECT_TRUE(xSent.bGuaranteed);
    // The data is the new GUID, low byte first: 0x03E9 is 1001.
    EXPECT_EQ(xSent.aucData, (std::vector<u8>{0xE9, 0x03, 0, 0}));

    {
        // Declared before the duplicate, so it outlives it and also covers its destructor, which
        // runs at the closing brace.
        Kelto_TestAssertCapture xCapture;
        TestPlayer xDuplicate(1002, false);
        EXPECT_TRUE(xCapture.Has("Object (GUID 1002) already exists in hashed list"));
    }
    // The duplicate's end did not take the first player's entry with it.
    EXPECT_EQ(Kelto_Player::GetRegistry()->FindEntity(1002), pxSecond);
    delete pxFirst;
    delete pxSecond;
    EXPECT_EQ(Kelto_Player::GetRegistry()->GetNumEntries(), 0u);
}

TEST_F(NetworkFixture, MessagesForPlayersReachThePlayerObjects)
{
    ASSERT_TRUE(StartServer(false, 2));
    TestPlayer xFirst(1000, false);
    TestPlayer xSecond(1001, false);
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    // This destination stands for the sender's own player: it is replaced by 1001 before delivery,
    // while the group destinations below arrive unchanged as 6 and 5.
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYER, 1001);
    EXPECT_EQ(TakeEvents(), (Strings{"player-1001 " + sT + " to 1001"}));
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_OTHER_PLAYERS, 1001);
    EXPECT_EQ(TakeEvents(), (Strings{"player-1000 " + sT + " to 6"}));
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_ALL_PLAYERS, 1001);
    // Sorted because the order in which the players are reached is not part of the expectation.
    Strings asAll = TakeEvents();
    std::sort(asAll.begin(), asAll.end());
    EXPECT_EQ(asAll, (Strings{"player-1000 " + sT + " to 5", "player-1001 " + sT + " to 5"}));
}

TEST(NetworkSession, NamesAreCutAndBlocksFollowTheirSize)
{
    Kelto_Network_Session_System::Initialise(false);
    // Longer than the name field: of 40 characters 31 remain, followed by the terminator.
    std::u16string sName(40, u'n');
    const u8 aucGame[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Kelto_Network_SessionSource xSource;
    xSource.m_szName = sName.c_str();
    xSource.m_apBlocks[1] = aucGame;
    xSource.m_auBlockSizes[1] = 10;
    Kelto_Network_Session_System::SetSession(3, xSource);
    Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession(3);
    ASSERT_NE(pxSession, nullptr);
    EXPECT_EQ(std::u16string(pxSession->m_acName), std::u16string(31, u'n'));
    EXPECT_EQ(pxSession->m_uPing, 999u);
    ASSERT_EQ(pxSession->m_auBlockSizes[1], 10u);
    EXPECT_EQ(pxSession->m_apucBlocks[1][9], 10);
    // The game data shrinks to nothing: its block goes.
    xSource.m_auBlockSizes[1] = 0;
    // The block pointer is still set, so it is the size of 0 alone that removes the block. The
    // session pointer fetched earlier must stay valid across this second call.
    Kelto_Network_Session_System::SetSession(3, xSource);
    EXPECT_EQ(pxSession->m_apucBlocks[1], nullptr);

    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_Network_Session_System::GetSession(16), nullptr);
    EXPECT_TRUE(xCapture.Has("invalid session ID"));
    // Index 3 is in range but empty after this, which gives a different assert from the
    // out-of-range 16.
    Kelto_Network_Session_System::ClearSession(3);
    Kelto_Network_Session_System::GetSession(3);
    EXPECT_TRUE(xCapture.Has("invalid session requested"));
    Kelto_Network_Session_System::Shutdown();
}

TEST(NetUtilities, WithoutAnInstanceTheForwardersAnswerNothing)
{
    Kelto_TestAssertCapture xCapture;
    // Everything below holds only with no instance alive, so the test stops here if one is left
    // over.
    ASSERT_FALSE(Kelto_NetUtilities::HasInstance());
    EXPECT_EQ(Kelto_NetUtilities::GetInstance(), nullptr);
    EXPECT_TRUE(xCapture.Has("Trying to use an Kelto_NetPlayerID before initilising Kelto_NetUtilities API"));
    EXPECT_EQ(Kelto_NetUtilities::GetDefaultPort(), 0u);
    EXPECT_EQ(Kelto_NetUtilities::GetPacketOverhead(), 0u);
    EXPECT_EQ(Kelto_NetUtilities::CreateNetSocket(), nullptr);
    EXPECT_EQ(Kelto_NetPlayerID::GetLocal(), nullptr);
    Kelto_NetPlayerID xID;
    EXPECT_FALSE(Kelto_NetPlayerID::IsLocal(xID));
    EXPECT_TRUE(xCapture.Has("Couldn't get local player ID"));
    EXPECT_EQ(Kelto_NetUtilities::CreateByHash(0x1234ABCDu), nullptr);
    EXPECT_TRUE(xCapture.Has("Failed to create class with hash-ID of 1234ABCD - has it been registered?"));
}

// An implementation that knows its player ID: two IDs are the same when their first two
// words are, whatever the rest holds.
class LocalUtilities : public Kelto_NetUtilities
{
public:
    u32 GetClassHashID() const override { return 0x0B0B0B0Bu; }
    Kelto_NetAddress* GetLoopbackAddress() override { return nullptr; }
    void InitialisePlayerID(Kelto_NetPlayerID* pxID) override { *pxID = Kelto_NetPlayerID(); }
    bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) override
    {
        // Starts from a fresh value so that no word from earlier use of the ID remains; then only
        // the two compared words are set.
        InitialisePlayerID(pxID);
        pxID->m_auWords[0] = 4242;
        pxID->m_auWords[1] = 7;
        return true;
    }
    bool ComparePlayerIDs(const Kelto_NetPlayerID* pxA, const Kelto_NetPlayerID* pxB) override
    {
        return pxA->m_auWords[0] == pxB->m_auWords[0] && pxA->m_auWords[1] == pxB->m_auWords[1];
    }
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool) override { return nullptr; }
    Kelto_ReliableSocket* NewReliableSocket(bool) override { return nullptr; }
    Kelto_NetSocket* NewNetSocket() override { return nullptr; }
    u16 DefaultPort() override { return 3658; }
    u32 PacketOverhead() override { return 28; }
    const char* AddressToString(Kelto_NetAddress, u16) override { return ""; }
    void StringToAddress(const char*, Kelto_NetAddress*, u16*) override {}
};

TEST(NetUtilities, PlayerIDsCompareTheirFirstTwoWords)
{
    // Constructing the object is enough to make it the instance that the static calls reach.
    LocalUtilities xUtilities;
    EXPECT_EQ(Kelto_NetUtilities::GetDefaultPort(), 3658u);
    Kelto_NetPlayerID xID;
    xID.m_auWords[0] = 4242;
    xID.m_auWords[1] = 7;
    // A difference in the last word must not matter, whereas changing word 1 from 7 to 8 below
    // makes the ID foreign.
    xID.m_auWords[9] = 0xFFFFFFFFu;
    EXPECT_TRUE(Kelto_NetPlayerID::IsLocal(xID));
    xID.m_auWords[1] = 8;
    EXPECT_FALSE(Kelto_NetPlayerID::IsLocal(xID));
    static_assert(sizeof(Kelto_NetPlayerID) == 40, "40 bytes in a connection request");
}

} // namespace
