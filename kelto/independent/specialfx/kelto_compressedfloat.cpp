/*
 * Turns a float into a bin number and back. Only m_uData travels through Pack and Unpack, so both
 * ends must be built with the same range and bit count, or the bin decodes to another value.
 */
#include "kelto/independent/specialfx/kelto_compressedfloat.h"

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/debugging/kelto_assert.h"

void Kelto_CompressedFloat::Compress(float fValue, bool bAssertIfOutOfRange)
{
    const u32 uNumBins = GetNumBins();
    const float fRange = m_fMax - m_fMin;
    KELTO_ASSERT(uNumBins > 2, "Kelto_CompressedFloat: Too few bins!");
    KELTO_ASSERT(fRange > 0.0f, "Kelto_CompressedFloat: Range must be positive!");
    KELTO_ASSERT((fValue >= GetMin() && fValue <= GetMax()) || !bAssertIfOutOfRange,
                 "Kelto_CompressedFloat: Float out of range!");
    // NaN lands in bin 0 rather than in a bin past the last.
    if (!(fValue > m_fMin))
        m_uData = 0;
    else if (fValue >= m_fMax)
        m_uData = uNumBins - 1;
    else
    {
        // With range 0 to 1 and 4 bits there are 14 inner bins: 0.5 gives 14 * 0.5 + 1 = 8, which
        // Decompress returns as 7.5 / 14, about 0.536, the middle of that bin.
        const float t = (fValue - m_fMin) / fRange;
        m_uData = (u32)((float)(uNumBins - 2) * t + 1.0f);
        // Rounding just below the maximum could reach the last bin, which stands for exactly
        // m_fMax.
        if (m_uData > uNumBins - 2)
            m_uData = uNumBins - 2;
    }
}

float Kelto_CompressedFloat::Decompress() const
{
    const u32 uNumBins = GetNumBins();
    KELTO_ASSERT(m_uData < uNumBins, "Kelto_CompressedFloat: Invalid bin number!");
    if (m_uData == 0)
        return m_fMin;
    if (m_uData >= uNumBins - 1)
        return m_fMax;
    return m_fMin + (((float)m_uData - 0.5f) / (float)(uNumBins - 2)) * (m_fMax - m_fMin);
}

void Kelto_CompressedFloat::Pack(Kelto_BitPacker& rxPacker) const
{
    rxPacker.Pack(m_uData, m_uNumBits);
}

void Kelto_CompressedFloat::Unpack(Kelto_BitUnpacker& rxUnpacker)
{
    m_uData = rxUnpacker.Unpack(m_uNumBits);
}
