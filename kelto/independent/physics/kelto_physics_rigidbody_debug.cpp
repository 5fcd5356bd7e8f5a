// The debug view of a rigid body: bounds, environment-cache box, shape in a
// colour that tells its state, contact points and cached environment edges.
// The primitive renderer draws nothing on this server; the walk and the choice
// of what would be drawn remain.

#include "kelto/independent/physics/kelto_physics_rigidbody.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
const float s_fDrawDistanceSquared = 2500.0f;

float AxisGap(float v, float fMin, float fMax)
{
    return v < fMin ? fMin - v : (v > fMax ? v - fMax : 0.0f);
}
} // namespace

bool Kelto_Physics_RigidBodyInstance::GetDebugDrawColour(const Kelto_AVector3* pxCamera, u32& uColour) const
{
    if (pxCamera)
    {
        const Kelto_Vector_3 xMin = m_xBounds.GetMin();
        const Kelto_Vector_3 xMax = m_xBounds.GetMax();
        const float dx = AxisGap(pxCamera->x, xMin.x, xMax.x);
        const float dy = AxisGap(pxCamera->y, xMin.y, xMax.y);
        const float dz = AxisGap(pxCamera->z, xMin.z, xMax.z);
        if (dx * dx + dy * dy + dz * dz > s_fDrawDistanceSquared)
            return false;
    }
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
    Kelto_Camera::SetCurrentCamera(0);
    if (!Kelto_IsBoxInViewFrustum(m_xBounds))
        return;
    const Kelto_Vector_3& xCamera = Kelto_Camera::GetPosition();
    const Kelto_AVector3 xAt(xCamera.x, xCamera.y, xCamera.z);
    u32 uColour = 0;
    if (!GetDebugDrawColour(&xAt, uColour))
        return;
    // Waiting for the primitive renderer: with "Physics.RenderBroadphaseBBs" the bounds as a box 0xFFFFFFFF; with
    // "Physics.RenderEnvCaches" the environment cache's box 0xFFFF8921 (both
    // Kelto_Primitive_Render::AddBoundingBoxIfEnabled); in lines (Kelto_Primitive_Render::AddLineIfEnabled): the
    // shape in uColour (sphere: a wire sphere; sphere set: a wire sphere per sphere; collision mesh: every
    // triangle's edges; box: every hull edge between its world vertices); every contact point of every cluster as a
    // cross of 0.05 and a 0.1 line along the cluster normal, 0xFFFFFF00; every environment-cache edge, 0xFFFF00FF
}
