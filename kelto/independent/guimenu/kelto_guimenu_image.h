#ifndef KELTO_GUIMENU_IMAGE_H
#define KELTO_GUIMENU_IMAGE_H

// The image element: one textured screen quad, a texture by name or a tile of an atlas, with a
// UV rectangle, a rotation, a colour or four corner colours and a translucency mode. Before
// each draw its modifiers and the animators of itself and of every ancestor change these
// values, and a UV animation may cross-fade between two UV rectangles (a second quad). The quad
// ends in the platform's quad hook, which draws nothing on the console server.
//
// Threads: read on the data file's thread under the GUI lock; drawn on the main thread (the
// quad of RenderTexture is shared by every image).

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

class Kelto_TiledTexture;
class Kelto_Primitive_Render_Quad;

static const u32 KELTO_GUIMENU_MAX_UVLIST_SIZE = 2;

// What code fills to change the image the GUI runs a command for (ApplyImageSettings).
struct Kelto_GUIMenu_ImageSettings
{
    // A texture index that leaves the image's alone.
    static constexpr s32 KEEP_TEXTURE = -2;

    Kelto_GUIMenu_ImageSettings() = default;
    // The tile's texture and UV rectangle, nothing else.
    explicit Kelto_GUIMenu_ImageSettings(const Kelto_TiledTexture& rxTile);

    bool bSetRectangle = false;
    bool bSetUVs = false;
    bool bSetColour = false;
    s32 iTextureIndex = KEEP_TEXTURE;
    Kelto_Vector_2 axUV[2] = {Kelto_Vector_2(0.0f, 0.0f), Kelto_Vector_2(0.0f, 0.0f)};
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    Kelto_Vector_2 xSize = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_RGBA xColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
};

// Applies the settings when the GUI's current command object is an image; any other object
// is left alone.
void ApplyImageSettings(const Kelto_GUIMenu_ImageSettings& rxSettings);

class Kelto_GUIMenu_Element_Image : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 5;
    // Root flag bits the image gives meaning.
    static constexpr u32 FLAG_KEEP_PIVOT = 0x80000;
    static constexpr u32 FLAG_ROTATE_UNIT_SQUARE = 0x400000;
    static constexpr u32 FLAG_CORNER_COLOURS = 0x2000000;
    // The flags a texture loaded for an image gets.
    static constexpr u32 TEXTURE_FLAGS_CHOSEN = 0x6028;
    static constexpr u32 TEXTURE_FLAGS_DEFAULT = 0x6428;

    Kelto_GUIMenu_Element_Image();
    ~Kelto_GUIMenu_Element_Image() override;

    using Kelto_GUIMenu_Element_Base::Render;
    // The renderer's image state, then the element's draw entry.
    void Render(u32 uState) override;
    // The tile when there is a tiled texture hash, else the texture.
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    // A callback that ignores its text, so that an image's update command runs.
    Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const override;

    virtual void RenderTexture(u32 uState, const Kelto_Rect& xRect);
    // Nothing without a tile of the hash.
    virtual void RenderTiledTexture(u32 uState, const Kelto_Rect& xRect);

    // An index of 2 or more is reported: (0, 0), or nothing set.
    Kelto_Vector_2 GetUV(u32 uIndex) const;
    void SetUV(u32 uIndex, f32 fU, f32 fV);
    void SetUV(u32 uIndex, const Kelto_Vector_2& xUV) { SetUV(uIndex, xUV.x, xUV.y); }
    // Finds (or loads) the texture: "\GUI\" comes before the name unless bNoFolderPrefix. A
    // null or empty name gives no texture.
    void SetTexture(const char* szName, bool bNoFolderPrefix);
    const Kelto_String& GetTextureName() const { return m_xTextureName; }
    u32 GetTextureNameHash() const { return m_uTextureNameHash; }
    s32 GetTextureIndex() const { return m_iTextureIndex; }
    // The index alone: name and hash stay.
    void SetTextureIndex(s32 iIndex) { m_iTextureIndex = iIndex; }
    f32 GetRotation() const { return m_fRotation; }
    void SetRotation(f32 fRadians) { m_fRotation = fRadians; }
    u32 GetTiledTextureHash() const { return m_uTiledTextureHash; }
    void SetTiledTextureHash(u32 uHash) { m_uTiledTextureHash = uHash; }
    bool GetTextureFlagsChoice() const { return m_bTextureFlagsChoice; }
    void SetTextureFlagsChoice(bool bChoice) { m_bTextureFlagsChoice = bChoice; }
    // Corner 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right (ARGB); others answer 0
    // and set nothing.
    u32 GetCornerColour(u32 uCorner) const { return uCorner < 4 ? m_auCornerColours[uCorner] : 0; }
    void SetCornerColour(u32 uCorner, u32 uARGB)
    {
        if (uCorner < 4)
            m_auCornerColours[uCorner] = uARGB;
    }

    // The names the widgets use.
    s32 GetTexture() const { return GetTextureIndex(); }
    void SetTexture(s32 iIndex) { SetTextureIndex(iIndex); }

    // The values one draw works on, started from the fields and changed by the modifiers and
    // animators.
    struct DrawValues
    {
        f32 fX, fY, fWidth, fHeight;
        Kelto_RGBA xColour;
        u32 auCorners[4];
        u32 eTranslucencyMode;
        s32 iTextureIndex;
        Kelto_GUIMenu_UV_Set axUVs[2];
        f32 fRotation;
        // Cross-fade from set 0 to set 1.
        f32 fBlend;
    };

protected:
    // The modifier and animator pass over the draw values.
    void ApplyModifiersAndAnimators(u32 uState, DrawValues& rxValues);

private:
    // Pivot, clipping, geometry and colours onto the quad and its one or two draws; UV sets are
    // mapped through the tile when one is given.
    void DrawQuad(Kelto_Primitive_Render_Quad& rxQuad, DrawValues& rxValues, f32 fWidthBefore, f32 fHeightBefore,
                  bool bRotateAlways, const Kelto_TiledTexture* pxTile);
    DrawValues StartDrawValues(const Kelto_Rect& xRect) const;
    // Texture (by name), UVs, rotation, tile and corner colours; not the texture flags choice.
    void CopyImageValues(const Kelto_GUIMenu_Element_Image& rxSource);

    Kelto_String m_xTextureName;
    Kelto_Vector_2 m_axUVs[KELTO_GUIMENU_MAX_UVLIST_SIZE] = {Kelto_Vector_2(0.0f, 0.0f), Kelto_Vector_2(1.0f, 1.0f)};
    f32 m_fRotation = 0.0f;
    u32 m_auCornerColours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    u32 m_uTiledTextureHash = 0;
    u32 m_uTextureNameHash = 0;
    s32 m_iTextureIndex = -1;
    bool m_bTextureFlagsChoice = false;
};

#endif
