#include "kelto/independent/core/kelto_tiledtexture_management.h"

#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

namespace
{
typedef Kelto_Collection_HashTable<u32, Kelto_TiledTexture*> TileTable;

// Owns its tiles: those left at exit go with it.
struct Tiles
{
    Tiles() : m_xTable(64) {}
    ~Tiles()
    {
        for (TileTable::Iterator it = m_xTable.Begin(); it.IsValid(); it.Next())
            delete *it.GetData();
    }
    TileTable m_xTable;
};

TileTable& Table()
{
    static Tiles s_xTiles;
    return s_xTiles.m_xTable;
}

void RemoveTileAt(Kelto_TiledTexture* pxTile, bool bReleaseTexture)
{
    pxTile->m_bInUse = false;
    if (bReleaseTexture && !Kelto_TiledTextureManagement::IsTextureUsedByTiles(pxTile->m_iTextureIndex, pxTile))
        Kelto_Texture_Management::DestroyTexture(pxTile->m_iTextureIndex);
    Table().Remove(pxTile->m_uKey);
    delete pxTile;
}

// The tiles matching the test, gathered first: removing while walking a bucket chain is not safe.
template <class F> std::vector<Kelto_TiledTexture*> TilesWhere(F&& fnTest)
{
    std::vector<Kelto_TiledTexture*> apxTiles;
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
        if (fnTest(**it.GetData()))
            apxTiles.push_back(*it.GetData());
    return apxTiles;
}

void CheckNoneInUse()
{
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
        KELTO_ASSERT(!(*it.GetData())->m_bInUse, "!pxTile->m_bInUse");
}

void DrawQuad(const Kelto_TiledTexture& rxTile, u32 uColour, s32 iDrawMode, f32 fU0, f32 fV0, f32 fU1, f32 fV1,
              bool bRotated, f32 fX, f32 fY, f32 fW, f32 fH, f32 fAngle)
{
    static Kelto_Primitive_Render_Quad s_xQuad;
    s_xQuad.m_iTexture = rxTile.m_iTextureIndex;
    for (u32& ru : s_xQuad.m_auColours)
        ru = uColour;
    s_xQuad.m_iDrawMode = iDrawMode;
    s_xQuad.SetUVRectangle(fU0, fV0, fU1 - fU0, fV1 - fV0);
    if (bRotated)
        s_xQuad.SetRotatedRectangle(fX, fY, fW, fH, fAngle);
    else
        s_xQuad.SetRectangle(fX, fY, fW, fH);
    s_xQuad.Render(true);
}

// The tile's texture sub-rectangle at the given fractions.
void SubRectangle(const Kelto_TiledTexture& rxTile, f32 fX0, f32 fY0, f32 fX1, f32 fY1, f32& rfU0, f32& rfV0,
                  f32& rfU1, f32& rfV1)
{
    const f32* pf = rxTile.m_afRectangle;
    rfU0 = pf[0] + (pf[2] - pf[0]) * fX0;
    rfU1 = pf[0] + (pf[2] - pf[0]) * fX1;
    rfV0 = pf[1] + (pf[3] - pf[1]) * fY0;
    rfV1 = pf[1] + (pf[3] - pf[1]) * fY1;
}
} // namespace

void Kelto_TiledTextureManagement::Initialise()
{
    CheckNoneInUse();
    // The game's tiled-texture hook does nothing on this server.
}

void Kelto_TiledTextureManagement::Shutdown()
{
    Reset(0, 0xFFFFFFFFu);
    CheckNoneInUse();
}

void Kelto_TiledTextureManagement::ResetForLevel()
{
    Reset(KELTO_TEXTURE_RESETTABLE_GROUP_COMMON, 0xFFFFFFFFu);
}

void Kelto_TiledTextureManagement::ResetGroup(u32 uGroup)
{
    Reset(uGroup, uGroup);
}

void Kelto_TiledTextureManagement::Reset(u32 uLowest, u32 uHighest)
{
    Kelto_DebugPrintf("Kelto_TiledTextureManagement::Reset(): %u tiles at reset\n", Table().GetSize());
    for (Kelto_TiledTexture* pxTile : TilesWhere([&](const Kelto_TiledTexture& rxTile) {
             return rxTile.m_bInUse && rxTile.m_uGroup >= uLowest && rxTile.m_uGroup <= uHighest;
         }))
        RemoveTileAt(pxTile, true);
}

bool Kelto_TiledTextureManagement::AddTile(const Kelto_TiledTexture& rxRecord)
{
    if (Table().Find(rxRecord.m_uKey))
        return false;
    Kelto_TiledTexture* pxTile = new Kelto_TiledTexture(rxRecord);
    pxTile->m_uGroup = (u32)Kelto_Texture_Management::GetCurrentGroup();
    pxTile->m_bInUse = true;
    if (!Table().Insert(pxTile->m_uKey, pxTile))
    {
        delete pxTile;
        return false;
    }
    return true;
}

bool Kelto_TiledTextureManagement::AddTileWithHash(u32 uHash, const Kelto_TiledTexture& rxRecord)
{
    Kelto_TiledTexture xRecord(rxRecord);
    xRecord.m_uKey = uHash;
    return AddTile(xRecord);
}

Kelto_TiledTexture* Kelto_TiledTextureManagement::GetTiledTexture(u32 uTileHash)
{
    Kelto_TiledTexture** ppxTile = Table().Find(uTileHash);
    return ppxTile ? *ppxTile : nullptr;
}

bool Kelto_TiledTextureManagement::IsTileInUse(u32 uTileHash)
{
    const Kelto_TiledTexture* pxTile = GetTiledTexture(uTileHash);
    return pxTile && pxTile->m_bInUse;
}

u32 Kelto_TiledTextureManagement::GetTileCount()
{
    return Table().GetSize();
}

void Kelto_TiledTextureManagement::RemoveTile(u32 uTileHash)
{
    if (Kelto_TiledTexture* pxTile = GetTiledTexture(uTileHash))
        RemoveTileAt(pxTile, true);
}

bool Kelto_TiledTextureManagement::IsTextureUsedByTiles(s32 iTextureIndex, const Kelto_TiledTexture* pxExcept)
{
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
    {
        const Kelto_TiledTexture* pxTile = *it.GetData();
        if (pxTile != pxExcept && pxTile->m_bInUse && pxTile->m_iTextureIndex == iTextureIndex)
            return true;
    }
    return false;
}

bool Kelto_TiledTextureManagement::RemoveTilesOfTexture(u32 uTextureHash)
{
    for (Kelto_TiledTexture* pxTile : TilesWhere([&](const Kelto_TiledTexture& rxTile) {
             return rxTile.m_bInUse && rxTile.m_uTextureHash == uTextureHash;
         }))
        RemoveTileAt(pxTile, false);
    const s32 iTexture = Kelto_Texture_Management::GetTextureIndex(uTextureHash);
    if (iTexture == KELTO_TEXTURE_NONE || IsTextureUsedByTiles(iTexture))
        return false;
    Kelto_Texture_Management::DestroyTexture(iTexture);
    return true;
}

bool Kelto_TiledTextureManagement::RemoveTilesOfTextureName(const char* szName)
{
    return RemoveTilesOfTexture(Kelto_GetHashID_NoExtension(szName));
}

void Kelto_TiledTextureManagement::RefreshTextureIndicesByName()
{
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
    {
        Kelto_TiledTexture* pxTile = *it.GetData();
        pxTile->m_iTextureIndex = Kelto_TextureManager::FindTextureByName(pxTile->m_xName.GetString());
    }
}

void Kelto_TiledTextureManagement::RefreshTextureIndicesByHash()
{
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
    {
        Kelto_TiledTexture* pxTile = *it.GetData();
        pxTile->m_iTextureIndex = Kelto_Texture_Management::GetTextureIndex(pxTile->m_uTextureHash);
    }
}

void Kelto_TiledTextureManagement::SetTileGroup(u32 uTileHash, u32 uGroup)
{
    if (Kelto_TiledTexture* pxTile = GetTiledTexture(uTileHash))
        pxTile->m_uGroup = uGroup;
}

u32 Kelto_TiledTextureManagement::CollectTilesByTexture(Kelto_TiledTexture** ppxTiles, u32 uCapacity)
{
    // Grouped by texture hash through a small table of lists, as the tools read it.
    Kelto_Collection_HashTable<u32, std::vector<Kelto_TiledTexture*>> xByTexture(4);
    std::vector<u32> auOrder;
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
    {
        Kelto_TiledTexture* pxTile = *it.GetData();
        if (!pxTile->m_bInUse)
            continue;
        std::vector<Kelto_TiledTexture*>* papxList = xByTexture.Find(pxTile->m_uTextureHash);
        if (!papxList)
        {
            xByTexture.Insert(pxTile->m_uTextureHash, std::vector<Kelto_TiledTexture*>());
            papxList = xByTexture.Find(pxTile->m_uTextureHash);
            auOrder.push_back(pxTile->m_uTextureHash);
        }
        papxList->push_back(pxTile);
    }
    u32 uWritten = 0;
    for (u32 uHash : auOrder)
        for (Kelto_TiledTexture* pxTile : *xByTexture.Find(uHash))
            if (uWritten < uCapacity)
                ppxTiles[uWritten++] = pxTile;
    return uWritten;
}

void Kelto_TiledTextureManagement::ListGroupTiles(u32 uGroup, Kelto_String& rxList)
{
    bool bAny = false;
    for (TileTable::Iterator it = Table().Begin(); it.IsValid(); it.Next())
    {
        const Kelto_TiledTexture* pxTile = *it.GetData();
        if (pxTile->m_uGroup != uGroup)
            continue;
        char acLine[96];
        Kelto_PrintfToBfr(acLine, "TiledTexture:\t(0x%08x)\t%s\n", sizeof(acLine), true, pxTile->m_uKey,
                          pxTile->m_xName.GetString() ? pxTile->m_xName.GetString() : "");
        rxList += acLine;
        bAny = true;
    }
    if (!bAny)
        rxList += "TextureTile:\t\t\tNone\n";
}

bool Kelto_TiledTextureManagement::DrawTile(u32 uHash, const Kelto_Vector_2& xPosition, u32 uColour, s32 iDrawMode)
{
    const Kelto_TiledTexture* pxTile = GetTiledTexture(uHash);
    if (!pxTile)
        return false;
    const f32* pf = pxTile->m_afRectangle;
    DrawQuad(*pxTile, uColour, iDrawMode, pf[0], pf[1], pf[2], pf[3], false, xPosition.x, xPosition.y,
             pxTile->GetPixelWidth(), pxTile->GetPixelHeight(), 0.0f);
    return true;
}

bool Kelto_TiledTextureManagement::DrawTileStretched(u32 uHash, const Kelto_Vector_2& xPosition,
                                                     const Kelto_Vector_2& xSize, u32 uColour, s32 iDrawMode, f32 fX0,
                                                     f32 fY0, f32 fX1, f32 fY1)
{
    const Kelto_TiledTexture* pxTile = GetTiledTexture(uHash);
    if (!pxTile)
        return false;
    f32 fU0, fV0, fU1, fV1;
    SubRectangle(*pxTile, fX0, fY0, fX1, fY1, fU0, fV0, fU1, fV1);
    DrawQuad(*pxTile, uColour, iDrawMode, fU0, fV0, fU1, fV1, false, xPosition.x, xPosition.y, xSize.x, xSize.y,
             0.0f);
    return true;
}

bool Kelto_TiledTextureManagement::DrawTileRotated(u32 uHash, const Kelto_Vector_2& xCentre, u32 uColour, f32 fAngle,
                                                   s32 iDrawMode, f32 fX0, f32 fY0, f32 fX1, f32 fY1)
{
    const Kelto_TiledTexture* pxTile = GetTiledTexture(uHash);
    if (!pxTile)
        return false;
    f32 fU0, fV0, fU1, fV1;
    SubRectangle(*pxTile, fX0, fY0, fX1, fY1, fU0, fV0, fU1, fV1);
    DrawQuad(*pxTile, uColour, iDrawMode, fU0, fV0, fU1, fV1, true, xCentre.x, xCentre.y, pxTile->GetPixelWidth(),
             pxTile->GetPixelHeight(), fAngle);
    return true;
}

bool Kelto_TiledTextureManagement::DrawTileInRect(u32 uHash, const Kelto_Rect& xRect, u32 uColour, s32 iDrawMode)
{
    const Kelto_TiledTexture* pxTile = GetTiledTexture(uHash);
    if (!pxTile)
        return false;
    const f32* pf = pxTile->m_afRectangle;
    DrawQuad(*pxTile, uColour, iDrawMode, pf[0], pf[1], pf[2], pf[3], false, xRect.x0, xRect.y0, xRect.x1 - xRect.x0,
             xRect.y1 - xRect.y0, 0.0f);
    return true;
}
