#ifndef KELTO_CHUNK_DYNAMICMUSIC_H
#define KELTO_CHUNK_DYNAMICMUSIC_H

// The dynamic music system's chunks, each a plain 16-byte header record read from the stream:
//   "DYMC" versions 0-2: layer names, tracks, triggers and (from version 2) automation presets;
//   "DYMU" versions 0-2: tracks and triggers, layer names only in versions 0 and 1;
// and "DYMG" (save blocks): the system's in-game state, its body carrying its own version.
// The dynamic music system is reached through Kelto_Chunk_DynamicMusicSystem; while none is
// installed the records are read, checked and dropped.

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"

class Kelto_SaveBlockBase;

static const u32 KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS = 3;
static const u32 KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL = 0xB39A6962u;

struct Kelto_Dynamic_Music_TrackData
{
    static const u32 NEWEST_VERSION = 11;

    Kelto_String m_xName;
    Kelto_String m_axLayerFileNames[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS];
    float m_fLoopStart = 0.0f;
    float m_fLoopEnd = 0.0f;
    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
    float m_fBaseVolume = 1.0f;
    float m_afLayerVolumes[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS] = {1.0f, 1.0f, 1.0f};
    float m_fTempo = 60.0f;
    s32 m_iBeatsPerBar = 4;
    s32 m_aiTransitionModes[4] = {0, 0, 0, 0};
    bool m_bFlag = true;
    u32 m_uMixingChannelKey = KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL;

    // False when a layer count does not fit the bytes left (names beyond the three layers are
    // read and dropped).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // 0 when the tempo is 0.
    float GetBarLength() const { return m_fTempo != 0.0f ? 60.0f / m_fTempo * static_cast<float>(m_iBeatsPerBar) : 0.0f; }
    float GetIntroLength() const { return m_fLoopStart - m_fStartTime; }
    // The nearest bar boundary (loop start + k bars), halves rounding up. The 1000-bar offset keeps
    // the quotient positive for times up to 1000 bars before the loop start, so truncation floors.
    float RoundTimeToBars(float fTime) const
    {
        const float fBar = GetBarLength();
        if (fBar <= 0.0f)
            return fTime;
        const float fShifted = fTime + fBar * 0.5f + 1000.0f * fBar - m_fLoopStart;
        return fBar * static_cast<float>(static_cast<s64>(fShifted / fBar)) - 1000.0f * fBar + m_fLoopStart;
    }
};

struct Kelto_Dynamic_Music_LayerTransitionData
{
    static const s32 NEWEST_VERSION = 4;
    u32 m_uNextTrack = 0;
    float m_fOutroTime = 10.0f;
    float m_fSecondTimeMark = 20.0f;
    float m_fIntroStartTime = 20.0f;
    float m_fArrivalTime = 30.0f;
    bool m_bPlayIntro = true;
    bool m_bLoop = true;
    bool m_abSilentLayers[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS] = {false, false, false};
    Kelto_Audio_Graph m_xFadeOut;
    Kelto_Audio_Graph m_xFadeIn;

    float GetFadeOutLength() const { return m_xFadeOut.GetPlateauStartX(); }
    float GetFadeInLength() const { return m_xFadeIn.GetPlateauStartX(); }
    float GetFadeOutValue(float fTime) const { return m_xFadeOut.Evaluate(fTime); }
    float GetFadeInValue(float fTime) const { return m_xFadeIn.Evaluate(fTime); }
    // The current track plays its ending when the fade-out lasts past the outro time.
    bool IsOutroUsed() const { return m_fOutroTime < GetFadeOutLength(); }
    float GetEndTime(bool bCurrentPlaying) const;
};

struct Kelto_Dynamic_Music_PlayData
{
    static const s32 NEWEST_VERSION = 3;
    u32 m_uTrack = 0;
    bool m_abSilentLayers[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS] = {false, false, false};
    bool m_bPlayIntro = true;
    bool m_bLoop = true;
};

struct Kelto_Dynamic_Music_StopData
{
    static const s32 NEWEST_VERSION = 4;
    bool m_bWaitForBar = false;
    bool m_bJumpAtStart = false;
    float m_fOutroTime = 5.0f;
    Kelto_Audio_Graph m_xFade;

    float GetLength() const;
    bool IsOutroUsed() const { return GetLength() > m_fOutroTime; }
};

struct Kelto_Dynamic_Music_JoinReleaseData
{
    static const s32 NEWEST_VERSION = 2;
    enum Mode
    {
        MODE_NONE = 0,
        MODE_JOIN = 1,
        MODE_RELEASE = 2
    };
    bool m_bWaitForBar = true;
    s32 m_aiModes[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS] = {0, 0, 0};
    Kelto_Audio_Graph m_axCurves[KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS];

    // The longest curve of the layers that take part; 0 when none does.
    float GetLength() const;
};

struct Kelto_Dynamic_Music_Trigger
{
    static const s32 NEWEST_VERSION = 9;
    enum Kind
    {
        KIND_LAYER_TRANSITION = 0,
        KIND_PLAY = 1,
        KIND_STOP = 2,
        KIND_JOIN_RELEASE = 3
    };

    u32 m_uHash = 0;
    s32 m_iKind = 0;
    Kelto_String m_xName;
    bool m_bQueue = true;
    u32 m_uRemovePreset = 0;
    u32 m_uApplyPreset = 0;
    float m_fPresetTime = 0.0f;
    // The kind data: only the member of the trigger's kind is used; an unknown kind has none.
    std::unique_ptr<Kelto_Dynamic_Music_LayerTransitionData> m_pxLayerTransition;
    std::unique_ptr<Kelto_Dynamic_Music_PlayData> m_pxPlay;
    std::unique_ptr<Kelto_Dynamic_Music_StopData> m_pxStop;
    std::unique_ptr<Kelto_Dynamic_Music_JoinReleaseData> m_pxJoinRelease;

    // Deletes the kind data and creates that of the kind with its defaults.
    void SetKind(s32 iKind);
    void SetType(s32 iKind) { SetKind(iKind); }
    // False when the stream ended inside the record or a count does not fit the bytes left.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
};

// What the dynamic music readers need of the dynamic music system (Kelto_Dynamic_Music_System).
class Kelto_Chunk_DynamicMusicSystem
{
public:
    virtual ~Kelto_Chunk_DynamicMusicSystem() {}
    virtual void SetLayerName(u32 uLayer, const Kelto_String& xName) = 0;
    // New records in the track and trigger lists.
    virtual Kelto_Dynamic_Music_TrackData* CreateTrack() = 0;
    virtual Kelto_Dynamic_Music_Trigger* CreateTrigger() = 0;
    // After a chunk's tracks and triggers: the records it made replace older ones of the same hash.
    virtual void RecordsRead() {}
    virtual void ClearAutomationPresets() = 0;
    // Reads one automation preset (after its hash) and registers it; false when the record
    // cannot be read, which leaves the rest of the chunk unreadable.
    virtual bool ReadAutomationPreset(u32 uHash, Kelto_Chunk_Stream& rxStream) = 0;
    // The state after the version byte of a "DYMG" body; the system resets itself and holds its
    // loading state for the duration. A version it does not know only stops the music. False
    // when the state was refused.
    virtual bool ReadState(Kelto_Chunk_Stream& rxStream, u8 ucVersion) = 0;
    virtual void WriteState(Kelto_Chunk_Stream& rxStream) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_DynamicMusicSystem* pxSystem);
    static Kelto_Chunk_DynamicMusicSystem* GetInstance();
};

struct Kelto_Chunk_DynamicMusic_Common
{
    static const u32 NEWEST_VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_DynamicMusic
{
    static const u32 NEWEST_VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_DynamicMusic_Ingame_State
{
    static const u32 VERSION = 0;
    static const u8 STATE_VERSION = 4;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // Writes nothing while no dynamic music system is installed.
    static void Write(Kelto_Chunk_Stream& rxStream);
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

static_assert(sizeof(Kelto_Chunk_DynamicMusic_Common) == 16 && sizeof(Kelto_Chunk_DynamicMusic) == 16 &&
                  sizeof(Kelto_Chunk_DynamicMusic_Ingame_State) == 16,
              "the dynamic music chunks' header records are the plain 16-byte header");

#endif
