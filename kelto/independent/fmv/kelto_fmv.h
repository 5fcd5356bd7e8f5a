#ifndef KELTO_FMV_H
#define KELTO_FMV_H

// One movie on the whole screen, played inside a frame loop of its own: the caller waits
// until the movie ends, is skipped or fails. Requests come from the console command
// "GUIMenu.FMV.PlayFullscreen" and from the play-movie message (212) of level logic.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;
class Kelto_VideoToTexture;

// The platform's side of the movie loop. Every entry is set; tests put a table of their own
// in place.
struct Kelto_FMV_PlatformHooks
{
    // False once the movie cannot go on (no window to show it).
    bool (*pfPump)();
    bool (*pfIsSkipRequested)();
    void (*pfStart)();
    void (*pfEnd)();
    // Whether any key or button is held.
    bool (*pfIsAnyInputHeld)();
};

// What the console command asks for.
struct Kelto_FMV_Request
{
    char m_acFileName[256];
    bool m_bHasFileName;
    f32 m_fTimeBeforeSkipAllowed;
    s32 m_iRenderOption;
    bool m_bLoop;
};

class Kelto_FMV
{
public:
    static const s32 AUDIO_TRACK_CURRENT_LANGUAGE = 32;
    static const u32 DEFAULT_AUDIO_UPDATE_FLAGS = 0x91;

    static void Initialise();
    static void RegisterConsoleItems();
    static void Shutdown();

    // Exactly one of name and data. True when the movie ended without being aborted.
    static bool PlayFullscreen(const char* szFilename, const void* pPreBufferedData, u32 uDataSize, s32 iAudioTrack,
                               f32 fTimeBeforeSkipAllowed, s32 iRenderOption, bool bLoop);
    static bool Start(const char* szFilename, const void* pPreBufferedData, u32 uDataSize, s32 iAudioTrack,
                      f32 fTimeBeforeSkipAllowed, s32 iRenderOption, bool bLoop);
    // True while the movie goes on.
    static bool Update(bool* pbAborted);
    static void Render();
    static bool IsFinished();
    static void SetTimeBeforeSkipAllowed(f32 fSeconds);
    static void SetAudioUpdateFlags(u32 uFlags);
    static void ResetAudioUpdateFlags();
    static u32 GetAudioUpdateFlags();
    static Kelto_VideoToTexture* GetCurrentPlayer();

    static void HandlePlayFullscreenMessage(Kelto_Message* pxMessage);

    // The console command's words; false when no file name was among them.
    static bool ParseCommandText(const char* szText, Kelto_FMV_Request& rxRequest);
    static bool Command_PlayFullscreen(const Kelto_UnicodeChar* wszText, bool bNoParameter, bool bHelp);

    // Null restores the platform's.
    static void SetPlatformHooks(const Kelto_FMV_PlatformHooks* pxHooks);

private:
    static void SkipCheck();
    static void Finish();
};

#endif
