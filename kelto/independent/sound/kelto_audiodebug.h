#ifndef KELTO_AUDIODEBUG_H
#define KELTO_AUDIODEBUG_H

// The developer's audio overlay: a panel of one page (overview, sound events, mixers, music,
// background sounds, streams, occlusion, dialogue) chosen with "Audio.DebugTool.Modes."
// commands. This server registers its console items and drawing category but never renders.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Vector_2;

static const u32 KELTO_AUDIODEBUG_DESCRIPTION_CHARS = 128;

// What the platform tells of its audio device; it writes nothing it does not know.
struct Kelto_AudioDebug_Statistics
{
    u32 m_uChannels = 0;
    u32 m_uActiveVoices = 0;
    u32 m_uActiveStreams = 0;
    u32 m_uNumStreams = 0;
    char m_szDescription[KELTO_AUDIODEBUG_DESCRIPTION_CHARS + 1] = {};
};

// The platform's side of the overview and streams pages.
struct Kelto_AudioDebug_PlatformHooks
{
    void (*pfGetStatistics)(Kelto_AudioDebug_Statistics& rxStatistics);
    // The file name of the stream at the index; false when there is none.
    bool (*pfGetStreamName)(u32 uIndex, char* szBuffer, u32 uSize);
};

class Kelto_AudioDebug
{
public:
    enum Page
    {
        PAGE_OVERVIEW = 0,
        PAGE_EVENT_LIST = 1,
        PAGE_EVENT_DRAW = 2,
        PAGE_MIXERS = 3,
        PAGE_NONE = 4,
        PAGE_DYNAMIC_MUSIC = 5,
        PAGE_STREAMING_BACKGROUND = 6,
        PAGE_STREAMS = 7,
        PAGE_OCCLUSION = 8,
        PAGE_DIALOGUE = 9,
        NUM_PAGES = 10,
    };

    static void Initialise();
    static void Shutdown() {}
    static void Render();

    static bool IsVisible();
    static void SetVisible(bool bVisible);
    static float GetOpacity();
    static u32 GetPage();
    // A page beyond the last is ignored.
    static void SetPage(u32 uPage);
    static u32 GetCategoryHash();
    static float GetHorizontalMargin();
    static float GetVerticalMargin();

    // ARGB with the opacity's alpha.
    static u32 GetTextColour(float fWeight = 1.0f);
    static u32 GetHeadingColour(float fWeight = 1.0f);
    // Only while debug drawing is on and the current category is enabled.
    static void DrawFilledRect(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight, u32 uColour);
    // Null restores the platform's.
    static void SetPlatformHooks(const Kelto_AudioDebug_PlatformHooks* pxHooks);
    // Forgets every setting (tests).
    static void ResetModule();
};

#endif
