/*
 * Builds the network update record of an actor from its server entity, describes its fields to the
 * message system and writes it out as bytes. SetFromObject fills the record: base object and
 * animation first, then the actor's state and flag word, and finally the values that depend on
 * whether an AI brain controls it. RegisterUpdateMessage and Serialise describe the same layout
 * independently, one through literal offsets and the other through the order of its writes, so a
 * field that is moved or added has to change in both. The vision and awareness accessors translate
 * player slots into the record's two sets of fields.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"

#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{
// The GUID that stands for "no entity" here: the default AI target, and the value the revive
// target and a player's actor are compared with.
const u32 uGUID_NONE = 999;

// Used for direction components and also for the vision timers, whose fractions of 0 to 1 take up
// just the upper half of this range.
void RegisterUnitFloat(Kelto_NetMsg& rxNetMsg, const char* szName, u32 uOffset)
{
    rxNetMsg.RegisterField_CompressedFloat(szName, Kelto_FieldType_CompressedFloat, uOffset, 32, 8, -1.0f, 1.0f, 1,
                                           Kelto_Threshold_AnyChange, 0.01f);
}

// The range 0 to 65535 is the one SetFromObject asserts for the client's time stamp.
void RegisterTime(Kelto_NetMsg& rxNetMsg, const char* szName, u32 uOffset)
{
    rxNetMsg.RegisterField_CompressedFloat(szName, Kelto_FieldType_CompressedFloat, uOffset, 32, 26, 0.0f, 65535.0f,
                                           1, Kelto_Threshold_AnyChange, 0.001f);
}
// Little-endian writer of the record's words.
class Writer
{
public:
    // The writer keeps just a position and knows no end, so the buffer must have room for
    // everything written through it.
    explicit Writer(u8* pucOut) : m_pucOut(pucOut), m_uAt(0) {}
    void U32(u32 u)
    {
        // Low byte first: 999, which is 0x3E7, comes out as E7 03 00 00.
        for (u32 i = 0; i < 4; ++i)
            m_pucOut[m_uAt++] = static_cast<u8>(u >> (8 * i));
    }
    void F32(f32 f)
    {
        u32 u;
        std::memcpy(&u, &f, sizeof(u));
        U32(u);
    }
    void Vector(const Kelto_Vector_3& x)
    {
        F32(x.x);
        F32(x.y);
        F32(x.z);
    }
    void Quat(const Kelto_Quat& x)
    {
        F32(x.x);
        F32(x.y);
        F32(x.z);
        F32(x.w);
    }
    void U8(u8 u) { m_pucOut[m_uAt++] = u; }
    u32 GetSize() const { return m_uAt; }

private:
    u8* m_pucOut;
    u32 m_uAt;
};
} // namespace

void Talmor_Msg_Actor_ClientUpdate::Serialise(u8* pucOut) const
{
    // The order of the writes is the layout, as nothing here names an offset. The base object
    // fills bytes 0 to 51, the animation 52 to 91, and the aim direction starts at 92, where the
    // registration expects it.
    Writer x(pucOut);
    const Talmor_Msg_PhysicalObject_ClientUpdateCompact& p = m_xPhysicalObject;
    x.U32(p.m_uTalmorPhysicalObjectFlags);
    x.Quat(p.m_xOrientation);
    x.Vector(p.m_xPosition);
    x.F32(p.m_fHealth);
    x.U32(p.m_uPhysicalObjectFlags);
    x.U32(p.m_uParentGuid);
    x.U32(p.m_uParentMarkerHashID);
    x.U32(p.m_uBlueprintHashID);
    x.F32(m_xAnimSequence.m_fStartTimer);
    x.U32(m_xAnimSequence.m_uAnimTemplateSequenceID);
    x.Vector(m_xAnimSequence.m_xPosition);
    x.Quat(m_xAnimSequence.m_xOrientQ);
    x.U32(m_xAnimSequence.m_uFlags);
    x.Vector(m_xAimDirection);
    x.Vector(m_xMovementDirection);
    x.U32(m_eMovementSpeed);
    x.U32(m_eCoverState);
    x.U32(m_uActorFlags);
    x.U32(m_uVehiclePassengerFlags);
    x.U8(m_eGroundType);
    // Three zero bytes follow the ground type at 132 and bring the time stamp to 136. Leaving them
    // out would shift every later field.
    x.U8(0);
    x.U8(0);
    x.U8(0);
    x.F32(m_fClientPosAndOriTime);
    x.U32(m_uPlayerInfoGuid);
    x.U32(m_uCurrentAlertState);
    x.F32(m_fVisionTimer_Player1);
    x.F32(m_fVisionTimer_Player2);
    x.U32(m_uForcedFidgetTemplateOverride);
    x.U32(m_uCurrentAITarget);
    x.F32(m_fIncapacitationEndTime);
    x.F32(m_fResuscitationEndTime);
    // Catches a field added or dropped on one side alone; the writes above come to 172 bytes.
    KELTO_ASSERT(x.GetSize() == uSIZE, "actor record size");
}

// An unfilled record names no AI target. That needs the "none" GUID, because 0 would read as an
// entity's GUID.
Talmor_Msg_Actor_ClientUpdate::Talmor_Msg_Actor_ClientUpdate()
    : m_xPhysicalObject(),
      m_xAnimSequence(),
      m_xAimDirection(0.0f, 0.0f, 0.0f),
      m_xMovementDirection(0.0f, 0.0f, 0.0f),
      m_eMovementSpeed(0),
      m_eCoverState(0),
      m_uActorFlags(0),
      m_uVehiclePassengerFlags(0),
      m_eGroundType(0),
      m_aucPadding{0, 0, 0},
      m_fClientPosAndOriTime(0.0f),
      m_uPlayerInfoGuid(0),
      m_uCurrentAlertState(0),
      m_fVisionTimer_Player1(0.0f),
      m_fVisionTimer_Player2(0.0f),
      m_uForcedFidgetTemplateOverride(0),
      m_uCurrentAITarget(uGUID_NONE),
      m_fIncapacitationEndTime(0.0f),
      m_fResuscitationEndTime(0.0f)
{
}

bool Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage(u16 usMessageID, u16 usClassification)
{
    // The layout describes the client update alone, so any other message ID is turned down before
    // anything is created.
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification) ||
                     Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification)->GetEntityClassification() !=
                         usClassification,
                 "already exists");
    // The lookup may hand back an object of another classification, and that one doesn't count as
    // a duplicate. Where the assert above doesn't stop the program, this test still prevents a
    // second registration.
    Kelto_NetMsg* pxExisting = Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification);
    if (pxExisting && pxExisting->GetEntityClassification() == usClassification)
        return false;

    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    // The field count and record size are announced up front. Twenty fields are registered
    // directly below, in addition to those of the base object and the animation, so a new one has
    // to be included in ucNUM_FIELDS.
    pxNetMsg->BeginRegistration(usMessageID, usClassification, ucNUM_FIELDS, uSIZE);
    Talmor_Msg_PhysicalObject_ClientUpdateCompact::RegisterFields(*pxNetMsg);
    Vesk_GS2_AnimSequenceData::RegisterNetMsgFields(*pxNetMsg, uANIMSEQUENCE_OFFSET);
    // From here on the offsets are literal byte positions in the record and have to agree with
    // what Serialise writes.
    RegisterUnitFloat(*pxNetMsg, "m_xAimDirection.x", 92);
    RegisterUnitFloat(*pxNetMsg, "m_xAimDirection.y", 96);
    RegisterUnitFloat(*pxNetMsg, "m_xAimDirection.z", 100);
    RegisterUnitFloat(*pxNetMsg, "m_xMovementDirection.x", 104);
    RegisterUnitFloat(*pxNetMsg, "m_xMovementDirection.y", 108);
    RegisterUnitFloat(*pxNetMsg, "m_xMovementDirection.z", 112);
    pxNetMsg->RegisterField_uint_bits("m_eMovementSpeed", Kelto_FieldType_uint_bits, 116, 32, 2, 1,
                                      Kelto_Threshold_AnyChange);
    pxNetMsg->RegisterField_uint_bits("m_eCoverState", Kelto_FieldType_uint_bits, 120, 32, 4, 1,
                                      Kelto_Threshold_AnyChange);
    pxNetMsg->RegisterField_uint_Bitfield("m_uActorFlags", Kelto_FieldType_uint_Bitfield, 124, 32,
                                          TALMOR_ACTORFLAG_NUM_BITS, 0, Kelto_Threshold_AnyChange, nullptr);
    pxNetMsg->RegisterField_uint_Bitfield("m_uVehiclePassengerFlags", Kelto_FieldType_uint_Bitfield, 128, 32, 13, 0,
                                          Kelto_Threshold_AnyChange, nullptr);
    // The field is 8 bits wide in the record, unlike the 32 of its neighbours, and the padding at
    // 133 to 135 is not registered at all.
    pxNetMsg->RegisterField_uint_bits("m_eGroundType", Kelto_FieldType_uint_bits, 132, 8, 2, 1,
                                      Kelto_Threshold_AnyChange);
    RegisterTime(*pxNetMsg, "m_fClientPosAndOriTime", 136);
    pxNetMsg->RegisterField("m_uPlayerInfoGuid", Kelto_FieldType_Guid, 140, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField_uint_bits("m_uCurrentAlertState", Kelto_FieldType_uint_bits, 144, 32, 2, 1,
                                      Kelto_Threshold_AnyChange);
    RegisterUnitFloat(*pxNetMsg, "m_fVisionTimer_Player1", 148);
    RegisterUnitFloat(*pxNetMsg, "m_fVisionTimer_Player2", 152);
    pxNetMsg->RegisterField("m_uForcedFidgetTemplateOverride", Kelto_FieldType_uint, 156, 32, 1,
                            Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("m_uCurrentAITarget", Kelto_FieldType_Guid, 160, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    RegisterTime(*pxNetMsg, "m_fIncapacitationEndTime", 164);
    RegisterTime(*pxNetMsg, "m_fResuscitationEndTime", 168);
    pxNetMsg->EndRegistration();
    return true;
}

// Takes a percentage and stores a fraction: 37.5 becomes 0.375, 250 becomes 1, and a negative
// value or NaN becomes 0, since neither passes the first comparison.
void Talmor_Msg_Actor_ClientUpdate::SetVisionTimer(f32 fPercent, s32 iPlayerSlot)
{
    if (iPlayerSlot == iALL_PLAYERS)
    {
        m_fVisionTimer_Player1 = 1.0f;
        m_fVisionTimer_Player2 = 1.0f;
        return;
    }
    // Where the assert doesn't stop the program, a slot other than 0 or 1 changes nothing.
    KELTO_ASSERT(iPlayerSlot == 0 || iPlayerSlot == 1, "Vision timers currently cannot be set for more than 2 players.");
    // A soldier's notice timer grows for as long as it half-sees a player, past 100; the record's
    // field carries a fraction, so it says "fully" rather than packing a value it cannot hold.
    const f32 fFraction = fPercent > 0.0f ? (fPercent < 100.0f ? fPercent / 100.0f : 1.0f) : 0.0f;
    if (iPlayerSlot == 0)
        m_fVisionTimer_Player1 = fFraction;
    else if (iPlayerSlot == 1)
        m_fVisionTimer_Player2 = fFraction;
}

// Changes the one bit of the given slot and leaves the other player's alone. SetFromObject must
// therefore have stored the flag word before it calls this.
void Talmor_Msg_Actor_ClientUpdate::SetAwareOfPlayer(bool bAware, s32 iPlayerSlot)
{
    KELTO_ASSERT(iPlayerSlot == 0 || iPlayerSlot == 1, "Ai Awareness currently limited to 2 players.");
    if (iPlayerSlot == 0)
        SetFlag(TALMOR_ACTORFLAG_AWARE_OF_PLAYER1, bAware);
    else if (iPlayerSlot == 1)
        SetFlag(TALMOR_ACTORFLAG_AWARE_OF_PLAYER2, bAware);
}

// The way back from fraction to percentage. Because the setter clamps, a timer set to 250 is
// returned as 100, and a slot without a field also reads as 100.
f32 Talmor_Msg_Actor_ClientUpdate::GetVisionTimer(s32 iPlayerSlot) const
{
    if (iPlayerSlot == 0)
        return m_fVisionTimer_Player1 * 100.0f;
    if (iPlayerSlot == 1)
        return m_fVisionTimer_Player2 * 100.0f;
    return 100.0f;
}

bool Talmor_Msg_Actor_ClientUpdate::IsAwareOfPlayer(s32 iPlayerSlot) const
{
    if (iPlayerSlot == 0)
        return (m_uActorFlags & TALMOR_ACTORFLAG_AWARE_OF_PLAYER1) != 0;
    if (iPlayerSlot == 1)
        return (m_uActorFlags & TALMOR_ACTORFLAG_AWARE_OF_PLAYER2) != 0;
    return false;
}

void Talmor_Msg_Actor_ClientUpdate::SetFromObject(const Talmor_ServerEntity_Actor& xActor)
{
    m_xPhysicalObject.SetFromObject(xActor);
    m_xAnimSequence = xActor.GetAnimSequence();
    // Only the low three bits of the animation flags go into the record; 0x0D, for instance,
    // becomes 0x05.
    m_xAnimSequence.m_uFlags &= 7u;

    const Talmor_Actor_BrainView* pxBrain = xActor.GetBrainView();
    // An actor without a brain gets the explicit "no override" value, so the field doesn't keep
    // what an earlier fill left in it.
    m_uForcedFidgetTemplateOverride = pxBrain ? pxBrain->GetForcedFidgetTemplate() : uNO_FIDGET_OVERRIDE;

    // Bits are gathered in a local that starts at zero, which clears everything a reused record
    // held before.
    u32 uFlags = 0;
    m_xAimDirection = xActor.GetAimDirection();
    // A z of exactly zero counts as positive, here and for the movement direction.
    if (m_xAimDirection.z >= 0.0f)
        uFlags |= TALMOR_ACTORFLAG_AIM_Z_POSITIVE;
    m_xMovementDirection = xActor.GetMovementDirection();
    // The squared length has to be within 0.00001 of 1, so a standing actor must still supply a
    // unit direction; a zero vector trips the assert.
    KELTO_ASSERT(Kelto_Maths::Abs(1.0f - m_xMovementDirection.MagnitudeSquared()) < 1e-5f,
                 "Fill actor: Movement direction is not normalized, it should be");
    if (m_xMovementDirection.z >= 0.0f)
        uFlags |= TALMOR_ACTORFLAG_MOVE_Z_POSITIVE;

    m_eMovementSpeed = static_cast<u32>(xActor.GetMoveSpeed());
    m_eCoverState = static_cast<u32>(xActor.GetMovementState());
    m_eGroundType = static_cast<u8>(xActor.GetGroundType());
    m_fClientPosAndOriTime = xActor.GetCommandTime();
    m_uPlayerInfoGuid = xActor.GetPlayerInfoGuid();

    // The actor's own state, bit by bit as the client reads it.
    const u32 uA = xActor.GetFlagsA();
    const u32 uB = xActor.GetFlagsB();
    const s32 iStance = xActor.GetStance();
    if (xActor.IsPlayer())
        uFlags |= TALMOR_ACTORFLAG_PLAYER;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_AIMING)
        uFlags |= TALMOR_ACTORFLAG_SCOPED;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_COMMAND_STATE_3)
        uFlags |= TALMOR_ACTORFLAG_BINOCULARS;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_COMMANDS_RECEIVED)
        uFlags |= TALMOR_ACTORFLAG_CLIENT_POSITION;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_VISIBLE)
        uFlags |= TALMOR_ACTORFLAG_VISIBLE;
    // At most one of the three stance bits is set. Any other stance sets none of them.
    if (iStance == Talmor_ServerEntity_Actor::STANCE_CROUCHING)
        uFlags |= TALMOR_ACTORFLAG_CROUCHING;
    else if (iStance == Talmor_ServerEntity_Actor::STANCE_PRONE)
        uFlags |= TALMOR_ACTORFLAG_PRONE;
    else if (iStance == Talmor_ServerEntity_Actor::STANCE_INCAPACITATED)
        uFlags |= TALMOR_ACTORFLAG_INCAPACITATED;
    if (xActor.IsBeingRevived())
        uFlags |= TALMOR_ACTORFLAG_BEING_REVIVED;
    if (xActor.GetReviveTargetGuid() != uGUID_NONE)
        uFlags |= TALMOR_ACTORFLAG_REVIVING;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_COMMAND_STATE_7)
        uFlags |= TALMOR_ACTORFLAG_FALLING;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_NOT_ON_TURRET)
        uFlags |= TALMOR_ACTORFLAG_CLIENT_STATE;
    if (uB & Talmor_ServerEntity_Actor::FLAGB_ONE_SHOT)
        uFlags |= TALMOR_ACTORFLAG_ONE_SHOT;
    if (uA & Talmor_ServerEntity_Actor::FLAGA_PLAYER_CONVERTED_TO_AI)
        uFlags |= TALMOR_ACTORFLAG_PHYSICS_HANDED_OVER;
    if (uA & Talmor_ServerEntity_Actor::FLAGA_CORPSE_SEARCHED)
        uFlags |= TALMOR_ACTORFLAG_CORPSE_SEARCHED;
    // Has to come before the SetFlag and SetAwareOfPlayer calls below, as this assignment would
    // wipe out their bits. The end times further down also test the stored word.
    m_uActorFlags = uFlags;
    m_uVehiclePassengerFlags = xActor.GetControlModeFlags() & Talmor_ServerEntity_Actor::uCONTROL_MODE_MASK;

    // Reset first, so a record last filled from an AI actor doesn't carry its alert state and
    // target over to a player.
    m_uCurrentAlertState = 0;
    m_uCurrentAITarget = uGUID_NONE;
    // The brain's vision data is used only if the actor is under AI control and has a vision
    // sense. All other actors, including an AI without that sense, take the else branch.
    if (xActor.IsAIControlled() && pxBrain && pxBrain->HasVisionSense())
    {
        m_uCurrentAlertState = pxBrain->GetAlertState();
        m_uCurrentAITarget = pxBrain->GetCurrentTargetGuid();
        Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
        for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
        {
            const Talmor_ServerEntity_PlayerInfo* pxInfo = it.GetCurrent();
            const u32 uInfoGuid = pxInfo->GetGuid();
            const s32 iSlot = pxInfo->GetPlayerSlot();
            const u32 uPlayerActor = pxInfo->GetPuppetGUID();
            // Marks "nothing found". It is assigned and never calculated with, so the exact
            // comparison further down is reliable.
            const f32 fNoValue = 1e30f;
            f32 fTimer = fNoValue;
            if (uPlayerActor != uGUID_NONE && pxBrain->IsInterestedIn(uInfoGuid, iSlot, uPlayerActor))
            {
                s32 iState = 0;
                f32 fRecordTimer = 0.0f;
                if (pxBrain->GetVisionRecord(uPlayerActor, iState, fRecordTimer))
                {
                    // States 0 and 2 pass on their running timer and state 1 gives 0. A negative
                    // timer in state 0 or 2, like any other state, leaves the marker in place and
                    // ends up as 100.
                    if ((iState == 0 || iState == 2) && fRecordTimer >= 0.0f)
                        fTimer = fRecordTimer;
                    else if (iState == 1)
                        fTimer = 0.0f;
                }
            }
            // A player with no actor, no interest from this brain or no usable vision record
            // counts as 100, which is stored as the fraction 1.
            if (fTimer == fNoValue)
                fTimer = 100.0f;
            SetVisionTimer(fTimer, iSlot);
            s32 iKnowledge = 0;
            // Knowledge states 0 and 3 count as unaware, and so does a failed lookup. The GUID is
            // tested first, so the brain is never asked about a player without an actor.
            const bool bAware = uPlayerActor != uGUID_NONE && pxBrain->GetKnowledgeState(uPlayerActor, iKnowledge) &&
                                iKnowledge != 0 && iKnowledge != 3;
            SetAwareOfPlayer(bAware, iSlot);
        }
        SetFlag(TALMOR_ACTORFLAG_INPUT, false);
        SetTransitionStance(TALMOR_TRANSITION_STANCE_NONE);
        SetFlag(TALMOR_ACTORFLAG_BEHAVIOUR, pxBrain->GetBehaviourFlagByte() != 0);
    }
    else
    {
        // Both timers read as full. The awareness bits need no call here, since nothing has set
        // them in the freshly built word.
        SetVisionTimer(100.0f, iALL_PLAYERS);
        // Bit 15 belongs to the game AI's low-health timer and stays clear until it exists.
        SetFlag(TALMOR_ACTORFLAG_INPUT, (uB & Talmor_ServerEntity_Actor::FLAGB_COMMAND_STATE_12) != 0);
        SetTransitionStance(xActor.GetTransitionStance());
        SetFlag(TALMOR_ACTORFLAG_BEHAVIOUR, false);
    }

    m_fIncapacitationEndTime = 0.0f;
    m_fResuscitationEndTime = 0.0f;
    // Stored as a moment on the synced clock, not as time left: at 100 with 20.5 remaining the
    // field holds 120.5. It stays 0 while the matching flag is clear, so the flag tells whether
    // the time means anything.
    if (m_uActorFlags & TALMOR_ACTORFLAG_INCAPACITATED)
        m_fIncapacitationEndTime = Kelto_Timers::GetSyncedTime() + xActor.GetBleedOutLeft();
    if (m_uActorFlags & TALMOR_ACTORFLAG_BEING_REVIVED)
        m_fResuscitationEndTime = Kelto_Timers::GetSyncedTime() + xActor.GetReviveTimeLeft();

    // The time stamp must lie within the range given to RegisterTime. 65535 itself already trips
    // the assert.
    KELTO_ASSERT(m_fClientPosAndOriTime < 65535.0f, "GetClientPosAndOriTime too high");
    KELTO_ASSERT(m_fClientPosAndOriTime >= 0.0f, "GetClientPosAndOriTime negative!");
}
