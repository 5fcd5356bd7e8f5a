/*
 * Each update picks up to two background sounds for the listener's position, from zones found
 * through a bounding-box tree plus an optional default sound, and fades up to two streams towards
 * that choice. The choice is written as two desired records. Update matches running streams to
 * them by sound ID, keys off the streams that match none, and starts new ones in free slots. All
 * state sits in one module object that the static methods share. A zone whose sound key is zero is
 * an "anti sound": it takes a record and a slot like any other, but has no voice and only pushes
 * the other stream down. The debug functions at the end only read this state.
 */
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

typedef Kelto_StreamingBackgroundSound_System SBS;
typedef Kelto_StreamingBackgroundSound_Zone Zone;

namespace
{
const u32 uFLAG_ENABLED = 0x1u;
const u32 uFLAG_VOLUME_GROUP = 0x4u;
const u32 uFLAG_VOLUME_GROUP_INVERTED = 0x8u;
const u32 uSYSTEM_FLAG_BLOCKED_BY_MUSIC = 0x1u;
const s32 iSHAPE_SPHERE = 1;
const s32 iSHAPE_CYLINDER = 2;
// Volume change per second of every fade, so a full fade from 0 to 1 takes about 3 seconds (1 /
// 0.33).
const float fFADE_PER_SECOND = 0.33f;

// An active stream: a copy of what it plays, and its voice.
struct Stream
{
    // True for a stream started from a zone. The default sound leaves it false and so has no
    // attenuation of its own.
    bool bLocated = false;
    // Not owned: it points into the module's zone list and holds only as long as that zone does.
    const Zone* pxZone = nullptr;
    u32 uStreamHash = 0;
    float fVolume = 1.0f;
    // Zero means the mixer's background channel. Only the default sound sets another, so zone
    // streams use the background channel.
    u32 uChannelHash = 0;
    u32 uID = KELTO_SBS_DEFAULT_ID;
    s32 iPriority = 0;
    s32 iVoice = -1;
    // FINISHED until StartVoice succeeds, so a stream whose voice could not be made is dropped by
    // the next update.
    SBS::State eState = SBS::SBS_STATE_FINISHED;
    // The fade position, from 0 to 1, without the mixer channel's volume. A muted channel
    // therefore does not look like a finished fade.
    float fCurrentVolume = 0.0f;
    float fDesiredVolume = 0.0f;

    // The stream owns its voice, so resetting its slot is enough to give the voice back.
    ~Stream() { Kelto_Audio_System::ReleaseVoice(iVoice); }
    bool IsAntiSound() const { return uStreamHash == 0; }
    bool IsKeyedOff() const { return eState == SBS::SBS_STATE_KEYOFF || eState == SBS::SBS_STATE_FINISHED; }
};

struct Module_
{
    std::unique_ptr<Stream> apxStreams[2];
    // The two choices of this update, filled by Offer with the better one inserted first. They are
    // rebuilt from empty on each update, while the streams live on.
    SBS::DesiredStream axDesired[2];
    u32 uDefaultHash = 0;
    float fDefaultVolume = 1.0f;
    u32 uDefaultChannel = 0;
    std::vector<std::unique_ptr<Zone>> apxZones;
    std::unique_ptr<Kelto_AABB_Tree> pxTree;
    Kelto_Vector_3 xListener = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 uFlags = 0;
    u32 uNextID = 0;
    u32 uStreamsCreated = 0;
};

// Built on the first call, so the state exists whichever method is used first.
Module_& M()
{
    static Module_ s_x;
    return s_x;
}

// Index -1 marks an empty record. The zero sound ID and zero hash make IsValid reject it.
void Clear(SBS::DesiredStream& rx, s32 iPriority)
{
    rx.iSoundIndex = -1;
    rx.iPriority = iPriority;
    rx.fVolume = 0.0f;
    rx.uStreamHash = 0;
    rx.uSoundID = 0;
}

// The default sound needs a stream hash to count. A zone needs only a non-zero ID, because a zone
// with hash 0 is a valid anti sound.
bool IsValid(const SBS::DesiredStream& rx)
{
    return rx.uSoundID == KELTO_SBS_DEFAULT_ID ? rx.uStreamHash != 0 : rx.uSoundID != 0;
}

Kelto_Vector_3 ListenerPosition()
{
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Audio_System::GetListenerTransform(&xPosition, &xOrientation, 0);
    return xPosition;
}

// For a unit quaternion the conjugate is the inverse, so this turns a world-space vector back into
// the zone's own unrotated frame.
Kelto_Vector_3 Conjugated(const Kelto_Quat& q, const Kelto_Vector_3& v)
{
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w).RotateVector(v);
}

// The point in the box's frame (turned about the outer box's centre).
Kelto_Vector_3 BoxPoint(const Zone& rx, const Kelto_Vector_3& xPoint)
{
    // A w of exactly 1 is taken as no rotation, which saves the turn there and back.
    if (rx.m_xOrientation.w == 1.0f)
        return xPoint;
    const Kelto_Vector_3 xCentre((rx.m_xOuterBox.MinX + rx.m_xOuterBox.MaxX) * 0.5f,
                                 (rx.m_xOuterBox.MinY + rx.m_xOuterBox.MaxY) * 0.5f,
                                 (rx.m_xOuterBox.MinZ + rx.m_xOuterBox.MaxZ) * 0.5f);
    return xCentre + Conjugated(rx.m_xOrientation, xPoint - xCentre);
}

// Unlike BoxPoint, this returns an offset from the focus point and not a position, so callers can
// measure height and radius on it directly.
Kelto_Vector_3 CylinderPoint(const Zone& rx, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 v = xPoint - rx.m_xFocusPoint;
    return rx.m_xOrientation.w != 1.0f ? Conjugated(rx.m_xOrientation, v) : v;
}

// Falls linearly from 1 at fInner to 0 at fOuter: with 10 and 20, a value of 15 gives (20 - 15) /
// (20 - 10) = 0.5. Equal limits never reach the division, because a value is then either at most
// fInner or above fOuter.
float Ramp(float fValue, float fInner, float fOuter)
{
    if (fValue <= fInner)
        return 1.0f;
    if (fValue > fOuter)
        return 0.0f;
    const float f = (fOuter - fValue) / (fOuter - fInner);
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

float AxisFactor(float p, float fInnerMin, float fInnerMax, float fOuterMin, float fOuterMax)
{
    if (p > fInnerMax)
        return (fOuterMax - p) / (fOuterMax - fInnerMax);
    if (p < fInnerMin)
        return (fOuterMin - p) / (fOuterMin - fInnerMin);
    return 1.0f;
}

float ChannelVolume(const Stream& rx)
{
    const u32 uHash = rx.uChannelHash ? rx.uChannelHash : Kelto_Sound_Mixer_System::GetBackgroundSoundChannelHash();
    Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindMixer(uHash);
    return pxChannel ? Kelto_Sound_Mixer_System::GetChannelVolume(pxChannel) : 1.0f;
}

// Moves the fade one step towards the zone's volume times the desired volume, then applies the
// mixer channel on top. Because the channel is read anew each time, a mixer change is heard at
// once instead of being faded.
void UpdateVolume(Stream& rx, Kelto_Audio_Voice* pxVoice)
{
    if (rx.IsAntiSound())
    {
        KELTO_ASSERT(!rx.IsAntiSound(), "Do not update the volume of an anti sound stream");
        return;
    }
    if (!pxVoice)
        return;
    const float fTarget = rx.fVolume * rx.fDesiredVolume;
    const float fStep = Kelto_Timers::GetFrameTime() * fFADE_PER_SECOND;
    // Steps by a fixed amount and snaps when closer than one step, which stops the volume swinging
    // around the target. With a frame of 0.05 s the step is 0.0165: from 0.50 towards 0.51 it
    // lands on 0.51 exactly.
    if (std::fabs(rx.fCurrentVolume - fTarget) > fStep)
        rx.fCurrentVolume += rx.fCurrentVolume < fTarget ? fStep : -fStep;
    else
        rx.fCurrentVolume = fTarget;
    rx.fCurrentVolume = rx.fCurrentVolume < 0.0f ? 0.0f : (rx.fCurrentVolume > 1.0f ? 1.0f : rx.fCurrentVolume);
    pxVoice->SetVolume(rx.fCurrentVolume == 0.0f ? 0.0f : rx.fCurrentVolume * ChannelVolume(rx));
    const u32 uHash = rx.uChannelHash ? rx.uChannelHash : Kelto_Sound_Mixer_System::GetBackgroundSoundChannelHash();
    if (Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindMixer(uHash))
    {
        pxVoice->SetMasterDSPWetDry(Kelto_Sound_Mixer_System::GetChannelMasterDSPWetDry(pxChannel));
        pxVoice->SetReverbWetDry(Kelto_Sound_Mixer_System::GetChannelReverbWetDry(pxChannel));
    }
}

// Begins the end of a stream. An anti sound, or a stream already silent, finishes at once. A
// stream still preparing always goes to KEYOFF, even at volume 0, so that UpdateStream keeps it
// until its voice has stopped preparing.
void KeyOff(Stream& rx)
{
    if (rx.IsKeyedOff())
        KELTO_ASSERT(false, "This stream has already been keyed off");
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(rx.iVoice);
    if (rx.IsAntiSound())
        rx.eState = SBS::SBS_STATE_FINISHED;
    else if (rx.eState != SBS::SBS_STATE_PREPARING && rx.fCurrentVolume == 0.0f)
    {
        if (pxVoice)
            pxVoice->SetVolume(0.0f);
        rx.eState = SBS::SBS_STATE_FINISHED;
    }
    else
        rx.eState = SBS::SBS_STATE_KEYOFF;
}

// Creates the voice silent and leaves it preparing; UpdateStream calls Play once it is ready. An
// anti sound has nothing to load and counts as playing straight away.
void StartVoice(Stream& rx)
{
    if (rx.IsAntiSound())
    {
        rx.eState = SBS::SBS_STATE_PLAYING;
        return;
    }
    rx.iVoice = Kelto_Audio_System::CreateStreamVoice(rx.uStreamHash, false, false, 0.0f);
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(rx.iVoice);
    if (!pxVoice)
        return; // stays FINISHED and goes at the next update
    pxVoice->SetVolume(0.0f);
    // The voice has no position. Distance from the zone is heard only through the volume that
    // Update works out.
    pxVoice->SetHasPosition(false);
    pxVoice->SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_DIRECT);
    // The background surrounds the listener: the rear speakers carry it too.
    pxVoice->SetUseRearFill(true);
    const u32 uHash = rx.uChannelHash ? rx.uChannelHash : Kelto_Sound_Mixer_System::GetBackgroundSoundChannelHash();
    if (Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindMixer(uHash))
    {
        pxVoice->SetAffectedByTimeScale(!Kelto_Sound_Mixer_System::GetChannelIgnoreTimeScale(pxChannel));
        pxVoice->SetMasterDSPWetDry(Kelto_Sound_Mixer_System::GetChannelMasterDSPWetDry(pxChannel));
        pxVoice->SetReverbWetDry(Kelto_Sound_Mixer_System::GetChannelReverbWetDry(pxChannel));
    }
    rx.eState = SBS::SBS_STATE_PREPARING;
}

// Advances the state machine by one update: PREPARING to PLAYING when the voice is ready, and
// PLAYING or KEYOFF to FINISHED when it falls silent or stops. Update must set fDesiredVolume
// first, as the fade uses it here. Anti sounds skip all this and end through KeyOff.
void UpdateStream(Stream& rx)
{
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(rx.iVoice);
    if (rx.IsAntiSound() || !pxVoice)
        return;
    switch (rx.eState)
    {
    case SBS::SBS_STATE_PREPARING:
        if (pxVoice->IsPreparing())
            return;
        // Comes before Play so that the voice starts at its first fade step. The PLAYING case ends
        // a stream whose volume is 0.
        UpdateVolume(rx, pxVoice);
        pxVoice->Play();
        rx.eState = SBS::SBS_STATE_PLAYING;
        return;
    case SBS::SBS_STATE_PLAYING:
        UpdateVolume(rx, pxVoice);
        // A stream faded to nothing ends here without being keyed off, for instance when the other
        // stream has taken the whole volume.
        if (rx.fCurrentVolume == 0.0f || !pxVoice->IsPlaying())
        {
            pxVoice->SetVolume(0.0f);
            rx.eState = SBS::SBS_STATE_FINISHED;
        }
        return;
    case SBS::SBS_STATE_KEYOFF:
    {
        // A stream keyed off while loading waits here and never calls Play; once loaded it is not
        // playing, so it finishes.
        if (pxVoice->IsPreparing())
            return;
        if (!pxVoice->IsPlaying())
            rx.eState = SBS::SBS_STATE_FINISHED;
        // Fades straight to zero, ignoring the desired volume: from 0.66 it takes 2 seconds.
        rx.fCurrentVolume -= Kelto_Timers::GetFrameTime() * fFADE_PER_SECOND;
        if (rx.fCurrentVolume < 0.0f)
            rx.fCurrentVolume = 0.0f;
        pxVoice->SetVolume(ChannelVolume(rx) * rx.fCurrentVolume);
        if (rx.fCurrentVolume == 0.0f)
            rx.eState = SBS::SBS_STATE_FINISHED;
        return;
    }
    default:
        return;
    }
}

// Priority decides first and volume only breaks ties, so priority 5 at 0.1 beats priority 4 at
// 1.0. An exact tie is not better, so the zone offered first keeps its place.
bool Better(s32 iPriority, float fVolume, const SBS::DesiredStream& rx)
{
    if (iPriority != rx.iPriority)
        return iPriority > rx.iPriority;
    return fVolume > rx.fVolume;
}

// Offers one zone for the two desired records. It must be enabled, contain the point and have a
// volume above zero there.
void Offer(u32 uIndex, const Kelto_Vector_3& xPoint)
{
    Module_& m = M();
    if (static_cast<s32>(uIndex) >= static_cast<s32>(m.apxZones.size()))
    {
        KELTO_ASSERT(static_cast<int>(uIndex) < static_cast<int>(m.apxZones.size()), "Invalid sound index");
        return;
    }
    const Zone& rxZone = *m.apxZones[uIndex];
    if (!(rxZone.m_uFlags & uFLAG_ENABLED) || !SBS::ContainsPoint(rxZone, xPoint))
        return;
    const float v = SBS::ComputeVolume(rxZone, xPoint);
    if (v <= 0.0f)
        return;
    const s32 iPriority = static_cast<s32>(rxZone.m_uPriority);
    // Zones with the same sound key share one record, so one sound never fills both. The better
    // zone's values replace the record's in place. The index test is needed because an empty
    // record has hash 0 and would otherwise match an anti sound.
    for (SBS::DesiredStream& rx : m.axDesired)
        if (rx.iSoundIndex != -1 && rx.uStreamHash == rxZone.m_uSoundKey)
        {
            if (Better(iPriority, v, rx))
            {
                rx.iSoundIndex = static_cast<s32>(uIndex);
                rx.fVolume = v;
                rx.iPriority = iPriority;
                rx.uSoundID = rxZone.m_uControllerGuid;
            }
            return;
        }
    // Cleared records have priority -1 and volume 0, so a zone of priority 0 or more beats them.
    for (u32 u = 0; u < 2; ++u)
        if (Better(iPriority, v, m.axDesired[u]))
        {
            // The old best moves down to second and the old second is dropped. With 5 and 3
            // stored, an offer of 7 leaves 7 and 5.
            if (u == 0)
                m.axDesired[1] = m.axDesired[0];
            m.axDesired[u] = {static_cast<s32>(uIndex), iPriority, v, rxZone.m_uSoundKey, rxZone.m_uControllerGuid};
            return;
        }
}

class ZoneVisitor : public Kelto_AABB_Tree::Visitor
{
public:
    explicit ZoneVisitor(const Kelto_Vector_3& xPoint) : m_xPoint(xPoint) {}
    bool VisitObject(int iObject) override
    {
        // The tree's object numbers are indices into the zone list.
        Offer(static_cast<u32>(iObject), m_xPoint);
        return true;
    }

private:
    Kelto_Vector_3 m_xPoint;
};

// Rebuilds both records: zones first, then the default sound in a record left over, then the
// removal of a zone that would not be heard under a stronger one.
void ChooseDesired()
{
    Module_& m = M();
    Clear(m.axDesired[0], -1);
    Clear(m.axDesired[1], -1);
    const Kelto_Vector_3 xPoint = ListenerPosition();
    if (m.pxTree)
    {
        m.xListener = xPoint;
        ZoneVisitor xVisitor(xPoint);
        // A box of no size at the listener, so the tree finds the zones whose bounds hold that
        // point. Offer then makes the exact shape test.
        m.pxTree->QueryBoxVisitor(Kelto_Bounding_Box(xPoint.x, xPoint.x, xPoint.y, xPoint.y, xPoint.z, xPoint.z), xVisitor);
    }
    // The default sound fills in when no zone is chosen, or as the partner of a single zone below
    // full volume. A zone at 0.6 leaves the default 0.4 in Update; a zone at 1.0 leaves no room,
    // so the default is not chosen.
    if (m.uDefaultHash)
    {
        const bool b0 = IsValid(m.axDesired[0]), b1 = IsValid(m.axDesired[1]);
        SBS::DesiredStream* pxSlot = nullptr;
        if (!b0 && !b1)
            pxSlot = &m.axDesired[0];
        else if (b0 && !b1 && m.axDesired[0].fVolume < 1.0f)
            pxSlot = &m.axDesired[1];
        else if (!b0 && b1 && m.axDesired[1].fVolume < 1.0f)
            pxSlot = &m.axDesired[0];
        if (pxSlot)
            *pxSlot = {-2, -2, 0.0f, m.uDefaultHash, KELTO_SBS_DEFAULT_ID};
    }
    // When two zones are both at full volume, only the higher priority stays and the other's
    // stream is keyed off. Equal priorities both stay and play together.
    if (IsValid(m.axDesired[0]) && IsValid(m.axDesired[1]) && m.axDesired[0].fVolume == 1.0f &&
        m.axDesired[1].fVolume == 1.0f && m.axDesired[0].iPriority != m.axDesired[1].iPriority)
        Clear(m.axDesired[m.axDesired[0].iPriority < m.axDesired[1].iPriority ? 0 : 1], -1);
}

// Takes the zone's volume at the listener's present position, or 1 for the default sound, which is
// the same everywhere.
float StreamAttenuation(const Stream& rx, const Kelto_Vector_3& xPoint)
{
    return rx.bLocated && rx.pxZone ? SBS::ComputeVolume(*rx.pxZone, xPoint) : 1.0f;
}

} // namespace

// Resets the default sound, streams, records and flags, but leaves the zones and their tree alone;
// Shutdown is what drops those.
void SBS::Initialise()
{
    Module_& m = M();
    m.uDefaultHash = 0;
    m.fDefaultVolume = 1.0f;
    m.uDefaultChannel = 0;
    Clear(m.axDesired[0], -2);
    Clear(m.axDesired[1], -2);
    m.apxStreams[0].reset();
    m.apxStreams[1].reset();
    m.xListener = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m.uFlags = 0;
    m.uStreamsCreated = 0;
}

void SBS::Shutdown()
{
    Module_& m = M();
    // Streams go before the zones because they point at them.
    m.apxStreams[0].reset();
    m.apxStreams[1].reset();
    m.apxZones.clear();
    m.pxTree.reset();
}

void SBS::Reset()
{
    Shutdown();
    Initialise();
}

// Drops both streams without a fade. The zones and the default sound stay, so the next Update may
// start streams again from silence.
void SBS::StopAll()
{
    M().apxStreams[0].reset();
    M().apxStreams[1].reset();
}

// Runs in a fixed order: choose the records, update and clear the running streams, then start new
// ones. A slot freed in the middle step can be filled in the same update, and a new stream gets
// its first volume only in the next one.
void SBS::Update()
{
    Module_& m = M();
    if ((m.uFlags & uSYSTEM_FLAG_BLOCKED_BY_MUSIC) && Kelto_Dynamic_Music_System::HasActiveTrack())
    {
        // With empty records every running stream is keyed off, so the background fades out under
        // music instead of being cut.
        Clear(m.axDesired[0], -1);
        Clear(m.axDesired[1], -1);
    }
    else
        ChooseDesired();
    // Read again here because the branch blocked by music does not go through ChooseDesired.
    const Kelto_Vector_3 xPoint = ListenerPosition();
    bool abServed[2] = {false, false};
    for (u32 i = 0; i < 2; ++i)
    {
        Stream* pxStream = m.apxStreams[i].get();
        if (!pxStream)
            continue;
        // A stream once keyed off is never revived. If the listener comes back during the fade,
        // the record stays unserved and a new stream starts when a slot is free.
        if (!pxStream->IsKeyedOff())
        {
            s32 iRecord = -1;
            // A record can serve one stream only. Records still unserved after this loop are the
            // ones that need a new stream.
            for (u32 r = 0; r < 2 && iRecord < 0; ++r)
                if (!abServed[r] && IsValid(m.axDesired[r]) && m.axDesired[r].uSoundID == pxStream->uID)
                    iRecord = static_cast<s32>(r);
            if (iRecord < 0)
                KeyOff(*pxStream);
            else
            {
                abServed[iRecord] = true;
                const Stream* pxOther = m.apxStreams[1 - i].get();
                float fDesired;
                // A zone that is not outranked follows its own falloff. An outranked zone or the
                // default sound takes what the other leaves: beside a zone of higher priority at
                // 0.7 it gets 0.3, whatever its own distance. With no active partner it goes to 1.
                if (pxStream->bLocated && (!pxOther || pxOther->iPriority <= pxStream->iPriority))
                    fDesired = StreamAttenuation(*pxStream, xPoint);
                else if (pxOther && !pxOther->IsKeyedOff())
                    fDesired = 1.0f - StreamAttenuation(*pxOther, xPoint);
                else
                    fDesired = 1.0f;
                pxStream->fDesiredVolume = fDesired < 0.0f ? 0.0f : (fDesired > 1.0f ? 1.0f : fDesired);
            }
        }
        UpdateStream(*pxStream);
        if (pxStream->eState == SBS_STATE_FINISHED)
            m.apxStreams[i].reset();
    }
    for (u32 r = 0; r < 2; ++r)
    {
        if (abServed[r] || !IsValid(m.axDesired[r]))
            continue;
        // A stream that is fading out still holds its slot, so with both taken the new sound waits
        // for a later update.
        std::unique_ptr<Stream>* ppxSlot = !m.apxStreams[0] ? &m.apxStreams[0] : (!m.apxStreams[1] ? &m.apxStreams[1] : nullptr);
        if (!ppxSlot)
            break;
        std::unique_ptr<Stream> pxNew(new Stream);
        // The stream copies what it needs from the default sound or the zone, so its sound and
        // volume stay as they were at the start.
        if (m.axDesired[r].uSoundID == KELTO_SBS_DEFAULT_ID)
        {
            pxNew->uStreamHash = m.uDefaultHash;
            pxNew->fVolume = m.fDefaultVolume;
            pxNew->uChannelHash = m.uDefaultChannel;
        }
        else
        {
            const Zone& rxZone = *m.apxZones[static_cast<u32>(m.axDesired[r].iSoundIndex)];
            pxNew->bLocated = true;
            pxNew->pxZone = &rxZone;
            pxNew->uStreamHash = rxZone.m_uSoundKey;
            pxNew->fVolume = rxZone.m_fVolume;
            pxNew->uID = rxZone.m_uControllerGuid;
            pxNew->iPriority = static_cast<s32>(rxZone.m_uPriority);
        }
        StartVoice(*pxNew);
        ++m.uStreamsCreated;
        *ppxSlot = std::move(pxNew);
    }
}

// The data is three 32-bit values, mask, new values and sound ID, at offsets 0, 4 and 8. A message
// shorter than these 12 bytes is ignored.
void SBS::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    if (pxMessage->GetID() != KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS)
    {
        KELTO_ASSERT(0, "Unexpected message.");
        return;
    }
    if (pxMessage->GetDataSize() < 12)
        return;
    u32 uMask = 0, uValues = 0, uID = 0;
    pxMessage->ReadU32(0, uMask);
    pxMessage->ReadU32(4, uValues);
    pxMessage->ReadU32(8, uID);
    ApplyFlags(uMask, uValues, uID);
}

// Changes only the bits set in uMask: flags 0x5 with mask 0x1 and values 0x0 become 0x4, which
// disables the zone but keeps its volume group. An unknown ID changes nothing. Disabling a zone
// makes its stream fade out, since Offer then passes it over.
void SBS::ApplyFlags(u32 uMask, u32 uValues, u32 uID)
{
    if (Zone* pxZone = FindSoundByID(uID))
        pxZone->m_uFlags = (pxZone->m_uFlags & ~uMask) | (uValues & uMask);
}

// Used when a default stream is next started; one already playing keeps its own copy. A hash of 0
// switches the default off, and its stream is keyed off at the next update.
void SBS::SetDefaultSound(u32 uStreamHash, float fVolume, u32 uChannelHash)
{
    M().uDefaultHash = uStreamHash;
    M().fDefaultVolume = fVolume;
    M().uDefaultChannel = uChannelHash;
}

u32 SBS::GetFlags() { return M().uFlags; }
void SBS::SetFlags(u32 uFlags) { M().uFlags = uFlags; }
bool SBS::IsBlockedByMusic() { return (M().uFlags & uSYSTEM_FLAG_BLOCKED_BY_MUSIC) != 0; }
void SBS::SetBlockedByMusic(bool bBlocked)
{
    M().uFlags = bBlocked ? (M().uFlags | uSYSTEM_FLAG_BLOCKED_BY_MUSIC) : (M().uFlags & ~uSYSTEM_FLAG_BLOCKED_BY_MUSIC);
}
s32 SBS::GetNumberOfSounds() { return static_cast<s32>(M().apxZones.size()); }

// Null for an index out of range.
Zone* SBS::GetZone(s32 iIndex)
{
    return iIndex >= 0 && iIndex < GetNumberOfSounds() ? M().apxZones[static_cast<u32>(iIndex)].get() : nullptr;
}

Zone* SBS::FindSoundByID(u32 uID)
{
    for (auto& rpx : M().apxZones)
        if (rpx->m_uControllerGuid == uID)
            return rpx.get();
    return nullptr;
}

// Only the lowest bit of the index counts, so the reference is valid for any value.
const SBS::DesiredStream& SBS::GetDesiredStream(u32 uIndex) { return M().axDesired[uIndex & 1u]; }

SBS::StreamInfo SBS::GetStreamInfo(u32 uSlot)
{
    StreamInfo x = {false, 0, 0, SBS_STATE_FINISHED, 0.0f, 0.0f, false};
    if (const Stream* px = M().apxStreams[uSlot & 1u].get())
        x = {true, px->uID, px->uStreamHash, px->eState, px->fCurrentVolume, px->fDesiredVolume,
             Kelto_Audio_System::GetVoice(px->iVoice) != nullptr};
    return x;
}

const Kelto_Audio_Voice* SBS::GetStreamVoice(u32 uSlot)
{
    const Stream* px = M().apxStreams[uSlot & 1u].get();
    return px ? Kelto_Audio_System::GetVoice(px->iVoice) : nullptr;
}

u32 SBS::GetStreamsCreated() { return M().uStreamsCreated; }

// Tests the outer shape, then the volume group if there is one. ComputeVolume can still give 0 at
// the very edge.
bool SBS::ContainsPoint(const Zone& rx, const Kelto_Vector_3& xPoint)
{
    bool bIn;
    if (rx.m_iValueS == iSHAPE_SPHERE)
    {
        const Kelto_Vector_3 d = xPoint - rx.m_xFocusPoint;
        // Compares squares, which avoids a square root.
        bIn = d.Dot(d) <= rx.m_afRange[1] * rx.m_afRange[1];
    }
    else if (rx.m_iValueS == iSHAPE_CYLINDER)
    {
        Kelto_Vector_3 v = CylinderPoint(rx, xPoint);
        // Range 3 is the full height, centred on the focus point, so the distance up or down is
        // doubled before the comparison. Range 1 is the outer radius.
        bIn = 2.0f * std::fabs(v.y) <= rx.m_afRange[3];
        v.y = 0.0f;
        bIn = bIn && v.Dot(v) <= rx.m_afRange[1] * rx.m_afRange[1];
    }
    else
        bIn = rx.m_xOuterBox.Contains(BoxPoint(rx, xPoint));
    if (!bIn)
        return false;
    // Inside the group counts as in, or outside it when the inverted flag is set. Without the
    // first flag the group is ignored.
    if (rx.m_pxVolumeGroup && (rx.m_uFlags & uFLAG_VOLUME_GROUP))
        return rx.m_pxVolumeGroup->ContainsPoint(xPoint) != ((rx.m_uFlags & uFLAG_VOLUME_GROUP_INVERTED) != 0);
    return true;
}

// Gives the falloff from 1 to 0 by shape alone. The volume group and the enabled flag play no
// part, nor does the zone's own m_fVolume, which UpdateVolume multiplies in later.
float SBS::ComputeVolume(const Zone& rx, const Kelto_Vector_3& xPoint)
{
    if (rx.m_iValueS == iSHAPE_SPHERE)
        return Ramp((xPoint - rx.m_xFocusPoint).Magnitude(), rx.m_afRange[0], rx.m_afRange[1]);
    if (rx.m_iValueS == iSHAPE_CYLINDER)
    {
        Kelto_Vector_3 v = CylinderPoint(rx, xPoint);
        // Height and radius each have a ramp and the two are multiplied. With full heights 4 and
        // 8, a point 3 above the centre gives (8 - 6) / 4 = 0.5.
        const float fHeight = Ramp(2.0f * std::fabs(v.y), rx.m_afRange[2], rx.m_afRange[3]);
        v.y = 0.0f;
        return fHeight * Ramp(v.Magnitude(), rx.m_afRange[0], rx.m_afRange[1]);
    }
    const Kelto_Vector_3 p = BoxPoint(rx, xPoint);
    if (rx.m_xInnerBox.Contains(p))
        return 1.0f;
    if (!rx.m_xOuterBox.Contains(p))
        return 0.0f;
    const Kelto_Bounding_Box& i = rx.m_xInnerBox;
    const Kelto_Bounding_Box& o = rx.m_xOuterBox;
    // The axes multiply, so corners are quieter than faces: halfway out on two axes gives 0.5 x
    // 0.5 = 0.25.
    return AxisFactor(p.x, i.MinX, i.MaxX, o.MinX, o.MaxX) * AxisFactor(p.y, i.MinY, i.MaxY, o.MinY, o.MaxY) *
           AxisFactor(p.z, i.MinZ, i.MaxZ, o.MinZ, o.MaxZ);
}

// Takes ownership of both. The tree must have been built over this same list, since its object
// numbers are used as indices into it.
void SBS::SetZones(std::vector<std::unique_ptr<Zone>>& rapxZones, std::unique_ptr<Kelto_AABB_Tree>& rpxTree)
{
    M().apxZones = std::move(rapxZones);
    M().pxTree = std::move(rpxTree);
}

// ---------------------------------------------------------------------------------------------
// Debug pages

namespace
{
const u32 uDEBUG_TEXT_SIZE = 128;
const u32 uDEBUG_LITERAL_SIZE = 16;
const u32 uDEBUG_BRIGHT = 0xFFE8D1u;
const u32 uDEBUG_GREY = 0xADA9A1u;

// The stream's name as the page shows it: without its folders and extension.
void ShortStreamName(u32 uStreamHash, char* szBuffer, u32 uSize)
{
    // A stream the level does not list is shown without a name rather than reported every frame.
    const Kelto_Audio_StreamInfo* pxInfo =
        Kelto_Audio_System::HasStreamInfo(uStreamHash) ? Kelto_Audio_System::GetStreamInfo(uStreamHash) : nullptr;
    std::snprintf(szBuffer, uSize, "%s", pxInfo ? pxInfo->GetStreamName() : "");
    Kelto_StringUtil::ReplaceCharacter(szBuffer, '\\', '/');
    Kelto_StringUtil::StripPath(szBuffer);
    Kelto_StringUtil::RemoveExtension(szBuffer);
}
} // namespace

// The buffer must hold at least uDEBUG_TEXT_SIZE characters, because a stream's name may use them
// all. An index above 1 or a null pointer leaves the outputs untouched.
void SBS::GetDebugStreamInfo(u32 uIndex, char* szBuffer, float* pfVolume)
{
    if (uIndex > 1 || !szBuffer || !pfVolume)
        return;
    const Stream* pxStream = M().apxStreams[uIndex].get();
    if (!pxStream)
    {
        std::snprintf(szBuffer, uDEBUG_LITERAL_SIZE, "%s", "None");
        *pfVolume = 0.0f;
    }
    else if (pxStream->IsAntiSound())
    {
        std::snprintf(szBuffer, uDEBUG_LITERAL_SIZE, "%s", "[Anti Sound]");
        *pfVolume = 1.0f;
    }
    else
    {
        ShortStreamName(pxStream->uStreamHash, szBuffer, uDEBUG_TEXT_SIZE);
        *pfVolume = pxStream->fCurrentVolume;
    }
}

void SBS::RenderDebug(float fLeft, float fTop, float fRight, float fBottom)
{
    (void)fBottom;
    const Kelto_Sound_Mixer_DebugDraw& d = Kelto_Sound_Mixer_System::GetDebugDrawHooks();
    const float fLine = d.pfGetDebugTextLineHeight();
    const float fChar = d.pfGetDebugTextCharWidth();
    // Written as a negated test so that a NaN size also stops the drawing.
    if (!(fLine > 0.0f) || !(fChar > 0.0f))
        return;
    float fOpacity = d.pfGetOpacity();
    fOpacity = fOpacity < 0.0f ? 0.0f : (fOpacity > 1.0f ? 1.0f : fOpacity);
    // The debug tool's alpha: trunc (opacity x 255).
    const u32 uAlpha = static_cast<u32>(fOpacity * 255.0f) << 24;
    const u32 uBright = uAlpha | uDEBUG_BRIGHT;
    const u32 uGrey = uAlpha | uDEBUG_GREY;
    const Module_& m = M();
    char acName[uDEBUG_TEXT_SIZE];
    char acLine[uDEBUG_TEXT_SIZE + 16];
    float fY = fTop;
    // Draws a heading with a rule under it and moves fY down two lines. Everything below works
    // from the same fY, so each text line must advance it.
    auto Title = [&](const char* szTitle) {
        d.pfText(fLeft, fY, uGrey, szTitle);
        d.pfLine(fLeft, fY + 1.2f * fLine, fRight - 2.0f * fChar, fY + 1.2f * fLine, uGrey);
        fY += 2.0f * fLine;
    };

    Title("Desired Streams");
    for (u32 u = 0; u < 2; ++u)
    {
        const DesiredStream& rx = m.axDesired[u];
        if (!IsValid(rx))
        {
            std::snprintf(acLine, sizeof(acLine), "%d) [None]", static_cast<int>(u));
            d.pfText(fLeft, fY, uBright, acLine);
            fY += fLine;
            continue;
        }
        if (rx.uStreamHash)
        {
            ShortStreamName(rx.uStreamHash, acName, sizeof(acName));
            std::snprintf(acLine, sizeof(acLine), "%d) %s", static_cast<int>(u), acName);
        }
        else
            std::snprintf(acLine, sizeof(acLine), "%d) [Anti Sound]", static_cast<int>(u));
        d.pfText(fLeft, fY, uBright, acLine);
        fY += fLine;
        if (rx.uSoundID == KELTO_SBS_DEFAULT_ID)
            std::snprintf(acLine, sizeof(acLine), "%s", "   Priority: N/A (default sound)");
        else
            std::snprintf(acLine, sizeof(acLine), "   Priority: %d", static_cast<int>(rx.iPriority));
        d.pfText(fLeft, fY, uBright, acLine);
        fY += fLine;
    }
    fY += fLine;

    Title("Active Streams");
    // Indexed by the state's value, so the order must match the State enum.
    static const char* const s_aszStates[] = {"State   : Preparing", "State   : Playing  ", "State   : Key off  ",
                                              "State   : Finished "};
    for (u32 u = 0; u < 2; ++u)
    {
        std::snprintf(acLine, sizeof(acLine), "Stream %d", static_cast<int>(u));
        d.pfText(fLeft, fY, uGrey, acLine);
        fY += fLine;
        const Stream* pxStream = m.apxStreams[u].get();
        if (!pxStream)
        {
            d.pfText(fLeft, fY, uBright, "[None]");
            fY += fLine;
            continue;
        }
        if (pxStream->IsAntiSound())
            std::snprintf(acName, sizeof(acName), "%s", "[Anti Sound]");
        else
            ShortStreamName(pxStream->uStreamHash, acName, sizeof(acName));
        d.pfText(fLeft, fY, uBright, acName);
        fY += fLine;
        // An anti-sound has no voice to measure: what it asks for is what it is.
        const float fVolume = pxStream->IsAntiSound() ? pxStream->fDesiredVolume : pxStream->fCurrentVolume;
        std::snprintf(acLine, sizeof(acLine), "Volume  : %.2f", fVolume);
        d.pfText(fLeft, fY, uBright, acLine);
        const float fBoxLeft = fRight - 10.0f * fChar;
        d.pfBox(fBoxLeft, fY + 1.0f, fBoxLeft + 8.0f * fChar, fY + fLine - 2.0f, uGrey);
        // Draws the filled part over the grey box of 8 characters' width: a volume of 0.5 covers 4
        // of them.
        d.pfBox(fBoxLeft, fY + 1.0f, fBoxLeft + fVolume * 8.0f * fChar, fY + fLine - 2.0f, uBright);
        fY += fLine;
        const u32 uState = static_cast<u32>(pxStream->eState);
        d.pfText(fLeft, fY, uBright, uState < 4 ? s_aszStates[uState] : "");
        fY += fLine;
    }
}
