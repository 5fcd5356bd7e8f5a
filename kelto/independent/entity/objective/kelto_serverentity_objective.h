#ifndef KELTO_SERVERENTITY_OBJECTIVE_H
#define KELTO_SERVERENTITY_OBJECTIVE_H

// The authoritative half of a mission objective. Level messages move it through
// pending, ready, complete, failed and skipped, count it up and run its
// countdown; it fires events 13 (complete) and 14 (failed), sends timed static
// messages while its timer runs, and keeps the client objectives of every
// machine in step with a create message and a 24-byte client update.

#include <vector>

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"

template <class T> class Kelto_HashedList;

enum Kelto_ObjectiveState : u32
{
    KELTO_OBJECTIVE_PENDING = 0,
    KELTO_OBJECTIVE_READY = 1,
    KELTO_OBJECTIVE_COMPLETE = 2,
    KELTO_OBJECTIVE_FAILED = 3,
    KELTO_OBJECTIVE_SKIPPED = 4,
};

// The hash of "Objectives", the page that holds objective texts.
static const u32 uKELTO_OBJECTIVE_TEXT_PAGE = 0x3FA06E5Au;

// A static message block sent when the running timer passes a threshold.
struct Kelto_Objective_TimedMessage
{
    enum : u16
    {
        // The time is a remaining time, not a time since the timer began.
        FLAG_REMAINING_TIME = 1u << 1,
    };
    static const u32 uSTORED_SIZE = 12;

    u32 m_uIdentifier = 0;
    f32 m_fTime = 0.0f;
    Kelto_StaticMessageBlockRef m_xMessages;
    u16 m_usFlags = 0x0001;
};

// The data of the objective's KELTO_MSG_CLIENTUPDATE, 24 bytes on the wire.
struct Kelto_Objective_ClientUpdate
{
    static const u32 uSIZE = 24;

    u8 m_ucObjectiveState = 0;
    u32 m_uCurrentValue = 0;
    bool m_bUpdatingTimer = false;
    f32 m_fObjectiveEndTime = 0.0f;
    f32 m_fAssociatedTimeScale = 0.0f;
    f32 m_fObjectiveTime = 0.0f;

    // Padding bytes are written as zero.
    void Serialise(u8 (&aucData)[uSIZE]) const;
    // False (and nothing read) when fewer than uSIZE bytes are given.
    bool Deserialise(const void* pData, u32 uSize);
};

class Kelto_ServerEntity_Objective : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 7;
    enum : u16
    {
        EVENT_COMPLETE = 13,
        EVENT_FAILED = 14,
    };
    // The name hash of the blueprint parameter that names the text page.
    static const u32 uTEXT_PAGE_PARAMETER = 0xBF738AB0u;

    explicit Kelto_ServerEntity_Objective(u32 uGuid);
    ~Kelto_ServerEntity_Objective() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static bool RegisterNetMsg(u16 usMessageID, u16 usClassification);
    static Kelto_HashedList<Kelto_ServerEntity_Objective>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostLoadInitialise() override;
    void OnActivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;

    virtual void WriteClientCreateData(Kelto_Chunk_Stream& xStream);
    // False when the change is refused (reported, nothing changes).
    virtual bool SetObjectiveState(u32 uNewState);

    void IncrementCounter();
    void BeginTimer();
    void RecalculateEndTime();
    void SendTimerUpdate();
    void FillClientUpdate(Kelto_Objective_ClientUpdate& rxRecord) const;

    u32 GetObjectiveState() const { return m_eObjectiveState; }
    u32 GetCurrentValue() const { return m_uCurrentValue; }
    u32 GetTargetValue() const { return m_uTargetValue; }
    u32 GetNumber() const { return m_uNumber; }
    u32 GetTextHash() const { return m_uTextHash; }
    u32 GetTextPageHash() const { return m_uTextPageHash; }
    bool IsTimerRunning() const { return m_bUpdatingTimer; }
    f32 GetObjectiveEndTime() const { return m_fObjectiveEndTime; }
    f32 GetObjectiveTime() const { return m_fObjectiveTime; }
    f32 GetTimeRemaining() const { return m_fTimeRemaining; }
    f32 GetAssociatedTimeScale() const { return m_fAssociatedTimeScale; }
    f32 GetTimerSpeed() const { return m_fTimerSpeed; }
    bool IsTimerCountingUp() const { return m_bTimerCountsUp; }
    bool CompletesOnTimerExpiry() const { return m_bCompleteOnTimerExpiry; }
    bool IsKeptOnHUD() const { return m_bKeepOnHUD; }
    bool IsShownOnHUD() const { return m_bShowOnHUD; }
    u32 GetNumMarkers() const { return static_cast<u32>(m_auMarkerGuids.size()); }
    // 999 for an index out of range.
    u32 GetMarkerGuid(u32 uIndex) const;
    const std::vector<Kelto_Objective_TimedMessage>& GetTimedMessages() const { return m_axTimedMessages; }
    // True when a listed marker that is alive on this server has volumes.
    bool AnyMarkerHasVolumes() const;

private:
    void StopTimerUpdates();

    u32 m_eObjectiveState;
    u32 m_uTextHash;
    u32 m_uTextPageHash;
    u32 m_uNumber;
    u32 m_uCurrentValue;
    u32 m_uTargetValue;
    f32 m_fObjectiveTime;
    f32 m_fObjectiveEndTime;
    f32 m_fTimeRemaining;
    f32 m_fAssociatedTimeScale;
    f32 m_fTimerSpeed;
    bool m_bTimerCountsUp;
    bool m_bCompleteOnTimerExpiry;
    bool m_bUpdatingTimer;
    bool m_bKeepOnHUD;
    bool m_bShowOnHUD;
    std::vector<u32> m_auMarkerGuids;
    std::vector<Kelto_Objective_TimedMessage> m_axTimedMessages;
};

#endif
