#ifndef TALMOR_BULLETCAM_TRAVELPHASE_CHASE_H
#define TALMOR_BULLETCAM_TRAVELPHASE_CHASE_H

// The travel phase whose camera chases the bullet: it rides at a set distance from the bullet,
// swinging round the path from an initial to a final angle and crossing the path up to three
// times. Stretches of its route that would pass through geometry are flattened to straight
// behind the bullet, and the phase is refused when too little of the route stays clear.

#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"

class Talmor_BulletCam_TravelPhase_Chase final : public Talmor_BulletCam_TravelPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0x455DCAA3u;
    static constexpr s32 MAX_SIDE_SWITCHES = 3;
    static constexpr u32 uPARAM_ANGLE_INITIAL = 0x9EE8AACCu;
    static constexpr u32 uPARAM_ANGLE_FINAL = 0x5BE556FEu;
    static constexpr u32 uPARAM_SIDE_SWITCH_ANGLE = 0xF33CA6ADu;
    static constexpr u32 uPARAM_NUM_SIDE_SWITCHES = 0x02FAA6F6u;
    static constexpr u32 uPARAM_MIN_CLEAR_TRAVEL_FRACTION = 0x3D28DFDFu;
    static constexpr u32 uPARAM_COLLISION_SOUND = 0x4541C045u;
    static constexpr u32 uPARAM_COLLISION_PROBE_SIZE = 0x4C935EA1u;
    static constexpr u32 uPARAM_LOOK_AT_BULLET_AFTER_IMPACT = 0x924229D2u;
    static constexpr u32 uPARAM_NO_CLEARANCE_CHECK = 0xE8F42E7Cu;

    using Talmor_BulletCam_TravelPhase::Talmor_BulletCam_TravelPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Start() override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    void Mirror() override;
    bool GetStartSide() const override;
    bool GetEndSide() const override;

    // Lays the tracking path through the path nodes from uFirst to the hit node uHit; its length.
    static f32 BuildBulletPath(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uHit);
    // The camera's distance and angle curves along the path of the length.
    void BuildCameraTracks(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength);

    s32 GetNumSideSwitches() const { return m_iNumSideSwitches; }
    f32 GetImpactTime() const { return m_fImpactTime; }
    bool IsSegmentBlocked(u32 uIndex) const { return uIndex < 5 && m_abSegmentBlocked[uIndex]; }
    f32 GetClearStartDistance() const { return m_fClearStartDistance; }
    f32 GetClearEndDistance() const { return m_fClearEndDistance; }

private:
    // A step of a scan: how far the probe got, as a fraction of the movement (1: not stopped).
    f32 ProbeFraction(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32 fHalfExtent) const;
    bool HasSide(f32 fAngle, bool& rbSide) const;
    void AddAngleSegment(u32 uIndex, f32 fStart, f32 fLength, f32 fFrom, f32 fTo) const;

    f32 m_fAngleInitial = 0.0f;
    f32 m_fAngleFinal = 0.0f;
    f32 m_fSideSwitchAngle = 0.0f;
    s32 m_iNumSideSwitches = 0;
    f32 m_fMinClearTravelFraction = 1.0f;
    u32 m_uCollisionSound = 0;
    f32 m_fCollisionProbeSize = 1.0f;
    f32 m_fBulletSpeedMin = 0.1f;
    f32 m_fBulletSpeedMax = 1e30f;
    bool m_bLookAtBulletAfterImpact = true;
    bool m_bNoClearanceCheck = false;
    bool m_abSegmentBlocked[5] = {};
    f32 m_fClearStartDistance = 0.0f;
    f32 m_fClearEndDistance = 0.0f;
    Kelto_Vector_3 m_xClearEndCameraPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xHitPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xPreviousCameraPoint{0.0f, 0.0f, 0.0f};
    s32 m_iFirerPhysicsHandle = -1;
    s32 m_iVictimPhysicsHandle = -1;
    bool m_bProbeBlocked = false;
};

#endif
