/*
 * Packs message fields into a bit stream and reads them back, trading precision and range for
 * fewer bits. Nothing in the stream marks where a field begins, so each Unpack must read the same
 * widths in the same order as its Pack. Numbers travel as fixed-point words with the sign in the
 * lowest bit; common values such as zero or no GUID shrink to a single bit. Damage types travel as
 * an index into a table that InitialiseDamageTypes has to build first. Values too large for their
 * field are reported and clamped or cut, so the field keeps its width.
 */
#include "project/talmor/game/independent/network/talmor_message_compression.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"

namespace
{
u32 s_uNumDamageTypes = 0;
// Owned by this file and allocated by InitialiseDamageTypes. A null pointer is also the sign that
// the table has not been built.
u32* s_puHashIDs = nullptr;
u32 s_uDamageTypeBits = 0;
// Nothing sets a width for the skin-element flags, so both ends send and read none.
u32 uBitsRequired = 0;

// Must stay in ascending order, as PackFlagValue stops at the first entry that is not smaller.
// Only the index is sent, so both ends need the same list.
const u32 s_auFlagValues[Talmor_MessageCompression::NUM_FLAG_VALUES] = {
    0x80,   0x100,  0x180,  0x300,   0x400,   0x2000,  0x2800,  0x3000,  0x3200,  0x3300, 0x3400, 0x3800, 0x5000,
    0x6000, 0x7000, 0x8000, 0xC000, 0xD000, 0x10000, 0x14000, 0x20000, 0x28000, 0x2C000, 0x30000, 0x30001,
};

const u32 uGUID_NONE = Talmor_MessageCompression::GUID_NONE;
// Each limit is the largest GUID of its class and, being all ones, also the mask for it: 2, 11, 18
// and 24 bits.
const u32 auGUID_CLASS_LIMIT[4] = {3, 0x7FF, 0x3FFFF, 0xFFFFFF};

// Magnitude classes of a packed float: values below the limit take the widths.
struct FloatClass
{
    // Exclusive. The last class's limit is never compared, because the search stops there and
    // takes whatever is left.
    float fLimit;
    u32 uIntegerBits;
    u32 uFractionBits;
};
// With the sign the words come to 11, 13, 16 and 21 bits, with steps of 1/1024, 1/256, 1/64 and
// 1/16: the larger the value, the coarser it is sent. FLOAT_WORD_BITS has to match these sums.
const FloatClass s_axFloatClasses[4] = {{1.0f, 0, 10}, {16.0f, 4, 8}, {512.0f, 9, 6}, {0.0f, 16, 4}};
// Per class: the fixed-point word's width (integer, fraction, sign).
constexpr const u32 (&s_auFloatWordBits)[4] = Talmor_MessageCompression::FLOAT_WORD_BITS;
const u32 uUNIT_INTEGER_BITS = Talmor_MessageCompression::UNIT_INTEGER_BITS;
const u32 uUNIT_FRACTION_BITS = Talmor_MessageCompression::UNIT_FRACTION_BITS;
// Eight bits with the sign: magnitudes below 4 in steps of 1/32.
const u32 uMEDIUM_INTEGER_BITS = 2;
const u32 uMEDIUM_FRACTION_BITS = 5;
// Sixteen bits with the sign: magnitudes below 1024 in steps of 1/32.
const u32 uDAMAGE_INTEGER_BITS = 10;
const u32 uDAMAGE_FRACTION_BITS = 5;
const u32 uWEAPON_BITS = 3;
// Keeps a clamped point a little inside the range, since a coordinate equal to the power of two no
// longer fits the integer bits.
const float fLOOKAT_MARGIN = 0.1f;

// The word PackFixedPoint makes, without its reports, for a value whose integer part is
// in range; false for any other value (and NaN), which takes PackFixedPoint and its reports.
inline bool AnyWidthFixedPointWord(float fValue, float fIntegerLimit, float fScale, u32& ruWord)
{
    const float fMagnitude = Kelto_Maths::Abs(fValue);
    // Written as a negated "less than" so that NaN, which fails every comparison, is turned away
    // too.
    if (!(fMagnitude < fIntegerLimit))
        return false;
    // Scaling by a power of two puts integer and fraction into one number, which the cast
    // truncates towards zero. With 8 fraction bits, -2.5 becomes 640, shifted to 1280, and with
    // the sign 1281; PackFixedPoint builds the same word from 2 << 9, 128 << 1 and 1.
    ruWord = (static_cast<u32>(fMagnitude * fScale) << 1) | (fValue < 0.0f ? 1u : 0u);
    return true;
}

// UnpackFixedPoint for words of fewer than 25 bits, negated through the sign bit: signs
// come mixed, so a branch on them is a guess.
inline float AnyWidthFixedPointValue(u32 uWord, float fUnscale)
{
    // With the sign shifted out, fewer than 24 bits remain. A float holds those exactly, and
    // scaling by a power of two adds no rounding.
    const float fMagnitude = static_cast<float>(uWord >> 1) * fUnscale;
    u32 uBits;
    std::memcpy(&uBits, &fMagnitude, sizeof(uBits));
    // The shift moves the word's lowest bit into the float's sign bit and pushes the others out.
    // The magnitude is never negative, so its sign bit is clear and an OR is enough. A tiny
    // negative value that truncated to zero comes back as -0.0, which still compares equal to 0.
    uBits |= uWord << 31;
    float fValue;
    std::memcpy(&fValue, &uBits, sizeof(fValue));
    return fValue;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void Talmor_MessageCompression::SetPositionCompression()
{
    // Built from the same constants that the position packing and the range checks below use, so
    // one change of width reaches all of them.
    Kelto_NetMsg_CompressionSettings xSettings;
    xSettings.m_uIntegerBitsX = POSITION_INTEGER_BITS_X;
    xSettings.m_uIntegerBitsY = POSITION_INTEGER_BITS_Y;
    xSettings.m_uIntegerBitsZ = POSITION_INTEGER_BITS_Z;
    xSettings.m_uFractionalBits = POSITION_FRACTION_BITS;
    Kelto_NetMsg_System::SetCompressionSettings(xSettings);
}

void Talmor_MessageCompression::InitialiseDamageTypes()
{
    // A second call keeps the existing table; to build it anew, ShutdownDamageTypes has to run
    // first.
    if (s_puHashIDs)
        return;
    // A type's index is its place in this enumeration, and only the index is sent. Both machines
    // therefore need the same damage blueprints in the same order.
    s_uNumDamageTypes =
        Kelto_Blueprint_System::GetNumChildBlueprints(DAMAGETYPE_BLUEPRINT_TYPE, DAMAGETYPE_BASE_BLUEPRINT, false);
    KELTO_ASSERTF(s_uNumDamageTypes, "Suspiciously we found no damage blueprints");
    // At least one element is allocated even when no type was found, so that the pointer is
    // non-null and marks the table as built.
    s_puHashIDs = static_cast<u32*>(KELTO_ALLOCATE(sizeof(u32) * (s_uNumDamageTypes > 0 ? s_uNumDamageTypes : 1)));
    for (u32 u = 0; u < s_uNumDamageTypes; ++u)
    {
        const Kelto_Blueprint* pxBlueprint =
            Kelto_Blueprint_System::GetChildBlueprint(DAMAGETYPE_BLUEPRINT_TYPE, DAMAGETYPE_BASE_BLUEPRINT, false, u);
        // A missing blueprint keeps its place with hash 0, so the later indices do not shift. Hash
        // 0 is handled before the search, so this entry is never matched by it.
        s_puHashIDs[u] = pxBlueprint ? pxBlueprint->GetHashID() : 0;
    }
    // One more value than there are types, for "no damage type". Seven types make 8 values and 3
    // bits; eight types make 9 values and need 4.
    s_uDamageTypeBits = BitsForCount(s_uNumDamageTypes + 1);
}

void Talmor_MessageCompression::ShutdownDamageTypes()
{
    // Everything returns to the state before set-up, the null pointer included, so
    // InitialiseDamageTypes can run again.
    if (s_puHashIDs)
        KELTO_DEALLOCATE(s_puHashIDs);
    s_puHashIDs = nullptr;
    s_uNumDamageTypes = 0;
    s_uDamageTypeBits = 0;
}

u32 Talmor_MessageCompression::BitsForCount(u32 uCount)
{
    u32 uBits = 0;
    // Finds the smallest width whose power of two reaches the count: for 5 it passes 1, 2 and 4
    // and stops at 8, giving 3. Counts of 0 and 1 need no bits, and a count above 2^31 gives 32.
    while (uBits < 32 && (1ull << uBits) < uCount)
        ++uBits;
    return uBits;
}

u32 Talmor_MessageCompression::GetNumDamageTypes() { return s_uNumDamageTypes; }

u32 Talmor_MessageCompression::GetDamageTypeBits() { return s_uDamageTypeBits; }

u32 Talmor_MessageCompression::ConvertDamageHashToIndex(u32 uHash)
{
    KELTO_ASSERTF(s_puHashIDs, "Initialise not called");
    if (!s_puHashIDs)
        return 0;
    // No damage type is sent as the index just past the last type, the extra value that the field
    // width allows for.
    if (uHash == 0)
        return s_uNumDamageTypes;
    for (u32 u = 0; u < s_uNumDamageTypes; ++u)
        if (s_puHashIDs[u] == uHash)
            return u;
    KELTO_ASSERTF(false, "ConvertDamageHashToIndex failed. Damage Type Hash is: 0x%08x", uHash);
    return 0;
}

u32 Talmor_MessageCompression::ConvertIndexToDamageHash(u32 uIndex)
{
    // Reached with indices from the network, so the report is limited.
    if (!s_puHashIDs)
    {
        KELTO_NET_REPORT("Initialise not called");
        return 0;
    }
    // The index for "none" equals the count and so gives 0 here, which completes the round trip.
    // Larger indices that the bits can still spell out also give 0.
    return uIndex < s_uNumDamageTypes ? s_puHashIDs[uIndex] : 0;
}

// ---------------------------------------------------------------------------------------------
// Fixed point

bool Talmor_MessageCompression::PackFixedPoint(float fValue, u32 uIntegerBits, u32 uFractionBits, u32& ruWord)
{
    // The word holds the integer part on top, the fraction below it and the sign in bit 0. NaN
    // compares false here and is therefore sent as positive.
    const bool bNegative = fValue < 0.0f;
    float fIntegerPart = 0.0f;
    float fFractionalPart;
    // Below 2^23 a float truncates exactly through an integer, and the difference is
    // exact: the same parts as modff without the library call. Larger values, the
    // infinities and NaN take modff.
    if (Kelto_Maths::Abs(fValue) < 8388608.0f)
    {
        fIntegerPart = static_cast<float>(static_cast<s32>(fValue));
        fFractionalPart = fValue - fIntegerPart;
    }
    else
    {
        fFractionalPart = std::modf(fValue, &fIntegerPart);
    }
    if (bNegative)
    {
        // Both parts carry the sign of the value, so both are turned to leave magnitudes for the
        // unsigned casts below.
        fIntegerPart = -fIntegerPart;
        fFractionalPart = -fFractionalPart;
    }
    if (!(fFractionalPart >= 0.0f && fFractionalPart < 1.0f))
    {
        KELTO_ASSERTF(fFractionalPart >= 0.0f && fFractionalPart < 1.0f, "modff behaved unexpectedly");
        // A NaN has no fraction worth sending.
        fFractionalPart = 0.0f;
    }
    // The fraction is below 1, so the scaled result stays below 1 << uFractionBits and cannot
    // spill into the integer bits.
    const u32 uFraction = static_cast<u32>(fFractionalPart * static_cast<float>(1u << uFractionBits));
    const float fMaxInteger = static_cast<float>(1u << uIntegerBits);
    const bool bInRange = fIntegerPart < fMaxInteger;
    KELTO_ASSERTF(fIntegerPart < fMaxInteger, "Position %f out of range for NetMsg compression",
                  static_cast<double>(fValue));
    // An integer part that does not fit is set to the largest one, while the fraction stays. With
    // 4 integer and 8 fraction bits, 20.25 is sent as 15.25 and the return value is false. NaN and
    // the infinities saturate the same way, with a fraction of 0.
    const u32 uInteger = bInRange ? static_cast<u32>(fIntegerPart) : (1u << uIntegerBits) - 1u;
    ruWord = (uInteger << (uFractionBits + 1)) | (uFraction << 1) | (bNegative ? 1u : 0u);
    return bInRange;
}

float Talmor_MessageCompression::UnpackFixedPoint(u32 uWord, u32 uFractionBits)
{
    // The extra 1 steps over the sign bit. Integer and fraction are converted apart, so this also
    // serves words too wide for the single conversion in AnyWidthFixedPointValue.
    const float fInteger = static_cast<float>(uWord >> (uFractionBits + 1));
    const float fFraction =
        static_cast<float>((uWord >> 1) & ((1u << uFractionBits) - 1u)) / static_cast<float>(1u << uFractionBits);
    const float fValue = fInteger + fFraction;
    return (uWord & 1u) ? -fValue : fValue;
}

void Talmor_MessageCompression::PackFixedPointField(Kelto_BitPacker& xPacker, float fValue, u32 uIntegerBits,
                                                    u32 uFractionBits)
{
    u32 uWord = 0;
    // The quick path is tried only for narrow words. Wide ones, and values it turns away, go
    // through PackFixedPoint, which reports and saturates.
    if (uIntegerBits + uFractionBits >= 24 ||
        !AnyWidthFixedPointWord(fValue, static_cast<float>(1u << uIntegerBits),
                                static_cast<float>(1u << uFractionBits), uWord))
        PackFixedPoint(fValue, uIntegerBits, uFractionBits, uWord);
    // The width does not depend on the value, so even one that was out of range leaves the reader
    // at the right bit.
    xPacker.Pack(uWord, uIntegerBits + uFractionBits + 1);
}

float Talmor_MessageCompression::UnpackFixedPointField(Kelto_BitUnpacker& xReader, u32 uIntegerBits, u32 uFractionBits)
{
    if (uIntegerBits + uFractionBits < 24)
        return AnyWidthFixedPointValue(xReader.Unpack(uIntegerBits + uFractionBits + 1),
                                       1.0f / static_cast<float>(1u << uFractionBits));
    return UnpackFixedPoint(xReader.Unpack(uIntegerBits + uFractionBits + 1), uFractionBits);
}

// ---------------------------------------------------------------------------------------------
// Integers, flags and GUIDs

void Talmor_MessageCompression::PackBits(Kelto_BitPacker& xPacker, u32 uValue, u32 uNumBits) { xPacker.Pack(uValue, uNumBits); }

u32 Talmor_MessageCompression::UnpackBits(Kelto_BitUnpacker& xReader, u32 uNumBits) { return xReader.Unpack(uNumBits); }

void Talmor_MessageCompression::PackBool(Kelto_BitPacker& xPacker, bool bValue) { xPacker.Pack(bValue ? 1u : 0u, 1); }

bool Talmor_MessageCompression::UnpackBool(Kelto_BitUnpacker& xReader) { return xReader.Unpack(1) != 0; }

void Talmor_MessageCompression::PackOptionalU32(Kelto_BitPacker& xPacker, u32 uValue)
{
    // Zero costs 1 bit, any other value 33. The reader returns 0 for a missing value, so 0 needs
    // no further mark.
    PackBool(xPacker, uValue != 0);
    if (uValue != 0)
        xPacker.Pack(uValue, 32);
}

u32 Talmor_MessageCompression::UnpackOptionalU32(Kelto_BitUnpacker& xReader)
{
    return UnpackBool(xReader) ? xReader.Unpack(32) : 0;
}

void Talmor_MessageCompression::PackOptionalS32(Kelto_BitPacker& xPacker, s32 iValue)
{
    // Here -1 is the value that costs a single bit, while 0 is sent in full. Swapping this with
    // the U32 pair would misread the stream's meaning.
    PackBool(xPacker, iValue != -1);
    if (iValue != -1)
        xPacker.Pack(static_cast<u32>(iValue), 32);
}

s32 Talmor_MessageCompression::UnpackOptionalS32(Kelto_BitUnpacker& xReader)
{
    return UnpackBool(xReader) ? static_cast<s32>(xReader.Unpack(32)) : -1;
}

void Talmor_MessageCompression::PackU16(Kelto_BitPacker& xPacker, u32 uValue)
{
    KELTO_ASSERTF(uValue < 65536, "UInt too large");
    xPacker.Pack(uValue & 0xFFFFu, 16);
}

u32 Talmor_MessageCompression::UnpackU16(Kelto_BitUnpacker& xReader) { return xReader.Unpack(16); }

void Talmor_MessageCompression::PackIntPlusOne(Kelto_BitPacker& xPacker, s32 iValue)
{
    // Shifted by one so that -1 is stored as 0 and 65534 as 65535, the largest that fits. The
    // 64-bit sum cannot overflow, even for the largest s32.
    const s64 iStored = static_cast<s64>(iValue) + 1;
    KELTO_ASSERTF(iStored <= 65535, "Int too large");
    xPacker.Pack(static_cast<u32>(iStored) & 0xFFFFu, 16);
}

s32 Talmor_MessageCompression::UnpackIntPlusOne(Kelto_BitUnpacker& xReader)
{
    return static_cast<s32>(xReader.Unpack(16)) - 1;
}

void Talmor_MessageCompression::PackGuidByField(Kelto_BitPacker& xPacker, u32 uGuid)
{
    PackBool(xPacker, uGuid != uGUID_NONE);
    if (uGuid == uGUID_NONE)
        return;
    KELTO_ASSERTF(uGuid < (1 << 24), "PackGuid out of range");
    u32 uClass = 0;
    // Picks the smallest class that holds the GUID: 3 stays in class 0, while 2048 is above 0x7FF
    // and moves to class 2. Stopping at class 3 keeps the index inside the table.
    while (uClass < 3 && uGuid > auGUID_CLASS_LIMIT[uClass])
        ++uClass;
    xPacker.Pack(uClass, 2);
    // The mask only matters for a GUID beyond 24 bits, which would otherwise put more bits in the
    // value than its field has.
    xPacker.Pack(uGuid & auGUID_CLASS_LIMIT[uClass], Talmor_MessageCompression::GUID_CLASS_BITS[uClass]);
}

u32 Talmor_MessageCompression::UnpackGuidByField(Kelto_BitUnpacker& xReader)
{
    if (!UnpackBool(xReader))
        return uGUID_NONE;
    // Two bits name one of the four classes, so every class read is known.
    const u32 uClass = xReader.Unpack(2);
    return xReader.Unpack(Talmor_MessageCompression::GUID_CLASS_BITS[uClass & 3]);
}

void Talmor_MessageCompression::PackWeapon(Kelto_BitPacker& xPacker, u32 uValue)
{
    KELTO_ASSERTF(uValue < (1 << 3), "Weapon pack error");
    xPacker.Pack(uValue & ((1u << uWEAPON_BITS) - 1u), uWEAPON_BITS);
}

u32 Talmor_MessageCompression::UnpackWeapon(Kelto_BitUnpacker& xReader) { return xReader.Unpack(uWEAPON_BITS); }

void Talmor_MessageCompression::PackSkinElementFlags(Kelto_BitPacker& xPacker, u32 uValue)
{
    KELTO_ASSERTF(uValue < (1ull << uBitsRequired), "Skin element flags too large");
    // Shifting a u32 by 32 is undefined, so the full width is handled apart and needs no mask.
    xPacker.Pack(uBitsRequired >= 32 ? uValue : uValue & ((1u << uBitsRequired) - 1u), uBitsRequired);
}

u32 Talmor_MessageCompression::UnpackSkinElementFlags(Kelto_BitUnpacker& xReader) { return xReader.Unpack(uBitsRequired); }

void Talmor_MessageCompression::PackDamageType(Kelto_BitPacker& xPacker, u32 uHash)
{
    const u32 uIndex = ConvertDamageHashToIndex(uHash);
    xPacker.Pack(s_uDamageTypeBits >= 32 ? uIndex : uIndex & ((1u << s_uDamageTypeBits) - 1u), s_uDamageTypeBits);
}

u32 Talmor_MessageCompression::UnpackDamageType(Kelto_BitUnpacker& xReader)
{
    // The width must be the one the sender packed with, which again rests on both ends having
    // found the same number of damage types.
    return ConvertIndexToDamageHash(xReader.Unpack(s_uDamageTypeBits));
}

void Talmor_MessageCompression::PackFlagValue(Kelto_BitPacker& xPacker, u32 uValue)
{
    u32 uIndex = 0;
    // A value that is not in the table takes the next larger entry: 0x200 passes 0x180 and is sent
    // as 0x300.
    while (uIndex < NUM_FLAG_VALUES && s_auFlagValues[uIndex] < uValue)
        ++uIndex;
    // A value above the last entry takes the last entry rather than an index the reader
    // has no entry for.
    if (uIndex >= NUM_FLAG_VALUES)
        uIndex = NUM_FLAG_VALUES - 1;
    xPacker.Pack(uIndex, FLAG_VALUE_BITS);
}

u32 Talmor_MessageCompression::UnpackFlagValue(Kelto_BitUnpacker& xReader)
{
    const u32 uIndex = xReader.Unpack(FLAG_VALUE_BITS);
    // The index comes from the stream and is checked before the table is read. The 0 returned is
    // no entry of the table, so it cannot be mistaken for a sent flag value.
    if (uIndex >= NUM_FLAG_VALUES)
    {
        KELTO_NET_REPORT("UnpackFlagValue: index %u has no flag value", uIndex);
        return 0;
    }
    return s_auFlagValues[uIndex];
}

u32 Talmor_MessageCompression::GetFlagValue(u32 uIndex) { return uIndex < NUM_FLAG_VALUES ? s_auFlagValues[uIndex] : 0; }

// ---------------------------------------------------------------------------------------------
// Floats and vectors

namespace
{
// Same word as PackFixedPointField makes, with the widths fixed at compile time. The matching
// reader has no path for wide words, so integer and fraction bits together must stay below 24.
template <u32 INTEGER_BITS, u32 FRACTION_BITS> void PackFixedPointByField(Kelto_BitPacker& xPacker, float fValue)
{
    u32 uWord = 0;
    if (!AnyWidthFixedPointWord(fValue, static_cast<float>(1u << INTEGER_BITS), static_cast<float>(1u << FRACTION_BITS),
                                uWord))
        Talmor_MessageCompression::PackFixedPoint(fValue, INTEGER_BITS, FRACTION_BITS, uWord);
    xPacker.Pack(uWord, INTEGER_BITS + FRACTION_BITS + 1);
}

template <u32 INTEGER_BITS, u32 FRACTION_BITS> float UnpackFixedPointByField(Kelto_BitUnpacker& xReader)
{
    return AnyWidthFixedPointValue(xReader.Unpack(INTEGER_BITS + FRACTION_BITS + 1),
                                   1.0f / static_cast<float>(1u << FRACTION_BITS));
}

} // namespace

void Talmor_MessageCompression::PackFloatByField(Kelto_BitPacker& xPacker, float fValue)
{
    const float fMagnitude = Kelto_Maths::Abs(fValue);
    KELTO_ASSERTF(Kelto_Maths::Abs(fValue) <= GetMaxFloat(),
                  "Pack float - float our of range, do we really need to pass this large a value?");
    u32 uClass = 0;
    // The test is negated so that NaN runs on to the last class. For example, 100.3 is past 16 but
    // below 512, so it takes class 2: 100.3 * 64 truncates to 6419, which reads back as
    // 100.296875.
    while (uClass < 3 && !(fMagnitude < s_axFloatClasses[uClass].fLimit))
        ++uClass;
    xPacker.Pack(uClass, 2);
    u32 uWord = 0;
    // The class already guarantees the range for the first three; only a magnitude of 65536 or
    // more, or NaN, can saturate here.
    PackFixedPoint(fValue, s_axFloatClasses[uClass].uIntegerBits, s_axFloatClasses[uClass].uFractionBits, uWord);
    xPacker.Pack(uWord, s_auFloatWordBits[uClass]);
}

float Talmor_MessageCompression::UnpackFloatByField(Kelto_BitUnpacker& xReader)
{
    const u32 uClass = xReader.Unpack(2) & 3;
    return AnyWidthFixedPointValue(xReader.Unpack(s_auFloatWordBits[uClass]), s_afFloatUnscale[uClass]);
}

void Talmor_MessageCompression::PackPositionByField(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue)
{
    // Each axis has its own integer width but the same step, so x, y and z cannot be swapped in
    // the stream.
    PackFixedPointByField<POSITION_INTEGER_BITS_X, POSITION_FRACTION_BITS>(xPacker, xValue.x);
    PackFixedPointByField<POSITION_INTEGER_BITS_Y, POSITION_FRACTION_BITS>(xPacker, xValue.y);
    PackFixedPointByField<POSITION_INTEGER_BITS_Z, POSITION_FRACTION_BITS>(xPacker, xValue.z);
}

void Talmor_MessageCompression::UnpackPositionByField(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue)
{
    xValue.x = UnpackFixedPointByField<POSITION_INTEGER_BITS_X, POSITION_FRACTION_BITS>(xReader);
    xValue.y = UnpackFixedPointByField<POSITION_INTEGER_BITS_Y, POSITION_FRACTION_BITS>(xReader);
    xValue.z = UnpackFixedPointByField<POSITION_INTEGER_BITS_Z, POSITION_FRACTION_BITS>(xReader);
}

void Talmor_MessageCompression::PackUnitVectorByField(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue)
{
    KELTO_ASSERTF(Kelto_Maths::Abs(xValue.MagnitudeSquared() - 1.0f) < 1e-4f, "PackUnitVector: Vector must be normalised");
    KELTO_ASSERTF(Kelto_Maths::Abs(xValue.x) < 1.05f,
                  "PackUnitVector: You have set too large a vector.x in a unit vector, this isn't unit or less.");
    KELTO_ASSERTF(Kelto_Maths::Abs(xValue.y) < 1.05f,
                  "PackUnitVector: You have set too large a vectore.y in a unit vector, this isn't unit or less.");
    KELTO_ASSERTF(Kelto_Maths::Abs(xValue.z) < 1.05f,
                  "PackUnitVector: You have set too large a vector.z in a unit vector, this isn't unit or less.");
    PackFixedPointByField<uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS>(xPacker, xValue.x);
    PackFixedPointByField<uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS>(xPacker, xValue.y);
    // Only the sign of z is sent. For a unit vector its size follows from the other two: x = 0.6
    // and y = 0 leave 0.8.
    PackBool(xPacker, xValue.z >= 0.0f);
}

float Talmor_MessageCompression::UnpackUnitVectorByField(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue)
{
    xValue.x = UnpackFixedPointByField<uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS>(xReader);
    xValue.y = UnpackFixedPointByField<uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS>(xReader);
    // Returns the sign for z and leaves xValue.z untouched. The caller has to work out the size
    // from x and y and multiply it by this result.
    return UnpackBool(xReader) ? 1.0f : -1.0f;
}

void Talmor_MessageCompression::PackOptionalFloat(Kelto_BitPacker& xPacker, float fValue)
{
    // Zero, negative values and NaN all count as absent and cost one bit, so this suits only
    // quantities where they mean "not set".
    const bool bPresent = fValue > 0.0f;
    PackBool(xPacker, bPresent);
    if (bPresent)
        PackFloat(xPacker, fValue);
}

void Talmor_MessageCompression::UnpackOptionalFloat(Kelto_BitUnpacker& xReader, float& rfValue)
{
    // When nothing was sent, rfValue keeps what the caller put there, so it needs its default
    // beforehand.
    if (UnpackBool(xReader))
        rfValue = UnpackFloat(xReader);
}

void Talmor_MessageCompression::PackVector(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue)
{
    PackFloat(xPacker, xValue.x);
    PackFloat(xPacker, xValue.y);
    PackFloat(xPacker, xValue.z);
}

void Talmor_MessageCompression::UnpackVector(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue)
{
    xValue.x = UnpackFloat(xReader);
    xValue.y = UnpackFloat(xReader);
    xValue.z = UnpackFloat(xReader);
}

void Talmor_MessageCompression::PackQuat(Kelto_BitPacker& xPacker, const Kelto_Quat& xValue)
{
    PackFloat(xPacker, xValue.x);
    PackFloat(xPacker, xValue.y);
    PackFloat(xPacker, xValue.z);
    PackFloat(xPacker, xValue.w);
}

void Talmor_MessageCompression::UnpackQuat(Kelto_BitUnpacker& xReader, Kelto_Quat& xValue)
{
    xValue.x = UnpackFloat(xReader);
    xValue.y = UnpackFloat(xReader);
    xValue.z = UnpackFloat(xReader);
    xValue.w = UnpackFloat(xReader);
    // Each component was truncated to its step by itself, so the four no longer have a length of
    // exactly 1.
    xValue.Normalise();
}

void Talmor_MessageCompression::PackSmallFloat(Kelto_BitPacker& xPacker, float fValue)
{
    PackFixedPointField(xPacker, fValue, uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS);
}

float Talmor_MessageCompression::UnpackSmallFloat(Kelto_BitUnpacker& xReader)
{
    return UnpackFixedPointField(xReader, uUNIT_INTEGER_BITS, uUNIT_FRACTION_BITS);
}

void Talmor_MessageCompression::PackMediumFloat(Kelto_BitPacker& xPacker, float fValue)
{
    // For example, -1.7 becomes 54 steps of 1/32, the word 109 with its sign, and reads back as
    // -1.6875.
    PackFixedPointField(xPacker, fValue, uMEDIUM_INTEGER_BITS, uMEDIUM_FRACTION_BITS);
}

float Talmor_MessageCompression::UnpackMediumFloat(Kelto_BitUnpacker& xReader)
{
    return UnpackFixedPointField(xReader, uMEDIUM_INTEGER_BITS, uMEDIUM_FRACTION_BITS);
}

void Talmor_MessageCompression::PackDamage(Kelto_BitPacker& xPacker, float fValue)
{
    KELTO_ASSERTF(Kelto_Maths::Abs(fValue) <= GetMaxDamage(), "Too large a damage value set in damage message (%.1f limit).",
                  static_cast<double>(GetMaxDamage()));
    PackFixedPointField(xPacker, fValue, uDAMAGE_INTEGER_BITS, uDAMAGE_FRACTION_BITS);
}

float Talmor_MessageCompression::UnpackDamage(Kelto_BitUnpacker& xReader)
{
    return UnpackFixedPointField(xReader, uDAMAGE_INTEGER_BITS, uDAMAGE_FRACTION_BITS);
}

// ---------------------------------------------------------------------------------------------
// Path nodes

void Talmor_MessageCompression::PackImpact(Kelto_BitPacker& xPacker, const Talmor_BulletPathEntry& xNode)
{
    PackPosition(xPacker, xNode.m_xPosition);
    const u32 uDescriptor = xNode.m_uTypeAndFlags;
    // The widths of 3 and 7 bits are repeated as plain numbers in UnpackImpact and have to change
    // together with the masks.
    xPacker.Pack(uDescriptor & Talmor_BulletPathNode::TYPE_MASK, 3);
    xPacker.Pack((uDescriptor >> Talmor_BulletPathNode::BODYPART_SHIFT) & 0x7F, 7);
    PackBool(xPacker, (uDescriptor & Talmor_BulletPathNode::FLAG_VICTIM) != 0);
    PackBool(xPacker, (uDescriptor & Talmor_BulletPathNode::FLAG_ACTOR) != 0);
    // The type decides which fields follow. The reader takes the same branches from the type it
    // has just read, so a new kind of node needs its branch in both methods.
    const u32 uType = xNode.GetType();
    if (uType == Talmor_BulletPathNode::TYPE_HITENT || uType == Talmor_BulletPathNode::TYPE_EXITENT)
    {
        PackGuid(xPacker, xNode.m_uEntityGuid);
        // One bit says whether a wound record follows, as a node may have none.
        PackBool(xPacker, xNode.m_pxWound != nullptr);
        if (xNode.m_pxWound)
        {
            const Talmor_BulletCamVictimRecord& xRecord = *xNode.m_pxWound;
            PackPosition(xPacker, xRecord.m_xPosition);
            PackOptionalU32(xPacker, xRecord.m_uEntryMaterial);
            PackOptionalU32(xPacker, xRecord.m_uExitMaterial);
            PackOptionalU32(xPacker, xRecord.m_uCollisionType);
            PackOptionalU32(xPacker, xRecord.m_uHitRecordHash);
            // Sent by bit pattern: an id of 0 costs one bit, while -1 goes out as 0xFFFFFFFF in
            // full and the reader's cast turns it back into -1.
            PackOptionalU32(xPacker, static_cast<u32>(xRecord.m_iPartId));
            PackOptionalU32(xPacker, static_cast<u32>(xRecord.m_iExitPartId));
            xRecord.PackIntersections(xPacker);
        }
    }
    else if (uType == Talmor_BulletPathNode::TYPE_STOP || uType == Talmor_BulletPathNode::TYPE_DEFLECTION)
        PackOptionalU32(xPacker, xNode.m_uEntityGuid);
}

bool Talmor_MessageCompression::UnpackImpact(Kelto_BitUnpacker& xReader, Talmor_BulletPathEntry& xNode)
{
    UnpackPosition(xReader, xNode.m_xPosition);
    // Clears just the bits that the stream supplies, because the values read are ORed in. Other
    // flags that the caller had set in the node survive.
    u32 uDescriptor = xNode.m_uTypeAndFlags &
                      ~(Talmor_BulletPathNode::TYPE_MASK | Talmor_BulletPathNode::BODYPART_MASK |
                        Talmor_BulletPathNode::FLAG_VICTIM | Talmor_BulletPathNode::FLAG_ACTOR);
    uDescriptor |= xReader.Unpack(3);
    uDescriptor |= xReader.Unpack(7) << Talmor_BulletPathNode::BODYPART_SHIFT;
    if (UnpackBool(xReader))
        uDescriptor |= Talmor_BulletPathNode::FLAG_VICTIM;
    if (UnpackBool(xReader))
        uDescriptor |= Talmor_BulletPathNode::FLAG_ACTOR;
    // Has to be stored before GetType is asked below, since that answers from the node.
    xNode.m_uTypeAndFlags = uDescriptor;
    const u32 uType = xNode.GetType();
    if (uType == Talmor_BulletPathNode::TYPE_HITENT || uType == Talmor_BulletPathNode::TYPE_EXITENT)
    {
        xNode.m_uEntityGuid = UnpackGuid(xReader);
        if (UnpackBool(xReader))
        {
            // Belongs to this method until SetWoundRecord hands it to the node; the failure path
            // below has to delete it itself.
            Talmor_BulletCamVictimRecord* pxRecord = new Talmor_BulletCamVictimRecord;
            UnpackPosition(xReader, pxRecord->m_xPosition);
            pxRecord->m_uEntryMaterial = UnpackOptionalU32(xReader);
            pxRecord->m_uExitMaterial = UnpackOptionalU32(xReader);
            pxRecord->m_uCollisionType = UnpackOptionalU32(xReader);
            pxRecord->m_uHitRecordHash = UnpackOptionalU32(xReader);
            pxRecord->m_iPartId = static_cast<s32>(UnpackOptionalU32(xReader));
            pxRecord->m_iExitPartId = static_cast<s32>(UnpackOptionalU32(xReader));
            if (!pxRecord->UnpackIntersections(xReader))
            {
                // The crossings that should follow the count are not there, so where the bits
                // after them begin is not known: nothing more is read from this stream.
                delete pxRecord;
                xReader.SkipBits(xReader.GetNumBitsRemaining());
                // The node already has its new position, descriptor and GUID at this point but no
                // record from this stream, so a caller should not use it after false.
                return false;
            }
            xNode.SetWoundRecord(pxRecord);
        }
    }
    else if (uType == Talmor_BulletPathNode::TYPE_STOP || uType == Talmor_BulletPathNode::TYPE_DEFLECTION)
        xNode.m_uEntityGuid = UnpackOptionalU32(xReader);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Ranges

bool Talmor_MessageCompression::IsPositionInRange(const Kelto_Vector_3& xPosition)
{
    // Strictly below, matching PackFixedPoint, where an integer part equal to the power of two no
    // longer fits. NaN fails the test as well.
    return Kelto_Maths::Abs(xPosition.x) < static_cast<float>(1u << POSITION_INTEGER_BITS_X) &&
           Kelto_Maths::Abs(xPosition.y) < static_cast<float>(1u << POSITION_INTEGER_BITS_Y) &&
           Kelto_Maths::Abs(xPosition.z) < static_cast<float>(1u << POSITION_INTEGER_BITS_Z);
}

// Pulls the target back along the line from xFrom until it fits, so the direction of view is kept;
// clamping each axis by itself would turn it.
void Talmor_MessageCompression::ClampLookAtToRange(const Kelto_Vector_3& xFrom, Kelto_Vector_3& xTo)
{
    const float afLimits[3] = {static_cast<float>(1u << POSITION_INTEGER_BITS_X) - fLOOKAT_MARGIN,
                               static_cast<float>(1u << POSITION_INTEGER_BITS_Y) - fLOOKAT_MARGIN,
                               static_cast<float>(1u << POSITION_INTEGER_BITS_Z) - fLOOKAT_MARGIN};
    // The share of the way from xFrom to xTo that is kept; 1 means the target already fits.
    float fT = 1.0f;
    for (u32 uAxis = 0; uAxis < 3; ++uAxis)
    {
        const float fTo = xTo.m_afElements[uAxis];
        const float fLimit = afLimits[uAxis];
        if (fTo <= fLimit && fTo >= -fLimit)
            continue;
        const float fDenominator = fTo - xFrom.m_afElements[uAxis];
        // From and target share a coordinate outside the limit, so no point on the line between
        // them fits. The target is left as it was.
        if (fDenominator == 0.0f)
        {
            KELTO_ASSERTF(false, "Couldn't calculate a legal look at position, are we outside the world?");
            return;
        }
        const float fBound = fTo > fLimit ? fLimit : -fLimit;
        // If the limit were 100, going from 20 to 180 gives (100 - 20) / 160 = 0.5, and the
        // offsets on the other axes are halved too.
        const float fAxisT = (fBound - xFrom.m_afElements[uAxis]) / fDenominator;
        // The smallest share wins, as the point has to fit on all three axes at once.
        if (uAxis == 0 || fAxisT < fT)
            fT = fAxisT;
    }
    // Skipped when nothing was out of range, since recomputing the target could change it by
    // rounding.
    if (fT != 1.0f)
        xTo = xFrom + (xTo - xFrom) * fT;
}
