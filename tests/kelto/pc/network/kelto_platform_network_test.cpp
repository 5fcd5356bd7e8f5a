/*
 * Tests the platform layer of the network on the local machine: a datagram sent between two
 * loopback sockets, the player name built from the user and log folder, the adapter list, the
 * check of machine indices and the machine's identity. The socket test makes its own descriptors
 * and lends one to the transport class. Several others judge the code by its captured debug
 * output, so they depend on the exact wording of those messages. The log folder is global state,
 * saved and put back by the test that changes it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "kelto/pc/network/kelto_platform_nettransport_system.h"
#include "kelto/pc/network/kelto_platform_networkutilities.h"
#include "support/kelto_test_asserts.h"

namespace
{
// A transport socket around a descriptor the test made.
class AdoptedSocket : public Kelto_NetSocket_BSD
{
public:
    explicit AdoptedSocket(int iHandle) { m_iHandle = iHandle; }
    // Runs before the base destructor, which then finds no handle; the descriptor stays open for
    // the test to close.
    ~AdoptedSocket() override { m_iHandle = -1; }
};

// Binds a UDP socket to a port picked by the system, so parallel runs do not collide. Returns -1
// if the socket cannot be made or bound, leaving rusPort as it was.
int BoundLoopbackSocket(u16& rusPort)
{
    const int iHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in xAddress = {};
    xAddress.sin_family = AF_INET;
    xAddress.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (iHandle < 0 || ::bind(iHandle, reinterpret_cast<sockaddr*>(&xAddress), sizeof(xAddress)) != 0)
        return -1;
    // The address was bound with port 0, so only getsockname can tell which port was picked. It
    // comes in network byte order.
    socklen_t uLength = sizeof(xAddress);
    ::getsockname(iHandle, reinterpret_cast<sockaddr*>(&xAddress), &uLength);
    rusPort = ntohs(xAddress.sin_port);
    return iHandle;
}

TEST(PlatformNetSocket, ADatagramReachesLoopback)
{
    u16 usSenderPort = 0, usReceiverPort = 0;
    const int iSender = BoundLoopbackSocket(usSenderPort);
    const int iReceiver = BoundLoopbackSocket(usReceiverPort);
    ASSERT_GE(iSender, 0);
    ASSERT_GE(iReceiver, 0);
    {
        AdoptedSocket xSocket(iSender);
        EXPECT_TRUE(Platform_NetSocket_SetNonBlocking(&xSocket));
        const char acPayload[] = "datagram through the platform send";
        Kelto_NetSocket_MessageInfo xInfo = {};
        xInfo.m_xAddress = Kelto_NetAddress((u32)inet_addr("127.0.0.1"));
        xInfo.m_usPort = usReceiverPort;
        xInfo.m_pData = acPayload;
        // Counts the terminator too, so the received bytes can be compared as a string.
        xInfo.m_uLength = sizeof(acPayload);
        ASSERT_TRUE(Platform_NetSocket_Send(&xSocket, xInfo));

        char acBuffer[128] = {};
        sockaddr_in xFrom = {};
        socklen_t uFromLength = sizeof(xFrom);
        // The receiver was left blocking, so this waits for the datagram; only the sender was made
        // non-blocking.
        const ssize_t iReceived = ::recvfrom(iReceiver, acBuffer, sizeof(acBuffer), 0,
                                             reinterpret_cast<sockaddr*>(&xFrom), &uFromLength);
        ASSERT_EQ(iReceived, (ssize_t)sizeof(acPayload));
        EXPECT_STREQ(acBuffer, acPayload);
        // The sender's port shows that the datagram left through the adopted descriptor and not
        // through another socket.
        EXPECT_EQ(ntohs(xFrom.sin_port), usSenderPort);
    }
    ::close(iSender);
    ::close(iReceiver);
}

// Makes one UTF-16 unit of each byte, which is an exact conversion for ASCII text.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(PlatformNetworkUtilities, PlayerNameCarriesTheInstanceNumberOfItsLogFolder)
{
    char szUser[256];
    ASSERT_NE(Platform_GetUserName(szUser, sizeof(szUser)), 0u);
    const std::string sSaved = Kelto_LogFile_GetDirectory();
    struct Case
    {
        const char* szFolder;
        std::string sSuffix;
    };
    // The number counts only after "logfiles", with or without an underscore: "logfiles7" gives
    // "(7)", while "logfiles_" has no digits and "logdir_12" another stem, so both give the bare
    // user name.
    const Case axCases[] = {
        {"logfiles", ""},
        {"logfiles_4242", "(4242)"},
        {"logfiles7", "(7)"},
        {"logfiles_", ""},
        {"custom_logs", ""},
        {"logdir_12", ""},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szFolder);
        ASSERT_TRUE(Kelto_LogFile_SetDirectory(rx.szFolder, false));
        Kelto_UnicodeChar awcName[64] = {};
        Platform_Lobby_GetLocalPlayerName(awcName, 64);
        EXPECT_EQ(std::u16string(awcName), Widen(szUser + rx.sSuffix));
    }
    // The buffer's size bounds the name.
    Kelto_UnicodeChar awcShort[3] = {u'?', u'?', u'?'};
    // The buffer starts full of question marks, so a zero in its last place must have been written
    // by the call.
    Platform_Lobby_GetLocalPlayerName(awcShort, 3);
    EXPECT_EQ(awcShort[2], 0);
    ASSERT_TRUE(Kelto_LogFile_SetDirectory(sSaved.c_str(), false));
}

TEST(PlatformNetTransport, AdaptersListLoopbackLastAndAnUnknownIndexGivesNothing)
{
    Kelto_TestAssertCapture xCapture;
    EXPECT_NE(Platform_NetTransport_GetLocalIPAddress(0), 0u);
    // No machine is expected to have an adapter 1000; the answer is address 0, logged as 0.0.0.0.
    EXPECT_EQ(Platform_NetTransport_GetLocalIPAddress(1000), 0u);
    const std::string sOutput = xCapture.DebugOutput();
    EXPECT_NE(sOutput.find("WINSOCK : Local Host Name : \""), std::string::npos);
    EXPECT_NE(sOutput.find("WINSOCK : Using Adapter [1000] : IP 0.0.0.0"), std::string::npos);
    // The last adapter listed before the choice is a loopback one.
    const size_t uUsing = sOutput.rfind("WINSOCK : Using Adapter [1000]");
    // Searches backwards from the choice of adapter 1000, so lines logged after it cannot match.
    // The text between the two positions is that last adapter's entry.
    const size_t uLast = sOutput.rfind("- Adapter [", uUsing);
    ASSERT_NE(uLast, std::string::npos);
    EXPECT_NE(sOutput.substr(uLast, uUsing - uLast).find("IP 127."), std::string::npos);
}

TEST(PlatformNetwork, NothingIsSentToAMachineOutsideTheTable)
{
    Kelto_TestAssertCapture xCapture;
    // One index lies below the table and the other, 1048576, far above it. The null message shows
    // that the index is checked before the message is needed.
    Platform_Network_SendMessageToMachine(nullptr, -1);
    Platform_Network_SendMessageToMachine(nullptr, 1 << 20);
    // This text is also the beginning of the transport's own message, so it alone would not tell
    // which layer refused; the check below does.
    EXPECT_TRUE(xCapture.Has("invalid machine"));
    // The transport never saw the request.
    EXPECT_FALSE(xCapture.Has("invalid machine index"));
}

TEST(PlatformNetworkUtilities, MachineIdentityIsTheProcessAndTheNameHash)
{
    u32 uProcess = 0, uMachine = 0;
    EXPECT_TRUE(Platform_NetUtilities_GetMachineIdentity(uProcess, uMachine));
    // The process ID tells apart two clients on one machine, whose name hash is the same.
    EXPECT_EQ(uProcess, (u32)getpid());
    EXPECT_EQ(uMachine, Platform_NetworkUtilities_GetComputerNameHash());
    EXPECT_NE(uMachine, 0u);
}
} // namespace
