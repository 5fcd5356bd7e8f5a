#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u16 usPLAYER_CLASSNetmsgUpdates = 0x8002;

struct NetmsgDelivered
{
    u16 usID;
    u16 usClassification;
    u32 uGuid;
    float fTime;
    std::vector<u8> aucData;
};

std::vector<NetmsgDelivered>& Deliveries()
{
    static std::vector<NetmsgDelivered> s_ax;
    return s_ax;
}

void ObserveNetmsgUpdates(const Kelto_Message* pxMessage)
{
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    Deliveries().push_back({pxMessage->GetID(), pxMessage->GetEntityClassification(), pxMessage->GetFromGuid(),
                            pxMessage->GetTime(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
}

// Six bytes replicated for the player class: fields 0 to 5, each a uchar.
struct Bytes6
{
    u8 auc[8];
};

class NetMsgUpdates : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_NetMsg_System::Initialise();
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASSNetmsgUpdates);
        Kelto_NetMsg_System::SetDeliveryObserver(&ObserveNetmsgUpdates);
        Deliveries().clear();
        Kelto_NetMsg* px = new Kelto_NetMsg;
        px->BeginRegistration(KELTO_MSG_CLIENTUPDATE, usPLAYER_CLASSNetmsgUpdates, 6, 8);
        px->RegisterField("b", Kelto_FieldType_uchar, 0, 8, 6, Kelto_Threshold_AnyChange, 0.0f);
        px->EndRegistration();
    }
    void TearDown() override
    {
        Kelto_NetMsg_System::SetDeliveryObserver(nullptr);
        Kelto_NetMsg_System::Shutdown();
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(0);
        NetworkFixture::TearDown();
    }

    static bool Update(u32 uGuid, const Bytes6& x, u16 usClassification = usPLAYER_CLASSNetmsgUpdates)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(x), usClassification, &x);
        pxMessage->SetFromGuid(uGuid);
        const bool bTaken = Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    }
    // The package's record bits after byte 0, as a string of 0 and 1.
    static std::string RecordBits()
    {
        u32 uBits = 0;
        const u8* puc = Kelto_NetMsg_System::GetPackageData(0, uBits);
        std::string s;
        for (u32 u = 8; u < uBits; ++u)
            s += (puc[u / 8] >> (7 - u % 8)) & 1 ? '1' : '0';
        return s;
    }
    static std::vector<u8> Package()
    {
        u32 uBits = 0;
        const u8* puc = Kelto_NetMsg_System::GetPackageData(0, uBits);
        return std::vector<u8>(puc, puc + (uBits + 7) / 8);
    }
    static void NextTick()
    {
        Kelto_NetMsg_System::SendUpdatePackages();
        Kelto_NetMsg_System::PrepareUpdatePackages();
    }
};

TEST_F(NetMsgUpdates, ADeltaRecordIsTheGoldenBitsAndAChangeIsRepeatedThreeTimes)
{
    Kelto_NetMsg_System::PrepareUpdatePackages();
    Bytes6 x{};
    ASSERT_TRUE(Update(1003, x));
    // First update full: header 000 00011, marker 63, six bytes, last bit 0.
    EXPECT_EQ(RecordBits().substr(0, 14), "00000011111111");
    EXPECT_EQ(RecordBits().size(), 8u + 6u + 48u + 1u);

    std::vector<std::string> asRecords;
    x.auc[5] = 7;
    for (u32 u = 0; u < 6; ++u)
    {
        NextTick();
        ASSERT_TRUE(Update(1003, x));
        asRecords.push_back(RecordBits());
    }
    EXPECT_EQ(asRecords[0], "00000011000101000001111111100");
    for (u32 u = 1; u < 4; ++u)
        EXPECT_EQ(asRecords[u], asRecords[0]) << u;
    // Written nothing in the fifth; the sixth (nothing due) writes nothing either.
    EXPECT_EQ(asRecords[4], "");
    EXPECT_EQ(asRecords[5], "");
    // After a silent update the next written record ends in 1.
    x.auc[0] = 1;
    NextTick();
    ASSERT_TRUE(Update(1003, x));
    EXPECT_EQ(RecordBits().back(), '1');
}

TEST_F(NetMsgUpdates, TheClientRebuildsTheServerStructsAtTheRecordTimes)
{
    Kelto_NetMsg_System::PrepareUpdatePackages();
    Bytes6 a{{1, 2, 3, 4, 5, 6, 0, 0}};
    Bytes6 b{{9, 8, 7, 6, 5, 4, 0, 0}};
    ASSERT_TRUE(Update(1003, a));
    // Classification 40 has no description: registration is asked, fails, and the message goes the normal way.
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Update(5000, b, 40));
        EXPECT_TRUE(xCapture.Has("is not using Kelto_NetMsg_System for its updates"));
    }
    EXPECT_EQ(RecordBits().size(), 8u + 6u + 48u + 1u);
    std::vector<u8> aucPackage = Package();
    Kelto_NetMsg_System::ProcessPacketOnClient(aucPackage.data(), static_cast<u16>(aucPackage.size()), 2.0f);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].uGuid, 1003u);
    EXPECT_EQ(Deliveries()[0].fTime, 2.0f);
    EXPECT_EQ(std::memcmp(Deliveries()[0].aucData.data(), a.auc, 8), 0);

    Deliveries().clear();
    a.auc[2] = 33;
    NextTick();
    ASSERT_TRUE(Update(1003, a));
    aucPackage = Package();
    Kelto_NetMsg_System::ProcessPacketOnClient(aucPackage.data(), static_cast<u16>(aucPackage.size()), 3.0f);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(std::memcmp(Deliveries()[0].aucData.data(), a.auc, 8), 0);
}

// After a pass that wrote nothing of an entity, its next record has the clients repeat the values
// they held, 0.1 s before it; a whole record sent by another road (a guaranteed death) in between
// stands for that pass, so that the values it overtook are not repeated after it.
TEST_F(NetMsgUpdates, ARecordSentByAnotherRoadIsNotFollowedByTheValuesItOvertook)
{
    for (const bool bSentOutside : {false, true})
    {
        SCOPED_TRACE(bSentOutside ? "a record sent by another road" : "none");
        const u32 uGuid = bSentOutside ? 1004 : 1003;
        Bytes6 x{{5, 5, 5, 5, 5, 5, 0, 0}};
        NextTick();
        ASSERT_TRUE(Update(uGuid, x));
        std::vector<u8> aucPackage = Package();
        Kelto_NetMsg_System::ProcessPacketOnClient(aucPackage.data(), static_cast<u16>(aucPackage.size()), 1.0f);
        NextTick();
        ASSERT_TRUE(Update(uGuid, x));
        ASSERT_EQ(RecordBits(), "") << "nothing changed";
        if (bSentOutside)
            Kelto_NetMsg_System::NoteRecordSentOutside(KELTO_MSG_CLIENTUPDATE, usPLAYER_CLASSNetmsgUpdates, uGuid);
        NextTick();
        Deliveries().clear();
        x.auc[1] = 0;
        ASSERT_TRUE(Update(uGuid, x));
        aucPackage = Package();
        Kelto_NetMsg_System::ProcessPacketOnClient(aucPackage.data(), static_cast<u16>(aucPackage.size()), 3.0f);
        ASSERT_EQ(Deliveries().size(), bSentOutside ? 1u : 2u);
        if (!bSentOutside)
        {
            EXPECT_FLOAT_EQ(Deliveries()[0].fTime, 2.9f);
            EXPECT_EQ(Deliveries()[0].aucData[1], 5u) << "the values held before the record";
        }
        EXPECT_EQ(Deliveries().back().fTime, 3.0f);
        EXPECT_EQ(std::memcmp(Deliveries().back().aucData.data(), x.auc, 6), 0);
    }
    // An entity without a record yet, or a message without a description, is nothing to note.
    Kelto_NetMsg_System::NoteRecordSentOutside(KELTO_MSG_CLIENTUPDATE, usPLAYER_CLASSNetmsgUpdates, 1010);
    Kelto_NetMsg_System::NoteRecordSentOutside(KELTO_MSG_CLIENTUPDATE, 41, 1003);
}

// Packages written by hand: the client's side of the format.
class NetMsgClientPackages : public NetMsgUpdates
{
protected:
    static void Header(Kelto_BitPacker& xPacker, u32 uGuid)
    {
        xPacker.Pack(0, 3);
        xPacker.Pack(uGuid - 1000, 5);
    }
    static void TimeOffset(Kelto_BitPacker& xPacker, u32 uMs)
    {
        xPacker.Pack(1, 1);
        xPacker.Pack(0, 9);
        xPacker.Pack(uMs, 10);
    }
    static void Full(Kelto_BitPacker& xPacker, u8 ucValue, bool bPreviousWroteNothing = false)
    {
        xPacker.Pack(63, 6);
        for (u32 u = 0; u < 6; ++u)
            xPacker.Pack(ucValue, 8);
        xPacker.PackBool(bPreviousWroteNothing);
    }
    static void Delta(Kelto_BitPacker& xPacker, u32 uField, u8 ucValue, bool bPreviousWroteNothing = false)
    {
        xPacker.Pack(uField, 6);
        xPacker.Pack(ucValue, 8);
        xPacker.Pack(62, 6);
        xPacker.PackBool(bPreviousWroteNothing);
    }
    static void Process(Kelto_BitPacker& xPacker, u8 ucCount)
    {
        xPacker.SetByte(0, ucCount);
        u32 uLength = 0;
        const u8* puc = xPacker.GetPackedData(uLength);
        Kelto_NetMsg_System::ProcessPacketOnClient(puc, static_cast<u16>(uLength), 10.0f);
    }
};

TEST_F(NetMsgClientPackages, TimeOffsetsUnknownEntitiesAndThePreviousValues)
{
    Kelto_BitPacker xPacker(256);
    xPacker.SkipBytes(1);
    TimeOffset(xPacker, 250);
    Header(xPacker, 1003);
    Full(xPacker, 5);
    Header(xPacker, 1004);
    Delta(xPacker, 1, 9); // unknown entity: skipped
    Header(xPacker, 1003);
    Delta(xPacker, 2, 6);
    TimeOffset(xPacker, 400);
    Header(xPacker, 1003);
    Delta(xPacker, 3, 7, true);
    Kelto_TestAssertCapture xCapture;
    Process(xPacker, 6);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    ASSERT_EQ(Deliveries().size(), 4u);
    EXPECT_EQ(Deliveries()[0].fTime, 10.25f);
    EXPECT_EQ(Deliveries()[1].fTime, 10.25f);
    EXPECT_EQ(Deliveries()[1].aucData[2], 6);
    // The final bit: the values before the record, 0.1 s earlier, then the new ones.
    EXPECT_EQ(Deliveries()[2].fTime, 10.4f - 0.1f);
    EXPECT_EQ(Deliveries()[2].aucData[3], 5);
    EXPECT_EQ(Deliveries()[3].fTime, 10.4f);
    EXPECT_EQ(Deliveries()[3].aucData[3], 7);
    for (const NetmsgDelivered& x : Deliveries())
    {
        EXPECT_EQ(x.uGuid, 1003u);
        EXPECT_EQ(x.usClassification, usPLAYER_CLASSNetmsgUpdates);
    }
}

// The server wrote the package: what is wrong with it is one note in the debug output, never an
// assertion report.
TEST_F(NetMsgClientPackages, ABrokenPackageStopsWithOneNoteAndNoPhantomUpdates)
{
    auto Notes = [](const Kelto_TestAssertCapture& xCapture, const std::string& sText) {
        const std::string sOutput = xCapture.DebugOutput();
        u32 uCount = 0;
        for (size_t uAt = sOutput.find(sText); uAt != std::string::npos; uAt = sOutput.find(sText, uAt + 1))
            ++uCount;
        return uCount;
    };
    // The count claims five records; two are there.
    {
        Kelto_BitPacker xPacker(256);
        xPacker.SkipBytes(1);
        Header(xPacker, 1003);
        Full(xPacker, 5);
        Header(xPacker, 1003);
        Delta(xPacker, 0, 1);
        Kelto_TestAssertCapture xCapture;
        Process(xPacker, 5);
        EXPECT_EQ(Deliveries().size(), 2u);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(Notes(xCapture, "read unexpected amount of data"), 1u) << xCapture.Text();
    }
    // An index naming no field abandons the rest of the package.
    Deliveries().clear();
    {
        Kelto_BitPacker xPacker(256);
        xPacker.SkipBytes(1);
        Header(xPacker, 1003);
        Delta(xPacker, 40, 1);
        Header(xPacker, 1003);
        Delta(xPacker, 0, 1);
        Kelto_TestAssertCapture xCapture;
        Process(xPacker, 2);
        EXPECT_EQ(Deliveries().size(), 0u);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(Notes(xCapture, "invalid field index"), 1u) << xCapture.Text();
    }
    // A count of 0 in one byte is valid and does nothing.
    Kelto_TestAssertCapture xCapture;
    const u8 ucEmpty = 0;
    Kelto_NetMsg_System::ProcessPacketOnClient(&ucEmpty, 1, 1.0f);
    EXPECT_EQ(xCapture.Count(), 0u);
    const u8 aucSpare[2] = {0, 0};
    Kelto_NetMsg_System::ProcessPacketOnClient(aucSpare, 2, 1.0f);
    EXPECT_EQ(Notes(xCapture, "read unexpected amount of data"), 1u) << xCapture.Text();
    // An empty package is noted and dropped.
    Kelto_NetMsg_System::ProcessPacketOnClient(aucSpare, 0, 1.0f);
    EXPECT_EQ(Notes(xCapture, "no data / zero data size; dropped"), 1u) << xCapture.Text();
    EXPECT_EQ(Deliveries().size(), 0u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST_F(NetMsgUpdates, EntitiesCreatedTogetherAreStaggeredInGroupsOfTwoHundredBytes)
{
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(KELTO_MSG_CLIENTUPDATE, 41, 3, 12);
    px->RegisterField("a", Kelto_FieldType_uint, 0, 32, 2, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField("c", Kelto_FieldType_uchar, 8, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->EndRegistration();
    ASSERT_EQ(px->GetMaxPackedSize(), 9u);
    Kelto_NetMsg_System::PrepareUpdatePackages();
    std::vector<u32> auStagger;
    for (u32 u = 0; u < 20; ++u)
    {
        u8 auc[12] = {};
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 12, 41, auc);
        pxMessage->SetFromGuid(2000 + u);
        EXPECT_TRUE(Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        auStagger.push_back(Kelto_NetMsg_System::GetInitialHeartbeatTimerValue());
    }
    for (u32 u = 0; u < 20; ++u)
        EXPECT_EQ(auStagger[u], u < 9 ? 0u : (u < 19 ? 100u : 200u)) << u;
}
}

namespace
{
TEST_F(NetMsgClientPackages, TheSummaryListsRecordsWithoutApplyingThem)
{
    Kelto_BitPacker xPacker(256);
    xPacker.SkipBytes(1);
    TimeOffset(xPacker, 250);
    Header(xPacker, 1003);
    Full(xPacker, 5);
    Header(xPacker, 1004);
    Delta(xPacker, 1, 9);
    xPacker.SetByte(0, 3);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    u8 aucHeaderBits[2];
    u16 ausID[2];
    u16 ausClass[2];
    u32 auGuid[2];
    u16 ausBodyBits[2];
    bool abFull[2];
    bool abTimeOffset[2];
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_NetMsg_System::GetPackageSummary(puc, uLength, 2, aucHeaderBits, ausID, ausClass, auGuid,
                                                     ausBodyBits, abFull, abTimeOffset),
              2u);
    EXPECT_TRUE(xCapture.Has("array too small"));
    EXPECT_TRUE(abTimeOffset[0]);
    EXPECT_EQ(aucHeaderBits[0], 20u);
    EXPECT_EQ(auGuid[0], 250u);
    EXPECT_EQ(ausID[0], 0u);
    EXPECT_FALSE(abTimeOffset[1]);
    EXPECT_EQ(aucHeaderBits[1], 8u);
    EXPECT_EQ(ausID[1], KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(ausClass[1], usPLAYER_CLASSNetmsgUpdates);
    EXPECT_EQ(auGuid[1], 1003u);
    EXPECT_EQ(ausBodyBits[1], 6u + 48u + 1u);
    EXPECT_TRUE(abFull[1]);
    EXPECT_TRUE(Deliveries().empty());
}
}

TEST_F(NetMsgUpdates, DistanceLevelsAndTheLODSwitches)
{
    EXPECT_EQ(Kelto_NetMsg_System::GetLODThreshold(0), 625.0f);
    EXPECT_EQ(Kelto_NetMsg_System::GetLODThreshold(3), 250000.0f);
    // Level L lets every (L + 1)-th delta update through: at 300 units every third.
    const struct
    {
        float fDistance;
        u32 uLevel;
    } axCases[] = {{0.0f, 0}, {24.9f, 0}, {25.0f, 1}, {199.0f, 1}, {200.0f, 2}, {300.0f, 2}, {400.0f, 3}, {500.0f, 4},
                   {5000.0f, 4}};
    for (const auto& x : axCases)
        EXPECT_EQ(Kelto_NetMsg_System::GetLODLevel(x.fDistance * x.fDistance), x.uLevel) << x.fDistance;

    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_NetMsg_System::GetLODThreshold(4), 0.0f);
    Kelto_NetMsg_System::SetLODThreshold(4, 10.0f);
    EXPECT_TRUE(xCapture.Has("Invalid threshold"));
    Kelto_NetMsg_System::SetLODThreshold(1, 100.0f);
    EXPECT_EQ(Kelto_NetMsg_System::GetLODThreshold(1), 10000.0f);
    EXPECT_EQ(Kelto_NetMsg_System::GetLODLevel(150.0f * 150.0f), 2u);
    Kelto_NetMsg_System::SetLODThreshold(1, 200.0f);
    // Fixed once initialised; this server does not allow them.
    Kelto_NetMsg_System::SetLODUpdatesAllowed(true);
    EXPECT_TRUE(xCapture.Has("can't change whether LOD updates are allowed once initialised"));
    Kelto_NetMsg_System::SetUsingLODUpdates(true);
    EXPECT_TRUE(xCapture.Has("LOD updates are not allowed"));
    EXPECT_FALSE(Kelto_NetMsg_System::IsUsingLODUpdates());
}

// One package a player, as the game's server sends them.
class NetMsgPlayerPackages : public NetMsgUpdates
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The network starts the system: allowed before it starts, it makes one package a player.
        Kelto_NetMsg_System::SetLODUpdatesAllowed(true);
        ASSERT_TRUE(StartServer(true));
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASSNetmsgUpdates);
        Kelto_NetMsg* px = new Kelto_NetMsg;
        px->BeginRegistration(KELTO_MSG_CLIENTUPDATE, usPLAYER_CLASSNetmsgUpdates, 6, 8);
        px->RegisterField("b", Kelto_FieldType_uchar, 0, 8, 6, Kelto_Threshold_AnyChange, 0.0f);
        px->EndRegistration();
    }
    void TearDown() override
    {
        NetMsgUpdates::TearDown();
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
    }
    // Records of this many new entities, one each, from 2000 up: each a full record.
    static u32 RecordsTaken(u32 uEntities)
    {
        u32 uTaken = 0;
        for (u32 u = 0; u < uEntities; ++u)
            uTaken += Update(2000 + u, Bytes6{{static_cast<u8>(u), 1, 2, 3, 4, 5, 6, 7}}) ? 1 : 0;
        return uTaken;
    }
};

TEST_F(NetMsgPlayerPackages, ARecordThatFillsAPackageGoesOnInThePackageOfItsPlayerAfterAnotherHasLeft)
{
    ASSERT_TRUE(Kelto_NetMsg_System::IsUsingLODUpdates());
    const s32 iFirst = Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(1001, iFirst);
    const s32 iSecond = Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(1002, iSecond);
    // Packages prepared between two ticks (a record that left by another road sends them early)
    // while both players are in, one package each: 1001's first, 1002's second.
    Kelto_NetMsg_System::PrepareUpdatePackages();
    ASSERT_TRUE(Kelto_Network::RemoveMachine(iFirst));
    ASSERT_EQ(Kelto_Network::GetNumberOfPlayers(), 1u);
    // The tick's own preparing finds them prepared. 1002's records then fill its package more
    // than once: each time it is sent, and what follows goes to 1002's package of the next
    // preparing, the first slot now.
    Kelto_NetMsg_System::PrepareUpdatePackages();
    Kelto_TestAssertCapture xCapture;
    m_xPlatform.m_axSent.clear();
    EXPECT_EQ(RecordsTaken(300), 300u);
    EXPECT_FALSE(xCapture.Has("no room for update package"));
    Kelto_NetMsg_System::SendUpdatePackages();
    Kelto_Network::FlushMessageBuffers();
    // Every package went to 1002's machine, none to the machine that left.
    u32 uPackages = 0;
    for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
    {
        if (x.usID != KELTO_MSG_NETMSGUPDATE)
            continue;
        EXPECT_EQ(x.iMachine, iSecond);
        EXPECT_EQ(x.uFrom, 1002u);
        ++uPackages;
    }
    EXPECT_GE(uPackages, 3u);
}
