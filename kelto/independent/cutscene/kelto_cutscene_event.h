#ifndef KELTO_CUTSCENE_EVENT_H
#define KELTO_CUTSCENE_EVENT_H

// One timed action on a cutscene's timeline. Its cutscene resets it when it plays, tests and
// fires it once per update after the timer has advanced, renders it after its actors'
// animation step, stops it when it stops and unloads it with itself. A time-driven event fires
// once its trigger time is reached; an event with a trigger actor fires whenever the actor's
// animation flags match its mask, at most once per m_fTriggerTime. This file holds the base,
// the factory and the kinds that act on the timeline and on level logic; the presentation,
// audio, menu and console kinds are in kelto_cutscene_event_presentation.

#include <memory>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Cutscene;
class Kelto_Cutscene_Actor;
class Kelto_StaticMessageBlock;
struct Kelto_CutsceneEvent_Record;
struct Kelto_Cutscene_Record;

enum Kelto_Cutscene_EventKind : s32
{
    KCET_Animation = 0,
    KCET_TimeScale = 1,
    KCET_FOV = 2,
    KCET_AnimationLayer = 3,
    KCET_StaticMessages = 4,
    KCET_LoopBack = 5,
    KCET_ActivateAttachment = 6,
    KCET_DeactivateAttachment = 7,
    KCET_Fade = 10,
    KCET_RestartAttachment = 11,
    KCET_Marker = 13,
    KCET_TextureAnimation = 14,
    KCET_Caption = 15,
    KCET_NamedMarker = 16,
    KCET_SetCamera = 17,
    KCET_CameraTarget = 18,
    KCET_AttachmentControl = 19,
    KCET_Hide = 20,
    KCET_Unhide = 21,
    KCET_ChangeCameraShake = 22,
    KCET_SetAlpha = 23,
    KCET_ChangePlayerCameraControl = 24,
    KCET_GUIMenu = 25,
    KCET_ConsoleVar = 26,
    KCET_HDRSettings = 27,
    KCET_FacialAnimation = 28,
    KCET_SoundMixer = 29,
    KCET_Dialogue = 30,
    KCET_MaterialResponseOverride = 31,
    KCET_SkinElementVisibility = 32,
    KCET_FSFX = 33,
};

class Kelto_Cutscene_Event
{
public:
    enum : u32
    {
        TYPE_TIME_SCALE = KCET_TimeScale,
        TYPE_STATIC_MESSAGES = KCET_StaticMessages,
    };
    // Bit 0: the event does not fire while its cutscene advances to a time, nor when the
    // cutscene's static messages are sent without playing it.
    static constexpr u32 FLAG_NOT_ON_REFRESH = 0x1;
    // Bit 1: the event never takes effect, though it still counts as triggered.
    static constexpr u32 FLAG_DISABLED = 0x2;

    Kelto_Cutscene_Event(s32 iType, Kelto_Cutscene* pxCutscene);
    virtual ~Kelto_Cutscene_Event();
    Kelto_Cutscene_Event(const Kelto_Cutscene_Event&) = delete;
    Kelto_Cutscene_Event& operator=(const Kelto_Cutscene_Event&) = delete;

    virtual void Unload(Kelto_Cutscene*) {}
    virtual void Reset();
    virtual void Stop() {}
    virtual void Fire(Kelto_Cutscene* pxCutscene) { MarkTriggered(pxCutscene); }
    virtual void UpdateFired(Kelto_Cutscene* pxCutscene) { Rearm(pxCutscene); }
    virtual void Render(Kelto_Cutscene*) {}
    virtual void Preload() {}
    // Takes the base block and the kind's own block from the record the chunk reader made;
    // owned parts of the record (messages, effect template) move into the event. The actors
    // the record names are the cutscene's actors of the same positions.
    virtual void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord);
    // Reads the kind's chunk body into its record; the engine's kinds store it as
    // Kelto_Chunk_CutsceneEvent::ReadBody reads it. False refuses the rest of the chunk.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                                     Kelto_CutsceneEvent_Record& rxRecord);

    // The time-scale event's scale; 1 for other kinds.
    virtual f32 GetTimeScale() const { return 1.0f; }

    void Update(Kelto_Cutscene* pxCutscene);
    bool ShouldTrigger(f32 fTime);
    bool IsEnabled() const;
    bool IsTriggered() const { return m_bTriggered; }
    bool HasFired() const { return m_bFired; }
    void MarkTriggered(Kelto_Cutscene* pxCutscene);
    void Rearm(Kelto_Cutscene* pxCutscene);
    void RenderIfTriggered(Kelto_Cutscene* pxCutscene);
    void ApplyLoopBack(f32 fTriggerTime, f32 fTimeToLoopBackTo);

    // The game's factory first, then the engine's kinds; null (reported) for a type neither
    // knows. Owned by the caller.
    static Kelto_Cutscene_Event* Create(s32 iType, Kelto_Cutscene* pxCutscene);
    // The end of the cutscene's load, after its actors are made: its events from the records
    // of its event chunks, in their order. A record no factory makes leaves its position
    // empty, so that loop-back targets keep counting positions as the chunks did.
    static void CreateFromRecords(Kelto_Cutscene& rxCutscene);

    s32 GetType() const { return m_iType; }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetTriggerTime() const { return m_fTriggerTime; }
    f32 GetNextTriggerTime() const { return m_fNextTriggerTime; }
    void AddToTriggerTime(f32 fSeconds) { m_fNextTriggerTime += fSeconds; }
    const Kelto_Cutscene_Actor* GetTarget() const { return m_pxTargetActor; }

    Kelto_Cutscene* m_pxCutscene;
    s32 m_iType;
    f32 m_fTriggerTime = 0.0f;
    Kelto_Cutscene_Actor* m_pxTargetActor = nullptr;
    Kelto_String m_xTargetActorName;
    s32 m_iLegacyValue = -1;
    u32 m_uTriggerMask = 1;
    Kelto_Cutscene_Actor* m_pxTriggerActor = nullptr;
    Kelto_String m_xTriggerActorName;
    u32 m_uVariant = 0;
    u32 m_uFlags = 0;
    bool m_bTriggered = false;
    bool m_bFired = false;
    f32 m_fNextTriggerTime = 0.0f;
};

class Kelto_Cutscene_Event_TimeScale : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_TimeScale(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_TimeScale, pxCutscene) {}
    void Reset() override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;
    f32 GetTimeScale() const override { return m_fScale; }

    f32 m_fScale = 1.0f;
    f32 m_fSavedScale = 1.0f;
};

class Kelto_Cutscene_Event_LoopBack : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_LoopBack(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_LoopBack, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    f32 m_fLoopLength = 0.0f;
    s32 m_iTargetEventIndex = -1;
};

class Kelto_Cutscene_Event_StaticMessages : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_StaticMessages(Kelto_Cutscene* pxCutscene);
    ~Kelto_Cutscene_Event_StaticMessages() override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;
    Kelto_StaticMessageBlock& GetMessages() { return *m_pxMessages; }

private:
    std::unique_ptr<Kelto_StaticMessageBlock> m_pxMessages;
};

class Kelto_Cutscene_Event_Caption : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_Caption(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_Caption, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uTextID = 0;
    f32 m_fMaximumDuration = 0.0f;
};

class Kelto_Cutscene_Event_Marker : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_Marker(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_Marker, pxCutscene) {}
};

class Kelto_Cutscene_Event_NamedMarker : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_NamedMarker(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_NamedMarker, pxCutscene)
    {
    }
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    Kelto_String m_xName;
};

#endif
