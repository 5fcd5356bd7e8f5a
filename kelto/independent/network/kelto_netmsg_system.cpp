/*
 * Turns positions, directions, ranged floats and upright rotations into narrow bit fields and
 * back, losing some precision. Position widths come from one shared settings object, filled with
 * defaults on first use; the other encodings have fixed widths or take range and width from the
 * caller. For positions and upright rotations, an encode step builds the integer that the Pack
 * method writes, and the Unpack method reads the same widths in the same order before decoding. A
 * position must therefore be unpacked under the settings it was packed with.
 */
#include "kelto/independent/network/kelto_netmsg_system.h"

#include <cmath>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Both ends compute 2 pi from this single-precision pi.
const float fNETMSG_PI = 3.1415927f;
const float fNETMSG_TWO_PI = 2.0f * fNETMSG_PI;
const u32 uUPRIGHT_YAW_BITS = 15;
// Two to the power uUPRIGHT_YAW_BITS, so the two constants must change together; otherwise yaw
// steps would overflow their field or leave part of it unused.
const float fUPRIGHT_YAW_STEPS = 32768.0f;
const float fUPRIGHT_TOLERANCE = 1.0e-6f;
const float dbg_fQuatApproximationThreshold = 0.001f;
// Slack for unit vectors whose components exceed 1 through rounding; DirectionMagnitude then caps
// the excess.
const float fDIRECTION_LIMIT = 1.01f;

// The current settings with powers of two derived from them. The derived values are written
// wherever the settings are, so position checks need not recompute them.
struct CompressionState
{
    Kelto_NetMsg_CompressionSettings m_xSettings;
    float m_afIntegerBound[3];
    float m_fFractionScale;
};

CompressionState& State()
{
    // Built on the first call, so code that runs before any explicit setup already sees the
    // defaults: bounds of 512, 32 and 512.
    static CompressionState s_xState = []
    {
        CompressionState x{};
        x.m_xSettings = Kelto_NetMsg_System::GetDefaultCompressionSettings();
        x.m_afIntegerBound[0] = std::ldexp(1.0f, static_cast<int>(x.m_xSettings.m_uIntegerBitsX));
        x.m_afIntegerBound[1] = std::ldexp(1.0f, static_cast<int>(x.m_xSettings.m_uIntegerBitsY));
        x.m_afIntegerBound[2] = std::ldexp(1.0f, static_cast<int>(x.m_xSettings.m_uIntegerBitsZ));
        x.m_fFractionScale = std::ldexp(1.0f, static_cast<int>(x.m_xSettings.m_uFractionalBits));
        return x;
    }();
    return s_xState;
}

// A 32-bit shift of a u32 is undefined, so full width is handled apart.
u32 LowMask(u32 uBits) { return uBits >= 32 ? 0xFFFFFFFFu : (1u << uBits) - 1; }

// round-to-nearest(min(|c| * fScale, uLimit)) with the sign flag; NaN counts as 0.
u32 DirectionMagnitude(float fComponent, float fScale, u32 uLimit)
{
    float fScaled = std::fabs(fComponent) * fScale;
    if (!(fScaled >= 0.0f))
        fScaled = 0.0f;
    // Capping before rounding keeps the result inside its field: with scale 16 and limit 15, a
    // component of 1.0 scales to 16, is capped to 15 and floor(15.5) stays 15.
    if (fScaled > static_cast<float>(uLimit))
        fScaled = static_cast<float>(uLimit);
    return static_cast<u32>(std::floor(fScaled + 0.5f));
}
}

// With these widths x and z reach just under 512 and y just under 32, in steps of 1/64. The
// components take 16, 12 and 16 bits, 44 for a position.
Kelto_NetMsg_CompressionSettings Kelto_NetMsg_System::GetDefaultCompressionSettings()
{
    Kelto_NetMsg_CompressionSettings x;
    x.m_uIntegerBitsX = 9;
    x.m_uIntegerBitsY = 5;
    x.m_uIntegerBitsZ = 9;
    x.m_uFractionalBits = 6;
    return x;
}

bool Kelto_NetMsg_System::SetCompressionSettings(const Kelto_NetMsg_CompressionSettings& xSettings)
{
    // The sum is 64-bit so that huge widths cannot wrap round and pass the test. The extra 1 is
    // the sign bit; a whole component has to fit one u32.
    const u64 uFraction = static_cast<u64>(xSettings.m_uFractionalBits) + 1;
    const bool bValid = xSettings.m_uIntegerBitsX + uFraction <= 32 && xSettings.m_uIntegerBitsY + uFraction <= 32 &&
                        xSettings.m_uIntegerBitsZ + uFraction <= 32;
    KELTO_ASSERT(bValid, "Invalid compression settings");
    // Rejected settings leave the current ones and their derived bounds untouched.
    if (!bValid)
        return false;
    CompressionState& s = State();
    s.m_xSettings = xSettings;
    s.m_afIntegerBound[0] = std::ldexp(1.0f, static_cast<int>(xSettings.m_uIntegerBitsX));
    s.m_afIntegerBound[1] = std::ldexp(1.0f, static_cast<int>(xSettings.m_uIntegerBitsY));
    s.m_afIntegerBound[2] = std::ldexp(1.0f, static_cast<int>(xSettings.m_uIntegerBitsZ));
    s.m_fFractionScale = std::ldexp(1.0f, static_cast<int>(xSettings.m_uFractionalBits));
    return true;
}

// Returns a reference to the live settings, so a later successful SetCompressionSettings shows
// through it.
const Kelto_NetMsg_CompressionSettings& Kelto_NetMsg_System::GetCompressionSettings() { return State().m_xSettings; }

bool Kelto_NetMsg_System::IsPositionCompressible(const Kelto_Vector_3& xPosition)
{
    const CompressionState& s = State();
    const float afValue[3] = {xPosition.x, xPosition.y, xPosition.z};
    // Only the whole part counts: with the defaults 511.99 passes on x and 512 fails. The negated
    // comparison also rejects NaN.
    for (u32 u = 0; u < 3; ++u)
        if (!(std::trunc(std::fabs(afValue[u])) < s.m_afIntegerBound[u]))
            return false;
    return true;
}

// Layout from bit 0: sign, fraction, integer. With 9 and 6 bits, -3.75 gives sign 1, fraction 48
// and integer 3, so 3 << 7 | 48 << 1 | 1 = 481. The fraction is truncated, which moves the value
// towards zero by less than one step.
u32 Kelto_NetMsg_System::EncodePositionComponent(float fValue, u32 uIntegerBits, u32 uFractionalBits)
{
    const u32 uSign = fValue < 0.0f ? 1u : 0u;
    float fInteger = 0.0f;
    float fFraction = std::modf(std::fabs(fValue), &fInteger);
    // NaN fails this test and continues with fraction 0; it also fails the integer range test
    // below and takes the largest integer part.
    if (!(fFraction >= 0.0f && fFraction < 1.0f))
    {
        KELTO_ASSERT(false, "modff behaved unexpectedly");
        fFraction = 0.0f;
    }
    const u32 uFractionField = static_cast<u32>(fFraction * std::ldexp(1.0f, static_cast<int>(uFractionalBits)));
    u32 uInteger;
    if (fInteger < std::ldexp(1.0f, static_cast<int>(uIntegerBits)))
        uInteger = static_cast<u32>(fInteger);
    else
    {
        KELTO_ASSERTF(false, "Position %f out of range for NetMsg compression", static_cast<double>(fValue));
        uInteger = LowMask(uIntegerBits);
    }
    // With 31 fractional bits the shift would be 32, which is undefined; such a component has no
    // room for integer bits, so that part is 0.
    const u32 uShift = uFractionalBits + 1;
    return (uShift >= 32 ? 0u : uInteger << uShift) | (uFractionField << 1) | uSign;
}

// Reverses EncodePositionComponent: 481 with 9 and 6 bits yields integer 3, fraction 48 / 64 =
// 0.75 and a set sign bit, so -3.75.
float Kelto_NetMsg_System::DecodePositionComponent(u32 uComponent, u32 uIntegerBits, u32 uFractionalBits)
{
    const u32 uShift = uFractionalBits + 1;
    const u32 uInteger = uShift >= 32 ? 0u : (uComponent >> uShift) & LowMask(uIntegerBits);
    const u32 uFraction = (uComponent >> 1) & LowMask(uFractionalBits);
    const float fValue = static_cast<float>(uInteger) +
                         static_cast<float>(uFraction) / std::ldexp(1.0f, static_cast<int>(uFractionalBits));
    return (uComponent & 1) ? -fValue : fValue;
}

// The components carry no tags, so the x, y, z order and the widths must match UnpackPosition; a
// mismatch would also shift whatever follows in the package.
void Kelto_NetMsg_System::PackPosition(const Kelto_Vector_3& xPosition, Kelto_BitPacker& xPacker)
{
    const Kelto_NetMsg_CompressionSettings& x = GetCompressionSettings();
    xPacker.Pack(EncodePositionComponent(xPosition.x, x.m_uIntegerBitsX, x.m_uFractionalBits), x.GetBitsX());
    xPacker.Pack(EncodePositionComponent(xPosition.y, x.m_uIntegerBitsY, x.m_uFractionalBits), x.GetBitsY());
    xPacker.Pack(EncodePositionComponent(xPosition.z, x.m_uIntegerBitsZ, x.m_uFractionalBits), x.GetBitsZ());
}

void Kelto_NetMsg_System::UnpackPosition(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xPosition)
{
    const Kelto_NetMsg_CompressionSettings& x = GetCompressionSettings();
    xPosition.x = DecodePositionComponent(xReader.Unpack(x.GetBitsX()), x.m_uIntegerBitsX, x.m_uFractionalBits);
    xPosition.y = DecodePositionComponent(xReader.Unpack(x.GetBitsY()), x.m_uIntegerBitsY, x.m_uFractionalBits);
    xPosition.z = DecodePositionComponent(xReader.Unpack(x.GetBitsZ()), x.m_uIntegerBitsZ, x.m_uFractionalBits);
}

// Gives each axis 5 bits, x lowest: four of magnitude in sixteenths, then the sign. (-0.5, 0, 1)
// becomes 24 | 0 << 5 | 15 << 10 = 15384. Bit 15 stays clear.
void Kelto_NetMsg_System::PackDirectionToShort(const Kelto_Vector_3& xDirection, u16& rusOut)
{
    KELTO_ASSERT(std::fabs(xDirection.z) <= fDIRECTION_LIMIT, "fZ <= 1.01f");
    KELTO_ASSERT(std::fabs(xDirection.y) <= fDIRECTION_LIMIT, "fY <= 1.01f");
    KELTO_ASSERT(std::fabs(xDirection.x) <= fDIRECTION_LIMIT, "fX <= 1.01f");
    const float afValue[3] = {xDirection.x, xDirection.y, xDirection.z};
    u32 uOut = 0;
    for (u32 u = 0; u < 3; ++u)
    {
        const u32 uPart = DirectionMagnitude(afValue[u], 16.0f, 15) | (afValue[u] < 0.0f ? 0x10u : 0u);
        uOut |= uPart << (5 * u);
    }
    rusOut = static_cast<u16>(uOut);
}

// The result is not renormalised: a component packed as 1.0 returns as 15/16 = 0.9375, so a caller
// that needs unit length must normalise it.
void Kelto_NetMsg_System::UnpackDirectionFromShort(u16 usValue, Kelto_Vector_3& xDirection)
{
    float afValue[3];
    for (u32 u = 0; u < 3; ++u)
    {
        const u32 uPart = (usValue >> (5 * u)) & 0x1F;
        const float fMagnitude = static_cast<float>(uPart & 0xF) / 16.0f;
        afValue[u] = (uPart & 0x10) ? -fMagnitude : fMagnitude;
    }
    xDirection.x = afValue[0];
    xDirection.y = afValue[1];
    xDirection.z = afValue[2];
}

void Kelto_NetMsg_System::PackDirectionToBytes(const Kelto_Vector_3& xDirection, u8* pucOut)
{
    KELTO_ASSERT(std::fabs(xDirection.z) <= fDIRECTION_LIMIT, "fZ <= 1.01f");
    KELTO_ASSERT(std::fabs(xDirection.y) <= fDIRECTION_LIMIT, "fY <= 1.01f");
    KELTO_ASSERT(std::fabs(xDirection.x) <= fDIRECTION_LIMIT, "fX <= 1.01f");
    const float afValue[3] = {xDirection.x, xDirection.y, xDirection.z};
    for (u32 u = 0; u < 3; ++u)
        pucOut[u] = static_cast<u8>(DirectionMagnitude(afValue[u], 128.0f, 127) | (afValue[u] < 0.0f ? 0x80u : 0u));
}

void Kelto_NetMsg_System::UnpackDirectionFromBytes(const u8* pucValue, Kelto_Vector_3& xDirection)
{
    float afValue[3];
    for (u32 u = 0; u < 3; ++u)
    {
        const float fMagnitude = static_cast<float>(pucValue[u] & 0x7F) / 128.0f;
        afValue[u] = (pucValue[u] & 0x80) ? -fMagnitude : fMagnitude;
    }
    xDirection.x = afValue[0];
    xDirection.y = afValue[1];
    xDirection.z = afValue[2];
}

// Needs fMin below fMax, since the range is a divisor. Quantising truncates: 5 in [0, 10] with 8
// bits gives 127.5, stored as 127, which DecompressFloat returns as about 4.98.
u32 Kelto_NetMsg_System::CompressFloat(float fValue, float fMin, float fMax, u32 uNumBits)
{
    float fClamped = fValue;
    // Written as a negated range test so that NaN enters the branch too; it then fails the test
    // against fMax and becomes fMin.
    if (!(fValue >= fMin && fValue <= fMax))
    {
        KELTO_ASSERT(false, "float value out of range");
        fClamped = fValue > fMax ? fMax : fMin;
    }
    const float fUnit = (fClamped - fMin) / (fMax - fMin);
    KELTO_ASSERT(fUnit >= 0.0f && fUnit <= 1.0f, "float conversion to [0,1] failed");
    const u32 uSteps = LowMask(uNumBits);
    const float fScaled = fUnit * static_cast<float>(uSteps);
    // The float product can round up past the largest step when the steps
    // outnumber the float's mantissa.
    u32 uQuantised = fScaled >= 0.0f ? (fScaled < static_cast<float>(uSteps) ? static_cast<u32>(fScaled) : uSteps) : 0;
    // Keeps a small value distinct from the minimum: 0.01 in [0, 10] with 8 bits scales to 0.255
    // and would truncate to 0, so it is sent as 1. With zero bits there is no step 1 to use.
    if (uQuantised == 0 && fValue != fMin && uSteps > 0)
        uQuantised = 1;
    return uQuantised;
}

float Kelto_NetMsg_System::DecompressFloat(u32 uQuantised, float fMin, float fMax, u32 uNumBits)
{
    const u32 uSteps = LowMask(uNumBits);
    // Zero bits leave no steps, and the division below would be by zero.
    if (uSteps == 0)
        return fMin;
    const float fValue = fMin + (fMax - fMin) * static_cast<float>(uQuantised) / static_cast<float>(uSteps);
    KELTO_ASSERT(fValue >= fMin && fValue <= fMax, "float value out of range");
    return fValue;
}

// Stores the yaw as a truncated fraction of a turn in 32768 steps, with the sign of y above it. A
// quaternion and its negation are the same rotation; the sign bit lets the decoder return the one
// that was given.
u32 Kelto_NetMsg_System::EncodeUprightQuat(const Kelto_Quat& xQuat)
{
    KELTO_ASSERT(std::fabs(xQuat.x) < fUPRIGHT_TOLERANCE && std::fabs(xQuat.z) < fUPRIGHT_TOLERANCE,
                 "not an upright quat");
    Kelto_Euler_3 xEuler;
    xQuat.ToEuler(xEuler);
    KELTO_ASSERT(std::fabs(xEuler.x) < fUPRIGHT_TOLERANCE && std::fabs(xEuler.z) < fUPRIGHT_TOLERANCE,
                 "not an upright euler");
    float fYaw = xEuler.y;
    // Adding a full turn to a tiny negative yaw such as -1e-9 rounds to exactly two pi. That makes
    // 32768 steps, which fails the range test below, so uYaw keeps its 0.
    if (fYaw < 0.0f)
        fYaw += fNETMSG_TWO_PI;
    else if (fYaw >= fNETMSG_TWO_PI)
        fYaw -= fNETMSG_TWO_PI;
    const float fSteps = fYaw / fNETMSG_TWO_PI * fUPRIGHT_YAW_STEPS;
    u32 uYaw = 0;
    if (fSteps >= 0.0f && fSteps < fUPRIGHT_YAW_STEPS)
        uYaw = static_cast<u32>(fSteps);
    else
        // A full turn wraps to no turn: the 15 bits keep the same rotation.
        KELTO_ASSERT(false, "u_short overflow");
    const u32 uEncoded = ((xQuat.y < 0.0f ? 1u : 0u) << uUPRIGHT_YAW_BITS) | (uYaw & LowMask(uUPRIGHT_YAW_BITS));

    // Decodes the result at once to check it. Truncation loses less than one step, about 0.00019
    // radians, and the quaternion holds half angles, so y and w normally move by under 0.0001.
    Kelto_Quat xCheck;
    DecodeUprightQuat(uEncoded, xCheck);
    KELTO_ASSERT(std::fabs(xCheck.x) < fUPRIGHT_TOLERANCE && std::fabs(xCheck.z) < fUPRIGHT_TOLERANCE,
                 "output quat not upright");
    KELTO_ASSERT(std::fabs(xCheck.y - xQuat.y) < dbg_fQuatApproximationThreshold &&
                     std::fabs(xCheck.w - xQuat.w) < dbg_fQuatApproximationThreshold,
                 "bad quat approximation");
    return uEncoded;
}

void Kelto_NetMsg_System::DecodeUprightQuat(u32 uEncoded, Kelto_Quat& xQuat)
{
    const bool bNegative = (uEncoded >> uUPRIGHT_YAW_BITS) & 1;
    const float fYaw =
        static_cast<float>(uEncoded & LowMask(uUPRIGHT_YAW_BITS)) / fUPRIGHT_YAW_STEPS * fNETMSG_TWO_PI;
    xQuat.FromEuler(Kelto_Euler_3(0.0f, fYaw, 0.0f));
    // Negating y and w together keeps the rotation, as x and z are zero for a pure yaw. For
    // example, -0.5 radians was stored as about 5.78, whose half angle gives positive y and
    // negative w; the flip restores the original signs.
    if ((xQuat.y < 0.0f) != bNegative)
    {
        xQuat.y = -xQuat.y;
        xQuat.w = -xQuat.w;
    }
}

void Kelto_NetMsg_System::PackUprightQuat(const Kelto_Quat& xQuat, Kelto_BitPacker& xPacker)
{
    xPacker.Pack(EncodeUprightQuat(xQuat), uUPRIGHT_YAW_BITS + 1);
}

void Kelto_NetMsg_System::UnpackUprightQuat(Kelto_BitUnpacker& xReader, Kelto_Quat& xQuat)
{
    // Reads the sign and yaw as one 16-bit value, matching the single write in PackUprightQuat.
    DecodeUprightQuat(xReader.Unpack(uUPRIGHT_YAW_BITS + 1), xQuat);
}
