/*
 * Declares the handler that keeps a tank's controllers, track skins, IK updates and effects
 * between updates. SetupAnimations fills these members from the blueprint parameters named by the
 * constants, Update and its part methods drive them, and Shutdown clears them. Paired arrays use
 * one index for the same track throughout. Members can be null when the blueprint or an attachment
 * lacks something, so the getters' results need checking.
 */
#ifndef TALMOR_TANK_ANIMATIONHANDLER_H
#define TALMOR_TANK_ANIMATIONHANDLER_H

// The tank's handler: the two tracks scroll their textures and roll their road wheels with the
// replicated speed or turn rate, each track's road wheels follow the ground, the turret turns,
// the main gun elevates, the machine gun elevates and traverses, and the commander emerges and
// goes back in; plus the base loop and driving animations and the engine and track effects. A
// tank has no destroyed look: the client tank makes no handler for a destroyed tank. Main thread only.

#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_turretanimation.h"

class Talmor_ClientVehicle_Tank;
class Talmor_Vehicle_IKUpdate;

class Talmor_Tank_AnimationHandler : public Talmor_Vehicle_AnimationHandler
{
public:
    static constexpr u32 uNUM_TRACKS = 2;
    // These constants name blueprint parameters, not animations. The parameter's value is the
    // animation's hash, and a missing parameter reads as 0, for which no controller is made.
    static constexpr u32 uEMERGE_ANIM = 0xDEC99B07;
    static constexpr u32 uEMERGED_IDLE_ANIM = 0xA90AD0B5;
    static constexpr u32 uUNEMERGE_ANIM = 0xA837AAB5;
    static constexpr u32 uTURRET_ANIM = 0xAD563CFE;
    static constexpr u32 uGUN_ELEVATION_ANIM = 0x994D0EFE;
    static constexpr u32 uTURRET_STEP = 0xFE6FE2FA;
    // The centre and half range parameters are given in degrees and count as 0 when missing.
    static constexpr u32 uGUN_CENTRE = 0xFDA6F8E0;
    static constexpr u32 uGUN_HALF_RANGE = 0xC6554E3E;
    static constexpr u32 uMG_ELEVATION_CENTRE = 0xDB8255EB;
    static constexpr u32 uMG_ELEVATION_HALF_RANGE = 0xF759507B;
    static constexpr u32 uMG_TRAVERSE_HALF_RANGE = 0xCCBC47E9;
    static constexpr u32 uMG_TRAVERSE_ANIM = 0xB2C8CA51;
    static constexpr u32 uMG_ELEVATION_ANIM = 0x4F07FEA5;
    static const u32 s_auTrackKeys[uNUM_TRACKS];
    static const u32 s_auRoadWheelAnims[uNUM_TRACKS];
    static const u32 s_auRoadWheelBones[uNUM_TRACKS];
    static const u32 s_auUpTravel[uNUM_TRACKS];
    static const u32 s_auDownTravel[uNUM_TRACKS];
    static const u32 s_auOffset[uNUM_TRACKS];
    // Used as it is, while the blueprint's value is divided by 10, so this equals a parameter of
    // 0.001.
    static constexpr f32 fDEFAULT_TURRET_STEP = 0.0001f;
    static constexpr f32 fGUN_LIMIT = 0.001f;
    static constexpr f32 fMG_LIMIT = 0.01f;
    // The speed at which the driving animation reaches full weight: 2.5 gives 2.5 / 5 = 0.5.
    static constexpr f32 fDRIVING_DIVISOR = 5.0f;
    // Combined with the flags a road wheel controller already has, so it must not replace them.
    static constexpr u32 uREVERSE_FLAG = 0x20000;

    explicit Talmor_Tank_AnimationHandler(Talmor_ClientVehicle_Tank* pxVehicle);
    ~Talmor_Tank_AnimationHandler() override;

    void SetupAnimations() override;
    void Update() override;
    void Shutdown() override;
    void ReleaseIKUpdates() override;
    // Returns the turret's current time, which is kept apart from its applied time.
    f32 GetTurretValue() override { return m_xTurret.m_fCurrentTime; }

    void UpdateTrackTextures();
    void UpdateWheelAnims();
    void UpdateTurretTurnAnims();
    void UpdateTurretGunElevationAnims();
    void UpdateVerticalMGAnims();
    void UpdateHorizontalMGAnims();
    void UpdateCommander();

    // An index past the last track gives null, as does a track that was not set up. The same holds
    // for the three getters that follow.
    Kelto_PhysicalObject_Skin* GetTrackSkin(u32 u) const { return u < uNUM_TRACKS ? m_apxTrackSkins[u] : nullptr; }
    Kelto_Animation* GetTrackAnimation(u32 u) const { return u < uNUM_TRACKS ? m_apxTrackAnimations[u] : nullptr; }
    Talmor_Vehicle_IKUpdate* GetIKUpdate(u32 u) const { return u < uNUM_TRACKS ? m_apxIKUpdates[u] : nullptr; }
    Kelto_AnimationController_Animation* GetTrackWheelController(u32 u) const
    {
        return u < uNUM_TRACKS ? m_apxTrackWheelControllers[u] : nullptr;
    }
    Kelto_AnimationController_Animation* GetBaseLoopController() const { return m_pxBaseLoopController; }
    Kelto_AnimationController_Animation* GetGunController() const { return m_pxGunController; }
    Kelto_AnimationController_Animation* GetMGTraverseController() const { return m_pxMGTraverseController; }
    Kelto_AnimationController_Animation* GetMGElevationController() const { return m_pxMGElevationController; }
    Kelto_AnimationController_Animation* GetCommanderController() const { return m_pxCommanderController; }
    Kelto_AnimationController_Animation* GetDrivingController() const { return m_pxDrivingController; }
    const Talmor_Vehicle_TurretTurn& GetTurret() const { return m_xTurret; }
    Talmor_Vehicle_TurretTurn& GetTurret() { return m_xTurret; }
    f32 GetTrackWheelBaseDuration() const { return m_fTrackWheelBaseDuration; }
    const Talmor_Vehicle_EffectSet& GetEffects() const { return m_xEffects; }

private:
    void ForgetControllers();
    void DeleteIKUpdates();
    Kelto_AnimationController_Animation* StartCommander(u32 uAnimHash, u32 uFlags);

    // The same object as the base class's m_pxVehicle, kept with its derived type.
    Talmor_ClientVehicle_Tank* m_pxTank;
    // Both skins are set or neither is, but the animation of either track can still be null.
    Kelto_PhysicalObject_Skin* m_apxTrackSkins[uNUM_TRACKS];
    Kelto_Animation* m_apxTrackAnimations[uNUM_TRACKS];
    // Created and deleted by the handler, unlike the skins, animations and controllers it points
    // to.
    Talmor_Vehicle_IKUpdate* m_apxIKUpdates[uNUM_TRACKS];
    Talmor_Vehicle_TurretTurn m_xTurret;
    Kelto_AnimationController_Animation* m_pxBaseLoopController;
    Kelto_AnimationController_Animation* m_pxGunController;
    Kelto_AnimationController_Animation* m_apxTrackWheelControllers[uNUM_TRACKS];
    Kelto_AnimationController_Animation* m_pxMGTraverseController;
    Kelto_AnimationController_Animation* m_pxMGElevationController;
    // Holds one of the emerge, idle and unemerge animations at a time, and null between them.
    Kelto_AnimationController_Animation* m_pxCommanderController;
    Kelto_AnimationController_Animation* m_pxDrivingController;
    u32 m_uEmergeAnim;
    u32 m_uEmergedIdleAnim;
    u32 m_uUnemergeAnim;
    // The unscaled duration. UpdateWheelAnims scales from this, because scaling the controller's
    // current duration would compound with each update.
    f32 m_fTrackWheelBaseDuration;
    Talmor_Vehicle_EffectSet m_xEffects;
    // The five angles are in radians.
    f32 m_fGunCentre;
    f32 m_fGunHalfRange;
    f32 m_fMGElevationCentre;
    f32 m_fMGElevationHalfRange;
    f32 m_fMGTraverseHalfRange;
    // Each check has its own limiter, so repeated reports about the tracks do not use up those
    // about the guns.
    Kelto_ReportLimiter m_xTrackReports;
    Kelto_ReportLimiter m_xWheelReports;
    Kelto_ReportLimiter m_xTurretReports;
    Kelto_ReportLimiter m_xGunReports;
    Kelto_ReportLimiter m_xVerticalMGReports;
    Kelto_ReportLimiter m_xHorizontalMGReports;
};

#endif
