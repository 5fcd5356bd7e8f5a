/*
 * Packs a quaternion into 32 bits in two ways and unpacks the first of them. One form stores the
 * direction of the vector part as two angles within one octant plus three signs, and recovers its
 * length from w; the other drops the largest component and quantises the rest. Both expect a unit
 * quaternion, because what is left out is rebuilt from the unit length.
 */
#include "kelto/independent/core/maths/kelto_compressedquat.h"

#include <cmath>

namespace
{
const float PI = 3.14159265358979f;
const float HALF_PI = 1.5708f;

u32 RoundToField(float fValue, u32 uMask)
{
    // The mask wraps rather than clamps, so the value must fit its field: |w| = 1 gives 1024,
    // which needs the eleventh bit.
    return static_cast<u32>(std::lround(fValue)) & uMask;
}
} // namespace

Kelto_CompressedQuat::Kelto_CompressedQuat(const Kelto_Quat& xQuat)
{
    float nx = xQuat.x;
    float ny = xQuat.y;
    float nz = xQuat.z;
    const float fLength = std::sqrt(nx * nx + ny * ny + nz * nz);
    // With no vector part the axis stays zero and both angles come out as 0, with no division by
    // zero.
    if (fLength > 0.0f)
    {
        nx /= fLength;
        ny /= fLength;
        nz /= fLength;
    }
    // q and -q are one rotation: the signs are stored for a non-negative w.
    const bool bPositiveW = xQuat.w > 0.0f;
    u32 uBits = 0;
    if (bPositiveW ? !(xQuat.x > 0.0f) : !(xQuat.x < 0.0f))
        uBits |= 1u << 31;
    if (bPositiveW ? !(xQuat.y > 0.0f) : !(xQuat.y < 0.0f))
        uBits |= 1u << 30;
    if (bPositiveW ? !(xQuat.z > 0.0f) : !(xQuat.z < 0.0f))
        uBits |= 1u << 29;
    uBits |= RoundToField(std::atan2(std::fabs(nx), std::fabs(nz)) * 512.0f / PI, 0x1FFu) << 20;
    uBits |= RoundToField(std::asin(std::fmin(std::fabs(ny), 1.0f)) * 512.0f / PI, 0x1FFu) << 11;
    uBits |= RoundToField(std::fabs(xQuat.w) * 1024.0f, 0x7FFu);
    m_uBits = uBits;
}

void Kelto_CompressedQuat::Unpak(Kelto_Quat& xOut) const
{
    const float w = static_cast<float>(m_uBits & 0x7FFu) / 1024.0f;
    // A |w| of 1023.5 / 1024 or more was rounded up to 1024 and becomes the identity; the square
    // root below then gets a positive argument.
    if (w >= 1.0f)
    {
        xOut = Kelto_Maths::IdentityQuat;
        return;
    }
    // The constructor stores pi / 2 as 256; the cap holds larger fields, which SetBits can supply,
    // at the edge of the octant.
    const float fYaw = std::fmin(static_cast<float>((m_uBits >> 20) & 0x1FFu) * PI / 512.0f, HALF_PI);
    const float fPitch = std::fmin(static_cast<float>((m_uBits >> 11) & 0x1FFu) * PI / 512.0f, HALF_PI);
    const float fScale = std::sqrt(1.0f - w * w);
    const float fFlat = std::cos(fPitch);
    float x = fFlat * std::sin(fYaw) * fScale;
    float y = std::sin(fPitch) * fScale;
    float z = fFlat * std::cos(fYaw) * fScale;
    if (m_uBits & (1u << 31))
        x = -x;
    if (m_uBits & (1u << 30))
        y = -y;
    if (m_uBits & (1u << 29))
        z = -z;
    xOut.x = x;
    xOut.y = y;
    xOut.z = z;
    xOut.w = w;
}

Kelto_CompressedQuatF::Kelto_CompressedQuatF(const Kelto_Quat& xQuat)
{
    const float afQuat[4] = {xQuat.x, xQuat.y, xQuat.z, xQuat.w};
    u32 uLargest = 0;
    for (u32 u = 1; u < 4; ++u)
    {
        if (std::fabs(afQuat[u]) > std::fabs(afQuat[uLargest]))
            uLargest = u;
    }
    // The dropped component is rebuilt as non-negative: store the rotation
    // whose largest component is positive.
    const float fSign = afQuat[uLargest] < 0.0f ? -1.0f : 1.0f;
    // Kelto_Quat::Unpak places the stored fields at k, k + 1, k + 2 and the
    // rebuilt one at k + 3 (all mod 4).
    const u32 k = (uLargest + 1) & 3;
    const float m = 1.0f / 1.4142135f;
    // The three smaller components of a unit quaternion lie within 1 / sqrt(2) of zero. An even
    // 1022 steps puts zero on field 511.
    const float fStep = (2.0f * m) / 1022.0f;
    u32 uBits = k;
    const u32 auShift[3] = {22, 12, 2};
    for (u32 u = 0; u < 3; ++u)
    {
        const float fValue = afQuat[(k + u) & 3] * fSign;
        long iField = std::lround((fValue + m) / fStep);
        if (iField < 0)
            iField = 0;
        if (iField > 1022)
            iField = 1022;
        uBits |= static_cast<u32>(iField) << auShift[u];
    }
    m_uBits = uBits;
}
