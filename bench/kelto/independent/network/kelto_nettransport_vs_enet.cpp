// The transport's connection layer against the reference reliable-UDP library
// on loopback, both through the same relay, which drops the same seeded datagrams
// of both. Rows, each without and with 5 % loss:
//   Throughput: reliable 64- and 512-byte messages per second, one side sending
//     as fast as its window lets it, the other receiving.
//   RoundTrip: one reliable request answered by one reliable answer, timed from the
//     send to the answer; our side waits, untimed, before each trip for its resend
//     store to drain below half full.
//   SustainedRequests: the same requests and answers back to back for a while,
//     timed whole, that wait included: the trips a second a client gets when it
//     asks again as soon as it is answered. Our store drains on acknowledgements,
//     which go out every 250 ms unless 32 serials are pending.
// The ratios (ours / reference) are printed at the end.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace
{
typedef std::chrono::steady_clock Clock;

int BindLoopback(u16& rusPort)
{
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in x{};
    x.sin_family = AF_INET;
    x.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(iSocket, reinterpret_cast<sockaddr*>(&x), sizeof(x));
    socklen_t u = sizeof(x);
    ::getsockname(iSocket, reinterpret_cast<sockaddr*>(&x), &u);
    rusPort = ntohs(x.sin_port);
    return iSocket;
}

// A loopback port that was free a moment ago (a port given to the socket is bound as it is).
u16 FreePort()
{
    u16 usPort = 0;
    ::close(BindLoopback(usPort));
    return usPort;
}

// Two sockets: the near one faces the side that starts (whose address it learns),
// the far one sends to the other side's fixed port. Each forwarded datagram is
// dropped when a seeded generator says so.
class Relay
{
public:
    Relay(u16 usFarPort, u32 uLossPercent, u32 uSeed) : m_usFarPort(usFarPort), m_uLoss(uLossPercent), m_xRandom((int)uSeed)
    {
        m_iNear = BindLoopback(m_usNearPort);
        m_iFar = BindLoopback(m_usFarSidePort);
    }
    ~Relay()
    {
        ::close(m_iNear);
        ::close(m_iFar);
    }
    u16 NearPort() const { return m_usNearPort; }
    u16 FarSidePort() const { return m_usFarSidePort; }

    void Pump()
    {
        u8 auc[9000];
        for (;;)
        {
            sockaddr_in xFrom{};
            socklen_t u = sizeof(xFrom);
            const ssize_t i = ::recvfrom(m_iNear, auc, sizeof(auc), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&xFrom), &u);
            if (i < 0)
                break;
            m_xNearPeer = xFrom;
            m_bKnowNear = true;
            if (!Drop())
            {
                sockaddr_in xTo{};
                xTo.sin_family = AF_INET;
                xTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                xTo.sin_port = htons(m_usFarPort);
                ::sendto(m_iFar, auc, (size_t)i, 0, reinterpret_cast<sockaddr*>(&xTo), sizeof(xTo));
            }
        }
        for (;;)
        {
            const ssize_t i = ::recv(m_iFar, auc, sizeof(auc), MSG_DONTWAIT);
            if (i < 0)
                break;
            if (m_bKnowNear && !Drop())
                ::sendto(m_iNear, auc, (size_t)i, 0, reinterpret_cast<sockaddr*>(&m_xNearPeer), sizeof(m_xNearPeer));
        }
    }

private:
    bool Drop() { return m_uLoss && m_xRandom.GetIntU() % 100 < m_uLoss; }

    int m_iNear = -1, m_iFar = -1;
    u16 m_usNearPort = 0, m_usFarSidePort = 0, m_usFarPort;
    u32 m_uLoss;
    Kelto_RandomGenerator m_xRandom;
    sockaddr_in m_xNearPeer{};
    bool m_bKnowNear = false;
};

// ---------------------------------------------------------------------------
// This transport

u32 g_uReceivedAtB = 0;
u32 g_uReceivedAtA = 0;
Kelto_NetConnection* g_pxReplyConnection = nullptr;
u8 g_aucPayload[2048];
u32 g_uPayloadSize = 0;

void SendEngine(Kelto_NetConnection* pxConnection, u16 usID, u32 uSize)
{
    Kelto_Net_WriteU16(g_aucPayload, usID);
    Kelto_Net_WriteU32(g_aucPayload + 4, KELTO_GUID_SERVER);
    Kelto_Net_WriteU32(g_aucPayload + 16, uSize | 0x80000000u);
    pxConnection->Send(g_aucPayload, (s32)(20 + uSize), true);
}

void ServerHandler(Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() == 0x8001)
        ++g_uReceivedAtB;
    else if (pxMessage->GetID() == 0x8002)
        ++g_uReceivedAtA;
    if (pxMessage->GetID() == 0x8001 && g_pxReplyConnection)
        SendEngine(g_pxReplyConnection, 0x8002, g_uPayloadSize);
}

struct KeltoPair
{
    KeltoPair(u32 uLoss)
    {
        u16 usPort = FreePort();
        xB.Open(Kelto_NetAddress(0x0100007Fu), usPort);
        pxRelay = new Relay(xB.GetPort(), uLoss, 1234);
        u16 usPortA = FreePort();
        xA.Open(Kelto_NetAddress(0x0100007Fu), usPortA);
        xA.AllocateConnections(1);
        xB.AllocateConnections(1);
        pxA = xA.CreateConnection(Kelto_NetAddress(0x0100007Fu), pxRelay->NearPort(), false);
        pxB = xB.CreateConnection(Kelto_NetAddress(0x0100007Fu), pxRelay->FarSidePort(), false);
    }
    ~KeltoPair()
    {
        xA.CloseAllConnections(0);
        xB.CloseAllConnections(0);
        xA.FreeConnections();
        xB.FreeConnections();
        delete pxRelay;
    }
    void Step()
    {
        // Frames of a 60 Hz server: the transport's clock reads real time between them.
        const auto xNow = Clock::now();
        if (xNow - xLastFrame > std::chrono::milliseconds(16))
        {
            Platform_Update();
            xLastFrame = xNow;
        }
        pxRelay->Pump();
        xB.Receive();
        Kelto_Network::Update();
        xA.Receive();
        xA.UpdateConnections();
        xB.UpdateConnections();
        pxRelay->Pump();
    }
    Kelto_NetSocket_BSD xA, xB;
    Relay* pxRelay;
    Clock::time_point xLastFrame = Clock::now();
    Kelto_NetConnection* pxA;
    Kelto_NetConnection* pxB;
};

void KeltoThroughput(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uMessages)
{
    g_uPayloadSize = uSize;
    for (auto _ : rxState)
    {
        KeltoPair xPair(uLoss);
        g_uReceivedAtB = 0;
        g_pxReplyConnection = nullptr;
        u32 uSent = 0;
        const auto xStart = Clock::now();
        while (g_uReceivedAtB < uMessages)
        {
            // As fast as the transport lets a sender go (the backlog test of joining clients): while
            // the resend store is under half full. The receiver awaits at most 64 missing serials,
            // so a sender further ahead would lose the connection under loss.
            while (uSent < uMessages && xPair.pxA->GetOutgoingBuffer().GetFillLevel() < 0.5f)
            {
                SendEngine(xPair.pxA, 0x8001, uSize);
                ++uSent;
            }
            xPair.Step();
        }
        const double dSeconds = std::chrono::duration<double>(Clock::now() - xStart).count();
        rxState.SetIterationTime(dSeconds);
        rxState.counters["msgs_per_s"] = uMessages / dSeconds;
    }
}

void KeltoTrips(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips, bool bSustained)
{
    g_uPayloadSize = uSize;
    for (auto _ : rxState)
    {
        KeltoPair xPair(uLoss);
        g_pxReplyConnection = xPair.pxB;
        g_uReceivedAtA = g_uReceivedAtB = 0;
        double dSeconds = 0.0;
        const auto xFirst = Clock::now();
        for (u32 u = 0; u < uTrips; ++u)
        {
            // Between trips the store may have to wait for its acknowledgements: no part of one
            // round trip, but part of a sustained run.
            while (xPair.pxA->GetOutgoingBuffer().GetFillLevel() >= 0.5f ||
                   xPair.pxB->GetOutgoingBuffer().GetFillLevel() >= 0.5f)
                xPair.Step();
            const auto xStart = Clock::now();
            SendEngine(xPair.pxA, 0x8001, uSize);
            while (g_uReceivedAtA <= u)
                xPair.Step();
            dSeconds += std::chrono::duration<double>(Clock::now() - xStart).count();
        }
        g_pxReplyConnection = nullptr;
        if (bSustained)
        {
            dSeconds = std::chrono::duration<double>(Clock::now() - xFirst).count();
            rxState.SetIterationTime(dSeconds);
            rxState.counters["trips_per_s"] = uTrips / dSeconds;
        }
        else
        {
            rxState.SetIterationTime(dSeconds);
            rxState.counters["rtt_ms"] = dSeconds * 1000.0 / uTrips;
        }
    }
}

void KeltoRoundTrip(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips)
{
    KeltoTrips(rxState, uSize, uLoss, uTrips, false);
}

void KeltoSustainedRequests(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips)
{
    KeltoTrips(rxState, uSize, uLoss, uTrips, true);
}

// ---------------------------------------------------------------------------
// The reference library

struct EnetPair
{
    EnetPair(u32 uLoss)
    {
        ENetAddress xServerAddress;
        enet_address_set_host_ip(&xServerAddress, "127.0.0.1");
        xServerAddress.port = 0;
        pxServer = enet_host_create(&xServerAddress, 4, 1, 0, 0);
        pxRelay = new Relay(pxServer->address.port, uLoss, 1234);
        pxClient = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress xRelay;
        enet_address_set_host_ip(&xRelay, "127.0.0.1");
        xRelay.port = pxRelay->NearPort();
        pxToServer = enet_host_connect(pxClient, &xRelay, 1, 0);
        bool bConnected = false;
        while (!bConnected || !pxToClient)
        {
            ENetEvent xEvent;
            while (enet_host_service(pxClient, &xEvent, 0) > 0)
                if (xEvent.type == ENET_EVENT_TYPE_CONNECT)
                    bConnected = true;
            pxRelay->Pump();
            while (enet_host_service(pxServer, &xEvent, 0) > 0)
                if (xEvent.type == ENET_EVENT_TYPE_CONNECT)
                    pxToClient = xEvent.peer;
            pxRelay->Pump();
        }
    }
    ~EnetPair()
    {
        enet_host_destroy(pxClient);
        enet_host_destroy(pxServer);
        delete pxRelay;
    }
    // Services both hosts; counts what each received and lets the server answer.
    void Step(bool bReply, u32 uSize)
    {
        ENetEvent xEvent;
        pxRelay->Pump();
        while (enet_host_service(pxServer, &xEvent, 0) > 0)
        {
            if (xEvent.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            ++uAtServer;
            enet_packet_destroy(xEvent.packet);
            if (bReply)
                enet_peer_send(pxToClient, 0, enet_packet_create(g_aucPayload, uSize, ENET_PACKET_FLAG_RELIABLE));
        }
        enet_host_flush(pxServer);
        pxRelay->Pump();
        while (enet_host_service(pxClient, &xEvent, 0) > 0)
        {
            if (xEvent.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            ++uAtClient;
            enet_packet_destroy(xEvent.packet);
        }
    }
    ENetHost* pxServer = nullptr;
    ENetHost* pxClient = nullptr;
    ENetPeer* pxToServer = nullptr;
    ENetPeer* pxToClient = nullptr;
    Relay* pxRelay = nullptr;
    u32 uAtServer = 0, uAtClient = 0;
};

void EnetThroughputFlushed(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uMessages, bool bFlushEach);

void EnetThroughput(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uMessages)
{
    EnetThroughputFlushed(rxState, uSize, uLoss, uMessages, false);
}

// The reference library with a flush after every message: one datagram per message, as this
// transport sends them (it leaves packing to the network system's packed buffers).
void EnetOneDatagramEachThroughput(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uMessages)
{
    EnetThroughputFlushed(rxState, uSize, uLoss, uMessages, true);
}

void EnetThroughputFlushed(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uMessages, bool bFlushEach)
{
    for (auto _ : rxState)
    {
        EnetPair xPair(uLoss);
        u32 uSent = 0;
        const auto xStart = Clock::now();
        while (xPair.uAtServer < uMessages)
        {
            // The same window as ours: at most 64 messages on their way.
            while (uSent < uMessages && uSent - xPair.uAtServer < 64)
            {
                enet_peer_send(xPair.pxToServer, 0, enet_packet_create(g_aucPayload, uSize, ENET_PACKET_FLAG_RELIABLE));
                ++uSent;
                if (bFlushEach)
                    enet_host_flush(xPair.pxClient);
            }
            enet_host_flush(xPair.pxClient);
            xPair.Step(false, uSize);
        }
        const double dSeconds = std::chrono::duration<double>(Clock::now() - xStart).count();
        rxState.SetIterationTime(dSeconds);
        rxState.counters["msgs_per_s"] = uMessages / dSeconds;
    }
}

void EnetTrips(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips, bool bSustained)
{
    for (auto _ : rxState)
    {
        EnetPair xPair(uLoss);
        double dSeconds = 0.0;
        const auto xFirst = Clock::now();
        for (u32 u = 0; u < uTrips; ++u)
        {
            const auto xStart = Clock::now();
            enet_peer_send(xPair.pxToServer, 0, enet_packet_create(g_aucPayload, uSize, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(xPair.pxClient);
            while (xPair.uAtClient <= u)
                xPair.Step(true, uSize);
            dSeconds += std::chrono::duration<double>(Clock::now() - xStart).count();
        }
        if (bSustained)
        {
            dSeconds = std::chrono::duration<double>(Clock::now() - xFirst).count();
            rxState.SetIterationTime(dSeconds);
            rxState.counters["trips_per_s"] = uTrips / dSeconds;
        }
        else
        {
            rxState.SetIterationTime(dSeconds);
            rxState.counters["rtt_ms"] = dSeconds * 1000.0 / uTrips;
        }
    }
}

void EnetRoundTrip(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips)
{
    EnetTrips(rxState, uSize, uLoss, uTrips, false);
}

void EnetSustainedRequests(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips)
{
    EnetTrips(rxState, uSize, uLoss, uTrips, true);
}

// Messages and round trips per run. Acknowledgements go out every 250 ms unless 32
// serials are pending and the resend store holds 16384 bytes, so 512-byte messages
// (15 fill half the store) wait for the 250 ms acknowledgement pass; loss makes every
// run slower still (a lost datagram is resent after 500 ms). Fewer are asked for there.
const u32 THROUGHPUT_MESSAGES_64 = 50000;
const u32 THROUGHPUT_MESSAGES_512 = 1000;
const u32 THROUGHPUT_MESSAGES_LOSSY_64 = 2000;
const u32 THROUGHPUT_MESSAGES_LOSSY_512 = 300;
const u32 ROUND_TRIPS = 2000;
const u32 ROUND_TRIPS_LOSSY = 100;
// A few seconds each at the rate the acknowledgement pass allows.
const u32 SUSTAINED_TRIPS = 400;
const u32 SUSTAINED_TRIPS_LOSSY = 100;

#define KELTO_TRANSPORT_BENCH(kind, size, loss, count)                                                      \
    BENCHMARK_CAPTURE(Kelto##kind, size##b_loss##loss, size, loss, count)                                   \
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);                                    \
    BENCHMARK_CAPTURE(Enet##kind, size##b_loss##loss, size, loss, count)                                    \
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

KELTO_TRANSPORT_BENCH(Throughput, 64, 0, THROUGHPUT_MESSAGES_64);
KELTO_TRANSPORT_BENCH(Throughput, 512, 0, THROUGHPUT_MESSAGES_512);
KELTO_TRANSPORT_BENCH(Throughput, 64, 5, THROUGHPUT_MESSAGES_LOSSY_64);
KELTO_TRANSPORT_BENCH(Throughput, 512, 5, THROUGHPUT_MESSAGES_LOSSY_512);
BENCHMARK_CAPTURE(EnetOneDatagramEachThroughput, 64b_loss0, 64, 0, THROUGHPUT_MESSAGES_64)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EnetOneDatagramEachThroughput, 512b_loss0, 512, 0, THROUGHPUT_MESSAGES_512)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
KELTO_TRANSPORT_BENCH(RoundTrip, 64, 0, ROUND_TRIPS);
KELTO_TRANSPORT_BENCH(RoundTrip, 512, 0, ROUND_TRIPS);
KELTO_TRANSPORT_BENCH(RoundTrip, 64, 5, ROUND_TRIPS_LOSSY);
KELTO_TRANSPORT_BENCH(RoundTrip, 512, 5, ROUND_TRIPS_LOSSY);
KELTO_TRANSPORT_BENCH(SustainedRequests, 64, 0, SUSTAINED_TRIPS);
KELTO_TRANSPORT_BENCH(SustainedRequests, 512, 0, SUSTAINED_TRIPS);
KELTO_TRANSPORT_BENCH(SustainedRequests, 512, 5, SUSTAINED_TRIPS_LOSSY);

// Collects each run's counter to print the ratios of the two libraries.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& axRuns) override
    {
        for (const Run& rx : axRuns)
            for (const auto& xCounter : rx.counters)
                m_xValues[rx.benchmark_name()] = xCounter.second.value;
        ConsoleReporter::ReportRuns(axRuns);
    }
    void PrintRatios() const
    {
        std::printf("\nratios, this transport / reference library:\n");
        for (const auto& x : m_xValues)
        {
            if (x.first.rfind("Kelto", 0) != 0)
                continue;
            for (const char* szOther : {"Enet", "EnetOneDatagramEach"})
            {
                const auto it = m_xValues.find(szOther + x.first.substr(5));
                if (it != m_xValues.end() && it->second > 0.0)
                    std::printf("  %-44s against %-20s %8.3f (%.4g vs %.4g)\n", x.first.c_str(), szOther,
                                x.second / it->second, x.second, it->second);
            }
        }
    }

private:
    std::map<std::string, double> m_xValues;
};
} // namespace

int main(int iArgc, char** ppcArgv)
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_Platform_RecordMainThread();
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    enet_initialize();
    std::memset(g_aucPayload, 0x5A, sizeof(g_aucPayload));
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &ServerHandler;
    xParams.uMaxNumberOfPlayers = 2;
    xParams.uMaxNumberOfMachines = 1;
    Kelto_Network::Initialise(xParams);

    benchmark::Initialize(&iArgc, ppcArgv);
    RatioReporter xReporter;
    benchmark::RunSpecifiedBenchmarks(&xReporter);
    xReporter.PrintRatios();
    benchmark::Shutdown();

    Kelto_Network::Shutdown();
    enet_deinitialize();
    return 0;
}
