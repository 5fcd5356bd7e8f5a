#ifndef TALMOR_BULLETCAM_TRAVELPHASE_H
#define TALMOR_BULLETCAM_TRAVELPHASE_H

// The phase that follows the bullet from the firer to the victim. The family carries the moment of
// impact and runs the camera's hit handling when the bullet reaches the victim within the phase;
// the victim-view kind looks along the line between firer and victim from beside the victim.

#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"

class Talmor_BulletCam_TravelPhase : public Talmor_BulletCam_Phase
{
public:
    static constexpr u32 uPARAM_BULLET_START_DISTANCE = 0xD90817D5u;
    static constexpr u32 uPARAM_BULLET_END_OFFSET = 0xD00FA441u;
    static constexpr u32 uPARAM_TRAVEL_SOUND_ALONE = 0xCFF266BEu;
    static constexpr u32 uPARAM_TRAVEL_SOUND_TIME_BEFORE_HIT = 0x6738CB5Au;
    static constexpr u32 uPARAM_TRAVEL_SOUND_TIME_ALONE = 0x10BDFAFFu;

    using Talmor_BulletCam_Phase::Talmor_BulletCam_Phase;

    void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint* pxTravel,
                    const Kelto_Blueprint* pxHit) override;
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Link(Talmor_BulletCam_Phase* pxPrevious, Talmor_BulletCam_Phase* pxNext) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    f32 GetTimeScale() const override;
    f32 GetBulletStartDistance() const override { return m_fBulletStartDistance; }
    f32 GetBulletEndDistance() const override { return m_fBulletEndOffset; }

    // The bullet's distance along the current path segment at the phase's time.
    f32 GetBulletDistance() const;
    f32 GetImpactTime() const { return m_fImpactTime; }
    f32 GetBulletEndOffset() const { return m_fBulletEndOffset; }
    bool IsImpactDone() const { return m_bImpactDone; }

protected:
    // The first node after uFirst, up to uLast, that hits an entity with the victim flag; uLast + 1 for none.
    static u32 FindVictimHitNode(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uLast);

    f32 m_fImpactTime = 0.0f;
    f32 m_fPostHitTimeScale = 0.0f;
    f32 m_fBulletStartDistance = 0.0f;
    f32 m_fBulletEndOffset = 0.0f;
    u32 m_uTravelSound = 0;
    f32 m_fTravelSoundTime = 0.0f;
    bool m_bImpactDone = false;
    bool m_bFirstPhase = false;
    bool m_bLastPhaseThroughImpact = false;
};

class Talmor_BulletCam_TravelPhase_VictimView final : public Talmor_BulletCam_TravelPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0xEBC70853u;
    static constexpr u32 uPARAM_LOOK_AT_FRACTION_INITIAL = 0x5F387F4Au;
    static constexpr u32 uPARAM_LOOK_AT_FRACTION_FINAL = 0x667C32FCu;
    static constexpr u32 uPARAM_PIVOT_NODE = 0xFB68191Du;
    static constexpr u32 uPARAM_MAX_LINE_LENGTH = 0xCFA89671u;
    static constexpr u32 uPARAM_NEAR_FIELD_OF_VIEW = 0x04BF23B3u;
    static constexpr u32 uPARAM_MIN_LINE_LENGTH = 0x73D48985u;

    using Talmor_BulletCam_TravelPhase::Talmor_BulletCam_TravelPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Start() override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    f32 GetFieldOfView() const override;
    void Mirror() override;
    bool GetStartSide() const override { return m_fSideOffsetInitial <= 0.0f; }
    bool GetEndSide() const override { return m_fSideOffsetFinal <= 0.0f; }

    f32 GetSideOffsetInitial() const { return m_fSideOffsetInitial; }
    f32 GetSideOffsetFinal() const { return m_fSideOffsetFinal; }

private:
    u32 m_uFirerTargetNode = 0;
    u32 m_uVictimTargetNode = 0;
    f32 m_fLookAtFractionInitial = 0.0f;
    f32 m_fLookAtFractionFinal = 0.0f;
    u32 m_uPivotNode = 0;
    f32 m_fSideOffsetInitial = 0.0f;
    f32 m_fSideOffsetFinal = 0.0f;
    f32 m_fMaxLineLength = 0.0f;
    f32 m_fNearFieldOfView = 0.0f;
    f32 m_fMinLineLength = 0.0f;
    Kelto_Vector_3 m_xFirerTargetPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xVictimTargetPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xPivotPoint{0.0f, 0.0f, 0.0f};
    f32 m_fStartFieldOfView = 0.0f;
};

#endif
