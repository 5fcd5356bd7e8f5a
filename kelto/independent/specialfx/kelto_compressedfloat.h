#ifndef KELTO_COMPRESSEDFLOAT_H
#define KELTO_COMPRESSEDFLOAT_H

// A float sent as one of 2^bits bins over a range: bin 0 is the minimum, the last bin the
// maximum, and the bins between them split the open range evenly.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;

class Kelto_CompressedFloat
{
public:
    Kelto_CompressedFloat(float fMin, float fMax, u32 uNumBits) : m_uData(0), m_fMin(fMin), m_fMax(fMax), m_uNumBits(uNumBits) {}

    void Compress(float fValue, bool bAssertIfOutOfRange = true);
    float Decompress() const;
    void Pack(Kelto_BitPacker& rxPacker) const;
    void Unpack(Kelto_BitUnpacker& rxUnpacker);

    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    u32 GetNumBins() const { return 1u << m_uNumBits; }

    u32 m_uData;

private:
    float m_fMin;
    float m_fMax;
    u32 m_uNumBits;
};

#endif
