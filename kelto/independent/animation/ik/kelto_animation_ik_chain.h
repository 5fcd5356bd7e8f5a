#ifndef KELTO_ANIMATION_IK_CHAIN_H
#define KELTO_ANIMATION_IK_CHAIN_H

// A run of bones of one animated skeleton bent after the pose is built, so that its last bone
// (the end effector) reaches a target. The base owns the links, reads them out of the pose,
// fades in and out, weighs itself by distance to the camera, iterates the solving steps,
// smooths against the previous frame and writes the rotations back. The kinds supply the target.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"

class Kelto_Animation;
class Kelto_Hierarchy_Tween;
class Kelto_Physics_EnvironmentFeatures;
struct Kelto_Hierarchy_RestPose;

// The clocks the chains and the solver read. Tests set fixed values; null returns to the
// engine's timers.
struct Kelto_Animation_IK_ClockValues
{
    u32 uFrameCount;
    f32 fGameFrameTime;
    f32 fGameTimeScale;
    f32 fFrameRate;
};

class Kelto_Animation_IK_Clock
{
public:
    static void SetOverride(const Kelto_Animation_IK_ClockValues* pxValues);
    static u32 GetFrameCount();
    static f32 GetGameFrameTime();
    static f32 GetGameTimeScale();
    static f32 GetFrameRate();
};

class Kelto_Animation_IK_Link
{
public:
    Kelto_Animation_IK_Link(s32 iBoneID, s32 iSecondBoneID);

    // With propagation the previous link swings so that this link lands on the position
    // (keeping its distance), and everything after it follows.
    void SetPosition(const Kelto_Vector_3& xPosition, bool bPropagate);
    void SetRotation(const Kelto_Quat& xRotation, bool bPropagate);
    void RotateBy(const Kelto_Quat& xDelta, bool bPropagate);
    bool ApplyAngleLimits();

    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xAnimatedPosition;
    Kelto_Vector_3 m_xPreviousPosition;
    Kelto_Vector_3 m_xPreviousAnimatedPosition;
    Kelto_Vector_3 m_xVelocity;
    Kelto_Vector_3 m_xBendAxis;
    Kelto_Vector_3 m_xRestDirection;
    Kelto_Quat m_xRotation;
    Kelto_Quat m_xAnimatedRotation;
    Kelto_Quat m_xPreviousRotation;
    Kelto_Quat m_xPreviousAnimatedRotation;
    s32 m_iBoneID;
    s32 m_iSecondBoneID;
    f32 m_fLength;
    Kelto_Euler_3 m_xAngleMinimum;
    Kelto_Euler_3 m_xAngleMaximum;
    Kelto_Animation_IK_Link* m_pxPrevious;
    Kelto_Animation_IK_Link* m_pxNext;
};

class Kelto_Animation_IK_Chain
{
public:
    enum
    {
        FLAG_ROOT_BONE_SHIFT = 0x1,
        FLAG_CONSTRAINTS = 0x2,
        FLAG_ENVIRONMENT_COLLISION = 0x4,
        FLAG_DISABLED = 0x8,
        FLAG_TARGET_VALID = 0x10,
        FLAG_NO_POSITION_SMOOTHING = 0x20,
        FLAG_NO_ANGLE_SMOOTHING = 0x40,
        FLAG_OWNED_BY_SOLVER = 0x80,
    };
    static constexpr f32 NOT_PLACED = 1.0e30f;

    explicit Kelto_Animation_IK_Chain(u32 uCount);
    Kelto_Animation_IK_Chain(const s32* piBoneIDs, const s32* piSecondBoneIDs);
    virtual ~Kelto_Animation_IK_Chain();
    Kelto_Animation_IK_Chain(const Kelto_Animation_IK_Chain&) = delete;
    Kelto_Animation_IK_Chain& operator=(const Kelto_Animation_IK_Chain&) = delete;

    static void RegisterConsoleItems();

    virtual bool Initialise(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose);
    virtual bool ApplyToPose(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose, f32 fWeight);
    // The rest pose is indexed by bone ID; the caller guarantees that every bone of the chain is in it.
    virtual void CalculateBendAxes(const Kelto_Hierarchy_RestPose* pxRestPose);
    virtual bool ComputeTarget() = 0;
    virtual bool ResetToAnimation();
    virtual bool ExtraIteration();
    virtual bool PostSolve();
    virtual bool ResolveEnvironment();
    virtual bool SolveChain();

    void FillFromBoneArrays(const s32* piBonesArray, const s32* piSecondBonesArray);
    void Clear();

    void SetLerpTarget(f32 fLerp, bool bImmediate);
    void LerpIn(bool bImmediate) { SetLerpTarget(1.0f, bImmediate); }
    void LerpOut(bool bImmediate) { SetLerpTarget(0.0f, bImmediate); }
    f32 GetWeight();
    bool IsActive();

    bool UpdateTarget(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation, bool bForce);
    bool Solve();
    bool RestoreLinkLengths();
    bool ApplyAngleLimits();
    void Offset(const Kelto_Vector_3& xTranslation, const Kelto_Quat& xRotation, const Kelto_Vector_3& xPivot);
    bool SolveChildChains();

    void AddChildChain(Kelto_Animation_IK_Chain* pxChain);
    void RemoveChildChain(Kelto_Animation_IK_Chain* pxChain);
    s32 GetFirstBoneID() const { return m_pxFirstLink ? m_pxFirstLink->m_iBoneID : -1; }
    Kelto_Vector_3 GetFirstLinkPosition() const;
    Kelto_Vector_3 GetLastLinkPosition() const;

    bool IsOwnedBySolver() const { return (m_uFlags & FLAG_OWNED_BY_SOLVER) != 0; }
    void SetOwnedBySolver() { m_uFlags |= FLAG_OWNED_BY_SOLVER; }
    void SetDisabled(bool bDisabled) { SetFlag(FLAG_DISABLED, bDisabled); }
    void SetRootBoneShift(bool bOn) { SetFlag(FLAG_ROOT_BONE_SHIFT, bOn); }
    bool GetRootBoneShift() const { return (m_uFlags & FLAG_ROOT_BONE_SHIFT) != 0; }
    void SetEnvironmentCollision(bool bOn) { SetFlag(FLAG_ENVIRONMENT_COLLISION, bOn); }
    void SetFlag(u32 uFlag, bool bOn) { m_uFlags = bOn ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    u32 GetFlags() const { return m_uFlags; }

    void SetPositionSmoothingSpeed(f32 f) { m_fPositionSmoothingSpeed = f; }
    void SetAngleSmoothingSpeed(f32 f) { m_fAngleSmoothingSpeed = f; }
    void SetNearDistance(f32 f) { m_fNearDistance = f; }
    void SetFarDistance(f32 f) { m_fFarDistance = f; }
    void SetReferenceFOV(f32 fRadians) { m_fReferenceFOV = fRadians; }
    void SetReachMargin(f32 f) { m_fReachMargin = f; }
    void SetMoveLimit(f32 f) { m_fMoveLimit = f; }
    void SetCollisionRadius(f32 f) { m_fCollisionRadius = f; }
    void SetBendHint(const Kelto_Vector_3& xHint) { m_xBendHint = xHint; }
    void SetEndHeightLimits(f32 fMinimum, f32 fMaximum)
    {
        m_fEndHeightMinimum = fMinimum;
        m_fEndHeightMaximum = fMaximum;
    }
    void SetTarget(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation)
    {
        m_xTargetPosition = xPosition;
        m_xTargetRotation = xRotation;
    }

    f32 GetPositionSmoothingSpeed() const { return m_fPositionSmoothingSpeed; }
    f32 GetAngleSmoothingSpeed() const { return m_fAngleSmoothingSpeed; }
    f32 GetNearDistance() const { return m_fNearDistance; }
    f32 GetFarDistance() const { return m_fFarDistance; }
    f32 GetReferenceFOV() const { return m_fReferenceFOV; }
    f32 GetReachMargin() const { return m_fReachMargin; }
    f32 GetMoveLimit() const { return m_fMoveLimit; }
    f32 GetCollisionRadius() const { return m_fCollisionRadius; }
    f32 GetDistanceWeight() const { return m_fDistanceWeight; }
    f32 GetTotalLength() const { return m_fTotalLength; }
    f32 GetEndHeight() const { return m_fEndHeight; }
    f32 GetLerp() const { return m_fLerp; }
    u32 GetLinkCount() const { return m_uLinkCount; }
    const Kelto_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    const Kelto_Quat& GetTargetRotation() const { return m_xTargetRotation; }
    const Kelto_Quat& GetRootParentRotation() const { return m_xRootParentRotation; }
    const Kelto_Vector_3& GetAnimationPosition() const { return m_xAnimationPosition; }
    Kelto_Animation_IK_Link* GetFirstLink() const { return m_pxFirstLink; }
    Kelto_Animation_IK_Link* GetLastLink() const { return m_pxLastLink; }
    Kelto_Animation_IK_Link* GetLink(u32 uIndex) const;

    Kelto_Animation_IK_Chain* GetNextChain() const { return m_pxNextChain; }
    void SetNextChain(Kelto_Animation_IK_Chain* pxChain) { m_pxNextChain = pxChain; }
    Kelto_Animation_IK_Chain* GetFirstChildChain() const { return m_pxFirstChildChain; }

    // The polygons the environment collision walks; null: the chain's own cache of the static world.
    void SetEnvironmentFeatures(Kelto_Physics_EnvironmentFeatures* pxFeatures) { m_pxEnvironmentFeatures = pxFeatures; }

    // The camera the distance weight measures against. Without one set the chain counts as
    // seen from its own first link at its reference field of view (the dedicated server has no camera).
    static void SetCamera(const Kelto_Vector_3* pxPosition, f32 fVerticalFOV);

protected:
    void UpdateLerp();
    void AppendLink(s32 iBoneID, s32 iSecondBoneID);
    void DeleteLinks();
    void ResetFields();

    Kelto_Physics_EnvironmentCache m_xEnvironmentCache;
    Kelto_Physics_EnvironmentFeatures* m_pxEnvironmentFeatures;
    Kelto_Vector_3 m_xBendHint;
    Kelto_Vector_3 m_xTargetPosition;
    Kelto_Vector_3 m_xAnimationPosition;
    Kelto_Quat m_xTargetRotation;
    Kelto_Quat m_xRootParentRotation;
    Kelto_Quat m_xAnimationOrientation;
    Kelto_Quat m_xInverseAnimationOrientation;
    u32 m_uTargetFrame;
    u32 m_uLerpFrame;
    u32 m_uLinkCount;
    u32 m_uControllerFlags;
    u32 m_uFlags;
    f32 m_fTotalLength;
    f32 m_fLerp;
    f32 m_fTargetLerp;
    f32 m_fDistanceWeight;
    f32 m_fNearDistance;
    f32 m_fFarDistance;
    f32 m_fReferenceFOV;
    f32 m_fEndHeight;
    f32 m_fEndHeightMinimum;
    f32 m_fEndHeightMaximum;
    f32 m_fReachMargin;
    f32 m_fMoveLimit;
    f32 m_fPositionSmoothingSpeed;
    f32 m_fAngleSmoothingSpeed;
    f32 m_fCollisionRadius;
    Kelto_Animation_IK_Link* m_pxFirstLink;
    Kelto_Animation_IK_Link* m_pxLastLink;
    Kelto_Animation_IK_Chain* m_pxNextChain;
    Kelto_Animation_IK_Chain* m_pxFirstChildChain;
};

#endif
