#ifndef TALMOR_ACTOR_CAMERA_H
#define TALMOR_ACTOR_CAMERA_H

// The view camera of the local player's actor: an over-the-shoulder camera in its normal,
// aiming and throwing modes and a first-person eye camera in its scope mode, with animated
// transitions, cover framing, sprint sway, collision against the world and the field of view
// each mode asks for. It only computes a pose; the local player hands it to the engine camera.

#include <optional>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

template <class T>
class Kelto_Graph;

// What the camera reads of the actor it follows.
class Talmor_Actor_Camera_Subject
{
public:
    // The current item of the weapons group, as far as the camera uses it. Each value the item does not
    // give leaves the camera's own: its blueprint aim offsets, its base field of view, its zoom.
    struct Weapon
    {
        // Degrees.
        std::optional<f32> fScopeFOVZoomed = 46.7f;
        std::optional<f32> fScopeFOVUnzoomed = 46.7f;
        std::optional<f32> fAimFOV = 46.7f;
        std::optional<f32> fStartZoom = 1.0f;
        // Crouching, emerging, crouch-moving, standing, prone.
        std::optional<Kelto_Vector_3> axAimOffsets[5] = {
            Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
            Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f)};
        std::optional<Kelto_Vector_3> xAimTarget = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // A gun also gives the normal step its crouching and emerging aim offsets.
        bool bIsGun = false;
        // An item that gives none of the values.
        static Weapon None();
    };

    virtual ~Talmor_Actor_Camera_Subject() = default;
    virtual Kelto_Vector_3 GetPosition() const = 0;
    virtual Kelto_Matrix_3x3 GetOrientation() const = 0;
    virtual Kelto_Vector_3 GetVelocity() const = 0;
    virtual bool IsCrouching() const = 0;
    virtual bool IsProne() const = 0;
    virtual bool IsStanding() const = 0;
    virtual bool IsIncapacitated() const = 0;
    // 0 still to 3 sprinting.
    virtual u32 GetSpeedLevel() const = 0;
    virtual bool HasMovementState() const = 0;
    virtual u32 GetMovementState(bool bOwnOnly) const = 0;
    virtual bool IsInCover() const = 0;
    virtual bool IsInCoverSide1() const = 0;
    virtual bool IsInCoverSide2() const = 0;
    virtual bool IsEmergingFromCover() const = 0;
    virtual bool IsPlayingCoverEmergeMove() const = 0;
    virtual bool IsReturningToCover() const = 0;
    virtual bool IsFallingOrLanding() const = 0;
    virtual bool IsAimingLowInCover() const = 0;
    virtual bool IsAimingThrow() const = 0;
    virtual bool IsUsingBinoculars() const = 0;
    virtual bool IsOnTurret() const = 0;
    virtual u32 GetStateBits() const = 0;
    virtual Kelto_Vector_3 GetViewDirection() const = 0;
    // Null without a current item in the weapons group.
    virtual const Weapon* GetCurrentWeapon() const = 0;
    virtual bool HasEmergeMove() const = 0;
    // The cover-emerge move's anchor; false when no such move plays.
    virtual bool GetEmergeMoveAnchor(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const = 0;
    // The body the camera's sweep ignores, -1 for none.
    virtual s32 GetPhysicsHandle() const = 0;
    // The HUD's scope field-of-view factor, 1 when it does nothing.
    virtual f32 GetScopeFOVFactor() const = 0;
};

// The world the camera asks: actors, the physics queries, the clocks and the engine camera.
class Talmor_Actor_Camera_World
{
public:
    virtual ~Talmor_Actor_Camera_World() = default;
    virtual Talmor_Actor_Camera_Subject* FindActor(u32 uGuid) = 0;
    // The movement that a centred cube of the half extent makes from the origin along the wanted movement.
    virtual Kelto_Vector_3 Sweep(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                                 s32 iIgnoreHandle) = 0;
    // Whether a box from x -fHalfWidth..fHalfWidth, y -fHalfHeight..fHalfHeight, z 0..fDepth fits there.
    virtual bool CanPlaceBox(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fHalfWidth,
                             f32 fHalfHeight, f32 fDepth) = 0;
    virtual f32 GetGameFrameTime() = 0;
    virtual f32 GetSyncedTime() = 0;
    virtual Kelto_Vector_3 GetEngineCameraRight() = 0;
};

class Talmor_Actor_Camera
{
public:
    enum : u32
    {
        MODE_NORMAL = 0,
        MODE_SCOPE = 1,
        MODE_AIM = 2,
        MODE_THROW = 3,
    };
    static constexpr u32 uBLUEPRINT_TYPE = 0xC53E9AE1u;
    static constexpr u32 uCAMERA_BLUEPRINT = 0xAE79C325u;
    static constexpr u32 uZOOM_CURVE_BLUEPRINT = 0xA4A1F279u;
    static constexpr u32 uBINOCULARS_ZOOM_CURVE_BLUEPRINT = 0xA440C355u;
    static constexpr u32 uPARAM_ZOOM_CURVE = 0x62BD48FCu;
    // The GUID that names the local player's own actor.
    static constexpr u32 uOWN_ACTOR = 999;

    explicit Talmor_Actor_Camera(u32 uActorGuid);
    Talmor_Actor_Camera(const Talmor_Actor_Camera&) = default;
    Talmor_Actor_Camera& operator=(const Talmor_Actor_Camera&) = default;
    virtual ~Talmor_Actor_Camera() = default;

    virtual void Update();
    virtual bool GetNearClipDistance(f32& rfDistance);

    void CopySettings(const Talmor_Actor_Camera& xOther);

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    f32 GetFOV() const { return m_fFOV; }
    u32 GetMode() const { return m_uMode; }
    u32 GetPreviousMode() const { return m_uPreviousMode; }
    bool IsInTransition() const { return m_bInTransition; }
    // How far the running transition has come, 0 to 1.
    f32 GetBlend() const { return m_fTransitionFraction; }
    u32 GetActorGuid() const { return m_uActorGuid; }
    bool IsSnapping() const { return m_bSnap; }
    f32 GetBoomLength() const { return m_fBoomLength; }
    const Kelto_Vector_3& GetViewDirection() const { return m_xViewDirection; }
    const Kelto_Vector_3& GetCameraOffset() const { return m_xCameraOffset; }
    const Kelto_Vector_3& GetPivot() const { return m_xPivot; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) { m_xOrientation = xOrientation; }
    void SetBoomLength(f32 fLength) { m_fBoomLength = fLength; }
    void ToggleShoulderSwap() { m_bShoulderSwap = !m_bShoulderSwap; }

    void SetMode(u32 uMode, bool bAnimate);
    void SetZoom(f32 fZoom, bool bApplyNow);
    void SetViewDirection(const Kelto_Vector_3& xDirection);
    void SetViewDirections(const Kelto_Vector_3& xDirection);
    void CommitViewDirection() { m_xPreviousViewDirection = m_xViewDirection; }
    void SetEmergeAnchor(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    bool GetListenerPosition(Kelto_Vector_3& rxPosition) const;
    void SetScopePinchFOVAngleAndTime(f32 fAngleDegrees, f32 fTime);
    void SetCameraOwner(u32 uGuid, bool bUseRemote);
    // The scope field of view now asked for, degrees.
    f32 GetZoomFOV() const;

    // The floor rule and the swept box from the origin towards the wanted position.
    void SweepCamera(const Talmor_Actor_Camera_Subject& rxActor, const Kelto_Vector_3& xOrigin,
                     const Kelto_Vector_3& xWanted, Kelto_Vector_3& rxDirection, f32& rfFreeDistance) const;
    // Smooths the boom towards the free distance and sets the position.
    void UpdateBoom(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xWanted,
                    f32 fFreeDistance);

    static void RegisterConsoleItems();
    // The world every camera asks; null restores the game's own.
    static void SetWorld(Talmor_Actor_Camera_World* pxWorld);
    static Talmor_Actor_Camera_World& World();
    // The camera of the local player's actor, which the console commands work on (the source answers null when
    // there is none), with the own actor's and the co-op partner's GUIDs; a null source restores the game's own.
    static void SetLocalCameraSource(Talmor_Actor_Camera* (*pfnSource)(), u32 (*pfnOwnActor)(), u32 (*pfnPartner)());

protected:
    void ReadTuning();
    void TakeOverTargetAngles();
    // Blends the angles towards the target angles with the weight, turning the shorter way round.
    void BlendAngles(const Kelto_Euler_3& xTarget, f32 fWeight);
    Kelto_Vector_3 EyeOffsetFor(const Talmor_Actor_Camera_Subject& rxActor) const;
    void StepNormal(Talmor_Actor_Camera_Subject& rxActor, f32 fDt);
    void StepAim(Talmor_Actor_Camera_Subject& rxActor, f32 fDt);
    void StepScope(Talmor_Actor_Camera_Subject& rxActor, f32 fDt);
    void StepTransition(Talmor_Actor_Camera_Subject& rxActor, f32 fDt);
    void ChooseAim(Talmor_Actor_Camera_Subject& rxActor, Kelto_Vector_3& rxCamera, Kelto_Vector_3& rxOrigin,
                   Kelto_Vector_3& rxPivot);
    void StartTransition(bool bAnimate);

    u32 m_uActorGuid;
    bool m_bSnap = true;
    bool m_bInTransition = false;
    bool m_bTransitionStarted = false;
    bool m_bShoulderSwap = false;
    bool m_bEmergeSide1 = false;
    bool m_bEmergeOverTop = false;
    bool m_bWasReturningToCover = false;
    u32 m_uMode = MODE_NORMAL;
    u32 m_uPreviousMode = MODE_NORMAL;
    f32 m_fFollowRate = 5.0f;
    f32 m_fBoomCloseInRate = 9.0f;
    f32 m_fBoomPullOutRate = 1.0f;
    f32 m_fBaseFOV;
    f32 m_fFOV;
    f32 m_fBoomLength = 0.0f;
    f32 m_fPitchSway = 0.2f;
    f32 m_fZoom = 1.0f;
    f32 m_fTransitionTime = 0.0f;
    f32 m_fTransitionFraction = 0.0f;
    f32 m_fScopeFOVUnzoomed = 75.0f;
    f32 m_fScopeFOVZoomed = 75.0f;
    f32 m_fAimFOV = 75.0f;
    f32 m_fScopeFOV = 60.0f;
    const Kelto_Graph<f32>* m_pxZoomCurve = nullptr;
    const Kelto_Graph<f32>* m_pxBinocularsZoomCurve = nullptr;
    f32 m_fFallPivotHeight = -2.0f;
    Kelto_Vector_3 m_xViewDirection{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 m_xPreviousViewDirection{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 m_xPivot{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xPivotCrouching{0.0f, -1.6f, 0.0f};
    Kelto_Vector_3 m_xPivotStanding{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xPivotFalling{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xPivotProne{0.0f, -0.5f, 0.0f};
    Kelto_Vector_3 m_xPivotCover{0.0f, -2.6f, 0.0f};
    Kelto_Vector_3 m_xPivotTurret{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xPivotAimStanding{0.0f, -1.7f, 0.0f};
    Kelto_Vector_3 m_xPivotAimCrouching{0.0f, -1.0f, 0.0f};
    Kelto_Vector_3 m_xPivotAimProne{0.0f, -0.5f, 0.0f};
    Kelto_Vector_3 m_xPivotIncapacitated{0.0f, -1.0f, 0.0f};
    Kelto_Vector_3 m_xPivotThrowStanding{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xPivotThrowCrouching{0.0f, -1.6f, 0.0f};
    Kelto_Vector_3 m_xPivotThrowProne{0.0f, -0.5f, 0.0f};
    Kelto_Vector_3 m_xBobOffset{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffset{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetCrouching{0.5f, -1.3f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetCrouchMoving{0.5f, -1.3f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetStanding{0.5f, -1.7f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetFalling{0.0f, -1.7f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetProne{0.5f, -0.75f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetCover{0.0f, -2.6f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetTurret{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetAimCrouching{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetAimEmerging{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetAimCrouchMoving{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetAimStanding{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetAimProne{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xEyeOffsetCrouching{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xEyeOffsetProne{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xEyeOffsetStanding{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetIncapacitated{0.5f, -1.3f, -2.5f};
    Kelto_Vector_3 m_xLowAimRaise{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xCameraOffsetThrowStanding{0.5f, -1.7f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetThrowCrouching{0.5f, -1.3f, -2.5f};
    Kelto_Vector_3 m_xCameraOffsetThrowProne{0.5f, -0.75f, -2.5f};
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xTransitionStartPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xLocalOffset{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xPreviousLocalOffset{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xLocalOffsetDelta{0.0f, 0.0f, 0.0f};
    f32 m_fPreviousFOV = 0.0f;
    bool m_bActorPinned = false;
    bool m_bActorPinnedLastFrame = false;
    Kelto_Vector_3 m_xOrigin{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xOriginCrouching{0.0f, -1.6f, 0.0f};
    Kelto_Vector_3 m_xOriginCrouchMoving{0.0f, -1.6f, 0.0f};
    Kelto_Vector_3 m_xOriginStanding{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xOriginFalling{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xOriginProne{0.0f, -0.5f, 0.0f};
    Kelto_Vector_3 m_xOriginTurret{0.0f, -2.0f, 0.0f};
    Kelto_Vector_3 m_xOriginIncapacitated{0.0f, -1.6f, 0.0f};
    Kelto_Vector_3 m_xPeekOffsetSide1{-1.0f, 0.0f, 0.234f};
    Kelto_Vector_3 m_xPeekOffsetSide2{1.5f, 0.0f, 0.534f};
    Kelto_Vector_3 m_xEmergeAnchorPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xEmergeAnchorOrientation;
    Kelto_Vector_3 m_xPinnedActorPosition{0.0f, 0.0f, 0.0f};
    Kelto_Euler_3 m_xAngles{0.0f, 0.0f, 0.0f};
    Kelto_Euler_3 m_xTargetAngles{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bFollowOther = false;
    bool m_bUseRemoteDirection = false;
    f32 m_fPinchFOVAngle = 0.0f;
    f32 m_fPinchFOVTime = 0.0f;
    f32 m_fPinchFOVTimeLeft = 0.0f;
    f32 m_fPinchBaseFOV = 0.0f;
    f32 m_fSprintSpeedMax = 9.0f;
    f32 m_fSprintSpeedMin = 5.0f;
    f32 m_fSprintFOVOffset = 0.0f;
    f32 m_fSprintSwayX = 0.2f;
    f32 m_fSprintSwayY = 0.2f;
    f32 m_fSprintSwayZ = 1.0f;
    f32 m_fSprintFOVAmount = 0.5f;
    Kelto_Vector_3 m_xSprintCameraOffset{1.0f, -1.0f, -1.0f};
    f32 m_fSprintFOVDelay = 0.5f;
    f32 m_fSprintTimer = 0.0f;
    f32 m_fSprintFOVRampTime = 1.0f;
    f32 m_fSprintFOVRampTimer = 0.0f;
    f32 m_fZoomRate = 8.0f;
    f32 m_fTransitionDuration = 0.0f;
    f32 m_fTransitionTimeDefault = 0.18f;
    f32 m_fTransitionTimeStill = 0.18f;
    f32 m_fTransitionTimeMoving = 0.25f;
    // Start and end of the running transition's field of view, radians.
    f32 m_fTransitionStartFOV = 0.0f;
    f32 m_fTransitionEndFOV = 0.0f;

    friend class Talmor_Actor_Camera_TestAccess;
};

#endif
