#ifndef KELTO_GUIMENU_FMVMANAGER_H
#define KELTO_GUIMENU_FMVMANAGER_H

// The registry between video elements and the video players. Elements register the video they
// want (name, target texture, options) and get a handle; equal requests share one entry. At
// most one video plays at a time; each entry keeps a play count and a heartbeat, and a player
// whose elements stopped drawing it for more than four frames is destroyed. The GUI menu system
// services it every frame.
//
// Threads: main thread only.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_VideoToTexture;

class Kelto_GUIMenu_FMVManager
{
public:
    static constexpr s32 INVALID_HANDLE = -1;
    // Entry flags.
    static constexpr u32 FLAG_LOOPED = 0x1;
    static constexpr u32 FLAG_AUDIO_OFF = 0x2;
    static constexpr u32 FLAG_THIRD_OPTION = 0x4;
    // Frames without a heartbeat a player survives.
    static constexpr u32 HEARTBEAT_FRAMES = 4;

    // The handle of the entry for this request (a new entry when no equal one exists).
    static s32 Register(const char* szName, s32 iTextureIndex, u32 uAudioTrack, bool bAudioOn, bool bLooped,
                        bool bThirdOption);
    // An unknown handle is left as it is; otherwise the entry loses a holder (and goes with its
    // player at the last) and the handle becomes -1.
    static void Release(s32& riHandle);
    // True when the entry's video counts as started: a created player that is ready to open is
    // opened; one in any other state counts as a start without opening.
    static bool Play(s32 iHandle);
    // One start fewer; the player goes with the last.
    static void Stop(s32 iHandle);
    // The entry's player is playing (state 4).
    static bool IsPlaying(s32 iHandle);
    static void Heartbeat(s32 iHandle);
    // False, with the handle set to -1, when no entry has it.
    static bool Validate(s32& riHandle);

    static void ResetLiveCount();
    // Once a frame: plays opened players and destroys those without a recent heartbeat.
    static void Update();
    static void Clear();
    // The table of entries from a text line; answers the line after the last.
    static s32 DebugRender(s32 iColumn, s32 iLine);

    // For the debug table and tests.
    struct Entry
    {
        Kelto_VideoToTexture* pxVideo = nullptr;
        u32 uFlags = 0;
        s32 iTextureIndex = -1;
        u32 uNameHash = 0;
        Kelto_String xName;
        u32 uAudioTrack = 0;
        s32 iHandle = INVALID_HANDLE;
        s32 iRegistrationCount = 0;
        s32 iPlayCount = 0;
        u32 uHeartbeat = 0;
        u32 uStarted = 0;
        bool bFailed = false;
        Entry* pxNext = nullptr;
    };
    static const Entry* Find(s32 iHandle);
    static u32 GetEntryCount();
    static u32 GetLiveCount();

private:
    static Entry* FindEntry(s32 iHandle);
    static void DestroyVideo(Entry& rxEntry);
};

#endif
