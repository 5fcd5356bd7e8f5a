#ifndef KELTO_CHUNK_PFX_H
#define KELTO_CHUNK_PFX_H

// The particle-effect template chunks: "FXPT" particle templates (versions 18-19), "FXST"
// source templates (8), "FXET" effect templates (19-20) and "FXTT" trail templates (8). Each
// holds one template keyed by the hash after the chunk header, added to its kind's template
// set in the current resource bank. A particle or trail template whose hash is already stored
// only hands its texture handle to the stored one; a source or effect template whose hash is
// already stored is not read. The sets are reached through Kelto_Chunk_PFXTemplateSet; until
// one is installed its templates are read whole and destroyed, and effect templates do not
// check the sources they name.

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_PFX_Particle_Template;
class Kelto_PFX_Source_Template;
class Kelto_PFX_Effect_Template;
class Kelto_PFX_Trail_Template;

// What the readers need of a kind's template storage (Kelto_PFX_TemplateStorage over its
// Kelto_ResourceSetWithOverride).
template <class TTemplate>
class Kelto_Chunk_PFXTemplateSet
{
public:
    virtual ~Kelto_Chunk_PFXTemplateSet() {}
    // Find (hash, without overrides): null when nothing is stored under the hash.
    virtual TTemplate* Find(u32 uHash) = 0;
    // AddBankReference: the stored template is owned by the current bank too, with no report
    // when it already was.
    virtual void AddBankReference(u32 uHash) = 0;
    // Add under the hash in the current bank (the name is already in the template). False when
    // no entry could be made; the template then stays with the caller.
    virtual bool Add(u32 uHash, std::unique_ptr<TTemplate>& rpxTemplate) = 0;
    // The existence test (Kelto_PFX_SourceTemplateStorage::DoesHashExist and the trail
    // storage's): a template is stored under the hash after the set's current override map.
    virtual bool DoesHashExist(u32 uHash) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_PFXTemplateSet* pxSet) { s_pxInstance = pxSet; }
    static Kelto_Chunk_PFXTemplateSet* GetInstance() { return s_pxInstance; }

private:
    static inline Kelto_Chunk_PFXTemplateSet* s_pxInstance = nullptr;
};

// The value that version-18 particle templates leave for the version-19 effect template after
// them (the lighting blend of effects stored before it had a field of its own): negative for
// none. It belongs to the file being processed, so a file loaded in between neither sees nor
// changes it.
struct Kelto_Chunk_PFX_PendingEffectValue
{
    static float Get();
    static void Set(float fValue);
    // A particle template's legacy value: the first one becomes the value, a different later
    // one makes it 0.5.
    static void Fold(float fLegacyValue);
    // Takes the value for an effect template (never below 0) and leaves none.
    static float Consume();
};

struct Kelto_Chunk_PFX_ParticleTemp
{
    Kelto_Chunk_Header m_xHeader;
    u32 m_uTemplateHash;
    // False when the body is refused.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_PFX_SourceTemp
{
    Kelto_Chunk_Header m_xHeader;
    u32 m_uTemplateHash;
    // False when the body is refused, or when the hash is already stored (the body unread).
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_PFX_EffectTemp
{
    Kelto_Chunk_Header m_xHeader;
    u32 m_uTemplateHash;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_PFX_TrailTemp
{
    static const s32 CHUNK_VERSION = 8;
    Kelto_Chunk_Header m_xHeader;
    u32 m_uTemplateHash;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

static_assert(sizeof(Kelto_Chunk_PFX_ParticleTemp) == 20 && sizeof(Kelto_Chunk_PFX_SourceTemp) == 20 &&
                  sizeof(Kelto_Chunk_PFX_EffectTemp) == 20 && sizeof(Kelto_Chunk_PFX_TrailTemp) == 20,
              "the particle template header records are the chunk header and the template hash");

#endif
