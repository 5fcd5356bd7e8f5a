#ifndef KELTO_ANIMATION_IK_SOLVER_H
#define KELTO_ANIMATION_IK_SOLVER_H

// What an animation asks of the inverse-kinematics solver its owner points it at: to bend the
// finished pose once per change of the controller tree, and how far it moves the root bone
// (which the animation's bounding box follows).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_Hierarchy_Tween;

class Kelto_Animation_IK_Solver
{
public:
    virtual ~Kelto_Animation_IK_Solver() {}
    virtual void Solve(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose) = 0;

    const Kelto_Vector_3& GetRootBoneOffset() const { return m_xRootBoneOffset; }
    // 0 when no offset applies.
    f32 GetRootBoneOffsetWeight() const { return m_fRootBoneOffsetWeight; }
    void SetRootBoneOffset(const Kelto_Vector_3& xOffset, f32 fWeight)
    {
        m_xRootBoneOffset = xOffset;
        m_fRootBoneOffsetWeight = fWeight;
    }

private:
    Kelto_Vector_3 m_xRootBoneOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fRootBoneOffsetWeight = 0.0f;
};

#endif
