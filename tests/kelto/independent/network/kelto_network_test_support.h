#ifndef KELTO_NETWORK_TEST_SUPPORT_H
#define KELTO_NETWORK_TEST_SUPPORT_H

// Doubles for the network and entity tests: a clock that moves only when told,
// a platform hook set that records what would leave the machine, the game's
// two message handlers, and server and client entities that log what reaches
// them. Everything that arrives anywhere is written to one event log, so a test
// can read who got a message and in which order.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "support/kelto_test_asserts.h"

namespace kelto_network_test
{
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> s_asEvents;
    return s_asEvents;
}

inline std::vector<std::string> TakeEvents()
{
    std::vector<std::string> as;
    as.swap(Events());
    return as;
}

inline std::string Describe(const char* szWho, const Kelto_Message* pxMessage)
{
    return std::string(szWho) + " " + std::to_string(pxMessage->GetID()) + " to " +
           std::to_string(pxMessage->GetToGuid());
}

// What a handler saw of one message: the words of its data as well.
struct SeenMessage
{
    u16 usID;
    u32 uTo;
    u32 uFrom;
    bool bGuaranteed;
    std::vector<u32> auWords;
};

inline SeenMessage See(const Kelto_Message* pxMessage)
{
    SeenMessage x{pxMessage->GetID(), pxMessage->GetToGuid(), pxMessage->GetFromGuid(),
                  pxMessage->IsUsingGuaranteedDelivery(), {}};
    u32 uWord = 0;
    for (u32 uOffset = 0; pxMessage->ReadU32(uOffset, uWord); uOffset += 4)
        x.auWords.push_back(uWord);
    return x;
}

inline std::vector<SeenMessage>& ServerHandlerSeen()
{
    static std::vector<SeenMessage> s_ax;
    return s_ax;
}

inline void GameServerHandler(Kelto_Message* pxMessage)
{
    Events().push_back(Describe("server-handler", pxMessage));
    ServerHandlerSeen().push_back(See(pxMessage));
}

inline void GameClientHandler(Kelto_Message* pxMessage)
{
    Events().push_back(Describe("client-handler", pxMessage));
}

// Nanosecond clock that moves only when a test says so.
class FakeClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
    }
    void Yield() override { ++m_iNow; }
    s64 m_iNow = 1000000000;
};

// One message as it left through the platform: its header fields and data bytes.
struct SentMessage
{
    s32 iMachine;
    u16 usID;
    u16 usClassification;
    u32 uTo;
    u32 uFrom;
    bool bGuaranteed;
    std::vector<u8> aucData;
};

// Calls fnEach (header, data, size) for a message that left and, when it is a packed
// one, for every entry in it instead.
template <class Each> void ForEachEntryIn(const SentMessage& xSent, Each fnEach)
{
    if (xSent.usID != KELTO_MSG_PACKEDMESSAGES)
    {
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = xSent.usID;
        xHeader.m_usClassification = xSent.usClassification;
        xHeader.m_uToGuid = xSent.uTo;
        xHeader.m_uFromGuid = xSent.uFrom;
        fnEach(xHeader, xSent.aucData.data(), (u32)xSent.aucData.size());
        return;
    }
    for (u32 uOffset = 0; uOffset < xSent.aucData.size();)
    {
        Kelto_Message_RawHeader xHeader;
        u32 uCompressed = 0;
        u32 uWire = 0;
        const u32 uHeader = Kelto_Message_PackedHeader::Unpack(xSent.aucData.data() + uOffset,
                                                               (u32)xSent.aucData.size() - uOffset, false, xHeader,
                                                               uCompressed, uWire);
        if (uHeader == 0)
            break;
        fnEach(xHeader, xSent.aucData.data() + uOffset + uHeader, uWire);
        uOffset += uHeader + uWire;
    }
}

// Calls fnEach (ID, destination, source, data, size) for every entry that left.
template <class Each> void ForEachMessageIn(const SentMessage& xSent, Each fnEach)
{
    ForEachEntryIn(xSent, [&](const Kelto_Message_RawHeader& xHeader, const u8* pucData, u32 uSize) {
        fnEach(xHeader.m_usID, xHeader.m_uToGuid, xHeader.m_uFromGuid, pucData, uSize);
    });
}

// What left for the machines with every packed message opened into its entries (each
// entry keeps the machine and guaranteed flag of its packet).
inline std::vector<SentMessage> OpenPacked(const std::vector<SentMessage>& axSent)
{
    std::vector<SentMessage> axOpen;
    for (const SentMessage& x : axSent)
        ForEachEntryIn(x, [&](const Kelto_Message_RawHeader& xHeader, const u8* pucData, u32 uSize) {
            axOpen.push_back({x.iMachine, xHeader.m_usID, xHeader.m_usClassification, xHeader.m_uToGuid,
                              xHeader.m_uFromGuid, x.bGuaranteed, std::vector<u8>(pucData, pucData + uSize)});
        });
    return axOpen;
}

class PlatformDouble : public Kelto_PlatformNetworkHooks
{
public:
    void Record(Kelto_Message* pxMessage, s32 iMachine)
    {
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        m_axSent.push_back({iMachine, pxMessage->GetID(), pxMessage->GetEntityClassification(), pxMessage->GetToGuid(),
                            pxMessage->GetFromGuid(), pxMessage->IsUsingGuaranteedDelivery(),
                            pucData ? std::vector<u8>(pucData, pucData + pxMessage->GetDataSize()) : std::vector<u8>()});
    }
    void Initialise() override { Events().push_back("platform-initialise"); }
    void Shutdown() override { Events().push_back("platform-shutdown"); }
    void Update() override {}
    void EndOfFrameUpdate() override {}
    void StartGame() override {}
    bool StartServer(bool) override { return m_bStartServerSucceeds; }
    void StopServer() override { Events().push_back("platform-stop-server"); }
    void ConnectToServer(const char* szAddress) override
    {
        Events().push_back(std::string("platform-connect ") + (szAddress ? szAddress : ""));
    }
    void DisconnectFromServer() override {}
    void SendMessageToServer(Kelto_Message* pxMessage) override
    {
        Record(pxMessage, 0);
        Events().push_back(Describe("to-server", pxMessage));
    }
    void SendMessageToMachine(Kelto_Message* pxMessage, s32 iMachine) override
    {
        Record(pxMessage, iMachine);
        Events().push_back(Describe(("machine-" + std::to_string(iMachine)).c_str(), pxMessage));
    }
    void SendMessageToAllClients(Kelto_Message* pxMessage) override { Events().push_back(Describe("all-clients", pxMessage)); }
    void BeginMessageDispatch() override {}
    void EndMessageDispatch() override {}
    bool HandleClientMessage(Kelto_Message*) override { return false; }
    bool HandleServerMessage(Kelto_Message*) override { return false; }
    f32 GetLatencyToServer() override { return 0.0f; }
    s32 GetMachineLatency(u32) override { return 0; }
    // A connection takes this many more create messages (negative: no limit).
    bool IsMachineReadyForCreation(u32 uPlayerGuid) override
    {
        auto it = m_xBacklogRoom.find(uPlayerGuid);
        if (it == m_xBacklogRoom.end() || it->second < 0)
            return true;
        if (it->second == 0)
            return false;
        --it->second;
        return true;
    }
    void GetBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    void GetMaxBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    f32 GetPacketLoss() override { return 0.0f; }
    void ResetStats() override {}
    void SetHostName(const Kelto_UnicodeChar*) override {}
    void DisconnectMachine(s32 iMachine, f32 fSeconds) override
    {
        Events().push_back("disconnect-machine " + std::to_string(iMachine) + " after " + std::to_string(fSeconds));
    }

    bool m_bStartServerSucceeds = true;
    std::vector<SentMessage> m_axSent;
    std::map<u32, int> m_xBacklogRoom;
};

// Logs what reaches it; a handler action can be set per test.
class TestServerEntity : public Kelto_Entity_Server
{
public:
    TestServerEntity(u16 usClassification, u32 uGuid) : Kelto_Entity_Server(usClassification, uGuid) { ++Alive(); }
    ~TestServerEntity() override { --Alive(); }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Events().push_back(Describe(("server-entity-" + std::to_string(GetGuid())).c_str(), pxMessage));
        if (m_pfnOnMessage)
            m_pfnOnMessage(this, pxMessage);
        if (m_bPassToBase)
            return Kelto_Entity_Server::HandleMessage(pxMessage);
        return true;
    }
    void Activate() override
    {
        m_asCalls.push_back("Activate");
        Kelto_Entity_Server::Activate();
    }
    void Deactivate() override
    {
        m_asCalls.push_back("Deactivate");
        Kelto_Entity_Server::Deactivate();
    }
    void OnActivated() override
    {
        m_asCalls.push_back("OnActivated");
        Kelto_Entity_Server::OnActivated();
    }
    void OnDeactivated() override
    {
        m_asCalls.push_back("OnDeactivated");
        Kelto_Entity_Server::OnDeactivated();
    }
    void Update() override { ++m_uUpdates; }
    void PreDestructionShutdown() override
    {
        Events().push_back("shutdown-" + std::to_string(GetGuid()));
        Kelto_Entity_Server::PreDestructionShutdown();
    }
    using Kelto_Entity::SetFreezable;
    bool HasClientCreateMessage() override
    {
        return m_bHasClientCreateMessage || Kelto_Entity_Server::HasClientCreateMessage();
    }
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override
    {
        return m_pfnTakesFromClient ? m_pfnTakesFromClient(rxMessage)
                                    : Kelto_Entity_Server::TakesMessageFromClient(rxMessage);
    }

    // Set: it has a client create message to answer a client's request with, whatever its class.
    bool m_bHasClientCreateMessage = false;
    // What it takes from a client; null: what every server entity takes.
    bool (*m_pfnTakesFromClient)(const Kelto_Message&) = nullptr;

    static int& Alive()
    {
        static int s_iAlive = 0;
        return s_iAlive;
    }

    void (*m_pfnOnMessage)(TestServerEntity*, Kelto_Message*) = nullptr;
    bool m_bPassToBase = false;
    std::vector<std::string> m_asCalls;
    u32 m_uUpdates = 0;
};

class TestClientEntity : public Kelto_Entity_Client
{
public:
    TestClientEntity(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Events().push_back(Describe(("client-entity-" + std::to_string(GetGuid())).c_str(), pxMessage));
        return true;
    }
};

// A message without data, sent and freed by the network.
inline void Send(u16 usID, u32 uTo, u32 uFrom)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    Kelto_Network::SendMessage(pxMessage, true, false);
    // What leaves the machine goes on the send tick; the tests look at it at once.
    Kelto_Network::FlushMessageBuffers();
}

// A message with the given data words, sent and freed.
inline void SendWords(u16 usID, u32 uTo, u32 uFrom, const std::vector<u32>& auWords, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0);
    ASSERT_NE(pxMessage, nullptr);
    for (u32 u = 0; u < auWords.size(); ++u)
        pxMessage->WriteU32(u * 4, auWords[u]);
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    Kelto_Network::SendMessage(pxMessage, true, false);
    Kelto_Network::FlushMessageBuffers();
}

// The network, the entity lists and the timers around each test, with the
// platform double installed and the main thread recorded.
class NetworkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Timers::Reset();
        Platform_Network_InstallHooks(&m_xPlatform);
        Kelto_Entity_System::Initialise();
        Events().clear();
        ServerHandlerSeen().clear();
    }
    void TearDown() override
    {
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Kelto_Entity_System::SetServerDeliveryHook(nullptr);
        Kelto_Network::Shutdown();
        Platform_Network_InstallHooks(nullptr);
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
        Events().clear();
    }

    // A dedicated server that runs client entities, unless told otherwise.
    bool StartServer(bool bExternal, u32 uLocalPlayers = 0, u32 uMaxMachines = 4, bool bClientHandler = true)
    {
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = bExternal;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = m_pfnServerHandler;
        xParams.pfnProjectClientMessageHandler = bClientHandler ? &GameClientHandler : nullptr;
        xParams.uNumberOfLocalPlayers = uLocalPlayers;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = uMaxMachines;
        const bool bResult = Kelto_Network::Initialise(xParams);
        Events().clear();
        return bResult;
    }

    // A client that has its GUID already; with 999 it still waits for it, and what
    // initialisation did is left in the event log.
    void StartClient(u32 uGuid = 1001, const char* szAddress = "127.0.0.1")
    {
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = true;
        xParams.pfnProjectClientMessageHandler = &GameClientHandler;
        xParams.uNumberOfLocalPlayers = 1;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 1;
        xParams.szIPAddressToConnectTo = szAddress;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        if (uGuid == KELTO_GUID_UNREGISTERED)
            return;
        Kelto_Network::SetClientGuidsReceived(uGuid);
        Events().clear();
    }

    // One frame of the given length: the timers measure it.
    void Frame(f64 dSeconds)
    {
        m_xClock.m_iNow += (s64)(dSeconds * 1.0e9 + 0.5);
        Platform_Update();
    }

    FakeClock m_xClock;
    PlatformDouble m_xPlatform;
    // What the server's messages reach; a test of the game's own server sets its handler here.
    Kelto_Network_MessageHandler m_pfnServerHandler = &GameServerHandler;
};
} // namespace kelto_network_test

#endif
