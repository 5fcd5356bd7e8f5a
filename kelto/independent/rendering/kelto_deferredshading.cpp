/*
 * Picks the lights a frame will draw, hands them to worker tasks for preparation and then to a
 * replaceable platform layer for drawing. Update walks the light tree and builds two linked lists
 * of heap records, one for sphere lights and one for projectors; Render waits for the tasks, draws
 * the lists and frees them. The tasks walk the same records, so a list may be freed only once its
 * task has finished. The last part builds vertices and indices for light volumes and does not use
 * the lists.
 */
#include "kelto/independent/rendering/kelto_deferredshading.h"

#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/light/kelto_photon_tree.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
const int RENDER_PROFILE = 66;
const int UPDATE_PROFILE = 58;
const u32 SPHERE_LIGHT_FLAG = 11;
const u32 PROJECTOR_FLAG = 12;
const f32 VIEW_VOLUME_DISTANCE = 2000.0f;
const u32 MOST_COMPLEX_COLOUR = 0xFFFF3020u;
// Without a bound a degenerate pair could keep the search turning; a needless keep costs
// only the drawing of one projector.
const u32 MAX_DISCOVERY_ROUNDS = 20;
const u32 MAX_REFINEMENT_ROUNDS = 20;

Kelto_DeferredShading_Platform g_xDefaultPlatform;
Kelto_DeferredShading_Platform* g_pxPlatform = &g_xDefaultPlatform;

// Built before main, as the renderer's other constants.
Kelto_ViewVolume g_xViewVolume = {};

// Owns the two list heads and the tasks; the light and photon pointers kept for statistics are
// borrowed. The console is given the addresses of several members.
struct DeferredState
{
    Kelto_ShadowLight* pxSphereLights = nullptr;
    Kelto_ShadowLight* pxProjectors = nullptr;
    Kelto_ShadowTask* pxSphereTask = nullptr;
    Kelto_ShadowTask* pxProjectorTask = nullptr;
    Kelto_DeferredShading::Statistics xStats;
    const Kelto_ShadowLight* pxMostComplex = nullptr;
    // Kept from one render step to the next, when the records are gone.
    const Kelto_Photon* pxMostComplexPhoton = nullptr;
    bool bShowBuffers = false;
    // "Render.Deferred.UseStencilBuffer" and "Render.Analysis.UseStencilBuffer".
    bool bUseStencilBuffer = true;
    bool bShowPhotons = false;
    bool bShowStencils = false;
    bool bShowProjectors = false;
    f32 fShadowFadeStart = 0.25f;
    f32 fShadowFadeEnd = 0.125f;
    bool bLightingStats = false;
};
DeferredState s;

// Takes the head by reference and leaves it null, so freeing an empty or already freed list does
// nothing. The next pointer is read before the record that holds it is deleted.
void FreeList(Kelto_ShadowLight*& rpxHead)
{
    while (rpxHead)
    {
        Kelto_ShadowLight* pxNext = rpxHead->GetNext();
        delete rpxHead;
        rpxHead = pxNext;
    }
}

void FreeLists()
{
    FreeList(s.pxSphereLights);
    FreeList(s.pxProjectors);
}

void WaitForTasks()
{
    if (s.pxSphereTask)
        s.pxSphereTask->WaitForCompletion();
    if (s.pxProjectorTask)
        s.pxProjectorTask->WaitForCompletion();
}

// Builds the current camera's view as a pyramid in world space: points 0 to 3 are the far corners
// and point 4 is the camera. With half-angle tangents of 1 and 0.5, the far rectangle reaches 2000
// to each side and 1000 up and down. The mean of the five points lies inside the pyramid, as the
// intersection search requires.
void FillViewVolume()
{
    Kelto_ViewVolume& v = g_xViewVolume;
    const Kelto_Matrix_3x3& xOrientation = Kelto_Camera::GetOrientation();
    const Kelto_Vector_3& xPosition = Kelto_Camera::GetPosition();
    const f32 fX = VIEW_VOLUME_DISTANCE * Kelto_Camera::GetTanHalfHorizontalFOV();
    const f32 fY = VIEW_VOLUME_DISTANCE * Kelto_Camera::GetTanHalfVerticalFOV();
    Kelto_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < 4; ++i)
    {
        const Kelto_Vector_3 xCorner((i & 1) ? -fX : fX, (i & 2) ? -fY : fY, VIEW_VOLUME_DISTANCE);
        v.m_axPoints[i] = xCorner * xOrientation + xPosition;
        xSum += v.m_axPoints[i];
    }
    v.m_axPoints[4] = xPosition;
    xSum += xPosition;
    v.m_xCentre = xSum * (1.0f / 5.0f);
}

// 1 for full light, 0 or less when the light has faded out with distance.
f32 DistanceFade(const Kelto_Photon& xPhoton, f32 fDistance)
{
    // With a fade start of 50 and a fade length of 20, a distance of 60 gives 1 - 10/20 = 0.5 and
    // 70 gives 0. The callers drop a light whose result is not above 0.
    if (fDistance <= xPhoton.GetFadeStart())
        return 1.0f;
    return 1.0f - (fDistance - xPhoton.GetFadeStart()) / xPhoton.GetFadeLength();
}

// Returns 0 for no shadows. The strength falls with the light's size on screen, estimated as
// radius over distance times the cotangent of half the vertical view angle. With the default fades
// and a cotangent of 1, a radius of 5 at distance 20 gives size 0.25 and the full strength, at 30
// size 0.167 and a third of it, at 40 size 0.125 and none. Sphere lights set bSunCondition, which
// denies sunlight a shadow; projectors do not.
f32 ShadowStrength(const Kelto_Photon& xPhoton, f32 fDistance, bool bSunCondition)
{
    const bool bWanted = (xPhoton.GetShadowFlags() & 0x12u) != 0;
    if (!bWanted || !g_pxPlatform->AreShadowsSupported() || (bSunCondition && xPhoton.IsSunlight()))
        return 0.0f;
    const f32 fSize = xPhoton.GetRadius() / std::max(0.00001f, fDistance) * Kelto_Camera::GetCotHalfVerticalFOV();
    const f32 fRange = s.fShadowFadeStart - s.fShadowFadeEnd;
    // Update has already held the fade end below the start, so the range is normally positive;
    // without one, the size is compared with the start alone.
    f32 t = fRange > 0.0f ? (fSize - s.fShadowFadeEnd) / fRange : (fSize >= s.fShadowFadeStart ? 1.0f : 0.0f);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const f32 fStrength = xPhoton.GetShadowStrength() * t;
    return fStrength >= 0.01f ? fStrength : 0.0f;
}

// The owner hears of the light first; a light too dark for its owner is then dropped.
bool PassesListener(Kelto_Photon& rxPhoton)
{
    if (!rxPhoton.HasListener())
        return true;
    rxPhoton.NotifyListener();
    return !rxPhoton.IsTooDark();
}

// The tests that can reject a projector by switch, distance, visibility or volume come first, so a
// culled one neither animates its texture nor notifies its owner here. Distance fading applies to
// every projector, while a sphere light can do without it.
void AddProjector(Kelto_Photon& rxPhoton)
{
    if (!Kelto_Render::GetStaticFlag(PROJECTOR_FLAG))
        return;
    const f32 fDistance = (rxPhoton.GetPosition() - Kelto_Camera::GetPosition()).Magnitude();
    const f32 fFade = DistanceFade(rxPhoton, fDistance);
    if (!(fFade > 0.0f))
        return;
    if (!rxPhoton.IsVisible())
        return;
    Kelto_Vector_3 axCorners[8];
    Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < 8; ++u)
    {
        axCorners[u] = rxPhoton.GetVolumeCorner(u);
        xCentre += axCorners[u];
    }
    xCentre = xCentre * 0.125f;
    if (!Kelto_ConvexPointSetsIntersect(g_xViewVolume, axCorners, xCentre))
        return;
    rxPhoton.UpdateTextureAnimation();
    if (!PassesListener(rxPhoton))
        return;
    Kelto_ShadowLight* pxLight = KELTO_NEW Kelto_ShadowLight(&rxPhoton, fFade, ShadowStrength(rxPhoton, fDistance, false));
    pxLight->SetProjectorProjection();
    // Each new record goes to the head, so the list runs in the reverse of the order in which the
    // tree walk delivered the lights.
    pxLight->SetNext(s.pxProjectors);
    s.pxProjectors = pxLight;
}

// Turns a light from Update's tree walk into at most one record. A sphere light needs a radius
// above 0.001, and without distance fading it keeps a fade of 1 at any distance.
void AddLight(Kelto_Photon* pxPhoton)
{
    if (!pxPhoton || !pxPhoton->IsActive())
        return;
    Kelto_Photon& rxPhoton = *pxPhoton;
    if (rxPhoton.IsProjector())
    {
        AddProjector(rxPhoton);
        return;
    }
    if (!Kelto_Render::GetStaticFlag(SPHERE_LIGHT_FLAG) || !(rxPhoton.GetRadius() > 0.001f))
        return;
    const f32 fDistance = (rxPhoton.GetPosition() - Kelto_Camera::GetPosition()).Magnitude();
    f32 fFade = 1.0f;
    if (rxPhoton.IsDistanceFadeEnabled())
    {
        fFade = DistanceFade(rxPhoton, fDistance);
        if (!(fFade > 0.0f))
            return;
    }
    if (!rxPhoton.IsVisible())
        return;
    if (!PassesListener(rxPhoton))
        return;
    Kelto_ShadowLight* pxLight = KELTO_NEW Kelto_ShadowLight(&rxPhoton, fFade, ShadowStrength(rxPhoton, fDistance, true));
    pxLight->SetSphereProjection();
    pxLight->SetNext(s.pxSphereLights);
    s.pxSphereLights = pxLight;
}

// The cameras the steps walk: one as it is, several each made current in turn.
template <class TFunction> void ForEachCamera(TFunction&& rfnFunction)
{
    // With a count of one or less, the function runs once on the current camera without an
    // activity check. With several, a camera is made current first because IsActive is asked of
    // the current one.
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    if (iCameras <= 1)
    {
        rfnFunction();
        return;
    }
    for (s32 i = 0; i < iCameras; ++i)
    {
        Kelto_Camera::SetCurrentCamera((u32)i);
        if (!Kelto_Camera::IsActive())
            continue;
        Kelto_GUIMenu_System::FlushRenderState();
        rfnFunction();
    }
}

// Render clears the totals once, before its camera loop, so a light drawn for two cameras counts
// twice. Sunlight is left out.
void CountStatistics(const Kelto_ShadowLight& xLight)
{
    if (!s.bLightingStats || xLight.GetPhoton()->IsSunlight())
        return;
    Kelto_DeferredShading::Statistics& x = s.xStats;
    ++x.m_uVisibleLights;
    if (xLight.GetNumberOfObjectCasters())
        ++x.m_uLightsCastingObjectShadows;
    if (xLight.GetNumberOfStrips())
        ++x.m_uLightsCastingEnvironmentShadows;
    x.m_uObjectShadowsDrawn += xLight.GetNumberOfObjectCasters();
    x.m_uEnvironmentStripsDrawn += xLight.GetNumberOfStrips();
    const u32 uTotal = xLight.GetNumberOfObjectCasters() + xLight.GetNumberOfStrips();
    // The comparison is strict, so the first of equally complex lights stays: totals of 3, 5 and 5
    // keep the second. A first light without shadows is kept too, and RenderMostComplexLight then
    // draws nothing for it.
    if (!s.pxMostComplex ||
        s.pxMostComplex->GetNumberOfObjectCasters() + s.pxMostComplex->GetNumberOfStrips() < uTotal)
        s.pxMostComplex = &xLight;
}

void RenderMostComplexLight(const Kelto_ShadowLight& xLight)
{
    if (!xLight.GetNumberOfObjectCasters() && !xLight.GetNumberOfStrips())
        return;
    Kelto_Photon& rxPhoton = *xLight.GetPhoton();
    rxPhoton.RenderDebugInfo(MOST_COMPLEX_COLOUR, false);
    Kelto_Vector_3 xScreen = rxPhoton.GetPosition();
    Kelto_Camera::ProjectToScreen(xScreen, false);
    if (!(xScreen.z > 0.0f))
        return;
    const char* szType = rxPhoton.IsSpotlight()    ? "spotlight"
                         : rxPhoton.IsProjector()  ? "projector"
                         : rxPhoton.IsSunlight()   ? "sun"
                                                   : "omni";
    // The label shrinks with depth towards 0.1: depth 10 gives about 1.33 and depth 50 about 0.27.
    const f32 fScale = std::pow(1.05f, -xScreen.z) * 2.0f + 0.1f;
    Kelto_Font_System::Printf(xScreen.x, xScreen.y, fScale, MOST_COMPLEX_COLOUR, 0x1000,
                              "-Most Complex Shadows-\nLight Type: %s\n%d object shadows\n%d env strip shadows", szType,
                              (int)xLight.GetNumberOfObjectCasters(), (int)xLight.GetNumberOfStrips());
}

void DrawList(const Kelto_ShadowLight* pxHead, bool bProjectors)
{
    if (!pxHead)
        return;
    Kelto_DeferredShading_Platform& rxPlatform = *g_pxPlatform;
    if (bProjectors)
        rxPlatform.BeginProjectors();
    else
        rxPlatform.BeginSphereLights();
    for (const Kelto_ShadowLight* px = pxHead; px; px = px->GetNext())
    {
        if (bProjectors)
            rxPlatform.AddProjector(*px);
        else
            rxPlatform.AddSphereLight(*px);
        CountStatistics(*px);
    }
    if (bProjectors)
        rxPlatform.EndProjectors();
    else
        rxPlatform.EndSphereLights();
}

void RegisterConsoleItems()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DVS);
    struct BoolItem
    {
        const Kelto_UnicodeChar* wszName;
        bool* pbData;
    };
    // Two of the names share bUseStencilBuffer, so they are one setting.
    const BoolItem axBools[] = {
        {u"Render.Deferred.ShowBuffers", &s.bShowBuffers},
        {u"Render.Analysis.UseStencilBuffer", &s.bUseStencilBuffer},
        {u"Render.Deferred.ShowPhotons", &s.bShowPhotons},
        {u"Render.Deferred.UseStencilBuffer", &s.bUseStencilBuffer},
        {u"Render.Deferred.ShowStencils", &s.bShowStencils},
        {u"Render.Deferred.ShowProjectors", &s.bShowProjectors},
    };
    for (const BoolItem& x : axBools)
        if (!Kelto_CommandConsole::VarExists(x.wszName))
            Kelto_CommandConsole::AddVar_Bool(x.wszName, x.pbData);
    if (!Kelto_CommandConsole::VarExists(u"Render.Shadows.ShadowFadeStart"))
        Kelto_CommandConsole::AddVar_Float(u"Render.Shadows.ShadowFadeStart", &s.fShadowFadeStart, 0.01f, 1.0f);
    // The two ranges overlap, so the end can be set above the start; Update lowers it before it is
    // used.
    if (!Kelto_CommandConsole::VarExists(u"Render.Shadows.ShadowFadeEnd"))
        Kelto_CommandConsole::AddVar_Float(u"Render.Shadows.ShadowFadeEnd", &s.fShadowFadeEnd, 0.0f, 1.0f);
    if (!Kelto_CommandConsole::VarExists(u"Render.Analysis.LightingStats"))
        Kelto_CommandConsole::AddVar_Bool(u"Render.Analysis.LightingStats", &s.bLightingStats);
}

void SphereTaskFunction(const Kelto_ShadowLight* pxLight) { Platform_DeferredShadingPrepareLightHook(pxLight); }
void ProjectorTaskFunction(const Kelto_ShadowLight* pxLight) { Platform_DeferredShadingPrepareProjectorHook(pxLight); }
} // namespace

// ---------------------------------------------------------------------------
// Kelto_ConvexPointSetsIntersect

namespace
{
// Answers furthest-point queries on V - P, the set of differences between points of the pyramid
// and points of the light's volume. The two shapes overlap exactly when that set contains the
// origin. The furthest difference along s is the furthest point of V less the least far point of
// P, so 5 + 8 dot products replace a search over 40 differences. pxPoints must hold eight points.
struct SupportSets
{
    const Kelto_ViewVolume& xVolume;
    const Kelto_Vector_3* pxPoints;

    // The point of V - P furthest along s; on equal projections the later point is taken.
    Kelto_Vector_3 Support(const Kelto_Vector_3& xS) const
    {
        u32 uBest = 0;
        f32 fBest = xVolume.m_axPoints[0].Dot(xS);
        for (u32 u = 1; u < 5; ++u)
        {
            const f32 f = xVolume.m_axPoints[u].Dot(xS);
            if (f >= fBest)
            {
                fBest = f;
                uBest = u;
            }
        }
        u32 uLeast = 0;
        f32 fLeast = pxPoints[0].Dot(xS);
        for (u32 u = 1; u < 8; ++u)
        {
            const f32 f = pxPoints[u].Dot(xS);
            if (f <= fLeast)
            {
                fLeast = f;
                uLeast = u;
            }
        }
        return xVolume.m_axPoints[uBest] - pxPoints[uLeast];
    }
};
} // namespace

// Searches for the origin in V - P. It starts at a point r inside that set and follows the ray
// from r through the origin, looking for a triangle v1, v2, v3 of support points, the portal, that
// the ray passes through. The first loop finds such a triangle; the second pushes it outwards
// until the origin is behind it or shown to be outside. xPointsCentre must lie inside the volume
// of the eight points.
bool Kelto_ConvexPointSetsIntersect(const Kelto_ViewVolume& xVolume, const Kelto_Vector_3* pxPoints,
                                    const Kelto_Vector_3& xPointsCentre)
{
    const SupportSets xSets{xVolume, pxPoints};
    Kelto_Vector_3 r = xVolume.m_xCentre - xPointsCentre;
    // Coinciding centres put r on the origin and leave no direction to search, so r is moved
    // slightly along x.
    if (r.Dot(r) < 0.00001f)
        r = Kelto_Vector_3(0.01f, 0.0f, 0.0f);
    Kelto_Vector_3 s = -r;
    Kelto_Vector_3 v1 = xSets.Support(s);
    // v1 is as far as V - P reaches towards the origin. If the centres are 10 apart on x, V ends
    // at x = 1 and P begins at x = 9, then s.x is 10, v1.x is -8 and the product is -80: the
    // shapes are apart.
    if (v1.Dot(s) <= 0.0f)
        return false;
    s = v1 ^ r;
    // A zero cross product puts v1, r and the origin on one line. v1 was just found to lie past
    // the origin, so the origin is between two points of a convex set and the shapes meet.
    if (s.Dot(s) < 0.00001f)
        return true;
    Kelto_Vector_3 v2 = xSets.Support(s);
    if (v2.Dot(s) <= 0.0f)
        return false;
    s = (v1 - r) ^ (v2 - r);
    // The normal of the plane through r, v1 and v2 must face the origin, because the next support
    // point is sought along it. Swapping the points along with the sign keeps the winding that the
    // tests below rely on.
    if (s.Dot(r) > 0.0f)
    {
        const Kelto_Vector_3 t = v1;
        v1 = v2;
        v2 = t;
        s = -s;
    }
    Kelto_Vector_3 v3;
    u32 uRound = 0;
    for (;;)
    {
        if (++uRound > MAX_DISCOVERY_ROUNDS)
            return true;
        v3 = xSets.Support(s);
        if (v3.Dot(s) <= 0.0f)
            return false;
        // The sign of the triple product tells on which side of the plane through r, v1 and v3 the
        // origin lies. On the outer side v3 replaces v2 and the search turns that way; the next
        // test mirrors this for v2. When neither holds, the ray passes through the triangle.
        if ((v1 ^ v3).Dot(r) < 0.0f)
        {
            v2 = v3;
            s = (v1 - r) ^ (v3 - r);
        }
        else if ((v3 ^ v2).Dot(r) < 0.0f)
        {
            v1 = v3;
            s = (v3 - r) ^ (v2 - r);
        }
        else
            break;
    }
    for (u32 k = 1;; ++k)
    {
        s = (v2 - v1) ^ (v3 - v1);
        // s is the portal's outward normal. A product of zero or more means the origin is on the
        // portal or on its inner side, and so inside V - P.
        if (s.Dot(v1) >= 0.0f)
            return true;
        if (k >= MAX_REFINEMENT_ROUNDS)
            return false;
        const Kelto_Vector_3 v4 = xSets.Support(s);
        const Kelto_Vector_3 d = v4 - v3;
        // A support point within 0.01 of v3 (0.0001 squared) brings no more progress, and one that
        // does not pass the origin along s shows that V - P ends before it; either way the shapes
        // count as apart.
        if (d.Dot(d) <= 0.0001f || v4.Dot(s) <= 0.0f)
            return false;
        // v4 splits the portal into three triangles. The signs tell which of them the ray crosses,
        // and v4 replaces the corner that triangle does not use: negative against v1 but not
        // against v2 replaces v3.
        const Kelto_Vector_3 t = r ^ v4;
        if (t.Dot(v1) < 0.0f)
        {
            if (t.Dot(v2) < 0.0f)
                v1 = v4;
            else
                v3 = v4;
        }
        else
        {
            if (t.Dot(v3) < 0.0f)
                v2 = v4;
            else
                v1 = v4;
        }
    }
}

// ---------------------------------------------------------------------------
// Kelto_ShadowLight

Kelto_ShadowLight::Kelto_ShadowLight(Kelto_Photon* pxPhoton, f32 fDistanceFade, f32 fShadowStrength)
    : m_pxPhoton(pxPhoton), m_pxNext(nullptr), m_fShadowStrength(fShadowStrength), m_xSpare(),
      m_fDistanceFade(fDistanceFade), m_uNumObjectCasters(0), m_uObjectCasterRead(0), m_uNumStrips(0),
      m_uStripRead(0), m_uNumExtraStrips(0), m_uExtraStripRead(0)
{
}

// The near distance scales with the radius: a radius of 10 gives near 0.015 and far 10.
void Kelto_ShadowLight::SetSphereProjection()
{
    const f32 fRadius = m_pxPhoton->GetRadius();
    m_xProjection.m_fNear = fRadius * 0.0015f;
    m_xProjection.m_fFar = fRadius;
    m_xProjection.m_fHalfWidth = 0.5f;
    m_xProjection.m_fHalfHeight = 0.5f;
}

// The field of view is in radians and spans the height. At a right angle the tangent of its half
// is 1, so an aspect ratio of 1.5 gives half sizes of 1.5 and 1. A near distance under 0.1 is
// raised to 0.1.
void Kelto_ShadowLight::SetProjectorProjection()
{
    const f32 fTan = std::tan(m_pxPhoton->GetFieldOfView() * 0.5f);
    m_xProjection.m_fNear = std::max(m_pxPhoton->GetNearDistance(), 0.1f);
    m_xProjection.m_fFar = m_pxPhoton->GetRadius();
    m_xProjection.m_fHalfWidth = m_pxPhoton->m_fAspectRatio * fTan;
    m_xProjection.m_fHalfHeight = fTan;
}

// Returns the cube faces whose 90 degree pyramid, with its tip at the light, touches the box. The
// +X face covers points whose x is at least |y| and |z|. With the light at the origin, a box
// centred at (10, 0, 0) with half sizes of 1 passes 11 >= 0 for +X, fails -9 >= 0 for -X and fails
// 1 >= 9 on the other axes. A box around the light sets all six.
u32 Kelto_ShadowLight::GetCubeFaceMask(const Kelto_Bounding_Box& xBox) const
{
    const Kelto_Vector_3& xLight = m_pxPhoton->GetPosition();
    const f32 afD[3] = {(xBox.MinX + xBox.MaxX) * 0.5f - xLight.x, (xBox.MinY + xBox.MaxY) * 0.5f - xLight.y,
                        (xBox.MinZ + xBox.MaxZ) * 0.5f - xLight.z};
    const f32 afH[3] = {(xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                        (xBox.MaxZ - xBox.MinZ) * 0.5f};
    // Positive face, negative face of each axis.
    static const u32 s_auBits[3][2] = {{CUBE_FACE_POSITIVE_X, CUBE_FACE_NEGATIVE_X},
                                       {CUBE_FACE_POSITIVE_Y, CUBE_FACE_NEGATIVE_Y},
                                       {CUBE_FACE_POSITIVE_Z, CUBE_FACE_NEGATIVE_Z}};
    u32 uMask = 0;
    for (u32 a = 0; a < 3; ++a)
    {
        const u32 b = (a + 1) % 3;
        const u32 c = (a + 2) % 3;
        // The least off-axis distance within the box, taken as 0 where both differences are
        // negative because the axis runs through the box's extent.
        const f32 m = std::max(0.0f, std::max(std::fabs(afD[b]) - afH[b], std::fabs(afD[c]) - afH[c]));
        if (afD[a] + afH[a] >= m)
            uMask |= s_auBits[a][0];
        if (afH[a] - afD[a] >= m)
            uMask |= s_auBits[a][1];
    }
    return uMask;
}

const Kelto_Matrix_3x3& Kelto_ShadowLight::GetCubeFaceView(u32 uFace)
{
    static const Kelto_Matrix_3x3 s_axFaces[6] = {
        Kelto_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0), Kelto_Matrix_3x3(0, 0, -1, 0, 1, 0, 1, 0, 0),
        Kelto_Matrix_3x3(1, 0, 0, 0, 0, -1, 0, 1, 0), Kelto_Matrix_3x3(1, 0, 0, 0, 0, 1, 0, -1, 0),
        Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),  Kelto_Matrix_3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1),
    };
    KELTO_ASSERT(uFace < 6, "Code bug: invalid cube face");
    // An index of 6 or more asserts and then falls back to face 0, so the table is not read past
    // its end.
    return s_axFaces[uFace < 6 ? uFace : 0];
}

// Combines the world-to-light view with the light's projection. uFace is ignored for a projector,
// which has a single view. SetSphereProjection or SetProjectorProjection must have run first,
// since the near and far distances come from there.
void Kelto_ShadowLight::GetViewProjection(Kelto_AMatrix4x4& rxOut, u32 uFace) const
{
    const Kelto_Photon& x = *m_pxPhoton;
    const Kelto_Vector_3& p = x.GetPosition();
    Kelto_Matrix_3x3 xRows;
    if (x.IsProjector())
    {
        const Kelto_Matrix_3x3& m = x.GetOrientation();
        // Transposing a pure rotation inverts it, which turns the light's orientation into a
        // world-to-light one.
        xRows = Kelto_Matrix_3x3(m.e11, m.e21, m.e31, m.e12, m.e22, m.e32, m.e13, m.e23, m.e33);
    }
    else
        xRows = GetCubeFaceView(uFace);
    const Kelto_Vector_3 xTranslation(-(xRows.e11 * p.x + xRows.e12 * p.y + xRows.e13 * p.z),
                                      -(xRows.e21 * p.x + xRows.e22 * p.y + xRows.e23 * p.z),
                                      -(xRows.e31 * p.x + xRows.e32 * p.y + xRows.e33 * p.z));
    const Kelto_AMatrix4x4 xView(xRows, xTranslation);
    const f32 fNear = m_xProjection.m_fNear;
    // A light smaller than its near distance still gets a valid depth range.
    const f32 fFar = std::max(m_xProjection.m_fFar, fNear + 0.001f);
    Kelto_AMatrix4x4 xProjection;
    // A square 90 degree view per face lets the six faces cover every direction. A parallel
    // projector sees a box instead: orthographic size 5 and aspect ratio 2 give a width of 20 and
    // a height of 10.
    if (!x.IsProjector())
        xProjection.SetPerspectiveProjection(Kelto_Maths::HalfPi, 1.0f, fNear, fFar);
    else if (x.IsParallel())
        xProjection.SetOrthographicProjection(x.m_fAspectRatio * 2.0f * x.m_fOrthographicSize,
                                              2.0f * x.m_fOrthographicSize, fNear, fFar);
    else
        xProjection.SetPerspectiveProjection(x.GetFieldOfView(), x.m_fAspectRatio, fNear, fFar);
    rxOut = xView * xProjection;
}

// A caster past MAX_OBJECT_CASTERS is dropped without notice. The animation pointer serves
// RemoveObjectCaster as an identity and is not dereferenced here.
void Kelto_ShadowLight::AddObjectCaster(const void* pxAnimation, const Kelto_Bounding_Box& xBox)
{
    if (m_uNumObjectCasters >= MAX_OBJECT_CASTERS)
        return;
    ObjectCaster& rx = m_axObjectCasters[m_uNumObjectCasters++];
    rx.m_pxAnimation = pxAnimation;
    rx.m_uCubeFaceMask = m_pxPhoton->IsProjector() ? 0 : GetCubeFaceMask(xBox);
}

void Kelto_ShadowLight::RemoveObjectCaster(const void* pxAnimation)
{
    for (u32 u = 0; u < m_uNumObjectCasters; ++u)
    {
        if (m_axObjectCasters[u].m_pxAnimation == pxAnimation)
        {
            // The last entry fills the gap, so removal does not keep the order of the casters.
            m_axObjectCasters[u] = m_axObjectCasters[--m_uNumObjectCasters];
            return;
        }
    }
    KELTO_ASSERT(false, "Code bug: animation not found");
}

void Kelto_ShadowLight::AddStrip(u16 uStrip, u16 uCubeFaceMask)
{
    if (m_uNumStrips < MAX_STRIPS)
        m_axStrips[m_uNumStrips++] = StripEntry{uStrip, uCubeFaceMask};
}

void Kelto_ShadowLight::AddExtraStrip(u16 uStrip, u16 uCubeFaceMask)
{
    if (m_uNumExtraStrips < MAX_EXTRA_STRIPS)
        m_axExtraStrips[m_uNumExtraStrips++] = StripEntry{uStrip, uCubeFaceMask};
}

// Returns null when the read cursor has passed the last caster or there are none. The two strip
// getters work the same way with their own cursors.
const Kelto_ShadowLight::ObjectCaster* Kelto_ShadowLight::GetObjectCaster() const
{
    return m_uObjectCasterRead < m_uNumObjectCasters ? &m_axObjectCasters[m_uObjectCasterRead] : nullptr;
}

const Kelto_ShadowLight::StripEntry* Kelto_ShadowLight::GetStrip() const
{
    return m_uStripRead < m_uNumStrips ? &m_axStrips[m_uStripRead] : nullptr;
}

const Kelto_ShadowLight::StripEntry* Kelto_ShadowLight::GetExtraStrip() const
{
    return m_uExtraStripRead < m_uNumExtraStrips ? &m_axExtraStrips[m_uExtraStripRead] : nullptr;
}

// ---------------------------------------------------------------------------
// Kelto_ShadowTask

Kelto_ShadowTask::Kelto_ShadowTask(Kelto_ShadowTask_Function pfnFunction) : m_pfnFunction(pfnFunction), m_pxCursor(nullptr)
{
}

// Once the wait is over, marking the task finished makes a later Run return at once.
Kelto_ShadowTask::~Kelto_ShadowTask()
{
    WaitForCompletion();
    SetFinished();
}

// Several threads may run this at once and share the list through the cursor; one that loses an
// exchange loops and reads the cursor afresh. The records are neither unlinked nor freed here, and
// GetNext is read from them, so the list must stay alive until the task is done.
void Kelto_ShadowTask::Run()
{
    while (!IsFinished())
    {
        Kelto_ShadowLight* pxLight = m_pxCursor.load();
        if (!pxLight)
        {
            SetFinished();
            return;
        }
        // Only the thread whose exchange moves the cursor on hands this record over.
        if (m_pxCursor.compare_exchange_strong(pxLight, pxLight->GetNext()) && m_pfnFunction)
            m_pfnFunction(pxLight);
    }
}

// ---------------------------------------------------------------------------
// Kelto_DeferredShading_Platform

void Kelto_DeferredShading_Platform::Initialise() { Platform_DeferredShadingInitialiseHook(); }
void Kelto_DeferredShading_Platform::Shutdown() { Platform_DeferredShadingShutdownHook(); }
void Kelto_DeferredShading_Platform::Reset() { Platform_DeferredShadingResetHook(); }
void Kelto_DeferredShading_Platform::RenderBegin() { Platform_DeferredShadingRenderBeginHook(); }
void Kelto_DeferredShading_Platform::RenderEnd() { Platform_DeferredShadingRenderEndHook(); }
void Kelto_DeferredShading_Platform::DebugRender() { Platform_DeferredShadingUpdateStepHook(); }
bool Kelto_DeferredShading_Platform::AreShadowsSupported() { return Platform_AreShadowsSupported(); }
Kelto_ShadowTask_Function Kelto_DeferredShading_Platform::GetSphereLightTaskFunction() { return &SphereTaskFunction; }
Kelto_ShadowTask_Function Kelto_DeferredShading_Platform::GetProjectorTaskFunction() { return &ProjectorTaskFunction; }
void Kelto_DeferredShading_Platform::BeginSphereLights() { Platform_DeferredShadingLightsBeginHook(); }
void Kelto_DeferredShading_Platform::AddSphereLight(const Kelto_ShadowLight& xLight)
{
    Platform_DeferredShadingLightHook(&xLight);
}
void Kelto_DeferredShading_Platform::EndSphereLights() { Platform_DeferredShadingLightsEndHook(); }
void Kelto_DeferredShading_Platform::BeginProjectors() { Platform_DeferredShadingShadowLightsBeginHook(); }
void Kelto_DeferredShading_Platform::AddProjector(const Kelto_ShadowLight& xLight)
{
    Platform_DeferredShadingShadowLightHook(&xLight);
}
void Kelto_DeferredShading_Platform::EndProjectors() { Platform_DeferredShadingShadowLightsEndHook(); }

// Null brings back the default platform. The object is never deleted here, so the caller keeps
// ownership and must keep it alive while installed. Existing tasks get the new functions; tasks
// created later by Initialise pick them up there.
void Kelto_DeferredShading_Platform::Install(Kelto_DeferredShading_Platform* pxPlatform)
{
    g_pxPlatform = pxPlatform ? pxPlatform : &g_xDefaultPlatform;
    if (s.pxSphereTask)
        s.pxSphereTask->SetFunction(g_pxPlatform->GetSphereLightTaskFunction());
    if (s.pxProjectorTask)
        s.pxProjectorTask->SetFunction(g_pxPlatform->GetProjectorTaskFunction());
}

Kelto_DeferredShading_Platform& Kelto_DeferredShading_Platform::Get() { return *g_pxPlatform; }

// ---------------------------------------------------------------------------
// Kelto_DeferredShading

void Kelto_DeferredShading::Initialise()
{
    g_pxPlatform->Initialise();
    RegisterConsoleItems();
    if (!s.pxSphereTask)
        s.pxSphereTask = KELTO_NEW Kelto_ShadowTask(g_pxPlatform->GetSphereLightTaskFunction());
    if (!s.pxProjectorTask)
        s.pxProjectorTask = KELTO_NEW Kelto_ShadowTask(g_pxPlatform->GetProjectorTaskFunction());
}

void Kelto_DeferredShading::Shutdown()
{
    g_pxPlatform->Shutdown();
    // The destructor waits for the task, so both tasks go before FreeLists deletes the records
    // they walk.
    delete s.pxSphereTask;
    s.pxSphereTask = nullptr;
    delete s.pxProjectorTask;
    s.pxProjectorTask = nullptr;
    FreeLists();
    s.pxMostComplex = nullptr;
    s.pxMostComplexPhoton = nullptr;
}

// Keeps the task objects for further frames, so unlike Shutdown it has to wait for them explicitly
// before freeing the lists.
void Kelto_DeferredShading::Reset()
{
    g_pxPlatform->Reset();
    WaitForTasks();
    FreeLists();
    s.pxMostComplex = nullptr;
    s.pxMostComplexPhoton = nullptr;
}

void Kelto_DeferredShading::Update()
{
    // Gives ShadowStrength a positive range to divide by: a start of 0.25 with an end of 0.3
    // changes the end to 0.249.
    s.fShadowFadeEnd = std::min(s.fShadowFadeEnd, s.fShadowFadeStart - 0.001f);
    // A task still handing out last frame's records must finish before they are freed.
    WaitForTasks();
    ForEachCamera(
        []()
        {
            FillViewVolume();
            // The tasks are idle here: they were waited for above and are started only after the
            // loop.
            FreeLists();
            const Kelto_Photon_Tree* pxTree = Kelto_Photon_System::GetPhotonBVH();
            if (!pxTree)
                return;
            auto fnAdd = [](Kelto_Photon* pxPhoton) { AddLight(pxPhoton); };
            pxTree->WalkVisible(fnAdd);
        });
    if (s.pxSphereTask)
    {
        // An empty list is set too, so the task is not left with records that were freed, but it
        // is started only when there is work.
        s.pxSphereTask->SetList(s.pxSphereLights);
        if (s.pxSphereLights)
            s.pxSphereTask->Start();
    }
    if (s.pxProjectorTask)
    {
        s.pxProjectorTask->SetList(s.pxProjectors);
        if (s.pxProjectors)
            s.pxProjectorTask->Start();
    }
}

// Uses up what Update collected: the lists are empty afterwards, so a second call without an
// Update draws no lights.
void Kelto_DeferredShading::Render()
{
    g_pxPlatform->RenderBegin();
    Kelto_CPUProfile::SetTimerName(RENDER_PROFILE, "Deferred Shading Render");
    Kelto_CPUProfile::StartTimer(RENDER_PROFILE);
    s.xStats = Statistics();
    s.pxMostComplex = nullptr;
    s.pxMostComplexPhoton = nullptr;
    ForEachCamera(
        []()
        {
            Kelto_CPUProfile::SetTimerName(UPDATE_PROFILE, "Deferred Shading Update");
            Kelto_CPUProfile::StartTimer(UPDATE_PROFILE);
            // Update does not start a task for an empty list, so there is nothing to wait for in
            // that case.
            if (s.pxSphereLights && s.pxSphereTask)
                s.pxSphereTask->WaitForCompletion();
            if (s.pxProjectors && s.pxProjectorTask)
                s.pxProjectorTask->WaitForCompletion();
            DrawList(s.pxSphereLights, false);
            DrawList(s.pxProjectors, true);
            Kelto_CPUProfile::StopTimer(UPDATE_PROFILE);
        });
    if (s.bLightingStats && s.pxMostComplex)
        RenderMostComplexLight(*s.pxMostComplex);
    // FreeLists below deletes the record, so the photon's address is taken from it first.
    s.pxMostComplexPhoton = s.pxMostComplex ? s.pxMostComplex->GetPhoton() : nullptr;
    s.pxMostComplex = nullptr;
    FreeLists();
    Kelto_CPUProfile::StopTimer(RENDER_PROFILE);
    Kelto_Fog::Render();
    g_pxPlatform->RenderEnd();
}

void Kelto_DeferredShading::RenderDebugOutput()
{
    g_pxPlatform->DebugRender();
    if (!s.bLightingStats)
        return;
    const Statistics& x = s.xStats;
    Kelto_DebugText_PrintLine(0xFFFFA050u, 0, "Visible Lights : %d", (int)x.m_uVisibleLights);
    Kelto_DebugText_PrintLine(0xFFFF8050u, 0, "Lights Casting Object Shadows : %d", (int)x.m_uLightsCastingObjectShadows);
    Kelto_DebugText_PrintLine(0xFFFFA050u, 0, "Object Shadows Drawn: %d", (int)x.m_uObjectShadowsDrawn);
    Kelto_DebugText_PrintLine(0xFFFF8050u, 0, "Lights Casting Environment Shadows : %d",
                              (int)x.m_uLightsCastingEnvironmentShadows);
    Kelto_DebugText_PrintLine(0xFFFFA050u, 0, "Environment Shadow Strips Drawn: %d", (int)x.m_uEnvironmentStripsDrawn);
}

// The lists hold records from Update until Render frees them; a pointer kept from here dangles
// after that.
const Kelto_ShadowLight* Kelto_DeferredShading::GetSphereLights() { return s.pxSphereLights; }
const Kelto_ShadowLight* Kelto_DeferredShading::GetProjectors() { return s.pxProjectors; }
const Kelto_ViewVolume& Kelto_DeferredShading::GetViewVolume() { return g_xViewVolume; }
const Kelto_DeferredShading::Statistics& Kelto_DeferredShading::GetStatistics() { return s.xStats; }
// Null when the last Render counted no light, and after Reset or Shutdown.
const Kelto_Photon* Kelto_DeferredShading::GetMostComplexPhoton() { return s.pxMostComplexPhoton; }
f32 Kelto_DeferredShading::GetShadowFadeStart() { return s.fShadowFadeStart; }
f32 Kelto_DeferredShading::GetShadowFadeEnd() { return s.fShadowFadeEnd; }

// Takes the values as given; the next Update lowers an end that is not below the start.
void Kelto_DeferredShading::SetShadowFades(f32 fStart, f32 fEnd)
{
    s.fShadowFadeStart = fStart;
    s.fShadowFadeEnd = fEnd;
}

bool* Kelto_DeferredShading::GetUseStencilBufferVariable() { return &s.bUseStencilBuffer; }
void Kelto_DeferredShading::SetLightingStats(bool bOn) { s.bLightingStats = bOn; }

// ---------------------------------------------------------------------------
// Kelto_LightVolumeMesh

namespace
{
const u16 s_auUnitCubeIndices[Kelto_LightVolumeMesh::UNIT_CUBE_INDICES] = {
    0, 1, 2, 2, 3, 0, 1, 5, 6, 6, 2, 1, 7, 6, 5, 5, 4, 7, 0, 3, 7, 7, 4, 0, 4, 5, 1, 1, 0, 4, 7, 3, 2, 2, 6, 7};

// Polar fraction p from the top, azimuth fraction q of a full turn about y.
Kelto_Vector_3 SpherePoint(f32 p, f32 q, f32 fRadius)
{
    // p = 0 is the top and p = 1 the bottom. For p = 0.5, q = 0.25 and radius 2 the result is (0,
    // 0, -2). Points whose cosine is within 0.01 of a pole's are set exactly on the pole; with 23
    // or more stacks that takes in the ring next to it.
    const f32 fCos = std::cos(p * Kelto_Maths::Pi);
    if (fCos <= -0.99f)
        return Kelto_Vector_3(0.0f, -fRadius, 0.0f);
    if (fCos >= 0.99f)
        return Kelto_Vector_3(0.0f, fRadius, 0.0f);
    const f32 fSin = std::sin(p * Kelto_Maths::Pi);
    const f32 a = q * Kelto_Maths::TwoPi;
    return Kelto_Vector_3(fSin * std::cos(a), fCos, -fSin * std::sin(a)) * fRadius;
}

bool BufferFits(const void* pBuffer, u32 uCapacity, u32 uNeeded)
{
    if (pBuffer && uCapacity >= uNeeded)
        return true;
    KELTO_ASSERT(false, "Vertex buffer null or too small - this shouldn't happen");
    return false;
}

// Strips of one slice each, from the first vertex to the last, joined to the next slice's by
// repeating the last index and the next first one.
u32 SliceStripIndices(u16* puIndices, u32 uSlices, u32 uRings, u16 uFirst, u16 uLast)
{
    // Vertices 0 and 1 are the two ends, so ring vertices start at 2, uSlices to a ring. A slice
    // writes 2 * uRings + 4 indices. With 4 slices, 2 rings and ends 1 and 0, slice 3 writes 1, 5,
    // 2, 9, 6, 0, 0, 1, where the modulo closes the seam with slice 0. The repeated indices make
    // triangles without area, which draw nothing.
    u32 n = 0;
    for (u32 i = 0; i < uSlices; ++i)
    {
        const u32 i1 = (i + 1) % uSlices;
        puIndices[n++] = uFirst;
        for (u32 k = 1; k <= uRings; ++k)
        {
            puIndices[n++] = (u16)(2 + (k - 1) * uSlices + i);
            puIndices[n++] = (u16)(2 + (k - 1) * uSlices + i1);
        }
        puIndices[n++] = uLast;
        puIndices[n++] = uLast;
        puIndices[n++] = uFirst;
    }
    return n;
}
} // namespace

const Kelto_Vector_3* Kelto_LightVolumeMesh::GetUnitCubeCorners() { return Kelto_RenderGlobals::g_axUnitCubeCorners; }
const u16* Kelto_LightVolumeMesh::GetUnitCubeIndices() { return s_auUnitCubeIndices; }

// A stack takes 4 vertices per slice and 2 for joining: 8 slices and 6 stacks need 34 * 6 = 204.
u32 Kelto_LightVolumeMesh::GetSphereStripCount(u32 uSlices, u32 uStacks) { return (4 * uSlices + 2) * uStacks; }

u32 Kelto_LightVolumeMesh::BuildSphereStrip(Kelto_Vector_3* pxBuffer, u32 uCapacity, u32 uSlices, u32 uStacks,
                                            f32 fRadius)
{
    // Counted in 64 bits so that a total past 32 bits is refused instead of being cut down to a
    // small number that seems to fit.
    const u64 uNeeded = (u64)(4ull * uSlices + 2) * uStacks;
    if (uNeeded > 0xFFFFFFFFu || !BufferFits(pxBuffer, uCapacity, (u32)uNeeded))
        return 0;
    u32 n = 0;
    for (u32 j = 0; j < uStacks; ++j)
    {
        const f32 p0 = (f32)j / (f32)uStacks;
        const f32 p1 = (f32)(j + 1) / (f32)uStacks;
        // Repeats the stack's first point, as the line after the slices repeats its last, so that
        // consecutive stacks join in one strip through triangles without area.
        pxBuffer[n++] = SpherePoint(p0, 0.0f, fRadius);
        for (u32 i = 0; i < uSlices; ++i)
        {
            const f32 q0 = (f32)i / (f32)uSlices;
            const f32 q1 = (f32)(i + 1) / (f32)uSlices;
            pxBuffer[n++] = SpherePoint(p0, q0, fRadius);
            pxBuffer[n++] = SpherePoint(p1, q0, fRadius);
            pxBuffer[n++] = SpherePoint(p0, q1, fRadius);
            pxBuffer[n++] = SpherePoint(p1, q1, fRadius);
        }
        pxBuffer[n++] = SpherePoint(p1, 1.0f, fRadius);
    }
    KELTO_ASSERT(n == uNeeded, "Problem creating sphere VB - vertex count mismatch");
    return n;
}

u32 Kelto_LightVolumeMesh::GetIndexedSphereVertexCount(u32 uSlices, u32 uStacks)
{
    // The rings between the poles plus the two poles: 8 slices and 6 stacks give 8 * 5 + 2 = 42.
    // With no stacks uStacks - 1 would wrap, so that case is answered apart.
    return uStacks ? uSlices * (uStacks - 1) + 2 : 2;
}

u32 Kelto_LightVolumeMesh::GetIndexedSphereIndexCount(u32 uSlices, u32 uStacks) { return (2 * uStacks + 2) * uSlices; }

// Writes angles, not positions: x is the azimuth and y the polar angle, from 0 at the top to pi at
// the bottom. Returns false without writing if an argument is zero, a count is too large or a
// buffer does not fit.
bool Kelto_LightVolumeMesh::BuildIndexedSphere(Kelto_Vector_2* pxVertices, u32 uVertexCapacity, u16* puIndices,
                                               u32 uIndexCapacity, u32 uSlices, u32 uStacks)
{
    const u64 uVertices = uStacks ? (u64)uSlices * (uStacks - 1) + 2 : 2;
    const u64 uIndices = (2ull * uStacks + 2) * uSlices;
    // Every vertex must be reachable through a 16-bit index.
    if (!uSlices || !uStacks || uVertices > 0x10000u || uIndices > 0xFFFFFFFFu ||
        !BufferFits(pxVertices, uVertexCapacity, (u32)uVertices) || !BufferFits(puIndices, uIndexCapacity, (u32)uIndices))
        return false;
    u32 n = 0;
    // The poles take places 0 and 1 because the strip code expects the rings from 2 on. A single
    // stack has no rings.
    pxVertices[n++] = Kelto_Vector_2(0.0f, Kelto_Maths::Pi);
    pxVertices[n++] = Kelto_Vector_2(0.0f, 0.0f);
    for (u32 k = 1; k < uStacks; ++k)
        for (u32 i = 0; i < uSlices; ++i)
            pxVertices[n++] = Kelto_Vector_2((f32)i * Kelto_Maths::TwoPi / (f32)uSlices,
                                             (f32)k * Kelto_Maths::Pi / (f32)uStacks);
    KELTO_ASSERT(n == uVertices, "Problem creating sphere VB - vertex count mismatch");
    // From the top pole (vertex 1) down to the bottom pole (vertex 0).
    const u32 uWritten = SliceStripIndices(puIndices, uSlices, uStacks - 1, 1, 0);
    const bool bRight = uWritten == uIndices;
    KELTO_ASSERT(bRight, "Problem creating sphere IB - index count mismatch");
    return bRight && n == uVertices;
}

u32 Kelto_LightVolumeMesh::GetSphereSegmentVertexCount(u32 uSlices, u32 uStacks) { return uSlices * uStacks + 2; }

// Matches SliceStripIndices with uStacks rings: 8 slices and 4 stacks give (8 + 4) * 8 = 96
// indices.
u32 Kelto_LightVolumeMesh::GetSphereSegmentIndexCount(u32 uSlices, u32 uStacks) { return (2 * uStacks + 4) * uSlices; }

// Writes parameters rather than positions: x is the azimuth, y a fraction, and z is 0 for vertex 0
// and 1 for the rest. With 4 stacks the rings have the fractions 0.25, 0.5, 0.75 and 1.
bool Kelto_LightVolumeMesh::BuildSphereSegment(Kelto_Vector_3* pxVertices, u32 uVertexCapacity, u16* puIndices,
                                               u32 uIndexCapacity, u32 uSlices, u32 uStacks)
{
    const u64 uVertices = (u64)uSlices * uStacks + 2;
    const u64 uIndices = (2ull * uStacks + 4) * uSlices;
    if (!uSlices || !uStacks || uVertices > 0x10000u || uIndices > 0xFFFFFFFFu ||
        !BufferFits(pxVertices, uVertexCapacity, (u32)uVertices) || !BufferFits(puIndices, uIndexCapacity, (u32)uIndices))
        return false;
    u32 n = 0;
    pxVertices[n++] = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    pxVertices[n++] = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    for (u32 k = 1; k <= uStacks; ++k)
        for (u32 i = 0; i < uSlices; ++i)
            pxVertices[n++] =
                Kelto_Vector_3((f32)i * Kelto_Maths::TwoPi / (f32)uSlices, (f32)k / (f32)uStacks, 1.0f);
    const bool bVertices = n == uVertices;
    KELTO_ASSERT(bVertices, "Problem creating sphere-segment VB - vertex count mismatch");
    // From the apex (vertex 0) over the rings to the cap's centre (vertex 1).
    const u32 uWritten = SliceStripIndices(puIndices, uSlices, uStacks, 0, 1);
    const bool bIndices = uWritten == uIndices;
    KELTO_ASSERT(bIndices, "Problem creating sphere-segment IB - index count mismatch");
    // These checks come after the buffers have been written, so on false their contents must not
    // be used.
    return bVertices && bIndices;
}
