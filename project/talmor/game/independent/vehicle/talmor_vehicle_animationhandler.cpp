/*
 * Provides what the vehicle handlers share: the vehicle's animation, helpers that add controllers
 * or find attachments, and a set of effects that follow markers on the model. Initialise creates
 * the animation and hands it to the vehicle's skin instance if the skin is known; m_bHandedOver
 * records who has to delete it. Update then advances it, after derived handlers have set their
 * controllers. Effects go through a replaceable service, and each slot pairs a marker with a
 * handle, where 0 means no effect.
 */
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The vehicles' persistent effects and bursts are the particle system's effects.
class ParticleVehicleEffects : public Talmor_Vehicle_Effects
{
public:
    u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash, u32 uFlags,
               u32 uCreatorGuid) override
    {
        return Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, nullptr, uFlags, uCreatorGuid, nullptr);
    }
    void Move(u32 uHandle, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        Kelto_PFX_System::MoveEffect(uHandle, xPosition, &xOrientation, 0);
    }
    void Restart(u32 uHandle) override { Kelto_PFX_System::RestartEffect(uHandle); }
    void Stop(u32 uHandle, bool bImmediate) override { Kelto_PFX_System::StopEffect(uHandle, bImmediate); }
    void Release(u32& ruHandle) override { Kelto_PFX_System::ReleaseEffect(ruHandle); }
};

// Statics inside a function are built on first use, so the particle version is ready whenever the
// first call comes. The reference lets Set replace the pointer itself.
Talmor_Vehicle_Effects*& InstalledEffects()
{
    static ParticleVehicleEffects s_xParticleEffects;
    static Talmor_Vehicle_Effects* s_pxEffects = &s_xParticleEffects;
    return s_pxEffects;
}

// The blueprint type of the parts' own blueprints (the hash of "vehicle").
constexpr u32 uPART_BLUEPRINT_TYPE = 0x14638F2C;
} // namespace

// Null is accepted and switches effects off, since the effect set checks what Get returns. The
// object is not owned and must outlive its use. Handles go to whichever service is installed at
// the time, so change it while no effect set holds one.
void Talmor_Vehicle_Effects::Set(Talmor_Vehicle_Effects* pxEffects) { InstalledEffects() = pxEffects; }
Talmor_Vehicle_Effects* Talmor_Vehicle_Effects::Get() { return InstalledEffects(); }

// ---------------------------------------------------------------------------------------------
// Effects

Talmor_Vehicle_EffectSet::Talmor_Vehicle_EffectSet()
    : m_auMarkers{}, m_auHandles{}, m_uCount(0), m_auEngineMarkers{0, 0}, m_bEngineRunning(false)
{
}

// The slot is taken before the checks, so a missing marker, template or transform still uses one
// up, with handle 0, and the other methods pass over it. When uMAX_EFFECTS slots are taken,
// further effects are dropped without a report.
void Talmor_Vehicle_EffectSet::Add(Talmor_ClientEntity_Vehicle& rxVehicle, u32 uMarker, u32 uTemplate)
{
    if (m_uCount >= uMAX_EFFECTS)
        return;
    const u32 uSlot = m_uCount++;
    m_auMarkers[uSlot] = uMarker;
    m_auHandles[uSlot] = 0;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    Talmor_Vehicle_Effects* pxEffects = Talmor_Vehicle_Effects::Get();
    if (!pxEffects || uMarker == 0 || uTemplate == 0 || !rxVehicle.GetMarkerTransform(uMarker, &xPosition, &xOrientation))
        return;
    m_auHandles[uSlot] = pxEffects->Create(xPosition, xOrientation, uTemplate, uPERSISTENT_FLAGS, uNO_CREATOR);
}

// The markers are remembered even when no effect comes of them, because FireEngineStartBurst uses
// them. With bBoth false the second marker stays 0 and gets no burst.
void Talmor_Vehicle_EffectSet::CreateEngineEffects(Talmor_ClientEntity_Vehicle& rxVehicle,
                                                   const Kelto_Blueprint& xBlueprint, bool bBoth)
{
    const u32 auPairs[2][2] = {{uENGINE_MARKER_0, uENGINE_EFFECT_0}, {uENGINE_MARKER_1, uENGINE_EFFECT_1}};
    for (u32 u = 0; u < (bBoth ? 2u : 1u); ++u)
    {
        m_auEngineMarkers[u] = xBlueprint.GetBlueprintValueHash(auPairs[u][0], 0);
        Add(rxVehicle, m_auEngineMarkers[u], xBlueprint.GetBlueprintValueHash(auPairs[u][1], 0));
    }
}

// Goes through two blueprints: the vehicle's value for uPartKey names the part's blueprint, and
// that one holds the marker and the effect.
void Talmor_Vehicle_EffectSet::CreatePartEffect(Talmor_ClientEntity_Vehicle& rxVehicle,
                                                const Kelto_Blueprint& xBlueprint, u32 uPartKey)
{
    const Kelto_Blueprint* pxPart =
        Kelto_Blueprint_System::GetBlueprint(uPART_BLUEPRINT_TYPE, xBlueprint.GetBlueprintValueHash(uPartKey, 0));
    if (!pxPart)
    {
        // Fills an empty slot, so a part without a blueprint does not shift the slots after it.
        Add(rxVehicle, 0, 0);
        return;
    }
    Add(rxVehicle, pxPart->GetBlueprintValueHash(uPART_MARKER, 0), pxPart->GetBlueprintValueHash(uPART_EFFECT, 0));
}

// The burst's handles are not kept, so nothing here moves, stops or releases it later.
void Talmor_Vehicle_EffectSet::FireEngineStartBurst(Talmor_ClientEntity_Vehicle& rxVehicle)
{
    Talmor_Vehicle_Effects* pxEffects = Talmor_Vehicle_Effects::Get();
    const Kelto_Blueprint* pxBlueprint = rxVehicle.GetBlueprint();
    if (!pxEffects || !pxBlueprint)
        return;
    const u32 uBurst = pxBlueprint->GetBlueprintValueHash(uENGINE_START_BURST, 0);
    if (uBurst == 0)
        return;
    for (u32 uMarker : m_auEngineMarkers)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        if (uMarker != 0 && rxVehicle.GetMarkerTransform(uMarker, &xPosition, &xOrientation))
            pxEffects->Create(xPosition, xOrientation, uBurst, uONE_SHOT_FLAGS, uNO_CREATOR);
    }
}

// Moves the effects first, then compares the movement mode with m_bEngineRunning. The flag makes
// the burst and the restart happen once, on the change from mode 0 to another; it begins false, so
// a vehicle first seen moving gets them too.
void Talmor_Vehicle_EffectSet::Update(Talmor_ClientEntity_Vehicle& rxVehicle)
{
    // Without a model there is nowhere to put the effects, and the engine state waits for one.
    Kelto_Animation* pxAnimation = rxVehicle.GetAnimation();
    if (!pxAnimation)
        return;
    Talmor_Vehicle_Effects* pxEffects = Talmor_Vehicle_Effects::Get();
    for (u32 u = 0; u < m_uCount; ++u)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        // If the marker cannot be found the effect is not moved and stays where it was.
        if (pxEffects && m_auHandles[u] != 0 &&
            pxAnimation->GetMarkerPointTransform(m_auMarkers[u], &xPosition, &xOrientation, true, -1))
            pxEffects->Move(m_auHandles[u], xPosition, xOrientation);
    }
    if (rxVehicle.GetMovementMode() != 0)
    {
        if (m_bEngineRunning)
            return;
        FireEngineStartBurst(rxVehicle);
        for (u32 u = 0; u < m_uCount; ++u)
            if (pxEffects && m_auHandles[u] != 0)
                pxEffects->Restart(m_auHandles[u]);
        m_bEngineRunning = true;
        return;
    }
    // Repeated on each update in mode 0 and not only on the change, so effects just created on a
    // parked vehicle are stopped as well.
    for (u32 u = 0; u < m_uCount; ++u)
        if (pxEffects && m_auHandles[u] != 0)
            pxEffects->Stop(m_auHandles[u], false);
    m_bEngineRunning = false;
}

// Zeroing the handles makes a second call do nothing, as when a destructor follows Shutdown. The
// markers and the count are left alone.
void Talmor_Vehicle_EffectSet::Release()
{
    Talmor_Vehicle_Effects* pxEffects = Talmor_Vehicle_Effects::Get();
    for (u32 u = 0; u < m_uCount; ++u)
    {
        if (pxEffects && m_auHandles[u] != 0)
            pxEffects->Release(m_auHandles[u]);
        m_auHandles[u] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The handler

Talmor_Vehicle_AnimationHandler::Talmor_Vehicle_AnimationHandler(Talmor_ClientEntity_Vehicle* pxVehicle)
    : m_pxVehicle(pxVehicle), m_pxAnimation(nullptr), m_uGuid(pxVehicle ? pxVehicle->GetGuid() : 0), m_uSkinHash(0),
      m_bHandedOver(false)
{
}

// After Shutdown has deleted the animation the pointer is null, and deleting null does nothing.
Talmor_Vehicle_AnimationHandler::~Talmor_Vehicle_AnimationHandler()
{
    if (!m_bHandedOver)
        delete m_pxAnimation;
    m_pxAnimation = nullptr;
}

// Shared by the handlers of all vehicles, so many vehicles with the same missing data draw on one
// limit.
Kelto_ReportLimiter& Talmor_Vehicle_AnimationHandler::GetSetupReportLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// Has to run before controllers are added. Without a blueprint it leaves m_pxAnimation as it was,
// which is null on a first call.
void Talmor_Vehicle_AnimationHandler::Initialise()
{
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    if (!pxBlueprint)
    {
        KELTO_LIMITED_ASSERTF(GetSetupReportLimiter(), "Cannot find the blueprint for vehicle %d - initialisation failed.",
                              static_cast<int>(m_uGuid));
        return;
    }
    Kelto_Value xValue;
    // A missing skin parameter is reported but does not end the method: an animation is still
    // created, with hash 0 on a first call, and it stays with the handler.
    if (pxBlueprint->GetParameterValue(uSKIN, xValue))
        m_uSkinHash = pxBlueprint->GetBlueprintValueHash(uSKIN, 0);
    else
        KELTO_LIMITED_ASSERTF(GetSetupReportLimiter(),
                              "Cannot find the skin parameter in blueprint for vehicle %d - initialisation failed.",
                              static_cast<int>(m_uGuid));
    // On a repeated call only an animation still owned here is deleted. One that was handed over
    // belongs to the skin instance and would otherwise be deleted twice.
    if (m_pxAnimation && !m_bHandedOver)
        delete m_pxAnimation;
    m_pxAnimation = KELTO_NEW Kelto_Animation(m_uSkinHash);
    m_bHandedOver = false;
    if (!m_pxAnimation)
        return;
    m_pxAnimation->SetEntityGuid(m_uGuid);
    // Leaving here keeps m_bHandedOver false, so Shutdown or the destructor deletes the animation.
    if (m_uSkinHash == 0 || !Kelto_Animation_System::FindSkin(m_uSkinHash))
        return;
    m_pxAnimation->SetSkin(m_uSkinHash, 0);
    // The vehicle's skin instance owns the animation from here on, and its render item renders it.
    m_pxVehicle->SetSkinAnimation(m_pxAnimation);
    m_bHandedOver = true;
}

void Talmor_Vehicle_AnimationHandler::Shutdown()
{
    // An animation the skin instance never took has no other owner.
    if (!m_bHandedOver)
    {
        delete m_pxAnimation;
        m_pxAnimation = nullptr;
    }
}

void Talmor_Vehicle_AnimationHandler::Update()
{
    if (m_pxAnimation)
        m_pxAnimation->UpdateAndPlaySounds(-1.0f, true);
}

// The message only selects which blueprint parameter to read; the animation to play is that
// parameter's value. Other messages are ignored, as is a vehicle whose blueprint has no such
// animation.
void Talmor_Vehicle_AnimationHandler::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    u32 uParameter = 0;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_PLAY_STOP_ANIM: uParameter = uSTOP_ANIM; break;
    case TALMOR_MSGID_PLAY_START_ANIM: uParameter = uSTART_ANIM; break;
    default: return;
    }
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    if (!pxBlueprint || !m_pxAnimation)
        return;
    const u32 uAnimHash = pxBlueprint->GetBlueprintValueHash(uParameter, 0);
    if (uAnimHash == 0)
        return;
    if (Kelto_AnimationController_Animation* pxController =
            AddController(m_pxAnimation, uAnimHash, uSCRIPTED_FLAGS, 1))
        pxController->Play();
}

// Each step may be missing, and any gap gives null: no vehicle, no attachment manager, no
// attachment under this key or no skin on it.
Kelto_PhysicalObject_Skin* Talmor_Vehicle_AnimationHandler::GetAttachmentSkin(u32 uKey) const
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = m_pxVehicle ? m_pxVehicle->FindAttachmentManager() : nullptr;
    Kelto_PhysicalObject_AnimationAttachment* pxObject = pxManager ? pxManager->GetAttachmentObject(uKey) : nullptr;
    return pxObject ? pxObject->GetChildAnimation() : nullptr;
}

Kelto_Animation* Talmor_Vehicle_AnimationHandler::GetAttachmentAnimation(u32 uKey) const
{
    Kelto_PhysicalObject_Skin* pxSkin = GetAttachmentSkin(uKey);
    return pxSkin ? pxSkin->GetAnimationInstance() : nullptr;
}

// The new controller is not started here; callers that want it to run from the start call Play
// themselves. The result must be checked, as null also comes back for a missing animation or a
// hash of 0.
Kelto_AnimationController_Animation* Talmor_Vehicle_AnimationHandler::AddController(Kelto_Animation* pxAnimation,
                                                                                    u32 uAnimHash, u32 uFlags,
                                                                                    u32 uPriority)
{
    // Checked before the blend is allocated, since without an animation nothing would take it
    // over.
    if (!pxAnimation || uAnimHash == 0)
        return nullptr;
    // The animation takes the blend, also when it refuses the controller.
    Kelto_AnimationController* pxController = pxAnimation->CreateControllerAnimation(
        uAnimHash, uFlags, uPriority, uAnimHash, KELTO_NEW Kelto_AnimationBlend(1.0f), nullptr);
    // The cast gives null both for a refused controller and for one of another type.
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxController);
}

// For poses set by time instead of played, such as a gun's elevation, where 0.5 is halfway through
// the animation.
Kelto_AnimationController_Animation* Talmor_Vehicle_AnimationHandler::AddHeldController(Kelto_Animation* pxAnimation,
                                                                                        u32 uAnimHash, f32 fTime)
{
    Kelto_AnimationController_Animation* pxController = AddController(pxAnimation, uAnimHash, uONE_SHOT_FLAGS, 0);
    if (!pxController)
        return nullptr;
    pxController->Finish();
    // Set after Finish, so that fTime is the last position the controller is given.
    pxController->SetParametricTime(fTime, false);
    return pxController;
}

// Blends the driving animation in with speed. In mode 0 it is paused, which keeps its place for
// the next start.
void Talmor_Vehicle_AnimationHandler::UpdateDrivingController(Kelto_AnimationController_Animation* pxController,
                                                              u32 uMovementMode, f32 fSpeed, f32 fDivisor)
{
    if (!pxController)
        return;
    if (uMovementMode == 0)
    {
        if (pxController->IsPlaying())
            pxController->Pause();
        return;
    }
    // The update that resumes the animation leaves the weight alone; the next one sets it.
    if (pxController->IsPaused())
    {
        pxController->Play();
        return;
    }
    // With a divisor of 5, a speed of 2.5 gives 0.5, 8 gives 1.6 and is cut to 1, and a negative
    // speed gives 0. A divisor of 0 or less means full weight and avoids dividing by zero.
    f32 fWeight = fDivisor > 0.0f ? fSpeed / fDivisor : 1.0f;
    fWeight = fWeight < 0.0f ? 0.0f : (fWeight > 1.0f ? 1.0f : fWeight);
    if (Kelto_AnimationBlend* pxBlend = pxController->GetTween())
        pxBlend->SetWeight(fWeight);
}
