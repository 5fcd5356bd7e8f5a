#ifndef KELTO_NETWORK_SESSION_H
#define KELTO_NETWORK_SESSION_H

// The table of up to 16 games found on the local network, as the LAN game
// finder publishes them for the lobby to list.

#include "kelto/independent/core/kelto_types.h"

static const u32 uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS = 16;
static const u32 uKELTO_NETWORK_SESSION_NAME_LENGTH = 31;

// What a host told the game finder about its game.
struct Kelto_Network_SessionInfo
{
    // The host's address as the transport keeps it: IPv4 and game-platform user ID.
    u32 m_uHostAddress = 0;
    u64 m_uHostUserID = 0;
    u16 m_usPort = 0;
    u16 m_usExtra = 0;
    u8 m_ucPlayers = 0;
    u8 m_ucMaxPlayers = 0;
    // Milliseconds between the enumeration and the reply; 999 when not measured.
    u32 m_uPing = 999;
    u32 m_uHostSessionValue = 0;
};

// What the game finder hands over for one host; the name and blocks are copied.
struct Kelto_Network_SessionSource : Kelto_Network_SessionInfo
{
    const Kelto_UnicodeChar* m_szName = nullptr;
    const void* m_apBlocks[3] = {};
    u32 m_auBlockSizes[3] = {};
};

class Kelto_Network_Session : public Kelto_Network_SessionInfo
{
public:
    Kelto_Network_Session() = default;
    ~Kelto_Network_Session();
    Kelto_Network_Session(const Kelto_Network_Session&) = delete;
    Kelto_Network_Session& operator=(const Kelto_Network_Session&) = delete;

    Kelto_UnicodeChar m_acName[uKELTO_NETWORK_SESSION_NAME_LENGTH + 1] = {};
    bool m_bValid = false;
    // A block the finder leaves empty, the game's data and the lobby's connect data.
    u8* m_apucBlocks[3] = {};
    u32 m_auBlockSizes[3] = {};
};

class Kelto_Network_Session_System
{
public:
    static void Initialise(bool bUsePlatformSessionSearch);
    static void Update();
    static void Shutdown();
    static Kelto_Network_Session* GetSession(u32 uIndex);
    static void SetSession(u32 uIndex, const Kelto_Network_SessionSource& xSource);
    static void ClearSession(u32 uIndex);
    static u32 GetNumberOfSessions();
    static void SetNumberOfSessions(u32 uCount);
    static bool IsInitialised();
};

#endif
