/*
 * Plays one full-screen movie at a time, from a file name or from data in memory, and can block
 * the caller until it ends. Console commands and presentation messages are both turned into a call
 * of PlayFullscreen, which calls Start once and then alternates Update and Render until Update
 * returns false. The movie's state lives in file-level variables: Start fills them, Update opens
 * the player and watches for the end, and Finish releases what Start took. The operating system's
 * part goes through a table of hooks that can be replaced.
 */
#include "kelto/independent/fmv/kelto_fmv.h"

#include <cctype>
#include <cstring>

#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_fmvtrigger.h"
#include "kelto/independent/fmv/kelto_videototexture.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_presentationmessages.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/fmv/kelto_platform_videohooks.h"

namespace
{
bool IsAnyInputHeld() { return Kelto_Input::IsAnyKeyPressed(false); }

// The entries are matched to the hook table by position, so their order must follow the order of
// the struct's fields.
const Kelto_FMV_PlatformHooks g_xPlatformMovieLoop = {&Platform_FMV_Pump, &Platform_FMV_IsSkipRequested,
                                                      &Platform_FMV_Start, &Platform_FMV_End, &IsAnyInputHeld};
// Never null: SetPlatformHooks puts the default table back when given null, so the hooks are
// called without a check.
const Kelto_FMV_PlatformHooks* s_pxHooks = &g_xPlatformMovieLoop;

// Owned here from Start until Finish deletes it; null when no movie is up.
Kelto_VideoToTexture* s_pxCurrentPlayer = nullptr;
// The name and the data are borrowed, not copied. They must stay valid until Update has handed
// them to the player's Open, which happens after Start has returned.
const char* s_szFilename = nullptr;
const void* s_pPreBufferedData = nullptr;
u32 s_uDataSize = 0;
s32 s_iAudioTrack = 0;
// Once set it stays set until the next Start, so later Updates keep returning false.
bool s_bDone = false;
bool s_bSkipPressed = false;
// In seconds of the movie's own time; a negative value means the movie cannot be skipped.
f32 s_fTimeBeforeSkipAllowed = 0.0f;
u32 s_uAudioUpdateFlags = Kelto_FMV::DEFAULT_AUDIO_UPDATE_FLAGS;

const f32 DEFAULT_TIME_BEFORE_SKIP = 0.5f;
// Without the terminator. The command's text and each word cut from it share this limit, so a word
// from that text always fits whole.
const u32 MAX_COMMAND_CHARACTERS = 255;

class MoviePlayer : public Kelto_PresentationMessages::Receiver
{
public:
    void HandleMessage(Kelto_Message* pxMessage) override { Kelto_FMV::HandlePlayFullscreenMessage(pxMessage); }
};
// Registered by address in Initialise, so it has static lifetime.
MoviePlayer g_xMoviePlayer;
} // namespace

void Kelto_FMV::Initialise()
{
    RegisterConsoleItems();
    Kelto_PresentationMessages::InstallMoviePlayer(&g_xMoviePlayer);
}

void Kelto_FMV::RegisterConsoleItems()
{
    // The look-up keeps a repeated call from adding the command twice.
    if (!Kelto_CommandConsole::FindCmd(u"GUIMenu.FMV.PlayFullscreen", false))
        Kelto_CommandConsole::AddCmd_WString(u"GUIMenu.FMV.PlayFullscreen", &Command_PlayFullscreen);
}

void Kelto_FMV::Shutdown() {}

void Kelto_FMV::SetPlatformHooks(const Kelto_FMV_PlatformHooks* pxHooks)
{
    s_pxHooks = pxHooks ? pxHooks : &g_xPlatformMovieLoop;
}

// Only prepares the movie: nothing is opened until an Update finds the player ready. After a true
// return, Update has to be called until it returns false, since that is what leads to Finish and
// gives back the music and the platform hooks.
bool Kelto_FMV::Start(const char* szFilename, const void* pPreBufferedData, u32 uDataSize, s32 iAudioTrack,
                      f32 fTimeBeforeSkipAllowed, s32 iRenderOption, bool bLoop)
{
    KELTO_ASSERT((szFilename != NULL) ^ (pPreBufferedData != NULL), "Exactly one of a file name and movie data");
    KELTO_ASSERT(!(bLoop && (fTimeBeforeSkipAllowed < 0.0f)), "FMV set to loop but is unskippable!");
    Kelto_VideoToTexture* pxPlayer = KELTO_NEW Kelto_VideoToTexture;
    if (!pxPlayer)
        return false;
    pxPlayer->SetOptionFlags(bLoop ? Kelto_VideoToTexture::FLAG_LOOP : 0u);
    // The movie goes on while the game is paused.
    pxPlayer->SetFollowGameTimeScale(false);
    pxPlayer->SetRenderOption(static_cast<RENDER_OPTION>(iRenderOption));
    s_pxCurrentPlayer = pxPlayer;
    s_szFilename = szFilename;
    s_pPreBufferedData = pPreBufferedData;
    s_uDataSize = uDataSize;
    // The current language's number serves directly as the track number.
    s_iAudioTrack = iAudioTrack == AUDIO_TRACK_CURRENT_LANGUAGE
                        ? static_cast<s32>(Kelto_LocalisedText::GetCurrentLanguage())
                        : iAudioTrack;
    s_bDone = false;
    s_bSkipPressed = false;
    s_fTimeBeforeSkipAllowed = fTimeBeforeSkipAllowed;
    Kelto_VideoToTexture_System::GetAudioHooks().pfSuspendDynamicMusic(true);
    s_pxHooks->pfStart();
    return true;
}

// Returns true when the movie ran to its end or was skipped, false when it could not start or the
// player aborted. Because it blocks, a caller may pass a name held in a local buffer.
bool Kelto_FMV::PlayFullscreen(const char* szFilename, const void* pPreBufferedData, u32 uDataSize, s32 iAudioTrack,
                               f32 fTimeBeforeSkipAllowed, s32 iRenderOption, bool bLoop)
{
    if (!Start(szFilename, pPreBufferedData, uDataSize, iAudioTrack, fTimeBeforeSkipAllowed, iRenderOption, bLoop))
        return false;
    bool bAborted = false;
    {
        Kelto_CPUProfile_PauseScope xPause;
        while (Update(&bAborted))
            Render();
    }
    return !bAborted;
}

// Skipping takes two steps: an accepted request sets s_bSkipPressed, and a later call ends the
// movie once no input is held. Until then the movie plays on. With a limit of 0.5, a request at
// 0.3 seconds is ignored and one at 0.5 is accepted.
void Kelto_FMV::SkipCheck()
{
    Kelto_Input::Update();
    if (s_bSkipPressed)
    {
        // Wait for the key that skipped to be let go, so that it does not reach the game.
        if (!s_pxHooks->pfIsAnyInputHeld())
            s_bDone = true;
        return;
    }
    if (s_pxHooks->pfIsSkipRequested() && s_fTimeBeforeSkipAllowed >= 0.0f && s_pxCurrentPlayer &&
        s_pxCurrentPlayer->GetCurrentTime() >= s_fTimeBeforeSkipAllowed)
        s_bSkipPressed = true;
}

bool Kelto_FMV::Update(bool* pbAborted)
{
    // Remembered so that Finish runs only in the Update that ends the movie, not in later calls.
    const bool bWasDone = s_bDone;
    Platform_Update();
    // The start-up loading loop may show a movie before the audio systems are up. A movie frame
    // updates the timers before its audio and a game frame after, so the last movie frame and
    // the next game frame share a frame number: the audio's once-a-frame check is not for
    // this loop.
    if (Kelto_Audio_Systems_Manager::IsInitialised())
        Kelto_Audio_Systems_Manager::Update(s_uAudioUpdateFlags | KELTO_AUDIO_UPDATE_NO_FRAME_CHECK);
    if (Kelto_GUIMenu_System::IsInitialised())
        Kelto_GUIMenu_System::UpdateInput();
    // Without a player the pump is not called; a pump that returns false ends the movie at once,
    // without the wait for keys to be released.
    if (!s_pxCurrentPlayer || !s_pxHooks->pfPump())
        s_bDone = true;
    if (!s_bDone)
        SkipCheck();
    // Tested again because SkipCheck may just have ended the movie.
    if (!s_bDone)
    {
        Kelto_VideoToTexture_System::Update();
        const s32 iState = s_pxCurrentPlayer->GetState();
        if (iState == Kelto_VideoToTexture::STATE_READY_TO_OPEN)
        {
            s_pxCurrentPlayer->Open(s_szFilename, s_pPreBufferedData, s_uDataSize, KELTO_VIDEOTOTEXTURE_FULLSCREEN,
                                    s_iAudioTrack);
            s_pxCurrentPlayer->Play();
        }
        else if (iState == Kelto_VideoToTexture::STATE_FINISHED || iState == Kelto_VideoToTexture::STATE_ABORTED)
        {
            s_bDone = true;
        }
    }
    if (s_bDone)
    {
        bool bAborted = false;
        if (!bWasDone && s_pxCurrentPlayer)
        {
            // Has to be read before Finish deletes the player. A skip only sets s_bDone, so it
            // does not by itself count as an abort.
            bAborted = s_pxCurrentPlayer->GetState() == Kelto_VideoToTexture::STATE_ABORTED;
            Finish();
        }
        if (pbAborted)
            *pbAborted = bAborted;
        return false;
    }
    if (pbAborted)
        *pbAborted = false;
    return true;
}

// Undoes Start: music resumes, the platform's end hook answers its start hook, and the player is
// deleted. The pointer is then cleared so that Render and GetCurrentPlayer do not see a deleted
// player.
void Kelto_FMV::Finish()
{
    Kelto_VideoToTexture_System::GetAudioHooks().pfSuspendDynamicMusic(false);
    s_pxHooks->pfEnd();
    Kelto_VideoToTexture::Delete(s_pxCurrentPlayer, false);
    s_pxCurrentPlayer = nullptr;
    s_szFilename = nullptr;
    s_uDataSize = 0;
}

void Kelto_FMV::Render()
{
    // The black rectangle is drawn first and on every frame, so the screen is black until the
    // movie plays and wherever the picture does not reach. Subtitles come after the movie to lie
    // on top of it.
    Platform_BeginRender();
    Kelto_Primitive_Render_Quad xQuad;
    xQuad.SetCornerColours(0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u);
    xQuad.SetRectangle(0.0f, 0.0f, static_cast<f32>(Kelto_GUIMenu_System::GetScreenWidth()),
                       static_cast<f32>(Kelto_GUIMenu_System::GetScreenHeight()));
    xQuad.Render(true);
    Platform_End2DHook();
    if (!s_bDone && s_pxCurrentPlayer &&
        (s_pxCurrentPlayer->GetState() == Kelto_VideoToTexture::STATE_PLAYING ||
         s_pxCurrentPlayer->GetState() == Kelto_VideoToTexture::STATE_PAUSED))
    {
        s_pxCurrentPlayer->Render();
        Kelto_VideoToTexture_System::Render_Subtitles();
    }
    Platform_EndRender();
}

bool Kelto_FMV::IsFinished() { return s_bDone; }

// Start overwrites this value, so a change for a running movie has to come after Start; the next
// SkipCheck uses it.
void Kelto_FMV::SetTimeBeforeSkipAllowed(f32 fSeconds) { s_fTimeBeforeSkipAllowed = fSeconds; }

// Stays in force across movies until reset. Update adds the no-frame-check flag itself.
void Kelto_FMV::SetAudioUpdateFlags(u32 uFlags) { s_uAudioUpdateFlags = uFlags; }

void Kelto_FMV::ResetAudioUpdateFlags() { s_uAudioUpdateFlags = DEFAULT_AUDIO_UPDATE_FLAGS; }

u32 Kelto_FMV::GetAudioUpdateFlags() { return s_uAudioUpdateFlags; }

// The pointer is good only until the movie ends, so callers should not keep it.
Kelto_VideoToTexture* Kelto_FMV::GetCurrentPlayer() { return s_pxCurrentPlayer; }

void Kelto_FMV::HandlePlayFullscreenMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_PLAY_FULLSCREEN_FMV, "Wrong message type passed to Kelto_FMV");
    KELTO_ASSERT(pxMessage->GetDataSize() == Kelto_Message_Play_Fullscreen_FMV::uSIZE,
                 "Wrong message size in Kelto_FMV");
    // A message of another kind or size holds no movie to trust: its bytes are not read.
    if (pxMessage->GetID() != KELTO_MSG_PLAY_FULLSCREEN_FMV ||
        pxMessage->GetDataSize() != Kelto_Message_Play_Fullscreen_FMV::uSIZE || !pxMessage->GetData())
        return;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetData());
    // The search stops at the end of the name field, so an unterminated name is never read past
    // it.
    const bool bTerminated = std::memchr(pucData, 0, Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME) != nullptr;
    KELTO_ASSERT(bTerminated, "The movie name in the message to Kelto_FMV is not terminated");
    if (!bTerminated)
        return;
    // Three option bytes follow the fixed-size name: render option, whole seconds before a skip,
    // and loop. Bytes 1, 5, 0 give render option 1, a skip after 5 seconds and no loop. The
    // seconds byte is unsigned, so a movie started by message can always be skipped in time.
    const u32 uOptions = Kelto_Message_Play_Fullscreen_FMV::uMAX_FMV_FILENAME;
    PlayFullscreen(reinterpret_cast<const char*>(pucData), nullptr, 0, AUDIO_TRACK_CURRENT_LANGUAGE,
                   static_cast<f32>(pucData[uOptions + 1]), pucData[uOptions], pucData[uOptions + 2] != 0);
}

// Splits the text at white space; options and name may come in any order, and a later word
// overrides an earlier one. "-loop intro.bik -skip=2" gives intro.bik, looping, skippable after 2
// seconds, cropped. A word that matches no option is taken as the file name, so names cannot
// contain spaces. Returns false when no name was found, with the defaults already filled in.
bool Kelto_FMV::ParseCommandText(const char* szText, Kelto_FMV_Request& rxRequest)
{
    rxRequest.m_acFileName[0] = 0;
    rxRequest.m_bHasFileName = false;
    rxRequest.m_fTimeBeforeSkipAllowed = DEFAULT_TIME_BEFORE_SKIP;
    rxRequest.m_iRenderOption = RENDER_OPTION_CROP;
    rxRequest.m_bLoop = false;
    if (!szText)
        return false;
    char acWord[MAX_COMMAND_CHARACTERS + 1];
    const char* pcAt = szText;
    for (;;)
    {
        // The cast matters: isspace is undefined for negative values, which a plain char above 127
        // can have.
        while (*pcAt && std::isspace(static_cast<unsigned char>(*pcAt)))
            ++pcAt;
        if (!*pcAt)
            break;
        u32 uLength = 0;
        while (*pcAt && !std::isspace(static_cast<unsigned char>(*pcAt)))
        {
            // Characters over the limit are dropped but still stepped over, so the tail of a long
            // word is not parsed as a new one.
            if (uLength < MAX_COMMAND_CHARACTERS)
                acWord[uLength++] = *pcAt;
            ++pcAt;
        }
        acWord[uLength] = 0;
        if (Kelto_StringUtil::Compare(acWord, "-crop", true) == 0)
            rxRequest.m_iRenderOption = RENDER_OPTION_CROP;
        else if (Kelto_StringUtil::Compare(acWord, "-letterbox", true) == 0)
            rxRequest.m_iRenderOption = RENDER_OPTION_LETTERBOX;
        else if (Kelto_StringUtil::Compare(acWord, "-stretchtofit", true) == 0)
            rxRequest.m_iRenderOption = RENDER_OPTION_STRETCH_TO_FIT;
        else if (Kelto_StringUtil::Compare(acWord, "-loop", true) == 0)
            rxRequest.m_bLoop = true;
        else if (Kelto_StringUtil::StartsWith(acWord, "-skip=", true))
        {
            f32 fSkip = 0.0f;
            // Skips the 6 characters of "-skip=", so "-skip=2.5" parses "2.5". On failure the
            // earlier time stays.
            if (Kelto_StringUtil::GetFloatValue(acWord + 6, &fSkip))
                rxRequest.m_fTimeBeforeSkipAllowed = fSkip;
            else
                KELTO_ASSERTF(false, "Failed to get a skip-time from \"%s\".", acWord);
        }
        else
        {
            std::memcpy(rxRequest.m_acFileName, acWord, uLength + 1);
            rxRequest.m_bHasFileName = true;
        }
    }
    return rxRequest.m_bHasFileName;
}

bool Kelto_FMV::Command_PlayFullscreen(const Kelto_UnicodeChar* wszText, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !wszText)
    {
        Kelto_CommandConsole::Printf(
            "Play full-screen FMV <filename> : Play full-screen FMV (which blocks until skipped/completed");
        return true;
    }
    // Eight bits a character: movie names and options are plain text.
    char acText[MAX_COMMAND_CHARACTERS + 1];
    u32 uLength = 0;
    // Longer text is cut at 255 characters, leaving room for the terminator; a character that does
    // not fit in eight bits becomes '?'.
    for (; wszText[uLength] && uLength < MAX_COMMAND_CHARACTERS; ++uLength)
        acText[uLength] = wszText[uLength] < 0x100 ? static_cast<char>(wszText[uLength]) : '?';
    acText[uLength] = 0;
    Kelto_FMV_Request xRequest;
    if (!ParseCommandText(acText, xRequest))
    {
        KELTO_ASSERT(false, "Failed to find a filename when attempting to play full-screen FMV.");
        return true;
    }
    PlayFullscreen(xRequest.m_acFileName, nullptr, 0, AUDIO_TRACK_CURRENT_LANGUAGE, xRequest.m_fTimeBeforeSkipAllowed,
                   xRequest.m_iRenderOption, xRequest.m_bLoop);
    return true;
}
