#ifndef TALMOR_ANIMATIONBLEND_GROUPTWEEN_H
#define TALMOR_ANIMATIONBLEND_GROUPTWEEN_H

// The blend the game puts in front of the controller groups it makes: the group fades in while
// one of its children is still live and fades out once none is, continuing from the weight it
// has, so a group whose animations come and go never jumps. Main thread only.

#include "kelto/independent/animation/kelto_animationblend.h"

class Talmor_AnimationBlend_GroupTween : public Kelto_AnimationBlend_AnimatedTween
{
public:
    // bPlayOnTweenIn: the group is told to play as its fade-in starts.
    // bLiveNeedsTweenOutTime: a child counts as live only while it has at least the fade-out left.
    // bKeepSiblings: the group's siblings are not told they were overridden once it is in.
    Talmor_AnimationBlend_GroupTween(f32 fTweenIn, bool bSynchronise, bool bPlayOnTweenIn,
                                     bool bLiveNeedsTweenOutTime, bool bKeepSiblings);
    Talmor_AnimationBlend_GroupTween(f32 fTweenIn, f32 fTweenOut, bool bSynchronise, bool bPlayOnTweenIn,
                                     bool bLiveNeedsTweenOutTime, bool bKeepSiblings);

    void Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious) override;
    Kelto_AnimationBlend* Clone() const override;
    void DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                    const char* szLogFile) const override;
    bool OnStateEntry(u32 uState, Kelto_AnimationController* pxController) override;

    bool GetPlayOnTweenIn() const { return m_bPlayOnTweenIn; }
    bool GetLiveNeedsTweenOutTime() const { return m_bLiveNeedsTweenOutTime; }
    bool GetKeepSiblings() const { return m_bKeepSiblings; }
    bool IsResumedFromTweenOut() const { return m_bResumedFromTweenOut; }

protected:
    const char* GetKindName() const override { return "Group Tween"; }

private:
    // The group this blend leads into, found by its own hash ID in its animation.
    Kelto_AnimationController_Group* FindOwnGroup() const;
    bool HasLiveChild(const Kelto_AnimationController_Group& xGroup) const;
    // Enters a state at once, as the fade asks; false when it was refused.
    bool EnterNow(u32 uState, Kelto_AnimationController* pxPrevious);

    bool m_bPlayOnTweenIn;
    bool m_bLiveNeedsTweenOutTime;
    bool m_bKeepSiblings;
    bool m_bResumedFromTweenOut;
};

// The name the actor handlers and the moves use for it.
using Talmor_AnimationBlend = Talmor_AnimationBlend_GroupTween;

#endif
