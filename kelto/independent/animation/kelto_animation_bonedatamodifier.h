#ifndef KELTO_ANIMATION_BONEDATAMODIFIER_H
#define KELTO_ANIMATION_BONEDATAMODIFIER_H

// The base of objects that change one animation's skeleton after the controllers have posed
// it: a per-update call with the time step and a call with the range of bones just posed
// (before inverse kinematics). A slot of -1 leaves the modifier out of that list; the
// animation calls each list in ascending address order.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;

class Kelto_Animation_BoneDataModifier
{
public:
    static const s32 NO_SLOT = -1;

    Kelto_Animation_BoneDataModifier(Kelto_Animation* pxAnimation, s32 iUpdateSlot, s32 iBoneDataSlot);
    virtual ~Kelto_Animation_BoneDataModifier();
    Kelto_Animation_BoneDataModifier(const Kelto_Animation_BoneDataModifier&) = delete;
    Kelto_Animation_BoneDataModifier& operator=(const Kelto_Animation_BoneDataModifier&) = delete;

    virtual void Update(f32 fTimeStep);
    // Bones first to last of skin 0 in the animation's current pose.
    virtual void UpdateBoneData(u32 uFirstBone, u32 uLastBone);
    virtual void OnAnimationDestroyed();

    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    s32 GetUpdateSlot() const { return m_iUpdateSlot; }
    s32 GetBoneDataSlot() const { return m_iBoneDataSlot; }

protected:
    // Null once the animation is gone: derived classes test it.
    Kelto_Animation* m_pxAnimation;
    s32 m_iUpdateSlot;
    s32 m_iBoneDataSlot;
};

#endif
