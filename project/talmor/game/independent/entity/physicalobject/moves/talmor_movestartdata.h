#ifndef TALMOR_MOVESTARTDATA_H
#define TALMOR_MOVESTARTDATA_H

// The records game moves are started with: the payload of KELTO_MSG_MOVE_START for a game
// move, its first 8 bytes the engine's start header. Little-endian, field by field. A move
// started as a chained next move gets no record.
//
// The payload can come from a player's machine, so a move's Start reads its record only
// through the Talmor_Read...StartData helpers below: a payload shorter than the record, or
// one whose vectors are not finite, refuses the start instead of being read past its end or
// placing the body at NaN. A refused record from another machine is a limited note; one built
// here (the server's own soldiers') is a limited report, a fault of this program.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_movestart_posandori.h"

// The common record of a game move's start: 60 bytes.
struct Talmor_MoveStartData : public Kelto_Message_MoveStart
{
    static constexpr u32 uSIZE = 60;
    static constexpr u32 uOFFSET_START_POSITION = 8;
    static constexpr u32 uOFFSET_START_DIRECTION = 20;
    static constexpr u32 uOFFSET_AUXILIARY_VECTOR = 32;
    static constexpr u32 uOFFSET_ANIMATION_KEY = 44;
    static constexpr u32 uOFFSET_MOVE_BLUEPRINT = 48;
    static constexpr u32 uOFFSET_TARGET_GUID = 52;
    static constexpr u32 uOFFSET_STOW_WEAPON = 56;
    static constexpr u32 uOFFSET_NO_VALID_PLACEMENT = 57;

    // The blueprint type of the move blueprint hash.
    static constexpr u32 uMOVE_BLUEPRINT_TYPE = 0x43563E73;

    Kelto_Vector_3 m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xAuxiliaryVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // A hash of an entry of the actor's animation-set blueprint; 0: none.
    u32 m_uAnimationKey = 0;
    // The move blueprint's hash; for the body grab, the grab point's (the body is the target).
    u32 m_uMoveBlueprintHash = 0;
    u32 m_uTargetGuid = 0;
    bool m_bStowWeapon = false;
    // The incapacitated move found no valid place to lie.
    bool m_bNoValidPlacement = false;

    // False (nothing read) when fewer than 60 bytes are given.
    bool Read(const void* pData, u32 uSize);
    // All 60 bytes; the two last are written as 0.
    void Write(u8* pucData) const;
    bool AreVectorsFinite() const;
};

// The record the vertebrate animation handler starts a movement-state transition with: 36
// bytes. The four ints after the turn angle and the index form the anim-state reference.
struct Talmor_MoveStartData_MovementStateTransition : public Kelto_Message_MoveStart
{
    static constexpr u32 uSIZE = 36;
    static constexpr u32 uOFFSET_ANIMATION_HASH = 8;
    static constexpr u32 uOFFSET_TURN_ANGLE = 12;
    static constexpr u32 uOFFSET_MOVE_SPEED = 16;
    static constexpr u32 uOFFSET_AIMING_STATE = 20;
    static constexpr u32 uOFFSET_MOVE_STATE = 24;
    static constexpr u32 uOFFSET_BLEND_REGION = 28;
    static constexpr u32 uOFFSET_ANIMATION_INDEX = 32;

    u32 m_uAnimationHash = 0;
    // Radians, added to the actor's heading.
    f32 m_fTurnAngle = 0.0f;
    // Also the speed value: non-zero makes the tween-out early.
    s32 m_iMoveSpeed = 0;
    s32 m_iAimingState = 0;
    s32 m_iMoveState = 0;
    s32 m_iBlendRegion = 0;
    s32 m_iAnimationIndex = 0;

    // False (nothing read) when fewer than 36 bytes are given.
    bool Read(const void* pData, u32 uSize);
    void Write(u8* pucData) const;
};

// The targeted start of the AI's positioned moves (108 bytes).
using Talmor_TargetPosAndOriStartData = Talmor_Message_MoveStart_PosAndOri;

enum class Talmor_StartDataResult
{
    // No record came with the start (a chained next move, or a request built here without
    // a payload): the move starts on its own defaults.
    NONE,
    READ,
    // The payload is short or holds values the move cannot be placed with: the start fails.
    REFUSED,
};

// Each reads the record from the payload the request came in.
Talmor_StartDataResult Talmor_ReadMoveStartData(const Kelto_Message_MoveStart* pxRequest,
                                                Talmor_MoveStartData& rxData);
Talmor_StartDataResult Talmor_ReadTargetPosAndOriStartData(const Kelto_Message_MoveStart* pxRequest,
                                                           Talmor_TargetPosAndOriStartData& rxData);
Talmor_StartDataResult Talmor_ReadMovementStateTransitionStartData(
    const Kelto_Message_MoveStart* pxRequest, Talmor_MoveStartData_MovementStateTransition& rxData);
// Counts every refusal the readers report of a record built on this machine.
Kelto_ReportLimiter& Talmor_MoveStartData_GetReportLimiter();
// Counts every refused record from another machine, so a peer sending bad starts in a loop
// writes a few notes.
Kelto_ReportLimiter& Talmor_MoveStartData_GetNoteLimiter();
// Whether the request came from another machine (false for none).
bool Talmor_MoveStartData_IsFromPeer(const Kelto_Message_MoveStart* pxRequest);

// Says why the start a request asks for is refused: a note through the readers' note limiter
// when the request came from another machine, else a report through the given limiter.
#define TALMOR_MOVESTART_REFUSEDF(pxRequest, rxReportLimiter, ...)                                     \
    do                                                                                               \
    {                                                                                                \
        if (Talmor_MoveStartData_IsFromPeer(pxRequest))                                             \
            KELTO_LIMITED_NOTEF(Talmor_MoveStartData_GetNoteLimiter(), __VA_ARGS__);                 \
        else                                                                                         \
            KELTO_LIMITED_ASSERTF(rxReportLimiter, __VA_ARGS__);                                     \
    } while (0)

#endif
