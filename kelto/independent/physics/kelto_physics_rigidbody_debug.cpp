// The debug view of a rigid body: bounds, environment-cache box, shape in a
// colour that tells its state, contact points and cached environment edges.
// The debug drawing records it by category; nothing is drawn on this server.

#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/core/maths/kelto_quat.h"

namespace
{
// The square of 50 units, so the range test needs no square root.
const float s_fDrawDistanceSquared = 2500.0f;

// Distance from v to the range fMin..fMax on one axis, zero inside it. For the range 5 to 8, v = 3
// gives 2, v = 6 gives 0 and v = 10 gives 2.
float AxisGap(float v, float fMin, float fMax)
{
    return v < fMin ? fMin - v : (v > fMax ? v - fMax : 0.0f);
}
} // namespace

// Returns false and leaves uColour untouched when the camera is too far away. A null camera skips
// the distance test, so that call always yields a colour.
bool Kelto_Physics_RigidBodyInstance::GetDebugDrawColour(const Kelto_AVector3* pxCamera, u32& uColour) const
{
    if (pxCamera)
    {
        const Kelto_Vector_3 xMin = m_xBounds.GetMin();
        const Kelto_Vector_3 xMax = m_xBounds.GetMax();
        // Measures to the nearest point of the bounds, not to the centre, so a long body stays
        // visible from near either end. Gaps of 30, 40 and 0 sum to exactly 2500 and still pass.
        const float dx = AxisGap(pxCamera->x, xMin.x, xMax.x);
        const float dy = AxisGap(pxCamera->y, xMin.y, xMax.y);
        const float dz = AxisGap(pxCamera->z, xMin.z, xMax.z);
        if (dx * dx + dy * dy + dz * dz > s_fDrawDistanceSquared)
            return false;
    }
    // The first matching state wins, so the order is a priority: a body both disabled and static
    // gets the disabled colour.
    if (IsDisabled())
        uColour = 0xFF00007Fu;
    else if (IsStatic())
        uColour = 0xFF00FF00u;
    else if (IsAsleep())
        uColour = 0xFFFF00FFu;
    else if (IsExternallyControlled())
        uColour = 0xFF00FFFFu;
    else if (IsActor())
        uColour = 0xFFFFFF00u;
    else
        uColour = 0xFFFF0000u;
    return true;
}

void Kelto_Physics_RigidBodyInstance::DebugRender() const
{
    // Must come first: the frustum test and the position read below take no camera argument.
    Kelto_Camera::SetCurrentCamera(0);
    if (!Kelto_IsBoxInViewFrustum(m_xBounds))
        return;
    const Kelto_Vector_3& xCamera = Kelto_Camera::GetPosition();
    const Kelto_AVector3 xAt(xCamera.x, xCamera.y, xCamera.z);
    u32 uColour = 0;
    if (!GetDebugDrawColour(&xAt, uColour))
        return;
    // The bounds are already in world space, so they are passed with a zero offset and an identity
    // rotation.
    const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
    const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);
    if (Kelto_Physics_System::IsRenderBroadphaseBBs())
        Kelto_Primitive_Render::AddBoundingBoxIfEnabled(m_xBounds, xOrigin, xIdentity, 0xFFFFFFFFu);
    if (Kelto_Physics_System::IsRenderEnvCaches())
        Kelto_Primitive_Render::AddBoundingBoxIfEnabled(m_xEnvironmentCache.GetBoundingBox(), xOrigin, xIdentity,
                                                        0xFFFF8921u);
    for (const Kelto_Physics_ContactCluster* pxCluster = Kelto_Physics_ContactCluster::GetFirst(m_xContactClusters);
         pxCluster; pxCluster = Kelto_Physics_ContactCluster::GetNext(*pxCluster))
    {
        // Contacts of one cluster share this normal.
        const Kelto_Vector_3 xNormal(Kelto_Physics_ContactCluster::GetNormal(*pxCluster));
        for (u32 u = 0; u < Kelto_Physics_ContactCluster::GetNumberOfContacts(*pxCluster); ++u)
        {
            const Kelto_Vector_3 xPoint(Kelto_Physics_ContactCluster::GetContact(*pxCluster, u));
            Kelto_Primitive_Render::AddCrossIfEnabled(xPoint, 0xFFFFFF00u, 0.05f);
            Kelto_Primitive_Render::AddLineIfEnabled(xPoint, xPoint + xNormal * 0.1f, 0xFFFFFF00u);
        }
    }
    // Cached edges hold vertex indices, not positions, so both ends are looked up in the
    // environment.
    for (const Kelto_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetFirstEdge(); pxEdge;
         pxEdge = pxEdge->m_pxNext)
        Kelto_Primitive_Render::AddLineIfEnabled(Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexA),
                                                 Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexB), 0xFFFF00FFu);
}
