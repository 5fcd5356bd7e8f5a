#ifndef KELTO_EFFECTVOLUME_EFFECTSTATE_H
#define KELTO_EFFECTVOLUME_EFFECTSTATE_H

// The short-lived states that effect volumes' effects become for one frame of the camera
// pass: each merges with a later state of its kind at that state's weight (Blend) and pushes
// the result into the system it drives (Apply).

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/rendering/kelto_fog.h"

class Kelto_EffectVolume_EffectState
{
public:
    explicit Kelto_EffectVolume_EffectState(u32 uTypeID) : m_uTypeID(uTypeID) {}
    virtual ~Kelto_EffectVolume_EffectState() {}
    virtual void Apply() {}
    // True when the other state was absorbed (the caller then deletes it).
    virtual bool Blend(Kelto_EffectVolume_EffectState* /*pxOther*/, f32 /*fWeight*/) { return false; }
    u32 GetTypeID() const { return m_uTypeID; }

private:
    u32 m_uTypeID;
};

// What the weather and shelter states drive; the weather system's own calls stand behind it.
class Kelto_EffectVolume_WeatherTarget
{
public:
    virtual ~Kelto_EffectVolume_WeatherTarget() {}
    virtual void SelectWeather(u32 uWeatherHash) = 0;
    virtual void SetStrength(f32 fStrength) = 0;

    // Null restores the engine's own.
    static void Install(Kelto_EffectVolume_WeatherTarget* pxTarget);
    static Kelto_EffectVolume_WeatherTarget& Get();
};

// What the particle-effect state switches: the client particle-effect entity of a GUID.
class Kelto_EffectVolume_PFXTarget
{
public:
    virtual ~Kelto_EffectVolume_PFXTarget() {}
    // False when no entity has the GUID.
    virtual bool Switch(u32 uEntityGuid, bool bOn) = 0;

    static void Install(Kelto_EffectVolume_PFXTarget* pxTarget);
    static Kelto_EffectVolume_PFXTarget& Get();
};

class Kelto_EffectVolume_EffectState_Fog : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x857FD94Bu;
    explicit Kelto_EffectVolume_EffectState_Fog(const Kelto_Fog_Parameters& x)
        : Kelto_EffectVolume_EffectState(TYPE_ID), m_xFog(x)
    {
    }
    void Apply() override;
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
    Kelto_Fog_Parameters m_xFog;
};

class Kelto_EffectVolume_EffectState_FSFX : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x2A7B5F72u;
    Kelto_EffectVolume_EffectState_FSFX(u32 uTemplateID, f32 fValue) : Kelto_EffectVolume_EffectState(TYPE_ID)
    {
        m_xParameters.m_uTemplateHash = uTemplateID;
        m_xParameters.m_fValue = fValue;
    }
    void Apply() override;
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
    Kelto_FSFXTemplate_Parameters m_xParameters;
};

class Kelto_EffectVolume_EffectState_HDRBloom : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x7FB62060u;
    explicit Kelto_EffectVolume_EffectState_HDRBloom(const Kelto_HDR_Settings& x)
        : Kelto_EffectVolume_EffectState(TYPE_ID), m_xSettings(x)
    {
    }
    void Apply() override;
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
    Kelto_HDR_Settings m_xSettings;
};

class Kelto_EffectVolume_EffectState_Weather : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x16277601u;
    explicit Kelto_EffectVolume_EffectState_Weather(u32 uHash) : Kelto_EffectVolume_EffectState(TYPE_ID), m_uWeatherHash(uHash)
    {
    }
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
    u32 m_uWeatherHash;
};

class Kelto_EffectVolume_EffectState_Shelter : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x47E1FAF2u;
    Kelto_EffectVolume_EffectState_Shelter() : Kelto_EffectVolume_EffectState(TYPE_ID) {}
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
};

class Kelto_EffectVolume_EffectState_PFX : public Kelto_EffectVolume_EffectState
{
public:
    static constexpr u32 TYPE_ID = 0x857FFDCFu;
    explicit Kelto_EffectVolume_EffectState_PFX(u32 uGuid = 0) : Kelto_EffectVolume_EffectState(TYPE_ID), m_uEntityGuid(uGuid)
    {
    }
    bool Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight) override;
    u32 m_uEntityGuid;
};

// The maker that the volumes' effects call; installed by the special effects' start.
class Kelto_EffectVolume_StateFactory : public Kelto_EffectVolume_EffectStateMaker
{
public:
    Kelto_EffectVolume_EffectState* MakeFog(const Kelto_Fog_Parameters& xFog) override;
    Kelto_EffectVolume_EffectState* MakeFSFX(u32 uTemplateHash, f32 fValue) override;
    Kelto_EffectVolume_EffectState* MakeHDRBloom(const Kelto_HDR_Settings& xSettings) override;
    Kelto_EffectVolume_EffectState* MakeWeather(u32 uWeatherHash) override;
    Kelto_EffectVolume_EffectState* MakeShelter() override;
    Kelto_EffectVolume_EffectState* MakePFX(u32 uEntityGuid) override;

    static Kelto_EffectVolume_StateFactory& Get();
};

// The engine's weighted interpolation: ends are exact, weights outside 0..1 reported.
// (Kelto_Maths::Lerp gives the interpolation.)

#endif
