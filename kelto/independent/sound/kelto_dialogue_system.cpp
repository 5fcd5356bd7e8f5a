/*
 * Plays dialogue lines and conversations out of a fixed set of slots. A start request from game
 * code or a network message is first weighed against what is already playing for the same speaker,
 * then takes a free slot; Update moves the slots through opening sound, voice and closing sound,
 * frees finished items that have no owner, and sends queued results. Items refer to their line,
 * event and template records by hash and look them up again, so the slots must be emptied before
 * the records are. One shared state also holds the subtitle, hooks and result queue.
 */
#include "kelto/independent/sound/kelto_dialogue_system.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const u32 DIALOGUE_GUID_NONE = KELTO_DIALOGUE_GUID_NONE;
const u32 MAX_LINES = KELTO_DIALOGUE_MAX_ACTIVE_LINES;
const u32 MAX_EVENTS = KELTO_DIALOGUE_MAX_ACTIVE_EVENTS;
// Message ids are shared with the senders; 175, 209 and 210 are declared again in
// kelto_dialogue_flowgraph.cpp and must stay equal to those.
const u16 MSG_NOTIFYFINISHED = 175;
const u16 MSG_PLAYLINE = 74;
const u16 MSG_PLAYLINEONENTITY = 75;
const u16 MSG_CANCELSUBTITLE = 80;
const u16 MSG_PLAYLINE_CONTROLLER = 202;
const u16 MSG_STOPLINE_CONTROLLER = 203;
const u16 MSG_GRAPH_PLAY_LINE = 209;
const u16 MSG_GRAPH_STOP_LINE = 210;

// A line's result waiting to be sent: the receiver, the value it gave with its request, and the
// outcome. Results are queued so that those arising while the slots are stepped leave together
// afterwards.
struct QueuedNotification
{
    u32 m_uGuid;
    s32 m_iValue;
    s32 m_iResult;
};

// What the system keeps between calls. The slot arrays own their objects: an entry is null or a
// live item, and is normally released through FreeLineSlot or FreeEventSlot, which also do the
// clean-up an item needs before deletion.
struct DialogueState
{
    Kelto_Dialogue_ActiveEvent* m_apxEvents[KELTO_DIALOGUE_MAX_ACTIVE_EVENTS] = {};
    Kelto_Dialogue_ActiveLine* m_apxLines[KELTO_DIALOGUE_MAX_ACTIVE_LINES] = {};
    std::deque<QueuedNotification> m_xQueue;
    // Compared by address to tell whose subtitle is on show, so that a line which ends does not
    // wipe the text of another.
    const Kelto_Dialogue_Line* m_pxSubtitleOwner = nullptr;
    u32 m_uSubtitleSpeaker = KELTO_DIALOGUE_GUID_NONE;
    char16_t m_acSubtitle[Kelto_Dialogue_System::SUBTITLE_BUFFER] = {};
    s32 m_iSubtitleLength = 0;
    // Set when the text contains a bar, which parts the subtitle into segments shown one after
    // another.
    bool m_bSegmented = false;
    bool m_bTimed = false;
    f32 m_fDisplayTime = 0.0f;
    f32 m_fElapsed = 0.0f;
    bool m_bSubtitlesEnabled = true;
    // True until SetVoicelessMachine says otherwise, so by default lines with text are given a
    // reading time when they start.
    bool m_bVoiceless = true;
    Kelto_Dialogue_SubtitleHook m_pfnSubtitle = nullptr;
    Kelto_Dialogue_AnimationHook m_pfnAnimation = nullptr;
    Kelto_Dialogue_SpeakerPositionHook m_pfnPosition = nullptr;
    u32 m_uReportedShortMessages = 0;
};

DialogueState& State()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static DialogueState s_xState;
    return s_xState;
}

// Line and conversation handles share one number space: lines lie from 0 up to the first event
// handle, conversations from there on. A function given a handle can thus pick the slot array from
// its value.
bool IsActiveLineHandle(s32 iHandle)
{
    return iHandle >= 0 && iHandle < KELTO_DIALOGUE_FIRST_EVENT_HANDLE;
}

void QueueNotification(u32 uGuid, s32 iValue, s32 iResult)
{
    // Results come from the server alone. Client machines that ran the same request drop theirs
    // here, so the requester is not answered once per machine. With no receiver there is nothing
    // to queue.
    if (uGuid == DIALOGUE_GUID_NONE || !Kelto_Network::IsServer())
        return;
    State().m_xQueue.push_back(QueuedNotification{uGuid, iValue, iResult});
}

// Ends a line and empties its slot. The result is queued before the object goes, since the
// receiver and value are stored in it. An empty slot is left alone, so callers may sweep the whole
// array.
void FreeLineSlot(u32 uSlot, s32 iResult)
{
    Kelto_Dialogue_ActiveLine*& rpx = State().m_apxLines[uSlot];
    if (!rpx)
        return;
    if (rpx->m_uNotificationGuid != DIALOGUE_GUID_NONE)
        QueueNotification(rpx->m_uNotificationGuid, rpx->m_iValue, iResult);
    // Destroy must come before delete: it releases the voice, stops the sound, ends the subtitle
    // and takes back the mixer preset.
    rpx->Destroy();
    delete rpx;
    rpx = nullptr;
}

// Conversations carry no receiver, so ending one queues no result; Destroy still ends the nested
// line and gives its entry back to the event.
void FreeEventSlot(u32 uSlot)
{
    Kelto_Dialogue_ActiveEvent*& rpx = State().m_apxEvents[uSlot];
    if (!rpx)
        return;
    rpx->Destroy();
    delete rpx;
    rpx = nullptr;
}

// Gives the lowest number no line slot holds: with 0 and 2 in use the answer is 1. A number is
// therefore reused soon after its line is freed, and a caller must forget its handle after
// stopping or releasing the line. The search ends because the slots are limited in number.
s32 NewLineHandle()
{
    for (s32 iHandle = 0;; ++iHandle)
    {
        bool bUsed = false;
        for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
            bUsed = bUsed || (px && px->m_iHandle == iHandle);
        if (!bUsed)
            return iHandle;
    }
}

// Same search as NewLineHandle, begun at the first event handle so that the result cannot be taken
// for a line's.
s32 NewEventHandle()
{
    for (s32 iHandle = KELTO_DIALOGUE_FIRST_EVENT_HANDLE;; ++iHandle)
    {
        bool bUsed = false;
        for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
            bUsed = bUsed || (px && px->m_iHandle == iHandle);
        if (!bUsed)
            return iHandle;
    }
}

// Slot index and handle are unrelated numbers, so a lookup scans the array; -1 means that no slot
// holds the handle, for instance because the line has been freed.
s32 FindLineSlot(s32 iHandle)
{
    for (u32 u = 0; u < MAX_LINES; ++u)
        if (State().m_apxLines[u] && State().m_apxLines[u]->m_iHandle == iHandle)
            return (s32)u;
    return -1;
}

s32 FindEventSlot(s32 iHandle)
{
    for (u32 u = 0; u < MAX_EVENTS; ++u)
        if (State().m_apxEvents[u] && State().m_apxEvents[u]->m_iHandle == iHandle)
            return (s32)u;
    return -1;
}

// The new item: a line for a speaker, a conversation with a map, or one for a speaker.
struct Requester
{
    const Kelto_Dialogue_CharacterMap* m_pxMap;
    u32 m_uSpeaker;
    bool m_bIsLine;
    u8 m_ucPriority;
};

// Tells whether the new item and a playing conversation compete for a speaker. A conversation with
// a map stands for the speakers in it, one without for its single speaker, and the cases below
// pair these forms up.
bool MatchesEvent(const Requester& rxNew, const Kelto_Dialogue_ActiveEvent& rxOld)
{
    const Kelto_Dialogue_CharacterMap* pxOldMap = rxOld.m_pxCharacterMap.get();
    if (rxNew.m_bIsLine)
    {
        if (pxOldMap)
            return Kelto_Dialogue_Data::ContainsSpeaker(*pxOldMap, rxNew.m_uSpeaker);
        // A line without a speaker does not compete with a conversation that lacks one too.
        return rxOld.m_uSpeakerGuid == rxNew.m_uSpeaker && rxNew.m_uSpeaker != DIALOGUE_GUID_NONE;
    }
    if (rxNew.m_pxMap)
    {
        if (pxOldMap)
        {
            // One speaker in common is enough. Maps with the pairs (a, 5), (b, 7) and (c, 7), (d,
            // 9) clash over speaker 7; the character hashes play no part.
            for (const std::pair<u32, u32>& rxPair : *pxOldMap)
                if (Kelto_Dialogue_Data::ContainsSpeaker(*rxNew.m_pxMap, rxPair.second))
                    return true;
            return false;
        }
        return rxOld.m_uSpeakerGuid != DIALOGUE_GUID_NONE &&
               Kelto_Dialogue_Data::ContainsSpeaker(*rxNew.m_pxMap, rxOld.m_uSpeakerGuid);
    }
    if (pxOldMap)
        return Kelto_Dialogue_Data::ContainsSpeaker(*pxOldMap, rxNew.m_uSpeaker);
    // Two conversations without map or speaker do match here, so the newer one competes with the
    // older.
    return rxOld.m_uSpeakerGuid == rxNew.m_uSpeaker;
}

bool MatchesLine(const Requester& rxNew, const Kelto_Dialogue_ActiveLine& rxOld)
{
    if (rxNew.m_pxMap)
        return Kelto_Dialogue_Data::ContainsSpeaker(*rxNew.m_pxMap, rxOld.m_uSpeakerGuid);
    // Equality includes the no-speaker value, so two lines without a speaker compete with each
    // other.
    return rxOld.m_uSpeakerGuid == rxNew.m_uSpeaker;
}

// False when the new item is refused; a lower or equal existing item is freed.
bool Arbitrate(const Requester& rxNew)
{
    DialogueState& rxState = State();
    // Conversations are looked at first, then lines, and the search ends at the first rival found,
    // whichever way it is decided.
    for (u32 u = 0; u < MAX_EVENTS; ++u)
    {
        Kelto_Dialogue_ActiveEvent* px = rxState.m_apxEvents[u];
        if (!px)
            continue;
        const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(px->m_uEventKey);
        // A conversation whose event record is gone has no priority to compare and is passed over.
        if (!pxEvent || !MatchesEvent(rxNew, *px))
            continue;
        // Equal priority favours the newcomer: a playing 100 yields to a new 100, while a playing
        // 101 refuses it.
        if (pxEvent->GetPriority() > rxNew.m_ucPriority)
            return false;
        FreeEventSlot(u);
        return true;
    }
    for (u32 u = 0; u < MAX_LINES; ++u)
    {
        Kelto_Dialogue_ActiveLine* px = rxState.m_apxLines[u];
        if (!px || !MatchesLine(rxNew, *px))
            continue;
        if (px->m_ucValue > rxNew.m_ucPriority)
            return false;
        // The loser's requester learns that it was interrupted; a play line node answers that with
        // its graph's action for the case.
        FreeLineSlot(u, KELTO_DIALOGUE_RESULT_INTERRUPTED);
        return true;
    }
    return true;
}

// Common path of the conversation calls: checks the replay interval and the chance roll, lets
// Arbitrate clear the way, then starts in the first free slot. If nothing starts, a full set of
// slots included, the caller's handle stays invalid, which is how it can tell.
void StartEvent(Kelto_Dialogue_Event* pxEvent, const Kelto_Dialogue_CharacterMap* pxMap, u32 uSpeaker,
                const Kelto_Vector_3* pxPosition, s32* piHandleOut)
{
    // A handle still set would be overwritten below, and its item could no longer be stopped by
    // the caller.
    KELTO_ASSERT(!piHandleOut || *piHandleOut == KELTO_INVALID_HANDLE, "handle is already set, possible leak");
    KELTO_ASSERT(pxEvent, "no event specified");
    if (piHandleOut)
        *piHandleOut = KELTO_INVALID_HANDLE;
    // The replay interval is tested ahead of the chance roll, so no roll is made while the event
    // is still resting.
    if (!pxEvent || !pxEvent->HasReplayIntervalPassed() || !pxEvent->RollProbability())
        return;
    if (pxEvent->m_axLines.empty())
    {
        KELTO_ASSERTF(false, "No entries in event '%s'", pxEvent->m_xName.GetString());
        return;
    }
    // Arbitrate may free a playing item, so the tests above come before it; otherwise a rival
    // could be cut off for an event that is then turned down.
    if (!Arbitrate(Requester{pxMap, uSpeaker, false, pxEvent->GetPriority()}))
        return;
    DialogueState& rxState = State();
    for (u32 u = 0; u < MAX_EVENTS; ++u)
    {
        if (rxState.m_apxEvents[u])
            continue;
        Kelto_Dialogue_ActiveEvent* px = new Kelto_Dialogue_ActiveEvent;
        px->m_iHandle = NewEventHandle();
        rxState.m_apxEvents[u] = px;
        px->Start(pxEvent->m_uNameHash, pxMap, uSpeaker == DIALOGUE_GUID_NONE ? nullptr : &uSpeaker, pxPosition);
        // A caller that takes the handle owns the item and must stop or release it. Without a
        // handle the item is marked self-releasing, and Update frees it when it finishes.
        if (piHandleOut)
            *piHandleOut = px->m_iHandle;
        else
            px->m_bActive = true;
        pxEvent->MarkPlayed();
        return;
    }
}

void ReportShortMessage(u16 usID, u32 uSize)
{
    // Reported for the first few only: a peer can send these every frame.
    DialogueState& rxState = State();
    if (rxState.m_uReportedShortMessages < 8)
    {
        ++rxState.m_uReportedShortMessages;
        KELTO_ASSERTF(false, "Dialogue message %u dropped: %u bytes are too few", (u32)usID, uSize);
    }
}

// Stops by line hash, without knowing which request started the line. If the same line plays in
// two slots, the lower slot is ended and the other goes on; lines nested in conversations are not
// searched.
void StopFirstPlaying(u32 uLineHash)
{
    for (u32 u = 0; u < MAX_LINES; ++u)
    {
        Kelto_Dialogue_ActiveLine* px = State().m_apxLines[u];
        if (px && px->m_uLineKey == uLineHash && px->IsPlaying())
        {
            FreeLineSlot(u, KELTO_DIALOGUE_RESULT_FINISHED);
            return;
        }
    }
}

const Kelto_Sound_Mixer_Channel* Channel(Kelto_Dialogue_EventTemplate* pxTemplate)
{
    return pxTemplate ? static_cast<const Kelto_Sound_Mixer_Channel*>(pxTemplate->GetMixingChannel()) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Active lines

void Kelto_Dialogue_ActiveLine::Start(u32 uLineKey, u32 uSpeakerGuid, u32 uEventTemplateKey)
{
    KELTO_ASSERT(m_iDialogueVoice == KELTO_INVALID_HANDLE, "Audio voice handle is still valid in active dialogue line");
    KELTO_ASSERT(m_iSoundEventHandle == KELTO_INVALID_HANDLE, "Audio voice handle is still valid in active dialogue line");
    KELTO_ASSERT(m_iState == STATE_IDLE, "Active dialogue line should be idle");
    m_uLineKey = uLineKey;
    m_uSpeakerGuid = uSpeakerGuid;
    m_uEventTemplateKey = uEventTemplateKey;
    if (Kelto_Dialogue_System::IsVoicelessMachine())
    {
        // Nothing is heard here, so the line lasts as long as its subtitle would be read.
        const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(uLineKey);
        const u32 uLength = pxLine ? pxLine->GetTextLength() : 0u;
        // Twelve characters are read per second, with a floor of one second: 60 characters give 5
        // seconds, 6 give 1. A line without text adds no time.
        if (uLength != 0)
            m_fSubtitleTimeRemaining = std::max(1.0f, (f32)uLength / 12.0f);
    }
    // ChangeState looks up line and template by the keys stored above, so they have to be set
    // first.
    ChangeState(STATE_START_SOUND);
}

namespace
{
// Finds where a line is heard. Without a speaker only an override can place it; with one, the
// speaker must be found even if an override then replaces the position. False means the line has
// no place in the world at the moment.
bool LinePosition(const Kelto_Dialogue_ActiveLine& rxLine, Kelto_Vector_3& rxPosition)
{
    bool bFound = false;
    if (rxLine.m_uSpeakerGuid == DIALOGUE_GUID_NONE)
    {
        if (!rxLine.m_bHasPositionOverride)
            return false;
        bFound = true;
    }
    else
        bFound = Kelto_Dialogue_System::FindSpeakerPosition(rxLine.m_uSpeakerGuid, rxPosition);
    if (bFound && rxLine.m_bHasPositionOverride)
        rxPosition = rxLine.m_xPositionOverride;
    return bFound;
}

// Plays one of the template's accompanying sounds. A hash of 0 or an unknown sound event plays
// nothing and leaves the handle invalid.
void PlayTemplateSound(Kelto_Dialogue_ActiveLine& rxLine, const Kelto_Dialogue_EventTemplate* pxTemplate, u32 uHash)
{
    rxLine.m_iSoundEventHandle = KELTO_INVALID_HANDLE;
    if (uHash == 0)
        return;
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uHash);
    if (!pxEvent)
        return;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    const bool bFound = LinePosition(rxLine, xPosition);
    // A positional sound with no known place is left out, not played at the origin held in
    // xPosition; voice-over needs no place.
    if (!pxTemplate || pxTemplate->IsVoiceOver() || bFound)
        Kelto_SoundEvent_System::PlayEvent(pxEvent, &rxLine.m_iSoundEventHandle, bFound ? &xPosition : nullptr, 1.0f,
                                           iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

// Run when the voice starts and again in the line's voice updates, so changes to the mixer channel
// are heard in the middle of a line. The template must not be null.
void ApplyChannel(Kelto_Audio_Voice* pxVoice, Kelto_Dialogue_EventTemplate* pxTemplate)
{
    const Kelto_Sound_Mixer_Channel* pxChannel = Channel(pxTemplate);
    pxVoice->SetVolume(Kelto_Sound_Mixer_System::GetChannelVolume(pxChannel) * pxTemplate->m_fVolume);
    // Reverb is all or nothing here: the template's 0x20 bit must be set and the channel's value
    // nonzero, so a channel value of 0.3 gives 1.
    pxVoice->SetReverbWetDry(
        ((pxTemplate->m_uFlags & 0x20u) && Kelto_Sound_Mixer_System::GetChannelReverbWetDry(pxChannel) != 0.0f) ? 1.0f
                                                                                                                 : 0.0f);
    pxVoice->SetMasterDSPWetDry(Kelto_Sound_Mixer_System::GetChannelMasterDSPWetDry(pxChannel));
}

// Creates and plays the voice for a line. After a failure Update finds no voice and takes that as
// the end of the voice state, so the line goes on to its closing sound and does not hang.
bool StartVoice(Kelto_Dialogue_ActiveLine& rxLine)
{
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(rxLine.m_uLineKey);
    if (!pxLine)
    {
        KELTO_ASSERT(false, "Failed to find dialogue line");
        return false;
    }
    Kelto_Dialogue_EventTemplate* pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(rxLine.m_uEventTemplateKey);
    if (!pxTemplate)
    {
        KELTO_ASSERT(false, "Failed to find dialogue event template, using default");
        pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
        if (!pxTemplate)
        {
            KELTO_ASSERT(false, "Fauled to find default dialogue event template");
            return false;
        }
    }
    // The line template decides between a streamed and a sampled voice, so the default can stand
    // in for a missing one.
    const Kelto_Dialogue_LineTemplate* pxLineTemplate = Kelto_Dialogue_Data::FindLineTemplate(pxLine->m_uLineTemplateKey);
    if (!pxLineTemplate)
    {
        KELTO_ASSERT(false, "Failed to find dialogue line template, using default");
        pxLineTemplate = Kelto_Dialogue_Data::FindLineTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
        if (!pxLineTemplate)
        {
            KELTO_ASSERT(false, "Fauled to find default dialogue line template");
            return false;
        }
    }
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    const bool bFound = LinePosition(rxLine, xPosition);
    // Voice-over is heard without a place; other lines need one and give up here if none can be
    // found.
    const bool bPositional = !pxTemplate->IsVoiceOver();
    if (bPositional && !bFound)
        return false;
    const Kelto_Sound_Mixer_Channel* pxChannel = Channel(pxTemplate);
    // Occlusion and its filter need the consent of both sides, the template's bit and the mixer
    // channel, and apply only to a voice with a place.
    const bool bOcclusion = bPositional && (pxTemplate->m_uFlags & 0x08u) &&
                            Kelto_Sound_Mixer_System::GetChannelUseOcclusion(pxChannel) && bFound;
    const bool bFilter = bPositional && (pxTemplate->m_uFlags & 0x10u) &&
                         Kelto_Sound_Mixer_System::GetChannelUseOcclusionFilter(pxChannel) && bFound;
    rxLine.m_iDialogueVoice =
        pxLineTemplate->m_bStreamed
            ? Kelto_Audio_System::CreateStreamVoice(pxLine->m_uSoundFileKey, bFound, false, 0.0f)
            : Kelto_Audio_System::CreateSampleVoice(pxLine->m_uSoundFileKey, bFound, false, (f32)pxTemplate->m_uVoiceOption);
    Kelto_Audio_Voice* pxVoice =
        rxLine.m_iDialogueVoice == KELTO_INVALID_HANDLE ? nullptr : Kelto_Audio_System::GetVoice(rxLine.m_iDialogueVoice);
    if (!pxVoice)
        return false;
    ApplyChannel(pxVoice, pxTemplate);
    pxVoice->SetUseOcclusion(bOcclusion);
    pxVoice->SetOcclusionFilter(bFilter);
    pxVoice->SetAffectedByTimeScale(!Kelto_Sound_Mixer_System::GetChannelIgnoreTimeScale(pxChannel));
    // The template's 0x80 bit counts only if the master DSP is active at the moment the voice
    // starts.
    pxVoice->SetPresetDSPFlag((pxTemplate->m_uFlags & 0x80u) && Kelto_Sound_Mixer_System::IsMasterDSPActive());
    // Mapping, position and attenuation are set before Play, so the voice is in its place from the
    // first sound.
    if (bPositional && bFound)
    {
        pxVoice->SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
        pxVoice->SetHasPosition(true);
        pxVoice->SetPosition(xPosition);
        pxVoice->SetSphereAttenuation(pxTemplate->m_fMinimumDistance, pxTemplate->m_fMaximumDistance);
    }
    if (rxLine.m_bPaused)
        pxVoice->Pause();
    pxVoice->Play();
    // Subtitle, animation and face wait until the voice is past preparing; Update sees this flag
    // and then calls VoiceUnderWay.
    rxLine.m_bVoiceStartPending = true;
    return true;
}

// Starts what accompanies the speech: body animation, subtitle, face and mixer preset. It is held
// back until the voice is prepared, so that a slow stream does not let text and mouth run ahead of
// the sound.
void VoiceUnderWay(Kelto_Dialogue_ActiveLine& rxLine)
{
    // Cleared first, so that the early return for a missing line does not lead to another attempt
    // in the next update.
    rxLine.m_bVoiceStartPending = false;
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(rxLine.m_uLineKey);
    const Kelto_Dialogue_EventTemplate* pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(rxLine.m_uEventTemplateKey);
    if (!pxLine)
        return;
    if (rxLine.m_uSpeakerGuid != DIALOGUE_GUID_NONE && pxLine->m_uValue3 != 0)
        Kelto_Dialogue_System::TriggerAnimation(rxLine.m_uSpeakerGuid, pxLine->m_uValue3);
    const u32 uLength = pxLine->GetTextLength();
    // There are two ways to a subtitle: subtitles are enabled and the template lacks bit 0x04, or
    // the line's own flag is set, which overrides both. Without text there is none either way.
    if ((((!pxTemplate || !(pxTemplate->m_uFlags & 0x04u)) && Kelto_Dialogue_System::AreSubtitlesEnabled()) ||
         pxLine->m_bFlag) &&
        uLength != 0)
    {
        const bool bTimed = pxTemplate && (pxTemplate->m_uFlags & 0x40u);
        f32 fDisplay = pxLine->m_fValue4;
        if (bTimed)
        {
            // Same reading rate as in Start: 120 characters give 10 seconds, kept for the line as
            // well as for the display. An untimed subtitle takes m_fValue4 as its display time.
            fDisplay = std::max(1.0f, (f32)uLength / 12.0f);
            rxLine.m_fSubtitleTimeRemaining = fDisplay;
        }
        Kelto_Dialogue_System::StartSubtitle(pxLine, rxLine.m_uSpeakerGuid, fDisplay, bTimed);
    }
    if (rxLine.m_uSpeakerGuid != DIALOGUE_GUID_NONE)
        if (Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(rxLine.m_uSpeakerGuid))
            pxFace->PlayDialogueFaceAnimation(*pxLine, rxLine.m_iDialogueVoice);
    // Queued at most once per line; the flag tells Destroy that there is a preset to take back.
    if (pxTemplate && pxTemplate->m_uMixerPresetKey != 0 && !rxLine.m_bMixerPresetQueued)
        rxLine.m_bMixerPresetQueued = Kelto_Sound_Mixer_System::QueuePreset(pxTemplate->m_uMixerPresetKey, -1.0f);
}
} // namespace

// Moves a line between its stages. What the old stage left running is ended first, whichever stage
// it was, and then the sounds of the new one start. Entering STATE_IDLE is therefore also the way
// to silence a line.
void Kelto_Dialogue_ActiveLine::ChangeState(s32 iState)
{
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(m_uLineKey);
    if (m_uSpeakerGuid != DIALOGUE_GUID_NONE && pxLine)
    {
        const u32 uFace = Kelto_FacialAnimation_AnimationHandler::GetDialogueFaceAnimationHash(*pxLine);
        if (uFace != 0)
            if (Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(m_uSpeakerGuid))
                pxFace->StopFaceAnimation(uFace);
    }
    // Answers the trigger in VoiceUnderWay with animation 0; a line without an animation of its
    // own leaves the speaker's alone.
    if (m_uSpeakerGuid != DIALOGUE_GUID_NONE && pxLine && pxLine->m_uValue3 != 0)
        Kelto_Dialogue_System::TriggerAnimation(m_uSpeakerGuid, 0);
    if (m_iDialogueVoice != KELTO_INVALID_HANDLE)
        Kelto_Audio_System::ReleaseVoice(m_iDialogueVoice);
    // Forgetting the handle keeps a later change of state from releasing the same voice again.
    m_iDialogueVoice = KELTO_INVALID_HANDLE;
    if (m_iSoundEventHandle != KELTO_INVALID_HANDLE)
        Kelto_SoundEvent_System::StopEvent(&m_iSoundEventHandle);
    m_iSoundEventHandle = KELTO_INVALID_HANDLE;
    // Has an effect only if this line owns the subtitle on show.
    Kelto_Dialogue_System::EndSubtitle(pxLine);

    Kelto_Dialogue_EventTemplate* pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(m_uEventTemplateKey);
    // Going idle needs no template, so a missing one is reported for the other states only.
    KELTO_ASSERTF(pxTemplate != nullptr || iState == STATE_IDLE, "Failed to find event template '0x%x'", m_uEventTemplateKey);
    if (pxTemplate)
    {
        // The three template values are the opening sound, the sound played along with the voice,
        // and the closing sound.
        if (iState == STATE_START_SOUND)
            PlayTemplateSound(*this, pxTemplate, pxTemplate->m_auValues[0]);
        else if (iState == STATE_VOICE)
        {
            PlayTemplateSound(*this, pxTemplate, pxTemplate->m_auValues[1]);
            StartVoice(*this);
        }
        else if (iState == STATE_END_SOUND)
            PlayTemplateSound(*this, pxTemplate, pxTemplate->m_auValues[2]);
    }
    m_iState = iState;
}

void Kelto_Dialogue_ActiveLine::Update()
{
    // The reading time runs down before the idle test, so it goes on falling after the sounds have
    // ended.
    if (m_fSubtitleTimeRemaining > 0.0f)
        m_fSubtitleTimeRemaining -= Kelto_Timers::GetGameFrameTime();
    if (m_iState == STATE_IDLE || m_bPaused)
        return;
    Kelto_Dialogue_EventTemplate* pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(m_uEventTemplateKey);
    // A positional line follows its speaker. When no position can be found any more, the line goes
    // idle without its closing sound; voice-over lines skip this altogether.
    if (pxTemplate && !pxTemplate->IsVoiceOver())
    {
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        if (!LinePosition(*this, xPosition))
        {
            ChangeState(STATE_IDLE);
            return;
        }
        if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iDialogueVoice))
            pxVoice->SetPosition(xPosition);
        if (Kelto_SoundEvent_System::IsEventPlaying(m_iSoundEventHandle))
            Kelto_SoundEvent_System::SetEventPosition(m_iSoundEventHandle, &xPosition);
    }
    switch (m_iState)
    {
    // A stage ends when its sound is no longer playing: opening sound, voice, closing sound, then
    // idle. One change is made per update, so a stage with nothing to play still lasts until the
    // next one.
    case STATE_START_SOUND:
        if (!Kelto_SoundEvent_System::IsEventPlaying(m_iSoundEventHandle))
            ChangeState(STATE_VOICE);
        break;
    case STATE_VOICE:
    {
        Kelto_Audio_Voice* pxVoice =
            m_iDialogueVoice == KELTO_INVALID_HANDLE ? nullptr : Kelto_Audio_System::GetVoice(m_iDialogueVoice);
        // Covers a voice that has ended and one that could not be started.
        if (!pxVoice || !pxVoice->IsPlaying())
        {
            ChangeState(STATE_END_SOUND);
            break;
        }
        // VoiceUnderWay clears the flag, so the accompaniments start once per voice.
        if (m_bVoiceStartPending && !pxVoice->IsPreparing())
            VoiceUnderWay(*this);
        if (pxTemplate)
            ApplyChannel(pxVoice, pxTemplate);
        break;
    }
    case STATE_END_SOUND:
        if (!Kelto_SoundEvent_System::IsEventPlaying(m_iSoundEventHandle))
            ChangeState(STATE_IDLE);
        break;
    // A restored line begins again at its opening sound; the voice is not picked up in the middle.
    case STATE_RESTORED:
        ChangeState(STATE_START_SOUND);
        break;
    default:
        break;
    }
}

// Takes effect at the next position lookup. For a line with a speaker, LinePosition still insists
// on finding that speaker.
void Kelto_Dialogue_ActiveLine::SetPositionOverride(const Kelto_Vector_3& xPosition)
{
    m_xPositionOverride = xPosition;
    m_bHasPositionOverride = true;
}

void Kelto_Dialogue_ActiveLine::Pause()
{
    if (m_bPaused)
        return;
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iDialogueVoice))
        pxVoice->Pause();
    // Update tests this flag before it looks at the stages, so a paused line does not move on.
    m_bPaused = true;
}

void Kelto_Dialogue_ActiveLine::Resume()
{
    if (!m_bPaused)
        return;
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iDialogueVoice))
        pxVoice->Resume();
    m_bPaused = false;
}

void Kelto_Dialogue_ActiveLine::Destroy()
{
    if (m_bMixerPresetQueued)
    {
        if (const Kelto_Dialogue_EventTemplate* pxTemplate = Kelto_Dialogue_Data::FindEventTemplate(m_uEventTemplateKey))
            Kelto_Sound_Mixer_System::UnqueuePreset(pxTemplate->m_uMixerPresetKey, -1.0f);
        // Cleared so that a second Destroy does not take back a preset that another line has
        // queued.
        m_bMixerPresetQueued = false;
    }
    // Releases the voice and the sound and ends the subtitle, which deleting the object alone
    // would leave behind.
    ChangeState(STATE_IDLE);
}

// ---------------------------------------------------------------------------------------------
// Conversations

bool Kelto_Dialogue_ActiveEvent::Start(u32 uEventKey, const Kelto_Dialogue_CharacterMap* pxMap, const u32* puSpeaker,
                                       const Kelto_Vector_3* pxPosition)
{
    m_uEventKey = uEventKey;
    KELTO_ASSERT(m_iLastLineIndex == -1, "Triggering active event to play more than once?");
    Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(uEventKey);
    if (!pxEvent)
    {
        KELTO_ASSERT(false, "Failed to find event");
        m_iState = EVENT_STATE_FINISHED;
        return false;
    }
    pxEvent->MarkPlayed();
    if (puSpeaker)
        m_uSpeakerGuid = *puSpeaker;
    // The map is copied, so the caller's may go away while the conversation runs; Destroy frees
    // the copy.
    if (pxMap)
        m_pxCharacterMap.reset(new Kelto_Dialogue_CharacterMap(*pxMap));
    if (pxPosition)
    {
        m_xPositionOverride = *pxPosition;
        m_bHasPositionOverride = true;
    }
    // An upper bound above zero means an opening delay drawn between the two values, and the first
    // line then waits for Update. Otherwise the first line starts before this call returns.
    if (pxEvent->m_fValue3 > 0.0f)
    {
        m_fValue = Kelto_Random::GetFloatInRange(pxEvent->m_fValue2, pxEvent->m_fValue3);
        m_iState = EVENT_STATE_WAIT;
    }
    else
        PlayNextLine();
    return m_iState != EVENT_STATE_FINISHED;
}

// Picks the next entry, works out who says it and starts a nested line. Running out of entries is
// the normal end of a sequential conversation and sets the finished state.
void Kelto_Dialogue_ActiveEvent::PlayNextLine()
{
    if (m_pxLine)
    {
        KELTO_ASSERT(false, "Trying to 'play next line' for dialogue event when one is already playing");
        return;
    }
    Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(m_uEventKey);
    if (!pxEvent)
    {
        KELTO_ASSERT(false, "Failed to find event");
        m_iState = EVENT_STATE_FINISHED;
        return;
    }
    s32 iIndex = -1;
    // An index of -1 means that nothing has been played. A sequential event starts at entry 0 and
    // counts up; another kind lets GetNextLine choose its single line.
    if (m_iLastLineIndex == -1)
        iIndex = pxEvent->IsSequentialPlayback() ? 0 : pxEvent->GetNextLine();
    else
    {
        KELTO_ASSERT(pxEvent->IsSequentialPlayback(), "Event is not sequential but is calling PlayNextLine() multiple times");
        // With three entries, index 2 is followed by -1, which ends the conversation below.
        iIndex = m_iLastLineIndex + 1 < (s32)pxEvent->m_axLines.size() ? m_iLastLineIndex + 1 : -1;
    }
    if (iIndex < 0 || (u32)iIndex >= pxEvent->m_axLines.size())
    {
        // A negative index is an ordinary end, so the assertion fires only for an index past the
        // entries.
        KELTO_ASSERT(iIndex < 0, "Failed to find event line");
        m_iState = EVENT_STATE_FINISHED;
        return;
    }
    const Kelto_Dialogue_EventLine& rxEntry = pxEvent->m_axLines[(u32)iIndex];
    // Paired with ReleaseLine, which Update calls when the line ends and Destroy when it is cut
    // short.
    pxEvent->RequestLine((u32)iIndex);
    u32 uSpeaker = m_uSpeakerGuid;
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(rxEntry.m_uLineKey);
    if (m_pxCharacterMap && pxLine)
    {
        const u32 uMapped = Kelto_Dialogue_Data::LookupCharacter(*m_pxCharacterMap, pxLine->m_uLineValue);
        // A character the map does not know falls back to the conversation's own speaker.
        if (uMapped != DIALOGUE_GUID_NONE)
            uSpeaker = uMapped;
    }
    m_pxLine.reset(new Kelto_Dialogue_ActiveLine);
    // The nested line lives outside the system's line slots, so this 0 cannot clash with a line
    // handle given to a caller.
    m_pxLine->m_iHandle = 0;
    // Set before Start, which already plays the opening sound and needs to know where.
    if (m_bHasPositionOverride)
        m_pxLine->SetPositionOverride(m_xPositionOverride);
    if (m_bPaused)
        m_pxLine->Pause();
    m_pxLine->Start(rxEntry.m_uLineKey, uSpeaker, pxEvent->m_uEventTemplateKey);
    m_iLastLineIndex = iIndex;
    m_iState = EVENT_STATE_PLAY_LINE;
}

void Kelto_Dialogue_ActiveEvent::Update()
{
    if (m_iState == EVENT_STATE_PLAY_LINE)
    {
        if (!m_pxLine)
        {
            KELTO_ASSERT(false, "Dialogue active event in 'play line' state with no active line");
            m_iState = EVENT_STATE_FINISHED;
            return;
        }
        // The nested line is stepped here, since the system's Update steps only the lines in its
        // own slots.
        m_pxLine->Update();
        if (m_pxLine->IsPlaying())
            return;
        m_pxLine->Destroy();
        m_pxLine.reset();
        Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(m_uEventKey);
        if (pxEvent && pxEvent->IsSequentialPlayback())
        {
            const Kelto_Dialogue_EventLine* pxEntry =
                m_iLastLineIndex >= 0 && (u32)m_iLastLineIndex < pxEvent->m_axLines.size()
                    ? &pxEvent->m_axLines[(u32)m_iLastLineIndex]
                    : nullptr;
            // The pause after a line comes from that line's entry. It is waited out after the last
            // entry too, before PlayNextLine finds nothing left.
            m_fValue = pxEntry ? pxEntry->m_fLineValue : 0.0f;
            m_iState = EVENT_STATE_WAIT;
        }
        else
            m_iState = EVENT_STATE_FINISHED;
        // The state has already left EVENT_STATE_PLAY_LINE, so a later Destroy does not release
        // the same entry again.
        if (pxEvent && m_iLastLineIndex >= 0)
            pxEvent->ReleaseLine((u32)m_iLastLineIndex);
    }
    else if (m_iState == EVENT_STATE_WAIT)
    {
        m_fValue -= Kelto_Timers::GetFrameTime();
        // Time beyond zero is not carried over: a wait of 0.5 at 0.2 seconds a frame ends on the
        // third frame, after 0.6.
        if (m_fValue <= 0.0f)
        {
            m_fValue = 0.0f;
            PlayNextLine();
        }
    }
}

void Kelto_Dialogue_ActiveEvent::SetPositionOverride(const Kelto_Vector_3& xPosition)
{
    m_xPositionOverride = xPosition;
    m_bHasPositionOverride = true;
    // A line already playing gets the new position as well; later lines take it from the stored
    // copy.
    if (m_pxLine)
        m_pxLine->SetPositionOverride(xPosition);
}

void Kelto_Dialogue_ActiveEvent::Pause()
{
    if (m_pxLine)
        m_pxLine->Pause();
    // Remembered for lines not yet created: PlayNextLine pauses them before they start.
    m_bPaused = true;
}

void Kelto_Dialogue_ActiveEvent::Resume()
{
    if (m_pxLine)
        m_pxLine->Resume();
    m_bPaused = false;
}

// The clean-up needed before deletion. An entry is given back here only in EVENT_STATE_PLAY_LINE,
// the span between RequestLine and the release in Update.
void Kelto_Dialogue_ActiveEvent::Destroy()
{
    if (m_iState == EVENT_STATE_PLAY_LINE && m_iLastLineIndex >= 0)
        if (const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(m_uEventKey))
            pxEvent->ReleaseLine((u32)m_iLastLineIndex);
    if (m_pxLine)
        m_pxLine->Destroy();
    m_pxLine.reset();
    m_pxCharacterMap.reset();
}

// ---------------------------------------------------------------------------------------------
// The system

namespace
{
u32 LineFaceAnimationHash(const Kelto_Dialogue_Line& rxLine) { return rxLine.GetFacialAnimationHash(); }
} // namespace

void Kelto_Dialogue_System::Initialise()
{
    // A speaker's face handler starts the line's own facial animation with its voice.
    Kelto_FacialAnimation_AudioHooks xHooks = Kelto_FacialAnimation_AnimationHandler::GetAudioHooks();
    // The hooks are read, changed in one place and written back, so the others stay as they were.
    xHooks.m_pfnGetLineFaceAnimationHash = &LineFaceAnimationHash;
    Kelto_FacialAnimation_AnimationHandler::SetAudioHooks(xHooks);
    DialogueState& rxState = State();
    // Slots are set to null without being freed, so this belongs before the first item is started.
    for (Kelto_Dialogue_ActiveEvent*& rpx : rxState.m_apxEvents)
        rpx = nullptr;
    for (Kelto_Dialogue_ActiveLine*& rpx : rxState.m_apxLines)
        rpx = nullptr;
    rxState.m_acSubtitle[0] = 0;
}

// One frame of the system: conversations, then lines, then results. Sending comes last, so a line
// that ends in this frame is reported in the same frame.
void Kelto_Dialogue_System::Update()
{
    DialogueState& rxState = State();
    for (u32 u = 0; u < MAX_EVENTS; ++u)
    {
        Kelto_Dialogue_ActiveEvent* px = rxState.m_apxEvents[u];
        if (!px)
            continue;
        px->Update();
        // A finished item whose handle a caller holds keeps its slot until it is stopped or
        // released, so that the handle can still be asked about.
        if (px->IsFinished() && px->m_bActive)
            FreeEventSlot(u);
    }
    for (u32 u = 0; u < MAX_LINES; ++u)
    {
        Kelto_Dialogue_ActiveLine* px = rxState.m_apxLines[u];
        if (!px)
            continue;
        px->Update();
        if (!px->IsPlaying() && px->m_bSaved)
            FreeLineSlot(u, KELTO_DIALOGUE_RESULT_FINISHED);
    }
    while (!rxState.m_xQueue.empty())
    {
        // Copied before the pop, which destroys the entry at the front.
        const QueuedNotification xNote = rxState.m_xQueue.front();
        rxState.m_xQueue.pop_front();
        u8 aucData[8];
        // Value at 0, result at 4: the order in which the graph's play line node reads them.
        Kelto_Endian_StoreLE32(aucData, (u32)xNote.m_iValue);
        Kelto_Endian_StoreLE32(aucData + 4, (u32)xNote.m_iResult);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(MSG_NOTIFYFINISHED, 8, 0, aucData);
        if (!pxMessage)
            continue;
        pxMessage->SetToGuid(xNote.m_uGuid);
        pxMessage->SetFromGuid(DIALOGUE_GUID_NONE);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

void Kelto_Dialogue_System::Reset()
{
    Kelto_Dialogue_Data::ResetPlayHistory();
    // Freeing lines queues their results; passing true discards these too, so nothing is reported
    // after a reset.
    StopAll(true);
    State().m_acSubtitle[0] = 0;
}

void Kelto_Dialogue_System::Shutdown()
{
    // The slots go before the records, because freeing an item still looks up its line, event and
    // template.
    StopAll(true);
    Kelto_Dialogue_Data::ClearAll();
    State().m_acSubtitle[0] = 0;
}

Kelto_Dialogue_Event* Kelto_Dialogue_System::FindEvent(u32 uEventHash)
{
    Kelto_Dialogue_Event* px = Kelto_Dialogue_Data::FindEvent(uEventHash);
    KELTO_ASSERTF(px, "Dialogue event not found - Hash 0x%08X", uEventHash);
    return px;
}

void Kelto_Dialogue_System::PlayEvent(Kelto_Dialogue_Event* pxEvent, u32 uSpeakerGuid, s32* piHandleOut)
{
    StartEvent(pxEvent, nullptr, uSpeakerGuid, nullptr, piHandleOut);
}

void Kelto_Dialogue_System::PlayEventWithCharacterMap(Kelto_Dialogue_Event* pxEvent, const Kelto_Dialogue_CharacterMap& rxMap,
                                                      s32* piHandleOut)
{
    // The conversation itself has no speaker, so a line whose character is missing from the map is
    // played without one.
    StartEvent(pxEvent, &rxMap, DIALOGUE_GUID_NONE, nullptr, piHandleOut);
}

void Kelto_Dialogue_System::PlayEventAtPosition(Kelto_Dialogue_Event* pxEvent, const Kelto_Vector_3& xPosition,
                                                u32 uSpeakerGuid, s32* piHandleOut)
{
    StartEvent(pxEvent, nullptr, uSpeakerGuid, &xPosition, piHandleOut);
}

// Starts a single line and sees that the requester gets a result: failed for a missing line or
// full slots, refused when something more important is playing, otherwise the one given when the
// slot is freed. The value passed in comes back with it, which lets a requester match answer to
// request.
void Kelto_Dialogue_System::PlayLine(Kelto_Dialogue_Line* pxLine, u32 uSpeakerGuid, s32* piHandleOut, u32 uNotificationGuid,
                                     s32 iNotificationValue, u8 ucPriority, u32 uEventTemplateHash)
{
    KELTO_ASSERT(!piHandleOut || *piHandleOut == KELTO_INVALID_HANDLE, "Handle is already set, possible leak");
    if (piHandleOut)
        *piHandleOut = KELTO_INVALID_HANDLE;
    if (!pxLine)
    {
        KELTO_ASSERT(false, "No line specified");
        QueueNotification(uNotificationGuid, iNotificationValue, KELTO_DIALOGUE_RESULT_FAILED);
        return;
    }
    // Comes before the search for a slot, because it may empty one.
    if (!Arbitrate(Requester{nullptr, uSpeakerGuid, true, ucPriority}))
    {
        QueueNotification(uNotificationGuid, iNotificationValue, KELTO_DIALOGUE_RESULT_REFUSED);
        return;
    }
    DialogueState& rxState = State();
    for (u32 u = 0; u < MAX_LINES; ++u)
    {
        if (rxState.m_apxLines[u])
            continue;
        Kelto_Dialogue_ActiveLine* px = new Kelto_Dialogue_ActiveLine;
        px->m_iHandle = NewLineHandle();
        rxState.m_apxLines[u] = px;
        // A template hash of 0 asks for the default template.
        px->Start(pxLine->m_uNameHash, uSpeakerGuid,
                  uEventTemplateHash ? uEventTemplateHash : Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
        // Freeing the slot reads the receiver and value, and Arbitrate reads the priority from
        // m_ucValue when a later item competes with this one.
        px->m_uNotificationGuid = uNotificationGuid;
        px->m_iValue = iNotificationValue;
        px->m_ucValue = ucPriority;
        if (piHandleOut)
            *piHandleOut = px->m_iHandle;
        else
            px->m_bSaved = true;
        return;
    }
    // Reached when no slot was free.
    QueueNotification(uNotificationGuid, iNotificationValue, KELTO_DIALOGUE_RESULT_FAILED);
}

// Ends the item behind the handle, line or conversation, and invalidates the caller's copy. A line
// stopped this way reports finished, the same as one that played to its end.
void Kelto_Dialogue_System::StopLine(s32& riHandle)
{
    if (riHandle == KELTO_INVALID_HANDLE)
        return;
    if (IsActiveLineHandle(riHandle))
    {
        const s32 iSlot = FindLineSlot(riHandle);
        KELTO_ASSERT(iSlot >= 0, "Invalid handle passed to dialogue system stop");
        if (iSlot >= 0)
            FreeLineSlot((u32)iSlot, KELTO_DIALOGUE_RESULT_FINISHED);
    }
    else
    {
        // A conversation that is no longer there is accepted quietly, whereas a missing line
        // asserts.
        const s32 iSlot = FindEventSlot(riHandle);
        if (iSlot >= 0)
            FreeEventSlot((u32)iSlot);
    }
    riHandle = KELTO_INVALID_HANDLE;
}

// Gives up ownership without stopping: the item plays to its end and Update then frees it. From
// here on it is also included in saved games and ended by StopUnowned.
void Kelto_Dialogue_System::ReleaseLine(s32& riHandle)
{
    if (riHandle == KELTO_INVALID_HANDLE)
        return;
    if (IsActiveLineHandle(riHandle))
    {
        const s32 iSlot = FindLineSlot(riHandle);
        KELTO_ASSERT(iSlot >= 0, "Invalid handle passed to dialogue system stop");
        if (iSlot >= 0)
            State().m_apxLines[iSlot]->m_bSaved = true;
    }
    else if (FindEventSlot(riHandle) >= 0)
        State().m_apxEvents[FindEventSlot(riHandle)]->m_bActive = true;
    riHandle = KELTO_INVALID_HANDLE;
}

bool Kelto_Dialogue_System::IsLinePlaying(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE)
        return false;
    if (IsActiveLineHandle(iHandle))
    {
        const s32 iSlot = FindLineSlot(iHandle);
        KELTO_ASSERT(iSlot >= 0, "Invalid handle passed to dialogue system stop");
        return iSlot >= 0 && State().m_apxLines[iSlot]->IsPlaying();
    }
    // A conversation counts as playing during its pauses between lines as well, since only the
    // finished state ends it.
    const s32 iSlot = FindEventSlot(iHandle);
    return iSlot >= 0 && !State().m_apxEvents[iSlot]->IsFinished();
}

// The result 0 stands for no event: an invalid handle, a line's handle, or a conversation that has
// gone.
u32 Kelto_Dialogue_System::GetLineEvent(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE || IsActiveLineHandle(iHandle))
        return 0;
    const s32 iSlot = FindEventSlot(iHandle);
    return iSlot >= 0 ? State().m_apxEvents[iSlot]->m_uEventKey : 0u;
}

void Kelto_Dialogue_System::SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition)
{
    if (iHandle == KELTO_INVALID_HANDLE)
        return;
    if (IsActiveLineHandle(iHandle))
    {
        const s32 iSlot = FindLineSlot(iHandle);
        KELTO_ASSERT(iSlot >= 0, "Invalid handle passed to dialogue system stop");
        if (iSlot >= 0)
            State().m_apxLines[iSlot]->SetPositionOverride(xPosition);
    }
    else if (FindEventSlot(iHandle) >= 0)
        State().m_apxEvents[FindEventSlot(iHandle)]->SetPositionOverride(xPosition);
}

// Conversations are asked as well as lines, since their nested lines are not in the line slots.
bool Kelto_Dialogue_System::IsSpeakerTalking(u32 uSpeakerGuid)
{
    for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
        if (px && px->IsPlayingForSpeaker(uSpeakerGuid))
            return true;
    for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
        if (px && px->IsPlayingForSpeaker(uSpeakerGuid))
            return true;
    return false;
}

// Frees what is playing for the speaker, whether or not a caller owns it. A matching conversation
// ends as a whole, the lines of its other speakers included.
void Kelto_Dialogue_System::StopSpeaker(u32 uSpeakerGuid)
{
    for (u32 u = 0; u < MAX_EVENTS; ++u)
        if (State().m_apxEvents[u] && State().m_apxEvents[u]->IsPlayingForSpeaker(uSpeakerGuid))
            FreeEventSlot(u);
    for (u32 u = 0; u < MAX_LINES; ++u)
        if (State().m_apxLines[u] && State().m_apxLines[u]->IsPlayingForSpeaker(uSpeakerGuid))
            FreeLineSlot(u, KELTO_DIALOGUE_RESULT_FINISHED);
}

// Empties the slots and the subtitle. With bDropQueued false, the results queued here go out with
// the next Update; with true they are discarded along with those already waiting.
void Kelto_Dialogue_System::StopAll(bool bDropQueued)
{
    for (u32 u = 0; u < MAX_EVENTS; ++u)
        FreeEventSlot(u);
    for (u32 u = 0; u < MAX_LINES; ++u)
        FreeLineSlot(u, KELTO_DIALOGUE_RESULT_FINISHED);
    DialogueState& rxState = State();
    rxState.m_acSubtitle[0] = 0;
    rxState.m_fDisplayTime = 0.0f;
    rxState.m_fElapsed = 0.0f;
    if (bDropQueued)
        rxState.m_xQueue.clear();
}

// Ends the self-releasing items and leaves alone those whose handle a caller still holds.
void Kelto_Dialogue_System::StopUnowned()
{
    for (u32 u = 0; u < MAX_EVENTS; ++u)
        if (State().m_apxEvents[u] && State().m_apxEvents[u]->m_bActive)
            FreeEventSlot(u);
    for (u32 u = 0; u < MAX_LINES; ++u)
        if (State().m_apxLines[u] && State().m_apxLines[u]->m_bSaved)
            FreeLineSlot(u, KELTO_DIALOGUE_RESULT_FINISHED);
}

void Kelto_Dialogue_System::PauseAll()
{
    for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
        if (px)
            px->Pause();
    for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
        if (px)
            px->Pause();
}

void Kelto_Dialogue_System::ResumeAll()
{
    for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
        if (px)
            px->Resume();
    for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
        if (px)
            px->Resume();
}

// Counts occupied slots, so a finished item still held by its owner is included.
u32 Kelto_Dialogue_System::GetNumActive()
{
    u32 uCount = 0;
    for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
        uCount += px ? 1u : 0u;
    for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
        uCount += px ? 1u : 0u;
    return uCount;
}

// Turns a network message into a call. The first switch sets the least size for an id, the second
// reads the fields, so adding a field to a payload means raising its size here as well.
void Kelto_Dialogue_System::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    const u16 usID = pxMessage->GetID();
    const u32 uSize = pxMessage->GetDataSize();
    u32 uNeeded = 0;
    switch (usID)
    {
    case MSG_PLAYLINE:
    case MSG_PLAYLINEONENTITY:
    case MSG_GRAPH_STOP_LINE:
        uNeeded = 4;
        break;
    case MSG_CANCELSUBTITLE:
        uNeeded = 0;
        break;
    case MSG_PLAYLINE_CONTROLLER:
        // The last field read starts at 20 and takes four bytes, hence 24; the graph's play
        // message ends at 16 + 4 = 20.
        uNeeded = 24;
        break;
    case MSG_STOPLINE_CONTROLLER:
        uNeeded = 8;
        break;
    case MSG_GRAPH_PLAY_LINE:
        uNeeded = 20;
        break;
    default:
        KELTO_ASSERT(false, "Unexpected message sent to Kelto_Dialogue_System::HandleMessage()");
        return;
    }
    // Payloads are read at fixed offsets: a short one is dropped, not read past its end.
    if (uSize < uNeeded || (uNeeded != 0 && !pxMessage->GetConstData()))
    {
        ReportShortMessage(usID, uSize);
        return;
    }
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    // Cancelling a subtitle needs no payload and may have none, so the pointer is not read for it.
    const u32 uLineHash = uNeeded ? Kelto_Endian_LoadLE32(puc) : 0u;
    switch (usID)
    {
    // Both play at priority 100 with the default template and ask for no result; the second makes
    // the sender the speaker.
    case MSG_PLAYLINE:
    case MSG_PLAYLINEONENTITY:
        if (Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(uLineHash))
            PlayLine(pxLine, usID == MSG_PLAYLINE ? DIALOGUE_GUID_NONE : pxMessage->GetFromGuid(), nullptr,
                     DIALOGUE_GUID_NONE, 0, 100, 0);
        return;
    case MSG_CANCELSUBTITLE:
        State().m_pxSubtitleOwner = nullptr;
        return;
    // Speaker at 4, priority at 8, template at 16 and the returned value at 20. The result goes to
    // the sender, but a line that is not found is ignored without one.
    case MSG_PLAYLINE_CONTROLLER:
        if (Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(uLineHash))
            PlayLine(pxLine, Kelto_Endian_LoadLE32(puc + 4), nullptr, pxMessage->GetFromGuid(),
                     (s32)Kelto_Endian_LoadLE32(puc + 20), puc[8], Kelto_Endian_LoadLE32(puc + 16));
        return;
    case MSG_GRAPH_PLAY_LINE:
        // The line is passed on even if it was not found: PlayLine then queues a failed result,
        // and the waiting node can move on. Template and value lie four bytes earlier than in the
        // message above.
        PlayLine(Kelto_Dialogue_Data::FindLine(uLineHash), Kelto_Endian_LoadLE32(puc + 4), nullptr, pxMessage->GetFromGuid(),
                 (s32)Kelto_Endian_LoadLE32(puc + 16), puc[8], Kelto_Endian_LoadLE32(puc + 12));
        return;
    case MSG_STOPLINE_CONTROLLER:
    case MSG_GRAPH_STOP_LINE:
        StopFirstPlaying(uLineHash);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Subtitles and hooks

void Kelto_Dialogue_System::SetSubtitlesEnabled(bool bEnabled) { State().m_bSubtitlesEnabled = bEnabled; }
bool Kelto_Dialogue_System::AreSubtitlesEnabled() { return State().m_bSubtitlesEnabled; }

// Puts a line's text on show in place of the previous one and makes that line its owner. The text
// is copied into a fixed buffer and cut at SUBTITLE_BUFFER - 1 characters, which leaves room for
// the terminator.
void Kelto_Dialogue_System::StartSubtitle(const Kelto_Dialogue_Line* pxLine, u32 uSpeakerGuid, f32 fDisplayTime, bool bTimed)
{
    DialogueState& rxState = State();
    rxState.m_pxSubtitleOwner = pxLine;
    rxState.m_uSubtitleSpeaker = uSpeakerGuid;
    // At least 2.5 seconds, whatever was asked: 1.0 becomes 2.5. RenderSubtitle divides by this
    // value, so it must not be zero.
    rxState.m_fDisplayTime = std::max(2.5f, fDisplayTime);
    rxState.m_fElapsed = 0.0f;
    rxState.m_bTimed = bTimed;
    rxState.m_iSubtitleLength = 0;
    rxState.m_bSegmented = false;
    rxState.m_acSubtitle[0] = 0;
    if (!pxLine)
        return;
    const u32 uLength = std::min(pxLine->GetTextLength(), SUBTITLE_BUFFER - 1);
    for (u32 u = 0; u < uLength; ++u)
    {
        rxState.m_acSubtitle[u] = pxLine->m_acSubtitle[u];
        rxState.m_bSegmented = rxState.m_bSegmented || pxLine->m_acSubtitle[u] == u'|';
    }
    rxState.m_acSubtitle[uLength] = 0;
    rxState.m_iSubtitleLength = (s32)uLength;
}

void Kelto_Dialogue_System::EndSubtitle(const Kelto_Dialogue_Line* pxLine)
{
    DialogueState& rxState = State();
    // A line that is not the owner leaves the text alone, because another line's subtitle may have
    // replaced its own.
    if (!pxLine || rxState.m_pxSubtitleOwner != pxLine)
        return;
    rxState.m_pxSubtitleOwner = nullptr;
    rxState.m_uSubtitleSpeaker = DIALOGUE_GUID_NONE;
    rxState.m_acSubtitle[0] = 0;
}

const char16_t* Kelto_Dialogue_System::GetSubtitleText() { return State().m_acSubtitle; }
f32 Kelto_Dialogue_System::GetSubtitleDisplayTime() { return State().m_fDisplayTime; }

void Kelto_Dialogue_System::RenderSubtitle()
{
    DialogueState& rxState = State();
    if (rxState.m_acSubtitle[0] == 0)
        return;
    // The subtitle's time moves on with the drawing, so this should be called once per frame.
    rxState.m_fElapsed += Kelto_Timers::GetGameFrameTime();
    // A timed subtitle takes itself off; an untimed one stays stored until it is ended or
    // replaced.
    if (rxState.m_bTimed && rxState.m_fElapsed >= rxState.m_fDisplayTime)
    {
        rxState.m_acSubtitle[0] = 0;
        return;
    }
    const char16_t* pcShow = rxState.m_acSubtitle;
    char16_t acSegment[256];
    if (rxState.m_bSegmented)
    {
        const s32 iLength = rxState.m_iSubtitleLength;
        // The share of time gone by picks a character, and the segment holding it is shown. Take
        // "AB|CDEF", length 7, over 3.5 seconds: at 0.5 the position is 1 and AB shows, at 1.5 it
        // is 3 and CDEF shows. Longer segments therefore stay longer.
        const s32 iPosition = (s32)std::nearbyint((f32)iLength * rxState.m_fElapsed / rxState.m_fDisplayTime);
        if (iPosition >= iLength)
            return;
        s32 iStart = std::max(iPosition, 0);
        // Goes back to the bar before the position, or to the start, then forward over that bar
        // and those directly after it: position 4 in the example goes back to 2 and then on to 3.
        while (iStart > 0 && rxState.m_acSubtitle[iStart] != u'|')
            --iStart;
        while (iStart < iLength && rxState.m_acSubtitle[iStart] == u'|')
            ++iStart;
        s32 iCount = 0;
        while (iStart + iCount < iLength && rxState.m_acSubtitle[iStart + iCount] != u'|')
        {
            // The last element is kept for the terminator, so a segment shows at most 255
            // characters.
            if (iCount == 255)
            {
                KELTO_ASSERT(false, "Buffer not large enough to split dialogue string.\nEither need to increase iBufferSize , or split the line into more segments.");
                break;
            }
            acSegment[iCount] = rxState.m_acSubtitle[iStart + iCount];
            ++iCount;
        }
        acSegment[iCount] = 0;
        pcShow = acSegment;
    }
    if (rxState.m_pfnSubtitle)
        rxState.m_pfnSubtitle(pcShow);
    else
        DrawSubtitleDefault(pcShow);
}

void Kelto_Dialogue_System::DrawSubtitleDefault(const char16_t* pcText)
{
    // Centred and wrapped in the top eighth of the screen, in normalised units. Printed into the
    // box directly: a whole subtitle may be longer than a formatted print keeps.
    static const Kelto_Rect s_xBOX(0.06f, 0.0f, 0.94f, 0.125f);
    Kelto_Font_System::SelectDefaultFont();
    Kelto_Font_System::DrawText(pcText, &s_xBOX, 0.0f, 0.0f, 0.75f, 0.9f, 0xFFFFFFFFu,
                                KELTO_FONT_NORMALISED | KELTO_FONT_CENTRE_X | KELTO_FONT_CENTRE_Y | KELTO_FONT_WRAP |
                                    KELTO_FONT_IN_RECT);
}

void Kelto_Dialogue_System::SetSubtitleHook(Kelto_Dialogue_SubtitleHook pfnHook) { State().m_pfnSubtitle = pfnHook; }
void Kelto_Dialogue_System::SetAnimationHook(Kelto_Dialogue_AnimationHook pfnHook) { State().m_pfnAnimation = pfnHook; }
void Kelto_Dialogue_System::SetSpeakerPositionHook(Kelto_Dialogue_SpeakerPositionHook pfnHook)
{
    State().m_pfnPosition = pfnHook;
}

void Kelto_Dialogue_System::TriggerAnimation(u32 uSpeakerGuid, u32 uAnimationID)
{
    // Without a hook, animation 0 passes quietly, since ChangeState sends it as a matter of
    // course; another id asserts.
    if (State().m_pfnAnimation)
        State().m_pfnAnimation(uSpeakerGuid, uAnimationID);
    else
        KELTO_ASSERT(uAnimationID == 0, "Attempting to trigger an animation from dialogue , but no project callback has been set yet.");
}

Kelto_Dialogue_SpeakerPositionHook Kelto_Dialogue_System::GetSpeakerPositionHook() { return State().m_pfnPosition; }

namespace
{
// An entity that is no place in the world cannot say a line where it stands.
bool EntitySpeechPosition(Kelto_Entity* pxEntity, u32 uSpeakerGuid, Kelto_Vector_3& rxPosition)
{
    if (!pxEntity)
        return false;
    const bool bFoundSpeaker = pxEntity->GetPosition(rxPosition);
    if (!bFoundSpeaker)
    {
        const char* szClass = "unknown";
        Kelto_EntityClass_Registry::GetClassName(pxEntity->GetClassification(), szClass);
        KELTO_ASSERTF(bFoundSpeaker, "Entity %d (Classification %s) does not support character mappings",
                      (int)uSpeakerGuid, szClass);
    }
    return bFoundSpeaker;
}
} // namespace

bool Kelto_Dialogue_System::FindSpeakerPosition(u32 uSpeakerGuid, Kelto_Vector_3& rxPosition)
{
    // A stand-in the program installed answers for every speaker.
    if (State().m_pfnPosition)
        return State().m_pfnPosition(uSpeakerGuid, rxPosition);
    // This machine's own half of the speaker first, then a cutscene's actor, then the server's half.
    if (EntitySpeechPosition(Kelto_Entity_System::FindClientEntity(uSpeakerGuid, false), uSpeakerGuid, rxPosition))
        return true;
    if (Kelto_Cutscene_Actor* pxActor = Kelto_Cutscene_System::FindActor(uSpeakerGuid))
    {
        pxActor->GetPosition(rxPosition);
        return true;
    }
    // If this fails too, the speaker is nowhere: a positional line then gets no voice, or goes
    // idle in its next update.
    return EntitySpeechPosition(Kelto_Entity_System::FindServerEntity(uSpeakerGuid, false), uSpeakerGuid, rxPosition);
}

void Kelto_Dialogue_System::SetVoicelessMachine(bool bVoiceless) { State().m_bVoiceless = bVoiceless; }
bool Kelto_Dialogue_System::IsVoicelessMachine() { return State().m_bVoiceless; }

// ---------------------------------------------------------------------------------------------
// Saved games

Kelto_Dialogue_ActiveLine* Kelto_Dialogue_System::CreateRestoredLine(u32 uSlot, s32 iHandle)
{
    // An index past the array gives null, which the caller must test for.
    if (uSlot >= MAX_LINES)
        return nullptr;
    // An occupied slot is emptied first, or its item would be lost.
    FreeLineSlot(uSlot, KELTO_DIALOGUE_RESULT_FINISHED);
    Kelto_Dialogue_ActiveLine* px = new Kelto_Dialogue_ActiveLine;
    // The handle is taken as it is; ValidateRestoredHandles checks the whole set once the slots
    // are filled.
    px->m_iHandle = iHandle;
    State().m_apxLines[uSlot] = px;
    return px;
}

Kelto_Dialogue_ActiveEvent* Kelto_Dialogue_System::CreateRestoredEvent(u32 uSlot, s32 iHandle)
{
    if (uSlot >= MAX_EVENTS)
        return nullptr;
    FreeEventSlot(uSlot);
    Kelto_Dialogue_ActiveEvent* px = new Kelto_Dialogue_ActiveEvent;
    px->m_iHandle = iHandle;
    State().m_apxEvents[uSlot] = px;
    return px;
}

void Kelto_Dialogue_System::GetSavedState(std::vector<const Kelto_Dialogue_ActiveLine*>& rapxLines,
                                          std::vector<const Kelto_Dialogue_ActiveEvent*>& rapxEvents)
{
    // Only self-releasing items are saved; the reader fills slots from the count downwards,
    // so the records are written from the highest slot to the lowest.
    for (s32 i = (s32)MAX_LINES - 1; i >= 0; --i)
        if (State().m_apxLines[i] && State().m_apxLines[i]->m_bSaved)
            rapxLines.push_back(State().m_apxLines[i]);
    // The pointers added are borrowed from the slots and hold good only until those are freed.
    for (s32 i = (s32)MAX_EVENTS - 1; i >= 0; --i)
        if (State().m_apxEvents[i] && State().m_apxEvents[i]->m_bActive)
            rapxEvents.push_back(State().m_apxEvents[i]);
}

// To be run after restoring. Line handles must lie below the first event handle, conversation
// handles at or above it, and no number may occur twice, because lookups stop at the first match.
// One bad handle discards the whole set.
bool Kelto_Dialogue_System::ValidateRestoredHandles()
{
    std::set<s32> xSeen;
    bool bValid = true;
    // The insertion fails for a number seen before: handles 0, 1 and 1 are found bad at the third.
    for (Kelto_Dialogue_ActiveLine* px : State().m_apxLines)
        if (px)
            bValid = bValid && IsActiveLineHandle(px->m_iHandle) && xSeen.insert(px->m_iHandle).second;
    for (Kelto_Dialogue_ActiveEvent* px : State().m_apxEvents)
        if (px)
            bValid = bValid && px->m_iHandle >= KELTO_DIALOGUE_FIRST_EVENT_HANDLE && xSeen.insert(px->m_iHandle).second;
    if (!bValid)
    {
        KELTO_ASSERT(false, "Saved dialogue handles are out of range or used twice");
        State().m_xQueue.clear();
        // Deleted directly and not through FreeLineSlot, so no results are queued for the
        // discarded lines.
        for (Kelto_Dialogue_ActiveLine*& rpx : State().m_apxLines)
        {
            delete rpx;
            rpx = nullptr;
        }
        for (Kelto_Dialogue_ActiveEvent*& rpx : State().m_apxEvents)
        {
            delete rpx;
            rpx = nullptr;
        }
    }
    return bValid;
}

// The slot keeps ownership; null means an empty slot or an index out of range.
Kelto_Dialogue_ActiveLine* Kelto_Dialogue_System::GetLineSlot(u32 uSlot)
{
    return uSlot < MAX_LINES ? State().m_apxLines[uSlot] : nullptr;
}
Kelto_Dialogue_ActiveEvent* Kelto_Dialogue_System::GetEventSlot(u32 uSlot)
{
    return uSlot < MAX_EVENTS ? State().m_apxEvents[uSlot] : nullptr;
}
u32 Kelto_Dialogue_System::GetQueuedNotificationCount() { return (u32)State().m_xQueue.size(); }

// ---------------------------------------------------------------------------------------------
// Debug page

namespace
{
const u32 DEBUG_RING = 8;
const u32 DEBUG_HEADER_COLOUR = 0xFFFFFF00u;
const u32 DEBUG_TEXT_COLOUR = 0xFFFFFFFFu;

// The debug page's own memory: a ring of text entries and, for the slots, the item seen at the
// last drawing. Those addresses are compared, not followed, since the items may have been deleted
// in the meantime.
struct DebugPageState
{
    std::string m_asRing[DEBUG_RING];
    u32 m_uWrite = 0;
    const void* m_apxSeenEvents[KELTO_DIALOGUE_MAX_ACTIVE_EVENTS] = {};
    const void* m_apxSeenLines[KELTO_DIALOGUE_MAX_ACTIVE_LINES] = {};
};

DebugPageState& DebugPage()
{
    static DebugPageState s_x;
    return s_x;
}

const char* NameOr(const Kelto_String& rsName)
{
    return rsName.GetString() ? rsName.GetString() : "";
}

void DebugRow(f32 fX, f32& rfY, u32 uColour, const std::string& sText)
{
    // The text goes through %s so that a percent sign in a name is not taken as a format.
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, rfY), uColour, "%s", sText.c_str());
    rfY += Kelto_Primitive_Render::GetDebugTextLineHeight();
}

// The underline lies 1.2 line heights down, which is why callers move two lines on before the
// first row.
void DebugHeader(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight, f32 fY, const char* szHeader)
{
    const f32 fLine = Kelto_Primitive_Render::GetDebugTextLineHeight();
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(xTopLeft.x, fY), DEBUG_HEADER_COLOUR, "%s", szHeader);
    Kelto_Primitive_Render::AddLine2DIfEnabled(Kelto_Vector_2(xTopLeft.x, fY + 1.2f * fLine),
                                               Kelto_Vector_2(xBottomRight.x - 10.0f, fY + 1.2f * fLine),
                                               DEBUG_HEADER_COLOUR);
}

// The room is a number of rows: the name is shown whatever its value, and the further rows each
// need one more, up to five. A room of 3 gives name, character and priority.
void DebugLineRows(f32 fX, f32& rfY, const Kelto_Dialogue_ActiveLine& rxActive, s32 iRoom)
{
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(rxActive.m_uLineKey);
    if (!pxLine)
        return;
    char acText[64];
    DebugRow(fX, rfY, DEBUG_TEXT_COLOUR, ">> " + Kelto_Dialogue_System::ShortenDebugName(NameOr(pxLine->m_xName), 30));
    if (iRoom > 1)
        DebugRow(fX, rfY, DEBUG_TEXT_COLOUR, std::string("Char    : ") + NameOr(pxLine->m_xLabel1));
    if (iRoom > 2)
    {
        std::snprintf(acText, sizeof(acText), "Priority: %u", (u32)rxActive.m_ucValue);
        DebugRow(fX, rfY, DEBUG_TEXT_COLOUR, acText);
    }
    if (iRoom > 3)
        DebugRow(fX, rfY, DEBUG_TEXT_COLOUR, std::string("Template: ") + NameOr(pxLine->m_xLabel4));
    if (iRoom > 4)
    {
        std::snprintf(acText, sizeof(acText), "Speaker : %u", rxActive.m_uSpeakerGuid);
        DebugRow(fX, rfY, DEBUG_TEXT_COLOUR, acText);
    }
}
} // namespace

// Keeps the start and the last two characters, so that numbered names can still be told apart. For
// example, "conversation_01" cut to 10 gives "conver..01", which is 6 + 2 + 2 characters.
std::string Kelto_Dialogue_System::ShortenDebugName(const char* szName, u32 uMaximum)
{
    const std::string sName = szName ? szName : "";
    // A limit below 4 returns the name whole, because uMaximum - 4 would wrap round to a huge
    // number.
    if (sName.size() <= uMaximum || uMaximum < 4)
        return sName;
    return sName.substr(0, uMaximum - 4) + ".." + sName.substr(sName.size() - 2);
}

// Indexes the ring by storage position, not by age. The pointer holds good until that entry is
// next overwritten.
const char* Kelto_Dialogue_System::GetRecentActivity(u32 uIndex)
{
    return uIndex < DEBUG_RING ? DebugPage().m_asRing[uIndex].c_str() : "";
}

// Draws the page and on the way records newly started items. Recording happens only here, so an
// item that starts and ends between two drawings does not appear in the activity list.
void Kelto_Dialogue_System::RenderDebug(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight)
{
    DialogueState& rxState = State();
    DebugPageState& rxPage = DebugPage();
    const f32 fLine = Kelto_Primitive_Render::GetDebugTextLineHeight();
    const s32 iRows = (s32)((xBottomRight.y - xTopLeft.y) / fLine);
    // The two lists get about two fifths of the rows each and the activity list the rest: 42 rows
    // give 42 / 5 * 2 = 16, so the sections start at rows 0, 16 and 32.
    const s32 iSection = (iRows / 5) * 2;
    const f32 fX = xTopLeft.x;

    s32 iEvents = 0;
    for (Kelto_Dialogue_ActiveEvent* px : rxState.m_apxEvents)
        iEvents += px ? 1 : 0;
    s32 iLines = 0;
    for (Kelto_Dialogue_ActiveLine* px : rxState.m_apxLines)
        iLines += px ? 1 : 0;

    f32 fY = xTopLeft.y;
    DebugHeader(xTopLeft, xBottomRight, fY, "Active Events");
    fY += 2.0f * fLine;
    // The section's rows are shared between the events, less two: three events in 16 rows give 16
    // / 3 - 2 = 3. The test keeps an empty list from dividing by zero.
    const s32 iEventRoom = iEvents ? iSection / iEvents - 2 : 0;
    for (Kelto_Dialogue_ActiveEvent* px : rxState.m_apxEvents)
    {
        if (px)
        {
            const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(px->m_uEventKey);
            DebugRow(fX, fY, DEBUG_TEXT_COLOUR, "> " + ShortenDebugName(pxEvent ? NameOr(pxEvent->m_xName) : "", 30));
            if (iEventRoom > 1)
                DebugRow(fX, fY, DEBUG_TEXT_COLOUR, std::string("Template: ") + (pxEvent ? NameOr(pxEvent->m_xLabel) : ""));
            // The conversation's own name and template take two rows, so its nested line gets the
            // room less two.
            if (iEventRoom >= 3 && px->m_pxLine)
                DebugLineRows(fX, fY, *px->m_pxLine, iEventRoom - 2);
            else
                fY += fLine;
        }
        fY += fLine;
    }

    fY = xTopLeft.y + (f32)iSection * fLine;
    DebugHeader(xTopLeft, xBottomRight, fY, "Active Lines");
    fY += 2.0f * fLine;
    const s32 iLineRoom = iLines ? iSection / iLines - 2 : 0;
    for (Kelto_Dialogue_ActiveLine* px : rxState.m_apxLines)
    {
        if (px)
            DebugLineRows(fX, fY, *px, iLineRoom);
        fY += fLine;
    }

    // Starts since the last drawing go into the ring.
    for (u32 u = 0; u < MAX_EVENTS; ++u)
    {
        const Kelto_Dialogue_ActiveEvent* px = rxState.m_apxEvents[u];
        // Another address in the slot than at the last drawing counts as a start; a slot that has
        // become empty does not.
        if (px && px != rxPage.m_apxSeenEvents[u])
        {
            const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(px->m_uEventKey);
            rxPage.m_asRing[rxPage.m_uWrite] = "[E] " + ShortenDebugName(pxEvent ? NameOr(pxEvent->m_xName) : "", 28);
            // Wraps from the last entry to 0, so that a full ring overwrites its oldest text.
            rxPage.m_uWrite = (rxPage.m_uWrite + 1) % DEBUG_RING;
        }
        // Stored even when null, so that the next item in an emptied slot is seen as new.
        rxPage.m_apxSeenEvents[u] = px;
    }
    for (u32 u = 0; u < MAX_LINES; ++u)
    {
        const Kelto_Dialogue_ActiveLine* px = rxState.m_apxLines[u];
        if (px && px != rxPage.m_apxSeenLines[u])
        {
            const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(px->m_uLineKey);
            rxPage.m_asRing[rxPage.m_uWrite] = "[L] " + ShortenDebugName(pxLine ? NameOr(pxLine->m_xName) : "", 28);
            rxPage.m_uWrite = (rxPage.m_uWrite + 1) % DEBUG_RING;
        }
        rxPage.m_apxSeenLines[u] = px;
    }
    fY = xTopLeft.y + 2.0f * (f32)iSection * fLine;
    DebugHeader(xTopLeft, xBottomRight, fY, "Recent activity");
    fY += 2.0f * fLine;
    // Rows stop where the next one would pass the bottom edge.
    for (u32 u = 0; u < DEBUG_RING && fY + fLine <= xBottomRight.y; ++u)
        DebugRow(fX, fY, DEBUG_TEXT_COLOUR, rxPage.m_asRing[(rxPage.m_uWrite + DEBUG_RING - u) % DEBUG_RING]);
}
