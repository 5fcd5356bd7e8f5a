/*
 * Holds a light's settings and answers two questions about it: how much colour it gives a point,
 * and which box encloses it. The setters store values and, where the shape depends on them, mark
 * the box invalid; GetBoundingBox rebuilds it when next asked. A projector also needs
 * UpdateProjectorVolume after a change of its position, orientation, range or angles, because the
 * point test and the box both read the corners and planes computed there. Visibility combines the
 * light-type toggles, the view frustum and a visibility answer kept for some frames.
 */
#include "kelto/independent/light/kelto_photon.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_fonttext.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
f32 Clamp01(f32 f) { return std::clamp(f, 0.0f, 1.0f); }

// The empty axis collapses the result onto the first box's minimum corner.
Kelto_Bounding_Box IntersectBoxes(const Kelto_Bounding_Box& a, const Kelto_Bounding_Box& b)
{
    Kelto_Bounding_Box r(std::max(a.MinX, b.MinX), std::min(a.MaxX, b.MaxX), std::max(a.MinY, b.MinY),
                         std::min(a.MaxY, b.MaxY), std::max(a.MinZ, b.MinZ), std::min(a.MaxZ, b.MaxZ));
    if (r.MinX > r.MaxX || r.MinY > r.MaxY || r.MinZ > r.MaxZ)
        return Kelto_Bounding_Box(a.GetMin());
    return r;
}

// The cache of a positive visibility answer, trusted until its stamp has passed.
bool VisibilityCacheTest(const Kelto_Bounding_Box& xBox, u32& ruStamp)
{
    // The frustum is tested on every call and is not covered by the stamp, so turning the camera
    // away takes effect at once.
    if (!Kelto_IsBoxInViewFrustum(xBox))
        return false;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (ruStamp >= uFrame)
        return true;
    if (!Kelto_Visibility_System::IsVisible(xBox, false, false))
        return false;
    // Only a positive answer is kept; a hidden light is asked about again on the next call. At
    // frame 100 a draw of 15 stores 115, and the visibility system is not asked again before frame
    // 116. The random length spreads the repeated tests of many lights over different frames.
    ruStamp = uFrame + static_cast<u32>(Kelto_Random::GetIntInRange(10, 20));
    return true;
}
} // namespace

// The plane normals point outwards: a centre further than the radius beyond one plane is outside.
// A sphere near a corner can pass without touching the frustum. The planes here are dot -
// distance, while a photon's own volume planes are dot + distance.
bool Kelto_IsSphereInViewFrustum(const Kelto_Vector_3& xCentre, f32 fRadius)
{
    const Kelto_FrustumPlanes& rxPlanes = Kelto_Camera::GetViewFrustum().GetPlanes();
    for (u32 i = 0; i < 5; ++i)
        if (xCentre.Dot(rxPlanes.m_axNormal[i]) - rxPlanes.m_afDistance[i] > fRadius)
            return false;
    return true;
}

Kelto_Photon::Kelto_Photon() : m_iHandle(KELTO_INVALID_HANDLE)
{
    SetDefaults();
}

// Leaves m_iHandle alone, so resetting the settings does not change the photon's identity. The
// result is an active light with a radius of 20 and a linear falloff.
void Kelto_Photon::SetDefaults()
{
    m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_fNearDistance = 1.0f;
    m_fRadius = 20.0f;
    m_afColour[0] = m_afColour[1] = m_afColour[2] = 1.0f;
    m_uFlags = FLAG_ACTIVE;
    m_uShadowFlags = 0;
    m_fShadowStrength = 1.0f;
    m_afShadowValue[0] = 0.0f;
    m_afShadowValue[1] = 1.0f;
    m_fFalloffScale = 1.0f;
    m_fFalloffExponent = 1.0f;
    m_xCustomVolumeBox = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_xCustomVolumeOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    m_fFadeStart = 0.0f;
    m_fFadeLength = 0.0f;
    m_bFadeEnabled = false;
    m_fFieldOfView = 0.7855f;
    m_fConeOffset = 0.0f;
    m_fConeScale = 1.0f;
    m_iTexture = -1;
    m_iSecondTexture = -1;
    m_fTextureParameter = 0.0f;
    m_xOrientation.SetIdentity();
    m_uVisibilityStamp = 0;
    m_pxListener = nullptr;
    m_xBounds = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_bBoundsValid = false;
    m_fAspectRatio = 1.0f;
    m_fOrthographicSize = 1.0f;
    m_afProjectorValue[0] = m_afProjectorValue[1] = 4.0f;
    m_fProjectorIntensity = 1.0f;
    m_aiProjectorTexture[0] = m_aiProjectorTexture[1] = m_aiProjectorTexture[2] = -1;
    for (u32 u = 0; u < 2; ++u)
        m_afTextureScrollSpeed[u] = m_afTextureWobbleAmplitude[u] = m_afTextureOffset[u] = 0.0f;
    for (u32 u = 0; u < 8; ++u)
        m_axVolumeCorner[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // With all-zero planes IsPointInsideVolume accepts every point, so a projector needs
    // UpdateProjectorVolume before it is used.
    for (u32 u = 0; u < 6; ++u)
    {
        m_axVolumePlaneNormal[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_afVolumePlaneDistance[u] = 0.0f;
    }
}

// The flags select the shape that GetBoundingBox builds, hence the invalidation.
void Kelto_Photon::SetFlag(u32 uFlag, bool bOn)
{
    m_uFlags = bOn ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag);
    m_bBoundsValid = false;
}

void Kelto_Photon::SetPosition(const Kelto_Vector_3& xPosition)
{
    m_xPosition = xPosition;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    m_xOrientation = xOrientation;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetRange(f32 fNear, f32 fRadius)
{
    m_fNearDistance = fNear;
    m_fRadius = fRadius;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetColour(f32 fRed, f32 fGreen, f32 fBlue)
{
    m_afColour[0] = fRed;
    m_afColour[1] = fGreen;
    m_afColour[2] = fBlue;
}

void Kelto_Photon::SetShadowSettings(u32 uFlags, f32 fStrength, f32 fValueA, f32 fValueB)
{
    m_uShadowFlags = uFlags;
    m_fShadowStrength = fStrength;
    m_afShadowValue[0] = fValueA;
    m_afShadowValue[1] = fValueB;
}

void Kelto_Photon::SetCustomLightVolumeEnable(bool bEnable) { SetFlag(FLAG_CUSTOM_VOLUME, bEnable); }

void Kelto_Photon::SetCustomLightVolumeBox(const Kelto_Bounding_Box& xBox)
{
    m_xCustomVolumeBox = xBox;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetCustomLightVolumeOrientation(const Kelto_Quat& xOrientation)
{
    m_xCustomVolumeOrientation = xOrientation;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetFieldOfView(f32 fRadians)
{
    m_fFieldOfView = fRadians;
    m_bBoundsValid = false;
}

// Takes full angles in radians and turns them into an offset and a scale, so that (cosine +
// offset) * scale runs from 0 at the outer edge to 1 at the inner. For 60 and 90 degrees the
// cosines are 0.866 and 0.707, giving offset -0.707 and scale 6.29; a cosine of 0.78 then yields
// about 0.46.
void Kelto_Photon::SetConeAngles(f32 fInner, f32 fOuter)
{
    if (fInner <= 0.0f)
        fInner = 0.01f;
    if (fOuter <= 0.0f)
        fOuter = 0.01f;
    const f32 fCosInner = std::cos(fInner * 0.5f);
    const f32 fCosOuter = std::cos(fOuter * 0.5f);
    f32 fGap = fCosInner - fCosOuter;
    // An inner angle equal to or wider than the outer would divide by zero or flip the ramp; the
    // gap of 0.01 gives a scale of 100, a nearly hard edge at the outer angle.
    if (fGap <= 0.0f)
        fGap = 0.01f;
    m_fConeScale = 1.0f / fGap;
    m_fConeOffset = -fCosOuter;
    m_bBoundsValid = false;
}

void Kelto_Photon::SetDistanceFade(bool bEnabled, f32 fStart, f32 fLength)
{
    m_bFadeEnabled = bEnabled;
    m_fFadeStart = fStart;
    m_fFadeLength = fLength;
}

// Refused while rendering, since the tree in use must not go stale. Otherwise the tree is marked
// stale even if the state does not change, and Kelto_Lighting::AddDynamicLights returns nothing
// until it is rebuilt.
void Kelto_Photon::SetAsActive(bool bActive)
{
    if (Kelto_Photon_System::IsRendering())
    {
        KELTO_ASSERT(false, "Code bug: call to SetAsActive during rendering (after UpdatePhotonBVH)");
        return;
    }
    Kelto_Photon_System::MarkTreeStale();
    m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~static_cast<u32>(FLAG_ACTIVE));
}

// Builds the eight world-space corners, then the six planes from them, so the order matters. With
// a 90 degree field of view, near 1 and radius 20, the half heights are 1 and 20; an aspect ratio
// of 2 makes the half widths 2 and 40.
void Kelto_Photon::UpdateProjectorVolume()
{
    if (!IsProjector())
        return;
    // The raised near distance is written back, so GetLightAtPoint measures its falloff from the
    // same near plane.
    m_fNearDistance = std::max(m_fNearDistance, 0.1f);
    f32 fNearHalf;
    f32 fFarHalf;
    if (IsParallel())
    {
        fNearHalf = fFarHalf = m_fOrthographicSize;
    }
    else
    {
        const f32 fTan = std::tan(m_fFieldOfView * 0.5f);
        fNearHalf = fTan * m_fNearDistance;
        fFarHalf = fTan * m_fRadius;
    }
    // Corners 0-3 go round the near face and 4-7 are the far corners in the same order; the plane
    // triples below depend on this numbering.
    static const f32 s_afSignX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static const f32 s_afSignY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (u32 i = 0; i < 4; ++i)
    {
        const Kelto_Vector_3 xNear(s_afSignX[i] * fNearHalf * m_fAspectRatio, s_afSignY[i] * fNearHalf, m_fNearDistance);
        const Kelto_Vector_3 xFar(s_afSignX[i] * fFarHalf * m_fAspectRatio, s_afSignY[i] * fFarHalf, m_fRadius);
        m_axVolumeCorner[i] = xNear * m_xOrientation + m_xPosition;
        m_axVolumeCorner[i + 4] = xFar * m_xOrientation + m_xPosition;
    }
    m_bBoundsValid = false;
    // Near, bottom, right, top, left and far face. The winding makes the normals point outwards,
    // so changing the order of a triple would turn its face inside out.
    static const u32 s_auTriple[6][3] = {{0, 1, 3}, {0, 4, 5}, {1, 5, 6}, {3, 6, 7}, {0, 7, 4}, {4, 7, 5}};
    for (u32 k = 0; k < 6; ++k)
    {
        const Kelto_Vector_3& a = m_axVolumeCorner[s_auTriple[k][0]];
        const Kelto_Vector_3& b = m_axVolumeCorner[s_auTriple[k][1]];
        const Kelto_Vector_3& c = m_axVolumeCorner[s_auTriple[k][2]];
        Kelto_Vector_3 n = (a - b) ^ (c - b);
        n.Normalise();
        m_axVolumePlaneNormal[k] = n;
        // Makes normal . p + distance zero on the face and negative inside. For a near face at z =
        // 1 with normal (0, 0, -1) the distance is 1: z = 3 gives -2, inside.
        m_afVolumePlaneDistance[k] = -n.Dot(a);
    }
}

// Meant to run once per frame, because the scrolling branch adds a frame's worth of movement per
// call.
void Kelto_Photon::UpdateTextureAnimation()
{
    if (m_aiProjectorTexture[2] == -1)
        return;
    for (u32 u = 0; u < 2; ++u)
    {
        const f32 fSpeed = m_afTextureScrollSpeed[u];
        if (!(fSpeed > 0.0f))
        {
            m_afTextureOffset[u] = 0.0f;
        }
        else if (m_afTextureWobbleAmplitude[u] > 0.0f)
        {
            // Computed from the absolute game time, so it swings between plus and minus the
            // amplitude without accumulating error.
            m_afTextureOffset[u] = std::sin(Kelto_Timers::GetGameTime() * fSpeed) * m_afTextureWobbleAmplitude[u];
        }
        else
        {
            // Scaled by the game time scale, so slow motion slows the scroll. An offset of 0.98
            // plus a step of 0.04 wraps to 0.02.
            m_afTextureOffset[u] += Kelto_Timers::GetFrameTime() * Kelto_Timers::GetGameTimeScale() * fSpeed;
            if (m_afTextureOffset[u] > 1.0f)
                m_afTextureOffset[u] -= 1.0f;
        }
    }
}

// A light can answer to more than one toggle, and a single one switched off is enough to reject
// it. Spotlights are projectors too, so the projector toggle leaves them out explicitly.
bool Kelto_Photon::PassesLightTypeToggles() const
{
    typedef Kelto_Photon_System S;
    const bool bCuboid = IsCuboid();
    const bool bSegment = IsSphereSegment();
    if (!S::GetLightTypeToggle(S::LIGHT_TYPE_CUBOID) && bCuboid)
        return false;
    if (!S::GetLightTypeToggle(S::LIGHT_TYPE_SPHERE_SEGMENT) && bSegment)
        return false;
    if (!S::GetLightTypeToggle(S::LIGHT_TYPE_SPHERE) && !bSegment && !bCuboid)
        return false;
    if (IsSunlight() && !S::GetLightTypeToggle(S::LIGHT_TYPE_SUNLIGHT))
        return false;
    if (!S::GetLightTypeToggle(S::LIGHT_TYPE_SPOTLIGHT) && IsSpotlight())
        return false;
    if (!S::GetLightTypeToggle(S::LIGHT_TYPE_PROJECTOR) && IsProjector() && !IsSpotlight())
        return false;
    return true;
}

bool Kelto_Photon::IsVisible()
{
    if (!PassesLightTypeToggles())
        return false;
    if (IsSunlight())
        return true;
    if (IsProjector())
        return VisibilityCacheTest(m_xBounds, m_uVisibilityStamp);
    // The cheap sphere test comes first and spares most of the box work for lights out of view.
    if (!Kelto_IsSphereInViewFrustum(m_xPosition, m_fRadius))
        return false;
    return VisibilityCacheTest(GetBoundingBox(), m_uVisibilityStamp);
}

// On false the three outputs are left untouched. True may still come with zero colour, for example
// outside the cone. Sunlight is refused here because it has no falloff; Kelto_ObjectLighting adds
// it separately.
bool Kelto_Photon::GetLightAtPoint(const Kelto_Vector_3& xPoint, f32& rfRed, f32& rfGreen, f32& rfBlue,
                                   bool bViewTests)
{
    if (IsSunlight() || !IsActive())
        return false;
    // IsVisible starts with the same toggles, so they apply in both cases.
    if (bViewTests ? !IsVisible() : !PassesLightTypeToggles())
        return false;
    f32 s;
    if (IsProjector())
    {
        if (!IsPointInsideVolume(xPoint, 0.001f))
            return false;
        const Kelto_Vector_3 a = m_xOrientation.GetColumn2();
        const Kelto_Vector_3 n = m_xPosition + a * m_fNearDistance;
        // Depth is measured along the axis, not from the light's position: with near 1 and radius
        // 21, a point 5 beyond the near plane has t = 0.75, and an exponent of 2 gives 0.5625.
        const f32 d = (xPoint - n).Dot(a);
        const f32 t = 1.0f - d / (m_fRadius - m_fNearDistance);
        s = Clamp01(std::pow(t * m_fFalloffScale, m_fFalloffExponent));
        if (IsSpotlight())
        {
            Kelto_Vector_3 u = xPoint - m_xPosition;
            // At the apex there is no direction to normalise, so the point counts as lying on the
            // axis.
            if (u.Magnitude() < MIN_DIRECTION_DISTANCE)
                u = a;
            else
                u.Normalise();
            s *= Clamp01((u.Dot(a) + m_fConeOffset) * m_fConeScale);
        }
        // Applied after the clamps, so an intensity above 1 can push the result above the light's
        // own colour.
        s *= m_fProjectorIntensity;
    }
    else
    {
        if (m_fRadius <= 0.0f)
            return false;
        Kelto_Vector_3 v = m_xPosition - xPoint;
        const f32 d = v.Magnitude();
        // Also rejects a NaN distance. Past this test the base of the power below is not negative,
        // provided the falloff scale is not.
        if (!(d <= m_fRadius))
            return false;
        // A scale above 1 creates a fully lit core: with radius 20, scale 2 and exponent 1, a
        // point at 5 gets 1.5, capped to 1, and the light fades only beyond 10.
        s = std::min(1.0f, std::pow((1.0f - d / m_fRadius) * m_fFalloffScale, m_fFalloffExponent));
        if (IsSphereSegment() && d >= MIN_DIRECTION_DISTANCE)
        {
            v = v * (1.0f / d);
            // v runs from the point to the light, and so does the segment axis, so a point
            // straight ahead of the light has cosine 1.
            s *= Clamp01((v.Dot(GetSegmentAxis()) + m_fConeOffset) * m_fConeScale);
        }
    }
    rfRed = m_afColour[0] * s;
    rfGreen = m_afColour[1] * s;
    rfBlue = m_afColour[2] * s;
    return true;
}

const Kelto_Bounding_Box& Kelto_Photon::GetBoundingBox()
{
    if (m_bBoundsValid)
        return m_xBounds;
    if (IsSunlight())
    {
        // The sun's box follows the camera, so it is returned without being marked valid and is
        // rebuilt on each call.
        m_xBounds = Kelto_Bounding_Box(Kelto_Camera::GetPosition());
        m_xBounds.Grow(0.5f);
        return m_xBounds;
    }
    m_bBoundsValid = true;
    if (IsProjector())
    {
        m_xBounds = Kelto_Bounding_Box(m_axVolumeCorner[0]);
        for (u32 u = 1; u < 8; ++u)
            m_xBounds.Enclose(m_axVolumeCorner[u]);
    }
    else
    {
        const f32 r = m_fRadius;
        m_xBounds = Kelto_Bounding_Box(m_xPosition.x - r, m_xPosition.x + r, m_xPosition.y - r, m_xPosition.y + r,
                                       m_xPosition.z - r, m_xPosition.z + r);
        if (IsSphereSegment())
        {
            // SetConeAngles stored the negated outer cosine, so c is the cosine of the outer half
            // angle.
            const f32 c = -m_fConeOffset;
            f32 w;
            f32 fLowZ;
            if (c >= 0.0f)
            {
                // Up to a half angle of 90 degrees the segment stays in front of the light and is
                // at most sine * radius wide: 45 degrees and radius 20 give 14.1.
                w = std::sqrt(std::max(0.0f, 1.0f - c * c)) * r;
                fLowZ = 0.0f;
            }
            else
            {
                w = r;
                // A wider segment reaches behind the light: a half angle of 120 degrees has c =
                // -0.5, so with radius 20 the box starts at z = -10.
                fLowZ = c * r;
            }
            Kelto_Bounding_Box xLocal(-w, w, -w, w, fLowZ, r);
            xLocal.Transform(xLocal, m_xOrientation, false);
            xLocal += m_xPosition;
            // The box around the rotated segment can stick out of the sphere's box, so the overlap
            // of both is kept.
            m_xBounds = IntersectBoxes(m_xBounds, xLocal);
        }
    }
    if (GetCustomLightVolumeEnable())
    {
        Kelto_Matrix_3x3 xRotation;
        m_xCustomVolumeOrientation.ToMatrix(xRotation);
        Kelto_Bounding_Box xCustom;
        // The custom box is rotated but not moved by the light's position, so its result is taken
        // as world space. If it misses the light's box, the bounds shrink to a single point.
        xCustom.Transform(m_xCustomVolumeBox, xRotation, false);
        m_xBounds = IntersectBoxes(m_xBounds, xCustom);
    }
    return m_xBounds;
}

// The normals have unit length, so the tolerance is a distance by which the volume is widened on
// every side.
bool Kelto_Photon::IsPointInsideVolume(const Kelto_Vector_3& xPoint, f32 fTolerance) const
{
    for (u32 k = 0; k < 6; ++k)
        if (m_axVolumePlaneNormal[k].Dot(xPoint) + m_afVolumePlaneDistance[k] > fTolerance)
            return false;
    return true;
}

// Compares the channel sum, not the brightest channel: 0.003 in each gives 0.009 and counts as
// dark.
bool Kelto_Photon::IsTooDark() const
{
    f32 fSum = m_afColour[0] + m_afColour[1] + m_afColour[2];
    if (IsProjector())
        fSum *= m_fProjectorIntensity;
    return fSum < 0.01f;
}

void Kelto_Photon::NotifyListener()
{
    if (m_pxListener)
        m_pxListener->OnPhotonUsed(this);
}

void Kelto_Photon::RenderDebugInfo(u32 uColour, bool bShowText)
{
    if (IsSunlight())
        return;
    const bool bProjectorForm = IsProjector() && !GetCustomLightVolumeEnable();
    if (bShowText)
    {
        Kelto_Vector_3 xScreen = m_xPosition;
        if (Kelto_Camera::ProjectToScreen(xScreen, true) || xScreen.z > 0.0f)
        {
            // The text size divides by this depth, so it must be positive; a depth of 5 gives a
            // size of 0.5.
            if (xScreen.z > 0.0f)
            {
                const f32 fIntensity = bProjectorForm
                                           ? m_fProjectorIntensity
                                           : std::clamp((m_afColour[0] + m_afColour[1] + m_afColour[2]) * 0.333f,
                                                        0.0f, 2.0f);
                // The label shrinks with depth, as the light's outline does.
                Kelto_Font_System::Printf(xScreen.x, xScreen.y, 2.5f / xScreen.z, 0x80FFFFFFu, KELTO_FONT_FORMATTED,
                                          "R:%4.2f, I:%4.2f, S:%3.3f\n%s%s", m_fRadius, fIntensity, m_fShadowStrength,
                                          (m_uShadowFlags & SHADOW_CASTS_OWN) ? "Casts Own Shadows\n" : "",
                                          (m_uShadowFlags & SHADOW_ENVIRONMENT) ? "Environment Shadow\n" : "");
            }
        }
    }
    // The outline goes through the debug-draw hooks, which draw nothing on this server.
    (void)uColour;
}
