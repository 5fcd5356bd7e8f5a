/*
 * Supplies the hooks' answers, many of them empty or constant. Locale detection runs from
 * environment variables through a small prefix table to a yes/no flag for the legal notices.
 * Display and control defaults come from one tuning blueprint, with constants behind it. The
 * profile storage hooks share a result code and a flag, both plain file-scope variables that keep
 * their value until another hook writes them.
 */
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

#include <cstdlib>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "project/talmor/game/independent/rendering/talmor_font_system.h"

namespace
{
// Values from LOCALE_TABLE that turn the legal notices on: en_US (1) and en_CA (4) are in, en_GB
// (2) is not.
const u32 LANGUAGE_ENGLISH_PRIMARY_SUBLANGUAGES[] = {1, 4};
const f32 DISPLAY_DEFAULT_HIGH = 1.0f;
const f32 DISPLAY_DEFAULT_LOW = 0.1f;
// The profile defaults' tuning blueprint; without it (or a parameter) the defaults hold.
const u32 PROFILE_DEFAULTS_BLUEPRINT_TYPE = 0xC53E9AE1u;
const u32 PROFILE_DEFAULTS_BLUEPRINT = 0xC3E17480u;

// The starting 0 is neither the in-progress code (1) nor the failed code (3), so no operation
// counts as running at first.
s32 g_iProfileStorageResult = 0;
bool g_bProfileStorageFlag = false;

struct LocaleSubLanguage
{
    const char* szPrefix;
    u32 uSubLanguage;
};
const LocaleSubLanguage LOCALE_TABLE[] = {{"en_US", 1}, {"en_GB", 2}, {"en_CA", 4}};

// Looks the blueprint up on each call and keeps no pointer, so a default returned while the
// blueprint is absent does not stick for later calls.
f32 GetProfileDefault(u32 uParameterHash, f32 fDefault)
{
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(PROFILE_DEFAULTS_BLUEPRINT_TYPE, PROFILE_DEFAULTS_BLUEPRINT);
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uParameterHash, fDefault) : fDefault;
}
} // namespace

void Project_BuildBotCommandLine(char* pcBuffer, u32 uSize, u32, bool)
{
    // The buffer becomes the child's command line: leave it a terminated text.
    if (pcBuffer && uSize)
        pcBuffer[0] = 0;
}

void Project_PreInitialisePlatform() {}
void Project_InitialisePlatform() {}
void Project_GamePreInitialise() {}
void Project_GameInitialise() {}

void Project_UpdatePlatform()
{
    Kelto_PC_Steamworks::Update();
}

const char* Project_GetEnvironmentRoot() { return "Envs/"; }
const char* Project_GetPlatformFileSuffix() { return ".pc"; }
bool Project_ConfirmsRestart() { return true; }

u32 Project_GetForcedLanguage() { return 0; }

// The text belongs to the environment or is a literal: callers must not free it, and a later
// change to the environment can invalidate it.
const char* Talmor_GetUserLocale()
{
    static const char* const VARIABLES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* szName : VARIABLES)
    {
        const char* szValue = std::getenv(szName);
        // A variable set to empty text counts as unset: with LC_ALL empty, LC_MESSAGES unset and
        // LANG "en_GB.UTF-8", the result is "en_GB.UTF-8".
        if (szValue && szValue[0])
            return szValue;
    }
    return "";
}

u32 Talmor_LocaleEnglishSubLanguage(const char* szLocale)
{
    if (!szLocale)
        return 0;
    for (const LocaleSubLanguage& rxEntry : LOCALE_TABLE)
    {
        // The character after the prefix decides: "en_USA" matches "en_US" for five characters,
        // but the 'A' that follows is no accepted ending, so it gives 0. Reading szLocale[uLength]
        // stays inside the text because a successful strncmp proves that many characters come
        // before the terminator.
        const size_t uLength = std::strlen(rxEntry.szPrefix);
        // "en_US", "en_US.UTF-8" and "en_US@euro" name the same locale.
        if (std::strncmp(szLocale, rxEntry.szPrefix, uLength) == 0 &&
            (szLocale[uLength] == 0 || szLocale[uLength] == '.' || szLocale[uLength] == '@'))
            return rxEntry.uSubLanguage;
    }
    return 0;
}

// The answer travels through the out pointer, which may be null; the return value is 0 for every
// locale. "en_CA.UTF-8" gives sub-language 4 and true, "en_GB" gives 2 and false, and "C" or an
// empty name gives 0 and false.
u32 Project_DetectUserLanguage(bool* pbShowLegalNotices)
{
    const u32 uSubLanguage = Talmor_LocaleEnglishSubLanguage(Talmor_GetUserLocale());
    bool bShow = false;
    for (u32 uEnglish : LANGUAGE_ENGLISH_PRIMARY_SUBLANGUAGES)
        bShow = bShow || uSubLanguage == uEnglish;
    if (pbShowLegalNotices)
        *pbShowLegalNotices = bShow;
    return 0;
}

f32 Project_GetDisplayDefault1() { return GetProfileDefault(0x61CA528Bu, DISPLAY_DEFAULT_HIGH); }
f32 Project_GetDisplayDefault2() { return GetProfileDefault(0x697BF7EAu, DISPLAY_DEFAULT_HIGH); }
f32 Project_GetDisplayDefault3() { return GetProfileDefault(0x1F9A5E79u, DISPLAY_DEFAULT_LOW); }
f32 Project_GetDisplayDefault4() { return GetProfileDefault(0x274C03D8u, DISPLAY_DEFAULT_LOW); }
// The fallback is half of the current display default, tuned or not: a display value of 0.8 makes
// it 0.4, and with no blueprint it is 1.0 * 0.5 = 0.5. A value tuned under this parameter's own
// hash is used as it is, without halving.
f32 Project_GetControlsDefault1() { return GetProfileDefault(0xAB311FE8u, Project_GetDisplayDefault1() * 0.5f); }
f32 Project_GetControlsDefault2() { return GetProfileDefault(0xB2E2C547u, Project_GetDisplayDefault2() * 0.5f); }

s32 Project_GetProfileStorageResult() { return g_iProfileStorageResult; }
void Project_SetProfileStorageResult(s32 iResult) { g_iProfileStorageResult = iResult; }

void Project_ProfileStorageSave(void*)
{
    // The console server keeps no profile.
    KELTO_ASSERT(false, "profile save failed");
    // Leaves a finished, failed result, so code that polls Project_IsProfileOperationInProgress
    // does not wait for a save that never runs.
    g_iProfileStorageResult = TALMOR_LOADSAVE_FAILED;
}

void Project_ProfileStorageSaveChanged(void* pxProfile) { Project_ProfileStorageSave(pxProfile); }
// Fails like a save, but without the assertion.
void Project_ProfileStorageOperation3(void*) { g_iProfileStorageResult = TALMOR_LOADSAVE_FAILED; }

bool Project_IsProfileOperationInProgress()
{
    // Within this file only Project_SetProfileStorageResult can store the in-progress code; the
    // save hooks go straight to failed.
    return g_iProfileStorageResult == TALMOR_LOADSAVE_IN_PROGRESS;
}

bool Project_AssumeStoredProgress() { return true; }

void Project_BeforePlatformForcedExit()
{
}

// A null result does not tell whether the count was written: with no current font *puCount keeps
// the caller's value, while an index out of range still gets the count.
const void* Project_GetFontCharacterMap(u32 uIndex, u32* puCount)
{
    // The game font system's tile table of the current font: nothing fills it in this program.
    if (!Kelto_Font_System::GetCurrentFont())
        return nullptr;
    u32 uCount = 0;
    const u32* puTable = Talmor_Font_System::GetSpecialCharacterMap(false, &uCount);
    if (puCount)
        *puCount = uCount;
    // Points into the font system's own table, not at a copy. With a count of 3, index 2 gives an
    // entry and index 3 gives null.
    return puTable && uIndex < uCount ? &puTable[uIndex] : nullptr;
}

void Project_FontSystemLoad() {}
void Project_TextureManagementInitialised() {}
void Project_TiledTexturesInitialised() {}

bool Project_KeepsIdleTimerReset() { return true; }
bool Project_IsPlatformReadyForStartup() { return true; }
void Project_BeforeStartupLoads() {}

void Project_ControlsSettingsReset() {}

// The profile settings have no operations of their own in these two slots, so there is
// nothing to forward to.
void Project_ProfileSettingsHook4() {}
void Project_ProfileSettingsHook5() {}

s32 Project_GetSubtitleFont() { return -1; }
f32 Project_GetSubtitleScale() { return 0.5f; }

void Project_GetSubtitleRect(Talmor_SubtitleRect* pxRect)
{
    // Leaves 0.075 of the width free on each side and takes the bottom 0.15 of the height, down to
    // the screen edge.
    if (pxRect)
        *pxRect = {0.075f, 0.85f, 0.925f, 1.0f};
}

void Project_DevFrontendHook1() {}
void Project_DevFrontendHook2() {}
void Project_DevFrontendHook3() {}
void Project_LobbyFrontendInitialised() {}
void Project_LobbyFrontendShutdown() {}
void Project_OptionsRegistered1() {}
void Project_OptionsRegistered2() {}

void Project_SetProfileStorageFlag() { g_bProfileStorageFlag = true; }
bool Project_GetProfileStorageFlag() { return g_bProfileStorageFlag; }
void Project_ClearProfileStorageFlag() { g_bProfileStorageFlag = false; }

void Project_FullScreenEffectsInitialise() {}
void Project_FullScreenEffectsReset() {}
void Project_FullScreenEffectsShutdown() {}
void Project_FullScreenEffectHandlerCreated() {}
void Project_FullScreenEffectHandlerDestroyed() {}

void Project_BeforePlayerList() {}
void Project_AfterPlayerList() {}

u16 Project_MapSpecialCharacter(u16) { return TALMOR_SPECIAL_CHARACTER_PLACEHOLDER; }
u16 Project_MapSpecialCharacter2(u16) { return TALMOR_SPECIAL_CHARACTER_PLACEHOLDER; }
u16 Project_MapSpecialCharacter3(u16) { return TALMOR_SPECIAL_CHARACTER_PLACEHOLDER; }
// False even for the placeholder that the mapping hooks return, so a mapped character does not
// become a known one.
bool Project_IsSpecialCharacterKnown(u16) { return false; }
bool Project_IsSpecialCharacterKnown2(u16) { return false; }
f32 Project_GetSpecialCharacterWidth(u16) { return 0.0f; }
u32 Project_GetSpecialCharacterIndex(u16) { return 0; }
// Reports true though nothing is drawn, whereas Talmor_Platform::DrawSpecialCharacterText reports
// false; the two results are not interchangeable.
bool Project_DrawSpecialCharacter(u16) { return true; }
u32 Project_GetSpecialCharacterData(u16) { return 0; }
