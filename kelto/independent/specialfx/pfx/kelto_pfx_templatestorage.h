#ifndef KELTO_PFX_TEMPLATESTORAGE_H
#define KELTO_PFX_TEMPLATESTORAGE_H

// The four global stores of particle templates. Run-time objects keep a template's hash and
// look it up each time, so a store may replace or unload templates between frames. A
// template is owned by every resource bank that loaded it and freed when the last of them is
// released. An active override set swaps a hash for its replacement before the look-up.
//
// The stores take no locks: templates are added and released on the loader's thread only
// while no particle update runs, and look-ups only read.

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"
#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"

// One override set: template hash to replacement hash.
class Kelto_PFX_OverrideSet : public Kelto_Chunk_OverrideMap
{
public:
    // The replacement, or the hash itself when the set has none for it.
    u32 Remap(u32 uHash) const;
    // A hash that already maps keeps its first replacement.
    void AddOverride(u32 uHash, u32 uReplacement);
    s32 GetNumberOfOverrides() const { return m_xMap.GetNumberOfNodes(); }

private:
    Kelto_TemplateTree<u32, u32> m_xMap;
};

template <class TTemplate, u32 uNUM_BUCKETS>
class Kelto_PFX_TemplateStorage : public Kelto_Chunk_PFXTemplateSet<TTemplate>, public Kelto_Chunk_OverrideTemplateSet
{
public:
    explicit Kelto_PFX_TemplateStorage(const char* szSetName) : m_xResourceSet(szSetName), m_uActiveOverrideSet(0) {}
    ~Kelto_PFX_TemplateStorage() override { DeleteOverrideSets(); }
    Kelto_PFX_TemplateStorage(const Kelto_PFX_TemplateStorage&) = delete;
    Kelto_PFX_TemplateStorage& operator=(const Kelto_PFX_TemplateStorage&) = delete;

    // Null for an unknown hash. With bUseOverrides the active override set (if any) maps the
    // hash first; run-time objects ask with it, the chunk readers without.
    TTemplate* Find(u32 uHash, bool bUseOverrides) const
    {
        if (bUseOverrides && m_uActiveOverrideSet != 0)
            if (Kelto_PFX_OverrideSet* const* ppxSet = m_xOverrideSets.Find(m_uActiveOverrideSet, false))
                uHash = (*ppxSet)->Remap(uHash);
        return m_xResourceSet.GetResource(uHash);
    }

    // The name is copied into the template, which is then stored for the current bank. A
    // hash already stored keeps its template (reported when the current bank already owned
    // it) and the offered one is deleted. False only when no entry could be made: the
    // template then stays with the caller.
    bool Add(u32 uHash, TTemplate* pxTemplate, const char* szName)
    {
        if (pxTemplate)
            pxTemplate->m_xName = szName;
        return m_xResourceSet.AddResource(uHash, pxTemplate, true);
    }

    // The stored template (found without overrides) is owned by the current bank as well.
    bool AddBankReferenceTo(u32 uHash)
    {
        TTemplate* pxStored = Find(uHash, false);
        if (!pxStored)
            return false;
        return m_xResourceSet.AddResource(uHash, pxStored, false);
    }

    // Deletes every template and every override set; no set is active afterwards.
    void Clear()
    {
        m_xResourceSet.Clear();
        m_uActiveOverrideSet = 0;
        DeleteOverrideSets();
    }

    // Nothing in the engine chooses a set; 0 for none.
    void SetActiveOverrideSet(u32 uSetHash) { m_uActiveOverrideSet = uSetHash; }
    u32 GetActiveOverrideSet() const { return m_uActiveOverrideSet; }
    Kelto_PFX_OverrideSet* FindOverrideSet(u32 uSetHash) const
    {
        Kelto_PFX_OverrideSet* const* ppxSet = m_xOverrideSets.Find(uSetHash, false);
        return ppxSet ? *ppxSet : nullptr;
    }

    Kelto_HashedResourceSet<TTemplate, uNUM_BUCKETS>& GetResourceSet() { return m_xResourceSet; }
    const Kelto_HashedResourceSet<TTemplate, uNUM_BUCKETS>& GetResourceSet() const { return m_xResourceSet; }

    // The chunk readers' view.
    TTemplate* Find(u32 uHash) override { return Find(uHash, false); }
    void AddBankReference(u32 uHash) override { AddBankReferenceTo(uHash); }
    bool Add(u32 uHash, std::unique_ptr<TTemplate>& rpxTemplate) override
    {
        TTemplate* pxTemplate = rpxTemplate.get();
        if (!m_xResourceSet.AddResource(uHash, pxTemplate, true))
            return false;
        // Stored, or deleted by the set when the hash was already there.
        rpxTemplate.release();
        return true;
    }
    bool DoesHashExist(u32 uHash) override { return Find(uHash, true) != nullptr; }

    // The "APFO" reader's view.
    Kelto_Chunk_OverrideMap* FindOverrideMap(u32 uMapHash) override { return FindOverrideSet(uMapHash); }
    Kelto_Chunk_OverrideMap* AddOverrideMap(u32 uMapHash) override
    {
        if (Kelto_PFX_OverrideSet* pxExisting = FindOverrideSet(uMapHash))
            return pxExisting;
        Kelto_PFX_OverrideSet* pxSet = KELTO_NEW Kelto_PFX_OverrideSet;
        if (!pxSet)
            return nullptr;
        if (!m_xOverrideSets.Add(uMapHash, pxSet))
        {
            delete pxSet;
            return nullptr;
        }
        return pxSet;
    }
    u32 Remap(Kelto_Chunk_OverrideMap* pxMap, u32 uHash) override
    {
        return pxMap ? static_cast<Kelto_PFX_OverrideSet*>(pxMap)->Remap(uHash) : uHash;
    }
    void AddOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) override
    {
        if (pxMap)
            static_cast<Kelto_PFX_OverrideSet*>(pxMap)->AddOverride(uSource, uReplacement);
    }

private:
    void DeleteOverrideSets()
    {
        m_xOverrideSets.VisitInOrder([](u32, Kelto_PFX_OverrideSet*& rpxSet) {
            delete rpxSet;
            rpxSet = nullptr;
            return true;
        });
        m_xOverrideSets.RemoveAll();
    }

    Kelto_HashedResourceSet<TTemplate, uNUM_BUCKETS> m_xResourceSet;
    u32 m_uActiveOverrideSet;
    Kelto_TemplateTree<u32, Kelto_PFX_OverrideSet*> m_xOverrideSets;
};

// Each store is built before the program's entry and installs itself as its kind's template
// set for the chunk readers (and, but for effects, as its kind's "APFO" override set).
class Kelto_PFX_EffectTemplateStorage : public Kelto_PFX_TemplateStorage<Kelto_PFX_Effect_Template, 512>
{
public:
    Kelto_PFX_EffectTemplateStorage();
    ~Kelto_PFX_EffectTemplateStorage() override;
    static Kelto_PFX_EffectTemplateStorage& Get();
};

class Kelto_PFX_SourceTemplateStorage : public Kelto_PFX_TemplateStorage<Kelto_PFX_Source_Template, 1024>
{
public:
    Kelto_PFX_SourceTemplateStorage();
    ~Kelto_PFX_SourceTemplateStorage() override;
    static Kelto_PFX_SourceTemplateStorage& Get();
};

class Kelto_PFX_ParticleTemplateStorage : public Kelto_PFX_TemplateStorage<Kelto_PFX_Particle_Template, 1024>
{
public:
    Kelto_PFX_ParticleTemplateStorage();
    ~Kelto_PFX_ParticleTemplateStorage() override;
    static Kelto_PFX_ParticleTemplateStorage& Get();
};

class Kelto_PFX_TrailTemplateStorage : public Kelto_PFX_TemplateStorage<Kelto_PFX_Trail_Template, 64>
{
public:
    Kelto_PFX_TrailTemplateStorage();
    ~Kelto_PFX_TrailTemplateStorage() override;
    static Kelto_PFX_TrailTemplateStorage& Get();
};

#endif
