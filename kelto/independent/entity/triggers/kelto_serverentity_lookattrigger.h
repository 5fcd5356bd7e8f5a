#ifndef KELTO_SERVERENTITY_LOOKATTRIGGER_H
#define KELTO_SERVERENTITY_LOOKATTRIGGER_H

// A trigger that fires when enough players have looked at a point for long
// enough. The clients do the looking (they have the cameras) and report how
// many of their players look; the server adds the reports up, counts the look
// time down and fires the level's events.

#include <map>

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

enum : u32
{
    KELTO_LOOKATTRIGGER_TYPE_PLAYERS = 1,
    KELTO_LOOKATTRIGGER_TYPE_ALLOTHERACTORS = 2,
    KELTO_LOOKATTRIGGER_TYPE_PLAYERNUMBER = 4,
};

class Kelto_ServerEntity_LookAtTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 iKELTO_LOOKAT_TRIGGER_CHUNK_VERSION = 0;
    static const u32 CREATE_MESSAGE_SIZE = 56;
    static const u32 COUNT_MESSAGE_SIZE = 8;
    static constexpr f32 POLL_INTERVAL = 0.2f;
    enum Flags : u32
    {
        FLAG_USE_SCREEN_AREA = 1u << 0,
        FLAG_LINE_OF_SIGHT = 1u << 1,
        FLAG_RESTART_LOOK_TIME = 1u << 2,
        FLAG_ZOOM_SCALES_DISTANCE = 1u << 3,
        FLAG_TRIGGERED = 1u << 4,
        FLAG_INVERTED = 1u << 5,
        FLAG_DEACTIVATE_ON_UNTRIGGER = 1u << 6,
    };
    // The settings, in chunk order.
    struct Settings
    {
        f32 m_fMaxDistance = 10.0f;
        f32 m_fMinDistance = 0.0f;
        f32 m_fCosMaxAngle = 0.866f;
        f32 m_fCosMinAngle = 1.0f;
        f32 m_fScreenEdgeDeadzone = 0.0f;
        f32 m_fScreenCentreDeadzone = 0.0f;
        f32 m_fLookTime = 0.0f;
        f32 m_fFacingCosine = 1.0f;
        u32 m_uTriggeringTypes = KELTO_LOOKATTRIGGER_TYPE_PLAYERS;
        s32 m_iPlayerNumber = 0;
        s32 m_iRequiredLookers = 1;
        Kelto_Vector_3 m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 m_xTargetFacing = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        u32 m_uFlags = FLAG_RESTART_LOOK_TIME | FLAG_ZOOM_SCALES_DISTANCE;
    };

    explicit Kelto_ServerEntity_LookAtTrigger(u32 uGuid);
    ~Kelto_ServerEntity_LookAtTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return true; }
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUntrigger() override;
    bool ShouldTrigger() override;
    bool ShouldUntrigger() override;
    bool IsTriggered() override { return (m_xSettings.m_uFlags & FLAG_TRIGGERED) != 0; }

    // The 56-byte create body.
    void WriteCreateBody(u8* pucBody) const;

    Settings& GetSettings() { return m_xSettings; }
    f32 GetRemainingLookTime() const { return m_fRemainingLookTime; }
    s32 GetCurrentLookers() const { return m_iCurrentLookers; }
    s32 GetReportedLookers() const { return m_iReportedLookers; }
    void SetPollTimer(f32 fSeconds) { m_fPollTimer = fSeconds; }

private:
    // The key of this machine's own reports.
    static constexpr s32 iOWN_MACHINE = -1;

    bool TellsClients() const;
    s32 CountLookers() const;

    Settings m_xSettings;
    f32 m_fRemainingLookTime;
    s32 m_iCurrentLookers;
    f32 m_fPollTimer;
    s32 m_iReportedLookers;
    // What each machine last reported of its own players' looks.
    std::map<s32, s32> m_xMachineLookers;
};

#endif
