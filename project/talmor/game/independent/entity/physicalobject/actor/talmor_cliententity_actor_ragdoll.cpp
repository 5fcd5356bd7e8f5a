// The client actor's ragdoll and its falls: the body goes limp from the bounded pool with the
// impulse of the killing hit, and a fall is measured from where it began to where it lands.

#include <cstring>
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"
#include <memory>

#include "project/vesk/core/vesk_gs2_animsequencedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animation_roottransformsource.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"

namespace
{
// Blueprint parameter hashes that GetSurfaceType chooses between, one for a ragdolled body and one
// for a body still animated.
const u32 SURFACE_RAGDOLL = 0x86C2BC8B;
const u32 SURFACE_BODY = 0xAC705D67;
const u32 RECOVERY_ANIMATION = 0xA7F301D4;
// The pose a body leaves its ragdoll in: enabled, finished once overridden, over everything.
const u32 STORED_POSE_FLAGS = 9;
const u32 STORED_POSE_PRIORITY = 0x10000000;
const u32 SOUND_FATAL_FALL = 0x1D97E319;
const u32 VOCAL_FALLING = 6;
// Seconds of downward motion before the actor counts as falling, so that small steps and bumps do
// not set the falling state.
const f32 FALL_TIME_BEFORE_FALLING = 0.2f;
// A prone actor has to exceed this down speed before its fall timer starts; for other stances
// anything above zero is enough.
const f32 PRONE_FALL_SPEED = 0.1f;
const f32 FALL_DAMAGE_WHILE_FALLING_DROP = 100.0f;

// The default sink. The impulse is split in two: xAtPoint goes to the part nearest xPoint, and
// xToAll goes to the ragdoll as a whole. A wrapper that holds no ragdoll drops both.
void ApplyImpulsesToRagdoll(Kelto_Ragdoll_Wrapper& rxWrapper, const Kelto_Vector_3& xAtPoint,
                            const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xToAll)
{
    Kelto_Physics_Ragdoll* pxRagdoll = rxWrapper.GetRagdoll();
    if (!pxRagdoll)
        return;
    pxRagdoll->ApplyImpulseToNearest(Kelto_AVector3(xPoint), Kelto_AVector3(xAtPoint));
    pxRagdoll->ApplyImpulse(Kelto_AVector3(xToAll), false);
}

// Holds the one sink that all actors share. Being a function-local static it is set up on first
// use, so it does not depend on the initialisation order of other globals, and the returned
// reference lets SetRagdollImpulseSink replace it in place.
Talmor_ClientEntity_Actor::RagdollImpulseSink& Sink()
{
    static Talmor_ClientEntity_Actor::RagdollImpulseSink s_pfnSink = ApplyImpulsesToRagdoll;
    return s_pfnSink;
}
} // namespace

void Talmor_ClientEntity_Actor::SetRagdollImpulseSink(RagdollImpulseSink pfnSink)
{
    // Null restores the default, so ApplyRagdollImpulse can call the sink without testing it.
    Sink() = pfnSink ? pfnSink : ApplyImpulsesToRagdoll;
}

void Talmor_ClientEntity_Actor::ApplyRagdollImpulse(Kelto_Ragdoll_Wrapper& rxWrapper, const Kelto_Vector_3& xAtPoint,
                                                    const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xToAll)
{
    Sink()(rxWrapper, xAtPoint, xPoint, xToAll);
}

// ---------------------------------------------------------------------------
// Ragdoll

bool Talmor_ClientEntity_Actor::MakeRagdoll(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xImpulsePosition,
                                            const Kelto_Vector_3* pxPosition, const Kelto_Matrix_3x3* pxOrientation)
{
    // The single-player local player counts as ragdolled whatever happens, so that its death goes on.
    bool bResult = Talmor_Settings::IsSinglePlayer() && IsLocalPlayer();

    // A move would go on driving the body, so it is stopped first. Carried actors and
    // stealth-killed victims keep theirs, because that move is what places them.
    if (IsPlayingMove() && m_eCarriedState == TALMOR_ACTORCARRIED_NONE && !IsPlayingStealthKilledMove())
        GetMovementSystem()->StopCurrentMove(false, false);

    // Without a handler, or before creation has finished, there is nothing to turn limp; the
    // answer is then true only for the single-player local player.
    if (!m_pxAnimHandler || (GetClientObjectFlags() & CLIENTFLAG_POST_CREATED) == 0)
        return bResult;
    if (m_pxAnimHandler->IsRagdoll())
    {
        KELTO_ASSERT(false, "Calling MakeRagdoll on an actor who is already a ragdoll.");
        return true;
    }

    // An empty record replaces the running animation sequence before the handler takes over the
    // pose.
    if (GetAnimSequenceHandler())
        SetAnimSequenceData(Vesk_GS2_AnimSequenceData());

    // Null arguments mean the actor's present transform; each of the two can be given without the
    // other.
    const Kelto_Vector_3 xPosition = pxPosition ? *pxPosition : GetPosition();
    const Kelto_Matrix_3x3 xOrientation = pxOrientation ? *pxOrientation : GetOrientation();
    // Everything below changes shared state (the ragdoll list, the physics body), so it waits
    // until the handler has really made a ragdoll.
    if (!m_pxAnimHandler->MakeRagdoll(xPosition, xOrientation))
        return bResult;

    if (!IsListedAsRagdoll())
        GetRagdollList().AddToList(this, true);
    bResult = true;
    // The ragdoll's own bodies stand for the actor from here on, so its upright body is switched
    // off rather than left to act beside them.
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetDisabled(true);

    Kelto_Ragdoll_Wrapper* pxWrapper = GetRagdollWrapper();
    if (pxWrapper && pxWrapper->GetRagdoll())
    {
        // The two shares add up to the whole impulse. With a fraction of 0.25, an impulse of 8
        // puts 6 at the hit position and spreads 2 over the body.
        const f32 fToAll = Talmor_Core::GetRagdollImpulseToAllFraction();
        ApplyRagdollImpulse(*pxWrapper, xImpulse * (1.0f - fToAll), xImpulsePosition, xImpulse * fToAll);
    }
    if (m_pxAnimHandler->HasAnimation() && m_eCarriedState != TALMOR_ACTORCARRIED_DROPPED &&
        !IsPlayingStealthKilledMove())
        m_pxAnimHandler->ClearRootGroupTween();
    m_uActorFlags &= ~FLAG_BULLETCAM_DEATH_REACTION;
    // A weapon dropped before the body went limp must not come back in its hand.
    if (m_bWeaponDropped)
        DropWeapon();
    return bResult;
}

// The lookup goes by guid, but the result must also be this very object: another actor listed
// under the same guid does not count, and MakeRagdoll then still adds this one.
bool Talmor_ClientEntity_Actor::IsListedAsRagdoll() const
{
    const Talmor_ClientEntity_Actor* pxListed = GetRagdollList().FindEntity(GetGuid(), false);
    return pxListed == this;
}

// Latches: once the handler has reported a ragdoll the answer stays true, even if the handler goes
// away, until ExitRagdoll or LeaveRagdoll clears the flag. That write is why the method is not
// const.
bool Talmor_ClientEntity_Actor::IsRagdoll()
{
    if (!m_bIsRagdoll && m_pxAnimHandler && m_pxAnimHandler->IsRagdoll())
        m_bIsRagdoll = true;
    return m_bIsRagdoll;
}

void Talmor_ClientEntity_Actor::ExitRagdoll(const void* pxPose)
{
    // Leaving the list comes before the tests, so an actor that is listed but fails them still
    // gets off it.
    LeaveRagdollList();
    if (!IsRagdoll() || !m_pxAnimHandler || !m_pxAnimHandler->HasAnimation())
        return;
    // The transform is read while the body is still limp and written back after the switch, so the
    // actor stays where the ragdoll lay.
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Matrix_3x3 xOrientation = GetOrientation();
    // Stands in for a null pose, so the handler is always handed a valid pointer.
    static const u8 s_aucEmptyPose[16] = {};
    // A failed recovery animation leaves the body in its last pose.
    m_pxAnimHandler->StartRecoveryAnimation(RECOVERY_ANIMATION, xPosition, xOrientation,
                                            pxPose ? pxPose : s_aucEmptyPose);
    m_pxAnimHandler->SetNotRagdoll();
    m_bIsRagdoll = false;
    SetTransform(xPosition, xOrientation);
}

// Ends the ragdoll by freezing its last pose into a stored-pose controller, where ExitRagdoll
// starts the recovery animation through the handler. Takes ownership of pxSource, which may be
// null.
void Talmor_ClientEntity_Actor::LeaveRagdoll(Kelto_Animation_RootTransformSource* pxSource)
{
    // Owning the source from the first line frees it on every path, the early return included.
    const std::unique_ptr<Kelto_Animation_RootTransformSource> xOwned(pxSource);
    if (!IsRagdoll())
        return;
    Kelto_Vector_3 xPosition = GetPosition();
    Kelto_Matrix_3x3 xOrientation = GetOrientation();
    Kelto_Animation* pxAnimation = m_pxAnimationHandler ? m_pxAnimationHandler->GetAnimation() : nullptr;
    if (pxAnimation)
    {
        // An earlier stored pose gives way to this one.
        if (pxAnimation->GetControllerAnimation(RECOVERY_ANIMATION))
            pxAnimation->DestroyController(RECOVERY_ANIMATION);
        // The default source when the caller gives none. It lives only to the end of this block,
        // so it serves the creation call and nothing later.
        Kelto_Animation_RootTransformSource_Ground xGround;
        // The call can move xPosition and fill xRotation. The orientation is replaced only on
        // success; otherwise the one read above goes back unchanged through SetTransform.
        Kelto_Quat xRotation;
        if (pxAnimation->GetControllerData().CreateStoredPoseController(
                RECOVERY_ANIMATION, STORED_POSE_FLAGS, STORED_POSE_PRIORITY, KELTO_NEW Kelto_AnimationBlend(1.0f),
                *pxAnimation, &xPosition, &xRotation, pxSource ? pxSource : &xGround, nullptr))
            xRotation.ToMatrix(xOrientation);
    }
    if (m_pxAnimHandler)
        m_pxAnimHandler->SetNotRagdoll();
    m_bIsRagdoll = false;
    SetTransform(xPosition, xOrientation);
}

// For an actor that is already dead when it appears: it goes limp with no impulse, at its present
// transform. A living actor, or one already limp, is left alone, which also keeps clear of the
// assert in MakeRagdoll.
void Talmor_ClientEntity_Actor::MakeRagdollAtRest()
{
    if (!IsDeadAtCreation() && GetHealth() != 0.0f)
        return;
    if (!m_pxAnimHandler || m_pxAnimHandler->IsRagdoll())
        return;
    RemoveFromUpdatableList();
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    MakeRagdoll(xZero, xZero, nullptr, nullptr);
}

Kelto_Ragdoll_Wrapper* Talmor_ClientEntity_Actor::GetRagdollWrapper()
{
    if (!m_pxAnimHandler)
        return nullptr;
    const s32 iID = m_pxAnimHandler->GetRagdollID();
    // An ID of -1 means that the handler has no ragdoll, so no lookup is made. Callers must expect
    // null.
    return iID == -1 ? nullptr : Kelto_Ragdoll_Wrapper::FindByID(iID);
}

u32 Talmor_ClientEntity_Actor::GetSurfaceType()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // A value of 0 means that the blueprint names no surface for this state, and the base class
    // then decides. Without a blueprint the result is 0 and the base class is not asked.
    const u32 uSurface = pxBlueprint->GetBlueprintValueHash(IsRagdoll() ? SURFACE_RAGDOLL : SURFACE_BODY, 0);
    return uSurface != 0 ? uSurface : Talmor_ClientEntity_PhysicalObject::GetSurfaceType();
}

bool Talmor_ClientEntity_Actor::IsRagdollSettled() { return m_pxAnimHandler && m_pxAnimHandler->IsRagdollBodyActive(); }

void Talmor_ClientEntity_Actor::ActivateRagdoll()
{
    if (m_pxAnimHandler)
        m_pxAnimHandler->SetRagdollActive(true);
}

void Talmor_ClientEntity_Actor::DeactivateRagdoll()
{
    if (m_pxAnimHandler)
        m_pxAnimHandler->SetRagdollActive(false);
}

void Talmor_ClientEntity_Actor::GetAnimVelocity(Kelto_Vector_3& rxVelocity)
{
    // Zero is written first, so each early return below leaves a defined result.
    rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (IsHidden())
    {
        if (IsPlayer())
            return;
        // Only reports; the root motion is still read and returned for a hidden actor that is not
        // a player.
        KELTO_ASSERT(false, "Accessing invisible actor's anim velocity - result won't be accurate!");
    }
    if (m_bSuppressAnimVelocity || !m_pxAnimHandler)
        return;
    Kelto_Vector_3 xMotion;
    if (!m_pxAnimHandler->GetRootMotion(xMotion))
        return;
    Kelto_Quat xDelta;
    // Negating x, y and z gives the conjugate, which for a unit quaternion is the inverse. The
    // motion is thus turned back by this step's root rotation: if the root turned by 90 degrees,
    // the motion is rotated by 90 degrees the other way.
    if (m_pxAnimHandler->GetRootDeltaRotation(xDelta))
        xMotion = Kelto_Quat(-xDelta.x, -xDelta.y, -xDelta.z, xDelta.w).RotateVector(xMotion);
    rxVelocity = xMotion;
}

// ---------------------------------------------------------------------------
// Falls

void Talmor_ClientEntity_Actor::StartFallMove()
{
    if (!IsLocalPlayer() || (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0)
        return;
    // The whole start record (all zero) goes with it, as every game move reads it, not just the header.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Talmor_MoveStartData::uSIZE, 0);
    if (!pxMessage)
        return;
    Talmor_MoveStartData xStart;
    xStart.Clear();
    xStart.SetMoveHash(uMOVE_FALL);
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    std::memset(pucData, 0, Talmor_MoveStartData::uSIZE);
    xStart.Write(pucData);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetToGuid(GetGuid());
    // The move starts here first, with the flag clear. The same message buffer is then rewritten
    // and sent, so this call has to come before the rewrite.
    HandleMessage(pxMessage);
    // The others hear of the move as already started here.
    xStart.SetFlag0(true);
    xStart.Write(pucData);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Keeps the fall timer, the falling state and the height the drop is measured from. Contact with
// ground, or a down speed at or below the threshold, resets the timer, so the next descent starts
// a new measurement.
void Talmor_ClientEntity_Actor::UpdateFall(Kelto_Move* pxCurrentMove)
{
    if (GetGroundType() != 0)
    {
        m_fFallTime = 0.0f;
        SetFalling(false);
        return;
    }
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    const bool bVaulting =
        pxCurrentMove && IsPlayingVaultMove() && (pxCurrentMove->GetFlags() & KELTO_MOVEFLAG_NOT_UPRIGHT) == 0;
    // The body's own velocity along its gravity.
    auto BodyDownSpeed = [pxBody]() {
        // Dereferences pxBody without a test; both places that call it check the pointer first.
        Kelto_Vector_3 xLinear(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
        pxBody->GetVelocities(xLinear, xAngular);
        const Kelto_AVector3& xGravity = pxBody->GetGravityDirection();
        return xLinear.Dot(Kelto_Vector_3(xGravity.x, xGravity.y, xGravity.z));
    };
    f32 fDownSpeed = 0.0f;
    if (bVaulting)
    {
        fDownSpeed = pxBody ? fFrameTime * BodyDownSpeed() : 0.0f;
        // A vault skips the waiting time: the frame time added below takes the timer past 0.2, so
        // the actor is falling in the same frame if it moves down at all.
        m_fFallTime = FALL_TIME_BEFORE_FALLING;
    }
    else if (pxCurrentMove &&
             ((pxCurrentMove->GetFlags() & KELTO_MOVEFLAG_NOT_UPRIGHT) != 0 || pxCurrentMove->GetPositionControl() == 2))
        fDownSpeed = 0.0f;
    else if (pxBody)
        fDownSpeed = BodyDownSpeed();
    else
    {
        // Without a body the entity's vertical velocity is used. Y grows downwards here, as in the
        // drops below, which are the present height minus the start height.
        Kelto_Vector_3 xVelocity;
        GetVelocity(xVelocity);
        fDownSpeed = xVelocity.y;
    }

    const f32 fThreshold = IsProne() ? PRONE_FALL_SPEED : 0.0f;
    // Written as a negated comparison, so a NaN speed also counts as not falling.
    if (!(fDownSpeed > fThreshold))
    {
        m_fFallTime = 0.0f;
        SetFalling(false);
    }
    else
    {
        // A timer of zero marks the first frame of a descent. During a vault the height is taken
        // again every frame, so the drop counts from where the vault ends and not from where it
        // began.
        if (m_fFallTime == 0.0f || bVaulting)
            m_fFallStartHeight = GetPosition().y;
        m_fFallTime += fFrameTime;
        // With frames of 0.08 seconds the timer reads 0.08, 0.16 and 0.24, so the falling state
        // begins on the third frame.
        SetFalling(m_fFallTime > FALL_TIME_BEFORE_FALLING);
        if (m_fFallTime > m_fFallVocalTime && m_uCurrentVocalType != VOCAL_FALLING)
            PlayVocal(VOCAL_FALLING);
    }

    // A very long drop hurts while it lasts, so that a fall through the world still ends the player.
    if (IsFalling() && IsLocalPlayer() && (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) == 0)
    {
        const f32 fDrop = GetPosition().y - m_fFallStartHeight;
        if (fDrop > FALL_DAMAGE_WHILE_FALLING_DROP)
            ApplyFallDamage(fDrop);
    }
}

// Turns the finished drop into damage. It relies on the start height that UpdateFall stored, so it
// must use it before another descent overwrites it.
void Talmor_ClientEntity_Actor::Land()
{
    f32 fHeight = GetPosition().y;
    if (IsLocalPlayer())
    {
        // Once the drop has reached the highest threshold, a longer one cannot reach another fall
        // type, so the ground probe is needed only below it.
        f32 fHighest = 0.0f;
        for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
            fHighest = GetFallHeightThreshold(u) > fHighest ? GetFallHeightThreshold(u) : fHighest;
        // Landing a little above the ground (on a slope's edge, say) still counts the last stretch down.
        if (fHeight - m_fFallStartHeight < fHighest)
        {
            const Kelto_Physics_Object* pxBody = GetPhysicsObject();
            const f32 fGround = Talmor_Actor_MoveTestsHandler::Probe(pxBody ? pxBody->GetHandle() : -1, 0, GetPosition(),
                                                                     1.0f, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.0f,
                                                                     nullptr);
            // Starting at height 10 and landing at 13.2 with the ground 0.4 further down gives a
            // drop of 3.6. A probe result of 1.0 or more adds nothing.
            if (fGround < 1.0f)
                fHeight += fGround;
        }
    }
    ApplyFallDamage(fHeight - m_fFallStartHeight);
}

// Picks the exceeded type with the highest threshold, whatever order the types are in. With
// thresholds 3, 6 and 10, a drop of 7 gives index 1. Index 0 is also the answer when no threshold
// is exceeded.
u32 Talmor_ClientEntity_Actor::GetFallHeightCategory()
{
    const f32 fDrop = GetPosition().y - m_fFallStartHeight;
    u32 uCategory = 0;
    f32 fBest = 0.0f;
    bool bAny = false;
    for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
    {
        const f32 fHeight = GetFallHeightThreshold(u);
        // bAny lets the first exceeded threshold in even if it is zero or negative, which a
        // comparison with fBest alone would refuse.
        if (fDrop > fHeight && (!bAny || fHeight > fBest))
        {
            bAny = true;
            fBest = fHeight;
            uCategory = u;
        }
    }
    return uCategory;
}

void Talmor_ClientEntity_Actor::ApplyFallDamage(f32 fDrop)
{
    f32 fDamage = 0.0f;
    u32 uShake = 0;
    for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
    {
        // Each exceeded type overwrites the one before, so the last in index order sets both
        // damage and shake. A drop exactly equal to a threshold does not exceed it.
        if (fDrop > GetFallHeightThreshold(u))
        {
            // The percentage is taken of m_fHealthScale, not of the present health: a scale of 120
            // and 50 percent give 60 damage.
            fDamage = m_fHealthScale * GetFallDamagePercentage(u) / 100.0f;
            uShake = GetFallCameraShakeHash(u);
        }
    }

    // The immunity cheats keep a fatal fall unmarked.
    const bool bImmune =
        (IsPlayer() && Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE)) ||
        (IsAI() && Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE));
    // Runs on every machine that handles the actor, ahead of the local-player test below, so the
    // mark and the sound do not wait for the damage itself. Damage equal to the remaining health
    // counts as fatal.
    if (GetHealth() <= fDamage && IsAlive() && !bImmune)
    {
        m_uActorFlags |= FLAG_FALL_DAMAGE_PENDING;
        if (Talmor_ClientActor_Sounds* pxSounds = GetSounds())
            pxSounds->StartEvent(SOUND_FATAL_FALL, GetGuid());
    }

    // Only the local player's own machine asks for the damage. Health is not changed here: the
    // request goes out as a message, and the camera shake starts at once.
    if (!IsLocalPlayer() || !(fDamage > 0.0f))
        return;
    const bool abFlags[6] = {};
    // No creation record gives the actor a second blueprint, so the fall's damage names no blueprint.
    Talmor_EntityDamage_RequestVictim xRequest(0, nullptr, GetGuid(), GetGuid(), 0, fDamage, Kelto_Timers::GetSyncedTime(),
                                               0, GetGuid(), GetPosition(), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                                               Kelto_Vector_3(0.0f, -1.0f, 0.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
    Talmor_EntityDamage_Message_RequestVictim::Send(xRequest, GetGuid(), GetGuid(), 0.0f, 0);
    Kelto_Shake_System::StartShake(uShake, GetGuid());
}
