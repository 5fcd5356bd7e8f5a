#ifndef KELTO_ANIMATION_ROOTTRANSFORMSOURCE_H
#define KELTO_ANIMATION_ROOTTRANSFORMSOURCE_H

// Where a captured pose puts its root: the generated-pose controller asks a source, and falls
// back to the animation's own placement without one or when it answers false.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_Hierarchy_Tween;
class Kelto_Quat;
class Kelto_Vector_3;

class Kelto_Animation_RootTransformSource
{
public:
    virtual ~Kelto_Animation_RootTransformSource() {}
    virtual bool GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation,
                                  const Kelto_Hierarchy_Tween& xPose, const Kelto_Animation& xAnimation) = 0;
};

// Bone 0 of a world-space pose, facing flattened onto the ground plane and lifted onto the
// static world found within the search length above it.
class Kelto_Animation_RootTransformSource_Ground : public Kelto_Animation_RootTransformSource
{
public:
    bool GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation, const Kelto_Hierarchy_Tween& xPose,
                          const Kelto_Animation& xAnimation) override;

    f32 m_fSearchLength = 1.0f;
};

#endif
