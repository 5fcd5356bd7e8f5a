#ifndef TALMOR_PROJECT_PLATFORMHOOKS_H
#define TALMOR_PROJECT_PLATFORMHOOKS_H

// The game's hooks that the engine, the PC platform layer and the game core call
// on the PC and console-server builds. Most do nothing here.

#include "kelto/independent/core/kelto_types.h"

// Profile load/save results of the profile storage.
enum
{
    TALMOR_LOADSAVE_IN_PROGRESS = 1,
    TALMOR_LOADSAVE_FAILED = 3,
};

// Writes the argument text of a spawned bot client into the buffer: always a
// terminated text (empty: bot clients start without game arguments).
void Project_BuildBotCommandLine(char* pcBuffer, u32 uSize, u32 uBotNumber, bool bAutomatch);

void Project_PreInitialisePlatform();
void Project_InitialisePlatform();
void Project_GamePreInitialise();
void Project_GameInitialise();
// The game platform's per-frame work (callbacks and statistics storing).
void Project_UpdatePlatform();
const char* Project_GetEnvironmentRoot();
const char* Project_GetPlatformFileSuffix();
// Whether a restart asks for confirmation first.
bool Project_ConfirmsRestart();

// The language the platform forces (0: none).
u32 Project_GetForcedLanguage();
// The legal-notice flag from the user's locale; returns 0.
u32 Project_DetectUserLanguage(bool* pbShowLegalNotices);
// The English sub-language of a locale name ("en_US" 1, "en_GB" 2, "en_CA" 4), 0 when not English.
u32 Talmor_LocaleEnglishSubLanguage(const char* szLocale);
// The user's locale name: LC_ALL, else LC_MESSAGES, else LANG (empty when none is set).
const char* Talmor_GetUserLocale();

f32 Project_GetDisplayDefault1();
f32 Project_GetDisplayDefault2();
f32 Project_GetDisplayDefault3();
f32 Project_GetDisplayDefault4();
f32 Project_GetControlsDefault1();
f32 Project_GetControlsDefault2();

// Profile storage of the console server: nothing is stored.
s32 Project_GetProfileStorageResult();
void Project_SetProfileStorageResult(s32 iResult);
void Project_ProfileStorageSave(void* pxProfile);
void Project_ProfileStorageSaveChanged(void* pxProfile);
void Project_ProfileStorageOperation3(void* pxProfile);
bool Project_IsProfileOperationInProgress();
bool Project_AssumeStoredProgress();

// Called when the game platform is about to end the process at once.
void Project_BeforePlatformForcedExit();

// Fonts: the current font's character map. Null while no font is loaded.
const void* Project_GetFontCharacterMap(u32 uIndex, u32* puCount);
void Project_FontSystemLoad();
void Project_TextureManagementInitialised();
void Project_TiledTexturesInitialised();

// Application core: the one-second idle accumulator is held at 0; the start-up
// loading step never waits for the platform.
bool Project_KeepsIdleTimerReset();
bool Project_IsPlatformReadyForStartup();
void Project_BeforeStartupLoads();

void Project_ControlsSettingsReset();
void Project_ProfileSettingsHook4();
void Project_ProfileSettingsHook5();

// Subtitles: the default font (-1), half scale, the rectangle in screen fractions.
struct Talmor_SubtitleRect
{
    f32 fLeft;
    f32 fTop;
    f32 fRight;
    f32 fBottom;
};
s32 Project_GetSubtitleFont();
f32 Project_GetSubtitleScale();
void Project_GetSubtitleRect(Talmor_SubtitleRect* pxRect);
// The game's answers to the cutscene system (project/talmor/game/independent/cutscene).
// The game's cutscene of every type: it differs from the engine's only in a word of its chunk.
class Kelto_Cutscene;
class Kelto_String;
Kelto_Cutscene* Project_CreateCutscene(s32 iType, const Kelto_String& xName);
// The game's cutscene event kinds, asked before the engine's: null for a type it does not make.
class Kelto_Cutscene_Event;
Kelto_Cutscene_Event* Project_CreateCutsceneEvent(s32 iType, Kelto_Cutscene* pxCutscene);
// The game's cutscene attachment kinds, asked before the engine's: null for a type it does not make.
class Kelto_Cutscene_Attachment;
class Kelto_Cutscene_Actor_Hierarchy;
Kelto_Cutscene_Attachment* Project_CreateCutsceneAttachment(Kelto_Cutscene_Actor_Hierarchy* pxActor, s32 iType);
// The game makes no cutscene actors of its own (null): a hierarchy actor for a server cutscene is
// reported as unfinished.
class Kelto_Cutscene_Actor;
Kelto_Cutscene_Actor* Project_CreateCutsceneActorHierarchy(s32 iType, bool bServer, Kelto_Cutscene* pxCutscene);
// The vertical field of view of a new cutscene camera, radians (46.692 degrees).
f32 Project_GetDefaultCameraFOV();
// Whether a subtitle text is shown (every one is), and its colour (white).
bool Project_ShowSubtitleCharacter(const Kelto_UnicodeChar* wszText);
u32 Project_GetSubtitleColour();

void Project_DevFrontendHook1();
void Project_DevFrontendHook2();
void Project_DevFrontendHook3();
void Project_LobbyFrontendInitialised();
void Project_LobbyFrontendShutdown();
void Project_OptionsRegistered1();
void Project_OptionsRegistered2();

// The profile storage's flag that its apply step clears and its finish step sets.
void Project_SetProfileStorageFlag();
bool Project_GetProfileStorageFlag();
void Project_ClearProfileStorageFlag();

// Full-screen effects.
void Project_FullScreenEffectsInitialise();
void Project_FullScreenEffectsReset();
void Project_FullScreenEffectsShutdown();
void Project_FullScreenEffectHandlerCreated();
void Project_FullScreenEffectHandlerDestroyed();

void Project_BeforePlayerList();
void Project_AfterPlayerList();

// Special (button) characters: none are known here; every one maps to the
// placeholder character and draws as nothing.
enum
{
    TALMOR_SPECIAL_CHARACTER_PLACEHOLDER = 0xE85B,
};
u16 Project_MapSpecialCharacter(u16 usCharacter);
u16 Project_MapSpecialCharacter2(u16 usCharacter);
u16 Project_MapSpecialCharacter3(u16 usCharacter);
bool Project_IsSpecialCharacterKnown(u16 usCharacter);
bool Project_IsSpecialCharacterKnown2(u16 usCharacter);
f32 Project_GetSpecialCharacterWidth(u16 usCharacter);
u32 Project_GetSpecialCharacterIndex(u16 usCharacter);
bool Project_DrawSpecialCharacter(u16 usCharacter);
u32 Project_GetSpecialCharacterData(u16 usCharacter);

#endif
