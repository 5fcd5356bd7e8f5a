/*
 * Turns debug shapes into coloured line records in a fixed-size array and replays them through the
 * debug-draw hooks. The geometry functions work out end points, the Add methods join them up, and
 * storing goes through AddLine, which returns 1 or 0 so that the shapes can return how many lines
 * fitted. RenderLines draws the stored records with scaled alpha and leaves them in place. The
 * single-frame buffer clears itself after drawing, while the timed one has Update count down a
 * delay and then a lifetime, from which Render derives the fade.
 */
#include "kelto/independent/debugging/kelto_debuglinerender.h"

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_frustum.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{

// Point arrays from here on would overflow a 32-bit byte count.
const u32 MAX_SPHERE_POINTS = 357913942u;

Kelto_Vector_3 ToVector(const Kelto_AVector3& v)
{
    return Kelto_Vector_3(v.x, v.y, v.z);
}

} // namespace

// Bits 0, 1 and 2 of a corner number select x, y and z, so the two ends of an edge differ in one
// bit: 2 and 6 differ in bit 2, an edge along z. If the buffer fills up part-way, the later edges
// are the ones lost.
const u8 KELTO_DEBUG_BOX_EDGES[12][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}, {0, 4}, {2, 6},
                                         {3, 7}, {1, 5}, {4, 6}, {6, 7}, {7, 5}, {5, 4}};
const u8 KELTO_DEBUG_OBB_EDGES[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                         {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

int Kelto_DebugGeometry_Arrow(const Kelto_Vector_3& s, const Kelto_Vector_3& e, float p, float x,
                              Kelto_Vector_3 axLines[14])
{
    Kelto_Vector_3 d = e - s;
    const float fLength = d.Normalise();
    // The point b lies the fraction p back from the tip: an arrow 8 long with p = 0.125 has its
    // head start at 7 and, through k below, spread by up to 1.
    const Kelto_Vector_3 b = e * (1.0f - p) + s * p;
    // A mostly vertical arrow takes z as its helper axis, since a cross product with a nearly
    // parallel one would be close to zero. The side vectors are not normalised; this choice keeps
    // their length between about 0.7 and 1.
    const Kelto_Vector_3 up = std::fabs(d.y) > 0.707f ? Kelto_Vector_3(0.0f, 0.0f, 1.0f) : Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    const Kelto_Vector_3 side1 = d ^ up;
    const Kelto_Vector_3 side2 = side1 ^ d;
    int iLines = 0;
    auto Line = [&](const Kelto_Vector_3& a, const Kelto_Vector_3& c) {
        axLines[iLines * 2] = a;
        axLines[iLines * 2 + 1] = c;
        ++iLines;
    };
    if (x > 0.0f)
    {
        // This form gives 3 + 4 = 7 lines, which fills the 14 points of axLines; without a cross
        // there are 5. The shaft starts x behind s to form the third arm of the cross.
        Line(s - d * x, e);
        Line(s - side1 * x, s + side1 * x);
        Line(s - side2 * x, s + side2 * x);
    }
    else
        Line(s, e);
    const float k = fLength * p;
    Line(b + side1 * k, e);
    Line(b - side1 * k, e);
    Line(b + side2 * k, e);
    Line(b - side2 * k, e);
    return iLines;
}

void Kelto_DebugGeometry_BoxCorners(const Kelto_Vector_3& rxMin, const Kelto_Vector_3& rxMax,
                                    const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxOrientation,
                                    Kelto_Vector_3 axCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // Corner 5, binary 101, takes maximum x, minimum y and maximum z. It is rotated about the
        // box's local origin before the position is added.
        const Kelto_Vector_3 xCorner((i & 1) ? rxMax.x : rxMin.x, (i & 2) ? rxMax.y : rxMin.y,
                                     (i & 4) ? rxMax.z : rxMin.z);
        axCorners[i] = xCorner * rxOrientation + rxPosition;
    }
}

void Kelto_DebugGeometry_OBBCorners(const Kelto_AVector3& rxCentre, const Kelto_AVector3& rxHalfExtents,
                                    const Kelto_AMatrix3x3& rxRows, Kelto_AVector3 axCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // Here a set bit picks the negative side, so corner 0 is all positive, the reverse of
        // Kelto_DebugGeometry_BoxCorners.
        const Kelto_AVector3 xOffset((i & 1) ? -rxHalfExtents.x : rxHalfExtents.x,
                                     (i & 2) ? -rxHalfExtents.y : rxHalfExtents.y,
                                     (i & 4) ? -rxHalfExtents.z : rxHalfExtents.z);
        axCorners[i] = rxCentre + xOffset * rxRows;
    }
}

Kelto_DebugLineRender::Kelto_DebugLineRender(u32 uCapacity)
    : m_uNumLines(0), m_uMaxLines(0), m_pxLines(nullptr), m_uUnused(0)
{
    if (uCapacity < KELTO_DEBUGLINES_MAX_CAPACITY)
        m_pxLines = KELTO_NEW Kelto_DebugLineRecord[uCapacity];
    // A buffer without its array runs out at its first line.
    if (m_pxLines)
        m_uMaxLines = uCapacity;
}

Kelto_DebugLineRender::~Kelto_DebugLineRender()
{
    delete[] m_pxLines;
}

void Kelto_DebugLineRender::Clear()
{
    m_uNumLines = 0;
}

int Kelto_DebugLineRender::AddLine(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB)
{
    // A full buffer drops the line, so a shape can be stored in part; the return value tells the
    // caller.
    if (m_uNumLines >= m_uMaxLines)
    {
        KELTO_ASSERT(false, "Run out of single-lines for debugging.");
        return 0;
    }
    m_pxLines[m_uNumLines++] = {rxStart, rxEnd, uARGB};
    return 1;
}

int Kelto_DebugLineRender::AddLine(const Kelto_AVector3& rxStart, const Kelto_AVector3& rxEnd, u32 uARGB)
{
    return AddLine(ToVector(rxStart), ToVector(rxEnd), uARGB);
}

void Kelto_DebugLineRender::RenderLines(float fAlphaFactor)
{
    const Kelto_DebugDrawHooks& rxHooks = Kelto_DebugDraw_GetHooks();
    for (u32 u = 0; u < m_uNumLines; ++u)
    {
        const Kelto_DebugLineRecord& rxLine = m_pxLines[u];
        // A factor above 1 (a timed buffer with more time left than its fade) would carry
        // the alpha out of its byte.
        const long lAlpha = std::lround((float)(rxLine.uARGB >> 24) * fAlphaFactor);
        const u32 uAlpha = lAlpha < 0 ? 0u : (lAlpha > 255 ? 255u : (u32)lAlpha);
        // Alpha 128 with factor 0.5 becomes 64, and the colour bits are kept. The stored record is
        // not changed, so a later call scales from the original alpha again.
        const u32 uARGB = (uAlpha << 24) + (rxLine.uARGB & 0xFFFFFFu);
        rxHooks.pfnLine(rxLine.xStart, rxLine.xEnd, uARGB);
    }
}

int Kelto_DebugLineRender::AddArrow(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB,
                                    float fHeadProportion, float fCrossSize)
{
    Kelto_Vector_3 axLines[14];
    const int iLines = Kelto_DebugGeometry_Arrow(rxStart, rxEnd, fHeadProportion, fCrossSize, axLines);
    int iStored = 0;
    for (int i = 0; i < iLines; ++i)
        iStored += AddLine(axLines[i * 2], axLines[i * 2 + 1], uARGB);
    return iStored;
}

int Kelto_DebugLineRender::AddArrow(const Kelto_AVector3& rxStart, const Kelto_AVector3& rxEnd, u32 uARGB,
                                    float fHeadProportion, float fCrossSize)
{
    return AddArrow(ToVector(rxStart), ToVector(rxEnd), uARGB, fHeadProportion, fCrossSize);
}

namespace
{

int AddAxisArrows(Kelto_DebugLineRender& rxLines, const Kelto_Vector_3& rxPosition, const Kelto_Vector_3 axAxes[3],
                  float fAlpha)
{
    const u32 uAlpha = (u32)std::lround(255.0f * fAlpha) << 24;
    static const u32 COLOURS[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    int iStored = 0;
    // The arrows run through the position from minus to plus the axis, so a unit axis gives a
    // length of 2 and a head of 0.25.
    for (int i = 0; i < 3; ++i)
        iStored += rxLines.AddArrow(rxPosition - axAxes[i], rxPosition + axAxes[i], uAlpha | COLOURS[i], 0.125f, 0.0f);
    return iStored;
}

} // namespace

int Kelto_DebugLineRender::AddAxes(const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& m, float fScale,
                                   float fAlpha)
{
    const Kelto_Vector_3 axAxes[3] = {m.GetColumn0() * fScale, m.GetColumn1() * fScale, m.GetColumn2() * fScale};
    return AddAxisArrows(*this, rxPosition, axAxes, fAlpha);
}

int Kelto_DebugLineRender::AddAxes(const Kelto_AVector3& rxPosition, const Kelto_AMatrix3x3& m, float fScale,
                                   float fAlpha)
{
    Kelto_Vector_3 axAxes[3];
    // The axes are the rows of this matrix type, where the overload above reads columns.
    for (unsigned uRow = 0; uRow < 3; ++uRow)
        axAxes[uRow] = Kelto_Vector_3(m.GetElement(uRow, 0), m.GetElement(uRow, 1), m.GetElement(uRow, 2)) * fScale;
    return AddAxisArrows(*this, ToVector(rxPosition), axAxes, fAlpha);
}

int Kelto_DebugLineRender::AddCross(const Kelto_Vector_3& q, u32 uARGB, float z)
{
    return AddLine(q + Kelto_Vector_3(z, 0.0f, 0.0f), q - Kelto_Vector_3(z, 0.0f, 0.0f), uARGB) +
           AddLine(q + Kelto_Vector_3(0.0f, z, 0.0f), q - Kelto_Vector_3(0.0f, z, 0.0f), uARGB) +
           AddLine(q + Kelto_Vector_3(0.0f, 0.0f, z), q - Kelto_Vector_3(0.0f, 0.0f, z), uARGB);
}

int Kelto_DebugLineRender::AddCylinder(const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation,
                                       float r, float h, u32 uARGB, u32 n)
{
    auto Place = [&](float fX, float fY, float fZ) {
        return ToVector(rxOrientation.RotateVectorAligned(Kelto_AVector3(fX, fY, fZ))) + rxPosition;
    };
    // The position is the centre of the base, and local y runs from 0 to h. These first points are
    // those for angle 0, so the step i = n comes back to them, up to rounding, and closes the
    // ring. With n = 12 there are 36 lines; n = 0 stores none.
    Kelto_Vector_3 xPrevBottom = Place(0.0f, 0.0f, r);
    Kelto_Vector_3 xPrevTop = Place(0.0f, h, r);
    int iStored = 0;
    for (u32 i = 1; i <= n; ++i)
    {
        const float a = (float)i * Kelto_Maths::TwoPi / (float)n;
        const Kelto_Vector_3 xBottom = Place(r * std::sin(a), 0.0f, r * std::cos(a));
        const Kelto_Vector_3 xTop = Place(r * std::sin(a), h, r * std::cos(a));
        iStored += AddLine(xPrevBottom, xBottom, uARGB);
        iStored += AddLine(xBottom, xTop, uARGB);
        iStored += AddLine(xTop, xPrevTop, uARGB);
        xPrevBottom = xBottom;
        xPrevTop = xTop;
    }
    return iStored;
}

int Kelto_DebugLineRender::AddBox(const Kelto_Bounding_Box& rxBox, const Kelto_Vector_3& rxPosition,
                                  const Kelto_Matrix_3x3& rxOrientation, u32 uARGB)
{
    Kelto_Vector_3 axCorners[8];
    Kelto_DebugGeometry_BoxCorners(Kelto_Vector_3(rxBox.MinX, rxBox.MinY, rxBox.MinZ),
                                   Kelto_Vector_3(rxBox.MaxX, rxBox.MaxY, rxBox.MaxZ), rxPosition, rxOrientation,
                                   axCorners);
    int iStored = 0;
    for (const u8* puEdge : KELTO_DEBUG_BOX_EDGES)
        iStored += AddLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return iStored;
}

int Kelto_DebugLineRender::AddFrustum(const Kelto_Frustum& rxFrustum, const Kelto_Vector_3& rxPosition,
                                      const Kelto_Matrix_3x3& rxOrientation, u32 uARGB)
{
    // These pairs need GetCorners to fill one face in 0 to 3 and the opposite one in 4 to 7, in
    // matching order.
    static const u8 s_aauEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                         {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    Kelto_Vector_3 axCorners[8];
    rxFrustum.GetCorners(axCorners, rxOrientation, rxPosition);
    int iStored = 0;
    for (const u8* puEdge : s_aauEdges)
        iStored += AddLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return iStored;
}

int Kelto_DebugLineRender::AddOBB(const Kelto_OBB& rxBox, u32 uARGB)
{
    Kelto_AVector3 axCorners[8];
    Kelto_DebugGeometry_OBBCorners(rxBox.GetCentre(), rxBox.GetHalfExtents(), rxBox.GetOrientation(), axCorners);
    int iStored = 0;
    for (const u8* puEdge : KELTO_DEBUG_OBB_EDGES)
        iStored += AddLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return iStored;
}

int Kelto_DebugLineRender::AddSphere(const Kelto_Vector_3& c, float r, u32 uARGB, u32 S, u32 R)
{
    if (S == 0 || R == 0)
        return 0;
    // 64-bit arithmetic keeps a large S and R from wrapping before the limit test. At 12 bytes a
    // point, 357913941 points still fit a 32-bit byte count.
    const u64 uPoints = (u64)S * ((u64)R + 1);
    if (uPoints >= MAX_SPHERE_POINTS)
        return 0;
    Kelto_Vector_3* pxPoints = KELTO_NEW Kelto_Vector_3[(size_t)uPoints];
    if (!pxPoints)
        return 0;
    for (u32 i = 0; i <= R; ++i)
    {
        const float t = (float)i * Kelto_Maths::Pi / (float)R;
        for (u32 j = 0; j < S; ++j)
        {
            const float a = (float)j * Kelto_Maths::TwoPi / (float)S;
            pxPoints[i * S + j] = Kelto_Vector_3(c.x + r * std::sin(t) * std::sin(a), c.y + r * std::cos(t),
                                                 c.z + r * std::sin(t) * std::cos(a));
        }
    }
    int iStored = 0;
    // Rows 0 and R are skipped because their points coincide at the poles. The modulo joins the
    // last point of a ring to its first. S = 8 and R = 4 give 24 ring lines here and 32
    // pole-to-pole lines below.
    for (u32 i = 1; i < R; ++i)
        for (u32 j = 0; j < S; ++j)
            iStored += AddLine(pxPoints[i * S + j], pxPoints[i * S + (j + 1) % S], uARGB);
    for (u32 j = 0; j < S; ++j)
        for (u32 i = 0; i < R; ++i)
            iStored += AddLine(pxPoints[i * S + j], pxPoints[(i + 1) * S + j], uARGB);
    delete[] pxPoints;
    return iStored;
}

void Kelto_DebugLineRender_SingleFrame::Render()
{
    RenderLines(1.0f);
    Clear();
}

void Kelto_DebugLineRender_Timed::Update(float fElapsedSeconds)
{
    if (m_fDelay > 0.0f)
    {
        m_fDelay -= fElapsedSeconds;
        if (m_fDelay < 0.0f)
        {
            // m_fDelay is negative here, so the overshoot comes off the lifetime: delay 0.1,
            // remaining 2.0 and a step of 0.3 leave 1.8.
            m_fRemaining += m_fDelay;
            m_fDelay = 0.0f;
        }
    }
    else if (m_fRemaining > 0.0f)
        m_fRemaining -= fElapsedSeconds;
    if (m_fRemaining < 0.0f)
        m_fRemaining = 0.0f;
}

void Kelto_DebugLineRender_Timed::Render()
{
    // A zero fade duration means no fading and avoids the division. With a fade of 2 s, 5 s
    // remaining gives a factor of 2.5, whose result RenderLines limits to 255, and 1 s remaining
    // gives 0.5.
    const float fFactor = (m_fFadeDuration == 0.0f || m_fDelay > 0.0f) ? 1.0f : m_fRemaining / m_fFadeDuration;
    RenderLines(fFactor);
}

void Kelto_DebugLineRender_Timed::Reset()
{
    // Drops the lines along with both times; m_fFadeDuration keeps its value.
    m_uNumLines = 0;
    m_fDelay = 0.0f;
    m_fRemaining = 0.0f;
}
