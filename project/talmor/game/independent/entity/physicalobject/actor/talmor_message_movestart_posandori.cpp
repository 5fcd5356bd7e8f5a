/*
 * Converts the start request of a move towards a target position and orientation to and from its
 * fixed 108-byte little-endian block. Both directions let the base class handle the leading
 * header, then address every further field by its offset constant, so neither depends on how the
 * struct lies in memory. The compile-time checks chain those offsets together, and the small load
 * and store helpers fix the byte order. Read and Write have to stay mirror images: a field added
 * to one needs the same offset and width in the other, a new link in the chain and a new total
 * size.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_movestart_posandori.h"

#include <cstring>

namespace
{
using PosAndOri = Talmor_Message_MoveStart_PosAndOri;
// Each field ends where the next begins.
static_assert(PosAndOri::uOFFSET_POSITION == Kelto_Message_MoveStart::uSIZE, "the position follows the header");
// Starting from the 8-byte header, the chain runs 8 + 12 = 20, 20 + 4 = 24, 24 + 36 = 60 and so
// on, so widening one field without moving its successors stops the build.
static_assert(PosAndOri::uOFFSET_POSITION_MODE == PosAndOri::uOFFSET_POSITION + 12, "three floats");
static_assert(PosAndOri::uOFFSET_ORIENTATION == PosAndOri::uOFFSET_POSITION_MODE + 4, "one u32");
static_assert(PosAndOri::uOFFSET_ORIENTATION_MODE == PosAndOri::uOFFSET_ORIENTATION + 36, "nine floats");
static_assert(PosAndOri::uOFFSET_LEAVE_AT_END == PosAndOri::uOFFSET_ORIENTATION_MODE + 4, "one u32");
// A bool takes a whole word, 64 to 68, which keeps every later field on a multiple of four.
static_assert(PosAndOri::uOFFSET_TWEEN_IN == PosAndOri::uOFFSET_LEAVE_AT_END + 4, "a padded bool");
static_assert(PosAndOri::uOFFSET_TWEEN_OUT == PosAndOri::uOFFSET_TWEEN_IN + 4, "one float");
static_assert(PosAndOri::uOFFSET_ANIMATED_TWEEN == PosAndOri::uOFFSET_TWEEN_OUT + 4, "one float");
static_assert(PosAndOri::uOFFSET_ANIM_HASH == PosAndOri::uOFFSET_ANIMATED_TWEEN + 4, "a padded bool");
static_assert(PosAndOri::uOFFSET_MOVE_FLAG == PosAndOri::uOFFSET_ANIM_HASH + 4, "one u32");
static_assert(PosAndOri::uOFFSET_MOVEMENT_STATE == PosAndOri::uOFFSET_MOVE_FLAG + 4, "a padded bool");
static_assert(PosAndOri::uOFFSET_MOVEMENT_GROUP == PosAndOri::uOFFSET_MOVEMENT_STATE + 4, "one u32");
static_assert(PosAndOri::uOFFSET_MOVEMENT_SPEED == PosAndOri::uOFFSET_MOVEMENT_GROUP + 4, "a padded bool");
static_assert(PosAndOri::uOFFSET_DURATION_FROM_MOVE == PosAndOri::uOFFSET_MOVEMENT_SPEED + 4, "one u32");
static_assert(PosAndOri::uOFFSET_DURATION == PosAndOri::uOFFSET_DURATION_FROM_MOVE + 4, "a padded bool");
// 104 + 4 = 108. Read refuses anything shorter than this total, so it has to cover the last field.
static_assert(PosAndOri::uSIZE == PosAndOri::uOFFSET_DURATION + 4, "one float ends the block");

// Assembling the value byte by byte works at any alignment and on any host byte order. The bytes
// 6C 00 00 00 give 108.
u32 LoadU32(const u8* p)
{
    // Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as a plain int
    // would run into the sign bit.
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

void StoreU32(u8* p, u32 u)
{
    p[0] = static_cast<u8>(u);
    p[1] = static_cast<u8>(u >> 8);
    p[2] = static_cast<u8>(u >> 16);
    p[3] = static_cast<u8>(u >> 24);
}

f32 LoadF32(const u8* p)
{
    const u32 u = LoadU32(p);
    f32 f;
    // Copying the bits keeps the exact pattern and avoids reading a u32 through a float pointer.
    // 0x3F800000 becomes 1.0.
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

void StoreF32(u8* p, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    StoreU32(p, u);
}

// A bool with its three empty bytes.
void StoreBool(u8* p, bool b)
{
    p[0] = b ? 1 : 0;
    p[1] = p[2] = p[3] = 0;
}
} // namespace

bool Talmor_Message_MoveStart_PosAndOri::Read(const void* pData, u32 uSize)
{
    // Null and length are tested before the base class reads, so a short block leaves the header
    // fields untouched too. Bytes beyond the 108 are ignored here.
    if (!pData || uSize < uSIZE || !Kelto_Message_MoveStart::Read(pData, uSize))
        return false;
    const u8* p = static_cast<const u8*>(pData);
    m_xTargetPosition = Kelto_Vector_3(LoadF32(p + uOFFSET_POSITION), LoadF32(p + uOFFSET_POSITION + 4),
                                       LoadF32(p + uOFFSET_POSITION + 8));
    m_uPositionMode = LoadU32(p + uOFFSET_POSITION_MODE);
    // Nine consecutive floats, row by row. The forward axis is the third column, so it comes from
    // elements 2, 5 and 8, at bytes 32, 44 and 56.
    const f32 afRows[9] = {LoadF32(p + uOFFSET_ORIENTATION),      LoadF32(p + uOFFSET_ORIENTATION + 4),
                           LoadF32(p + uOFFSET_ORIENTATION + 8),  LoadF32(p + uOFFSET_ORIENTATION + 12),
                           LoadF32(p + uOFFSET_ORIENTATION + 16), LoadF32(p + uOFFSET_ORIENTATION + 20),
                           LoadF32(p + uOFFSET_ORIENTATION + 24), LoadF32(p + uOFFSET_ORIENTATION + 28),
                           LoadF32(p + uOFFSET_ORIENTATION + 32)};
    m_xTargetOrientation = Kelto_Matrix_3x3(afRows[0], afRows[1], afRows[2], afRows[3], afRows[4], afRows[5], afRows[6],
                                            afRows[7], afRows[8]);
    m_uOrientationMode = LoadU32(p + uOFFSET_ORIENTATION_MODE);
    // The first byte alone decides and any nonzero value counts as true. A block holding 2 here is
    // therefore written back as 1.
    m_bLeaveAtEnd = p[uOFFSET_LEAVE_AT_END] != 0;
    m_fTweenIn = LoadF32(p + uOFFSET_TWEEN_IN);
    m_fTweenOut = LoadF32(p + uOFFSET_TWEEN_OUT);
    m_bAnimatedTween = p[uOFFSET_ANIMATED_TWEEN] != 0;
    m_uAnimHash = LoadU32(p + uOFFSET_ANIM_HASH);
    m_bMoveFlag = p[uOFFSET_MOVE_FLAG] != 0;
    m_uMovementState = LoadU32(p + uOFFSET_MOVEMENT_STATE);
    m_bPlayInMovementGroup = p[uOFFSET_MOVEMENT_GROUP] != 0;
    m_uMovementSpeed = LoadU32(p + uOFFSET_MOVEMENT_SPEED);
    m_bDurationFromMove = p[uOFFSET_DURATION_FROM_MOVE] != 0;
    m_fDuration = LoadF32(p + uOFFSET_DURATION);
    return true;
}

// No length is passed in, so the caller must provide at least uSIZE writable bytes.
void Talmor_Message_MoveStart_PosAndOri::Write(u8* pucData) const
{
    Kelto_Message_MoveStart::Write(pucData);
    StoreF32(pucData + uOFFSET_POSITION, m_xTargetPosition.x);
    StoreF32(pucData + uOFFSET_POSITION + 4, m_xTargetPosition.y);
    StoreF32(pucData + uOFFSET_POSITION + 8, m_xTargetPosition.z);
    StoreU32(pucData + uOFFSET_POSITION_MODE, m_uPositionMode);
    const Kelto_Matrix_3x3& m = m_xTargetOrientation;
    // Naming the elements fixes the row order that Read expects, whatever order the matrix class
    // stores them in.
    const f32 afRows[9] = {m.e11, m.e12, m.e13, m.e21, m.e22, m.e23, m.e31, m.e32, m.e33};
    // The last pass, u = 8, writes bytes 56 to 59, right up to the orientation mode at 60.
    for (u32 u = 0; u < 9; ++u)
        StoreF32(pucData + uOFFSET_ORIENTATION + 4 * u, afRows[u]);
    StoreU32(pucData + uOFFSET_ORIENTATION_MODE, m_uOrientationMode);
    StoreBool(pucData + uOFFSET_LEAVE_AT_END, m_bLeaveAtEnd);
    StoreF32(pucData + uOFFSET_TWEEN_IN, m_fTweenIn);
    StoreF32(pucData + uOFFSET_TWEEN_OUT, m_fTweenOut);
    StoreBool(pucData + uOFFSET_ANIMATED_TWEEN, m_bAnimatedTween);
    StoreU32(pucData + uOFFSET_ANIM_HASH, m_uAnimHash);
    StoreBool(pucData + uOFFSET_MOVE_FLAG, m_bMoveFlag);
    StoreU32(pucData + uOFFSET_MOVEMENT_STATE, m_uMovementState);
    StoreBool(pucData + uOFFSET_MOVEMENT_GROUP, m_bPlayInMovementGroup);
    StoreU32(pucData + uOFFSET_MOVEMENT_SPEED, m_uMovementSpeed);
    StoreBool(pucData + uOFFSET_DURATION_FROM_MOVE, m_bDurationFromMove);
    StoreF32(pucData + uOFFSET_DURATION, m_fDuration);
}
