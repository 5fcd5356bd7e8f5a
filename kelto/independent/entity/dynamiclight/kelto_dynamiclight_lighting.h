#ifndef KELTO_DYNAMICLIGHT_LIGHTING_H
#define KELTO_DYNAMICLIGHT_LIGHTING_H

// What a client dynamic light needs of the renderer's lights: one photon per
// light, optional coronas and textures found by hash. Installed by the photon
// system; without one a light runs without photon or corona.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ShadowParameters;

// How a photon is set up for one kind of light, textures already looked up (-1: not found).
struct Kelto_Photon_Setup
{
    s32 m_iKind = 0;
    bool m_bParallel = false;
    bool m_bFrustum = false;
    bool m_bSpotlight = false;
    bool m_bSunlight = false;
    f32 m_fInnerRadius = 0.0f;
    f32 m_fOuterRadius = 0.0f;
    f32 m_fFalloffExponent = 1.0f;
    f32 m_fAttenuationScale = 1.0f;
    bool m_bCustomVolume = false;
    Kelto_Bounding_Box m_xVolume;
    Kelto_Quat m_xVolumeOrientation;
    bool m_bDistanceFade = false;
    f32 m_fDistanceFadeStart = 0.0f;
    f32 m_fDistanceFadeLength = 0.0f;
    s32 m_aiTexture[2] = {-1, -1};
    f32 m_fTextureParameter = 0.0f;
    f32 m_fProjectorValueA = 0.0f;
    f32 m_fProjectorValueB = 0.0f;
    f32 m_fFieldOfView = 0.0f;
    f32 m_fAspectRatio = 1.0f;
    f32 m_fOrthographicSize = 0.0f;
    f32 m_fInnerConeAngle = 0.0f;
    f32 m_fOuterAngle = 0.0f;
    f32 m_fFurtherValue = 0.0f;
    f32 m_afTextureSpeed[2] = {};
    f32 m_afTextureAmplitude[2] = {};
    f32 m_afTextureOffset[2] = {};
    Kelto_Matrix_3x3 m_xOrientation;
};

class Kelto_Photon_Interface
{
public:
    virtual ~Kelto_Photon_Interface() {}
    virtual s32 GetHandle() const = 0;
    virtual void Reset() = 0;
    virtual void Setup(const Kelto_Photon_Setup& xSetup) = 0;
    virtual void SetShadowParameters(const Kelto_ShadowParameters& xShadow) = 0;
    virtual void SetColour(f32 fRed, f32 fGreen, f32 fBlue) = 0;
    virtual void SetOuterAngle(f32 fAngle) = 0;
    virtual void SetConeAngles(f32 fInner, f32 fOuter) = 0;
    virtual void SetRadii(f32 fInner, f32 fOuter) = 0;
    virtual void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // Off clears the segment; on sets the cone and outer angles from it.
    virtual void SetSphereSegment(bool bOn, f32 fInner, f32 fOuter) = 0;
    virtual void SetAsActive(bool bActive) = 0;
    virtual void GetTextureOffsets(f32& rfU, f32& rfV) const = 0;
    virtual void UpdateShape() = 0;
};

class Kelto_DynamicLight_Lighting
{
public:
    virtual ~Kelto_DynamicLight_Lighting() {}
    // None while the renderer draws or has no free photon.
    virtual Kelto_Photon_Interface* CreatePhoton() = 0;
    virtual void DestroyPhoton(Kelto_Photon_Interface* pxPhoton) = 0;
    virtual s32 GetTextureIndex(u32 uHash) = 0;
    // -1 when none is free.
    virtual s32 CreateCorona() = 0;
    virtual void DestroyCorona(s32 iCorona) = 0;
    virtual void SetCorona(s32 iCorona, f32 fSize, s32 iTexture, bool bOption, f32 fParameter) = 0;
    virtual void SetCoronaPosition(s32 iCorona, const Kelto_Vector_3& xPosition) = 0;
    virtual void SetCoronaColour(s32 iCorona, f32 fRed, f32 fGreen, f32 fBlue) = 0;
    virtual void SetCoronaHidden(s32 iCorona, bool bHidden) = 0;

    static void Install(Kelto_DynamicLight_Lighting* pxLighting);
    static Kelto_DynamicLight_Lighting* Get();
};

#endif
