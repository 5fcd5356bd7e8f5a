/*
 * Turns what a ray from the last link meets into the position and rotation the end effector should
 * take. ComputeTarget builds the ray, asks the static world and, when switched on, the entities,
 * then lifts the target off the surface by the end height. The last ray start, animation position
 * and hit distance persist between calls, so a ray that barely moved needs no new cast. Up is
 * negative Y throughout.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"

#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
bool s_bIKRenderLOSDebugInfo = false;

bool IKLOSQueryStaticWorld(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    rxResult = *Kelto_LOS::QueryWorld(xQuery);
    return rxResult.m_bHitWorld;
}

Kelto_Animation_IK_Chain_LOS::WorldQuery s_pfnIKLOSWorldQuery = &IKLOSQueryStaticWorld;

const u32 IK_LOS_POLYGON_WORD = 32;
} // namespace

// A null list is passed over whatever its count, and a match in either list is enough.
bool Kelto_Animation_IK_LOSFunctor::IsInSkipLists(u16 uClassification, u32 uGuid) const
{
    for (u32 u = 0; m_puClassifications && u < m_uNumClassifications; ++u)
        if (m_puClassifications[u] == uClassification)
            return true;
    for (u32 u = 0; m_puGuids && u < m_uNumGuids; ++u)
        if (m_puGuids[u] == uGuid)
            return true;
    return false;
}

Kelto_Animation_IK_Chain_LOS::Kelto_Animation_IK_Chain_LOS(u32 uCount, const Kelto_Vector_3& xDirection)
    : Kelto_Animation_IK_Chain(uCount)
{
    ConstructLOS(xDirection);
}

Kelto_Animation_IK_Chain_LOS::Kelto_Animation_IK_Chain_LOS(const s32* piBoneIDs, const s32* piSecondBoneIDs,
                                                           const Kelto_Vector_3& xDirection)
    : Kelto_Animation_IK_Chain(piBoneIDs, piSecondBoneIDs)
{
    ConstructLOS(xDirection);
}

void Kelto_Animation_IK_Chain_LOS::ConstructLOS(const Kelto_Vector_3& xDirection)
{
    m_xLOSDirection = xDirection;
    // Far enough from a real start that the first ComputeTarget must cast, yet small enough that
    // the squared distance, about 3e30, still fits in a float.
    m_xLastProbeStart = Kelto_Vector_3(1.0e15f, 1.0e15f, 1.0e15f);
    m_xLastAnimationPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_bTestEntities = false;
    m_bDirectionInAnimationFrame = true;
    m_xQuery.m_xBoxScale = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xQuery.Initialise(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_LOS::uNO_ENTITY, 0.0f,
                        false, IK_LOS_POLYGON_WORD);
    m_xResult.Initialise(1.0e30f);
    // The filter reads the live hit distance through this pointer, which stays valid because
    // chains cannot be copied.
    m_xFilter.m_pxResult = &m_xResult;
    m_uQueryFrame = 0;
    m_uFreezeMask = 0;
    m_fMinimumNormalCosine = -1.0f;
    m_fLastHitDistance = 0.0f;
    m_pxCustomEntityTester = nullptr;
}

Kelto_Animation_IK_Chain_LOS::~Kelto_Animation_IK_Chain_LOS()
{
    delete m_pxCustomEntityTester;
}

void Kelto_Animation_IK_Chain_LOS::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Animation.IK.RenderLOSDebugInfo", &s_bIKRenderLOSDebugInfo);
}

void Kelto_Animation_IK_Chain_LOS::SetWorldQuery(WorldQuery pfnQuery)
{
    // Null never reaches the pointer, so ComputeTarget calls it unchecked; the change affects
    // every chain of this kind.
    s_pfnIKLOSWorldQuery = pfnQuery ? pfnQuery : &IKLOSQueryStaticWorld;
}

void Kelto_Animation_IK_Chain_LOS::SetCustomEntityTester(Kelto_Animation_IK_EntityTester* pxTester)
{
    // Setting the tester already held must not delete it; null returns the chain to the default
    // entity query.
    if (m_pxCustomEntityTester != pxTester)
        delete m_pxCustomEntityTester;
    m_pxCustomEntityTester = pxTester;
}

bool Kelto_Animation_IK_Chain_LOS::ComputeTarget()
{
    if (!m_pxLastLink)
        return false;
    Kelto_Vector_3 e = m_pxLastLink->m_xPosition;
    // A huge x marks a link not yet placed by solving, so the animated position stands in.
    if (e.x > 1.0e20f)
        e = m_pxLastLink->m_xAnimatedPosition;
    if (e.x > 1.0e20f)
        return false;
    m_uQueryFrame = Kelto_Animation_IK_Clock::GetFrameCount();
    // A controller flag in the freeze mask keeps the previous ray. The zero direction left by
    // construction overrides that, so a chain frozen from the start still gets a ray.
    if ((m_uControllerFlags & m_uFreezeMask) == 0 || m_xQuery.m_xDirection.MagnitudeSquared() == 0.0f)
    {
        const Kelto_Vector_3 d =
            m_bDirectionInAnimationFrame ? m_xAnimationOrientation.RotateVector(m_xLOSDirection) : m_xLOSDirection;
        // With a unit direction the ray starts one unit before the end effector, so a surface it
        // has already sunk into can still be hit.
        m_xQuery.m_xStart = e - d;
        m_xQuery.m_xDirection = d;
        m_xQuery.m_fInitialMaximumRange = 3.0f + m_fEndHeight;
    }
    const Kelto_Vector_3& xStart = m_xQuery.m_xStart;
    const Kelto_Vector_3& xDirection = m_xQuery.m_xDirection;
    if ((xStart - m_xLastProbeStart).MagnitudeSquared() < 0.001f)
    {
        // Close enough to the last ray: the old hit, corrected for the movement, saves a cast.
        const Kelto_Vector_3& n = m_xResult.m_xNormal;
        // The old hit is treated as a plane. With direction (0, 1, 0), normal (0, -1, 0) and an
        // old distance of 1.2, a start 0.02 higher gives 1.2 + 0.02 = 1.22 before the animation
        // term. A ray parallel to the plane would divide by zero, so it keeps its distance.
        const f32 fAlong = xDirection.Dot(n);
        if (fAlong != 0.0f)
            m_xResult.m_fDistanceToIntersection = m_fLastHitDistance - (xStart - m_xLastProbeStart).Dot(n) / fAlong -
                                                  (m_xLastAnimationPosition - m_xAnimationPosition).Dot(xDirection);
    }
    else
    {
        m_xLastAnimationPosition = m_xAnimationPosition;
        m_xLastProbeStart = xStart;
        m_xResult.Initialise(m_xQuery.m_fInitialMaximumRange);
        m_xResult.m_bHitWorld = s_pfnIKLOSWorldQuery(m_xQuery, m_xResult);
        if (m_bTestEntities)
        {
            if (m_pxCustomEntityTester)
                m_pxCustomEntityTester->Test(m_xQuery, m_xResult);
            else if (!Kelto_Network::IsClient())
                KELTO_ASSERT(false, "Only valid to test LOS with Functor on clients");
            else
                Kelto_Entity_System::QueryLineOfSight(&m_xQuery, &m_xResult);
            // An entity hit replaces the world hit, so at most one of the two is reported.
            if (m_xResult.m_uEntityHit != 0)
                m_xResult.m_bHitWorld = false;
        }
        m_fLastHitDistance = m_xResult.m_fDistanceToIntersection;
    }
    if (!m_xResult.m_bHitWorld && m_xResult.m_uEntityHit == 0)
        return false;
    const Kelto_Vector_3 xWSNormal = m_xResult.m_xNormal;
    const Kelto_Vector_3 xWSLOSDirection = xDirection;
    if (!(xWSNormal.Dot(-xWSLOSDirection) > m_fMinimumNormalCosine))
        return false;
    KELTO_ASSERT(Kelto_Maths::Abs(xWSNormal.MagnitudeSquared() - 1.0f) < 2.0e-4f, "Normal not normalised");
    KELTO_ASSERT(Kelto_Maths::Abs(xWSLOSDirection.MagnitudeSquared() - 1.0f) < 2.0e-4f, "LOS direction not normalised");
    m_xTargetRotation.RotationFromAToB(m_xAnimationOrientation.RotateVector(Kelto_Vector_3(0.0f, -1.0f, 0.0f)),
                                       xWSNormal);
    // The end height is measured square to the surface, so along a vertical ray it grows by one
    // over the slope's cosine. A height of 0.1 on a 45 degree slope backs off about 0.14; the
    // floor of 0.5 caps the back-off at twice the height.
    const f32 h = Kelto_Maths::Max(0.5f, -m_xInverseAnimationOrientation.RotateVector(xWSNormal).y);
    m_xTargetPosition = xStart + xWSLOSDirection * (m_xResult.m_fDistanceToIntersection - m_fEndHeight / h);
    return true;
}
