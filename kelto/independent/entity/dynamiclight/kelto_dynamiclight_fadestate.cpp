/*
 * Blends a light's values over a timed fade, moves its graph position towards 0 or 1, and packs
 * both for messages and chunk streams. The start methods only set flags, direction and end points;
 * Step does the moving, so it has to be called repeatedly while a fade runs, on a state already
 * filled from a description or a stream. A client update is a snapshot of where the fades are
 * heading, and applying it turns differences back into start calls. The byte layouts are written
 * by hand, so each writer and its reader must change together.
 */
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_fadestate.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"

namespace
{
// memcpy lets the float sit at any byte offset without alignment or aliasing trouble; the bytes
// keep the machine's own order.
void PutF32(u8* puc, f32 f) { std::memcpy(puc, &f, 4); }
f32 GetF32(const u8* puc)
{
    f32 f = 0.0f;
    std::memcpy(&f, puc, 4);
    return f;
}
// Low byte first on any machine: 0x12345678 is stored as 78 56 34 12.
void PutU32(u8* puc, u32 u)
{
    for (u32 i = 0; i < 4; ++i)
        puc[i] = static_cast<u8>(u >> (8 * i));
}
u32 GetU32(const u8* puc)
{
    // Each byte is widened to u32 before its shift; as a promoted int, a top byte of 0x80 or more
    // would run into the sign bit.
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}
} // namespace

// ---------------------------------------------------------------------------
// Fade request

void Kelto_Message_DynamicLightFade::Serialise(u8 (&aucData)[uSIZE]) const
{
    // This order is the wire layout, with range at byte 12, intensity at 16, duration at 20 and
    // the flags at 24. Deserialise lists its targets in the same order.
    const f32 af[6] = {m_fRed, m_fGreen, m_fBlue, m_fRange, m_fIntensity, m_fDuration};
    for (u32 u = 0; u < 6; ++u)
        PutF32(aucData + 4 * u, af[u]);
    PutU32(aucData + 24, m_uFlags);
}

bool Kelto_Message_DynamicLightFade::Deserialise(const void* pData, u32 uSize)
{
    // A longer buffer is accepted and its extra bytes are ignored.
    if (!pData || uSize < uSIZE)
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    f32* apf[6] = {&m_fRed, &m_fGreen, &m_fBlue, &m_fRange, &m_fIntensity, &m_fDuration};
    for (u32 u = 0; u < 6; ++u)
        *apf[u] = GetF32(puc + 4 * u);
    m_uFlags = GetU32(puc + 24);
    return true;
}

// ---------------------------------------------------------------------------
// Fade state

void Kelto_DynamicLight_FadeState::InitialiseFromDescription(const Kelto_DynamicLight_Description& xDescription)
{
    m_uFlags = 0;
    m_fDirection = 1.0f;
    m_fGraphPosition = 0.0f;
    m_fStartTime = 0.0f;
    m_fDuration = 0.0f;
    m_uRequestFlags = 0;
    const f32 afValues[NUM_VALUES] = {xDescription.m_afColour[0], xDescription.m_afColour[1], xDescription.m_afColour[2],
                                      xDescription.m_fIntensity, xDescription.m_fRange};
    // With start, destination and current equal, a client update taken before any fade reports the
    // description's own values as the destination.
    for (u32 u = 0; u < NUM_VALUES; ++u)
        m_afStart[u] = m_afDestination[u] = m_afCurrent[u] = afValues[u];
}

void Kelto_DynamicLight_FadeState::StartGraphFadeForward()
{
    m_uFlags |= FLAG_GRAPH_FADE;
    m_fDirection = 1.0f;
    // Only a position at an end starts over from 0. A fade turned round halfway goes on from where
    // it is, so 0.4 continues to 1 without a jump.
    if (m_fGraphPosition <= 0.0f || m_fGraphPosition >= 1.0f)
        m_fGraphPosition = 0.0f;
}

void Kelto_DynamicLight_FadeState::StartGraphFadeBackward()
{
    // The position is left as it is. From 0 the next step goes below 0, is put back to 0 and ends
    // the fade.
    m_uFlags |= FLAG_GRAPH_FADE;
    m_fDirection = -1.0f;
}

void Kelto_DynamicLight_FadeState::StartFade(const Kelto_Message_DynamicLightFade& xRequest)
{
    // The new fade starts from the values shown now, so replacing a running one causes no jump.
    // Destinations start out equal to them, so a value the request doesn't flag holds still: with
    // intensity at 0.6 on its way to 1, a colour-only request keeps it at 0.6.
    for (u32 u = 0; u < NUM_VALUES; ++u)
        m_afStart[u] = m_afDestination[u] = m_afCurrent[u];
    // Kept for Step, which looks here for FLAG_DEACTIVATE_AT_END when the fade finishes. A later
    // fade overwrites it and so cancels a pending deactivation.
    m_uRequestFlags = xRequest.m_uFlags;
    m_fStartTime = Kelto_Timers::GetGameTime();
    m_fDuration = xRequest.m_fDuration;
    m_uFlags |= FLAG_VALUE_FADE;
    if (xRequest.m_uFlags & Kelto_Message_DynamicLightFade::FLAG_COLOUR)
    {
        m_afDestination[VALUE_RED] = xRequest.m_fRed;
        m_afDestination[VALUE_GREEN] = xRequest.m_fGreen;
        m_afDestination[VALUE_BLUE] = xRequest.m_fBlue;
    }
    if (xRequest.m_uFlags & Kelto_Message_DynamicLightFade::FLAG_INTENSITY)
        m_afDestination[VALUE_INTENSITY] = xRequest.m_fIntensity;
    if (xRequest.m_uFlags & Kelto_Message_DynamicLightFade::FLAG_RANGE)
        m_afDestination[VALUE_RANGE] = xRequest.m_fRange;
}

bool Kelto_DynamicLight_FadeState::Step(const Kelto_DynamicLight_Description& xDescription)
{
    bool bResult = true;
    m_fGraphX = 0.0f;
    const f32 fPeriod = xDescription.m_fGraphPeriod;
    // The loop position is the fraction of the period gone by: game time 10, offset 1 and period 4
    // give 11 / 4 = 2.75, read at 0.75.
    if (xDescription.m_uFlags & Kelto_DynamicLight_Description::FLAG_TIME_LOOPED_GRAPH)
    {
        // Without a positive period there is no loop to run: the graphs are read at 0.
        if (fPeriod > 0.0f)
            m_fGraphX = std::fmod((Kelto_Timers::GetGameTime() + xDescription.m_fGraphTimeOffset) / fPeriod, 1.0f);
    }
    else
    {
        // Taken before the position moves, so the first step of a fade still reads its starting
        // point and the end is read by the step after arrival.
        m_fGraphX = m_fGraphPosition;
        if (m_uFlags & FLAG_GRAPH_FADE)
        {
            // A period of 0 or less ends the fade at once.
            if (fPeriod > 0.0f)
                m_fGraphPosition += Kelto_Timers::GetFrameTime() / fPeriod * m_fDirection;
            else
                m_fGraphPosition = m_fDirection > 0.0f ? 1.0f : 0.0f;
            // Steps summed in f32 fall short of an end by rounding (a hundred of 0.01 make
            // 0.9999993): that close counts as there, so a fade takes period / frame time steps.
            const f32 fEndTolerance = 1.0e-5f;
            if (m_fGraphPosition >= 1.0f - fEndTolerance || m_fGraphPosition <= fEndTolerance)
            {
                // Either test above leaves the position close to an end or past it, so comparing
                // with 0.5 picks the right one: 1.03 becomes 1 and -0.02 becomes 0.
                m_fGraphPosition = m_fGraphPosition >= 0.5f ? 1.0f : 0.0f;
                m_uFlags &= ~u32(FLAG_GRAPH_FADE);
            }
        }
    }
    if (m_uFlags & FLAG_VALUE_FADE)
    {
        // A duration of 0 or less finishes in the first step. Otherwise, a fade begun at 10 with
        // duration 2 is at f = 0.25 at time 10.5, and a value going from 1 to 0 stands at 0.75.
        f32 f = m_fDuration > 0.0f ? (Kelto_Timers::GetGameTime() - m_fStartTime) / m_fDuration : 1.0f;
        if (f >= 1.0f)
        {
            m_uFlags &= ~u32(FLAG_VALUE_FADE);
            // Reported once, since the cleared flag keeps later steps out of this block. The
            // return waits until the final values are written below.
            if (m_uRequestFlags & Kelto_Message_DynamicLightFade::FLAG_DEACTIVATE_AT_END)
                bResult = false;
        }
        // The upper limit makes a late step land on the destination instead of overshooting; the
        // lower one holds the start values while game time is behind the start time.
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        for (u32 u = 0; u < NUM_VALUES; ++u)
            m_afCurrent[u] = m_afDestination[u] * f + m_afStart[u] * (1.0f - f);
    }
    return bResult;
}

void Kelto_DynamicLight_FadeState::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The start time goes out relative to now, so a fade begun 3 ago is written as -3. The reader
    // adds its own game time and resumes with the same time elapsed, even on a different clock.
    // m_fGraphX is left out because Step works it out afresh.
    xStream << m_uFlags << m_fDirection << m_fGraphPosition << (m_fStartTime - Kelto_Timers::GetGameTime())
            << m_fDuration << m_uRequestFlags;
    for (const f32* pf : {m_afStart, m_afDestination, m_afCurrent})
        for (u32 u = 0; u < NUM_VALUES; ++u)
            xStream << pf[u];
}

void Kelto_DynamicLight_FadeState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    xStream >> m_uFlags;
    // Older streams have the block between the flags and the direction, so it must be passed over
    // before reading on. The skip stops at the bytes left in a short stream.
    if (uVersion < uFIRST_VERSION_WITHOUT_BLOCK)
        xStream.Skip(64 < xStream.GetBytesLeft() ? 64 : xStream.GetBytesLeft());
    f32 fStartOffset = 0.0f;
    xStream >> m_fDirection >> m_fGraphPosition >> fStartOffset >> m_fDuration >> m_uRequestFlags;
    m_fStartTime = Kelto_Timers::GetGameTime() + fStartOffset;
    // Same array order as in WriteToChunkStream; together with the six words before them the
    // arrays make up the 84 bytes of uSTREAM_BYTES.
    for (f32* pf : {m_afStart, m_afDestination, m_afCurrent})
        for (u32 u = 0; u < NUM_VALUES; ++u)
            xStream >> pf[u];
}

// ---------------------------------------------------------------------------
// Client update

u8 Kelto_Msg_DynamicLight_ClientUpdate::ToByte(f32 fChannel)
{
    // Adding a half before floor rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    const f32 f = std::floor(fChannel * 255.0f + 0.5f);
    // Written as a negated test so that NaN, which fails any ordered comparison, also gives 0.
    // Both limits are checked before the cast, because converting an out-of-range float to u8 is
    // undefined.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<u8>(f);
}

void Kelto_Msg_DynamicLight_ClientUpdate::FromFadeState(const Kelto_DynamicLight_FadeState& x)
{
    typedef Kelto_DynamicLight_FadeState State;
    // 0 means no graph fade is running, 1 forward and -1 backward.
    m_cGraphFade = !(x.m_uFlags & State::FLAG_GRAPH_FADE) ? 0 : (x.m_fDirection > 0.0f ? 1 : -1);
    m_ucDestR = ToByte(x.m_afDestination[State::VALUE_RED]);
    m_ucDestG = ToByte(x.m_afDestination[State::VALUE_GREEN]);
    m_ucDestB = ToByte(x.m_afDestination[State::VALUE_BLUE]);
    // Intensity and range travel as whole floats, since they are not bound to 0..1 as a colour
    // byte is.
    m_fDestIntensity = x.m_afDestination[State::VALUE_INTENSITY];
    m_fDestRange = x.m_afDestination[State::VALUE_RANGE];
    m_fFadeDuration = x.m_fDuration;
}

void Kelto_Msg_DynamicLight_ClientUpdate::ApplyToFadeState(Kelto_DynamicLight_FadeState& x) const
{
    typedef Kelto_DynamicLight_FadeState State;
    if (m_cGraphFade != 0)
    {
        const f32 fWanted = m_cGraphFade == 1 ? 1.0f : -1.0f;
        // A direction the state already has is left alone. Otherwise a repeated update could send
        // a forward fade that had reached 1 back to 0.
        if (x.m_fDirection != fWanted)
        {
            if (fWanted > 0.0f)
                x.StartGraphFadeForward();
            else
                x.StartGraphFadeBackward();
        }
    }
    // Colours are compared as bytes because rounding changes them on the way: 0.5 travels as 128
    // and comes back as about 0.502, which would never equal the original float. Without this
    // early return a repeated update would restart the blend and its clock.
    if (m_ucDestR == ToByte(x.m_afDestination[State::VALUE_RED]) &&
        m_ucDestG == ToByte(x.m_afDestination[State::VALUE_GREEN]) &&
        m_ucDestB == ToByte(x.m_afDestination[State::VALUE_BLUE]) &&
        m_fDestIntensity == x.m_afDestination[State::VALUE_INTENSITY] &&
        m_fDestRange == x.m_afDestination[State::VALUE_RANGE] && m_fFadeDuration == x.m_fDuration)
        return;
    Kelto_Message_DynamicLightFade xRequest;
    xRequest.m_fRed = m_ucDestR / 255.0f;
    xRequest.m_fGreen = m_ucDestG / 255.0f;
    xRequest.m_fBlue = m_ucDestB / 255.0f;
    xRequest.m_fRange = m_fDestRange;
    xRequest.m_fIntensity = m_fDestIntensity;
    xRequest.m_fDuration = m_fFadeDuration;
    // The update carries no request flags, so a fade started from it never asks for deactivation
    // at its end.
    xRequest.m_uFlags = Kelto_Message_DynamicLightFade::FLAG_COLOUR | Kelto_Message_DynamicLightFade::FLAG_RANGE |
                        Kelto_Message_DynamicLightFade::FLAG_INTENSITY;
    x.StartFade(xRequest);
}

void Kelto_Msg_DynamicLight_ClientUpdate::Serialise(u8 (&aucData)[uSIZE]) const
{
    // Four single bytes, then floats at 4, 8 and 12. The server entity registers its message
    // fields at these same offsets. A backward fade's -1 travels as 255 and is cast back to s8 on
    // reading.
    aucData[0] = static_cast<u8>(m_cGraphFade);
    aucData[1] = m_ucDestR;
    aucData[2] = m_ucDestG;
    aucData[3] = m_ucDestB;
    PutF32(aucData + 4, m_fDestIntensity);
    PutF32(aucData + 8, m_fDestRange);
    PutF32(aucData + 12, m_fFadeDuration);
}

bool Kelto_Msg_DynamicLight_ClientUpdate::Deserialise(const void* pData, u32 uSize)
{
    if (!pData || uSize < uSIZE)
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    m_cGraphFade = static_cast<s8>(puc[0]);
    m_ucDestR = puc[1];
    m_ucDestG = puc[2];
    m_ucDestB = puc[3];
    m_fDestIntensity = GetF32(puc + 4);
    m_fDestRange = GetF32(puc + 8);
    m_fFadeDuration = GetF32(puc + 12);
    return true;
}
