// The client actor's per-frame update, in its fixed order.

#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Bytes 0 to 7 and 12 to 15 of the payload stay zero; the four-byte reason fills 8 to 11.
const u32 END_LEVEL_PAYLOAD_SIZE = 16;
const u32 END_REASON_LOCAL_PLAYER_DEAD = 5;
} // namespace

bool Talmor_ClientEntity_Actor::IsRagdollState()
{
    // A ragdoll the animation handler made, or one the ragdolled list holds (an actor that went limp
    // without a handler, as the ragdoll pool's own bodies do).
    return IsRagdoll() || IsInRagdollList(this);
}

// Health below zero counts as dead as well, and so does an actor created dead whatever its health
// says.
bool Talmor_ClientEntity_Actor::IsDeadForUpdate() { return IsDeadAtCreation() || GetHealth() <= 0.0f; }

void Talmor_ClientEntity_Actor::UpdatePlayerControl()
{
    // The controls themselves reached the actor early in the frame, through the input handler. A death of the
    // player's actor left them on the death map, with chat only; a live, active actor of the player's (the new
    // one after a respawn) takes them back.
    if (!IsActive() || IsDeadForUpdate())
        return;
    Talmor_Actor_InputHandler* pxInput = GetInputHandler();
    if (pxInput && pxInput->IsActorDead())
        pxInput->SetActorDead(false);
}

// Latches like IsRagdoll: once the actor has been dead, limp or inactive it stays replaceable,
// even if that state ends. A replacement already under way hides the latch without clearing it, so
// the actor is not offered twice.
bool Talmor_ClientEntity_Actor::CanBeReplaced()
{
    if (!m_bReplaceable)
        m_bReplaceable = IsDeadForUpdate() || IsRagdollState() || !IsActive();
    return m_bReplaceable && !m_bBeingReplaced;
}

void Talmor_ClientEntity_Actor::ReleaseNoCollisionPartner()
{
    if (m_iNoCollisionHandle == -1)
        return;
    // The pair is kept apart from collision only while the two bodies still overlap; without either body,
    // or without the actor's collision box, there is nothing left to keep apart.
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    // A missing body or collision box skips the lookup, so those cases and a partner that no
    // longer exists all end in the same release below.
    const Kelto_Physics_RigidBodyInstance* pxOther =
        pxProxy ? Kelto_Physics_RigidBodyInstance::FromHandle(m_iNoCollisionHandle) : nullptr;
    if (!pxOther)
    {
        SetNoCollisionHandle(-1);
        return;
    }
    // Both boxes are oriented, so the test follows the rotation of the two bodies. Releasing the
    // pair while they still overlap would let the collision response push them apart at once.
    const Kelto_OBB xOwn(pxProxy->GetBoundingBox(), Kelto_AVector3(pxBody->GetPosition()),
                         Kelto_AMatrix3x3(pxBody->GetOrientation()));
    const Kelto_OBB xOther(pxOther->GetHalfExtents(), pxOther->m_xPosition, pxOther->m_xOrientation);
    if (!xOwn.Intersects(xOther))
        SetNoCollisionHandle(-1);
}

// Holds an impulse back until the moving body meets something. When the sweep is blocked the actor
// goes limp with what is left of the impulse; until then the impulse fades each frame.
void Talmor_ClientEntity_Actor::UpdateRagdollImpulse(f32 fFrameTime)
{
    if (!m_pxFrameServices || !m_pxFrameServices->HasBodyRig() || !m_pxFrameServices->HasBoneBounds())
        return;
    Kelto_Vector_3 xVelocity;
    GetVelocity(xVelocity);
    // A server entity with the same guid can exist in this process. Its body stands where this one
    // does and would block the sweep, so its handle is ignored.
    s32 iIgnore = -1;
    if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
        if (const Kelto_Physics_Object* pxServerBody = pxServer->GetPhysicsObject())
            iIgnore = pxServerBody->GetHandle();
    // Velocity times frame time is the distance covered this frame: 6 units a second over 0.05
    // seconds sweeps 0.3 units.
    if (m_pxFrameServices->IsSweptBodyBlocked(xVelocity * fFrameTime, m_uPolygonFlagsToIgnore | 0x10u, iIgnore))
    {
        // Both members are passed by reference, so they can be cleared only after the call.
        // Clearing them keeps a later blocked sweep from applying the same impulse again.
        MakeRagdoll(m_xRagdollImpulse, m_xRagdollImpulsePosition, nullptr, nullptr);
        m_xRagdollImpulse = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xRagdollImpulsePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    // A zero impulse stays exactly zero.
    if (m_xRagdollImpulse.x != 0.0f || m_xRagdollImpulse.y != 0.0f || m_xRagdollImpulse.z != 0.0f)
        m_xRagdollImpulse = m_xRagdollImpulse * (1.0f - m_pxFrameServices->GetRigBlendFactor());
}

// Tells the server that the level ends because the local player is dead. Update calls it for the
// local actor in single-player and co-op games.
void Talmor_ClientEntity_Actor::SendEndLevel()
{
    u8 aucPayload[END_LEVEL_PAYLOAD_SIZE] = {};
    // Success false at 0, the end reason at 8.
    const u32 uReason = END_REASON_LOCAL_PLAYER_DEAD;
    std::memcpy(aucPayload + 8, &uReason, sizeof(uReason));
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_END_LEVEL, sizeof(aucPayload),
                                                                  GetClassification(), aucPayload))
    {
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    // Update tests this mark and would otherwise send the message again every frame the player
    // stays dead.
    m_bEndLevelSent = true;
}

void Talmor_ClientEntity_Actor::UpdateWoundBoneWeights(Kelto_Animation& rxAnimation)
{
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    if (!pxSkin)
        return;
    // Health is taken on a scale of 100, so 75 gives a weight of 0.25.
    const f32 fWound = 1.0f - GetHealth() / 100.0f;
    for (s32 i = 0; i < pxSkin->GetNumberOfBones(); ++i)
        if (rxAnimation.GetBoneWeight(i) > 0.0f)
            rxAnimation.SetBoneWeight(i, fWound);
}

void Talmor_ClientEntity_Actor::PrintDebugInventory()
{
    const u32 uWHITE = 0xFFFFFFFFu;
    // Both calls of Print share this row counter through the capture, so the server's list
    // continues below the client's. A missing inventory or ammo store prints its headings only.
    int iRow = 2;
    auto Print = [&](const char* szSide, const Talmor_Inventory_System* pxInventory) {
        Kelto_DebugText_Printf(2, iRow++, uWHITE, 0, "%s", szSide);
        Kelto_DebugText_Printf(3, iRow++, uWHITE, 0, "Ammo");
        if (const Talmor_AmmoStore* pxAmmo = pxInventory ? pxInventory->GetAmmoStore() : nullptr)
            pxAmmo->ForEachAmmoType([&](const Talmor_AmmoType& rxType) {
                Kelto_DebugText_Printf(4, iRow++, uWHITE, 0, "%u of 0x%08x", rxType.GetQuantity(), rxType.GetHash());
            });
    };
    Print("Client", m_pxInventorySystem);
    if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
        Print("Server", pxServer->GetInventorySystem());
}

// Settles contacts and timers first, then runs inventory, move tests, aim and physics, then poses
// the body and calls the base update. Sounds, wounds and the life-state timers follow. The impulse
// test and the corpse's removal come near the end, so an actor that goes limp there gets its
// weapon-drop time only from the next frame.
void Talmor_ClientEntity_Actor::Update()
{
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    const bool bLocal = IsLocalPlayersActor();

    ReleaseNoCollisionPartner();
    // Zero means that no countdown is running. Passing below zero, or dying, ends it at exactly
    // zero, which keeps this test from starting it again.
    if (m_fCountdown != 0.0f)
    {
        m_fCountdown -= fFrameTime;
        if (m_fCountdown < 0.0f || IsDeadForUpdate())
            m_fCountdown = 0.0f;
    }
    if (IsRagdollState())
    {
        // Counts only time spent as a ragdoll. m_bWeaponDropped makes the drop happen once,
        // although the timer goes on growing.
        m_fWeaponDropTimer += fFrameTime;
        if (!m_bWeaponDropped && m_fWeaponDropTimer > GetWeaponDropDelay())
            DropWeapon();
    }
    if (bLocal)
    {
        // Only the ground-type bits are taken from the contact; masking both sides keeps the other
        // actor flags as they were.
        if (m_pxPhysicsObjectHandler)
            m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) |
                            (m_pxPhysicsObjectHandler->GetGroundContact() & FLAG_GROUND_TYPE_MASK);
        if (m_pxFrameServices && m_pxFrameServices->HasHUD())
            m_pxFrameServices->UpdateHUD();
    }
    // Keeps the last registered guid, so it can still be read after the player info has been
    // unregistered.
    if (m_uPlayerInfoGuid != KELTO_GUID_UNREGISTERED)
        m_uLastPlayerInfoGuid = m_uPlayerInfoGuid;
    // Comes before the move tests, which ask for the movement system again and are skipped when
    // there is none.
    if ((m_uActorFlags & FLAG_RAGDOLLED_BY_ANIMATION) && !IsAI())
        DestroyMovementSystem();
    if (m_pxInventorySystem)
        m_pxInventorySystem->Update();
    if (GetMovementSystem() && m_pxFrameServices && m_pxFrameServices->HasMoveTests())
    {
        m_pxFrameServices->UpdateMoveTests();
        // Cleared every frame and set again only while scoped, using binoculars or in a non-zero
        // movement state, so an old value cannot outlast the aiming.
        SetActorFlag(FLAG_INPUT, false);
        if (IsScoped() || IsUsingBinoculars() || GetMovementState(true) != 0)
            SetActorFlag(FLAG_INPUT, m_pxFrameServices->GetMoveTestsInputFlag());
        // A move that forbids interaction, or a request still pending, clears the request. The
        // idle tests then run only for an actor that is upright in every sense tested here: not
        // incapacitated, not falling and in movement state 0.
        if ((IsPlayingMove() && !IsInteractionAllowedByMove()) || m_pxFrameServices->IsMoveTestRequestPending())
            m_pxFrameServices->ClearMoveTestRequest();
        else if (!IsIncapacitated() && !IsFalling() && GetMovementState(true) == 0)
            m_pxFrameServices->RunIdleMoveTests();
    }
    UpdateFocus();
    if (bLocal && !(m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER))
        UpdateAimDirection();
    UpdatePhysics();
    // A handler without an animation (the actor's body skin is missing) has nothing to pose.
    if (m_pxAnimationHandler && m_pxAnimationHandler->GetAnimation())
        m_pxAnimationHandler->Update();
    else if (m_pxFrameServices && m_pxFrameServices->HasAnimationHandler())
        m_pxFrameServices->UpdateAnimationHandler(GetParentGuid() != KELTO_GUID_UNREGISTERED);
    Talmor_ClientEntity_PhysicalObject::Update();
    if (bLocal)
        UpdateSoundMixes();
    UpdateAnimationFlags();
    if (m_pxHeartRateHandler)
        m_pxHeartRateHandler->Update();
    if (m_pxHUDHandler)
        m_pxHUDHandler->Update();
    UpdateVocals();
    if (bLocal)
        UpdateIdleMix();
    // The wrapper can be null even for a dead actor, since it exists only while the handler
    // reports a ragdoll ID.
    if (IsDeadForUpdate())
        if (Kelto_Ragdoll_Wrapper* pxWrapper = GetRagdollWrapper())
        {
            // A fading ragdoll fades its pose too.
            if (m_pxAnimationHandler)
                m_pxAnimationHandler->UpdateRagdollAnimation();
            else
                pxWrapper->Update(nullptr);
        }
    if (IsRenderClientPosAndOriOn())
        Kelto_Primitive_Render::AddAxisIfEnabled(GetPosition(), GetOrientation(), 0.5f, 1.0f);
    if (IsPlayer() && m_pxAnimationHandler && m_pxAnimationHandler->GetAnimation())
        UpdateWoundBoneWeights(*m_pxAnimationHandler->GetAnimation());
    // One clock runs at a time: while the actor is being resuscitated its incapacitation time
    // stands still, and it goes on from the same value if the attempt stops. Both are held at
    // zero.
    if (m_bBeingResuscitated)
    {
        m_fResuscitationTimeLeft -= fFrameTime;
        if (m_fResuscitationTimeLeft < 0.0f)
            m_fResuscitationTimeLeft = 0.0f;
    }
    else if (IsIncapacitated())
    {
        m_fIncapacitationTimeLeft -= fFrameTime;
        if (m_fIncapacitationTimeLeft < 0.0f)
            m_fIncapacitationTimeLeft = 0.0f;
    }
    // The block lasts as long as the move that is playing and lifts in the first update without
    // one.
    if (m_bResuscitationBlocked && !IsPlayingMove())
        m_bResuscitationBlocked = false;
    // The forced state is good for one update: the steps above still see the flag, and it is
    // cleared here for the next.
    if (m_uActorFlags & FLAG_FORCED_STATE)
        SetActorFlag(FLAG_FORCED_STATE, false);
    UpdateLowHealthSound();
    UpdatePickupsAndBodies();
    if (m_bUsingCrate)
        UpdateCrateUse();
    UpdateRagdollImpulse(fFrameTime);
    if (bLocal && IsDeadForUpdate() && !m_bEndLevelSent && (Talmor_Settings::IsSinglePlayer() || Talmor_Settings::IsCoopGame()))
        SendEndLevel();
    // A finished corpse stops updating, on every machine.
    if (IsDeadForUpdate() && IsRagdollState() && !bLocal && m_bWeaponDropped && !IsPlayingMove())
        RemoveFromUpdatableList();
    if (bLocal && IsDebugPlayerInventoryOn())
        PrintDebugInventory();
    // Not held at zero: with 0.01 left and a frame of 0.03 it ends at -0.02, and the test above
    // then stops it. Readers should compare with zero by order, not by equality.
    if (m_fDeathCountdown > 0.0f)
        m_fDeathCountdown -= fFrameTime;
}

// Keeps the sound going while health is below the threshold and stops it once health is back at or
// above it.
void Talmor_ClientEntity_Actor::UpdateLowHealthSound()
{
    Kelto_PhysicalObject_Effects* pxEffects = GetEffects();
    if (!IsPlayer() || !pxEffects)
        return;
    // A handle alone is not enough: a sound that has run out leaves its handle behind, so the
    // effects are asked too, and the sound is started again while health is still low.
    const bool bPlaying = m_iLowHealthSoundHandle != -1 && pxEffects->IsSoundActive(m_iLowHealthSoundHandle);
    if (GetHealth() < m_fSecondHealthValue)
    {
        if (!bPlaying && m_uLowHealthSoundHash != 0 && pxEffects->HasSoundEvent(m_uLowHealthSoundHash))
            m_iLowHealthSoundHandle =
                pxEffects->PlaySound(m_uLowHealthSoundHash, GetPosition(), 1.0f, GetGuid(), 1.0f);
    }
    else if (bPlaying)
    {
        pxEffects->StopSound(m_iLowHealthSoundHandle, -1.0f, 0);
        m_iLowHealthSoundHandle = -1;
    }
}
