#ifndef TALMOR_ANIMATION_BODYRIG_H
#define TALMOR_ANIMATION_BODYRIG_H

// Drives the upper body of a human client actor: its aim direction becomes the times of three
// parametric poses (aim down to up, aim right to left, look down to up), which fade in and out
// with their animations; an aim that strays too far from the body's facing plays a turn on the
// spot; remote actors' aims glide between network samples; the eyes blink. The engine calls it
// once per animation update as a bone-data modifier. Main thread only.

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/core/talmor_interpolator.h"

class Kelto_Animation;
class Kelto_Matrix_3x3;
class Kelto_AnimationController_Animation;
class Kelto_AnimationController_Group;
class Kelto_ReportLimiter;
class Talmor_ClientEntity_Actor;

// Glides between two unit directions by turning about the axis between them.
class Talmor_AimDirectionInterpolator : public Talmor_Interpolator<Kelto_Vector_3, 2>
{
public:
    Talmor_AimDirectionInterpolator(const Kelto_Vector_3& xInitial, f32 fTime)
        : Talmor_Interpolator<Kelto_Vector_3, 2>(xInitial, fTime)
    {
    }
    Kelto_Vector_3 Interpolate(const Kelto_Vector_3& xOlder, const Kelto_Vector_3& xNewer, f32 fOlderTime,
                               f32 fNewerTime, f32 fNow) override;
};

// The pitch and signed yaw of an aim in the frame of a facing's yaw. They depend on the facing's
// e13 and e33 and on the aim alone, and the rig asks twice an update (turning, then aim) with the
// same as a rule: the last answer is kept with what it was asked of, compared bit for bit.
class Talmor_BodyRig_LocalAim
{
public:
    void Get(const Kelto_Matrix_3x3& xFacing, const Kelto_Vector_3& xAim, f32& rfPitch, f32& rfYaw);
    static void Compute(const Kelto_Matrix_3x3& xFacing, const Kelto_Vector_3& xAim, f32& rfPitch, f32& rfYaw);

private:
    u32 m_auAskedOf[5] = {};
    f32 m_fPitch = 0.0f;
    f32 m_fYaw = 0.0f;
    bool m_bKnown = false;
};

class Talmor_Animation_BodyRig : public Kelto_Animation_BoneDataModifier
{
public:
    static constexpr u32 AIM_RIGHT_TO_LEFT_GROUP = 0xE777294C;
    static constexpr u32 AIM_DOWN_TO_UP_GROUP = 0x8F745F1E;
    static constexpr u32 LOOK_DOWN_TO_UP_GROUP = 0xD3B03104;
    static constexpr u32 GROUP_FLAGS = 0x10005;
    static constexpr u32 AIM_RIGHT_TO_LEFT_PRIORITY = 0x2800;
    static constexpr u32 AIM_DOWN_TO_UP_PRIORITY = 0x3800;
    static constexpr u32 LOOK_DOWN_TO_UP_PRIORITY = 0x2000;
    static constexpr u32 AIM_RIGHT_TO_LEFT_HIGH_PRIORITY = 0x5000;
    static constexpr u32 POSE_CONTROLLER_HASH = 13;
    static constexpr u32 POSE_CONTROLLER_FLAGS = 0x6000;
    static constexpr u32 TURN_CONTROLLER_HASH = 0x0FC8000D;
    static constexpr u32 TURN_CONTROLLER_FLAGS = 0x2C000;
    static constexpr u32 TURRET_TURN_MOVE_HASH = 0x3449EA9A;
    static constexpr u32 TURN_MOVE_START_SIZE = 60;
    static constexpr s32 MODIFIER_SLOT = 4096;
    static constexpr f32 TURN_TWEEN_IN = 0.05f;
    static constexpr f32 TURN_TWEEN_OUT = 0.1f;
    static constexpr f32 TURN_WEIGHT_RATE = 5.0f;
    static constexpr f32 POSE_BLEND_RATE = 5.0f;
    static constexpr f32 REMOTE_AIM_RATE = 1.5f;
    static constexpr f32 BLINK_DURATION = 0.075f;
    static constexpr f32 BLINK_DELAY_MIN = 12.0f;
    static constexpr f32 BLINK_DELAY_MAX = 30.0f;
    static constexpr f32 FIRST_BLINK_DELAY = 20.0f;

    enum BlinkState : u32
    {
        BLINK_OPEN = 0,
        BLINK_CLOSING = 1,
        BLINK_OPENING = 2,
    };

    // On the animation of the actor's skin instance.
    explicit Talmor_Animation_BodyRig(Talmor_ClientEntity_Actor* pxActor);
    // On an animation the caller names (the vertebrate handler's own).
    Talmor_Animation_BodyRig(Talmor_ClientEntity_Actor* pxActor, Kelto_Animation* pxAnimation);
    ~Talmor_Animation_BodyRig() override;

    void Update(f32 fTime) override;
    // The debug output, once the bones are posed.
    void UpdateBoneData(u32 uFirstBone, u32 uLastBone) override;
    void UpdateBoneRange(u32 uFirstBone, u32 uLastBone) { UpdateBoneData(uFirstBone, uLastBone); }

    static void RegisterConsoleVariables();

    // The vertebrate handler's feed, every update; all 0 while the weapon does not aim.
    void SetAimAnimations(u32 uAimDownUp, u32 uAimRightLeft, u32 uLookDownUp, f32 fTweenTime);
    void SetTurnAnimations(u32 u45Negative, u32 u45Positive, u32 u90Negative, u32 u90Positive, u32 u180Negative,
                           u32 u180Positive);
    // The prone turns against an edge: 0 when the turn's direction-by-auxiliary points up, 1 otherwise.
    void SetProneEdgeTurnAnimations(u32 uUp, u32 uDown)
    {
        m_auProneEdgeTurnAnimations[0] = uUp;
        m_auProneEdgeTurnAnimations[1] = uDown;
    }
    u32 GetProneEdgeTurnAnimation(u32 uIndex) const { return uIndex < 2 ? m_auProneEdgeTurnAnimations[uIndex] : 0; }
    void SetPitchRange(f32 fRange) { m_fPitchRange = fRange; }
    void SetYawRange(f32 fRange) { m_fYawRange = fRange; }
    f32 GetPitchRange() const { return m_fPitchRange; }
    f32 GetYawRange() const { return m_fYawRange; }
    // The widest twist of the upper body from the body's facing: past the yaw range the aim pose reaches no
    // further, so the body has to turn.
    f32 GetMaxTwist() const { return m_fYawRange; }

    // World space, unit length. A NaN direction is refused and the stored one kept.
    void GetAimDirection(Kelto_Vector_3& rxDirection);
    // fTime: the network time of the sample, negative for now.
    void SetAimDirection(const Kelto_Vector_3& xDirection, f32 fTime);
    void SetAimDirectionNow(const Kelto_Vector_3& xDirection);
    void GetLookDirection(Kelto_Vector_3& rxDirection);

    bool WouldStartTurn90();
    // What the move tests' turn veto reads: the share of the yaw range past which a 90-degree turn starts and
    // past which a 45-degree one may, on a turret or off it; the turret's own turn animation threshold; the
    // seconds the aim must rest past the 45-degree threshold.
    static f32 GetStartTurn90Fraction(bool bTurret);
    static f32 GetStartTurn45Fraction(bool bTurret);
    static f32 GetTurretTurnFraction();
    static f32 GetTurnIdleTime(bool bTurret);
    // A 45-degree turn towards that side could start now: the rig may turn and has the animation for it.
    bool IsTurnAllowed(bool bPositiveSide) const { return m_bMayTurn && m_au45TurnAnims[bPositiveSide ? 1 : 0] != 0; }
    // The turn under way ends one tween later, as when the aim comes back.
    void CancelTurn() { StopTurnAnimation(); }
    // The aim strays from the body's facing by more than 0.9 of the yaw range a turn starts at.
    bool IsAimBeyondTurnThreshold();
    bool IsTurning();
    // A controller of the rig's own turn exists (the actor handler's question).
    bool IsPlayingAnimation();
    // An explicit turn by a signed angle in radians (a message asks for it); a non-finite angle is refused.
    void TurnByAngle(f32 fAngle);
    // The actor has left its turret: a turn the turret asked for ends, and the wait for the next one starts
    // afresh.
    void LeaveTurretPose();
    void UpdateEyes();

    // State, for the handlers and the tests.
    Talmor_ClientEntity_Actor* GetActor() const { return m_pxActor; }
    Talmor_AimDirectionInterpolator* GetAimInterpolator() const { return m_pxAimInterpolator; }
    f32 GetPitchFraction() const { return m_fPitchFraction; }
    f32 GetYawFraction() const { return m_fYawFraction; }
    f32 GetTurnWeight() const { return m_fTurnWeight; }
    f32 GetTurnAmount() const { return m_fTurnAmount; }
    f32 GetTurnRate() const { return m_fTurnRate; }
    u32 GetTurnController() const { return m_uTurnController; }
    f32 GetIdleTurnTimer() const { return m_fIdleTurnTimer; }
    bool GetMayTurn() const { return m_bMayTurn; }
    u32 GetAimRightLeftGroup() const { return m_uAimRightLeftGroup; }
    u32 GetAimRightLeftHighPriorityGroup() const { return m_uAimRightLeftHighPriorityGroup; }
    u32 GetAimDownUpGroup() const { return m_uAimDownUpGroup; }
    u32 GetLookDownUpGroup() const { return m_uLookDownUpGroup; }
    u32 GetAimDownUpController() const { return m_uAimDownUpController; }
    u32 GetAimRightLeftController() const { return m_uAimRightLeftController; }
    u32 GetLookDownUpController() const { return m_uLookDownUpController; }
    f32 GetEyeClose() const { return m_fEyeClose; }
    f32 GetEyeCloseBase() const { return m_fEyeCloseBase; }
    f32 GetEyeSquint() const { return m_fEyeSquint; }
    f32 GetEyeBalance() const { return m_fEyeBalance; }
    f32 GetEyeNaturalFocus() const { return m_fEyeNaturalFocus; }
    u32 GetBlinkState() const { return m_uBlinkState; }
    f32 GetBlinkTimer() const { return m_fBlinkTimer; }

    // Reports of refused directions and turns, which the network can repeat at will.
    static Kelto_ReportLimiter& GetReportLimiter();

private:
    u32 m_auProneEdgeTurnAnimations[2] = {};
    void Construct();
    void UpdateAim(f32 fTime);
    void UpdateTurning(f32 fTime);
    void UpdateTurnPermission();
    void StartTurnAnimation(u32 uAnimationHash);
    void StopTurnAnimation();
    void StartBlink();
    // The signed yaw of the aim in the frame of a facing (rows of an orientation).
    void GetLocalAim(const Kelto_Matrix_3x3& xFacing, f32& rfPitch, f32& rfYaw);
    bool IsPlayerControlled() const;
    bool IsNetworkInterpolated() const;
    bool IsOnTurret() const;
    bool IsHoldCountdownRunning() const;
    u32 GetAimingType() const;
    Kelto_AnimationController_Animation* FindAnimationController(u32 uHash) const;
    Kelto_AnimationController_Group* FindGroup(u32 uHash) const;
    void SetPose(u32 uGroup, u32 uAnimation, f32 fTweenTime, u32& ruCurrentAnimation, u32& ruCurrentController,
                 const char* szName);
    void UpdatePose(u32 uGroup, u32 uAnimation, u32 uController, f32 fFraction, f32 fTime);

    Talmor_ClientEntity_Actor* m_pxActor;
    Talmor_AimDirectionInterpolator* m_pxAimInterpolator;
    u32 m_au45TurnAnims[2];
    u32 m_au90TurnAnims[2];
    u32 m_au180TurnAnims[2];
    u32 m_uTurnController;
    f32 m_fTurnAmount;
    f32 m_fTurnRate;
    f32 m_fTurnWeight;
    u32 m_uAimRightLeftGroup;
    u32 m_uAimRightLeftHighPriorityGroup;
    u32 m_uAimDownUpGroup;
    u32 m_uLookDownUpGroup;
    u32 m_uAimDownUpController;
    u32 m_uAimRightLeftController;
    u32 m_uLookDownUpController;
    u32 m_uAimDownUpAnimation;
    u32 m_uAimRightLeftAnimation;
    u32 m_uLookDownUpAnimation;
    Kelto_Vector_3 m_xAimDirection;
    f32 m_fIdleTurnTimer;
    f32 m_fAimSmoothingTimer;
    f32 m_fPitchFraction;
    f32 m_fYawFraction;
    f32 m_fPitchRange;
    f32 m_fYawRange;
    f32 m_fEyeClose;
    f32 m_fEyeCloseBase;
    f32 m_fEyeSquint;
    f32 m_fEyeBalance;
    f32 m_fEyeNaturalFocus;
    f32 m_fBlinkDuration;
    f32 m_fBlinkDelayMin;
    f32 m_fBlinkDelayMax;
    f32 m_fBlinkTimer;
    u32 m_uBlinkState;
    bool m_bMayTurn;
    Talmor_BodyRig_LocalAim m_xLocalAim;
};

#endif
