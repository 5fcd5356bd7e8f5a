#ifndef KELTO_CHUNK_DIALOGUE_H
#define KELTO_CHUNK_DIALOGUE_H

// The dialogue stores' chunks, each a plain 16-byte header record read from the stream:
//   "DLLN" versions 0-4: a line (its keys, values and subtitle text);
//   "DLEV" versions 0-9: an event (its playback settings and the lines it chooses from);
//   "DLET" versions 0-2: an event template;
//   "DLLT" versions 0-9: a line template (up to version 7 also the event template of its name);
// and "DLIG" (version 2, save blocks): the lines and events that are playing. The dialogue
// system is reached through Kelto_Chunk_DialogueSystem; until it is installed the records are
// read, checked and dropped, and the lookups by key (which belong to it) are not made.

#include <memory>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_SaveBlockBase;
class Kelto_PrimeSearch;

static const u32 KELTO_DIALOGUE_MAX_ACTIVE_LINES = 6;
static const u32 KELTO_DIALOGUE_MAX_ACTIVE_EVENTS = 4;
static const u32 KELTO_DIALOGUE_GUID_NONE = 999;

struct Kelto_Dialogue_Line
{
    Kelto_String m_xName;
    u32 m_uLineValue = 0;
    std::vector<char16_t> m_acSubtitle;
    u32 m_uSoundFileKey = 0;
    u32 m_uValue2 = 0;
    u32 m_uValue3 = 0;
    float m_fValue4 = 0.0f;
    bool m_bFlag = false;
    Kelto_String m_xLabel1 = Kelto_String("none");
    Kelto_String m_xLabel2;
    Kelto_String m_xLabel3;
    Kelto_String m_xLabel4 = Kelto_String("default");
    u32 m_uLineTemplateKey = 0;
    u32 m_uNameHash = 0;

    // The stored fields after the audio file's hash: the facial animation hash and the body
    // animation ID (0 for none), the subtitle time.
    u32 GetFacialAnimationHash() const { return m_uValue2; }

    // Characters of the subtitle before its first 0.
    u32 GetTextLength() const;
};

struct Kelto_Dialogue_EventLine
{
    u32 m_uLineKey = 0;
    float m_fLineValue = 0.0f;
    u8 m_ucWeight = 0;
    Kelto_String m_xLabel;
};

struct Kelto_Dialogue_Event
{
    Kelto_String m_xLabel = Kelto_String("default");
    Kelto_String m_xName;
    std::vector<Kelto_Dialogue_EventLine> m_axLines;
    u32 m_uNameHash = 0;
    u32 m_uEventTemplateKey = 0;
    s32 m_iPlaybackType = 3;
    float m_fReplayInterval = 0.0f;
    float m_fValue2 = 0.0f;
    float m_fValue3 = 0.0f;
    // The elements of the prime search the event chooses its lines through; 0 for none.
    u32 m_uPrimeSearchElements = 0;
    u8 m_ucPlayChance = 100;
    u8 m_ucValue6 = 100;
    bool m_bFlag = false;

    // Play history, kept across plays.
    f32 m_fLastPlayTime = 0.0f;
    s32 m_iLastPlayedLine = -1;
    s32 m_iNextLine = -1;
    std::shared_ptr<Kelto_PrimeSearch> m_pxPrimeSearch;

    bool IsSequentialPlayback() const { return m_iPlaybackType == 0; }
    u8 GetPriority() const { return m_ucValue6; }
    const Kelto_Dialogue_EventLine* GetLine(u32 uIndex) const;
    bool HasReplayIntervalPassed() const;
    bool RollProbability() const;
    // The index of the line to play now, or -1.
    s32 GetNextLine();
    void MarkPlayed();
    bool IsLineLoaded(u32 uIndex) const;
    void RequestLine(u32 uIndex) const;
    void ReleaseLine(u32 uIndex) const;
};

struct Kelto_Dialogue_EventTemplate
{
    u32 m_uKey = 0;
    float m_fVolume = 1.0f;
    float m_fMinimumDistance = 5.0f;
    float m_fMaximumDistance = 30.0f;
    float m_fValue1 = 0.0f;
    u32 m_uFlags = 0x38u;
    u32 m_uMixerPresetKey = 0;
    u32 m_uVoiceOption = 0;
    u32 m_auValues[3] = {0, 0, 0};
    Kelto_String m_xName;
    Kelto_String m_xMixingChannelName = Kelto_String("Speech");
    u32 m_uMixingChannelKey = 0;
    const void* m_pxMixingChannel = nullptr;

    bool IsVoiceOver() const { return (m_uFlags & 0x01u) != 0; }
    // The resolved mixer channel (a Kelto_Sound_Mixer_Channel), null for none; a channel the
    // mixer lacks is reported once.
    const void* GetMixingChannel();
};

struct Kelto_Dialogue_LineTemplate
{
    u32 m_uKey = 0;
    bool m_bStreamed = false;
    bool m_bFlag = false;
    Kelto_String m_xName;
    u16 m_ausValues[3] = {2, 2, 2};
};

struct Kelto_Dialogue_ActiveLine
{
    enum : s32
    {
        STATE_IDLE = 0,
        STATE_START_SOUND = 1,
        STATE_VOICE = 2,
        STATE_END_SOUND = 3,
        STATE_RESTORED = 4,
    };
    static const u32 STATE_RESUME = 4;
    s32 m_iHandle = -1;
    u32 m_uLineKey = 0;
    u32 m_uSpeakerGuid = KELTO_DIALOGUE_GUID_NONE;
    u32 m_uEventTemplateKey = 0;
    Kelto_Vector_3 m_xPositionOverride = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bHasPositionOverride = false;
    bool m_bSaved = false;
    u32 m_uNotificationGuid = KELTO_DIALOGUE_GUID_NONE;
    s32 m_iValue = 0;
    u8 m_ucValue = 0;
    s32 m_iState = 0;
    s32 m_iDialogueVoice = -1;
    s32 m_iSoundEventHandle = -1;
    bool m_bVoiceStartPending = false;
    bool m_bMixerPresetQueued = false;
    f32 m_fSubtitleTimeRemaining = 0.0f;
    bool m_bPaused = false;

    void Start(u32 uLineKey, u32 uSpeakerGuid, u32 uEventTemplateKey);
    void Update();
    bool IsPlaying() const { return m_fSubtitleTimeRemaining > 0.0f || m_iState != STATE_IDLE; }
    bool IsPlayingForSpeaker(u32 uGuid) const { return IsPlaying() && m_uSpeakerGuid == uGuid; }
    void SetPositionOverride(const Kelto_Vector_3& xPosition);
    void Pause();
    void Resume();
    // Unqueues the preset and stops what runs; the owner then deletes the record.
    void Destroy();
    void ChangeState(s32 iState);

    // False for a record version other than 0.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    static const u32 RECORD_BYTES = 43;
};

struct Kelto_Dialogue_ActiveEvent
{
    std::unique_ptr<Kelto_Dialogue_ActiveLine> m_pxLine;
    u32 m_uEventKey = 0;
    s32 m_iLastLineIndex = -1;
    float m_fValue = 0.0f;
    u32 m_uSpeakerGuid = KELTO_DIALOGUE_GUID_NONE;
    // Character key and entity GUID pairs; absent when null.
    std::unique_ptr<std::vector<std::pair<u32, u32>>> m_pxCharacterMap;
    Kelto_Vector_3 m_xPositionOverride = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bHasPositionOverride = false;
    bool m_bActive = false;
    s32 m_iState = 2;
    s32 m_iHandle = -1;
    bool m_bPaused = false;

    enum : s32
    {
        EVENT_STATE_PLAY_LINE = 0,
        EVENT_STATE_WAIT = 1,
        EVENT_STATE_FINISHED = 2,
    };
    // Any of the three may be null; answers whether the conversation did not finish at once.
    bool Start(u32 uEventKey, const std::vector<std::pair<u32, u32>>* pxMap, const u32* puSpeaker,
               const Kelto_Vector_3* pxPosition);
    void Update();
    void PlayNextLine();
    bool IsFinished() const { return m_iState == EVENT_STATE_FINISHED; }
    bool IsPlayingForSpeaker(u32 uGuid) const
    {
        return !IsFinished() && m_pxLine && m_pxLine->IsPlayingForSpeaker(uGuid);
    }
    void SetPositionOverride(const Kelto_Vector_3& xPosition);
    void Pause();
    void Resume();
    void Destroy();

    // False for a record or embedded record version other than 0, or a character map that
    // does not fit the bytes left.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // The fewest bytes a record takes (no embedded line, no character map).
    static const u32 RECORD_BYTES = 44;
};

// What the dialogue readers need of the dialogue system (Kelto_Dialogue_System).
class Kelto_Chunk_DialogueSystem
{
public:
    virtual ~Kelto_Chunk_DialogueSystem() {}
    // Find or create by name (key: the name's hash ID); null when the store cannot.
    virtual Kelto_Dialogue_Line* CreateLine(const char* szName, bool* pbExisted) = 0;
    virtual Kelto_Dialogue_Event* CreateEvent(const char* szName, bool* pbExisted) = 0;
    virtual Kelto_Dialogue_EventTemplate* CreateEventTemplate(const char* szName, bool* pbExisted) = 0;
    virtual Kelto_Dialogue_LineTemplate* CreateLineTemplate(const char* szName, bool* pbExisted) = 0;
    virtual Kelto_Dialogue_Line* FindLine(u32 uKey) = 0;
    // A new active line or event with the handle, stored in the table entry.
    virtual Kelto_Dialogue_ActiveLine* CreateActiveLine(u32 uEntry, s32 iHandle) = 0;
    virtual Kelto_Dialogue_ActiveEvent* CreateActiveEvent(u32 uEntry, s32 iHandle) = 0;
    // The saved active lines and the active events, each in table order.
    virtual void GetSavedState(std::vector<const Kelto_Dialogue_ActiveLine*>& rapxLines,
                               std::vector<const Kelto_Dialogue_ActiveEvent*>& rapxEvents) = 0;

    // After a restore: false (and the slots emptied) when the records' handles cannot address
    // their tables (a line below 0 or from 50, a conversation below 50, one used twice).
    virtual bool ValidateRestored() { return true; }

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_DialogueSystem* pxSystem);
    static Kelto_Chunk_DialogueSystem* GetInstance();
};

struct Kelto_Chunk_Dialogue_Line
{
    static const u32 NEWEST_VERSION = 4;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_Dialogue_Event
{
    static const u32 NEWEST_VERSION = 9;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_Dialogue_Event_Template
{
    static const u32 NEWEST_VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_Dialogue_Line_Template
{
    static const u32 NEWEST_VERSION = 9;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_Dialogue_InGame
{
    static const u32 VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // Writes nothing while no dialogue system is installed.
    static void Write(Kelto_Chunk_Stream& rxStream);
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

static_assert(sizeof(Kelto_Chunk_Dialogue_Line) == 16 && sizeof(Kelto_Chunk_Dialogue_Event) == 16 &&
                  sizeof(Kelto_Chunk_Dialogue_Event_Template) == 16 &&
                  sizeof(Kelto_Chunk_Dialogue_Line_Template) == 16 && sizeof(Kelto_Chunk_Dialogue_InGame) == 16,
              "the dialogue chunks' header records are the plain 16-byte header");

#endif
