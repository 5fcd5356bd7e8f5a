/*
 * Loads a text's effect values from a versioned stream, compares two sets of them and holds the
 * one shared set.
 */
#include "kelto/independent/rendering/kelto_texteffectparameters.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

namespace
{
bool SameColour(const Kelto_RGBA& a, const Kelto_RGBA& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

// The reading order is the stream's format and differs from the order of the members, so it must
// not be rearranged to match them. Members that an older version lacks keep the value they had:
// the defaults in a new object, the earlier values in a reused one.
void Kelto_TextEffectParameters::Read(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion >> m_fGeneralValue >> m_bSecondEffect >> m_fSecondEffectSize >> m_bThirdEffect;
    rxStream >> m_afThirdEffectValues[0] >> m_afThirdEffectValues[1] >> m_xThirdEffectColour >> m_fThirdEffectValue;
    rxStream >> m_bFirstEffect >> m_fFirstEffectSize >> m_xFirstEffectColour;
    if (uVersion >= 1)
    {
        rxStream >> m_bFourthEffect;
        for (float& rf : m_afFourthEffectValues)
            rxStream >> rf;
        rxStream >> m_xFourthEffectColour;
    }
    if (uVersion >= 2)
        rxStream >> m_bFifthEffect;
}

// Floats are compared exactly, without tolerance, and a NaN makes an object unequal even to
// itself. A member added to the class must be added here too, or sets differing only in it count
// as equal.
bool Kelto_TextEffectParameters::operator==(const Kelto_TextEffectParameters& o) const
{
    return m_bFirstEffect == o.m_bFirstEffect && m_bSecondEffect == o.m_bSecondEffect &&
           m_bThirdEffect == o.m_bThirdEffect && m_fSecondEffectSize == o.m_fSecondEffectSize &&
           m_fFirstEffectSize == o.m_fFirstEffectSize && SameColour(m_xFirstEffectColour, o.m_xFirstEffectColour) &&
           m_afThirdEffectValues[0] == o.m_afThirdEffectValues[0] &&
           m_afThirdEffectValues[1] == o.m_afThirdEffectValues[1] &&
           SameColour(m_xThirdEffectColour, o.m_xThirdEffectColour) && m_fThirdEffectValue == o.m_fThirdEffectValue &&
           m_fGeneralValue == o.m_fGeneralValue && m_bFifthEffect == o.m_bFifthEffect &&
           m_bFourthEffect == o.m_bFourthEffect && m_afFourthEffectValues[0] == o.m_afFourthEffectValues[0] &&
           m_afFourthEffectValues[1] == o.m_afFourthEffectValues[1] &&
           m_afFourthEffectValues[2] == o.m_afFourthEffectValues[2] &&
           m_afFourthEffectValues[3] == o.m_afFourthEffectValues[3] &&
           SameColour(m_xFourthEffectColour, o.m_xFourthEffectColour);
}

// Created with the default values on the first call. Callers share a reference to this one object,
// so what one writes the others read.
Kelto_TextEffectParameters& Kelto_TextEffectParameters::GetCurrent()
{
    static Kelto_TextEffectParameters s_xCurrent;
    return s_xCurrent;
}
