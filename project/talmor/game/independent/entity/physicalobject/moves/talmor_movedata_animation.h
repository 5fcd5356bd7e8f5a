#ifndef TALMOR_MOVEDATA_ANIMATION_H
#define TALMOR_MOVEDATA_ANIMATION_H

// The animation track of an actor's move. Beyond the engine track it can play the move's
// animation inside the actor's states group (so the locomotion is held underneath it), blend in
// a frozen relaxed pose from the actor's animation-state data over the part of the animation a
// tag range marks, and let a states-group move end its track while only its early tween-out is
// left. One belongs to one move, which reconfigures it for every start.

#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"

class Talmor_Actor_AnimationHandler;
class Talmor_Actor_AnimStateData;
class Talmor_ClientEntity_Actor;

class Talmor_MoveData_Animation : public Kelto_MoveData_Animation
{
public:
    // Tag bit of the range over which the relaxed pose is blended in.
    static constexpr u32 uRELAXED_RANGE_TAG = 0x80000;
    static constexpr u32 uRELAXED_GROUP_HASH = 0xAC1BFD49;
    static constexpr u32 uRELAXED_GROUP_FLAGS = 15;
    static constexpr s32 iHELD_PRIORITY = 0x30000;
    static constexpr u32 uRELAXED_CONTROLLER_FLAGS = 0x8000D;
    static constexpr s32 iRELAXED_CONTROLLER_PRIORITY = 0x28000;

    struct AnimStateReference
    {
        u32 m_uMoveSpeed = 0;
        u32 m_uAimingState = 0;
        u32 m_uMoveState = 0;
        u32 m_uBlendRegion = 0;
        u32 m_uAnimationIndex = 0;
        bool m_bValid = false;
    };

    Talmor_MoveData_Animation(Talmor_ClientEntity_Actor* pxActor, u32 uAnimHash, u32 uControllerFlags, s32 iPriority,
                              u32 uControllerGroupHash);

    void Reset() override;
    bool Start(bool bLoop, Kelto_MoveAnimation* pxAnimation) override;
    bool Update(f32 fFrameTime) override;
    void End() override;
    void RefreshTweenDurations() override;

    void AddControllerFlags(u32 uFlags) { m_uControllerFlags |= uFlags; }
    void ClearControllerFlags(u32 uFlags) { m_uControllerFlags &= ~uFlags; }
    void SetPriority(s32 iPriority) { m_iPriority = iPriority; }
    void SetGroupHash(u32 uGroupHash) { m_uControllerGroupHash = uGroupHash; }
    void SetEarlyTweenOut(bool bSet) { SetOption(FLAG_ANIMATED_TWEEN, bSet); }
    void SetWaitForAnimation(bool bSet) { SetOption(FLAG_RUN_UNTIL_FINISHED, bSet); }
    void SetHoldAtEnd(bool bSet) { SetOption(FLAG_KEEP_CONTROLLER, bSet); }
    void SetOption3(bool bSet) { SetOption(FLAG_NO_FLAGS_1400000, bSet); }
    void SetOption4(bool bSet) { SetOption(FLAG_NO_FLAGS_1800000, bSet); }
    void SetTween(f32 fTweenIn, f32 fTweenOut, bool bEarly)
    {
        m_fTweenInDuration = fTweenIn;
        m_fTweenOutDuration = fTweenOut;
        SetEarlyTweenOut(bEarly);
    }
    void SetTimeRange(f32 fStart, f32 fEnd)
    {
        m_fStartTime = fStart;
        m_fEndTime = fEnd;
    }
    void SetPlayInStatesGroup(bool bSet) { m_bPlayInStatesGroup = bSet; }
    void SetAnimStateReference(u32 uMoveSpeed, u32 uAimingState, u32 uMoveState, u32 uBlendRegion, u32 uAnimIndex);

    bool IsEarlyTweenOut() const { return (m_uFlags & FLAG_ANIMATED_TWEEN) != 0; }
    bool IsHoldAtEnd() const { return (m_uFlags & FLAG_KEEP_CONTROLLER) != 0; }
    bool PlaysInStatesGroup() const { return m_bPlayInStatesGroup; }
    const AnimStateReference& GetAnimStateReference() const { return m_xAnimStateReference; }
    // The entry of the actor's animation-state data the reference names; null without a valid
    // reference, an animation handler or a current weapon (the data is per weapon).
    const Talmor_Actor_AnimStateData* GetAnimStateEntry() const;
    Talmor_ClientEntity_Actor* GetActor() const { return m_pxActor; }
    u32 GetRelaxedControllerHash() const { return m_uRelaxedControllerHash; }
    f32 GetRelaxedFadeInEnd() const { return m_fRelaxedFadeInEnd; }
    f32 GetRelaxedFadeOutStart() const { return m_fRelaxedFadeOutStart; }

    // The controller flags Start gives the main controller.
    u32 BuildControllerFlags(bool bLoop, bool bHold) const;

private:
    void SetOption(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    Talmor_Actor_AnimationHandler* GetHandler() const;
    const Talmor_Actor_AnimStateData* GetOverlayEntry() const;
    void CreateOverlayAnims(Kelto_MoveAnimation& rxAnimation, u32 uGroupHash, bool bRelaxedHere) const;

    Talmor_ClientEntity_Actor* m_pxActor;
    AnimStateReference m_xAnimStateReference;
    bool m_bPlayInStatesGroup;
    u32 m_uRelaxedControllerHash;
    f32 m_fRelaxedFadeInEnd;
    f32 m_fRelaxedFadeOutStart;
};

#endif
