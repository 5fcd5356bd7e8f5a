/*
 * Keeps a software depth map of occluders and answers whether a box could be seen past them.
 * Values are 1/depth, so a larger value is nearer and 0 means nothing was drawn. The calls have a
 * fixed order: Begin clears the finest level and takes a camera snapshot, RasteriseTriangle draws
 * into that level, BuildLevels derives the coarser ones from it, and IsBoxVisible reads the level
 * that suits the box's size on screen. While m_bEmpty is set, boxes count as visible and coarse
 * levels left from an earlier round are not read.
 */
#include "kelto/independent/visibility/kelto_occlusionmap.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_texturedquad.h"

namespace
{
// Not owned: Install only swaps the pointer, so a camera must stay alive until another, or null,
// is installed.
Kelto_OcclusionCamera* s_pxCamera = nullptr;

const f32 FAR_INV_Z_START = 1e30f;

s32 Min3(s32 a, s32 b, s32 c) { return std::min(a, std::min(b, c)); }
s32 Max3(s32 a, s32 b, s32 c) { return std::max(a, std::max(b, c)); }

// Edge value of P → Q at (x, y); 64-bit so that far-off projected vertices cannot overflow.
s64 Edge(s32 iPX, s32 iPY, s32 iQX, s32 iQY, s32 iX, s32 iY)
{
    // For P (0, 0) and Q (0, 4), the point (4, 0) gives 4 * 4 - 0 * 0 = 16. Moving one column
    // right adds iQY - iPY, the step RasteriseTriangle uses.
    return static_cast<s64>(iX - iPX) * (iQY - iPY) - static_cast<s64>(iY - iPY) * (iQX - iPX);
}

// Column span of a bounding box widened to whole groups of four; false when empty.
bool ColumnGroups(s32 iStart, s32 iEnd, s32& riFirst, s32& riLastGroup)
{
    // Start 5 and end 9 give groups 4 to 12, so columns 4 to 15 are visited: riLastGroup is the
    // first column of the last group.
    riFirst = iStart & ~3;
    riLastGroup = (iEnd + 3) & ~3;
    return riFirst <= riLastGroup;
}

f32 PlaneDepth(s64 iE12, s64 iE20, s64 iE01, f32 fZ0, f32 fZ1, f32 fZ2)
{
    const f32 fSum = static_cast<f32>(iE12 + iE20 + iE01);
    return (static_cast<f32>(iE12) * fZ0 + static_cast<f32>(iE20) * fZ1 + static_cast<f32>(iE01) * fZ2) / fSum;
}
} // namespace

void Kelto_OcclusionCamera::Install(Kelto_OcclusionCamera* pxCamera) { s_pxCamera = pxCamera; }
Kelto_OcclusionCamera* Kelto_OcclusionCamera::Get() { return s_pxCamera; }

Kelto_OcclusionMap::Kelto_OcclusionMap(s32 iWidth, s32 iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_fHalfWidth(static_cast<f32>(iWidth / 2)),
      m_fHalfHeight(static_cast<f32>(iHeight / 2)), m_iLevelCount(LEVEL_COUNT), m_fPositionDotForward(0.0f),
      m_bEmpty(true), m_pxDebugQuad(nullptr)
{
    for (s32 i = 0; i < LEVEL_COUNT; ++i)
    {
        const std::size_t uCount = static_cast<std::size_t>(GetLevelWidth(i)) * GetLevelHeight(i);
        m_apfLevels[i] = static_cast<f32*>(KELTO_MEM_ALLOCATE(std::max<std::size_t>(uCount, 1) * sizeof(f32), 128));
        std::memset(m_apfLevels[i], 0, uCount * sizeof(f32));
    }
}

Kelto_OcclusionMap::~Kelto_OcclusionMap()
{
    delete m_pxDebugQuad;
    for (s32 i = 0; i < LEVEL_COUNT; ++i)
        KELTO_MEM_DEALLOCATE(m_apfLevels[i]);
}

bool Kelto_OcclusionMap::Begin()
{
    Kelto_OcclusionCameraSnapshot xCamera;
    Kelto_OcclusionCamera* pxCamera = Kelto_OcclusionCamera::Get();
    if (!pxCamera || !pxCamera->GetSnapshot(xCamera))
    {
        // No camera: an empty map, so every box counts as visible.
        std::memset(m_apfLevels[0], 0, static_cast<std::size_t>(m_iWidth) * m_iHeight * sizeof(f32));
        m_bEmpty = true;
        // m_xCamera still holds the previous snapshot, so no triangles should be drawn after a
        // false return: the first accepted one would clear m_bEmpty.
        return false;
    }
    Begin(xCamera);
    return true;
}

void Kelto_OcclusionMap::Begin(const Kelto_OcclusionCameraSnapshot& xCamera)
{
    std::memset(m_apfLevels[0], 0, static_cast<std::size_t>(m_iWidth) * m_iHeight * sizeof(f32));
    m_xCamera = xCamera;
    m_fPositionDotForward = xCamera.m_xPosition.x * xCamera.m_xForward.x +
                            xCamera.m_xPosition.y * xCamera.m_xForward.y +
                            xCamera.m_xPosition.z * xCamera.m_xForward.z;
    m_bEmpty = true;
}

Kelto_Vector_3 Kelto_OcclusionMap::ToCameraSpace(const Kelto_Vector_3& xWorld) const
{
    const f32 fX = xWorld.x - m_xCamera.m_xPosition.x;
    const f32 fY = xWorld.y - m_xCamera.m_xPosition.y;
    const f32 fZ = xWorld.z - m_xCamera.m_xPosition.z;
    const f32(&m)[3][3] = m_xCamera.m_afOrientation;
    return Kelto_Vector_3(fX * m[0][0] + fY * m[1][0] + fZ * m[2][0], fX * m[0][1] + fY * m[1][1] + fZ * m[2][1],
                          fX * m[0][2] + fY * m[1][2] + fZ * m[2][2]);
}

void Kelto_OcclusionMap::RasteriseTriangle(const Kelto_OcclusionVertex& xV0, const Kelto_OcclusionVertex& xV1,
                                           const Kelto_OcclusionVertex& xV2)
{
    const s32 x0 = xV0.m_iX, y0 = xV0.m_iY, x1 = xV1.m_iX, y1 = xV1.m_iY, x2 = xV2.m_iX, y2 = xV2.m_iY;
    // Drops triangles of the opposite winding and those without area. (0, 0), (0, 4), (4, 0)
    // compares 0 >= 16 and is kept; with the last two swapped it is 16 >= 0 and is dropped. What
    // passes has a positive edge sum, which dInvSum divides by.
    if (static_cast<s64>(x1 - x0) * (y2 - y1) >= static_cast<s64>(x2 - x1) * (y1 - y0))
        return;
    const s32 iColumnStart = std::max(Min3(x0, x1, x2), 0);
    // The limit is the start of the last group of four: at width 320 it is 316, and that group
    // reaches column 319.
    const s32 iColumnEnd = std::min(Max3(x0, x1, x2), m_iWidth - 4);
    const s32 iRowStart = std::max(Min3(y0, y1, y2), 0);
    const s32 iRowEnd = std::min(Max3(y0, y1, y2), m_iHeight - 1);
    s32 iFirst = 0, iLastGroup = 0;
    if (iRowStart > iRowEnd || !ColumnGroups(iColumnStart, iColumnEnd, iFirst, iLastGroup))
        return;
    // The edge values and the depth are linear across the triangle. On each row the pixels
    // where all three edge values are 0 or more form one run, found from the values at the
    // row's first column and their steps per column; the depth steps along it. The three edge
    // values add up to the same (non-zero) sum everywhere, so the depth needs no division per
    // pixel.
    const s64 aiStep[3] = {y1 - y0, y2 - y1, y0 - y2};
    const f64 dZ0 = xV0.m_fInvZ, dZ1 = xV1.m_fInvZ, dZ2 = xV2.m_fInvZ;
    const f64 dInvSum = 1.0 / static_cast<f64>(Edge(x0, y0, x1, y1, x2, y2));
    const f64 dDepthStep = (static_cast<f64>(aiStep[1]) * dZ0 + static_cast<f64>(aiStep[2]) * dZ1 +
                            static_cast<f64>(aiStep[0]) * dZ2) * dInvSum;
    f32* pfLevel = m_apfLevels[0];
    for (s32 y = iRowStart; y <= iRowEnd; ++y)
    {
        const s64 aiEdge[3] = {Edge(x0, y0, x1, y1, iFirst, y), Edge(x1, y1, x2, y2, iFirst, y),
                               Edge(x2, y2, x0, y0, iFirst, y)};
        // Columns iFirst + iLow to iFirst + iHigh.
        s64 iLow = 0, iHigh = iLastGroup + 3 - iFirst;
        for (s32 e = 0; e < 3 && iLow <= iHigh; ++e)
        {
            // A rising edge rounds its first column up: -5 with step 2 gives (5 + 1) / 2 = 3. A
            // falling edge rounds its last column down: 7 with step -3 gives 2. A negative value
            // that does not rise never reaches zero, so the row has no run.
            const s64 iValue = aiEdge[e], iStep = aiStep[e];
            if (iStep > 0)
            {
                if (iValue < 0)
                    iLow = std::max(iLow, (-iValue + iStep - 1) / iStep);
            }
            else if (iValue < 0)
                iHigh = -1;
            else if (iStep < 0)
                iHigh = std::min(iHigh, iValue / -iStep);
        }
        if (iLow > iHigh)
            continue;
        f32* pfRow = pfLevel + static_cast<std::size_t>(y) * m_iWidth + iFirst;
        f64 dDepth = (static_cast<f64>(aiEdge[1]) * dZ0 + static_cast<f64>(aiEdge[2]) * dZ1 +
                      static_cast<f64>(aiEdge[0]) * dZ2) * dInvSum +
                     static_cast<f64>(iLow) * dDepthStep;
        for (s64 x = iLow; x <= iHigh; ++x, dDepth += dDepthStep)
        {
            const f32 fDepth = static_cast<f32>(dDepth);
            // Keeps the nearest occluder, so the order in which triangles are drawn does not
            // matter.
            if (fDepth > pfRow[x])
                pfRow[x] = fDepth;
        }
    }
    // Set even when the triangle covered no pixel; only triangles rejected at the top leave the
    // flag alone.
    m_bEmpty = false;
}

void Kelto_OcclusionMap::BuildLevels()
{
    if (m_bEmpty || m_iLevelCount <= 1)
        return;
    for (s32 i = 1; i < m_iLevelCount; ++i)
    {
        const s32 iWidth = GetLevelWidth(i);
        const s32 iHeight = GetLevelHeight(i);
        const s32 iSourceWidth = GetLevelWidth(i - 1);
        const f32* pfSource = m_apfLevels[i - 1];
        f32* pfDest = m_apfLevels[i];
        for (s32 r = 0; r < iHeight; ++r)
        {
            const f32* pfTop = pfSource + static_cast<std::size_t>(2 * r) * iSourceWidth;
            const f32* pfBottom = pfTop + iSourceWidth;
            f32* pfOut = pfDest + static_cast<std::size_t>(r) * iWidth;
            // Keeps the farthest of the four values, so a coarse cell never claims more cover than
            // all its pixels have: 0.5, 0.4, 0.2 and an undrawn 0 give 0.
            for (s32 c = 0; c < iWidth; ++c)
                pfOut[c] = std::min(std::min(pfTop[2 * c], pfTop[2 * c + 1]),
                                    std::min(pfBottom[2 * c], pfBottom[2 * c + 1]));
        }
    }
}

bool Kelto_OcclusionMap::IsBoxVisible(const Kelto_Bounding_Box& xBoxIn, bool bFineTest) const
{
    if (m_bEmpty)
        return true;
    // Growing the box by 0.1 on each side tips nearly equal depths towards visible.
    const Kelto_Bounding_Box xBox(xBoxIn.MinX - 0.1f, xBoxIn.MaxX + 0.1f, xBoxIn.MinY - 0.1f, xBoxIn.MaxY + 0.1f,
                                  xBoxIn.MinZ - 0.1f, xBoxIn.MaxZ + 0.1f);
    const Kelto_Vector_3& xForward = m_xCamera.m_xForward;
    const Kelto_Vector_3 xNearest(xForward.x >= 0.0f ? xBox.MinX : xBox.MaxX,
                                  xForward.y >= 0.0f ? xBox.MinY : xBox.MaxY,
                                  xForward.z >= 0.0f ? xBox.MinZ : xBox.MaxZ);
    const f32 fAhead =
        xNearest.x * xForward.x + xNearest.y * xForward.y + xNearest.z * xForward.z - m_fPositionDotForward;
    // A box that reaches the near plane cannot be projected as a whole, so it counts as visible.
    // Past this point each corner is further ahead than NEAR_PLANE, which the division by c.z
    // relies on.
    if (fAhead <= NEAR_PLANE)
        return true;

    f32 afX[8], afY[8], afW[8];
    f32 fMinX = FAR_INV_Z_START, fMaxX = -FAR_INV_Z_START, fMinY = FAR_INV_Z_START, fMaxY = -FAR_INV_Z_START;
    f32 fNearest = 0.0f, fFarthest = FAR_INV_Z_START;
    for (s32 n = 0; n < 8; ++n)
    {
        const Kelto_Vector_3 xCorner((n & 1) ? xBox.MaxX : xBox.MinX, (n & 2) ? xBox.MaxY : xBox.MinY,
                                     (n & 4) ? xBox.MaxZ : xBox.MinZ);
        const Kelto_Vector_3 c = ToCameraSpace(xCorner);
        afW[n] = 1.0f / c.z;
        afX[n] = c.x * afW[n];
        afY[n] = c.y * afW[n];
        fMinX = std::min(fMinX, afX[n]);
        fMaxX = std::max(fMaxX, afX[n]);
        fMinY = std::min(fMinY, afY[n]);
        fMaxY = std::max(fMaxY, afY[n]);
        fNearest = std::max(fNearest, afW[n]);
        fFarthest = std::min(fFarthest, afW[n]);
    }
    const f32 fH = m_xCamera.m_fHorizontalScale;
    const f32 fV = m_xCamera.m_fVerticalScale;
    // With a half width of 160, a scaled value of 0 gives column 160 and 1 gives 320, clamped to
    // 319. A box beyond the side of the screen is thus tested against border pixels.
    auto Column = [&](f32 f) { return std::clamp(ToPixel((f * fH + 1.0f) * m_fHalfWidth), 0, m_iWidth - 1); };
    auto Row = [&](f32 f) { return std::clamp(ToPixel((f * fV + 1.0f) * m_fHalfHeight), 0, m_iHeight - 1); };
    s32 iX0 = Column(fMinX), iX1 = Column(fMaxX), iY0 = Row(fMinY), iY1 = Row(fMaxY);
    s32 iLevel = 0;
    // Halves both spans until either is 2 or less, so that few cells are read. Columns 100 to 120
    // and rows 40 to 90 end as 6 to 7 and 2 to 5 on level 4, if there are that many levels. A long
    // thin box stays on a fine level.
    while (iLevel + 1 < m_iLevelCount && iX1 - iX0 > 2 && iY1 - iY0 > 2)
    {
        iX0 >>= 1;
        iX1 >>= 1;
        iY0 >>= 1;
        iY1 >>= 1;
        ++iLevel;
    }
    f32 fMapMin = FAR_INV_Z_START, fMapMax = 0.0f;
    for (s32 r = iY0; r <= iY1; ++r)
        for (s32 c = iX0; c <= iX1; ++c)
        {
            const f32 f = GetValue(iLevel, c, r);
            fMapMin = std::min(fMapMin, f);
            fMapMax = std::max(fMapMax, f);
        }
    // Even the farthest occluder in the rectangle is nearer than the box's nearest corner, such as
    // 0.1 against 0.05 for depths 10 and 20. Equal values do not hide the box.
    if (fMapMin > fNearest)
        return false;
    // When even the farthest corner is nearer than the nearest occluder here, the face test is not
    // needed.
    if (!bFineTest || fFarthest > fMapMax)
        return true;

    Kelto_OcclusionVertex axCorner[8];
    for (s32 n = 0; n < 8; ++n)
    {
        // Not clamped to the map, unlike the bounds above: moving a corner to the border would
        // change the slope of the face's edges.
        axCorner[n].m_iX = ToPixel((afX[n] * fH + 1.0f) * m_fHalfWidth) >> iLevel;
        axCorner[n].m_iY = ToPixel((afY[n] * fV + 1.0f) * m_fHalfHeight) >> iLevel;
        axCorner[n].m_fX = static_cast<f32>(axCorner[n].m_iX);
        axCorner[n].m_fY = static_cast<f32>(axCorner[n].m_iY);
        axCorner[n].m_fInvZ = afW[n];
    }
    // Bits 1, 2 and 4 of a corner number select MaxX, MaxY and MaxZ, so {2, 3, 1, 0} is the MinZ
    // face. All six have the same winding seen from outside, which the edge tests in IsQuadVisible
    // depend on.
    static const u8 s_aauFaces[6][4] = {{2, 3, 1, 0}, {7, 5, 1, 3}, {6, 2, 0, 4},
                                        {5, 4, 0, 1}, {7, 3, 2, 6}, {6, 4, 5, 7}};
    for (const u8(&auFace)[4] : s_aauFaces)
        if (IsQuadVisible(axCorner[auFace[0]], axCorner[auFace[1]], axCorner[auFace[2]], axCorner[auFace[3]], iLevel))
            return true;
    return false;
}

// Looks for a cell where the face is nearer than the map. The corners must go round the face in
// order, in cells of iLevel. A face wound the other way has negative edge values inside and covers
// nothing.
bool Kelto_OcclusionMap::IsQuadVisible(const Kelto_OcclusionVertex& xQ0, const Kelto_OcclusionVertex& xQ1,
                                       const Kelto_OcclusionVertex& xQ2, const Kelto_OcclusionVertex& xQ3,
                                       s32 iLevel) const
{
    const s32 iWidth = GetLevelWidth(iLevel);
    const s32 iHeight = GetLevelHeight(iLevel);
    const s32 iColumnStart = std::max(std::min(Min3(xQ0.m_iX, xQ1.m_iX, xQ2.m_iX), xQ3.m_iX), 0);
    const s32 iColumnEnd = std::min(std::max(Max3(xQ0.m_iX, xQ1.m_iX, xQ2.m_iX), xQ3.m_iX), iWidth - 4);
    const s32 iRowStart = std::max(std::min(Min3(xQ0.m_iY, xQ1.m_iY, xQ2.m_iY), xQ3.m_iY), 0);
    const s32 iRowEnd = std::min(std::max(Max3(xQ0.m_iY, xQ1.m_iY, xQ2.m_iY), xQ3.m_iY), iHeight - 1);
    s32 iFirst = 0, iLastGroup = 0;
    if (iRowStart > iRowEnd || !ColumnGroups(iColumnStart, iColumnEnd, iFirst, iLastGroup))
        return false;
    const f32* pfLevel = m_apfLevels[iLevel];
    for (s32 y = iRowStart; y <= iRowEnd; ++y)
    {
        const f32* pfRow = pfLevel + static_cast<std::size_t>(y) * iWidth;
        f32 afLane[4] = {-FAR_INV_Z_START, -FAR_INV_Z_START, -FAR_INV_Z_START, -FAR_INV_Z_START};
        for (s32 x = iFirst; x < iLastGroup + 4 && x < iWidth; ++x)
        {
            const s64 iE01 = Edge(xQ0.m_iX, xQ0.m_iY, xQ1.m_iX, xQ1.m_iY, x, y);
            const s64 iE12 = Edge(xQ1.m_iX, xQ1.m_iY, xQ2.m_iX, xQ2.m_iY, x, y);
            const s64 iE23 = Edge(xQ2.m_iX, xQ2.m_iY, xQ3.m_iX, xQ3.m_iY, x, y);
            const s64 iE30 = Edge(xQ3.m_iX, xQ3.m_iY, xQ0.m_iX, xQ0.m_iY, x, y);
            f32 fDepth = 0.0f;
            if (iE01 >= 0 && iE12 >= 0 && iE23 >= 0 && iE30 >= 0)
            {
                const s64 iE20 = Edge(xQ2.m_iX, xQ2.m_iY, xQ0.m_iX, xQ0.m_iY, x, y);
                const s64 iSum = iE12 + iE20 + iE01;
                // The plane through the first three corners also serves the fourth corner's half,
                // where iE20 is negative. If those three lie on one line the sum is 0, and the
                // nearest of their depths is taken instead.
                fDepth = iSum != 0 ? PlaneDepth(iE12, iE20, iE01, xQ0.m_fInvZ, xQ1.m_fInvZ, xQ2.m_fInvZ)
                                   : std::max(xQ0.m_fInvZ, std::max(xQ1.m_fInvZ, xQ2.m_fInvZ));
            }
            f32& rfLane = afLane[x & 3];
            // Outside the face fDepth is 0 and map values are never negative, so such a cell
            // cannot count as visible.
            rfLane = std::max(rfLane, fDepth - pfRow[x]);
        }
        if (afLane[0] > 0.0f || afLane[1] > 0.0f || afLane[2] > 0.0f || afLane[3] > 0.0f)
            return true;
    }
    return false;
}

s32 Kelto_OcclusionMap::ToPixel(f32 f)
{
    const f32 fLimit = 268435456.0f;
    // The negated comparison also catches NaN, whose cast to s32 would be undefined. The limit is
    // 2^28, so the difference between two results still fits in s32.
    if (!(f > -fLimit))
        return -268435456;
    if (f > fLimit)
        return 268435456;
    return static_cast<s32>(f);
}

u32 Kelto_OcclusionMap::GetDebugAlpha(u32 uOpacity) { return std::min(uOpacity * 26u, 255u); }

void Kelto_OcclusionMap::DebugRender(u32 uOpacity)
{
    if (!m_pxDebugQuad)
    {
        m_pxDebugQuad = new Kelto_TexturedQuad();
        m_pxDebugQuad->CreateTexture(m_iWidth, m_iHeight);
        m_pxDebugQuad->SetTint(true, Kelto_RGBA(0x76B6FFu));
    }
    f32 fSum = 0.0f, fMin = FAR_INV_Z_START;
    u32 uCount = 0;
    const std::size_t uValues = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    // Undrawn pixels hold 0, so skipping them also avoids a division by zero.
    for (std::size_t i = 0; i < uValues; ++i)
        if (m_apfLevels[0][i] != 0.0f)
        {
            const f32 fDistance = 1.0f / m_apfLevels[0][i];
            fSum += fDistance;
            fMin = std::min(fMin, fDistance);
            ++uCount;
        }
    // With nothing drawn there is no mean; the shading is then left flat.
    const f32 fMean = uCount ? fSum / static_cast<f32>(uCount) : 0.0f;
    if (!uCount)
        fMin = 0.0f;
    // The 3 keeps the divisor above zero when all distances are equal; a mean of 23 and a minimum
    // of 10 give 64 / 16 = 4.
    m_pxDebugQuad->SetScaleAndOffset(64.0f / (fMean - fMin + 3.0f), fMin);
    m_pxDebugQuad->SetAlpha(GetDebugAlpha(uOpacity));
    m_pxDebugQuad->SetData(m_apfLevels[0], 2, static_cast<u32>(m_iWidth), static_cast<u32>(m_iHeight), 1, 0xFF00);
    m_pxDebugQuad->Render();
}
