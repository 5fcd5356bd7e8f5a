#ifndef KELTO_TILEDTEXTURE_MANAGEMENT_H
#define KELTO_TILEDTEXTURE_MANAGEMENT_H

// Named rectangles ("tiles") of texture atlases, found by their hash: menus, the HUD and the
// game's button icons draw them as screen quads. A tile belongs to the texture group current
// when its "TTXT" chunk was read and goes with that group's reset; its texture is destroyed
// only once no remaining tile uses it. Chunk reading may run on the loader's thread while
// nothing draws; the table has no lock of its own.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Rect;
class Kelto_Vector_2;

class Kelto_TiledTexture
{
public:
    f32 GetPixelWidth() const { return (m_afRectangle[2] - m_afRectangle[0]) * m_fTextureWidth; }
    f32 GetPixelHeight() const { return (m_afRectangle[3] - m_afRectangle[1]) * m_fTextureHeight; }

    // The atlas texture's name.
    Kelto_String m_xName;
    s32 m_iTextureIndex = -1;
    // Left u, top v, right u, bottom v.
    float m_afRectangle[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_fTextureWidth = 0.0f;
    float m_fTextureHeight = 0.0f;
    u32 m_uKey = 0;
    u32 m_uTextureHash = 0;
    u32 m_uGroup = 0;
    bool m_bInUse = false;
};

class Kelto_TiledTextureManagement
{
public:
    static void Initialise();
    static void Shutdown();
    // Level reset: the tiles of groups 2 and above.
    static void ResetForLevel();
    static void ResetGroup(u32 uGroup);
    // Removes the tiles in use whose group lies in uLowest..uHighest, their textures with them.
    static void Reset(u32 uLowest, u32 uHighest);

    // False when a tile of the record's hash exists (the first is kept).
    static bool AddTile(const Kelto_TiledTexture& rxRecord);
    static bool AddTileWithHash(u32 uHash, const Kelto_TiledTexture& rxRecord);
    static Kelto_TiledTexture* GetTiledTexture(u32 uTileHash);
    static bool IsTileInUse(u32 uTileHash);
    static u32 GetTileCount();
    static void RemoveTile(u32 uTileHash);
    // Whether a tile in use other than pxExcept shows that texture.
    static bool IsTextureUsedByTiles(s32 iTextureIndex, const Kelto_TiledTexture* pxExcept = nullptr);

    static bool RemoveTilesOfTexture(u32 uTextureHash);
    static bool RemoveTilesOfTextureName(const char* szName);
    static void RefreshTextureIndicesByName();
    static void RefreshTextureIndicesByHash();
    static void SetTileGroup(u32 uTileHash, u32 uGroup);
    static u32 CollectTilesByTexture(Kelto_TiledTexture** ppxTiles, u32 uCapacity);
    static void ListGroupTiles(u32 uGroup, Kelto_String& rxList);

    // Drawing: each returns false for an unknown hash.
    static bool DrawTile(u32 uHash, const Kelto_Vector_2& xPosition, u32 uColour, s32 iDrawMode);
    static bool DrawTileStretched(u32 uHash, const Kelto_Vector_2& xPosition, const Kelto_Vector_2& xSize, u32 uColour,
                                  s32 iDrawMode, f32 fX0, f32 fY0, f32 fX1, f32 fY1);
    static bool DrawTileRotated(u32 uHash, const Kelto_Vector_2& xCentre, u32 uColour, f32 fAngle, s32 iDrawMode,
                                f32 fX0, f32 fY0, f32 fX1, f32 fY1);
    static bool DrawTileInRect(u32 uHash, const Kelto_Rect& xRect, u32 uColour, s32 iDrawMode);
};

#endif
