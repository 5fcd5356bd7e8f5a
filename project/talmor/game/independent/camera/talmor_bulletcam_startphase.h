/*
 * Gives the opening shot its camera side and the two bullet distances that neighbouring phases
 * build on. The family holds the distances; the firer kind reduces the camera's place round its
 * pivot to one signed angle. Start and end side are both read from that angle, so the phase begins
 * and ends on the same side, and mirroring means changing one value.
 */
#ifndef TALMOR_BULLETCAM_STARTPHASE_H
#define TALMOR_BULLETCAM_STARTPHASE_H

// The first phase of a bullet-camera sequence: it shows the firer as the shot leaves the weapon.
// The family keeps the firer's animation at its own speed while the game is slowed; the firer kind
// places the camera round one node of the firer, looking at another.

#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"

class Talmor_BulletCam_StartPhase : public Talmor_BulletCam_Phase
{
public:
    static constexpr u32 uPARAM_BULLET_START_DISTANCE = 0x301611F9u;
    static constexpr u32 uPARAM_BULLET_END_DISTANCE = 0x41ACA56Bu;

    using Talmor_BulletCam_Phase::Talmor_BulletCam_Phase;

    void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint* pxTravel,
                    const Kelto_Blueprint* pxHit) override;
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Link(Talmor_BulletCam_Phase* pxPrevious, Talmor_BulletCam_Phase* pxNext) override;
    bool Update(f32& rfDt) override;
    void End() override;
    f32 GetBulletStartDistance() const override { return m_fBulletStartDistance; }
    // A travel phase linked after this one takes the larger of this value and its own start
    // distance, so an end of 3 here lifts a travel start of 1 to 3 and the bullet does not jump
    // back at the cut.
    f32 GetBulletEndDistance() const override { return m_fBulletEndDistance; }

protected:
    f32 m_fFirerAnimTimeScale = 0.0f;
    f32 m_fBulletStartDistance = 0.0f;
    f32 m_fBulletEndDistance = 0.0f;
};

class Talmor_BulletCam_StartPhase_Firer final : public Talmor_BulletCam_StartPhase
{
public:
    static constexpr u32 uCLASS_HASH = 0x087F2022u;
    static constexpr u32 uPARAM_PIVOT_NODE = 0xFB68191Du;
    static constexpr u32 uPARAM_ANGLE = 0xAC5BBE08u;

    using Talmor_BulletCam_StartPhase::Talmor_BulletCam_StartPhase;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    void InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint) override;
    void Start() override;
    bool IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode, bool bSynchronised) override;
    void GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                        Kelto_Matrix_3x3& rxCameraOrientation) override;
    // Negating the angle swaps the side both getters report; an angle of 0 reports true before and
    // after.
    void Mirror() override { m_fAngle = -m_fAngle; }
    bool GetStartSide() const override { return WrapAngle(m_fAngle) <= 0.0f; }
    bool GetEndSide() const override { return WrapAngle(m_fAngle) <= 0.0f; }

    f32 GetAngle() const { return m_fAngle; }
    const Kelto_Vector_3& GetViewDirection() const { return m_xViewDirection; }

private:
    u32 m_uLookAtNode = 0;
    u32 m_uPivotNode = 0;
    // In radians; once wrapped, its sign decides the side.
    f32 m_fAngle = 0.0f;
    bool m_bUseMarkerOrientation = false;
    Kelto_Vector_3 m_xLookAtPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xPivotPoint{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xViewDirection{0.0f, 0.0f, 0.0f};
};

#endif
