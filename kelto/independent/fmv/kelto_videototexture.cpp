/*
 * Runs a movie player as a state machine over two tables of function pointers, one for the
 * platform player and one for audio. Open claims a render target and hands the source to the
 * platform, which then moves the state on. A play, pause or seek that arrives while the movie is
 * still opening is kept as a pending request and carried out by the first Update that finds it
 * opened. The start actions come before those requests and run once. Decoding happens in a worker
 * job under a lock shared by the whole system, and deletion takes the same lock to decide whether
 * the player can go at once or must wait, marked, for a later Update.
 */
#include "kelto/independent/fmv/kelto_videototexture.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>
#include <cstdio>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

#ifndef KELTO_INVALID_HANDLE
#define KELTO_INVALID_HANDLE (-1)
#endif
#ifndef KELTO_TEXTURE_INVALID
#define KELTO_TEXTURE_INVALID (-2)
#endif

namespace
{
const u32 MIXER_HASH_MASTER = 0xBF8D2A62u;
const u32 MIXER_PRESET_HASH_DEFAULT = 0x5C13D641u;
// The branches below test these typed constants while the asserts test the macros above. The
// values must stay equal, or an assert and the branch beside it would disagree.
const s32 TEXTURE_INVALID = -2;
const s32 INVALID_HANDLE = -1;
const u32 DEBUG_TEXT_COLOUR = 0xFFFFFF00u;
const s32 CPU_PROFILE_VIDEO_TO_TEXTURE = 38;

// Both tables are fetched at each use and not kept, so no player holds on to a table that has
// since been replaced.
const Kelto_VideoToTexture_PlatformHooks& Platform() { return Kelto_VideoToTexture_System::GetPlatformHooks(); }
const Kelto_VideoToTexture_AudioHooks& Audio() { return Kelto_VideoToTexture_System::GetAudioHooks(); }

// Relies on the order of the enum: opened, playing, paused and finished are consecutive. A state
// inserted between them would count as having video and audio info.
bool IsInfoState(s32 iState)
{
    return iState >= Kelto_VideoToTexture::STATE_OPENED && iState <= Kelto_VideoToTexture::STATE_FINISHED;
}

Kelto_String Format(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
Kelto_String Format(const char* szFormat, ...)
{
    // vsnprintf stops at 511 characters and a terminator, so a long file name is cut short instead
    // of running past the buffer.
    char acBuffer[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(acBuffer, sizeof(acBuffer), szFormat, xArgs);
    va_end(xArgs);
    return Kelto_String(acBuffer);
}

// The cast drops the fraction: 59.5 gives "59.5 secs", while 125.7 becomes 125 and gives "2m 5s".
Kelto_String DurationText(f32 fSeconds)
{
    if (fSeconds < 60.0f)
        return Format("%.1f secs", static_cast<double>(fSeconds));
    const s32 iWhole = static_cast<s32>(fSeconds);
    return Format("%dm %ds", iWhole / 60, iWhole % 60);
}

// Switches unit at exactly 1 MB: 1536 bytes print as 1.50 KB, 1048576 bytes as 1.00 MB.
Kelto_String MemoryText()
{
    const u32 uBytes = Kelto_VideoToTexture_System::s_auVideoMemory[0];
    if (uBytes < 1048576u)
        return Format("Sys Mem Used : %.2f KB", static_cast<double>(uBytes) / 1024.0);
    return Format("Sys Mem Used : %.2f MB", static_cast<double>(uBytes) / 1048576.0);
}

// Turns a null string into an empty one, because the result goes to "%s". The pointer belongs to
// the string passed in; with a temporary it lasts only to the end of the full expression, so it
// may be used as an argument but not stored.
const char* Text(const Kelto_String& xText) { return xText.GetString() ? xText.GetString() : ""; }

void DebugLine(const Kelto_String& xText)
{
    // The text goes through "%s" because it can contain a file name, in which a percent sign would
    // otherwise be read as a format.
    Kelto_Primitive_Render::ConsolePrintfColour(DEBUG_TEXT_COLOUR, "%s", Text(xText));
}
} // namespace

Kelto_VideoToTexture::Kelto_VideoToTexture()
    : m_iRenderTarget(KELTO_VIDEOTOTEXTURE_FULLSCREEN), m_uOptionFlags(0), m_iState(STATE_CREATED),
      m_eRenderOption(RENDER_OPTION_CROP), m_bFollowGameTimeScale(true), m_fPlaybackRate(1.0f),
      m_iSourceVoiceHandle(INVALID_HANDLE), m_bSubmixOutputsSet(false), m_uOpenTime(0), m_uLastTouched(0),
      m_bPlayPending(false), m_bStopPending(false), m_bStarted(false), m_fPendingSeek(0.0f), m_uNameHash(0),
      m_xVideoInfo{0, 0, 0.0f}, m_xAudioInfo{0, 0, 0, 0}, m_iAudioTrack(0), m_uMixerHash(MIXER_HASH_MASTER),
      m_uMixerPresetHash(MIXER_PRESET_HASH_DEFAULT), m_bPresetQueued(false)
{
    // The rectangle stays empty until RunStartActions knows the size of the video.
    m_xScreenQuad.SetRectangle(0.0f, 0.0f, 0.0f, 0.0f);
    m_xScreenQuad.SetUVRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    m_xScreenQuad.SetCornerColours(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    Platform().pfCreate(this);
    // Being in this list is what lets Open on another player find a clash over the render target.
    Kelto_VideoToTexture_System::GetStorage().push_back(this);
    Kelto_VideoToTexture_System::s_auVideoMemory[0] = 0;
    Kelto_VideoToTexture_System::s_auVideoMemory[1] = 0;
    Kelto_VideoToTexture_System::CountPlayer(1);
}

// Leaves the list first, so that Open no longer finds this player, then gives back the voices
// before the platform's part is destroyed. The queued mixer preset is not handled here but in
// Delete, so a player should be ended through Delete.
Kelto_VideoToTexture::~Kelto_VideoToTexture()
{
    Kelto_VideoToTexture_System::GetStorage().remove(this);
    if (m_iSourceVoiceHandle != INVALID_HANDLE)
    {
        Audio().pfReleaseVoice(m_iSourceVoiceHandle);
        m_iSourceVoiceHandle = INVALID_HANDLE;
    }
    for (s32 iSubHan : m_xSubmixHandles)
    {
        KELTO_ASSERT(iSubHan != KELTO_INVALID_HANDLE, "Invalid submix voice");
        if (iSubHan != INVALID_HANDLE)
            Audio().pfReleaseVoice(iSubHan);
    }
    m_xSubmixHandles.clear();
    m_xSpeakers.clear();
    Platform().pfDestroy(this);
    Kelto_VideoToTexture_System::CountPlayer(-1);
}

// Inside the named states the result is never null, even with no file name set; the clash messages
// in Open print it directly. The pointer refers to the player's own string and must not outlive
// it.
const char* Kelto_VideoToTexture::GetName() const
{
    if (m_iState < STATE_OPENING || m_iState > STATE_FINISHED)
        return nullptr;
    return Text(m_xFileName);
}

const Kelto_VideoToTexture_VideoInfo* Kelto_VideoToTexture::GetVideoInfo() const
{
    return IsInfoState(m_iState) ? &m_xVideoInfo : nullptr;
}

const Kelto_VideoToTexture_AudioInfo* Kelto_VideoToTexture::GetAudioInfo() const
{
    return IsInfoState(m_iState) ? &m_xAudioInfo : nullptr;
}

bool Kelto_VideoToTexture::Open(const char* szName, const void* pData, u32 uDataSize, s32 iTextureRTIndex,
                                s32 iAudioTrack)
{
    // A movie played from memory has no name: the messages and the hash use an empty string, while
    // the platform below still receives the null itself.
    const char* szNewName = szName ? szName : "";
    bool bAbort = false;
    if (iTextureRTIndex == TEXTURE_INVALID)
    {
        KELTO_ASSERT(iTextureRTIndex != KELTO_TEXTURE_INVALID, "Kelto_VideoToTexture: Invalid render target");
        bAbort = true;
    }
    else
    {
        // Only players in states 2 to 6 hold their target. One that is aborted or waiting for
        // deletion does not, so a new movie can take over the screen while the old one is still
        // marked. Full-screen movies clash with each other because they all use target -1.
        for (Kelto_VideoToTexture* pxOther : Kelto_VideoToTexture_System::GetStorage())
        {
            if (pxOther == this || pxOther->m_iState < STATE_OPENING || pxOther->m_iState > STATE_FINISHED ||
                pxOther->m_iRenderTarget != iTextureRTIndex)
                continue;
            if (iTextureRTIndex == KELTO_VIDEOTOTEXTURE_FULLSCREEN)
            {
                KELTO_ASSERTF(false, "Trying to simultaneously render %s and %s full-screen videos. Aborting playback.",
                              szNewName, pxOther->GetName());
            }
            else
            {
                const char* szTexture = Kelto_Texture_Management::GetTextureName(iTextureRTIndex);
                KELTO_ASSERTF(false,
                              "Trying to simultaneously render \"%s\" and \"%s\" videos to texture \"%s\". Aborting "
                              "playback.",
                              szNewName, pxOther->GetName(), szTexture ? szTexture : "");
            }
            bAbort = true;
            break;
        }
    }
    if (bAbort)
    {
        // This player has not taken the new target yet, and the aborted state keeps it out of
        // later clash checks. Play then returns false without an assert.
        m_iState = STATE_ABORTED;
        return false;
    }
    // Stored before the platform call, so that pfOpen can already read them from the player. The
    // state is not changed here; moving it on is the platform's part.
    m_iRenderTarget = iTextureRTIndex;
    m_iAudioTrack = iAudioTrack;
    m_uOpenTime = Kelto_Timers::GetMSecsSinceStart();
    m_uNameHash = Kelto_GetHashID(szNewName);
    return Platform().pfOpen(this, szName, pData, uDataSize, iTextureRTIndex, iAudioTrack);
}

// Callers run this in STATE_OPENED and set m_bStarted afterwards, which keeps it to one run per
// player. Before that state there is no video info, and the quad could not be sized.
void Kelto_VideoToTexture::RunStartActions()
{
    const Kelto_VideoToTexture_VideoInfo* pxVidInfo = GetVideoInfo();
    KELTO_ASSERT(pxVidInfo, "Unable to get independent video info");
    // Zero and the default hash mean that there is nothing to queue. The result is remembered so
    // that Delete takes back only a preset that was really queued.
    if (m_uMixerPresetHash != 0 && m_uMixerPresetHash != MIXER_PRESET_HASH_DEFAULT)
        m_bPresetQueued = Audio().pfQueuePreset(m_uMixerPresetHash, -1.0f);
    if (!pxVidInfo)
        return;
    Kelto_DebugPrintf("FMV started: \"%s\", %s --- AUDIO: %s\n", Text(m_xFileName), Text(GetVideoDescription()),
                      Text(GetAudioDescription()));
    // A video played into a texture keeps its own size in pixels; for the whole screen
    // PlaceScreenQuad replaces this rectangle.
    m_xScreenQuad.SetRectangle(0.0f, 0.0f, static_cast<f32>(m_xVideoInfo.m_uWidth),
                               static_cast<f32>(m_xVideoInfo.m_uHeight));
    if (m_iRenderTarget == KELTO_VIDEOTOTEXTURE_FULLSCREEN)
        PlaceScreenQuad();
    Platform().pfStarted(this);
}

void Kelto_VideoToTexture::PlaceScreenQuad()
{
    const f32 fW = static_cast<f32>(Kelto_GUIMenu_System::GetScreenWidth());
    const f32 fH = static_cast<f32>(Kelto_GUIMenu_System::GetScreenHeight());
    // The test for zero sizes also guards the divisions below.
    if (m_eRenderOption == RENDER_OPTION_STRETCH_TO_FIT || m_xVideoInfo.m_uHeight == 0 || m_xVideoInfo.m_uWidth == 0)
    {
        m_xScreenQuad.SetRectangle(0.0f, 0.0f, fW, fH);
        return;
    }
    const f32 fWidth = static_cast<f32>(m_xVideoInfo.m_uWidth);
    const f32 fHeight = static_cast<f32>(m_xVideoInfo.m_uHeight);
    const f32 fV = fWidth / fHeight;
    const f32 fS = Kelto_Camera::GetAspectRatio();
    f32 fQuadW = fW;
    f32 fQuadH = fH;
    if (fV > fS)
    {
        if (m_eRenderOption == RENDER_OPTION_LETTERBOX || fS < 4.0f / 3.0f)
        {
            // Full width with bars above and below. A 1920x800 video (2.4) on a 1920x1080 screen
            // (1.778) gets a height of 1.778 / 2.4 * 1080 = 800 and starts at y = 140. Screens
            // narrower than 4:3 come here under the crop option too: at 1280x1024 a 16:9 video is
            // drawn 720 high instead of losing its sides.
            fQuadW = fW;
            fQuadH = (fS / fV) * fH;
        }
        else if (m_eRenderOption == RENDER_OPTION_CROP)
        {
            // Full height with the sides running off the screen. The same 1920x800 video becomes
            // 1920 * (1080 / 800) = 2592 wide and starts at x = -336.
            fQuadW = fWidth * (fH / fHeight);
            fQuadH = fH;
        }
        else
        {
            KELTO_ASSERT(false, "Unknown RENDER_OPTION!");
        }
    }
    else if (fS >= 3.6f)
    {
        // On very wide screens the picture fills the middle third of the width. At 5760x1080 a
        // 1920x1080 video is drawn 1920 wide and 1080 high, starting at x = 1920.
        fQuadW = fW / 3.0f;
        fQuadH = fHeight * (fQuadW / fWidth);
    }
    else
    {
        // A video no wider in shape than the screen gets full height and bars at the sides, for
        // letterbox and crop alike: 1440x1080 on 1920x1080 starts at x = 240.
        fQuadW = fWidth * (fH / fHeight);
        fQuadH = fH;
    }
    // Centres the quad; the offset is negative where the quad is larger than the screen.
    m_xScreenQuad.SetRectangle((fW - fQuadW) / 2.0f, (fH - fQuadH) / 2.0f, fQuadW, fQuadH);
}

// Gives each speaker a submix voice at its position and sends the source voice to all of them.
void Kelto_VideoToTexture::SetUpSubmixVoices()
{
    if (m_xSpeakers.empty())
        return;
    if (m_iSourceVoiceHandle == INVALID_HANDLE)
    {
        KELTO_ASSERT(m_iSourceVoiceHandle != KELTO_INVALID_HANDLE, "Invalid source voice");
        return;
    }
    for (const Kelto_VideoToTexture_Speaker& xSpeaker : m_xSpeakers)
    {
        const s32 iThisSubmix = Audio().pfCreateSubmixVoice();
        if (iThisSubmix == INVALID_HANDLE)
        {
            KELTO_ASSERT(iThisSubmix != KELTO_INVALID_HANDLE, "Can't create submix voice");
            // One failed voice does not silence the others. The handle list can therefore be
            // shorter than the speaker list, and the two must not be matched by index.
            continue;
        }
        Kelto_VideoToTexture_SubmixVoice* pxVoice = Audio().pfGetSubmixVoice(iThisSubmix);
        KELTO_ASSERT(pxVoice, "Can't find submix voice");
        if (pxVoice)
        {
            pxVoice->m_bFlag0 = false;
            pxVoice->m_bFlag1 = true;
            pxVoice->m_xPosition = xSpeaker.m_xPosition;
            pxVoice->m_fRange0 = xSpeaker.m_fRange0;
            pxVoice->m_fRange1 = xSpeaker.m_fRange1;
        }
        // Kept even if the voice's record was not found, so that the destructor still releases it.
        m_xSubmixHandles.push_back(iThisSubmix);
    }
    const bool bRet = Audio().pfSetSubmixOutputs(m_iSourceVoiceHandle, m_xSubmixHandles.data(),
                                                 static_cast<u32>(m_xSubmixHandles.size()));
    KELTO_ASSERT(bRet, "Unable to SetSubmixOutputs on FMV source voice");
}

void Kelto_VideoToTexture::Update()
{
    if (m_iState == STATE_DELETING)
    {
        // LockIfWorking returns holding the lock whatever its answer, which is why both paths
        // unlock.
        if (!LockIfWorking(this))
        {
            UnlockWork();
            Kelto_DebugPrintf("[%d] Deleting now after work \"%s\"\n",
                              static_cast<s32>(Kelto_Timers::GetMSecsSinceStart()), Text(m_xFileName));
            // Nothing of the player may be touched after this. The destructor also removes it from
            // the storage list, so a caller walking that list must not depend on this entry once
            // Update returns.
            delete this;
            return;
        }
        UnlockWork();
        return;
    }
    if (m_iState == STATE_OPENED)
    {
        if (!m_bStarted)
        {
            RunStartActions();
            m_bStarted = true;
        }
        // The seek comes before the play, so the movie starts from the requested place. Zero means
        // that no seek is pending; a request for 0 made while opening is thus dropped, and the
        // movie is at its start anyway.
        if (m_fPendingSeek > 0.0f)
        {
            const f32 fSeek = m_fPendingSeek;
            m_fPendingSeek = 0.0f;
            Platform().pfSeek(this, fSeek);
        }
        if (m_bPlayPending)
        {
            m_bPlayPending = false;
            Platform().pfPlay(this);
        }
        if (m_bStopPending)
        {
            m_bStopPending = false;
            m_fPlaybackRate = 0.0f;
            Platform().pfPause(this);
        }
    }
    // Done once, as soon as the platform has supplied a source voice, and not repeated if it
    // fails. Speakers must be added before that Update, or they get no voice.
    if (!m_bSubmixOutputsSet && m_iSourceVoiceHandle != INVALID_HANDLE)
    {
        SetUpSubmixVoices();
        m_bSubmixOutputsSet = true;
    }
    // With following off the target is the stored rate itself, so nothing below changes. With it
    // on the game decides: scale 0 pauses the movie, and when the scale returns to 1 the stored 0
    // differs again and the paused movie is played.
    const f32 fTarget = m_bFollowGameTimeScale ? Kelto_Timers::GetGameTimeScale() : m_fPlaybackRate;
    if (fTarget != m_fPlaybackRate)
    {
        if (fTarget == 0.0f)
        {
            if (m_iState != STATE_PAUSED)
            {
                Pause();
                // Stored even where Pause refuses, as it does in STATE_FINISHED, so that the next
                // Update sees no difference and does not ask again.
                m_fPlaybackRate = 0.0f;
                Platform().pfUpdate(this);
                return;
            }
            SetPlaybackRate(0.0f);
        }
        else if (m_iState == STATE_PAUSED)
        {
            Play();
        }
        else
        {
            SetPlaybackRate(fTarget);
        }
        // Stored whether or not the platform took the rate, so a refused rate is not sent again
        // every frame.
        m_fPlaybackRate = fTarget;
    }
    Platform().pfUpdate(this);
}

void Kelto_VideoToTexture::Render()
{
    if (m_iState != STATE_DELETING)
        Platform().pfRender(this);
}

// While opening, true means only that the request was kept. A movie that is playing, finished or
// being deleted also gives true with nothing done; a finished one is started again through Seek.
bool Kelto_VideoToTexture::Play()
{
    switch (m_iState)
    {
    case STATE_CREATED:
    case STATE_READY_TO_OPEN:
        KELTO_ASSERT(false, "Play called before Open()!");
        return false;
    case STATE_ABORTED:
        return false;
    case STATE_OPENING:
        // The last request wins: play and stop are never both pending from these two methods.
        m_bPlayPending = true;
        m_bStopPending = false;
        return true;
    case STATE_OPENED:
        if (!m_bStarted)
        {
            RunStartActions();
            m_bStarted = true;
        }
        // Cleared so that an Update which still finds STATE_OPENED does not play a second time.
        m_bPlayPending = false;
        return Platform().pfPlay(this);
    case STATE_PAUSED:
        return Platform().pfPlay(this);
    default:
        return true;
    }
}

// False in every state but opening, opened and playing, so pausing an already paused movie reports
// false.
bool Kelto_VideoToTexture::Pause()
{
    switch (m_iState)
    {
    case STATE_OPENING:
        m_bStopPending = true;
        m_bPlayPending = false;
        return true;
    case STATE_OPENED:
        if (!m_bStarted)
        {
            RunStartActions();
            m_bStarted = true;
        }
        m_bStopPending = false;
        // A stored rate of 0 matches a game time scale of 0, so Update does not pause the movie
        // again.
        m_fPlaybackRate = 0.0f;
        return Platform().pfPause(this);
    case STATE_PLAYING:
        m_fPlaybackRate = 0.0f;
        return Platform().pfPause(this);
    default:
        return false;
    }
}

bool Kelto_VideoToTexture::Seek(f32 fSeconds)
{
    switch (m_iState)
    {
    case STATE_OPENING:
        m_fPendingSeek = fSeconds;
        return true;
    case STATE_OPENED:
        if (!m_bStarted)
        {
            RunStartActions();
            m_bStarted = true;
        }
        m_fPendingSeek = 0.0f;
        return Platform().pfSeek(this, fSeconds);
    case STATE_PLAYING:
    case STATE_PAUSED:
        m_fPendingSeek = 0.0f;
        return Platform().pfSeek(this, fSeconds);
    case STATE_FINISHED:
    {
        m_fPendingSeek = 0.0f;
        const bool bOk = Platform().pfSeek(this, fSeconds);
        // The platform is asked first, and only a successful seek brings a finished movie back to
        // playing; otherwise it stays finished.
        if (bOk)
            m_iState = STATE_PLAYING;
        return bOk;
    }
    default:
        return false;
    }
}

// The rate is kept only if the platform accepts it. While the player follows the game time scale
// the next Update replaces it, so a rate of one's own needs following switched off.
bool Kelto_VideoToTexture::SetPlaybackRate(f32 fRate)
{
    if (!Platform().pfSetRate(this, fRate))
        return false;
    m_fPlaybackRate = fRate;
    return true;
}

void Kelto_VideoToTexture::AddSpeaker(const Kelto_VideoToTexture_Speaker& xSpeaker) { m_xSpeakers.push_back(xSpeaker); }

// The caller must not use the pointer afterwards: the player is either gone already or will be
// destroyed by a later Update. A marked player therefore still needs its Update calls.
void Kelto_VideoToTexture::Delete(Kelto_VideoToTexture* pxPlayer, bool bImmediate)
{
    if (!pxPlayer)
        return;
    if (!pxPlayer->m_xFileName.IsEmpty())
        Kelto_DebugPrintf("FMV stopped: \"%s\"\n", pxPlayer->m_xFileName.GetString());
    if (pxPlayer->m_bPresetQueued)
    {
        Audio().pfUnqueuePreset(pxPlayer->m_uMixerPresetHash, -1.0f);
        // Cleared so that a second Delete on a marked player does not take the preset back twice.
        pxPlayer->m_bPresetQueued = false;
    }
    if (bImmediate)
    {
        // This path makes no worker check of its own and also destroys a player that is already
        // marked.
        delete pxPlayer;
        return;
    }
    // Already marked, so the destruction is left to Update.
    if (pxPlayer->m_iState == STATE_DELETING)
        return;
    // Set before the lock is requested, since WorkerJob tests the state before it decodes.
    pxPlayer->m_iState = STATE_DELETING;
    const s32 iNow = static_cast<s32>(Kelto_Timers::GetMSecsSinceStart());
    if (LockIfWorking(pxPlayer))
    {
        Kelto_DebugPrintf("[%d] Deleting later \"%s\"\n", iNow, Text(pxPlayer->m_xFileName));
        Platform().pfDeleteLater(pxPlayer);
        UnlockWork();
        return;
    }
    UnlockWork();
    Kelto_DebugPrintf("[%d] Deleting now \"%s\"\n", iNow, Text(pxPlayer->m_xFileName));
    delete pxPlayer;
}

f32 Kelto_VideoToTexture::GetCurrentTime() { return Platform().pfGetCurrentTime(this); }

void Kelto_VideoToTexture::Touch() { m_uLastTouched = Kelto_Timers::GetMSecsSinceStart(); }

// Two channels at 48000 Hz and 16 bits give 2 * 48000 * 2 = 192000. Zero while there is no audio
// info.
u32 Kelto_VideoToTexture::GetAudioBytesPerSecond() const
{
    const Kelto_VideoToTexture_AudioInfo* pxInfo = GetAudioInfo();
    if (!pxInfo)
        return 0;
    return pxInfo->m_uChannels * pxInfo->m_uSampleRate * (pxInfo->m_uBitsPerSample / 8);
}

f32 Kelto_VideoToTexture::GetMixerVolume() const { return Audio().pfGetMixerVolume(m_uMixerHash); }

// Reads for example "1280x720, 1m 30s, Full-screen, Looped", or dashes while there is no info.
Kelto_String Kelto_VideoToTexture::GetVideoDescription() const
{
    const Kelto_VideoToTexture_VideoInfo* pxInfo = GetVideoInfo();
    if (!pxInfo)
        return Kelto_String("------");
    return Format("%ux%u, %s, %s, %s", pxInfo->m_uWidth, pxInfo->m_uHeight, Text(DurationText(pxInfo->m_fDuration)),
                  m_iRenderTarget == KELTO_VIDEOTOTEXTURE_FULLSCREEN ? "Full-screen" : "Vid-to-tex",
                  (m_uOptionFlags & FLAG_LOOP) ? "Looped" : "Non-looped");
}

Kelto_String Kelto_VideoToTexture::GetAudioDescription() const
{
    const Kelto_VideoToTexture_AudioInfo* pxInfo = GetAudioInfo();
    if (!pxInfo)
        return Kelto_String("------");
    if (m_uOptionFlags & FLAG_AUDIO_OFF)
        return Kelto_String("OFF");
    if (pxInfo->m_uNumAudioTracks == 0)
        return Kelto_String("NONE");
    // The last pair is submix voices made against speakers added; a lower first number means that
    // the voices are not set up yet or that some could not be created. Every channel count but 1
    // reads as Stereo.
    return Format("[%d/%u], %.1f KHz, %u-bit, %s, Spkrs [%u/%u]", m_iAudioTrack, pxInfo->m_uNumAudioTracks,
                  static_cast<double>(pxInfo->m_uSampleRate) / 1000.0, pxInfo->m_uBitsPerSample,
                  pxInfo->m_uChannels == 1 ? "Mono" : "Stereo", GetNumSubmixVoices(), GetNumSpeakers());
}

Kelto_String Kelto_VideoToTexture::GetAudioBufferDescription()
{
    if (m_xSpeakers.empty())
        return Kelto_String("------");
    // Start at zero, so that the text is defined even if the hook writes nothing.
    f32 fFirst = 0.0f;
    f32 fSecond = 0.0f;
    Platform().pfGetBufferLevels(this, &fFirst, &fSecond);
    return Format("%.1f/%.1f secs", static_cast<double>(fFirst), static_cast<double>(fSecond));
}

void Kelto_VideoToTexture::GetInfoStrings(Kelto_String& rxFirst, Kelto_String& rxSecond, Kelto_String& rxThird)
{
    // Blanked first, so that outside the info states the caller gets empty strings and not those
    // of an earlier call.
    m_axInfoStrings[0] = "";
    m_axInfoStrings[1] = "";
    m_axInfoStrings[2] = "";
    if (IsInfoState(m_iState))
    {
        m_axInfoStrings[0] = Format("Filename     : %s", Text(m_xFileName));
        m_axInfoStrings[1] = MemoryText();
        const f32 fDuration = m_xVideoInfo.m_fDuration;
        if (fDuration < 60.0f)
            m_axInfoStrings[2] = Format("VIDEO        : %ux%u, %.2f secs", m_xVideoInfo.m_uWidth,
                                        m_xVideoInfo.m_uHeight, static_cast<double>(fDuration));
        else
        {
            const s32 iWhole = static_cast<s32>(fDuration);
            m_axInfoStrings[2] = Format("VIDEO        : %ux%u, %dm %ds", m_xVideoInfo.m_uWidth,
                                        m_xVideoInfo.m_uHeight, iWhole / 60, iWhole % 60);
        }
    }
    rxFirst = m_axInfoStrings[0];
    rxSecond = m_axInfoStrings[1];
    rxThird = m_axInfoStrings[2];
}

void Kelto_VideoToTexture::DebugRender()
{
    if (!IsInfoState(m_iState))
        return;
    DebugLine(Kelto_String("--------------------------------------------------------------"));
    DebugLine(Format("Filename     : %s", Text(m_xFileName)));
    DebugLine(MemoryText());
    DebugLine(Format("Video        : %s", Text(GetVideoDescription())));
    DebugLine(Format("Audio        : %s", Text(GetAudioDescription())));
    DebugLine(Format("Audio Buffer : %s", Text(GetAudioBufferDescription())));
    // The fill level is a fraction: 0.75 prints as 75%.
    DebugLine(Format("IO Buffer    : %d%%", static_cast<s32>(Platform().pfGetInputBufferFill(this) * 100.0f)));
}

// A refused job is not kept for later; the caller has to ask again. The job holds a bare pointer
// to this player, which must still exist when it runs.
bool Kelto_VideoToTexture::QueueWork()
{
    if (!Kelto_VideoToTexture_System::TryQueueWork(&WorkerJob, this))
    {
        KELTO_ASSERT(false, "FMV worker thread already doing work!");
        return false;
    }
    return true;
}

// Takes the lock even for a null player and leaves it held for both answers, so every call needs
// one UnlockWork. The answer is good only until then.
bool Kelto_VideoToTexture::LockIfWorking(Kelto_VideoToTexture* pxPlayer)
{
    Kelto_VideoToTexture_System::LockWorker();
    return pxPlayer && Kelto_VideoToTexture_System::GetWorkerPlayer() == pxPlayer;
}

void Kelto_VideoToTexture::UnlockWork() { Kelto_VideoToTexture_System::UnlockWorker(); }

void Kelto_VideoToTexture::WorkerJob(void* pArg, u32)
{
    Kelto_VideoToTexture* pxPlayer = static_cast<Kelto_VideoToTexture*>(pArg);
    Kelto_CPUProfile::SetTimerName(CPU_PROFILE_VIDEO_TO_TEXTURE, "Video-to-texture");
    Kelto_CPUProfile::StartTimer(CPU_PROFILE_VIDEO_TO_TEXTURE);
    // Held through the whole decode step, so Delete, or Update on a marked player, may wait that
    // long for the lock.
    Kelto_VideoToTexture_System::LockWorker();
    Kelto_VideoToTexture_System::SetWorkerPlayer(pxPlayer);
    // Tested under the lock, so a player marked before the job got this far is not decoded any
    // more.
    if (pxPlayer->m_iState != STATE_DELETING)
        Platform().pfDecodeStep(pxPlayer);
    // Cleared under the lock, so that a deletion that sees the player free never races the job's end.
    Kelto_VideoToTexture_System::SetWorkerPlayer(nullptr);
    // The player must not be touched after this line: a thread waiting for the lock may destroy it
    // at once.
    Kelto_VideoToTexture_System::UnlockWorker();
    Kelto_CPUProfile::StopTimer(CPU_PROFILE_VIDEO_TO_TEXTURE);
}
