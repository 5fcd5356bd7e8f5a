#ifndef TALMOR_VERTEBRATE_ANIMATIONHANDLER_H
#define TALMOR_VERTEBRATE_ANIMATIONHANDLER_H

// The skeleton animation of a human actor (player or AI soldier): its skins, the hand-over to and
// from a ragdoll, idle moods, the locomotion blend of walk cycles by speed and direction, the
// choice of move and aiming state with the tweens between them, and the snapshot of the whole
// state that the bullet camera rebuilds elsewhere. The rules that decide (the speed blend, the
// region search, the state choices, the ragdoll settings) are plain functions of their inputs, so
// that the handler only gathers the actor's state for them.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

class Kelto_Animation_IK_Solver;
class Kelto_AnimationController_Group;
class Kelto_Blueprint;
class Kelto_FacialAnimation_AnimationHandler_Entity;
class Kelto_Physics_RagdollAnimation;
class Kelto_Ragdoll_Wrapper;
class Talmor_Actor_AnimStateData;
class Talmor_Vertebrate_AnimationState;
class Vesk_GS2_AnimSequenceData_Handler;

class Talmor_Vertebrate_AnimationHandler : public Talmor_Actor_AnimationHandler,
                                           public Talmor_ClientActor_AnimationHandler
{
public:
    // ---- Locomotion (speed layers and blend regions) ----

    // Rates per second by [from speed][to speed]; the diagonal is never read.
    enum RateTable : u32
    {
        RATES_DEFAULT = 0,
        RATES_FIRING = 1,
        RATES_STOPPING = 2,
        RATES_AI_DEFAULT = 3,
        RATES_AI_FIRING = 4,
        RATES_AI_STOPPING = 5,
        NUM_RATE_TABLES = 6,
    };
    static f32 GetBlendRate(u32 uTable, u32 uFrom, u32 uTo);

    // The two speed layers and the weight of the upper one.
    struct SpeedBlend
    {
        s32 m_iLower = 0;
        s32 m_iUpper = 1;
        f32 m_fWeight = 0.0f;
    };
    struct SpeedBlendInputs
    {
        s32 m_iTarget = 0;
        f32 m_fTime = 0.0f;
        bool m_bSnap = false;
        bool m_bStop = false;
        bool m_bAI = false;
        bool m_bFiring = false;
    };
    // Moves the blend towards the target speed over the time, one layer pair at a time.
    static void StepSpeedBlend(SpeedBlend& rxBlend, const SpeedBlendInputs& xInputs);

    // Angles on the circle: whether x lies in the arc from a to b, and where in it.
    static bool IsAngleInArc(f32 x, f32 a, f32 b);
    static f32 GetArcFraction(f32 x, f32 a, f32 b);
    static f32 WrapAngle(f32 fAngle); // into [-pi, pi)

    // One region that holds an angle.
    struct RegionFound
    {
        s32 m_iRegion = -1;
        s32 m_iInterval = -1;
        f32 m_fFraction = 0.0f;
        bool m_bInTween = false;
        bool m_bCurrent = false;
        bool m_bPrevious = false;
    };
    // The regions (at most two) of the entry that hold the angle; reports a badly made entry.
    static u32 FindRegions(const Talmor_Actor_AnimStateData& xEntry, f32 fAngle, s32 iCurrentRegion,
                           s32 iPreviousRegion, RegionFound (&raxFound)[2], u32 uEntityGuid);
    // The region a transition starts in: the second when its tween arc holds the angle, else the
    // first; keeping the region, the current one when neither tween arc holds it and it was found.
    static s32 PickTransitionRegion(const RegionFound* pxFound, u32 uNumFound, bool bKeepRegion, s32 iCurrentRegion,
                                    s32* piInterval);
    // The blueprint key of a transition ("intoMediumRegion02Anim01"); a region of -1 names the speed only.
    static void BuildTransitionKey(char* szBuffer, u32 uBufferSize, u32 uSpeed, s32 iRegion, s32 iInterval,
                                   bool bHigh);

    // Turn weights follow the heading's angular speed.
    struct TurnWeights
    {
        f32 m_fPreviousHeading = 0.0f;
        f32 m_fLeft = 0.0f;
        f32 m_fRight = 0.0f;
    };
    static void StepTurnWeights(TurnWeights& rxWeights, f32 fHeading, f32 fTime);
    // The body's yaw (Kelto_Maths::EulerYawOf) that the turn weights follow, asked of every actor every frame: a
    // body that has not turned asks it of the same orientation again, and the arctangent is the dearest step of a
    // locomotion update. The last answer is kept with the elements it was found from, compared bit for bit.
    class KnownYaw
    {
    public:
        f32 Get(const Kelto_Matrix_3x3& xOrientation);

    private:
        u32 m_auAskedOf[7] = {};
        f32 m_fYaw = 0.0f;
        bool m_bKnown = false;
    };
    // The move angle of a direction in the actor's frame, in (-2pi, 0].
    static f32 GetMoveAngleOfDirection(f32 fX, f32 fZ);
    // Whether a torso reaction to a hit at the location turns the hit direction round: the location's body-part
    // type (the actor's hit region) is 10, 11 or 12.
    static bool ReversesTorsoReaction(s32 iHitLocation);

    // ---- States ----

    struct MoveStateInputs
    {
        u32 m_uStance = 2; // 0 crouch, 1 prone, 2 stand, 3 incapacitated
        bool m_bCarryingBody = false;
        bool m_bBeingCarried = false;
        bool m_bHasMovementState = false;
        bool m_bEmerging = false;      // movement state 4, 5 or 6
        bool m_bMovementState8or9 = false;
        u32 m_uCoverSide = 0;
        s32 m_iWantedSpeed = 0;
        bool m_bHighCrouchFits = false;
        u32 m_uStateBits = 0;
        bool m_bAI = false;
        bool m_bOnTurret = false;
        u32 m_uAlertState = 0;
    };
    static u32 ChooseMoveState(const MoveStateInputs& xInputs);

    struct AimingStateInputs
    {
        bool m_bAI = false;
        bool m_bIncapacitated = false;
        bool m_bWeaponSpecialMode = false;
        bool m_bAiming = false;
        bool m_bBehaviourFlag = false; // actor flag bit 27
        u32 m_uAlertState = 0;
        s32 m_iWantedSpeed = 0;
        bool m_bOnTurret = false;
        bool m_bFlinching = false;
    };
    static u32 ChooseAimingState(const AimingStateInputs& xInputs);

    // A move-state change with no request pending: the tween the states group is rebuilt with (and
    // the actor given as its stance tween), -1 when it is not rebuilt; rfTween becomes 0.15 where a
    // playing move or a forced state tweens into or out of cover.
    struct StanceTweenInputs
    {
        u32 m_uOldMoveState = 0;
        u32 m_uNewMoveState = 0;
        bool m_bPlayingMove = false;
        bool m_bForcedState = false; // actor flag bit 14
        bool m_bAiming = false;
        bool m_bLowerIdle = false;
        f32 m_fSpeedWeight = 0.0f;
    };
    static f32 ChooseStanceTween(const StanceTweenInputs& xInputs, f32& rfTween);
    static bool IsCoverMoveState(u32 uMoveState) { return uMoveState >= 3 && uMoveState <= 5; }

    // ---- Ragdoll, moods and inverse kinematics ----

    static constexpr u32 uRAGDOLL_PRIORITY = 10;
    static constexpr u32 uRAGDOLL_PRIORITY_DEAD = 1000;
    static constexpr u32 uRAGDOLL_PRIORITY_FORCED = 10000;
    static constexpr f32 fRAGDOLL_VELOCITY_SCALE = 0.3f;
    static u32 ChooseRagdollPriority(u32 uBase, bool bDeadOrFlag8, bool bFlag26);
    static f32 GetRagdollDamping(f32 fTimeScale);
    // The ragdoll flags the hand-over sets: impact reports from the world, no collisions with other
    // ragdolls.
    static constexpr u32 uRAGDOLL_HANDOVER_FLAGS = 0x4 | 0x200;
    // The vertical lift of every bone as the removal ratio falls.
    static f32 GetRagdollFollowLift(f32 fPreviousRatio, f32 fCurrentRatio) { return (fPreviousRatio - fCurrentRatio) * 1.0f; }

    // The mood wanted from the alert state; flag bit 27 asks for 2 and turns into 3 once mood 2's
    // animation has ended.
    static s32 ChooseMood(u32 uAlertState, bool bBehaviourFlag, s32 iLastMood, bool bMoodAnimationDone);
    static constexpr f32 fMOOD_TIME = 10.0f;
    static constexpr u32 uMOOD_GROUP_HASH = 0xE4142E50;
    static constexpr u32 uMOOD_GROUP_FLAGS = 5;
    static constexpr u32 uMOOD_GROUP_PRIORITY = 0x6000;
    // The actor blueprint names its mood choices (a blueprint of this type) under this key; the
    // choices name one list per mood, each list a blueprint of the same type holding
    // "NumberOfVersions" and the animations "Anim1", "Anim2" and on.
    static constexpr u32 uMOOD_CHOICE_KEY = 0xA8D34B0F;
    static constexpr u32 uMOOD_ALERT_LIST_KEY = 0xE98C4E0A;
    static const char* const szMOOD_CHOICE_TYPE;
    // The mood's list in the choice blueprint, and one animation drawn from it (0 when none).
    static u32 GetMoodListKey(s32 iMood);
    static u32 ChooseMoodAnimation(const Kelto_Blueprint* pxActorBlueprint, s32 iMood);
    static constexpr s32 iMOOD_NONE = 4;
    static constexpr u32 uSTAGGER_TIME_KEY = 0x15BDDBFA;
    static constexpr u32 uDISABLED_SKIN_ELEMENTS_KEY = 0x57D947D9;
    // The list's entries are numbered from "01", as the game's other blueprint lists.
    static constexpr u32 uDISABLED_SKIN_ELEMENTS_DIGITS = 2;

    struct IKInputs
    {
        u32 m_uMoveState = 0;
        u32 m_uPreviousMoveState = 0;
        bool m_bForceRefresh = false;
        bool m_bFallingFlag = false; // actor flag bit 6
        bool m_bProne = false;
        bool m_bOnTurret = false;
        bool m_bCarryingBody = false;
        u32 m_uControllerFlags = 0;
    };
    static bool ShouldRefreshIK(const IKInputs& xInputs);
    static bool AreLegsSuppressed(const IKInputs& xInputs);
    static constexpr u32 uIK_TEMPLATE_HASH = 0x53E0C50C;
    static constexpr f32 fIK_LEG_CHAIN_VALUE = 0.65f;
    static constexpr u16 uIK_LEG_PROBE_CLASS = 0x8001;
    static s32 GetIKChainKey(u32 uChain); // 0 LeftLeg, 1 RightLeg, 2 LeftArm, 3 RightArm

    // The solver the handler owns; the animation runs it only while IK is on (attached as the
    // animation's bone modifier at weight 1; detached at weight 0).
    Kelto_Animation_IK_Solver* GetIKSolver() const { return m_pxIKSolver; }
    void AttachAnimationBuffer() override;
    void DetachAnimationBuffer() override;
    // Rebuilds the chains when the change of move state asks for it (or force-state-refresh is set).
    void RefreshIK(u32 uMoveState, u32 uPreviousMoveState);
    // Chains enabled and targeted for this frame; a rebuild also drops unwanted chains at once.
    void MaintainIKChains(bool bRebuild);
    void ForceIKRefresh();

    // The actor's move and aiming states this frame, from its stance, movement state and alert.
    u32 GetMoveState();
    u32 GetAimingState();
    // Each frame: the direction of travel, the target speed and the speed blend, then the entries
    // of the states for both speed layers.
    void UpdateLocomotion();
    // Switches off the skin elements the actor's blueprint lists (negative entries name none).
    void DisableBlueprintSkinElements();
    // The current animation state's name (aiming state, move state and wanted speed) for reports,
    // cut to the buffer.
    void GetStateName(char* szBuffer, u32 uBufferSize) const;
    // Starts the movement-state transition move into the entry's speed at the angle, when the
    // actor's moves blueprint names an animation for it; keeping the region, only a change of the
    // dominant layer's region does. True when the move start was handed to the actor.
    bool TryStartTransition(const Kelto_Blueprint& xMoves, const Talmor_Actor_AnimStateData& xEntry, f32 fAngle,
                            s32 iSpeed, bool bKeepRegion, u32 uAimingState, u32 uMoveState);
    // The frame's transition step: the stop's speeds first, then the speeds between the target and
    // the dominant layer's, then a change of region at the dominant speed.
    void StartLocomotionTransition(s32 iRawSpeed, f32 fRawAngle, s32 iTarget, bool bStop);
    void UpdateStates();
    const Kelto_Vector_3& GetTravelDirection() const { return m_xDirection; }
    f32 GetMoveAngle() const { return m_fMoveAngle; }

    // ---- Console items ----

    // The handler's six variables, the fidget handler's two and the 34 blend rates.
    static void RegisterConsoleItems();
    static f32 GetCoverChangeTweenTime();
    static f32 GetStanceChangeTweenTimeMoving();
    static f32 GetStanceChangeTweenTimeIdle();
    static f32 GetRehitFlinchWeight();
    static f32 GetFlinchWhileFiringWeight();
    static f32 GetIKRootBoneMaxMovement();

    // ---- The handler ----

    explicit Talmor_Vertebrate_AnimationHandler(Talmor_ClientEntity_Actor* pxActor);
    ~Talmor_Vertebrate_AnimationHandler() override;

    void Initialise() override;
    void Shutdown() override;
    void Update() override;
    bool CreateSkinnedAnimation() override;
    void PlayStateAnimations(const Talmor_Actor_AnimStateData* pxLower, const Talmor_Actor_AnimStateData* pxUpper,
                             bool bExtraFlag, f32 fSpeedWeight, f32 fMoveAngle, f32 fTweenTime,
                             bool bKeepPhase) override;
    void PauseStateAnimations() override;
    void ResumeStateAnimations() override;
    bool IsRegionAnimationFinished() override;
    bool SetStateAnimationsFlag() override;
    const Talmor_Actor_AnimStateData* GetCurrentAnimStateData() override;
    u32 GetRegionAnimationEventFlags() override;

    // The skin slot's hash as SetupSkins stored it.
    u32 GetSkinHash(u32 uSlot) const { return uSlot < 2 ? m_auSkinHashes[uSlot] : 0; }
    // Sets the skins of the animation from the two hashes; creates the animation from slot 0 when
    // there is none.
    void SetupSkinsFrom(u32 uSkin0, u32 uSkin1);

    // ---- Ragdoll ----

    // The ragdoll sees the animation through a view the animation core makes over it; the view
    // outlives the ragdoll. Without a source no actor can go ragdoll.
    typedef Kelto_Physics_RagdollAnimation* (*RagdollAnimationSource)(Kelto_Animation& rxAnimation);
    static void SetRagdollAnimationSource(RagdollAnimationSource pfnSource);
    static RagdollAnimationSource GetRagdollAnimationSource();

    // Everything StartRagdoll needs is there: the blueprint's ragdoll resource, the animation with
    // skin 0 and a pose, and the view the ragdoll reads it through.
    bool CanStartRagdoll();
    bool StartRagdoll(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void StopRagdoll(bool bKeep);
    void FollowRagdoll();
    void UpdateRagdollAnimation() override;
    bool IsRagdollFading();
    void ActivateRagdollBody();
    void DeactivateRagdollBody();
    bool IsRagdollBodyActive() override;
    s32 GetRagdollOwnerId() const { return m_iRagdollOwnerId; }
    Kelto_Ragdoll_Wrapper* FindRagdollWrapper() const;
    f32 GetPreviousRemovalRatio() const { return m_fPreviousRemovalRatio; }
    // A flinch group exists, or the one-shot animation has not finished: the body still moves by
    // its animations.
    bool IsPlayingBodyAnimations();
    // Where the marker of the actor will be at a point (0..1) of an animation, posed on a copy
    // of the actor's skins; the actor's own placement when the marker is missing (false).
    bool PoseAtTime(u32 uAnimationHash, f32 fTime, u32 uMarkerHash, bool bPlainTween, bool bKeepRigYaw,
                    Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);

    // ---- What the client actor asks of its animation handler ----

    bool IsRagdoll() override;
    bool MakeRagdoll(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    s32 GetRagdollID() override { return m_iRagdollOwnerId; }
    void SetNotRagdoll() override { StopRagdoll(false); }
    bool IsRagdollActive() override;
    void SetRagdollActive(bool bActive) override;
    bool StartRecoveryAnimation(u32 uAnimationHash, const Kelto_Vector_3& xPosition,
                                const Kelto_Matrix_3x3& xOrientation, const void* pxPose) override;
    bool HasAnimation() override { return m_pxAnimation != nullptr; }
    // The body rig's turns on the spot play among the state's own animations: a new state tweens them out
    // with the rest.
    u32 GetAnimationGroupHash() override { return m_uStatesGroupHash; }
    u32 GetControllerFlags() override;
    u32 GetEventFlags() override { return GetRegionAnimationEventFlags(); }
    void ClearRootGroupTween() override;
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override;
    bool GetRootDeltaRotation(Kelto_Quat& rxRotation) override;
    bool IsSkinSlotUsed(u32 uSlot) override;
    void SetSkin(u32 uSlot, u32 uSkinHash) override;
    void ClearSkin(u32 uSlot) override;
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32 uAnimationHash) override;
    u32 GetStateIndex() override { return static_cast<u32>(m_iMoveState); }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData& rxData) override;
    void PlayDeathPair(u32 uFirst, u32 uSecond) override;
    // The actor's arguments in their places: torso only, strong, legs allowed.
    bool PlayFlinch(s32 iHitPart, f32 fWeight, const Kelto_Vector_3& xDirection, bool bTorsoOnly, bool bStrong,
                    bool bAllowLegs) override
    {
        return PlayHitFlinch(iHitPart, fWeight, xDirection, bTorsoOnly, bStrong, bAllowLegs);
    }
    void StartDeathAnimation(u32 uAnimationHash) override;
    void PlayVehicleHitReaction(u32 uFirst, u32 uSecond) override;
    void StartHitBlend(s32 iHitPart, f32 fWeight) override;
    void SetFirstSkinHitWeight(f32 fWeight) override;

    // A hit turned into partial-body reactions (arms, legs, torso, head) and a stagger, chosen by
    // the hit-reaction blueprint of the current state: the torso alone when asked, no legs for a
    // player or when legs are not allowed. Whether anything plays.
    bool PlayHitFlinch(s32 iHitLocation, f32 fWeight, const Kelto_Vector_3& xHitDirection, bool bTorsoOnly,
                       bool bStrong, bool bAllowLegs);
    void StopAllFlinches(bool bImmediate);
    void StopFlinchesinGroup(u32 uGroupHash, bool bImmediate);
    // A group that ends when its reactions end, kept as the flinch group of the slot; its hash, 0
    // when it could not be made.
    u32 CreateFlinchGroup(u32 uHash, const char* szName, u32 uSlot, u32 uPriority);
    u32 GetFlinchGroupHash(u32 uGroup) const { return uGroup < 3 ? m_auFlinchGroupHashes[uGroup] : 0; }
    u32 GetStaggerAnimationHash() const { return m_uStaggerAnimHash; }
    enum : u32
    {
        FLINCH_GROUP_LEGS = 0,
        FLINCH_GROUP_ARMS = 1,
        FLINCH_GROUP_TORSO = 2,
    };
    static constexpr u32 uHIT_REACTION_TYPE = 0xAA552ABC; // "HitReaction"
    // The actor's moves blueprint, which names the locomotion transitions' animations.
    static constexpr u32 uMOVES_BLUEPRINT_TYPE = 0x29B7D08B;
    static constexpr u32 uCOVER_HIT_REACTION = 0x1E98C000;
    static constexpr u32 uFLINCH_ANIM_FLAGS = 0x8000D;

    // Weapon actions on the upper body, in the weapon actions group (made anew for another weapon, a
    // start past 0 or when asked) or the firing group. An action not playing is paused at its start
    // for the weapon to drive. The first animation's hash, 0 when none.
    u32 PlayWeaponActionAnims(u32 uAnimation, u32 uSecond, f32 fTweenIn, f32 fTweenOut, bool bUseFiringGroup,
                              bool bForceNewGroup, bool bPlaying, bool bHeld, u32* puSecond, u32 uFlags,
                              f32 fStartPosition);
    bool PlayWeaponAction(u32 uAnimation, u32 uSecond, bool bClearOnly, f32 fStartPosition);
    void FinishWeaponActions();
    // After a move-state change, plays the weapon action that was running again from its place
    // in the new states' animation.
    void ResyncWeaponAction(s32 iPreviousMoveState);
    void ReleaseWeaponAction(u32 uAnimation, bool bFinish);
    u32 GetWeaponActionsGroupHash() const { return m_uWeaponActionsGroupHash; }
    u32 GetPrimaryWeaponAction() const { return m_uPrimaryWeaponAction; }
    static constexpr u32 uWEAPON_ACTION_PRIORITY = 0x10000;

    // A throw on the upper body in the throwing group (made on demand): the first animation tweened
    // in and out, the second at full weight over it. The first's hash, 0 when none was made.
    u32 PlayThrowAnimation(u32 uAnimation, u32 uSecond, f32 fTweenIn, f32 fTweenOut, u32* puSecond, u32 uFlags);
    u32 GetThrowingGroupHash() const { return m_uThrowingGroupHash; }
    static constexpr u32 uTHROW_PRIORITY = 12800;

    // Each given animation at the root (flags 0x9000D, priority 256), at full weight when plain,
    // else tweened in over 0.1 s; the first becomes the one-shot animation. Whether the first plays.
    bool PlayOneShotPair(u32 uFirst, u32 uSecond, bool bPlain);
    // A reaction of the whole body (a hit, a weapon drawn) as the action animation, from its resume
    // point when asked. The blend time is the action animation's own. Whether it plays (true for
    // no animation).
    bool PlayReaction(bool bFromResumeTime, u32 uAnimationHash, f32 fBlendTime);
    // The same while a game-scene sequence holds the body: inside the sequence's group in this
    // animation, so that it shows over the sequence's entries and ends with it; as a plain reaction
    // when the sequence has no group here.
    bool PlayGameSceneReaction(bool bFromResumeTime, u32 uAnimationHash, f32 fBlendTime,
                               Vesk_GS2_AnimSequenceData_Handler& rxSequence);
    u32 GetOneShotAnimationHash() const { return m_uActionAnimationHash; }

    void CaptureState(Talmor_Vertebrate_AnimationState& rxState) const;
    void ApplyState(const Talmor_Vertebrate_AnimationState& rxState);
    bool IsAnimationFrozen() const { return m_bAnimationFrozen; }

    s32 GetMoveStateValue() const { return m_iMoveState; }
    s32 GetAimingStateValue() const { return m_iAimingState; }
    const SpeedBlend& GetSpeedBlend() const { return m_xSpeed; }
    s32 GetCurrentRegion(u32 uLayer) const { return uLayer < 2 ? m_aiCurrentRegion[uLayer] : -1; }
    s32 GetCurrentInterval(u32 uLayer) const { return uLayer < 2 ? m_aiCurrentInterval[uLayer] : -1; }
    void SetLocomotionSnapshot(const SpeedBlend& xSpeed, s32 iMoveState, s32 iAimingState, const s32 (&aiRegion)[2],
                               const s32 (&aiInterval)[2]);

    // The layer animations of the two entries: speed groups under a tween group, each with its
    // entry's animation or the two direction animations of the region the move angle is in.
    void UpdateBlendRegions(bool bExtraFlag, f32 fMoveAngle, bool bKeepPhase);
    void CreateDirectionGroup(const Talmor_Actor_AnimStateData* pxFirst, const Talmor_Actor_AnimStateData* pxSecond,
                              u32 uLayer, f32 fFraction, bool bExtraFlag, f32 fTweenTime);
    void PlayStatePoseAnimations(const Talmor_Actor_AnimStateData* pxEntry, Kelto_AnimationController_Group* pxGroup,
                                 bool bSkipRelaxedPose) override;
    Kelto_AnimationController_Group* GetActiveSpeedGroup() override;
    u32 GetSpeedGroupHash(u32 uLayer) const { return uLayer < 2 ? m_auSpeedGroupHashes[uLayer] : 0; }
    u32 GetDirectionAnimHash(u32 uLayer, u32 uIndex) const
    {
        return uLayer < 2 && uIndex < 2 ? m_auDirectionAnimHashes[uLayer][uIndex] : 0;
    }
    f32 GetDirectionFraction(u32 uLayer) const { return uLayer < 2 ? m_afDirectionFraction[uLayer] : 0.0f; }
    u32 GetDominantAnimHash() const { return m_uDominantAnimHash; }
    u32 GetTurnAnimHash(u32 uLayer, bool bRight) const
    {
        return uLayer < 2 ? (bRight ? m_auTurnRightHashes[uLayer] : m_auTurnLeftHashes[uLayer]) : 0;
    }
    const Talmor_Actor_AnimStateData* GetLayerEntry(u32 uLayer) const { return uLayer < 2 ? m_apxEntries[uLayer] : nullptr; }
    // The length of one cycle the direction animations of both layers share, -1 when unknown.
    f32 GetCycleDuration();
    void SetTurnWeights(f32 fLeft, f32 fRight)
    {
        m_xTurnWeights.m_fLeft = fLeft;
        m_xTurnWeights.m_fRight = fRight;
    }
    void SetRelaxedPoseFactor(f32 fFactor) { m_fRelaxedPoseFactor = fFactor; }
    f32 GetRelaxedPoseFactor() const { return m_fRelaxedPoseFactor; }
    // A fidget starts: a new place in the relaxed pose, and the pose blend timer from 0. The timer runs with
    // the game's frame time; the body rig eases a fidgeting player's aim back to the centre by it.
    void OnFidgetStarted();
    void ClearPoseBlendTimer() { m_fPoseBlendTimer = 0.0f; }
    f32 GetFidgetTimer() const { return m_fPoseBlendTimer; }
    // The body was placed anew: no move angle, no upper speed, and the heading it turns from is where it
    // faces now.
    void ResetHeading();
    f32 GetPreviousHeading() const { return m_xTurnWeights.m_fPreviousHeading; }
    u32 GetRelaxedPoseAnimHash() const { return m_uRelaxedPoseAnimHash; }

    static constexpr u32 uTWEEN_GROUP_HASH = 0x05F2CCE0;
    static constexpr u32 uSPEED_GROUP_HASH = 0xB20DB1BC;
    static constexpr u32 uDIRECTION_GROUP_HASH = 0x15C053F4;
    static constexpr u32 uLOCOMOTION_GROUP_FLAGS = 7;
    static constexpr u32 uLOWER_SPEED_PRIORITY = 0x30001;
    static constexpr u32 uUPPER_SPEED_PRIORITY = 0x30000;
    static constexpr u32 uDIRECTION_ANIM_FLAGS = 0x1C00000;
    static constexpr u32 uTURN_ANIM_FLAGS = 0x80000;
    static constexpr u32 uTURN_ANIM_PRIORITY = 0x2C000;
    static constexpr u32 uOVERLAY_FLAGS = 0x8000D;
    static constexpr u32 uOVERLAY_PRIORITY = 0x28000;
    static constexpr u32 uDOMINANT_DIRECTION_FLAG = 1u << 20;

    f32 GetDirectionTweenTime() const { return m_fDirectionTweenTime; }
    u32 GetRagdollPriority() const { return uRAGDOLL_PRIORITY; }
    f32 GetStaggerTime() const { return m_fStaggerTime; }
    // The stagger reactions still slowing an AI actor, and the time before they are forgotten.
    void AddStagger();
    u32 GetStaggerCount() const { return m_uStaggerCount; }
    f32 GetStaggerTimer() const { return m_fStaggerTimer; }
    u32 GetMoodGroupHash() const { return m_uMoodGroupHash; }
    // Each frame: a new idle mood animation when the wanted mood changes or its timer runs out.
    void UpdateMood();
    s32 GetMood() const { return m_iMood; }
    u32 GetMoodAnimationHash() const { return m_uMoodAnimHash; }
    f32 GetMoodTimer() const { return m_fMoodTimer; }

protected:
    // The local player's actor waits for its bullet camera before it goes limp.
    bool IsHeldByBulletCamera() const;

private:
    IKInputs GetIKInputs(u32 uMoveState, u32 uPreviousMoveState) const;
    bool IsLeftArmChainWanted(bool bRebuild) const;
    // The actor's face animates once a face of its hash is loaded; the handler is registered
    // under the actor's GUID while the body is the actor's own.
    void EnsureFacialHandler();
    void RemoveFacialHandler();

    Kelto_Animation_IK_Solver* m_pxIKSolver;
    Kelto_FacialAnimation_AnimationHandler_Entity* m_pxFacialHandler;
    u32 m_auSkinHashes[2];
    SpeedBlend m_xSpeed;
    s32 m_iMoveState;
    s32 m_iAimingState;
    s32 m_aiCurrentRegion[2];
    s32 m_aiCurrentInterval[2];
    s32 m_aiPreviousRegion[2];
    f32 m_afDirectionFraction[2];
    u32 m_auDirectionAnimHashes[2][2];
    u32 m_uDominantAnimHash;
    const Talmor_Actor_AnimStateData* m_apxEntries[2];
    f32 m_fDirectionTweenTime;
    f32 m_fStaggerTime;
    u32 m_uStaggerCount;
    f32 m_fStaggerTimer;
    u32 m_uMoodGroupHash;
    u32 m_uMoodAnimHash;
    f32 m_fMoodTimer;
    s32 m_iMood;
    bool m_bAnimationFrozen;
    s32 m_iRagdollOwnerId;
    f32 m_fPreviousRemovalRatio;
    u32 m_auSpeedGroupHashes[2];
    f32 m_afDirectionScales[2][2];
    u32 m_auTurnLeftHashes[2];
    u32 m_auTurnRightHashes[2];
    f32 m_fSpeedWeightCopy;
    TurnWeights m_xTurnWeights;
    KnownYaw m_xBodyYaw;
    f32 m_fRelaxedPoseFactor;
    f32 m_fPoseBlendTimer = 0.0f;
    u32 m_uRelaxedPoseAnimHash;
    f32 m_fMoveAngle;
    Kelto_Vector_3 m_xDirection;
    const Kelto_Blueprint* m_pxWeaponBlueprint;
    bool m_bForceStateRefresh;
    bool m_bStopping;
    u32 m_uStaggerAnimHash;
    u32 m_uThrowingGroupHash;
    u32 m_uWeaponActionsGroupHash;
    const Kelto_Blueprint* m_pxWeaponActionsBlueprint;
    u32 m_uPrimaryWeaponAction;
    u32 m_uSecondaryWeaponAction;
    // Forgets both layers' entries: the next states update builds them anew.
    void ForgetLayers();
    // The body rig takes its aim and turn animations and its ranges from the entry shown.
    void FeedBodyRig();

    // Every per-layer field back to its start: no animations, no region.
    void ClearLayer(u32 uLayer);
    // A direction or turn animation in the group; its hash, 0 when it could not be made.
    u32 CreateLayerAnimation(u32 uAnimationHash, u32 uFlags, u32 uPriority, f32 fWeight,
                             Kelto_AnimationController_Group* pxGroup, f32 fPosition);
    void CreateTurnAnimations(const Talmor_Actor_AnimStateData* pxEntry, u32 uLayer, u32 uFlags,
                              Kelto_AnimationController_Group* pxGroup, bool bRanged);
    bool IsCoveredByMove();
};

#endif
