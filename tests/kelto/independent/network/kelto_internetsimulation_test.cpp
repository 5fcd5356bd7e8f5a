/*
 * Checks the latency and packet-loss simulation, first by direct calls under a clock the test
 * moves, then through the console and real datagrams of a transport. In the direct half a test
 * offers datagrams with Add, moves time with Advance and calls Update, which hands those that are
 * due to Record. Record appends them to a list that outlives a test, so the fixture empties it.
 * Settings, switch and held datagrams belong to static functions, so setting up and shutting down
 * around each test matters. The transport half compares the server's settings message byte for
 * byte and checks that a client is not steered by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto_nettransport_test_support.h"

using namespace kelto_network_test;
using namespace kelto_transport_test;

namespace
{
struct Delivered
{
    Bytes auc;
    u32 uAddress;
    u16 usPort;
    u32 uAt;
};

// A function-local static, because Record is a plain callback with no argument of the test's own
// through which it could reach a list.
std::vector<Delivered>& DeliveredList()
{
    static std::vector<Delivered> s_ax;
    return s_ax;
}

void Record(Kelto_NetSocket*, const u8* pc, u32 uLength, const Kelto_NetAddress& rxAddress, u16 usPort)
{
    // Copies the bytes, since the test looks at them after Update has returned. The time is that
    // of the frame in which Update ran, which may be later than the moment the datagram fell due.
    DeliveredList().push_back({Bytes(pc, pc + uLength), rxAddress.m_uAddress, usPort,
                               Kelto_Timers::GetMSecsSinceStartNow()});
}

class InternetSimulation : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fixed seed repeats the same draws in each run, so the statistical bounds below give
        // the same verdict every time.
        Kelto_Random::Seed(20261217);
        Kelto_InternetSimulation::Initialise();
        Kelto_InternetSimulation::SetEnabled(true);
        DeliveredList().clear();
    }
    void TearDown() override
    {
        Kelto_InternetSimulation::Shutdown();
        NetworkFixture::TearDown();
    }
    // Frame takes seconds: 19 ms becomes 0.019.
    void Advance(u32 uMSecs) { Frame(uMSecs / 1000.0); }
    // Returns true when the simulation has taken the datagram, whether to hold or to lose it, and
    // false when the caller must process it. The tag fills the data and shifts the port: tag 3
    // with length 13 is thirteen bytes of 3 from port 4003.
    static bool Add(u8 ucTag, u32 uLength = 16)
    {
        Bytes auc(uLength, ucTag);
        return Kelto_InternetSimulation::AddToBuffer(auc.data(), uLength, Kelto_NetAddress(0x0100007Fu), 4000 + ucTag);
    }
    // Replaces all three settings together. The loss is a percentage from 0 to 100, not a
    // fraction.
    static void Set(u32 uMean, u32 uStdDev, f32 fLoss)
    {
        Kelto_InternetSimulation_Settings x;
        x.m_uMeanLatency = uMean;
        x.m_uLatencyStdDev = uStdDev;
        x.m_fDropPercent = fLoss;
        Kelto_InternetSimulation::SetSettings(x);
    }
};
} // namespace

TEST_F(InternetSimulation, DefaultsAndDelays)
{
    EXPECT_EQ(Kelto_InternetSimulation::GetMeanLatency(), 30u);
    EXPECT_EQ(Kelto_InternetSimulation::GetLatencyStdDev(), 3u);
    EXPECT_EQ(Kelto_InternetSimulation::GetDropPercent(), 5.0f);

    // With the defaults: about 5% disappear, the rest arrive after about 30 ms.
    Kelto_InternetSimulation::SetEnabled(true);
    const u32 uStart = Kelto_Timers::GetMSecsSinceStartNow();
    // A lost datagram also returns true, so all 1000 calls succeed although only about 950
    // datagrams arrive.
    for (u32 u = 0; u < 1000; ++u)
        EXPECT_TRUE(Add((u8)u));
    // Steps of 1 ms keep the recorded time close to the due time; a single jump would stamp every
    // datagram with the same moment. The 60 ms reach (60 - 30) / 3 = 10 standard deviations past
    // the mean, so nothing should be left.
    for (u32 u = 0; u < 60; ++u)
    {
        Advance(1);
        Kelto_InternetSimulation::Update(nullptr, Record);
    }
    EXPECT_EQ(Kelto_InternetSimulation::GetNumHeld(), 0u);
    // 950 are expected, with a deviation of sqrt(1000 * 0.05 * 0.95), about 7, so the bounds lie
    // more than four deviations away.
    EXPECT_GT(DeliveredList().size(), 920u);
    EXPECT_LT(DeliveredList().size(), 980u);
    f64 dSum = 0.0;
    for (const Delivered& rx : DeliveredList())
    {
        // 15 and 45 are five standard deviations of 3 ms to either side of the mean of 30.
        EXPECT_GE(rx.uAt - uStart, 15u);
        EXPECT_LE(rx.uAt - uStart, 45u);
        dSum += rx.uAt - uStart;
    }
    EXPECT_NEAR(dSum / DeliveredList().size(), 30.0, 1.0);
    for (size_t u = 1; u < DeliveredList().size(); ++u)
        EXPECT_LE(DeliveredList()[u - 1].uAt, DeliveredList()[u].uAt);
}

TEST_F(InternetSimulation, PacketLossAtItsLimits)
{
    const struct
    {
        f32 fLoss;
        u32 uDelivered;
    } axCases[] = {{100.0f, 0}, {0.0f, 500}};
    for (const auto& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.fLoss);
        // Both cases run within one SetUp, so the first one's deliveries have to be cleared here.
        DeliveredList().clear();
        Set(30, 3, rxCase.fLoss);
        for (u32 u = 0; u < 500; ++u)
            EXPECT_TRUE(Add((u8)u));
        // Far beyond any likely delay of 30 +- 3 ms, so one Update is enough to release all that
        // is held.
        Advance(100);
        Kelto_InternetSimulation::Update(nullptr, Record);
        EXPECT_EQ(DeliveredList().size(), rxCase.uDelivered);
    }
}

// Equal due times keep the order of arrival; address, port and bytes come back as they went in.
TEST_F(InternetSimulation, EqualDueTimesKeepArrivalOrder)
{
    // With no deviation every delay is exactly 20 ms, and all five fall due in the same
    // millisecond.
    Set(20, 0, 0.0f);
    // The lengths run from 11 to 15, so two swapped datagrams would differ in size as well as in
    // content.
    for (u8 uc = 1; uc <= 5; ++uc)
        EXPECT_TRUE(Add(uc, 10 + uc));
    // One millisecond short of the delay nothing may come out; at exactly 20 ms everything must.
    Advance(19);
    Kelto_InternetSimulation::Update(nullptr, Record);
    EXPECT_TRUE(DeliveredList().empty());
    Advance(1);
    Kelto_InternetSimulation::Update(nullptr, Record);
    ASSERT_EQ(DeliveredList().size(), 5u);
    for (u8 uc = 1; uc <= 5; ++uc)
    {
        const Delivered& rx = DeliveredList()[uc - 1];
        EXPECT_EQ(rx.auc, Bytes(10 + uc, uc));
        EXPECT_EQ(rx.uAddress, 0x0100007Fu);
        EXPECT_EQ(rx.usPort, 4000 + uc);
    }
}

// A delay of 0 or below lets the datagram through at once; the others are held.
TEST_F(InternetSimulation, NoDelayMeansAtOnce)
{
    Set(0, 0, 0.0f);
    for (u32 u = 0; u < 20; ++u)
        EXPECT_FALSE(Add((u8)u));
    EXPECT_EQ(Kelto_InternetSimulation::GetNumHeld(), 0u);

    // Delays now spread evenly around 0. Of 200 about 100 go each way with a deviation of about 7,
    // so the bound of 60 leaves more than five deviations.
    Set(0, 50, 0.0f);
    u32 uHeld = 0;
    u32 uAtOnce = 0;
    // The conditional yields the counter itself, not a copy, so the increment lands on the chosen
    // one.
    for (u32 u = 0; u < 200; ++u)
        (Add((u8)u) ? uHeld : uAtOnce)++;
    EXPECT_GT(uAtOnce, 60u) << "about half of the sampled delays are 0 or below";
    EXPECT_GT(uHeld, 60u);
    EXPECT_EQ(Kelto_InternetSimulation::GetNumHeld(), uHeld);
}

// Switched off, held datagrams stay held (and new ones pass straight through) until it is on again.
TEST_F(InternetSimulation, SwitchedOffKeepsHeldDatagrams)
{
    Set(30, 3, 0.0f);
    for (u8 uc = 0; uc < 3; ++uc)
        EXPECT_TRUE(Add(uc));
    Kelto_InternetSimulation::SetEnabled(false);
    EXPECT_FALSE(Add(9));
    // Time goes on while the simulation is off, so the three are long overdue and the first Update
    // after switching on releases them without another Advance.
    Advance(1000);
    Kelto_InternetSimulation::Update(nullptr, Record);
    EXPECT_TRUE(DeliveredList().empty());
    EXPECT_EQ(Kelto_InternetSimulation::GetNumHeld(), 3u);
    Kelto_InternetSimulation::SetEnabled(true);
    Kelto_InternetSimulation::Update(nullptr, Record);
    EXPECT_EQ(DeliveredList().size(), 3u);
}

// A full 128 KiB heap lets datagrams through; what it holds comes back intact.
TEST_F(InternetSimulation, FullHeapLetsDatagramsThrough)
{
    Set(500, 0, 0.0f);
    u32 uHeld = 0;
    // Stops at the first refusal. The limit of 100 ends the loop even if the heap never fills.
    while (uHeld < 100 && Add((u8)uHeld, 8000))
        ++uHeld;
    // 131072 / 8000 is 16.4, so 16 is the most that can fit; the lower bound leaves room for what
    // the heap and each entry need besides the data.
    EXPECT_GE(uHeld, 14u);
    EXPECT_LE(uHeld, 16u);
    EXPECT_FALSE(Add(200, 8000));
    EXPECT_EQ(Kelto_InternetSimulation::GetNumHeld(), uHeld);
    Advance(500);
    Kelto_InternetSimulation::Update(nullptr, Record);
    ASSERT_EQ(DeliveredList().size(), uHeld);
    for (u32 u = 0; u < uHeld; ++u)
        EXPECT_EQ(DeliveredList()[u].auc, Bytes(8000, (u8)u));
    // The heap has room again.
    EXPECT_TRUE(Add(201, 8000));
}

// Nothing is held while a delivery runs: a datagram offered then is processed by the caller.
TEST_F(InternetSimulation, NoHoldingDuringDelivery)
{
    Set(10, 0, 0.0f);
    EXPECT_TRUE(Add(1));
    Advance(10);
    Kelto_TestAssertCapture xCapture;
    // Static, so that a lambda without captures can write it. It starts as true, so the check
    // below also fails if the callback is not called at all.
    static bool s_bTaken = true;
    Kelto_InternetSimulation::Update(nullptr, [](Kelto_NetSocket*, const u8* pc, u32 uLength,
                                                 const Kelto_NetAddress& rxAddress, u16 usPort) {
        s_bTaken = Kelto_InternetSimulation::AddToBuffer(pc, uLength, rxAddress, usPort);
    });
    EXPECT_FALSE(s_bTaken);
    EXPECT_TRUE(xCapture.Has("unexpected: AddToBuffer() called while doing Update()"));
}

// ---------------------------------------------------------------------------
// Through the transport

namespace
{
std::vector<std::u16string>& ConsoleLines()
{
    static std::vector<std::u16string> s_as;
    return s_as;
}
void KeepLine(const Kelto_UnicodeChar* wsz) { ConsoleLines().push_back(wsz); }

// Clears first and returns a copy, so a result holds the lines of this one command and stays valid
// after the next.
std::vector<std::u16string> RunLine(const char16_t* wszLine)
{
    ConsoleLines().clear();
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, KeepLine);
    return ConsoleLines();
}

// Builds the message the server is expected to send: two 16-bit and three 32-bit values, 16 bytes
// in all, wrapped by Datagram with serial 0.
Bytes NetSimSettings(u32 uMean, u32 uStdDev, f32 fLoss)
{
    Bytes auc;
    PutU16(auc, 0xF00C);
    PutU16(auc, 54);
    PutU32(auc, uMean);
    PutU32(auc, uStdDev);
    u32 uLoss = 0;
    // The loss travels as the bit pattern of the float: 5.0f becomes 0x40A00000.
    std::memcpy(&uLoss, &fLoss, 4);
    PutU32(auc, uLoss);
    return Datagram(0, auc);
}
} // namespace

class InternetSimulationTransport : public TransportFixture
{
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        Kelto_InternetSimulation::RegisterConsoleItems();
        Kelto_Random::Seed(4711);
    }
    void TearDown() override
    {
        Kelto_InternetSimulation::SetEnabled(false);
        TransportFixture::TearDown();
    }
};

// The console items, and the server's settings message to its clients every 5000 ms.
TEST_F(InternetSimulationTransport, ServerSendsItsSettings)
{
    ASSERT_TRUE(StartServer(true));
    EXPECT_EQ(RunLine(u"Network.NetSim.Enable"), std::vector<std::u16string>{u"NetSim currently: off"});
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);

    // Off: three zeros.
    Pump(5.1);
    std::vector<Bytes> ax = xPeer.Take();
    const Bytes aucOff = NetSimSettings(0, 0, 0.0f);
    EXPECT_NE(std::find(ax.begin(), ax.end(), aucOff), ax.end());

    EXPECT_EQ(RunLine(u"Network.NetSim.Enable 1"),
              (std::vector<std::u16string>{u"NetSim now: on", u"  PacketLoss: 5.0%, Latency Mean 30, Latency StdDev 3"}));
    EXPECT_EQ(RunLine(u"Network.NetSim.Latency"), std::vector<std::u16string>{u"Mean Latency currently: 30"});
    EXPECT_EQ(RunLine(u"Network.NetSim.LatencyStdDev"),
              std::vector<std::u16string>{u"Latency standard deviation currently: 3"});
    EXPECT_EQ(RunLine(u"Network.NetSim.PacketLoss"), std::vector<std::u16string>{u"Packet loss currently: 5.0%"});
    std::vector<u32> auSentAt;
    const u32 uStart = Kelto_Timers::GetMSecsSinceStart();
    // Twelve seconds in steps of 0.1 s. The short step matters because an arrival is timed only to
    // the step in which it is read.
    for (u32 u = 0; u < 120; ++u)
    {
        Pump(0.1);
        for (const Bytes& rx : xPeer.Take())
            if (IdOf(rx) == 0xF00C)
            {
                EXPECT_EQ(rx, NetSimSettings(30, 3, 5.0f));
                auSentAt.push_back(Kelto_Timers::GetMSecsSinceStart() - uStart);
            }
    }
    ASSERT_EQ(auSentAt.size(), 2u);
    // Reading in 100 ms steps can shift the gap by one step; the tolerance allows that and 10 ms
    // more.
    EXPECT_NEAR((double)(auSentAt[1] - auSentAt[0]), 5000.0, 110.0);

    RunLine(u"Network.NetSim.Latency 45");
    RunLine(u"Network.NetSim.PacketLoss 12.5");
    EXPECT_EQ(Kelto_InternetSimulation::GetMeanLatency(), 45u);
    EXPECT_EQ(Kelto_InternetSimulation::GetDropPercent(), 12.5f);
    EXPECT_EQ(RunLine(u"Network.NetSim.Enable 0"), std::vector<std::u16string>{u"NetSim now: off"});
}

// The settings come with serial 0 and no secret, so a client takes them from no one, its server
// included: whatever arrives from the server's address, the simulation stays as the client's own
// console items set it (off, then on).
TEST_F(InternetSimulationTransport, AClientTakesNoSettingsFromTheWire)
{
    RawPeer xServer;
    const std::string sAddress = "127.0.0.1:" + std::to_string(xServer.Port());
    StartClient(1001, sAddress.c_str());
    Pump();
    // Shows that the client is really talking to this address; otherwise ignored settings would
    // prove nothing about its own server.
    ASSERT_FALSE(xServer.Take().empty()) << "the client asks its server for a challenge";
    ASSERT_FALSE(Kelto_InternetSimulation::IsEnabled());

    // Every value differs from the defaults 30, 3 and 5.0, so taking over even one of them would
    // show below.
    xServer.SendTo(m_usPort, NetSimSettings(40, 4, 2.5f));
    xServer.SendTo(m_usPort, NetSimSettings(4000, 0, 100.0f));
    Pump();
    EXPECT_FALSE(Kelto_InternetSimulation::IsEnabled());
    EXPECT_EQ(Kelto_InternetSimulation::GetMeanLatency(), 30u);
    EXPECT_EQ(Kelto_InternetSimulation::GetLatencyStdDev(), 3u);
    EXPECT_EQ(Kelto_InternetSimulation::GetDropPercent(), 5.0f);

    // Switched on at the client, it stays on through the server's "off".
    Kelto_InternetSimulation::SetEnabled(true);
    // With a loss above 0 the simulation could itself swallow the server's messages, and the
    // checks would pass without the client having seen them.
    Kelto_InternetSimulation::SetDropPercent(0.0f);
    for (u32 u = 0; u < 5; ++u)
    {
        xServer.SendTo(m_usPort, NetSimSettings(0, 0, 0.0f));
        // Each step outlasts the usual delay of about 30 ms, so a message held in one step can be
        // delivered in a later one.
        Pump(0.1);
    }
    EXPECT_TRUE(Kelto_InternetSimulation::IsEnabled());
    EXPECT_EQ(Kelto_InternetSimulation::GetMeanLatency(), 30u);
}
