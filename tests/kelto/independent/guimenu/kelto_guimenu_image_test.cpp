/*
 * Renders image elements and checks the quads they hand to the platform: corners, UVs, colours and
 * how many there are. The recorder in the fixture collects each quad, and Take empties it, so
 * every draw is checked from a fresh list. In a quad, corner 0 is top left and corner 2 bottom
 * right, so these two describe an unrotated rectangle. The later tests leave drawing aside and
 * cover texture loading, block versions read through the factory, and settings applied from a
 * console command.
 */
#include "kelto/independent/guimenu/kelto_guimenu_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_Image Image;
typedef Kelto_TestGUIPlaced<Image> PlacedImage;

// The state passed to Render. A modifier counts when it was added for this state; one added for
// 0x8 changes nothing in these tests.
const u32 IMAGE_STATE = 0x2;
// Any value would do. The tile test also uses the next two numbers, one for a tile without height
// and one that is never added.
const u32 TILE_HASH = 0x7117;

// A UV sequence of two frames (keys 0 and 1, one second) that cross-fades between them.
void MakeCrossFadeSequence(const char* szName)
{
    // The order of these fields is the reader's order. After the two key times come the UV sets,
    // the upper left quarter of the texture for key 0 and the lower right quarter for key 1, and
    // then the length of one second.
    Kelto_TestBytes x;
    x.U32(5).U32(0x2).U32(KELTO_GUIMENU_MODIFY_TYPE_UVS).S32(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_UVSET).U32(2);
    x.F32(0.0f).F32(1.0f);
    x.F32(0.0f).F32(0.0f).F32(0.5f).F32(0.5f);
    x.F32(0.5f).F32(0.5f).F32(1.0f).F32(1.0f);
    x.F32(1.0f)
        .U32(Kelto_GUIMenu_Animator_Sequence::FLAG_INTERPOLATE | Kelto_GUIMenu_Animator_Sequence::FLAG_UV_CROSS_FADE)
        .Bytes(Kelto_TestGUIVarBlock("").Get())
        .U8(0)
        .U8(0)
        .F32(0.0f)
        .U32(0)
        .U32(6)
        .U32(0)
        .U8(0);
    // The pointer is not kept: animators find the sequence by its name, and removing it is left to
    // DeleteAllSequences in TearDown.
    Kelto_GUIMenu_Animator_Sequence* px = new Kelto_GUIMenu_Animator_Sequence(szName);
    EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& s) { return px->ReadFromChunkStream(s); }));
}

// Colours are packed with alpha in the top byte, so 0x80FF0000 gives 128. Looking at corner 0 is
// enough while all corners share one colour.
u32 QuadAlpha(const Kelto_Primitive_Render_Quad& rx)
{
    return rx.m_auColours[0] >> 24;
}

// A console command that applies the settings of the test to the GUI's current object.
Kelto_GUIMenu_ImageSettings s_xSettings;
// A console command has no argument for the settings, so they travel through s_xSettings. A call
// for help changes nothing.
bool ApplySettingsCommand(const char*, bool, bool bHelp)
{
    if (!bHelp)
        ApplyImageSettings(s_xSettings);
    return true;
}
} // namespace

class GUIMenuImageTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        Kelto_Texture_Management::Initialise();
        Kelto_TiledTextureManagement::Initialise();
        // The off-screen test counts on these numbers: 801 and 601 are the first whole positions
        // past the right and bottom edges.
        Kelto_GUIMenu_System::SetScreenSize(800, 600);
        // Sequences are shared by name across tests, and a leftover "Fade" could be found in place
        // of the one a test makes.
        Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    }
    void TearDown() override
    {
        // Shuts down in the reverse order of SetUp, so the tiles go before the textures they refer
        // to by index.
        Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
        Kelto_TiledTextureManagement::Shutdown();
        Kelto_Texture_Management::Shutdown();
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }

    // A white image of 100 x 50 at (10, 20).
    static void Setup(PlacedImage& rx, const Kelto_Rect& xRect = Kelto_Rect(10, 20, 110, 70))
    {
        rx.Place(xRect);
        rx.SetTranslucencyMode(1);
    }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
    // Built with the fixture, so quads are recorded before SetUp runs and until the fixture is
    // destroyed. The quad list is static and the observer single, so two recorders must not live
    // at once.
    Kelto_TestGUIQuadRecorder m_xQuads;
};

TEST_F(GUIMenuImageTest, AnImageDrawsOneQuadOfItsRectangleUVsAndColour)
{
    PlacedImage xImage;
    Setup(xImage);
    xImage.SetTextureIndex(7);
    xImage.Render(IMAGE_STATE);
    const std::vector<Kelto_Primitive_Render_Quad> ax = m_xQuads.Take();
    ASSERT_EQ(ax.size(), 1u);
    const Kelto_Primitive_Render_Quad& q = ax[0];
    EXPECT_EQ(q.m_afX[0], 10.0f);
    EXPECT_EQ(q.m_afY[0], 20.0f);
    EXPECT_EQ(q.m_afX[2], 110.0f);
    EXPECT_EQ(q.m_afY[2], 70.0f);
    EXPECT_EQ(q.m_afU[0], 0.0f);
    EXPECT_EQ(q.m_afV[0], 0.0f);
    EXPECT_EQ(q.m_afU[2], 1.0f);
    EXPECT_EQ(q.m_afV[2], 1.0f);
    EXPECT_EQ(q.m_auColours[0], 0xFFFFFFFFu);
    EXPECT_EQ(q.m_ucPerCornerColours, 0);
    EXPECT_EQ(q.m_iTexture, 7);
    EXPECT_EQ(q.m_iDrawMode, 1);

    // Corner colours replace the colour with flag 0x2000000.
    xImage.SetFlag(Image::FLAG_CORNER_COLOURS, true);
    xImage.SetCornerColour(0, 0x80FF0000);
    // The image and the quad number their corners differently: corner 3 of the image arrives as
    // corner 2 of the quad, while corner 0 is the same in both.
    xImage.SetCornerColour(3, 0x400000FF);
    xImage.Render(IMAGE_STATE);
    const std::vector<Kelto_Primitive_Render_Quad> axCorners = m_xQuads.Take();
    ASSERT_EQ(axCorners.size(), 1u);
    EXPECT_EQ(axCorners[0].m_ucPerCornerColours, 1);
    EXPECT_EQ(axCorners[0].m_auColours[0], 0x80FF0000u);
    // The quad's corners run clockwise: bottom-right third.
    EXPECT_EQ(axCorners[0].m_auColours[2], 0x400000FFu);
}

TEST_F(GUIMenuImageTest, ModifiersChangeTheDrawValues)
{
    struct Case
    {
        const char* szName;
        u32 eModifyType;
        std::function<void(PlacedImage&)> fnAdd;
        bool bKeepPivot;
        f32 fX0, fY0, fX2;
        u32 uColour;
    };
    // Captures by value, since the function it returns runs after the arguments of this call are
    // gone.
    auto Float = [](u32 eType, f32 f) { return [=](PlacedImage& rx) { rx.AddModifier(IMAGE_STATE, eType, f); }; };
    // The rectangle runs from x 10 to 110 with its centre at 60. Width 50 around that pivot gives
    // 35 to 85; without the pivot flag the left edge stays and the right one moves to 60. An alpha
    // of 0.5 is 127.5 of 255 and comes out rounded up as 0x80. A relative position needs a page to
    // relate to, so here it does nothing.
    const std::vector<Case> axCases = {
        {"width 50 with pivot 0.5 keeps the centre", 4, Float(4, 50.0f), true, 35.0f, 20.0f, 85.0f, 0xFFFFFFFF},
        {"width 50 without the pivot flag", 4, Float(4, 50.0f), false, 10.0f, 20.0f, 60.0f, 0xFFFFFFFF},
        {"position", 1, [](PlacedImage& rx) { rx.AddModifier(IMAGE_STATE, 1u, Kelto_Vector_2(5.0f, -5.0f)); }, true,
         15.0f, 15.0f, 115.0f, 0xFFFFFFFF},
        {"alpha scale 0.5", 15, Float(15, 0.5f), true, 10.0f, 20.0f, 110.0f, 0x80FFFFFF},
        {"colour", 2, [](PlacedImage& rx) { rx.AddModifier(IMAGE_STATE, 2u, Kelto_RGBA(1.0f, 0.0f, 0.0f, 0.5f)); }, true,
         10.0f, 20.0f, 110.0f, 0x80FF0000},
        {"relative position without a page", 20,
         [](PlacedImage& rx) { rx.AddModifier(IMAGE_STATE, 20u, Kelto_Vector_2(0.5f, 0.5f)); }, true, 10.0f, 20.0f,
         110.0f, 0xFFFFFFFF},
        {"a modifier of another state", 4, [](PlacedImage& rx) { rx.AddModifier(0x8u, 4u, 50.0f); }, true, 10.0f,
         20.0f, 110.0f, 0xFFFFFFFF},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedImage xImage;
        Setup(xImage);
        xImage.SetPivot(Kelto_Vector_2(0.5f, 0.5f));
        xImage.SetFlag(Image::FLAG_KEEP_PIVOT, c.bKeepPivot);
        // Room is made before the modifier is added, and one place is enough because each case
        // adds one.
        xImage.AllocateModifierArraySpace(1);
        c.fnAdd(xImage);
        xImage.Render(IMAGE_STATE);
        const std::vector<Kelto_Primitive_Render_Quad> ax = m_xQuads.Take();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_FLOAT_EQ(ax[0].m_afX[0], c.fX0);
        EXPECT_FLOAT_EQ(ax[0].m_afY[0], c.fY0);
        EXPECT_FLOAT_EQ(ax[0].m_afX[2], c.fX2);
        EXPECT_EQ(ax[0].m_auColours[0], c.uColour);
    }
}

// The fade shows the two UV frames over each other and does not slide between them. At a quarter
// of the second the first frame gets 255 * 0.75 = 191 and the second 255 * 0.25 = 64, which add up
// to the full 255.
TEST_F(GUIMenuImageTest, AUVCrossFadeDrawsTwoQuadsWhoseAlphasShareTheColour)
{
    MakeCrossFadeSequence("Fade");
    PlacedImage xImage;
    Setup(xImage);
    Kelto_GUIMenu_Animator xAnimator;
    xAnimator.SetSequence("Fade");
    xAnimator.SetFlags(Kelto_GUIMenu_Animator::FLAG_PLAYING);
    // A speed of 0 keeps the time where the test puts it, so the alphas can be computed exactly.
    xAnimator.SetSpeed(0.0f);
    xImage.AllocateAnimatorArraySpace(1);
    ASSERT_TRUE(xImage.AddAnimatorCopy(&xAnimator));
    // The image holds a copy of the animator, so changes must go through GetAnimator; xAnimator no
    // longer has an effect on it.
    xImage.GetAnimator(0)->SetTime(0.25f);
    xImage.Render(IMAGE_STATE);
    const std::vector<Kelto_Primitive_Render_Quad> ax = m_xQuads.Take();
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_EQ(QuadAlpha(ax[0]), 191u);
    EXPECT_EQ(QuadAlpha(ax[1]), 64u);
    // The first quad ends at u 0.5 and the second covers 0.5 to 1, the unchanged UVs of the two
    // keys. Interpolated UVs would lie in between.
    EXPECT_EQ(ax[0].m_afU[2], 0.5f);
    EXPECT_EQ(ax[1].m_afU[0], 0.5f);
    EXPECT_EQ(ax[1].m_afU[2], 1.0f);
    EXPECT_EQ(ax[1].m_afX[0], ax[0].m_afX[0]);

    // An animator that is not playing goes to its first frame and changes nothing.
    xImage.GetAnimator(0)->SetFlags(0);
    xImage.Render(IMAGE_STATE);
    const std::vector<Kelto_Primitive_Render_Quad> axStill = m_xQuads.Take();
    ASSERT_EQ(axStill.size(), 1u);
    EXPECT_EQ(QuadAlpha(axStill[0]), 255u);
    // Drawing has moved the time back from 0.25 to 0, so an animator started again later begins at
    // its first frame.
    EXPECT_EQ(xImage.GetAnimator(0)->GetTime(), 0.0f);
}

TEST_F(GUIMenuImageTest, TransparentOrOffScreenImagesDrawNothing)
{
    struct Case
    {
        const char* szName;
        Kelto_Rect xRect;
        f32 fRotation;
        u32 eMode;
        f32 fAlpha;
        bool bDrawn;
    };
    const f32 PI_4 = 0.78539816f;
    // The first two rows share a square of side 100 centred at x = -70. Its corners are 70.7 from
    // the centre, so turned by 45 degrees around it one corner reaches x = 0.7 and the image must
    // be drawn. A test of the unrotated rectangle would drop it. Alpha 0 hides an image in modes 1
    // and 5 but not in mode 2, so zero alpha alone is no reason to skip the quad.
    const std::vector<Case> axCases = {
        {"all corners left of 0", Kelto_Rect(-120, 100, -20, 200), 0.0f, 1, 1.0f, false},
        {"turned so that one corner reaches the screen", Kelto_Rect(-120, 100, -20, 200), PI_4, 1, 1.0f, true},
        {"all corners right of the screen", Kelto_Rect(801, 100, 900, 200), 0.0f, 1, 1.0f, false},
        {"all corners below the screen", Kelto_Rect(10, 601, 20, 700), 0.0f, 1, 1.0f, false},
        {"mode 1 alpha 0", Kelto_Rect(10, 20, 110, 70), 0.0f, 1, 0.0f, false},
        {"mode 5 alpha 0", Kelto_Rect(10, 20, 110, 70), 0.0f, 5, 0.0f, false},
        {"mode 2 alpha 0", Kelto_Rect(10, 20, 110, 70), 0.0f, 2, 0.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedImage xImage;
        Setup(xImage, c.xRect);
        xImage.SetRotation(c.fRotation);
        xImage.SetTranslucencyMode(c.eMode);
        const Kelto_RGBA xColour(1.0f, 1.0f, 1.0f, c.fAlpha);
        xImage.SetColour(&xColour);
        xImage.Render(IMAGE_STATE);
        EXPECT_EQ(m_xQuads.Take().size(), c.bDrawn ? 1u : 0u);
    }
}

TEST_F(GUIMenuImageTest, ATileIsInsetByHalfATexelOnlyWhenDrawnAtAnotherSize)
{
    Kelto_TiledTexture xTile;
    xTile.m_iTextureIndex = 3;
    // 64 x 64 pixels of a 128 x 128 atlas.
    xTile.m_afRectangle[0] = 0.5f, xTile.m_afRectangle[1] = 0.0f, xTile.m_afRectangle[2] = 1.0f,
    xTile.m_afRectangle[3] = 0.5f;
    xTile.m_fTextureWidth = 128.0f, xTile.m_fTextureHeight = 128.0f;
    ASSERT_TRUE(Kelto_TiledTextureManagement::AddTileWithHash(TILE_HASH, xTile));
    // The bottom equals the top, so the tile has no height in pixels and working out its inset
    // would divide by zero.
    Kelto_TiledTexture xFlat = xTile;
    xFlat.m_afRectangle[3] = 0.0f;
    ASSERT_TRUE(Kelto_TiledTextureManagement::AddTileWithHash(TILE_HASH + 1, xFlat));

    struct Case
    {
        const char* szName;
        u32 uTile;
        f32 fWidth, fHeight;
        u32 uQuads;
        f32 fUL, fUR, fVT, fVB;
    };
    // Half a texel as a share of the tile's 64 pixels. The tile covers half the atlas in u, so the
    // inset there is 0.5 * d = 0.00390625, which gives 0.50390625 to 0.99609375.
    const f32 d = 0.5f / 64.0f;
    // Each axis is judged by itself: at 128 x 64 the width differs from the tile's 64 pixels and u
    // moves inward, while the height matches and v stays as it was.
    const std::vector<Case> axCases = {
        {"64 x 64 keeps its UVs", TILE_HASH, 64, 64, 1, 0.5f, 1.0f, 0.0f, 0.5f},
        {"128 x 64 moves u inward", TILE_HASH, 128, 64, 1, 0.5f + 0.5f * d, 1.0f - 0.5f * d, 0.0f, 0.5f},
        {"no tile of the hash", TILE_HASH + 2, 64, 64, 0, 0, 0, 0, 0},
        {"a tile without height", TILE_HASH + 1, 64, 64, 0, 0, 0, 0, 0},
        {"drawn without width", TILE_HASH, 0, 64, 0, 0, 0, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedImage xImage;
        Setup(xImage, Kelto_Rect(10, 20, 10 + c.fWidth, 20 + c.fHeight));
        xImage.SetTiledTextureHash(c.uTile);
        xImage.Render(IMAGE_STATE);
        const std::vector<Kelto_Primitive_Render_Quad> ax = m_xQuads.Take();
        ASSERT_EQ(ax.size(), c.uQuads);
        // With no quad expected there is no first element to look at.
        if (!c.uQuads)
            continue;
        EXPECT_FLOAT_EQ(ax[0].m_afU[0], c.fUL);
        EXPECT_FLOAT_EQ(ax[0].m_afU[2], c.fUR);
        EXPECT_FLOAT_EQ(ax[0].m_afV[0], c.fVT);
        EXPECT_FLOAT_EQ(ax[0].m_afV[2], c.fVB);
        EXPECT_EQ(ax[0].m_iTexture, 3);
        EXPECT_EQ(ax[0].m_ucAxisAligned, 1);
        EXPECT_TRUE(std::isfinite(ax[0].m_afU[0]) && std::isfinite(ax[0].m_afV[0]));
    }
}

// Clipping must shorten the UVs by the same share as the quad, or the picture would be squeezed
// into what remains.
TEST_F(GUIMenuImageTest, AClippedImageCutsItsQuadAndUVsAndAZeroSizedOneDrawsNothing)
{
    struct Case
    {
        const char* szName;
        Kelto_Rect xRect;
        u32 uQuads;
        f32 fY0, fVT, fVB;
    };
    // The parent clips to y 50 to 300. An image from 0 to 100 loses its upper half, so it starts
    // at 50 with v 0.5; one from 250 to 350 loses its lower half and ends at v 0.5. Without height
    // there is nothing to take a share of, so no quad is drawn.
    const std::vector<Case> axCases = {
        {"top half above the clip", Kelto_Rect(10, 0, 110, 100), 1, 50.0f, 0.5f, 1.0f},
        {"bottom half below the clip", Kelto_Rect(10, 250, 110, 350), 1, 250.0f, 0.0f, 0.5f},
        {"inside", Kelto_Rect(10, 60, 110, 160), 1, 60.0f, 0.0f, 1.0f},
        {"without height", Kelto_Rect(10, 60, 110, 60), 0, 0, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestGUIClippingParent xParent(Kelto_Rect(0, 50, 800, 300));
        // Made with new because it is handed to the parent's container; this test does not delete
        // it.
        PlacedImage* pxImage = new PlacedImage;
        // The image gets its clip rectangle from its parent, so it must be in the container before
        // it is drawn.
        xParent.AddToThisContainer(pxImage);
        Setup(*pxImage, c.xRect);
        pxImage->SetClipToParent(true);
        pxImage->Render(IMAGE_STATE);
        const std::vector<Kelto_Primitive_Render_Quad> ax = m_xQuads.Take();
        ASSERT_EQ(ax.size(), c.uQuads);
        if (!c.uQuads)
            continue;
        EXPECT_FLOAT_EQ(ax[0].m_afY[0], c.fY0);
        EXPECT_FLOAT_EQ(ax[0].m_afV[0], c.fVT);
        EXPECT_FLOAT_EQ(ax[0].m_afV[2], c.fVB);
    }
}

TEST_F(GUIMenuImageTest, UVIndicesPastTheListAreReportedAndChangeNothing)
{
    Image xImage;
    Kelto_TestAssertCapture xAsserts;
    // The list holds two entries, so 2 is the first index past it. The write must not spill into
    // UV 1, which keeps its 1.0, and reading index 2 answers zero after reporting.
    xImage.SetUV(2, 5.0f, 5.0f);
    EXPECT_TRUE(xAsserts.Has("Kelto_GUIMenu_Element_Image::SetUV - uIndex >= MAX_UVLIST_SIZE"));
    EXPECT_EQ(xImage.GetUV(1).x, 1.0f);
    EXPECT_EQ(xImage.GetUV(2).x, 0.0f);
    EXPECT_TRUE(xAsserts.Has("Kelto_GUIMenu_Element_Image::GetUV - uIndex >= MAX_UVLIST_SIZE"));
    xImage.SetUV(1, Kelto_Vector_2(0.5f, 0.25f));
    EXPECT_EQ(xImage.GetUV(1).y, 0.25f);
}

TEST_F(GUIMenuImageTest, ATextureLoadedForAnImageGetsTheFlagsOfItsChoice)
{
    Image xDefault, xChosen, xAgain, xNone;
    // With false the name is taken as relative and "\\GUI\\" is put in front; with true further
    // down the path is used as it stands. The hash covers the full path without its extension.
    xDefault.SetTexture("Menu.tga", false);
    EXPECT_STREQ(xDefault.GetTextureName().GetString(), "\\GUI\\Menu.tga");
    ASSERT_NE(xDefault.GetTextureIndex(), -1);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(xDefault.GetTextureIndex()), 0x6428u);
    EXPECT_EQ(xDefault.GetTextureNameHash(), Kelto_GetHashID_NoExtension("\\GUI\\Menu.tga"));

    // Set before SetTexture because the choice is applied while the texture loads. The two
    // results, 0x6428 and 0x6028, differ in the bit 0x400.
    xChosen.SetTextureFlagsChoice(true);
    xChosen.SetTexture("\\GUI\\Other.tga", true);
    ASSERT_NE(xChosen.GetTextureIndex(), -1);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(xChosen.GetTextureIndex()), 0x6028u);

    // A texture already registered is found and keeps its flags.
    xAgain.SetTextureFlagsChoice(true);
    xAgain.SetTexture("Menu.tga", false);
    EXPECT_EQ(xAgain.GetTextureIndex(), xDefault.GetTextureIndex());
    EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(xDefault.GetTextureIndex()), 0x6428u);

    xNone.SetTexture("", false);
    EXPECT_EQ(xNone.GetTextureIndex(), -1);
    EXPECT_EQ(xNone.GetTextureNameHash(), 0u);
}

// Writes the block as each version has it and reads it back. Version 1 adds the tile's hash,
// version 2 the rotation, version 4 the four corner colours and version 5 the flags choice, which
// sits in the middle, before the texture. Values a version lacks must come out as the defaults in
// the table.
TEST_F(GUIMenuImageTest, ImageBlocksOfEachVersionAreReadThroughTheFactory)
{
    struct Case
    {
        u32 uVersion;
        bool bChoice;
        u32 uTile;
        f32 fRotation;
        u32 uCorner0;
    };
    const std::vector<Case> axCases = {
        {0, false, 0, 0.0f, 0xFFFFFFFF},
        {1, false, 0x99, 0.0f, 0xFFFFFFFF},
        {2, false, 0x99, 1.5f, 0xFFFFFFFF},
        {4, false, 0x99, 1.5f, 0x11223344},
        {5, true, 0x99, 1.5f, 0x11223344},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        const u32 v = c.uVersion;
        Kelto_TestBytes x;
        x.U32(1)
            .Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, v).Get())
            .Bytes(Kelto_TestGUIElementHead().Get())
            .F32(0.25f)
            .F32(0.5f)
            .F32(0.75f)
            .F32(1.0f);
        if (v >= 5)
            x.U8(1);
        // The hash stored in the block is wrong on purpose: the check further down expects the one
        // computed from the name, so the stored value must not be used.
        x.U32(0xDEAD).String("\\GUI\\Read.tga");
        if (v >= 1)
        {
            x.U32(0x99);
            // Versions 1 to 4 carry the tile's name after its hash. A reader that did not skip it
            // would take its bytes for the rotation.
            if (v <= 4)
                x.String("TileName");
        }
        if (v >= 2)
            x.F32(1.5f);
        if (v >= 4)
            x.U32(0x11223344).U32(0).U32(0).U32(0);
        x.U32(0);
        Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page");
        // Starts at a value that cannot pass, so the 0 expected below shows that the read really
        // set it and used up all the bytes.
        u32 uLeft = 99;
        ASSERT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Factory::ReadContainerParts(s, &xPage); },
                                      &uLeft));
        EXPECT_EQ(uLeft, 0u);
        ASSERT_EQ(xPage.GetContainerPartCount(), 1u);
        const Image* px = static_cast<const Image*>(xPage.GetContainerPart(0));
        ASSERT_EQ(px->GetType(), (u32)KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE);
        EXPECT_EQ(px->GetUV(0).y, 0.5f);
        EXPECT_EQ(px->GetUV(1).x, 0.75f);
        EXPECT_EQ(px->GetTextureFlagsChoice(), c.bChoice);
        EXPECT_STREQ(px->GetTextureName().GetString(), "\\GUI\\Read.tga");
        EXPECT_EQ(px->GetTextureNameHash(), Kelto_GetHashID_NoExtension("\\GUI\\Read.tga"));
        EXPECT_EQ(px->GetTiledTextureHash(), c.uTile);
        EXPECT_EQ(px->GetRotation(), c.fRotation);
        EXPECT_EQ(px->GetCornerColour(0), c.uCorner0);

        // A copy takes the image's values.
        Image xCopy;
        xCopy.Copy(px);
        EXPECT_EQ(xCopy.GetUV(0).x, 0.25f);
        EXPECT_EQ(xCopy.GetTextureIndex(), px->GetTextureIndex());
        EXPECT_EQ(xCopy.GetCornerColour(0), c.uCorner0);
        EXPECT_EQ(xCopy.GetTiledTextureHash(), c.uTile);
    }
}

TEST_F(GUIMenuImageTest, ImageSettingsChangeTheImageWhoseCommandRunsAndNothingElse)
{
    Kelto_CommandConsole::AddCmd_String(u"GUITest.ApplyImage", &ApplySettingsCommand);
    // The settings are static, so they are put back to their defaults before this test fills in
    // its own.
    s_xSettings = Kelto_GUIMenu_ImageSettings();
    s_xSettings.iTextureIndex = 12;
    s_xSettings.bSetUVs = true;
    s_xSettings.axUV[1] = Kelto_Vector_2(0.5f, 0.5f);
    s_xSettings.bSetRectangle = true;
    // Position and size are given, while the rectangle is checked by its far corner: 1 + 30 = 31
    // and 2 + 40 = 42.
    s_xSettings.fX = 1.0f, s_xSettings.fY = 2.0f, s_xSettings.xSize = Kelto_Vector_2(30.0f, 40.0f);
    s_xSettings.bSetColour = true;
    s_xSettings.xColour = Kelto_RGBA(0.0f, 1.0f, 0.0f, 1.0f);

    Image xImage;
    xImage.SetUpdateCommand("GUITest.ApplyImage", "");
    // Update runs the command with xImage as the GUI's current object, which is how settings
    // without a target find their image.
    xImage.Update(0.02f);
    EXPECT_EQ(xImage.GetTextureIndex(), 12);
    EXPECT_EQ(xImage.GetUV(1).x, 0.5f);
    EXPECT_EQ(xImage.GetRect().x1, 31.0f);
    EXPECT_EQ(xImage.GetRect().y1, 42.0f);
    EXPECT_EQ(xImage.GetColour().g, 1.0f);
    EXPECT_EQ(xImage.GetColour().r, 0.0f);

    // Outside a command, or for another kind of object, nothing changes.
    Image xIdle;
    ApplyImageSettings(s_xSettings);
    EXPECT_EQ(xIdle.GetTextureIndex(), -1);
    // The command runs for this object as well, but its type is not that of an image, so its
    // rectangle stays empty.
    Kelto_TestGUIObject xOther(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, "Other");
    xOther.SetUpdateCommand("GUITest.ApplyImage", "");
    xOther.Update(0.02f);
    EXPECT_EQ(xOther.GetRect().x1, 0.0f);

    // A tile's settings: its texture and rectangle as UVs, nothing else.
    Kelto_TiledTexture xTile;
    xTile.m_iTextureIndex = 4;
    // Just the left edge is changed. The bottom keeps the default of the tile, which the last
    // check expects to be 1.
    xTile.m_afRectangle[0] = 0.25f;
    const Kelto_GUIMenu_ImageSettings xFromTile(xTile);
    EXPECT_TRUE(xFromTile.bSetUVs);
    EXPECT_FALSE(xFromTile.bSetRectangle || xFromTile.bSetColour);
    EXPECT_EQ(xFromTile.iTextureIndex, 4);
    EXPECT_EQ(xFromTile.axUV[0].x, 0.25f);
    EXPECT_EQ(xFromTile.axUV[1].y, 1.0f);
}
