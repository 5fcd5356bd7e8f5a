#ifndef KELTO_DYNAMIC_MUSIC_ACTIVETRACK_H
#define KELTO_DYNAMIC_MUSIC_ACTIVETRACK_H

// One playing music track: a stream per layer in lock-step, the layers' run-time volumes, bar
// counting so that triggers land on the beat, and seamless jumps (back to the loop start, or on
// to the ending) made by preparing a second set of streams ahead and switching in one frame.
// The dynamic music system owns at most two.

#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Audio_Voice;

enum Kelto_Dynamic_Music_SeekState : s32
{
    DMS_SEEK_NONE = 0,
    DMS_SEEK_PENDING = 1,
    DMS_SEEK_READY = 2,
};

enum Kelto_Dynamic_Music_StartPoint : s32
{
    DMS_START_LOOP_START = 0,
    DMS_START_LOOP_END = 1,
    DMS_START_TRACK_START = 2,
};

class Kelto_Dynamic_Music_ActiveTrack
{
public:
    // How far ahead of the loop end the loop jump's streams are created.
    static constexpr float JUMP_WARNING = 3.0f;
    static constexpr u8 STATE_VERSION = 1;

    Kelto_Dynamic_Music_ActiveTrack();
    ~Kelto_Dynamic_Music_ActiveTrack();
    Kelto_Dynamic_Music_ActiveTrack(const Kelto_Dynamic_Music_ActiveTrack&) = delete;
    Kelto_Dynamic_Music_ActiveTrack& operator=(const Kelto_Dynamic_Music_ActiveTrack&) = delete;

    void SetTrackData(Kelto_Dynamic_Music_TrackData* pxTrack);
    void Reset();
    void Play();
    void Update();
    void SetStartPoint(s32 eStartPoint);
    void SetLooping(bool bLooping) { m_bLooping = bLooping; }
    void SetLayerVolume(s32 iLayer, float fVolume);
    void RaiseLayerVolume(s32 iLayer, float fVolume);
    void LowerLayerVolume(s32 iLayer, float fVolume);
    void LowerAllLayerVolumes(float fVolume);
    void SetAllLayerVolumes(float fVolume);
    float GetLayerVolume(s32 iLayer) const;
    void Seek(float fTime);
    void ActivateSeek();

    float GetPlayPosition() const;
    float GetNextBarTime() const;
    float GetLoopStart() const;
    float GetLoopEnd() const;
    float GetIntroLength() const;
    float GetBarLength() const;
    float GetLoopLength() const;
    float GetEndingLength() const;
    const char* GetTrackName() const;
    u32 GetTrackHash() const;
    const Kelto_Dynamic_Music_TrackData* GetTrackData() const { return m_pxTrackData; }

    bool IsPlaying() const { return m_bPlaying; }
    bool IsPreparing() const;
    bool IsSeekIdle() const { return m_eSeekState == DMS_SEEK_NONE; }
    bool IsSeekPending() const { return m_eSeekState == DMS_SEEK_PENDING; }
    bool IsSeekReady() const { return m_eSeekState == DMS_SEEK_READY; }
    bool IsSeekingToLoop() const { return m_eSeekState != DMS_SEEK_NONE && m_bSeekingToLoop; }
    bool IsLooping() const { return m_bLooping; }
    bool HasBarPassed() const { return m_bBarPassed; }
    bool IsCompleted() const { return m_bCompleted; }
    bool IsResumePlaying() const { return m_bResumePlaying; }
    float GetLastBarTime() const { return m_fLastBarTime; }

    void MuteForPause();
    void UnmuteForPause();

    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // False when the saved state is of another version: nothing after its version byte can be
    // placed, so the caller refuses the whole music state.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void RestartStreams();

    // Lines of debug text into the printer; the compact form leaves out the loop, tempo, bar and
    // volume lines.
    void DrawDebug(void (*pfPrint)(const char* szLine, void* pData), void* pData, bool bCompact) const;

private:
    float GetEffectiveVolume(u32 uLayer) const;
    float GetMasterDSPWetDry() const;
    Kelto_Audio_Voice* LayerVoice(u32 uLayer) const;
    Kelto_Audio_Voice* SeekVoice(u32 uLayer) const;
    bool HasLayerFile(u32 uLayer) const;
    s32 CreateStream(u32 uLayer, float fStart) const;

    Kelto_Dynamic_Music_TrackData* m_pxTrackData;
    s32 m_iLayerHandles[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS];
    s32 m_iLayerSeekHandles[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS];
    bool m_bLooping;
    bool m_bPlaying;
    bool m_bResumePlaying;
    float m_fLastBarTime;
    bool m_bBarPassed;
    s32 m_eSeekState;
    bool m_bSeekingToLoop;
    float m_fSeekTime;
    float m_fLayerVolumes[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS];
    s32 m_eStartPoint;
    bool m_bCompleted;
};

#endif
