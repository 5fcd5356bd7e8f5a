#ifndef KELTO_DYNAMIC_MUSIC_SYSTEM_H
#define KELTO_DYNAMIC_MUSIC_SYSTEM_H

// The level's music: layered, streamed tracks that change on level events. Triggers are
// activated by hash, queue up and run one at a time (a transition, and a stop or join/release
// that asks for it, waits for a bar of the playing track); automation presets, run only on the
// server, activate triggers from flow graphs. Every machine makes its own decisions from the
// trigger messages (107) that reach it. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_Dynamic_Music_ActiveTrack;
class Kelto_Dynamic_Music_AutomationPreset;
struct Kelto_Dynamic_Music_TrackData;
struct Kelto_Dynamic_Music_Trigger;
struct Kelto_Dynamic_Music_LayerTransitionData;
struct Kelto_Dynamic_Music_PlayData;
struct Kelto_Dynamic_Music_StopData;
struct Kelto_Dynamic_Music_JoinReleaseData;

static const s32 ACTIVE_TRACK_PRIMARY = 0;
static const s32 ACTIVE_TRACK_SECONDARY = 1;

enum Kelto_Dynamic_Music_ResumeState : s32
{
    DMS_RESUME_NONE = 0,
    DMS_RESUME_LOADING = 1,
    DMS_RESUME_RESTART_STREAMS = 2,
    DMS_RESUME_WAIT_PREPARED = 3,
};

struct Kelto_Dynamic_Music_QueuedTrigger
{
    bool m_bStarted = false;
    u32 m_uTriggerHash = 0;
    // Seconds since the trigger started; -1 while new.
    float m_fTime = -1.0f;

    // Unqueues the trigger's remove preset.
    void Start(float fTime);
};

class Kelto_Dynamic_Music_System
{
public:
    static constexpr u32 MAX_QUEUED_TRIGGERS = 10;
    static constexpr u8 STATE_VERSION = 4;

    static void Initialise();
    static void Update();
    static void Reset();
    static void Shutdown();
    static void Stop();
    static bool IsInitialised();

    static bool ActivateTrigger(u32 uTriggerHash);
    static bool IsTriggerPending(u32 uTriggerHash);
    static bool HasActiveTrack();
    static void Pause();
    static void Unpause();
    static bool IsPaused();
    static void HandleMessage(Kelto_Message* pxMessage);

    static Kelto_Dynamic_Music_TrackData* AddTrack();
    static Kelto_Dynamic_Music_Trigger* AddTrigger();
    // Drops the track and trigger records that newer ones of the same hash hide from the lookups.
    static void ForgetShadowedRecords();
    static Kelto_Dynamic_Music_TrackData* FindTrack(u32 uTrackHash);
    static Kelto_Dynamic_Music_Trigger* FindTrigger(u32 uTriggerHash);

    static void WriteInGameState(Kelto_Chunk_Stream& rxStream);
    // The body after its format byte; false when it was refused (the music stays stopped).
    static bool ReadInGameState(Kelto_Chunk_Stream& rxStream, u8 ucVersion);
    static bool IsResuming();
    static s32 GetResumeState();

    static const char* GetLayerName(u32 uLayer);
    static void SetLayerName(u32 uLayer, const char* szName);
    static void GetStatusText(char* szTrack, char* szTrigger, u32 uLength);
    // Lines of the "Dynamic Music" page, each handed to the printer.
    static void DrawDebugPage(void (*pfPrint)(const char* szLine, void* pData), void* pData);

    // What the trigger steps and tests look at.
    static Kelto_Dynamic_Music_ActiveTrack* GetActiveTrack(s32 iSlot);
    static const Kelto_Dynamic_Music_QueuedTrigger* GetActiveTrigger();
    static u32 GetNumQueuedTriggers();
    static u32 GetQueuedTriggerHash(u32 uIndex);
    static u32 GetNumTracks();
    static u32 GetNumTriggers();
    // How often each report that a retry can repeat frame after frame was made (written or not).
    static u32 GetNumMissingTriggerReports();
    static u32 GetNumMissingTrackReports();

    // Automation presets (server only).
    static void InitialiseAutomation();
    static void ResetAutomation();
    static void UpdateAutomation();
    static void ActivatePreset(u32 uPresetHash);
    static void StopAutomation();
    static Kelto_Dynamic_Music_AutomationPreset* FindPreset(u32 uPresetHash);
    static bool ReadAutomationPreset(u32 uPresetHash, Kelto_Chunk_Stream& rxStream);
    static void WriteAutomationState(Kelto_Chunk_Stream& rxStream);
    static void ReadAutomationState(Kelto_Chunk_Stream& rxStream);
    static void GetAutomationText(char* szBuffer, u32 uLength);
    static u32 GetActivePresetHash();
    static u32 GetNumPresets();

private:
    static void UpdateLayerTransition(Kelto_Dynamic_Music_LayerTransitionData& rxData);
    static void UpdatePlay(Kelto_Dynamic_Music_PlayData& rxData);
    static void UpdateStop(Kelto_Dynamic_Music_StopData& rxData);
    static void UpdateJoinRelease(Kelto_Dynamic_Music_JoinReleaseData& rxData);
    static void UpdateResume();
    static Kelto_Dynamic_Music_QueuedTrigger* MutableActiveTrigger();
    static void EndActiveTrigger();
    static void DeleteActiveTrack(s32 iSlot);
    static Kelto_Dynamic_Music_ActiveTrack* NewActiveTrack(s32 iSlot);
    // The secondary replaces the primary, whose track is deleted.
    static void PromoteSecondary();
    static void ReportMissingTrack(const char* szText, u32 uTrackHash);
};

#endif
