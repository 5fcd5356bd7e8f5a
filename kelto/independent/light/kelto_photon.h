#ifndef KELTO_PHOTON_H
#define KELTO_PHOTON_H

// One dynamic light: a sphere, a sphere segment, a cuboid (custom light volume),
// a projector, a spotlight or the sunlight. Photons live in the photon system's
// handle table; their owners configure them through the setters and keep the
// pointer until they destroy it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Photon;

// The owner's object, told before the light is used.
class Kelto_PhotonListener
{
public:
    virtual ~Kelto_PhotonListener() {}
    virtual void OnPhotonCreated(Kelto_Photon* pxPhoton) { (void)pxPhoton; }
    virtual void OnPhotonUsed(Kelto_Photon* pxPhoton) = 0;
};

// The sphere of that centre and radius is not wholly outside one of the current
// camera's five view planes.
bool Kelto_IsSphereInViewFrustum(const Kelto_Vector_3& xCentre, f32 fRadius);

class Kelto_Photon
{
public:
    enum
    {
        FLAG_ACTIVE = 0x1,
        FLAG_CUSTOM_VOLUME = 0x4,
        FLAG_PARALLEL = 0x8,
        FLAG_SPHERE_SEGMENT = 0x10,
        FLAG_SUNLIGHT = 0x20,
        FLAG_PROJECTOR = 0x40,
        FLAG_SPOTLIGHT = 0x80,
    };
    enum
    {
        SHADOW_CASTS_OWN = 0x2,
        SHADOW_ENVIRONMENT = 0x10,
    };
    // Below this distance from the light a point has no direction to it.
    static constexpr f32 MIN_DIRECTION_DISTANCE = 0.00001f;

    Kelto_Photon();

    // Every field to its default; the handle is kept.
    void SetDefaults();

    void SetPosition(const Kelto_Vector_3& xPosition);
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation);
    void SetRange(f32 fNear, f32 fRadius);
    void SetColour(f32 fRed, f32 fGreen, f32 fBlue);
    void SetShadowSettings(u32 uFlags, f32 fStrength, f32 fValueA, f32 fValueB);
    void SetFalloffScale(f32 fScale) { m_fFalloffScale = fScale; }
    void SetFalloffExponent(f32 fExponent) { m_fFalloffExponent = fExponent; }
    void SetCustomLightVolumeEnable(bool bEnable);
    void SetCustomLightVolumeBox(const Kelto_Bounding_Box& xBox);
    void SetCustomLightVolumeOrientation(const Kelto_Quat& xOrientation);
    void SetParallel(bool bOn) { SetFlag(FLAG_PARALLEL, bOn); }
    void SetSphereSegment(bool bOn) { SetFlag(FLAG_SPHERE_SEGMENT, bOn); }
    void SetSunlight(bool bOn) { SetFlag(FLAG_SUNLIGHT, bOn); }
    void SetProjector(bool bOn) { SetFlag(FLAG_PROJECTOR, bOn); }
    void SetSpotlight(bool bOn) { SetFlag(FLAG_SPOTLIGHT, bOn); }
    void SetFieldOfView(f32 fRadians);
    void SetConeAngles(f32 fInner, f32 fOuter);
    // The two cone terms as they are, for a light that has no cone.
    void SetConeTerms(f32 fScale, f32 fOffset)
    {
        m_fConeScale = fScale;
        m_fConeOffset = fOffset;
        m_bBoundsValid = false;
    }
    void SetDistanceFade(bool bEnabled, f32 fStart, f32 fLength);
    void SetTexture(s32 iTexture) { m_iTexture = iTexture; }
    void SetSecondTexture(s32 iTexture) { m_iSecondTexture = iTexture; }
    void SetTextureParameter(f32 fValue) { m_fTextureParameter = fValue; }
    void SetListener(Kelto_PhotonListener* pxListener) { m_pxListener = pxListener; }
    // Refused during rendering.
    void SetAsActive(bool bActive);
    void SetHandle(s32 iHandle) { m_iHandle = iHandle; }

    void UpdateProjectorVolume();
    void UpdateTextureAnimation();

    // Strength and colour of the light at a point; false when it adds nothing.
    // With bViewTests false only the light-type toggles are asked, not the
    // camera: the lighting at a point must not depend on where a camera looks.
    bool GetLightAtPoint(const Kelto_Vector_3& xPoint, f32& rfRed, f32& rfGreen, f32& rfBlue,
                         bool bViewTests = true);
    bool IsVisible();
    // The light-type toggles alone.
    bool PassesLightTypeToggles() const;
    const Kelto_Bounding_Box& GetBoundingBox();
    bool IsPointInsideVolume(const Kelto_Vector_3& xPoint, f32 fTolerance) const;
    bool IsTooDark() const;
    bool HasListener() const { return m_pxListener != nullptr; }
    void NotifyListener();
    void RenderDebugInfo(u32 uColour, bool bShowText);

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    bool GetCustomLightVolumeEnable() const { return (m_uFlags & FLAG_CUSTOM_VOLUME) != 0; }
    bool IsParallel() const { return (m_uFlags & FLAG_PARALLEL) != 0; }
    bool IsSphereSegment() const { return (m_uFlags & FLAG_SPHERE_SEGMENT) != 0; }
    bool IsSunlight() const { return (m_uFlags & FLAG_SUNLIGHT) != 0; }
    bool IsProjector() const { return (m_uFlags & FLAG_PROJECTOR) != 0; }
    bool IsSpotlight() const { return (m_uFlags & FLAG_SPOTLIGHT) != 0; }
    bool IsCuboid() const { return (m_uFlags & FLAG_CUSTOM_VOLUME) != 0; }
    s32 GetHandle() const { return m_iHandle; }
    u32 GetFlags() const { return m_uFlags; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    // From a lit point back towards a parallel light or the sun.
    Kelto_Vector_3 GetSegmentAxis() const { return -m_xOrientation.GetColumn2(); }
    f32 GetNearDistance() const { return m_fNearDistance; }
    f32 GetRadius() const { return m_fRadius; }
    const f32* GetColour() const { return m_afColour; }
    f32 GetFalloffScale() const { return m_fFalloffScale; }
    f32 GetFalloffExponent() const { return m_fFalloffExponent; }
    f32 GetFieldOfView() const { return m_fFieldOfView; }
    f32 GetConeOffset() const { return m_fConeOffset; }
    f32 GetConeScale() const { return m_fConeScale; }
    u32 GetShadowFlags() const { return m_uShadowFlags; }
    f32 GetShadowStrength() const { return m_fShadowStrength; }
    s32 GetTexture() const { return m_iTexture; }
    s32 GetSecondTexture() const { return m_iSecondTexture; }
    u32 GetVisibilityStamp() const { return m_uVisibilityStamp; }
    bool IsBoundsValid() const { return m_bBoundsValid; }
    const Kelto_Vector_3& GetVolumeCorner(u32 u) const { return m_axVolumeCorner[u]; }
    const Kelto_Vector_3& GetVolumePlaneNormal(u32 u) const { return m_axVolumePlaneNormal[u]; }
    f32 GetVolumePlaneDistance(u32 u) const { return m_afVolumePlaneDistance[u]; }
    bool IsDistanceFadeEnabled() const { return m_bFadeEnabled; }
    f32 GetFadeStart() const { return m_fFadeStart; }
    f32 GetFadeLength() const { return m_fFadeLength; }

    // Projector values the owners write directly.
    f32 m_fAspectRatio;
    f32 m_fOrthographicSize;
    f32 m_afProjectorValue[2];
    f32 m_fProjectorIntensity;
    s32 m_aiProjectorTexture[3];
    f32 m_afTextureScrollSpeed[2];
    f32 m_afTextureWobbleAmplitude[2];
    f32 m_afTextureOffset[2];

private:
    void SetFlag(u32 uFlag, bool bOn);

    Kelto_Vector_3 m_xPosition;
    f32 m_fNearDistance;
    f32 m_fRadius;
    f32 m_afColour[3];
    s32 m_iHandle;
    u32 m_uFlags;
    u32 m_uShadowFlags;
    f32 m_fShadowStrength;
    f32 m_afShadowValue[2];
    f32 m_fFalloffScale;
    f32 m_fFalloffExponent;
    Kelto_Bounding_Box m_xCustomVolumeBox;
    Kelto_Quat m_xCustomVolumeOrientation;
    f32 m_fFadeStart;
    f32 m_fFadeLength;
    bool m_bFadeEnabled;
    f32 m_fFieldOfView;
    f32 m_fConeOffset;
    f32 m_fConeScale;
    s32 m_iTexture;
    s32 m_iSecondTexture;
    f32 m_fTextureParameter;
    Kelto_Matrix_3x3 m_xOrientation;
    u32 m_uVisibilityStamp;
    Kelto_PhotonListener* m_pxListener;
    Kelto_Bounding_Box m_xBounds;
    bool m_bBoundsValid;
    Kelto_Vector_3 m_axVolumeCorner[8];
    Kelto_Vector_3 m_axVolumePlaneNormal[6];
    f32 m_afVolumePlaneDistance[6];
};

#endif
