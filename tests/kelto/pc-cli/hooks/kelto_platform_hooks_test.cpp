#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"
#include "kelto/pc-cli/fmv/kelto_platform_videohooks.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"
#include "kelto/pc-cli/sound/kelto_platform_audiohooks.h"
#include "kelto/pc-cli/specialfx/kelto_platform_specialfxhooks.h"

namespace
{

struct BoolHook
{
    const char* szName;
    bool (*pfnCall)();
    bool bExpected;
};

// Every hook with a fixed answer, called repeatedly: the answer never changes.
TEST(PlatformHooks, FixedAnswers)
{
    static const BoolHook s_axBool[] = {
        {"AssertDialogToForeground", [] { return Platform_AssertDialogToForegroundHook(); }, false},
        {"ShouldThrottleFrames", [] { return Platform_ShouldThrottleFrames(); }, false},
        {"TextureStreamingIsAvailable", [] { return Platform_TextureStreamingIsAvailableHook(); }, true},
        {"EnvironmentPassBegin", [] { return Platform_EnvironmentPassBeginHook(); }, false},
        {"EnvironmentBatch", [] { return Platform_EnvironmentBatchHook(1, 2); }, false},
        {"EnvironmentDepthIsEnabled", [] { return Platform_EnvironmentDepthIsEnabledHook(1); }, false},
        {"EnvironmentTransparentIsEnabled", [] { return Platform_EnvironmentTransparentIsEnabledHook(); }, false},
        {"EnvironmentTransparentDraw", [] { return Platform_EnvironmentTransparentDrawHook(1, 2, 3, 4); }, false},
        {"EnvironmentShadowBegin", [] { return Platform_EnvironmentShadowBeginHook(); }, false},
        {"EnvironmentShadowIsEnabled", [] { return Platform_EnvironmentShadowIsEnabledHook(); }, false},
        {"DeferredShadingMask", [] { return Platform_DeferredShadingMaskHook(); }, false},
        {"AreShadowsSupported", [] { return Platform_AreShadowsSupported(); }, false},
        {"SkyboxHasObjects", [] { return Platform_SkyboxHasObjectsHook(); }, false},
        {"SpecialFXPostToneMapState", [] { return Platform_SpecialFXPostToneMapStateHook(); }, false},
        {"SpecialFXFogSupported", [] { return Platform_SpecialFXFogSupportedHook(); }, false},
        {"PFXCanRender", [] { return Platform_PFXCanRenderHook(); }, false},
        {"HierarchyForEach", [] { return Platform_HierarchyForEachHook(nullptr, nullptr); }, false},
        {"ReadResourceFileChunk", [] { return Platform_ReadResourceFileChunkHook(nullptr, nullptr, "x"); }, false},
        {"ShakeIsActive", [] { return Platform_ShakeIsActiveHook(3); }, false},
        {"AnimStateChunk", [] { return Platform_AnimStateChunkHook(1); }, false},
        {"AudioIsAvailable", [] { return Platform_AudioIsAvailableHook(); }, true},
        {"AudioLoadBank", [] { return Platform_AudioLoadBankHook(nullptr, nullptr, "bank"); }, false},
        {"AudioDebugVoice", [] { return Platform_AudioDebugVoiceHook(1, 2, 3); }, false},
        {"CreateDebugTexture", [] { return Platform_CreateDebugTextureHook(nullptr, 64, 64); }, true},
        {"VideoInitialise", [] { return Platform_VideoInitialiseHook(nullptr); }, true},
        {"VideoOpen", [] { return Platform_VideoOpenHook(nullptr, "intro", 1, 2, 3, 4); }, true},
        {"VideoPlay", [] { return Platform_VideoPlayHook(nullptr); }, true},
        {"VideoStop", [] { return Platform_VideoStopHook(nullptr); }, true},
        {"VideoSetTime", [] { return Platform_VideoSetTimeHook(nullptr, 2.5f); }, true},
        {"VideoSeek", [] { return Platform_VideoSeekHook(nullptr, 2.5f); }, true},
        {"GUIMenuHasCursor", [] { return Platform_GUIMenuHasCursorHook(); }, true},
        {"GUIMenuHasFocus", [] { return Platform_GUIMenuHasFocusHook(); }, true},
        {"GUIMenuPointerButtons", [] { return Platform_GUIMenuPointerButtonsHook(); }, true},
        {"GUIMenuPointerMoved", [] { return Platform_GUIMenuPointerMovedHook(); }, true},
        {"GUIMenuSetCursor", [] { return Platform_GUIMenuSetCursorHook(nullptr, 1.0f, 2.0f); }, false},
        {"GUIMenuMessageBox", [] { return Platform_GUIMenuMessageBoxHook(); }, false},
    };
    static const struct
    {
        const char* szName;
        long long (*pfnCall)();
        long long iExpected;
    } s_axNumber[] = {
        {"GetRenderIndex", [] { return (long long)Platform_GetRenderIndexHook(nullptr); }, -1},
        {"SortedRenderGetKey", [] { return (long long)Platform_SortedRenderGetKeyHook(nullptr); }, 0},
        {"TextureStreamingOpenFile", [] { return (long long)Platform_TextureStreamingOpenFileHook("level.str"); }, 1},
        {"TextureStreamingGetFreeMemory", [] { return (long long)Platform_TextureStreamingGetFreeMemoryHook(); }, -1},
        {"EnvironmentRenderCount", [] { return (long long)Platform_EnvironmentRenderCountHook(); }, 0},
        {"FSFXGetTarget", [] { return (long long)Platform_FSFXGetTargetHook(); }, 0},
        {"HierarchyCollect", [] { return (long long)Platform_HierarchyCollectHook(nullptr, 8, nullptr); }, 0},
        {"AudioPlay", [] { return (long long)Platform_AudioPlayHook(nullptr, 0, nullptr); }, 0},
        {"AudioPlay3D", [] { return (long long)Platform_AudioPlay3DHook(nullptr, 0, nullptr); }, 0},
        {"AudioPlayStream", [] { return (long long)Platform_AudioPlayStreamHook(nullptr, 0, nullptr); }, 0},
        {"AudioGetVoiceState", [] { return (long long)Platform_AudioGetVoiceStateHook(4); }, 0},
        {"GetNumControlMaps", [] { return (long long)Platform_GetNumControlMaps(); }, 1},
    };
    static const struct
    {
        const char* szName;
        const void* (*pfnCall)();
    } s_axNull[] = {
        {"GetConsoleWindow", [] { return (const void*)Platform_GetConsoleWindowHook(); }},
        {"GetEnvironmentStrip", [] { return (const void*)Platform_GetEnvironmentStripHook(1, 2); }},
        {"AllocScreenshotBuffer", [] { return (const void*)Platform_AllocScreenshotBufferHook(1024); }},
        {"AudioGetVoice", [] { return (const void*)Platform_AudioGetVoiceHook(3); }},
        {"AudioGetStream", [] { return (const void*)Platform_AudioGetStreamHook(nullptr); }},
        {"ControlMapFind", [] { return Platform_ControlMapFindHook(nullptr, nullptr); }},
    };
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        for (const BoolHook& xHook : s_axBool)
            EXPECT_EQ(xHook.pfnCall(), xHook.bExpected) << xHook.szName;
        for (const auto& xHook : s_axNumber)
            EXPECT_EQ(xHook.pfnCall(), xHook.iExpected) << xHook.szName;
        for (const auto& xHook : s_axNull)
            EXPECT_EQ(xHook.pfnCall(), nullptr) << xHook.szName;
        EXPECT_EQ(Platform_FontPixelScaleHook(), 1.0f);
        EXPECT_EQ(Platform_VideoGetTimeHook(nullptr), 0.0f);
        EXPECT_EQ(Platform_VideoGetDurationHook(nullptr), 0.0f);
        EXPECT_STREQ(Platform_GetVideoCodecNameHook(), "Not supported");
    }
}

TEST(PlatformHooks, OutputsAreFilled)
{
    Kelto_Rect xRect(5.0f, 6.0f, 7.0f, 8.0f);
    EXPECT_EQ(Platform_GetScreenRectHook(&xRect), &xRect);
    EXPECT_EQ(xRect.x0, 0.0f);
    EXPECT_EQ(xRect.y0, 0.0f);
    EXPECT_EQ(xRect.x1, 800.0f);
    EXPECT_EQ(xRect.y1, 600.0f);
    EXPECT_EQ(Platform_GetScreenRectHook(nullptr), nullptr);

    u32 uWidth = 9, uHeight = 9, uCount = 9;
    Platform_VideoGetSizeHook(nullptr, &uWidth, &uHeight);
    EXPECT_EQ(uWidth, 0u);
    EXPECT_EQ(uHeight, 0u);
    Platform_AudioCountOccludedVoicesHook(&uCount);
    EXPECT_EQ(uCount, 0u);
    uCount = 9;
    EXPECT_EQ(Platform_GetTypedCharactersHook(&uCount), nullptr);
    EXPECT_EQ(uCount, 0u);
    // The screenshot size stays as the caller had it.
    uWidth = 640;
    uHeight = 480;
    Platform_GetScreenshotSizeHook(&uWidth, &uHeight, nullptr);
    EXPECT_EQ(uWidth, 640u);
    EXPECT_EQ(uHeight, 480u);

    const u8* pucRecord = static_cast<const u8*>(Platform_GetEnvironmentRenderDataHook(0));
    ASSERT_NE(pucRecord, nullptr);
    EXPECT_EQ(Platform_GetEnvironmentRenderDataHook(7), pucRecord);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pucRecord[i], 0) << i;
    // A camera record gets the platform's far and near planes.
    Kelto_Camera xCamera;
    xCamera.m_fFarZ = xCamera.m_fNearZ = 0.0f;
    EXPECT_EQ(Platform_CameraDataInitialiseHook(&xCamera), &xCamera);
    EXPECT_EQ(xCamera.m_fFarZ, 10.0f);
    EXPECT_EQ(xCamera.m_fNearZ, 0.01f);
}

TEST(PlatformHooks, AcceptKeyNeedsBothBitsAndNoModifier)
{
    const struct
    {
        u32 uKeyState;
        u32 uModifierState;
        bool bAccept;
    } axCases[] = {
        {0x20004000u, 0, true},
        {0x20004000u, 0x4000u, false},
        {0x4000u, 0, false},
        {0x20000000u, 0, false},
        {0xFFFFFFFFu, 0xFFFFBFFFu, true},
        {0, 0, false},
    };
    for (const auto& xCase : axCases)
        EXPECT_EQ(Platform_GUIMenuIsAcceptKeyHook(xCase.uKeyState, xCase.uModifierState), xCase.bAccept)
            << std::hex << xCase.uKeyState << " " << xCase.uModifierState;
}

TEST(PlatformHooks, LifeCycleHooksRunAnyNumberOfTimes)
{
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        Platform_GUIMenuInputShutdownHook();  // safe before the map exists
        EXPECT_EQ(Platform_GetGUIMenuControlMap(), nullptr);
        Platform_GUIMenuInputInitialiseHook();
        Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap();
        ASSERT_NE(pxMap, nullptr);
        EXPECT_EQ(pxMap->GetNumberOfMappings(), KELTO_GUIMENU_CONTROL_MAP_SLOTS);
        pxMap->AddKeyMapping(3, 7, 0);
        Platform_GUIMenuInputInitialiseHook();  // the same map stays
        EXPECT_EQ(Platform_GetGUIMenuControlMap(), pxMap);
        EXPECT_EQ(pxMap->GetNumMappings(3), 1u);
        Platform_GUIMenuInputShutdownHook();
        EXPECT_EQ(Platform_GetGUIMenuControlMap(), nullptr);
        Platform_GUIMenuTextInputHook();
        Platform_RenderSequenceBuiltHook();
        Platform_BeginRender();
        Platform_ClearScreenHook(0xFF000000u);
        Platform_EndRender();
        Platform_LevelResetHook();
        Platform_LevelResetEndHook();
        Platform_ShutdownBeginHook();
        Platform_GraphicsShutdownHook();
        Platform_ShutdownStepHook();
        Platform_InputInitialiseHook();
        Platform_InputUpdateBeginHook();
        Platform_InputUpdateEndHook();
        Platform_InputShutdownHook();
        Platform_EnvironmentDrawHook();
        Platform_SpecialFXPassBeginHook(3);
        Platform_SpecialFXPassEndHook(3);
        Platform_PFXEffectHook(nullptr);
        Platform_VideoDestroyHook(nullptr);
        Platform_FreeScreenshotBufferHook(nullptr);
        Kelto_Platform_Initialise();
        Kelto_Platform_ResetForLevel();
    }
}

// Texture data the platform does not keep is skipped in the file.
TEST(PlatformHooks, SkipTextureDataMovesThroughTheFile)
{
    char acTemplate[] = "/tmp/kelto_hooks_XXXXXX";
    ASSERT_NE(mkdtemp(acTemplate), nullptr);
    const std::string sPath = std::string(acTemplate) + "/texture.bin";
    FILE* pxFile = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(pxFile, nullptr);
    for (int i = 0; i < 100; ++i)
        std::fputc(i, pxFile);
    std::fclose(pxFile);

    Kelto_FileAccess::Initialise();
    const s32 iHandle = Kelto_FileAccess::OpenRaw(sPath.c_str(), false);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(Platform_SkipTextureDataHook(iHandle, 40, 0, 0));
    EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 40u);
    u8 uc = 0;
    EXPECT_TRUE(Kelto_FileAccess::ReadData(iHandle, &uc, 1, false));
    EXPECT_EQ(uc, 40);
    EXPECT_FALSE(Platform_SkipTextureDataHook(iHandle, 0x80000000u, 0, 0));  // no negative skip
    EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 41u);
    Kelto_FileAccess::Close(iHandle, false);
    Kelto_FileAccess::Shutdown();
    std::remove(sPath.c_str());
    rmdir(acTemplate);
}

} // namespace
