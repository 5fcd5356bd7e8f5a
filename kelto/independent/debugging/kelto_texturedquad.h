#ifndef KELTO_TEXTUREDQUAD_H
#define KELTO_TEXTUREDQUAD_H

// Shows an array of values (such as an occlusion map) on screen as a textured
// rectangle: a debug texture of the array's size made by the platform, fed the
// values each frame with a value scale and offset, drawn with an alpha and an
// optional tint. All texture work is done by platform hooks.

#include "kelto/independent/core/kelto_types.h"

class Kelto_RGBA;

class Kelto_TexturedQuad
{
public:
    Kelto_TexturedQuad();
    virtual ~Kelto_TexturedQuad();
    Kelto_TexturedQuad(const Kelto_TexturedQuad&) = delete;
    Kelto_TexturedQuad& operator=(const Kelto_TexturedQuad&) = delete;

    // Width and height are kept even when the platform refuses the texture.
    bool CreateTexture(s32 iWidth, s32 iHeight);
    // Fractions of the screen.
    void SetRectangle(float fX, float fY, float fWidth, float fHeight);
    // As above on a screen of the given size in pixels.
    void SetRectangleOnScreen(float fX, float fY, float fWidth, float fHeight, float fScreenWidth, float fScreenHeight);
    void SetTint(bool bTint, const Kelto_RGBA& rxColour);
    void SetAlpha(u32 uAlpha) { m_uAlpha = uAlpha; }
    void SetSettingWord(u32 uSetting) { m_uSetting = uSetting; }
    void SetEndFlag(bool bEnd) { m_bEnd = bEnd; }
    void SetScaleAndOffset(float fScale, float fOffset)
    {
        m_fScale = fScale;
        m_fOffset = fOffset;
    }
    void SetData(const float* pfValues, u32 uValueKind, u32 uWidth, u32 uHeight, u8 uNbChannels, u32 uMask);
    void Render();

    u32 GetSettingWord() const { return m_uSetting; }
    s32 GetTextureWidth() const { return m_iTextureWidth; }
    s32 GetTextureHeight() const { return m_iTextureHeight; }
    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    u32 GetAlpha() const { return m_uAlpha; }
    float GetScale() const { return m_fScale; }
    float GetOffset() const { return m_fOffset; }
    bool HasTint() const { return m_bTint; }
    u32 GetTintARGB() const { return m_uTintARGB; }
    bool GetEndFlag() const { return m_bEnd; }

private:
    u32 m_uSetting;
    s32 m_iTextureWidth;
    s32 m_iTextureHeight;
    float m_fX;
    float m_fY;
    float m_fWidth;
    float m_fHeight;
    u32 m_uAlpha;
    float m_fScale;
    float m_fOffset;
    bool m_bTint;
    u32 m_uTintARGB;
    bool m_bEnd;
};

#endif
