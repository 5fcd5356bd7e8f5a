/*
 * Fills the corner, texture and colour arrays of a screen quad and passes the finished quad to the
 * platform hook. The setters only store values, so they can be called in any order before Render,
 * except that SetClippedRectangle reads the texture rectangle and needs SetUVRectangle first.
 */
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

#include <cmath>

#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// Writes a rectangle in corner order: start 10, 20 with size 30, 40 gives A = 10, 40, 40, 10 and B
// = 20, 20, 60, 60.
void SetCorners(float* pfA, float* pfB, float fA, float fB, float fW, float fH)
{
    pfA[0] = fA;
    pfB[0] = fB;
    pfA[1] = fA + fW;
    pfB[1] = fB;
    pfA[2] = fA + fW;
    pfB[2] = fB + fH;
    pfA[3] = fA;
    pfB[3] = fB + fH;
}
} // namespace

void Kelto_Primitive_Render_Quad::SetRectangle(float fX, float fY, float fW, float fH)
{
    SetCorners(m_afX, m_afY, fX, fY, fW, fH);
    m_ucAxisAligned = 1;
}

void Kelto_Primitive_Render_Quad::SetUVRectangle(float fU, float fV, float fW, float fH)
{
    SetCorners(m_afU, m_afV, fU, fV, fW, fH);
}

void Kelto_Primitive_Render_Quad::SetClippedRectangle(float fX, float fY, float fW, float fH, float fClipMinX,
                                                      float fClipMinY, float fClipMaxX, float fClipMaxY)
{
    const float fX1 = fX + fW;
    const float fY1 = fY + fH;
    // A rectangle that only touches the window's edge counts as outside.
    if (fX >= fClipMaxX || fY >= fClipMaxY || fX1 <= fClipMinX || fY1 <= fClipMinY)
    {
        SetCorners(m_afX, m_afY, 0.0f, 0.0f, 0.0f, 0.0f);
        SetCorners(m_afU, m_afV, 0.0f, 0.0f, 0.0f, 0.0f);
        m_ucAxisAligned = 1;
        return;
    }
    // The texture rectangle as set before, from its top-left and bottom-right corners.
    const float fU0 = m_afU[0], fV0 = m_afV[0];
    // Texture units per unit of width; the tiny divisor keeps a zero width from dividing by zero.
    float fUScale = (m_afU[2] - fU0) / (fW != 0.0f ? fW : 1e-9f);
    float fVScale = (m_afV[2] - fV0) / (fH != 0.0f ? fH : 1e-9f);
    if (fUScale == 0.0f)
        fUScale = 1e-9f;
    if (fVScale == 0.0f)
        fVScale = 1e-9f;
    const float fCX0 = fX < fClipMinX ? fClipMinX : fX;
    const float fCY0 = fY < fClipMinY ? fClipMinY : fY;
    const float fCX1 = fX1 > fClipMaxX ? fClipMaxX : fX1;
    const float fCY1 = fY1 > fClipMaxY ? fClipMaxY : fY1;
    SetCorners(m_afX, m_afY, fCX0, fCY0, fCX1 - fCX0, fCY1 - fCY0);
    // With x -10, width 100, a clip edge at 0 and U from 0 to 1, the scale is 0.01 and the new
    // left U is 10 * 0.01 = 0.1.
    const float fCU0 = fU0 + (fCX0 - fX) * fUScale;
    const float fCV0 = fV0 + (fCY0 - fY) * fVScale;
    const float fCU1 = fU0 + (fCX1 - fX) * fUScale;
    const float fCV1 = fV0 + (fCY1 - fY) * fVScale;
    SetCorners(m_afU, m_afV, fCU0, fCV0, fCU1 - fCU0, fCV1 - fCV0);
    m_ucAxisAligned = 1;
}

void Kelto_Primitive_Render_Quad::SetRotatedRectangle(float fCentreX, float fCentreY, float fW, float fH,
                                                      float fAngle)
{
    const float fCos = std::cos(fAngle), fSin = std::sin(fAngle);
    const float afLocalX[4] = {-0.5f * fW, 0.5f * fW, 0.5f * fW, -0.5f * fW};
    const float afLocalY[4] = {-0.5f * fH, -0.5f * fH, 0.5f * fH, 0.5f * fH};
    for (int i = 0; i < 4; ++i)
    {
        m_afX[i] = fCentreX + afLocalX[i] * fCos - afLocalY[i] * fSin;
        m_afY[i] = fCentreY + afLocalY[i] * fCos + afLocalX[i] * fSin;
    }
    m_ucAxisAligned = 0;
}

void Kelto_Primitive_Render_Quad::SetCornerColours(u32 uTopLeft, u32 uTopRight, u32 uBottomLeft, u32 uBottomRight)
{
    m_auColours[0] = uTopLeft;
    m_auColours[1] = uTopRight;
    // Bottom right comes before bottom left here, the reverse of the parameter order.
    m_auColours[2] = uBottomRight;
    m_auColours[3] = uBottomLeft;
    m_ucPerCornerColours = 1;
}

void Kelto_Primitive_Render_Quad::Render(bool bReset)
{
    Platform_DrawQuadHook(this);
    if (bReset)
    {
        // Corners, texture coordinates, texture and draw mode stay as they were.
        m_ucPerCornerColours = 0;
        m_ucAxisAligned = 0;
        m_iPerDrawWord = 0;
    }
}
