#include <gtest/gtest.h>

#include "project/talmor/game/pc-cli/interface/talmor_project_consolehooks.h"
#include "project/talmor/game/pc-cli/loadandsave/playerprofile/talmor_project_profilestoragehooks.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "support/kelto_test_asserts.h"

namespace
{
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
    for (const HookAnswer& c : axCases)
        EXPECT_DOUBLE_EQ(c.dExpected, c.dAnswer) << c.szHook;

    Talmor_SubtitleRect xRect = {};
    Project_GetSubtitleRect(&xRect);
    EXPECT_FLOAT_EQ(0.075f, xRect.fLeft);
    EXPECT_FLOAT_EQ(0.85f, xRect.fTop);
    EXPECT_FLOAT_EQ(0.925f, xRect.fRight);
    EXPECT_FLOAT_EQ(1.0f, xRect.fBottom);
    Project_GetSubtitleRect(nullptr);

    // No font and no control map: null, and the out count is left alone.
    u32 uCount = 77;
    EXPECT_EQ(nullptr, Project_GetFontCharacterMap(0, &uCount));
    EXPECT_EQ(nullptr, Project_GetControlCharacterMap(0, &uCount));
    EXPECT_EQ(77u, uCount);
}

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
        Kelto_TestAssertCapture xAsserts;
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
    EXPECT_EQ(TALMOR_LOADSAVE_FAILED, Project_GetProfileStorageResult());

    Project_ClearProfileStorageFlag();
    EXPECT_FALSE(Project_GetProfileStorageFlag());
    Project_SetProfileStorageFlag();
    EXPECT_TRUE(Project_GetProfileStorageFlag());
    Project_ClearProfileStorageFlag();
}
