#ifndef TALMOR_MESSAGE_COMPRESSION_H
#define TALMOR_MESSAGE_COMPRESSION_H

// The game's compact bit encodings of message fields: GUIDs, floats in four
// magnitude classes, fixed-point positions, unit vectors, damage values and
// types, flag values and the bullet camera's path nodes. Every pack has an
// unpack twin that reads the same bits back; both ends of a connection must
// share the position settings and the damage-type table.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Kelto_Quat;
class Kelto_Vector_3;
class Talmor_BulletPathEntry;

class Talmor_MessageCompression
{
public:
    static const u32 POSITION_INTEGER_BITS_X = 9;
    static const u32 POSITION_INTEGER_BITS_Y = 7;
    static const u32 POSITION_INTEGER_BITS_Z = 9;
    static const u32 POSITION_FRACTION_BITS = 6;
    static const u32 NUM_FLAG_VALUES = 25;
    static const u32 FLAG_VALUE_BITS = 5;
    static const u32 DAMAGETYPE_BLUEPRINT_TYPE = 0x9643CB29u;
    static const u32 DAMAGETYPE_BASE_BLUEPRINT = 0x002E06D1u;

    // Set-up.
    static void SetPositionCompression();
    static void InitialiseDamageTypes();
    static void ShutdownDamageTypes();
    // The smallest b with 2^b >= n.
    static u32 BitsForCount(u32 uCount);
    static u32 GetNumDamageTypes();
    static u32 GetDamageTypeBits();

    // Damage types: hash 0 (none) is the index one past the last type.
    static u32 ConvertDamageHashToIndex(u32 uHash);
    static u32 ConvertIndexToDamageHash(u32 uIndex);

    // A word of I + F + 1 bits: sign in bit 0, the fraction truncated in bits 1 to F, the
    // integer part above. False when the integer part was out of range (it is clamped).
    static bool PackFixedPoint(float fValue, u32 uIntegerBits, u32 uFractionBits, u32& ruWord);
    static float UnpackFixedPoint(u32 uWord, u32 uFractionBits);

    static void PackBits(Kelto_BitPacker& xPacker, u32 uValue, u32 uNumBits);
    static u32 UnpackBits(Kelto_BitUnpacker& xReader, u32 uNumBits);
    static void PackBool(Kelto_BitPacker& xPacker, bool bValue);
    static bool UnpackBool(Kelto_BitUnpacker& xReader);
    static void PackOptionalU32(Kelto_BitPacker& xPacker, u32 uValue);
    static u32 UnpackOptionalU32(Kelto_BitUnpacker& xReader);
    static void PackOptionalS32(Kelto_BitPacker& xPacker, s32 iValue);
    static s32 UnpackOptionalS32(Kelto_BitUnpacker& xReader);
    static void PackU16(Kelto_BitPacker& xPacker, u32 uValue);
    static u32 UnpackU16(Kelto_BitUnpacker& xReader);
    static void PackIntPlusOne(Kelto_BitPacker& xPacker, s32 iValue);
    static s32 UnpackIntPlusOne(Kelto_BitUnpacker& xReader);
    static void PackGuid(Kelto_BitPacker& xPacker, u32 uGuid);
    static u32 UnpackGuid(Kelto_BitUnpacker& xReader);

    static float GetMaxFloat() { return 65535.0f; }
    static void PackFloat(Kelto_BitPacker& xPacker, float fValue);
    static float UnpackFloat(Kelto_BitUnpacker& xReader);
    // A value of 0 or less is sent as absent and leaves the output unchanged.
    static void PackOptionalFloat(Kelto_BitPacker& xPacker, float fValue);
    static void UnpackOptionalFloat(Kelto_BitUnpacker& xReader, float& rfValue);
    static void PackVector(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue);
    static void UnpackVector(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue);
    static void PackQuat(Kelto_BitPacker& xPacker, const Kelto_Quat& xValue);
    static void UnpackQuat(Kelto_BitUnpacker& xReader, Kelto_Quat& xValue);
    static void PackPosition(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue);
    static void UnpackPosition(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue);
    static void PackUnitVector(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue);
    static void UnpackUnitVector(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue);
    static void PackSmallFloat(Kelto_BitPacker& xPacker, float fValue);
    static float UnpackSmallFloat(Kelto_BitUnpacker& xReader);
    static void PackMediumFloat(Kelto_BitPacker& xPacker, float fValue);
    static float UnpackMediumFloat(Kelto_BitUnpacker& xReader);
    static float GetMaxDamage() { return 1023.0f; }
    static void PackDamage(Kelto_BitPacker& xPacker, float fValue);
    static float UnpackDamage(Kelto_BitUnpacker& xReader);
    static void PackWeapon(Kelto_BitPacker& xPacker, u32 uValue);
    static u32 UnpackWeapon(Kelto_BitUnpacker& xReader);
    static void PackSkinElementFlags(Kelto_BitPacker& xPacker, u32 uValue);
    static u32 UnpackSkinElementFlags(Kelto_BitUnpacker& xReader);
    static void PackDamageType(Kelto_BitPacker& xPacker, u32 uHash);
    static u32 UnpackDamageType(Kelto_BitUnpacker& xReader);
    static void PackFlagValue(Kelto_BitPacker& xPacker, u32 uValue);
    static u32 UnpackFlagValue(Kelto_BitUnpacker& xReader);
    static u32 GetFlagValue(u32 uIndex);
    // The node's position, type, body part, both flags and, by type, its GUID and wound record.
    static void PackImpact(Kelto_BitPacker& xPacker, const Talmor_BulletPathEntry& xNode);
    static void UnpackImpact(Kelto_BitUnpacker& xReader, Talmor_BulletPathEntry& xNode);

    static bool IsPositionInRange(const Kelto_Vector_3& xPosition);
    // Shortens the segment so that its end lies inside the box positions are packed in.
    static void ClampLookAtToRange(const Kelto_Vector_3& xFrom, Kelto_Vector_3& xTo);

private:
    static void PackFixedPointField(Kelto_BitPacker& xPacker, float fValue, u32 uIntegerBits, u32 uFractionBits);
    static float UnpackFixedPointField(Kelto_BitUnpacker& xReader, u32 uIntegerBits, u32 uFractionBits);
};

#endif
