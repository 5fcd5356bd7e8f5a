/*
 * Turns an owner's GUID into answers and actions for the item code. Calls on the owner look up its
 * client actor afresh, hand the question to it or one of its handlers, and fall back to a neutral
 * value when a link is missing. Questions about playing controllers and animation names go to the
 * weapons' animation view instead, while throw and laying animations are started on the actor's
 * own animation handler. Sight lines, ground probes and sweeps go to the collision queries, with
 * the owner left out where a GUID is given. The one shared state is the pointer to the view in
 * use, which Set changes and Get reads.
 */
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"

namespace
{
Talmor_ItemUse_ActorView s_xDefaultView;
// Points at a static object from the start, so Get has a view to return even before the first call
// of Set.
Talmor_ItemUse_ActorView* s_pxView = &s_xDefaultView;

// Looked up on each call and not kept, so an actor that has gone away since the last call is met
// as null rather than as a stale pointer.
Talmor_ClientEntity_Actor* Actor(u32 uGuid) { return Talmor_ClientEntity_Actor::FindByGUID(uGuid); }
// Fetched on each use too, so a view put in place with SetAnimationView takes effect with the next
// question asked here.
Talmor_Weapon_AnimationView& WeaponView() { return Talmor_InventoryItem_Weapon::GetAnimationView(); }

// Polygons of the projectiles' own kind are passed through.
const u16 usSWEEP_FLAGS_TO_IGNORE = 0x204;
// 1e-8, the square of a length of 0.0001. Sweep compares it with a squared magnitude, which spares
// the square root.
const f32 fHIT_NORMAL_SQUARED = 0.0001f * 0.0001f;
// A clear line passes two-sided polygons and tests those of flag 2.
const u32 uWIRE_POLYGONS_PASSED = 1;
const u32 uWIRE_POLYGONS_TESTED = 2;

// The probes pass through the owner's own body: the client actor's, or on the server the server actor's.
s32 ActorBodyHandle(u32 uGuid)
{
    const Kelto_Physics_Object* pxBody = nullptr;
    if (const Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxBody = pxActor->GetPhysicsObject();
    // Tried when there is no client actor, and also when there is one without a physics object.
    // Each step may be missing, and pxBody then stays null.
    if (!pxBody)
        if (const Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(uGuid))
            if (Talmor_Actor_PhysicsObjectHandler* pxHandler = pxServer->GetPhysicsObjectHandler())
                pxBody = pxHandler->GetPhysicsObject();
    // -1 stands for no body to pass through; the probe still runs, but excludes nothing.
    return pxBody ? pxBody->GetHandle() : -1;
}
} // namespace

// The pointer is stored as given and is not deleted here. Whoever installs a view must keep it
// alive until another one, or null, has been set.
void Talmor_ItemUse_ActorView::Set(Talmor_ItemUse_ActorView* pxView) { s_pxView = pxView ? pxView : &s_xDefaultView; }

Talmor_ItemUse_ActorView& Talmor_ItemUse_ActorView::Get() { return *s_pxView; }

bool Talmor_ItemUse_ActorView::HasActor(u32 uGuid) { return Actor(uGuid) != nullptr; }

bool Talmor_ItemUse_ActorView::IsLocalPlayerActor(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsLocalPlayer();
}

u32 Talmor_ItemUse_ActorView::GetMovementState(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    // An unknown actor gives 0, the same answer as one standing free. A caller that must tell them
    // apart has to ask HasActor as well.
    return pxActor ? pxActor->GetMovementState(false) : 0;
}

bool Talmor_ItemUse_ActorView::IsEmergingFromCover(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsInMovementState4();
}

bool Talmor_ItemUse_ActorView::IsPlayingCoverEmergeMove(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsPlayingCoverEmergeMove();
}

bool Talmor_ItemUse_ActorView::IsInCover(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsInCover();
}

bool Talmor_ItemUse_ActorView::IsInCoverSide1(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsInCoverSide1();
}

bool Talmor_ItemUse_ActorView::IsCrouching(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsCrouching();
}

bool Talmor_ItemUse_ActorView::IsProne(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsProne();
}

bool Talmor_ItemUse_ActorView::IsIncapacitated(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsIncapacitated();
}

bool Talmor_ItemUse_ActorView::IsDead(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsDead();
}

s32 Talmor_ItemUse_ActorView::GetMoveSpeedLevel(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor ? pxActor->GetMoveSpeed() : 0;
}

Kelto_Vector_3 Talmor_ItemUse_ActorView::GetAimDirection(u32 uGuid)
{
    // Without an actor the answer is the forward axis, +z, so a caller that goes on to scale or
    // normalise the direction has a unit vector and not a zero one.
    Kelto_AVector3 xDirection(0.0f, 0.0f, 1.0f);
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->GetAimDirection(xDirection);
    return Kelto_Vector_3(xDirection);
}

Kelto_Vector_3 Talmor_ItemUse_ActorView::GetViewDirection(u32 uGuid)
{
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 1.0f);
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->GetViewDirection(xDirection);
    return xDirection;
}

void Talmor_ItemUse_ActorView::GetTransform(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    // Both results are set before the lookup. Without an actor the caller therefore gets the
    // origin and no rotation, with no return value to tell this from a real actor standing there.
    rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxOrientation.SetIdentity();
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
    {
        rxPosition = pxActor->GetPosition();
        rxOrientation.FromMatrix(pxActor->GetOrientation());
    }
}

bool Talmor_ItemUse_ActorView::GetHealth(u32 uGuid, f32& rfHealth, f32& rfMaxHealth)
{
    // Cleared first, so a caller that gets false finds 0 of 0 and not its own old values.
    rfHealth = rfMaxHealth = 0.0f;
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    if (!pxActor)
        return false;
    // The blueprint's health scale is the health an actor starts with, the one its damage is
    // measured in: the most a health item can give back.
    rfHealth = pxActor->GetHealth();
    rfMaxHealth = pxActor->GetHealthScale();
    return true;
}

void Talmor_ItemUse_ActorView::StowWeapon(u32 uGuid)
{
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->StowWeapon(false);
}

void Talmor_ItemUse_ActorView::DrawWeapon(u32 uGuid, bool bInstant)
{
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->DrawWeapon(bInstant);
}

void Talmor_ItemUse_ActorView::SetAimDirectionRequest(u32 uGuid, u32 uRequester, s32 iMode)
{
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->SetAimDirectionRequest(uRequester, iMode);
}

void Talmor_ItemUse_ActorView::SetAimLock(u32, bool)
{
    // The lock is the item's own record that it holds its owner's aim; no actor or handler does more with it.
}

bool Talmor_ItemUse_ActorView::IsCoverThrowPending(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    return pxActor && pxActor->IsCoverThrowPending();
}

void Talmor_ItemUse_ActorView::SetCoverThrowPending(u32 uGuid, bool bPending)
{
    if (Talmor_ClientEntity_Actor* pxActor = Actor(uGuid))
        pxActor->SetCoverThrowPending(bPending);
}

bool Talmor_ItemUse_ActorView::HasRoomToThrow(u32 uGuid)
{
    // The body's own box where it stands, bodies and the world both counted: no box of its own is
    // named for a throw.
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    // The three lookups are chained so that a null at one step carries through to the next. The
    // single test below then covers a missing actor, handler, body and collision proxy.
    const Talmor_Actor_MoveTestsHandler* pxTests = pxActor ? pxActor->GetMoveTestsHandler() : nullptr;
    Kelto_Physics_Object* pxBody = pxActor ? pxActor->GetPhysicsObject() : nullptr;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    // Missing data counts as no room. Past this point pxActor is known to exist, because pxTests
    // could only come from it.
    if (!pxTests || !pxProxy)
        return false;
    return pxTests->TestBox(pxProxy->GetBoundingBox(), pxActor->GetPosition(), pxActor->GetOrientation(), true, true,
                            true);
}

// What the weapons read of the owner's body serves the thrown and placed items too.
bool Talmor_ItemUse_ActorView::HasAnimationHandler(u32 uGuid) { return WeaponView().HasAnimationHandler(uGuid); }

void Talmor_ItemUse_ActorView::SetBodyRenderFlag(u32 uGuid, bool bOn)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    // The animation belongs to the handler and can be absent although the handler exists; the
    // request is then dropped without a sign to the caller.
    if (Kelto_Animation* pxAnimation = pxHandler ? pxHandler->GetAnimation() : nullptr)
        pxAnimation->SetSkinRenderFlag(bOn, true);
}

u32 Talmor_ItemUse_ActorView::ResolveAnimation(u32 uGuid, const Kelto_Blueprint* pxBlueprint, u32 uKey, u32& ruAdditive)
{
    // A key is the hash of a name, so hashing on from it with ".Delta" gives the hash of the
    // longer name without the text of the first part. The two lookups are independent: either can
    // give 0 while the other finds an animation.
    ruAdditive = WeaponView().ResolveAnimation(uGuid, pxBlueprint, Kelto_GetHashID_FromSeed(uKey, ".Delta"));
    return WeaponView().ResolveAnimation(uGuid, pxBlueprint, uKey);
}

bool Talmor_ItemUse_ActorView::PlayThrowAnimation(u32 uGuid, u32 uAnimation, u32 uAdditive, u32 uFlags, f32 fBlendIn,
                                                  f32 fBlendOut, u32& ruPrimary, u32& ruSecondary)
{
    // Cleared before anything can fail, so that ids left from an earlier throw are not taken for
    // controllers of this one.
    ruPrimary = ruSecondary = 0;
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    if (!pxHandler)
        return false;
    ruPrimary = pxHandler->PlayThrowAnimation(uAnimation, uAdditive, fBlendIn, fBlendOut, &ruSecondary, uFlags);
    // The primary controller alone decides success; the additive one is optional and may stay 0.
    return ruPrimary != 0;
}

u32 Talmor_ItemUse_ActorView::CreateLayingAnimation(u32 uGuid, u32 uAnimation, u32 uFlags, u32 uPriority,
                                                     f32 fTweenIn, f32 fTweenOut)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    // Checked before the tween is allocated in the call below, so this early return leaves no
    // tween behind.
    if (!pxHandler || !pxHandler->GetAnimation())
        return 0;
    return pxHandler->CreateAnimation(uFlags, uPriority, uAnimation,
                                      KELTO_NEW Kelto_AnimationBlend_Tween(fTweenIn, fTweenOut, false), nullptr, 0.0f);
}

bool Talmor_ItemUse_ActorView::HasController(u32 uGuid, u32 uController)
{
    // Id 0 is what the play and create calls give for no controller, so it is answered here
    // without asking the view. The question is the same one IsControllerPlaying asks, so the two
    // agree for the same view and moment.
    return uController != 0 && WeaponView().IsControllerPlaying(uGuid, uController);
}

bool Talmor_ItemUse_ActorView::IsControllerPlaying(u32 uGuid, u32 uController)
{
    return uController != 0 && WeaponView().IsControllerPlaying(uGuid, uController);
}

bool Talmor_ItemUse_ActorView::GetEventFlagsCrossed(u32 uGuid, u32 uController, u32& ruFlags)
{
    ruFlags = 0;
    // True needs only a nonzero id and a body. Flags of 0 with true mean that no event was
    // reported, while false means there was nothing to ask.
    if (uController == 0 || !WeaponView().HasBody(uGuid))
        return false;
    ruFlags = WeaponView().GetEventFlagsCrossed(uGuid, uController);
    return true;
}

void Talmor_ItemUse_ActorView::FinishController(u32, u32) {}

void Talmor_ItemUse_ActorView::HoldController(u32, u32, f32, f32) {}

bool Talmor_ItemUse_ActorView::ControllerHasEvent(u32, u32, u32) { return false; }

bool Talmor_ItemUse_ActorView::GetTimeSinceEvent(u32, u32, f32& rfSeconds)
{
    // Written even though the answer is false, so the caller's variable does not stay
    // uninitialised.
    rfSeconds = 0.0f;
    return false;
}

bool Talmor_ItemUse_ActorView::GetNodeTransform(u32 uGuid, u32 uNode, Kelto_Vector_3& rxPosition,
                                                 Kelto_Quat& rxOrientation)
{
    // The named node's world transform on the actor's skin, where its animation stands.
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    // Node 0 means that no node is named. The skin needs an animation too, since the transform is
    // taken from its pose.
    if (!pxActor || uNode == 0 || !pxActor->GetSkinInstance().GetAnimation())
        return false;
    Kelto_Matrix_3x3 xOrientation;
    if (!pxActor->GetSkinInstance().GetTransform(uNode, &rxPosition, &xOrientation, true, -1, false))
        return false;
    // The skin gives a matrix and the items work with quaternions. The caller's orientation is
    // written only after the lookup succeeded.
    rxOrientation.FromMatrix(xOrientation);
    return true;
}

bool Talmor_ItemUse_ActorView::TestTrapPlacement(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation,
                                                 s32 iKind, f32, f32 fForward)
{
    Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
    if (!pxActor)
        return false;
    Kelto_Vector_3 xView(0.0f, 0.0f, 1.0f);
    pxActor->GetViewDirection(xView);
    // Only the heading counts for a placement, so the vertical part is dropped: a view of (0.6,
    // 0.8, 0) becomes (0.6, 0, 0) and, once normalised, (1, 0, 0).
    xView.y = 0.0f;
    // Looking straight up or down leaves almost no heading. At a length of one millionth or less
    // the placement is refused, as normalising would divide by a value at or near zero.
    if (xView.MagnitudeSquared() <= 1e-12f)
        return false;
    xView.Normalise();
    f32 fUnused = 0.0f;
    return Talmor_Actor_MoveTestsHandler::TestPlacement(ActorBodyHandle(uGuid), pxActor->GetPosition(), xView,
                                                        rxPosition, rxOrientation, iKind, fUnused, fForward);
}

bool Talmor_ItemUse_ActorView::ProbeGround(u32 uGuid, const Kelto_Vector_3& xStart, f32 fSpan, f32& rfDistance,
                                           Kelto_Vector_3& rxNormal)
{
    // Y grows downwards here: the probe runs along +y, and level ground faces -y. This is the
    // normal the caller has if the probe does not write one.
    rxNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    rfDistance = Talmor_Actor_MoveTestsHandler::Probe(ActorBodyHandle(uGuid), 0, xStart, fSpan,
                                                      Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.0f, &rxNormal);
    // On a miss rfDistance holds the fNO_HIT marker and not a length, so the result must be
    // checked before the distance is used.
    return rfDistance != Talmor_Actor_MoveTestsHandler::fNO_HIT;
}

bool Talmor_ItemUse_ActorView::ProbeGroundMaterial(u32 uGuid, const Kelto_Vector_3& xStart,
                                                   const Kelto_Vector_3& xDirection, f32 fLength, Kelto_Vector_3& rxHit,
                                                   u32& ruMaterial)
{
    const Kelto_LOS_InputData xInput(xStart, xDirection, uGuid, fLength, false, 0);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    // Only the static world counts. Neither output is touched on a miss.
    if (!pxResult || !pxResult->m_bHitWorld)
        return false;
    // The point lies at the reported distance only if xDirection has length one. From (0, 2, 0)
    // along (0, 1, 0) a distance of 1.5 gives (0, 3.5, 0).
    rxHit = xStart + xDirection * pxResult->m_fDistanceToIntersection;
    ruMaterial = pxResult->m_uMaterialHash;
    return true;
}

void Talmor_ItemUse_ActorView::StartGroundEffect(u32 uEffect, const Kelto_Vector_3& xPosition,
                                                 const Kelto_Vector_3& xNormal, u32 uMaterial, u32 uGuid)
{
    // A material without a link has no surface response, so nothing is started for it. The effect
    // is given the surface normal for both of its directions.
    if (Talmor_CollisionFX_System::GetMaterialLink(uMaterial) != 0)
        Talmor_CollisionFX_System::StartSurfaceEffect(xPosition, xNormal, xNormal, uEffect, uMaterial, uGuid);
}

bool Talmor_ItemUse_ActorView::IsLineClear(u32 uGuid, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                           f32 fLength)
{
    // The world and every entity but the owner.
    Kelto_LOS_InputData xInput;
    xInput.Initialise(xStart, xDirection, uGuid, fLength, false, uWIRE_POLYGONS_PASSED, uWIRE_POLYGONS_TESTED);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
    // No result at all counts as clear, the opposite of ProbeGroundMaterial, where it counts as a
    // miss. Otherwise both the world and the entities must be unhit; testing only one would let a
    // line through a wall or through a body.
    return !pxResult || (!pxResult->m_bHitWorld && pxResult->m_uEntityHit == Kelto_LOS::uNO_ENTITY);
}

bool Talmor_ItemUse_ActorView::Sweep(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xMovement,
                                     const Kelto_Vector_3& xHalfExtents, s32 iKind, Kelto_Vector_3& rxAchieved)
{
    // The box has no offset from the start point and keeps to the world axes. A turning body is
    // swept as the same upright box, whatever its orientation.
    const Kelto_OBB xShape(Kelto_AVector3(xHalfExtents), Kelto_AVector3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityAMatrix3x3);
    const Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xStart), Kelto_AVector3(xMovement), xShape, iKind,
                                             usSWEEP_FLAGS_TO_IGNORE, true, false, false, false, true, false,
                                             0xFFFFFFFFu, 0xFFFFFFFFu);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    // Written on a hit and on a free path alike, so the caller can move the body by it in both
    // cases.
    rxAchieved = Kelto_Vector_3(xResult.m_xMovement);
    // A hit is recognised by its normal: a sweep that met nothing is expected to leave it at zero
    // length, and the small threshold keeps rounding noise from counting as contact.
    return Kelto_Vector_3(xResult.m_xHitNormal).MagnitudeSquared() > fHIT_NORMAL_SQUARED;
}

bool Talmor_ItemUse_ActorView::GetMarkerAtEvent(u32 uGuid, u32 uController, u32 uEventBits, u32 uMarker,
                                                Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    Kelto_Animation* pxAnimation = pxHandler ? pxHandler->GetAnimation() : nullptr;
    // A null pointer passes through the cast as null, and so does a controller of another kind.
    // One test of pxController below thus covers each missing link, and also proves that pxHandler
    // is valid for the call to PoseAtTime.
    auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
        pxAnimation && uController ? pxAnimation->GetControllerAnimation(uController) : nullptr);
    f32 fTime = 0.0f;
    if (!pxController || !pxController->FindEventRangeStart(uEventBits, fTime))
        return false;
    Kelto_Matrix_3x3 xOrientation;
    // Poses the controller's animation at the time the event begins and reads the marker there, so
    // the place is known before playback arrives at it. A throw can be aimed from where the hand
    // will be.
    if (!pxHandler->PoseAtTime(pxController->GetAnimHashID(), fTime, uMarker, true, false, rxPosition, xOrientation))
        return false;
    rxOrientation = Kelto_Quat(xOrientation);
    return true;
}
