// Datagrams from unknown and connected senders into the transport's socket, on
// a dedicated server that answers enumerations and searches for hosts itself.
// The input is a list of steps: a sender byte (low two bits: one of four peers
// on 127.0.0.1; bit 2: the peer is at 8.8.8.8 instead, outside the local
// network; bit 5: the datagram goes through the internet simulation, which is
// on; bit 6: run the session search's tick after the datagram; bit 7: let
// 600 ms pass and run the transport's frame first), a u16 length, then that
// many datagram bytes. The
// server's current challenge is fixed at 0x12345678 (its answer is 0x5E39CAF5),
// so seeds can hold a valid connection request and later steps reach a
// connected peer. Every connection is closed again after each input.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Sends nothing and receives nothing: the target hands datagrams in itself.
class FuzzSocket : public Kelto_NetSocket
{
public:
    FuzzSocket() : Kelto_NetSocket(2, 17) {}
    int GetLastError() override { return 0; }
    bool Open(const Kelto_NetAddress&, u16& rusPort) override
    {
        rusPort = 3658;
        m_usLocalPort = 3658;
        m_bOpen = true;
        return true;
    }
    void Close() override { m_bOpen = false; }
    bool Receive() override { return true; }
    bool Send(const Kelto_NetSocket_MessageInfo&) override { return true; }
    void SetBroadcast(bool) override {}
};

class FuzzUtilities : public Kelto_NetUtilities
{
public:
    u32 GetClassHashID() const override { return 1; }
    Kelto_NetAddress* GetLoopbackAddress() override { return &m_xLoopback; }
    void InitialisePlayerID(Kelto_NetPlayerID* pxID) override { std::memset(pxID, 0, sizeof(*pxID)); }
    bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) override
    {
        std::memset(pxID, 0, sizeof(*pxID));
        return true;
    }
    bool ComparePlayerIDs(const Kelto_NetPlayerID*, const Kelto_NetPlayerID*) override { return false; }
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool) override { return nullptr; }
    Kelto_ReliableSocket* NewReliableSocket(bool) override { return nullptr; }
    Kelto_NetSocket* NewNetSocket() override { return new FuzzSocket; }
    u16 DefaultPort() override { return 3658; }
    u32 PacketOverhead() override { return 28; }
    const char* AddressToString(Kelto_NetAddress, u16) override { return "fuzz"; }
    void StringToAddress(const char*, Kelto_NetAddress* pxAddress, u16* pusPort) override
    {
        *pxAddress = Kelto_NetAddress();
        *pusPort = 0;
    }
    Kelto_NetAddress m_xLoopback{0x0100007Fu};
};

void ServerHandler(Kelto_Message*) {}
void ClientHandler(Kelto_Message*) {}

kelto_fuzz::Clock g_xClock;

void Frame(u32 uMSecs)
{
    g_xClock.m_iNow += (s64)uMSecs * 1000000;
    Platform_Update();
}

bool SetUpOnce()
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_Platform_RecordMainThread();
    Kelto_Timers::SetClock(&g_xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    new FuzzUtilities;
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &ServerHandler;
    xParams.pfnProjectClientMessageHandler = &ClientHandler;
    xParams.uMaxNumberOfPlayers = 4;
    xParams.uMaxNumberOfMachines = 3;
    if (!Kelto_Network::Initialise(xParams))
        return false;
    Kelto_Network_Session_System::Initialise(false);
    // The run ends with exit(): shut the network down first, so the leak check at exit sees
    // only what the inputs left behind.
    std::atexit([] {
        Kelto_Network_Session_System::Shutdown();
        Kelto_Network::Shutdown();
    });
    return true;
}

void Deliver(Kelto_NetSocket* pxSocket, const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress,
             u16 usPort)
{
    pxSocket->ProcessReceivedPacket(pcDatagram, uLength, rxAddress, usPort);
}

std::vector<u8> Checksummed(std::vector<u8> aucDatagram)
{
    Kelto_Net_WriteU16(aucDatagram.data() + 2, Kelto_NetTransport_System::CalculateChecksum(
                                                    aucDatagram.data() + 4, (u32)aucDatagram.size() - 4));
    return aucDatagram;
}

std::vector<u8> EnumRequest()
{
    std::vector<u8> auc(KELTO_LANGAMEFINDER_REQUEST_SIZE, 0);
    Kelto_Net_WriteU16(auc.data() + 4, KELTO_NETTRANSPORT_MSG_ENUMHOSTS);
    Kelto_Net_WriteU16(auc.data() + 6, 54);
    Kelto_Net_WriteU32(auc.data() + 16, 513500075u);
    return Checksummed(auc);
}

// A host's reply to this server (127.0.0.1:3658) with 136 bytes of session data.
std::vector<u8> HostReply(u32 uRequester, u16 usRequesterPort)
{
    std::vector<u8> auc(KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE + 136, 0);
    Kelto_Net_WriteU16(auc.data() + 4, KELTO_NETTRANSPORT_MSG_HOSTREPLY);
    Kelto_Net_WriteU16(auc.data() + 6, 54);
    Kelto_Net_WriteU32(auc.data() + 8, 513500075u);
    Kelto_Net_WriteU32(auc.data() + 12, 77);
    Kelto_Net_WriteU16(auc.data() + 16, 136);
    for (u32 u = 0; u < 32; ++u)
        Kelto_Net_WriteU16(auc.data() + 18 + 2 * u, (u16)('a' + u % 26));
    auc[82] = 1;
    auc[83] = 4;
    Kelto_Net_WriteU32(auc.data() + 144, uRequester);
    Kelto_Net_WriteU16(auc.data() + 150, usRequesterPort);
    auc[152] = 136;
    return Checksummed(auc);
}

void WriteSeeds()
{
    // A challenge request, then a connection request answering 0x12345678, then an ACK and a ping.
    std::vector<u8> aucSteps;
    auto Add = [&](u8 ucSender, std::vector<u8> aucPayload, u16 usSerial) {
        std::vector<u8> aucDatagram(4 + aucPayload.size());
        Kelto_Net_WriteU16(aucDatagram.data(), usSerial);
        std::memcpy(aucDatagram.data() + 4, aucPayload.data(), aucPayload.size());
        Kelto_Net_WriteU16(aucDatagram.data() + 2,
                           Kelto_NetTransport_System::CalculateChecksum(aucPayload.data(), (u32)aucPayload.size()));
        aucSteps.push_back(ucSender);
        aucSteps.push_back((u8)aucDatagram.size());
        aucSteps.push_back((u8)(aucDatagram.size() >> 8));
        aucSteps.insert(aucSteps.end(), aucDatagram.begin(), aucDatagram.end());
    };
    std::vector<u8> aucChallenge = {0x0A, 0xF0, 54, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Add(0, aucChallenge, 2);
    std::vector<u8> aucRequest(4 + 64, 0);
    Kelto_Net_WriteU16(aucRequest.data(), KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST);
    Kelto_Net_WriteU16(aucRequest.data() + 2, 54);
    Kelto_Net_WriteU16(aucRequest.data() + 4, 54);
    Kelto_Net_WriteU16(aucRequest.data() + 6, 1);
    Kelto_Net_WriteU32(aucRequest.data() + 16, 0x5E39CAF5u);
    Add(0, aucRequest, 3);
    Add(0x80, {0x09, 0xF0, 54, 0, 2, 0, 3, 0}, 0);
    Add(0, {0x07, 0xF0, 54, 0, 1, 2, 3, 4}, 0);
    std::vector<u8> aucMessage(2 + 20 + 4, 0);
    Kelto_Net_WriteU16(aucMessage.data(), 0x8001);
    Kelto_Net_WriteU32(aucMessage.data() + 4, 0);
    Kelto_Net_WriteU32(aucMessage.data() + 8, 1001);
    Kelto_Net_WriteU32(aucMessage.data() + 16, 4);
    Add(0, std::vector<u8>(aucMessage.begin(), aucMessage.begin() + 24), 4);
    Add(1, {0x05, 0xF0, 54, 0, 1, 0}, 0);
    kelto_fuzz::WriteSeed("connect_and_talk", aucSteps);

    // Enumeration requests of 20, 19 and 21 bytes, one from outside the local network, then host
    // replies: a valid one, the same host again through the simulation, one from itself, and a tick.
    aucSteps.clear();
    auto AddRaw = [&](u8 ucSender, const std::vector<u8>& aucDatagram) {
        aucSteps.push_back(ucSender);
        aucSteps.push_back((u8)aucDatagram.size());
        aucSteps.push_back((u8)(aucDatagram.size() >> 8));
        aucSteps.insert(aucSteps.end(), aucDatagram.begin(), aucDatagram.end());
    };
    const std::vector<u8> aucRequest20 = EnumRequest();
    AddRaw(0, aucRequest20);
    AddRaw(1, std::vector<u8>(aucRequest20.begin(), aucRequest20.end() - 1));
    std::vector<u8> aucRequest21 = aucRequest20;
    aucRequest21.push_back(0);
    AddRaw(2, aucRequest21);
    AddRaw(4, aucRequest20);
    AddRaw(0x40, HostReply(0x0100007Fu, 3658));
    AddRaw(0x61, HostReply(0x0100007Fu, 3658));
    AddRaw(0x83, HostReply(0x0100007Fu, 40003));
    AddRaw(0xC2, HostReply(0x0100007Fu, 3658));
    kelto_fuzz::WriteSeed("enumerate_and_reply", aucSteps);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static const bool s_bReady = SetUpOnce();
    static bool s_bSeeds = (WriteSeeds(), true);
    (void)s_bSeeds;
    if (!s_bReady || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
    if (!pxSocket)
        return 0;
    Kelto_NetTransport_System::SetCurrentChallenge(0x12345678u);
    Kelto_Random::Seed(1234);
    Kelto_NetTransport_System::StartSessionSearch(false);
    Kelto_InternetSimulation::SetEnabled(true);
    size_t uAt = 0;
    while (uAt + 3 <= uSize)
    {
        const u8 ucSender = pucData[uAt];
        const u32 uLength = pucData[uAt + 1] | (pucData[uAt + 2] << 8);
        uAt += 3;
        if (uLength > uSize - uAt)
            break;
        if (ucSender & 0x80)
        {
            Frame(600);
            Kelto_Network::Update();
            Kelto_Network::EndOfFrameUpdate();
            Kelto_NetTransport_System::SetCurrentChallenge(0x12345678u);
        }
        Kelto_InternetSimulation::Update(pxSocket, Deliver);
        // An exact-size copy, so reading past the datagram is caught.
        std::vector<u8> aucDatagram(pucData + uAt, pucData + uAt + uLength);
        const Kelto_NetAddress xSender((ucSender & 4) ? 0x08080808u : 0x0100007Fu);
        const u16 usSenderPort = (u16)(40000 + (ucSender & 3));
        if (!(ucSender & 0x20) ||
            !Kelto_InternetSimulation::AddToBuffer(aucDatagram.data(), uLength, xSender, usSenderPort))
            pxSocket->ProcessReceivedPacket(aucDatagram.data(), uLength, xSender, usSenderPort);
        uAt += uLength;
        Kelto_Network::Update();
        if (ucSender & 0x40)
            Kelto_NetTransport_System::UpdateSessionSearch();
    }
    // Whatever is still held is delivered before the connections close.
    Frame(1000);
    Kelto_InternetSimulation::Update(pxSocket, Deliver);
    Kelto_InternetSimulation::SetEnabled(false);
    Kelto_NetTransport_System::StopSessionSearch();
    pxSocket->CloseAllConnections(0);
    Kelto_Network::Update();
    return 0;
}
