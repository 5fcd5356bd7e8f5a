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
// Every message carries its number in the row and contents made from it, and every receiving
// end checks what it was given: each message of the row exactly once, with the contents it was
// sent with, and in the order sent (a round trip's answer echoes its request). The reference
// delivers its reliable channel in order; this transport delivers each datagram as it arrives,
// so it is held to the order sent wherever nothing is lost or only one message is on its way,
// and otherwise to each message once and intact ("late_at_receiver" counts those a later one
// passed). A row whose deliveries fail this ends the program with a non-zero status.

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
#include <vector>

#include "bench/kelto_bench_check.h"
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
// What was sent and what was delivered

const u32 MAX_MESSAGE_SIZE = 512;

// The contents of the row's message number uIndex: the number, then bytes made from it.
void MakeBody(u8* pucBody, u32 uSize, u32 uIndex)
{
    Kelto_Net_WriteU32(pucBody, uIndex);
    for (u32 u = 4; u < uSize; ++u)
        pucBody[u] = (u8)(uIndex * 167u + u * 13u + 1u);
}

// What one receiving end was given in a row.
struct Delivery
{
    void Reset(u32 uSize, u32 uExpected)
    {
        m_uSize = uSize;
        m_uExpected = uExpected;
        m_abSeen.assign(uExpected, false);
        uReceived = m_uIntact = m_uTwice = m_uDamaged = m_uLate = m_uAfterHighest = 0;
    }
    void Receive(const void* pBody, u32 uSize)
    {
        ++uReceived;
        const u8* pucBody = static_cast<const u8*>(pBody);
        u32 uIndex = 0;
        u8 aucExpected[MAX_MESSAGE_SIZE];
        if (!pucBody || uSize != m_uSize || (uIndex = Kelto_Net_ReadU32(pucBody)) >= m_uExpected)
        {
            ++m_uDamaged;
            return;
        }
        MakeBody(aucExpected, m_uSize, uIndex);
        if (std::memcmp(aucExpected, pucBody, m_uSize) != 0)
        {
            ++m_uDamaged;
            return;
        }
        if (m_abSeen[uIndex])
        {
            ++m_uTwice;
            return;
        }
        // Late: a later message came first. With every message there once and none late, the
        // order is the order sent.
        if (uIndex < m_uAfterHighest)
            ++m_uLate;
        else
            m_uAfterHighest = uIndex + 1;
        m_abSeen[uIndex] = true;
        ++m_uIntact;
    }
    // Every message once and intact, and in the order sent when bOrdered; a failed check says what.
    void Check(benchmark::State& rxState, const char* szEnd, bool bOrdered) const
    {
        rxState.counters[std::string("late_at_") + szEnd] = m_uLate;
        if (Kelto_BenchSidesDiffer(m_uIntact != m_uExpected || m_uTwice || m_uDamaged || (bOrdered && m_uLate)))
            Kelto_BenchCheckFailed(rxState,
                                   "the %s was given %u of %u messages intact (%u twice, %u damaged, %u after a "
                                   "later one%s)",
                                   szEnd, m_uIntact, m_uExpected, m_uTwice, m_uDamaged,
                                   m_uLate, bOrdered ? ", where the order sent must be kept" : "");
    }

    // Every delivery, intact or not: what a row waits on.
    u32 uReceived = 0;

private:
    u32 m_uSize = 0;
    u32 m_uExpected = 0;
    std::vector<bool> m_abSeen;
    u32 m_uIntact = 0, m_uTwice = 0, m_uDamaged = 0, m_uLate = 0;
    // One past the highest number delivered so far.
    u32 m_uAfterHighest = 0;
};

// ---------------------------------------------------------------------------
// This transport

Delivery g_xAtB;
Delivery g_xAtA;
Kelto_NetConnection* g_pxReplyConnection = nullptr;
u8 g_aucPayload[2048];

void SendEngine(Kelto_NetConnection* pxConnection, u16 usID, const void* pBody, u32 uSize)
{
    Kelto_Net_WriteU16(g_aucPayload, usID);
    Kelto_Net_WriteU32(g_aucPayload + 4, KELTO_GUID_SERVER);
    Kelto_Net_WriteU32(g_aucPayload + 16, uSize | 0x80000000u);
    std::memcpy(g_aucPayload + 20, pBody, uSize);
    pxConnection->Send(g_aucPayload, (s32)(20 + uSize), true);
}

void SendEngine(Kelto_NetConnection* pxConnection, u16 usID, u32 uIndex, u32 uSize)
{
    u8 aucBody[MAX_MESSAGE_SIZE];
    MakeBody(aucBody, uSize, uIndex);
    SendEngine(pxConnection, usID, aucBody, uSize);
}

void ServerHandler(Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() == 0x8001)
        g_xAtB.Receive(pxMessage->GetConstData(), pxMessage->GetDataSize());
    else if (pxMessage->GetID() == 0x8002)
        g_xAtA.Receive(pxMessage->GetConstData(), pxMessage->GetDataSize());
    // The answer echoes the request.
    if (pxMessage->GetID() == 0x8001 && g_pxReplyConnection)
        SendEngine(g_pxReplyConnection, 0x8002, pxMessage->GetConstData(), pxMessage->GetDataSize());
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
    for (auto _ : rxState)
    {
        KeltoPair xPair(uLoss);
        g_xAtB.Reset(uSize, uMessages);
        g_pxReplyConnection = nullptr;
        u32 uSent = 0;
        const auto xStart = Clock::now();
        while (g_xAtB.uReceived < uMessages)
        {
            // As fast as the transport lets a sender go (the backlog test of joining clients): while
            // the resend store is under half full. The receiver awaits at most 64 missing serials,
            // so a sender further ahead would lose the connection under loss.
            while (uSent < uMessages && xPair.pxA->GetOutgoingBuffer().GetFillLevel() < 0.5f)
            {
                SendEngine(xPair.pxA, 0x8001, uSent, uSize);
                ++uSent;
            }
            xPair.Step();
        }
        const double dSeconds = std::chrono::duration<double>(Clock::now() - xStart).count();
        rxState.SetIterationTime(dSeconds);
        rxState.counters["msgs_per_s"] = uMessages / dSeconds;
        g_xAtB.Check(rxState, "receiver", uLoss == 0);
    }
}

void KeltoTrips(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips, bool bSustained)
{
    for (auto _ : rxState)
    {
        KeltoPair xPair(uLoss);
        g_pxReplyConnection = xPair.pxB;
        g_xAtA.Reset(uSize, uTrips);
        g_xAtB.Reset(uSize, uTrips);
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
            SendEngine(xPair.pxA, 0x8001, u, uSize);
            while (g_xAtA.uReceived <= u)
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
        // One request on its way at a time: its order is kept even under loss.
        g_xAtB.Check(rxState, "answerer", true);
        g_xAtA.Check(rxState, "asker", true);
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
    // Services both hosts; notes what each received and lets the server answer (an echo).
    void Step(bool bReply)
    {
        ENetEvent xEvent;
        pxRelay->Pump();
        while (enet_host_service(pxServer, &xEvent, 0) > 0)
        {
            if (xEvent.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            xAtServer.Receive(xEvent.packet->data, (u32)xEvent.packet->dataLength);
            if (bReply)
                enet_peer_send(pxToClient, 0,
                               enet_packet_create(xEvent.packet->data, xEvent.packet->dataLength,
                                                  ENET_PACKET_FLAG_RELIABLE));
            enet_packet_destroy(xEvent.packet);
        }
        enet_host_flush(pxServer);
        pxRelay->Pump();
        while (enet_host_service(pxClient, &xEvent, 0) > 0)
        {
            if (xEvent.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            xAtClient.Receive(xEvent.packet->data, (u32)xEvent.packet->dataLength);
            enet_packet_destroy(xEvent.packet);
        }
    }
    ENetHost* pxServer = nullptr;
    ENetHost* pxClient = nullptr;
    ENetPeer* pxToServer = nullptr;
    ENetPeer* pxToClient = nullptr;
    Relay* pxRelay = nullptr;
    Delivery xAtServer, xAtClient;
};

void EnetSend(ENetPeer* pxPeer, u32 uIndex, u32 uSize)
{
    u8 aucBody[MAX_MESSAGE_SIZE];
    MakeBody(aucBody, uSize, uIndex);
    enet_peer_send(pxPeer, 0, enet_packet_create(aucBody, uSize, ENET_PACKET_FLAG_RELIABLE));
}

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
        xPair.xAtServer.Reset(uSize, uMessages);
        u32 uSent = 0;
        const auto xStart = Clock::now();
        while (xPair.xAtServer.uReceived < uMessages)
        {
            // The same window as ours: at most 64 messages on their way.
            while (uSent < uMessages && uSent - xPair.xAtServer.uReceived < 64)
            {
                EnetSend(xPair.pxToServer, uSent, uSize);
                ++uSent;
                if (bFlushEach)
                    enet_host_flush(xPair.pxClient);
            }
            enet_host_flush(xPair.pxClient);
            xPair.Step(false);
        }
        const double dSeconds = std::chrono::duration<double>(Clock::now() - xStart).count();
        rxState.SetIterationTime(dSeconds);
        rxState.counters["msgs_per_s"] = uMessages / dSeconds;
        xPair.xAtServer.Check(rxState, "receiver", true);
    }
}

void EnetTrips(benchmark::State& rxState, u32 uSize, u32 uLoss, u32 uTrips, bool bSustained)
{
    for (auto _ : rxState)
    {
        EnetPair xPair(uLoss);
        xPair.xAtServer.Reset(uSize, uTrips);
        xPair.xAtClient.Reset(uSize, uTrips);
        double dSeconds = 0.0;
        const auto xFirst = Clock::now();
        for (u32 u = 0; u < uTrips; ++u)
        {
            const auto xStart = Clock::now();
            EnetSend(xPair.pxToServer, u, uSize);
            enet_host_flush(xPair.pxClient);
            while (xPair.xAtClient.uReceived <= u)
                xPair.Step(true);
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
        xPair.xAtServer.Check(rxState, "answerer", true);
        xPair.xAtClient.Check(rxState, "asker", true);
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

// Collects each run's rate or round trip to print the ratios of the two libraries.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& axRuns) override
    {
        for (const Run& rx : axRuns)
            for (const auto& xCounter : rx.counters)
                if (xCounter.first == "msgs_per_s" || xCounter.first == "rtt_ms" || xCounter.first == "trips_per_s")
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
    return Kelto_BenchFinish();
}
