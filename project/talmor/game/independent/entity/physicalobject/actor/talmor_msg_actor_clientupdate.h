#ifndef TALMOR_MSG_ACTOR_CLIENTUPDATE_H
#define TALMOR_MSG_ACTOR_CLIENTUPDATE_H

// The replicated state of every actor, players' and AI soldiers': the compact
// physical-object record, the game-scene animation sequence the actor plays and
// the actor's own fields. The server actor fills it; the replication sends the
// fields that changed to the client actors. Byte offsets are the wire
// description's and are checked below.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

class Talmor_ServerEntity_Actor;

// Bits of m_uActorFlags.
enum : u32
{
    TALMOR_ACTORFLAG_PLAYER = 1u << 0,
    TALMOR_ACTORFLAG_SCOPED = 1u << 1,
    TALMOR_ACTORFLAG_BINOCULARS = 1u << 2,
    TALMOR_ACTORFLAG_AIM_Z_POSITIVE = 1u << 3,
    TALMOR_ACTORFLAG_MOVE_Z_POSITIVE = 1u << 4,
    TALMOR_ACTORFLAG_CLIENT_POSITION = 1u << 5,
    TALMOR_ACTORFLAG_VISIBLE = 1u << 6,
    TALMOR_ACTORFLAG_CROUCHING = 1u << 7,
    TALMOR_ACTORFLAG_PRONE = 1u << 8,
    TALMOR_ACTORFLAG_INCAPACITATED = 1u << 9,
    TALMOR_ACTORFLAG_BEING_REVIVED = 1u << 10,
    TALMOR_ACTORFLAG_REVIVING = 1u << 11,
    TALMOR_ACTORFLAG_FALLING = 1u << 12,
    TALMOR_ACTORFLAG_CLIENT_STATE = 1u << 13,
    TALMOR_ACTORFLAG_ONE_SHOT = 1u << 14,
    TALMOR_ACTORFLAG_LOW_HEALTH = 1u << 15,
    TALMOR_ACTORFLAG_PHYSICS_HANDED_OVER = 1u << 16,
    TALMOR_ACTORFLAG_AWARE_OF_PLAYER1 = 1u << 17,
    TALMOR_ACTORFLAG_AWARE_OF_PLAYER2 = 1u << 18,
    TALMOR_ACTORFLAG_INPUT = 1u << 19,
    TALMOR_ACTORFLAG_CORPSE_SEARCHED = 1u << 20,
    TALMOR_ACTORFLAG_BEHAVIOUR = 1u << 21,
    TALMOR_ACTORFLAG_TRANSITION_SHIFT = 22,
    TALMOR_ACTORFLAG_TRANSITION_MASK = 7u << TALMOR_ACTORFLAG_TRANSITION_SHIFT,
    TALMOR_ACTORFLAG_NUM_BITS = 25,
};

// The stance a running stance transition enters when there is none.
static constexpr u32 TALMOR_TRANSITION_STANCE_NONE = 4;

struct Talmor_Msg_Actor_ClientUpdate
{
    static constexpr u32 uSIZE = 172;
    static constexpr u8 ucNUM_FIELDS = 33;
    static constexpr u32 uANIMSEQUENCE_OFFSET = 52;
    static constexpr u32 uNO_FIDGET_OVERRIDE = 0xFFFFFFFFu;
    // Passed for the player slot where every player is meant.
    static constexpr s32 iALL_PLAYERS = -1;
    static constexpr u32 uNUM_VISION_PLAYERS = 2;

    Talmor_Msg_Actor_ClientUpdate();

    // The update-message registration of the actor and player classes: declines any message
    // but the client update; a second registration of a pair is reported and declined.
    static bool RegisterUpdateMessage(u16 usMessageID, u16 usClassification);

    // Fills every field from the server actor.
    void SetFromObject(const Talmor_ServerEntity_Actor& xActor);
    // The 172 bytes field by field, as the replication reads them (padding 0).
    void Serialise(u8* pucOut) const;

    // The per-player fields are indexed by player slot (0 and 1): on the dedicated server the
    // players' GUIDs do not start at a fixed number. iALL_PLAYERS sets both timers.
    void SetVisionTimer(f32 fPercent, s32 iPlayerSlot);
    void SetAwareOfPlayer(bool bAware, s32 iPlayerSlot);
    // Percent; 100 for any slot the record does not carry.
    f32 GetVisionTimer(s32 iPlayerSlot) const;
    bool IsAwareOfPlayer(s32 iPlayerSlot) const;

    // The stance a running transition enters, from bits 22-24.
    u32 GetTransitionStance() const
    {
        return (m_uActorFlags & TALMOR_ACTORFLAG_TRANSITION_MASK) >> TALMOR_ACTORFLAG_TRANSITION_SHIFT;
    }
    void SetTransitionStance(u32 uStance)
    {
        m_uActorFlags = (m_uActorFlags & ~static_cast<u32>(TALMOR_ACTORFLAG_TRANSITION_MASK)) |
                        ((uStance << TALMOR_ACTORFLAG_TRANSITION_SHIFT) & TALMOR_ACTORFLAG_TRANSITION_MASK);
    }
    void SetFlag(u32 uFlag, bool bSet) { m_uActorFlags = bSet ? (m_uActorFlags | uFlag) : (m_uActorFlags & ~uFlag); }

    Talmor_Msg_PhysicalObject_ClientUpdateCompact m_xPhysicalObject;
    Vesk_GS2_AnimSequenceData m_xAnimSequence;
    Kelto_Vector_3 m_xAimDirection;
    Kelto_Vector_3 m_xMovementDirection;
    u32 m_eMovementSpeed;
    u32 m_eCoverState;
    u32 m_uActorFlags;
    u32 m_uVehiclePassengerFlags;
    u8 m_eGroundType;
    u8 m_aucPadding[3];
    f32 m_fClientPosAndOriTime;
    u32 m_uPlayerInfoGuid;
    u32 m_uCurrentAlertState;
    f32 m_fVisionTimer_Player1;
    f32 m_fVisionTimer_Player2;
    u32 m_uForcedFidgetTemplateOverride;
    u32 m_uCurrentAITarget;
    f32 m_fIncapacitationEndTime;
    f32 m_fResuscitationEndTime;
};

static_assert(sizeof(Vesk_GS2_AnimSequenceData) == 40, "animation sequence record");
static_assert(sizeof(Talmor_Msg_Actor_ClientUpdate) == Talmor_Msg_Actor_ClientUpdate::uSIZE, "actor record");
static_assert(offsetof(Talmor_Msg_Actor_ClientUpdate, m_xAnimSequence) == 52 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_xAimDirection) == 92 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_xMovementDirection) == 104 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_eMovementSpeed) == 116 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_uActorFlags) == 124 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_eGroundType) == 132 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_fClientPosAndOriTime) == 136 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_fVisionTimer_Player1) == 148 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_uCurrentAITarget) == 160 &&
                  offsetof(Talmor_Msg_Actor_ClientUpdate, m_fResuscitationEndTime) == 168,
              "actor record layout");

#endif
