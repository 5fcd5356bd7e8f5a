#ifndef KELTO_CLIENTENTITY_LOOKATTRIGGER_H
#define KELTO_CLIENTENTITY_LOOKATTRIGGER_H

// The client half of a look-at trigger: made from the server's create message,
// it tests this machine's local players through their cameras five times a
// second and tells the server when its count of lookers changes.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_ClientEntity_LookAtTrigger : public Kelto_Entity_Client
{
public:
    typedef bool (*LookerFilter)(u32 uLocalPlayerIndex);
    enum Flags : u32
    {
        FLAG_USE_SCREEN_AREA = 1u << 0,
        FLAG_LINE_OF_SIGHT = 1u << 1,
        FLAG_INVERTED = 1u << 2,
        FLAG_ZOOM_SCALES_DISTANCE = 1u << 3,
        FLAG_SETTINGS_RECEIVED = 1u << 4,
    };

    explicit Kelto_ClientEntity_LookAtTrigger(u32 uGuid);
    ~Kelto_ClientEntity_LookAtTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    // Null: every local player may count.
    static void SetLookerFilter(LookerFilter pfnFilter);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;

    f32 GetMaxDistance() const { return m_fMaxDistance; }
    f32 GetMinDistance() const { return m_fMinDistance; }
    f32 GetFirstAngleValue() const { return m_fFirstAngleValue; }
    f32 GetSecondAngleValue() const { return m_fSecondAngleValue; }
    u32 GetTriggeringTypes() const { return m_uTriggeringTypes; }
    u32 GetFlags() const { return m_uFlags; }
    s32 GetCurrentLookers() const { return m_iCurrentLookers; }
    void SetPollTimer(f32 fSeconds) { m_fPollTimer = fSeconds; }

private:
    // Whether the current camera sees the target as the settings ask (before the inverted bit).
    bool TestCamera();

    f32 m_fMaxDistance;
    f32 m_fMinDistance;
    f32 m_fFirstAngleValue;
    f32 m_fSecondAngleValue;
    f32 m_fFacingCosine;
    u32 m_uTriggeringTypes;
    s32 m_iPlayerNumber;
    Kelto_Vector_3 m_xTargetPosition;
    Kelto_Vector_3 m_xTargetFacing;
    u32 m_uFlags;
    s32 m_iCurrentLookers;
    f32 m_fPollTimer;
};

#endif
