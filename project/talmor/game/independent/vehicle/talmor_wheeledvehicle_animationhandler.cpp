/*
 * Drives the looped, held and ground-following animations of a four-wheeled vehicle from its
 * replicated state. SetupAnimations reads blueprint values and makes the controllers, IK updates
 * and effects, and Update then adjusts them each frame. A blueprint value of 0, or a negative
 * bone, leaves its slot null, so the later steps check for null before use. The destroyed look
 * clears what setup made and sets a flag that cuts Update short. Controller pointers are only ever
 * forgotten here, while the IK updates are owned and deleted.
 */
#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_ikupdate.h"

// The index into this table is the wheel number used throughout: the bone keys, the wheel
// controllers and the IK updates share it. Reordering one table alone would pair a wheel with
// another's bone, and would also change which wheels roll reversed (1 and 3) and which one
// steering is measured from (2).
const u32 Talmor_WheeledVehicle_AnimationHandler::s_auWheelKeys[uNUM_WHEELS] = {0x8EEE4832, 0x4F311F51, 0xE9D961A8,
                                                                               0x51A9349B};
const u32 Talmor_WheeledVehicle_AnimationHandler::s_auWheelBoneKeys[uNUM_WHEELS] = {0x492C715B, 0xDCB81B48, 0x4FF0F61F,
                                                                                   0xAE842F04};

namespace
{
// The wheels whose effects the vehicle keeps, in the order they are made.
const u32 EFFECT_WHEELS[Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS] = {2, 0, 3, 1};

// Needs fLow <= fHigh. A NaN fails both comparisons and comes back unchanged.
f32 Clamp(f32 f, f32 fLow, f32 fHigh) { return f < fLow ? fLow : (f > fHigh ? fHigh : f); }
} // namespace

Talmor_WheeledVehicle_AnimationHandler::Talmor_WheeledVehicle_AnimationHandler(Talmor_ClientEntity_Vehicle* pxVehicle)
    : Talmor_Vehicle_AnimationHandler(pxVehicle), m_pxBaseLoopController(nullptr), m_apxWheelControllers{},
      m_pxSteeringController(nullptr), m_apxIKUpdates{}, m_pxDrivingController(nullptr), m_fWheelRollBaseDuration(1.0f),
      m_fWheelRollReferenceSpeed(8.0f), m_bDestroyed(false)
{
}

// Also covers a handler destroyed without Shutdown. After one, the IK slots are already null and
// deleting them again does nothing.
Talmor_WheeledVehicle_AnimationHandler::~Talmor_WheeledVehicle_AnimationHandler()
{
    DeleteIKUpdates();
    m_xEffects.Release();
}

void Talmor_WheeledVehicle_AnimationHandler::Initialise()
{
    Talmor_Vehicle_AnimationHandler::Initialise();
    if (m_pxVehicle && m_pxVehicle->IsDestroyed())
        ApplyDestroyedLook();
}

// Nulls the pointers without deleting anything. Both callers clear the root group's tween store
// just before, so no pointer kept from before the clearing is used again.
void Talmor_WheeledVehicle_AnimationHandler::ForgetControllers()
{
    m_pxBaseLoopController = nullptr;
    for (Kelto_AnimationController_Animation*& rpx : m_apxWheelControllers)
        rpx = nullptr;
    m_pxSteeringController = nullptr;
    m_pxDrivingController = nullptr;
    ForgetTurret();
}

void Talmor_WheeledVehicle_AnimationHandler::DeleteIKUpdates()
{
    for (Talmor_Vehicle_IKUpdate*& rpx : m_apxIKUpdates)
    {
        delete rpx;
        rpx = nullptr;
    }
}

// Without a blueprint nothing happens and the destroyed flag stays unset, so Update goes on as for
// an intact vehicle.
void Talmor_WheeledVehicle_AnimationHandler::ApplyDestroyedLook()
{
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    if (!pxBlueprint)
        return;
    const u32 uDestroyedSkin = pxBlueprint->GetBlueprintValueHash(uDESTROYED_SKIN, 0);
    if (m_pxAnimation)
        if (Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup())
            pxRoot->ClearTweenStore();
    ForgetControllers();
    // The updates would follow a ground the wreck no longer drives on.
    DeleteIKUpdates();
    // A missing parameter clears the skin.
    if (m_pxAnimation)
        m_pxAnimation->SetSkin(uDestroyedSkin, 0);
    // Set before the effect is tried: a blueprint without an effect or marker still leaves the
    // handler in its destroyed state.
    m_bDestroyed = true;
    const u32 uEffect = pxBlueprint->GetBlueprintValueHash(uDESTROYED_EFFECT, 0);
    const u32 uMarker = pxBlueprint->GetBlueprintValueHash(uDESTROYED_EFFECT_MARKER, 0);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    Talmor_Vehicle_Effects* pxEffects = Talmor_Vehicle_Effects::Get();
    // Created directly and not through m_xEffects, whose effects Update releases on each frame
    // once the vehicle is destroyed.
    if (pxEffects && uEffect != 0 && uMarker != 0 && m_pxVehicle->GetMarkerTransform(uMarker, &xPosition, &xOrientation))
        pxEffects->Create(xPosition, xOrientation, uEffect, Talmor_Vehicle_EffectSet::uONE_SHOT_FLAGS,
                          Talmor_Vehicle_EffectSet::uNO_CREATOR);
}

void Talmor_WheeledVehicle_AnimationHandler::CreateEffects(const Kelto_Blueprint& xBlueprint)
{
    m_xEffects.CreateEngineEffects(*m_pxVehicle, xBlueprint, HasBothEngineEffects());
    for (u32 uWheel : EFFECT_WHEELS)
        m_xEffects.CreatePartEffect(*m_pxVehicle, xBlueprint, s_auWheelKeys[uWheel]);
}

void Talmor_WheeledVehicle_AnimationHandler::SetupAnimations()
{
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    if (!pxBlueprint)
        return;
    if (MakesEffectsFirst())
        CreateEffects(*pxBlueprint);
    // Hash 0 means the blueprint names no such animation; the same test guards the roll, steering
    // and driving animations below.
    const u32 uBaseLoop = pxBlueprint->GetBlueprintValueHash(uBASE_LOOP_ANIM, 0);
    if (uBaseLoop != 0)
        m_pxBaseLoopController = AddController(m_pxAnimation, uBaseLoop, uLOOPED_FLAGS, 2);
    const u32 uRoll = pxBlueprint->GetBlueprintValueHash(uWHEEL_ROLL_ANIM, 0);
    if (uRoll != 0)
        for (u32 u = 0; u < uNUM_WHEELS; ++u)
        {
            m_apxWheelControllers[u] = AddController(GetAttachmentAnimation(s_auWheelKeys[u]), uRoll, uLOOPED_FLAGS, 0);
            // Must be read before the first UpdateWheelMoveAnims, which overwrites the
            // controllers' durations; read later, the scaling would build on itself. All wheels
            // play the same animation, so the last one made supplies the value.
            if (m_apxWheelControllers[u])
                m_fWheelRollBaseDuration = m_apxWheelControllers[u]->GetDuration();
        }
    const u32 uSteering = pxBlueprint->GetBlueprintValueHash(uSTEERING_ANIM, 0);
    // 0.5 is the centred position, the one UpdateWheelTurnAnims returns to when the vehicle
    // stands.
    if (uSteering != 0)
        m_pxSteeringController = AddHeldController(m_pxAnimation, uSteering, 0.5f);
    if (m_pxAnimation)
    {
        const f32 fUp = pxBlueprint->GetBlueprintValueFloat(uIK_UP_TRAVEL, 0.5f);
        const f32 fDown = pxBlueprint->GetBlueprintValueFloat(uIK_DOWN_TRAVEL, 0.5f);
        const f32 fOffset = pxBlueprint->GetBlueprintValueFloat(uIK_OFFSET, 0.0f);
        for (u32 u = 0; u < uNUM_WHEELS; ++u)
        {
            // A wheel without a bone value reads as -1 and gets no update; its slot stays null and
            // the other wheels are unaffected.
            const s32 iBone = pxBlueprint->GetBlueprintValueInt(s_auWheelBoneKeys[u], -1);
            if (iBone < 0)
                continue;
            Talmor_Vehicle_IKUpdate* pxUpdate = KELTO_NEW Talmor_Vehicle_IKUpdate(m_pxVehicle, m_pxAnimation);
            if (!pxUpdate)
                continue;
            pxUpdate->AddWheel(iBone);
            pxUpdate->SetUpTravel(fUp);
            pxUpdate->SetDownTravel(fDown);
            pxUpdate->SetOffset(fOffset);
            m_apxIKUpdates[u] = pxUpdate;
        }
    }
    const u32 uDriving = pxBlueprint->GetBlueprintValueHash(uDRIVING_ANIM, 0);
    if (uDriving != 0)
    {
        m_pxDrivingController = AddController(m_pxAnimation, uDriving, uLOOPED_FLAGS, 1);
        if (m_pxDrivingController)
            m_pxDrivingController->Pause();
    }
    SetupTurret(*pxBlueprint);
    // Replaces the constructor's 8.0, which remains only if setup returned early for want of a
    // blueprint.
    m_fWheelRollReferenceSpeed = fREFERENCE_SPEED;
    if (!MakesEffectsFirst())
        CreateEffects(*pxBlueprint);
}

void Talmor_WheeledVehicle_AnimationHandler::Update()
{
    Talmor_Vehicle_AnimationHandler::Update();
    if (m_bDestroyed)
    {
        m_xEffects.Release();
        return;
    }
    UpdateWheelMoveAnims();
    UpdateWheelTurnAnims();
    UpdateTurret();
    if (m_pxVehicle)
        UpdateDrivingController(m_pxDrivingController, m_pxVehicle->GetMovementMode(), m_pxVehicle->GetVelocity(),
                                GetDrivingDivisor());
    if (m_pxVehicle)
        m_xEffects.Update(*m_pxVehicle);
}

void Talmor_WheeledVehicle_AnimationHandler::UpdateWheelMoveAnims()
{
    // One missing controller stops the roll of all four wheels. The loops below rely on this and
    // use the pointers unchecked.
    for (Kelto_AnimationController_Animation* px : m_apxWheelControllers)
        if (!px)
        {
            KELTO_LIMITED_ASSERTF(m_xWheelReports, "%s::UpdateWheelMoveAnims - Wheel Anims Are Invalid", GetKindName());
            return;
        }
    // Returns without pausing, so frozen wheels keep whatever roll they last had.
    if (!m_pxVehicle || (FreezesWheelsWhenDestroyed() && m_pxVehicle->IsDestroyed()))
        return;
    const f32 v = m_pxVehicle->GetVelocity();
    // The test against zero also protects the division below.
    if (m_pxVehicle->GetMovementMode() == 4 && v != 0.0f)
    {
        // Duration is inversely proportional to speed. With a base of 1.0 and a reference of 3.5,
        // speed 3.5 gives 2.0 and speed 7 gives 1.0.
        const f32 fDuration = m_fWheelRollBaseDuration * 2.0f / (v / m_fWheelRollReferenceSpeed);
        for (u32 u = 0; u < uNUM_WHEELS; ++u)
        {
            Kelto_AnimationController_Animation* px = m_apxWheelControllers[u];
            if (px->IsPaused())
                px->Play();
            px->SetDuration(fDuration);
            // Wheels 1 and 3 run the shared animation backwards. Only the reverse bit is touched;
            // the other flags are kept.
            const bool bReversed = u == 1 || u == 3;
            px->SetFlags(bReversed ? (px->GetFlags() | uREVERSE_FLAG) : (px->GetFlags() & ~uREVERSE_FLAG));
        }
        return;
    }
    for (Kelto_AnimationController_Animation* px : m_apxWheelControllers)
        px->Pause();
}

void Talmor_WheeledVehicle_AnimationHandler::UpdateWheelTurnAnims()
{
    if (!m_pxSteeringController)
    {
        KELTO_LIMITED_ASSERTF(m_xSteeringReports, " %s::UpdateWheelTurnAnims - Anim Controllers are invalid",
                              GetKindName());
        return;
    }
    // The time is set by hand below, so the controller must not advance it by playing.
    if (m_pxSteeringController->IsPlaying())
        m_pxSteeringController->Finish();
    Kelto_Animation* pxWheel2 = GetAttachmentAnimation(s_auWheelKeys[2]);
    Kelto_Animation* pxWheel3 = GetAttachmentAnimation(s_auWheelKeys[3]);
    // Only wheel 2's orientation is measured; wheel 3 merely has to exist.
    if (!pxWheel2 || !pxWheel3 || !m_pxVehicle)
        return;
    const Kelto_Matrix_3x3& xWheel = pxWheel2->GetOrientation();
    Kelto_Vector_3 xAxle = xWheel.GetColumn0();
    xAxle.Normalise();
    Kelto_Vector_3 xForward = m_pxVehicle->GetOrientation().GetColumn2();
    xForward.Normalise();
    Kelto_Vector_3 xHeading = m_pxVehicle->GetReplicatedVelocityVector();
    xHeading.Normalise();
    f32 t = m_pxSteeringController->GetParametricTimer();
    const f32 v = m_pxVehicle->GetVelocity();
    if (std::fabs(v) < fSTANDING_SPEED)
    {
        // Moves 0.025 per call whatever the frame time, stopping exactly at the centre: 0.51 would
        // pass it at 0.485, so it becomes 0.5. From 1.0 it takes about 20 calls.
        if (t > 0.5f)
            t = t - fRECENTRE_STEP > 0.5f ? t - fRECENTRE_STEP : 0.5f;
        else if (t < 0.5f)
            t = t + fRECENTRE_STEP < 0.5f ? t + fRECENTRE_STEP : 0.5f;
    }
    else
    {
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN. acos gives no sign, so the wheel's third column against the heading
        // supplies it.
        f32 fAngle = std::acos(Clamp(xAxle.Dot(xForward), -1.0f, 1.0f));
        if (xWheel.GetColumn2().Dot(xHeading) < 0.0f)
            fAngle = -fAngle;
        const f32 fDelta = m_pxVehicle->GetMovementAngle() - fAngle;
        const f32 fGap = std::fabs(fDelta);
        const f32 fFrame = Kelto_Timers::GetGameFrameTime();
        // The frame time caps the step and the remaining gap limits it further. With a frame time
        // of 0.016, a gap of 0.3 moves t from 0.5 to 0.484 when fDelta is positive, while a gap of
        // 0.01 moves it to 0.49.
        const f32 fStep = fFrame < fGap ? fFrame : fGap;
        t = Clamp(fDelta > 0.0f ? t - fStep : t + fStep, 0.0f, 1.0f);
    }
    m_pxSteeringController->SetParametricTime(t, false);
}

void Talmor_WheeledVehicle_AnimationHandler::ReleaseIKUpdates() { DeleteIKUpdates(); }

// The IK updates were constructed with m_pxAnimation, so they go before the base class shuts down.
// The effects are released even when there is no animation.
void Talmor_WheeledVehicle_AnimationHandler::Shutdown()
{
    if (m_pxAnimation)
    {
        if (Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup())
            pxRoot->ClearTweenStore();
        ForgetControllers();
        DeleteIKUpdates();
    }
    m_xEffects.Release();
    Talmor_Vehicle_AnimationHandler::Shutdown();
}
