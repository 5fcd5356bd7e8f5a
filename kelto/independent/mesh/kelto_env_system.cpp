/*
 * Holds the module and start position tables of each environment, and a registry that finds
 * environments by the hash of their name. Create adds an environment to the registry tree and
 * makes it current if none is; the tables are then filled through CreateModules and the start
 * position methods. The current environment is a bare pointer beside the tree, so the paths here
 * that remove environments also clear it. Lookups go through GetTree, which builds the tree on
 * first use.
 */
#include "kelto/independent/mesh/kelto_env_system.h"

#include "kelto/independent/core/kelto_hashid.h"

Kelto_Env* Kelto_Env_System::s_pxCurrent = nullptr;

Kelto_Env::Kelto_Env()
    : m_uNumberOfModules(0), m_pxModules(nullptr), m_uNumberOfStartPositions(0), m_pxStartPositions(nullptr),
      m_bValid(false), m_auWorkingValues{0, 0}
{
}

Kelto_Env::~Kelto_Env()
{
    delete[] m_pxModules;
    delete[] m_pxStartPositions;
}

// The limit is tested before anything is freed, so a refusal leaves the earlier modules and the
// valid mark as they were. A count of 0 is accepted and gives a valid environment without modules.
bool Kelto_Env::CreateModules(u32 uNumberOfModules)
{
    if (uNumberOfModules > MAX_MODULES)
    {
        KELTO_ASSERTF(false, "Environment '%s' has %u modules (at most %u)", m_xName.GetString() ? m_xName.GetString() : "",
                      uNumberOfModules, MAX_MODULES);
        return false;
    }
    delete[] m_pxModules;
    // The empty brackets zero every record; without them the fields would start with indeterminate
    // values.
    m_pxModules = uNumberOfModules ? KELTO_NEW Kelto_Env_Module[uNumberOfModules]() : nullptr;
    m_uNumberOfModules = m_pxModules ? uNumberOfModules : 0;
    m_bValid = true;
    return true;
}

// The old table is freed before the copy, so pxPositions must not point into this environment's
// own table.
void Kelto_Env::SetStartPositions(u32 uCount, const Kelto_Env_StartPosition* pxPositions)
{
    delete[] m_pxStartPositions;
    m_pxStartPositions = nullptr;
    m_uNumberOfStartPositions = 0;
    if (!uCount || !pxPositions)
        return;
    m_pxStartPositions = KELTO_NEW Kelto_Env_StartPosition[uCount];
    if (!m_pxStartPositions)
        return;
    for (u32 u = 0; u < uCount; ++u)
        m_pxStartPositions[u] = pxPositions[u];
    // Set last, so the count stays 0 on every path that leaves the table null.
    m_uNumberOfStartPositions = uCount;
}

bool Kelto_Env::ResizeStartPositions(u32 uCount)
{
    // 65536 entries still pass, 65537 are refused.
    if (uCount > MAX_START_POSITIONS)
        return false;
    delete[] m_pxStartPositions;
    m_pxStartPositions = uCount ? KELTO_NEW Kelto_Env_StartPosition[uCount] : nullptr;
    m_uNumberOfStartPositions = m_pxStartPositions ? uCount : 0;
    return true;
}

// ---------------------------------------------------------------------------

Kelto_Env_System::Tree& Kelto_Env_System::GetTree()
{
    // Built on first use, so the registry exists whatever the order of static construction.
    static Tree s_xTree;
    return s_xTree;
}

void Kelto_Env_System::Initialise()
{
    // The platform's environment hook has no work on this platform.
}

void Kelto_Env_System::Empty()
{
    GetTree().RemoveAll();
    s_pxCurrent = nullptr;
}

void Kelto_Env_System::Reset()
{
    Empty();
}

void Kelto_Env_System::Shutdown()
{
    Empty();
}

Kelto_Env* Kelto_Env_System::Find(u32 uHashID)
{
    return GetTree().Find(uHashID, true);
}

Kelto_Env* Kelto_Env_System::Create(const char* szName)
{
    const u32 uHashID = Kelto_GetHashID(szName);
    Kelto_Env* pxEnv = GetTree().Find(uHashID, true);
    if (pxEnv)
    {
        KELTO_ASSERT(false, "Already have an environment-system with this hash-ID.");
    }
    else
    {
        pxEnv = GetTree().Add(uHashID);
        if (pxEnv)
            pxEnv->SetName(szName);
    }
    // This also applies to an environment that existed already, so a repeated name can become
    // current too.
    if (!s_pxCurrent)
        s_pxCurrent = pxEnv;
    return pxEnv;
}

Kelto_Env* Kelto_Env_System::GetOrCreate(const char* szName)
{
    Kelto_Env* pxEnv = GetTree().Find(Kelto_GetHashID(szName), true);
    return pxEnv ? pxEnv : Create(szName);
}

bool Kelto_Env_System::Remove(u32 uHashID)
{
    // Looked up before the removal, because afterwards the hash no longer leads to the pointer
    // that is compared with the current one.
    Kelto_Env* pxEnv = GetTree().Find(uHashID, false);
    const bool bRemoved = GetTree().Remove(uHashID);
    // A removed current environment must not be handed out again.
    if (bRemoved && pxEnv == s_pxCurrent && GetTree().CanModify())
        s_pxCurrent = nullptr;
    return bRemoved;
}

void Kelto_Env_System::ClearCurrentWorkingValues()
{
    // The platform's environment hook has no work on this platform.
    if (s_pxCurrent)
        s_pxCurrent->ClearWorkingValues();
}
