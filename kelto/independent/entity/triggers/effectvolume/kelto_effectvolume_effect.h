#ifndef KELTO_EFFECTVOLUME_EFFECT_H
#define KELTO_EFFECTVOLUME_EFFECT_H

// What an effect volume does to the camera inside it: fog, a full-screen
// effect, HDR bloom, weather, shelter from the weather, or a level particle
// effect switched on. Each kind reads and writes its own block and turns itself
// into an effect state that the special effects blend by the volume's weight.

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/rendering/kelto_fog.h"

class Kelto_Chunk_Stream;
class Kelto_EffectVolume_EffectState;

// How the special effects make their blending states; they own what it returns
// (null when they cannot make one).
class Kelto_EffectVolume_EffectStateMaker
{
public:
    virtual ~Kelto_EffectVolume_EffectStateMaker() {}
    virtual Kelto_EffectVolume_EffectState* MakeFog(const Kelto_Fog_Parameters& xFog) = 0;
    virtual Kelto_EffectVolume_EffectState* MakeFSFX(u32 uTemplateHash, f32 fValue) = 0;
    virtual Kelto_EffectVolume_EffectState* MakeHDRBloom(const Kelto_HDR_Settings& xSettings) = 0;
    virtual Kelto_EffectVolume_EffectState* MakeWeather(u32 uWeatherHash) = 0;
    virtual Kelto_EffectVolume_EffectState* MakeShelter() = 0;
    virtual Kelto_EffectVolume_EffectState* MakePFX(u32 uEntityGuid) = 0;
};

class Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 CHUNK_VERSION = 1;

    explicit Kelto_EffectVolume_Effect(u32 uTypeHash) : m_uKindHash(uTypeHash), m_uTypeHash(uTypeHash), m_uExtraWord(0)
    {
    }
    virtual ~Kelto_EffectVolume_Effect() {}
    Kelto_EffectVolume_Effect(const Kelto_EffectVolume_Effect&) = delete;
    Kelto_EffectVolume_Effect& operator=(const Kelto_EffectVolume_Effect&) = delete;

    // A new state for the special effects, owned by the caller; null without them.
    virtual Kelto_EffectVolume_EffectState* CreateState() = 0;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);

    // The hash stored in the base block, as read.
    u32 GetTypeHash() const { return m_uTypeHash; }
    // The hash of the kind itself: what a list of effects stores before each block, so that a
    // base block read with another hash still reads back as this kind.
    u32 GetKindHash() const { return m_uKindHash; }
    u32 GetExtraWord() const { return m_uExtraWord; }

    // The effect of that kind, or null for a hash that names none.
    static Kelto_EffectVolume_Effect* CreateOfType(u32 uTypeHash);
    // Installed by the special effects (null removes it).
    static void SetStateMaker(Kelto_EffectVolume_EffectStateMaker* pxMaker);
    static Kelto_EffectVolume_EffectStateMaker* GetStateMaker();

protected:
    // The kind's own version word, for every kind but the shelter.
    static bool ReadKindVersion(Kelto_Chunk_Stream& xStream, const char* szKind);
    // Reports a state the maker could not make.
    static Kelto_EffectVolume_EffectState* Made(Kelto_EffectVolume_EffectState* pxState, const char* szState);

private:
    u32 m_uKindHash;
    u32 m_uTypeHash;
    u32 m_uExtraWord;
};

class Kelto_EffectVolume_Effect_Fog : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0xABAB24E5u;
    Kelto_EffectVolume_Effect_Fog() : Kelto_EffectVolume_Effect(TYPE_HASH) {}
    Kelto_EffectVolume_EffectState* CreateState() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    Kelto_Fog_Parameters m_xFog;
};

struct Kelto_FSFXTemplate_Parameters
{
    static constexpr u32 CHUNK_VERSION = 1;
    u32 m_uTemplateHash = 0;
    f32 m_fValue = 0.0f;
};

class Kelto_EffectVolume_Effect_FSFX : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0xC9BB4ED6u;
    Kelto_EffectVolume_Effect_FSFX() : Kelto_EffectVolume_Effect(TYPE_HASH) {}
    Kelto_EffectVolume_EffectState* CreateState() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    Kelto_FSFXTemplate_Parameters m_xParameters;
};

class Kelto_EffectVolume_Effect_HDRBloom : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0x85E30304u;
    Kelto_EffectVolume_Effect_HDRBloom() : Kelto_EffectVolume_Effect(TYPE_HASH) {}
    Kelto_EffectVolume_EffectState* CreateState() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    Kelto_HDR_Settings m_xSettings;
};

class Kelto_EffectVolume_Effect_Weather : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0xB341AEDDu;
    Kelto_EffectVolume_Effect_Weather() : Kelto_EffectVolume_Effect(TYPE_HASH), m_uWeatherHash(0) {}
    Kelto_EffectVolume_EffectState* CreateState() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    u32 m_uWeatherHash;
};

class Kelto_EffectVolume_Effect_Shelter : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0xE4FC33CEu;
    Kelto_EffectVolume_Effect_Shelter() : Kelto_EffectVolume_Effect(TYPE_HASH) {}
    Kelto_EffectVolume_EffectState* CreateState() override;
};

// Keeps the class-wide list of the particle-effect entities that effect volumes control.
class Kelto_EffectVolume_Effect_PFX : public Kelto_EffectVolume_Effect
{
public:
    static constexpr u32 TYPE_HASH = 0xA27104ABu;
    static constexpr u32 NO_ENTITY = 999;
    Kelto_EffectVolume_Effect_PFX() : Kelto_EffectVolume_Effect(TYPE_HASH), m_uEntityGuid(NO_ENTITY) {}
    ~Kelto_EffectVolume_Effect_PFX() override;
    Kelto_EffectVolume_EffectState* CreateState() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    u32 GetEntityGuid() const { return m_uEntityGuid; }

    static bool IsControlledByEffectVolume(u32 uEntityGuid);

private:
    u32 m_uEntityGuid;
};

#endif
