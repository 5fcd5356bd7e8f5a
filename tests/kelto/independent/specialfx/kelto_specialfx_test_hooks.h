/*
 * Turns hook calls into text lines in a single list, in call order, so a test can compare a whole
 * sequence across modules with plain strings. The public members hold the answers the hooks give
 * back, and a test sets them before it calls the system. Most questions are answered without a
 * line; saving the fog writes one, and visibility asks are counted instead. Take empties the list
 * but leaves the answers and the counter as they are.
 */
#ifndef KELTO_SPECIALFX_TEST_HOOKS_H
#define KELTO_SPECIALFX_TEST_HOOKS_H

// Special-effects hooks that write down every call as a line ("pass begin 3", "queue 2",
// "sky object 7 at 1 2 3 colour ff808080"), install themselves while they live, and answer
// the render-feature flags, the fog, the rigid-body debug flag, the cameras, the view frustum
// and the occlusion test as a test sets.

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

class SpecialFXRecordingHooks : public Kelto_SpecialFX_Hooks
{
public:
    // Being alive means being installed. The destructor installs null, not whatever was there
    // before, so keep one of these alive at a time.
    SpecialFXRecordingHooks() { Install(this); }
    ~SpecialFXRecordingHooks() override { Install(nullptr); }
    // A copy would not be installed itself, yet its destructor would uninstall the original.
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
    // Clears the flag the system asks about, so a second post-tone-map render writes nothing until
    // the test sets it again.
    void SwitchPostToneMapStateOff() override
    {
        Add("post-tone-map state off");
        m_bPostToneMapState = false;
    }
    void FullScreenQuad(u32 uColour) override
    {
        char ac[32];
        // Padded to eight digits, so 0x0000FF00 reads "quad 0000ff00".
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
    // The object is asked for its GUID, so it must not be null. %g writes 1.0 as "1" and keeps six
    // significant digits, so positions that differ beyond those give the same line.
    void DrawSkyObject(Kelto_Entity_Renderable* pxObject, const Kelto_Vector_3& x, u32 uColour) override
    {
        char ac[96];
        std::snprintf(ac, sizeof(ac), "sky object %u at %g %g %g colour %08x", pxObject->GetGuid(),
                      static_cast<double>(x.x), static_cast<double>(x.y), static_cast<double>(x.z), uColour);
        Add(ac);
    }
    void CoronaInitialise() override { Add("corona initialise"); }
    void CoronaShutdown() override { Add("corona shutdown"); }
    void CoronasBegin() override { Add("coronas begin"); }
    void SubmitCorona(const Kelto_Corona& x, u32 uCameraMask) override
    {
        // The mask is written in decimal: all 32 bits set reads "mask 4294967295".
        Add("corona at " + Point(x.m_xPosition) + " mask " + std::to_string(uCameraMask));
    }
    void CoronasEnd() override { Add("coronas end"); }
    void LightShaftInitialise() override { Add("shaft initialise"); }
    void LightShaftShutdown() override { Add("shaft shutdown"); }
    void LightShaftReset() override { Add("shaft reset"); }
    void LightShaftsBegin() override { Add("shafts begin"); }
    void SubmitLightShaft(const Kelto_LightShaft& x) override { Add("shaft at " + Point(x.m_xPosition)); }
    void LightShaftsEnd() override { Add("shafts end"); }
    // The start line has number and name, the stop line only the number. Counting the prefix
    // "profile " therefore finds both kinds.
    void StartProfile(int iType, const char* szName) override
    {
        Add("profile " + std::to_string(iType) + " " + szName);
    }
    void StopProfile(int iType) override { Add("profile end " + std::to_string(iType)); }
    // Bit uFlag of the mask is the answer: a mask of 5 turns on flags 0 and 2. The range check
    // comes first because shifting a 32-bit value by 32 or more is undefined; such flags answer
    // false.
    bool GetStaticFlag(u32 uFlag) override { return uFlag < 32 && (m_uStaticFlags & (1u << uFlag)) != 0; }
    bool IsRigidBodyDebugFlagSet() override { return m_bRigidBodyDebug; }
    bool IsFogSupported() override { return m_bFogSupported; }
    void GetFogSettings(Kelto_SpecialFX_FogSettings& rx) override
    {
        Add("fog saved");
        rx = m_xFog;
    }
    // Keeps the settings as well as writing them down, so code that saves the fog, changes it and
    // puts it back leaves m_xFog as it began. An enabled fog of mode 1 from 10 to 200 reads "fog
    // set 1 mode 1 10 to 200".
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
    // The index is stored unchecked; a number with no camera behind it makes
    // GetCurrentCameraPosition answer the origin.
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
    bool GetViewFrustum(Kelto_FrustumPlanes& rxPlanes, u32& ruCameraIndex) override
    {
        // Without a view both outputs are left untouched, so the caller has to go by the return
        // value.
        if (!m_bHasView)
            return false;
        rxPlanes = m_xPlanes;
        ruCameraIndex = m_uViewCamera;
        return true;
    }
    bool IsBoxVisible(const Kelto_Bounding_Box& xBox, bool bLeaf) override
    {
        // Counted before the answer is chosen, so asks are counted with or without a test
        // function.
        ++m_uVisibilityAsks;
        return m_fnVisible ? m_fnVisible(xBox, bLeaf) : true;
    }
    // A view of the five planes x > -d, x < d, y > -d, y < d, z > -d: the cube of half-width d
    // (open at +z) about the origin.
    void SetCubeView(float d, u32 uCamera = 0)
    {
        // The normals point outwards, and a point is inside while its dot product with the normal
        // is below the distance. With d = 10, the point (12, 0, 0) gives 12 against the second
        // plane and lies outside.
        const Kelto_Vector_3 axNormal[5] = {Kelto_Vector_3(-1, 0, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(0, -1, 0),
                                            Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, -1)};
        for (u32 i = 0; i < 5; ++i)
        {
            // The absolute normals must be kept in step with the normals: (-1, 0, 0) gives (1, 0,
            // 0).
            m_xPlanes.m_axNormal[i] = axNormal[i];
            m_xPlanes.m_axAbsNormal[i] = Kelto_Vector_3(std::fabs(axNormal[i].x), std::fabs(axNormal[i].y),
                                                        std::fabs(axNormal[i].z));
            m_xPlanes.m_afDistance[i] = d;
        }
        m_bHasView = true;
        m_uViewCamera = uCamera;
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
        // A line shorter than the prefix does not match, and an empty prefix matches every line.
        // "queue 2" would also count a line "queue 20". The lines stay in the list.
        for (const std::string& s : m_asCalls)
            u += s.compare(0, sPrefix.size(), sPrefix) == 0 ? 1 : 0;
        return u;
    }

    // A camera's number is its index in m_axCameras, which starts empty, so there are no cameras
    // until a test adds some.
    struct Camera
    {
        bool bActive;
        Kelto_Vector_3 xPosition;
    };
    // All features are on by default; a test clears the bits it wants off.
    u32 m_uStaticFlags = 0xFFFFFFFFu;
    bool m_bRigidBodyDebug = false;
    bool m_bFogSupported = false;
    bool m_bPostToneMapState = false;
    Kelto_SpecialFX_FogSettings m_xFog;
    std::vector<Camera> m_axCameras;
    u32 m_uCurrentCamera = 0;
    // Without a view the coronas' and light shafts' queries find nothing.
    bool m_bHasView = false;
    // Ignored until m_bHasView is true; SetCubeView sets both together.
    Kelto_FrustumPlanes m_xPlanes = {};
    u32 m_uViewCamera = 0;
    // Null: every box is visible.
    std::function<bool(const Kelto_Bounding_Box&, bool)> m_fnVisible;
    // Nothing here sets it back to zero, so a test that counts in stages has to do so itself.
    u32 m_uVisibilityAsks = 0;

private:
    void Add(const std::string& s) { m_asCalls.push_back(s); }
    // Shared by the corona and shaft lines, so both write positions alike: (1, 2.5, 0) reads "1
    // 2.5 0".
    static std::string Point(const Kelto_Vector_3& x)
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "%g %g %g", static_cast<double>(x.x), static_cast<double>(x.y),
                      static_cast<double>(x.z));
        return ac;
    }
    std::vector<std::string> m_asCalls;
};

#endif
