#ifndef TALMOR_BULLETCAM_HITPHASE_H
#define TALMOR_BULLETCAM_HITPHASE_H

// The phase that shows the bullet going into the victim and out again. The family runs the
// camera's hit handling at the impact time and its exit handling at the exit time, and times each
// damaged body part's and each victim effect's trigger by where it lies along the bullet's line
// through the victim.

#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"

class Talmor_BulletCam_HitPhase : public Talmor_BulletCam_Phase
{
public:
    static constexpr u32 uPARAM_BULLET_INITIAL_IMPACT_OFFSET = 0x431CA205u;
    static constexpr u32 uPARAM_BULLET_FINAL_IMPACT_OFFSET = 0x18EFC877u;
    static constexpr u32 uPARAM_HIT_EFFECT_IMPACT_OFFSET = 0xAD947AD9u;
    static constexpr u32 uPARAM_HIT_SOUND = 0xECEC987Bu;

    using Talmor_BulletCam_Phase::Talmor_BulletCam_Phase;

    void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint* pxTravel,
                    const Kelto_Blueprint* pxHit) override;
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Link(Talmor_BulletCam_Phase* pxPrevious, Talmor_BulletCam_Phase* pxNext) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    void End() override;
    bool UsesVignette() const override { return m_bUseVignette; }
    f32 GetTimeScale() const override;
    f32 GetBulletStartDistance() const override { return m_fBulletInitialImpactOffset; }
    f32 GetBulletEndDistance() const override { return m_fBulletFinalImpactOffset; }

    f32 GetImpactTime() const { return m_fImpactTime; }
    f32 GetExitTime() const { return m_fExitTime; }
    f32 GetThroughDistance() const { return m_fThroughDistance; }
    bool IsHitDone() const { return m_bHitDone; }
    f32 GetBodyPartTime(u32 uIndex) const
    {
        return uIndex < Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS ? m_afBodyPartTimes[uIndex] : 0.0f;
    }
    f32 GetVictimEffectTime(u32 uIndex) const
    {
        return uIndex < Talmor_Bullet_Camera::uMAX_VICTIM_EFFECTS ? m_afVictimEffectTimes[uIndex] : 0.0f;
    }
    const Kelto_Vector_3& GetBulletInitialPoint() const { return m_xBulletInitialPoint; }
    const Kelto_Vector_3& GetBulletFinalPoint() const { return m_xBulletFinalPoint; }

protected:
    static constexpr f32 fINNER_XRAY_RADIUS = 0.15f;

    // The drawn bullet's line through the victim and the times of the damage and victim effects;
    // the kinds that draw the bullet call it after the family's Start.
    void ComputeBulletLineAndEffectTimes();
    // From a at t0 to b at t1; b for a span of no length.
    static f32 Ramp(f32 a, f32 b, f32 t0, f32 t1, f32 t);
    // The first node after uFirst, up to uLast, that hits an entity with the victim flag; uLast + 1 for none.
    static u32 FindVictimHitNode(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uLast);
    // The X-ray sphere round the first damaged part: it grows from the impact over the first 0.3 of
    // the way to the exit.
    f32 GrowingInnerXRayRadius() const;

    f32 m_fImpactTime = 0.0f;
    f32 m_fExitTime = 0.0f;
    f32 m_fPostHitTimeScale = 0.0f;
    f32 m_fBulletInitialImpactOffset = 0.0f;
    f32 m_fBulletFinalImpactOffset = 0.0f;
    f32 m_fHitEffectImpactOffset = 0.0f;
    bool m_bUseVignette = false;
    u32 m_uHitSound = 0;
    Kelto_Vector_3 m_xBulletInitialPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xBulletFinalPoint{0.0f, 0.0f, 0.0f};
    f32 m_fThroughDistance = 0.0f;
    f32 m_afBodyPartTimes[Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS] = {};
    u32 m_uNextBodyPart = 0;
    f32 m_afVictimEffectTimes[Talmor_Bullet_Camera::uMAX_VICTIM_EFFECTS] = {};
    u32 m_uNextVictimEffect = 0;
    u32 m_uHitNode = 0;
    bool m_bHitDone = false;
    bool m_bLastPhase = false;
};

// The level's cutscenes as the cutscene hit phase sees them; the game's unless a test sets its own.
class Talmor_BulletCam_Cutscenes
{
public:
    virtual ~Talmor_BulletCam_Cutscenes() = default;
    // The first cutscene controller on this machine, in list order, whose cutscene name has the hash.
    virtual bool FindController(u32 uNameHash, u32& ruGuid);
    // A loaded cutscene of that name hash that moves the camera.
    virtual bool DrivesCamera(u32 uNameHash);

    static Talmor_BulletCam_Cutscenes& Get();
    static void Set(Talmor_BulletCam_Cutscenes* pxCutscenes);
};

// The hit shown by a level cutscene, started through its controller on this machine.
class Talmor_BulletCam_HitPhase_Cutscene final : public Talmor_BulletCam_HitPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0x43DB4F0Bu;

    using Talmor_BulletCam_HitPhase::Talmor_BulletCam_HitPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;

    u32 GetControllerGuid() const { return m_uControllerGuid; }

private:
    u32 m_uCutsceneName = 0;
    u32 m_uControllerGuid = Talmor_Bullet_Camera::uNONE;
};

#endif
