/*
 * Turns stored DSP effect records into parameter blocks and back, creates effects from a type
 * number, blends and compares the limiter and compressor blocks, and manages the chains that own
 * effects. Each reader notes the stream's byte count, takes the version, refuses or adapts to it,
 * reads the fields and compares the bytes taken with the size that version should have, which is
 * how a cut record is noticed. Writers emit just the newest layout, so an old record read and
 * written again changes version. A reader and its writer must agree on field order, and a failed
 * read may leave some parameters overwritten.
 */
#include "kelto/independent/sound/kelto_audio_dsp.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Reads the floats in the stored order; the caller checks the bytes taken.
void ReadFloats(Kelto_Chunk_Stream& xStream, std::initializer_list<f32*> apfValues)
{
    // The list's order is the order of the stored words, so a reader whose record is ordered
    // differently from its block reorders the pointers, as the limiter does with p1, p4, p2, p3.
    for (f32* pf : apfValues)
        xStream >> *pf;
}

// The record's version, or false when the stream ended inside it.
bool ReadVersion(Kelto_Chunk_Stream& xStream, u32& ruVersion)
{
    // A cut version word counts fewer than 4 bytes, so the caller can leave before acting on a
    // meaningless version.
    const u32 uStart = xStream.GetByteCount();
    xStream >> ruVersion;
    return xStream.GetByteCount() - uStart == 4;
}

// The readers' closing check. It measures from the record's own start, so earlier records in the
// same stream don't matter: with a start of 100 and a count now at 128, a 28-byte record is whole.
bool Consumed(const Kelto_Chunk_Stream& xStream, u32 uStart, u32 uBytes)
{
    return xStream.GetByteCount() - uStart == uBytes;
}
} // namespace

// ---------------------------------------------------------------------------------------------

bool Kelto_Audio_DSP_Effect::CopyParameters(const Kelto_Audio_DSP_Effect& xOther)
{
    if (&xOther == this)
        return true;
    if (xOther.GetType() != GetType())
    {
        KELTO_ASSERTF(false, "Cannot copy the parameters of a DSP effect of type %d into one of type %d",
                      (int)xOther.GetType(), (int)GetType());
        return false;
    }
    // The type number fixes the parameter struct, so equal types mean equal block sizes and this
    // size holds for both sides. The record version lies outside the block and stays as it was.
    std::memcpy(GetParameters(), xOther.GetParameters(), GetParametersSize());
    return true;
}

// The caller owns the result. Copying a chain also comes through here with each source effect's
// type, so a new kind without a case would become a null entry in copied chains.
Kelto_Audio_DSP_Effect* Kelto_Audio_DSP_CreateEffect(u32 uType)
{
    switch (uType)
    {
    case KELTO_DSP_SIMPLE_FILTER:
        return KELTO_NEW Kelto_Audio_DSP_SimpleFilter;
    case KELTO_DSP_ADD_NOISE:
        return KELTO_NEW Kelto_Audio_DSP_AddNoise;
    case KELTO_DSP_FLANGER:
        return KELTO_NEW Kelto_Audio_DSP_Flanger;
    case KELTO_DSP_CHORUS:
        return KELTO_NEW Kelto_Audio_DSP_Chorus;
    case KELTO_DSP_COMPRESSOR:
        return KELTO_NEW Kelto_Audio_DSP_Compressor;
    case KELTO_DSP_TYPE_5:
        return KELTO_NEW Kelto_Audio_DSP_Effect5;
    case KELTO_DSP_PARAMETRIC_EQ:
        return KELTO_NEW Kelto_Audio_DSP_ParametricEQ;
    case KELTO_DSP_LIMITER:
        return KELTO_NEW Kelto_Audio_DSP_Limiter;
    default:
        KELTO_ASSERT(false, "Invalid effect enum");
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Simple filter: version 3 holds p1 to p6.

void Kelto_Audio_DSP_SimpleFilter::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 3u;
    for (f32 f : m_xParameters.m_afParams)
        xStream << f;
}

// Versions 0 and 1 have a layout of varying length whose contents are passed over and replaced by
// fixed values. Versions 2 and 3 share one 28-byte layout and differ only in the use of the last
// word.
bool Kelto_Audio_DSP_SimpleFilter::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    f32* pf = m_xParameters.m_afParams;
    if (uVersion > 3)
    {
        KELTO_ASSERT(false, "Simple filter DSP chunk version mismatch (out of date code?)");
        // Lowered before the version is noted, so a version 5 record is read as version 3 and
        // GetRecordVersion then gives 3.
        uVersion = 3;
    }
    m_uRecordVersion = uVersion;
    if (uVersion <= 1)
    {
        // The 4 version bytes, these 21 and the 4-byte word count make the 29 checked below.
        // uWords means something only once that check has passed.
        xStream.SkipBytes(21);
        u32 uWords = 0;
        xStream >> uWords;
        if (!Consumed(xStream, uStart, 29))
            return false;
        // Widened to 64 bits because the product can wrap: in 32 bits, 0x40000001 words would come
        // to 4 bytes and pass.
        if (static_cast<u64>(uWords) * 4 > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Simple filter DSP record: %u words do not fit the %u bytes left", uWords,
                          xStream.GetBytesLeft());
            return false;
        }
        xStream.SkipBytes(4 * uWords);
        // The first slot differs from a fresh effect's default, 400 instead of 800, so old records
        // need the values written out rather than left alone.
        const f32 afOld[6] = {400.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(pf, afOld, sizeof(afOld));
        // With 3 words, for instance, the whole record is 29 + 12 = 41 bytes.
        return Consumed(xStream, uStart, 29 + 4 * uWords);
    }
    ReadFloats(xStream, {&pf[0], &pf[1], &pf[2], &pf[3], &pf[4]});
    // Version 2 has a sixth word too, but it is skipped and p6 keeps its value, 1.0 in a fresh
    // effect. Either way the record is 4 + 6 * 4 = 28 bytes.
    if (uVersion == 2)
        xStream.SkipBytes(4);
    else
        xStream >> pf[5];
    return Consumed(xStream, uStart, 28);
}

// ---------------------------------------------------------------------------------------------
// Add noise: version 1 holds p1 (s32), p2, p3; version 0 only p2.

void Kelto_Audio_DSP_AddNoise::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 1u << m_xParameters.m_iP1 << m_xParameters.m_fP2 << m_xParameters.m_fP3;
}

// A version 0 record sets p2 alone, so p1 and p3 keep what the effect held before, 1 and 1.0 in a
// fresh one. Its size is 4 + 4 = 8 bytes, against 4 + 3 * 4 = 16 for version 1.
bool Kelto_Audio_DSP_AddNoise::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 1)
    {
        KELTO_ASSERT(false, "Add Noise DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    if (uVersion == 0)
    {
        xStream >> m_xParameters.m_fP2;
        return Consumed(xStream, uStart, 8);
    }
    xStream >> m_xParameters.m_iP1 >> m_xParameters.m_fP2 >> m_xParameters.m_fP3;
    return Consumed(xStream, uStart, 16);
}

// ---------------------------------------------------------------------------------------------
// Flanger: version 2 holds p1 to p4.

void Kelto_Audio_DSP_Flanger::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 2u;
    for (f32 f : m_xParameters.m_afParams)
        xStream << f;
}

bool Kelto_Audio_DSP_Flanger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 2)
    {
        KELTO_ASSERT(false, "Flanger DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    f32* pf = m_xParameters.m_afParams;
    // All three words are read whatever the version, which keeps the stream in step even when the
    // first is then replaced. Versions 0 and 1 end here at 16 bytes with p4 untouched; version 2
    // adds p4 and makes 20.
    ReadFloats(xStream, {&pf[0], &pf[1], &pf[2]});
    // The first stored value of the oldest records had another meaning.
    if (uVersion == 0)
        pf[0] = 5.0f;
    if (uVersion == 2)
        xStream >> pf[3];
    return Consumed(xStream, uStart, uVersion == 2 ? 20 : 16);
}

// ---------------------------------------------------------------------------------------------
// Chorus: version 1 holds p1 to p5.

void Kelto_Audio_DSP_Chorus::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 1u;
    for (f32 f : m_xParameters.m_afParams)
        xStream << f;
}

bool Kelto_Audio_DSP_Chorus::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 1)
    {
        KELTO_ASSERT(false, "Chorus DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    f32* pf = m_xParameters.m_afParams;
    // Version 0 ends after p4, 20 bytes in all, and p5 keeps its earlier value; version 1 carries
    // p5 and takes 24.
    ReadFloats(xStream, {&pf[0], &pf[1], &pf[2], &pf[3]});
    if (uVersion == 1)
        xStream >> pf[4];
    return Consumed(xStream, uStart, uVersion == 1 ? 24 : 20);
}

// ---------------------------------------------------------------------------------------------
// Compressor: version 2 holds p1 (one byte) and p2 to p6; the trailing word is not stored.

void Kelto_Audio_DSP_Compressor::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // p1 goes out as a single byte although it fills a 4-byte slot in memory, so the stored record
    // is 4 + 1 + 5 * 4 = 25 bytes and can't be a plain copy of the block.
    xStream << 2u << m_xParameters.m_bP1;
    for (f32 f : m_xParameters.m_afParams)
        xStream << f;
}

bool Kelto_Audio_DSP_Compressor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 2)
    {
        KELTO_ASSERT(false, "Compressor DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    f32* pf = m_xParameters.m_afParams;
    xStream >> m_xParameters.m_bP1;
    ReadFloats(xStream, {&pf[0], &pf[1], &pf[2], &pf[3]});
    // Older records have an unused word in p6's place. Skipping it keeps them at 25 bytes too, so
    // one size check serves all three versions.
    if (uVersion == 2)
        xStream >> pf[4];
    else
        xStream.SkipBytes(4);
    return Consumed(xStream, uStart, 25);
}

// ---------------------------------------------------------------------------------------------
// Type 5: p2 is stored first.

void Kelto_Audio_DSP_Effect5::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const f32* pf = m_xParameters.m_afParams;
    // A fresh effect's 0.7, 0.9, 1.0, 0.4 is therefore stored as 0.9, 0.7, 1.0, 0.4.
    xStream << 1u << pf[1] << pf[0] << pf[2] << pf[3];
}

bool Kelto_Audio_DSP_Effect5::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 1)
    {
        KELTO_ASSERT(false, "Type 5 DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    f32* pf = m_xParameters.m_afParams;
    // The same swap as in the writer; changing one without the other would exchange p1 and p2 on a
    // round trip. Versions 0 and 1 are read alike.
    ReadFloats(xStream, {&pf[1], &pf[0], &pf[2], &pf[3]});
    return Consumed(xStream, uStart, 20);
}

// ---------------------------------------------------------------------------------------------
// Parametric equaliser: version 0 holds the eight bands, p25 (s32) and p26.

void Kelto_Audio_DSP_ParametricEQ::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 0u;
    for (const Kelto_Audio_ParametricEQParameters::Band& x : m_xParameters.m_axBands)
        xStream << x.m_fP1 << x.m_fP2 << x.m_fP3;
    xStream << m_xParameters.m_iP25 << m_xParameters.m_fP26;
}

bool Kelto_Audio_DSP_ParametricEQ::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 0)
    {
        KELTO_ASSERT(false, "Parametric EQ DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    for (Kelto_Audio_ParametricEQParameters::Band& x : m_xParameters.m_axBands)
        xStream >> x.m_fP1 >> x.m_fP2 >> x.m_fP3;
    xStream >> m_xParameters.m_iP25 >> m_xParameters.m_fP26;
    // The version, 8 bands of 12 bytes and two trailing 4-byte values: 4 + 96 + 8 = 108.
    return Consumed(xStream, uStart, 108);
}

// ---------------------------------------------------------------------------------------------
// Limiter: stored in the order p1, p4, p2, p3.

void Kelto_Audio_DSP_Limiter::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const f32* pf = m_xParameters.m_afParams;
    // A fresh effect's 1.0, 0.5, 50.0, 1.0 goes out as 1.0, 1.0, 0.5, 50.0, and the pointer list
    // in the reader undoes this.
    xStream << 0u << pf[0] << pf[3] << pf[1] << pf[2];
}

bool Kelto_Audio_DSP_Limiter::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    if (!ReadVersion(xStream, uVersion))
        return false;
    if (uVersion > 0)
    {
        KELTO_ASSERT(false, "Limiter DSP chunk version mismatch (need new code?)");
        return false;
    }
    m_uRecordVersion = uVersion;
    f32* pf = m_xParameters.m_afParams;
    ReadFloats(xStream, {&pf[0], &pf[3], &pf[1], &pf[2]});
    return Consumed(xStream, uStart, 20);
}

// ---------------------------------------------------------------------------------------------

void Kelto_Audio_LimiterParameters::Blend(const Kelto_Audio_LimiterParameters& xFrom,
                                          const Kelto_Audio_LimiterParameters& xTo, f32 fWeight,
                                          Kelto_Audio_LimiterParameters& rxOut)
{
    // At a weight of 0.25, a p3 going from 100 to 50 comes to 87.5. Each slot is read before the
    // same slot is written, so rxOut may be xFrom or xTo itself.
    for (u32 u = 0; u < 4; ++u)
        rxOut.m_afParams[u] = Kelto_Maths::Lerp(xFrom.m_afParams[u], xTo.m_afParams[u], fWeight);
}

// Compares exactly, with no tolerance: a blend that has nearly arrived still counts as different,
// and a block holding a NaN is unequal even to itself.
bool Kelto_Audio_LimiterParameters::operator==(const Kelto_Audio_LimiterParameters& o) const
{
    for (u32 u = 0; u < 4; ++u)
        if (m_afParams[u] != o.m_afParams[u])
            return false;
    return true;
}

void Kelto_Audio_CompressorParameters::Blend(const Kelto_Audio_CompressorParameters& xFrom,
                                             const Kelto_Audio_CompressorParameters& xTo, f32 fWeight,
                                             Kelto_Audio_CompressorParameters& rxOut)
{
    rxOut.m_bP1 = fWeight < 0.5f ? xFrom.m_bP1 : xTo.m_bP1;
    for (u32 u = 0; u < 5; ++u)
        rxOut.m_afParams[u] = Kelto_Maths::Lerp(xFrom.m_afParams[u], xTo.m_afParams[u], fWeight);
}

bool Kelto_Audio_CompressorParameters::operator==(const Kelto_Audio_CompressorParameters& o) const
{
    // The unstored word counts here, so two blocks with equal p1 to p6 can still differ. The
    // padding bytes are left out.
    if (m_bP1 != o.m_bP1 || m_uUnstored != o.m_uUnstored)
        return false;
    for (u32 u = 0; u < 5; ++u)
        if (m_afParams[u] != o.m_afParams[u])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

void Kelto_Audio_DSPChain::RemoveAllEffects()
{
    // Entries may be null, which delete accepts. Resetting the pointer and count afterwards lets
    // the chain be refilled, or emptied again by the destructor.
    for (u32 u = 0; u < m_uNumEffects; ++u)
        delete m_ppxEffects[u];
    delete[] m_ppxEffects;
    m_ppxEffects = nullptr;
    m_uNumEffects = 0;
}

// The returned address points into the array, which the next call replaces, so it holds only until
// then; the effects themselves don't move. A chain of 2 gets an array of 3, the address of entry 2
// is returned and the count becomes 3.
Kelto_Audio_DSP_Effect** Kelto_Audio_DSPChain::AddEffect(u32 uType)
{
    Kelto_Audio_DSP_Effect** ppxGrown = KELTO_NEW Kelto_Audio_DSP_Effect*[m_uNumEffects + 1];
    // Leaving before anything is changed keeps the existing chain whole when there is no memory.
    if (!ppxGrown)
        return nullptr;
    for (u32 u = 0; u < m_uNumEffects; ++u)
        ppxGrown[u] = m_ppxEffects[u];
    ppxGrown[m_uNumEffects] = Kelto_Audio_DSP_CreateEffect(uType);
    delete[] m_ppxEffects;
    m_ppxEffects = ppxGrown;
    return &m_ppxEffects[m_uNumEffects++];
}

Kelto_Audio_DSPChain& Kelto_Audio_DSPChain::operator=(const Kelto_Audio_DSPChain& xOther)
{
    // Without this, emptying the chain would destroy the very effects about to be copied.
    if (this == &xOther)
        return *this;
    RemoveAllEffects();
    if (xOther.m_uNumEffects != 0)
    {
        m_ppxEffects = KELTO_NEW Kelto_Audio_DSP_Effect*[xOther.m_uNumEffects];
        // The count is taken over only once the array exists, so a failed allocation leaves a
        // valid empty chain, which still gets the name.
        if (m_ppxEffects)
        {
            m_uNumEffects = xOther.m_uNumEffects;
            for (u32 u = 0; u < m_uNumEffects; ++u)
            {
                const Kelto_Audio_DSP_Effect* pxSource = xOther.m_ppxEffects[u];
                // Null entries are kept as null so that indices match those of the source.
                m_ppxEffects[u] = pxSource ? Kelto_Audio_DSP_CreateEffect(static_cast<u32>(pxSource->GetType())) : nullptr;
                if (m_ppxEffects[u])
                    m_ppxEffects[u]->CopyParameters(*pxSource);
            }
        }
    }
    m_xName = xOther.m_xName;
    return *this;
}
