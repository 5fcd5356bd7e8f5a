#ifndef KELTO_SPECIALFX_TEST_HOOKS_H
#define KELTO_SPECIALFX_TEST_HOOKS_H

// Special-effects hooks that write down every call as a line ("pass begin 3", "queue 2",
// "sky object 7 at 1 2 3 colour ff808080"), install themselves while they live, and answer
// the render-feature flags, the fog, the rigid-body debug flag and the cameras as a test sets.

#include <cstdio>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

class SpecialFXRecordingHooks : public Kelto_SpecialFX_Hooks
{
public:
    SpecialFXRecordingHooks() { Install(this); }
    ~SpecialFXRecordingHooks() override { Install(nullptr); }
    SpecialFXRecordingHooks(const SpecialFXRecordingHooks&) = delete;
    SpecialFXRecordingHooks& operator=(const SpecialFXRecordingHooks&) = delete;

    void PlatformInitialise() override { Add("platform initialise"); }
    void PlatformShutdown() override { Add("platform shutdown"); }
    void PlatformReset() override { Add("platform reset"); }
    void PlatformUpdate() override { Add("platform update"); }
    void PassBegin(u32 uPass) override { Add("pass begin " + std::to_string(uPass)); }
    void PassEnd(u32 uPass) override { Add("pass end " + std::to_string(uPass)); }
    void PlatformRenderPreToneMap() override { Add("platform pre-tone-map"); }
    void ApplyToneMapping() override { Add("tone map"); }
    bool IsPostToneMapStateOn() override { return m_bPostToneMapState; }
    void SwitchPostToneMapStateOff() override
    {
        Add("post-tone-map state off");
        m_bPostToneMapState = false;
    }
    void FullScreenQuad(u32 uColour) override
    {
        char ac[32];
        std::snprintf(ac, sizeof(ac), "quad %08x", uColour);
        Add(ac);
    }
    void SkyInitialise() override { Add("sky initialise"); }
    void SkyShutdown() override { Add("sky shutdown"); }
    void SkyRelease() override { Add("sky release"); }
    void SkyRebuild() override { Add("sky rebuild"); }
    void SkyDraw() override { Add("sky draw"); }
    void SkyObjectsBegin() override { Add("sky objects begin"); }
    void SkyObjectsEnd() override { Add("sky objects end"); }
    void DrawSkyObject(Kelto_Entity_Renderable* pxObject, const Kelto_Vector_3& x, u32 uColour) override
    {
        char ac[96];
        std::snprintf(ac, sizeof(ac), "sky object %u at %g %g %g colour %08x", pxObject->GetGuid(),
                      static_cast<double>(x.x), static_cast<double>(x.y), static_cast<double>(x.z), uColour);
        Add(ac);
    }
    void StartProfile(int iType, const char* szName) override
    {
        Add("profile " + std::to_string(iType) + " " + szName);
    }
    void StopProfile(int iType) override { Add("profile end " + std::to_string(iType)); }
    bool GetStaticFlag(u32 uFlag) override { return uFlag < 32 && (m_uStaticFlags & (1u << uFlag)) != 0; }
    bool IsRigidBodyDebugFlagSet() override { return m_bRigidBodyDebug; }
    bool IsFogSupported() override { return m_bFogSupported; }
    void GetFogSettings(Kelto_SpecialFX_FogSettings& rx) override
    {
        Add("fog saved");
        rx = m_xFog;
    }
    void SetFogSettings(const Kelto_SpecialFX_FogSettings& x) override
    {
        char ac[96];
        std::snprintf(ac, sizeof(ac), "fog set %d mode %u %g to %g", x.m_bEnabled ? 1 : 0, x.m_uMode,
                      static_cast<double>(x.m_fStart), static_cast<double>(x.m_fEnd));
        Add(ac);
        m_xFog = x;
    }
    void RenderParticleQueue(u32 uType) override { Add("queue " + std::to_string(uType)); }
    u32 GetNumberOfCameras() override { return static_cast<u32>(m_axCameras.size()); }
    bool IsCameraActive(u32 u) override { return u < m_axCameras.size() && m_axCameras[u].bActive; }
    void SetCurrentCamera(u32 u) override
    {
        Add("camera " + std::to_string(u));
        m_uCurrentCamera = u;
    }
    Kelto_Vector_3 GetCurrentCameraPosition() override
    {
        return m_uCurrentCamera < m_axCameras.size() ? m_axCameras[m_uCurrentCamera].xPosition
                                                      : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }

    // The lines written since the last call, which forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> a;
        a.swap(m_asCalls);
        return a;
    }
    // How many lines begin with the text.
    size_t CountPrefix(const std::string& sPrefix) const
    {
        size_t u = 0;
        for (const std::string& s : m_asCalls)
            u += s.compare(0, sPrefix.size(), sPrefix) == 0 ? 1 : 0;
        return u;
    }

    struct Camera
    {
        bool bActive;
        Kelto_Vector_3 xPosition;
    };
    u32 m_uStaticFlags = 0xFFFFFFFFu;
    bool m_bRigidBodyDebug = false;
    bool m_bFogSupported = false;
    bool m_bPostToneMapState = false;
    Kelto_SpecialFX_FogSettings m_xFog;
    std::vector<Camera> m_axCameras;
    u32 m_uCurrentCamera = 0;

private:
    void Add(const std::string& s) { m_asCalls.push_back(s); }
    std::vector<std::string> m_asCalls;
};

#endif
