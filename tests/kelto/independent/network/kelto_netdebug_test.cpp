/*
 * Drives the network statistics and the message log from traffic in to results out: messages enter
 * through Record or real sends, ClosePeriod moves time on, and the outcome is read back from
 * stores, key lists, log files, console answers or drawn shapes. Statistics, log settings, console
 * and lobby are shared by the whole process, so the fixtures put them back after a test and the
 * tests set up what they need. NetDebugTest covers counting, periods, files and console items.
 * NetDebugDrawingTest builds on it, renders one frame at a time and decodes the frame list into
 * rectangles and lines whose pixels can be computed by hand.
 */
#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_debugtext.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfilemanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/kelto_netdebug_internal.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "support/kelto_test_lobby.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

std::string LogPath(const char* szName) { return std::string(Kelto_LogFile_GetDirectory()) + "/" + szName; }

std::string ReadFile(const std::string& sPath)
{
    // Binary mode keeps the carriage returns, so the length of the text equals the length of the
    // file; LogTail uses that length as an offset. A file that does not open gives an empty
    // string.
    std::ifstream xFile(sPath, std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}

// The lines of a text the log service wrote (carriage return and line feed).
Strings Lines(const std::string& sText)
{
    Strings as;
    std::string sLine;
    for (char c : sText)
    {
        // Carriage returns are dropped wherever they stand: "a\r\nb" gives the two lines "a" and
        // "b".
        if (c == '\r')
            continue;
        if (c == '\n')
        {
            as.push_back(sLine);
            sLine.clear();
        }
        else
        {
            sLine += c;
        }
    }
    // A last line without a line feed still counts, while a text that ends in one adds no empty
    // line.
    if (!sLine.empty())
        as.push_back(sLine);
    return as;
}

// What a log file gained since a mark.
struct LogTail
{
    // The service empties a file at its first opening in a run: that happens before the mark.
    explicit LogTail(const char* szName)
        : sPath(LogPath(szName)), uMark((Kelto_LogFile_Open(("logfiles\\" + std::string(szName)).c_str()),
                                         ReadFile(sPath).size()))
    {
    }
    // Reads the whole file again on each call, so it can be asked once the traffic is through,
    // also after logging was switched off.
    Strings New() const
    {
        const std::string sText = ReadFile(sPath);
        // The comparison also guards substr, which throws when its start lies beyond the end of
        // the text. A file that has not grown gives no lines.
        return Lines(sText.size() > uMark ? sText.substr(uMark) : std::string());
    }
    // Must stay declared before uMark: members are initialised in the order of their declaration,
    // and the initialiser of uMark reads this path.
    std::string sPath;
    // Size of the file in bytes when the object was made. The comma expression in the constructor
    // opens the log first and measures second; the other way round, the mark could count old text
    // that the opening then throws away.
    std::size_t uMark;
};

// A pattern has to cover the whole line, not just a part of it. That is why a row with two value
// columns is not counted by the pattern for one column.
std::size_t CountMatching(const Strings& as, const char* szPattern)
{
    const std::regex xPattern(szPattern);
    return (std::size_t)std::count_if(as.begin(), as.end(),
                                      [&](const std::string& s) { return std::regex_match(s, xPattern); });
}

// The output callback receives nothing but the line, so it has no other place than a global to
// leave what it captured.
std::vector<std::u16string> g_asConsoleLines;
void CaptureConsoleLine(const Kelto_UnicodeChar* wszLine) { g_asConsoleLines.push_back(wszLine); }

Strings RunConsoleLine(const char16_t* wszLine)
{
    // Without this the answer would still hold the lines of the previous command.
    g_asConsoleLines.clear();
    // The result flag is taken but not used; the tests judge a command by the text it prints and
    // by the state it leaves.
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, CaptureConsoleLine);
    Strings as;
    // Each 16-bit unit is cut down to one char, which is exact for plain ASCII answers only.
    for (const std::u16string& s : g_asConsoleLines)
        as.push_back(std::string(s.begin(), s.end()));
    return as;
}

bool Contains(const Strings& as, const std::string& s) { return std::find(as.begin(), as.end(), s) != as.end(); }

// Fixture for the statistics tests. The static helpers wrap the calls of the statistics with
// defaults that match what is followed after TearDown: UDP traffic, sent, not guaranteed.
class NetDebugTest : public NetworkFixture
{
protected:
    void TearDown() override
    {
        // Both switches go off before the stores are shut down, and the base fixture comes last
        // because the calls above it still work on the network's settings.
        Kelto_NetDebug::SetLoggingEnabled(false);
        Kelto_NetDebug::SetEnabled(false);
        Kelto_NetDebug::SetPaused(false);
        // The transport can only be flipped here, not set, so the current type is asked first. An
        // unconditional flip would hand TCP to the next test whenever this one had stayed on UDP.
        if (Kelto_NetDebug::GetTransportType() != KELTO_NETDEBUG_TRANSPORT_UDP)
            Kelto_NetDebug::ToggleTransportType();
        Kelto_NetDebug::Shutdown();
        Kelto_NetDebug::SetDisplayMode(0);
        // ClosePeriod counts on this length: its default step of 0.3 s is just longer than 0.25 s.
        Kelto_NetDebug::SetMonitorPeriod(0.25f);
        Kelto_NetDebug::SetMachineReader(nullptr);
        // Level none, sent messages followed, received ones not. PacketLossAndKilobits runs
        // without this fixture and expects these directions.
        Kelto_Network::SetMsgLogLevel(MSG_LOG_LEVEL_NONE, true, false);
        NetworkFixture::TearDown();
    }

    // A server whose machine 1 holds player 1001.
    void StartServerWithOneClient()
    {
        // The fatal checks need a function that returns void, and a failure leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(StartServer(true, 0, 4));
        // The argument is not the number of the machine: further calls with the same 1 answer 2
        // and 3, as RemovePlayerFindsTheListedNames shows.
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }

    static void SendTwoGuaranteedToPlayer1001()
    {
        for (u32 u = 0; u < 2; ++u)
        {
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 4 * u, 0);
            ASSERT_NE(pxMessage, nullptr);
            pxMessage->SetToGuid(KELTO_GUID_PLAYERS_CLIENTMACHINE);
            pxMessage->SetFromGuid(1001);
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Network::SendMessage(pxMessage, true, false);
        }
        // The two messages go out here together, as one packed message with two entries. The log
        // tests count on that: one line for the container, two when it is expanded.
        Kelto_Network::FlushMessageBuffers();
    }

    // With the defaults this is a message that gets counted. Direction 0 means sent and 1
    // received.
    static void Record(s32 iMsgID, u32 uClassification, u32 uSize, bool bGuaranteed = false,
                       s32 eTransport = KELTO_NETDEBUG_TRANSPORT_UDP, s32 iDirection = 0)
    {
        Kelto_NetDebug::RecordMessage(iMsgID, uClassification, uSize, bGuaranteed, false, eTransport, iDirection);
    }

    // Messages of the key in the period now running. An unknown key and a key without traffic both
    // give 0, so tests that must tell them apart ask FindPacketData for nullptr. After a period
    // closes, its numbers sit at the other index.
    static u32 Count(u32 uMode, s32 iKey)
    {
        const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(uMode, iKey);
        return pxData ? pxData->axCounter[Kelto_NetDebug::GetCurrentPeriodIndex()].uCount : 0;
    }

    // Keys in the order in which they were first seen, copied out so that a test can compare the
    // whole list at once.
    static std::vector<s32> Keys(u32 uMode)
    {
        std::vector<s32> ai;
        const Kelto_NetDebug_KeyList& rxKeys = Kelto_NetDebug::GetKeyList(uMode);
        for (u32 u = 0; u < rxKeys.GetSize(); ++u)
            ai.push_back(rxKeys[u]);
        return ai;
    }

    // Walks the store by index and so shows its sorting, which differs from the order Keys gives.
    static std::vector<s32> StoreOrder(u32 uMode)
    {
        std::vector<s32> ai;
        const Kelto_NetDebug_PacketStore& rxStore = Kelto_NetDebug::GetPacketStore(uMode);
        for (u32 u = 0; u < rxStore.GetSize(); ++u)
            ai.push_back(rxStore[u].iKey);
        return ai;
    }

    // Lets one more monitor period (0.25 s) pass and closes it.
    void ClosePeriod(f64 dSeconds = 0.3)
    {
        // The clock has to move before Update looks at it. The default step ends a period with one
        // call; a step of 0.02, as the graph test uses, mostly just adds a frame to the history.
        Frame(dSeconds);
        Kelto_NetDebug::Update();
    }
};

// ---------------------------------------------------------------------------
// Message log

TEST_F(NetDebugTest, ReceivedLogIsOpenedOnlyAboveLevelZeroAndOnlyOnce)
{
    StartServerWithOneClient();
    const std::string sPath = LogPath("network_msgs_received.log");
    Kelto_Message_RawHeader xHeader;
    xHeader.m_usID = KELTO_MSG_TRIGGER;
    xHeader.m_uToGuid = KELTO_GUID_SERVER;
    xHeader.m_uFromGuid = 1001;

    // Other logs may be open already, so the test compares with this count and not with 0.
    const u32 uOpen = Kelto_LogFile_Manager::GetInstance().GetNumOpenFiles();
    Kelto_Network::SetMsgLogLevel(MSG_LOG_LEVEL_NONE, false, true);
    // This message arrives at level none and must leave no trace; the line count further down
    // would show it.
    Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 1);
    EXPECT_EQ(Kelto_LogFile_Manager::GetInstance().GetNumOpenFiles(), uOpen) << "level 0 opens nothing";

    Kelto_Network::SetMsgLogLevel(MSG_LOG_LEVEL_HEADER_ONLY, false, true);
    // The file opens with the setting itself, before a message has arrived under it.
    EXPECT_EQ(Kelto_LogFile_Manager::GetInstance().GetNumOpenFiles(), uOpen + 1);
    // Moves to another frame, whose number the heading line must carry.
    Frame(0.02);
    Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 1);
    // A second setting keeps what the file holds.
    Kelto_Network::SetMsgLogLevel(MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES, false, true);
    const Strings asLines = Lines(ReadFile(sPath));
    // One heading and one message. The message received at level none is missing, and raising the
    // level again has neither emptied the file nor written to it.
    ASSERT_EQ(asLines.size(), 2u) << ReadFile(sPath);
    EXPECT_EQ(asLines[0], "Frame " + std::to_string(Kelto_Timers::GetFrameNumber()));
    // Received messages carry no machine marker.
    EXPECT_TRUE(std::regex_match(asLines[1], std::regex(R"( *-?[0-9]+\.[0-9]{2}: \([0-9]+, KELTO_MSG_TRIGGER, \) 1001 -> KELTO_GUID_SERVER)")))
        << asLines[1];
}

TEST_F(NetDebugTest, SentPackedMessageIsOneLineAtLevelOneAndExpandedAtLevelTwo)
{
    StartServerWithOneClient();
    const struct Case
    {
        u32 uLevel;
        std::size_t uEntryLines;
    } axCases[] = {{MSG_LOG_LEVEL_HEADER_ONLY, 0}, {MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES, 2}};
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.uLevel);
        Kelto_Network::SetMsgLogLevel(rxCase.uLevel, true, false);
        // A fresh frame for each case, so that each one starts with its own heading.
        Frame(0.02);
        // The mark is set after the frame step and before the traffic, which keeps the lines of
        // the previous case out.
        const LogTail xTail("network_msgs.log");
        SendTwoGuaranteedToPlayer1001();
        const Strings asNew = xTail.New();
        ASSERT_FALSE(asNew.empty());
        EXPECT_EQ(asNew[0], "Frame " + std::to_string(Kelto_Timers::GetFrameNumber()));
        // The pattern ends in a blank, and the whole line must match: the line of the container
        // names no receiver after the arrow.
        EXPECT_EQ(CountMatching(asNew, R"( *-?[0-9]+\.[0-9]{2} !->  1: \([0-9]+, KELTO_MSG_PACKEDMESSAGES, \) KELTO_GUID_SERVER -> )"),
                  1u);
        // Entries are indented by 16 blanks and carry no time, which sets them apart from the line
        // of their container.
        EXPECT_EQ(CountMatching(asNew, R"( {16}\([0-9]+, KELTO_MSG_TRIGGER, \) 1001 -> KELTO_GUID_CLIENT)"),
                  rxCase.uEntryLines);
        // Heading, container line and entries: 2 lines at the first level, 4 at the second.
        // Anything else the log wrote would show here.
        EXPECT_EQ(asNew.size(), 2u + rxCase.uEntryLines);
    }
}

TEST_F(NetDebugTest, LoggedMessagesReachTheStatisticsOneByOne)
{
    StartServerWithOneClient();
    // Switching the statistics on turns the message log up to its fullest level.
    Kelto_NetDebug::SetEnabled(true);
    EXPECT_EQ(Kelto_Network::GetMsgLogLevel(), (u32)MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS);
    Kelto_NetDebug::SetDisplayMode(3);
    // Real sends instead of Record: the statistics are fed by the message log as it takes the
    // packed message apart.
    SendTwoGuaranteedToPlayer1001();
    EXPECT_EQ(Count(3, KELTO_MSG_TRIGGER), 2u);
    EXPECT_EQ(Count(3, KELTO_NETDEBUG_KEY_ALL_GUARANTEED), 2u);
    // The container adds nothing of its own, otherwise its bytes would be counted a second time
    // along with those of its entries.
    EXPECT_EQ(Count(3, KELTO_MSG_PACKEDMESSAGES), 0u);
    // Switching off gives the log its own settings back.
    Kelto_NetDebug::SetEnabled(false);
    EXPECT_EQ(Kelto_Network::GetMsgLogLevel(), (u32)MSG_LOG_LEVEL_NONE);
}

// ---------------------------------------------------------------------------
// Counting

TEST_F(NetDebugTest, MessagesAreCountedByIdGuaranteedAndEntityKey)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetDisplayMode(3);
    // One guaranteed message touches three records: key 10 and the key for all guaranteed ones in
    // the store by message (mode 3), and key 5 in the store by entity (mode 4).
    Record(10, 5, 100, true);
    // A packed message is skipped altogether, so although it is guaranteed, the count of all
    // guaranteed messages stays at 1.
    Record(KELTO_MSG_PACKEDMESSAGES, 0, 50, true);
    // Class 0 does not become key 0 for this message ID but the special key for packed net
    // messages; the next one, with class 7, is filed under 7 like other traffic.
    Record(KELTO_MSG_NETMSGUPDATE, 0, 30);
    Record(KELTO_MSG_NETMSGUPDATE, 7, 30);
    // Not followed: received while the log leaves received messages out, and the other transport.
    Record(11, 5, 40, false, KELTO_NETDEBUG_TRANSPORT_UDP, 1);
    Record(12, 5, 40, false, KELTO_NETDEBUG_TRANSPORT_TCP, 0);

    EXPECT_EQ(Count(3, 10), 1u);
    EXPECT_EQ(Count(3, KELTO_NETDEBUG_KEY_ALL_GUARANTEED), 1u);
    EXPECT_EQ(Count(3, KELTO_MSG_NETMSGUPDATE), 2u);
    EXPECT_EQ(Count(4, 5), 1u) << "once by entity";
    EXPECT_EQ(Count(4, KELTO_NETDEBUG_KEY_PACKED_NETMSG), 1u);
    EXPECT_EQ(Count(4, 7), 1u);
    EXPECT_EQ(Count(4, 0), 0u);
    // Asks for nullptr and not for a count of 0: a message that is not followed must not even
    // create a record, as it would take one of the limited places.
    EXPECT_EQ(Kelto_NetDebug::FindPacketData(3, KELTO_MSG_PACKEDMESSAGES), nullptr);
    EXPECT_EQ(Kelto_NetDebug::FindPacketData(3, 11), nullptr);
    EXPECT_EQ(Kelto_NetDebug::FindPacketData(3, 12), nullptr);

    const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(3, 10);
    ASSERT_NE(pxData, nullptr);
    EXPECT_TRUE(pxData->bGuaranteed);
    EXPECT_EQ(pxData->axCounter[Kelto_NetDebug::GetCurrentPeriodIndex()].uTotalBytes, 100u);

    // Stores sort the special keys last; key lists keep the order of first sight.
    EXPECT_EQ(StoreOrder(3), (std::vector<s32>{10, KELTO_MSG_NETMSGUPDATE, -1}));
    // Message 10 brings in its own key and then -1, both before the net message update arrives.
    // The store moves -1 behind the ordinary keys, the key list leaves it second.
    EXPECT_EQ(Keys(3), (std::vector<s32>{10, -1, KELTO_MSG_NETMSGUPDATE}));
    EXPECT_EQ(StoreOrder(4), (std::vector<s32>{5, 7, -2}));
    // Class 5 first, then -2 from the net message without a class, then 7. In the store above, -2
    // stands last.
    EXPECT_EQ(Keys(4), (std::vector<s32>{5, -2, 7}));
}

TEST_F(NetDebugTest, TheTwentySixthKeyIsRefusedEveryTime)
{
    Kelto_NetDebug::SetEnabled(true);
    // Keys 100 to 124 fill the 25 places. The messages are not guaranteed, because the first
    // guaranteed one would take a place for the key -1.
    for (s32 i = 0; i < 25; ++i)
        Record(100 + i, 0, 8);
    EXPECT_EQ(Kelto_NetDebug::GetPacketStore(3).GetSize(), 25u);
    // The second try shows that the refusal left nothing behind: the key is still unknown and is
    // reported again.
    for (u32 uTry = 0; uTry < 2; ++uTry)
    {
        // Made anew in each round, so that the report found belongs to this try and not to the one
        // before.
        Kelto_TestAssertCapture xReports;
        Record(200, 0, 8);
        EXPECT_TRUE(xReports.Has("Array size has reached capacity"));
        EXPECT_EQ(Kelto_NetDebug::FindPacketData(3, 200), nullptr);
    }
    EXPECT_EQ(Keys(3).size(), 25u);
    // The entity store still counts the message.
    EXPECT_EQ(Count(4, 0), 27u);
}

// ---------------------------------------------------------------------------
// Periods and peaks

TEST_F(NetDebugTest, RecentPeakDecaysAfterASecondAndDropsBelowOnePercent)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetDisplayMode(3);
    // Ends the period that was running, so that the next one starts at a known time: 600 bytes
    // over 0.6 s make 1000 bytes per second.
    ClosePeriod();
    Record(10, 0, 600);
    ClosePeriod(0.6);
    // The pointer is used over many periods. No other key is recorded in the meantime, so the
    // sorted store has no reason to make room.
    const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(3, 10);
    ASSERT_NE(pxData, nullptr);
    // The value read back serves as the base of the later checks, because the measured time is not
    // exactly 0.6 s in floating point.
    const f32 fRaised = pxData->axRecentPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue;
    EXPECT_NEAR(fRaised, 1000.0f, 1.0f);
    EXPECT_EQ(pxData->axPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue, fRaised);

    // 0.6 s later: within the second, kept. Then 0.8 at each check, until below 1 %.
    f32 fExpected = fRaised;
    u32 uChecks = 0;
    ClosePeriod(0.6);
    EXPECT_EQ(pxData->axRecentPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue, fExpected);
    // Each round adds 0.6 s and one factor of 0.8. 0.8 to the power of 20 is about 0.0115 and
    // still shown; the 21st factor gives about 0.0092, under the 1 % limit, and the peak becomes
    // exactly 0.
    while (fExpected >= 0.01f * fRaised)
    {
        ClosePeriod(0.6);
        fExpected *= 0.8f;
        ++uChecks;
        const f32 fRecent = pxData->axRecentPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue;
        if (fExpected >= 0.01f * fRaised)
            ASSERT_FLOAT_EQ(fRecent, fExpected) << "check " << uChecks;
        else
            EXPECT_EQ(fRecent, 0.0f);
    }
    // Fails if the decay starts a check earlier or later, or if the factor or the limit changes.
    EXPECT_EQ(uChecks, 21u);
    EXPECT_EQ(pxData->axPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue, fRaised) << "the all-time peak stays";
}

TEST_F(NetDebugTest, WhilePausedTheCompletedPeriodStays)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetDisplayMode(3);
    // Closes an empty period first, so that the 300 bytes belong to a period of their own.
    ClosePeriod();
    Record(10, 0, 300);
    ClosePeriod();
    const u32 uCurrent = Kelto_NetDebug::GetCurrentPeriodIndex();
    const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(3, 10);
    ASSERT_NE(pxData, nullptr);
    // There are two counters per key, used in turn. The current index flipped by 1 is the period
    // completed last, the one that holds the 300 bytes.
    EXPECT_EQ(pxData->axCounter[uCurrent ^ 1u].uTotalBytes, 300u);

    Kelto_NetDebug::SetPaused(true);
    for (u32 u = 0; u < 3; ++u)
    {
        // These bytes are lost on purpose: they go into the current counter, which the check
        // clears without completing a period.
        Record(10, 0, 50);
        ClosePeriod();
        EXPECT_EQ(Kelto_NetDebug::GetCurrentPeriodIndex(), uCurrent);
        EXPECT_EQ(pxData->axCounter[uCurrent ^ 1u].uTotalBytes, 300u);
        EXPECT_EQ(pxData->axCounter[uCurrent].uCount, 0u) << "the current counters are cleared at each check";
    }
    // After the pause the next check closes a period that began before it.
    Kelto_NetDebug::SetPaused(false);
    // The start time did not move during the pause. Three paused steps and the one that follows,
    // 0.3 s each, give the 1.2 s expected below.
    const f32 fStarted = Kelto_NetDebug::GetPeriodInfo(uCurrent).fStartTime;
    ClosePeriod();
    EXPECT_NEAR(Kelto_NetDebug::GetPeriodInfo(uCurrent).fEndTime - fStarted, 1.2f, 0.01f);
}

TEST_F(NetDebugTest, SwitchingOffKeepsRecordsAndALevelResetEmptiesThem)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetDisplayMode(3);
    Record(10, 0, 30);
    Kelto_NetDebug::SetEnabled(false);
    // Off and on again without a Reset in between, which is the only difference from the second
    // half of the test.
    Kelto_NetDebug::SetEnabled(true);
    EXPECT_EQ(Count(3, 10), 1u) << "the records stay while both switches are off";

    // A level reset under UDP, once a key was seen, ends logging (its trailers written) and
    // starts the stores again, empty, as statistics are still on.
    const LogTail xTail("NetworkStats_NumberByMessageType.csv");
    Kelto_NetDebug::SetLoggingEnabled(true);
    Kelto_NetDebug::Reset();
    EXPECT_FALSE(Kelto_NetDebug::IsLoggingEnabled());
    EXPECT_EQ(CountMatching(xTail.New(), "Local End Time, .*"), 1u);
    // The stores are there again, yet the record of message 10 is gone: a new start, not the old
    // contents.
    EXPECT_TRUE(Kelto_NetDebug::AreStoresAllocated());
    EXPECT_EQ(Kelto_NetDebug::FindPacketData(3, 10), nullptr);
    EXPECT_TRUE(Keys(3).empty());

    // With both switches off a reset frees them.
    Kelto_NetDebug::SetEnabled(false);
    Kelto_NetDebug::Reset();
    EXPECT_FALSE(Kelto_NetDebug::AreStoresAllocated());
    // With both switches off a message must not bring the stores back; recording relies on them
    // being allocated elsewhere.
    Record(10, 0, 30);
    EXPECT_FALSE(Kelto_NetDebug::AreStoresAllocated());
}

// ---------------------------------------------------------------------------
// Frame history and tracked messages

TEST_F(NetDebugTest, TrackedMessagesTakeTheBytesOfTheFirstMatchingEntry)
{
    Kelto_NetDebug::SetEnabled(true);
    // Arguments are message ID, class, colour and transport, with -1 for any ID or class. This TCP
    // entry wants the same class as entry 2 and stands before it, so it would take the bytes if
    // the transport were not compared.
    ASSERT_TRUE(Kelto_NetDebug::AddTrackedMessage(-1, 5, 0xFF00FF00u, KELTO_NETDEBUG_TRANSPORT_TCP));
    ASSERT_TRUE(Kelto_NetDebug::AddTrackedMessage(10, -1, 0xFFFFFFFFu, KELTO_NETDEBUG_TRANSPORT_UDP));
    ASSERT_TRUE(Kelto_NetDebug::AddTrackedMessage(-1, 5, 0xFFFF0000u, KELTO_NETDEBUG_TRANSPORT_UDP));
    ASSERT_TRUE(Kelto_NetDebug::AddTrackedMessage(20, 6, 0xFF0000FFu, KELTO_NETDEBUG_TRANSPORT_UDP));
    ASSERT_TRUE(Kelto_NetDebug::AddTrackedMessage(-1, -1, 0xFF000000u, KELTO_NETDEBUG_TRANSPORT_UDP));
    const struct Case
    {
        s32 iMsgID;
        u32 uClassification;
        s32 iEntry;
    } axCases[] = {
        {10, 5, 1},  // message 10 whatever its class; the first match wins over entry 2
        {11, 5, 2},  // any message of class 5 (the TCP entry never matches under UDP)
        {20, 6, 3},  // exactly message 20 of class 6
        {21, 6, 4},  // the entry left open counts everything else
        {20, 7, 4},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.iMsgID);
        // A reference into the history, not a copy. No frame passes inside the loop, so the same
        // sample keeps growing from case to case.
        const Kelto_NetDebug_FrameData& rxSample =
            Kelto_NetDebug::GetFrameSample(Kelto_NetDebug::GetFrameHistoryPosition());
        // The copy holds the sums before the message, so each case is judged by what it added.
        Kelto_NetDebug_FrameData xBefore = rxSample;
        Record(rxCase.iMsgID, rxCase.uClassification, 64, true);
        // Goes over all places, also those without an entry. For message 10 of class 5 the entries
        // 1, 2 and 4 would fit, and only entry 1 may gain the 64 bytes.
        for (s32 i = 0; i < (s32)KELTO_NETDEBUG_MAXTRACKEDMESSAGES; ++i)
            EXPECT_EQ(rxSample.uMessageByteCount[i] - xBefore.uMessageByteCount[i], i == rxCase.iEntry ? 64u : 0u)
                << "entry " << i;
        EXPECT_EQ(rxSample.uSizeAll - xBefore.uSizeAll, 64u);
        EXPECT_EQ(rxSample.uNumGuaranteed - xBefore.uNumGuaranteed, 1u);
    }
    // Outside display mode 0 the history takes nothing.
    Kelto_NetDebug::SetDisplayMode(3);
    const u32 uSizeBefore = Kelto_NetDebug::GetFrameSample(Kelto_NetDebug::GetFrameHistoryPosition()).uSizeAll;
    Record(10, 5, 64);
    EXPECT_EQ(Kelto_NetDebug::GetFrameSample(Kelto_NetDebug::GetFrameHistoryPosition()).uSizeAll, uSizeBefore);
}

TEST_F(NetDebugTest, TheFirstRenderSetsTheGraphWidthThatBoundsTheHistory)
{
    Kelto_NetDebug::SetEnabled(true);
    for (u32 u = 0; u < 5; ++u)
        ClosePeriod(0.02);
    // The width comes from the screen and is not known before something was rendered. With width 0
    // there is no room for a sample.
    EXPECT_EQ(Kelto_NetDebug::GetGraphWidth(), 0);
    EXPECT_EQ(Kelto_NetDebug::GetFrameHistoryCount(), 0u) << "without a render every frame restarts the history";

    Kelto_NetDebug::Render();
    // 800 pixels wide, 90 % for the graph, 90 % of that beside the key.
    ASSERT_EQ(Kelto_NetDebug::GetGraphWidth(), 648);
    // One frame fewer than the 648 columns: the write position reaches 647, the last index,
    // without wrapping.
    for (u32 u = 0; u < 647; ++u)
        ClosePeriod(0.02);
    EXPECT_EQ(Kelto_NetDebug::GetFrameHistoryCount(), 647u);
    EXPECT_EQ(Kelto_NetDebug::GetFrameHistoryPosition(), 647u);
    // The 648th frame wraps the write position to 0. The count stays at 647, one less than the
    // width, since the sample at the write position is still being filled.
    ClosePeriod(0.02);
    EXPECT_EQ(Kelto_NetDebug::GetFrameHistoryPosition(), 0u);
    EXPECT_EQ(Kelto_NetDebug::GetFrameHistoryCount(), 647u);
}

// ---------------------------------------------------------------------------
// Log files

TEST_F(NetDebugTest, AKeyFirstSeenLaterAddsAColumnFromThenOn)
{
    const LogTail xTail("NetworkStats_DataByMessageType.csv");
    // Logging alone is enough to have messages recorded; the statistics display is never switched
    // on here.
    Kelto_NetDebug::SetLoggingEnabled(true);
    ClosePeriod();
    // Ten rows with one value column. The next loop adds a second message ID, and only its two
    // rows have two.
    for (u32 u = 0; u < 10; ++u)
    {
        Record(10, 0, 30);
        ClosePeriod();
    }
    for (u32 u = 0; u < 2; ++u)
    {
        Record(10, 0, 30);
        Record(KELTO_MSG_TRIGGER, 0, 60);
        ClosePeriod();
    }
    // Ends the log and writes its trailer, so the file is read after this.
    Kelto_NetDebug::SetLoggingEnabled(false);

    const Strings asLines = xTail.New();
    ASSERT_FALSE(asLines.empty());
    EXPECT_EQ(asLines[0], "NetStats Logfile");
    EXPECT_TRUE(Contains(asLines, "Data, Mean data per second, by message type"));
    EXPECT_TRUE(Contains(asLines, "[Copy and paste column headers here from last column, below]"));
    // A row holds the server time, the frame and one value with six decimals per known key. The
    // three patterns shut each other out and together account for 1 + 10 + 2 = 13 rows.
    EXPECT_EQ(CountMatching(asLines, R"(-?[0-9.]+,[0-9]+,)"), 1u) << "the first check closes an empty period";
    EXPECT_EQ(CountMatching(asLines, R"(-?[0-9.]+,[0-9]+,[0-9]+\.[0-9]{6},)"), 10u);
    EXPECT_EQ(CountMatching(asLines, R"(-?[0-9.]+,[0-9]+,[0-9]+\.[0-9]{6},[0-9]+\.[0-9]{6},)"), 2u);
    // Column names follow the order of first sight: message 10, then the trigger. The rows written
    // before the trigger came simply lack its column.
    const std::string sColumns = std::string("ServerTime,Frame,") + Kelto_Network::GetMsgIDName(10) + "," +
                                 Kelto_Network::GetMsgIDName(KELTO_MSG_TRIGGER) + ",";
    EXPECT_TRUE(Contains(asLines, sColumns));
    EXPECT_EQ(CountMatching(asLines, "Local End Time, .*"), 1u);
}

// Loss is the share of resends in resends plus acknowledges, in percent: 1 and 3 give 1 / 4 = 25
// %. With neither there is nothing to divide by and the answer is 0. Needs no fixture, as nothing
// has to be running.
TEST(NetDebug, PacketLossAndKilobits)
{
    const struct Case
    {
        u32 uResends;
        u32 uAcknowledges;
        f32 fLoss;
    } axCases[] = {{0, 0, 0.0f}, {3, 0, 100.0f}, {1, 3, 25.0f}, {0, 7, 0.0f}};
    for (const Case& rxCase : axCases)
        EXPECT_FLOAT_EQ(Kelto_NetDebug::GetPacketLossPercent(rxCase.uResends, rxCase.uAcknowledges), rxCase.fLoss);
    // Only the directions the message log follows count (sent by default).
    EXPECT_FLOAT_EQ(Kelto_NetDebug::GetKilobits(1000.0f, 500.0f), 8.0f);
}

// ---------------------------------------------------------------------------
// Console items

TEST_F(NetDebugTest, ConsoleItemsAnswerAndRefuse)
{
    // The console may be up already for other tests. Only a console raised here is shut down at
    // the end.
    const bool bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
    if (!bConsoleWasUp)
        Kelto_CommandConsole::Initialise();
    // The commands are registered only if one of them is missing, so a console that was already up
    // does not get them twice.
    if (!Kelto_CommandConsole::CmdExists(u"Network.Stats.Enable"))
        Kelto_NetDebug::Initialise();
    if (!Kelto_CommandConsole::CmdExists(u"Network.Stats.SetMsgLogLevel"))
        Kelto_Network::RegisterConsoleItems();

    Strings as = RunConsoleLine(u"Network.Stats.DisplayMode 15");
    // A refused value prints the reason, the syntax and the mode that still applies.
    EXPECT_EQ(as, (Strings{"Couldn't set display mode, 15 is out of range.", "Syntax: Network.Stats.DisplayMode <0-14>",
                           "Traffic Stats display mode is: 0"}));
    as = RunConsoleLine(u"Network.Stats.SetMsgLogLevel 4");
    // A level out of range changes nothing; the state is checked here, not the text.
    EXPECT_EQ(Kelto_Network::GetMsgLogLevel(), (u32)MSG_LOG_LEVEL_NONE);
    as = RunConsoleLine(u"Network.Stats.SetMonitorPeriod -1");
    // The negative period is refused and the answer shows the one kept.
    EXPECT_EQ(as, (Strings{"Monitor period: 0.25"}));

    // Eight times the same entry: equal entries are not merged, each takes a place. The ninth is
    // refused whatever it asks for.
    for (u32 u = 0; u < KELTO_NETDEBUG_MAXTRACKEDMESSAGES; ++u)
        RunConsoleLine(u"Network.Stats.Tool.AddTrackedMessage 10 -1 0xFF00FF00");
    EXPECT_EQ(Kelto_NetDebug::GetNumTrackedMessages(), KELTO_NETDEBUG_MAXTRACKEDMESSAGES);
    as = RunConsoleLine(u"Network.Stats.Tool.AddTrackedMessage 11");
    EXPECT_EQ(as, (Strings{"Could not add tracked message, maximum of 8 reached. Consider increasing "
                           "KELTO_NETDEBUG_MAXTRACKEDMESSAGES"}));
    EXPECT_EQ(Kelto_NetDebug::GetNumTrackedMessages(), KELTO_NETDEBUG_MAXTRACKEDMESSAGES);
    as = RunConsoleLine(u"Network.Stats.Tool.AddTrackedMessage x");
    ASSERT_FALSE(as.empty());
    EXPECT_EQ(as[0], "Invalid argument(s)");

    Kelto_NetDebug::SetLoggingEnabled(true);
    as = RunConsoleLine(u"Network.Stats.ToggleTransportType");
    EXPECT_EQ(as, (Strings{"Can't change transport type while logging. Use 'Network.Stats.EnableLogging 0'",
                           "Logging UDP data."}));
    Kelto_NetDebug::SetLoggingEnabled(false);
    as = RunConsoleLine(u"Network.Stats.ToggleTransportType");
    // TCP stays selected from here on; TearDown flips it back.
    EXPECT_EQ(as, (Strings{"Logging TCP data."}));

    // Players: only a match's host removes them, and only players the game can name; with
    // neither a match nor a lobby there is nobody.
    EXPECT_EQ(RunConsoleLine(u"RemovePlayer 1001"), (Strings{"No players connected."}));
    EXPECT_EQ(RunConsoleLine(u"ListPlayers"), (Strings{"No players connected."}));
    // A running client changes the answer from nobody connected to not being the host, so the role
    // is checked before the name.
    StartClient();
    EXPECT_EQ(RunConsoleLine(u"RemovePlayer 1001"), (Strings{"Only the host can remove players."}));
    // Ends the client session, as the server started next uses the same static network.
    Kelto_Network::Shutdown();
    StartServerWithOneClient();
    // The player is on machine 1, but without a lobby nobody has a name, so neither the name nor
    // the GUID form finds one. A failure prints the length of the line, which tells the four
    // apart: 17, 18, 14 and 12.
    for (const char16_t* wszLine : {u"RemovePlayer 1001", u"RemovePlayer #1001", u"RemovePlayer #", u"RemovePlayer"})
        EXPECT_EQ(RunConsoleLine(wszLine), (Strings{"Invalid player name/ID."})) << std::u16string(wszLine).size();
    // None of the refused commands may have removed the player on the way.
    EXPECT_TRUE(Kelto_Network::IsPlayerOnAMachine(1001, false));

    if (!bConsoleWasUp)
        Kelto_CommandConsole::Shutdown();
}
} // namespace

// RemovePlayer takes the names ListPlayers prints (the players' lobby names); a name two
// players share is refused, naming both GUIDs, and a name nobody has names nobody.
TEST_F(NetDebugTest, RemovePlayerFindsTheListedNames)
{
    const bool bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
    if (!bConsoleWasUp)
        Kelto_CommandConsole::Initialise();
    if (!Kelto_CommandConsole::CmdExists(u"RemovePlayer"))
        Kelto_Network::RegisterConsoleItems();
    StartServerWithOneClient();
    ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
    Kelto_Network::AddPlayerToMachine(1002, 2);
    ASSERT_EQ(Kelto_Network::AddMachine(1), 3);
    Kelto_Network::AddPlayerToMachine(1003, 3);
    Kelto_TestLobby xLobby(4);
    xLobby.InitialisePlayers();
    // 1001 and 1003 share a name so that it is ambiguous; 1002 has one of its own.
    const std::pair<u32, const char16_t*> axMembers[] = {{1001, u"root"}, {1002, u"alice"}, {1003, u"root"}};
    for (const auto& [uGuid, pwcName] : axMembers)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = uGuid - 1000;
        xData.uGUID = uGuid;
        xData.ucGUIDAssigned = 1;
        // copy writes no terminator, and the limit of one less than the array leaves room for it.
        std::u16string(pwcName).copy(xData.awcName, std::size(xData.awcName) - 1);
        ASSERT_NE(xLobby.AddPlayer(xData), nullptr);
    }
    Kelto_Lobby_System::SetInitialised(true);
    // The system keeps a pointer to a local object, so it has to be taken out again before the
    // test returns.
    Kelto_Lobby_System::SetLobby(&xLobby);

    const Strings asListed = RunConsoleLine(u"ListPlayers");
    EXPECT_NE(std::find(asListed.begin(), asListed.end(), "    1002 alice"), asListed.end()) << asListed.size();
    EXPECT_EQ(RunConsoleLine(u"RemovePlayer nobody"), (Strings{"Invalid player name/ID."}));
    const Strings asShared = RunConsoleLine(u"RemovePlayer root");
    ASSERT_EQ(asShared.size(), 2u);
    EXPECT_NE(asShared[0].find("More than one player is named 'root'."), std::string::npos) << asShared[0];
    EXPECT_EQ(asShared[1], "'RemovePlayer #1001' or 'RemovePlayer #1003' to resolve.");
    // Refusing must come before any message is sent; the handler list is filled as soon as a
    // removal reaches the server.
    EXPECT_TRUE(ServerHandlerSeen().empty()) << "a shared name removed somebody";
    EXPECT_EQ(RunConsoleLine(u"RemovePlayer alice"), (Strings{"Removing alice (#1002)..."}));
    // The list is not cleared between commands, so exactly one entry means that only the removal
    // of alice got through.
    ASSERT_EQ(ServerHandlerSeen().size(), 1u);
    EXPECT_EQ(ServerHandlerSeen()[0].usID, KELTO_MSG_PLAYERDISCONNECTED);
    // The message carries the GUID of the player and the reason, a kick by the server, in this
    // order.
    EXPECT_EQ(ServerHandlerSeen()[0].auWords, (std::vector<u32>{1002, KELTO_NDR_SERVERKICK}));
    // The number sign takes the GUID directly, which is the way out offered for a shared name:
    // root is removed although 1001 is called the same.
    EXPECT_EQ(RunConsoleLine(u"RemovePlayer #1003"), (Strings{"Removing root (#1003)..."}));

    // xLobby ends with this function; after that the system would point to a dead object.
    Kelto_Lobby_System::SetLobby(nullptr);
    Kelto_Lobby_System::SetInitialised(false);
    if (!bConsoleWasUp)
        Kelto_CommandConsole::Shutdown();
}

TEST_F(NetDebugTest, ThePanelShowsTheLoggingStatusLine)
{
    Kelto_NetDebug::SetEnabled(true);
    // One mode that shows the directions the log follows, and a machine mode for which they read
    // N/A.
    for (u32 uMode : {1u, 12u})
    {
        SCOPED_TRACE(uMode);
        Kelto_NetDebug::SetDisplayMode(uMode);
        // Empties the texts so that block 0 is the first one written by the render below.
        Kelto_DebugText_Reset();
        Kelto_NetDebug::Render();
        ASSERT_GE(Kelto_DebugText_GetNumBlocks(), 1u);
        const Kelto_DebugText_Block* pxBlock = Kelto_DebugText_GetBlock(0);
        const std::string sFlags = uMode == 12 ? "Recv:N/A Sent:N/A" : "Recv:";
        // rfind from position 0 finds the text only at the very start, so this is a test for a
        // prefix.
        EXPECT_EQ(std::string(pxBlock->szText).rfind("Lvl:", 0), 0u) << pxBlock->szText;
        EXPECT_NE(std::string(pxBlock->szText).find(sFlags), std::string::npos) << pxBlock->szText;
        EXPECT_NE(std::string(pxBlock->szText).find("Type:UDP"), std::string::npos) << pxBlock->szText;
        EXPECT_TRUE(pxBlock->uFlags & KELTO_DEBUGTEXT_RIGHT_ALIGN);
    }
    Kelto_DebugText_Reset();
}

namespace
{
// One recorded 2D line or rectangle, in screen pixels.
struct DrawnShape
{
    u32 uKind;
    float fX0, fY0, fX1, fY1;
    u32 uColour;
};

// Walks the frame list of the renderer record by record. A record starts with its size and its
// kind, has two points of three floats from byte 12 and its colour at byte 36, after 24 bytes of
// coordinates.
std::vector<DrawnShape> DrawnShapes()
{
    std::vector<DrawnShape> ax;
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    for (u32 uAt = 0; pData && uAt + 12 <= Kelto_Primitive_Render::GetFrameListUsed();)
    {
        u32 uSize = 0, uKind = 0;
        // Values are copied out with memcpy, since the list is plain bytes and gives no promise
        // about alignment.
        std::memcpy(&uSize, pData + uAt, 4);
        std::memcpy(&uKind, pData + uAt + 4, 4);
        // A size of 0 would keep the walk at the same place for ever.
        if (uSize == 0)
            break;
        float af[6];
        std::memcpy(af, pData + uAt + 12, sizeof(af));
        // The third float of each point is left out, as the tests look at the screen plane only.
        // The kind is in the lower 16 bits of its word; the rest is masked off to make it
        // comparable.
        DrawnShape x{uKind & 0xFFFFu, af[0], af[1], af[3], af[4], 0};
        std::memcpy(&x.uColour, pData + uAt + 36, 4);
        ax.push_back(x);
        uAt += uSize;
    }
    return ax;
}

// The bars of the panel: each lies over a shadow rectangle 32 pixels high.
std::vector<DrawnShape> Bars(const std::vector<DrawnShape>& ax)
{
    std::vector<DrawnShape> axBars;
    // Starts at the second shape because a bar is known by the one before it: the shadow is drawn
    // first and begins 8 pixels further right, for example at 424 for a bar at 416. Height and
    // colour alone would also let other rectangles in.
    for (std::size_t u = 1; u < ax.size(); ++u)
        if (ax[u].uKind == Kelto_Primitive_Render::KELTO_DO_RECTANGLE && ax[u - 1].uColour == 0x7f000000u &&
            ax[u].fY1 - ax[u].fY0 == 32.0f && ax[u].fX0 == ax[u - 1].fX0 - 8.0f)
            axBars.push_back(ax[u]);
    return axBars;
}

// The panel and the graph give each sort of line its own colour, so an exact colour picks out one
// sort: grid, target, totals or write position.
std::vector<DrawnShape> LinesOf(const std::vector<DrawnShape>& ax, u32 uColour)
{
    std::vector<DrawnShape> axLines;
    for (const DrawnShape& x : ax)
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_LINE && x.uColour == uColour)
            axLines.push_back(x);
    return axLines;
}

Strings DebugTexts()
{
    Strings as;
    for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
        as.push_back(Kelto_DebugText_GetBlock(u)->szText);
    return as;
}

// The first block with exactly this text, or nullptr, which the tests also use to show that a
// label is missing. The pointer goes into the text system's own blocks, so look it up again after
// the next Draw.
const Kelto_DebugText_Block* FindText(const std::string& sText)
{
    for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
        if (sText == Kelto_DebugText_GetBlock(u)->szText)
            return Kelto_DebugText_GetBlock(u);
    return nullptr;
}

// The machine reader is a plain function without context, so a test hands it the table through
// this global. SetUp empties it for each test.
Kelto_NetDebug_MachineTable g_xMachines;
bool ReadTestMachines(s32, Kelto_NetDebug_MachineTable& rxTable)
{
    // Copied on every call, so a change a test makes to the global is seen at the next Draw.
    rxTable = g_xMachines;
    return true;
}

// Adds the renderer and the console to the statistics fixture, so that what Render draws can be
// read back from the frame list.
class NetDebugDrawingTest : public NetDebugTest
{
protected:
    void SetUp() override
    {
        // Up before the fixture's systems, which register their drawing categories.
        m_bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
        if (!m_bConsoleWasUp)
            Kelto_CommandConsole::Initialise();
        Kelto_Primitive_Render::Initialise();
        Kelto_Primitive_Render::SetActive(true);
        g_xMachines = Kelto_NetDebug_MachineTable();
        NetDebugTest::SetUp();
    }
    void TearDown() override
    {
        // The renderer is taken down before the base fixture, so nothing is drawn while the
        // statistics are being reset.
        Kelto_Primitive_Render::SetActive(false);
        Kelto_Primitive_Render::Shutdown();
        if (!m_bConsoleWasUp)
            Kelto_CommandConsole::Shutdown();
        Kelto_DebugText_Reset();
        NetDebugTest::TearDown();
    }
    static void Draw(u32 uMode)
    {
        // Frame list and texts are emptied first; what the tests read afterwards comes from this
        // one render.
        Kelto_Primitive_Render::ResetFrameList();
        Kelto_DebugText_Reset();
        // Writes the mode straight into the state, past SetDisplayMode, which lets a test bring a
        // mode to Render that is out of range.
        Kelto_NetDebug_GetState().uDisplayMode = uMode;
        Kelto_NetDebug::Render();
    }
    bool m_bConsoleWasUp = false;
};
} // namespace

TEST_F(NetDebugDrawingTest, PanelBarsShowActiveKeysAgainstTheScaleOfTheMode)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetDisplayMode(3);
    // No traffic yet: the scale maximum is 0, the header and its five grid lines stand alone.
    ClosePeriod();
    Draw(3);
    EXPECT_EQ(Bars(DrawnShapes()).size(), 0u);
    EXPECT_EQ(LinesOf(DrawnShapes(), 0x7fffffffu).size(), 5u);
    EXPECT_TRUE(Contains(DebugTexts(), "0.00 Bytes / Second")) << ::testing::PrintToString(DebugTexts());

    // Classes 0xFFF0 and 0xFFF1 have no description.
    Record(KELTO_MSG_TRIGGER, 0xFFF0, 300, true);
    Record(900, 0xFFF1, 100);
    Record(901, 6, 40);
    ClosePeriod();
    // Message 901 goes quiet: its recent peak decays to 0 over the later checks.
    Kelto_NetDebug_GetState().xByMessageType[2].xData.axRecentPeak[KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND].fValue =
        0.0f;
    // The store is sorted by key with -1 at the end: the trigger, 900, 901. The index 2 used above
    // holds only while the trigger's ID is below 900, so it is confirmed here.
    ASSERT_EQ(Kelto_NetDebug_GetState().xByMessageType[2].iKey, 901);

    const std::string sTrigger = Kelto_NetDebug::GetMessageName(KELTO_MSG_TRIGGER);
    const struct Case
    {
        u32 uMode;
        std::size_t uBars;
        // Labels that must be among the texts, not all of them: mode 4 draws three bars and lists
        // two labels. Only the bytes-per-second peak of 901 was cleared, which is why mode 3 drops
        // its bar and mode 7 keeps it.
        Strings asLabels;
    } axCases[] = {
        // Message keys in first-seen order, the guaranteed ones starred; the quiet 901 has no bar.
        {3, 3, {sTrigger + "*", "[All Guaranteed]*", "[misc (900)]"}},
        {7, 4, {sTrigger + "*", "[All Guaranteed]*", "[misc (900)]", "[misc (901)]"}},
        // Classes without a description read "UNKNOWN"; 0xFFF0 carries a guaranteed message.
        {4, 3, {"UNKNOWN*", "UNKNOWN"}},
        // Mean sizes: 901's 40 bytes are above 1 % of 300.
        {5, 4, {sTrigger, "[misc (900)]", "[misc (901)]"}},
        {6, 3, {"UNKNOWN"}},
        // No transport running and no machine reader: the header only.
        {12, 0, {}},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.uMode);
        Draw(rxCase.uMode);
        EXPECT_EQ(Bars(DrawnShapes()).size(), rxCase.uBars);
        const Strings asTexts = DebugTexts();
        for (const std::string& sLabel : rxCase.asLabels)
            EXPECT_TRUE(Contains(asTexts, sLabel)) << sLabel << " in " << ::testing::PrintToString(asTexts);
        EXPECT_TRUE(Contains(asTexts, Kelto_NetDebug::GetDisplayModeInfo(rxCase.uMode).szDescription));
    }

    // The largest key's bar reaches 1 / 1.1 of the span, and its colour runs from green to red with it.
    Draw(3);
    const std::vector<DrawnShape> axBars = Bars(DrawnShapes());
    ASSERT_EQ(axBars.size(), 3u);
    EXPECT_EQ(axBars[0].fX0, 32.0f + 384.0f);
    // The span runs from 416 to 736, 320 pixels. The scale ends 10 % above the largest value, so
    // that bar fills 1 / 1.1 = 0.909 of it, about 291 pixels.
    const float fFill = (axBars[0].fX1 - axBars[0].fX0) / (768.0f - 32.0f - 416.0f);
    EXPECT_NEAR(fFill, 1.0f / 1.1f, 1e-4f);
    EXPECT_EQ(axBars[0].uColour >> 24, 0x7fu);
    // Red is 0.909 x 255, about 232, and green the remaining 23. The tolerance of 1 allows for the
    // cut to a whole byte.
    EXPECT_NEAR((double)((axBars[0].uColour >> 16) & 0xff), fFill * 255.0, 1.0);
    EXPECT_NEAR((double)((axBars[0].uColour >> 8) & 0xff), (1.0f - fFill) * 255.0, 1.0);
    EXPECT_EQ(axBars[0].uColour & 0xff, 0u);
    // The third bar is message 900 with 100 bytes against 300, a third of the length.
    EXPECT_LT(axBars[2].fX1, axBars[0].fX1);
    EXPECT_GT((axBars[2].uColour >> 8) & 0xff, (axBars[0].uColour >> 8) & 0xff) << "a shorter bar is greener";

    // Under TCP mode 6 and the machine modes show only the status line.
    Kelto_NetDebug::ToggleTransportType();
    for (u32 uMode : {6u, 12u, 14u})
    {
        SCOPED_TRACE(uMode);
        Draw(uMode);
        EXPECT_TRUE(DrawnShapes().empty());
        EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
    }
}

TEST_F(NetDebugDrawingTest, AModeAboveTheLastStopsAfterTheStatusLine)
{
    Kelto_NetDebug::SetEnabled(true);
    // Gives the panel something to show, so an empty frame is due to the mode and not to missing
    // traffic.
    Record(KELTO_MSG_TRIGGER, 5, 300, true);
    ClosePeriod();
    Kelto_TestAssertCapture xReports;
    Draw(15);
    EXPECT_TRUE(xReports.Has("Bad stats display mode."));
    EXPECT_TRUE(DrawnShapes().empty());
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
    // The status line is written before the mode is looked at, so it is there even when the mode
    // is refused.
    EXPECT_EQ(std::string(Kelto_DebugText_GetBlock(0)->szText).rfind("Lvl:", 0), 0u);
}

TEST_F(NetDebugDrawingTest, BandwidthScaleNeverEndsBelowTheTargetAndMarksIt)
{
    Kelto_NetDebug::SetEnabled(true);
    Kelto_NetDebug::SetMachineReader(&ReadTestMachines);
    g_xMachines.bExists = true;
    // Three places, of which only 0 and 2 are live: a gap shows that the panel skips by the flag
    // and labels machines by their index.
    g_xMachines.uNumMachines = 3;
    g_xMachines.axMachines[0].bLive = true;
    g_xMachines.axMachines[0].fSentBytesPerSec = 2000.0f;
    g_xMachines.axMachines[0].fPeakSentBytesPerSec = 4000.0f;
    g_xMachines.axMachines[2].bLive = true;
    g_xMachines.axMachines[2].fSentBytesPerSec = 500.0f;
    const float fSpanStart = 416.0f, fSpan = 768.0f - 32.0f - 416.0f;
    // Sent bytes per second whose kilobits are 16 and 250 (the log follows sent traffic only).
    const struct Case
    {
        float fTotalSent;
        // The scale ends 10 % above the larger of the top value and the target of 128 kilobits.
        // 2000 bytes are 16 kilobits, so the target rules: 128 x 1.1 = 140.8. 31250 bytes are 250
        // kilobits: 250 x 1.1 = 275.
        float fScaleMax;
    } axCases[] = {{2000.0f, 140.8f}, {31250.0f, 275.0f}};
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.fTotalSent);
        g_xMachines.fTotalSentBytesPerSec = rxCase.fTotalSent;
        Draw(11);
        const std::vector<DrawnShape> axShapes = DrawnShapes();
        const std::vector<DrawnShape> axTarget = LinesOf(axShapes, 0xffffff00u);
        ASSERT_EQ(axTarget.size(), 1u);
        // For the first case 128 / 140.8 x 320 is about 291, so the line stands near 707; for the
        // second it moves left to about 565.
        EXPECT_NEAR(axTarget[0].fX0, fSpanStart + 128.0f / rxCase.fScaleMax * fSpan, 0.01f);
        EXPECT_EQ(axTarget[0].fX0, axTarget[0].fX1) << "vertical";
        const std::vector<DrawnShape> axBars = Bars(axShapes);
        ASSERT_EQ(axBars.size(), 3u) << "the total and the two live machines";
        // The factor 0.008 turns bytes into kilobits: 8 bits, divided by 1000.
        EXPECT_NEAR(axBars[0].fX1 - fSpanStart, rxCase.fTotalSent * 0.008f / rxCase.fScaleMax * fSpan, 0.01f);
        EXPECT_NEAR(axBars[1].fX1 - fSpanStart, 16.0f / rxCase.fScaleMax * fSpan, 0.01f);
        // The peak marker: a white rectangle at the machine's 32 kilobit peak, none for machine 2 without one.
        std::vector<DrawnShape> axMarkers;
        for (const DrawnShape& x : axShapes)
            if (x.uKind == Kelto_Primitive_Render::KELTO_DO_RECTANGLE && x.uColour == 0xffffffffu)
                axMarkers.push_back(x);
        ASSERT_EQ(axMarkers.size(), 1u);
        EXPECT_NEAR(axMarkers[0].fX0 - fSpanStart, 32.0f / rxCase.fScaleMax * fSpan, 0.01f);
        // The marker shares its row with the bar of machine 0, the first bar after the total.
        EXPECT_EQ(axMarkers[0].fY0, axBars[1].fY0);
        const Kelto_DebugText_Block* pxMachine = FindText("Machine 2");
        ASSERT_NE(pxMachine, nullptr);
        EXPECT_EQ(pxMachine->uARGB, 0xffaaaaaau);
        EXPECT_EQ(FindText("Machine 1"), nullptr) << "not live";
        ASSERT_NE(FindText("Average Total Bandwidth"), nullptr);
        EXPECT_EQ(FindText("Average Total Bandwidth")->uARGB, 0xffffffffu);
    }
    // Latency is held to a second.
    g_xMachines.axMachines[0].uPingMsecs = 4000;
    g_xMachines.axMachines[2].uPingMsecs = 250;
    Draw(12);
    const std::vector<DrawnShape> axBars = Bars(DrawnShapes());
    // Only the two live machines: unlike the bandwidth mode, latency has no bar for a total.
    ASSERT_EQ(axBars.size(), 2u);
    // 4000 ms would run to four times the span; the bar stops at its right end, 736.
    EXPECT_EQ(axBars[0].fX1, 768.0f - 32.0f);
    // 250 ms are a quarter of a second, so 80 of the 320 pixels.
    EXPECT_NEAR(axBars[1].fX1 - fSpanStart, 0.25f * fSpan, 0.01f);
    // Buffer use: the current fill as the bar, the peak fill as its marker.
    g_xMachines.axMachines[0].fFillLevel = 0.25f;
    g_xMachines.axMachines[0].fPeakFillLevel = 0.5f;
    Draw(14);
    const std::vector<DrawnShape> axShapes = DrawnShapes();
    const std::vector<DrawnShape> axBufferBars = Bars(axShapes);
    ASSERT_EQ(axBufferBars.size(), 2u);
    EXPECT_NEAR(axBufferBars[0].fX1 - fSpanStart, 0.25f * fSpan, 0.01f);
    // The peak fill of 0.5 is also written out, as a percentage with two decimals.
    EXPECT_NE(FindText("50.00"), nullptr) << ::testing::PrintToString(DebugTexts());
}

TEST_F(NetDebugDrawingTest, TheGraphHoldsSampleLinesToItsHeightAndLabelsThePeaks)
{
    Kelto_NetDebug::SetEnabled(true);
    // The samples are written straight into the state, so their sizes do not depend on frames or
    // traffic. The reference stays in use over the Draw calls below.
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    s.bRenderDataStatic = true;
    // 800 x 600: the graph starts at (40, 30), 648 wide and 540 high.
    const float fLeft = 40.0f, fBottom = 570.0f;
    s.axFrames[0] = Kelto_NetDebug_FrameData{};
    s.axFrames[0].uSizeAll = 10000;
    s.axFrames[0].uNumGuaranteed = 1;
    s.axFrames[1] = Kelto_NetDebug_FrameData{};
    s.axFrames[1].uSizeAll = 100;
    s.axFrames[1].uNumGuaranteed = 30;
    s.axFrames[2] = Kelto_NetDebug_FrameData{};
    // Three samples with the write position on the last one: samples 0 and 1 are complete and
    // drawn, sample 2 is still being filled and gets the marker instead.
    s.uFrameCount = 3;
    s.uFramePosition = 2;
    Draw(0);
    std::vector<DrawnShape> axTotals = LinesOf(DrawnShapes(), 0xc0108010u);
    ASSERT_EQ(axTotals.size(), 2u);
    EXPECT_EQ(axTotals[0].fX0, fLeft);
    // At the scale seen in the next sample, 10000 bytes would need 1000 pixels; the line ends at
    // the 540 of the graph.
    EXPECT_EQ(axTotals[0].fY1, fBottom - 540.0f) << "held to the graph height";
    EXPECT_EQ(axTotals[1].fX0, fLeft + 1.0f);
    // 100 bytes give 10 pixels, a tenth of a pixel per byte.
    EXPECT_EQ(axTotals[1].fY0 - axTotals[1].fY1, 10.0f);
    // The write position gets the full-height marker; the guaranteed line joins the two samples, held too.
    const std::vector<DrawnShape> axMarker = LinesOf(DrawnShapes(), 0xf0ffffffu);
    ASSERT_EQ(axMarker.size(), 1u);
    EXPECT_EQ(axMarker[0].fX0, fLeft + 2.0f);
    EXPECT_EQ(axMarker[0].fY0 - axMarker[0].fY1, 540.0f);
    const std::vector<DrawnShape> axGuaranteed = LinesOf(DrawnShapes(), 0xc0ff0000u);
    ASSERT_EQ(axGuaranteed.size(), 1u);
    // One guaranteed message is 54 pixels high, so ten reach the top. The 30 of the next sample
    // would need 1620 and are held to 540.
    EXPECT_NEAR(axGuaranteed[0].fY0, fBottom - 54.0f, 0.01f);
    EXPECT_EQ(axGuaranteed[0].fY1, fBottom - 540.0f);

    const Kelto_DebugText_Block* pxGuaranteed = FindText("Guaranteed 30");
    ASSERT_NE(pxGuaranteed, nullptr) << ::testing::PrintToString(DebugTexts());
    // Text is placed in cells of 10 x 14 pixels with whole-number division. The sample with the
    // most guaranteed messages is at x = 41, which is column 4.
    EXPECT_EQ(pxGuaranteed->iColumn, 41 / 10);
    // Half the graph height below its top: 300 / 14 gives row 21. The peak label sits at 0.4 of
    // the height, 246 / 14, row 17, so the two do not cover each other.
    EXPECT_EQ(pxGuaranteed->iRow, (30 + 270) / 14);
    const Kelto_DebugText_Block* pxPeak = FindText("Peak 10000");
    ASSERT_NE(pxPeak, nullptr);
    EXPECT_EQ(pxPeak->iRow, (30 + 216) / 14);
    EXPECT_EQ(pxPeak->uARGB, 0xffffffffu);
    EXPECT_NE(FindText("(A) Msgs"), nullptr);

    // Scrolling: the newest sample at the right edge, nothing at the write position.
    s.bRenderDataStatic = false;
    Draw(0);
    axTotals = LinesOf(DrawnShapes(), 0xc0108010u);
    ASSERT_EQ(axTotals.size(), 2u);
    EXPECT_EQ(axTotals[0].fX0, fLeft + 648.0f - 1.0f);
    // The height of 10 pixels identifies sample 1, the newest complete one: in this view the lines
    // are drawn from the newest backwards.
    EXPECT_EQ(axTotals[0].fY0 - axTotals[0].fY1, 10.0f);
    EXPECT_EQ(axTotals[1].fX0, fLeft + 648.0f - 2.0f);
    EXPECT_TRUE(LinesOf(DrawnShapes(), 0xf0ffffffu).empty());
    // The labels follow their samples to the right.
    ASSERT_NE(FindText("Guaranteed 30"), nullptr);
    EXPECT_EQ(FindText("Guaranteed 30")->iColumn, (40 + 648 - 1) / 10);
    ASSERT_NE(FindText("Peak 10000"), nullptr);
    // Pixels 687 and 686 both fall in column 68; the rows keep the two labels apart.
    EXPECT_EQ(FindText("Peak 10000")->iColumn, (40 + 648 - 2) / 10);
    // Without traffic there are no peaks to label.
    for (u32 u = 0; u < 3; ++u)
        s.axFrames[u] = Kelto_NetDebug_FrameData{};
    Draw(0);
    // A peak of 0 gets no label at all, rather than one that reads 0.
    EXPECT_EQ(FindText("Peak 0"), nullptr);
    EXPECT_EQ(FindText("Guaranteed 0"), nullptr);
}
