/*
 * Reads a particle texture animation from a chunk and picks the texture frame, or the pair of
 * frames to blend, for a particle's age. ReadFromChunkStream fills the settings and frames and
 * looks the texture up by name in the installed manager; GetFrames works from that data. Timed
 * animations count frames from the frame rate, the others compare the age with the frames' start
 * times. Crossfading returns two neighbours and a weight instead of one frame.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/chunksystem/kelto_chunk_weather.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

#include <cmath>

namespace Kelto_CollectionHelper
{
template <>
struct ElementStreamSize<Kelto_PFX_TextureFrame>
{
    // Five floats of four bytes, as FrameFunctor reads them; a change to the fields read there
    // must change this too.
    static constexpr u32 uMinBytes = 20;
};
} // namespace Kelto_CollectionHelper

namespace
{
Kelto_PFX_TextureManager* s_pxTextureManager = nullptr;
// Frames are chosen per particle and frame: one bad template would fill the log.
Kelto_ReportLimiter s_xTooFewFrames;
Kelto_ReportLimiter s_xNonSequential;
Kelto_ReportLimiter s_xMixUp;

// The whole frames of t (0 for t below 0 or not a number); ages read from data can be anything.
u64 WholeFrames(double dFrames)
{
    if (!(dFrames > 0.0))
        return 0;
    // Converting a double beyond the range of u64 is undefined. The cap also leaves room to add a
    // 32-bit start offset and 1 without wrapping.
    if (dFrames >= 1.0e18)
        return (u64)1.0e18;
    return (u64)dFrames;
}

// uFrames must be at least 1, or uFrames - 1 wraps; GetFrames returns early for an empty list.
u32 Clamped(u64 uIndex, u32 uFrames)
{
    return uIndex < uFrames ? (u32)uIndex : uFrames - 1;
}

class FrameFunctor
{
public:
    typedef Kelto_PFX_TextureFrame ValueType;
    explicit FrameFunctor(Kelto_Chunk_Stream& rxStream) : m_pxStream(&rxStream) {}
    bool ReadElement(Kelto_PFX_TextureFrame& rxFrame)
    {
        *m_pxStream >> rxFrame.m_fMinU >> rxFrame.m_fMinV >> rxFrame.m_fMaxU >> rxFrame.m_fMaxV >> rxFrame.m_fStartTime;
        return true;
    }
    Kelto_Chunk_Stream& GetStream() { return *m_pxStream; }

private:
    Kelto_Chunk_Stream* m_pxStream;
};
} // namespace

void Kelto_PFX_TextureManager::Install(Kelto_PFX_TextureManager* pxManager)
{
    // Only the pointer is kept: a manager replaced here is not deleted.
    s_pxTextureManager = pxManager;
}

Kelto_PFX_TextureManager* Kelto_PFX_TextureManager::GetInstance()
{
    return s_pxTextureManager;
}

Kelto_PFX_TextureAnimation::Kelto_PFX_TextureAnimation()
    : m_iRenderMode(1), m_iTextureHandle(TEXTURE_HANDLE_UNRESOLVED), m_xTextureName("\\specialfx\\partclfx.tga"),
      m_fFrameRate(1.0f), m_bLoop(false), m_bTimed(false), m_bCrossfade(false), m_bRandomStartFrame(false)
{
}

void Kelto_PFX_TextureAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.ReadVersion(NEWEST_VERSION, 0xFFFFFFFFu))
        return;
    rxStream.ReadStringObject(&m_xTextureName);
    // The texture table installs itself here at start-up.
    if (s_pxTextureManager)
    {
        m_iTextureHandle = s_pxTextureManager->FindTextureByName(m_xTextureName.GetString());
        KELTO_ASSERTF(KELTO_TEXTURE_NONE != m_iTextureHandle, "Required PFX texture (%s) not loaded",
                      m_xTextureName.GetString());
    }
    u32 uMode = 0;
    rxStream >> uMode;
    m_iRenderMode = (s32)uMode;
    // The stored frames replace the previous ones.
    m_xFrames.Clear();
    FrameFunctor xFunctor(rxStream);
    Kelto_CollectionHelper::ReadFromChunkStream(m_xFrames, xFunctor);
    rxStream >> m_fFrameRate >> m_bLoop >> m_bTimed >> m_bCrossfade;
    xReader.ReadBoolIfVersion(2, m_bRandomStartFrame);
}

Kelto_PFX_TextureFrame Kelto_PFX_TextureAnimation::GetDefaultFrame()
{
    Kelto_PFX_TextureFrame xFrame;
    xFrame.m_fMaxU = 0.125f;
    xFrame.m_fMaxV = 0.125f;
    return xFrame;
}

// rfWeightA is the share of frame A. Where a single frame shows, A and B are the same, so the
// weight makes no difference. uStartOffset counts only for timed, looping animations.
void Kelto_PFX_TextureAnimation::GetFrames(float fAge, float fLifetime, Kelto_PFX_TextureFrame& rxFrameA,
                                           Kelto_PFX_TextureFrame& rxFrameB, float& rfWeightA, u32 uStartOffset) const
{
    const u32 uFrames = m_xFrames.GetSize();
    // A template without frames would otherwise take a remainder by zero.
    if (uFrames == 0)
    {
        rxFrameA = rxFrameB = GetDefaultFrame();
        rfWeightA = 0.0f;
        return;
    }
    bool bCrossfade = m_bCrossfade;
    if (bCrossfade && uFrames < 2)
    {
        KELTO_LIMITED_ASSERTF(s_xTooFewFrames, "%s", "can't crossfade with less than 2 frames");
        bCrossfade = false;
    }
    const double dFrames = (double)fLifetime * (double)fAge * (double)m_fFrameRate;
    if (!bCrossfade)
    {
        u32 uFrame = 0;
        if (m_bTimed)
        {
            const u64 uWhole = WholeFrames(dFrames);
            // With lifetime 2, age 0.5 and rate 8, 8 frames have passed: of 6 frames, a loop with
            // offset 0 shows frame 2, and without the loop the last, frame 5.
            uFrame = m_bLoop ? (u32)(((u64)uStartOffset + uWhole) % uFrames) : Clamped(uWhole, uFrames);
        }
        else
        {
            // Searches backwards for the last frame already started; an age before every start
            // time keeps frame 0.
            for (u32 u = uFrames; u-- > 0;)
                if (m_xFrames[u].m_fStartTime <= fAge)
                {
                    uFrame = u;
                    break;
                }
        }
        rxFrameA = rxFrameB = m_xFrames[uFrame];
        rfWeightA = 0.0f;
        return;
    }
    if (m_bTimed)
    {
        const u64 uWhole = WholeFrames(dFrames);
        // The range test keeps an infinite or capped count from giving a weight far outside 0 to
        // 1. A count of 2.25 gives whole frame 2 and weight 0.75.
        const double dFraction = dFrames > 0.0 && dFrames < 1.0e18 ? dFrames - (double)uWhole : 0.0;
        rfWeightA = (float)(1.0 - dFraction);
        if (m_bLoop)
        {
            rxFrameA = m_xFrames[(u32)(((u64)uStartOffset + uWhole) % uFrames)];
            rxFrameB = m_xFrames[(u32)(((u64)uStartOffset + uWhole + 1) % uFrames)];
        }
        else
        {
            // From the last frame on, both indices clamp to it, so the weight no longer matters.
            rxFrameA = m_xFrames[Clamped(uWhole, uFrames)];
            rxFrameB = m_xFrames[Clamped(uWhole + 1, uFrames)];
        }
        return;
    }
    const Kelto_PFX_TextureFrame& rxLast = m_xFrames[uFrames - 1];
    if (fAge >= rxLast.m_fStartTime)
    {
        rxFrameA = rxFrameB = rxLast;
        rfWeightA = 0.0f;
        return;
    }
    for (u32 uFirst = uFrames - 1; uFirst-- > 0;)
    {
        const float fStart = m_xFrames[uFirst].m_fStartTime;
        const float fEnd = m_xFrames[uFirst + 1].m_fStartTime;
        if (!(fEnd > fStart))
            KELTO_LIMITED_ASSERTF(s_xNonSequential, "%s", "non-sequential frame times");
        // Start times 0, 0.5 and 1 with age 0.6 pick frames 1 and 2 and weight (1 - 0.6) / 0.5 =
        // 0.8. An age of exactly 0.5 falls to frames 0 and 1 with weight 0, which shows frame 1.
        if (fAge > fStart)
        {
            if (fAge > fEnd)
                KELTO_LIMITED_ASSERTF(s_xMixUp, "%s", "frame time mix-up");
            rxFrameA = m_xFrames[uFirst];
            rxFrameB = m_xFrames[uFirst + 1];
            // Out-of-order times give no usable blend: the later frame shows.
            rfWeightA = fEnd > fStart ? (fEnd - fAge) / (fEnd - fStart) : 0.0f;
            if (!(rfWeightA >= 0.0f))
                rfWeightA = 0.0f;
            else if (rfWeightA > 1.0f)
                rfWeightA = 1.0f;
            return;
        }
    }
    // Reached when the age is not above the first start time, or is not a number.
    rxFrameA = rxFrameB = m_xFrames[0];
    rfWeightA = 1.0f;
}
