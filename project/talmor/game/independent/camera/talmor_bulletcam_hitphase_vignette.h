#ifndef TALMOR_BULLETCAM_HITPHASE_VIGNETTE_H
#define TALMOR_BULLETCAM_HITPHASE_VIGNETTE_H

// The hit phase that shows the damage inside the victim: a random few of the victim's body parts
// near the hit point are damaged one after another outwards from it, the X-ray sphere grows round
// the hit point, a container effect plays on the victim from the hit, and the camera moves
// straight in towards the hit point and out again along a clear line.

#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"

// The shot's held game messages as the vignette drops them; the game's message buffer unless a
// test sets its own.
class Talmor_BulletCam_ShotMessages
{
public:
    virtual ~Talmor_BulletCam_ShotMessages() = default;
    // The held messages of the ID of the shot at the path node; a replay's shot (0) holds none.
    virtual void Discard(u16 usMessageID, u32 uShotID, u32 uNode);

    static Talmor_BulletCam_ShotMessages& Get();
    static void Set(Talmor_BulletCam_ShotMessages* pxMessages);
};

class Talmor_BulletCam_HitPhase_Vignette final : public Talmor_BulletCam_HitPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0xE7E93471u;
    static constexpr u32 uPARAM_BODY_PART_MAX_DISTANCE = 0xD76FDF46u;
    static constexpr u32 uPARAM_HIT_CONTAINER = 0x0E42D112u;
    static constexpr u32 uPARAM_HIT_CONTAINER_NODE = 0x8AF9F9E7u;
    static constexpr u32 uHIT_CONTAINER_ATTACHMENT = 0xD11F0630u;

    using Talmor_BulletCam_HitPhase::Talmor_BulletCam_HitPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void Start() override;
    bool Update(f32& rfDt) override;
    void End() override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    void GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const override;
    f32 GetFieldOfView() const override;

    u32 GetMinDamagedBodyParts() const { return m_uMinDamagedBodyParts; }
    u32 GetMaxDamagedBodyParts() const { return m_uMaxDamagedBodyParts; }
    f32 GetCameraOffsetImpact() const { return m_fCameraOffsetImpact; }
    u32 GetHitContainerNode() const { return m_uHitContainerNode; }
    const Kelto_Vector_3& GetCameraDirection() const { return m_xCameraDirection; }

private:
    void ChooseBodyParts();

    f32 m_fVignetteMaxRadius = 0.0f;
    u32 m_uMinDamagedBodyParts = 0;
    u32 m_uMaxDamagedBodyParts = 0;
    f32 m_fBodyPartMaxDistance = 0.0f;
    f32 m_fVignetteDamageLag = 0.0f;
    f32 m_fCameraOffsetImpact = 0.0f;
    f32 m_fFieldOfViewImpact = 0.0f;
    u32 m_uHitContainer = 0;
    u32 m_uHitContainerNode = 0;
    Kelto_Vector_3 m_xCameraDirection{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 m_xHitPoint{0.0f, 0.0f, 0.0f};
};

#endif
