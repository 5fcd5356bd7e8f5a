/*
 * Gathers the light at an object's position from three sources: the stored samples, the photons
 * the tree finds around the point, and the sun if a ray towards it is clear. SetPosition decides
 * whether the cached answers survive a move; the getters then refill the static part and the sun's
 * visibility on demand, while the photons are summed anew on every call that wants them. Results
 * go to the caller's record or, through UpdateGlobalLighting and SetGlobalColour, to one shared
 * set of three records that the next such call overwrites.
 */
#include "kelto/independent/light/kelto_objectlighting.h"

#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/light/kelto_photon_tree.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

namespace
{
struct GlobalLighting
{
    Kelto_LightCoefficients xStatic{};
    Kelto_LightCoefficients xDynamic{};
    Kelto_LightCoefficients xTotal{};
};

GlobalLighting& Globals()
{
    static GlobalLighting s_xGlobals;
    return s_xGlobals;
}

u32& SunRays()
{
    static u32 s_uRays = 0;
    return s_uRays;
}

// Visitor for the tree's point query. It borrows both the point and the sum, so they must outlive
// the query.
struct DynamicLightSum
{
    const Kelto_Vector_3* pxPoint;
    Kelto_LightCoefficients* pxSum;

    void operator()(Kelto_Photon* pxPhoton) const
    {
        f32 afColour[3];
        // Only the light-type toggles apply here: no camera looks at what the
        // server lights, so a camera's view must not decide an actor's light.
        if (!pxPhoton->GetLightAtPoint(*pxPoint, afColour[0], afColour[1], afColour[2], false))
            return;
        Kelto_Vector_3 xDirection;
        if (pxPhoton->IsParallel())
        {
            // Parallel light arrives from one direction everywhere, so the photon's distance plays
            // no part.
            xDirection = pxPhoton->GetSegmentAxis();
        }
        else
        {
            xDirection = pxPhoton->GetPosition() - *pxPoint;
            // At the light's own position there is no direction: the light adds
            // to the constant terms only.
            const f32 fDistance = xDirection.Magnitude();
            // The negated comparison also sends a NaN distance to the zero direction.
            if (!(fDistance >= Kelto_Photon::MIN_DIRECTION_DISTANCE))
                xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            else
                xDirection = xDirection * (1.0f / fDistance);
        }
        pxSum->AddLight(afColour, xDirection);
    }
};
} // namespace

Kelto_LightCoefficients Kelto_Lighting::AddDynamicLights(const Kelto_Vector_3& xPoint)
{
    Kelto_LightCoefficients xSum;
    xSum.Clear();
    // A stale tree is the ordinary state between a change of the lights and the
    // next "Update Photon BVH": no dynamic part, and nothing to report.
    if (!Kelto_Photon_System::IsInitialised() || Kelto_Photon_System::IsTreeStale())
        return xSum;
    const Kelto_Photon_Tree* pxTree = Kelto_Photon_System::GetPhotonBVH();
    if (!pxTree)
        return xSum;
    DynamicLightSum xVisitor{&xPoint, &xSum};
    pxTree->QueryPoint(xPoint, xVisitor);
    // Scaling is linear, so one pass over the finished sum equals scaling the lights one by one.
    // It must run once, after the query.
    xSum.ScaleDynamic();
    return xSum;
}

u32 Kelto_Lighting::GetSunRayCount() { return SunRays(); }

Kelto_ObjectLighting::Kelto_ObjectLighting() : m_xPosition(0.0f, 0.0f, 0.0f), m_uFlags(0)
{
    m_xStatic.Clear();
}

// While the static part is valid, a short move leaves m_xPosition alone, so distance is measured
// from where the cache was filled and slow drift adds up. In steps of 0.04 along a line, 0.04 and
// 0.08 are ignored, and 0.12 (squared 0.0144) drops the cache.
void Kelto_ObjectLighting::SetPosition(const Kelto_Vector_3& xPoint)
{
    if (m_uFlags & FLAG_STATIC_VALID)
    {
        if ((xPoint - m_xPosition).MagnitudeSquared() < 0.01f)
            return;
        // The sun's answer belongs to the old position too. FLAG_SUN_VISIBLE may stay set, since
        // AddSun reads it only after a new test.
        m_uFlags &= ~static_cast<u32>(FLAG_STATIC_VALID | FLAG_SUN_TESTED);
    }
    m_xPosition = xPoint;
}

void Kelto_ObjectLighting::RefreshStatic()
{
    if (m_uFlags & FLAG_STATIC_VALID)
        return;
    m_xStatic = Kelto_GI_Solution::GetGlobalLighting(m_xPosition);
    m_uFlags |= FLAG_STATIC_VALID;
}

Kelto_LightCoefficients Kelto_ObjectLighting::GetDynamicWithSun()
{
    Kelto_LightCoefficients xResult = Kelto_Lighting::AddDynamicLights(m_xPosition);
    AddSun(xResult);
    return xResult;
}

void Kelto_ObjectLighting::AddSun(Kelto_LightCoefficients& rxResult)
{
    Kelto_Photon* pxSun = Kelto_Photon_System::IsInitialised() ? Kelto_Photon_System::GetSunlightPhoton() : nullptr;
    if (!pxSun)
        return;
    // Points from the object to the sun, the direction AddLight expects.
    const Kelto_Vector_3 u = -pxSun->GetOrientation().GetColumn2();
    if (!(m_uFlags & FLAG_SUN_TESTED))
    {
        // The ray starts 0.05 towards the sun rather than exactly at the object's position, which
        // may lie on a surface.
        Kelto_LOS_InputData xInput(m_xPosition + u * 0.05f, u, 0, 1e30f);
        Kelto_LOS_Result xHit;
        xHit.Initialise(1e30f);
        ++SunRays();
        const bool bHit = Kelto_Physics_Environment::RayQuery(xInput, xHit);
        m_uFlags = bHit ? (m_uFlags & ~static_cast<u32>(FLAG_SUN_VISIBLE)) : (m_uFlags | FLAG_SUN_VISIBLE);
        m_uFlags |= FLAG_SUN_TESTED;
    }
    if (m_uFlags & FLAG_SUN_VISIBLE)
    {
        Kelto_LightCoefficients xSun;
        xSun.Clear();
        xSun.AddLight(pxSun->GetColour(), u);
        // Scaled in its own record, because rxResult already holds scaled photons or the static
        // part, which takes no scaling. A sun with red 1.0 straight overhead adds 0.235 to red's
        // constant term and 0.471 to its y term.
        xSun.ScaleDynamic();
        rxResult.Add(xSun);
    }
}

void Kelto_ObjectLighting::GetLighting(Kelto_LightCoefficients& rxOut, bool bStatic, bool bDynamic)
{
    rxOut.Clear();
    // This assigns rather than adds, so it has to come before the static part.
    if (bDynamic)
        rxOut = GetDynamicWithSun();
    if (bStatic)
    {
        RefreshStatic();
        rxOut.Add(m_xStatic);
    }
}

void Kelto_ObjectLighting::GetStaticAndSunLighting(Kelto_LightCoefficients& rxOut)
{
    RefreshStatic();
    rxOut = m_xStatic;
    AddSun(rxOut);
}

void Kelto_ObjectLighting::SetGlobalColour(u32 uRGB)
{
    GlobalLighting& g = Globals();
    g.xStatic.Clear();
    g.xDynamic.Clear();
    // The shifts are 16, 8 and 0: 0xFF8000 gives red 1.0, green 128 / 255 = 0.502 and blue 0.
    for (u32 uChannel = 0; uChannel < 3; ++uChannel)
        g.xStatic.At(uChannel, Kelto_LightCoefficients::TERM_CONSTANT) =
            static_cast<f32>((uRGB >> (16 - 8 * uChannel)) & 0xFFu) / 255.0f;
    g.xTotal = g.xStatic;
}

void Kelto_ObjectLighting::UpdateGlobalLighting(bool bStatic, bool bDynamic)
{
    GlobalLighting& g = Globals();
    // Cleared first, so that a part not asked for reads as zero instead of the previous object's
    // light.
    g.xStatic.Clear();
    g.xDynamic.Clear();
    g.xTotal.Clear();
    if (bStatic)
    {
        RefreshStatic();
        g.xTotal.Add(m_xStatic);
        g.xStatic = m_xStatic;
    }
    if (bDynamic)
    {
        g.xDynamic = GetDynamicWithSun();
        g.xTotal.Add(g.xDynamic);
    }
}

const Kelto_LightCoefficients& Kelto_ObjectLighting::GetGlobalStatic() { return Globals().xStatic; }
const Kelto_LightCoefficients& Kelto_ObjectLighting::GetGlobalDynamic() { return Globals().xDynamic; }
const Kelto_LightCoefficients& Kelto_ObjectLighting::GetGlobalTotal() { return Globals().xTotal; }
