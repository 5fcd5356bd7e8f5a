/*
 * Keeps the full-screen effect templates by ID, together with the override maps that redirect one
 * ID to another. The chunk readers fill it through the two interfaces set up in Install, while
 * lookups in Kelto_FSFX_System pass through MapKey, which follows whichever map m_uEnabledMap
 * names. Install must run before the readers can reach it, and the destructor undoes what Install
 * did.
 */
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"

Kelto_FSFX_Registry::Kelto_FSFX_Registry() : Kelto_HashedResourceSet<Kelto_FSFX_Template, 64>("FSFX") {}

Kelto_FSFX_Registry::~Kelto_FSFX_Registry()
{
    // A slot is emptied only while it still points here, so another registry installed since keeps
    // its place.
    if (Kelto_Chunk_FSFXSystem::GetInstance() == this)
        Kelto_Chunk_FSFXSystem::Install(nullptr);
    if (Kelto_Chunk_OverrideTemplateSet::GetInstance(KIND_FSFX) == this)
        Kelto_Chunk_OverrideTemplateSet::Install(KIND_FSFX, nullptr);
    if (m_bRegistered)
        Kelto_Resource_System::UnregisterResourceSet(this);
}

void Kelto_FSFX_Registry::Install()
{
    if (!m_bRegistered)
        Kelto_Resource_System::RegisterResourceSet(this);
    m_bRegistered = true;
    Kelto_Chunk_FSFXSystem::Install(this);
    Kelto_Chunk_OverrideTemplateSet::Install(KIND_FSFX, this);
}

// Zero means no map is enabled. The mapping takes one step only: with 10 to 20 and 20 to 30 in the
// map, 10 gives 20.
u32 Kelto_FSFX_Registry::MapKey(u32 uKey) const
{
    if (!m_uEnabledMap)
        return uKey;
    auto xMap = m_xMaps.find(m_uEnabledMap);
    if (xMap == m_xMaps.end())
        return uKey;
    auto xPair = xMap->second->m_xReplacements.find(uKey);
    return xPair == xMap->second->m_xReplacements.end() ? uKey : xPair->second;
}

void Kelto_FSFX_Registry::EnableOverrideMap(u32 uMapID, bool bReplace)
{
    if (bReplace)
        DisableOverrideMaps();
    else
        KELTO_ASSERT(false, "Multiple enabled override maps not currently supported");
    m_uEnabledMap = uMapID;
}

void Kelto_FSFX_Registry::ClearOverrideMaps()
{
    m_uEnabledMap = 0;
    m_xMaps.clear();
}

Kelto_FSFX_OverrideMap* Kelto_FSFX_Registry::GetOverrideMap(u32 uMapID)
{
    auto xFound = m_xMaps.find(uMapID);
    return xFound == m_xMaps.end() ? nullptr : xFound->second.get();
}

void Kelto_FSFX_Registry::AddTemplate(std::unique_ptr<Kelto_FSFX_Template> pxTemplate)
{
    Kelto_FSFX_System::AddTemplate(pxTemplate.release());
}

Kelto_Chunk_OverrideMap* Kelto_FSFX_Registry::AddOverrideMap(u32 uMapHash)
{
    // operator[] makes an empty slot for a new hash; an existing map is returned with its entries
    // kept.
    std::unique_ptr<Kelto_FSFX_OverrideMap>& rpxMap = m_xMaps[uMapHash];
    if (!rpxMap)
        rpxMap.reset(new Kelto_FSFX_OverrideMap);
    return rpxMap.get();
}

u32 Kelto_FSFX_Registry::Remap(Kelto_Chunk_OverrideMap* pxMap, u32 uHash)
{
    if (!pxMap)
        return uHash;
    const std::map<u32, u32>& rx = static_cast<Kelto_FSFX_OverrideMap*>(pxMap)->m_xReplacements;
    auto xFound = rx.find(uHash);
    return xFound == rx.end() ? uHash : xFound->second;
}

void Kelto_FSFX_Registry::AddOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement)
{
    // emplace keeps the first entry, so a second replacement for the same source is ignored.
    if (pxMap)
        static_cast<Kelto_FSFX_OverrideMap*>(pxMap)->m_xReplacements.emplace(uSource, uReplacement);
}
