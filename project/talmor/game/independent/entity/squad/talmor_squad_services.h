#ifndef TALMOR_SQUAD_SERVICES_H
#define TALMOR_SQUAD_SERVICES_H

// What the squads ask of the game AI (the members' brains and knowledge) and of
// the clocks. The squads reach both only through this, so that they build and
// test without the game AI: until the game AI installs its own answers no
// member has a brain or a knowledge system, and time comes from the engine's
// timers.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_SquadTarget;

// One entry of a member's knowledge, as the squads read it.
struct Talmor_SquadKnowledge
{
    enum Sense : s32
    {
        SENSE_VISION = 0,
        SENSE_HEARING = 1,
        SENSE_TOUCH = 2,
    };
    enum VisionType : u32
    {
        VISION_UNKNOWN = 0,
        VISION_ENEMY = 1,
        VISION_ALLY = 2,
        VISION_DEAD = 3,
    };
    enum SoundType : u32
    {
        SOUND_GUNFIRE = 2,
        SOUND_SNIPER_FIRE = 0x10002,
    };
    enum State : s32
    {
        STATE_UNKNOWN = 0,
        STATE_CURRENT = 1,
        STATE_HISTORICAL = 2,
        STATE_DONT_CARE = 3,
    };

    u32 m_uEntityGuid = KELTO_GUID_UNREGISTERED;
    s32 m_iSense = SENSE_VISION;
    // The vision type or the sound type, by the sense.
    u32 m_uSubType = VISION_UNKNOWN;
    // Seconds since the entity was observed.
    f32 m_fAge = 0.0f;
    Kelto_Vector_3 m_xSensedPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xEntityPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    s32 m_iState = STATE_UNKNOWN;
    // The squad member that shared it; 999 for the owner's own senses.
    u32 m_uSharedByGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uExtraWord = 0;
};

class Talmor_Squad_Services
{
public:
    enum AlertState : u32
    {
        ALERT_PASSIVE = 0,
        ALERT_SUSPICIOUS = 1,
        ALERT_ALERT = 2,
        ALERT_AGGRESSIVE = 3,
    };
    static constexpr f32 fDEFAULT_VISION_MEMORY_TIME = 1e30f;
    static constexpr f32 fDEFAULT_HEARING_MEMORY_TIME = 30.0f;

    virtual ~Talmor_Squad_Services() {}

    // Clocks.
    virtual f32 GetGameTime();
    virtual f32 GetGameFrameTime();
    virtual u32 GetFrameCount();

    // The actor's brain (Vesk_Project_Brain) and its knowledge system (Talmor_Knowledge_System_Actor).
    virtual bool HasBrain(u32 uActorGuid);
    virtual bool HasKnowledgeSystem(u32 uActorGuid);
    // False for an actor without a brain or a knowledge system, and for the GUID 999.
    virtual bool IsPriorityTarget(u32 uActorGuid, u32 uTargetGuid);
    virtual bool IsIgnoredTarget(u32 uActorGuid, u32 uTargetGuid);
    virtual f32 GetVisionMemoryTime(u32 uActorGuid);
    virtual f32 GetHearingMemoryTime(u32 uActorGuid);
    // Whether the brain holds knowledge of the entity.
    virtual bool FindKnowledge(u32 uActorGuid, u32 uEntityGuid);
    virtual void UpdateKnowledgeFromSquadTarget(u32 uActorGuid, const Talmor_SquadTarget& xTarget);
    virtual void AddHeardKnowledge(u32 uActorGuid, u32 uEntityGuid, const Kelto_Vector_3& xSensedPoint, u32 uSoundType,
                                   u32 uExtraWord);
    virtual void AddSeenKnowledge(u32 uActorGuid, u32 uEntityGuid, const Kelto_Vector_3& xSensedPoint,
                                  const Kelto_Vector_3& xEntityPosition);
    virtual void SetContentWithRole(u32 uActorGuid);
    virtual bool IsInitiallyAlerted(u32 uActorGuid);
    virtual u32 GetAlertState(u32 uActorGuid);
    // The member to rescue and the turret to use; 999 for none.
    virtual u32 GetRescueActorGUID(u32 uActorGuid);
    virtual void SetRescueActorGUID(u32 uActorGuid, u32 uRescueeGuid);
    virtual u32 GetRequestedTurretGuid(u32 uActorGuid);
    virtual void SetRequestedTurret(u32 uActorGuid, u32 uTurretGuid, bool bForced);

    // The installed services, or the default ones (engine clocks, no brains).
    static Talmor_Squad_Services& Get();
    // Null restores the default ones.
    static void Set(Talmor_Squad_Services* pxServices);

private:
    static inline Talmor_Squad_Services* s_pxServices = nullptr;
};

#endif
