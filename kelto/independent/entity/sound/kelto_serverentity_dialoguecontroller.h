#ifndef KELTO_SERVERENTITY_DIALOGUECONTROLLER_H
#define KELTO_SERVERENTITY_DIALOGUECONTROLLER_H

// Plays the lines of one dialogue event when level logic triggers it: barks, chatter and
// scripted exchanges. It picks the next line by the event's play order, asks every client
// machine to play it, waits for the dialogue system's word that the line has ended, fires the
// level messages bound to each line's start and end, then idles or (after a delay) goes on.
// Level logic can also play one named line at once, switch lines on and off, and interrupt.

#include <vector>

#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

struct Kelto_DialogueEntity_Event;
template <class T> class Kelto_HashedList;

static const s32 iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE = -1;
static const s32 iKELTO_DIALOGUE_CONTROLLER_CHUNK_VERSION = 2;

struct Kelto_DialogueController_Line
{
    static const s32 DIALOGUE_CTRL_LINE_CHUNK_VERSION = 3;
    // Version, hash, two block references and three bytes: a stored line takes at least this.
    static const u32 MIN_RECORD_BYTES = 15;

    u32 m_uLineHash = 0;
    // 0: the controller's random delay, or none.
    f32 m_fDelayAfter = 0.0f;
    Kelto_StaticMessageBlockRef m_xStartMessages;
    Kelto_StaticMessageBlockRef m_xFinishedMessages;
    u8 m_uWeight = 0;
    bool m_bActive = false;
    bool m_bContinue = false;
    // The event holds a dialogue line of this hash; worked out on reading, never stored.
    bool m_bIsValid = false;

    bool IsPlayable() const { return m_bActive && m_bIsValid; }
};

class Kelto_ServerEntity_DialogueController : public Kelto_ServerEntity_Activatable
{
public:
    enum State : s32
    {
        STATE_IDLE = 1,
        STATE_WAITING = 2,
        STATE_PLAYING = 3,
    };
    static const u32 REGISTRY_LOG2_BINS = 5;
    static const u32 SPEAKER_NONE = 999;
    static const u8 DEFAULT_PRIORITY = 100;
    static const u32 PLAYLINE_DATA_SIZE = 24;
    static const u32 STOPLINE_DATA_SIZE = 8;
    static const u16 EVENT_NO_PLAYABLE_LINE = 12;

    Kelto_ServerEntity_DialogueController(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_DialogueController() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_DialogueController>& GetList();
    static Kelto_ServerEntity_DialogueController* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;

    virtual bool IsPlaying() const { return m_iState != STATE_IDLE; }
    virtual u32 GetNumCharacterMappings() const;
    virtual void PlayNextLine();
    virtual void PlayLine(s32 iLineIndex, bool bNotify);
    virtual s32 GetNextLineToPlay();
    virtual void ShuffleLines();
    virtual void CheckLinesExhausted();
    void ValidateLines();

    s32 GetState() const { return m_iState; }
    s32 GetLastPlayed() const { return m_iLastPlayed; }
    f32 GetDelayRemaining() const { return m_fDelayRemaining; }
    bool IsChanceRollPending() const { return m_bChanceRollPending; }
    f32 GetLastFinishTime() const { return m_fLastFinishTime; }
    u32 GetNumLines() const { return static_cast<u32>(m_xLines.size()); }
    const Kelto_DialogueController_Line& GetLine(u32 uIndex) const { return m_xLines[uIndex]; }

protected:
    const Kelto_DialogueEntity_Event* m_pxEvent;

private:
    struct CharacterMapping
    {
        u32 m_uSpeakerHash;
        u32 m_uEntityGuid;
    };

    void FreeShuffledOrder();
    bool ReadLine(Kelto_Chunk_Stream& xStream, Kelto_DialogueController_Line& rxLine);
    void SendPlayLine(u32 uLineHash, u32 uSpeakerGuid, u32 uNotifyValue);
    void SendStopLine(u32 uLineHash);
    void OnNotifyFinished(u32 uValue);
    void StartWaiting(f32 fDelay);
    bool IsPlayable(s32 iLine) const;
    s32 GetNextSequential();
    s32 GetNextCyclic() const;
    s32 GetNextWeighted() const;
    s32 GetNextShuffled();

    std::vector<CharacterMapping> m_xCharacterMap;
    bool m_bDeactivateLinesOncePlayed;
    bool m_bRandomDelay;
    f32 m_fMinDelay;
    f32 m_fMaxDelay;
    std::vector<Kelto_DialogueController_Line> m_xLines;
    u32 m_uEventHash;
    s32 m_iLastPlayed;
    f32 m_fDelayRemaining;
    s32 m_iState;
    s32* m_piShuffledOrder;
    s32 m_iNumShuffled;
    s32 m_iShufflePosition;
    bool m_bChanceRollPending;
    f32 m_fLastFinishTime;
};

#endif
