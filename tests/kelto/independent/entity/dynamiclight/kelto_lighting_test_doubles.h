/*
 * Lets light and light-shaft code run without a renderer. The two factories hand out plain
 * pointers to objects they own, and those objects keep the last values pushed into them.
 * Destroying one is only noted in the factory, so a test can still inspect it afterwards. Both
 * factories can be told to fail, and their texture indices are computed from the hash, so no
 * texture has to exist.
 */
#ifndef KELTO_LIGHTING_TEST_DOUBLES_H
#define KELTO_LIGHTING_TEST_DOUBLES_H

// Stand-ins for the renderer's photons, coronas and light-shaft objects that
// keep every value they were given and log every call.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_lighting.h"
#include "kelto/independent/entity/dynamiclight/kelto_shadowparameters.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"

namespace kelto_lighting_test
{
struct PhotonDouble : Kelto_Photon_Interface
{
    explicit PhotonDouble(s32 iHandle) : m_iHandle(iHandle) {}
    s32 GetHandle() const override { return m_iHandle; }
    void Reset() override { m_asCalls.push_back("Reset"); }
    void Setup(const Kelto_Photon_Setup& x) override
    {
        m_xSetup = x;
        m_asCalls.push_back("Setup");
    }
    void SetShadowParameters(const Kelto_ShadowParameters& x) override { m_xShadow = x; }
    void SetColour(f32 r, f32 g, f32 b) override
    {
        m_afColour[0] = r;
        m_afColour[1] = g;
        m_afColour[2] = b;
    }
    void SetOuterAngle(f32 f) override { m_fOuterAngle = f; }
    void SetConeAngles(f32 fInner, f32 fOuter) override
    {
        m_afCone[0] = fInner;
        m_afCone[1] = fOuter;
    }
    void SetRadii(f32 fInner, f32 fOuter) override
    {
        m_afRadii[0] = fInner;
        m_afRadii[1] = fOuter;
    }
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    // Only the switch is kept; the two numbers are dropped.
    void SetSphereSegment(bool bOn, f32, f32) override { m_bSegment = bOn; }
    void SetAsActive(bool bActive) override { m_bActive = bActive; }
    void GetTextureOffsets(f32& rfU, f32& rfV) const override { rfU = rfV = 0.0f; }
    void UpdateShape() override {}

    s32 m_iHandle;
    // Holds just "Reset" and "Setup", in call order. The other setters overwrite their field, so a
    // test sees the last value but not how often it was set.
    std::vector<std::string> m_asCalls;
    Kelto_Photon_Setup m_xSetup;
    Kelto_ShadowParameters m_xShadow;
    // The negative start values here and below let a test tell a setter that never ran from one
    // that passed zero.
    f32 m_afColour[3] = {-1, -1, -1};
    f32 m_fOuterAngle = -1.0f;
    f32 m_afCone[2] = {-1, -1};
    f32 m_afRadii[2] = {-1, -1};
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bSegment = false;
    // Starts true, so reading false proves that SetAsActive(false) was called.
    bool m_bActive = true;
};

struct LightingDouble : Kelto_DynamicLight_Lighting
{
    Kelto_Photon_Interface* CreatePhoton() override
    {
        if (!m_bPhotonsAvailable)
            return nullptr;
        // Handles count up from 0 and stay unique because the list never shrinks. The unique_ptr
        // keeps each photon at its address when the vector grows.
        m_axPhotons.push_back(std::make_unique<PhotonDouble>((s32)m_axPhotons.size()));
        m_anLive[m_axPhotons.back().get()] = true;
        return m_axPhotons.back().get();
    }
    // The photon stays allocated, so pointers held by a test remain valid.
    void DestroyPhoton(Kelto_Photon_Interface* px) override { m_anLive[px] = false; }
    // The index is the low byte of the hash: 0x1234 gives 0x34, which is 52. Hash 0 stands for no
    // texture and gives -1.
    s32 GetTextureIndex(u32 uHash) override { return uHash ? (s32)(uHash & 0xFF) : -1; }
    s32 CreateCorona() override
    {
        ++m_nCoronas;
        return m_nCoronas;
    }
    void DestroyCorona(s32) override { --m_nCoronas; }
    void SetCorona(s32, f32, s32, bool, f32) override {}
    void SetCoronaPosition(s32, const Kelto_Vector_3&) override {}
    void SetCoronaColour(s32, f32 r, f32 g, f32 b) override
    {
        m_afCoronaColour[0] = r;
        m_afCoronaColour[1] = g;
        m_afCoronaColour[2] = b;
    }
    void SetCoronaHidden(s32, bool) override {}

    // The newest photon made, even if it has been destroyed since; null before the first one.
    PhotonDouble* Last() { return m_axPhotons.empty() ? nullptr : m_axPhotons.back().get(); }
    // The map adds false for a pointer it does not know, so a photon from elsewhere reads as not
    // live.
    bool IsLive(Kelto_Photon_Interface* px) { return m_anLive[px]; }

    bool m_bPhotonsAvailable = true;
    std::vector<std::unique_ptr<PhotonDouble>> m_axPhotons;
    std::map<Kelto_Photon_Interface*, bool> m_anLive;
    int m_nCoronas = 0;
    f32 m_afCoronaColour[3] = {};
};

struct ShaftDouble : Kelto_LightShaft_Object
{
    void SetPosition(const Kelto_Vector_3& x) override { m_xPosition = x; }
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void SetVisible(bool b) override
    {
        m_bVisible = b;
        m_asCalls.push_back(b ? "Visible" : "Invisible");
    }
    void SetColour(const Kelto_RGBA& x) override { m_xColour = x; }
    void SetShape(const Kelto_LightShaft_Shape& x) override
    {
        m_xShape = x;
        m_asCalls.push_back("Shape");
    }
    // Answers from the last shape set; uLayer must be a valid index of m_aiLayerTexture.
    s32 GetLayerTexture(u32 uLayer) const override { return m_xShape.m_aiLayerTexture[uLayer]; }
    void UpdateBounds() override { m_asCalls.push_back("Bounds"); }

    Kelto_Vector_3 m_xPosition;
    bool m_bVisible = false;
    Kelto_RGBA m_xColour = Kelto_RGBA(0, 0, 0, 0);
    Kelto_LightShaft_Shape m_xShape;
    std::vector<std::string> m_asCalls;
};

struct ShaftObjectsDouble : Kelto_LightShaft_Objects
{
    Kelto_LightShaft_Object* CreateLightShaft() override
    {
        if (!m_bAvailable)
            return nullptr;
        m_axShafts.push_back(std::make_unique<ShaftDouble>());
        return m_axShafts.back().get();
    }
    void DestroyLightShaft(Kelto_LightShaft_Object*) override { ++m_nDestroyed; }
    // Textures named in m_auMissing are not loaded yet.
    s32 GetTextureIndex(u32 uHash) override
    {
        for (u32 u : m_auMissing)
            if (u == uHash)
                return -1;
        // Hash 0 gives 0 here unless it is listed as missing, unlike in LightingDouble.
        return (s32)(uHash & 0xFF);
    }

    bool m_bAvailable = true;
    std::vector<u32> m_auMissing;
    std::vector<std::unique_ptr<ShaftDouble>> m_axShafts;
    int m_nDestroyed = 0;
};
} // namespace kelto_lighting_test

#endif
