#ifndef TALMOR_ACTOR_ANIMATIONHANDLER_H
#define TALMOR_ACTOR_ANIMATIONHANDLER_H

// The base of every client actor's animation handler: it lays out the fixed top of the actor's
// controller tree (a root group for the movement states with the states group inside it, a root
// group for firing and one for weapons), makes controllers by animation hash, plays one full-body
// action animation at a time, keeps the pending request to rebuild the states group, owns the
// actor's fidget handler and drives it and the body rig every frame. The derived handler makes the
// animation from the actor's skins and chooses the animations of each anim state.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController_Group;
class Talmor_Actor_AnimStateData;
class Talmor_Actor_FidgetAnimHandler;
class Talmor_Animation_BodyRig;
class Talmor_ClientEntity_Actor;

class Talmor_Actor_AnimationHandler
{
public:
    // The pending rebuild of the states group.
    struct StatesGroupRequest
    {
        enum : u32
        {
            FLAG_SYNCHRONISE = 0x1,
            FLAG_BLEND_TIME = 0x2,
            FLAG_REBUILD = 0x4,
            FLAG_VALUE = 0x8,
        };
        f32 m_fBlendTime = 0.0f;
        u32 m_uValue = 0;
        u32 m_uFlags = 0;
    };

    enum : u32
    {
        HANDLER_FLAG_UPDATED = 0x2,
    };

    static constexpr u32 uROOT_STATES_GROUP_HASH = 0x571C179B;  // "RootStatesGroup"
    static constexpr u32 uSTATES_GROUP_HASH = 0x7CED99BD;       // "StatesGroup"
    static constexpr u32 uROOT_FIRING_GROUP_HASH = 0x97A508EC;  // "FiringGroup"
    static constexpr u32 uROOT_WEAPON_GROUP_HASH = 0xE92425E3;  // "WeaponGroup"
    static constexpr u32 uWEAPON_PLACEHOLDER_ANIM_HASH = 0x2370C850;
    static constexpr u32 uEYES_MARKER_HASH = 0x002FBC62;        // "Eyes"
    static constexpr u32 uACTION_RESUME_EVENT_BIT = 0x80000000u;
    static constexpr u32 uACTION_FLAGS = 0x1C00005;
    static constexpr u32 uACTION_PRIORITY = 0x100;
    static constexpr f32 fACTION_TWEEN_TIME = 0.2f;

    explicit Talmor_Actor_AnimationHandler(Talmor_ClientEntity_Actor* pxActor);
    virtual ~Talmor_Actor_AnimationHandler();
    Talmor_Actor_AnimationHandler(const Talmor_Actor_AnimationHandler&) = delete;
    Talmor_Actor_AnimationHandler& operator=(const Talmor_Actor_AnimationHandler&) = delete;

    virtual void Initialise();
    virtual void Shutdown();
    virtual bool IsRagdoll() { return false; }
    virtual bool CreateSkinnedAnimation() = 0;
    virtual void ClearActionAnimation() { m_uActionAnimationHash = 0; }
    virtual void Update();
    virtual void UpdateRagdollAnimation() {}
    virtual void RenderDebugInfoAt(const Kelto_Vector_3& /*xScreenPosition*/) {}
    virtual void RenderDebugInfo();
    virtual bool GetCameraMarkerTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    virtual void PlayStateAnimations(const Talmor_Actor_AnimStateData* pxStateData,
                                     const Talmor_Actor_AnimStateData* pxSecondStateData, bool bFirst,
                                     f32 fBlendFactor, f32 fValue, f32 fTweenTime, bool bSecond) = 0;
    virtual void PauseStateAnimations() = 0;
    virtual void ResumeStateAnimations() = 0;
    virtual bool IsRegionAnimationFinished() = 0;
    virtual bool SetStateAnimationsFlag() = 0;
    virtual const Talmor_Actor_AnimStateData* GetCurrentAnimStateData() = 0;
    virtual const Talmor_Actor_AnimStateData* GetRegionAnimStateData(u32 /*uWeaponHash*/, u32 /*uAimingState*/,
                                                                     u32 /*uMoveState*/, u32 /*uMoveSpeed*/,
                                                                     u32 /*uBlendRegion*/, u32 /*uAnimIndex*/)
    {
        return nullptr;
    }
    virtual void AttachAnimationBuffer() {}
    virtual void DetachAnimationBuffer() {}
    virtual u32 GetRegionAnimationEventFlags() { return 0; }
    virtual Kelto_AnimationController_Group* GetActiveSpeedGroup() { return nullptr; }
    virtual void PlayStatePoseAnimations(const Talmor_Actor_AnimStateData* /*pxStateData*/,
                                         Kelto_AnimationController_Group* /*pxGroup*/, bool /*bFlag*/)
    {
    }

    // Controllers. The caller hands the blend over in every case.
    u32 CreateAnimation(u32 uFlags, u32 uPriority, u32 uAnimationHash, Kelto_AnimationBlend* pxBlend,
                        Kelto_AnimationController_Group* pxParent, f32 fStartTime);
    // The action animation plays at the animation's root unless a group is given.
    bool PlayActionAnimation(u32 uAnimationHash, bool bFromResumeTime,
                             Kelto_AnimationController_Group* pxParent = nullptr);
    void StopActionAnimation();
    bool IsActionAnimationPlaying() const;
    f32 GetActionAnimationTime() const;
    bool IsFirstItemAnimationPlaying() const;
    bool HasSecondItemAnimationTimeLeft() const;
    void RecreateStatesGroup(f32 fTweenTime, bool bSynchronise, bool bAnimated);
    // Any of the three flinch groups exists.
    bool IsFlinching() const;

    // The states-group request.
    void SetStatesBlendTimeRequest(f32 fTime);
    void RequestStatesRebuild(bool bSynchronise);
    void SetStatesRequestValue(u32 uValue);
    bool HasStatesRequest() const;
    StatesGroupRequest& GetStatesRequest() { return m_xStatesRequest; }

    bool CanPlayStateAnimations() const;
    void UpdateFidget();

    u32 GetStatesGroupHash() const { return m_uStatesGroupHash; }
    u32 GetRootStatesGroupHash() const { return m_uRootStatesGroupHash; }
    u32 GetRootFiringGroupHash() const { return m_uRootFiringGroupHash; }
    u32 GetRootWeaponGroupHash() const { return m_uRootWeaponGroupHash; }
    u32 GetActionAnimationHash() const { return m_uActionAnimationHash; }
    f32 GetActionResumeTime() const { return m_fActionResumeTime; }
    u32 GetTweenGroupHash() const { return m_uTweenGroupHash; }
    u32 GetHandlerFlags() const { return m_uHandlerFlags; }
    u32 GetEntityGuid() const { return m_uEntityGuid; }
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    Talmor_Animation_BodyRig* GetBodyRig() const { return m_pxBodyRig; }
    Talmor_Actor_FidgetAnimHandler* GetFidgetAnimHandler() const { return m_pxFidgetAnimHandler; }
    Talmor_ClientEntity_Actor* GetActor() const { return m_pxActor; }

    // "Animation.SetDebugGuidToLocalPlayerGuid".
    static bool Command_SetDebugGuidToLocalPlayerGuid(bool bHelp);
    static bool IsRenderPlayerDebugInfoOn();
    static u32 GetNumLiveHandlers();

protected:
    Kelto_Animation* m_pxAnimation;
    Talmor_Animation_BodyRig* m_pxBodyRig;
    Talmor_Actor_FidgetAnimHandler* m_pxFidgetAnimHandler;
    u32 m_uEntityGuid;
    Talmor_ClientEntity_Actor* m_pxActor;
    u32 m_uBodySkinHash;
    u32 m_uRootStatesGroupHash;
    u32 m_uStatesGroupHash;
    u32 m_uRootFiringGroupHash;
    u32 m_uRootWeaponGroupHash;
    u32 m_auDerivedWords[3];
    u32 m_auFlinchGroupHashes[3];
    u32 m_uTweenGroupHash;
    u32 m_uFirstItemAnimationHash;
    u32 m_uSecondItemAnimationHash;
    u32 m_uActionAnimationHash;
    u32 m_uDerivedWord;
    f32 m_fActionResumeTime;
    u32 m_uHandlerFlags;
    StatesGroupRequest m_xStatesRequest;
    // Set once the actor's skin instance owns the animation; a handler whose animation was never handed
    // over (set-up ended early) still deletes it itself.
    bool m_bAnimationHandedOver;

private:
    // The face animation of the hash, when the actor has a face and the animation exists.
    void PlayFaceAnimation(u32 uAnimationHash);
    bool IsControllerPlaying(u32 uHash) const;
};

#endif
