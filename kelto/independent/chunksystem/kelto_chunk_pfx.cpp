/*
 * Reads particle, source, effect and trail templates into the template set installed for each
 * kind. Particle and trail chunks go through ReadThenMerge, which parses the body before it looks
 * the hash up; source and effect chunks go through MergeThenRead, which looks it up first. Both
 * parse from a PFXBody, a private copy of the chunk's bytes, and ask it afterwards whether the
 * template read too far. A separate pending value, held per processed file, is combined by Fold
 * and handed out once by Consume.
 */
#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"

namespace
{
// Fold treats any negative value as none, not just this one.
const float s_fNoPendingEffectValue = -1.0f;
Kelto_Chunk_FileState<float> s_xPendingEffectValue(s_fNoPendingEffectValue);

// A chunk's body copied out of the loader's stream, read through a view that stops at its end:
// a damaged count, string or skip delivers zeros and marks the body, and never reaches the
// next chunk.
class PFXBody
{
public:
    // Takes everything the chunk stream has left, so that stream's position afterwards does not
    // depend on how much the template reads.
    explicit PFXBody(Kelto_Chunk_Stream& rxChunk) : m_auc(rxChunk.GetBytesLeft()), m_xStream(Fill(rxChunk, m_auc)) {}

    Kelto_Chunk_Stream& Stream() { return m_xStream; }
    bool HasOverrun() const { return m_xStream.m_bOverrun; }

private:
    class View : public Kelto_Chunk_Memory_Stream
    {
    public:
        explicit View(const std::vector<u8>& rauc) : Kelto_Chunk_Memory_Stream((u32)rauc.size(), (const void*)rauc.data()) {}
        // A read that does not fit delivers no partial data: with 3 bytes left, a 4-byte read
        // gives four zeros, returns 0 and moves to the end.
        u32 Read(u32 uBytes, void* pDestination) override
        {
            if (uBytes <= GetBytesLeft())
                return Kelto_Chunk_Memory_Stream::Read(uBytes, pDestination);
            std::memset(pDestination, 0, uBytes);
            Stop();
            return 0;
        }
        u32 Skip(u32 uBytes) override
        {
            if (uBytes <= GetBytesLeft())
                return Kelto_Chunk_Memory_Stream::Skip(uBytes);
            Stop();
            return 0;
        }
        bool m_bOverrun = false;

    private:
        // Moving to the end leaves no bytes, so later reads fail as well instead of resuming in
        // the middle of a field.
        void Stop()
        {
            m_bOverrun = true;
            SetPosition(GetMemorySize());
        }
    };

    // Returns the vector it was given so that it can run inside the initialiser list, which puts
    // the bytes in place before the view is built on them.
    static const std::vector<u8>& Fill(Kelto_Chunk_Stream& rxChunk, std::vector<u8>& rauc)
    {
        if (!rauc.empty())
            rxChunk.Read((u32)rauc.size(), rauc.data());
        return rauc;
    }

    // Must stay declared before m_xStream: members are initialised in declaration order, and Fill
    // writes into this vector while the view is being constructed.
    std::vector<u8> m_auc;
    View m_xStream;
};

// Has to be called after the template was read, because the view only marks an overrun and the
// template's reader may not notice it.
bool BodyFits(const PFXBody& rxBody, const char* szKind, const Kelto_String& rxName)
{
    if (!rxBody.HasOverrun())
        return true;
    KELTO_ASSERTF(false, "PFX %s template \"%s\" runs past the end of its chunk", szKind, rxName.GetString());
    return false;
}

// Particle and trail templates are read first; one whose hash is already stored only hands
// its texture handle to the stored one.
template <class TTemplate>
bool ReadThenMerge(Kelto_Chunk_Stream& rxStream, u32 uHash, u32 uVersion, const char* szKind, const char* szAddFailure)
{
    PFXBody xBody(rxStream);
    Kelto_String xName;
    xBody.Stream().ReadStringObject(&xName);
    std::unique_ptr<TTemplate> pxTemplate(new TTemplate);
    // BodyFits is asked only when the template accepted its data, so a body refused for another
    // reason is not reported as too long.
    if (!pxTemplate->ReadFromChunkStream(xBody.Stream(), uVersion) || !BodyFits(xBody, szKind, xName))
        return false;
    // The constexpr test drops this block for trail templates, which then need none of the members
    // it uses.
    if constexpr (std::is_same_v<TTemplate, Kelto_PFX_Particle_Template>)
    {
        // The flag is used up here: the rotation graph read from the chunk is replaced and the bit
        // cleared, so the template goes on without it.
        if (pxTemplate->m_uFlags & Kelto_PFX_Particle_Template::FLAG_CONSTANT_ROTATION)
        {
            Kelto_Graph<float> xConstant;
            xConstant.SetLinear(16, 1000.0f, 1000.0f, 0.0f, 1.0f);
            pxTemplate->m_xRotationGraph = xConstant;
            pxTemplate->m_uFlags &= ~(u32)Kelto_PFX_Particle_Template::FLAG_CONSTANT_ROTATION;
        }
    }
    // Without an installed set (tools, tests) the template is read whole and destroyed.
    Kelto_Chunk_PFXTemplateSet<TTemplate>* pxSet = Kelto_Chunk_PFXTemplateSet<TTemplate>::GetInstance();
    if (!pxSet)
        return true;
    if (TTemplate* pxStored = pxSet->Find(uHash))
    {
        // Only the texture handle is carried over; the rest of the new template is destroyed on
        // return.
        pxStored->m_xTextureAnimation.m_iTextureHandle = pxTemplate->m_xTextureAnimation.m_iTextureHandle;
        pxSet->AddBankReference(uHash);
        return true;
    }
    // The name must be set before Add, which takes the template over.
    pxTemplate->m_xName = xName;
    // A null szAddFailure, as the particle reader passes, keeps a failed add silent. The result is
    // true either way because the body was read.
    if (!pxSet->Add(uHash, pxTemplate) && szAddFailure)
        KELTO_ASSERTF(false, "Failed to add PFX %s \"%s\".", szAddFailure, xName.GetString());
    return true;
}

// Source and effect templates whose hash is already stored are not read.
template <class TTemplate>
bool MergeThenRead(Kelto_Chunk_Stream& rxStream, u32 uHash, u32 uVersion, const char* szKind, const char* szAddFailure)
{
    // Without an installed set (tools, tests) the template is read whole and destroyed.
    Kelto_Chunk_PFXTemplateSet<TTemplate>* pxSet = Kelto_Chunk_PFXTemplateSet<TTemplate>::GetInstance();
    // The lookup comes before PFXBody is built, so a known hash leaves the chunk stream where it
    // was. False therefore does not always mean a damaged body.
    if (pxSet && pxSet->Find(uHash))
    {
        pxSet->AddBankReference(uHash);
        return false;
    }
    PFXBody xBody(rxStream);
    Kelto_String xName;
    xBody.Stream().ReadStringObject(&xName);
    std::unique_ptr<TTemplate> pxTemplate(new TTemplate);
    if (!pxTemplate->ReadFromChunkStream(xBody.Stream(), uVersion) || !BodyFits(xBody, szKind, xName))
        return false;
    if (!pxSet)
        return true;
    pxTemplate->m_xName = xName;
    if (!pxSet->Add(uHash, pxTemplate))
        KELTO_ASSERTF(false, "Failed to add PFX %s \"%s\".", szAddFailure, xName.GetString());
    return true;
}

// The record is the chunk header plus the template hash, so puHeader must point at 20 bytes, not
// just the common 16.
template <class TRecord>
TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadParticleTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    return FromHeader<Kelto_Chunk_PFX_ParticleTemp>(puHeader).Process(rxStream);
}
bool ReadSourceTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    return FromHeader<Kelto_Chunk_PFX_SourceTemp>(puHeader).Process(rxStream);
}
bool ReadEffectTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    return FromHeader<Kelto_Chunk_PFX_EffectTemp>(puHeader).Process(rxStream);
}
bool ReadTrailTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    return FromHeader<Kelto_Chunk_PFX_TrailTemp>(puHeader).Process(rxStream);
}
const Kelto_Chunk_ReaderRegistrar g_xParticles(KELTO_CHUNK_ID('F', 'X', 'P', 'T'), &ReadParticleTemplateChunk);
const Kelto_Chunk_ReaderRegistrar g_xSources(KELTO_CHUNK_ID('F', 'X', 'S', 'T'), &ReadSourceTemplateChunk);
const Kelto_Chunk_ReaderRegistrar g_xEffects(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), &ReadEffectTemplateChunk);
const Kelto_Chunk_ReaderRegistrar g_xTrails(KELTO_CHUNK_ID('F', 'X', 'T', 'T'), &ReadTrailTemplateChunk);
} // namespace

float Kelto_Chunk_PFX_PendingEffectValue::Get()
{
    return s_xPendingEffectValue.Get();
}

void Kelto_Chunk_PFX_PendingEffectValue::Set(float fValue)
{
    s_xPendingEffectValue.Set(fValue);
}

// From none, the values 0.2 and 0.2 leave 0.2, and a following 0.8 gives 0.5. After that the
// result stays at 0.5 whatever else is folded in, until the value is consumed or set.
void Kelto_Chunk_PFX_PendingEffectValue::Fold(float fLegacyValue)
{
    const float fPending = Get();
    if (fPending < 0.0f)
        Set(fLegacyValue);
    else if (fLegacyValue != fPending)
        Set(0.5f);
}

// Clears the value as it returns it, so a second call gives 0 until Set or Fold stores another.
// The final test also turns the negative marker into 0.
float Kelto_Chunk_PFX_PendingEffectValue::Consume()
{
    const float fPending = Get();
    Set(s_fNoPendingEffectValue);
    return fPending > 0.0f ? fPending : 0.0f;
}

bool Kelto_Chunk_PFX_ParticleTemp::Process(Kelto_Chunk_Stream& rxStream) const
{
    return ReadThenMerge<Kelto_PFX_Particle_Template>(rxStream, m_uTemplateHash, m_xHeader.m_uVersion, "particle",
                                                      nullptr);
}

bool Kelto_Chunk_PFX_SourceTemp::Process(Kelto_Chunk_Stream& rxStream) const
{
    return MergeThenRead<Kelto_PFX_Source_Template>(rxStream, m_uTemplateHash, m_xHeader.m_uVersion, "source",
                                                    "source-template");
}

bool Kelto_Chunk_PFX_EffectTemp::Process(Kelto_Chunk_Stream& rxStream) const
{
    return MergeThenRead<Kelto_PFX_Effect_Template>(rxStream, m_uTemplateHash, m_xHeader.m_uVersion, "effect",
                                                    "effect-template");
}

bool Kelto_Chunk_PFX_TrailTemp::Process(Kelto_Chunk_Stream& rxStream) const
{
    // Viewed as signed, a very large version fails the lower bound: 0xFFFFFFFF becomes -1.
    const s32 Version = (s32)m_xHeader.m_uVersion;
    KELTO_ASSERT(0 <= Version && Version <= CHUNK_VERSION, "Wrong version number");
    return ReadThenMerge<Kelto_PFX_Trail_Template>(rxStream, m_uTemplateHash, m_xHeader.m_uVersion, "trail",
                                                   "trail template");
}
