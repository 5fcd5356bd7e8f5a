/*
 * Creates and destroys mesh render effects, holds the tuning values of the X-ray look and puts
 * them on the command console. One XRayTuning is shared by the whole process: the console is given
 * the addresses of its fields, and the two radius getters read its scale factor at each call. Two
 * tables pair console names with fields; InitialiseSystem registers them through RegisterItems
 * before it starts the platform's side. The X-ray effect itself does not draw here: it keeps the
 * centres, radii and orientations that a derived platform class works from.
 */
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"

#include <limits>
#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "project/talmor/game/pc/talmor_meshrendereffect_pc.h"
#include "project/talmor/game/pc/talmor_platform.h"

namespace
{
// Stands for "no limit" in the tables. A lower bound without limit is written -fMAX, because
// numeric_limits<f32>::min() is the smallest positive normal value and not the most negative one.
const f32 fMAX = std::numeric_limits<f32>::max();
// The X-ray items carry this category word.
const u32 uXRAY_CATEGORY = 1;

// The X-ray tuning the platform renderer reads; it lives for the process, as its console
// items do.
struct XRayTuning
{
    // Keep each starting value inside the range its table row gives: fInnerCapsuleFactor, for one,
    // starts at 1.0, the top of its 0 to 1.
    f32 fSphereBlackScaleFactor = 1.45f;
    f32 fSphereScaleFactorDefault = 1.0f;
    f32 fInnerCapsuleFactor = 1.0f;
    f32 fSphereFadeWidth = 0.4f;
    f32 fSphereFadeOffset = 0.0f;
    f32 fSphereFadePower = 3.0f;
    f32 fSHMultiplier = 0.0f;
    f32 fSHOffset = -0.5f;
    f32 fSHCameraMultiplier = 0.45f;
    f32 fInnerSphereFadeWidth = 0.7f;
    f32 fInnerSphereFadeOffset = 0.0f;
    f32 fInnerSphereFadePower = 3.1f;
    f32 fInnerSphereGradient = 9.0f;
    f32 afInnerSphereColour[3] = {0.0f, 0.0f, 0.0f};
    bool bStencilToSkin = true;
    bool bIntersectInnerCapsule = true;
    bool bIntersectCapsuleToSkin = false;
    bool bResetDepthToOuterskin = false;
    bool bRenderSkeleton = true;
    bool bBulletRespectsDepth = true;
    bool bSoftEdge = true;
};

// A function-local static is built at the first call, so the values are ready whatever the order
// of static initialisation, and its address never changes, which the pointers handed to the
// console rely on.
XRayTuning& Tuning()
{
    static XRayTuning s_xTuning;
    return s_xTuning;
}

// Holds a pointer to member instead of an address, so the tables can be constant and meet the
// tuning object only in RegisterItems.
struct FloatItem
{
    const Kelto_UnicodeChar* wszName;
    f32 XRayTuning::*pfValue;
    f32 fMin;
    f32 fMax;
};
struct BoolItem
{
    const Kelto_UnicodeChar* wszName;
    bool XRayTuning::*pbValue;
};

// The name in the first row is also InitialiseSystem's test for an earlier registration, so
// whatever row stands first must be one that RegisterItems adds.
const FloatItem axFLOAT_ITEMS[] = {
    {u"Talmor.BulletCam.X-Ray.SphereBlackScaleFactor", &XRayTuning::fSphereBlackScaleFactor, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.SphereScaleFactorDefault", &XRayTuning::fSphereScaleFactorDefault, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.InnerCapsuleFactor", &XRayTuning::fInnerCapsuleFactor, 0.0f, 1.0f},
    {u"Talmor.BulletCam.X-Ray.SphereFadeWidth", &XRayTuning::fSphereFadeWidth, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.SphereFadeOffset", &XRayTuning::fSphereFadeOffset, -fMAX, fMAX},
    {u"Talmor.BulletCam.X-Ray.SphereFadePower", &XRayTuning::fSphereFadePower, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.SHMultiplier", &XRayTuning::fSHMultiplier, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.SHOffset", &XRayTuning::fSHOffset, -200.0f, 200.0f},
    {u"Talmor.BulletCam.X-Ray.SHCameraMultiplier", &XRayTuning::fSHCameraMultiplier, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.InnerSphereFadeWidth", &XRayTuning::fInnerSphereFadeWidth, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.InnerSphereFadeOffset", &XRayTuning::fInnerSphereFadeOffset, -fMAX, fMAX},
    {u"Talmor.BulletCam.X-Ray.InnerSphereFadePower", &XRayTuning::fInnerSphereFadePower, 0.0f, fMAX},
    {u"Talmor.BulletCam.X-Ray.InnerSphereGradient", &XRayTuning::fInnerSphereGradient, 0.0f, fMAX},
};
const BoolItem axBOOL_ITEMS[] = {
    {u"Talmor.BulletCam.X-Ray.Toggle.StencilToSkin", &XRayTuning::bStencilToSkin},
    {u"Talmor.BulletCam.X-Ray.Toggle.IntersectInnerCapsule", &XRayTuning::bIntersectInnerCapsule},
    {u"Talmor.BulletCam.X-Ray.Toggle.IntersectCapsuleToSkin", &XRayTuning::bIntersectCapsuleToSkin},
    {u"Talmor.BulletCam.X-Ray.Toggle.ResetDepthToOuterskin", &XRayTuning::bResetDepthToOuterskin},
    {u"Talmor.BulletCam.X-Ray.Toggle.RenderSkeleton", &XRayTuning::bRenderSkeleton},
    {u"Talmor.BulletCam.X-Ray.Toggle.BulletRespectsDepth", &XRayTuning::bBulletRespectsDepth},
    {u"Talmor.BulletCam.X-Ray.Toggle.SoftEdge", &XRayTuning::bSoftEdge},
};

void RegisterItems()
{
    XRayTuning& t = Tuning();
    for (const FloatItem& rxItem : axFLOAT_ITEMS)
        Kelto_CommandConsole::AddVar_Float(rxItem.wszName, &(t.*rxItem.pfValue), rxItem.fMin, rxItem.fMax);
    // One item for each component, in the order of the array: index 0 is R, 1 is G, 2 is B.
    static const Kelto_UnicodeChar* const awszCOLOUR[] = {u"Talmor.BulletCam.X-Ray.InnerSphereColourR",
                                                          u"Talmor.BulletCam.X-Ray.InnerSphereColourG",
                                                          u"Talmor.BulletCam.X-Ray.InnerSphereColourB"};
    for (u32 i = 0; i < 3; ++i)
        Kelto_CommandConsole::AddVar_Float(awszCOLOUR[i], &t.afInnerSphereColour[i], 0.0f, fMAX);
    for (const BoolItem& rxItem : axBOOL_ITEMS)
        Kelto_CommandConsole::AddVar_Bool(rxItem.wszName, &(t.*rxItem.pbValue));
}
} // namespace

// The caller owns the result, gives it back through Delete, and must test it for null. A further
// type needs its own branch ahead of the assert.
Talmor_MeshRenderEffect* Talmor_MeshRenderEffect::Create(u32 uType)
{
    if (uType == TYPE_XRAY)
        return new (std::nothrow) Talmor_MeshRenderEffect_XRay_PC();
    KELTO_ASSERTF(false, "Unknown MeshRenderEffect Type %d", static_cast<int>(uType));
    return nullptr;
}

void Talmor_MeshRenderEffect::Delete(Talmor_MeshRenderEffect* pxEffect)
{
    // The virtual destructor lets the platform's class clean up through this base pointer;
    // deleting null does nothing.
    delete pxEffect;
}

void Talmor_MeshRenderEffect::InitialiseSystem()
{
    // Every match's player initialisation comes here while the items outlive the match: the
    // first registration stands, with the storage and values it was given.
    if (!Kelto_CommandConsole::VarExists(axFLOAT_ITEMS[0].wszName))
    {
        // Tuning for the operator: reachable from the server's console.
        Kelto_CommandConsole_AccessScope xAccess(KELTO_CONSOLE_ACCESS_DEFAULT | KELTO_CONSOLE_ACCESS_CONSOLE);
        // Both scopes last until the end of this block, so they cover every AddVar call made by
        // RegisterItems and nothing after it.
        Kelto_CommandConsole_CategoryScope xCategory(uXRAY_CATEGORY);
        RegisterItems();
    }
    // Outside the test on purpose of order: the platform's side starts at every call, since
    // ShutdownSystem stops it while the items remain.
    Talmor_Platform::MeshRenderEffectsInitialise();
}

void Talmor_MeshRenderEffect::ShutdownSystem()
{
    Talmor_Platform::MeshRenderEffectsShutdown();
}

Talmor_MeshRenderEffect_XRay::Talmor_MeshRenderEffect_XRay()
    : m_xOffset(0.0f, 0.0f, 0.0f), m_xSphereCentre(0.0f, 0.0f, 0.0f), m_xSpare(0.0f, 0.0f, 0.0f),
      m_xRenderCentre(0.0f, 0.0f, 0.0f)
{
    for (Kelto_Matrix_3x3& rxOrientation : m_axOrientations)
        rxOrientation.SetIdentity();
}

void Talmor_MeshRenderEffect_XRay::SetSphereCentre(const Kelto_Vector_3& xPosition)
{
    // The two centres are kept separately but set together, so both getters agree after this call.
    m_xSphereCentre = xPosition;
    m_xRenderCentre = xPosition;
}

void Talmor_MeshRenderEffect_XRay::SetInnerSphereRadius(f32 fRadius)
{
    m_fInnerSphereRadius = fRadius;
    // The switch follows the radius: 0.075 turns the inner sphere on, 0 or -1 turns it off, and so
    // does a NaN, which fails the comparison.
    m_bInnerSphereEnabled = fRadius > 0.0f;
}

f32 Talmor_MeshRenderEffect_XRay::GetSphereRadius() const
{
    // The factor is applied on reading, not in the setter, so a tuning change reaches effects that
    // already exist: the default 0.25 with a factor of 2 reads as 0.5.
    return m_fSphereRadius * Tuning().fSphereScaleFactorDefault;
}

f32 Talmor_MeshRenderEffect_XRay::GetInnerSphereRadius() const
{
    // Shares the outer sphere's factor, so the proportion between the two stays the same, 0.075 to
    // 0.25 by default.
    return m_fInnerSphereRadius * Tuning().fSphereScaleFactorDefault;
}
