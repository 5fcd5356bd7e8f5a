/*
 * Carries out the merging and applying of the short-lived effect states. Fog, FSFX and HDR bloom
 * gather values in Blend and hand the result to their systems in Apply, while weather, shelter and
 * PFX drive a replaceable target straight from Blend. The casts in Blend rely on the caller
 * pairing states with the same type ID. A true result tells the caller that the other state was
 * taken in and can be deleted.
 */
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_effectstate.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/specialfx/kelto_weather_system.h"

namespace
{
class EngineWeather : public Kelto_EffectVolume_WeatherTarget
{
public:
    void SelectWeather(u32 uWeatherHash) override { Kelto_Weather_System::SetCurrentWeather(uWeatherHash); }
    void SetStrength(f32 fStrength) override { Kelto_Weather_System::SetIntensity(fStrength); }
};

class EnginePFX : public Kelto_EffectVolume_PFXTarget
{
public:
    bool Switch(u32 uEntityGuid, bool bOn) override
    {
        // The entity is looked up at each call, so no pointer is kept to one that may have gone.
        Kelto_ClientEntity_PFX_Effect* pxEffect = Kelto_ClientEntity_PFX_Effect::FindByGUID(uEntityGuid);
        if (!pxEffect)
            return false;
        pxEffect->SetEffectActive(bOn);
        return true;
    }
};

// Null selects the engine-backed object in Get. Install keeps the raw pointer and takes no
// ownership, so an installed target must outlive its use here.
Kelto_EffectVolume_WeatherTarget* s_pxWeather = nullptr;
Kelto_EffectVolume_PFXTarget* s_pxPFX = nullptr;

// Weight 0 gives a and weight 1 gives b: 2 and 6 at weight 0.25 give 3.
f32 L(f32 a, f32 b, f32 w) { return Kelto_Maths::Lerp(a, b, w); }
} // namespace

void Kelto_EffectVolume_WeatherTarget::Install(Kelto_EffectVolume_WeatherTarget* pxTarget) { s_pxWeather = pxTarget; }

Kelto_EffectVolume_WeatherTarget& Kelto_EffectVolume_WeatherTarget::Get()
{
    static EngineWeather s_xEngine;
    return s_pxWeather ? *s_pxWeather : s_xEngine;
}

void Kelto_EffectVolume_PFXTarget::Install(Kelto_EffectVolume_PFXTarget* pxTarget) { s_pxPFX = pxTarget; }

Kelto_EffectVolume_PFXTarget& Kelto_EffectVolume_PFXTarget::Get()
{
    static EnginePFX s_xEngine;
    return s_pxPFX ? *s_pxPFX : s_xEngine;
}

void Kelto_EffectVolume_EffectState_Fog::Apply() { Kelto_Fog::SetCurrent(m_xFog); }

bool Kelto_EffectVolume_EffectState_Fog::Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight)
{
    m_xFog.Lerp(static_cast<Kelto_EffectVolume_EffectState_Fog*>(pxOther)->m_xFog, fWeight);
    return true;
}

void Kelto_EffectVolume_EffectState_FSFX::Apply()
{
    // Hash 0 marks a state that holds no template. The lookup also skips a hash the system has no
    // template for.
    if (m_xParameters.m_uTemplateHash && Kelto_FSFX_System::GetTemplate(m_xParameters.m_uTemplateHash))
        Kelto_FSFX_System::SetValue(m_xParameters.m_uTemplateHash, m_xParameters.m_fValue, 0.0f);
}

bool Kelto_EffectVolume_EffectState_FSFX::Blend(Kelto_EffectVolume_EffectState* pxOther, f32 fWeight)
{
    // Just an empty state can absorb. One that already holds a template refuses, so two templates
    // are not mixed into one value.
    if (m_xParameters.m_uTemplateHash)
        return false;
    Kelto_FSFXTemplate_Parameters& rxOther = static_cast<Kelto_EffectVolume_EffectState_FSFX*>(pxOther)->m_xParameters;
    // Scales the value in the other state and then takes it over: 0.8 at weight 0.5 becomes 0.4.
    // The other state is changed, which fits its being deleted after a true result.
    rxOther.m_fValue *= fWeight;
    m_xParameters = rxOther;
    return true;
}

void Kelto_EffectVolume_EffectState_HDRBloom::Apply()
{
    if (Kelto_Camera::GetCurrentCamera())
        Kelto_Camera::SetHDRSettings(m_xSettings);
}

bool Kelto_EffectVolume_EffectState_HDRBloom::Blend(Kelto_EffectVolume_EffectState* pxOther, f32 w)
{
    Kelto_HDR_Settings& a = m_xSettings;
    const Kelto_HDR_Settings& b = static_cast<Kelto_EffectVolume_EffectState_HDRBloom*>(pxOther)->m_xSettings;
    // Fields 5, 9 and 10 always; 6 to 8 are governed by flag A, 14 to 18 by flag B.
    a.afValue5To11[0] = L(a.afValue5To11[0], b.afValue5To11[0], w);
    a.afValue5To11[4] = L(a.afValue5To11[4], b.afValue5To11[4], w);
    a.afValue5To11[5] = L(a.afValue5To11[5], b.afValue5To11[5], w);
    // With one flag set, the side without it counts as zero whatever it stores, so the values fade
    // in or out: unset against 4 at weight 0.25 gives 1.
    if (a.bValue12 || b.bValue12)
    {
        for (u32 u = 1; u <= 3; ++u)
            a.afValue5To11[u] = L(a.bValue12 ? a.afValue5To11[u] : 0.0f, b.bValue12 ? b.afValue5To11[u] : 0.0f, w);
        // Set after the loop, because the loop still needs to know whether this state had the flag
        // before the merge.
        a.bValue12 = true;
    }
    else
        a.afValue5To11[6] = L(a.afValue5To11[6], b.afValue5To11[6], w);
    // With both flags set, all five values interpolate. With just this state's flag, index 1 fades
    // towards zero and the other four stay as they are.
    if (a.bValue13 && b.bValue13)
    {
        a.afValue14To16[0] = L(a.afValue14To16[0], b.afValue14To16[0], w);
        a.afValue14To16[1] = L(a.afValue14To16[1], b.afValue14To16[1], w);
        a.afValue14To16[2] = L(a.afValue14To16[2], b.afValue14To16[2], w);
        // The cast drops the fraction: 3 and 6 at weight 0.5 give 4.5, stored as 4.
        a.iValue17 = (s32)L((f32)a.iValue17, (f32)b.iValue17, w);
        a.fValue18 = L(a.fValue18, b.fValue18, w);
    }
    else if (a.bValue13)
        a.afValue14To16[1] = L(a.afValue14To16[1], 0.0f, w);
    else if (b.bValue13)
    {
        // Just the other state has the flag, so its values are copied whole instead of being mixed
        // with ones this state holds unflagged. Index 1 alone rises from zero: 2 at weight 0.25
        // gives 0.5.
        a.afValue14To16[0] = b.afValue14To16[0];
        a.afValue14To16[2] = b.afValue14To16[2];
        a.iValue17 = b.iValue17;
        a.fValue18 = b.fValue18;
        a.afValue14To16[1] = L(0.0f, b.afValue14To16[1], w);
        a.bValue13 = true;
    }
    return true;
}

bool Kelto_EffectVolume_EffectState_Weather::Blend(Kelto_EffectVolume_EffectState*, f32 fWeight)
{
    // The weight becomes the strength directly and the other state is neither read nor absorbed.
    // Hash 0 selects no weather and sets the strength to zero at any weight.
    Kelto_EffectVolume_WeatherTarget& rx = Kelto_EffectVolume_WeatherTarget::Get();
    if (m_uWeatherHash)
    {
        rx.SelectWeather(m_uWeatherHash);
        rx.SetStrength(fWeight);
    }
    else
        rx.SetStrength(0.0f);
    return false;
}

bool Kelto_EffectVolume_EffectState_Shelter::Blend(Kelto_EffectVolume_EffectState*, f32 fWeight)
{
    // Written as a negated test so that a NaN weight is turned away along with zero and negative
    // ones.
    if (!(fWeight > 0.0f))
        return false;
    // Shelter weakens the weather: weight 0.3 leaves strength 0.7. Weather states set the same
    // strength, so the later call decides.
    Kelto_EffectVolume_WeatherTarget::Get().SetStrength(1.0f - fWeight);
    return true;
}

bool Kelto_EffectVolume_EffectState_PFX::Blend(Kelto_EffectVolume_EffectState*, f32 fWeight)
{
    // There is no partial strength: any weight above zero switches the entity fully on. A missing
    // entity is ignored, as the result is not read.
    Kelto_EffectVolume_PFXTarget::Get().Switch(m_uEntityGuid, fWeight > 0.0f);
    return false;
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakeFog(const Kelto_Fog_Parameters& xFog)
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_Fog(xFog);
}
Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakeFSFX(u32 uTemplateHash, f32 fValue)
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_FSFX(uTemplateHash, fValue);
}
Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakeHDRBloom(const Kelto_HDR_Settings& xSettings)
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_HDRBloom(xSettings);
}
Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakeWeather(u32 uWeatherHash)
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_Weather(uWeatherHash);
}
Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakeShelter()
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_Shelter;
}
Kelto_EffectVolume_EffectState* Kelto_EffectVolume_StateFactory::MakePFX(u32 uEntityGuid)
{
    return KELTO_NEW Kelto_EffectVolume_EffectState_PFX(uEntityGuid);
}

Kelto_EffectVolume_StateFactory& Kelto_EffectVolume_StateFactory::Get()
{
    static Kelto_EffectVolume_StateFactory s_xFactory;
    return s_xFactory;
}
