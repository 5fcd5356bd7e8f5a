#ifndef TALMOR_BULLETCAM_HITPHASE_MULTIVICTIM_H
#define TALMOR_BULLETCAM_HITPHASE_MULTIVICTIM_H

// The hit phase of a bullet that passes through up to four victims in a row: one segment a
// victim, each with its own camera, time scales and durations (or those of the segment before).
// The camera follows the bullet, or stays round the victim where its route would be blocked;
// after the first victim the X-ray spheres fade out over a second of real time.

#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"

class Talmor_BulletCam_HitPhase_MultiVictim final : public Talmor_BulletCam_HitPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0xF2B8EFD4u;
    static constexpr u32 uMAX_VICTIMS = 4;

    struct Segment
    {
        f32 fAngleInitial = 0.0f;
        f32 fAngleFinal = 0.0f;
        f32 fOffsetInitial = 0.0f;
        f32 fOffsetFinal = 0.0f;
        f32 fFieldOfViewInitial = 0.0f;
        f32 fFieldOfViewFinal = 0.0f;
        bool bLookAtBullet = false;
        bool bTrackBullet = false;
        f32 fTimeScalePreHit = 0.0f;
        f32 fTimeScaleInternal = 0.0f;
        f32 fTimeScalePostExit = 0.0f;
        f32 fDuration = 0.0f;
        f32 fImpactTime = 0.0f;
        f32 fExitTime = 0.0f;
        bool bInheritCamera = false;
        bool bInheritTimeScale = false;
        bool bInheritDuration = false;
    };

    using Talmor_BulletCam_HitPhase::Talmor_BulletCam_HitPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    void OnBulletHit() override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    void GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const override;
    void GetSecondaryDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                               f32& rfRadius) const override;
    bool HasReachedImpact() const override;
    f32 GetTimeScale() const override;
    f32 GetFieldOfView() const override;

    // The key of a segment's parameter: "Victim.", the segment number from 1 as "%02d.", the name.
    static u32 SegmentParameterKey(u32 uSegment, const char* szName);

    const Segment& GetSegment(u32 uIndex) const { return m_axSegments[uIndex < uMAX_VICTIMS ? uIndex : 0]; }
    u32 GetNumVictims() const { return m_uNumVictims; }
    u32 GetCurrentVictim() const { return m_uCurrentVictim; }
    u32 GetVictimNode(u32 uIndex) const { return uIndex < uMAX_VICTIMS ? m_auVictimNodes[uIndex] : 0; }
    f32 GetVictimStartTime(u32 uIndex) const { return uIndex < uMAX_VICTIMS ? m_afStartTime[uIndex] : 0.0f; }
    f32 GetVictimBulletStart(u32 uIndex) const { return uIndex < uMAX_VICTIMS ? m_afBulletStart[uIndex] : 0.0f; }
    f32 GetVictimBulletEnd(u32 uIndex) const { return uIndex < uMAX_VICTIMS ? m_afBulletEnd[uIndex] : 0.0f; }
    f32 GetXRayFade() const { return m_fXRayFade; }

private:
    // The camera's way round the bullet for an angle about the line of the shot.
    Kelto_Vector_3 CameraDirection(f32 fAngle, const Kelto_Vector_3& xShot) const;
    // Whether a tracking segment's camera can follow the bullet up to its victim's impact.
    bool IsTrackingRouteClear(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, u32 uVictim) const;
    f32 SegmentTime() const;

    Segment m_axSegments[uMAX_VICTIMS];
    u32 m_uNumVictims = 0;
    u32 m_auVictimNodes[uMAX_VICTIMS] = {};
    Kelto_Vector_3 m_axLookPoint[uMAX_VICTIMS];
    f32 m_afStartTime[uMAX_VICTIMS] = {};
    f32 m_afBulletStart[uMAX_VICTIMS] = {};
    f32 m_afBulletEnd[uMAX_VICTIMS] = {};
    u32 m_uCurrentVictim = 0;
    Kelto_Vector_3 m_xBulletDirection{0.0f, 0.0f, 1.0f};
    f32 m_fXRayFade = 1.0f;
    Kelto_Vector_3 m_xFirstExitPoint{0.0f, 0.0f, 0.0f};
};

#endif
