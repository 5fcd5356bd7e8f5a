/*
 * Keeps the level's list of weathers, selects one by key and drives one particle effect per camera
 * from it. The list arrives through the target object that Initialise installs; Render then reads
 * the current weather and creates, moves, restarts or stops each active camera's effect, and
 * advances a texture scroll. Effects are held as IDs only, so Render asks the particle system for
 * the state behind an ID before acting on it. The cylinder functions stand apart from that path
 * and fill buffers the caller supplies.
 */
#include "kelto/independent/specialfx/kelto_weather_system.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_weather.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

namespace
{
std::vector<Kelto_Weather_Properties> s_axWeathers;
// Index into s_axWeathers, set back to 0 whenever the list is cleared or replaced.
u32 s_uCurrent = 0;
u32 s_auWeatherPFXHandles[Kelto_Weather_System::NUM_CAMERAS] = {};
float s_fScroll = 0.0f;
// False asks Render to release the effects once. A reset, a new preset list and a change to a
// different weather clear it.
bool s_bResetDone = false;

void ReleaseEffects()
{
    // The IDs stay in the array after the release; Render goes by the state it looks up for an ID,
    // not by a cleared slot.
    for (u32& ruHandle : s_auWeatherPFXHandles)
        if (ruHandle != KELTO_PFX_INVALID_EFFECT_ID)
            Kelto_PFX_System::ReleaseEffect(ruHandle);
}

// What the level's weather chunk hands over.
class WeatherTarget : public Kelto_Chunk_WeatherTarget
{
public:
    void Reset() override { Kelto_Weather_System::Reset(); }
    void Clear() override { Kelto_Weather_System::Clear(); }
    void SetGlobals(const Kelto_Weather_Globals&) override {}
    void TakePresets(std::vector<Kelto_Weather_Properties>& raxPresets) override
    {
        // The swap leaves the old list with the caller and copies nothing. An index into the old
        // list means nothing in the new one, so the selection starts again at 0.
        s_axWeathers.swap(raxPresets);
        s_uCurrent = 0;
        s_bResetDone = false;
    }
    s32 FindTextureByName(const char* szName) override { return Kelto_TextureManager::FindTextureByName(szName); }
};
WeatherTarget s_xTarget;
} // namespace

void Kelto_Weather_System::Initialise()
{
    Kelto_Chunk_WeatherTarget::Install(&s_xTarget);
}

void Kelto_Weather_System::Reset()
{
    Kelto_Fog::Reset();
    Clear();
    s_fScroll = 0.0f;
    s_bResetDone = false;
}

void Kelto_Weather_System::Shutdown()
{
    Clear();
    Kelto_Fog::Shutdown();
    // Uninstalls the target only while it is still this one, so a target installed later by other
    // code stays in place.
    if (Kelto_Chunk_WeatherTarget::GetInstance() == &s_xTarget)
        Kelto_Chunk_WeatherTarget::Install(nullptr);
}

void Kelto_Weather_System::Clear()
{
    ReleaseEffects();
    s_axWeathers.clear();
    s_uCurrent = 0;
}

u32 Kelto_Weather_System::GetNumWeathers()
{
    return (u32)s_axWeathers.size();
}

// Null past the end. The pointer goes into the vector's storage, so it must not be kept across a
// Clear or a new preset list.
Kelto_Weather_Settings* Kelto_Weather_System::GetWeather(u32 uIndex)
{
    return uIndex < s_axWeathers.size() ? &s_axWeathers[uIndex] : nullptr;
}

// Does not return null: an empty list first gets one default-constructed weather. A call from
// SetIntensity or BuildCylinder can therefore raise GetNumWeathers from 0 to 1.
Kelto_Weather_Settings* Kelto_Weather_System::GetCurrentWeather()
{
    if (s_axWeathers.empty())
    {
        s_axWeathers.resize(1);
        s_uCurrent = 0;
    }
    return &s_axWeathers[s_uCurrent < s_axWeathers.size() ? s_uCurrent : 0];
}

bool Kelto_Weather_System::HasWeather(const char* szName)
{
    if (!szName)
        return false;
    for (const Kelto_Weather_Properties& rxWeather : s_axWeathers)
    {
        const char* szOwn = rxWeather.m_xName.GetString();
        if (!szOwn)
            continue;
        const char* a = szOwn;
        const char* b = szName;
        // The cast matters because tolower is undefined for negative char values.
        while (*a && *b && std::tolower((unsigned char)*a) == std::tolower((unsigned char)*b))
            ++a, ++b;
        // Both strings have to end together: "Rain" matches "rain" but not "Rainy".
        if (!*a && !*b)
            return true;
    }
    return false;
}

// An unknown key leaves the selection alone, and of two equal keys the first in the list wins.
void Kelto_Weather_System::SetCurrentWeather(u32 uNameHash)
{
    for (u32 u = 0; u < s_axWeathers.size(); ++u)
        if (s_axWeathers[u].m_uKey == uNameHash)
        {
            // Selecting the weather that is already current must not release its running effects.
            if (u != s_uCurrent)
                s_bResetDone = false;
            s_uCurrent = u;
            return;
        }
}

void Kelto_Weather_System::SetIntensity(float fIntensity)
{
    GetCurrentWeather()->m_fIntensity = fIntensity;
}

u32 Kelto_Weather_System::GetEffectID(u32 uCamera)
{
    return uCamera < NUM_CAMERAS ? s_auWeatherPFXHandles[uCamera] : KELTO_PFX_INVALID_EFFECT_ID;
}

float Kelto_Weather_System::GetScroll()
{
    return s_fScroll;
}

void Kelto_Weather_System::Render()
{
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    // Leaving on an empty list also keeps GetCurrentWeather below from adding its default weather
    // just because a frame was drawn.
    if (s_axWeathers.empty() || !rxHooks.GetStaticFlag(RENDER_FLAG))
        return;
    Kelto_Weather_Properties& rxWeather = *GetCurrentWeather();
    if (rxWeather.m_uEffectTemplateHash != 0)
    {
        const u32 uCameras = rxHooks.GetNumberOfCameras();
        for (u32 uCamera = 0; uCamera < uCameras && uCamera < NUM_CAMERAS; ++uCamera)
        {
            if (!rxHooks.IsCameraActive(uCamera))
                continue;
            // The position read next is the current camera's, so this camera has to be made
            // current first.
            rxHooks.SetCurrentCamera(uCamera);
            Kelto_Vector_3 xPosition = rxHooks.GetCurrentCameraPosition();
            xPosition.y -= rxWeather.m_fEffectHeightOffset;
            u32& ruHandle = s_auWeatherPFXHandles[uCamera];
            const s32 iState = Kelto_PFX_System::GetEffectState(ruHandle);
            // Only zero or non-zero counts here; the amount is not passed on to the effect.
            if (rxWeather.m_fIntensity != 0.0f)
            {
                if (iState == KELTO_PFX_EFFECT_DESTROYED)
                {
                    // The shifted bit limits the effect to this camera, so camera 2 gives 0x4.
                    // With the standby flag a killed effect is parked, and RestartEffect can bring
                    // it back without a new creation.
                    ruHandle = Kelto_PFX_Effect::CreateWithDirection(
                        xPosition, Kelto_Vector_3(0.0f, 1.0f, 0.0f), rxWeather.m_uEffectTemplateHash, nullptr,
                        (1u << uCamera) | Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL, Kelto_PFX_Effect::NO_CREATOR_GUID,
                        nullptr);
                    KELTO_ASSERT(ruHandle != KELTO_PFX_INVALID_EFFECT_ID, "Failed to create weather PFX");
                }
                else
                {
                    if (iState != KELTO_PFX_EFFECT_RUNNING)
                        Kelto_PFX_System::RestartEffect(ruHandle);
                    Kelto_PFX_System::MoveEffectPosition(ruHandle, xPosition, 0);
                }
            }
            else if (iState == KELTO_PFX_EFFECT_RUNNING)
                Kelto_PFX_System::StopEffect(ruHandle, false);
        }
    }
    if (!s_bResetDone)
    {
        ReleaseEffects();
        // The platform renderer's weather reset hooks belong here; this server draws nothing.
        s_bResetDone = true;
    }
    // Keeps the scroll within one repeat: 0.95 plus a step of 0.1 gives 0.05. A negative speed
    // gives values between -1 and 0.
    s_fScroll = std::fmod(s_fScroll + rxWeather.m_fTextureScrollSpeed * Kelto_Timers::GetGameFrameTime(), 1.0f);
    // The cylinder's draw hook of the platform renderer would run here for a textured, non-zero
    // intensity weather; this server draws nothing.
}

// The caller sizes both buffers from the current weather's m_uCountValue2. 8 segments make 9
// columns of 4 vertices, 36 in all, and 58 indices. The highest index is 4 * segments + 3, so u16
// indices allow 16383 segments at most.
u32 Kelto_Weather_System::BuildCylinder(Kelto_Weather_CylinderVertex* pxVertices, u16* pusIndices)
{
    const Kelto_Weather_Properties& rxWeather = *GetCurrentWeather();
    const u32 uSegments = rxWeather.m_uCountValue2;
    const float fRadius = rxWeather.m_fValue1;
    const float fTopFade = rxWeather.m_fValue2;
    const float fBottomFade = rxWeather.m_fValue3;
    const float fDepth = rxWeather.m_fValue4;
    const float fRepeats = (float)rxWeather.m_uCountValue1;
    const float fScale = rxWeather.m_fValue5;
    // Four rows from the bottom up, the outer two transparent. Depth 10, bottom fade 2 and top
    // fade 3 give heights -10, -8, -3 and 0; with a scale of 0.5 the V values are 0, 1, 3.5 and 5.
    const float afY[4] = {-fDepth, fBottomFade - fDepth, -fTopFade, 0.0f};
    const float afV[4] = {0.0f, fBottomFade * fScale, (fDepth - fTopFade) * fScale, fDepth * fScale};
    const float afAlpha[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    // One column more than there are segments: the last lies on the first but carries the full U,
    // so the texture closes at the seam instead of running backwards.
    for (u32 i = 0; i <= uSegments; ++i)
    {
        const float v = uSegments ? (float)i / (float)uSegments : 0.0f;
        const float a = 2.0f * 3.14159265358979f * v;
        for (u32 r = 0; r < 4; ++r)
        {
            Kelto_Weather_CylinderVertex& rxVertex = pxVertices[4 * i + r];
            rxVertex.m_xPosition = Kelto_Vector_3(fRadius * std::sin(a), afY[r], fRadius * std::cos(a));
            rxVertex.m_xColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, afAlpha[r]);
            rxVertex.m_fU = fRepeats * v;
            rxVertex.m_fV = afV[r];
        }
    }
    u32 n = 0;
    for (u32 uRow = 0; uRow < 3; ++uRow)
    {
        for (u32 i = 0; i <= uSegments; ++i)
        {
            pusIndices[n++] = (u16)(4 * i + uRow);
            pusIndices[n++] = (u16)(4 * i + uRow + 1);
        }
        // Repeated indices join the strips with empty triangles.
        if (uRow < 2)
        {
            // With 8 segments row 0 ends in 33, adds 33 and 1, and row 1 begins with 1. Two extra
            // indices keep the count even, so the next row winds the same way.
            pusIndices[n++] = (u16)(4 * uSegments + uRow + 1);
            pusIndices[n++] = (u16)(uRow + 1);
        }
    }
    return uSegments + 1;
}

void Kelto_Weather_System::SetCylinderIntensity(Kelto_Weather_CylinderVertex* pxVertices, float fIntensity,
                                                u32 uSegments)
{
    // Rounds to steps of 1/255, so 0.5 becomes 128/255. Only the two middle rows are rewritten;
    // the outer ones stay transparent as BuildCylinder made them.
    const float fAlpha = (float)std::lround(fIntensity * 255.0f) / 255.0f;
    for (u32 i = 0; i <= uSegments; ++i)
    {
        pxVertices[4 * i + 1].m_xColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, fAlpha);
        pxVertices[4 * i + 2].m_xColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, fAlpha);
    }
}
