#ifndef KELTO_DIALOGUE_SYSTEM_H
#define KELTO_DIALOGUE_SYSTEM_H

// Plays speech: up to 4 conversations and 6 single lines in slots addressed by one handle
// (below 50 a line, from 50 a conversation), with priority arbitration per speaker, one
// subtitle at a time and, on the server, finished notifications back to the requesters.

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"

class Kelto_Message;
class Kelto_Vector_2;
class Kelto_Vector_3;

typedef void (*Kelto_Dialogue_SubtitleHook)(const char16_t* pcText);
typedef void (*Kelto_Dialogue_AnimationHook)(u32 uSpeakerGuid, u32 uAnimationID);
// Where a speaker is; false when it cannot be found.
typedef bool (*Kelto_Dialogue_SpeakerPositionHook)(u32 uSpeakerGuid, Kelto_Vector_3& rxPosition);

static const s32 KELTO_DIALOGUE_FIRST_EVENT_HANDLE = 50;

enum Kelto_Dialogue_Result : s32
{
    KELTO_DIALOGUE_RESULT_FINISHED = 0,
    KELTO_DIALOGUE_RESULT_INTERRUPTED = 1,
    KELTO_DIALOGUE_RESULT_REFUSED = 2,
    KELTO_DIALOGUE_RESULT_FAILED = 3,
};

class Kelto_Dialogue_System
{
public:
    static const u32 SUBTITLE_BUFFER = 512;

    static void Initialise();
    static void Update();
    static void Reset();
    static void Shutdown();

    static Kelto_Dialogue_Event* FindEvent(u32 uEventHash);
    static void PlayEvent(Kelto_Dialogue_Event* pxEvent, u32 uSpeakerGuid, s32* piHandleOut);
    static void PlayEventWithCharacterMap(Kelto_Dialogue_Event* pxEvent, const Kelto_Dialogue_CharacterMap& rxMap,
                                          s32* piHandleOut);
    static void PlayEventAtPosition(Kelto_Dialogue_Event* pxEvent, const Kelto_Vector_3& xPosition, u32 uSpeakerGuid,
                                    s32* piHandleOut);
    static void PlayLine(Kelto_Dialogue_Line* pxLine, u32 uSpeakerGuid, s32* piHandleOut, u32 uNotificationGuid,
                         s32 iNotificationValue, u8 ucPriority, u32 uEventTemplateHash);
    static void StopLine(s32& riHandle);
    static void ReleaseLine(s32& riHandle);
    static bool IsLinePlaying(s32 iHandle);
    static u32 GetLineEvent(s32 iHandle);
    static void SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition);
    static bool IsSpeakerTalking(u32 uSpeakerGuid);
    static void StopSpeaker(u32 uSpeakerGuid);
    static void StopAll(bool bDropQueued);
    static void StopUnowned();
    static void PauseAll();
    static void ResumeAll();
    static u32 GetNumActive();
    static void HandleMessage(const Kelto_Message* pxMessage);

    // Subtitles.
    static void SetSubtitlesEnabled(bool bEnabled);
    static bool AreSubtitlesEnabled();
    static void StartSubtitle(const Kelto_Dialogue_Line* pxLine, u32 uSpeakerGuid, f32 fDisplayTime, bool bTimed);
    static void EndSubtitle(const Kelto_Dialogue_Line* pxLine);
    static void RenderSubtitle();
    static const char16_t* GetSubtitleText();
    static f32 GetSubtitleDisplayTime();
    static void DrawSubtitleDefault(const char16_t* pcText);

    static void SetSubtitleHook(Kelto_Dialogue_SubtitleHook pfnHook);
    static void SetAnimationHook(Kelto_Dialogue_AnimationHook pfnHook);
    static void SetSpeakerPositionHook(Kelto_Dialogue_SpeakerPositionHook pfnHook);
    static Kelto_Dialogue_SpeakerPositionHook GetSpeakerPositionHook();
    static void TriggerAnimation(u32 uSpeakerGuid, u32 uAnimationID);
    // Where a speaker is: the installed stand-in's answer when there is one; else this machine's
    // client entity of the GUID, a cutscene actor of it, then its server entity (an entity with
    // no place in the world is reported).
    static bool FindSpeakerPosition(u32 uSpeakerGuid, Kelto_Vector_3& rxPosition);

    // A machine whose platform plays no voice (the console server) holds each line for the
    // time its subtitle would be shown, so that a conversation's lines reach the players no
    // faster than they can be heard.
    static void SetVoicelessMachine(bool bVoiceless);
    static bool IsVoicelessMachine();

    // The saved game's slots (the chunk layer restores into them).
    static Kelto_Dialogue_ActiveLine* CreateRestoredLine(u32 uSlot, s32 iHandle);
    static Kelto_Dialogue_ActiveEvent* CreateRestoredEvent(u32 uSlot, s32 iHandle);
    static void GetSavedState(std::vector<const Kelto_Dialogue_ActiveLine*>& rapxLines,
                              std::vector<const Kelto_Dialogue_ActiveEvent*>& rapxEvents);
    // After a restore: false (slots emptied) when a record's handle is out of its range or
    // used twice.
    static bool ValidateRestoredHandles();

    // The dialogue page of the audio debug tool (screen pixels). Its ring of recent starts is
    // kept only while the page is drawn.
    static void RenderDebug(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight);
    // At most uMaximum characters: the first uMaximum - 4, "..", the last 2.
    static std::string ShortenDebugName(const char* szName, u32 uMaximum);
    // Entry u of the ring of recent starts ("" when empty).
    static const char* GetRecentActivity(u32 uIndex);

    static Kelto_Dialogue_ActiveLine* GetLineSlot(u32 uSlot);
    static Kelto_Dialogue_ActiveEvent* GetEventSlot(u32 uSlot);
    static u32 GetQueuedNotificationCount();
};

#endif
