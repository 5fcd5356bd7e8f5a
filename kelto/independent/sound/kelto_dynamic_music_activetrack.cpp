/*
 * Plays one music track as parallel layer streams, with one voice for each layer that names a
 * file, and loops it by preparing a second set of streams and swapping that set in. SetStartPoint
 * has to come before SetTrackData, which creates the streams; Play then starts them. Update, run
 * once a frame, refreshes volumes, flags bar boundaries and moves a seek from none to pending to
 * ready. Seek fills the second set of handles and ActivateSeek moves them over the first. Saved
 * state holds positions and flags but no voices, so loading takes ReadFromChunkStream and then
 * RestartStreams.
 */
#include "kelto/independent/sound/kelto_dynamic_music_activetrack.h"

#include <algorithm>
#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

namespace
{
const u32 NUM_LAYERS = KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS;

// The range is tested again after the assert, so a caller still skips a bad index when the assert
// lets execution go on.
bool IsValidLayer(s32 iLayer)
{
    KELTO_ASSERT((iLayer >= 0) && (iLayer < (s32)KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS), "Invalid layer");
    return iLayer >= 0 && iLayer < (s32)KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS;
}

// A mixing key that finds no channel falls back to the general music channel. That lookup can come
// back null too, which GetMasterDSPWetDry checks for.
const Kelto_Sound_Mixer_Channel* TrackChannel(const Kelto_Dynamic_Music_TrackData& rxTrack)
{
    if (const Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindMixer(rxTrack.m_uMixingChannelKey))
        return pxChannel;
    return Kelto_Sound_Mixer_System::FindMixer(Kelto_Sound_Mixer_System::GetMusicChannelHash());
}

// Stops the voice before giving up its handle. An invalid handle is ignored, so unused layers and
// repeated resets need no special case.
void ReleaseHandle(s32& riHandle)
{
    if (riHandle == KELTO_INVALID_HANDLE)
        return;
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(riHandle))
        pxVoice->Stop();
    Kelto_Audio_System::ReleaseVoice(riHandle);
    // Marks the slot as empty, so that a Reset followed by the destructor's own Reset does not
    // release the same handle twice.
    riHandle = KELTO_INVALID_HANDLE;
}

// Minutes and seconds of a time for the debug lines.
int Minutes(float f) { return static_cast<int>(f) / 60; }
// Both helpers drop the fraction: 125.7 gives 2 minutes and 5 seconds, shown as 02:05.
int Seconds(float f) { return static_cast<int>(f) % 60; }
} // namespace

// The handles must be invalid before anything can call Reset, which would otherwise release
// garbage values. The layer volumes get their default of 1.0 only here, because Reset leaves them
// alone.
Kelto_Dynamic_Music_ActiveTrack::Kelto_Dynamic_Music_ActiveTrack()
    : m_pxTrackData(nullptr), m_bLooping(true), m_bPlaying(false), m_bResumePlaying(false), m_fLastBarTime(-1.0f),
      m_bBarPassed(false), m_eSeekState(DMS_SEEK_NONE), m_bSeekingToLoop(false), m_fSeekTime(0.0f),
      m_eStartPoint(DMS_START_TRACK_START), m_bCompleted(false)
{
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        m_iLayerHandles[u] = KELTO_INVALID_HANDLE;
        m_iLayerSeekHandles[u] = KELTO_INVALID_HANDLE;
        m_fLayerVolumes[u] = 1.0f;
    }
}

Kelto_Dynamic_Music_ActiveTrack::~Kelto_Dynamic_Music_ActiveTrack() { Reset(); }

// Releases both handle sets and returns to the state before SetTrackData. The start point goes
// back to the track start as well, so a caller that wants another one sets it after the reset and
// before SetTrackData.
void Kelto_Dynamic_Music_ActiveTrack::Reset()
{
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        ReleaseHandle(m_iLayerHandles[u]);
        ReleaseHandle(m_iLayerSeekHandles[u]);
    }
    // The layer volumes and the completed flag outlive a reset: triggers set them up front.
    m_pxTrackData = nullptr;
    m_bLooping = true;
    m_bPlaying = false;
    m_bResumePlaying = false;
    m_fLastBarTime = -1.0f;
    m_bBarPassed = false;
    m_eSeekState = DMS_SEEK_NONE;
    m_bSeekingToLoop = false;
    m_fSeekTime = 0.0f;
    m_eStartPoint = DMS_START_TRACK_START;
}

// Also false when there is no track data, which is why callers test this before CreateStream, a
// method that dereferences the track pointer unchecked.
bool Kelto_Dynamic_Music_ActiveTrack::HasLayerFile(u32 uLayer) const
{
    return m_pxTrackData && m_pxTrackData->m_axLayerFileNames[uLayer].GetLength() != 0;
}

// The voice is created but not started; Play or ActivateSeek does that. On failure the invalid
// handle is returned, and the layer is then treated as having no voice.
s32 Kelto_Dynamic_Music_ActiveTrack::CreateStream(u32 uLayer, float fStart) const
{
    const char* szFile = m_pxTrackData->m_axLayerFileNames[uLayer].GetString();
    const s32 iHandle = Kelto_Audio_System::CreateStreamVoice(Kelto_GetHashID(szFile), false, true, fStart);
    KELTO_ASSERTF(iHandle != KELTO_INVALID_HANDLE, "Failed to create streaming sound from file %s", szFile);
    return iHandle;
}

// Creates the layer streams at the chosen start point. Handles already held are overwritten
// without being released, so Reset must come first when a track is loaded.
void Kelto_Dynamic_Music_ActiveTrack::SetTrackData(Kelto_Dynamic_Music_TrackData* pxTrack)
{
    m_pxTrackData = pxTrack;
    if (!m_pxTrackData)
    {
        KELTO_ASSERT(m_pxTrackData, "Trying to set track data with null pointer");
        return;
    }
    // With a bar length of 0, the test in Update would report a new bar on nearly every frame, so
    // such a track is refused and the object stays without track data.
    if (m_pxTrackData->GetBarLength() == 0.0f)
    {
        KELTO_ASSERTF(false, "Track '%s' does not have a valid bar length", m_pxTrackData->m_xName.GetString());
        m_pxTrackData = nullptr;
        return;
    }
    // The offset is fixed when the streams are created, so a later SetStartPoint does not move
    // them. With a loop from 8 to 60 seconds, the loop end choice opens the streams at 60 and
    // plays just the ending.
    const float fStart = m_eStartPoint == DMS_START_LOOP_START ? m_pxTrackData->m_fLoopStart
                         : m_eStartPoint == DMS_START_LOOP_END ? m_pxTrackData->m_fLoopEnd
                                                                : m_pxTrackData->m_fStartTime;
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (HasLayerFile(u))
            m_iLayerHandles[u] = CreateStream(u, fStart);
}

// Null means the layer has nothing to play; the loops over the layers skip it.
Kelto_Audio_Voice* Kelto_Dynamic_Music_ActiveTrack::LayerVoice(u32 uLayer) const
{
    return m_iLayerHandles[uLayer] == KELTO_INVALID_HANDLE ? nullptr : Kelto_Audio_System::GetVoice(m_iLayerHandles[uLayer]);
}

Kelto_Audio_Voice* Kelto_Dynamic_Music_ActiveTrack::SeekVoice(u32 uLayer) const
{
    return m_iLayerSeekHandles[uLayer] == KELTO_INVALID_HANDLE ? nullptr
                                                               : Kelto_Audio_System::GetVoice(m_iLayerSeekHandles[uLayer]);
}

// Multiplies the mixer channel, the runtime layer volume, the track's base volume and the track's
// own volume for that layer. For example 0.5 * (0.8 * 0.5) * 1.0 gives 0.2, and a zero in one of
// them silences the layer.
float Kelto_Dynamic_Music_ActiveTrack::GetEffectiveVolume(u32 uLayer) const
{
    if (!m_pxTrackData)
        return 0.0f;
    const float fChannel = Kelto_Sound_Mixer_System::GetChannelVolume(TrackChannel(*m_pxTrackData));
    return fChannel * (m_fLayerVolumes[uLayer] * m_pxTrackData->m_fBaseVolume) * m_pxTrackData->m_afLayerVolumes[uLayer];
}

float Kelto_Dynamic_Music_ActiveTrack::GetMasterDSPWetDry() const
{
    if (!m_pxTrackData)
        return 0.0f;
    const Kelto_Sound_Mixer_Channel* pxChannel = TrackChannel(*m_pxTrackData);
    return pxChannel ? Kelto_Sound_Mixer_System::GetChannelMasterDSPWetDry(pxChannel) : 0.0f;
}

// Starts the layers together in one pass and does nothing when already playing. It may be called
// while the streams are still preparing: the playing flag is set at once and Update waits until
// they are ready.
void Kelto_Dynamic_Music_ActiveTrack::Play()
{
    if (m_bPlaying)
        return;
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
        {
            pxVoice->SetVolume(GetEffectiveVolume(u));
            // Music keeps its pitch while the game time is scaled or paused.
            pxVoice->SetAffectedByTimeScale(false);
            pxVoice->SetMasterDSPWetDry(GetMasterDSPWetDry());
            pxVoice->Stop();
            pxVoice->Play();
        }
    // The bar count starts from the bar nearest to hand for the current position, so Update
    // measures whole bars from there and not from the raw start offset.
    m_fLastBarTime = GetPlayPosition();
    KELTO_ASSERT(m_pxTrackData, "TrackData pointer is NULL - Cannot call RoundTimeToBars()");
    if (m_pxTrackData)
        m_fLastBarTime = m_pxTrackData->RoundTimeToBars(m_fLastBarTime);
    m_bPlaying = true;
}

// One preparing layer holds back the whole track, which keeps the layers in step. Seek streams are
// left out, so the current ones go on playing while a jump is being prepared.
bool Kelto_Dynamic_Music_ActiveTrack::IsPreparing() const
{
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
            if (pxVoice->IsPreparing())
                return true;
    return false;
}

float Kelto_Dynamic_Music_ActiveTrack::GetPlayPosition() const
{
    if (IsPreparing())
    {
        if (!m_pxTrackData)
            return 0.0f;
        // A track prepared from its track start reports 0, not the track start.
        return m_eStartPoint == DMS_START_LOOP_START ? m_pxTrackData->m_fLoopStart
               : m_eStartPoint == DMS_START_LOOP_END ? m_pxTrackData->m_fLoopEnd
                                                      : 0.0f;
    }
    // The first layer that has a voice speaks for the track, since the layers are started together
    // and from the same offset.
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
            return pxVoice->GetPlayPosition();
    return 0.0f;
}

// Order matters here: the seek state is polled first, even for a track that is not playing, then
// the position is read once and used for the bar, loop and end tests of this frame.
void Kelto_Dynamic_Music_ActiveTrack::Update()
{
    if (!m_pxTrackData || IsPreparing())
        return;
    if (m_eSeekState == DMS_SEEK_PENDING)
    {
        // A seek is ready only when none of its voices is still preparing, so that the layers can
        // be swapped in the same frame.
        bool bPreparing = false;
        for (u32 u = 0; u < NUM_LAYERS; ++u)
            if (Kelto_Audio_Voice* pxVoice = SeekVoice(u))
                bPreparing = bPreparing || pxVoice->IsPreparing();
        if (!bPreparing)
            m_eSeekState = DMS_SEEK_READY;
    }
    if (!m_bPlaying)
        return;
    // Mixer and layer-volume changes apply within the frame.
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
        {
            pxVoice->SetVolume(GetEffectiveVolume(u));
            pxVoice->SetMasterDSPWetDry(GetMasterDSPWetDry());
        }
    const float fPosition = GetPlayPosition();
    const float fBar = m_pxTrackData->GetBarLength();
    m_bBarPassed = false;
    // With 2 second bars and the last bar at 4.0, a position of 6.1 flags a bar and moves the mark
    // to 6.0. At 10.5 the mark goes to 6.0, 8.0 and 10.0 over three updates.
    if (m_fLastBarTime + fBar < fPosition)
    {
        // One boundary per frame at most: a long frame catches up over the next ones.
        m_bBarPassed = true;
        m_fLastBarTime += fBar;
    }
    // The loop start streams are requested JUMP_WARNING ahead of the loop end, to give them time
    // to prepare. The state test keeps this from asking again each frame and from disturbing a
    // seek that a caller has begun.
    if (m_eSeekState == DMS_SEEK_NONE && m_bLooping && m_pxTrackData->m_fLoopEnd <= fPosition + JUMP_WARNING)
    {
        Seek(m_pxTrackData->m_fLoopStart);
        m_bSeekingToLoop = true;
    }
    // An end time of 0 or less turns this test off, and the track then ends when a voice stops.
    // The voices are muted here, not stopped, and only a track that does not loop counts as
    // completed.
    if (m_pxTrackData->m_fEndTime > 0.0f && fPosition >= m_pxTrackData->m_fEndTime)
    {
        for (u32 u = 0; u < NUM_LAYERS; ++u)
            if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
                pxVoice->SetVolume(0.0f);
        m_bPlaying = false;
        if (!m_bLooping)
            m_bCompleted = true;
    }
    // One layer that has stopped is enough to end playback for the whole track.
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
            if (!pxVoice->IsPlaying())
            {
                m_bPlaying = false;
                if (!m_bLooping)
                    m_bCompleted = true;
            }
    // Swaps at the first update at or past the loop end, or when playback stopped earlier in this
    // same update. A seek begun by a caller has the loop flag clear and waits for that caller's
    // ActivateSeek.
    if (m_eSeekState == DMS_SEEK_READY && m_bSeekingToLoop && (!m_bPlaying || fPosition >= m_pxTrackData->m_fLoopEnd))
    {
        ActivateSeek();
        m_bSeekingToLoop = false;
        // Playback may have been marked as ended just above, but the swapped-in voices are running
        // now.
        m_bPlaying = true;
    }
}

// Refused during playback, because the streams already exist. Starting at the loop end also turns
// looping off, since the position is already at the point that would trigger a jump back.
void Kelto_Dynamic_Music_ActiveTrack::SetStartPoint(s32 eStartPoint)
{
    if (m_bPlaying)
    {
        KELTO_ASSERT(false, "Cannot set start offset, voice is already playing");
        return;
    }
    m_eStartPoint = eStartPoint;
    if (eStartPoint == DMS_START_LOOP_END)
        m_bLooping = false;
}

// Only stores the value; the voices pick it up in the next Update or in Play.
void Kelto_Dynamic_Music_ActiveTrack::SetLayerVolume(s32 iLayer, float fVolume)
{
    if (IsValidLayer(iLayer))
        m_fLayerVolumes[iLayer] = fVolume;
}

// Keeps the louder of the two: raising to 0.3 leaves a layer at 0.6 unchanged. LowerLayerVolume
// mirrors this and keeps the quieter one.
void Kelto_Dynamic_Music_ActiveTrack::RaiseLayerVolume(s32 iLayer, float fVolume)
{
    if (IsValidLayer(iLayer))
        m_fLayerVolumes[iLayer] = std::max(fVolume, m_fLayerVolumes[iLayer]);
}

void Kelto_Dynamic_Music_ActiveTrack::LowerLayerVolume(s32 iLayer, float fVolume)
{
    if (IsValidLayer(iLayer))
        m_fLayerVolumes[iLayer] = std::min(fVolume, m_fLayerVolumes[iLayer]);
}

void Kelto_Dynamic_Music_ActiveTrack::LowerAllLayerVolumes(float fVolume)
{
    for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
        LowerLayerVolume(i, fVolume);
}

void Kelto_Dynamic_Music_ActiveTrack::SetAllLayerVolumes(float fVolume)
{
    for (float& rf : m_fLayerVolumes)
        rf = fVolume;
}

// Unlike the setters, an index out of range does not assert here and reads as silent.
float Kelto_Dynamic_Music_ActiveTrack::GetLayerVolume(s32 iLayer) const
{
    return iLayer >= 0 && iLayer < (s32)NUM_LAYERS ? m_fLayerVolumes[iLayer] : 0.0f;
}

// Only prepares the jump; the current streams keep playing until ActivateSeek. One seek can be
// open at a time, because a second would overwrite the handles of the first.
void Kelto_Dynamic_Music_ActiveTrack::Seek(float fTime)
{
    if (m_eSeekState != DMS_SEEK_NONE)
    {
        KELTO_ASSERT(false, "Already seeking dynamic music track, cannot seek again");
        return;
    }
    m_eSeekState = DMS_SEEK_PENDING;
    m_fSeekTime = fTime;
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (HasLayerFile(u))
            m_iLayerSeekHandles[u] = CreateStream(u, fTime);
}

// Replaces each layer's voice with its prepared one. It asserts and changes nothing unless Update
// has already moved the seek to ready.
void Kelto_Dynamic_Music_ActiveTrack::ActivateSeek()
{
    if (m_eSeekState != DMS_SEEK_READY)
    {
        KELTO_ASSERT(false, "Cannot activate dynamic music seek, still pending");
        return;
    }
    const bool bHook = m_pxTrackData && m_pxTrackData->m_bFlag;
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        // The hook has to reach the old voice before its handle is released below.
        if (Kelto_Audio_Voice* pxOld = LayerVoice(u))
        {
            if (bHook)
                pxOld->ApplySeekHook();
        }
        if (m_iLayerHandles[u] != KELTO_INVALID_HANDLE)
            Kelto_Audio_System::ReleaseVoice(m_iLayerHandles[u]);
        if (Kelto_Audio_Voice* pxNew = SeekVoice(u))
        {
            pxNew->SetVolume(GetEffectiveVolume(u));
            pxNew->SetAffectedByTimeScale(false);
            if (bHook)
                pxNew->ApplySeekHook();
            pxNew->Play();
        }
        // Ownership moves to the main handle and the seek slot is cleared, so that Reset releases
        // the voice once. A layer without a seek stream ends up with an invalid handle.
        m_iLayerHandles[u] = m_iLayerSeekHandles[u];
        m_iLayerSeekHandles[u] = KELTO_INVALID_HANDLE;
    }
    m_eSeekState = DMS_SEEK_NONE;
    m_fSeekTime = 0.0f;
    // Read after the handles have moved, so the position comes from the new streams and bar
    // counting goes on from the place jumped to.
    m_fLastBarTime = m_pxTrackData ? m_pxTrackData->RoundTimeToBars(GetPlayPosition()) : GetPlayPosition();
    // A jump to the loop end plays the ending and lets the track complete.
    if (m_fLastBarTime >= GetLoopEnd() - 0.5f)
        m_bLooping = false;
}

// Adds half a bar before rounding: at 5.3 with 2 second bars, 6.3 is what gets rounded. Returns 0
// when nothing is playing, so a caller cannot take 0 for a real bar time.
float Kelto_Dynamic_Music_ActiveTrack::GetNextBarTime() const
{
    if (!m_bPlaying || !m_pxTrackData)
        return 0.0f;
    return m_pxTrackData->RoundTimeToBars(GetPlayPosition() + m_pxTrackData->GetBarLength() * 0.5f);
}

float Kelto_Dynamic_Music_ActiveTrack::GetLoopStart() const { return m_pxTrackData ? m_pxTrackData->m_fLoopStart : 0.0f; }
float Kelto_Dynamic_Music_ActiveTrack::GetLoopEnd() const { return m_pxTrackData ? m_pxTrackData->m_fLoopEnd : 0.0f; }
float Kelto_Dynamic_Music_ActiveTrack::GetIntroLength() const { return m_pxTrackData ? m_pxTrackData->GetIntroLength() : 0.0f; }
float Kelto_Dynamic_Music_ActiveTrack::GetBarLength() const { return m_pxTrackData ? m_pxTrackData->GetBarLength() : 0.0f; }
float Kelto_Dynamic_Music_ActiveTrack::GetLoopLength() const
{
    return m_pxTrackData ? m_pxTrackData->m_fLoopEnd - m_pxTrackData->m_fLoopStart : 0.0f;
}
float Kelto_Dynamic_Music_ActiveTrack::GetEndingLength() const
{
    return m_pxTrackData ? m_pxTrackData->m_fEndTime - m_pxTrackData->m_fLoopEnd : 0.0f;
}
// Null without a track, so the result needs a check before it is printed.
const char* Kelto_Dynamic_Music_ActiveTrack::GetTrackName() const
{
    return m_pxTrackData ? m_pxTrackData->m_xName.GetString() : nullptr;
}
u32 Kelto_Dynamic_Music_ActiveTrack::GetTrackHash() const { return m_pxTrackData ? m_pxTrackData->m_xName.GetHashID() : 0; }

// Works through the pitch because Update rewrites the volumes on every frame and would undo a
// volume change, while nothing in Update touches the pitch.
void Kelto_Dynamic_Music_ActiveTrack::MuteForPause()
{
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
            pxVoice->SetPitch(0.0f);
}

// Sets a pitch of 1.0 outright; an earlier different pitch is not remembered.
void Kelto_Dynamic_Music_ActiveTrack::UnmuteForPause()
{
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (Kelto_Audio_Voice* pxVoice = LayerVoice(u))
            pxVoice->SetPitch(1.0f);
}

// The order and types of the fields must match ReadFromChunkStream exactly, and the version goes
// first so that it can be checked before the rest. The track is stored by its name hash, since a
// pointer means nothing in a later session.
void Kelto_Dynamic_Music_ActiveTrack::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << STATE_VERSION << GetPlayPosition();
    const bool bHasData = m_pxTrackData != nullptr;
    rxStream << bHasData;
    if (bHasData)
        rxStream << GetTrackHash();
    // A track whose streams are still preparing is saved as playing, together with the start
    // position that GetPlayPosition reports for it.
    const bool bPlaying = m_bPlaying || IsPreparing();
    rxStream << m_bLooping << bPlaying;
    for (float f : m_fLayerVolumes)
        rxStream << f;
    const bool bSeeking = m_eSeekState != DMS_SEEK_NONE;
    rxStream << bSeeking;
    if (bSeeking)
        rxStream << m_fSeekTime << m_bSeekingToLoop;
}

// Restores values only and creates no voices. On a version mismatch it returns false with the
// track reset and the rest of the record unread. An unknown track hash still returns true but
// leaves no track data, which RestartStreams refuses.
bool Kelto_Dynamic_Music_ActiveTrack::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Reset();
    u8 ucVersion = 0;
    rxStream >> ucVersion;
    if (ucVersion != STATE_VERSION)
    {
        KELTO_ASSERT(false, "Wrong in-game state version for DM active track, ignoring");
        return false;
    }
    // Holds the saved play position for now, not a bar time; RestartStreams uses it as the stream
    // offset.
    rxStream >> m_fLastBarTime;
    bool bHasData = false;
    rxStream >> bHasData;
    if (bHasData)
    {
        u32 uHash = 0;
        rxStream >> uHash;
        m_pxTrackData = Kelto_Dynamic_Music_System::FindTrack(uHash);
        KELTO_ASSERT(m_pxTrackData, "Failed to find track data");
    }
    // The saved playing flag goes into the resume flag, because no voice exists yet and a set
    // playing flag would make Play return at once.
    rxStream >> m_bLooping >> m_bResumePlaying;
    for (float& rf : m_fLayerVolumes)
        rxStream >> rf;
    bool bSeeking = false;
    rxStream >> bSeeking;
    if (bSeeking)
    {
        KELTO_ASSERT(m_pxTrackData || !bSeeking, "Loaded music with no track data, but is seeking?");
        // A seek that was ready when saved also comes back as pending, since its streams have to
        // be prepared again.
        m_eSeekState = DMS_SEEK_PENDING;
        rxStream >> m_fSeekTime >> m_bSeekingToLoop;
    }
    return true;
}

// Second half of loading, to be called after ReadFromChunkStream. It recreates the current streams
// at the saved position and, for an open seek, the second set at the seek time.
void Kelto_Dynamic_Music_ActiveTrack::RestartStreams()
{
    if (!m_pxTrackData)
    {
        KELTO_ASSERT(false, "Failed to find track data");
        return;
    }
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        if (!HasLayerFile(u))
            continue;
        m_iLayerHandles[u] = CreateStream(u, m_fLastBarTime);
        if (m_eSeekState != DMS_SEEK_NONE)
            m_iLayerSeekHandles[u] = CreateStream(u, m_fSeekTime);
    }
    // The saved position has been used up; Play computes the real bar time when it starts the
    // voices.
    m_fLastBarTime = 0.0f;
}

// Sends one line at a time to the callback. Most lines share one buffer that the next line
// overwrites, so the callback must copy text it wants to keep.
void Kelto_Dynamic_Music_ActiveTrack::DrawDebug(void (*pfPrint)(const char*, void*), void* pData, bool bCompact) const
{
    char acLine[128];
    if (!m_pxTrackData)
    {
        pfPrint("Track has not been prepared", pData);
        return;
    }
    pfPrint(m_pxTrackData->m_xName.GetString() ? m_pxTrackData->m_xName.GetString() : "", pData);
    if (!m_bPlaying)
    {
        pfPrint("Not Playing", pData);
        return;
    }
    if (!bCompact)
    {
        std::snprintf(acLine, sizeof(acLine), "Loop start/end : %02d:%02d / %02d:%02d ", Minutes(GetLoopStart()),
                      Seconds(GetLoopStart()), Minutes(GetLoopEnd()), Seconds(GetLoopEnd()));
        pfPrint(acLine, pData);
        std::snprintf(acLine, sizeof(acLine), "BPM/BPB/Volume : %.2f / %d / %.2f", (double)m_pxTrackData->m_fTempo,
                      (int)m_pxTrackData->m_iBeatsPerBar, (double)m_pxTrackData->m_fBaseVolume);
        pfPrint(acLine, pData);
    }
    const float fPosition = GetPlayPosition();
    std::snprintf(acLine, sizeof(acLine), "Play Pos       : %02d:%02d", Minutes(fPosition), Seconds(fPosition));
    pfPrint(acLine, pData);
    if (bCompact)
        return;
    // Draws a fraction as eight cells, rounded to the nearest: 0.4 * 8 + 0.5 is 3.7, cut to 3,
    // giving ###-----. The clamp keeps values above 1 or below 0 within the bar.
    const auto Graph = [&](const char* szLabel, float fFraction) {
        const int iFilled = static_cast<int>(std::clamp(fFraction, 0.0f, 1.0f) * 8.0f + 0.5f);
        char acBar[9];
        for (int i = 0; i < 8; ++i)
            acBar[i] = i < iFilled ? '#' : '-';
        acBar[8] = '\0';
        std::snprintf(acLine, sizeof(acLine), "%s [%s]", szLabel, acBar);
        pfPrint(acLine, pData);
    };
    const float fToNext = GetNextBarTime() - fPosition;
    const float fBar = GetBarLength();
    // Kept apart from acLine because Graph prints the label into acLine, and snprintf must not
    // read from the buffer it writes.
    char acLabel[64];
    std::snprintf(acLabel, sizeof(acLabel), "Next bar       : %1.1f", (double)fToNext);
    // The test avoids a division by zero when the bar length is 0.
    Graph(acLabel, fBar > 0.0f ? fToNext / fBar : 0.0f);
    Graph("Base volume", m_pxTrackData->m_fBaseVolume);
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        const char* szName = Kelto_Dynamic_Music_System::GetLayerName(u);
        std::snprintf(acLabel, sizeof(acLabel), "%s volume", szName ? szName : "");
        Graph(acLabel, m_fLayerVolumes[u]);
    }
}
