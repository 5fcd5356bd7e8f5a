#ifndef KELTO_FMVSUBTITLES_H
#define KELTO_FMVSUBTITLES_H

// The subtitle lines of videos and cutscenes by video ID, filled by the subtitle chunk (which
// replaces the whole table), looked up by time, and drawn through the font system.

#include "kelto/independent/chunksystem/kelto_chunk_fmvsubtitles.h"
#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_FMVSUBTITLES_TEXT_PAGE = 0x25C2AF8Au;

class Kelto_FMVSubtitles
{
public:
    static constexpr u32 NUM_BUCKETS = 256;

    static void Initialise();
    static void Shutdown();
    static void Clear();
    // Takes the chunk's table in place of the current one.
    static void Replace(Kelto_FMVSubtitle_Table xTable);
    static u32 GetNumberOfVideos();

    // Null when the video has no line strictly inside its times at that moment.
    static const Kelto_UnicodeChar* GetSubtitle(u32 uVideoID, f32 fTime, f32* pfAlpha);
    static void DrawSubtitle(u32 uVideoID, f32 fTime);
    static void DrawText(const Kelto_UnicodeChar* wszText, f32 fAlpha);

    // The game's subtitle filter and colour; null puts the game's own answers back.
    typedef bool (*FilterHook)(const Kelto_UnicodeChar* wszText);
    static void SetFilterHook(FilterHook pfnFilter);
};

#endif
