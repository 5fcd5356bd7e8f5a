/*
 * Answers a server actor's questions about what lies outside it and carries out its requests
 * there: its client twin, physics handler, brain, lines of sight, squads, vehicles, turrets and
 * lighting. Callers reach it through Get, which hands out the world installed by Set or else a
 * built-in one. The twin methods take a GUID and go through FindTwin, which keeps a small cache
 * for the main thread; the physics and brain methods start from the server actor itself. An absent
 * object is mostly an ordinary answer, given as false, null or a neutral value, or by doing
 * nothing.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"

#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/light/kelto_objectlighting.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include <cmath>

#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"

namespace
{
// Null means that Get falls back to its own instance. This is a bare pointer that nothing here
// deletes, so an installed world must stay alive until Set replaces it or clears it with null.
Talmor_ServerActor_World* s_pxInstalled = nullptr;

// The distance of a ray's hit, negative without one.
f32 HitDistance(const Kelto_LOS_Result* pxResult, f32 fRange)
{
    if (!pxResult)
        return -1.0f;
    // One sign of a hit is enough. With a range of 50, a result at 12.5 counts even without a
    // world or entity mark, while a result at exactly 50 needs one of the two marks, or it is a
    // miss and gives -1.
    const bool bHit = pxResult->m_bHitWorld || pxResult->m_uEntityHit != 0 || pxResult->m_fDistanceToIntersection < fRange;
    return bHit ? pxResult->m_fDistanceToIntersection : -1.0f;
}

// The twin's body animation, which its handler poses through the body rig; null without either.
Kelto_Animation* TwinBodyAnimation(const Talmor_ClientEntity_Actor* pxTwin)
{
    const Talmor_Vertebrate_AnimationHandler* pxHandler = pxTwin ? pxTwin->GetAnimationHandler() : nullptr;
    // GetTwinRootRotation uses the body rig without a test of its own, so it depends on this one
    // turning away a handler that has no rig.
    if (!pxHandler || !pxHandler->GetBodyRig())
        return nullptr;
    return pxHandler->GetAnimation();
}

bool UnitDirection(const Kelto_Vector_3& xDirection, Kelto_Vector_3& rxUnit)
{
    const f32 fLengthSquared = xDirection.MagnitudeSquared();
    // The limit applies to the squared length, so 1e-12 stands for a length of 1e-6. Written as a
    // negated comparison, it also turns away a NaN length, and rxUnit is then left as it was.
    if (!(fLengthSquared > 1e-12f))
        return false;
    rxUnit = xDirection * (1.0f / std::sqrt(fLengthSquared));
    return true;
}
} // namespace

Talmor_ServerActor_World& Talmor_ServerActor_World::Get()
{
    // Constructed on the first call of Get, even when another world is installed by then.
    static Talmor_ServerActor_World s_xServer;
    return s_pxInstalled ? *s_pxInstalled : s_xServer;
}

void Talmor_ServerActor_World::Set(Talmor_ServerActor_World* pxWorld) { s_pxInstalled = pxWorld; }

// Finds the client actor with the same GUID as the server actor, or null. The twin methods of this
// class call it on each use instead of keeping the pointer, since the twin may go away between
// calls.
Talmor_ClientEntity_Actor* Talmor_ServerActor_World::FindTwin(u32 uGuid)
{
    // The cache below is made of plain statics without a lock, so other threads must take the full
    // search and leave the slots alone.
    if (!Kelto_Core::IsMainThread())
        return Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    // Slots by the GUID's low bits; a squad's GUIDs run in a row, so its actors keep a slot each.
    struct Slot
    {
        u32 uGuid;
        Talmor_ClientEntity_Actor* pxTwin;
    };
    static const u32 uSLOTS = 64;
    static Slot s_axSlots[uSLOTS] = {};
    static u32 s_uVersion = 0;
    static bool s_bValid = false;
    const u32 uVersion = Talmor_ClientEntity_Actor::GetList().GetMembershipVersion();
    // The cached pointers are good only for the list membership they were found under. Any change
    // of version empties all the slots, so that a pointer to an actor that has left the list is
    // not read again, not even for its destruction mark.
    if (!s_bValid || uVersion != s_uVersion)
    {
        for (Slot& rxSlot : s_axSlots)
            rxSlot = Slot{0, nullptr};
        s_uVersion = uVersion;
        s_bValid = true;
    }
    // GUIDs 64 apart share a slot: 130 and 194 both fall in slot 2, and looking up one evicts the
    // other. That costs a new search but cannot give a wrong twin, because the whole GUID is
    // compared next.
    Slot& rxSlot = s_axSlots[uGuid % uSLOTS];
    // A slot holding null never counts as a match, so a GUID without a twin is searched for each
    // time. A twin marked for destruction also goes back to the full search, whose answer is then
    // returned as it comes.
    if (rxSlot.pxTwin && rxSlot.uGuid == uGuid && !rxSlot.pxTwin->IsMarkedForDestruction())
        return rxSlot.pxTwin;
    Talmor_ClientEntity_Actor* pxTwin = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    rxSlot = Slot{uGuid, pxTwin};
    return pxTwin;
}

bool Talmor_ServerActor_World::TwinExists(u32 uGuid) { return FindTwin(uGuid) != nullptr; }

bool Talmor_ServerActor_World::TwinHasMove(u32 uGuid, u32 uMoveHash)
{
    const Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    const Kelto_Movement_System* pxMoves = pxTwin ? pxTwin->GetMovementSystem() : nullptr;
    // No twin, no movement system and an unknown move all give the same false.
    return pxMoves && pxMoves->FindMove(uMoveHash) != nullptr;
}

void Talmor_ServerActor_World::SetTwinStance(u32 uGuid, s32 iStance)
{
    // The server has already played the move's choice; the twin takes the stance without a transition.
    if (Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid))
        pxTwin->ChangeStance(static_cast<u32>(iStance), true);
}

void Talmor_ServerActor_World::StartTwinMove(u32 uGuid, u32 uMoveId, const Kelto_Vector_3* pxTarget)
{
    Talmor_Actor_MoveTestsHandler::RequestAIMove(uMoveId, FindTwin(uGuid),
                                                 KELTO_GUID_UNREGISTERED, pxTarget, false);
}

// The offsets are shared by all actors; the GUID only decides whether there is a twin to use them.
// Both references may have been written even when the result is false, so the result has to be
// tested before they are used.
bool Talmor_ServerActor_World::GetRescueOffsets(u32 uGuid, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond)
{
    if (!TwinExists(uGuid))
        return false;
    rxFirst = Talmor_Actor_MoveTestsHandler::GetAIOffsetA();
    rxSecond = Talmor_Actor_MoveTestsHandler::GetAIOffsetB();
    // Without either offset blueprint there is no place beside the body to pick it up from.
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    // One offset that is not zero is enough for true, so a caller may still receive a zero vector
    // as the other one.
    return !(rxFirst == xZero && rxSecond == xZero);
}

// On false rxMove is untouched, so a caller that reuses a record still sees the values of an
// earlier move in it. The flags come from the move itself, the placement from the movement system
// that plays it.
bool Talmor_ServerActor_World::GetTwinMove(u32 uGuid, Talmor_ServerActor_Move& rxMove)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    const Kelto_Movement_System* pxSystem = pxTwin ? pxTwin->GetMovementSystem() : nullptr;
    const Kelto_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
    if (!pxMove)
        return false;
    rxMove.m_uFlags = pxMove->GetFlags();
    // What the move carried the twin this frame, and where it faces it.
    rxMove.m_xPositionDelta =
        Kelto_Vector_3(pxSystem->GetPosition()) - Kelto_Vector_3(pxSystem->GetPreviousPosition());
    // This is the place after the step. From (1, 0, 2) to (1, 0, 2.5) the delta is (0, 0, 0.5) and
    // this holds (1, 0, 2.5), so adding the delta to it would count the step twice.
    rxMove.m_xPosition = Kelto_Vector_3(pxSystem->GetPosition());
    pxSystem->GetOrientation().ToMatrix(rxMove.m_xOrientation);
    return true;
}

// False means that there is no posed body to ask; true with a zero translation means that the body
// is there but does not move. A caller can so tell a missing twin from one standing still.
bool Talmor_ServerActor_World::GetTwinRootMotion(u32 uGuid, Kelto_Vector_3& rxTranslation)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    Kelto_Animation* pxAnimation = TwinBodyAnimation(pxTwin);
    if (!pxAnimation)
        return false;
    // Set before the early returns below, which report success and need a defined result.
    rxTranslation = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // A bullet-camera victim is held in its pose until the kill moment: its body must not walk off.
    if (pxTwin->IsRegisteredWithBulletCam() &&
        !(pxTwin->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_BULLETCAM_KILL))
        return true;
    Kelto_Vector_3 xMotion;
    if (!pxAnimation->GetRootMotion(xMotion))
        return true;
    Kelto_Quat xDelta;
    // Negating x, y and z gives the conjugate, which for a unit quaternion is the inverse, so the
    // motion is turned back by the root's own rotation. Without a delta transform it stays as it
    // was read.
    if (pxAnimation->GetRootDeltaTransform(nullptr, &xDelta))
        xMotion = Kelto_Quat(-xDelta.x, -xDelta.y, -xDelta.z, xDelta.w).RotateVector(xMotion);
    rxTranslation = xMotion;
    return true;
}

bool Talmor_ServerActor_World::GetTwinRootRotation(u32 uGuid, f32& rfRate, Kelto_Vector_3& rxAxis)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    Kelto_Animation* pxAnimation = TwinBodyAnimation(pxTwin);
    if (!pxAnimation)
        return false;
    Kelto_Vector_3 xAxis;
    f32 fRate = 0.0f;
    if (!pxAnimation->GetRootRotation(xAxis, fRate))
    {
        // No rotation is still a success: the rate is zero, and the axis is a unit vector rather
        // than zero, so a caller can build a rotation from it without a special case.
        rfRate = 0.0f;
        rxAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        return true;
    }
    // The rig scales the actor's turning speed only while it plays a turn of its own.
    if (pxTwin->GetAnimationHandler()->GetBodyRig()->IsTurning())
        fRate *= pxTwin->GetTurnRateFactor();
    Kelto_Quat xDelta;
    // The axis is turned back in the same way as the translation in GetTwinRootMotion, which keeps
    // the two results in one frame. Where the delta turns about this very axis, the axis comes out
    // unchanged.
    if (pxAnimation->GetRootDeltaTransform(nullptr, &xDelta))
        xAxis = Kelto_Quat(-xDelta.x, -xDelta.y, -xDelta.z, xDelta.w).RotateVector(xAxis);
    rfRate = fRate;
    rxAxis = xAxis;
    return true;
}

bool Talmor_ServerActor_World::GetTwinAttachmentTransform(u32 uGuid, Kelto_Vector_3& rxPosition,
                                                          Kelto_Matrix_3x3& rxOrientation)
{
    const Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    Kelto_PhysicalObject_LinkAttachment* pxLink = pxTwin ? pxTwin->GetLinkAttachment() : nullptr;
    // The references hold a usable transform only when this is true; a twin without a link
    // attachment leaves them untouched.
    return pxLink && pxLink->GetWorldTransform(rxPosition, rxOrientation);
}

void Talmor_ServerActor_World::ReleaseTwinAttachment(u32, u32, const Kelto_Vector_3&)
{
    // The twin's own weapon drop hides what it held; the pickup the server makes is what falls.
}

// The box and the velocity are read from the twin's physics body, not from the server actor's own
// handler that the methods further down use. Both references keep their old values on false.
bool Talmor_ServerActor_World::GetTwinBody(u32 uGuid, Kelto_Bounding_Box& rxBox, Kelto_Vector_3& rxVelocity)
{
    const Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    Talmor_ClientActor_PhysicsHandler* pxHandler = pxTwin ? pxTwin->GetPhysicsObjectHandler() : nullptr;
    Kelto_Physics_Object* pxBody = pxHandler ? pxHandler->GetPhysicsObject() : nullptr;
    if (!pxBody)
        return false;
    rxBox = pxBody->GetBoundingBox();
    rxVelocity = pxBody->GetLinearVelocity();
    return true;
}

bool Talmor_ServerActor_World::HasPhysicsHandler(const Talmor_ServerEntity_Actor& xActor)
{
    return xActor.GetPhysicsObjectHandler() != nullptr;
}

u32 Talmor_ServerActor_World::GetGroundContact(const Talmor_ServerEntity_Actor& xActor)
{
    Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler();
    // Without a handler the actor's own ground type stands in, so the caller gets a value in
    // either case and cannot tell from it which source was used.
    return pxHandler ? pxHandler->GetGroundContact() : xActor.GetGroundType();
}

void Talmor_ServerActor_World::NotifyStance(Talmor_ServerEntity_Actor& xActor, s32 iStance)
{
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler())
        pxHandler->SetStance(static_cast<u32>(iStance));
}

void Talmor_ServerActor_World::SetCollisionProxies(Talmor_ServerEntity_Actor& xActor, u32 uDescriptorHash, u32 uProxyMode)
{
    Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler();
    if (!pxHandler)
        return;
    const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uDescriptorHash);
    // An unknown descriptor, or one without proxy data, leaves the handler with the proxy it
    // already has instead of clearing it.
    if (Kelto_CollisionObject* pxProxy = pxDescriptor ? pxDescriptor->GetProxyData() : nullptr)
        pxHandler->SetCollisionProxy(pxProxy, static_cast<s32>(uProxyMode));
}

// Takes the step from the game frame time, unlike MoveWithTurn and CalculateMovement, whose
// callers pass their own. An actor without a physics handler is not moved at all, here as in those
// two.
void Talmor_ServerActor_World::MoveWithOrientation(Talmor_ServerEntity_Actor& xActor, const Kelto_Matrix_3x3& xOrientation,
                                                   const Kelto_Vector_3& xTranslation)
{
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler())
        pxHandler->CalculateMovementUsingOrientationAndVelocity(Kelto_Timers::GetGameFrameTime(), Kelto_Quat(xOrientation),
                                                                xTranslation, true);
}

void Talmor_ServerActor_World::MoveWithTurn(Talmor_ServerEntity_Actor& xActor, f32 fFrameTime, const Kelto_Vector_3& xAxis,
                                            f32 fRate, const Kelto_Vector_3& xTranslation, bool bKeepUpright, bool bFlag)
{
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler())
        pxHandler->CalculateMovementUsingAngularVelocity(fFrameTime, xAxis, fRate, xTranslation, bKeepUpright, bFlag);
}

// The last vector is a position to arrive at, where the two methods above take a translation; the
// two kinds must not be exchanged.
void Talmor_ServerActor_World::CalculateMovement(Talmor_ServerEntity_Actor& xActor, f32 fFrameTime,
                                                 const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition,
                                                 bool bKeepUpright)
{
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = xActor.GetPhysicsObjectHandler())
        pxHandler->CalculateMovementUsingOrientationAndPosition(fFrameTime, Kelto_Quat(xOrientation), xPosition,
                                                                bKeepUpright);
}

// Returns the distance to the first hit, or -1 both for a miss and for a direction too short to
// use. Callers should test the sign, since 0 is a valid distance for a hit right at the start.
f32 Talmor_ServerActor_World::QueryWorldAndEntities(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection,
                                                    f32 fLength, u32 uIgnoreGuid)
{
    Kelto_Vector_3 xUnit;
    // The direction may have any usable length, because the ray's reach comes from fLength alone:
    // (0, 0, 4) with a length of 10 looks 10 units along z, not 40.
    if (!UnitDirection(xDirection, xUnit))
        return -1.0f;
    const Kelto_LOS_InputData xInput(xFrom, xUnit, Kelto_LOS::uNO_ENTITY, fLength);
    const u32 auIgnore[1] = {uIgnoreGuid};
    return HitDistance(Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 1, auIgnore), fLength);
}

// Asks about the world alone, so it needs no GUID to ignore: the actor's own body is not among the
// things tested. The result follows the same rule as QueryWorldAndEntities.
f32 Talmor_ServerActor_World::QueryWorld(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength)
{
    Kelto_Vector_3 xUnit;
    if (!UnitDirection(xDirection, xUnit))
        return -1.0f;
    const Kelto_LOS_InputData xInput(xFrom, xUnit, Kelto_LOS::uNO_ENTITY, fLength);
    return HitDistance(Kelto_LOS::QueryWorld(xInput), fLength);
}

f32 Talmor_ServerActor_World::QueryBodyWay(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength)
{
    // A player's body passes the polygons its physics ignores: the client actor's own flags (0x104) and the
    // 0x800 a player's physics adds. It meets every other, those lines of sight pass (8) too.
    constexpr u32 uPLAYER_BODY_PASSES = 0x104u | 0x800u;
    Kelto_Vector_3 xUnit;
    if (!UnitDirection(xDirection, xUnit))
        return -1.0f;
    // The mask comes to 0x904, in which the bit of value 8 is clear, so a polygon marked with 8
    // alone still stops this ray.
    const Kelto_LOS_InputData xInput(xFrom, xUnit, Kelto_LOS::uNO_ENTITY, fLength, false, uPLAYER_BODY_PASSES);
    return HitDistance(Kelto_LOS::QueryWorld(xInput), fLength);
}

bool Talmor_ServerActor_World::GetMarkerTransform(Talmor_ServerEntity_Actor& xActor, u32 uMarkerHash,
                                                  Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    return xActor.GetMarkerTransform(uMarkerHash, &rxPosition, &rxOrientation, true, -1, false);
}

// The request already carries the pickup's GUID and nothing is returned, so a caller that wants to
// find the pickup later has to keep that GUID.
void Talmor_ServerActor_World::CreatePickup(const Talmor_ServerActor_PickupRequest& xRequest)
{
    Talmor_ServerEntity_Pickup::Create(xRequest.m_uGuid, xRequest.m_xPosition, xRequest.m_xOrientation,
                                       xRequest.m_xVelocity, xRequest.m_xSpin, xRequest.m_uBlueprintHash,
                                       xRequest.m_iRounds, xRequest.m_bFlag, true);
}

// This tests GetBrain, while the brain methods below go through GetProjectBrain. A true here is
// therefore no promise that those have a brain to ask.
bool Talmor_ServerActor_World::HasBrain(const Talmor_ServerEntity_Actor& xActor) { return xActor.GetBrain() != nullptr; }

bool Talmor_ServerActor_World::HoldsAICoverPoint(const Talmor_ServerEntity_Actor& xActor)
{
    const Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain();
    // The cover point's GUID tells whether one is held: the unregistered value means none, and an
    // actor without a project brain gives the same false.
    return pxBrain && pxBrain->GetCurrentCoverpoint().m_uGuid != KELTO_GUID_UNREGISTERED;
}

bool Talmor_ServerActor_World::BrainKnowsOf(const Talmor_ServerEntity_Actor& xActor, u32 uGuid)
{
    const Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain();
    // The knowledge system is reached through a more general type, so the cast decides whether it
    // is the actor kind. It gives null for another kind and for a null pointer, and the answer is
    // then false, as for a GUID the actor knows nothing of.
    Talmor_Knowledge_System_Actor* pxKnowledge =
        pxBrain ? dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem()) : nullptr;
    return pxKnowledge && pxKnowledge->HasKnowledgeOf(uGuid);
}

u32 Talmor_ServerActor_World::GetRescueActorGuid(const Talmor_ServerEntity_Actor& xActor)
{
    const Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain();
    // The unregistered GUID covers both an actor without a project brain and whatever brain
    // reports it, so compare with that constant before looking the actor up.
    return pxBrain ? pxBrain->GetRescueActorGUID() : KELTO_GUID_UNREGISTERED;
}

void Talmor_ServerActor_World::ReportTouch(Talmor_ServerEntity_Actor& xActor, u32 uAttackerGuid, f32 fStrength, u32 uKind)
{
    // A touch on an actor without a project brain is dropped without a trace, so callers need not
    // test for one first.
    if (Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain())
        pxBrain->ReportTouch(uAttackerGuid, fStrength, uKind);
}

u32 Talmor_ServerActor_World::GetRewardState(const Talmor_ServerEntity_Actor& xActor)
{
    const Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain();
    // An actor without a project brain reports 1, not 0, so neither value tells whether there is a
    // brain.
    return pxBrain ? pxBrain->GetRewardState() : 1;
}

bool Talmor_ServerActor_World::IsGamePlaying() { return Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING; }

f32 Talmor_ServerActor_World::GetPlayerLatency(u32 uPlayerGuid) { return Kelto_Network::GetPlayerLatency(uPlayerGuid); }

bool Talmor_ServerActor_World::IsLocalPlayerGuid(u32 uPlayerGuid) { return Talmor_Game_Core::IsLocalPlayerGuid(uPlayerGuid); }

bool Talmor_ServerActor_World::IsCameraCutscenePlaying()
{
    return Kelto_Cutscene::IsCameraCutscenePlaying();
}

bool Talmor_ServerActor_World::IsBulletCameraActive()
{
    // The dedicated server has no local player, so it never runs there.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

bool Talmor_ServerActor_World::DoesBulletCameraProtect(u32 uGuid)
{
    // A shared sequence protects everyone it shows; an unshared one the local player's own actor.
    if (Talmor_Game_Core::GetPlayerBulletCameraFlag())
        return true;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    // This compares GUIDs and does not ask whether a sequence is running; IsBulletCameraActive
    // answers that. Without a local player nobody is protected by this second test.
    return pxPlayer && uGuid == pxPlayer->GetActorGuid();
}

// True says that the squad exists, not that a member was found. A squad with no member to offer
// gives true with the unregistered GUID, so ruMemberGuid has to be checked before the distance is
// used.
bool Talmor_ServerActor_World::FindNearestSquadMember(u32 uSquadGuid, const Kelto_Vector_3& xPosition, u32& ruMemberGuid,
                                                      f32& rfDistanceSquared)
{
    // Both results are reset first, so they are defined even when the squad is missing. A distance
    // of 0 is thus no proof of a member standing at the position.
    ruMemberGuid = KELTO_GUID_UNREGISTERED;
    rfDistanceSquared = 0.0f;
    const Talmor_ServerEntity_Squad* pxSquad = Talmor_ServerEntity_Squad::FindByGUID(uSquadGuid);
    if (!pxSquad)
        return false;
    if (const Talmor_SquadMember* pxMember = pxSquad->FindNearestMember(xPosition, rfDistanceSquared))
        ruMemberGuid = pxMember->m_uActorGuid;
    return true;
}

bool Talmor_ServerActor_World::IsTank(u32 uGuid, bool& rbFlag)
{
    const Talmor_ServerVehicle_Tank* pxTank = Talmor_ServerVehicle_Tank::FindByGUID(uGuid);
    // The tank's first saved flag: the one byte of the tank that no tank operation reads itself.
    rbFlag = pxTank && pxTank->GetSavedFlag1();
    // The result and rbFlag are separate answers: a tank whose flag is clear returns true with
    // rbFlag false, and a GUID that is no tank gives false for both.
    return pxTank != nullptr;
}

bool Talmor_ServerActor_World::GetVehicleAllegiance(u32 uGuid, u32& ruAllegiance)
{
    const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uGuid);
    // Leaves ruAllegiance as it was, so a caller must not read it after false unless it set a
    // default beforehand.
    if (!pxVehicle)
        return false;
    ruAllegiance = pxVehicle->GetAllegiance();
    return true;
}

void Talmor_ServerActor_World::DismountVehicle(u32 uGuid)
{
    Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uGuid);
    // A destroyed vehicle is left alone, and so is a GUID that matches no vehicle; neither case is
    // reported to the caller.
    if (pxVehicle && !pxVehicle->IsDestroyed())
        pxVehicle->DismountAllPassengers();
}

Talmor_Inventory_Item* Talmor_ServerActor_World::GetTurretWeapon(u32 uTurretGuid)
{
    Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uTurretGuid);
    // Null stands for a missing turret as well as for a turret without a current weapon.
    return pxTurret ? pxTurret->GetCurrentWeapon() : nullptr;
}

bool Talmor_ServerActor_World::FindMarkupVolume(const Kelto_Vector_3& xPosition, u32 uHintGuid, u32& ruVolumeGuid,
                                                bool& rbFlag)
{
    // The hint GUID is handed to the search along with the position; the volume found may be
    // another one, which is why its GUID is returned for the caller to keep. On false neither
    // reference is written.
    Talmor_ServerEntity_MarkupVolume* pxVolume = Talmor_ServerEntity_MarkupVolume::FindContaining(xPosition, uHintGuid);
    if (!pxVolume)
        return false;
    ruVolumeGuid = pxVolume->GetGuid();
    rbFlag = pxVolume->IsIndoor();
    return true;
}

bool Talmor_ServerActor_World::SampleLighting(const Kelto_Vector_3& xPosition, f32 aafCoefficients[4][3])
{
    // A fresh cache every time: the actor's three points move from frame to frame.
    Kelto_ObjectLighting xLighting;
    xLighting.SetPosition(xPosition);
    Kelto_LightCoefficients xCoefficients;
    xLighting.GetLighting(xCoefficients, true, true);
    // The source takes the channel first and the row second, while the output array is indexed the
    // other way round: aafCoefficients[2][1] is filled from At(1, 2). Swapping the arguments would
    // mix up channels and rows.
    for (u32 uRow = 0; uRow < 4; ++uRow)
        for (u32 uChannel = 0; uChannel < 3; ++uChannel)
            aafCoefficients[uRow][uChannel] = xCoefficients.At(uChannel, uRow);
    return true;
}
