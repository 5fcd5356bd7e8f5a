#ifndef VESK_BEHAVIOUR_BTA_USEGUARDZONE_H
#define VESK_BEHAVIOUR_BTA_USEGUARDZONE_H

// Use Guard Zone guards a zone: it marks a free guard point of the zone occupied, walks there
// through a movement child, stands there, and every few seconds moves on to another free
// point. It holds at most one point at a time and frees it on every way out but arrival. It
// runs until its parent stops it.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Kelto_ServerEntity_Node;
class Kelto_ServerNode_GuardZone;

class Vesk_Behaviour_BTA_UseGuardZone : public Vesk_Behaviour_BTA_Base
{
public:
    enum : s32
    {
        WAITING_FOR_GUARD_ZONE = 0,
        WAITING_FOR_GUARD_POINT = 1,
        WAITING_AT_GUARD_POINT = 2,
        MOVING_TO_GUARD_POINT = 3,
    };
    static const u32 uCHUNK_VERSION = 2;
    static const u32 uNONE = 999;
    // How often a waiting node looks for a free point, and how long it stands at one.
    static constexpr f32 fPOINT_SEARCH_PERIOD = 1.0f;
    static constexpr f32 fSTAND_TIME = 5.0f;

    Vesk_Behaviour_BTA_UseGuardZone(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_UseGuardZone() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    // After a load: a walk that was saved occupies its point again with a new movement.
    void OnRefresh() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual void SwitchToState(s32 iState, Kelto_ServerEntity_Node* pxPoint);
    bool StartMovingToPoint(Kelto_ServerEntity_Node* pxPoint);
    void StopMoving();

    u32 GetGuardZoneGUID() const { return m_uGuardZoneGUID; }
    u32 GetGuardPointGUID() const { return m_uGuardPointGUID; }
    s32 GetGuardState() const { return m_eState; }
    f32 GetTimer() const { return m_fTimer; }
    static const char* GetStateName(s32 iState);

private:
    Kelto_ServerNode_GuardZone* FindZone() const;
    void ReleasePoint();

    u32 m_uGuardZoneGUID;
    u32 m_uGuardPointGUID;
    s32 m_eState;
    f32 m_fTimer;
};

#endif
