/*
 * Adapts one Kelto_Animation to the Kelto_MoveAnimation interface, so that move code drives
 * animation without holding pointers to controllers. The controller and group calls act on
 * playback and name their target by a u32, while the hierarchy and root queries name an animation
 * by its hash and take no controller. The adapter's one data member is the reference bound at
 * construction.
 */
#ifndef KELTO_MOVEANIMATION_ANIMATIONINSTANCE_H
#define KELTO_MOVEANIMATION_ANIMATIONINSTANCE_H

// Moves play their animations on an animation instance through this: controllers by hash ID
// in the instance's controller tree, their blends, and the hierarchy animations of the
// animation system, whose root motion is read in skin 0's space.

#include "kelto/independent/entity/physicalobject/moves/kelto_moveanimation.h"

// Declarations are enough here, as the header uses these types just through pointers and
// references. Code that calls into them needs their full headers.
class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController_Animation;
class Kelto_HierarchyAnim;

class Kelto_MoveAnimation_AnimationInstance : public Kelto_MoveAnimation
{
public:
    // The instance must outlive the adapter.
    explicit Kelto_MoveAnimation_AnimationInstance(Kelto_Animation& rxAnimation) : m_rxAnimation(rxAnimation) {}

    // Hands out a mutable instance even from a const adapter: const covers the reference, not the
    // object behind it.
    Kelto_Animation& GetAnimation() const { return m_rxAnimation; }

    bool HasControllerGroup(u32 uGroupHash) override;
    // The flags, priority and hash come in another order here than in AddControllerGroup, and u32
    // arguments swap without a compile error, so check the order at each call.
    u32 AddController(u32 uFlags, s32 iPriority, u32 uAnimHash, const Kelto_MoveAnimation_Blend& xBlend,
                      u32 uGroupHash) override;
    bool HasController(u32 uController) override;
    bool ControllerHasHierarchyAnim(u32 uController) override;
    void DestroyController(u32 uController) override;
    u32 GetControllerFlags(u32 uController) override;
    void SetControllerFlags(u32 uController, u32 uFlags) override;
    bool IsControllerFinished(u32 uController) override;
    void SetControllerFinished(u32 uController) override;
    void SetControllerDuration(u32 uController, f32 fSeconds) override;
    void SetControllerRange(u32 uController, f32 fStart, f32 fEnd) override;
    void PlayController(u32 uController) override;
    f32 GetControllerParametricTime(u32 uController) override;
    void SetControllerParametricTime(u32 uController, f32 fTime) override;
    bool GetControllerBlendWeight(u32 uController, f32& rfWeight) override;
    void StartControllerTweenOut(u32 uController, f32 fSeconds, f32 fWeight) override;
    void RefreshControllerTween(u32 uController, f32 fTweenIn, f32 fTweenOut) override;
    u32 GetBlendedFromController(u32 uController) override;
    u32 GetControllerActiveTags(u32 uController) override;
    f32 GetControllerDuration(u32 uController) override;
    f32 GetControllerRemainingTime(u32 uController) override;
    void SetControllerTargetTimer(u32 uController, f32 fTime) override;
    bool GetControllerTweenOut(u32 uController, f32& rfSeconds) override;
    void SetControllerBlendWeight(u32 uController, f32 fWeight) override;
    u32 GetControllerGroup(u32 uController) override;
    u32 AddControllerGroup(u32 uGroupHash, u32 uFlags, s32 iPriority, const Kelto_MoveAnimation_Blend& xBlend,
                            u32 uParentGroupHash, const char* szName) override;
    void RefreshGroupTween(u32 uGroupHash, f32 fTweenIn, f32 fTweenOut) override;

    // From here on the u32 is an animation's hash, not a controller. The two share a type, so the
    // compiler accepts one in place of the other.
    bool HasHierarchyAnim(u32 uAnimHash) override;
    f32 GetHierarchyAnimLength(u32 uAnimHash) override;
    bool GetHierarchyAnimTagRange(u32 uAnimHash, u32 uTagBits, f32& rfStart, f32& rfEnd) override;
    bool HasSkin() override;
    bool GetRootTransform(u32 uAnimHash, f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) override;
    bool GetRootVelocity(u32 uAnimHash, f32 fTime, f32 fLength, Kelto_AVector3& rxVelocity) override;
    bool GetRootAngularVelocity(u32 uAnimHash, f32 fTime, f32 fLength, Kelto_AVector3& rxAxis,
                                f32& rfRate) override;
    bool GetRootBoneOrientation(u32 uAnimHash, f32 fTime, Kelto_Quat& rxOrientation) override;

    // The blend a move's blend description makes (owned by the caller).
    static Kelto_AnimationBlend* MakeBlend(const Kelto_MoveAnimation_Blend& xBlend);

private:
    Kelto_AnimationController_Animation* FindController(u32 uController) const;

    // Being a reference, it cannot be rebound, which also rules out assigning one adapter to
    // another. A different instance needs a new adapter.
    Kelto_Animation& m_rxAnimation;
};

#endif
