#ifndef TALMOR_ANIMATIONEVENT_SYSTEM_H
#define TALMOR_ANIMATIONEVENT_SYSTEM_H

// Turns the flags animations raise as they play into effects: each flag names an event type,
// the object's blueprint names the event of that type, and the event's blueprint names what it
// plays (a particle effect at a marker point, a collision effect where a short ray below meets
// the world, a camera shake). The last event is kept for the debug render. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ClientEntity_PhysicalObject;

// The collision effects and camera shakes an event starts, which the game's visual effects and
// the presentation provide; while none is installed neither is played. (Particle effects go
// through the client objects' own effects, Kelto_PhysicalObject_Effects.)
class Talmor_AnimationEvent_Effects
{
public:
    virtual ~Talmor_AnimationEvent_Effects() {}
    virtual void PlaceCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xForward,
                                      const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash, bool bClient,
                                      u32 uGuid) = 0;
    virtual void StartShakeAt(u32 uShakeHash, const Kelto_Vector_3& xPosition) = 0;
};

// The game's own: the collision effect system's surface effects and the shake system's shakes at
// a place. The game core installs it for a level.
class Talmor_AnimationEvent_GameEffects : public Talmor_AnimationEvent_Effects
{
public:
    void PlaceCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xForward,
                              const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash, bool bClient,
                              u32 uGuid) override;
    void StartShakeAt(u32 uShakeHash, const Kelto_Vector_3& xPosition) override;
    static Talmor_AnimationEvent_GameEffects& Get();
};

class Talmor_AnimationEvent_System
{
public:
    static constexpr u32 EVENT_BLUEPRINT_TYPE = 0xAA13E996; // "animationevent"
    static constexpr u32 PARAM_MARKER = 0xBF8C943A;
    static constexpr u32 PARAM_PFX = 0xC4F3622D;
    static constexpr u32 PARAM_COLLISION_EFFECT = 0xA3D05343;
    static constexpr u32 PARAM_NEEDS_STEADY_ACTOR = 0xEF6D77D2;
    static constexpr u32 PARAM_SHAKE = 0x06854F06;
    static constexpr u32 PFX_CREATION_FLAGS = 15;
    static constexpr u32 NO_ENTITY = 999;

    static void TriggerFlags(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uMask);
    static void TriggerFlag(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uFlag);
    static u32 GetEventType(Kelto_ClientEntity_PhysicalObject* pxEntity, u32 uFlag);
    static void PlayEvent(u32 uEventType, Kelto_ClientEntity_PhysicalObject* pxEntity);
    // The render sequence's debug text of the last event, while its debug category is on.
    static void DebugRender();

    // The posture variant that chooses the event of flags 0 and 1 (0 to 4).
    static u32 GetPostureVariant(u32 uGuid);

    static void SetEffects(Talmor_AnimationEvent_Effects* pxEffects);
    static Talmor_AnimationEvent_Effects* GetEffects();
    // The debug category "AnimationEvent"; off until switched on.
    static void SetDebugRenderEnabled(bool bEnabled);
    static bool IsDebugRenderEnabled();

    // The debug record.
    static u32 GetLastEntityGuid();
    static u32 GetLastFlag();
    static u32 GetLastEventType();
    static u32 GetLastEventHash();
};

#endif
