#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/pc/network/kelto_platform_keptplayerid.h"

namespace
{
u32 IPv4(const char* szDotted) { return (u32)inet_addr(szDotted); }

struct ParseCase
{
    std::string sText;
    u32 uAddress;
    u16 usPort;
};

TEST(LANNetUtilities, AddressTextsParse)
{
    const std::string sThirtyDigits(30, '7');
    const ParseCase axCases[] = {
        {"192.168.1.20:27015", IPv4("192.168.1.20"), 27015},
        {"192.168.1.20", IPv4("192.168.1.20"), 0},
        {"192.168.1.20:70000", IPv4("192.168.1.20"), 0},
        {"192.168.1.20:65535", IPv4("192.168.1.20"), 65535},
        {"192.168.1.20:-1", IPv4("192.168.1.20"), 0},
        {"192.168.1.20:80abc", IPv4("192.168.1.20"), 80},
        {"host:27015", 0, 27015},
        {"", 0, 0},
        {"10.0.0.1:" + sThirtyDigits, IPv4("10.0.0.1"), 0},
        // Longer than any copy the parser makes: the address survives, the cut port does not wrap.
        {"10.0.0.1:" + std::string(500, '9'), IPv4("10.0.0.1"), 0},
        {std::string(1000, 'x') + ":80", 0, 0},
    };
    Kelto_LAN_NetUtilities xUtilities;
    for (const ParseCase& rx : axCases)
    {
        SCOPED_TRACE(rx.sText.substr(0, 40));
        Kelto_NetAddress xAddress(0x01020304u);
        xAddress.SetFromCSteamID(99);
        u16 usPort = 1;
        xUtilities.StringToAddress(rx.sText.c_str(), &xAddress, &usPort);
        EXPECT_EQ(xAddress.m_uAddress, rx.uAddress);
        EXPECT_EQ(xAddress.m_uSteamID, 0u);
        EXPECT_EQ(usPort, rx.usPort);
    }
    Kelto_NetAddress xAddress(5);
    u16 usPort = 5;
    xUtilities.StringToAddress(nullptr, &xAddress, &usPort);
    EXPECT_EQ(xAddress.m_uAddress, 0u);
    EXPECT_EQ(usPort, 0u);
}

TEST(LANNetUtilities, AddressTextsPrintAndTheFixedAnswers)
{
    Kelto_LAN_NetUtilities xUtilities;
    EXPECT_STREQ(xUtilities.AddressToString(Kelto_NetAddress(IPv4("10.0.0.1")), 3658), "10.0.0.1:3658");
    EXPECT_STREQ(Kelto_NetUtilities::GetAddressString(Kelto_NetAddress(IPv4("255.255.255.255")), 65535),
                 "255.255.255.255:65535");
    Kelto_NetAddress* pxLoopback = xUtilities.GetLoopbackAddress();
    EXPECT_EQ(pxLoopback, xUtilities.GetLoopbackAddress());
    EXPECT_EQ(pxLoopback->m_uAddress, IPv4("127.0.0.1"));
    EXPECT_EQ(xUtilities.GetClassHash(), 0xA842B699u);
    EXPECT_EQ(Kelto_NetUtilities::GetPacketOverhead(), 28u);
}

// The utilities play as the ID this user keeps in its data folder (here a temporary one):
// another copy running at once plays as another, and a copy started again as the first.
TEST(LANNetUtilities, PlayerIDsAreTheUsersKeptOnesAndTwoAtOnceDiffer)
{
    char acTemplate[] = "/tmp/kelto_lanid_XXXXXX";
    ASSERT_NE(mkdtemp(acTemplate), nullptr);
    const char* szHad = std::getenv("XDG_DATA_HOME");
    const std::string sHad = szHad ? szHad : "";
    setenv("XDG_DATA_HOME", acTemplate, 1);
    Kelto_NetPlayerID xLocal, xAgain;
    {
        // Another client of this user, already running, holds the first slot.
        Kelto_KeptPlayerID xOtherClient;
        ASSERT_TRUE(xOtherClient.Take());
        auto pxUtilities = std::make_unique<Kelto_LAN_NetUtilities>();
        ASSERT_TRUE(pxUtilities->FillLocalPlayerID(&xLocal));
        EXPECT_NE((u64)xLocal.m_auWords[0] | (u64)xLocal.m_auWords[1] << 32, xOtherClient.GetID());
        // Asked again, the same one (the slot is held, not taken anew).
        ASSERT_TRUE(pxUtilities->FillLocalPlayerID(&xAgain));
        EXPECT_TRUE(pxUtilities->ComparePlayerIDs(&xLocal, &xAgain));
        pxUtilities.reset();
        Kelto_LAN_NetUtilities xRestarted;
        ASSERT_TRUE(xRestarted.FillLocalPlayerID(&xAgain));
        EXPECT_TRUE(xRestarted.ComparePlayerIDs(&xLocal, &xAgain));
    }
    EXPECT_NE(xLocal.m_auWords[0], (u32)getpid());
    // The kept file holds the ID as the server's join line prints it: high word, then low word.
    std::ifstream xKept(std::string(acTemplate) + "/" + KELTO_USER_APPDATA_FOLDER + "/player_id_1.txt");
    std::string sKept;
    xKept >> sKept;
    char acExpected[20];
    std::snprintf(acExpected, sizeof(acExpected), "%08x%08x", xLocal.m_auWords[1], xLocal.m_auWords[0]);
    EXPECT_EQ(sKept, acExpected);
    if (szHad)
        setenv("XDG_DATA_HOME", sHad.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(std::system(("rm -rf '" + std::string(acTemplate) + "'").c_str()), 0);

    Kelto_LAN_NetUtilities xUtilities;
    Kelto_NetPlayerID xSame = xLocal;
    xSame.m_auWords[5] = 77;
    EXPECT_TRUE(xUtilities.ComparePlayerIDs(&xLocal, &xSame));
    xUtilities.InitialisePlayerID(&xSame);
    EXPECT_EQ(xSame.m_auWords[0], 0u);
    EXPECT_EQ(xSame.m_auWords[1], 0u);
}

struct AddressPair
{
    u32 uAddressA;
    u64 uIDA;
    u32 uAddressB;
    u64 uIDB;
    bool bEqual;
    bool bALess;
};

TEST(NetAddress, EqualityAndOrder)
{
    const AddressPair axCases[] = {
        {1, 0, 1, 0, true, false},   // plain addresses
        {1, 0, 2, 0, false, true},   // by the IPv4 part
        {1, 5, 1, 6, false, true},   // both IDs valid: the IDs decide, whatever the address
        {2, 5, 1, 5, true, false},   // same ID, other address
        {1, 5, 1, 0, true, false},   // one ID missing: the address decides
        {2, 9, 3, 0, false, true},
    };
    for (const AddressPair& rx : axCases)
    {
        SCOPED_TRACE(testing::Message() << rx.uAddressA << "/" << rx.uIDA << " vs " << rx.uAddressB << "/" << rx.uIDB);
        Kelto_NetAddress xA(rx.uAddressA), xB(rx.uAddressB);
        xA.SetFromCSteamID(rx.uIDA);
        xB.SetFromCSteamID(rx.uIDB);
        EXPECT_EQ(xA == xB, rx.bEqual);
        EXPECT_EQ(xA != xB, !rx.bEqual);
        EXPECT_EQ(xA < xB, rx.bALess);
        EXPECT_FALSE(xA < xA);
    }
}
} // namespace
