/*
 * Reads the turret's turn step and two elevation ranges from the blueprint, sets up one controller
 * per motion on the model, and then poses them from the car's state. SetupTurret fills the members
 * that both update steps read. UpdateTurret runs the turn first and the elevation second, and each
 * step reports its own failure without stopping the other. ForgetTurret drops the controller
 * pointers, after which the elevation step only reports until setup runs again.
 */
#include "project/talmor/game/independent/vehicle/talmor_armouredcar_animationhandler.h"

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"

namespace
{
// Blueprint angles are in degrees and the elevation code is given radians: 45 becomes about 0.785.
constexpr f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
} // namespace

Talmor_ArmouredCar_AnimationHandler::Talmor_ArmouredCar_AnimationHandler(Talmor_ClientVehicle_ArmouredCar* pxVehicle)
    : Talmor_WheeledVehicle_AnimationHandler(pxVehicle), m_pxCar(pxVehicle), m_xTurret(0.0f),
      m_pxGunController(nullptr), m_pxSecondController(nullptr), m_fGunCentre(0.0f), m_fGunHalfRange(0.0f),
      m_fSecondCentre(0.0f), m_fSecondHalfRange(0.0f)
{
}

// A key missing from the blueprint reads as 0, so a missing half range reaches VerticalTime as 0.
void Talmor_ArmouredCar_AnimationHandler::SetupTurret(const Kelto_Blueprint& xBlueprint)
{
    m_xTurret.m_fStep = xBlueprint.GetBlueprintValueFloat(uTURRET_STEP, 0.0f);
    m_fGunCentre = xBlueprint.GetBlueprintValueFloat(uGUN_CENTRE, 0.0f) * fDEGREES_TO_RADIANS;
    m_fGunHalfRange = xBlueprint.GetBlueprintValueFloat(uGUN_HALF_RANGE, 0.0f) * fDEGREES_TO_RADIANS;
    m_fSecondCentre = xBlueprint.GetBlueprintValueFloat(uSECOND_CENTRE, 0.0f) * fDEGREES_TO_RADIANS;
    m_fSecondHalfRange = xBlueprint.GetBlueprintValueFloat(uSECOND_HALF_RANGE, 0.0f) * fDEGREES_TO_RADIANS;
    m_xTurret.m_pxController =
        AddController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uTURRET_ANIM, 0), uONE_SHOT_FLAGS, 0);
    m_pxGunController = AddHeldController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uGUN_ELEVATION_ANIM, 0), 0.5f);
    m_pxSecondController =
        AddHeldController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uSECOND_ELEVATION_ANIM, 0), 0.5f);
}

void Talmor_ArmouredCar_AnimationHandler::ForgetTurret()
{
    // Nothing is freed here, and the centres and half ranges keep their values.
    m_xTurret.Forget();
    m_pxGunController = nullptr;
    m_pxSecondController = nullptr;
}

void Talmor_ArmouredCar_AnimationHandler::UpdateTurret()
{
    UpdateTurretTurnAnims();
    UpdateTurretGunElevationAnims();
}

void Talmor_ArmouredCar_AnimationHandler::UpdateTurretTurnAnims()
{
    // The car is tested first because the arguments of Update dereference it; a null car and a
    // failed update give the same report.
    if (!m_pxCar || !m_xTurret.Update(m_pxCar->GetTurretAnimTime(), m_pxCar->IsTurretAnimDirectionLeft()))
        KELTO_LIMITED_ASSERTF(m_xTurretReports,
                              "Talmor_ArmouredCar_AnimationHandler::UpdateTurretTurnAnims - Turret anim controller is invalid");
}

void Talmor_ArmouredCar_AnimationHandler::UpdateTurretGunElevationAnims()
{
    // Both weapons are handled together: if either controller is missing, neither is moved in this
    // update.
    if (!m_pxGunController || !m_pxSecondController || !m_pxCar)
    {
        KELTO_LIMITED_ASSERTF(m_xElevationReports, " Talmor_ArmouredCar_AnimationHandler::UpdateTurretGunElevationAnims "
                                                   "- Turret Elevation Anim Controller is invalid");
        return;
    }
    // The aim is worked out once from the turret's direction and the car's orientation, then
    // shared; the weapons differ only in centre, half range and limit.
    const Kelto_Vector_3 xAim =
        Talmor_Vehicle_Elevation::LocalAim(m_pxCar->GetTurretAimDirection(), m_pxCar->GetOrientation());
    Talmor_Vehicle_Elevation::Apply(*m_pxGunController,
                                    Talmor_Vehicle_Elevation::VerticalTime(xAim, m_fGunCentre, m_fGunHalfRange), fGUN_LIMIT);
    Talmor_Vehicle_Elevation::Apply(*m_pxSecondController,
                                    Talmor_Vehicle_Elevation::VerticalTime(xAim, m_fSecondCentre, m_fSecondHalfRange),
                                    fSECOND_LIMIT);
}
