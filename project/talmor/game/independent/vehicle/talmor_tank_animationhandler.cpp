/*
 * Moves a tank's parts to match the vehicle's state on each update. SetupAnimations reads the
 * blueprint and creates the controllers, some on the vehicle's own animation and some on the
 * animations of the two track attachments. Update then reads movement mode, speeds and aim
 * directions from the vehicle and turns them into controller times, durations and flags. The
 * commander's progress is split between a controller held here and the requests and emerged flag
 * held by the tank. Shutdown drops the controller pointers before the base class can delete the
 * animation they belong to.
 */
#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_ikupdate.h"

// Index 0 and index 1 stand for the same track in all six tables and in the member arrays of size
// uNUM_TRACKS. SetupAnimations uses each of these keys twice: to find the track's attachment skin,
// and to look up the track part's own blueprint for its effect.
const u32 Talmor_Tank_AnimationHandler::s_auTrackKeys[uNUM_TRACKS] = {0x4639548F, 0x81479E94};
const u32 Talmor_Tank_AnimationHandler::s_auRoadWheelAnims[uNUM_TRACKS] = {0x2139803C, 0x66EAC801};
const u32 Talmor_Tank_AnimationHandler::s_auRoadWheelBones[uNUM_TRACKS] = {0x863EEE2E, 0xF6B69F09};
const u32 Talmor_Tank_AnimationHandler::s_auUpTravel[uNUM_TRACKS] = {0x3A333E5A, 0x6B822475};
const u32 Talmor_Tank_AnimationHandler::s_auDownTravel[uNUM_TRACKS] = {0xDF1060C1, 0xF83E2C1C};
const u32 Talmor_Tank_AnimationHandler::s_auOffset[uNUM_TRACKS] = {0x6521D9EF, 0x9670C00A};

namespace
{
// Blueprint angles are in degrees and the stored ones in radians: 90 becomes about 1.571.
constexpr f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

// Adds every value of a numbered list that is not negative as a wheel bone, in list order.
class RoadWheelReader : public Kelto_Blueprint_HashedParameterEnumerator
{
public:
    explicit RoadWheelReader(Talmor_Vehicle_IKUpdate& rxUpdate) : m_rxUpdate(rxUpdate) {}
    void Begin() override {}
    bool Add(u32, Kelto_Hash_ID, const Kelto_Value& xValue) override
    {
        // Zero counts as a bone, so only negative entries are skipped: the list 4, -1, 0 adds 4
        // and then 0.
        if (xValue.GetInt() >= 0)
            m_rxUpdate.AddWheel(xValue.GetInt());
        return true;
    }
    void End(bool) override {}

private:
    // Not owned. It must outlive the reader, which SetupAnimations keeps on the stack just for the
    // enumeration.
    Talmor_Vehicle_IKUpdate& m_rxUpdate;
};

f32 ParameterOr(const Kelto_Blueprint& xBlueprint, u32 uHash, f32 fDefault)
{
    return xBlueprint.GetBlueprintValueFloat(uHash, fDefault);
}
} // namespace

// Creates nothing yet. The tank is kept twice, as the base class's vehicle pointer and as
// m_pxTank, because the aim, turret and commander calls are made through the derived type.
Talmor_Tank_AnimationHandler::Talmor_Tank_AnimationHandler(Talmor_ClientVehicle_Tank* pxVehicle)
    : Talmor_Vehicle_AnimationHandler(pxVehicle), m_pxTank(pxVehicle), m_apxTrackSkins{}, m_apxTrackAnimations{},
      m_apxIKUpdates{}, m_xTurret(fDEFAULT_TURRET_STEP), m_pxBaseLoopController(nullptr), m_pxGunController(nullptr),
      m_apxTrackWheelControllers{}, m_pxMGTraverseController(nullptr), m_pxMGElevationController(nullptr),
      m_pxCommanderController(nullptr), m_pxDrivingController(nullptr), m_uEmergeAnim(0), m_uEmergedIdleAnim(0),
      m_uUnemergeAnim(0), m_fTrackWheelBaseDuration(0.0f), m_fGunCentre(0.0f), m_fGunHalfRange(0.0f),
      m_fMGElevationCentre(0.0f), m_fMGElevationHalfRange(0.0f), m_fMGTraverseHalfRange(0.0f)
{
}

// Covers a handler deleted without Shutdown. Both calls may also follow one, since they leave null
// pointers and zero handles behind.
Talmor_Tank_AnimationHandler::~Talmor_Tank_AnimationHandler()
{
    DeleteIKUpdates();
    m_xEffects.Release();
}

// Only clears pointers; the controllers stay with the animations they were created on. A new
// controller member has to be added here as well, or it would keep pointing at a controller that
// may be gone after Shutdown.
void Talmor_Tank_AnimationHandler::ForgetControllers()
{
    m_xTurret.Forget();
    m_pxBaseLoopController = nullptr;
    m_pxGunController = nullptr;
    for (Kelto_AnimationController_Animation*& rpx : m_apxTrackWheelControllers)
        rpx = nullptr;
    m_pxMGTraverseController = nullptr;
    m_pxMGElevationController = nullptr;
    m_pxCommanderController = nullptr;
    m_pxDrivingController = nullptr;
    for (u32 u = 0; u < uNUM_TRACKS; ++u)
    {
        m_apxTrackSkins[u] = nullptr;
        m_apxTrackAnimations[u] = nullptr;
    }
}

// The IK updates are owned here, unlike the controllers. Nulling each pointer lets
// ReleaseIKUpdates, Shutdown and the destructor all call this in turn.
void Talmor_Tank_AnimationHandler::DeleteIKUpdates()
{
    for (Talmor_Vehicle_IKUpdate*& rpx : m_apxIKUpdates)
    {
        delete rpx;
        rpx = nullptr;
    }
}

// Needs Initialise to have run first, because AddController returns null without an animation. If
// a track skin or the blueprint is missing, no controller, effect or IK update is made, and the
// methods called from Update then report or return.
void Talmor_Tank_AnimationHandler::SetupAnimations()
{
    Talmor_Vehicle_AnimationHandler::SetupAnimations();
    Kelto_PhysicalObject_Skin* apxTracks[uNUM_TRACKS] = {GetAttachmentSkin(s_auTrackKeys[0]),
                                                         GetAttachmentSkin(s_auTrackKeys[1])};
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    if (apxTracks[0] && apxTracks[1] && pxBlueprint)
    {
        const Kelto_Blueprint& xBlueprint = *pxBlueprint;
        m_uEmergeAnim = xBlueprint.GetBlueprintValueHash(uEMERGE_ANIM, 0);
        m_uEmergedIdleAnim = xBlueprint.GetBlueprintValueHash(uEMERGED_IDLE_ANIM, 0);
        m_uUnemergeAnim = xBlueprint.GetBlueprintValueHash(uUNEMERGE_ANIM, 0);
        Kelto_Value xValue;
        // The value is divided by 10 and replaces the default only when the parameter exists:
        // 0.002 gives a step of 0.0002.
        if (xBlueprint.GetParameterValue(uTURRET_STEP, xValue))
            m_xTurret.m_fStep = xValue.GetFloat() / 10.0f;
        m_fGunCentre = ParameterOr(xBlueprint, uGUN_CENTRE, 0.0f) * fDEGREES_TO_RADIANS;
        m_fGunHalfRange = ParameterOr(xBlueprint, uGUN_HALF_RANGE, 0.0f) * fDEGREES_TO_RADIANS;
        m_fMGElevationCentre = ParameterOr(xBlueprint, uMG_ELEVATION_CENTRE, 0.0f) * fDEGREES_TO_RADIANS;
        m_fMGElevationHalfRange = ParameterOr(xBlueprint, uMG_ELEVATION_HALF_RANGE, 0.0f) * fDEGREES_TO_RADIANS;
        m_fMGTraverseHalfRange = ParameterOr(xBlueprint, uMG_TRAVERSE_HALF_RANGE, 0.0f) * fDEGREES_TO_RADIANS;
        const u32 uDriving = xBlueprint.GetBlueprintValueHash(uDRIVING_ANIM, 0);
        if (uDriving != 0)
        {
            // Begins paused, so UpdateDrivingController sets it going on the first update whose
            // movement mode is not 0.
            m_pxDrivingController = AddController(m_pxAnimation, uDriving, uLOOPED_FLAGS, 1);
            if (m_pxDrivingController)
                m_pxDrivingController->Pause();
        }
        for (u32 u = 0; u < uNUM_TRACKS; ++u)
            m_xEffects.CreatePartEffect(*m_pxVehicle, xBlueprint, s_auTrackKeys[u]);
        m_xEffects.CreateEngineEffects(*m_pxVehicle, xBlueprint, true);
        m_pxBaseLoopController =
            AddController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uBASE_LOOP_ANIM, 0), uLOOPED_FLAGS, 2);
        // The machine gun's two controllers and the main gun's are held, not played. They begin at
        // 0.5, halfway through the animation, and their update methods then set them from the aim.
        m_pxMGTraverseController =
            AddHeldController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uMG_TRAVERSE_ANIM, 0), 0.5f);
        m_pxMGElevationController =
            AddHeldController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uMG_ELEVATION_ANIM, 0), 0.5f);
        m_xTurret.m_pxController =
            AddController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uTURRET_ANIM, 0), uONE_SHOT_FLAGS, 0);
        m_pxGunController = AddHeldController(m_pxAnimation, xBlueprint.GetBlueprintValueHash(uGUN_ELEVATION_ANIM, 0), 0.5f);
        for (u32 u = 0; u < uNUM_TRACKS; ++u)
        {
            m_apxTrackSkins[u] = apxTracks[u];
            m_apxTrackAnimations[u] = apxTracks[u]->GetAnimationInstance();
        }
        const u32 auRoll[uNUM_TRACKS] = {xBlueprint.GetBlueprintValueHash(s_auRoadWheelAnims[0], 0),
                                         xBlueprint.GetBlueprintValueHash(s_auRoadWheelAnims[1], 0)};
        // Rolling needs both hashes: with only one of them set, neither controller is made and
        // UpdateWheelAnims reports and leaves.
        if (auRoll[0] != 0 && auRoll[1] != 0)
        {
            for (u32 u = 0; u < uNUM_TRACKS; ++u)
                m_apxTrackWheelControllers[u] = AddController(m_apxTrackAnimations[u], auRoll[u], uLOOPED_FLAGS, 0);
            // Read from track 0 but used for both tracks, so the two roll animations should be
            // equally long. It has to be read now, before UpdateWheelAnims changes the
            // controller's duration.
            if (m_apxTrackWheelControllers[0])
                m_fTrackWheelBaseDuration = m_apxTrackWheelControllers[0]->GetDuration();
        }
        for (u32 u = 0; u < uNUM_TRACKS; ++u)
            m_apxTrackSkins[u]->SetTextureAnimSequence(0);
        for (u32 u = 0; u < uNUM_TRACKS; ++u)
        {
            // A track can have a skin but no animation instance; it then gets no IK update and
            // GetIKUpdate returns null for it.
            if (!m_apxTrackAnimations[u])
                continue;
            Talmor_Vehicle_IKUpdate* pxUpdate = KELTO_NEW Talmor_Vehicle_IKUpdate(m_pxVehicle, m_apxTrackAnimations[u]);
            if (!pxUpdate)
                continue;
            RoadWheelReader xReader(*pxUpdate);
            xBlueprint.EnumerateHashedParameters(s_auRoadWheelBones[u], 2, xReader);
            pxUpdate->SetUpTravel(ParameterOr(xBlueprint, s_auUpTravel[u], 0.1f));
            pxUpdate->SetDownTravel(ParameterOr(xBlueprint, s_auDownTravel[u], 0.5f));
            pxUpdate->SetOffset(ParameterOr(xBlueprint, s_auOffset[u], -0.08f));
            m_apxIKUpdates[u] = pxUpdate;
        }
    }
    // Outside the check above, so the turret's applied time is set to 0 even when the rest of the
    // setup was skipped.
    m_xTurret.m_xAppliedTime.BlendTo(0.0f, 0.0f);
}

// The base class comes last because it advances the vehicle's animation and plays its sounds.
// Called earlier, it would work with the controller values of the update before.
void Talmor_Tank_AnimationHandler::Update()
{
    UpdateTrackTextures();
    UpdateWheelAnims();
    UpdateTurretTurnAnims();
    UpdateTurretGunElevationAnims();
    UpdateVerticalMGAnims();
    UpdateHorizontalMGAnims();
    UpdateCommander();
    if (m_pxVehicle)
    {
        UpdateDrivingController(m_pxDrivingController, m_pxVehicle->GetMovementMode(), m_pxVehicle->GetVelocity(),
                                fDRIVING_DIVISOR);
        m_xEffects.Update(*m_pxVehicle);
    }
    Talmor_Vehicle_AnimationHandler::Update();
}

// Modes 1 to 3 run the tracks against each other by turn rate, mode 4 runs both by speed: w = 3
// gives 1.5 and -1.5, v = 10 gives 2 and 2. In other modes both speeds are set to 0.
void Talmor_Tank_AnimationHandler::UpdateTrackTextures()
{
    if (!m_apxTrackSkins[0] || !m_apxTrackSkins[1] || !m_pxVehicle)
    {
        KELTO_LIMITED_ASSERTF(m_xTrackReports, "Talmor_Tank_AnimationHandler::Update - Track Anims Are Invalid");
        return;
    }
    const u32 m = m_pxVehicle->GetMovementMode();
    const f32 w = m_pxVehicle->GetAngVelocity();
    const f32 v = m_pxVehicle->GetVelocity();
    f32 afSpeeds[uNUM_TRACKS] = {0.0f, 0.0f};
    if (m >= 1 && m <= 3)
    {
        afSpeeds[0] = w / 2.0f;
        afSpeeds[1] = -w / 2.0f;
    }
    else if (m == 4)
        afSpeeds[0] = afSpeeds[1] = v / 5.0f;
    for (u32 u = 0; u < uNUM_TRACKS; ++u)
        m_apxTrackSkins[u]->SetTextureAnimSpeed(afSpeeds[u]);
}

// Motion is expressed as the length of the roll animation, so faster means shorter. With a base
// duration of 2, mode 4 at v = 20 gives 2 / (20 / 10) = 1, and a turn at w = 8 gives 2 * 2 / (8 /
// 2) = 1 with track 1 reversed.
void Talmor_Tank_AnimationHandler::UpdateWheelAnims()
{
    if (!m_apxTrackWheelControllers[0] || !m_apxTrackWheelControllers[1] || !m_pxVehicle)
    {
        KELTO_LIMITED_ASSERTF(m_xWheelReports, "Talmor_Tank_AnimationHandler::UpdateWheelAnims - Track  Wheel Anims Are Invalid");
        return;
    }
    const u32 m = m_pxVehicle->GetMovementMode();
    const f32 w = m_pxVehicle->GetAngVelocity();
    const f32 v = m_pxVehicle->GetVelocity();
    f32 fDuration = 0.0f;
    bool abReversed[uNUM_TRACKS] = {false, false};
    // A rate or speed of zero ends in the pausing branch, which also keeps zero out of the
    // divisions.
    if (m >= 1 && m <= 3 && w != 0.0f)
    {
        // The tracks run in opposite directions.
        fDuration = m_fTrackWheelBaseDuration * 2.0f / (std::fabs(w) / 2.0f);
        // The signs agree with UpdateTrackTextures: a negative w gives track 0 a negative scroll
        // speed there and the reverse flag here.
        abReversed[0] = w < 0.0f;
        abReversed[1] = w > 0.0f;
    }
    else if (m == 4 && v != 0.0f)
        fDuration = m_fTrackWheelBaseDuration / (v / 10.0f);
    else
    {
        for (Kelto_AnimationController_Animation* px : m_apxTrackWheelControllers)
            px->Pause();
        return;
    }
    for (u32 u = 0; u < uNUM_TRACKS; ++u)
    {
        Kelto_AnimationController_Animation* px = m_apxTrackWheelControllers[u];
        if (px->IsPaused())
            px->Play();
        px->SetDuration(fDuration);
        // The flag stays on the controller between updates, so it must be cleared as well as set.
        // Otherwise a track reversed in a turn would still roll backwards once the tank drives
        // straight on.
        px->SetFlags(abReversed[u] ? (px->GetFlags() | uREVERSE_FLAG) : (px->GetFlags() & ~uREVERSE_FLAG));
    }
}

// A null tank is tested first, so one report covers both a missing tank and a turret update that
// returns false.
void Talmor_Tank_AnimationHandler::UpdateTurretTurnAnims()
{
    if (!m_pxTank || !m_xTurret.Update(m_pxTank->GetTimeToPlayTurretAnimUntil(), m_pxTank->IsTurretAnimDirectionLeft()))
        KELTO_LIMITED_ASSERTF(m_xTurretReports,
                              "Talmor_Tank_AnimationHandler::UpdateTurretTurnAnims - Turret anim controller is invalid");
}

// The aim direction is combined with the vehicle's orientation, then mapped to an animation time
// using the centre and half range that SetupAnimations stored in radians.
void Talmor_Tank_AnimationHandler::UpdateTurretGunElevationAnims()
{
    if (!m_pxGunController || !m_pxTank)
    {
        KELTO_LIMITED_ASSERTF(m_xGunReports, " Talmor_Tank_AnimationHandler::UpdateTurretGunElevationAnims - Turret "
                                             "Elevation Anim Controller is invalid");
        return;
    }
    const Kelto_Vector_3 xAim = Talmor_Vehicle_Elevation::LocalAim(m_pxTank->GetTurretAimDir(), m_pxTank->GetOrientation());
    Talmor_Vehicle_Elevation::Apply(*m_pxGunController,
                                    Talmor_Vehicle_Elevation::VerticalTime(xAim, m_fGunCentre, m_fGunHalfRange), fGUN_LIMIT);
}

// Elevation and traverse use the same machine gun aim but separate controllers, so either still
// works when the other's animation is missing.
void Talmor_Tank_AnimationHandler::UpdateVerticalMGAnims()
{
    if (!m_pxMGElevationController || !m_pxTank)
    {
        KELTO_LIMITED_ASSERTF(m_xVerticalMGReports, " Talmor_Tank_AnimationHandler::UpdateVerticalMGAnims - Vertical "
                                                    "Secondary Weapon Anim Controller is invalid");
        return;
    }
    const Kelto_Vector_3 xAim = Talmor_Vehicle_Elevation::LocalAim(m_pxTank->GetMGAimDir(), m_pxTank->GetOrientation());
    Talmor_Vehicle_Elevation::Apply(
        *m_pxMGElevationController,
        Talmor_Vehicle_Elevation::VerticalTime(xAim, m_fMGElevationCentre, m_fMGElevationHalfRange), fMG_LIMIT);
}

// Unlike the two elevations, the traverse has no centre parameter, only a half range.
void Talmor_Tank_AnimationHandler::UpdateHorizontalMGAnims()
{
    if (!m_pxMGTraverseController || !m_pxTank)
    {
        KELTO_LIMITED_ASSERTF(m_xHorizontalMGReports, " Talmor_Tank_AnimationHandler::UpdateHorizontalMGAnims - "
                                                      "Horizontal Secondary Weapon Anim Controller is invalid");
        return;
    }
    const Kelto_Vector_3 xAim = Talmor_Vehicle_Elevation::LocalAim(m_pxTank->GetMGAimDir(), m_pxTank->GetOrientation());
    Talmor_Vehicle_Elevation::Apply(*m_pxMGTraverseController,
                                    Talmor_Vehicle_Elevation::HorizontalTime(xAim, m_fMGTraverseHalfRange), fMG_LIMIT);
}

// Overwrites the pointer without destroying the controller it held, so callers destroy that one
// first. A hash of 0 leaves the pointer null.
Kelto_AnimationController_Animation* Talmor_Tank_AnimationHandler::StartCommander(u32 uAnimHash, u32 uFlags)
{
    m_pxCommanderController = AddController(m_pxAnimation, uAnimHash, uFlags, 0);
    if (m_pxCommanderController)
        m_pxCommanderController->Play();
    return m_pxCommanderController;
}

// The state is the tank's emerged flag together with m_pxCommanderController. On the way up, the
// emerge animation plays to its end, then the flag is set and the idle loop starts in the same
// update. The way down has an extra step: one update destroys the idle loop, the next starts the
// unemerge animation, and the flag is cleared when that ends.
void Talmor_Tank_AnimationHandler::UpdateCommander()
{
    if (!m_pxTank || !m_pxAnimation)
        return;
    if (m_pxTank->IsCommanderEmerged())
    {
        if (!m_pxTank->IsCommanderUnemergeRequested())
            return;
        if (!m_pxCommanderController)
        {
            StartCommander(m_uUnemergeAnim, uONE_SHOT_FLAGS);
            return;
        }
        // The controller may be the idle loop or the unemerge animation, and its animation hash
        // tells which. Clearing the pointer makes the next update start the unemerge animation.
        if (m_pxCommanderController->GetAnimHashID() == m_uEmergedIdleAnim)
        {
            m_pxAnimation->DestroyController(m_pxCommanderController->GetHashID());
            m_pxCommanderController = nullptr;
            return;
        }
        // A parametric time of 1 is the end of a one-shot. The flag changes only then, so the
        // commander counts as emerged all the way down.
        if (m_pxCommanderController->GetParametricTimer() == 1.0f)
        {
            m_pxAnimation->DestroyController(m_pxCommanderController->GetHashID());
            m_pxCommanderController = nullptr;
            m_pxTank->SetCommanderEmerged(false);
        }
        return;
    }
    if (!m_pxTank->IsCommanderEmergeRequested())
        return;
    if (!m_pxCommanderController)
    {
        StartCommander(m_uEmergeAnim, uONE_SHOT_FLAGS);
        return;
    }
    if (m_pxCommanderController->GetParametricTimer() != 1.0f)
        return;
    // The finished controller has to go before StartCommander overwrites the pointer to it.
    m_pxAnimation->DestroyController(m_pxCommanderController->GetHashID());
    m_pxCommanderController = nullptr;
    m_pxTank->SetCommanderEmerged(true);
    StartCommander(m_uEmergedIdleAnim, uLOOPED_FLAGS);
}

// Update does not use the IK updates, so the handler can go on running after they are dropped.
void Talmor_Tank_AnimationHandler::ReleaseIKUpdates() { DeleteIKUpdates(); }

// The tween store and the pointers are dealt with while the animation still exists, as the base
// Shutdown deletes one that was never handed over. The effects do not depend on the animation and
// are released in either case.
void Talmor_Tank_AnimationHandler::Shutdown()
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
