#ifndef KELTO_NETMSG_SYSTEM_H
#define KELTO_NETMSG_SYSTEM_H

// Replicated entity state: the lossy encodings shared by the field types of
// the update descriptions and by other senders of positions and directions.
// Both ends must use the same compression settings: nothing about them
// travels on the wire.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Kelto_Quat;
class Kelto_Vector_3;

struct Kelto_NetMsg_CompressionSettings
{
    u32 m_uIntegerBitsX;
    u32 m_uIntegerBitsY;
    u32 m_uIntegerBitsZ;
    u32 m_uFractionalBits;

    // Bits of one component on each axis: integer, fraction and sign.
    u32 GetBitsX() const { return m_uIntegerBitsX + m_uFractionalBits + 1; }
    u32 GetBitsY() const { return m_uIntegerBitsY + m_uFractionalBits + 1; }
    u32 GetBitsZ() const { return m_uIntegerBitsZ + m_uFractionalBits + 1; }
};

class Kelto_NetMsg_System
{
public:
    // Positions: 9, 5 and 9 integer bits and 6 fractional bits until changed.
    static bool SetCompressionSettings(const Kelto_NetMsg_CompressionSettings& xSettings);
    static const Kelto_NetMsg_CompressionSettings& GetCompressionSettings();
    static Kelto_NetMsg_CompressionSettings GetDefaultCompressionSettings();

    static bool IsPositionCompressible(const Kelto_Vector_3& xPosition);
    // An out-of-range component is reported and sent at its axis' largest magnitude.
    static void PackPosition(const Kelto_Vector_3& xPosition, Kelto_BitPacker& xPacker);
    static void UnpackPosition(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xPosition);

    static void PackDirectionToShort(const Kelto_Vector_3& xDirection, u16& rusOut);
    static void UnpackDirectionFromShort(u16 usValue, Kelto_Vector_3& xDirection);
    static void PackDirectionToBytes(const Kelto_Vector_3& xDirection, u8* pucOut);
    static void UnpackDirectionFromBytes(const u8* pucValue, Kelto_Vector_3& xDirection);

    // A float quantised into [fMin, fMax] in uNumBits bits; a value above the
    // minimum never arrives as the minimum.
    static u32 CompressFloat(float fValue, float fMin, float fMax, u32 uNumBits);
    static float DecompressFloat(u32 uQuantised, float fMin, float fMax, u32 uNumBits);

    // A rotation about y only: a sign bit and the yaw in 15 bits.
    static void PackUprightQuat(const Kelto_Quat& xQuat, Kelto_BitPacker& xPacker);
    static void UnpackUprightQuat(Kelto_BitUnpacker& xReader, Kelto_Quat& xQuat);
    // The 16 bits PackUprightQuat writes, sign bit highest.
    static u32 EncodeUprightQuat(const Kelto_Quat& xQuat);
    static void DecodeUprightQuat(u32 uEncoded, Kelto_Quat& xQuat);

    // One position component in the settings' widths (bit 0 the sign).
    static u32 EncodePositionComponent(float fValue, u32 uIntegerBits, u32 uFractionalBits);
    static float DecodePositionComponent(u32 uComponent, u32 uIntegerBits, u32 uFractionalBits);
};

#endif
