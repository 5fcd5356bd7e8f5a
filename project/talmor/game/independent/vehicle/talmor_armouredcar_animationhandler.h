/*
 * Plugs a turret into the wheeled vehicle handler by overriding its protected hooks for setup,
 * update and forgetting. The turn state lives in one turret object, while the two weapons each
 * have a controller pointer, a centre and a half range. The public update methods are the two
 * halves of UpdateTurret and rely on what SetupTurret stored.
 */
#ifndef TALMOR_ARMOUREDCAR_ANIMATIONHANDLER_H
#define TALMOR_ARMOUREDCAR_ANIMATIONHANDLER_H

// The armoured car's handler: the wheeled vehicles' wheels, steering and effects, with a turret
// that turns toward the replicated turret time and two weapons that elevate toward the turret aim.
// Its wheels stop where they are once the car is flagged destroyed. Main thread only.

#include "project/talmor/game/independent/vehicle/talmor_vehicle_turretanimation.h"
#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"

class Talmor_ClientVehicle_ArmouredCar;

class Talmor_ArmouredCar_AnimationHandler : public Talmor_WheeledVehicle_AnimationHandler
{
public:
    // Blueprint keys: the three animation keys yield the hash of an animation, the other five
    // yield floats.
    static constexpr u32 uTURRET_ANIM = 0xAD563CFE;
    static constexpr u32 uGUN_ELEVATION_ANIM = 0x994D0EFE;
    static constexpr u32 uSECOND_ELEVATION_ANIM = 0x0E33AE84;
    static constexpr u32 uTURRET_STEP = 0xFE6FE2FA;
    static constexpr u32 uGUN_CENTRE = 0xFDA6F8E0;
    static constexpr u32 uGUN_HALF_RANGE = 0xC6554E3E;
    static constexpr u32 uSECOND_CENTRE = 0xDB8255EB;
    static constexpr u32 uSECOND_HALF_RANGE = 0xA430AB49;
    // Passed to Apply with each weapon's time; the second weapon's limit is ten times the gun's.
    static constexpr f32 fGUN_LIMIT = 0.001f;
    static constexpr f32 fSECOND_LIMIT = 0.01f;

    explicit Talmor_ArmouredCar_AnimationHandler(Talmor_ClientVehicle_ArmouredCar* pxVehicle);

    // This is the turn's current animation time, not an angle.
    f32 GetTurretValue() override { return m_xTurret.m_fCurrentTime; }

    void UpdateTurretTurnAnims();
    void UpdateTurretGunElevationAnims();

    const Talmor_Vehicle_TurretTurn& GetTurret() const { return m_xTurret; }
    Talmor_Vehicle_TurretTurn& GetTurret() { return m_xTurret; }
    Kelto_AnimationController_Animation* GetGunController() const { return m_pxGunController; }
    Kelto_AnimationController_Animation* GetSecondController() const { return m_pxSecondController; }
    f32 GetGunHalfRange() const { return m_fGunHalfRange; }

protected:
    const char* GetKindName() const override { return "Talmor_ArmouredCar_AnimationHandler"; }
    bool FreezesWheelsWhenDestroyed() const override { return true; }
    bool MakesEffectsFirst() const override { return false; }
    void SetupTurret(const Kelto_Blueprint& xBlueprint) override;
    void UpdateTurret() override;
    void ForgetTurret() override;

private:
    // The pointer given to the base, kept here with its own type so the turret getters can be
    // called; the update steps check it for null.
    Talmor_ClientVehicle_ArmouredCar* m_pxCar;
    Talmor_Vehicle_TurretTurn m_xTurret;
    // Both are null until SetupTurret and again after ForgetTurret.
    Kelto_AnimationController_Animation* m_pxGunController;
    Kelto_AnimationController_Animation* m_pxSecondController;
    // Centres and half ranges are held in radians, already converted from the blueprint's degrees.
    f32 m_fGunCentre;
    f32 m_fGunHalfRange;
    f32 m_fSecondCentre;
    f32 m_fSecondHalfRange;
    // One limiter per step, so turn and elevation reports are limited separately.
    Kelto_ReportLimiter m_xTurretReports;
    Kelto_ReportLimiter m_xElevationReports;
};

#endif
