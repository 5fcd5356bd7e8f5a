/*
 * Builds the four global template stores and makes each reachable through the chunk system's
 * interfaces. A store's constructor installs it in the slot for its template type and, for
 * sources, particles and trails, in the override slot of its kind; its destructor empties those
 * slots if it still holds them. The chunk readers can thus work through the base classes, while
 * other code reaches the same objects through Get.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

namespace
{
// Built during static initialisation, before any chunk is read.
Kelto_PFX_EffectTemplateStorage s_xEffects;
Kelto_PFX_SourceTemplateStorage s_xSources;
Kelto_PFX_ParticleTemplateStorage s_xParticles;
Kelto_PFX_TrailTemplateStorage s_xTrails;

// Empties the slot only if this store is the one in it, so destroying a store cannot remove
// another that was installed later.
template <class TTemplate> void Uninstall(Kelto_Chunk_PFXTemplateSet<TTemplate>* pxSet)
{
    if (Kelto_Chunk_PFXTemplateSet<TTemplate>::GetInstance() == pxSet)
        Kelto_Chunk_PFXTemplateSet<TTemplate>::Install(nullptr);
}

void UninstallOverrides(Kelto_Chunk_OverrideTemplateSet::Kind eKind, Kelto_Chunk_OverrideTemplateSet* pxSet)
{
    if (Kelto_Chunk_OverrideTemplateSet::GetInstance(eKind) == pxSet)
        Kelto_Chunk_OverrideTemplateSet::Install(eKind, nullptr);
}
} // namespace

// One step only: with 5 to 7 and 7 to 9 in the set, 5 gives 7, not 9.
u32 Kelto_PFX_OverrideSet::Remap(u32 uHash) const
{
    const u32* puReplacement = m_xMap.Find(uHash, false);
    return puReplacement ? *puReplacement : uHash;
}

void Kelto_PFX_OverrideSet::AddOverride(u32 uHash, u32 uReplacement)
{
    // After 5 to 7, a later 5 to 9 is ignored and Remap(5) still gives 7.
    if (!m_xMap.Find(uHash, false))
        m_xMap.Add(uHash, uReplacement);
}

Kelto_PFX_EffectTemplateStorage::Kelto_PFX_EffectTemplateStorage()
    : Kelto_PFX_TemplateStorage<Kelto_PFX_Effect_Template, 512>("Kelto_PFX_Effect_Template")
{
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Effect_Template>::Install(this);
}

Kelto_PFX_EffectTemplateStorage::~Kelto_PFX_EffectTemplateStorage()
{
    // Runs before the base destructor deletes the override sets, so the slot is cleared while the
    // store is still whole.
    Uninstall<Kelto_PFX_Effect_Template>(this);
}

Kelto_PFX_EffectTemplateStorage& Kelto_PFX_EffectTemplateStorage::Get()
{
    return s_xEffects;
}

Kelto_PFX_SourceTemplateStorage::Kelto_PFX_SourceTemplateStorage()
    : Kelto_PFX_TemplateStorage<Kelto_PFX_Source_Template, 1024>("Kelto_PFX_Source_Template")
{
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>::Install(this);
    // The same object fills both slots, so templates and override maps read from chunks land in
    // one store.
    Kelto_Chunk_OverrideTemplateSet::Install(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE, this);
}

Kelto_PFX_SourceTemplateStorage::~Kelto_PFX_SourceTemplateStorage()
{
    Uninstall<Kelto_PFX_Source_Template>(this);
    UninstallOverrides(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE, this);
}

Kelto_PFX_SourceTemplateStorage& Kelto_PFX_SourceTemplateStorage::Get()
{
    return s_xSources;
}

Kelto_PFX_ParticleTemplateStorage::Kelto_PFX_ParticleTemplateStorage()
    : Kelto_PFX_TemplateStorage<Kelto_PFX_Particle_Template, 1024>("Kelto_PFX_Particle_Template")
{
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Particle_Template>::Install(this);
    Kelto_Chunk_OverrideTemplateSet::Install(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE, this);
}

Kelto_PFX_ParticleTemplateStorage::~Kelto_PFX_ParticleTemplateStorage()
{
    Uninstall<Kelto_PFX_Particle_Template>(this);
    UninstallOverrides(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE, this);
}

Kelto_PFX_ParticleTemplateStorage& Kelto_PFX_ParticleTemplateStorage::Get()
{
    return s_xParticles;
}

Kelto_PFX_TrailTemplateStorage::Kelto_PFX_TrailTemplateStorage()
    : Kelto_PFX_TemplateStorage<Kelto_PFX_Trail_Template, 64>("Kelto_PFX_Trail_Template")
{
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Trail_Template>::Install(this);
    Kelto_Chunk_OverrideTemplateSet::Install(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL, this);
}

Kelto_PFX_TrailTemplateStorage::~Kelto_PFX_TrailTemplateStorage()
{
    Uninstall<Kelto_PFX_Trail_Template>(this);
    // Both slots point at this object, so both have to be emptied before it goes.
    UninstallOverrides(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL, this);
}

Kelto_PFX_TrailTemplateStorage& Kelto_PFX_TrailTemplateStorage::Get()
{
    return s_xTrails;
}
