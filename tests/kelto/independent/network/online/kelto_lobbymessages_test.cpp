/*
 * Checks the lobby's wire records byte by byte. For most records a test fills in the fields,
 * writes them out and compares the result with little-endian bytes laid down by hand, then often
 * reads those bytes into a fresh record and writes that again, so that Read and Write must agree
 * with the layout and with each other. The remaining tests cover what a peer may get wrong: text
 * without a terminator, payloads of the wrong size, and team or slot counts beyond the limits. The
 * records are plain values with nothing shared between tests, except the process-wide count of
 * wrong-sized payloads, which is compared as a difference.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// A zero-filled golden record with the listed bytes placed at their offsets.
std::vector<u8> Golden(u32 uSize, std::initializer_list<std::pair<u32, std::vector<u8>>> axRuns)
{
    // The zero fill is also an expectation: a byte that no run covers is padding, and the record
    // has to write it as 0.
    std::vector<u8> au(uSize, 0);
    // Runs are placed in list order, so a later one would overwrite an earlier one where they
    // overlap. The checked access throws if a run reaches past the record's size, so a wrong
    // offset fails the test instead of writing outside the vector.
    for (const auto& xRun : axRuns)
        for (std::size_t u = 0; u < xRun.second.size(); ++u)
            au.at(xRun.first + u) = xRun.second[u];
    return au;
}

// Writes a record into a buffer filled with 0xCD beforehand. A byte that Write leaves out, padding
// included, stays 0xCD and fails the comparison with a golden record, where a zeroed buffer would
// hide it.
template <typename T> std::vector<u8> BytesLobbymessages(const T& x)
{
    std::vector<u8> au(T::kuSize, 0xCD);
    x.Write(au.data());
    return au;
}

// The chat status nested in four of the larger records. Its values differ from one another, so
// that swapped masks or reversed flag bytes show up in each of them.
Kelto_Chat_Status SampleChatStatus()
{
    Kelto_Chat_Status x;
    x.ucVoiceChannelMask = 0x03;
    x.ucTextChannelMask = 0x05;
    x.uMuteFlags = 0x11223344;
    x.ucMicrophoneAttached = 1;
    return x;
}
// The 12 bytes of that sample: the masks at 0 and 1, two bytes of padding, 0x11223344 with its low
// byte first at 4, the microphone byte at 8 and three more bytes of padding.
const std::vector<u8> kauChatStatus = {0x03, 0x05, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x01, 0, 0, 0};

TEST(LobbyRecords, LobbyDataMatchesItsGoldenBytesBothWays)
{
    Kelto_Lobby_Data x;
    x.uPlatformHandle = 0x01020304;
    x.uHostClientID = 0xA0B0C0D0;
    x.ucGameState = 15;
    x.m_ucMaxPlayers = 12;
    x.ucPrivateSlots = 3;
    x.ucNumTeams = 2;
    x.ucAutomatch = 0x85;
    x.ucRound = 7;
    x.usGamePort = 0x1234;
    x.ucAllowJoinInProgress = 1;
    // The values are four bytes apart from offset 20, so index 4 lands at 20 + 4 * 4 = 36. The
    // 32-byte block follows at 40 and ends the record at 72.
    x.xAttributes.auValues[0] = 0x00000001;
    x.xAttributes.auValues[4] = 0xDEADBEEF;
    u8 aucBlock[32];
    for (u8 u = 0; u < 32; ++u)
        aucBlock[u] = static_cast<u8>(0x40 + u);
    x.xAttributes.SetBlock(aucBlock);

    std::vector<u8> auBlock(aucBlock, aucBlock + 32);
    // The run at 8 holds nine bytes and ends at 17. Bytes 17 to 19 are padding before the
    // attributes at 20, and the values between index 0 and index 4 were left at 0.
    const std::vector<u8> auGolden = Golden(72, {{0, {0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0}},
                                                 {8, {15, 12, 3, 2, 0x85, 7, 0x34, 0x12, 1}},
                                                 {20, {1, 0, 0, 0}},
                                                 {36, {0xEF, 0xBE, 0xAD, 0xDE}},
                                                 {40, auBlock}});
    EXPECT_EQ(BytesLobbymessages(x), auGolden);

    Kelto_Lobby_Data xBack;
    xBack.Read(auGolden.data());
    EXPECT_EQ(BytesLobbymessages(xBack), auGolden);
    EXPECT_EQ(xBack.usGamePort, 0x1234);
    EXPECT_TRUE(xBack.xAttributes == x.xAttributes);
    // A change in the block's last byte must already make the attributes differ, so a comparison
    // that stopped short of the end would fail here.
    xBack.xAttributes.aucBlock[31] ^= 1;
    EXPECT_FALSE(xBack.xAttributes == x.xAttributes);
}

TEST(LobbyRecords, PlayerDataMatchesItsGoldenBytesBothWays)
{
    Kelto_Lobby_PlayerData x;
    for (u8 u = 0; u < 24; ++u)
        x.aucConnectIdentity[u] = static_cast<u8>(u + 1);
    x.uGUID = 999;
    x.awcName[0] = u'A';
    x.awcName[1] = u'\x00E9'; // a unit above 0xFF
    x.awcName[2] = u'\x4E2D';
    x.ucReady = 1;
    x.ucInGame = 1;
    x.ucRegistered = 0;
    x.ucGUIDAssigned = 1;
    x.ucTeam = 2;
    for (u8 u = 0; u < 16; ++u)
        x.aucProjectClientData[u] = static_cast<u8>(0x90 + u);
    x.ucProjectServerData = 0x77;
    x.xChatStatus = SampleChatStatus();
    // Negative values pin the sign handling: -3 is the single byte 0xFD, and the slot type of -1
    // below becomes four bytes of 0xFF.
    x.cHostScore = -3;
    x.ucReservedSlots = 2;
    x.ucPartySize = 3;
    x.uClientID = 0x00000102;
    x.uConnectValue1 = 0x0A0B0C0D;
    x.uConnectValue2 = 5;
    x.iSlotType = -1;

    std::vector<u8> auIdentity, auProject;
    for (u8 u = 0; u < 24; ++u)
        auIdentity.push_back(static_cast<u8>(u + 1));
    for (u8 u = 0; u < 16; ++u)
        auProject.push_back(static_cast<u8>(0x90 + u));
    // The name's 32 units take bytes 28 to 91, so the five flag bytes start at 92 and the project
    // data at 97. The 16-byte run at 132 holds four 32-bit values, the slot type last at 144, and
    // bytes 148 to 151 stay 0.
    const std::vector<u8> auGolden =
        Golden(152, {{0, auIdentity},
                     {24, {0xE7, 0x03, 0, 0}},
                     {28, {'A', 0, 0xE9, 0x00, 0x2D, 0x4E}},
                     {92, {1, 1, 0, 1, 2}},
                     {97, auProject},
                     {113, {0x77}},
                     {116, kauChatStatus},
                     {128, {0xFD, 2, 3}},
                     {132, {0x02, 0x01, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}});
    EXPECT_EQ(BytesLobbymessages(x), auGolden);

    Kelto_Lobby_PlayerData xBack;
    xBack.Read(auGolden.data());
    EXPECT_EQ(BytesLobbymessages(xBack), auGolden);
    EXPECT_EQ(xBack.cHostScore, -3);
    EXPECT_EQ(xBack.iSlotType, -1);
    EXPECT_EQ(xBack.xChatStatus, SampleChatStatus());
}

TEST(LobbyRecords, APeersNameWithoutTerminatorIsCutAtItsLastUnit)
{
    std::vector<u8> au(152, 0);
    // Fills all 32 units of the name at offset 28, which leaves no room for a terminator. Read has
    // to give up the last unit for one.
    for (u32 u = 0; u < 32; ++u)
        au[28 + 2 * u] = 'x';
    Kelto_Lobby_PlayerData x;
    x.Read(au.data());
    EXPECT_EQ(x.awcName[30], u'x');
    EXPECT_EQ(x.awcName[31], 0);

    // With 64 equal bytes each unit is 0x7070, so unit 30 shows that the text before the cut
    // arrives unchanged.
    std::vector<u8> auPassword(64, 'p');
    Kelto_Lobby_Password xPassword;
    xPassword.Read(auPassword.data());
    EXPECT_EQ(xPassword.awcPassword[31], 0);
    EXPECT_EQ(xPassword.awcPassword[30], u'\x7070');
}

TEST(LobbyRecords, ClientStatusMatchesItsGoldenBytes)
{
    Kelto_Lobby_ClientStatus x;
    x.ucReady = 1;
    // A 0 between flags that are 1 makes an exchange of neighbouring bytes visible.
    x.ucInGame = 0;
    x.ucRequestedTeam = 4;
    x.ucRegistered = 1;
    for (u8 u = 0; u < 16; ++u)
        x.aucProjectClientData[u] = static_cast<u8>(0xA0 + u);
    x.xChatStatus = SampleChatStatus();
    x.cHostScore = 9;

    // The rows add up to 4 + 16 + 12 + 4 = 36 bytes, the size that the payload test further down
    // takes as right for this record.
    const std::vector<u8> auGolden = {
        0x01, 0x00, 0x04, 0x01,                                                           // ready, in game, team, reg'd
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, // project
        0x03, 0x05, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01, 0x00, 0x00, 0x00,           // chat status
        0x09, 0x00, 0x00, 0x00};                                                          // host score, padding
    EXPECT_EQ(BytesLobbymessages(x), auGolden);
    Kelto_Lobby_ClientStatus xBack;
    xBack.Read(auGolden.data());
    EXPECT_EQ(BytesLobbymessages(xBack), auGolden);
}

TEST(LobbyRecords, PlayerStatusMatchesItsGoldenBytes)
{
    Kelto_Lobby_PlayerStatus x;
    x.uGUID = 0x01020304;
    x.ucGUIDAssigned = 1;
    x.ucReady = 1;
    x.ucInGame = 0;
    x.ucRegistered = 1;
    x.ucTeam = 3;
    for (u8 u = 0; u < 16; ++u)
        x.aucProjectClientData[u] = static_cast<u8>(0xB0 + u);
    x.ucProjectServerData = 0x42;
    x.xChatStatus = SampleChatStatus();
    x.uClientID = 0x99;
    // The lowest value a signed byte can hold, written as 0x80.
    x.cHostScore = -128;
    x.ucReservedSlots = 1;
    x.ucPartySize = 2;

    // The rows add up to 56 bytes. Two bytes of padding after the server data bring the chat
    // status to offset 28, and the client ID follows it at 40.
    const std::vector<u8> auGolden = {
        0x04, 0x03, 0x02, 0x01,                                                           // GUID
        0x01, 0x01, 0x00, 0x01, 0x03,                                                     // assigned, ready, in game, reg'd, team
        0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, // project
        0x42, 0x00, 0x00,                                                                 // server data, padding
        0x03, 0x05, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01, 0x00, 0x00, 0x00,           // chat status
        0x99, 0x00, 0x00, 0x00,                                                           // client ID
        0x80, 0x01, 0x02,                                                                 // score, reserved, party
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};                            // padding
    EXPECT_EQ(BytesLobbymessages(x), auGolden);
    Kelto_Lobby_PlayerStatus xBack;
    xBack.Read(auGolden.data());
    EXPECT_EQ(BytesLobbymessages(xBack), auGolden);
}

TEST(LobbyRecords, TeamsChangedSmallPayloadsAndPasswordMatchTheirGoldenBytes)
{
    Kelto_Lobby_TeamsChanged xTeams;
    xTeams.ucNumTeams = 2;
    xTeams.axEntries[0] = {1, 0x11};
    xTeams.axEntries[1] = {0, 0x0201};
    // Entries are eight bytes each from offset 4, so index 11 lies at 4 + 11 * 8 = 92 and ends the
    // record at 100. It is written although the team count is 2: the count does not shorten the
    // record.
    xTeams.axEntries[11] = {4, 0xFFFFFFFF};
    const std::vector<u8> auTeams = Golden(100, {{0, {2}},
                                                 {4, {1, 0, 0, 0, 0x11, 0, 0, 0}},
                                                 {12, {0, 0, 0, 0, 0x01, 0x02, 0, 0}},
                                                 {92, {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}});
    EXPECT_EQ(BytesLobbymessages(xTeams), auTeams);
    Kelto_Lobby_TeamsChanged xTeamsBack;
    xTeamsBack.Read(auTeams.data());
    EXPECT_EQ(BytesLobbymessages(xTeamsBack), auTeams);

    Kelto_Lobby_RemovePlayer xRemove;
    xRemove.uClientID = 0x0A0B0C0D;
    EXPECT_EQ(BytesLobbymessages(xRemove), (std::vector<u8>{0x0D, 0x0C, 0x0B, 0x0A}));

    Kelto_Lobby_TimerUpdate xTimer;
    xTimer.fSyncedTime = 1.5f; // 0x3FC00000
    EXPECT_EQ(BytesLobbymessages(xTimer), (std::vector<u8>{0x00, 0x00, 0xC0, 0x3F}));
    Kelto_Lobby_TimerUpdate xTimerBack;
    xTimerBack.Read(BytesLobbymessages(xTimer).data());
    EXPECT_EQ(xTimerBack.fSyncedTime, 1.5f);

    Kelto_Lobby_Password xPassword;
    xPassword.awcPassword[0] = u'p';
    xPassword.awcPassword[1] = u'\x0416';
    EXPECT_EQ(BytesLobbymessages(xPassword), Golden(64, {{0, {'p', 0, 0x16, 0x04}}}));
}

// A peer's payload of the wrong size is counted and noted through a limiter (whose notes name both
// sizes), never an assertion report, and not read.
TEST(LobbyRecords, APayloadOfTheWrongSizeIsNotedAndNotRead)
{
    struct Case
    {
        u32 uSize;
        u32 uExpected;
        bool bClientStatus;
    };
    // One byte too few and one too many for both records, since a payload that is too long is
    // refused just like one that is too short.
    const Case axCases[] = {{35, 36, true}, {37, 36, true}, {153, 152, false}, {151, 152, false}};
    // Longer than either record and filled with 1, so a payload read by mistake would stay inside
    // the buffer and turn the team into 1.
    const std::vector<u8> auBody(200, 0x01);
    for (const Case& xCase : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        // The count belongs to the whole process and other tests may have raised it, so only its
        // increase is compared.
        const u32 uRefusedBefore = Kelto_ReliableSocket::GetNumWrongSizedPayloads();
        bool bRead;
        u8 ucUntouched;
        if (xCase.bClientStatus)
        {
            Kelto_Lobby_ClientStatus x;
            bRead = Kelto_Lobby_ReadPayload(xCase.uSize, auBody.data(), x);
            ucUntouched = x.ucRequestedTeam;
        }
        else
        {
            Kelto_Lobby_PlayerData x;
            bRead = Kelto_Lobby_ReadPayload(xCase.uSize, auBody.data(), x);
            ucUntouched = x.ucTeam;
        }
        EXPECT_FALSE(bRead) << xCase.uSize;
        // 4 is the team a new record starts with in both types. Finding it still there shows that
        // the refused payload was not copied in part.
        EXPECT_EQ(ucUntouched, 4) << xCase.uSize;
        EXPECT_EQ(Kelto_ReliableSocket::GetNumWrongSizedPayloads() - uRefusedBefore, 1u) << xCase.uSize;
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        const std::string sText = "Size of data (" + std::to_string(xCase.uSize) + ") does not match type (" +
                                  std::to_string(xCase.uExpected) + ")";
        // The limiter may hold the note back, so its text is checked only when some debug output
        // was captured. The count above has to rise either way.
        if (!xCapture.DebugOutput().empty())
        {
            EXPECT_TRUE(xCapture.Has(sText)) << xCapture.Text();
        }
    }

    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_ClientStatus x;
    // The same bytes are accepted at the exact size, and the team then holds the body's 1. A null
    // payload is refused even with the right size.
    EXPECT_TRUE(Kelto_Lobby_ReadPayload(36, auBody.data(), x));
    EXPECT_EQ(x.ucRequestedTeam, 1);
    EXPECT_FALSE(Kelto_Lobby_ReadPayload(36, nullptr, x));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST(LobbyRecords, MessageNames)
{
    EXPECT_STREQ(Kelto_Lobby_GetOwnMessageName(0), "KELTO_MSG_LOBBY_UPDATE");
    EXPECT_STREQ(Kelto_Lobby_GetOwnMessageName(5), "KELTO_MSG_LOBBY_TEAMS_CHANGED");
    EXPECT_STREQ(Kelto_Lobby_GetOwnMessageName(8), "KELTO_MSG_LOBBY_CHAT_TEXT");
    // Names exist for 0 to 8. The first number past the end and a negative one both give null, so
    // a caller has to check before printing.
    EXPECT_EQ(Kelto_Lobby_GetOwnMessageName(9), nullptr);
    EXPECT_EQ(Kelto_Lobby_GetOwnMessageName(-1), nullptr);
}
} // namespace

namespace
{
TEST(LobbyRecords, AClientTakesNoTeamOrSlotCountBeyondTheLobbysLists)
{
    struct Case
    {
        u8 ucMaxPlayers, ucNumTeams, ucTeam;
        bool bValid;
    };
    // The limits themselves, 12 players and 4 teams, are still valid. The last case has team 3 in
    // a lobby without teams and passes, because a team is measured against the fixed limit of 4
    // and not against the lobby's own count.
    const Case axCases[] = {{12, 4, 4, true}, {13, 2, 0, false}, {8, 5, 0, false}, {8, 2, 5, false}, {8, 2, 200, false},
                            {0, 0, 3, true}};
    for (const Case& c : axCases)
    {
        Kelto_Lobby_Data xData;
        xData.m_ucMaxPlayers = c.ucMaxPlayers;
        xData.ucNumTeams = c.ucNumTeams;
        Kelto_Lobby_PlayerData xPlayer;
        xPlayer.ucTeam = c.ucTeam;
        Kelto_Lobby_PlayerStatus xStatus;
        xStatus.ucTeam = c.ucTeam;
        Kelto_Lobby_TeamsChanged xTeams;
        xTeams.ucNumTeams = c.ucNumTeams;
        // The last entry lies beyond the team count in each case, and a bad team there still makes
        // the record invalid.
        xTeams.axEntries[11].ucTeam = c.ucTeam;
        const bool bTeamOK = c.ucTeam <= 4;
        EXPECT_EQ(xData.IsValid(), c.ucMaxPlayers <= 12 && c.ucNumTeams <= 4) << int(c.ucMaxPlayers);
        EXPECT_EQ(xPlayer.IsValid(), bTeamOK) << int(c.ucTeam);
        EXPECT_EQ(xStatus.IsValid(), bTeamOK) << int(c.ucTeam);
        EXPECT_EQ(xTeams.IsValid(), bTeamOK && c.ucNumTeams <= 4) << int(c.ucTeam) << "/" << int(c.ucNumTeams);
        EXPECT_EQ(xData.IsValid() && xPlayer.IsValid() && xTeams.IsValid(), c.bValid);
    }
}
} // namespace

TEST(LobbyRecords, ConnectAndReconnectDataMatchTheirGoldenBytes)
{
    Kelto_Lobby_ConnectData x;
    for (u8 u = 0; u < 24; ++u)
        x.aucConnectIdentity[u] = static_cast<u8>(0x10 + u);
    x.awcName[0] = u'A';
    x.awcName[1] = 0x0142;
    x.cHostScore = -2;
    x.uPassword = 0x11223344;
    x.ucAdditionalPlayers = 1;
    x.xChatStatus = SampleChatStatus();
    x.aucProjectData[0] = 0x77;
    x.aucProjectData[15] = 0x78;
    x.auPlatform[0] = 0x0A0B0C0D;
    x.auPlatform[1] = 0x01020304;
    x.aucEncipheredPassword[0] = 0x99;
    x.aucEncipheredPassword[63] = 0x98;
    std::vector<u8> auIdentity;
    for (u8 u = 0; u < 24; ++u)
        auIdentity.push_back(static_cast<u8>(0x10 + u));
    // The name takes bytes 24 to 87, with the score behind it at 88 and the 32-bit password value
    // at 92. The enciphered password fills the last 64 bytes, 136 to 199.
    const std::vector<u8> auGolden =
        Golden(200, {{0, auIdentity}, {24, {'A', 0, 0x42, 0x01}}, {88, {0xFE}}, {92, {0x44, 0x33, 0x22, 0x11}},
                     {96, {1}}, {100, kauChatStatus}, {112, {0x77}}, {127, {0x78}}, {128, {0x0D, 0x0C, 0x0B, 0x0A}},
                     {132, {0x04, 0x03, 0x02, 0x01}}, {136, {0x99}}, {199, {0x98}}});
    EXPECT_EQ(BytesLobbymessages(x), auGolden);

    // A name of 32 units arrives terminated in its last unit.
    std::vector<u8> auFullName = auGolden;
    // Only the low bytes are replaced, so unit 1 keeps its high byte 0x01 and becomes 0x015A. The
    // checks look at the last two units.
    for (u32 u = 0; u < 32; ++u)
        auFullName[24 + 2 * u] = 'Z';
    Kelto_Lobby_ConnectData xRead;
    xRead.Read(auFullName.data());
    EXPECT_EQ(xRead.awcName[30], u'Z');
    EXPECT_EQ(xRead.awcName[31], 0);
    EXPECT_EQ(xRead.uPassword, 0x11223344u);
    EXPECT_EQ(xRead.auPlatform[1], 0x01020304u);
    EXPECT_EQ(xRead.xChatStatus, SampleChatStatus());

    Kelto_Lobby_ReconnectData xReconnect;
    xReconnect.aucPlayerID[0] = 0x21;
    xReconnect.aucPlayerID[39] = 0x22;
    xReconnect.ucInGame = 1;
    // The player ID takes bytes 0 to 39 and the in-game byte follows directly at 40, so the run at
    // 39 covers the end of one and the whole of the other. Bytes 41 to 47 are padding.
    EXPECT_EQ(BytesLobbymessages(xReconnect), Golden(48, {{0, {0x21}}, {39, {0x22, 0x01}}}));
}

TEST(LobbyRecords, TheEncipheredPasswordReadsBackTerminated)
{
    u8 auc[64];
    // The text has 40 characters but the 64 bytes hold 32 units, the last of which is the
    // terminator, so the text is cut after 31.
    Kelto_Lobby_EncipherPassword(u"0123456789012345678901234567890123456789", auc);
    char16_t awc[32];
    Kelto_Lobby_DecipherPassword(auc, awc);
    EXPECT_EQ(std::u16string(awc), u"0123456789012345678901234567890") << "31 units survive";
    // These bytes did not come from the encipher call, so what they decipher to does not matter.
    // Only the terminator in the last unit is promised.
    std::vector<u8> auPlain(64, 'x');
    Kelto_Lobby_DecipherPassword(auPlain.data(), awc);
    EXPECT_EQ(awc[31], 0) << "whatever arrives ends in a terminator";
}
