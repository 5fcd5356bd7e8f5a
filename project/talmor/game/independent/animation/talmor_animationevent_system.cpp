/*
 * Resolves a raised flag in three steps: fixed tables give the event type, the entity's blueprint
 * gives the event hash for that type, and the event's own blueprint gives the effects to play.
 * TriggerFlag clears the last-event record, then GetEventType and PlayEvent fill it in as they get
 * further, so DebugRender can show where the chain stopped. That record, the debug switch and the
 * effects pointer live in one file-wide state. Collision effects and shakes need SetEffects to
 * have been called first; particle effects do not.
 */
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/animation/talmor_blueprint_values.h"
#include "project/talmor/game/independent/animation/talmor_skinanimation.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

namespace
{
// Holds a single event: each flag overwrites the one before, so after a mask with several flags
// only the highest is left to see.
struct AnimationEventState
{
    u32 uLastGuid = Talmor_AnimationEvent_System::NO_ENTITY;
    u32 uLastFlag = 0;
    u32 uLastEventType = 0;
    u32 uLastEventHash = 0;
    bool bDebugRender = false;
    // Not owned. While null, PlayEvent skips collision effects and shakes.
    Talmor_AnimationEvent_Effects* pxEffects = nullptr;
};
AnimationEventState s_xEventState;

// The event type of flags 2 to 31; 0: the flag plays nothing.
u32 FlagEventType(u32 uFlag)
{
    switch (uFlag)
    {
    case 2: return 0x18E7614C;
    case 3: return 0x3E3C42F5;
    case 4: return 0x7FEFF434;
    case 5: return 0x802A3883;
    case 16: return 0xC4851A1C;
    case 17: return 0xFE12F13F;
    case 19: return 0x9312B61F;
    case 24: return 0x85C70D45;
    case 25: return 0x35FF7F17;
    case 28: return 0xA3441B6F;
    // Flags 0 and 1 also end here; GetEventType takes them from the posture table instead.
    default: return 0;
    }
}

// The row is the flag, 0 or 1, and the column is the result of GetPostureVariant, which must
// therefore stay within 0 to 4.
const u32 POSTURE_EVENT_TYPES[2][5] = {
    {0xBEC2FEC1, 0x036DF3BD, 0x3FF8B48C, 0xBFFFB368, 0x1EA0801D},
    {0xDB283DAA, 0x73B091F4, 0x61EB7483, 0x87499891, 0x8EE31E54},
};

// Text cells of 10 by 14 pixels: (10, 30) in pixels.
const int DEBUG_COLUMN = 1;
const int DEBUG_ROW = 2;
} // namespace

void Talmor_AnimationEvent_GameEffects::PlaceCollisionEffect(const Kelto_Vector_3& xPosition,
                                                             const Kelto_Vector_3& xForward,
                                                             const Kelto_Vector_3& xNormal, u32 uEffectHash,
                                                             u32 uMaterialHash, bool, u32 uGuid)
{
    // Events play on client objects only: every effect they place is the client's.
    Talmor_CollisionFX_System::StartSurfaceEffect(xPosition, xForward, xNormal, uEffectHash, uMaterialHash, uGuid);
}

void Talmor_AnimationEvent_GameEffects::StartShakeAt(u32 uShakeHash, const Kelto_Vector_3& xPosition)
{
    Kelto_Shake_System::StartShakeAtPosition(uShakeHash, xPosition);
}

// Built on the first call and kept until the program ends, so its address stays valid for
// SetEffects however long it is installed.
Talmor_AnimationEvent_GameEffects& Talmor_AnimationEvent_GameEffects::Get()
{
    static Talmor_AnimationEvent_GameEffects s_xEffects;
    return s_xEffects;
}

// Keeps the bare pointer, so the object must outlive its installation; null uninstalls it.
void Talmor_AnimationEvent_System::SetEffects(Talmor_AnimationEvent_Effects* pxEffects)
{
    s_xEventState.pxEffects = pxEffects;
}
Talmor_AnimationEvent_Effects* Talmor_AnimationEvent_System::GetEffects() { return s_xEventState.pxEffects; }
void Talmor_AnimationEvent_System::SetDebugRenderEnabled(bool bEnabled) { s_xEventState.bDebugRender = bEnabled; }
bool Talmor_AnimationEvent_System::IsDebugRenderEnabled() { return s_xEventState.bDebugRender; }
u32 Talmor_AnimationEvent_System::GetLastEntityGuid() { return s_xEventState.uLastGuid; }
u32 Talmor_AnimationEvent_System::GetLastFlag() { return s_xEventState.uLastFlag; }
u32 Talmor_AnimationEvent_System::GetLastEventType() { return s_xEventState.uLastEventType; }
u32 Talmor_AnimationEvent_System::GetLastEventHash() { return s_xEventState.uLastEventHash; }

// Goes from the lowest bit up: mask 0x14 triggers flag 2, then flag 4, and the record ends up
// showing 4. A mask of 0 leaves the record untouched.
void Talmor_AnimationEvent_System::TriggerFlags(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uMask)
{
    for (u32 u = 0; u < 32; ++u)
        if (uMask & (1u << u))
            TriggerFlag(pxEntity, u);
}

void Talmor_AnimationEvent_System::TriggerFlag(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uFlag)
{
    // Cleared before the null check, so a trigger that fails does not show the previous event's
    // entity, type or hash.
    s_xEventState.uLastGuid = NO_ENTITY;
    s_xEventState.uLastEventHash = 0;
    s_xEventState.uLastEventType = 0;
    s_xEventState.uLastFlag = uFlag;
    if (!pxEntity)
    {
        KELTO_ASSERT(false, "Trying to trigger animation event with a NULL physical object pointer!");
        return;
    }
    s_xEventState.uLastGuid = pxEntity->GetGuid();
    const u32 uEventType = GetEventType(pxEntity, uFlag);
    if (uEventType)
        PlayEvent(uEventType, pxEntity);
}

// The order of the tests is the priority: prone beats crouching or moving, and the aiming mode
// counts only when neither applies. An unknown actor gets 2, the same as one standing still
// without aiming. For example, standing still in aiming mode 3 gives 4, so flag 1 picks
// 0x8EE31E54.
u32 Talmor_AnimationEvent_System::GetPostureVariant(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return 2;
    if (pxActor->IsProne())
        return 0;
    if (pxActor->IsCrouching() || pxActor->GetMovementState(false) != TALMOR_MOVEMENTSTATE_NONE)
        return 1;
    Talmor_ClientActor_FrameServices* pxServices = pxActor->GetFrameServices();
    // Missing frame services read as mode 0, which falls through to variant 2.
    const u32 uAimingType = pxServices ? pxServices->GetAimingMode() : 0;
    if (uAimingType == 3)
        return 4;
    if (uAimingType == 2)
        return 3;
    return 2;
}

// Also writes the debug record, so a call from outside TriggerFlag changes what DebugRender shows.
// Flags of 32 and above, and flags 0 and 1 without an entity, give 0.
u32 Talmor_AnimationEvent_System::GetEventType(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uFlag)
{
    u32 uType = 0;
    if (uFlag >= 2 && uFlag < 32)
        uType = FlagEventType(uFlag);
    else if (uFlag < 2 && pxEntity)
        uType = POSTURE_EVENT_TYPES[uFlag][GetPostureVariant(pxEntity->GetGuid())];
    s_xEventState.uLastEventType = uType;
    return uType;
}

// Makes all its lookups before playing anything, so a missing blueprint or animation stops the
// whole event. Called directly, it updates only the event hash in the record; entity, flag and
// type stay from the last trigger.
void Talmor_AnimationEvent_System::PlayEvent(u32 uEventType, Kelto_ClientEntity_PhysicalObject* pxEntity)
{
    if (!pxEntity)
        return;
    const Kelto_Blueprint* pxEntityBlueprint = pxEntity->GetBlueprint();
    if (!pxEntityBlueprint)
    {
        KELTO_ASSERTF(false, "No blueprint for physical object with GUID %u", pxEntity->GetGuid());
        return;
    }
    const u32 uEventHash = pxEntityBlueprint->GetBlueprintValueHash(uEventType, 0);
    s_xEventState.uLastEventHash = uEventHash;
    // An entity whose blueprint has no event of this type is a normal case and ends without an
    // assert.
    if (!uEventHash)
        return;
    const Kelto_Blueprint* pxEvent = Kelto_Blueprint_System::GetBlueprint(EVENT_BLUEPRINT_TYPE, uEventHash);
    Kelto_Animation* pxAnimation = Talmor_GetSkinAnimation(pxEntity);
    if (!pxEvent)
    {
        KELTO_ASSERT(false, "Trying to trigger animation event with no blueprint");
        return;
    }
    // Required even when the event names no marker, since the collision ray below takes its entity
    // GUID from the animation.
    if (!pxAnimation)
    {
        KELTO_ASSERTF(false, "Actor GUID %d has no animation, and we are trying to trigger an animation event from it!",
                      static_cast<int>(pxEntity->GetGuid()));
        return;
    }

    // Every default switches its part off: a hash of 0 skips that effect, and no marker means the
    // entity's own position.
    const u32 uMarker = Talmor_GetBlueprintValueHash(pxEvent, PARAM_MARKER, 0);
    const u32 uParticleEffect = Talmor_GetBlueprintValueHash(pxEvent, PARAM_PFX, 0);
    const u32 uCollisionEffect = Talmor_GetBlueprintValueHash(pxEvent, PARAM_COLLISION_EFFECT, 0);
    const bool bNeedsSteadyActor = Talmor_GetBlueprintValueBool(pxEvent, PARAM_NEEDS_STEADY_ACTOR, false);
    const u32 uShake = Talmor_GetBlueprintValueHash(pxEvent, PARAM_SHAKE, 0);
    if (bNeedsSteadyActor)
    {
        const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(pxEntity->GetGuid());
        // An entity that is not an actor fails this test too, and the event's shake is dropped
        // along with its effects.
        if (!pxActor || pxActor->IsFalling())
            return;
    }

    Kelto_Vector_3 xPosition = pxEntity->GetPosition();
    // Without a marker the effects get the identity orientation, not the entity's facing.
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    if (uMarker)
        pxAnimation->GetMarkerPointTransform(uMarker, &xPosition, &xOrientation, true);

    if (uParticleEffect)
    {
        // The client objects' effects make it (Kelto_PFX_Effect::Create, creation flags 15, no creator object).
        if (Kelto_PhysicalObject_Effects* pxEffects = Kelto_ClientEntity_PhysicalObject::GetEffects())
            pxEffects->PlayOneShotPFX(uParticleEffect, xPosition, xOrientation, NO_ENTITY);
    }
    if (uCollisionEffect)
    {
        const Kelto_Vector_3 xUp(0.0f, 1.0f, 0.0f);
        // The ray starts 0.1 under the position and points up, and the effect goes three quarters
        // of the way to the hit. From a position at y = 2.0 the ray starts at 1.9; a hit at
        // distance 0.4 puts the effect at 1.9 + 0.3 = 2.2.
        const Kelto_Vector_3 xStart = xPosition - xUp * 0.1f;
        const u32 uOwnGuid = pxAnimation->GetEntityGuid();
        // The animation and the line-of-sight query each have their own value for no entity, so
        // one is translated into the other.
        Kelto_LOS_InputData xRay(xStart, xUp, uOwnGuid == KELTO_ANIMATION_NO_ENTITY ? Kelto_LOS::uNO_ENTITY : uOwnGuid,
                                 1.0f);
        const Kelto_LOS_Result* pxHit = Kelto_LOS::QueryWorld(xRay);
        if (pxHit && pxHit->m_bHitWorld && s_xEventState.pxEffects)
        {
            const Kelto_Vector_3 xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f) * xOrientation;
            // Events play on client objects only, so the effect is always the client's.
            s_xEventState.pxEffects->PlaceCollisionEffect(xStart + xUp * (0.75f * pxHit->m_fDistanceToIntersection),
                                                          xForward, pxHit->m_xNormal, uCollisionEffect,
                                                          pxHit->m_uMaterialHash, true,
                                                          pxEntity->GetGuid());
        }
    }
    // Uses the marker or entity position, not the ray's hit, and runs whether or not the ray met
    // the world.
    if (uShake && s_xEventState.pxEffects)
        s_xEventState.pxEffects->StartShakeAt(uShake, xPosition);
}

// Walks the same chain as PlayEvent and stops with a reason at the first link that is missing.
void Talmor_AnimationEvent_System::DebugRender()
{
    if (!s_xEventState.bDebugRender)
        return;
    int iRow = DEBUG_ROW;
    const u32 uColour = 0xFFFFFFFFu;
    Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "The most recent animation event triggered was by entity %d",
                           static_cast<int>(s_xEventState.uLastGuid));
    Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "The animation flag hit was 0x%X", s_xEventState.uLastFlag);
    // Covers a trigger with a null entity as well, since the type was cleared and never filled in.
    if (!s_xEventState.uLastEventType)
    {
        Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0,
                               "This flag is does not have an event type hash - no event was played");
        return;
    }
    Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "This flag is associated with event type 0x%X",
                           s_xEventState.uLastEventType);
    // Found again by GUID because the entity may have gone since the event; the record holds no
    // pointer to it.
    const Kelto_ClientEntity_PhysicalObject* pxEntity =
        Kelto_ClientEntity_PhysicalObject::FindByGUID(s_xEventState.uLastGuid);
    if (!pxEntity)
    {
        Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "GUID %u no longer exists", s_xEventState.uLastGuid);
        return;
    }
    if (!pxEntity->GetBlueprint())
    {
        Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "The entity has no blueprint - no event was played");
        return;
    }
    if (!s_xEventState.uLastEventHash)
    {
        Kelto_DebugText_Printf(
            DEBUG_COLUMN, iRow++, uColour, 0,
            "The entity's blueprint doesn't have a parameter matching the animation event type - no event was played");
        return;
    }
    Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0,
                           "The animation event hash 0x%X was found from the entity's blueprint",
                           s_xEventState.uLastEventHash);
    // PlayEvent records the hash before it looks up the blueprint, so a hash that names no event
    // still reaches this point.
    if (const Kelto_Blueprint* pxEvent =
            Kelto_Blueprint_System::GetBlueprint(EVENT_BLUEPRINT_TYPE, s_xEventState.uLastEventHash))
        Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0, "The animation event blueprint %s was played",
                               pxEvent->GetName());
    else
        Kelto_DebugText_Printf(DEBUG_COLUMN, iRow++, uColour, 0,
                               "There is no animation event with hash 0x%X - no event was played",
                               s_xEventState.uLastEventHash);
}
