#ifndef TALMOR_VEHICLEPERCEPTION_WORLD_H
#define TALMOR_VEHICLEPERCEPTION_WORLD_H

// What a vehicle's perception and its gunners read of the world that this
// server does not model on its own: the markers of a vehicle's skin (sensors,
// viewpoint, gun and turret base), whether an entity's client half has a
// current animation pose, and the line of sight between two points. The
// server's answers go to the systems that own them; a test installs its own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ServerEntity_PhysicalObject;

class Talmor_VehiclePerception_World
{
public:
    virtual ~Talmor_VehiclePerception_World() {}
    static Talmor_VehiclePerception_World& Get();
    // Null restores the server's answers.
    static void Set(Talmor_VehiclePerception_World* pxWorld);

    // A marker of the object's skin in world space; false when the object has no such marker
    // (the values are then left alone).
    virtual bool GetMarkerTransform(Kelto_ServerEntity_PhysicalObject& rxObject, u32 uMarkerHash,
                                    Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    // Whether the entity's client half has an animation with a current pose; with bMustBeValid
    // the pose must also report itself valid.
    virtual bool HasAnimationPose(u32 uGuid, bool bMustBeValid);
    // The world-and-entities query (the caller sets the AI line-of-sight flag), passing over the GUIDs listed.
    virtual const Kelto_LOS_Result* QueryLineOfSight(const Kelto_LOS_InputData& xInput, u32 uNumGuidExceptions,
                                                     const u32* auGuidExceptions);
};

#endif
