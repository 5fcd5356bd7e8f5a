#ifndef KELTO_ANIMATIONCONTROLLER_GENERATEDANIMATION_H
#define KELTO_ANIMATIONCONTROLLER_GENERATEDANIMATION_H

// Plays a pose captured at run time: the pose becomes a one-key animation of the controller's
// own, which it then plays like any loaded one (so a last pose can be held and tweened).

#include "kelto/independent/animation/kelto_animation_roottransformsource.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"

class Kelto_Hierarchy_Tween;

class Kelto_AnimationController_GeneratedAnimation : public Kelto_AnimationController_Animation
{
public:
    Kelto_AnimationController_GeneratedAnimation(u32 uHashID, u32 uFlags, u32 uPriority);
    ~Kelto_AnimationController_GeneratedAnimation() override;

    // True when the generated animation exists. A second build replaces the first.
    bool BuildFromPose(const Kelto_Hierarchy_Tween& xPose, const Kelto_Animation& xAnimation,
                       Kelto_Vector_3& rxRootPosition, Kelto_Quat& rxRootRotation,
                       Kelto_Animation_RootTransformSource* pxSource, const char* szName);
    const Kelto_HierarchyAnim* GetInternalAnimation() const { return m_pxInternalAnimation; }

private:
    Kelto_HierarchyAnim* m_pxInternalAnimation;
};

#endif
