#ifndef KELTO_AUDIO_DSP_H
#define KELTO_AUDIO_DSP_H

// DSP effect descriptions: the parameter sets of the audio effects, kept as data on the server
// (it processes no audio). Each kind has one contiguous parameter block of 4-byte slots and a
// stored record of its own that begins with a u32 version; named chains of effects come from
// the level's "ADSP" chunk, and the master limiter's and compressor's blocks are blended over
// time by the audio system.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

enum Kelto_DSPEffectType : s32
{
    KELTO_DSP_SIMPLE_FILTER = 0,
    KELTO_DSP_ADD_NOISE = 1,
    KELTO_DSP_FLANGER = 2,
    KELTO_DSP_CHORUS = 3,
    KELTO_DSP_COMPRESSOR = 4,
    KELTO_DSP_TYPE_5 = 5,
    KELTO_DSP_PARAMETRIC_EQ = 6,
    KELTO_DSP_LIMITER = 7,
    KELTO_DSP_NUM_TYPES = 8,
};

// The parameter blocks, in their slot order.
struct Kelto_Audio_SimpleFilterParameters
{
    f32 m_afParams[6] = {800.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
struct Kelto_Audio_AddNoiseParameters
{
    s32 m_iP1 = 1;
    f32 m_fP2 = 0.5f;
    f32 m_fP3 = 1.0f;
};
struct Kelto_Audio_FlangerParameters
{
    f32 m_afParams[4] = {5.0f, 1.0f, 1.0f, 0.1f};
};
struct Kelto_Audio_ChorusParameters
{
    f32 m_afParams[5] = {20.0f, 5.0f, 1.0f, 1.0f, 0.1f};
};
struct Kelto_Audio_Effect5Parameters
{
    f32 m_afParams[4] = {0.7f, 0.9f, 1.0f, 0.4f};
};
struct Kelto_Audio_ParametricEQParameters
{
    struct Band
    {
        f32 m_fP1 = 1000.0f;
        f32 m_fP2 = 1.0f;
        f32 m_fP3 = 0.0f;
    };
    static const u32 NUM_BANDS = 8;
    Band m_axBands[NUM_BANDS];
    s32 m_iP25 = 1;
    f32 m_fP26 = 1.0f;
};

// The master limiter's block (p1 to p4) and its blend.
class Kelto_Audio_LimiterParameters
{
public:
    Kelto_Audio_LimiterParameters() {}
    Kelto_Audio_LimiterParameters(f32 fP1, f32 fP2, f32 fP3, f32 fP4) : m_afParams{fP1, fP2, fP3, fP4} {}
    // Each parameter linearly; from exactly at a weight of 0 or less, to at 1 or more.
    static void Blend(const Kelto_Audio_LimiterParameters& xFrom, const Kelto_Audio_LimiterParameters& xTo,
                      f32 fWeight, Kelto_Audio_LimiterParameters& rxOut);
    bool operator==(const Kelto_Audio_LimiterParameters& o) const;

    f32 m_afParams[4] = {2.0f, 0.1f, 100.0f, 1.0f};
};

// The master compressor's block: p1 a flag in a 4-byte slot, p2 to p6, and a word that is
// copied but never stored.
class Kelto_Audio_CompressorParameters
{
public:
    Kelto_Audio_CompressorParameters() {}
    Kelto_Audio_CompressorParameters(bool bP1, f32 fP2, f32 fP3, f32 fP4, f32 fP5, f32 fP6)
        : m_bP1(bP1), m_afParams{fP2, fP3, fP4, fP5, fP6}
    {
    }
    // The flag from below a weight of 0.5 and to from 0.5; p2 to p6 linearly; the unstored
    // word is left as it was.
    static void Blend(const Kelto_Audio_CompressorParameters& xFrom, const Kelto_Audio_CompressorParameters& xTo,
                      f32 fWeight, Kelto_Audio_CompressorParameters& rxOut);
    bool operator==(const Kelto_Audio_CompressorParameters& o) const;

    bool m_bP1 = false;
    u8 m_aucPad[3] = {};
    f32 m_afParams[5] = {1.0f, 0.0f, 1.0f, 500.0f, 1.0f}; // p2 to p6
    u32 m_uUnstored = 0;
};

// The effects' own blocks: the same slots, the effect kinds' defaults.
struct Kelto_Audio_LimiterEffectParameters : public Kelto_Audio_LimiterParameters
{
    Kelto_Audio_LimiterEffectParameters() : Kelto_Audio_LimiterParameters(1.0f, 0.5f, 50.0f, 1.0f) {}
};
struct Kelto_Audio_CompressorEffectParameters : public Kelto_Audio_CompressorParameters
{
    Kelto_Audio_CompressorEffectParameters() : Kelto_Audio_CompressorParameters(false, 0.4f, 0.6f, 2.0f, 200.0f, 1.5f) {}
};

static_assert(sizeof(Kelto_Audio_SimpleFilterParameters) == 24 && sizeof(Kelto_Audio_AddNoiseParameters) == 12 &&
                  sizeof(Kelto_Audio_FlangerParameters) == 16 && sizeof(Kelto_Audio_ChorusParameters) == 20 &&
                  sizeof(Kelto_Audio_CompressorEffectParameters) == 28 && sizeof(Kelto_Audio_Effect5Parameters) == 16 &&
                  sizeof(Kelto_Audio_ParametricEQParameters) == 104 && sizeof(Kelto_Audio_LimiterEffectParameters) == 16,
              "the parameter blocks keep their slot sizes");

class Kelto_Audio_DSP_Effect
{
public:
    virtual ~Kelto_Audio_DSP_Effect() {}
    virtual s32 GetType() const = 0;
    virtual void* GetParameters() = 0;
    virtual const void* GetParameters() const = 0;
    virtual u32 GetParametersSize() const = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const = 0;
    // False when the version is one the kind does not read (reported; nothing more of the
    // record is read, except for the simple filter, which reads a newer one as its newest) or
    // the stream ended inside the record.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    // Copies the other effect's block; an effect of another kind is refused (reported) and
    // this one keeps its parameters, since the blocks differ in size and layout.
    virtual bool CopyParameters(const Kelto_Audio_DSP_Effect& xOther);

    // The version of the record last read (the newest one for an effect never read).
    u32 GetRecordVersion() const { return m_uRecordVersion; }

protected:
    u32 m_uRecordVersion = 0;
};
using Kelto_DSPEffect = Kelto_Audio_DSP_Effect;

// One kind: its type number and parameter block.
template <s32 iTYPE, class TParameters> class Kelto_Audio_DSP_EffectKind : public Kelto_Audio_DSP_Effect
{
public:
    static const s32 TYPE = iTYPE;
    s32 GetType() const override { return iTYPE; }
    void* GetParameters() override { return &m_xParameters; }
    const void* GetParameters() const override { return &m_xParameters; }
    u32 GetParametersSize() const override { return static_cast<u32>(sizeof(TParameters)); }

    TParameters& Parameters() { return m_xParameters; }
    const TParameters& Parameters() const { return m_xParameters; }

protected:
    TParameters m_xParameters;
};

#define KELTO_AUDIO_DSP_KIND(NAME, TYPE, PARAMETERS)                                                 \
    class NAME : public Kelto_Audio_DSP_EffectKind<TYPE, PARAMETERS>                                 \
    {                                                                                                \
    public:                                                                                          \
        void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;                         \
        bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;                              \
    }

KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_SimpleFilter, KELTO_DSP_SIMPLE_FILTER, Kelto_Audio_SimpleFilterParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_AddNoise, KELTO_DSP_ADD_NOISE, Kelto_Audio_AddNoiseParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_Flanger, KELTO_DSP_FLANGER, Kelto_Audio_FlangerParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_Chorus, KELTO_DSP_CHORUS, Kelto_Audio_ChorusParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_Compressor, KELTO_DSP_COMPRESSOR, Kelto_Audio_CompressorEffectParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_Effect5, KELTO_DSP_TYPE_5, Kelto_Audio_Effect5Parameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_ParametricEQ, KELTO_DSP_PARAMETRIC_EQ, Kelto_Audio_ParametricEQParameters);
KELTO_AUDIO_DSP_KIND(Kelto_Audio_DSP_Limiter, KELTO_DSP_LIMITER, Kelto_Audio_LimiterEffectParameters);

#undef KELTO_AUDIO_DSP_KIND

// A new effect of the type with its defaults; null, with "Invalid effect enum" reported, for a
// type outside 0 to 7.
Kelto_Audio_DSP_Effect* Kelto_Audio_DSP_CreateEffect(u32 uType);

// A named chain that owns its effects (an entry may be null).
class Kelto_Audio_DSPChain
{
public:
    Kelto_Audio_DSPChain() {}
    ~Kelto_Audio_DSPChain() { RemoveAllEffects(); }
    Kelto_Audio_DSPChain(const Kelto_Audio_DSPChain& xOther) { *this = xOther; }
    // Deep copy: every effect made afresh by its type with the other's parameters.
    Kelto_Audio_DSPChain& operator=(const Kelto_Audio_DSPChain& xOther);

    void RemoveAllEffects();
    // Grows the chain by one entry holding a new effect of the type (null for an invalid type);
    // the entry, or null when the array could not grow.
    Kelto_Audio_DSP_Effect** AddEffect(u32 uType);

    u32 GetNumEffects() const { return m_uNumEffects; }
    Kelto_Audio_DSP_Effect* GetEffect(u32 uIndex) const
    {
        return uIndex < m_uNumEffects ? m_ppxEffects[uIndex] : nullptr;
    }
    const Kelto_String& GetName() const { return m_xName; }
    void SetName(const char* szName) { m_xName = szName; }

    Kelto_String m_xName;

private:
    u32 m_uNumEffects = 0;
    Kelto_Audio_DSP_Effect** m_ppxEffects = nullptr;
};
using Kelto_DSPChain = Kelto_Audio_DSPChain;

#endif
