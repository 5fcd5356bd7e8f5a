#ifndef KELTO_AUDIO_OCCLUSION_H
#define KELTO_AUDIO_OCCLUSION_H

// What the voices' occlusion rays ask of the line-of-sight penetration query: nothing on the
// way stops the ray (every surface up to the range is seen, so that each can be rated), and at
// most the set numbers of world and entity hits are kept. One process-wide filter serves
// every ray.

#include "kelto/independent/core/maths/kelto_los_penetration.h"

class Kelto_Audio_OcclusionFilter : public Kelto_LOS_PenetrationInterface
{
public:
    // Hits of each kind that one occlusion ray keeps.
    static const int OCCLUSION_HITS_PER_KIND = 4;

    float GetEntityStopFraction(const Kelto_LOS_Result&, u16) override { return 0.0f; }
    float GetWorldStopFraction(const void*) override { return 0.0f; }
    float GetReservedFraction() override { return 1.0f; }
    float GetReservedDistance() override { return 1e9f; }
    int GetMaxWorldHits() override { return m_iFirstKind; }
    int GetMaxEntityHits() override { return m_iSecondKind; }

    void SetKinds(int iFirst, int iSecond)
    {
        m_iFirstKind = iFirst;
        m_iSecondKind = iSecond;
    }

    static Kelto_Audio_OcclusionFilter& Get();

private:
    int m_iFirstKind = 0;
    int m_iSecondKind = 0;
};

// The occlusion page of the audio debug pages draws through these; the debug tool installs
// them over the primitive renderer's debug text. Null draws nothing.
struct Kelto_Audio_DebugPageHooks
{
    // Screen position in pixels, ARGB colour, the text.
    void (*pfText)(f32 fX, f32 fY, u32 uARGB, const char* szText);
    // A filled rectangle from (x0, y0) to (x1, y1).
    void (*pfRect)(f32 fX0, f32 fY0, f32 fX1, f32 fY1, u32 uARGB);
    f32 fLineHeight;
    f32 fCharacterWidth;
    // The page's alpha (0 to 255) over its cream text and grey dim colours.
    u32 uAlpha;
    // Voices the platform counts as occluded.
    u32 (*pfGetOccludedVoiceCount)();
};

#endif
