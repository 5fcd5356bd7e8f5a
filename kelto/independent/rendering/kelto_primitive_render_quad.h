#ifndef KELTO_PRIMITIVE_RENDER_QUAD_H
#define KELTO_PRIMITIVE_RENDER_QUAD_H

// The screen quad through which 2D rectangles are drawn (debug text, fonts, tiles, panels).
// Corners run top-left, top-right, bottom-right, bottom-left. Drawing hands the record to the
// platform's quad hook, which does nothing on the console server.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Primitive_Render_Quad
{
public:
    void SetRectangle(float fX, float fY, float fW, float fH);
    void SetUVRectangle(float fU, float fV, float fW, float fH);
    // The rectangle cut to the clip window, its texture rectangle shrunk in proportion; one
    // wholly outside the window gives every corner and texture coordinate 0.
    void SetClippedRectangle(float fX, float fY, float fW, float fH, float fClipMinX, float fClipMinY,
                             float fClipMaxX, float fClipMaxY);
    // A w by h rectangle centred on the origin, turned by the angle (radians) and moved to (cx, cy).
    void SetRotatedRectangle(float fCentreX, float fCentreY, float fW, float fH, float fAngle);
    void SetCornerColours(u32 uTopLeft, u32 uTopRight, u32 uBottomLeft, u32 uBottomRight);
    // Hands the quad to the platform; with bReset the per-draw state is cleared after.
    void Render(bool bReset);

    float m_afX[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afY[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afU[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afV[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    u32 m_auColours[4] = {0, 0, 0, 0};
    s32 m_iTexture = -1;
    s32 m_iDrawMode = 0;
    s32 m_iPerDrawWord = 0;
    u8 m_ucPerCornerColours = 0;
    u8 m_ucAxisAligned = 0;
};

#endif
