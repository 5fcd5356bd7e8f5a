/*
 * Pins down what the platform hooks answer in the console server: fixed values for display and
 * text, immediate failure for the profile storage operations, and profile defaults that a loaded
 * blueprint may override. The hooks are free functions, and the storage result, its flag and the
 * blueprint system are shared between tests. Each test therefore sets the state it relies on
 * before reading it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/pc-cli/interface/talmor_project_consolehooks.h"
#include "project/talmor/game/pc-cli/loadandsave/playerprofile/talmor_project_profilestoragehooks.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Copies the float's bits, not its value, because the parameter holds a u32: 3.0f is stored as
// 0x40400000. A plain conversion would store 3, which reads back as a tiny float.
TestParam FloatParameter(u32 uHash, float f)
{
    u32 uBits;
    std::memcpy(&uBits, &f, sizeof(uBits));
    return {uHash, 0, 1, uBits, ""};
}

// One row of the constant table. Answers are widened to double so that booleans, character codes
// and floats fit one table; these types all convert exactly.
struct HookAnswer
{
    const char* szHook;
    double dAnswer;
    double dExpected;
};
} // namespace

TEST(TalmorPlatformHooks, ConstantAnswersOfTheConsoleServer)
{
    const u16 usButton = 0xE001;
    // The hooks are called once, while the array is built. The two display defaults are the values
    // without a blueprint, so no profile blueprint may still be loaded here; the blueprint test
    // below shuts the system down before it ends.
    const HookAnswer axCases[] = {
        {"KeepsIdleTimerReset", double(Project_KeepsIdleTimerReset()), 1},
        {"IsPlatformReadyForStartup", double(Project_IsPlatformReadyForStartup()), 1},
        {"GetSubtitleFont", double(Project_GetSubtitleFont()), -1},
        {"GetSubtitleScale", double(Project_GetSubtitleScale()), 0.5},
        {"MapSpecialCharacter", double(Project_MapSpecialCharacter(usButton)), 0xE85B},
        {"MapSpecialCharacter2", double(Project_MapSpecialCharacter2(usButton)), 0xE85B},
        {"MapSpecialCharacter3", double(Project_MapSpecialCharacter3('A')), 0xE85B},
        {"IsSpecialCharacterKnown", double(Project_IsSpecialCharacterKnown(usButton)), 0},
        {"IsSpecialCharacterKnown2", double(Project_IsSpecialCharacterKnown2(usButton)), 0},
        {"GetSpecialCharacterWidth", double(Project_GetSpecialCharacterWidth(usButton)), 0.0},
        {"GetSpecialCharacterIndex", double(Project_GetSpecialCharacterIndex(usButton)), 0},
        {"DrawSpecialCharacter", double(Project_DrawSpecialCharacter(usButton)), 1},
        {"GetSpecialCharacterData", double(Project_GetSpecialCharacterData(usButton)), 0},
        {"RestartMessageBoxHook1", double(Project_RestartMessageBoxHook1()), 0},
        {"RestartMessageBoxHook2", double(Project_RestartMessageBoxHook2()), 0},
        {"FrontendQuery", double(Project_FrontendQuery()), 0},
        {"GetDisplayDefault1", double(Project_GetDisplayDefault1()), 1.0},
        {"GetDisplayDefault3", double(Project_GetDisplayDefault3()), (double)0.1f},
    };
    // The expected 0.1 is written as a widened 0.1f, since a float 0.1 is about 0.1000000015 as a
    // double and would not equal the double 0.1.
    for (const HookAnswer& c : axCases)
        EXPECT_DOUBLE_EQ(c.dExpected, c.dAnswer) << c.szHook;

    Talmor_SubtitleRect xRect = {};
    Project_GetSubtitleRect(&xRect);
    EXPECT_FLOAT_EQ(0.075f, xRect.fLeft);
    EXPECT_FLOAT_EQ(0.85f, xRect.fTop);
    EXPECT_FLOAT_EQ(0.925f, xRect.fRight);
    EXPECT_FLOAT_EQ(1.0f, xRect.fBottom);
    // A null rectangle must be accepted; getting past this call is the whole check.
    Project_GetSubtitleRect(nullptr);

    // No font and no control map: null, and the out count is left alone.
    u32 uCount = 77;
    EXPECT_EQ(nullptr, Project_GetFontCharacterMap(0, &uCount));
    EXPECT_EQ(nullptr, Project_GetControlCharacterMap(0, &uCount));
    EXPECT_EQ(77u, uCount);
}

// Shows that both operations finish at once with a failure, and that saving is the one that also
// reports it through an assert.
TEST(TalmorPlatformHooks, ProfileStorageOperationsAndFlag)
{
    struct Case
    {
        const char* szHook;
        void (*pfnOperation)(void*);
        bool bReportsFailure;
    };
    const Case axCases[] = {
        {"ProfileStorageSaveChanged", Project_ProfileStorageSaveChanged, true},
        {"ProfileStorageOperation3", Project_ProfileStorageOperation3, false},
    };
    for (const Case& c : axCases)
    {
        // Made anew for each case, so the report from the save operation cannot count for the
        // other one.
        Kelto_TestAssertCapture xAsserts;
        // Set to in progress first, so the failed result must have been written by the operation
        // itself.
        Project_SetProfileStorageResult(TALMOR_LOADSAVE_IN_PROGRESS);
        c.pfnOperation(nullptr);
        EXPECT_EQ(TALMOR_LOADSAVE_FAILED, Project_GetProfileStorageResult()) << c.szHook;
        EXPECT_FALSE(Project_IsProfileOperationInProgress()) << c.szHook;
        EXPECT_EQ(c.bReportsFailure, xAsserts.Has("profile save failed")) << c.szHook;
    }

    // Hooks without work leave the storage's state alone.
    Project_ProfileStorageInitialise();
    Project_ProfileStorageBeforeApply();
    Project_ProfileStorageAfterApply();
    Project_ProfileStorageOperation4();
    Project_ProfileStorageOperation5();
    Project_ProfileStorageShutdown();
    // The failed result is the one the last pass of the loop left, so these hooks must stay after
    // the loop.
    EXPECT_EQ(TALMOR_LOADSAVE_FAILED, Project_GetProfileStorageResult());

    // The flag is global, so it is cleared before the first check and again after the last,
    // leaving nothing behind for other tests.
    Project_ClearProfileStorageFlag();
    EXPECT_FALSE(Project_GetProfileStorageFlag());
    Project_SetProfileStorageFlag();
    EXPECT_TRUE(Project_GetProfileStorageFlag());
    Project_ClearProfileStorageFlag();
}

// Reads the same six hooks before loading, after loading and after shutdown. The table holds
// function pointers because the answers change between those passes.
TEST(TalmorPlatformHooks, ProfileDefaultsComeFromTheirBlueprintWhereItHasThem)
{
    struct Case
    {
        const char* szHook;
        f32 (*pfnHook)();
        f32 fWithoutBlueprint;
        f32 fWithBlueprint;
    };
    // The blueprint below sets only some parameters: the others keep their defaults, and the
    // controls' fallback follows the display value it halves.
    const Case axCases[] = {
        {"GetDisplayDefault1", Project_GetDisplayDefault1, 1.0f, 3.0f},
        {"GetDisplayDefault2", Project_GetDisplayDefault2, 1.0f, 1.0f},
        {"GetDisplayDefault3", Project_GetDisplayDefault3, 0.1f, 0.25f},
        {"GetDisplayDefault4", Project_GetDisplayDefault4, 0.1f, 0.1f},
        {"GetControlsDefault1", Project_GetControlsDefault1, 0.5f, 1.5f},
        {"GetControlsDefault2", Project_GetControlsDefault2, 0.5f, 0.75f},
    };
    const u32 uType = 0xC53E9AE1u;
    const u32 uBlueprint = 0xC3E17480u;
    // The same parameters on another blueprint of the type, and on the same name under another
    // type, are not the profile defaults.
    const TestType xDefaults = {uType,
                                {{uBlueprint, uBlueprint, 0,
                                  {FloatParameter(0x61CA528Bu, 3.0f), FloatParameter(0x1F9A5E79u, 0.25f),
                                   FloatParameter(0xB2E2C547u, 0.75f)}},
                                 {0x1234u, 0x1234u, 0, {FloatParameter(0x697BF7EAu, 9.0f)}}}};
    // Neither 9.0 nor its half is an expected answer, so a hook that matched the type alone, or
    // the blueprint name alone, would show up.
    const TestType xOtherType = {0x0BADF00Du, {{uBlueprint, uBlueprint, 0, {FloatParameter(0x274C03D8u, 9.0f)}}}};

    // Drops blueprints an earlier test may have left, so that the first pass really sees the
    // fallbacks.
    Kelto_Blueprint_System::Reset();
    for (const Case& c : axCases)
        EXPECT_FLOAT_EQ(c.fWithoutBlueprint, c.pfnHook()) << c.szHook;

    Kelto_TestAssertCapture xAsserts;
    ASSERT_EQ(0u, LoadTestBody(WriteTestBody(3, false, {xDefaults, xOtherType}), false));
    // The blueprint's 3.0 for the first display value gives 1.5 for the first controls value,
    // which has no parameter of its own here. The second controls value has one, so it is 0.75 and
    // not a half of anything.
    for (const Case& c : axCases)
        EXPECT_FLOAT_EQ(c.fWithBlueprint, c.pfnHook()) << c.szHook;
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();

    // After shutdown the fallbacks must return, which proves that the hooks look the values up on
    // each call and keep none from the blueprint.
    Kelto_Blueprint_System::Shutdown();
    for (const Case& c : axCases)
        EXPECT_FLOAT_EQ(c.fWithoutBlueprint, c.pfnHook()) << c.szHook;
}
