/*
 * Checks the tile registry together with the texture manager beneath it: tiles are stored under a
 * hash, take the group current when they are added, and keep their texture loaded while one of
 * them still uses it. The fixture's helper loads a texture and registers a tile of it in a chosen
 * group; the tests then look up, draw, reset or remove tiles and read the texture's state back.
 * Both managers hold global state, so the fixture shuts them down after a test.
 */
#include "kelto/independent/core/kelto_tiledtexture_management.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "support/kelto_test_asserts.h"

namespace
{
class TiledTextureTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Texture_Management::Initialise(); }
    void TearDown() override
    {
        // The loading thread stops before the managers go away. Tiles go before textures because
        // dropping a texture's last tile releases that texture, which needs the texture manager
        // still running.
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_TiledTextureManagement::Shutdown();
        Kelto_Texture_Management::Shutdown();
    }
    // A texture with data in the group and a tile of it read while that group is current.
    static s32 AddTile(u32 uTileHash, const char* szTexture, s32 iGroup)
    {
        const s32 iOld = Kelto_Texture_Management::GetCurrentGroup();
        // The tile's group is not filled in by hand: AddTile takes it from the group current at
        // that moment, so the switch has to come first.
        Kelto_Texture_Management::SetCurrentGroup(iGroup);
        bool bIsNew = false;
        const s32 iTexture = Kelto_Texture_Management::AddTexture(szTexture, bIsNew);
        // Data already loaded for an earlier tile keeps its group.
        if (!Kelto_Texture_Management::IsTextureLoaded(iTexture))
            Kelto_Texture_Management::SetTextureLoadedInCurrentGroup(iTexture);
        Kelto_TiledTexture xTile;
        xTile.m_xName = szTexture;
        xTile.m_iTextureIndex = iTexture;
        xTile.m_uKey = uTileHash;
        xTile.m_uTextureHash = Kelto_GetHashID_NoExtension(szTexture);
        // Half the width is covered: (0.75 - 0.25) * 256 = 128 pixels. The two vertical entries
        // keep their defaults, which span the full 128 pixels of height.
        xTile.m_afRectangle[0] = 0.25f;
        xTile.m_afRectangle[2] = 0.75f;
        xTile.m_fTextureWidth = 256.0f;
        xTile.m_fTextureHeight = 128.0f;
        Kelto_TiledTextureManagement::AddTile(xTile);
        Kelto_Texture_Management::SetCurrentGroup(iOld);
        return iTexture;
    }
};

TEST_F(TiledTextureTest, TheFirstTileOfAHashIsKept)
{
    const s32 iTexture = AddTile(0x51A79E80u, "atlas.dds", 3);
    Kelto_TiledTexture xSecond;
    xSecond.m_xName = "other.dds";
    xSecond.m_uKey = 0x51A79E80u;
    EXPECT_FALSE(Kelto_TiledTextureManagement::AddTile(xSecond));
    // The same tile is accepted here because the hash passed in counts, not the m_uKey that still
    // holds the taken one.
    EXPECT_TRUE(Kelto_TiledTextureManagement::AddTileWithHash(0x51A79E81u, xSecond));
    EXPECT_EQ(Kelto_TiledTextureManagement::GetTileCount(), 2u);
    const Kelto_TiledTexture* pxTile = Kelto_TiledTextureManagement::GetTiledTexture(0x51A79E80u);
    ASSERT_NE(pxTile, nullptr);
    EXPECT_STREQ(pxTile->m_xName.GetString(), "atlas.dds");
    EXPECT_EQ(pxTile->m_iTextureIndex, iTexture);
    EXPECT_EQ(pxTile->m_uGroup, 3u);
    EXPECT_TRUE(pxTile->m_bInUse);
    EXPECT_FLOAT_EQ(pxTile->GetPixelWidth(), 128.0f);
    EXPECT_FLOAT_EQ(pxTile->GetPixelHeight(), 128.0f);
    EXPECT_TRUE(Kelto_TiledTextureManagement::DrawTile(0x51A79E80u, Kelto_Vector_2(1, 2), 0xFFFFFFFFu, 1));
    EXPECT_FALSE(Kelto_TiledTextureManagement::DrawTile(0x51A79E8Fu, Kelto_Vector_2(1, 2), 0xFFFFFFFFu, 1));
}

// Of the five tiles, the one in group 1 alone outlives the reset. The tile's own group decides,
// not its texture's: the group 7 tile goes although its atlas was loaded in group 1.
TEST_F(TiledTextureTest, ALevelResetTakesTheLevelsTilesAndTheTexturesNoTileStillUses)
{
    // Two level tiles share one atlas; a third level tile shares the permanent tile's atlas.
    const s32 iLevelAtlas = AddTile(0x51A79E82u, "level_atlas.dds", 3);
    AddTile(0x51A79E83u, "level_atlas.dds", 5);
    const s32 iFontAtlas = AddTile(0x51A79E84u, "font_atlas.dds", 1);
    AddTile(0x51A79E85u, "font_atlas.dds", 7);
    const s32 iAlone = AddTile(0x51A79E86u, "alone.dds", 2);
    Kelto_TestAssertCapture xReports;
    Kelto_TiledTextureManagement::ResetForLevel();
    EXPECT_TRUE(xReports.Has("Kelto_TiledTextureManagement::Reset(): 5 tiles at reset")) << xReports.Text();
    EXPECT_EQ(Kelto_TiledTextureManagement::GetTileCount(), 1u);
    EXPECT_TRUE(Kelto_TiledTextureManagement::IsTileInUse(0x51A79E84u));
    EXPECT_EQ(Kelto_TiledTextureManagement::GetTiledTexture(0x51A79E82u), nullptr);
    // The shared level atlas went with its last tile; the font atlas is still shown.
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iLevelAtlas), KELTO_TEXTURE_UNUSED);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iAlone), KELTO_TEXTURE_UNUSED);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iFontAtlas), KELTO_TEXTURE_LOADED_PERMANENT);
    Kelto_String xList;
    Kelto_TiledTextureManagement::ListGroupTiles(1, xList);
    Kelto_TiledTextureManagement::ListGroupTiles(3, xList);
    // ListGroupTiles appends, so one string holds the surviving tile of group 1 and then the None
    // line of the emptied group 3.
    EXPECT_STREQ(xList.GetString(), "TiledTexture:\t(0x51a79e84)\tfont_atlas.dds\nTextureTile:\t\t\tNone\n");
    xReports.Clear();
    Kelto_TiledTextureManagement::ResetForLevel();
    EXPECT_TRUE(xReports.Has("Kelto_TiledTextureManagement::Reset(): 1 tiles at reset")) << xReports.Text();
    EXPECT_EQ(Kelto_TiledTextureManagement::GetTileCount(), 1u);
}

TEST_F(TiledTextureTest, RemovingATexturesTilesDestroysItOnce)
{
    const s32 iAtlas = AddTile(0x51A79E87u, "shared.dds", 3);
    AddTile(0x51A79E88u, "shared.dds", 3);
    Kelto_TiledTextureManagement::RemoveTile(0x51A79E87u);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iAtlas), KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT);
    // Names match without regard to case or extension, so SHARED.tga finds the tile of shared.dds
    // that is left.
    EXPECT_TRUE(Kelto_TiledTextureManagement::RemoveTilesOfTextureName("SHARED.tga"));
    EXPECT_EQ(Kelto_TiledTextureManagement::GetTileCount(), 0u);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iAtlas), KELTO_TEXTURE_UNUSED);
    EXPECT_FALSE(Kelto_TiledTextureManagement::RemoveTilesOfTextureName("shared.dds"));
}
} // namespace
