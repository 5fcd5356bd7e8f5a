/*
 * Holds the placement and display values of a debug rectangle and passes the object itself to the
 * platform hooks. A quad starts out covering the whole screen, is given a texture, then is fed
 * values and rendered; its destructor hands it to the platform one last time.
 */
#include "kelto/independent/debugging/kelto_texturedquad.h"

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"

Kelto_TexturedQuad::Kelto_TexturedQuad()
    : m_uSetting(1), m_iTextureWidth(0), m_iTextureHeight(0), m_fX(0.0f), m_fY(0.0f), m_fWidth(0.0f),
      m_fHeight(0.0f), m_uAlpha(255), m_fScale(1.0f), m_fOffset(0.0f), m_bTint(false), m_uTintARGB(0), m_bEnd(false)
{
    SetRectangle(0.0f, 0.0f, 1.0f, 1.0f);
}

Kelto_TexturedQuad::~Kelto_TexturedQuad()
{
    // Runs even when CreateTexture was not called or failed, so the hook also receives quads
    // without a texture.
    Platform_DestroyDebugTextureHook(this);
}

bool Kelto_TexturedQuad::CreateTexture(s32 iWidth, s32 iHeight)
{
    // Sizes must not be negative: the cast would turn -1 into 4294967295.
    const bool bRet = Platform_CreateDebugTextureHook(this, (u32)iWidth, (u32)iHeight);
    KELTO_ASSERT(bRet, "Error creating debug texture.");
    m_iTextureWidth = iWidth;
    m_iTextureHeight = iHeight;
    return bRet;
}

void Kelto_TexturedQuad::SetRectangle(float fX, float fY, float fWidth, float fHeight)
{
    // The GUI menu's screen size, through the platform.
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    // The screen size is read at the time of the call and the result is kept in pixels, so a later
    // change of screen size needs another call. An fX of 0.25 on a screen 1920 wide is stored as
    // 480.
    SetRectangleOnScreen(fX, fY, fWidth, fHeight, xScreen.x1 - xScreen.x0, xScreen.y1 - xScreen.y0);
}

void Kelto_TexturedQuad::SetRectangleOnScreen(float fX, float fY, float fWidth, float fHeight, float fScreenWidth,
                                              float fScreenHeight)
{
    m_fX = fX * fScreenWidth;
    m_fY = fY * fScreenHeight;
    m_fWidth = fWidth * fScreenWidth;
    m_fHeight = fHeight * fScreenHeight;
}

void Kelto_TexturedQuad::SetTint(bool bTint, const Kelto_RGBA& rxColour)
{
    m_bTint = bTint;
    m_uTintARGB = rxColour.GetARGB(false);
}

void Kelto_TexturedQuad::SetData(const float* pfValues, u32 uValueKind, u32 uWidth, u32 uHeight, u8 uNbChannels,
                                 u32 uMask)
{
    KELTO_ASSERT(uNbChannels == 1 || uNbChannels == 3, "Channel count can only be 1 or 3");
    Platform_UpdateTexturedQuadHook(this, pfValues, uValueKind, uWidth, uHeight, uNbChannels, uMask);
}

void Kelto_TexturedQuad::Render()
{
    Platform_DrawTexturedQuadHook(this);
}
