// Entity-state packages on their way to the client machines: where each one
// goes with and without per-player packages, and a dedicated server here with
// two project clients in other processes over 127.0.0.1 that rebuild the
// server's structs.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"
#include "tests/kelto/independent/network/kelto_nettransport_test_support.h"

using namespace kelto_network_test;
using namespace kelto_transport_test;

extern char** environ;

namespace
{
const u16 usPLAYER_CLASS = 0x8002;
// A game classification, so that record headers carry it.
const u16 usREPLICATED_CLASS = 0x8040;
const u32 uENTITY_GUID = 1003;
const u32 uDRAW_SEED = 0x5EED;
const u32 uEXACT = uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE;

bool RegisterReplicatedUpdate(u16 usMessageID, u16 usClassification)
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    return Kelto_UnitTest_NetMsg_RegisterExactDescription(usMessageID, usClassification) != nullptr;
}

// Sends the exact test struct of the current frame at every end of frame.
class ReplicatedServerEntity : public Kelto_Entity_Server
{
public:
    ReplicatedServerEntity(u16 usClassification, u32 uGuid) : Kelto_Entity_Server(usClassification, uGuid) {}
    void SendClientUpdate() override
    {
        u8 auc[uEXACT];
        Kelto_UnitTest_NetMsg_DrawExactData(s_uFrame, uDRAW_SEED, auc);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uEXACT, GetClassification(), auc);
        ASSERT_NE(pxMessage, nullptr);
        FrameTimes()[s_uFrame] = Kelto_Timers::GetSyncedTime();
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    static std::map<u32, f32>& FrameTimes()
    {
        static std::map<u32, f32> s_x;
        return s_x;
    }
    static u32 s_uFrame;
};
u32 ReplicatedServerEntity::s_uFrame = 0;

Kelto_Entity_Server* CreateReplicatedServerEntity(u32 uGuid)
{
    return new ReplicatedServerEntity(usREPLICATED_CLASS, uGuid);
}

// What the client side delivered: the frame whose struct arrived, and its time.
std::vector<std::pair<u32, f32>>& Rebuilt()
{
    static std::vector<std::pair<u32, f32>> s_ax;
    return s_ax;
}

// Finds the frame whose drawn struct is the delivered one, bit for bit.
class ReplicatedClientEntity : public Kelto_Entity_Client
{
public:
    ReplicatedClientEntity(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE || pxMessage->GetDataSize() != uEXACT)
            return Kelto_Entity_Client::HandleMessage(pxMessage);
        const u32 uFirst = Rebuilt().empty() ? 0 : Rebuilt().back().first + 1;
        u8 auc[uEXACT];
        for (u32 uFrame = uFirst; uFrame < uFirst + 2000; ++uFrame)
        {
            Kelto_UnitTest_NetMsg_DrawExactData(uFrame, uDRAW_SEED, auc);
            if (std::memcmp(auc, pxMessage->GetConstData(), uEXACT) == 0)
            {
                Rebuilt().push_back({uFrame, pxMessage->GetTime()});
                return true;
            }
        }
        Rebuilt().push_back({0xFFFFFFFFu, pxMessage->GetTime()});
        return true;
    }
};

Kelto_Entity_Client* CreateReplicatedClientEntity(Kelto_Message* pxMessage)
{
    return new ReplicatedClientEntity(pxMessage->GetEntityClassification(), pxMessage->GetFromGuid());
}

// Every KELTO_MSG_NETMSGUPDATE that left for a machine, packed ones opened.
struct LeftPackage
{
    s32 iMachine;
    u32 uTo;
    u32 uFrom;
};

class NetMsgDestinations : public NetworkFixture
{
protected:
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(0);
    }
    // A dedicated server with players 1001 and 1002 on machines 1 and 2.
    void StartWithTwoPlayers(bool bLOD)
    {
        Kelto_NetMsg_System::SetLODUpdatesAllowed(bLOD);
        ASSERT_TRUE(StartServer(true, 0, 4));
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASS);
        for (u32 u = 1; u <= 2; ++u)
        {
            ASSERT_EQ(Kelto_Network::AddMachine(1), (s32)u);
            Kelto_Network::AddPlayerToMachine(1000 + u, (s32)u);
        }
        Kelto_UnitTest_NetMsg_RegisterExactDescription(KELTO_MSG_CLIENTUPDATE, usREPLICATED_CLASS);
    }
    std::vector<LeftPackage> Packages()
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<LeftPackage> ax;
        for (const SentMessage& x : m_xPlatform.m_axSent)
            ForEachMessageIn(x, [&](u16 usID, u32 uTo, u32 uFrom, const u8*, u32) {
                if (usID == KELTO_MSG_NETMSGUPDATE)
                    ax.push_back({x.iMachine, uTo, uFrom});
            });
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};

TEST_F(NetMsgDestinations, EachPlayerGetsHisOwnPackageOrOnePackageGoesToAllOtherMachines)
{
    struct Case
    {
        bool bLOD;
        std::vector<std::string> asExpected;
    };
    // On the wire every package is addressed to the receiving machine's client handler.
    const Case axCases[] = {
        {true, {"machine-1 to 1 from 1001", "machine-2 to 1 from 1002"}},
        {false, {"machine-1 to 1 from 999", "machine-2 to 1 from 999"}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.bLOD ? "LOD on" : "LOD off");
        StartWithTwoPlayers(xCase.bLOD);
        // Past the staggering offsets of the first full update.
        Frame(5.0);
        EXPECT_EQ(Kelto_NetMsg_System::IsUsingLODUpdates(), xCase.bLOD);
        m_xPlatform.m_axSent.clear();
        Kelto_NetMsg_System::PrepareUpdatePackages();
        u8 auc[uEXACT];
        Kelto_UnitTest_NetMsg_DrawExactData(1, uDRAW_SEED, auc);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uEXACT, usREPLICATED_CLASS, auc);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(uENTITY_GUID);
        Kelto_Network::SendMessage(pxMessage, true, false);
        Kelto_NetMsg_System::SendUpdatePackages();
        std::vector<std::string> as;
        for (const LeftPackage& x : Packages())
            as.push_back("machine-" + std::to_string(x.iMachine) + " to " + std::to_string(x.uTo) + " from " +
                         std::to_string(x.uFrom));
        EXPECT_EQ(as, xCase.asExpected);
        Kelto_Network::Shutdown();
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
    }
}

// An entity's record sent reliably (a death) while an ordinary record of it made a frame before
// still waits in the packages, and the reliable records of other entities after it fill the
// guaranteed buffer (the kill-all cheat's deaths): at every machine the older record still arrives
// first.
TEST_F(NetMsgDestinations, AnOrdinaryRecordMadeBeforeAReliableOneReachesEveryMachineAheadOfIt)
{
    struct Case
    {
        bool bLOD;
        u32 uOthersAfter;
    };
    // Four records fill a guaranteed buffer.
    const Case axCases[] = {{true, 0}, {true, 6}, {false, 0}, {false, 6}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(std::string(xCase.bLOD ? "LOD on, " : "LOD off, ") + std::to_string(xCase.uOthersAfter) +
                     " reliable records after it");
        StartWithTwoPlayers(xCase.bLOD);
        Frame(5.0);
        auto Record = [](u32 uGuid, u32 uFrame, bool bReliable)
        {
            u8 auc[uEXACT];
            Kelto_UnitTest_NetMsg_DrawExactData(uFrame, uDRAW_SEED, auc);
            Kelto_Message* pxMessage =
                Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uEXACT, usREPLICATED_CLASS, auc);
            ASSERT_NE(pxMessage, nullptr);
            pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
            pxMessage->SetFromGuid(uGuid);
            pxMessage->SetGuaranteedDelivery(bReliable);
            Kelto_Network::SendMessage(pxMessage, true, false);
        };
        // A pass that is not a send tick: the record waits in the packages.
        Kelto_NetMsg_System::PrepareUpdatePackages();
        Record(uENTITY_GUID, 1, false);
        m_xPlatform.m_axSent.clear();
        // The next frame: the death, then the others'.
        Kelto_NetMsg_System::PrepareUpdatePackages();
        Kelto_NetMsg_System::ForceFullUpdate(KELTO_MSG_CLIENTUPDATE, usREPLICATED_CLASS, uENTITY_GUID);
        Kelto_NetMsg_System::NoteRecordSentOutside(KELTO_MSG_CLIENTUPDATE, usREPLICATED_CLASS, uENTITY_GUID);
        Record(uENTITY_GUID, 2, true);
        for (u32 u = 0; u < xCase.uOthersAfter; ++u)
            Record(2000 + u, 3, true);
        Kelto_NetMsg_System::SendUpdatePackages();
        Kelto_Network::FlushMessageBuffers();

        std::map<s32, std::vector<std::string>> xArrivals;
        for (const SentMessage& x : m_xPlatform.m_axSent)
            ForEachMessageIn(x, [&](u16 usID, u32, u32 uFrom, const u8* pucData, u32 uSize) {
                if (usID == KELTO_MSG_NETMSGUPDATE)
                {
                    u8 aucHeaderBits[8];
                    u16 ausID[8], ausClassification[8], ausBodyBits[8];
                    u32 auGuid[8];
                    bool abFull[8], abTimeOffset[8];
                    const u32 uNum =
                        Kelto_NetMsg_System::GetPackageSummary(pucData, uSize, 8, aucHeaderBits, ausID, ausClassification,
                                                               auGuid, ausBodyBits, abFull, abTimeOffset);
                    for (u32 u = 0; u < uNum && u < 8; ++u)
                        if (!abTimeOffset[u] && auGuid[u] == uENTITY_GUID)
                            xArrivals[x.iMachine].push_back("ordinary");
                }
                else if (usID == KELTO_MSG_CLIENTUPDATE && uFrom == uENTITY_GUID)
                    xArrivals[x.iMachine].push_back(x.bGuaranteed ? "reliable" : "ordinary alone");
            });
        for (s32 iMachine = 1; iMachine <= 2; ++iMachine)
            EXPECT_EQ(xArrivals[iMachine], (std::vector<std::string>{"ordinary", "reliable"})) << "machine " << iMachine;
        Kelto_Network::Shutdown();
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
    }
}

// ---------------------------------------------------------------------------
// Over 127.0.0.1

class NetMsgOverLoopback : public TransportFixture
{
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        Rebuilt().clear();
        ReplicatedServerEntity::FrameTimes().clear();
        ReplicatedServerEntity::s_uFrame = 0;
        Kelto_EntityClass_Registry::RegisterServerClass(usREPLICATED_CLASS, "replicated test entity",
                                                        &CreateReplicatedServerEntity, &RegisterReplicatedUpdate);
    }
    void TearDown() override
    {
        TransportFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(0);
    }
};

const u32 uFRAMES_WANTED = 24;

// Run by the test below in another process: a project client that collects the
// structs its client entity rebuilds and writes them, one "frame time-bits" line each.
TEST_F(NetMsgOverLoopback, DISABLED_ClientSide)
{
    const char* szPort = std::getenv("KELTO_TEST_UDP_SERVER_PORT");
    const char* szResult = std::getenv("KELTO_TEST_NETMSG_RESULT");
    if (!szPort || !szResult)
        GTEST_SKIP();
    Kelto_EntityClass_Registry::RegisterClientClass(usREPLICATED_CLASS, "replicated test entity",
                                                    &CreateReplicatedClientEntity, nullptr, nullptr);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.pfnProjectClientMessageHandler = &GameClientHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 1;
    const std::string sAddress = std::string("127.0.0.1:") + szPort;
    xParams.szIPAddressToConnectTo = sAddress.c_str();
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    // A client takes unreliable messages only once its game has started.
    Kelto_Network::StartGame();
    Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASS);
    // Generous: a machine busy with other tests can take many seconds to start a process of this size.
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Rebuilt().size() < uFRAMES_WANTED && std::chrono::steady_clock::now() < xEnd)
    {
        Pump();
        pollfd x{Kelto_NetTransport_System::GetSocket()->GetHandle(), POLLIN, 0};
        ::poll(&x, 1, 5);
    }
    std::ofstream xOut(szResult);
    for (const auto& x : Rebuilt())
    {
        u32 uBits = 0;
        std::memcpy(&uBits, &x.second, 4);
        xOut << x.first << ' ' << uBits << '\n';
    }
    EXPECT_GE(Rebuilt().size(), uFRAMES_WANTED);
}

struct Child
{
    pid_t iPid = 0;
    std::string sResult;
    int iStatus = -1;
    bool bDone = false;
};

// The server sends one struct a frame, two frames a send tick; each client's entity must
// rebuild every struct of a run of consecutive frames bit for bit, at the time of its frame.
template <class Pump> void RunServerWithTwoClients(u16 usPort, bool bLOD, Pump xPump)
{
    {
        Kelto_NetMsg_System::SetLODUpdatesAllowed(bLOD);
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = true;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &GameServerHandler;
        xParams.pfnProjectClientMessageHandler = &GameClientHandler;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        Kelto_Network::StartGame();
        ASSERT_EQ(Kelto_NetMsg_System::IsUsingLODUpdates(), bLOD);
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASS);
        ReplicatedServerEntity* pxEntity =
            static_cast<ReplicatedServerEntity*>(Kelto_EntityClass_Registry::CreateServerEntity(usREPLICATED_CLASS,
                                                                                                 uENTITY_GUID));
        ASSERT_NE(pxEntity, nullptr);
        pxEntity->SetConstantClientUpdate(true);

        std::vector<Child> axChildren(2);
        const std::string sPortVariable = "KELTO_TEST_UDP_SERVER_PORT=" + std::to_string(usPort);
        for (u32 u = 0; u < axChildren.size(); ++u)
        {
            axChildren[u].sResult = ::testing::TempDir() + "netmsg_client_" + std::to_string(::getpid()) + "_" +
                                    std::to_string(u) + ".txt";
            std::remove(axChildren[u].sResult.c_str());
            const std::string sResultVariable = "KELTO_TEST_NETMSG_RESULT=" + axChildren[u].sResult;
            std::vector<char*> apcEnvironment;
            for (char** ppc = environ; *ppc; ++ppc)
                apcEnvironment.push_back(*ppc);
            apcEnvironment.push_back(const_cast<char*>(sPortVariable.c_str()));
            apcEnvironment.push_back(const_cast<char*>(sResultVariable.c_str()));
            apcEnvironment.push_back(nullptr);
            const char* apcArguments[] = {"client", "--gtest_filter=NetMsgOverLoopback.DISABLED_ClientSide",
                                          "--gtest_also_run_disabled_tests", nullptr};
            ASSERT_EQ(posix_spawn(&axChildren[u].iPid, "/proc/self/exe", nullptr, nullptr,
                                  const_cast<char**>(apcArguments), apcEnvironment.data()),
                      0);
        }
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        u32 uRunning = (u32)axChildren.size();
        while (uRunning > 0 && std::chrono::steady_clock::now() < xEnd)
        {
            // Frames of 50 ms: every second one is a send tick.
            ++ReplicatedServerEntity::s_uFrame;
            xPump();
            for (Child& x : axChildren)
                if (!x.bDone && ::waitpid(x.iPid, &x.iStatus, WNOHANG) == x.iPid)
                {
                    x.bDone = true;
                    --uRunning;
                }
            pollfd x{Kelto_NetTransport_System::GetSocket()->GetHandle(), POLLIN, 0};
            ::poll(&x, 1, 5);
        }
        for (Child& x : axChildren)
            if (!x.bDone)
            {
                ::kill(x.iPid, SIGKILL);
                ::waitpid(x.iPid, &x.iStatus, 0);
                ADD_FAILURE() << "a client did not finish";
            }

        for (u32 u = 0; u < axChildren.size(); ++u)
        {
            SCOPED_TRACE("client " + std::to_string(u));
            const Child& xChild = axChildren[u];
            EXPECT_TRUE(WIFEXITED(xChild.iStatus) && WEXITSTATUS(xChild.iStatus) == 0);
            std::ifstream xIn(xChild.sResult);
            std::vector<std::pair<u32, f32>> ax;
            u32 uFrame = 0;
            u32 uBits = 0;
            while (xIn >> uFrame >> uBits)
            {
                f32 fTime = 0.0f;
                std::memcpy(&fTime, &uBits, 4);
                ax.push_back({uFrame, fTime});
            }
            std::remove(xChild.sResult.c_str());
            ASSERT_GE(ax.size(), uFRAMES_WANTED);
            // The first struct may be any frame after the client joined; from then on none is missing.
            u32 uExactTimes = 0;
            for (u32 i = 0; i < ax.size(); ++i)
            {
                ASSERT_NE(ax[i].first, 0xFFFFFFFFu) << "struct " << i << " matches no frame";
                if (i > 0)
                {
                    EXPECT_EQ(ax[i].first, ax[i - 1].first + 1) << i;
                }
                const f32 fSent = ReplicatedServerEntity::FrameTimes()[ax[i].first];
                // A record after a time offset is late or early by the offset's rounding to a millisecond.
                EXPECT_NEAR(ax[i].second, fSent, 0.0006f) << "frame " << ax[i].first;
                uExactTimes += ax[i].second == fSent ? 1u : 0u;
            }
            // The first record of each package carries the package's own time.
            EXPECT_GE(uExactTimes, (u32)ax.size() / 2 - 1);
        }
    }
}

TEST_F(NetMsgOverLoopback, ProjectClientsRebuildEveryStructAtItsFrameTimeFromTheirOwnPackages)
{
    RunServerWithTwoClients(m_usPort, true, [this] { Pump(0.05); });
}

TEST_F(NetMsgOverLoopback, ProjectClientsRebuildEveryStructAtItsFrameTimeFromOnePackageForAll)
{
    RunServerWithTwoClients(m_usPort, false, [this] { Pump(0.05); });
}

} // namespace
