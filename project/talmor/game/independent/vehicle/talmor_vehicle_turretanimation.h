#ifndef TALMOR_VEHICLE_TURRETANIMATION_H
#define TALMOR_VEHICLE_TURRETANIMATION_H

// The turret and gun animations of the armoured car and the tank. None of them plays: each frame a
// parametric time is worked out from the replicated aim and set on a controller that stays paused
// or finished. A turret turns toward its replicated time, and a change of direction first runs the
// animation out to an end before the mirror flag switches; a weapon elevates (or traverses) toward
// the angle of its aim within its half range, by a fixed limit per frame. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/vehicle/talmor_interpolatedvalue.h"

class Kelto_AnimationController_Animation;

class Talmor_Vehicle_TurretTurn
{
public:
    enum : s32
    {
        DIRECTION_NONE = 0,
        DIRECTION_LEFT = 1,
        DIRECTION_RIGHT = 2,
    };
    static constexpr u32 uMIRROR_FLAG = 0x40000;

    explicit Talmor_Vehicle_TurretTurn(f32 fStep) : m_fStep(fStep), m_xAppliedTime(0.0f) {}

    // False (nothing done) without a controller.
    bool Update(f32 fTargetTime, bool bDirectionIsLeft);
    void Forget() { m_pxController = nullptr; }

    Kelto_AnimationController_Animation* m_pxController = nullptr;
    s32 m_iCurrentDirection = DIRECTION_NONE;
    s32 m_iRequestedDirection = DIRECTION_NONE;
    f32 m_fTargetTime = 0.0f;
    f32 m_fCurrentTime = 0.0f;
    // The largest change a frame at game time scale 1.
    f32 m_fStep;
    Talmor_InterpolatedFloat m_xAppliedTime;

private:
    f32 StepToward(f32 fValue) const;
    f32 StepToEnd() const;
};

namespace Talmor_Vehicle_Elevation
{
// The aim in the vehicle's frame (normalised, then through its orientation).
Kelto_Vector_3 LocalAim(const Kelto_Vector_3& xAim, const Kelto_Matrix_3x3& xOrientation);
// Centre angle c at 0.5 and c ± r at the ends, upward aim toward 0. A half range of 0 or less
// has no ends: the time is the centre's.
f32 VerticalTime(const Kelto_Vector_3& xLocalAim, f32 fCentre, f32 fHalfRange);
f32 HorizontalTime(const Kelto_Vector_3& xLocalAim, f32 fHalfRange);
// Finishes a playing controller and moves its time toward the new one by at most the limit.
void Apply(Kelto_AnimationController_Animation& rxController, f32 fTime, f32 fLimit);
} // namespace Talmor_Vehicle_Elevation

#endif
