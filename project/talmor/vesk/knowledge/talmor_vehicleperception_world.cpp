/*
 * Answers questions about markers, animation poses and lines of sight by passing them to the
 * object, client entity or line-of-sight query concerned. Callers go through Get, which returns
 * the world installed with Set or else a default one held in static state.
 */
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

namespace
{
struct VehiclePerceptionWorldState
{
    Talmor_VehiclePerception_World xDefaultWorld;
    Talmor_VehiclePerception_World* pxWorld = nullptr;
};

// Built on the first call, so Get and Set work whatever the order in which other statics are
// initialised.
VehiclePerceptionWorldState& VpwState()
{
    static VehiclePerceptionWorldState s_x;
    return s_x;
}
} // namespace

Talmor_VehiclePerception_World& Talmor_VehiclePerception_World::Get()
{
    return VpwState().pxWorld ? *VpwState().pxWorld : VpwState().xDefaultWorld;
}

// The pointer is not owned, so an installed world must stay alive until another call replaces it.
void Talmor_VehiclePerception_World::Set(Talmor_VehiclePerception_World* pxWorld) { VpwState().pxWorld = pxWorld; }

bool Talmor_VehiclePerception_World::GetMarkerTransform(Kelto_ServerEntity_PhysicalObject& rxObject, u32 uMarkerHash,
                                                        Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    // The object's call works on copies, so the caller's values change only on success.
    Kelto_Vector_3 xPosition = rxPosition;
    Kelto_Matrix_3x3 xOrientation = rxOrientation;
    if (!rxObject.GetMarkerTransform(uMarkerHash, &xPosition, &xOrientation, true, -1, false))
        return false;
    rxPosition = xPosition;
    rxOrientation = xOrientation;
    return true;
}

bool Talmor_VehiclePerception_World::HasAnimationPose(u32 uGuid, bool bMustBeValid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
    const Kelto_Animation* pxAnimation = pxObject ? pxObject->GetSkinInstance().GetAnimation() : nullptr;
    const Kelto_Hierarchy_Tween* pxPose = pxAnimation ? pxAnimation->GetPose() : nullptr;
    // With bMustBeValid false, a pose that exists is enough, even one that reports itself invalid.
    return pxPose && (!bMustBeValid || pxPose->IsValid());
}

const Kelto_LOS_Result* Talmor_VehiclePerception_World::QueryLineOfSight(const Kelto_LOS_InputData& xInput,
                                                                         u32 uNumGuidExceptions,
                                                                         const u32* auGuidExceptions)
{
    return Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, uNumGuidExceptions, auGuidExceptions);
}
