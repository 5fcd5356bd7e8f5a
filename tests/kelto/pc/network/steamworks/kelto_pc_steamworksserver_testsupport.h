/*
 * Runs game-server tests against a scripted platform, and gives them the means to prepare ban
 * files and read back what the server did. SetUp points XDG_DATA_HOME at a new directory and
 * installs the console double before the platform layer is initialised, then hooks up the verdict
 * recorder. A test can write a ban file, call Start, step time with Frame or Advance, and compare
 * the verdicts, the bans held in memory and the bytes on disk. Ports, server name, console factory
 * and environment variable are process-wide, so TearDown puts them back for the next test.
 */
#ifndef KELTO_PC_STEAMWORKSSERVER_TESTSUPPORT_H
#define KELTO_PC_STEAMWORKSSERVER_TESTSUPPORT_H

// The game server in server mode on a scripted platform library, with the
// console shown on a display double, the application-data folder in a fresh
// temporary directory and an injected clock. Also the ban file's bytes as the
// tests expect them, built apart from the product's writer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_pump.h"

// What the game server told its owner.
struct Kelto_TestServerVerdicts
{
    std::vector<u64> m_auApproved;
    std::vector<std::pair<u64, u32>> m_axRejected;

    static void Approved(u32 uLow, u32 uHigh, void* pv)
    {
        // The 64-bit ID comes as two halves and is joined again: low 5 and high 0x01100001 give
        // 0x0110000100000005. The cast must come before the shift, since shifting a 32-bit value
        // by 32 is undefined.
        static_cast<Kelto_TestServerVerdicts*>(pv)->m_auApproved.push_back((u64)uLow | ((u64)uHigh << 32));
    }
    static s32 Rejected(u32 uLow, u32 uHigh, u32 uReason, void* pv)
    {
        static_cast<Kelto_TestServerVerdicts*>(pv)->m_axRejected.push_back({(u64)uLow | ((u64)uHigh << 32), uReason});
        return 0;
    }
    // Registers this object's address as the callbacks' context, so it must neither move nor die
    // while the server can still report verdicts.
    void Install()
    {
        Kelto_PC_SteamworksServer::SetClientApprovedCallback(&Approved, this);
        Kelto_PC_SteamworksServer::SetClientRejectedCallback(&Rejected, this);
    }
};

// One ban record as the file stores it.
struct Kelto_TestBan
{
    u64 m_uSteamID;
    std::u16string m_sName;
};

inline void Kelto_TestAppendU32(std::string& rs, u32 u)
{
    // Low byte first, whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        rs.push_back((char)(u8)(u >> (8 * i)));
}

// Version, count, then the records; a name of 64 units or more is written without a terminator.
inline std::string Kelto_TestBanFile(const std::vector<Kelto_TestBan>& axBans, s32 iCount, u32 uVersion = 1)
{
    std::string s;
    Kelto_TestAppendU32(s, uVersion);
    // The count is the caller's and is not taken from axBans, so a test can build a header that
    // disagrees with the records after it, a negative count included.
    Kelto_TestAppendU32(s, (u32)iCount);
    for (const Kelto_TestBan& rx : axBans)
    {
        Kelto_TestAppendU32(s, (u32)rx.m_uSteamID);
        Kelto_TestAppendU32(s, (u32)(rx.m_uSteamID >> 32));
        for (u32 u = 0; u < 64; ++u)
        {
            // The name field is 64 units wide in each record: shorter names are filled up with
            // zeros and longer ones are cut. A record is therefore 8 + 128 = 136 bytes, and a file
            // of two records 8 + 2 * 136 = 280.
            const char16_t c = u < rx.m_sName.size() ? rx.m_sName[u] : 0;
            s.push_back((char)(u8)c);
            s.push_back((char)(u8)(c >> 8));
        }
    }
    return s;
}

inline std::vector<Kelto_TestBan> Kelto_TestBansHeld()
{
    std::vector<Kelto_TestBan> ax;
    // Copies the bans in list order, so a comparison with an expected vector checks the order too.
    // Each name is read up to its terminator.
    for (auto* pxNode = Kelto_PC_SteamworksServer::GetBanList().GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        ax.push_back({pxNode->m_xItem->m_uSteamID, std::u16string(pxNode->m_xItem->m_wszName)});
    return ax;
}

class Kelto_SteamGameServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/kelto_gameserver_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_sDataHome = szTemplate;
        const char* szOld = std::getenv("XDG_DATA_HOME");
        m_bHadDataHome = szOld != nullptr;
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        m_sOldDataHome = szOld ? szOld : "";
        setenv("XDG_DATA_HOME", m_sDataHome.c_str(), 1);

        // The settings are static and outlive a test, so they go back to their defaults before the
        // console is created from them.
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Kelto_PC_Steamworks::Initialise(0);
        m_xVerdicts.Install();
        // Drops the console lines and platform calls of the start-up, so that a test sees and
        // counts its own.
        TakeLines();
        m_xDouble.ClearCalls();
    }
    void TearDown() override
    {
        Kelto_PC_Steamworks::Shutdown();
        Kelto_PC_SteamworksServer::SetGamePort(Kelto_PC_SteamworksServer::kusDefaultGamePort);
        Kelto_PC_SteamworksServer::SetSteamPort(Kelto_PC_SteamworksServer::kusDefaultSteamPort);
        Kelto_PC_SteamworksServer::SetQueryPort(Kelto_PC_SteamworksServer::kusDefaultQueryPort);
        Kelto_PC_SteamworksServer::SetServerName(nullptr);
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        // A variable that was unset is removed again, not left behind as an empty string.
        if (m_bHadDataHome)
            setenv("XDG_DATA_HOME", m_sOldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        (void)std::system(("rm -rf '" + m_sDataHome + "'").c_str());
    }

    static Kelto_PC_SteamworksServerConfig Config(s32 iAuthLevel, u16 usMaxPlayers = 8)
    {
        Kelto_PC_SteamworksServerConfig xConfig;
        xConfig.usMaxPlayers = usMaxPlayers;
        xConfig.usNumPlayers = 1;
        xConfig.usNumBots = 2;
        xConfig.eAuthLevel = (KELTO_PC_STEAMWORKS_AUTH_LEVEL)iAuthLevel;
        return xConfig;
    }
    void Start(s32 iAuthLevel)
    {
        const Kelto_PC_SteamworksServerConfig xConfig = Config(iAuthLevel);
        Kelto_PC_SteamworksServer::Start(&xConfig);
    }
    // One frame of the facade, which runs the game server's update.
    void Frame(f32 fSeconds = 0.02f)
    {
        m_xClock.StepFrames(1, fSeconds);
        Kelto_PC_Steamworks::Update();
    }
    // Frames of 0.1 s (the frame timers take at most 0.2 s a frame) until the time has passed.
    void Advance(f32 fSeconds)
    {
        // The half-step margin keeps rounding in the summed 0.1 from adding a frame: 0.3 s gives
        // frames at 0, 0.1 and 0.2, then 0.35 < 0.3 fails. Times of 0.05 s or less run no frame.
        for (f32 f = 0.0f; f + 0.05f < fSeconds; f += 0.1f)
            Frame(0.1f);
    }
    std::vector<std::string> TakeLines()
    {
        Kelto_TestConsoleIO* pxIO = Kelto_TestConsoleIO::Current();
        return pxIO ? pxIO->TakeLines() : std::vector<std::string>();
    }
    std::string Folder() const { return m_sDataHome + "/TLMR dedicated server"; }
    std::string BanPath(u16 usPort = 27015) const
    {
        return Folder() + "/bans_" + std::to_string(usPort) + ".dat";
    }
    void WriteBanFile(const std::string& sBytes, u16 usPort = 27015)
    {
        // The result is ignored because the folder may exist already, from the server or an
        // earlier write.
        mkdir(Folder().c_str(), 0700);
        std::ofstream xFile(BanPath(usPort), std::ios::binary | std::ios::trunc);
        xFile << sBytes;
    }
    std::string ReadBanFile(u16 usPort = 27015) const
    {
        // A missing file reads as an empty string; BanFileExists tells the two apart, for the
        // default port.
        std::ifstream xFile(BanPath(usPort), std::ios::binary);
        std::stringstream xText;
        xText << xFile.rdbuf();
        return xText.str();
    }
    bool BanFileExists() const
    {
        struct stat xInfo;
        return stat(BanPath().c_str(), &xInfo) == 0;
    }
    // A ticket of the stand-in for the user.
    static std::vector<u8> Ticket(u64 uSteamID)
    {
        std::vector<u8> auc(Kelto_PC_SteamStandIn::kuTicketSize);
        Kelto_PC_SteamStandIn::MakeTicket(uSteamID, auc.data(), (u32)auc.size());
        return auc;
    }
    static void Connect(u64 uSteamID, const std::vector<u8>& aucTicket)
    {
        Kelto_PC_SteamworksServer::HandleUserConnection(uSteamID, 0x7F000001u, 40000, aucTicket.data(),
                                                        (u32)aucTicket.size());
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    Kelto_TestServerVerdicts m_xVerdicts;
    std::string m_sDataHome;
    std::string m_sOldDataHome;
    bool m_bHadDataHome = false;
};

#endif
