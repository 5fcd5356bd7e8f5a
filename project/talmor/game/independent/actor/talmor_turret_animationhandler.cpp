/*
 * Animates the gun on a turret, turning the occupier's aim into positions within a yaw and a pitch
 * look animation and switching a base loop between occupied and unoccupied. Construction gives the
 * turret's own model a fresh animation and reads the animation hashes from its blueprint. Update
 * then looks for the gun's animation, and until it has found one neither the per-frame work nor
 * the mount and dismount animations can run. Controllers and groups are remembered by hash, with 0
 * for "not made", and looked up again at each use.
 */
#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

namespace
{
Talmor_Turret_AnimationHandler* MakeHandler(Talmor_ClientEntity_Turret& rxTurret)
{
    return KELTO_NEW Talmor_Turret_AnimationHandler(&rxTurret);
}

// The turrets make their handlers from the start: the handler comes with the program.
const bool s_bFactoryInstalled = (Talmor_Turret_AnimationHandler::InstallTurretFactory(), true);

// A zero hash, a controller that no longer exists and one of another type all give null, so a
// remembered hash may outlive its controller.
Kelto_AnimationController_Animation* FindAnimationController(Kelto_Animation* pxAnimation, u32 uHash)
{
    if (!pxAnimation || uHash == 0)
        return nullptr;
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxAnimation->GetControllerAnimation(uHash));
}

// The turret's occupier when it is sat at this turret's gun (its mounted turret is this one).
Talmor_ClientEntity_Actor* FindOccupier(const Talmor_ClientEntity_Turret& rxTurret)
{
    // Only the occupier GUID is tested here. Whether the actor is really mounted, and on which
    // turret, is for the callers to check.
    if (rxTurret.GetOccupierGuid() == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return Talmor_ClientEntity_Actor::FindByGUID(rxTurret.GetOccupierGuid());
}
} // namespace

void Talmor_Turret_AnimationHandler::InstallTurretFactory()
{
    Talmor_ClientEntity_Turret::SetAnimationHandlerFactory(&MakeHandler);
}

// Both aim parameters start at 0.5, the centre of the look animations. The zero group and
// controller hashes make the first updates create them.
Talmor_Turret_AnimationHandler::Talmor_Turret_AnimationHandler(Talmor_ClientEntity_Turret* pxTurret)
    : m_pxTurret(pxTurret), m_fPitchParameter(0.5f), m_fYawParameter(0.5f), m_uSkinHash(0), m_uMountAnim(0),
      m_uDismountAnim(0), m_uOccupiedAnim(0), m_uUnoccupiedAnim(0), m_uPitchLookAnim(0), m_uYawLookAnim(0),
      m_uYawGroup(0), m_uPitchGroup(0), m_uPitchLookController(0), m_uYawLookController(0), m_uBaseController(0),
      m_pxAnimation(nullptr)
{
    (void)s_bFactoryInstalled;
    InitialiseFromBlueprint();
}

Talmor_Turret_AnimationHandler::~Talmor_Turret_AnimationHandler()
{
    // The controllers stay in the gun's animation, which the gun owns.
}

void Talmor_Turret_AnimationHandler::InitialiseFromBlueprint()
{
    // The turret's model starts afresh on its own skin; the skin instance deletes the animation it held.
    if (m_pxTurret)
    {
        // This is the turret model's own animation. The one in m_pxAnimation belongs to the gun
        // attached to it and is found later, by FindGunAnimation.
        Kelto_Skin_Instance& rxSkin = m_pxTurret->GetSkinInstance();
        m_uSkinHash = rxSkin.GetSkinHash();
        rxSkin.SetAnimation(KELTO_NEW Kelto_Animation(m_uSkinHash));
    }
    const Kelto_Blueprint* pxBlueprint = m_pxTurret ? m_pxTurret->GetBlueprint() : nullptr;
    // Also reached with a null turret. The animation hashes then stay 0, as they do for a key that
    // the blueprint lacks.
    if (!pxBlueprint)
    {
        KELTO_ASSERT(false, "Invalid turret blueprint");
        return;
    }
    m_uMountAnim = pxBlueprint->GetBlueprintValueHash(uKEY_MOUNT, 0);
    m_uDismountAnim = pxBlueprint->GetBlueprintValueHash(uKEY_DISMOUNT, 0);
    m_uOccupiedAnim = pxBlueprint->GetBlueprintValueHash(uKEY_OCCUPIED, 0);
    m_uUnoccupiedAnim = pxBlueprint->GetBlueprintValueHash(uKEY_UNOCCUPIED, 0);
    m_uPitchLookAnim = pxBlueprint->GetBlueprintValueHash(uKEY_PITCH_LOOK, 0);
    m_uYawLookAnim = pxBlueprint->GetBlueprintValueHash(uKEY_YAW_LOOK, 0);
}

// Follows a chain from weapon to attachment to child skin to animation. The weapon may not be
// attached yet, so a null at some link is an ordinary answer and Update asks again next frame.
Kelto_Animation* Talmor_Turret_AnimationHandler::FindGunAnimation()
{
    Talmor_Inventory_Item* pxWeapon = m_pxTurret ? m_pxTurret->GetCurrentWeapon() : nullptr;
    // The weapon's attachment is made on its owner, the turret.
    Kelto_PhysicalObject_AttachmentManager* pxManager = pxWeapon ? m_pxTurret->GetInventoryAttachmentManager() : nullptr;
    if (!pxManager || pxWeapon->GetAttachmentID() == 0)
        return nullptr;
    Kelto_PhysicalObject_AnimationAttachment* pxAttachment = pxManager->GetAttachmentObject(pxWeapon->GetAttachmentID());
    Kelto_PhysicalObject_Skin* pxSkin = pxAttachment ? pxAttachment->GetChildAnimation() : nullptr;
    return pxSkin ? pxSkin->GetAnimationInstance() : nullptr;
}

// Maps an angle within an arc centred on zero to an animation position, with positive angles going
// towards 0. For an arc of 2.0, angle 0 gives 0.5, angle 0.5 gives 0.25 and angle -0.5 gives 0.75;
// angle 1.5 would give -0.25 and is clamped to 0.
f32 Talmor_Turret_AnimationHandler::AimParameter(f32 fAngle, f32 fArc)
{
    // Written as a negated test so that a NaN arc is caught along with zero and negative ones; the
    // division below then has a positive divisor.
    if (!(fArc > 0.0f))
        return 0.5f;
    return std::clamp(0.5f - fAngle / fArc, 0.0f, fMAX_PARAMETER);
}

void Talmor_Turret_AnimationHandler::Update()
{
    if (!m_pxTurret)
        return;
    if (!m_pxAnimation)
    {
        // Searched for each frame until found, then kept for the life of the handler.
        m_pxAnimation = FindGunAnimation();
        if (!m_pxAnimation)
            return;
        m_pxAnimation->SetEntityGuid(m_pxTurret->GetGuid());
    }
    // The groups come before the look animations, which are created inside them. A failed creation
    // leaves the hash at 0 and is tried again on the next update.
    if (m_uYawGroup == 0)
        m_uYawGroup = CreateAimGroup(uYAW_GROUP, "Aim Group Right To Left", uYAW_GROUP_PRIORITY);
    if (m_uPitchGroup == 0)
        m_uPitchGroup = CreateAimGroup(uPITCH_GROUP, "Aim Group Down To Up", uPITCH_GROUP_PRIORITY);
    // Must run before the two look updates, which take the parameters by value.
    UpdateAimParameters();
    UpdateOrCreateLookAnimation(m_uYawLookController, m_uYawGroup, m_fYawParameter, m_uYawLookAnim);
    UpdateOrCreateLookAnimation(m_uPitchLookController, m_uPitchGroup, m_fPitchParameter, m_uPitchLookAnim);
    UpdateBaseAnimation();
}

u32 Talmor_Turret_AnimationHandler::CreateAimGroup(u32 uHash, const char* szName, u32 uPriority)
{
    // The blend starts at full weight. UpdateLookAnimation later fetches it back through GetTween
    // to fade the whole group.
    Kelto_AnimationBlend* pxBlend = KELTO_NEW Kelto_AnimationBlend(1.0f);
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->CreateControllerGroup(
        uHash, uAIM_GROUP_FLAGS, uPriority, pxBlend, m_pxAnimation->GetRootControllerGroup());
    if (!pxGroup)
        return 0;
    pxGroup->SetName(szName);
    return pxGroup->GetHashID();
}

void Talmor_Turret_AnimationHandler::UpdateAimParameters()
{
    // The easing is per frame, not per second: a yaw of 0.9 becomes 0.9 * 0.9 + 0.05 = 0.86, then
    // 0.824, nearing 0.5 without a jump.
    if (m_pxTurret->GetOccupierGuid() == KELTO_GUID_UNREGISTERED)
    {
        // Released, the gun swings back to the centre a tenth of the way each frame and drops level at once.
        m_fYawParameter = m_fYawParameter * 0.9f + 0.5f * 0.1f;
        m_fPitchParameter = 0.5f;
        return;
    }
    Talmor_ClientEntity_Actor* pxActor = FindOccupier(*m_pxTurret);
    if (!pxActor)
    {
        KELTO_ASSERT(pxActor, "Turret is occupied but could not get the occupier actor");
        return;
    }
    // The occupier is registered but not mounted on this turret, so its aim says nothing about the
    // gun, and both parameters keep their last values.
    if (pxActor->GetMountedTurretGuid() != m_pxTurret->GetGuid())
        return;
    Kelto_AVector3 xAim(0.0f, 0.0f, 1.0f);
    pxActor->GetAimDirection(xAim);
    const Kelto_Vector_3 d(xAim.x, xAim.y, xAim.z);
    const Kelto_Matrix_3x3& xOrientation = m_pxTurret->GetCreationOrientation();
    // Into the turret's frame: the transpose of its orientation, whose columns are its axes.
    const Kelto_Vector_3 l(d.Dot(xOrientation.GetColumn0()), d.Dot(xOrientation.GetColumn1()),
                           d.Dot(xOrientation.GetColumn2()));
    // Zero when the aim lies along the turret's Z axis, positive towards its X axis. A local aim
    // of (1, 0, 1) gives about 0.785, which in an arc of 3.14 becomes parameter 0.25.
    const f32 fYaw = std::atan2(l.x, l.z);
    // Rounding can push the dot product slightly past 1, for which asin would return NaN; the
    // clamp prevents that.
    const f32 fPitch = std::asin(std::clamp(l.y, -1.0f, 1.0f));
    // Both angles are in radians, so the turret's ranges must be too.
    m_fYawParameter = AimParameter(fYaw, m_pxTurret->GetYawRange());
    m_fPitchParameter = AimParameter(fPitch, m_pxTurret->GetPitchRange());
}

// The controller is passed by reference so that creation can store its hash in the handler's
// member. The first successful call only creates; the parameter is applied from the next call on.
void Talmor_Turret_AnimationHandler::UpdateOrCreateLookAnimation(u32& ruController, u32 uGroup, f32 fParameter,
                                                                  u32 uAnimHash)
{
    if (ruController != 0)
    {
        UpdateLookAnimation(ruController, uGroup, fParameter);
        return;
    }
    // If the aim group is missing, the animation hangs from the root group and still plays, but
    // the group fade no longer reaches it.
    Kelto_AnimationController_Group* pxParent = m_pxAnimation->GetControllerGroup(uGroup);
    if (!pxParent)
        pxParent = m_pxAnimation->GetRootControllerGroup();
    Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(fTWEEN, false);
    pxBlend->SetAdditive(false);
    Kelto_AnimationController_Animation* pxController =
        dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
            uLOOK_FLAGS, uLOOK_PRIORITY, uAnimHash, pxBlend, pxParent, *m_pxAnimation));
    // ruController is still 0 here, so the next update tries to create it again.
    if (!pxController)
    {
        KELTO_ASSERTF(false, "Unable to create look anim with hash ID 0x%08x", uAnimHash);
        return;
    }
    ruController = pxController->GetHashID();
    pxController->Finish();
}

void Talmor_Turret_AnimationHandler::UpdateLookAnimation(u32 uController, u32 uGroup, f32 fParameter)
{
    // Done before the occupier test below, so that an empty gun still moves as its parameters
    // return to the centre.
    if (Kelto_AnimationController_Animation* pxController = FindAnimationController(m_pxAnimation, uController))
        pxController->SetParametricTime(fParameter, false);
    Kelto_AnimationController_Group* pxGroup = uGroup ? m_pxAnimation->GetControllerGroup(uGroup) : nullptr;
    // The blend the group was made with leads into it: its weight is the group's.
    Kelto_AnimationBlend* pxBlend = pxGroup ? pxGroup->GetTween() : nullptr;
    Talmor_ClientEntity_Actor* pxOccupier = FindOccupier(*m_pxTurret);
    if (!pxBlend || !pxOccupier)
        return;
    // The aim would pull the gun away from the mount animation: the groups fade out while it plays.
    const f32 fStep = fAIM_FADE_RATE * Kelto_Timers::GetGameFrameTime();
    // The step grows with frame time, and the limits keep the weight between 0 and 1: with a step
    // of 0.1, a weight of 0.05 falls to 0 rather than -0.05, and 0.95 rises to 1.
    f32 w = pxBlend->GetWeight();
    if (pxOccupier->IsPlayingTurretMountMove())
        w = std::max(0.0f, w - fStep);
    else
        w = std::min(1.0f, w + fStep);
    pxBlend->SetWeight(w);
}

void Talmor_Turret_AnimationHandler::UpdateBaseAnimation()
{
    const Talmor_ClientEntity_Actor* pxOccupier = FindOccupier(*m_pxTurret);
    // The dismount test makes the loop change as soon as the occupier begins to leave, without
    // waiting for the occupier GUID to be cleared.
    const bool bOccupied = pxOccupier && !pxOccupier->IsPlayingTurretDismountMove() &&
                           pxOccupier->GetMountedTurretGuid() != KELTO_GUID_UNREGISTERED;
    const u32 uTarget = bOccupied ? m_uOccupiedAnim : m_uUnoccupiedAnim;
    Kelto_AnimationController_Animation* pxCurrent = FindAnimationController(m_pxAnimation, m_uBaseController);
    const u32 uCurrentAnim = pxCurrent ? pxCurrent->GetAnimHashID() : 0;
    // Without this test a new controller would be made every frame. If the remembered controller
    // is gone, its animation counts as 0 and a nonzero target is started again.
    if (uTarget == uCurrentAnim)
        return;
    // The old loop plays out under the new one's tween.
    if (pxCurrent)
        pxCurrent->SetFlags(pxCurrent->GetFlags() & ~uLOOPING_FLAG);
    Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(fTWEEN, false);
    pxBlend->SetAdditive(false);
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uBASE_FLAGS, uBASE_PRIORITY, uTarget, pxBlend, m_pxAnimation->GetRootControllerGroup(), *m_pxAnimation);
    // A failed creation stores 0, so the next update sees no current animation and tries again.
    m_uBaseController = pxController ? pxController->GetHashID() : 0;
}

// Takes over pxBlend, which is why the early exit deletes it. Returns the hash of the playing
// controller, or 0 on failure.
u32 Talmor_Turret_AnimationHandler::PlayAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, Kelto_AnimationBlend* pxBlend)
{
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(false, "Talmor_Turret_AnimationHandler::PlayAnimation called but m_pxAnimation is NULL");
        delete pxBlend;
        return 0;
    }
    // A known animation gets a controller under its own hash and name; a zero or unknown hash goes
    // to the creation call that picks an ID itself.
    const Kelto_HierarchyAnim* pxHierarchyAnim = uAnimHash ? Kelto_Animation_System::FindHierarchyAnim(uAnimHash) : nullptr;
    Kelto_AnimationController* pxCreated = nullptr;
    if (pxHierarchyAnim)
    {
        pxCreated = m_pxAnimation->CreateControllerAnimation(pxHierarchyAnim->GetHashID(), uFlags, uPriority, uAnimHash,
                                                             pxBlend, m_pxAnimation->GetRootControllerGroup());
        if (pxCreated)
            pxCreated->SetName(pxHierarchyAnim->GetName().GetString());
    }
    else
        pxCreated = m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
            uFlags, uPriority, uAnimHash, pxBlend, m_pxAnimation->GetRootControllerGroup(), *m_pxAnimation);
    if (!pxCreated)
    {
        KELTO_ASSERTF(false, "Unable to create animation with hash ID 0x%08X", uAnimHash);
        return 0;
    }
    Kelto_AnimationController_Animation* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(pxCreated);
    // A controller with no hierarchy animation has nothing to play, so it is removed rather than
    // left in the gun's animation. The removal goes through pxCreated because pxController may be
    // null here.
    if (!pxController || !pxController->GetHierarchyAnim())
    {
        m_pxAnimation->DestroyController(pxCreated->GetHashID());
        return 0;
    }
    pxController->Play();
    return pxController->GetHashID();
}

// Gives 0 if called before Update has found the gun's animation. The aim groups fade out for as
// long as the occupier reports the mount move, not for as long as this controller lives.
u32 Talmor_Turret_AnimationHandler::PlayMountAnimation()
{
    return PlayAnimation(uONE_OFF_FLAGS, uONE_OFF_PRIORITY, m_uMountAnim,
                         KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTWEEN, fTWEEN, false));
}

// Shares its flags, priority and blend times with the mount animation; only the hash differs.
u32 Talmor_Turret_AnimationHandler::PlayDismountAnimation()
{
    return PlayAnimation(uONE_OFF_FLAGS, uONE_OFF_PRIORITY, m_uDismountAnim,
                         KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTWEEN, fTWEEN, false));
}
