/*
 * Stores an emission shape in a stream, draws random points in it or on its surface, and measures
 * it. The type decides how many floats are stored, which of them count in a comparison and which
 * formula places a point. Round shapes start as a unit circle, disc, ball or sphere found by
 * repeated tries and are then scaled by the parameters, so the number of random draws varies from
 * call to call. RandomPoint works with two generators, and moving a draw from one to the other
 * changes both sequences.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

#include <cmath>

#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Volumes arrive inside level data and create messages.
Kelto_ReportLimiter s_xUnknownType;

// Single precision from this value of pi, so that measures agree wherever they are taken.
const float s_fPi = 3.1415927f;

void ReportUnknownType()
{
    KELTO_LIMITED_ASSERTF(s_xUnknownType, "%s", "Unknown volume type");
}

// Maps a unit value linearly onto the range: with limits -1 and 1, a value of 0.75 gives 0.5.
float Draw(Kelto_RandomGenerator& rxGenerator, float fMin, float fMax)
{
    return fMin + rxGenerator.GetUnitFloat() * (fMax - fMin);
}

// Points of the square from -1 to 1 are drawn until one lands in the circle, which spreads them
// evenly over the disc; about 79 in 100 pass. The draws are separate statements because the order
// in which function arguments are evaluated is not fixed, and x must come first for a repeatable
// sequence.
Kelto_Vector_2 UnitDisc(Kelto_RandomGenerator& rxGenerator)
{
    for (;;)
    {
        const float fX = Draw(rxGenerator, -1.0f, 1.0f);
        const float fY = Draw(rxGenerator, -1.0f, 1.0f);
        if (fX * fX + fY * fY <= 1.0f)
            return Kelto_Vector_2(fX, fY);
    }
}

// The lower bound keeps the division away from tiny lengths.
Kelto_Vector_2 UnitCircle(Kelto_RandomGenerator& rxGenerator)
{
    for (;;)
    {
        const float fX = Draw(rxGenerator, -1.0f, 1.0f);
        const float fY = Draw(rxGenerator, -1.0f, 1.0f);
        const float fLengthSquared = fX * fX + fY * fY;
        if (fLengthSquared >= 0.01f && fLengthSquared <= 1.0f)
        {
            const float fLength = std::sqrt(fLengthSquared);
            return Kelto_Vector_2(fX / fLength, fY / fLength);
        }
    }
}

// The same method in a cube, where only about 52 in 100 tries pass, so a point costs nearly six
// draws on average.
Kelto_Vector_3 UnitBall(Kelto_RandomGenerator& rxGenerator)
{
    for (;;)
    {
        const float fX = Draw(rxGenerator, -1.0f, 1.0f);
        const float fY = Draw(rxGenerator, -1.0f, 1.0f);
        const float fZ = Draw(rxGenerator, -1.0f, 1.0f);
        if (fX * fX + fY * fY + fZ * fZ <= 1.0f)
            return Kelto_Vector_3(fX, fY, fZ);
    }
}

// Dropping the corners of the cube before dividing keeps the directions even; normalising every
// try would crowd points towards the corners. Lengths under 0.1 (0.01 squared) are drawn again.
Kelto_Vector_3 UnitSphere(Kelto_RandomGenerator& rxGenerator)
{
    for (;;)
    {
        const float fX = Draw(rxGenerator, -1.0f, 1.0f);
        const float fY = Draw(rxGenerator, -1.0f, 1.0f);
        const float fZ = Draw(rxGenerator, -1.0f, 1.0f);
        const float fLengthSquared = fX * fX + fY * fY + fZ * fZ;
        if (fLengthSquared >= 0.01f && fLengthSquared <= 1.0f)
        {
            const float fLength = std::sqrt(fLengthSquared);
            return Kelto_Vector_3(fX / fLength, fY / fLength, fZ / fLength);
        }
    }
}
} // namespace

Kelto_PFX_Volume::Kelto_PFX_Volume() : m_uType(TYPE_NONE), m_uFlags(0), m_xBox(), m_afParameters{0.0f, 0.0f, 0.0f}
{
    m_xBox.SetZero();
}

// Read, Write and the comparison take their loop counts from here, so a new type needs its case
// here first. With -1 the loops of Write and the comparison do not run at all.
s32 Kelto_PFX_Volume::GetNumberOfFloats(u32 uType)
{
    switch (uType)
    {
    case TYPE_NONE:
        return 0;
    case TYPE_BOX:
        return 6;
    case TYPE_ONE_PARAMETER:
        return 1;
    case TYPE_TWO_PARAMETERS:
        return 2;
    case TYPE_THREE_PARAMETERS:
    case TYPE_THREE_PARAMETERS_B:
        return 3;
    default:
        return -1;
    }
}

bool Kelto_PFX_Volume::Read(Kelto_Chunk_Stream& xStream)
{
    // The type goes into a local first, so an unknown value from the stream never reaches m_uType.
    // The flags are stored at once and stay changed even when the type is refused.
    u32 uType = TYPE_NONE;
    xStream >> uType >> m_uFlags;
    const s32 iFloats = GetNumberOfFloats(uType);
    if (iFloats < 0)
    {
        KELTO_LIMITED_ASSERTF(s_xUnknownType, "%s", "Unknown volume type");
        m_uType = TYPE_NONE;
        return false;
    }
    m_uType = uType;
    // Only the storage the type uses is filled, either the box or the first floats of the array.
    // The rest keeps its earlier values.
    if (uType == TYPE_BOX)
        xStream >> m_xBox;
    else
        for (s32 i = 0; i < iFloats; ++i)
            xStream >> m_afParameters[i];
    return true;
}

void Kelto_PFX_Volume::Write(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_uType << m_uFlags;
    const s32 iFloats = GetNumberOfFloats(m_uType);
    if (m_uType == TYPE_BOX)
        xStream << m_xBox;
    else
        for (s32 i = 0; i < iFloats; ++i)
            xStream << m_afParameters[i];
}

bool Kelto_PFX_Volume::operator==(const Kelto_PFX_Volume& xOther) const
{
    if (m_uType != xOther.m_uType || m_uFlags != xOther.m_uFlags)
        return false;
    // Values the type does not use are ignored: two tori with the same flags and first two
    // parameters are equal whatever the third one holds.
    if (m_uType == TYPE_BOX)
        return m_xBox == xOther.m_xBox;
    for (s32 i = 0; i < GetNumberOfFloats(m_uType); ++i)
        if (m_afParameters[i] != xOther.m_afParameters[i])
            return false;
    return true;
}

Kelto_Vector_3 Kelto_PFX_Volume::RandomPoint(Kelto_RandomGenerator& rxGenerator, Kelto_RandomGenerator* pxFixedDrawGenerator) const
{
    Kelto_RandomGenerator& rxFixed = pxFixedDrawGenerator ? *pxFixedDrawGenerator : Kelto_Random::GetGenerator();
    const bool bSurface = (m_uFlags & FLAG_SURFACE) != 0;
    switch (m_uType)
    {
    case KELTO_PFX_VOLUME_NONE:
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    case KELTO_PFX_VOLUME_BOX:
    {
        if (!bSurface)
        {
            const float fX = Draw(rxGenerator, m_xBox.MinX, m_xBox.MaxX);
            const float fY = Draw(rxGenerator, m_xBox.MinY, m_xBox.MaxY);
            const float fZ = Draw(rxGenerator, m_xBox.MinZ, m_xBox.MaxZ);
            return Kelto_Vector_3(fX, fY, fZ);
        }
        // The pick does not weigh the faces by area. The axis of the chosen face takes its limit
        // without a draw: face 3 sets y to MaxY and draws x and z, so rxGenerator gives two values
        // here instead of three.
        const int iFace = rxFixed.GetInt(0, 5);
        Kelto_Vector_3 xPoint;
        xPoint.x = iFace == 0 ? m_xBox.MinX : iFace == 1 ? m_xBox.MaxX : Draw(rxGenerator, m_xBox.MinX, m_xBox.MaxX);
        xPoint.y = iFace == 2 ? m_xBox.MinY : iFace == 3 ? m_xBox.MaxY : Draw(rxGenerator, m_xBox.MinY, m_xBox.MaxY);
        xPoint.z = iFace == 4 ? m_xBox.MinZ : iFace == 5 ? m_xBox.MaxZ : Draw(rxGenerator, m_xBox.MinZ, m_xBox.MaxZ);
        return xPoint;
    }
    case KELTO_PFX_VOLUME_SPHERE:
        return (bSurface ? UnitSphere(rxGenerator) : UnitBall(rxGenerator)) * m_afParameters[0];
    case KELTO_PFX_VOLUME_ELLIPSOID:
    {
        const Kelto_Vector_3 xUnit = bSurface ? UnitSphere(rxGenerator) : UnitBall(rxGenerator);
        return Kelto_Vector_3(xUnit.x * m_afParameters[0], xUnit.y * m_afParameters[1], xUnit.z * m_afParameters[2]);
    }
    case KELTO_PFX_VOLUME_TORUS:
    {
        Kelto_RandomGenerator& rxGlobal = rxFixed;
        const Kelto_Vector_2 xRing = UnitCircle(rxGlobal);
        const Kelto_Vector_2 xTube = bSurface ? UnitCircle(rxGlobal) : UnitDisc(rxGlobal);
        const float fMajor = m_afParameters[0];
        const float fMinor = m_afParameters[1];
        // The ring lies in the xy plane and the tube's x points outwards from the centre. With
        // radii 5 and 1, ring (1, 0) and tube (-1, 0) give x = 5 - 1 = 4, the inner edge.
        return Kelto_Vector_3(xRing.x * fMajor + xTube.x * xRing.x * fMinor, xRing.y * fMajor + xTube.x * xRing.y * fMinor,
                              xTube.y * fMinor);
    }
    case KELTO_PFX_VOLUME_ELLIPTICAL_TORUS:
    {
        Kelto_RandomGenerator& rxGlobal = rxFixed;
        const Kelto_Vector_2 xRing = UnitCircle(rxGlobal);
        const float fRadiusX = m_afParameters[0];
        const float fRadiusY = m_afParameters[1];
        const float fMinor = m_afParameters[2];
        const Kelto_Vector_3 xCentre(xRing.x * fRadiusX, xRing.y * fRadiusY, 0.0f);
        // Swapping the radii gives the outward normal of the ellipse, which is not the direction
        // from the centre unless the radii are equal. With radii 4 and 2 and ring (0.6, 0.8) the
        // centre is (2.4, 1.6) and the normal points along (1.2, 3.2).
        Kelto_Vector_3 xNormal(xRing.x * fRadiusY, xRing.y * fRadiusX, 0.0f);
        const float fLength = std::sqrt(xNormal.x * xNormal.x + xNormal.y * xNormal.y);
        // The length is zero when both radii are; the normal then stays zero and the tube spreads
        // along z only.
        if (fLength > 0.0f)
            xNormal = xNormal * (1.0f / fLength);
        const Kelto_Vector_2 xTube = bSurface ? UnitCircle(rxGlobal) : UnitDisc(rxGlobal);
        return xCentre + Kelto_Vector_3(xTube.x * xNormal.x, xTube.x * xNormal.y, xTube.y) * fMinor;
    }
    default:
        ReportUnknownType();
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
}

float Kelto_PFX_Volume::GetVolume() const
{
    const float* pf = m_afParameters;
    switch (m_uType)
    {
    case KELTO_PFX_VOLUME_NONE:
        return 0.0f;
    case KELTO_PFX_VOLUME_BOX:
        return (m_xBox.MaxX - m_xBox.MinX) * (m_xBox.MaxY - m_xBox.MinY) * (m_xBox.MaxZ - m_xBox.MinZ);
    case KELTO_PFX_VOLUME_SPHERE:
        return 4.0f / 3.0f * s_fPi * pf[0] * pf[0] * pf[0];
    case KELTO_PFX_VOLUME_ELLIPSOID:
        return 4.0f / 3.0f * s_fPi * pf[0] * pf[1] * pf[2];
    case KELTO_PFX_VOLUME_TORUS:
        // The tube's section, pi times the minor radius squared, times the ring's length: radii 5
        // and 1 give about 98.7.
        return 2.0f * s_fPi * s_fPi * pf[0] * pf[1] * pf[1];
    case KELTO_PFX_VOLUME_ELLIPTICAL_TORUS:
        // The mean of the two radii stands in for the ring's radius, an approximation that is
        // exact when they are equal.
        return 2.0f * s_fPi * s_fPi * ((pf[0] + pf[1]) * 0.5f) * pf[2] * pf[2];
    default:
        ReportUnknownType();
        return 0.0f;
    }
}

float Kelto_PFX_Volume::GetSurfaceArea() const
{
    const float* pf = m_afParameters;
    switch (m_uType)
    {
    case KELTO_PFX_VOLUME_NONE:
        return 0.0f;
    case KELTO_PFX_VOLUME_BOX:
    {
        const float fX = m_xBox.MaxX - m_xBox.MinX;
        const float fY = m_xBox.MaxY - m_xBox.MinY;
        const float fZ = m_xBox.MaxZ - m_xBox.MinZ;
        return 2.0f * (fX * fY + fY * fZ + fZ * fX);
    }
    case KELTO_PFX_VOLUME_SPHERE:
        return 4.0f * s_fPi * pf[0] * pf[0];
    case KELTO_PFX_VOLUME_ELLIPSOID:
        // Four pi times the mean of the three products of radii, an estimate that is exact for a
        // sphere: 2, 2, 2 gives 16 pi, as the sphere case does for 2.
        return 4.0f / 3.0f * s_fPi * (pf[0] * pf[1] + pf[1] * pf[2] + pf[2] * pf[0]);
    case KELTO_PFX_VOLUME_TORUS:
        return 4.0f * s_fPi * s_fPi * pf[0] * pf[1];
    case KELTO_PFX_VOLUME_ELLIPTICAL_TORUS:
        return 4.0f * s_fPi * s_fPi * ((pf[0] + pf[1]) * 0.5f) * pf[2];
    default:
        ReportUnknownType();
        return 0.0f;
    }
}
