// The game's skin-element defaults, on their own and as every new animation takes them, and
// the game's answers to the engine's font hooks.

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_project.h"
#include "project/talmor/game/independent/core/talmor_font_hooks.h"
#include "project/talmor/game/independent/rendering/talmor_skinelements.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// An allocator that fails for every size, to reach the out-of-memory path.
u8* NoMemory(u32) { return nullptr; }

// Of the 139 elements, 0 and 16 to 138 start enabled, 124 in all, and the fifteen from 1 to 15
// start disabled.
bool ExpectedDefault(s32 i) { return i == 0 || i >= 16; }

TEST(SkinElementsTest, DefaultsEnableElementZeroAndSixteenOn)
{
    EXPECT_EQ(Talmor_SkinElements::GetNumSkinElements(), 139);
    EXPECT_EQ(Talmor_SkinElements::GetNumElements(), 139);
    u8* puElements = nullptr;
    ASSERT_EQ(Kelto_Project_SkinElements::Create(&puElements), 139);
    // The caller owns the array that Create hands out, so it is put under a smart pointer at once,
    // before an ASSERT can leave the test.
    std::unique_ptr<u8[]> xOwned(puElements);
    ASSERT_NE(puElements, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (s32 i = 0; i < 139; ++i)
    {
        EXPECT_EQ(puElements[i] != 0, ExpectedDefault(i)) << i;
        EXPECT_EQ(Talmor_SkinElements::IsEnabledByDefault(i), ExpectedDefault(i)) << i;
    }
    EXPECT_EQ(xAsserts.Count(), 0u);

    // The first index outside each end. Both answer false and are reported, in place of a read
    // past the table.
    for (s32 iIndex : {-1, 139})
    {
        Kelto_TestAssertCapture xOutside;
        EXPECT_FALSE(Talmor_SkinElements::IsEnabledByDefault(iIndex)) << iIndex;
        EXPECT_TRUE(xOutside.Has("(0 <= iElementIndex) && (iElementIndex < TALMOR_NUM_SKIN_ELEMENTS)")) << iIndex;
    }
}

TEST(SkinElementsTest, AFailedAllocationGivesNone)
{
    // Starts as a non-null address, so the null found afterwards must have been written by the
    // failed call.
    u8* puElements = reinterpret_cast<u8*>(&puElements);
    EXPECT_EQ(Talmor_SkinElements::CreateDefaults(&puElements, &NoMemory), 0);
    EXPECT_EQ(puElements, nullptr);
}

TEST(SkinElementsTest, EveryNewAnimationStartsWithTheDefaults)
{
    const char* const szSkin = "TestSkinElements_skin";
    ASSERT_NE(Kelto_TestAnimationSkin(szSkin, 2), nullptr);
    // The animation finds its skin by the hash of the name, so the skin has to exist before this
    // line.
    Kelto_Animation xAnimation(Kelto_GetHashID(szSkin));
    ASSERT_EQ(xAnimation.GetNumSkinElements(), 139);
    // Both ends of the table and both sides of each change between enabled and disabled.
    for (s32 i : {0, 1, 15, 16, 138})
        EXPECT_EQ(xAnimation.IsSkinElementEnabled(i), ExpectedDefault(i)) << i;
    // Its own array: switching one leaves the next animation's defaults alone.
    xAnimation.SetSkinElementEnabled(16, false);
    Kelto_Animation xNext(Kelto_GetHashID(szSkin));
    EXPECT_FALSE(xAnimation.IsSkinElementEnabled(16));
    EXPECT_TRUE(xNext.IsSkinElementEnabled(16));
}

TEST(GameFontHooksTest, TheGameAddsNothingToTheEnginesFonts)
{
    Talmor_Font_Initialise();
    struct Case
    {
        Kelto_UnicodeChar c;
        Kelto_UnicodeChar cNext;
    };
    // An ordinary pair that fonts often kern, then characters inside the special range, and then
    // 0xE85B just past it.
    const Case axCases[] = {{u'A', u'V'}, {0xE800, 0xE81A}, {0xE85B, u' '}};
    for (const Case& rxCase : axCases)
    {
        const Kelto_Font_GlyphPage* pxPage = nullptr;
        EXPECT_EQ(Talmor_Font_GetSpecialCharData(rxCase.c, &pxPage), nullptr) << static_cast<u32>(rxCase.c);
        EXPECT_EQ(Talmor_Font_GetExtraKerning(rxCase.c, rxCase.cNext), 0.0f) << static_cast<u32>(rxCase.c);
        EXPECT_EQ(Talmor_Font_GetCharWidthOverride(rxCase.c), 0.0f) << static_cast<u32>(rxCase.c);
    }
    EXPECT_FALSE(Talmor_Font_DrawGlyphHook(nullptr));
    // Code 63 is the question mark.
    EXPECT_EQ(Talmor_Font_GetFallbackChar(), static_cast<Kelto_UnicodeChar>(63));
    Talmor_Font_Shutdown();
}
} // namespace
