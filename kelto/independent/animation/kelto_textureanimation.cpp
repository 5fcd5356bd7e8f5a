/*
 * Keeps texture animations in a hashed set, advances their default play states and turns a play
 * state into a texture offset and render flags. Update adds time without wrapping it; Sample later
 * brings the time into range, picks the frame and, for a default state, stores the wrapped time
 * back. The static queries go through Evaluate, which holds the last result in a one-entry cache,
 * so whatever adds or clears animations must clear that cache too. A network message can change an
 * animation's default sequence and speed, and the chunk reader reaches the set through
 * AnimationStore.
 */
#include "kelto/independent/animation/kelto_textureanimation.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const u32 NUM_TEXTURE_ANIMATION_BINS = 1024;
const int PROFILE_TEXTURE_ANIMATION = 15;
const u32 MESSAGE_BYTES = 7;

// The set is a function-local static, built on the first call, so code that runs during static
// initialisation can already use it.
Kelto_HashedResourceSet<Kelto_TextureAnimation, NUM_TEXTURE_ANIMATION_BINS>& TextureAnimSet()
{
    static Kelto_HashedResourceSet<Kelto_TextureAnimation, NUM_TEXTURE_ANIMATION_BINS> s_xSet("TextureAnimSet");
    return s_xSet;
}

// The last evaluation: materials ask the same animation for its offset and its flags in turn.
struct QueryCache
{
    bool m_bValid = false;
    u32 m_uHash = 0;
    // Compared by address alone; null stands for the animation's default play state.
    const Kelto_TextureAnimation_PlayState* m_pxState = nullptr;
    u32 m_uFrame = 0;
    bool m_bSuccess = false;
    Kelto_TextureAnimation_SampleResult m_xResult;
};
QueryCache s_xCache;

// The key is hash, state address and frame number, not the state's time or sequence, so a repeated
// query in one frame gets the same answer. This also keeps a random offset steady between two such
// queries. Failures are cached as well. After a failure rxResult may hold values from an earlier
// evaluation, so callers must test the return value first.
bool Evaluate(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, Kelto_TextureAnimation_SampleResult& rxResult)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!s_xCache.m_bValid || s_xCache.m_uHash != uHash || s_xCache.m_pxState != pxState ||
        s_xCache.m_uFrame != uFrame)
    {
        Kelto_TextureAnimation* pxAnimation = Kelto_TextureAnimation::Find(uHash);
        s_xCache.m_bSuccess = pxAnimation && pxAnimation->Sample(pxState, s_xCache.m_xResult);
        s_xCache.m_uHash = uHash;
        s_xCache.m_pxState = pxState;
        s_xCache.m_uFrame = uFrame;
        s_xCache.m_bValid = true;
    }
    rxResult = s_xCache.m_xResult;
    return s_xCache.m_bSuccess;
}

float Clamp(float f, float fMin, float fMax)
{
    return f < fMin ? fMin : (f > fMax ? fMax : f);
}

// The texture-animation store of the "TXAN" reader.
class AnimationStore : public Kelto_Chunk_TextureAnimationStore
{
public:
    // Null means that the hash is unknown, while an animation without a name gives an empty
    // string, so the two cases stay distinct.
    const char* FindTextureAnimation(u32 uHash) override
    {
        const Kelto_TextureAnimation* pxAnimation = Kelto_TextureAnimation::Find(uHash);
        if (!pxAnimation)
            return nullptr;
        return pxAnimation->m_xName.GetString() ? pxAnimation->m_xName.GetString() : "";
    }
    // When the hash is taken, Add refuses and the pointer stays with the caller, which then still
    // owns the animation.
    void AddTextureAnimation(u32 uHash, std::unique_ptr<Kelto_TextureAnimation>& rpxAnimation) override
    {
        Kelto_TextureAnimation::Add(uHash, rpxAnimation);
    }
};
AnimationStore s_xStore;
// The comma expression exists to run Install during static initialisation. s_xStore is defined
// above it and is therefore constructed first.
const bool s_bStoreInstalled = (Kelto_Chunk_TextureAnimationStore::Install(&s_xStore), true);
} // namespace

// Also frees the tint, so a raw pointer taken from m_pxTint earlier must not be used afterwards.
void Kelto_TextureAnimation_PlayState::Reset()
{
    m_fTime = 0.0f;
    m_iUnused = -1;
    m_uSequence = 0;
    m_fSpeed = 1.0f;
    m_pxTint.reset();
}

// The index is not checked here because a play state does not know its animation; Sample checks it
// against the sequence list.
void Kelto_TextureAnimation_PlayState::SetSequence(u32 uSequence)
{
    if (uSequence == m_uSequence)
        return;
    m_uSequence = uSequence;
    m_fTime = 0.0f;
}

// The tint is allocated on the first call and reused after that. Setting it also switches it back
// on if EnableTint had turned it off.
void Kelto_TextureAnimation_PlayState::SetTint(float fValue1, float fValue2, const Kelto_RGBA& rxColour)
{
    if (!m_pxTint)
        m_pxTint.reset(new Kelto_TextureAnimation_Tint);
    m_pxTint->m_fValue1 = fValue1;
    m_pxTint->m_fValue2 = fValue2;
    m_pxTint->m_xColour = rxColour;
    m_pxTint->m_ucEnabled = 1;
}

void Kelto_TextureAnimation_PlayState::EnableTint(bool bEnabled)
{
    if (m_pxTint)
        m_pxTint->m_ucEnabled = bEnabled ? 1 : 0;
}

bool Kelto_TextureAnimation::GetOrCreate(const char* szName, Kelto_TextureAnimation*& rpxAnimation)
{
    const u32 uHash = Kelto_GetHashID(szName ? szName : "");
    rpxAnimation = Find(uHash);
    if (rpxAnimation)
        return false;
    std::unique_ptr<Kelto_TextureAnimation> pxNew(new Kelto_TextureAnimation);
    pxNew->m_xName = szName ? szName : "";
    // The raw pointer is taken before Add, which empties pxNew. Add cannot refuse here, since Find
    // has just missed the same hash.
    rpxAnimation = pxNew.get();
    Add(uHash, pxNew);
    return true;
}

bool Kelto_TextureAnimation::Add(u32 uHash, std::unique_ptr<Kelto_TextureAnimation>& rpxAnimation)
{
    // A refusal leaves rpxAnimation untouched; ownership moves only with the release below.
    if (!rpxAnimation || Find(uHash))
        return false;
    Kelto_TextureAnimation* pxAnimation = rpxAnimation.release();
    TextureAnimSet().AddResource(uHash, pxAnimation, true);
    // A freed bank could have held the cached animation under a reused address.
    ClearQueryCache();
    return true;
}

Kelto_TextureAnimation* Kelto_TextureAnimation::Find(u32 uHash)
{
    return TextureAnimSet().GetResource(uHash);
}

s32 Kelto_TextureAnimation::GetCount()
{
    return (s32)TextureAnimSet().GetNumResources();
}

void Kelto_TextureAnimation::Clear()
{
    TextureAnimSet().Clear();
    ClearQueryCache();
}

void Kelto_TextureAnimation::ClearQueryCache()
{
    s_xCache = QueryCache();
}

void Kelto_TextureAnimation::Update()
{
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
    {
        Kelto_CPUProfile::SetTimerName(PROFILE_TEXTURE_ANIMATION, "SpecialFX - Texture Animation");
        Kelto_CPUProfile::StartTimer(PROFILE_TEXTURE_ANIMATION);
    }
    // Only default play states move here; a state that a caller passes to Sample must be advanced
    // by its owner. With speed 0.5 and a step of 0.04 the time grows by 0.02, and a negative speed
    // runs it backwards.
    const float fStep = Kelto_Timers::GetGameFrameTime();
    Kelto_HashedResourceSet<Kelto_TextureAnimation, NUM_TEXTURE_ANIMATION_BINS>& rxSet = TextureAnimSet();
    for (u32 u = 0; Kelto_TextureAnimation* pxAnimation = rxSet.GetResourceByPosition(u); ++u)
        pxAnimation->m_xDefaultPlayState.m_fTime += pxAnimation->m_xDefaultPlayState.m_fSpeed * fStep;
    if (bProfile)
        Kelto_CPUProfile::StopTimer(PROFILE_TEXTURE_ANIMATION);
}

void Kelto_TextureAnimation::ResetAll()
{
    Kelto_HashedResourceSet<Kelto_TextureAnimation, NUM_TEXTURE_ANIMATION_BINS>& rxSet = TextureAnimSet();
    for (u32 u = 0; Kelto_TextureAnimation* pxAnimation = rxSet.GetResourceByPosition(u); ++u)
        pxAnimation->m_xDefaultPlayState.Reset();
}

// Returns false before writing to rxResult when the sequence is out of range or has no frames.
// With a null pxState the call also changes the animation, as it stores the wrapped time.
bool Kelto_TextureAnimation::Sample(const Kelto_TextureAnimation_PlayState* pxState,
                                    Kelto_TextureAnimation_SampleResult& rxResult)
{
    const bool bDefault = pxState == nullptr;
    const Kelto_TextureAnimation_PlayState& rxState = bDefault ? m_xDefaultPlayState : *pxState;
    if (rxState.m_uSequence >= m_axSequences.size())
    {
        KELTO_ASSERTF(false, "Invalid sequence index %d being used for texture animation '%s'", (s32)rxState.m_uSequence,
                      m_xName.GetString() ? m_xName.GetString() : "");
        return false;
    }
    const Kelto_TextureAnimation_Sequence& rxSequence = m_axSequences[rxState.m_uSequence];
    // The reader keeps a sequence without frames (it reports it): there is nothing to sample.
    if (rxSequence.m_axFrames.empty())
        return false;
    const u32 uFlags = rxSequence.m_uFlags;
    const bool bLooped = (uFlags & Kelto_TextureAnimation_Sequence::FLAG_LOOP) != 0;
    const bool bPingPong = (uFlags & Kelto_TextureAnimation_Sequence::FLAG_PING_PONG) != 0;
    const float fDuration = rxSequence.m_fDuration;
    // A ping-pong cycle runs forward and back, so it lasts twice the duration.
    const float fCycle = bPingPong ? 2.0f * fDuration : fDuration;
    float t = rxState.m_fTime;
    // Whole cycles are removed: with a cycle of 4, a time of 9 becomes 9 - 2 * 4 = 1. A sequence
    // that neither loops nor ping-pongs holds at its end. The clamp catches rounding just outside
    // the range.
    if (t > fCycle)
    {
        if (!bLooped && !bPingPong)
            t = fCycle;
        else if (fCycle == 0.0f)
            t = 0.0f;
        else
            t = Clamp(t - std::trunc(t / fCycle) * fCycle, 0.0f, fCycle);
    }
    if (t < 0.0f)
    {
        // Truncation goes towards zero, so one more cycle is added to land in range: with a cycle
        // of 4, -1 becomes 3 and -5 becomes -5 + 8 = 3.
        if ((bLooped || bPingPong) && fCycle != 0.0f)
            t = Clamp(t - (std::trunc(t / fCycle) - 1.0f) * fCycle, 0.0f, fCycle);
        else
            t = 0.0f;
    }
    // Stored before the ping-pong fold below. Storing the folded time would lose the return half:
    // at duration 2, time 3 would be kept as 1 and run forward again.
    if (bDefault)
        m_xDefaultPlayState.m_fTime = t;
    // Mirrors the second half: at duration 2, time 3 samples the sequence at 1.
    if (bPingPong && t > fDuration)
        t = Clamp(2.0f * fDuration - t, 0.0f, fDuration);
    KELTO_ASSERT(fDuration != 0.0f, "fDuration");
    // A sequence of no length stays on its first frame rather than dividing by zero.
    const float fPhase = fDuration != 0.0f ? t / fDuration : 0.0f;
    const u32 uNumFrames = (u32)rxSequence.m_axFrames.size();
    u32 uFrame = 0;
    // Searches from the last frame down, so of several frames with the same start the last one
    // wins. Starts of 0, 0.25 and 0.5 with phase 0.3 give frame 1. Frame 0 is never tested; it is
    // the fallback.
    for (u32 u = uNumFrames - 1; fDuration != 0.0f && u >= 1; --u)
        if (rxSequence.m_axFrames[u].m_fStart <= fPhase)
        {
            uFrame = u;
            break;
        }
    const Kelto_TextureAnimation_Frame& rxFrame = rxSequence.m_axFrames[uFrame];
    // Random offset takes precedence over interpolation, and the frame's offsets serve as the far
    // ends of the ranges drawn from.
    if (uFlags & Kelto_TextureAnimation_Sequence::FLAG_RANDOM_OFFSET)
    {
        rxResult.m_fOffsetU = Kelto_Random::GetFloatInRange(0.0f, rxFrame.m_fOffsetU);
        rxResult.m_fOffsetV = Kelto_Random::GetFloatInRange(0.0f, rxFrame.m_fOffsetV);
    }
    else if ((uFlags & Kelto_TextureAnimation_Sequence::FLAG_INTERPOLATE) && uFrame + 1 < uNumFrames)
    {
        // Blends towards the next frame: starts 0.25 and 0.75 at phase 0.5 give f = 0.5, so U
        // offsets 0.2 and 0.6 yield 0.4. The last frame has no successor and holds its own offset,
        // even in a loop.
        const Kelto_TextureAnimation_Frame& rxNext = rxSequence.m_axFrames[uFrame + 1];
        const float fFrameDuration = rxNext.m_fStart - rxFrame.m_fStart;
        KELTO_ASSERT(fFrameDuration >= 0.0f, "fFrameDuration>=0");
        const float f = fFrameDuration > 0.0f ? Clamp((fPhase - rxFrame.m_fStart) / fFrameDuration, 0.0f, 1.0f) : 0.0f;
        rxResult.m_fOffsetU = rxFrame.m_fOffsetU + (rxNext.m_fOffsetU - rxFrame.m_fOffsetU) * f;
        rxResult.m_fOffsetV = rxFrame.m_fOffsetV + (rxNext.m_fOffsetV - rxFrame.m_fOffsetV) * f;
    }
    else
    {
        rxResult.m_fOffsetU = rxFrame.m_fOffsetU;
        rxResult.m_fOffsetV = rxFrame.m_fOffsetV;
    }
    // Flags switch with the frame and are not blended.
    rxResult.m_uSetFlags = rxFrame.m_auValues[0];
    rxResult.m_uClearFlags = rxFrame.m_auValues[1];
    return true;
}

bool Kelto_TextureAnimation::GetTextureOffset(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, float& rfU,
                                              float& rfV)
{
    Kelto_TextureAnimation_SampleResult xResult;
    // Hash 0 means no animation and is turned away before it can replace the cache entry. On
    // failure rfU and rfV keep the caller's values.
    if (uHash == 0 || !Evaluate(uHash, pxState, xResult))
        return false;
    rfU = xResult.m_fOffsetU;
    rfV = xResult.m_fOffsetV;
    return true;
}

u32 Kelto_TextureAnimation::ApplyRenderFlags(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, u32 uFlags)
{
    Kelto_TextureAnimation_SampleResult xResult;
    if (uHash == 0 || !Evaluate(uHash, pxState, xResult))
        return uFlags;
    // Clearing comes last, so a bit in both masks ends up off: flags 0x1 with set 0x6 and clear
    // 0x3 give 0x7, then 0x4.
    return (uFlags | xResult.m_uSetFlags) & ~xResult.m_uClearFlags;
}

bool Kelto_TextureAnimation::GetRenderFlags(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, u32* puSet,
                                            u32* puClear)
{
    Kelto_TextureAnimation_SampleResult xResult;
    if (uHash == 0 || !Evaluate(uHash, pxState, xResult))
        return false;
    if (puSet)
        *puSet = xResult.m_uSetFlags;
    if (puClear)
        *puClear = xResult.m_uClearFlags;
    return true;
}

void Kelto_TextureAnimation::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    if (pxMessage->GetID() != KELTO_MSG_ENVTEXTUREANIMATION)
    {
        static Kelto_ReportLimiter s_xUnexpected;
        KELTO_LIMITED_ASSERTF(s_xUnexpected, "Unexpected message sent to Kelto_TextureAnimation::HandleMessage()");
        return;
    }
    // A short payload carries no state: refused and reported (limited, as a peer sends it).
    if (!Kelto_Network::CheckDataSize(pxMessage, MESSAGE_BYTES))
        return;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    // Payload layout: bytes 0 to 3 hold the hash and 4 to 5 the signed speed in hundredths, both
    // low byte first, and byte 6 the sequence. Assembling them by shifts works for any host byte
    // order or alignment. Speed bytes 0x9C 0xFF make -100, a speed of -1.0.
    const u32 uHash = (u32)pucData[0] | ((u32)pucData[1] << 8) | ((u32)pucData[2] << 16) | ((u32)pucData[3] << 24);
    const s16 sSpeed = (s16)(u16)((u32)pucData[4] | ((u32)pucData[5] << 8));
    const u8 ucSequence = pucData[6];
    Kelto_TextureAnimation* pxAnimation = Find(uHash);
    // The animation may not be loaded on this machine; the message is then dropped and not kept
    // for later.
    if (!pxAnimation)
        return;
    pxAnimation->m_xDefaultPlayState.SetSequence(ucSequence);
    pxAnimation->m_xDefaultPlayState.SetSpeed((float)sSpeed / 100.0f);
}
