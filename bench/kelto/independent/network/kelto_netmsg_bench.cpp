/*
 * Times a server's replication tick against a plain memcpy of the same structs and reports the
 * ratio of the two. main starts the engine systems with g_xCapture installed as the platform
 * network, so outgoing packages are kept in memory instead of being sent. Each timed iteration
 * calls RunTick, which feeds structs into Kelto_NetMsg_System, flushes and decodes the captured
 * packages in the same process, and then CopyTick with the same tick number. The replication
 * systems are reached through static calls and the capture is global, so main must finish its
 * set-up before a benchmark runs. RatioReporter collects the ratios during the runs and prints
 * them at the end.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

// One send tick of a dedicated server replicating 200 entities of the 296-byte
// exact test struct to 4 players, then the clients' decoding of what left,
// against a plain byte copy of the same structs to the same players and back.
// "copy_over_netmsg" is the copy's time over ours (the target is 0.01 or more).

namespace
{
const u16 usPLAYER_CLASS = 0x8002;
const u16 usENTITY_CLASS = 0x8040;
const u32 uNUM_ENTITIES = 200;
const u32 uNUM_PLAYERS = 4;
// Entity guids run from 2000 to 2199, clear of the player guids 1001 to 1004 that main hands out.
const u32 uFIRST_GUID = 2000;
const u32 uEXACT = uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE;

// What would leave for the client machines: the data of every KELTO_MSG_NETMSGUPDATE.
class Capture : public Kelto_PlatformNetworkHooks
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    void Update() override {}
    void EndOfFrameUpdate() override {}
    void StartGame() override {}
    bool StartServer(bool) override { return true; }
    void StopServer() override {}
    void ConnectToServer(const char*) override {}
    void DisconnectFromServer() override {}
    void SendMessageToServer(Kelto_Message*) override {}
    // Both ways of sending to clients end in Take, and the machine number is dropped. A message to
    // all clients is captured once, not once per machine, so it is also decoded once.
    void SendMessageToMachine(Kelto_Message* pxMessage, s32) override { Take(pxMessage); }
    void SendMessageToAllClients(Kelto_Message* pxMessage) override { Take(pxMessage); }
    void BeginMessageDispatch() override {}
    void EndMessageDispatch() override {}
    bool HandleClientMessage(Kelto_Message*) override { return false; }
    bool HandleServerMessage(Kelto_Message*) override { return false; }
    f32 GetLatencyToServer() override { return 0.0f; }
    s32 GetMachineLatency(u32) override { return 0; }
    bool IsMachineReadyForCreation(u32) override { return true; }
    void GetBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    void GetMaxBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    f32 GetPacketLoss() override { return 0.0f; }
    void ResetStats() override {}
    void SetHostName(const Kelto_UnicodeChar*) override {}
    void DisconnectMachine(s32, f32) override {}

    std::vector<std::vector<u8>> m_aaucPackages;
    // RunTick clears the packages but not this sum; the benchmark loop resets it after reading it.
    u64 m_uBytes = 0;

private:
    // An update can arrive on its own or inside a packed message that holds several messages back
    // to back. Both forms are reduced to the bare update data, which is what ProcessPacketOnClient
    // is given later; other messages are ignored.
    void Take(const Kelto_Message* pxMessage)
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        const u32 uSize = pxMessage->GetDataSize();
        if (pxMessage->GetID() == KELTO_MSG_NETMSGUPDATE)
        {
            Keep(puc, uSize);
            return;
        }
        if (pxMessage->GetID() != KELTO_MSG_PACKEDMESSAGES)
            return;
        for (u32 uOffset = 0; uOffset < uSize;)
        {
            Kelto_Message_RawHeader xHeader;
            u32 uCompressed = 0;
            u32 uWire = 0;
            const u32 uHeader =
                Kelto_Message_PackedHeader::Unpack(puc + uOffset, uSize - uOffset, false, xHeader, uCompressed, uWire);
            // A header size of zero ends the walk. Without this the offset might not advance and
            // the loop would not end. Updates already kept from this message stay.
            if (uHeader == 0)
                break;
            if (xHeader.m_usID == KELTO_MSG_NETMSGUPDATE)
                Keep(puc + uOffset + uHeader, uWire);
            // Skips messages of other kinds as well, so the next header is found. For example, a
            // 6-byte header with 50 bytes of data at offset 0 puts the next header at 56.
            uOffset += uHeader + uWire;
        }
    }
    void Keep(const u8* puc, u32 uSize)
    {
        // Copies the bytes, so the package does not depend on the message's buffer when it is
        // decoded after the flush.
        m_aaucPackages.emplace_back(puc, puc + uSize);
        m_uBytes += uSize;
    }
};

Capture g_xCapture;

class BareClientEntity : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself, with
    // the same class and guid as the client part.
    BareClientEntity(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message*) override { return true; }
};

// Factory that main registers for usENTITY_CLASS. The new entity takes its class and guid from the
// message, so it answers to the guid the server side used.
Kelto_Entity_Client* CreateBareClientEntity(Kelto_Message* pxMessage)
{
    return new BareClientEntity(pxMessage->GetEntityClassification(), pxMessage->GetFromGuid());
}

// Two structs per entity, alternated so that every field changes at every update.
struct Structs
{
    Structs()
    {
        aucData.resize(2 * uNUM_ENTITIES * uEXACT);
        for (u32 u = 0; u < 2 * uNUM_ENTITIES; ++u)
            Kelto_UnitTest_NetMsg_DrawExactData(u + 1, 77, &aucData[u * uEXACT]);
    }
    // The lowest bit of the tick picks the half of the buffer. Entity 3 at tick 5 reads struct 200
    // + 3 = 203, which starts at byte 203 * 296 = 60088; at tick 6 it reads struct 3. uEntity must
    // be below uNUM_ENTITIES.
    const u8* Get(u32 uEntity, u32 uTick) const { return &aucData[((uTick & 1) * uNUM_ENTITIES + uEntity) * uEXACT]; }
    std::vector<u8> aucData;
};

const Structs& GetStructs()
{
    // Built on the first call, which happens in the untimed RunTick(0), so drawing the structs is
    // not part of the measurement.
    static const Structs s_x;
    return s_x;
}

// One tick on the server; every package that left is then decoded as its client would.
void RunTick(u32 uTick, bool bFull, Kelto_Message* pxMessage)
{
    g_xCapture.m_aaucPackages.clear();
    if (bFull)
        for (u32 u = 0; u < uNUM_ENTITIES; ++u)
            Kelto_NetMsg_System::ForceFullUpdate(KELTO_MSG_CLIENTUPDATE, usENTITY_CLASS, uFIRST_GUID + u);
    Kelto_NetMsg_System::PrepareUpdatePackages();
    for (u32 u = 0; u < uNUM_ENTITIES; ++u)
    {
        // One message is refilled for each entity; data and guid must both be set before the call,
        // or the entity would get its predecessor's values.
        std::memcpy(pxMessage->GetData(), GetStructs().Get(u, uTick), uEXACT);
        pxMessage->SetFromGuid(uFIRST_GUID + u);
        Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage);
    }
    Kelto_NetMsg_System::SendUpdatePackages();
    // The flush must come before decoding, because the loop below reads only what has already
    // reached g_xCapture, and the next tick clears the list.
    Kelto_Network::FlushMessageBuffers();
    for (const std::vector<u8>& auc : g_xCapture.m_aaucPackages)
        Kelto_NetMsg_System::ProcessPacketOnClient(auc.data(), static_cast<u16>(auc.size()), 1.0f);
}

// The same structs copied to each player's buffer and out again on the client.
void CopyTick(u32 uTick, std::vector<u8>& raucWire, std::vector<u8>& raucClient)
{
    // The wire buffer holds one block of 200 structs per player: player 2, entity 5 goes to struct
    // 405. The client buffer has room for one block only, so each player's copy out overwrites the
    // one before.
    for (u32 uPlayer = 0; uPlayer < uNUM_PLAYERS; ++uPlayer)
        for (u32 u = 0; u < uNUM_ENTITIES; ++u)
            std::memcpy(&raucWire[(uPlayer * uNUM_ENTITIES + u) * uEXACT], GetStructs().Get(u, uTick), uEXACT);
    for (u32 uPlayer = 0; uPlayer < uNUM_PLAYERS; ++uPlayer)
        for (u32 u = 0; u < uNUM_ENTITIES; ++u)
            std::memcpy(&raucClient[u * uEXACT], &raucWire[(uPlayer * uNUM_ENTITIES + u) * uEXACT], uEXACT);
    // Keeps the compiler from dropping copies whose results are not read.
    benchmark::DoNotOptimize(raucClient.data());
    benchmark::ClobberMemory();
}

void BM_NetMsgTickAgainstCopy(benchmark::State& xState, bool bFull)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uEXACT, usENTITY_CLASS);
    std::vector<u8> aucWire(uNUM_PLAYERS * uNUM_ENTITIES * uEXACT);
    std::vector<u8> aucClient(uNUM_ENTITIES * uEXACT);
    // Every entity has its server and client state before timing starts.
    RunTick(0, true, pxMessage);
    // The library may call this function several times, and each call repeats both full ticks.
    // Timing then starts at tick 2, which uses the other half of the structs from tick 1, so the
    // first timed update also changes the data.
    RunTick(1, true, pxMessage);
    double dOurs = 0.0;
    double dCopy = 0.0;
    u64 uWireBytes = 0;
    u32 uTick = 2;
    for (auto _ : xState)
    {
        // Both sides are timed inside the same iteration. The time the library prints for the row
        // therefore covers both together; the comparison is in the counters.
        const auto xT0 = std::chrono::steady_clock::now();
        RunTick(uTick, bFull, pxMessage);
        const auto xT1 = std::chrono::steady_clock::now();
        CopyTick(uTick, aucWire, aucClient);
        const auto xT2 = std::chrono::steady_clock::now();
        dOurs += std::chrono::duration<double>(xT1 - xT0).count();
        dCopy += std::chrono::duration<double>(xT2 - xT1).count();
        uWireBytes += g_xCapture.m_uBytes;
        g_xCapture.m_uBytes = 0;
        ++uTick;
    }
    Kelto_Network::FreeMessage(pxMessage);
    // Above 1 would mean replication is faster than copying. With 2 ms of copying and 100 ms of
    // replication the value is 0.02, which meets the target.
    xState.counters["copy_over_netmsg"] = dOurs > 0.0 ? dCopy / dOurs : 0.0;
    xState.counters["wire_bytes_per_tick"] =
        xState.iterations() > 0 ? static_cast<double>(uWireBytes) / static_cast<double>(xState.iterations()) : 0.0;
    xState.counters["struct_bytes_per_tick"] = uNUM_PLAYERS * uNUM_ENTITIES * uEXACT;
    xState.SetItemsProcessed(xState.iterations() * uNUM_ENTITIES * uNUM_PLAYERS);
}
// The delta row forces full updates only in its two warm-up ticks; the full row forces them for
// every entity in every tick.
BENCHMARK_CAPTURE(BM_NetMsgTickAgainstCopy, delta, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NetMsgTickAgainstCopy, full, true)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& axRuns) override
    {
        for (const Run& rx : axRuns)
        {
            const auto it = rx.counters.find("copy_over_netmsg");
            // Keyed by row name, so a later run with the same name replaces the earlier ratio.
            if (it != rx.counters.end())
                m_xRatios[rx.benchmark_name()] = it->second.value;
        }
        // The base class still prints the normal table; without this call only the ratios would
        // appear.
        ConsoleReporter::ReportRuns(axRuns);
    }
    void PrintRatios() const
    {
        std::printf("\nratio, plain byte copy time / replication time (target at least 0.01):\n");
        // The verdict is only printed: main returns 0 even when a row misses the target.
        for (const auto& x : m_xRatios)
            std::printf("  %-40s %8.4f %s\n", x.first.c_str(), x.second, x.second >= 0.01 ? "met" : "NOT MET");
    }

private:
    std::map<std::string, double> m_xRatios;
};
} // namespace

int main(int iArgc, char** ppcArgv)
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_Platform_RecordMainThread();
    // The systems the server starts before these, so that their own start-up has what it registers with.
    Kelto_ClassifiedList_System::Initialise();
    Kelto_CommandConsole::Initialise();
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    // Installed before Kelto_Network::Initialise and removed after its Shutdown, so the network
    // has the capture in place for its whole life.
    Platform_Network_InstallHooks(&g_xCapture);
    Kelto_Entity_System::Initialise();
    Kelto_EntityClass_Registry::RegisterClientClass(usENTITY_CLASS, "benchmark entity", &CreateBareClientEntity, nullptr,
                                                    nullptr);
    Kelto_NetMsg_System::SetLODUpdatesAllowed(true);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = [](Kelto_Message*) {};
    xParams.pfnProjectClientMessageHandler = [](Kelto_Message*) {};
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = uNUM_PLAYERS + 1;
    Kelto_Network::Initialise(xParams);
    Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASS);
    // Gives each player a machine of its own, four in all, within the limit of five set above.
    for (u32 u = 1; u <= uNUM_PLAYERS; ++u)
        Kelto_Network::AddPlayerToMachine(1000 + u, Kelto_Network::AddMachine(1));
    // Describes the struct for the same message and class that RunTick sends, so it has to precede
    // the benchmarks.
    Kelto_UnitTest_NetMsg_RegisterExactDescription(KELTO_MSG_CLIENTUPDATE, usENTITY_CLASS);

    benchmark::Initialize(&iArgc, ppcArgv);
    RatioReporter xReporter;
    benchmark::RunSpecifiedBenchmarks(&xReporter);
    xReporter.PrintRatios();
    benchmark::Shutdown();

    // Entities go first, while the network and the class registry are still up.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Network::Shutdown();
    Kelto_EntityClass_Registry::Shutdown();
    Platform_Network_InstallHooks(nullptr);
    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_ClassifiedList_System::Shutdown();
    return 0;
}
