#ifndef TALMOR_MESSAGE_PLAYERCOMMANDS_H
#define TALMOR_MESSAGE_PLAYERCOMMANDS_H

// What the client that controls a player's actor reports of it to the server:
// aim, velocity, position, orientation, move speed, cover state, stance and the
// relayed flags. It travels packed (a client's message) or as the plain
// 72-byte record (single player, or the machine that is the server).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

class Kelto_BitPacker;
class Kelto_Message;

struct Talmor_Message_PlayerCommands
{
    // The plain record.
    static constexpr u32 uPLAIN_SIZE = 72;
    static constexpr u32 uOFFSET_AIM = 0;
    static constexpr u32 uOFFSET_VELOCITY = 12;
    static constexpr u32 uOFFSET_POSITION = 24;
    static constexpr u32 uOFFSET_ORIENTATION = 36;
    static constexpr u32 uOFFSET_MOVE_SPEED = 52;
    static constexpr u32 uOFFSET_COVER_STATE = 56;
    static constexpr u32 uOFFSET_SCOPED = 60;
    static constexpr u32 uOFFSET_BINOCULARS = 61;
    static constexpr u32 uOFFSET_CROUCHING = 62;
    static constexpr u32 uOFFSET_PRONE = 63;
    static constexpr u32 uOFFSET_INCAPACITATED = 64;
    static constexpr u32 uOFFSET_FALLING = 65;
    static constexpr u32 uOFFSET_STATE_FLAG = 66;
    static constexpr u32 uOFFSET_INPUT_FLAG = 67;
    static constexpr u32 uOFFSET_TRANSITION_STANCE = 68;
    // The packed form never takes more than this.
    static constexpr u32 uMAX_PACKED_SIZE = 72;
    static constexpr u32 uMOVE_SPEED_BITS = 2;
    static constexpr u32 uCOVER_STATE_BITS = 4;
    static constexpr u32 uTRANSITION_STANCE_BITS = 3;

    Talmor_Message_PlayerCommands();

    // The packed form, in its packing order.
    void Pack(Kelto_BitPacker& xPacker) const;
    // Reads a client's packed stream. A stream too short for the fields it announces is
    // refused whole: false, the record unchanged, a rate-limited report; nothing past
    // uSize is read.
    bool Unpack(const u8* pucData, u32 uSize);
    // The bits a well-formed stream of these bytes takes, or 0 when it is too short.
    static u32 GetPackedBits(const u8* pucData, u32 uSize);
    // The short streams' report: a client can send them in a loop.
    static Kelto_ReportLimiter& GetShortStreamReportLimiter();

    // The plain record, little-endian; a buffer shorter than 72 bytes is refused.
    bool WritePlain(u8* pucData, u32 uSize) const;
    bool ReadPlain(const u8* pucData, u32 uSize);

    // Either message form, by its ID: false for another ID or a malformed payload.
    bool ReadFromMessage(const Kelto_Message& xMessage);

    Kelto_Vector_3 m_xAimDirection;
    Kelto_Vector_3 m_xVelocity;
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xOrientation;
    u32 m_uMoveSpeed;
    u32 m_uCoverState;
    bool m_bCrouching;
    bool m_bProne;
    bool m_bIncapacitated;
    bool m_bScoped;
    bool m_bFalling;
    bool m_bUsingBinoculars;
    bool m_bStateFlag;
    bool m_bInputFlag;
    u32 m_uTransitionStance;
};

#endif
