/*
 * Keeps one record per environment module in a single list reached through Get. Create sizes the
 * array from the environment, GetModule hands out bounds-checked pointers into it, and Clear frees
 * the records together with the collision meshes they own. The module class's Reset and Shutdown
 * both end in Clear, so pointers from GetModule must not be kept across them.
 */
#include "kelto/independent/rendering/kelto_modulelist.h"

#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/mesh/kelto_env_system.h"

Kelto_Module::~Kelto_Module()
{
    // Needs the full mesh type from the include above, as the header only declares it.
    delete m_pxCollisionMesh;
}

void Kelto_Module::Reset()
{
    Kelto_ModuleList::Get().Clear();
}

void Kelto_Module::Shutdown()
{
    Kelto_ModuleList::Get().Clear();
}

Kelto_ModuleList::~Kelto_ModuleList()
{
    Clear();
}

void Kelto_ModuleList::Create(const Kelto_Env& xEnvironment)
{
    const s32 iCount = (s32)xEnvironment.GetNumberOfModules();
    // A second call without Clear in between keeps the existing records, so changing to another
    // environment needs Clear first.
    if (m_bCreated)
    {
        KELTO_ASSERT(iCount == m_iNumberOfModules, "Module count changed.");
        return;
    }
    m_bCreated = true;
    m_iNumberOfModules = iCount > 0 ? iCount : 0;
    m_pxModules = m_iNumberOfModules > 0 ? new (std::nothrow) Kelto_Module[(size_t)m_iNumberOfModules] : nullptr;
    // A failed allocation leaves the list created with no modules to fill.
    if (!m_pxModules)
        m_iNumberOfModules = 0;
}

void Kelto_ModuleList::Clear()
{
    if (m_bCreated)
        delete[] m_pxModules;
    m_pxModules = nullptr;
    m_iNumberOfModules = 0;
    m_bCreated = false;
}

Kelto_Module* Kelto_ModuleList::GetModule(s32 iModuleIndex)
{
    if (iModuleIndex < 0 || iModuleIndex >= m_iNumberOfModules)
    {
        KELTO_ASSERT(false, "Module number is out of bounds");
        return nullptr;
    }
    return &m_pxModules[iModuleIndex];
}

const Kelto_Module* Kelto_ModuleList::GetModule(s32 iModuleIndex) const
{
    return const_cast<Kelto_ModuleList*>(this)->GetModule(iModuleIndex);
}

Kelto_ModuleList& Kelto_ModuleList::Get()
{
    static Kelto_ModuleList s_xList;
    return s_xList;
}
