#ifndef KELTO_FSFX_REGISTRY_H
#define KELTO_FSFX_REGISTRY_H

// The "FSFX" template set: 64 buckets of templates held by the banks that loaded them, and
// the override maps that let one template ID stand for another while a map is enabled.
// It is what the "FSX2" and "AFSO" readers fill.

#include <map>
#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_fsfx.h"
#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"

class Kelto_FSFX_OverrideMap : public Kelto_Chunk_OverrideMap
{
public:
    std::map<u32, u32> m_xReplacements;
};

class Kelto_FSFX_Registry : public Kelto_HashedResourceSet<Kelto_FSFX_Template, 64>,
                            public Kelto_Chunk_OverrideTemplateSet,
                            public Kelto_Chunk_FSFXSystem
{
public:
    Kelto_FSFX_Registry();
    ~Kelto_FSFX_Registry() override;

    // Registers the set with the resource system and installs it as the readers' target.
    void Install();

    // The replacement of the ID under the enabled map, the ID itself otherwise.
    u32 MapKey(u32 uKey) const;
    void EnableOverrideMap(u32 uMapID, bool bReplace);
    void DisableOverrideMaps() { m_uEnabledMap = 0; }
    void ClearOverrideMaps();
    u32 GetEnabledOverrideMap() const { return m_uEnabledMap; }
    Kelto_FSFX_OverrideMap* GetOverrideMap(u32 uMapID);

    // The readers' side.
    void AddTemplate(std::unique_ptr<Kelto_FSFX_Template> pxTemplate) override;
    Kelto_Chunk_OverrideMap* FindOverrideMap(u32 uMapHash) override { return GetOverrideMap(uMapHash); }
    Kelto_Chunk_OverrideMap* AddOverrideMap(u32 uMapHash) override;
    u32 Remap(Kelto_Chunk_OverrideMap* pxMap, u32 uHash) override;
    void AddOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) override;

private:
    bool m_bRegistered = false;
    u32 m_uEnabledMap = 0;
    std::map<u32, std::unique_ptr<Kelto_FSFX_OverrideMap>> m_xMaps;
};

#endif
