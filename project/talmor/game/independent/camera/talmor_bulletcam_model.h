#ifndef TALMOR_BULLETCAM_MODEL_H
#define TALMOR_BULLETCAM_MODEL_H

// The bullet the camera follows: its model, the trail it draws and the effect it leaves at the
// impact. The game's answers come from the animation and particle systems; tests give their own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_BulletCam_Model
{
public:
    virtual ~Talmor_BulletCam_Model() = default;
    // A model of the skin; 0 when none could be made.
    virtual u32 CreateModel(u32 uSkin) = 0;
    virtual void DeleteModel(u32 uModel) = 0;
    // Placed, advanced by the time step with its sounds, and drawn with the render flags.
    virtual void RenderModel(u32 uModel, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                             f32 fTimeStep, u32 uRenderFlags) = 0;
    // The world position of the model's marker; false without it.
    virtual bool GetMarkerPosition(u32 uModel, u32 uMarker, Kelto_Vector_3& rxPosition) = 0;
    virtual void SetModelSkin(u32 uModel, u32 uSkin, u32 uSlot) = 0;
    // A particle attachment of the container at the model's marker, owned by no entity.
    virtual void AttachImpactEffect(u32 uModel, u32 uContainer, u32 uMarker) = 0;
    // A particle effect pointing along the direction, owned by no entity; 0 when none was made.
    virtual u32 CreateTrail(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection) = 0;
    virtual void MoveTrail(u32 uTrail, const Kelto_Vector_3& xPosition) = 0;
    // It stops emitting; the particles it made play out.
    virtual void ReleaseTrail(u32 uTrail) = 0;

    // The game's systems unless a test set its own.
    static Talmor_BulletCam_Model& Get();
    static void Set(Talmor_BulletCam_Model* pxModel);
};

#endif
