// The server actor's stance changes, incapacitation, resuscitation and near-miss duck.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// How far below a rescue point the ground may lie, measured from just above it.
const f32 fRESCUE_GROUND_LIFT = 0.1f;
const f32 fRESCUE_GROUND_PROBE = 1.0f;
// The ray starts 0.1 above the point, so this limit allows ground at most 0.05 below it: ground
// 0.04 under is met at 0.14 and passes, 0.06 under is met at 0.16 and fails.
const f32 fRESCUE_GROUND_LIMIT = 0.15f;

// A point's ground: a ray down (+y) from just above it must hit within the limit.
bool HasGroundUnder(Talmor_ServerActor_World& rxWorld, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xFrom(xPoint.x, xPoint.y - fRESCUE_GROUND_LIFT, xPoint.z);
    const f32 fDistance = rxWorld.QueryWorld(xFrom, Kelto_Vector_3(0.0f, 1.0f, 0.0f), fRESCUE_GROUND_PROBE);
    return fDistance >= 0.0f && fDistance <= fRESCUE_GROUND_LIMIT;
}
} // namespace

// Picks the collision shape and the twin's move for the new stance, tells the twin and the physics
// handler, and only then stores it in m_iStance. An unknown stance asserts and leaves the stored
// one as it was. bNoAnimation holds back the twin's move, not its stance.
void Talmor_ServerEntity_Actor::ChangeStance(s32 iStance, const Kelto_Vector_3* pxTarget, bool bNoAnimation)
{
    // Any call ends a duck, even one for the stance already held. Otherwise UpdateNearMissDuck
    // would stand the actor up when the duck's time ran out, even if it had been incapacitated
    // meanwhile. Code that begins a duck must therefore set the flag after this call.
    m_ucDucking = 0;
    if (iStance == m_iStance)
        return;

    const bool bAI = IsAIControlled();
    u32 uDescriptor = 0;
    u32 uMove = 0;
    u32 uProxyMode = 2;
    switch (iStance)
    {
    case STANCE_CROUCHING:
        uDescriptor = bAI ? uCOLLISION_DESCRIPTOR_AI_CROUCHING : uCOLLISION_DESCRIPTOR_PLAYER_CROUCHING;
        uMove = uMOVE_STANCE_CROUCH;
        break;
    case STANCE_PRONE:
        uDescriptor = uCOLLISION_DESCRIPTOR_LYING;
        uMove = uMOVE_STANCE_PRONE;
        uProxyMode = 0;
        break;
    case STANCE_STANDING:
        uDescriptor = bAI ? uCOLLISION_DESCRIPTOR_AI : uCOLLISION_DESCRIPTOR_PLAYER;
        uMove = uMOVE_STANCE_STAND;
        break;
    case STANCE_INCAPACITATED:
        uDescriptor = uCOLLISION_DESCRIPTOR_LYING;
        uMove = uMOVE_STANCE_INCAPACITATED;
        uProxyMode = 0;
        break;
    default:
        KELTO_ASSERT(false, "Invalid stance to change to");
        return;
    }

    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    // An AI's two rescue places are tested once, as it falls; GetRescuePosition later reads the
    // flags and does not test again.
    if (iStance == STANCE_INCAPACITATED && bAI)
    {
        Kelto_Vector_3 xFirst(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xSecond(0.0f, 0.0f, 0.0f);
        const bool bHasOffsets = rxWorld.GetRescueOffsets(GetGuid(), xFirst, xSecond);
        const bool bFirstFree = bHasOffsets && IsRescuePositionFree(xFirst);
        const bool bSecondFree = bHasOffsets && IsRescuePositionFree(xSecond);
        // Both flags are cleared first so that a place found free at an earlier fall does not
        // count at this one. Without offsets neither is set.
        m_uFlagsA &= ~static_cast<u32>(FLAGA_RESCUE_LEFT_FREE | FLAGA_RESCUE_RIGHT_FREE);
        if (bFirstFree)
            m_uFlagsA |= FLAGA_RESCUE_LEFT_FREE;
        if (bSecondFree)
            m_uFlagsA |= FLAGA_RESCUE_RIGHT_FREE;
    }

    if (bAI && rxWorld.TwinExists(GetGuid()))
    {
        rxWorld.SetTwinStance(GetGuid(), iStance);
        if (!bNoAnimation)
        {
            KELTO_ASSERT(!(IsMounted() && iStance != STANCE_INCAPACITATED),
                         "AI Should not play stance change anim if mounted, unless incapacitated");
            rxWorld.StartTwinMove(GetGuid(), uMove, pxTarget);
        }
    }

    if (rxWorld.HasPhysicsHandler(*this))
    {
        rxWorld.NotifyStance(*this, iStance);
        rxWorld.SetCollisionProxies(*this, uDescriptor, bAI ? 0u : uProxyMode);
    }
    // Has to be read before m_iStance is overwritten, as nothing afterwards tells that the actor
    // was down.
    const bool bGotUp = m_iStance == STANCE_INCAPACITATED;
    m_iStance = iStance;
    if (bGotUp)
        ReleaseResuscitators();
}

// Walks the whole actor list, because a rescuer holds its target's GUID while the target holds
// only one reviver's. ChangeStance calls it on a real change out of incapacitated, not on a
// repeated stance.
void Talmor_ServerEntity_Actor::ReleaseResuscitators()
{
    // Whoever brought the actor back, an AI rescuer still kneeling by it is done: its revive
    // action waits for the target to clear before it lets the rescuer go on.
    const u32 uGuid = GetGuid();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&GetList(), true); !xIt.IsFinished(); xIt.Next())
        if (Talmor_ServerEntity_Actor* pxActor = xIt.GetCurrent())
            if (pxActor != this && pxActor->m_uReviveTargetGuid == uGuid)
                pxActor->m_uReviveTargetGuid = KELTO_GUID_UNREGISTERED;
}

// Tests one rescue place, its offset given in the actor's own axes. The way to the point and on
// past it by fRESCUE_CLEARANCE must be unblocked, with ground under both the point and that far
// end, where the approach position lies.
bool Talmor_ServerEntity_Actor::IsRescuePositionFree(const Kelto_Vector_3& xOffset)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xPoint = xPosition + xOffset * GetOrientation();
    const Kelto_Vector_3 xToPoint = xPoint - xPosition;
    const f32 fLength = xToPoint.Magnitude();

    // Zero or more is a hit somewhere along the way. A zero offset gives no direction to cast in,
    // so then only the ground decides.
    if (fLength > 0.0f && rxWorld.QueryWorldAndEntities(xPosition, xToPoint, fLength + fRESCUE_CLEARANCE, GetGuid()) >= 0.0f)
        return false;
    if (!HasGroundUnder(rxWorld, xPoint))
        return false;
    // Dividing by fLength makes the added step as long as the clearance: with a length of 2 and a
    // clearance of 0.5 the factor is 0.25 and the step 0.5.
    const Kelto_Vector_3 xBeyond = fLength > 0.0f ? xPoint + xToPoint * (fRESCUE_CLEARANCE / fLength) : xPoint;
    return HasGroundUnder(rxWorld, xBeyond);
}

// Gives a rescue place in world space or, with bApproach, the point fRESCUE_CLEARANCE farther out
// on the same line. First goes with the left flag, second with the right. The zero vector means
// there is no usable place, either because it was not free at the fall or because the offsets
// could not be had.
void Talmor_ServerEntity_Actor::GetRescuePosition(bool bFirst, bool bApproach, Kelto_Vector_3& rxPosition)
{
    rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!(m_uFlagsA & (bFirst ? FLAGA_RESCUE_LEFT_FREE : FLAGA_RESCUE_RIGHT_FREE)))
        return;
    Kelto_Vector_3 xFirst(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xSecond(0.0f, 0.0f, 0.0f);
    if (!Talmor_ServerActor_World::Get().GetRescueOffsets(GetGuid(), xFirst, xSecond))
        return;
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xPoint = xPosition + (bFirst ? xFirst : xSecond) * GetOrientation();
    rxPosition = xPoint;
    if (!bApproach)
        return;
    const Kelto_Vector_3 xToPoint = xPoint - xPosition;
    const f32 fLength = xToPoint.Magnitude();
    if (fLength > 0.0f)
        rxPosition = xPoint + xToPoint * (fRESCUE_CLEARANCE / fLength);
}

void Talmor_ServerEntity_Actor::GetFirstRescuePosition(Kelto_Vector_3& rxPosition) { GetRescuePosition(true, false, rxPosition); }
void Talmor_ServerEntity_Actor::GetSecondRescuePosition(Kelto_Vector_3& rxPosition) { GetRescuePosition(false, false, rxPosition); }
void Talmor_ServerEntity_Actor::GetFirstRescueApproach(Kelto_Vector_3& rxPosition) { GetRescuePosition(true, true, rxPosition); }
void Talmor_ServerEntity_Actor::GetSecondRescueApproach(Kelto_Vector_3& rxPosition) { GetRescuePosition(false, true, rxPosition); }

void Talmor_ServerEntity_Actor::StartBleedOut()
{
    m_fBleedOutLeft = IsAIControlled() ? m_fAIBleedOutTime : m_fPlayerBleedOutTime;
}

// Changes the category for players only. SetRevivedCollision is its counterpart and has to run
// when the player is up again.
void Talmor_ServerEntity_Actor::SetIncapacitatedCollision()
{
    if (!IsPlayer())
        return;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetCollisionCategory(uCOLLISION_CATEGORY_INCAPACITATED);
}

void Talmor_ServerEntity_Actor::SetRevivedCollision()
{
    if (!IsPlayer())
        return;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetCollisionCategory(uCOLLISION_CATEGORY_UPRIGHT);
}

// An AI is never immune. A player is immune during invulnerability, while incapacitated with
// bleed-out time left, and under the bullet camera's protection. The second case ends once
// m_fBleedOutLeft is no longer above zero.
bool Talmor_ServerEntity_Actor::IsImmuneToDamage() const
{
    if (IsAIControlled())
        return false;
    if (m_fInvulnerabilityLeft > 0.0f)
        return true;
    if (IsIncapacitated() && m_fBleedOutLeft > 0.0f)
        return true;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    return rxWorld.IsBulletCameraActive() && rxWorld.DoesBulletCameraProtect(GetGuid());
}

// Sets the reviver and the full time for its kind, less the message's age; UpdateResuscitation
// counts down the rest. A message time of zero or less takes nothing off.
void Talmor_ServerEntity_Actor::StartResuscitation(u32 uRescuerGuid, bool bRescuerIsAI, f32 fMessageTime)
{
    m_uReviverGuid = uRescuerGuid;
    m_fReviveTimeLeft = bRescuerIsAI ? m_fReviveTimeByAI : m_fReviveTimeByPlayer;
    if (fMessageTime > 0.0f)
    {
        // The rescuer started this long ago; a late message never takes more than the limit.
        f32 fElapsed = Kelto_Timers::GetSyncedTime() - fMessageTime;
        // The negated test turns a NaN into zero as well as a timestamp ahead of this clock. A 5
        // second revive whose message is 0.2 old has 4.8 left, if the limit is at least 0.2.
        if (!(fElapsed > 0.0f))
            fElapsed = 0.0f;
        if (fElapsed > fREVIVE_LATENCY_LIMIT)
            fElapsed = fREVIVE_LATENCY_LIMIT;
        m_fReviveTimeLeft -= fElapsed;
    }
}

void Talmor_ServerEntity_Actor::SetResuscitator(u32 uRescuerGuid, bool bRescuerIsAI, f32 fElapsedSeconds)
{
    m_uReviverGuid = uRescuerGuid;
    m_fReviveTimeLeft = bRescuerIsAI ? m_fReviveTimeByAI : m_fReviveTimeByPlayer;
    if (fElapsedSeconds > 0.0f)
        m_fReviveTimeLeft -= fElapsedSeconds;
}

// Gets the actor up at once, without the timers. It leaves health alone, which is why Respawn
// fills it first, and unlike the end of UpdateResuscitation it grants no invulnerability.
void Talmor_ServerEntity_Actor::Revive()
{
    // Has to come before GetUpAsAfterADuck, which sets the ducking flag that ChangeStance clears.
    ChangeStance(STANCE_CROUCHING, nullptr, false);
    m_fLastForcedStateTime = Kelto_Timers::GetSyncedTime();
    if (IsPlayer())
        SetRevivedCollision();
    else
        GetUpAsAfterADuck();
}

void Talmor_ServerEntity_Actor::GetUpAsAfterADuck()
{
    // A lock left on would hold up the bleed-out of a later fall. It goes before the AI test, so
    // players lose it too.
    m_uFlagsA &= ~static_cast<u32>(FLAGA_RESCUE_LOCK);
    if (!IsAIControlled())
        return;
    // The blow that felled it put its weapon away as a killing one does; back on its feet it
    // takes the weapon up again, or its fire action waits for ever for a weapon ready to use.
    if (m_pxInventory)
        if (Talmor_Inventory_Item* pxWeapon = m_pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON))
            if (pxWeapon->GetCurrentState() == Talmor_Inventory_Item::INACTIVE ||
                pxWeapon->GetCurrentState() == Talmor_Inventory_Item::DEACTIVATING)
                pxWeapon->Activate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
    // It comes back crouching, which its trees never stand it up from: it stays down for as long
    // as a duck lasts, and the duck's end stands it up to fight.
    m_ucDucking = 1;
    m_fDuckTimeLeft = m_fDuckDuration;
}

// Runs a revive in two stages. While m_fReviveTimeLeft lasts the reviver must stay at it; when it
// runs out the reviver is told and let go, and m_fPostReviveTimer starts. When that runs out too,
// the actor gets full health and rises. Death breaks off the revive, and so does losing the
// reviver before it has been let go.
void Talmor_ServerEntity_Actor::UpdateResuscitation(f32 fFrameTime)
{
    if (!IsBeingResuscitated())
        return;
    // A body killed while it was revived (a blast in the revive's last moments) stays dead: nothing
    // is left to raise, and its reviver is let go as when the reviver goes.
    if (IsDead())
    {
        Talmor_ServerEntity_Actor* pxReviver = FindByGUID(m_uReviverGuid);
        if (pxReviver && pxReviver->GetReviveTargetGuid() == GetGuid())
            pxReviver->SetResuscitationTarget(KELTO_GUID_UNREGISTERED);
        AbortResuscitation();
        // With both timers at zero, neither stage can go on later and raise the body.
        m_fReviveTimeLeft = 0.0f;
        m_fPostReviveTimer = 0.0f;
        if (IsAIControlled())
            SetRescueLocked(false);
        return;
    }
    // The reviver's GUID is cleared when the first stage ends, so a reviver that dies or leaves
    // during the delay after it no longer stops the actor from rising.
    if (m_uReviverGuid != KELTO_GUID_UNREGISTERED && !IsReviverStillAtIt())
    {
        // A revive ends with its reviver, however it went: this actor lies on where it was, bleeding
        // again from what it had left, for its squad to send another.
        Talmor_ServerEntity_Actor* pxReviver = FindByGUID(m_uReviverGuid);
        if (pxReviver && pxReviver->GetReviveTargetGuid() == GetGuid())
            pxReviver->SetResuscitationTarget(KELTO_GUID_UNREGISTERED);
        AbortResuscitation();
        if (IsAIControlled())
            SetRescueLocked(false);
        return;
    }
    if (m_fReviveTimeLeft > 0.0f)
    {
        m_fReviveTimeLeft -= fFrameTime;
        if (m_fReviveTimeLeft <= 0.0f)
        {
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_COMPLETE, 0, GetClassification());
            if (pxMessage)
            {
                pxMessage->SetGuaranteedDelivery(true);
                SendMessage(pxMessage, m_uReviverGuid);
            }
            m_uReviverGuid = KELTO_GUID_UNREGISTERED;
            m_fPostReviveTimer = fPOST_REVIVE_DELAY;
        }
        return;
    }
    if (m_fPostReviveTimer > 0.0f)
    {
        m_fPostReviveTimer -= fFrameTime;
        if (m_fPostReviveTimer <= 0.0f)
        {
            SetHealth(GetMaxHealth());
            ChangeStance(STANCE_CROUCHING, nullptr, false);
            m_fLastForcedStateTime = Kelto_Timers::GetSyncedTime();
            if (IsPlayer())
            {
                SetRevivedCollision();
                SendToClientEntities(TALMOR_MSGID_RESUSCITATED, nullptr, 0, true);
                m_fInvulnerabilityLeft = m_fPostReviveInvulnerability;
            }
            else
            {
                GetUpAsAfterADuck();
            }
        }
    }
}

void Talmor_ServerEntity_Actor::UpdateInvulnerabilityAndBleedOut(f32 fFrameTime)
{
    if (m_fInvulnerabilityLeft > 0.0f)
    {
        m_fInvulnerabilityLeft -= fFrameTime;
        if (m_fInvulnerabilityLeft < 0.0f)
            m_fInvulnerabilityLeft = 0.0f;
    }
    // A revive or a rescue lock only pauses the countdown: m_fBleedOutLeft keeps its value and
    // runs on from there if the revive is broken off.
    if (!IsIncapacitated() || IsDead() || IsBeingResuscitated() || (m_uFlagsA & FLAGA_RESCUE_LOCK))
        return;
    // Once the level has ended nobody dies any more: the end has told the result.
    if (Talmor_Multiplayer_Game::IsMatchEnding())
        return;
    m_fBleedOutLeft -= fFrameTime;
    // Exactly zero still leaves the actor alive for this frame; 0.02 left and a frame of 0.03 give
    // -0.01, which finishes it.
    if (m_fBleedOutLeft >= 0.0f)
        return;
    FinishOff();
}

void Talmor_ServerEntity_Actor::FinishOff()
{
    // The last attacker's damage finishes the actor.
    Talmor_PhysicalObject_DamageRequest xRequest;
    xRequest.m_uDamageTypeHash = 0;
    xRequest.m_fAmount = 1000.0f;
    xRequest.m_uAttackerGuid = GetLastAttackerGuid();
    xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
    xRequest.m_uVictimGuid = GetGuid();
    xRequest.m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    xRequest.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xRequest.m_xSecondVector = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    // Zeroed before the damage is applied, so that IsImmuneToDamage no longer counts a player as
    // immune for having bleed-out time left.
    m_fBleedOutLeft = 0.0f;
    ApplyDamage(xRequest, false, true);
}

// Every near miss restarts both the window in which a duck may begin and the delay before it.
void Talmor_ServerEntity_Actor::OnNearMiss()
{
    m_fDuckWindowLeft = m_fDuckWindow;
    m_fDuckDelayLeft = m_fDuckDelay;
}

// Ducks an AI that is standing and moving once the delay runs out inside the window. The delay
// runs only under those conditions, the window in every stance. With a delay of 0.25, a window of
// 1 and frames of 0.1, the third frame brings the delay to -0.05 and the actor ducks.
void Talmor_ServerEntity_Actor::UpdateNearMissDuck(f32 fFrameTime)
{
    if (!IsAIControlled())
        return;
    if (m_iStance == STANCE_STANDING && m_iMoveSpeed != 0 && m_fDuckWindowLeft > 0.0f)
    {
        m_fDuckDelayLeft -= fFrameTime;
        if (m_fDuckDelayLeft < 0.0f)
        {
            ChangeStance(STANCE_CROUCHING, nullptr, false);
            m_ucDucking = 1;
            m_fDuckTimeLeft = m_fDuckDuration;
        }
    }
    m_fDuckWindowLeft -= fFrameTime;
    m_fDuckTimeLeft -= fFrameTime;
    // The duck time goes on falling below zero when no duck is on, so only the flag keeps an actor
    // from being stood up every frame. ChangeStance clears it.
    if (m_ucDucking && m_fDuckTimeLeft < 0.0f)
        ChangeStance(STANCE_STANDING, nullptr, false);
}

// A failed cast skips its own test, so a reviver that is no physical object counts as still at it
// while it is active and not marked for destruction.
bool Talmor_ServerEntity_Actor::IsReviverStillAtIt() const
{
    Kelto_Entity_Server* pxReviver = Kelto_Entity_System::FindServerEntity(m_uReviverGuid, true);
    if (!pxReviver || !pxReviver->IsActive() || pxReviver->IsMarkedForDestruction())
        return false;
    const Kelto_ServerEntity_PhysicalObject* pxBody = dynamic_cast<const Kelto_ServerEntity_PhysicalObject*>(pxReviver);
    const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(pxReviver);
    return (!pxBody || !pxBody->IsDead()) && (!pxActor || !pxActor->IsIncapacitated());
}

void Talmor_ServerEntity_Actor::Respawn(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    // A new life: its death is counted again.
    m_uFlagsA &= ~static_cast<u32>(FLAGA_EVENT_FIRED);
    SetHealth(GetMaxHealth());
    if (IsIncapacitated())
        Revive();
    TeleportFromStaticMessage(xPosition, Kelto_Quat(xOrientation));
}
