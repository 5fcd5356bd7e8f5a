#ifndef TALMOR_MESSAGE_MOVESTART_POSANDORI_H
#define TALMOR_MESSAGE_MOVESTART_POSANDORI_H

// The start request of the actor moves that end at a given position and
// orientation (the generic move and the AI cover moves): the 8 bytes of every
// start request, then where to go and how the move's animation runs. 108 bytes,
// little-endian; a bool is one byte followed by three bytes that hold nothing.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

struct Talmor_Message_MoveStart_PosAndOri : public Kelto_Message_MoveStart
{
    static constexpr u32 uSIZE = 108;
    // Where each field starts.
    static constexpr u32 uOFFSET_POSITION = 8;
    static constexpr u32 uOFFSET_POSITION_MODE = 20;
    static constexpr u32 uOFFSET_ORIENTATION = 24;
    static constexpr u32 uOFFSET_ORIENTATION_MODE = 60;
    static constexpr u32 uOFFSET_LEAVE_AT_END = 64;
    static constexpr u32 uOFFSET_TWEEN_IN = 68;
    static constexpr u32 uOFFSET_TWEEN_OUT = 72;
    static constexpr u32 uOFFSET_ANIMATED_TWEEN = 76;
    static constexpr u32 uOFFSET_ANIM_HASH = 80;
    static constexpr u32 uOFFSET_MOVE_FLAG = 84;
    static constexpr u32 uOFFSET_MOVEMENT_STATE = 88;
    static constexpr u32 uOFFSET_MOVEMENT_GROUP = 92;
    static constexpr u32 uOFFSET_MOVEMENT_SPEED = 96;
    static constexpr u32 uOFFSET_DURATION_FROM_MOVE = 100;
    static constexpr u32 uOFFSET_DURATION = 104;

    // The enumeration types of the mode, state and speed fields.
    static constexpr u32 uPOS_MOVEMENT_TYPE_ENUM = 0x7F4F7204;
    static constexpr u32 uORI_MOVEMENT_TYPE_ENUM = 0xEB47FC16;
    static constexpr u32 uMOVEMENT_STATE_ENUM = 0x5A30839D;
    static constexpr u32 uMOVEMENT_SPEED_ENUM = 0x5A2EBF53;
    // "Stretch Movement Offset".
    static constexpr u32 uOFFSET_MODE_STRETCH = 3;

    Kelto_Vector_3 m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uPositionMode = 0;
    // Row-major; the third column is the forward axis.
    Kelto_Matrix_3x3 m_xTargetOrientation = Kelto_Maths::IdentityMatrix3x3;
    u32 m_uOrientationMode = 0;
    bool m_bLeaveAtEnd = false;
    f32 m_fTweenIn = 0.0f;
    f32 m_fTweenOut = 0.0f;
    bool m_bAnimatedTween = false;
    // 0: the move plays no animation of its own.
    u32 m_uAnimHash = 0;
    bool m_bMoveFlag = false;
    u32 m_uMovementState = 0;
    bool m_bPlayInMovementGroup = false;
    u32 m_uMovementSpeed = 0;
    bool m_bDurationFromMove = true;
    f32 m_fDuration = 0.0f;

    // False (nothing read) when fewer than 108 bytes are given.
    bool Read(const void* pData, u32 uSize);
    // All 108 bytes; the padding bytes are written as 0.
    void Write(u8* pucData) const;
};

#endif
