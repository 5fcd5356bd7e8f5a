// The client actor's physics: who drives its body each frame, the hand-over to the server actor on a machine
// that runs both, the return to network interpolation after a placing move, the bullet camera's victim and the
// actor's blueprint settings.

#include "kelto/independent/animation/kelto_animation.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

namespace
{
// Each frame UpdatePhysics sends the actor down one of two paths: a local player's movement is
// worked out from its current move or animation, while other actors, and a player whose physics is
// handed over, take their state from the interpolator. FLAG_PHYSICS_HANDED_TO_SERVER ties this to
// the hand-over methods and to GetPhysicsObjectHandler, which then may answer with the server
// actor's handler. The bullet camera methods share a second set of flags: a death reaction can
// stay pending until BulletCamKill or UnregisterBulletCam turns it into a ragdoll. Body and
// handler are swapped together, so code here tests both for null before use.
const u32 RUN_SHAKE = 0x9C71138F;
const u32 MOVE_MOVEMENT_STATE_TRANSITION = 0xF8485345;
const f32 COVER_PUSH = -0.125f;
const u32 AI_COLLISION_DESCRIPTOR = 0xD1FC336F;
const u32 PLAYER_RAY_BLUEPRINT = 0xE845FEA3;

f32 PhysicsStep() { return Kelto_Physics_System::GetFixedTimeStep(); }

Kelto_Matrix_3x3 MatrixOf(const Kelto_Quat& xQuat)
{
    Kelto_Matrix_3x3 xM;
    xQuat.ToMatrix(xM);
    return xM;
}
} // namespace

// The actor's own handler wins even while the flag is set, because SetPhysicsHandedOver raises the
// flag without giving the handler away. The result is null when neither side has one.
Talmor_ClientActor_PhysicsHandler* Talmor_ClientEntity_Actor::GetPhysicsObjectHandler() const
{
    // While the physics is handed over, the server actor's handler of the same GUID moves the body.
    if (!m_pxPhysicsObjectHandler && (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER))
        if (const Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
            return pxServer->GetPhysicsObjectHandler();
    return m_pxPhysicsObjectHandler;
}

void Talmor_ClientEntity_Actor::SetNoCollisionHandle(s32 iHandle)
{
    // Stored even when there is no body yet, and passed on at once when there is one.
    m_iNoCollisionHandle = iHandle;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetNoCollisionHandle(iHandle);
}

void Talmor_ClientEntity_Actor::AttachToControllingPlayerInfo()
{
    // The link is found from the player's side, by the puppet GUID each player info holds. The
    // first match ends the search; without one the actor stays as it is.
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetPuppetGUID() == GetGuid())
        {
            MakeIntoPlayer(it.GetCurrent()->GetGuid());
            return;
        }
}

void Talmor_ClientEntity_Actor::MakeIntoAI(u32 uPlayerInfoGuid)
{
    // A repeat with the same registered GUID changes nothing. An unregistered GUID passes this
    // test each time, so such a call redoes the whole setup.
    if (uPlayerInfoGuid != KELTO_GUID_UNREGISTERED && uPlayerInfoGuid == m_uPlayerInfoGuid)
        return;
    m_uPlayerInfoGuid = uPlayerInfoGuid;
    // An AI shows no HUD.
    delete m_pxHUDHandler;
    m_pxHUDHandler = nullptr;

    if (Talmor_Settings::IsServer())
        DeletePhysicsObjectHandler(); // the server actor owns the body here
    else if (Talmor_ClientActor_PhysicsServices* pxServices = GetPhysicsServices())
    {
        Kelto_CollisionObject* pxProxy = pxServices->GetCollisionDescriptorProxy(AI_COLLISION_DESCRIPTOR);
        if (!pxProxy)
        {
            static Kelto_ReportLimiter s_xNoProxy;
            KELTO_LIMITED_ASSERTF(s_xNoProxy, "pxCollObj: No default collision object for actor, physics won't be set up");
        }
        else
        {
            // Bit 0x800 is cleared before either branch below hands the flags to the physics
            // handler.
            m_uPolygonFlagsToIgnore = static_cast<u16>(m_uPolygonFlagsToIgnore & ~0x800u);
            const s32 iKind = pxServices->GetProxyKind(GetClassification(), false);
            // With body and handler both present the handler is reconfigured in place; if either
            // is missing, both are replaced as a pair.
            if (GetPhysicsObject() && m_pxPhysicsObjectHandler)
                m_pxPhysicsObjectHandler->SetupPhysics(Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL, pxProxy,
                                                       iKind, m_uPolygonFlagsToIgnore);
            else
            {
                DeletePhysicsObjectHandler();
                m_pxPhysicsObjectHandler = pxServices->CreateHandler(
                    GetGuid(), Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL, pxProxy, iKind,
                    m_uPolygonFlagsToIgnore);
                SetPhysicsObject(m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr);
                // An inverse mass of 0.0125 is a mass of 80 (1 / 80). It is set only on a newly
                // created body.
                if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
                    pxBody->SetInverseMass(0.0125f);
            }
            if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
            {
                pxBody->SetCollisionCategory(2);
                // As an unsigned value -25 is 0xFFFFFFE7: each bit set except 3 and 4 (8 + 16 =
                // 24), so those two categories are left out of collision. The category and mask
                // are applied to reused and new bodies alike.
                pxBody->SetCollideWithMask(static_cast<u32>(-25));
            }
        }
    }

    // On the network server the interpolator keeps its own sample count.
    Kelto_PosAndOriInterpolator* pxInterpolator = new Kelto_PosAndOriInterpolator;
    pxInterpolator->SetOwnerGuid(GetGuid());
    pxInterpolator->SetUseVelocities(true);
    if (!Kelto_Network::IsServer())
        pxInterpolator->SetNumEntries(3);
    // Seeded with the present pose before it is installed, so the first read returns where the
    // actor stands now.
    pxInterpolator->ResetTo(GetPosition(), GetOrientation());
    SetInterpolator(pxInterpolator);

    // The player and AI flags exclude each other here: one is cleared in the same step that sets
    // the other.
    m_uActorFlags = (m_uActorFlags & ~FLAG_PLAYER) | FLAG_AI;
    // After the body, whose handle the handler takes.
    EnsureMoveTestsHandler();
}

void Talmor_ClientEntity_Actor::HandOverPhysics(Talmor_ClientActor_PhysicsHandler*& rpxHandler,
                                                Kelto_Physics_Object*& rpxBody)
{
    // A second hand-over finds nothing left to give and leaves the caller's pointers alone.
    if (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER)
        return;
    rpxHandler = m_pxPhysicsObjectHandler;
    rpxBody = GetPhysicsObject();
    // An empty handler together with the flag is the state in which GetPhysicsObjectHandler asks
    // the server actor. Clearing both pointers also leaves the receiver as the only holder of
    // handler and body.
    m_pxPhysicsObjectHandler = nullptr;
    SetPhysicsObject(nullptr);
    m_uActorFlags |= FLAG_PHYSICS_HANDED_TO_SERVER;
}

// The reverse of HandOverPhysics. The flag is cleared even if the caller has nothing to return.
void Talmor_ClientEntity_Actor::TakeBackPhysics(Talmor_ClientActor_PhysicsHandler*& rpxHandler,
                                                Kelto_Physics_Object*& rpxBody)
{
    m_uActorFlags &= ~FLAG_PHYSICS_HANDED_TO_SERVER;
    // The actor's present handler is deleted only when a replacement arrives; a null argument
    // keeps it.
    if (rpxHandler)
    {
        delete m_pxPhysicsObjectHandler;
        m_pxPhysicsObjectHandler = rpxHandler;
    }
    if (rpxBody)
        SetPhysicsObject(rpxBody);
    // The caller's pointers are emptied so that handler and body again have one holder.
    rpxHandler = nullptr;
    rpxBody = nullptr;
}

// Uses the same flag as HandOverPhysics, but the handler stays with this actor and is only
// switched in or out of external control.
void Talmor_ClientEntity_Actor::SetPhysicsHandedOver(bool bHandedOver)
{
    // Acts on a change only, so enabling and disabling external control stay paired.
    if (((m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0) == bHandedOver)
        return;
    SetActorFlag(FLAG_PHYSICS_HANDED_TO_SERVER, bHandedOver);
    if (!m_pxPhysicsObjectHandler)
        return;
    if (bHandedOver)
        m_pxPhysicsObjectHandler->EnableExternalControlPhysics(0);
    else
        m_pxPhysicsObjectHandler->DisableExternalControlPhysics(0, false);
}

// m_fRemoteBlend runs from 0 to 1 and scales the interpolator's time offset up to six physics
// steps. A move that controls position holds it at 0; after the move it climbs back, which returns
// the actor gradually to its delayed network samples.
void Talmor_ClientEntity_Actor::UpdateRemoteBlend()
{
    const Kelto_Movement_System* pxMovement = GetMovementSystem();
    const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    const bool bMoveDrives = pxMove && pxMove->GetPositionControl() == 2;
    Kelto_PosAndOriInterpolator* pxInterpolator = GetInterpolator();
    if (pxInterpolator && m_pxPhysicsObjectHandler && !(m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER))
    {
        // The offset uses the blend as the previous update left it; the blend itself advances
        // further down.
        if (!bMoveDrives)
            pxInterpolator->SetTimeOffset(6.0f * PhysicsStep() * m_fRemoteBlend);
        m_pxPhysicsObjectHandler->RecordInterpolatorSample(*pxInterpolator, m_fRemoteBlend == 0.0f);
    }
    if (bMoveDrives)
        m_fRemoteBlend = 0.0f;
    else if (m_fRemoteBlend < 1.0f)
    {
        // The offset grows by half the frame time. With a step of 1/60 s the full offset is 0.1 s,
        // a frame of 1/30 s adds about 0.167, and the blend is complete after about six frames, or
        // 0.2 s.
        m_fRemoteBlend += Kelto_Timers::GetGameFrameTime() * 0.5f / (6.0f * PhysicsStep());
        if (m_fRemoteBlend > 1.0f)
            m_fRemoteBlend = 1.0f;
    }
}

void Talmor_ClientEntity_Actor::UpdatePhysics()
{
    // An actor with a parent, or one in ragdoll, is not placed from here at all.
    if (GetParentGuid() != KELTO_GUID_UNREGISTERED || IsRagdollState())
        return;
    Kelto_Movement_System* pxMovement = GetMovementSystem();
    Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;

    if (!IsLocalPlayersActor() || (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER))
    {
        Kelto_PosAndOriInterpolator* pxInterpolator = GetInterpolator();
        if (!pxInterpolator)
            return;
        // Here the move dictates the position, so the interpolator is reset to the move's place
        // first; the apply call below then puts the body there in the same frame.
        if (pxMove && pxMove->GetPositionControl() == 2)
        {
            const Kelto_Matrix_3x3 xOrientation = pxMove->GetOrientationControl() == 1
                                                      ? MatrixOf(pxMovement->GetOrientation())
                                                      : GetOrientation();
            pxInterpolator->ResetTo(Kelto_Vector_3(pxMovement->GetPosition()), xOrientation);
        }
        // Fetched through the getter, not the member, so that after a hand-over the state still
        // reaches the server actor's handler.
        if (Talmor_ClientActor_PhysicsHandler* pxHandler = GetPhysicsObjectHandler())
            pxHandler->ApplyInterpolatedState(*pxInterpolator);
        return;
    }
    UpdateLocalPlayerPhysics();
}

void Talmor_ClientEntity_Actor::UpdateLocalPlayerPhysics()
{
    if (!m_pxPhysicsObjectHandler)
    {
        static Kelto_ReportLimiter s_xNoHandler;
        KELTO_LIMITED_ASSERTF(s_xNoHandler, "m_pxPhysicsObjectHandler: Local player needs a physics object handler.");
        return;
    }
    // Every query of the player's place (its reports to the server among them) reads its interpolator: it follows
    // its body as the last physics step left it, a local lag behind.
    if (Kelto_PosAndOriInterpolator* pxInterpolator = GetInterpolator())
        m_pxPhysicsObjectHandler->RecordInterpolatorSample(*pxInterpolator, false);
    Kelto_Movement_System* pxMovement = GetMovementSystem();
    Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    // Read before UpdateFall so the two values can be compared: StartFallMove runs on the frame a
    // fall begins and Land on the frame it ends, not on those between.
    const bool bWasFalling = IsFalling();
    UpdateFall(pxMove);
    if (IsFalling() && !bWasFalling)
        StartFallMove();
    else if (!IsFalling() && bWasFalling)
        Land();

    // Position control 1 feeds the move's velocity to the handler and 2 feeds its position. Any
    // other value, or no move, falls to the animation-driven branch. A non-null pxMove implies a
    // non-null pxMovement, since it came from there.
    if (pxMove && (pxMove->GetPositionControl() == 1 || pxMove->GetPositionControl() == 2))
    {
        const Kelto_Matrix_3x3 xOrientation =
            pxMove->GetOrientationControl() != 0 ? MatrixOf(pxMovement->GetOrientation()) : GetOrientation();
        const bool bUpright = !pxMove->IsNotUpright();
        if (pxMove->GetPositionControl() == 1)
            m_pxPhysicsObjectHandler->CalculateMovementUsingOrientationAndVelocity(
                Kelto_Timers::GetGameFrameTime(), Kelto_Quat(xOrientation), Kelto_Vector_3(pxMovement->GetVelocity()),
                bUpright);
        else
            m_pxPhysicsObjectHandler->CalculateMovementUsingOrientationAndPosition(
                Kelto_Timers::GetGameFrameTime(), Kelto_Quat(xOrientation), Kelto_Vector_3(pxMovement->GetPosition()),
                bUpright);
    }
    else
    {
        Kelto_Matrix_3x3 xOrientation = GetOrientation();
        const u32 uState = GetMovementState(false);
        // A move that controls orientation comes first. Next comes the desired orientation, only
        // for movement state 0 or a cover emerge move, and not while incapacitated or on a turret.
        // Otherwise the actor keeps its present facing.
        if (pxMove && pxMove->GetOrientationControl() != 0)
            xOrientation = MatrixOf(pxMovement->GetOrientation());
        else if ((uState == 0 || IsPlayingCoverEmergeMove()) && !IsIncapacitated() && !IsOnTurret())
        {
            Kelto_Quat xDesired;
            CalculateDesiredOrientation(xDesired);
            xOrientation = MatrixOf(xDesired);
        }
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        GetAnimVelocity(xVelocity);
        const u32 uMoveHash = pxMove ? pxMove->GetHash() : 0;
        // In a state transition or while emerging, the animation supplies the speed and the
        // desired velocity the direction: an animation velocity of (0, 0, 2) with a desired (3, 0,
        // 0) becomes (2, 0, 0). In other cases the animation velocity is turned by the chosen
        // orientation.
        if (uMoveHash == MOVE_MOVEMENT_STATE_TRANSITION || (!pxMove && uState == TALMOR_MOVEMENTSTATE_EMERGE_1))
        {
            Kelto_Vector_3 xDesired;
            s32 iMoving = 0;
            GetMoveDesiredVelocity(xDesired, iMoving);
            const f32 fLength = xVelocity.Magnitude();
            // A zero vector has no direction to normalise, so it is kept out.
            if (xDesired.Magnitude() > 0.0f)
            {
                xDesired.Normalise();
                xVelocity = xDesired * fLength;
            }
        }
        else
            xVelocity = xVelocity * xOrientation;
        // COVER_PUSH is negative, so a moving actor in these states also drifts slightly backwards
        // along its facing: with an identity orientation (1, 0, 0) becomes (1, 0, -0.125). A
        // standing actor gets no push.
        if (uState != 0 && uState != TALMOR_MOVEMENTSTATE_EMERGE_1 && xVelocity.Magnitude() > 0.0f && m_iMoveSpeed > 0)
            xVelocity = xVelocity + xOrientation.GetColumn2() * COVER_PUSH;
        m_pxPhysicsObjectHandler->CalculateMovementUsingOrientationAndVelocity(Kelto_Timers::GetGameFrameTime(),
                                                                               Kelto_Quat(xOrientation), xVelocity, true);
    }

    if (m_pxFrameServices)
    {
        // A handle of -1 means no shake is running, so the shake starts once on reaching speed 3
        // and stops once on leaving it. If the start itself returns -1, it is tried again on the
        // next update.
        if (m_iMoveSpeed == 3 && m_iRunShakeHandle == -1)
            m_iRunShakeHandle = m_pxFrameServices->StartCameraShake(RUN_SHAKE);
        else if (m_iMoveSpeed != 3 && m_iRunShakeHandle != -1)
        {
            m_pxFrameServices->StopCameraShake(m_iRunShakeHandle);
            m_iRunShakeHandle = -1;
        }
    }
}

void Talmor_ClientEntity_Actor::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Talmor_ClientEntity_PhysicalObject::SetTransform(xPosition, xOrientation);
    if (m_pxPhysicsObjectHandler)
        m_pxPhysicsObjectHandler->SetOrientation(xOrientation);
    if (m_pxFrameServices)
    {
        // Input is reset only for a living local player that has an input handler; the pose state
        // is reset for any actor with frame services.
        if (IsLocalPlayersActor() && IsAlive() && m_pxFrameServices->HasInputHandler())
            m_pxFrameServices->ResetInput();
        m_pxFrameServices->ResetPoseState();
    }
    // The fall record restarts at the new height, so a jump to another place is not carried on as
    // part of an earlier fall.
    m_fFallStartHeight = xPosition.y;
    m_fFallTime = 0.0f;
    SetFalling(false);
    RestartVelocityEstimate();
}

void Talmor_ClientEntity_Actor::RegisterBulletCam(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                  bool bStopMove, bool bSkip, bool bThird)
{
    Talmor_ClientEntity_PhysicalObject::RegisterBulletCam(xPosition, xOrientation, bStopMove, bSkip, bThird);
    // Flags left from an earlier shot are cleared even when bSkip ends the call right after.
    m_uActorFlags &= ~(FLAG_BULLETCAM_KILL | FLAG_BULLETCAM_STATE);
    if (bSkip)
        return;
    if (bStopMove)
        if (Kelto_Movement_System* pxMovement = GetMovementSystem())
            if (pxMovement->GetCurrentMove())
            {
                if (Vesk_GS2_AnimSequenceData_Handler* pxSequence = GetAnimSequenceHandler())
                    pxSequence->Pause();
                pxMovement->StopCurrentMove(true, false);
            }
    // A seated actor takes its vehicle along: the vehicle goes where its seat marker meets the shot.
    Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(GetLinkedParentGuid());
    Kelto_PhysicalObject_LinkAttachment* pxSeat = GetLinkAttachment();
    Kelto_Vector_3 xSeatPosition;
    Kelto_Matrix_3x3 xSeatOrientation;
    // All four conditions are needed: the placement is worked out from the seat marker's world
    // transform, which is filled in only by the last of them.
    if (pxVehicle && pxSeat && pxVehicle->GetAnimation() && pxSeat->GetWorldTransform(xSeatPosition, xSeatOrientation))
    {
        // The seat in the vehicle's own frame (M * v is the inverse rotation of v).
        Kelto_Matrix_3x3 xVehicleInverse = pxVehicle->GetOrientation();
        xVehicleInverse.Transpose();
        // With an unrotated vehicle at (10, 0, 0) and the seat at (10, 1, 2) the offset is (0, 1,
        // 2). A shot at (5, 0, 0) without rotation then puts the vehicle at (5, -1, -2) and the
        // seat exactly on the shot.
        const Kelto_Vector_3 xOffset = pxVehicle->GetOrientation() * (xSeatPosition - pxVehicle->GetPosition());
        Kelto_Matrix_3x3 xSeatInVehicle = xVehicleInverse * xSeatOrientation;
        // For a rotation the transpose is the inverse. Multiplying the shot's orientation by it
        // cancels the seat's own turn within the vehicle, so the seat, not the vehicle, ends up
        // facing as the shot asks.
        xSeatInVehicle.Transpose();
        const Kelto_Matrix_3x3 xPlacement = xOrientation * xSeatInVehicle;
        pxVehicle->RegisterBulletCam(xPosition - xOffset * xPlacement, xPlacement, bStopMove, bSkip, bThird);
    }
    // The aim is saved before the actor is moved and put back afterwards, so the placement does
    // not change where it aims.
    Kelto_AVector3 xAim;
    GetAimDirection(xAim);
    // The call names the Kelto base class, so this class's SetTransform, with its input, pose and
    // fall resets, does not run.
    Kelto_ClientEntity_PhysicalObject::SetTransform(xPosition, xOrientation);
    SetAimDirection(xAim, 0.0f);
    // The pose at the new place, without time, unless this frame's update has run already.
    if (Kelto_Animation* pxAnimation = m_pxAnimationHandler ? m_pxAnimationHandler->GetAnimation() : nullptr)
        pxAnimation->Update(0.0f, false);
}

// Accepts a GUID that belongs to no vehicle, which lets callers pass the linked parent without
// checking it.
void Talmor_ClientEntity_Actor::UnregisterVehicleBulletCam(u32 uVehicleGuid)
{
    // Only a vehicle that registered with the camera has a registration to close.
    Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uVehicleGuid);
    if (pxVehicle && pxVehicle->GetBulletCamRegistrationCount() > 0)
        pxVehicle->UnregisterBulletCam();
}

void Talmor_ClientEntity_Actor::UnregisterBulletCam()
{
    Talmor_ClientEntity_PhysicalObject::UnregisterBulletCam();
    const bool bDeathReaction = (m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION) != 0;
    // FLAG_BULLETCAM_DEATH_REACTION is not in this mask; its value was read above to decide
    // whether a death is still pending.
    m_uActorFlags &= ~(FLAG_BULLETCAM_KILL | FLAG_BULLETCAM_STATE | FLAG_CANNOT_BE_DAMAGED);
    UnregisterVehicleBulletCam(GetLinkedParentGuid());
    // Finishes a death that the camera held back. An actor already in ragdoll, or playing its
    // vehicle death move, needs no second one.
    if (bDeathReaction && !IsRagdollState() && !IsPlayingVehicleDeathMove())
    {
        if (m_pxAnimHandler)
            m_pxAnimHandler->PlayDeathPair(ChooseDeathAnim(false), ChooseDeathAnim(true));
        MakeRagdoll(m_xRagdollImpulse, m_xRagdollImpulsePosition, nullptr, nullptr);
        // The stored impulse is spent by the ragdoll and cleared so that a later one does not
        // receive it again.
        m_xRagdollImpulse = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xRagdollImpulsePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // A hash of 0 stands for no attachment.
    if (m_uAttachmentBlueprintHash != 0)
        if (Kelto_PhysicalObject_AttachmentManager* pxAttachments = GetAttachmentManager())
            pxAttachments->RemoveAttachment(m_uAttachmentBlueprintHash);
}

void Talmor_ClientEntity_Actor::BulletCamKill()
{
    // Set even when no death is pending and the method returns just below.
    m_uActorFlags |= FLAG_BULLETCAM_KILL;
    if (!(m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION) || IsRagdollState() || IsPlayingVehicleDeathMove())
        return;
    // The death pair is given to the animation handler before the switch to ragdoll, in the same
    // order as in UnregisterBulletCam.
    if (m_pxAnimHandler)
        m_pxAnimHandler->PlayDeathPair(ChooseDeathAnim(false), ChooseDeathAnim(true));
    MakeRagdoll(m_xRagdollImpulse, m_xRagdollImpulsePosition, nullptr, nullptr);
    m_xRagdollImpulse = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xRagdollImpulsePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Talmor_ClientEntity_Actor::BulletCamDeathReaction(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    // A reaction already pending is not started again by a further hit.
    if (!(m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION))
        PlayDeathAnimation(xHit);
    // Evaluated after the death animation has been requested: if the actor is in ragdoll by now,
    // nothing is left to hold back and the flag is cleared. Otherwise it stays set for
    // BulletCamKill or UnregisterBulletCam.
    SetActorFlag(FLAG_BULLETCAM_DEATH_REACTION, !IsRagdollState());
}

bool Talmor_ClientEntity_Actor::UnlinkFromParent(f32 fTime)
{
    // Read before the unlink, since afterwards the link can no longer tell which vehicle it was.
    const u32 uFormerParent = GetLinkedParentGuid();
    const bool bUnlinked = Talmor_ClientEntity_PhysicalObject::UnlinkFromParent(fTime);
    // Without this the vehicle would keep its camera registration, because UnregisterBulletCam
    // looks only at the parent linked at that time.
    if (bUnlinked && IsRegisteredWithBulletCam())
        UnregisterVehicleBulletCam(uFormerParent);
    return bUnlinked;
}

void Talmor_ClientEntity_Actor::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ClientEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    // The movement-turn values are fixed at construction, so the defaults are the current ones.
    if (!pxBlueprint)
        return;
    // A key the blueprint lacks yields the default given here, so applying another blueprint
    // replaces the old value instead of keeping it.
    m_fHealthScale = pxBlueprint->GetBlueprintValueFloat(0x4DB5A07C, 100.0f);
    m_uLootBlueprintHash = pxBlueprint->GetBlueprintValueHash(0x1410F8A8, 0);
    SetActorFlag(FLAG_BLUEPRINT, pxBlueprint->GetBlueprintValueBool(0xA61A6641, false));
    // The ray radii come from one fixed player blueprint, not from the actor's own. Missing values
    // keep the current radii, and without that blueprint the radii are not touched.
    if (const Kelto_Blueprint* pxRays = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, PLAYER_RAY_BLUEPRINT))
        SetRayTargetRadii(pxRays->GetBlueprintValueFloat(0xA272B457, m_fRayTargetInnerRadius),
                          pxRays->GetBlueprintValueFloat(0xA2CA867C, m_fRayTargetOuterRadius));
    m_uDetailedLOSSkinHash = pxBlueprint->GetBlueprintValueHash(0x51A8C01C, 0);
    m_uInternalsSkinHash = pxBlueprint->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_INTERNALS, 0);
    // Without blueprint values the incapacitation time is 20 and the resuscitation time 10.
    m_fIncapacitationTime = pxBlueprint->GetBlueprintValueFloat(0x972806B9, 20.0f);
    m_fResuscitationTime = pxBlueprint->GetBlueprintValueFloat(0x19D5C472, 10.0f);
    m_uPickupSoundHash = pxBlueprint->GetBlueprintValueHash(0x0AA2EC13, 0);
    m_uCorpseSearchSoundHash = pxBlueprint->GetBlueprintValueHash(0x98322A24, 0);
}
