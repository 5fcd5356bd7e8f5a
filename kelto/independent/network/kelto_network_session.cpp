/*
 * Keeps one heap-allocated table of session slots and a separately set count, and passes start-up,
 * update and shutdown on to the platform session search when Initialise was asked to use it.
 * SetSession fills a slot by index with its own copy of the name and data blocks, ClearSession
 * marks it invalid, and GetSession hands out a pointer straight into the table. Initialise has to
 * come before slot access, and Shutdown leaves every pointer handed out dangling.
 */
#include "kelto/independent/network/kelto_network_session.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace
{
Kelto_Network_Session* s_pxSessions = nullptr;
u32 s_uNumberOfSessions = 0;
bool s_bUsePlatformSessionSearch = true;

// The result repeats the asserted conditions so that callers can still back out if execution goes
// on after an assert.
bool CheckIndex(u32 uIndex)
{
    KELTO_ASSERT(s_pxSessions, "session system not initialised");
    KELTO_ASSERT(uIndex < uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS, "invalid session ID");
    return s_pxSessions && uIndex < uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS;
}
} // namespace

Kelto_Network_Session::~Kelto_Network_Session()
{
    for (u8*& rpucBlock : m_apucBlocks)
    {
        delete[] rpucBlock;
        rpucBlock = nullptr;
    }
}

bool Kelto_Network_Session_System::IsInitialised() { return s_pxSessions != nullptr; }

void Kelto_Network_Session_System::Initialise(bool bUsePlatformSessionSearch)
{
    KELTO_ASSERT(!s_pxSessions, "already initialised: memory leak");
    if (s_pxSessions)
        return;
    s_pxSessions = KELTO_NEW Kelto_Network_Session[uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS];
    s_uNumberOfSessions = 0;
    s_bUsePlatformSessionSearch = bUsePlatformSessionSearch;
    if (bUsePlatformSessionSearch)
        Platform_NetworkSession_Initialise();
}

void Kelto_Network_Session_System::Update()
{
    KELTO_ASSERT(s_pxSessions, "not initialised");
    if (s_pxSessions && s_bUsePlatformSessionSearch)
        Platform_NetworkSession_Update();
}

void Kelto_Network_Session_System::Shutdown()
{
    // The table pointer doubles as the initialised flag, so a second Shutdown does not shut the
    // platform search down again.
    if (s_pxSessions && s_bUsePlatformSessionSearch)
        Platform_NetworkSession_Shutdown();
    delete[] s_pxSessions;
    s_pxSessions = nullptr;
    s_uNumberOfSessions = 0;
}

Kelto_Network_Session* Kelto_Network_Session_System::GetSession(u32 uIndex)
{
    if (!CheckIndex(uIndex))
        return nullptr;
    KELTO_ASSERT(s_pxSessions[uIndex].m_bValid, "invalid session requested");
    return &s_pxSessions[uIndex];
}

void Kelto_Network_Session_System::SetSession(u32 uIndex, const Kelto_Network_SessionSource& xSource)
{
    if (!CheckIndex(uIndex))
        return;
    Kelto_Network_Session& rxSession = s_pxSessions[uIndex];
    // The cast limits the assignment to the shared info base; the name and blocks need the deep
    // copy below.
    static_cast<Kelto_Network_SessionInfo&>(rxSession) = xSource;
    u32 uLength = 0;
    // A null name gives an empty string, and a longer one is cut at 31 characters, which leaves
    // index 31 for the terminator.
    for (; xSource.m_szName && xSource.m_szName[uLength] && uLength < uKELTO_NETWORK_SESSION_NAME_LENGTH; ++uLength)
        rxSession.m_acName[uLength] = xSource.m_szName[uLength];
    rxSession.m_acName[uLength] = 0;
    for (u32 u = 0; u < 3; ++u)
    {
        // A null block counts as size 0 whatever size came with it. The buffer is replaced only
        // when the size changes: 64 bytes after 64 reuses it, 0 after 64 frees it.
        const u32 uSize = xSource.m_apBlocks[u] ? xSource.m_auBlockSizes[u] : 0;
        if (uSize != rxSession.m_auBlockSizes[u])
        {
            delete[] rxSession.m_apucBlocks[u];
            rxSession.m_apucBlocks[u] = uSize ? KELTO_NEW u8[uSize] : nullptr;
            rxSession.m_auBlockSizes[u] = rxSession.m_apucBlocks[u] ? uSize : 0;
        }
        if (rxSession.m_auBlockSizes[u])
            std::memcpy(rxSession.m_apucBlocks[u], xSource.m_apBlocks[u], rxSession.m_auBlockSizes[u]);
    }
    rxSession.m_bValid = true;
}

void Kelto_Network_Session_System::ClearSession(u32 uIndex)
{
    // The name and blocks stay allocated for the next SetSession to reuse, or for the destructor
    // to free.
    if (CheckIndex(uIndex))
        s_pxSessions[uIndex].m_bValid = false;
}

u32 Kelto_Network_Session_System::GetNumberOfSessions() { return s_uNumberOfSessions; }
void Kelto_Network_Session_System::SetNumberOfSessions(u32 uCount) { s_uNumberOfSessions = uCount; }
