#ifndef TALMOR_BULLETCAM_HITPHASE_CIRCLING_H
#define TALMOR_BULLETCAM_HITPHASE_CIRCLING_H

// The hit phase whose camera circles the hit point while the bullet passes through the victim.
// An optional close-up window round the impact and the exit slows the circling and brings the
// camera in; the circling is fitted into the widest clear arc round the hit point.

#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"

class Talmor_BulletCam_HitPhase_Circling final : public Talmor_BulletCam_HitPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0x7950B47Cu;
    static constexpr u32 uPARAM_MAX_ROTATION = 0xB1556452u;
    static constexpr u32 uPARAM_CLOSE_UP_TIME_SCALE = 0x460BDA07u;
    static constexpr u32 uPARAM_CLOSE_UP_BULLET_INITIAL_IMPACT_OFFSET = 0xD5975EAAu;
    static constexpr u32 uPARAM_CLOSE_UP_BULLET_FINAL_IMPACT_OFFSET = 0xF3CB6A5Cu;
    static constexpr u32 uPARAM_CLOSE_UP_CAMERA_OFFSET_INITIAL = 0x36981DE7u;
    static constexpr u32 uPARAM_CLOSE_UP_CAMERA_OFFSET_FINAL = 0x7B7CD4D9u;

    using Talmor_BulletCam_HitPhase::Talmor_BulletCam_HitPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    void GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const override;
    void GetSecondaryDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                               f32& rfRadius) const override;
    bool HasReachedImpact() const override { return m_fTime >= m_fImpactTime; }
    f32 GetTimeScale() const override;
    f32 GetBulletSpinRate() const override;
    f32 GetFieldOfView() const override;

    bool IsCloseUpOn() const { return CloseUpLength() > 0.0f; }
    f32 GetCloseUpStartTime() const { return m_fCloseUpStartTime; }
    f32 GetCloseUpEndTime() const { return m_fCloseUpEndTime; }
    f32 GetCirclingRate() const { return m_fCirclingRate; }
    f32 GetCloseUpCirclingRate() const { return m_fCloseUpCirclingRate; }
    f32 GetOrbitAngle() const { return m_fOrbitAngle; }
    const Kelto_Vector_3& GetOrbitDirection() const { return m_xOrbitDirection; }
    bool IsPositiveRotation() const { return m_bPositiveRotation; }

private:
    // The window's length, 0 while the close-up is off.
    f32 CloseUpLength() const;
    bool IsInCloseUp(f32 fTime) const;
    // The whole phase's rotation at the circling rates.
    f32 TotalRotation() const;
    // The drawn bullet's point at an offset from the impact along its line.
    Kelto_Vector_3 DrawnBulletPoint(f32 fOffset) const;
    f32 BulletOffsetAt(f32 fTime) const;
    f32 CameraDistanceAt(f32 fTime) const;

    f32 m_fCirclingRate = 0.0f;
    f32 m_fMaxRotation = 3.14159265f;
    f32 m_fMinRotation = 0.0f;
    f32 m_fCloseUpStartTime = 0.0f;
    f32 m_fCloseUpEndTime = 0.0f;
    f32 m_fCloseUpTimeScale = 0.0f;
    f32 m_fCloseUpBulletInitialImpactOffset = 0.0f;
    f32 m_fCloseUpBulletFinalImpactOffset = 0.0f;
    f32 m_fCloseUpBulletSpinRate = 0.0f;
    f32 m_fCloseUpFieldOfViewInitial = 0.0f;
    f32 m_fCloseUpFieldOfViewFinal = 0.0f;
    f32 m_fCloseUpCameraOffsetInitial = 0.0f;
    f32 m_fCloseUpCameraOffsetFinal = 0.0f;
    f32 m_fCloseUpCirclingRate = 0.0f;
    f32 m_fFieldOfViewAtCloseUp = 0.0f;
    f32 m_fCameraOffsetAtCloseUp = 0.0f;
    f32 m_fOrbitAngle = 0.0f;
    Kelto_Vector_3 m_xOrbitDirection{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 m_xOrbitCentre{0.0f, 0.0f, 0.0f};
    bool m_bPositiveRotation = true;
};

#endif
