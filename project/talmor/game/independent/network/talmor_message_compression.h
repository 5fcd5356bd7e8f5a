#ifndef TALMOR_MESSAGE_COMPRESSION_H
#define TALMOR_MESSAGE_COMPRESSION_H

// The game's compact bit encodings of message fields: GUIDs, floats in four
// magnitude classes, fixed-point positions, unit vectors, damage values and
// types, flag values and the bullet camera's path nodes. Every pack has an
// unpack twin that reads the same bits back; both ends of a connection must
// share the position settings and the damage-type table.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Quat;
class Talmor_BulletPathEntry;

// What a packed float's biased exponent (up to that of 65535.0f) decides: its class (below
// 1, 16, 512, else, with fractions of 10, 8, 6 and 4 bits) shifted to its place above the
// fixed-point word, the field's width (class bits and word), and 2^fraction. Scaling by a
// power of two is exact and the conversion truncates, which gives the word's integer and
// fraction bits in one multiply; values whose word would be 0 scale to below 1.
struct Talmor_MessageCompression_FloatExponents
{
    constexpr Talmor_MessageCompression_FloatExponents() : m_auClassBits(), m_auFieldBits(), m_afScale()
    {
        const float afScale[4] = {1024.0f, 256.0f, 64.0f, 16.0f};
        const u32 auWordBits[4] = {11, 13, 16, 21};
        for (s32 iBiased = 0; iBiased < 143; ++iBiased)
        {
            const s32 iExponent = iBiased - 127;
            const u32 uClass = iExponent < 0 ? 0 : (iExponent < 4 ? 1 : (iExponent < 9 ? 2 : 3));
            m_auClassBits[iBiased] = uClass << auWordBits[uClass];
            m_auFieldBits[iBiased] = auWordBits[uClass] + 2;
            m_afScale[iBiased] = afScale[uClass];
        }
    }
    // Three arrays rather than one of entries: each is read with the exponent as its index.
    u32 m_auClassBits[143];
    u32 m_auFieldBits[143];
    float m_afScale[143];
};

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
    // The widths a reader that walks packed records without unpacking them skips: a GUID's
    // value per class, a packed float's word per class, and a unit vector component.
    static constexpr u32 GUID_CLASS_BITS[4] = {2, 12, 18, 24};
    static constexpr u32 FLOAT_WORD_BITS[4] = {11, 13, 16, 21};
    static const u32 UNIT_INTEGER_BITS = 1;
    static const u32 UNIT_FRACTION_BITS = 6;
    // A unit vector component's word: sign, integer and fraction.
    static const u32 UNIT_WORD_BITS = 1 + UNIT_INTEGER_BITS + UNIT_FRACTION_BITS;
    // What an absent GUID unpacks as.
    static const u32 GUID_NONE = 999;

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
    // False when the wound record names more bone crossings than the bits left can hold: the
    // node then keeps no wound record and the reader is left at its end, since the bits after
    // the crossings cannot be found.
    static bool UnpackImpact(Kelto_BitUnpacker& xReader, Talmor_BulletPathEntry& xNode);

    static bool IsPositionInRange(const Kelto_Vector_3& xPosition);
    // Shortens the segment so that its end lies inside the box positions are packed in.
    static void ClampLookAtToRange(const Kelto_Vector_3& xFrom, Kelto_Vector_3& xTo);

private:
    // Per float class: the fixed-point word's width and 2^-fraction.
    static constexpr Talmor_MessageCompression_FloatExponents s_xFloatExponents{};
    static constexpr float s_afFloatUnscale[4] = {1.0f / 1024.0f, 1.0f / 256.0f, 1.0f / 64.0f, 1.0f / 16.0f};
    // Per float class: the field's width and the shift that brings it down from the top of
    // a window; the class offset scaled by 2^-fraction; and by the sign bit, the sign.
    static constexpr u32 s_auFloatFieldBits[4] = {13, 15, 18, 23};
    static constexpr u32 s_auFloatFieldShift[4] = {64 - 13, 64 - 15, 64 - 18, 64 - 23};
    static constexpr float s_afFloatClassBase[4] = {0.0f, 16.0f, 1024.0f, 196608.0f};
    static constexpr float s_afSign[2] = {1.0f, -1.0f};
    static const u32 FLOAT_MAX_BITS = 2 + 21;
    static const u32 GUID_MAX_BITS = 1 + 2 + 24;
    static const u32 POSITION_BITS_X = POSITION_INTEGER_BITS_X + POSITION_FRACTION_BITS + 1;
    static const u32 POSITION_BITS_Y = POSITION_INTEGER_BITS_Y + POSITION_FRACTION_BITS + 1;
    static const u32 POSITION_BITS_Z = POSITION_INTEGER_BITS_Z + POSITION_FRACTION_BITS + 1;
    static const u32 POSITION_BITS = POSITION_BITS_X + POSITION_BITS_Y + POSITION_BITS_Z;
    static_assert(FLOAT_MAX_BITS <= Kelto_BitUnpacker::uLONG_WINDOW_BITS &&
                      GUID_MAX_BITS <= Kelto_BitUnpacker::uLONG_WINDOW_BITS &&
                      POSITION_BITS <= Kelto_BitUnpacker::uLONG_WINDOW_BITS &&
                      2 * UNIT_WORD_BITS + 1 <= Kelto_BitUnpacker::uLONG_WINDOW_BITS,
                  "each encoding is read from one long window");

    // Four 8-bit entries in one word, entry uIndex (0 to 3) taken by a shift: no load.
    static u32 ByteEntry(u32 uEntries, u32 uIndex) { return (uEntries >> (uIndex * 8)) & 0xFFu; }

    // The word PackFixedPoint makes, without its reports, for a value whose integer part
    // is in range; false for any other value (and NaN), which takes PackFixedPoint and its
    // reports. Scaling by a power of two is exact, so truncating the scaled magnitude gives
    // the integer and fraction fields at once.
    template <u32 INTEGER_BITS, u32 FRACTION_BITS> static bool FastFixedPointWord(float fValue, u32& ruWord)
    {
        static_assert(INTEGER_BITS + FRACTION_BITS < 24, "the word must convert to a float exactly");
        const float fMagnitude = std::fabs(fValue);
        if (!(fMagnitude < static_cast<float>(1u << INTEGER_BITS)))
            return false;
        ruWord = (static_cast<u32>(fMagnitude * static_cast<float>(1u << FRACTION_BITS)) << 1) |
                 (fValue < 0.0f ? 1u : 0u);
        return true;
    }
    // UnpackFixedPoint for words of fewer than 25 bits: integer and fraction together
    // convert exactly, and scaling by the inverse power of two is exact too.
    // The sign goes straight into the float's sign bit: signs come mixed, and a branch on
    // them would be mispredicted half the time.
    static float FastFixedPointValue(u32 uWord, float fUnscale)
    {
        return SignedFixedPointValue(uWord >> 1, uWord, fUnscale);
    }
    // The magnitude's integer and fraction bits, and the sign in bit 0 of uSign.
    static float SignedFixedPointValue(u32 uMagnitude, u32 uSign, float fUnscale)
    {
        const float fMagnitude = static_cast<float>(uMagnitude) * fUnscale;
        u32 uBits;
        std::memcpy(&uBits, &fMagnitude, sizeof(uBits));
        uBits |= uSign << 31;
        float fValue;
        std::memcpy(&fValue, &uBits, sizeof(fValue));
        return fValue;
    }

    static void PackFixedPointField(Kelto_BitPacker& xPacker, float fValue, u32 uIntegerBits, u32 uFractionBits);
    static float UnpackFixedPointField(Kelto_BitUnpacker& xReader, u32 uIntegerBits, u32 uFractionBits);
    // The field-by-field forms, with the range reports: values the one-field forms below do
    // not take, and streams whose end is too near for one window.
    // Runs a field-by-field form on a copy of the reader and takes the copy's state back:
    // the reader's own address then reaches no out-of-line function, so a caller that
    // inlines the one-field form keeps the reader in registers (which is why it is always
    // inlined itself).
    template <class Fn>
    [[gnu::always_inline]] static decltype(auto) OnReaderCopy(Kelto_BitUnpacker& xReader, Fn&& fnRead)
    {
        Kelto_BitUnpacker xCopy = xReader;
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Kelto_BitUnpacker&>>)
        {
            fnRead(xCopy);
            xReader = xCopy;
        }
        else
        {
            auto xResult = fnRead(xCopy);
            xReader = xCopy;
            return xResult;
        }
    }
    [[gnu::cold]] static void PackGuidByField(Kelto_BitPacker& xPacker, u32 uGuid);
    [[gnu::cold]] static u32 UnpackGuidByField(Kelto_BitUnpacker& xReader);
    [[gnu::cold]] static void PackFloatByField(Kelto_BitPacker& xPacker, float fValue);
    [[gnu::cold]] static float UnpackFloatByField(Kelto_BitUnpacker& xReader);
    [[gnu::cold]] static void PackPositionByField(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue);
    [[gnu::cold]] static void UnpackPositionByField(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue);
    [[gnu::cold]] static void PackUnitVectorByField(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue);
    // x and y, and the sign of z.
    [[gnu::cold]] static float UnpackUnitVectorByField(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue);
};

// The fields replicated most are packed inline: one field and one window each, with the
// out-of-line forms above taking what these do not (on a stand-in of the packer and a copy
// of the reader, so that neither's own address leaves the caller). Always inlined: left to
// the compiler's weighing, a caller with many fields gets some of them as calls, which take
// its packer's or reader's address and keep their state in memory across every field.

[[gnu::always_inline]]
inline void Talmor_MessageCompression::PackGuid(Kelto_BitPacker& xPacker, u32 uGuid)
{
    if (uGuid >= (1u << 24))
    {
        xPacker.PackOnStandIn([uGuid](Kelto_BitPacker& x) { PackGuidByField(x, uGuid); });
        return;
    }
    // Present flag, class (GUIDs up to 3, 0x7FF, 0x3FFFF, 0xFFFFFF) and GUID as one field;
    // "none" is the flag alone. Selected rather than branched on: GUIDs and "none" come mixed.
    const u32 uClass = (uGuid > 3u ? 1u : 0u) + (uGuid > 0x7FFu ? 1u : 0u) + (uGuid > 0x3FFFFu ? 1u : 0u);
    const u32 uBits = ByteEntry(0x18120C02u, uClass);
    const bool bPresent = uGuid != GUID_NONE;
    const u32 uField = (1u << (uBits + 2)) | (uClass << uBits) | uGuid;
    // The widths are below 32, which lets the packer drop its test for wide fields.
    xPacker.PackFitted(bPresent ? uField : 0u, (bPresent ? uBits + 3 : 1u) & 31u);
}

[[gnu::always_inline]]
inline u32 Talmor_MessageCompression::UnpackGuid(Kelto_BitUnpacker& xReader)
{
    u64 uWindow, uLeading;
    if (!xReader.PeekLongWindow(uWindow, uLeading))
        return OnReaderCopy(xReader, [](Kelto_BitUnpacker& x) { return UnpackGuidByField(x); });
    // The field's width comes straight from its first three bits (flag and class), which
    // lead the window even before its refill, with as few steps as may be between the read
    // and the next field's position: "none" 1 bit, present 5, 15, 21 or 27. Eight byte
    // entries, the shift being the three bits times 8.
    const u32 uFieldBits =
        static_cast<u32>((0x1B150F0501010101ull >> ((uLeading >> 58) & 0x38u)) & 0xFFu);
    xReader.TakeBits(uFieldBits);
    const u32 uBits = ByteEntry(0x18120C02u, static_cast<u32>(uWindow >> 61) & 3u);
    const u32 uGuid = static_cast<u32>((uWindow << 3) >> (64u - uBits));
    return (uWindow >> 63) != 0 ? uGuid : GUID_NONE;
}

[[gnu::always_inline]]
inline void Talmor_MessageCompression::PackFloat(Kelto_BitPacker& xPacker, float fValue)
{
    u32 uBits;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    const u32 uMagnitude = uBits & 0x7FFFFFFFu;
    // Values past 65535.0f (and NaN, whose bits lie above) are reported field by field.
    if (uMagnitude > 0x477FFF00u)
    {
        xPacker.PackOnStandIn([fValue](Kelto_BitPacker& x) { PackFloatByField(x, fValue); });
        return;
    }
    const u32 uExponent = uMagnitude >> 23;
    const u32 uWord = static_cast<u32>(static_cast<s32>(std::fabs(fValue) * s_xFloatExponents.m_afScale[uExponent]));
    // Negative and not zero: the sign bit set and any other bit too, which carries into bit 32.
    const u32 uNegative = static_cast<u32>((static_cast<u64>(uBits) + 0x7FFFFFFFu) >> 32);
    const u32 uFieldBits = s_xFloatExponents.m_auFieldBits[uExponent];
    // At most 23 bits, which lets the packer drop its test for wide fields.
    if (uFieldBits > FLOAT_MAX_BITS)
        __builtin_unreachable();
    xPacker.PackFitted(s_xFloatExponents.m_auClassBits[uExponent] | (uWord << 1) | uNegative, uFieldBits);
}

[[gnu::always_inline]]
inline float Talmor_MessageCompression::UnpackFloat(Kelto_BitUnpacker& xReader)
{
    u64 uWindow, uLeading;
    if (!xReader.PeekLongWindow(uWindow, uLeading))
        return OnReaderCopy(xReader, [](Kelto_BitUnpacker& x) { return UnpackFloatByField(x); });
    // The class bits lead the field, its width and shift come from them. The field's bits
    // below its sign bit hold the class above the magnitude: converted and scaled together
    // (exactly, at most 22 bits), the class's scaled offset comes off exactly too. The
    // steps run in the floating-point units, beside the reader's.
    const u32 uClass = static_cast<u32>(uLeading >> 62);
    xReader.TakeBits(s_auFloatFieldBits[uClass]);
    const u32 uField = static_cast<u32>(uWindow >> s_auFloatFieldShift[uClass]);
    const float fMagnitude =
        static_cast<float>(static_cast<s32>(uField >> 1)) * s_afFloatUnscale[uClass] - s_afFloatClassBase[uClass];
    return fMagnitude * s_afSign[uField & 1u];
}

[[gnu::always_inline]]
inline void Talmor_MessageCompression::PackPosition(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue)
{
    // All three words as one field when every axis is in range; otherwise axis by axis
    // with the range reports.
    u32 uX, uY, uZ;
    if (FastFixedPointWord<POSITION_INTEGER_BITS_X, POSITION_FRACTION_BITS>(xValue.x, uX) &&
        FastFixedPointWord<POSITION_INTEGER_BITS_Y, POSITION_FRACTION_BITS>(xValue.y, uY) &&
        FastFixedPointWord<POSITION_INTEGER_BITS_Z, POSITION_FRACTION_BITS>(xValue.z, uZ))
    {
        xPacker.PackFitted((static_cast<u64>(uX) << (POSITION_BITS_Y + POSITION_BITS_Z)) |
                             (static_cast<u64>(uY) << POSITION_BITS_Z) | uZ,
                         POSITION_BITS);
        return;
    }
    xPacker.PackOnStandIn([&xValue](Kelto_BitPacker& x) { PackPositionByField(x, xValue); });
}

[[gnu::always_inline]]
inline void Talmor_MessageCompression::UnpackPosition(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue)
{
    u64 uWindow;
    if (!xReader.PeekLongWindow(uWindow))
    {
        OnReaderCopy(xReader, [&xValue](Kelto_BitUnpacker& x) { UnpackPositionByField(x, xValue); });
        return;
    }
    const float fUnscale = 1.0f / static_cast<float>(1u << POSITION_FRACTION_BITS);
    xReader.TakeBits(POSITION_BITS);
    xValue.x = FastFixedPointValue(static_cast<u32>(uWindow >> (64 - POSITION_BITS_X)), fUnscale);
    xValue.y = FastFixedPointValue(
        static_cast<u32>(uWindow >> (64 - POSITION_BITS_X - POSITION_BITS_Y)) & ((1u << POSITION_BITS_Y) - 1u),
        fUnscale);
    xValue.z = FastFixedPointValue(static_cast<u32>(uWindow >> (64 - POSITION_BITS)) & ((1u << POSITION_BITS_Z) - 1u),
                                   fUnscale);
}

[[gnu::always_inline]]
inline void Talmor_MessageCompression::PackUnitVector(Kelto_BitPacker& xPacker, const Kelto_Vector_3& xValue)
{
    // One test for the usual vector: unit length within 1e-4, every axis below 1.05 (so
    // x and y below 2 as well); the reports' own sites only when it fails. The conditions
    // are joined without short cuts, which would each be a branch.
    const bool bUnit = std::fabs(xValue.MagnitudeSquared() - 1.0f) < 1e-4f;
    const bool bSmall = (std::fabs(xValue.x) < 1.05f) & (std::fabs(xValue.y) < 1.05f) & (std::fabs(xValue.z) < 1.05f);
    if (!(bUnit & bSmall))
    {
        xPacker.PackOnStandIn([&xValue](Kelto_BitPacker& x) { PackUnitVectorByField(x, xValue); });
        return;
    }
    const float fScale = static_cast<float>(1u << UNIT_FRACTION_BITS);
    const u32 uX = (static_cast<u32>(std::fabs(xValue.x) * fScale) << 1) | (xValue.x < 0.0f ? 1u : 0u);
    const u32 uY = (static_cast<u32>(std::fabs(xValue.y) * fScale) << 1) | (xValue.y < 0.0f ? 1u : 0u);
    xPacker.PackFitted((uX << (UNIT_WORD_BITS + 1)) | (uY << 1) | (xValue.z >= 0.0f ? 1u : 0u),
                       2 * UNIT_WORD_BITS + 1);
}

[[gnu::always_inline]]
inline void Talmor_MessageCompression::UnpackUnitVector(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xValue)
{
    u64 uWindow;
    float fSign;
    if (xReader.PeekLongWindow(uWindow))
    {
        const float fUnscale = 1.0f / static_cast<float>(1u << UNIT_FRACTION_BITS);
        xReader.TakeBits(2 * UNIT_WORD_BITS + 1);
        xValue.x = FastFixedPointValue(static_cast<u32>(uWindow >> (64 - UNIT_WORD_BITS)), fUnscale);
        xValue.y = FastFixedPointValue(
            static_cast<u32>(uWindow >> (64 - 2 * UNIT_WORD_BITS)) & ((1u << UNIT_WORD_BITS) - 1u), fUnscale);
        fSign = (uWindow >> (63 - 2 * UNIT_WORD_BITS)) & 1u ? 1.0f : -1.0f;
    }
    else
    {
        fSign = OnReaderCopy(xReader, [&xValue](Kelto_BitUnpacker& x) { return UnpackUnitVectorByField(x, xValue); });
    }
    const float fRest = std::max(1.0f - xValue.x * xValue.x - xValue.y * xValue.y, 0.0f);
    // The sign as the float's sign bit, the same as multiplying by it: z's signs come mixed.
    const float fMagnitude = std::sqrt(fRest);
    u32 uMagnitude, uSign;
    std::memcpy(&uMagnitude, &fMagnitude, sizeof(uMagnitude));
    std::memcpy(&uSign, &fSign, sizeof(uSign));
    uMagnitude |= uSign & 0x80000000u;
    std::memcpy(&xValue.z, &uMagnitude, sizeof(uMagnitude));
}

#endif
