/*
 * Encodes and decodes the state a controlling client reports for its actor, in a bit-packed form
 * and in a plain fixed-offset record. ReadFromMessage picks the decoder by message ID. The packed
 * form has value-dependent widths, so Unpack first has GetPackedBits walk the stream with the skip
 * helpers and decodes only once that walk has reached the end. Pack, GetPackedBits and Unpack
 * therefore share one field order and one set of widths, and a change to any of them has to be
 * made in all three.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"

#include <cstring>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Widths of the compression's packings, as the reader has to know them to check a
// stream's length before it decodes anything: a unit vector is two fixed-point words of
// 1 + 6 + 1 bits and a sign; a float is a 2-bit magnitude class and its word.
const u32 uUNIT_VECTOR_BITS = 17;
// The class is read first and selects the width of the word after it, so a float takes 13 bits in
// class 0 and 23 in class 3.
const u32 uFLOAT_CLASS_BITS = 2;
const u32 auFLOAT_WORD_BITS[4] = {11, 13, 16, 21};
// Built from the compression's own constants, so changing a position width there carries over to
// the length check.
const u32 uPOSITION_BITS = (Talmor_MessageCompression::POSITION_INTEGER_BITS_X + 1) +
                           (Talmor_MessageCompression::POSITION_INTEGER_BITS_Y + 1) +
                           (Talmor_MessageCompression::POSITION_INTEGER_BITS_Z + 1) +
                           3 * Talmor_MessageCompression::POSITION_FRACTION_BITS;
// The eight flags from m_bCrouching to m_bInputFlag in Pack. A new flag has to be counted here, or
// a stream that ends just before it would pass the check.
const u32 uNUM_BOOLS = 8;
// 2 + 4 + 8 + 3 = 17 bits, all of fixed width, so they can be skipped in one step.
const u32 uTAIL_BITS = Talmor_Message_PlayerCommands::uMOVE_SPEED_BITS +
                       Talmor_Message_PlayerCommands::uCOVER_STATE_BITS + uNUM_BOOLS +
                       Talmor_Message_PlayerCommands::uTRANSITION_STANCE_BITS;
const u32 uNUM_PACKED_FLOATS = 7; // velocity, then the orientation

// Walks a packed float without decoding it; false when the stream ends inside it.
bool SkipFloat(Kelto_BitUnpacker& xReader)
{
    // Both parts are checked separately, because the word's width is unknown until the class has
    // been read.
    if (xReader.GetNumBitsRemaining() < uFLOAT_CLASS_BITS)
        return false;
    // The mask keeps the index inside the four-entry table.
    const u32 uWord = auFLOAT_WORD_BITS[xReader.Unpack(uFLOAT_CLASS_BITS) & 3u];
    if (xReader.GetNumBitsRemaining() < uWord)
        return false;
    xReader.Unpack(uWord);
    return true;
}

// Tests the whole width before consuming anything, so a failed skip leaves the reader where it
// was.
bool Skip(Kelto_BitUnpacker& xReader, u32 uBits)
{
    if (xReader.GetNumBitsRemaining() < uBits)
        return false;
    while (uBits > 0)
    {
        // One read takes at most 32 bits, so a 50-bit field goes as 32 and then 18.
        const u32 uTake = uBits < 32 ? uBits : 32;
        xReader.Unpack(uTake);
        uBits -= uTake;
    }
    return true;
}

void WriteF32(u8* pucData, f32 fValue)
{
    u32 uBits;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    // The low byte goes first whatever the host's byte order; 1.0 is stored as 00 00 80 3F.
    for (u32 u = 0; u < 4; ++u)
        pucData[u] = static_cast<u8>(uBits >> (8 * u));
}

void WriteU32(u8* pucData, u32 uValue)
{
    for (u32 u = 0; u < 4; ++u)
        pucData[u] = static_cast<u8>(uValue >> (8 * u));
}

u32 ReadU32(const u8* pucData)
{
    return static_cast<u32>(pucData[0]) | (static_cast<u32>(pucData[1]) << 8) | (static_cast<u32>(pucData[2]) << 16) |
           (static_cast<u32>(pucData[3]) << 24);
}

f32 ReadF32(const u8* pucData)
{
    const u32 uBits = ReadU32(pucData);
    f32 fValue;
    std::memcpy(&fValue, &uBits, sizeof(fValue));
    return fValue;
}

void WriteVector(u8* pucData, const Kelto_Vector_3& xValue)
{
    WriteF32(pucData, xValue.x);
    WriteF32(pucData + 4, xValue.y);
    WriteF32(pucData + 8, xValue.z);
}

Kelto_Vector_3 ReadVector(const u8* pucData)
{
    return Kelto_Vector_3(ReadF32(pucData), ReadF32(pucData + 4), ReadF32(pucData + 8));
}
} // namespace

// The defaults can be packed as they stand: the aim has unit length, the orientation is the
// identity quaternion, and the stance value 4 fits its three bits.
Talmor_Message_PlayerCommands::Talmor_Message_PlayerCommands()
    : m_xAimDirection(0.0f, 0.0f, 1.0f),
      m_xVelocity(0.0f, 0.0f, 0.0f),
      m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(0.0f, 0.0f, 0.0f, 1.0f),
      m_uMoveSpeed(0),
      m_uCoverState(0),
      m_bCrouching(false),
      m_bProne(false),
      m_bIncapacitated(false),
      m_bScoped(false),
      m_bFalling(false),
      m_bUsingBinoculars(false),
      m_bStateFlag(false),
      m_bInputFlag(false),
      m_uTransitionStance(4)
{
}

// The flag order here differs from the plain record, which puts the scope and binoculars flags
// ahead of crouching, so neither layout can be derived from the other.
void Talmor_Message_PlayerCommands::Pack(Kelto_BitPacker& xPacker) const
{
    Talmor_MessageCompression::PackUnitVector(xPacker, m_xAimDirection);
    Talmor_MessageCompression::PackVector(xPacker, m_xVelocity);
    Talmor_MessageCompression::PackPosition(xPacker, m_xPosition);
    Talmor_MessageCompression::PackQuat(xPacker, m_xOrientation);
    // Two bits hold 0 to 3; the cover state's four bits hold 0 to 15 and the transition stance's
    // three hold 0 to 7.
    Talmor_MessageCompression::PackBits(xPacker, m_uMoveSpeed, uMOVE_SPEED_BITS);
    Talmor_MessageCompression::PackBits(xPacker, m_uCoverState, uCOVER_STATE_BITS);
    Talmor_MessageCompression::PackBool(xPacker, m_bCrouching);
    Talmor_MessageCompression::PackBool(xPacker, m_bProne);
    Talmor_MessageCompression::PackBool(xPacker, m_bIncapacitated);
    Talmor_MessageCompression::PackBool(xPacker, m_bScoped);
    Talmor_MessageCompression::PackBool(xPacker, m_bFalling);
    Talmor_MessageCompression::PackBool(xPacker, m_bUsingBinoculars);
    Talmor_MessageCompression::PackBool(xPacker, m_bStateFlag);
    Talmor_MessageCompression::PackBool(xPacker, m_bInputFlag);
    Talmor_MessageCompression::PackBits(xPacker, m_uTransitionStance, uTRANSITION_STANCE_BITS);
}

// Follows Pack's order with a reader of its own and touches no record. With all seven floats in
// class 0 the result is 17 + 3 * 13 + uPOSITION_BITS + 4 * 13 + 17, which is 125 plus the
// position. A complete stream can thus never yield 0, and 0 is free to mean "too short".
u32 Talmor_Message_PlayerCommands::GetPackedBits(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize == 0)
        return 0;
    Kelto_BitUnpacker xReader(pucData, uSize);
    const u32 uTotal = xReader.GetNumBitsRemaining();
    if (!Skip(xReader, uUNIT_VECTOR_BITS))
        return 0;
    for (u32 u = 0; u < 3; ++u)
        if (!SkipFloat(xReader))
            return 0;
    if (!Skip(xReader, uPOSITION_BITS))
        return 0;
    // Starting at 3 leaves four floats, the quaternion's, because the velocity's three were walked
    // before the position.
    for (u32 u = 3; u < uNUM_PACKED_FLOATS; ++u)
        if (!SkipFloat(xReader))
            return 0;
    if (!Skip(xReader, uTAIL_BITS))
        return 0;
    // Counts what was consumed, so padding bits or surplus bytes after the last field don't add to
    // the result and don't cause a refusal.
    return uTotal - xReader.GetNumBitsRemaining();
}

Kelto_ReportLimiter& Talmor_Message_PlayerCommands::GetShortStreamReportLimiter()
{
    // One limiter for the whole process, created on the first call, so short streams from
    // different senders share the same allowance.
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}

bool Talmor_Message_PlayerCommands::Unpack(const u8* pucData, u32 uSize)
{
    // The fields' widths depend on their values, so the whole stream is walked first: a
    // short one is refused before any field is taken from it.
    if (GetPackedBits(pucData, uSize) == 0)
    {
        KELTO_LIMITED_NOTEF(GetShortStreamReportLimiter(), "Player commands: packed stream of %u bytes is too short, ignored",
                            uSize);
        return false;
    }
    // A fresh reader is needed because the length check advanced its own; this one starts again at
    // the first bit.
    Kelto_BitUnpacker xReader(pucData, uSize);
    Talmor_MessageCompression::UnpackUnitVector(xReader, m_xAimDirection);
    Talmor_MessageCompression::UnpackVector(xReader, m_xVelocity);
    Talmor_MessageCompression::UnpackPosition(xReader, m_xPosition);
    Talmor_MessageCompression::UnpackQuat(xReader, m_xOrientation);
    m_uMoveSpeed = Talmor_MessageCompression::UnpackBits(xReader, uMOVE_SPEED_BITS);
    m_uCoverState = Talmor_MessageCompression::UnpackBits(xReader, uCOVER_STATE_BITS);
    // Each flag is a single bit, so two lines swapped here would still decode without an error and
    // just exchange their meanings.
    m_bCrouching = Talmor_MessageCompression::UnpackBool(xReader);
    m_bProne = Talmor_MessageCompression::UnpackBool(xReader);
    m_bIncapacitated = Talmor_MessageCompression::UnpackBool(xReader);
    m_bScoped = Talmor_MessageCompression::UnpackBool(xReader);
    m_bFalling = Talmor_MessageCompression::UnpackBool(xReader);
    m_bUsingBinoculars = Talmor_MessageCompression::UnpackBool(xReader);
    m_bStateFlag = Talmor_MessageCompression::UnpackBool(xReader);
    m_bInputFlag = Talmor_MessageCompression::UnpackBool(xReader);
    m_uTransitionStance = Talmor_MessageCompression::UnpackBits(xReader, uTRANSITION_STANCE_BITS);
    return true;
}

// Refuses before the first byte is written, so a buffer that is too small stays as it was.
bool Talmor_Message_PlayerCommands::WritePlain(u8* pucData, u32 uSize) const
{
    if (!pucData || uSize < uPLAIN_SIZE)
        return false;
    WriteVector(pucData + uOFFSET_AIM, m_xAimDirection);
    WriteVector(pucData + uOFFSET_VELOCITY, m_xVelocity);
    WriteVector(pucData + uOFFSET_POSITION, m_xPosition);
    WriteF32(pucData + uOFFSET_ORIENTATION, m_xOrientation.x);
    WriteF32(pucData + uOFFSET_ORIENTATION + 4, m_xOrientation.y);
    WriteF32(pucData + uOFFSET_ORIENTATION + 8, m_xOrientation.z);
    WriteF32(pucData + uOFFSET_ORIENTATION + 12, m_xOrientation.w);
    // The plain form keeps the full 32 bits of the speed, cover and stance values, where the
    // packed form has 2, 4 and 3.
    WriteU32(pucData + uOFFSET_MOVE_SPEED, m_uMoveSpeed);
    WriteU32(pucData + uOFFSET_COVER_STATE, m_uCoverState);
    // The eight flags are single bytes at 60 to 67. Together they fill two words, so the stance at
    // 68 is aligned without padding.
    pucData[uOFFSET_SCOPED] = m_bScoped ? 1 : 0;
    pucData[uOFFSET_BINOCULARS] = m_bUsingBinoculars ? 1 : 0;
    pucData[uOFFSET_CROUCHING] = m_bCrouching ? 1 : 0;
    pucData[uOFFSET_PRONE] = m_bProne ? 1 : 0;
    pucData[uOFFSET_INCAPACITATED] = m_bIncapacitated ? 1 : 0;
    pucData[uOFFSET_FALLING] = m_bFalling ? 1 : 0;
    pucData[uOFFSET_STATE_FLAG] = m_bStateFlag ? 1 : 0;
    pucData[uOFFSET_INPUT_FLAG] = m_bInputFlag ? 1 : 0;
    WriteU32(pucData + uOFFSET_TRANSITION_STANCE, m_uTransitionStance);
    return true;
}

bool Talmor_Message_PlayerCommands::ReadPlain(const u8* pucData, u32 uSize)
{
    // The one length check covers every fixed offset below, the last being the stance at bytes 68
    // to 71. A refused record leaves all members unchanged.
    if (!pucData || uSize < uPLAIN_SIZE)
    {
        KELTO_NET_REPORT("Player commands: plain record of %u bytes is too short, ignored", uSize);
        return false;
    }
    m_xAimDirection = ReadVector(pucData + uOFFSET_AIM);
    m_xVelocity = ReadVector(pucData + uOFFSET_VELOCITY);
    m_xPosition = ReadVector(pucData + uOFFSET_POSITION);
    m_xOrientation = Kelto_Quat(ReadF32(pucData + uOFFSET_ORIENTATION), ReadF32(pucData + uOFFSET_ORIENTATION + 4),
                                ReadF32(pucData + uOFFSET_ORIENTATION + 8), ReadF32(pucData + uOFFSET_ORIENTATION + 12));
    m_uMoveSpeed = ReadU32(pucData + uOFFSET_MOVE_SPEED);
    m_uCoverState = ReadU32(pucData + uOFFSET_COVER_STATE);
    m_bScoped = pucData[uOFFSET_SCOPED] != 0;
    m_bUsingBinoculars = pucData[uOFFSET_BINOCULARS] != 0;
    m_bCrouching = pucData[uOFFSET_CROUCHING] != 0;
    m_bProne = pucData[uOFFSET_PRONE] != 0;
    m_bIncapacitated = pucData[uOFFSET_INCAPACITATED] != 0;
    m_bFalling = pucData[uOFFSET_FALLING] != 0;
    m_bStateFlag = pucData[uOFFSET_STATE_FLAG] != 0;
    m_bInputFlag = pucData[uOFFSET_INPUT_FLAG] != 0;
    m_uTransitionStance = ReadU32(pucData + uOFFSET_TRANSITION_STANCE);
    return true;
}

bool Talmor_Message_PlayerCommands::ReadFromMessage(const Kelto_Message& xMessage)
{
    const u8* pucData = static_cast<const u8*>(xMessage.GetConstData());
    switch (xMessage.GetID())
    {
    case TALMOR_MSGID_PLAYERCOMMANDS:
        // A message without data is passed on with size 0, so the reader itself refuses and
        // reports it.
        return ReadPlain(pucData, pucData ? xMessage.GetDataSize() : 0);
    case TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED:
        return Unpack(pucData, pucData ? xMessage.GetDataSize() : 0);
    default:
        // Another ID is not reported; the caller just learns that the record was not filled.
        return false;
    }
}
